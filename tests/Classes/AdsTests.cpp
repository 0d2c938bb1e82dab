// The banner's placement by layout code, the pauses around ads, the ad events reaching scripts on the
// next frame, and the interstitial's reloads, over the kit's scripted ad service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/OrvexAds.h"
#include "Classes/PlatformBindings.h"
#include "Platform/Kit/Application.h"
#include "Platform/Kit/NotificationCenter.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlatformScriptingHooks.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"
#include "Runtime/iOS/Glue/TouchInput.h"

namespace {

// Filled by the ad-event hook, a lambda without captures that can reach only a global. Events get
// here when ProcessDeferredIOSEvents runs, not when the ad service delivers them.
std::vector<OrvexAdEvent> gAdEvents;

// Gives each test loaded build settings, a hook that records ad events and empty queues, and takes
// them away again in the reverse sense. Tests play the ad service by calling the Deliver methods,
// then run the main loop or the deferred events themselves.
class AdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The player pauses only once the build settings are loaded.
    m_Build = static_cast<BuildSettings*>(ProduceObject(kClassIDBuildSettings, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotBuildSettings, m_Build);
    PlatformScriptingHooks hooks{};
    hooks.fireAdEvent = [](OrvexAdEvent event) { gAdEvents.push_back(event); };
    SetPlatformScriptingHooks(hooks);
    // Drains events left by earlier tests into the recorder, which the next line empties, so a
    // test sees only its own.
    ProcessDeferredIOSEvents();
    gAdEvents.clear();
  }
  void TearDown() override {
    OrvexPause(0);
    // Work still queued, such as a view's removal, runs here, and the events still waiting are
    // drained next, while the hook is in place to take them.
    KitApplication::RunMainLoop();
    ProcessDeferredIOSEvents();
    SetPlatformScriptingHooks({});
    gAdEvents.clear();
    // The context lets go of the settings before they are destroyed, so it never holds a dangling
    // pointer.
    SetManagerInContext(kManagerSlotBuildSettings, nullptr);
    DestroySingleObject(m_Build);
  }
  BuildSettings* m_Build = nullptr;
  // Plays the next frame's delivery and hands over what arrived. The swap leaves the global empty,
  // so a second call returns only newer events.
  std::vector<OrvexAdEvent> NextFrameEvents() {
    ProcessDeferredIOSEvents();
    std::vector<OrvexAdEvent> events;
    events.swap(gAdEvents);
    return events;
  }
};

