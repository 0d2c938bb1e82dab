// A closest-hit raycast among 10,000 static shapes (boxes, spheres and capsules scattered through a
// 200 m cube): through the kit's query with the engine's shape filter, against Bullet's own
// btCollisionWorld::rayTest with its closest-hit callback on the same world (the kit scene's). The same
// 1,024 rays, cycled, for both.
//
// And the manager's all-hits raycast over the same scene, with the kit's and the engine's allocations
// counted after the warm-up: the aim is none.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <atomic>
#include <cstdio>
#include <random>
#include <vector>

#include "Common/RatioReporter.h"
#include "Objects/EngineBenchmarkScope.h"
#include "Physics/CountingKitAllocator.h"
#include "Platform/Physics3D/KitQueries.h"
#include "Platform/Physics3D/KitQueryAccess.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Physics/PhysicsKitServices.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQuery.h"

namespace {

// Builds one scene of random static shapes and a list of rays, then times three queries over it.
// main sets the physics class up again on a foundation that allocates through gCounting, creates
// the manager and fills a QueryWorld, which the benchmarks reach through gWorld. The kit's query
// and Bullet's rayTest cast the same rays into the same collision world, so their ratio shows what
// the kit's layer and the filter add. The manager's raycast reports counters and takes no part in
// the ratio.
constexpr int kShapes = 10000;
constexpr int kRays = 1024;
// Longer than the cube's diagonal of about 346 m, so a ray from any point inside runs out through
// the far side.
constexpr float kReach = 400.0f;

// At file scope because CountingFoundation is handed over as a plain function pointer and can
// carry no state of its own.
CountingKitAllocator gCounting;

// Stands in for the kit's entry point with the same parameters, but ignores the allocator it is
// given and passes gCounting on.
kit3d::Foundation* CountingFoundation(uint32_t version, kit3d::AllocatorCallback&, kit3d::ErrorCallback& errors) {
  return kit3d::CreateFoundation(version, gCounting, errors);
}

struct QueryWorld {
  std::vector<kit3d::RigidStatic*> actors;
  std::vector<Ray> rays;
  PhysicsManager* manager = nullptr;
};
// Points at a local of main, so it is valid only while the benchmarks run.
QueryWorld* gWorld = nullptr;

void BuildWorld(QueryWorld& world) {
  // The fixed seed gives the same scene on each run of one build. The order of the draws is part
  // of the scene: an extra draw anywhere shifts all shapes and rays after it.
  std::mt19937 random(10000);
  std::uniform_real_distribution<float> place(-100.0f, 100.0f), size(0.2f, 1.5f), turn(-1.0f, 1.0f);
  kit3d::Physics* sdk = GetPhysicsSDK();
  kit3d::Scene* scene = GetPhysicsScene();
  for (int i = 0; i < kShapes; ++i) {
    const kit3d::Quat q = [&] {
      // The 1.5 keeps w at 0.5 or more, so the length below cannot be zero and the division holds
      // for any draw.
      const float x = turn(random), y = turn(random), z = turn(random), w = turn(random) + 1.5f;
      const float n = std::sqrt(x * x + y * y + z * z + w * w);
      return kit3d::Quat{x / n, y / n, z / n, w / n};
    }();
    kit3d::RigidStatic* actor = sdk->createRigidStatic({q, {place(random), place(random), place(random)}});
    // The shapes take turns by index: 3,334 boxes, 3,333 spheres and 3,333 capsules. Only the
    // chosen branch draws its sizes, three, one or two of them.
    const kit3d::Geometry geometry = i % 3 == 0   ? kit3d::Geometry::Box({size(random), size(random), size(random)})
                                     : i % 3 == 1 ? kit3d::Geometry::Sphere(size(random))
                                                  : kit3d::Geometry::Capsule(size(random) * 0.5f, size(random));
    actor->createShape(geometry, *GetDefaultKitMaterial(), {});
    scene->addActor(*actor);
    world.actors.push_back(actor);
  }
  for (int i = 0; i < kRays; ++i) {
    const Vector3f from(place(random), place(random), place(random));
    const Vector3f to(place(random), place(random), place(random));
    // Each ray aims from one random point in the cube at another but does not stop there; the
    // queries extend it to kReach.
    world.rays.push_back(Ray(from, Normalize(to - from)));
  }
}

void BM_KitClosestRaycast(benchmark::State& state) {
  kit3d::Scene& scene = *GetPhysicsScene();
  // Every shape the filter accepts counts as a blocking hit, which is what makes this a
  // closest-hit query. The mask has all bits set.
  CastFilter filter(kit3d::QueryHitType::kBlock, 0xFFFFFFFFu, true);
  kit3d::QueryFilterData filterData;
  filterData.flags = kit3d::kQueryStatic | kit3d::kQueryDynamic | kit3d::kQueryPrefilter | kit3d::kQueryPostfilter;
  const uint16_t flags = kit3d::kHitPosition | kit3d::kHitNormal | kit3d::kHitDistance | kit3d::kHitUV;
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& ray = gWorld->rays[i++ % kRays];
    // No buffer for touching hits, so the single blocking hit is all that comes back. It is made
    // anew for each ray so that no earlier hit carries over.
    kit3d::RaycastCallback closest(nullptr, 0);
    kit3d::Raycast(scene, {ray.m_Origin.x, ray.m_Origin.y, ray.m_Origin.z},
                   {ray.m_Direction.x, ray.m_Direction.y, ray.m_Direction.z}, kReach, closest, flags, filterData, &filter);
    hits += closest.hasBlock ? 1 : 0;
    benchmark::DoNotOptimize(closest.block);
  }
  state.SetItemsProcessed(state.iterations());
  // Reported by both closest-hit benchmarks: the shares should agree when they have cast the same
  // rays, which shows that they answer the same question.
  state.counters["hit_share"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_KitClosestRaycast)->Unit(benchmark::kMicrosecond);

void BM_BulletClosestRayTest(benchmark::State& state) {
  btCollisionWorld& world = kit3d::QueryAccess::World(*GetPhysicsScene());
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& ray = gWorld->rays[i++ % kRays];
    const btVector3 from(ray.m_Origin.x, ray.m_Origin.y, ray.m_Origin.z);
    // rayTest wants two end points, so the unit direction is stretched to kReach, the length the
    // kit's query gets as a number.
    const btVector3 to = from + btVector3(ray.m_Direction.x, ray.m_Direction.y, ray.m_Direction.z) * kReach;
    // The callback remembers the nearest hit fraction so far and drops anything beyond it, so
    // reusing one would cut the next ray short.
    btCollisionWorld::ClosestRayResultCallback closest(from, to);
    world.rayTest(from, to, closest);
    hits += closest.hasHit() ? 1 : 0;
    benchmark::DoNotOptimize(closest.m_hitPointWorld);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_share"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_BulletClosestRayTest)->Unit(benchmark::kMicrosecond);

// The engine's allocators' live counts, summed.
int64_t EngineAllocations() {
  MemoryManager& memory = GetMemoryManager();
  int64_t count = memory.GetFallbackAllocator()->GetNumberOfAllocations();
  // The fallback allocator is counted separately above. These are live counts, so a block both
  // allocated and freed between two readings leaves no trace in the difference.
  for (int i = 0; i < memory.GetAllocatorCount(); ++i) count += memory.GetAllocatorAt(i)->GetNumberOfAllocations();
  return count;
}

void BM_ManagerRaycastAll(benchmark::State& state) {
  PhysicsManager& manager = *gWorld->manager;
  // One untimed pass over all the rays, so that buffers which grow with the number of hits do so
  // before the counts are read.
  for (int i = 0; i < kRays; ++i) manager.RaycastAll(gWorld->rays[i], kReach, 0xFFFFFFFFu, 0);
  const uint64_t kitBefore = gCounting.allocations.load();
  const int64_t engineBefore = EngineAllocations();
  size_t i = 0, hits = 0;
  for (auto _ : state) hits += manager.RaycastAll(gWorld->rays[i++ % kRays], kReach, 0xFFFFFFFFu, 0).size();
  state.SetItemsProcessed(state.iterations());
  state.counters["hits_per_ray"] = double(hits) / double(state.iterations());
  // A total over the whole timed loop, not a figure per ray, so even a single allocation shows.
  state.counters["kit_allocations"] = double(gCounting.allocations.load() - kitBefore);
  state.counters["engine_live_allocations_change"] = double(EngineAllocations() - engineBefore);
}
BENCHMARK(BM_ManagerRaycastAll)->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nA closest-hit raycast among %d static shapes, the kit's query over Bullet's rayTest on the same world "
              "(aim: at most 1.2):\n",
              kShapes);
  PrintRatioLine(reporter, "kit raycast vs btCollisionWorld::rayTest", "BM_KitClosestRaycast", "BM_BulletClosestRayTest");
  RecordAim(reporter, "3D closest-hit raycast among 10,000 static shapes", "<= 1.2", "BM_KitClosestRaycast",
            "BM_BulletClosestRayTest", "btCollisionWorld::rayTest (closest-hit callback)");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  CreateJobSystem(1);
  // The physics class again, over the counting allocator.
  PhysicsManager::CleanupClass();
  PhysicsKitEntries kit;
  kit.createFoundation = &CountingFoundation;
  // Must come before the manager is produced, so that what the kit allocates for it goes through
  // gCounting.
  PhysicsManager::InitializeClassWithKit(kit);
  QueryWorld world;
  gWorld = &world;
  world.manager =
      static_cast<PhysicsManager*>(ProduceObject(kClassIDPhysicsManager, 0, kMemBaseObject, CreationMode::Register));
  world.manager->Reset();
  world.manager->AfterLoad(0);
  SetManagerInContext(kManagerSlotPhysicsManager, world.manager);
  // Needs the manager in place, because it asks for the SDK and the scene through the global
  // getters.
  BuildWorld(world);
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  // The actors are released while the manager still exists.
  for (kit3d::RigidStatic* actor : world.actors) actor->release();
  // The slot is emptied before the manager is destroyed, so no lookup can return a dead pointer.
  SetManagerInContext(kManagerSlotPhysicsManager, nullptr);
  DestroySingleObject(world.manager);
  gWorld = nullptr;
  DestroyJobSystem();
  return result;
}
