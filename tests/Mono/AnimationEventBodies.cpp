// Method bodies of the animation event receivers of the bridge's tests: each records its call and the
// argument it was given (objects into the object list).
#include <cstdio>
#include <string>

#include "BridgeEngine.h"
#include "BridgeScriptState.h"
#include "BridgeScripts.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "TravikApi.h"
#include "TravikCodegen.h"
#include "mscorlib.h"

namespace {

// Stands in for the script side of event delivery: each body writes the method and the argument it
// received into g_ScriptCalls, and those that take an object, or an event carrying one, also push
// the pointer to g_BehaviourObjects. Record adds a suffix when immediate destruction is allowed
// during the call, so a delivery that forgets to defer it fails the plain text comparison in the
// tests. Both lists are shared globals that only grow here, so a test clears them before it fires.
void Record(const std::string& call) {
  // Every event method runs with immediate destruction deferred.
  bridge_test::g_ScriptCalls.push_back(call + (IsImmediateDestroyForbidden() ? "" : " (destruction allowed)"));
}

// A null string becomes the word "null", so it can be told from an empty one, which gives no text
// at all.
std::string Text(TravikString* string) {
  return string != nullptr ? std::string(ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(string)).c_str())
                           : "null";
}

}  // namespace

void Bridge_Scripts_EventReceiver_Bare(Bridge_Scripts_EventReceiver_o*, const MethodInfo*) { Record("EventReceiver.Bare"); }
void Bridge_Scripts_EventReceiver_TakeFloat(Bridge_Scripts_EventReceiver_o*, float value, const MethodInfo*) {
  char text[64];
  // %g drops trailing zeros, so 1.5f is recorded as "TakeFloat 1.5".
  std::snprintf(text, sizeof(text), "TakeFloat %g", static_cast<double>(value));
  Record(text);
}
void Bridge_Scripts_EventReceiver_TakeInt(Bridge_Scripts_EventReceiver_o*, int32_t value, const MethodInfo*) {
  Record("TakeInt " + std::to_string(value));
}
void Bridge_Scripts_EventReceiver_TakeString(Bridge_Scripts_EventReceiver_o*, TravikString* value, const MethodInfo*) {
  Record("TakeString " + Text(value));
}
// The enum argument arrives as its plain int, so the record shows a number and not a name.
void Bridge_Scripts_EventReceiver_TakeMood(Bridge_Scripts_EventReceiver_o*, int32_t value, const MethodInfo*) {
  Record("TakeMood " + std::to_string(value));
}
void Bridge_Scripts_EventReceiver_TakeObject(Bridge_Scripts_EventReceiver_o*, OrvexEngine_Object_o* value,
                                             const MethodInfo*) {
  Record("TakeObject");
  // A null is pushed too: the list then tells a call with a null object from no call.
  bridge_test::g_BehaviourObjects.push_back(value);
}
void Bridge_Scripts_EventReceiver_TakeTarget(Bridge_Scripts_EventReceiver_o*, Bridge_Scripts_EventTarget_o* value,
                                             const MethodInfo*) {
  Record("TakeTarget");
  bridge_test::g_BehaviourObjects.push_back(value);
}
void Bridge_Scripts_EventReceiver_TakeEvent(Bridge_Scripts_EventReceiver_o*, OrvexEngine_AnimationEvent_o* value,
                                            const MethodInfo*) {
  char text[512];
  const OrvexEngine_AnimatorStateInfo_t& state = value->m_AnimatorStateInfo;
  // The order of the fields here is the order the tests spell out in their expected text. The
  // sender is reduced to 0 or 1, as its address would differ between runs. The strings made by
  // Text last until the end of this statement, so their c_str pointers hold through the call.
  std::snprintf(text, sizeof(text), "TakeEvent %g %s %s %g %d %d %d %d %d %d %g %d %d %g", static_cast<double>(value->m_Time),
                Text(value->m_FunctionName).c_str(), Text(value->m_StringParameter).c_str(),
                static_cast<double>(value->m_FloatParameter), value->m_IntParameter, value->m_MessageOptions,
                value->m_Source, value->m_StateSender != nullptr, state.m_FullPath, state.m_Tag,
                static_cast<double>(state.m_NormalizedTime), state.m_Loop, value->m_AnimatorClipInfo.m_ClipInstanceID,
                static_cast<double>(value->m_AnimatorClipInfo.m_Weight));
  Record(text);
  bridge_test::g_BehaviourObjects.push_back(value->m_ObjectReferenceParameter);
}
TravikObject* Bridge_Scripts_EventReceiver_Routine(Bridge_Scripts_EventReceiver_o*, const MethodInfo*) {
  Record("Routine");
  // Comes before the allocation, which reads the class through the method's use_countdown entry.
  Bridge_Scripts_EventReceiver_Routine_ResolveUsages();
  auto* countdown =
      reinterpret_cast<Bridge_Scripts_Countdown_o*>(travik_object_new(Bridge_Scripts_EventReceiver_Routine_use_countdown));
  // The allocation alone does not run the constructor, so it is called here with 3 as its
  // argument.
  Bridge_Scripts_Countdown_ctor(countdown, 3, nullptr);
  return reinterpret_cast<TravikObject*>(countdown);
}
void Bridge_Scripts_EventReceiver_Throwing(Bridge_Scripts_EventReceiver_o*, const MethodInfo*) {
  // Recorded before the raise, because control does not come back from it.
  Record("Throwing");
  travik_raise_exception(
      travik_exception_from_name_msg(travik_get_corlib(), "System", "InvalidOperationException", "event thrower"));
}
// No event fits two parameters. The body records all the same, so that a wrong delivery would show
// up in the call list.
void Bridge_Scripts_EventReceiver_TakeTwo(Bridge_Scripts_EventReceiver_o*, int32_t, int32_t, const MethodInfo*) {
  Record("EventReceiver.TakeTwo");
}
void Bridge_Scripts_EventReceiver_TakeDouble(Bridge_Scripts_EventReceiver_o*, double, const MethodInfo*) {
  Record("TakeDouble");
}
// EventReceiver has a method of this name too; the class in the text shows which behaviour was
// called, and in what order.
void Bridge_Scripts_EventTarget_Bare(Bridge_Scripts_EventTarget_o*, const MethodInfo*) { Record("EventTarget.Bare"); }
void Bridge_Scripts_EventTarget_TakeTwo(Bridge_Scripts_EventTarget_o*, int32_t, int32_t, const MethodInfo*) {
  Record("EventTarget.TakeTwo");
}
