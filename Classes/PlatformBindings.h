#pragma once
// The natives of the scripts' ad views (their platform wrappers pass as IntPtr) and of the device's
// generation. A zero pointer is released as nothing.
#include <cstdint>

void ADBannerView_CUSTOM_Native_DestroyBanner(void* banner);
void ADInterstitialAd_CUSTOM_Native_DestroyInterstitial(void* interstitial);
int32_t Device_Get_Custom_PropGeneration();
