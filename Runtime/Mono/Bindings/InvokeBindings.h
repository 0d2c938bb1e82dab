#pragma once
// The natives of OrvexEngine.MonoBehaviour's calls by method name after a delay, over the behaviour's
// delayed calls (ScriptInvoke.h), registered from InvokeBindings.inc. `this` must be a live script
// behaviour. Main thread only.
#include "Runtime/Mono/ScriptingTypes.h"

// The internal calls of OrvexEngine.MonoBehaviour's delayed invocation.
void MonoBehaviour_CUSTOM_Invoke(ScriptingObjectPtr self, ScriptingStringPtr methodName, float delaySeconds);
void MonoBehaviour_CUSTOM_InvokeRepeating(ScriptingObjectPtr self, ScriptingStringPtr methodName, float delaySeconds,
                                          float repeatRate);
void MonoBehaviour_CUSTOM_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr methodName);
void MonoBehaviour_CUSTOM_Internal_CancelInvokeAll(ScriptingObjectPtr self);
bool MonoBehaviour_CUSTOM_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr methodName);
bool MonoBehaviour_CUSTOM_Internal_IsInvokingAll(ScriptingObjectPtr self);
