// Colliders: which actor carries the shape, the shape's flags and filter words, the primitives' scaling
// with their minimum sizes, the relative pose of a shape on a body, enabling and re-homing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Physics/PhysicsKitServices.h"
#include "Runtime/Physics/PrimitiveColliders.h"

namespace {

using physics_test::ReportRecorder;
using physics_test::ScopedJobSystem;
using physics_test::ScopedPhysics;

class ColliderTest : public ::testing::Test {
 protected:
  GameObject* Object(const char* name, const Vector3f& position, Transform* parent = nullptr) {
    GameObject* gameObject = CreateGameObject(name);
    if (parent != nullptr) gameObject->GetTransform()->SetParent(parent, false);
    gameObject->GetTransform()->SetLocalPosition(position);
    gameObject->Activate();
    return gameObject;
  }
  template <class T>
  T* Add(GameObject& gameObject) {
    return static_cast<T*>(AddComponent(gameObject, T::kStaticClassID, nullptr, nullptr));
  }
  Rigidbody* Body(GameObject& gameObject) { return Add<Rigidbody>(gameObject); }
  uint32_t Statics() const { return GetPhysicsScene()->getNbActors(kit3d::kActorRigidStatic); }

  physics_test::ScopedPhysicsMessageTable messages;
  ScopedJobSystem jobs{0};
  ReportRecorder reports;
  ScopedPhysics physics;
};

TEST_F(ColliderTest, ScaledSizesKeepTheirFloors) {
  struct Case {
    const char* name;
    int classID;
    Vector3f scale;
    Vector3f size;  // box: m_Size; sphere: radius in x; capsule: radius, height, direction
    kit3d::Vec3 expected;
  };
  const float flat = 1.1920929e-7f;
  const Case cases[] = {
      {"flat box", kClassIDBoxCollider, {1, 1, 1}, {2, 0, 2}, {1, flat, 1}},
      {"negative scale", kClassIDBoxCollider, {-2, 1, 0.5f}, {1, 2, 3}, {1, 1, 0.75f}},
      {"sphere takes the largest axis", kClassIDSphereCollider, {1, 3, 2}, {0.5f, 0, 0}, {1.5f, 1.5f, 1.5f}},
      {"tiny sphere", kClassIDSphereCollider, {1, 1, 1}, {1e-7f, 0, 0}, {1e-5f, 1e-5f, 1e-5f}},
      {"short capsule", kClassIDCapsuleCollider, {1, 1, 1}, {0.5f, 0.8f, 1}, {0.5f, 5e-6f, 0}},
      {"capsule along Z", kClassIDCapsuleCollider, {2, 1, 1}, {0.5f, 4.0f, 2}, {1.0f, 1.0f, 0}},
      {"capsule along X", kClassIDCapsuleCollider, {1, 1, 3}, {0.25f, 3.0f, 0}, {0.75f, 0.75f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* gameObject = Object(c.name, {0, 0, 0});
    gameObject->GetTransform()->SetLocalScale(c.scale);
    Collider* collider = static_cast<Collider*>(AddComponent(*gameObject, c.classID, nullptr, nullptr));
    ASSERT_NE(collider, nullptr);
    if (c.classID == kClassIDBoxCollider) static_cast<BoxCollider*>(collider)->SetSize(c.size);
    if (c.classID == kClassIDSphereCollider) static_cast<SphereCollider*>(collider)->SetRadius(c.size.x);
    if (c.classID == kClassIDCapsuleCollider) {
      auto* capsule = static_cast<CapsuleCollider*>(collider);
      capsule->SetDirection(static_cast<int32_t>(c.size.z));
      capsule->SetRadius(c.size.x);
      capsule->SetHeight(c.size.y);
      capsule->ReCreate();
    }
    ASSERT_NE(collider->GetShape(), nullptr);
    const kit3d::Vec3 size = collider->GetShape()->getGeometry().size;
    EXPECT_FLOAT_EQ(size.x, c.expected.x);
    EXPECT_FLOAT_EQ(size.y, c.expected.y);
    if (c.classID != kClassIDCapsuleCollider) {
      EXPECT_FLOAT_EQ(size.z, c.expected.z);
    }
    DestroyObjectImmediate(gameObject, true);
  }
}

TEST_F(ColliderTest, CapsuleTurnsOntoItsAxis) {
  GameObject* gameObject = Object("capsule", {1, 2, 3});
  auto* capsule = Add<CapsuleCollider>(*gameObject);
  ASSERT_NE(capsule->GetShape(), nullptr);
  // Along Y by default: the kit's X axis turned a quarter about -Z.
  const kit3d::Quat q = capsule->GetShape()->getActor()->getGlobalPose().q;
  EXPECT_NEAR(q.z, -0.70710677f, 1e-6f);
  EXPECT_NEAR(q.w, 0.70710677f, 1e-6f);
  capsule->SetDirection(2);
  EXPECT_EQ(capsule->GetAxisRotation(), Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
  capsule->SetDirection(0);
  EXPECT_EQ(capsule->GetAxisRotation(), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
  DestroyObjectImmediate(gameObject, true);
}

// A collider without a body gets a static actor of its own at its world pose; under a body it attaches
// to the body's actor with a pose relative to the body; an inactive body is passed over.
TEST_F(ColliderTest, AttachesToTheNearestActiveBody) {
  GameObject* root = Object("root", {0, 10, 0});
  Rigidbody* outer = Body(*root);
  GameObject* middle = Object("middle", {0, 1, 0}, root->GetTransform());
  Rigidbody* inner = Body(*middle);
  GameObject* leaf = Object("leaf", {2, 0, 0}, middle->GetTransform());
  auto* box = Add<BoxCollider>(*leaf);
  ASSERT_NE(box->GetShape(), nullptr);
  EXPECT_EQ(box->GetRigidbody(), inner);
  EXPECT_EQ(box->GetShape()->getActor(), inner->GetActor());
  EXPECT_EQ(box->GetShape()->getLocalPose().p.x, 2.0f);
  EXPECT_EQ(box->GetShape()->getLocalPose().p.y, 0.0f);

  // The middle body's game object inactive: its collider and the leaf's attach to the outer body.
  box->SetEnabled(false);
  EXPECT_EQ(box->GetShape(), nullptr);
  middle->Deactivate(0);
  EXPECT_EQ(box->FindAttachedRigidbody(nullptr), outer) << "the inactive middle body is passed over";
  middle->Activate();
  EXPECT_EQ(box->FindAttachedRigidbody(inner), outer);
  box->SetEnabled(true);
  EXPECT_EQ(box->GetRigidbody(), inner);

  GameObject* alone = Object("alone", {4, 5, 6});
  auto* sphere = Add<SphereCollider>(*alone);
  sphere->SetCenter(Vector3f(0, 1, 0));
  ASSERT_NE(sphere->GetShape(), nullptr);
  EXPECT_EQ(sphere->GetRigidbody(), nullptr);
  EXPECT_FALSE(sphere->GetShape()->getActor()->isDynamic());
  const kit3d::Vec3 at = sphere->GetShape()->getActor()->getGlobalPose().p;
  EXPECT_EQ(at.x, 4.0f);
  EXPECT_EQ(at.y, 6.0f);
  EXPECT_EQ(at.z, 6.0f);
  EXPECT_EQ(Statics(), 1u);
  DestroyObjectImmediate(root, true);
  DestroyObjectImmediate(alone, true);
  EXPECT_EQ(Statics(), 0u);
}

TEST_F(ColliderTest, FilterWordsAndFlags) {
  struct Case {
    const char* name;
    bool body;
    int32_t mode;
    bool detect;
    bool trigger;
    uint32_t word2;
    uint8_t flags;
  };
  const Case cases[] = {
      {"static", false, 0, true, false, 0x01, 0x0B},
      {"static trigger", false, 0, true, true, 0x01, 0x0E},
      {"discrete body", true, 0, true, false, 0x02, 0x0B},
      {"continuous body", true, 1, true, false, 0x06, 0x0B},
      {"continuous dynamic body", true, 2, true, false, 0x0E, 0x0B},
      {"body without collisions", true, 0, false, true, 0x12, 0x0E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* gameObject = Object(c.name, {0, 0, 0});
    gameObject->SetLayer(5);
    if (c.body) {
      Rigidbody* body = Body(*gameObject);
      body->SetCollisionDetectionMode(c.mode);
      body->SetDetectCollisions(c.detect);
    }
    auto* box = Add<BoxCollider>(*gameObject);
    box->SetIsTrigger(c.trigger);
    kit3d::Shape* shape = box->GetShape();
    ASSERT_NE(shape, nullptr);
    const kit3d::FilterData simulation = shape->getSimulationFilterData();
    const kit3d::FilterData query = shape->getQueryFilterData();
    EXPECT_EQ(simulation.word0, 5u);
    EXPECT_EQ(simulation.word2, c.word2);
    EXPECT_EQ(query.word2, 0u);
    EXPECT_EQ(query.word0, simulation.word0);
    EXPECT_EQ(Collider::FromFilterData(simulation), box);
    EXPECT_EQ(Collider::FromFilterData(query), box);
    EXPECT_EQ(shape->getFlags(), c.flags);
    EXPECT_FLOAT_EQ(shape->getContactOffset(), physics.manager->GetDefaultContactOffset());
    EXPECT_EQ(shape->getRestOffset(), 0.0f);
    if (c.body) {
      EXPECT_EQ((box->GetRigidbody()->GetActor()->getRigidBodyFlags() & kit3d::kRigidBodyCcd) != 0, c.mode != 0);
    }
    // Back to a solid shape: simulation on, trigger off.
    box->SetIsTrigger(false);
    EXPECT_EQ(shape->getFlags(), 0x0B);
    gameObject->SetLayer(7);
    EXPECT_EQ(shape->getSimulationFilterData().word0 & 0xFF, 7u);
    EXPECT_EQ(shape->getQueryFilterData().word0 & 0xFF, 7u);
    DestroyObjectImmediate(gameObject, true);
  }
}

// The report bits over the layer follow the game object's supported messages (a static collider's own).
TEST_F(ColliderTest, ContactReportBitsFollowTheSupportedMessages) {
  struct Case {
    uint32_t messages;
    uint32_t bits;
  };
  const Case cases[] = {{0x01, 0x21C00}, {0x02, 0x21400}, {0x03, 0x21C00}, {0x200, 0}, {0, 0}};
  GameObject* gameObject = Object("walls", {0, 0, 0});
  gameObject->SetLayer(3);
  auto* box = Add<BoxCollider>(*gameObject);
  for (const Case& c : cases) {
    box->SupportedMessagesDidChange(c.messages);
    EXPECT_EQ(box->GetShape()->getSimulationFilterData().word0, 3u | c.bits) << c.messages;
    EXPECT_EQ(box->GetShape()->getQueryFilterData().word0, 3u) << "the query words are left alone";
  }
  DestroyObjectImmediate(gameObject, true);
}

TEST_F(ColliderTest, EnablingTwiceKeepsOneShapeAndDisablingLeavesNone) {
  GameObject* gameObject = Object("wall", {0, 0, 0});
  auto* box = Add<BoxCollider>(*gameObject);
  kit3d::Shape* shape = box->GetShape();
  ASSERT_NE(shape, nullptr);
  box->SetEnabled(true);
  EXPECT_EQ(box->GetShape(), shape);
  EXPECT_EQ(Statics(), 1u);
  box->SetEnabled(false);
  EXPECT_EQ(box->GetShape(), nullptr);
  EXPECT_EQ(Statics(), 0u);
  gameObject->Deactivate(0);
  box->SetEnabled(true);
  EXPECT_EQ(box->GetShape(), nullptr) << "an inactive game object has no shape";
  gameObject->Activate();
  EXPECT_NE(box->GetShape(), nullptr);
  EXPECT_EQ(Statics(), 1u);
  DestroyObjectImmediate(gameObject, true);
}

// Moving a collider under another body rebuilds its shape on that body's actor; moving it out of every
// body gives it a static actor.
TEST_F(ColliderTest, ReparentingRehomesTheShape) {
  GameObject* a = Object("a", {0, 0, 0});
  GameObject* b = Object("b", {5, 0, 0});
  Rigidbody* bodyA = Body(*a);
  Rigidbody* bodyB = Body(*b);
  GameObject* child = Object("child", {0, 1, 0}, a->GetTransform());
  auto* sphere = Add<SphereCollider>(*child);
  EXPECT_EQ(sphere->GetRigidbody(), bodyA);
  child->GetTransform()->SetParent(b->GetTransform(), false);
  EXPECT_EQ(sphere->GetRigidbody(), bodyB);
  EXPECT_EQ(bodyA->GetActor()->getNbShapes(), 0u);
  EXPECT_EQ(bodyB->GetActor()->getNbShapes(), 1u);
  child->GetTransform()->SetParent(nullptr, true);
  EXPECT_EQ(sphere->GetRigidbody(), nullptr);
  ASSERT_NE(sphere->GetShape(), nullptr);
  EXPECT_EQ(bodyB->GetActor()->getNbShapes(), 0u);
  DestroyObjectImmediate(child, true);
  DestroyObjectImmediate(a, true);
  DestroyObjectImmediate(b, true);
}

// A centre change of a collider on a body re-poses its shape and gives the body a new centre of mass.
TEST_F(ColliderTest, CenterChangeMovesTheMassOfTheBody) {
  GameObject* gameObject = Object("ball", {0, 0, 0});
  Rigidbody* body = Body(*gameObject);
  auto* sphere = Add<SphereCollider>(*gameObject);
  EXPECT_EQ(body->GetActor()->getCMassLocalPose().p.y, 0.0f);
  sphere->SetCenter(Vector3f(0, 2, 0));
  EXPECT_FLOAT_EQ(sphere->GetShape()->getLocalPose().p.y, 2.0f);
  EXPECT_FLOAT_EQ(body->GetActor()->getCMassLocalPose().p.y, 2.0f);
  DestroyObjectImmediate(gameObject, true);
}

// A body released ahead of its game object lets go of the colliders' shapes: none is left holding a
// shape of the freed actor.
TEST_F(ColliderTest, DestroyingTheBodyRehomesItsColliders) {
  GameObject* gameObject = Object("crate", {0, 3, 0});
  Rigidbody* body = Body(*gameObject);
  auto* box = Add<BoxCollider>(*gameObject);
  EXPECT_EQ(box->GetRigidbody(), body);
  DestroyObjectImmediate(body, true);
  ASSERT_NE(box->GetShape(), nullptr);
  EXPECT_EQ(box->GetRigidbody(), nullptr);
  EXPECT_EQ(Statics(), 1u);
  DestroyObjectImmediate(gameObject, true);
  EXPECT_EQ(Statics(), 0u);
}

// A shape pose that is not finite is refused with the collider's error; the shape keeps its pose.
TEST_F(ColliderTest, NonFiniteRelativePoseIsReported) {
  GameObject* gameObject = Object("body", {0, 0, 0});
  Body(*gameObject);
  GameObject* child = Object("child", {0, 1, 0}, gameObject->GetTransform());
  auto* box = Add<BoxCollider>(*child);
  ASSERT_NE(box->GetShape(), nullptr);
  const std::string message = "Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. ";
  box->SetCenter(Vector3f(std::numeric_limits<float>::quiet_NaN(), 0, 0));
  int errors = 0;
  for (const physics_test::Report& r : reports.Reports()) {
    if (r.message.rfind(message, 0) != 0) continue;
    ++errors;
    EXPECT_EQ(r.instanceID, box->GetInstanceID());
    EXPECT_NE(r.message.find("child"), std::string::npos) << r.message;
  }
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(box->GetShape()->getLocalPose().p.y, 1.0f);
  DestroyObjectImmediate(gameObject, true);
}

// A shape the kit refuses leaves the collider without a shape, and the static actor made for it is
// released rather than kept.
TEST_F(ColliderTest, RefusedShapeReleasesItsStaticActor) {
  GameObject* gameObject = Object("broken", {0, 0, 0});
  gameObject->GetTransform()->SetLocalScale(Vector3f(std::numeric_limits<float>::quiet_NaN(), 1, 1));
  BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemPhysics);
  // Counted in blocks: the heap's byte count also moves with how earlier tests left its pages.
  const int before = allocator->GetNumberOfAllocations();
  auto* sphere = Add<SphereCollider>(*gameObject);
  ASSERT_NE(sphere, nullptr);
  EXPECT_EQ(sphere->GetShape(), nullptr);
  EXPECT_EQ(Statics(), 0u);
  EXPECT_EQ(allocator->GetNumberOfAllocations(), before) << "the refused shape's static actor was kept";
  EXPECT_GE(reports.Reports().size(), 1u);
  DestroyObjectImmediate(gameObject, true);
}

TEST_F(ColliderTest, BoundsOfThePrimitives) {
  GameObject* gameObject = Object("bounds", {1, 2, 3});
  gameObject->GetTransform()->SetLocalScale(Vector3f(2, 2, 2));
  auto* sphere = Add<SphereCollider>(*gameObject);
  sphere->SetCenter(Vector3f(0, 1, 0));
  ColliderBounds b = sphere->GetBounds();
  EXPECT_EQ(b.center, Vector3f(1, 4, 3));
  EXPECT_EQ(b.extents, Vector3f(1, 1, 1));
  auto* capsule = Add<CapsuleCollider>(*gameObject);
  capsule->SetHeight(3.0f);
  b = capsule->GetBounds();
  // Radius 1, cylinder 6 - 2 = 4 along Y.
  EXPECT_NEAR(b.extents.y, 3.0f, 1e-5f);
  EXPECT_NEAR(b.extents.x, 1.0f, 1e-5f);
  auto* box = Add<BoxCollider>(*gameObject);
  b = box->GetBounds();
  EXPECT_NEAR(b.center.y, 2.0f, 1e-5f);
  EXPECT_NEAR(b.extents.x, 1.0f, 1e-5f);
  box->SetEnabled(false);
  b = box->GetBounds();
  EXPECT_EQ(b.extents, Vector3f(0, 0, 0));
  DestroyObjectImmediate(gameObject, true);
}

}  // namespace
