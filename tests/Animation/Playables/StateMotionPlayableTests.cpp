// The motion of a controller state in the graph: its durations (speed 0 never ends a pass; motion sets
// blend their trees' durations by the synchronised weights), the clip set-up that the trees and the state
// give each clip playable, and the pose playable of a state without motion that does not write defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Animation/BlendTreeSupport.h"
#include "Animation/StateMachineSupport.h"
#include "ObjectTestHelpers.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"
#include "Runtime/Animation/StateMotionPlayables.h"
#include "Runtime/Director/PlayablePortPool.h"

namespace state_motion_test {

using kinemo::memory::ChainedAllocator;

// A state with one tree per given motion set (an empty list of leaves: no tree there), the side's motion-set
// mixers with the state mixers built for them, and the blend records.
struct StateRig {
  // Must stay ahead of `state`: members are initialised in declaration order, and the initialiser
  // of `state` allocates from here. It is also destroyed after everything declared below it.
  ChainedAllocator constants;
  kinemo::memory::KinemoAllocator allocator{kMemAnimation};
  kinemo::StateConstant* state = kinemo::NewDefault<kinemo::StateConstant>(constants);
  // `step.clips.lengths` points into this vector, so it must not be resized once the constructor
  // has run. The same goes for the other raw pointers the rig keeps to its own members: a copied
  // rig would still point into the first one.
  std::vector<float> lengths;
  std::vector<AnimationMixerPlayable*> setMixers;
  std::vector<kinemo::StateBlendWorkspace> blend;
  kinemo::StateMachineMemory memory;
  // Reached through `side.eventFlags`, so a call that is given only the side can still change this
  // field.
  int32_t eventFlags = AnimationClipPlayable::kEventFlagsUnset;
  std::vector<float> weights;
  kinemo::StateMotionStep step;
  kinemo::StateMotionSide side;

