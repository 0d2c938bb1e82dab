// Canvases on game objects: the element records their renderers attach, the render order across
// nested canvases and pop slots, override sorting moving a canvas between lists, the sorting setters,
// the dirty renderers synced into records and the batches generated from them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Objects/ObjectTestHelpers.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace {

// Builds small canvas hierarchies and compares what the canvases and their manager hold with
// values worked out by hand. The fixture registers the classes and makes two materials and a quad;
// the Make helpers parent new objects and note them for teardown. A test arranges canvases and
// renderers, calls WillRenderCanvasesHook, which syncs dirty renderers, numbers the elements and
// generates batches, and then reads depths, totals and vertex bytes. Those results follow a later
// change after another hook call, whereas the canvas lists and sorting values are checked straight
// after the setter.
class CanvasScene : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject::InitializeMessageIdentifiers();
    RectTransform::InitializeClass();
    Canvas::InitializeClass();
    CanvasRenderer::InitializeClass();
    GameObject::InitializeMessageHandlers();
    m_Material = m_Assets.Add(NewRegisteredObject<Orvex::Material>());
    m_Other = m_Assets.Add(NewRegisteredObject<Orvex::Material>());
    m_Quad = m_Assets.Add(NewRegisteredObject<Mesh>());
    const Vector3f positions[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    // Two triangles sharing the diagonal from corner 0 to corner 2, so one quad adds 4 vertices
    // and 6 indices. The totals expected for quads below are multiples of these.
    const int32_t triangles[6] = {0, 1, 2, 2, 3, 0};
    m_Quad->SetVertices(positions, 4);
    ASSERT_TRUE(m_Quad->SetTriangles(triangles, 6, 0));
  }
  void TearDown() override {
    // Children first: the hierarchy's roots were made first.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroyObjectImmediate(*it, true);
    Canvas::CleanupClass();
  }

  // A null component ends the list of class names early and leaves an object with just its
  // RectTransform. MakeCanvas relies on this: it adds the Canvas after the parent is set, so the
  // component starts out already in its place in the hierarchy.
  GameObject& Make(const char* name, GameObject* parent, const char* component) {
    GameObject* g = CreateGameObjectWithHideFlags(name, true, 0, "RectTransform", component, nullptr);
    if (parent != nullptr) g->GetTransform()->SetParent(parent->GetTransform(), false);
    m_Objects.push_back(g);
    return *g;
  }
  Canvas& MakeCanvas(const char* name, GameObject* parent, int32_t mode = Canvas::kWorldSpace) {
    GameObject& g = Make(name, parent, nullptr);
    auto* canvas = static_cast<Canvas*>(AddComponent(g, kClassIDCanvas, nullptr, nullptr));
    canvas->m_RenderMode = mode;
    // Enabled again so that the manager lists it in its mode.
    canvas->SetEnabled(false);
    canvas->SetEnabled(true);
    return *canvas;
  }
  // Renderers made without a material share m_Material and can therefore merge into one batch
  // range; passing m_Other keeps two neighbours apart. The material count is set before slot 0 is
  // filled.
  CanvasRenderer& MakeRenderer(const char* name, GameObject* parent, Orvex::Material* material = nullptr) {
    auto* renderer = Make(name, parent, "CanvasRenderer").QueryComponent<CanvasRenderer>();
    renderer->SetMesh(m_Quad);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial((material != nullptr ? material : m_Material)->GetInstanceID(), 0);
    return *renderer;
  }
  static GameObject* ObjectOf(Component& component) { return component.GetGameObjectPtr(); }

  ScopedObjects m_Assets;
  Orvex::Material* m_Material = nullptr;
  Orvex::Material* m_Other = nullptr;
  Mesh* m_Quad = nullptr;
  // Live objects in creation order. A test that destroys one itself must take it out of here, or
  // TearDown would destroy it a second time through a dangling pointer.
  std::vector<GameObject*> m_Objects;
};

