// A script audio filter's round trip against what it wraps, in the same run:
//   the filter unit's read callback on a 1024-frame stereo block (the script buffers' process lock, the
//   copy into the filter array, the invocation of an empty OnAudioFilterRead, the copy out) vs the
//   invocation of the same empty method on the same instance with the same array and channel count
//   (aim: at most 1.3x);
//   the same round trip vs the hand-written copy of the block into the array, that invocation and the
//   copy back, which the script's in-place contract forces on any caller (no aim: it shows what the
//   callback adds to the copies, which are most of the first ratio).
// Before the runs it checks that 1,000 blocks take no managed heap bytes. Prints the ratio (median and
// spread over the repetitions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BridgeBenchSupport.h"
#include "BuildPaths.h"
#include "HierarchyTestSupport.h"
#include "TravikApi.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "Platform/Audio/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioScriptBuffers.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"

namespace {

constexpr unsigned kFrames = 1024;
constexpr int kChannels = 2;

audiokit::DSP* gUnit = nullptr;
ScriptingObjectPtr gInstance = nullptr;
ScriptingMethodPtr gMethod = nullptr;
ScriptingArrayPtr gArray = nullptr;
std::vector<float> gIn(kFrames * kChannels, 0.25f);
std::vector<float> gOut(kFrames * kChannels, 0.0f);

void ReadBlock() {
  audiokit::DSPState state{gUnit, gUnit->m_UserData};
  gUnit->m_Description.read(&state, gIn.data(), gOut.data(), kFrames, kChannels, kChannels);
}

void FilterRoundTrip(benchmark::State& state) {
  for (auto _ : state) {
    ReadBlock();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void InvokeWithTheArray(benchmark::State& state) {
  for (auto _ : state) {
    ScriptingInvocation invocation(gMethod);
    invocation.target = gInstance;
    invocation.logException = false;
    invocation.arguments.AddArray(gArray);
    invocation.arguments.AddInt(kChannels);
    ScriptingExceptionPtr exception = nullptr;
    benchmark::DoNotOptimize(invocation.InvokeWithArgs(&exception, false));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void CopyInvokeCopy(benchmark::State& state) {
  float* elements = static_cast<float*>(ScriptingArrayElementAddress(gArray, 0, sizeof(float)));
  for (auto _ : state) {
    std::memcpy(elements, gIn.data(), gIn.size() * sizeof(float));
    ScriptingInvocation invocation(gMethod);
    invocation.target = gInstance;
    invocation.logException = false;
    invocation.arguments.AddArray(gArray);
    invocation.arguments.AddInt(kChannels);
    ScriptingExceptionPtr exception = nullptr;
    benchmark::DoNotOptimize(invocation.InvokeWithArgs(&exception, false));
    std::memcpy(gOut.data(), elements, gOut.size() * sizeof(float));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "filter round trip vs invoking the empty method with the array (aim <= 1.3)",
                       "FilterRoundTrip", "InvokeWithTheArray");
  PrintRatioSpreadLine(reporter, "filter round trip vs copy in, invoke, copy out by hand", "FilterRoundTrip",
                       "CopyInvokeCopy");
}

}  // namespace

int main(int argc, char** argv) {
  const bool repetitionsGiven = BenchRepetitionsGiven(argc, argv);
  // No device: the kit mixes nothing by itself; the benchmark calls the unit's callback.
  setenv("SDL_AUDIODRIVER", "orvex-absent", 1);
  audiokit::SetCaptureOutput(nullptr);
  EngineBenchmarkScope engine;
  static const char* const args[] = {"audio_filter_bench"};
  MonoManager* scripting = StartBridgeScripting(build_paths::kBridgeTestDataDir, args);
  InitializeAudioModule(nullptr);
  auto* audio = NewObjectWithLabel<AudioManager>(kMemBaseObject, __FILE__, __LINE__, kMemBaseObject, CreationMode::Register);
  audio->Reset();
  audio->m_SampleRate = 48000;
  SetManagerInContext(kManagerSlotAudioManager, audio);
  audio->AfterLoad(0);

  ScriptingClassPtr klass = FindScriptingClass("BridgeScripts.dll", "Bridge.Scripts", "EmptyFilter");
  MonoScript* script = klass != nullptr ? CreateMonoScriptForClass(klass) : nullptr;
  GameObject& holder = bridge_test::MakeGameObject("filter");
  auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
  holder.AddComponentInternal(behaviour);
  if (script != nullptr) behaviour->SetScript(PPtr<MonoScript>(script));
  holder.Activate();
  gUnit = reinterpret_cast<audiokit::DSP*>(behaviour->GetAudioFilterDSP());
  gInstance = behaviour->GetInstance();
  gMethod = behaviour->GetMethod(kScriptMethodAudioFilterRead);
  if (audio->GetKitSystem() == nullptr || gUnit == nullptr || gInstance == nullptr || gMethod == nullptr) {
    std::fprintf(stderr, "audio_filter_bench: no filter unit (kit %p, unit %p, script %p)\n",
                 static_cast<void*>(audio->GetKitSystem()), static_cast<void*>(gUnit), static_cast<void*>(gInstance));
    return 1;
  }
  // The first block settles the filter array on the block's size.
  ReadBlock();
  gArray = audio->GetScriptBuffers().GetFilterArray();
  const uint64_t before = travik_gc_get_allocated_bytes();
  for (int i = 0; i < 1000; ++i) ReadBlock();
  const uint64_t heap = travik_gc_get_allocated_bytes() - before;
  std::printf("managed heap bytes taken by 1,000 filter blocks: %llu\n", static_cast<unsigned long long>(heap));
  if (heap != 0 || ScriptingArrayLength(gArray) != kFrames * kChannels) return 1;

  for (auto* b : {benchmark::RegisterBenchmark("FilterRoundTrip", FilterRoundTrip),
                  benchmark::RegisterBenchmark("InvokeWithTheArray", InvokeWithTheArray),
                  benchmark::RegisterBenchmark("CopyInvokeCopy", CopyInvokeCopy)})
    if (!repetitionsGiven) b->Repetitions(5);
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  DestroyGameObjectHierarchy(holder);
  audio->ReleaseBeforeDestroy();
  SetManagerInContext(kManagerSlotAudioManager, nullptr);
  DestroySingleObject(audio);
  CleanupAudioModule(nullptr);
  DestroySingleObject(script);
  DestroySingleObject(scripting);
  return result;
}
