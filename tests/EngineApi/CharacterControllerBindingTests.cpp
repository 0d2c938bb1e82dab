// The character controller through the engine assembly's wrapper, the way compiled scripts call it: the
// move's collision flags, the dead receiver's exception, and the managed ControllerColliderHit each
// touched collider sends with "OnControllerColliderHit".
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"

using namespace engine_api_test;

namespace {

// Holds what one hit's getters returned during delivery, so a test can check the values after the
// move has returned. The pointers are managed wrappers and are compared by identity.
struct HeardHit {
  OrvexEngine_CharacterController_o* controller;
  OrvexEngine_Collider_o* collider;
  OrvexEngine_Vector3_t point, normal, direction;
  float length;
  bool push;
  OrvexEngine_Rigidbody_o* rigidbody;
  OrvexEngine_GameObject_o* gameObject;
  OrvexEngine_Transform_o* transform;
};
// File-wide because HearHit is registered as a plain function with no context argument. It gathers
// hits across moves until a test or SetUp clears it.
std::vector<HeardHit> gHits;

// Runs inside the controller's move, once per message. The fatal assertion on a null record only
// leaves this function, so the move goes on and the loss shows later as a missing entry in gHits.
void HearHit(Object*, int32_t, MessageData* data) {
  auto* hit = static_cast<OrvexEngine_ControllerColliderHit_o*>(data->scriptObject);
  ASSERT_NE(hit, nullptr);
  // The cast above checks nothing, so the class is compared before the getters read the object's
  // fields.
  EXPECT_EQ(Class("OrvexEngine", "ControllerColliderHit"), ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(hit)));
  // Read as a script reads it.
  gHits.push_back({OrvexEngine_ControllerColliderHit_get_controller(hit, nullptr),
                   OrvexEngine_ControllerColliderHit_get_collider(hit, nullptr),
                   OrvexEngine_ControllerColliderHit_get_point(hit, nullptr),
                   OrvexEngine_ControllerColliderHit_get_normal(hit, nullptr),
                   OrvexEngine_ControllerColliderHit_get_moveDirection(hit, nullptr),
                   OrvexEngine_ControllerColliderHit_get_moveLength(hit, nullptr),
                   OrvexEngine_ControllerColliderHit_get_push(hit, nullptr),
                   OrvexEngine_ControllerColliderHit_get_rigidbody(hit, nullptr),
                   OrvexEngine_ControllerColliderHit_get_gameObject(hit, nullptr),
                   OrvexEngine_ControllerColliderHit_get_transform(hit, nullptr)});
}

// Handed to m_Messages as a callback. The parameter kind given here has to match what HearHit
// reads, which is data->scriptObject.
void RegisterHitHandler() {
  CharacterController::InitializeClass();
  GameObject::RegisterMessageHandler(kClassIDCharacterController, Messages::kOnControllerColliderHit, &HearHit,
                                     kMessageParamScriptObject);
}

// The fixture owns the objects its tests make. They must go in TearDown, which runs before the
// members are destroyed, while physics, the message table and scripting still exist.
class CharacterControllerBindingTest : public ::testing::Test {
 protected:
  void SetUp() override { gHits.clear(); }
  void TearDown() override {
    // Newest first, the reverse of creation. A test may destroy a component itself, but not an
    // object listed here, since this loop would then destroy it again.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it) DestroyObjectImmediate(*it, true);
  }
  // The position is set before activation, so the object is already in place when it becomes
  // active, and components added afterwards join an active object.
  GameObject& Make(const char* name, const Vector3f& position) {
    GameObject* object = CreateGameObject(name);
    m_Made.push_back(object);
    object->GetTransform()->SetPosition(position);
    object->Activate();
    return *object;
  }
  template <class T>
  T& Add(GameObject& object) {
    // The component comes back as a base pointer and is dereferenced unchecked, so T has to be a
    // class that can be added to the object.
    return *static_cast<T*>(AddComponent(object, T::kStaticClassID, nullptr, nullptr));
  }
  // The cast is unchecked, so the caller must name the managed type that fits the object. The
  // tests rely on repeated calls for one object giving the same wrapper, which is what makes
  // pointer comparison meaningful.
  template <class T>
  static T* W(Object* object) {
    return reinterpret_cast<T*>(GetScriptingWrapperForObject(object));
  }

