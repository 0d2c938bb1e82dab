// The player's entry point on the headless host: brings the runtime and the engine up in their two
// phases on the data folder, runs the player loop once per display-link tick until the host is asked to
// quit (or for the number of frames the command line gives), then shuts down in reverse.
#include <cstdio>
#include <filesystem>

#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/HostGLContext.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Logging/CommandLine.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Platform/Host/HeadlessScreenCapture.h"
#include "Platform/Host/HeadlessScreenManager.h"
#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/iOS/ApplicationInfo.h"
#include "Runtime/iOS/InputGlueStandIn.h"
#include "Runtime/iOS/PlayerGlueSeam.h"

namespace {

ScreenManager* MakeHeadlessScreenManager() { return new HeadlessScreenManager(*GetHeadlessHost()); }

void FollowTargetFrameRate(int32_t rate) { GetHeadlessHost()->SetTargetFrameRate(rate); }

// The platform's graphics start-up: an interactive session renders through OpenGL ES 3 on the host's
// GL context kit (the display is the kit's framebuffer of the screen's size); a batch session has no
// graphics, and the null device stands in.
GfxDevice* StartGraphics(const HostConfig& config) {
  if (!IsInteractiveSession()) return InitializeNullGfxDevice();
  InstallHostGLESContextHooks(config.screenWidth, config.screenHeight, config.glDesktopCore);
  InstallGLESBackEndHooks();
  SetPlatformRenderingSelection(3);
  return InitializeGfxDevice(0);
}

// The headless host shows nothing; a capture asked for this frame is taken before the frame ends.
void Present(const PlayerLoopTimings&) {
  if (IsScreenshotRequested()) CapturePendingScreenshot();
}

// Both phases, the platform's orientation set-up in between, then the first scene.
bool StartPlayer(const EngineString& dataFolder, const EngineString& applicationFolder, const HostConfig& config) {
  if (!PlayerInitEngineNoGraphics(dataFolder.c_str(), applicationFolder.c_str())) return false;
  if (const PlayerSettings* settings = GetPlayerSettingsPtr()) {
    ScreenManager& screen = GetScreenManager();
    screen.EnableOrientationsFromPlayerSettings();
    if (settings->defaultScreenOrientation == kDefaultOrientationAutoRotation)
      screen.RequestOrientation(kAutoRotation);
    else
      screen.ApplyDefaultOrientation(settings->defaultScreenOrientation);
  }
  if (StartGraphics(config) == nullptr) {
    ConsolePrintf("gfx device intialization failed\n");
    return false;
  }
  if (!PlayerInitEngineGraphics()) return false;
  if (TimeManager* time = GetTimeManagerPtr()) time->SetClock(&HeadlessHost::CurrentHostTime);
  LoadFirstScene();
  return true;
}

// Activation changes the player's focus; test input goes where the platform's input would.
void DeliverHostEvent(const HostScriptedEvent& event) {
  switch (event.event) {
    case HostEvent::kActivate:
    case HostEvent::kResign:
      SetPlayerFocus(event.event == HostEvent::kActivate);
      break;
    case HostEvent::kKeyDown:
    case HostEvent::kKeyUp:
      if (InputManager* input = GetInputManagerPtr()) input->SetKeyState(event.key, event.event == HostEvent::kKeyDown);
      break;
    case HostEvent::kTouch: {
      TouchRecord touch;
      touch.fingerId = GetTouchCount();
      touch.position[0] = touch.rawPosition[0] = static_cast<float>(event.x);
      touch.position[1] = touch.rawPosition[1] = static_cast<float>(event.y);
      touch.tapCount = 1;
      AddTouch(touch);
      break;
    }
    case HostEvent::kQuit:
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  RuntimeInitialize();
  int status = 0;
  {
    // Engine strings live inside this scope: the memory system is torn down after it.
    const HostArguments arguments = ParseHostArguments(argc, argv);
    if (!arguments.error.empty()) {
      std::fprintf(stderr, "orvex-player: %s\n", arguments.error.c_str());
      return 2;
    }
    if (arguments.help) {
      std::fputs(HostUsageText().c_str(), stdout);
      return 0;
    }
    if (!arguments.screenshotPath.empty() && arguments.frames < 0) {
      std::fputs("orvex-player: -screenshot needs -frames: the last frame is the one written\n", stderr);
      return 2;
    }
    SetupCommandLine(static_cast<int>(arguments.engineArguments.size()), arguments.engineArguments.data());
    const EngineString applicationFolder = GetHostBundlePath();
    // The platform hands the engine absolute folders; a relative one is the shell's, joined to its folder.
    const EngineString dataFolder = arguments.dataFolder.empty()
                                        ? applicationFolder + "/Data"
                                        : EngineString(std::filesystem::absolute(arguments.dataFolder.c_str()).c_str());
    // The managed runtime starts before any manager exists, on the "Managed" folder of the data folder.
    // A data folder without managed metadata runs without scripts.
    const EngineString managedFolder = dataFolder + "/Managed";
    const bool scripted = std::filesystem::exists((managedFolder + "/Metadata/global-metadata.dat").c_str());
    if (scripted) {
      static const char* const runtimeArguments[] = {argv[0]};
      if (!InitializeTravik(managedFolder.c_str(), managedFolder.c_str(), 1, runtimeArguments)) {
        std::fputs("Travik intialization failed\n", stderr);
        return 1;
      }
    } else {
      std::printf("No managed metadata in %s: scripts will not run\n", managedFolder.c_str());
    }
    HeadlessHost host(arguments.config);
    // The preferences live in the host's store, as a device keeps them in its user defaults.
    const EngineString preferencesFile = HostPreferencesFile(GetApplicationInfoSettings().applicationIdentifier);
    PlayerPrefs::SetStoreFile(preferencesFile.empty() ? nullptr : preferencesFile.c_str());
    SetScreenManagerFactory(&MakeHeadlessScreenManager);
    SetTargetFrameRateHook(&FollowTargetFrameRate);
    SetScreenCaptureHooks(HeadlessScreenCaptureHooks());
    SetPresentHook(&Present);
    if (StartPlayer(dataFolder, applicationFolder, arguments.config)) {
      for (int64_t frame = 0; arguments.frames < 0 || frame < arguments.frames; ++frame) {
        // A frame's touches are the ones delivered before it.
        ClearTouches();
        HostScriptedEvent event{};
        while (host.PollEvent(event)) DeliverHostEvent(event);
        if (host.QuitRequested()) break;
        if (!arguments.screenshotPath.empty() && frame == arguments.frames - 1)
          RequestScreenshot(arguments.screenshotPath.c_str(), 1);
        PlayerLoop();
        // A script that asked to quit ends the run after its frame.
        if (const InputManager* input = GetInputManagerPtr(); input != nullptr && input->quitRequested) host.RequestQuit();
        host.EndFrame();
      }
      if (!arguments.screenshotPath.empty()) {
        WaitForScreenshotWrites();
        if (std::filesystem::exists(arguments.screenshotPath.c_str()))
          std::printf("Screenshot written to %s\n", arguments.screenshotPath.c_str());
      }
      PlayerCleanup(true);
      DestroyGfxDevice();
    } else {
      DestroyGfxDevice();
      status = 1;
    }
    GetHostGLContext().Destroy();
    SetTargetFrameRateHook(nullptr);
    SetPresentHook(nullptr);
    SetScreenCaptureHooks(ScreenCaptureHooks{});
    // What scripts stored reaches the host's store before the process ends.
    PlayerPrefs::Sync();
    PlayerPrefs::SetStoreFile(nullptr);
    CleanupTravik();
    SetupCommandLine(0, nullptr);  // the list it keeps goes with this scope
  }
  RuntimeCleanup();
  GetMemoryManager().FrameMaintenance(true);
  CleanupThreadMemory();
  return status;
}
