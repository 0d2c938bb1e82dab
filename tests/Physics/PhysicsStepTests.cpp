// The fixed step as the player loop runs it: write-back in hierarchy order, trigger and collision
// messages from the step's reports, and the interpolation time.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Objects/GameObjectTestHelpers.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/PhysicsKitServices.h"
#include "Runtime/Physics/PrimitiveColliders.h"

namespace {

using physics_test::ReportRecorder;
using physics_test::ScopedJobSystem;
using physics_test::ScopedPhysics;

struct Heard {
  std::string receiver;
  std::string message;
  // A collider argument's game object, or for a collision the record as it was at delivery.
  std::string other;
  PhysicsContactRecord record;
  std::vector<PhysicsContactPoint> points;
  float number = 0.0f;
};

std::vector<Heard>& Log() {
  static std::vector<Heard> log;
  return log;
}

// A component under the character joint's class ID (made through the test's factory), answering the
// supported-message bits it is given and recording the physics messages it receives. The real joints a
// test makes apart from the factory share its handlers and record their breaks.
class Listener : public TestObjectOfClass<kClassIDCharacterJoint, Component> {
 public:
  using TestObjectOfClass::TestObjectOfClass;
  uint32_t GetSupportedMessages() override { return supported; }
  uint32_t supported = 0;
  bool destroyOnEnter = false;
};

void Hear(Object* receiver, int32_t messageIndex, MessageData* data) {
  auto* listener = dynamic_cast<Listener*>(receiver);
  Heard heard{static_cast<Component*>(receiver)->GetGameObject().GetName(), GetMessageHandlerTable()->MessageIDToName(messageIndex), "", {}, {}};
  if (data->type == kClassIDCollider) {
    heard.other = static_cast<Collider*>(data->pointerValue)->GetGameObject().GetName();
  } else if (data->type == kMessageParamCollision) {
    heard.record = *static_cast<PhysicsContactRecord*>(data->pointerValue);
    heard.points.assign(heard.record.points, heard.record.points + heard.record.pointCount);
  } else if (data->type == kMessageParamFloat) {
    heard.number = data->floatValue;
  }
  Log().push_back(heard);
  if (listener != nullptr && listener->destroyOnEnter && heard.message == "OnCollisionEnter") DestroyObjectImmediate(&listener->GetGameObject(), false);
}

void RegisterListener() {
  for (const MessageIdentifier* message :
       {&Messages::kOnCollisionEnter, &Messages::kOnCollisionStay, &Messages::kOnCollisionExit, &Messages::kOnTriggerEnter,
        &Messages::kOnTriggerStay, &Messages::kOnTriggerExit, &Messages::kOnDidVelocityChange,
        &Messages::kOnJointBreak})
    GameObject::RegisterMessageHandler(kClassIDCharacterJoint, *message, &Hear, message->parameterType);
}

class PhysicsStep : public ::testing::Test {
 protected:
  void SetUp() override { Log().clear(); }
  GameObject* Object(const char* name, const Vector3f& position, Transform* parent = nullptr) {
    GameObject* gameObject = CreateGameObject(name);
    if (parent != nullptr) gameObject->GetTransform()->SetParent(parent, false);
    gameObject->GetTransform()->SetLocalPosition(position);
    gameObject->Activate();
    m_Objects.push_back(gameObject->GetInstanceID());
    return gameObject;
  }
  template <class T>
  T* Add(GameObject& gameObject) {
    return static_cast<T*>(AddComponent(gameObject, T::kStaticClassID, nullptr, nullptr));
  }
  Listener* Listen(GameObject& gameObject, uint32_t supported) {
    auto* listener = static_cast<Listener*>(ProduceObject(kClassIDCharacterJoint, 0, kMemBaseObject, CreationMode::Register));
    listener->supported = supported;
    gameObject.AddComponentInternal(listener);
    return listener;
  }
  std::vector<std::string> Messages(const std::string& receiver) const {
    std::vector<std::string> out;
    for (const Heard& h : Log())
      if (h.receiver == receiver) out.push_back(h.message);
    return out;
  }
  void TearDown() override {
    // By instance ID: a test may have destroyed some of them.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
      if (GameObject* gameObject = PPtr<GameObject>(*it).Get()) DestroyObjectImmediate(gameObject, true);
  }

