// The Animator component over the data builder's controllers: its defaults and reset, its update stages
// and time modes, the lazy build of its runtime state and its rebuild after a change message, its passes
// through the director (the clip's rotation reaching Hips/Spine, the state machine advancing), culling,
// the job list's stack limit, and the parameter, layer and state requests with their status codes.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Animation/Animator/AnimatorTestSupport.h"
#include "Animation/MotionTestSupport.h"
#include "Foundation/LogCapture.h"
#include "ObjectTestHelpers.h"
#include "Objects/GameObjectTestHelpers.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"

namespace animator_test {
namespace {

// The Animator's requests take signed ids while the CRC is unsigned, so the cast keeps the bits
// and a hash from 0x80000000 up turns negative: "Speed" gives -823668238. Calls made straight on a
// playable cast the value back to uint32_t.
int32_t Hash(const char* name) { return static_cast<int32_t>(animation_test::Crc(name)); }

// A clip of the motion's curves: the first three on Hips' position, the next three on Spine's scale.
AnimationClip* HipsPositionAndSpineScaleClip(motion_test::MotionClip& motion) {
  auto* clip = NewRegisteredObject<AnimationClip>(kMemBaseObject);
  // The clip borrows the motion's muscle data. The motion has to outlive the clip, and a caller
  // sets m_MuscleClip back to null before destroying the clip, or the data would have two owners.
  clip->m_MuscleClip = motion.muscle;
  clip->m_MuscleClipSize = 1;
  GenericBinding hips, spine;
  hips.path = animation_test::Crc("Hips");
  hips.attribute = kBindTransformPosition;
  hips.classID = kClassIDTransform;
  spine.path = animation_test::Crc("Hips/Spine");
  spine.attribute = kBindTransformScale;
  spine.classID = kClassIDTransform;
  // The order of the two bindings assigns the curves: the position takes curves 0 to 2 and the
  // scale takes 3 to 5. Swapping the pushes would send the position curves to the scale.
  clip->m_ClipBindingConstant.genericBindings.push_back(hips);
  clip->m_ClipBindingConstant.genericBindings.push_back(spine);
  return clip;
}

TEST_F(AnimatorScene, StartsWithItsDefaultsAndResetKeepsWhatItDoesNotOwn) {
  Animator& animator = AddAnimator(nullptr);
  EXPECT_TRUE(animator.m_HasTransformHierarchy);
  EXPECT_TRUE(animator.m_AllowConstantClipSamplingOptimization);
  EXPECT_FALSE(animator.m_ApplyRootMotion);
  EXPECT_EQ(animator.m_Speed, 1.0f);
  EXPECT_EQ(animator.GetClassID(), 95);
  // The fields are moved off their defaults before the reset, so each check below tells a restored
  // field from a kept one. Culling mode, update mode, root motion and the hierarchy flag go back;
  // velocity blending, the sampling flag and both references stay.
  animator.m_CullingMode = 2;
  animator.m_UpdateMode = 1;
  animator.m_ApplyRootMotion = true;
  animator.m_HasTransformHierarchy = false;
  animator.m_LinearVelocityBlending = true;
  animator.m_AllowConstantClipSamplingOptimization = false;
  // The ids are written into the references directly, without SetController or SetAvatar, so
  // nothing is bound and the checks after the reset compare plain numbers.
  animator.m_Controller.SetInstanceID(1234);
  animator.m_Avatar.SetInstanceID(5678);
  animator.Reset();
  EXPECT_EQ(animator.m_CullingMode, 0);
  EXPECT_EQ(animator.m_UpdateMode, 0);
  EXPECT_FALSE(animator.m_ApplyRootMotion);
  EXPECT_TRUE(animator.m_HasTransformHierarchy);
  EXPECT_TRUE(animator.m_LinearVelocityBlending);
  EXPECT_FALSE(animator.m_AllowConstantClipSamplingOptimization);
  EXPECT_EQ(animator.m_Controller.GetInstanceID(), 1234);
  EXPECT_EQ(animator.m_Avatar.GetInstanceID(), 5678);
}

TEST_F(AnimatorScene, UpdateModesChooseTheStagesAndTheTimeMode) {
  Animator& animator = AddAnimator(nullptr);
  struct Case {
    int32_t mode;
    uint32_t first, second, timeMode;
  };
  // Each case reads mode, first stage, second stage, time mode. Modes 0 and 2 share stages 3 and
  // 4, the two that Step runs, and differ in the time mode alone; mode 1 uses stages 0 and 1, so
  // Step would not drive it.
  for (const Case& c : {Case{0, 3, 4, 1}, Case{1, 0, 1, 1}, Case{2, 3, 4, 2}}) {
    SCOPED_TRACE("update mode " + std::to_string(c.mode));
    animator.m_UpdateMode = c.mode;
    dynamic_array<DirectorUpdateStep> steps(kMemTempAlloc);
    animator.AddUpdateSteps(steps);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].update, &Animator::FirstUpdatePass);
    EXPECT_EQ(steps[0].stage, c.first);
    EXPECT_EQ(steps[1].update, &Animator::SecondUpdatePass);
    EXPECT_EQ(steps[1].stage, c.second);
    EXPECT_EQ(animator.GetTimeMode(), c.timeMode);
  }
}