  // Members are built in this order and destroyed in reverse, so scripting comes up before physics
  // and outlives it.
  ScopedScriptingManager m_Scripting;
  physics_test::ScopedPhysicsMessageTable m_Messages{&RegisterHitHandler};
  physics_test::ScopedJobSystem m_Jobs{0};
  physics_test::ScopedPhysics m_Physics;
  std::vector<GameObject*> m_Made;
};

TEST_F(CharacterControllerBindingTest, MoveAnswersTheFlagsAndSendsManagedHits) {
  // One unit high and centred at y = -0.5, the ground has its top face at y = 0, the height
  // expected of the hit point below.
  BoxCollider& ground = Add<BoxCollider>(Make("ground", Vector3f(0.0f, -0.5f, 0.0f)));
  ground.SetSize(Vector3f(40.0f, 1.0f, 40.0f));
  // One unit wide and centred at x = 3, the wall has its near face at 3 - 0.5 = 2.5. It spans y =
  // 0 to 4.
  BoxCollider& wall = Add<BoxCollider>(Make("wall", Vector3f(3.0f, 2.0f, 0.0f)));
  wall.SetSize(Vector3f(1.0f, 4.0f, 40.0f));
  GameObject& character = Make("character", Vector3f(0.0f, 1.08f, 0.0f));
  CharacterController& controller = Add<CharacterController>(character);
  auto* self = W<OrvexEngine_CharacterController_o>(&controller);

  // Down onto the ground: below, and one hit of the ground.
  EXPECT_EQ(4, OrvexEngine_CharacterController_Move(self, {0.0f, -0.1f, 0.0f}, nullptr));
  // Fatal, because the checks below index the first entry.
  ASSERT_EQ(gHits.size(), 1u);
  EXPECT_EQ(gHits[0].controller, self);
  EXPECT_EQ(gHits[0].collider, W<OrvexEngine_Collider_o>(&ground));
  EXPECT_NEAR(gHits[0].normal.y, 1.0f, 1e-4f);
  EXPECT_NEAR(gHits[0].point.y, 0.0f, 1e-3f);
  // The move was 0.1 long yet the direction reads -1, so the direction is of unit length and the
  // distance is reported apart from it.
  EXPECT_NEAR(gHits[0].direction.y, -1.0f, 1e-5f);
  EXPECT_GT(gHits[0].length, 0.0f);
  EXPECT_FALSE(gHits[0].push);
  // The ground has a collider but no body, and the getter answers null for that instead of
  // raising.
  EXPECT_EQ(gHits[0].rigidbody, nullptr);
  EXPECT_EQ(gHits[0].gameObject, W<OrvexEngine_GameObject_o>(ground.GetGameObjectPtr()));
  EXPECT_EQ(gHits[0].transform, W<OrvexEngine_Transform_o>(ground.GetGameObjectPtr()->GetTransform()));

  // Into the wall: sides and below, the wall among the hits with its face's normal.
  gHits.clear();
  int32_t flags = 0;
  // Forty steps of 0.1 ask for 4 units from x = 0, more than the 2.5 to the wall, so the last
  // steps press against it. Only the last move's flags are kept, and the downward part of each
  // step is what lets the ground still count as touched.
  for (int i = 0; i < 40; ++i) flags = OrvexEngine_CharacterController_Move(self, {0.1f, -0.1f, 0.0f}, nullptr);
  EXPECT_EQ(1 | 4, flags);
  // gHits now mixes ground and wall hits from all forty moves, so one matching entry is enough.
  // The wall's normal faces back along -x, which makes normal.x + 1 nearly zero.
  bool wallHit = false;
  for (const HeardHit& hit : gHits)
    wallHit |= hit.collider == W<OrvexEngine_Collider_o>(&wall) && std::fabs(hit.normal.x + 1.0f) < 1e-3f &&
               std::fabs(hit.point.x - 2.5f) < 0.01f;
  EXPECT_TRUE(wallHit);
  // The centre stops short of the face by 0.5 + 0.08, at x = 1.92, and not at the 4 that was asked
  // for.
  EXPECT_NEAR(character.GetTransform()->GetPosition().x, 2.5f - 0.5f - 0.08f, 2e-3f);
}

