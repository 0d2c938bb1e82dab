// The controller playable over the data builder's "Striker" controller (Content/TestData/controllers.desc),
// loaded with its clip through the persistent manager: stepped frame by frame through a float crossing a
// threshold, a trigger, an interruption from any state, an exit time and a goto, its state records, mixer
// weights and parameters follow a table worked out by hand from the transition rules; its layer, goto and
// parameter requests answer their defaults, warnings and result codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Animation/Controllers/ControllerStandIn.h"
#include "Animation/StateMachineSupport.h"
#include "BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Foundation/LogCapture.h"
#include "ObjectTestHelpers.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Animation/BlendTreeSupport.h"
#include "Animation/MotionTestSupport.h"
#include "Runtime/Animation/Kinemo/AvatarRuntime.h"
#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace controller_playable_test {

uint32_t Hash(const char* name) { return CRC32End(CRC32Update(CRC32Begin(), name, std::strlen(name))); }

class ControllerPlayable : public files_test::PersistentManagerTest {
 protected:
  void SetUp() override {
    files_test::PersistentManagerTest::SetUp();
    // The baked files name each other relative to their folder.
    GetPersistentManager().SetDataFolder(build_paths::kTestDataDir);
    m_Controller =
        PPtr<AnimatorController>(GetPersistentManager().InstanceIDFromPathAndLocalID("controllers.assets", 2)).Get();
    ASSERT_NE(m_Controller, nullptr) << "run the build: it writes controllers.assets in " << build_paths::kTestDataDir;
    m_Playable = NewPlayable<AnimatorControllerPlayable>();
    m_Playable->SetController(m_Controller);
  }
  void TearDown() override {
    DestroyAnimationTree(m_Playable);
    files_test::PersistentManagerTest::TearDown();
  }
  // One frame of 0.125 s, as the director hands it.
  void Step() {
    FrameData frame;
    frame.updateID = ++m_Frame;
    frame.lastTime = (m_Frame - 1) * 0.125;
    frame.time = m_Frame * 0.125;
    m_Playable->PrepareFrame(frame);
  }
  // The weight of a layer mixer input, -1 when the slot is empty.
  static float SlotWeight(const Playable* node, int32_t slot) {
    return slot < node->GetInputCount() && node->GetInput(slot) != nullptr ? node->GetInputWeight(slot) : -1.0f;
  }

  AnimatorController* m_Controller = nullptr;
  AnimatorControllerPlayable* m_Playable = nullptr;
  int32_t m_Frame = 0;
};

TEST_F(ControllerPlayable, BuildsALayerMixerWithOneTwoSlotMixerPerLayer) {
  ASSERT_TRUE(m_Playable->IsReady());
  EXPECT_EQ(m_Playable->GetLayerCount(), 2);
  ASSERT_EQ(m_Playable->GetInputCount(), 1);
  AnimationLayerMixerPlayable* layers = m_Playable->GetLayerMixer();
  ASSERT_NE(layers, nullptr);
  ASSERT_EQ(layers->GetInputCount(), 2);
  for (int32_t l = 0; l < 2; ++l) {
    AnimationMixerPlayable* mixer = m_Playable->GetLayerMotionMixer(l);
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->GetInputCount(), 2);
    EXPECT_EQ(mixer->GetInput(0), nullptr);
    EXPECT_EQ(mixer->GetInputWeight(1), 1.0f);
  }
  EXPECT_FALSE(m_Playable->HasGraphChanged());
  // The clips come from the controller's list; the inputs are not asked.
  dynamic_array<AnimationClip*> clips(kMemTempAlloc);
  m_Playable->CollectClips(clips);
  ASSERT_EQ(clips.size(), 1u);
  ASSERT_NE(clips[0], nullptr);
  EXPECT_EQ(clips[0]->GetPlayDuration(), 1.5f);
}

