// Intermediate renderers without a device: the layer rule, placement fixed at creation, the culling of a
// camera's own list against the frame's, the list clearing edges, the asset notices, the batch copies of
// properties and the camera manager's release of a frame that was not rendered.
#include <gtest/gtest.h>

#include "CameraTestSupport.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Containers/MemoryPool.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"

using namespace camera_test;

namespace {

// None of these tests draws, so this range only fills batches; what they check is how many batches
// a renderer holds.
const DrawBuffersRange kRange = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 0};

// The frame's list belongs to the renderer scene and outlives a test, so each test has to leave it
// empty. Renderers left behind would shift the sizes and node indices that the next test checks.
class IntermediateRendererTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildRenderingMessageTable(); }
  // TearDown runs before the fixture's members are destroyed, so the world and its cameras still
  // exist while the frame's renderers go.
  void TearDown() override { GetRendererScene().ReleaseIntermediates(0); }

  // A null camera puts the renderer in the frame's list, any other in that camera's own. The low
  // word of layerAndShadows is the layer and the high word the shadow mode. The box reaches 0.5 to
  // each side of its centre, so a renderer at z 5 spans 4.5 to 5.5. The key 7 and the material 42
  // are read back by the layer test.
  CanvasBatchIntermediateRenderer* Queue(const Vector3f& at, int64_t layerAndShadows, Camera* camera,
                                         AssetUserList* users = nullptr) {
    Matrix4x4f place;
    place.SetTranslate(at);
    return QueueCanvasBatchRenderer(users, nullptr, nullptr, 12, nullptr, place, 7,
                                    AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), 42, layerAndShadows, true,
                                    camera);
  }

  ScopedScreen screen{64, 64};
  World world;
};

TEST_F(IntermediateRendererTest, LayersAbove31AreStoredAsZeroAndTheHighWordIsTheShadowMode) {
  // Each word is handled on its own. In the last case the layer 32 is out of range and becomes 0,
  // while the shadow mode 1 beside it is kept.
  const struct {
    int64_t packed;
    int32_t layer;
    uint8_t castShadows;
  } cases[] = {
      {0, 0, 0}, {31, 31, 0}, {32, 0, 0}, {1000, 0, 0}, {(int64_t{2} << 32) | 5, 5, 2}, {(int64_t{1} << 32) | 32, 0, 1},
  };
  for (const auto& c : cases) {
    CanvasBatchIntermediateRenderer* r = Queue(Vector3f(0, 0, 5), c.packed, nullptr);
    EXPECT_EQ(r->GetLayer(), c.layer) << c.packed;
    // A layer replaced by 0 gives the mask 1 and not 0, so a camera that shows layer 0 can still
    // see the renderer.
    EXPECT_EQ(r->GetLayerMask(), 1u << c.layer) << c.packed;
    EXPECT_EQ(r->GetCastShadows(), c.castShadows) << c.packed;
    EXPECT_EQ(r->GetCanvasBatchKey(), 7);
    EXPECT_EQ(r->GetMaterialCount(), 1);
    EXPECT_EQ(r->GetMaterial(0), 42);
    EXPECT_TRUE(r->IsVisibleInScene());
  }
  const IntermediateRendererList& list = GetRendererScene().GetIntermediateRenderers();
  ASSERT_EQ(list.size(), std::size(cases));
  // The node keeps the stored layer, the bounds the world box.
  EXPECT_EQ(list.GetNodes()[2].layer, 0);
  // Nodes follow the order of queueing, so node 1 is the case of layer 31 and node 2 that of layer
  // 32.
  EXPECT_EQ(list.GetNodes()[1].layer, 31);
  EXPECT_EQ(list.GetNodes()[0].staticIndex, -1);
  EXPECT_EQ(list.GetBounds()[0].m_Center, Vector3f(0, 0, 5));
}

TEST_F(IntermediateRendererTest, APlacementWithScaleIsClassifiedAndItsWorldBoxComputedOnce) {
  // Type 0 is a placement without scale, 1 one scaled evenly and 2 one scaled unevenly.
  const struct {
    Vector3f scale;
    uint32_t type;
  } cases[] = {{{1, 1, 1}, 0}, {{2, 2, 2}, 1}, {{1, 3, 1}, 2}};
  for (const auto& c : cases) {
    Matrix4x4f place;
    place.SetTranslate(Vector3f(1, 2, 3));
    place.Scale(c.scale);
    CanvasBatchIntermediateRenderer* r = QueueCanvasBatchRenderer(
        nullptr, nullptr, nullptr, 12, nullptr, place, 0, AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1)), 0, 0, false, nullptr);
    EXPECT_EQ(r->GetTransformInfo().transformType, c.type);
    EXPECT_FALSE(r->IsTransformInfoDirty());
    AABB world;
    r->GetWorldAABB(world);
    // The local centre (1, 0, 0) is scaled before it is moved. With scale (2, 2, 2) it becomes (2,
    // 0, 0) and then (3, 2, 3). The extent only takes the scale, as there is no rotation.
    EXPECT_EQ(world.m_Center, Vector3f(1 + c.scale.x, 2, 3));
    EXPECT_EQ(world.m_Extent, c.scale);
  }
}