  static constexpr uint32_t kCollisionStay = 0x01, kCollisionEnterExit = 0x02, kTriggerStay = 0x200, kVelocity = 0x20;
  ScopedClassFactory<Listener> listeners{kClassIDCharacterJoint};
  physics_test::ScopedPhysicsMessageTable messages{&RegisterListener};
  ScopedJobSystem jobs{1};
  ReportRecorder reports;
  ScopedPhysics physics;
  std::vector<int32_t> m_Objects;
};

// A sphere dropped on a box: enter once, stay every step while it rests, exit with no points once it is
// lifted; the points lie on the box's top face, under the sphere's centre, within the contact offset.
TEST_F(PhysicsStep, SphereDroppedOnABoxEntersStaysAndExits) {
  struct Case {
    float radius, x, z, drop;  // drop: height of the sphere's lowest point above the face
  };
  const Case cases[] = {{0.5f, 0.0f, 0.0f, 0.2f}, {0.25f, 1.5f, -0.75f, 0.5f}, {1.0f, -1.0f, 1.0f, 0.05f}};
  const float top = 0.5f, dt = 0.02f, g = 9.81f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    Log().clear();
    GameObject* ground = Object("ground", {0, 0, 0});
    Add<BoxCollider>(*ground)->SetSize(Vector3f(6, 1, 6));
    Listen(*ground, kCollisionStay);
    GameObject* ball = Object("ball", {c.x, top + c.radius + c.drop, c.z});
    Add<Rigidbody>(*ball);
    Add<SphereCollider>(*ball)->SetRadius(c.radius);
    Listen(*ball, kCollisionStay);
    // Semi-implicit Euler from rest: after n steps the sphere has fallen g dt^2 n (n + 1) / 2. The pair is
    // found at the step that starts within both contact offsets of the face, at the latest once it touches.
    const float offsets = 2.0f * physics.manager->GetDefaultContactOffset();
    int earliest = 1, latest = 1;
    while (c.drop - g * dt * dt * (earliest - 1) * earliest / 2 > offsets) ++earliest;
    while (c.drop - g * dt * dt * (latest - 1) * latest / 2 > 0.0f) ++latest;
    int enteredAt = 0;
    for (int step = 1; step <= 80; ++step) {
      const size_t before = Log().size();
      physics.manager->FixedUpdate();
      for (size_t i = before; i < Log().size(); ++i)
        if (Log()[i].message == "OnCollisionEnter" && enteredAt == 0) enteredAt = step;
    }
    EXPECT_GE(enteredAt, earliest);
    EXPECT_LE(enteredAt, latest + 1);
    const std::vector<std::string> heard = Messages("ball");
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "OnCollisionEnter");
    EXPECT_EQ(static_cast<int>(heard.size()), 80 - enteredAt + 1);
    for (size_t i = 1; i < heard.size(); ++i) EXPECT_EQ(heard[i], "OnCollisionStay") << i;
    EXPECT_EQ(Messages("ground"), heard) << "both sides hear every report";
    for (const Heard& h : Log()) {
      // The ground's collider was made first: it is side A.
      EXPECT_EQ(h.record.receiverSide, h.receiver == "ground" ? 0 : 1);
      ASSERT_GE(h.points.size(), 1u);
      ASSERT_LE(h.points.size(), 16u);
      for (const PhysicsContactPoint& p : h.points) {
        EXPECT_NEAR(p.point.y, top, physics.manager->GetDefaultContactOffset());
        EXPECT_NEAR(p.point.x, c.x, 1e-3f);
        EXPECT_NEAR(p.point.z, c.z, 1e-3f);
        EXPECT_NEAR(p.normal.y, -1.0f, 1e-3f) << "from side B, the ball, towards side A";
      }
    }
    const Vector3f resting = ball->GetTransform()->GetPosition();
    EXPECT_NEAR(resting.y, top + c.radius, 0.02f) << "written back to the Transform";
    Log().clear();
    ball->GetTransform()->SetPosition(Vector3f(c.x, 10.0f, c.z));
    physics.manager->FixedUpdate();
    ASSERT_EQ(Messages("ball"), std::vector<std::string>{"OnCollisionExit"});
    EXPECT_TRUE(Log()[0].points.empty());
    EXPECT_EQ(Log()[0].record.totalImpulse, Vector3f(0, 0, 0));
    DestroyObjectImmediate(ball, true);
    DestroyObjectImmediate(ground, true);
    m_Objects.clear();
  }
}

