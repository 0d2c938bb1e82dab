// orvex-player started as a separate process on headless data folders: the baked one, one written by the
// independent Python writers, and one without the global managers file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/PythonReference.h"
#include "BuildPaths.h"

namespace {

struct RunResult {
  int exitCode = -1;
  std::string output;
};

RunResult RunPlayer(const std::string& executable, const std::string& arguments) {
  RunResult result;
  std::string command = executable + " ";
  command += arguments;
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) result.output.append(buffer, n);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

RunResult RunPlayer(const std::string& arguments) { return RunPlayer(build_paths::kPlayerExecutable, arguments); }

size_t CountOf(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

std::string InFolder(const TemporaryFolder& folder, const char* name) {
  std::string path = folder.Path();
  path += '/';
  path += name;
  return path;
}

// The GL driver's report at graphics start-up (renderer, version, extension names such as
// "GL_KHR_no_error"), which runs up to the device's creation line; the text around it stays.
std::string WithoutDriverReport(const std::string& output) {
  const size_t begin = output.find("Renderer: ");
  const size_t end = output.find("OPENGL LOG: Creating");
  if (begin == std::string::npos || end == std::string::npos || end < begin) return output;
  return output.substr(0, begin) + output.substr(end);
}

constexpr const char* kStartupLine = "Initialize engine version: 5.3.5z7";
constexpr const char* kQuittingLine = "No GlobalGameManagers file was found, quitting player!\n";
constexpr const char* kNoDelayedCallsMessage =
    "Failed to load DelayedCallManager (internal index #8).\r\nMost likely data file is corrupted, or built with "
    "mismatching\r\neditor and platform support versions.";

TEST(PlayerProcess, RunsFramesOnTheBakedDataFolderAndQuitsCleanly) {
  const RunResult run = RunPlayer(std::string("-data '") + build_paths::kTestDataDir + "' -frames 5 -unpaced");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(CountOf(run.output, kStartupLine), 1u) << run.output;
  EXPECT_EQ(WithoutDriverReport(run.output).find("rror"), std::string::npos) << run.output;
  // An interactive session draws through OpenGL ES 3 on the host's context kit; a batch session has no
  // graphics and runs on the null device.
  EXPECT_EQ(CountOf(run.output, "OPENGL LOG: Creating OpenGL ES 3."), 1u) << run.output;
  const RunResult batch = RunPlayer(std::string("-data '") + build_paths::kTestDataDir + "' -frames 5 -unpaced -batchmode");
  EXPECT_EQ(batch.exitCode, 0) << batch.output;
  EXPECT_EQ(batch.output.find("OPENGL LOG"), std::string::npos) << batch.output;
}

// The entries of the output, without those look-ups.
std::string WithoutMissingScriptingEntries(const std::string& output, std::vector<std::string>* missing) {
  std::string rest;
  size_t at = 0;
  while (at < output.size()) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(at, end - at);
    if (line.rfind("Unable to find ", 0) == 0) {
      missing->push_back(line);
      // The entry's empty line and its "(Filename: ...)" line go with it.
      for (int skipped = 0; skipped < 3 && end < output.size(); ++skipped) {
        const size_t next = output.find('\n', end + 1);
        const std::string following = output.substr(end + 1, (next == std::string::npos ? output.size() : next) - end - 1);
        if (following.rfind("(Filename:", 0) != 0 && following.find_first_not_of(' ') != std::string::npos) break;
        end = next == std::string::npos ? output.size() : next;
      }
    } else {
      rest += line;
      rest += '\n';
    }
    at = end + 1;
  }
  return rest;
}

TEST(PlayerProcess, LoadsTheFirstSceneOfTheSceneDataFolder) {
  // "level0" and its shared assets load through the preload thread before the first frame; replacing
  // the empty start-up scene prints the unload line once.
  const RunResult run = RunPlayer(std::string("-data '") + build_paths::kSceneDataDir + "' -frames 5 -unpaced");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(CountOf(run.output, "UnloadTime: "), 1u) << run.output;
  std::vector<std::string> missing;
  const std::string rest = WithoutMissingScriptingEntries(WithoutDriverReport(run.output), &missing);
  EXPECT_EQ(rest.find("rror"), std::string::npos) << rest;
}

// The first scene's frame on llvmpipe: a camera clearing to its colour, an opaque quad and a
// half-transparent one over it. An independent numpy model draws the same picture from the scene's
// descriptions alone; the player says nothing but its start-up lines.
TEST(PlayerProcess, DrawsTheFirstSceneAsItsDescriptionsSay) {
  TemporaryFolder folder;
  const std::string shot = InFolder(folder, "frame.png");
  const RunResult run = RunPlayer(std::string("-data '") + build_paths::kSceneDataDir +
                                  "' -frames 1 -screen 256x256 -screenshot '" + shot + "'");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::vector<std::string> missing;
  std::string rest = WithoutMissingScriptingEntries(WithoutDriverReport(run.output), &missing);
  const size_t unload = rest.find("UnloadTime: ");
  ASSERT_NE(unload, std::string::npos) << rest;
  rest.replace(unload, rest.find('\n', unload) - unload, "UnloadTime: -");
  EXPECT_EQ(rest, "-> applicationDidFinishLaunching()\n"
                  "-> applicationDidBecomeActive()\n"
                  "OPENGL LOG: Creating OpenGL ES 3.2 graphics device\n"
                  "Initialize engine version: 5.3.5z7 (headless)\n"
                  "UnloadTime: -\n"
                  "Screenshot written to " + shot + "\n"
                  "-> applicationWillTerminate()\n");
  const RunResult model = RunPlayer(python_reference::kInterpreter,
                                    std::string("-B '") + build_paths::kTestsSourceDir + "/Player/first_frame_model.py' '" +
                                        build_paths::kSceneContentDir + "' '" + shot + "'");
  EXPECT_EQ(model.exitCode, 0) << model.output;
  EXPECT_NE(model.output.find("equal to the model"), std::string::npos) << model.output;
}

TEST(PlayerProcess, StartsTheRuntimeAndOpensTheListedAssemblies) {
  // The scene data folder carries the program's metadata and a scripting manager that lists assemblies:
  // the runtime starts, the manager opens them and its class caches report exactly what is missing.
  const RunResult run = RunPlayer(std::string("-data '") + build_paths::kSceneDataDir + "' -frames 1 -unpaced");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("scripts will not run"), std::string::npos) << run.output;
  std::vector<std::string> missing;
  WithoutMissingScriptingEntries(run.output, &missing);
  // The engine assembly declares every entry the manager requires: no look-up fails.
  EXPECT_EQ(std::vector<std::string>{}, missing);
  // The test data folder has no managed metadata: the player runs without scripts.
  const RunResult unscripted = RunPlayer(std::string("-data '") + build_paths::kTestDataDir + "' -frames 1 -unpaced");
  EXPECT_EQ(unscripted.exitCode, 0) << unscripted.output;
  EXPECT_NE(unscripted.output.find("scripts will not run"), std::string::npos) << unscripted.output;
  EXPECT_EQ(unscripted.output.find("Unable to find"), std::string::npos) << unscripted.output;
}

TEST(PlayerProcess, AScriptedQuitEndsTheRunBeforeItsFrameCount) {
  // A paced run of many frames would take seconds; the quit event makes it end after two.
  const RunResult run = RunPlayer(std::string("-data '") + build_paths::kTestDataDir +
                                  "' -frames 100000 -event 0:resign -event 1:activate -event 2:quit");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(CountOf(run.output, kStartupLine), 1u) << run.output;
}

// A scripted life with every application event: the delegate writes its lines in the order the events
// came, in batch mode and with a screen (where a resigned application draws nothing), and exits 0.
TEST(PlayerProcess, AScriptedLifeWritesTheDelegatesLinesInOrder) {
  const std::string events =
      " -event 1:resign -event 1:background -event 2:memory-warning -event 3:foreground -event 3:activate"
      " -event 4:local-notification -event 4:remote-notification -event 5:open-url:orvex://a?b=1 -event 6:quit";
  const char* expected[] = {"-> applicationDidFinishLaunching()",  "-> applicationDidBecomeActive()",
                            "-> applicationWillResignActive()",    "-> applicationDidEnterBackground()",
                            "WARNING -> applicationDidReceiveMemoryWarning()", "-> applicationWillEnterForeground()",
                            "-> applicationDidBecomeActive()",     "-> applicationWillTerminate()"};
  for (const char* mode : {" -batchmode", " -headless"}) {
    SCOPED_TRACE(mode);
    const RunResult run =
        RunPlayer(std::string("-data '") + build_paths::kTestDataDir + "' -frames 100000 -unpaced" + mode + events);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> lines;
    std::istringstream stream(run.output);
    for (std::string line; std::getline(stream, line);)
      if (line.find("application") != std::string::npos) lines.push_back(line);
    EXPECT_EQ(std::vector<std::string>(std::begin(expected), std::end(expected)), lines) << run.output;
    EXPECT_EQ(CountOf(run.output, kStartupLine), 1u) << run.output;
  }
}

