// One 1024-frame stereo block of 32 units through the engine's four channel groups (eight units under
// each of "FX_UseVol" and "NoFX_UseVol", eight under each of "FX_IgnoreVol" and "NoFX_IgnoreVol", the
// volume groups under the others, all under the master group and its pass-through master unit), against
// a hand-written loop of the same multiply-adds over the same source blocks. The aim is at most 1.5 times
// the loop. The mixer's heap use per block is counted too: it must be zero. Beside it, one second of 32
// voices resampled, panned and placed in 3D against 32 plain copies at the output's rate (aim: at most
// 8 times).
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

// One second of 44.1 kHz stereo output from 32 looping voices of a mono sound: read through the
// resampler from 48 kHz (each at a pitch of its own, moving, so that its Doppler factor and 3D gains
// change every block), against the same voices of a 44.1 kHz sound at its own rate, centred in 2D, whose
// reader copies its frames. Everything else (the channel units, the groups, the output) is the same.
constexpr int kOutputRate = 44100;
constexpr int kVoices = 32;

// A mono 16-bit WAVE file in memory: two seconds of a tone.
std::vector<uint8_t> ToneFile(int rate) {
  const uint32_t frames = static_cast<uint32_t>(rate) * 2;
  std::vector<uint8_t> file(44 + frames * 2);
  auto put = [&](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  std::memcpy(file.data(), "RIFF", 4);
  put(4, 36 + frames * 2, 4);
  std::memcpy(file.data() + 8, "WAVEfmt ", 8);
  put(16, 16, 4);
  put(20, 1, 2);
  put(22, 1, 2);
  put(24, static_cast<uint32_t>(rate), 4);
  put(28, static_cast<uint32_t>(rate) * 2, 4);
  put(32, 2, 2);
  put(34, 16, 2);
  std::memcpy(file.data() + 36, "data", 4);
  put(40, frames * 2, 4);
  for (uint32_t f = 0; f < frames; ++f) {
    const double value = 0.2 * std::sin(2.0 * M_PI * 440.0 * f / rate);
    put(44 + f * 2, static_cast<uint32_t>(static_cast<int16_t>(std::lrint(value * 32767.0))), 2);
  }
  return file;
}

void MixVoices(benchmark::State& state, bool placed) {
  audiokit::Memory_Initialize(nullptr, 0, &CountingAllocate, &CountingReallocate, &CountingFree,
                              audiokit::kMemoryTypeAll);
  const std::vector<uint8_t> file = ToneFile(placed ? 48000 : kOutputRate);
  audiokit::System* system = nullptr;
  audiokit::System_Create(&system);
  system->setOutput(audiokit::kOutputNoSound);
  system->setDSPBufferSize(kFrames, 4);
  system->setSoftwareFormat(kOutputRate, audiokit::kSoundFormatPCMFloat, kChannels, 6, audiokit::kResamplerLinear);
  system->init(64, 0, nullptr);
  audiokit::CreateSoundExInfo info{};
  info.length = static_cast<unsigned>(file.size());
  audiokit::Sound* sound = nullptr;
  system->createSound(reinterpret_cast<const char*>(file.data()),
                      audiokit::kModeOpenMemory | audiokit::kModeLoopNormal | audiokit::kMode3D, &info, &sound);
  std::vector<audiokit::Channel*> voices;
  for (int v = 0; v < kVoices; ++v) {
    audiokit::Channel* channel = nullptr;
    if (system->playSound(-1, sound, false, &channel) != audiokit::kOK) {
      state.SkipWithError("the kit refused a voice");
      return;
    }
    if (placed) {
      channel->setFrequency(48000.0f * (0.9f + 0.01f * float(v)));
      channel->set3DPanLevel(1.0f);
      channel->set3DSpread(20.0f);
      channel->setPan(0.3f);
    } else {
      channel->set3DPanLevel(0.0f);
    }
    voices.push_back(channel);
  }
  const unsigned blocks = (kOutputRate + kFrames - 1) / kFrames;
  std::vector<float> out(kSamples);
  system->Mix(out.data(), kFrames);
  const long before = gKitAllocations.load();
  int turn = 0;
  for (auto _ : state) {
    for (unsigned b = 0; b < blocks; ++b) {
      if (placed) {
        // The engine's 3D pass moves each voice once per frame; here once per block.
        for (int v = 0; v < kVoices; ++v) {
          const float angle = 0.01f * float(turn) + 0.2f * float(v);
          const float position[3] = {10.0f * std::sin(angle), 0.0f, 10.0f * std::cos(angle)};
          const float velocity[3] = {4.0f * std::cos(angle), 0.0f, -4.0f * std::sin(angle) + 3.0f};
          voices[static_cast<size_t>(v)]->set3DAttributes(position, velocity);
        }
        ++turn;
      }
      system->Mix(out.data(), kFrames);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["kit allocations per second mixed"] =
      benchmark::Counter(double(gKitAllocations.load() - before) / double(state.iterations()));
  state.SetItemsProcessed(state.iterations());
  system->release();
}

void BM_KitMixOfThirtyTwoResampledPlacedVoices(benchmark::State& state) { MixVoices(state, true); }
BENCHMARK(BM_KitMixOfThirtyTwoResampledPlacedVoices)->Unit(benchmark::kMillisecond);

void BM_KitMixOfThirtyTwoPlainCopies(benchmark::State& state) { MixVoices(state, false); }
BENCHMARK(BM_KitMixOfThirtyTwoPlainCopies)->Unit(benchmark::kMillisecond);

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nA 1024-frame block of 32 units through the four groups, against the same multiply-adds (aim: at most 1.5):\n");
  PrintRatioLine(reporter, "kit mix vs hand-written loop", "BM_KitMixOfThirtyTwoUnits", "BM_HandWrittenMix");
  RecordAim(reporter, "audio mix of 32 units through four groups", "<= 1.5", "BM_KitMixOfThirtyTwoUnits",
            "BM_HandWrittenMix", "hand-written multiply-adds");
  std::printf("\nOne second of output from 32 voices, resampled from 48 kHz, panned and moving in 3D, against 32\n"
              "plain copies at the output's rate (aim: at most 8):\n");
  PrintRatioLine(reporter, "resampled 3D voices vs plain copies", "BM_KitMixOfThirtyTwoResampledPlacedVoices",
                 "BM_KitMixOfThirtyTwoPlainCopies");
  RecordAim(reporter, "audio mix of 32 resampled, panned 3D voices", "<= 8", "BM_KitMixOfThirtyTwoResampledPlacedVoices",
            "BM_KitMixOfThirtyTwoPlainCopies", "32 plain copies at the output's rate");
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios); }