TEST_F(CharacterControllerBindingTest, ADeadReceiverRaisesTheEmptyNullReference) {
  GameObject& character = Make("gone", Vector3f(0.0f, 5.0f, 0.0f));
  CharacterController& controller = Add<CharacterController>(character);
  // Taken while the component is alive, because the wrapper is looked up from the native object.
  auto* dead = W<OrvexEngine_CharacterController_o>(&controller);
  // Destroys the component alone. The game object stays, so its position can still be read and
  // TearDown can still destroy it.
  DestroyObjectImmediate(&controller, false);
  const Vector3f before = character.GetTransform()->GetPosition();
  // Raised adds the message after the type name when there is one, so the bare name also shows
  // that the message is empty. A dead wrapper and a plain null must give the same result.
  EXPECT_EQ("System.NullReferenceException", Raised([&] { OrvexEngine_CharacterController_Move(dead, {1, 0, 0}, nullptr); }));
  EXPECT_EQ("System.NullReferenceException", Raised([&] { OrvexEngine_CharacterController_Move(nullptr, {1, 0, 0}, nullptr); }));
  EXPECT_EQ(before, character.GetTransform()->GetPosition());
}

// A hit names the collider's attached body, object and transform; push is the script's to set; without a
// collider the derived members raise the null reference.
TEST_F(CharacterControllerBindingTest, AHitRecordDerivesFromItsColliderAndKeepsTheScriptsPush) {
  GameObject& crate = Make("crate", Vector3f(0.0f, 0.0f, 0.0f));
  Rigidbody& body = Add<Rigidbody>(crate);
  BoxCollider& box = Add<BoxCollider>(crate);
  // Allocation does not run the constructor, so it is called explicitly below. No collider is
  // assigned yet, which the null reference checks depend on.
  auto* hit = reinterpret_cast<OrvexEngine_ControllerColliderHit_o*>(
      travik_object_new(Class("OrvexEngine", "ControllerColliderHit")));
  OrvexEngine_ControllerColliderHit_ctor(hit, nullptr);
  EXPECT_FALSE(OrvexEngine_ControllerColliderHit_get_push(hit, nullptr));
  for (const char* name : {"rigidbody", "gameObject", "transform"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ("System.NullReferenceException", Raised([&] {
                // The three names differ in their first letter, so each pass calls exactly one
                // getter and each must raise by itself.
                if (name[0] == 'r') OrvexEngine_ControllerColliderHit_get_rigidbody(hit, nullptr);
                if (name[0] == 'g') OrvexEngine_ControllerColliderHit_get_gameObject(hit, nullptr);
                if (name[0] == 't') OrvexEngine_ControllerColliderHit_get_transform(hit, nullptr);
              }));
  }
  // Written straight to the field, standing in for what a move would fill in. The getters then
  // find body, object and transform through this collider.
  hit->m_Collider = W<OrvexEngine_Collider_o>(&box);
  EXPECT_EQ(W<OrvexEngine_Rigidbody_o>(&body), OrvexEngine_ControllerColliderHit_get_rigidbody(hit, nullptr));
  EXPECT_EQ(W<OrvexEngine_GameObject_o>(&crate), OrvexEngine_ControllerColliderHit_get_gameObject(hit, nullptr));
  EXPECT_EQ(W<OrvexEngine_Transform_o>(crate.GetTransform()), OrvexEngine_ControllerColliderHit_get_transform(hit, nullptr));
  // Starting from false, the sequence goes on, off and on again, so a setter that could only raise
  // the flag would fail. The field is read as well as the getter, to pin the stored 1 or 0.
  for (bool push : {true, false, true}) {
    OrvexEngine_ControllerColliderHit_set_push(hit, push, nullptr);
    EXPECT_EQ(push, OrvexEngine_ControllerColliderHit_get_push(hit, nullptr));
    EXPECT_EQ(push ? 1 : 0, hit->m_Push);
  }
}

}  // namespace
