/*
 * Keeps an ad banner placed inside a parent view and runs the load, show and reload cycle of a
 * full-screen ad, turning delegate callbacks into engine calls. The banner's layout code, manual
 * centre and visibility live in members, and Place works out size and centre from them afresh, so
 * setters may come in whatever order. Both classes register as view-controller listeners under
 * their own address and unregister by it when destroyed. Freeing the banner view and replacing a
 * finished interstitial are posted to the main loop rather than done inside the current call.
 */
#include "Classes/OrvexAds.h"

#include <cstdio>

#include "Classes/PluginBase/LifeCycleListener.h"
#include "Platform/Kit/Application.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"

namespace {

// The method is a template argument, so each instance is a plain function that fits the listener
// table. The cast holds only because the constructor registers the same OrvexADBanner pointer.
template <void (OrvexADBanner::*Method)()>
void ForwardBanner(void* listener, const KitNotification&) {
  (static_cast<OrvexADBanner*>(listener)->*Method)();
}

// Runs after the wrapper is gone, so it receives the view itself and reads nothing from the
// wrapper.
void RemoveAndFreeView(void* view) {
  auto* banner = static_cast<KitADBannerView*>(view);
  banner->RemoveFromSuperview();
  delete banner;
}

}  // namespace

OrvexADBanner::OrvexADBanner(KitView* parent, int layout, int adType) : m_BannerLayout(layout) {
  ViewControllerListener methods;
  methods.interfaceWillChangeOrientation = &ForwardBanner<&OrvexADBanner::InterfaceWillChangeOrientation>;
  methods.interfaceDidChangeOrientation = &ForwardBanner<&OrvexADBanner::InterfaceDidChangeOrientation>;
  OrvexRegisterViewControllerListener(this, methods);

  m_View = new KitADBannerView(adType);
  // The engine view's scale is the screen's.
  m_View->SetContentScaleFactor(parent->ContentScaleFactor());
  m_View->SetBounds(parent->Bounds());
  m_View->SetAutoresizingMask(18);
  m_View->SetDelegate(this);
  parent->AddSubview(m_View);
  // Needs the parent set by AddSubview, as Place returns early without one. The banner is not
  // showing yet, so with a parent 480 high and a banner 50 high the centre lands at 530, its top
  // edge 25 below the parent.
  Place();
  OrvexSetViewTouchProcessing(m_View, 1);
}

OrvexADBanner::~OrvexADBanner() {
  OrvexUnregisterViewControllerListener(this);
  OrvexDropViewTouchProcessing(m_View);
  // The view outlives this object until the main loop's next turn, so it must stop calling the
  // delegate first.
  m_View->SetDelegate(nullptr);
  KitApplication::PerformOnMainLoop(&RemoveAndFreeView, m_View);
}

// The size comes first: a centre from the size the view had before (its parent's, at creation) would
// put an edge-aligned banner off its edge.
void OrvexADBanner::Place() {
  KitView* parent = m_View->Superview();
  if (parent == nullptr) return;
  const KitRect bounds = m_View->Bounds();
  const KitSize size = m_View->SizeThatFits({parent->Bounds().width, parent->Bounds().height});
  m_View->SetBounds({bounds.x, bounds.y, size.width, size.height});
  m_View->SetCenter({LayoutX(*parent), LayoutY(*parent)});
  parent->LayoutSubviews();
}

// Only ad type 1 reads the horizontal bits; other types are centred even under the manual layout.
// For type 1, layout 4 gives (4 >> 2) & 3 = 1, so a 300-wide banner in a 1024-wide parent is
// centred at 874, flush right.
double OrvexADBanner::LayoutX(const KitView& parent) const {
  const double width = parent.Bounds().width;
  const double banner = m_View->Bounds().width;
  if (m_View->AdType() != 1) return width / 2;
  if (m_BannerLayout == -1) return m_UserLayoutCenter.x;
  switch ((m_BannerLayout >> 2) & 3) {
    case 0: return banner / 2;
    case 1: return width - banner / 2;
    case 2: return width / 2;
    default: return m_UserLayoutCenter.x;
  }
}

double OrvexADBanner::LayoutY(const KitView& parent) const {
  const double height = parent.Bounds().height;
  const double banner = m_View->Bounds().height;
  // Out of sight, waiting below the parent's bottom edge.
  if (!m_ShowingBanner) return height + banner;
  // Tested before the bits are masked: -1 & 1 is 1, which would put a manually placed standard
  // banner at the bottom.
  if (m_BannerLayout == -1) return m_UserLayoutCenter.y;
  // For ad type 0, layout 2 therefore means top and layout 3 bottom, while other types read them
  // as centre and manual.
  const int field = m_View->AdType() == 0 ? (m_BannerLayout & 1) : (m_BannerLayout & 3);
  switch (field) {
    case 0: return banner / 2;
    case 1: return height - banner / 2;
    case 2: return height / 2;
    default: return m_UserLayoutCenter.y;
  }
}

void OrvexADBanner::LayoutBanner(int layout) {
  m_BannerLayout = layout;
  Place();
}

void OrvexADBanner::PositionForUserLayout(KitPoint center) {
  m_UserLayoutCenter = center;
  Place();
}

