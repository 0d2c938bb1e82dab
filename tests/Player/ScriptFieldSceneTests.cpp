// The scripted player on the script fields scene (Content/FieldData): the keeper's fields were set by the
// data builder on a live instance and written by the engine's writer; the keeper's Start prints what the
// player loaded, which must be what the scene's description gives. A behaviour without fields shares the
// scene file and still runs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/CommandRun.h"

namespace {

using command_run::RunCommand;

// The kit's curve and gradient fields hold engine records that their managed finalizers free, and no
// collection runs them before the process ends: the sanitizer builds would report those records as
// leaked, so they do not look for leaks in these runs.
std::string RunScriptedPlayer(const std::string& arguments, int* exitCode) {
  return RunCommand("ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 " +
                        std::string(build_paths::kScriptedPlayerExecutable) + " " + arguments,
                    exitCode);
}

std::vector<std::string> LinesAfter(const std::string& output, const std::string& prefix) {
  std::vector<std::string> lines;
  for (size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at)) {
    const size_t end = output.find('\n', at);
    lines.push_back(output.substr(at + prefix.size(), end - at - prefix.size()));
    at = end;
  }
  return lines;
}

// The values of Content/FieldData/fields.desc; the integers include both ends of their range, the
// references name objects of the scene (a transform prints its game object's name): "partner" one read
// before the behaviour, "rival" one the load reads after it; "spare" was set to none and "untouched" was
// never set.
const std::vector<std::string> kExpectedFields = {
      "shirt -17",
      "reach 2.375",
      "ready 1",
      "nickname Safe Hands",
      "stance 0.5 -1.25 3",
      "saves 4 0 -2147483648 2147483647",
      "chants one more two",
      "partner Keeper",
      "rival Defender",
      "spare null",
      "untouched 0",
};

// The kit's builder-set fields, as the description writes them: both ends of the small ranges, an enum
// stored in one byte, floating-point values printed in their shortest exact form, and a reference array
// whose null sits between an object stored before the behaviour and one stored after it. The two
// script components it names load, the keeper's stored before the kit and the field-less one stored
// after it, which has no managed instance yet when the kit's data is read.
const std::vector<std::string> kExpectedKit = {
      "foot 1",
      "small -128",
      "wide -9223372036854775808",
      "weight 0.125",
      "spot 1.5 -2",
      "corner 1 2 3 4",
      "turn 0 0 0.70710677 0.70710677",
      "shade 1 0.5 0.25 1",
      "badge 255 128 0 7",
      "pitch -1 -2 30 40",
      "zone 0 1 2 0.5 0.5 0.5",
      "captains Keeper null Defender",
      "flags 1 0 1",
      "tags \"far post\" \"near\"",
      "coach Keeper of Keeper",
      "helper Middle of Keeper",
      "last 2147483647",
};

// The announcer's event, as the stand's description stores its listeners: per invocation, the event's
// value, nothing, the object arguments (a Transform type named without its assembly), the stored integer,
// float, string and bool, in their stored order; the listener switched off and the one of no mode call
// nothing. The object arguments name the game object `argument` and its transform.
std::vector<std::string> ExpectedEvents(const std::string& argument) {
  std::vector<std::string> lines;
  for (const char* value : {"0.75", "1.5"})
    for (const std::string& line : {std::string("invoke ") + value, std::string("Cheer ") + value, std::string("Clap"),
                                    "Wave " + argument, "Point " + argument, std::string("Count 11"),
                                    std::string("Cheer 0.25"), std::string("Chant encore"), std::string("Stand 1")})
      lines.push_back(line);
  return lines;
}

TEST(ScriptFieldScene, TheKeepersBakedFieldsLoadWithTheDescribedValues) {
  int exitCode = -1;
  const std::string output =
      RunScriptedPlayer(std::string("-data '") + build_paths::kFieldDataDir + "' -frames 3 -unpaced", &exitCode);
  EXPECT_EQ(0, exitCode) << output;
  EXPECT_EQ(kExpectedFields, LinesAfter(output, "fields: ")) << output;
  EXPECT_EQ(kExpectedKit, LinesAfter(output, "kit: ")) << output;
  EXPECT_EQ(ExpectedEvents("Keeper"), LinesAfter(output, "event: ")) << output;
  // The behaviour whose script has no fields, in the same file, reads and runs as before.
  const std::vector<std::string> middle = LinesAfter(output, "script: Middle.");
  ASSERT_GE(middle.size(), 2u) << output;
  EXPECT_EQ("Awake", middle[0]);
  EXPECT_EQ("Start", middle[1]);
  EXPECT_EQ(std::string::npos, output.find("different serialization layout")) << output;
  EXPECT_EQ(std::string::npos, output.find("is missing")) << output;
}

