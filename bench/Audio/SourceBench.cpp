// The per-frame 3D pass of 100 playing audio sources (one channel each, looping, 3D, a listener at the
// origin, every source moved each frame) against a plain loop that computes the same values (position,
// velocity, listener distance, inverse rolloff, one-key blend, spread and reverb send) and makes the same
// channel calls (the stale-handle check, 3D attributes, pan level, spread, pan, reverb read and write,
// volume) on the same channels. The aim is at most 1.5 times the loop. The pass's heap use per frame after warm-up is
// counted too (the growth of the engine's allocators' and the C library's bytes in use, and of the
// engine's peak): none.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/RatioReporter.h"
#include "Objects/EngineBenchmarkScope.h"
#include "Platform/Audio/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

constexpr int kSources = 100;

double StoppedClock() { return 0.0; }

// Half a second of 16-bit mono silence at 48 kHz.
bool WriteSilence(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const uint32_t frames = 24000, data = frames * 2;
  auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, file); };
  auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, file); };
  std::fwrite("RIFF", 1, 4, file);
  u32(36 + data);
  std::fwrite("WAVEfmt ", 1, 8, file);
  u32(16);
  u16(1);
  u16(1);
  u32(48000);
  u32(96000);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, file);
  u32(data);
  const std::vector<uint8_t> zeros(data, 0);
  std::fwrite(zeros.data(), 1, zeros.size(), file);
  return std::fclose(file) == 0;
}

// The engine's allocators' bytes in use and their peaks, summed, and the C library's bytes in use.
struct HeapUse {
  size_t engine = 0, enginePeak = 0, library = 0;
};
HeapUse MeasureHeap() {
  HeapUse use;
  MemoryManager& memory = GetMemoryManager();
  for (int i = 0; i < memory.GetAllocatorCount(); ++i) {
    if (BaseAllocator* allocator = memory.GetAllocatorAt(i)) {
      use.engine += allocator->GetAllocatedMemorySize();
      use.enginePeak += allocator->GetPeakAllocatedMemorySize();
    }
  }
  const struct mallinfo2 info = mallinfo2();
  use.library = info.uordblks + info.hblkhd;
  return use;
}
double Growth(size_t after, size_t before) { return after > before ? double(after - before) : 0.0; }

// The engine, an audio manager on the no-sound output whose clock stands still (nothing is mixed), a
// listener and the playing sources.
struct Scene {
  Scene() {
    Thread::SetMainThread();
    setenv("SDL_AUDIODRIVER", "orvex-absent", 1);
    audiokit::SetOutputClock(&StoppedClock);
    char name[] = "/tmp/orvex_source_bench_XXXXXX";
    if (mkdtemp(name) != nullptr) folder = name;
    const std::string tone = folder + "/silence.wav";
    WriteSilence(tone);
    manager = static_cast<AudioManager*>(ProduceObject(kClassIDAudioManager, 0, kMemBaseObject, CreationMode::Register));
    manager->Reset();
    manager->m_SampleRate = 48000;
    manager->m_RealVoiceCount = 256;
    SetManagerInContext(kManagerSlotAudioManager, manager);
    manager->AfterLoad(0);
    clip = static_cast<AudioClip*>(ProduceObject(kClassIDAudioClip, 0, kMemBaseObject, CreationMode::Register));
    clip->m_Resource.m_Source = tone.c_str();
    clip->m_Resource.m_Size = std::filesystem::file_size(tone);
    clip->m_Frequency = 48000;
    clip->m_Channels = 1;
    clip->m_Length = 0.5f;
    GameObject* ears = CreateGameObject("listener");
    ears->Activate();
    AddComponent(*ears, kClassIDAudioListener, nullptr, nullptr);
    for (int i = 0; i < kSources; ++i) {
      GameObject* object = CreateGameObject("source");
      object->GetTransform()->SetPosition(Vector3f(float(i % 10), 0.0f, 1.0f + float(i / 10)));
      object->Activate();
      auto* source = static_cast<AudioSource*>(AddComponent(*object, kClassIDAudioSource, nullptr, nullptr));
      source->SetPlayOnAwake(false);
      source->SetClip(clip);
      source->m_Loop = true;
      source->SetSpatialBlend(1.0f);
      source->Play(0.0);
      sources.push_back(source);
    }
    manager->Update();
  }
  // The clip's file is read while the sources play, so it goes only when the process ends.
  ~Scene() {
    if (folder.empty()) return;
    std::remove((folder + "/silence.wav").c_str());
    rmdir(folder.c_str());
  }
  bool Ready() const {
    if (manager == nullptr || manager->GetKitSystem() == nullptr) return false;
    for (AudioSource* source : sources)
      if (source->GetMainChannel().IsEmpty() || source->GetMainChannel()->GetFMODChannel() == nullptr) return false;
    return true;
  }
  // Every source a little further along its own circle.
  void Move(int frame) {
    for (int i = 0; i < kSources; ++i) {
      const float angle = 0.01f * float(frame + i);
      sources[size_t(i)]->GetGameObject().GetTransform()->SetPosition(
          Vector3f(2.0f + std::cos(angle) * float(1 + i % 10), 0.0f, std::sin(angle) * float(1 + i / 10)));
    }
  }