  // Needs at least one entry in `trees`, because the first weight is written without a check.
  // Trees are packed without gaps while sets keep their position: for a leaf list, an empty list
  // and another leaf list, the indices become 0, -1, 1 and the tree count 2.
  StateRig(const std::vector<std::vector<kinemo_test::NodeSpec>>& trees, std::vector<float> clipLengths)
      : lengths(std::move(clipLengths)) {
    const auto sets = uint32_t(trees.size());
    state->m_MotionSetCount = sets;
    // Both arrays get one slot per motion set, the most trees there can be. With empty sets, the
    // tail of the tree array stays unused.
    state->m_BlendTreeConstantIndexArray.Set(kinemo::NewElements<int32_t>(constants, sets));
    state->m_BlendTreeConstantArray.Set(kinemo::NewElements<kinemo::OffsetPtr<kinemo::BlendTreeConstant>>(constants, sets));
    for (uint32_t m = 0; m < sets; ++m) {
      if (trees[m].empty()) {
        state->m_BlendTreeConstantIndexArray[m] = -1;
        continue;
      }
      // The index is taken before the next statement raises the count, so it names the slot that
      // the new tree is about to fill.
      state->m_BlendTreeConstantIndexArray[m] = int32_t(state->m_BlendTreeCount);
      state->m_BlendTreeConstantArray[state->m_BlendTreeCount++].Set(kinemo_test::BuildTree(constants, trees[m]));
    }
    step.clips.lengths.m_Lengths = lengths.data();
    step.clips.lengths.m_Count = uint32_t(lengths.size());
    weights.assign(sets, 0.0f);
    weights[0] = 1;
    // A pointer to the vector's storage, not a copy. Tests change the weights by assigning a list
    // of the same length, which the existing storage can hold; a longer list could move it and
    // leave this pointer stale.
    step.motionSetWeights = weights.data();
    step.deltaTime = 0.1f;
  }
  // After the state's settings are final.
  void Build() {
    for (uint32_t m = 0; m < state->m_MotionSetCount; ++m) {
      auto* setMixer = NewPlayable<AnimationMixerPlayable>();
      // Two empty inputs are reserved. Input 0 takes the current state's mixer just below; input 1
      // stays free for the mixer of a next state.
      setMixer->SetInput(nullptr, -1);
      setMixer->SetInput(nullptr, -1);
      AnimationMixerPlayable* stateMixer = kinemo::BuildStateMixer(*state, m, step.clips);
      AnimationPlayable::ConnectAnimation(stateMixer, setMixer, 0);
      setMixers.push_back(setMixer);
      // One set of records per motion set, in the same order as the mixers, since tests pass the
      // whole array by `blend.data()`. The destructor releases them through the same allocator.
      kinemo::StateBlendWorkspace records;
      records.input = kinemo::CreateBlendTreeInput(allocator);
      records.output = kinemo::CreateBlendTreeOutput(8, allocator);
      records.workspace = kinemo::CreateBlendTreeWorkspace(8, allocator);
      blend.push_back(records);
    }
    // Taken only after the loop, because `push_back` may move the vector's storage while it grows.
    side.motionSetMixers = setMixers.data();
    side.motionSetCount = uint32_t(setMixers.size());
    side.eventFlags = &eventFlags;
    side.current = true;
  }
  // The body runs before any member is destroyed, so the allocator and the constants are still
  // there while the graph and the records are released. Only the set mixers are named here, as the
  // state mixers are connected below them.
  ~StateRig() {
    for (AnimationMixerPlayable* mixer : setMixers) DestroyAnimationTree(mixer);
    for (kinemo::StateBlendWorkspace& records : blend) {
      kinemo::DestroyBlendTreeInput(records.input, allocator);
      kinemo::DestroyBlendTreeOutput(records.output, allocator);
      kinemo::DestroyBlendTreeWorkspace(records.workspace, allocator);
    }
  }
  // Looked up through the side at each call instead of being remembered, so after a promotion it
  // returns the promoted mixer.
  AnimationMixerPlayable* StateMixer(uint32_t m) { return kinemo::StateMixerOfSide(side, m); }
};

TEST(StateMotion, DurationIsTheBlendedPassOverTheSpeedAndNeverEndsAtSpeedZero) {
  struct Case {
    const char* name;
    float speed, stepSpeed;
    float expectedDuration, expectedTime;
  };
  // Duration is the 2 s clip over the size of state speed times step speed, and time is the 0.1 s
  // step over that duration. Speed 1 gives 2 s and 0.1 / 2 = 0.05; speed -2 gives 1 s and 0.1. A
  // product of 0 gives infinity, and 0.1 over infinity leaves the time at 0.
  const Case cases[] = {
      {"speed 1", 1, 1, 2, 0.05f},
      {"speed -2: its size counts", -2, 1, 1, 0.1f},
      {"speed 0", 0, 1, std::numeric_limits<float>::infinity(), 0},
      {"step speed 0", 1, 0, std::numeric_limits<float>::infinity(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StateRig rig({{kinemo_test::Leaf(0)}}, {2.0f});
    rig.state->m_Speed = c.speed;
    rig.step.speed = c.stepSpeed;
    rig.Build();
    kinemo::AdvanceState(*rig.state, rig.step, rig.memory, rig.side, rig.blend.data(), false);
    // An exact comparison suits this: infinity equals itself, and 2 / 1 and 2 / 2 have no
    // rounding.
    EXPECT_EQ(rig.memory.m_CurrentStateDuration, c.expectedDuration);
    EXPECT_FLOAT_EQ(rig.memory.m_CurrentStatePreviousTime, c.expectedTime);
    // The modifier is kept apart from both speeds: it stays 1 in every case, even where one of
    // them is 0.
    EXPECT_EQ(rig.memory.m_CurrentStateSpeedModifier, 1.0f);
  }
}

TEST(StateMotion, MotionSetsBlendTheirDurationsByTheSynchronisedWeights) {
  StateRig rig({{kinemo_test::Leaf(0)}, {kinemo_test::Leaf(1)}}, {2.0f, 4.0f});
  // The first set's own weight of 1 does not count in full: what the second set takes, 0.25, is
  // removed from it.
  rig.weights = {1.0f, 0.25f};
  rig.Build();
  // 2 s x 1 x (1 - 0.25) + 4 s x 0.25
  EXPECT_FLOAT_EQ(kinemo::UpdateStateMotion(*rig.state, rig.side, rig.blend.data(), rig.step), 2.5f);
  // The same records are used again, so this also shows that nothing of the first blend remains: 2
  // s x 1 x (1 - 0) + 4 s x 0 = 2 s.
  rig.weights = {1.0f, 0.0f};
  EXPECT_FLOAT_EQ(kinemo::UpdateStateMotion(*rig.state, rig.side, rig.blend.data(), rig.step), 2.0f);
}

TEST(StateMotion, ClipPlayablesTakeTheStateAndLeafSettings) {
  kinemo_test::NodeSpec leaf = kinemo_test::Leaf(0);
  leaf.cycleOffset = 0.1f;
  StateRig rig({{leaf}}, {2.0f});
  rig.state->m_Mirror = true;
  rig.state->m_CycleOffset = 0.2f;
  rig.state->m_Speed = 1.5f;
  rig.state->m_NameID = 11;
  rig.state->m_TagID = 44;
  rig.state->m_Loop = true;
  rig.Build();
  AnimationMixerPlayable* mixer = rig.StateMixer(0);
  ASSERT_NE(mixer, nullptr);
  ASSERT_EQ(mixer->GetInputCount(), 1);
  // The cast yields null for any other kind of playable, so the assertion after it checks the type
  // as well as the presence of the input.
  auto* clip = dynamic_cast<AnimationClipPlayable*>(mixer->GetInput(0));
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->GetPlayState(), 0u);
  rig.step.firstEval = 1;
  kinemo::UpdateStateMotion(*rig.state, rig.side, rig.blend.data(), rig.step);
  // The offsets add up: 0.2 from the state, 0.1 from the leaf and 0.5 for the mirror.
  EXPECT_FLOAT_EQ(clip->m_CycleOffset, 0.8f);
  EXPECT_TRUE(clip->m_Mirror);
  EXPECT_EQ(clip->m_ClipSpeed, 1.5f);
  EXPECT_EQ(mixer->GetInputWeight(0), 1.0f);
  EXPECT_EQ(clip->m_StateInfo.m_Name, 11);
  EXPECT_EQ(clip->m_StateInfo.m_Tag, 44);
  EXPECT_EQ(clip->m_StateInfo.m_Loop, 1);
  EXPECT_EQ(kinemo::StateHasMotion(rig.side, 0), 1);
  // A cycle offset above 1 is clamped before the mirror's half.
  rig.state->m_CycleOffset = 3.0f;
  kinemo::UpdateStateMotion(*rig.state, rig.side, rig.blend.data(), rig.step);
  // Only the state's part is clamped, from 3 to 1; the sum 1 + 0.1 + 0.5 is not wrapped back below
  // 1. The setting was changed after the build, so an update reads it from the state again.
  EXPECT_FLOAT_EQ(clip->m_CycleOffset, 1.6f);
}

// A loaded parameter list may place a parameter past the values of its type: the state then keeps its
// own mirror, cycle offset and speed instead of reading past the value array.
TEST(StateMotion, ParametersPlacedPastTheirValuesLeaveTheStatesOwnSettings) {
  StateRig rig({{kinemo_test::Leaf(0)}}, {2.0f});
  ChainedAllocator parameters;
  kinemo::ValueArrayConstant* constant = kinemo_test::BuildParameters(
      parameters, {{7, kinemo::kBoolType}, {8, kinemo::kFloatType}, {9, kinemo::kFloatType}});
  kinemo::ValueArray* values = kinemo::CreateValueArray(constant, parameters);
  // Moved only after the value array has been created from the proper indices. The array therefore
  // has its normal size, and just the later lookups by the IDs 7, 8 and 9 meet an index far past
  // it.
  for (uint32_t p = 0; p < 3; ++p) constant->m_ValueArray[p].m_Index = 0x40000000u;
  rig.state->m_MirrorParamID = 7;
  rig.state->m_CycleOffsetParamID = 8;
  rig.state->m_SpeedParamID = 9;
  rig.state->m_CycleOffset = 0.2f;
  rig.step.valueConstant = constant;
  rig.step.values = values;
  rig.Build();
  kinemo::AdvanceState(*rig.state, rig.step, rig.memory, rig.side, rig.blend.data(), false);
  auto* clip = dynamic_cast<AnimationClipPlayable*>(rig.StateMixer(0)->GetInput(0));
  ASSERT_NE(clip, nullptr);
  EXPECT_FALSE(clip->m_Mirror);
  EXPECT_FLOAT_EQ(clip->m_CycleOffset, 0.2f);
  EXPECT_EQ(rig.memory.m_CurrentStateSpeedModifier, 1.0f);
  EXPECT_EQ(rig.memory.m_CurrentStateDuration, 2.0f);
}

// Sums the pool's use over all its counters. The total may include ports of other live playables,
// so it has meaning only against a baseline taken in the same test.
int32_t PortStoragesInUse() {
  const PlayablePortPool::Counters counters = PlayablePortPool::GetCounters();
  int32_t sum = 0;
  for (int32_t used : counters.inUse) sum += used;
  return sum;
}

// Building a side again replaces its sub-graph: what it replaced is destroyed on the current side as on
// the next, so that a machine rebuilding its current state every frame does not leak nodes.
TEST(StateMotion, BuildingASideAgainDestroysTheSubGraphItReplaces) {
  StateRig rig({{kinemo_test::Leaf(0)}}, {2.0f});
  rig.Build();
  ChainedAllocator machines;
  auto* machine = kinemo::NewDefault<kinemo::StateMachineConstant>(machines);
  machine->m_StateConstantCount = 1;
  machine->m_StateConstantArray.Set(kinemo::NewElements<kinemo::OffsetPtr<kinemo::StateConstant>>(machines, 1));
  machine->m_StateConstantArray[0].Set(rig.state);
  rig.memory.m_MotionSetCount = 1;
  rig.memory.m_NextStateIndex = 0;
  // A shallow copy: both sides share the same set mixers and event flags, and only `current` tells
  // which of them a build replaces.
  kinemo::StateMotionSide next = rig.side;
  next.current = false;
  kinemo::BuildStatePlayables(*machine, rig.memory, next, rig.step.clips);
  // The baseline is taken once both sides hold a sub-graph. From here each build swaps one
  // sub-graph for an equal one, so the count must come back to this value; a node left behind
  // would raise it round by round.
  const int32_t built = PortStoragesInUse();
  for (int round = 0; round < 3; ++round) {
    kinemo::BuildStatePlayables(*machine, rig.memory, rig.side, rig.step.clips);
    kinemo::BuildStatePlayables(*machine, rig.memory, next, rig.step.clips);
    EXPECT_EQ(PortStoragesInUse(), built) << "round " << round;
  }
  // An equal count alone would not show that each side still has its mixer.
  ASSERT_NE(rig.StateMixer(0), nullptr);
  EXPECT_NE(kinemo::StateMixerOfSide(next, 0), nullptr);
}

TEST(StateMotion, AStateWithoutMotionThatKeepsValuesGetsOnePosePlayable) {
  struct Case {
    const char* name;
    bool writeDefaults;
    int32_t expectedInputs;
  };
  const Case cases[] = {{"write defaults off", false, 1}, {"write defaults on", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The inner braces are one motion set with an empty leaf list, so its tree index is -1. An
    // entirely empty list would give no set at all.
    StateRig rig({{}}, {});
    rig.state->m_WriteDefaultValues = c.writeDefaults;
    rig.Build();
    // Several frames, because the pose input must be made once and then kept: the count below has
    // to be 1, not 3.
    for (int frame = 0; frame < 3; ++frame)
      kinemo::AdvanceState(*rig.state, rig.step, rig.memory, rig.side, rig.blend.data(), false);
    AnimationMixerPlayable* mixer = rig.StateMixer(0);
    ASSERT_NE(mixer, nullptr);
    ASSERT_EQ(mixer->GetInputCount(), c.expectedInputs);
    if (c.expectedInputs == 1) {
      auto* pose = dynamic_cast<AnimationPosePlayable*>(mixer->GetInput(0));
      ASSERT_NE(pose, nullptr);
      // Advancing the state does not take the captured pose, so the request is still open after
      // three frames.
      EXPECT_TRUE(pose->m_CapturePending);
    }
    // The value arrives in the rig's field through `side.eventFlags`, with or without a playable
    // below the mixer.
    EXPECT_EQ(rig.eventFlags, 28);
  }
}

TEST(StateMotion, TheNextSideIsBuiltBesideTheCurrentAndPromotedInItsPlace) {
  // State 0 plays one leaf, state 1 two; the rig's own state stands in as state 0.
  StateRig rig({{kinemo_test::Leaf(0)}}, {1.0f, 1.0f});
  kinemo::StateConstant* second = kinemo::NewDefault<kinemo::StateConstant>(rig.constants);
  second->m_MotionSetCount = 1;
  second->m_BlendTreeConstantIndexArray.Set(kinemo::NewElements<int32_t>(rig.constants, 1));
  second->m_BlendTreeConstantArray.Set(kinemo::NewElements<kinemo::OffsetPtr<kinemo::BlendTreeConstant>>(rig.constants, 1));
  // The index entry is left as `NewElements` made it. The two inputs expected of this state's
  // mixer further down need it to be 0, the slot filled next.
  second->m_BlendTreeCount = 1;
  second->m_BlendTreeConstantArray[0].Set(
      kinemo_test::BuildTree(rig.constants, {kinemo_test::Leaf(0), kinemo_test::Leaf(1)}));
  auto* machine = kinemo::NewDefault<kinemo::StateMachineConstant>(rig.constants);
  machine->m_StateConstantCount = 2;
  machine->m_StateConstantArray.Set(kinemo::NewElements<kinemo::OffsetPtr<kinemo::StateConstant>>(rig.constants, 2));
  machine->m_StateConstantArray[0].Set(rig.state);
  machine->m_StateConstantArray[1].Set(second);
  rig.Build();
  rig.memory.m_MotionSetCount = 1;
  rig.memory.m_NextStateIndex = 1;
  rig.memory.m_PromotePending = true;
  kinemo::StateMotionSide next = rig.side;
  next.current = false;
  for (int round = 0; round < 2; ++round)  // a second build replaces the first
    kinemo::BuildStatePlayables(*machine, rig.memory, next, rig.step.clips);
  AnimationMixerPlayable* setMixer = rig.setMixers[0];
  // Still two inputs after two builds: the second one reused input 1 and did not append a third.
  ASSERT_EQ(setMixer->GetInputCount(), 2);
  ASSERT_NE(kinemo::StateMixerOfSide(next, 0), nullptr);
  AnimationMixerPlayable* nextMixer = kinemo::StateMixerOfSide(next, 0);
  EXPECT_EQ(nextMixer->GetInputCount(), 2);
  EXPECT_EQ(rig.StateMixer(0)->GetInputCount(), 1);

  // Only the clips below the next side's mixer take the 26; the current side's clip keeps its 128
  // although both sides hang under the same set mixer.
  kinemo::SetStateEventFlags(26, next);
  for (int32_t j = 0; j < 2; ++j)
    EXPECT_EQ(dynamic_cast<AnimationClipPlayable*>(nextMixer->GetInput(j))->m_EventFlags, 26);
  EXPECT_EQ(dynamic_cast<AnimationClipPlayable*>(rig.StateMixer(0)->GetInput(0))->m_EventFlags, 128);

  kinemo::PromoteNextStatePlayables(rig.side, rig.memory);
  EXPECT_FALSE(rig.memory.m_PromotePending);
  // Promotion moves the mixer that was already built, so the pointer taken before it is found
  // again on input 0. Input 1 is emptied but not removed, which leaves the place for another next
  // state.
  EXPECT_EQ(rig.StateMixer(0), nextMixer);
  EXPECT_EQ(setMixer->GetInput(1), nullptr);
  EXPECT_EQ(setMixer->GetInputCount(), 2);
}

TEST(StateMotion, AnOverridePairReplacesTheLeafsClipWhenItsReferenceResolves) {
  AnimationClip* original = NewRegisteredObject<AnimationClip>(kMemBaseObject);
  AnimationClip* replacement = NewRegisteredObject<AnimationClip>(kMemBaseObject);
  AnimationClip* other = NewRegisteredObject<AnimationClip>(kMemBaseObject);
  struct Case {
    const char* name;
    std::vector<kinemo::ClipOverridePair> pairs;
    AnimationClip* expected;
  };
  // Each pair holds the ID of the clip to replace, then that of its replacement. In the fourth
  // case two pairs name `original` and the earlier one decides, giving `other`. In the last, ID 0
  // resolves to no clip and the leaf keeps its own.
  const Case cases[] = {
      {"no map", {}, original},
      {"a pair for another clip", {{other->GetInstanceID(), replacement->GetInstanceID()}}, original},
      {"the clip's pair", {{original->GetInstanceID(), replacement->GetInstanceID()}}, replacement},
      {"the first pair of the clip wins",
       {{original->GetInstanceID(), other->GetInstanceID()}, {original->GetInstanceID(), replacement->GetInstanceID()}},
       other},
      {"a reference that resolves to nothing", {{original->GetInstanceID(), 0}}, original},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StateRig rig({{kinemo_test::Leaf(0)}}, {1.0f});
    // The step keeps bare pointers to this array and to the pairs of the case, and both outlast
    // the build. They must be set before `Build`, which hands `step.clips` to the state mixer's
    // construction.
    AnimationClip* table[] = {original};
    rig.step.clips.clips = table;
    rig.step.clips.count = 1;
    rig.step.clips.overrides = c.pairs.data();
    rig.step.clips.overrideCount = uint32_t(c.pairs.size());
    rig.Build();
    auto* clip = dynamic_cast<AnimationClipPlayable*>(rig.StateMixer(0)->GetInput(0));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetClip(), c.expected);
  }
  // Destroyed only after the loop, when the rig of each case has already gone and taken its clip
  // playables with it.
  DestroySingleObject(original);
  DestroySingleObject(replacement);
  DestroySingleObject(other);
}

}  // namespace state_motion_test
