// A TextMesh as files of the independent Python writer (tests/Text/text_mesh_writer.py) loads through the
// persistent manager in both byte orders; the data builder's TextMesh (Content/TestData/textmesh.desc) has
// the very bytes the writer gives the same sample.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Text/TextMesh.h"

namespace {

// Runs the Python writer as a child process and checks its output in two ways. Set-up has it fill
// the test's folder before each test body runs. One test then resolves an object from each file by
// path and local ID and compares its fields; the other asks the writer for bare bytes as hex text
// and compares them with an object in the built test data.
class TextMeshFixtureFiles : public files_test::PersistentManagerTest {
 protected:
  void SetUp() override {
    PersistentManagerTest::SetUp();
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    ASSERT_EQ(std::system((Writer() + " files '" + m_Folder + "'").c_str()), 0);
  }
  static std::string Writer() {
    return std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir + "/Text/text_mesh_writer.py";
  }
};

TEST_F(TextMeshFixtureFiles, TheWritersFilesLoadInBothByteOrders) {
  for (const char* name : {"textmesh-le", "textmesh-be"}) {
    SCOPED_TRACE(name);
    auto* text = PPtr<TextMesh>(GetPersistentManager().InstanceIDFromPathAndLocalID(PathOf(name).c_str(), 1)).Get();
    ASSERT_NE(text, nullptr);
    // The escape ends at q, which is no hex digit, leaving the bytes C3 A9, UTF-8 for é.
    EXPECT_EQ(text->m_Text.view(), "Score: <b>2</b> - 1 \xC3\xA9quipe");
    // This and the other fractions here are exact in binary, so plain equality holds.
    EXPECT_EQ(text->m_OffsetZ, -0.25f);
    EXPECT_EQ(text->m_CharacterSize, 0.5f);
    EXPECT_EQ(text->m_LineSpacing, 1.5f);
    EXPECT_EQ(text->m_Anchor, 7);
    EXPECT_EQ(text->m_Alignment, 1);
    EXPECT_EQ(text->m_TabSize, 2.5f);
    EXPECT_EQ(text->m_FontSize, 30);
    EXPECT_EQ(text->m_FontStyle, 2);
    EXPECT_TRUE(text->m_RichText);
    EXPECT_EQ(text->m_Font.GetInstanceID(), 0);
    EXPECT_EQ(text->m_Color, ColorRGBA32(200, 100, 50, 255));
    EXPECT_EQ(text->GetGameObjectPtr(), nullptr);
  }
}

TEST_F(TextMeshFixtureFiles, TheDataBuildersTextMeshHasTheWritersBytes) {
  const std::string hexPath = PathOf("built.hex");
  ASSERT_EQ(std::system((Writer() + " built > '" + hexPath + "'").c_str()), 0);
  std::ifstream in(hexPath);
  std::string hex;
  in >> hex;
  std::vector<uint8_t> expected;
  // Two digits make a byte, so "0aff" gives 10 and 255; an odd last digit is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    expected.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  ASSERT_FALSE(expected.empty());
  const std::string built = std::string(build_paths::kTestDataDir) + "/textmesh.assets";
  const auto actual = files_test::ObjectDataByLocalID(built);
  // Checked first because at() throws on a missing key.
  ASSERT_TRUE(actual.count(3)) << "run the build: it writes " << built;
  EXPECT_EQ(actual.at(3), expected);
}

}  // namespace
