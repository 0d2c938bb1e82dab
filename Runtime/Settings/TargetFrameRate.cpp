/*
 * Stores the requested frame rate unchecked and passes it to one optional hook.
 */
#include "Runtime/Settings/TargetFrameRate.h"

namespace {

TargetFrameRateHook gTargetFrameRateHook = nullptr;
int32_t gTargetFrameRate = -1;

}  // namespace

int32_t GetTargetFrameRate() { return gTargetFrameRate; }
void SetTargetFrameRateHook(TargetFrameRateHook hook) { gTargetFrameRateHook = hook; }

void SetTargetFrameRate(int32_t rate) {
  gTargetFrameRate = rate;
  // Called after the store, and also for an unchanged rate.
  if (gTargetFrameRateHook != nullptr) gTargetFrameRateHook(rate);
}
