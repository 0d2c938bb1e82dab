// The scripting bridge's two hottest paths against what they wrap, in the same run:
//   ScriptingInvocationNoArgs of an empty script method vs a direct call of its generated body (aim: at
//   most 5x: the invocation adds the runtime's invoke entry, its exception slot and the invoker);
//   ScriptingObjectToNative on a live wrapper vs a plain load of the same pointer (aim: at most 3x).
// Prints both as ratios (median and spread over the repetitions).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "BridgeScripts.h"
#include "BuildPaths.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Object.h"

namespace {

MonoManager* gManager = nullptr;
GameObject* gObject = nullptr;
ScriptingObjectPtr gWrapper = nullptr;
ScriptingMethodPtr gEmpty = nullptr;

void InvokeEmpty(benchmark::State& state) {
  ScriptingInvocationNoArgs invocation(gEmpty);
  ScriptingExceptionPtr exception = nullptr;
  for (auto _ : state) benchmark::DoNotOptimize(invocation.Invoke(&exception));
  state.SetItemsProcessed(state.iterations());
}

void CallEmptyDirectly(benchmark::State& state) {
  // Through a pointer the compiler cannot see through, as generated code calls another method's body.
  void (*volatile body)(TravikObject*, const MethodInfo*) = &Bridge_Tests_Calls_Empty;
  for (auto _ : state) {
    body(nullptr, gEmpty);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void ObjectToNative(benchmark::State& state) {
  ScriptingObjectPtr wrapper = gWrapper;
  for (auto _ : state) {
    benchmark::DoNotOptimize(wrapper);
    GameObject* native = ScriptingObjectToNative<GameObject>(wrapper);
    benchmark::DoNotOptimize(native);
  }
  state.SetItemsProcessed(state.iterations());
}

void PlainPointerLoad(benchmark::State& state) {
  ScriptingObjectPtr wrapper = gWrapper;
  for (auto _ : state) {
    benchmark::DoNotOptimize(wrapper);
    void* native = reinterpret_cast<ScriptingObjectWithIntPtrField*>(wrapper)->cachedPtr;
    benchmark::DoNotOptimize(native);
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "ScriptingInvocationNoArgs vs direct body (aim <= 5)", "ScriptingInvocationNoArgs",
                       "DirectGeneratedCall");
  PrintRatioSpreadLine(reporter, "ScriptingObjectToNative vs plain load (aim <= 3)", "ScriptingObjectToNative",
                       "PlainPointerLoad");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  static const char* const args[] = {"scripting_bench"};
  InitializeTravik(build_paths::kBridgeTestDataDir, build_paths::kBridgeTestDataDir, 1, args);
  gManager = NewObjectWithLabel<MonoManager>(kMemBaseObject, __FILE__, __LINE__, kMemBaseObject, CreationMode::Register);
  gManager->AllocateInstanceID();
  gManager->m_AssemblyNames.push_back(EngineString("OrvexEngine.dll"));
  gManager->m_AssemblyNames.push_back(EngineString("BridgeEngine.dll"));
  gManager->m_AssemblyNames.push_back(EngineString("BridgeScripts.dll"));
  gManager->AfterLoad(0);
  gEmpty = FindScriptingMethod("BridgeScripts.dll", "Bridge.Tests", "Calls", "Empty");
  gObject = NewObjectWithLabel<GameObject>(kMemBaseObject, __FILE__, __LINE__, kMemBaseObject, CreationMode::Register);
  gObject->AllocateInstanceID();
  gWrapper = GetScriptingWrapperForObject(gObject);
  if (gEmpty == nullptr || gWrapper == nullptr) {
    std::fprintf(stderr, "scripting_bench: the bridge test assemblies did not load\n");
    return 1;
  }

  for (auto* b : {benchmark::RegisterBenchmark("ScriptingInvocationNoArgs", InvokeEmpty),
                  benchmark::RegisterBenchmark("DirectGeneratedCall", CallEmptyDirectly),
                  benchmark::RegisterBenchmark("ScriptingObjectToNative", ObjectToNative),
                  benchmark::RegisterBenchmark("PlainPointerLoad", PlainPointerLoad)})
    b->Repetitions(5);
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  DestroySingleObject(gObject);
  DestroySingleObject(gManager);
  return result;
}
