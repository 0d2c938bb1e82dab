// The 2D physics natives through the engine assembly's wrappers, the way compiled scripts call them: the
// ray queries with their hit records (and the rigid body and transform a record names), the rigid body's
// velocities and forces, the collider's attached rigid body, with the null receivers' exception, and the
// managed record a 2D collision message carries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "EngineApiTestSupport.h"
#include "Objects/ObjectTestHelpers.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "Physics2D/TestCollider2D.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

using namespace engine_api_test;

namespace {

// Each test gets a freshly initialised module, and its objects are destroyed before that module is
// cleaned up. A test builds native objects with Make, AddBody and AddBox, calls the engine
// assembly's functions on the handles W returns, and checks the answers against the native
// objects.
class Physics2DBindingTest : public ::testing::Test {
 protected:
  // The world is fetched only after both initialisers have run. Gravity is set to zero so that a
  // velocity read after a step comes from what the test applied and from nothing else.
  void SetUp() override {
    InitializePhysics2DModule(nullptr);
    InitializePhysics2DSettingsClass();
    GetPhysics2DWorld()->GetWorld()->SetGravity(b2Vec2(0.0f, 0.0f));
  }
  // Objects go in reverse order of making: a child is made after its parent, so it is destroyed
  // first. The settings class and the module go last, because the components destroyed in the loop
  // still need the physics world.
  void TearDown() override {
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it) DestroyObjectImmediate(*it, false);
    CleanupPhysics2DSettingsClass();
    CleanupPhysics2DModule(nullptr);
  }
  // The position is set after the parent and is a world position, not an offset from the parent. A
  // part made at (8, 2) under a mover at (8, 0) therefore stands at (8, 2), where the upward ray
  // at x = 8 finds it.
  GameObject& Make(const char* name, const Vector3f& position, Transform* parent = nullptr) {
    GameObject* object = CreateGameObjectWithHideFlags(name, true, 0, "Transform", nullptr);
    m_Made.push_back(object);
    if (parent != nullptr) object->GetTransform()->SetParent(parent, false);
    object->GetTransform()->SetPosition(position);
    return *object;
  }
  Rigidbody2D& AddBody(GameObject& object) {
    EngineString error;
    return *static_cast<Rigidbody2D*>(AddComponent(object, kClassIDRigidbody2D, nullptr, &error));
  }
  // The collider is a test type, so it is built by hand instead of through AddComponent: created
  // and registered, attached to the object, and only then given its AfterLoad call. The box
  // reaches 0.5 from its centre, which is where the tests' hit points come from: a box at x = 3 is
  // hit at 2.5.
  TestBoxCollider2D& AddBox(GameObject& object) {
    auto* collider = NewRegisteredObject<TestBoxCollider2D>(kMemPhysics2D);
    object.AddComponentInternal(collider);
    collider->AfterLoad(4);
    return *collider;
  }
  // The cast is unchecked, so the caller must name the handle type that fits the native object.
  // The tests compare handles by pointer, which works because asking again for the same live
  // object gives the same handle.
  template <class T>
  static T* W(Object* object) {
    return reinterpret_cast<T*>(GetScriptingWrapperForObject(object));
  }

  // As a member it is constructed before SetUp and destroyed after TearDown, so handles can be
  // made and objects destroyed at any point between the two.
  ScopedScriptingManager m_Scripting;
  // Holds the game objects TearDown has to destroy. A test that destroys one of them itself must
  // take it out of the list, or TearDown would destroy it a second time. Components destroyed
  // alone are not listed here.
  std::vector<GameObject*> m_Made;
};