// One depth sequence runs depth first from the sorting root, starting at 0, and continues into the
// nested canvas. The placeholder takes an element slot in the root's list but no depth: n1 gets 3
// and b gets 4.
TEST_F(CanvasScene, RenderOrderRunsThroughNestedCanvasesAndPopSlots) {
  Canvas& root = MakeCanvas("root", nullptr);
  CanvasRenderer& a = MakeRenderer("a", ObjectOf(root));
  CanvasRenderer& a1 = MakeRenderer("a1", ObjectOf(a));
  // The pop slot is a second draw of the same renderer, placed after its children, which is why it
  // is numbered 2, behind a1.
  a.SetHasPopInstruction(true);
  a.SetPopMaterialCount(1);
  a.SetPopMaterial(m_Material->GetInstanceID(), 0);
  Canvas& nested = MakeCanvas("nested", ObjectOf(root));
  CanvasRenderer& n1 = MakeRenderer("n1", ObjectOf(nested));
  CanvasRenderer& b = MakeRenderer("b", ObjectOf(root));

  ASSERT_EQ(nested.GetParentCanvas(), &root);
  EXPECT_EQ(root.GetNestedCanvases(), std::vector<Canvas*>{&nested});
  // The manager lists the sorting root alone, and the nested canvas is reached through its parent.
  // The index on the next line still counts it, giving 1 although the list has one entry.
  EXPECT_EQ(GetCanvasManagerPtr()->GetCanvases(), std::vector<Canvas*>{&root});
  EXPECT_EQ(GetCanvasManagerPtr()->GetCanvasIndex(nested), 1);

  WillRenderCanvasesHook();
  // a, a1, a's pop slot, the nested canvas's placeholder, b.
  ASSERT_EQ(root.GetElementCount(), 5);
  EXPECT_TRUE(root.GetElement(3).placeholder);
  EXPECT_EQ(a.GetAbsoluteDepth(), 0);
  EXPECT_EQ(a1.GetAbsoluteDepth(), 1);
  EXPECT_EQ(a.GetPopSlot().renderOrder, 2);
  EXPECT_EQ(n1.GetAbsoluteDepth(), 3);
  EXPECT_EQ(b.GetAbsoluteDepth(), 4);
  EXPECT_EQ(nested.GetNestedPosition(), 0.0f);
  // The pop instruction doubles the renderer's totals.
  EXPECT_EQ(root.GetVertexTotal(), 4u * 4u);
  EXPECT_EQ(root.GetIndexTotal(), 6u * 4u);

  // The placeholder is a barrier between two runs of one material.
  const CanvasBatches& batches = root.GetBatches();
  ASSERT_EQ(batches.ranges.size(), 3u);
  EXPECT_EQ(batches.ranges[0].nestedCanvasMarker, 0);
  EXPECT_EQ(batches.ranges[1].nestedCanvasMarker, 1);
  EXPECT_EQ(batches.ranges[2].materialID, m_Material->GetInstanceID());
  // The first range holds a, a1 and the pop slot with 12 vertices, the marker range adds none and
  // b adds 4. The nested canvas writes its own 4 into its own batches.
  EXPECT_EQ(batches.vertexCount, 16u);
  EXPECT_EQ(nested.GetBatches().vertexCount, 4u);

  // Turned off, a renderer in the middle leaves: the rebuild numbers the rest again.
  ObjectOf(a1)->SetActive(false);
  // With the lists marked, the next hook call numbers from 0 without a1: a 0, its pop slot 1, n1
  // 2, b 3. A depth of -1 means that the renderer has no place in the order.
  GetCanvasManagerPtr()->MarkAllElementListsDirty();
  WillRenderCanvasesHook();
  EXPECT_EQ(a1.GetAbsoluteDepth(), -1);
  EXPECT_EQ(a.GetPopSlot().renderOrder, 1);
  EXPECT_EQ(n1.GetAbsoluteDepth(), 2);
  EXPECT_EQ(b.GetAbsoluteDepth(), 3);
}

