#pragma once
// A humanoid clip's pose from its per-curve values: the curve of each clip muscle (the muscle clip's index
// array) read from the values sampled at a time, from the clip's reference pose, or from the start value
// of every curve. A clip muscle without a curve reads 0, a rotation's missing w 1.
#include <cstdint>

#include "Runtime/Animation/Kinemo/ClipConstant.h"
#include "Runtime/Animation/Kinemo/HumanPose.h"

namespace kinemo {

// The index array is outside input: a curve number at or past valueCount counts as no curve.
void HumanPoseFromClipValues(const ClipMuscleConstant& muscleClip, const float* values, uint32_t valueCount,
                             HumanPose& pose);
void HumanPoseFromValueDeltaStarts(const ClipMuscleConstant& muscleClip, const ValueDelta* deltas,
                                   uint32_t deltaCount, HumanPose& pose);

}  // namespace kinemo
