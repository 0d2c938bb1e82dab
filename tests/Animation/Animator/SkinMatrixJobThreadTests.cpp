// Skin-matrix jobs of 24 renderers on the job system's 3 workers, each behind its Animator's job fence,
// over 20 frames in which every Animator (the data builder's "crate" avatar, without transforms) is moved
// and bound again: every job reads its own Animator's pose, made and given back on the worker, writes only
// its own buffer, and the matrices equal those computed on the main thread from the same Animator.
#include <cstring>
#include <memory>
#include <vector>

#include "Animation/Animator/AnimatorTestSupport.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/SkinMatrixJob.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace animator_test {
namespace {

constexpr int kSkinnedRenderers = 24;
constexpr int kSkinnedFrames = 20;

class SkinMatrixJobThreads : public AnimatorScene {};

TEST_F(SkinMatrixJobThreads, TwentyFourRenderersSkinBehindTheirAnimatorsFencesOnThreeWorkers) {
  ASSERT_EQ(GetJobWorkerThreadCount(), 3);
  auto* crate = PPtr<Avatar>(GetPersistentManager().InstanceIDFromPathAndLocalID("avatars.assets", 2)).Get();
  ASSERT_NE(crate, nullptr) << "run the build: it writes avatars.assets in " << build_paths::kTestDataDir;
  const kinemo::Skeleton& skeleton = *crate->GetAvatarConstant()->m_AvatarSkeleton.Get();
  // Every node, then what the mapping leaves behind a missing bone.
  std::vector<uint16_t> bones;
  for (uint32_t node = 0; node < skeleton.m_Count; ++node) bones.push_back(static_cast<uint16_t>(node));
  bones.push_back(0xFFFF);
  const auto boneCount = static_cast<int32_t>(bones.size());
  const int32_t rootNode = static_cast<int32_t>(skeleton.m_Count) - 1;

  std::vector<std::unique_ptr<animation_test::Hierarchy>> roots;
  std::vector<Animator*> animators;
  for (int a = 0; a < kSkinnedRenderers; ++a) {
    roots.push_back(std::make_unique<animation_test::Hierarchy>("Crate"));
    auto* animator = static_cast<Animator*>(
        AddComponent(*roots.back()->Root().GetGameObjectPtr(), kClassIDAnimator, nullptr, nullptr));
    ASSERT_NE(animator, nullptr);
    animator->m_HasTransformHierarchy = false;
    animator->SetAvatar(crate);
    animators.push_back(animator);
  }
  std::vector<std::vector<Matrix4x4f>> outputs(kSkinnedRenderers, std::vector<Matrix4x4f>(bones.size()));
  for (int frame = 0; frame < kSkinnedFrames; ++frame) {
    for (int a = 0; a < kSkinnedRenderers; ++a) {
      Animator& animator = *animators[a];
      // The Animator waits for the last skinning before its pose changes.
      SyncFence(animator.GetJobFence());
      roots[a]->Root().SetPosition(Vector3f(0.5f * a, static_cast<float>(frame), -0.25f * a));
      roots[a]->Root().SetLocalScale(Vector3f(1.0f + 0.1f * (a % 3), 1.0f, 1.5f));
      animator.Rebind();
      auto* data = static_cast<SkinMatrixJobData*>(
          AllocateWithLabel(sizeof(SkinMatrixJobData), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
      *data = {&animator, bones.data(), rootNode, boneCount, nullptr, false, outputs[a].data()};
      JobFence skin;
      ScheduleJob(skin, &CalculateAnimatorSkinMatrices, data);
      animator.GetJobFence() = skin;
      ClearFenceWithoutSync(skin);
    }
    for (int a = 0; a < kSkinnedRenderers; ++a) {
      Animator& animator = *animators[a];
      SyncFence(animator.GetJobFence());
      kinemo::SkeletonMatrixPose* temporary = nullptr;
      const kinemo::SkeletonMatrixPose* pose = animator.GetSkinningPose(temporary);
      ASSERT_NE(pose, nullptr);
      ASSERT_FLOAT_EQ(pose->m_X.Get()[0].c3.y, static_cast<float>(frame)) << "the pose starts at the moved root";
      std::vector<Matrix4x4f> expected(bones.size());
      ComputeSkinMatrices(pose, bones.data(), rootNode, boneCount, nullptr, 0, false, expected.data());
      Animator::ReleaseTemporaryPose(temporary);
      for (int32_t i = 0; i < boneCount; ++i)
        ASSERT_EQ(0, std::memcmp(&outputs[a][i], &expected[i], sizeof(Matrix4x4f)))
            << "renderer " << a << " frame " << frame << " bone " << i;
    }
  }
  for (Animator* animator : animators) SyncFence(animator->GetJobFence());
}

}  // namespace
}  // namespace animator_test
