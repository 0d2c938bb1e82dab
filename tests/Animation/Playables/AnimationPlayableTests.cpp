// Animation graph nodes: the clip playable's frame step, events and sampling over engine clips; the
// mixer's weighted blend; the layer mixer's layers (out-of-range and unconnected ones skipped); the pose
// playable's single capture; and a graph under a director player against the clip evaluators called by
// hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Animation/MotionTestSupport.h"
#include "ObjectTestHelpers.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationPlayables.h"
#include "Runtime/Animation/Kinemo/AvatarRecords.h"
#include "Runtime/Animation/Kinemo/ClipMuscleNames.h"
#include "Runtime/Animation/Kinemo/ClipTime.h"
#include "Runtime/Animation/Kinemo/ClipValues.h"
#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Animation/Kinemo/StateMachineMemory.h"
#include "Runtime/Animation/Kinemo/ValueArrayBlend.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/TimeManager.h"

namespace animation_playable_test {

using kinemo::AnimationEvaluationOutput;
using motion_test::Curve;
using kinemo::memory::ChainedAllocator;
using motion_test::MotionClip;

// Two float values; an engine clip around a dense test clip animates the values its index names.
struct Rig {
  // Counts are positions, quaternions, scales, floats, ints. It stands first because the arrays
  // below are allocated from it, and members are initialized in declaration order.
  motion_test::Values layout{0, 0, 0, 2, 0};
  kinemo::memory::KinemoAllocator allocator{kMemAnimation};
  // Both arrays come from the layout's chained allocator, so the destructor has nothing to give
  // back for them.
  kinemo::ValueArray* defaults = layout.Array();
  kinemo::ValueArray* substitutes = layout.Array();
  // Held by pointer so that a MotionClip, with the allocator inside it, stays at its address while
  // the vector grows.
  std::vector<std::unique_ptr<MotionClip>> motions;
  // Binding entries point at the inner vectors' data. When the outer vector grows it moves the
  // inner ones, and their buffers stay where they are.
  std::vector<std::vector<int16_t>> floatIndices;
  std::vector<AnimationClip*> clips;
  std::vector<kinemo::ClipBindingEntry> table;
  std::vector<AnimationEvaluationOutput*> outputs;
  AnimationEvaluationContext context;
  kinemo::AvatarInput avatar;
  AnimationEvaluationInput input;

  Rig() {
    // Defaults and substitutes differ in each slot, so a test can tell from a value which source
    // filled it.
    defaults->m_FloatValues[0] = 100;
    defaults->m_FloatValues[1] = 200;
    substitutes->m_FloatValues[0] = -1;
    substitutes->m_FloatValues[1] = -2;
    // Keeps the entries' addresses stable for the first eight clips.
    table.reserve(8);
    context.valueArrayConstant = layout.constant;
    context.defaultValues = defaults;
    input.avatarInput = &avatar;
  }
  // Runs while the members still live, so the outputs go back to the allocator that made them and
  // the motions still hold the muscle constants while the engine clips are taken down.
  ~Rig() {
    for (AnimationEvaluationOutput* output : outputs) kinemo::DestroyAnimationEvaluationOutput(output, allocator);
    for (AnimationClip* clip : clips) {
      clip->m_MuscleClip = nullptr;  // the test clip owns it
      DestroySingleObject(clip);
    }
  }
  // Builds a test clip sampled at 30 frames per second and wraps it in an engine clip. floatIndex
  // has one element per float value, naming the curve that drives it, or -1 for none: {-1, 0}
  // leaves value 0 alone and drives value 1 from curve 0.
  AnimationClip* AddClip(std::vector<Curve> curves, std::vector<int16_t> floatIndex, float start, float stop) {
    motions.push_back(std::make_unique<MotionClip>(std::move(curves), start, stop, 30.0f));
    floatIndices.push_back(std::move(floatIndex));
    AnimationClip* clip = NewRegisteredObject<AnimationClip>(kMemBaseObject);
    clip->m_MuscleClip = motions.back()->muscle;
    clip->m_MuscleClipSize = 1;
    clips.push_back(clip);
    kinemo::ClipBindingEntry entry;
    entry.m_Clip = clip;
    entry.m_CurveCount = uint32_t(motions.back()->curves.size());
    entry.m_FloatIndex = floatIndices.back().data();
    table.push_back(entry);
    // Set again after each push, since the count has changed and growth past the reserved size
    // would move the table.
    context.clipBindingTable = table.data();
    context.clipBindingCount = uint32_t(table.size());
    return clip;
  }
  // The context's flags are read at the call, so a test sets hasRootMotion and isHumanoid first.
  // The rig keeps the output and destroys it, and callers must not.
  AnimationEvaluationOutput* Output() {
    return outputs.emplace_back(kinemo::CreateAnimationEvaluationOutput(layout.constant, context.hasRootMotion,
                                                                        context.isHumanoid, true, allocator));
  }
};

// Writes fixed values, mask flags and root motion velocity.
class FixedNode final : public AnimationPlayable {
 public:
  FixedNode(float a, float b, float vx, float vy) : m_A(a), m_B(b), m_Velocity{vx, vy, 0, 0} {}
  void Evaluate(const AnimationEvaluationContext& context, const AnimationEvaluationInput& input,
                AnimationEvaluationOutput& output) override {
    (void)context;
    // Remembered so that a test can see how the parent asked for this evaluation.
    lastAdditive = input.additive;
    ++evaluations;
    output.m_Values->m_FloatValues[0] = m_A;
    output.m_Values->m_FloatValues[1] = m_B;
    // Claims both values, so a parent's blend takes them from this node.
    kinemo::SetValueArrayMask(output.m_ValueMask, 1);
    // Root motion and pose are optional parts of an output, so each is written only when present.
    if (output.m_Motion != nullptr) {
      // Resets first, so that the fields not set here don't carry over from an earlier use of the
      // output.
      kinemo::RootMotionOutputReset(*output.m_Motion);
      output.m_Motion->m_Velocity = m_Velocity;
    }
    if (output.m_Pose != nullptr) {
      kinemo::HumanPoseReset(*output.m_Pose);
      // The same number goes to the body and to each hand, which lets a test see which layer
      // reached which part.
      output.m_Pose->m_DoFArray[0] = m_A;
      output.m_Pose->m_LeftHandPose.m_DoFArray[0] = m_A;
      output.m_Pose->m_RightHandPose.m_DoFArray[0] = m_A;
    }
  }
  int evaluations = 0;
  bool lastAdditive = false;

