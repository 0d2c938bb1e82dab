/*
 * Evaluates a clip's curves at a time, either all into one buffer or one alone. SampleClip writes
 * the streamed, dense and constant values one after another, and SampleClipCurve uses the same
 * numbering to pick the section a curve lies in. Streamed curves go through SeekStreamedClip,
 * which brings the ClipMemory's cached segments up to the requested time before they are
 * evaluated, while dense and constant curves need no state. The memory must therefore be created
 * for the clip it is used with, and destroyed with the allocator that made it.
 */
#include "Runtime/Animation/Kinemo/ClipSampling.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace kinemo {
namespace {

// A frame is its time and key count, then five words per key.
constexpr uint32_t kFrameHeaderWords = 2;
constexpr uint32_t kKeyWords = 5;

// A null data pointer counts as an empty stream whatever the stored count says, so the seek loop
// does not touch it.
uint32_t StreamWordCount(const StreamedClip& streamed) { return streamed.m_Data.IsNull() ? 0 : streamed.m_DataCount; }

// Horner form of the cubic. With key time 1 and c0..c3 = 1, 0, 2, 3, time 3 gives d = 2 and 3 + 2
// * (2 + 2 * (0 + 2 * 1)) = 15.
float Evaluate(const StreamedCurveKey& key, float time) {
  const float d = time - key.time;
  return key.c3 + d * (key.c2 + d * (key.c1 + d * key.c0));
}

void ReportUnsoundDenseClip() {
  LogMessageOnce(EngineString("A clip's dense samples do not cover its frames and curves: the clip is corrupted "
                              "and its dense curves sample as 0."),
                 kLogModeError, 0);
}

}  // namespace

uint32_t GetStreamedCurveCount(const Clip& clip) { return clip.m_StreamedClip.curveCount; }
uint32_t GetDenseCurveCount(const Clip& clip) { return clip.m_DenseClip.m_CurveCount; }
uint32_t GetConstantCurveCount(const Clip& clip) {
  return clip.m_ConstantClip.m_Data.IsNull() ? 0 : clip.m_ConstantClip.m_DataCount;
}

uint32_t GetClipCurveCount(const ClipMuscleConstant& muscleClip) {
  const Clip* clip = muscleClip.m_Clip.Get();
  if (clip == nullptr) return 0;
  return GetStreamedCurveCount(*clip) + GetDenseCurveCount(*clip) + GetConstantCurveCount(*clip);
}

// Returns null only when the ClipMemory itself cannot be allocated. If just the cache fails, the
// memory is still returned with m_CacheCount 0, and streamed curves sample as 0.
ClipMemory* CreateClipMemory(const Clip& clip, uint32_t requestedCurveCount, memory::Allocator& allocator) {
  void* place = allocator.Allocate(sizeof(ClipMemory), 8);
  if (place == nullptr) return nullptr;
  auto* memory = new (place) ClipMemory();
  // Summed in 64 bits so that two large counts from the clip cannot wrap.
  const uint64_t sampled = uint64_t{GetStreamedCurveCount(clip)} + GetDenseCurveCount(clip);
  assert(requestedCurveCount >= sampled && "a whole-clip sample covers at least the streamed and dense curves");
  // A request of 10 for 4 streamed and 3 dense curves leaves 3 constants. With asserts compiled
  // out, a request that is too small gives 0 rather than a wrapped, huge count.
  memory->m_ConstantCount = requestedCurveCount > sampled ? static_cast<uint32_t>(requestedCurveCount - sampled) : 0;
  InitStreamedClipCache(clip, *memory, allocator);
  return memory;
}

// Drops whatever m_Cache pointed to without freeing it, so it is meant for a memory that owns no
// cache yet.
void InitStreamedClipCache(const Clip& clip, ClipMemory& memory, memory::Allocator& allocator) {
  const uint32_t count = GetStreamedCurveCount(clip);
  memory.m_Cache = nullptr;
  memory.m_CacheCount = 0;
  if (count > 0) {
    void* place = allocator.Allocate(sizeof(StreamedCurveKey) * count, 4);
    if (place != nullptr) {
      memory.m_Cache = static_cast<StreamedCurveKey*>(place);
      for (uint32_t i = 0; i < count; ++i) new (memory.m_Cache + i) StreamedCurveKey();
      memory.m_CacheCount = count;
    }
  }
  // Minus infinity lies before any finite time, so the first seek always reads from the start of
  // the stream.
  memory.m_CacheTime = -std::numeric_limits<float>::infinity();
  memory.m_ReadOffset = 0;
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator) {
  if (memory == nullptr) return;
  // The cache goes first because its pointer lives inside the memory released next.
  allocator.Deallocate(memory->m_Cache);
  allocator.Deallocate(memory);
}

ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& allocator) {
  return CreateClipOutputSized(GetStreamedCurveCount(clip) + GetDenseCurveCount(clip) + GetConstantCurveCount(clip),
                               allocator);
}

