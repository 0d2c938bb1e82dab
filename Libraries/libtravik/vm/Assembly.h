#pragma once
#include <vector>

#include "TravikRecords.h"
#include "metadata/MetadataFileFormat.h"

namespace travik {
namespace vm {

// The loaded-assembly list: the assemblies of the metadata file, in the order start-up registers them.
// Only the list and its image are here; lookups by name, display names and the domain belong to the
// assemblies-and-domain subsystem, which builds on this list.
class Assembly {
 public:
  // Appends; start-up calls it for every assembly before other threads run managed code.
  static void Register(const TravikAssemblyDefinition* assembly);
  // Empties the list, for the metadata cache's shutdown.
  static void UnregisterAll();
  // Read without a lock: the list changes only during start-up.
  static const std::vector<const TravikAssemblyDefinition*>& GetAllAssemblies();
  static const TravikImage* GetImage(const TravikAssemblyDefinition* assembly);
};

}  // namespace vm
}  // namespace travik
