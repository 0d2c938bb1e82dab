// The renderer scene: dense removal, deferred removals while iterating, removals that meet deferred ones,
// and the visibility notices across frames and cameras.
#include <gtest/gtest.h>

#include <vector>

#include "CameraTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Camera/SceneCulling.h"

using namespace camera_test;

namespace {

std::vector<std::pair<int32_t, int>> gEvents;
void RecordEvent(void*, Object* object, int kind) { gEvents.emplace_back(object->GetInstanceID(), kind); }

int CountEvents(const Object& object, int kind) {
  int n = 0;
  for (const auto& e : gEvents) n += e.first == object.GetInstanceID() && e.second == kind;
  return n;
}

class RendererSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildRenderingMessageTable();
    gEvents.clear();
    ASSERT_EQ(GetRendererScene().GetNodeCount(), 0u);
  }

  std::vector<TestRenderer*> MakeRegistered(int count) {
    std::vector<TestRenderer*> renderers;
    for (int i = 0; i < count; ++i) {
      TestRenderer& r = world.MakeRenderer("r", Vector3f(float(i), 0, 0));
      r.AddEventCallback(&RecordEvent, nullptr);
      renderers.push_back(&r);
    }
    ProcessPendingRendererUpdates(true);
    // Enabled renderers queue at the front, so they enter the scene newest first; the result is by handle.
    std::vector<TestRenderer*> byHandle(renderers.size());
    for (TestRenderer* r : renderers) byHandle.at(static_cast<size_t>(r->GetSceneHandle())) = r;
    return byHandle;
  }

  // The culling output of one camera that saw the given scene handles.
  static void SeeHandles(const std::vector<int32_t>& handles) {
    CameraCullingResult result;
    result.visibleStorage[kCullDynamic].assign(handles.data(), handles.data() + handles.size());
    result.visible[kCullDynamic] = {result.visibleStorage[kCullDynamic].data(), static_cast<int32_t>(handles.size()),
                                    static_cast<int32_t>(handles.size())};
    GetRendererScene().SendBecameVisible(result);
  }

  World world;
};

