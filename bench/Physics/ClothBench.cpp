// One frame of a 32 x 32 cloth (1,024 particles, two triangles a cell) fixed along one edge and hanging
// under gravity, 10 solver iterations a frame: through the kit's cloth scene, against Bullet's soft-body
// world stepping a patch of as many nodes (structural and diagonal links, the same edge pinned) with 10
// position iterations. The kit's iterations are substeps (each integrates and then projects the fabric's
// edges and tethers once); Bullet integrates once and projects its links ten times.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include "Common/RatioReporter.h"
#include "Objects/EngineBenchmarkScope.h"
#include "Physics/CountingKitAllocator.h"
#include "Platform/Physics3D/KitCloth.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Physics/PhysicsKitServices.h"

namespace {

constexpr int kSide = 32;
constexpr float kSpacing = 0.05f;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kIterations = 10;
constexpr int kWarmUpFrames = 60;

// Ends a frame's cloth step: the stepping thread runs the cloths' tasks itself until this one ran.
class Done final : public kit3d::LightCpuTask {
 public:
  void run() override {}
  const char* getName() const override { return "done"; }
  // The dispatcher's last touch of a task is its release: the waiter may drop the task once it is seen.
  void release() override { done.store(true, std::memory_order_release); }
  void Prepare(kit3d::TaskManager* tm) {
    done.store(false, std::memory_order_relaxed);
    reset(tm, nullptr, 1);
  }
  std::atomic<bool> done{false};
};

void Step(kit3d::ClothScene& scene, Done& completion) {
  completion.Prepare(scene.getTaskManager());
  scene.simulate(kFrame, &completion);
  completion.removeReference();
  while (!completion.done.load(std::memory_order_acquire)) ExecuteOneJob();
  scene.fetchResults(true);
}

void BM_KitClothFrame(benchmark::State& state) {
  CountingKitAllocator allocator;
  PhysicsKitServices& services = GetPhysicsKitServices();
  kit3d::Foundation* foundation = kit3d::CreateFoundation(kit3d::kKitVersion, allocator, services.errorStream);
  kit3d::TolerancesScale scale;
  kit3d::Physics* physics = kit3d::CreatePhysics(kit3d::kKitVersion, *foundation, scale);
  kit3d::ClothScene* scene = kit3d::CreateClothScene(*physics, services.dispatcher, {0.0f, -9.81f, 0.0f});
  std::vector<kit3d::ClothParticle> particles;
  for (int z = 0; z < kSide; ++z)
    for (int x = 0; x < kSide; ++x) particles.push_back({{x * kSpacing, 0.0f, z * kSpacing}, z == 0 ? 0.0f : 1.0f});
  std::vector<uint16_t> triangles;
  for (int z = 0; z + 1 < kSide; ++z)
    for (int x = 0; x + 1 < kSide; ++x) {
      const uint16_t a = static_cast<uint16_t>(z * kSide + x), b = a + 1, c = a + kSide, d = c + 1;
      triangles.insert(triangles.end(), {a, b, c, b, d, c});
    }
  const kit3d::ClothMeshDesc desc{particles.data(), static_cast<uint32_t>(particles.size()), triangles.data(),
                                  static_cast<uint32_t>(triangles.size() / 3)};
  kit3d::ClothFabric* fabric = kit3d::ClothFabricCreate(*physics, desc, {0.0f, -1.0f, 0.0f}, true);
  kit3d::Cloth* cloth = kit3d::CreateCloth(*physics, {}, *fabric, particles.data());
  cloth->setSolverFrequency(static_cast<float>(kIterations) / kFrame);
  scene->addCloth(*cloth);
  Done completion;
  for (int i = 0; i < kWarmUpFrames; ++i) Step(*scene, completion);
  for (auto _ : state) Step(*scene, completion);
  state.SetItemsProcessed(state.iterations());
  scene->release();
  cloth->release();
  fabric->release();
  physics->release();
  foundation->release();
}
BENCHMARK(BM_KitClothFrame)->Unit(benchmark::kMicrosecond);

void BM_BulletSoftBodyFrame(benchmark::State& state) {
  btSoftBodyRigidBodyCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btSoftRigidDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
  world.setGravity(btVector3(0, -9.81f, 0));
  btSoftBodyWorldInfo& info = world.getWorldInfo();
  info.m_gravity = btVector3(0, -9.81f, 0);
  info.m_sparsesdf.Initialize();
  const float far = (kSide - 1) * kSpacing;
  // Nodes row by row from the first corner along x, as the kit's particles.
  btSoftBody* patch = btSoftBodyHelpers::CreatePatch(info, btVector3(0, 0, 0), btVector3(far, 0, 0), btVector3(0, 0, far),
                                                     btVector3(far, 0, far), kSide, kSide, 0, true);
  patch->m_cfg.piterations = kIterations;
  patch->setTotalMass(static_cast<btScalar>(kSide * kSide));
  for (int x = 0; x < kSide; ++x) patch->setMass(x, 0.0f);
  patch->setActivationState(DISABLE_DEACTIVATION);
  world.addSoftBody(patch);
  for (int i = 0; i < kWarmUpFrames; ++i) world.stepSimulation(kFrame, 0);
  for (auto _ : state) world.stepSimulation(kFrame, 0);
  state.SetItemsProcessed(state.iterations());
  world.removeSoftBody(patch);
  delete patch;
}
BENCHMARK(BM_BulletSoftBodyFrame)->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nOne frame of a %d-particle cloth, ours over Bullet's soft-body world (aim: at most 1.5):\n",
              kSide * kSide);
  PrintRatioLine(reporter, "kit cloth vs btSoftBody patch", "BM_KitClothFrame", "BM_BulletSoftBodyFrame");
  RecordAim(reporter, "cloth frame of 1,024 particles", "<= 1.5", "BM_KitClothFrame", "BM_BulletSoftBodyFrame",
            "btSoftRigidDynamicsWorld::stepSimulation with a btSoftBody patch");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  // No workers: the stepping thread runs the cloth's task itself, as the peer steps on its own thread.
  CreateJobSystem(1);
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  DestroyJobSystem();
  return result;
}
