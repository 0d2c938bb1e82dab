// Fifty Animators, each on a hierarchy of its own and playing one clip at a speed of its own, stepped
// through the director's two stages with three workers: every frame each Animator's transforms hold its
// clip's curves at its own playable's time, as one Animator alone would write them; work only the main
// thread may do for an Animator a worker holds (a rebuild, a listener's messages) is done.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Animation/Animator/AnimatorTestSupport.h"
#include "Animation/MotionTestSupport.h"
#include "ObjectTestHelpers.h"

namespace animator_test {
namespace {

constexpr int kCharacters = 50;
constexpr int kFrames = 30;

struct Character {
  std::unique_ptr<animation_test::Hierarchy> hierarchy;
  Transform* hips = nullptr;
  Animator* animator = nullptr;
  AnimationClipPlayable* playable = nullptr;
};

class AnimatorThreads : public AnimatorScene {
 protected:
  void SetUp() override {
    AnimatorScene::SetUp();
    m_Clip = NewRegisteredObject<AnimationClip>(kMemBaseObject);
    m_Clip->m_MuscleClip = m_Motion.muscle;
    m_Clip->m_MuscleClipSize = 1;
    GenericBinding hips;
    hips.path = animation_test::Crc("Hips");
    hips.attribute = kBindTransformPosition;
    hips.classID = kClassIDTransform;
    m_Clip->m_ClipBindingConstant.genericBindings.push_back(hips);
    m_Characters.resize(kCharacters);
    for (int i = 0; i < kCharacters; ++i) {
      Character& c = m_Characters[size_t(i)];
      c.hierarchy = std::make_unique<animation_test::Hierarchy>("Character");
      c.hips = &c.hierarchy->Add(c.hierarchy->Root(), "Hips");
      c.animator =
          static_cast<Animator*>(AddComponent(*c.hierarchy->Root().GetGameObjectPtr(), kClassIDAnimator, nullptr, nullptr));
      ASSERT_NE(c.animator, nullptr);
      c.playable = NewPlayable<AnimationClipPlayable>();
      c.playable->SetClip(m_Clip);
      c.playable->m_PlayableSpeed = 0.5f + 0.02f * static_cast<float>(i);
      c.animator->Play(c.playable, nullptr);
    }
  }
  void TearDown() override {
    for (Character& c : m_Characters) {
      if (c.animator == nullptr) continue;
      c.animator->Stop();
      c.animator->ReleaseControllerPlayable();
      DestroyAnimationTree(c.playable);
      c.hierarchy.reset();
    }
    m_Clip->m_MuscleClip = nullptr;  // the test's motion owns it
    DestroySingleObject(m_Clip);
    AnimatorScene::TearDown();
  }

