/*
 * Turns per-curve numbers into a HumanPose through one shared path. Both public functions wrap
 * their source array in a reader made by ValueOf, which maps a clip muscle to its curve and
 * supplies a default, and FillPose then asks that reader for each muscle it needs.
 */
#include "Runtime/Animation/Kinemo/ClipHumanPose.h"

namespace kinemo {
namespace {

// True for the root's w and for the last of each goal's seven values. The second goal starts at
// 21, so its w is 27: (27 - 14) % 7 = 6.
bool IsRotationW(int32_t muscle) {
  return muscle == kRootQW || (muscle >= kGoalCurvesBegin && muscle < kBodyMuscleCurvesBegin &&
                               (muscle - kGoalCurvesBegin) % 7 == 6);
}

// Writes the blended part the clip carries; look-at, goal weights and hints, grab frames and the hands'
// trailing floats stay as they were.
template <class Value>
void FillPose(Value&& value, HumanPose& pose) {
  auto frame = [&](xform& x, int32_t base) {
    x.t = {value(base), value(base + 1), value(base + 2), 0.0f};
    x.q = Normalize({value(base + 3), value(base + 4), value(base + 5), value(base + 6)});
    return &x;
  };
  frame(pose.m_RootX, kRootTX)->s = {1, 1, 1, 1};
  for (int32_t g = 0; g < kGoalCount; ++g) {
    // Each goal's scale is left as it was.
    const float4 scale = pose.m_GoalArray[g].m_X.s;
    frame(pose.m_GoalArray[g].m_X, kGoalCurvesBegin + 7 * g)->s = scale;
  }
  for (int32_t j = 0; j < kHumanMuscleCount; ++j) pose.m_DoFArray[j] = value(kBodyMuscleCurvesBegin + j);
  for (int32_t j = 0; j < kHandMuscleCount; ++j) {
    pose.m_LeftHandPose.m_DoFArray[j] = value(kLeftHandCurvesBegin + j);
    pose.m_RightHandPose.m_DoFArray[j] = value(kRightHandCurvesBegin + j);
  }
  for (int32_t k = 0; k < kTDoFCount; ++k) {
    const int32_t base = kTDoFCurvesBegin + 3 * k;
    pose.m_TDoFArray[k] = {value(base), value(base + 1), value(base + 2), 0.0f};
  }
}

template <class Read>
auto ValueOf(const ClipMuscleConstant& muscleClip, uint32_t count, Read&& read) {
  // Holds muscleClip by reference, so the reader must not outlive the call that made it. Both
  // returns must deduce the same type, so read has to return float.
  return [&muscleClip, count, read](int32_t muscle) {
    const int32_t curve = muscleClip.m_IndexArray[muscle];
    // The sign is tested before the cast. With no curves at all a rotation reads (0, 0, 0, 1),
    // which Normalize keeps as the identity.
    if (curve < 0 || static_cast<uint32_t>(curve) >= count) return IsRotationW(muscle) ? 1.0f : 0.0f;
    return read(static_cast<uint32_t>(curve));
  };
}

}  // namespace

void HumanPoseFromClipValues(const ClipMuscleConstant& muscleClip, const float* values, uint32_t valueCount,
                             HumanPose& pose) {
  // A null array is passed on as zero values, so each muscle takes its default and the pointer is
  // not read.
  FillPose(ValueOf(muscleClip, values != nullptr ? valueCount : 0, [values](uint32_t c) { return values[c]; }), pose);
}

void HumanPoseFromValueDeltaStarts(const ClipMuscleConstant& muscleClip, const ValueDelta* deltas,
                                   uint32_t deltaCount, HumanPose& pose) {
  FillPose(ValueOf(muscleClip, deltas != nullptr ? deltaCount : 0, [deltas](uint32_t c) { return deltas[c].m_Start; }),
           pose);
}

}  // namespace kinemo
