// The 2D step runs on the main thread while the 3D physics kit's step runs as jobs on three workers: the
// 2D world, its write-back and its contact reports share the engine's memory and object layers with the
// kit's tasks, and the main thread helps with the kit's jobs only once its own step is done.
#include <gtest/gtest.h>

#include <vector>

#include "Physics/PhysicsTestSupport.h"
#include "Physics2DTestSupport.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Physics/PhysicsKitServices.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"

namespace {

using Physics2DThreadTest = physics2d_test::SceneTest;

TEST_F(Physics2DThreadTest, TheMainThreadStepsBesideTheKitsJobsOnThreeWorkers) {
  physics_test::ScopedJobSystem jobs(3);
  ASSERT_EQ(GetJobWorkerThreadCount(), 3);
  physics_test::ScopedPhysics physics;
  kit3d::Physics& sdk = *GetPhysicsSDK();
  kit3d::Scene& scene = *GetPhysicsScene();
  kit3d::RigidDynamic* floor = sdk.createRigidDynamic({});
  floor->setRigidBodyFlag(kit3d::kRigidBodyKinematic, true);
  floor->createShape(kit3d::Geometry::Box({20.0f, 0.5f, 20.0f}), *GetDefaultKitMaterial(), {{}, {0.0f, -0.5f, 0.0f}});
  scene.addActor(*floor);
  std::vector<Rigidbody*> spheres;
  for (int i = 0; i < 100; ++i) {
    Rigidbody* body = physics_test::AddBody("sphere", Vector3f(static_cast<float>(i % 10) * 1.1f - 5.0f,
                                                               0.6f + static_cast<float>(i / 10) * 1.05f, 0.0f));
    body->GetActor()->createShape(kit3d::Geometry::Sphere(0.5f), *GetDefaultKitMaterial(), {});
    body->UpdateMassDistribution();
    spheres.push_back(body);
  }

  // 2D bodies that fall onto a ground collider and report their contacts.
  GameObject& ground = MakeObject("ground", Vector3f(0.0f, -1.0f, 0.0f));
  ground.Activate();
  AddCollider(ground, [](TestBoxCollider2D& c) { c.m_HalfExtents = Vector2f(50.0f, 0.5f); });
  for (int i = 0; i < 20; ++i) {
    Rigidbody2D& body = MakeBody("body", [&](Rigidbody2D& b) {
      b.GetGameObject().GetTransform()->SetPosition(Vector3f(1.5f * static_cast<float>(i) - 15.0f, 0.5f, 0.0f));
    });
    AddCollider(body.GetGameObject());
  }

  CompletionTask& completion = GetPhysicsKitServices().mainCompletion;
  for (int step = 0; step < 60; ++step) {
    completion.Prepare(scene);
    scene.simulate(0.02f, &completion);
    completion.removeReference();
    // The kit's tasks run on the workers meanwhile.
    GetPhysics2DManager()->FixedUpdate();
    while (!completion.IsDone()) ExecuteOneJob();
    scene.fetchResults(true);
  }
  // Both worlds moved: the 2D bodies came to rest on their ground and said so, the spheres fell.
  EXPECT_GT(GetPhysics2DWorld()->GetListener()->GetPairs().size(), 0u);
  int fallen = 0;
  for (Rigidbody* sphere : spheres) {
    fallen += sphere->GetActor()->getGlobalPose().p.y < 0.59f ? 1 : 0;
    physics_test::DestroyBody(sphere);
  }
  EXPECT_GT(fallen, 0);
  floor->release();
}

}  // namespace
