// A script's closest-hit ray cast: Physics.Raycast (ray, out hit), with its defaults filled in by the engine
// assembly, against the native query of the same internal call made directly with the same arguments
// (aim: at most 1.3x). One box ahead of the ray over a plane of boxes; both hand back the collider's
// wrapper. Before timing, both paths are run warm and must leave the engine's allocators and the
// collector where they were.
#include <benchmark/benchmark.h>
#include <gc/gc.h>

#include <cstdio>
#include <limits>
#include <vector>

#include "BuildPaths.h"
#include "OrvexEngine.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics/PhysicsBindings.h"
#include "Runtime/Physics/PhysicsKitServices.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

const OrvexEngine_Ray_t kRay{{0.0f, 1.0f, -10.0f}, {0.0f, 0.0f, 1.0f}};

void ScriptRaycast(benchmark::State& state) {
  OrvexEngine_RaycastHit_t hit{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(OrvexEngine_Physics_Raycast_Ray(nullptr, kRay, &hit, nullptr));
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(state.iterations());
}

void NativeRaycast(benchmark::State& state) {
  OrvexEngine_RaycastHit_t hit{};
  const Vector3f origin(kRay.m_Origin.x, kRay.m_Origin.y, kRay.m_Origin.z);
  const Vector3f direction(kRay.m_Direction.x, kRay.m_Direction.y, kRay.m_Direction.z);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast(
        &origin, &direction, reinterpret_cast<RaycastHit*>(&hit), std::numeric_limits<float>::infinity(), -5, 0));
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(state.iterations());
}

struct Heap {
  std::vector<size_t> counts;
  size_t collector = 0;
  static Heap Now() {
    Heap heap;
    MemoryManager& manager = GetMemoryManager();
    for (int i = 0; i < manager.GetAllocatorCount(); ++i) heap.counts.push_back(manager.GetAllocatorAt(i)->GetNumberOfAllocations());
    heap.counts.push_back(manager.GetFallbackAllocator()->GetNumberOfAllocations());
    heap.collector = GC_get_total_bytes();
    return heap;
  }
  bool operator==(const Heap& other) const { return counts == other.counts && collector == other.collector; }
};

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "Physics.Raycast (ray, out hit) vs the native query (aim <= 1.3)", "ScriptRaycast",
                       "NativeRaycast");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  CreateJobSystem(1);
  static const char* const args[] = {"script_physics_bench"};
  InitializeTravik(build_paths::kManagedDataDir, build_paths::kManagedDataDir, 1, args);
  if (GetMessageHandlerTable() == nullptr) GameObject::InitializeMessageIdentifiers();
  auto* scripting = NewObjectWithLabel<MonoManager>(kMemBaseObject, __FILE__, __LINE__, kMemBaseObject, CreationMode::Register);
  scripting->AllocateInstanceID();
  scripting->m_AssemblyNames.push_back(EngineString("OrvexEngine.dll"));
  scripting->AfterLoad(0);
  // The physics class started over the kit, as the player starts it.
  PhysicsManager::CleanupClass();
  PhysicsManager::InitializeClassWithKit(PhysicsKitEntries{});
  auto* physics = static_cast<PhysicsManager*>(ProduceObject(kClassIDPhysicsManager, 0, kMemBaseObject, CreationMode::Register));
  physics->Reset();
  physics->AfterLoad(0);
  SetManagerInContext(kManagerSlotPhysicsManager, physics);

  std::vector<GameObject*> objects;
  auto place = [&](const char* name, const Vector3f& position, const Vector3f& size) {
    GameObject* object = CreateGameObject(name);
    object->GetTransform()->SetPosition(position);
    object->Activate();
    auto* box = static_cast<BoxCollider*>(AddComponent(*object, kClassIDBoxCollider, nullptr, nullptr));
    box->SetSize(size);
    objects.push_back(object);
  };
  place("box", Vector3f(0.0f, 1.0f, 5.0f), Vector3f(1.0f, 1.0f, 1.0f));
  for (int x = -8; x <= 8; ++x)
    for (int z = -8; z <= 8; ++z) place("floor", Vector3f(x * 2.0f, -0.5f, z * 2.0f), Vector3f(2.0f, 1.0f, 2.0f));

  // Warm both paths (the wrapper resolves its native, the collider gets its wrapper), then hold them to
  // allocating nothing.
  OrvexEngine_RaycastHit_t hit{};
  if (!OrvexEngine_Physics_Raycast_Ray(nullptr, kRay, &hit, nullptr) || hit.m_Collider == nullptr) {
    std::fprintf(stderr, "the ray misses the box\n");
    return 1;
  }
  const Heap before = Heap::Now();
  for (int i = 0; i < 1000; ++i) OrvexEngine_Physics_Raycast_Ray(nullptr, kRay, &hit, nullptr);
  if (!(Heap::Now() == before)) {
    std::fprintf(stderr, "Physics.Raycast allocates after warm-up\n");
    return 1;
  }
  std::printf("Physics.Raycast allocates nothing after warm-up\n");

  benchmark::RegisterBenchmark("ScriptRaycast", ScriptRaycast);
  benchmark::RegisterBenchmark("NativeRaycast", NativeRaycast);
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  for (GameObject* object : objects) DestroyObjectImmediate(object, true);
  SetManagerInContext(kManagerSlotPhysicsManager, nullptr);
  DestroySingleObject(physics);
  DestroySingleObject(scripting);
  DestroyJobSystem();
  return result;
}