TEST_F(ControllerPlayable, SteppedFrameByFrameFollowsTheTransitionRules) {
  const uint32_t idle = Hash("Idle"), run = Hash("Run"), kick = Hash("Kick"), fall = Hash("Fall");
  const uint32_t speed = Hash("Speed"), shoot = Hash("Shoot"), tackle = Hash("Tackle");
  enum Action { kNone, kSpeedUp, kShoot, kTackle, kGetUp, kGoto, kWeights };
  // After each frame: current state and normalized time, next state (0: none) and time, the base
  // layer's current and next slot weights (-1: empty slot), the second layer's weight, the trigger and
  // the state left last (0: none yet). A frame is 0.125 s, every state lasts the clip's 1.5 s (1/12 of a
  // pass per frame).
  struct Row {
    Action before;
    uint32_t current;
    float currentTime;
    uint32_t next;
    float nextTime;
    float currentWeight, nextWeight;
    float upperWeight;
    bool shoot;
    uint32_t exited;
  };
  constexpr float u = 1.0f / 12;
  const Row rows[] = {
      {kNone, idle, u, 0, 0, 1, -1, 0.5f, false, 0},
      // Speed 1 > 0.5: to Run over a quarter of Idle.
      {kSpeedUp, idle, 2 * u, run, 0, 1, 0, 0.5f, false, 0},
      // Layer 0 weighs 1 whatever its entry says; layer 1 follows its own.
      {kWeights, idle, 3 * u, run, u, 2.0f / 3, 1.0f / 3, 0.8f, false, 0},
      {kNone, idle, 4 * u, run, 2 * u, 1.0f / 3, 2.0f / 3, 0.8f, false, 0},
      {kNone, run, 3 * u, 0, 0, 0, 1, 0.8f, false, idle},
      // The trigger starts the fixed 0.25 s transition to Kick and is consumed.
      {kShoot, run, 4 * u, kick, 0, 1, 0, 0.8f, false, idle},
      {kNone, run, 5 * u, kick, u, 0.5f, 0.5f, 0.8f, false, idle},
      // From any state, Tackle interrupts: the blend so far freezes into a pose, Fall comes in 0.1 s.
      {kTackle, run, 6 * u, fall, 0, 1, 0, 0.8f, false, idle},
      {kNone, fall, u, 0, 0, 0, 1, 0.8f, false, run},
      {kGetUp, fall, 2 * u, 0, 0, 1, -1, 0.8f, false, run},
      {kNone, fall, 3 * u, 0, 0, 1, -1, 0.8f, false, run},
      {kNone, fall, 4 * u, 0, 0, 1, -1, 0.8f, false, run},
      {kNone, fall, 5 * u, 0, 0, 1, -1, 0.8f, false, run},
      // Exit time 0.45 passed by 0.05: Idle starts 0.05 in, the transition a fifth done.
      {kNone, fall, 6 * u, idle, 0.05f, 0.8f, 0.2f, 0.8f, false, run},
      {kNone, fall, 7 * u, idle, 0.05f + u, 1 - (0.2f + 4 * u), 0.2f + 4 * u, 0.8f, false, run},
      // A goto to Kick at 0.25 over 0.4 of Fall interrupts the running transition.
      {kGoto, fall, 8 * u, kick, 0.25f, 1 - u / 0.4f, u / 0.4f, 0.8f, false, run},
      {kNone, fall, 8 * u, kick, 0.25f + u, 1 - 2 * u / 0.4f, 2 * u / 0.4f, 0.8f, false, run},
      {kNone, fall, 8 * u, kick, 0.25f + 2 * u, 1 - 3 * u / 0.4f, 3 * u / 0.4f, 0.8f, false, run},
      {kNone, fall, 8 * u, kick, 0.25f + 3 * u, 1 - 4 * u / 0.4f, 4 * u / 0.4f, 0.8f, false, run},
      {kNone, kick, 0.25f + 4 * u, 0, 0, 0, 1, 0.8f, false, fall},
      {kNone, kick, 0.25f + 5 * u, 0, 0, 1, -1, 0.8f, false, fall},
  };
  AnimationLayerMixerPlayable* layers = m_Playable->GetLayerMixer();
  AnimationMixerPlayable* base = m_Playable->GetLayerMotionMixer(0);
  ASSERT_NE(layers, nullptr);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(m_Playable->SetFloat(speed, 0.0f), kParameterDone);
  int frame = 0;
  for (const Row& row : rows) {
    ++frame;
    SCOPED_TRACE("frame " + std::to_string(frame));
    switch (row.before) {
      case kSpeedUp: EXPECT_EQ(m_Playable->SetFloat(speed, 1.0f), kParameterDone); break;
      case kShoot: EXPECT_EQ(m_Playable->SetTrigger(shoot), kParameterDone); break;
      case kTackle: EXPECT_EQ(m_Playable->SetBool(tackle, true), kParameterDone); break;
      case kGetUp: EXPECT_EQ(m_Playable->SetBool(tackle, false), kParameterDone); break;
      case kGoto: EXPECT_TRUE(m_Playable->GotoState(0, kick, 0.25f, 0.4f, 0.0f)); break;
      case kWeights:
        m_Playable->SetLayerWeight(0, 0.25f);
        m_Playable->SetLayerWeight(1, 0.8f);
        break;
      case kNone: break;
    }
    Step();
    kinemo::AnimatorStateInfo info{};
    ASSERT_TRUE(m_Playable->GetAnimatorStateInfo(0, 0, info));
    EXPECT_EQ(static_cast<uint32_t>(info.m_Name), row.current);
    EXPECT_NEAR(info.m_NormalizedTime, row.currentTime, 1e-5f);
    EXPECT_EQ(info.m_Length, 1.5f);
    EXPECT_EQ(m_Playable->IsInTransition(0), row.next != 0);
    kinemo::AnimatorStateInfo next{};
    EXPECT_EQ(m_Playable->GetAnimatorStateInfo(0, 1, next), row.next != 0);
    if (row.next != 0) {
      EXPECT_EQ(static_cast<uint32_t>(next.m_Name), row.next);
      EXPECT_NEAR(next.m_NormalizedTime, row.nextTime, 1e-5f);
    }
    EXPECT_NEAR(SlotWeight(base, 0), row.currentWeight, 1e-5f);
    EXPECT_NEAR(SlotWeight(base, 1), row.nextWeight, 1e-5f);
    EXPECT_EQ(layers->GetInputWeight(0), 1.0f);
    EXPECT_NEAR(layers->GetInputWeight(1), row.upperWeight, 1e-6f);
    bool shot = true;
    EXPECT_EQ(m_Playable->GetBool(shoot, shot), kParameterDone);
    EXPECT_EQ(shot, row.shoot);
    kinemo::AnimatorStateInfo exited{};
    if (row.exited != 0) {
      ASSERT_TRUE(m_Playable->GetAnimatorStateInfo(0, 2, exited));
      EXPECT_EQ(static_cast<uint32_t>(exited.m_Name), row.exited);
      EXPECT_EQ(exited.m_NormalizedTime, 1.0f);
    }
    // The current state's clip plays at the state's time; a frozen blend has no clip of its own. Until
    // the next step moves it, a state that a transition just ended in still plays in the next slot.
    const bool moving = m_Playable->GetStateMachineMemory(0)->m_PromotePending;
    EXPECT_EQ(moving, row.nextWeight == 1.0f);
    auto* stateMixer = dynamic_cast<AnimationMixerPlayable*>(base->GetInput(moving ? 1 : 0));
    ASSERT_NE(stateMixer, nullptr);
    if (dynamic_cast<AnimationPosePlayable*>(stateMixer) == nullptr) {
      ASSERT_EQ(stateMixer->GetInputCount(), 1);
      auto* clip = dynamic_cast<AnimationClipPlayable*>(stateMixer->GetInput(0));
      ASSERT_NE(clip, nullptr);
      EXPECT_NEAR(clip->m_Time, row.currentTime * 1.5f, 1e-5f);
    }
  }
}

