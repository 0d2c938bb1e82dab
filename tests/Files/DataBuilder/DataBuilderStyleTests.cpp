// The scripted data builder sets a GUI skin's styles part by part (its states' backgrounds and colours, its
// offsets, font and plain parts, a custom style and the settings) and the engine's writer stores them: the
// baked skin's fields are byte for byte what an independent Python writer stores for the same skin
// (tests/Mono/gui_skin_field_writer.py, which also writes the description and cuts the baked fields out
// with its own file reader). Bad style lines are reported and leave no output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/CommandRun.h"

namespace {

std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Writer() {
  return std::string(build_paths::kPython) + " -B '" + build_paths::kTestsSourceDir + "/Mono/gui_skin_field_writer.py' ";
}

// A content folder with the script fields scene (for its managers and assemblies) and the writer's skin.
void WriteContent(const TemporaryFolder& content, const TemporaryFolder& seeds) {
  std::filesystem::copy_file(std::string(build_paths::kFieldContentDir) + "/fields.desc", content / "fields.desc");
  int exitCode = -1;
  const std::string output = command_run::RunCommand(Writer() + "'" + seeds.Path() + "' '" + content.Path() + "'", &exitCode);
  ASSERT_EQ(0, exitCode) << output;
}

// The styles' native records are freed by their managed finalizers, and no collection runs them before
// the builder ends: the sanitizer builds would report those records as leaked, so they do not look for
// leaks in these runs.
int Build(const TemporaryFolder& content, const std::string& output, std::string* log) {
  int exitCode = -1;
  *log = command_run::RunCommand("ASAN_OPTIONS=detect_leaks=0 " + std::string(build_paths::kScriptedDataBuilderExecutable) + " '" +
                                     content.Path() + "' '" + output +
                                     "' '" + build_paths::kScriptedPlayerManagedDir + "'",
                                 &exitCode);
  return exitCode;
}

TEST(DataBuilderStyles, ABakedSkinStoresWhatTheIndependentWriterStores) {
  TemporaryFolder content;
  TemporaryFolder seeds;
  TemporaryFolder parent;
  ASSERT_TRUE(content.IsValid() && seeds.IsValid() && parent.IsValid());
  WriteContent(content, seeds);
  const std::string output = parent / "Data";
  std::string log;
  ASSERT_EQ(0, Build(content, output, &log)) << log;
  EXPECT_EQ(std::string::npos, log.find("error")) << log;
  int exitCode = -1;
  log = command_run::RunCommand(Writer() + "'" + seeds.Path() + "' '" + content.Path() + "' '" + output + "/skin.assets'", &exitCode);
  ASSERT_EQ(0, exitCode) << log;
  const std::vector<char> written = FileBytes(seeds / "script_fields/gui-skin-python-streamed");
  const std::vector<char> baked = FileBytes(seeds / "script_fields/gui-skin-databuilder-streamed");
  ASSERT_GT(written.size(), 1000u);
  ASSERT_EQ(written.size(), baked.size());
  size_t first = 0;
  while (first < written.size() && written[first] == baked[first]) ++first;
  EXPECT_EQ(written.size(), first) << "the baked skin differs from the written one first at byte " << first;
}

struct BadStyleLine {
  const char* line;
  const char* message;
};

TEST(DataBuilderStyles, ABadStyleLineIsReportedAndLeavesNoOutput) {
  const BadStyleLine cases[] = {
      {"field m_box Tile", "field 'm_box' is a style: set its parts by path"},
      {"field m_box.colour 1", "field 'm_box.colour': a style has no part 'colour'"},
      {"field m_box.normal 1 0 0 1", "field 'm_box.normal': a style has no part 'normal'"},
      {"field m_box.normal.textColor 1 0 0", "field 'm_box.normal.textColor' needs more values"},
      {"field m_box.border 1 2 3 4 5", "field 'm_box.border' has more values than it takes"},
      {"field m_box.alignment 9", "field 'm_box.alignment' needs an integer from 0 to 8, not '9'"},
      {"field m_box.fontStyle -1", "field 'm_box.fontStyle' needs an integer from 0 to 3, not '-1'"},
      {"field m_box.wordWrap 2", "field 'm_box.wordWrap' needs an integer from 0 to 1, not '2'"},
      {"field m_box.fixedWidth nan", "field 'm_box.fixedWidth' needs a finite number, not 'nan'"},
      {"field m_box.normal.background skin.assets 2", "field 'm_box.normal.background' holds a Texture2D, and skin.assets 2 is not one"},
      {"field m_box.font skin.assets 1", "field 'm_box.font' holds a Font, and skin.assets 1 is not one"},
      {"field m_box.font skin.assets 99", "no object 99 in file 'skin.assets'"},
      {"field m_CustomStyles[0].padding[1].left 1", "field 'm_CustomStyles[0].padding[1].left': a style's 'padding' is not a list"},
  };
  for (const BadStyleLine& bad : cases) {
    SCOPED_TRACE(bad.line);
    TemporaryFolder content;
    TemporaryFolder seeds;
    TemporaryFolder parent;
    ASSERT_TRUE(content.IsValid() && seeds.IsValid() && parent.IsValid());
    WriteContent(content, seeds);
    {
      std::ofstream skin(content / "skin.desc", std::ios::app);
      skin << "  " << bad.line << "\n";
    }
    const std::string output = parent / "Data";
    std::string log;
    EXPECT_EQ(1, Build(content, output, &log)) << log;
    EXPECT_NE(std::string::npos, log.find("skin.desc:")) << log;
    EXPECT_NE(std::string::npos, log.find(": error: " + std::string(bad.message))) << log;
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

}  // namespace
