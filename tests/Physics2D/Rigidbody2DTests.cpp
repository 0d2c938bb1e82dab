// The 2D rigid body: the body it creates from its settings, the mass rule against an independent Python
// computation of box fixtures, the frozen axes, the setters' clamps and reports, its stored layout (with
// the first layout's rotation flag), and the fixed step that writes poses back, parents first, keeping
// the Transform's z and tilt, and interpolates between steps.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Objects/GameObjectTestHelpers.h"
#include "Physics2DTestSupport.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/RootMotion.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Settings/TimeManager.h"
#include "Serialize/LayoutTestSupport.h"

using game_object_tests::TestWorld;
using layout_test::LayoutRecorder;
using layout_test::ObjectBytes;
using layout_test::ReadObject;

namespace {

using Rigidbody2DTest = physics2d_test::SceneTest;

// The scene tests make a body with a callback that fills in its settings, change it through its
// setters or fields, and step it through the manager or the Box2D world directly. They read
// results from the component as well as from the b2Body and the Transform, since a value can be
// right in one and not have reached the other. The consistency and layout tests need no world and
// construct a component on its own. Expected numbers come from closed forms, a separate Python
// program or reference streams, not from the code under test.
struct Box {
  // Half extents, centre in the body's space, angle in radians and density. The area is 4 * hx *
  // hy, so half extents of 0.5 and 1 give 2.
  float hx, hy, cx, cy, angle, density;
};

// Nothing tells the component that fixtures were added: the caller checks the mass right
// afterwards, so the rule must already hold once CreateFixture has returned. Box2D clones the
// shape, so a local one will do.
void AddBoxes(b2Body& body, const std::vector<Box>& boxes) {
  for (const Box& box : boxes) {
    b2PolygonShape shape;
    shape.SetAsBox(box.hx, box.hy, b2Vec2(box.cx, box.cy), box.angle);
    body.CreateFixture(&shape, box.density);
  }
}

// The Python peer's total mass, centre and inertia about the body origin of the boxes.
std::vector<double> PeerMassData(const std::vector<Box>& boxes) {
  std::ostringstream input;
  // Nine significant digits are enough to give back any float exactly, so the peer computes with
  // the same numbers as Box2D.
  input.precision(9);
  for (const Box& b : boxes) input << b.hx << " " << b.hy << " " << b.cx << " " << b.cy << " " << b.angle << " " << b.density << "\n";
  const std::vector<std::string> lines = physics2d_test::RunPeer("Physics2D/box_mass.py", input.str());
  std::vector<double> values;
  // Any other number of lines means the peer failed. The empty result then trips the caller's size
  // check before an element is read.
  if (lines.size() != 1) return values;
  std::istringstream parsed(lines[0]);
  // The order is total mass, centre x, centre y, then inertia about the origin; the test relies on
  // these positions.
  for (double v; parsed >> v;) values.push_back(v);
  return values;
}

TEST_F(Rigidbody2DTest, TheMassRuleMatchesAnIndependentComputationOfBoxFixtures) {
  // Areas 2 and 3 at density 1, the second turned; one dense box off the origin; a box without density.
  const std::vector<Box> twoBoxes = {{0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f}, {0.75f, 1.0f, -1.0f, 0.5f, 0.3f, 1.0f}};
  const std::vector<Box> denseBox = {{1.0f, 0.25f, 2.0f, -1.0f, 0.7f, 2.0f}};
  const std::vector<Box> noDensity = {{1.0f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f}};
  // The cases cross three sources of mass, the fixtures' sum, the stored value and the fallback of
  // 1, with free and frozen rotation.
  const struct Case {
    const char* name;
    std::vector<Box> boxes;
    bool autoMass;
    float storedMass;
    bool frozenRotation;
    float expectedMass;  // negative: the peer's total
  } cases[] = {
      {"auto mass", twoBoxes, true, 1.0f, false, -1.0f},
      {"stored mass scales the centre inertia", twoBoxes, false, 10.0f, false, 10.0f},
      {"stored mass, one turned box", denseBox, false, 3.0f, false, 3.0f},
      {"frozen rotation", denseBox, false, 3.0f, true, 3.0f},
      {"no density", noDensity, false, 7.0f, false, 7.0f},
      {"no density, auto mass", noDensity, true, 7.0f, false, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> peer = PeerMassData(c.boxes);
    ASSERT_EQ(peer.size(), 4u);
    Rigidbody2D& rigidbody = MakeBody(c.name, [&](Rigidbody2D& body) {
      body.m_UseAutoMass = c.autoMass;
      body.m_Mass = c.storedMass;
      body.m_Constraints = c.frozenRotation ? Rigidbody2D::kFreezeRotation : 0;
    });
    ASSERT_NE(rigidbody.GetBody(), nullptr);
    b2Body& body = *rigidbody.GetBody();
    AddBoxes(body, c.boxes);
    // Fixtures without density sum to 0. A total of 1 is used then, which is also the mass the
    // body gets under auto mass.
    const double total = peer[0] > 0.0 ? peer[0] : 1.0;
    const double mass = c.expectedMass < 0.0f ? total : c.expectedMass;
    EXPECT_NEAR(rigidbody.GetMass(), mass, 1e-5 * mass);
    EXPECT_NEAR(body.GetMass(), mass, 1e-5 * mass);
    EXPECT_NEAR(body.GetLocalCenter().x, peer[1], 1e-5);
    EXPECT_NEAR(body.GetLocalCenter().y, peer[2], 1e-5);
    const double centreSquared = peer[1] * peer[1] + peer[2] * peer[2];
    // The inertia about the centre is that about the origin less mass times squared distance,
    // scaled by stored over computed mass. For the dense box the total is 2 and the squared
    // distance 5, so 10.7083 - 10 = 0.7083, and a stored mass of 3 makes it 1.0625. Frozen
    // rotation gives 0, and fixtures without inertia give 1.
    double centreInertia = 1.0;
    if (c.frozenRotation)
      centreInertia = 0.0;
    else if (peer[3] > 0.0)
      centreInertia = mass / total * (peer[3] - total * centreSquared);
    // Box2D reports the inertia about the body origin.
    EXPECT_NEAR(body.GetInertia() - body.GetMass() * centreSquared, centreInertia, 1e-4 * (1.0 + centreInertia));
  }
}

TEST(Rigidbody2DConsistency, StoredValuesAreClampedAndUnknownModesFallBack) {
  Rigidbody2D body(kMemPhysics2D, CreationMode::Register);
  body.Reset();
  EXPECT_EQ(body.m_AngularDrag, 0.05f);
  EXPECT_EQ(body.m_SleepingMode, Rigidbody2D::kStartAwake);
  // The values lie outside their ranges: mass is held to 0.0001 to 1000000, drags to 0 to 1000000,
  // and the gravity scale to 1000000 either way.
  body.m_Mass = 0.0f;
  body.m_LinearDrag = -1.0f;
  body.m_AngularDrag = 2e6f;
  body.m_GravityScale = -3e6f;
  // One past the highest accepted mode. Modes are not clamped to the nearest valid one but go back
  // to a default, so 3 becomes none and not 2.
  body.m_Interpolate = 3;
  body.m_SleepingMode = 7;
  body.m_CollisionDetection = 2;
  body.CheckConsistency();
  EXPECT_EQ(body.m_Mass, 0.0001f);
  EXPECT_EQ(body.m_LinearDrag, 0.0f);
  EXPECT_EQ(body.m_AngularDrag, 1000000.0f);
  EXPECT_EQ(body.m_GravityScale, -1000000.0f);
  EXPECT_EQ(body.m_Interpolate, Rigidbody2D::kInterpolateNone);
  EXPECT_EQ(body.m_SleepingMode, Rigidbody2D::kStartAwake);
  EXPECT_EQ(body.m_CollisionDetection, 0);
  // Values in range stay.
  body.m_Interpolate = 2;
  body.m_SleepingMode = 2;
  body.m_CollisionDetection = 1;
  body.CheckConsistency();
  EXPECT_EQ(body.m_Interpolate, 2);
  EXPECT_EQ(body.m_SleepingMode, 2);
  EXPECT_EQ(body.m_CollisionDetection, 1);
}

TEST_F(Rigidbody2DTest, AMoveThatOnlyRepeatsTheInterpolatedPoseIsNoTeleport) {
  Rigidbody2D& body = MakeBody("body", [](Rigidbody2D& b) {
    b.m_GravityScale = 0.0f;
    b.m_Interpolate = Rigidbody2D::kInterpolate;
  });
  body.SetVelocity(Vector2f(10.0f, 0.0f));
  Physics2DManager& manager = *GetPhysics2DManager();
  // Two steps are needed: after the first there is no earlier pose to blend from, and
  // m_PreviousPoseValid is set only with the second.
  manager.FixedUpdate();
  manager.FixedUpdate();
  ASSERT_TRUE(body.m_PreviousPoseValid);
  Transform& transform = *body.GetGameObject().GetTransform();
  const Vector3f shown = body.m_ShownPose.position;
  // Within 0.0001 of the shown pose: the body stays where the step left it, interpolation goes on.
  transform.SetPosition(Vector3f(shown.x + 0.00005f, shown.y, 0.0f));
  EXPECT_TRUE(body.m_PreviousPoseValid);
  // Two steps of 0.02 s at 10 units per second give 0.4. Had the small move counted as a teleport,
  // the body would have jumped to the shown pose.
  EXPECT_FLOAT_EQ(body.GetBody()->GetPosition().x, 0.4f);
  // Farther: a teleport, and the interpolation starts again from there.
  transform.SetPosition(Vector3f(5.0f, 1.0f, 0.0f));
  EXPECT_FALSE(body.m_PreviousPoseValid);
  EXPECT_FLOAT_EQ(body.GetBody()->GetPosition().x, 5.0f);
  // A teleport sets the last and the previous pose alike, so the next blend does not sweep the
  // object across from its old place.
  EXPECT_EQ(body.m_LastPose.position.x, 5.0f);
  EXPECT_EQ(body.m_PreviousPose.position.y, 1.0f);
}

TEST_F(Rigidbody2DTest, GravityScaleAndKinematicSwitchesReachTheBody) {
  Rigidbody2D& body = MakeBody("body", [](Rigidbody2D& b) { b.m_SleepingMode = Rigidbody2D::kStartAsleep; });
  // A scale of 0 gives the body no reason to move, so it is left asleep; the nonzero scale below
  // wakes it and is clamped on the way.
  body.SetGravityScale(0.0f);
  EXPECT_EQ(body.GetBody()->GetGravityScale(), 0.0f);
  EXPECT_FALSE(body.GetBody()->IsAwake());
  body.SetGravityScale(2e6f);
  EXPECT_EQ(body.m_GravityScale, 1000000.0f);
  EXPECT_TRUE(body.GetBody()->IsAwake());
  body.SetVelocity(Vector2f(3.0f, 4.0f));
  body.SetAngularVelocity(45.0f);
  // The switch clears both velocities set just before. A kinematic body would otherwise keep
  // drifting with them, since Box2D moves such bodies by their velocity.
  body.SetIsKinematic(true);
  EXPECT_EQ(body.GetBody()->GetType(), b2_kinematicBody);
  EXPECT_EQ(body.GetVelocity(), Vector2f(0.0f, 0.0f));
  EXPECT_EQ(body.GetAngularVelocity(), 0.0f);
  body.SetIsKinematic(false);
  EXPECT_EQ(body.GetBody()->GetType(), b2_dynamicBody);
  // Forces only move dynamic bodies.
  body.AddForce(Vector2f(2.0f, 0.0f), 1);
  // Mode 1 changes the velocity at once; no step has run.
  EXPECT_FLOAT_EQ(body.GetVelocity().x, 2.0f);
  // This switch clears the 2 left by the first push, so the 0 below also shows that the second
  // push added nothing.
  body.SetIsKinematic(true);
  body.AddForce(Vector2f(2.0f, 0.0f), 1);
  EXPECT_EQ(body.GetVelocity().x, 0.0f);
}

TEST_F(Rigidbody2DTest, SetMassClampsAndIsRefusedUnderAutoMass) {
  Rigidbody2D& rigidbody = MakeBody("body");
  rigidbody.SetMass(0.0f);
  EXPECT_EQ(rigidbody.GetMass(), 0.0001f);
  EXPECT_EQ(rigidbody.GetBody()->GetMass(), 0.0001f);
  rigidbody.SetMass(5e6f);
  EXPECT_EQ(rigidbody.GetMass(), 1000000.0f);
  // Writing the field recomputes nothing, so the mass stays at 1000000 and the refused call below
  // can be seen to leave it alone.
  rigidbody.m_UseAutoMass = true;
  // The capture has to exist before the call, or the message would be missed.
  LogCapture log;
  rigidbody.SetMass(3.0f);
  EXPECT_TRUE(log.Contains("Mass cannot be set on the rigid-body when it is using auto-mass."));
  EXPECT_EQ(rigidbody.GetMass(), 1000000.0f);
}

TEST_F(Rigidbody2DTest, TheBodyTakesItsSettingsAndTheTransformsPose) {
  Rigidbody2D& rigidbody = MakeBody("body", [](Rigidbody2D& body) {
    body.m_IsKinematic = true;
    body.m_CollisionDetection = 1;
    body.m_LinearDrag = 0.5f;
    body.m_GravityScale = -2.0f;
    body.m_SleepingMode = Rigidbody2D::kStartAsleep;
    Transform& transform = *body.GetGameObject().GetTransform();
    // 90 degrees about z, written with w < 0.
    transform.SetPositionAndRotation(Vector3f(3.0f, -1.0f, 7.0f), Quaternionf(0.0f, 0.0f, -0.70710678f, -0.70710678f));
  });
  b2Body* body = rigidbody.GetBody();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetType(), b2_kinematicBody);
  EXPECT_TRUE(body->IsBullet());
  EXPECT_EQ(body->GetLinearDamping(), 0.5f);
  EXPECT_EQ(body->GetGravityScale(), -2.0f);
  EXPECT_FALSE(body->IsAwake());
  EXPECT_FLOAT_EQ(body->GetPosition().x, 3.0f);
  EXPECT_FLOAT_EQ(body->GetPosition().y, -1.0f);
  // Both z and w are negative, so 2 * atan2(z, w) alone would give -270 degrees. The body must get
  // the equal turn of +90.
  EXPECT_NEAR(body->GetAngle(), 1.5707963f, 1e-5f);
  // The user data leads from a Box2D body back to its component, so it must hold this very
  // address.
  EXPECT_EQ(reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer), &rigidbody);
  // Never sleeping.
  rigidbody.SetSleepingMode(Rigidbody2D::kNeverSleep);
  EXPECT_FALSE(body->IsSleepingAllowed());
  // Deactivated, the body leaves the world.
  const int32_t before = World().GetBodyCount();
  rigidbody.GetGameObject().Deactivate(0);
  EXPECT_EQ(rigidbody.GetBody(), nullptr);
  EXPECT_EQ(World().GetBodyCount(), before - 1);
}

