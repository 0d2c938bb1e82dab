/*
 * Builds the index arrays that tie an avatar's skeleton to its human or root motion skeleton, and
 * checks or upgrades constants that come from stored data. Forward maps lead from a human or root
 * motion node to an avatar node. The reverse map is derived from the human map held in the
 * constant itself, so that map has to be in place first.
 */
#include "Runtime/Animation/Kinemo/AvatarConstant.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/Kinemo/Skeleton.h"

namespace kinemo {

namespace {

// An empty skeleton yields null without asking the allocator, so callers test the result before
// they write to it or record a count.
int32_t* NewIndexArray(memory::Allocator& allocator, uint32_t count) {
  return count == 0 ? nullptr : NewElements<int32_t>(allocator, count);
}

uint32_t NodeCount(const OffsetPtr<Skeleton>& skeleton) { return skeleton.IsNull() ? 0 : skeleton->m_Count; }

// The reverse map over the avatar's nodes: -1, then k = i for each human node i mapped to avatar node k.
// Stored maps are outside input, so entries that name no avatar node are passed over.
void BuildReverseIndex(AvatarConstant& constant, memory::Allocator& allocator) {
  const uint32_t avatarNodes = NodeCount(constant.m_AvatarSkeleton);
  int32_t* reverse = NewIndexArray(allocator, avatarNodes);
  constant.m_HumanSkeletonReverseIndexCount = reverse != nullptr ? avatarNodes : 0;
  constant.m_HumanSkeletonReverseIndexArray.Set(reverse);
  if (reverse == nullptr) return;
  std::fill_n(reverse, avatarNodes, -1);
  const int32_t* map = constant.m_HumanSkeletonIndexArray.Get();
  const uint32_t mapped = map == nullptr ? 0 : constant.m_HumanSkeletonIndexCount;
  // With 4 avatar nodes and the map {2, 0, -1, 9}, the reverse array becomes {1, -1, 0, -1}: the
  // entries -1 and 9 are skipped. If two human nodes name the same avatar node, the later one
  // wins.
  for (uint32_t i = 0; i < mapped; ++i)
    if (map[i] >= 0 && static_cast<uint32_t>(map[i]) < avatarNodes) reverse[map[i]] = static_cast<int32_t>(i);
}

}  // namespace

AvatarConstant* CreateAvatarConstant(Skeleton* avatarSkeleton, SkeletonPose* avatarSkeletonPose,
                                     SkeletonPose* defaultPose, Human* human, Skeleton* rootMotionSkeleton,
                                     int32_t rootMotionBoneIndex, const xform& rootMotionBoneX,
                                     memory::Allocator& allocator) {
  AvatarConstant* constant = NewDefault<AvatarConstant>(allocator);
  if (constant == nullptr) return nullptr;
  constant->m_AvatarSkeleton.Set(avatarSkeleton);
  constant->m_AvatarSkeletonPose.Set(avatarSkeletonPose);
  constant->m_DefaultPose.Set(defaultPose);
  constant->m_Human.Set(human);
  constant->m_RootMotionSkeleton.Set(rootMotionSkeleton);
  constant->m_RootMotionBoneIndex = rootMotionBoneIndex;
  constant->m_RootMotionBoneX = rootMotionBoneX;
  // Stands in for a missing avatar or human skeleton, so the references below always have
  // something to bind to.
  static const Skeleton kEmpty;
  const Skeleton& avatar = avatarSkeleton != nullptr ? *avatarSkeleton : kEmpty;
  if (human != nullptr) {
    const Skeleton& humanSkeleton = human->m_Skeleton.IsNull() ? kEmpty : *human->m_Skeleton;
    int32_t* map = NewIndexArray(allocator, humanSkeleton.m_Count);
    if (map != nullptr) {
      constant->m_HumanSkeletonIndexCount = humanSkeleton.m_Count;
      constant->m_HumanSkeletonIndexArray.Set(map);
      BuildSkeletonIndexMap(map, humanSkeleton, avatar);
    }
    // Reads back the map stored just above, so it has to come after it. Without a map the reverse
    // array is still made, with -1 in every entry.
    BuildReverseIndex(*constant, allocator);
  } else if (rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr) {
    int32_t* map = NewIndexArray(allocator, rootMotionSkeleton->m_Count);
    if (map != nullptr) {
      constant->m_RootMotionSkeletonIndexCount = rootMotionSkeleton->m_Count;
      constant->m_RootMotionSkeletonIndexArray.Set(map);
      BuildSkeletonIndexMap(map, *rootMotionSkeleton, avatar);
    }
  }
  return constant;
}

void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator) {
  if (constant == nullptr) return;
  // The arrays are reached through the record, so the record itself goes last.
  allocator.Deallocate(constant->m_HumanSkeletonIndexArray.Get());
  allocator.Deallocate(constant->m_HumanSkeletonReverseIndexArray.Get());
  allocator.Deallocate(constant->m_RootMotionSkeletonIndexArray.Get());
  allocator.Deallocate(constant);
}