// A body falling through a trigger: enter, stay every step while inside (the entering step too) for a
// stay receiver, exit once; without a stay receiver no stay message is sent.
TEST_F(PhysicsStep, TriggerEntersStaysAndExits) {
  for (uint32_t supported : {kTriggerStay, 0u}) {
    SCOPED_TRACE(supported);
    Log().clear();
    GameObject* zone = Object("zone", {0, 0, 0});
    auto* box = Add<BoxCollider>(*zone);
    box->SetSize(Vector3f(4, 1, 4));
    box->SetIsTrigger(true);
    Listen(*zone, 0);
    GameObject* ball = Object("ball", {0, 1.0f, 0});
    Add<Rigidbody>(*ball);
    Add<SphereCollider>(*ball)->SetRadius(0.25f);
    Listen(*ball, supported);
    for (int step = 0; step < 40; ++step) physics.manager->FixedUpdate();
    EXPECT_LT(ball->GetTransform()->GetPosition().y, -1.0f) << "a trigger takes no contact response";
    const std::vector<std::string> heard = Messages("ball");
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard.front(), "OnTriggerEnter");
    EXPECT_EQ(heard.back(), "OnTriggerExit");
    for (size_t i = 1; i + 1 < heard.size(); ++i) EXPECT_EQ(heard[i], "OnTriggerStay");
    if (supported != 0) {
      EXPECT_GT(heard.size(), 4u);
    } else {
      EXPECT_EQ(heard.size(), 2u);
    }
    // The trigger's game object hears the same, with the ball as the other collider.
    EXPECT_EQ(Messages("zone"), heard);
    for (const Heard& h : Log()) EXPECT_EQ(h.other, h.receiver == "zone" ? "ball" : "zone");
    DestroyObjectImmediate(ball, true);
    DestroyObjectImmediate(zone, true);
    m_Objects.clear();
  }
}

// The kit reporting a pair found and lost in one step: enter and exit in that step, no stay for it, and
// the entry is gone after the step.
TEST_F(PhysicsStep, TriggerFoundAndLostInOneStep) {
  GameObject* zone = Object("zone", {0, 0, 0});
  auto* box = Add<BoxCollider>(*zone);
  box->SetIsTrigger(true);
  Listen(*zone, kTriggerStay);
  GameObject* other = Object("other", {20, 0, 0});
  auto* sphere = Add<SphereCollider>(*other);
  Listen(*other, 0);
  kit3d::TriggerPair pairs[2];
  for (kit3d::TriggerPair& pair : pairs) {
    pair.triggerShape = box->GetShape();
    pair.otherShape = sphere->GetShape();
    pair.triggerSerial = box->GetShape()->getSerial();
    pair.otherSerial = sphere->GetShape()->getSerial();
  }
  pairs[0].status = kit3d::kPairNotifyTouchFound;
  pairs[1].status = kit3d::kPairNotifyTouchLost;
  physics.manager->onTrigger(pairs, 2);
  physics.manager->FixedUpdate();
  EXPECT_EQ(Messages("zone"), (std::vector<std::string>{"OnTriggerEnter", "OnTriggerExit"}));
  Log().clear();
  physics.manager->FixedUpdate();
  EXPECT_TRUE(Log().empty());
}

