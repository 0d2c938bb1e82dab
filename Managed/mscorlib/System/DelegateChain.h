#pragma once
// Walking a combined delegate's invocation list. A combined delegate is the last entry of its list and
// each entry links to the one before it, so the list is read backwards and called forwards.
#include <vector>

#include "TravikInvoke.h"
#include "mscorlib.h"

namespace classlib {

inline System_MulticastDelegate_o* AsMulticast(void* delegate) { return static_cast<System_MulticastDelegate_o*>(delegate); }

// The entries of the list ending at last, first entry first. Empty for null.
std::vector<System_MulticastDelegate_o*> InvocationList(System_MulticastDelegate_o* last);

// Calls call(entry) for each entry, first entry first; an entry that raises stops the walk, as a
// combined call stops at the first handler that throws. One entry, the usual case, is called directly.
template <class Call>
void ForEachInvocation(void* delegate, Call&& call) {
  System_MulticastDelegate_o* last = AsMulticast(delegate);
  if (last == nullptr) return;
  if (last->prev == nullptr) {
    call(last);
    return;
  }
  for (System_MulticastDelegate_o* entry : InvocationList(last)) call(entry);
}

// Calls one entry with the target first, as every body takes it (null for a static method). An entry
// made from a method has that method's invoker, which calls the body whose target parameter is its own
// class; one that native code filled with a function of the delegate's own signature, without an
// invoker, is called as that function. `args` carry the delegate's parameter types.
template <typename... Args>
void CallEntry(System_MulticastDelegate_o* entry, Args... args) {
  const MethodInfo* method = static_cast<const MethodInfo*>(entry->method_);
  if (entry->invokeEntry != nullptr) {
    travik::CallThroughInvoker(reinterpret_cast<TravikInvoker>(entry->invokeEntry),
                               reinterpret_cast<TravikMethodPointer>(entry->methodPointer), method, entry->target,
                               args...);
    return;
  }
  reinterpret_cast<void (*)(TravikObject*, Args..., const MethodInfo*)>(entry->methodPointer)(entry->target, args...,
                                                                                              method);
}

// As CallEntry, for a delegate with a result.
template <typename Result, typename... Args>
Result CallEntryFor(System_MulticastDelegate_o* entry, Args... args) {
  const MethodInfo* method = static_cast<const MethodInfo*>(entry->method_);
  if (entry->invokeEntry != nullptr)
    return travik::CallThroughInvoker<Result>(reinterpret_cast<TravikInvoker>(entry->invokeEntry),
                                              reinterpret_cast<TravikMethodPointer>(entry->methodPointer), method,
                                              entry->target, args...);
  return reinterpret_cast<Result (*)(TravikObject*, Args..., const MethodInfo*)>(entry->methodPointer)(entry->target,
                                                                                                      args..., method);
}

// Every entry runs; the combined call answers with the last entry's result.
template <typename Result, typename... Args>
Result InvokeForResult(void* delegate, Args... args) {
  Result result{};
  ForEachInvocation(delegate, [&](System_MulticastDelegate_o* entry) { result = CallEntryFor<Result>(entry, args...); });
  return result;
}

}  // namespace classlib
