#pragma once
// A managed method's body called from native code whose view of the body's type is not the body's own:
// a virtual or interface implementation found at run time, a script's message method. Its `this` and
// reference parameters are each the body's own class, which the caller does not know, and a call
// through a function type other than the body's is undefined. The method's invoker is the one caller
// made for every body of its shape; it takes the arguments the way TravikInvoker says (references and
// pointers as they are, values by address). Managed exceptions pass on to the caller.
#include <type_traits>

#include "TravikRecords.h"

namespace travik {

namespace invoke_detail {

template <typename T>
void* Slot(T& value) {
  if constexpr (std::is_pointer_v<T>)
    return const_cast<void*>(static_cast<const void*>(value));
  else
    return static_cast<void*>(&value);
}

}  // namespace invoke_detail

// `code` (a method's body, or a delegate's copy of it) through `invoker`, the invoker of `method`.
template <typename Result = void, typename... Args>
Result CallThroughInvoker(TravikInvoker invoker, TravikMethodPointer code, const MethodInfo* method, void* self,
                          Args... args) {
  void* slots[sizeof...(Args) + 1] = {invoke_detail::Slot(args)...};
  if constexpr (std::is_void_v<Result>) {
    invoker(code, method, self, slots, nullptr);
  } else if constexpr (std::is_pointer_v<Result>) {
    // Every pointer result comes back as void*.
    void* value = nullptr;
    invoker(code, method, self, slots, &value);
    return static_cast<Result>(value);
  } else {
    Result value{};
    invoker(code, method, self, slots, &value);
    return value;
  }
}

// `self` is the object (the unboxed value of a value type's method), null for a static method.
template <typename Result = void, typename... Args>
Result CallMethodBody(const MethodInfo* method, void* self, Args... args) {
  return CallThroughInvoker<Result>(method->invoker, method->methodPointer, method, self, args...);
}

}  // namespace travik