TEST_F(AnimatorScene, PlaysItsControllerOnTheHierarchyFrameByFrame) {
  AnimatorController* controller = Controller(kStriker);
  ASSERT_NE(controller, nullptr) << "run the build: it writes controllers.assets in " << build_paths::kTestDataDir;
  Animator& animator = AddAnimator(controller);
  ASSERT_TRUE(animator.IsInitialised());
  ASSERT_NE(animator.GetControllerPlayable(), nullptr);
  EXPECT_EQ(animator.GetBoundPlayable(), animator.GetControllerPlayable());
  ASSERT_NE(animator.GetGraphPlayer(), nullptr);
  // The player reports the stage of the first pass, which is 3 in the default update mode.
  EXPECT_EQ(animator.GetGraphPlayer()->GetUpdateStage(), 3u);
  ASSERT_NE(animator.GetStateMachineBehaviours(), nullptr);
  EXPECT_TRUE(animator.GetStateMachineBehaviours()->empty()) << "the controller lists no behaviours";
  float lastTime = 0.0f;
  for (int frame = 1; frame <= 6; ++frame) {
    Step();
    const kinemo::AnimatorStateInfo info = animator.GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(info.m_Name, Hash("Idle"));
    // The state's time is a fraction of its length, so seconds are divided by 1.5: a graph time of
    // 0.75 s reads as 0.5. The graph's own time is the reference, so the check does not depend on
    // how the time manager treats the first frame.
    EXPECT_NEAR(info.m_NormalizedTime, animator.GetGraphPlayer()->GetTime() / 1.5, 1e-5) << "frame " << frame;
    EXPECT_GT(info.m_NormalizedTime, lastTime);
    lastTime = info.m_NormalizedTime;
  }
  // The first write-back with a non-zero delta ends the first evaluation.
  EXPECT_FALSE(animator.GetAvatarSet().memory->m_FirstEval);
}

TEST_F(AnimatorScene, AModificationMessageReleasesAndTheNextUpdateRebuilds) {
  Animator& animator = AddAnimator(Controller(kStriker));
  Step();
  ASSERT_TRUE(animator.IsInitialised());
  // A value other than the default is stored first, so that reading 0 after the rebuild shows the
  // old memory was not carried over.
  EXPECT_EQ(animator.SetFloat(Hash("Speed"), 0.25f), kParameterDone);
  MessageData none;
  // The message is handled during the call: the state is already gone on the next line, with no
  // step in between. The controller playable itself remains, which is why the request below gets
  // its answer from it.
  animator.SendMessageAny(Messages::kOnDidModifyAvatar, none);
  EXPECT_FALSE(animator.IsInitialised());
  // Before the rebuild the controller playable has no memory: the request answers "no controller", silently.
  LogCapture log;
  // The refused 0.75 is not queued for later either, since the value read after the rebuild is 0.
  EXPECT_EQ(animator.SetFloat(Hash("Speed"), 0.75f), kParameterNoController);
  EXPECT_TRUE(log.All().empty()) << log.All();
  Step();
  EXPECT_TRUE(animator.IsInitialised());
  // The starting value of -1 cannot be mistaken for the expected 0, so the getter must really have
  // written its result.
  float speed = -1.0f;
  EXPECT_EQ(animator.GetFloat(Hash("Speed"), speed), kParameterDone);
  EXPECT_EQ(speed, 0.0f) << "values start again from the controller's defaults";
}