TEST_F(Physics2DBindingTest, AColliderNamesTheRigidbodyUpItsHierarchyEvenWithoutFixtures) {
  GameObject& parent = Make("parent", Vector3f(0.0f, 0.0f, 0.0f));
  Rigidbody2D& body = AddBody(parent);
  GameObject& child = Make("child", Vector3f(0.0f, 0.0f, 0.0f), parent.GetTransform());
  TestBoxCollider2D& collider = AddBox(child);
  auto* wrapper = W<OrvexEngine_Collider2D_o>(&collider);
  EXPECT_EQ(W<OrvexEngine_Rigidbody2D_o>(&body), OrvexEngine_Collider2D_get_attachedRigidbody(wrapper, nullptr));
  // Disabling the collider takes its fixtures away, and the assertion after it makes sure of that.
  // Without fixtures there is no physics shape left to ask for its body, so the second lookup can
  // succeed only by going up the hierarchy.
  collider.SetEnabled(false);
  ASSERT_TRUE(collider.GetFixtures().empty());
  EXPECT_EQ(W<OrvexEngine_Rigidbody2D_o>(&body), OrvexEngine_Collider2D_get_attachedRigidbody(wrapper, nullptr));
  // With no rigid body on the object or above it the answer is a plain null. An exception is kept
  // for a null receiver, as the last check shows.
  GameObject& alone = Make("alone", Vector3f(5.0f, 0.0f, 0.0f));
  EXPECT_EQ(nullptr, OrvexEngine_Collider2D_get_attachedRigidbody(W<OrvexEngine_Collider2D_o>(&AddBox(alone)), nullptr));
  EXPECT_EQ("System.NullReferenceException", Raised([] { OrvexEngine_Collider2D_get_attachedRigidbody(nullptr, nullptr); }));
}

TEST_F(Physics2DBindingTest, RaycastReturnsTheNearestHitWithItsColliderAndNamesItsRigidbodyAndTransform) {
  GameObject& wall = Make("wall", Vector3f(3.0f, 0.0f, 0.0f));
  TestBoxCollider2D& wallCollider = AddBox(wall);
  GameObject& mover = Make("mover", Vector3f(8.0f, 0.0f, 0.0f));
  Rigidbody2D& body = AddBody(mover);
  GameObject& moverChild = Make("part", Vector3f(8.0f, 2.0f, 0.0f), mover.GetTransform());
  TestBoxCollider2D& part = AddBox(moverChild);

  // The wall's near face is at 3 - 0.5 = 2.5, and the fraction is the distance over the length of
  // the cast: 2.5 / 20 = 0.125. The part on the mover spans y from 1.5 to 2.5, so this ray along y
  // = 0 cannot meet it.
  OrvexEngine_RaycastHit2D_t hit =
      OrvexEngine_Physics2D_Raycast(nullptr, {0.0f, 0.0f}, {1.0f, 0.0f}, 20.0f, -1, -INFINITY, INFINITY, nullptr);
  EXPECT_EQ(W<OrvexEngine_Collider2D_o>(&wallCollider), OrvexEngine_RaycastHit2D_get_collider(&hit, nullptr));
  EXPECT_FLOAT_EQ(2.5f, OrvexEngine_RaycastHit2D_get_point(&hit, nullptr).x);
  EXPECT_FLOAT_EQ(0.125f, OrvexEngine_RaycastHit2D_get_fraction(&hit, nullptr));
  // The wall has no rigid body, so the record names none and its transform is the collider's own.
  EXPECT_EQ(nullptr, OrvexEngine_RaycastHit2D_get_rigidbody(&hit, nullptr));
  EXPECT_EQ(W<OrvexEngine_Transform_o>(wall.GetTransform()), OrvexEngine_RaycastHit2D_get_transform(&hit, nullptr));

  // The part on the mover's body: the record names the body and the body's transform.
  hit = OrvexEngine_Physics2D_Raycast(nullptr, {8.0f, -5.0f}, {0.0f, 1.0f}, 20.0f, -1, -INFINITY, INFINITY, nullptr);
  EXPECT_EQ(W<OrvexEngine_Collider2D_o>(&part), OrvexEngine_RaycastHit2D_get_collider(&hit, nullptr));
  EXPECT_EQ(W<OrvexEngine_Rigidbody2D_o>(&body), OrvexEngine_RaycastHit2D_get_rigidbody(&hit, nullptr));
  EXPECT_EQ(W<OrvexEngine_Transform_o>(mover.GetTransform()), OrvexEngine_RaycastHit2D_get_transform(&hit, nullptr));
  // With the body destroyed, the record falls back to the collider's own transform.
  DestroyObjectImmediate(&body, false);
  // The record is the one from the cast before the body was destroyed. Its getters look the body
  // up when they are called, so the same record gives a new answer without a new cast.
  EXPECT_EQ(nullptr, OrvexEngine_RaycastHit2D_get_rigidbody(&hit, nullptr));
  EXPECT_EQ(W<OrvexEngine_Transform_o>(moverChild.GetTransform()), OrvexEngine_RaycastHit2D_get_transform(&hit, nullptr));

  // Nothing in range: the internal call leaves the caller's record as it was.
  OrvexEngine_RaycastHit2D_t kept{};
  // The value 7 is a marker that no cast here could produce, since a fraction lies between 0 and
  // 1. Finding it again afterwards shows that the record was not written at all, not even with
  // zeros.
  kept.m_Fraction = 7.0f;
  OrvexEngine_Vector2_t origin{0.0f, 50.0f}, direction{1.0f, 0.0f};
  OrvexEngine_Physics2D_INTERNAL_CALL_Internal_Raycast(nullptr, &origin, &direction, 20.0f, -1, -INFINITY, INFINITY, &kept,
                                                       nullptr);
  EXPECT_EQ(7.0f, kept.m_Fraction);
  EXPECT_EQ(nullptr, kept.m_Collider);
  // An empty record has neither body nor collider, and its transform is null. The collision record
  // tested further down raises an exception in the same situation.
  OrvexEngine_RaycastHit2D_t none{};
  EXPECT_EQ(nullptr, OrvexEngine_RaycastHit2D_get_transform(&none, nullptr));
}

