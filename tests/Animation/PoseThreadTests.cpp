// Pose conversions of 16 characters on the job system's 3 workers at once, all reading one shared
// avatar constant (its skeleton and default pose) and each writing only its own poses: every job gets
// the poses the main thread computes alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Kinemo/AvatarConstant.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"

namespace {

using kinemo::float4;
using kinemo::xform;
using kinemo::memory::KinemoAllocator;

// Runs ConvertCharacter twice for each character, first from scheduled jobs and then on the test's
// own thread, and compares the two results with no tolerance. The skeleton, pose and avatar are
// complete before the jobs are scheduled and are destroyed only after the last comparison. Jobs
// need no lock, since each writes the two vectors at its own index.
constexpr uint32_t kPoseNodes = 48;
// Both the length of the result arrays and the number of scheduled iterations, so an index given
// to ConvertJob stays within them.
constexpr int kPoseCharacters = 16;

struct PoseShared {
  KinemoAllocator allocator{kMemAnimation};
  kinemo::AvatarConstant* avatar = nullptr;
  std::vector<xform> globals[kPoseCharacters];
  std::vector<xform> locals[kPoseCharacters];
};

// One character: its local pose is the default pose turned by an angle of its own at every node, taken
// to global form in whole and in matrices, and back to local form node by node.
void ConvertCharacter(const kinemo::AvatarConstant& avatar, unsigned index, std::vector<xform>& globals,
                      std::vector<xform>& locals) {
  // Every call has its own allocator object for its poses, so jobs do not touch the one in
  // PoseShared.
  KinemoAllocator scratch(kMemTempAlloc);
  const kinemo::Skeleton& skeleton = *avatar.m_AvatarSkeleton;
  kinemo::SkeletonPose* local = kinemo::CreateSkeletonPose(skeleton, scratch);
  kinemo::SkeletonPose* global = kinemo::CreateSkeletonPose(skeleton, scratch);
  kinemo::SkeletonPose* back = kinemo::CreateSkeletonPose(skeleton, scratch);
  kinemo::SkeletonMatrixPose* matrices = kinemo::CreateSkeletonMatrixPose(skeleton, scratch);
  kinemo::SkeletonMatrixPose* globalMatrices = kinemo::CreateSkeletonMatrixPose(skeleton, scratch);
  kinemo::SkeletonPoseCopy(*avatar.m_DefaultPose, *local);
  // Adding 1 keeps character 0 from having no turn: index 0 gives 0.05 and index 15 gives 0.8. As
  // the angles differ, results landing in another character's slot would show.
  const float turn = 0.05f * static_cast<float>(index + 1);
  for (uint32_t i = 0; i < kPoseNodes; ++i)
    local->m_X[i].q = kinemo::Normalize(float4(turn, 0.5f * turn, 0, 1));
  // Each round starts again from the same local pose, so the number of rounds does not change the
  // result; it keeps the jobs running side by side for longer.
  for (int round = 0; round < 20; ++round) {
    kinemo::SkeletonPoseLocalToGlobal(skeleton, *local, *global);
    kinemo::SkeletonPoseToMatrixPose(*local, *matrices);
    kinemo::SkeletonMatrixPoseLocalToGlobal(skeleton, *matrices, *globalMatrices);
    for (int32_t i = 0; i < int32_t(kPoseNodes); ++i) kinemo::SkeletonPoseGlobalToLocalChain(skeleton, *global, *back, i, i);
  }
  // Copied out here because the scratch poses are destroyed just below.
  globals.assign(global->m_X.Get(), global->m_X.Get() + kPoseNodes);
  locals.assign(back->m_X.Get(), back->m_X.Get() + kPoseNodes);
  kinemo::DestroySkeletonMatrixPose(globalMatrices, scratch);
  kinemo::DestroySkeletonMatrixPose(matrices, scratch);
  kinemo::DestroySkeletonPose(back, scratch);
  kinemo::DestroySkeletonPose(global, scratch);
  kinemo::DestroySkeletonPose(local, scratch);
}

void ConvertJob(void* data, unsigned index) {
  auto& shared = *static_cast<PoseShared*>(data);
  ConvertCharacter(*shared.avatar, index, shared.globals[index], shared.locals[index]);
}

TEST(PoseThreads, SixteenCharactersConvertPosesOnThreeWorkersOverOneSharedAvatar) {
  CreateJobSystem(4);
  ASSERT_EQ(GetJobWorkerThreadCount(), 3);
  {
    // The inner block ends the life of shared before the job system is destroyed.
    PoseShared shared;
    kinemo::Skeleton* skeleton = kinemo::CreateSkeleton(kPoseNodes, 0, shared.allocator);
    kinemo::SkeletonPose* pose = kinemo::CreateSkeletonPose(*skeleton, shared.allocator);
    for (uint32_t i = 0; i < kPoseNodes; ++i) {
      // Every third node skips one back, so the tree forks: nodes 4 and 5 both have parent 3. A
      // parent's index is below its child's.
      skeleton->m_Node[i].m_ParentId = static_cast<int32_t>(i) - 1 - static_cast<int32_t>(i % 3 == 2);
      if (i == 0) skeleton->m_Node[i].m_ParentId = -1;
      if (i == 1) skeleton->m_Node[i].m_ParentId = 0;
      skeleton->m_ID[i] = i;
      pose->m_X[i].t = {0, 0.25f, 0.01f * static_cast<float>(i), 0};
    }
    ASSERT_TRUE(kinemo::SkeletonIsValid(skeleton));
    shared.avatar = kinemo::CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr, -1, xform(), shared.allocator);

    JobFence fence;
    ScheduleJobForEach(fence, ConvertJob, &shared, kPoseCharacters);
    // The results may be read, and shared may go out of scope, only once all jobs are done.
    SyncFence(fence);

    for (unsigned index = 0; index < kPoseCharacters; ++index) {
      std::vector<xform> globals, locals;
      ConvertCharacter(*shared.avatar, index, globals, locals);
      EXPECT_EQ(shared.globals[index], globals) << index;
      EXPECT_EQ(shared.locals[index], locals) << index;
    }
    kinemo::DestroyAvatarConstant(shared.avatar, shared.allocator);
    kinemo::DestroySkeletonPose(pose, shared.allocator);
    kinemo::DestroySkeleton(skeleton, shared.allocator);
  }
  DestroyJobSystem();
}

}  // namespace