// A trigger on a child of one body and a trigger on a child of another: the message goes to the trigger's
// game object, to the other body's, to the other trigger's own (it is a trigger), and to the trigger's body.
TEST_F(PhysicsStep, TriggerMessagesReachTheFourGameObjects) {
  GameObject* triggerBody = Object("triggerBody", {0, 0, 0});
  Add<Rigidbody>(*triggerBody)->SetUseGravity(false);
  GameObject* triggerChild = Object("triggerChild", {0, 1, 0}, triggerBody->GetTransform());
  auto* trigger = Add<BoxCollider>(*triggerChild);
  trigger->SetIsTrigger(true);
  GameObject* otherBody = Object("otherBody", {30, 0, 0});
  Add<Rigidbody>(*otherBody)->SetUseGravity(false);
  GameObject* otherChild = Object("otherChild", {0, 1, 0}, otherBody->GetTransform());
  auto* other = Add<SphereCollider>(*otherChild);
  other->SetIsTrigger(true);
  for (GameObject* g : {triggerBody, triggerChild, otherBody, otherChild}) Listen(*g, 0);
  kit3d::TriggerPair pair;
  pair.triggerShape = trigger->GetShape();
  pair.otherShape = other->GetShape();
  pair.triggerSerial = trigger->GetShape()->getSerial();
  pair.otherSerial = other->GetShape()->getSerial();
  pair.status = kit3d::kPairNotifyTouchFound;
  physics.manager->onTrigger(&pair, 1);
  physics.manager->FixedUpdate();
  std::vector<std::string> heard;
  for (const Heard& h : Log()) heard.push_back(h.receiver + " " + h.message + " " + h.other);
  EXPECT_EQ(heard, (std::vector<std::string>{"triggerChild OnTriggerEnter otherChild", "otherBody OnTriggerEnter triggerChild",
                                             "otherChild OnTriggerEnter triggerChild", "triggerBody OnTriggerEnter otherChild"}));
}

// A collider destroyed inside a trigger takes its shape with it: its pair ends without an exit message.
TEST_F(PhysicsStep, AColliderDestroyedInsideATriggerSendsNoExit) {
  GameObject* zone = Object("zone", {0, 0, 0});
  auto* box = Add<BoxCollider>(*zone);
  box->SetSize(Vector3f(4, 4, 4));
  box->SetIsTrigger(true);
  Listen(*zone, kTriggerStay);
  GameObject* ball = Object("ball", {0, 0, 0});
  Add<Rigidbody>(*ball)->SetUseGravity(false);
  Add<SphereCollider>(*ball)->SetRadius(0.25f);
  for (int i = 0; i < 3; ++i) physics.manager->FixedUpdate();
  EXPECT_EQ(Messages("zone"), (std::vector<std::string>{"OnTriggerEnter", "OnTriggerStay", "OnTriggerStay", "OnTriggerStay"}));
  Log().clear();
  DestroyObjectImmediate(ball, true);
  for (int i = 0; i < 3; ++i) physics.manager->FixedUpdate();
  EXPECT_TRUE(Log().empty()) << Log().front().message;
}

// Write-back: the parent body before its child, a sleeping body untouched and unannounced.
TEST_F(PhysicsStep, WriteBackGoesParentFirstAndLeavesSleepersAlone) {
  GameObject* parent = Object("parent", {0, 10, 0});
  Add<Rigidbody>(*parent);
  Add<SphereCollider>(*parent);
  Listen(*parent, kVelocity);
  GameObject* child = Object("child", {5, 0, 0}, parent->GetTransform());
  Add<Rigidbody>(*child);
  Add<SphereCollider>(*child);
  Listen(*child, kVelocity);
  GameObject* sleeper = Object("sleeper", {-5, 10, 0});
  Rigidbody* sleeping = Add<Rigidbody>(*sleeper);
  Add<SphereCollider>(*sleeper);
  Listen(*sleeper, kVelocity);
  sleeping->GetActor()->putToSleep();
  physics.manager->FixedUpdate();
  std::vector<std::string> order;
  for (const Heard& h : Log()) order.push_back(h.receiver + " " + h.message);
  EXPECT_EQ(order, (std::vector<std::string>{"parent OnDidVelocityChange", "child OnDidVelocityChange"}));
  EXPECT_LT(parent->GetTransform()->GetPosition().y, 10.0f);
  EXPECT_EQ(sleeper->GetTransform()->GetPosition(), Vector3f(-5, 10, 0));
}

