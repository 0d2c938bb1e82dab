// The player's small services: language codes, and graphics-device events reaching the engine's
// listeners and plug-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Player/NativePlugins.h"
#include "Runtime/Player/SystemLanguage.h"

namespace {

TEST(SystemLanguage, CodesByIndex) {
  struct Case {
    int32_t index;
    const char* code;
  };
  const Case cases[] = {{0, "af"}, {10, "en"}, {26, "no"}, {31, "hr"}, {39, "vi"}, {40, ""}, {-1, ""}};
  for (const Case& c : cases) EXPECT_EQ(SystemLanguageToCode(c.index), c.code) << c.index;
}

// A tag of the table exactly, else its first row with the same two letters (so a longer Chinese tag is
// plain Chinese, not the exact script row), else 42.
TEST(SystemLanguage, TagsMapToTheirCodes) {
  struct Case {
    const char* tag;
    int32_t code;
  };
  const Case cases[] = {{"en-GB", 10}, {"zh-Hans-CN", 6}, {"zh-Hans", 40}, {"zh-HK", 41}, {"zh-TW", 6}, {"nb", 26},
                        {"pt-BR", 28}, {"iw", 17},        {"hr", 31},      {"xx", 42},    {"e", 42},     {"", 42}};
  for (const Case& c : cases) EXPECT_EQ(MapLanguageTagToCode(c.tag), c.code) << c.tag;
  EXPECT_EQ(MapLanguageTagToCode(nullptr), 42);
}

struct Seen {
  std::vector<std::string> calls;
};
Seen gSeen;

// "opened closed": how many plug-in rendering brackets the device was asked to open and to close.
std::string Brackets(const RecordingGfxDevice& device) {
  const std::vector<std::string> names = device.GetCallNames();
  return std::to_string(std::count(names.begin(), names.end(), "BeginPluginRendering")) + " " +
         std::to_string(std::count(names.begin(), names.end(), "EndPluginRendering"));
}

TEST(NativePlugins, DeviceEventsReachListenersThenPlugins) {
  gSeen = Seen{};
  ClearNativePlugins();
  auto listener = +[](int eventType, int deviceType) {
    gSeen.calls.push_back("listener " + std::to_string(eventType) + " " + std::to_string(deviceType));
  };
  GetGlobalCallbacks().GraphicsDeviceEventCallbacks.Register(listener);
  NativePluginEntry plugin;
  plugin.deviceEvent = [](void* device, int deviceType, int eventType) {
    gSeen.calls.push_back("plugin " + std::to_string(device == nullptr) + " " + std::to_string(deviceType) + " " +
                          std::to_string(eventType));
  };
  // The device's plug-in rendering brackets opened and closed by the time the plug-in renders.
  plugin.renderEvent = [](int eventID) {
    gSeen.calls.push_back("render " + std::to_string(eventID) + " " +
                          Brackets(static_cast<RecordingGfxDevice&>(GetGfxDevice())));
  };
  plugin.audioEffectDefinition = [](int argument) { return argument * 2; };
  RegisterNativePlugin(plugin);
  RegisterNativePlugin(NativePluginEntry{});

  DispatchGraphicsDeviceEvent(nullptr, 11, kGraphicsDeviceInitialize);
  EXPECT_EQ(GetCurrentRendererType(), 11);
  DispatchGraphicsDeviceEvent(nullptr, 8, kGraphicsDeviceShutdown);
  EXPECT_EQ(GetCurrentRendererType(), 11);
  const std::vector<std::string> expected = {"listener 0 11", "plugin 1 11 0", "listener 1 8", "plugin 1 8 1"};
  EXPECT_EQ(gSeen.calls, expected);

  gSeen.calls.clear();
  GfxDevice* previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
  SetGfxDevice(nullptr);
  IssuePluginRenderEvent(5);  // no device: nothing
  EXPECT_TRUE(gSeen.calls.empty());
  RecordingGfxDevice device;
  SetGfxDevice(&device);
  IssuePluginRenderEvent(5);
  EXPECT_EQ(gSeen.calls, (std::vector<std::string>{"render 5 1 0"}));
  EXPECT_EQ(Brackets(device), "1 1");
  SetGfxDevice(previous);

  EXPECT_EQ(GetPluginCount(), 2u);
  EXPECT_EQ(CallPluginAudioFunction(0, 21), 42);
  EXPECT_EQ(CallPluginAudioFunction(1, 21), 0);
  EXPECT_EQ(CallPluginAudioFunction(2, 21), 0);

  GetGlobalCallbacks().GraphicsDeviceEventCallbacks.Unregister(listener);
  ClearNativePlugins();
}

}  // namespace