TEST(PlayerProcess, WithoutTheGlobalManagersFileItPrintsTheQuittingLineAndFails) {
  TemporaryFolder folder;
  // Other files present change nothing: only "globalgamemanagers" is asked for.
  std::filesystem::copy_file(std::string(build_paths::kTestDataDir) + "/main.assets", InFolder(folder, "main.assets"));
  const RunResult run = RunPlayer("-data '" + folder.Path() + "' -frames 3 -unpaced");
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find(kQuittingLine), std::string::npos) << run.output;
  EXPECT_EQ(CountOf(run.output, kStartupLine), 0u) << run.output;
}

TEST(PlayerProcess, AManagerFileOfTheWrongClassesFailsWithTheLoadMessage) {
  TemporaryFolder folder;
  // main.assets holds a game object at local ID 1, where the player settings belong.
  std::filesystem::copy_file(std::string(build_paths::kTestDataDir) + "/main.assets", InFolder(folder, "globalgamemanagers"));
  const RunResult run = RunPlayer("-data '" + folder.Path() + "' -frames 3 -unpaced");
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find("PlayerInitEngineNoGraphics settings: Failed to load PlayerSettings (internal index #0)."),
            std::string::npos)
      << run.output;
}

TEST(PlayerProcess, WithoutThePreloadTableTheGraphicsPhaseFails) {
  TemporaryFolder folder;
  std::filesystem::copy_file(std::string(build_paths::kTestDataDir) + "/globalgamemanagers", InFolder(folder, "globalgamemanagers"));
  const RunResult run = RunPlayer("-data '" + folder.Path() + "' -frames 3 -unpaced");
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find("PlayerInitEngineGraphics: PreloadData is missing. It should always be there.\n"),
            std::string::npos)
      << run.output;
}

TEST(PlayerProcess, StartsOnADataFolderOfTheIndependentPythonWriters) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder folder;
  const std::string python = python_reference::kInterpreter;
  ASSERT_EQ(std::system((python + " " + build_paths::kTestsSourceDir + "/Player/settings_writer.py file '" + folder.Path() + "'")
                            .c_str()),
            0);
  ASSERT_EQ(std::system((python + " " + build_paths::kFilesFixtureWriter + " '" + folder.Path() + "' 15 le 1").c_str()), 0);
  // The writer's shared file starts with a preload table: it serves as the global managers' assets.
  std::filesystem::rename(InFolder(folder, "shared.assets"), InFolder(folder, "globalgamemanagers.assets"));
  const RunResult run = RunPlayer("-data '" + folder.Path() + "' -frames 4 -unpaced");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(CountOf(run.output, kStartupLine), 1u) << run.output;
  // The writer's global managers leave out the delayed calls, without which no script would start: the
  // run says so once, in the manager table's words, and goes on.
  EXPECT_EQ(CountOf(run.output, kNoDelayedCallsMessage), 1u) << run.output;
}

// The data builder writes the delayed calls into every global managers file, also when a description
// leaves them out, as every one of the baked folders' descriptions does but the scripted scenes'.
TEST(PlayerProcess, TheBakedGlobalManagersHoldTheDelayedCallsAndThePlayerStartsQuietly) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder listing;
  const std::string listed = InFolder(listing, "objects.txt");
  const std::string reader = std::string(build_paths::kTestsSourceDir) + "/Files/SerializedFiles/serialized_reader.py";
  ASSERT_EQ(std::system((std::string(python_reference::kInterpreter) + " '" + reader + "' '" + build_paths::kSceneDataDir +
                         "/globalgamemanagers' > '" + listed + "'")
                            .c_str()),
            0);
  std::ifstream in(listed);
  std::stringstream objects;
  objects << in.rdbuf();
  // Local ID 9 (slot 8), class 98.
  EXPECT_NE(("\n" + objects.str()).find("\n9 98 "), std::string::npos) << objects.str();
  const RunResult run = RunPlayer(std::string("-data '") + build_paths::kSceneDataDir + "' -frames 2 -unpaced");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(CountOf(run.output, "Failed to load"), 0u) << run.output;
}

TEST(PlayerProcess, MalformedCommandLinesAreRefused) {
  for (const char* arguments : {"-frames", "-frames -3", "-frames 1x", "-frames abc", "-screen 0x640", "-screen 1136",
                                "-event 3:jump", "-event :quit", "-batchmode -frames abc"}) {
    const RunResult run = RunPlayer(arguments);
    EXPECT_EQ(run.exitCode, 2) << arguments << "\n" << run.output;
    EXPECT_NE(run.output.find("orvex-player: "), std::string::npos) << arguments;
  }
}

TEST(PlayerProcess, TheEnginesFlagsAndOtherArgumentsAreAccepted) {
  for (const char* flags : {"-batchmode", "-BATCHMODE -automated", "-stackTraceLogType Full -runNativeTests",
                            "-some-flag value"}) {
    const RunResult run =
        RunPlayer(std::string("-data '") + build_paths::kTestDataDir + "' -frames 2 -unpaced " + flags);
    EXPECT_EQ(run.exitCode, 0) << flags << "\n" << run.output;
    EXPECT_EQ(CountOf(run.output, kStartupLine), 1u) << flags << "\n" << run.output;
  }
}

TEST(PlayerProcess, HelpPrintsTheOptionsAndTheEnginesFlagsAndRunsNothing) {
  for (const char* flag : {"-help", "--help"}) {
    const RunResult run = RunPlayer(std::string("-data '") + build_paths::kTestDataDir + "' " + flag);
    EXPECT_EQ(run.exitCode, 0) << flag << "\n" << run.output;
    EXPECT_EQ(CountOf(run.output, kStartupLine), 0u) << run.output;
    for (const char* option : {"-data", "-frames", "-screen", "-unpaced", "-virtual-clock", "-event", "-batchmode",
                               "-automated", "-runNativeTests", "-stackTraceLogType"})
      EXPECT_EQ(CountOf(run.output, std::string("\n  ") + option + " "), 1u) << option << "\n" << run.output;
  }
}

}  // namespace

// The scripted player on its scene of three scripts (execution orders -100, 0, 100; the last throws in
// every Update): start-up calls once in order, then each frame the fixed steps' FixedUpdate, the three
// Updates in order and LateUpdate after them; every throw is logged and the player runs to its last frame.
TEST(PlayerProcess, RunsTheScriptsOfItsSceneInExecutionOrderEveryFrame) {
  constexpr int kFrames = 6;
  // The game's interface renders two frames of its own when it comes up, before the host's first.
  constexpr int kStartFrames = 2;
  const RunResult run = RunPlayer(std::string(build_paths::kScriptedPlayerExecutable), std::string("-data '") +
                                  build_paths::kScriptDataDir + "' -frames " + std::to_string(kFrames) + " -unpaced");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::vector<std::string> calls;
  for (size_t at = 0; (at = run.output.find("script: ", at)) != std::string::npos;) {
    const size_t end = run.output.find('\n', at);
    calls.push_back(run.output.substr(at + 8, end - at - 8));
    at = end;
  }
  const std::vector<std::string> awake(calls.begin(), calls.begin() + std::min<size_t>(calls.size(), 3));
  EXPECT_EQ((std::vector<std::string>{"Early.Awake", "Middle.Awake", "Late.Awake"}), awake) << run.output;
  // Each Start runs once, right before its script's first per-frame call (or earlier, from the queued
  // start); the rest of the lines are the frames.
  std::vector<std::string> frameCalls;
  for (const char* script : {"Early", "Middle", "Late"}) {
    const std::string start = std::string(script) + ".Start";
    const auto first = std::find_if(calls.begin() + 3, calls.end(), [&](const std::string& call) {
      return call.rfind(std::string(script) + ".", 0) == 0 && call != start;
    });
    const auto at = std::find(calls.begin(), calls.end(), start);
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), start)) << run.output;
    EXPECT_TRUE(at < first) << script << "\n" << run.output;
  }
  for (size_t i = 3; i < calls.size(); ++i)
    if (calls[i].find(".Start") == std::string::npos) frameCalls.push_back(calls[i]);
  calls = frameCalls;
  // Each frame: its fixed steps' FixedUpdate lines, the three Updates, then LateUpdate with the step count.
  size_t at = 0;
  int frames = 0;
  while (at < calls.size()) {
    int fixed = 0;
    while (at < calls.size() && calls[at] == "Early.FixedUpdate") ++fixed, ++at;
    ASSERT_LE(at + 4, calls.size()) << run.output;
    EXPECT_EQ("Early.Update", calls[at]);
    EXPECT_EQ("Middle.Update", calls[at + 1]);
    EXPECT_EQ("Late.Update", calls[at + 2]);
    EXPECT_EQ("Early.LateUpdate after " + std::to_string(fixed) + " fixed steps", calls[at + 3]);
    at += 4;
    ++frames;
  }
  EXPECT_EQ(kStartFrames + kFrames, frames);
  EXPECT_EQ(static_cast<size_t>(kStartFrames + kFrames), CountOf(run.output, "the late script fails every frame"));
  EXPECT_EQ(std::string::npos, run.output.find("is missing")) << run.output;
}

namespace {

// The lines of a life as the probe script and the delegate write them, each frame's first Update as
// "frame".
std::vector<std::string> LifeLines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream stream(output);
  for (std::string line; std::getline(stream, line);) {
    if (line.rfind("life: ", 0) == 0)
      lines.push_back(line.substr(6));
    else if (line.rfind("-> application", 0) == 0)
      lines.push_back(line);
    else if (line == "script: Early.Update")
      lines.push_back("frame");
  }
  return lines;
}

}  // namespace

