// An Animator driven from scripts: a controller of two states, Walk and Run (a bool "Running" set by name
// through the engine assembly's Animator moves Walk to Run), whose behaviours are script objects, and a
// clip moving the root along x. The behaviour's three state callbacks reach the script in their order
// with the state named through the state record, a behaviour whose OnStateEnter does not fit is reported
// once and never called, and a script's OnAnimatorMove takes the root's motion over from the Animator.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Animation/Assets/AnimationTestSupport.h"
#include "Animation/Controllers/ControllerStandIn.h"
#include "Animation/MotionTestSupport.h"
#include "Animation/StateMachineSupport.h"
#include "BridgeEngine.h"
#include "BridgeTestSupport.h"
#include "Foundation/Jobs/JobTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Settings/TimeManager.h"
#include "ScriptComponentSupport.h"

using namespace bridge_test;

namespace {

constexpr float kDelta = 0.125f;
constexpr float kRootSpeed = 2.0f;  // the clip's root x, units a second

double gClock = 0.0;
double Clock() { return gClock; }

class AnimatorScriptScene {
 public:
  explicit AnimatorScriptScene(bool withRootMover, bool withJobSystem = true,
                               std::vector<const char*> behaviourClasses = {"StateStepper", "StateMisshapen"},
                               bool throughSubMachine = false) {
    if (withJobSystem) m_Jobs.emplace(1);
    // Messages reach script components and the Animator as the engine's start-up wires them.
    MonoBehaviour::InitializeClass();
    Animator::RegisterMessageHandlers();
    GameObject::InitializeMessageHandlers();
    gClock = 0.0;
    m_Time.SetClock(&Clock);
    m_Time.ResetTime(true);
    SetManagerInContext(kManagerSlotTimeManager, &m_Time);
    kinemo_test::MachineSpec machine;
    machine.states.resize(2);
    machine.states[0].id = animation_test::Crc("Walk");
    machine.states[1].id = animation_test::Crc("Run");
    // Through a sub-machine the way to Run enters it first: its entry sends OnStateMachineEnter from
    // inside the machine's step.
    const uint32_t toRun = throughSubMachine ? kinemo::kSelectorStateIndexBase : 1;
    machine.states[0].transitions.push_back(kinemo_test::TransitionSpec{{{kinemo::kConditionIf, Running(), 0}}, toRun, 0.0f});
    if (throughSubMachine) machine.selectors.push_back(kinemo_test::SelectorSpec{{{1, {}}}, SubMachine(), true});
    m_Controller.constant =
        controller_playable_test::BuildController(m_Constants, {machine}, {{0, 0, 1}}, {{Running(), kinemo::kBoolType}});
    // Both states play one clip of the root's position, x at kRootSpeed units a second, over 10 s.
    m_Motion = std::make_unique<motion_test::MotionClip>(
        std::vector<motion_test::Curve>{[](float t) { return kRootSpeed * t; }, [](float) { return 0.0f; },
                                        [](float) { return 0.0f; }},
        0.0f, 10.0f, 8.0f);
    m_Clip = NewRegisteredObject<AnimationClip>(kMemBaseObject);
    m_Clip->m_MuscleClip = m_Motion->muscle;
    m_Clip->m_MuscleClipSize = 1;
    GenericBinding root;
    root.path = 0;
    root.attribute = kBindTransformPosition;
    root.classID = kClassIDTransform;
    m_Clip->m_ClipBindingConstant.genericBindings.push_back(root);
    m_Controller.clips.push_back(PPtr<AnimationClip>(m_Clip->GetInstanceID()));
    kinemo::StateMachineConstant& constant = *m_Controller.constant->m_StateMachineArray[0];
    for (uint32_t k = 0; k < 2; ++k) {
      kinemo::StateConstant& state = *constant.m_StateConstantArray[k];
      state.m_MotionSetCount = 1;
      state.m_BlendTreeConstantIndexArray.Set(kinemo::NewElements<int32_t>(m_Constants, 1));
      state.m_BlendTreeConstantIndexArray[0] = 0;
      state.m_BlendTreeCount = 1;
      state.m_BlendTreeConstantArray.Set(kinemo::NewElements<kinemo::OffsetPtr<kinemo::BlendTreeConstant>>(m_Constants, 1));
      state.m_BlendTreeConstantArray[0].Set(kinemo_test::BuildTree(m_Constants, {kinemo_test::Leaf(0, 10.0f)}));
    }
    // By default the stepper and a behaviour whose callbacks do not fit, on both states of layer 0.
    for (const char* className : behaviourClasses) {
      auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
      behaviour->SetScript(PPtr<MonoScript>(&m_World.Script("Bridge.Scripts", className)));
      m_Behaviours.push_back(behaviour);
      m_Controller.behaviours.push_back(PPtr<MonoBehaviour>(behaviour->GetInstanceID()));
    }
    const auto count = static_cast<uint32_t>(behaviourClasses.size());
    for (uint32_t b = 0; b < count; ++b) m_Controller.description.m_StateMachineBehaviourIndices.push_back(b);
    kinemo::StateKeyRange walk{{animation_test::Crc("Walk"), 0}, {0, count}},
        run{{animation_test::Crc("Run"), 0}, {0, count}};
    std::vector<kinemo::StateKeyRange> ranges{walk, run};
    if (throughSubMachine) ranges.push_back({{SubMachine(), 0}, {0, count}});
    std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    for (const kinemo::StateKeyRange& range : ranges) m_Controller.description.m_StateMachineBehaviourRanges.push_back(range);

    m_Character = &m_World.Object("Character");
    if (withRootMover) m_World.Attach(*m_Character, m_World.Script("Bridge.Scripts", "RootMover"));
    m_Animator = static_cast<Animator*>(AddComponent(*m_Character, kClassIDAnimator, nullptr, nullptr));
    m_Character->Activate();
    m_Animator->SetController(&m_Controller);
  }
  ~AnimatorScriptScene() {
    m_Animator->SetController(nullptr);
    DestroyObjectImmediate(m_Character, true);
    GetDirectorManager().RunStage(3);
    for (MonoBehaviour* behaviour : m_Behaviours) DestroySingleObject(behaviour);
    m_Clip->m_MuscleClip = nullptr;  // the motion owns it
    DestroySingleObject(m_Clip);
    DestroySingleObject(&m_Controller);
    SetManagerInContext(kManagerSlotTimeManager, nullptr);
  }

