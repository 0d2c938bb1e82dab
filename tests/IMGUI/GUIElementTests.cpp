// The cameras' GUI layers and the GUI textures they draw: queued changes applied at the next draw, the
// depth order and each camera's layer mask, hit tests (layer 2 never hit, nothing outside the viewport,
// the deepest element on top), where a GUI texture lies, its always-full grid of vertices, and the camera
// render that draws its enabled layer.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Camera/CameraTestSupport.h"
#include "RenderPipeline/RenderPipelineTestSupport.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/RenderPipeline/CameraRendering.h"

using namespace camera_test;

namespace {

class GUILayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildRenderingMessageTable();
    // A fresh element set: no element of another test is listed.
    GUILayer::CleanupClass();
    GUILayer::InitializeClass();
  }
  void TearDown() override {
    GUILayer::CleanupClass();
    GUILayer::InitializeClass();
  }

  GUILayer& MakeLayer(uint32_t cullingMask, const Rectf& viewport = Rectf(0, 0, 1, 1)) {
    Camera& camera = world.MakeCamera("camera", 0);
    camera.SetCullingMask(cullingMask);
    camera.SetNormalizedViewportRect(viewport);
    return world.Add<GUILayer>(*camera.GetGameObjectPtr());
  }
  // A texture element at viewport (x, y) with depth z, scale 0 and the inset as its only size.
  GUITexture& MakeElement(uint32_t layer, float x, float y, float z, const Rectf& inset = Rectf(0, 0, 0, 0)) {
    GameObject& gameObject = world.Make("element");
    gameObject.SetLayer(layer);
    gameObject.GetTransform()->SetLocalPosition(Vector3f(x, y, z));
    gameObject.GetTransform()->SetLocalScale(Vector3f(0, 0, 1));
    GUITexture& element = world.Add<GUITexture>(gameObject);
    element.m_PixelInset = inset;
    return element;
  }
  static std::vector<GUIElement*> Drawn(GUILayer& layer) {
    dynamic_array<GUIElement*> elements(kMemTempAlloc);
    layer.CollectElementsToDraw(elements);
    return std::vector<GUIElement*>(elements.begin(), elements.end());
  }

  ScopedScreen screen{200, 100};
  World world;
};

TEST_F(GUILayerTest, QueuedChangesApplyInOrderAndEachCameraDrawsItsLayersDeepestLast) {
  GUILayer& all = MakeLayer(0xFFFFFFFFu);
  GUILayer& onlyLayer3 = MakeLayer(1u << 3);
  GUITexture& front = MakeElement(0, 0, 0, 3);
  GUITexture& back = MakeElement(3, 0, 0, -1);
  GUITexture& middle = MakeElement(3, 0, 0, 2);
  // Live and gone again before any draw: never drawn.
  GUITexture& flicker = MakeElement(0, 0, 0, 0);
  flicker.SetEnabled(false);
  EXPECT_EQ(Drawn(all), (std::vector<GUIElement*>{&back, &middle, &front}));
  EXPECT_EQ(Drawn(onlyLayer3), (std::vector<GUIElement*>{&back, &middle}));
  // Off and on again between two draws: still drawn; a new depth takes effect at once.
  middle.SetEnabled(false);
  middle.SetEnabled(true);
  flicker.SetEnabled(true);
  front.SetEnabled(false);
  middle.GetGameObjectPtr()->GetTransform()->SetLocalPosition(Vector3f(0, 0, -5));
  EXPECT_EQ(Drawn(all), (std::vector<GUIElement*>{&middle, &back, &flicker}));
}

TEST_F(GUILayerTest, AHitIsTheDeepestElementUnderThePointExceptOnLayer2AndOnlyInsideTheViewport) {
  GUILayer& layer = MakeLayer(0xFFFFFFFFu);
  GUITexture& wide = MakeElement(0, 0.5f, 0.5f, 1, Rectf(-10, -10, 20, 20));   // x 90..110, y 40..60
  GUITexture& narrow = MakeElement(0, 0.5f, 0.5f, 2, Rectf(-5, -5, 10, 10));   // x 95..105, y 45..55
  MakeElement(2, 0.5f, 0.5f, 9, Rectf(-20, -20, 40, 40));                      // on top, but layer 2
  GUITexture& huge = MakeElement(0, 0.5f, 0.5f, 0, Rectf(-150, -150, 300, 300));  // beyond the screen
  Drawn(layer);
  const struct {
    Vector2f point;
    GUIElement* expected;
  } cases[] = {
      {{100, 50}, &narrow},
      {{92, 50}, &wide},
      {{90, 40}, &wide},     // left and bottom edges are inside
      {{110, 50}, &huge},    // the right edge is not
      {{85, 50}, &huge},     // under the layer 2 element only the one below is hit
      {{-5, 50}, nullptr},   // outside the viewport, though inside the huge element
      {{200, 50}, nullptr},  // the viewport's right edge is outside too
  };
  for (const auto& c : cases) EXPECT_EQ(layer.HitTest(c.point), c.expected) << c.point.x << ", " << c.point.y;
  // Queued changes wait for the next draw.
  narrow.SetEnabled(false);
  EXPECT_EQ(layer.HitTest(Vector2f(100, 50)), &narrow);
  Drawn(layer);
  EXPECT_EQ(layer.HitTest(Vector2f(100, 50)), &wide);
}