// The four-argument cast takes every depth; the full form keeps to the range it is given.
TEST_F(Physics2DBindingTest, TheShortRaycastTakesEveryDepth) {
  // The depth is the z of the wall, and inUnitRange says whether it lies within the range 0 to 1
  // that the full form is given below.
  struct Case {
    float depth;
    bool inUnitRange;
  };
  // The depths lie below, inside and above the unit range. The value 1e30 is finite but huge, so a
  // default range that merely used some large number as its limit could miss it.
  for (const Case& c : {Case{-50.0f, false}, Case{0.5f, true}, Case{1.0e30f, false}}) {
    SCOPED_TRACE(c.depth);
    GameObject& wall = Make("deep", Vector3f(3.0f, 0.0f, c.depth));
    TestBoxCollider2D& collider = AddBox(wall);
    OrvexEngine_RaycastHit2D_t hit =
        OrvexEngine_Physics2D_Raycast_AllDepths(nullptr, {0.0f, 0.0f}, {1.0f, 0.0f}, 20.0f, -1, nullptr);
    EXPECT_EQ(W<OrvexEngine_Collider2D_o>(&collider), OrvexEngine_RaycastHit2D_get_collider(&hit, nullptr));
    EXPECT_FLOAT_EQ(2.5f, OrvexEngine_RaycastHit2D_get_point(&hit, nullptr).x);
    // The same ray with the depths limited to 0 and 1 finds only the wall at 0.5, which shows that
    // the limits are really applied when they are given.
    hit = OrvexEngine_Physics2D_Raycast(nullptr, {0.0f, 0.0f}, {1.0f, 0.0f}, 20.0f, -1, 0.0f, 1.0f, nullptr);
    EXPECT_EQ(c.inUnitRange ? W<OrvexEngine_Collider2D_o>(&collider) : nullptr,
              OrvexEngine_RaycastHit2D_get_collider(&hit, nullptr));
    // The wall leaves the list before it is destroyed, so TearDown does not meet a dangling
    // pointer. It must go in each round: the walls share x = 3, and the last cast of the test
    // needs an empty way.
    m_Made.pop_back();
    DestroyObjectImmediate(&wall, false);
  }
  // Nothing in the way: the zero record.
  const OrvexEngine_RaycastHit2D_t none =
      OrvexEngine_Physics2D_Raycast_AllDepths(nullptr, {0.0f, 0.0f}, {1.0f, 0.0f}, 20.0f, -1, nullptr);
  // Comparing the bytes of the whole record covers each field without naming it, so a field that
  // was left unset would show up here too.
  const OrvexEngine_RaycastHit2D_t zero{};
  EXPECT_EQ(0, std::memcmp(&zero, &none, sizeof zero));
}