// The same scene written by the independent Python writer (tests/Player/field_scene_writer.py) beside the
// baked global managers: little-endian data goes through the streamed reader, big-endian through the
// byte-swapped one, and data with type trees whose behaviour lists its fields in another order, with an
// extra one and one left out, through the matching reader. Each loads the described values; the field the
// data leaves out keeps the class's default.
TEST(ScriptFieldScene, ThePythonWrittenSceneLoadsEqualThroughEveryReader) {
  for (const char* form : {"le", "be", "matching"}) {
    TemporaryFolder data;
    ASSERT_TRUE(data.IsValid());
    namespace fs = std::filesystem;
    for (const char* name : {"globalgamemanagers", "globalgamemanagers.assets", "Managed"})
      fs::copy(fs::path(build_paths::kFieldDataDir) / name, fs::path(data.Path()) / name, fs::copy_options::recursive);
    int exitCode = -1;
    const std::string written = RunCommand(std::string(build_paths::kPython) + " '" + build_paths::kTestsSourceDir +
                                               "/Player/field_scene_writer.py' '" + data.Path() + "' " + form,
                                           &exitCode);
    ASSERT_EQ(0, exitCode) << written;
    const std::string output = RunScriptedPlayer("-data '" + data.Path() + "' -frames 3 -unpaced", &exitCode);
    EXPECT_EQ(0, exitCode) << form << "\n" << output;
    EXPECT_EQ(kExpectedFields, LinesAfter(output, "fields: ")) << form << "\n" << output;
    EXPECT_EQ(std::string::npos, output.find("different serialization layout")) << form << "\n" << output;
  }
}

// The stand's event written by the independent Python writer under the names older data used, through
// the matching reader: the same listeners are called with the same values.
TEST(ScriptFieldScene, AnEventStoredUnderItsFormerNamesCallsTheSameListeners) {
  TemporaryFolder data;
  ASSERT_TRUE(data.IsValid());
  namespace fs = std::filesystem;
  for (const char* name : {"globalgamemanagers", "globalgamemanagers.assets", "Managed"})
    fs::copy(fs::path(build_paths::kFieldDataDir) / name, fs::path(data.Path()) / name, fs::copy_options::recursive);
  int exitCode = -1;
  const std::string written = RunCommand(std::string(build_paths::kPython) + " '" + build_paths::kTestsSourceDir +
                                             "/Player/field_scene_writer.py' '" + data.Path() + "' events",
                                         &exitCode);
  ASSERT_EQ(0, exitCode) << written;
  const std::string output = RunScriptedPlayer("-data '" + data.Path() + "' -frames 3 -unpaced", &exitCode);
  EXPECT_EQ(0, exitCode) << output;
  EXPECT_EQ(ExpectedEvents("Stand"), LinesAfter(output, "event: ")) << output;
}

// Two game objects whose kits name each other, written by the independent Python writer: a field naming
// a behaviour stored earlier and one naming a behaviour of a game object stored later both load; a
// reference array reaches the later game object's transform; a field naming nothing and one naming a
// behaviour that never gets an instance (its script is missing) stay null. Each kit's Start prints its
// lines, ending with its "last", in an order the test does not rely on.
TEST(ScriptFieldScene, KitsOfTwoGameObjectsThatNameEachOtherLoadBothReferences) {
  TemporaryFolder data;
  ASSERT_TRUE(data.IsValid());
  namespace fs = std::filesystem;
  for (const char* name : {"globalgamemanagers", "globalgamemanagers.assets", "Managed"})
    fs::copy(fs::path(build_paths::kFieldDataDir) / name, fs::path(data.Path()) / name, fs::copy_options::recursive);
  int exitCode = -1;
  const std::string written = RunCommand(std::string(build_paths::kPython) + " '" + build_paths::kTestsSourceDir +
                                             "/Player/field_scene_writer.py' '" + data.Path() + "' mutual",
                                         &exitCode);
  ASSERT_EQ(0, exitCode) << written;
  const std::string output = RunScriptedPlayer("-data '" + data.Path() + "' -frames 3 -unpaced", &exitCode);
  EXPECT_EQ(0, exitCode) << output;
  std::map<std::string, std::vector<std::string>> kits;
  std::vector<std::string> block;
  for (const std::string& line : LinesAfter(output, "kit: ")) {
    if (line.rfind("captains", 0) == 0 || line.rfind("coach ", 0) == 0 || line.rfind("helper ", 0) == 0)
      block.push_back(line);
    if (line.rfind("last ", 0) == 0) {
      kits[line] = block;
      block.clear();
    }
  }
  const std::map<std::string, std::vector<std::string>> expected = {
      {"last 1", {"captains Away null Home", "coach Kit of Away", "helper null"}},
      {"last 2", {"captains", "coach Kit of Home", "helper null"}},
  };
  EXPECT_EQ(expected, kits) << output;
}