TEST_F(AnimatorScene, ParameterRequestsAnswerTheirStatusCodes) {
  Animator& animator = AddAnimator(Controller(kStriker));
  struct Case {
    const char* what;
    int32_t (*call)(Animator&);
    int32_t status;
  };
  const Case cases[] = {
      {"float set", [](Animator& a) { return a.SetFloat(Hash("Speed"), 1.0f); }, kParameterDone},
      {"float as int", [](Animator& a) { return a.SetInteger(Hash("Speed"), 1); }, kParameterWrongType},
      {"no such name", [](Animator& a) { return a.SetFloat(Hash("Missing"), 1.0f); }, kParameterNotFound},
      {"bool on a trigger", [](Animator& a) { return a.SetBool(Hash("Shoot"), true); }, kParameterDone},
      {"trigger on a bool", [](Animator& a) { return a.SetTrigger(Hash("Tackle")); }, kParameterDone},
      {"reset on a bool", [](Animator& a) { return a.ResetTrigger(Hash("Tackle")); }, kParameterDone},
      {"float of a trigger", [](Animator& a) { float v; return a.GetFloat(Hash("Shoot"), v); }, kParameterWrongType},
  };
  // The calls run in list order on one Animator and their effects add up. Shoot stays true from
  // SetBool, Tackle is set by SetTrigger and then cleared by ResetTrigger, and Speed holds 1.0. No
  // step runs before the values are read, so no transition can use up the trigger.
  for (const Case& c : cases) EXPECT_EQ(c.call(animator), c.status) << c.what;
  // Both variables start as the opposite of what is expected, so a getter that answered "done"
  // without writing would fail.
  bool shoot = false, tackle = true;
  EXPECT_EQ(animator.GetBool(Hash("Shoot"), shoot), kParameterDone);
  EXPECT_TRUE(shoot);
  EXPECT_EQ(animator.GetBool(Hash("Tackle"), tackle), kParameterDone);
  EXPECT_FALSE(tackle);
  float speed = 0.0f;
  EXPECT_EQ(animator.GetFloat(Hash("Speed"), speed), kParameterDone);
  EXPECT_EQ(speed, 1.0f);
  EXPECT_EQ(animator.GetLayerWeight(1), 0.5f);
  animator.SetLayerWeight(1, 0.25f);
  EXPECT_EQ(animator.GetLayerWeight(1), 0.25f);
  EXPECT_EQ(animator.GetNextAnimatorStateInfo(0).m_Name, 0) << "no transition runs";
  // The capture starts right before the query with the bad layer index. Such a query yields a
  // zeroed state info, so a caller has to treat a name of 0 as "no state".
  LogCapture log;
  const kinemo::AnimatorStateInfo outside = animator.GetCurrentAnimatorStateInfo(7);
  EXPECT_TRUE(log.Contains("Invalid Layer Index '7'")) << "the controller playable reports it";
  EXPECT_EQ(outside.m_Name, 0);
  EXPECT_EQ(outside.m_Length, 0.0f);
  // Play jumps to a state by its name hash on the next step.
  animator.PlayState(Hash("Kick"), 0, 0.5f);
  Step();
  EXPECT_EQ(animator.GetCurrentAnimatorStateInfo(0).m_Name, Hash("Kick"));
}

// An outside graph mixing two controller playables: setters reach both, triggers and getters the first.
TEST_F(AnimatorScene, SettersReachEveryControllerPlayableOfTheGraphAndTriggersTheFirst) {
  // The Animator gets no controller of its own, so the two playables under the mixer are the ones
  // its requests can reach.
  Animator& animator = AddAnimator(nullptr);
  auto* mixer = NewPlayable<AnimationMixerPlayable>();
  AnimatorControllerPlayable* playables[2] = {NewPlayable<AnimatorControllerPlayable>(),
                                              NewPlayable<AnimatorControllerPlayable>()};
  for (AnimatorControllerPlayable* playable : playables) {
    playable->SetController(Controller(kStriker));
    AnimationPlayable::ConnectAnimation(playable, mixer, -1);
  }
  animator.Play(mixer, nullptr);
  EXPECT_EQ(animator.SetFloat(Hash("Speed"), 0.75f), kParameterDone);
  EXPECT_EQ(animator.SetTrigger(Hash("Shoot")), kParameterDone);
  EXPECT_EQ(animator.SetInteger(Hash("Speed"), 2), kParameterWrongType) << "both answer 2: OR-ed, still 2";
  // The playables are asked directly, since the Animator's getters would show the first one alone.
  // Speed is 0.75 in both, while Shoot is true for index 0 and false for index 1.
  for (int i = 0; i < 2; ++i) {
    float speed = 0;
    bool shoot = false;
    EXPECT_EQ(playables[i]->GetFloat(static_cast<uint32_t>(Hash("Speed")), speed), kParameterDone);
    EXPECT_EQ(speed, 0.75f) << "playable " << i;
    EXPECT_EQ(playables[i]->GetBool(static_cast<uint32_t>(Hash("Shoot")), shoot), kParameterDone);
    EXPECT_EQ(shoot, i == 0) << "playable " << i;
  }
  // Writing to the first playable alone makes the two differ, 0.25 against 0.75, so the Animator's
  // answer reveals which one it read.
  playables[0]->SetFloat(static_cast<uint32_t>(Hash("Speed")), 0.25f);
  float first = 0;
  EXPECT_EQ(animator.GetFloat(Hash("Speed"), first), kParameterDone);
  EXPECT_EQ(first, 0.25f);
  // The Animator lets go of the graph before the tree is destroyed; otherwise its player would
  // still refer to destroyed playables. Play does not pass ownership of an outside tree to the
  // Animator, so the test destroys it.
  animator.Stop();
  animator.ReleaseControllerPlayable();
  DestroyAnimationTree(mixer);
}