TEST_F(Rigidbody2DTest, FrozenAxesAreWheelJointsToTheGround) {
  Rigidbody2D& rigidbody = MakeBody("body", [](Rigidbody2D& body) {
    body.m_Constraints = Rigidbody2D::kFreezePositionX;
    body.GetGameObject().GetTransform()->SetPosition(Vector3f(2.0f, 1.0f, 0.0f));
  });
  b2Body* body = rigidbody.GetBody();
  ASSERT_NE(rigidbody.GetFreezeJoint(0), nullptr);
  EXPECT_EQ(rigidbody.GetFreezeJoint(1), nullptr);
  // Index 0 is the joint that holds X, index 1 the one that holds Y; an axis that is not frozen
  // has a null joint.
  auto* joint = static_cast<b2WheelJoint*>(rigidbody.GetFreezeJoint(0));
  EXPECT_EQ(joint->GetType(), e_wheelJoint);
  EXPECT_EQ(joint->GetBodyA(), GetPhysics2DWorld()->GetGroundBody());
  EXPECT_EQ(joint->GetBodyB(), body);
  // A wheel joint lets the body slide along its axis and turn freely, and holds it across the
  // axis. Freezing X therefore takes the axis (0, 1).
  EXPECT_FLOAT_EQ(joint->GetLocalAxisA().x, 0.0f);
  EXPECT_FLOAT_EQ(joint->GetLocalAxisA().y, 1.0f);
  // With false, Box2D would drop contacts between the body and any fixtures on the ground body.
  EXPECT_TRUE(joint->GetCollideConnected());
  EXPECT_FLOAT_EQ(joint->GetAnchorA().x, 2.0f);

  // X stays; Y and rotation stay free.
  body->SetLinearVelocity(b2Vec2(4.0f, 4.0f));
  body->SetAngularVelocity(1.0f);
  // Without gravity the free motion is easy to foresee: ten steps of 0.02 s at speed 4 carry y
  // from 1 to about 1.8, and turn the body by about 0.2. Both are well past the limits checked.
  World().SetGravity(b2Vec2(0.0f, 0.0f));
  // The world is stepped directly, so the joint alone holds X, with no help from the manager's
  // write-back.
  for (int i = 0; i < 10; ++i) World().Step(0.02f, 8, 3);
  EXPECT_NEAR(body->GetPosition().x, 2.0f, 1e-3f);
  EXPECT_GT(body->GetPosition().y, 1.5f);
  EXPECT_GT(body->GetAngle(), 0.1f);

  // Both axes: two joints; a bit cleared takes its joint at the next rebuild.
  rigidbody.m_Constraints = Rigidbody2D::kFreezePositionX | Rigidbody2D::kFreezePositionY;
  // SetMass is called because it rebuilds the joints from m_Constraints; writing the field does
  // not touch the world.
  rigidbody.SetMass(2.0f);
  EXPECT_NE(rigidbody.GetFreezeJoint(0), nullptr);
  EXPECT_NE(rigidbody.GetFreezeJoint(1), nullptr);
  EXPECT_EQ(World().GetJointCount(), 2);
  rigidbody.m_Constraints = Rigidbody2D::kFreezePositionY;
  rigidbody.SetMass(2.0f);
  EXPECT_EQ(rigidbody.GetFreezeJoint(0), nullptr);
  // The world's own count shows that the joint was destroyed and not merely forgotten by the
  // component.
  EXPECT_EQ(World().GetJointCount(), 1);
  auto* yJoint = static_cast<b2WheelJoint*>(rigidbody.GetFreezeJoint(1));
  EXPECT_FLOAT_EQ(yJoint->GetLocalAxisA().x, 1.0f);
  // The body's going takes its joints with it.
  rigidbody.GetGameObject().Deactivate(0);
  EXPECT_EQ(World().GetJointCount(), 0);
}