// Contact reports as the kit hands them over: at most 16 points with the impulse summed over those, and
// for several events in one report enter first, then exit, then stay.
TEST_F(PhysicsStep, ContactRecordsKeepSixteenPointsAndOrderTheirEvents) {
  GameObject* ground = Object("ground", {0, -50, 0});
  auto* box = Add<BoxCollider>(*ground);
  Listen(*ground, kCollisionStay);
  GameObject* ball = Object("ball", {0, 50, 0});
  Add<Rigidbody>(*ball)->SetUseGravity(false);
  auto* sphere = Add<SphereCollider>(*ball);
  Listen(*ball, kCollisionStay);
  struct Case {
    uint16_t events;
    uint32_t points;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {kit3d::kPairNotifyTouchFound | kit3d::kPairNotifyTouchPersists, 20, {"OnCollisionEnter", "OnCollisionStay"}},
      {kit3d::kPairNotifyTouchFound | kit3d::kPairNotifyTouchLost, 3, {"OnCollisionEnter", "OnCollisionExit"}},
      {kit3d::kPairNotifyTouchLost, 0, {"OnCollisionExit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    Log().clear();
    std::vector<kit3d::ContactPairPoint> points(c.points);
    for (uint32_t i = 0; i < c.points; ++i) {
      points[i].position = {float(i), 0, 0};
      points[i].normal = {0, 1, 0};
      points[i].impulse = {0, 1, 0};
    }
    kit3d::ContactPairHeader header;
    header.actors[0] = box->GetShape()->getActor();
    header.actors[1] = sphere->GetShape()->getActor();
    kit3d::ContactPair pair;
    pair.shapes[0] = box->GetShape();
    pair.shapes[1] = sphere->GetShape();
    pair.events = c.events;
    pair.flags = kit3d::kContactPairHasImpulses;
    pair.contactCount = c.points;
    pair.points = points.empty() ? nullptr : points.data();
    physics.manager->onContact(header, &pair, 1);
    physics.manager->FixedUpdate();
    EXPECT_EQ(Messages("ball"), c.messages);
    EXPECT_EQ(Messages("ground"), c.messages);
    ASSERT_FALSE(Log().empty());
    const uint32_t kept = c.points < 16 ? c.points : 16;
    EXPECT_EQ(Log()[0].points.size(), kept);
    EXPECT_EQ(Log()[0].record.totalImpulse, Vector3f(0, float(kept), 0));
    if (kept > 0) {
      EXPECT_EQ(Log()[0].points.back().point.x, float(kept - 1)) << "the first points in the kit's order";
    }
  }
}

// Between steps an interpolated body blends from its last pose to its simulated one by the fraction of a
// step gone, clamped to 1; an extrapolated one moves on by its velocity over the unclamped time.
TEST_F(PhysicsStep, InterpolationClampsAndExtrapolationDoesNot) {
  GameObject* blended = Object("blended", {0, 10, 0});
  Rigidbody* smooth = Add<Rigidbody>(*blended);
  Add<SphereCollider>(*blended);
  smooth->SetInterpolation(1);
  GameObject* ahead = Object("ahead", {5, 10, 0});
  Rigidbody* forward = Add<Rigidbody>(*ahead);
  Add<SphereCollider>(*ahead);
  forward->SetInterpolation(2);
  forward->SetUseGravity(false);
  forward->SetVelocity(Vector3f(2, 0, 0));
  forward->SetAngularVelocity(Vector3f(0, 0, 4));
  physics.manager->FixedUpdate();
  physics.manager->FixedUpdate();
  const float dt = 0.02f;
  const Vector3f before = smooth->GetPosition();
  physics.manager->FixedUpdate();
  const Vector3f after = smooth->GetPosition();
  ASSERT_LT(after.y, before.y);
  struct Case {
    double stepsGone;
    float fraction;
  };
  const double fixed = 3600.0;
  for (const Case& c : {Case{0.5, 0.5f}, Case{1.5, 1.0f}, Case{-0.25, 0.0f}}) {
    SCOPED_TRACE(c.stepsGone);
    physics.manager->UpdateInterpolation(fixed + c.stepsGone * dt, fixed, dt);
    EXPECT_NEAR(blended->GetTransform()->GetPosition().y, before.y + (after.y - before.y) * c.fraction, 1e-4f);
    const float t = static_cast<float>(c.stepsGone * dt);
    EXPECT_NEAR(ahead->GetTransform()->GetPosition().x, forward->GetPosition().x + 2.0f * t, 1e-4f);
    // Turned on by the angular velocity: by t * 4 about Z (half of it in the quaternion), after the body's rotation.
    const Quaternionf expected = Quaternionf(0, 0, std::sin(t * 2.0f), std::cos(t * 2.0f)) * forward->GetRotation();
    const Quaternionf actual = ahead->GetTransform()->GetRotation();
    EXPECT_NEAR(std::fabs(Dot(actual, expected)), 1.0f, 1e-5f);
  }
}

// A script cannot destroy an object at once from a collision message; the object lives on.
TEST_F(PhysicsStep, ImmediateDestructionIsRefusedDuringDispatch) {
  GameObject* ground = Object("ground", {0, 0, 0});
  Add<BoxCollider>(*ground)->SetSize(Vector3f(4, 1, 4));
  GameObject* ball = Object("ball", {0, 0.76f, 0});
  Add<Rigidbody>(*ball);
  Add<SphereCollider>(*ball)->SetRadius(0.25f);
  Listener* listener = Listen(*ball, kCollisionEnterExit);
  listener->destroyOnEnter = true;
  for (int i = 0; i < 5; ++i) physics.manager->FixedUpdate();
  ASSERT_EQ(Messages("ball").size(), 1u);
  EXPECT_NE(PPtr<GameObject>(ball->GetInstanceID()).Get(), nullptr);
  EXPECT_FALSE(IsImmediateDestroyForbidden());
}

// A broken joint on an active object hears "OnJointBreak" with its force's length (none without a kit
// joint: the kit's own break is the character joints' test) after the step's collision messages, on an
// inactive one nothing; both joints are destroyed, their objects kept; an ID of no object, and an object
// that is no joint, are dropped.
TEST_F(PhysicsStep, BrokenJointsHearTheirBreakAfterTheContactsAndAreDestroyed) {
  // Real joints, made apart from the listeners' factory that stands under their class ID.
  const auto joinTo = [](GameObject& gameObject) {
    auto* joint = NewRegisteredObject<CharacterJoint>();
    joint->Reset();
    gameObject.AddComponentInternal(joint);
    return joint;
  };
  GameObject* ground = Object("ground", {0, 0, 0});
  Add<BoxCollider>(*ground)->SetSize(Vector3f(4, 1, 4));
  GameObject* ball = Object("ball", {0, 0.76f, 0});
  Add<Rigidbody>(*ball);
  Add<SphereCollider>(*ball)->SetRadius(0.25f);
  Listen(*ball, kCollisionEnterExit);
  GameObject* hinge = Object("hinge", {10, 0, 0});
  GameObject* idle = Object("idle", {20, 0, 0});
  bool enterChecked = false;
  GameObject* plain = Object("plain", {30, 0, 0});
  const int32_t notAJointID = Add<Rigidbody>(*plain)->GetInstanceID();
  for (int step = 0; step < 5; ++step) {
    const int32_t jointID = joinTo(*hinge)->GetInstanceID();
    const int32_t idleID = joinTo(*idle)->GetInstanceID();
    idle->Deactivate(0);
    const size_t before = Log().size();
    physics.manager->QueueBrokenJoint(jointID);
    physics.manager->QueueBrokenJoint(idleID);
    physics.manager->QueueBrokenJoint(0x7FFFFF00);
    physics.manager->QueueBrokenJoint(notAJointID);
    physics.manager->FixedUpdate();
    const std::vector<Heard> heard(Log().begin() + static_cast<std::ptrdiff_t>(before), Log().end());
    ASSERT_FALSE(heard.empty()) << step;
    EXPECT_EQ(heard.back().receiver, "hinge") << step;
    EXPECT_EQ(heard.back().message, "OnJointBreak") << step;
    EXPECT_EQ(heard.back().number, 0.0f) << step;
    int breaks = 0;
    for (const Heard& h : heard) {
      breaks += h.message == "OnJointBreak" ? 1 : 0;
      enterChecked = enterChecked || h.message == "OnCollisionEnter";
    }
    EXPECT_EQ(breaks, 1) << step;
    EXPECT_EQ(PPtr<CharacterJoint>(jointID).Get(), nullptr) << step;
    EXPECT_EQ(PPtr<CharacterJoint>(idleID).Get(), nullptr) << step;
    EXPECT_NE(PPtr<Rigidbody>(notAJointID).Get(), nullptr) << step;
    EXPECT_NE(PPtr<GameObject>(hinge->GetInstanceID()).Get(), nullptr);
    EXPECT_FALSE(IsImmediateDestroyForbidden());
    idle->Activate();
  }
  EXPECT_TRUE(enterChecked);
}

// What 500 bodies falling through triggers onto static colliders hear over 150 steps, in order, with the
// step's kit task on this many workers.
std::vector<std::string> MessageTrace(int workers) {
  ScopedClassFactory<Listener> listeners{kClassIDCharacterJoint};
  physics_test::ScopedPhysicsMessageTable messages{&RegisterListener};
  ScopedJobSystem jobs{workers};
  ReportRecorder reports;
  ScopedPhysics physics;
  Log().clear();
  std::vector<GameObject*> objects;
  auto make = [&objects](const std::string& name, const Vector3f& position) {
    GameObject* gameObject = CreateGameObject(name.c_str());
    gameObject->GetTransform()->SetLocalPosition(position);
    gameObject->Activate();
    objects.push_back(gameObject);
    return gameObject;
  };
  auto listen = [](GameObject& gameObject, uint32_t supported) {
    auto* listener = static_cast<Listener*>(ProduceObject(kClassIDCharacterJoint, 0, kMemBaseObject, CreationMode::Register));
    listener->supported = supported;
    gameObject.AddComponentInternal(listener);
  };
  GameObject* floor = make("floor", {0, -0.5f, 0});
  static_cast<BoxCollider*>(AddComponent(*floor, kClassIDBoxCollider, nullptr, nullptr))->SetSize(Vector3f(60, 1, 60));
  for (int i = 0; i < 4; ++i) {
    GameObject* zone = make("zone" + std::to_string(i), {-12.0f + 8.0f * i, 2.0f, 0});
    auto* box = static_cast<BoxCollider*>(AddComponent(*zone, kClassIDBoxCollider, nullptr, nullptr));
    box->SetSize(Vector3f(6, 1, 30));
    box->SetIsTrigger(true);
  }
  for (int i = 0; i < 500; ++i) {
    GameObject* ball = make("ball" + std::to_string(i), {-12.0f + float(i % 25), 4.0f + float(i / 250), -10.0f + float(i / 25 % 10) * 2.0f});
    AddComponent(*ball, kClassIDRigidbody, nullptr, nullptr);
    static_cast<SphereCollider*>(AddComponent(*ball, kClassIDSphereCollider, nullptr, nullptr))->SetRadius(0.4f);
    listen(*ball, 0x200 | 0x02);  // trigger stay, collision enter and exit
  }
  for (int step = 0; step < 150; ++step) physics.manager->FixedUpdate();
  std::vector<std::string> trace;
  for (const Heard& h : Log()) trace.push_back(h.receiver + " " + h.message + " " + h.other + " " + std::to_string(h.points.size()));
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) DestroyObjectImmediate(*it, true);
  Log().clear();
  return trace;
}

TEST(PhysicsStepDeterminism, MessageTracesDoNotDependOnTheWorkerCount) {
  const std::vector<std::string> alone = MessageTrace(0);
  ASSERT_GT(alone.size(), 1000u);
  int enters = 0, triggers = 0;
  for (const std::string& line : alone) {
    enters += line.find(" OnCollisionEnter ") != std::string::npos;
    triggers += line.find(" OnTriggerStay ") != std::string::npos;
  }
  EXPECT_GE(enters, 500);
  EXPECT_GT(triggers, 500);
  for (int workers : {1, 3}) {
    const std::vector<std::string> trace = MessageTrace(workers);
    ASSERT_EQ(trace.size(), alone.size()) << workers;
    for (size_t i = 0; i < trace.size(); ++i) ASSERT_EQ(trace[i], alone[i]) << workers << " workers, message " << i;
  }
}

// After hours of play the float difference of the two clocks moves in steps of 2^-9 s or more; the
// difference taken in double keeps the fraction fine.
TEST(PhysicsInterpolationTime, IsTakenInDouble) {
  struct Case {
    double frame, fixed;
  };
  const Case cases[] = {{36000.0123, 36000.0}, {3600.0 * 5 + 0.0071, 3600.0 * 5}, {0.015, 0.01}};
  for (const Case& c : cases) EXPECT_NEAR(PhysicsManager::InterpolationTime(c.frame, c.fixed), c.frame - c.fixed, 1e-6) << c.frame;
}

}  // namespace

