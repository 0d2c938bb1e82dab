#pragma once
// The compiled form of an animation clip, what the runtime samples: a clip's curves split into
// streamed (cubic segments in a time-ordered key stream), dense (frames sampled at a fixed rate) and
// constant curves, and the muscle clip around them (start poses, average motion, time range, loop
// settings, the curve of each clip muscle). It lives in its clip's chained allocator and points only
// by offset.
#include <cstdint>

#include "Runtime/Animation/Kinemo/ClipMuscleNames.h"
#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Animation/Kinemo/HumanPose.h"
#include "Runtime/Animation/Kinemo/StaticVector.h"
#include "Runtime/Animation/Kinemo/ValueRecords.h"
#include "Runtime/Animation/Kinemo/Values.h"

namespace kinemo {

// The key stream: frames of 32-bit words, each its time (float), its key count n, then n keys of a
// streamed curve number and four cubic coefficients. A key starts its curve's segment at the frame's
// time; until the curve's next key its value at t is c3 + d (c2 + d (c1 + d c0)) with d = t - time.
struct StreamedClip {
  uint32_t m_DataCount = 0;
  OffsetPtr<uint32_t> m_Data;
  uint32_t curveCount = 0;

  static const char* GetTypeString() { return "StreamedClip"; }
  static constexpr uint64_t kMinimumStreamedSize = 8;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferCountedArray(transfer, m_DataCount, m_Data, "data");
    transfer.Transfer(curveCount, "curveCount");
  }
};

// Frame-major samples: frame f's values of the m_CurveCount curves at f x count.
struct DenseClip {
  int32_t m_FrameCount = 0;
  uint32_t m_CurveCount = 0;
  float m_SampleRate = 0;
  float m_BeginTime = 0;
  uint32_t m_SampleCount = 0;
  OffsetPtr<float> m_SampleArray;

  static const char* GetTypeString() { return "DenseClip"; }
  static constexpr uint64_t kMinimumStreamedSize = 20;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_FrameCount, "m_FrameCount");
    transfer.Transfer(m_CurveCount, "m_CurveCount");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_BeginTime, "m_BeginTime");
    TransferCountedArray(transfer, m_SampleCount, m_SampleArray, "m_SampleArray");
  }
};

struct ConstantClip {
  uint32_t m_DataCount = 0;
  OffsetPtr<float> m_Data;

  static const char* GetTypeString() { return "ConstantClip"; }
  static constexpr uint64_t kMinimumStreamedSize = 4;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferCountedArray(transfer, m_DataCount, m_Data, "data");
  }
};

// Curves are numbered streamed first, then dense, then constant.
struct Clip {
  StreamedClip m_StreamedClip;
  DenseClip m_DenseClip;
  ConstantClip m_ConstantClip;
  OffsetPtr<ValueArrayConstant> m_Binding;

  static const char* GetTypeString() { return "Clip"; }
  static constexpr uint64_t kMinimumStreamedSize = 8 + 20 + 4 + 4;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_StreamedClip, "m_StreamedClip");
    transfer.Transfer(m_DenseClip, "m_DenseClip");
    transfer.Transfer(m_ConstantClip, "m_ConstantClip");
    transfer.Transfer(m_Binding, "m_Binding");
  }
};

struct ValueDelta {
  float m_Start = 0;
  float m_Stop = 0;

  static const char* GetTypeString() { return "ValueDelta"; }
  static constexpr uint64_t kMinimumStreamedSize = 8;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_Stop, "m_Stop");
  }
};

struct ClipMuscleConstant {
  HumanPose m_DeltaPose;
  xform m_StartX;
  xform m_LeftFootStartX;
  xform m_RightFootStartX;
  float4 m_AverageSpeed;
  OffsetPtr<Clip> m_Clip;
  float m_StartTime = 0;
  float m_StopTime = 1;
  float m_OrientationOffsetY = 0;
  float m_Level = 0;
  float m_CycleOffset = 0;
  float m_AverageAngularSpeed = 0;
  // For each clip muscle, the curve that animates it, -1 for none.
  StaticVector<int32_t, kClipMuscleCount> m_IndexArray;
  uint32_t m_ValueArrayDeltaCount = 0;
  OffsetPtr<ValueDelta> m_ValueArrayDelta;
  uint32_t m_ValueArrayReferencePoseCount = 0;
  OffsetPtr<float> m_ValueArrayReferencePose;
  bool m_Mirror = false;
  bool m_LoopTime = false;
  bool m_LoopBlend = false;
  bool m_LoopBlendOrientation = false;
  bool m_LoopBlendPositionY = false;
  bool m_LoopBlendPositionXZ = false;
  bool m_KeepOriginalOrientation = false;
  bool m_KeepOriginalPositionY = true;
  bool m_KeepOriginalPositionXZ = false;
  bool m_HeightFromFeet = false;

  ClipMuscleConstant() {
    for (int32_t& index : m_IndexArray) index = -1;
  }

  static const char* GetTypeString() { return "ClipMuscleConstant"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.SetVersion(2);
    transfer.Transfer(m_DeltaPose, "m_DeltaPose");
    transfer.Transfer(m_StartX, "m_StartX");
    transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
    transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
    transfer.Transfer(m_AverageSpeed, "m_AverageSpeed");
    transfer.Transfer(m_Clip, "m_Clip");
    transfer.Transfer(m_StartTime, "m_StartTime");
    transfer.Transfer(m_StopTime, "m_StopTime");
    transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
    transfer.Transfer(m_Level, "m_Level");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
    transfer.Transfer(m_IndexArray, "m_IndexArray");
    TransferCountedArray(transfer, m_ValueArrayDeltaCount, m_ValueArrayDelta, "m_ValueArrayDelta");
    TransferCountedArray(transfer, m_ValueArrayReferencePoseCount, m_ValueArrayReferencePose,
                         "m_ValueArrayReferencePose");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Transfer(m_LoopTime, "m_LoopTime");
    transfer.Transfer(m_LoopBlend, "m_LoopBlend");
    // Version 1 had no loop-time switch of its own: a blended loop looped in time.
    if (transfer.IsStoredVersionAtMost(1)) m_LoopTime = m_LoopBlend;
    transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
    transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
    transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
    transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
    transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
    transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
    transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
    transfer.Align();
  }
};

// S + D + C of the clip.
uint32_t GetClipCurveCount(const ClipMuscleConstant& muscleClip);

}  // namespace kinemo
