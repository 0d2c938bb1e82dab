// The character controller component: its kit controller from the scaled capsule, the settings the kit
// refuses and their messages, moves that carry the Transform over slopes and steps, the hits told only to
// a game object that listens, root motion with its fall speed, teleports and layers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/RootMotion.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

using physics_test::ReportRecorder;
using physics_test::ScopedJobSystem;
using physics_test::ScopedPhysics;
using physics_test::ScopedPhysicsMessageTable;

// Centre of a controller of height 2 and skin 0.08 standing on ground at 0.
constexpr float kStandingHeight = 0.08f + 1.0f;

// The hits a native handler hears; without scripts they come with no managed value.
struct HeardHits {
  int count = 0;
  int withValue = 0;
  // Negative means the handler never disables the controller; 0 disables it on the first hit, 1 on
  // the second.
  int disableAfter = -1;
};
// Global because the handler is registered as a plain function and has no fixture to reach. SetUp
// resets it, so counts don't leak from one test into the next.
HeardHits gHeard;

void HearHit(Object* receiver, int32_t, MessageData* data) {
  ++gHeard.count;
  gHeard.withValue += data->scriptObject != nullptr ? 1 : 0;
  // The count already includes this hit, so with disableAfter at 0 the test is 1 > 0 and the first
  // hit disables. The cast relies on the handler being registered for the character controller's
  // class alone.
  if (gHeard.disableAfter >= 0 && gHeard.count > gHeard.disableAfter)
    static_cast<CharacterController*>(receiver)->SetEnabled(false);
}

void RegisterControllerMessages() { CharacterController::InitializeClass(); }
// The same table plus one listener. The pair of functions lets a test compare a game object that
// hears controller hits with one that doesn't.
void RegisterControllerMessagesWithHitHandler() {
  CharacterController::InitializeClass();
  GameObject::RegisterMessageHandler(kClassIDCharacterController, Messages::kOnControllerColliderHit, &HearHit,
                                     kMessageParamScriptObject);
}

class CharacterControllers : public ::testing::Test {
 protected:
  void SetUp() override {
    gHeard = HeardHits{};
    // One unit thick and centred at -0.5, so its top is at y = 0, the height kStandingHeight
    // counts from. It reaches 50 units each way, which holds the lanes the tests lay out side by
    // side.
    Box("ground", {100, 1, 100}, {0, -0.5f, 0});
  }
  void TearDown() override {
    // Newest first. This runs before the fixture's members are destroyed, so the objects go while
    // the physics scope is still alive.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) DestroyObjectImmediate(*it, true);
  }
  // Each object made here is recorded for TearDown. It is placed and activated before a caller
  // adds a component, so the component starts on an active object at its final pose.
  GameObject* Make(const char* name, const Vector3f& at, const Quaternionf& rotation = Quaternionf::identity()) {
    GameObject* gameObject = CreateGameObject(name);
    gameObject->GetTransform()->SetPositionAndRotation(at, rotation);
    gameObject->Activate();
    objects.push_back(gameObject);
    return gameObject;
  }
  BoxCollider* Box(const char* name, const Vector3f& size, const Vector3f& at, const Quaternionf& rotation = Quaternionf::identity()) {
    GameObject* gameObject = Make(name, at, rotation);
    auto* box = static_cast<BoxCollider*>(AddComponent(*gameObject, kClassIDBoxCollider, nullptr, nullptr));
    box->SetSize(size);
    return box;
  }
  CharacterController* Controller(const Vector3f& at, GameObject** made = nullptr) {
    GameObject* gameObject = Make("character", at);
    if (made != nullptr) *made = gameObject;
    return static_cast<CharacterController*>(AddComponent(*gameObject, kClassIDCharacterController, nullptr, nullptr));
  }
  // Each move also pushes 0.1 down, which keeps the capsule pressed to the ground and lets it
  // follow a surface. The result is the Transform's position, not the kit's, and flags receives
  // those of the last move only.
  static Vector3f Walk(CharacterController& c, const Vector3f& step, int moves, uint8_t* flags = nullptr) {
    uint8_t last = 0;
    for (int i = 0; i < moves; ++i) last = c.Move(Vector3f(step.x, step.y - 0.1f, step.z));
    if (flags != nullptr) *flags = last;
    return c.GetGameObject().GetTransform()->GetPosition();
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& r : reports.Reports()) out.push_back(r.message);
    return out;
  }

  // Members are destroyed in reverse order, so the job system outlives the physics scope, and the
  // recorder still listens while physics shuts down.
  ScopedJobSystem jobs{1};
  ReportRecorder reports;
  ScopedPhysics physics;
  std::vector<GameObject*> objects;
};

