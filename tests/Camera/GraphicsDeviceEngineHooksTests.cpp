// The engine's side of the graphics device's start-up, as the graphics settings' class start-up
// installs it: the active colour space from the player settings and the device's sRGB support (which
// the textures then read), and the back buffer made the active render target.
#include "Runtime/Camera/GraphicsDeviceEngineHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TextureDevice.h"

namespace {

// Runs the real device start-up against a recording device and checks the global state it leaves
// behind. The fixture registers MakeRecording as the device factory and installs the engine hooks,
// so each InitializeGfxDevice call in the tests goes through both. Colour space, sRGB capability,
// manager slot and back-end hooks are process-wide, so the fixture restores or clears them after
// each test.
GfxDevice* MakeRecording(int) { return NewObjectWithLabel<RecordingGfxDevice>(kMemGfxDevice, __FILE__, __LINE__); }

class GraphicsDeviceEngineHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both values are read before the hooks go in, since the tests overwrite them.
    m_SavedColorSpace = GetCachedActiveColorSpace();
    m_SavedSRGB = GetGraphicsCaps().hasSRGBReadWrite;
    GfxBackEndHooks hooks;
    hooks.createGLESDevice = &MakeRecording;
    SetGfxBackEndHooks(hooks);
    SetPlatformRenderingSelection(3);
    InstallGraphicsDeviceEngineHooks();
  }
  void TearDown() override {
    RemoveGraphicsDeviceEngineHooks();
    DestroyGfxDevice();
    SetGfxBackEndHooks({});
    SetPlatformRenderingSelection(0);
    // Also covers a failed ASSERT_NE, which returns before the loop clears the slot itself.
    SetManagerInContext(kManagerSlotPlayerSettings, nullptr);
    SetCachedActiveColorSpace(m_SavedColorSpace);
    GetGraphicsCaps().hasSRGBReadWrite = m_SavedSRGB;
  }
  int32_t m_SavedColorSpace = -1;
  bool m_SavedSRGB = false;
};

TEST_F(GraphicsDeviceEngineHooksTest, TheColourSpaceFollowsTheSettingsWhereTheDeviceReadsSRGB) {
  struct Case {
    bool settings;
    int32_t stored;
    bool sRGB;
    int32_t active;
  };
  // Stored 1 stays 1 with sRGB support but falls to 0 without it; with no settings object the
  // result is -1, even though sRGB is supported.
  const Case cases[] = {{true, 1, true, 1}, {true, 1, false, 0}, {true, 0, true, 0}, {false, 1, true, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings << " " << c.stored << " " << c.sRGB);
    PlayerSettings settings(kMemBaseObject, CreationMode::Register);
    settings.Reset();
    settings.m_ActiveColorSpace = c.stored;
    SetManagerInContext(kManagerSlotPlayerSettings, c.settings ? &settings : nullptr);
    GetGraphicsCaps().hasSRGBReadWrite = c.sRGB;
    // 7 matches no expected result, so a start-up that left the cache alone would fail every case,
    // including the -1 one.
    SetCachedActiveColorSpace(7);
    ASSERT_NE(InitializeGfxDevice(0), nullptr);
    EXPECT_EQ(GetCachedActiveColorSpace(), c.active);
    EXPECT_EQ(texture_device::GetActiveColorSpace(), c.active);
    DestroyGfxDevice();
    // The slot points at this iteration's local settings, so it is emptied before they go out of
    // scope.
    SetManagerInContext(kManagerSlotPlayerSettings, nullptr);
  }
}

TEST_F(GraphicsDeviceEngineHooksTest, TheStartUpMakesTheBackBufferTheActiveTarget) {
  // The cast relies on MakeRecording having built the device.
  auto* device = static_cast<RecordingGfxDevice*>(InitializeGfxDevice(0));
  ASSERT_NE(device, nullptr);
  const std::vector<std::string> calls = device->GetCallNames();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetRenderTargets"), calls.end());
  // The recorded name only proves that some target was set; this comparison shows which one.
  EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorSurface());
  EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
  EXPECT_TRUE(GetPlayerSettingsDeviceQueries().hasGfxDevice());
}

}  // namespace
