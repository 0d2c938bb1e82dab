// A GUI texture and a GUI text as files of the independent Python writer (tests/IMGUI/gui_element_writer.py)
// load through the persistent manager in both byte orders, and the data builder's pair
// (Content/TestData/guielements.desc) has the very bytes the writer gives them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Common/BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Objects/PPtr.h"

namespace {

// Extends the persistent manager's fixture so that each test runs the writer again into m_Folder
// before it reads anything there.
class GUIElementFixtureFiles : public files_test::PersistentManagerTest {
 protected:
  void SetUp() override {
    PersistentManagerTest::SetUp();
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir +
                                "/IMGUI/gui_element_writer.py files '" + m_Folder + "'";
    // A fatal failure in SetUp keeps the test body from running, so a writer that fails is
    // reported here and not as objects that did not load.
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // Turns a file name and local ID into an instance ID, then resolves that through a PPtr. T has
  // to match what is stored under the ID: 1 is the texture, 2 the text.
  template <class T>
  T* Load(const char* name, int64_t localID) {
    return PPtr<T>(GetPersistentManager().InstanceIDFromPathAndLocalID(PathOf(name).c_str(), localID)).Get();
  }
};

TEST_F(GUIElementFixtureFiles, TheWritersFilesLoadInBothByteOrders) {
  // One set of expected values serves both files, so a field read in the wrong byte order fails
  // under just one of the traced names.
  for (const char* name : {"guielements-le", "guielements-be"}) {
    SCOPED_TRACE(name);
    auto* texture = Load<GUITexture>(name, 1);
    auto* text = Load<GUIText>(name, 2);
    ASSERT_TRUE(texture && text);
    EXPECT_FALSE(texture->GetEnabled());
    EXPECT_EQ(texture->m_Texture.GetInstanceID(), 0);
    EXPECT_EQ(texture->m_Color, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(texture->m_PixelInset, Rectf(-8, 4.5f, 16, -2));
    // Four different borders, one of them negative, show up swapped fields and a lost sign.
    EXPECT_EQ(texture->m_LeftBorder, 3);
    EXPECT_EQ(texture->m_RightBorder, 5);
    EXPECT_EQ(texture->m_TopBorder, 7);
    EXPECT_EQ(texture->m_BottomBorder, -9);
    EXPECT_TRUE(text->GetEnabled());
    // The two escaped bytes are the UTF-8 form of é, so the text is 13 bytes long for 12
    // characters.
    EXPECT_EQ(text->m_Text.view(), "Goal! \xC3\xA9quipe");
    EXPECT_EQ(text->m_Anchor, 7);
    EXPECT_EQ(text->m_Alignment, 2);
    EXPECT_EQ(text->m_PixelOffset, Vector2f(1.5f, -3));
    EXPECT_EQ(text->m_LineSpacing, 1.25f);
    EXPECT_EQ(text->m_TabSize, 2.0f);
    EXPECT_EQ(text->m_Font.GetInstanceID(), 0);
    EXPECT_EQ(text->m_Material.GetInstanceID(), 0);
    EXPECT_EQ(text->m_FontSize, 18);
    EXPECT_EQ(text->m_FontStyle, 1);
    EXPECT_EQ(text->m_Color, ColorRGBA32(10, 20, 30, 40));
    EXPECT_FALSE(text->m_PixelCorrect);
    EXPECT_TRUE(text->m_RichText);
  }
}

TEST_F(GUIElementFixtureFiles, TheDataBuildersElementsHaveTheWritersBytes) {
  const std::string built = std::string(build_paths::kTestDataDir) + "/guielements.assets";
  const auto expected = files_test::ObjectDataByLocalID(PathOf("guielements-le"));
  const auto actual = files_test::ObjectDataByLocalID(built);
  ASSERT_EQ(actual.size(), 2u) << "run the build: it writes " << built;
  for (int64_t localID : {1, 2}) {
    // Checked first because at() throws on a missing key.
    ASSERT_TRUE(actual.count(localID) && expected.count(localID)) << localID;
    EXPECT_EQ(actual.at(localID), expected.at(localID)) << "local ID " << localID;
  }
}

}  // namespace