  static uint32_t Running() { return animation_test::Crc("Running"); }
  static uint32_t SubMachine() { return animation_test::Crc("Base Layer.Fast"); }
  OrvexEngine_Animator_o* Wrapper() { return reinterpret_cast<OrvexEngine_Animator_o*>(GetScriptingWrapperForObject(m_Animator)); }
  Animator& GetAnimator() { return *m_Animator; }
  Transform& Root() { return *m_Character->GetTransform(); }
  void Step() {
    gClock += kDelta;
    m_Time.Update();
    DirectorManager& director = GetDirectorManager();
    director.AdvanceFrameTime();
    director.RunStage(3);
    director.RunStage(4);
  }

 private:
  ScriptWorld m_World;
  // With one, the jobs of the Animator's passes run on the main thread through it.
  std::optional<ScopedJobSystem> m_Jobs;
  TimeManager m_Time{kMemBaseObject, CreationMode::Register};
  kinemo::memory::ChainedAllocator m_Constants;
  controller_playable_test::ControllerStandIn& m_Controller =
      *NewObjectWithLabel<controller_playable_test::ControllerStandIn>(kMemAnimation, __FILE__, __LINE__);
  std::unique_ptr<motion_test::MotionClip> m_Motion;
  AnimationClip* m_Clip = nullptr;
  std::vector<MonoBehaviour*> m_Behaviours;
  GameObject* m_Character = nullptr;
  Animator* m_Animator = nullptr;
};

TEST(AnimatorScripts, TheBehavioursStateCallbacksFollowTheMachineAsAScriptSetsItsBool) {
  LogCapture capture;
  AnimatorScriptScene scene(false);
  ASSERT_TRUE(scene.GetAnimator().IsInitialised());
  using Calls = std::vector<std::string>;
  const Calls expected[] = {
      {"StateStepper.OnStateEnter Walk 0 running=0"},
      {"StateStepper.OnStateUpdate Walk 0 running=0"},
      // The script set the bool before this frame: Walk exits and Run enters in the same frame.
      {"StateStepper.OnStateExit Walk 0 running=1", "StateStepper.OnStateEnter Run 0 running=1"},
      {"StateStepper.OnStateUpdate Run 0 running=1"},
      {"StateStepper.OnStateUpdate Run 0 running=1"},
  };
  TravikString* running = reinterpret_cast<TravikString*>(ScriptingStringNew("Running"));
  for (int frame = 1; frame <= 5; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    if (frame == 3) OrvexEngine_Animator_SetBool(scene.Wrapper(), running, true, nullptr);
    g_ScriptCalls.clear();
    g_BehaviourObjects.clear();
    scene.Step();
    EXPECT_EQ(expected[frame - 1], g_ScriptCalls);
    // Every callback is handed the Animator's own wrapper.
    EXPECT_EQ(std::vector<void*>(expected[frame - 1].size(), scene.Wrapper()), g_BehaviourObjects);
  }
  // The behaviour whose OnStateEnter does not fit was reported once, for all its frames and states.
  const std::string all = capture.All();
  const std::string report = "Script error(StateMisshapen): OnStateEnter.";
  const size_t first = all.find(report);
  EXPECT_NE(first, std::string::npos) << all;
  EXPECT_EQ(all.find(report, first + 1), std::string::npos) << all;
}

// A behaviour rebinding its Animator from OnStateEnter and, a frame later, from OnStateUpdate releases the
// controller's records and the behaviours the message loop is walking: the loop ends there, the
// behaviours after it are not called that frame, and the next frame plays the rebuilt machine from its
// start. The thread sanitizer and the address sanitizer read every step of it.
TEST(AnimatorScripts, ABehaviourRebindingItsAnimatorEndsTheMessagesOfThatFrame) {
  for (const int rebinds : {1, 2}) {
    SCOPED_TRACE(std::to_string(rebinds) + " rebinds");
    g_RebindsLeft = rebinds;
    AnimatorScriptScene scene(false, true, {"StateRebinder", "StateStepper"});
    ASSERT_TRUE(scene.GetAnimator().IsInitialised());
    using Calls = std::vector<std::string>;
    std::vector<Calls> seen;
    for (int frame = 1; frame <= 4; ++frame) {
      g_ScriptCalls.clear();
      scene.Step();
      seen.push_back(g_ScriptCalls);
      EXPECT_TRUE(scene.GetAnimator().IsInitialised()) << frame;
    }
    const Calls rebound{"StateRebinder.OnStateEnter 0"};
    const Calls entered{"StateRebinder.OnStateEnter 0", "StateStepper.OnStateEnter Walk 0 running=0"};
    const Calls updated{"StateRebinder.OnStateUpdate 0", "StateStepper.OnStateUpdate Walk 0 running=0"};
    if (rebinds == 1) {
      EXPECT_EQ((std::vector<Calls>{rebound, entered, updated, updated}), seen);
    } else {
      EXPECT_EQ((std::vector<Calls>{rebound, rebound, entered, updated}), seen);
    }
    EXPECT_EQ(0, g_RebindsLeft);
  }
}

// The same from inside the machine's step: the way to Run enters a sub-machine, whose OnStateMachineEnter
// rebinds. The step stops on the spot (the machine it was stepping is gone) and the rebuilt machine
// starts in Walk on the next frame.
TEST(AnimatorScripts, ABehaviourRebindingItsAnimatorFromInsideTheStepEndsTheStep) {
  g_RebindsLeft = 0;
  g_MachineRebindsLeft = 1;
  AnimatorScriptScene scene(false, true, {"StateRebinder", "StateStepper"}, true);
  ASSERT_TRUE(scene.GetAnimator().IsInitialised());
  TravikString* running = reinterpret_cast<TravikString*>(ScriptingStringNew("Running"));
  std::vector<std::vector<std::string>> seen;
  for (int frame = 1; frame <= 4; ++frame) {
    if (frame == 2) OrvexEngine_Animator_SetBool(scene.Wrapper(), running, true, nullptr);
    g_ScriptCalls.clear();
    scene.Step();
    seen.push_back(g_ScriptCalls);
    EXPECT_TRUE(scene.GetAnimator().IsInitialised()) << frame;
  }
  const std::vector<std::string> entered{"StateRebinder.OnStateEnter 0", "StateStepper.OnStateEnter Walk 0 running=0"};
  EXPECT_EQ(entered, seen[0]);
  // Frame 2 enters the sub-machine and rebinds there: nothing more that frame.
  EXPECT_EQ((std::vector<std::string>{"StateRebinder.OnStateMachineEnter 0"}), seen[1]);
  // The rebuilt machine starts from its defaults: Walk, with the bool false again.
  EXPECT_EQ(entered, seen[2]);
  EXPECT_EQ(static_cast<int32_t>(animation_test::Crc("Walk")), scene.GetAnimator().GetCurrentAnimatorStateInfo(0).m_Name);
  EXPECT_EQ(0, g_MachineRebindsLeft);
}

// Play by name without a time passes negative infinity: the state playing keeps its time, another starts.
// With a time given, even the state playing starts again there.
TEST(AnimatorScripts, PlayByNameWithoutATimeKeepsThePlayingStatesTimeAndWithOneRestartsIt) {
  AnimatorScriptScene scene(false);
  ASSERT_TRUE(scene.GetAnimator().IsInitialised());
  const auto state = [&] { return scene.GetAnimator().GetCurrentAnimatorStateInfo(0); };
  const auto text = [](const char* s) { return reinterpret_cast<TravikString*>(ScriptingStringNew(s)); };
  // The state a script sees by name, as scripts ask for it.
  const auto named = [&](const char* name) {
    OrvexEngine_AnimatorStateInfo_t info = OrvexEngine_Animator_GetCurrentAnimatorStateInfo(scene.Wrapper(), 0, nullptr);
    return OrvexEngine_AnimatorStateInfo_IsName(&info, text(name), nullptr);
  };
  for (int frame = 0; frame < 3; ++frame) scene.Step();
  const float before = state().m_NormalizedTime;
  ASSERT_GT(before, 0.0f);
  OrvexEngine_Animator_Play_NameLayer(scene.Wrapper(), text("Walk"), 0, nullptr);
  g_ScriptCalls.clear();
  scene.Step();
  EXPECT_EQ(static_cast<int32_t>(animation_test::Crc("Walk")), state().m_Name);
  EXPECT_TRUE(named("Walk"));
  EXPECT_FALSE(named("Run"));
  const float kept = state().m_NormalizedTime;
  EXPECT_GT(kept, before);
  EXPECT_EQ((std::vector<std::string>{"StateStepper.OnStateUpdate Walk 0 running=0"}), g_ScriptCalls);
  OrvexEngine_Animator_Play_Name(scene.Wrapper(), text("Walk"), 0, 0.0f, nullptr);
  scene.Step();
  EXPECT_EQ(static_cast<int32_t>(animation_test::Crc("Walk")), state().m_Name);
  EXPECT_TRUE(named("Walk"));
  EXPECT_FALSE(named("Run"));
  EXPECT_LT(state().m_NormalizedTime, kept - before);
  OrvexEngine_Animator_Play_NameLayer(scene.Wrapper(), text("Run"), 0, nullptr);
  scene.Step();
  EXPECT_EQ(static_cast<int32_t>(animation_test::Crc("Run")), state().m_Name);
  EXPECT_TRUE(named("Run"));
  EXPECT_FALSE(named("Walk"));
  EXPECT_LT(state().m_NormalizedTime, kept - before);
}

// The player makes no job system: the passes then run their jobs on the calling thread, and the root
// follows the clip as it does through the jobs.
TEST(AnimatorScripts, WithoutAJobSystemThePassesRunTheirJobsOnTheCallingThread) {
  AnimatorScriptScene scene(false, false);
  ASSERT_FALSE(IsJobSystemCreated());
  ASSERT_TRUE(scene.GetAnimator().IsInitialised());
  for (int frame = 1; frame <= 3; ++frame) {
    scene.Step();
    const float time = scene.GetAnimator().GetCurrentAnimatorStateInfo(0).m_NormalizedTime * 10.0f;
    EXPECT_GT(time, 0.0f) << frame;
    EXPECT_NEAR(kRootSpeed * time, scene.Root().GetLocalPosition().x, 1e-4f) << frame;
  }
}

TEST(AnimatorScripts, AScriptsOnAnimatorMoveTakesTheRootsMotionOver) {
  for (const bool mover : {false, true}) {
    SCOPED_TRACE(mover ? "with OnAnimatorMove" : "without");
    AnimatorScriptScene scene(mover);
    ASSERT_TRUE(scene.GetAnimator().IsInitialised());
    for (int frame = 1; frame <= 4; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      g_ScriptCalls.clear();
      scene.Step();
      const Vector3f p = scene.Root().GetLocalPosition();
      int moves = 0;
      for (const std::string& call : g_ScriptCalls) moves += call == "RootMover.OnAnimatorMove";
      if (mover) {
        // The script's unit up each frame is the root's only motion.
        EXPECT_EQ(1, moves);
        EXPECT_EQ(Vector3f(0, static_cast<float>(frame), 0), p);
      } else {
        // The Animator writes the clip's root position at the state's time (the clip lasts 10 s).
        const float time = scene.GetAnimator().GetCurrentAnimatorStateInfo(0).m_NormalizedTime * 10.0f;
        EXPECT_GT(time, 0.0f);
        EXPECT_NEAR(kRootSpeed * time, p.x, 1e-4f);
        EXPECT_EQ(0.0f, p.y);
      }
    }
  }
}

}  // namespace
