// Method bodies of the script components of the bridge's tests: each records its call.
#include <string>

#include "BridgeScriptState.h"
#include "BridgeScripts.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "TravikCodegen.h"
#include "TravikInvoke.h"
#include "mscorlib.h"

namespace {

// g_ScriptCalls holds strings, so the text is copied and a caller may pass the c_str() of a
// temporary, as the Invoker bodies do.
void Record(const char* call) { bridge_test::g_ScriptCalls.emplace_back(call); }

// Raises a managed InvalidOperationException and does not return, so a body has to record whatever
// a test looks for before it calls this.
[[noreturn]] void Throw(const char* message) {
  travik_raise_exception(travik_exception_from_name_msg(travik_get_corlib(), "System", "InvalidOperationException", message));
}

// Builds the iterator by hand: travik_object_new only allocates, and the constructor call then
// stores kind and sets step to 0. The kind picks what MoveNext yields; 0 gives one null and then
// the end.
TravikObject* NewSteps(int32_t kind) {
  Bridge_Scripts_Receiver_Iterate_ResolveUsages();
  auto* steps = reinterpret_cast<Bridge_Scripts_Steps_o*>(travik_object_new(Bridge_Scripts_Receiver_Iterate_use_steps));
  Bridge_Scripts_Steps_ctor(steps, kind, nullptr);
  return reinterpret_cast<TravikObject*>(steps);
}

}  // namespace

// Each use defines one body that records a single joined literal: RECORDING_BODY(Lifecycle, Awake)
// defines Bridge_Scripts_Lifecycle_Awake, which records "Lifecycle.Awake". The tests compare these
// strings exactly, so renaming an argument changes what they must expect.
#define RECORDING_BODY(Class, Method) \
  void Bridge_Scripts_##Class##_##Method(Bridge_Scripts_##Class##_o*, const MethodInfo*) { Record(#Class "." #Method); }

RECORDING_BODY(Lifecycle, Awake)
RECORDING_BODY(Lifecycle, OnEnable)
RECORDING_BODY(Lifecycle, Start)
RECORDING_BODY(Lifecycle, Update)
RECORDING_BODY(Lifecycle, FixedUpdate)
RECORDING_BODY(Lifecycle, LateUpdate)
RECORDING_BODY(Lifecycle, OnDisable)
RECORDING_BODY(Lifecycle, OnDestroy)
RECORDING_BODY(OnlyStart, Start)
RECORDING_BODY(ThrowingAwake, OnEnable)
RECORDING_BODY(ThrowingAwake, OnDisable)
RECORDING_BODY(ThrowingUpdate, LateUpdate)
RECORDING_BODY(PrivateUpdateBase, Update)
RECORDING_BODY(PublicUpdateDerived, Update)
RECORDING_BODY(CollisionObject, OnCollisionEnter)
RECORDING_BODY(Data, Awake)
RECORDING_BODY(Data, OnEnable)
RECORDING_BODY(Data, OnDisable)
RECORDING_BODY(Data, OnDestroy)
#undef RECORDING_BODY

void Bridge_Scripts_EmptyUpdate_Update(Bridge_Scripts_EmptyUpdate_o*, const MethodInfo*) {}
// The EmptyUpdate bodies must record nothing: the frame tests compare heap totals before and after
// running them, and entries would make g_ScriptCalls grow.
void Bridge_Scripts_EmptyUpdate_FixedUpdate(Bridge_Scripts_EmptyUpdate_o*, const MethodInfo*) {}
void Bridge_Scripts_EmptyUpdate_LateUpdate(Bridge_Scripts_EmptyUpdate_o*, const MethodInfo*) {}

// The entry is made before the throw. The lifecycle test then expects no OnEnable, one OnDisable
// and a disabled behaviour.
void Bridge_Scripts_ThrowingAwake_Awake(Bridge_Scripts_ThrowingAwake_o*, const MethodInfo*) {
  Record("ThrowingAwake.Awake");
  Throw("awake failed");
}
void Bridge_Scripts_ThrowingUpdate_Update(Bridge_Scripts_ThrowingUpdate_o*, const MethodInfo*) {
  Record("ThrowingUpdate.Update");
  Throw("update failed");
}
// The entry is made before the hook runs, so a hook that starts a nested update pass leaves two
// entries, the outer call's first. The tests' hooks clear g_UpdateHook themselves when they are to
// run once.
void Bridge_Scripts_Hooked_Update(Bridge_Scripts_Hooked_o* self, const MethodInfo*) {
  Record("Hooked.Update");
  if (bridge_test::g_UpdateHook != nullptr) bridge_test::g_UpdateHook(self);
}

