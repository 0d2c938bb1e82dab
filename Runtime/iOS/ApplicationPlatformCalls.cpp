// The platform's answers to what scripts ask of the application, installed with the engine's static
// start-up and removed at its clean-up; linked in whole, so every program that links the player glue
// answers them.
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Settings/PlatformScriptingHooks.h"
#include "Runtime/iOS/AdsIdHandler.h"
#include "Runtime/iOS/OpenURL.h"

namespace {

bool RequestAdvertisingIdentifier(ScriptingObject* callback) {
  AdsIdHandler* handler = GetAdsIdHandler();
  return handler != nullptr && handler->RequestAdvertisingIdentifier(callback);
}

void InstallApplicationPlatformCalls(void*) { SetApplicationPlatformCalls({&RequestAdvertisingIdentifier, &OpenURL}); }
void RemoveApplicationPlatformCalls(void*) { SetApplicationPlatformCalls({}); }

const StaticInitRegistrar gApplicationPlatformCallsRegistrar(&InstallApplicationPlatformCalls,
                                                             &RemoveApplicationPlatformCalls, 0, nullptr);

}  // namespace
