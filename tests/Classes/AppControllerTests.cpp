// The application delegate's rules over the player: the start scheduled once, the pause on resigning by
// the background setting, a pause set before resigning kept, the opened address's notification without
// absent parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/OrvexAppController+Rendering.h"
#include "Classes/OrvexAppController.h"
#include "Platform/Kit/Application.h"
#include "Platform/Kit/NotificationCenter.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"

namespace {

int gStarts = 0;
int gRepaints = 0;

class AppControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The player pauses only once build settings are loaded; the background behaviour is the player
    // settings'.
    m_Build = static_cast<BuildSettings*>(ProduceObject(kClassIDBuildSettings, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotBuildSettings, m_Build);
    m_Player = static_cast<PlayerSettings*>(ProduceObject(kClassIDPlayerSettings, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotPlayerSettings, m_Player);
    gStarts = gRepaints = 0;
    AppControllerSteps steps;
    steps.launch = [] { return true; };
    steps.start = [] {
      ++gStarts;
      SetAppReady(true);
      return true;
    };
    steps.repaint = [] { ++gRepaints; };
    SetAppControllerSteps(steps);
    ResetAppControllerState();
    RegisterOrvexAppController();
    ASSERT_TRUE(KitApplication::Launch("OrvexAppController"));
  }
  void TearDown() override {
    KitApplication::Finish();
    SetAppControllerSteps({});
    ResetAppControllerState();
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
