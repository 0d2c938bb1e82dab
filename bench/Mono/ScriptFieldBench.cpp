// The type tree of a script class's fields against the native generator on a native class of the same
// twenty fields (ten int, ten float), in the same run: both build a fresh tree under a "Base" root; the
// script side runs its cached command list over a live instance (aim: at most 2x).
// Prints the ratio (median and spread over the repetitions).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "BuildPaths.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptFieldCommands.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"

namespace {

ScriptingClassPtr gClass = nullptr;
ScriptingObjectPtr gInstance = nullptr;
MonoScriptCache* gRecord = nullptr;

struct NativeTwenty {
  int32_t f00, f02, f04, f06, f08, f10, f12, f14, f16, f18;
  float f01, f03, f05, f07, f09, f11, f13, f15, f17, f19;

  static const char* GetTypeString() { return "MonoBehaviour"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(f00, "f00", 0x800);
    transfer.Transfer(f01, "f01", 0x800);
    transfer.Transfer(f02, "f02", 0x800);
    transfer.Transfer(f03, "f03", 0x800);
    transfer.Transfer(f04, "f04", 0x800);
    transfer.Transfer(f05, "f05", 0x800);
    transfer.Transfer(f06, "f06", 0x800);
    transfer.Transfer(f07, "f07", 0x800);
    transfer.Transfer(f08, "f08", 0x800);
    transfer.Transfer(f09, "f09", 0x800);
    transfer.Transfer(f10, "f10", 0x800);
    transfer.Transfer(f11, "f11", 0x800);
    transfer.Transfer(f12, "f12", 0x800);
    transfer.Transfer(f13, "f13", 0x800);
    transfer.Transfer(f14, "f14", 0x800);
    transfer.Transfer(f15, "f15", 0x800);
    transfer.Transfer(f16, "f16", 0x800);
    transfer.Transfer(f17, "f17", 0x800);
    transfer.Transfer(f18, "f18", 0x800);
    transfer.Transfer(f19, "f19", 0x800);
  }
};

void ScriptFieldTree(benchmark::State& state) {
  for (auto _ : state) {
    TypeTree tree(kMemTypeTree);
    TypeTreeGenerator generator(tree, 0);
    generator.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptFields(generator, gInstance, gClass, gRecord);
    generator.EndTransfer();
    benchmark::DoNotOptimize(tree.Nodes().size());
  }
  state.SetItemsProcessed(state.iterations());
}

void NativeFieldTree(benchmark::State& state) {
  NativeTwenty object{};
  for (auto _ : state) {
    TypeTree tree(kMemTypeTree);
    TypeTreeGenerator generator(tree, 0);
    generator.Transfer(object, "Base");
    benchmark::DoNotOptimize(tree.Nodes().size());
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "tree of 20 script fields vs the native class's (aim <= 2)", "ScriptFieldTree",
                       "NativeFieldTree");
  RecordAim(reporter, "type tree of a 20-field script class", "<= 2", "ScriptFieldTree", "NativeFieldTree",
            "the native generator on the same fields");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  static const char* const args[] = {"script_field_bench"};
  InitializeTravik(build_paths::kBridgeTestDataDir, build_paths::kBridgeTestDataDir, 1, args);
  MonoManager* manager =
      NewObjectWithLabel<MonoManager>(kMemBaseObject, __FILE__, __LINE__, kMemBaseObject, CreationMode::Register);
  manager->AllocateInstanceID();
  for (const char* name : {"OrvexEngine.dll", "ScriptFieldScripts.dll"}) manager->m_AssemblyNames.push_back(EngineString(name));
  manager->AfterLoad(0);
  gClass = FindScriptingClass("ScriptFieldScripts.dll", "Fields.Tests", "Twenty");
  if (gClass == nullptr) {
    std::fprintf(stderr, "script_field_bench: the script field test assembly did not load\n");
    return 1;
  }
  gInstance = ScriptingObjectNew(gClass);
  ScriptingGCHandle keep = ScriptingGCHandleNew(gInstance);
  gRecord = AcquireScriptCache(gClass, false, nullptr);
  uint8_t reported = 0;
  const ScriptFieldCommandList* list = GetCachedScriptFieldCommands(gRecord, kScriptFieldsTypeTree, reported);
  if (list == nullptr || list->commands.size() != 20) {
    std::fprintf(stderr, "script_field_bench: the twenty fields did not give twenty commands\n");
    return 1;
  }

  for (auto* b : {benchmark::RegisterBenchmark("ScriptFieldTree", ScriptFieldTree),
                  benchmark::RegisterBenchmark("NativeFieldTree", NativeFieldTree)})
    b->Repetitions(5);
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  gRecord->Release();
  ScriptingGCHandleFree(keep);
  DestroySingleObject(manager);
  return result;
}
