#pragma once
// Operations on a three-node limb chain a (upper leg or arm), b (knee or elbow), c (foot or hand), on a
// local pose and a global pose of the same skeleton: the two-bone solve that reaches a target, the hint
// step that turns the limb towards a knee or elbow position, the stretch of nearly straight limbs; and
// the twist distribution that lets each arm and leg segment keep only part of its twist, the bone below
// taking up the rest so that it does not turn in space.
#include <cstdint>

#include "Runtime/Animation/Kinemo/AvatarRecords.h"
#include "Runtime/Animation/Kinemo/SkeletonRecords.h"
#include "Runtime/Animation/Kinemo/Values.h"

namespace kinemo {

// The global frames of a and its ancestors must be valid on entry. The local pose holds the result; the
// global rotation of a is left at the aimed value before its blend, b and c at their bent values.
void SolveTwoBoneIK(const Skeleton& skeleton, int32_t a, int32_t b, int32_t c, const float4& target,
                    SkeletonPose& local, SkeletonPose& global, const float4& weight);
// Turns a about the a-to-c axis towards hint; a limb bent by at most threshold times its length is left
// alone, and the turn ramps in up to twice that. Only a's rotations change.
void ApplyLimbHint(const Skeleton& skeleton, int32_t a, int32_t b, int32_t c, const float4& hint,
                   SkeletonPose& local, SkeletonPose& global, const float4& weight, float threshold);
// Lengthens the local translations of b and c by up to 1 + stretch when target lies near or beyond the
// chain's reach; the global pose is not updated.
void StretchLimb(int32_t a, int32_t b, int32_t c, const float4& target, const float4& stretch, SkeletonPose& local,
                 const SkeletonPose& global);

// One twist step for the human bones boneA and boneB below it: boneA keeps weight.x of its twist. The
// global pose serves as scratch. A pair the character lacks a node for is skipped.
void HumanTwistStep(const Human& human, SkeletonPose& local, SkeletonPose& global, int32_t boneA, int32_t boneB,
                    const float4& weight);
// The eight steps over forearms, upper arms, lower legs and upper legs with the human's twist weights.
void HumanTwistPass(const Human& human, SkeletonPose& local, SkeletonPose& global);

}  // namespace kinemo