// The object return type is what matters here: the method-table test expects this Update to be
// refused as a coroutine and its entry left empty.
TravikObject* Bridge_Scripts_UpdateAsCoroutine_Update(Bridge_Scripts_UpdateAsCoroutine_o*, const MethodInfo*) {
  return nullptr;
}
void Bridge_Scripts_UpdateWithParameter_Update(Bridge_Scripts_UpdateWithParameter_o*, int32_t, const MethodInfo*) {}
// Returning an iterator puts this Start in the coroutine entry only; a void Start such as
// OnlyStart's fills both entries.
TravikObject* Bridge_Scripts_StartAsCoroutine_Start(Bridge_Scripts_StartAsCoroutine_o*, const MethodInfo*) {
  Record("StartAsCoroutine.Start");
  return NewSteps(0);
}
void Bridge_Scripts_RenderImageOne_OnRenderImage(Bridge_Scripts_RenderImageOne_o*, OrvexEngine_RenderTexture_o*,
                                                 const MethodInfo*) {}
void Bridge_Scripts_RenderImageBase_OnRenderImage(Bridge_Scripts_RenderImageBase_o*, OrvexEngine_Texture_o*,
                                                  OrvexEngine_RenderTexture_o*, const MethodInfo*) {}
void Bridge_Scripts_RenderImageInt_OnRenderImage(Bridge_Scripts_RenderImageInt_o*, int32_t, OrvexEngine_RenderTexture_o*,
                                                 const MethodInfo*) {}
void Bridge_Scripts_CollisionInt_OnCollisionEnter(Bridge_Scripts_CollisionInt_o*, int32_t, const MethodInfo*) {}
// Leaves two entries per call, the plain name and one naming the argument's class, such as
// "CollisionObject.OnCollisionEnter with Collision". Count compares whole strings, so each is
// counted apart from the other.
void Bridge_Scripts_CollisionObject_OnCollisionEnter(Bridge_Scripts_CollisionObject_o*, TravikObject* value, const MethodInfo*) {
  Record("CollisionObject.OnCollisionEnter");
  bridge_test::g_ScriptCalls.push_back(std::string("CollisionObject.OnCollisionEnter with ") +
                                       (value != nullptr ? value->klass->name : "null"));
}
void Bridge_Scripts_CollisionObject_OnTriggerStay(Bridge_Scripts_CollisionObject_o*, TravikObject*, const MethodInfo*) {}
void Bridge_Scripts_PauseListener_OnApplicationPause(Bridge_Scripts_PauseListener_o*, bool paused, const MethodInfo*) {
  Record(paused ? "PauseListener.OnApplicationPause true" : "PauseListener.OnApplicationPause false");
}
void Bridge_Scripts_StaticUpdate_Update(TravikObject*, const MethodInfo*) {}

// Calls by name.
void Bridge_Scripts_Receiver_TakeInt(Bridge_Scripts_Receiver_o*, int32_t value, const MethodInfo*) {
  bridge_test::g_ScriptCalls.push_back("TakeInt " + std::to_string(value));
}
// 17 significant digits tell any two doubles apart, while %g drops trailing zeros: 0.5 is recorded
// as "TakeDouble 0.5" and 123456789 in full.
void Bridge_Scripts_Receiver_TakeDouble(Bridge_Scripts_Receiver_o*, double value, const MethodInfo*) {
  char text[64];
  std::snprintf(text, sizeof(text), "TakeDouble %.17g", value);
  bridge_test::g_ScriptCalls.emplace_back(text);
}
void Bridge_Scripts_Receiver_TakeFloat(Bridge_Scripts_Receiver_o*, float value, const MethodInfo*) {
  char text[64];
  std::snprintf(text, sizeof(text), "TakeFloat %.9g", value);
  bridge_test::g_ScriptCalls.emplace_back(text);
}
void Bridge_Scripts_Receiver_TakeNone(Bridge_Scripts_Receiver_o*, const MethodInfo*) { Record("TakeNone"); }
void Bridge_Scripts_Receiver_TakeObject(Bridge_Scripts_Receiver_o*, TravikObject* value, const MethodInfo*) {
  bridge_test::g_ScriptCalls.push_back(std::string("TakeObject ") + (value != nullptr ? value->klass->name : "null"));
}
void Bridge_Scripts_Receiver_TakeTwo(Bridge_Scripts_Receiver_o*, int32_t, int32_t, const MethodInfo*) { Record("TakeTwo"); }
// Only makes the iterator. Its steps are recorded in g_Steps by MoveNext, so one start leaves one
// "Iterate" however many steps follow.
TravikObject* Bridge_Scripts_Receiver_Iterate(Bridge_Scripts_Receiver_o*, const MethodInfo*) {
  Record("Iterate");
  return NewSteps(0);
}