// The probe script on the scripted scene logs its pause and focus messages: focus arrives with the start
// and at once with each resignation and activation; the pause comes with the one frame drawn after a
// resignation, and the resume with the first frame after the activation. A resigned player runs no frames.
TEST(PlayerProcess, TheProbeScriptHearsPauseAndFocusInTheDelegatesOrder) {
  const std::string events =
      " -event 3:resign -event 5:activate -event 7:resign -event 7:background -event 8:foreground -event 8:activate"
      " -event 10:quit";
  const std::vector<std::string> expected = {
      "-> applicationDidFinishLaunching()",
      "-> applicationDidBecomeActive()",
      // The game's interface comes up with two frames; the start focuses the player after them.
      "frame",
      "frame",
      "OnApplicationFocus true",
      "frame",
      "frame",
      "frame",
      "-> applicationWillResignActive()",
      "OnApplicationFocus false",
      "frame",
      "OnApplicationPause true",
      "-> applicationDidBecomeActive()",
      "OnApplicationFocus true",
      "frame",
      "OnApplicationPause false",
      "frame",
      "-> applicationWillResignActive()",
      "OnApplicationFocus false",
      "frame",
      "OnApplicationPause true",
      "-> applicationDidEnterBackground()",
      "-> applicationWillEnterForeground()",
      "-> applicationDidBecomeActive()",
      "OnApplicationFocus true",
      "frame",
      "OnApplicationPause false",
      "frame",
      "-> applicationWillTerminate()",
  };
  for (const char* mode : {" -batchmode", " -headless"}) {
    SCOPED_TRACE(mode);
    const RunResult run = RunPlayer(std::string(build_paths::kScriptedPlayerExecutable),
                                    std::string("-data '") + build_paths::kScriptDataDir + "' -frames 100000 -unpaced" +
                                        mode + events);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(expected, LifeLines(run.output)) << run.output;
  }
}

// The background setting read as unsigned: 0 and 1 pause after one more frame, 2 and negative values
// leave the player running (no pause message either way round), though a resigned player runs no frames.
// Each case builds the scripted data folder again with the setting in its player settings.
TEST(PlayerProcess, TheBackgroundSettingDecidesWhetherResigningPauses) {
  const std::filesystem::path content = std::filesystem::path(build_paths::kBuiltinContentDir).parent_path() / "ScriptData";
  std::ifstream in(content / "scripted.desc");
  std::stringstream desc;
  desc << in.rdbuf();
  const std::string settingsLine = "object 1 PlayerSettings\n";
  ASSERT_NE(desc.str().find(settingsLine), std::string::npos);
  const std::vector<std::string> pausing = {
      "-> applicationWillResignActive()", "OnApplicationFocus false", "frame",      "OnApplicationPause true",
      "-> applicationDidBecomeActive()",  "OnApplicationFocus true",  "frame",      "OnApplicationPause false"};
  const std::vector<std::string> running = {"-> applicationWillResignActive()", "OnApplicationFocus false",
                                            "-> applicationDidBecomeActive()", "OnApplicationFocus true", "frame"};
  struct Case {
    int behaviour;
    const std::vector<std::string>* life;
  };
  for (const Case& c : {Case{1, &pausing}, Case{2, &running}, Case{-1, &running}, Case{0, &pausing}}) {
    SCOPED_TRACE(c.behaviour);
    TemporaryFolder folder;
    const std::string source = InFolder(folder, "source"), data = InFolder(folder, "data");
    std::filesystem::create_directory(source);
    std::string text = desc.str();
    text.insert(text.find(settingsLine) + settingsLine.size(),
                "  iosAppInBackgroundBehavior " + std::to_string(c.behaviour) + "\n");
    std::ofstream(source + "/scripted.desc") << text;
    ASSERT_EQ(std::system((std::string("'") + build_paths::kDataBuilderExecutable + "' -builtins '" +
                           build_paths::kBuiltinContentDir + "' '" + source + "' '" + data + "' > /dev/null")
                              .c_str()),
              0);
    std::filesystem::create_directories(data + "/Managed/Metadata");
    std::filesystem::copy_file(std::string(build_paths::kScriptDataDir) + "/Managed/Metadata/global-metadata.dat",
                               data + "/Managed/Metadata/global-metadata.dat");
    const RunResult run = RunPlayer(std::string(build_paths::kScriptedPlayerExecutable),
                                    "-data '" + data + "' -frames 100000 -unpaced -batchmode -event 2:resign"
                                    " -event 4:activate -event 5:quit");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> want = {"-> applicationDidFinishLaunching()", "-> applicationDidBecomeActive()",
                                     "frame", "frame", "OnApplicationFocus true", "frame", "frame"};
    want.insert(want.end(), c.life->begin(), c.life->end());
    want.push_back("-> applicationWillTerminate()");
    EXPECT_EQ(want, LifeLines(run.output)) << run.output;
  }
}

namespace {

// The "bindings: " lines of a run, without their prefix, in order.
std::vector<std::string> BindingLines(const std::string& output) {
  std::vector<std::string> lines;
  for (size_t at = 0; (at = output.find("bindings: ", at)) != std::string::npos;) {
    const size_t end = output.find('\n', at);
    lines.push_back(output.substr(at + 10, end - at - 10));
    at = end;
  }
  return lines;
}

}  // namespace

// The bindings scene under the virtual clock at 33 frames a second: run-on-load methods in stored order
// around the scene's waking, the probe's searches, messages and preferences, a delayed destroy and a
// repeating call on the frames their times give, and preferences that outlive the process.
TEST(PlayerProcess, TheBindingsSceneActsOnTheFramesItsTimesGive) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder home;
  const RunResult run = RunPlayer("HOME='" + home.Path() + "' " + build_paths::kScriptedPlayerExecutable,
                                  std::string("-data '") + build_paths::kBindingDataDir +
                                      "' -frames 400 -unpaced -virtual-clock");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::string> lines = BindingLines(run.output);
  const auto indexOf = [&](const std::string& line) {
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
  };

  // The engine's list, then the plain one (EngineFirst again; the missing method and class skipped; the
  // throw logged and the rest run), all before the first frame; the after-list once the scene is awake.
  std::vector<std::string> runOnLoad;
  for (const std::string& line : lines)
    if (line.rfind("run-on-load ", 0) == 0) runOnLoad.push_back(line.substr(12));
  EXPECT_EQ((std::vector<std::string>{"EngineFirst", "EngineFirst", "Second", "Throws", "Third", "After"}), runOnLoad)
      << run.output;
  const size_t startLine = static_cast<size_t>(
      std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("start time ", 0) == 0; }) -
      lines.begin());
  EXPECT_LT(indexOf("run-on-load After"), startLine) << run.output;
  EXPECT_EQ(1u, CountOf(run.output, "a run-on-load method fails")) << run.output;
  EXPECT_EQ(1u, CountOf(run.output, "Run-on-load method index 99 is out of range (7 methods)")) << run.output;

  // Children in walk order: the root, then depth-first in child order; the inactive A2 only when asked.
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "children active Root A A1 B B")) << run.output;
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "children all Root A A1 A2 B B")) << run.output;
  // A handler that destroys its own game object returns safely to the message's sender.
  EXPECT_EQ(indexOf("explode") + 1, indexOf("bomb gone yes")) << run.output;
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "prefs has Best_Score yes"));
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "time scale 1.00"));
  EXPECT_EQ(1u, CountOf(run.output, "Time.timeScale is out of range. Needs to be between 0 and 100."));
  // Defined twice, the forwarder hands the message to the managed handler once.
  EXPECT_EQ(1u, CountOf(run.output, "bindings: log received 'hello from a script' type 3")) << run.output;
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "position 1.0 2.0 3.0"));
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "GetChild raised OrvexEngine.OrvexException 'Transform child out of bounds'"))
      << run.output;

  // Passes of the delayed calls: each fixed step ends with one, and the frame has one after its update
  // and one after its late update. Each observation line is printed just before its pass runs.
  double start = -1;
  struct Pass {
    double time;
    bool crateAlive;
    size_t line;
  };
  std::vector<Pass> passes;
  std::vector<std::pair<double, size_t>> ticks;
  for (size_t i = 0; i < lines.size(); ++i) {
    double time = 0;
    int alive = 0;
    const char* line = lines[i].c_str();
    if (std::sscanf(line, "start time %lf", &time) == 1) start = time;
    if (std::sscanf(line, "fixed time %lf crate %d", &time, &alive) == 2 ||
        std::sscanf(line, "update time %lf crate %d", &time, &alive) == 2 ||
        std::sscanf(line, "late time %lf crate %d", &time, &alive) == 2)
      passes.push_back({time, alive != 0, i});
    if (std::sscanf(line, "tick time %lf", &time) == 1) ticks.emplace_back(time, i);
  }
  ASSERT_GE(start, 0.0) << run.output;
  ASSERT_GT(passes.size(), 100u) << run.output;
  EXPECT_LT(passes.size(), 3u * 400u);  // the script's quit ended the run early
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "quit"));
  // The first pass whose time reaches a due time; no pass comes within 0.1 ms of one (the frame is 1/33 s,
  // the fixed step 0.0237 s), so float rounding cannot move a call across a pass.
  const auto firstPassAt = [&](double due) {
    for (const Pass& pass : passes) EXPECT_GT(std::fabs(pass.time - due), 1e-4) << pass.time << " near " << due;
    return std::find_if(passes.begin(), passes.end(), [&](const Pass& p) { return p.time >= due; });
  };
  // The destroy is due at start + 0.5: the crate is there up to that pass's observation, gone after it.
  const auto destroyPass = firstPassAt(start + 0.5);
  ASSERT_NE(destroyPass, passes.end());
  for (auto pass = passes.begin(); pass != passes.end(); ++pass)
    EXPECT_EQ(pass <= destroyPass, pass->crateAlive) << "pass at " << pass->time;
  // The repeating call: due at start + 0.1 + 0.25 k, run by the first pass that reaches it, with that
  // pass's time, and printed after that pass's observation.
  std::vector<std::pair<double, size_t>> expectedTicks;
  for (int k = 0;; ++k) {
    const auto pass = firstPassAt(start + 0.1 + 0.25 * k);
    if (pass == passes.end()) break;
    expectedTicks.emplace_back(pass->time, pass->line);
  }
  ASSERT_GE(expectedTicks.size(), 5u);
  ASSERT_GE(ticks.size(), expectedTicks.size() - 1);
  ticks.resize(std::min(ticks.size(), expectedTicks.size()));
  expectedTicks.resize(ticks.size());
  for (size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_NEAR(expectedTicks[i].first, ticks[i].first, 1e-6) << i;
    EXPECT_EQ(expectedTicks[i].second + 1, ticks[i].second) << i;
  }

  // The preferences the probe set, read back by the independent reader after the process ended.
  const std::string store = home.Path() + "/.config/orvex/com.orvex.player.prefs";
  const std::string command = std::string(python_reference::kInterpreter) + " -B '" + build_paths::kTestsSourceDir +
                              "/Player/prefs_reader.py' '" + store + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string json;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) json.append(buffer, n);
  EXPECT_EQ(0, pclose(pipe)) << json;
  EXPECT_EQ("{\"Best_Score\": [\"s\", \"42\"], \"Player\": [\"s\", \"Ada \\u26bd\"]}\n", json);
}

