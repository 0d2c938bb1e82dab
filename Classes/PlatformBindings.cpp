#include "Classes/PlatformBindings.h"

#include "Classes/Orvex/DeviceInfo.h"
#include "Classes/OrvexAds.h"
#include "Runtime/Mono/InternalCallRegistration.h"

void ADBannerView_CUSTOM_Native_DestroyBanner(void* banner) { OrvexDestroyADBanner(static_cast<OrvexADBanner*>(banner)); }

void ADInterstitialAd_CUSTOM_Native_DestroyInterstitial(void* interstitial) {
  if (interstitial != nullptr) OrvexDestroyInterstitialAd(static_cast<OrvexInterstitialAd*>(interstitial));
}

int32_t Device_Get_Custom_PropGeneration() { return static_cast<int32_t>(OrvexDeviceGeneration()); }

namespace {

const InternalCallEntry kPlatformCalls[] = {
#include "Classes/PlatformBindings.inc"
};
const InternalCallRegistrationUnit gPlatformCalls(kPlatformCalls);

}  // namespace
