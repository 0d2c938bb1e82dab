// The kit's six-axis joint: its angular limits (twist range, swing cone, locked axes) hold bodies driven
// hard against them, its break thresholds break it in the step that exceeds them and report it once,
// and it outlives a released actor without acting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Physics/PhysicsTestSupport.h"
#include "Platform/Physics3D/KitJoints.h"
#include "Runtime/Physics/PhysicsKitServices.h"

// Named: the tests of this folder may share a unit.
namespace kit_joint_test {

using physics_test::ReportRecorder;
using physics_test::ScopedJobSystem;
using physics_test::ScopedPhysics;

constexpr float kDegrees = 180.0f / 3.14159265f;
constexpr float kRadians = 3.14159265f / 180.0f;

struct Q {
  double x, y, z, w;
};
Q Of(const kit3d::Quat& q) { return {q.x, q.y, q.z, q.w}; }
Q Mul(const Q& a, const Q& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
Q Conj(const Q& q) { return {-q.x, -q.y, -q.z, q.w}; }

// The twist about x (degrees) and the swing's angles about y and z (degrees) of r = swing * twist.
struct Angles {
  double twist, swingY, swingZ, swing;
};
Angles Decompose(Q r) {
  if (r.w < 0) r = {-r.x, -r.y, -r.z, -r.w};
  const double n = std::sqrt(r.x * r.x + r.w * r.w);
  const Q twist = n > 1e-12 ? Q{r.x / n, 0, 0, r.w / n} : Q{0, 0, 0, 1};
  const Q swing = Mul(r, Conj(twist));
  Angles a{};
  a.twist = 2.0 * std::atan2(twist.x, twist.w) * kDegrees;
  const double s = std::sqrt(swing.y * swing.y + swing.z * swing.z);
  a.swing = 2.0 * std::atan2(s, std::fabs(swing.w)) * kDegrees;
  a.swingY = s > 1e-12 ? a.swing * swing.y / s : 0.0;
  a.swingZ = s > 1e-12 ? a.swing * swing.z / s : 0.0;
  return a;
}

class BreakRecorder final : public kit3d::SimulationEventCallback {
 public:
  void onConstraintBreak(kit3d::D6Joint* const* joints, uint32_t count) override {
    for (uint32_t i = 0; i < count; ++i) broken.push_back(joints[i]);
  }
  std::vector<kit3d::D6Joint*> broken;
};

class KitJoints : public ::testing::Test {
 protected:
  void SetUp() override {
    sdk = GetPhysicsSDK();
    scene = GetPhysicsScene();
    ASSERT_NE(scene, nullptr);
    scene->setSimulationEventCallback(&recorder);
  }
  void TearDown() override {
    for (kit3d::D6Joint* joint : joints) joint->release();
    for (auto it = actors.rbegin(); it != actors.rend(); ++it) (*it)->release();
    EXPECT_EQ(kit3d::GetLiveJointCount(), 0u);
  }
  kit3d::RigidDynamic* Body(const kit3d::Vec3& at, bool gravity = false) {
    kit3d::RigidDynamic* body = sdk->createRigidDynamic({{}, at});
    body->createShape(kit3d::Geometry::Box({0.2f, 0.2f, 0.2f}), *GetDefaultKitMaterial(), {});
    kit3d::SetMassAndUpdateInertia(*body, 1.0f, nullptr);
    body->setActorFlag(kit3d::kActorDisableGravity, !gravity);
    scene->addActor(*body);
    actors.push_back(body);
    return body;
  }
  kit3d::D6Joint* Joint(kit3d::RigidActor* a0, const kit3d::Pose& f0, kit3d::RigidActor* a1, const kit3d::Pose& f1) {
    kit3d::D6Joint* joint = kit3d::D6JointCreate(*sdk, a0, f0, a1, f1);
    if (joint != nullptr) joints.push_back(joint);
    return joint;
  }
  void Step(int steps = 1) {
    for (int i = 0; i < steps; ++i) SimulateAndFetch(*scene, GetPhysicsKitServices().mainCompletion, 0.02f);
  }
  static void Limit(kit3d::D6Joint& joint, float lowTwist, float highTwist, float swingY, float swingZ) {
    using kit3d::D6Axis;
    using kit3d::D6Motion;
    kit3d::JointAngularLimitPair twist;
    twist.lower = lowTwist * kRadians;
    twist.upper = highTwist * kRadians;
    // As the engine's joints have them without bounciness: limits act from 0.2 radians before them.
    twist.contactDistance = 0.2f;
    joint.setTwistLimit(twist);
    joint.setMotion(D6Axis::kTwist, lowTwist == highTwist ? D6Motion::kLocked : D6Motion::kLimited);
    kit3d::JointLimitCone cone;
    cone.yAngle = swingY > 0 ? swingY * kRadians : 1.5707964f;
    cone.zAngle = swingZ > 0 ? swingZ * kRadians : 1.5707964f;
    cone.contactDistance = 0.2f;
    joint.setSwingLimit(cone);
    joint.setMotion(D6Axis::kSwing1, swingY > 0 ? D6Motion::kLimited : D6Motion::kLocked);
    joint.setMotion(D6Axis::kSwing2, swingZ > 0 ? D6Motion::kLimited : D6Motion::kLocked);
  }

  ScopedJobSystem jobs{1};
  ReportRecorder reports;
  ScopedPhysics physics;
  kit3d::Physics* sdk = nullptr;
  kit3d::Scene* scene = nullptr;
  BreakRecorder recorder;
  std::vector<kit3d::RigidActor*> actors;
  std::vector<kit3d::D6Joint*> joints;
};

// A body held to the world at its centre, driven by a steady torque: the joint's angles stop at the
// limit the torque drives towards (within 2 degrees) and reach it (within 6), whichever side of the joint
// the body is on; a locked axis stays near 0.
TEST_F(KitJoints, AngularLimitsHoldADrivenBody) {
  struct Case {
    const char* name;
    bool bodyIsActor0;
    kit3d::Vec3 torque;  // world, the joint's frame being the world's
    float low, high, swingY, swingZ;
    // Which angle is driven and where it must stop.
    double Angles::*angle;
    double expected;
  };
  const Case cases[] = {
      {"twist up", false, {1, 0, 0}, -20, 70, 40, 40, &Angles::twist, 70},
      {"twist down", false, {-1, 0, 0}, -20, 70, 40, 40, &Angles::twist, -20},
      // The joint's angle is the world's frame relative to the body's.
      {"twist down, body first", true, {-1, 0, 0}, -20, 70, 40, 40, &Angles::twist, 70},
      {"twist up, body first", true, {1, 0, 0}, -20, 70, 40, 40, &Angles::twist, -20},
      {"swing about y", false, {0, 1, 0}, -20, 70, 40, 25, &Angles::swingY, 40},
      {"swing about z", false, {0, 0, -1}, -20, 70, 40, 25, &Angles::swingZ, -25},
      {"twist locked", false, {1, 0, 0}, 10, 10, 40, 40, &Angles::twist, 0},
      {"swing about y locked", false, {0, 1, 0}, -20, 70, 0, 40, &Angles::swingY, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit3d::RigidDynamic* body = Body({0, 0, 0});
    kit3d::D6Joint* joint = c.bodyIsActor0 ? Joint(body, {}, nullptr, {}) : Joint(nullptr, {}, body, {});
    ASSERT_NE(joint, nullptr);
    Limit(*joint, c.low, c.high, c.swingY, c.swingZ);
    double last = 0.0;
    for (int i = 0; i < 150; ++i) {
      body->addTorque(c.torque, kit3d::ForceMode::kForce);
      Step();
      const Q q = Of(body->getGlobalPose().q);
      // r = frame0⁻¹ frame1 with the world's frame the identity.
      const Angles a = Decompose(c.bodyIsActor0 ? Conj(q) : q);
      last = a.*c.angle;
      ASSERT_LE(a.twist, std::max<double>(c.high, 0.0) + 2.0) << "step " << i;
      ASSERT_GE(a.twist, std::min<double>(c.low, 0.0) - 2.0) << "step " << i;
      if (c.swingY > 0) {
        ASSERT_LE(std::fabs(a.swingY), c.swingY + 2.0) << "step " << i;
      }
      if (c.swingZ > 0) {
        ASSERT_LE(std::fabs(a.swingZ), c.swingZ + 2.0) << "step " << i;
      }
    }
    const bool locked = c.expected == 0.0;
    EXPECT_NEAR(last, c.expected, locked ? 2.0 : 6.0);
    // The body stays on the anchor.
    const kit3d::Vec3 p = body->getGlobalPose().p;
    EXPECT_LT(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 0.01f);
    joints.back()->release();
    joints.pop_back();
    actors.back()->release();
    actors.pop_back();
  }
  EXPECT_TRUE(recorder.broken.empty());
}

// A body hanging from the world, pulled by 100 N: a break force of 50 breaks the joint in the first step,
// reported once with the force it held; 150 holds. A torque threshold acts alike.
TEST_F(KitJoints, BreakThresholdsBreakInTheStepThatExceedsThem) {
  struct Case {
    const char* name;
    float force, torque;
    kit3d::Vec3 pull, twist;
    bool breaks;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"force 50", 50, inf, {100, 0, 0}, {}, true},
      {"force 150", 150, inf, {100, 0, 0}, {}, false},
      {"torque 5", inf, 5, {}, {0, 0, 0}, true},
      {"torque 50", inf, 50, {}, {0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder.broken.clear();
    kit3d::RigidDynamic* body = Body({0, -1, 0});
    // Actor 0 is the body, held at its centre.
    kit3d::D6Joint* joint = Joint(body, {}, nullptr, {{}, {0, -1, 0}});
    ASSERT_NE(joint, nullptr);
    Limit(*joint, -20, 70, 40, 40);
    joint->setMotion(kit3d::D6Axis::kTwist, kit3d::D6Motion::kLocked);
    joint->setBreakForce(c.force, c.torque);
    // The torque cases turn the body against the locked twist.
    const bool turning = c.torque < inf;
    for (int i = 0; i < 5; ++i) {
      if (turning)
        body->addTorque({20, 0, 0}, kit3d::ForceMode::kForce);
      else
        body->addForce(c.pull, kit3d::ForceMode::kForce);
      Step();
      if (i == 0) {
        EXPECT_EQ(recorder.broken.size(), c.breaks ? 1u : 0u);
        EXPECT_EQ((joint->getConstraintFlags() & kit3d::kConstraintBroken) != 0, c.breaks);
        kit3d::Vec3 f, t;
        joint->getForce(f, t);
        if (!turning) {
          EXPECT_NEAR(std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z), 100.0f, 5.0f);
        }
        if (turning) {
          EXPECT_NEAR(std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z), 20.0f, 2.0f);
        }
      }
    }
    EXPECT_EQ(recorder.broken.size(), c.breaks ? 1u : 0u);
    if (c.breaks) {
      EXPECT_EQ(recorder.broken[0], joint);
      // Once broken the body goes its own way.
      if (!turning) {
        EXPECT_GT(body->getGlobalPose().p.x, 0.1f);
      }
    } else {
      EXPECT_LT(std::fabs(body->getGlobalPose().p.x), 0.05f);
    }
    joints.back()->release();
    joints.pop_back();
    actors.back()->release();
    actors.pop_back();
  }
}

// Releasing an actor leaves its joint out of every scene: the other body falls free, and the joint
// acts again once given actors.
TEST_F(KitJoints, ReleasedActorLeavesTheJointIdle) {
  kit3d::RigidDynamic* upper = Body({0, 0, 0});
  kit3d::RigidDynamic* lower = Body({0, -1, 0}, true);
  kit3d::D6Joint* joint = Joint(upper, {{}, {0, -0.5f, 0}}, lower, {{}, {0, 0.5f, 0}});
  ASSERT_NE(joint, nullptr);
  upper->setRigidBodyFlag(kit3d::kRigidBodyKinematic, true);
  Step(10);
  EXPECT_NEAR(lower->getGlobalPose().p.y, -1.0f, 0.02f);
  actors.erase(actors.begin());
  upper->release();
  kit3d::RigidActor* a0 = nullptr;
  kit3d::RigidActor* a1 = nullptr;
  joint->getActors(a0, a1);
  EXPECT_EQ(a0, nullptr);
  EXPECT_EQ(a1, lower);
  Step(10);
  EXPECT_LT(lower->getGlobalPose().p.y, -1.1f);
  // Tied to the world where it is, it stops falling.
  const kit3d::Vec3 at = lower->getGlobalPose().p;
  joint->setLocalPose(0, {{}, {at.x, at.y + 0.5f, at.z}});
  joint->setActors(nullptr, lower);
  lower->setLinearVelocity({0, 0, 0});
  Step(20);
  EXPECT_NEAR(lower->getGlobalPose().p.y, at.y, 0.05f);
}

TEST_F(KitJoints, RefusedJointsAreReported) {
  kit3d::RigidDynamic* body = Body({0, 0, 0});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(Joint(nullptr, {}, nullptr, {}), nullptr);
  EXPECT_EQ(Joint(body, {}, body, {}), nullptr);
  EXPECT_EQ(Joint(body, {{}, {nan, 0, 0}}, nullptr, {}), nullptr);
  EXPECT_EQ(kit3d::GetLiveJointCount(), 0u);
  EXPECT_GE(reports.Reports().size(), 3u);
}

}  // namespace kit_joint_test
