#pragma once
// Root motion travels up the playable graph as velocities over a delta time, so that clips covering
// different lengths of time mix linearly. This holds the conversions between a displacement frame and
// those velocities (with the runtime's fixed polynomial asin and sine), the displacement of a frame
// across loop wraps, and the root motion of a clip that is not humanoid.
#include <cstdint>

#include "Runtime/Animation/Kinemo/ClipConstant.h"
#include "Runtime/Animation/Kinemo/ClipSampling.h"
#include "Runtime/Animation/Kinemo/ClipTime.h"
#include "Runtime/Animation/Kinemo/RootMotionOutput.h"

namespace kinemo {

// Approximately sin(2 pi (y + 0.25)), that is the cosine of y turns.
float TurnSine(float y);
// Rotation vector (axis times angle in radians, w 0) of a rotation whose w is not negative.
float4 RotationToAxisAngle(const float4& q);
float4 AxisAngleToRotation(const float4& v);

void SetVelocityFromTranslation(RootMotionOutput& out, const float4& t);
void SetAngularVelocityFromRotation(RootMotionOutput& out, const float4& q);
void SetVelocitiesFromDeltaX(RootMotionOutput& out, const xform& x);
float4 RootMotionDeltaTranslation(const RootMotionOutput& out);
float4 RootMotionDeltaRotation(const RootMotionOutput& out);
xform RootMotionDeltaX(const RootMotionOutput& out);

// Frames as rigid transforms: scales ignored, results carry scale (1, 1, 1).
xform RigidMultiply(const xform& a, const xform& b);
xform RigidInverse(const xform& a);
// Identity below 1, x itself at 1, x composed with itself k times above.
xform XformPower(const xform& x, uint32_t k);
// From previous to current when wraps cycle boundaries lie between them; the four frames are given at
// one place of the motion's space.
xform LoopDisplacement(const xform& current, const xform& previous, const xform& cycleStart, const xform& cycleStop,
                       uint32_t wraps);

// Rotation about the vertical axis by degrees (wrapped into one turn).
float4 YawRotation(float degrees);
// The part of q that turns about the vertical axis.
float4 TwistAboutY(const float4& q);

// The clip's level and orientation offsets and loop-blend switches as fixed by its start frame: made
// once from the start frame as it comes in, then applied to every frame of the evaluation (the start
// frame included).
struct RootFrameSettings {
  float4 offset;
  float4 turn{0, 0, 0, 1};
  xform start;  // the start frame with the offsets applied
};
RootFrameSettings MakeRootFrameSettings(const ClipMuscleConstant& clip, const xform& start);
xform ApplyRootFrameSettings(const ClipMuscleConstant& clip, const RootFrameSettings& settings, const xform& x);

// Whole parts of the evaluation's previous and current times, as the cycle split reports them.
struct ClipCycleTimes {
  float previousPosition = 0, currentPosition = 0;
  float previousWhole = 0, currentWhole = 0;
  float previousTime = 0, currentTime = 0;  // in seconds of the clip
};
ClipCycleTimes ComputeClipCycleTimes(const ClipMuscleConstant& clip, const ClipEvalInput& input);
// The displacement from P to C over the evaluation, wraps included when the clip loops.
xform ClipDisplacement(const ClipMuscleConstant& clip, const ClipEvalInput& input, const ClipCycleTimes& times,
                       const xform& start, const xform& stop, const xform& previous, const xform& current);
// (m_Time - m_PreviousTime) in seconds of playback; 0 at speed 0.
float ClipDeltaTime(const ClipMuscleConstant& clip, const ClipEvalInput& input);
// q's vector part over its w (a w of exactly 0 read as 1e-6).
float4 RotationVectorOf(const float4& q);

// Writes m_DeltaTime, m_Velocity, m_AngularVelocity, m_MotionX, m_MotionStartX, m_MotionStopX.
void EvaluateGenericRootMotion(const ClipMuscleConstant& clip, const ClipEvalInput& input, RootMotionOutput& out,
                               ClipMemory& memory);

}  // namespace kinemo
