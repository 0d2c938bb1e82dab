// One player-loop frame on the headless host's virtual clock (two fixed steps per frame), with every
// hook slot empty and with every slot filled by a no-op, against a plain loop that makes as many
// indirect calls as the filled frame makes into its slots. The ratio shows what the loop's own work
// (clock, fixed-step bookkeeping, the engine's per-frame managers) costs beyond the calls.
//
// The peer's call count is counted, not assumed: one steady filled frame with counting hooks (31 with
// two fixed steps). Its calls go through a table behind a volatile pointer, so the compiler knows
// neither target nor count, and the no-op ends in a memory clobber, so no call can be folded away.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "Platform/Host/HeadlessHost.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"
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
      &c.directorBeginFixedLoop, &c.directorFixedStep, &c.physicsFirstFixedStep, &c.directorStage0,
      &c.physics2DFixedUpdate, &c.directorStage1, &c.physics2DAfterFixedLoop, &c.guiInputEvents,
      &c.speedTreeWindUpdate, &c.directorStage2, &c.directorStage3, &c.directorStage4,
      &c.particleSystemBeginUpdateAll, &c.directorStage5, &c.updateCanvasScales, &c.willRenderCanvases,
      &c.particleSystemEndUpdateAll, &c.globalIlluminationUpdate, &c.directorStage6, &c.prepareWorldSpaceCanvases,
      &c.prepareCameraCanvases, &c.sendBecameInvisible, &c.updatePendingRenderers, &c.renderTextureTargetCameras,
      &c.releaseCameraIntermediates, &c.releaseSceneIntermediates};
  for (PlayerLoopCallbacks::Hook* slot : slots) *slot = hook;
  c.renderOverlayCanvases = display;
  c.guiRepaint = display;
  c.renderDisplayCameras = display;
  return c;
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
  for (auto _ : state) world.Frame();
  state.SetItemsProcessed(state.iterations());
}

void FrameFilled(benchmark::State& state) {
  LoopWorld world;
  GetPlayerLoopCallbacks() = Filled(&NoOp, &NoOpDisplay);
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
    gSlotCalls = 0;
    world.Frame();
  }
  benchmark::RegisterBenchmark("frame/empty", FrameEmpty)->Repetitions(9);
  benchmark::RegisterBenchmark("frame/filled", FrameFilled)->Repetitions(9);
  benchmark::RegisterBenchmark("frame/indirect_calls", IndirectCalls)->Repetitions(9);
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