// Stored data longer than the class's fields: the fields still load, and the load reports the layout
// mismatch with the byte counts, naming the behaviour's script.
TEST(ScriptFieldScene, AStoredLayoutLongerThanTheScriptsIsReportedWithItsByteCounts) {
  TemporaryFolder data;
  ASSERT_TRUE(data.IsValid());
  namespace fs = std::filesystem;
  for (const char* name : {"globalgamemanagers", "globalgamemanagers.assets", "Managed"})
    fs::copy(fs::path(build_paths::kFieldDataDir) / name, fs::path(data.Path()) / name, fs::copy_options::recursive);
  int exitCode = -1;
  const std::string written = RunCommand(std::string(build_paths::kPython) + " '" + build_paths::kTestsSourceDir +
                                             "/Player/field_scene_writer.py' '" + data.Path() + "' longer",
                                         &exitCode);
  ASSERT_EQ(0, exitCode) << written;
  const std::string output = RunScriptedPlayer("-data '" + data.Path() + "' -frames 3 -unpaced", &exitCode);
  EXPECT_EQ(kExpectedFields, LinesAfter(output, "fields: ")) << output;
  // The behaviour's own fields take 32 bytes (two references, the enabled byte padded, an empty name);
  // its script's 124 more, and the file holds 4 after them.
  EXPECT_NE(std::string::npos,
            output.find("A script behaviour (probably Squad.Keeper?) has a different serialization layout when loading. "
                        "(Read 156 bytes but expected 160 bytes)\nDid you #ifdef ORVEX_EDITOR a section of your "
                        "serialized properties in any of your scripts?"))
      << output;
}

// The same scene baked by the plain data builder, which runs no managed code: its behaviours are stored
// without their scripts' fields. The player reads them by the stored layout, so the scene is not reported
// corrupted, every behaviour runs, and each field the file lacks keeps its class's default.
TEST(ScriptFieldScene, ASceneBakedWithoutTheScriptsLoadsEveryFieldAtItsDefault) {
  namespace fs = std::filesystem;
  TemporaryFolder content;
  TemporaryFolder data;
  ASSERT_TRUE(content.IsValid() && data.IsValid());
  std::ifstream in(fs::path(build_paths::kSceneContentDir).parent_path() / "FieldData" / "fields.desc");
  ASSERT_TRUE(in.good());
  std::ostringstream withoutFields;
  for (std::string line; std::getline(in, line);)
    if (line.find_first_not_of(' ') == std::string::npos || line.compare(line.find_first_not_of(' '), 6, "field ") != 0)
      withoutFields << line << '\n';
  std::ofstream(fs::path(content.Path()) / "fields.desc") << withoutFields.str();
  const std::string baked = data.Path() + "/baked";
  int exitCode = -1;
  const std::string built = RunCommand(std::string(build_paths::kDataBuilderExecutable) + " -builtins '" +
                                           build_paths::kBuiltinContentDir + "' '" + content.Path() + "' '" + baked + "'",
                                       &exitCode);
  ASSERT_EQ(0, exitCode) << built;
  fs::copy(fs::path(build_paths::kFieldDataDir) / "Managed", fs::path(baked) / "Managed", fs::copy_options::recursive);
  const std::string output = RunScriptedPlayer("-data '" + baked + "' -frames 3 -unpaced", &exitCode);
  EXPECT_EQ(0, exitCode) << output;
  EXPECT_EQ(std::string::npos, output.find("is corrupted")) << output;
  EXPECT_EQ(std::string::npos, output.find("different serialization layout")) << output;
  const std::vector<std::string> defaults = {"shirt 0",    "reach 0",      "ready 0",     "nickname null",
                                             "stance 0 0 0", "saves null", "chants null", "partner null",
                                             "rival null", "spare null",   "untouched 0"};
  EXPECT_EQ(defaults, LinesAfter(output, "fields: ")) << output;
  const std::vector<std::string> kit = LinesAfter(output, "kit: ");
  ASSERT_FALSE(kit.empty()) << output;
  EXPECT_EQ("foot 0", kit.front());
  EXPECT_EQ("last 0", kit.back());
  const std::vector<std::string> middle = LinesAfter(output, "script: Middle.");
  ASSERT_GE(middle.size(), 2u) << output;
  EXPECT_EQ("Awake", middle[0]);
  EXPECT_EQ("Start", middle[1]);
}

}  // namespace