namespace {

// The lines of a run that start with the prefix, without it, in order.
std::vector<std::string> LinesOf(const std::string& output, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream stream(output);
  for (std::string line; std::getline(stream, line);)
    if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
  return lines;
}

}  // namespace

// The host's key and touch test events reach the input bindings on their frames: 'a' (97) pressed and
// released within frame 2 counts for that frame only (and is the Horizontal axis's negative key), mouse
// button 0 (key 323) is held over frames 3 and 4 and goes up in 5, button 6 (key 329) from frame 4, two
// taps in frame 5, published as began there (at bottom-left positions, pressing mouse button 0 again
// after its key went up) and as ended in frame 6 (releasing it), 'd' (100) held from frame 6 on. The second scene loads additively by name and
// then by build index, and the probe ends the run once both have completed.
//
// A script's load operation is released by its managed handle's finalizer, which no collection runs before
// the process ends: the sanitizer builds would report the operations as leaked, so they do not look for
// leaks in this run.
TEST(PlayerProcess, HostInputEventsAndSceneLoadsReachTheScripts) {
  TemporaryFolder home;
  const RunResult run = RunPlayer(
      "ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 HOME='" + home.Path() + "' " +
          build_paths::kScriptedPlayerExecutable,
      std::string("-data '") + build_paths::kInputSceneDataDir +
          "' -frames 100000 -unpaced -virtual-clock -batchmode -event 2:key-down:97 -event 2:key-up:97"
          " -event 3:key-down:323 -event 4:key-down:329 -event 5:key-up:323 -event 5:touch:100,200"
          " -event 5:touch:7,8 -event 6:key-down:100");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::string> input = LinesOf(run.output, "input: ");
  ASSERT_GE(input.size(), 13u) << run.output;
  const std::vector<std::string> refusals(input.begin(), input.begin() + 4);
  EXPECT_EQ((std::vector<std::string>{"key 0 0", "key 570 raised 'Invalid KeyCode enum.'",
                                      "key -1 raised 'Invalid KeyCode enum.'",
                                      "mouse button 7 raised 'Invalid mouse button index.'"}),
            refusals);
  // Columns: key 97 held-or-down and down; mouse 0 held, down, up; mouse 6 held; the raw Horizontal
  // axis; the mouse position's z; this frame's touches, and what reading one past them raises. The game's
  // interface renders two frames before the host's first, so the host's frame k is the scripts' k + 2.
  const std::vector<std::string> frames(input.begin() + 4, input.begin() + 13);
  EXPECT_EQ((std::vector<std::string>{
                "update 0 key97 00 mouse0 000 mouse6 0 raw 0 z 0 touches 0",
                "update 1 key97 00 mouse0 000 mouse6 0 raw 0 z 0 touches 0",
                "update 2 key97 00 mouse0 000 mouse6 0 raw 0 z 0 touches 0",
                "update 3 key97 00 mouse0 000 mouse6 0 raw 0 z 0 touches 0",
                "update 4 key97 11 mouse0 000 mouse6 0 raw -1 z 0 touches 0",
                "update 5 key97 00 mouse0 110 mouse6 0 raw 0 z 0 touches 0",
                "update 6 key97 00 mouse0 100 mouse6 1 raw 0 z 0 touches 0",
                "update 7 key97 00 mouse0 111 mouse6 1 raw 0 z 0 touches 2 100,440 7,632 past 'Index out of bounds.'",
                "update 8 key97 00 mouse0 001 mouse6 1 raw 1 z 0 touches 2 100,440 7,632 past 'Index out of bounds.'",
            }),
            frames)
      << run.output;
  EXPECT_EQ((std::vector<std::string>{
                "build 2 loaded Probe/0",
                "index 2 null",
                "index -2 null",
                "by name requested",
                "by name done, loaded Probe/0 Second/1",
                "by index requested",
                "by index done, loaded Probe/0 Second/1 Second/1",
            }),
            LinesOf(run.output, "scene: "))
      << run.output;
  // The refused loads go by build index: they fail without a message.
  EXPECT_EQ(0u, CountOf(run.output, "couldn't be loaded")) << run.output;
}

// The host's finger events, as the probe script sees them frame by frame (touches, mouse buttons 0 to 2
// and the mouse position the touches drive), equal the Python model of the touch table given the same
// events: a finger that moves and then rests, a second one that goes down and lifts in one frame, a
// third that is cancelled, and all three buttons held at once.
TEST(PlayerProcess, ScriptedFingersReachTheScriptsAsTheTouchModelPublishesThem) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  struct Finger {
    int frame;
    const char* phase;
    int finger, x, y;
  };
  const Finger events[] = {
      {1, "began", 0, 100, 200}, {2, "moved", 0, 150, 260}, {2, "began", 1, 500, 100}, {2, "ended", 1, 500, 100},
      {3, "began", 2, 900, 600}, {3, "began", 3, 10, 20},   {4, "moved", 2, 910, 590}, {5, "cancelled", 2, 910, 590},
      {5, "moved", 0, 160, 250}, {6, "ended", 0, 170, 250}, {6, "ended", 3, 10, 20},
  };
  // The game's interface renders two frames of its own before the host's first; the probe runs at least
  // nine updates in all (it quits once its scene loads are done), so the host's frames 0 to 6.
  std::string arguments, scenario = "probe\nscreen 1136 640\nframe\nframe\n";
  for (int frame = 0; frame < 7; ++frame) {
    for (const Finger& e : events) {
      if (e.frame != frame) continue;
      const std::string place = std::to_string(e.finger) + "," + std::to_string(e.x) + "," + std::to_string(e.y);
      arguments += " -event " + std::to_string(frame) + ":touch-" + e.phase + ":" + place;
      // The model's time is unused by the probe's line.
      scenario += "ev " + std::to_string(e.finger) + " " + e.phase + " " + std::to_string(e.x) + " " +
                  std::to_string(e.y) + " " + std::to_string(frame) + "\n";
    }
    scenario += "frame\n";
  }
  std::string script;
  {
    std::ifstream file(std::string(build_paths::kTestsSourceDir) + "/iOS/touch_table_model.py");
    script.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> expected;
  ASSERT_TRUE(python_reference::Run(script, scenario, &expected));
  TemporaryFolder home;
  const RunResult run = RunPlayer(
      "ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 HOME='" + home.Path() + "' " +
          build_paths::kScriptedPlayerExecutable,
      std::string("-data '") + build_paths::kInputSceneDataDir + "' -frames 100000 -unpaced -virtual-clock -batchmode" +
          arguments);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::vector<std::string> seen = LinesOf(run.output, "touch: ");
  ASSERT_GE(seen.size(), expected.size()) << run.output;
  seen.resize(expected.size());
  EXPECT_EQ(expected, seen) << run.output;
}

// A preference the probe stores through the scripts' forms is there for the next run of the player, in
// the same home's store.
TEST(PlayerProcess, APreferenceStoredInOneRunReadsBackInTheNext) {
  TemporaryFolder home;
  std::vector<std::string> seen;
  for (int runIndex = 0; runIndex < 2; ++runIndex) {
    const RunResult run = RunPlayer("ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 HOME='" + home.Path() + "' " +
                                        build_paths::kScriptedPlayerExecutable,
                                    std::string("-data '") + build_paths::kInputSceneDataDir +
                                        "' -frames 100000 -unpaced -virtual-clock -batchmode");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> lines = LinesOf(run.output, "prefs: ");
    seen.insert(seen.end(), lines.begin(), lines.end());
  }
  EXPECT_EQ((std::vector<std::string>{"previous ''", "previous 'run;'"}), seen);
}

