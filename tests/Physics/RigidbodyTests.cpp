// Rigid bodies: the fall of a body under gravity, mass and inertia from the shapes, the setters' checks and
// clamps, forces by mode, frozen axes, and an actor made again keeping what it must.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Physics/PhysicsKitServices.h"

namespace {

using physics_test::AddBody;
using physics_test::DestroyBody;
using physics_test::ReportRecorder;
using physics_test::ScopedJobSystem;
using physics_test::ScopedPhysics;

// The tests drive a body through its setters or forces and read the effect back, either at once or
// after stepping a real physics scene by hand. Every test gets its own job system and physics
// scene from this fixture, makes its body with AddBody and ends with DestroyBody. Some checks read
// the engine's body and others the kit actor below it, which may be replaced during a body's life,
// so tests fetch the actor again after any call that makes a new one.
class RigidbodyTest : public ::testing::Test {
 protected:
  void Step(float dt) { SimulateAndFetch(*GetPhysicsScene(), GetPhysicsKitServices().mainCompletion, dt); }
  // Members are built in order and destroyed in reverse, so the job system exists before physics
  // starts and outlives it.
  ScopedJobSystem m_Jobs{1};
  ScopedPhysics m_Physics;
};

// Velocity is updated before position, so the very first step already moves the body. Under
// explicit Euler the height would still be 100 after step 1.
TEST_F(RigidbodyTest, AFallingBodyFollowsSemiImplicitEuler) {
  const float y0 = 100.0f, dt = 0.02f;
  const double g = 9.81;
  Rigidbody* body = AddBody("falling", Vector3f(3, y0, -2));
  ASSERT_NE(body->GetActor(), nullptr);
  ASSERT_TRUE(body->IsInScene());
  for (int n = 1; n <= 100; ++n) {
    Step(dt);
    // The sum of the steps 1 to n gives n(n + 1) / 2. Step 1 expects 100 - 0.003924 = 99.996076,
    // and step 100 expects 100 - 0.003924 * 5050, about 80.18.
    const double expected = y0 - g * dt * dt * n * (n + 1) / 2.0;
    ASSERT_NEAR(body->GetPosition().y, expected, 2e-4) << "step " << n;
    // The tolerance grows with n because each step adds its own rounding error to the velocity.
    ASSERT_NEAR(body->GetVelocity().y, -g * dt * n, 1e-5 * n) << "step " << n;
  }
  EXPECT_EQ(body->GetPosition().x, 3.0f);
  EXPECT_EQ(body->GetPosition().z, -2.0f);
  DestroyBody(body);
}

TEST_F(RigidbodyTest, MassComesFromSolidShapesOnly) {
  Rigidbody* body = AddBody("body", Vector3f(0, 0, 0));
  kit3d::RigidDynamic* actor = body->GetActor();
  ASSERT_NE(actor, nullptr);
  body->SetMass(4.0f);
  // The trigger also carries the simulation flag, so it must be left out for being a trigger. If
  // it counted, the centre of mass would move to y = 3.
  kit3d::Shape* trigger = actor->createShape(kit3d::Geometry::Sphere(2.0f), *GetDefaultKitMaterial(),
                                             {{}, {0.0f, 3.0f, 0.0f}}, kit3d::kShapeSimulation | kit3d::kShapeTrigger);
  ASSERT_NE(trigger, nullptr);
  body->UpdateMassDistribution();
  EXPECT_EQ(body->GetCenterOfMass(), Vector3f(0, 0, 0));
  // With no solid shape the tensor falls back to ones and the centre to the origin, while the mass
  // set above stays.
  EXPECT_EQ(body->GetInertiaTensor(), Vector3f(1, 1, 1));
  EXPECT_EQ(body->GetMass(), 4.0f);

  // A solid sphere: its centre, and 2/5·m·r² about every axis.
  actor->createShape(kit3d::Geometry::Sphere(0.5f), *GetDefaultKitMaterial(), {{}, {0.0f, 1.0f, 0.0f}});
  body->UpdateMassDistribution();
  EXPECT_NEAR(body->GetCenterOfMass().y, 1.0f, 1e-6f);
  // 0.4 * 4 * 0.25 = 0.4, taken about the sphere's own centre. Taken about the body's origin, 1
  // away, x and z would gain another 4 * 1².
  EXPECT_NEAR(body->GetInertiaTensor().x, 0.4f * 4.0f * 0.25f, 1e-6f);
  EXPECT_NEAR(body->GetInertiaTensor().z, 0.4f * 4.0f * 0.25f, 1e-6f);
  DestroyBody(body);
}

TEST_F(RigidbodyTest, MassIsClamped) {
  Rigidbody* body = AddBody("body", Vector3f(0, 0, 0));
  // The stored range is 1e-7 to 1e9. NaN compares false with everything, so it needs its own row
  // to show that it ends at the lower bound too.
  const struct {
    float given, stored;
  } cases[] = {{0.0f, 1e-7f}, {2e9f, 1e9f}, {-5.0f, 1e-7f}, {std::numeric_limits<float>::quiet_NaN(), 1e-7f}, {2.5f, 2.5f}};
  for (const auto& c : cases) {
    body->SetMass(c.given);
    EXPECT_EQ(body->GetStoredMass(), c.stored) << c.given;
    EXPECT_EQ(body->GetMass(), c.stored) << c.given;
  }
  DestroyBody(body);
}

TEST_F(RigidbodyTest, ForceModesMapOntoTheKitsModes) {
  // Only 1, 2 and 5 have a mode of their own. The gaps 3 and 4, and values outside the range such
  // as 6 and -1, fall back to a plain force.
  const struct {
    int32_t mode;
    kit3d::ForceMode kit;
  } cases[] = {{0, kit3d::ForceMode::kForce},          {1, kit3d::ForceMode::kImpulse},
               {2, kit3d::ForceMode::kVelocityChange}, {3, kit3d::ForceMode::kForce},
               {4, kit3d::ForceMode::kForce},          {5, kit3d::ForceMode::kAcceleration},
               {6, kit3d::ForceMode::kForce},          {-1, kit3d::ForceMode::kForce}};
  for (const auto& c : cases) EXPECT_EQ(Rigidbody::MapForceMode(c.mode), c.kit) << c.mode;
}

TEST_F(RigidbodyTest, AVelocityChangeForceIsAnImpulseOfTheMass) {
  Rigidbody* body = AddBody("body", Vector3f(0, 0, 0));
  body->SetUseGravity(false);
  body->SetMass(2.0f);
  // Mode 2 is a velocity change. The velocity is read with no step in between, so the force must
  // act at once.
  body->AddForce(Vector3f(1, 0, 0), 2);
  // An impulse of (2, 0, 0) on 2 kg.
  EXPECT_FLOAT_EQ(body->GetVelocity().x, 1.0f);
  body->AddTorque(Vector3f(1, 0, 0), 2);
  EXPECT_FLOAT_EQ(body->GetAngularVelocity().x, 1.0f) << "a velocity change of torque is passed unchanged";
  DestroyBody(body);
}

TEST_F(RigidbodyTest, ForcesThatCannotActChangeNothing) {
  Rigidbody* body = AddBody("body", Vector3f(0, 0, 0));
  body->SetUseGravity(false);
  // Sleep is forced here so that a wake-up caused by the zero force would show.
  body->GetActor()->putToSleep();
  ASSERT_TRUE(body->IsSleeping());
  body->AddForce(Vector3f(0, 0, 0), 1);
  EXPECT_TRUE(body->IsSleeping()) << "a zero force woke the body";
  body->SetIsKinematic(true);
  body->AddForce(Vector3f(5, 0, 0), 1);
  // The velocity is read only once the body is dynamic again, so an impulse held back while
  // kinematic would show up too.
  body->SetIsKinematic(false);
  EXPECT_EQ(body->GetVelocity(), Vector3f(0, 0, 0));
  body->Deactivate(0);  // out of the scene
  ASSERT_FALSE(body->IsInScene());
  body->AddForce(Vector3f(5, 0, 0), 1);
  EXPECT_EQ(body->GetVelocity(), Vector3f(0, 0, 0));
  DestroyBody(body);
}

TEST_F(RigidbodyTest, FrozenAxesDropTheirVelocity) {
  Rigidbody* body = AddBody("body", Vector3f(0, 0, 0));
  body->SetConstraints(Rigidbody::kFreezePositionY);
  // The mask applies when the velocity is set, without a step, so y = 2 is dropped immediately.
  body->SetVelocity(Vector3f(1, 2, 3));
  EXPECT_EQ(body->GetVelocity(), Vector3f(1, 0, 3));
  body->SetConstraints(Rigidbody::kFreezeRotationX | Rigidbody::kFreezeRotationZ);
  body->SetAngularVelocity(Vector3f(1, 2, 3));
  EXPECT_EQ(body->GetAngularVelocity(), Vector3f(0, 2, 0));
  EXPECT_EQ(body->GetInertiaTensor(), Vector3f(0, 1, 0)) << "frozen rotation axes keep no inertia";
  DestroyBody(body);
}

TEST_F(RigidbodyTest, AnInertiaTensorWithAZeroComponentIsRefused) {
  Rigidbody* body = AddBody("body", Vector3f(0, 0, 0));
  // A valid explicit tensor comes first, so that the refused call has a value to leave untouched
  // that differs from the default of ones.
  body->SetInertiaTensor(Vector3f(2, 3, 4));
  {
    ReportRecorder recorder;
    // One zero component refuses the whole vector; x and z are not taken over either.
    body->SetInertiaTensor(Vector3f(1, 0, 1));
    ASSERT_EQ(recorder.Reports().size(), 1u);
    EXPECT_EQ(recorder.Reports()[0].message, "Inertia tensor must be larger then zero in all coordinates.");
    EXPECT_EQ(recorder.Reports()[0].instanceID, body->GetInstanceID());
  }
  EXPECT_EQ(body->GetInertiaTensor(), Vector3f(2, 3, 4));
  EXPECT_FALSE(body->HasImplicitTensor());
  // An implicit tensor would follow the mass, so this shows that the refused call did not make the
  // tensor implicit again.
  body->SetMass(10.0f);
  EXPECT_EQ(body->GetInertiaTensor(), Vector3f(2, 3, 4)) << "a mass change recomputed an explicit tensor";
  DestroyBody(body);
}

TEST_F(RigidbodyTest, RotationsMustBeUnitLength) {
  Rigidbody* body = AddBody("body", Vector3f(0, 0, 0));
  // (s, 0, 0, s) is a unit quaternion, a quarter turn about x, so multiplying it by a factor gives
  // exactly that length.
  const float s = std::sqrt(0.5f);
  // The pairs close in on the tolerance from both sides: an error of 0.5% in length passes and one
  // of 2% is refused.
  const struct {
    float length;
    bool kept;
  } cases[] = {{1.02f, false}, {1.005f, true}, {0.98f, false}, {0.995f, true}};
  for (const auto& c : cases) {
    // Back to identity before each case, so that a refused rotation reads as identity and an
    // accepted one does not. The recorder starts afterwards and hears only the call under test.
    body->SetRotation(Quaternionf::identity());
    ReportRecorder recorder;
    const Quaternionf q(s * c.length, 0.0f, 0.0f, s * c.length);
    body->MoveRotation(q);
    EXPECT_EQ(recorder.Count("Rotation quaternions must be unit length."), c.kept ? 0 : 1) << c.length;
    EXPECT_EQ(body->GetRotation() == Quaternionf::identity(), !c.kept) << c.length;
  }
  ReportRecorder recorder;
  body->SetRotation(Quaternionf(std::numeric_limits<float>::infinity(), 0, 0, 1));
  EXPECT_EQ(recorder.Count("Rotation quaternions must be unit length."), 1);
  DestroyBody(body);
}

TEST_F(RigidbodyTest, ANewActorKeepsVelocitiesAndTheExplicitMassFrame) {
  Rigidbody* body = AddBody("body", Vector3f(0, 0, 0));
  body->SetUseGravity(false);
  body->SetVelocity(Vector3f(1, 2, 3));
  body->SetAngularVelocity(Vector3f(0.5f, 0.25f, 0.125f));
  body->SetCenterOfMass(Vector3f(0, 1, 0));
  body->SetInertiaTensor(Vector3f(2, 3, 4));
  // These two go straight to the actor, past the body's setters, so they test what is carried from
  // the old actor to the new one.
  body->GetActor()->setSolverIterationCounts(9, 1);
  body->GetActor()->setSleepThreshold(0.125f);
  body->SetMaxAngularVelocity(50.0f);
  // Kept for comparing addresses only; it must not be dereferenced once the actor has been
  // replaced.
  const kit3d::RigidDynamic* before = body->GetActor();

  // Deactivating leaves the body with a different actor outside the scene, so the state checked
  // below has to survive this as well as the CreateActor call.
  body->Deactivate(0);
  ASSERT_NE(body->GetActor(), nullptr);
  EXPECT_NE(body->GetActor(), before);
  EXPECT_FALSE(body->IsInScene());
  body->CreateActor(true);
  EXPECT_TRUE(body->IsInScene());
  EXPECT_EQ(body->GetVelocity(), Vector3f(1, 2, 3));
  EXPECT_EQ(body->GetAngularVelocity(), Vector3f(0.5f, 0.25f, 0.125f));
  EXPECT_EQ(body->GetCenterOfMass(), Vector3f(0, 1, 0));
  EXPECT_EQ(body->GetInertiaTensor(), Vector3f(2, 3, 4));
  uint32_t positionIterations = 0, velocityIterations = 0;
  body->GetActor()->getSolverIterationCounts(positionIterations, velocityIterations);
  EXPECT_EQ(positionIterations, 9u);
  EXPECT_EQ(body->GetActor()->getSleepThreshold(), 0.125f);
  // The 50 set above is lost and the new actor has 7, so a caller that needs another limit must
  // set it again after the actor is remade.
  EXPECT_EQ(body->GetActor()->getMaxAngularVelocity(), 7.0f) << "the maximum angular velocity is not kept";
  EXPECT_EQ(body->GetActor()->getActorFlags() & kit3d::kActorDisableGravity, kit3d::kActorDisableGravity);
  DestroyBody(body);
}

TEST_F(RigidbodyTest, InterpolatedBodiesAreListedWhileInTheScene) {
  Rigidbody* body = AddBody("body", Vector3f(0, 0, 0));
  EXPECT_EQ(body->GetInterpolationRecord(), nullptr);
  body->SetInterpolation(1);
  ASSERT_NE(body->GetInterpolationRecord(), nullptr);
  // This is the only interpolated body, so the head of the manager's list must be its record.
  EXPECT_EQ(m_Physics.manager->GetInterpolatedBodies(), body->GetInterpolationRecord());
  EXPECT_EQ(body->GetInterpolationRecord()->skip, 1);
  body->Deactivate(0);
  EXPECT_EQ(body->GetInterpolationRecord(), nullptr);
  EXPECT_EQ(m_Physics.manager->GetInterpolatedBodies(), nullptr);
  DestroyBody(body);
}

TEST_F(RigidbodyTest, AKinematicBodyMovesToItsTargetAndNotUnderGravity) {
  Rigidbody* body = AddBody("body", Vector3f(0, 10, 0));
  body->SetIsKinematic(true);
  EXPECT_TRUE(body->GetIsKinematic());
  EXPECT_NE(body->GetActor()->getRigidBodyFlags() & kit3d::kRigidBodyKinematic, 0);
  Step(0.02f);
  EXPECT_EQ(body->GetPosition(), Vector3f(0, 10, 0)) << "a kinematic body fell";
  // For a kinematic body this sets a target, which the next step reaches.
  body->MovePosition(Vector3f(1, 10, 0));
  EXPECT_FALSE(body->IsTransformDriven());
  Step(0.02f);
  EXPECT_EQ(body->GetPosition(), Vector3f(1, 10, 0));
  body->SetIsKinematic(false);
  // A body left asleep here would hang in the air during the next step instead of falling.
  EXPECT_FALSE(body->IsSleeping());
  Step(0.02f);
  EXPECT_LT(body->GetPosition().y, 10.0f) << "the body did not fall once dynamic again";
  DestroyBody(body);
}

TEST_F(RigidbodyTest, MovingTheTransformTeleportsADynamicBody) {
  Rigidbody* body = AddBody("body", Vector3f(0, 0, 0));
  body->SetInterpolation(1);
  Step(0.02f);
  // Cleared by hand, so that the 1 found later can come only from the teleport.
  const_cast<RigidbodyInterpolationRecord*>(body->GetInterpolationRecord())->skip = 0;
  const Quaternionf turned(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));
  body->GetGameObject().GetTransform()->SetPositionAndRotation(Vector3f(4, 5, 6), turned);
  // Position only: the actor keeps its rotation.
  body->TransformChanged(0x01);
  EXPECT_EQ(body->GetPosition(), Vector3f(4, 5, 6));
  EXPECT_EQ(body->GetRotation(), Quaternionf::identity());
  EXPECT_EQ(body->GetInterpolationRecord()->skip, 1) << "a teleport was blended";
  // Bit 0x01 stands for position and 0x02 for rotation; with both set, the actor takes the turn it
  // ignored before.
  body->TransformChanged(0x03);
  // The dot product of two unit quaternions is 1 when they are equal, which allows for rounding
  // where an exact comparison would not.
  EXPECT_NEAR(Dot(body->GetRotation(), turned), 1.0f, 1e-6f);
  DestroyBody(body);
}

}  // namespace
