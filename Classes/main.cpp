// The player's entry point: brings the runtime and the engine up in their two phases on the data folder,
// runs one frame per display-link tick until the host is asked to quit (or for the number of frames the
// command line gives), then shuts down in reverse. An interactive session draws into a window when a
// display is present (the window host), else into the headless host's screen; both go through the same
// display surfaces. A batch session has no graphics.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "Classes/Orvex/DeviceInfo.h"
#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/DisplayScreen.h"
#include "Classes/Orvex/GlesContextHooks.h"
#include "Classes/Orvex/UncaughtException.h"
#include "Classes/OrvexAppController+Rendering.h"
#include "Classes/OrvexAppController+ViewHandling.h"
#include "Classes/OrvexAppController.h"
#include "Classes/OrvexView.h"
#include "Classes/PlayerManagedRuntime.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/iPhone_Sensors.h"
#include "Platform/Audio/AudioKit.h"
#include "Platform/Host/GameControllers.h"
#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/HeadlessScreenCapture.h"
#include "Platform/Host/HeadlessScreenManager.h"
#include "Platform/Host/HostGLContext.h"
#include "Platform/Host/WindowHost.h"
#include "Platform/Kit/Application.h"
#include "Platform/Kit/Capture.h"
#include "Platform/Kit/Media.h"
#include "Platform/Kit/PropertyList.h"
#include "Platform/Kit/TextInput.h"
#include "Platform/Kit/Touch.h"
#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Logging/CommandLine.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Settings/ApplicationInfo.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/PlayerPrefs.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/Settings/TargetFrameRate.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/iOS/BundleInfo.h"
#include "Runtime/iOS/Entry/PlayerEntry.h"
#include "Runtime/iOS/GameCenter.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"
#include "Runtime/iOS/ScreenManagerIPhone.h"

