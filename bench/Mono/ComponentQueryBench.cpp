// Component queries and transform-free bindings against the native calls they wrap, in the same run:
//   GetComponent of an engine class through the managed wrapper and its binding (type classification and
//   the wrapper of the match) vs GameObject::QueryComponentByClass on the native object (aim: at most 3x);
//   a world position set through the transform's wrapper and binding vs Transform::SetPosition (aim: at
//   most 2x); the generic GetComponent<T>() of a game object, as a compiled script calls its shared
//   body with the instance's method record, vs the same native query (aim: at most 3x); reading
//   transform.position through the managed property vs Transform::GetPosition (aim: at most 2x).
// Prints the ratios (median and spread over the repetitions) and records them in the aims table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BridgeBenchSupport.h"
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
#include "TravikApi.h"
#include "vm/GenericMethod.h"
#include "vm/MetadataCache.h"

namespace {

// The record a compiled script passes the shared body of a generic method without parameters for one
// class-type argument.
const MethodInfo* GenericInstanceForClass(TravikClass* owner, const char* name, TravikClass* argument) {
  void* iterator = nullptr;
  while (const MethodInfo* method = travik_class_get_methods(owner, &iterator)) {
    if (std::string(method->name) != name || (method->bits & 1) == 0 || method->parameterCount != 0) continue;
    const TravikType* type = travik_class_get_type(argument);
    return travik::vm::GenericMethod::GetMethod(
        travik::vm::MetadataCache::GetGenericMethod(method, nullptr, travik::vm::MetadataCache::GetGenericInst(&type, 1)));
  }
  return nullptr;
}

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

const MethodInfo* gGetComponentOfBehaviour = nullptr;

void GenericGetComponentFromManagedCode(benchmark::State& state) {
  auto* self = static_cast<OrvexEngine_GameObject_o*>(gHolderWrapper);
  for (auto _ : state) {
    benchmark::DoNotOptimize(OrvexEngine_GameObject_GetComponent_OfT_System_Object(self, gGetComponentOfBehaviour));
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

void ReadPositionInManagedCode(benchmark::State& state) {
  auto* self = static_cast<OrvexEngine_Transform_o*>(gTransformWrapper);
  for (auto _ : state) {
    benchmark::DoNotOptimize(OrvexEngine_Transform_get_position(self, nullptr));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void NativeGetPosition(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(gTransform);
    benchmark::DoNotOptimize(gTransform->GetPosition());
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
  PrintRatioSpreadLine(reporter, "GetComponent<T>() from managed code vs the native component query (aim <= 3)",
                       "GenericGetComponentFromManagedCode", "NativeComponentQuery");
  PrintRatioSpreadLine(reporter, "transform.position read in managed code vs Transform::GetPosition (aim <= 2)",
                       "ReadPositionInManagedCode", "NativeGetPosition");
  RecordAim(reporter, "GetComponent<T>() from managed code", "<= 3", "GenericGetComponentFromManagedCode",
            "NativeComponentQuery", "the native component query");
  RecordAim(reporter, "transform.position read in managed code", "<= 2", "ReadPositionInManagedCode", "NativeGetPosition",
            "Transform::GetPosition");
  RecordAim(reporter, "GetComponent through its binding", "<= 3", "GetComponentThroughBinding", "NativeComponentQuery",
            "the native component query");
  RecordAim(reporter, "position set through its binding", "<= 2", "SetPositionThroughBinding", "NativeSetPosition",
            "Transform::SetPosition");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  static const char* const args[] = {"component_query_bench"};
  MonoManager* manager = StartBridgeScripting(build_paths::kBridgeTestDataDir, args);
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
  gGetComponentOfBehaviour = GenericInstanceForClass(FindScriptingClass("OrvexEngine.dll", "OrvexEngine", "GameObject"),
                                                     "GetComponent", FindScriptingClass("OrvexEngine.dll", "OrvexEngine", "Behaviour"));
  ScriptingGCHandle keepType = ScriptingGCHandleNew(gBehaviourType);

  for (auto* b : {benchmark::RegisterBenchmark("GetComponentThroughBinding", GetComponentThroughBinding),
                  benchmark::RegisterBenchmark("NativeComponentQuery", NativeComponentQuery),
                  benchmark::RegisterBenchmark("SetPositionThroughBinding", SetPositionThroughBinding),
                  benchmark::RegisterBenchmark("NativeSetPosition", NativeSetPosition),
                  benchmark::RegisterBenchmark("GenericGetComponentFromManagedCode", GenericGetComponentFromManagedCode),
                  benchmark::RegisterBenchmark("ReadPositionInManagedCode", ReadPositionInManagedCode),
                  benchmark::RegisterBenchmark("NativeGetPosition", NativeGetPosition)})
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
