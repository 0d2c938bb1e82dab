// The player's small services: UTF-8 and 16-bit text conversion, language codes, and graphics-device
// events reaching the engine's listeners and plug-ins.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Player/NativePlugins.h"
#include "Runtime/Player/SystemLanguage.h"
#include "Runtime/Player/UnicodeConversion.h"

namespace {

std::vector<uint16_t> ToUnits(const std::string& utf8, bool* ok) {
  std::vector<uint16_t> units(utf8.size() + 1);
  size_t count = 99;
  *ok = ConvertUTF8ToUTF16(utf8.data(), utf8.size(), units.data(), count);
  units.resize(count);
  return units;
}

TEST(UnicodeConversion, UTF8ToUnits) {
  struct Case {
    const char* what;
    std::string utf8;
    bool ok;
    std::vector<uint16_t> units;
  };
  const Case cases[] = {
      {"ascii", "Ab", true, {0x41, 0x62}},
      {"beyond the basic plane", "A\xF0\x9F\x98\x80", true, {0x41, 0xFFFD}},
      {"two and three bytes", "\xC3\x9C\xE2\x82\xAC", true, {0xDC, 0x20AC}},
      {"cut last character", "ab\xE2\x82", true, {0x61, 0x62}},
      {"cut four-byte character", "a\xF0\x9F\x98", true, {0x61}},
      {"C0 in the middle", "a\xC0\x80z", false, {}},
      {"C0 at the end", "ab\xC0", false, {}},
      {"overlong three bytes", "\xE0\x80\xAF", false, {}},
      // Not well formed after 0xED: the surrogate range cannot be encoded at all.
      {"encoded surrogate", "a\xED\xA0\x80", false, {}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, {}},
      {"stray continuation", "a\x80", false, {}},
      {"five-byte lead", "\xF8\x88\x80\x80\x80", false, {}},
      {"empty", "", true, {}},
  };
  for (const Case& c : cases) {
    bool ok = false;
    EXPECT_EQ(ToUnits(c.utf8, &ok), c.units) << c.what;
    EXPECT_EQ(ok, c.ok) << c.what;
  }
}

TEST(UnicodeConversion, TheResultCodesAndStrictMode) {
  const uint8_t text[] = {'a', 0xE2, 0x82, 0xAC};
  uint16_t out[4];
  size_t written = 0;
  EXPECT_EQ(ConvertUTF8ToUTF16Units(text, 4, out, 4, written, kConversionStrict), kConversionOK);
  EXPECT_EQ(ConvertUTF8ToUTF16Units(text, 3, out, 4, written, kConversionLenient), kConversionSourceExhausted);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(ConvertUTF8ToUTF16Units(text, 4, out, 1, written, kConversionLenient), kConversionTargetExhausted);
  const uint16_t lone[] = {0xDC00, 0x41};
  uint8_t bytes[8];
  EXPECT_EQ(ConvertUTF16ToUTF8Bytes(lone, 2, bytes, 8, written, kConversionStrict), kConversionSourceIllegal);
  const uint16_t highThenLetter[] = {0xD83D, 0x41};
  EXPECT_EQ(ConvertUTF16ToUTF8Bytes(highThenLetter, 2, bytes, 8, written, kConversionStrict), kConversionSourceIllegal);
  EXPECT_EQ(ConvertUTF16ToUTF8Bytes(highThenLetter, 2, bytes, 3, written, kConversionLenient),
            kConversionTargetExhausted);
}

TEST(UnicodeConversion, UnitsToUTF8MatchPythonsEncoder) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // Pairs, lone surrogates (encoded as they are, as Python's surrogatepass does) and every length.
  const std::vector<uint16_t> units = {0x41, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0xD83D, 0xDE00, 0xDBFF, 0xDFFF,
                                       0xD800, 0x42, 0xDC00, 0xE000, 0xD800};
  std::vector<char> out(units.size() * 4);
  size_t count = 0;
  ASSERT_TRUE(ConvertUTF16ToUTF8(units.data(), units.size(), out.data(), count));
  const std::string engine = python_reference::ToHex(reinterpret_cast<const unsigned char*>(out.data()), count);
  std::string input;
  for (uint16_t u : units) input += std::to_string(u) + "\n";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(R"PY(
import struct, sys
units = [int(line) for line in sys.stdin if line.strip()]
text = struct.pack('<%dH' % len(units), *units).decode('utf-16-le', 'surrogatepass')
print(text.encode('utf-8', 'surrogatepass').hex())
)PY",
                                    input, &lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(engine, lines[0]);
  EXPECT_EQ(engine.substr(engine.find("f09f9880"), 8), "f09f9880");
}

TEST(SystemLanguage, CodesByIndex) {
  struct Case {
    int32_t index;
    const char* code;
  };
  const Case cases[] = {{0, "af"}, {10, "en"}, {26, "no"}, {31, "hr"}, {39, "vi"}, {40, ""}, {-1, ""}};
  for (const Case& c : cases) EXPECT_EQ(SystemLanguageToCode(c.index), c.code) << c.index;
}

struct Seen {
  std::vector<std::string> calls;
};
Seen gSeen;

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
  plugin.renderEvent = [](int eventID) { gSeen.calls.push_back("render " + std::to_string(eventID)); };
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
  IssuePluginRenderEvent(5);  // no device: nothing
  EXPECT_TRUE(gSeen.calls.empty());
  GetPluginDeviceHooks().hasDevice = [] { return true; };
  GetPluginDeviceHooks().saveStateForPluginEvent = [] { gSeen.calls.push_back("save"); };
  GetPluginDeviceHooks().restoreStateAfterPluginEvent = [] { gSeen.calls.push_back("restore"); };
  IssuePluginRenderEvent(5);
  EXPECT_EQ(gSeen.calls, (std::vector<std::string>{"save", "render 5", "restore"}));

  EXPECT_EQ(GetPluginCount(), 2u);
  EXPECT_EQ(CallPluginAudioFunction(0, 21), 42);
  EXPECT_EQ(CallPluginAudioFunction(1, 21), 0);
  EXPECT_EQ(CallPluginAudioFunction(2, 21), 0);

  GetGlobalCallbacks().GraphicsDeviceEventCallbacks.Unregister(listener);
  GetPluginDeviceHooks() = PluginDeviceHooks{};
  ClearNativePlugins();
}

}  // namespace
