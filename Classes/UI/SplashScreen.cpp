#include "Classes/UI/SplashScreen.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "Classes/UI/OrientationSupport.h"

namespace {

struct SplashEnvironment {
  SplashScreenDevice device;
  PlistValue info = PlistValue::Dictionary();
  std::string bundlePath;
};

SplashEnvironment& Environment() {
  static SplashEnvironment environment;
  return environment;
}

SplashScreenFlags gFlags;
std::unique_ptr<SplashScreenController> gController;
KitWindow* gWindow = nullptr;  // where the splash is shown
std::unique_ptr<SplashScreen> gSplash;
std::unique_ptr<ActivityIndicator> gIndicator;

bool HasSide(const SplashScreenDevice& device, double side) {
  return device.screen.width == side || device.screen.height == side;
}

bool Supports(const PlistValue& info, const char* orientation) {
  const PlistValue* list = info.Find("UISupportedInterfaceOrientations");
  if (list == nullptr || list->GetKind() != PlistValue::Kind::kArray) return false;
  for (const PlistValue& item : list->Items())
    if (item.GetKind() == PlistValue::Kind::kString && item.GetString() == orientation) return true;
  return false;
}

// A bundle resource of the name and type, empty when the bundle has none. Names are the splash's own,
// never a path from outside.
std::string BundleResource(const std::string& name, const char* type) {
  const std::string& bundle = Environment().bundlePath;
  if (bundle.empty()) return {};
  std::filesystem::path path = std::filesystem::path(bundle) / (name + "." + type);
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) ? path.string() : std::string();
}

// Where the splash rests when it cannot follow the interface.
int FixedSplashOrientation() { return gFlags.landscapeOnlyLaunchScreen ? 3 : 1; }

}  // namespace

SplashScreenFlags ComputeSplashScreenFlags(const PlistValue& info, const SplashScreenDevice& device) {
  SplashScreenFlags flags;
  flags.portrait = Supports(info, "UIInterfaceOrientationPortrait");
  flags.upsideDown = Supports(info, "UIInterfaceOrientationPortraitUpsideDown");
  flags.landscapeRight = Supports(info, "UIInterfaceOrientationLandscapeRight");
  flags.landscapeLeft = Supports(info, "UIInterfaceOrientationLandscapeLeft");
  flags.canRotateSplash = !device.phone || HasSide(device, 736);
  std::string storyboard = info.FindString("UILaunchStoryboardName");
  flags.useLaunchScreenNib = !storyboard.empty() && storyboard == LaunchScreenNibName(device);
  flags.landscapeOnlyLaunchScreen = flags.useLaunchScreenNib && !flags.portrait && !flags.upsideDown;
  return flags;
}

std::string SplashOrientationSuffix(const SplashScreenFlags& flags, int orientation) {
  if (!flags.canRotateSplash) return {};
  bool portraitArt = flags.portrait || flags.upsideDown;
  bool landscapeArt = flags.landscapeRight || flags.landscapeLeft;
  if ((orientation == 1 || orientation == 2) && portraitArt) return "-Portrait";
  if ((orientation == 3 || orientation == 4) && landscapeArt) return "-Landscape";
  return portraitArt ? "-Portrait" : "-Landscape";
}

std::string LaunchScreenNibName(const SplashScreenDevice& device) {
  return device.phone ? "LaunchScreen-iPhone" : "LaunchScreen-iPad";
}

std::string LaunchImageCatalogName(const SplashScreenDevice& device) {
  if (!device.phone) return "LaunchImage~iPad";
  for (int side : {568, 667, 736})
    if (HasSide(device, side)) return "LaunchImage~" + std::to_string(side) + "h";
  return "LaunchImage";
}

std::string LaunchImageFileName(const SplashScreenDevice& device, const std::string& orientationSuffix) {
  // The player runs on systems that have launch images of both generations' names.
  const std::string version = "-700";
  if (!device.phone) {
    double scale = std::min(device.scale, 2.0);
    return "LaunchImage" + version + orientationSuffix + (scale > 1 ? "@2x" : "") + "~ipad";
  }
  double scale = std::min(device.scale, 3.0);
  std::string scalePart = scale > 2 ? "@3x" : scale > 1 ? "@2x" : "";
  if (HasSide(device, 568)) return "LaunchImage" + version + orientationSuffix + "-568h" + scalePart;
  if (HasSide(device, 667)) return "LaunchImage-800" + orientationSuffix + "-667h" + (scale > 2 ? "@2x" : scalePart);
  if (HasSide(device, 736)) return "LaunchImage-800" + orientationSuffix + "-736h" + scalePart;
  return "LaunchImage" + version + orientationSuffix + scalePart;
}

void SplashScreen::UpdateOrientation(int orientation) {
  const SplashScreenDevice& device = Environment().device;
  std::string suffix = SplashOrientationSuffix(gFlags, orientation);
  std::string nib = BundleResource(LaunchScreenNibName(device), "nib");
  if (!nib.empty() && gFlags.useLaunchScreenNib) {
    if (!m_XibView) {
      m_XibView = std::make_unique<KitView>();
      AddSubview(m_XibView.get());
    }
    m_Artwork = nib;
    return;
  }
  std::string image = BundleResource(LaunchImageCatalogName(device), "png");
  if (image.empty()) image = BundleResource(LaunchImageFileName(device, suffix), "png");
  m_Artwork = image;
  if (!m_ImageView) {
    m_ImageView = std::make_unique<KitView>();
    AddSubview(m_ImageView.get());
  }
  SetNeedsLayout();
}

