#pragma once
// The 155 float values a humanoid clip animates on the Animator, by clip muscle index: the motion and
// root frames (0-13, which a generic clip may carry as well), the four goal frames, the body muscles,
// both hands' finger muscles and the translation offsets. An Animator float curve's attribute name is
// turned into its index through the CRC-32 of the name.
#include <cstdint>

namespace kinemo {

enum ClipMuscleIndex : int32_t {
  kMotionTX = 0,
  kRootTX = 7,
  kRootQW = 13,
  kGoalCurvesBegin = 14,  // 7 per goal: T x, y, z, then Q x, y, z, w
  kBodyMuscleCurvesBegin = 42,
  kLeftHandCurvesBegin = 94,
  kRightHandCurvesBegin = 114,
  kTDoFCurvesBegin = 134,  // 3 per offset: x, y, z
  kClipMuscleCount = 155,
};
// Indices above this one mark a humanoid value.
inline constexpr int32_t kLastRootMotionCurve = kRootQW;
inline constexpr uint32_t kClipMuscleNameCapacity = 128;

// Builds the names and their sorted hash index; later calls do nothing. Every other entry here calls
// it first, so calling it at module start only moves the work there.
void InitClipMuscleNames();
// Not range-tested: 0..154.
const char* ClipMuscleName(int32_t index);
// The clip muscle index whose name has this CRC-32, -1 for none.
int32_t FindClipMuscleIndex(uint32_t hash);

}  // namespace kinemo