// A body coming in through one face of a trigger and out through the other, at a table of speeds and
// shapes, on either side of the pair: each step's messages come from the detection at the poses it started
// from, so the last stay arrives once the body has passed the analytic separation by at most one step's
// travel and the exit one step later; none arrives while the shapes are apart.
TEST_F(PhysicsStep, TriggerStaysEndWhenTheShapesPart) {
  struct Case {
    const char* name;
    bool boxBody;
    bool triggerMoves;
  };
  const Case cases[] = {{"a sphere through a box", false, false}, {"a box through a box", true, false},
                        {"a body's sphere trigger past a box", false, true}};
  constexpr float kHalf = 0.25f, kStep = 0.02f, kTolerance = 2e-3f;
  const float separation = 0.5f + kHalf;  // the unit box's half size and the body's
  for (const Case& c : cases)
    for (float speed : {5.0f, 1.0f, 0.25f}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(speed) + " m/s");
      Log().clear();
      GameObject* zone = Object("zone", {0, 0, 0});
      auto* box = Add<BoxCollider>(*zone);
      box->SetSize(Vector3f(1, 1, 1));
      box->SetIsTrigger(!c.triggerMoves);
      Listen(*zone, kTriggerStay);
      GameObject* ball = Object("ball", {-separation - 0.1f, 0, 0});
      auto* body = Add<Rigidbody>(*ball);
      body->SetUseGravity(false);
      Collider* moving = nullptr;
      if (c.boxBody) {
        auto* shape = Add<BoxCollider>(*ball);
        shape->SetSize(Vector3f(2 * kHalf, 2 * kHalf, 2 * kHalf));
        moving = shape;
      } else {
        auto* shape = Add<SphereCollider>(*ball);
        shape->SetRadius(kHalf);
        moving = shape;
      }
      moving->SetIsTrigger(c.triggerMoves);
      Listen(*ball, kTriggerStay);
      body->SetVelocity(Vector3f(speed, 0, 0));
      float lastStayAt = -10.0f, exitAt = -10.0f;
      int enters = 0;
      for (int step = 0; step < 1000 && exitAt < -9.0f; ++step) {
        const size_t before = Log().size();
        physics.manager->FixedUpdate();
        const float x = ball->GetTransform()->GetPosition().x;
        for (size_t i = before; i < Log().size(); ++i) {
          if (Log()[i].receiver != "ball") continue;
          enters += Log()[i].message == "OnTriggerEnter";
          if (Log()[i].message == "OnTriggerStay") lastStayAt = x;
          if (Log()[i].message == "OnTriggerExit") exitAt = x;
        }
      }
      EXPECT_EQ(enters, 1);
      EXPECT_GT(lastStayAt, separation - kTolerance);
      EXPECT_LE(lastStayAt, separation + speed * kStep + kTolerance) << "a stay while the shapes are apart";
      EXPECT_GT(exitAt, separation + kTolerance);
      EXPECT_LE(exitAt, separation + 2.0f * speed * kStep + kTolerance);
      DestroyObjectImmediate(ball, true);
      DestroyObjectImmediate(zone, true);
      m_Objects.clear();
    }
}

