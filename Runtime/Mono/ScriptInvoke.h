#pragma once
// Methods of a script called by name after a delay, once or at a fixed rate. Each pending call is an
// entry of the delayed-call queue owned by the behaviour's instance ID, so it dies with the behaviour;
// the entry owns a heap copy of the method name. Main thread only.
#include "Runtime/Mono/ScriptingTypes.h"

class MonoBehaviour;
class Object;

// A rate of exactly 0 calls once; a rate must otherwise be larger than 0.00001 (else OrvexException and
// nothing is queued).
void InvokeDelayed(MonoBehaviour& behaviour, ScriptingStringPtr methodName, float delaySeconds, float repeatRate);
void CancelInvoke(MonoBehaviour& behaviour, ScriptingStringPtr methodName);
void CancelInvokeAll(MonoBehaviour& behaviour);
bool IsInvoking(MonoBehaviour& behaviour, ScriptingStringPtr methodName);
bool IsInvokingAll(MonoBehaviour& behaviour);
// The queue's callback: the parameterless method of that name, when the script has one. The enabled state
// and the game object's activity are not consulted.
void ForwardInvokeDelayed(Object* behaviour, void* methodName);