// The iterator.
void Bridge_Scripts_Steps_ctor(Bridge_Scripts_Steps_o* self, int32_t kind, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
  self->kind = kind;
  self->step = 0;
  self->current = nullptr;
}

// Every kind but 8 counts the step and notes it before deciding what to do. Kind 4 ends at once, 6
// throws, 7 to 9 go on without end, and the others yield once and end at step 2. Kind 0 started in
// frame 1 leaves "0 1 update 1" and "0 2 afterUpdate 2".
bool Bridge_Scripts_Steps_MoveNext(Bridge_Scripts_Steps_o* self, const MethodInfo*) {
  // Returns before anything is counted or allocated; current is still the null set by the
  // constructor. The heap test for running coroutines depends on this.
  if (self->kind == 8) return true;
  Bridge_Scripts_Steps_MoveNext_ResolveUsages();
  ++self->step;
  bridge_test::g_Steps.push_back(std::to_string(self->kind) + " " + std::to_string(self->step) + " " + bridge_test::g_Pass +
                                 " " + std::to_string(bridge_test::g_Frame));
  // Clears the last step's yield, so a kind that sets nothing below yields null instead of the
  // same wait again.
  self->current = nullptr;
  if (self->kind == 9) {
    // Steps for ever, yielding null, with the test's hook in each step.
    if (bridge_test::g_StepHook != nullptr) bridge_test::g_StepHook();
    return true;
  }
  if (self->kind == 6) Throw("step failed");
  if (self->kind == 7) return true;
  if (self->kind == 4 || self->step > 1) return false;
  switch (self->kind) {
    // Two seconds from a start at 0.5 is 2.5, which frames of 0.5 seconds reach in frame 5.
    case 1: {
      auto* wait = reinterpret_cast<OrvexEngine_WaitForSeconds_o*>(travik_object_new(Bridge_Scripts_Steps_MoveNext_use_waitForSeconds));
      OrvexEngine_WaitForSeconds_ctor(wait, 2.0f, nullptr);
      self->current = reinterpret_cast<TravikObject*>(wait);
      break;
    }
    case 2:
      self->current = travik_object_new(Bridge_Scripts_Steps_MoveNext_use_waitForFixedUpdate);
      break;
    case 3:
      self->current = travik_object_new(Bridge_Scripts_Steps_MoveNext_use_waitForEndOfFrame);
      break;
    case 5: {
      // A nested iterator of kind 0.
      auto* nested = reinterpret_cast<Bridge_Scripts_Steps_o*>(travik_object_new(Bridge_Scripts_Steps_MoveNext_use_steps));
      // The nested iterator has a step count of its own, so "0 1" follows "5 1" in g_Steps.
      Bridge_Scripts_Steps_ctor(nested, 0, nullptr);
      self->current = reinterpret_cast<TravikObject*>(nested);
      break;
    }
    default:
      break;
  }
  return true;
}

TravikObject* Bridge_Scripts_Steps_get_Current(Bridge_Scripts_Steps_o* self, const MethodInfo*) { return self->current; }
void Bridge_Scripts_Steps_Reset(Bridge_Scripts_Steps_o*, const MethodInfo*) {}

void Bridge_Scripts_Countdown_ctor(Bridge_Scripts_Countdown_o* self, int32_t left, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
  self->left = left;
}
// The count drops before the test, so a start value of 2 gives true, true, false; zero or less
// gives false at once.
bool Bridge_Scripts_Countdown_MoveNext(Bridge_Scripts_Countdown_o* self, const MethodInfo*) { return --self->left >= 0; }
TravikObject* Bridge_Scripts_Countdown_get_Current(Bridge_Scripts_Countdown_o*, const MethodInfo*) { return nullptr; }
void Bridge_Scripts_Countdown_Reset(Bridge_Scripts_Countdown_o*, const MethodInfo*) {}

