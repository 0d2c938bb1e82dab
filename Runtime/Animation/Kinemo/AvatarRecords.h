#pragma once
// The avatar constant: the read-only description of a character rig an Avatar asset carries. The whole
// model's skeleton with its bind and default poses and node name identifiers, the optional humanoid
// description (Human) with its own skeleton and index maps into the whole one, and the bone that carries
// generic root motion with the skeleton of its chain.
#include <algorithm>
#include <cstdint>

#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Animation/Kinemo/HumanBody.h"
#include "Runtime/Animation/Kinemo/SkeletonRecords.h"
#include "Runtime/Animation/Kinemo/StaticVector.h"
#include "Runtime/Animation/Kinemo/Values.h"

namespace kinemo {

// The finger bones in the order of the human body plan.
struct Hand;
void HandInit(Hand& hand);
struct Human;
void HumanInit(Human& human);

struct Hand {
  StaticVector<int32_t, kHandBoneCount> m_HandBoneIndex;

  Hand() { HandInit(*this); }
  // Every finger bone unassigned; the stored readers start from this.
  friend void HandInit(Hand& hand) { std::fill(hand.m_HandBoneIndex.begin(), hand.m_HandBoneIndex.end(), -1); }
  static const char* GetTypeString() { return "Hand"; }
  static constexpr uint64_t kMinimumStreamedSize = decltype(m_HandBoneIndex)::kMinimumStreamedSize;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_HandBoneIndex, "m_HandBoneIndex");
  }
};
static_assert(sizeof(Hand) == 60 && alignof(Hand) == 4);

struct Handle {
  xform m_X;
  uint32_t m_ParentHumanIndex = 0xFFFFFFFFu;
  uint32_t m_ID = 0xFFFFFFFFu;

  static const char* GetTypeString() { return "Handle"; }
  static constexpr uint64_t kMinimumStreamedSize = 56;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_X, "m_X");
    transfer.Transfer(m_ParentHumanIndex, "m_ParentHumanIndex");
    transfer.Transfer(m_ID, "m_ID");
  }
};
static_assert(sizeof(Handle) == 64 && alignof(Handle) == 16);

// There is a minimum limit for X only; Y and Z have maxima only.
struct Collider {
  xform m_X;
  uint32_t m_Type = 1;
  uint32_t m_XMotionType = 0;
  uint32_t m_YMotionType = 0;
  uint32_t m_ZMotionType = 0;
  float m_MinLimitX = 0;
  float m_MaxLimitX = 0;
  float m_MaxLimitY = 0;
  float m_MaxLimitZ = 0;

  static const char* GetTypeString() { return "Collider"; }
  static constexpr uint64_t kMinimumStreamedSize = 80;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_X, "m_X");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_XMotionType, "m_XMotionType");
    transfer.Transfer(m_YMotionType, "m_YMotionType");
    transfer.Transfer(m_ZMotionType, "m_ZMotionType");
    transfer.Transfer(m_MinLimitX, "m_MinLimitX");
    transfer.Transfer(m_MaxLimitX, "m_MaxLimitX");
    transfer.Transfer(m_MaxLimitY, "m_MaxLimitY");
    transfer.Transfer(m_MaxLimitZ, "m_MaxLimitZ");
  }
};
static_assert(sizeof(Collider) == 80 && alignof(Collider) == 16);

struct Human {
  xform m_RootX;
  OffsetPtr<Skeleton> m_Skeleton;
  OffsetPtr<SkeletonPose> m_SkeletonPose;
  OffsetPtr<Hand> m_LeftHand;
  OffsetPtr<Hand> m_RightHand;
  uint32_t m_HandlesCount = 0;
  OffsetPtr<Handle> m_Handles;
  uint32_t m_ColliderCount = 0;
  OffsetPtr<Collider> m_ColliderArray;
  // Per human bone, in the order of the human body plan.
  StaticVector<int32_t, kHumanBoneCount> m_HumanBoneIndex;
  StaticVector<float, kHumanBoneCount> m_HumanBoneMass;
  StaticVector<int32_t, kHumanBoneCount> m_ColliderIndex;
  float m_Scale = 1;
  float m_ArmTwist = 0.5f;
  float m_ForeArmTwist = 0.5f;
  float m_UpperLegTwist = 0.5f;
  float m_LegTwist = 0.5f;
  float m_ArmStretch = 0.05f;
  float m_LegStretch = 0.05f;
  float m_FeetSpacing = 0;
  bool m_HasLeftHand = false;
  bool m_HasRightHand = false;
  bool m_HasTDoF = false;

