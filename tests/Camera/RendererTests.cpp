// The renderer base: scene membership through the pending lists, visibility notices when it leaves,
// the sort key, materials and subset indices, custom properties shared copy-on-write, and bounds.
#include <gtest/gtest.h>

#include "CameraTestSupport.h"
#include "Runtime/Camera/GameObjectBounds.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"

using namespace camera_test;
using game_object_tests::MessagesOf;
using game_object_tests::ReceivedMessages;
using game_object_tests::RecordMessage;

namespace {

// Drives renderers through one World per test and checks what they tell the renderer scene, their
// listeners and their callers. A new or re-enabled renderer waits in a pending list until
// ProcessPendingRendererUpdates puts it into the scene, so tests that read scene nodes run that
// call first. Disabling takes effect without it. The remaining tests read sort keys, subset
// indices, property sheets and bounds straight from the renderer. The message log and the event
// list live outside the fixture, so old entries have to be cleared before anything is counted.
class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A stand-in class on the renderer's game object hears the visibility messages (the camera's own
    // handlers stay out: the stand-in is no camera).
    GameObject::InitializeMessageIdentifiers();
    Renderer::InitializeClass();
    // Both handlers are registered after the identifiers are initialized and before
    // InitializeMessageHandlers runs; keep new registrations between those two calls.
    for (const MessageIdentifier* m : {&Messages::kOnBecameVisible, &Messages::kOnBecameInvisible})
      GameObject::RegisterMessageHandler(kClassIDCamera, *m, &RecordMessage, 0);
    GameObject::InitializeMessageHandlers();
    ReceivedMessages().clear();
  }
  World world;
};

std::vector<int> gEvents;
void RecordEvent(void*, Object*, int kind) { gEvents.push_back(kind); }

TEST_F(RendererTest, AnEnabledRendererEntersTheSceneAtTheNextUpdateAndLeavesAtOnce) {
  TestRenderer& r = world.MakeRenderer("r", Vector3f(0, 0, 0));
  EXPECT_FALSE(r.IsInScene());
  EXPECT_TRUE(r.IsPendingUpdate());
  ProcessPendingRendererUpdates(true);
  ASSERT_TRUE(r.IsInScene());
  EXPECT_FALSE(r.IsPendingUpdate());
  r.SetEnabled(false);
  EXPECT_FALSE(r.IsInScene());
  EXPECT_FALSE(r.IsPendingUpdate());
  // Enabling only queues the renderer again, whereas disabling above removed it without any
  // update.
  r.SetEnabled(true);
  EXPECT_FALSE(r.IsInScene());
  ProcessPendingRendererUpdates(false);
  EXPECT_TRUE(r.IsInScene());
  // A renderer whose game object went inactive meanwhile stays out.
  r.SetEnabled(false);
  // The renderer is queued while its game object is still active, so the object's state changes
  // between queueing and processing.
  r.SetEnabled(true);
  r.GetGameObject().Deactivate(0);
  ProcessPendingRendererUpdates(true);
  EXPECT_FALSE(r.IsInScene());
}

TEST_F(RendererTest, DisablingAVisibleRendererSendsBecameInvisibleAndFiresTheEventTwice) {
  TestRenderer& r = world.MakeRenderer("r", Vector3f(0, 0, 0));
  auto& listener = world.Add<game_object_tests::Listener>(r.GetGameObject());
  ProcessPendingRendererUpdates(true);
  // Called directly in place of culling. It comes before the clears and before the callback is
  // added, so only what disabling causes is counted.
  r.BecameVisible();
  gEvents.clear();
  ReceivedMessages().clear();
  r.AddEventCallback(&RecordEvent, nullptr);
  r.SetEnabled(false);
  EXPECT_EQ(MessagesOf(listener.GetInstanceID()), (std::vector<std::string>{"OnBecameInvisible"}));
  // Kind 1 is the became-invisible event. The callback runs twice although the message above
  // arrives once, and comparing whole vectors also rules out a stray kind 0.
  EXPECT_EQ(gEvents, (std::vector<int>{1, 1}));
  EXPECT_FALSE(r.IsVisibleInScene());
  r.RemoveEventCallback(&RecordEvent, nullptr);
}

// Links itself again every time its registration is updated, as an animated skinned renderer does.
class RequeueingRenderer : public TestRenderer {
 public:
  using TestRenderer::TestRenderer;
  // Requeues from inside the update that is processing it, after the base class has done its
  // registration. The counter shows whether one pass visits the renderer more than once.
  void UpdateSceneRegistration() override {
    ++updates;
    TestRenderer::UpdateSceneRegistration();
    SetPendingUpdate(true);
  }
  int updates = 0;
};

