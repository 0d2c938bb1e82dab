// The sound manager's per-frame update with 1,000 loaded sounds and 64 looping channels on them, against a
// plain loop over the same lists doing the same work: every channel's position retry test, every opening
// sound's open state, the disposal lists (aim: at most 1.5 times). Before the runs the program checks that
// frames after warm-up leave every allocator of the engine holding the same bytes and blocks.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Common/RatioReporter.h"
#include "bench/Common/HeapHeld.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/SoundChannel.h"
#include "Runtime/Audio/SoundManager.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"

namespace {

constexpr int kSounds = 1000;
constexpr int kChannels = 64;

// The no-sound output renders up to this clock: it stands still, so the kit mixes nothing meanwhile.
double FrozenClock() { return 0.0; }


// A 0.1 s mono 16-bit tone at 48 kHz.
bool WriteTone(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  const uint32_t frames = 4800, data = frames * 2;
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + data);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(48000);
  u32(48000 * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(data);
  for (uint32_t n = 0; n < frames; ++n)
    u16(static_cast<uint16_t>(static_cast<int16_t>(12000.0 * std::sin(2.0 * M_PI * 440.0 * n / 48000.0))));
  return static_cast<bool>(out);
}

AudioManager* gManager = nullptr;
std::vector<SoundHandle>* gSounds = nullptr;
std::vector<SoundChannel>* gPlaying = nullptr;

void Ours(benchmark::State& state) {
  SoundManager& sounds = *GetSoundManager();
  for (auto _ : state) sounds.Update();
  state.SetItemsProcessed(state.iterations());
}

// What the update must do over the same lists, with nothing around it.
void Peer(benchmark::State& state) {
  SoundManager& sounds = *GetSoundManager();
  for (auto _ : state) {
    for (SoundChannelInstance* channel : sounds.m_AllChannels) {
      if (channel->m_FMODChannel != nullptr && channel->m_Buffer.position_pcmDirty &&
          channel->m_FMODChannel->setPosition(channel->m_Buffer.position_pcm, audiokit::kTimeUnitPCM) == audiokit::kOK)
        channel->m_Buffer.position_pcmDirty = false;
    }
    int32_t open = 0;
    for (SoundHandle::Instance* instance : sounds.m_LoadingSounds) {
      audiokit::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
      if (sound != nullptr) sound->getOpenState(&open);
    }
    for (SoundHandle::Instance* instance : sounds.m_DisposedSounds) benchmark::DoNotOptimize(instance);
    for (SoundHandle::Instance* instance : sounds.m_DisposedWhileOpening) benchmark::DoNotOptimize(instance);
    benchmark::DoNotOptimize(open);
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nOne update of the sound manager (1,000 sounds, 64 channels), ours as a ratio of the plain loop's "
              "(aim: at most 1.5)\n");
  PrintRatioSpreadLine(reporter, "SoundManager::Update vs a plain loop over its lists", "update/ours", "update/peer");
  RecordAim(reporter, "sound manager update, 1,000 sounds and 64 channels", "<= 1.5", "update/ours", "update/peer",
            "a plain loop over the same lists");
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  RunStaticInitializers();
  RegisterEngineClassCallbacks();
  RegisterAllClasses();
  // No device: the kit falls back to its no-sound output, which follows the frozen clock.
  setenv("SDL_AUDIODRIVER", "orvex-absent", 1);
  audiokit::SetOutputClock(&FrozenClock);
  char folder[] = "/tmp/orvex_sound_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  const std::string tone = std::string(folder) + "/tone.wav";
  if (!WriteTone(tone)) {
    std::fprintf(stderr, "could not write %s\n", tone.c_str());
    return 1;
  }
  gManager = new AudioManager(kMemBaseObject, CreationMode::Register);
  gManager->Reset();
  gManager->m_SampleRate = 48000;
  SetManagerInContext(kManagerSlotAudioManager, gManager);
  gManager->AfterLoad(0);
  if (GetSoundManager() == nullptr) {
    std::fprintf(stderr, "the audio manager did not start the kit\n");
    return 1;
  }
  StreamedResource resource;
  resource.m_Source = tone.c_str();
  resource.m_Size = 44 + 9600;
  gSounds = new std::vector<SoundHandle>;
  gPlaying = new std::vector<SoundChannel>;
  for (int i = 0; i < kSounds; ++i) {
    gSounds->push_back(GetSoundManager()->GetHandle(resource, -1, audiokit::kModeLoopNormal, 0, nullptr, true));
    if (gSounds->back().GetLoadState() != SoundHandleAPI::kLoadStateLoaded) {
      std::fprintf(stderr, "sound %d did not load\n", i);
      return 1;
    }
  }
  for (int i = 0; i < kChannels; ++i) {
    gPlaying->push_back((*gSounds)[static_cast<size_t>(i) * (kSounds / kChannels)].CreateChannel(false));
    if (gPlaying->back().IsEmpty() || gPlaying->back()->GetFMODChannel() == nullptr) {
      std::fprintf(stderr, "channel %d did not start\n", i);
      return 1;
    }
  }
  // Warm-up, then frames that must leave the heap as they found it.
  for (int i = 0; i < 3; ++i) GetSoundManager()->Update();
  const int64_t before = HeapHeld(/*withFallback=*/true);
  for (int i = 0; i < 100; ++i) GetSoundManager()->Update();
  const int64_t held = HeapHeld(/*withFallback=*/true) - before;
  std::printf("heap bytes and blocks kept by 100 sound manager updates after warm-up: %lld\n",
              static_cast<long long>(held));
  if (held != 0) return 1;
  benchmark::RegisterBenchmark("update/ours", Ours);
  benchmark::RegisterBenchmark("update/peer", Peer);
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  gPlaying->clear();
  gSounds->clear();
  gManager->ReleaseBeforeDestroy();
  SetManagerInContext(kManagerSlotAudioManager, nullptr);
  std::remove(tone.c_str());
  rmdir(folder);
  return result;
}
