#include "icalls/CoreClasses.h"

#include "vm/Image.h"

namespace travik {
namespace icalls {

namespace {

TravikClass* System(const char* name) { return vm::Image::ClassFromName(vm::Image::GetCorlib(), "System", name); }

}  // namespace

TravikClass* ByteClass() {
  static TravikClass* const klass = System("Byte");
  return klass;
}

TravikClass* StringClass() {
  static TravikClass* const klass = System("String");
  return klass;
}

TravikClass* ObjectClass() {
  static TravikClass* const klass = System("Object");
  return klass;
}

}  // namespace icalls
}  // namespace travik
