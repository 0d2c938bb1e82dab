// The application delegate's rules over the player: the user interface made at launch and the game's
// shown at the start, the start scheduled once, the pause on resigning by the background setting, a pause
// set before resigning kept, the opened address's notification without absent parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/OrvexAppController+Rendering.h"
#include "Classes/OrvexAppController+ViewHandling.h"
#include "Classes/OrvexAppController.h"
#include "Classes/UI/SplashScreen.h"
#include "Platform/Kit/Application.h"
#include "Platform/Kit/NotificationCenter.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"
#include "Runtime/iOS/Glue/TouchInput.h"

namespace {

int gStarts = 0;
int gRepaints = 0;
// The frames the delegate asked for, in order: "draw" or "repaint", with "skipped" while the frame is not
// to be shown and "ready" once the app is; then "link" for the display link's start.
std::vector<std::string> gFrames;

std::string FrameState(const char* kind) {
  return std::string(kind) + (IsPresentSkipped() ? " skipped" : "") + (IsAppReady() ? " ready" : "");
}

class PortraitScreen : public ScreenManager {
 public:
  int32_t GetWidth() const override { return 640; }
  int32_t GetHeight() const override { return 1136; }
};

class AppControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The player pauses only once build settings are loaded; the background behaviour is the player
    // settings'.
    m_Build = static_cast<BuildSettings*>(ProduceObject(kClassIDBuildSettings, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotBuildSettings, m_Build);
    m_Player = static_cast<PlayerSettings*>(ProduceObject(kClassIDPlayerSettings, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotPlayerSettings, m_Player);
    // The root controller follows the orientation scripts request; the screen is owned once set.
    ScreenManager* screen = new PortraitScreen();
    SetScreenManager(screen);
    screen->RequestOrientation(1);
    gStarts = gRepaints = 0;
    gFrames.clear();
    AppControllerSteps steps;
    steps.launch = [] { return true; };
    steps.mainScreen = [](SplashScreenDevice* device) {
      device->phone = true;
      device->screen = {320, 568};
      device->scale = 2;
    };
    steps.start = [] {
      ++gStarts;
      return true;
    };
    steps.drawFrame = [] { gFrames.push_back(FrameState("draw")); };
    steps.repaint = [] {
      ++gRepaints;
      gFrames.push_back(FrameState("repaint"));
    };
    steps.createDisplayLink = [] { gFrames.push_back("link"); };
    SetAppControllerSteps(steps);
    PlistValue info = PlistValue::Dictionary();
    info.Set("Orvex_LoadingActivityIndicatorStyle", PlistValue::Integer(2));
    SetAppControllerBundle(info, "");
    ResetAppControllerState();
    RegisterOrvexAppController();
    ASSERT_TRUE(KitApplication::Launch("OrvexAppController"));
  }
  void TearDown() override {
    KitApplication::Finish();
    SetAppControllerSteps({});
    SetAppControllerBundle(PlistValue::Dictionary(), "");
    ResetAppControllerState();
    SetScreenManager(nullptr);
    SetAppReady(false);
    SetPlayerPause(kPlayerRunning, false);
    ProcessDeferredIOSEvents();
    SetManagerInContext(kManagerSlotPlayerSettings, nullptr);
    DestroySingleObject(m_Player);
    SetManagerInContext(kManagerSlotBuildSettings, nullptr);
    DestroySingleObject(m_Build);
  }
  void Activate() {
    KitApplication::Deliver(KitApplicationEvent::kBecomeActive);
    KitApplication::RunMainLoop();
  }
  BuildSettings* m_Build = nullptr;
  PlayerSettings* m_Player = nullptr;
};

TEST_F(AppControllerTest, TheLaunchShowsTheSplashAndTheStartTheGame) {
  // Launched: the window is key with the splash over it and the loading indicator on the splash; the
  // portrait controller shows the engine view, made from the main screen, but not yet in the window.
  KitWindow* window = OrvexWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(KitWindow::KeyWindow(), window);
  EXPECT_TRUE(window->IsKeyAndVisible());
  EXPECT_EQ(window->Bounds(), (KitRect{0, 0, 320, 568}));
  ASSERT_NE(SplashScreenInstance(), nullptr);
  EXPECT_EQ(SplashScreenInstance()->Superview(), window);
  EXPECT_EQ(window->RootViewController(), SplashScreenControllerInstance());
  ASSERT_NE(ActivityIndicatorInstance(), nullptr);
  EXPECT_EQ(ActivityIndicatorInstance()->Style(), 2);
  EXPECT_EQ(ActivityIndicatorInstance()->Superview(), SplashScreenInstance());
  EXPECT_FALSE(KitAnimationsEnabled());
  KitView* engineView = OrvexEngineView();
  ASSERT_NE(engineView, nullptr);
  EXPECT_EQ(OrvexRootView(), engineView);
  EXPECT_EQ(engineView->Bounds(), (KitRect{0, 0, 320, 568}));
  EXPECT_EQ(engineView->ContentScaleFactor(), 2);
  EXPECT_EQ(engineView->Superview(), nullptr);
  ASSERT_NE(OrvexRootViewController(), nullptr);
  EXPECT_EQ(OrvexRootViewController()->View(), engineView);
  EXPECT_EQ(OrvexRootViewController()->SupportedInterfaceOrientations(), 2u);
  EXPECT_TRUE(gFrames.empty());

  // Started: splash and indicator gone, the engine view in front under its controller, and two frames,
  // the first not shown, before the display link.
  Activate();
  EXPECT_EQ(gStarts, 1);
  EXPECT_EQ(gFrames, (std::vector<std::string>{"draw skipped ready", "repaint ready", "link"}));
  EXPECT_EQ(SplashScreenInstance(), nullptr);
  EXPECT_EQ(ActivityIndicatorInstance(), nullptr);
  EXPECT_EQ(window->RootViewController(), OrvexRootViewController());
  ASSERT_FALSE(window->Subviews().empty());
  EXPECT_EQ(window->Subviews().back(), engineView);
  EXPECT_TRUE(KitAnimationsEnabled());
  EXPECT_FALSE(IsPresentSkipped());
}

TEST_F(AppControllerTest, TheLaunchGeneratesOrientationNotificationsUntilTheInputShutsDown) {
  // Launched by the fixture; the input's one end at shut-down stops them.
  EXPECT_TRUE(KitApplication::IsGeneratingDeviceOrientationNotifications());
  ShutdownInput();
  EXPECT_FALSE(KitApplication::IsGeneratingDeviceOrientationNotifications());
  // An end with nothing begun leaves the count at zero: the next begin starts them again.
  KitApplication::EndGeneratingDeviceOrientationNotifications();
  KitApplication::BeginGeneratingDeviceOrientationNotifications();
  EXPECT_TRUE(KitApplication::IsGeneratingDeviceOrientationNotifications());
  ShutdownInput();
  EXPECT_FALSE(KitApplication::IsGeneratingDeviceOrientationNotifications());
}

TEST_F(AppControllerTest, APlayerPausedBeforeTheStartGetsOnlyTheRepaint) {
  OrvexPause(1);
  Activate();
  EXPECT_EQ(gFrames, (std::vector<std::string>{"repaint ready", "link"}));
}

TEST_F(AppControllerTest, TheStartIsScheduledOnceAndRunsAfterTheActivation) {
  KitApplication::Deliver(KitApplicationEvent::kBecomeActive);
  KitApplication::Deliver(KitApplicationEvent::kBecomeActive);  // before the start ran
  EXPECT_EQ(gStarts, 0);
  EXPECT_EQ(KitApplication::RunMainLoop(), 1);
  EXPECT_EQ(gStarts, 1);
  Activate();
  EXPECT_EQ(gStarts, 1);
  EXPECT_FALSE(IsApplicationInactive());
}

TEST_F(AppControllerTest, ResigningPausesAfterOneMoreFrameByTheBackgroundSetting) {
  struct Case {
    int behaviour;
    bool pauses;
  };
  const Case cases[] = {{0, true}, {1, true}, {2, false}, {-1, false}, {3, false}};
  Activate();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    m_Player->iosAppInBackgroundBehavior = c.behaviour;
    gRepaints = 0;
    KitApplication::Deliver(KitApplicationEvent::kResignActive);
    EXPECT_TRUE(IsApplicationInactive());
    EXPECT_EQ(OrvexIsPaused(), c.pauses);
    EXPECT_EQ(gRepaints, c.pauses ? 1 : 0);
    Activate();
    EXPECT_FALSE(OrvexIsPaused());
    EXPECT_FALSE(IsApplicationInactive());
  }
}

