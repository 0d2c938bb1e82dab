// The OpenGL ES device made by the start-up with the engine's steps the graphics settings install: the
// player settings ask for linear colour, which the OpenGL ES device never offers (it reports no sRGB
// read-write), so the start-up and the textures settle on gamma; and the back buffer is the target from
// the start, through render textures: a render texture made active and then null leaves the next clear on
// the display.
#include <vector>

#include "Platform/Host/HostGLContext.h"
#include "Runtime/Camera/GraphicsDeviceEngineHooks.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TextureDevice.h"
#include "tests/GfxDevice/GLES/DeviceTestSupport.h"

namespace {

using gles_test::DeviceFixture;

TEST(GLESEngineStartup, LinearSettingsFallBackToGammaAndTheBackBufferIsTheTargetThroughRenderTextures) {
  const int32_t savedColorSpace = GetCachedActiveColorSpace();
  PlayerSettings settings(kMemBaseObject, CreationMode::Register);
  settings.Reset();
  settings.m_ActiveColorSpace = 1;
  SetManagerInContext(kManagerSlotPlayerSettings, &settings);
  InstallGraphicsDeviceEngineHooks();
  {
    DeviceFixture fixture;
    ORVEX_REQUIRE_DEVICE(fixture);
    GfxDeviceGLES& device = *fixture.device;
    EXPECT_FALSE(GetGraphicsCaps().hasSRGBReadWrite);
    EXPECT_EQ(GetCachedActiveColorSpace(), 0);
    EXPECT_EQ(texture_device::GetActiveColorSpace(), 0);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());

    auto* target = static_cast<RenderTexture*>(ProduceObject(kClassIDRenderTexture, 0, kMemBaseObject, CreationMode::Register));
    target->Reset();
    target->SetWidth(8);
    target->SetHeight(8);
    device.BeginFrame();
    ASSERT_TRUE(RenderTexture::SetActive(target, 0, -1, 0));
    EXPECT_EQ(RenderTexture::GetActive(0), target);
    EXPECT_NE(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
    device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1, 0);
    RenderTexture::SetActive(nullptr, 0, -1, 0);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
    device.Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1, 0);
    std::vector<uint8_t> display;
    ASSERT_TRUE(GetHostGLContext().ReadDisplayPixels(&display));
    EXPECT_EQ(display[0], 0);
    EXPECT_EQ(display[1], 255);
    device.EndFrame();
    DestroySingleObject(target);
  }
  RemoveGraphicsDeviceEngineHooks();
  SetManagerInContext(kManagerSlotPlayerSettings, nullptr);
  SetCachedActiveColorSpace(savedColorSpace);
}

}  // namespace
