// A font as files of the independent Python writer (tests/Text/font_writer.py) loads through the
// persistent manager in both byte orders and opens its faces from the stored bytes; the data builder's
// font file (Content/TestData/fonts.desc) holds the very bytes of the writer's font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "Common/BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEngine.h"

namespace {

// Runs an external writer before each test to fill the test's folder with serialized fonts, then
// reads them back in two ways: as live Font objects resolved through instance IDs, and as raw
// object bytes keyed by local ID. Both tests depend on that command having succeeded, since they
// open files by the names it leaves in m_Folder. The second test also needs an asset file that the
// build produces, and compares it with fonts-le only.
class FontFixtureFiles : public files_test::PersistentManagerTest {
 protected:
  void SetUp() override {
    PersistentManagerTest::SetUp();
    InitializeFontEngine();
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    // The single quotes keep the folder one shell argument even when its path holds spaces.
    const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir +
                                "/Text/font_writer.py files '" + m_Folder + "'";
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to open
    // files that were not written.
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
};

TEST_F(FontFixtureFiles, TheWritersFilesLoadInBothByteOrders) {
  std::ifstream in(std::string(build_paths::kTestsSourceDir) + "/../Content/TestData/fixture-sans.ttf", std::ios::binary);
  // The extra parentheses around the first iterator keep the compiler from reading this line as a
  // function declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  for (const char* name : {"fonts-le", "fonts-be"}) {
    SCOPED_TRACE(name);
    auto* font = PPtr<Font>(GetPersistentManager().InstanceIDFromPathAndLocalID(PathOf(name).c_str(), 1)).Get();
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetName(), "FixtureSans");
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_EQ(font->m_AsciiStartOffset, 3);
    // The expected fractions are exact in binary, so plain equality holds whichever byte order the
    // value was read from.
    EXPECT_EQ(font->m_Tracking, 1.25f);
    EXPECT_EQ(font->m_LineSpacing, 18.5f);
    EXPECT_EQ(font->m_CharacterSpacing, 2);
    EXPECT_EQ(font->m_CharacterPadding, 1);
    EXPECT_EQ(font->m_PixelScale, 0.5f);
    EXPECT_EQ(font->m_FontSize, 24);
    EXPECT_EQ(font->m_Ascent, 19.75f);
    EXPECT_EQ(font->m_DefaultStyle, 1u);
    EXPECT_EQ(font->m_FontRenderingMode, 2);
    // The length is passed explicitly because font data holds zero bytes, which would end a C
    // string early.
    EXPECT_EQ(std::string(font->m_FontData.data(), font->m_FontData.size()), bytes);
    // Loading opened the stored face, whose family now leads the names.
    ASSERT_EQ(font->m_FontNames.size(), 3u);
    EXPECT_EQ(font->m_FontNames[0].view(), "DejaVu Sans");
    EXPECT_EQ(font->m_FontNames[1].view(), "Arial");
    EXPECT_EQ(font->m_FontNames[2].view(), "Verdana");
    ASSERT_FALSE(font->m_Faces.empty());
    EXPECT_NE(GetFaceForCharacter(*font, 0, 'g'), nullptr);
  }
}

TEST_F(FontFixtureFiles, TheDataBuildersFontHasTheWritersBytes) {
  const std::string built = std::string(build_paths::kTestDataDir) + "/fonts.assets";
  const auto expected = files_test::ObjectDataByLocalID(PathOf("fonts-le"));
  const auto actual = files_test::ObjectDataByLocalID(built);
  ASSERT_EQ(actual.size(), 1u) << "run the build: it writes " << built;
  // Both keys are checked first because at() throws on a missing one.
  ASSERT_TRUE(actual.count(1) && expected.count(1));
  EXPECT_EQ(actual.at(1), expected.at(1));
}

}  // namespace
