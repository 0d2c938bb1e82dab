// The phone's screen manager: the reported orientation follows the surface's shape, a requested
// resolution turns with the orientation, auto-rotation keeps its request, the sleep timeout follows the
// idle timer, and setting the orientation directly only complains.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Kit/Application.h"
#include "Runtime/iOS/ScreenManagerIPhone.h"

namespace {

TEST(ScreenManagerIPhone, TheOrientationAgreesWithTheSurfacesShape) {
  struct Case {
    int width, height, reported, want;
  };
  const Case cases[] = {
      {2048, 1536, 1, 3}, {2048, 1536, 2, 4}, {2048, 1536, 3, 3}, {2048, 1536, 4, 4},
      {1536, 2048, 3, 2}, {1536, 2048, 4, 1}, {1536, 2048, 1, 1}, {1536, 2048, 2, 2},
      {1024, 1024, 1, 1}, {1024, 1024, 3, 3},  // square: as reported
  };
  for (const Case& c : cases) {
    ScreenManagerIPhone screen;
    screen.RequestOrientation(1);
    EXPECT_EQ(screen.UpdateIOSScreenSize(c.width, c.height, c.reported), c.want)
        << c.width << "x" << c.height << " as " << c.reported;
    EXPECT_EQ(screen.GetScreenOrientation(), c.want);
    // A fixed request follows what the surface shows.
    EXPECT_EQ(screen.GetRequestedOrientation(), c.want);
    EXPECT_EQ(screen.GetWidth(), c.width);
    EXPECT_EQ(screen.GetHeight(), c.height);
  }
}

TEST(ScreenManagerIPhone, NoOrientationChangesNothing) {
  ScreenManagerIPhone screen;
  screen.RequestOrientation(1);
  screen.UpdateIOSScreenSize(640, 1136, 1);
  EXPECT_EQ(screen.UpdateIOSScreenSize(1136, 640, 0), 0);
  EXPECT_EQ(screen.GetWidth(), 640);
  EXPECT_EQ(screen.GetHeight(), 1136);
  EXPECT_EQ(screen.GetRequestedOrientation(), 1);
}

TEST(ScreenManagerIPhone, ARequestedResolutionTurnsWithTheOrientation) {
  ScreenManagerIPhone screen;
  screen.RequestOrientation(1);
  screen.RequestResolution(1024, 768, 1, 60);
  EXPECT_EQ(screen.RequestedWidth(), 768);
  EXPECT_EQ(screen.RequestedHeight(), 1024);
  screen.UpdateIOSScreenSize(1536, 2048, 1);
  EXPECT_EQ(screen.GetWidth(), 768);
  EXPECT_EQ(screen.GetHeight(), 1024);
  Resolution current = screen.GetCurrentResolution();
  EXPECT_EQ(current.width, 768);
  EXPECT_EQ(current.refreshRate, 60);
  // Turning to landscape turns the request.
  screen.RequestOrientation(3);
  EXPECT_EQ(screen.RequestedWidth(), 1024);
  EXPECT_EQ(screen.RequestedHeight(), 768);
  // A side of 0 is no request: neither turned nor used.
  screen.RequestResolution(0, 500, 1, 60);
  screen.RequestOrientation(3);
  EXPECT_EQ(screen.RequestedWidth(), 0);
  EXPECT_EQ(screen.RequestedHeight(), 500);
  screen.UpdateIOSScreenSize(2048, 1536, 3);
  EXPECT_EQ(screen.GetWidth(), 2048);
  EXPECT_EQ(screen.GetHeight(), 500);
  // The back buffer's size replaces what the update left.
  screen.SetIOSScreenSize(320, 200);
  EXPECT_EQ(screen.GetWidth(), 320);
  EXPECT_EQ(screen.GetHeight(), 200);
}

TEST(ScreenManagerIPhone, AutoRotationKeepsItsRequestAndTurnsToTheCurrentOrientation) {
  ScreenManagerIPhone screen;
  screen.UpdateIOSScreenSize(2048, 1536, 3);
  screen.RequestResolution(768, 1024, 1, 60);  // not turned yet: no fixed request
  screen.RequestOrientation(kAutoRotation);
  // The interface stands in landscape: the request turns to it.
  EXPECT_EQ(screen.RequestedWidth(), 1024);
  EXPECT_EQ(screen.RequestedHeight(), 768);
  EXPECT_EQ(screen.UpdateIOSScreenSize(1536, 2048, 1), 1);
  EXPECT_EQ(screen.GetRequestedOrientation(), kAutoRotation);
  EXPECT_EQ(screen.GetWidth(), 768);
  EXPECT_EQ(screen.GetHeight(), 1024);
}

TEST(ScreenManagerIPhone, TheSleepTimeoutFollowsTheIdleTimer) {
  ScreenManagerIPhone screen;
  const int cases[][2] = {{-1, -1}, {0, 15}, {-1, -1}, {30, 15}, {-2, 15}};
  for (const auto& c : cases) {
    screen.SetSleepTimeout(c[0]);
    EXPECT_EQ(screen.GetSleepTimeout(), c[1]) << c[0];
    EXPECT_EQ(KitApplication::IsIdleTimerDisabled(), c[0] == -1);
  }
  EXPECT_TRUE(screen.IsFullScreen());
  KitApplication::SetIdleTimerDisabled(false);
}

TEST(ScreenManagerIPhone, SettingTheOrientationDirectlyOnlyComplains) {
  ScreenManagerIPhone screen;
  screen.UpdateIOSScreenSize(640, 1136, 1);
  testing::internal::CaptureStdout();
  screen.SetScreenOrientation(3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
  EXPECT_EQ(screen.GetScreenOrientation(), 1);
}

TEST(ScreenManagerIPhone, TheDensityComesFromTheDevice) {
  EXPECT_EQ(ScreenManagerIPhone().GetDPI(), 0.0f);
  EXPECT_EQ(ScreenManagerIPhone([] { return 401.0f; }).GetDPI(), 401.0f);
}

}  // namespace
