// The step does not depend on the number of workers: 500 bodies falling onto a kinematic floor for 200
// steps end in bit-identical poses with 0, 1 and 3 workers, while other kit tasks of the same steps
// allocate through the kit's allocator and report through its error stream from the workers. Convex
// hulls fall among them onto a triangle-mesh ramp, and character controllers walk into the heap between
// the steps.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Physics/PhysicsTestSupport.h"
#include "Platform/Physics3D/KitController.h"
#include "Platform/Physics3D/KitMeshes.h"
#include "Runtime/Physics/MemoryStream.h"
#include "Runtime/Physics/PhysicsKitServices.h"

namespace {

using physics_test::AddBody;
using physics_test::DestroyBody;
using physics_test::ReportRecorder;
using physics_test::ScopedJobSystem;
using physics_test::ScopedPhysics;

// A kit task beside the step: some kit memory and two kit reports, one of them dropped by its code.
class ServiceTask final : public kit3d::LightCpuTask {
 public:
  void run() override {
    PhysicsKitServices& services = GetPhysicsKitServices();
    auto* block = static_cast<uint32_t*>(services.allocator.allocate(256, "test", __FILE__, __LINE__));
    for (int i = 0; i < 64; ++i) block[i] = static_cast<uint32_t>(i * m_Step);
    services.allocator.deallocate(block);
    services.errorStream.reportError(kit3d::kPerfWarning, "dropped", __FILE__, __LINE__);
    if (m_Step % 50 == 0) services.errorStream.reportError(kit3d::kInvalidParameter, "from a kit task", __FILE__, __LINE__);
  }
  const char* getName() const override { return "service"; }
  void Arm(kit3d::TaskManager& tm, kit3d::LightCpuTask& completion, int step) {
    m_Step = step;
    setContinuation(tm, &completion);
  }

 private:
  int m_Step = 0;
};

struct SimulationRun {
  std::vector<kit3d::Pose> poses;
  int taskReports = 0;
};

SimulationRun Simulate(int workers) {
  constexpr int kBodies = 500;
  constexpr int kSteps = 200;
  ScopedJobSystem jobs(workers);
  ReportRecorder recorder;
  ScopedPhysics physics;
  kit3d::Physics& sdk = *GetPhysicsSDK();
  kit3d::Scene& scene = *GetPhysicsScene();
  kit3d::RigidDynamic* floor = sdk.createRigidDynamic({});
  floor->setRigidBodyFlag(kit3d::kRigidBodyKinematic, true);
  floor->createShape(kit3d::Geometry::Box({40.0f, 0.5f, 40.0f}), *GetDefaultKitMaterial(), {{}, {0.0f, -0.5f, 0.0f}});
  scene.addActor(*floor);

  // A triangle-mesh ramp beside the floor and cube hulls dropped onto it.
  const kit3d::Cooking cooking{kit3d::CookingParams{}};
  const kit3d::Vec3 ramp[] = {{6, 0, -4}, {12, 3, -4}, {6, 0, 4}, {12, 3, 4}};
  const uint16_t rampTriangles[] = {0, 2, 1, 1, 2, 3};
  kit3d::TriangleMeshDesc rampDesc;
  rampDesc.points = {4, sizeof(kit3d::Vec3), ramp};
  rampDesc.triangles = {2, 6, rampTriangles};
  rampDesc.flags = kit3d::kMesh16BitIndices;
  MemoryStream rampBytes(nullptr, 0);
  EXPECT_TRUE(cooking.cookTriangleMesh(rampDesc, rampBytes));
  kit3d::TriangleMesh* rampMesh = kit3d::CreateTriangleMesh(sdk, rampBytes);
  kit3d::RigidStatic* rampActor = sdk.createRigidStatic({});
  rampActor->createShape(kit3d::Geometry::Triangles(rampMesh, {1, 1, 1}), *GetDefaultKitMaterial(), {});
  scene.addActor(*rampActor);
  rampMesh->release();
  kit3d::Vec3 corners[8];
  for (int i = 0; i < 8; ++i) corners[i] = {i & 1 ? 0.3f : -0.3f, i & 2 ? 0.3f : -0.3f, i & 4 ? 0.3f : -0.3f};
  kit3d::ConvexMeshDesc hullDesc;
  hullDesc.points = {8, sizeof(kit3d::Vec3), corners};
  hullDesc.flags = kit3d::kConvexComputeConvex;
  MemoryStream hullBytes(nullptr, 0);
  EXPECT_TRUE(cooking.cookConvexMesh(hullDesc, hullBytes));
  kit3d::ConvexMesh* hull = kit3d::CreateConvexMesh(sdk, hullBytes);
  kit3d::ControllerManager* controllers = kit3d::CreateControllerManager(scene);
  std::vector<kit3d::Controller*> walkers;
  for (int i = 0; i < 3; ++i) {
    kit3d::CapsuleControllerDesc desc;
    desc.position = {-8.0, 1.2, -2.0 + 2.0 * i};
    desc.contactOffset = 0.05f;
    desc.stepOffset = 0.3f;
    desc.radius = 0.4f;
    desc.height = 1.0f;
    desc.material = GetDefaultKitMaterial();
    walkers.push_back(controllers->createController(desc));
  }

  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < 30; ++i) {
    Rigidbody* body = AddBody("hull", Vector3f(7.0f + 0.2f * static_cast<float>(i % 5), 4.0f + static_cast<float>(i / 5),
                                               -2.0f + 0.9f * static_cast<float>(i % 5)));
    body->GetActor()->createShape(kit3d::Geometry::Convex(hull, {1, 1, 1}), *GetDefaultKitMaterial(), {});
    body->UpdateMassDistribution();
    bodies.push_back(body);
  }
  hull->release();
  for (int i = 0; i < kBodies; ++i) {
    // Columns of ten, each sphere a little off the one below so the stacks topple into each other.
    const float x = static_cast<float>(i / 10 % 10) * 1.1f - 5.0f + 0.01f * static_cast<float>(i % 7);
    const float z = static_cast<float>(i / 100) * 1.1f - 2.5f;
    const float y = 0.6f + static_cast<float>(i % 10) * 1.05f;
    Rigidbody* body = AddBody("sphere", Vector3f(x, y, z));
    body->GetActor()->createShape(kit3d::Geometry::Sphere(0.5f), *GetDefaultKitMaterial(), {});
    body->UpdateMassDistribution();
    body->SetVelocity(Vector3f(0.1f * static_cast<float>(i % 3), 0.0f, -0.05f * static_cast<float>(i % 5)));
    bodies.push_back(body);
  }

