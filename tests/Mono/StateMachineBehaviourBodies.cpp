// Method bodies of the state machine behaviours of the bridge's tests: each records its call with the
// state's full path (or the state machine's ID) and the layer, and the objects it was given.
#include <string>

#include "BridgeEngine.h"
#include "BridgeScriptState.h"
#include "BridgeScripts.h"
#include "TravikApi.h"
#include "TravikCodegen.h"
#include "mscorlib.h"

namespace {

// Builds one line of the form "call path tag layer", for example "StateAll.OnStateEnter 77 9 2",
// and adds the animator to a second list. The tests compare both lists whole, so the field order
// and the single spaces are part of what they expect.
void RecordState(const char* call, void* animator, const OrvexEngine_AnimatorStateInfo_t& info, int32_t layer) {
  bridge_test::g_ScriptCalls.push_back(std::string(call) + " " + std::to_string(info.m_FullPath) + " " +
                                       std::to_string(info.m_Tag) + " " + std::to_string(layer));
  bridge_test::g_BehaviourObjects.push_back(animator);
}

// Leaves the layer out, since the state machine methods have no layer parameter:
// "StateAll.OnStateMachineEnter 5" is the whole record.
void RecordMachine(const char* call, void* animator, int32_t stateMachine) {
  bridge_test::g_ScriptCalls.push_back(std::string(call) + " " + std::to_string(stateMachine));
  bridge_test::g_BehaviourObjects.push_back(animator);
}

}  // namespace