TEST_F(ControllerPlayable, StateInfoHoldsItsNineFieldsInOrder) {
  static_assert(offsetof(kinemo::AnimatorStateInfo, m_Name) == 0);
  static_assert(offsetof(kinemo::AnimatorStateInfo, m_Path) == 4);
  static_assert(offsetof(kinemo::AnimatorStateInfo, m_FullPath) == 8);
  static_assert(offsetof(kinemo::AnimatorStateInfo, m_NormalizedTime) == 12);
  static_assert(offsetof(kinemo::AnimatorStateInfo, m_Length) == 16);
  static_assert(offsetof(kinemo::AnimatorStateInfo, m_Speed) == 20);
  static_assert(offsetof(kinemo::AnimatorStateInfo, m_SpeedMultiplier) == 24);
  static_assert(offsetof(kinemo::AnimatorStateInfo, m_Tag) == 28);
  static_assert(offsetof(kinemo::AnimatorStateInfo, m_Loop) == 32);
  Step();
  Step();
  kinemo::AnimatorStateInfo info;
  std::memset(&info, 0xAB, sizeof info);
  ASSERT_TRUE(m_Playable->GetAnimatorStateInfo(1, 0, info));
  EXPECT_EQ(static_cast<uint32_t>(info.m_Name), Hash("Aim"));
  EXPECT_EQ(static_cast<uint32_t>(info.m_Path), Hash("Upper.Aim"));
  EXPECT_EQ(static_cast<uint32_t>(info.m_FullPath), Hash("Upper/Aim"));
  EXPECT_FLOAT_EQ(info.m_NormalizedTime, 2.0f / 12);
  EXPECT_EQ(info.m_Length, 1.5f);
  EXPECT_EQ(info.m_Speed, 1.0f);
  EXPECT_EQ(info.m_SpeedMultiplier, 1.0f);
  EXPECT_EQ(info.m_Tag, 0);
  EXPECT_EQ(info.m_Loop, 0);
  // No transition runs: there is no next state; an index past the states fills nothing.
  EXPECT_FALSE(m_Playable->GetAnimatorStateInfo(1, 1, info));
  EXPECT_FALSE(m_Playable->FillStateInfo(0, 4, info));
  EXPECT_FALSE(m_Playable->FillStateInfo(0, -1, info));
}

TEST_F(ControllerPlayable, ParameterRequestsAnswerTheirResultCodes) {
  const uint32_t speed = Hash("Speed"), shoot = Hash("Shoot"), tackle = Hash("Tackle");
  float f = 7;
  int32_t i = 7;
  bool b = true;
  EXPECT_EQ(m_Playable->SetFloat(speed, 0.75f), kParameterDone);
  EXPECT_EQ(m_Playable->GetFloat(speed, f), kParameterDone);
  EXPECT_EQ(f, 0.75f);
  // Another type: 2 and the out value zeroed; no such ID: 4.
  EXPECT_EQ(m_Playable->GetInteger(speed, i), kParameterWrongType);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(m_Playable->SetInteger(speed, 3), kParameterWrongType);
  EXPECT_EQ(m_Playable->GetFloat(tackle, f), kParameterWrongType);
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(m_Playable->GetBool(Hash("Nothing"), b), kParameterNotFound);
  EXPECT_FALSE(b);
  EXPECT_EQ(m_Playable->SetFloat(Hash("Nothing"), 1), kParameterNotFound);
  // Bool operations take triggers too.
  EXPECT_EQ(m_Playable->SetTrigger(shoot), kParameterDone);
  EXPECT_EQ(m_Playable->GetBool(shoot, b), kParameterDone);
  EXPECT_TRUE(b);
  EXPECT_EQ(m_Playable->ResetTrigger(shoot), kParameterDone);
  EXPECT_EQ(m_Playable->GetBool(shoot, b), kParameterDone);
  EXPECT_FALSE(b);

  // Without a controller every request answers 8 and the layer queries their defaults, silently.
  LogCapture log;
  m_Playable->SetController(nullptr);
  EXPECT_FALSE(m_Playable->IsReady());
  EXPECT_EQ(m_Playable->GetInputCount(), 0);
  f = 7;
  EXPECT_EQ(m_Playable->GetFloat(speed, f), kParameterNoController);
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(m_Playable->SetBool(tackle, true), kParameterNoController);
  EXPECT_EQ(m_Playable->GetLayerCount(), 0);
  EXPECT_EQ(m_Playable->GetLayerWeight(0), 1.0f);
  EXPECT_EQ(m_Playable->GetLayerWeight(1), 0.0f);
  EXPECT_FALSE(m_Playable->GotoState(0, Hash("Idle"), 0, 0, 0));
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ControllerPlayable, AParameterACurveDrivesRefusesToBeSet) {
  kinemo::AnimationSet* set = m_Controller->GetAnimationSet();
  ASSERT_NE(set, nullptr);
  ASSERT_NE(set->m_ValueMap, nullptr);
  // Speed is parameter 0; let an evaluated value drive it.
  const int32_t saved = set->m_ValueMap[0];
  set->m_ValueMap[0] = 0;
  float f = 7;
  EXPECT_EQ(m_Playable->SetFloat(Hash("Speed"), 0.9f), kParameterDrivenByCurve);
  EXPECT_EQ(m_Playable->GetFloat(Hash("Speed"), f), kParameterDone);
  EXPECT_EQ(f, 0.0f);
  set->m_ValueMap[0] = saved;
}

