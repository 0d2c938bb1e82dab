// Fifty Animators, each on a hierarchy of its own and playing one clip at a speed of its own, stepped
// through the director's two stages with three workers: every frame each Animator's transforms hold its
// clip's curves at its own playable's time, as one Animator alone would write them.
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

class AnimatorThreads : public AnimatorScene {};

TEST_F(AnimatorThreads, FiftyAnimatorsWriteTheirOwnPosesFromTheWorkers) {
  ASSERT_EQ(GetJobWorkerThreadCount(), 3);
  motion_test::MotionClip motion({[](float t) { return t; }, [](float t) { return 3 * t; }, [](float) { return 0.5f; }},
                                 0.0f, 8.0f, 4.0f);
  auto* clip = NewRegisteredObject<AnimationClip>(kMemBaseObject);
  clip->m_MuscleClip = motion.muscle;
  clip->m_MuscleClipSize = 1;
  GenericBinding hips;
  hips.path = animation_test::Crc("Hips");
  hips.attribute = kBindTransformPosition;
  hips.classID = kClassIDTransform;
  clip->m_ClipBindingConstant.genericBindings.push_back(hips);

  struct Character {
    std::unique_ptr<animation_test::Hierarchy> hierarchy;
    Transform* hips = nullptr;
    Animator* animator = nullptr;
    AnimationClipPlayable* playable = nullptr;
  };
  std::vector<Character> characters(kCharacters);
  for (int i = 0; i < kCharacters; ++i) {
    Character& c = characters[size_t(i)];
    c.hierarchy = std::make_unique<animation_test::Hierarchy>("Character");
    c.hips = &c.hierarchy->Add(c.hierarchy->Root(), "Hips");
    c.animator = static_cast<Animator*>(AddComponent(*c.hierarchy->Root().GetGameObjectPtr(), kClassIDAnimator, nullptr, nullptr));
    ASSERT_NE(c.animator, nullptr);
    c.playable = NewPlayable<AnimationClipPlayable>();
    c.playable->SetClip(clip);
    c.playable->m_PlayableSpeed = 0.5f + 0.02f * static_cast<float>(i);
    c.animator->Play(c.playable, nullptr);
  }
  for (int frame = 1; frame <= kFrames; ++frame) {
    Step(0.1f);
    for (int i = 0; i < kCharacters; ++i) {
      const Character& c = characters[size_t(i)];
      const float t = c.playable->m_Time;
      const Vector3f position = c.hips->GetLocalPosition();
      ASSERT_NEAR(position.x, t, 1e-4f) << "character " << i << " frame " << frame;
      ASSERT_NEAR(position.y, 3 * t, 1e-4f) << "character " << i << " frame " << frame;
      ASSERT_EQ(position.z, 0.5f) << "character " << i << " frame " << frame;
    }
  }
  for (Character& c : characters) {
    c.animator->Stop();
    c.animator->ReleaseControllerPlayable();
    DestroyAnimationTree(c.playable);
    c.hierarchy.reset();
  }
  clip->m_MuscleClip = nullptr;  // the test's motion owns it
  DestroySingleObject(clip);
}

}  // namespace
}  // namespace animator_test