TEST_F(CharacterControllers, ScaleReachesTheKitCapsule) {
  ScopedPhysicsMessageTable table(&RegisterControllerMessages);
  GameObject* gameObject = nullptr;
  CharacterController* c = Controller({0, 5, 0}, &gameObject);
  ASSERT_NE(c->GetKitController(), nullptr);
  // Added from code, it takes the fitting defaults of no renderer.
  EXPECT_FLOAT_EQ(c->GetRadius(), 0.5f);
  EXPECT_FLOAT_EQ(c->GetHeight(), 2.0f);
  c->SetRadius(0.3f);
  // The kit's height is only the cylinder between the two caps: 2 - 2 * 0.3 = 1.4. At scale 2 the
  // radius is 0.6 and the cylinder 4 - 2 * 0.6 = 2.8.
  EXPECT_FLOAT_EQ(c->GetKitController()->getRadius(), 0.3f);
  EXPECT_FLOAT_EQ(c->GetKitController()->getHeight(), 1.4f);
  gameObject->GetTransform()->SetLocalScale(Vector3f(2, 2, 2));
  EXPECT_FLOAT_EQ(c->GetKitController()->getRadius(), 0.6f);
  EXPECT_FLOAT_EQ(c->GetKitController()->getHeight(), 2.8f);
  const ColliderBounds bounds = c->GetBounds();
  EXPECT_FLOAT_EQ(bounds.extents.x, 0.6f);
  // The bounds cover the whole capsule, caps included: half of the scaled height 4. The skin is
  // not part of them.
  EXPECT_FLOAT_EQ(bounds.extents.y, 2.0f);
  // The kit's shape is the collider's, and names it.
  ASSERT_NE(c->GetShape(), nullptr);
  EXPECT_EQ(c->GetShape()->userData, c);
  EXPECT_EQ(Collider::FromFilterData(c->GetShape()->getQueryFilterData()), c);
  EXPECT_EQ(c->GetRigidbody(), nullptr);
}