void OrvexADBanner::ShowBanner(bool show) {
  // Unhidden even when show is false, because a banner is put away by its position and not by this
  // flag. It also clears the hiding done for a rotation.
  m_View->SetHidden(false);
  m_ShowingBanner = show;
  Place();
}

void OrvexADBanner::InterfaceWillChangeOrientation() { m_View->SetHidden(true); }

void OrvexADBanner::InterfaceDidChangeOrientation() {
  // A banner that is not showing stays hidden after the rotation until ShowBanner clears the flag.
  if (m_ShowingBanner) m_View->SetHidden(false);
  Place();
}

bool OrvexADBanner::BannerViewActionShouldBegin(KitADBannerView*, bool leavesApplication) {
  // The player pauses here only for an action that stays inside the application; the finish
  // callback resumes it in either case.
  if (!leavesApplication) OrvexPause(1);
  return true;
}

void OrvexADBanner::BannerViewActionDidFinish(KitADBannerView*) {
  OrvexPause(0);
  OrvexADBannerActionDidFinish();
}

void OrvexADBanner::BannerViewDidLoadAd(KitADBannerView*) { OrvexADBannerDidLoad(); }

void OrvexADBanner::BannerViewDidFailToReceiveAd(KitADBannerView*, const std::string& errorDescription) {
  std::printf("ADBannerView error: %s\n", errorDescription.c_str());
  std::fflush(stdout);
  // Cleared ahead of Place, which then moves the failed banner below the parent's edge.
  m_ShowingBanner = false;
  OrvexADBannerDidFail();
  Place();
}

namespace {

void ForwardViewDidDisappear(void*, const KitNotification&) { OrvexPause(1); }

// Ends the registration Show made, so one showing gives one pause and one resume.
void ForwardViewWillAppear(void* listener, const KitNotification&) {
  OrvexPause(0);
  OrvexUnregisterViewControllerListener(listener);
}

// The wrapper's m_Self is the only lasting owner of the pointer, so once the wrapper is destroyed
// lock returns null and the reload is skipped. The heap-allocated weak pointer is freed either
// way.
void HandleReloadLater(void* argument) {
  auto* weak = static_cast<std::weak_ptr<OrvexInterstitialAd*>*>(argument);
  if (std::shared_ptr<OrvexInterstitialAd*> self = weak->lock()) (*self)->HandleReloadAD();
  delete weak;
}

}  // namespace

OrvexInterstitialAd::OrvexInterstitialAd(KitViewController* presentController, bool autoReload)
    : m_PresentController(presentController), m_AutoReload(autoReload),
      m_Self(std::make_shared<OrvexInterstitialAd*>(this)) {
  LoadAD();
}

OrvexInterstitialAd::~OrvexInterstitialAd() {
  OrvexUnregisterViewControllerListener(this);
  UnloadAD();
}

void OrvexInterstitialAd::LoadAD() {
  m_Interstitial = std::make_unique<KitADInterstitialAd>();
  m_Interstitial->SetDelegate(this);
  ++m_LoadCount;
}

void OrvexInterstitialAd::UnloadAD() {
  // Detached first, so the ad cannot call back into this object while it is being destroyed.
  if (m_Interstitial) m_Interstitial->SetDelegate(nullptr);
  m_Interstitial.reset();
}

void OrvexInterstitialAd::HandleReloadAD() {
  UnloadAD();
  if (m_AutoReload) LoadAD();
}

// Loads a new ad whatever the auto-reload setting, unlike HandleReloadAD; a failed load takes this
// path too.
void OrvexInterstitialAd::ReloadAD() {
  UnloadAD();
  LoadAD();
}

void OrvexInterstitialAd::Show() {
  ViewControllerListener methods;
  methods.viewDidDisappear = &ForwardViewDidDisappear;
  methods.viewWillAppear = &ForwardViewWillAppear;
  // Registered before presenting, so that the disappearance the ad causes is already listened for.
  OrvexRegisterViewControllerListener(this, methods);
  m_DidShowAd = true;
  if (m_Interstitial) m_Interstitial->PresentFromViewController(m_PresentController);
}

bool OrvexInterstitialAd::InterstitialAdActionShouldBegin(KitADInterstitialAd*, bool) {
  OrvexADInterstitialWillBegin();
  return true;
}

void OrvexInterstitialAd::InterstitialAdDidFail(KitADInterstitialAd*, const std::string& errorDescription) {
  std::printf("ADInterstitialAd error: %s\n", errorDescription.c_str());
  std::fflush(stdout);
  ReloadAD();
}

void OrvexInterstitialAd::InterstitialAdDidLoad(KitADInterstitialAd*) { OrvexADInterstitialDidLoad(); }

void OrvexInterstitialAd::InterstitialAdDidUnload(KitADInterstitialAd*) { HandleReloadAD(); }

void OrvexInterstitialAd::InterstitialAdActionDidFinish(KitADInterstitialAd*) {
  // Show sets the flag and the first finish clears it, so repeated finishes post no second reload.
  // The reload is posted because it destroys the very ad making this call.
  if (!m_DidShowAd) return;
  m_DidShowAd = false;
  KitApplication::PerformOnMainLoop(&HandleReloadLater, new std::weak_ptr<OrvexInterstitialAd*>(m_Self));
}

void OrvexDestroyADBanner(OrvexADBanner* banner) { delete banner; }
void OrvexDestroyInterstitialAd(OrvexInterstitialAd* ad) { delete ad; }