TEST_F(AnimatorScene, WithoutABoundGraphEveryRequestFailsQuietly) {
  Animator& animator = AddAnimator(nullptr);
  ASSERT_EQ(animator.GetBoundPlayable(), nullptr);
  // The results start as 3, true and 3, so the checks further down prove that a failed getter
  // still overwrites them with 0, false and 0. A caller cannot rely on its old value surviving.
  float f = 3;
  bool b = true;
  int32_t i = 3;
  EXPECT_EQ(animator.SetFloat(Hash("Speed"), 1.0f), Animator::kParameterNoGraph);
  EXPECT_EQ(animator.SetBool(Hash("Speed"), true), Animator::kParameterNoGraph);
  EXPECT_EQ(animator.SetInteger(Hash("Speed"), 1), Animator::kParameterNoGraph);
  EXPECT_EQ(animator.SetTrigger(Hash("Speed")), Animator::kParameterNoGraph);
  EXPECT_EQ(animator.GetFloat(Hash("Speed"), f), Animator::kParameterNoGraph);
  EXPECT_EQ(animator.GetBool(Hash("Speed"), b), Animator::kParameterNoGraph);
  EXPECT_EQ(animator.GetInteger(Hash("Speed"), i), Animator::kParameterNoGraph);
  EXPECT_EQ(f, 0.0f);
  EXPECT_FALSE(b);
  EXPECT_EQ(i, 0);
  // Without a graph the weight is -1, which a caller can tell apart from a layer whose weight is
  // really 0.
  EXPECT_EQ(animator.GetLayerWeight(0), -1.0f);
  animator.SetLayerWeight(0, 0.5f);
  animator.PlayState(Hash("Idle"), 0, 0.0f);
  EXPECT_EQ(animator.GetCurrentAnimatorStateInfo(0).m_Name, 0);
  // Null means that no graph is bound. A bound controller without behaviours gives an empty list
  // instead, so callers need to check for both.
  EXPECT_EQ(animator.GetStateMachineBehaviours(), nullptr);
  Step();  // nothing bound: the passes skip it
  EXPECT_FALSE(animator.IsInitialised());
}

TEST(AnimatorHash, NamesHashAsZlibsCrc32) {
  // A null name is accepted and hashes like the empty one, whose CRC-32 is 0.
  EXPECT_EQ(Animator::StringToHash(nullptr), 0);
  EXPECT_EQ(Animator::StringToHash(""), 0);
  // Worked out with Python's zlib.crc32.
  struct Case {
    const char* name;
    int32_t hash;
  };
  // The expected values are the unsigned CRCs read as signed numbers: "Speed" is 3471299058, and
  // subtracting 4294967296 gives -823668238. The last name holds a layer and a state joined by a
  // dot, and it is hashed as one string.
  for (const Case& c : {Case{"Speed", -823668238}, Case{"Tackle", 453933295}, Case{"Kick", -1092128709},
                        Case{"Base Layer.Idle", 1432961145}})
    EXPECT_EQ(Animator::StringToHash(c.name), c.hash) << c.name;
}

