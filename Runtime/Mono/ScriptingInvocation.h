#pragma once
// The only way native code calls managed methods. An invocation names a method and a target, calls it
// through the runtime and catches what it throws: the exception comes back in the caller's slot, stays
// as the invocation's last exception and is logged with the context object's instance ID. Nothing more:
// a script exception is handled here, so the caller (a frame's update, an engine event) goes on with a
// null result. Only exceptions that escape a managed thread's own entry are the runtime's unhandled ones.
//
// Invocations are short-lived values on the caller's stack, used on the thread that made them, which
// must be attached to the runtime.
#include <cstdint>

#include "TravikInvoke.h"

#include "Runtime/Mono/ScriptingArguments.h"
#include "Runtime/Mono/ScriptingTypes.h"

class Object;

class ScriptingInvocationNoArgs {
 public:
  ScriptingInvocationNoArgs() = default;
  explicit ScriptingInvocationNoArgs(ScriptingMethodPtr method) : method(method) {}
  virtual ~ScriptingInvocationNoArgs() = default;

  // The result (boxed for value results), or null; the slot is cleared first and holds what was thrown.
  virtual ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception);
  virtual bool Check() { return true; }
  ScriptingObjectPtr InvokeWithoutSlot();

  ScriptingMethodPtr method = nullptr;
  ScriptingObjectPtr target = nullptr;  // null for a static method
  int32_t contextInstanceID = 0;        // the engine object whose script is called; 0 for none
  bool logException = true;
  // Of the most recent call that threw; a later successful call keeps it.
  ScriptingExceptionPtr lastException = nullptr;

 protected:
  // Steps after a call that threw: keep it, log it.
  void HandleException(ScriptingExceptionPtr exception);
};

class ScriptingInvocation : public ScriptingInvocationNoArgs {
 public:
  ScriptingInvocation() = default;
  explicit ScriptingInvocation(ScriptingMethodPtr method) : ScriptingInvocationNoArgs(method) {}
  // The method of that name on the object's class (any parameter count), called on the object.
  ScriptingInvocation(ScriptingObjectPtr object, const char* methodName);
  // A static method of the class.
  ScriptingInvocation(ScriptingClassPtr klass, const char* methodName);
  // Through the scripting manager's class lookup; method null (without a message) when either is missing.
  ScriptingInvocation(const char* assemblyName, const char* namespaceName, const char* className,
                      const char* methodName);

  ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception) override { return InvokeWithArgs(exception, false); }
  // convertArguments: the argument pointers are objects the runtime converts to the parameter types
  // (unboxing values); without it they pass as they are, which is what every engine call site wants.
  ScriptingObjectPtr InvokeWithArgs(ScriptingExceptionPtr* exception, bool convertArguments);
  // The base check and as many arguments as the method has parameters; types are not compared.
  bool Check() override;
  // False or 0 after an exception, else the first byte or 32 bits of the boxed result.
  bool InvokeBoolean(ScriptingExceptionPtr* exception);
  int32_t InvokeInt(ScriptingExceptionPtr* exception);
  ScriptingObjectPtr InvokeObject(ScriptingExceptionPtr* exception) { return Invoke(exception); }
  // Null when Check fails; else an invoke with a slot of its own.
  ScriptingObjectPtr CheckAndInvoke();
  // For messages sent with an optional value.
  void AdjustArgumentCountToMethod() { arguments.TrimToParameterCount(method); }

  ScriptingArguments arguments;
};

// Calls a static method with the wrapper of a native object as its one argument (engine events such as
// a camera's pre-cull callback).
ScriptingObjectPtr InvokeStaticMethodWithObject(ScriptingMethodPtr method, Object* object);

// The layer's invoke operations: a thrown exception comes back in the slot with a null result.
ScriptingObjectPtr ScriptingInvokeMethod(ScriptingMethodPtr method, ScriptingObjectPtr target,
                                         ScriptingArguments& arguments, ScriptingExceptionPtr* exception,
                                         bool convertArguments);
ScriptingObjectPtr ScriptingInvokeMethodNoConvert(ScriptingMethodPtr method, ScriptingObjectPtr target,
                                                  ScriptingArguments& arguments, ScriptingExceptionPtr* exception);

// The calls of the per-frame and coroutine paths, without the runtime's invoke entry and its argument
// boxing. An instance method's body goes through its invoker: its `this` is the script's own class,
// which no call from here can name. The static one is called as the body it is, since the code
// generator gives an object or interface parameter the type TravikObject* and an IntPtr intptr_t. A
// managed exception comes back in the slot (and the result is null); nothing is logged. False when the
// method has no compiled body or not the shape asked for, so the caller takes an invocation instead.
//   void M()                        on target
//   object M()                      on target (a reference result)
//   static void M(object, IntPtr)   with a reference and an address; the first parameter's type is
//                                   System.Object or an interface
bool ScriptingCallVoidDirect(ScriptingMethodPtr method, ScriptingObjectPtr target, ScriptingExceptionPtr* exception);
bool ScriptingCallObjectDirect(ScriptingMethodPtr method, ScriptingObjectPtr target, ScriptingObjectPtr* result,
                               ScriptingExceptionPtr* exception);
bool ScriptingCallStaticObjectAddressDirect(ScriptingMethodPtr method, ScriptingObjectPtr argument, void* address,
                                            ScriptingExceptionPtr* exception);
// Whether ScriptingCallVoidDirect takes the method; callers that check once call the body below.
bool ScriptingMethodIsDirectVoid(ScriptingMethodPtr method);
bool ScriptingMethodIsDirectObject(ScriptingMethodPtr method);
bool ScriptingMethodIsDirectStaticObjectAddress(ScriptingMethodPtr method);

// The direct calls without their checks: the method must pass the matching test above. Inline, so that
// a per-frame or coroutine call costs the body's call (and an instance method's invoker's) and nothing
// more (the handler costs nothing until something is thrown).
inline void ScriptingCallVoidBody(ScriptingMethodPtr method, ScriptingObjectPtr target,
                                  ScriptingExceptionPtr* exception) {
  *exception = nullptr;
  try {
    travik::CallMethodBody(method, target);
  } catch (const TravikExceptionWrapper& wrapper) {
    *exception = wrapper.exception;
  }
}
inline void ScriptingCallObjectBody(ScriptingMethodPtr method, ScriptingObjectPtr target, ScriptingObjectPtr* result,
                                    ScriptingExceptionPtr* exception) {
  *exception = nullptr;
  *result = nullptr;
  try {
    *result = travik::CallMethodBody<TravikObject*>(method, target);
  } catch (const TravikExceptionWrapper& wrapper) {
    *exception = wrapper.exception;
  }
}
inline void ScriptingCallStaticObjectAddressBody(ScriptingMethodPtr method, ScriptingObjectPtr argument, void* address,
                                                 ScriptingExceptionPtr* exception) {
  *exception = nullptr;
  try {
    reinterpret_cast<void (*)(TravikObject*, TravikObject*, intptr_t, const MethodInfo*)>(method->methodPointer)(
        nullptr, argument, reinterpret_cast<intptr_t>(address), method);
  } catch (const TravikExceptionWrapper& wrapper) {
    *exception = wrapper.exception;
  }
}
