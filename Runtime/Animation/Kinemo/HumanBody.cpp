/*
 * Turns indices of the shared body plan into names, translation bones and goal offsets, and totals
 * the bone masses. The name getters add a section start to the caller's index and read one
 * constant table, so the section starts, the order of the strings and the header's enums must
 * change together. Compile-time checks tie the section counts and the axis masks to the header's
 * tables. No state changes at run time, so the calls need no particular order.
 */
#include "Runtime/Animation/Kinemo/HumanBody.h"

#include <bit>

namespace kinemo {
namespace {

// One table of every name, in the order fingers, phalanges, finger muscles, bones, body muscles.
constexpr int32_t kFingerNamesAt = 0;
constexpr int32_t kPhalangeNamesAt = kFingerNamesAt + kFingerCount;
constexpr int32_t kFingerMuscleNamesAt = kPhalangeNamesAt + kPhalangeCount;
constexpr int32_t kBoneNamesAt = kFingerMuscleNamesAt + kFingerMuscleCount;
constexpr int32_t kMuscleNamesAt = kBoneNamesAt + kHumanBoneCount;
constexpr int32_t kBodyNameCount = kMuscleNamesAt + kHumanMuscleCount;
// 5 + 3 + 4 + 24 + 52 = 88, so the sections start at 0, 5, 8, 12 and 36. MuscleName(18) reads
// entry 54, "Left Upper Leg Front-Back".
static_assert(kBodyNameCount == 88);

// The fixed size would accept a shorter list and fill its tail with null pointers, so a new name
// needs both a raised count and a string in the right section.
constexpr const char* kBodyNames[kBodyNameCount] = {
    "Thumb", "Index", "Middle", "Ring", "Little",
    "Proximal", "Intermediate", "Distal",
    "1 Stretched", "Spread", "2 Stretched", "3 Stretched",
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine",
    "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
    "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw",
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right",
    "Chest Front-Back", "Chest Left-Right", "Chest Twist Left-Right",
    "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right",
    "Head Nod Down-Up", "Head Tilt Left-Right", "Head Turn Left-Right",
    "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up", "Right Eye In-Out",
    "Jaw Close", "Jaw Left-Right",
    "Left Upper Leg Front-Back", "Left Upper Leg In-Out", "Left Upper Leg Twist In-Out",
    "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down", "Left Foot Twist In-Out",
    "Left Toes Up-Down",
    "Right Upper Leg Front-Back", "Right Upper Leg In-Out", "Right Upper Leg Twist In-Out",
    "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down", "Right Foot Twist In-Out",
    "Right Toes Up-Down",
    "Left Shoulder Down-Up", "Left Shoulder Front-Back", "Left Arm Down-Up", "Left Arm Front-Back",
    "Left Arm Twist In-Out", "Left Forearm Stretch", "Left Forearm Twist In-Out", "Left Hand Down-Up",
    "Left Hand In-Out",
    "Right Shoulder Down-Up", "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back",
    "Right Arm Twist In-Out", "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up",
    "Right Hand In-Out",
};

// The axis masks restate the table's -1 entries; both are read by the pose code.
constexpr bool AxisMaskAgrees(int32_t axis, uint32_t mask) {
  // Fails on a muscle without its bit as well as on a bit without its muscle. Bone 3 has {21, -1,
  // 22}: its bit must be set for z and x and clear for y.
  for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    if ((kBoneMuscleTable[bone][axis] >= 0) != (((mask >> bone) & 1u) != 0)) return false;
  return true;
}
static_assert(AxisMaskAgrees(kAxisX, kBoneHasXAxisMask));
static_assert(AxisMaskAgrees(kAxisY, kBoneHasYAxisMask));
static_assert(AxisMaskAgrees(kAxisZ, 0xFFFFFEu));

}  // namespace

const char* FingerName(int32_t finger) { return kBodyNames[kFingerNamesAt + finger]; }
const char* PhalangeName(int32_t phalange) { return kBodyNames[kPhalangeNamesAt + phalange]; }
const char* FingerMuscleName(int32_t muscle) { return kBodyNames[kFingerMuscleNamesAt + muscle]; }
const char* BoneName(int32_t bone) { return kBodyNames[kBoneNamesAt + bone]; }
const char* MuscleName(int32_t muscle) { return kBodyNames[kMuscleNamesAt + muscle]; }

// -1 marks a bad index because 0 is a real bone, kHips.
int32_t TDoFBone(int32_t index) { return index >= 0 && index < kTDoFCount ? kTDoFTable[index].bone : -1; }

float4 GoalOrientationOffset(int32_t goal) {
  // Not the nearest float to the square root of one half (0x3F3504F3): poses baked with this offset
  // carry exactly this value.
  const float h = std::bit_cast<float>(0x3F3504F7u);
  // In goal order: the feet share a 120 degree turn, the left hand has a half turn (w is 0), the
  // right hand a quarter turn about y.
  static const float4 kOffsets[kGoalCount] = {
      {0.5f, -0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f, 0.5f}, {h, 0.0f, h, 0.0f}, {0.0f, h, 0.0f, h}};
  return kOffsets[goal];
}

float HumanBoneMassSum() {
  float sum = 0.0f;
  for (float mass : kHumanBoneMass) sum += mass;
  return sum;
}

}  // namespace kinemo