TEST_F(ControllerPlayable, LayerAndGotoRequestsWarnAndAskForNothing) {
  struct Case {
    const char* name;
    int32_t layer;
    uint32_t state;
    bool accepted;
    int32_t resolvedLayer;
    std::vector<std::string> warnings;  // in order
  };
  const Case cases[] = {
      {"a layer past the layers", 2, Hash("Idle"), false, 2, {"Invalid Layer Index '2'"}},
      {"a negative layer", -2, Hash("Idle"), false, -2, {"Invalid Layer Index '-2'"}},
      {"layer -1 and state 0 is layer 0", -1, 0, true, 0, {}},
      {"layer -1 finds the first layer that has it", -1, Hash("Aim"), true, 1, {}},
      {"layer -1 and no layer has it", -1, Hash("Nowhere"), false, -1,
       {"Animator.GotoState: State could not be found", "Invalid Layer Index '-1'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    int32_t layer = c.layer;
    uint32_t state = c.state;
    EXPECT_EQ(m_Playable->ResolveGotoState(layer, state), c.accepted);
    EXPECT_EQ(layer, c.resolvedLayer);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), c.warnings.size());
    for (size_t w = 0; w < entries.size(); ++w) EXPECT_NE(entries[w].text.find(c.warnings[w]), std::string::npos);
  }
  LogCapture log;
  EXPECT_EQ(m_Playable->GetLayerWeight(5), 0.0f);
  EXPECT_TRUE(log.Contains("Invalid Layer Index '5'"));
  kinemo::AnimatorStateInfo info{};
  EXPECT_FALSE(m_Playable->GetAnimatorStateInfo(7, 0, info));
  m_Playable->SetLayerWeight(9, 0.3f);
  EXPECT_EQ(m_Playable->GetLayerWeight(1), 0.5f);
}

TEST_F(ControllerPlayable, GotoWithoutTimeRestartsOnlyAnotherState) {
  Step();
  Step();
  const float inf = std::numeric_limits<float>::infinity();
  // Idle plays already: nothing is asked, the next step only advances it.
  EXPECT_TRUE(m_Playable->GotoState(0, Hash("Base/Idle"), -inf, 0, 0));
  Step();
  EXPECT_FALSE(m_Playable->IsInTransition(0));
  kinemo::AnimatorStateInfo info{};
  ASSERT_TRUE(m_Playable->GetAnimatorStateInfo(0, 0, info));
  EXPECT_NEAR(info.m_NormalizedTime, 3.0f / 12, 1e-6f);
  // Another state starts from its beginning at once (a transition of length 0 ends in its first step).
  EXPECT_TRUE(m_Playable->GotoState(0, Hash("Kick"), -inf, 0, 0));
  Step();
  ASSERT_TRUE(m_Playable->GetAnimatorStateInfo(0, 0, info));
  EXPECT_EQ(static_cast<uint32_t>(info.m_Name), Hash("Kick"));
  EXPECT_NEAR(info.m_NormalizedTime, 0.0f, 1e-6f);
  EXPECT_FALSE(m_Playable->IsInTransition(0));
}
}  // namespace controller_playable_test

