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
  // The runtime's lookup sets the class up on its first call; its table is empty until then.
  const MethodInfo* body = travik::vm::Object::GetVirtualMethod(target, method);
  void* self = target;
  if (body != nullptr && (body->klass->bits & kTravikClassValueType) != 0) self = travik::vm::Object::Unbox(target);
  return travik::CallMethodBody<Result>(body, self, args...);
}

}  // namespace classlib
