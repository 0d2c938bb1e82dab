// The 2D queries through test-only box colliders: rays (one hit per collider, start inside, triggers,
// infinite length, layers and depth), the 3D ray against the planes of the colliders' z, points, circle
// casts, the camera pick with its hit's game object, and the particle rays' hit count.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <vector>

#include "Physics2DTestSupport.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PhysicsQuery2D.h"

namespace {

// Each test places box colliders in a scene, calls the query functions with a layer mask and often
// a depth range, and checks both the count returned and the hits written to the caller's array or
// list. The fixture puts its own settings object in the manager slot, so a test can flip a query
// setting between two calls and expect the next call to obey it. Expected coordinates follow from
// box half extents of 0.5: a box at x = 3 is first met at 2.5.
class QueryTest : public physics2d_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    SetManagerInContext(kManagerSlotPhysics2DSettings, m_Settings.get());
  }
  void TearDown() override {
    // The slot holds a plain pointer to m_Settings, so it is emptied before the fixture and its
    // member go away.
    SetManagerInContext(kManagerSlotPhysics2DSettings, nullptr);
    SceneTest::TearDown();
  }
  // A ground box collider at position (z included), on layer.
  template <class Setup>
  TestBoxCollider2D& Box(const Vector3f& position, Setup&& setup, int layer = 0) {
    GameObject& object = MakeObject("box", position);
    // The layer is set before the collider is added, so the tests do not depend on a later layer
    // change reaching an existing collider.
    object.SetLayer(layer);
    object.Activate();
    return AddCollider(object, setup);
  }
  TestBoxCollider2D& Box(const Vector3f& position, int layer = 0) {
    return Box(position, [](TestBoxCollider2D&) {}, layer);
  }
  physics2d_test::Produced<Physics2DSettings> m_Settings;
};

// As a mask, -1 has every bit set and lets all layers through; a single layer n is 1 << n.
constexpr int32_t kAllLayers = -1;

TEST_F(QueryTest, ARayListsEachColliderOnceWithItsNearestFixture) {
  TestBoxCollider2D& twice = Box(Vector3f(3.0f, 0.0f, 0.0f), [](TestBoxCollider2D& c) {
    c.m_FixtureCount = 2;
    c.m_Spacing = 2.0f;
  });
  TestBoxCollider2D& farther = Box(Vector3f(8.0f, 0.0f, 0.0f));
  RaycastHit2D hits[4];
  // The direction has length 2 on purpose. The distance of 2.5 and the fraction of 2.5 / 10 = 0.25
  // hold only if the direction is normalized before the length of 10 is applied.
  const int32_t count = PhysicsQuery2D::Raycast(Vector2f(0.0f, 0.0f), Vector2f(2.0f, 0.0f), kAllLayers, false, hits, 4,
                                                10.0f, -INFINITY, INFINITY);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(hits[0].collider, &twice);
  EXPECT_FLOAT_EQ(hits[0].point.x, 2.5f);
  EXPECT_FLOAT_EQ(hits[0].centroid.x, 2.5f);
  EXPECT_FLOAT_EQ(hits[0].distance, 2.5f);
  EXPECT_FLOAT_EQ(hits[0].fraction, 0.25f);
  EXPECT_FLOAT_EQ(hits[0].normal.x, -1.0f);
  EXPECT_EQ(hits[1].collider, &farther);
  // Room for one: the nearest.
  EXPECT_EQ(PhysicsQuery2D::Raycast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), kAllLayers, false, hits, 1, 10.0f,
                                    -INFINITY, INFINITY),
            1);
  EXPECT_EQ(hits[0].collider, &twice);
  // With no room at all the count is 0, although two colliders lie on the ray: the count tells the
  // hits written, not the colliders met.
  EXPECT_EQ(PhysicsQuery2D::Raycast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), kAllLayers, false, hits, 0, 10.0f,
                                    -INFINITY, INFINITY),
            0);
}

