// Whatever clip loads is sampled: a clip's stream read by the streamed or byte-swapped reader, and when
// a compiled clip came with it, all its curves (and the pose a humanoid takes from them) sampled at times
// that go forward, repeat, jump back and leave the clip's range, whole and one curve at a time. Input: a
// byte of options (bit 0: big-endian data, bits 1-3: block size), then the clip's stream. Sampling one
// curve gives what the whole-clip sample gave it.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Kinemo/ClipHumanPose.h"
#include "Runtime/Animation/Kinemo/ClipSampling.h"
#include "SerializedClasses.h"

namespace {

void SampleAll(const kinemo::ClipMuscleConstant& muscle, const kinemo::Clip& clip) {
  kinemo::memory::KinemoAllocator allocator(kMemTempAlloc);
  const uint32_t streamed = kinemo::GetStreamedCurveCount(clip);
  const uint32_t dense = kinemo::GetDenseCurveCount(clip);
  const uint32_t constant = kinemo::GetConstantCurveCount(clip);
  const uint64_t total = uint64_t{streamed} + dense + constant;
  // The counts are stored numbers; a sample writes one float per curve, so bound what is asked for.
  if (total > (uint64_t{1} << 20)) return;
  kinemo::ClipMemory* memory = kinemo::CreateClipMemory(clip, static_cast<uint32_t>(total), allocator);
  kinemo::ClipMemory* single = kinemo::CreateClipMemory(clip, static_cast<uint32_t>(total), allocator);
  kinemo::ClipOutput* output = kinemo::CreateClipOutputSized(static_cast<uint32_t>(total), allocator);
  if (memory != nullptr && single != nullptr && output != nullptr && output->m_Count == total) {
    const float kInfinity = std::numeric_limits<float>::infinity();
    for (float time : {-1.0f, 0.0f, 0.25f, 0.25f, 0.1f, 10.0f, -kInfinity, kInfinity, 1e30f, 0.5f,
                       std::numeric_limits<float>::quiet_NaN(), 0.75f}) {
      kinemo::SampleClip(clip, time, *memory, *output);
      kinemo::HumanPose pose;
      kinemo::HumanPoseFromClipValues(muscle, output->m_Values, output->m_Count, pose);
      kinemo::HumanPoseFromValueDeltaStarts(muscle, muscle.m_ValueArrayDelta.Get(), muscle.m_ValueArrayDeltaCount,
                                            pose);
      if (std::isnan(time)) continue;
      for (uint32_t c = 0; c < total; c += 1 + static_cast<uint32_t>(total / 64)) {
        const float one = kinemo::SampleClipCurve(clip, time, *single, c);
        FUZZ_CHECK(std::memcmp(&one, &output->m_Values[c], sizeof(float)) == 0 ||
                   (std::isnan(one) && std::isnan(output->m_Values[c])));
      }
    }
    (void)kinemo::SampleClipCurve(clip, 0.5f, *single, static_cast<uint32_t>(total));
  }
  kinemo::DestroyClipOutput(output, allocator);
  kinemo::DestroyClipMemory(single, allocator);
  kinemo::DestroyClipMemory(memory, allocator);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartEngineForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool swapped = (data[0] & 1) != 0;
  const uint64_t blockSize = BlockSizeFromByte(static_cast<uint8_t>(data[0] >> 1));
  const std::vector<uint8_t> bytes(data + 1, data + size);
  WithFresh<AnimationClip>([&](AnimationClip& clip) {
    const serialize_test::ReadOutcome outcome = StreamedRead(bytes, clip, swapped, blockSize);
    if (outcome.failed || clip.m_MuscleClip == nullptr) return;
    if (const kinemo::Clip* curves = clip.m_MuscleClip->m_Clip.Get()) SampleAll(*clip.m_MuscleClip, *curves);
  });
  return 0;
}