TEST_F(AnimatorScene, CullingCompletelyStopsAWrittenBackAnimatorUntilItIsVisible) {
  Animator& animator = AddAnimator(Controller(kStriker));
  animator.m_CullingMode = Animator::kCullCompletely;
  // The culling mode is a plain field, so visibility has to be refreshed by hand after changing
  // it.
  animator.RefreshVisibility();
  EXPECT_FALSE(animator.IsVisible()) << "no renderer under it";
  // Never visible: never written back, so its first evaluation goes on and the first pass keeps running.
  Step();
  // The second step matters: it shows that an Animator that was never written back goes on
  // advancing after its first frame instead of stopping there.
  Step();
  EXPECT_TRUE(animator.GetAvatarSet().memory->m_FirstEval);
  EXPECT_NEAR(animator.GetCurrentAnimatorStateInfo(0).m_NormalizedTime, animator.GetGraphPlayer()->GetTime() / 1.5, 1e-5);
  EXPECT_GT(animator.GetGraphPlayer()->GetTime(), 0.0);
  // The controller's clip rotates Spine, so an identity rotation after two steps shows that the
  // evaluated pose did not reach the transform.
  const Quaternionf still = m_Spine->GetLocalRotation();
  EXPECT_EQ(still.x, 0.0f);
  EXPECT_EQ(still.w, 1.0f);
  // Culling mode 0 always counts as visible.
  animator.m_CullingMode = Animator::kCullAlwaysAnimate;
  animator.RefreshVisibility();
  // It counts as visible although its list of watched renderers is empty, so in this mode
  // visibility does not depend on renderers.
  EXPECT_TRUE(animator.IsVisible());
  EXPECT_TRUE(animator.GetVisibilityRenderers().empty());
}

TEST_F(AnimatorScene, TheJobListStaysOnTheStackUpTo124Animators) {
  AnimatorController* controller = Controller(kStriker);
  std::vector<std::unique_ptr<animation_test::Hierarchy>> characters;
  dynamic_array<DirectorRootEntry> entries(kMemTempAlloc);
  // The Animators are built once and each batch below takes the first of them. The entries hold
  // raw pointers, so the characters must stay alive until the last batch has run.
  for (int i = 0; i < 200; ++i) {
    characters.push_back(std::make_unique<animation_test::Hierarchy>("Character"));
    GameObject& root = *characters.back()->Root().GetGameObjectPtr();
    auto* animator = static_cast<Animator*>(AddComponent(root, kClassIDAnimator, nullptr, nullptr));
    ASSERT_NE(animator, nullptr);
    animator->SetController(controller);
    entries.push_back(DirectorRootEntry{animator->GetGraphPlayer(), animator, 0, animator->GetBoundPlayable(), 0});
  }
  // 124 and 125 sit on the two sides of the limit, and 200 is well past it. A change to the stack
  // buffer's size has to move the first two counts together.
  for (const auto& [count, onStack] : {std::pair{124, true}, std::pair{125, false}, std::pair{200, false}}) {
    dynamic_array<DirectorRootEntry> batch(kMemTempAlloc);
    batch.assign(entries.begin(), entries.begin() + count);
    // The batch is called directly with hand-made entries, so its size is exact.
    // LastJobListOnStack is a static answer and is therefore read before another batch runs.
    Animator::UpdateBatch(batch, true, true, false);
    EXPECT_EQ(Animator::LastJobListOnStack(), onStack) << count << " Animators";
    for (int i = 0; i < count; ++i)
      EXPECT_TRUE(static_cast<Animator*>(entries[size_t(i)].player)->IsInitialised()) << "Animator " << i;
  }
}

TEST_F(AnimatorScene, DisablingStopsTheGraphAndEnablingPlaysTheSamePlayableAgain) {
  Animator& animator = AddAnimator(Controller(kStriker));
  // The pointer is kept to show that disabling drops the graph player but not the playable:
  // enabling creates a player around the same object rather than a new playable.
  AnimatorControllerPlayable* playable = animator.GetControllerPlayable();
  ASSERT_NE(animator.GetGraphPlayer(), nullptr);
  animator.SetEnabled(false);
  EXPECT_EQ(animator.GetGraphPlayer(), nullptr);
  animator.SetEnabled(true);
  ASSERT_NE(animator.GetGraphPlayer(), nullptr);
  EXPECT_EQ(animator.GetControllerPlayable(), playable);
  Step();
  EXPECT_TRUE(animator.IsInitialised());
}