TEST_F(RendererTest, ARendererThatRequeuesItselfWaitsForTheNextFullUpdate) {
  auto& r = world.Add<RequeueingRenderer>(world.Make("r"));
  ProcessPendingRendererUpdates(true);
  EXPECT_EQ(r.updates, 1);
  // The requeued renderer sits in the deferred list and not in the pending one, which is how a
  // single pass comes to an end.
  EXPECT_EQ(GetDeferredRendererCount(), 1u);
  EXPECT_EQ(GetPendingRendererCount(), 0u);
  // Camera culling's update leaves deferred renderers alone.
  ProcessPendingRendererUpdates(false);
  EXPECT_EQ(r.updates, 1);
  ProcessPendingRendererUpdates(true);
  EXPECT_EQ(r.updates, 2);
  // The second update queued it yet again, so it is unlinked by hand before the test ends.
  r.SetPendingUpdate(false);
}

TEST(RendererSortKey, LayerThenOrderPackIntoOneUnsignedKey) {
  struct Case {
    int16_t layer, order;
    uint32_t key;
  };
  // Each half is the signed value plus 32768, with the layer in the upper 16 bits. Layer 1, order
  // 5 gives 0x8001 and 0x8005; layer -1, order -32768 gives 0x7FFF and 0x0000.
  const Case cases[] = {{0, 0, 0x80008000u}, {-1, -32768, 0x7FFF0000u}, {1, 5, 0x80018005u}, {32767, 32767, 0xFFFFFFFFu}};
  for (const Case& c : cases) EXPECT_EQ(PackSortKey(c.layer, c.order), c.key) << c.layer << " " << c.order;
  // The layer outweighs any order: 0x7FFF8064 is below 0x80007F9C, although 100 is greater than
  // -100.
  EXPECT_LT(PackSortKey(-1, 100), PackSortKey(0, -100));
}

TEST_F(RendererTest, SetSortingOrderRepacksOnlyOnAChange) {
  TestRenderer& r = world.MakeRenderer("r", Vector3f(0, 0, 0));
  EXPECT_EQ(r.GetSortKey(), 0x80008000u);
  r.SetSortingOrder(5);
  EXPECT_EQ(r.GetSortKey(), 0x80008005u);
  // Only the low half changes: -3 + 32768 is 0x7FFD, and the layer half stays 0x8000.
  r.SetSortingOrder(-3);
  EXPECT_EQ(r.GetSortKey(), 0x80007FFDu);
}

TEST_F(RendererTest, SubsetIndicesFollowTheMaterialCount) {
  TestRenderer& r = world.MakeRenderer("r", Vector3f(0, 0, 0));
  r.SetMaterialCount(3);
  EXPECT_FALSE(r.IsStaticBatched());
  EXPECT_EQ(r.GetSubsetIndex(2), 2);
  // The first stored index creates the whole list: it starts as 0, 1, 2 and then slot 1 becomes 7.
  r.SetSubsetIndex(1, 7);
  ASSERT_TRUE(r.IsStaticBatched());
  EXPECT_EQ(std::vector<uint32_t>(r.GetSubsetIndices().begin(), r.GetSubsetIndices().end()),
            (std::vector<uint32_t>{0, 7, 2}));
  // Out of range: only marks the renderer dirty.
  r.SetSubsetIndex(9, 1);
  EXPECT_EQ(r.GetSubsetIndices().size(), 3u);
  r.SetSubsetIndex(0, 4);
  r.SetSubsetIndex(2, 9);
  r.SetSubsetIndex(1, 0);
  // Growing keeps the stored 4, 0, 9 and gives each new slot its own position, 3 and 4. The value
  // 4 then occurs twice, which is allowed.
  r.SetMaterialCount(5);
  EXPECT_EQ(std::vector<uint32_t>(r.GetSubsetIndices().begin(), r.GetSubsetIndices().end()),
            (std::vector<uint32_t>{4, 0, 9, 3, 4}));
  EXPECT_EQ(r.GetMaterialCount(), 5);
  EXPECT_EQ(r.GetMaterial(4), 0);
  // Shrinking cuts the list from the end and leaves the first two entries as they were.
  r.SetMaterialCount(2);
  EXPECT_EQ(std::vector<uint32_t>(r.GetSubsetIndices().begin(), r.GetSubsetIndices().end()),
            (std::vector<uint32_t>{4, 0}));
  r.ClearSubsetIndices();
  EXPECT_FALSE(r.IsStaticBatched());
}

