// A clip's two costs against peers measured in the same run:
// - sampling 200 streamed curves at each of 1,000 frames in order, through a clip's key stream and its
//   per-playable cache, against a plain loop over the same segments kept per curve in a flat array
//   (advance each curve's segment index while its next segment has started, evaluate the cubic);
//   aim at most 1.5;
// - reading a 1 MB clip (its compiled clip's key stream makes up nearly all of it) from its stream into a
//   clip, against memcpy of the same bytes; aim at most 3.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstring>
#include <vector>

#include "bench/Common/RatioReporter.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Kinemo/ClipSampling.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Serialize/LayoutTestSupport.h"

namespace {

constexpr uint32_t kCurves = 200;
constexpr uint32_t kFrames = 1000;
constexpr float kFrameRate = 30.0f;
// A curve starts a segment every this many frames, the curves staggered.
constexpr uint32_t kSegmentFrames = 8;

struct Segment {
  float time, c0, c1, c2, c3;
};

// The key stream and the same segments per curve.
struct SampledClip {
  kinemo::memory::ChainedAllocator allocator;
  kinemo::Clip* clip = kinemo::NewDefault<kinemo::Clip>(allocator);
  std::vector<std::vector<Segment>> perCurve{kCurves};

  SampledClip() {
    std::vector<uint32_t> words;
    for (uint32_t f = 0; f <= kFrames; ++f) {
      const float time = static_cast<float>(f) / kFrameRate;
      words.push_back(std::bit_cast<uint32_t>(time));
      const size_t countAt = words.size();
      words.push_back(0);
      for (uint32_t c = 0; c < kCurves; ++c) {
        if ((f + c) % kSegmentFrames != 0 && f != 0) continue;
        const Segment s{time, 0.001f * c, -0.01f * f, 0.5f, static_cast<float>(c)};
        words.insert(words.end(), {c, std::bit_cast<uint32_t>(s.c0), std::bit_cast<uint32_t>(s.c1),
                                   std::bit_cast<uint32_t>(s.c2), std::bit_cast<uint32_t>(s.c3)});
        ++words[countAt];
        perCurve[c].push_back(s);
      }
    }
    words.insert(words.end(), {std::bit_cast<uint32_t>(1e9f), 0u});  // past every sampled time
    auto* data = static_cast<uint32_t*>(allocator.Allocate(words.size() * 4, 4));
    std::memcpy(data, words.data(), words.size() * 4);
    clip->m_StreamedClip.m_Data.Set(data);
    clip->m_StreamedClip.m_DataCount = static_cast<uint32_t>(words.size());
    clip->m_StreamedClip.curveCount = kCurves;
  }
};

SampledClip* gSampled;

void BM_SampleStreamedClip(benchmark::State& state) {
  kinemo::memory::KinemoAllocator allocator(kMemAnimation);
  kinemo::ClipMemory* memory = kinemo::CreateClipMemory(*gSampled->clip, kCurves, allocator);
  kinemo::ClipOutput* output = kinemo::CreateClipOutput(*gSampled->clip, allocator);
  for (auto _ : state) {
    for (uint32_t f = 0; f < kFrames; ++f) {
      kinemo::SampleClip(*gSampled->clip, static_cast<float>(f) / kFrameRate, *memory, *output);
      benchmark::DoNotOptimize(output->m_Values);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  kinemo::DestroyClipOutput(output, allocator);
  kinemo::DestroyClipMemory(memory, allocator);
}

void BM_PlainSegmentLoop(benchmark::State& state) {
  // The segments of all curves in one flat array, each curve's from its offset.
  std::vector<Segment> flat;
  std::vector<uint32_t> begin(kCurves), end(kCurves), at(kCurves);
  for (uint32_t c = 0; c < kCurves; ++c) {
    begin[c] = static_cast<uint32_t>(flat.size());
    flat.insert(flat.end(), gSampled->perCurve[c].begin(), gSampled->perCurve[c].end());
    end[c] = static_cast<uint32_t>(flat.size());
  }
  std::vector<float> values(kCurves);
  for (auto _ : state) {
    for (uint32_t c = 0; c < kCurves; ++c) at[c] = begin[c];
    for (uint32_t f = 0; f < kFrames; ++f) {
      const float time = static_cast<float>(f) / kFrameRate;
      for (uint32_t c = 0; c < kCurves; ++c) {
        uint32_t i = at[c];
        while (i + 1 < end[c] && flat[i + 1].time <= time) ++i;
        at[c] = i;
        const Segment& s = flat[i];
        const float d = time - s.time;
        values[c] = s.c3 + d * (s.c2 + d * (s.c1 + d * s.c0));
      }
      benchmark::DoNotOptimize(values.data());
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

std::vector<uint8_t>* gClipBytes;
AnimationClip* gTarget;

void BM_ReadClip(benchmark::State& state) {
  serialize_test::BufferBlocks blocks(*gClipBytes, 1 << 20);
  for (auto _ : state) {
    // A load reads into a clip that holds no compiled clip yet.
    gTarget->ClearRuntimeData();
    StreamedReader reader(0, kMemBaseObject);
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, gClipBytes->size());
    gTarget->VirtualTransfer(reader);
    reader.GetCachedReader().End();
    benchmark::DoNotOptimize(gTarget->m_MuscleClip);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_MemcpyClip(benchmark::State& state) {
  std::vector<uint8_t> copy(gClipBytes->size());
  for (auto _ : state) {
    std::memcpy(copy.data(), gClipBytes->data(), gClipBytes->size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// A clip of about 1 MB: a few curves and events, and a compiled clip whose key stream fills the rest.
std::vector<uint8_t> MakeLargeClip() {
  AnimationClip clip(kMemBaseObject, CreationMode::Register);
  clip.SetName("large");
  for (int i = 0; i < 8; ++i) {
    FloatCurve curve;
    curve.attribute = "m_Value";
    curve.classID = 114;
    for (int k = 0; k < 100; ++k) curve.curve.GetKeys().push_back(Keyframe(0.01f * k, float(k)));
    clip.m_FloatCurves.push_back(curve);
  }
  auto* muscle = kinemo::NewDefault<kinemo::ClipMuscleConstant>(clip.GetAllocator());
  auto* curves = kinemo::NewDefault<kinemo::Clip>(clip.GetAllocator());
  muscle->m_Clip.Set(curves);
  constexpr uint32_t kWords = 256 * 1024;
  auto* words = static_cast<uint32_t*>(clip.GetAllocator().Allocate(kWords * 4, 4));
  for (uint32_t i = 0; i < kWords; ++i) words[i] = i * 2654435761u;
  curves->m_StreamedClip.m_Data.Set(words);
  curves->m_StreamedClip.m_DataCount = kWords;
  clip.m_MuscleClip = muscle;
  clip.m_MuscleClipSize = kWords * 4 + 4096;
  return layout_test::ObjectBytes(clip);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per frame of %u streamed curves, ours as a ratio of the plain loop's (aim: at most 1.5)\n",
              kCurves);
  PrintRatioSpreadLine(reporter, "streamed clip sample vs plain segment loop", "clip/sample_streamed",
                       "clip/plain_segments");
  std::printf("\nTime per read of a %zu-byte clip, ours as a ratio of memcpy's (aim: at most 3)\n", gClipBytes->size());
  PrintRatioSpreadLine(reporter, "clip read vs memcpy of its stream", "clip/read", "clip/memcpy");
  RecordAim(reporter, "streamed clip sample, 200 curves a frame", "<= 1.5", "clip/sample_streamed",
            "clip/plain_segments", "a plain loop over the same segments");
  RecordAim(reporter, "1 MB animation clip read", "<= 3", "clip/read", "clip/memcpy", "memcpy of its stream");
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  RunStaticInitializers();
  RegisterEngineClassCallbacks();
  RegisterAllClasses();
  gSampled = new SampledClip();
  gClipBytes = new std::vector<uint8_t>(MakeLargeClip());
  gTarget = new AnimationClip(kMemBaseObject, CreationMode::Register);
  // Ours and the peer alternate repetitions.
  const int repetitions = BenchRepetitionsGiven(argc, argv) ? 0 : 5;
  for (auto* b : {benchmark::RegisterBenchmark("clip/sample_streamed", BM_SampleStreamedClip),
                  benchmark::RegisterBenchmark("clip/plain_segments", BM_PlainSegmentLoop),
                  benchmark::RegisterBenchmark("clip/read", BM_ReadClip),
                  benchmark::RegisterBenchmark("clip/memcpy", BM_MemcpyClip)}) {
    b->Unit(benchmark::kMicrosecond);
    if (repetitions > 0) b->Repetitions(repetitions);
  }
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