// The one-argument force is the continuous one: after a step the body moves as under mode 0.
TEST_F(Physics2DBindingTest, TheOneArgumentForceIsTheContinuousForce) {
  GameObject& object = Make("body", Vector3f(0.0f, 0.0f, 0.0f));
  Rigidbody2D& body = AddBody(object);
  auto* wrapper = W<OrvexEngine_Rigidbody2D_o>(&body);
  // The velocity is set back to zero before each push, so both forms start from the same state. A
  // continuous force changes the velocity only when the world steps, hence the step before
  // reading. For a body of mass 1 the x gain is about 3 * 0.02 = 0.06.
  auto velocityAfter = [&](bool shortForm) {
    OrvexEngine_Rigidbody2D_set_velocity(wrapper, {0.0f, 0.0f}, nullptr);
    if (shortForm)
      OrvexEngine_Rigidbody2D_AddForce_Continuous(wrapper, {3.0f, -1.0f}, nullptr);
    else
      OrvexEngine_Rigidbody2D_AddForce(wrapper, {3.0f, -1.0f}, 0, nullptr);
    GetPhysics2DWorld()->GetWorld()->Step(0.02f, 8, 3);
    return body.GetVelocity();
  };
  const Vector2f reference = velocityAfter(false);
  // Guards the comparison below: if neither force had any effect, both velocities would be zero
  // and would still be equal.
  ASSERT_GT(reference.x, 0.0f);
  const Vector2f shortForm = velocityAfter(true);
  EXPECT_EQ(reference.x, shortForm.x);
  EXPECT_EQ(reference.y, shortForm.y);
}

TEST_F(Physics2DBindingTest, TheRayIntersectionArrayHoldsEveryHitInOrderAndIsEmptyRatherThanNull) {
  GameObject& nearer = Make("nearer", Vector3f(0.0f, 0.0f, 2.0f));
  TestBoxCollider2D& first = AddBox(nearer);
  GameObject& farther = Make("farther", Vector3f(0.0f, 0.0f, 6.0f));
  TestBoxCollider2D& second = AddBox(farther);
  OrvexEngine_Ray_t ray{};
  // The ray runs along z, through the plane of the 2D world, so the boxes are met at their depths
  // 2 and 6. Over a length of 100 the first fraction is 2 / 100 = 0.02; a 2D box has no thickness
  // to subtract.
  ray.m_Direction.z = 1.0f;
  TravikArray* hits = OrvexEngine_Physics2D_GetRayIntersectionAll(nullptr, ray, 100.0f, -1, nullptr);
  ASSERT_NE(nullptr, hits);
  ASSERT_EQ(2u, ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(hits)));
  // The hit records are stored by value, one after the other, so the address of element 0 serves
  // as the start of a plain C++ array.
  auto* elements = static_cast<OrvexEngine_RaycastHit2D_t*>(
      ScriptingArrayElementAddress(reinterpret_cast<ScriptingArrayPtr>(hits), 0, sizeof(OrvexEngine_RaycastHit2D_t)));
  EXPECT_EQ(W<OrvexEngine_Collider2D_o>(&first), elements[0].m_Collider);
  EXPECT_EQ(W<OrvexEngine_Collider2D_o>(&second), elements[1].m_Collider);
  EXPECT_FLOAT_EQ(0.02f, elements[0].m_Fraction);
  // Moved 50 to the side, the ray passes both boxes. The result is still an array, which a script
  // can loop over without a null test.
  ray.m_Origin.x = 50.0f;
  hits = OrvexEngine_Physics2D_GetRayIntersectionAll(nullptr, ray, 100.0f, -1, nullptr);
  ASSERT_NE(nullptr, hits);
  EXPECT_EQ(0u, ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(hits)));
}

