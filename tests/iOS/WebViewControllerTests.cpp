// The in-game web page: its views' places, the key window and status bar while it is up, the error page
// for an address the web view refuses, and closing, which resumes the player.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Kit/Application.h"
#include "Platform/Kit/View.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/iOS/WebViewController.h"

namespace {

class WebViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pausing takes loaded build settings.
    SetManagerInContext(kManagerSlotBuildSettings, &m_Build);
    KitApplication::SetStatusBarHidden(true);
  }
  void TearDown() override {
    SetPlayerPause(kPlayerRunning, false);
    SetManagerInContext(kManagerSlotBuildSettings, nullptr);
    KitApplication::SetStatusBarHidden(false);
  }
  BuildSettings m_Build{kMemBaseObject, CreationMode::Register};
};

TEST_F(WebViewControllerTest, ThePageAndItsCloseButtonSitInTheKeyWindow) {
  KitWindow window(KitRect{0, 0, 320, 480});
  window.MakeKeyAndVisible();
  KitView game;
  window.AddSubview(&game);
  WebViewController controller;
  EXPECT_EQ(controller.WebView().Frame(), (KitRect{0, 16, 320, 432}));
  EXPECT_EQ(controller.WebView().BackgroundColor(), KitColor::White());
  EXPECT_TRUE(controller.WebView().ScalesPageToFit());
  EXPECT_EQ(controller.WebView().Delegate(), &controller);
  EXPECT_EQ(controller.CloseButton().Frame(), (KitRect{0, 448, 320, 32}));
  EXPECT_EQ(controller.CloseButton().ButtonType(), 1);
  EXPECT_EQ(controller.CloseButton().Title(KitButton::kStateNormal), "Close");
  EXPECT_EQ(controller.CloseButton().BackgroundColor(), KitColor::Clear());
  // Nothing is shown before a page is asked for, and the controller's own view is never used.
  EXPECT_EQ(window.Subviews().size(), 1u);

  controller.Load("https://example.test/news");
  EXPECT_EQ(controller.View(), nullptr);
  ASSERT_EQ(window.Subviews().size(), 3u);
  EXPECT_EQ(window.Subviews()[1], &controller.WebView());
  EXPECT_EQ(window.Subviews()[2], &controller.CloseButton());
  EXPECT_FALSE(KitApplication::IsStatusBarHidden());
  EXPECT_EQ(controller.WebView().RequestedURL(), "https://example.test/news");
  EXPECT_EQ(controller.WebView().HTML(), "");
}

TEST_F(WebViewControllerTest, TouchingCloseTakesThePageAwayAndResumesThePlayer) {
  KitWindow window;
  window.MakeKeyAndVisible();
  WebViewController controller;
  SetPlayerPause(kPlayerPaused, false);
  ASSERT_EQ(GetPlayerPause(), kPlayerPaused);
  controller.Load("http://example.test/");
  controller.CloseButton().SendActions(KitButton::kEventTouchUpInside);
  EXPECT_TRUE(window.Subviews().empty());
  EXPECT_TRUE(KitApplication::IsStatusBarHidden());
  EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
  // Shown again after closing, it comes back in front.
  KitView other;
  window.AddSubview(&other);
  controller.Load("http://example.test/again");
  ASSERT_EQ(window.Subviews().size(), 3u);
  EXPECT_EQ(window.Subviews()[0], &other);
}

TEST_F(WebViewControllerTest, AnAddressTheViewRefusesShowsTheErrorPage) {
  KitWindow window;
  window.MakeKeyAndVisible();
  WebViewController controller;
  // Markup in the address reaches the page only as the fixed description.
  controller.Load("<script>alert(1)</script> %s");
  EXPECT_EQ(controller.WebView().HTML(),
            "<html><center><font size=+5 color='red'>An error occurred:<br>unsupported URL</font></center></html>");
  EXPECT_EQ(controller.WebView().BaseURL(), "");
  EXPECT_EQ(controller.WebView().RequestedURL(), "");
  // The error page is shown in the window like any other.
  EXPECT_EQ(window.Subviews().size(), 2u);
}

TEST_F(WebViewControllerTest, WithoutAKeyWindowNothingIsPlacedAndGoingAwayLeavesTheWindowClean) {
  WebViewController* controller = new WebViewController();
  controller->Load("http://example.test/");
  EXPECT_EQ(controller->WebView().Superview(), nullptr);
  EXPECT_FALSE(KitApplication::IsStatusBarHidden());
  KitWindow window;
  window.MakeKeyAndVisible();
  controller->Load("http://example.test/");
  EXPECT_EQ(window.Subviews().size(), 2u);
  delete controller;
  EXPECT_TRUE(window.Subviews().empty());
}

}  // namespace
