/*
 * Turns sampled root or motion frames of a clip into a displacement over the evaluated interval,
 * stored as velocities. EvaluateGenericRootMotion drives the path: clip times first, then the
 * frames at start, stop, previous and current time, then the displacement across any loop wraps,
 * and last the division by the delta time. The RootMotionDelta functions multiply by that same
 * delta time to get the displacement back. Frames are composed rigidly, and scales take no part.
 */
#include "Runtime/Animation/Kinemo/RootMotion.h"

#include <cmath>
#include <limits>

#include "Runtime/Animation/Kinemo/Skeleton.h"

namespace kinemo {
namespace {

constexpr float kTurnsPerRadian = 0.15915494f;
constexpr float kPi = 3.14159265f;

// |v| from the refined reciprocal square root estimate; 0 for 0.
float EstimatedLength(float lengthSquared) {
  return lengthSquared == 0.0f ? 0.0f : lengthSquared * ReciprocalSqrt(lengthSquared);
}

float4 Scaled(const float4& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }

const xform kIdentity{};

}  // namespace

// Returns the cosine of y turns, as the sine of a quarter turn minus the distance to the nearest
// whole turn. Callers get a sine by passing y - 0.25. At y = 0, u is 0.25 and the polynomial gives
// 1; at y = 0.25, u is 0 and so is the result.
float TurnSine(float y) {
  // Round to nearest by adding and taking away 2^23 with y's sign.
  const float big = std::copysign(8388608.0f, y);
  // The grouping matters: reassociating the sum would cancel big and lose the rounding.
  const float r = y - ((y + big) - big);
  const float u = 0.25f - std::fabs(r);
  const float u2 = u * u;
  return u * (6.2831855f + u2 * (-41.283184f) + u2 * u2 * 76.03546f);
}

// The result's direction is the axis and its length the angle in radians. Only the vector part is
// read, so w must not be negative; EvaluateGenericRootMotion sees to that by passing w as 1 before
// normalising.
float4 RotationToAxisAngle(const float4& rotation) {
  const float4 q = Normalize(rotation);
  const float4 v{q.x, q.y, q.z, 0};
  const float s = EstimatedLength(Dot(v, v));
  if (s == 0.0f) return {};
  const float a = std::fabs(s);
  // The estimated length of a half turn's vector part may pass 1 by a rounding; its root is then 0,
  // not NaN.
  const float root = EstimatedLength(std::fmax(1.0f - a, 0.0f));
  // A polynomial arcsine of a. For a quarter turn a is 0.7071 and root 0.5412, which gives about
  // 0.785, half the angle.
  float half = (a * a * -0.047259599f + (0.20275500f * a - 1.5704600f)) * root + 1.5704600f;
  half = std::copysign(half, s);
  return Scaled(v, 2.0f * half / s);
}

float4 AxisAngleToRotation(const float4& v) {
  const float len = EstimatedLength(Dot(v, v));
  // Without this return a zero vector would divide by zero at k.
  if (len == 0.0f) return QuaternionIdentity();
  const float x = len * 0.5f * kTurnsPerRadian;
  const float sinHalf = TurnSine(x - 0.25f);
  const float cosHalf = TurnSine(x);
  const float k = sinHalf / len;
  return {v.x * k, v.y * k, v.z * k, cosHalf};
}

// A zero delta time drops the displacement, and RootMotionDeltaTranslation then gives zero as
// well.
void SetVelocityFromTranslation(RootMotionOutput& out, const float4& t) {
  out.m_Velocity = out.m_DeltaTime == 0.0f ? float4{} : Scaled(t, 1.0f / out.m_DeltaTime);
}

void SetAngularVelocityFromRotation(RootMotionOutput& out, const float4& q) {
  if (out.m_DeltaTime == 0.0f) {
    out.m_AngularVelocity = float4{};
    return;
  }
  float4 v = Scaled(RotationToAxisAngle(q), 1.0f / out.m_DeltaTime);
  v.w = 0;
  out.m_AngularVelocity = v;
}

void SetVelocitiesFromDeltaX(RootMotionOutput& out, const xform& x) {
  SetVelocityFromTranslation(out, x.t);
  SetAngularVelocityFromRotation(out, x.q);
}

float4 RootMotionDeltaTranslation(const RootMotionOutput& out) { return Scaled(out.m_Velocity, out.m_DeltaTime); }

float4 RootMotionDeltaRotation(const RootMotionOutput& out) {
  return AxisAngleToRotation(Scaled(out.m_AngularVelocity, out.m_DeltaTime));
}

xform RootMotionDeltaX(const RootMotionOutput& out) {
  xform x;
  x.t = RootMotionDeltaTranslation(out);
  x.q = RootMotionDeltaRotation(out);
  return x;
}

// Applies b first and then a.
xform RigidMultiply(const xform& a, const xform& b) {
  xform x;
  x.t = a.t + QuaternionRotate(a.q, b.t);
  x.q = Normalize(QuaternionMultiply(a.q, b.q));
  return x;
}

// Conjugating is the inverse only for a unit rotation.
xform RigidInverse(const xform& a) {
  xform x;
  x.q = QuaternionConjugate(a.q);
  x.t = QuaternionRotate(x.q, -a.t);
  return x;
}

// By squaring: a jump of many cycles costs their logarithm, not their number.
xform XformPower(const xform& x, uint32_t k) {
  if (k < 1) return kIdentity;
  if (k == 1) return x;
  xform result = kIdentity;
  xform square = x;
  square.s = {1, 1, 1, 1};
  bool first = true;
  // For k = 5, binary 101, result takes x, skips x^2 and then multiplies by x^4. Powers of one
  // frame commute, so the order of the factors does not matter.
  for (;;) {
    if (k & 1u) {
      result = first ? square : RigidMultiply(result, square);
      first = false;
    }
    k >>= 1;
    if (k == 0) break;
    square = RigidMultiply(square, square);
  }
  return result;
}

// Splits the way into previous to the cycle's end, the whole cycles between, and the cycle's start
// to current. On a line with a cycle from 0 to 10, previous 8, current 3 and 2 wraps, that is 2 +
// 10 + 3 = 15.
xform LoopDisplacement(const xform& current, const xform& previous, const xform& cycleStart, const xform& cycleStop,
                       uint32_t wraps) {
  if (wraps == 0) return RigidMultiply(RigidInverse(previous), current);
  const xform head = RigidMultiply(RigidInverse(previous), cycleStop);
  const xform tail = RigidMultiply(RigidInverse(cycleStart), current);
  if (wraps == 1) return RigidMultiply(head, tail);
  const xform cycle = RigidMultiply(RigidInverse(cycleStart), cycleStop);
  return RigidMultiply(RigidMultiply(head, XformPower(cycle, wraps - 1)), tail);
}

float4 YawRotation(float degrees) {
  const float a = degrees * 0.017453292f;
  float w = std::fabs(a) + kPi;
  // Wraps the angle into -pi to pi: 270 degrees becomes 450, then 90, then -90. The sign of the
  // input is put back afterwards.
  w = w - std::trunc(w / (2.0f * kPi)) * (2.0f * kPi) - kPi;
  if (std::signbit(a)) w = -w;
  float half = w * 0.5f;
  // The bound lies just below a quarter turn, so the cosine in s / c does not reach 0 for a 180
  // degree yaw.
  half = std::fmin(std::fmax(half, -1.5707954f), 1.5707954f);
  const float x = half * kTurnsPerRadian;
  const float s = TurnSine(x - 0.25f);
  const float c = TurnSine(x);
  return Normalize({0, s / c, 0, 1});
}

float4 TwistAboutY(const float4& q) { return Normalize({0, q.y, 0, q.w}); }

RootFrameSettings MakeRootFrameSettings(const ClipMuscleConstant& clip, const xform& start) {
  RootFrameSettings settings;
  settings.offset = {0, clip.m_Level, 0, 0};
  // The start frame lands at height m_Level: with level 0.25 and a start at 1, the offset is
  // -0.75.
  if (clip.m_KeepOriginalPositionY) settings.offset.y = clip.m_Level - start.t.y;
  if (clip.m_KeepOriginalPositionXZ) {
    settings.offset.x = -start.t.x;
    settings.offset.z = -start.t.z;
  }
  // No offset turns by exactly the identity; most clips have none.
  settings.turn = clip.m_OrientationOffsetY == 0 ? QuaternionIdentity() : YawRotation(clip.m_OrientationOffsetY);
  // The start's own rotation cancels here, so settings.start.q becomes just the yaw offset.
  if (clip.m_KeepOriginalOrientation) settings.turn = QuaternionMultiply(settings.turn, QuaternionConjugate(start.q));
  settings.start = start;
  settings.start.t = start.t + settings.offset;
  settings.start.q = Normalize(QuaternionMultiply(settings.turn, start.q));
  return settings;
}

// The turn acts on the rotation only, while the translation is merely shifted. Each m_LoopBlend
// flag pins its component to the start frame, so that component shows no motion across the clip.
xform ApplyRootFrameSettings(const ClipMuscleConstant& clip, const RootFrameSettings& settings, const xform& x) {
  xform y = x;
  y.t = x.t + settings.offset;
  y.q = Normalize(QuaternionMultiply(settings.turn, x.q));
  if (clip.m_LoopBlendOrientation) y.q = settings.start.q;
  if (clip.m_LoopBlendPositionY) y.t.y = settings.start.t.y;
  if (clip.m_LoopBlendPositionXZ) {
    y.t.x = settings.start.t.x;
    y.t.z = settings.start.t.z;
  }
  return y;
}

ClipCycleTimes ComputeClipCycleTimes(const ClipMuscleConstant& clip, const ClipEvalInput& input) {
  ClipCycleTimes times;
  const float offset = clip.m_CycleOffset + input.m_ExtraCycleOffset;
  const bool negative = input.m_Time < 0;
  // Both conversions use the sign of the current time, even where the previous time has the other
  // sign.
  times.previousTime = ComputeClipTime(clip.m_LoopTime, times.previousPosition, times.previousWhole, negative,
                                       input.m_PreviousTime, clip.m_StartTime, clip.m_StopTime, offset, input.m_Speed);
  times.currentTime = ComputeClipTime(clip.m_LoopTime, times.currentPosition, times.currentWhole, negative,
                                      input.m_Time, clip.m_StartTime, clip.m_StopTime, offset, input.m_Speed);
  return times;
}

xform ClipDisplacement(const ClipMuscleConstant& clip, const ClipEvalInput& input, const ClipCycleTimes& times,
                       const xform& start, const xform& stop, const xform& previous, const xform& current) {
  if (clip.m_LoopTime) {
    const float diff = times.currentWhole - times.previousWhole;
    // When playback runs against the sign of the speed's forward direction, the cycle is entered
    // at its stop, so start and stop swap. With a negative speed and no wrap this is also true,
    // but LoopDisplacement then ignores both ends.
    const bool backwards = (diff < 0) != (input.m_Speed < 0);
    // A time jump beyond what a uint32 counts (or a NaN) is held at the largest count.
    const float cycles = std::fabs(diff);
    // 4294967040 is the largest float below 2^32, so the conversion cannot overflow. A NaN fails
    // both comparisons and gives 0 wraps.
    const uint32_t wraps = cycles < 4294967040.0f ? uint32_t(cycles) : (cycles >= 0 ? 0xFFFFFF00u : 0u);
    return backwards ? LoopDisplacement(current, previous, stop, start, wraps)
                     : LoopDisplacement(current, previous, start, stop, wraps);
  }
  // Equal times give an exact identity instead of the rounding left by an inverse product.
  if (input.m_PreviousTime == input.m_Time) return kIdentity;
  return RigidMultiply(RigidInverse(previous), current);
}

float ClipDeltaTime(const ClipMuscleConstant& clip, const ClipEvalInput& input) {
  if (input.m_Speed == 0.0f) return 0.0f;
  // The time difference is a fraction of the clip: 0.25 of a clip 2 long at speed 2 gives 0.25.
  // Time running back gives a negative result.
  return (input.m_Time - input.m_PreviousTime) * (clip.m_StopTime - clip.m_StartTime) / std::fabs(input.m_Speed);
}

// The axis times the tangent of the half angle, which is the same for q and -q.
float4 RotationVectorOf(const float4& q) {
  const float w = q.w == 0.0f ? 1e-6f : q.w;
  return {q.x / w, q.y / w, q.z / w, 0};
}

void EvaluateGenericRootMotion(const ClipMuscleConstant& clip, const ClipEvalInput& input, RootMotionOutput& out,
                               ClipMemory& memory) {
  out.m_Velocity = float4{};
  out.m_AngularVelocity = float4{};
  out.m_MotionX = kIdentity;
  // Motion curves win over root curves when a clip has both. With neither, the function leaves the
  // velocities zero and the delta time as it was.
  const bool motion = HasMotionCurves(clip);
  const bool root = HasRootCurves(clip);
  if (!motion && !root) return;

  const ClipCycleTimes times = ComputeClipCycleTimes(clip, input);
  xform s, e, p, c;
  if (motion) {
    s = MotionStartX(clip);
    e = MotionStopX(clip);
    p = SampleMotionX(clip, memory, times.previousTime);
    c = SampleMotionX(clip, memory, times.currentTime);
  } else {
    s = RootStartX(clip);
    e = RootStopX(clip);
    p = SampleRootX(clip, memory, times.previousTime);
    c = SampleRootX(clip, memory, times.currentTime);
    for (xform* frame : {&s, &e, &p, &c}) frame->q = TwistAboutY(frame->q);
    // The settings are built from the yaw-only start, so the twist must be taken first.
    const RootFrameSettings settings = MakeRootFrameSettings(clip, s);
    e = ApplyRootFrameSettings(clip, settings, e);
    p = ApplyRootFrameSettings(clip, settings, p);
    c = ApplyRootFrameSettings(clip, settings, c);
    s = settings.start;
  }
  out.m_MotionX = c;
  out.m_MotionStartX = s;
  out.m_MotionStopX = e;

  xform d = ClipDisplacement(clip, input, times, s, e, p, c);
  float4 r = RotationVectorOf(d.q);
  if (root) {
    // Dropping x and z leaves a pure yaw, and the blended components are zeroed so that no
    // rounding remains in them.
    r.x = r.z = 0;
    if (clip.m_LoopBlendPositionY) d.t.y = 0;
    if (clip.m_LoopBlendPositionXZ) d.t.x = d.t.z = 0;
    if (clip.m_LoopBlendOrientation) r = float4{};
  }
  // Must be set before the velocities, since both setters divide by it.
  out.m_DeltaTime = ClipDeltaTime(clip, input);
  SetVelocityFromTranslation(out, d.t);
  SetAngularVelocityFromRotation(out, Normalize({r.x, r.y, r.z, 1}));
}

}  // namespace kinemo
