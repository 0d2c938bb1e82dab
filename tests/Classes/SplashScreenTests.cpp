// The splash's artwork names by device, the orientations it allows, the nib and image chosen from the
// bundle, and the activity indicator shown only for a style.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "Classes/UI/SplashScreen.h"

namespace {

// Tests the splash from its plain naming functions up to the views it puts in a window. InfoWith
// builds the property list: the orientation list is present even when empty, while the storyboard
// key is left out for a null name. The first tests hand that list straight to the naming and flag
// functions. The SplashScreenShown fixture passes it to SetSplashScreenEnvironment with a bundle
// folder, and ShowSplashScreen then picks its artwork from the files a test has touched there.
// Splash, controller and indicator are reached through process-wide instances, so the fixture
// hides them after each test.
PlistValue InfoWith(std::initializer_list<const char*> orientations, const char* storyboard = nullptr) {
  PlistValue info = PlistValue::Dictionary();
  PlistValue list = PlistValue::Array();
  for (const char* o : orientations) list.Append(PlistValue::String(o));
  info.Set("UISupportedInterfaceOrientations", list);
  if (storyboard != nullptr) info.Set("UILaunchStoryboardName", PlistValue::String(storyboard));
  return info;
}

TEST(SplashScreen, LaunchImageNamesByDevice) {
  struct Case {
    bool phone;
    double width, height, scale;
    const char* suffix;
    const char* file;
    const char* catalog;
  };
  // Width and height may come in either order: 667x375 gives the same 667h names as 375x667. The
  // scale ending is capped by device: 667h stays at @2x for scale 3, 736h at @3x for scale 4, and
  // the iPad names at @2x for scale 3. Scale 1 adds no ending.
  const Case cases[] = {
      {true, 375, 667, 3, "", "LaunchImage-800-667h@2x", "LaunchImage~667h"},
      {true, 375, 667, 2, "", "LaunchImage-800-667h@2x", "LaunchImage~667h"},
      {true, 667, 375, 1, "", "LaunchImage-800-667h", "LaunchImage~667h"},
      {true, 414, 736, 3, "-Portrait", "LaunchImage-800-Portrait-736h@3x", "LaunchImage~736h"},
      {true, 414, 736, 4, "-Landscape", "LaunchImage-800-Landscape-736h@3x", "LaunchImage~736h"},
      {true, 320, 568, 2, "", "LaunchImage-700-568h@2x", "LaunchImage~568h"},
      {true, 320, 480, 2, "", "LaunchImage-700@2x", "LaunchImage"},
      {true, 320, 480, 1, "", "LaunchImage-700", "LaunchImage"},
      {false, 768, 1024, 2, "-Portrait", "LaunchImage-700-Portrait@2x~ipad", "LaunchImage~iPad"},
      {false, 1024, 768, 3, "-Landscape", "LaunchImage-700-Landscape@2x~ipad", "LaunchImage~iPad"},
      {false, 768, 1024, 1, "-Portrait", "LaunchImage-700-Portrait~ipad", "LaunchImage~iPad"},
  };
  for (const Case& c : cases) {
    SplashScreenDevice device{c.phone, {c.width, c.height}, c.scale};
    EXPECT_EQ(LaunchImageFileName(device, c.suffix), c.file) << c.width << "x" << c.height << "@" << c.scale;
    // The catalog name is asked for without a suffix, so neither orientation nor scale can change
    // it; the 667h rows share one name.
    EXPECT_EQ(LaunchImageCatalogName(device), c.catalog) << c.width << "x" << c.height;
  }
}

TEST(SplashScreen, TheOrientationSuffixOnlyWhereTheSplashRotates) {
  const PlistValue both = InfoWith({"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeLeft"});
  const PlistValue landscape = InfoWith({"UIInterfaceOrientationLandscapeRight"});
  const SplashScreenDevice phone568{true, {320, 568}, 2}, phone736{true, {414, 736}, 3}, pad{false, {768, 1024}, 2};
  struct Case {
    const PlistValue* info;
    SplashScreenDevice device;
    int orientation;
    const char* suffix;
  };
  // Orientations 1 and 2 are portrait, 3 and 4 landscape. The 568-high phone gets no suffix even
  // though its project allows both. A landscape-only project yields -Landscape on the iPad even
  // when the orientation is 1, and the unknown orientation 0 becomes -Portrait where both are
  // allowed.
  const Case cases[] = {
      {&both, phone568, 1, ""},           {&both, phone568, 3, ""},
      {&both, phone736, 1, "-Portrait"},  {&both, phone736, 4, "-Landscape"},
      {&both, pad, 2, "-Portrait"},       {&both, pad, 3, "-Landscape"},
      {&landscape, pad, 1, "-Landscape"}, {&both, pad, 0, "-Portrait"},
  };
  for (const Case& c : cases) {
    SplashScreenFlags flags = ComputeSplashScreenFlags(*c.info, c.device);
    EXPECT_EQ(SplashOrientationSuffix(flags, c.orientation), c.suffix) << c.device.screen.height << " " << c.orientation;
  }
}

TEST(SplashScreen, TheNibIsUsedOnlyUnderItsIdiomsName) {
  const SplashScreenDevice phone{true, {320, 568}, 2}, pad{false, {768, 1024}, 2};
  EXPECT_TRUE(ComputeSplashScreenFlags(InfoWith({}, "LaunchScreen-iPhone"), phone).useLaunchScreenNib);
  // The same storyboard name is refused on the other idiom: the flag depends on name and device
  // together, and no bundle is looked at here.
  EXPECT_FALSE(ComputeSplashScreenFlags(InfoWith({}, "LaunchScreen-iPhone"), pad).useLaunchScreenNib);
  EXPECT_TRUE(ComputeSplashScreenFlags(InfoWith({}, "LaunchScreen-iPad"), pad).useLaunchScreenNib);
  EXPECT_FALSE(ComputeSplashScreenFlags(InfoWith({}, "Main"), phone).useLaunchScreenNib);
  // Without the storyboard key there is no name to match, so the flag stays off.
  EXPECT_FALSE(ComputeSplashScreenFlags(InfoWith({}), phone).useLaunchScreenNib);
  // Only a landscape orientation is listed, and that must set the landscape-only flag beside the
  // nib's.
  SplashScreenFlags landscapeOnly =
      ComputeSplashScreenFlags(InfoWith({"UIInterfaceOrientationLandscapeRight"}, "LaunchScreen-iPhone"), phone);
  EXPECT_TRUE(landscapeOnly.landscapeOnlyLaunchScreen);
}

class SplashScreenShown : public testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep runs that go on at the same time out of each other's
    // folders.
    m_Bundle = std::filesystem::path(testing::TempDir()) /
               ("splash-" + std::to_string(::getpid()) + "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier process with the same id could hold artwork that changes which
    // image is picked, so the test starts from an empty one.
    std::filesystem::remove_all(m_Bundle);
    std::filesystem::create_directories(m_Bundle);
  }
  void TearDown() override {
    HideActivityIndicator();
    HideSplashScreen();
    // A test may have put its own controller in the window; the window must let go of it whatever
    // the test did.
    m_Window.SetRootViewController(nullptr);
    std::filesystem::remove_all(m_Bundle);
  }
  // The content is a single letter, so the tests depend on which files exist and not on images
  // that decode. The temporary stream closes at the end of the statement, so the file is complete
  // before the splash looks for it.
  void Touch(const std::string& name) { std::ofstream(m_Bundle / name) << "x"; }