TEST_F(Rigidbody2DTest, AngularVelocityIsInDegreesAndWaitsForAPendingOneStepRotation) {
  Rigidbody2D& rigidbody = MakeBody("body");
  rigidbody.SetAngularVelocity(90.0f);
  EXPECT_NEAR(rigidbody.GetBody()->GetAngularVelocity(), 1.5707963f, 1e-6f);
  EXPECT_NEAR(rigidbody.GetAngularVelocity(), 90.0f, 1e-4f);

  // The turn is made by velocity: 0.2 radians in a step of 0.02 s needs 10 radians per second. The
  // drag is set to 0 meanwhile, because a drag of 0.05 would leave the turn about 0.0002 short.
  rigidbody.RotateInOneStep(0.2f);
  EXPECT_NEAR(rigidbody.GetBody()->GetAngularVelocity(), 0.2f / 0.02f, 1e-4f);
  EXPECT_EQ(rigidbody.GetBody()->GetAngularDamping(), 0.0f);
  // While the turn is pending, the setter and the getter work on the saved velocity. Writing to
  // the body here would replace the 10 radians per second and spoil the turn.
  rigidbody.SetAngularVelocity(45.0f);
  EXPECT_NEAR(rigidbody.m_SavedAngularVelocity, 0.785398f, 1e-5f);
  EXPECT_NEAR(rigidbody.GetAngularVelocity(), 45.0f, 1e-4f);
  // The step writes the turn and then gives the saved velocity and the drag back.
  World().SetGravity(b2Vec2(0.0f, 0.0f));
  GetPhysics2DManager()->FixedUpdate();
  EXPECT_NEAR(rigidbody.GetBody()->GetAngle(), 0.2f, 1e-4f);
  EXPECT_NEAR(rigidbody.GetBody()->GetAngularVelocity(), 0.785398f, 1e-5f);
  EXPECT_EQ(rigidbody.GetBody()->GetAngularDamping(), 0.05f);
}

