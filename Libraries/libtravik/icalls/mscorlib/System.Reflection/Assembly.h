#pragma once
// Reflection over assemblies and modules: names, code base, the types of an image, type lookup by name
// and the manifest resources of the assembly's resources file.
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Reflection {

class Assembly {
 public:
  static TravikString* get_fullname(TravikObject* self);
  static TravikString* get_location(TravikObject* self);
  // "file:///<folder of the running executable>/<assembly name>.dll".
  static TravikString* get_code_base(TravikObject* self);
  static bool get_global_assembly_cache(TravikObject*) { return false; }
  static TravikObject* GetExecutingAssembly();
  // Writes each AssemblyName field the class declares; the others are left alone.
  static void FillName(TravikObject* assembly, TravikObject* aname);
  static TravikArray* GetTypes(TravikObject* self, bool exportedOnly);
  static TravikObject* InternalGetType(TravikObject* self, TravikObject* module, TravikString* name, bool throwOnError,
                                       bool ignoreCase);
  static bool GetManifestResourceInfoInternal(TravikObject* self, TravikString* name, TravikObject* info);
  // The data's address, or null with size and module untouched.
  static intptr_t GetManifestResourceInternal(TravikObject* self, TravikString* name, int32_t* size,
                                              TravikObject** module);
};

class Module {
 public:
  // Every type of the image in image order, without "<Module>".
  static TravikArray* InternalGetTypes(TravikObject* self);
};

}  // namespace Reflection
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