void UpgradeStoredAvatarConstant(AvatarConstant& constant, bool beforeRootMotionSkeleton, bool beforeReverseIndex,
                                 memory::Allocator& allocator) {
  // A stored skeleton the runtime could not trust is not copied; the owner refuses the whole constant.
  if (beforeRootMotionSkeleton && constant.m_RootMotionBoneIndex != -1 && !constant.m_AvatarSkeleton.IsNull() &&
      SkeletonIsValid(constant.m_AvatarSkeleton.Get())) {
    const Skeleton& avatar = *constant.m_AvatarSkeleton;
    // The whole avatar skeleton is copied, so both skeletons number their nodes alike; the
    // identity map below depends on that.
    Skeleton* copy = CreateSkeleton(avatar.m_Count, avatar.m_AxesCount, allocator);
    if (copy != nullptr) {
      CopySkeleton(avatar, *copy);
      constant.m_RootMotionSkeleton.Set(copy);
      SkeletonPose* pose = CreateSkeletonPose(*copy, allocator);
      // Without a stored avatar pose, the new pose stays as CreateSkeletonPose left it.
      if (pose != nullptr && !constant.m_AvatarSkeletonPose.IsNull()) SkeletonPoseCopy(*constant.m_AvatarSkeletonPose, *pose);
      constant.m_RootMotionSkeletonPose.Set(pose);
      int32_t* identity = NewIndexArray(allocator, avatar.m_Count);
      constant.m_RootMotionSkeletonIndexCount = identity != nullptr ? avatar.m_Count : 0;
      constant.m_RootMotionSkeletonIndexArray.Set(identity);
      // Node i of the copy is avatar node i, so three nodes give {0, 1, 2}.
      for (uint32_t i = 0; identity != nullptr && i < avatar.m_Count; ++i) identity[i] = static_cast<int32_t>(i);
    }
  }
  // Only a human skeleton with nodes has anything to invert; for other constants the reverse index
  // is left as it was read.
  if (beforeReverseIndex && !constant.m_Human.IsNull() && NodeCount(constant.m_Human->m_Skeleton) > 0)
    BuildReverseIndex(constant, allocator);
}

bool AvatarConstantIsValid(const AvatarConstant& constant) {
  const Human* human = constant.m_Human.Get();
  // Without a human its slot in the list is a null pointer and is passed over. A skeleton
  // reference that is present but empty still goes to SkeletonIsValid, which decides whether null
  // is acceptable.
  for (const OffsetPtr<Skeleton>* skeleton :
       {&constant.m_AvatarSkeleton, &constant.m_RootMotionSkeleton, human ? &human->m_Skeleton : nullptr}) {
    if (skeleton != nullptr && !SkeletonIsValid(skeleton->Get())) return false;
  }
  return true;
}

}  // namespace kinemo