// The keyboard probe opens the on-screen keyboard in its first frame, the first of the two the game's
// interface renders before the host's; it rises at the host's first repaint, after that frame's keys went
// to the engine ('h' in the host's frame 0, the scripts' 2). From then on the host's keys type into the
// keyboard's field instead of reaching the scripts' input: "hi" in frame 1, capitalised as a sentence's
// start, and return in frame 2 ends the edit, which the script reads as done with the text kept. Once the
// keyboard is down, 'j' in frame 3 reaches the input again. The keyboard handle's record
// goes with its finalizer, which no collection runs before the process ends.
TEST(PlayerProcess, HostKeysTypeIntoTheOnScreenKeyboardAndScriptsReadTheText) {
  TemporaryFolder home;
  const RunResult run = RunPlayer(
      "ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 HOME='" + home.Path() + "' " +
          build_paths::kScriptedPlayerExecutable,
      std::string("-data '") + build_paths::kKeyboardDataDir +
          "' -frames 5 -unpaced -virtual-clock -batchmode -event 0:key-down:104 -event 0:key-up:104"
          " -event 1:key-down:104 -event 1:key-up:104 -event 1:key-down:105 -event 1:key-up:105"
          " -event 2:key-down:13 -event 3:key-up:13 -event 3:key-down:106");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ((std::vector<std::string>{
                "opened, supported 1",
                "update 0 text '' active 1 done 0 canceled 0 keys 00",
                "update 1 text '' active 1 done 0 canceled 0 keys 00",
                "update 2 text '' active 1 done 0 canceled 0 keys 10",
                "update 3 text 'Hi' active 1 done 0 canceled 0 keys 00",
                "update 4 text 'Hi' active 0 done 1 canceled 0 keys 00",
                "update 5 text 'Hi' active 0 done 1 canceled 0 keys 01",
                "update 6 text 'Hi' active 0 done 1 canceled 0 keys 01",
            }),
            LinesOf(run.output, "keyboard: "))
      << run.output;
}

// A tap on the text field probe's field opens the on-screen keyboard (up from the host's next repaint); the
// host's keys then type into it, capitalised as a sentence's start, and each repaint copies the keyboard's
// text into the field; return ends the edit and the field lets the keyboard go. The probe then selects the
// word under index 7 as a double click does, cuts it into the system copy buffer and pastes it back at the
// start.
TEST(PlayerProcess, HostKeysTypeIntoAGUITextFieldWhoseWordIsCutAndPastedBack) {
  TemporaryFolder home;
  std::string typing;
  for (int code : {104, 101, 108, 108, 111, 32, 119, 111, 114, 108, 100})
    typing += " -event 3:key-down:" + std::to_string(code) + " -event 3:key-up:" + std::to_string(code);
  const RunResult run = RunPlayer(
      "ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 HOME='" + home.Path() + "' " +
          build_paths::kScriptedPlayerExecutable,
      std::string("-data '") + build_paths::kTextFieldDataDir + "' -frames 6 -unpaced -virtual-clock -batchmode -event 1:touch:100,100" +
          typing + " -event 5:key-down:13 -event 5:key-up:13");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ((std::vector<std::string>{
                "repaint 0 text '' keyboard 0",
                "repaint 1 text '' keyboard 0",
                "repaint 2 text '' keyboard 0",
                "repaint 3 text '' keyboard 1",
                "repaint 4 text '' keyboard 1",
                "repaint 5 text 'Hello world' keyboard 1",
                "repaint 6 text 'Hello world' keyboard 1",
                "repaint 7 text 'Hello world' keyboard 0",
                "selected 'world'",
                "cut 1 left 'Hello ' buffer 'world'",
                "pasted 1 text 'worldHello '",
            }),
            LinesOf(run.output, "field: "))
      << run.output;
}

