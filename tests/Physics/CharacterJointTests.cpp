// The character joint over the kit's six-axis joint: its clamps, the settings that reach the kit, a
// joint that cannot be made, the break message, and a ragdoll whose limits a numpy peer checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Foundation/Utilities/PythonReference.h"
#include "Physics/PhysicsTestSupport.h"
#include "Physics/RagdollSupport.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/KitConversions.h"
#include "Runtime/Physics/PhysicsKitServices.h"
#include "Runtime/Physics/PrimitiveColliders.h"

// Named: the tests of this folder may share a unit.
namespace character_joint_test {

using physics_test::ReportRecorder;
using physics_test::ScopedJobSystem;
using physics_test::ScopedPhysics;

constexpr float kRadians = 3.14159274f / 180.0f;

struct Break {
  int32_t joint;
  std::string gameObject;
  float force;
};
std::vector<Break>& Breaks() {
  static std::vector<Break> breaks;
  return breaks;
}

void HearBreak(Object* receiver, int32_t, MessageData* data) {
  auto* joint = static_cast<Joint*>(receiver);
  Breaks().push_back({joint->GetInstanceID(), joint->GetGameObject().GetName(), data->floatValue});
}

void RegisterBreakHandler() {
  GameObject::RegisterMessageHandler(kClassIDCharacterJoint, Messages::kOnJointBreak, &HearBreak,
                                     Messages::kOnJointBreak.parameterType);
}

class CharacterJointTest : public ::testing::Test {
 protected:
  void SetUp() override { Breaks().clear(); }
  void TearDown() override {
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
      if (GameObject* gameObject = PPtr<GameObject>(*it).Get()) DestroyObjectImmediate(gameObject, true);
  }
  GameObject* Part(const char* name, const Vector3f& position, const Vector3f& size, float mass = 1.0f) {
    GameObject* gameObject = CreateGameObject(name);
    gameObject->GetTransform()->SetLocalPosition(position);
    gameObject->Activate();
    m_Objects.push_back(gameObject->GetInstanceID());
    Add<BoxCollider>(*gameObject)->SetSize(size);
    Add<Rigidbody>(*gameObject)->SetMass(mass);
    return gameObject;
  }
  template <class T>
  T* Add(GameObject& gameObject) {
    return static_cast<T*>(AddComponent(gameObject, T::kStaticClassID, nullptr, nullptr));
  }
  // A joint on child tied to parent (or the world) at the child's local anchor.
  CharacterJoint* Tie(GameObject& child, GameObject* parent, const Vector3f& anchor, const Vector3f& axis = {1, 0, 0}) {
    auto* joint = Add<CharacterJoint>(child);
    joint->Reset();
    joint->SetAnchor(anchor);
    joint->SetAxis(axis);
    if (parent != nullptr) joint->SetConnectedBody(parent->QueryComponent<Rigidbody>());
    joint->CheckConsistency();
    joint->AfterLoad(0);
    return joint;
  }
  void Step(int steps = 1) {
    for (int i = 0; i < steps; ++i) physics.manager->FixedUpdate();
  }

