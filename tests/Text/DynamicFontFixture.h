/*
 * Swaps process-wide state (graphics device, texture size limit, time manager slot, rebuild
 * handler) for values a test controls, then builds a registered font and texture and starts the
 * module on top. Tear-down stops the module before destroying the font and texture, and puts the
 * device back before the texture class is cleaned up. Tests move time through AdvanceFrames and
 * fill the font through Cache, and can install CountNotice to see rebuilds.
 */
#pragma once
// A dynamic font over the device's DejaVu with its texture on a recording device, a time manager whose
// frames the test advances, and the text rendering module started: what the text tests above the font
// engine stand on.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/Texture2D.h"

namespace text_test {

// Never reset between tests, so time only moves forward across the whole run.
inline double gNow = 0.0;
inline double FakeClock() { return gNow; }

// The script notices of refilled fonts the tests install.
inline int gNotices = 0;
// Points at the font of the last notice, which tear-down destroys, so it is good only within one
// test.
inline Font* gNoticed = nullptr;
inline void CountNotice(Font& font) {
  ++gNotices;
  gNoticed = &font;
}

class DynamicFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeFontEngine();
    Texture::InitializeClass();
    // GetGfxDevice returns a reference, so it is asked only when a device exists; null is what
    // tear-down then hands back.
    previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&device);
    savedMax = GetGraphicsCaps().maxTextureSize;
    GetGraphicsCaps().maxTextureSize = 4096;
    // The clock goes in before the reset, so the manager is reset on gNow and not on real time.
    time.SetClock(&FakeClock);
    time.ResetTime(true);
    SetManagerInContext(kManagerSlotTimeManager, &time);
    texture = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
    ASSERT_NE(texture, nullptr);
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << "scripts/setup.sh installs fonts-dejavu-core";
    font = static_cast<Font*>(ProduceObject(kClassIDFont, 0, kMemBaseObject, CreationMode::Register));
    ASSERT_NE(font, nullptr);
    font->m_ConvertCase = Font::kDynamicFont;
    font->m_Tracking = 1;
    font->m_FontSize = 16;
    font->m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    // The link is by instance ID, which is why the texture is created registered and before the
    // font is loaded.
    font->m_Texture = decltype(font->m_Texture)(texture->GetInstanceID());
    LoadFontFromMemory(*font);
    ASSERT_TRUE(font->RebuildDynamicTexture());
    InitializeTextRenderingModule(nullptr);
    module = GetITextRendering();
    ASSERT_NE(module, nullptr);
    // Cleared after the first rebuild, so a test counts from zero.
    gNotices = 0;
    gNoticed = nullptr;
    // Scripts hear nothing unless a test listens; the handler the runtime's start-up set comes back after.
    savedHandler = SetFontTextureRebuiltHandler(nullptr);
  }
  void TearDown() override {
    ShutdownTextRenderingModule(nullptr);
    SetFontTextureRebuiltHandler(savedHandler);
    DestroySingleObject(font);
    DestroySingleObject(texture);
    // The manager is a member and dies with the fixture, so the slot must not keep its address.
    SetManagerInContext(kManagerSlotTimeManager, nullptr);
    GetGraphicsCaps().maxTextureSize = savedMax;
    SetGfxDevice(previous);
    Texture::CleanupClass();
  }

  void AdvanceFrames(int count) {
    for (int i = 0; i < count; ++i) {
      // The clock moves before each update, so three frames are three updates 0.02 apart, not one
      // jump of 0.06.
      gNow += 0.02;
      time.Update();
    }
  }
  size_t Cached() const { return GetTextGeneratorCache().size(); }
  bool Cache(const std::u16string& text, int32_t size) {
    // The length counts UTF-16 units, so a character outside the basic plane counts as two.
    return font->CacheFontForText(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()),
                                  size, 0, nullptr, 0, 1.0f);
  }

  RecordingGfxDevice device;
  GfxDevice* previous = nullptr;
  int savedMax = 0;
  TimeManager time{kMemBaseObject, CreationMode::Register};
  Texture2D* texture = nullptr;
  Font* font = nullptr;
  TextRendering::ITextRendering* module = nullptr;
  FontTextureRebuiltHandler savedHandler = nullptr;
};

}  // namespace text_test
