#pragma once
// A virtual call of a method of System.Object (or of another class's own virtual method) on an object,
// through the object's own table, and through the body's invoker: the caller does not know the body's own
// function type.
#include "TravikInvoke.h"
#include "mscorlib.h"
#include "vm/Object.h"

namespace classlib {

// A struct's own override takes the address of the value, not the box (the generated tables have no
// unboxing entry points), so the box is opened for it here.
template <typename Result, typename... Args>
Result CallVirtual(TravikObject* target, const MethodInfo* method, Args... args) {
  const TravikVirtualTableSlot& slot = target->klass->vtable[method->slot];
  void* self = target;
  if (slot.method != nullptr && (slot.method->klass->bits & kTravikClassValueType) != 0)
    self = travik::vm::Object::Unbox(target);
  return travik::CallMethodBody<Result>(slot.method, self, args...);
}

}  // namespace classlib