  std::filesystem::path m_Bundle;
  KitWindow m_Window{KitRect{0, 0, 320, 568}};
};

TEST_F(SplashScreenShown, APortraitProjectOnASmallPhoneAllowsOnlyPortrait) {
  const SplashScreenDevice phone{true, {320, 568}, 2};
  SetSplashScreenEnvironment(phone,
                             InfoWith({"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeRight",
                                       "UIInterfaceOrientationLandscapeLeft"}),
                             m_Bundle.string());
  Touch("LaunchImage-700-568h@2x.png");
  ShowSplashScreen(m_Window);
  SplashScreenController* controller = SplashScreenControllerInstance();
  ASSERT_NE(controller, nullptr);
  // The mask has one bit per orientation, 1 << orientation: portrait is 1, giving 2. The landscape
  // orientations listed in the property list must not add their bits 8 and 16 on this phone.
  EXPECT_EQ(controller->SupportedInterfaceOrientations(), 2u);
  EXPECT_EQ(m_Window.RootViewController(), controller);
  ASSERT_NE(SplashScreenInstance(), nullptr);
  // The last subview is the frontmost one, so the splash covers whatever else the window holds.
  EXPECT_EQ(m_Window.Subviews().back(), SplashScreenInstance());
  EXPECT_EQ(SplashScreenInstance()->Artwork(), (m_Bundle / "LaunchImage-700-568h@2x.png").string());
  EXPECT_EQ(SplashScreenInstance()->XibView(), nullptr);
  HideSplashScreen();
  EXPECT_EQ(SplashScreenInstance(), nullptr);
  EXPECT_TRUE(m_Window.Subviews().empty());
  // The window no longer holds the controller that went: the game's controller takes over cleanly.
  EXPECT_EQ(m_Window.RootViewController(), nullptr);
  KitViewController game;
  m_Window.SetRootViewController(&game);
  EXPECT_EQ(m_Window.RootViewController(), &game);
  // The local controller is destroyed before the fixture's window, so the window must drop its
  // pointer first.
  m_Window.SetRootViewController(nullptr);
}