  Human() { HumanInit(*this); }
  // The defaults the stored readers start from: no bones or colliders assigned, the body plan's masses
  // divided by their single-precision sum, the twist and stretch settings.
  friend void HumanInit(Human& human) {
    std::fill(human.m_HumanBoneIndex.begin(), human.m_HumanBoneIndex.end(), -1);
    std::fill(human.m_ColliderIndex.begin(), human.m_ColliderIndex.end(), -1);
    const float sum = HumanBoneMassSum();
    for (int i = 0; i < kHumanBoneCount; ++i) human.m_HumanBoneMass[i] = kHumanBoneMass[i] / sum;
    human.m_ArmTwist = human.m_ForeArmTwist = human.m_UpperLegTwist = human.m_LegTwist = 0.5f;
    human.m_ArmStretch = human.m_LegStretch = 0.05f;
  }
  static const char* GetTypeString() { return "Human"; }
  // The root frame, four targets at their smallest, two empty lists, the three per-bone arrays, eight
  // floats, three bools padded.
  static constexpr uint64_t kMinimumStreamedSize =
      48 + Skeleton::kMinimumStreamedSize + SkeletonPose::kMinimumStreamedSize + 2 * Hand::kMinimumStreamedSize +
      2 * 4 + 3 * StaticVector<int32_t, kHumanBoneCount>::kMinimumStreamedSize + 8 * 4 + 4;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_RootX, "m_RootX");
    transfer.Transfer(m_Skeleton, "m_Skeleton");
    transfer.Transfer(m_SkeletonPose, "m_SkeletonPose");
    transfer.Transfer(m_LeftHand, "m_LeftHand");
    transfer.Transfer(m_RightHand, "m_RightHand");
    TransferCountedArray(transfer, m_HandlesCount, m_Handles, "m_Handles");
    TransferCountedArray(transfer, m_ColliderCount, m_ColliderArray, "m_ColliderArray");
    transfer.Transfer(m_HumanBoneIndex, "m_HumanBoneIndex");
    transfer.Transfer(m_HumanBoneMass, "m_HumanBoneMass");
    transfer.Transfer(m_ColliderIndex, "m_ColliderIndex");
    transfer.Transfer(m_Scale, "m_Scale");
    transfer.Transfer(m_ArmTwist, "m_ArmTwist");
    transfer.Transfer(m_ForeArmTwist, "m_ForeArmTwist");
    transfer.Transfer(m_UpperLegTwist, "m_UpperLegTwist");
    transfer.Transfer(m_LegTwist, "m_LegTwist");
    transfer.Transfer(m_ArmStretch, "m_ArmStretch");
    transfer.Transfer(m_LegStretch, "m_LegStretch");
    transfer.Transfer(m_FeetSpacing, "m_FeetSpacing");
    transfer.Transfer(m_HasLeftHand, "m_HasLeftHand");
    transfer.Transfer(m_HasRightHand, "m_HasRightHand");
    transfer.Transfer(m_HasTDoF, "m_HasTDoF");
    transfer.Align();
  }
};
static_assert(sizeof(Human) == 448 && alignof(Human) == 16);

struct AvatarConstant;
// The upgrades of data stored before the root motion skeleton (up to version 1) and the reverse human
// index (up to version 2) existed; the matching reader runs them after reading, with the allocator that
// owns the constant.
void UpgradeStoredAvatarConstant(AvatarConstant& constant, bool beforeRootMotionSkeleton,
                                 bool beforeReverseIndex, memory::Allocator& allocator);

struct AvatarConstant {
  OffsetPtr<Skeleton> m_AvatarSkeleton;
  OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
  OffsetPtr<SkeletonPose> m_DefaultPose;
  uint32_t m_SkeletonNameIDCount = 0;
  OffsetPtr<uint32_t> m_SkeletonNameIDArray;
  OffsetPtr<Human> m_Human;
  uint32_t m_HumanSkeletonIndexCount = 0;
  OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
  uint32_t m_HumanSkeletonReverseIndexCount = 0;
  OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray;
  int32_t m_RootMotionBoneIndex = -1;
  xform m_RootMotionBoneX;
  OffsetPtr<Skeleton> m_RootMotionSkeleton;
  OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
  uint32_t m_RootMotionSkeletonIndexCount = 0;
  OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray;

  static constexpr int kVersion = 3;
  static const char* GetTypeString() { return "AvatarConstant"; }
  // Every target inline, four index array counts, the bone index and its frame.
  static constexpr uint64_t kMinimumStreamedSize =
      2 * Skeleton::kMinimumStreamedSize + 3 * SkeletonPose::kMinimumStreamedSize + Human::kMinimumStreamedSize +
      4 * 4 + 4 + 48;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.SetVersion(kVersion);
    transfer.Transfer(m_AvatarSkeleton, "m_AvatarSkeleton");
    transfer.Transfer(m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
    transfer.Transfer(m_DefaultPose, "m_DefaultPose");
    TransferCountedArray(transfer, m_SkeletonNameIDCount, m_SkeletonNameIDArray, "m_SkeletonNameIDArray");
    transfer.Transfer(m_Human, "m_Human");
    TransferCountedArray(transfer, m_HumanSkeletonIndexCount, m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray");
    TransferCountedArray(transfer, m_HumanSkeletonReverseIndexCount, m_HumanSkeletonReverseIndexArray,
                         "m_HumanSkeletonReverseIndexArray");
    transfer.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
    transfer.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
    transfer.Transfer(m_RootMotionSkeleton, "m_RootMotionSkeleton");
    transfer.Transfer(m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
    TransferCountedArray(transfer, m_RootMotionSkeletonIndexCount, m_RootMotionSkeletonIndexArray,
                         "m_RootMotionSkeletonIndexArray");
    transfer.Align();
    if (transfer.IsStoredVersionAtMost(2))
      UpgradeStoredAvatarConstant(*this, transfer.IsStoredVersionAtMost(1), transfer.IsStoredVersionAtMost(2),
                                  ConstantAllocatorOf(transfer));
  }
};
static_assert(sizeof(AvatarConstant) == 176 && alignof(AvatarConstant) == 16);

}  // namespace kinemo
