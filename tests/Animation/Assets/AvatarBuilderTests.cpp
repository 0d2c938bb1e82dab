// The data builder's avatar lines as outside text: a bad joint axes line is reported as
// "<file>:<line>: error: <message>", the builder exits 1 and writes nothing; good ones build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Common/BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/CommandRun.h"

namespace {

const char kAvatar[] =
    "file avatars.assets\n"
    "object 1 Avatar\n"
    "  name walker\n"
    "  node Hips 0 1 0\n"
    "  node Hips/Spine 0 0.5 0\n"
    "  human Hips Hips/Spine\n";
// A kind followed by eighteen numbers. The bad cases below vary one value of this line or cut it
// short.
const char kGoodAxes[] = "axes Hips/Spine 1 1 -1 1 -0.5 -0.4 -0.8 0.5 0.45 0.9 0.5 0 0 0 1 0 0 0.7071068 0.7071068";

TEST(AvatarBuilder, BadAxesLinesAreReportedAndWriteNothing) {
  struct Case {
    const char* line;
    const char* message;
  };
  // A null message marks the line that has to build. 1e39 is finite as a double but beyond a
  // float's largest value, about 3.4e38, so it is refused like nan.
  const Case cases[] = {
      {kGoodAxes, nullptr},
      {"axes Hips/Spine 1 1 -1 1", "'axes' takes a path, a kind and eighteen numbers"},
      {"axes Hips/Spine one 1 -1 1 -0.5 -0.4 -0.8 0.5 0.45 0.9 0.5 0 0 0 1 0 0 0.7071068 0.7071068",
       "'axes' needs a kind from 0 to 4294967295, not 'one'"},
      {"axes Hips/Spine 4294967296 1 -1 1 -0.5 -0.4 -0.8 0.5 0.45 0.9 0.5 0 0 0 1 0 0 0.7071068 0.7071068",
       "'axes' needs a kind from 0 to 4294967295, not '4294967296'"},
      {"axes Hips/Spine -1 1 -1 1 -0.5 -0.4 -0.8 0.5 0.45 0.9 0.5 0 0 0 1 0 0 0.7071068 0.7071068",
       "'axes' needs a kind from 0 to 4294967295, not '-1'"},
      {"axes Hips/Spine 1 1 -1 1 -0.5 -0.4 -0.8 0.5 0.45 0.9 0.5 0 0 0 1 0 0 0.7071068 nan",
       "'axes' needs a finite number, not 'nan'"},
      {"axes Hips/Spine 1 1 -1 1 -0.5 -0.4 -0.8 0.5 0.45 0.9 1e39 0 0 0 1 0 0 0.7071068 0.7071068",
       "'axes' needs a finite number, not '1e39'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TemporaryFolder content;
    TemporaryFolder parent;
    ASSERT_TRUE(content.IsValid() && parent.IsValid());
    std::ofstream(content / "avatars.desc") << kAvatar << "  " << c.line << "\n";
    // This folder is not created here, so its absence after a failed run shows that the builder
    // made nothing.
    const std::string output = parent / "Data";
    // Starts at a value neither branch expects, so an exit code that was not filled in fails the
    // test.
    int exitCode = -1;
    const std::string run = command_run::RunCommand(
        std::string(build_paths::kDataBuilderExecutable) + " '" + content.Path() + "' '" + output + "'", &exitCode);
    if (c.message == nullptr) {
      EXPECT_EQ(0, exitCode) << run;
      EXPECT_TRUE(std::filesystem::exists(output + "/avatars.assets")) << run;
      continue;
    }
    EXPECT_EQ(1, exitCode) << run;
    EXPECT_NE(std::string::npos, run.find("avatars.desc:7: error: " + std::string(c.message))) << run;
    EXPECT_FALSE(std::filesystem::exists(output)) << run;
  }
}

}  // namespace