TEST_F(SplashScreenShown, ArtworkFallsBackFromNibToCatalogToFileToNothing) {
  const SplashScreenDevice pad{false, {768, 1024}, 2};
  const PlistValue info = InfoWith({"UIInterfaceOrientationPortrait"}, "LaunchScreen-iPad");
  // The environment is set once. Each later ShowSplashScreen must look in the bundle afresh, as
  // every file touched from here on outranks the ones before it: plain image file, then catalog
  // image, then nib.
  SetSplashScreenEnvironment(pad, info, m_Bundle.string());
  ShowSplashScreen(m_Window);
  // The property list names a nib, but its file is not in the bundle yet, so the name alone is not
  // enough.
  EXPECT_EQ(SplashScreenInstance()->Artwork(), "");
  ASSERT_NE(SplashScreenInstance()->ImageView(), nullptr);  // an empty image view

  Touch("LaunchImage-700-Portrait@2x~ipad.png");
  ShowSplashScreen(m_Window);
  EXPECT_EQ(SplashScreenInstance()->Artwork(), (m_Bundle / "LaunchImage-700-Portrait@2x~ipad.png").string());
  Touch("LaunchImage~iPad.png");
  ShowSplashScreen(m_Window);
  EXPECT_EQ(SplashScreenInstance()->Artwork(), (m_Bundle / "LaunchImage~iPad.png").string());
  Touch("LaunchScreen-iPad.nib");
  ShowSplashScreen(m_Window);
  EXPECT_EQ(SplashScreenInstance()->Artwork(), (m_Bundle / "LaunchScreen-iPad.nib").string());
  ASSERT_NE(SplashScreenInstance()->XibView(), nullptr);
  SplashScreenInstance()->LayoutIfNeeded();
  // The expected height is the 1024 of the iPad described to the environment, not the 568 of the
  // fixture's window.
  EXPECT_EQ(SplashScreenInstance()->XibView()->Bounds().height, 1024);
}

TEST_F(SplashScreenShown, TheIndicatorNeedsAStyleAndShowsOnce) {
  struct Case {
    bool present;
    PlistValue value;
    int style;
  };
  // Style -1 stands for no indicator. A value of the wrong type gives it, and so does an integer
  // too large for an int: 1 << 40 cut to its low 32 bits would be 0, which is a valid style.
  const Case cases[] = {{false, {}, -1},
                        {true, PlistValue::Integer(0), 0},
                        {true, PlistValue::Integer(2), 2},
                        {true, PlistValue::Integer(-1), -1},
                        {true, PlistValue::String("1"), -1},
                        {true, PlistValue::Integer(int64_t{1} << 40), -1}};
  for (const Case& c : cases) {
    PlistValue info = PlistValue::Dictionary();
    if (c.present) info.Set("Orvex_LoadingActivityIndicatorStyle", c.value);
    EXPECT_EQ(LoadingActivityIndicatorStyle(info), c.style);
  }
  KitView parent(KitRect{0, 0, 320, 568});
  // With no style nothing is created, so the instance stays null.
  ShowActivityIndicator(&parent, -1);
  EXPECT_EQ(ActivityIndicatorInstance(), nullptr);
  ShowActivityIndicator(&parent, 1);
  ActivityIndicator* shown = ActivityIndicatorInstance();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->IsAnimating());
  EXPECT_EQ(shown->Superview(), &parent);
  // The centre of the 320x568 parent: 320 / 2 = 160 and 568 / 2 = 284.
  EXPECT_EQ(shown->CenterX(), 160);
  EXPECT_EQ(shown->CenterY(), 284);
  // A second request while one indicator is up must leave it alone: same object, and still style 1
  // rather than 2.
  ShowActivityIndicator(&parent, 2);
  EXPECT_EQ(ActivityIndicatorInstance(), shown);
  EXPECT_EQ(shown->Style(), 1);
  HideActivityIndicator();
  EXPECT_EQ(ActivityIndicatorInstance(), nullptr);
  // Hiding also takes the indicator out of its parent, which matters here because the parent is a
  // local that is about to go.
  EXPECT_TRUE(parent.Subviews().empty());
}

}  // namespace