// A clip of three linear position curves on Hips and a scale on Spine, played by an outside clip
// playable: every frame the transforms hold the curves' values at the playable's time.
TEST_F(AnimatorScene, AnOutsideClipWritesItsCurvesToTheBoundTransformsEveryFrame) {
  // The slopes 1, 2 and -1 differ, so a swapped axis would show. Six steps move the clock by 0.75
  // s, which stays inside the clip's 1 s, so no looping or clamping enters the comparison.
  motion_test::MotionClip motion({[](float t) { return t; }, [](float t) { return 2 * t; }, [](float t) { return -t; },
                                  [](float t) { return 1 + t; }, [](float) { return 1.0f; }, [](float) { return 1.0f; }},
                                 0.0f, 1.0f, 8.0f);
  AnimationClip* clip = HipsPositionAndSpineScaleClip(motion);

  Animator& animator = AddAnimator(nullptr);
  auto* playable = NewPlayable<AnimationClipPlayable>();
  playable->SetClip(clip);
  animator.Play(playable, nullptr);
  for (int frame = 1; frame <= 6; ++frame) {
    Step();
    SCOPED_TRACE("frame " + std::to_string(frame));
    ASSERT_TRUE(animator.IsInitialised());
    // The expected values come from the playable's own time, not from a count of frames, so the
    // test checks that the pose written in a frame belongs to that frame's time.
    const float t = playable->m_Time;
    EXPECT_GT(t, 0.0f);
    const Vector3f position = m_Hips->GetLocalPosition();
    EXPECT_NEAR(position.x, t, 1e-5f);
    EXPECT_NEAR(position.y, 2 * t, 1e-5f);
    EXPECT_NEAR(position.z, -t, 1e-5f);
    EXPECT_NEAR(m_Spine->GetLocalScale().x, 1 + t, 1e-5f);
    EXPECT_EQ(m_Spine->GetLocalScale().y, 1.0f);
  }
  // The teardown goes from user to used: first the Animator releases the graph, then the playable
  // goes, then the clip it was playing. The muscle data is detached before the clip is destroyed.
  animator.Stop();
  animator.ReleaseControllerPlayable();
  DestroyAnimationTree(playable);
  clip->m_MuscleClip = nullptr;  // the test's motion owns it
  DestroySingleObject(clip);
}

// The write-back's transform changes are flushed every frame wherever the pass runs them: with nobody
// listening (the workers flush), with a listener on an animated bone and one below the animated bones
// (the main thread delivers), each listener hears of every frame's change and nothing stays pending.
TEST_F(AnimatorScene, TheWrittenTransformsChangesAreFlushedAndReachTheirListenersEveryFrame) {
  motion_test::MotionClip motion({[](float t) { return t; }, [](float t) { return 2 * t; }, [](float t) { return -t; },
                                  [](float t) { return 1 + t; }, [](float) { return 1.0f; }, [](float) { return 1.0f; }},
                                 0.0f, 4.0f, 8.0f);
  AnimationClip* clip = HipsPositionAndSpineScaleClip(motion);
  Animator& animator = AddAnimator(nullptr);
  auto* playable = NewPlayable<AnimationClipPlayable>();
  playable->SetClip(clip);
  animator.Play(playable, nullptr);

  enum Where { kNobody, kOnSpine, kBelowSpine };
  // One Animator and one playable serve all three cases, so time runs on between them: nine steps
  // of 0.125 s make 1.125 s, well within the 4 s clip.
  for (const Where where : {kNobody, kOnSpine, kBelowSpine}) {
    SCOPED_TRACE("listener " + std::to_string(where));
    game_object_tests::TestWorld world;
    int32_t listener = 0;
    if (where == kOnSpine) listener = world.AddListener(*m_Spine->GetGameObjectPtr()).GetInstanceID();
    GameObject* tail = nullptr;
    if (where == kBelowSpine) {
      // No curve drives Tail. Its listener hears of a change only because the bones above it move,
      // which tests the path from a written transform down to its children.
      tail = &world.Make("Tail", m_Spine);
      tail->Activate();
      listener = world.AddListener(*tail).GetInstanceID();
    }
    game_object_tests::ReceivedMessages().clear();
    for (int frame = 1; frame <= 3; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      Step();
      ASSERT_TRUE(animator.IsInitialised());
      EXPECT_NEAR(m_Hips->GetLocalPosition().x, playable->m_Time, 1e-5f);
      EXPECT_EQ(m_Hips->GetPendingChanges(), 0);
      EXPECT_EQ(m_Spine->GetPendingChanges(), 0);
      if (listener != 0) {
        size_t heard = 0;
        // Searching backwards from position 0 can match at the very start alone, so this is a
        // "starts with" test on the recorded text.
        for (const std::string& message : game_object_tests::MessagesOf(listener))
          heard += message.rfind("OnTransformChanged", 0) == 0 ? 1 : 0;
        // The count must equal the frame number, 3 after the third frame. Hips and Spine are both
        // written in a frame, yet the listener hears once, so the changes are merged before
        // delivery.
        EXPECT_EQ(heard, static_cast<size_t>(frame));
      }
      // The passes may run on workers, but message handlers must not: a change that flushed a
      // listened-to transform from a worker would fail here.
      for (const game_object_tests::ReceivedMessage& message : game_object_tests::ReceivedMessages())
        EXPECT_TRUE(message.onMainThread) << message.message;
    }
    // The world's objects go at the end of the case; the hierarchy stays.
    if (tail != nullptr) tail->GetTransform()->SetParent(nullptr, false);
    // Spine outlives the world of this case, so the listener is taken off it before the world
    // ends; otherwise Spine would keep a component that is gone. Walking from the last index down
    // keeps the remaining indices valid after a removal.
    if (where == kOnSpine) {
      GameObject& spineObject = *m_Spine->GetGameObjectPtr();
      for (int i = spineObject.GetComponentCount() - 1; i >= 0; --i)
        if (spineObject.GetComponentAtIndex(i).GetInstanceID() == listener) spineObject.RemoveComponentAtIndex(i);
    }
  }
  animator.Stop();
  animator.ReleaseControllerPlayable();
  DestroyAnimationTree(playable);
  clip->m_MuscleClip = nullptr;  // the test's motion owns it
  DestroySingleObject(clip);
}