TEST_F(Rigidbody2DTest, RootMotionMovesAKinematicBodyAtOnceAndGivesADynamicOneItsVelocity) {
  Rigidbody2D& kinematic = MakeBody("kinematic", [](Rigidbody2D& b) {
    b.m_IsKinematic = true;
    b.GetGameObject().GetTransform()->SetPosition(Vector3f(1.0f, 2.0f, 0.0f));
  });
  RootMotionData motion;
  // The z of 3 has no counterpart in the 2D body; only x and y are used.
  motion.deltaPosition = Vector3f(0.5f, -1.0f, 3.0f);
  motion.targetRotation = Quaternionf(0.0f, 0.0f, 0.70710678f, 0.70710678f);  // 90 degrees about z
  MessageData data;
  data.type = kMessageParamRootMotion;
  data.pointerValue = &motion;
  // The motion is sent as a message, so this also checks that the component is registered to
  // receive it.
  kinematic.GetGameObject().SendMessageAny(Messages::kOnAnimatorMoveBuiltin, data);
  // The receiver sets the flag in the shared data; this is how a later one knows that the motion
  // is taken.
  EXPECT_TRUE(motion.didApply);
  EXPECT_FLOAT_EQ(kinematic.GetBody()->GetPosition().x, 1.5f);
  EXPECT_FLOAT_EQ(kinematic.GetBody()->GetPosition().y, 1.0f);
  EXPECT_NEAR(kinematic.GetBody()->GetAngle(), 1.5707963f, 1e-5f);
  // Taken once: a second body of the same frame leaves it alone.
  Rigidbody2D& dynamic = MakeBody("dynamic", [](Rigidbody2D& b) { b.m_GravityScale = 0.0f; });
  dynamic.ApplyRootMotion(motion);
  EXPECT_EQ(dynamic.GetVelocity(), Vector2f(0.0f, 0.0f));

  // Without a clock the frame lasts one second: the velocity is the motion itself, shared with the
  // body's own velocity along its up axis by the gravity weight.
  motion.didApply = false;
  motion.gravityWeight = 0.25f;
  dynamic.SetVelocity(Vector2f(7.0f, 4.0f));
  dynamic.ApplyRootMotion(motion);
  // Across the up axis the motion alone counts: 0.5 units in one second, and the body's own 7 is
  // dropped.
  EXPECT_FLOAT_EQ(dynamic.GetVelocity().x, 0.5f);
  // The weight of 0.25 keeps a quarter of the body's 4 and takes three quarters of the motion's
  // -1: 1 - 0.75 = 0.25.
  EXPECT_FLOAT_EQ(dynamic.GetVelocity().y, 0.25f * 4.0f + 0.75f * -1.0f);
  // The rotation goes through the same one-step turn as RotateInOneStep, to be undone after the
  // step: 90 degrees in 0.02 s is about 78.5 radians per second.
  EXPECT_TRUE(dynamic.m_AngularVelocityRestore);
  EXPECT_NEAR(dynamic.GetBody()->GetAngularVelocity(), 1.5707963f / 0.02f, 1e-3f);
}

