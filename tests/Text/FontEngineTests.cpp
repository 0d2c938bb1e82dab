// The font engine against FreeType driven from Python (python3-freetype) over DejaVu, whose advances
// the peer also checks against the font's own metrics read by fontTools; the device's font lookup
// against fontconfig's command-line matcher.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Text/SystemFonts.h"

namespace {

// The device's DejaVu, and the same faces under a family the device lacks (font_fixture_writer.py), which
// a style request cannot find installed.
const char kRegular[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kBold[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
std::string gFixtureRegular;
std::string gFixtureBold;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void LoadDynamicFont(Font& font, const char* path, int32_t size) {
  const std::string bytes = ReadFile(path);
  ASSERT_FALSE(bytes.empty()) << path << ": scripts/setup.sh installs fonts-dejavu-core";
  font.m_ConvertCase = Font::kDynamicFont;
  font.m_FontSize = size;
  font.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
  LoadFontFromMemory(font);
  ASSERT_FALSE(font.m_Faces.empty());
}

std::string Describe(bool rendered, const GlyphBitmap& glyph) {
  if (!rendered) return "none";
  std::string rows;
  for (int32_t y = 0; y < glyph.rows; ++y)
    rows += python_reference::ToHex(glyph.pixels + static_cast<size_t>(y) * glyph.pitch, glyph.width);
  if (rows.empty() || glyph.pixels == nullptr) rows = "-";
  std::ostringstream line;
  line << glyph.width << ' ' << glyph.rows << ' ' << glyph.rect[0] << ' ' << glyph.rect[1] << ' ' << glyph.advance
       << ' ' << rows;
  return line.str();
}

std::string PeerScript() { return ReadFile(std::string(build_paths::kTestsSourceDir) + "/Text/glyph_peer.py"); }

struct GlyphCase {
  const std::string* path;
  uint32_t code;
  int32_t size;
  uint32_t style;
  int32_t mode;
};

}  // namespace

// The test program brings up the engine without the classes' start-up phase; the font engine's is run
// here, once (it keeps a started engine).
class FontEngine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char folder[] = "/tmp/orvex_font_fixtures_XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    s_Folder = folder;
    const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir +
                                "/Text/font_fixture_writer.py " + s_Folder;
    if (std::system(command.c_str()) != 0) return;
    gFixtureRegular = s_Folder + "/regular.ttf";
    gFixtureBold = s_Folder + "/bold.ttf";
  }
  static void TearDownTestSuite() {
    for (const std::string& path : {gFixtureRegular, gFixtureBold})
      if (!path.empty()) unlink(path.c_str());
    if (!s_Folder.empty()) rmdir(s_Folder.c_str());
  }
  void SetUp() override {
    InitializeFontEngine();
    ASSERT_FALSE(gFixtureBold.empty()) << "font_fixture_writer.py failed: scripts/setup.sh installs python3-fonttools";
  }
  static inline std::string s_Folder;
};

TEST_F(FontEngine, GlyphsMatchFreeTypeDrivenFromPython) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::string& regular = gFixtureRegular;
  const std::string& bold = gFixtureBold;
  const GlyphCase cases[] = {
      // Smooth and unhinted, at the font's own size (0) and at others; space is an empty glyph.
      {&regular, 'A', 0, 0, 0}, {&regular, 'g', 0, 0, 0}, {&regular, ' ', 0, 0, 0}, {&regular, 0xE9, 37, 0, 0},
      {&regular, 0x416, 24, 0, 3}, {&regular, 0x20AC, 11, 0, 0},
      // Hinted, and one-bit output converted to 0 and 255.
      {&regular, 'W', 0, 0, 1}, {&regular, 'W', 0, 0, 2}, {&regular, '@', 30, 0, 2},
      // Synthetic bold widens and synthetic italic shears a regular face ...
      {&regular, 'H', 0, 1, 0}, {&regular, 'H', 0, 2, 0}, {&regular, 'k', 20, 3, 2},
      // ... but a bold face asked for bold is left as it is, and italic is still synthesised on it.
      {&bold, 'H', 0, 1, 0}, {&bold, 'H', 0, 3, 1},
  };
  std::string input;
  std::vector<std::string> ours;
  for (const GlyphCase& c : cases) {
    Font font(kMemBaseObject, CreationMode::Register);
    LoadDynamicFont(font, c.path->c_str(), 16);
    font.m_FontRenderingMode = c.mode;
    GlyphBitmap glyph;
    const bool rendered = RenderGlyphBitmap(font, c.code, c.size, 1.0f, c.style, glyph);
    ours.push_back(Describe(rendered, glyph));
    input += *c.path + ' ' + std::to_string(c.code) + ' ' + std::to_string(c.size == 0 ? 16 : c.size) +
             ' ' + std::to_string(c.style) + ' ' + std::to_string(c.mode) + '\n';
  }
  std::vector<std::string> peer;
  ASSERT_TRUE(python_reference::Run(PeerScript(), input, &peer));
  ASSERT_EQ(peer.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], peer[i]) << "case " << i;
}