void SplashScreen::LayoutSubviews() {
  KitView* shown = m_XibView ? m_XibView.get() : m_ImageView.get();
  if (shown != nullptr) shown->SetBounds(Bounds());
}

void SplashScreen::FreeSubviews() {
  m_XibView.reset();
  m_ImageView.reset();
}

uint32_t SplashScreenController::SupportedInterfaceOrientations() const {
  return (gFlags.portrait ? kKitOrientationMaskPortrait : 0u) |
         (gFlags.upsideDown ? kKitOrientationMaskPortraitUpsideDown : 0u) |
         (gFlags.landscapeRight ? kKitOrientationMaskLandscapeRight : 0u) |
         (gFlags.landscapeLeft ? kKitOrientationMaskLandscapeLeft : 0u);
}

void SplashScreenController::Create(KitWindow& window) {
  const SplashScreenDevice& device = Environment().device;
  gFlags = ComputeSplashScreenFlags(Environment().info, device);
  gSplash = std::make_unique<SplashScreen>(KitRect{0, 0, device.screen.width, device.screen.height});
  gSplash->SetContentScaleFactor(device.scale);
  if (gFlags.canRotateSplash) {
    gSplash->SetAutoresizingMask(18);
  } else {
    if (gFlags.portrait || gFlags.upsideDown) gFlags.landscapeRight = gFlags.landscapeLeft = false;
    if (gFlags.landscapeRight && gFlags.useLaunchScreenNib) gFlags.landscapeLeft = false;
  }
  SetView(gSplash.get());
  SetWantsFullScreenLayout(true);
  window.AddSubview(gSplash.get());
  window.SetRootViewController(this);
  window.BringSubviewToFront(gSplash.get());
  int orientation = OrvexViewControllerOrientation(*this);
  gSplash->UpdateOrientation(orientation);
  OrvexOrientView(*this, *gSplash, gFlags.canRotateSplash ? orientation : FixedSplashOrientation());
}

void SplashScreenController::WillRotateTo(int orientation) {
  if (gFlags.canRotateSplash && gSplash) gSplash->UpdateOrientation(OrvexClampOrientation(orientation));
}

void SplashScreenController::DidRotate() {
  if (!gFlags.canRotateSplash && gSplash) OrvexOrientView(*this, *gSplash, FixedSplashOrientation());
}

void SetSplashScreenEnvironment(const SplashScreenDevice& device, const PlistValue& info, const std::string& bundlePath) {
  Environment() = SplashEnvironment{device, info, bundlePath};
}

void ShowSplashScreen(KitWindow& window) {
  HideSplashScreen();
  gWindow = &window;
  gController = std::make_unique<SplashScreenController>();
  gController->Create(window);
}

void HideSplashScreen() {
  // The controller leaves the window before it goes: the window would otherwise tell a freed controller
  // that its view disappears when the game's controller takes over.
  if (gController && gWindow != nullptr && gWindow->RootViewController() == gController.get())
    gWindow->SetRootViewController(nullptr);
  gWindow = nullptr;
  if (gSplash) {
    gSplash->RemoveFromSuperview();
    gSplash->FreeSubviews();
  }
  gSplash.reset();
  gController.reset();
}

SplashScreen* SplashScreenInstance() { return gSplash.get(); }
SplashScreenController* SplashScreenControllerInstance() { return gController.get(); }
const SplashScreenFlags& CurrentSplashScreenFlags() { return gFlags; }

void ActivityIndicator::Show(KitView* parent) {
  m_Parent = parent;
  if (parent != nullptr) parent->AddSubview(this);
  m_Animating = true;
  SetNeedsLayout();
  LayoutIfNeeded();
}

void ActivityIndicator::LayoutSubviews() {
  if (m_Parent == nullptr) return;
  m_CenterX = m_Parent->Bounds().width / 2;
  m_CenterY = m_Parent->Bounds().height / 2;
}

void ShowActivityIndicator(KitView* parent, int style) {
  if (gIndicator || style < 0) return;
  gIndicator = std::make_unique<ActivityIndicator>(style);
  gIndicator->SetContentScaleFactor(Environment().device.scale);
  gIndicator->Show(parent);
}

void HideActivityIndicator() {
  if (!gIndicator) return;
  gIndicator->StopAnimating();
  gIndicator->RemoveFromSuperview();
  gIndicator.reset();
}

ActivityIndicator* ActivityIndicatorInstance() { return gIndicator.get(); }

int LoadingActivityIndicatorStyle(const PlistValue& info) {
  const PlistValue* value = info.Find("Orvex_LoadingActivityIndicatorStyle");
  if (value == nullptr || value->GetKind() != PlistValue::Kind::kInteger) return -1;
  int64_t style = value->GetInteger();
  return style < 0 || style > INT32_MAX ? -1 : static_cast<int>(style);
}