// The GUI probe runs a layout and a repaint pass each frame through the managed begin and end of a pass.
// Its three controls keep their IDs from the layout to the repaint and from frame to frame. Its key
// descriptions parse to the key codes, characters and modifiers worked out by hand from the key table:
// a letter lower-cased, its character cleared under a modifier; keypad keys keep their character;
// navigation and function keys add the function-key flag, return and space clear it; an unknown or empty
// name after a prefix logs and leaves key code 0; an empty text logs nothing. Of its thrown exceptions only
// the exit exception, alone or wrapped once, ends a pass without an error in the log. The default skin is
// the baked built-in one, the same object for both skin modes and the skin in use, its styles made and
// named on first use; loading it logs nothing.
TEST(PlayerProcess, GUIPassesKeepControlIDsParseKeyDescriptionsAndTakeTheExitAsOrderly) {
  TemporaryFolder home;
  const RunResult run = RunPlayer(
      "ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 HOME='" + home.Path() + "' " +
          build_paths::kScriptedPlayerExecutable,
      std::string("-data '") + build_paths::kGUIPassDataDir + "' -frames 6 -unpaced -virtual-clock -batchmode");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::vector<std::string> lines = LinesOf(run.output, "gui: ");
  ASSERT_FALSE(lines.empty()) << run.output;
  EXPECT_EQ(lines[0], "skin 'GameSkin/GameSkin.guiskin' modes same in use yes button 'button'") << run.output;
  EXPECT_EQ(run.output.find("could not be loaded"), std::string::npos) << run.output;
  lines.erase(lines.begin());
  const std::vector<std::string> keys = {
      "key 'a' type 4 code 97 char 97 mods 0",     "key '#a' type 4 code 97 char 0 mods 1",
      "key '#A' type 4 code 97 char 0 mods 1",     "key '^[5]' type 4 code 261 char 53 mods 2",
      "key 'f3' type 4 code 284 char 0 mods 64",   "key 'f15' type 4 code 296 char 0 mods 64",
      "key '&up' type 4 code 273 char 0 mods 68",  "key 'return' type 4 code 13 char 10 mods 0",
      "key '%space' type 4 code 32 char 32 mods 8", "key '[enter]' type 4 code 271 char 10 mods 0",
      "key 'tab' type 4 code 9 char 0 mods 0",     "key 'nosuchkey' type 4 code 0 char 0 mods 0",
      "key '#' type 4 code 0 char 0 mods 1",       "key '' type 4 code 0 char 0 mods 0"};
  ASSERT_GE(lines.size(), keys.size()) << run.output;
  EXPECT_EQ(keys, std::vector<std::string>(lines.begin(), lines.begin() + keys.size())) << run.output;
  EXPECT_NE(run.output.find("Unable to find key name that matches 'nosuchkey'"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Unable to find key name that matches ''"), std::string::npos) << run.output;

  std::vector<std::string> passes, throws;
  for (size_t i = keys.size(); i < lines.size(); ++i)
    (lines[i].rfind("throw ", 0) == 0 ? throws : passes).push_back(lines[i]);
  ASSERT_GE(passes.size(), 12u) << run.output;
  const std::string layoutIDs = passes[0].substr(passes[0].find(" ids "));
  EXPECT_EQ(passes[0].rfind("Layout ids ", 0), 0u) << run.output;
  for (size_t i = 0; i < passes.size(); ++i) {
    EXPECT_EQ(passes[i], std::string(i % 2 == 0 ? "Layout" : "Repaint") + layoutIDs) << "pass " << i;
  }
  EXPECT_EQ(throws, (std::vector<std::string>{"throw exit", "throw exit wrapped once", "throw exit wrapped twice", "throw other"}));
  EXPECT_EQ(run.output.find("ExitGUIException\n"), run.output.find("ExitGUIException\nRethrow as InvalidOperationException: probe wrapped twice inside"))
      << "the exit exception is logged only inside the twice-wrapped one\n" << run.output;
  EXPECT_EQ(run.output.find("probe wrapped once"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("InvalidOperationException: probe wrapped twice\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("InvalidOperationException: probe other"), std::string::npos) << run.output;
}

// The spinner's coroutine handle frees its engine record in its finalizer, which no collection runs
// before the process ends: the sanitizer builds would report that record as leaked, so they do not look
// for leaks in these runs.
const std::string kSpinPlayerEnvironment = "ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 ";

// The spin scene's spinner turns its transform in Update, in each step of its coroutine (the first
// inside Start) and in InvokeRepeating(0.1, 0.25); the pose after the last frame equals what the numpy
// model reaches replaying the same turns in the order they were printed.
TEST(PlayerProcess, TheSpinnerEndsAtThePoseTheModelOfItsTurnsGives) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder home;
  const RunResult run = RunPlayer(kSpinPlayerEnvironment + ("HOME='" + home.Path() + "' ") + build_paths::kScriptedPlayerExecutable,
                                  std::string("-data '") + build_paths::kSpinDataDir + "' -frames 60 -unpaced -virtual-clock");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::string ops;
  std::string lastPose;
  size_t updates = 0, steps = 0, nudges = 0, poses = 0;
  std::vector<double> nudgeTimes;
  for (size_t at = 0; at < run.output.size();) {
    size_t end = run.output.find('\n', at);
    if (end == std::string::npos) end = run.output.size();
    const std::string line = run.output.substr(at, end - at);
    at = end + 1;
    if (line.rfind("spin: op ", 0) == 0) {
      ops += line + "\n";
      updates += line.rfind("spin: op self 0 3 0", 0) == 0;
      steps += line.rfind("spin: op world 2 0 0", 0) == 0;
      nudges += line.rfind("spin: op move", 0) == 0;
    } else if (line.rfind("spin: nudge at ", 0) == 0) {
      nudgeTimes.push_back(std::atof(line.c_str() + 15));
    } else if (line.rfind("spin: pose ", 0) == 0) {
      lastPose = line.substr(11);
      ++poses;
    }
  }
  // A turn each frame (the host's 60 and the two the game's interface renders first), 30 coroutine
  // steps, and a nudge every 0.25 s (to within the frame the delayed call falls due in).
  EXPECT_EQ(62u, poses) << run.output;
  EXPECT_EQ(62u, updates);
  EXPECT_EQ(30u, steps);
  EXPECT_GE(nudges, 3u);
  ASSERT_EQ(nudges, nudgeTimes.size());
  for (size_t i = 1; i < nudgeTimes.size(); ++i) EXPECT_NEAR(0.25, nudgeTimes[i] - nudgeTimes[i - 1], 0.04) << i;

  TemporaryFolder work;
  const std::string opsFile = InFolder(work, "ops.txt");
  FILE* file = std::fopen(opsFile.c_str(), "w");
  ASSERT_NE(nullptr, file);
  std::fputs(ops.c_str(), file);
  std::fclose(file);
  const std::string command = std::string(python_reference::kInterpreter) + " -B '" + build_paths::kTestsSourceDir +
                              "/Player/spin_model.py' < '" + opsFile + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string modelText;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) modelText.append(buffer, n);
  ASSERT_EQ(0, pclose(pipe)) << modelText;
  double model[7] = {}, pose[7] = {};
  ASSERT_EQ(7, std::sscanf(modelText.c_str(), "%lf %lf %lf %lf %lf %lf %lf", &model[0], &model[1], &model[2], &model[3],
                           &model[4], &model[5], &model[6]))
      << modelText;
  ASSERT_EQ(7, std::sscanf(lastPose.c_str(), "%lf %lf %lf %lf %lf %lf %lf", &pose[0], &pose[1], &pose[2], &pose[3], &pose[4],
                           &pose[5], &pose[6]))
      << lastPose;
  // The same rotation up to sign; float32 steps against float64 ones.
  const double sign = (model[3] * pose[3] + model[4] * pose[4] + model[5] * pose[5] + model[6] * pose[6]) < 0 ? -1 : 1;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(model[i], pose[i], 1e-4) << "position " << i << "\n" << lastPose;
  for (int i = 3; i < 7; ++i) EXPECT_NEAR(model[i], sign * pose[i], 1e-4) << "rotation " << i << "\n" << lastPose;
  EXPECT_GT(std::abs(model[6]), 0.0);
}

// The stride scene's Animator walks, runs once its script sets "Speed" by name, jumps on the script's
// trigger and runs again when the jump ends: over 120 frames every frame's state, normalized time and bone
// positions, and the controller behaviour's state entries and the clips' footstep events in their order,
// equal what the numpy model of the clips and the controller's rules gives for the same time steps.
TEST(PlayerProcess, TheStriderWalksRunsAndJumpsAsTheModelOfItsControllerAndClipsDoes) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder home;
  const RunResult run = RunPlayer("HOME='" + home.Path() + "' " + build_paths::kScriptedPlayerExecutable,
                                  std::string("-data '") + build_paths::kStrideDataDir + "' -frames 120 -unpaced -virtual-clock");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::string lines;
  std::vector<std::string> states;
  for (size_t at = 0; at < run.output.size();) {
    size_t end = run.output.find('\n', at);
    if (end == std::string::npos) end = run.output.size();
    const std::string line = run.output.substr(at, end - at);
    at = end + 1;
    if (line.rfind("stride: ", 0) != 0) continue;
    lines += line + "\n";
    if (line.rfind("stride: pose ", 0) == 0) {
      char state[16] = {};
      if (std::sscanf(line.c_str(), "stride: pose %*d %15s", state) == 1 && (states.empty() || states.back() != state))
        states.push_back(state);
    }
  }
  // Every state of the controller, in the order its rules take them.
  EXPECT_EQ((std::vector<std::string>{"Walk", "Run", "Jump", "Run"}), states) << run.output;

  TemporaryFolder work;
  const std::string linesFile = InFolder(work, "stride.txt");
  FILE* file = std::fopen(linesFile.c_str(), "w");
  ASSERT_NE(nullptr, file);
  std::fputs(lines.c_str(), file);
  std::fclose(file);
  const std::string command = std::string(python_reference::kInterpreter) + " -B '" + build_paths::kTestsSourceDir +
                              "/Player/stride_model.py' < '" + linesFile + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string modelText;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) modelText.append(buffer, n);
  EXPECT_EQ(0, pclose(pipe)) << modelText;
  // The two frames of the start-up and the host's 120, the footsteps of the walk's one cycle and the
  // runs' cycles, and an entry per state.
  int frames = 0, footsteps = 0, entries = 0;
  ASSERT_EQ(3, std::sscanf(modelText.c_str(), "ok %d %d %d", &frames, &footsteps, &entries)) << modelText;
  EXPECT_EQ(122, frames);
  EXPECT_GE(footsteps, 4);
  EXPECT_EQ(4, entries);
}

// Scripted fingers drive the mouse over the mouse scene (Content/MouseData): a press, drag and release on
// the left box; a press on the right box (hit through the first camera, as the later camera that covers
// that half clears only depth), a drag onto the left box and the release there; a tap on the GUI texture,
// then a press on empty ground. Each frame's messages are what the per-kind rules of the press and the
// hover give, GUI elements first, then the 3D colliders. Points are from the screen's top left; the
// game's interface renders two frames before the host's first, so the host's frame k is the scripts' k + 2.
// Last, a press on a box whose script destroys its game object from the down message.
TEST(PlayerProcess, ScriptedFingersOverTheBoxesAndTheBadgeSendTheMouseMessagesInOrder) {
  struct Frame {
    const char* events;
    std::vector<std::string> messages;
  };
  const Frame frames[] = {
      {"", {}},
      {"touch-began:0,368,320", {"Left down", "Left enter", "Left over"}},
      {"touch-moved:0,380,330", {"Left drag", "Left over"}},
      {"touch-ended:0,380,330", {"Left up-as-button", "Left up", "Left over"}},
      {"", {"Left over"}},
      {"touch-began:0,768,320", {"Right down", "Left exit", "Right enter", "Right over"}},
      {"touch-moved:0,360,300", {"Right drag", "Right exit", "Left enter", "Left over"}},
      // Released over another object than the pressed one: only the up, to the pressed one.
      {"touch-ended:0,360,300", {"Right up", "Left over"}},
      {"touch-began:0,568,64", {"Badge down", "Badge enter", "Badge over", "Left exit"}},
      {"touch-ended:0,568,64", {"Badge up-as-button", "Badge up", "Badge over"}},
      {"touch-began:0,568,320", {"Badge exit"}},
      {"touch-ended:0,568,320", {}},
      // The fragile box destroys itself in its down message: nothing reaches it after that, neither the
      // enter and over of the same frame nor the release and the pointer's leaving.
      {"touch-began:0,568,520", {"Fragile down, destroyed"}},
      {"touch-ended:0,568,520", {}},
      {"", {}},
  };
  constexpr size_t kInterfaceFrames = 2;
  std::string arguments;
  for (size_t k = 0; k < std::size(frames); ++k)
    if (*frames[k].events != '\0') arguments += " -event " + std::to_string(k) + ":" + frames[k].events;
  TemporaryFolder home;
  const RunResult run = RunPlayer(
      "HOME='" + home.Path() + "' " + build_paths::kScriptedPlayerExecutable,
      std::string("-data '") + build_paths::kMouseDataDir + "' -frames " + std::to_string(std::size(frames)) +
          " -unpaced -virtual-clock -batchmode" + arguments);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The messages of each script frame: the ticker's update line closes a frame.
  std::vector<std::vector<std::string>> seen(1);
  for (const std::string& line : LinesOf(run.output, "mouse: ")) {
    if (line == "update")
      seen.emplace_back();
    else
      seen.back().push_back(line);
  }
  ASSERT_GE(seen.size(), kInterfaceFrames + std::size(frames)) << run.output;
  for (size_t k = 0; k < kInterfaceFrames; ++k) EXPECT_EQ(std::vector<std::string>{}, seen[k]) << "interface frame " << k;
  for (size_t k = 0; k < std::size(frames); ++k)
    EXPECT_EQ(frames[k].messages, seen[kInterfaceFrames + k]) << "host frame " << k << "\n" << run.output;
}

// The event scene (Content/EventData) driven by scripted fingers and keys through the standalone input
// module. A finger tapped on Button: enter, down, potential drag, then up, click and exit as it lifts; the
// mouse, left there by the finger, hovers over Button once no finger is down. Mouse button 0 (key 323)
// pressed three times, 7 and then 12 frames apart at 30 frames a second: presses less than 0.3 s apart
// count 2, the others 1. Key 'd' (the horizontal axis's positive key) held for 24 frames moves the
// selection (Button, the event system's first) right at the press, in the first frame more than the
// repeat delay of 0.5 s later, then in each first frame more than 0.1 s after the last move; the frames
// come from the clock's times, as the module reads them. Return and Escape in one frame: submit before
// cancel. A finger pressed on Button, moved 4 pixels (no drag), then to 5 pixels from its press (the drag
// threshold: the drag starts), then onto Target and lifted there: Button's exit and Target's enter as it
// crosses, up to Button, the drop to Target, the drag's end to Button and the exit of Target; once the
// finger is gone the mouse follows from Button to Target.
TEST(PlayerProcess, TheEventScenesHandlersGetTheStandaloneModulesSequencesCountsDragsAndRepeats) {
  struct Step {
    int frame;
    const char* event;
  };
  const Step steps[] = {
      {1, "touch-began:0,200,440"}, {2, "touch-ended:0,200,440"}, {4, "key-down:323"},  {5, "key-up:323"},
      {11, "key-down:323"},         {12, "key-up:323"},           {23, "key-down:323"}, {24, "key-up:323"},
      {26, "key-down:100"},         {50, "key-up:100"},           {52, "key-down:13"},  {52, "key-down:27"},
      {53, "key-up:13"},            {53, "key-up:27"},            {55, "touch-began:0,200,440"},
      {56, "touch-moved:0,204,440"}, {57, "touch-moved:0,203,444"}, {58, "touch-moved:0,600,440"},
      {59, "touch-ended:0,600,440"},
  };
  constexpr int kHostFrames = 64;
  constexpr int kMovePress = 26, kMoveRelease = 50;
  std::map<int, std::vector<std::string>> expected = {
      {1, {"Button enter", "Button down", "Button init-drag"}},
      {2, {"Button up", "Button click 1", "Button exit"}},
      {3, {"Button enter"}},
      {4, {"Button down", "Button init-drag"}},
      {5, {"Button up", "Button click 1"}},
      {11, {"Button down", "Button init-drag"}},
      {12, {"Button up", "Button click 2"}},
      {23, {"Button down", "Button init-drag"}},
      {24, {"Button up", "Button click 1"}},
      {52, {"Button submit", "Button cancel"}},
      {55, {"Button enter", "Button down", "Button init-drag"}},
      {57, {"Button begin-drag", "Button drag"}},
      {58, {"Button exit", "Target enter", "Button drag"}},
      {59, {"Button up", "Target drop", "Button end-drag", "Target exit"}},
      {60, {"Button exit", "Target enter"}},
  };
  std::string arguments;
  for (const Step& step : steps) arguments += " -event " + std::to_string(step.frame) + ":" + step.event;
  TemporaryFolder home;
  const RunResult run = RunPlayer(
      "HOME='" + home.Path() + "' " + build_paths::kScriptedPlayerExecutable,
      std::string("-data '") + build_paths::kEventDataDir + "' -frames " + std::to_string(kHostFrames) +
          " -unpaced -virtual-clock -batchmode" + arguments);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The clock's lines give each frame number's time; the first is the scripts' first frame, two before
  // the host's first.
  std::map<int, double> times;
  std::map<int, std::vector<std::string>> seen;
  int firstFrame = -1;
  for (const std::string& line : LinesOf(run.output, "ui: ")) {
    int frame = 0;
    double time = 0;
    if (std::sscanf(line.c_str(), "frame %d time %lf", &frame, &time) == 2) {
      if (firstFrame < 0) firstFrame = frame;
      times[frame] = time;
      continue;
    }
    const size_t space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << line;
    seen[std::atoi(line.c_str())].push_back(line.substr(space + 1));
  }
  ASSERT_GE(firstFrame, 0) << run.output;
  const int hostZero = firstFrame + 2;
  ASSERT_GE(times.size(), static_cast<size_t>(kHostFrames)) << run.output;
  ASSERT_NEAR(times[hostZero + 11] - times[hostZero + 10], 1.0 / 30.0, 1e-6) << "the table's press gaps assume 30 frames a second";
  // The repeat rule on the frames' times, the direction unchanged while the key is held; the module's
  // times and its wait (the repeat delay, or 1 over 10 actions a second) are single floats.
  float last = static_cast<float>(times.at(hostZero + kMovePress));
  int moves = 1;
  expected[kMovePress].push_back("Button move 2");
  for (int k = kMovePress + 1; k < kMoveRelease; ++k) {
    const float t = static_cast<float>(times.at(hostZero + k));
    const float wait = moves == 1 ? 0.5f : 1.0f / 10.0f;
    if (t > last + wait) {
      expected[k].push_back("Button move 2");
      last = t;
      ++moves;
    }
  }
  EXPECT_GE(moves, 3);
  // Before the host's first frame only the first selection is made, when the module becomes active.
  std::vector<std::string> before;
  std::map<int, std::vector<std::string>> byHostFrame;
  for (const auto& [frame, events] : seen) {
    if (frame < hostZero)
      before.insert(before.end(), events.begin(), events.end());
    else
      byHostFrame[frame - hostZero] = events;
  }
  EXPECT_EQ(std::vector<std::string>{"Button select"}, before) << run.output;
  EXPECT_EQ(expected, byHostFrame) << run.output;
}

// The physics scene's scripts through the scripted player: the ray cast onto the turned crate gives the
// point, normal and distance of the numpy model of the scene's boxes; the impulse gives the puck J/m;
// each side of the faller's landing reads the other's transform and the relative velocity (the other
// side's velocity minus its own, as the step leaves them); the 2D cast names the glider's body and
// transform, and once the body is destroyed the kept record and a new cast name only the wing.
TEST(PlayerProcess, ThePhysicsScenesScriptsCastPushAndCollideAsTheModelSays) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder home;
  const RunResult run = RunPlayer("HOME='" + home.Path() + "' " + build_paths::kScriptedPlayerExecutable,
                                  std::string("-data '") + build_paths::kPhysicsDataDir + "' -frames 60 -unpaced -virtual-clock");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::string rayLine, impulseLine, fallerContact, groundContact, velocityAfterContact;
  std::vector<std::string> casts;
  float fastestFall = 0.0f;
  for (size_t at = 0; at < run.output.size();) {
    size_t end = run.output.find('\n', at);
    if (end == std::string::npos) end = run.output.size();
    const std::string line = run.output.substr(at, end - at);
    at = end + 1;
    if (line.rfind("phys: ray ", 0) == 0) rayLine = line;
    if (line.rfind("phys: impulse velocity ", 0) == 0) impulseLine = line;
    if (line.rfind("phys: cast ", 0) == 0) casts.push_back(line);
    if (line.rfind("phys: contact Faller met ", 0) == 0 && fallerContact.empty()) fallerContact = line;
    if (line.rfind("phys: contact Ground met ", 0) == 0 && groundContact.empty()) groundContact = line;
    float vx = 0, vy = 0, vz = 0;
    if (std::sscanf(line.c_str(), "phys: fixed Faller velocity %f %f %f", &vx, &vy, &vz) == 3) {
      if (fallerContact.empty()) fastestFall = std::min(fastestFall, vy);
      else if (velocityAfterContact.empty()) velocityAfterContact = line;
    }
  }

  // The ray against the numpy model of the crate (a unit box at (1, 0.5, 2) turned 30 degrees about y)
  // over the ground (20 x 1 x 20, its top face at y = 0), as the scene describes them.
  float ray[6] = {};
  ASSERT_EQ(6, std::sscanf(rayLine.c_str(), "phys: ray %f %f %f along %f %f %f", &ray[0], &ray[1], &ray[2], &ray[3], &ray[4], &ray[5]))
      << run.output;
  std::string modelArguments = std::string("-B '") + build_paths::kTestsSourceDir +
                               "/EngineApi/ray_box_model.py' 1 0.5 2 0.5 0.5 0.5 0 0.258819045 0 0.965925826 0 -0.5 0 10 0.5 10";
  for (float value : ray) {
    char word[32];
    std::snprintf(word, sizeof(word), " %.9g", value);
    modelArguments += word;
  }
  const RunResult modelRun = RunPlayer(python_reference::kInterpreter, modelArguments);
  ASSERT_EQ(0, modelRun.exitCode) << modelRun.output;
  const std::string& modelText = modelRun.output;
  char modelName[32] = {}, hitName[32] = {};
  double model[7] = {};
  ASSERT_EQ(8, std::sscanf(modelText.c_str(), "%31s %lf %lf %lf %lf %lf %lf %lf", modelName, &model[0], &model[1], &model[2],
                           &model[3], &model[4], &model[5], &model[6]))
      << modelText;
  int hitFound = 0;
  double hit[7] = {};
  ASSERT_EQ(9, std::sscanf(rayLine.c_str(),
                           "phys: ray %*f %*f %*f along %*f %*f %*f hit %d collider %31s point %lf %lf %lf normal %lf %lf %lf "
                           "distance %lf",
                           &hitFound, hitName, &hit[0], &hit[1], &hit[2], &hit[3], &hit[4], &hit[5], &hit[6]))
      << run.output;
  EXPECT_EQ(1, hitFound);
  EXPECT_STREQ("box", modelName);
  EXPECT_STREQ("Crate", hitName);
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(model[i], hit[i], 1e-5) << i << "\n" << rayLine << "\n" << modelText;

  // J = (1.5, 0, -2) on m = 2.5, without gravity or drag.
  float v[3] = {};
  ASSERT_EQ(3, std::sscanf(impulseLine.c_str(), "phys: impulse velocity %f %f %f", &v[0], &v[1], &v[2])) << run.output;
  EXPECT_NEAR(1.5 / 2.5, v[0], 1e-6);
  EXPECT_NEAR(0.0, v[1], 1e-6);
  EXPECT_NEAR(-2.0 / 2.5, v[2], 1e-6);

  // The faller dropped 1 m before it landed (about 4.4 m/s), and the ground has no body of its own.
  EXPECT_LT(fastestFall, -4.0f) << run.output;
  float faller[3] = {}, ground[3] = {}, after[3] = {};
  ASSERT_EQ(3, std::sscanf(fallerContact.c_str(), "phys: contact Faller met Ground relative %f %f %f", &faller[0], &faller[1], &faller[2]))
      << run.output;
  ASSERT_EQ(3, std::sscanf(groundContact.c_str(), "phys: contact Ground met Faller relative %f %f %f", &ground[0], &ground[1], &ground[2]))
      << run.output;
  ASSERT_EQ(3, std::sscanf(velocityAfterContact.c_str(), "phys: fixed Faller velocity %f %f %f", &after[0], &after[1], &after[2]))
      << run.output;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(-after[i], faller[i]) << i << "\n" << fallerContact << "\n" << velocityAfterContact;
    EXPECT_FLOAT_EQ(after[i], ground[i]) << i << "\n" << groundContact;
  }

  // The wing's box spans y 8.5 to 9.5 above the cast's origin (3, 0).
  EXPECT_EQ((std::vector<std::string>{"phys: cast alive rigidbody Glider transform Glider point 3 8.5",
                                      "phys: cast kept rigidbody null transform Wing point 3 8.5",
                                      "phys: cast dead rigidbody null transform Wing point 3 8.5"}),
            casts)
      << run.output;
}

