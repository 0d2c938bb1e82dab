// The first start-up phase against the managed runtime's start: a runtime that refuses, and none
// installed, both end the phase with its one fatal line before the engine's phase begins. The data
// folder holds managed metadata and nothing else, so an engine phase that ran after the failure would
// print its own lines (no global managers file) and be seen. The second phase, in a fresh process on the
// baked data folder, runs the platform's steps in their order.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Camera/CameraTestSupport.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/iOS/AssetCatalogFileSystem.h"
#include "Runtime/iOS/Entry/PlayerEntry.h"
#include "tests/Common/TestChildJob.h"

namespace {

struct RuntimeStartCall {
  std::string managedFolder;
  std::string dataFolder;
  std::vector<std::string> arguments;
};
std::vector<RuntimeStartCall> gStartCalls;

bool RefuseToStart(const char* managedFolder, const char* dataFolder, int argc, const char* const* argv) {
  gStartCalls.push_back({managedFolder, dataFolder, std::vector<std::string>(argv, argv + argc)});
  return false;
}

TEST(PlayerEntry, TheFirstPhaseFailsWhenTheManagedRuntimeDoesNotStart) {
  TemporaryFolder bundle;
  ASSERT_TRUE(bundle.IsValid());
  const std::string managed = bundle / "Data/Managed";
  std::filesystem::create_directories(managed + "/Metadata");
  std::ofstream(managed + "/Metadata/global-metadata.dat") << "metadata";

  struct Case {
    const char* name;
    ManagedRuntimeHooks hooks;
    size_t startCalls;
  };
  const Case cases[] = {
      {"the runtime refuses", {&RefuseToStart}, 1},
      {"no runtime installed", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gStartCalls.clear();
    SetManagedRuntimeHooks(c.hooks);
    bool started = true;
    std::string printed;
    {
      LogCapture log;
      started = OrvexInitApplicationNoGraphics(bundle.Path().c_str());
      printed = log.All();
    }
    SetManagedRuntimeHooks({});
    EXPECT_FALSE(started);
    EXPECT_EQ(printed, "   Travik intialization failed\n");
    ASSERT_EQ(gStartCalls.size(), c.startCalls);
    if (c.startCalls == 0) continue;
    // The managed folder is both the configuration and the metadata folder; no command line was stored
    // in this process, so the bundle stands for the program.
    EXPECT_EQ(gStartCalls[0].managedFolder, managed);
    EXPECT_EQ(gStartCalls[0].dataFolder, managed);
    EXPECT_EQ(gStartCalls[0].arguments, std::vector<std::string>{bundle.Path()});
  }
}

// The platform's steps of the graphics phase as they ran: the graphics-ready callback, then the motion
// updates' start, which must find the engine's graphics up.
std::string gGraphicsSteps;

// Exit codes name what went wrong: 10 a phase failed, 11 the steps ran otherwise.
int GraphicsPhaseJob(const char* dataFolder) {
  const char* const arguments[] = {"orvex-player", "-batchmode"};
  OrvexInitRuntime(2, arguments);
  SetScreenManagerFactory([]() -> ScreenManager* { return new camera_test::FixedScreen(64, 64); });
  PlatformStartupHooks hooks;
  hooks.gfxInited = [] { gGraphicsSteps += "gfx;"; };
  hooks.startMotionUpdates = [] { gGraphicsSteps += IsEngineGraphicsInitialized() ? "motion;" : "motion early;"; };
  SetPlatformStartupHooks(hooks);
  if (!OrvexInitApplicationNoGraphics(dataFolder, dataFolder) || !OrvexInitApplicationGraphics()) return 10;
  std::printf("%s\n", gGraphicsSteps.c_str());
  const int status = gGraphicsSteps == "gfx;motion;" ? 0 : 11;
  OrvexCleanup();
  return status;
}
const bool gGraphicsJobRegistered = RegisterTestChildJob("graphics-phase", &GraphicsPhaseJob);

TEST(PlayerEntry, TheGraphicsPhaseStartsTheMotionUpdatesOnceTheEnginesGraphicsAreUp) {
  ASSERT_TRUE(gGraphicsJobRegistered);
  std::string error;
  EXPECT_EQ(RunTestChildJob("graphics-phase", build_paths::kTestDataDir, &error), 0) << error;
}

// The first phase mounts "res:" over the bundle's "DataAssets" folder; the runtime's shut-down takes it
// away again. Exit codes: 10 the phase failed, 12 not mounted, 13 the set read wrongly, 14 still mounted.
int CatalogMountJob(const char* bundle) {
  const char* const arguments[] = {"orvex-player", "-batchmode"};
  OrvexInitRuntime(2, arguments);
  SetScreenManagerFactory([]() -> ScreenManager* { return new camera_test::FixedScreen(64, 64); });
  if (!OrvexInitApplicationNoGraphics(bundle, build_paths::kTestDataDir)) return 10;
  AssetCatalogFileSystemHandler* handler = GetAssetCatalogFileSystem();
  if (handler == nullptr || GetFileSystem().FindHandlerForPath("res:greeting") != handler) return 12;
  std::string text;
  {
    FileAccessor file;
    char buffer[64] = {};
    uint64_t got = 0;
    if (!file.OpenPath("res://greeting", kFileOpenRead, 0) || !file.Read(sizeof buffer, buffer, got)) return 13;
    text.assign(buffer, got);
  }
  std::printf("%s\n", text.c_str());
  if (text != "hello from the catalog") return 13;
  OrvexCleanup();
  OrvexShutdownRuntime();
  return GetAssetCatalogFileSystem() == nullptr ? 0 : 14;
}
const bool gCatalogJobRegistered = RegisterTestChildJob("catalog-mount", &CatalogMountJob);

TEST(PlayerEntry, TheFirstPhaseMountsTheAssetCatalogOfTheBundle) {
  ASSERT_TRUE(gCatalogJobRegistered);
  TemporaryFolder bundle;
  ASSERT_TRUE(bundle.IsValid());
  std::filesystem::create_directories(bundle / "DataAssets");
  std::ofstream(bundle / "DataAssets/greeting") << "hello from the catalog";
  std::string error;
  EXPECT_EQ(RunTestChildJob("catalog-mount", bundle.Path(), &error), 0) << error;
}

}  // namespace