TEST_F(GUILayerTest, AGUITextureSpansItsScaleInViewportUnitsGrownByItsInset) {
  const struct {
    Vector3f position, scale;
    Rectf inset, camera, expected;
  } cases[] = {
      {{0.5f, 0.5f, 0}, {0, 0, 1}, {-10, -10, 20, 20}, {0, 0, 200, 100}, {90, 40, 20, 20}},
      // The camera rectangle's origin plays no part.
      {{0.25f, 0.75f, 0}, {0.5f, 0.5f, 1}, {0, 0, 0, 0}, {30, 20, 200, 100}, {0, 50, 100, 50}},
      {{0.5f, 0.5f, 0}, {1, 1, 1}, {8, 16, -96, -32}, {0, 0, 128, 64}, {8, 16, 32, 32}},
  };
  for (const auto& c : cases) {
    GUITexture& element = MakeElement(0, c.position.x, c.position.y, 0, c.inset);
    element.GetGameObjectPtr()->GetTransform()->SetLocalScale(c.scale);
    const Rectf r = element.GetScreenRect(c.camera);
    EXPECT_FLOAT_EQ(r.x, c.expected.x);
    EXPECT_FLOAT_EQ(r.y, c.expected.y);
    EXPECT_FLOAT_EQ(r.width, c.expected.width);
    EXPECT_FLOAT_EQ(r.height, c.expected.height);
  }
}

TEST(GUITextureQuad, AlwaysTheFullGridSnappedToPixelsWithBordersInTexturePixels) {
  const struct {
    int left, right, top, bottom;
    float xs[4], ys[4], us[4], vs[4];
  } cases[] = {
      // A 16 x 8 texture; rows from the bottom (the smaller y) up.
      {4, 2, 1, 3, {10, 14, 48, 50}, {21, 24, 50, 51}, {0, 0.25f, 0.875f, 1}, {0, 0.375f, 0.875f, 1}},
      // No borders: the same 16 vertices, the inner cells empty.
      {0, 0, 0, 0, {10, 10, 50, 50}, {21, 21, 51, 51}, {0, 0, 1, 1}, {0, 0, 1, 1}},
  };
  const ColorRGBA32 colour(128, 128, 128, 128);
  for (const auto& c : cases) {
    gui_drawing::GUIVertex v[16];
    uint16_t indices[54];
    gui_texture::BuildQuad(Rectf(10.4f, 20.6f, 40, 30), c.left, c.right, c.top, c.bottom, 16, 8, colour, v, indices);
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 4; ++column) {
        const gui_drawing::GUIVertex& vertex = v[row * 4 + column];
        EXPECT_EQ(vertex.x, c.xs[column]) << row << "," << column;
        EXPECT_EQ(vertex.y, c.ys[row]) << row << "," << column;
        EXPECT_FLOAT_EQ(vertex.u, c.us[column]);
        EXPECT_FLOAT_EQ(vertex.v, c.vs[row]);
        EXPECT_EQ(vertex.z, 0.0f);
        EXPECT_EQ(vertex.color, colour);
      }
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{0, 4, 1, 1, 4, 5}));
    EXPECT_EQ(std::vector<uint16_t>(indices + 18, indices + 24), (std::vector<uint16_t>{4, 8, 5, 5, 8, 9}));
    EXPECT_EQ(std::vector<uint16_t>(indices + 48, indices + 54), (std::vector<uint16_t>{10, 14, 11, 11, 14, 15}));
  }
}

}  // namespace

namespace {

std::vector<Behaviour*> gLayersDrawn;
void RecordLayer(Behaviour& layer) { gLayersDrawn.push_back(&layer); }

class CameraGUILayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shaders = std::make_unique<render_pipeline_test::ShaderScope>();
    BuildRenderingMessageTable();
    InstallCameraRendering(true);
    world = std::make_unique<World>();
    camera = &world->MakeCamera("camera", 0);
    saved = GetCameraGUILayerHook();
    SetCameraGUILayerHook(&RecordLayer);
    gLayersDrawn.clear();
  }
  void TearDown() override {
    SetCameraGUILayerHook(saved);
    world.reset();
    shaders.reset();
  }
  size_t LayersDrawnByARender(int32_t flags) {
    gLayersDrawn.clear();
    CameraCullingResult result;
    camera->CullDefault(result);
    camera->RenderWithCullingResult(result, GetDefaultPassContext(), Camera::kRenderSetTarget | flags);
    return gLayersDrawn.size();
  }

  ScopedScreen screen{64, 64};
  std::unique_ptr<render_pipeline_test::ShaderScope> shaders;
  std::unique_ptr<World> world;
  Camera* camera = nullptr;
  CameraGUILayerHook saved = nullptr;
};

TEST_F(CameraGUILayerTest, ACamerasEnabledLayerDrawsAfterItRendersUnlessTheRenderRunsNoCallbacks) {
  EXPECT_EQ(LayersDrawnByARender(0), 0u);  // no layer on the camera
  GUILayer& layer = world->Add<GUILayer>(*camera->GetGameObjectPtr());
  EXPECT_EQ(LayersDrawnByARender(0), 1u);
  EXPECT_EQ(gLayersDrawn[0], &layer);
  // A replacement-shader render runs no callbacks and draws no layer.
  EXPECT_EQ(LayersDrawnByARender(Camera::kRenderNoCallbacks), 0u);
  layer.SetEnabled(false);
  EXPECT_EQ(LayersDrawnByARender(0), 0u);
}

}  // namespace
