#include "icalls/mscorlib/System/Object.h"

#include "vm/Object.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

int32_t Object::InternalGetHashCode(TravikObject* obj) {
  const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(obj));
  return static_cast<int32_t>((address >> 3) * 0x9E3779B1u);
}

TravikObject* Object::MemberwiseClone(TravikObject* self) { return vm::Object::Clone(self); }

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