// Culling mode 1 with a renderer on Spine: invisible, the clip advances but nothing is written; the
// renderer's becoming visible lets the next frame write; a destroyed renderer leaves the watched list.
TEST_F(AnimatorScene, CullingTransformUpdatesWaitsForAWatchedRendererToBecomeVisible) {
  motion_test::MotionClip motion({[](float t) { return t; }, [](float) { return 0.0f; }, [](float) { return 0.0f; }},
                                 0.0f, 4.0f, 8.0f);
  auto* clip = NewRegisteredObject<AnimationClip>(kMemBaseObject);
  clip->m_MuscleClip = motion.muscle;
  clip->m_MuscleClipSize = 1;
  GenericBinding hips;
  hips.path = animation_test::Crc("Hips");
  hips.attribute = kBindTransformPosition;
  hips.classID = kClassIDTransform;
  clip->m_ClipBindingConstant.genericBindings.push_back(hips);
  // The renderer is added before RefreshVisibility runs, because that call collects the renderers
  // to watch.
  auto* renderer = static_cast<Renderer*>(AddComponent(*m_Spine->GetGameObjectPtr(), kClassIDMeshRenderer, nullptr, nullptr));
  ASSERT_NE(renderer, nullptr);

  Animator& animator = AddAnimator(nullptr);
  animator.m_CullingMode = Animator::kCullUpdateTransforms;
  animator.RefreshVisibility();
  ASSERT_EQ(animator.GetVisibilityRenderers().size(), 1u);
  EXPECT_EQ(animator.GetVisibilityRenderers()[0], renderer->GetInstanceID());
  EXPECT_FALSE(animator.IsVisible());
  auto* playable = NewPlayable<AnimationClipPlayable>();
  playable->SetClip(clip);
  animator.Play(playable, nullptr);
  Step();
  Step();
  // The playable's time has moved on while Hips.x is still 0. As the x curve equals the time, even
  // a single write would have left a value above 0.
  EXPECT_GT(playable->m_Time, 0.0f);
  EXPECT_EQ(m_Hips->GetLocalPosition().x, 0.0f) << "invisible: nothing written";
  EXPECT_TRUE(animator.GetAvatarSet().memory->m_FirstEval);

  // The event is raised by hand in place of a camera, and the Animator's visibility changes during
  // the call, ahead of the next step.
  renderer->InvokeEvent(kObjectEventBecameVisible);
  EXPECT_TRUE(animator.IsVisible());
  Step();
  // Hips jumps to the playable's current time, hidden steps included, instead of starting from 0
  // when it becomes visible.
  EXPECT_NEAR(m_Hips->GetLocalPosition().x, playable->m_Time, 1e-5f);
  EXPECT_FALSE(animator.GetAvatarSet().memory->m_FirstEval);

  renderer->InvokeEvent(kObjectEventBecameInvisible);
  EXPECT_FALSE(animator.IsVisible()) << "the renderer is in no scene, so none watched is visible";
  DestroyObjectImmediate(renderer, false);
  EXPECT_TRUE(animator.GetVisibilityRenderers().empty());
  // With no renderer left to watch, the Animator stays invisible in this mode, unlike the
  // always-animate mode, where an empty list still counts as visible.
  EXPECT_FALSE(animator.IsVisible());

  animator.Stop();
  animator.ReleaseControllerPlayable();
  DestroyAnimationTree(playable);
  clip->m_MuscleClip = nullptr;
  DestroySingleObject(clip);
}

