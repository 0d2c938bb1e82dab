#pragma once
// One evaluation of a humanoid clip: its human pose from the sampled values, the motion frame split off
// the body root (with the clip's root settings and height from feet), the motion's displacement as
// velocities, the pose re-expressed in the current motion frame, the match target, mirroring, the loop
// pose correction and the feet's speeds.
#include <cstdint>

#include "Runtime/Animation/Kinemo/ClipConstant.h"
#include "Runtime/Animation/Kinemo/ClipSampling.h"
#include "Runtime/Animation/Kinemo/ClipTime.h"
#include "Runtime/Animation/Kinemo/HumanPose.h"
#include "Runtime/Animation/Kinemo/RootMotionOutput.h"

namespace kinemo {

// The body's position and its turn about the vertical axis.
xform BodyMotionFrame(const xform& body);
// x scaled toward identity by u: translation times u, rotation's vector part times u; scale 1.
xform ScaleFrame(const xform& x, float u);
// Full composition and inverse (scales included) of frames.
xform FullInverse(const xform& x);
// b relative to the motion frame m.
xform RelativeFrame(const xform& m, const xform& b);

// out's previous-time frames come from SamplePreviousFrames. values are the clip's samples at this
// evaluation's time, valueCount of them.
void EvaluateHumanoidClip(const ClipMuscleConstant& clip, const ClipEvalInput& input, const float* values,
                          uint32_t valueCount, RootMotionOutput& out, HumanPose& pose, ClipMemory& memory);

}  // namespace kinemo
