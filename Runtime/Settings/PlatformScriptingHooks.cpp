/*
 * Stores what each side installs and hands it back unchanged; callers test for null before using
 * an entry.
 */
#include "Runtime/Settings/PlatformScriptingHooks.h"

namespace {

constinit PlatformScriptingHooks gScriptingHooks{};
// Kept as a pointer, not a copy like the other two tables, so the installed struct must outlive
// its use here.
constinit const AdsIdScriptingCalls* gAdsIdScriptingCalls = nullptr;
constinit ApplicationPlatformCalls gApplicationCalls{};

}  // namespace

void SetPlatformScriptingHooks(const PlatformScriptingHooks& hooks) { gScriptingHooks = hooks; }
const PlatformScriptingHooks& GetPlatformScriptingHooks() { return gScriptingHooks; }

void SetAdsIdScriptingCalls(const AdsIdScriptingCalls* calls) { gAdsIdScriptingCalls = calls; }
const AdsIdScriptingCalls* GetAdsIdScriptingCalls() { return gAdsIdScriptingCalls; }

void SetApplicationPlatformCalls(const ApplicationPlatformCalls& calls) { gApplicationCalls = calls; }
const ApplicationPlatformCalls& GetApplicationPlatformCalls() { return gApplicationCalls; }
