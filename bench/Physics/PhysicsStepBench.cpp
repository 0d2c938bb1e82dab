// One step of 1,000 awake spheres: through the kit layer (the scene's one task queued on the job system,
// run by the stepping thread, with the completion task and the fetch) against Bullet's own
// btDiscreteDynamicsWorld stepping the same bodies directly. The kit's allocations per step after the
// warm-up are counted beside it: the aim is none.
//
// And the engine's fixed step over 2,000 spheres resting on a static box (2,000 resting contacts), with
// the kit's pair comparison and the write-back to the Transforms, against Bullet's world stepping the same
// scene directly; beside them the same Bullet step followed by the plainest write-back of every pose to a
// Transform, the least the engine's rules let the fixed step be.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <cmath>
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

// The peer's resting world, stepped by Bullet alone.
struct RestingWorld {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  btBoxShape box{btVector3(40.0f, 0.5f, 40.0f)};
  btRigidBody ground{btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, &box)};
  btSphereShape sphere{0.5f};
  std::vector<btRigidBody*> bodies;

  RestingWorld() {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
    box.setMargin(0.0f);
    ground.getWorldTransform().setOrigin(btVector3(0, -0.5f, 0));
    world.addRigidBody(&ground);
    btVector3 inertia;
    sphere.calculateLocalInertia(1.0f, inertia);
    for (int i = 0; i < kResting; ++i) {
      btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &sphere, inertia);
      info.m_startWorldTransform.setOrigin(RestingPosition(i));
      auto* body = new btRigidBody(info);
      body->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(body);
      bodies.push_back(body);
    }
    for (int i = 0; i < kWarmUpSteps; ++i) world.stepSimulation(kStep, 0);
  }
  ~RestingWorld() {
    for (btRigidBody* body : bodies) {
      world.removeRigidBody(body);
      delete body;
    }
    world.removeRigidBody(&ground);
  }
};

void BM_BulletRestingStep(benchmark::State& state) {
  RestingWorld resting;
  for (auto _ : state) resting.world.stepSimulation(kStep, 0);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BulletRestingStep)->Unit(benchmark::kMicrosecond);

// The least the fixed step can be: Bullet's step of the same world with what the engine's rules add to
// it for bodies nobody listens to, in its plainest form: before each step the engine's damping of the
// angular velocity (v / (1 + 0.05 dt), the default angular drag) and its cap on angular speed, and after
// it each body's pose written to its own Transform with the change notice every Transform write sends
// (the bodies and Transforms in two arrays, the rotation read from the basis once). The engine's
// colliders without a material combine to friction 1 and restitution 0.01, which Bullet's own products
// give here (friction 1, restitution 0.1 on every body); no pair is reported and no body sleeps, so
// neither the pair comparison nor a sleep check is needed. The fixed step's ratio over this
// row is what the engine's step costs beyond its rules.
void DampLikeTheEngine(btDynamicsWorld* world, btScalar dt) {
  btAlignedObjectArray<btRigidBody*>& bodies = static_cast<btDiscreteDynamicsWorld*>(world)->getNonStaticRigidBodies();
  const btScalar damping = 1.0f / (1.0f + 0.05f * dt);
  for (int i = 0; i < bodies.size(); ++i) {
    btVector3 w = bodies[i]->getAngularVelocity() * damping;
    const btScalar speed2 = w.length2();
    if (speed2 > 49.0f) w *= 7.0f / std::sqrt(speed2);
    bodies[i]->setAngularVelocity(w);
  }
}

void BM_BulletRestingStepWithWriteBack(benchmark::State& state) {
  GameObject::InitializeMessageIdentifiers();
  GameObject::InitializeMessageHandlers();
  RestingWorld resting;
  resting.world.setInternalTickCallback(&DampLikeTheEngine, nullptr, true);
  for (btRigidBody* body : resting.bodies) {
    body->setFriction(1.0f);
    body->setRestitution(0.1f);
  }
  resting.ground.setFriction(1.0f);
  resting.ground.setRestitution(0.1f);
  std::vector<GameObject*> objects;
  std::vector<Transform*> transforms;
  for (int i = 0; i < kResting; ++i) {
    GameObject* ball = CreateGameObject("ball");
    const btVector3 p = RestingPosition(i);
    ball->GetTransform()->SetPosition(Vector3f(p.x(), p.y(), p.z()));
    ball->Activate();
    objects.push_back(ball);
    transforms.push_back(ball->GetTransform());
  }
  for (auto _ : state) {
    resting.world.stepSimulation(kStep, 0);
    for (int i = 0; i < kResting; ++i) {
      const btTransform& pose = resting.bodies[size_t(i)]->getWorldTransform();
      btQuaternion q;
      pose.getBasis().getRotation(q);
      const btVector3& p = pose.getOrigin();
      transforms[size_t(i)]->SetPositionAndRotation(Vector3f(p.x(), p.y(), p.z()),
                                                    Quaternionf(q.x(), q.y(), q.z(), q.w()));
    }
  }
  state.SetItemsProcessed(state.iterations());
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) DestroyObjectImmediate(*it, true);
}
BENCHMARK(BM_BulletRestingStepWithWriteBack)->Unit(benchmark::kMicrosecond);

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
  PrintRatioLine(reporter, "Bullet's step and the write-back vs btDiscreteDynamicsWorld (the rules' floor)",
                 "BM_BulletRestingStepWithWriteBack", "BM_BulletRestingStep");
  PrintRatioLine(reporter, "fixed step vs Bullet's step and the write-back", "BM_EngineRestingStep",
                 "BM_BulletRestingStepWithWriteBack");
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
