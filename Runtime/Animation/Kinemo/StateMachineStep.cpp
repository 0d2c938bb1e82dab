/*
 * Advances one state machine by one step: it moves the current state on, takes a requested or
 * condition-driven transition, and sets the blend weights between the current and the next state.
 * StepStateMachine drives this and calls SearchTransitionList, which tests a list's entries,
 * follows selectors to a real state and records the choice in the StateMachineMemory. That memory
 * carries a transition from step to step, while the StateMachineGraph holds the playables of a
 * current and a next side. Selector callbacks may release the memory, so RelayLost is asked after
 * selectors are resolved and before the memory is touched again.
 */
#include "Runtime/Animation/Kinemo/StateMachineStep.h"

#include <cmath>

#include "Runtime/Animation/Kinemo/ValueArrayOps.h"

namespace kinemo {

namespace {

// True once the relay is no longer ready or has moved on from the generation the input carries.
// Having no relay counts as not lost, since selector messages are sent only through one.
bool RelayLost(const StateMachineInput& input) {
  return input.m_BehaviourRelay != nullptr &&
         (!input.m_BehaviourRelay->IsReady() || input.m_BehaviourRelay->generation != input.m_RelayGeneration);
}

// A negative index, such as the -1 that stands for no state, is caught before the cast would turn
// it into a huge unsigned one.
const StateConstant* StateAt(const StateMachineConstant& constant, int32_t index) {
  if (index < 0) return nullptr;
  return ElementOf(constant.m_StateConstantArray, constant.m_StateConstantCount, static_cast<uint32_t>(index));
}

// A loaded controller may name any index: a destination the step could not play is no destination.
bool IsPlayableDestination(const StateMachineConstant& constant, uint32_t destination) {
  // Indices below kSelectorStateIndexBase name states and the rest name selectors: base + 2 is
  // selector 2.
  if (destination < kSelectorStateIndexBase) return StateAt(constant, static_cast<int32_t>(destination)) != nullptr;
  return ElementOf(constant.m_SelectorStateConstantArray, constant.m_SelectorStateConstantCount,
                   destination - kSelectorStateIndexBase) != nullptr;
}

// Null for an unknown identifier. The m_Index of the result is a position among the values of its
// own type, not in the array searched here.
const ValueConstant* FindParameter(const ValueArrayConstant* constant, uint32_t id) {
  const int32_t index = FindValueIndex(constant, id);
  return index < 0 ? nullptr : &constant->m_ValueArray[static_cast<uint32_t>(index)];
}

// An empty list holds, so a selector's way out without conditions is open; TestTransition treats
// an empty list differently. A null entry fails the whole list.
bool ConditionsHold(const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions, uint32_t count,
                    const ValueArrayConstant* constant, const ValueArray* values) {
  for (uint32_t c = 0; c < count; ++c) {
    const ConditionConstant* condition = ElementOf(conditions, count, c);
    if (condition == nullptr || !TestCondition(*condition, constant, values)) return false;
  }
  return true;
}

// The running transition as the memory names it, null for none.
const TransitionConstant* RunningTransition(const StateMachineConstant& constant, const StateMachineMemory& memory) {
  if (memory.m_TransitionIndex < 0) return nullptr;
  const uint32_t index = static_cast<uint32_t>(memory.m_TransitionIndex);
  // The stored index counts in the any-state list when the source is -1, otherwise in the source
  // state's own list, so index and source must be written together.
  if (memory.m_TransitionSourceStateIndex == -1)
    return ElementOf(constant.m_AnyStateTransitionConstantArray, constant.m_AnyStateTransitionConstantCount, index);
  const StateConstant* source = StateAt(constant, memory.m_TransitionSourceStateIndex);
  if (source == nullptr) return nullptr;
  return ElementOf(source->m_TransitionConstantArray, source->m_TransitionConstantCount, index);
}

// Pass 0 is the any-state list and the later passes are the states' lists, so a setting that names
// one state takes 2 passes and one that names both takes 3. Any other setting gives 0: no listed
// transition can then interrupt the running one.
int32_t InterruptionPasses(uint32_t source) {
  switch (source) {
    case kInterruptionSource:
    case kInterruptionDestination: return 2;
    case kInterruptionSourceThenDestination:
    case kInterruptionDestinationThenSource: return 3;
    default: return 0;
  }
}

// The pass that searches the list the running transition came from; -1 when no pass does.
int32_t ActivePass(uint32_t source, int32_t kind) {
  // The kind is 0 for a transition from the any-state list, 1 for one from the current state and 2
  // for one from another state. For kind 2, source-then-destination gives pass 2 and the reverse
  // order gives pass 1.
  if (kind == 0) return 0;
  switch (source) {
    case kInterruptionSource: return kind == 1 ? 1 : -1;
    case kInterruptionDestination: return kind == 2 ? 1 : -1;
    case kInterruptionSourceThenDestination: return kind == 1 ? 1 : 2;
    case kInterruptionDestinationThenSource: return kind == 2 ? 1 : 2;
    default: return -1;
  }
}

enum PassList { kAnyStateList, kCurrentList, kNextList };

// The order here must match InterruptionPasses and ActivePass, or ordered interruption would cut
// the wrong list. With no running transition, pass 1 is the current state's list. The default case
// serves destination-then-source, because settings with 0 passes never get here.
PassList ListOfPass(const TransitionConstant* active, int32_t pass) {
  if (pass == 0) return kAnyStateList;
  if (active == nullptr) return kCurrentList;
  switch (active->m_InterruptionSource) {
    case kInterruptionSource: return kCurrentList;
    case kInterruptionDestination: return kNextList;
    case kInterruptionSourceThenDestination: return pass == 1 ? kCurrentList : kNextList;
    default: return pass == 1 ? kNextList : kCurrentList;
  }
}

}  // namespace

// The first state that matches by any of its three identifiers wins: if state 1 has the id as its
// m_NameID and state 4 has it as its m_FullPathID, the answer is 1.
int32_t FindStateByID(const StateMachineConstant& constant, uint32_t id) {
  for (uint32_t i = 0; i < constant.m_StateConstantCount; ++i) {
    const StateConstant* state = ElementOf(constant.m_StateConstantArray, constant.m_StateConstantCount, i);
    if (state == nullptr) continue;
    if (state->m_FullPathID == id || state->m_PathID == id || state->m_NameID == id) return static_cast<int32_t>(i);
  }
  return -1;
}

// Each parameter type accepts only some modes; a mismatch, an unknown parameter or an index past
// the values is false, not an error. So kConditionEquals never holds for a float, nor
// kConditionGreater for a bool. The test reads the values, not the consumed flags, so a trigger
// marked earlier in the same step still counts as set.
bool TestCondition(const ConditionConstant& condition, const ValueArrayConstant* constant, const ValueArray* values) {
  const uint32_t mode = condition.m_ConditionMode;
  if (mode == 0 || mode == 5 || mode > kConditionNotEqual) return false;
  const ValueConstant* parameter = FindParameter(constant, condition.m_EventID);
  if (parameter == nullptr || values == nullptr) return false;
  const uint32_t index = parameter->m_Index;
  const float threshold = condition.m_EventThreshold;
  switch (parameter->m_Type) {
    case kBoolType:
    case kTriggerType: {
      if (index >= values->m_BoolCount) return false;
      const bool set = values->m_BoolValues[index];
      if (mode == kConditionIf) return set;
      if (mode == kConditionIfNot) return !set;
      return false;
    }
    case kIntType: {
      if (index >= values->m_IntCount) return false;
      // The threshold is a float, so the int is converted for the comparison; ints up to 2^24 in
      // magnitude convert exactly.
      const float value = static_cast<float>(values->m_IntValues[index]);
      switch (mode) {
        case kConditionEquals: return value == threshold;
        case kConditionNotEqual: return value != threshold;
        case kConditionGreater: return value > threshold;
        case kConditionLess: return value < threshold;
        default: return false;
      }
    }
    case kFloatType: {
      if (index >= values->m_FloatCount) return false;
      const float value = values->m_FloatValues[index];
      if (mode == kConditionGreater) return value > threshold;
      if (mode == kConditionLess) return value < threshold;
      return false;
    }
    default: return false;
  }
}

void TestTransition(const TransitionConstant& transition, const TransitionTimes& times, TransitionResult& result,
                    const ValueArrayConstant* constant) {
  // Without an exit time a transition needs at least one condition to fire; with neither it stays
  // idle instead of firing on every step.
  result.m_Fired = transition.m_ConditionConstantCount > 0;
  result.m_Overshoot = 0;
  if (transition.m_HasExitTime) {
    result.m_Fired = false;
    const float exitTime = transition.m_ExitTime;
    const float previous = times.m_Previous;
    const float now = times.m_Now;
    // An exit time above 1 is compared with the whole running time, so forward play crosses it
    // once: 2.5 fires on the step from 2.4 to 2.6 with an overshoot of 0.1. Up to 1 it is a point
    // in every loop.
    if (exitTime > 1) {
      if (!(previous < exitTime && now >= exitTime)) return;
      result.m_Fired = true;
      result.m_Overshoot = now - exitTime;
    } else {
      // Only the fractions count here. For a step from 1.9 to 2.1, pf is 0.9 and nf is 0.1, so it
      // wrapped, a is -0.1 and b is 1.1. An exit time of 0.05 passes the first test with overshoot
      // 0.05, one of 0.95 the second with overshoot 0.15. The start is exclusive and the end
      // inclusive, so two adjoining steps do not both fire on the same point.
      const float pf = previous - std::trunc(previous);
      const float nf = now - std::trunc(now);
      // A whole number passed in this step: the exit point may lie on either side of it.
      const bool wrapped = pf > nf;
      const float a = wrapped ? pf - 1 : pf;
      const float b = wrapped ? nf + 1 : nf;
      if (a < exitTime && exitTime <= nf) {
        result.m_Fired = true;
        result.m_Overshoot = nf - exitTime;
      } else if (pf < exitTime && exitTime <= b) {
        result.m_Fired = true;
        result.m_Overshoot = b - exitTime;
      } else {
        return;
      }
    }
  }
  // With an exit time, all conditions must hold in the very step that crosses it; a condition that
  // comes true later has to wait for another crossing. Without conditions the verdict of the exit
  // time stands.
  for (uint32_t c = 0; c < transition.m_ConditionConstantCount; ++c) {
    const ConditionConstant* condition =
        ElementOf(transition.m_ConditionConstantArray, transition.m_ConditionConstantCount, c);
    result.m_Fired = condition != nullptr && TestCondition(*condition, constant, times.m_Values);
    if (!result.m_Fired) return;
  }
}

// Marks the triggers a chosen transition used and leaves the values themselves alone. Only
// kConditionIf uses a trigger up; kConditionIfNot depends on its absence. Call it once the
// transition is sure to be taken, or a rejected one would swallow the trigger.
void ConsumeTransitionTriggers(const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions, uint32_t count,
                               const ValueArrayConstant* constant, StateMachineWorkspace& workspace) {
  if (workspace.m_TriggerConsumed == nullptr || constant == nullptr) return;
  // The flags have one byte per bool-class value; a stored index past them names no trigger.
  const uint32_t flagCount = CountValuesByClass(constant, true).bools;
  for (uint32_t c = 0; c < count; ++c) {
    const ConditionConstant* condition = ElementOf(conditions, count, c);
    if (condition == nullptr || condition->m_ConditionMode != kConditionIf) continue;
    const ValueConstant* parameter = FindParameter(constant, condition->m_EventID);
    if (parameter == nullptr || parameter->m_Type != kTriggerType || parameter->m_Index >= flagCount) continue;
    workspace.m_TriggerConsumed[parameter->m_Index] = 1;
  }
}

// Follows selectors until a state index is reached. Each hop takes the first playable way out
// whose conditions hold. Dead ends, loops and a lost relay all give 0, which is also a state
// index, so the caller must ask RelayLost before it uses the result.
int32_t ResolveSelectorDestination(const StateMachineConstant& constant, const ValueArrayConstant* valuesConstant,
                                   const ValueArray* values, int32_t destination, const StateMachineInput& input,
                                   StateMachineMemory& memory, StateMachineWorkspace& workspace) {
  // Every selector visited once more than there are selectors means the chain loops: no state is reached.
  for (uint32_t hops = 0; hops <= constant.m_SelectorStateConstantCount; ++hops) {
    if (RelayLost(input) || destination == -1) return 0;
    if (destination >= 0 && destination < static_cast<int32_t>(kSelectorStateIndexBase)) return destination;
    const SelectorStateConstant* selector =
        destination < 0 ? nullptr
                        : ElementOf(constant.m_SelectorStateConstantArray, constant.m_SelectorStateConstantCount,
                                    static_cast<uint32_t>(destination) - kSelectorStateIndexBase);
    if (selector == nullptr) return 0;
    // The bits gather along the chain on top of the 1 that SearchTransitionList stores: an entry
    // selector makes it 3, and an exit selector after that makes it 7. This comes before the
    // message because the callback may release the memory.
    memory.m_TransitionType |= selector->m_IsEntry ? 2 : 4;
    if (input.m_BehaviourRelay != nullptr) {
      if (input.m_ScriptAccess != nullptr && input.m_BehaviourRelay->sender->HasBehaviours())
        SendStateMachineMessage(*input.m_BehaviourRelay, *input.m_ScriptAccess, selector->m_FullPathID,
                                input.m_LayerIndex, selector->m_IsEntry ? kOnStateMachineEnter : kOnStateMachineExit);
      if (RelayLost(input)) return 0;
    }
    bool found = false;
    for (uint32_t t = 0; t < selector->m_TransitionConstantCount && !found; ++t) {
      const SelectorTransitionConstant* transition =
          ElementOf(selector->m_TransitionConstantArray, selector->m_TransitionConstantCount, t);
      // A way out to a state or selector the machine does not have is no way out.
      if (transition == nullptr || !IsPlayableDestination(constant, transition->m_Destination)) continue;
      if (!ConditionsHold(transition->m_ConditionConstantArray, transition->m_ConditionConstantCount, valuesConstant,
                          values))
        continue;
      ConsumeTransitionTriggers(transition->m_ConditionConstantArray, transition->m_ConditionConstantCount,
                                valuesConstant, workspace);
      destination = static_cast<int32_t>(transition->m_Destination);
      found = true;
    }
    if (!found) return 0;
  }
  return 0;
}

// Starts the first entry in list order that fires and may be taken, so earlier entries have
// priority. The source is the owning state's index, or -1 for the any-state list; it is stored
// with the entry's index so that RunningTransition finds the entry again in later steps.
bool SearchTransitionList(const OffsetPtr<OffsetPtr<TransitionConstant>>& list, uint32_t count,
                          const TransitionTimes& times, TransitionResult& result,
                          const ValueArrayConstant* valuesConstant, const StateMachineConstant& constant,
                          const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                          StateMachineWorkspace& workspace, int32_t source) {
  for (uint32_t i = 0; i < count; ++i) {
    const TransitionConstant* transition = ElementOf(list, count, i);
    if (transition == nullptr) continue;
    TestTransition(*transition, times, result, valuesConstant);
    if (!result.m_Fired) continue;
    // A destination past the states or selectors would be played as a state the machine does not have.
    if (!IsPlayableDestination(constant, transition->m_DestinationState)) {
      // A rejected transition must not leave m_Fired set, because StepStateMachine reads it after
      // the search and would hold back the step's normal advance.
      result.m_Fired = false;
      continue;
    }
    // The self check applies only outside a transition. While one is running, the current state is
    // a valid destination, since it is the one being left.
    if (!transition->m_CanTransitionToSelf && !memory.m_InTransition &&
        transition->m_DestinationState == static_cast<uint32_t>(memory.m_CurrentStateIndex)) {
      result.m_Fired = false;
      continue;
    }
    ConsumeTransitionTriggers(transition->m_ConditionConstantArray, transition->m_ConditionConstantCount,
                              valuesConstant, workspace);
    // The order matters: the interrupted flag takes the old value of m_InTransition before the
    // next line sets it.
    memory.m_InInterruptedTransition = memory.m_InTransition;
    memory.m_InTransition = true;
    memory.m_TransitionType = 1;
    // The selectors' callbacks may release the memory: nothing is written to it after one did.
    const int32_t next = ResolveSelectorDestination(constant, valuesConstant, times.m_Values,
                                                    static_cast<int32_t>(transition->m_DestinationState), input,
                                                    memory, workspace);
    if (RelayLost(input)) return false;
    memory.m_NextStateIndex = next;
    memory.m_TransitionIndex = static_cast<int32_t>(i);
    memory.m_TransitionSourceStateIndex = source;
    memory.m_TransitionDuration = transition->m_TransitionDuration;
    memory.m_TransitionOffset = transition->m_TransitionOffset;
    memory.m_TransitionTime = 0;
    memory.m_TransitionStartTime = transition->m_HasExitTime ? transition->m_ExitTime : times.m_Now;
    memory.m_ActiveGotoState = true;
    memory.m_FixedTransition = transition->m_HasFixedDuration;
    if (input.m_GotoStateRequest != nullptr) {
      GotoStateRequest& request = *input.m_GotoStateRequest;
      request.m_StateID = 0;
      request.m_NormalizedTime = memory.m_TransitionOffset;
      // The overshoot is a fraction of the current state's duration: 0.05 of a 2 second state
      // becomes 0.1 seconds. An infinite duration is singled out because an overshoot of 0 times
      // infinity would be NaN.
      request.m_TimeOffset =
          std::isinf(memory.m_CurrentStateDuration) ? 0 : result.m_Overshoot * memory.m_CurrentStateDuration;
    }
    output.m_NextEventFlags = kStateEventsStart;
    return true;
  }
  return false;
}

bool IsStepAborted(const StateMachineInput& input) { return RelayLost(input); }

// Gives the current side full weight and moves it on; StepStateMachine lowers the weight later if
// a transition blends. After an interruption the time stands still, so no exit time can be crossed
// on this side. The auto weights set here remain unless just one side of a transition has motion.
void StateMachineGraph::StepCurrentSide(const StateMachineConstant& constant, const StateMachineInput& input,
                                        StateMachineMemory& memory, uint32_t motionSets, float* autoWeights) {
  for (uint32_t i = 0; i < motionSets; ++i) SetInputWeight(i, kCurrentSide, 1);
  if (!memory.m_InInterruptedTransition) AdvanceState(constant, input, memory, kCurrentSide, false);
  for (uint32_t i = 0; i < motionSets && autoWeights != nullptr; ++i)
    autoWeights[i] = StateHasMotion(constant, memory, kCurrentSide, i) ? 1.0f : 0.0f;
}

// The order is fixed: repair the memory, advance the current side, take a request, search the
// lists, then blend and, when the transition is complete, hand over to the next state. If a
// callback ends the relay, the step returns at once and IsStepAborted tells the caller so.
void StepStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                      StateMachineMemory& memory, StateMachineWorkspace& workspace) {
  output.m_Interrupted = false;
  // The auto weights and the motion-set mixers are sized by the memory; a loaded constant may claim more
  // motion sets than that (its memory then holds none).
  const uint32_t motionSets = constant.m_MotionSetCount < memory.m_MotionSetCount ? constant.m_MotionSetCount
                                                                                   : memory.m_MotionSetCount;
  float* autoWeights = memory.m_MotionSetAutoWeightArray.Get();
  if (constant.m_StateConstantCount == 0) {
    for (uint32_t i = 0; i < motionSets && autoWeights != nullptr; ++i) autoWeights[i] = 0;
    return;
  }
  // A memory restored from outside may name states the machine lacks; it plays the default state
  // (or state 0) from the start rather than indexing past the states.
  if (StateAt(constant, memory.m_CurrentStateIndex) == nullptr) {
    memory.m_CurrentStateIndex =
        StateAt(constant, static_cast<int32_t>(constant.m_DefaultState)) != nullptr ? constant.m_DefaultState : 0;
    memory.m_InTransition = memory.m_InInterruptedTransition = memory.m_InDynamicTransition = false;
    memory.m_TransitionIndex = memory.m_TransitionSourceStateIndex = -1;
  }
  // A transition whose destination is missing is dropped, and the current state plays on.
  if (memory.m_InTransition && StateAt(constant, memory.m_NextStateIndex) == nullptr) {
    memory.m_InTransition = memory.m_InInterruptedTransition = memory.m_InDynamicTransition = false;
    memory.m_TransitionIndex = memory.m_TransitionSourceStateIndex = -1;
  }
  StateMachineGraph& graph = *input.m_Graph;
  output.m_CurrentEventFlags = kStateEventsNotSet;
  output.m_NextEventFlags = kStateEventsNotSet;
  graph.SetStateEventFlags(kCurrentSide, kStateEventsNotSet, false);
  graph.SetStateEventFlags(kNextSide, kStateEventsNotSet, false);
  const float scaledDelta = input.m_DeltaTime * input.m_Speed;
  // The step that completed the last transition renamed the states in the memory but left the
  // graph's sides alone, so that its own frame could still play the finished blend. The sides must
  // change over here, before the graph is asked for its current side.
  if (memory.m_PromotePending) {
    memory.m_PromotePending = false;
    graph.PromoteNextStatePlayables();
  }
  if (!graph.HasStatePlayables(kCurrentSide)) graph.BuildStatePlayables(constant, input, memory, kCurrentSide);
  // Taken before the current side advances: with the memory's time afterwards it spans this step,
  // which is what the exit times are tested against.
  const float previous = memory.m_CurrentStatePreviousTime;
  graph.StepCurrentSide(constant, input, memory, motionSets, autoWeights);
  const ValueArrayConstant* valuesConstant = workspace.m_ValuesConstant;
  output.m_IKOnFeet = StateAt(constant, memory.m_CurrentStateIndex)->m_IKOnFeet;
  // Read before a request or the search can set m_InTransition, to tell an interruption from a
  // start out of rest.
  const bool wasInTransition = memory.m_InTransition;

  bool started = false;
  // A request comes before the lists: once it starts a transition, the search is skipped. If no
  // state has the identifier, the flag stays set and the search goes ahead.
  if (memory.m_ActiveGotoState && input.m_GotoStateRequest != nullptr) {
    const GotoStateRequest& request = *input.m_GotoStateRequest;
    const int32_t state = FindStateByID(constant, request.m_StateID);
    if (state >= 0) {
      memory.m_ActiveGotoState = false;
      memory.m_TransitionSourceStateIndex = -1;
      memory.m_NextStateIndex = state;
      memory.m_InTransition = true;
      memory.m_InDynamicTransition = true;
      memory.m_TransitionIndex = -1;
      memory.m_TransitionDuration = request.m_TransitionDuration;
      memory.m_TransitionOffset = request.m_NormalizedTime;
      memory.m_TransitionStartTime = memory.m_CurrentStatePreviousTime;
      memory.m_TransitionTime = request.m_TransitionTime;
      memory.m_FixedTransition = request.m_FixedTime;
      // The destination starts at the requested offset plus the transition time already spent:
      // 0.25 and 0.1 give 0.35.
      memory.m_NextStatePreviousTime = request.m_NormalizedTime + request.m_TransitionTime;
      output.m_Interrupted = wasInTransition;
      output.m_NextEventFlags = kStateEventsStart;
      started = true;
    }
  }
  if (input.m_BehaviourRelay == nullptr) return;

  const TransitionConstant* active = RunningTransition(constant, memory);
  const int32_t passes = active == nullptr ? 2 : InterruptionPasses(active->m_InterruptionSource);
  // Sorts the running transition for ActivePass. Kind 2 arises when a transition out of the
  // destination interrupted the one leading to it: its source is then neither -1 nor the current
  // state.
  const int32_t kind = memory.m_TransitionSourceStateIndex == -1                          ? 0
                       : memory.m_TransitionSourceStateIndex == memory.m_CurrentStateIndex ? 1
                                                                                            : 2;
  const int32_t activePass = active == nullptr ? 0 : ActivePass(active->m_InterruptionSource, kind);
  TransitionResult result;
  // Outside a running transition the passes search the any-state list and the current state's: when both
  // are empty there is nothing to search.
  const StateConstant* current = StateAt(constant, memory.m_CurrentStateIndex);
  const bool nothingToSearch = active == nullptr && constant.m_AnyStateTransitionConstantCount == 0 &&
                               (current == nullptr || current->m_TransitionConstantCount == 0);
  // A transition begun by a request is not interrupted from the lists; here only another request
  // replaces it.
  if (passes != 0 && !memory.m_InDynamicTransition && !started && !nothingToSearch) {
    for (int32_t pass = 0; pass < passes; ++pass) {
      const PassList which = ListOfPass(active, pass);
      const StateConstant* owner =
          which == kAnyStateList ? nullptr
                                 : StateAt(constant, which == kNextList ? memory.m_NextStateIndex : memory.m_CurrentStateIndex);
      const OffsetPtr<OffsetPtr<TransitionConstant>>& list =
          owner == nullptr ? constant.m_AnyStateTransitionConstantArray : owner->m_TransitionConstantArray;
      uint32_t count =
          owner == nullptr ? constant.m_AnyStateTransitionConstantCount : owner->m_TransitionConstantCount;
      if (which != kAnyStateList && owner == nullptr) count = 0;
      // Ordered interruption lets only entries ahead of the running transition through. If that is
      // entry 3 of the list in pass 1, pass 0 is searched whole, pass 1 only over entries 0 to 2,
      // and pass 2 not at all. Kind 2 is not cut, because its index counts in the list of an
      // earlier destination, not of the present one.
      if (active != nullptr && wasInTransition && active->m_OrderedInterruption) {
        // A running transition no pass searches (-1) leaves every list whole.
        if (activePass != -1 && pass > activePass) {
          count = 0;
        } else if (pass == activePass && kind != 2 && static_cast<uint32_t>(memory.m_TransitionIndex) < count) {
          count = static_cast<uint32_t>(memory.m_TransitionIndex);
        }
      }
      TransitionTimes times;
      times.m_Values = input.m_Values;
      int32_t source;
      if (which == kNextList) {
        // The next side advances only after the search, so its time is still the one an earlier
        // step left, and the start of the span is worked back from this step's length: at 0.5 in a
        // 2 second state, a step of 0.1 seconds gives 0.45.
        times.m_Now = memory.m_NextStatePreviousTime;
        times.m_Previous = times.m_Now - scaledDelta / memory.m_NextStateDuration;
        source = memory.m_NextStateIndex;
      } else {
        times.m_Now = memory.m_CurrentStatePreviousTime;
        times.m_Previous = previous;
        source = which == kCurrentList ? memory.m_CurrentStateIndex : -1;
      }
      // An empty list starts nothing and runs no script.
      started = count != 0 && SearchTransitionList(list, count, times, result, valuesConstant, constant, input, output,
                                                   memory, workspace, source);
      if (RelayLost(input)) return;
      output.m_Interrupted = wasInTransition && started;
      if (started || memory.m_InDynamicTransition) break;
    }
  }

  // The freeze comes before the next side is rebuilt, while the graph still holds both sides of
  // the interrupted blend. The flag then keeps StepCurrentSide from advancing the current side in
  // later steps.
  if (output.m_Interrupted) {
    for (uint32_t i = 0; i < motionSets; ++i) graph.FreezeToPose(i);
    memory.m_InInterruptedTransition = true;
  }
  if (!memory.m_InTransition) return;
  // The second test covers a memory that is in a transition while the graph has no playables for
  // its destination.
  if (started || !graph.HasStatePlayables(kNextSide)) graph.BuildStatePlayables(constant, input, memory, kNextSide);
  const bool fixed = memory.m_FixedTransition || (active != nullptr && active->m_HasFixedDuration);
  const float currentDuration = memory.m_CurrentStateDuration;
  // A fixed transition counts in seconds, any other in fractions of the current state. With a
  // scaled delta of 0.1, a 2 second state and a transition duration of 0.5, the time grows by 0.1
  // / 0.5 = 0.2 if fixed and by 0.05 / 0.5 = 0.1 if not. A duration of 0 is replaced by 1 to keep
  // the division defined.
  const float unit = fixed ? 1.0f : (currentDuration == 0 ? 1.0f : currentDuration);
  // A transition that fired in this step gets no full advance, only its overshoot, the part of the
  // step that lies behind the exit point.
  const float advance = result.m_Fired ? 0.0f : scaledDelta / unit;
  // Turns the overshoot, a fraction of the state, into seconds for a fixed transition: 0.05 of a 2
  // second state is 0.1. The infinite case is replaced by 1, again to keep 0 times infinity out.
  const float scale = fixed ? (std::isinf(currentDuration) ? 1.0f : currentDuration) : 1.0f;
  // A duration of 0 is a cut: adding 1 completes the transition in this step without dividing by
  // 0.
  if (memory.m_TransitionDuration != 0)
    memory.m_TransitionTime += (advance + result.m_Overshoot * scale) / memory.m_TransitionDuration;
  else
    memory.m_TransitionTime += 1;
  // The last step can carry the transition time past 1, but the weights must stay within 0 and 1.
  const float w = memory.m_TransitionTime < 0 ? 0.0f : (memory.m_TransitionTime > 1 ? 1.0f : memory.m_TransitionTime);
  graph.AdvanceState(constant, input, memory, kNextSide, started && memory.m_InDynamicTransition);
  const StateConstant* next = StateAt(constant, memory.m_NextStateIndex);
  if (next != nullptr) output.m_IKOnFeet = output.m_IKOnFeet || next->m_IKOnFeet;
  if (started) graph.SetStateEventFlags(kNextSide, kStateEventsStart, true);
  for (uint32_t i = 0; i < motionSets; ++i) {
    const bool cur = graph.StateHasMotion(constant, memory, kCurrentSide, i);
    const bool nxt = graph.StateHasMotion(constant, memory, kNextSide, i);
    float v = w;
    // When just one side has motion, the mixer plays it at full weight and the fade moves into the
    // auto weight. With w at 0.25, motion only in the current state gives inputs 1 and 0 and auto
    // weight 0.75; only in the next state, inputs 0 and 1 and auto weight 0.25. Otherwise the
    // inputs are 0.75 and 0.25, and the auto weight stays as StepCurrentSide set it.
    if (cur && !nxt) {
      if (autoWeights != nullptr) autoWeights[i] = 1 - w;
      v = 0;
    } else if (!cur && nxt) {
      if (autoWeights != nullptr) autoWeights[i] = w;
      v = 1;
    }
    graph.SetInputWeight(i, kCurrentSide, 1 - v);
    graph.SetInputWeight(i, kNextSide, v);
  }
  // The state being left is kept as the exit state before the next state's values overwrite the
  // current ones. The memory changes over now but the graph only at the next step, through
  // m_PromotePending; until then the graph's next side belongs to the memory's current state.
  if (memory.m_TransitionTime >= 1) {
    memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
    memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
    output.m_CurrentEventFlags = kStateEventsEnd;
    graph.SetStateEventFlags(kCurrentSide, kStateEventsEnd, true);
    memory.m_InTransition = memory.m_InInterruptedTransition = memory.m_InDynamicTransition = false;
    memory.m_TransitionTime = 0;
    memory.m_TransitionOffset = 0;
    memory.m_TransitionIndex = memory.m_TransitionSourceStateIndex = -1;
    memory.m_CurrentStateIndex = memory.m_NextStateIndex;
    memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
    memory.m_CurrentStateDuration = memory.m_NextStateDuration;
    memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
    memory.m_PromotePending = true;
  }
}

}  // namespace kinemo
