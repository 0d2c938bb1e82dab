// Bounds of a game object through the renderer's hooks.
#include <gtest/gtest.h>

#include "Objects/GameObjectTestHelpers.h"
#include "Runtime/Camera/GameObjectBounds.h"

using namespace game_object_tests;

namespace {

class GameObjectBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildMessageTable(); }
  TestWorld world;
};

TEST_F(GameObjectBoundsTest, BoundsComeFromTheFirstRendererAndAnEmptyBoxAnswersFalse) {
  static AABB worldBox;
  RendererBoundsHooks hooks = {};
  hooks.getWorldAABB = [](Component&) { return worldBox; };
  hooks.getLocalAABBAndMatrix = [](Component&, AABB& box, Matrix4x4f& m) {
    box = AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1));
    m.SetTranslate(Vector3f(10, 0, 0));
  };
  SetRendererBoundsHooks(hooks);
  GameObject& g = world.Make("g");
  AABB out(Vector3f(5, 5, 5), Vector3f(5, 5, 5));
  EXPECT_FALSE(CalculateWorldAABB(g, out));
  EXPECT_EQ(out, AABB::zero);

  auto& renderer = world.Keep(NewRegisteredObject<ComponentOfClass<kClassIDMeshRenderer>>());
  g.AddComponentInternal(&renderer);
  worldBox = AABB(Vector3f(1, 2, 3), Vector3f(0, 0, 0));
  out = AABB(Vector3f(5, 5, 5), Vector3f(5, 5, 5));
  EXPECT_FALSE(CalculateWorldAABB(g, out));
  EXPECT_EQ(out, AABB::zero);
  worldBox = AABB(Vector3f(1, 2, 3), Vector3f(0, 0.5f, 0));
  EXPECT_TRUE(CalculateWorldAABB(g, out));
  EXPECT_EQ(out, worldBox);

  // The renderer sits at x = 10 in the world, the game object at x = 4: the box lands at 1 + 6.
  g.GetTransform()->SetLocalPosition(Vector3f(4, 0, 0));
  EXPECT_TRUE(CalculateLocalAABB(g, out));
  EXPECT_EQ(out, AABB(Vector3f(7, 0, 0), Vector3f(1, 1, 1)));
  SetRendererBoundsHooks(RendererBoundsHooks{});
}

}  // namespace