  std::string folder;
  AudioManager* manager = nullptr;
  AudioClip* clip = nullptr;
  std::vector<AudioSource*> sources;
};

Scene& GetScene() {
  static EngineBenchmarkScope engine;
  static Scene scene;
  return scene;
}

void BM_SourcePassOfAHundredSources(benchmark::State& state) {
  Scene& scene = GetScene();
  if (!scene.Ready()) {
    state.SkipWithError("the sources do not play");
    return;
  }
  int frame = 0;
  for (int warm = 0; warm < 8; ++warm) {
    scene.Move(frame++);
    for (AudioSource* source : scene.sources) source->PlaybackUpdate();
  }
  const HeapUse before = MeasureHeap();
  for (auto _ : state) {
    scene.Move(frame++);
    for (AudioSource* source : scene.sources) source->PlaybackUpdate();
  }
  const HeapUse after = MeasureHeap();
  const double frames = double(state.iterations());
  state.counters["heap bytes per frame"] = benchmark::Counter(
      (Growth(after.engine, before.engine) + Growth(after.library, before.library)) / frames);
  state.counters["peak heap growth"] = benchmark::Counter(Growth(after.enginePeak, before.enginePeak));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SourcePassOfAHundredSources);

// What the pass has to do, written out: the same values from the same transforms and curves' single
// keys, and the same calls on the same channels. Nothing less keeps the kit's channels up to date: each
// holds its own position, levels and send, a channel whose kit handle went stale must be skipped first,
// and the volume is re-sent after the levels; channel parameters go through the channel instances, which
// check the thread and buffer for channels not yet started (the reverb send has no buffered form, so it
// goes to the kit channel straight).
void BM_PlainLoopOfTheSameValues(benchmark::State& state) {
  Scene& scene = GetScene();
  if (!scene.Ready()) {
    state.SkipWithError("the sources do not play");
    return;
  }
  struct Plain {
    Transform* transform;
    SoundChannelInstance* instance;
    audiokit::Channel* channel;
    Vector3f last;
    float minDistance, volume, blend, spread, reverb;
  };
  std::vector<Plain> plain;
  for (AudioSource* source : scene.sources)
    plain.push_back({source->GetGameObject().GetTransform(), source->GetMainChannel().GetInstance(),
                     source->GetMainChannel()->GetFMODChannel(),
                     source->GetLastPosition(), source->m_MinDistance, source->m_Volume,
                     source->m_PanLevelCustomCurve.GetKey(0).value, source->m_SpreadCustomCurve.GetKey(0).value,
                     source->m_ReverbZoneMixCustomCurve.GetKey(0).value});
  const Vector3f listener = GetFirstAudioListener()->GetLastPosition();
  float published = 0.0f;
  int frame = 0;
  for (auto _ : state) {
    scene.Move(frame++);
    for (Plain& p : plain) {
      bool playing = false;
      if (p.channel->isPlaying(&playing) == audiokit::kErrInvalidHandle) continue;
      const Vector3f position = p.transform->GetPosition();
      const Vector3f velocity = position - p.last;
      const SoundChannelInstance::ParameterBuffer::Vector at{position.x, position.y, position.z};
      const SoundChannelInstance::ParameterBuffer::Vector moving{velocity.x, velocity.y, velocity.z};
      p.instance->set3DAttributes(&at, &moving);
      const float distance = Magnitude(position - listener);
      p.instance->set3DPanLevel(p.blend);
      p.instance->set3DSpread(p.spread * 360.0f);
      p.instance->setPan(0.0f);
      audiokit::ChannelReverbProperties props{};
      p.channel->getReverbProperties(&props);
      props.room = p.reverb >= 1.0f ? 0 : int32_t(std::log10(p.reverb) * 2000.0f);
      p.channel->setReverbProperties(&props);
      p.instance->m_ChannelVolume = p.volume;
      p.instance->UpdateVolume();
      const float gain = p.minDistance / std::fmax(distance, 1e-6f);
      published = gain < 1.0f ? gain : 1.0f;
      p.last = position;
    }
    benchmark::DoNotOptimize(published);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainLoopOfTheSameValues);

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nThe 3D pass of 100 playing sources per frame, against a plain loop of the same values and calls (aim: at most 1.5):\n");
  PrintRatioSpreadLine(reporter, "source pass vs plain loop", "BM_SourcePassOfAHundredSources",
                       "BM_PlainLoopOfTheSameValues");
  RecordAim(reporter, "audio 3D pass of 100 sources", "<= 1.5", "BM_SourcePassOfAHundredSources",
            "BM_PlainLoopOfTheSameValues", "plain loop of the same values and kit calls");
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios); }
