// The legacy elements' natives over stand-in wrappers (the managed runtime is not needed to read a
// wrapper's native pointer): hit tests on a texture's edges through the element and through the camera's
// layer, and the texture's colour and pixel inset.
#include <gtest/gtest.h>

#include <string>

#include "Camera/CameraTestSupport.h"
#include "RenderPipeline/RenderPipelineTestSupport.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/IMGUI/IMGUIBindings.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Objects/Transform/Transform.h"

using namespace camera_test;

namespace {

// A wrapper as the managed side lays it out, bound to its object for the test's length.
struct StandInWrapper {
  explicit StandInWrapper(Object& object) : target(object) {
    record.instanceID = object.GetInstanceID();
    record.cachedPtr = &object;
    object.SetCachedScriptingObject(&record);
  }
  ~StandInWrapper() { target.SetCachedScriptingObject(nullptr); }
  ScriptingObjectPtr Get() { return reinterpret_cast<ScriptingObjectPtr>(&record); }

  ScriptingObjectWithIntPtrField record{};
  Object& target;
};

class GUIElementBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildRenderingMessageTable();
    GUILayer::CleanupClass();
    GUILayer::InitializeClass();
  }
  void TearDown() override {
    GUILayer::CleanupClass();
    GUILayer::InitializeClass();
  }

  ScopedScreen screen{200, 100};
  World world;
};

TEST_F(GUIElementBindingTest, HitTestsOnATexturesEdgesThroughTheElementAndTheLayer) {
  Camera& camera = world.MakeCamera("camera", 0);
  camera.SetCullingMask(0xFFFFFFFFu);
  GUILayer& layer = world.Add<GUILayer>(*camera.GetGameObjectPtr());
  GameObject& gameObject = world.Make("element");
  gameObject.GetTransform()->SetLocalPosition(Vector3f(0.5f, 0.5f, 0));
  gameObject.GetTransform()->SetLocalScale(Vector3f(0, 0, 1));
  GUITexture& texture = world.Add<GUITexture>(gameObject);
  texture.m_PixelInset = Rectf(-10, -10, 20, 20);  // x 90..110, y 40..60 on the 200 x 100 screen
  dynamic_array<GUIElement*> drawn(kMemTempAlloc);
  layer.CollectElementsToDraw(drawn);

  StandInWrapper element(texture), cameraWrapper(camera), layerWrapper(layer);
  const struct {
    Vector3f point;
    bool hit;
  } cases[] = {
      {{90, 40, 0}, true},      // left and bottom edges are inside
      {{109.9f, 59.9f, 0}, true},
      {{110, 50, 0}, false},    // the right edge is not
      {{100, 60, 0}, false},    // nor the top edge
      {{89.9f, 50, 0}, false},
      {{100, 39.9f, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.point.x) + ", " + std::to_string(c.point.y));
    EXPECT_EQ(GUIElement_CUSTOM_INTERNAL_CALL_HitTest(element.Get(), &c.point, cameraWrapper.Get()), c.hit);
    EXPECT_EQ(GUIElement_CUSTOM_INTERNAL_CALL_HitTest(element.Get(), &c.point, nullptr), c.hit) << "the whole screen";
    EXPECT_EQ(GUILayer_CUSTOM_INTERNAL_CALL_HitTest(layerWrapper.Get(), &c.point), c.hit ? element.Get() : nullptr);
  }
}

TEST_F(GUIElementBindingTest, ColourAndPixelInsetAreStoredAsGiven) {
  GameObject& gameObject = world.Make("element");
  GUITexture& texture = world.Add<GUITexture>(gameObject);
  StandInWrapper element(texture);
  ColorRGBAf color(0, 0, 0, 0);
  GUITexture_CUSTOM_INTERNAL_get_color(element.Get(), &color);
  EXPECT_EQ(color, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f)) << "a new texture's colour";
  const ColorRGBAf red(1, 0, 0, 0.25f);
  GUITexture_CUSTOM_INTERNAL_set_color(element.Get(), &red);
  GUITexture_CUSTOM_INTERNAL_get_color(element.Get(), &color);
  EXPECT_EQ(color, red);
  const Rectf inset(1, 2, 3, 4);
  GUITexture_CUSTOM_INTERNAL_set_pixelInset(element.Get(), &inset);
  Rectf read(0, 0, 0, 0);
  GUITexture_CUSTOM_INTERNAL_get_pixelInset(element.Get(), &read);
  EXPECT_EQ(read, inset);
  EXPECT_EQ(GUITexture_Get_Custom_PropTexture(element.Get()), nullptr);
}

}  // namespace
