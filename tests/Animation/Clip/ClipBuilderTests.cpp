// The data builder on the test data's clip description with one line changed: a bad clip line is
// reported as "<file>:<line>: error: <message>" and the builder exits 1 leaving nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/CommandRun.h"

namespace {

// The description with the first line that starts (after its indentation) with `replace` replaced by
// `line`; the changed line's number, 0 when none matched.
int WriteChanged(const std::string& folder, const std::string& replace, const std::string& line) {
  // When the description cannot be opened, the loop reads no line and the result is 0, which the
  // caller's check on the line number catches.
  std::ifstream in(std::string(build_paths::kTestsSourceDir) + "/../Content/TestData/clips.desc");
  std::ofstream out(folder + "/clips.desc");
  std::string text;
  int number = 0, changed = 0;
  while (std::getline(in, text)) {
    ++number;
    // Only spaces count as indentation. An empty line or one of spaces alone gives npos and is
    // copied unchanged.
    const size_t start = text.find_first_not_of(' ');
    // This compares a prefix and not a whole word, and the test on changed keeps it to the first
    // match. Later lines that start the same way are copied as they are.
    if (changed == 0 && start != std::string::npos && text.compare(start, replace.size(), replace) == 0) {
      // One line replaces one line, so the numbering of the rest of the file stays the same and an
      // error elsewhere could not pass for this one.
      text = "  " + line;
      changed = number;
    }
    out << text << "\n";
  }
  return changed;
}

TEST(ClipBuilderErrors, ABadClipLineIsReportedAndLeavesNoOutput) {
  struct BadLine {
    const char* replace;
    const char* line;
    const char* message;
  };
  // Each entry breaks one rule. Three frames of two curves need 3 x 2 = 6 samples, but only four
  // numbers follow the 30. 2147483648 is one more than the largest 32-bit integer. After its first
  // value, "streamedFrame 0.5 0 0 0" has three numbers where groups of five are needed. The event
  // has five values of six.
  const BadLine cases[] = {
      {"denseClip", "denseClip 3 2 30 0 0 1 0.5", "'denseClip' needs frames x curves samples"},
      {"denseClip", "denseClip 2147483648 1 30 0 1", "needs an integer from 1 to 2147483647"},
      {"denseClip", "denseClip 1e30 1 30 0 1", "needs an integer from 1 to 2147483647, not '1e30'"},
      {"streamedFrame 0.5", "streamedFrame 0.5 1e20 0 0 0 1", "needs an integer from -2147483648 to 2147483647"},
      {"streamedFrame 0.5", "streamedFrame 0.5 0 0 0", "'streamedFrame' needs 1 values, then groups of 5"},
      {"floatCurve", "floatCurve 95 \"\" RootT.x 0 0 0", "'floatCurve' needs 3 values, then groups of 4"},
      {"rotationCurve", "rotationCurve Hips 0 0 0 nan 1", "needs a finite number, not 'nan'"},
      {"loopTime", "loopTime 2", "needs an integer from 0 to 1"},
      {"event", "event 0.25 Step left 1.5 3", "'event' needs 6 values"},
      {"constants", "tempo 3", "AnimationClip has no property 'tempo'"},
      {"binding", "binding Hips/Spine", "'binding' needs a path and position, rotation or scale"},
      {"binding", "binding Hips/Spine colour", "'binding' animates position, rotation or scale, not 'colour'"},
  };
  for (const BadLine& bad : cases) {
    TemporaryFolder content;
    TemporaryFolder parent;
    ASSERT_TRUE(content.IsValid() && parent.IsValid());
    const int line = WriteChanged(content.Path(), bad.replace, bad.line);
    ASSERT_GT(line, 0) << bad.replace;
    // The output folder is named but not made, so if it exists afterwards the builder must have
    // made it.
    const std::string output = parent / "Data";
    // Starts at a value that is not the expected 1, so the check below cannot pass on a code that
    // was never set.
    int exitCode = -1;
    const std::string report = command_run::RunCommand(
        std::string(build_paths::kDataBuilderExecutable) + " '" + content.Path() + "' '" + output + "'", &exitCode);
    EXPECT_EQ(exitCode, 1) << bad.line << "\n" << report;
    // The reported number must be the one WriteChanged counted, starting from 1 at the top of the
    // file.
    EXPECT_NE(report.find("clips.desc:" + std::to_string(line) + ": error: "), std::string::npos) << report;
    EXPECT_NE(report.find(bad.message), std::string::npos) << bad.line << "\n" << report;
    EXPECT_FALSE(std::filesystem::exists(output)) << bad.line;
  }
}

}  // namespace
