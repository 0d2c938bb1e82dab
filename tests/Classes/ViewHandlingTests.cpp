// Interface orientations: the rotation table, the root controllers cached per orientation with their
// masks, the swap when scripts change the request, the status bar from Info.plist and the view
// notifications with the root controller as their object.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Classes/OrvexAppController+ViewHandling.h"
#include "Classes/OrvexView.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/OrvexViewController.h"
#include "Platform/Kit/NotificationCenter.h"
#include "Runtime/Settings/ScreenManager.h"

namespace {

// Checks the orientation arithmetic first, then the handling that swaps root controllers.
// Orientations run from 1 to 4: portrait, upside down, landscape right, landscape left, with 0 for
// unknown. The ViewHandlingTest fixture installs a screen manager of fixed size, a window and an
// observer that notes notifications. Its tests request an orientation on the screen manager, let
// CreateRootViewController or CheckOrientationRequest act on it, and read the result from the
// window, the masks and the recorded names. Controllers, view and property list are process-wide,
// so each test resets them.
TEST(OrientationSupport, RotationsFollowTheTableFromEveryOrientation) {
  struct Case {
    double radians;
    int after[4];  // from 1..4
  };
  // A positive quarter turn walks 1 to 3 to 2 to 4 and back to 1; a negative one walks the other
  // way. A half turn swaps 1 with 2 and 3 with 4, whichever its sign. The last row is 0.004 rad or
  // about 0.23 degrees off, so the angle has to be rounded before it is matched.
  const Case cases[] = {
      {0, {1, 2, 3, 4}},
      {M_PI_2, {3, 4, 2, 1}},
      {-M_PI_2, {4, 3, 1, 2}},
      {M_PI, {2, 1, 4, 3}},
      {-M_PI, {2, 1, 4, 3}},
      // A hair off a quarter turn still counts as one.
      {M_PI_2 + 0.004, {3, 4, 2, 1}},
  };
  for (const Case& c : cases)
    for (int from = 1; from <= 4; ++from)
      EXPECT_EQ(OrientationAfterTransform(from, KitAffineTransform::Rotation(c.radians)), c.after[from - 1])
          << c.radians << " from " << from;
}

TEST(OrientationSupport, TurningBetweenTwoOrientationsLandsOnTheSecond) {
  // The content follows the interface: from a to b, content that was a ends as b.
  for (int from = 1; from <= 4; ++from)
    for (int to = 1; to <= 4; ++to)
      EXPECT_EQ(OrientationAfterTransform(from, OrvexTransformBetweenOrientations(from, to)), to) << from << "->" << to;
}

TEST(OrientationSupport, AnOrientationOutsideTheTableIsReportedAndKept) {
  // These values have no row in the table: the input comes back unchanged and the angle is printed
  // in whole degrees, with its sign.
  for (int orientation : {0, 5, 7}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(OrientationAfterTransform(orientation, KitAffineTransform::Rotation(M_PI_2)), orientation);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "rotation unhandled: 90\n");
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(OrientationAfterTransform(0, KitAffineTransform::Rotation(-M_PI)), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "rotation unhandled: -180\n");
  // No turn: nothing printed.
  testing::internal::CaptureStdout();
  EXPECT_EQ(OrientationAfterTransform(0, KitAffineTransform::Identity()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(OrientationSupportDeathTest, AnAngleNoRotationHasStops) {
  // The threadsafe style starts the test program anew for the child instead of going on from a
  // bare fork, which is unreliable once other threads run.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 45 degrees is a valid transform but no step between orientations, so it stops rather than
  // being rounded to a neighbour.
  EXPECT_DEATH(OrientationAfterTransform(1, KitAffineTransform::Rotation(M_PI_4)), "rotDeg == 0 \\|\\| rotDeg == 90");
}

TEST(OrientationSupport, ClampingAndControllerOrientation) {
  // Only values above 4 are brought to portrait, as 5 and 6 become 1; 0 and -1 pass through
  // unchanged, so a caller can still meet them.
  const int cases[][2] = {{0, 0}, {1, 1}, {4, 4}, {5, 1}, {6, 1}, {-1, -1}};
  KitViewController controller;
  for (const auto& c : cases) {
    EXPECT_EQ(OrvexClampOrientation(c[0]), c[1]);
    controller.SetInterfaceOrientation(c[0]);
    EXPECT_EQ(OrvexViewControllerOrientation(controller), c[1]);
  }
}

TEST(OrientationSupport, OrientingAViewTurnsItAndSwapsItsBounds) {
  KitViewController controller;  // portrait
  KitView view(KitRect{0, 0, 320, 480});
  // From portrait to 3 is a quarter turn: 320x480 becomes 480x320, and the transform's b, the sine
  // of 90 degrees, is 1. The comparisons allow a small error because the turn goes through
  // floating-point sines.
  OrvexOrientView(controller, view, 3);
  EXPECT_NEAR(view.Bounds().width, 480, 1e-9);
  EXPECT_NEAR(view.Bounds().height, 320, 1e-9);
  EXPECT_NEAR(view.Transform().b, 1, 1e-12);
  // Back to portrait: the old turn is undone first, so the bounds come back rather than staying swapped.
  OrvexOrientView(controller, view, 1);
  EXPECT_NEAR(view.Bounds().width, 320, 1e-9);
  EXPECT_NEAR(view.Bounds().height, 480, 1e-9);
  EXPECT_EQ(view.Transform(), KitAffineTransform::Identity());
  // A half turn changes the transform but not the size.
  OrvexOrientView(controller, view, 2);
  EXPECT_NEAR(view.Bounds().width, 320, 1e-9);
  EXPECT_NEAR(view.Bounds().height, 480, 1e-9);
}

// Gives a fixed portrait size in place of a real display; the requested and enabled orientations
// that the tests set are kept by the ScreenManager base.
class TestScreenManager : public ScreenManager {
 public:
  int32_t GetWidth() const override { return 320; }
  int32_t GetHeight() const override { return 480; }
};

// One notification as it was heard. The name is copied, while the object is kept only as an
// address to compare with.
struct Heard {
  std::string name;
  const void* object;
};

// The observer pointer is the fixture's vector, as passed to AddObserver; any other pointer
// registered with this function would be cast wrongly.
void Record(void* observer, const KitNotification& notification) {
  static_cast<std::vector<Heard>*>(observer)->push_back({std::string(notification.name), notification.object});
}

class ViewHandlingTest : public testing::Test {
 protected:
  void SetUp() override {
    // The screen manager is owned by the process once set.
    m_Screen = new TestScreenManager();
    SetScreenManager(m_Screen);
    // Bits 0 to 3 stand for the four orientations, so 0xf allows them all until a test narrows it.
    m_Screen->SetIsOrientationEnabled(0xf, true);
    ResetOrvexView();
    ResetViewHandling();
    SetOrvexWindow(&m_Window);
    KitNotificationCenter::Default().AddObserver(&m_Heard, &Record, "");
  }
  void TearDown() override {
    // The observer goes first, so the resets below cannot record into a list that is about to be
    // destroyed.
    KitNotificationCenter::Default().RemoveObserver(&m_Heard);
    ResetViewHandling();
    ResetOrvexView();
    SetScreenManager(nullptr);
    // The property list is shared by the process; an empty one keeps the status bar cases out of
    // later tests.
    SetViewControllerInfoPlist(PlistValue::Dictionary());
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Heard& h : m_Heard) names.push_back(h.name);
    return names;
  }

  TestScreenManager* m_Screen = nullptr;
  KitWindow m_Window{KitRect{0, 0, 320, 480}};
  std::vector<Heard> m_Heard;
};

TEST_F(ViewHandlingTest, FixedControllersAreCachedWithTheirMasks) {
  // Indexed by orientation, each mask is 1 << orientation; entry 0 only fills the place of the
  // unknown orientation.
  const uint32_t masks[] = {0, 2, 4, 8, 16};
  for (int orientation = 1; orientation <= 4; ++orientation) {
    KitViewController* controller = CreateRootViewControllerForOrientation(orientation);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->SupportedInterfaceOrientations(), masks[orientation]);
    // Asking again must return the same pointer. The other tests rely on this when they compare
    // the window's root with a freshly requested controller.
    EXPECT_EQ(CreateRootViewControllerForOrientation(orientation), controller);
  }
  EXPECT_NE(CreateRootViewControllerForOrientation(3), CreateRootViewControllerForOrientation(4));
}

TEST_F(ViewHandlingTest, OrientationZeroStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(CreateRootViewControllerForOrientation(0), "Bad UIInterfaceOrientation provided");
  EXPECT_DEATH(CreateOrvexViewControllerForOrientation(5), "bad UIInterfaceOrientation provided");
  // Requested orientation 0 reaches the cache as 0.
  m_Screen->RequestOrientation(0);
  EXPECT_DEATH(CreateRootViewController(), "Bad UIInterfaceOrientation provided");
}

TEST_F(ViewHandlingTest, TheUserInterfaceNeedsTheEngineViewAndTheWindow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  m_Screen->RequestOrientation(1);
  // The window is already set by the fixture, so only the view is missing here. After that the
  // view exists and the window is taken away, which shows each condition by itself.
  EXPECT_DEATH(CreateUI(-1), "_orvexView should be inited at this point");
  CreateOrvexView({320, 480}, 2);
  SetOrvexWindow(nullptr);
  EXPECT_DEATH(CreateUI(-1), "_window should be inited at this point");
}

TEST_F(ViewHandlingTest, TheAutorotatingControllerAllowsWhatTheScreenEnables) {
  m_Screen->RequestOrientation(kAutoRotation);
  // The fixture enabled all four orientations, so they are cleared before the two wanted ones are
  // set.
  m_Screen->SetIsOrientationEnabled(0xf, false);
  m_Screen->SetIsOrientationEnabled(1u << 0 | 1u << 3, true);  // portrait and landscape left
  KitViewController* controller = CreateRootViewController();
  // The screen manager counts its bits from 0 and the interface mask from 1: bit 0 becomes 1 << 1
  // = 2 and bit 3 becomes 1 << 4 = 16.
  EXPECT_EQ(controller->SupportedInterfaceOrientations(), 2u | 16u);
  EXPECT_EQ(CreateRootViewController(), controller);
  // The unknown interface orientation was taken from the controller's.
  EXPECT_EQ(OrvexInterfaceOrientation(), 1);
  EXPECT_EQ(OrvexViewContentOrientation(), 1);
  // The controller made for auto-rotation is still held here, but with a fixed request in place,
  // asking for its mask must stop.
  m_Screen->RequestOrientation(1);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(controller->SupportedInterfaceOrientations(),
               "OrvexDefaultViewController should be used only if orvex is set to autorotate");
}

TEST_F(ViewHandlingTest, ARequestChangeSwapsTheRootAndTurnsTheContent) {
  m_Screen->RequestOrientation(1);
  KitViewController* portrait = CreateRootViewController();
  WillStartWithViewController(portrait);
  TransitionToViewController(portrait);
  EXPECT_EQ(m_Window.RootViewController(), portrait);
  EXPECT_EQ(portrait->View(), OrvexRootView());
  // 18 is 2 + 16, flexible width and flexible height, so the root view follows its window's size.
  EXPECT_EQ(OrvexRootView()->AutoresizingMask(), 18u);

  // The start has posted notifications of its own; they are dropped so that the list below holds
  // only the swap.
  m_Heard.clear();
  m_Screen->RequestOrientation(3);
  CheckOrientationRequest();
  // The cache returns the controller that the swap has just installed, so comparing pointers is
  // enough.
  KitViewController* right = CreateRootViewControllerForOrientation(3);
  EXPECT_EQ(m_Window.RootViewController(), right);
  EXPECT_EQ(OrvexRootViewController(), right);
  // There is one root view, and it moves: the old controller must let go of it as the new one
  // takes it.
  EXPECT_EQ(portrait->View(), nullptr);
  EXPECT_EQ(right->View(), OrvexRootView());
  EXPECT_EQ(OrvexInterfaceOrientation(), 3);
  EXPECT_EQ(OrvexViewContentOrientation(), 3);
  EXPECT_EQ(Names(), (std::vector<std::string>{"kOrvexViewWillDisappear", "kOrvexViewWillAppear",
                                               "kOrvexViewDidDisappear", "kOrvexViewDidAppear",
                                               "kOrvexViewDidLayoutSubviews"}));
  // Posted with the root controller of the moment as the object.
  EXPECT_EQ(m_Heard[0].object, portrait);
  EXPECT_EQ(m_Heard.back().object, right);

  // The same request again changes nothing.
  m_Heard.clear();
  CheckOrientationRequest();
  EXPECT_TRUE(m_Heard.empty());

  // Auto-rotation swaps to the auto-rotating controller, once.
  m_Screen->RequestOrientation(kAutoRotation);
  CheckOrientationRequest();
  KitViewController* automatic = m_Window.RootViewController();
  EXPECT_NE(automatic, right);
  // All four orientations are enabled: 2 + 4 + 8 + 16 = 30.
  EXPECT_EQ(automatic->SupportedInterfaceOrientations(), 30u);
  m_Heard.clear();
  CheckOrientationRequest();
  EXPECT_TRUE(m_Heard.empty());

  // A fixed request equal to the current orientation still leaves the auto-rotating controller.
  m_Screen->RequestOrientation(3);
  CheckOrientationRequest();
  EXPECT_EQ(m_Window.RootViewController(), right);
}

TEST_F(ViewHandlingTest, TheTopMostControllerFollowsWhatEachPresents) {
  EXPECT_EQ(TopMostController(), nullptr);
  KitViewController root, presented, top;
  m_Window.SetRootViewController(&root);
  EXPECT_EQ(TopMostController(), &root);
  // The chain is two presentations deep, so the search has to go on past the first presented
  // controller.
  root.SetPresentedViewController(&presented);
  presented.SetPresentedViewController(&top);
  EXPECT_EQ(TopMostController(), &top);
  // The controllers are locals and go before the fixture's window, so the window is emptied first.
  m_Window.SetRootViewController(nullptr);
}

TEST_F(ViewHandlingTest, TheStatusBarIsAnsweredFromInfoPlist) {
  struct Case {
    const char* hidden;  // null: key absent
    const char* style;
    bool wantHidden;
    int wantStyle;
  };
  // Without the hidden key the bar is hidden, and without a style the answer is 0. Both black
  // styles give 1, while the light content name falls back to 0.
  const Case cases[] = {
      {nullptr, nullptr, true, 0},
      {"no", "UIStatusBarStyleDefault", false, 0},
      {"yes", "UIStatusBarStyleBlackOpaque", true, 1},
      {"no", "UIStatusBarStyleBlackTranslucent", false, 1},
      {nullptr, "UIStatusBarStyleLightContent", true, 0},
  };
  // One controller serves all the rows although the property list changes after it was made, so it
  // has to answer from the list in force when it is asked.
  KitViewController* controller = CreateRootViewControllerForOrientation(1);
  for (const Case& c : cases) {
    PlistValue info = PlistValue::Dictionary();
    if (c.hidden != nullptr) info.Set("UIStatusBarHidden", PlistValue::Bool(std::string(c.hidden) == "yes"));
    if (c.style != nullptr) info.Set("UIStatusBarStyle", PlistValue::String(c.style));
    SetViewControllerInfoPlist(info);
    EXPECT_EQ(controller->PrefersStatusBarHidden(), c.wantHidden) << (c.hidden ? c.hidden : "absent");
    EXPECT_EQ(controller->PreferredStatusBarStyle(), c.wantStyle) << (c.style ? c.style : "absent");
  }
}

}  // namespace
