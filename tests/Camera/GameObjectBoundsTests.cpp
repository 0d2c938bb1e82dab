// Bounds of a game object, read from its first renderer.
#include <gtest/gtest.h>

#include "CameraTestSupport.h"
#include "Runtime/Camera/GameObjectBounds.h"

using namespace camera_test;

namespace {

class GameObjectBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildRenderingMessageTable(); }
  World world;
};

TEST_F(GameObjectBoundsTest, BoundsComeFromTheFirstRendererAndAnEmptyBoxAnswersFalse) {
  GameObject& bare = world.Make("bare");
  AABB out(Vector3f(5, 5, 5), Vector3f(5, 5, 5));
  EXPECT_FALSE(CalculateWorldAABB(bare, out));
  EXPECT_EQ(out, AABB::zero);
  out = AABB(Vector3f(5, 5, 5), Vector3f(5, 5, 5));
  EXPECT_FALSE(CalculateLocalAABB(bare, out));
  EXPECT_EQ(out, AABB::zero);

  TestRenderer& renderer = world.MakeRenderer("g", Vector3f(4, 0, 0));
  GameObject& g = renderer.GetGameObject();
  renderer.SetLocalBox(AABB(Vector3f(1, 2, 3), Vector3f(0, 0, 0)));
  out = AABB(Vector3f(5, 5, 5), Vector3f(5, 5, 5));
  EXPECT_FALSE(CalculateWorldAABB(g, out));
  EXPECT_EQ(out, AABB::zero);
  out = AABB(Vector3f(5, 5, 5), Vector3f(5, 5, 5));
  EXPECT_FALSE(CalculateLocalAABB(g, out));
  EXPECT_EQ(out, AABB::zero);

  // The world box moves with the transform at x = 4; the local one is in the transform's own space.
  renderer.SetLocalBox(AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1)));
  EXPECT_TRUE(CalculateWorldAABB(g, out));
  EXPECT_EQ(out, AABB(Vector3f(5, 0, 0), Vector3f(1, 1, 1)));
  EXPECT_TRUE(CalculateLocalAABB(g, out));
  EXPECT_EQ(out, AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1)));
  // A moved transform's stale box is refreshed first.
  g.GetTransform()->SetPosition(Vector3f(0, 3, 0));
  EXPECT_TRUE(CalculateWorldAABB(g, out));
  EXPECT_EQ(out, AABB(Vector3f(1, 3, 0), Vector3f(1, 1, 1)));
  EXPECT_TRUE(CalculateLocalAABB(g, out));
  EXPECT_EQ(out, AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1)));
}

}  // namespace