// m_Count is raised only once the buffer exists, so an output whose values could not be allocated
// has count 0 and a null m_Values. Check the count before sampling into it.
ClipOutput* CreateClipOutputSized(uint32_t count, memory::Allocator& allocator) {
  void* place = allocator.Allocate(sizeof(ClipOutput), 8);
  if (place == nullptr) return nullptr;
  auto* output = new (place) ClipOutput();
  if (count > 0) {
    output->m_Values = static_cast<float*>(allocator.Allocate(sizeof(float) * count, 4));
    if (output->m_Values != nullptr) {
      std::memset(output->m_Values, 0, sizeof(float) * count);
      output->m_Count = count;
    }
  }
  return output;
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator) {
  if (output == nullptr) return;
  allocator.Deallocate(output->m_Values);
  allocator.Deallocate(output);
}

// Applies the frames from the read offset up to and including time, each key replacing its curve's
// segment, so the latest key read wins. A frame with 2 keys is 2 + 2 * 5 = 12 words and moves the
// offset by 48 bytes.
void SeekStreamedClip(const StreamedClip& streamed, ClipMemory& memory, float time) {
  if (time == memory.m_CacheTime) return;
  if (time < memory.m_CacheTime) {
    // The segments stay: a curve keeps its previous one until a frame read from here carries its key.
    memory.m_CacheTime = -std::numeric_limits<float>::infinity();
    memory.m_ReadOffset = 0;
  }
  const uint32_t* words = streamed.m_Data.Get();
  const uint32_t wordCount = StreamWordCount(streamed);
  uint32_t at = memory.m_ReadOffset / 4;
  // Written as a subtraction after the at < wordCount test, so neither side can wrap near the end
  // of the range.
  while (at < wordCount && wordCount - at >= kFrameHeaderWords) {
    const float frameTime = std::bit_cast<float>(words[at]);
    // The negated form also stops at a frame whose time is NaN, which a plain greater-than test
    // would let through.
    if (!(frameTime <= time)) break;
    const uint32_t keyCount = words[at + 1];
    const uint32_t* key = words + at + kFrameHeaderWords;
    // Dividing the remaining words avoids a product that a huge key count could overflow. With 12
    // words left from the frame's start, (12 - 2) / 5 allows 2 keys.
    if (keyCount > (wordCount - at - kFrameHeaderWords) / kKeyWords) {
      // A frame that runs past the data ends the stream.
      at = wordCount;
      break;
    }
    for (uint32_t k = 0; k < keyCount; ++k, key += kKeyWords) {
      const uint32_t curve = key[0];  // a negative stored number is no streamed curve either
      // Compared with the cache's size rather than the clip's curve count, so a cache that was not
      // allocated takes no writes.
      if (curve >= memory.m_CacheCount) continue;
      memory.m_Cache[curve] = {frameTime, std::bit_cast<float>(key[1]), std::bit_cast<float>(key[2]),
                               std::bit_cast<float>(key[3]), std::bit_cast<float>(key[4])};
    }
    at += kFrameHeaderWords + keyCount * kKeyWords;
  }
  memory.m_ReadOffset = at * 4;
  memory.m_CacheTime = time;
}

// Writes m_CacheCount values, which can be fewer than the clip's streamed curves; SampleClip
// zeroes the rest.
void SampleStreamedClip(const StreamedClip& streamed, ClipMemory& memory, float* values, float time) {
  SeekStreamedClip(streamed, memory, time);
  const StreamedCurveKey* cache = memory.m_Cache;
  for (uint32_t i = 0; i < memory.m_CacheCount; ++i) values[i] = Evaluate(cache[i], time);
}

float SampleStreamedClipCurve(const StreamedClip& streamed, ClipMemory& memory, uint32_t curve, float time) {
  SeekStreamedClip(streamed, memory, time);
  return curve < memory.m_CacheCount ? Evaluate(memory.m_Cache[curve], time) : 0.0f;
}

bool IsDenseClipSound(const DenseClip& dense) {
  // The sign test has to come first: a negative frame count cast to 64 bits unsigned would become
  // enormous.
  if (dense.m_FrameCount <= 0 || dense.m_SampleArray.IsNull()) return false;
  return uint64_t{dense.m_SampleCount} >= uint64_t(dense.m_FrameCount) * dense.m_CurveCount;
}

