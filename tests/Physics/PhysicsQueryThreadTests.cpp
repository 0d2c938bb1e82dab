// Queries between steps stepped on workers: 300 spheres falling onto a floor, the step's task run by the
// job system's workers, and after every step a closest-hit ray down each column and an all-hits ray
// along each row from the main thread. The hits do not depend on the number of workers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Physics/PhysicsKitServices.h"
#include "Runtime/Physics/PhysicsQuery.h"

namespace {

using physics_test::DestroyBody;
using physics_test::ReportRecorder;
using physics_test::ScopedJobSystem;
using physics_test::ScopedPhysics;

struct QueryRun {
  std::vector<float> distances;
  std::vector<size_t> rowHits;
};

QueryRun StepAndQuery(int workers) {
  constexpr int kBodies = 300;
  constexpr int kSteps = 120;
  ScopedJobSystem jobs(workers);
  ReportRecorder recorder;
  ScopedPhysics physics;
  kit3d::Physics& sdk = *GetPhysicsSDK();
  kit3d::Scene& scene = *GetPhysicsScene();
  kit3d::RigidStatic* floor = sdk.createRigidStatic({});
  floor->createShape(kit3d::Geometry::Box({40.0f, 0.5f, 40.0f}), *GetDefaultKitMaterial(), {{}, {0.0f, -0.5f, 0.0f}});
  scene.addActor(*floor);
  const std::vector<Rigidbody*> bodies = physics_test::AddTopplingSpheres(kBodies, -1.5f);

  QueryRun run;
  PhysicsManager& manager = *physics.manager;
  for (int step = 0; step < kSteps; ++step) {
    SimulateAndFetch(scene, GetPhysicsKitServices().mainCompletion, 0.02f);
    for (int column = 0; column < 30; ++column) {
      const Vector3f top(static_cast<float>(column % 10) * 1.1f - 5.0f, 20.0f, static_cast<float>(column / 10) * 1.1f - 1.5f);
      RaycastHit hit;
      hit.distance = -1.0f;
      manager.Raycast(Ray(top, Vector3f(0.0f, -1.0f, 0.0f)), hit, 100.0f, 0xFFFFFFFFu, 0);
      run.distances.push_back(hit.distance);
    }
    for (int row = 0; row < 3; ++row) {
      const Vector3f start(-20.0f, 0.5f, static_cast<float>(row) * 1.1f - 1.5f);
      run.rowHits.push_back(manager.RaycastAll(Ray(start, Vector3f(1.0f, 0.0f, 0.0f)), 40.0f, 0xFFFFFFFFu, 0).size());
    }
  }
  for (Rigidbody* body : bodies) DestroyBody(body);
  floor->release();
  return run;
}

TEST(PhysicsQueryThreads, HitsBetweenStepsDoNotDependOnTheWorkerCount) {
  const QueryRun reference = StepAndQuery(0);
  // The rays met the falling bodies: the columns' first hits came down over the steps.
  ASSERT_FALSE(reference.distances.empty());
  EXPECT_LT(reference.distances.front(), reference.distances.back());
  size_t rowHits = 0;
  for (size_t hits : reference.rowHits) rowHits += hits;
  EXPECT_GT(rowHits, 0u);
  const QueryRun run = StepAndQuery(3);
  ASSERT_EQ(run.distances.size(), reference.distances.size());
  EXPECT_EQ(0, std::memcmp(run.distances.data(), reference.distances.data(), run.distances.size() * sizeof(float)));
  EXPECT_EQ(run.rowHits, reference.rowHits);
}

}  // namespace
