// One state machine stepped frame by frame over machines built by value: exit times across loops,
// condition types, the order of the transition search, triggers, fixed-duration transitions, ordered
// interruption, selectors, gotos, and destinations a loaded controller may name but does not have.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "Animation/BehaviourSenderStandIn.h"
#include "Animation/StateMachineSupport.h"
#include "Runtime/Animation/Kinemo/StateMachineStep.h"

namespace {

using kinemo::kBoolType;
using kinemo::kFloatType;
using kinemo::kIntType;
using kinemo::kTriggerType;
using kinemo_test::ConditionSpec;
using kinemo_test::MachineSpec;
using kinemo_test::StateSpec;
using kinemo_test::TransitionSpec;

// The numbers are arbitrary but must differ, because conditions find their parameter by
// identifier. None of them is 999, which the condition test uses for a parameter that does not
// exist.
constexpr uint32_t kFlag0 = 101, kFlag1 = 102, kFlag2 = 103, kFlag3 = 104, kFlag4 = 105, kAnyFlag = 106;
constexpr uint32_t kJump = 201, kCount = 202, kSpeed = 203;

// Counts the state machine messages that reach behaviours.
class ScriptsStandIn final : public kinemo::BehaviourScriptAccess {
 public:
  // Any behaviour is accepted, with this object standing for both its instance and its script. The
  // pointers need only be non-null, as they are never followed here.
  bool Resolve(int32_t, Behaviour& behaviour) override {
    behaviour.instance = behaviour.script = this;
    return true;
  }
  const void* Method(const Behaviour&, int slot, int& parameterCount) override {
    parameterCount = 3;
    // A null method means the script does not handle the message. Only the state machine enter
    // message has one, so Invoke counts nothing else.
    return slot == kinemo::BehaviourMessageMethodSlot(kinemo::kOnStateMachineEnter) ? this : nullptr;
  }
  bool Invoke(const Behaviour&, const void*, const kinemo::BehaviourArguments&) override {
    // The count goes up before the callback runs, so a message is counted even when its callback
    // makes the step stop.
    ++enters;
    if (onEnter) onEnter();
    return true;
  }
  const void* ManagedObjectOf(const void* engineObject) override { return engineObject; }
  int enters = 0;
  std::function<void()> onEnter;
};

class Machine {
 public:
  explicit Machine(const MachineSpec& spec) {
    m_Constant = kinemo_test::BuildMachine(m_Allocator, spec);
    m_Parameters = kinemo_test::BuildParameters(
        m_Allocator, {{kFlag0, kBoolType}, {kFlag1, kBoolType}, {kFlag2, kBoolType}, {kFlag3, kBoolType},
                      {kFlag4, kBoolType}, {kAnyFlag, kBoolType}, {kJump, kTriggerType}, {kCount, kIntType},
                      {kSpeed, kFloatType}});
    // The order matters from here on: the values are laid out from the parameters, the memory from
    // the machine, and the consumed marks are sized by the values' bool count.
    m_Values = kinemo::CreateValueArray(m_Parameters, m_Allocator);
    m_Memory = kinemo::CreateStateMachineMemory(*m_Constant, m_Allocator);
    // There is one mark for each bool slot, since triggers are stored among the bools. The vector
    // must not be resized later, because the workspace keeps a bare pointer to its data.
    m_Consumed.assign(m_Values->m_BoolCount, 0);
    m_Workspace.m_ValuesConstant = m_Parameters;
    m_Workspace.m_TriggerConsumed = m_Consumed.data();
    // Each step lasts 0.02 seconds unless a test changes it. The expected transition times below
    // are worked out from this.
    m_Input.m_DeltaTime = 0.02f;
    m_Input.m_Values = m_Values;
    m_Input.m_GotoStateRequest = &m_Request;
    m_Input.m_BehaviourRelay = &m_Relay;
    m_Input.m_ScriptAccess = &m_Scripts;
    m_Input.m_Graph = &m_Graph;
  }
  void Step() { kinemo::StepStateMachine(*m_Constant, m_Input, m_Output, *m_Memory, m_Workspace); }
  void Set(uint32_t id, bool value) {
    // The identifier leads to the parameter's entry, and the entry's m_Index leads to the slot
    // among the values of its type. The result is used without a check, so the identifier must be
    // one of the bools or the trigger listed in the constructor.
    m_Values->m_BoolValues[m_Parameters->m_ValueArray[kinemo::FindValueIndex(m_Parameters, id)].m_Index] = value;
  }
  bool Get(uint32_t id) const {
    return m_Values->m_BoolValues[m_Parameters->m_ValueArray[kinemo::FindValueIndex(m_Parameters, id)].m_Index];
  }
  bool Consumed(uint32_t id) const {
    // A trigger's mark sits at the same index as its value among the bools, so two machines built
    // from the same parameter list can share one array of marks.
    return m_Consumed[m_Parameters->m_ValueArray[kinemo::FindValueIndex(m_Parameters, id)].m_Index] != 0;
  }