// A nested canvas is listed either by its parent or by the manager, and the setter moves it at
// once, before a hook call. Depths and batches follow at the next call.
TEST_F(CanvasScene, OverrideSortingMovesANestedCanvasBetweenItsParentAndTheManager) {
  Canvas& root = MakeCanvas("root", nullptr);
  Canvas& nested = MakeCanvas("nested", ObjectOf(root));
  CanvasRenderer& n1 = MakeRenderer("n1", ObjectOf(nested));
  CanvasRenderer& r1 = MakeRenderer("r1", ObjectOf(root));
  WillRenderCanvasesHook();
  EXPECT_EQ(n1.GetAbsoluteDepth(), 0);
  EXPECT_EQ(r1.GetAbsoluteDepth(), 1);

  root.SetOverrideSorting(true);  // a root canvas: nothing changes
  EXPECT_FALSE(root.m_OverrideSorting);
  nested.SetOverrideSorting(true);
  EXPECT_TRUE(root.GetNestedCanvases().empty());
  EXPECT_EQ(GetCanvasManagerPtr()->GetCanvases(), (std::vector<Canvas*>{&root, &nested}));
  WillRenderCanvasesHook();
  // Each is a sorting root of its own now, and the parent has no placeholder.
  EXPECT_EQ(n1.GetAbsoluteDepth(), 0);
  // r1 drops from 1 to 0 because n1 no longer uses up a number in the root's sequence.
  EXPECT_EQ(r1.GetAbsoluteDepth(), 0);
  // With the placeholder gone there is no marker range, which leaves the single range of r1.
  EXPECT_EQ(root.GetBatches().ranges.size(), 1u);

  nested.SetOverrideSorting(false);
  EXPECT_EQ(root.GetNestedCanvases(), std::vector<Canvas*>{&nested});
  EXPECT_EQ(GetCanvasManagerPtr()->GetCanvases(), std::vector<Canvas*>{&root});
  WillRenderCanvasesHook();
  // The nested canvas was made before r1 and so precedes it among the children; its renderer takes
  // 0 again and r1 goes back to 1.
  EXPECT_EQ(n1.GetAbsoluteDepth(), 0);
  EXPECT_EQ(r1.GetAbsoluteDepth(), 1);
}

TEST_F(CanvasScene, SortingSettersAreIgnoredWhereTheCanvasDoesNotSort) {
  Canvas& overlay = MakeCanvas("overlay", nullptr, Canvas::kScreenSpaceOverlay);
  Canvas& nested = MakeCanvas("nested", ObjectOf(overlay));
  // The field is read directly here to show that the setter stored nothing on an overlay canvas.
  overlay.SetSortingLayerID(12345);
  EXPECT_EQ(overlay.m_SortingLayerID, 0);
  nested.SetSortingOrder(7);
  EXPECT_EQ(nested.m_SortingOrder, 0);
  EXPECT_EQ(nested.GetSortingOrder(), 0);
  overlay.SetSortingOrder(-4);
  // Without override sorting the getter answers for the canvas that does the sorting, so the
  // nested one reports -4 while its own field still holds 0. Once override is on, its own value of
  // 7 counts.
  EXPECT_EQ(nested.GetSortingOrder(), -4);
  nested.SetOverrideSorting(true);
  nested.SetSortingOrder(7);
  EXPECT_EQ(nested.GetSortingOrder(), 7);
  // An unknown sorting layer is stored as 0 on a world canvas.
  Canvas& world = MakeCanvas("world", nullptr);
  // Written past the setter so that the field starts at a value other than 0. The 0 read
  // afterwards then proves that the unknown layer was replaced, not merely ignored.
  world.m_SortingLayerID = 3;
  world.SetSortingLayerID(987654);
  EXPECT_EQ(world.m_SortingLayerID, 0);
}

