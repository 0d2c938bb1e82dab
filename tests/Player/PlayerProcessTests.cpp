// orvex-player started as a separate process on headless data folders: the baked one, one written by the
// independent Python writers, and one without the global managers file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/PythonReference.h"
#include "BuildPaths.h"

namespace {

struct RunResult {
  int exitCode = -1;
  std::string output;
};

RunResult RunPlayer(const std::string& arguments) {
  RunResult result;
  std::string command = std::string(build_paths::kPlayerExecutable) + " ";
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

constexpr const char* kStartupLine = "Initialize engine version: 5.3.5z7";
constexpr const char* kQuittingLine = "No GlobalGameManagers file was found, quitting player!\n";

TEST(PlayerProcess, RunsFramesOnTheBakedDataFolderAndQuitsCleanly) {
  const RunResult run = RunPlayer(std::string("-data '") + build_paths::kTestDataDir + "' -frames 5 -unpaced");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(CountOf(run.output, kStartupLine), 1u) << run.output;
  EXPECT_EQ(run.output.find("rror"), std::string::npos) << run.output;
}

TEST(PlayerProcess, LoadsTheFirstSceneOfTheSceneDataFolder) {
  // "level0" and its shared assets load through the preload thread before the first frame; replacing
  // the empty start-up scene prints the unload line once.
  const RunResult run = RunPlayer(std::string("-data '") + build_paths::kSceneDataDir + "' -frames 5 -unpaced");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(CountOf(run.output, "UnloadTime: "), 1u) << run.output;
  EXPECT_EQ(run.output.find("rror"), std::string::npos) << run.output;
}

TEST(PlayerProcess, AScriptedQuitEndsTheRunBeforeItsFrameCount) {
  // A paced run of many frames would take seconds; the quit event makes it end after two.
  const RunResult run = RunPlayer(std::string("-data '") + build_paths::kTestDataDir +
                                  "' -frames 100000 -event 0:resign -event 1:activate -event 2:quit");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(CountOf(run.output, kStartupLine), 1u) << run.output;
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
