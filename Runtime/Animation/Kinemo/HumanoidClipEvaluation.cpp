/*
 * Evaluates a humanoid clip at one moment, giving the pose in the current motion frame, the root
 * displacement as velocities, a match target and foot speeds. Four motion frames carry the work:
 * clip start, clip stop, previous time and current time, taken from motion curves or derived from
 * the body. Loop correction, then mirroring, are applied to the results, and velocities are formed
 * last. On entry the output must hold the previous root, the previous feet relative to it and,
 * with motion curves, the previous motion frame. The feet are overwritten, so they must be
 * refilled before another call.
 */
#include "Runtime/Animation/Kinemo/HumanoidClipEvaluation.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Kinemo/ClipHumanPose.h"
#include "Runtime/Animation/Kinemo/RootMotion.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"

namespace kinemo {
namespace {

// Correctly rounded: the hardware's estimate differs between processors, even refined.
float Reciprocal(float s) { return 1.0f / s; }

// All four components are multiplied, w included.
float4 Multiply3(const float4& a, const float4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }

// t.x and the rotation's y and z change sign: left and right exchanged.
xform MirrorFrame(const xform& x) {
  // This is a reflection in the plane x = 0: (1, 2, 3) becomes (-1, 2, 3), a turn about x is kept
  // and the scale is unchanged.
  xform m = x;
  m.t.x = -x.t.x;
  m.q = Normalize({x.q.x, -x.q.y, -x.q.z, x.q.w});
  return m;
}

// A goal's axes face the other way once mirrored: a half turn about y for a foot, about z for a hand.
xform MirrorGoalFrame(const xform& x, bool foot) {
  xform m = MirrorFrame(x);
  // The half turn is multiplied on the right, so it acts about the goal's own axis.
  m.q = Normalize(QuaternionMultiply(m.q, foot ? float4{0, 1, 0, 0} : float4{0, 0, 1, 0}));
  return m;
}

float Length3(const float4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// How fast a foot moved from previous to current, once current is carried by the displacement.
void FootSpeeds(const xform& displacement, const xform& current, const xform& previous, float dt, float* speeds) {
  const xform a = RigidMultiply(displacement, current);
  speeds[0] = Length3(a.t - previous.t) / dt;
  const float4 q = QuaternionMultiply(QuaternionConjugate(previous.q), a.q);
  // At a half turn w is 0; the small value keeps the division finite and the angle close to pi.
  const float w = q.w == 0.0f ? 1e-6f : q.w;
  // Dividing by w gives q and -q the same angles. A quarter turn about y has y = w, so the angle
  // is 2 atan(1) = pi / 2, and over 0.5 seconds the speed is pi per second.
  const float4 angles{2 * std::atan(q.x / w), 2 * std::atan(q.y / w), 2 * std::atan(q.z / w), 0};
  speeds[1] = Length3(angles) / dt;
}

// The lower of a frame's height and the given one.
void LowerTo(xform& frame, float height) { frame.t.y = std::min(frame.t.y, height); }

}  // namespace

// Keeps the body's position and its turn about y, and drops lean and tilt.
xform BodyMotionFrame(const xform& body) { return {body.t, TwistAboutY(body.q), body.s}; }

xform ScaleFrame(const xform& x, float u) {
  // Gives identity at u = 0 and the whole offset at u = 1, with the scale always 1. Between them
  // the angle is not linear: half of a 90 degree turn comes out as about 53 degrees.
  return {u * x.t, Normalize({x.q.x * u, x.q.y * u, x.q.z * u, x.q.w}), float4{1, 1, 1, 1}};
}

xform FullInverse(const xform& x) {
  xform inverse;
  // No component of the scale may be 0, w included.
  inverse.s = {Reciprocal(x.s.x), Reciprocal(x.s.y), Reciprocal(x.s.z), Reciprocal(x.s.w)};
  inverse.q = QuaternionConjugate(x.q);
  inverse.t = Multiply3(inverse.s, QuaternionRotate(inverse.q, -x.t));
  return inverse;
}

xform RelativeFrame(const xform& m, const xform& b) {
  const float4 inverse = QuaternionConjugate(m.q);
  // The offset is turned into m's axes but not divided by m's scale, unlike in FullInverse; only
  // the scales themselves are divided.
  return {QuaternionRotate(inverse, b.t - m.t), Normalize(QuaternionMultiply(inverse, b.q)),
          {b.s.x / m.s.x, b.s.y / m.s.y, b.s.z / m.s.z, b.s.w / m.s.w}};
}

void EvaluateHumanoidClip(const ClipMuscleConstant& clip, const ClipEvalInput& input, const float* values,
                          uint32_t valueCount, RootMotionOutput& out, HumanPose& pose, ClipMemory& memory) {
  const ClipCycleTimes times = ComputeClipCycleTimes(clip, input);
  // Two mirrorings cancel: a mirrored clip with a mirror request plays unmirrored.
  const bool mirror = clip.m_Mirror != input.m_MirrorRequest;
  const bool motionCurves = HasMotionCurves(clip);
  const bool loopPose = clip.m_LoopTime && clip.m_LoopBlend;
  const HumanPose& delta = clip.m_DeltaPose;

  HumanPoseFromClipValues(clip, values, valueCount, pose);
  // Kept before pose.m_RootX is replaced, because both the motion frame and the final root need
  // the unmodified body.
  const xform body = pose.m_RootX;
  // The body root at the clip's stop, and the feet there (relative to it).
  const xform stopBody = LocalToGlobal(clip.m_StartX, FullInverse(delta.m_RootX));
  // m_DeltaPose leads from the stop to the start, so the start combined with its inverse gives the
  // stop.
  const xform stopLeftFoot = LocalToGlobal(clip.m_LeftFootStartX, FullInverse(delta.m_GoalArray[0].m_X));
  const xform stopRightFoot = LocalToGlobal(clip.m_RightFootStartX, FullInverse(delta.m_GoalArray[1].m_X));

  xform s, e, p, c;
  RootFrameSettings settings;
  if (motionCurves) {
    s = MotionStartX(clip);
    e = MotionStopX(clip);
    p = out.m_PrevMotionX;
    c = SampleMotionX(clip, memory, times.currentTime);
  } else {
    s = BodyMotionFrame(clip.m_StartX);
    e = BodyMotionFrame(stopBody);
    p = BodyMotionFrame(out.m_PrevRootX);
    c = BodyMotionFrame(body);
    // The frame drops to the lower foot but is never raised: a body at 1.0 with feet at 0.05 and
    // 0.12 gives 0.05.
    if (clip.m_HeightFromFeet) {
      auto lowestFoot = [](const xform& root, const xform& left, const xform& right) {
        return std::min(LocalToGlobal(root, left).t.y, LocalToGlobal(root, right).t.y);
      };
      LowerTo(s, lowestFoot(clip.m_StartX, clip.m_LeftFootStartX, clip.m_RightFootStartX));
      LowerTo(e, lowestFoot(stopBody, stopLeftFoot, stopRightFoot));
      LowerTo(p, lowestFoot(out.m_PrevRootX, out.m_LeftFootX, out.m_RightFootX));
      LowerTo(c, lowestFoot(body, pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X));
    }
    // The settings come from the start frame after any lowering, and the other frames go through
    // the same settings to stay comparable. s is replaced only after it has been used as their
    // source.
    settings = MakeRootFrameSettings(clip, s);
    e = ApplyRootFrameSettings(clip, settings, e);
    p = ApplyRootFrameSettings(clip, settings, p);
    c = ApplyRootFrameSettings(clip, settings, c);
    s = settings.start;
  }
  out.m_MotionX = c;

  // The match target: where the chosen part will be at the target time, in the current motion frame.
  const int32_t targetIndex = std::clamp(input.m_TargetIndex, 0, 5);
  // Index 0 is the motion frame, 1 the body and 2 to 5 are goals 0 to 3.
  int32_t targetGoal = targetIndex - 2;
  // The target is sampled from the unmirrored clip, so the opposite side is chosen: goals 0 and 1
  // swap, as do 2 and 3.
  if (targetGoal >= 0 && mirror) targetGoal ^= 1;
  {
    xform targetBody, targetMotion, targetGoalFrame;
    float targetWhole;
    const float position = ClipCyclePosition(clip.m_LoopTime, input.m_TargetTime < 0, input.m_TargetTime,
                                             clip.m_CycleOffset + input.m_ExtraCycleOffset, input.m_Speed,
                                             targetWhole);
    float feetHeight;
    // At exactly 1 the stop frames are used and the computed position is ignored, though
    // targetWhole still counts below.
    if (input.m_TargetTime == 1.0f) {
      targetBody = stopBody;
      targetMotion = motionCurves ? MotionStopX(clip) : BodyMotionFrame(stopBody);
      feetHeight = std::max(LocalToGlobal(stopBody, stopLeftFoot).t.y, LocalToGlobal(stopBody, stopRightFoot).t.y);
      if (targetGoal >= 0)
        targetGoalFrame = LocalToGlobal(stopBody, SampleGoalX(clip, memory, targetGoal, clip.m_StopTime));
    } else {
      // Position 0.25 in a clip from 1 to 3 seconds gives 1.5 seconds.
      const float time = clip.m_StartTime + (clip.m_StopTime - clip.m_StartTime) * position;
      targetBody = SampleRootX(clip, memory, time);
      const xform left = LocalToGlobal(targetBody, SampleGoalX(clip, memory, 0, time));
      const xform right = LocalToGlobal(targetBody, SampleGoalX(clip, memory, 1, time));
      feetHeight = std::max(left.t.y, right.t.y);
      targetMotion = motionCurves ? SampleMotionX(clip, memory, time) : BodyMotionFrame(targetBody);
      if (targetGoal >= 0) targetGoalFrame = LocalToGlobal(targetBody, SampleGoalX(clip, memory, targetGoal, time));
    }
    if (!motionCurves) {
      if (clip.m_HeightFromFeet) LowerTo(targetMotion, feetHeight);
      // The target must pass through the same settings as c, or their difference would mix two
      // kinds of frame.
      targetMotion = ApplyRootFrameSettings(clip, settings, targetMotion);
    }
    xform target = targetIndex == 0 ? targetMotion : targetIndex == 1 ? targetBody : targetGoalFrame;
    if (loopPose) {
      // A target in a later cycle also gets the travel of the cycles between: current cycle 2 and
      // target cycle 5 apply the start-to-stop motion three times.
      const float cycles = targetWhole - times.currentWhole;
      if (cycles >= 1.0f) {
        // 4294967040 is the largest float below 2^32, so the conversion to uint32_t cannot
        // overflow.
        const uint32_t k = cycles < 4294967040.0f ? uint32_t(cycles) : 0xFFFFFF00u;
        target = RigidMultiply(target, XformPower(RigidMultiply(RigidInverse(s), e), k));
      }
    }
    out.m_TargetX = RigidMultiply(RigidInverse(c), target);
  }

  xform d = ClipDisplacement(clip, input, times, s, e, p, c);
  float4 r = RotationVectorOf(d.q);
  if (!motionCurves) {
    // Without motion curves the root may turn only about y. Each flag below removes its own part
    // of the displacement.
    r.x = r.z = 0;
    if (clip.m_LoopBlendPositionY) d.t.y = 0;
    if (clip.m_LoopBlendPositionXZ) d.t.x = d.t.z = 0;
    if (clip.m_LoopBlendOrientation) r = float4{};
    // With motion curves m_HorizontalWeight keeps the value it had.
    out.m_HorizontalWeight = clip.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
  }

  // The pose in the current motion frame, the previous feet in the previous one.
  const xform previousRoot = RelativeFrame(p, out.m_PrevRootX);
  if (loopPose) {
    HumanPose weighted = delta;
    // The correction grows with the position in the cycle: none at 0, half at 0.5, all of it at 1,
    // where the end of the cycle meets its start.
    HumanPoseWeight(weighted, delta, times.currentPosition);
    HumanPoseAdd(pose, pose, weighted);
    // Leads from the body at the stop to the body at the start, each measured in its own motion
    // frame.
    const xform loopDelta =
        LocalToGlobal(FullInverse(RelativeFrame(e, stopBody)), RelativeFrame(s, clip.m_StartX));
    // This replaces the root that HumanPoseAdd changed. It must come before the loop over the
    // goals, which are relative to the body until then.
    pose.m_RootX = LocalToGlobal(RelativeFrame(c, body), ScaleFrame(loopDelta, times.currentPosition));
    for (HumanGoal& goal : pose.m_GoalArray) goal.m_X = LocalToGlobal(pose.m_RootX, goal.m_X);
    // The previous feet get the share of the correction that belonged to the previous position,
    // not the current one; otherwise the correction's growth would be missing from the foot
    // speeds.
    const float uprev = times.previousPosition;
    const xform previousBody = LocalToGlobal(previousRoot, ScaleFrame(loopDelta, uprev));
    out.m_LeftFootX =
        LocalToGlobal(previousBody, LocalToGlobal(out.m_LeftFootX, ScaleFrame(delta.m_GoalArray[0].m_X, uprev)));
    out.m_RightFootX =
        LocalToGlobal(previousBody, LocalToGlobal(out.m_RightFootX, ScaleFrame(delta.m_GoalArray[1].m_X, uprev)));
  } else {
    pose.m_RootX = RelativeFrame(c, body);
    for (HumanGoal& goal : pose.m_GoalArray) goal.m_X = LocalToGlobal(pose.m_RootX, goal.m_X);
    out.m_LeftFootX = LocalToGlobal(previousRoot, out.m_LeftFootX);
    out.m_RightFootX = LocalToGlobal(previousRoot, out.m_RightFootX);
  }

  // Up to here everything is in the clip's own handedness; pose, displacement, feet and target
  // must switch together.
  if (mirror) {
    HumanPoseMirror(pose);
    d.t.x = -d.t.x;
    r.y = -r.y;
    r.z = -r.z;
    // The left foot is saved first, because the next line overwrites it.
    const xform left = out.m_LeftFootX;
    out.m_LeftFootX = MirrorGoalFrame(out.m_RightFootX, true);
    out.m_RightFootX = MirrorGoalFrame(left, true);
    // Targets 0 and 1 are plain frames, 2 and 3 feet, 4 and 5 hands.
    out.m_TargetX = targetIndex < 2 ? MirrorFrame(out.m_TargetX) : MirrorGoalFrame(out.m_TargetX, targetIndex < 4);
  }

  // r.y = 1 gives (0, 0.707, 0, 0.707), a quarter turn about y.
  const float4 rotation = Normalize({r.x, r.y, r.z, 1});
  out.m_DeltaTime = ClipDeltaTime(clip, input);
  SetVelocityFromTranslation(out, d.t);
  SetAngularVelocityFromRotation(out, rotation);

  const float dt = out.m_DeltaTime;
  // With no time elapsed the speeds would divide by zero, so they are set to 0.
  if (dt == 0.0f) {
    std::fill(out.m_FootSpeeds, out.m_FootSpeeds + 4, 0.0f);
    return;
  }
  // Rebuilt from the filtered and mirrored parts, so the foot speeds match the motion that is
  // reported. Slots 0 and 1 hold the left foot's linear and angular speed, 2 and 3 the right
  // foot's.
  const xform displacement{d.t, rotation, float4{1, 1, 1, 1}};
  FootSpeeds(displacement, pose.m_GoalArray[0].m_X, out.m_LeftFootX, dt, out.m_FootSpeeds);
  FootSpeeds(displacement, pose.m_GoalArray[1].m_X, out.m_RightFootX, dt, out.m_FootSpeeds + 2);
}

}  // namespace kinemo