TEST_F(Rigidbody2DTest, AFallingBodyFollowsTheClosedFormOfTheIntegratorEveryStep) {
  Rigidbody2D& rigidbody = MakeBody("falling", [](Rigidbody2D& body) {
    body.m_AngularDrag = 0.0f;
    body.GetGameObject().GetTransform()->SetPosition(Vector3f(1.0f, 100.0f, 4.0f));
  });
  Transform& transform = *rigidbody.GetGameObject().GetTransform();
  // Box2D integrates velocity before position: after n steps of h, y = y0 + g h^2 n (n + 1) / 2.
  const double g = -9.81, h = 0.02;
  for (int n = 1; n <= 50; ++n) {
    GetPhysics2DManager()->FixedUpdate();
    // Step 1 gives 100 - 0.003924, and step 50 gives 100 - 0.003924 * 1275, about 94.997. Moving
    // the position before the velocity would give n (n - 1) instead, already 0.2 off at step 50.
    const double expected = 100.0 + g * h * h * n * (n + 1) / 2.0;
    ASSERT_NEAR(transform.GetPosition().y, expected, 1e-3) << n;
    ASSERT_NEAR(rigidbody.GetVelocity().y, g * h * n, 1e-4) << n;
    // The comparison is exact: a fall straight down must leave x and z without even a rounding
    // error.
    EXPECT_EQ(transform.GetPosition().x, 1.0f);
    EXPECT_EQ(transform.GetPosition().z, 4.0f);
  }
}