TEST_F(RendererSceneTest, RemovalMovesTheLastNodeIntoTheHole) {
  std::vector<TestRenderer*> r = MakeRegistered(5);
  RendererScene& scene = GetRendererScene();
  r[3]->SetEnabled(false);
  EXPECT_EQ(r[3]->GetSceneHandle(), -1);
  EXPECT_EQ(r[4]->GetSceneHandle(), 3);
  EXPECT_EQ(scene.GetNode(3).renderer, static_cast<BaseRenderer*>(r[4]));
  EXPECT_EQ(scene.GetBounds(3).m_Center, r[4]->GetGameObject().GetTransform()->GetPosition());
  r[4]->SetEnabled(false);
  EXPECT_EQ(scene.GetNodeCount(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r[static_cast<size_t>(i)]->GetSceneHandle(), i);
}

TEST_F(RendererSceneTest, AnInvalidHandleIsReportedAndRemovesNothing) {
  MakeRegistered(2);
  for (const SceneHandle handle : {-1, 2, 100}) {
    LogCapture log;
    EXPECT_EQ(GetRendererScene().EraseEntry(handle), nullptr);
    EXPECT_NE(log.All().find("Invalid SceneHandle"), std::string::npos) << handle;
  }
  EXPECT_EQ(GetRendererScene().GetNodeCount(), 2u);
}

TEST_F(RendererSceneTest, RemovalsWhileIteratingHappenAfterwardsHighestFirst) {
  std::vector<TestRenderer*> r = MakeRegistered(6);
  RendererScene& scene = GetRendererScene();
  scene.SetIterating(true);
  r[1]->SetEnabled(false);
  r[4]->SetEnabled(false);
  EXPECT_EQ(scene.GetNodeCount(), 6u);
  EXPECT_EQ(scene.GetNode(4).pendingRemoval, 1);
  // Additions are refused meanwhile.
  TestRenderer& late = world.MakeRenderer("late", Vector3f(9, 9, 9));
  ProcessPendingRendererUpdates(true);
  EXPECT_FALSE(late.IsInScene());
  scene.SetIterating(false);
  scene.ApplyDeferredRemovals();
  // 4 went first (5 moved into it), then 1 (5 moved again); the renderer of 4 never moved into 1.
  ASSERT_EQ(scene.GetNodeCount(), 4u);
  EXPECT_EQ(r[5]->GetSceneHandle(), 1);
  for (SceneHandle h = 0; h < 4; ++h) {
    EXPECT_NE(scene.GetNode(h).renderer, static_cast<BaseRenderer*>(r[4]));
    EXPECT_EQ(static_cast<Renderer*>(scene.GetNode(h).renderer)->GetSceneHandle(), h);
  }
}

TEST_F(RendererSceneTest, AnImmediateRemovalAfterDeferredOnesDoesNotMoveAPendingNode) {
  // Culling removed the last renderer while the scene iterated; then, outside the iteration (a script's
  // pre-render callback), another renderer is disabled.
  std::vector<TestRenderer*> r = MakeRegistered(5);
  RendererScene& scene = GetRendererScene();
  scene.SetIterating(true);
  r[4]->SetEnabled(false);
  scene.SetIterating(false);
  r[1]->SetEnabled(false);
  EXPECT_EQ(r[4]->GetSceneHandle(), -1) << "the removed renderer was handed a new handle";
  EXPECT_EQ(scene.GetDeferredRemovalCount(), 0u);
  ASSERT_EQ(scene.GetNodeCount(), 3u);
  for (SceneHandle h = 0; h < 3; ++h) {
    EXPECT_EQ(scene.GetNode(h).pendingRemoval, 0);
    EXPECT_EQ(static_cast<Renderer*>(scene.GetNode(h).renderer)->GetSceneHandle(), h);
  }
  // Removing a renderer whose removal is itself pending completes it once.
  scene.SetIterating(true);
  r[2]->SetEnabled(false);
  scene.SetIterating(false);
  EXPECT_EQ(scene.EraseEntry(2), static_cast<BaseRenderer*>(r[2]));
  EXPECT_EQ(scene.GetNodeCount(), 2u);
}

TEST_F(RendererSceneTest, ARendererVisibleInTwoFramesHearsOnceAndLeavesAFrameLater) {
  std::vector<TestRenderer*> r = MakeRegistered(2);
  RendererScene& scene = GetRendererScene();
  for (int frame = 1; frame <= 4; ++frame) {
    scene.SendBecameInvisible();
    if (frame <= 2) SeeHandles({0});
    if (frame == 3) {
      EXPECT_EQ(CountEvents(*r[0], 1), 0);
    }
  }
  EXPECT_EQ(CountEvents(*r[0], 0), 1);
  EXPECT_EQ(CountEvents(*r[0], 1), 1);
  EXPECT_FALSE(r[0]->IsVisibleInScene());
  EXPECT_EQ(CountEvents(*r[1], 0), 0);
}

TEST_F(RendererSceneTest, TwoCamerasInOneFrameSendOneBecameVisible) {
  std::vector<TestRenderer*> r = MakeRegistered(3);
  GetRendererScene().SendBecameInvisible();
  SeeHandles({2});
  SeeHandles({0, 2});
  EXPECT_EQ(CountEvents(*r[2], 0), 1);
  EXPECT_EQ(CountEvents(*r[0], 0), 1);
}

TEST_F(RendererSceneTest, ANodeMovedBetweenCamerasKeepsItsNotice) {
  // The renderer seen by the first camera moves into a freed slot before the second camera sees it.
  std::vector<TestRenderer*> r = MakeRegistered(3);
  GetRendererScene().SendBecameInvisible();
  SeeHandles({2});
  r[0]->SetEnabled(false);
  ASSERT_EQ(r[2]->GetSceneHandle(), 0);
  EXPECT_EQ(GetRendererScene().GetVisibility(0), kVisibleThisFrame | kBecameVisibleSent);
  SeeHandles({0});
  EXPECT_EQ(CountEvents(*r[2], 0), 1);
}

}  // namespace
