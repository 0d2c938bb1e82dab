#pragma once
// What the events' calls share: the argument check, the callback test before a call, the delegate made
// for a listener, the type objects and run-time generic instances the lookups take, and the calls of
// the calls' own virtual methods.
#include <cstdint>

#include "OrvexEngine.h"
#include "TravikApi.h"
#include "GenericArguments.h"
#include "mscorlib.h"

namespace orvex_engine {

// A null argument or an instance of `wanted` passes; any other raises the argument error naming both.
void ThrowOnInvalidArgument(TravikObject* arg, TravikClass* wanted);

// Null for no callback (nothing to call), else true unless the callback's target is an engine object
// that no longer exists.
bool AllowInvoke(System_Delegate_o* callback);

// A callback of `actionClass` over the method bound to the target; a result of another class (or the
// combination with `current` of one) is an invalid cast. The combination is returned.
System_Delegate_o* CombineBoundCallback(System_Delegate_o* current, TravikClass* actionClass, TravikObject* target,
                                        System_Reflection_MethodInfo_o* method);
System_Delegate_o* CombineCallback(System_Delegate_o* current, System_Delegate_o* added, TravikClass* actionClass);

// The callback's target is `target` and its method `method`.
bool CallbackIs(System_Delegate_o* callback, TravikObject* target, System_Reflection_MethodInfo_o* method);

System_Type_o* TypeOf(TravikClass* klass);
// Argument i of a generic instance class.
TravikClass* GenericArgument(TravikClass* instance, uint32_t i);
// The instance of the generic definition `sibling` belongs to, over `arguments` (made at run time when
// the program names no such instance).
TravikClass* GenericInstance(TravikClass* sibling, TravikClass* const* arguments, uint32_t count);

// Type objects of an event's own type arguments.
TravikArray* TypeArgumentsOf(TravikClass* eventClass);

// An event's lookup of a listener method with the given argument types (the primitive agreement rule).
System_Reflection_MethodInfo_o* ValidMethod(TravikObject* target, TravikString* name, TravikArray* argumentTypes);

template <class Managed>
Managed* New(TravikClass* klass) {
  return reinterpret_cast<Managed*>(travik_object_new(klass));
}

template <class To, class From>
To* As(From* object) {
  return reinterpret_cast<To*>(object);
}

}  // namespace orvex_engine
