// The 2D collider base through a test-only box collider: where its fixtures go (the owning body or the
// ground), what re-creates them (moves relative to the body, scale, re-parenting, the body's going) and
// what does not (moving the body's own object), the owner lookups, point tests and the auto mass they
// give their body.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include "Physics2DTestSupport.h"
#include "Runtime/Physics2D/Physics2DManager.h"

namespace {

using Collider2DTest = physics2d_test::SceneTest;

TEST_F(Collider2DTest, WithoutARigidbodyTheFixturesSitOnTheGroundAtTheWorldPose) {
  GameObject& wall = MakeObject("wall", Vector3f(4.0f, -2.0f, 0.0f));
  TestBoxCollider2D& collider = AddCollider(wall);
  ASSERT_EQ(collider.GetFixtures().size(), 1u);
  EXPECT_EQ(collider.GetBody(), GetPhysics2DWorld()->GetGroundBody());
  EXPECT_EQ(collider.GetAttachedRigidbody(false), nullptr);
  EXPECT_EQ(collider.GetAttachedRigidbody(true), nullptr);
  EXPECT_TRUE(collider.OverlapPoint(Vector2f(4.4f, -1.6f)));
  EXPECT_FALSE(collider.OverlapPoint(Vector2f(4.6f, -2.0f)));
  EXPECT_EQ(reinterpret_cast<Collider2D*>(collider.GetFixtures()[0]->GetUserData().pointer), &collider);
  // Disabled, the collider holds nothing; enabled again, it builds anew.
  collider.SetEnabled(false);
  EXPECT_TRUE(collider.GetFixtures().empty());
  EXPECT_EQ(GetPhysics2DWorld()->GetGroundBody()->GetFixtureList(), nullptr);
  collider.SetEnabled(true);
  EXPECT_EQ(collider.GetFixtures().size(), 1u);
}

TEST_F(Collider2DTest, ASearchFindsAnAncestorsRigidbodyEvenWithoutItsBody) {
  Rigidbody2D& parent = MakeBody("parent");
  GameObject& child = MakeObject("child", Vector3f(0.0f, 0.0f, 0.0f), parent.GetGameObject().GetTransform());
  TestBoxCollider2D& collider = AddCollider(child);
  EXPECT_EQ(collider.GetAttachedRigidbody(false), &parent);
  // The parent's body goes: the collider moves to the ground, and only a search names the parent.
  parent.Deactivate(0);
  EXPECT_EQ(parent.GetBody(), nullptr);
  EXPECT_EQ(collider.GetBody(), GetPhysics2DWorld()->GetGroundBody());
  EXPECT_EQ(collider.GetAttachedRigidbody(false), nullptr);
  EXPECT_EQ(collider.GetAttachedRigidbody(true), &parent);
}

TEST_F(Collider2DTest, MovingTheBodysOwnObjectRecreatesNothingButMovingAChildColliderDoes) {
  Rigidbody2D& body = MakeBody("body");
  TestBoxCollider2D& own = AddCollider(body.GetGameObject());
  GameObject& child = MakeObject("child", Vector3f(1.0f, 0.0f, 0.0f), body.GetGameObject().GetTransform());
  TestBoxCollider2D& offset = AddCollider(child);
  ASSERT_EQ(own.GetBody(), body.GetBody());
  ASSERT_EQ(offset.GetBody(), body.GetBody());
  const int ownBefore = own.m_Creations, offsetBefore = offset.m_Creations;
  b2Fixture* fixture = own.GetFixtures()[0];

  Transform& transform = *body.GetGameObject().GetTransform();
  transform.SetPositionAndRotation(Vector3f(3.0f, 2.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.38268343f, 0.92387953f));
  EXPECT_EQ(own.m_Creations, ownBefore);
  EXPECT_EQ(offset.m_Creations, offsetBefore);
  EXPECT_EQ(own.GetFixtures()[0], fixture);
  EXPECT_FLOAT_EQ(body.GetBody()->GetPosition().x, 3.0f);

  child.GetTransform()->SetLocalPosition(Vector3f(2.0f, 0.0f, 0.0f));
  EXPECT_EQ(offset.m_Creations, offsetBefore + 1);
  EXPECT_NEAR(offset.GetRelativePose().Get(0, 3), 2.0f, 1e-5f);
  EXPECT_EQ(own.m_Creations, ownBefore);

  // Scaling the body's Transform re-creates the colliders that hear it.
  transform.SetLocalScale(Vector3f(2.0f, 2.0f, 1.0f));
  EXPECT_EQ(own.m_Creations, ownBefore + 1);
}

TEST_F(Collider2DTest, ReparentingMovesTheFixturesToTheNewOwnersBodyOrTheGround) {
  Rigidbody2D& first = MakeBody("first");
  Rigidbody2D& second = MakeBody("second");
  GameObject& plain = MakeObject("plain", Vector3f(0.0f, 0.0f, 0.0f));
  plain.Activate();
  GameObject& child = MakeObject("child", Vector3f(0.0f, 0.0f, 0.0f), first.GetGameObject().GetTransform());
  TestBoxCollider2D& collider = AddCollider(child);
  ASSERT_EQ(collider.GetBody(), first.GetBody());
  child.GetTransform()->SetParent(second.GetGameObject().GetTransform(), true);
  EXPECT_EQ(collider.GetBody(), second.GetBody());
  EXPECT_EQ(first.GetBody()->GetFixtureList(), nullptr);
  child.GetTransform()->SetParent(plain.GetTransform(), true);
  EXPECT_EQ(collider.GetBody(), GetPhysics2DWorld()->GetGroundBody());
  EXPECT_EQ(second.GetBody()->GetFixtureList(), nullptr);
  // Under an inactive parent the collider holds nothing.
  GameObject& inactive = MakeObject("inactive", Vector3f(0.0f, 0.0f, 0.0f));
  child.GetTransform()->SetParent(inactive.GetTransform(), true);
  EXPECT_TRUE(collider.GetFixtures().empty());
  EXPECT_EQ(GetPhysics2DWorld()->GetGroundBody()->GetFixtureList(), nullptr);
}

TEST_F(Collider2DTest, AutoMassFollowsTheCollidersAndTheBodysGoingSendsThemToTheGround) {
  Rigidbody2D& body = MakeBody("body", [](Rigidbody2D& b) { b.m_UseAutoMass = true; });
  TestBoxCollider2D& collider = AddCollider(body.GetGameObject(), [](TestBoxCollider2D& c) {
    c.m_HalfExtents = Vector2f(1.0f, 0.5f);
    c.m_Density = 3.0f;
  });
  EXPECT_FLOAT_EQ(body.GetMass(), 6.0f);
  EXPECT_FLOAT_EQ(body.GetBody()->GetMass(), 6.0f);
  dynamic_array<Collider2D*> attached(kMemTempAlloc);
  EXPECT_EQ(body.GetAttachedColliders(attached), 1);
  EXPECT_EQ(attached[0], &collider);
  // The collider goes: the body keeps its stored mass and has no density left.
  collider.SetEnabled(false);
  EXPECT_EQ(body.GetBody()->GetFixtureList(), nullptr);
  collider.SetEnabled(true);
  // Removing the rigid body (its game object stays active) re-homes the collider on the ground.
  body.Deactivate(0);
  EXPECT_EQ(collider.GetBody(), GetPhysics2DWorld()->GetGroundBody());
}

}  // namespace
