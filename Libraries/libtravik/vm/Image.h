#pragma once
#include <vector>

#include "TravikRecords.h"
#include "metadata/MetadataFileFormat.h"
#include "vm/ParsedTypeName.h"

namespace travik {
namespace vm {

class Image {
 public:
  // The image named "mscorlib.dll"; null before the metadata is initialised.
  static const TravikImage* GetCorlib();
  static const TravikImage* GetByName(const char* name);
  // Top-level types only; the first of two equal names in image order wins.
  static TravikClass* ClassFromName(const TravikImage* image, const char* namespaceName, const char* name);
  // Every type of the image in image order, except "<Module>".
  static void GetTypes(const TravikImage* image, bool unused, std::vector<TravikClass*>* types);
  // A top-level type by namespace and name (case-insensitively with ignoreCase), then its nested types
  // by name, always case-sensitively. Null when a step finds nothing.
  static TravikClass* FromParsedTypeName(const TravikImage* image, const ParsedTypeName& name, bool ignoreCase);
  // The image of the innermost managed frame's class, reflection's own frames skipped; the core library's
  // image without managed frames.
  static const TravikImage* GetExecutingImage();

  // Resource data of the class library's resource calls, so that each resource file is mapped once. The
  // assembly map holds mapped files; ClearCachedResourceData unmaps them and forgets every entry.
  static void CacheResourceData(const TravikAssemblyDefinition* assembly, void* data);
  static void* GetCachedResourceData(const TravikAssemblyDefinition* assembly);
  static void CacheMemoryMappedResourceFile(const TravikAssemblyDefinition* assembly, const char* name, int32_t value,
                                            void* data);
  static void* GetCachedMemoryMappedResourceFile(const TravikAssemblyDefinition* assembly, const char* name);
  static void ClearCachedResourceData();
};

}  // namespace vm
}  // namespace travik
