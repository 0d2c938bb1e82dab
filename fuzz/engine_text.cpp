// The engine's text readers over one input: UTF-8 to UTF-16 and back, rich-text colour strings and markup, version
// strings, number parsing, hex decoding, the command line, the path helpers, and the resource paths and
// scene names (or build indices) that scripts hand the resource and scene bindings, and the shader, property
// and keyword names of scripts (EngineTextShaderNames.cpp). Each is handed the bytes the way its caller
// hands them (NUL-terminated where the caller passes a C string).
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <utf8cpp/utf8.h>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Foundation/Logging/CommandLine.h"
#include "Runtime/Foundation/Math/HtmlColor.h"
#include "Runtime/Foundation/Utilities/NumberFormatting.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/UTF16String.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/SceneManager.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/ManagerTable.h"
#include "Runtime/Text/RichTextTags.h"

void CheckShaderNames(std::string_view bytes);

namespace {

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

void CheckUtf8ToUtf16(std::string_view bytes) {
  // Exactly as many units as bytes: the documented bound, so one unit more is an overrun.
  std::vector<UTF16> out(bytes.size());
  int length = -1;
  const bool clean = ConvertUTF8toUTF16(bytes.data(), bytes.size(), out.data(), length);
  FUZZ_CHECK(length >= 0 && static_cast<size_t>(length) <= bytes.size());
  FUZZ_CHECK(clean == utf8::is_valid(bytes.begin(), bytes.end()));
  // Stopping at the first ill-formed sequence fails exactly where replacing had to replace.
  std::vector<UTF16> stopped(bytes.size());
  size_t stoppedCount = 0;
  const ConversionResult stop = ConvertUTF8ToUTF16Units(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                                        stopped.data(), stopped.size(), stoppedCount,
                                                        IllFormedUTF8::kStop, BeyondBasicPlane::kReplacementCharacter);
  FUZZ_CHECK(stoppedCount <= bytes.size());
  FUZZ_CHECK((stop == kConversionOK) == clean);
  out.resize(static_cast<size_t>(length));
  if (clean) {
    std::string back;
    utf8::utf16to8(out.begin(), out.end(), std::back_inserter(back));
    FUZZ_CHECK(back == bytes);
  } else {
    bool replaced = false;
    for (UTF16 unit : out) replaced |= unit == 0xFFFD;
    FUZZ_CHECK(replaced);
  }
}

// The bytes as little-endian units: passing lone surrogates on always succeeds within four bytes a unit;
// stopping at them succeeds only on well-formed text, which then decodes back to the same units.
void CheckUtf16ToUtf8(std::string_view bytes) {
  std::vector<UTF16> units(bytes.size() / 2);
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<UTF16>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  std::vector<uint8_t> out(units.size() * 4);
  size_t written = 0;
  FUZZ_CHECK(ConvertUTF16ToUTF8Bytes(units.data(), units.size(), out.data(), out.size(), written,
                                     LoneSurrogate::kEncodeAsIs) == kConversionOK);
  FUZZ_CHECK(written <= out.size());
  if (ConvertUTF16ToUTF8Bytes(units.data(), units.size(), out.data(), out.size(), written, LoneSurrogate::kStop) ==
      kConversionOK) {
    FUZZ_CHECK(utf8::is_valid(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written)));
    std::vector<UTF16> back;
    utf8::utf8to16(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written), std::back_inserter(back));
    FUZZ_CHECK(back == units);
  }
}

void CheckColour(const std::string& text) {
  ColorRGBA32 colour;
  colour.r = colour.g = colour.b = colour.a = 7;
  if (!ParseHtmlColor(text.c_str(), colour))
    FUZZ_CHECK(colour.r == 255 && colour.g == 255 && colour.b == 255 && colour.a == 255);
}

