/*
 * Translates the kit's application events into engine calls, and keeps the flags, handlers and
 * steps the rest of the player reads through the functions at the end. Start-up is split: launch
 * runs the first phase and builds window, view and splash, while the first activation queues
 * StartOrvex, which runs the second phase, shows the game and starts the display link. Until the
 * app is marked ready, activation and resignation leave the player's focus and pause alone. The
 * steps and the bundle must be set before the launch event, since the delegate reads them there.
 */
#include "Classes/OrvexAppController.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Classes/Orvex/DeviceInfo.h"
#include "Classes/OrvexAppController+Rendering.h"
#include "Classes/OrvexAppController+ViewHandling.h"
#include "Classes/OrvexView.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrvexViewController.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/iPhone_Sensors.h"
#include "Platform/Kit/Application.h"
#include "Platform/Kit/NotificationCenter.h"
#include "Runtime/iOS/Entry/PlayerEntry.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"

namespace {

bool s_Inactive = false;
QuitHandler s_QuitHandler = nullptr;
AppControllerSteps s_Steps;
// Stays set after the first activation, so a second one that arrives before the game is up queues
// no second start; StartOrvex aborts if it runs when the app is ready.
bool s_StartScheduled = false;
// Whether the player was already paused at the moment of resigning, noted before the delegate
// pauses it itself.
bool s_PausedBeforeResign = false;
bool s_StartFailed = false;

struct Bundle {
  PlistValue info = PlistValue::Dictionary();
  std::string path;
};
// Built on the first call, so it does not depend on the order in which file-level objects are
// initialized.
Bundle& AppBundle() {
  static Bundle bundle;
  return bundle;
}

// Flushed line by line, so what was written is still there if the process aborts later.
void Line(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class OrvexAppController final : public KitApplicationDelegate {
 public:
  // The first phase comes before the screen is read, because it opens that screen. The splash
  // environment is set before CreateUI shows the splash, and CreateUI stops the process without
  // the window and the view made just above it.
  bool DidFinishLaunching(const PlistValue&) override {
    // A notification the launch carries is not posted: the application was started for it.
    Line("-> applicationDidFinishLaunching()");
    if (!KitApplication::IsGeneratingDeviceOrientationNotifications())
      KitApplication::BeginGeneratingDeviceOrientationNotifications();
    // A launch step that is not set counts as success; one that returns false ends the launch
    // before any window is made.
    if (s_Steps.launch != nullptr && !s_Steps.launch()) {
      s_StartFailed = true;
      return false;
    }
    SplashScreenDevice screen;
    if (s_Steps.mainScreen != nullptr) s_Steps.mainScreen(&screen);
    SetSplashScreenEnvironment(screen, AppBundle().info, AppBundle().path);
    SetViewControllerInfoPlist(AppBundle().info);
    CreateOrvexWindow(screen.screen);
    CreateOrvexView(screen.screen, screen.scale);
    CreateUI(LoadingActivityIndicatorStyle(AppBundle().info));
    return true;
  }

  void DidBecomeActive() override {
    Line("-> applicationDidBecomeActive()");
    if (IsAppReady()) {
      // A pause scripts set before the application lost activity survives it; the resume's
      // OnApplicationPause arrives with the next frame.
      if (OrvexIsPaused() && !s_PausedBeforeResign) {
        OrvexWillResume();
        OrvexPause(0);
      }
      // Focus comes back after the pause is lifted, the reverse of resigning, where focus goes
      // first.
      OrvexSetPlayerFocus(1);
    } else if (!s_StartScheduled) {
      s_StartScheduled = true;
      // Deferred, so this event handler returns before the second phase and the first scene are
      // loaded.
      KitApplication::PerformOnMainLoop(&StartOrvex, this);
    }
    s_Inactive = false;
  }

  // The inactive flag is raised last on purpose: the repaint below must still be presented, and
  // nothing is presented while the flag is set.
  void WillResignActive() override {
    Line("-> applicationWillResignActive()");
    if (IsAppReady()) {
      OrvexSetPlayerFocus(0);
      s_PausedBeforeResign = OrvexIsPaused();
      // Settings 0 and 1 pause the player, 2 and above keep it running. The unsigned cast turns a
      // negative value into a huge one, so -1 does not pause either.
      if (!s_PausedBeforeResign && static_cast<unsigned>(OrvexGetPauseOnResignSetting()) < 2u) {
        OrvexWillPause();
        // Must come before OrvexPause(1), since a repaint draws no frame once the player is
        // paused.
        if (s_Steps.repaint != nullptr) s_Steps.repaint();
        OrvexPause(1);
      }
    }
    s_Inactive = true;
  }

  void DidEnterBackground() override { Line("-> applicationDidEnterBackground()"); }
  // Rebuilds only when the surface no longer matches what the engine wants; before the game is up
  // there is nothing to check.
  void WillEnterForeground() override {
    Line("-> applicationWillEnterForeground()");
    if (IsAppReady()) RecreateGLESSurfaceIfNeeded();
  }
  void DidReceiveMemoryWarning() override { Line("WARNING -> applicationDidReceiveMemoryWarning()"); }

  void WillTerminate() override {
    Line("-> applicationWillTerminate()");
    OrvexCleanup();
    OrvexStopMotionUpdates();
  }

  void DidReceiveLocalNotification(const PlistValue& notification) override {
    Post("kOrvexDidReceiveLocalNotification", notification);
  }
  void DidReceiveRemoteNotification(const PlistValue& payload) override {
    Post("kOrvexDidReceiveRemoteNotification", payload);
  }
  void DidReceiveRemoteNotification(const PlistValue& payload, void (*completion)(int)) override {
    Post("kOrvexDidReceiveRemoteNotification", payload);
    if (completion != nullptr) completion(1);  // no new data
  }
  void DidRegisterForRemoteNotifications(const PlistValue& token) override {
    Post("kOrvexDidRegisterForRemoteNotificationsWithDeviceToken", token);
  }
  void DidFailToRegisterForRemoteNotifications(const PlistValue& error) override {
    Post("kOrvexDidFailToRegisterForRemoteNotificationsWithError", error);
  }

  // The answer is true whatever the observers do with the URL. A call with a URL alone posts a
  // dictionary with the single key "url".
  bool OpenURL(const std::string* url, const std::string* sourceApplication, const PlistValue* annotation) override {
    // Only the parts that exist are keys: an observer tells an absent source from an empty one.
    PlistValue info = PlistValue::Dictionary();
    if (url != nullptr) info.Set("url", PlistValue::String(*url));
    if (sourceApplication != nullptr) info.Set("sourceApplication", PlistValue::String(*sourceApplication));
    if (annotation != nullptr) info.Set("annotation", *annotation);
    Post("kOrvexOnOpenURL", info);
    return true;
  }

 private:
  void Post(const char* name, const PlistValue& userInfo) {
    KitNotificationCenter::Default().Post(name, this, &userInfo);
  }

  // A failed second phase returns before ShowGameUI, so the app never becomes ready, and as
  // s_StartScheduled stays set, later activations do not try again.
  static void StartOrvex(void*) {
    if (IsAppReady()) {
      std::fputs("[OrvexAppController startOrvex:] called after Orvex has been initialized\n", stderr);
      std::abort();
    }
    if (s_Steps.start != nullptr && !s_Steps.start()) {
      s_StartFailed = true;
      return;
    }
    GameUIFrames frames;
    frames.drawFrame = s_Steps.drawFrame;
    frames.repaint = s_Steps.repaint;
    ShowGameUI(frames);
    // Comes after ShowGameUI, so the hidden first frame and the repaint are done before regular
    // ticks begin. Focus is given here because the activation that queued this start took the
    // branch that gives none.
    if (s_Steps.createDisplayLink != nullptr) s_Steps.createDisplayLink();
    OrvexSetPlayerFocus(1);
  }
};

}  // namespace

void SetAppControllerSteps(const AppControllerSteps& steps) { s_Steps = steps; }

// A null path is stored as an empty one, since a std::string cannot be assigned from null.
void SetAppControllerBundle(const PlistValue& info, const char* bundlePath) {
  AppBundle().info = info;
  AppBundle().path = bundlePath != nullptr ? bundlePath : "";
}

void RegisterOrvexAppController() {
  KitRegisterDelegateClass("OrvexAppController", []() -> KitApplicationDelegate* { return new OrvexAppController; });
}

bool AppControllerStartFailed() { return s_StartFailed; }

// The steps, the bundle, the quit handler and the render delegate keep their values. The app-ready
// flag belongs to the rendering controller and has its own reset.
void ResetAppControllerState() {
  ResetViewHandling();
  s_StartScheduled = false;
  s_PausedBeforeResign = false;
  s_StartFailed = false;
  s_Inactive = false;
}

namespace {
RenderPluginDelegate* s_RenderDelegate = nullptr;
}  // namespace

void SetRenderDelegate(RenderPluginDelegate* delegate) { s_RenderDelegate = delegate; }
RenderPluginDelegate* GetRenderDelegate() { return s_RenderDelegate; }

bool IsApplicationInactive() { return s_Inactive; }
void SetApplicationInactive(bool inactive) { s_Inactive = inactive; }
void SetQuitHandler(QuitHandler handler) { s_QuitHandler = handler; }

// The flag is set first, so that if the handler returns, display link ticks draw nothing more
// until the application is activated again.
void OrvexRunQuitHandler() {
  s_Inactive = true;
  if (s_QuitHandler == nullptr) {
    std::fflush(stdout);
    std::exit(0);
  }
  s_QuitHandler();
}

// Without rendering, gfxInited keeps its default and CallbackGfxInited is not hooked up; the other
// hooks are installed in both cases.
void InstallPlatformLayerHooks(bool rendering) {
  PlatformStartupHooks startup;
  if (rendering) startup.gfxInited = &CallbackGfxInited;
  startup.startMotionUpdates = &OrvexStartMotionUpdates;
  startup.runQuitHandler = &OrvexRunQuitHandler;
  SetPlatformStartupHooks(startup);
  PlatformInputHooks input;
  input.sampleMotionSensors = &OrvexSampleMotionSensors;
  input.keyboardShow = &OrvexKeyboardShow;
  input.updateJoysticks = &OrvexUpdateJoysticks;
  SetPlatformInputHooks(input);
  OrvexInstallKeyboard();
  PlatformDeviceHooks device;
  device.deviceModel = &OrvexDeviceModel;
  device.uniqueIdentifier = &OrvexDeviceUniqueIdentifier;
  device.deviceName = &OrvexDeviceName;
  device.systemName = &OrvexSystemName;
  device.systemVersion = &OrvexSystemVersion;
  SetPlatformDeviceHooks(device);
}

// Default-constructed tables take the place of the installed ones, and the keyboard is removed by
// its own call.
void RemovePlatformLayerHooks() {
  SetPlatformStartupHooks({});
  SetPlatformInputHooks({});
  OrvexRemoveKeyboard();
  SetPlatformDeviceHooks({});
}