  // Whether the character's hips hold its clip's curves at its playable's time.
  static ::testing::AssertionResult HoldsItsClip(const Character& c) {
    const float t = c.playable->m_Time;
    const Vector3f position = c.hips->GetLocalPosition();
    if (std::fabs(position.x - t) <= 1e-4f && std::fabs(position.y - 3 * t) <= 1e-4f && position.z == 0.5f)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at time " << t << " the hips are at (" << position.x << ", "
                                         << position.y << ", " << position.z << ")";
  }

  motion_test::MotionClip m_Motion{
      {[](float t) { return t; }, [](float t) { return 3 * t; }, [](float) { return 0.5f; }}, 0.0f, 8.0f, 4.0f};
  AnimationClip* m_Clip = nullptr;
  std::vector<Character> m_Characters;
};

TEST_F(AnimatorThreads, FiftyAnimatorsWriteTheirOwnPosesFromTheWorkers) {
  ASSERT_EQ(GetJobWorkerThreadCount(), 3);
  for (int frame = 1; frame <= kFrames; ++frame) {
    Step(0.1f);
    for (int i = 0; i < kCharacters; ++i)
      ASSERT_TRUE(HoldsItsClip(m_Characters[size_t(i)])) << "character " << i << " frame " << frame;
  }
}

// The last character lies in a worker's share of both passes: the jobs leave its rebuild and its
// listener's messages to the main thread while every other character needs nothing of it.
TEST_F(AnimatorThreads, WhatTheJobsLeaveOfAWorkersAnimatorTheMainThreadDoes) {
  ASSERT_EQ(GetJobWorkerThreadCount(), 3);
  Character& last = m_Characters.back();
  game_object_tests::TestWorld world;
  const int32_t listener = world.AddListener(*last.hips->GetGameObjectPtr()).GetInstanceID();
  game_object_tests::ReceivedMessages().clear();
  for (int frame = 1; frame <= kFrames; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    if (frame % 10 == 5) {
      MessageData none;
      last.animator->SendMessageAny(Messages::kOnDidModifyAvatar, none);
      ASSERT_FALSE(last.animator->IsInitialised());
    }
    Step(0.1f);
    ASSERT_TRUE(last.animator->IsInitialised());
    for (int i = 0; i < kCharacters; ++i) ASSERT_TRUE(HoldsItsClip(m_Characters[size_t(i)])) << "character " << i;
    size_t heard = 0;
    for (const std::string& message : game_object_tests::MessagesOf(listener))
      heard += message.rfind("OnTransformChanged", 0) == 0 ? 1 : 0;
    ASSERT_EQ(heard, static_cast<size_t>(frame));
    for (const game_object_tests::ReceivedMessage& message : game_object_tests::ReceivedMessages())
      ASSERT_TRUE(message.onMainThread) << message.message;
  }
  // The listener goes with the world, before the hierarchy it sits on.
  GameObject& hipsObject = *last.hips->GetGameObjectPtr();
  for (int i = hipsObject.GetComponentCount() - 1; i >= 0; --i)
    if (hipsObject.GetComponentAtIndex(i).GetInstanceID() == listener) hipsObject.RemoveComponentAtIndex(i);
}

// Listeners that come after frames nobody listened to: a component added to a worker's character's hips,
// and a listening object put below another's. From the next frame on each hears of every frame's change,
// on the main thread, while the others' flushes stay with the workers.
TEST_F(AnimatorThreads, ListenersThatComeLaterAreHeardFromTheMainThread) {
  ASSERT_EQ(GetJobWorkerThreadCount(), 3);
  enum Where { kOnTheHips, kBelowTheHips };
  for (const Where where : {kOnTheHips, kBelowTheHips}) {
    SCOPED_TRACE(where == kOnTheHips ? "on the hips" : "below the hips");
    Character& c = m_Characters[where == kOnTheHips ? m_Characters.size() - 1 : m_Characters.size() - 2];
    for (int frame = 1; frame <= 3; ++frame) Step(0.1f);
    game_object_tests::TestWorld world;
    GameObject* tail = nullptr;
    int32_t listener = 0;
    if (where == kOnTheHips) {
      listener = world.AddListener(*c.hips->GetGameObjectPtr()).GetInstanceID();
    } else {
      tail = &world.Make("Tail", c.hips);
      tail->Activate();
      listener = world.AddListener(*tail).GetInstanceID();
    }
    game_object_tests::ReceivedMessages().clear();
    // The clips end at 8 seconds: both cases stay within them at every character's speed.
    for (int frame = 1; frame <= 12; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      Step(0.1f);
      ASSERT_TRUE(HoldsItsClip(c));
      size_t heard = 0;
      for (const std::string& message : game_object_tests::MessagesOf(listener))
        heard += message.rfind("OnTransformChanged", 0) == 0 ? 1 : 0;
      ASSERT_EQ(heard, static_cast<size_t>(frame));
      for (const game_object_tests::ReceivedMessage& message : game_object_tests::ReceivedMessages())
        ASSERT_TRUE(message.onMainThread) << message.message;
    }
    // The listener goes with the world, before the hierarchy it sits on.
    if (tail != nullptr) tail->GetTransform()->SetParent(nullptr, false);
    GameObject& hipsObject = *c.hips->GetGameObjectPtr();
    for (int i = hipsObject.GetComponentCount() - 1; i >= 0; --i)
      if (hipsObject.GetComponentAtIndex(i).GetInstanceID() == listener) hipsObject.RemoveComponentAtIndex(i);
  }
}

}  // namespace
}  // namespace animator_test
