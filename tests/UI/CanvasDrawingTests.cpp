// Canvases drawn on the recording device: overlay ranges with their nested canvases at the markers,
// pass-major draws, the depth-test mode UI shaders read, the property sheets of draw calls, and batch
// renderers queued for the cameras with their sorting root's key.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Shaders/Assets/ShaderAssetTestSupport.h"

namespace {

// Pins the screen at 320 by 200, so the overlay test at the end can expect exact numbers that no
// other value in the fixture produces.
class Screen320x200 : public ScreenManager {
 public:
  int32_t GetWidth() const override { return 320; }
  int32_t GetHeight() const override { return 200; }
};

// Writes down each draw with its index buffer and first index, and each program change (a pass).
class DrawCapturingDevice : public runtime_shader_tests::Gles3TestDevice {
 public:
  // The offset is in bytes, not indices. The quad's six indices take 12 bytes here, so the second
  // quad in a shared index buffer starts at 12 and the third at 24.
  struct Draw {
    GfxBuffer* indexBuffer;
    uint32_t firstIndexByte;
    uint32_t indexCount;
  };
  // Logs the change before handing it on, so "pass" stands in the list ahead of the draws that use
  // those programs.
  void SetShadersMainThread(SubProgram* const* programs, const ShaderPropertySheet& properties,
                            const ShaderPropertySheet* globals) override {
    events.push_back("pass");
    Gles3TestDevice::SetShadersMainThread(programs, properties, globals);
  }
  // One call can carry several ranges: it adds an entry to draws for each range but a single
  // "draw" to events. The two lists therefore need not be equally long, and tests that count draws
  // use the first while tests of ordering use the second.
  void DrawBuffers(GfxBuffer* indexBuffer, const VertexStream* streams, int streamCount,
                   const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                   const ChannelAssigns& channels) override {
    for (int i = 0; i < rangeCount; ++i) draws.push_back({indexBuffer, ranges[i].firstIndexByte, ranges[i].indexCount});
    events.push_back("draw");
    Gles3TestDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
  }
  // With failMapping set, each write request gets a null pointer and the base device never hears
  // of it, as if the device could not map the buffer.
  void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override {
    return failMapping ? nullptr : Gles3TestDevice::BeginBufferWrite(buffer, offset, size);
  }
  // Both lists grow until a test clears them, so a test that renders more than once clears them
  // before the frame it wants to measure, or compares against a total it knows.
  std::vector<Draw> draws;
  std::vector<std::string> events;
  bool failMapping = false;
};

// Gives each test a fresh recording device, a two-pass material and a quad shared by all
// renderers. Tests build a canvas tree with MakeCanvas and MakeRenderer, let
// WillRenderCanvasesHook generate the batches, then render and read what the device wrote down.
// Rendering without that hook first would find no batches generated for the new tree.
class CanvasDrawing : public shader_asset_tests::AssetFixture {
 protected:
  void SetUp() override {
    AssetFixture::SetUp();
    // Installed before the shader, material and mesh are made, so that device work they cause goes
    // to the recorder.
    SetGfxDevice(&capture);
    SetScreenManager(new Screen320x200());
    GameObject::InitializeMessageIdentifiers();
    RectTransform::InitializeClass();
    Canvas::InitializeClass();
    CanvasRenderer::InitializeClass();
    GameObject::InitializeMessageHandlers();
    shader = NewShader(shader_asset_tests::LitShaderText("UI/Test"));
    material = NewMaterialFor(shader);
    // The draw counts below rest on this: each draw call is drawn once per pass, so one range with
    // one call gives 2 draws and three such ranges give 6.
    ASSERT_EQ(material->GetPassCount(), 2);
    quad = shader_asset_tests::Make<Mesh>();
    made.push_back(quad);
    // The quad is 10 units wide, so renderers placed 20 units apart leave a gap and never overlap.
    const Vector3f positions[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    const int32_t triangles[6] = {0, 1, 2, 2, 3, 0};
    quad->SetVertices(positions, 4);
    ASSERT_TRUE(quad->SetTriangles(triangles, 6, 0));
  }
  void TearDown() override {
    // Make appends a child after the parent it hangs from, so walking the list backwards destroys
    // children first and no later entry points at an object that went with its parent.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) DestroyObjectImmediate(*it, true);
    Canvas::CleanupClass();
    // The renderer scene outlives the test. Batch renderers left queued in it would be counted by
    // a later test that checks the list's size.
    GetRendererScene().ReleaseIntermediates(0);
    SetScreenManager(nullptr);
    // The recorder is a member of this fixture and dies with it, so the global device pointer must
    // move off it before the test ends; the base fixture then tears down on the device it set up
    // with.
    SetGfxDevice(&gles.device);
    AssetFixture::TearDown();
  }
  // Parents must be made before their children, both for the pointer passed here and for the
  // reverse destruction in TearDown. Siblings come in call order, which is the order the tests
  // expect them to be drawn in.
  GameObject& Make(const char* name, GameObject* parent) {
    GameObject* g = CreateGameObjectWithHideFlags(name, true, 0, "RectTransform", nullptr, nullptr);
    if (parent != nullptr) g->GetTransform()->SetParent(parent->GetTransform(), false);
    objects.push_back(g);
    return *g;
  }
  Canvas& MakeCanvas(const char* name, GameObject* parent, int32_t mode) {
    GameObject& g = Make(name, parent);
    auto* canvas = static_cast<Canvas*>(AddComponent(g, kClassIDCanvas, nullptr, nullptr));
    // The mode goes straight into the field of a component that already exists. Switching the
    // canvas off and on again gives it an enable that runs with this mode in place.
    canvas->m_RenderMode = mode;
    canvas->SetEnabled(false);
    canvas->SetEnabled(true);
    return *canvas;
  }
  // All renderers share one mesh and one material, so only position, clipping or nesting can set
  // their draw calls apart.
  CanvasRenderer& MakeRenderer(const char* name, GameObject* parent, float x = 0.0f) {
    GameObject& g = Make(name, parent);
    auto* renderer = static_cast<CanvasRenderer*>(AddComponent(g, kClassIDCanvasRenderer, nullptr, nullptr));
    g.GetTransform()->SetLocalPosition(Vector3f(x, 0, 0));
    renderer->SetMesh(quad);
    // The slot has to exist before a material is put in it: the count comes first, then index 0.
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material->GetInstanceID(), 0);
    return *renderer;
  }
  static GameObject* ObjectOf(Component& c) { return c.GetGameObjectPtr(); }
  // Gives -1 when the global sheet lacks the property. The tests expect 8 and 4, so a value that
  // was never set fails the comparison instead of reading a position that does not exist.
  static float GlobalFloat(const char* name) {
    const ShaderPropertySheet& globals = *GetDefaultPassContext().properties;
    const int32_t at = globals.FindPropertyPosition(kShaderPropFloat, GetPropertyNameID(name));
    return at < 0 ? -1.0f : globals.GetFloatAt(at);
  }

