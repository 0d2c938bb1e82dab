// One player-loop frame on the headless host's virtual clock (two fixed steps per frame), with every
// hook slot empty and with every slot filled by a no-op, against a plain loop that makes as many
// indirect calls as the filled frame makes into its slots. The ratio shows what the loop's own work
// (clock, fixed-step bookkeeping, the engine's per-frame managers) costs beyond the calls.
//
// The peer's call count is counted, not assumed: one steady filled frame with counting hooks. Its calls
// go through a table behind a volatile pointer, so the compiler knows neither target nor count, and the
// no-op ends in a memory clobber, so no call can be folded away.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "Platform/Host/HeadlessHost.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/RenderPipeline/CanvasHooks.h"
#include "Runtime/Settings/TimeManager.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

int gSlotCalls = 0;
void NoOp() { benchmark::ClobberMemory(); }
void NoOpDisplay(int display) { benchmark::DoNotOptimize(display); }
void Counting() { ++gSlotCalls; }
void CountingDisplay(int) { ++gSlotCalls; }

PlayerLoopCallbacks Filled(PlayerLoopCallbacks::Hook hook, PlayerLoopCallbacks::DisplayHook display) {
  PlayerLoopCallbacks c = {};
  PlayerLoopCallbacks::Hook* slots[] = {
      &c.cloudWebServicesUpdate, &c.textGeneratorCacheCleanup, &c.updateCanvasRectTransforms,
      &c.physicsFirstFixedStep, &c.physics2DFixedUpdate, &c.physics2DAfterFixedLoop, &c.guiInputEvents,
      &c.speedTreeWindUpdate, &c.particleSystemBeginUpdateAll, &c.particleSystemEndUpdateAll,
      &c.globalIlluminationUpdate, &c.prepareWorldSpaceCanvases, &c.prepareCameraCanvases};
  for (PlayerLoopCallbacks::Hook* slot : slots) *slot = hook;
  c.renderOverlayCanvases = display;
  c.guiRepaint = display;
  return c;
}

// The canvases' two steps sit in their own table, which on-demand camera renders run too.
void FillCanvasHooks(PlayerLoopCallbacks::Hook hook) {
  GetCanvasHooks() = {hook, hook};
}

struct LoopWorld {
  LoopWorld() : host(Config()), time(kMemBaseObject, CreationMode::Register) {
    CreateBehaviourManagers();
    time.SetFixedDeltaTime(1.0f / 60.0f);
    time.SetClock(&HeadlessHost::CurrentHostTime);
    time.ResetTime(true);
    SetManagerInContext(kManagerSlotTimeManager, &time);
    for (int i = 0; i < 4; ++i) Frame();  // past the reset's held and start-up frames
  }
  ~LoopWorld() {
    SetManagerInContext(kManagerSlotTimeManager, nullptr);
    GetPlayerLoopCallbacks() = {};
    GetCanvasHooks() = {};
    DestroyBehaviourManagers();
  }
  static HostConfig Config() {
    HostConfig config;
    config.clock = HostClockMode::kVirtual;
    config.pacing = HostPacing::kUnpaced;
    return config;
  }
  void Frame() {
    PlayerLoop();
    host.EndFrame();
  }
  HeadlessHost host;
  TimeManager time;
};

void FrameEmpty(benchmark::State& state) {
  LoopWorld world;
  GetPlayerLoopCallbacks() = {};
  GetCanvasHooks() = {};
  for (auto _ : state) world.Frame();
  state.SetItemsProcessed(state.iterations());
}

void FrameFilled(benchmark::State& state) {
  LoopWorld world;
  GetPlayerLoopCallbacks() = Filled(&NoOp, &NoOpDisplay);
  FillCanvasHooks(&NoOp);
  for (auto _ : state) world.Frame();
  state.SetItemsProcessed(state.iterations());
}

// The same number of calls through a table the compiler cannot see through.
void IndirectCalls(benchmark::State& state) {
  PlayerLoopCallbacks::Hook table[64];
  for (auto& entry : table) entry = &NoOp;
  PlayerLoopCallbacks::Hook* volatile calls = table;
  const int count = gSlotCalls;
  for (auto _ : state) {
    PlayerLoopCallbacks::Hook* hooks = calls;
    for (int i = 0; i < count; ++i) hooks[i]();
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per frame, ours as a ratio of %d indirect calls (below 1: ours is faster)\n", gSlotCalls);
  PrintRatioLine(reporter, "empty frame vs indirect calls", "frame/empty", "frame/indirect_calls");
  PrintRatioLine(reporter, "filled frame vs indirect calls", "frame/filled", "frame/indirect_calls");
  PrintRatioSpreadLine(reporter, "empty frame vs indirect calls", "frame/empty", "frame/indirect_calls");
  PrintRatioSpreadLine(reporter, "filled frame vs indirect calls", "frame/filled", "frame/indirect_calls");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  {
    // How many slot calls a steady filled frame makes.
    LoopWorld world;
    GetPlayerLoopCallbacks() = Filled(&Counting, &CountingDisplay);
    FillCanvasHooks(&Counting);
    gSlotCalls = 0;
    world.Frame();
  }
  benchmark::RegisterBenchmark("frame/empty", FrameEmpty)->Repetitions(9);
  benchmark::RegisterBenchmark("frame/filled", FrameFilled)->Repetitions(9);
  benchmark::RegisterBenchmark("frame/indirect_calls", IndirectCalls)->Repetitions(9);
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