TEST_F(Rigidbody2DTest, WriteBackKeepsTheTiltAndZAndWritesParentsFirst) {
  Rigidbody2D& parent = MakeBody("parent", [](Rigidbody2D& body) {
    body.m_GravityScale = 0.0f;
    // Tilted 30 degrees about x.
    body.GetGameObject().GetTransform()->SetPositionAndRotation(Vector3f(0.0f, 0.0f, -3.0f),
                                                                Quaternionf(0.25881905f, 0.0f, 0.0f, 0.96592583f));
  });
  Rigidbody2D& child = MakeBody("child", [](Rigidbody2D& body) { body.m_GravityScale = 0.0f; },
                                parent.GetGameObject().GetTransform());
  // The setter takes degrees, so the 25 radians per second that turn the body by 0.5 in one step
  // are converted first.
  parent.SetAngularVelocity(0.5f / 0.02f * Rigidbody2D::kRadiansToDegrees);
  // Drag would slow the turn within the step and leave the angle short of 0.5.
  parent.GetBody()->SetAngularDamping(0.0f);
  parent.SetVelocity(Vector2f(50.0f, 0.0f));
  child.SetVelocity(Vector2f(0.0f, 50.0f));
  GetPhysics2DManager()->FixedUpdate();

  Transform& parentTransform = *parent.GetGameObject().GetTransform();
  EXPECT_FLOAT_EQ(parentTransform.GetPosition().x, 1.0f);
  EXPECT_EQ(parentTransform.GetPosition().z, -3.0f);
  // The angle about z became the body's; the tilt about x stayed.
  const Quaternionf q = parentTransform.GetRotation();
  EXPECT_NEAR(ZAngleOfRotation(q), 0.5f, 1e-4f);
  // The turn about the world's z stands on the left, so it is applied after the tilt. The sines
  // and cosines take half the angle, hence 0.25 for 0.5.
  const Quaternionf expected = Quaternionf(0.0f, 0.0f, std::sin(0.25f), std::cos(0.25f)) *
                               Quaternionf(0.25881905f, 0.0f, 0.0f, 0.96592583f);
  // A quaternion and its negative are the same rotation, so the size of the dot product is
  // compared and not its sign.
  EXPECT_NEAR(std::fabs(Dot(q, expected)), 1.0f, 1e-5f);
  // The child was written after its parent moved: its own body pose is what the Transform shows.
  Transform& childTransform = *child.GetGameObject().GetTransform();
  // A child written first would then be carried along by the parent's move of 1 and its turn, and
  // would no longer match its own body.
  EXPECT_NEAR(childTransform.GetPosition().x, child.GetBody()->GetPosition().x, 1e-5f);
  EXPECT_NEAR(childTransform.GetPosition().y, 1.0f, 1e-5f);
}

// The frame clock of a time manager in its slot: fixed steps of 8 s, and a frame time past 2^23 s,
// where single precision keeps whole seconds only.
class SteppedClock {
 public:
  SteppedClock() {
    m_Time->SetClock(&Now);
    m_Time->SetFixedDeltaTime(8.0f);
    // The frame below jumps by millions of seconds; with a small maximum the time manager would
    // cut it short.
    m_Time->SetMaximumDeltaTime(1e9f);
    // The clock value is static and outlives a test, so it goes back to 0 before the reset reads
    // the clock.
    s_Now = 0.0;
    m_Time->ResetTime(true);
    SetManagerInContext(kManagerSlotTimeManager, m_Time.get());
  }
  // The slot is emptied here because m_Time is destroyed right after this body.
  ~SteppedClock() { SetManagerInContext(kManagerSlotTimeManager, nullptr); }
  // Runs frames until the frame time reaches seconds, then every fixed step due.
  void AdvanceTo(double seconds) {
    m_Time->Update();  // the first frame after a reset stays at 0
    m_Time->Update();  // the first after a pause moves by 0.02
    s_Now = seconds;
    m_Time->Update();
    // About a million fixed steps pass here, but only for the clock: no physics step runs and no
    // body moves.
    while (m_Time->StepFixedTime()) {
    }
  }
  const TimeManager& Time() const { return *m_Time; }

 private:
  static double Now() { return s_Now; }
  // Now is handed over as a plain function and has no object to read from, so the time is static
  // and shared by all instances.
  static inline double s_Now = 0.0;
  physics2d_test::Produced<TimeManager> m_Time;
};