// Class and Method are pasted into the function's name and turned into the recorded label, so the
// two cannot drift apart. Animator is the C type of the animator parameter, which has to agree
// with the function's declaration.
#define STATE_BODY(Class, Method, Animator)                                                                      \
  void Bridge_Scripts_##Class##_##Method(Bridge_Scripts_##Class##_o*, Animator* animator,                       \
                                         OrvexEngine_AnimatorStateInfo_t info, int32_t layer, const MethodInfo*) { \
    RecordState(#Class "." #Method, animator, info, layer);                                                      \
  }
// StateAll takes the animator as a plain TravikObject, while StateDerived, StateShared and
// StateOwn take an OrvexEngine_Animator_o. The record keeps a void pointer, so a test compares
// either form by address alone.
STATE_BODY(StateAll, OnStateEnter, TravikObject)
STATE_BODY(StateAll, OnStateExit, TravikObject)
STATE_BODY(StateAll, OnStateUpdate, TravikObject)
STATE_BODY(StateAll, OnStateMove, TravikObject)
STATE_BODY(StateAll, OnStateIK, TravikObject)
#undef STATE_BODY

void Bridge_Scripts_StateAll_OnStateMachineEnter(Bridge_Scripts_StateAll_o*, TravikObject* animator, int32_t stateMachine,
                                                 const MethodInfo*) {
  RecordMachine("StateAll.OnStateMachineEnter", animator, stateMachine);
}
void Bridge_Scripts_StateAll_OnStateMachineExit(Bridge_Scripts_StateAll_o*, TravikObject* animator,
                                                int32_t stateMachine, const MethodInfo*) {
  RecordMachine("StateAll.OnStateMachineExit", animator, stateMachine);
}

void Bridge_Scripts_StateWithController_OnStateEnter(Bridge_Scripts_StateWithController_o*, TravikObject* animator,
                                                     OrvexEngine_AnimatorStateInfo_t info, int32_t layer,
                                                     OrvexEngine_AnimatorControllerPlayable_o* controller,
                                                     const MethodInfo*) {
  // RecordState adds the animator first, and the controller follows it. A test that expects
  // animator, then controller, relies on this order.
  RecordState("StateWithController.OnStateEnter", animator, info, layer);
  bridge_test::g_BehaviourObjects.push_back(controller);
}
void Bridge_Scripts_StateWithController_OnStateMachineEnter(Bridge_Scripts_StateWithController_o*, TravikObject* animator,
                                                            int32_t stateMachine, TravikObject* controller,
                                                            const MethodInfo*) {
  // This method also takes the longer list, with the controller last. It is declared as a plain
  // object here, where OnStateEnter declares it as an OrvexEngine_AnimatorControllerPlayable_o.
  RecordMachine("StateWithController.OnStateMachineEnter", animator, stateMachine);
  bridge_test::g_BehaviourObjects.push_back(controller);
}

void Bridge_Scripts_StateDerived_OnStateEnter(Bridge_Scripts_StateDerived_o*, OrvexEngine_Animator_o* animator,
                                              OrvexEngine_AnimatorStateInfo_t info, int32_t layer, const MethodInfo*) {
  // Neither the instance nor a controller is recorded, so a call adds exactly one object, the
  // animator.
  RecordState("StateDerived.OnStateEnter", animator, info, layer);
}

// The instance a call reached, after the state's record.
void Bridge_Scripts_StateShared_OnStateEnter(Bridge_Scripts_StateShared_o* self, OrvexEngine_Animator_o* animator,
                                             OrvexEngine_AnimatorStateInfo_t info, int32_t layer, const MethodInfo*) {
  RecordState("StateShared.OnStateEnter", animator, info, layer);
  // The animator comes first and the instance second, so two animators' calls can be told apart by
  // which object received them.
  bridge_test::g_BehaviourObjects.push_back(self);
}
void Bridge_Scripts_StateOwn_OnStateEnter(Bridge_Scripts_StateOwn_o* self, OrvexEngine_Animator_o* animator,
                                          OrvexEngine_AnimatorStateInfo_t info, int32_t layer, const MethodInfo*) {
  // The body has the same shape as StateShared's. Whether one instance serves several animators is
  // not decided here; the tests read it from the script cache.
  RecordState("StateOwn.OnStateEnter", animator, info, layer);
  bridge_test::g_BehaviourObjects.push_back(self);
}

void Bridge_Scripts_StateThrowing_OnStateEnter(Bridge_Scripts_StateThrowing_o*, TravikObject* animator,
                                               OrvexEngine_AnimatorStateInfo_t info, int32_t layer, const MethodInfo*) {
  // The record is made before the exception is raised, so the test can see that the call arrived
  // even though it did not run to its end.
  RecordState("StateThrowing.OnStateEnter", animator, info, layer);
  // The text "enter failed" is what the test looks for in the logged exception, so both have to
  // change together.
  travik_raise_exception(
      travik_exception_from_name_msg(travik_get_corlib(), "System", "InvalidOperationException", "enter failed"));
}

// Refused by the checks: a call would be a fault of the table.
void Bridge_Scripts_StateMisshapen_OnStateEnter(Bridge_Scripts_StateMisshapen_o*, TravikObject*, int32_t, int32_t,
                                                const MethodInfo*) {
  // An int32_t stands where the state info belongs, which is the misfit the parameter check has to
  // find. The record carries no arguments, because its mere presence in g_ScriptCalls makes a
  // comparison fail.
  bridge_test::g_ScriptCalls.emplace_back("StateMisshapen.OnStateEnter");
}
void Bridge_Scripts_StateMisshapen_OnStateMachineEnter(Bridge_Scripts_StateMisshapen_o*, TravikObject*, float,
                                                       const MethodInfo*) {
  // Here the misfit is a float in place of the state machine's int32_t ID.
  bridge_test::g_ScriptCalls.emplace_back("StateMisshapen.OnStateMachineEnter");
}

namespace {

// "<call> <state> <layer> running=<0|1>", the state named by the record's name test.
void RecordStep(const char* call, OrvexEngine_Animator_o* animator, OrvexEngine_AnimatorStateInfo_t info, int32_t layer,
                TravikString* walk, TravikString* run, TravikString* running) {
  // IsName is asked for Walk first and for Run only when that fails. A state that is neither gives
  // "?", so an unexpected state shows up in the record instead of being dropped.
  const char* state = OrvexEngine_AnimatorStateInfo_IsName(&info, walk, nullptr)  ? "Walk"
                      : OrvexEngine_AnimatorStateInfo_IsName(&info, run, nullptr) ? "Run"
                                                                                  : "?";
  // The parameter is read inside the callback, so the record shows its value at the moment the
  // message arrived, not after the animator's step.
  const bool isRunning = OrvexEngine_Animator_GetBool(animator, running, nullptr);
  // A Walk state on layer 0 with the parameter set gives "StateStepper.OnStateEnter Walk 0
  // running=1".
  bridge_test::g_ScriptCalls.push_back(std::string(call) + " " + state + " " + std::to_string(layer) +
                                       " running=" + (isRunning ? "1" : "0"));
  bridge_test::g_BehaviourObjects.push_back(animator);
}

}  // namespace

// Each method has its own three use_ variables, and its ResolveUsages call comes before they are
// read. Keep that order: the variables are passed by value to RecordStep, so resolving them later
// would not reach it.
#define STEP_BODY(Method)                                                                                              \
  void Bridge_Scripts_StateStepper_##Method(Bridge_Scripts_StateStepper_o*, OrvexEngine_Animator_o* animator,          \
                                            OrvexEngine_AnimatorStateInfo_t info, int32_t layer, const MethodInfo*) {  \
    Bridge_Scripts_StateStepper_##Method##_ResolveUsages();                                                            \
    RecordStep("StateStepper." #Method, animator, info, layer,                                                         \
               Bridge_Scripts_StateStepper_##Method##_use_walk, Bridge_Scripts_StateStepper_##Method##_use_run,        \
               Bridge_Scripts_StateStepper_##Method##_use_running);                                                    \
  }
STEP_BODY(OnStateEnter)
STEP_BODY(OnStateUpdate)
STEP_BODY(OnStateExit)
#undef STEP_BODY

#define REBIND_BODY(Method)                                                                                            \
  void Bridge_Scripts_StateRebinder_##Method(Bridge_Scripts_StateRebinder_o*, OrvexEngine_Animator_o* animator,       \
                                             OrvexEngine_AnimatorStateInfo_t, int32_t layer, const MethodInfo*) {    \
    bridge_test::g_ScriptCalls.push_back("StateRebinder." #Method " " + std::to_string(layer));                       \
    if (bridge_test::g_RebindsLeft > 0) {                                                                              \
      --bridge_test::g_RebindsLeft;                                                                                    \
      OrvexEngine_Animator_Rebind(animator, nullptr);                                                                  \
    }                                                                                                                  \
  }
REBIND_BODY(OnStateEnter)
REBIND_BODY(OnStateUpdate)
#undef REBIND_BODY

void Bridge_Scripts_StateRebinder_OnStateMachineEnter(Bridge_Scripts_StateRebinder_o*, OrvexEngine_Animator_o* animator,
                                                      int32_t, const MethodInfo*) {
  // The trailing 0 is fixed text, not an argument: the int32_t parameter is unnamed and goes
  // unrecorded.
  bridge_test::g_ScriptCalls.emplace_back("StateRebinder.OnStateMachineEnter 0");
  // The machine message has its own counter, apart from the g_RebindsLeft used by the state
  // methods, so a test can ask for rebinds from one kind of message without the other.
  if (bridge_test::g_MachineRebindsLeft > 0) {
    // The count drops before Rebind is called. Should Rebind send this message again, the nested
    // call sees the lower count: starting from 1, it finds 0, records itself and returns instead
    // of recursing without end.
    --bridge_test::g_MachineRebindsLeft;
    OrvexEngine_Animator_Rebind(animator, nullptr);
  }
}

void Bridge_Scripts_RootMover_OnAnimatorMove(Bridge_Scripts_RootMover_o* self, const MethodInfo*) {
  bridge_test::g_ScriptCalls.emplace_back("RootMover.OnAnimatorMove");
  OrvexEngine_Transform_o* transform =
      OrvexEngine_Component_get_transform(reinterpret_cast<OrvexEngine_Component_o*>(self), nullptr);
  // The same step of (0, 1, 0) is applied on each call, so the distance moved tells how many times
  // the method ran, independently of the record.
  OrvexEngine_Transform_Translate_Local(transform, OrvexEngine_Vector3_t{0, 1, 0}, nullptr);
}
