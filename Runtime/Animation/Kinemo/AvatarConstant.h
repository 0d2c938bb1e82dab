#pragma once
// Making an avatar constant from its parts, and the checks and upgrades of one read from stored data.
#include <cstdint>

#include "Runtime/Animation/Kinemo/AvatarRecords.h"
#include "Runtime/Animation/Kinemo/KinemoAllocator.h"

namespace kinemo {

// A 176-byte record holding the given parts (any may be null; they stay the caller's) and a copy of the
// bone frame; with a human, the human skeleton's index map into the avatar skeleton and its inverse;
// without one but with a root motion bone, the root motion skeleton's index map.
AvatarConstant* CreateAvatarConstant(Skeleton* avatarSkeleton, SkeletonPose* avatarSkeletonPose,
                                     SkeletonPose* defaultPose, Human* human, Skeleton* rootMotionSkeleton,
                                     int32_t rootMotionBoneIndex, const xform& rootMotionBoneX,
                                     memory::Allocator& allocator);
// Gives back the index arrays CreateAvatarConstant built and the record; null is accepted.
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator);

// Whether the constant's skeletons (the avatar's, the human's, the root motion one) keep what evaluation
// trusts of stored data (SkeletonIsValid).
bool AvatarConstantIsValid(const AvatarConstant& constant);

// The bones every humanoid maps, which the body frame, the goals and the IK read without asking: the
// hips, both legs and feet, the spine, the head, both arms and hands.
inline constexpr int32_t kRequiredHumanBones[] = {kHips,         kLeftUpperLeg,  kRightUpperLeg, kLeftLowerLeg,
                                                   kRightLowerLeg, kLeftFoot,      kRightFoot,     kSpine,
                                                   kHead,          kLeftUpperArm,  kRightUpperArm, kLeftLowerArm,
                                                   kRightLowerArm, kLeftHand,      kRightHand};

// The constant has a human whose skeleton has nodes, which maps every required bone to one of them and
// every other bone to one of them or to none: what humanoid evaluation needs. A partial human (a stored
// one of two bones) is evaluated as a generic avatar, as its partners of the missing bones would be read
// at index -1. Asked of every Animator in each pass, so it is made in place.
inline bool AvatarConstantIsHuman(const AvatarConstant* constant) {
  if (constant == nullptr || constant->m_Human.IsNull() || constant->m_Human->m_Skeleton.IsNull()) return false;
  const Human& human = *constant->m_Human;
  const int64_t count = human.m_Skeleton->m_Count;
  if (count <= 0) return false;
  for (const int32_t node : human.m_HumanBoneIndex)
    if (node < -1 || node >= count) return false;
  for (const int32_t bone : kRequiredHumanBones)
    if (human.m_HumanBoneIndex[bone] < 0) return false;
  return true;
}

}  // namespace kinemo