TEST_F(Rigidbody2DTest, InterpolationBlendsTheLastTwoStepsByTheTimeSinceTheLastStepInDouble) {
  SteppedClock clock;
  Physics2DSettings settings(kMemPhysics2D, CreationMode::Register);
  // At 10 units per second a step of 8 s covers 80 units. Box2D's stock limit is 2 per step, so
  // the limit is raised before the bodies move.
  settings.m_MaxTranslationSpeed = 1000.0f;
  settings.ApplySolverTuning();
  Rigidbody2D& interpolated = MakeBody("interpolated", [](Rigidbody2D& body) {
    body.m_GravityScale = 0.0f;
    body.m_Interpolate = Rigidbody2D::kInterpolate;
    body.GetGameObject().GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, 2.0f));
  });
  Rigidbody2D& extrapolated = MakeBody("extrapolated", [](Rigidbody2D& body) {
    body.m_GravityScale = 0.0f;
    body.m_Interpolate = Rigidbody2D::kExtrapolate;
  });
  interpolated.SetVelocity(Vector2f(10.0f, 0.0f));
  extrapolated.SetVelocity(Vector2f(0.0f, 10.0f));
  clock.AdvanceTo(8388612.5);
  // The subtraction is done on the double values; the rest of a step past the last fixed one would
  // be lost in single precision.
  const double sinceStep = clock.Time().GetDynamicTime().curFrameTime - clock.Time().GetFixedTime().curFrameTime;
  // The time must be clearly more than half a step, so that the right blend differs from the 4 / 8
  // that rounded times would give.
  ASSERT_GT(sinceStep, 4.0);
  ASSERT_LT(sinceStep, 8.0);

  Physics2DManager& manager = *GetPhysics2DManager();
  manager.FixedUpdate();  // the bodies join the interpolation list; no earlier pose yet
  manager.FixedUpdate();
  ASSERT_TRUE(interpolated.m_PreviousPoseValid);
  EXPECT_FLOAT_EQ(interpolated.m_PreviousPose.position.x, 80.0f);
  EXPECT_FLOAT_EQ(interpolated.m_LastPose.position.x, 160.0f);
  // Update only moves the Transforms for display; the step's poses and the bodies are its input.
  manager.Update();

  // In single precision both times round to the same whole second and the blend would stand still at
  // 4 / 8 of the way.
  const double f = sinceStep / 8.0;
  Transform& shown = *interpolated.GetGameObject().GetTransform();
  // The blend runs from the previous pose at 80 to the last at 160. A time of 4.5 since the step
  // would give f = 0.5625 and x = 125.
  EXPECT_NEAR(shown.GetPosition().x, 80.0 + f * 80.0, 1e-3);
  EXPECT_EQ(shown.GetPosition().z, 2.0f);
  // The pose written is remembered, so that a later move which only repeats it can be told from a
  // teleport.
  EXPECT_FLOAT_EQ(interpolated.m_ShownPose.position.x, shown.GetPosition().x);
  // The body itself stays at the last step.
  EXPECT_FLOAT_EQ(interpolated.GetBody()->GetPosition().x, 160.0f);
  // Extrapolation starts at the last pose and goes on with the velocity: 4.5 seconds at 10 would
  // show 160 + 45 = 205.
  EXPECT_NEAR(extrapolated.GetGameObject().GetTransform()->GetPosition().y, 160.0 + 10.0 * sinceStep, 1e-3);
}

TEST_F(Rigidbody2DTest, SleepingBodiesAreNeitherWrittenNorInterpolatedAndNonFinitePosesAreReset) {
  // Interpolation is on, so it is the sleep and not the mode that keeps this body from being
  // written.
  Rigidbody2D& sleeping = MakeBody("sleeping", [](Rigidbody2D& body) {
    body.m_SleepingMode = Rigidbody2D::kStartAsleep;
    body.m_Interpolate = Rigidbody2D::kInterpolate;
    body.GetGameObject().GetTransform()->SetPosition(Vector3f(5.0f, 5.0f, 0.0f));
  });
  Rigidbody2D& broken = MakeBody("broken", [](Rigidbody2D& body) {
    body.m_GravityScale = 0.0f;
    body.GetGameObject().GetTransform()->SetPosition(Vector3f(3.0f, 3.0f, 1.0f));
  });
  // Moved behind the component's back, as a numeric blow-up would.
  broken.GetBody()->SetTransform(b2Vec2(NAN, 0.0f), 0.0f);
  GetPhysics2DManager()->FixedUpdate();
  EXPECT_EQ(sleeping.GetGameObject().GetTransform()->GetPosition().x, 5.0f);
  EXPECT_TRUE(sleeping.IsSleeping());
  // One bad coordinate resets the whole pose: y goes to 0 as well as x, and the angle too. The z
  // belongs to the Transform alone and keeps its 1.
  const Vector3f reset = broken.GetGameObject().GetTransform()->GetPosition();
  EXPECT_EQ(reset.x, 0.0f);
  EXPECT_EQ(reset.y, 0.0f);
  EXPECT_EQ(reset.z, 1.0f);
  EXPECT_EQ(broken.GetBody()->GetAngle(), 0.0f);
}

