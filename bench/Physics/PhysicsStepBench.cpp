// One step of 1,000 awake spheres: through the kit layer (the scene's one task queued on the job system,
// run by the stepping thread, with the completion task and the fetch) against Bullet's own
// btDiscreteDynamicsWorld stepping the same bodies directly. The kit's allocations per step after the
// warm-up are counted beside it: the aim is none.
//
// And the engine's fixed step over 2,000 spheres resting on a static box (2,000 resting contacts), with
// the kit's pair comparison and the write-back to the Transforms, against Bullet's world stepping the same
// scene directly.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include "Common/RatioReporter.h"
#include "Objects/EngineBenchmarkScope.h"
#include "Physics/CountingKitAllocator.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics/PhysicsKitServices.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"

namespace {

constexpr int kBodies = 1000;
constexpr float kStep = 0.02f;
constexpr int kWarmUpSteps = 200;

using CountingAllocator = CountingKitAllocator;

// The bodies of both worlds: a 10 x 10 x 10 grid of unit spheres 3 m apart, each moving its own way.
btVector3 StartPosition(int i) { return btVector3(float(i % 10) * 3.0f, float(i / 10 % 10) * 3.0f, float(i / 100) * 3.0f); }
btVector3 StartVelocity(int i) { return btVector3(float(i % 7) - 3.0f, float(i % 5) - 2.0f, float(i % 3) - 1.0f); }

void BM_KitStep(benchmark::State& state) {
  CountingAllocator allocator;
  PhysicsKitServices& services = GetPhysicsKitServices();
  kit3d::Foundation* foundation = kit3d::CreateFoundation(kit3d::kKitVersion, allocator, services.errorStream);
  kit3d::TolerancesScale scale;
  kit3d::Physics* physics = kit3d::CreatePhysics(kit3d::kKitVersion, *foundation, scale);
  kit3d::Material* material = physics->createMaterial(0.6f, 0.6f, 0.0f);
  kit3d::SceneDesc desc(scale);
  desc.gravity = {0.0f, 0.0f, 0.0f};
  desc.cpuDispatcher = &services.dispatcher;
  kit3d::Scene* scene = physics->createScene(desc);
  std::vector<kit3d::RigidDynamic*> bodies;
  for (int i = 0; i < kBodies; ++i) {
    const btVector3 p = StartPosition(i), v = StartVelocity(i);
    kit3d::RigidDynamic* body = physics->createRigidDynamic({{}, {p.x(), p.y(), p.z()}});
    body->createShape(kit3d::Geometry::Sphere(0.5f), *material, {});
    kit3d::SetMassAndUpdateInertia(*body, 1.0f, nullptr);
    body->setAngularDamping(0.0f);
    body->setSleepThreshold(0.0f);
    scene->addActor(*body);
    body->setLinearVelocity({v.x(), v.y(), v.z()});
    bodies.push_back(body);
  }
  for (int i = 0; i < kWarmUpSteps; ++i) SimulateAndFetch(*scene, services.mainCompletion, kStep);
  const uint64_t allocationsBefore = allocator.allocations.load();
  const uint64_t bytesBefore = allocator.bytes.load();
  for (auto _ : state) SimulateAndFetch(*scene, services.mainCompletion, kStep);
  const double steps = double(state.iterations());
  state.counters["kit_allocations_per_step"] = double(allocator.allocations.load() - allocationsBefore) / steps;
  state.counters["kit_bytes_per_step"] = double(allocator.bytes.load() - bytesBefore) / steps;
  state.SetItemsProcessed(state.iterations());
  for (kit3d::RigidDynamic* body : bodies) body->release();
  scene->release();
  physics->release();
  foundation->release();
}
BENCHMARK(BM_KitStep)->Unit(benchmark::kMicrosecond);

void BM_BulletWorldStep(benchmark::State& state) {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
  world.setGravity(btVector3(0, 0, 0));
  world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
  btSphereShape sphere(0.5f);
  btVector3 inertia;
  sphere.calculateLocalInertia(1.0f, inertia);
  std::vector<btRigidBody*> bodies;
  for (int i = 0; i < kBodies; ++i) {
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &sphere, inertia);
    info.m_startWorldTransform.setOrigin(StartPosition(i));
    auto* body = new btRigidBody(info);
    body->setLinearVelocity(StartVelocity(i));
    body->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(body);
    bodies.push_back(body);
  }
  for (int i = 0; i < kWarmUpSteps; ++i) world.stepSimulation(kStep, 0);
  for (auto _ : state) world.stepSimulation(kStep, 0);
  state.SetItemsProcessed(state.iterations());
  for (btRigidBody* body : bodies) {
    world.removeRigidBody(body);
    delete body;
  }
}
BENCHMARK(BM_BulletWorldStep)->Unit(benchmark::kMicrosecond);

// The resting scene: 2,000 spheres of radius 0.5 on a 50 x 40 grid 1.5 m apart, resting on a static box
// whose top face is at y = 0.
constexpr int kResting = 2000;
btVector3 RestingPosition(int i) { return btVector3(float(i % 50) * 1.5f - 37.0f, 0.5f, float(i / 50) * 1.5f - 30.0f); }