TEST_F(AnimatorScene, ItsTransformsChangesReachTheAvatarRootAndAvatarsRebuildOnlyWhenTheyDiffer) {
  Animator& animator = AddAnimator(Controller(kStriker));
  ASSERT_TRUE(animator.IsInitialised());
  Transform& root = m_Hierarchy->Root();
  root.SetLocalScale(Vector3f{2.0f, 3.0f, 4.0f});
  // The handler is called directly with the change flags, so the new scale is checked without a
  // step. The position gets its own call below.
  animator.OnTransformChanged(8);
  // This reference points into the current avatar memory, so it may be used only until SetAvatar
  // rebuilds that memory further down.
  const kinemo::xform& avatarX = animator.GetAvatarSet().memory->m_AvatarX;
  EXPECT_FLOAT_EQ(avatarX.s.x, 2.0f);
  EXPECT_FLOAT_EQ(avatarX.s.z, 4.0f);
  EXPECT_EQ(avatarX.s.w, 1.0f);
  root.SetPosition(Vector3f{5.0f, 6.0f, 7.0f});
  animator.OnTransformChanged(1);
  EXPECT_FLOAT_EQ(avatarX.t.x, 5.0f);
  EXPECT_FLOAT_EQ(avatarX.t.z, 7.0f);
  EXPECT_EQ(avatarX.t.w, 0.0f);

  // The address stands for the identity of the runtime state: a needless rebuild would replace the
  // memory.
  const kinemo::AvatarMemory* memory = animator.GetAvatarSet().memory;
  animator.SetAvatar(nullptr);
  EXPECT_EQ(animator.GetAvatarSet().memory, memory) << "the same (no) avatar changes nothing";
  Avatar* crate = PPtr<Avatar>(GetPersistentManager().InstanceIDFromPathAndLocalID("avatars.assets", 2)).Get();
  ASSERT_NE(crate, nullptr);
  animator.SetAvatar(crate);
  EXPECT_EQ(animator.m_Avatar.GetInstanceID(), crate->GetInstanceID());
  EXPECT_TRUE(animator.IsInitialised());
  // With an avatar set, the Animator points at the avatar's own constant rather than a copy, so
  // the avatar has to stay loaded while it is in use. The rebuild happens inside SetAvatar, with
  // no step needed.
  EXPECT_EQ(animator.GetAvatarSet().avatarConstant, crate->GetAvatarConstant());
  animator.SetAvatar(nullptr);
  EXPECT_EQ(animator.m_Avatar.GetInstanceID(), 0);
  EXPECT_TRUE(animator.IsInitialised());
  EXPECT_TRUE(animator.GetAvatarSet().ownsConstant) << "no avatar: a default constant of its own";
}

TEST_F(AnimatorScene, PlayingAnOutsidePlayableDropsTheControllerPlayable) {
  Animator& animator = AddAnimator(Controller(kStriker));
  ASSERT_NE(animator.GetControllerPlayable(), nullptr);
  auto* clip = NewPlayable<AnimationClipPlayable>();
  // The clip is borrowed from the loaded controller and belongs to it, so the teardown destroys
  // the playable but not the clip.
  clip->SetClip(Controller(kStriker)->GetClipList()[0].Get());
  animator.Play(clip, nullptr);
  EXPECT_EQ(animator.GetControllerPlayable(), nullptr);
  // Play also clears the stored controller reference, so a later rebuild cannot bring the old
  // controller back.
  EXPECT_EQ(animator.m_Controller.GetInstanceID(), 0);
  EXPECT_EQ(animator.GetBoundPlayable(), clip);
  // Binding the same playable again changes nothing.
  animator.BindPlayable(clip);
  EXPECT_EQ(animator.GetBoundPlayable(), clip);
  Step();
  EXPECT_TRUE(animator.IsInitialised()) << "the clip's own binding set";
  // The list now holds the one clip of the new playable, with nothing left from the controller's
  // clips.
  EXPECT_EQ(animator.GetClips().size(), 1u);
  animator.Stop();
  animator.ReleaseControllerPlayable();
  DestroyAnimationTree(clip);
}

}  // namespace
}  // namespace animator_test
