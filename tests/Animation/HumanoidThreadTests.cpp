// Retargeting and IK of 25 characters on the job system's 3 workers at once, all reading one shared
// avatar constant (the synthetic humanoid) and each writing only its own avatar records: every job gets
// the avatar pose the main thread computes alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Animation/SynthAvatar.h"
#include "Runtime/Animation/Kinemo/AvatarIKPass.h"
#include "Runtime/Animation/Kinemo/AvatarMotion.h"
#include "Runtime/Animation/Kinemo/AvatarRuntime.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"

namespace humanoid_threads {

using kinemo::float4;
using kinemo::xform;
using kinemo::memory::KinemoAllocator;

constexpr int kCharacters = 25;

struct Shared {
  const kinemo::AvatarConstant* avatar = nullptr;
  std::vector<xform> poses[kCharacters];
  std::vector<xform> feet[kCharacters];
};

// One character over a few frames: root motion with the pivot, retargeting with a muscle pose, feet on
// IK with stabilisation, a hand goal and a look-at, the IK pass and the avatar pose.
void AnimateCharacter(const kinemo::AvatarConstant& avatar, unsigned index, std::vector<xform>& pose,
                      std::vector<xform>& feet) {
  KinemoAllocator allocator(kMemTempAlloc);
  kinemo::AvatarInput* input = kinemo::CreateAvatarInput(avatar, allocator);
  kinemo::AvatarMemory* memory = kinemo::CreateAvatarMemory(avatar, allocator);
  kinemo::AvatarWorkspace* workspace = kinemo::CreateAvatarWorkspace(avatar, allocator);
  kinemo::AvatarOutput* output = kinemo::CreateAvatarOutput(avatar, true, true, allocator);
  const float k = 0.01f * static_cast<float>(index + 1);
  input->m_DeltaTime = 1.0f / 30;
  input->m_IKOnFeet = true;
  input->m_StabilizeFeet = true;
  for (int frame = 0; frame < 6; ++frame) {
    kinemo::RootMotionOutput& motion = *output->m_Motion;
    motion.m_DeltaTime = input->m_DeltaTime;
    motion.m_Velocity = {0, 0, 1 + k, 0};
    motion.m_AngularVelocity = {0, k, 0, 0};
    motion.m_HorizontalWeight = 1;
    kinemo::HumanPose& ik = *output->m_IKPose;
    kinemo::HumanPoseInit(ik);
    for (int m = 0; m < kinemo::kHumanMuscleCount; ++m)
      ik.m_DoFArray[m] = 0.4f * static_cast<float>(((m * 7 + static_cast<int>(index) * 3 + frame) % 11) - 5) / 5;
    ik.m_RootX.t = {0, 1, 0.1f * static_cast<float>(frame), 0};
    for (int g = 0; g < kinemo::kGoalCount; ++g) ik.m_GoalArray[g].m_X.t = {g < 2 ? 0.1f * (g * 2 - 1) : 0.3f, 0.1f, 0.2f, 0};
    kinemo::HumanPoseInit(*output->m_Pose);
    kinemo::HumanPoseCopy(*output->m_Pose, ik, false);

    kinemo::AvatarPivotMotion(avatar, *input, *memory, *workspace, *output);
    kinemo::AvatarApplyMotion(avatar, *input, *output, *memory, *workspace);
    kinemo::AvatarHumanPoseToSkeleton(avatar, *input, *output, *memory, *workspace, frame % 2 == 0);
    kinemo::HumanGoal& hand = ik.m_GoalArray[kinemo::kRightHandGoal];
    hand.m_X.t = memory->m_AvatarX.t + float4{0.3f, 1.2f + k, 0.3f, 0};
    hand.m_WeightT = hand.m_WeightR = hand.m_HintWeightT = 0.8f;
    ik.m_LookAtPosition = memory->m_AvatarX.t + float4{k, 1.6f, 2, 0};
    ik.m_LookAtWeight = {0.5f, 0.5f, 1, 1};
    kinemo::AvatarIKPass(avatar, *input, *output, *memory, *workspace, true);
    kinemo::AvatarSkeletonPoseOutput(avatar, *input, *output, memory->m_AvatarX, *workspace);
    memory->m_FirstEval = false;
  }
  pose.assign(output->m_AvatarPose->m_X.Get(), output->m_AvatarPose->m_X.Get() + output->m_AvatarPose->m_Count);
  feet = {memory->m_LeftFootX, memory->m_RightFootX, memory->m_AvatarX};
  kinemo::DestroyAvatarOutput(output, allocator);
  kinemo::DestroyAvatarWorkspace(workspace, allocator);
  kinemo::DestroyAvatarMemory(memory, allocator);
  kinemo::DestroyAvatarInput(input, allocator);
}

void AnimateJob(void* data, unsigned index) {
  auto& shared = *static_cast<Shared*>(data);
  AnimateCharacter(*shared.avatar, index, shared.poses[index], shared.feet[index]);
}

TEST(HumanoidThreads, TwentyFiveCharactersRetargetAndSolveOnThreeWorkersOverOneSharedAvatar) {
  synth_avatar::Synth synth;  // read on the main thread, before any job starts
  CreateJobSystem(4);
  ASSERT_EQ(GetJobWorkerThreadCount(), 3);
  {
    Shared shared;
    shared.avatar = synth.constant;
    JobFence fence;
    ScheduleJobForEach(fence, AnimateJob, &shared, kCharacters);
    SyncFence(fence);
    for (unsigned index = 0; index < kCharacters; ++index) {
      std::vector<xform> pose, feet;
      AnimateCharacter(*shared.avatar, index, pose, feet);
      ASSERT_EQ(pose.size(), 25u);
      EXPECT_EQ(shared.poses[index], pose) << index;
      EXPECT_EQ(shared.feet[index], feet) << index;
    }
    // The characters differ: no job wrote another's records.
    EXPECT_NE(shared.poses[0], shared.poses[1]);
  }
  DestroyJobSystem();
}

}  // namespace humanoid_threads