TEST_F(QueryTest, ARayStartingInsideReportsThatColliderAtTheStartOnlyWhenAllowed) {
  TestBoxCollider2D& box = Box(Vector3f(0.0f, 0.0f, 0.0f));
  RaycastHit2D hits[2];
  ASSERT_EQ(PhysicsQuery2D::Raycast(Vector2f(0.1f, 0.2f), Vector2f(0.0f, 1.0f), kAllLayers, false, hits, 2, 5.0f,
                                    -INFINITY, INFINITY),
            1);
  EXPECT_EQ(hits[0].collider, &box);
  EXPECT_EQ(hits[0].fraction, 0.0f);
  EXPECT_EQ(hits[0].distance, 0.0f);
  EXPECT_EQ(hits[0].point, Vector2f(0.1f, 0.2f));
  EXPECT_EQ(hits[0].centroid, Vector2f(0.1f, 0.2f));
  // There is no surface at the start point, so the normal is the ray's direction reversed: a ray
  // along +y gives y = -1.
  EXPECT_FLOAT_EQ(hits[0].normal.y, -1.0f);
  m_Settings->m_QueriesStartInColliders = false;
  EXPECT_EQ(PhysicsQuery2D::Raycast(Vector2f(0.1f, 0.2f), Vector2f(0.0f, 1.0f), kAllLayers, false, hits, 2, 5.0f,
                                    -INFINITY, INFINITY),
            0);
  // The true argument allows a start inside by itself, so the hit returns while the setting is
  // still off. With false the setting decides.
  EXPECT_EQ(PhysicsQuery2D::Raycast(Vector2f(0.1f, 0.2f), Vector2f(0.0f, 1.0f), kAllLayers, true, hits, 2, 5.0f,
                                    -INFINITY, INFINITY),
            1);
}

// The three boxes each differ in one property, a trigger, layer 5 or z = 3, so a changed count
// tells which filter acted.
TEST_F(QueryTest, TriggersLayersAndDepthFilterEveryQuery) {
  Box(Vector3f(2.0f, 0.0f, 0.0f), [](TestBoxCollider2D& c) { c.m_Sensor = true; });
  Box(Vector3f(4.0f, 0.0f, 0.0f), 5);
  Box(Vector3f(6.0f, 0.0f, 3.0f));
  RaycastHit2D hits[4];
  // The ray of 10 passes all three boxes and the array has room for four, so neither the length
  // nor the capacity limits the count.
  auto rayCount = [&](int32_t mask, float minDepth, float maxDepth) {
    return PhysicsQuery2D::Raycast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), mask, false, hits, 4, 10.0f, minDepth,
                                   maxDepth);
  };
  EXPECT_EQ(rayCount(kAllLayers, -INFINITY, INFINITY), 3);
  EXPECT_EQ(rayCount(1 << 5, -INFINITY, INFINITY), 1);
  // The range is ordered before use, its ends included.
  EXPECT_EQ(rayCount(kAllLayers, 3.0f, 0.0f), 3);
  // Both boxes at z = 0 fall below the range, and the one at exactly 3 still counts.
  EXPECT_EQ(rayCount(kAllLayers, 0.5f, 3.0f), 1);
  m_Settings->m_QueriesHitTriggers = false;
  EXPECT_EQ(rayCount(kAllLayers, -INFINITY, INFINITY), 2);
  dynamic_array<Collider2D*> inside(kMemTempAlloc);
  // The point lies only in the trigger, as the next box begins at x = 3.5, so the result hangs on
  // the trigger setting alone.
  EXPECT_EQ(PhysicsQuery2D::OverlapPoint(Vector2f(2.0f, 0.0f), kAllLayers, inside, -INFINITY, INFINITY), 0);
  m_Settings->m_QueriesHitTriggers = true;
  EXPECT_EQ(PhysicsQuery2D::OverlapPoint(Vector2f(2.0f, 0.0f), kAllLayers, inside, -INFINITY, INFINITY), 1);
}

