#pragma once
// What the clip value and root motion tests share: value arrays of a few kinds, and clips whose curves
// follow functions of time (sampled densely, so between frames a curve is the straight line between
// them) with the start and stop values stored beside them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/Animation/Kinemo/ClipConstant.h"
#include "Runtime/Animation/Kinemo/ClipSampling.h"
#include "Runtime/Animation/Kinemo/KinemoAllocator.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"

namespace motion_test {

using kinemo::float4;
using kinemo::xform;
using kinemo::memory::ChainedAllocator;

template <class E>
E* Place(ChainedAllocator& allocator, const std::vector<E>& values) {
  E* target = static_cast<E*>(allocator.Allocate(sizeof(E) * values.size() + sizeof(E), alignof(E)));
  if (!values.empty()) std::memcpy(target, values.data(), sizeof(E) * values.size());
  return target;
}

// A value array constant holding the given counts of each kind, an array of it and its mask.
struct Values {
  ChainedAllocator allocator;
  kinemo::ValueArrayConstant* constant = nullptr;

  Values(uint32_t positions, uint32_t quaternions, uint32_t scales, uint32_t floats, uint32_t ints) {
    std::vector<kinemo::ValueConstant> entries;
    auto add = [&](uint32_t type, uint32_t count) {
      for (uint32_t i = 0; i < count; ++i) entries.push_back({uint32_t(entries.size() + 1), 0, type, i});
    };
    add(kinemo::kPositionType, positions);
    add(kinemo::kQuaternionType, quaternions);
    add(kinemo::kScaleType, scales);
    add(kinemo::kFloatType, floats);
    add(kinemo::kIntType, ints);
    constant = kinemo::NewDefault<kinemo::ValueArrayConstant>(allocator);
    constant->m_Count = uint32_t(entries.size());
    constant->m_ValueArray.Set(Place(allocator, entries));
  }
  kinemo::ValueArray* Array() { return kinemo::CreateValueArray(constant, allocator); }
  kinemo::ValueArrayMask* Mask() { return kinemo::CreateValueArrayMask(constant, allocator); }
};

// One function per curve, of the time in seconds.
using Curve = std::function<float(float)>;

// A clip of dense curves sampled at rate frames per second from startTime to stopTime, with the muscle
// constant around it; muscle m of the index array names curve curveOfMuscle[m].
struct MotionClip {
  ChainedAllocator allocator;
  kinemo::Clip* clip = kinemo::NewDefault<kinemo::Clip>(allocator);
  kinemo::ClipMuscleConstant* muscle = kinemo::NewDefault<kinemo::ClipMuscleConstant>(allocator);
  std::vector<Curve> curves;
  kinemo::memory::KinemoAllocator scratch{kMemTempAlloc};
  kinemo::ClipMemory* memory = nullptr;

  MotionClip(std::vector<Curve> curveFunctions, float startTime, float stopTime, float rate)
      : curves(std::move(curveFunctions)) {
    const int32_t frames = int32_t(std::ceil((stopTime - startTime) * rate)) + 1;
    std::vector<float> samples;
    for (int32_t f = 0; f < frames; ++f)
      for (const Curve& curve : curves) samples.push_back(curve(startTime + float(f) / rate));
    kinemo::DenseClip& dense = clip->m_DenseClip;
    dense.m_FrameCount = frames;
    dense.m_CurveCount = uint32_t(curves.size());
    dense.m_SampleRate = rate;
    dense.m_BeginTime = startTime;
    dense.m_SampleArray.Set(Place(allocator, samples));
    dense.m_SampleCount = uint32_t(samples.size());
    std::vector<kinemo::ValueDelta> deltas;
    for (const Curve& curve : curves) deltas.push_back({curve(startTime), curve(stopTime)});
    muscle->m_ValueArrayDelta.Set(Place(allocator, deltas));
    muscle->m_ValueArrayDeltaCount = uint32_t(deltas.size());
    muscle->m_Clip.Set(clip);
    muscle->m_StartTime = startTime;
    muscle->m_StopTime = stopTime;
    muscle->m_KeepOriginalPositionY = false;
    memory = kinemo::CreateClipMemory(*clip, uint32_t(curves.size()), scratch);
  }
  ~MotionClip() { kinemo::DestroyClipMemory(memory, scratch); }
  // Muscles base .. base + 6 read curves first .. first + 6.
  void BindFrame(uint32_t base, int32_t first) {
    for (int32_t k = 0; k < 7; ++k) muscle->m_IndexArray[base + uint32_t(k)] = first + k;
  }
  std::vector<float> Sample(float time) {
    std::vector<float> values(curves.size());
    for (uint32_t c = 0; c < curves.size(); ++c) values[c] = kinemo::SampleClipCurve(*clip, time, *memory, c);
    return values;
  }
};

inline void ExpectNear4(const float4& a, const float4& b, float tolerance, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
  EXPECT_NEAR(a.w, b.w, tolerance) << what;
}

// Rotations compared up to sign.
inline void ExpectSameRotation(const float4& a, const float4& b, float tolerance, const std::string& what) {
  const float sign = kinemo::Dot(a, b) < 0 ? -1.0f : 1.0f;
  ExpectNear4(a, sign * b, tolerance, what);
}

inline float4 AxisRotation(float x, float y, float z, float radians) {
  const float s = std::sin(radians * 0.5f);
  return {x * s, y * s, z * s, std::cos(radians * 0.5f)};
}

}  // namespace motion_test
