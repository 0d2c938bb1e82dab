#pragma once
// Native messages delivered to script components, and calls of script methods by name with no or one
// argument. A one-argument call converts the argument to the parameter's kind where it can (a float or
// double to an int truncates toward zero); where it cannot, the call goes through the managed
// OrvexEngine.SetupCoroutine.InvokeMember, which calls by reflection. A method that returns
// System.Collections.IEnumerator runs as a coroutine. Main thread only.
#include "Runtime/Mono/ScriptingTypes.h"

class MonoBehaviour;
struct Coroutine;

// The call with its checks and conversions; exceptions come back in the slot and are not logged here.
ScriptingObjectPtr InvokeMethodWithArgument(MonoBehaviour& behaviour, ScriptingMethodPtr method,
                                            ScriptingObjectPtr argument, ScriptingExceptionPtr* exception);
// InvokeMethodWithArgument, then a coroutine of the result when the method returns an iterator; an
// exception is logged with the script instance as context.
Coroutine* InvokeMethodOrCoroutine(MonoBehaviour& behaviour, ScriptingMethodPtr method, ScriptingObjectPtr argument);

// The optional-message groups a script handles (collisions, render and animator messages).
enum ScriptSupportedMessages : uint32_t {
  kSupportsCollisionStay = 0x1,
  kSupportsCollisionEnterExit = 0x2,
  kSupportsWillRenderObject = 0x10,
  kSupportsAnimatorMove = 0x40,
  kSupportsAnimatorIK = 0x80,
  kSupportsCollision2D = 0x100,
  kSupportsTriggerStay = 0x200,
};