CountingAllocator* gEngineKitAllocator = nullptr;
kit3d::Foundation* CountingFoundation(uint32_t version, kit3d::AllocatorCallback&, kit3d::ErrorCallback& errors) {
  return kit3d::CreateFoundation(version, *gEngineKitAllocator, errors);
}

void BM_EngineRestingStep(benchmark::State& state) {
  CountingAllocator allocator;
  gEngineKitAllocator = &allocator;
  GameObject::InitializeMessageIdentifiers();
  Rigidbody::InitializeClass();
  Collider::InitializeClass();
  GameObject::InitializeMessageHandlers();
  PhysicsKitEntries kit;
  kit.createFoundation = &CountingFoundation;
  PhysicsManager::InitializeClassWithKit(kit);
  auto* manager = static_cast<PhysicsManager*>(ProduceObject(kClassIDPhysicsManager, 0, kMemBaseObject, CreationMode::Register));
  manager->Reset();
  manager->AfterLoad(0);
  // Resting bodies stay awake, as the peer's do.
  manager->m_SleepThreshold = 0.0f;
  SetManagerInContext(kManagerSlotPhysicsManager, manager);
  std::vector<GameObject*> objects;
  GameObject* floor = CreateGameObject("floor");
  floor->GetTransform()->SetPosition(Vector3f(0.0f, -0.5f, 0.0f));
  floor->Activate();
  static_cast<BoxCollider*>(AddComponent(*floor, kClassIDBoxCollider, nullptr, nullptr))->SetSize(Vector3f(80.0f, 1.0f, 80.0f));
  objects.push_back(floor);
  for (int i = 0; i < kResting; ++i) {
    GameObject* ball = CreateGameObject("ball");
    const btVector3 p = RestingPosition(i);
    ball->GetTransform()->SetPosition(Vector3f(p.x(), p.y(), p.z()));
    ball->Activate();
    AddComponent(*ball, kClassIDRigidbody, nullptr, nullptr);
    AddComponent(*ball, kClassIDSphereCollider, nullptr, nullptr);
    objects.push_back(ball);
  }
  for (int i = 0; i < kWarmUpSteps; ++i) manager->FixedUpdate();
  const uint64_t allocationsBefore = allocator.allocations.load();
  const uint64_t bytesBefore = allocator.bytes.load();
  for (auto _ : state) manager->FixedUpdate();
  const double steps = double(state.iterations());
  state.counters["kit_allocations_per_step"] = double(allocator.allocations.load() - allocationsBefore) / steps;
  state.counters["kit_bytes_per_step"] = double(allocator.bytes.load() - bytesBefore) / steps;
  state.SetItemsProcessed(state.iterations());
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) DestroyObjectImmediate(*it, true);
  SetManagerInContext(kManagerSlotPhysicsManager, nullptr);
  DestroySingleObject(manager);
  PhysicsManager::CleanupClass();
  gEngineKitAllocator = nullptr;
}
BENCHMARK(BM_EngineRestingStep)->Unit(benchmark::kMicrosecond);

void BM_BulletRestingStep(benchmark::State& state) {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
  world.setGravity(btVector3(0, -9.81f, 0));
  world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
  btBoxShape box(btVector3(40.0f, 0.5f, 40.0f));
  box.setMargin(0.0f);
  btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, &box));
  ground.getWorldTransform().setOrigin(btVector3(0, -0.5f, 0));
  world.addRigidBody(&ground);
  btSphereShape sphere(0.5f);
  btVector3 inertia;
  sphere.calculateLocalInertia(1.0f, inertia);
  std::vector<btRigidBody*> bodies;
  for (int i = 0; i < kResting; ++i) {
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &sphere, inertia);
    info.m_startWorldTransform.setOrigin(RestingPosition(i));
    auto* body = new btRigidBody(info);
    body->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(body);
    bodies.push_back(body);
  }
  for (int i = 0; i < kWarmUpSteps; ++i) world.stepSimulation(kStep, 0);
  for (auto _ : state) world.stepSimulation(kStep, 0);
  state.SetItemsProcessed(state.iterations());
  for (btRigidBody* body : bodies) {
    world.removeRigidBody(body);
    delete body;
  }
  world.removeRigidBody(&ground);
}
BENCHMARK(BM_BulletRestingStep)->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nOne step of %d awake bodies, ours over Bullet's world stepped directly (aim: at most 1.2):\n", kBodies);
  PrintRatioLine(reporter, "kit step vs btDiscreteDynamicsWorld", "BM_KitStep", "BM_BulletWorldStep");
  RecordAim(reporter, "3D physics step of 1,000 awake bodies", "<= 1.2", "BM_KitStep", "BM_BulletWorldStep",
            "btDiscreteDynamicsWorld::stepSimulation");
  std::printf("\nThe engine's fixed step over %d resting contacts with write-back, over Bullet's world (aim: at most 1.3):\n",
              kResting);
  PrintRatioLine(reporter, "fixed step vs btDiscreteDynamicsWorld", "BM_EngineRestingStep", "BM_BulletRestingStep");
  RecordAim(reporter, "3D fixed step of 2,000 resting contacts with write-back", "<= 1.3", "BM_EngineRestingStep",
            "BM_BulletRestingStep", "btDiscreteDynamicsWorld::stepSimulation");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  // No workers: the stepping thread runs the step's job itself, as the peer steps on its own thread.
  CreateJobSystem(1);
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  DestroyJobSystem();
  return result;
}
