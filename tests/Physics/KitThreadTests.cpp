// The step does not depend on the number of workers: 500 bodies falling onto a kinematic floor for 200
// steps end in bit-identical poses with 0, 1 and 3 workers, while other kit tasks of the same steps
// allocate through the kit's allocator and report through its error stream from the workers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Physics/PhysicsTestSupport.h"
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

  std::vector<Rigidbody*> bodies;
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
  }

  SimulationRun run;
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
