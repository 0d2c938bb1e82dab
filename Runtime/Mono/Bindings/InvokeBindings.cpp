/*
 * Unwraps the managed behaviour and hands its delayed calls to the functions of ScriptInvoke.h,
 * keeping no state here. One-shot and repeating calls share a single scheduling function and
 * differ just in the repeat rate passed.
 */
#include "Runtime/Mono/Bindings/InvokeBindings.h"

#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptInvoke.h"
#include "Runtime/Mono/ScriptingApi.h"

void MonoBehaviour_CUSTOM_Invoke(ScriptingObjectPtr self, ScriptingStringPtr methodName, float delaySeconds) {
  // A repeat rate of 0 marks a call that runs once. InvokeRepeating given a rate of 0 therefore
  // schedules exactly what this does.
  InvokeDelayed(*ScriptingObjectToNative<MonoBehaviour>(self), methodName, delaySeconds, 0.0f);
}

void MonoBehaviour_CUSTOM_InvokeRepeating(ScriptingObjectPtr self, ScriptingStringPtr methodName, float delaySeconds,
                                          float repeatRate) {
  InvokeDelayed(*ScriptingObjectToNative<MonoBehaviour>(self), methodName, delaySeconds, repeatRate);
}

void MonoBehaviour_CUSTOM_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr methodName) {
  CancelInvoke(*ScriptingObjectToNative<MonoBehaviour>(self), methodName);
}

// Takes no name, so it drops the behaviour's pending calls together, where CancelInvoke drops
// those of one method.
void MonoBehaviour_CUSTOM_Internal_CancelInvokeAll(ScriptingObjectPtr self) {
  CancelInvokeAll(*ScriptingObjectToNative<MonoBehaviour>(self));
}

bool MonoBehaviour_CUSTOM_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr methodName) {
  return IsInvoking(*ScriptingObjectToNative<MonoBehaviour>(self), methodName);
}

bool MonoBehaviour_CUSTOM_Internal_IsInvokingAll(ScriptingObjectPtr self) {
  return IsInvokingAll(*ScriptingObjectToNative<MonoBehaviour>(self));
}

namespace {

const InternalCallEntry kInvokeCalls[] = {
#include "Runtime/Mono/Bindings/InvokeBindings.inc"
};
const InternalCallRegistrationUnit gInvokeCalls(kInvokeCalls);

}  // namespace