TEST_F(FontEngine, RenderScaleDividesTheRectangleAndAdvance) {
  Font font(kMemBaseObject, CreationMode::Register);
  LoadDynamicFont(font, kRegular, 16);
  GlyphBitmap single, doubled;
  ASSERT_TRUE(RenderGlyphBitmap(font, 'A', 16, 1.0f, 0, single));
  ASSERT_TRUE(RenderGlyphBitmap(font, 'A', 8, 2.0f, 0, doubled));
  // The same pixels, described in the units of the unscaled size.
  EXPECT_EQ(doubled.width, single.width);
  EXPECT_FLOAT_EQ(doubled.rect[2], single.rect[2] / 2.0f);
  EXPECT_FLOAT_EQ(doubled.rect[3], single.rect[3] / 2.0f);
}

TEST_F(FontEngine, MonochromeCoverageIsOnlyEmptyOrFull) {
  Font font(kMemBaseObject, CreationMode::Register);
  LoadDynamicFont(font, kRegular, 16);
  font.m_FontRenderingMode = 2;
  GlyphBitmap glyph;
  ASSERT_TRUE(RenderGlyphBitmap(font, '&', 0, 1.0f, 0, glyph));
  ASSERT_NE(glyph.pixels, nullptr);
  bool sawFull = false;
  for (int32_t y = 0; y < glyph.rows; ++y)
    for (int32_t x = 0; x < glyph.width; ++x) {
      const uint8_t value = glyph.pixels[static_cast<size_t>(y) * glyph.pitch + x];
      ASSERT_TRUE(value == 0 || value == 255) << int(value);
      sawFull |= value == 255;
    }
  EXPECT_TRUE(sawFull);
}

TEST_F(FontEngine, LoadingNamesTheFamilyAndFillsTheMetrics) {
  Font font(kMemBaseObject, CreationMode::Register);
  font.m_FontNames.push_back(EngineString("Custom"));
  LoadDynamicFont(font, kBold, 20);
  ASSERT_EQ(font.m_FontNames.size(), 2u);
  EXPECT_EQ(font.m_FontNames[0].view(), "DejaVu Sans");
  EXPECT_EQ(font.m_FontNames[1].view(), "Custom");
  // A bold face is stored under its style and, opened again, as the family's plain face too.
  ASSERT_EQ(font.m_Faces.size(), 2u);
  EXPECT_EQ(font.m_Faces[0].style, uint32_t{kFontStyleBold});
  EXPECT_EQ(font.m_Faces[1].style, 0u);
  // DejaVu Sans Bold: ascender 1901 and height 2384 of 2048 units per em.
  EXPECT_FLOAT_EQ(font.m_Ascent, 1901.0f * 20 / 2048);
  EXPECT_FLOAT_EQ(font.m_LineSpacing, 2384.0f * 20 / 2048);
}

TEST_F(FontEngine, UnreadableBytesReportAndOpenNoFace) {
  LogCapture log;
  Font font(kMemBaseObject, CreationMode::Register);
  const char junk[] = "not a font file at all";
  font.m_FontData.assign(junk, junk + sizeof(junk));
  LoadFontFromMemory(font);
  EXPECT_TRUE(font.m_Faces.empty());
  EXPECT_TRUE(log.Contains("Failed to load font from memory"));
}

TEST_F(FontEngine, RenderingModesSelectLoadFlags) {
  const struct {
    int32_t mode;
    int32_t flags;
    bool reported;
  } cases[] = {{0, 2, false}, {1, 0, false}, {2, 0x20000, false}, {3, 2, false}, {4, 2, true}, {-1, 2, true}};
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_EQ(FontRenderingLoadFlags(c.mode), c.flags) << c.mode;
    EXPECT_EQ(log.Contains("Unknown font rendering mode."), c.reported) << c.mode;
  }
}