TEST_F(AppControllerTest, APauseSetBeforeResigningSurvivesTheActivation) {
  Activate();
  gRepaints = 0;
  OrvexPause(1);
  KitApplication::Deliver(KitApplicationEvent::kResignActive);
  EXPECT_EQ(gRepaints, 0);  // already paused: no last frame
  Activate();
  EXPECT_TRUE(OrvexIsPaused());
}

std::vector<std::string> gKeys;
void RecordKeys(void*, const KitNotification& notification) {
  gKeys.clear();
  if (notification.userInfo == nullptr) return;
  for (const auto& [key, value] : notification.userInfo->Entries()) gKeys.push_back(key);
}

TEST_F(AppControllerTest, AnOpenedAddressIsPostedWithOnlyThePartsThatExist) {
  int observer = 0;
  KitNotificationCenter::Default().AddObserver(&observer, &RecordKeys, "kOrvexOnOpenURL");
  PlistValue open = PlistValue::Dictionary();
  open.Set("url", PlistValue::String("orvex://x"));
  open.Set("annotation", PlistValue::Integer(3));
  KitApplication::Deliver(KitApplicationEvent::kOpenURL, &open);
  EXPECT_EQ(gKeys, (std::vector<std::string>{"annotation", "url"}));
  open.Set("sourceApplication", PlistValue::String("com.other"));
  KitApplication::Deliver(KitApplicationEvent::kOpenURL, &open);
  EXPECT_EQ(gKeys, (std::vector<std::string>{"annotation", "sourceApplication", "url"}));
  KitNotificationCenter::Default().RemoveObserver(&observer);
}

}  // namespace