TEST_F(QueryTest, AnInfiniteRayReportsFractionsThatAreDistances) {
  Box(Vector3f(250.0f, 0.0f, 0.0f));
  RaycastHit2D hit;
  // Dividing 249.5 by an infinite length would give a fraction of 0, so for such a ray the
  // fraction carries the distance itself.
  ASSERT_EQ(PhysicsQuery2D::Raycast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), kAllLayers, false, &hit, 1, INFINITY,
                                    -INFINITY, INFINITY),
            1);
  EXPECT_NEAR(hit.distance, 249.5f, 1e-3f);
  EXPECT_NEAR(hit.fraction, 249.5f, 1e-2f);
}

TEST_F(QueryTest, AThreeDimensionalRayMeetsTheCollidersPlanesInOrder) {
  TestBoxCollider2D& nearer = Box(Vector3f(1.0f, 0.0f, 2.0f));
  TestBoxCollider2D& farther = Box(Vector3f(2.0f, 0.0f, 4.0f));
  Box(Vector3f(10.0f, 0.0f, 3.0f));  // on the ray's path in xy, but not where it crosses z = 3
  // From (0, 0, 0) along (0.5, 0, 1): z = 2 at x = 1, z = 4 at x = 2.
  const Ray ray(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.0f, 1.0f));
  dynamic_array<RaycastHit2D> results(kMemTempAlloc);
  ASSERT_EQ(PhysicsQuery2D::GetRayIntersection(ray, kAllLayers, results, INFINITY), 2);
  EXPECT_EQ(results[0].collider, &nearer);
  EXPECT_EQ(results[1].collider, &farther);
  EXPECT_NEAR(results[0].point.x, 1.0f, 1e-5f);
  // The distance runs along the ray in three dimensions, not in the plane: z = 2 is reached after
  // twice the direction (0.5, 0, 1), whose length is sqrt(1.25), so about 2.236 and not 1.
  EXPECT_NEAR(results[0].distance, 2.0f * std::sqrt(1.25f), 1e-4f);
  // Walking back the other way, the order turns round.
  const Ray back(Vector3f(2.5f, 0.0f, 5.0f), Vector3f(-0.5f, 0.0f, -1.0f));
  // The same list is passed again, so the new hits must replace the old ones instead of following
  // them.
  ASSERT_EQ(PhysicsQuery2D::GetRayIntersection(back, kAllLayers, results, 100.0f), 2);
  EXPECT_EQ(results[0].collider, &farther);
  // Parallel to the world's plane: nothing.
  EXPECT_EQ(PhysicsQuery2D::GetRayIntersection(Ray(Vector3f(0.0f, 0.0f, 2.0f), Vector3f(1.0f, 0.0f, 0.0f)), kAllLayers,
                                               results, 100.0f),
            0);
  // The camera's pick names the game object of the body the collider belongs to.
  RaycastHit2D hit;
  ASSERT_TRUE(GetPhysics2DManager()->Raycast(ray, kAllLayers, hit, INFINITY));
  EXPECT_EQ(hit.collider, &nearer);
  // This collider has no rigid body above it, so its own game object is the answer.
  EXPECT_EQ(GetPhysics2DManager()->GetHitRigidbodyObject(hit), nearer.GetGameObjectPtr());
  Rigidbody2D& body = MakeBody("body", [](Rigidbody2D& b) { b.GetGameObject().GetTransform()->SetPosition(Vector3f(40.0f, 0.0f, 0.0f)); });
  GameObject& child = MakeObject("child", Vector3f(40.0f, 0.0f, 6.0f), body.GetGameObject().GetTransform());
  child.Activate();
  // The child has a collider but no body of its own; the hit must name the parent, which owns the
  // body.
  TestBoxCollider2D& onBody = AddCollider(child);
  hit.collider = &onBody;
  EXPECT_EQ(GetPhysics2DManager()->GetHitRigidbodyObject(hit), body.GetGameObjectPtr());
  hit.collider = nullptr;
  EXPECT_EQ(GetPhysics2DManager()->GetHitRigidbodyObject(hit), nullptr);
}

