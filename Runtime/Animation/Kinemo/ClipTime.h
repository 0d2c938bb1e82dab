#pragma once
// A clip evaluation's time (looping, cycle offset, reverse playback) and the clip's special frames: the
// motion frame, the body root and the four goals, sampled at a time or taken from the values stored
// for the clip's start and stop.
#include <cstdint>

#include "Runtime/Animation/Kinemo/ClipConstant.h"
#include "Runtime/Animation/Kinemo/ClipSampling.h"
#include "Runtime/Animation/Kinemo/HumanPose.h"
#include "Runtime/Animation/Kinemo/RootMotionOutput.h"

namespace kinemo {

// Built by the clip playable for one evaluation.
struct ClipEvalInput {
  float m_Time = 0;          // playable time over clip length
  float m_PreviousTime = 0;  // likewise
  int32_t m_TargetIndex = 0;  // match target: root, body, left foot, right foot, left hand, right hand
  float m_TargetTime = 0;
  float m_Speed = 1;  // its sign bit (-0 too) plays backwards
  bool m_MirrorRequest = false;
  float m_ExtraCycleOffset = 0;
};

// The cycle position (0..1 after reverse) of a normalised time; whole receives the whole cycles split
// off it.
float ClipCyclePosition(bool loop, bool currentIsNegative, float normalizedTime, float cycleOffset, float speed,
                        float& whole);
float ComputeClipTime(bool loop, float& normalizedOut, float& wholeOut, bool currentIsNegative, float normalizedTime,
                      float startTime, float stopTime, float cycleOffset, float speed);

// The frame of the seven clip muscles from base on (kMotionTX, kRootTX, a goal's first), sampled at time.
xform SampleClipFrame(const ClipMuscleConstant& clip, ClipMemory& memory, uint32_t base, float time);
xform SampleMotionX(const ClipMuscleConstant& clip, ClipMemory& memory, float time);
xform SampleRootX(const ClipMuscleConstant& clip, ClipMemory& memory, float time);
xform SampleGoalX(const ClipMuscleConstant& clip, ClipMemory& memory, int32_t goal, float time);
xform MotionStartX(const ClipMuscleConstant& clip);
xform MotionStopX(const ClipMuscleConstant& clip);
xform RootStartX(const ClipMuscleConstant& clip);
xform RootStopX(const ClipMuscleConstant& clip);
bool HasMotionCurves(const ClipMuscleConstant& clip);
bool HasRootCurves(const ClipMuscleConstant& clip);

// The frames at the previous time that the humanoid evaluation reads: m_PrevMotionX, m_PrevRootX,
// m_LeftFootX and m_RightFootX.
void SamplePreviousFrames(const ClipMuscleConstant& clip, const ClipEvalInput& input, RootMotionOutput& out,
                          ClipMemory& memory);

void ClipReferencePoseFromValues(const ClipMuscleConstant& clip, const float* values, uint32_t valueCount,
                                 HumanPose& pose);
void ClipReferencePoseFromDeltas(const ClipMuscleConstant& clip, const ValueDelta* deltas, uint32_t deltaCount,
                                 HumanPose& pose);

}  // namespace kinemo
