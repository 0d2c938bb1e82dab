/*
 * Passes scripted ad events to the delegate of a banner or an interstitial ad, directly within the
 * caller's call. Nothing is recorded here, so the order of load, action and finish is the caller's
 * to keep.
 */
#include "Platform/Kit/Ads.h"

// Type 1 ignores the offered size; other types keep the offered width and ignore the height, so
// 320 x 480 gives 320 x 50.
KitSize KitADBannerView::SizeThatFits(KitSize size) const {
  if (m_AdType == 1) return {300, 250};
  return {size.width, 50};
}

void KitADBannerView::DeliverAdLoaded() {
  if (m_Delegate != nullptr) m_Delegate->BannerViewDidLoadAd(this);
}
void KitADBannerView::DeliverFailure(const std::string& errorDescription) {
  if (m_Delegate != nullptr) m_Delegate->BannerViewDidFailToReceiveAd(this, errorDescription);
}
// The null test comes first: without a delegate the action is allowed and nothing is called.
bool KitADBannerView::DeliverActionBegin(bool leavesApplication) {
  return m_Delegate == nullptr || m_Delegate->BannerViewActionShouldBegin(this, leavesApplication);
}
void KitADBannerView::DeliverActionFinished() {
  if (m_Delegate != nullptr) m_Delegate->BannerViewActionDidFinish(this);
}

void KitADInterstitialAd::DeliverAdLoaded() {
  if (m_Delegate != nullptr) m_Delegate->InterstitialAdDidLoad(this);
}
void KitADInterstitialAd::DeliverFailure(const std::string& errorDescription) {
  if (m_Delegate != nullptr) m_Delegate->InterstitialAdDidFail(this, errorDescription);
}
void KitADInterstitialAd::DeliverUnload() {
  if (m_Delegate != nullptr) m_Delegate->InterstitialAdDidUnload(this);
}
bool KitADInterstitialAd::DeliverActionBegin(bool leavesApplication) {
  return m_Delegate == nullptr || m_Delegate->InterstitialAdActionShouldBegin(this, leavesApplication);
}
void KitADInterstitialAd::DeliverActionFinished() {
  if (m_Delegate != nullptr) m_Delegate->InterstitialAdActionDidFinish(this);
}
