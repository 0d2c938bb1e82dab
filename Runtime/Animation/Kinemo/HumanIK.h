#pragma once
// The humanoid IK that corrects a retargeted skeleton pose towards the targets a human pose carries: the
// look-at target, turned to by spine, chest, neck, head and eyes by their weights, and the four limb goals,
// reached by stretching and two-bone solving, turned by their hints and rotated by their goal rotations
// with the end bone's twist moved onto the bone above. Steps whose bones the character lacks are skipped.
#include <cstdint>

#include "Runtime/Animation/Kinemo/AvatarRecords.h"
#include "Runtime/Animation/Kinemo/HumanPose.h"
#include "Runtime/Animation/Kinemo/SkeletonRecords.h"
#include "Runtime/Animation/Kinemo/Values.h"

namespace kinemo {

// Whether the pose switches on any look-at, goal position, goal rotation or hint.
bool HumanPoseNeedsIK(const HumanPose& pose);
// Every goal weight, hint weight and look-at weight 0: the next frame starts without goals.
void HumanPoseClearIK(HumanPose& pose);

// One look-at step for one bone at boneX: the rotation (weight scales its vector part) that turns the
// look point (origin moved along -axis of frameQ by the target's distance) onto target. The identity when
// the two directions are opposite or either is of no length.
float4 LookAtRotation(const xform& boneX, const float4& origin, const float4& frameQ, const float4& axis,
                      const float4& target, float weight);
// Corrects localPose and globalPose (the latter valid on entry) towards pose's look-at and goals, in
// avatar space; scratchPose serves the twist transfer.
void HumanIK(const Human& human, const HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose,
             SkeletonPose& scratchPose);
// Gives the goal bone the global rotation R and moves its twist onto the middle bone.
void HumanGoalSetRotation(const Human& human, const float4& R, int32_t goal, SkeletonPose& localPose,
                          const SkeletonPose& globalPose, SkeletonPose& scratchPose);
// Moves the end bone's twist onto the middle bone while keeping the end bone's orientation; at most count
// rounds, stopping once the twist is below tolerance degrees or grows again.
void HumanEndTwistTransfer(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchPose, int32_t midBone,
                           int32_t endBone, int32_t count, float tolerance);

}  // namespace kinemo