TEST_F(QueryTest, ACircleCastStopsAtTheFirstTouchAndSkipsWhatItStartsIn) {
  TestBoxCollider2D& wall = Box(Vector3f(5.0f, 0.0f, 0.0f));
  RaycastHit2D hit;
  ASSERT_EQ(PhysicsQuery2D::CircleCast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), kAllLayers, &hit, 1, 0.5f, 10.0f,
                                       -INFINITY, INFINITY),
            1);
  EXPECT_EQ(hit.collider, &wall);
  // The circle's centre stops one radius (and the box's skin) before the face at x = 4.5.
  EXPECT_NEAR(hit.centroid.x, 4.0f - b2_polygonRadius, 2e-2f);
  EXPECT_NEAR(hit.point.x, 4.5f, 2e-2f);
  EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
  EXPECT_NEAR(hit.fraction, hit.centroid.x / 10.0f, 1e-3f);
  // The wall still stands in the way, but a radius of 0.0001 is too small to be cast and gives no
  // hit.
  EXPECT_EQ(PhysicsQuery2D::CircleCast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), kAllLayers, &hit, 1, 1e-4f, 10.0f,
                                       -INFINITY, INFINITY),
            0);
  m_Settings->m_QueriesStartInColliders = false;
  // The cast starts at the wall's centre, and with the setting off the collider it starts in is
  // passed over.
  EXPECT_EQ(PhysicsQuery2D::CircleCast(Vector2f(5.0f, 0.0f), Vector2f(1.0f, 0.0f), kAllLayers, &hit, 1, 0.5f, 10.0f,
                                       -INFINITY, INFINITY),
            0);
}

TEST_F(QueryTest, ParticleRaysWriteNoMoreHitsThanTheLimitOrTheArrayHolds) {
  Rigidbody2D& body = MakeBody("body", [](Rigidbody2D& b) {
    b.m_GravityScale = 0.0f;
    b.GetGameObject().GetTransform()->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
  });
  // The wall reaches from y = -10 to 10, so the rays at y = 0, 1 and 2 all hit it and only the
  // capacity or the limit can lower the count.
  TestBoxCollider2D& wall = AddCollider(body.GetGameObject(), [](TestBoxCollider2D& c) { c.m_HalfExtents = Vector2f(0.5f, 10.0f); });
  std::vector<ParticleRaySegment2D> segments;
  for (int i = 0; i < 3; ++i)
    segments.push_back({10 + i, Vector3f(0.0f, static_cast<float>(i), 1.0f), Vector3f(10.0f, static_cast<float>(i), 2.0f), 0.25f});
  // The count written is the smaller of capacity and limit: room for 2 with a limit of 5 gives 2,
  // and a limit of 0 gives none.
  struct Limits {
    int32_t capacity, limit, written;
  } cases[] = {{3, 3, 3}, {3, 2, 2}, {2, 2, 2}, {2, 5, 2}, {3, 0, 0}};
  for (const Limits& c : cases) {
    SCOPED_TRACE(testing::Message() << c.capacity << " " << c.limit);
    // One guard record past the room the caller gives.
    std::vector<ParticleRayHit2D> hits(static_cast<size_t>(c.capacity) + 1);
    hits.back().segmentIndex = -77;
    const int32_t count = GetPhysics2DManager()->CastParticleRays(segments.data(), 3, hits.data(), c.capacity, kAllLayers, c.limit);
    EXPECT_EQ(count, c.written);
    EXPECT_EQ(hits.back().segmentIndex, -77);
    if (count == 0) continue;
    // The index is the one stored in the segment, 10, not its place in the array.
    EXPECT_EQ(hits[0].segmentIndex, 10);
    EXPECT_EQ(hits[0].colliderInstanceID, wall.GetInstanceID());
    EXPECT_EQ(hits[0].bodyInstanceID, body.GetInstanceID());
    // From the wall's centre at 5, take its half width 0.5 and the ray's 0.25: the centre stops at
    // 4.25, less the skin and a 0.01 gap.
    EXPECT_NEAR(hits[0].position.x, 4.25f - b2_polygonRadius - 0.01f, 2e-2f);
    // The z is that of the segment's end. Blending from 1 to 2 along the segment would give about
    // 1.42 here.
    EXPECT_EQ(hits[0].position.z, 2.0f);
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-4f);
    EXPECT_EQ(hits[0].normal.z, 0.0f);
  }
}

}  // namespace