// Follows one renderer through the dirty set: a setter puts it in, the hook syncs its record and
// takes it out. The totals describe the whole mesh, while the batches hold what is drawn.
TEST_F(CanvasScene, OnlyDirtyRenderersAreSyncedAndTheirTotalsFollowSubmeshesAndCull) {
  Canvas& root = MakeCanvas("root", nullptr);
  Mesh* three = m_Assets.Add(NewRegisteredObject<Mesh>());
  const Vector3f positions[12] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0},
                                  {4, 0, 0}, {5, 0, 0}, {5, 1, 0}, {6, 0, 0}, {7, 0, 0}, {7, 1, 0}};
  three->SetVertices(positions, 12);
  // The submesh count comes before the triangles, as submeshes 1 and 2 are filled below. They hold
  // 3, 6 and 3 indices, which makes the total of 12; vertices 9 to 11 are used by no triangle.
  three->SetSubMeshCount(3, false);
  const int32_t t0[3] = {0, 1, 2}, t1[6] = {3, 4, 5, 5, 4, 3}, t2[3] = {6, 7, 8};
  ASSERT_TRUE(three->SetTriangles(t0, 3, 0));
  ASSERT_TRUE(three->SetTriangles(t1, 6, 1));
  ASSERT_TRUE(three->SetTriangles(t2, 3, 2));
  CanvasRenderer& r = MakeRenderer("r", ObjectOf(root));
  r.SetMesh(three);
  WillRenderCanvasesHook();
  // One material draws the first submesh only; the totals count all three.
  EXPECT_EQ(root.GetElement(0).subMeshCount, 1);
  EXPECT_EQ(root.GetIndexTotal(), 12u);
  // Submesh 0 is the one with a material, so 3 of the 12 indices are written.
  EXPECT_EQ(root.GetBatches().indexCount, 3u);
  EXPECT_EQ(GetCanvasManagerPtr()->GetDirtyRendererCount(root), 0u);

  r.SetCull(true);
  EXPECT_EQ(GetCanvasManagerPtr()->GetDirtyRendererCount(root), 1u);
  WillRenderCanvasesHook();
  EXPECT_EQ(root.GetVertexTotal(), 0u);
  EXPECT_EQ(root.GetIndexTotal(), 0u);
  EXPECT_TRUE(root.GetBatches().ranges.empty());
  // Culling empties the record's totals but leaves the mesh on the renderer, so the 12 indices
  // return without setting it again.
  r.SetCull(false);
  WillRenderCanvasesHook();
  EXPECT_EQ(root.GetIndexTotal(), 12u);

  // The same colour again still marks the renderer, and the new colour reaches the written vertices.
  r.SetColor(ColorRGBAf(1, 0, 0, 1));
  WillRenderCanvasesHook();
  CanvasVertex v;
  std::memcpy(&v, root.GetVertexBytes().data(), sizeof(v));
  EXPECT_EQ(v.color, ColorRGBA32(255, 0, 0, 255));
  r.SetColor(ColorRGBAf(1, 0, 0, 1));
  EXPECT_EQ(r.GetDirtyBits(), 0x840);
  EXPECT_EQ(GetCanvasManagerPtr()->GetDirtyRendererCount(root), 1u);
  WillRenderCanvasesHook();
  // The sync clears the bits, so a later setter starts from a clean state.
  EXPECT_EQ(r.GetDirtyBits(), 0);
}

