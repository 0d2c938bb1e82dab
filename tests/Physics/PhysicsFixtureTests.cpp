// The stored forms of the physics manager, rigid bodies, colliders, physic materials and character joints, as an independent
// Python writer lays them out: transfer version 2 without stored trees, and versions 1 and 2 under stored
// trees through the matching reader, each in both byte orders.
#include <gtest/gtest.h>

#include <string>

#include "Files/FilesTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "BuildPaths.h"

namespace {

using files_test::PersistentManagerTest;

// Runs a Python writer into the test folder, loads the objects it stored through the persistent
// manager, and compares each field with the value the writer put there. FixtureFiles owns the
// files and the lookup by file name and local ID; the two derived fixtures add a working kit or
// one whose foundation cannot be made. Their physics members are built in the fixture's
// constructor, before SetUp writes files and before a test loads one, so a loaded object meets the
// kit state its test expects. The tests that loop over several files destroy the loaded objects
// after each one, so every file starts afresh.
class FixtureFiles : public PersistentManagerTest {
 protected:
  void SetUp() override {
    PersistentManagerTest::SetUp();
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    // The folder is quoted so that a space in its path does not split it into two arguments.
    const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir +
                                "/Physics/physics_writer.py '" + m_Folder + "'";
    // A fatal failure in SetUp keeps googletest from running the test body, so a writer that exits
    // with an error shows up here and not as a row of null objects later.
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // The file and local ID are mapped to an instance ID, and PPtr::Get resolves that to the object.
  // Asking for the same pair again leads to the same instance ID, which the cloth checks rely on
  // when they compare references.
  template <class T>
  T* Load(const std::string& name, int64_t localID) {
    return PPtr<T>(GetPersistentManager().InstanceIDFromPathAndLocalID(PathOf(name.c_str()).c_str(), localID)).Get();
  }
};

class PhysicsFixture : public FixtureFiles {
 protected:
  // Declared before physics, so it is made first and outlives it; physics is torn down while jobs
  // can still run.
  physics_test::ScopedJobSystem m_Jobs{0};
  physics_test::ScopedPhysics m_Physics;
};

TEST_F(PhysicsFixture, TheCurrentLayoutLoadsInBothByteOrders) {
  // One list of expectations serves all four files, so a field that is swapped wrongly in one byte
  // order, or matched wrongly under stored trees, fails with that file's name.
  for (const char* name : {"physics-v2-le", "physics-v2-be", "physics-v2t-le", "physics-v2t-be"}) {
    // A new recorder for each file keeps the count of contact offset reports below at one per
    // file.
    physics_test::ReportRecorder recorder;
    const std::string file = name;
    PhysicsManager* manager = Load<PhysicsManager>(file, 1);
    ASSERT_NE(manager, nullptr) << name;
    EXPECT_EQ(manager->GetGravity(), Vector3f(1, -2, 3)) << name;
    EXPECT_EQ(manager->GetBounceThreshold(), 1.5f) << name;
    EXPECT_EQ(manager->GetSleepThreshold(), 0.25f) << name;
    // Equality is exact even for 0.02f, which has no exact binary form: the loaded value must be
    // the very same 32-bit float, with no rounding on the way.
    EXPECT_EQ(manager->GetDefaultContactOffset(), 0.02f) << name;
    EXPECT_EQ(manager->GetSolverIterationCount(), 12) << name;
    EXPECT_FALSE(manager->GetQueriesHitTriggers()) << name;
    EXPECT_TRUE(manager->GetEnableAdaptiveForce()) << name;
    // Four rows are stored and four come back, not padded to 32. Row 0 is 0xFFFFFFFB, all bits but
    // bit 2, which is why layers 0 and 2 ignore each other in the next check.
    EXPECT_EQ(manager->GetLayerCollisionMatrix(), (std::vector<uint32_t>{0xFFFFFFFB, 0xFFFFFFFF, 0x0000FFFF, 0x80000000}))
        << name;
    EXPECT_TRUE(manager->GetIgnoreLayerCollision(0, 2)) << name;

    // Solver count 0 and contact offset 0, then 250.
    PhysicsManager* low = Load<PhysicsManager>(file, 2);
    ASSERT_NE(low, nullptr) << name;
    // The solver count is raised silently to its lower bound of 1, while a zero contact offset is
    // refused with a report and the default of 0.01 stays in place.
    EXPECT_EQ(low->GetSolverIterationCount(), 1) << name;
    EXPECT_EQ(low->GetDefaultContactOffset(), 0.01f) << name;
    EXPECT_EQ(recorder.Count("The default contact offset must be greater than zero"), 1) << name;
    PhysicsManager* high = Load<PhysicsManager>(file, 3);
    ASSERT_NE(high, nullptr) << name;
    // The upper bound of the solver count: 250 is brought down to 100.
    EXPECT_EQ(high->GetSolverIterationCount(), 100) << name;

    Rigidbody* body = Load<Rigidbody>(file, 4);
    ASSERT_NE(body, nullptr) << name;
    EXPECT_EQ(body->GetStoredMass(), 2.5f) << name;
    EXPECT_EQ(body->GetDrag(), 0.5f) << name;
    EXPECT_EQ(body->GetAngularDrag(), 0.25f) << name;
    EXPECT_FALSE(body->GetUseGravity()) << name;
    EXPECT_TRUE(body->GetIsKinematic()) << name;
    EXPECT_EQ(body->GetInterpolation(), 2) << name;
    // 0x26 has bits 1, 2 and 5 set; an uneven pattern like this would not survive a reader that
    // turned the mask into a plain yes or no.
    EXPECT_EQ(body->GetConstraints(), 0x26) << name;
    EXPECT_EQ(body->GetCollisionDetectionMode(), 1) << name;
    Rigidbody* light = Load<Rigidbody>(file, 5);
    ASSERT_NE(light, nullptr) << name;
    // Loading keeps the stored zero as it is. The correction to 1e-7 belongs to CheckConsistency,
    // so the mass is read once before that call and once after it.
    EXPECT_EQ(light->GetStoredMass(), 0.0f) << name;
    light->CheckConsistency();
    EXPECT_EQ(light->GetStoredMass(), 1e-7f) << name;

    BoxCollider* box = Load<BoxCollider>(file, 6);
    ASSERT_NE(box, nullptr) << name;
    EXPECT_EQ(box->GetSize(), Vector3f(1, 2, 3)) << name;
    EXPECT_EQ(box->GetCenter(), Vector3f(0.5f, -1, 2)) << name;
    EXPECT_TRUE(box->GetIsTrigger()) << name;
    EXPECT_TRUE(box->GetEnabled()) << name;
    SphereCollider* sphere = Load<SphereCollider>(file, 7);
    ASSERT_NE(sphere, nullptr) << name;
    EXPECT_EQ(sphere->GetRadius(), 1.25f) << name;
    EXPECT_EQ(sphere->GetCenter(), Vector3f(0, 1, 0)) << name;
    EXPECT_FALSE(sphere->GetIsTrigger()) << name;
    EXPECT_FALSE(sphere->GetEnabled()) << name;
    CapsuleCollider* capsule = Load<CapsuleCollider>(file, 8);
    ASSERT_NE(capsule, nullptr) << name;
    EXPECT_EQ(capsule->GetRadius(), 0.3f) << name;
    EXPECT_EQ(capsule->GetHeight(), 2.5f) << name;
    EXPECT_EQ(capsule->GetDirection(), 2) << name;
    EXPECT_EQ(capsule->GetCenter(), Vector3f(1, 0, 0)) << name;
    EXPECT_TRUE(capsule->GetIsTrigger()) << name;
    // Without a game object a loaded collider has no shape.
    EXPECT_EQ(capsule->GetShape(), nullptr) << name;
    PhysicMaterial* material = Load<PhysicMaterial>(file, 9);
    ASSERT_NE(material, nullptr) << name;
    EXPECT_EQ(std::string(material->GetName()), "Rubber") << name;
    EXPECT_EQ(material->m_DynamicFriction, 0.25f) << name;
    EXPECT_EQ(material->m_StaticFriction, 0.75f) << name;
    // The stored 1.5 stays in the field although it is out of the kit's range; the kit material
    // checked below holds 1.0.
    EXPECT_EQ(material->m_Bounciness, 1.5f) << name;
    EXPECT_EQ(material->m_FrictionCombine, 2) << name;
    EXPECT_EQ(material->m_BounceCombine, 3) << name;
    // Unlike a collider's shape, the kit material exists straight after loading, because it does
    // not depend on a game object.
    ASSERT_NE(material->GetKitMaterial(), nullptr) << name;
    EXPECT_EQ(material->GetKitMaterial()->getRestitution(), 1.0f) << name;
    CharacterController* controller = Load<CharacterController>(file, 10);
    ASSERT_NE(controller, nullptr) << name;
    EXPECT_EQ(controller->GetHeight(), 1.8f) << name;
    EXPECT_EQ(controller->GetRadius(), 0.4f) << name;
    EXPECT_EQ(controller->GetSlopeLimit(), 50.0f) << name;
    EXPECT_EQ(controller->GetStepOffset(), 0.25f) << name;
    EXPECT_EQ(controller->GetSkinWidth(), 0.05f) << name;
    EXPECT_EQ(controller->GetMinMoveDistance(), 0.002f) << name;
    EXPECT_EQ(controller->GetCenter(), Vector3f(0, 0.9f, 0)) << name;
    EXPECT_FALSE(controller->GetIsTrigger()) << name;
    // Loading fills the settings without making a kit controller.
    EXPECT_EQ(controller->GetKitController(), nullptr) << name;
    CharacterJoint* joint = Load<CharacterJoint>(file, 11);
    ASSERT_NE(joint, nullptr) << name;
    // Instance ID 0 is the null reference: this joint is stored without a connected body.
    EXPECT_EQ(joint->GetConnectedBody().GetInstanceID(), 0) << name;
    EXPECT_EQ(joint->GetAnchor(), Vector3f(0, 0.5f, 0)) << name;
    EXPECT_EQ(joint->GetAxis(), Vector3f(0, 0, 1)) << name;
    EXPECT_FALSE(joint->GetAutoConfigureConnectedAnchor()) << name;
    EXPECT_EQ(joint->GetConnectedAnchor(), Vector3f(1, 2, 3)) << name;
    EXPECT_EQ(joint->GetSwingAxis(), Vector3f(1, 0, 0)) << name;
    EXPECT_EQ(joint->GetTwistLimitSpring().spring, 5.0f) << name;
    EXPECT_EQ(joint->GetTwistLimitSpring().damper, 0.5f) << name;
    // The low limit is negative and the high one positive, so swapping the two while reading would
    // be noticed at once.
    EXPECT_EQ(joint->GetLowTwistLimit().limit, -30.0f) << name;
    EXPECT_EQ(joint->GetLowTwistLimit().bounciness, 0.25f) << name;
    EXPECT_EQ(joint->GetLowTwistLimit().contactDistance, 2.0f) << name;
    EXPECT_EQ(joint->GetHighTwistLimit().limit, 60.0f) << name;
    EXPECT_EQ(joint->GetSwingLimitSpring().spring, 8.0f) << name;
    EXPECT_EQ(joint->GetSwingLimitSpring().damper, 1.0f) << name;
    EXPECT_EQ(joint->GetSwing1Limit().limit, 35.0f) << name;
    // Swing 2 has a zero limit but a bounciness and a contact distance of its own, so a reader
    // that took a zero limit for an empty entry would fail on the next two checks.
    EXPECT_EQ(joint->GetSwing2Limit().limit, 0.0f) << name;
    EXPECT_EQ(joint->GetSwing2Limit().bounciness, 0.5f) << name;
    EXPECT_EQ(joint->GetSwing2Limit().contactDistance, 3.0f) << name;
    EXPECT_TRUE(joint->GetEnableProjection()) << name;
    EXPECT_EQ(joint->GetProjectionDistance(), 0.2f) << name;
    EXPECT_EQ(joint->GetProjectionAngle(), 15.0f) << name;
    EXPECT_EQ(joint->GetBreakForce(), 250.0f) << name;
    EXPECT_EQ(joint->GetBreakTorque(), 40.0f) << name;
    EXPECT_TRUE(joint->GetEnableCollision()) << name;
    EXPECT_FALSE(joint->GetEnablePreprocessing()) << name;
    // Without a game object a loaded joint has no kit joint.
    EXPECT_EQ(joint->GetKitJoint(), nullptr) << name;
    MeshCollider* meshCollider = Load<MeshCollider>(file, 12);
    ASSERT_NE(meshCollider, nullptr) << name;
    EXPECT_TRUE(meshCollider->GetConvex()) << name;
    EXPECT_TRUE(meshCollider->GetIsTrigger()) << name;
    EXPECT_TRUE(meshCollider->GetEnabled()) << name;
    // The mesh is given as an instance ID, and 0 means none, so there is nothing to build a shape
    // from.
    EXPECT_EQ(meshCollider->GetSharedMesh(), 0) << name;
    EXPECT_EQ(meshCollider->GetShape(), nullptr) << name;
    Cloth* cloth = Load<Cloth>(file, 13);
    ASSERT_NE(cloth, nullptr) << name;
    EXPECT_EQ(cloth->GetStretchingStiffness(), 0.75f) << name;
    EXPECT_EQ(cloth->GetBendingStiffness(), 0.5f) << name;
    EXPECT_FALSE(cloth->GetUseTethers()) << name;
    EXPECT_TRUE(cloth->GetUseGravity()) << name;
    EXPECT_EQ(cloth->GetDamping(), 0.2f) << name;
    EXPECT_EQ(cloth->GetExternalAcceleration(), Vector3f(1, 0, -2)) << name;
    EXPECT_EQ(cloth->GetRandomAcceleration(), Vector3f(0.5f, 0.5f, 0)) << name;
    EXPECT_EQ(cloth->GetWorldVelocityScale(), 0.25f) << name;
    EXPECT_EQ(cloth->GetWorldAccelerationScale(), 0.75f) << name;
    EXPECT_EQ(cloth->GetFriction(), 0.3f) << name;
    EXPECT_EQ(cloth->GetCollisionMassScale(), 0.1f) << name;
    EXPECT_FALSE(cloth->GetUseContinuousCollision()) << name;
    EXPECT_TRUE(cloth->GetUseVirtualParticles()) << name;
    EXPECT_EQ(cloth->GetSolverFrequency(), 240u) << name;
    EXPECT_EQ(cloth->GetSleepThreshold(), 0.2f) << name;
    // The sizes are asserted before the elements are read, since indexing past the end would be
    // undefined behaviour, not a failed check.
    ASSERT_EQ(cloth->GetCoefficients().size(), 2u) << name;
    EXPECT_EQ(cloth->GetCoefficients()[0].maxDistance, 0.0f) << name;
    EXPECT_EQ(cloth->GetCoefficients()[0].collisionSphereDistance, 0.1f) << name;
    EXPECT_EQ(cloth->GetCoefficients()[1].maxDistance, 0.3f) << name;
    // 3.4028235e38 is the largest finite float. It has to come through whole, neither turned into
    // infinity nor lowered to some limit.
    EXPECT_EQ(cloth->GetCoefficients()[1].collisionSphereDistance, 3.4028235e38f) << name;
    ASSERT_EQ(cloth->GetCapsuleColliders().size(), 1u) << name;
    // The cloth stores a reference to another object of the same file; once resolved, it must
    // carry the same instance ID as the capsule loaded directly.
    EXPECT_EQ(cloth->GetCapsuleColliders()[0].GetInstanceID(), Load<CapsuleCollider>(file, 8)->GetInstanceID()) << name;
    ASSERT_EQ(cloth->GetSphereColliders().size(), 1u) << name;
    // Both halves of the pair name the same sphere, so one ID serves for both checks.
    const int32_t sphereID = Load<SphereCollider>(file, 7)->GetInstanceID();
    EXPECT_EQ(cloth->GetSphereColliders()[0].first.GetInstanceID(), sphereID) << name;
    EXPECT_EQ(cloth->GetSphereColliders()[0].second.GetInstanceID(), sphereID) << name;
    // Without a game object a loaded cloth has no kit cloth, and its settings were all in range.
    EXPECT_EQ(cloth->GetKitCloth(), nullptr) << name;
    // rfind with position 0 can match only at the start of the message, so this tests for a
    // prefix. The report the second manager causes on purpose begins differently and does not trip
    // it.
    for (const physics_test::Report& report : recorder.Reports())
      EXPECT_EQ(report.message.rfind("value must", 0), std::string::npos) << name << ": " << report.message;
    // The next pass loads objects under the same local IDs from another file, so this file's
    // objects are removed first.
    files_test::DestroyFileObjects();
  }
}

TEST_F(PhysicsFixture, TheFirstLayoutLoadsThroughItsStoredTrees) {
  for (const char* name : {"physics-v1-le", "physics-v1-be"}) {
    const std::string file = name;
    PhysicsManager* manager = Load<PhysicsManager>(file, 1);
    ASSERT_NE(manager, nullptr) << name;
    // The value is stored under an older name. If the reader did not know that name, the field
    // would keep its default and the rest of the object would still look right.
    EXPECT_EQ(manager->GetBounceThreshold(), 3.5f) << name << ": the former field name was not read";
    EXPECT_FALSE(manager->GetQueriesHitTriggers()) << name;
    Rigidbody* frozen = Load<Rigidbody>(file, 2);
    Rigidbody* free = Load<Rigidbody>(file, 3);
    // Both pointers are checked in one assertion, because the checks that follow read from both
    // bodies.
    ASSERT_TRUE(frozen != nullptr && free != nullptr) << name;
    // One body must come out with bits 4, 5 and 6 set together and the other with none, so a
    // conversion that gives every body the same mask fails on one of them.
    EXPECT_EQ(frozen->GetConstraints(), 0x70) << name;
    EXPECT_EQ(free->GetConstraints(), 0) << name;
    EXPECT_EQ(frozen->GetStoredMass(), 4.0f) << name;
    // The first box layout held half sizes.
    BoxCollider* box = Load<BoxCollider>(file, 4);
    ASSERT_NE(box, nullptr) << name;
    // The file holds 0.5, 1 and 1.5 for this box; reading has to double them to 1, 2 and 3. The
    // centre is not a size and is taken unchanged.
    EXPECT_EQ(box->GetSize(), Vector3f(1, 2, 3)) << name;
    EXPECT_EQ(box->GetCenter(), Vector3f(0, 0, 1)) << name;
    PhysicMaterial* material = Load<PhysicMaterial>(file, 5);
    ASSERT_NE(material, nullptr) << name;
    EXPECT_EQ(material->m_Bounciness, 0.3f) << name << ": the former field name was not read";
    // A range's spring and damper are the larger of its two limits'; the limits lose theirs and get an
    // automatic contact distance.
    CharacterJoint* joint = Load<CharacterJoint>(file, 6);
    ASSERT_NE(joint, nullptr) << name;
    EXPECT_EQ(joint->GetTwistLimitSpring().spring, 8.0f) << name;
    EXPECT_EQ(joint->GetTwistLimitSpring().damper, 1.0f) << name;
    EXPECT_EQ(joint->GetSwingLimitSpring().spring, 4.0f) << name;
    EXPECT_EQ(joint->GetSwingLimitSpring().damper, 3.0f) << name;
    // Moving the springs out to the range must leave each limit's own angle and bounciness alone:
    // -45 with 0.1 on the low side, 50 with 0.2 on the high side.
    EXPECT_EQ(joint->GetLowTwistLimit().limit, -45.0f) << name;
    EXPECT_EQ(joint->GetLowTwistLimit().bounciness, 0.1f) << name;
    EXPECT_EQ(joint->GetHighTwistLimit().limit, 50.0f) << name;
    EXPECT_EQ(joint->GetHighTwistLimit().bounciness, 0.2f) << name;
    EXPECT_EQ(joint->GetSwing1Limit().limit, 30.0f) << name;
    EXPECT_EQ(joint->GetSwing2Limit().limit, 20.0f) << name;
    // The getters return references, so their addresses can be taken and the loop reads the
    // joint's own four limits.
    for (const SoftJointLimit* limit : {&joint->GetLowTwistLimit(), &joint->GetHighTwistLimit(), &joint->GetSwing1Limit(),
                                        &joint->GetSwing2Limit()})
      EXPECT_EQ(limit->contactDistance, 0.0f) << name;
    // The fields after the limits are read in both layouts.
    EXPECT_EQ(joint->GetProjectionDistance(), 0.1f) << name;
    // These fields lie behind the limits in the data, so a wrong size for the older limits would
    // shift them and give wrong numbers here.
    EXPECT_EQ(joint->GetProjectionAngle(), 180.0f) << name;
    EXPECT_EQ(joint->GetBreakForce(), 250.0f) << name;
    EXPECT_TRUE(joint->GetEnablePreprocessing()) << name;
    files_test::DestroyFileObjects();
  }
}

// The data builder's physics file (Content/TestData/physics.desc) holds the very bytes of the Python
// writer's first manager, first body, colliders, physic material, character controller, character joint,
// mesh collider and cloth.
TEST_F(PhysicsFixture, TheDataBuildersObjectsHaveTheWritersBytes) {
  const std::string built = std::string(build_paths::kTestDataDir) + "/physics.assets";
  // Bytes are compared, not loaded values, so layout, field order and byte order must all agree
  // with the little-endian version 2 file.
  const auto expected = files_test::ObjectDataByLocalID(PathOf("physics-v2-le"));
  const auto actual = files_test::ObjectDataByLocalID(built);
  // The exact count also catches an extra object in the built file, which the loop over known IDs
  // would pass by.
  ASSERT_EQ(actual.size(), 10u) << "run the build: it writes " << built;
  // IDs 2, 3 and 5 are left out: they are the writer's two managers with out-of-range settings and
  // its body with zero mass, which the built file does not hold.
  for (int64_t localID : {1, 4, 6, 7, 8, 9, 10, 11, 12, 13}) {
    // Presence is asserted first, because at() throws on a missing key and would end the test
    // without naming the local ID.
    ASSERT_TRUE(actual.count(localID) && expected.count(localID)) << localID;
    EXPECT_EQ(actual.at(localID), expected.at(localID)) << "local ID " << localID;
  }
}

class PhysicsFixtureWithoutKit : public FixtureFiles {
 protected:
  // Declared before the physics member so that it is already listening when the kit's start-up
  // fails and reports it.
  physics_test::ReportRecorder m_Quiet;
  physics_test::ScopedPhysics m_Failed{physics_test::KitWithoutFoundation()};
};

// Without the kit the sleep threshold, the solver count and the contact offset of the data are not taken.
TEST_F(PhysicsFixtureWithoutKit, StoredKitSettingsAreNotTaken) {
  PhysicsManager* manager = Load<PhysicsManager>("physics-v2-le", 1);
  ASSERT_NE(manager, nullptr);
  // The file holds 12, 0.25 and 0.02 for these three settings; 6, 0.005 and 0.01 are the values
  // the manager had before loading.
  EXPECT_EQ(manager->GetSolverIterationCount(), 6);
  EXPECT_EQ(manager->GetSleepThreshold(), 0.005f);
  EXPECT_EQ(manager->GetDefaultContactOffset(), 0.01f);
  EXPECT_EQ(manager->GetBounceThreshold(), 1.5f) << "a setting that needs no kit is still read";
  Rigidbody* body = Load<Rigidbody>("physics-v2-le", 4);
  ASSERT_NE(body, nullptr);
  // The body loads without an actor, yet its constraints are kept in the component and are read as
  // usual.
  EXPECT_EQ(body->GetActor(), nullptr);
  EXPECT_EQ(body->GetConstraints(), 0x26);
}

}  // namespace