namespace {

enum class DisplayMode : uint8_t {
  kNone,      // a batch session: the null device, nothing shown
  kHeadless,  // the headless host's screen on the surfaceless context
  kWindow,    // the window host's window
};

struct PlayerDisplays {
  DisplayMode mode = DisplayMode::kNone;
  WindowHost window;
  HeadlessDisplay* headless = nullptr;
  bool glDesktopCore = false;
};
PlayerDisplays* gDisplays = nullptr;
HeadlessHost* gHost = nullptr;
// The host's pointers as the engine view numbers them: scripted fingers by their number, the window's
// mouse and its touch screen's fingers after them.
constexpr int64_t kWindowMousePointer = 1 << 20;
constexpr int64_t kWindowFingerPointers = kWindowMousePointer + 1;

KitSize HostScreenPoints() {
  return {static_cast<double>(gHost->GetScreenWidth()), static_cast<double>(gHost->GetScreenHeight())};
}

ScreenManager* MakeHeadlessScreenManager() { return new HeadlessScreenManager(*GetHeadlessHost()); }
// A session that shows its frames has the phone's screen manager, fed by the engine view and the back
// buffer; its screen's density is the device's.
ScreenManager* MakePhoneScreenManager() { return new ScreenManagerIPhone(&OrvexDeviceDPI); }

// Scripts' changes arrive unclamped at the display link; the host's frame clock clamps them itself.
void FollowTargetFrameRate(int32_t rate) {
  GetHeadlessHost()->SetTargetFrameRate(rate);
  if (gDisplays != nullptr && gDisplays->mode != DisplayMode::kNone) CallbackFramerateChange(rate);
}

bool TryRenderingInterface(int32_t api) {
  if (gDisplays->mode == DisplayMode::kWindow) return gDisplays->window.CreateContext(api == apiOpenGLES3 ? 3 : 2);
  const HostGLApi gl = gDisplays->glDesktopCore ? HostGLApi::kDesktopCore
                       : api == apiOpenGLES3    ? HostGLApi::kES3
                                                : HostGLApi::kES2;
  return GetHostGLContext().Create(gl, 0, 0);
}

// The platform's part of the graphics start-up, before the engine makes its device: an interactive
// session opens its screen, chooses the rendering interface the build lists first that works and
// installs the context hooks over the main display. A screen that does not open leaves the selection at
// none, so the device start-up that follows fails.
void PrepareDisplays(const HostArguments& arguments) {
  const HostConfig& config = arguments.config;
  if (gDisplays->mode == DisplayMode::kNone) return;
  HostDisplay* screen = nullptr;
  if (gDisplays->mode == DisplayMode::kWindow) {
    WindowHostConfig window;
    window.width = config.screenWidth;
    window.height = config.screenHeight;
    window.depthAndStencil = !OrvexIsDepthStencilDisabled();
    if (!gDisplays->window.Open(window)) {
      ConsolePrintf("window: %s\n", gDisplays->window.Error().c_str());
      return;
    }
    screen = &gDisplays->window;
    // The window's library also stands in for the device's game controllers.
    HostGameControllers::Instance().Enable();
  } else {
    gDisplays->headless = new HeadlessDisplay(GetHostGLContext(), config.screenWidth, config.screenHeight);
    screen = gDisplays->headless;
  }
  DisplayManager::Instance().registerScreen(*screen);
  // Each further screen is connected now and gets its window and surface when the engine activates it.
  if (gDisplays->mode == DisplayMode::kWindow)
    for (const auto& further : gDisplays->window.SecondaryDisplays()) DisplayManager::Instance().screenDidConnect(*further);
  InstallCameraDisplayHooks();
  InstallPlatformDisplayHooks();
  if (arguments.renderWidth > 0) SetRequestedRenderingResolution(arguments.renderWidth, arguments.renderHeight);
  const int32_t api = SelectRenderingAPI(&TryRenderingInterface);
  RenderingAPI();  // stops the launch when nothing could be chosen
  InstallDisplayGLESContextHooks();
  InstallGLESBackEndHooks();
  SetPlatformRenderingSelection(api);
  InstallPlatformLayerHooks(true);
}

// Scripts asked to quit and the engine has cleaned up: the run ends after this frame and shuts down the
// rest in reverse, with status 0.
void QuitAfterScriptRequest() { gHost->RequestQuit(); }

// The command line's sample count stands for the quality level's anti-aliasing.
void ApplySampleCountOption(int32_t samples) {
  if (samples < 0) return;
  SetDisplaySampleCountDefault(samples);
  if (QualitySettings* quality = GetQualitySettingsPtr(); quality != nullptr && quality->GetQualitySettingsCount() > 0)
    quality->m_QualitySettings[static_cast<size_t>(quality->GetCurrentIndex())].antiAliasing = samples;
}

// A batch session shows nothing; a capture asked for this frame is taken before the frame ends. (A display
// takes its captures from the resolved frame while presenting.)
void Present(const PlayerLoopTimings&) {
  if (IsScreenshotRequested()) CapturePendingScreenshot();
}

// What the application delegate runs of the player: the first phase with the platform's screen after
// it, the second with the first scene, and a frame at once. The delegate runs them on its launch, its
// first activation and its resignation; a failed phase printed its line.
struct LaunchContext {
  EngineString dataFolder;
  EngineString applicationFolder;
  const HostArguments* arguments = nullptr;
};
LaunchContext* gLaunch = nullptr;

bool LaunchPlayer() {
  if (!OrvexInitApplicationNoGraphics(gLaunch->applicationFolder.c_str(), gLaunch->dataFolder.c_str())) return false;
  ApplySampleCountOption(gLaunch->arguments->msaa);
  PrepareDisplays(*gLaunch->arguments);
  return true;
}

// The main screen the window and the engine view are made from: the window's points and its pixels'
// ratio to them, else the host's screen at one pixel a point. A model of the other idiom is a tablet.
void MainScreen(SplashScreenDevice* screen) {
  const char* model = OrvexDeviceModel();
  screen->phone = model == nullptr || std::string_view(model).substr(0, 4) != "iPad";
  int width = 0, height = 0;
  if (gDisplays->mode == DisplayMode::kWindow) gDisplays->window.GetPointSize(&width, &height);
  if (width > 0 && height > 0) {
    int pixelWidth = 0, pixelHeight = 0;
    gDisplays->window.GetPixelSize(&pixelWidth, &pixelHeight);
    screen->screen = {static_cast<double>(width), static_cast<double>(height)};
    screen->scale = pixelWidth > 0 ? static_cast<double>(pixelWidth) / width : 1.0;
    return;
  }
  screen->screen = HostScreenPoints();
  screen->scale = 1;
}

bool StartPlayer() {
  if (!OrvexInitApplicationGraphics()) return false;
  if (TimeManager* time = GetTimeManagerPtr()) time->SetClock(&HeadlessHost::CurrentHostTime);
  DisplayManager::Instance().updateDisplayListInOrvex();
  OrvexLoadFirstScene();
  return true;
}

// Scripts' changes of the target frame rate reach the display link from now on; a batch session has none.
void CreateDisplayLink() {
  if (gDisplays->mode != DisplayMode::kNone) CallbackFramerateChange(OrvexGetTargetFrameRate());
}

// The host's frame stands in for the display link: a resigned application runs none, with a screen or
// without (a batch session's scripts would otherwise go on updating while the player is paused).
void RunOneFrame() {
  if (gDisplays->mode != DisplayMode::kNone) {
    RepaintDisplayLink();
  } else if (!IsApplicationInactive()) {
    // A batch session draws nothing, but its keyboard still rises where a repaint would raise it.
    OrvexShowKeyboardIfRequested();
    OrvexUpdateDeviceInput();
    OrvexRunPlayerLoopFrame(true);
  }
}

// A frame at once, without the repaint's checks (the game's first, which is not shown).
void DrawFrameNow() {
  if (gDisplays->mode != DisplayMode::kNone) {
    OrvexDrawFrame();
  } else {
    OrvexUpdateDeviceInput();
    OrvexRunPlayerLoopFrame(true);
  }
}

// A frame the delegate asks for before it pauses (drawn even though the application is resigning) and
// the game's second; a batch session has no repaint's checks.
void RepaintNow() {
  if (gDisplays->mode != DisplayMode::kNone)
    Repaint();
  else
    DrawFrameNow();
}

// The launch, then the activation the system sends a launched application, whose deferred start runs
// before the first frame. False when a phase failed.
bool LaunchApplication() {
  RegisterOrvexAppController();
  ResetAppControllerState();
  AppControllerSteps steps;
  steps.launch = &LaunchPlayer;
  steps.mainScreen = &MainScreen;
  steps.start = &StartPlayer;
  steps.drawFrame = &DrawFrameNow;
  steps.repaint = &RepaintNow;
  steps.createDisplayLink = &CreateDisplayLink;
  SetAppControllerSteps(steps);
  if (!KitApplication::Launch("OrvexAppController")) return false;
  KitApplication::Deliver(KitApplicationEvent::kBecomeActive);
  KitApplication::RunMainLoop();
  return !AppControllerStartFailed();
}

// The application's events go to its delegate; test input goes where the platform's input would.
// The window system tells focus and minimising each time they change, the first focus included: the
// delegate hears an activation only while inactive and a resignation only while active, as the platform
// tells them.
void DeliverWindowEvent(KitApplicationEvent event) {
  if (event == KitApplicationEvent::kBecomeActive && !IsApplicationInactive()) return;
  if (event == KitApplicationEvent::kResignActive && IsApplicationInactive()) return;
  KitApplication::Deliver(event);
}

void DeliverHostEvent(const HostScriptedEvent& event) {
  const PlistValue none = PlistValue::Dictionary();
  switch (event.event) {
    case HostEvent::kActivate:
      KitApplication::Deliver(KitApplicationEvent::kBecomeActive);
      break;
    case HostEvent::kResign:
      KitApplication::Deliver(KitApplicationEvent::kResignActive);
      break;
    case HostEvent::kEnterBackground:
      KitApplication::Deliver(KitApplicationEvent::kEnterBackground);
      break;
    case HostEvent::kEnterForeground:
      KitApplication::Deliver(KitApplicationEvent::kEnterForeground);
      break;
    case HostEvent::kMemoryWarning:
      KitApplication::Deliver(KitApplicationEvent::kMemoryWarning);
      break;
    case HostEvent::kLocalNotification:
      KitApplication::Deliver(KitApplicationEvent::kLocalNotification, &none);
      break;
    case HostEvent::kRemoteNotification:
      KitApplication::Deliver(KitApplicationEvent::kRemoteNotification, &none);
      break;
    case HostEvent::kOpenURL: {
      PlistValue open = PlistValue::Dictionary();
      open.Set("url", PlistValue::String(event.url.c_str()));
      KitApplication::Deliver(KitApplicationEvent::kOpenURL, &open);
      break;
    }
    case HostEvent::kKeyDown:
    case HostEvent::kKeyUp:
      // Keys type into the kit's text input that is editing; the engine's input hears the rest.
      if (!KitTypeHostKey(event.key, event.event == HostEvent::kKeyDown))
        OrvexSetKeyState(event.key, event.event == HostEvent::kKeyDown);
      break;
    case HostEvent::kTouch:
      OrvexViewTap(event.x, event.y, gHost->Now(), HostScreenPoints());
      break;
    case HostEvent::kTouchBegan:
    case HostEvent::kTouchMoved:
    case HostEvent::kTouchEnded:
    case HostEvent::kTouchCancelled: {
      const int32_t phase = event.event == HostEvent::kTouchBegan   ? kKitTouchPhaseBegan
                            : event.event == HostEvent::kTouchMoved ? kKitTouchPhaseMoved
                            : event.event == HostEvent::kTouchEnded ? kKitTouchPhaseEnded
                                                                    : kKitTouchPhaseCancelled;
      OrvexViewPointer(event.finger, phase, event.x, event.y, gHost->Now(), HostScreenPoints());
      break;
    }
    case HostEvent::kPadAttach:
      if (!HostGameControllers::Instance().AttachVirtualPad()) ConsolePrintf("orvex-player: no virtual game pad: pads need a window\n");
      break;
    case HostEvent::kPadButtonDown:
    case HostEvent::kPadButtonUp:
      if (!HostGameControllers::Instance().SetVirtualPadButton(static_cast<size_t>(event.pad), event.button,
                                                               event.event == HostEvent::kPadButtonDown))
        ConsolePrintf("orvex-player: no virtual game pad %d\n", event.pad);
      break;
    case HostEvent::kQuit:
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  OrvexInstallUncaughtExceptionHandler();
  int status = 0;
  {
    // Engine strings live inside this scope: the memory system is torn down after it. The line is read
    // once, before the runtime starts (until then the memory system serves from its fallback heap); the
    // runtime is set up with the engine's part of it.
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
    OrvexInitRuntime(static_cast<int>(arguments.engineArguments.size()), arguments.engineArguments.data());
    const EngineString applicationFolder = GetHostBundlePath();
    // The platform hands the engine absolute folders; a relative one is the shell's, joined to its folder.
    const EngineString dataFolder = arguments.dataFolder.empty()
                                        ? applicationFolder + "/Data"
                                        : EngineString(std::filesystem::absolute(arguments.dataFolder.c_str()).c_str());
    HeadlessHost host(arguments.config);
    gHost = &host;
    // The audio kit's clocked outputs (no sound, the capture) mix in step with the host's clock.
    audiokit::SetOutputClock(&HeadlessHost::CurrentHostTime);
    // Movies play on the same clock.
    KitSetMediaClock(&HeadlessHost::CurrentHostTime);
    if (!arguments.audioCapturePath.empty()) audiokit::SetCaptureOutput(arguments.audioCapturePath.c_str());
    PlayerDisplays displays;
    gDisplays = &displays;
    displays.glDesktopCore = arguments.config.glDesktopCore;
    if (IsInteractiveSession()) {
      if (arguments.headless) displays.mode = DisplayMode::kHeadless;
      else if (arguments.window || WindowHost::DisplayAvailable()) displays.mode = DisplayMode::kWindow;
      else displays.mode = DisplayMode::kHeadless;
    }
    const bool shown = displays.mode != DisplayMode::kNone;
    SetPlayerShowsWindow(displays.mode == DisplayMode::kWindow);
    // The bundle's identifier, version and install mode, before anything asks for them.
    ApplyBundleFacts(applicationFolder.c_str());
    // The splash, the loading indicator and the status bar are the bundle's Info.plist's (none: an empty
    // one, which shows no indicator).
    {
      PlistValue info = PlistValue::Dictionary();
      const std::string infoFile = std::string(applicationFolder.c_str()) + "/Info.plist";
      if (!ReadPropertyListFile(infoFile.c_str(), info) || info.GetKind() != PlistValue::Kind::kDictionary)
        info = PlistValue::Dictionary();
      SetAppControllerBundle(info, applicationFolder.c_str());
    }
    // The preferences live in the host's store, as a device keeps them in its user defaults.
    const EngineString preferencesFile = HostPreferencesFile(GetApplicationInfoSettings().applicationIdentifier);
    PlayerPrefs::SetStoreFile(preferencesFile.empty() ? nullptr : preferencesFile.c_str());
    // Scripts' saves go to the application's documents folder, as on the device.
    SetDocumentsPath(HostDocumentsFolder(GetApplicationInfoSettings().applicationIdentifier).c_str());
    SetScreenManagerFactory(shown ? &MakePhoneScreenManager : &MakeHeadlessScreenManager);
    SetTargetFrameRateHook(&FollowTargetFrameRate);
    SetScreenCaptureHooks(shown ? DisplayScreenCaptureHooks() : HeadlessScreenCaptureHooks());
    SetPresentHook(&Present);
    GetPlayerLoopCallbacks().deferredPlatformEvents = &ProcessDeferredIOSEvents;
    GetPlayerLoopCallbacks().pluginMessages = PlayerPluginMessageDelivery();
    GetPlayerLoopCallbacks().gameCenterCallbacks = &GameCenter::ProcessCallbacks;
    SetManagedRuntimeHooks(PlayerManagedRuntimeHooks());
    // The displays add the graphics-ready callback when the session draws.
    InstallPlatformLayerHooks(false);
    SetQuitHandler(&QuitAfterScriptRequest);
    LaunchContext launch{dataFolder, applicationFolder, &arguments};
    gLaunch = &launch;
    if (LaunchApplication()) {
      for (int64_t frame = 0; arguments.frames < 0 || frame < arguments.frames; ++frame) {
        if (displays.mode == DisplayMode::kWindow) {
          // A closed window asks the application to quit: the shut-down below runs in reverse, exit 0.
          const WindowEvents events = displays.window.PollEvents();
          if (events.quit) host.RequestQuit();
          if (events.resized) {
            int width = 0, height = 0;
            displays.window.GetPointSize(&width, &height);
            const KitRect bounds{0, 0, static_cast<double>(width), static_cast<double>(height)};
            if (OrvexWindow() != nullptr) OrvexWindow()->SetFrame(bounds);
            // The engine view resizes with the window; its layout checks the surface.
            if (KitView* view = OrvexEngineView()) {
              view->SetFrame(bounds);
              view->SetNeedsLayout();
              view->LayoutIfNeeded();
            } else {
              OrvexViewLayoutSubviews();
            }
          }
          for (KitApplicationEvent application : events.application) DeliverWindowEvent(application);
          int width = 0, height = 0;
          displays.window.GetPointSize(&width, &height);
          for (const WindowPointer& pointer : events.pointers)
            OrvexViewPointer(pointer.finger < 0 ? kWindowMousePointer : kWindowFingerPointers + pointer.finger, pointer.phase,
                             pointer.x, pointer.y, host.Now(), {static_cast<double>(width), static_cast<double>(height)});
        }
        if (host.QuitRequested()) break;
        HostScriptedEvent event{};
        while (host.PollEvent(event)) DeliverHostEvent(event);
        KitApplication::RunMainLoop();
        // Movies that reached their end and camera frames that are due reach their observers here.
        KitPlayer::PollAll();
        KitCaptureSession::PollAll();
        if (host.QuitRequested()) break;
        if (!arguments.screenshotPath.empty() && frame == arguments.frames - 1)
          RequestScreenshot(arguments.screenshotPath.c_str(), 1);
        RunOneFrame();
        host.EndFrame();
      }
      // The controllers go before the window, whose close ends the library they stand on.
      HostGameControllers::Instance().Disable();
      if (!arguments.screenshotPath.empty()) {
        WaitForScreenshotWrites();
        if (std::filesystem::exists(arguments.screenshotPath.c_str()))
          std::printf("Screenshot written to %s\n", arguments.screenshotPath.c_str());
      }
      // The application's termination: the engine is cleaned up (nothing when a script's quit request
      // did already), then the motion updates stop and their manager goes.
      KitApplication::Deliver(KitApplicationEvent::kTerminate);
    } else {
      // A start-up that failed after the engine came up has its threads (batch delete, file reads)
      // running: they stop before the memory system goes, as after a run.
      OrvexCleanup();
      OrvexStopMotionUpdates();
      status = 1;
    }
    KitApplication::Finish();
    // The window, the views and the controllers go with the delegate.
    ResetViewHandling();
    gLaunch = nullptr;
    // The displays' engine surfaces go while the device that made them still exists.
    DisplayManager::Shutdown();
    DestroyGfxDevice();
    delete displays.headless;
    GetHostGLContext().Destroy();
    displays.window.Close();
    gDisplays = nullptr;
    ResetRenderingController();
    SetTargetFrameRateHook(nullptr);
    SetPresentHook(nullptr);
    RemoveCameraDisplayHooks();
    RemovePlatformDisplayHooks();
    GetPlayerLoopCallbacks().deferredPlatformEvents = nullptr;
    GetPlayerLoopCallbacks().pluginMessages = nullptr;
    OrvexViewForgetTouches();
    GetPlayerLoopCallbacks().gameCenterCallbacks = nullptr;
    SetScreenCaptureHooks(ScreenCaptureHooks{});
    RemovePlatformLayerHooks();
    SetQuitHandler(nullptr);
    SetApplicationInactive(false);
    SetAppReady(false);
    SetPlayerShowsWindow(false);
    gHost = nullptr;
    SetManagedRuntimeHooks({});
    // What scripts stored reaches the host's store before the process ends.
    PlayerPrefs::Sync();
    PlayerPrefs::SetStoreFile(nullptr);
    StopPlayerManagedRuntime();
    SetupCommandLine(0, nullptr);  // the list it keeps goes with this scope
  }
  OrvexShutdownRuntime();
  return status;
}
