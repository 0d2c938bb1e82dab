/*
 * Turns plain spec structs into the pointer-linked constants that a state machine step reads, and
 * gives that step a graph whose answers are simple arithmetic. BuildMachine walks a MachineSpec
 * from the top; each level allocates its elements with FillPointers and then copies the spec's
 * fields by index, down to the conditions. All built memory comes from the allocator passed in,
 * and the specs are not referred to afterwards. GraphStandIn takes its durations from the test and
 * writes state times straight into the StateMachineMemory it is handed. Its flags, weights and
 * counters are there to be read back after a step.
 */
#pragma once
// State machines described by value and built into a chained allocator as a loaded controller holds
// them, and a stand-in for the controller playable's graph: every state lasts a fixed number of seconds,
// its time advances by the frame's scaled delta, and what the step asks of the mixers is recorded.
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Animation/Kinemo/StateMachineStep.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"

namespace kinemo_test {

// The threshold is copied whatever the mode is, so a spec may hold any combination of the three
// fields.
struct ConditionSpec {
  uint32_t mode = kinemo::kConditionIf;
  uint32_t id = 0;
  float threshold = 0;
};

// The defaults give an unconditional transition to state 0 with no exit time. exitTime reaches the
// constant even while hasExitTime is false, so the flag alone decides whether 0.9 is meant to
// count.
struct TransitionSpec {
  std::vector<ConditionSpec> conditions;
  // Copied as is, with no check against the number of states in the machine.
  uint32_t destination = 0;
  float duration = 0.25f;
  float offset = 0;
  float exitTime = 0.9f;
  bool hasExitTime = false;
  bool fixed = false;
  uint32_t interruption = kinemo::kInterruptionNone;
  bool ordered = true;
  bool toSelf = false;
};

struct StateSpec {
  std::vector<TransitionSpec> transitions;
  uint32_t id = 0;
  bool ikOnFeet = false;
};

struct SelectorSpec {
  // The order of the vector becomes the order of the selector's transition array.
  std::vector<std::pair<uint32_t, std::vector<ConditionSpec>>> ways;  // destination, conditions
  uint32_t id = 0;
  bool entry = true;
};

struct MachineSpec {
  std::vector<StateSpec> states;
  std::vector<TransitionSpec> anyState;
  std::vector<SelectorSpec> selectors;
  uint32_t defaultState = 0;
  // Not linked to GraphStandIn::motionSetLimit: a test that wants the limit to match this number
  // has to set both.
  uint32_t motionSets = 1;
};

// Allocates the pointer array and then one default-built element per slot, so a caller may
// dereference every index below count. An empty spec gives count 0 and a null array. The elements
// belong to the allocator, and nothing here releases them.
template <class T>
void FillPointers(kinemo::memory::Allocator& allocator, uint32_t& count, kinemo::OffsetPtr<kinemo::OffsetPtr<T>>& array,
                  size_t size) {
  count = static_cast<uint32_t>(size);
  array.Set(size == 0 ? nullptr : kinemo::NewElements<kinemo::OffsetPtr<T>>(allocator, count));
  for (uint32_t i = 0; i < count; ++i) array[i].Set(kinemo::NewDefault<T>(allocator));
}

inline void BuildConditions(kinemo::memory::Allocator& allocator, uint32_t& count,
                            kinemo::OffsetPtr<kinemo::OffsetPtr<kinemo::ConditionConstant>>& array,
                            const std::vector<ConditionSpec>& specs) {
  FillPointers(allocator, count, array, specs.size());
  for (uint32_t c = 0; c < count; ++c) {
    array[c]->m_ConditionMode = specs[c].mode;
    array[c]->m_EventID = specs[c].id;
    array[c]->m_EventThreshold = specs[c].threshold;
  }
}

// The constants' own count and array fields are passed down by reference, so FillPointers sets
// both together and the loop bound cannot differ from the spec's size.
inline void BuildTransitions(kinemo::memory::Allocator& allocator, uint32_t& count,
                             kinemo::OffsetPtr<kinemo::OffsetPtr<kinemo::TransitionConstant>>& array,
                             const std::vector<TransitionSpec>& specs) {
  FillPointers(allocator, count, array, specs.size());
  for (uint32_t t = 0; t < count; ++t) {
    kinemo::TransitionConstant& transition = *array[t];
    const TransitionSpec& spec = specs[t];
    BuildConditions(allocator, transition.m_ConditionConstantCount, transition.m_ConditionConstantArray,
                    spec.conditions);
    transition.m_DestinationState = spec.destination;
    transition.m_TransitionDuration = spec.duration;
    transition.m_TransitionOffset = spec.offset;
    transition.m_ExitTime = spec.exitTime;
    transition.m_HasExitTime = spec.hasExitTime;
    transition.m_HasFixedDuration = spec.fixed;
    transition.m_InterruptionSource = spec.interruption;
    transition.m_OrderedInterruption = spec.ordered;
    transition.m_CanTransitionToSelf = spec.toSelf;
  }
}

// The returned machine lives in the allocator, which therefore has to outlive every use of it.
inline kinemo::StateMachineConstant* BuildMachine(kinemo::memory::Allocator& allocator, const MachineSpec& spec) {
  auto* machine = kinemo::NewDefault<kinemo::StateMachineConstant>(allocator);
  FillPointers(allocator, machine->m_StateConstantCount, machine->m_StateConstantArray, spec.states.size());
  for (uint32_t s = 0; s < machine->m_StateConstantCount; ++s) {
    kinemo::StateConstant& state = *machine->m_StateConstantArray[s];
    BuildTransitions(allocator, state.m_TransitionConstantCount, state.m_TransitionConstantArray,
                     spec.states[s].transitions);
    // One ID serves as name, path and full path, so a lookup by any of the three finds the same
    // state. Tests should give states distinct IDs if they look them up.
    state.m_NameID = state.m_PathID = state.m_FullPathID = spec.states[s].id;
    state.m_IKOnFeet = spec.states[s].ikOnFeet;
  }
  BuildTransitions(allocator, machine->m_AnyStateTransitionConstantCount, machine->m_AnyStateTransitionConstantArray,
                   spec.anyState);
  FillPointers(allocator, machine->m_SelectorStateConstantCount, machine->m_SelectorStateConstantArray,
               spec.selectors.size());
  for (uint32_t k = 0; k < machine->m_SelectorStateConstantCount; ++k) {
    kinemo::SelectorStateConstant& selector = *machine->m_SelectorStateConstantArray[k];
    const SelectorSpec& selectorSpec = spec.selectors[k];
    FillPointers(allocator, selector.m_TransitionConstantCount, selector.m_TransitionConstantArray,
                 selectorSpec.ways.size());
    for (uint32_t w = 0; w < selector.m_TransitionConstantCount; ++w) {
      kinemo::SelectorTransitionConstant& way = *selector.m_TransitionConstantArray[w];
      way.m_Destination = selectorSpec.ways[w].first;
      BuildConditions(allocator, way.m_ConditionConstantCount, way.m_ConditionConstantArray, selectorSpec.ways[w].second);
    }
    selector.m_FullPathID = selectorSpec.id;
    selector.m_IsEntry = selectorSpec.entry;
  }
  machine->m_DefaultState = spec.defaultState;
  machine->m_MotionSetCount = spec.motionSets;
  return machine;
}

// Parameters (ID, type) stored in their classes in the order given.
inline kinemo::ValueArrayConstant* BuildParameters(kinemo::memory::Allocator& allocator,
                                                   const std::vector<std::pair<uint32_t, uint32_t>>& parameters) {
  // The type given here is only a starting value; the loop below overwrites the type and index of
  // each entry.
  auto* constant = kinemo::CreateValueArrayConstant(kinemo::kFloatType, static_cast<uint32_t>(parameters.size()), allocator);
  // Indices count within a storage class, not over the whole list. Bools and triggers share one
  // counter: float, bool, trigger, int get the indices 0, 0, 1, 0.
  uint32_t bools = 0, ints = 0, floats = 0;
  for (uint32_t p = 0; p < parameters.size(); ++p) {
    kinemo::ValueConstant& value = constant->m_ValueArray[p];
    value.m_ID = parameters[p].first;
    value.m_Type = parameters[p].second;
    switch (value.m_Type) {
      case kinemo::kBoolType:
      case kinemo::kTriggerType: value.m_Index = bools++; break;
      case kinemo::kIntType: value.m_Index = ints++; break;
      // Any type not named above is numbered as a float.
      default: value.m_Index = floats++; break;
    }
  }
  return constant;
}

// The controller playable's graph as the step sees it, without playables.
class GraphStandIn final : public kinemo::StateMachineGraph {
 public:
  // Keeps only the latest flags for each side; the last argument is ignored.
  void SetStateEventFlags(kinemo::StateSide side, int32_t flags, bool) override { eventFlags[side] = flags; }
  // Only the built marks move over. Weights and event flags stay on their side until the step sets
  // them again, and the next side counts as empty until it is built anew.
  void PromoteNextStatePlayables() override {
    ++promotions;
    built[kinemo::kCurrentSide] = built[kinemo::kNextSide];
    built[kinemo::kNextSide] = false;
  }
  bool HasStatePlayables(kinemo::StateSide side) override { return built[side]; }
  void BuildStatePlayables(const kinemo::StateMachineConstant&, const kinemo::StateMachineInput&,
                           kinemo::StateMachineMemory&, kinemo::StateSide side) override {
    built[side] = true;
  }
  void AdvanceState(const kinemo::StateMachineConstant&, const kinemo::StateMachineInput& input,
                    kinemo::StateMachineMemory& memory, kinemo::StateSide side, bool gotoStarted) override {
    // Times are normalized, so the scaled delta is divided by the state's length: a delta of 0.1
    // at speed 2 moves a 4 second state on by 0.05.
    const float delta = input.m_DeltaTime * input.m_Speed;
    if (side == kinemo::kCurrentSide) {
      memory.m_CurrentStateDuration = DurationOf(memory.m_CurrentStateIndex);
      memory.m_CurrentStatePreviousTime += delta / memory.m_CurrentStateDuration;
      return;
    }
    memory.m_NextStateDuration = DurationOf(memory.m_NextStateIndex);
    // When a goto has just started, only the duration is refreshed and the time already in memory
    // is kept.
    if (gotoStarted) return;
    kinemo::GotoStateRequest* request = input.m_GotoStateRequest;
    if (memory.m_ActiveGotoState && request != nullptr && request->m_StateID == 0) {
      // A transition's next state starts from its offset plus the exit time it overshot.
      memory.m_ActiveGotoState = false;
      // With a normalized time of 0.25, an offset of 0.1 seconds and a 2 second state this gives
      // 0.3. The frame's delta is not added on top, and the cleared goto mark sends later calls to
      // the ordinary advance below.
      memory.m_NextStatePreviousTime = request->m_NormalizedTime + request->m_TimeOffset / memory.m_NextStateDuration;
      return;
    }
    memory.m_NextStatePreviousTime += delta / memory.m_NextStateDuration;
  }
  bool StateHasMotion(const kinemo::StateMachineConstant&, const kinemo::StateMachineMemory&, kinemo::StateSide,
                      uint32_t) override {
    return true;
  }
  void SetInputWeight(uint32_t motionSet, kinemo::StateSide side, float weight) override {
    // A mixer the controller playable never made: stop the step at once rather than after every such set.
    if (motionSet >= motionSetLimit) throw std::out_of_range("no such motion-set mixer");
    // Only the first motion set's weight is recorded; the others are just checked against the
    // limit.
    if (motionSet == 0) weights[side] = weight;
  }
  void FreezeToPose(uint32_t) override { ++frozen; }

  // Falls back to 1 for a negative index or one past the list, so normalized time then equals
  // seconds. Listed durations must not be 0, as AdvanceState divides by them.
  float DurationOf(int32_t state) const {
    return state >= 0 && static_cast<size_t>(state) < durations.size() ? durations[state] : 1.0f;
  }

  std::vector<float> durations;  // seconds per state, 1 when not given
  uint32_t motionSetLimit = 0xFFFFFFFFu;
  // This array and the two after it are indexed by StateSide, one slot per side.
  bool built[2] = {false, false};
  int32_t eventFlags[2] = {0, 0};
  float weights[2] = {0, 0};
  int promotions = 0;
  int frozen = 0;
};

}  // namespace kinemo_test
