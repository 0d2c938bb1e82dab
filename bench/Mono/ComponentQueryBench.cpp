// Component queries and transform-free bindings against the native calls they wrap, in the same run:
//   GetComponent of an engine class through the managed wrapper and its binding (type classification and
//   the wrapper of the match) vs GameObject::QueryComponentByClass on the native object (aim: at most 3x).
// Prints the ratio (median and spread over the repetitions).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "BuildPaths.h"
#include "HierarchyTestSupport.h"
#include "OrvexEngine.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"

namespace {

GameObject* gHolder = nullptr;
ScriptingObjectPtr gHolderWrapper = nullptr;
ScriptingObjectPtr gBehaviourType = nullptr;

void GetComponentThroughBinding(benchmark::State& state) {
  auto* self = static_cast<OrvexEngine_GameObject_o*>(gHolderWrapper);
  auto* type = static_cast<System_Type_o*>(gBehaviourType);
  OrvexEngine_Component_o* result = nullptr;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        OrvexEngine_GameObject_GetComponentFastPath(self, type, reinterpret_cast<intptr_t>(&result + 1), nullptr));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void NativeComponentQuery(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(gHolder);
    benchmark::DoNotOptimize(gHolder->QueryComponentByClass(kClassIDBehaviour));
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "GetComponent through its binding vs the native component query (aim <= 3)",
                       "GetComponentThroughBinding", "NativeComponentQuery");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  static const char* const args[] = {"component_query_bench"};
  InitializeTravik(build_paths::kBridgeTestDataDir, build_paths::kBridgeTestDataDir, 1, args);
  MonoManager* manager =
      NewObjectWithLabel<MonoManager>(kMemBaseObject, __FILE__, __LINE__, kMemBaseObject, CreationMode::Register);
  manager->AllocateInstanceID();
  for (const char* name : {"OrvexEngine.dll", "BridgeEngine.dll", "BridgeScripts.dll"})
    manager->m_AssemblyNames.push_back(EngineString(name));
  manager->AfterLoad(0);
  MonoScript* script = CreateMonoScriptForClass(FindScriptingClass("BridgeScripts.dll", "Bridge.Scripts", "Marked"));
  if (script == nullptr || script->GetClass() == nullptr) {
    std::fprintf(stderr, "component_query_bench: the bridge test assemblies did not load\n");
    return 1;
  }
  // A transform and one script component: the query of Behaviour passes the transform first.
  gHolder = &bridge_test::MakeGameObject("holder");
  auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
  gHolder->AddComponentInternal(behaviour);
  behaviour->SetScript(PPtr<MonoScript>(script));
  gHolderWrapper = GetScriptingWrapperForObject(gHolder);
  gBehaviourType = ScriptingClassGetSystemType(FindScriptingClass("OrvexEngine.dll", "OrvexEngine", "Behaviour"));
  ScriptingGCHandle keepHolder = ScriptingGCHandleNew(gHolderWrapper);
  ScriptingGCHandle keepType = ScriptingGCHandleNew(gBehaviourType);

  for (auto* b : {benchmark::RegisterBenchmark("GetComponentThroughBinding", GetComponentThroughBinding),
                  benchmark::RegisterBenchmark("NativeComponentQuery", NativeComponentQuery)})
    b->Repetitions(5);
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  ScriptingGCHandleFree(keepType);
  ScriptingGCHandleFree(keepHolder);
  DestroyGameObjectHierarchy(*gHolder);
  DestroySingleObject(script);
  DestroySingleObject(manager);
  return result;
}
