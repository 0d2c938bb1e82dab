// One 1024-frame stereo block of 32 units through the engine's four channel groups (eight units under
// each of "FX_UseVol" and "NoFX_UseVol", eight under each of "FX_IgnoreVol" and "NoFX_IgnoreVol", the
// volume groups under the others, all under the master group and its pass-through master unit), against
// a hand-written loop of the same multiply-adds over the same source blocks. The aim is at most 1.5 times
// the loop. The mixer's heap use per block is counted too: it must be zero.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Common/RatioReporter.h"
#include "Platform/Audio/AudioKit.h"

namespace {

constexpr int kUnits = 32;
constexpr unsigned kFrames = 1024;
constexpr int kChannels = 2;
constexpr size_t kSamples = size_t{kFrames} * kChannels;

std::atomic<long> gKitAllocations{0};
void* CountingAllocate(unsigned size, uint32_t) {
  gKitAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::aligned_alloc(16, (size + 15) & ~15u);
}
void* CountingReallocate(void* pointer, unsigned size, uint32_t) {
  gKitAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::realloc(pointer, size);
}
void CountingFree(void* pointer, uint32_t) { std::free(pointer); }

// The source blocks both sides read: a different tone per unit.
std::vector<float> SourceBlocks() {
  std::vector<float> blocks(kUnits * kSamples);
  for (int u = 0; u < kUnits; ++u)
    for (size_t s = 0; s < kSamples; ++s) blocks[u * kSamples + s] = std::sin(0.001f * float((u + 1) * (s / 2)));
  return blocks;
}

struct Source {
  const float* block;
};

audiokit::Result ReadSource(audiokit::DSPState* state, float*, float* out, unsigned length, int, int outChannels) {
  const auto* source = static_cast<const Source*>(state->pluginData);
  std::memcpy(out, source->block, sizeof(float) * length * static_cast<unsigned>(outChannels));
  return audiokit::kOK;
}

audiokit::Result PassThrough(audiokit::DSPState*, float* in, float* out, unsigned length, int, int outChannels) {
  std::memcpy(out, in, sizeof(float) * length * static_cast<unsigned>(outChannels));
  return audiokit::kOK;
}

void BM_KitMixOfThirtyTwoUnits(benchmark::State& state) {
  audiokit::Memory_Initialize(nullptr, 0, &CountingAllocate, &CountingReallocate, &CountingFree,
                              audiokit::kMemoryTypeAll);
  const std::vector<float> blocks = SourceBlocks();
  audiokit::System* system = nullptr;
  audiokit::System_Create(&system);
  system->setOutput(audiokit::kOutputNoSound);
  system->setDSPBufferSize(kFrames, 4);
  system->setSoftwareFormat(48000, audiokit::kSoundFormatPCMFloat, kChannels, 6, audiokit::kResamplerLinear);
  system->init(64, 0, nullptr);
  audiokit::ChannelGroup* master = nullptr;
  system->getMasterChannelGroup(&master);
  audiokit::DSPDescription masterUnit{};
  std::strcpy(masterUnit.name, "MasterDSP");
  masterUnit.read = &PassThrough;
  audiokit::DSP* masterDSP = nullptr;
  system->createDSP(&masterUnit, &masterDSP);
  master->addDSP(masterDSP, nullptr);
  audiokit::ChannelGroup* groups[4] = {};
  const char* names[4] = {"FX_IgnoreVol", "FX_UseVol", "NoFX_IgnoreVol", "NoFX_UseVol"};
  for (int g = 0; g < 4; ++g) system->createChannelGroup(names[g], &groups[g]);
  master->addGroup(groups[0]);
  groups[0]->addGroup(groups[1]);
  master->addGroup(groups[2]);
  groups[2]->addGroup(groups[3]);
  groups[1]->setVolume(0.5f);
  groups[3]->setVolume(0.5f);
  Source sources[kUnits];
  for (int u = 0; u < kUnits; ++u) {
    sources[u].block = blocks.data() + u * kSamples;
    audiokit::DSPDescription description{};
    std::strcpy(description.name, "Source");
    description.read = &ReadSource;
    description.userData = &sources[u];
    audiokit::DSP* unit = nullptr;
    system->createDSP(&description, &unit);
    audiokit::DSP* head = nullptr;
    groups[u % 4]->getDSPHead(&head);
    audiokit::DSPConnection* connection = nullptr;
    head->addInput(unit, &connection);
    connection->setMix(0.25f + 0.01f * float(u));
  }
  std::vector<float> out(kSamples);
  system->Mix(out.data(), kFrames);
  const long before = gKitAllocations.load();
  for (auto _ : state) {
    system->Mix(out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["kit allocations per block"] =
      benchmark::Counter(double(gKitAllocations.load() - before) / double(state.iterations()));
  state.SetItemsProcessed(state.iterations());
  system->release();
}
BENCHMARK(BM_KitMixOfThirtyTwoUnits);

// The same sums written out: each unit's block times its mix into its group, the volume groups times
// their volume into their parents, the two parents into the master, then the master's and the output's
// copies.
void BM_HandWrittenMix(benchmark::State& state) {
  const std::vector<float> blocks = SourceBlocks();
  float mixes[kUnits];
  for (int u = 0; u < kUnits; ++u) mixes[u] = 0.25f + 0.01f * float(u);
  // The group sums start a quarter page past the source blocks' page offset. Both are whole multiples of
  // a page apart inside their vectors, so where the two vectors happen to start decides whether every
  // load of a source falls 16 bytes behind the store just made to a sum at the same page offset, which
  // the core takes for a dependency on that store; the loop then ran at half its speed or its full speed
  // by chance of the heap.
  constexpr size_t kPageFloats = 4096 / sizeof(float);
  std::vector<float> groupStore(4 * kSamples + 2 * kPageFloats), master(kSamples), masterOut(kSamples), out(kSamples);
  const size_t sourceOffset = (reinterpret_cast<uintptr_t>(blocks.data()) / sizeof(float)) % kPageFloats;
  const size_t groupOffset = (reinterpret_cast<uintptr_t>(groupStore.data()) / sizeof(float)) % kPageFloats;
  float* const group = groupStore.data() + (sourceOffset + kPageFloats / 4 + kPageFloats - groupOffset) % kPageFloats;
  for (auto _ : state) {
    std::memset(group, 0, 4 * kSamples * sizeof(float));
    for (int u = 0; u < kUnits; ++u) {
      float* to = group + (u % 4) * kSamples;
      const float* from = blocks.data() + u * kSamples;
      const float mix = mixes[u];
      for (size_t s = 0; s < kSamples; ++s) to[s] += from[s] * mix;
    }
    float* fxIgnore = group;
    float* fxUse = group + kSamples;
    float* noFxIgnore = group + 2 * kSamples;
    float* noFxUse = group + 3 * kSamples;
    for (size_t s = 0; s < kSamples; ++s) {
      fxIgnore[s] += fxUse[s] * 0.5f;
      noFxIgnore[s] += noFxUse[s] * 0.5f;
      master[s] = fxIgnore[s] + noFxIgnore[s];
    }
    std::memcpy(masterOut.data(), master.data(), kSamples * sizeof(float));
    std::memcpy(out.data(), masterOut.data(), kSamples * sizeof(float));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandWrittenMix);

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nA 1024-frame block of 32 units through the four groups, against the same multiply-adds (aim: at most 1.5):\n");
  PrintRatioLine(reporter, "kit mix vs hand-written loop", "BM_KitMixOfThirtyTwoUnits", "BM_HandWrittenMix");
  RecordAim(reporter, "audio mix of 32 units through four groups", "<= 1.5", "BM_KitMixOfThirtyTwoUnits",
            "BM_HandWrittenMix", "hand-written multiply-adds");
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios); }