namespace controller_playable_test {

// Made by the class registry, in the alignment the class asks for.
MonoBehaviour* MakeBehaviour() {
  return static_cast<MonoBehaviour*>(
      ProduceObject(MonoBehaviour::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
}

class ControllerPlayableStandIn : public ::testing::Test {
 protected:
  void TearDown() override {
    if (playable != nullptr) DestroyAnimationTree(playable);
  }
  void Play() {
    playable = NewPlayable<AnimatorControllerPlayable>();
    playable->SetController(&controller);
  }
  kinemo::memory::ChainedAllocator constants;
  ControllerStandIn controller;
  AnimatorControllerPlayable* playable = nullptr;
};

TEST_F(ControllerPlayableStandIn, GotoRefusesSynchronisedLayersAndMachinesPastTheCount) {
  kinemo_test::MachineSpec machine;
  machine.states.resize(2);
  machine.states[0].id = 11;
  machine.states[1].id = 22;
  machine.motionSets = 2;
  // Layer 1 plays machine 0 through motion set 1; layer 2 names a machine the controller lacks.
  controller.constant = BuildController(constants, {machine}, {{0, 0, 1}, {0, 1, 1}, {7, 0, 1}}, {});
  Play();
  struct Case {
    const char* name;
    int32_t layer;
    uint32_t state;
    bool accepted;
    const char* warning;  // "" for none
  };
  const Case cases[] = {
      {"the owning layer", 0, 22, true, ""},
      {"a synchronised layer", 1, 22, false, "Calling Animator.GotoState on Synchronize layer"},
      {"a machine past the count", 2, 22, false, "Animator.GotoState: Cannot find statemachine"},
      // The search skips synchronised layers and finds the owner.
      {"any layer", -1, 22, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    EXPECT_EQ(playable->GotoState(c.layer, c.state, 0.5f, 0, 0), c.accepted);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), c.warning[0] == '\0' ? 0u : 1u);
    if (!entries.empty()) {
      EXPECT_NE(entries[0].text.find(c.warning), std::string::npos);
    }
  }
  // The accepted goto is carried out by the next step; without a duration it ends there.
  playable->StepStateMachines(0.0f);
  EXPECT_FALSE(playable->IsInTransition(0));
  kinemo::AnimatorStateInfo info{};
  ASSERT_TRUE(playable->GetAnimatorStateInfo(0, 0, info));
  EXPECT_EQ(info.m_Name, 22);
  EXPECT_EQ(info.m_NormalizedTime, 0.5f);
}

TEST_F(ControllerPlayableStandIn, ASynchronisedLayerWeighsItsOwnWeightAndOnlyLayerZeroIsAlwaysWhole) {
  kinemo_test::MachineSpec machine;
  machine.states.resize(1);
  machine.states[0].id = 11;
  machine.motionSets = 2;
  controller.constant = BuildController(constants, {machine}, {{0, 0, 0.25f}, {0, 1, 0.6f}}, {});
  Play();
  playable->StepStateMachines(0.1f);
  AnimationLayerMixerPlayable* layers = playable->GetLayerMixer();
  ASSERT_NE(layers, nullptr);
  EXPECT_EQ(layers->GetInputWeight(0), 1.0f);
  // The state has no motion in set 1: its auto weight is 0, and so the layer's.
  EXPECT_EQ(layers->GetInputWeight(1), 0.0f);
  EXPECT_EQ(playable->GetLayerWeight(0), 0.25f);
  EXPECT_EQ(playable->GetLayerWeight(1), 0.6f);
}

TEST_F(ControllerPlayableStandIn, TriggersAreConsumedOnlyAfterEveryMachineStepped) {
  constexpr uint32_t kTrigger = 99;
  // Both machines leave state 0 on the trigger: the first to consume it must not hide it from the second.
  kinemo_test::MachineSpec machine;
  machine.states.resize(2);
  machine.states[0].id = 11;
  machine.states[1].id = 22;
  machine.states[0].transitions.push_back(kinemo_test::TransitionSpec{{{kinemo::kConditionIf, kTrigger, 0}}, 1});
  controller.constant =
      BuildController(constants, {machine, machine}, {{0, 0, 1}, {1, 0, 1}}, {{kTrigger, kinemo::kTriggerType}});
  Play();
  ASSERT_EQ(playable->SetTrigger(kTrigger), kParameterDone);
  playable->StepStateMachines(0.1f);
  EXPECT_TRUE(playable->IsInTransition(0));
  EXPECT_TRUE(playable->IsInTransition(1));
  bool set = true;
  EXPECT_EQ(playable->GetBool(kTrigger, set), kParameterDone);
  EXPECT_FALSE(set);
}

TEST_F(ControllerPlayableStandIn, BehavioursWithoutTheSharedAttributeAreClonedPerAnimatorAndDestroyedOnRelease) {
  kinemo_test::MachineSpec machine;
  machine.states.resize(1);
  controller.constant = BuildController(constants, {machine}, {{0, 0, 1}}, {});
  auto* behaviour = MakeBehaviour();
  behaviour->SetName("Cheer");
  controller.behaviours.push_back(PPtr<MonoBehaviour>(behaviour->GetInstanceID()));
  // A behaviour that is gone stays listed as it was.
  controller.behaviours.push_back(PPtr<MonoBehaviour>(behaviour->GetInstanceID() + 100000));
  Play();
  // Behaviours without a script warn when their copies wake.
  LogCapture quiet;
  auto* owner = MakeBehaviour();
  AnimatorControllerPlayable* second = NewPlayable<AnimatorControllerPlayable>();
  second->SetController(&controller);
  playable->StartBehaviours(owner);
  second->StartBehaviours(owner);
  ASSERT_TRUE(playable->HasBehaviours());
  uint32_t count = 0;
  const int32_t* ids = playable->GetBehaviours(count);
  ASSERT_EQ(count, 2u);
  uint32_t secondCount = 0;
  const int32_t* secondIDs = second->GetBehaviours(secondCount);
  ASSERT_EQ(secondCount, 2u);
  EXPECT_EQ(ids[1], behaviour->GetInstanceID() + 100000);
  auto* clone = dynamic_cast<MonoBehaviour*>(PPtr<Object>(ids[0]).Resolve());
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, behaviour);
  EXPECT_NE(secondIDs[0], ids[0]);
  EXPECT_STREQ(clone->GetName(), "Cheer(Clone)");
  EXPECT_EQ(clone->GetHideFlags(), 61);
  EXPECT_EQ(playable->GetBehaviourRelay().owner, owner);
  EXPECT_EQ(playable->GetBehaviourRelay().controllerHandle, playable);
  // Once only.
  playable->StartBehaviours(owner);
  playable->GetBehaviours(count);
  EXPECT_EQ(count, 2u);

  const int32_t cloneID = ids[0];
  playable->ReleaseBehaviours();
  EXPECT_FALSE(playable->HasBehaviours());
  EXPECT_EQ(PPtr<Object>(cloneID).Resolve(), nullptr);
  EXPECT_EQ(PPtr<Object>(behaviour->GetInstanceID()).Resolve(), behaviour);
  second->ReleaseBehaviours();
  DestroyAnimationTree(second);
  DestroySingleObject(owner);
  DestroySingleObject(behaviour);
}

// Each state plays a clip of its own whose one float reads 10 x the state's index plus the clip's time
// (1 s long, so a clip's time is its state's normalized time); the evaluated value shows the blend.
TEST_F(ControllerPlayableStandIn, AnInterruptedBlendHoldsThePoseItShowedWhileTheNewTransitionRuns) {
  constexpr uint32_t kKick = 1, kFall = 2;
  kinemo_test::MachineSpec machine;
  machine.states.resize(3);
  for (uint32_t k = 0; k < 3; ++k) machine.states[k].id = 100 + k;
  kinemo_test::TransitionSpec kick{{{kinemo::kConditionIf, kKick, 0}}, 1, 0.5f};
  kick.interruption = kinemo::kInterruptionSource;
  machine.states[0].transitions.push_back(kick);
  machine.anyState.push_back(kinemo_test::TransitionSpec{{{kinemo::kConditionIf, kFall, 0}}, 2, 0.25f});
  controller.constant = BuildController(constants, {machine}, {{0, 0, 1}},
                                        {{kKick, kinemo::kTriggerType}, {kFall, kinemo::kBoolType}});
  ClipRig rig;
  rig.GiveStatesClips(*controller.constant->m_StateMachineArray[0], constants, controller);
  Play();
  kinemo::memory::KinemoAllocator allocator(kMemAnimation);
  AnimationEvaluationContext& context = rig.context;
  AnimationEvaluationInput& input = rig.input;
  kinemo::AnimationEvaluationOutput* output = rig.Output(allocator);
  struct Row {
    uint32_t set;  // 0, or the parameter set before the frame
    float value;
  };
  // Frames of 0.125 s. The kick blends state 0 into state 1 over half of state 0; the fall interrupts it
  // from any state: the blend as it showed on frame 3 freezes and fades into state 2 over a quarter.
  const Row rows[] = {
      {0, 0.125f},
      {kKick, 0.25f},
      {0, 0.75f * 0.375f + 0.25f * 10.125f},
      {kFall, 0.75f * 0.375f + 0.25f * 10.125f},
      {0, 0.5f * (0.75f * 0.375f + 0.25f * 10.125f) + 0.5f * 20.125f},
      {0, 20.25f},
      {0, 20.375f},
  };
  int frame = 0;
  for (const Row& row : rows) {
    ++frame;
    SCOPED_TRACE("frame " + std::to_string(frame));
    if (row.set != 0) {
      ASSERT_EQ(playable->SetBool(row.set, true), kParameterDone);
    }
    playable->StepStateMachines(0.125f);
    PrepareAnimationBindings(*playable, context);
    playable->PrepareEvaluation(context, nullptr);
    playable->Evaluate(context, input, *output);
    EXPECT_NEAR(output->m_Values->m_FloatValues[0], row.value, 1e-4f);
  }
  kinemo::DestroyAnimationEvaluationOutput(output, allocator);
  DestroyAnimationTree(playable);
  playable = nullptr;
}

TEST_F(ControllerPlayableStandIn, AStateKeepsItsBlendAndEventFlagsWhileNothingMovesAndFollowsEveryChange) {
  constexpr uint32_t kBlend = 5, kOther = 6, kGo = 7, kBack = 8;
  kinemo_test::MachineSpec machine;
  machine.states.resize(2);
  machine.states[0].id = 11;
  machine.states[1].id = 22;
  machine.states[0].transitions.push_back(kinemo_test::TransitionSpec{{{kinemo::kConditionIf, kGo, 0}}, 1, 0.0f});
  machine.states[1].transitions.push_back(kinemo_test::TransitionSpec{{{kinemo::kConditionIf, kBack, 0}}, 0, 0.0f});
  controller.constant = BuildController(constants, {machine}, {{0, 0, 1}},
                                        {{kBlend, kinemo::kFloatType},
                                         {kOther, kinemo::kFloatType},
                                         {kGo, kinemo::kTriggerType},
                                         {kBack, kinemo::kTriggerType}});
  ClipRig rig;
  kinemo::StateMachineConstant& constant = *controller.constant->m_StateMachineArray[0];
  rig.GiveStatesClips(constant, constants, controller);
  // State 11 blends clip 0 (threshold 0) into clip 1 (threshold 1) by kBlend; state 22 plays clip 1.
  kinemo_test::NodeSpec root;
  root.kind = kinemo::kBlend1d;
  root.x = kBlend;
  root.children = {1, 2};
  root.thresholds = {0, 1};
  constant.m_StateConstantArray[0]->m_BlendTreeConstantArray[0].Set(
      kinemo_test::BuildTree(constants, {root, kinemo_test::Leaf(0), kinemo_test::Leaf(1)}));
  Play();
  enum Action { kNone, kSetBlend, kSetOther, kLengthen, kTrigger };
  struct Row {
    const char* name;
    Action action;
    uint32_t parameter;
    float value;
    uint32_t state;
    std::vector<float> weights;  // of the state's clip inputs
    float length;                // the state's duration: its clips' lengths by their weights
    std::vector<int32_t> flags;  // the clips' event flags: 25 starts, 28 plays on, 128 not set
  };
  const Row rows[] = {
      {"a blend", kSetBlend, kBlend, 0.25f, 11, {0.75f, 0.25f}, 1, {28, 28}},
      {"the same frame again", kNone, 0, 0, 11, {0.75f, 0.25f}, 1, {28, 28}},
      {"a float the tree does not read", kSetOther, kOther, 0.9f, 11, {0.75f, 0.25f}, 1, {28, 28}},
      // A clip that lost its weight is not set, though it played on in the last step.
      {"the blend moves", kSetBlend, kBlend, 1, 11, {0, 1}, 1, {128, 28}},
      {"clip 1 grows to 2 s", kLengthen, 1, 2, 11, {0, 1}, 2, {128, 28}},
      {"the blend moves again", kSetBlend, kBlend, 0.5f, 11, {0.5f, 0.5f}, 1.5f, {28, 28}},
      {"off to the other state", kTrigger, kGo, 0, 22, {1}, 2, {25}},
      {"back to a fresh sub-graph", kTrigger, kBack, 0, 11, {0.5f, 0.5f}, 1.5f, {25, 25}},
      {"resting there", kNone, 0, 0, 11, {0.5f, 0.5f}, 1.5f, {28, 28}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    switch (row.action) {
      case kSetBlend:
      case kSetOther: ASSERT_EQ(playable->SetFloat(row.parameter, row.value), kParameterDone); break;
      case kLengthen: rig.motions[row.parameter]->muscle->m_StopTime = row.value; break;
      case kTrigger: ASSERT_EQ(playable->SetTrigger(row.parameter), kParameterDone); break;
      case kNone: break;
    }
    playable->StepStateMachines(0.125f);
    kinemo::AnimatorStateInfo info{};
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, 0, info));
    EXPECT_EQ(info.m_Name, static_cast<int32_t>(row.state));
    EXPECT_FLOAT_EQ(info.m_Length, row.length);
    // A transition that ended in this step leaves its state in the next slot until the next step.
    const bool moving = playable->GetStateMachineMemory(0)->m_PromotePending;
    AnimationMixerPlayable* base = playable->GetLayerMotionMixer(0);
    ASSERT_NE(base, nullptr);
    AnimationPlayable* slot = base->GetAnimationInput(moving ? 1 : 0);
    AnimationMixerPlayable* state = slot != nullptr ? slot->AsMixer() : nullptr;
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->GetInputCount(), static_cast<int32_t>(row.weights.size()));
    for (size_t j = 0; j < row.weights.size(); ++j) {
      EXPECT_FLOAT_EQ(state->GetInputWeight(static_cast<int32_t>(j)), row.weights[j]) << "input " << j;
      AnimationPlayable* input = state->GetAnimationInput(static_cast<int32_t>(j));
      AnimationClipPlayable* clip = input != nullptr ? input->AsClip() : nullptr;
      ASSERT_NE(clip, nullptr);
      EXPECT_EQ(clip->m_EventFlags, row.flags[j]) << "input " << j;
    }
  }
}

}  // namespace controller_playable_test

