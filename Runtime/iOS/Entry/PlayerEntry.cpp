#include "Runtime/iOS/Entry/PlayerEntry.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <filesystem>

#include "Platform/Kit/DataAsset.h"
#include "Runtime/CloudServices/CloudDeviceQueries.h"
#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Logging/CommandLine.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/SystemLanguage.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/iOS/AssetCatalogFileSystem.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"
#include "Runtime/iOS/Glue/SystemInformation.h"
#include "Runtime/iOS/Glue/TouchInput.h"

namespace {

bool s_RuntimeInitialized = false;
bool s_CleanedUp = false;
// The program as the command line named it: the managed runtime's first argument.
const char* s_ProgramPath = nullptr;
PlatformStartupHooks s_Hooks{};
ManagedRuntimeHooks s_RuntimeHooks{};

bool Fatal(const char* line) {
  ConsolePrintf("   %s\n", line);
  return false;
}

}  // namespace

void SetPlatformStartupHooks(const PlatformStartupHooks& hooks) { s_Hooks = hooks; }
void SetManagedRuntimeHooks(const ManagedRuntimeHooks& hooks) { s_RuntimeHooks = hooks; }

void OrvexInitRuntime(int argc, const char* const* argv) {
  if (!s_RuntimeInitialized) {
    InitializeMainThreadMemory();
    RuntimeInitialize();
    s_RuntimeInitialized = true;
  }
  SetupCommandLine(argc, argv);
  if (argc > 0) s_ProgramPath = argv[0];
}

namespace {

// The system's language from the locale the process runs in ("en_GB.UTF-8" is the tag "en-GB").
std::string SystemLanguageCode() {
  const char* locale = std::getenv("LANG");
  std::string tag = locale != nullptr ? locale : "";
  tag = tag.substr(0, tag.find('.'));
  for (char& c : tag)
    if (c == '_') c = '-';
  return std::string(SystemLanguageToCode(MapLanguageTagToCode(tag.c_str())).c_str());
}

// What the cloud services and the hardware survey ask of the device.
void InstallCloudDeviceQueries() {
  CloudDeviceQueries queries;
  queries.uniqueIdentifier = +[] { return std::string(GetDeviceUniqueIdentifier().c_str()); };
  queries.deviceModel = +[] { return std::string(GetDeviceModel().c_str()); };
  queries.operatingSystemDescription = +[] { return std::string(GetOperatingSystemDescription().c_str()); };
  queries.processorArchitecture = +[] { return std::string(GetProcessorArchitectureName().c_str()); };
  queries.systemLanguageCode = &SystemLanguageCode;
  SetCloudDeviceQueries(queries);
}

}  // namespace

bool OrvexInitApplicationNoGraphics(const char* bundlePath, const char* dataFolder) {
  s_CleanedUp = false;
  InstallCloudDeviceQueries();
  const EngineString data = dataFolder != nullptr ? EngineString(dataFolder) : EngineString(bundlePath) + "/Data";
  const EngineString managed = data + "/Managed";
  if (std::filesystem::exists((managed + "/Metadata/global-metadata.dat").c_str())) {
    const char* const runtimeArguments[] = {s_ProgramPath != nullptr ? s_ProgramPath : bundlePath};
    if (s_RuntimeHooks.start == nullptr || !s_RuntimeHooks.start(managed.c_str(), managed.c_str(), 1, runtimeArguments))
      return Fatal("Travik intialization failed");
  } else {
    std::printf("No managed metadata in %s: scripts will not run\n", managed.c_str());
  }
  // The asset catalog's data sets are files of the bundle's "DataAssets" folder.
  KitSetDataAssetFolder((EngineString(bundlePath) + "/DataAssets").c_str());
  MountAssetCatalogFileSystem();
  if (!PlayerInitEngineNoGraphics(data.c_str(), bundlePath)) return Fatal("engine intialization failed");
  if (const PlayerSettings* settings = GetPlayerSettingsPtr()) {
    ScreenManager& screen = GetScreenManager();
    screen.EnableOrientationsFromPlayerSettings();
    if (settings->defaultScreenOrientation == kDefaultOrientationAutoRotation)
      screen.RequestOrientation(kAutoRotation);
    else
      screen.ApplyDefaultOrientation(settings->defaultScreenOrientation);
  }
  return true;
}

bool OrvexInitApplicationGraphics() {
  // A batch session draws nothing: the null device stands in.
  GfxDevice* device = IsInteractiveSession() ? InitializeGfxDevice(0) : InitializeNullGfxDevice();
  if (device == nullptr) return Fatal("gfx device intialization failed");
  if (s_Hooks.gfxInited != nullptr) s_Hooks.gfxInited();
  if (!PlayerInitEngineGraphics()) return Fatal("gfx intialization failed");
  if (s_Hooks.startMotionUpdates != nullptr) s_Hooks.startMotionUpdates();
  ResetTouchInput();
  return true;
}

void OrvexLoadFirstScene() {
  LoadFirstScene();
  if (HasGfxDevice()) GetGfxDevice().GetFrameStats().ResetFrame();
}

void OrvexCleanup() {
  if (s_CleanedUp) return;
  s_CleanedUp = true;
  PlayerCleanup(true);
  // The touches' records are the platform's: the table lets them go with the player.
  ShutdownInput();
}

void OrvexPlayerLoop() { OrvexRunPlayerLoopFrame(false); }

void OrvexRunPlayerLoopFrame(bool) {
  PlayerLoop();
  const InputManager* input = GetInputManagerPtr();
  if (input == nullptr || !input->quitRequested) return;
  OrvexCleanup();
  if (s_Hooks.runQuitHandler != nullptr) s_Hooks.runQuitHandler();
}

void OrvexShutdownRuntime() {
  if (!s_RuntimeInitialized) return;
  UnmountAssetCatalogFileSystem();
  RuntimeCleanup();
  GetMemoryManager().FrameMaintenance(true);
  CleanupThreadMemory();
  s_RuntimeInitialized = false;
}