  DrawCapturingDevice capture;
  Shader* shader = nullptr;
  Material* material = nullptr;
  Mesh* quad = nullptr;
  std::vector<GameObject*> objects;
};

TEST_F(CanvasDrawing, AnOverlayDrawsItsNestedCanvasesAtTheirMarkersPassByPass) {
  Canvas& root = MakeCanvas("root", nullptr, Canvas::kScreenSpaceOverlay);
  MakeRenderer("a", ObjectOf(root));
  Canvas& n1 = MakeCanvas("n1", ObjectOf(root), Canvas::kWorldSpace);
  MakeRenderer("n1 quad", ObjectOf(n1));
  MakeRenderer("b", ObjectOf(root));
  // Nested but empty: no placeholder, so no marker draws it.
  Canvas& n2 = MakeCanvas("n2", ObjectOf(root), Canvas::kWorldSpace);
  ASSERT_EQ(root.GetNestedCanvases().size(), 2u);
  WillRenderCanvasesHook();
  // The nested canvas n1 was made between a and b, so its marker splits the root's content in two:
  // a, the marker, b. The marker range has no geometry in the root's buffer; n1 draws from its
  // own.
  ASSERT_EQ(root.GetBatches().ranges.size(), 3u);
  ASSERT_EQ(root.GetBatches().ranges[1].nestedCanvasMarker, 1);
  ASSERT_NE(root.GetIndexBuffer(), nullptr);
  ASSERT_NE(n1.GetIndexBuffer(), nullptr);
  EXPECT_EQ(n2.GetIndexBuffer(), nullptr);

  capture.draws.clear();
  capture.events.clear();
  RenderOverlayCanvasesHook(0);
  EXPECT_EQ(GlobalFloat("orvex_GUIZTestMode"), 8.0f);
  // Two passes each: A, then N1's range, then B.
  ASSERT_EQ(capture.draws.size(), 6u);
  const GfxBuffer* expected[] = {root.GetIndexBuffer(), root.GetIndexBuffer(), n1.GetIndexBuffer(),
                                 n1.GetIndexBuffer(),   root.GetIndexBuffer(), root.GetIndexBuffer()};
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(capture.draws[k].indexBuffer, expected[k]) << k;
  EXPECT_EQ(capture.draws[0].firstIndexByte, 0u);
  // Draw 4 is b in its first pass. The root's index buffer holds a's six indices and then b's,
  // which puts b at byte 12 with nothing of n1 in between.
  EXPECT_EQ(capture.draws[4].firstIndexByte, 12u);
  // Another display draws nothing.
  capture.draws.clear();
  RenderOverlayCanvasesHook(1);
  EXPECT_TRUE(capture.draws.empty());
}

TEST_F(CanvasDrawing, EveryDrawCallOfARangeIsDrawnWithPassZeroBeforePassOne) {
  Canvas& root = MakeCanvas("root", nullptr, Canvas::kScreenSpaceOverlay);
  // Three clip rectangles: three draw calls of one range.
  for (int k = 0; k < 3; ++k) {
    CanvasRenderer& r = MakeRenderer("r", ObjectOf(root), 20.0f * static_cast<float>(k));
    // The quads lie apart and share mesh and material, so the differing x of the clip rectangle
    // alone keeps them from merging into one draw call.
    r.EnableRectClipping(Rectf(static_cast<float>(k), 0, 100, 100));
  }
  WillRenderCanvasesHook();
  ASSERT_EQ(root.GetBatches().ranges.size(), 1u);
  ASSERT_EQ(root.GetBatches().drawCalls.size(), 3u);
  capture.draws.clear();
  capture.events.clear();
  RenderOverlayCanvasesHook(0);
  // Runs of consecutive "pass" entries shrink to one, since programs may be set more than once
  // before a draw: pass, pass, draw becomes pass, draw. A pass between two draws is kept, so
  // drawing call by call instead of pass by pass would still fail.
  std::vector<std::string> shape;
  for (const std::string& e : capture.events)
    if (shape.empty() || e == "draw" || shape.back() != "pass") shape.push_back(e);
  EXPECT_EQ(shape, (std::vector<std::string>{"pass", "draw", "draw", "draw", "pass", "draw", "draw", "draw"}));
  ASSERT_EQ(capture.draws.size(), 6u);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(capture.draws[k].firstIndexByte, 12u * k) << k;
    EXPECT_EQ(capture.draws[k + 3].firstIndexByte, 12u * k) << k;
  }
  // The clip rectangle as (x, y, x + width, y + height) in each call's sheet.
  const ShaderPropertySheet& sheet = *root.GetDrawCallProperties(2);
  // Call 2 was clipped with x 2, y 0, width 100 and height 100, so its far corner is 2 + 100 = 102
  // and 0 + 100 = 100.
  const int32_t at = sheet.FindPropertyPosition(kShaderPropVector, GetPropertyNameID("_ClipRect"));
  ASSERT_GE(at, 0);
  EXPECT_EQ(sheet.GetVectorAt(at), Vector4f(2, 0, 102, 100));
}

