// The joints do not make the step depend on the number of workers: 22 ragdolls (242 bodies, 220 joints,
// the limbs colliding) struck by the same seeded impulses end in bit-identical poses with 0, 1 and 3
// workers.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Physics/PhysicsTestSupport.h"
#include "Physics/RagdollSupport.h"

namespace joint_thread_test {

using physics_test::ReportRecorder;
using physics_test::ScopedJobSystem;
using physics_test::ScopedPhysics;

// Builds the whole scene anew on each call and returns the final poses in creation order, ragdoll
// by ragdoll, so two results can be compared index by index.
std::vector<kit3d::Pose> Simulate(int workers) {
  // Declared before the physics, so it is destroyed after it: the workers outlive the scene that
  // uses them.
  ScopedJobSystem jobs(workers);
  ReportRecorder recorder;
  ScopedPhysics physics;
  std::vector<int32_t> objects;
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < 22; ++i) {
    // Six ragdolls to a row: i = 21 stands at x = 3 * 2.5 = 7.5, z = 3 * 2 = 6.
    const physics_test::Ragdoll ragdoll =
        physics_test::BuildRagdoll(Vector3f(static_cast<float>(i % 6) * 2.5f, 0.0f, static_cast<float>(i / 6) * 2.0f), true, objects);
    for (GameObject* part : ragdoll.parts) bodies.push_back(part->QueryComponent<Rigidbody>());
    for (const CharacterJoint* joint : ragdoll.joints) EXPECT_NE(joint->GetKitJoint(), nullptr);
  }
  // Reseeded on each call, so every run draws the same bodies and impulses.
  std::mt19937 random(22);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<size_t> which(0, bodies.size() - 1);
  for (int step = 0; step < 120; ++step) {
    for (int k = 0; k < 4; ++k) bodies[which(random)]->AddForce(Vector3f(unit(random), unit(random), unit(random)) * 3.0f, 1);
    physics.manager->FixedUpdate();
  }
  std::vector<kit3d::Pose> poses;
  for (Rigidbody* body : bodies) poses.push_back(body->GetActor()->getGlobalPose());
  // Newest first; an id that no longer resolves to an object is skipped.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    if (GameObject* gameObject = PPtr<GameObject>(*it).Get()) DestroyObjectImmediate(gameObject, true);
  EXPECT_EQ(kit3d::GetLiveJointCount(), 0u);
  return poses;
}

TEST(JointThreads, RagdollPosesDoNotDependOnTheWorkers) {
  const std::vector<kit3d::Pose> alone = Simulate(0);
  // 22 ragdolls of 11 bodies; an empty result would otherwise compare equal.
  ASSERT_EQ(alone.size(), 242u);
  for (int workers : {1, 3}) {
    const std::vector<kit3d::Pose> other = Simulate(workers);
    ASSERT_EQ(other.size(), alone.size());
    // Compares bytes, so even 0.0 against -0.0 fails.
    EXPECT_EQ(std::memcmp(other.data(), alone.data(), alone.size() * sizeof(kit3d::Pose)), 0) << workers << " workers";
  }
}

}  // namespace joint_thread_test
