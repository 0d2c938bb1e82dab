#pragma once
// Ads over the engine view: the banner placed in a parent view by a layout code and kept there through
// rotations, and the interstitial that is loaded, shown from a view controller on request and loaded
// again after use. While an ad takes the screen the player pauses; ad events reach scripts on the next
// frame through the platform interface's entry points, which only flag them.
//
// Layout codes: -1 manual (the centre given by PositionForUserLayout). Otherwise bits 0-1 place the
// banner vertically and bits 2-3 horizontally: 0 top / left, 1 bottom / right, 2 centre, 3 manual. The
// standard banner (ad type 0) reads bit 0 only and is always centred horizontally.
//
// Main thread only.
#include <memory>

#include "Platform/Kit/Ads.h"
#include "Platform/Kit/View.h"

class OrvexADBanner : public KitADBannerViewDelegate {
 public:
  // Adds a hidden banner (below the parent's bottom edge) to the parent.
  OrvexADBanner(KitView* parent, int layout, int adType = 0);
  // The view leaves its parent on the main loop's next turn, not at once.
  ~OrvexADBanner() override;
  OrvexADBanner(const OrvexADBanner&) = delete;
  OrvexADBanner& operator=(const OrvexADBanner&) = delete;

  KitADBannerView* View() const { return m_View; }
  bool AdVisible() const { return m_ShowingBanner; }
  void LayoutBanner(int layout);
  void PositionForUserLayout(KitPoint center);
  void ShowBanner(bool show);
  void InterfaceWillChangeOrientation();
  void InterfaceDidChangeOrientation();

  bool BannerViewActionShouldBegin(KitADBannerView* banner, bool leavesApplication) override;
  void BannerViewActionDidFinish(KitADBannerView* banner) override;
  void BannerViewDidLoadAd(KitADBannerView* banner) override;
  void BannerViewDidFailToReceiveAd(KitADBannerView* banner, const std::string& errorDescription) override;

 private:
  void Place();
  double LayoutX(const KitView& parent) const;
  double LayoutY(const KitView& parent) const;

  KitADBannerView* m_View;  // owned; freed once it has left its parent
  KitPoint m_UserLayoutCenter;
  int m_BannerLayout;
  bool m_ShowingBanner = false;
};

class OrvexInterstitialAd : public KitADInterstitialAdDelegate {
 public:
  OrvexInterstitialAd(KitViewController* presentController, bool autoReload);
  ~OrvexInterstitialAd() override;
  OrvexInterstitialAd(const OrvexInterstitialAd&) = delete;
  OrvexInterstitialAd& operator=(const OrvexInterstitialAd&) = delete;

  KitADInterstitialAd* Interstitial() const { return m_Interstitial.get(); }
  void Show();
  void ReloadAD();
  // How many ads were loaded so far (the first at creation).
  int LoadCount() const { return m_LoadCount; }
  // After the ad was used or unloaded: a new one only with auto-reload.
  void HandleReloadAD();

  bool InterstitialAdActionShouldBegin(KitADInterstitialAd* ad, bool leavesApplication) override;
  void InterstitialAdDidFail(KitADInterstitialAd* ad, const std::string& errorDescription) override;
  void InterstitialAdDidLoad(KitADInterstitialAd* ad) override;
  void InterstitialAdDidUnload(KitADInterstitialAd* ad) override;
  void InterstitialAdActionDidFinish(KitADInterstitialAd* ad) override;

 private:
  void LoadAD();
  void UnloadAD();

  std::unique_ptr<KitADInterstitialAd> m_Interstitial;
  KitViewController* m_PresentController;
  bool m_AutoReload;
  bool m_DidShowAd = false;
  int m_LoadCount = 0;
  // Work sent to the main loop holds this weakly: a wrapper destroyed first is not touched.
  std::shared_ptr<OrvexInterstitialAd*> m_Self;
};

// The managed API's release of a wrapper; null does nothing.
void OrvexDestroyADBanner(OrvexADBanner* banner);
void OrvexDestroyInterstitialAd(OrvexInterstitialAd* ad);
