#pragma once
// The avatar constant: the read-only description of a character rig an Avatar asset carries. The whole
// model's skeleton with its bind and default poses and node name identifiers, the optional humanoid
// description (Human) with its own skeleton and index maps into the whole one, and the bone that carries
// generic root motion with the skeleton of its chain.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Animation/Kinemo/SkeletonRecords.h"
#include "Runtime/Animation/Kinemo/Values.h"

namespace kinemo {

// A fixed-capacity array seen as an array of the transfer framework, under its own type name: writers
// write the capacity as the count and every element; readers keep at most the capacity's worth of what
// is stored (the rest is still read past, so the stream stays in step), and elements the data does not
// reach keep their values.
template <class E, size_t N>
class StaticVector {
 public:
  using value_type = E;
  explicit StaticVector(E (&elements)[N]) : m_Fixed(elements), m_Data(elements) {}

  size_t size() const { return m_Size; }
  bool empty() const { return m_Size == 0; }
  E* data() const { return m_Data; }
  E* begin() const { return m_Data; }
  E* end() const { return m_Data + m_Size; }
  E& operator[](size_t index) const { return m_Data[index]; }

  void Resize(size_t n) {
    m_Size = n;
    if (n <= N) {
      m_Data = m_Fixed;
    } else {
      m_Overflow.resize(n);
      m_Data = m_Overflow.data();
    }
  }
  // Keeps the first N elements of an overlong stored array.
  void Finish() {
    if (m_Data != m_Fixed) std::copy_n(m_Overflow.data(), N, m_Fixed);
    m_Data = m_Fixed;
  }

 private:
  E* m_Fixed;
  E* m_Data;
  size_t m_Size = N;
  std::vector<E> m_Overflow;
};

template <class TransferFunction, class E, size_t N>
void TransferStaticVector(TransferFunction& transfer, E (&elements)[N], const char* name) {
  if constexpr (!std::is_same_v<TransferFunction, ReferenceRemapper>) {
    StaticVector<E, N> array(elements);
    transfer.Transfer(array, name);
    array.Finish();
  }
}

// The human bones, the finger bones of a hand and their order are the human body tables'.
constexpr int kHumanBoneCount = 24;
constexpr int kHandBoneCount = 15;

// The relative mass of each human bone before normalisation; the defaults are these divided by their sum,
// which is exactly 82.5 (a float sum of the terms would round).
constexpr float kHumanBoneRawMass[kHumanBoneCount] = {12,  10, 10,  4,   4,   0.8f, 0.8f, 2.5f, 24,  1,   4, 0.5f,
                                                      0.5f, 2,  2,   1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0, 0, 0};
constexpr float kHumanBoneRawMassSum = 82.5f;

struct Hand {
  int32_t m_HandBoneIndex[kHandBoneCount];

  Hand() { std::fill_n(m_HandBoneIndex, kHandBoneCount, -1); }
  static const char* GetTypeString() { return "Hand"; }
  static constexpr uint64_t kMinimumStreamedSize = 4;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferStaticVector(transfer, m_HandBoneIndex, "m_HandBoneIndex");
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
  int32_t m_HumanBoneIndex[kHumanBoneCount];
  float m_HumanBoneMass[kHumanBoneCount];
  int32_t m_ColliderIndex[kHumanBoneCount];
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

  Human() {
    std::fill_n(m_HumanBoneIndex, kHumanBoneCount, -1);
    std::fill_n(m_ColliderIndex, kHumanBoneCount, -1);
    for (int i = 0; i < kHumanBoneCount; ++i) m_HumanBoneMass[i] = kHumanBoneRawMass[i] / kHumanBoneRawMassSum;
  }
  static const char* GetTypeString() { return "Human"; }
  // The root frame, four empty-target records, two empty lists, three capacities, eight floats, three
  // bools padded.
  static constexpr uint64_t kMinimumStreamedSize =
      48 + Skeleton::kMinimumStreamedSize + SkeletonPose::kMinimumStreamedSize + 2 * Hand::kMinimumStreamedSize +
      2 * 4 + 3 * 4 + 8 * 4 + 4;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_RootX, "m_RootX");
    transfer.Transfer(m_Skeleton, "m_Skeleton");
    transfer.Transfer(m_SkeletonPose, "m_SkeletonPose");
    transfer.Transfer(m_LeftHand, "m_LeftHand");
    transfer.Transfer(m_RightHand, "m_RightHand");
    TransferCountedArray(transfer, m_HandlesCount, m_Handles, "m_Handles");
    TransferCountedArray(transfer, m_ColliderCount, m_ColliderArray, "m_ColliderArray");
    TransferStaticVector(transfer, m_HumanBoneIndex, "m_HumanBoneIndex");
    TransferStaticVector(transfer, m_HumanBoneMass, "m_HumanBoneMass");
    TransferStaticVector(transfer, m_ColliderIndex, "m_ColliderIndex");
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

template <class E, size_t N>
struct ArrayTransferTraits<kinemo::StaticVector<E, N>> {
  static constexpr bool kIsArray = true;
  static constexpr bool kIsContiguous = true;
  static constexpr const char* kTypeName = "staticvector";
  using Element = E;
  static void ResizeForRead(kinemo::StaticVector<E, N>& array, size_t count, MemLabel) { array.Resize(count); }
  static void ResizeForOverwrite(kinemo::StaticVector<E, N>& array, size_t count, MemLabel) { array.Resize(count); }
};