// Rich-text markup in a text as it is laid out (each byte one UTF-16 unit, and the bytes as UTF-16 pairs):
// every tag lies inside the text, closes what it opened, and numbers never turn negative.
void CheckRichTextTags(std::string_view bytes) {
  std::vector<uint16_t> units(bytes.begin(), bytes.end());
  for (int pass = 0; pass < 2; ++pass) {
    const dynamic_array<RichTextTag> tags = ParseRichTextTags(units.data(), static_cast<int32_t>(units.size()));
    int32_t depth = 0;
    for (const RichTextTag& tag : tags) {
      FUZZ_CHECK(tag.start >= 0 && tag.length >= 0 && tag.start + tag.length <= static_cast<int32_t>(units.size()));
      FUZZ_CHECK(tag.size >= 0 && tag.material >= 0);
      depth += (tag.kind & kTagClosing) ? -1 : 1;
      FUZZ_CHECK(depth >= 0);
    }
    FUZZ_CHECK(depth == 0);
    units.assign(bytes.size() / 2, 0);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      units[i / 2] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
  }
}

void CheckNumbers(const std::string& text) {
  int consumed = -1;
  const float value = SimpleStringToFloat(text.c_str(), &consumed);
  FUZZ_CHECK(consumed >= 0 && static_cast<size_t>(consumed) <= std::strlen(text.c_str()));
  if (consumed == 0) FUZZ_CHECK(value == 0.0f);
  (void)ParseLong(text.c_str());
  (void)VersionStringToNumber(text);
}

void CheckHex(std::string_view text) {
  const size_t count = text.size() / 2;
  std::vector<uint8_t> decoded(count);
  HexStringToBytes(text.data(), count, decoded.data());
  // Whatever the digits were, the bytes they gave encode and decode back to themselves.
  const EngineString hex = BytesToHexString(decoded.data(), count);
  FUZZ_CHECK(hex.size() == 2 * count);
  std::vector<uint8_t> again(count);
  HexStringToBytes(hex.c_str(), count, again.data());
  FUZZ_CHECK(again == decoded);
}

// Arguments are the input's lines; each flag found is asked about the way start-up asks.
void CheckCommandLine(std::string_view text) {
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start <= text.size() && arguments.size() < 64) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    arguments.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  SetupCommandLine(static_cast<int>(arguments.size()), argv.data());
  for (size_t i = 1; i < arguments.size(); ++i) {
    const char* argument = arguments[i].c_str();
    if (argument[0] != '-') continue;
    FUZZ_CHECK(HasCommandLineArgument(argument + 1));
    const dynamic_array<EngineString> values = GetValuesForCommandLineArgument(argument + 1);
    for (const EngineString& value : values) FUZZ_CHECK(value.empty() || value.c_str()[0] != '-');
    (void)GetFirstValueForCommandLineArgument(argument + 1);
  }
  (void)IsInteractiveSession();
  // The stored list points into this call's strings.
  SetupCommandLine(0, nullptr);
}

void CheckPaths(std::string_view text) {
  const size_t half = text.size() / 2;
  const std::string_view a = text.substr(0, half), b = text.substr(half);
  (void)JoinPath(a, b);
  EngineString joined(a);
  JoinPathInto(joined, b, joined);
  FUZZ_CHECK(EndsWith(std::string_view(joined.c_str(), joined.size()), b));
  const EngineString extension = GetPathExtension(text);
  const EngineString stem = RemovePathExtension(text);
  FUZZ_CHECK(stem.size() <= text.size());
  (void)AppendPathExtension(stem, extension);
  (void)ParentDirectory(text);
  (void)ParentDirectoryWithSeparators(text, "/\\");
  const EngineString last = LastPathComponent(text);
  FUZZ_CHECK(EndsWith(text, std::string_view(last.c_str(), last.size())));
  const EngineString rest = StripFirstPathComponent(text);
  FUZZ_CHECK(EndsWith(text, std::string_view(rest.c_str(), rest.size())));
  const EngineString unslashed = RemoveLeadingSlash(text);
  FUZZ_CHECK(EndsWith(text, std::string_view(unslashed.c_str(), unslashed.size())));
  std::string terminated(text);
  ConvertToForwardSlashes(terminated.data());
  const size_t length = std::strlen(terminated.c_str());
  FUZZ_CHECK(std::memchr(terminated.c_str(), '\\', length) == nullptr);
  for (bool atStart : {true, false}) {
    const char* skipped = SkipPathPrefix(terminated.c_str(), b.data(), std::min<size_t>(b.size(), 8), atStart);
    FUZZ_CHECK(skipped >= terminated.c_str() && skipped <= terminated.c_str() + length);
  }
}