// The centres follow from the sizes. A standard banner is 50 high, so at the bottom of 480 its
// centre is 480 - 25 = 455. The rectangle is 300 by 250: right is 768 - 150 = 618, bottom 1024 -
// 125 = 899.
TEST_F(AdsTest, BannerCentresFollowTheLayoutCode) {
  struct Case {
    const char* name;
    int adType;
    // For the rectangle the low two bits place it vertically (0 top, 1 bottom, 2 middle) and the
    // next two horizontally (0 left, 1 right); 3 in a field takes the manual coordinate. So 6 is
    // right and middle, and 15 and -1 are manual both ways.
    int layout;
    KitSize parent;
    KitPoint manual;
    KitPoint shown;
    // Hiding keeps x and moves the centre one banner height below the parent's bottom edge: 480 +
    // 50 = 530, or 1024 + 250 = 1274.
    KitPoint hidden;
  } cases[] = {
      {"standard bottom", 0, 1, {320, 480}, {}, {160, 455}, {160, 530}},
      {"standard top", 0, 0, {320, 480}, {}, {160, 25}, {160, 530}},
      // Only bit 0 counts for the standard banner: 6 is top, and it is always centred across.
      {"standard reads bit 0 only", 0, 6, {320, 480}, {}, {160, 25}, {160, 530}},
      {"rectangle right middle", 1, 6, {768, 1024}, {}, {618, 512}, {618, 1274}},
      {"rectangle left bottom", 1, 1, {768, 1024}, {}, {150, 899}, {150, 1274}},
      {"rectangle manual fields", 1, 15, {768, 1024}, {40, 70}, {40, 70}, {40, 1274}},
      {"rectangle manual", 1, -1, {768, 1024}, {333, 444}, {333, 444}, {333, 1274}},
      {"standard manual", 0, -1, {320, 480}, {10, 200}, {160, 200}, {160, 530}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitView parent({0, 0, c.parent.width, c.parent.height});
    // Allocated with new because OrvexDestroyADBanner below takes it over and releases it.
    auto* banner = new OrvexADBanner(&parent, c.layout, c.adType);
    ASSERT_EQ(&parent, banner->View()->Superview());
    EXPECT_EQ(TouchViewProcessing::kMainViewCoordinates, GetTouchViewProcessing(banner->View()));
    // Placing a banner does not show it: it takes the x of its layout but stays below the edge
    // until ShowBanner(true).
    banner->PositionForUserLayout(c.manual);
    EXPECT_FALSE(banner->AdVisible());
    EXPECT_EQ(c.hidden.x, banner->View()->Center().x);
    EXPECT_EQ(c.hidden.y, banner->View()->Center().y);
    banner->ShowBanner(true);
    EXPECT_TRUE(banner->AdVisible());
    EXPECT_EQ(c.shown.x, banner->View()->Center().x);
    EXPECT_EQ(c.shown.y, banner->View()->Center().y);
    banner->ShowBanner(false);
    EXPECT_EQ(c.hidden.y, banner->View()->Center().y);
    // Fetched before the destruction, since the wrapper cannot be asked afterwards. The parent
    // still lists the view until the main loop runs.
    KitView* view = banner->View();
    OrvexDestroyADBanner(banner);
    EXPECT_EQ(TouchViewProcessing::kNone, GetTouchViewProcessing(view));
    // The view leaves its parent on the main loop's next turn.
    EXPECT_EQ(1u, parent.Subviews().size());
    KitApplication::RunMainLoop();
    EXPECT_TRUE(parent.Subviews().empty());
  }
  // Destroying a null banner is allowed and does nothing.
  OrvexDestroyADBanner(nullptr);
}

// A rotation hides the banner until it is over, and places it for the new parent size.
TEST_F(AdsTest, BannerHidesDuringRotations) {
  KitView parent({0, 0, 320, 480});
  OrvexADBanner banner(&parent, 1);
  banner.ShowBanner(true);
  KitNotificationCenter::Default().Post("kOrvexInterfaceWillChangeOrientation", nullptr);
  EXPECT_TRUE(banner.View()->IsHidden());
  // The parent must have its new size before the second notification, whose handler computes the
  // place from it: 480 / 2 = 240 across and 320 - 25 = 295 down.
  parent.SetBounds({0, 0, 480, 320});
  KitNotificationCenter::Default().Post("kOrvexInterfaceDidChangeOrientation", nullptr);
  EXPECT_FALSE(banner.View()->IsHidden());
  EXPECT_EQ(240, banner.View()->Center().x);
  EXPECT_EQ(295, banner.View()->Center().y);
  // The standard banner spans its parent, so the width follows the rotation too.
  EXPECT_EQ(480, banner.View()->Bounds().width);
}

TEST_F(AdsTest, BannerActionsPauseUnlessTheyLeaveAndEventsComeOnTheNextFrame) {
  KitView parent({0, 0, 320, 480});
  OrvexADBanner banner(&parent, 1);
  banner.ShowBanner(true);
  KitADBannerView* view = banner.View();

  // The argument says whether the action leaves the application. If it does, the player is not
  // paused here; an action shown over the game pauses it until it finishes.
  EXPECT_TRUE(view->DeliverActionBegin(true));
  EXPECT_FALSE(OrvexIsPaused());
  EXPECT_TRUE(view->DeliverActionBegin(false));
  EXPECT_TRUE(OrvexIsPaused());
  view->DeliverActionFinished();
  EXPECT_FALSE(OrvexIsPaused());
  view->DeliverAdLoaded();
  // The finish and the load have both happened by now, but scripts hear nothing before the
  // deferred events are processed. The two begun actions add no event of their own.
  EXPECT_TRUE(gAdEvents.empty());
  EXPECT_EQ((std::vector<OrvexAdEvent>{OrvexAdEvent::kBannerActionDidFinish, OrvexAdEvent::kBannerDidLoad}),
            NextFrameEvents());

  testing::internal::CaptureStdout();
  view->DeliverFailure("No ad to show");
  EXPECT_EQ("ADBannerView error: No ad to show\n", testing::internal::GetCapturedStdout());
  EXPECT_FALSE(banner.AdVisible());
  // A failed banner goes back to its hidden place, 480 + 50, without a call to ShowBanner.
  EXPECT_EQ(530, view->Center().y);
  EXPECT_EQ(std::vector<OrvexAdEvent>{OrvexAdEvent::kBannerDidFail}, NextFrameEvents());
  KitApplication::RunMainLoop();
}

// Used ads are replaced only with auto-reload; an error replaces the ad either way.
TEST_F(AdsTest, InterstitialReloads) {
  struct Case {
    const char* name;
    bool autoReload;
    // How the ad is used up. A plain function pointer is enough, as the lambdas take the wrapper
    // as their argument and capture nothing.
    void (*use)(OrvexInterstitialAd& ad);
    int loadsAfter;  // the first load comes at creation
    bool hasAdAfter;
  } cases[] = {
      {"dismissed, auto-reload", true, [](OrvexInterstitialAd& ad) { ad.Interstitial()->DeliverActionFinished(); }, 2, true},
      {"dismissed", false, [](OrvexInterstitialAd& ad) { ad.Interstitial()->DeliverActionFinished(); }, 1, false},
      {"unloaded", false, [](OrvexInterstitialAd& ad) { ad.Interstitial()->DeliverUnload(); }, 1, false},
      {"unloaded, auto-reload", true, [](OrvexInterstitialAd& ad) { ad.Interstitial()->DeliverUnload(); }, 2, true},
      {"error", false, [](OrvexInterstitialAd& ad) { ad.Interstitial()->DeliverFailure("gone"); }, 2, true},
  };
  KitViewController controller;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new wrapper for each row, so LoadCount starts at the one load made on creation.
    OrvexInterstitialAd ad(&controller, c.autoReload);
    ASSERT_NE(nullptr, ad.Interstitial());
    ad.Interstitial()->DeliverAdLoaded();
    ad.Show();
    EXPECT_EQ(&controller, ad.Interstitial()->PresentedFrom());
    // The engine's view covered and uncovered.
    KitNotificationCenter::Default().Post("kOrvexViewDidDisappear", nullptr);
    EXPECT_TRUE(OrvexIsPaused());
    EXPECT_TRUE(ad.Interstitial()->DeliverActionBegin(false));
    KitNotificationCenter::Default().Post("kOrvexViewWillAppear", nullptr);
    EXPECT_FALSE(OrvexIsPaused());
    // The capture must begin before the ad is used, because the error text is printed during the
    // delivery.
    testing::internal::CaptureStdout();
    c.use(ad);
    const std::string printed = testing::internal::GetCapturedStdout();
    // Comparing with a std::string compares the text; two char pointers would compare addresses.
    EXPECT_EQ(c.name == std::string("error") ? "ADInterstitialAd error: gone\n" : "", printed);
    // The replacement ad is made by work sent to the main loop, so the load count and the ad are
    // checked only after it has run.
    KitApplication::RunMainLoop();
    EXPECT_EQ(c.loadsAfter, ad.LoadCount());
    EXPECT_EQ(c.hasAdAfter, ad.Interstitial() != nullptr);
    // One load event even where a second ad was requested: nothing has been delivered to the
    // replacement.
    EXPECT_EQ((std::vector<OrvexAdEvent>{OrvexAdEvent::kInterstitialDidLoad, OrvexAdEvent::kInterstitialWillBegin}),
              NextFrameEvents());
    // The listener is gone once the engine's view came back.
    KitNotificationCenter::Default().Post("kOrvexViewDidDisappear", nullptr);
    EXPECT_FALSE(OrvexIsPaused());
  }
}