TEST_F(Physics2DBindingTest, VelocitiesRoundTripInDegreesAndForcesMoveTheBody) {
  GameObject& object = Make("body", Vector3f(0.0f, 0.0f, 0.0f));
  Rigidbody2D& body = AddBody(object);
  auto* wrapper = W<OrvexEngine_Rigidbody2D_o>(&body);
  OrvexEngine_Rigidbody2D_set_velocity(wrapper, {2.0f, -3.0f}, nullptr);
  // One component is read through the handle and the other from the native body, so a setter and a
  // getter that shared the same mistake could not hide it from both checks.
  EXPECT_EQ(2.0f, OrvexEngine_Rigidbody2D_get_velocity(wrapper, nullptr).x);
  EXPECT_EQ(-3.0f, body.GetVelocity().y);
  OrvexEngine_Rigidbody2D_set_angularVelocity(wrapper, 90.0f, nullptr);
  // Scripts use degrees while the Box2D body keeps radians: 90 degrees is pi / 2 = 1.5707963. The
  // way back goes through a second rounding, so it is compared with a tolerance.
  EXPECT_NEAR(1.5707963f, body.GetBody()->GetAngularVelocity(), 1e-6f);
  EXPECT_NEAR(90.0f, OrvexEngine_Rigidbody2D_get_angularVelocity(wrapper, nullptr), 1e-4f);
  // An impulse of (4, 0) on a body of mass 1 adds 4 to its velocity at once.
  OrvexEngine_Rigidbody2D_AddForce(wrapper, {4.0f, 0.0f}, 1, nullptr);
  // The x velocity of 2 set above is still there, so 2 + 4 = 6, and no step is needed for an
  // impulse to show.
  EXPECT_FLOAT_EQ(6.0f, body.GetVelocity().x);
  EXPECT_EQ("System.NullReferenceException",
            Raised([] { OrvexEngine_Rigidbody2D_get_velocity(nullptr, nullptr); }));
}

