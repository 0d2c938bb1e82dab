// Canvases drawn on llvmpipe with the built-in "UI/Default" shader: overlay canvases in sorting order
// with a nested canvas faded by its group, nested stencil masks set through the shader's stencil
// properties, a world canvas that two cameras see through its batch renderers, and a canvas fitted in
// front of its camera; each read-back against numpy's picture (canvas_check.py).
#include <array>
#include <cstdio>
#include <string>

#include "RenderOnGLSupport.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

using namespace render_on_gl;

namespace {

template <class Base>
class CanvasSceneOnGL : public Base {
 protected:
  using Base::Made;
  void SetUp() override {
    Base::SetUp();
    camera_test::BuildRenderingMessageTable([] {
      RectTransform::InitializeClass();
      Canvas::InitializeClass();
      CanvasRenderer::InitializeClass();
    });
    auto* shader = Made(static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
    shader->Reset();
    ASSERT_TRUE(shader->SetScript(
        EngineString(ReadText(std::string(build_paths::kBuiltinShaderDir) + "/UI-Default.shader").c_str())));
    material = Made(Orvex::Material::CreateMaterial(shader, 0));
    // Images draw a white texture when they show none of their own.
    white = Made(static_cast<Texture2D*>(ProduceObject(Texture2D::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
    white->Reset();
    ASSERT_TRUE(white->InitTexture(1, 1, kTexFormatRGBA32, 0, 1, 1, nullptr));
    white->UnshareData();
    std::memset(white->GetTexData()->GetData().data(), 255, 4);
    white->Apply(false, false);
  }
  void TearDown() override {
    for (auto it = m_CanvasObjects.rbegin(); it != m_CanvasObjects.rend(); ++it) DestroyObjectImmediate(*it, true);
    Canvas::CleanupClass();
    Base::TearDown();
  }
  GameObject& Make(const char* name, GameObject* parent) {
    GameObject* g = CreateGameObjectWithHideFlags(name, true, 0, "RectTransform", nullptr, nullptr);
    if (parent != nullptr) g->GetTransform()->SetParent(parent->GetTransform(), false);
    m_CanvasObjects.push_back(g);
    return *g;
  }
  Canvas& MakeCanvas(const char* name, GameObject* parent, int16_t order, int32_t mode = Canvas::kScreenSpaceOverlay) {
    GameObject& g = Make(name, parent);
    auto* canvas = static_cast<Canvas*>(AddComponent(g, kClassIDCanvas, nullptr, nullptr));
    canvas->m_RenderMode = mode;
    canvas->m_SortingOrder = order;
    canvas->SetEnabled(false);
    canvas->SetEnabled(true);
    return *canvas;
  }
  // A quad in its canvas's units.
  CanvasRenderer& MakeQuad(GameObject& parent, float x0, float y0, float x1, float y1, const ColorRGBAf& colour,
                           Orvex::Material* drawnWith = nullptr) {
    Mesh* mesh = Made(static_cast<Mesh*>(ProduceObject(kClassIDMesh, 0, kMemBaseObject, CreationMode::Register)));
    const Vector3f corners[4] = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}};
    mesh->SetVertices(corners, 4);
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_TRUE(mesh->SetIndices(indices, 6, 0, 0, 0));
    mesh->RecalculateBounds();
    GameObject& g = Make("quad", &parent);
    auto* renderer = static_cast<CanvasRenderer*>(AddComponent(g, kClassIDCanvasRenderer, nullptr, nullptr));
    renderer->SetMesh(mesh);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial((drawnWith != nullptr ? drawnWith : material)->GetInstanceID(), 0);
    renderer->SetColor(colour);
    renderer->SetTexture(white);
    return *renderer;
  }

  Orvex::Material* material = nullptr;
  Texture2D* white = nullptr;
  std::vector<GameObject*> m_CanvasObjects;
};

class CanvasOnGLTest : public CanvasSceneOnGL<RenderOnGLTest> {
 protected:
  // A quad in screen pixels: a fitted overlay's origin is the screen's centre.
  CanvasRenderer& MakePixelQuad(GameObject& parent, float x0, float y0, float x1, float y1, const ColorRGBAf& colour,
                                Orvex::Material* drawnWith = nullptr) {
    const float centre = kSize * 0.5f;
    return MakeQuad(parent, x0 - centre, y0 - centre, x1 - centre, y1 - centre, colour, drawnWith);
  }
  // A copy of the default material with the stencil state a mask sets: reference, operation, comparison,
  // colour mask, read mask, write mask.
  Orvex::Material* StencilMaterial(const std::array<int, 6>& state) {
    Orvex::Material* copy = Made(Orvex::Material::CreateMaterialCopy(*material, 0));
    const char* const names[6] = {"_StencilRef", "_StencilPass", "_StencilTest", "_ColorWrite", "_StencilReadBits",
                                  "_StencilWriteBits"};
    for (int i = 0; i < 6; ++i) {
      EXPECT_TRUE(copy->HasProperty(gles_test::PropertyID(names[i]))) << names[i];
      copy->SetFloat(gles_test::PropertyID(names[i]), static_cast<float>(state[i]));
    }
    return copy;
  }
  camera_test::ScopedScreen screen{kSize, kSize};
};

class WorldCanvasOnGLTest : public CanvasSceneOnGL<CameraFrameOnGLTest> {
 protected:
  std::vector<uint8_t> RenderAndRead(Camera& eye) {
    CameraCullingResult results;
    eye.CullDefault(results);
    eye.RenderWithCullingResult(results, GetDefaultPassContext(), Camera::kRenderSetTarget);
    return ReadBack(kSize, kSize);
  }
};

TEST_F(CanvasOnGLTest, OverlaysDrawInSortingOrderWithTheirNestedCanvasesFaded) {
  // Listed after "front", drawn before it: the lower sorting order.
  Canvas& front = MakeCanvas("front", nullptr, 2);
  Canvas& back = MakeCanvas("back", nullptr, -1);
  MakePixelQuad(*back.GetGameObjectPtr(), 0, 0, 32, 32, ColorRGBAf(0, 0, 1, 1));
  MakePixelQuad(*front.GetGameObjectPtr(), 8, 8, 40, 40, ColorRGBAf(1, 0, 0, 1));
  Canvas& nested = MakeCanvas("nested", front.GetGameObjectPtr(), 0);
  auto* group = static_cast<CanvasGroup*>(AddComponent(*nested.GetGameObjectPtr(), kClassIDCanvasGroup, nullptr, nullptr));
  ASSERT_NE(group, nullptr);
  group->SetAlpha(0.5f);
  MakePixelQuad(*nested.GetGameObjectPtr(), 24, 24, 56, 56, ColorRGBAf(0, 1, 0, 1));
  ASSERT_EQ(nested.GetParentCanvas(), &front);

  ClearTo(0.0f, 0.0f, 0.25f);
  WillRenderCanvasesHook();
  ASSERT_EQ(back.GetBatches().ranges.size(), 1u);
  ASSERT_EQ(front.GetBatches().ranges.size(), 2u);
  RenderOverlayCanvasesHook(0);
  const std::vector<uint8_t> pixels = ReadBack(kSize, kSize);
  // The nested canvas's group alpha 0.5 becomes the vertex alpha byte 128.
  EXPECT_EQ(CheckWith(build_paths::kCanvasCheck, "canvas_overlays", pixels, kSize, kSize,
                  "0 0 64 quad 0 0 32 32 0 0 255 255 quad 8 8 40 40 255 0 0 255 quad 24 24 56 56 0 255 0 128"),
            0);
}

TEST_F(CanvasOnGLTest, NestedStencilMasksClipTheirChildrenAndTheirRestoringPassesUndoThem) {
  // The states nested masks give their materials (stencil_table.py): a mask at depth 0 and at depth 1,
  // each with its restoring pass and the state of a graphic right below it.
  const std::array<int, 6> mask0 = {1, 2, 8, 15, 255, 255}, unmask0 = {1, 1, 8, 0, 255, 255}, child0 = {1, 0, 3, 15, 1, 0};
  const std::array<int, 6> mask1 = {3, 2, 3, 0, 1, 3}, unmask1 = {1, 2, 3, 0, 1, 3}, child1 = {3, 0, 3, 15, 3, 0};
  struct Draw {
    std::array<int, 6> state;  // all -1: the shared material, its stencil properties at their defaults
    float x0, y0, x1, y1;
    ColorRGBAf colour;
  };
  const std::array<int, 6> plain = {-1, -1, -1, -1, -1, -1};
  const Draw draws[] = {
      {mask0, 8, 8, 40, 40, ColorRGBAf(1, 0, 0, 1)},       // a shown mask
      {child0, 24, 24, 56, 56, ColorRGBAf(0, 1, 0, 1)},    // half outside it
      {plain, 0, 0, 64, 4, ColorRGBAf(1, 1, 0, 1)},        // unmasked, across the masked area
      {mask1, 16, 16, 48, 48, ColorRGBAf(1, 1, 1, 1)},     // a hidden mask inside the first
      {child1, 0, 0, 64, 64, ColorRGBAf(0, 0, 1, 0.5f)},   // only where both masks are
      {unmask1, 16, 16, 48, 48, ColorRGBAf(1, 1, 1, 1)},
      {child1, 0, 0, 64, 64, ColorRGBAf(1, 0, 1, 1)},      // the inner mask is gone
      {child0, 0, 40, 64, 44, ColorRGBAf(0, 1, 1, 1)},     // outside the outer mask: nothing
      {unmask0, 8, 8, 40, 40, ColorRGBAf(1, 1, 1, 1)},
      {child0, 0, 0, 64, 64, ColorRGBAf(0, 1, 1, 1)},      // no mask is left
  };
  Canvas& canvas = MakeCanvas("masked", nullptr, 0);
  std::string scene = "0 0 64";
  std::array<int, 6> current = plain;
  for (const Draw& draw : draws) {
    Orvex::Material* drawnWith = draw.state == plain ? nullptr : StencilMaterial(draw.state);
    MakePixelQuad(*canvas.GetGameObjectPtr(), draw.x0, draw.y0, draw.x1, draw.y1, draw.colour, drawnWith);
    const std::array<int, 6> state = draw.state == plain ? std::array<int, 6>{0, 0, 8, 15, 255, 255} : draw.state;
    if (state != current) {
      scene += " stencil";
      for (int v : state) scene += " " + std::to_string(v);
      current = state;
    }
    char quad[128];
    std::snprintf(quad, sizeof quad, " quad %g %g %g %g %d %d %d %d", draw.x0, draw.y0, draw.x1, draw.y1,
                  static_cast<int>(draw.colour.r * 255), static_cast<int>(draw.colour.g * 255),
                  static_cast<int>(draw.colour.b * 255), static_cast<int>(draw.colour.a * 255 + 0.5f));
    scene += quad;
  }
  ClearTo(0.0f, 0.0f, 0.25f);
  WillRenderCanvasesHook();
  RenderOverlayCanvasesHook(0);
  EXPECT_EQ(CheckWith(build_paths::kCanvasCheck, "canvas_stencil_masks", ReadBack(kSize, kSize), kSize, kSize, scene), 0);
}

TEST_F(WorldCanvasOnGLTest, TwoCamerasSeeAWorldCanvasThroughTheBatchRenderersPreparedForEach) {
  Camera* other = MakeEye("other eye");
  Canvas& world = MakeCanvas("world", nullptr, 0, Canvas::kWorldSpace);
  world.GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(0, 0, 5));
  MakeQuad(*world.GetGameObjectPtr(), -0.75f, -0.5f, -0.25f, 0.5f, ColorRGBAf(1, 0, 0, 1));
  // Half transparent: its alpha byte is 128.
  MakeQuad(*world.GetGameObjectPtr(), 0.25f, -0.5f, 0.75f, 0.5f, ColorRGBAf(0, 1, 0, 0.5f));
  WillRenderCanvasesHook();
  ASSERT_EQ(world.GetBatches().ranges.size(), 1u);
  PrepareWorldSpaceCanvasesHook();
  ASSERT_EQ(camera->GetIntermediateRenderers().size(), 1u);
  ASSERT_EQ(other->GetIntermediateRenderers().size(), 1u);
  // World x and y in -1..1 fill the 64-pixel target.
  const std::string scene = "0 0 64 quad 8 16 24 48 255 0 0 255 quad 40 16 56 48 0 255 0 128";
  EXPECT_EQ(CheckWith(build_paths::kCanvasCheck, "canvas_world_first", RenderAndRead(*camera), kSize, kSize, scene), 0);
  EXPECT_EQ(CheckWith(build_paths::kCanvasCheck, "canvas_world_second", RenderAndRead(*other), kSize, kSize, scene), 0);
  // Each camera's render used up its own batch renderers.
  EXPECT_EQ(camera->GetIntermediateRenderers().size(), 0u);
  EXPECT_EQ(other->GetIntermediateRenderers().size(), 0u);
}

TEST_F(WorldCanvasOnGLTest, ACameraCanvasIsFittedAndPlacedInFrontOfItsCameraAtThePlaneDistance) {
  // Off the origin, so that the canvas must follow it.
  camera->GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(3, -2, 1));
  Canvas& fitted = MakeCanvas("fitted", nullptr, 0, Canvas::kScreenSpaceCamera);
  fitted.m_Camera.SetInstanceID(camera->GetInstanceID());
  fitted.m_PlaneDistance = 5;
  fitted.SetScaleFactor(2);
  ASSERT_EQ(fitted.GetRenderMode(), Canvas::kScreenSpaceCamera);
  // Canvas units: the 64-pixel view is 32 units wide at scale factor 2, its origin at the centre.
  MakeQuad(*fitted.GetGameObjectPtr(), -12, -8, -4, 8, ColorRGBAf(1, 0, 0, 1));
  MakeQuad(*fitted.GetGameObjectPtr(), 0, -14, 14, 2, ColorRGBAf(0, 1, 0, 0.5f));
  UpdateCanvasRectTransformsHook();
  PlaceCameraCanvasesHook();
  auto* rect = AsRectTransform(fitted.GetGameObjectPtr()->GetTransform());
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->GetSizeDelta().x, 32.0f);
  // Orthographic size 1 over 64 pixels, times the scale factor.
  EXPECT_FLOAT_EQ(rect->GetLocalScale().x, 2.0f / 64.0f * 2.0f);
  const Vector3f placed = rect->GetPosition();
  EXPECT_FLOAT_EQ(placed.x, 3.0f);
  EXPECT_FLOAT_EQ(placed.y, -2.0f);
  EXPECT_FLOAT_EQ(placed.z, 6.0f);
  WillRenderCanvasesHook();
  PrepareCameraCanvasesHook();
  ASSERT_EQ(camera->GetIntermediateRenderers().size(), 1u);
  // Two pixels per canvas unit from the target's centre.
  EXPECT_EQ(CheckWith(build_paths::kCanvasCheck, "canvas_camera", RenderAndRead(*camera), kSize, kSize,
                      "0 0 64 quad 8 16 24 48 255 0 0 255 quad 32 4 60 36 0 255 0 128"),
            0);
  EXPECT_EQ(camera->GetIntermediateRenderers().size(), 0u);
}

}  // namespace
