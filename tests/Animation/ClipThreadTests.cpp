// One compiled clip sampled by 8 jobs on the job system's workers at once, each with its own clip memory
// and its own order of times (forward, repeated, jumping back): the clip is only read, and every job gets
// what the main thread samples alone.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Kinemo/ClipSampling.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"

namespace clip_thread_tests {

// Builds one small clip with streamed, dense and constant curves, then has every job sample it 300
// times. SharedClip owns the clip and a result vector per job, while SampleClipAs creates its own
// clip memory and output, so the jobs have only the clip in common. The main thread runs the same
// function again once the fence has been waited for, and the two sets of results are compared byte
// by byte.
constexpr uint32_t kStreamed = 24;
constexpr uint32_t kDense = 4;
constexpr int32_t kDenseFrames = 40;
constexpr unsigned kJobs = 8;
constexpr int kSamples = 300;

struct SharedClip {
  kinemo::memory::ChainedAllocator allocator;
  // Allocated from the member above, so the two must stay in this order: members are initialised
  // as they are declared.
  kinemo::Clip* clip = kinemo::NewDefault<kinemo::Clip>(allocator);
  std::vector<float> results[kJobs];

  SharedClip() {
    std::vector<uint32_t> words;
    for (int f = 0; f <= 60; ++f) {
      words.push_back(std::bit_cast<uint32_t>(0.05f * f));
      // Kept as an index because the insertions below may move the vector's storage. One curve in
      // three gets a key, so each frame's count ends at 8.
      const size_t countAt = words.size();
      words.push_back(0);
      for (uint32_t c = 0; c < kStreamed; ++c) {
        if ((f + static_cast<int>(c)) % 3 != 0) continue;
        words.insert(words.end(), {c, std::bit_cast<uint32_t>(0.01f * c), std::bit_cast<uint32_t>(-0.2f),
                                   std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(float(f))});
        ++words[countAt];
      }
    }
    words.insert(words.end(), {std::bit_cast<uint32_t>(1e9f), 0u});
    // The vector dies with the constructor, so the clip must point at a copy that lives in the
    // allocator.
    auto* data = static_cast<uint32_t*>(allocator.Allocate(words.size() * 4, 4));
    std::memcpy(data, words.data(), words.size() * 4);
    clip->m_StreamedClip.m_Data.Set(data);
    clip->m_StreamedClip.m_DataCount = static_cast<uint32_t>(words.size());
    clip->m_StreamedClip.curveCount = kStreamed;
    auto* samples = static_cast<float*>(allocator.Allocate(kDenseFrames * kDense * 4, 4));
    for (uint32_t i = 0; i < kDenseFrames * kDense; ++i) samples[i] = 0.5f * static_cast<float>(i % 17);
    clip->m_DenseClip.m_FrameCount = kDenseFrames;
    clip->m_DenseClip.m_CurveCount = kDense;
    clip->m_DenseClip.m_SampleRate = 20.0f;
    clip->m_DenseClip.m_SampleArray.Set(samples);
    clip->m_DenseClip.m_SampleCount = kDenseFrames * kDense;
    auto* constants = static_cast<float*>(allocator.Allocate(8, 4));
    constants[0] = 3.0f, constants[1] = -4.0f;
    clip->m_ConstantClip.m_Data.Set(constants);
    clip->m_ConstantClip.m_DataCount = 2;
  }
};

// Job index's times: forward steps of its own size, wrapping back to the start now and then.
std::vector<float> SampleClipAs(const kinemo::Clip& clip, unsigned index) {
  kinemo::memory::KinemoAllocator scratch(kMemTempAlloc);
  const uint32_t total = kStreamed + kDense + 2;
  kinemo::ClipMemory* memory = kinemo::CreateClipMemory(clip, total, scratch);
  kinemo::ClipOutput* output = kinemo::CreateClipOutput(clip, scratch);
  std::vector<float> results;
  float time = 0.0f;
  for (int s = 0; s < kSamples; ++s) {
    time += 0.01f * static_cast<float>(index + 1);
    // Job 0 only gets to about 3.0 and never wraps; job 2, at 0.03 a step, goes from 3.21 to 0.11.
    if (time > 3.2f) time -= 3.1f;  // a loop wrap
    // Every seventh sample lies 0.02 behind: job 0 steps back past its previous time, and starts
    // at -0.01. The single curve below is then read at the unshifted time from the same memory.
    kinemo::SampleClip(clip, s % 7 == 0 ? time - 0.02f : time, *memory, *output);
    results.insert(results.end(), output->m_Values, output->m_Values + output->m_Count);
    results.push_back(kinemo::SampleClipCurve(clip, time, *memory, index % total));
  }
  kinemo::DestroyClipOutput(output, scratch);
  kinemo::DestroyClipMemory(memory, scratch);
  return results;
}

void SampleJob(void* data, unsigned index) {
  auto& shared = *static_cast<SharedClip*>(data);
  shared.results[index] = SampleClipAs(*shared.clip, index);
}

TEST(ClipThreads, EightJobsSampleOneClipWithTheirOwnMemory) {
  CreateJobSystem(4);
  ASSERT_EQ(GetJobWorkerThreadCount(), 3);
  {
    SharedClip shared;
    JobFence fence;
    ScheduleJobForEach(fence, SampleJob, &shared, kJobs);
    SyncFence(fence);
    for (unsigned index = 0; index < kJobs; ++index) {
      const std::vector<float> alone = SampleClipAs(*shared.clip, index);
      ASSERT_EQ(shared.results[index].size(), alone.size());
      // Comparing bytes is stricter than comparing floats: 0 and -0 would differ here.
      EXPECT_EQ(std::memcmp(shared.results[index].data(), alone.data(), alone.size() * sizeof(float)), 0) << index;
    }
  }
  DestroyJobSystem();
}

}  // namespace clip_thread_tests