  PhysicsKitServices& services = GetPhysicsKitServices();
  CompletionTask& completion = services.mainCompletion;
  ServiceTask service;
  for (int step = 0; step < kSteps; ++step) {
    completion.Prepare(scene);
    scene.simulate(0.02f, &completion);
    service.Arm(*scene.getTaskManager(), completion, step);
    service.removeReference();
    completion.removeReference();
    while (!completion.IsDone()) ExecuteOneJob();
    scene.fetchResults(true);
    for (kit3d::Controller* walker : walkers) walker->move({0.05f, -0.1f, 0.0f}, 0.001f, 0.02f, kit3d::ControllerFilters{});
  }

  SimulationRun run;
  for (kit3d::Controller* walker : walkers) {
    const kit3d::ExtendedVec3 p = walker->getPosition();
    run.poses.push_back({{}, {float(p.x), float(p.y), float(p.z)}});
  }
  controllers->release();
  rampActor->release();
  for (Rigidbody* body : bodies) {
    run.poses.push_back(body->GetActor()->getGlobalPose());
    DestroyBody(body);
  }
  floor->release();
  run.taskReports = recorder.Count("from a kit task");
  EXPECT_EQ(recorder.Count("dropped"), 0);
  return run;
}

TEST(PhysicsDeterminism, PosesDoNotDependOnTheWorkerCount) {
  const SimulationRun reference = Simulate(0);
  EXPECT_EQ(reference.taskReports, 4);
  // The bodies really moved and met: not all of them still where they started.
  int fallen = 0;
  for (const kit3d::Pose& pose : reference.poses) fallen += pose.p.y < 0.59f ? 1 : 0;
  EXPECT_GT(fallen, 0);
  // The walkers (first) went forward, and the hulls (next) came down onto the ramp below their start.
  ASSERT_GT(reference.poses.size(), 33u);
  for (int i = 0; i < 3; ++i) EXPECT_GT(reference.poses[i].p.x, -7.0f) << "walker " << i;
  for (int i = 3; i < 33; ++i) EXPECT_LT(reference.poses[i].p.y, 3.9f) << "hull " << i - 3;
  for (int workers : {1, 3}) {
    const SimulationRun run = Simulate(workers);
    EXPECT_EQ(run.taskReports, 4) << workers << " workers";
    ASSERT_EQ(run.poses.size(), reference.poses.size());
    for (size_t i = 0; i < run.poses.size(); ++i)
      ASSERT_EQ(std::memcmp(&run.poses[i], &reference.poses[i], sizeof(kit3d::Pose)), 0)
          << "body " << i << " with " << workers << " workers: y " << run.poses[i].p.y << " against "
          << reference.poses[i].p.y;
  }
}

}  // namespace