TEST_F(CanvasDrawing, WorldCanvasesQueueOneBatchRendererPerRangeWithTheirSortingRootsKey) {
  Canvas& world = MakeCanvas("world", nullptr, Canvas::kWorldSpace);
  world.m_SortingOrder = -3;
  MakeRenderer("a", ObjectOf(world));
  Canvas& nested = MakeCanvas("nested", ObjectOf(world), Canvas::kWorldSpace);
  MakeRenderer("n", ObjectOf(nested));
  MakeRenderer("b", ObjectOf(world));
  WillRenderCanvasesHook();
  ASSERT_EQ(world.GetBatches().ranges.size(), 3u);
  PrepareWorldSpaceCanvasesHook();
  EXPECT_EQ(GlobalFloat("orvex_GUIZTestMode"), 4.0f);
  // A camera-less preparation queues for every camera: a, the nested range, b.
  int32_t counter = 0;
  // The counter is passed by reference and moves on by one for each renderer queued, here from 0
  // to 3.
  world.PrepareForCamera(nullptr, counter, true);
  EXPECT_EQ(counter, 3);
  IntermediateRendererList& list = GetRendererScene().GetIntermediateRenderers();
  ASSERT_EQ(list.size(), 3u);
  for (size_t k = 0; k < list.size(); ++k) {
    const auto* renderer = static_cast<const BaseRenderer*>(list.GetNodes()[k].renderer);
    // The nested canvas never gets a sorting order of its own, yet its renderer in the middle must
    // carry the root's -3 as well. With a different key it could be sorted away from its place
    // between a and b.
    EXPECT_EQ(renderer->GetCanvasBatchKey(), static_cast<int32_t>(CanvasSortingKey(0, -3))) << k;
  }
  // A canvas with nothing visible queues nothing.
  GetRendererScene().ReleaseIntermediates(0);
  Canvas& empty = MakeCanvas("empty", nullptr, Canvas::kWorldSpace);
  WillRenderCanvasesHook();
  counter = 0;
  empty.PrepareForCamera(nullptr, counter, true);
  EXPECT_EQ(GetRendererScene().GetIntermediateRenderers().size(), 0u);
}