TEST_F(CanvasScene, ElementMatricesAreInTheRootCanvasSpace) {
  Canvas& root = MakeCanvas("root", nullptr);
  ObjectOf(root)->GetTransform()->SetPosition(Vector3f(100, 0, 0));
  CanvasRenderer& r = MakeRenderer("r", ObjectOf(root));
  ObjectOf(r)->GetTransform()->SetLocalPosition(Vector3f(5, 7, 0));
  WillRenderCanvasesHook();
  // Checked with an assert because the copy below reads four whole vertices from the written
  // bytes.
  ASSERT_EQ(root.GetBatches().vertexCount, 4u);
  CanvasVertex v[4];
  std::memcpy(v, root.GetVertexBytes().data(), sizeof(v));
  // Corner 2 of the quad at (10, 10) plus the local offset (5, 7). The root's own 100 is absent;
  // in world space x would be 115.
  EXPECT_EQ(v[2].position, Vector3f(15, 17, 0));
  // A moved renderer is synced again with its new matrix and bounds.
  ObjectOf(r)->GetTransform()->SetLocalPosition(Vector3f(-5, 0, 0));
  WillRenderCanvasesHook();
  std::memcpy(v, root.GetVertexBytes().data(), sizeof(v));
  EXPECT_EQ(v[0].position, Vector3f(-5, 0, 0));
  Vector3f min, max;
  root.GetBounds(min, max);
  // The quad spans 10 units from its new origin, so x runs from -5 to 5 and y from 0 to 10.
  EXPECT_EQ(min, Vector3f(-5, 0, 0));
  EXPECT_EQ(max, Vector3f(5, 10, 0));
}

TEST_F(CanvasScene, MaterialsTakingTurnsAreDrawnOnlyWhileTheyAreLoaded) {
  // Five loaded materials and one whose object is gone, taking turns in more ways than the few answers
  // a generation keeps between its lookups.
  std::vector<Orvex::Material*> loaded = {m_Material, m_Other};
  for (int i = 0; i < 3; ++i) loaded.push_back(m_Assets.Add(NewRegisteredObject<Orvex::Material>()));
  Orvex::Material* gone = NewRegisteredObject<Orvex::Material>();
  // The ID is read while the object still exists, because the pointer is dead after the next line.
  // The material stays out of m_Assets since it is destroyed here.
  const int32_t goneID = gone->GetInstanceID();
  DestroySingleObject(gone);
  // Indices into loaded, with -1 for the destroyed material. 14 of the 18 entries can be drawn, so
  // 56 vertices are expected; an answer mixed up between two lookups would change that count or
  // let the dead ID into a range.
  const std::vector<int> order = {0, -1, 1, 2, 3, 4, -1, 0, -1, 4, 3, 2, 1, 0, 1, -1, 0, 1};
  Canvas& root = MakeCanvas("root", nullptr);
  uint32_t drawn = 0;
  for (int which : order) {
    CanvasRenderer& r = MakeRenderer("r", ObjectOf(root));
    r.SetMaterial(which < 0 ? goneID : loaded[static_cast<size_t>(which)]->GetInstanceID(), 0);
    drawn += which < 0 ? 0 : 1;
  }
  WillRenderCanvasesHook();
  const CanvasBatches& batches = root.GetBatches();
  EXPECT_EQ(batches.vertexCount, 4u * drawn);
  for (const CanvasBatchRange& range : batches.ranges) EXPECT_NE(range.materialID, goneID);
}

TEST_F(CanvasScene, AZeroGroupAlphaDrawsNothingNestedCanvasesIncluded) {
  Canvas& root = MakeCanvas("root", nullptr);
  MakeRenderer("r", ObjectOf(root));
  Canvas& nested = MakeCanvas("nested", ObjectOf(root));
  MakeRenderer("n", ObjectOf(nested));
  WillRenderCanvasesHook();
  EXPECT_EQ(root.GetBatches().vertexCount, 4u);
  EXPECT_EQ(nested.GetBatches().vertexCount, 4u);
  auto* group = static_cast<CanvasGroup*>(AddComponent(*ObjectOf(root), kClassIDCanvasGroup, nullptr, nullptr));
  ASSERT_NE(group, nullptr);
  group->SetAlpha(0.0f);
  // Each canvas keeps its own batches, so both are marked for the next generation. The group sits
  // on the root's object and still empties the nested canvas.
  root.MarkDirty(Canvas::kBatchesDirty);
  nested.MarkDirty(Canvas::kBatchesDirty);
  WillRenderCanvasesHook();
  EXPECT_TRUE(root.GetBatches().ranges.empty());
  EXPECT_TRUE(nested.GetBatches().ranges.empty());
  Vector3f min, max;
  root.GetBounds(min, max);
  // Bounds of a canvas that draws nothing come back inverted, with the minimum above the maximum,
  // so a reader must test for that before using them as a box.
  EXPECT_GT(min.x, max.x);
}