// A path table of three entries (two under one path) and a build of three scenes, made once.
struct ScriptLookups {
  ResourceManager* resources = nullptr;
  BuildSettings* build = nullptr;
  RuntimeSceneManager* scenes = nullptr;
};

const ScriptLookups& GetLookups() {
  static const ScriptLookups lookups = [] {
    StartEngineForFuzzing();
    InitializeManagerContext();
    ScriptLookups made;
    made.resources = static_cast<ResourceManager*>(
        ProduceObject(kClassIDResourceManager, 0, kMemBaseObject, CreationMode::Register));
    for (const char* path : {"prefabs/crate", "texts/notes", "texts/notes"})
      made.resources->m_Container.insert({EngineString(path), PPtr<Object>(0)});
    SetManagerInContext(kManagerSlotResourceManager, made.resources);
    made.build = static_cast<BuildSettings*>(ProduceObject(kClassIDBuildSettings, 0, kMemBaseObject, CreationMode::Register));
    for (const char* scene : {"Assets/Scenes/Menu.scene", "Assets/Pitch.scene", "Assets/Scenes/Extra Time.scene"}) {
      made.build->scenes.push_back(EngineString(scene));
      made.build->levelNames.push_back(EngineString("level") + EngineString(std::to_string(made.build->levelNames.size()).c_str()));
    }
    SetManagerInContext(kManagerSlotBuildSettings, made.build);
    made.scenes = new RuntimeSceneManager();
    return made;
  }();
  return lookups;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Every entry found is keyed by the script's path, slashed and lower-cased up to its first NUL.
void CheckResourcePath(const std::string& terminated) {
  const EngineString slashed = ResourcePathFromScript(terminated);
  FUZZ_CHECK(slashed.size() == terminated.size());
  FUZZ_CHECK(std::memchr(slashed.c_str(), '\\', slashed.size()) == nullptr);
  std::string key(slashed.c_str());
  for (char& c : key) c = LowerAscii(c);
  const ResourceManager::Range range = GetLookups().resources->GetPathRange(slashed.c_str());
  for (auto entry = range.first; entry != range.second; ++entry) FUZZ_CHECK(key == entry->first.c_str());
}

// By name: a scene found is one of the build's; by index (the first four bytes): only indices of the
// build resolve, every other one fails.
void CheckSceneName(std::string_view bytes) {
  const ScriptLookups& lookups = GetLookups();
  SceneLoadNames names;
  if (lookups.scenes->ResolveSceneLoadNames(bytes, -1, names)) {
    FUZZ_CHECK(names.buildIndex >= 0 && static_cast<size_t>(names.buildIndex) < lookups.build->scenes.size());
    FUZZ_CHECK(names.path == lookups.build->scenes[static_cast<size_t>(names.buildIndex)]);
  }
  int32_t index = 0;
  std::memcpy(&index, bytes.data(), std::min<size_t>(bytes.size(), sizeof(index)));
  if (index == -1) return;
  const bool resolved = lookups.scenes->ResolveSceneLoadNames("", index, names);
  FUZZ_CHECK(resolved == (index >= 0 && static_cast<size_t>(index) < lookups.build->scenes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  GetLookups();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string terminated(bytes);
  CheckUtf8ToUtf16(bytes);
  CheckUtf16ToUtf8(bytes);
  CheckColour(terminated);
  CheckNumbers(terminated);
  CheckRichTextTags(bytes);
  CheckHex(bytes);
  CheckCommandLine(bytes);
  CheckPaths(bytes);
  CheckResourcePath(terminated);
  CheckSceneName(bytes);
  CheckShaderNames(bytes);
  return 0;
}