 private:
  float m_A, m_B;
  kinemo::float4 m_Velocity;
};

// Owns the nodes it makes and destroys every one at the end.
struct Nodes {
  std::vector<Playable*> made;
  // Tests declare Nodes after the Rig, so the nodes go first and never outlive the clips and
  // records they point at.
  ~Nodes() {
    for (Playable* node : made) DestroyPlayable(node);
  }
  // The returned pointer is not the caller's to destroy. A test that destroys a node by hand makes
  // it with NewPlayable instead, or it would be destroyed twice here.
  template <class T, class... Args>
  T* Make(Args&&... args) {
    T* node = NewPlayable<T>(std::forward<Args>(args)...);
    made.push_back(node);
    return node;
  }
};

// The step a playable sees is now - last. The id tells one frame from the next, so a repeated id
// means the same frame again.
FrameData Frame(int32_t id, double last, double now) {
  FrameData frame;
  frame.updateID = id;
  frame.lastTime = last;
  frame.time = now;
  return frame;
}

TEST(AnimationClipPlayable, TimeAdvancesOncePerFrameAndNotWhilePaused) {
  Nodes nodes;
  auto* clip = nodes.Make<AnimationClipPlayable>();
  clip->PrepareFrame(Frame(1, 0.0, 0.25));
  // The same frame id a second time must change nothing; otherwise the time would reach 0.5.
  clip->PrepareFrame(Frame(1, 0.0, 0.25));
  EXPECT_EQ(clip->m_Time, 0.25f);
  EXPECT_EQ(clip->m_PreviousTime, 0.0f);
  EXPECT_EQ(clip->m_LastFrameID, 1);
  // At speed 2 the 0.25 s step counts as 0.5 s, so the time goes from 0.25 to 0.75.
  clip->m_PlayableSpeed = 2;
  clip->PrepareFrame(Frame(2, 0.25, 0.5));
  EXPECT_EQ(clip->m_Time, 0.75f);
  EXPECT_EQ(clip->m_PreviousTime, 0.25f);
  // Paused, the clip ignores the frame: its time stays, and the last frame id remains 2 rather
  // than 3.
  clip->SetPlayState(0);
  clip->PrepareFrame(Frame(3, 0.5, 0.75));
  EXPECT_EQ(clip->m_Time, 0.75f);
  EXPECT_EQ(clip->m_LastFrameID, 2);
  // After the jump to 3 the previous time is 0.75, the time the clip held before it.
  clip->SetTime(3.0);
  EXPECT_EQ(clip->GetTime(), 3.0);
  EXPECT_EQ(clip->m_PreviousTime, 0.75f);
}

TEST(AnimationClipPlayable, TheFirstAdvancingFrameMarksEventsThenTheNextClearsTheMark) {
  Nodes nodes;
  auto* clip = nodes.Make<AnimationClipPlayable>();
  struct Step {
    FrameData frame;
    int32_t flags, state;
  };
  // The state goes from 0 through 1 to 2 and stays there. Flag 1 shows on a single frame, the
  // first one in which time passes, which is frame 2 and not frame 1.
  const Step steps[] = {
      {Frame(1, 0.0, 0.0), 128, 0},  // no time passed: not started
      {Frame(2, 0.0, 0.1), 1, 1},
      {Frame(3, 0.1, 0.2), 128, 2},
      {Frame(4, 0.2, 0.3), 128, 2},
  };
  // The steps run on one playable, so each expectation depends on the frames before it and the
  // order can't be changed.
  for (const Step& s : steps) {
    clip->PrepareFrame(s.frame);
    EXPECT_EQ(clip->m_EventFlags, s.flags) << "frame " << s.frame.updateID;
    EXPECT_EQ(clip->m_EventState, s.state) << "frame " << s.frame.updateID;
  }
}

TEST(AnimationClipPlayable, EventsAtTheStartFireOnTheFirstEvaluationAndWeightZeroCollectsNothingLater) {
  Rig rig;
  AnimationClip* engineClip = rig.AddClip({[](float t) { return t; }}, {0, -1}, 0.0f, 2.0f);
  engineClip->m_Events.push_back(AnimationEvent{});
  Nodes nodes;
  auto* clip = nodes.Make<AnimationClipPlayable>();
  clip->SetClip(engineClip);
  dynamic_array<AnimationClipEventRange> events(kMemTempAlloc);
  // No frame has been prepared yet, so even full weight collects nothing.
  clip->CollectEvents(events, 1.0f);
  EXPECT_TRUE(events.empty()) << "not started";

  clip->PrepareFrame(Frame(1, 0.0, 0.5));
  // With the playable's own speed left alone, this multiplier arrives unchanged as the range's
  // speed.
  clip->m_StateInfo.m_SpeedMultiplier = 3;
  clip->CollectEvents(events, 0.0f);  // the first evaluation's flag collects even at weight 0
  ASSERT_EQ(events.size(), 1u);
  // The range starts just below zero rather than at zero, so an event placed exactly at time 0
  // lies inside it.
  EXPECT_EQ(events[0].previousTime, -0.000001f);
  EXPECT_FLOAT_EQ(events[0].time, 0.5f);
  EXPECT_EQ(events[0].clip, engineClip);
  EXPECT_EQ(events[0].clipInstanceID, engineClip->GetInstanceID());
  EXPECT_EQ(events[0].speed, 3.0f);

  events.clear();
  // The first evaluation's flag is gone after this frame, so the weight decides: 0 collects
  // nothing, while 0.5 yields the range from 0.5 to 1.0 and carries the weight along.
  clip->PrepareFrame(Frame(2, 0.5, 1.0));
  clip->CollectEvents(events, 0.0f);
  EXPECT_TRUE(events.empty());
  clip->CollectEvents(events, 0.5f);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_FLOAT_EQ(events[0].previousTime, 0.5f);
  EXPECT_FLOAT_EQ(events[0].time, 1.0f);
  EXPECT_EQ(events[0].weight, 0.5f);
}

TEST(AnimationClipPlayable, EventRangesReachTheEndsAndStopAtTheSourceTransitionsEnd) {
  struct Case {
    const char* name;
    int32_t flags;
    float time, previousTime;
    bool fixed;
    // The start is a fraction of the clip's length in either mode. The duration is such a fraction
    // too when fixed is false, and seconds when it is true.
    float transitionStart, transitionDuration;
    float expectedTime, expectedPrevious;
  };
  // The first case wraps 2.0 s to 0 and puts the previous time just before it, dropping 1.5. The
  // fixed transition ends at 0.25 * 2 + 0.2 = 0.7 s; both 1.8 and 1.6 lie past that, so both ends
  // of the range become 0.7. In the last case the end would be 0.5 + 1.8 = 2.3 s, beyond the stop
  // at 2 s, and the times stay as they are.
  const Case cases[] = {
      // Times in seconds of the 2 s looping clip.
      {"wrapping onto the start", 1, 2.0f, 1.5f, false, 0, 0, 0.0f, -0.000001f},
      {"at 1", 1, 1.0f, 0.5f, false, 0, 0, 1.0f, 1.000001f},
      {"in between", 1, 0.8f, 0.4f, false, 0, 0, 0.8f, 0.4f},
      // Starting at 0.25 of the clip (0.5 s), 0.25 of its 2 s on: the range ends at 1 s.
      {"clamped to a transition in clip lengths", 2, 1.8f, 0.9f, false, 0.25f, 0.25f, 1.0f, 0.9f},
      {"clamped to a fixed transition", 2, 1.8f, 1.6f, true, 0.25f, 0.2f, 0.7f, 0.7f},
      {"a transition ending past the clip's stop", 2, 1.8f, 1.6f, true, 0.25f, 1.8f, 1.8f, 1.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    AnimationClip* engineClip = rig.AddClip({[](float t) { return t; }}, {0, -1}, 0.0f, 2.0f);
    // Without looping, the first case would have no start to wrap onto.
    rig.motions[0]->muscle->m_LoopTime = true;
    engineClip->m_Events.push_back(AnimationEvent{});
    kinemo::StateMachineMemory memory;
    // This record is declared before the nodes, so it outlives the playable that points at it.
    memory.m_TransitionStartTime = c.transitionStart;
    memory.m_TransitionDuration = c.transitionDuration;
    memory.m_FixedTransition = c.fixed;
    Nodes nodes;
    auto* clip = nodes.Make<AnimationClipPlayable>();
    clip->SetClip(engineClip);
    // State, flags and times are set by hand instead of through PrepareFrame, which would
    // overwrite them.
    clip->m_EventState = 2;
    clip->m_EventFlags = c.flags;
    clip->m_StateMachineMemory = &memory;
    clip->m_Time = c.time;
    clip->m_PreviousTime = c.previousTime;
    dynamic_array<AnimationClipEventRange> events(kMemTempAlloc);
    // Weight 0 shows that flags 1 and 2 each collect on their own. With flag 128 in the test
    // above, the same weight gave nothing.
    clip->CollectEvents(events, 0.0f);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FLOAT_EQ(events[0].time, c.expectedTime);
    EXPECT_FLOAT_EQ(events[0].previousTime, c.expectedPrevious);
  }
}

TEST(AnimationPlayable, TheInputSetterMarksTheGraphChangedAndTheAnimationsOwnConnectionsDoNot) {
  Rig rig;
  Nodes nodes;
  auto* mixer = nodes.Make<AnimationMixerPlayable>();
  auto* leaf = nodes.Make<FixedNode>(1.0f, 2.0f, 0.0f, 0.0f);
  // An input index of -1 appends, so this node takes slot 0 and the next one slot 1.
  ASSERT_TRUE(AnimationPlayable::ConnectAnimation(leaf, mixer, -1));
  EXPECT_FALSE(mixer->HasGraphChanged());
  auto* other = nodes.Make<FixedNode>(1.0f, 2.0f, 0.0f, 0.0f);
  ASSERT_TRUE(mixer->SetInput(other, -1));
  EXPECT_TRUE(mixer->HasGraphChanged());
  // Preparing the evaluation consumes the mark, so a change is reported until the next
  // preparation.
  mixer->PrepareEvaluation(rig.context, nullptr);
  EXPECT_FALSE(mixer->HasGraphChanged());
  // The change is made on the leaf, and the mixer reports it because it asks its inputs as well as
  // itself.
  ASSERT_TRUE(leaf->SetInput(nullptr, -1));
  EXPECT_TRUE(mixer->HasGraphChanged()) << "an input's change counts";
  // Disconnecting through the animation code leaves no mark on the mixer. Once the leaf's own mark
  // is cleared nothing remains, so the mixer had kept no copy of it.
  AnimationPlayable::DisconnectAnimation(mixer, 1);
  leaf->ClearGraphChanged();
  EXPECT_FALSE(mixer->HasGraphChanged());
}

// Binds nothing however often it is asked.
class UnboundNode final : public AnimationPlayable {
 public:
  // Overrides the binding step without marking the node as bound, so a later walk must come back
  // to it.
  void PrepareBindings(const AnimationEvaluationContext&) override { ++asked; }
  void Evaluate(const AnimationEvaluationContext&, const AnimationEvaluationInput&, AnimationEvaluationOutput&) override {}
  int asked = 0;
};

// A walk from a root that found its tree bound may return at once, but never past a node connected
// anywhere below the root since, nor past bindings a node forgot, nor past a node that stays unbound.
TEST(AnimationPlayable, AWalkBindsWhatWasConnectedOrForgottenSinceAndAsksAnUnboundNodeEveryTime) {
  Rig rig;
  Nodes nodes;
  auto* root = nodes.Make<AnimationMixerPlayable>();
  auto* inner = nodes.Make<AnimationMixerPlayable>();
  ASSERT_TRUE(AnimationPlayable::ConnectAnimation(inner, root, -1));
  PrepareAnimationBindings(*root, rig.context);
  ASSERT_TRUE(root->IsBindingsPrepared());
  ASSERT_TRUE(inner->IsBindingsPrepared());
  // The second walk meets a fully bound tree, so whatever shortcut it may take is in place before
  // the connections below are made.
  PrepareAnimationBindings(*root, rig.context);

  auto* clip = nodes.Make<AnimationClipPlayable>();
  // Connected to the inner mixer, not to the root, so the news has to travel up for the root's
  // walk to notice.
  ASSERT_TRUE(AnimationPlayable::ConnectAnimation(clip, inner, -1));
  PrepareAnimationBindings(*root, rig.context);
  EXPECT_TRUE(clip->IsBindingsPrepared()) << "connected below the root by the animation code";
  auto* second = nodes.Make<AnimationClipPlayable>();
  // The last two arguments are the output and the input port. This route bypasses
  // ConnectAnimation, and the walk must notice it all the same.
  ASSERT_TRUE(Playable::Connect(second, inner, 0, -1));
  PrepareAnimationBindings(*root, rig.context);
  EXPECT_TRUE(second->IsBindingsPrepared()) << "connected by the director";

  // Called on the clip itself. The root is not told directly, yet its next walk must not return
  // early.
  clip->ReleaseBindings();
  ASSERT_FALSE(clip->IsBindingsPrepared());
  PrepareAnimationBindings(*root, rig.context);
  EXPECT_TRUE(clip->IsBindingsPrepared()) << "released alone, not through the root";
  second->ReleaseScriptObject();
  ASSERT_FALSE(second->IsBindingsPrepared());
  PrepareAnimationBindings(*root, rig.context);
  EXPECT_TRUE(second->IsBindingsPrepared()) << "a new script object";

  auto* unbound = nodes.Make<UnboundNode>();
  ASSERT_TRUE(AnimationPlayable::ConnectAnimation(unbound, inner, -1));
  // One node that stays unbound keeps the tree from counting as bound, so each walk asks it
  // exactly once more.
  for (int walk = 1; walk <= 3; ++walk) {
    PrepareAnimationBindings(*root, rig.context);
    EXPECT_EQ(unbound->asked, walk);
  }
  // Emptied and refilled with a fresh node at the same slot.
  AnimationPlayable::DisconnectAnimation(inner, 2);
  // Goes into the slot the unbound node has left, so a walk that remembered the slot's old state
  // would miss it.
  auto* third = nodes.Make<AnimationClipPlayable>();
  ASSERT_TRUE(AnimationPlayable::ConnectAnimation(third, inner, 2));
  PrepareAnimationBindings(*root, rig.context);
  EXPECT_TRUE(third->IsBindingsPrepared());
  EXPECT_EQ(unbound->asked, 3) << "no longer in the tree";
}

// The animation node of a slot is whatever the slot holds now: replaced by a plain node, emptied,
// cleared, or filled again with another node (perhaps at the address of one destroyed).
TEST(AnimationPlayable, AnInputIsAnAnimationNodeExactlyWhileItsSlotHoldsOne) {
  Nodes nodes;
  auto* mixer = nodes.Make<AnimationMixerPlayable>();
  auto* clip = nodes.Make<AnimationClipPlayable>();
  auto* plain = nodes.Make<Playable>();
  ASSERT_TRUE(AnimationPlayable::ConnectAnimation(clip, mixer, -1));
  EXPECT_EQ(mixer->GetAnimationInput(0), clip);
  EXPECT_EQ(mixer->GetAnimationInput(0)->AsClip(), clip);
  EXPECT_EQ(mixer->GetAnimationInput(0)->AsMixer(), nullptr);
  Playable::Disconnect(mixer, 0);
  EXPECT_EQ(mixer->GetAnimationInput(0), nullptr);
  // Slot 0 now holds a node that is no animation node: GetInput returns it, and GetAnimationInput
  // must not return the clip held there before.
  ASSERT_TRUE(Playable::Connect(plain, mixer, -1, 0));
  EXPECT_EQ(mixer->GetInput(0), plain);
  EXPECT_EQ(mixer->GetAnimationInput(0), nullptr);
  Playable::ClearInputs(mixer);
  // Made outside nodes because the test destroys it itself further down.
  auto* second = NewPlayable<AnimationMixerPlayable>();
  ASSERT_TRUE(AnimationPlayable::ConnectAnimation(second, mixer, -1));
  EXPECT_EQ(mixer->GetAnimationInput(0), second);
  EXPECT_EQ(mixer->GetAnimationInput(0)->AsMixer(), second);
  // A node that goes empties its slot; whatever comes next is asked anew.
  DestroyPlayable(second);
  EXPECT_EQ(mixer->GetInput(0), nullptr);
  EXPECT_EQ(mixer->GetAnimationInput(0), nullptr);
  // May be given the address of the node just destroyed, so an answer remembered by address alone
  // would be wrong here.
  auto* pose = nodes.Make<AnimationPosePlayable>();
  ASSERT_TRUE(AnimationPlayable::ConnectAnimation(pose, mixer, 0));
  EXPECT_EQ(mixer->GetAnimationInput(0)->AsPose(), pose);
  // A pose playable answers as a mixer too, so AsMixer doesn't tell the two apart; AsPose does.
  EXPECT_EQ(mixer->GetAnimationInput(0)->AsMixer(), pose);
}

TEST(AnimationClipPlayable, SamplesItsClipIntoTheBoundValuesAndAZeroLengthClipAtTimeZero) {
  struct Case {
    const char* name;
    float start, stop, time, expected0;
  };
  // The curve is 1 + t, so 0.5 s gives 1.5. The zero-length clip holds a single sample, taken at
  // 0, and gives 1 however far the time has run.
  const Case cases[] = {
      {"one second clip at 0.5 s", 0.0f, 1.0f, 0.5f, 1.5f},
      {"zero length clip, time far out", 0.0f, 0.0f, 5.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    AnimationClip* engineClip = rig.AddClip({[](float t) { return 1.0f + t; }}, {0, -1}, c.start, c.stop);
    Nodes nodes;
    auto* clip = nodes.Make<AnimationClipPlayable>();
    clip->SetClip(engineClip);
    // Links the playable to its clip's entry in the rig's table. It has to come after SetClip and
    // before Evaluate.
    PrepareAnimationBindings(*clip, rig.context);
    clip->m_Time = c.time;
    AnimationEvaluationOutput* out = rig.Output();
    clip->Evaluate(rig.context, rig.input, *out);
    EXPECT_NEAR(out->m_Values->m_FloatValues[0], c.expected0, 1e-5f);
    EXPECT_EQ(out->m_ValueMask->m_FloatValues[0], 1);
    // Index -1 leaves this value without a curve: the default is written, but the mask stays 0, so
    // the clip doesn't claim it.
    EXPECT_EQ(out->m_Values->m_FloatValues[1], 200.0f) << "the default";
    EXPECT_EQ(out->m_ValueMask->m_FloatValues[1], 0);
  }
}

TEST(AnimationClipPlayable, AnAdditiveHumanoidClipGivesItsDifferenceFromTheReferencePoseWithoutGoalsOrMotion) {
  struct Case {
    const char* name;
    bool additive;
    float expectedMuscle;
  };
  // The first body muscle follows 0.1 + 0.25 t; its reference is the start value 0.1.
  const Case cases[] = {{"override", false, 0.35f}, {"additive", true, 0.25f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.context.isHumanoid = true;
    // Both float indices are -1, so the curve reaches no plain value. It works through the muscle
    // index set on the next line.
    AnimationClip* engineClip = rig.AddClip({[](float t) { return 0.1f + 0.25f * t; }}, {-1, -1}, 0.0f, 2.0f);
    rig.motions[0]->muscle->m_IndexArray[kinemo::kBodyMuscleCurvesBegin] = 0;
    Nodes nodes;
    auto* clip = nodes.Make<AnimationClipPlayable>();
    clip->SetClip(engineClip);
    PrepareAnimationBindings(*clip, rig.context);
    clip->m_Time = 1.0f;
    clip->m_PreviousTime = 0.9f;
    rig.input.additive = c.additive;
    AnimationEvaluationOutput* out = rig.Output();
    ASSERT_NE(out->m_Pose, nullptr);
    // Puts something in a goal beforehand, so the zeros checked later must have been written by
    // Evaluate.
    out->m_Pose->m_GoalArray[0].m_X.t = {5, 5, 5, 0};
    clip->Evaluate(rig.context, rig.input, *out);
    EXPECT_NEAR(out->m_Pose->m_DoFArray[0], c.expectedMuscle, 1e-5f);
    if (c.additive) {
      // An additive clip leaves each goal at the identity: no translation and a rotation with w =
      // 1.
      for (const kinemo::HumanGoal& goal : out->m_Pose->m_GoalArray) {
        EXPECT_EQ(goal.m_X.t.x, 0.0f);
        EXPECT_EQ(goal.m_X.q.w, 1.0f);
      }
      EXPECT_EQ(out->m_Motion->m_Velocity.x, 0.0f);
      EXPECT_EQ(out->m_Motion->m_DeltaTime, 0.0f);
    }
  }
}

TEST(AnimationClipPlayable, RootMotionLeavesAsADisplacementUnlessVelocitiesBlendLinearly) {
  // Curves 0-6: the motion frame walking 3 m/s along z.
  std::vector<Curve> curves = {[](float) { return 0.0f; }, [](float) { return 0.0f; }, [](float t) { return 3 * t; },
                               [](float) { return 0.0f; }, [](float) { return 0.0f; }, [](float) { return 0.0f; },
                               [](float) { return 1.0f; }};
  // Slot 0 takes the result without linear velocity blending and slot 1 the result with it.
  kinemo::float4 velocities[2];
  kinemo::float4 gravity;
  for (int linear = 0; linear < 2; ++linear) {
    Rig rig;
    rig.context.hasRootMotion = true;
    AnimationClip* engineClip = rig.AddClip(curves, {-1, -1}, 0.0f, 2.0f);
    // Maps the seven motion frame components to curves 0 to 6. Curve 6 is the constant 1, which
    // makes the rotation the identity.
    rig.motions[0]->BindFrame(kinemo::kMotionTX, 0);
    Nodes nodes;
    auto* clip = nodes.Make<AnimationClipPlayable>();
    clip->SetClip(engineClip);
    PrepareAnimationBindings(*clip, rig.context);
    clip->m_PreviousTime = 0.5f;
    clip->m_Time = 0.75f;
    // Must equal the clip's own step, 0.75 - 0.5, since the displacement is the velocity times
    // this time.
    rig.avatar.m_DeltaTime = 0.25f;
    rig.avatar.m_LinearVelocityBlending = linear == 1;
    AnimationEvaluationOutput* out = rig.Output();
    clip->Evaluate(rig.context, rig.input, *out);
    velocities[linear] = out->m_Motion->m_Velocity;
    // The vector's x serves as plain storage, so that the weight outlives the rig of this round.
    gravity.x = out->m_Motion->m_GravityWeight;
  }
  // From 0.5 s to 0.75 s the frame moves 0.75 m, which over 0.25 s is 3 m/s. The other mode hands
  // on the 0.75 m itself.
  EXPECT_NEAR(velocities[1].z, 3.0f, 1e-4f);
  EXPECT_EQ(velocities[0].z, 0.25f * velocities[1].z);
  EXPECT_EQ(gravity.x, 1.0f) << "no gravity value, no root motion bone";
}

TEST(AnimationClipPlayable, WithoutClipWriteDefaultsOffClaimsEveryValueWithTheSubstitutes) {
  Rig rig;
  Nodes nodes;
  auto* clip = nodes.Make<AnimationClipPlayable>();
  PrepareAnimationBindings(*clip, rig.context);
  clip->m_WriteDefaults = false;
  // The substitutes reach the node through the input, not through the context as the defaults do.
  rig.input.substituteValues = rig.substitutes;
  AnimationEvaluationOutput* out = rig.Output();
  clip->Evaluate(rig.context, rig.input, *out);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(out->m_ValueMask->m_FloatValues[i], 1);
    EXPECT_EQ(out->m_Values->m_FloatValues[i], rig.substitutes->m_FloatValues[i]);
  }
  // The same output is used again with its mask still at 1, so Evaluate has to clear the mask
  // actively for the zeros below.
  clip->m_WriteDefaults = true;
  clip->Evaluate(rig.context, rig.input, *out);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(out->m_ValueMask->m_FloatValues[i], 0);
}

TEST(AnimationMixerPlayable, BlendsByWeightPassesAFullInputThroughAndFillsMissingWeightWithDefaults) {
  struct Case {
    const char* name;
    std::vector<float> weights;
    float expected0, expected1;
    // Tells whether the first input was evaluated at all: an input at weight 0 must be skipped,
    // not merely blended in with no effect.
    int firstEvaluations;
  };
  // The first case gives 3 + 14 = 17 and 0.3 + 1.4 = 1.7. The lone 0.5 leaves half the weight to
  // the defaults 100 and 200, which gives 5 + 50 = 55 and 0.5 + 100 = 100.5.
  const Case cases[] = {
      {"0.3 and 0.7", {0.3f, 0.7f}, 0.3f * 10 + 0.7f * 20, 0.3f * 1 + 0.7f * 2, 1},
      {"0 and 1: the second alone", {0.0f, 1.0f}, 20, 2, 0},
      {"a lone 0.5", {0.5f}, 0.5f * 10 + 0.5f * 100, 0.5f * 1 + 0.5f * 200, 1},
      {"none above 0", {0.0f, 0.0f}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    Nodes nodes;
    auto* mixer = nodes.Make<AnimationMixerPlayable>();
    auto* first = nodes.Make<FixedNode>(10.0f, 1.0f, 0.0f, 0.0f);
    auto* second = nodes.Make<FixedNode>(20.0f, 2.0f, 0.0f, 0.0f);
    AnimationPlayable* inputs[] = {first, second};
    // Connects as many inputs as there are weights, so in the lone case the second node stays out
    // of the mixer.
    for (size_t i = 0; i < c.weights.size(); ++i) {
      ASSERT_TRUE(AnimationPlayable::ConnectAnimation(inputs[i], mixer, -1));
      mixer->SetInputWeight(int32_t(i), c.weights[i]);
    }
    AnimationEvaluationOutput* out = rig.Output();
    mixer->Evaluate(rig.context, rig.input, *out);
    EXPECT_EQ(first->evaluations, c.firstEvaluations);
    // An expected 0 marks the case with no weight above 0. There the mixer claims nothing, so only
    // the mask is checked and not the values.
    if (c.expected0 == 0) {
      EXPECT_EQ(out->m_ValueMask->m_FloatValues[0], 0);
      continue;
    }
    EXPECT_FLOAT_EQ(out->m_Values->m_FloatValues[0], c.expected0);
    EXPECT_FLOAT_EQ(out->m_Values->m_FloatValues[1], c.expected1);
    EXPECT_EQ(out->m_ValueMask->m_FloatValues[0], 1);
  }
}

TEST(AnimationLayerMixerPlayable, ALoneLayerIgnoresItsWeightAndAnAdditiveLayerLeavesRootMotion) {
  struct Case {
    const char* name;
    int layers;
    float weight0, weight1;
    bool additive1;
    float expectedValue0, expectedVelocityY;
  };
  // If a lone layer's weight counted, 0.2 would give 0.2 * 10 + 0.8 * 100 = 82 and not 10. On top,
  // the override layer replaces 10 with 20, while the additive one adds up to 30 and leaves the
  // base velocity of 1.
  const Case cases[] = {
      {"one layer at weight 0.2", 1, 0.2f, 0, false, 10, 1},
      {"an override layer on top", 2, 1, 1, false, 20, 5},
      {"an additive layer on top", 2, 1, 1, true, 10 + 20, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.context.hasRootMotion = true;
    Nodes nodes;
    auto* layers = nodes.Make<AnimationLayerMixerPlayable>();
    auto* base = nodes.Make<FixedNode>(10.0f, 1.0f, 0.0f, 1.0f);
    auto* top = nodes.Make<FixedNode>(20.0f, 2.0f, 0.0f, 5.0f);
    ASSERT_TRUE(AnimationPlayable::ConnectAnimation(base, layers, -1));
    layers->SetInputWeight(0, c.weight0);
    if (c.layers == 2) {
      ASSERT_TRUE(AnimationPlayable::ConnectAnimation(top, layers, -1));
      layers->SetInputWeight(1, c.weight1);
    }
    ASSERT_EQ(layers->GetLayerCount(), c.layers);
    // Root motion is switched on for the additive layer too, so it is being additive, and not this
    // switch, that keeps its velocity of 5 out.
    for (int i = 0; i < c.layers; ++i) layers->GetLayer(i)->rootMotion = true;
    if (c.layers == 2) layers->GetLayer(1)->additive = c.additive1;
    PrepareAnimationBindings(*layers, rig.context);
    AnimationEvaluationOutput* out = rig.Output();
    layers->Evaluate(rig.context, rig.input, *out);
    EXPECT_FLOAT_EQ(out->m_Values->m_FloatValues[0], c.expectedValue0);
    EXPECT_EQ(out->m_Motion->m_Velocity.y, c.expectedVelocityY);
    // The layer's additive setting must arrive in the input given to its node. In the one-layer
    // case the top node is not connected and keeps its initial false.
    EXPECT_EQ(top->lastAdditive, c.additive1);
  }
}

TEST(AnimationLayerMixerPlayable, AHandTheAvatarLacksIsLeftUntouched) {
  struct Case {
    const char* name;
    bool leftHand, rightHand;
    float expectedLeft, expectedRight;
  };
  const Case cases[] = {
      {"both hands", true, true, 20, 20},
      // No layer writes a hand the avatar lacks: it keeps the reset pose.
      {"no left hand", false, true, 0, 20},
      {"no hands", false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.context.isHumanoid = true;
    // Declared before the nodes, so the avatar records outlive the layer mixer that reads them.
    ChainedAllocator constants;
    auto* avatar = kinemo::NewDefault<kinemo::AvatarConstant>(constants);
    auto* human = kinemo::NewDefault<kinemo::Human>(constants);
    human->m_HasLeftHand = c.leftHand;
    human->m_HasRightHand = c.rightHand;
    avatar->m_Human.Set(human);
    rig.context.avatarConstant = avatar;
    // A full mask lets both hands through, so a hand left out can only be due to the avatar.
    const kinemo::HumanPoseMask full = kinemo::FullHumanPoseMask();
    rig.input.humanPoseMask = &full;
    Nodes nodes;
    auto* layers = nodes.Make<AnimationLayerMixerPlayable>();
    ASSERT_TRUE(AnimationPlayable::ConnectAnimation(nodes.Make<FixedNode>(10.0f, 1.0f, 0.0f, 0.0f), layers, -1));
    ASSERT_TRUE(AnimationPlayable::ConnectAnimation(nodes.Make<FixedNode>(20.0f, 2.0f, 0.0f, 0.0f), layers, -1));
    PrepareAnimationBindings(*layers, rig.context);
    AnimationEvaluationOutput* out = rig.Output();
    layers->Evaluate(rig.context, rig.input, *out);
    // The body takes the top layer's 20 in each case, so the hand flags affect nothing but the
    // hands.
    EXPECT_FLOAT_EQ(out->m_Pose->m_DoFArray[0], 20.0f);
    EXPECT_FLOAT_EQ(out->m_Pose->m_LeftHandPose.m_DoFArray[0], c.expectedLeft);
    EXPECT_FLOAT_EQ(out->m_Pose->m_RightHandPose.m_DoFArray[0], c.expectedRight);
  }
}

TEST(AnimationLayerMixerPlayable, LayersOutsideTheRangeAreNoneAndAnEmptyInputBlendsLikeWeightZero) {
  Rig rig;
  Nodes nodes;
  auto* layers = nodes.Make<AnimationLayerMixerPlayable>();
  auto* base = nodes.Make<FixedNode>(10.0f, 1.0f, 0.0f, 0.0f);
  auto* top = nodes.Make<FixedNode>(20.0f, 2.0f, 0.0f, 0.0f);
  ASSERT_TRUE(AnimationPlayable::ConnectAnimation(base, layers, -1));
  ASSERT_TRUE(AnimationPlayable::ConnectAnimation(top, layers, -1));
  // With two layers the valid indices are 0 and 1. Both sides of that range give null, so callers
  // have to check.
  EXPECT_EQ(layers->GetLayer(-1), nullptr);
  EXPECT_EQ(layers->GetLayer(2), nullptr);
  EXPECT_EQ(layers->GetLayerConst(2), nullptr);
  EXPECT_NE(layers->GetLayer(1), nullptr);
  PrepareAnimationBindings(*layers, rig.context);

  // The reference: the top layer at weight 0.
  layers->SetInputWeight(1, 0.0f);
  AnimationEvaluationOutput* reference = rig.Output();
  layers->Evaluate(rig.context, rig.input, *reference);
  EXPECT_EQ(reference->m_Values->m_FloatValues[0], 10.0f);

  // Raises the weight again before the slot is emptied, so that the match with the reference can't
  // come from the 0 set above.
  layers->SetInputWeight(1, 1.0f);
  AnimationPlayable::DisconnectAnimation(layers, 1);
  // Disconnecting empties the slot but keeps it, so the later layers don't move down and the mixer
  // must cope with a null input.
  ASSERT_EQ(layers->GetInputCount(), 2);
  ASSERT_EQ(layers->GetInput(1), nullptr);
  AnimationEvaluationOutput* out = rig.Output();
  layers->Evaluate(rig.context, rig.input, *out);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(out->m_Values->m_FloatValues[i], reference->m_Values->m_FloatValues[i]);
    EXPECT_EQ(out->m_ValueMask->m_FloatValues[i], reference->m_ValueMask->m_FloatValues[i]);
  }
}

TEST(AnimationPosePlayable, CapturesThePreviousOutputOnceAndReplaysIt) {
  Rig rig;
  Nodes nodes;
  auto* pose = nodes.Make<AnimationPosePlayable>();
  pose->m_CapturePending = true;
  // Binding comes before the first PrepareEvaluation, which is where the capture happens.
  PrepareAnimationBindings(*pose, rig.context);
  AnimationEvaluationOutput* first = rig.Output();
  AnimationEvaluationOutput* second = rig.Output();
  first->m_Values->m_FloatValues[0] = 7;
  kinemo::SetValueArrayMask(first->m_ValueMask, 1);
  second->m_Values->m_FloatValues[0] = 9;
  // The second argument is the previous frame's output. This call stores its 7 and clears the
  // pending flag, so the next call, which offers 9, stores nothing.
  pose->PrepareEvaluation(rig.context, first);
  EXPECT_FALSE(pose->m_CapturePending);
  pose->PrepareEvaluation(rig.context, second);
  AnimationEvaluationOutput* out = rig.Output();
  pose->Evaluate(rig.context, rig.input, *out);
  EXPECT_EQ(out->m_Values->m_FloatValues[0], 7.0f);
  EXPECT_EQ(out->m_ValueMask->m_FloatValues[0], 1);
}

// --- under a director player ---------------------------------------------------------------------------

double gClock = 0.0;
// The time manager takes a plain function pointer, which can't capture anything, so the clock's
// value lives in a global.
double FakeClock() { return gClock; }

// Evaluates its root as an animation graph in its update step and keeps each frame's results.
class EvaluatingPlayer : public DirectorPlayer {
 public:
  EvaluatingPlayer() : DirectorPlayer(kMemBaseObject, CreationMode::Register) {}
  // Registers Step for stage 2, the stage the test runs by hand in each frame.
  void AddUpdateSteps(dynamic_array<DirectorUpdateStep>& steps) override { steps.push_back({&Step, 2}); }
  // Static, so it finds the player through each entry. The cast holds because this class adds the
  // step for its own players.
  static void Step(dynamic_array<DirectorRootEntry>& entries) {
    for (size_t i = 0; i < entries.size(); ++i) {
      auto* player = static_cast<EvaluatingPlayer*>(entries[i].player);
      // An unset onStep is empty, and calling it would throw.
      if (player->onStep) player->onStep(static_cast<AnimationPlayable*>(entries[i].root));
    }
  }
  std::function<void(AnimationPlayable*)> onStep;
};

TEST(AnimationGraphUnderDirector, AMixerOfTwoClipsGivesTheClipEvaluatorsBlendExactly) {
  TimeManager time(kMemBaseObject, CreationMode::Register);
  // Set back before ResetTime, so the manager starts from 0 whatever an earlier use left in the
  // global.
  gClock = 0.0;
  time.SetClock(&FakeClock);
  time.ResetTime(true);
  SetManagerInContext(kManagerSlotTimeManager, &time);

  Rig rig;
  AnimationClip* a = rig.AddClip({[](float t) { return std::sin(3 * t); }, [](float t) { return t * t; }}, {0, 1},
                                 0.0f, 1.0f);
  // Drives value 1 alone, while the first clip drives both. Value 0 thus collects a weight of 0.3,
  // and the rest has to come from the defaults.
  AnimationClip* b = rig.AddClip({[](float t) { return 2 - t; }}, {-1, 0}, 0.0f, 2.0f);
  rig.motions[0]->muscle->m_LoopTime = true;
  Nodes nodes;
  auto* mixer = nodes.Make<AnimationMixerPlayable>();
  auto* clipA = nodes.Make<AnimationClipPlayable>();
  auto* clipB = nodes.Make<AnimationClipPlayable>();
  clipA->SetClip(a);
  clipB->SetClip(b);
  clipB->m_ClipSpeed = 1;
  ASSERT_TRUE(AnimationPlayable::ConnectAnimation(clipA, mixer, -1));
  ASSERT_TRUE(AnimationPlayable::ConnectAnimation(clipB, mixer, -1));
  mixer->SetInputWeight(0, 0.3f);
  mixer->SetInputWeight(1, 0.7f);
  PrepareAnimationBindings(*mixer, rig.context);

  // The same evaluation by hand: each clip's time, its samples through its entry, the weighted blend.
  kinemo::memory::KinemoAllocator scratch(kMemTempAlloc);
  // Redoes the mixer's work from the clip evaluators: accumulate each clip at its weight, then
  // finish once. It leaves the playables untouched, so it can't disturb the run it is compared
  // with.
  auto expectedAt = [&](float timeA, float timeB, AnimationEvaluationOutput& expected) {
    kinemo::ValueArrayWeight* weights = kinemo::CreateValueArrayWeight(rig.layout.constant, scratch);
    AnimationEvaluationOutput* one = rig.Output();
    // Starts with nothing claimed, so that the mask ends up showing just what the two clips add.
    kinemo::ClearValueArrayMask(expected.m_ValueMask);
    const float times[] = {timeA, timeB};
    const float mix[] = {0.3f, 0.7f};
    for (int k = 0; k < 2; ++k) {
      const kinemo::ClipMuscleConstant& muscle = *rig.motions[size_t(k)]->muscle;
      const float length = muscle.m_StopTime - muscle.m_StartTime;
      float normalized = 0, whole = 0;
      // Takes the time as a fraction of the clip's length. For the looping 1 s clip a time of 1.25
      // s is 1.25 lengths and comes back as 0.25 s.
      const float clipTime = kinemo::ComputeClipTime(muscle.m_LoopTime, normalized, whole, times[k] < 0,
                                                     times[k] / length, muscle.m_StartTime, muscle.m_StopTime,
                                                     muscle.m_CycleOffset, 1.0f);
      // Samples and clip memory are made for each clip's own curves and given back to the same
      // scratch allocator within the round.
      kinemo::ClipOutput* samples = kinemo::CreateClipOutput(*muscle.m_Clip, scratch);
      kinemo::ClipMemory* memory = kinemo::CreateClipMemory(*muscle.m_Clip, uint32_t(rig.motions[size_t(k)]->curves.size()), scratch);
      kinemo::SampleClip(*muscle.m_Clip, clipTime, *memory, *samples);
      kinemo::ClipValuesToValueArray(*rig.defaults, *samples, rig.table[size_t(k)], 0, *one->m_Values,
                                     *one->m_ValueMask, 0);
      kinemo::ValueArrayBlendAccumulate(expected.m_Values, weights, expected.m_ValueMask, one->m_Values,
                                        one->m_ValueMask, mix[k]);
      kinemo::DestroyClipMemory(memory, scratch);
      kinemo::DestroyClipOutput(samples, scratch);
    }
    // Must follow both accumulations, since it settles each value by the total weight gathered and
    // fills in what is missing from the defaults.
    kinemo::ValueArrayBlendFinish(expected.m_Values, expected.m_ValueMask, weights, rig.defaults);
    kinemo::DestroyValueArrayWeight(weights, scratch);
  };

  EvaluatingPlayer player;
  AnimationEvaluationOutput* out = rig.Output();
  std::vector<double> frameSteps;
  int evaluations = 0;
  // Captures locals by reference, so the player has to stop before they go out of scope.
  player.onStep = [&](AnimationPlayable* root) {
    root->Evaluate(rig.context, rig.input, *out);
    ++evaluations;
  };
  player.Play(mixer, nullptr);
  DirectorManager& director = GetDirectorManager();
  float expectedTime = 0;
  // Frames of the time manager's longest step and less, past the looping clip's end.
  const double steps[] = {0.05, 0.05, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.016};
  for (double step : steps) {
    // The order matters: the clock moves, the time manager reads it, the director takes over the
    // new frame time, and then the stage evaluates with it.
    gClock += step;
    time.Update();
    director.AdvanceFrameTime();
    const FrameData& frame = player.GetGraphPlayer()->GetFrameData();
    // Added up in float step by step, as the clip does, so that the rounding agrees and the times
    // can be compared exactly.
    expectedTime += static_cast<float>(frame.time - frame.lastTime);
    director.RunStage(2);
    SCOPED_TRACE(testing::Message() << "clip time " << expectedTime);
    ASSERT_EQ(clipA->m_Time, expectedTime);
    AnimationEvaluationOutput* expected = rig.Output();
    expectedAt(expectedTime, expectedTime, *expected);
    for (int i = 0; i < 2; ++i) {
      // Compared without tolerance: both sides do the same arithmetic in the same order, so any
      // difference means that the graph took another path.
      EXPECT_EQ(out->m_Values->m_FloatValues[i], expected->m_Values->m_FloatValues[i]) << "value " << i;
      EXPECT_EQ(out->m_ValueMask->m_FloatValues[i], expected->m_ValueMask->m_FloatValues[i]);
    }
  }
  // One evaluation per frame: the stage neither skips the root nor runs it twice.
  EXPECT_EQ(evaluations, int(std::size(steps)));
  EXPECT_GT(clipA->m_Time, 1.0f) << "the looping clip wrapped at least once";
  player.Stop();
  director.RunStage(2);
  Playable::Disconnect(mixer, 0);
  // The time manager is a local of this test, so the context must let go of its address before the
  // test returns.
  SetManagerInContext(kManagerSlotTimeManager, nullptr);
}

}  // namespace animation_playable_test