// A 2D collision names the live rigid body's object and transform, else the collider's.
TEST_F(Physics2DBindingTest, ACollisionNamesTheLiveRigidbodyElseTheCollider) {
  GameObject& mover = Make("mover", Vector3f(0.0f, 0.0f, 0.0f));
  Rigidbody2D& body = AddBody(mover);
  GameObject& part = Make("part", Vector3f(0.0f, 1.0f, 0.0f), mover.GetTransform());
  TestBoxCollider2D& collider = AddBox(part);
  GameObject& gone = Make("gone", Vector3f(5.0f, 0.0f, 0.0f));
  Rigidbody2D& goneBody = AddBody(gone);
  // The handle must be fetched while the body is alive. After the destruction the managed object
  // remains, so this is a non-null reference to a dead body, which is a different case from null.
  auto* deadBody = W<OrvexEngine_Rigidbody2D_o>(&goneBody);
  DestroyObjectImmediate(&goneBody, false);
  // The object whose transform and game object the collision must name; null means that both
  // getters must raise.
  struct Case {
    const char* name;
    OrvexEngine_Rigidbody2D_o* rigidbody;
    OrvexEngine_Collider2D_o* collider;
    GameObject* expected;
  };
  const Case cases[] = {
      {"live body", W<OrvexEngine_Rigidbody2D_o>(&body), W<OrvexEngine_Collider2D_o>(&collider), &mover},
      {"destroyed body", deadBody, W<OrvexEngine_Collider2D_o>(&collider), &part},
      {"no body", nullptr, W<OrvexEngine_Collider2D_o>(&collider), &part},
      {"nothing", nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The record is built by hand, not by a collision, so that each pairing of body and collider
    // can be set directly, including ones that hold a dead body.
    auto* collision = reinterpret_cast<OrvexEngine_Collision2D_o*>(travik_object_new(Class("OrvexEngine", "Collision2D")));
    OrvexEngine_Collision2D_ctor(collision, nullptr);
    collision->m_Rigidbody = c.rigidbody;
    collision->m_Collider = c.collider;
    if (c.expected != nullptr) {
      EXPECT_EQ(W<OrvexEngine_Transform_o>(c.expected->GetTransform()), OrvexEngine_Collision2D_get_transform(collision, nullptr));
      EXPECT_EQ(W<OrvexEngine_GameObject_o>(c.expected), OrvexEngine_Collision2D_get_gameObject(collision, nullptr));
    } else {
      EXPECT_EQ("System.NullReferenceException", Raised([&] { OrvexEngine_Collision2D_get_transform(collision, nullptr); }));
      EXPECT_EQ("System.NullReferenceException", Raised([&] { OrvexEngine_Collision2D_get_gameObject(collision, nullptr); }));
    }
  }
}

TEST_F(Physics2DBindingTest, ACollisionRecordDescribesTheSideItIsDeliveredTo) {
  GameObject& first = Make("first", Vector3f(0.0f, 0.0f, 0.0f));
  Rigidbody2D& body = AddBody(first);
  TestBoxCollider2D& a = AddBox(first);
  GameObject& second = Make("second", Vector3f(0.9f, 0.0f, 0.0f));
  TestBoxCollider2D& b = AddBox(second);
  // The record is written from the view of side A. The boxes reach from -0.5 to 0.5 and from 0.4
  // to 1.4, so the points lie in the middle of the overlap at x = 0.45, and the normal points from
  // A to B.
  CollisionPair2D record;
  record.rigidbodyA = &body;
  record.colliderA = &a;
  record.colliderB = &b;
  record.pointCount = 2;
  record.manifold.normal.Set(1.0f, 0.0f);
  record.manifold.points[0].Set(0.45f, 0.5f);
  record.manifold.points[1].Set(0.45f, -0.5f);
  record.relativeVelocity = Vector2f(-3.0f, 0.5f);
  record.enabled = true;
  for (const bool otherSide : {false, true}) {
    SCOPED_TRACE(otherSide);
    // With false the values come out as they were recorded: A's body and collider, velocity x -3,
    // normal x 1. With true the view is turned: B's collider, no body since B has none, velocity x
    // 3, normal x -1, and the two colliders of a contact swapped.
    record.otherSide = otherSide;
    auto* collision = reinterpret_cast<OrvexEngine_Collision2D_o*>(GetIPhysics2D()->CreateScriptCollision2D(record));
    ASSERT_NE(nullptr, collision);
    const float sign = otherSide ? -1.0f : 1.0f;
    EXPECT_EQ(otherSide ? nullptr : W<OrvexEngine_Rigidbody2D_o>(&body), OrvexEngine_Collision2D_get_rigidbody(collision, nullptr));
    EXPECT_EQ(W<OrvexEngine_Collider2D_o>(otherSide ? static_cast<Object*>(&b) : &a), OrvexEngine_Collision2D_get_collider(collision, nullptr));
    EXPECT_EQ(sign * -3.0f, OrvexEngine_Collision2D_get_relativeVelocity(collision, nullptr).x);
    EXPECT_TRUE(OrvexEngine_Collision2D_get_enabled(collision, nullptr));
    ScriptingArrayPtr contacts = reinterpret_cast<ScriptingArrayPtr>(OrvexEngine_Collision2D_get_contacts(collision, nullptr));
    ASSERT_EQ(2u, ScriptingArrayLength(contacts));
    auto* points = static_cast<OrvexEngine_ContactPoint2D_t*>(
        ScriptingArrayElementAddress(contacts, 0, sizeof(OrvexEngine_ContactPoint2D_t)));
    // The points themselves are not turned: the second one keeps its place and its y of -0.5 on
    // both sides.
    EXPECT_EQ(-0.5f, OrvexEngine_ContactPoint2D_get_point(&points[1], nullptr).y);
    EXPECT_EQ(sign, OrvexEngine_ContactPoint2D_get_normal(&points[0], nullptr).x);
    EXPECT_EQ(OrvexEngine_Collision2D_get_collider(collision, nullptr), OrvexEngine_ContactPoint2D_get_collider(&points[0], nullptr));
    EXPECT_EQ(W<OrvexEngine_Collider2D_o>(otherSide ? static_cast<Object*>(&a) : &b),
              OrvexEngine_ContactPoint2D_get_otherCollider(&points[0], nullptr));
  }
  // A trigger's record has no points: the array is empty, not null.
  record.pointCount = 0;
  auto* trigger = reinterpret_cast<OrvexEngine_Collision2D_o*>(GetIPhysics2D()->CreateScriptCollision2D(record));
  ASSERT_NE(nullptr, trigger);
  EXPECT_EQ(0u, ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(trigger->m_Contacts)));
}

}  // namespace