TEST_F(RendererTest, AStaticBatchWithoutItsRootIsPlacedAtTheOrigin) {
  TestRenderer& r = world.MakeRenderer("r", Vector3f(5, 0, 0));
  AABB box;
  r.GetWorldAABB(box);
  EXPECT_EQ(box.m_Center, Vector3f(5, 0, 0));
  r.SetMaterialCount(1);
  // Storing an index makes the renderer static batched. The material count is set first because an
  // index beyond it is ignored.
  r.SetSubsetIndex(0, 0);
  r.SetStaticBatchRoot(987654);
  // The box was already computed once above, so the transform is marked dirty before it is read
  // under the new root.
  r.SetTransformDirty();
  r.GetWorldAABB(box);
  EXPECT_EQ(box.m_Center, Vector3f(0, 0, 0));
  // A root that resolves places it.
  GameObject& root = world.Make("root");
  root.GetTransform()->SetPosition(Vector3f(0, 3, 0));
  r.SetStaticBatchRoot(root.GetTransform()->GetInstanceID());
  r.SetTransformDirty();
  r.GetWorldAABB(box);
  // The root replaces the renderer's own transform and is not added to it: the result is (0, 3,
  // 0), not (5, 3, 0).
  EXPECT_EQ(box.m_Center, Vector3f(0, 3, 0));
}

TEST_F(RendererTest, CustomPropertiesAreCopiedBeforeASharedSheetIsWritten) {
  TestRenderer& r = world.MakeRenderer("r", Vector3f(0, 0, 0));
  ShaderPropertySheet& first = r.GetOrCreateCustomProperties();
  first.SetFloat(11, false, 1.0f);
  EXPECT_EQ(&r.GetOrCreateCustomProperties(), &first);
  // A render node in flight holds a reference: the next writer gets a copy, the node keeps the old one.
  first.Retain();
  ShaderPropertySheet& second = r.GetOrCreateCustomProperties();
  EXPECT_NE(&second, &first);
  // Retain made two references. The renderer gave up its own when it took the copy, which leaves
  // the one held by the test.
  EXPECT_EQ(first.GetRefCount(), 1);
  second.SetFloat(11, false, 2.0f);
  EXPECT_FLOAT_EQ(first.GetFloatAt(first.FindFloat(11)), 1.0f);
  EXPECT_FLOAT_EQ(second.GetFloatAt(second.FindFloat(11)), 2.0f);
  // Pairs with the Retain above and drops the last reference, so first must not be used after
  // this.
  ThreadSharedObject::Release(&first, kMemShader);
  r.ClearCustomProperties();
  EXPECT_EQ(r.GetCustomProperties(), nullptr);
}

TEST_F(RendererTest, GameObjectBoundsComeFromTheRenderer) {
  TestRenderer& r = world.MakeRenderer("r", Vector3f(2, 0, 0));
  r.SetLocalBox(AABB(Vector3f(0, 1, 0), Vector3f(1, 2, 3)));
  AABB out;
  EXPECT_TRUE(CalculateWorldAABB(r.GetGameObject(), out));
  // The position (2, 0, 0) plus the local center (0, 1, 0) gives (2, 1, 0). Nothing is rotated or
  // scaled, so the extent stays the same.
  EXPECT_EQ(out, AABB(Vector3f(2, 1, 0), Vector3f(1, 2, 3)));
}

TEST_F(RendererTest, MovingARegisteredRendererListsItOnceForABoundsRefresh) {
  TestRenderer& r = world.MakeRenderer("r", Vector3f(0, 0, 0));
  ProcessPendingRendererUpdates(true);
  RendererScene& scene = GetRendererScene();
  r.GetGameObject().GetTransform()->SetPosition(Vector3f(0, 4, 0));
  r.GetGameObject().GetTransform()->SetPosition(Vector3f(0, 6, 0));
  EXPECT_EQ(scene.GetNode(r.GetSceneHandle()).boundsDirty, 1);
  // Moving only sets the flag. The scene keeps the old box until RefreshDirtyBounds, which then
  // takes the last position, 6, and not the 4 in between.
  EXPECT_EQ(scene.GetBounds(r.GetSceneHandle()).m_Center, Vector3f(0, 0, 0));
  scene.RefreshDirtyBounds();
  EXPECT_EQ(scene.GetBounds(r.GetSceneHandle()).m_Center, Vector3f(0, 6, 0));
  EXPECT_EQ(scene.GetNode(r.GetSceneHandle()).boundsDirty, 0);
  // Layer changes reach the node.
  r.GetGameObject().SetLayer(9);
  // Unlike bounds, the layer is written to the node at once, with no refresh in between.
  EXPECT_EQ(scene.GetNode(r.GetSceneHandle()).layer, 9);
}

}  // namespace