TEST_F(CanvasDrawing, BuffersTheDeviceDoesNotMapDrawNothingAndGenerateAgain) {
  Canvas& root = MakeCanvas("root", nullptr, Canvas::kScreenSpaceOverlay);
  MakeRenderer("a", ObjectOf(root));
  capture.failMapping = true;
  WillRenderCanvasesHook();
  EXPECT_TRUE(root.GetBatches().ranges.empty());
  // The flag has to survive the failure: it is what makes the next frame try again although
  // nothing in the canvas has changed.
  EXPECT_NE(root.GetDirtyFlags() & Canvas::kBatchesDirty, 0);
  capture.draws.clear();
  RenderOverlayCanvasesHook(0);
  EXPECT_TRUE(capture.draws.empty());
  // Mapped again, the next frame generates and draws.
  capture.failMapping = false;
  WillRenderCanvasesHook();
  EXPECT_EQ(root.GetBatches().ranges.size(), 1u);
  RenderOverlayCanvasesHook(0);
  EXPECT_EQ(capture.draws.size(), 2u);
}

TEST_F(CanvasDrawing, AWarmCanvasRegeneratesItsBatchesInTheStorageItAlreadyHas) {
  Canvas& root = MakeCanvas("root", nullptr, Canvas::kScreenSpaceOverlay);
  CanvasRenderer& a = MakeRenderer("a", ObjectOf(root));
  MakeRenderer("b", ObjectOf(root), 20.0f);
  WillRenderCanvasesHook();
  // A reference, not a copy: the loop reads the canvas's live batches through it, and the three
  // pointers below record where the first generation put its storage.
  const CanvasBatches& batches = root.GetBatches();
  ASSERT_EQ(batches.subBatches.size(), 2u);
  const CanvasBatchRange* ranges = batches.ranges.data();
  const CanvasDrawCall* drawCalls = batches.drawCalls.data();
  const CanvasSubBatch* subBatches = batches.subBatches.data();
  // Each frame a new colour: the batches are generated again, into the vectors of the frame before.
  for (const float red : {0.25f, 0.5f, 0.75f}) {
    a.SetColor(ColorRGBAf(red, 1, 1, 1));
    WillRenderCanvasesHook();
    ASSERT_EQ(batches.subBatches.size(), 2u);
    // Shows that the batches really were generated again; unchanged pointers alone would also hold
    // if the canvas had skipped the work.
    EXPECT_FLOAT_EQ(batches.subBatches[0].colorMultiplier.r, red);
    EXPECT_EQ(batches.ranges.data(), ranges);
    EXPECT_EQ(batches.drawCalls.data(), drawCalls);
    EXPECT_EQ(batches.subBatches.data(), subBatches);
  }
}