TEST_F(IntermediateRendererTest, ACameraCullsItsOwnQueuedRenderersAndTheFramesButNotAnotherCamerasOwn) {
  Camera& a = world.MakeCamera("a", 0);
  Camera& b = world.MakeCamera("b", 1);
  Queue(Vector3f(0, 0, 5), 0, &a);
  Queue(Vector3f(0, 0, 6), 0, nullptr);
  // Behind the cameras: in A's list, culled away.
  Queue(Vector3f(0, 0, -5), 0, &a);
  // Camera a has two renderers of its own, of which the one at z -5 is culled. Camera b has none,
  // yet it still sees the frame's.
  const struct {
    Camera* camera;
    int32_t own, frame;
  } cases[] = {{&a, 1, 1}, {&b, 0, 1}};
  for (const auto& c : cases) {
    CameraCullingResult result;
    c.camera->CullDefault(result);
    EXPECT_EQ(result.visible[kCullCameraIntermediate].size, c.own);
    EXPECT_EQ(result.visible[kCullSceneIntermediate].size, c.frame);
    int32_t drawn = 0;
    // The comparison adds 0 or 1. The combined node list must hold the survivors of both
    // intermediate lists, not just count them apart.
    for (const VisibleNode& node : result.visibleNodes) drawn += node.renderer->GetRendererType() == kRendererIntermediate;
    EXPECT_EQ(drawn, c.own + c.frame);
  }
  // A culling mask without layer 0 sees none of them.
  a.SetCullingMask(~1u);
  // The mask ~1u lacks bit 0, and layer 0 is where this test queued all its renderers.
  CameraCullingResult masked;
  a.CullDefault(masked);
  EXPECT_EQ(masked.visible[kCullCameraIntermediate].size, 0);
  EXPECT_EQ(masked.visible[kCullSceneIntermediate].size, 0);
}

TEST_F(IntermediateRendererTest, ClearingFromTheCountDoesNothingAndFromAnIndexDestroysTheRestInPlace) {
  AssetUserList users;
  for (int i = 0; i < 4; ++i) Queue(Vector3f(0, 0, 5), 0, nullptr, &users);
  IntermediateRendererList& list = GetRendererScene().GetIntermediateRenderers();
  // The address of the node array is kept to show later that clearing and refilling does not
  // reallocate it.
  const RendererSceneEntry* storage = list.GetNodes();
  list.Clear(4);
  EXPECT_EQ(list.size(), 4u);
  list.Clear(2);
  EXPECT_EQ(list.size(), 2u);
  // The destroyed ones left the asset's list; the newest was linked first.
  size_t linked = 0;
  for (IntermediateRenderer* r : users) {
    // The first link is node 1 and the second node 0, the reverse of the order in which they were
    // queued.
    EXPECT_TRUE(r == list.GetNodes()[1 - linked].renderer);
    ++linked;
  }
  EXPECT_EQ(linked, 2u);
  list.Clear(0);
  EXPECT_EQ(list.size(), 0u);
  EXPECT_TRUE(users.empty());
  // The capacity stays, and the freed blocks are handed out again before any new chunk.
  const size_t chunks = GetCanvasBatchIntermediateRendererPool().GetChunkCount();
  for (int i = 0; i < 4; ++i) Queue(Vector3f(0, 0, 5), 0, nullptr);
  EXPECT_EQ(list.GetNodes(), storage);
  EXPECT_EQ(GetCanvasBatchIntermediateRendererPool().GetChunkCount(), chunks);
}

TEST_F(IntermediateRendererTest, OnlyADeletedNoticeDropsTheBatchesAndEachBatchKeepsItsOwnCopyOfItsProperties) {
  AssetUserList users;
  CanvasBatchIntermediateRenderer* r = Queue(Vector3f(0, 0, 5), 0, nullptr, &users);
  ShaderPropertySheet properties(kMemTempAlloc);
  properties.SetFloat(5, false, 2.0f);
  r->AddBatch(kRange, &properties);
  r->AddBatch(kRange, nullptr);
  r->AddBatch(kRange, &properties);
  // The two batches given the sheet hold copies and no reference to it, so the count is still the
  // caller's one.
  EXPECT_EQ(properties.GetRefCount(), 1);
  // Neither a change of the asset nor a kind the renderer does not know may cost it its batches.
  for (const int32_t kind : {2, -1, static_cast<int32_t>(kAssetChanged)}) {
    NotifyAssetUsers(users, kind);
    EXPECT_EQ(r->GetBatchCount(), 3u) << kind;
  }
  NotifyAssetUsers(users, kAssetDeleted);
  EXPECT_EQ(r->GetBatchCount(), 0u);
  // Still listed for the frame, with nothing to draw, until its list is cleared.
  EXPECT_EQ(GetRendererScene().GetIntermediateRenderers().size(), 1u);
  EXPECT_FALSE(users.empty());
}

TEST_F(IntermediateRendererTest, AFrameThatIsNotRenderedReleasesEveryCamerasOwnButLeavesTheFramesToTheLoop) {
  Camera& onScreen = world.MakeCamera("on", 0);
  Camera& other = world.MakeCamera("other", 1);
  // The cameras hold one and two renderers, so the release has to empty whole lists, and those of
  // more than one camera.
  Queue(Vector3f(0, 0, 5), 0, &onScreen);
  Queue(Vector3f(0, 0, 5), 0, &other);
  Queue(Vector3f(0, 0, 5), 0, &other);
  Queue(Vector3f(0, 0, 5), 0, nullptr);
  GetCameraManager()->ReleaseCameraIntermediates();
  EXPECT_EQ(onScreen.GetIntermediateRenderers().size(), 0u);
  EXPECT_EQ(other.GetIntermediateRenderers().size(), 0u);
  EXPECT_EQ(GetRendererScene().GetIntermediateRenderers().size(), 1u);
}

}  // namespace