// A reload sent to the main loop finds the wrapper gone and does nothing.
TEST_F(AdsTest, InterstitialDestroyedBeforeItsReloadRuns) {
  KitViewController controller;
  auto* ad = new OrvexInterstitialAd(&controller, true);
  ad->Show();
  // With auto-reload on, the dismissal queues a reload, which is still waiting when the wrapper is
  // destroyed on the next line.
  ad->Interstitial()->DeliverActionFinished();
  OrvexDestroyInterstitialAd(ad);
  // The queued work is not cancelled: it still counts as one item run, and must not touch the
  // deleted wrapper.
  EXPECT_EQ(1, KitApplication::RunMainLoop());
  OrvexDestroyInterstitialAd(nullptr);
}

// The scripts' releases of the wrappers they hold as pointers; a zero pointer is nothing to release.
TEST_F(AdsTest, ScriptsReleaseTheWrappersTheyHold) {
  ADBannerView_CUSTOM_Native_DestroyBanner(nullptr);
  ADInterstitialAd_CUSTOM_Native_DestroyInterstitial(nullptr);
  KitView parent({0, 0, 320, 480});
  ADBannerView_CUSTOM_Native_DestroyBanner(new OrvexADBanner(&parent, 0));
  // The one item is the view's removal from its parent, sent to the main loop by the banner's
  // destruction.
  EXPECT_EQ(1, KitApplication::RunMainLoop());
  EXPECT_TRUE(parent.Subviews().empty());
  KitViewController controller;
  ADInterstitialAd_CUSTOM_Native_DestroyInterstitial(new OrvexInterstitialAd(&controller, true));
  // This interstitial was never used, so no reload was queued, and its destruction sends nothing
  // to the main loop either.
  EXPECT_EQ(0, KitApplication::PendingMainLoopWork());
}

}  // namespace