// A renderer belongs to its nearest canvas even while that one is off; it does not fall through to
// the root, which has neither an element for it nor a placeholder.
TEST_F(CanvasScene, RenderersBelowADisabledCanvasJoinNoCanvas) {
  Canvas& root = MakeCanvas("root", nullptr);
  Canvas& off = MakeCanvas("off", ObjectOf(root));
  CanvasRenderer& hidden = MakeRenderer("hidden", ObjectOf(off));
  off.SetEnabled(false);
  EXPECT_TRUE(root.GetNestedCanvases().empty());
  WillRenderCanvasesHook();
  EXPECT_EQ(hidden.GetAbsoluteDepth(), -1);
  EXPECT_EQ(root.GetElementCount(), 0);
  EXPECT_TRUE(root.GetBatches().ranges.empty());
  off.SetEnabled(true);
  WillRenderCanvasesHook();
  EXPECT_EQ(hidden.GetAbsoluteDepth(), 0);
  // The single element is the placeholder of the enabled canvas; the record of the hidden renderer
  // lives in that canvas's own list.
  EXPECT_EQ(root.GetElementCount(), 1);
}

TEST_F(CanvasScene, ADestroyedRendererLeavesItsCanvasStore) {
  Canvas& root = MakeCanvas("root", nullptr);
  CanvasRenderer& a = MakeRenderer("a", ObjectOf(root));
  CanvasRenderer& b = MakeRenderer("b", ObjectOf(root), m_Other);
  WillRenderCanvasesHook();
  ASSERT_EQ(root.GetBatches().ranges.size(), 2u);
  EXPECT_EQ(b.GetAbsoluteDepth(), 1);
  // The object is fetched first and removed from m_Objects, since a refers to freed memory once it
  // is destroyed.
  GameObject* gone = ObjectOf(a);
  m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), gone));
  DestroyObjectImmediate(gone, true);
  WillRenderCanvasesHook();
  EXPECT_EQ(b.GetAbsoluteDepth(), 0);
  ASSERT_EQ(root.GetBatches().ranges.size(), 1u);
  EXPECT_EQ(root.GetBatches().ranges[0].materialID, m_Other->GetInstanceID());
}

TEST_F(CanvasScene, ADestroyedCanvasHierarchyLeavesNoDirtySetBehind) {
  // The player's shut-down: the canvas leaves the manager while its game object deactivates, then
  // its dirty renderer is released. Nothing may be kept under the gone canvas, since the renderer's
  // memory is freed later on the deletion thread.
  Canvas& root = MakeCanvas("root", nullptr);
  CanvasRenderer& r = MakeRenderer("r", ObjectOf(root));
  WillRenderCanvasesHook();
  r.SetColor(ColorRGBAf(0, 1, 0, 1));
  ASSERT_EQ(GetCanvasManagerPtr()->GetDirtyRendererCount(root), 1u);
  GameObject* gone = ObjectOf(root);
  // Destroying the root takes its child renderer with it, so both entries must go, not just the
  // root's.
  m_Objects.clear();
  DestroyObjectImmediate(gone, true);
  // Counts the sets over the whole manager, because the destroyed canvas can no longer be passed
  // in to ask for its own.
  EXPECT_EQ(GetCanvasManagerPtr()->GetDirtySetCount(), 0u);
}

}  // namespace
