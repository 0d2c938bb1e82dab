#pragma once
// A humanoid's posture independent of any skeleton: body root frame, look-at, four limb goals, two hand
// poses, the body muscle values and the translation offsets; one flat record copied by value. Its
// stored form (inside a clip's compiled data) has the same fields in the same order. The mask selects
// elements of the blended part: root, muscles, goal frames, finger values and offsets.
#include <cstdint>

#include "Runtime/Animation/Kinemo/HumanBody.h"
#include "Runtime/Animation/Kinemo/StaticVector.h"
#include "Runtime/Animation/Kinemo/Values.h"

namespace kinemo {

struct HandPose {
  xform m_GrabX;
  StaticVector<float, kHandMuscleCount> m_DoFArray;
  // Carried and stored; no pose operation reads them.
  float m_Override = 0;
  float m_CloseOpen = 0;
  float m_InOut = 0;
  float m_Grab = 0;

  static const char* GetTypeString() { return "HandPose"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_GrabX, "m_GrabX");
    transfer.Transfer(m_DoFArray, "m_DoFArray");
    transfer.Transfer(m_Override, "m_Override");
    transfer.Transfer(m_CloseOpen, "m_CloseOpen");
    transfer.Transfer(m_InOut, "m_InOut");
    transfer.Transfer(m_Grab, "m_Grab");
  }
};

struct HumanGoal {
  xform m_X;
  float m_WeightT = 0;
  float m_WeightR = 0;
  float4 m_HintT;
  float m_HintWeightT = 0;

  static const char* GetTypeString() { return "HumanGoal"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_X, "m_X");
    transfer.Transfer(m_WeightT, "m_WeightT");
    transfer.Transfer(m_WeightR, "m_WeightR");
    transfer.Transfer(m_HintT, "m_HintT");
    transfer.Transfer(m_HintWeightT, "m_HintWeightT");
  }
};

struct HumanPose {
  xform m_RootX;
  float4 m_LookAtPosition;
  float4 m_LookAtWeight;
  StaticVector<HumanGoal, kGoalCount> m_GoalArray;
  HandPose m_LeftHandPose;
  HandPose m_RightHandPose;
  StaticVector<float, kHumanMuscleCount> m_DoFArray;
  StaticVector<float4, kTDoFCount> m_TDoFArray;

  static const char* GetTypeString() { return "HumanPose"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_RootX, "m_RootX");
    transfer.Transfer(m_LookAtPosition, "m_LookAtPosition");
    transfer.Transfer(m_LookAtWeight, "m_LookAtWeight");
    transfer.Transfer(m_GoalArray, "m_GoalArray");
    transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
    transfer.Transfer(m_RightHandPose, "m_RightHandPose");
    transfer.Transfer(m_DoFArray, "m_DoFArray");
    transfer.Transfer(m_TDoFArray, "m_TDoFArray");
  }
};

// Bits of a HumanPoseMask.
inline constexpr uint32_t kMaskRootBit = 0;
inline constexpr uint32_t kMaskFirstMuscleBit = 1;                                     // muscle m at 1 + m
inline constexpr uint32_t kMaskFirstGoalBit = kMaskFirstMuscleBit + kHumanMuscleCount;  // goal g at 53 + g
inline constexpr uint32_t kMaskLeftHandBit = kMaskFirstGoalBit + kGoalCount;
inline constexpr uint32_t kMaskRightHandBit = kMaskLeftHandBit + 1;
inline constexpr uint32_t kMaskFirstTDoFBit = kMaskRightHandBit + 1;  // offset k at 59 + k
inline constexpr uint32_t kMaskBitCount = kMaskFirstTDoFBit + kTDoFCount;
static_assert(kMaskFirstGoalBit == 53 && kMaskBitCount == 66);

struct HumanPoseMask {
  uint32_t word0 = 0;
  uint32_t word1 = 0;
  uint32_t word2 = 0;

  bool Test(uint32_t bit) const {
    const uint32_t word = bit < 32 ? word0 : bit < 64 ? word1 : word2;
    return ((word >> (bit & 31u)) & 1u) != 0;
  }
  void Set(uint32_t bit, bool value = true) {
    uint32_t& word = bit < 32 ? word0 : bit < 64 ? word1 : word2;
    const uint32_t flag = 1u << (bit & 31u);
    word = value ? word | flag : word & ~flag;
  }
  bool operator==(const HumanPoseMask&) const = default;

  // A controller layer stores the body parts it animates in this form.
  static const char* GetTypeString() { return "HumanPoseMask"; }
  static constexpr uint64_t kMinimumStreamedSize = 12;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(word0, "word0");
    transfer.Transfer(word1, "word1");
    transfer.Transfer(word2, "word2");
  }
};

void HumanPoseInit(HumanPose& pose);
void HandPoseInit(HandPose& hand);
// Root and goal frames identity; muscles, finger values and offsets 0. The rest stays.
void HumanPoseReset(HumanPose& pose);
// An accumulator for weighted sums: root and goal positions and rotations all 0 (rotations too, so the
// finishing step can fill up missing weight), scales 1; muscles, finger values and offsets 0.
void HumanPoseZero(HumanPose& pose);
// The blended part; unless musclesOnly also the root and goal frames (never weights or hints).
void HumanPoseCopy(HumanPose& dst, const HumanPose& src, bool musclesOnly);
void HandPoseCopyMuscles(const HandPose& src, HandPose& dst);

HumanPoseMask FullHumanPoseMask();
// Every element of the blended part from src where its bit is set, neutral where it is clear.
void HumanPoseMaskedCopy(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask);
// Every element of the blended part whose bit is clear becomes neutral.
void HumanPoseApplyMask(HumanPose& pose, const HumanPoseMask& mask);
inline bool MaskHasLeftFootGoal(const HumanPoseMask& mask) { return mask.Test(kMaskFirstGoalBit + kLeftFootGoal); }
inline bool MaskHasRightFootGoal(const HumanPoseMask& mask) { return mask.Test(kMaskFirstGoalBit + kRightFootGoal); }

// Arithmetic over the blended part of poses. Every operation writes its first argument, which may be
// one of its inputs.
void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b);
void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b);
void HumanPoseWeight(HumanPose& out, const HumanPose& a, float w);
void HumanPoseMirror(HumanPose& pose);
void HumanPoseAccumulate(HumanPose& acc, const HumanPose& a, float w);
void HumanPoseAccumulateFinish(HumanPose& acc, float weightSum);
void HumanPoseBlendOverride(HumanPose& out, const HumanPose& in, const HumanPoseMask& mask, float w);
void HumanPoseBlendAdditive(HumanPose& out, const HumanPose& in, const HumanPoseMask& mask, float w);

}  // namespace kinemo
