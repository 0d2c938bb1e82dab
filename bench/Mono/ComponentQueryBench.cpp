// Component queries and transform-free bindings against the native calls they wrap, in the same run:
//   GetComponent of an engine class through the managed wrapper and its binding (type classification and
//   the wrapper of the match) vs GameObject::QueryComponentByClass on the native object (aim: at most 3x);
//   a world position set through the transform's wrapper and binding vs Transform::SetPosition (aim: at
//   most 2x).
// Prints the ratios (median and spread over the repetitions) and records them in the aims table.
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
#include "Runtime/Objects/Transform/Transform.h"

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

// Two positions in turn, so that no set is skipped as unchanged.
constexpr Vector3f kPositions[2] = {Vector3f(1.0f, 2.0f, 3.0f), Vector3f(1.5f, 2.0f, 3.0f)};
Transform* gTransform = nullptr;
ScriptingObjectPtr gTransformWrapper = nullptr;

void SetPositionThroughBinding(benchmark::State& state) {
  auto* self = static_cast<OrvexEngine_Transform_o*>(gTransformWrapper);
  OrvexEngine_Vector3_t positions[2];
  for (int i = 0; i < 2; ++i) positions[i] = {kPositions[i].x, kPositions[i].y, kPositions[i].z};
  unsigned which = 0;
  for (auto _ : state) {
    OrvexEngine_Transform_INTERNAL_set_position(self, &positions[which ^= 1u], nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void NativeSetPosition(benchmark::State& state) {
  unsigned which = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gTransform);
    gTransform->SetPosition(kPositions[which ^= 1u]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "GetComponent through its binding vs the native component query (aim <= 3)",
                       "GetComponentThroughBinding", "NativeComponentQuery");
  PrintRatioSpreadLine(reporter, "position set through its binding vs Transform::SetPosition (aim <= 2)",
                       "SetPositionThroughBinding", "NativeSetPosition");
  RecordAim(reporter, "GetComponent through its binding", "<= 3", "GetComponentThroughBinding", "NativeComponentQuery",
            "the native component query");
  RecordAim(reporter, "position set through its binding", "<= 2", "SetPositionThroughBinding", "NativeSetPosition",
            "Transform::SetPosition");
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
  // A transform under a parent: the set goes through the parent's inverse, as most positions do.
  GameObject& parent = bridge_test::MakeGameObject("parent");
  gTransform = bridge_test::MakeGameObject("moved", &parent).GetTransform();
  gTransformWrapper = GetScriptingWrapperForObject(gTransform);
  ScriptingGCHandle keepTransform = ScriptingGCHandleNew(gTransformWrapper);
  gBehaviourType = ScriptingClassGetSystemType(FindScriptingClass("OrvexEngine.dll", "OrvexEngine", "Behaviour"));
  ScriptingGCHandle keepHolder = ScriptingGCHandleNew(gHolderWrapper);
  ScriptingGCHandle keepType = ScriptingGCHandleNew(gBehaviourType);

  for (auto* b : {benchmark::RegisterBenchmark("GetComponentThroughBinding", GetComponentThroughBinding),
                  benchmark::RegisterBenchmark("NativeComponentQuery", NativeComponentQuery),
                  benchmark::RegisterBenchmark("SetPositionThroughBinding", SetPositionThroughBinding),
                  benchmark::RegisterBenchmark("NativeSetPosition", NativeSetPosition)})
    b->Repetitions(5);
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  ScriptingGCHandleFree(keepTransform);
  DestroyGameObjectHierarchy(parent);
  ScriptingGCHandleFree(keepType);
  ScriptingGCHandleFree(keepHolder);
  DestroyGameObjectHierarchy(*gHolder);
  DestroySingleObject(script);
  DestroySingleObject(manager);
  return result;
}