// Each pair has Update in one class and LateUpdate in the other, so a cache record shared by
// mistake would show the wrong method table.
void Bridge_Collide_Twin083543_Update(Bridge_Collide_Twin083543_o*, const MethodInfo*) { Record("Twin083543.Update"); }
void Bridge_Collide_Twin149029_LateUpdate(Bridge_Collide_Twin149029_o*, const MethodInfo*) { Record("Twin149029.LateUpdate"); }
void Bridge_Collide_Twin007500_Update(Bridge_Collide_Twin007500_o*, const MethodInfo*) { Record("Twin007500.Update"); }
void Bridge_Collide_Twin084146_LateUpdate(Bridge_Collide_Twin084146_o*, const MethodInfo*) { Record("Twin084146.LateUpdate"); }

// Delayed invocation: each call records its frame.
void Bridge_Scripts_Invoker_Tick(Bridge_Scripts_Invoker_o*, const MethodInfo*) {
  Record(("Invoker.Tick " + std::to_string(bridge_test::g_Frame)).c_str());
}
void Bridge_Scripts_Invoker_Tock(Bridge_Scripts_Invoker_o*, const MethodInfo*) {
  Record(("Invoker.Tock " + std::to_string(bridge_test::g_Frame)).c_str());
}
void Bridge_Scripts_Invoker_Param(Bridge_Scripts_Invoker_o*, int32_t, const MethodInfo*) { Record("Invoker.Param"); }
void Bridge_Scripts_Invoker_Boom(Bridge_Scripts_Invoker_o*, const MethodInfo*) {
  Record(("Invoker.Boom " + std::to_string(bridge_test::g_Frame)).c_str());
  Throw("boom");
}

// Nothing is recorded here; both hooks run when both are set, the one without the value first.
void Bridge_Scripts_Listener_Ping(Bridge_Scripts_Listener_o* self, TravikObject* value, const MethodInfo*) {
  if (bridge_test::g_PingHook != nullptr) bridge_test::g_PingHook(self);
  if (bridge_test::g_PingValueHook != nullptr) bridge_test::g_PingValueHook(self, value);
}

// Event execution: the receivers note the event; the throwing one then refuses it. The kind's function
// calls the handler's own OnPoke, found through the interface.
void Bridge_Scripts_PokeReceiver_OnPoke(Bridge_Scripts_PokeReceiver_o* self, OrvexEngine_EventSystems_BaseEventData_o* eventData,
                                        const MethodInfo*) {
  // Noted before the hook, so the hook already finds this poke at the end of g_Pokes.
  bridge_test::g_Pokes.push_back({self, eventData});
  if (bridge_test::g_PokeHook != nullptr) bridge_test::g_PokeHook(self, eventData);
}
void Bridge_Scripts_ThrowingPokeReceiver_OnPoke(Bridge_Scripts_ThrowingPokeReceiver_o* self,
                                                OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  bridge_test::g_Pokes.push_back({self, eventData});
  Throw("poke refused");
}
void Bridge_Scripts_PokeComponent_OnPoke(Bridge_Scripts_PokeComponent_o* self, OrvexEngine_EventSystems_BaseEventData_o* eventData,
                                         const MethodInfo*) {
  bridge_test::g_Pokes.push_back({self, eventData});
}
void Bridge_Scripts_PokeData_ctor(Bridge_Scripts_PokeData_o* self, const MethodInfo*) {
  OrvexEngine_EventSystems_BaseEventData_ctor(self, nullptr, nullptr);
}
void Bridge_Scripts_Poke_Call(TravikObject*, TravikObject* handler, OrvexEngine_EventSystems_BaseEventData_o* eventData,
                              const MethodInfo*) {
  Bridge_Scripts_Poke_Call_ResolveUsages();
  // A null handler is refused with a managed exception before the method lookup, which needs an
  // object.
  if (handler == nullptr) travik_raise_exception(travik_exception_from_name_msg(travik_get_corlib(), "System", "NullReferenceException", ""));
  const MethodInfo* onPoke = travik_object_get_virtual_method(handler, Bridge_Scripts_Poke_Call_use_onPoke);
  travik::CallMethodBody(onPoke, handler, eventData);
}
