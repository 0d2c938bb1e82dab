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

// The constant has a human whose skeleton has at least one node: what humanoid evaluation needs. Asked
// of every Animator in each pass, so it is made in place.
inline bool AvatarConstantIsHuman(const AvatarConstant* constant) {
  return constant != nullptr && !constant->m_Human.IsNull() && !constant->m_Human->m_Skeleton.IsNull() &&
         constant->m_Human->m_Skeleton->m_Count > 0;
}

}  // namespace kinemo
