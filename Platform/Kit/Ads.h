#pragma once
// The kit's ad service: a banner view and a full-screen interstitial ad, each telling its delegate when
// an ad loaded, failed or was acted on. No ad network stands behind them on this machine: the host (or a
// test) scripts what the service would do, through the Deliver... calls below.
//
// Main thread only. Delegates are not owned.
#include <string>

#include "Platform/Kit/View.h"

class KitADBannerView;

class KitADBannerViewDelegate {
 public:
  virtual ~KitADBannerViewDelegate() = default;
  // Whether the action may start; leavesApplication when it opens another application.
  virtual bool BannerViewActionShouldBegin(KitADBannerView* banner, bool leavesApplication) = 0;
  virtual void BannerViewActionDidFinish(KitADBannerView* banner) = 0;
  virtual void BannerViewDidLoadAd(KitADBannerView* banner) = 0;
  virtual void BannerViewDidFailToReceiveAd(KitADBannerView* banner, const std::string& errorDescription) = 0;
};

// Ad types: 0 the standard banner (the full width, 50 points high), 1 the medium rectangle (300 x 250).
class KitADBannerView : public KitView {
 public:
  explicit KitADBannerView(int adType) : m_AdType(adType) {}
  int AdType() const { return m_AdType; }
  KitSize SizeThatFits(KitSize size) const;
  KitADBannerViewDelegate* Delegate() const { return m_Delegate; }
  void SetDelegate(KitADBannerViewDelegate* delegate) { m_Delegate = delegate; }

  // What the service does, told to the delegate when there is one.
  void DeliverAdLoaded();
  void DeliverFailure(const std::string& errorDescription);
  // The delegate's answer (true without a delegate); a refused action does not finish.
  bool DeliverActionBegin(bool leavesApplication);
  void DeliverActionFinished();

 private:
  int m_AdType;
  KitADBannerViewDelegate* m_Delegate = nullptr;
};

class KitADInterstitialAd;

class KitADInterstitialAdDelegate {
 public:
  virtual ~KitADInterstitialAdDelegate() = default;
  virtual bool InterstitialAdActionShouldBegin(KitADInterstitialAd* ad, bool leavesApplication) = 0;
  virtual void InterstitialAdDidFail(KitADInterstitialAd* ad, const std::string& errorDescription) = 0;
  virtual void InterstitialAdDidLoad(KitADInterstitialAd* ad) = 0;
  virtual void InterstitialAdDidUnload(KitADInterstitialAd* ad) = 0;
  virtual void InterstitialAdActionDidFinish(KitADInterstitialAd* ad) = 0;
};

class KitADInterstitialAd {
 public:
  KitADInterstitialAdDelegate* Delegate() const { return m_Delegate; }
  void SetDelegate(KitADInterstitialAdDelegate* delegate) { m_Delegate = delegate; }
  // Shows the ad over the controller's view (the controller is remembered, not owned).
  void PresentFromViewController(KitViewController* controller) { m_PresentedFrom = controller; }
  KitViewController* PresentedFrom() const { return m_PresentedFrom; }

  void DeliverAdLoaded();
  void DeliverFailure(const std::string& errorDescription);
  void DeliverUnload();
  bool DeliverActionBegin(bool leavesApplication);
  void DeliverActionFinished();

 private:
  KitADInterstitialAdDelegate* m_Delegate = nullptr;
  KitViewController* m_PresentedFrom = nullptr;
};