TEST_F(Rigidbody2DTest, TheLoopHooksStepAndInterpolateThroughTheModuleTheWorldKnows) {
  Rigidbody2D& falling = MakeBody("falling");
  // The hook takes no argument and has to find the manager through the world, which is what is
  // tested here.
  Physics2DFixedUpdateHook();
  EXPECT_LT(falling.GetGameObject().GetTransform()->GetPosition().y, 0.0f);
  // Without a module, nothing runs.
  GetPhysics2DWorld()->ClearManager();
  // The body is still awake and falling, so any step that ran would change this y; the comparison
  // below is therefore exact.
  const float y = falling.GetGameObject().GetTransform()->GetPosition().y;
  Physics2DFixedUpdateHook();
  Physics2DAfterFixedLoopHook();
  EXPECT_EQ(falling.GetGameObject().GetTransform()->GetPosition().y, y);
}

TEST(Rigidbody2DLayout, DeclaresTheVersionTwoTableAndReadsTheIndependentWriter) {
  Rigidbody2D body(kMemPhysics2D, CreationMode::Register);
  LayoutRecorder recorder;
  recorder.Root(body, "Rigidbody2D");
  // Each line gives depth, name, type and, where set, version or flags. The order counts as much
  // as the names, since the stream holds the fields in this order.
  const std::vector<std::string> expected = {"0 Base Rigidbody2D v2 0x8000",
                                             "1 m_GameObject PPtr<GameObject> 0x10041",
                                             "1 m_UseAutoMass bool 0x4001",
                                             "1 m_Mass float 0x1",
                                             "1 m_LinearDrag float",
                                             "1 m_AngularDrag float",
                                             "1 m_GravityScale float",
                                             "1 m_IsKinematic bool",
                                             "1 m_Interpolate UInt8",
                                             "1 m_SleepingMode UInt8",
                                             "1 m_CollisionDetection UInt8 0x4000",
                                             "1 m_Constraints int 0x400001"};
  EXPECT_EQ(recorder.Lines(), expected);

  const layout_test::ReferenceStreams reference = physics2d_test::WriterStreams("rigidbody");
  ASSERT_TRUE(reference.ok);
  // The same values are stored in both byte orders; the swapped reader must arrive at the same
  // object.
  for (bool big : {false, true}) {
    Rigidbody2D read(kMemPhysics2D, CreationMode::Register);
    const std::vector<uint8_t>& bytes = big ? reference.big : reference.little;
    const serialize_test::ReadOutcome outcome =
        big ? ReadObject<SwappedStreamedReader>(bytes, read, 8) : ReadObject<StreamedReader>(bytes, read, 8);
    EXPECT_FALSE(outcome.failed);
    // The reader must end exactly at the last byte. A field of the wrong width or a missed
    // alignment would leave some over or run past.
    EXPECT_EQ(outcome.position, bytes.size());
    EXPECT_TRUE(read.m_UseAutoMass);
    EXPECT_EQ(read.m_Mass, 2.5f);
    EXPECT_EQ(read.m_LinearDrag, 0.25f);
    EXPECT_EQ(read.m_AngularDrag, 0.5f);
    EXPECT_EQ(read.m_GravityScale, -3.0f);
    EXPECT_TRUE(read.m_IsKinematic);
    EXPECT_EQ(read.m_Interpolate, 2);
    EXPECT_EQ(read.m_SleepingMode, 0);
    EXPECT_EQ(read.m_CollisionDetection, 1);
    // 5 is the rotation bit 4 together with bit 1, so a combination of flags must survive and not
    // just a single one.
    EXPECT_EQ(read.m_Constraints, 5);
    if (!big) {
      // Writing the object back must give the stream byte for byte. Only the little-endian stream
      // is compared.
      EXPECT_EQ(ObjectBytes(read), bytes);
    }
  }
  Rigidbody2D matched(kMemPhysics2D, CreationMode::Register);
  ASSERT_TRUE(physics2d_test::ReadMatching(reference.little, matched, sizeof(Rigidbody2D)));
  // The field checked is the last in the table, after all the others have been dealt with.
  EXPECT_EQ(matched.m_Constraints, 5);
}

TEST(Rigidbody2DLayout, TheFirstLayoutsFixedAngleSetsOrClearsTheRotationFreeze) {
  for (const bool fixedAngle : {true, false}) {
    layout_test::StoredLayoutReader stored;
    // The stored bits contradict the flag each time, so the flag has to win. With true, 0x03 is
    // stored and 0x07 expected; with false, 0x07 is stored and 0x03 expected. The two position
    // bits stay as they are.
    stored.StoredVersion("", 1).Put("m_FixedAngle", fixedAngle).Put("m_Constraints", int32_t{(0x07 & ~0x04) | (0x04 * !fixedAngle)});
    Rigidbody2D body(kMemPhysics2D, CreationMode::Register);
    stored.Read(body);
    EXPECT_EQ(body.m_Constraints, fixedAngle ? 0x07 : 0x03) << fixedAngle;
  }
  // The current layout has no such field: a stored one is not read.
  layout_test::StoredLayoutReader current;
  // If the old flag were still honoured, it would add the rotation bit and turn the 1 into 5.
  current.StoredVersion("", 2).Put("m_FixedAngle", true).Put("m_Constraints", int32_t{1});
  Rigidbody2D body(kMemPhysics2D, CreationMode::Register);
  current.Read(body);
  EXPECT_EQ(body.m_Constraints, 1);
}

}  // namespace
