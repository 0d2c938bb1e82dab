// Skin-matrix jobs of 24 renderers on the job system's 3 workers, each behind the fence of the job that
// evaluates its animator's pose, over 20 frames: every job reads the pose its evaluation wrote (half of
// them through a temporary pose made and given back on the worker) and writes only its own buffer, and
// the matrices equal those computed on the main thread from the same pose.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Kinemo/KinemoAllocator.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"
#include "Runtime/Animation/SkinMatrixJob.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

using kinemo::AffineX;

constexpr int32_t kNodes = 12;
constexpr int32_t kBones = 10;
constexpr int kRenderers = 24;
constexpr int kFrames = 20;

// One animator as the jobs see it: the pose its evaluation job writes and the job fence the renderer
// replaces with its skin job's.
struct ThreadAnimator {
  kinemo::memory::KinemoAllocator allocator{kMemAnimation};
  kinemo::Skeleton* skeleton = nullptr;
  kinemo::SkeletonMatrixPose* pose = nullptr;
  int index = 0;
  int frame = 0;
  bool temporary = false;
  JobFence jobFence;
};

// A turn and a stretch per node that change with the animator and the frame.
AffineX NodeMatrix(int animator, int frame, int32_t node) {
  const float angle = 0.1f * static_cast<float>(animator + 1) + 0.05f * static_cast<float>(frame) + 0.3f * static_cast<float>(node);
  const float c = std::cos(angle), s = std::sin(angle), stretch = 1.0f + 0.1f * static_cast<float>(node % 3);
  AffineX x;
  x.c0 = {c * stretch, s * stretch, 0, 0};
  x.c1 = {-s, c, 0, 0};
  x.c2 = {0, 0, 1.5f, 0};
  x.c3 = {0.5f * static_cast<float>(node), static_cast<float>(frame), -0.25f * static_cast<float>(animator), 1};
  return x;
}

void EvaluateJob(void* data) {
  auto& animator = *static_cast<ThreadAnimator*>(data);
  for (int32_t node = 0; node < kNodes; ++node) animator.pose->m_X[node] = NodeMatrix(animator.index, animator.frame, node);
}

const kinemo::SkeletonMatrixPose* GetPose(Animator& handle, kinemo::SkeletonMatrixPose** temporary) {
  auto& animator = reinterpret_cast<ThreadAnimator&>(handle);
  *temporary = nullptr;
  if (!animator.temporary) return animator.pose;
  kinemo::memory::KinemoAllocator scratch(kMemTempAlloc);
  kinemo::SkeletonMatrixPose* copy = kinemo::CreateSkeletonMatrixPose(*animator.skeleton, scratch);
  std::memcpy(copy->m_X.Get(), animator.pose->m_X.Get(), static_cast<size_t>(kNodes) * sizeof(AffineX));
  *temporary = copy;
  return copy;
}

void ReleasePose(Animator&, kinemo::SkeletonMatrixPose* pose) {
  kinemo::memory::KinemoAllocator scratch(kMemTempAlloc);
  kinemo::DestroySkeletonMatrixPose(pose, scratch);
}

TEST(SkinMatrixJobThreads, TwentyFourRenderersSkinBehindTheirAnimatorsFencesOnThreeWorkers) {
  CreateJobSystem(4);
  ASSERT_EQ(GetJobWorkerThreadCount(), 3);
  SetSkinningPoseHooks({&GetPose, &ReleasePose});
  {
    std::vector<ThreadAnimator> animators(kRenderers);
    std::vector<std::vector<Matrix4x4f>> outputs(kRenderers, std::vector<Matrix4x4f>(kBones));
    // Every bone but one maps to a node; the last is what the mapping leaves behind a missing bone.
    std::vector<uint16_t> bones;
    for (int32_t i = 0; i + 1 < kBones; ++i) bones.push_back(static_cast<uint16_t>((3 * i + 1) % kNodes));
    bones.push_back(0xFFFF);
    for (int a = 0; a < kRenderers; ++a) {
      ThreadAnimator& animator = animators[a];
      animator.skeleton = kinemo::CreateSkeleton(kNodes, 0, animator.allocator);
      animator.pose = kinemo::CreateSkeletonMatrixPose(*animator.skeleton, animator.allocator);
      animator.index = a;
      animator.temporary = a % 2 == 1;
    }
    for (int frame = 0; frame < kFrames; ++frame) {
      for (int a = 0; a < kRenderers; ++a) {
        ThreadAnimator& animator = animators[a];
        // The animator waits for the last skinning before its pose changes.
        SyncFence(animator.jobFence);
        animator.frame = frame;
        JobFence evaluation;
        ScheduleJob(evaluation, &EvaluateJob, &animator);
        auto* data = static_cast<SkinMatrixJobData*>(
            AllocateWithLabel(sizeof(SkinMatrixJobData), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
        *data = {reinterpret_cast<Animator*>(&animator), bones.data(), a % kNodes, kBones, nullptr, false,
                 outputs[a].data()};
        JobFence skin;
        ScheduleJobDepends(skin, &CalculateAnimatorSkinMatrices, data, evaluation);
        ClearFenceWithoutSync(evaluation);
        animator.jobFence = skin;
        ClearFenceWithoutSync(skin);
      }
      for (int a = 0; a < kRenderers; ++a) {
        ThreadAnimator& animator = animators[a];
        SyncFence(animator.jobFence);
        std::vector<AffineX> nodes;
        for (int32_t node = 0; node < kNodes; ++node) nodes.push_back(NodeMatrix(a, frame, node));
        kinemo::SkeletonMatrixPose pose;
        pose.m_Count = static_cast<uint32_t>(kNodes);
        pose.m_X.Set(nodes.data());
        std::vector<Matrix4x4f> expected(kBones);
        ComputeSkinMatrices(&pose, bones.data(), a % kNodes, kBones, nullptr, 0, false, expected.data());
        for (int32_t i = 0; i < kBones; ++i)
          ASSERT_EQ(0, std::memcmp(&outputs[a][i], &expected[i], sizeof(Matrix4x4f)))
              << "renderer " << a << " frame " << frame << " bone " << i;
      }
    }
    for (ThreadAnimator& animator : animators) {
      kinemo::DestroySkeletonMatrixPose(animator.pose, animator.allocator);
      kinemo::DestroySkeleton(animator.skeleton, animator.allocator);
    }
  }
  SetSkinningPoseHooks({});
  DestroyJobSystem();
}

}  // namespace
