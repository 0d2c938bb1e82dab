#pragma once
// Sampling a compiled clip's curves at a time: all of them into a flat float buffer, or one alone.
// Streamed sampling is incremental: a ClipMemory keeps, per streamed curve, the segment in force and
// the place in the key stream up to which it has read, so moving forward reads only the frames in
// between and sampling one time twice reads nothing; a time earlier than the last one starts over.
//
// The clip is outside input: the key stream is read only within its data and keys of curves that are
// not streamed ones are skipped; dense samples that do not cover their frames and curves sample as 0
// and are reported once.
#include <cstdint>

#include "Runtime/Animation/Kinemo/ClipConstant.h"
#include "Runtime/Animation/Kinemo/KinemoAllocator.h"

namespace kinemo {

// The segment in force for one streamed curve: the time it starts and its cubic coefficients. All zero
// until a key for the curve is read, so a curve before its first key samples as 0.
struct StreamedCurveKey {
  float time = 0;
  float c0 = 0, c1 = 0, c2 = 0, c3 = 0;
};

// Belongs to one clip and to one evaluation at a time; the clip itself is only read and may be shared.
struct ClipMemory {
  StreamedCurveKey* m_Cache = nullptr;
  uint32_t m_CacheCount = 0;
  float m_CacheTime = 0;
  // Byte offset in the key stream of the first frame not read yet.
  uint32_t m_ReadOffset = 0;
  // What a whole-clip sample writes after the streamed and dense values.
  uint32_t m_ConstantCount = 0;
};

struct ClipOutput {
  float* m_Values = nullptr;
  uint32_t m_Count = 0;
};

uint32_t GetStreamedCurveCount(const Clip& clip);
uint32_t GetDenseCurveCount(const Clip& clip);
uint32_t GetConstantCurveCount(const Clip& clip);

// requestedCurveCount is at least the streamed and dense curves together.
ClipMemory* CreateClipMemory(const Clip& clip, uint32_t requestedCurveCount, memory::Allocator& allocator);
void InitStreamedClipCache(const Clip& clip, ClipMemory& memory, memory::Allocator& allocator);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator);
ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& allocator);
ClipOutput* CreateClipOutputSized(uint32_t count, memory::Allocator& allocator);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator);

// Streamed values, then dense, then the memory's constant count of constant values.
void SampleClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output);
// Curve c by the clip's numbering; 0 past the last curve.
float SampleClipCurve(const Clip& clip, float time, ClipMemory& memory, uint32_t curve);

void SeekStreamedClip(const StreamedClip& streamed, ClipMemory& memory, float time);
void SampleStreamedClip(const StreamedClip& streamed, ClipMemory& memory, float* values, float time);
float SampleStreamedClipCurve(const StreamedClip& streamed, ClipMemory& memory, uint32_t curve, float time);

struct DenseFrames {
  int32_t first;
  int32_t second;
  float fraction;
};
// Whether the samples cover every frame and curve; a clip that is not sound samples its dense curves
// as 0.
bool IsDenseClipSound(const DenseClip& dense);
DenseFrames GetDenseClipFrames(const DenseClip& dense, float time);
void SampleDenseClip(const DenseClip& dense, float* values, float time);
float SampleDenseClipCurve(const DenseClip& dense, uint32_t curve, float time);

// The first count constant values; 0 for any past the stored ones.
void SampleConstantClip(const ConstantClip& constant, uint32_t count, float* values);
float SampleConstantClipCurve(const ConstantClip& constant, uint32_t curve);

}  // namespace kinemo
