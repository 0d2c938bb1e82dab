// The render-surface entry points away from any GL device: cameras pointed back at the screen when the
// surfaces they draw into go, and the calls doing nothing without a device that has such surfaces.
#include <gtest/gtest.h>

#include "Camera/CameraTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/iOS/Glue/RenderSurfaceInterface.h"

using namespace camera_test;

namespace {

class RenderSurfaceInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildRenderingMessageTable();
    Texture::InitializeClass();
    savedCaps = GetGraphicsCaps();
    GetGraphicsCaps().supportsRenderTextures = true;
    GetGraphicsCaps().maxRenderTextureSize = 1024;
    for (bool& supported : GetGraphicsCaps().supportsRenderTextureFormat) supported = true;
    SetGfxDevice(&device);
  }
  void TearDown() override {
    for (RenderTexture* texture : made) DestroySingleObject(texture);
    SetGfxDevice(nullptr);
    GetGraphicsCaps() = savedCaps;
    Texture::CleanupClass();
  }

  RenderTexture& MakeTarget() {
    auto* texture = static_cast<RenderTexture*>(
        ProduceObject(kClassIDRenderTexture, 0, kMemBaseObject, CreationMode::Register));
    made.push_back(texture);
    texture->AfterLoad(4);
    texture->SetWidth(16);
    texture->SetHeight(16);
    texture->SetDepthFormat(2);
    EXPECT_TRUE(texture->Create());
    return *texture;
  }

  ScopedScreen screen{320, 200};
  World world;
  RecordingGfxDevice device;
  GraphicsCaps savedCaps;
  std::vector<RenderTexture*> made;
};

TEST_F(RenderSurfaceInterfaceTest, CamerasDrawingIntoDetachedSurfacesDrawToTheScreenAgain) {
  RenderTexture& first = MakeTarget();
  RenderTexture& second = MakeTarget();
  Camera& onFirst = world.MakeCamera("a", 0);
  Camera& onSecond = world.MakeCamera("b", 0);
  Camera& onScreen = world.MakeCamera("c", 0);
  onFirst.SetTargetTexture(&first);
  onSecond.SetTargetTexture(&second);
  ASSERT_NE(first.GetColorSurface(), nullptr);
  ASSERT_NE(second.GetDepthSurface(), nullptr);

  // The colour surface of one, then the depth surface of the other: each frees only its own camera.
  OrvexDetachCamerasFromSurfaces(first.GetColorSurface(), nullptr);
  EXPECT_EQ(onFirst.GetTargetTexture(), nullptr);
  EXPECT_EQ(onSecond.GetTargetTexture(), &second);
  OrvexDetachCamerasFromSurfaces(nullptr, second.GetDepthSurface());
  EXPECT_EQ(onSecond.GetTargetTexture(), nullptr);
  EXPECT_EQ(onScreen.GetTargetTexture(), nullptr);

  // A pair no camera draws into changes nothing.
  onFirst.SetTargetTexture(&first);
  OrvexDetachCamerasFromSurfaces(second.GetColorSurface(), second.GetDepthSurface());
  EXPECT_EQ(onFirst.GetTargetTexture(), &first);
  onFirst.SetTargetTexture(nullptr);
}

// Only the OpenGL ES device has surfaces over a display's GL objects: with another one the creating
// calls answer what they were given and the rest leave the device alone.
TEST_F(RenderSurfaceInterfaceTest, WithoutAGLDeviceTheSurfaceCallsDoNothing) {
  const OrvexSurfaceDesc desc{8, 8, 1, 1, 1};
  EXPECT_EQ(OrvexCreateExternalSurfaceGLES(nullptr, true, 0, 5, 0x8058, desc), nullptr);
  EXPECT_EQ(OrvexCreateDummySurface(nullptr, false, desc), nullptr);
  device.ClearCalls();
  OrvexRegisterFBO(nullptr, nullptr, 3);
  OrvexBindFramebuffer(0, 3);
  OrvexBlitToSystemBuffers(nullptr, nullptr, nullptr);
  OrvexStartFrameRendering(nullptr, nullptr);
  EXPECT_TRUE(device.GetCalls().empty());
}

}  // namespace
