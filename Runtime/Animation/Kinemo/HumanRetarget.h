#pragma once
// Retargeting: a human pose, which knows no particular character, becomes the local pose of an avatar's
// humanoid skeleton. Muscles become joint rotations through each bone's joint axes, the pose's body frame
// (centre of mass and body orientation) places the hips, translation offsets move a few bones, and the goal
// frames are carried into avatar space for IK. Also the body frame measured from a skeleton pose and the
// default knee and elbow hints.
#include <cstdint>

#include "Runtime/Animation/Kinemo/AvatarRecords.h"
#include "Runtime/Animation/Kinemo/HumanPose.h"
#include "Runtime/Animation/Kinemo/SkeletonRecords.h"
#include "Runtime/Animation/Kinemo/Values.h"

namespace kinemo {

// pose gives root and goals, musclePose (may be null) the final muscles and goals; work receives the
// result in avatar space (avatarX applied). localPose and globalPose are outputs of the human skeleton's
// node count.
void HumanPoseToSkeletonPose(const Human& human, const HumanPose& pose, const HumanPose* musclePose,
                             const xform& avatarX, HumanPose& work, SkeletonPose& localPose, SkeletonPose& globalPose);
// Muscles of bones the character lacks (Neck, Chest, shoulders) move to a neighbour.
void FoldMissingBoneMuscles(const Human& human, HumanPose& pose);
// Each existing bone's (and finger's, with its hand) rotation from its muscles.
void HumanMusclesToSkeletonPose(const Human& human, const HumanPose& pose, SkeletonPose& localPose);
void HandPoseToSkeletonPose(const Skeleton& skeleton, const Hand& hand, const HandPose& handPose,
                            SkeletonPose& localPose);

// The mass-weighted centre of the existing bones and the body orientation relative to the human's
// reference; scale 1.
xform HumanBodyFrame(const Human& human, const SkeletonPose& globalPose);
float4 HumanBodyPartCentre(const Human& human, const SkeletonPose& globalPose, int32_t bone);
float4 HumanBodyOrientation(const Human& human, const SkeletonPose& globalPose);
// The rotation of the matrix with columns X, Y, Z, its branch picked by the signs of the diagonal terms;
// normalised, so that a basis slightly off orthonormal still gives a unit rotation.
float4 BasisRotation(const float4& X, const float4& Y, const float4& Z);
// The translation offsets of the pose applied to the bones they move; globalPose serves as scratch.
void HumanApplyTDoF(const Human& human, const HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose);
// The knee or elbow position a goal's hint starts from; (0, 0, 0, 0) when the limb lacks a bone.
float4 HumanGoalDefaultHint(const Human& human, const SkeletonPose& globalPose, int32_t goal);

}  // namespace kinemo