  physics_test::ScopedPhysicsMessageTable messages{&RegisterBreakHandler};
  ScopedJobSystem jobs{1};
  ReportRecorder reports;
  ScopedPhysics physics;
  std::vector<int32_t> m_Objects;
};

TEST(CharacterJointClamps, LimitsAreClampedAsStored) {
  struct Swing {
    float in, out;
  };
  for (const Swing& c : std::initializer_list<Swing>{{0, 0}, {2, 3}, {3, 3}, {40, 40}, {177, 177}, {178, 177}, {-5, 3}}) {
    SoftJointLimit limit{c.in, 1.5f, -1.0f};
    const SoftJointLimit out = CharacterJoint::ClampSwingLimit(limit);
    EXPECT_EQ(out.limit, c.out) << c.in;
    EXPECT_EQ(out.bounciness, 1.0f);
    EXPECT_EQ(out.contactDistance, 0.0f);
  }
  struct Twist {
    float low, high, lowOut, highOut;
  };
  for (const Twist& c : std::initializer_list<Twist>{
           {-180, 200, -177, 177}, {-20, 70, -20, 70}, {10, 10, 10, 10}, {50, 30, 30, 30}}) {
    // As the consistency check and the high setter do it: the high side sees the updated low limit.
    const SoftJointLimit low = CharacterJoint::ClampTwistLimit({c.low, 0, 0}, {c.high, 0, 0}, false);
    const SoftJointLimit high = CharacterJoint::ClampTwistLimit(low, {c.high, 0, 0}, true);
    EXPECT_EQ(low.limit, c.lowOut) << c.low << " " << c.high;
    EXPECT_EQ(high.limit, c.highOut) << c.low << " " << c.high;
  }
}

// What a joint's settings become in the kit: infinite break values as the largest float, contact
// distances of 1e-5 with bounciness and 0.2 radians or more without, locked axes for a swing of 0 and for
// equal twist limits, and an axis of (0, 0, 0) acting as (1, 0, 0).
TEST_F(CharacterJointTest, SettingsReachTheKit) {
  GameObject* body = Part("body", {0, 0, 0}, {1, 1, 1});
  CharacterJoint* joint = Tie(*body, nullptr, {0, 0.5f, 0}, {0, 0, 0});
  kit3d::D6Joint* kit = joint->GetKitJoint();
  ASSERT_NE(kit, nullptr);
  float force = 0, torque = 0;
  kit->getBreakForce(force, torque);
  EXPECT_EQ(force, 3.4028235e38f);
  EXPECT_EQ(torque, 3.4028235e38f);
  EXPECT_EQ(kit->userData, joint);
  const kit3d::JointAngularLimitPair twist = kit->getTwistLimit();
  EXPECT_FLOAT_EQ(twist.lower, -20 * kRadians);
  EXPECT_FLOAT_EQ(twist.upper, 70 * kRadians);
  EXPECT_FLOAT_EQ(twist.contactDistance, 0.2f);
  EXPECT_FLOAT_EQ(kit->getSwingLimit().yAngle, 40 * kRadians);
  EXPECT_FLOAT_EQ(kit->getSwingLimit().contactDistance, 0.2f);
  // The frames: the axis (1, 0, 0) in the world, the anchor on the body and in the world.
  const kit3d::Pose own = kit->getLocalPose(0), world = kit->getLocalPose(1);
  EXPECT_NEAR(own.p.y, 0.5f, 1e-6f);
  EXPECT_NEAR(world.p.y, 0.5f, 1e-6f);
  EXPECT_NEAR(std::fabs(own.q.w), 1.0f, 1e-6f);
  EXPECT_NEAR(joint->GetConnectedAnchor().y, 0.5f, 1e-6f);

  SoftJointLimit bouncy{30, 0.5f, 0};
  joint->SetHighTwistLimit(bouncy);
  EXPECT_FLOAT_EQ(kit->getTwistLimit().contactDistance, 1e-5f);
  EXPECT_FLOAT_EQ(kit->getTwistLimit().restitution, 0.5f);
  joint->SetSwing1Limit({0, 0, 0});
  EXPECT_EQ(kit->getMotion(kit3d::D6Axis::kSwing1), kit3d::D6Motion::kLocked);
  EXPECT_EQ(kit->getMotion(kit3d::D6Axis::kSwing2), kit3d::D6Motion::kLimited);
  joint->SetLowTwistLimit({30, 0, 0});
  EXPECT_EQ(kit->getMotion(kit3d::D6Axis::kTwist), kit3d::D6Motion::kLocked);
  joint->SetSwing2Limit({2, 0, 0});
  EXPECT_FLOAT_EQ(kit->getSwingLimit().zAngle, 3 * kRadians);
  // Create runs in full again on an existing kit joint, with the stored limits.
  joint->SetBreakForce(50);
  joint->Create();
  EXPECT_EQ(joint->GetKitJoint(), kit);
  kit->getBreakForce(force, torque);
  EXPECT_EQ(force, 50.0f);
}

// A joint without a Rigidbody on its game object stays without a kit joint and says why, on each try.
TEST_F(CharacterJointTest, JointWithoutABodyStaysWithoutAKitJoint) {
  GameObject* gameObject = CreateGameObject("lonely");
  gameObject->Activate();
  m_Objects.push_back(gameObject->GetInstanceID());
  auto* joint = static_cast<CharacterJoint*>(ProduceObject(kClassIDCharacterJoint, 0, kMemBaseObject, CreationMode::Register));
  gameObject->AddComponentInternal(joint);
  EXPECT_EQ(joint->GetKitJoint(), nullptr);
  EXPECT_EQ(kit3d::GetLiveJointCount(), 0u);
  const char* kNoBody = "Joint cannot be created: its game object has no Rigidbody.";
  const int tries = reports.Count(kNoBody);
  EXPECT_GE(tries, 1);
  joint->AfterLoad(0);
  EXPECT_EQ(joint->GetKitJoint(), nullptr);
  EXPECT_EQ(reports.Count(kNoBody), tries + 1);
  Step();
}

// A joint naming its own body as the connected one, loaded without the consistency check that clears it,
// is refused by the kit: it logs so, stays without a kit joint, and leaves no kit joint behind.
TEST_F(CharacterJointTest, RefusedJointStaysWithoutAKitJoint) {
  GameObject* body = Part("self", {0, 0, 0}, {1, 1, 1});
  auto* joint = Add<CharacterJoint>(*body);
  ASSERT_NE(joint->GetKitJoint(), nullptr);
  joint->Deactivate(0);
  ASSERT_EQ(joint->GetKitJoint(), nullptr);
  joint->SetConnectedBody(body->QueryComponent<Rigidbody>());
  const char* kRefused = "Joint cannot be created: the physics kit refused it.";
  EXPECT_EQ(reports.Count(kRefused), 0);
  joint->AfterLoad(0);
  EXPECT_EQ(joint->GetKitJoint(), nullptr);
  EXPECT_EQ(reports.Count(kRefused), 1);
  EXPECT_EQ(kit3d::GetLiveJointCount(), 0u);
  Step();
  // The check clears the connected body, and the joint is made.
  joint->CheckConsistency();
  EXPECT_EQ(joint->GetConnectedBody().GetInstanceID(), 0);
  joint->AfterLoad(0);
  EXPECT_NE(joint->GetKitJoint(), nullptr);
}

// Pulled by 100 N against a break force of 50, the joint breaks in the first step: its game object hears
// "OnJointBreak" once with the force's length and the joint is destroyed. A break force of 150 holds.
TEST_F(CharacterJointTest, BreakForceBreaksInTheFirstStepOnce) {
  struct Case {
    const char* name;
    float breakForce;
    bool breaks;
  };
  for (const Case& c : {Case{"50", 50, true}, Case{"150", 150, false}}) {
    SCOPED_TRACE(c.name);
    Breaks().clear();
    GameObject* body = Part("pulled", {0, 0, 0}, {1, 1, 1});
    CharacterJoint* joint = Tie(*body, nullptr, {0, 0, 0});
    joint->SetBreakForce(c.breakForce);
    joint->Create();
    const int32_t id = joint->GetInstanceID();
    Rigidbody* rigidbody = body->QueryComponent<Rigidbody>();
    rigidbody->SetUseGravity(false);
    for (int i = 0; i < 5; ++i) {
      rigidbody->AddForce(Vector3f(100, 0, 0), 0);
      Step();
      if (i == 0) {
        ASSERT_EQ(Breaks().size(), c.breaks ? 1u : 0u);
        if (c.breaks) {
          EXPECT_EQ(Breaks()[0].joint, id);
          EXPECT_NEAR(Breaks()[0].force, 100.0f, 2.0f);
        }
      }
    }
    EXPECT_EQ(Breaks().size(), c.breaks ? 1u : 0u);
    EXPECT_EQ(PPtr<CharacterJoint>(id).Get() == nullptr, c.breaks);
    // Free, it moves off under the force; held, it stays.
    if (c.breaks) {
      EXPECT_GT(rigidbody->GetPosition().x, 0.2f);
    }
    if (!c.breaks) {
      EXPECT_LT(std::fabs(rigidbody->GetPosition().x), 0.05f);
    }
    DestroyObjectImmediate(body, true);
  }
}

// An 11-part ragdoll (twist -20..70, swing 40 and 40, 2 kg limbs) struck by 200 seeded random impulses
// of 4 to 6 N s, each at one limb's centre in a random direction (a kick or a shot into a ragdoll): numpy
// takes every step's joint frames, turns the connected body's frame into the own one's and checks each
// twist and swing within its limit plus 2 degrees; the parts stay on their anchors. Most blows reach a
// limit only through the solve (a blow at a limb's centre becomes a turn there, and one elsewhere in the
// chain whips a limb far off its limit into it), and a limb swinging round its cone's rim or twisting
// while it swings ends the step past where its rate alone takes it.
const char* kRagdollPeer = R"PY(
import sys
import numpy as np

def mul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return np.array([aw*bx + ax*bw + ay*bz - az*by, aw*by - ax*bz + ay*bw + az*bx,
                     aw*bz + ax*by - ay*bx + az*bw, aw*bw - ax*bx - ay*by - az*bz])

worst_twist_low, worst_twist_high, worst_swing = 0.0, 0.0, 0.0
bad = 0
for line in sys.stdin:
    v = np.array([float(x) for x in line.split()])
    q0, q1 = v[0:4] / np.linalg.norm(v[0:4]), v[4:8] / np.linalg.norm(v[4:8])
    r = mul(q0 * np.array([-1, -1, -1, 1]), q1)
    if r[3] < 0:
        r = -r
    n = np.hypot(r[0], r[3])
    twist = np.array([r[0] / n, 0, 0, r[3] / n])
    swing = mul(r, twist * np.array([-1, -1, -1, 1]))
    t = np.degrees(2 * np.arctan2(twist[0], twist[3]))
    s = np.degrees(2 * np.arctan2(np.hypot(swing[1], swing[2]), abs(swing[3])))
    worst_twist_low, worst_twist_high, worst_swing = min(worst_twist_low, t), max(worst_twist_high, t), max(worst_swing, s)
    if t < -22 or t > 72 or s > 42:
        bad += 1
print(bad, worst_twist_low, worst_twist_high, worst_swing)
)PY";

