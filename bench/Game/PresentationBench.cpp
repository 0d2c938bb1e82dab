// The texture scaler's bilinear scale of a 512 x 512 texture to 1024 x 1024 (the promotions' size) on one
// and on four cores, against numpy scaling the same colours by the same arithmetic (scaler_model.py):
// pairs of medians, ours over numpy's (aim: at most 1.0). And the confetti emitter raining its 50 pieces
// for ten seconds of 60 Hz frames: the managed heap bytes allocated after start (aim: 0).
// Run it pinned to four cores (taskset -c 9-12): the one-core runs narrow the calling thread to the first.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Game/FrameClock.h"
#include "Managed/OrvexEngine/EventCalls.h"
#include "Managed/OrvexEngine/ManagedLists.h"
#include "RatioReporter.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Jobs/ProcessorCount.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "ShellTestSupport.h"
#include "TravikApi.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "gc/GCHandle.h"

namespace {

using namespace shell_test;

// The edge of the scaled texture, which also goes to the numpy peer as its size. The source edge
// is half of it, so the two sides keep to 512 and 1024 only while both derive from this one
// number.
constexpr int kSide = 1024;
// Odd, so that the middle of the sorted times is a real sample: index 9 / 2 = 4. The peer is given
// the same count.
constexpr int kScalesPerMedian = 9;
constexpr int kPairs = 5;

// Searches by name on every call and needs the scripting domain, so the fixture's world must exist
// first. Callers keep it out of the timed spans.
TravikClass* EngineClass(const char* name) {
  return travik_class_from_name(travik_assembly_get_image(travik_domain_assembly_open(ScriptingDomainGet(), "OrvexEngine")), "OrvexEngine", name);
}

// State shared by the registered benchmark and the paired runs, built once and kept until the
// process ends.
struct Fixture {
  ShellWorld* world = nullptr;
  TravikArray* source = nullptr;
  cpu_set_t allowed{};
};

Fixture& Get() {
  static Fixture fixture = [] {
    Fixture f;
    f.world = new ShellWorld;  // kept for the process: the runtime does not start twice
    if (!IsJobSystemCreated()) CreateJobSystem();
    // The mask is read before UseCores first narrows the thread. Read later, it could hold a
    // single processor, and the four-core runs would have nothing more to choose from.
    sched_getaffinity(0, sizeof f.allowed, &f.allowed);
    f.source = travik_array_new(EngineClass("Color"), (kSide / 2) * (kSide / 2));
    // The only lasting reference to the array is in native memory, so a handle that is never
    // released keeps the collector from taking it.
    travik::gc::GCHandle::New(reinterpret_cast<TravikObject*>(f.source), false);
    auto* colours = static_cast<OrvexEngine_Color_t*>(TravikArrayElements(f.source));
    // Three prime periods keep the channels out of step, so neighbouring texels differ and no
    // colour recurs within the 262,144. Texel 600, for example, gets 98/251, 118/241 and 122/239.
    // The peer's colours must follow the same formula.
    for (int i = 0; i < (kSide / 2) * (kSide / 2); ++i)
      colours[i] = {float(i % 251) / 251.0f, float(i % 241) / 241.0f, float(i % 239) / 239.0f, 1.0f};
    return f;
  }();
  return fixture;
}

// The calling thread on the first `cores` processors the process may use.
void UseCores(Fixture& f, int cores) {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Takes the lowest allowed processors: from 9-12, one core gives {9} and four give {9, 10, 11,
  // 12}. Asking for more than there are takes them all, which is how CPU_SETSIZE restores the full
  // mask.
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu)
    if (CPU_ISSET(cpu, &f.allowed)) {
      CPU_SET(cpu, &set);
      ++taken;
    }
  // Process id 0 means the calling thread alone; threads already running keep their own masks.
  sched_setaffinity(0, sizeof set, &set);
}

// Each scale starts from a new 512 x 512 texture, because the call is handed the texture itself
// together with its new size.
OrvexEngine_Texture2D_o* FreshTexture(Fixture& f) {
  auto* texture = reinterpret_cast<OrvexEngine_Texture2D_o*>(travik_object_new(EngineClass("Texture2D")));
  OrvexEngine_Texture2D_ctor(texture, kSide / 2, kSide / 2, nullptr);
  OrvexEngine_Texture2D_SetPixels_All(texture, f.source, nullptr);
  return texture;
}

double OursMedian(Fixture& f, int cores) {
  UseCores(f, cores);
  std::vector<double> times;
  for (int i = 0; i < kScalesPerMedian; ++i) {
    OrvexEngine_Texture2D_o* texture = FreshTexture(f);
    // The clock starts after the texture is made and filled and stops before it is destroyed, so
    // only the scale is counted.
    const auto start = std::chrono::steady_clock::now();
    Game_Shell_TextureScaler_ScaleBilinear(nullptr, texture, kSide, kSide, nullptr);
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    OrvexEngine_Object_DestroyImmediate_NoAssets(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(texture), nullptr);
  }
  // A child process inherits its parent's mask, so the full set is put back before the numpy peer
  // starts. The peer therefore has the same processors whether ours ran on one core or four.
  UseCores(f, CPU_SETSIZE);
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double NumpyMedian() {
  int status = -1;
  std::istringstream out(RunPython(build_paths::kScalerModel, {"bench", std::to_string(kSide), std::to_string(kScalesPerMedian)}, &status));
  // Empty output leaves -1 here and text that is no number sets 0, so the one test below catches
  // both, as well as a failing exit status.
  double seconds = -1;
  out >> seconds;
  if (status != 0 || seconds <= 0) {
    std::fprintf(stderr, "the numpy peer failed (status %d)\n", status);
    std::exit(1);
  }
  return seconds;
}

// Bytes the managed heap gave out while the emitter rained its pool for 600 frames after its start.
uint64_t ConfettiBytes(double* frameMicroseconds) {
  game_test::FrameTime time;
  GameObject* prefabNative = CreateGameObjectWithHideFlags("piece", true, 0, "RectTransform", nullptr);
  auto* prefab = reinterpret_cast<OrvexEngine_GameObject_o*>(GetScriptingWrapperForObject(prefabNative));
  OrvexEngine_GameObject_AddComponent(prefab, orvex_engine::TypeOf(travik_class_from_name(
      travik_assembly_get_image(travik_domain_assembly_open(ScriptingDomainGet(), "OrvexEngine.UI")), "OrvexEngine.UI", "Image")), nullptr);
  OrvexEngine_GameObject_AddComponent(prefab, orvex_engine::TypeOf(GameClass("Game.Shell", "ConfettiPiece")), nullptr);
  GameObject* holderNative = CreateGameObjectWithHideFlags("emitter", true, 0, "RectTransform", nullptr);
  auto* holder = reinterpret_cast<OrvexEngine_GameObject_o*>(GetScriptingWrapperForObject(holderNative));
  OrvexEngine_RectTransform_set_sizeDelta(reinterpret_cast<OrvexEngine_RectTransform_o*>(OrvexEngine_GameObject_get_transform(holder, nullptr)),
                                          {640, 640}, nullptr);
  auto* emitter = reinterpret_cast<Game_Shell_ConfettiEmitter_o*>(
      OrvexEngine_GameObject_AddComponent(holder, orvex_engine::TypeOf(GameClass("Game.Shell", "ConfettiEmitter")), nullptr));
  // Start is called by hand, so the prefab has to be in place before it; the pool is read only
  // afterwards.
  emitter->piecePrefab = prefab;
  Game_Shell_ConfettiEmitter_Start(emitter, nullptr);
  auto* pool = orvex_engine::AsObjectList(emitter->pool);
  // The components are looked up once, before the measurement, and kept in native memory, so
  // neither the lookups nor the list count as managed bytes.
  std::vector<Game_Shell_ConfettiPiece_o*> pieces;
  for (int32_t i = 0; i < orvex_engine::Count(pool); ++i)
    pieces.push_back(reinterpret_cast<Game_Shell_ConfettiPiece_o*>(OrvexEngine_Component_GetComponent_Type(
        reinterpret_cast<OrvexEngine_Component_o*>(OrvexEngine_GameObject_get_transform(reinterpret_cast<OrvexEngine_GameObject_o*>(orvex_engine::At(pool, i)), nullptr)),
        orvex_engine::TypeOf(GameClass("Game.Shell", "ConfettiPiece")), nullptr)));
  // Every attempt launches, so all 50 fall at once and come round again.
  emitter->launchChance = 101;
  // Read after all the set-up, so building the prefab, the emitter and the pool is not charged to
  // the frames.
  const uint64_t before = travik_gc_get_allocated_bytes();
  const auto start = std::chrono::steady_clock::now();
  constexpr int kFrames = 600;
  // The loop plays the part of the engine's frame: time moves first, then the emitter, then the
  // pieces that are active. A piece the emitter switches on is thus updated in the same frame, and
  // an inactive one costs only the check.
  for (int frame = 0; frame < kFrames; ++frame) {
    time.Step();
    Game_Shell_ConfettiEmitter_Update(emitter, nullptr);
    for (Game_Shell_ConfettiPiece_o* piece : pieces)
      if (OrvexEngine_GameObject_get_activeSelf(OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(piece), nullptr), nullptr))
        Game_Shell_ConfettiPiece_Update(piece, nullptr);
  }
  *frameMicroseconds = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kFrames;
  // Taken before the objects are destroyed, so the teardown stays out of the count.
  const uint64_t bytes = travik_gc_get_allocated_bytes() - before;
  OrvexEngine_Object_DestroyImmediate(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(holder), true, nullptr);
  OrvexEngine_Object_DestroyImmediate(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(prefab), true, nullptr);
  return bytes;
}

// The reporter's results are not used: the pairs are timed here, apart from the registered
// benchmark.
void PrintPairedRatios(const RatioReporter&) {
  Fixture& f = Get();
  std::printf("\nA 512 x 512 texture scaled bilinearly to 1024 x 1024 against numpy's same arithmetic (ours over numpy's; aim at most 1.0)\n");
  for (int cores : {1, 4}) {
    std::vector<double> ratios;
    // The two medians of a pair run back to back, so a slow spell of the machine tends to touch
    // both. With ours at 8 ms and numpy at 10 ms the ratio is 0.80.
    for (int pair = 0; pair < kPairs; ++pair) ratios.push_back(OursMedian(f, cores) / NumpyMedian());
    double median = 0, low = 0, high = 0;
    MedianAndRange(ratios, &median, &low, &high, nullptr);
    std::printf("  %-44s median %.2f (min %.2f, max %.2f, %zu pairs)\n", (std::string("TextureScaler on ") + std::to_string(cores) + " core(s)").c_str(), median,
                low, high, ratios.size());
  }
  double frame = 0;
  const uint64_t bytes = ConfettiBytes(&frame);
  std::printf("\nThe confetti emitter's 50 pieces for 600 frames after start (aim: 0 bytes)\n");
  std::printf("  %-44s %llu managed heap bytes, %.1f us per frame\n", "ConfettiEmitter and its pieces", static_cast<unsigned long long>(bytes), frame);
}

// The argument is the number of cores. Making and destroying the texture happen with the timer
// paused.
void ScaleBench(benchmark::State& state) {
  Fixture& f = Get();
  UseCores(f, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    OrvexEngine_Texture2D_o* texture = FreshTexture(f);
    state.ResumeTiming();
    Game_Shell_TextureScaler_ScaleBilinear(nullptr, texture, kSide, kSide, nullptr);
    state.PauseTiming();
    OrvexEngine_Object_DestroyImmediate_NoAssets(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(texture), nullptr);
    // The timer has to be running again when the iteration ends, since the library stops it itself
    // after the last one.
    state.ResumeTiming();
  }
  UseCores(f, CPU_SETSIZE);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  // Wall-clock time, because the calling thread's CPU time would leave out work done on other
  // threads.
  benchmark::RegisterBenchmark("ours/scale_bilinear_1024", ScaleBench)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
  return RunBenchmarksAndPrintRatios(argc, argv, PrintPairedRatios);
}
