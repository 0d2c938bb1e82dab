// The data builder's transition and behaviour lines as outside text: a bad one is reported as
// "<file>:<line>: error: <message>", the builder exits 1 and writes nothing; good ones build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Common/BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/CommandRun.h"

namespace controller_builder_test {

// The behaviour a state may list comes first; the case's line is line 11.
const char kController[] =
    "file controllers.assets\n"
    "object 2 MonoBehaviour\n"
    "  name keeper\n"
    "object 1 AnimatorController\n"
    "  name Keeper\n"
    "  parameter Dive trigger\n"
    "  parameter Reach float 0\n"
    "  layer Base 1\n"
    "  state Stand clip 0\n"
    "  state Leap clip 0\n";

// Each case appends its line to the shared description and runs the real builder executable on it,
// so parsing, exit code and output folder are checked together.
TEST(ControllerBuilder, BadTransitionLinesAreReportedAndWriteNothing) {
  struct Case {
    const char* line;
    const char* message;  // null: it builds
  };
  // The cases with Fly and Sit miss the destination and the source in turn. Local ID 2 is the
  // MonoBehaviour declared first, while 1 is the AnimatorController itself, so that last case
  // names an object that exists but has the wrong type.
  const Case cases[] = {
      {"transition Stand Leap 0.25 fixed exit 0.8 offset 0.1 interrupt source-destination unordered self "
       "when Dive if when Reach greater 0.5",
       nullptr},
      {"any Leap 0.1 when Reach less -1", nullptr},
      {"transition Stand Leap", "'transition' takes a source state, a destination state and a duration"},
      {"any Leap", "'any' takes a destination state and a duration"},
      {"transition Stand Fly 0.25", "a transition joins states of its layer named before it"},
      {"transition Sit Leap 0.25", "a transition joins states of its layer named before it"},
      {"transition Stand Leap soon", "'transition' needs a finite number, not 'soon'"},
      {"transition Stand Leap 0.25 when Reach greater", "a comparison takes a threshold"},
      {"transition Stand Leap 0.25 when Reach above 1", "a transition option is fixed"},
      {"transition Stand Leap 0.25 interrupt sideways", "a transition option is fixed"},
      {"transition Stand Leap 0.25 exit", "a transition option is fixed"},
      {"behaviour Leap controllers.assets 2", nullptr},
      {"behaviour Fly controllers.assets 2", "a behaviour belongs to a state of its layer named before it"},
      {"behaviour Leap controllers.assets", "'behaviour' takes a state of the last layer, a file and a local ID"},
      {"behaviour Leap controllers.assets 1", "'behaviour' must name a MonoBehaviour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Fresh folders for each case: a Data folder left by a case that builds would fail the check
    // that a bad line wrote nothing.
    TemporaryFolder content;
    TemporaryFolder parent;
    ASSERT_TRUE(content.IsValid() && parent.IsValid());
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // builder starts.
    std::ofstream(content / "controllers.desc") << kController << "  " << c.line << "\n";
    // Data is only named here, not created, so its existence after the run shows that the builder
    // made it.
    const std::string output = parent / "Data";
    // Starts at a value that neither branch accepts.
    int exitCode = -1;
    const std::string run = command_run::RunCommand(
        std::string(build_paths::kDataBuilderExecutable) + " '" + content.Path() + "' '" + output + "'", &exitCode);
    if (c.message == nullptr) {
      EXPECT_EQ(0, exitCode) << run;
      EXPECT_TRUE(std::filesystem::exists(output + "/controllers.assets")) << run;
      // The checks below turn the message into a std::string, which must not be given null.
      continue;
    }
    EXPECT_EQ(1, exitCode) << run;
    // A substring search: a folder may precede the file name, and the message may run on past the
    // expected text.
    EXPECT_NE(std::string::npos, run.find("controllers.desc:11: error: " + std::string(c.message))) << run;
    EXPECT_FALSE(std::filesystem::exists(output)) << run;
  }
}

}  // namespace controller_builder_test