TEST_F(CharacterJointTest, RagdollKeepsItsLimitsUnderRandomImpulses) {
  struct Case {
    const char* name;
    bool colliders;  // the limbs collide as a ragdoll's do, all but those a joint ties
    float lightest, hardest;  // the blows, N s
  };
  // Limbs that pass through one another whirl faster under the same blows; they are held to lighter ones.
  for (const Case& c : {Case{"limbs colliding", true, 4.0f, 6.0f}, Case{"limbs apart", false, 2.0f, 3.0f}}) {
    SCOPED_TRACE(c.name);
    const physics_test::Ragdoll ragdoll = physics_test::BuildRagdoll({0, 0, 0}, c.colliders, m_Objects);
    const std::vector<GameObject*>& parts = ragdoll.parts;
    const std::vector<CharacterJoint*>& joints = ragdoll.joints;
    for (const CharacterJoint* joint : joints) ASSERT_NE(joint->GetKitJoint(), nullptr);
    std::mt19937 random(88);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), magnitude(c.lightest, c.hardest);
    std::uniform_int_distribution<int> which(0, 10);
    std::string input;
    float worstGap = 0.0f;
    char line[256];
    for (int step = 0; step < 250; ++step) {
      if (step < 200) {
        Rigidbody* struck = parts[which(random)]->QueryComponent<Rigidbody>();
        Vector3f direction;
        do {
          direction = Vector3f(unit(random), unit(random), unit(random));
        } while (SqrMagnitude(direction) < 0.01f || SqrMagnitude(direction) > 1.0f);
        struck->AddForce(Normalize(direction) * magnitude(random), 1);
      }
      Step();
      for (CharacterJoint* joint : joints) {
        kit3d::D6Joint* kit = joint->GetKitJoint();
        ASSERT_NE(kit, nullptr);
        kit3d::RigidActor* actors[2];
        kit->getActors(actors[0], actors[1]);
        Quaternionf frames[2];
        Vector3f origins[2];
        for (int side = 0; side < 2; ++side) {
          const kit3d::Pose body = actors[side]->getGlobalPose(), local = kit->getLocalPose(side);
          frames[side] = FromKit(body.q) * FromKit(local.q);
          origins[side] = FromKit(body.p) + RotateVectorByQuat(FromKit(body.q), FromKit(local.p));
        }
        worstGap = std::max(worstGap, Magnitude(origins[0] - origins[1]));
        std::snprintf(line, sizeof(line), "%.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", frames[0].x, frames[0].y, frames[0].z,
                      frames[0].w, frames[1].x, frames[1].y, frames[1].z, frames[1].w);
        input += line;
      }
    }
    std::vector<std::string> lines;
    ASSERT_TRUE(python_reference::Run(kRagdollPeer, input, &lines));
    ASSERT_EQ(lines.size(), 1u);
    int bad = -1;
    float low = 0, high = 0, swing = 0;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d %f %f %f", &bad, &low, &high, &swing), 4) << lines[0];
    EXPECT_EQ(bad, 0) << lines[0];
    // The impulses drive the limbs into their limits, not merely near them.
    EXPECT_GT(swing, 38.0f) << lines[0];
    EXPECT_LT(high, 72.0f) << lines[0];
    EXPECT_GT(high, 60.0f) << lines[0];
    EXPECT_LT(low, -18.0f) << lines[0];
    EXPECT_LT(worstGap, 0.05f);
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
      if (GameObject* gameObject = PPtr<GameObject>(*it).Get()) DestroyObjectImmediate(gameObject, true);
    m_Objects.clear();
  }
}

}  // namespace character_joint_test