  kinemo::memory::ChainedAllocator m_Allocator;
  kinemo::StateMachineConstant* m_Constant;
  kinemo::ValueArrayConstant* m_Parameters;
  kinemo::ValueArray* m_Values;
  kinemo::StateMachineMemory* m_Memory;
  std::vector<uint8_t> m_Consumed;
  kinemo::StateMachineWorkspace m_Workspace;
  kinemo::StateMachineOutput m_Output;
  kinemo::GotoStateRequest m_Request;
  kinemo_test::BehaviourSenderStandIn m_Sender;
  // Members are initialised in the order they are declared, so the sender has to stay above the
  // relay that takes its address.
  kinemo::BehaviourMessageRelay m_Relay{&m_Sender};
  ScriptsStandIn m_Scripts;
  kinemo_test::GraphStandIn m_Graph;
  kinemo::StateMachineInput m_Input;
};

ConditionSpec If(uint32_t id) { return {kinemo::kConditionIf, id, 0}; }

// Whatever is not set here keeps the default of TransitionSpec. Tests that depend on duration,
// interruption or exit time change the returned value before using it.
TransitionSpec To(uint32_t destination, std::vector<ConditionSpec> conditions) {
  TransitionSpec spec;
  spec.destination = destination;
  spec.conditions = std::move(conditions);
  return spec;
}

TEST(StateMachineStep, ExitTimeFiresOncePerPassThroughTheState) {
  struct Case {
    float exitTime, previous, now;
    bool fires;
    float overshoot;
  } cases[] = {
      {0.95f, 0.9f, 1.05f, true, 0.1f},   // the exit point lies before the loop point
      {0.95f, 1.9f, 2.05f, true, 0.1f},   // and again in every later loop
      {0.95f, 0.9f, 0.97f, true, 0.02f},  // no loop point passed
      {0.95f, 0.96f, 0.99f, false, 0},    // passed before this step
      {0.3f, 0.9f, 1.35f, true, 0.05f},   // the exit point lies after the loop point
      {1.5f, 1.4f, 1.6f, true, 0.1f},     // beyond one pass: only when 1.5 itself is passed
      {1.5f, 2.4f, 2.6f, false, 0},
  };
  kinemo::memory::ChainedAllocator allocator;
  const kinemo::ValueArrayConstant* parameters = kinemo_test::BuildParameters(allocator, {});
  for (const Case& c : cases) {
    kinemo::TransitionConstant transition;
    transition.m_HasExitTime = true;
    transition.m_ExitTime = c.exitTime;
    kinemo::TransitionResult result;
    // The braces give the values, the time now and the time before, in that order, which is the
    // reverse of the columns in the table. No values are needed because the transition has no
    // conditions.
    kinemo::TestTransition(transition, {nullptr, c.now, c.previous}, result, parameters);
    EXPECT_EQ(result.m_Fired, c.fires) << c.exitTime << " from " << c.previous << " to " << c.now;
    EXPECT_NEAR(result.m_Overshoot, c.overshoot, 1e-5f) << c.exitTime << " from " << c.previous << " to " << c.now;
  }
  // Neither exit time nor conditions: the transition never fires.
  kinemo::TransitionConstant bare;
  kinemo::TransitionResult result;
  // The step covers a whole pass from 0 to 1, so any exit time within it would have been met.
  kinemo::TestTransition(bare, {nullptr, 1, 0}, result, parameters);
  EXPECT_FALSE(result.m_Fired);
}

TEST(StateMachineStep, ConditionsHoldOnlyForTheTypesTheyRead) {
  Machine m(MachineSpec{});
  // The parameter list has one int and one float, so kCount and kSpeed are each at index 0 of
  // their own array.
  m.m_Values->m_IntValues[0] = 3;
  m.m_Values->m_FloatValues[0] = 0.75f;
  m.Set(kFlag1, true);
  m.Set(kJump, true);
  struct Case {
    uint32_t mode, id;
    float threshold;
    bool holds;
  } cases[] = {
      {kinemo::kConditionEquals, kCount, 3, true},
      {kinemo::kConditionNotEqual, kCount, 3, false},
      {kinemo::kConditionGreater, kCount, 2.5f, true},
      {kinemo::kConditionLess, kCount, 2.5f, false},
      {kinemo::kConditionEquals, kSpeed, 0.75f, false},  // equality is for ints only
      {kinemo::kConditionGreater, kSpeed, 0.5f, true},
      {kinemo::kConditionLess, kSpeed, 0.5f, false},
      {kinemo::kConditionGreater, kFlag1, 0.5f, false},  // comparisons are not for bools
      {kinemo::kConditionIf, kFlag1, 0, true},
      {kinemo::kConditionIfNot, kFlag1, 0, false},
      {kinemo::kConditionIfNot, kFlag0, 0, true},
      {kinemo::kConditionIf, kJump, 0, true},
      {kinemo::kConditionIf, kCount, 0, false},
      {5, kCount, 3, false},
      {0, kFlag1, 0, false},
      {8, kFlag1, 0, false},
      {kinemo::kConditionIf, 999, 0, false},  // no such parameter
  };
  for (const Case& c : cases) {
    kinemo::ConditionConstant condition;
    condition.m_ConditionMode = c.mode;
    condition.m_EventID = c.id;
    condition.m_EventThreshold = c.threshold;
    EXPECT_EQ(kinemo::TestCondition(condition, m.m_Parameters, m.m_Values), c.holds) << c.mode << " on " << c.id;
  }
  // A NaN compares false except for inequality.
  m.m_Values->m_FloatValues[0] = std::numeric_limits<float>::quiet_NaN();
  // The parameter is NaN here and the threshold is 0. In the next condition it is the other way
  // round: an int of 3 is tested against a NaN threshold.
  kinemo::ConditionConstant greater{kinemo::kConditionGreater, kSpeed, 0, 0};
  EXPECT_FALSE(kinemo::TestCondition(greater, m.m_Parameters, m.m_Values));
  kinemo::ConditionConstant unequal{kinemo::kConditionNotEqual, kCount, std::numeric_limits<float>::quiet_NaN(), 0};
  EXPECT_TRUE(kinemo::TestCondition(unequal, m.m_Parameters, m.m_Values));
}

TEST(StateMachineStep, AnyStateTransitionsAreSearchedBeforeTheCurrentStates) {
  MachineSpec spec;
  // State 0 and the any-state list wait for the same flag but lead to different states, 1 and 2,
  // so the state reached shows which list was searched first.
  spec.states = {{{To(1, {If(kFlag0)})}, 11}, {{}, 12}, {{}, 13}};
  spec.anyState = {To(2, {If(kFlag0)})};
  Machine m(spec);
  m.Set(kFlag0, true);
  m.Step();
  EXPECT_TRUE(m.m_Memory->m_InTransition);
  EXPECT_EQ(m.m_Memory->m_NextStateIndex, 2);
  // A transition from any state belongs to no state's list, so its source is recorded as -1.
  EXPECT_EQ(m.m_Memory->m_TransitionSourceStateIndex, -1);
  EXPECT_EQ(m.m_Output.m_NextEventFlags, kinemo::kStateEventsStart);
  EXPECT_FALSE(m.m_Output.m_Interrupted);
}

TEST(StateMachineStep, TriggersAreMarkedAndLeftForTheControllerToClear) {
  // Two machines read one trigger: the first to start must not hide it from the second.
  MachineSpec spec;
  TransitionSpec onJump = To(1, {If(kJump)});
  // This transition stands first in the list and shares the trigger, but its flag is not set. It
  // has to be passed over without spoiling the trigger for the one after it.
  TransitionSpec onJumpAndFlag = To(2, {If(kJump), If(kFlag4)});
  spec.states = {{{onJumpAndFlag, onJump}, 11}, {{}, 12}, {{}, 13}};
  Machine first(spec), second(spec);
  // The second machine now writes its marks into the first one's array, while each still reads its
  // own values. That is why the trigger is set on both.
  second.m_Workspace.m_TriggerConsumed = first.m_Consumed.data();
  first.Set(kJump, true);
  second.Set(kJump, true);
  first.Step();
  second.Step();
  for (Machine* m : {&first, &second}) {
    EXPECT_EQ(m->m_Memory->m_NextStateIndex, 1);
    // Starting a transition marks the trigger but leaves its value true. Clearing it during the
    // step would hide it from machines stepped later in the same frame.
    EXPECT_TRUE(m->Get(kJump));
  }
  EXPECT_TRUE(first.Consumed(kJump));

  // A trigger only tested by a transition that does not start stays unconsumed.
  MachineSpec idle;
  idle.states = {{{To(1, {If(kJump), If(kFlag4)})}, 11}, {{}, 12}};
  Machine waiting(idle);
  waiting.Set(kJump, true);
  waiting.Step();
  EXPECT_FALSE(waiting.m_Memory->m_InTransition);
  EXPECT_FALSE(waiting.Consumed(kJump));
}

TEST(StateMachineStep, FixedDurationTransitionEndsInTheThirteenthStep) {
  MachineSpec spec;
  TransitionSpec fixed = To(1, {If(kFlag0)});
  // The duration is now in seconds, so each step of 0.02 adds 0.02 / 0.25 = 0.08. Twelve steps
  // reach 0.96, and the thirteenth would reach 1.04 and so ends the transition.
  fixed.fixed = true;
  fixed.duration = 0.25f;
  spec.states = {{{fixed}, 11}, {{}, 12}};
  Machine m(spec);
  m.Set(kFlag0, true);
  m.Step();
  ASSERT_TRUE(m.m_Memory->m_InTransition);
  // A transition started by a condition has no overshoot, so the step that starts it adds no time.
  // The steps counted below begin with the next one.
  EXPECT_EQ(m.m_Memory->m_TransitionTime, 0.0f);
  for (int step = 1; step <= 12; ++step) {
    m.Step();
    ASSERT_TRUE(m.m_Memory->m_InTransition) << step;
    EXPECT_NEAR(m.m_Memory->m_TransitionTime, 0.08f * step, 1e-5f) << step;
    EXPECT_NEAR(m.m_Graph.weights[kinemo::kNextSide], 0.08f * step, 1e-5f) << step;
  }
  m.Step();
  EXPECT_FALSE(m.m_Memory->m_InTransition);
  EXPECT_EQ(m.m_Memory->m_CurrentStateIndex, 1);
  EXPECT_EQ(m.m_Output.m_CurrentEventFlags, kinemo::kStateEventsEnd);
  // The next state is already current in the memory, but the graph takes it over only in the
  // following step, which is why one more step is made before promotions are counted.
  EXPECT_TRUE(m.m_Memory->m_PromotePending);
  m.Step();
  EXPECT_EQ(m.m_Graph.promotions, 1);
}

// Transition 3 is running when a second flag is set. Flags 0 to 2 open earlier entries and
// interrupt it, flag 4 opens a later entry and does not, and the any-state transition is not bound
// by that order.
TEST(StateMachineStep, OrderedInterruptionAdmitsOnlyEarlierTransitionsOfTheSource) {
  struct Case {
    uint32_t flag;
    bool interrupts;
    int32_t next;
  } cases[] = {{kFlag0, true, 1}, {kFlag1, true, 2}, {kFlag2, true, 3}, {kFlag4, false, 4}, {kAnyFlag, true, 6}};
  for (const Case& c : cases) {
    MachineSpec spec;
    const uint32_t flags[] = {kFlag0, kFlag1, kFlag2, kFlag3, kFlag4};
    StateSpec source;
    source.id = 11;
    for (uint32_t t = 0; t < 5; ++t) {
      TransitionSpec transition = To(t + 1, {If(flags[t])});
      // With a duration of 1 the transition is still running in the second step, so a change of
      // destination there must be an interruption and not a fresh start.
      transition.duration = 1;
      transition.interruption = kinemo::kInterruptionSource;
      source.transitions.push_back(transition);
    }
    spec.states = {source, {{}, 12}, {{}, 13}, {{}, 14}, {{}, 15}, {{}, 16}, {{}, 17}};
    spec.anyState = {To(6, {If(kAnyFlag)})};
    Machine m(spec);
    m.Set(kFlag3, true);
    m.Step();
    // These two checks make sure the intended transition is under way; without it the results
    // after the second flag would say nothing about interruption.
    ASSERT_EQ(m.m_Memory->m_TransitionIndex, 3);
    ASSERT_EQ(m.m_Memory->m_NextStateIndex, 4);
    m.Set(c.flag, true);
    m.Step();
    EXPECT_EQ(m.m_Output.m_Interrupted, c.interrupts) << c.flag;
    EXPECT_EQ(m.m_Memory->m_NextStateIndex, c.next) << c.flag;
    EXPECT_EQ(m.m_Memory->m_InInterruptedTransition, c.interrupts) << c.flag;
    EXPECT_EQ(m.m_Graph.frozen, c.interrupts ? 1 : 0) << c.flag;
  }
}

TEST(StateMachineStep, SelectorsResolveToTheFirstWayOutThatHolds) {
  MachineSpec spec;
  // Destinations from 30000 upwards name selectors, so 30000 is the first selector and 30001 the
  // second. Lower numbers are state indices.
  spec.states = {{{To(30000, {If(kFlag0)})}, 11}, {{}, 12}, {{}, 13}};
  // The entry's first way is closed, its second has no condition.
  spec.selectors = {{{{1, {If(kFlag4)}}, {2, {}}}, 500, true}};
  Machine m(spec);
  // The behaviour is listed under the selector's identifier, 500, before the step, so that the
  // enter message has someone to reach when the selector is passed.
  m.m_Sender.List({500, 0}, {42});
  m.Set(kFlag0, true);
  m.Step();
  EXPECT_EQ(m.m_Memory->m_NextStateIndex, 2);
  EXPECT_EQ(m.m_Memory->m_TransitionType, 1 | 2);
  EXPECT_EQ(m.m_Scripts.enters, 1);

  // Selectors that only lead to each other reach no state: the chain ends at state 0.
  MachineSpec loop;
  loop.states = {{{To(30000, {If(kFlag0)})}, 11}, {{}, 12}};
  loop.selectors = {{{{30001, {}}}, 500, true}, {{{30000, {}}}, 501, false}};
  // The default state is 1 while the expected fallback is 0, so the two cannot be confused. The
  // machine would start in state 1, which has no transitions, so the current state is moved to 0
  // by hand.
  loop.defaultState = 1;
  Machine looping(loop);
  looping.m_Memory->m_CurrentStateIndex = 0;
  looping.Set(kFlag0, true);
  looping.Step();
  EXPECT_TRUE(looping.m_Memory->m_InTransition);
  EXPECT_EQ(looping.m_Memory->m_NextStateIndex, 0);
  EXPECT_EQ(looping.m_Memory->m_TransitionType, 1 | 2 | 4);
}

TEST(StateMachineStep, DestinationsThatNameNothingNeverStart) {
  struct Case {
    uint32_t destination;
  } cases[] = {{3}, {29999}, {30001}, {30100}};
  // With three states and one selector the valid destinations are 0 to 2 and 30000. The four cases
  // lie just past the states, just below the selectors, just past the one selector and far past
  // it.
  for (const Case& c : cases) {
    MachineSpec spec;
    // The unplayable transition comes first; the search goes on to the next one.
    spec.states = {{{To(c.destination, {If(kFlag0)}), To(2, {If(kFlag1)})}, 11}, {{}, 12}, {{}, 13}};
    spec.selectors = {{{{1, {}}}, 500, true}};
    Machine m(spec);
    m.Set(kFlag0, true);
    m.Step();
    EXPECT_FALSE(m.m_Memory->m_InTransition) << c.destination;
    EXPECT_EQ(m.m_Output.m_NextEventFlags, kinemo::kStateEventsNotSet) << c.destination;
    // The first flag stays set, so the unplayable transition still holds and still comes first.
    // Index 1 proves that the search went past it.
    m.Set(kFlag1, true);
    m.Step();
    EXPECT_EQ(m.m_Memory->m_NextStateIndex, 2) << c.destination;
    EXPECT_EQ(m.m_Memory->m_TransitionIndex, 1) << c.destination;
  }
  // A selector's way out to nothing is passed over as if closed.
  MachineSpec spec;
  spec.states = {{{To(30000, {If(kFlag0)})}, 11}, {{}, 12}, {{}, 13}};
  // The way to state 7 has no condition and would be taken at once if that state existed, so
  // ending in state 2 shows that the destination itself is checked.
  spec.selectors = {{{{7, {}}, {2, {}}}, 500, true}};
  Machine m(spec);
  m.Set(kFlag0, true);
  m.Step();
  EXPECT_EQ(m.m_Memory->m_NextStateIndex, 2);
}

TEST(StateMachineStep, GotoRequests) {
  MachineSpec spec;
  spec.states = {{{To(1, {If(kFlag0)})}, 11}, {{}, 12}, {{}, 13}};
  Machine m(spec);
  // An ID no state has stays pending and starts nothing.
  m.m_Request.m_StateID = 999;
  // A request takes effect only together with this flag in the memory: the request says where to
  // go, the flag says that it is waiting.
  m.m_Memory->m_ActiveGotoState = true;
  m.Step();
  EXPECT_TRUE(m.m_Memory->m_ActiveGotoState);
  EXPECT_FALSE(m.m_Memory->m_InTransition);

  // The unresolved request is still pending at this point, and ordinary transitions go on starting
  // all the same.
  m.Set(kFlag0, true);
  m.Step();
  ASSERT_TRUE(m.m_Memory->m_InTransition);
  m.Step();
  // A goto during a transition interrupts it and freezes the blend.
  m.m_Request = {13, 0.25f, 0.5f, 0, 0, false};
  m.m_Memory->m_ActiveGotoState = true;
  m.Step();
  EXPECT_TRUE(m.m_Output.m_Interrupted);
  EXPECT_EQ(m.m_Graph.frozen, 1);
  EXPECT_TRUE(m.m_Memory->m_InDynamicTransition);
  // Requests name a state by its identifier, and 13 belongs to the state at index 2. The
  // transition index is -1 because no listed transition led there.
  EXPECT_EQ(m.m_Memory->m_NextStateIndex, 2);
  EXPECT_EQ(m.m_Memory->m_TransitionIndex, -1);
  EXPECT_FALSE(m.m_Memory->m_ActiveGotoState);
  EXPECT_FLOAT_EQ(m.m_Memory->m_NextStatePreviousTime, 0.25f);
  EXPECT_EQ(m.m_Output.m_NextEventFlags, kinemo::kStateEventsStart);
}

TEST(StateMachineStep, MachineWithoutStatesOnlyClearsItsAutoWeights) {
  MachineSpec spec;
  spec.motionSets = 2;
  Machine m(spec);
  // The weights are set to 1 by hand so that the zeros afterwards must come from the step.
  m.m_Memory->m_MotionSetAutoWeightArray[0] = 1;
  m.m_Memory->m_MotionSetAutoWeightArray[1] = 1;
  m.Step();
  EXPECT_EQ(m.m_Memory->m_MotionSetAutoWeightArray[0], 0.0f);
  EXPECT_EQ(m.m_Memory->m_MotionSetAutoWeightArray[1], 0.0f);
  EXPECT_FALSE(m.m_Graph.built[kinemo::kCurrentSide]);
}

TEST(StateMachineStep, BackIntoTheCurrentStateOnlyWhileATransitionRuns) {
  // Both transitions leave state 0, and the one back into it stands first. At rest it is skipped
  // although its flag is set; once the other is running, its earlier place lets it interrupt.
  MachineSpec spec;
  TransitionSpec back = To(0, {If(kFlag1)});
  back.duration = 1;
  TransitionSpec away = To(1, {If(kFlag0)});
  away.duration = 1;
  away.interruption = kinemo::kInterruptionSource;
  spec.states = {{{back, away}, 11}, {{}, 12}};
  Machine m(spec);
  m.Set(kFlag1, true);
  m.Step();
  EXPECT_FALSE(m.m_Memory->m_InTransition);
  m.Set(kFlag0, true);
  m.Step();
  ASSERT_EQ(m.m_Memory->m_NextStateIndex, 1);
  m.Step();
  EXPECT_TRUE(m.m_Output.m_Interrupted);
  EXPECT_EQ(m.m_Memory->m_NextStateIndex, 0);
}

TEST(StateMachineStep, MotionSetsGoNoFurtherThanTheMemoryHolds) {
  // A loaded machine may claim more motion sets than its memory could be made with.
  MachineSpec spec;
  spec.motionSets = 2;
  spec.states = {{{To(1, {If(kFlag0)})}, 11}, {{}, 12}};
  Machine m(spec);
  m.m_Constant->m_MotionSetCount = 0xFFFFFFF0u;
  m.m_Graph.motionSetLimit = 2;
  m.Set(kFlag0, true);
  EXPECT_NO_THROW(m.Step());
  EXPECT_TRUE(m.m_Memory->m_InTransition);
  // The second step runs with the transition already under way, so the limit is tried both when a
  // transition starts and while it blends.
  EXPECT_NO_THROW(m.Step());
}

TEST(StateMachineStep, ExitTimeOvershootCarriesIntoTheTransitionAndTheNextState) {
  MachineSpec spec;
  TransitionSpec onExit;
  onExit.destination = 1;
  onExit.hasExitTime = true;
  onExit.exitTime = 0.95f;
  onExit.duration = 0.5f;
  onExit.offset = 0.2f;
  spec.states = {{{onExit}, 11}, {{}, 12}};
  Machine m(spec);
  m.m_Graph.durations = {1.0f, 2.0f};
  // Starting at 0.9, a step of 0.15 seconds in a state one second long ends at 1.05. The exit
  // point at 0.95 is passed with 0.1 seconds left over.
  m.m_Memory->m_CurrentStatePreviousTime = 0.9f;
  m.m_Input.m_DeltaTime = 0.15f;
  m.Step();
  ASSERT_TRUE(m.m_Memory->m_InTransition);
  EXPECT_FLOAT_EQ(m.m_Memory->m_TransitionStartTime, 0.95f);
  EXPECT_NEAR(m.m_Request.m_TimeOffset, 0.1f, 1e-5f);
  EXPECT_FLOAT_EQ(m.m_Request.m_NormalizedTime, 0.2f);
  // The overshoot, not the frame, advances the transition in its first step: 0.1 of 0.5.
  EXPECT_NEAR(m.m_Memory->m_TransitionTime, 0.2f, 1e-5f);
  // The next state starts at its offset plus the overshoot in its own seconds.
  EXPECT_NEAR(m.m_Memory->m_NextStatePreviousTime, 0.25f, 1e-5f);
}

TEST(StateMachineStep, ABehaviourThatTakesTheControllerAwayEndsTheStep) {
  MachineSpec spec;
  spec.states = {{{To(30000, {If(kFlag0)})}, 11}, {{}, 12}};
  spec.selectors = {{{{1, {}}}, 500, true}};
  Machine m(spec);
  m.m_Sender.List({500, 0}, {42});
  // The callback makes the sender not ready in the middle of the step, while the enter message is
  // being delivered. The step has to notice this once the call returns and leave the rest of the
  // start undone.
  m.m_Scripts.onEnter = [&m] { m.m_Sender.ready = false; };
  m.Set(kFlag0, true);
  m.Step();
  EXPECT_EQ(m.m_Scripts.enters, 1);
  EXPECT_TRUE(kinemo::IsStepAborted(m.m_Input));
  // The start went no further than the message.
  EXPECT_EQ(m.m_Memory->m_TransitionIndex, -1);
  EXPECT_EQ(m.m_Output.m_NextEventFlags, kinemo::kStateEventsNotSet);
  EXPECT_FALSE(m.m_Graph.built[kinemo::kNextSide]);
}

}  // namespace
