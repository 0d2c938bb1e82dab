#pragma once
// The meeting point of the platform and scripts. The bindings install what the platform hands to scripts
// (the display list, the ad events, the advertising identifier's managed callbacks) when the managed
// runtime starts; the platform installs what scripts ask of it (the advertising identifier, the address
// opener) when the engine starts. Each side empties its part when it stops; an empty slot does nothing,
// or refuses what it is asked. Main thread only.
#include <cstdint>
#include <string_view>

#include "Runtime/Foundation/Containers/EngineString.h"

struct ScriptingObject;  // a managed object; opaque to native code

// The ad wrappers' events, only flagged by the platform; the next frame's deferred events hand each to
// scripts.
enum class OrvexAdEvent : uint8_t {
  kBannerActionDidFinish,  // "FireBannerWasClicked"
  kBannerDidLoad,          // "FireBannerWasLoaded"
  kBannerDidFail,          // "FireBannerFailedToLoad"
  kInterstitialDidLoad,    // "FireInterstitialWasLoaded"
  kInterstitialWillBegin,  // "FireInterstitialWasViewed"
};

// What the display list and the deferred events need of scripts: the hand-over to Display's
// "RecreateDisplayList" and its "FireDisplaysUpdated". The scripting bridge installs them when the
// managed runtime starts; null functions (no scripts) do nothing.
struct PlatformScriptingHooks {
  void (*recreateDisplayList)(void* const* screens, size_t count);
  void (*fireDisplaysUpdated)();
  // The managed ad classes' callback of the event; none yet, so a flagged ad event is only cleared.
  void (*fireAdEvent)(OrvexAdEvent event) = nullptr;
};
void SetPlatformScriptingHooks(const PlatformScriptingHooks& hooks);
const PlatformScriptingHooks& GetPlatformScriptingHooks();

// What the advertising identifier's handler needs of the scripting bridge. The bridge installs it once
// the managed runtime is up.
struct AdsIdScriptingCalls {
  uint32_t (*newGCHandle)(ScriptingObject* object);
  void (*freeGCHandle)(uint32_t handle);
  ScriptingObject* (*getGCHandleTarget)(uint32_t handle);  // null once the object is gone
  // Calls the named method with (identifier, tracking enabled, error text) as managed values. A managed
  // exception is reported by the bridge and does not reach the caller.
  void (*invokeCallback)(ScriptingObject* target, const char* methodName, const EngineString& identifier,
                         bool trackingEnabled, const EngineString& errorText);
};
// Null (the default) means there is no managed runtime: script requests are refused.
void SetAdsIdScriptingCalls(const AdsIdScriptingCalls* calls);
const AdsIdScriptingCalls* GetAdsIdScriptingCalls();

// What scripts ask of the platform's application.
struct ApplicationPlatformCalls {
  // Queues a request for the advertising identifier answered to the managed callback object; false when
  // it could not be queued (the callback is then never called).
  bool (*requestAdvertisingIdentifier)(ScriptingObject* callback) = nullptr;
  // Hands an address to the system's opener after checking it; false when it was refused or not opened.
  bool (*openURL)(std::string_view url) = nullptr;
};
// Replaces the whole table; an empty one ({}) removes the platform.
void SetApplicationPlatformCalls(const ApplicationPlatformCalls& calls);
const ApplicationPlatformCalls& GetApplicationPlatformCalls();