TEST_F(CanvasDrawing, TheGraphicsLayersReleaseLetsEveryCanvasGoWhichThenBuildsAndDrawsAgain) {
  int registered = 0;
  const GraphicsCallbackArray& callbacks = GetGraphicsCallbackArray();
  for (uint32_t i = 0; i < callbacks.size(); ++i) registered += callbacks[i] == &Canvas::ReleaseAllGfxResources;
  // Once: each test's class set-up registers and its clean-up must take it out again.
  EXPECT_EQ(registered, 1);
  Canvas& root = MakeCanvas("root", nullptr, Canvas::kScreenSpaceOverlay);
  MakeRenderer("a", ObjectOf(root));
  Canvas& nested = MakeCanvas("nested", ObjectOf(root), Canvas::kScreenSpaceOverlay);
  MakeRenderer("b", ObjectOf(nested), 20.0f);
  WillRenderCanvasesHook();
  RenderOverlayCanvasesHook(0);
  const size_t drawsBefore = capture.draws.size();
  ASSERT_GT(drawsBefore, 0u);
  ASSERT_NE(nested.GetVertexBuffer(), nullptr);

  // Calls the registered callbacks directly, Canvas::ReleaseAllGfxResources among them. The nested
  // canvas must lose its buffers too, and both must be marked dirty, or the next frame would have
  // nothing to draw from.
  GetGraphicsCallbackArray().Invoke();
  for (Canvas* canvas : {&root, &nested}) {
    EXPECT_EQ(canvas->GetVertexBuffer(), nullptr);
    EXPECT_EQ(canvas->GetIndexBuffer(), nullptr);
    EXPECT_NE(canvas->GetDirtyFlags() & Canvas::kBatchesDirty, 0);
    EXPECT_NE(canvas->GetDirtyFlags() & Canvas::kElementListDirty, 0);
  }
  capture.draws.clear();
  WillRenderCanvasesHook();
  RenderOverlayCanvasesHook(0);
  // The same number of draws as before the release shows that neither canvas was left out of the
  // rebuild.
  EXPECT_EQ(capture.draws.size(), drawsBefore);
  EXPECT_NE(nested.GetVertexBuffer(), nullptr);
}

TEST_F(CanvasDrawing, OverlaysDrawWithTheScreensSizeInTheScreenParameters) {
  Canvas& root = MakeCanvas("root", nullptr, Canvas::kScreenSpaceOverlay);
  MakeRenderer("a", ObjectOf(root));
  // What a camera's smaller viewport left there.
  capture.GetBuiltinParamValues().vectors[kBuiltinVectorScreenParams] = Vector4f(64, 32, 1.0f + 1 / 64.0f, 1.0f + 1 / 32.0f);
  WillRenderCanvasesHook();
  RenderOverlayCanvasesHook(0);
  const Vector4f params = capture.GetBuiltinParamValues().vectors[kBuiltinVectorScreenParams];
  EXPECT_EQ(params, Vector4f(320, 200, 1.0f + 1.0f / 320.0f, 1.0f + 1.0f / 200.0f));
  EXPECT_FALSE(capture.draws.empty());
}

}  // namespace
