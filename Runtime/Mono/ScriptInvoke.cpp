#include "Runtime/Mono/ScriptInvoke.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"

namespace {

// Due on the frame clock and the fixed-step clock alike, as script timers are.
constexpr int32_t kInvokeCallFlags = kDelayedCallFixedStep | kDelayedCallFrame;
constexpr float kSmallestRepeatRate = 0.00001f;

// The name's UTF-8 text with its terminating zero in a block of its own (freed by FreeName).
char* CopyName(ScriptingStringPtr methodName) {
  const EngineString text = ScriptingStringToStdString(methodName);
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void FreeName(void* name) { std::free(name); }

bool SameName(void* callName, void* wanted) {
  return std::strcmp(static_cast<const char*>(callName), static_cast<const char*>(wanted)) == 0;
}

}  // namespace

void InvokeDelayed(MonoBehaviour& behaviour, ScriptingStringPtr methodName, float delaySeconds, float repeatRate) {
  // A NaN rate fails both tests.
  if (!(repeatRate > kSmallestRepeatRate || repeatRate == 0.0f))
    RaiseOrvexException("Invoke repeat rate has to be larger than 0.00001F)");
  DelayedCallManager* calls = GetDelayedCallManager();
  if (calls == nullptr) return;
  calls->CallDelayed(&ForwardInvokeDelayed, behaviour.GetInstanceID(), CopyName(methodName), &FreeName,
                     kInvokeCallFlags, delaySeconds, repeatRate);
}

void CancelInvoke(MonoBehaviour& behaviour, ScriptingStringPtr methodName) {
  DelayedCallManager* calls = GetDelayedCallManager();
  if (calls == nullptr) return;
  char* name = CopyName(methodName);
  calls->CancelCallDelayed(behaviour.GetInstanceID(), &ForwardInvokeDelayed, &SameName, name);
  std::free(name);
}

void CancelInvokeAll(MonoBehaviour& behaviour) {
  if (DelayedCallManager* calls = GetDelayedCallManager())
    calls->CancelCallDelayed(behaviour.GetInstanceID(), &ForwardInvokeDelayed, nullptr, nullptr);
}

bool IsInvoking(MonoBehaviour& behaviour, ScriptingStringPtr methodName) {
  DelayedCallManager* calls = GetDelayedCallManager();
  if (calls == nullptr) return false;
  char* name = CopyName(methodName);
  const bool pending = calls->HasDelayedCall(behaviour.GetInstanceID(), &ForwardInvokeDelayed, &SameName, name);
  std::free(name);
  return pending;
}

bool IsInvokingAll(MonoBehaviour& behaviour) {
  DelayedCallManager* calls = GetDelayedCallManager();
  return calls != nullptr && calls->HasDelayedCall(behaviour.GetInstanceID(), &ForwardInvokeDelayed, nullptr, nullptr);
}

void ForwardInvokeDelayed(Object* object, void* methodName) {
  MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(object);
  ScriptingObjectPtr instance = behaviour.GetInstance();
  if (instance == nullptr) return;
  ScriptingClassPtr klass = behaviour.GetClass();
  if (klass == nullptr) return;
  ScriptingMethodPtr method =
      ScriptingClassFindMethodFlags(klass, static_cast<const char*>(methodName), -1, kScriptingSearchNoParameters);
  if (method == nullptr) return;
  ScriptingInvocation invocation(method);
  invocation.target = instance;
  invocation.contextInstanceID = ScriptingObjectGetInstanceID(instance);
  invocation.logException = true;
  ScriptingExceptionPtr exception;
  invocation.Invoke(&exception);
}
