#include "icalls/CoreClasses.h"

#include "vm/CoreClassTable.h"
#include "vm/Image.h"

namespace travik {
namespace icalls {

namespace {

// The runtime's start-up fills the core class table; a process that only loaded the metadata (the class
// library's tests, the fuzz targets) finds the classes by name instead.
TravikClass* Either(TravikClass* fromTable, const char* name) {
  if (fromTable != nullptr) return fromTable;
  return vm::Image::ClassFromName(vm::Image::GetCorlib(), "System", name);
}

}  // namespace

TravikClass* ByteClass() { return Either(vm::g_CoreClasses.byteClass, "Byte"); }
TravikClass* StringClass() { return Either(vm::g_CoreClasses.stringClass, "String"); }
TravikClass* ObjectClass() { return Either(vm::g_CoreClasses.objectClass, "Object"); }

}  // namespace icalls
}  // namespace travik