namespace controller_playable_test {

// A state at rest steps from what it recorded of its sub-graph; a script that rewires or re-weighs that
// sub-graph between steps must still see every clip it left there advanced, and none it took away.
TEST_F(ControllerPlayableStandIn, ARestingStateFollowsItsSubGraphWhenAScriptRewiresIt) {
  constexpr uint32_t kBlend = 5;
  enum Action { kDestroyInput, kReplaceInput, kZeroWeight };
  struct Case {
    const char* name;
    Action action;
    std::vector<int32_t> flags;  // of the clips left on the state's inputs, -1 for an empty slot
  };
  const Case cases[] = {
      {"a clip destroyed", kDestroyInput, {28, -1}},
      {"a clip replaced by a fresh one", kReplaceInput, {28, 28}},
      {"a clip's weight set to 0", kZeroWeight, {128, 28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kinemo::memory::ChainedAllocator caseConstants;
    ControllerStandIn caseController;
    kinemo_test::MachineSpec machine;
    machine.states.resize(2);
    machine.states[0].id = 11;
    machine.states[1].id = 22;
    caseController.constant =
        BuildController(caseConstants, {machine}, {{0, 0, 1}}, {{kBlend, kinemo::kFloatType}});
    ClipRig rig;
    kinemo::StateMachineConstant& constant = *caseController.constant->m_StateMachineArray[0];
    rig.GiveStatesClips(constant, caseConstants, caseController);
    kinemo_test::NodeSpec root;
    root.kind = kinemo::kBlend1d;
    root.x = kBlend;
    root.children = {1, 2};
    root.thresholds = {0, 1};
    constant.m_StateConstantArray[0]->m_BlendTreeConstantArray[0].Set(
        kinemo_test::BuildTree(caseConstants, {root, kinemo_test::Leaf(0), kinemo_test::Leaf(1)}));
    auto* subject = NewPlayable<AnimatorControllerPlayable>();
    subject->SetController(&caseController);
    ASSERT_EQ(subject->SetFloat(kBlend, 0.5f), kParameterDone);
    for (int f = 0; f < 3; ++f) subject->StepStateMachines(0.125f);
    AnimationPlayable* slot = subject->GetLayerMotionMixer(0)->GetAnimationInput(0);
    AnimationMixerPlayable* state = slot != nullptr ? slot->AsMixer() : nullptr;
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->GetInputCount(), 2);
    switch (c.action) {
      case kDestroyInput: DestroyAnimationTree(state->GetAnimationInput(1)); break;
      case kReplaceInput: {
        AnimationPlayable* old = state->GetAnimationInput(1);
        AnimationPlayable::DisconnectAnimation(state, 1);
        DestroyAnimationTree(old);
        auto* fresh = NewPlayable<AnimationClipPlayable>();
        fresh->SetClip(rig.clips[1]);
        ASSERT_TRUE(AnimationPlayable::ConnectAnimation(fresh, state, 1));
        break;
      }
      case kZeroWeight: state->SetInputWeight(0, 0.0f); break;
    }
    subject->StepStateMachines(0.125f);
    kinemo::AnimatorStateInfo info{};
    ASSERT_TRUE(subject->GetAnimatorStateInfo(0, 0, info));
    // Both clips last 1 s: four steps of 0.125 s reach half the state.
    EXPECT_FLOAT_EQ(info.m_NormalizedTime, 0.5f);
    for (int32_t j = 0; j < 2; ++j) {
      AnimationPlayable* input = state->GetAnimationInput(j);
      AnimationClipPlayable* clip = input != nullptr ? input->AsClip() : nullptr;
      if (c.flags[static_cast<size_t>(j)] == -1) {
        EXPECT_EQ(clip, nullptr) << "input " << j;
        continue;
      }
      ASSERT_NE(clip, nullptr) << "input " << j;
      EXPECT_EQ(clip->m_EventFlags, c.flags[static_cast<size_t>(j)]) << "input " << j;
      EXPECT_FLOAT_EQ(clip->m_Time, 0.5f) << "input " << j;
      EXPECT_FLOAT_EQ(clip->m_PreviousTime, 0.375f) << "input " << j;
      EXPECT_FLOAT_EQ(clip->m_StateInfo.m_NormalizedTime, 0.5f) << "input " << j;
    }
    DestroyAnimationTree(subject);
  }
}

}  // namespace controller_playable_test

namespace controller_playable_test {

// The blend a state keeps is weighed anew only when a float its tree reads moves. The probe is a weight a
// script set on the state mixer: a step that weighs the tree again puts the tree's weight back.
TEST_F(ControllerPlayableStandIn, AStateWeighsItsTreeAgainOnlyWhenAFloatTheTreeReadsMoves) {
  constexpr uint32_t kOther = 4, kBlend = 5;
  kinemo_test::MachineSpec machine;
  machine.states.resize(2);
  machine.states[0].id = 11;
  machine.states[1].id = 22;
  controller.constant = BuildController(constants, {machine}, {{0, 0, 1}},
                                        {{kOther, kinemo::kFloatType}, {kBlend, kinemo::kFloatType}});
  ClipRig rig;
  kinemo::StateMachineConstant& constant = *controller.constant->m_StateMachineArray[0];
  rig.GiveStatesClips(constant, constants, controller);
  kinemo_test::NodeSpec root;
  root.kind = kinemo::kBlend1d;
  root.x = kBlend;
  root.children = {1, 2};
  root.thresholds = {0, 1};
  constant.m_StateConstantArray[0]->m_BlendTreeConstantArray[0].Set(
      kinemo_test::BuildTree(constants, {root, kinemo_test::Leaf(0), kinemo_test::Leaf(1)}));
  Play();
  ASSERT_EQ(playable->SetFloat(kBlend, 0.25f), kParameterDone);
  playable->StepStateMachines(0.125f);
  AnimationPlayable* slot = playable->GetLayerMotionMixer(0)->GetAnimationInput(0);
  AnimationMixerPlayable* state = slot != nullptr ? slot->AsMixer() : nullptr;
  ASSERT_NE(state, nullptr);
  struct Row {
    const char* name;
    uint32_t parameter;
    float value;
    float weight;  // of input 0 after the step
  };
  const Row rows[] = {
      {"a float the tree does not read", kOther, 0.9f, 0.3f},
      {"the tree's float set to what it was", kBlend, 0.25f, 0.3f},
      {"the tree's float moves", kBlend, 0.5f, 0.5f},
      {"and moves back", kBlend, 0.25f, 0.75f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    state->SetInputWeight(0, 0.3f);
    ASSERT_EQ(playable->SetFloat(row.parameter, row.value), kParameterDone);
    playable->StepStateMachines(0.125f);
    EXPECT_FLOAT_EQ(state->GetInputWeight(0), row.weight);
  }
}

}  // namespace controller_playable_test