TEST_F(CharacterControllers, RefusedSettingsSayWhy) {
  struct Case {
    const char* name;
    float slope, skin, step, radius, height;
    std::vector<std::string> messages;
    bool made;
  };
  // Comparisons with NaN are false, so a NaN height is refused by the kit without matching a named
  // reason and falls through to the general message.
  const float nan = std::nanf("");
  // In the second case the step of 0.3 is more than the whole capsule, 0.05 + 2 * 0.1 = 0.25.
  // Where several settings are bad, the messages are compared in order: slope, skin, step.
  const Case cases[] = {
      {"defaults", 45, 0.08f, 0.3f, 0.3f, 2, {}, true},
      // Radius 0.1 and height 0.25 leave a cylinder of 0.05.
      {"step above the capsule", 45, 0.08f, 0.3f, 0.1f, 0.25f, {"Step Offset must be less or equal to 0.050000 + 0.100000 * 2"}, false},
      {"no skin", 45, 0.0f, 0.3f, 0.3f, 2, {"Skin Width must be positive."}, false},
      {"no skin, steep and negative step", 100, -1.0f, -0.1f, 0.3f, 2,
       {"Slope Limit must be smaller than 90 degrees.", "Skin Width must be positive.", "Step Offset must be positive."}, false},
      {"negative slope, no skin", -10, 0.0f, 0.3f, 0.3f, 2,
       {"Slope Limit should be positive or zero, clamping to zero.", "Skin Width must be positive."}, false},
      // Each of these alone the kit takes: the checks run only after a refusal.
      {"steep slope alone", 100, 0.08f, 0.3f, 0.3f, 2, {}, true},
      {"zero step alone", 45, 0.08f, 0.0f, 0.3f, 2, {}, true},
      {"refused for none of the reasons", 45, 0.08f, 0.3f, 0.3f, nan, {"Uncaught error"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* gameObject = Make("settings", {0, 5, 0});
    auto* controller = static_cast<CharacterController*>(AddComponent(*gameObject, kClassIDCharacterController, nullptr, nullptr));
    // Made after the component, so whatever adding it reported is not counted. It listens through
    // the setters too, so a message from one of them would show up as an extra entry.
    const ReportRecorder recorder;
    controller->SetSlopeLimit(c.slope);
    controller->SetSkinWidth(c.skin);
    controller->SetStepOffset(c.step);
    controller->SetRadius(c.radius);
    controller->SetHeight(c.height);
    controller->CreateShape(nullptr);
    std::vector<std::string> messages;
    for (const auto& r : recorder.Reports()) {
      messages.push_back(r.message);
      EXPECT_EQ(r.instanceID, controller->GetInstanceID());
      // rfind with position 0 is a starts-with test. The clamped negative slope is the one
      // warning; "Slope Limit must" and the others are errors.
      EXPECT_EQ(r.mode, r.message.rfind("Slope Limit should", 0) == 0 ? kLogModeWarning : kLogModeError);
    }
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(controller->GetKitController() != nullptr, c.made);
    EXPECT_EQ(controller->GetShape() != nullptr, c.made);
    if (!c.made) {
      // Without a kit controller a move does nothing and returns no collision flags.
      EXPECT_EQ(controller->Move(Vector3f(1, 0, 0)), 0);
    }
  }
}

// The manager going with its scene takes the components' controllers along, and they answer nothing
// until they are made again.
TEST_F(CharacterControllers, ControllersGoWithTheirManager) {
  CharacterController* c = Controller({0, 5, 0});
  ASSERT_NE(c->GetKitController(), nullptr);
  // Taken before the release, because the scene is reached through the manager that is about to
  // go. The scene itself stays and is given to the new manager below.
  kit3d::Scene& scene = CharacterController::GetControllerManager()->getScene();
  CharacterController::ReleaseControllerManager();
  EXPECT_EQ(CharacterController::GetControllerManager(), nullptr);
  EXPECT_EQ(c->GetKitController(), nullptr);
  EXPECT_EQ(c->GetShape(), nullptr);
  EXPECT_EQ(c->Move(Vector3f(1, 0, 0)), 0);
  CharacterController::CreateControllerManager(scene);
  // Switching the component off and on is what makes its kit controller again under the new
  // manager. The count of 1 below shows that nothing else was registered along with it.
  c->SetEnabled(false);
  c->SetEnabled(true);
  ASSERT_NE(c->GetKitController(), nullptr);
  EXPECT_EQ(CharacterController::GetControllerManager()->getNbControllers(), 1u);
}

TEST_F(CharacterControllers, NeverATrigger) {
  CharacterController* c = Controller({0, 5, 0});
  c->SetIsTrigger(true);
  EXPECT_FALSE(c->GetIsTrigger());
  EXPECT_EQ(Messages(), std::vector<std::string>{"A Character Controller cannot be a trigger."});
  EXPECT_EQ(c->GetShape()->getFlags() & kit3d::kShapeTrigger, 0);
  c->SetIsTrigger(false);
  // Still the one message from before: clearing the flag is accepted silently.
  EXPECT_EQ(reports.Reports().size(), 1u);
}

// A 45-degree limit climbs a 30-degree ramp and is held by a 60-degree one; a 0.3 step offset climbs a
// 0.3 step and not a 0.4 one. The Transform follows the capsule.
TEST_F(CharacterControllers, ClimbsWhatTheLimitsAllow) {
  struct Case {
    const char* name;
    float ramp;
    float step;
    bool climbs;
  };
  const Case cases[] = {
      {"30-degree ramp", 30, 0, true}, {"60-degree ramp", 60, 0, false}, {"0.3 step", 0, 0.3f, true}, {"0.4 step", 0, 0.4f, false}};
  float z = -20.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lanes run at z = -12, -4, 4 and 12. The obstacles are 4 deep, so neighbouring ones are 4
    // apart and a walker meets only its own.
    z += 8.0f;
    if (c.ramp > 0) {
      const float a = c.ramp * 3.14159265f / 180.0f;
      const Quaternionf tilt(0, 0, std::sin(0.5f * a), std::cos(0.5f * a));
      // The centre is chosen so that the lower end of the ramp's top surface lies at x = 2, y = 0.
      // That corner is (-10, 0.5) from the centre before the tilt; turning it by a and adding the
      // centre cancels all but the 2.
      Box("ramp", {20, 1, 4}, {2 + 10 * std::cos(a) + 0.5f * std::sin(a), 10 * std::sin(a) - 0.5f * std::cos(a), z}, tilt);
    } else {
      // Ten wide and centred at 7, so its face is at x = 2, where the ramps start too, and its top
      // is at the step's height.
      Box("step", {10, c.step, 4}, {7, 0.5f * c.step, z});
    }
    CharacterController* controller = Controller({0, kStandingHeight, z});
    // 120 moves of 0.05 ask for 6 units of travel, 4 of them beyond the obstacle's edge at x = 2.
    // On the 30-degree ramp that is a rise of about 4 * 0.577 = 2.3, above the 2 demanded below.
    const Vector3f p = Walk(*controller, {0.05f, 0, 0}, 120);
    EXPECT_NEAR(p.z, z, 1e-3f);
    if (c.ramp > 0 && c.climbs) {
      EXPECT_GT(p.x, 6.0f);
      EXPECT_GT(p.y, kStandingHeight + 2.0f);
    } else if (c.ramp > 0) {
      EXPECT_LT(p.x, 2.5f);
      EXPECT_NEAR(p.y, kStandingHeight, 0.3f);
    } else if (c.climbs) {
      EXPECT_GT(p.x, 5.0f);
      EXPECT_NEAR(p.y, kStandingHeight + c.step, 3e-3f);
    } else {
      EXPECT_LT(p.x, 2.0f);
      EXPECT_NEAR(p.y, kStandingHeight, 3e-3f);
    }
    // The capsule and the Transform agree.
    EXPECT_NEAR(float(controller->GetKitController()->getPosition().y), p.y, 1e-4f);
  }
}

TEST_F(CharacterControllers, HitsOnlyForAListener) {
  // The near face is at x = 2.5, and the wall spans z from -20 to 20, so it stands in front of
  // both walkers, at z = 0 and z = 5.
  Box("wall", {1, 6, 40}, {3, 3, 0});
  {
    ScopedPhysicsMessageTable table(&RegisterControllerMessages);
    CharacterController* deaf = Controller({0, kStandingHeight, 0});
    // Four units of walking towards a wall 2.5 away: the capsule touches ground and wall, so the
    // zero count comes from the missing listener and not from missing hits.
    Walk(*deaf, {0.1f, 0, 0}, 40);
    EXPECT_EQ(gHeard.count, 0);
  }
  ScopedPhysicsMessageTable table(&RegisterControllerMessagesWithHitHandler);
  CharacterController* c = Controller({0, kStandingHeight, 5});
  // In the air, touching nothing: no message.
  c->GetGameObject().GetTransform()->SetPosition(Vector3f(0, 10, 5));
  c->Move(Vector3f(0.01f, 0, 0));
  EXPECT_EQ(gHeard.count, 0);
  c->GetGameObject().GetTransform()->SetPosition(Vector3f(0, kStandingHeight, 5));
  uint8_t flags = 0;
  Walk(*c, {0.1f, 0, 0}, 40, &flags);
  // These are the flags of the last move. The capsule stops near 2.5 - 0.5 - 0.08 = 1.92, about
  // halfway through the walk, and is pressed against both wall and ground from then on.
  EXPECT_EQ(flags, kit3d::kCollisionSides | kit3d::kCollisionDown);
  // The ground and the wall, move after move; no managed value without scripts.
  EXPECT_GE(gHeard.count, 40);
  EXPECT_EQ(gHeard.withValue, 0);
}

// A script that disables the controller from a hit stops the rest of the hits and leaves the Transform
// where it was.
TEST_F(CharacterControllers, DisabledFromAHitStopsTheMove) {
  // The face is at 0.6 - 0.5 = 0.1, inside the capsule's radius of 0.5, so one move has both wall
  // and ground to report. A count of exactly 1 then shows that the later hits were dropped.
  Box("wall", {1, 6, 40}, {0.6f, 3, 0});
  ScopedPhysicsMessageTable table(&RegisterControllerMessagesWithHitHandler);
  CharacterController* c = Controller({0, kStandingHeight, 0});
  gHeard.disableAfter = 0;
  const Vector3f before = c->GetGameObject().GetTransform()->GetPosition();
  c->Move(Vector3f(0.5f, -0.1f, 0));
  EXPECT_EQ(gHeard.count, 1);
  // The kit controller is gone by the time Move returns, so Move can't read a final position from
  // it, and the Transform must compare equal to where it started.
  EXPECT_EQ(c->GetKitController(), nullptr);
  EXPECT_EQ(c->GetGameObject().GetTransform()->GetPosition(), before);
}

TEST_F(CharacterControllers, RootMotionFallsAndLands) {
  TimeManager time(kMemBaseObject, CreationMode::Register);
  // Static so that the clock lambda can read it without a capture. Advancing it by 0.02 before
  // each Update gives the frames a fixed length.
  static double now = 100.0;
  time.SetClock([] { return now; });
  time.ResetTime(true);
  SetManagerInContext(kManagerSlotTimeManager, &time);
  ScopedPhysicsMessageTable table(&RegisterControllerMessages);
  GameObject* gameObject = nullptr;
  CharacterController* c = Controller({0, 3, 0}, &gameObject);
  RootMotionData motion;
  motion.gravityWeight = 1.0f;
  motion.targetRotation = Quaternionf(0, 0.70710678f, 0, 0.70710678f);
  float lowest = 0.0f;
  for (int frame = 0; frame < 120; ++frame) {
    now += 0.02;
    time.Update();
    // Cleared each frame, so the check after the message proves that this frame's motion was
    // applied and not an earlier one's.
    motion.didApply = false;
    MessageData data = MessageData::Pointer(kMessageParamRootMotion, &motion);
    gameObject->SendMessageAny(Messages::kOnAnimatorMoveBuiltin, data);
    EXPECT_TRUE(motion.didApply);
    lowest = std::min(lowest, c->GetFallSpeed());
  }
  // It fell faster and faster, then landed: the fall speed went back to 0.
  EXPECT_LT(lowest, -2.0f);
  // On the ground the speed may still hold one frame of gravity, 9.81 * 0.02 = 0.196 downwards.
  // The bound uses 0.021 to leave room for rounding.
  EXPECT_GE(c->GetFallSpeed(), -9.81f * 0.021f);
  EXPECT_NEAR(gameObject->GetTransform()->GetPosition().y, kStandingHeight, 0.01f);
  EXPECT_NEAR(gameObject->GetTransform()->GetRotation().y, 0.70710678f, 1e-5f);
  // Disabled, it takes no root motion.
  c->SetEnabled(false);
  motion.didApply = false;
  MessageData data = MessageData::Pointer(kMessageParamRootMotion, &motion);
  gameObject->SendMessageAny(Messages::kOnAnimatorMoveBuiltin, data);
  EXPECT_FALSE(motion.didApply);
  // The time manager is a local of this test, so the slot is emptied before it is destroyed;
  // otherwise the context would keep a dangling pointer.
  SetManagerInContext(kManagerSlotTimeManager, nullptr);
}

TEST_F(CharacterControllers, TeleportsAndLayers) {
  ScopedPhysicsMessageTable table(&RegisterControllerMessages);
  GameObject* gameObject = nullptr;
  CharacterController* c = Controller({0, kStandingHeight, 0}, &gameObject);
  gameObject->GetTransform()->SetPosition(Vector3f(10, 4, 0));
  EXPECT_DOUBLE_EQ(c->GetKitController()->getPosition().x, 10.0);
  EXPECT_DOUBLE_EQ(c->GetKitController()->getPosition().y, 4.0);
  // A centre offset puts the capsule off the Transform, and the Transform follows the capsule back.
  c->SetCenter(Vector3f(0, 1, 0));
  gameObject->GetTransform()->SetPosition(Vector3f(12, 4, 0));
  EXPECT_DOUBLE_EQ(c->GetKitController()->getPosition().x, 12.0);
  // The Transform's y of 4 plus the centre offset of 1.
  EXPECT_DOUBLE_EQ(c->GetKitController()->getPosition().y, 5.0);
  // With no step of its own, Walk only pushes down, 60 * 0.1 = 6 units, enough to bring the
  // capsule from 5 to its resting height of 1.08. The Transform ends one below that, at 0.08.
  Walk(*c, {0, 0, 0}, 60);
  EXPECT_NEAR(gameObject->GetTransform()->GetPosition().y, kStandingHeight - 1.0f, 3e-3f);

  // Two controllers on layers the matrix keeps apart pass through each other.
  struct Case {
    bool apart;
  };
  float lane = 0.0f;
  for (const Case& k : {Case{false}, Case{true}}) {
    SCOPED_TRACE(k.apart);
    // Each pair gets a lane of its own, 10 units apart in z, since the first pair is still
    // standing there when the second is made.
    lane += 10.0f;
    GameObject* ga = nullptr;
    GameObject* gb = nullptr;
    CharacterController* a = Controller({20, kStandingHeight, lane}, &ga);
    CharacterController* b = Controller({22, kStandingHeight, lane}, &gb);
    ga->SetLayer(8);
    gb->SetLayer(9);
    // The matrix is written in place through the const accessor. Row i holds one bit per layer it
    // collides with, and both rows are changed so that the pair agrees from either side.
    std::vector<uint32_t>& rows = const_cast<std::vector<uint32_t>&>(physics.manager->GetLayerCollisionMatrix());
    rows[8] = k.apart ? ~(1u << 9) : 0xFFFFFFFFu;
    rows[9] = k.apart ? ~(1u << 8) : 0xFFFFFFFFu;
    const Vector3f p = Walk(*a, {0.1f, 0, 0}, 30);
    // The walk asks for 3 units, from 20 to 23, through the other controller at 22. Kept apart by
    // the matrix it gets past; otherwise it stops two radii and one skin short, at 22 - 1 - 0.08 =
    // 20.92.
    if (k.apart)
      EXPECT_GT(p.x, 22.5f);
    else
      EXPECT_NEAR(p.x, 22.0f - 2 * 0.5f - 0.08f, 0.01f);
    (void)b;
    // Restored at the end of each round so that the layers collide again.
    rows[8] = rows[9] = 0xFFFFFFFFu;
  }
}

}  // namespace