// Finds the two frames to blend and the weight of the second. With 10 frames at rate 4 from time
// 0, time 0.375 gives u = 1.5: frames 1 and 2, fraction 0.5. Time 3.125 gives u = 12.5, where both
// indices are 9, so the last frame holds.
DenseFrames GetDenseClipFrames(const DenseClip& dense, float time) {
  const float u = (time - dense.m_BeginTime) * dense.m_SampleRate;
  const float whole = std::trunc(u);
  const float fraction = u - whole;
  // Kept at 0 or more because std::clamp below needs its upper bound not to be under its lower
  // one.
  const int32_t last = std::max(dense.m_FrameCount - 1, 0);
  // Compared as floats first: a whole part outside the frames (or NaN) converts to no frame index.
  const int32_t n = whole >= 0.0f ? (whole < static_cast<float>(last) ? static_cast<int32_t>(whole) : last)
                                  : (whole > -1.0f ? 0 : -1);
  const int32_t first = std::clamp(n, 0, last);
  // At u = -1 or below, n is -1 and both indices become 0, so the first frame holds.
  const int32_t second = n + 1 <= 0 ? 0 : std::min(n + 1, last);
  return {first, second, fraction};
}

void SampleDenseClip(const DenseClip& dense, float* values, float time) {
  const uint32_t count = dense.m_CurveCount;
  if (!IsDenseClipSound(dense)) {
    ReportUnsoundDenseClip();
    // The dense section is still filled in full, so no stale values remain between the streamed
    // and constant ones.
    std::fill(values, values + count, 0.0f);
    return;
  }
  const DenseFrames frames = GetDenseClipFrames(dense, time);
  // Frame 3 of a clip with 5 dense curves starts at sample 15. The offset is computed in 64 bits,
  // as in the soundness check that bounds it.
  const float* a = dense.m_SampleArray.Get() + uint64_t(frames.first) * count;
  const float* b = dense.m_SampleArray.Get() + uint64_t(frames.second) * count;
  for (uint32_t k = 0; k < count; ++k) values[k] = a[k] + frames.fraction * (b[k] - a[k]);
}

float SampleDenseClipCurve(const DenseClip& dense, uint32_t curve, float time) {
  if (!IsDenseClipSound(dense)) {
    ReportUnsoundDenseClip();
    return 0.0f;
  }
  // Without this test a curve number past the end would read a value belonging to the next frame.
  if (curve >= dense.m_CurveCount) return 0.0f;
  const DenseFrames frames = GetDenseClipFrames(dense, time);
  const float a = dense.m_SampleArray[uint64_t(frames.first) * dense.m_CurveCount + curve];
  const float b = dense.m_SampleArray[uint64_t(frames.second) * dense.m_CurveCount + curve];
  return a + frames.fraction * (b - a);
}

void SampleConstantClip(const ConstantClip& constant, uint32_t count, float* values) {
  const uint32_t stored = constant.m_Data.IsNull() ? 0 : constant.m_DataCount;
  const uint32_t copied = std::min(count, stored);
  // Skipped for zero values because memcpy must not be given a null source, even for no bytes.
  if (copied > 0) std::memcpy(values, constant.m_Data.Get(), sizeof(float) * copied);
  std::fill(values + copied, values + count, 0.0f);
}

float SampleConstantClipCurve(const ConstantClip& constant, uint32_t curve) {
  const uint32_t stored = constant.m_Data.IsNull() ? 0 : constant.m_DataCount;
  return curve < stored ? constant.m_Data[curve] : 0.0f;
}

void SampleClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output) {
  const uint32_t streamed = GetStreamedCurveCount(clip);
  const uint32_t dense = GetDenseCurveCount(clip);
  // The sections are written without further bounds checks, so the output must have been sized for
  // this clip and this memory's constant count.
  assert(uint64_t{streamed} + dense + memory.m_ConstantCount <= output.m_Count && "the output holds every curve");
  float* values = output.m_Values;
  // A cache the allocator could not serve has no curves; the values it would have written read 0.
  if (streamed > 0) {
    SampleStreamedClip(clip.m_StreamedClip, memory, values, time);
    std::fill(values + memory.m_CacheCount, values + streamed, 0.0f);
  }
  if (dense > 0) SampleDenseClip(clip.m_DenseClip, values + streamed, time);
  if (memory.m_ConstantCount != 0)
    SampleConstantClip(clip.m_ConstantClip, memory.m_ConstantCount, values + streamed + dense);
}

float SampleClipCurve(const Clip& clip, float time, ClipMemory& memory, uint32_t curve) {
  const uint32_t streamed = GetStreamedCurveCount(clip);
  const uint32_t dense = GetDenseCurveCount(clip);
  if (curve < streamed) return SampleStreamedClipCurve(clip.m_StreamedClip, memory, curve, time);
  // The subtraction cannot wrap, since smaller numbers returned on the line before. With 4
  // streamed and 3 dense curves, curve 5 is dense curve 1 and curve 8 is constant 1.
  if (curve - streamed < dense) return SampleDenseClipCurve(clip.m_DenseClip, curve - streamed, time);
  return SampleConstantClipCurve(clip.m_ConstantClip, curve - streamed - dense);
}

}  // namespace kinemo
