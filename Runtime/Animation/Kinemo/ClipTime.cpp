/*
 * Turns a normalised time into a time within the clip and reads frames of seven curves, three for
 * translation and four for rotation, from the clip's muscle curves. A frame is either sampled at a
 * time or taken from the start and stop values stored with the clip; both routes assemble it in
 * FrameOf, so a curve that is absent gets the same fallback. SamplePreviousFrames joins the two
 * halves, computing one time and sampling four frames at it.
 */
#include "Runtime/Animation/Kinemo/ClipTime.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Kinemo/ClipHumanPose.h"

namespace kinemo {

float ClipCyclePosition(bool loop, bool currentIsNegative, float normalizedTime, float cycleOffset, float speed,
                        float& whole) {
  // modf cuts toward zero, so the fraction keeps the sum's sign: 2.25 gives 0.25 and 2 whole
  // cycles, -0.25 gives -0.25 and none. The whole part is written even when the clip does not
  // loop.
  const float fraction = std::modf(normalizedTime + cycleOffset, &whole);
  // Without looping the offset plays no part; std::max and std::min let a NaN through.
  float u = loop ? fraction : std::min(std::max(normalizedTime, 0.0f), 1.0f);
  // Moves a negative fraction back into the cycle, -0.25 to 0.75. The caller's flag decides this,
  // not the fraction's own sign.
  if (loop && currentIsNegative) u += 1.0f;
  // Testing the sign bit rather than speed < 0 lets a speed of -0 play backwards; position 0.75
  // then becomes 0.25.
  if (std::signbit(speed)) u = 1.0f - u;
  return u;
}

float ComputeClipTime(bool loop, float& normalizedOut, float& wholeOut, bool currentIsNegative, float normalizedTime,
                      float startTime, float stopTime, float cycleOffset, float speed) {
  normalizedOut = ClipCyclePosition(loop, currentIsNegative, normalizedTime, cycleOffset, speed, wholeOut);
  // Position 0.25 in a clip that runs from 1 to 3 gives 1 + 2 * 0.25 = 1.5.
  return startTime + (stopTime - startTime) * normalizedOut;
}

namespace {

// The index array and the delta table are outside input: a curve the clip does not hold counts as none.
int32_t CurveOf(const ClipMuscleConstant& clip, uint32_t muscle) { return clip.m_IndexArray[muscle]; }

template <class Component>
xform FrameOf(Component component) {
  xform x;
  x.t = {component(0, 0.0f), component(1, 0.0f), component(2, 0.0f), 0.0f};
  // The fallback of 1 for w makes a rotation without curves the identity. Interpolating component
  // by component loses unit length, hence the Normalize.
  x.q = Normalize({component(3, 0.0f), component(4, 0.0f), component(5, 0.0f), component(6, 1.0f)});
  return x;
}

xform DeltaFrame(const ClipMuscleConstant& clip, uint32_t base, bool stop) {
  return FrameOf([&](uint32_t k, float missing) {
    const int32_t c = CurveOf(clip, base + k);
    if (c < 0 || uint32_t(c) >= clip.m_ValueArrayDeltaCount) return missing;
    const ValueDelta& delta = clip.m_ValueArrayDelta[c];
    return stop ? delta.m_Stop : delta.m_Start;
  });
}

bool AnyCurve(const ClipMuscleConstant& clip, uint32_t base) {
  for (uint32_t k = 0; k < 7; ++k)
    if (CurveOf(clip, base + k) != -1) return true;
  return false;
}

}  // namespace

xform SampleClipFrame(const ClipMuscleConstant& clip, ClipMemory& memory, uint32_t base, float time) {
  const Clip* curves = clip.m_Clip.IsNull() ? nullptr : clip.m_Clip.Get();
  if (curves == nullptr) return FrameOf([](uint32_t, float missing) { return missing; });
  // Frames whose curves are all dense share one look-up of the two frames around the time: the same
  // values one curve at a time would give, for a seventh of the work.
  const uint32_t streamed = GetStreamedCurveCount(*curves);
  const DenseClip& dense = curves->m_DenseClip;
  bool allDense = IsDenseClipSound(dense);
  for (uint32_t k = 0; k < 7 && allDense; ++k) {
    const int32_t c = CurveOf(clip, base + k);
    // A component without a curve does not rule out the shared path. Curve indices count the
    // streamed curves first, so subtracting their number gives the dense column.
    allDense = c < 0 || (uint32_t(c) >= streamed && uint32_t(c) - streamed < dense.m_CurveCount);
  }
  if (allDense) {
    const DenseFrames frames = GetDenseClipFrames(dense, time);
    // Samples lie frame after frame, one per dense curve: with 10 curves, frame 3 begins at
    // element 30. The product is taken in 64 bits so that it cannot wrap at 32.
    const float* a = dense.m_SampleArray.Get() + uint64_t(frames.first) * dense.m_CurveCount;
    const float* b = dense.m_SampleArray.Get() + uint64_t(frames.second) * dense.m_CurveCount;
    return FrameOf([&](uint32_t k, float missing) {
      const int32_t c = CurveOf(clip, base + k);
      if (c < 0) return missing;
      const uint32_t d = uint32_t(c) - streamed;
      return a[d] + frames.fraction * (b[d] - a[d]);
    });
  }
  // Some curve is not dense or the dense data failed its check, so each curve is sampled by
  // itself. Only this path uses memory.
  return FrameOf([&](uint32_t k, float missing) {
    const int32_t c = CurveOf(clip, base + k);
    if (c < 0 || curves == nullptr) return missing;
    return SampleClipCurve(*curves, time, memory, uint32_t(c));
  });
}

xform SampleMotionX(const ClipMuscleConstant& clip, ClipMemory& memory, float time) {
  return SampleClipFrame(clip, memory, kMotionTX, time);
}
xform SampleRootX(const ClipMuscleConstant& clip, ClipMemory& memory, float time) {
  return SampleClipFrame(clip, memory, kRootTX, time);
}
xform SampleGoalX(const ClipMuscleConstant& clip, ClipMemory& memory, int32_t goal, float time) {
  return SampleClipFrame(clip, memory, kGoalCurvesBegin + 7 * uint32_t(goal), time);
}
xform MotionStartX(const ClipMuscleConstant& clip) { return DeltaFrame(clip, kMotionTX, false); }
xform MotionStopX(const ClipMuscleConstant& clip) { return DeltaFrame(clip, kMotionTX, true); }
xform RootStartX(const ClipMuscleConstant& clip) { return DeltaFrame(clip, kRootTX, false); }
xform RootStopX(const ClipMuscleConstant& clip) { return DeltaFrame(clip, kRootTX, true); }
bool HasMotionCurves(const ClipMuscleConstant& clip) { return AnyCurve(clip, kMotionTX); }
bool HasRootCurves(const ClipMuscleConstant& clip) { return AnyCurve(clip, kRootTX); }

void SamplePreviousFrames(const ClipMuscleConstant& clip, const ClipEvalInput& input, RootMotionOutput& out,
                          ClipMemory& memory) {
  float position, whole;
  // The wrap follows the sign of the current time although the position comes from the previous
  // one. position and whole merely receive outputs that are not needed here.
  const float time = ComputeClipTime(clip.m_LoopTime, position, whole, input.m_Time < 0, input.m_PreviousTime,
                                     clip.m_StartTime, clip.m_StopTime,
                                     clip.m_CycleOffset + input.m_ExtraCycleOffset, input.m_Speed);
  out.m_PrevMotionX = SampleMotionX(clip, memory, time);
  out.m_PrevRootX = SampleRootX(clip, memory, time);
  out.m_LeftFootX = SampleGoalX(clip, memory, 0, time);
  out.m_RightFootX = SampleGoalX(clip, memory, 1, time);
}

void ClipReferencePoseFromValues(const ClipMuscleConstant& clip, const float* values, uint32_t valueCount,
                                 HumanPose& pose) {
  HumanPoseFromClipValues(clip, values, valueCount, pose);
}

void ClipReferencePoseFromDeltas(const ClipMuscleConstant& clip, const ValueDelta* deltas, uint32_t deltaCount,
                                 HumanPose& pose) {
  HumanPoseFromValueDeltaStarts(clip, deltas, deltaCount, pose);
}

}  // namespace kinemo