TEST_F(FontEngine, BoldInTheFamilyNameFindsTheBoldFaceOfTheDevice) {
  // No bytes of its own: the faces come from the installed fonts.
  Font font(kMemBaseObject, CreationMode::Register);
  font.m_ConvertCase = Font::kDynamicFont;
  font.m_FontNames.push_back(EngineString("DejaVu Sans Bold"));
  FT_FaceRec_* face = GetFaceForCharacter(font, 0, 'A');
  ASSERT_NE(face, nullptr);
  ASSERT_FALSE(font.m_Faces.empty());
  const FontFaceEntry& found = font.m_Faces.back();
  EXPECT_EQ(found.family.view(), "DejaVu Sans");
  EXPECT_EQ(found.style, uint32_t{kFontStyleBold});
  // A face of the device is opened once per font and key.
  const size_t opened = font.m_Faces.size();
  EXPECT_EQ(GetFaceForCharacter(font, 0, 'B'), face);
  EXPECT_EQ(font.m_Faces.size(), opened);
}

TEST_F(FontEngine, CodesNoFaceHasFindNothing) {
  Font font(kMemBaseObject, CreationMode::Register);
  LoadDynamicFont(font, kRegular, 16);
  // A private-use code no installed font carries.
  EXPECT_EQ(GetFaceForCharacter(font, 0, 0xF8FF), nullptr);
  GlyphBitmap glyph;
  glyph.advance = 7;
  EXPECT_FALSE(RenderGlyphBitmap(font, 0xF8FF, 0, 1.0f, 0, glyph));
  EXPECT_EQ(glyph.advance, 7);  // left untouched
}

TEST_F(FontEngine, FallbackNamesEndWithThePlatformsAndLastResort) {
  const dynamic_array<EngineString>& names = GetOSFallbackFontNames();
  ASSERT_EQ(names.size(), 9u);
  EXPECT_EQ(names[0].view(), "Arial");
  EXPECT_EQ(names[7].view(), "Nirmala UI");
  EXPECT_EQ(names[8].view(), "LastResort");
}

namespace {

std::string FcMatchFile(const std::string& pattern) {
  std::vector<std::string> lines;
  const std::string command = "fc-match -f '%{file}' '" + pattern + "'";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[1024];
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr) out += buffer;
    pclose(pipe);
  }
  return out;
}

}  // namespace

TEST(SystemFonts, FamiliesOfTheDeviceMatchFontconfigsMatcher) {
  const struct {
    const char* family;
    bool bold;
    bool italic;
    const char* pattern;
  } cases[] = {
      {"DejaVu Sans", false, false, "DejaVu Sans:weight=80:slant=0"},
      {"DejaVu Sans", true, false, "DejaVu Sans:weight=200:slant=0"},
      {"DejaVu Sans", true, true, "DejaVu Sans:weight=200:slant=100"},
      {"dejavu sans", false, true, "dejavu sans:weight=80:slant=100"},
  };
  for (const auto& c : cases) {
    const SystemFontFile file = FindSystemFontFile(c.family, c.bold, c.italic);
    const std::string expected = FcMatchFile(std::string(c.pattern) + ":scalable=true");
    ASSERT_FALSE(expected.empty()) << "fc-match: scripts/setup.sh installs fontconfig";
    EXPECT_EQ(file.path, expected) << c.family;
    EXPECT_EQ(file.family, "DejaVu Sans");
    EXPECT_EQ(file.bold, c.bold) << c.family;
    EXPECT_EQ(file.italic, c.italic) << c.family;
  }
}

TEST(SystemFonts, AFamilyTheDeviceLacksMatchesNothing) {
  // fontconfig offers a substitute for any name; only the asked family counts.
  ASSERT_FALSE(FcMatchFile("Orvex No Such Family").empty());
  for (const char* family : {"Orvex No Such Family", "", "Arial"}) {
    const SystemFontFile file = FindSystemFontFile(family, false, false);
    EXPECT_TRUE(file.path.empty()) << family;
    EXPECT_TRUE(file.family.empty()) << family;
  }
}