// A throw three calls deep in a script, wrapped in the engine's exception on its way out: the engine
// assembly's stack-trace utility gives the innermost exception's message and the exact frames of the
// chain and of the current stack; post-processing leaves no empty line.
TEST(PlayerProcess, AThreeDeepThrowGivesItsStackText) {
  TemporaryFolder home;
  const RunResult run = RunPlayer(kSpinPlayerEnvironment + ("HOME='" + home.Path() + "' ") + build_paths::kScriptedPlayerExecutable,
                                  std::string("-data '") + build_paths::kSpinDataDir + "' -frames 2 -unpaced -virtual-clock");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::vector<std::string> message, stack, stripped;
  for (size_t at = 0; at < run.output.size();) {
    size_t end = run.output.find('\n', at);
    if (end == std::string::npos) end = run.output.size();
    const std::string line = run.output.substr(at, end - at);
    at = end + 1;
    for (auto [label, lines] : {std::pair{"trace: message|", &message}, std::pair{"trace: stack|", &stack},
                                std::pair{"trace: stripped|", &stripped}})
      if (line.rfind(label, 0) == 0) lines->push_back(line.substr(std::string(label).size()));
  }
  EXPECT_EQ((std::vector<std::string>{"InvalidOperationException: three deep"}), message) << run.output;
  // Every managed frame from the raise out, the start-up message that called the thrower included: the
  // inner exception's, the rethrow line, the outer one's (raised in Middle), then the current stack of
  // the call that asked for the text; the text ends with its line terminator. Relay, which ends by
  // calling Outer, keeps its frame.
  const std::vector<std::string> table = {
      "Match.Thrower:Inner()",  "Match.Thrower:Middle()", "Match.Thrower:Outer()", "Match.Thrower:Relay()",
      "Match.Thrower:Run()",    "Match.Spinner:Start()",  "",
      "Rethrow as OrvexException: wrapped",
      "Match.Thrower:Middle()", "Match.Thrower:Outer()",  "Match.Thrower:Relay()", "Match.Thrower:Run()",
      "Match.Spinner:Start()",
      "",
      "Match.Thrower:Run()",    "Match.Spinner:Start()",  ""};
  EXPECT_EQ(table, stack) << run.output;
  // Post-processing drops the empty lines; the text still ends with its line terminator.
  std::vector<std::string> kept;
  for (const std::string& line : table)
    if (!line.empty()) kept.push_back(line);
  kept.push_back("");
  EXPECT_EQ(kept, stripped) << run.output;
}

