#pragma once
#include <string>
#include <vector>

#include "TravikRecords.h"
#include "metadata/MetadataFileFormat.h"

namespace travik {
namespace vm {

// The loaded-assembly list: the assemblies of the metadata file, in the order start-up registers them.
// Nothing is ever loaded from disk: a name either matches one of them or gives null.
class Assembly {
 public:
  // Appends; start-up calls it for every assembly before other threads run managed code.
  static void Register(const TravikAssemblyDefinition* assembly);
  // Empties the list, for the metadata cache's shutdown.
  static void UnregisterAll();
  // Read without a lock: the list changes only during start-up.
  static const std::vector<const TravikAssemblyDefinition*>& GetAllAssemblies();
  static const TravikImage* GetImage(const TravikAssemblyDefinition* assembly);
  // By assembly name ("mscorlib"); a name ending in ".dll" or ".exe" by image name ("mscorlib.dll");
  // any other name is tried with ".dll", then ".exe" appended.
  static const TravikAssemblyDefinition* Load(const char* name);
  static const TravikAssemblyDefinition* GetLoadedAssembly(const char* name);
};

class AssemblyName {
 public:
  // "Name, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null" and ", Retargetable=Yes" when flagged.
  static std::string FormatFullName(const TravikAssemblyDefinition* assembly);
};

}  // namespace vm
}  // namespace travik
