// A control's ID as an OnGUI script asks for it, through the managed GUIUtility.GetControlID and its
// registered native, against the GUI state's own call on the same state, in the same run (aim: at most
// 1.3x: the binding adds the wrapper's resolved internal call and the current display's lookup).
// Both ask inside a running OnGUI (an object GUI state whose ID list is matched from the start).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "BridgeEngine.h"
#include "BridgeBenchSupport.h"
#include "BuildPaths.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/Object.h"

namespace {

ObjectGUIState gObjectState;

void ThroughBinding(benchmark::State& state) {
  for (auto _ : state) {
    gObjectState.cursor = 0;
    benchmark::DoNotOptimize(OrvexEngine_GUIUtility_GetControlID(nullptr, 17, 0, nullptr));
  }
  state.SetItemsProcessed(state.iterations());
}

void Direct(benchmark::State& state) {
  GUIState& gui = GetGUIState(0);
  for (auto _ : state) {
    gObjectState.cursor = 0;
    benchmark::DoNotOptimize(gui.GetControlID(17, 0, nullptr));
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "GUIUtility.GetControlID binding vs GUIState::GetControlID (aim <= 1.3)",
                       "GetControlIDBinding", "GetControlIDDirect");
  RecordAim(reporter, "GUIUtility.GetControlID through its binding", "<= 1.3", "GetControlIDBinding",
            "GetControlIDDirect", "GUIState::GetControlID");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  static const char* const args[] = {"gui_control_id_bench"};
  MonoManager* manager = StartBridgeScripting(build_paths::kBridgeTestDataDir, args);
  InitializeIMGUIModule(nullptr);
  GUIState& gui = GetGUIState(0);
  gui.GetEvent().type = kInputEventRepaint;
  gui.BeginOnGUI(gObjectState);
  // The first ask makes the entry every later ask matches.
  const int32_t id = OrvexEngine_GUIUtility_GetControlID(nullptr, 17, 0, nullptr);
  gObjectState.cursor = 0;
  if (gui.GetControlID(17, 0, nullptr) != id) {
    std::fprintf(stderr, "gui_control_id_bench: the binding and the state disagree\n");
    return 1;
  }
  for (auto* b : {benchmark::RegisterBenchmark("GetControlIDBinding", ThroughBinding),
                  benchmark::RegisterBenchmark("GetControlIDDirect", Direct)})
    b->Repetitions(5);
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  gui.EndOnGUI();
  CleanupIMGUIModule(nullptr);
  DestroySingleObject(manager);
  return result;
}
