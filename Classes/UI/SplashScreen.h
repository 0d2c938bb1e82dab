#pragma once
// The splash shown between the process's start and the first frame: the launch-screen nib or launch
// image of the bundle, turned with the interface where the artwork differs by orientation, and an
// activity indicator centred on it. The delegate shows both while the engine starts and hides both when
// the game's view takes over.
//
// Main thread only.
#include <memory>
#include <string>

#include "Classes/UI/OrvexViewController.h"
#include "Platform/Kit/PropertyList.h"
#include "Platform/Kit/View.h"

// What the splash is chosen by: the device's idiom, the main screen in points and its scale, the
// application's Info.plist and the bundle the artwork is read from.
struct SplashScreenDevice {
  bool phone = true;
  KitSize screen;
  double scale = 1;
};

struct SplashScreenFlags {
  bool portrait = false, upsideDown = false, landscapeRight = false, landscapeLeft = false;
  bool canRotateSplash = false;
  bool useLaunchScreenNib = false;
  bool landscapeOnlyLaunchScreen = false;
};
SplashScreenFlags ComputeSplashScreenFlags(const PlistValue& info, const SplashScreenDevice& device);
// "-Portrait" or "-Landscape" for the orientation, empty when the splash does not rotate.
std::string SplashOrientationSuffix(const SplashScreenFlags& flags, int orientation);
// The asset catalog's name of the launch image, and the bundle file's (without ".png").
std::string LaunchImageCatalogName(const SplashScreenDevice& device);
std::string LaunchImageFileName(const SplashScreenDevice& device, const std::string& orientationSuffix);
std::string LaunchScreenNibName(const SplashScreenDevice& device);

class SplashScreen : public KitView {
 public:
  using KitView::KitView;
  ~SplashScreen() override { FreeSubviews(); }
  // Chooses the artwork for the interface orientation: the nib when the bundle has it and it is to be
  // used, else the catalog image, else the bundle file; nothing when none exists.
  void UpdateOrientation(int orientation);
  void LayoutSubviews() override;
  void FreeSubviews();
  // The nib's view or the image's, null until chosen; the artwork's bundle path (empty when none was
  // found).
  KitView* XibView() const { return m_XibView.get(); }
  KitView* ImageView() const { return m_ImageView.get(); }
  const std::string& Artwork() const { return m_Artwork; }

 private:
  std::unique_ptr<KitView> m_XibView;
  std::unique_ptr<KitView> m_ImageView;
  std::string m_Artwork;
};

class SplashScreenController : public OrvexViewControllerBase {
 public:
  uint32_t SupportedInterfaceOrientations() const override;
  void Create(KitWindow& window);
  // The interface turned: the splash follows where it can rotate, else it keeps its fixed orientation.
  void WillRotateTo(int orientation);
  void DidRotate();
};

// The device, Info.plist and bundle folder the splash reads (copies).
void SetSplashScreenEnvironment(const SplashScreenDevice& device, const PlistValue& info, const std::string& bundlePath);
void ShowSplashScreen(KitWindow& window);
// The splash leaves the window, its controller no longer the window's root.
void HideSplashScreen();
SplashScreen* SplashScreenInstance();
SplashScreenController* SplashScreenControllerInstance();
const SplashScreenFlags& CurrentSplashScreenFlags();

// An indicator of the style over the parent, only when none is shown and the style is 0 or more.
class ActivityIndicator : public KitView {
 public:
  explicit ActivityIndicator(int style) : m_Style(style) {}
  void Show(KitView* parent);
  void LayoutSubviews() override;
  void StopAnimating() { m_Animating = false; }
  bool IsAnimating() const { return m_Animating; }
  int Style() const { return m_Style; }
  // Its centre on the parent.
  double CenterX() const { return m_CenterX; }
  double CenterY() const { return m_CenterY; }

 private:
  int m_Style;
  KitView* m_Parent = nullptr;
  bool m_Animating = false;
  double m_CenterX = 0, m_CenterY = 0;
};
void ShowActivityIndicator(KitView* parent, int style);
// The style Info.plist asks for under "Orvex_LoadingActivityIndicatorStyle": its integer, -1 (none) when
// the key is absent or holds no integer.
int LoadingActivityIndicatorStyle(const PlistValue& info);
void HideActivityIndicator();
ActivityIndicator* ActivityIndicatorInstance();