// Every data folder the build bakes ships the built-in resources its runs ask for: neither player, drawing
// through OpenGL ES or in a batch session, reports one missing.
TEST(PlayerProcess, NoRunOfABakedDataFolderMissesABuiltinResource) {
  struct Folder {
    const char* player;
    const char* data;
  };
  const Folder folders[] = {
      {build_paths::kPlayerExecutable, build_paths::kTestDataDir},
      {build_paths::kPlayerExecutable, build_paths::kSceneDataDir},
      {build_paths::kPlayerExecutable, build_paths::kLitDataDir},
      {build_paths::kPlayerExecutable, build_paths::kSkyboxDataDir},
      {build_paths::kPlayerExecutable, build_paths::kBakedDataDir},
      {build_paths::kScriptedPlayerExecutable, build_paths::kScriptDataDir},
      {build_paths::kScriptedPlayerExecutable, build_paths::kBindingDataDir},
      {build_paths::kScriptedPlayerExecutable, build_paths::kInputSceneDataDir},
      {build_paths::kScriptedPlayerExecutable, build_paths::kSpinDataDir},
      {build_paths::kScriptedPlayerExecutable, build_paths::kStrideDataDir},
      {build_paths::kScriptedPlayerExecutable, build_paths::kFieldDataDir},
      {build_paths::kScriptedPlayerExecutable, build_paths::kKeyboardDataDir},
      {build_paths::kScriptedPlayerExecutable, build_paths::kMouseDataDir},
      {build_paths::kScriptedPlayerExecutable, build_paths::kEventDataDir},
  };
  for (const Folder& folder : folders) {
    for (const char* mode : {"", " -batchmode"}) {
      TemporaryFolder home;
      const RunResult run = RunPlayer(kSpinPlayerEnvironment + "HOME='" + home.Path() + "' " + folder.player,
                                      std::string("-data '") + folder.data + "' -frames 3 -unpaced -virtual-clock" + mode);
      EXPECT_EQ(run.exitCode, 0) << folder.data << mode << "\n" << run.output;
      EXPECT_EQ(CountOf(run.output, kStartupLine), 1u) << folder.data << mode << "\n" << run.output;
      EXPECT_EQ(CountOf(run.output, "could not be loaded from the resource file"), 0u)
          << folder.data << mode << "\n" << run.output;
      // Nor does a start without a screen hand scripts an empty display list, which raises.
      EXPECT_EQ(CountOf(run.output, "IndexOutOfRangeException"), 0u) << folder.data << mode << "\n" << run.output;
    }
  }
}

namespace {

// The processors a child pinned to the first `count` the machine has may use: a taskset list.
std::string FirstProcessors(int count) { return "0-" + std::to_string(count - 1); }

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> LinesStartingWith(const std::string& output, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  return lines;
}

}  // namespace

// The player starts one job worker per processor it may run on but the main thread's, with the graphics
// device, and stops them when it quits. Pinned to two processors (one worker) and to five (four), it
// draws the lit scene and the physics scene to the same pixels, and the physics scene's scripts print the
// same casts, contacts and velocities: the culling, shadow, sorting and physics work the workers share
// out lands as it does on one.
TEST(PlayerProcess, OneAndFourJobWorkersDrawTheSameFramesAndLogTheSamePhysics) {
  ASSERT_GE(sysconf(_SC_NPROCESSORS_ONLN), 5) << "the four-worker run needs five processors";
  struct Scene {
    const char* name;
    std::string player;
    const char* data;
    const char* frames;
  };
  const Scene scenes[] = {
      {"lit", build_paths::kPlayerExecutable, build_paths::kLitDataDir, "-frames 3 -unpaced -screen 64x64"},
      {"physics", build_paths::kScriptedPlayerExecutable, build_paths::kPhysicsDataDir,
       "-frames 60 -unpaced -virtual-clock -screen 64x64"},
  };
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    std::string frames[2];
    std::vector<std::string> physics[2];
    for (int run = 0; run < 2; ++run) {
      TemporaryFolder home;
      const std::string shot = InFolder(home, "frame.png");
      const RunResult result =
          RunPlayer(kSpinPlayerEnvironment + "HOME='" + home.Path() + "' taskset -c " + FirstProcessors(run == 0 ? 2 : 5) + " " + scene.player,
                    std::string("-data '") + scene.data + "' " + scene.frames + " -screenshot '" + shot + "'");
      ASSERT_EQ(result.exitCode, 0) << result.output;
      frames[run] = FileBytes(shot);
      physics[run] = LinesStartingWith(result.output, "phys: ");
    }
    EXPECT_FALSE(frames[0].empty());
    EXPECT_TRUE(frames[0] == frames[1]) << "the frames differ";
    EXPECT_EQ(physics[0], physics[1]);
    if (std::string(scene.name) == "physics") {
      EXPECT_GT(physics[0].size(), 60u);
    }
  }
}
