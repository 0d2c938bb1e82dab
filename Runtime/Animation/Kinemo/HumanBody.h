#pragma once
// The one body plan every humanoid shares: 24 bones, 52 body muscles, two hands of five fingers with
// three phalanges and four finger muscles each, four goals and seven translation degrees of freedom.
// Poses, clips, avatars and their muscle names all index by the orders fixed here.
#include <cstdint>

#include "Runtime/Animation/Kinemo/Values.h"

namespace kinemo {

enum HumanBone : int32_t {
  kHips = 0,
  kLeftUpperLeg,
  kRightUpperLeg,
  kLeftLowerLeg,
  kRightLowerLeg,
  kLeftFoot,
  kRightFoot,
  kSpine,
  kChest,
  kNeck,
  kHead,
  kLeftShoulder,
  kRightShoulder,
  kLeftUpperArm,
  kRightUpperArm,
  kLeftLowerArm,
  kRightLowerArm,
  kLeftHand,
  kRightHand,
  kLeftToes,
  kRightToes,
  kLeftEye,
  kRightEye,
  kJaw,
  kHumanBoneCount
};

enum HumanGoalIndex : int32_t { kLeftFootGoal = 0, kRightFootGoal, kLeftHandGoal, kRightHandGoal, kGoalCount };

inline constexpr int32_t kHumanMuscleCount = 52;
inline constexpr int32_t kFingerCount = 5;
inline constexpr int32_t kPhalangeCount = 3;
inline constexpr int32_t kFingerMuscleCount = 4;
// Finger-major: value finger x 4 + muscle.
inline constexpr int32_t kHandMuscleCount = kFingerCount * kFingerMuscleCount;
// Finger-major: entry finger x 3 + phalange.
inline constexpr int32_t kHandBoneCount = kFingerCount * kPhalangeCount;
inline constexpr int32_t kTDoFCount = 7;

// The names are not range-tested: callers pass indices inside the counts above.
const char* FingerName(int32_t finger);
const char* PhalangeName(int32_t phalange);
const char* FingerMuscleName(int32_t muscle);
const char* BoneName(int32_t bone);
const char* MuscleName(int32_t muscle);

// The body muscle driving each axis of a bone's joint, -1 where the axis has none. The z axis carries
// the first muscle named for the bone, y the second, x (twist) the third.
enum JointAxis : int32_t { kAxisZ = 0, kAxisY, kAxisX, kAxisCount };
inline constexpr int8_t kBoneMuscleTable[kHumanBoneCount][kAxisCount] = {
    {-1, -1, -1}, {18, 19, 20}, {26, 27, 28}, {21, -1, 22}, {29, -1, 30}, {23, 24, -1},
    {31, 32, -1}, {0, 1, 2},    {3, 4, 5},    {6, 7, 8},    {9, 10, 11},  {34, 35, -1},
    {43, 44, -1}, {36, 37, 38}, {45, 46, 47}, {39, -1, 40}, {48, -1, 49}, {41, 42, -1},
    {50, 51, -1}, {25, -1, -1}, {33, -1, -1}, {12, 13, -1}, {14, 15, -1}, {16, 17, -1},
};
// Bit b set: bone b has that axis. Every bone but the hips has a z axis.
inline constexpr uint32_t kBoneHasXAxisMask = 0x1E79E;
inline constexpr uint32_t kBoneHasYAxisMask = 0xE67FE6;
// The finger muscle driving each axis of a phalange, -1 for none; no phalange twists.
inline constexpr int8_t kPhalangeMuscleTable[kPhalangeCount][kAxisCount] = {{0, 1, -1}, {2, -1, -1}, {3, -1, -1}};

struct TDoFBones {
  int32_t bone;
  int32_t parentBone;  // the bone whose frame the offset is expressed in
};
inline constexpr TDoFBones kTDoFTable[kTDoFCount] = {
    {kSpine, kHips},         {kChest, kSpine},        {kNeck, kChest},         {kLeftUpperLeg, kHips},
    {kRightUpperLeg, kHips}, {kLeftShoulder, kChest}, {kRightShoulder, kChest},
};
// The bone a translation offset moves; -1 outside 0..6.
int32_t TDoFBone(int32_t index);

struct GoalBones {
  int32_t goalBone;
  int32_t top;
  int32_t middle;
  int32_t end;
};
inline constexpr GoalBones kGoalTable[kGoalCount] = {
    {kLeftFoot, kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
    {kRightFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot},
    {kLeftHand, kLeftUpperArm, kLeftLowerArm, kLeftHand},
    {kRightHand, kRightUpperArm, kRightLowerArm, kRightHand},
};
// Not range-tested.
float4 GoalOrientationOffset(int32_t goal);

// Relative masses by bone; they sum to 82.5. A new human record stores each divided by the sum.
inline constexpr float kHumanBoneMass[kHumanBoneCount] = {
    12.0f, 10.0f, 10.0f, 4.0f, 4.0f, 0.8f, 0.8f, 2.5f, 24.0f, 1.0f, 4.0f, 0.5f,
    0.5f,  2.0f,  2.0f,  1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f,  0.0f, 0.0f, 0.0f,
};
float HumanBoneMassSum();

}  // namespace kinemo