// A body that comes to rest inside a trigger and falls asleep there stays inside: a stay every step, no
// exit, though the sleeping pair's detection runs on the trigger's side alone.
TEST_F(PhysicsStep, ABodyAsleepInATriggerStaysInside) {
  GameObject* ground = Object("ground", {0, -0.5f, 0});
  Add<BoxCollider>(*ground)->SetSize(Vector3f(40, 1, 40));
  GameObject* zone = Object("zone", {0, 1, 0});
  auto* box = Add<BoxCollider>(*zone);
  box->SetSize(Vector3f(2, 2, 2));
  box->SetIsTrigger(true);
  Listen(*zone, kTriggerStay);
  GameObject* ball = Object("ball", {0, 0.3f, 0});
  auto* body = Add<Rigidbody>(*ball);
  Add<SphereCollider>(*ball)->SetRadius(0.25f);
  Listen(*ball, kTriggerStay);
  constexpr int kSteps = 600;
  for (int step = 0; step < kSteps; ++step) physics.manager->FixedUpdate();
  ASSERT_TRUE(body->IsSleeping());
  std::vector<std::string> expected(kSteps, "OnTriggerStay");
  expected.front() = "OnTriggerEnter";
  expected.insert(expected.begin() + 1, "OnTriggerStay");
  EXPECT_EQ(Messages("ball"), expected);
}
