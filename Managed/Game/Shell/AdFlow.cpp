// The advertising flow: which screens show an interstitial or a banner (the server's lists, the first-
// start delay and the interval), the banner's rectangle, the rewarded videos that earn an ad-free time,
// and the providers over the advertising plug-ins' stand-in, which logs every call it gets.
#include <cmath>
#include <string>

#include "EventCalls.h"
#include "Game.h"
#include "ManagedLists.h"
#include "OrvexEngine.h"
#include "ShellSupport.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Object.h"

using namespace game_shell;

namespace {

using Ads = Game_Shell_AdManager_o;
using Provider = Game_Shell_AdProvider_o;
using Rect = OrvexEngine_Rect_t;

// A DateTime tick is 100 nanoseconds, hence ten million to the second. The 64-bit type matters: 60
// minutes are already 36,000,000,000 ticks, too many for 32 bits.
constexpr int64_t kTicksPerSecond = 10000000LL;
constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;

[[noreturn]] void NullReference() { travik::vm::Exception::RaiseNullReferenceException(); }

template <class T>
T* Checked(T* object) {
  // A missing object raises the managed null reference exception, which managed callers can catch,
  // instead of being read through a null pointer.
  if (object == nullptr) NullReference();
  return object;
}

System_DateTime_t LocalNow() { return System_DateTime_get_Now(nullptr, nullptr); }
// Moves the ticks and keeps the kind, so a local time stays marked as local.
System_DateTime_t Later(System_DateTime_t from, int64_t ticks) { return {from.ticks + ticks, from.kind}; }
// Compares ticks alone and ignores the kind, so both times must be on the same clock. Equal times
// give false, which makes every limit below end exactly on its minute.
bool After(System_DateTime_t a, System_DateTime_t b) { return a.ticks > b.ticks; }

// A missing save manager raises here, so callers can use the result without a test of their own.
Game_Shell_SaveManager_o* SaveOf(const MethodInfo* instance) {
  return Checked(reinterpret_cast<Game_Shell_SaveManager_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, instance)));
}

TravikString* IntText(int32_t value) { return System_Int32_ToString(&value, nullptr); }

// The documents' dictionaries, none while the server has given none.
Dict* ServerDocument(const MethodInfo* instance) {
  auto* server = reinterpret_cast<Game_Shell_ServerConfig_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, instance));
  return server != nullptr ? server->Document : nullptr;
}

// The provider's operation through its class's override, as a virtual call.
const MethodInfo* ProviderMethod(Provider* provider, const char* name, int arguments) {
  // Climbs to the class named AdProvider, finds the declaration there by name and argument count,
  // then asks the object for its own override of it. An operation must therefore be declared on
  // the base class to be reached this way. The count leaves out the object itself and the method
  // info, so ShowBanner has 2.
  TravikClass* klass = travik_object_get_class(reinterpret_cast<TravikObject*>(provider));
  while (klass->parent != nullptr && std::string(travik_class_get_name(klass)) != "AdProvider") klass = klass->parent;
  const MethodInfo* declared = travik::vm::Class::GetMethodFromName(klass, name, arguments);
  return travik_object_get_virtual_method(reinterpret_cast<TravikObject*>(provider), declared);
}

// Fits only the operations that take no arguments and return a bool, such as ShowInterstitial,
// ShowVideo and ShowRewarded.
bool CallShow(Provider* provider, const char* name) { return travik::CallMethodBody<bool>(ProviderMethod(provider, name, 0), provider); }
void CallShowBanner(Provider* provider, bool atTop, bool recreate) {
  travik::CallMethodBody<void>(ProviderMethod(provider, "ShowBanner", 2), provider, atTop, recreate);
}
void CallHideBanner(Provider* provider, bool destroy) { travik::CallMethodBody<void>(ProviderMethod(provider, "HideBanner", 1), provider, destroy); }
bool CallGetBannerRect(Provider* provider, Rect* rect) {
  return travik::CallMethodBody<bool>(ProviderMethod(provider, "GetBannerRect", 1), provider, rect);
}

// Exact comparison without tolerance: the smallest shift of one edge counts as a new rectangle.
bool SameRect(const Rect& a, const Rect& b) {
  return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The provider base: no ads.

void Game_Shell_AdProvider_ctor(Provider* self, const MethodInfo*) { System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr); }
// False means that nothing was shown. The manager acts on it by trying its fallback or by dropping
// the reward callback.
bool Game_Shell_AdProvider_ShowInterstitial(Provider*, const MethodInfo*) { return false; }
bool Game_Shell_AdProvider_ShowVideo(Provider*, const MethodInfo*) { return false; }
bool Game_Shell_AdProvider_ShowRewarded(Provider*, const MethodInfo*) { return false; }
void Game_Shell_AdProvider_ShowBanner(Provider*, bool, bool, const MethodInfo*) {}
void Game_Shell_AdProvider_HideBanner(Provider*, bool, const MethodInfo*) {}
// The rectangle is cleared even though the answer is false, so a caller that ignores the result
// still reads an empty one.
bool Game_Shell_AdProvider_GetBannerRect(Provider*, Rect* rect, const MethodInfo*) {
  *rect = Rect{};
  return false;
}

// ---------------------------------------------------------------------------------------------------
// The manager's static queries and actions.

bool Game_Shell_AdManager_ListMatches(TravikObject*, TravikString* list, TravikString* name, const MethodInfo*) {
  Game_Shell_AdManager_ListMatches_ResolveUsages();
  return Game_Shell_UiUtil_ListContains(nullptr, list, name, nullptr) ||
         Game_Shell_UiUtil_ListContains(nullptr, list, Game_Shell_AdManager_ListMatches_use_wildcard, nullptr);
}

bool Game_Shell_AdManager_IsTimedAdFree(TravikObject*, const MethodInfo*) {
  Game_Shell_AdManager_IsTimedAdFree_ResolveUsages();
  Game_Shell_SaveManager_o* save = SaveOf(Game_Shell_AdManager_IsTimedAdFree_use_saveInstance);
  // The fallback date is tick 0, which lies before now, so a save without the entry counts as not
  // ad-free.
  const System_DateTime_t until = Game_Shell_PlistStore_GetDateTime(nullptr, save->Data, Game_Shell_AdManager_IsTimedAdFree_use_adFreeKey, System_DateTime_t{}, nullptr);
  return After(until, LocalNow());
}

bool Game_Shell_AdManager_IsAdFree(TravikObject*, const MethodInfo*) { return Game_Shell_AdManager_IsTimedAdFree(nullptr, nullptr); }

// Needs SaveState to be exactly 1 as well as no running ad-free time. OnScreenChanged and
// ApplyCurrentScreen apply the same two conditions.
bool Game_Shell_AdManager_AdsEnabled(TravikObject*, const MethodInfo*) {
  Game_Shell_AdManager_AdsEnabled_ResolveUsages();
  return SaveOf(Game_Shell_AdManager_AdsEnabled_use_saveInstance)->SaveState == 1 && !Game_Shell_AdManager_IsAdFree(nullptr, nullptr);
}

// The time runs from now and replaces the stored end: 1800 seconds granted at 12:00 end at 12:30.
// The new end is written and saved before the event is raised, so a listener that asks IsAdFree
// already gets the new answer.
void Game_Shell_AdManager_GrantAdFree(TravikObject*, int32_t seconds, const MethodInfo*) {
  Game_Shell_AdManager_GrantAdFree_ResolveUsages();
  Game_Shell_SaveManager_o* save = SaveOf(Game_Shell_AdManager_GrantAdFree_use_saveInstance);
  Game_Shell_PlistStore_SetDateTime(nullptr, save->Data, Game_Shell_AdManager_GrantAdFree_use_adFreeKey, Later(LocalNow(), seconds * kTicksPerSecond), nullptr);
  Game_Shell_SaveManager_Save(save, nullptr);
  // The class handle used for the statics belongs to RaiseReward's usages, so those are the ones
  // to resolve before it is read.
  Game_Shell_AdManager_RaiseReward_ResolveUsages();
  auto* statics = static_cast<Game_Shell_AdManager_StaticFields*>(Game_Shell_AdManager_RaiseReward_use_adsClass->staticFields);
  if (statics->s_AdFreeChanged != nullptr) OrvexEngine_Events_OrvexAction_Invoke(statics->s_AdFreeChanged, nullptr);
}

// Picks the unit first and rounds afterwards. 5400 seconds are 1.5 hours and become 2, while 9000
// seconds are 2.5 and also become 2. 3599 seconds stay in the minutes branch and give 60 minutes,
// not one hour. Anything below 60, zero and negative values included, gives the one-minute text.
TravikString* Game_Shell_AdManager_FormatDuration(TravikObject*, int32_t seconds, const MethodInfo*) {
  Game_Shell_AdManager_FormatDuration_ResolveUsages();
  // Halves go to the even neighbour.
  auto rounded = [](double value) { return static_cast<int32_t>(std::nearbyint(value)); };
  if (seconds >= 3600) {
    const int32_t n = rounded(seconds / 3600.0);
    return n == 1 ? Game_Shell_AdManager_FormatDuration_use_oneHour : Join(IntText(n), Game_Shell_AdManager_FormatDuration_use_hours);
  }
  if (seconds >= 60) {
    const int32_t n = rounded(seconds / 60.0);
    return n == 1 ? Game_Shell_AdManager_FormatDuration_use_oneMinute : Join(IntText(n), Game_Shell_AdManager_FormatDuration_use_minutes);
  }
  return Game_Shell_AdManager_FormatDuration_use_oneMinute;
}

TravikString* Game_Shell_AdManager_get_RemainingAdFreeText(TravikObject*, const MethodInfo*) {
  Game_Shell_AdManager_get_RemainingAdFreeText_ResolveUsages();
  if (!Game_Shell_AdManager_IsTimedAdFree(nullptr, nullptr)) return Game_Shell_AdManager_get_RemainingAdFreeText_use_notAdFree;
  Game_Shell_SaveManager_o* save = SaveOf(Game_Shell_AdManager_get_RemainingAdFreeText_use_saveInstance);
  const System_DateTime_t until =
      Game_Shell_PlistStore_GetDateTime(nullptr, save->Data, Game_Shell_AdManager_get_RemainingAdFreeText_use_adFreeKey, System_DateTime_t{}, nullptr);
  // The clock is read again after the check above, and part seconds are cut off. If the time runs
  // out between the two readings, the result is zero or less and FormatDuration still answers with
  // one minute.
  const int64_t left = (until.ticks - LocalNow().ticks) / kTicksPerSecond;
  return Game_Shell_AdManager_FormatDuration(nullptr, static_cast<int32_t>(left), nullptr);
}

// The order decides the text: SaveState 2 wins over a running ad-free time, and only without
// either is the offer built from the number of videos and the length of the reward.
TravikString* Game_Shell_AdManager_get_AdFreeStatusText(Ads* self, const MethodInfo*) {
  Game_Shell_AdManager_get_AdFreeStatusText_ResolveUsages();
  if (SaveOf(Game_Shell_AdManager_get_AdFreeStatusText_use_saveInstance)->SaveState == 2) return Game_Shell_AdManager_get_AdFreeStatusText_use_noAds;
  if (Game_Shell_AdManager_IsTimedAdFree(nullptr, nullptr))
    return Join(Game_Shell_AdManager_get_AdFreeStatusText_use_adFreeFor, Game_Shell_AdManager_get_RemainingAdFreeText(nullptr, nullptr));
  // With 3 videos needed and 1 watched this is 2, which takes the plural text; only exactly 1
  // takes the singular, so 0 is plural too.
  const int32_t remaining = Game_Shell_AdManager_get_RemainingVideos(self, nullptr);
  TravikString* videos = remaining == 1 ? Game_Shell_AdManager_get_AdFreeStatusText_use_oneVideo : Game_Shell_AdManager_get_AdFreeStatusText_use_videos;
  return Join(Join(Game_Shell_AdManager_get_AdFreeStatusText_use_watch, IntText(remaining), videos),
              Game_Shell_AdManager_FormatDuration(nullptr, self->RewardSeconds, nullptr));
}

// ---------------------------------------------------------------------------------------------------
// The manager's instance operations.

void Game_Shell_AdManager_Start(Ads* self, const MethodInfo*) {
  Game_Shell_AdManager_Start_ResolveUsages();
  TravikClass* actionClass = Game_Shell_AdManager_Start_use_actionClass;
  auto* target = AsObject(self);
  Game_Shell_ServerConfig_AddLoadedListener(nullptr, NewAction(actionClass, Game_Shell_AdManager_Start_use_onDocument, target), nullptr);
  Game_Shell_AppManager_add_ScreenChanged(
      nullptr, reinterpret_cast<System_Action_1_System_String_o*>(NewAction(Game_Shell_AdManager_Start_use_screenHandlerClass, Game_Shell_AdManager_Start_use_onScreen, target)),
      nullptr);
  Game_Shell_AppManager_add_ScreenResized(nullptr, NewAction(actionClass, Game_Shell_AdManager_Start_use_refresh, target), nullptr);
  Game_Shell_AdManager_add_AdFreeChanged(nullptr, NewAction(actionClass, Game_Shell_AdManager_Start_use_onAdFree, target), nullptr);
}

void Game_Shell_AdManager_Update(Ads* self, const MethodInfo*) {
  // Unscaled time keeps the check running while the game's time scale is zero.
  self->bannerCheckTimer -= OrvexEngine_Time_get_unscaledDeltaTime(nullptr, nullptr);
  if (self->bannerCheckTimer > 0.0f) return;
  // The rectangle is polled about four times a second instead of each frame. The timer is set
  // anew, not topped up, so one long frame doesn't cause several checks in a row.
  self->bannerCheckTimer = 0.25f;
  Game_Shell_AdManager_UpdateBannerRect(self, nullptr);
}

bool Game_Shell_AdManager_ShowRewarded(Ads* self, OrvexEngine_Events_OrvexAction_o* callback, const MethodInfo*) {
  Game_Shell_AdManager_RaiseReward_ResolveUsages();
  auto* statics = static_cast<Game_Shell_AdManager_StaticFields*>(Game_Shell_AdManager_RaiseReward_use_adsClass->staticFields);
  // Stored before the provider is called, so that it is in place should the reward arrive during
  // that call. There is room for one callback, and a later request replaces it. If the provider
  // shows nothing, it is dropped again below.
  statics->s_RewardCallback = callback;
  if (self->Provider == nullptr) return false;
  if (CallShow(self->Provider, "ShowRewarded")) return true;
  statics->s_RewardCallback = nullptr;
  return false;
}

int32_t Game_Shell_AdManager_get_RemainingVideos(Ads* self, const MethodInfo*) {
  // A new server document can lower the target beneath the count already watched: 2 needed and 3
  // watched would give -1, which is reported as 0.
  const int32_t remaining = self->VideosForReward - self->VideosWatched;
  return remaining < 0 ? 0 : remaining;
}

TravikString* Game_Shell_AdManager_get_RewardDurationText(Ads* self, const MethodInfo*) {
  return Game_Shell_AdManager_FormatDuration(nullptr, self->RewardSeconds, nullptr);
}

// Videos watched during ad-free time don't count towards the next reward. With 3 needed, the first
// two calls only count and the third grants the time. A target of 0 or less makes the first video
// enough.
void Game_Shell_AdManager_CountRewardedVideo(Ads* self, const MethodInfo*) {
  if (Game_Shell_AdManager_IsTimedAdFree(nullptr, nullptr)) return;
  if (++self->VideosWatched < self->VideosForReward) return;
  // Reset before the grant, because the grant raises an event and its listeners may ask how many
  // videos remain.
  self->VideosWatched = 0;
  Game_Shell_AdManager_GrantAdFree(nullptr, self->RewardSeconds, nullptr);
}

// Asks the provider without checking for ad-free time or the limits; the two screen methods do
// that before they call. True can also mean that a rewarded video took the interstitial's place.
bool Game_Shell_AdManager_ShowInterstitial(Ads* self, const MethodInfo*) {
  Game_Shell_AdManager_ShowInterstitial_ResolveUsages();
  if (self->Provider == nullptr) return false;
  if (CallShow(self->Provider, "ShowInterstitial")) return true;
  if (!self->RewardedFallback) return false;
  Log(Game_Shell_AdManager_ShowInterstitial_use_fallbackLog);
  // Passing no callback also clears the one stored earlier, so this video can't trigger an old
  // request's action.
  return Game_Shell_AdManager_ShowRewarded(self, nullptr, nullptr);
}

bool Game_Shell_AdManager_ShowVideo(Ads* self, const MethodInfo*) { return self->Provider != nullptr && CallShow(self->Provider, "ShowVideo"); }

void Game_Shell_AdManager_ShowBanner(Ads* self, const MethodInfo*) {
  if (Game_Shell_AdManager_IsAdFree(nullptr, nullptr) || self->Provider == nullptr) return;
  // Set before the suppression test: the flag records that a banner is wanted, so
  // SetBannerSuppressed can bring it up later.
  self->BannerActive = true;
  if (self->BannerSuppressed) return;
  CallShowBanner(self->Provider, self->BannerAtTop, self->BannerNeedsRefresh);
  Game_Shell_AdManager_UpdateBannerRect(self, nullptr);
  // Raised even if the rectangle stayed the same, since the answer of GetBannerRect depends on
  // BannerActive too.
  Game_Shell_AdManager_RaiseBannerChanged(nullptr, nullptr);
  // Cleared only after the provider has received it as the recreate argument. A suppressed call
  // returns earlier and keeps the request for later.
  self->BannerNeedsRefresh = false;
}

// keepActive hides the banner but keeps it wanted, which is what suppression needs. Without a
// provider nothing changes, BannerActive included.
void Game_Shell_AdManager_HideBanner(Ads* self, bool keepActive, const MethodInfo*) {
  if (self->Provider == nullptr) return;
  CallHideBanner(self->Provider, self->DestroyBannerOnHide);
  Game_Shell_AdManager_RaiseBannerChanged(nullptr, nullptr);
  if (!keepActive) self->BannerActive = false;
}

// Suppression is a temporary cover over BannerActive. Lifting it shows the banner only if one is
// still wanted, and ShowBanner checks for ad-free time again at that point.
void Game_Shell_AdManager_SetBannerSuppressed(Ads* self, bool value, const MethodInfo*) {
  self->BannerSuppressed = value;
  if (value)
    Game_Shell_AdManager_HideBanner(self, true, nullptr);
  else if (self->BannerActive)
    Game_Shell_AdManager_ShowBanner(self, nullptr);
}

void Game_Shell_AdManager_RefreshBanner(Ads* self, const MethodInfo*) {
  if (self->Provider == nullptr) return;
  // With no active banner, this flag is all that happens, and the next ShowBanner passes it on as
  // recreate.
  self->BannerNeedsRefresh = true;
  if (!self->BannerActive) return;
  // Destroys the banner whatever DestroyBannerOnHide says. The show that follows can then pass
  // false for recreate, as the old one is already gone.
  CallHideBanner(self->Provider, true);
  if (!self->BannerSuppressed) CallShowBanner(self->Provider, self->BannerAtTop, false);
  Game_Shell_AdManager_RaiseBannerChanged(nullptr, nullptr);
}

void Game_Shell_AdManager_UpdateBannerRect(Ads* self, const MethodInfo*) {
  // Starts out empty, so a missing provider, an inactive banner or a suppressed one all lead to an
  // empty rectangle, and the change from visible to hidden is noticed as well.
  Rect rect{};
  if (self->Provider != nullptr && self->BannerActive && !self->BannerSuppressed) CallGetBannerRect(self->Provider, &rect);
  if (SameRect(rect, self->BannerRect)) return;
  // Stored before the event, so listeners that call GetBannerRect read the new value.
  self->BannerRect = rect;
  Game_Shell_AdManager_RaiseBannerChanged(nullptr, nullptr);
}

// The rectangle is handed out in either case; the result tells whether it stands for a visible
// banner. A banner that is wanted but has no size yet gives false.
bool Game_Shell_AdManager_GetBannerRect(Ads* self, Rect* rect, const MethodInfo*) {
  *rect = self->BannerRect;
  return self->BannerActive && !self->BannerSuppressed && self->BannerRect.m_Width > 0.0f && self->BannerRect.m_Height > 0.0f;
}

bool Game_Shell_AdManager_get_IsBannerActive(Ads* self, const MethodInfo*) { return self->BannerActive; }

void Game_Shell_AdManager_OnAdFreeChanged(Ads* self, const MethodInfo*) {
  // The event doesn't say which way the state changed, so it is looked up; only a start of ad-free
  // time is acted on.
  if (!Game_Shell_AdManager_IsAdFree(nullptr, nullptr)) return;
  // Cleared here first because HideBanner returns early without a provider, and because listeners
  // of its event should already find the banner inactive.
  self->BannerActive = false;
  Game_Shell_AdManager_HideBanner(self, false, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// The server's settings and the screens.

#define AD_DOC(name) Game_Shell_AdManager_OnServerDocument_use_##name

// Takes over the server's settings, creates the provider on first need and then applies the result
// to the screen that is already open.
void Game_Shell_AdManager_OnServerDocument(Ads* self, const MethodInfo*) {
  Game_Shell_AdManager_OnServerDocument_ResolveUsages();
  Dict* document = ServerDocument(AD_DOC(serverInstance));
  if (document == nullptr) return;
  // The present value serves as the default, so a document without these keys leaves the reward as
  // it was.
  self->VideosForReward = Game_Shell_PlistStore_GetInt(nullptr, document, AD_DOC(rewardCountKey), self->VideosForReward, nullptr);
  self->RewardSeconds = Game_Shell_PlistStore_GetInt(nullptr, document, AD_DOC(rewardSecondsKey), self->RewardSeconds, nullptr);
  // The provider is chosen once; later documents change settings but don't replace it. If both
  // switches are on, the mobile one wins. With neither there is no provider, and a later document
  // can still bring one.
  if (self->Provider == nullptr) {
    TravikClass* chosen = nullptr;
    if (Game_Shell_PlistStore_GetBool(nullptr, document, AD_DOC(mobileKey), false, nullptr))
      chosen = AD_DOC(mobileClass);
    else if (Game_Shell_PlistStore_GetBool(nullptr, document, AD_DOC(mediationKey), false, nullptr))
      chosen = AD_DOC(mediationClass);
    else
      Log(AD_DOC(noAdsLog));
    if (chosen == AD_DOC(mobileClass)) {
      auto* provider = reinterpret_cast<Game_Shell_MobileAdsProvider_o*>(travik::vm::Object::New(chosen));
      self->Provider = reinterpret_cast<Provider*>(provider);
      Game_Shell_MobileAdsProvider_ctor(provider, nullptr);
    } else if (chosen != nullptr) {
      auto* provider = reinterpret_cast<Game_Shell_MediationAdsProvider_o*>(travik::vm::Object::New(chosen));
      self->Provider = reinterpret_cast<Provider*>(provider);
      Game_Shell_MediationAdsProvider_ctor(provider, nullptr);
    }
  }
  // Unlike the reward values, a key missing here falls back to empty, zero or a fixed default and
  // not to its earlier value. Only when the whole dictionary is absent do the old settings stay.
  if (Dict* settings = Game_Shell_PlistStore_GetDictionary(nullptr, document, AD_DOC(settingsKey), nullptr)) {
    TravikString* empty = Text("");
    self->InterstitialScreens = Game_Shell_PlistStore_GetString(nullptr, settings, AD_DOC(interstitialKey), empty, nullptr);
    self->InterstitialExcludedScreens = Game_Shell_PlistStore_GetString(nullptr, settings, AD_DOC(excludedKey), empty, nullptr);
    self->BannerScreens = Game_Shell_PlistStore_GetString(nullptr, settings, AD_DOC(bannerKey), empty, nullptr);
    self->BannerExcludedScreens = Game_Shell_PlistStore_GetString(nullptr, settings, AD_DOC(bannerExcludedKey), empty, nullptr);
    self->RewardedFallback = Game_Shell_PlistStore_GetBool(nullptr, settings, AD_DOC(fallbackKey), false, nullptr);
    if (self->RewardedFallback) Log(AD_DOC(fallbackLog));
    // The limits come from the document itself, not from the settings, but are read only when
    // settings exist. A delay or interval of 0 switches that check off.
    if (Dict* limits = Game_Shell_PlistStore_GetDictionary(nullptr, document, AD_DOC(limitsKey), nullptr)) {
      self->InterstitialIntervalMinutes = Game_Shell_PlistStore_GetInt(nullptr, limits, AD_DOC(intervalKey), 0, nullptr);
      self->SecondLimitMinutes = Game_Shell_PlistStore_GetInt(nullptr, limits, AD_DOC(secondKey), 0, nullptr);
      self->InterstitialDelayMinutes = Game_Shell_PlistStore_GetInt(nullptr, limits, AD_DOC(delayKey), 0, nullptr);
      self->BannerDelayMinutes = Game_Shell_PlistStore_GetInt(nullptr, limits, AD_DOC(bannerDelayKey), 0, nullptr);
    }
    self->DestroyBannerOnHide = Game_Shell_PlistStore_GetBool(nullptr, settings, AD_DOC(destroyKey), false, nullptr);
    // The one switch whose default is true: without the key the banner goes to the top.
    self->BannerAtTop = Game_Shell_PlistStore_GetBool(nullptr, settings, AD_DOC(topKey), true, nullptr);
    self->BannersEnabled = Game_Shell_PlistStore_GetBool(nullptr, settings, AD_DOC(bannersKey), false, nullptr);
  }
  auto* app = reinterpret_cast<Game_Shell_AppManager_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, AD_DOC(appInstance)));
  TravikString* current = app != nullptr ? Game_Shell_AppManager_get_CurrentScreen(app, nullptr) : nullptr;
  // A screen opened before the provider existed got no ads from OnScreenChanged, so it is caught
  // up with here. An empty name means there is no screen to apply yet.
  if (current != nullptr && current->length > 0) Game_Shell_AdManager_ApplyCurrentScreen(self, nullptr);
}

#define AD_SCREEN(name) Game_Shell_AdManager_OnScreenChanged_use_##name

// Handles a newly opened screen. Only interstitials are decided here; banners are left to
// ApplyCurrentScreen.
void Game_Shell_AdManager_OnScreenChanged(Ads* self, TravikString* name, const MethodInfo*) {
  Game_Shell_AdManager_OnScreenChanged_ResolveUsages();
  // The promotion runs before all the advertising checks, so it doesn't depend on a provider, the
  // save state or ad-free time.
  if (auto* promo = reinterpret_cast<Game_Shell_PromoManager_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, AD_SCREEN(promoInstance))))
    Game_Shell_PromoManager_ShowForScreen(promo, name, nullptr);
  if (self->Provider == nullptr) return;
  const int32_t state = SaveOf(AD_SCREEN(saveInstance))->SaveState;
  if (state != 1) {
    Log(Join(AD_SCREEN(stateLog), IntText(state)));
    return;
  }
  if (Game_Shell_AdManager_IsAdFree(nullptr, nullptr)) {
    Log(AD_SCREEN(adFreeLog));
    return;
  }
  // Exclusion is tested first and wins: with a wildcard in the interstitial list, a screen named
  // in both lists still shows none.
  if (Game_Shell_AdManager_ListMatches(nullptr, self->InterstitialExcludedScreens, name, nullptr)) {
    Log(Join(AD_SCREEN(excludedLog), name, AD_SCREEN(excludedSuffix)));
    return;
  }
  if (Game_Shell_AdManager_ListMatches(nullptr, self->InterstitialScreens, name, nullptr)) {
    if (Game_Shell_AdManager_IsInterstitialHeldBack(self, nullptr)) return;
    Log(Join(AD_SCREEN(showLog), name));
    Game_Shell_AdManager_ShowInterstitial(self, nullptr);
    return;
  }
  Log(Join(AD_SCREEN(otherLog), name, AD_SCREEN(otherSuffix)));
}

void Game_Shell_AdManager_ApplyCurrentScreen(Ads* self, const MethodInfo*) {
  Game_Shell_AdManager_ApplyCurrentScreen_ResolveUsages();
  if (self->Provider == nullptr) return;
  // When ads are off, a banner left from before has to be taken down, not merely kept from being
  // shown again.
  if (SaveOf(Game_Shell_AdManager_ApplyCurrentScreen_use_saveInstance)->SaveState != 1 || Game_Shell_AdManager_IsAdFree(nullptr, nullptr)) {
    Game_Shell_AdManager_HideBanner(self, false, nullptr);
    return;
  }
  auto* app = Checked(reinterpret_cast<Game_Shell_AppManager_o*>(
      Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_AdManager_ApplyCurrentScreen_use_appInstance)));
  TravikString* name = Game_Shell_AppManager_get_CurrentScreen(app, nullptr);
  // The interstitial and the banner are decided apart from each other, each by its own pair of
  // lists, so one screen can get both.
  const bool interstitial = Game_Shell_AdManager_ListMatches(nullptr, self->InterstitialScreens, name, nullptr) &&
                            !Game_Shell_AdManager_ListMatches(nullptr, self->InterstitialExcludedScreens, name, nullptr);
  const bool banner = Game_Shell_AdManager_ListMatches(nullptr, self->BannerScreens, name, nullptr) &&
                      !Game_Shell_AdManager_ListMatches(nullptr, self->BannerExcludedScreens, name, nullptr);
  if (interstitial && !Game_Shell_AdManager_IsInterstitialHeldBack(self, nullptr)) {
    Log(Join(Game_Shell_AdManager_ApplyCurrentScreen_use_showLog, name));
    Game_Shell_AdManager_ShowInterstitial(self, nullptr);
  }
  if (banner && self->BannersEnabled && !Game_Shell_AdManager_IsBannerHeldBack(self, nullptr)) {
    Log(Join(Game_Shell_AdManager_ApplyCurrentScreen_use_bannerLog, name));
    Game_Shell_AdManager_ShowBanner(self, nullptr);
  } else {
    // Covers every reason against a banner, such as an unlisted screen, the master switch or the
    // start delay, so one carried over from the previous screen doesn't stay up.
    Game_Shell_AdManager_HideBanner(self, false, nullptr);
  }
}

// True keeps the interstitial away. Two separate limits apply, the time since the first start and
// the time since the last interstitial, and either one is enough.
bool Game_Shell_AdManager_IsInterstitialHeldBack(Ads* self, const MethodInfo*) {
  Game_Shell_AdManager_IsInterstitialHeldBack_ResolveUsages();
  const System_DateTime_t now = LocalNow();
  if (self->InterstitialDelayMinutes > 0) {
    const System_DateTime_t firstStart = SaveOf(Game_Shell_AdManager_IsInterstitialHeldBack_use_saveInstance)->installTime;
    // With a first start at 10:00 and a delay of 30 minutes, interstitials are held back until
    // 10:30; at exactly 10:30 the comparison is false and they may show.
    if (After(Later(firstStart, self->InterstitialDelayMinutes * kTicksPerMinute), now)) {
      Log(Game_Shell_AdManager_IsInterstitialHeldBack_use_delayLog);
      return true;
    }
  }
  // Measured from LastInterstitialTime; while that is still at tick 0, the sum lies far in the
  // past and holds nothing back.
  if (self->InterstitialIntervalMinutes > 0 && After(Later(self->LastInterstitialTime, self->InterstitialIntervalMinutes * kTicksPerMinute), now)) {
    Log(Game_Shell_AdManager_IsInterstitialHeldBack_use_intervalLog);
    return true;
  }
  return false;
}

// Banners have only the delay after the first start, with no interval between them. With the delay
// at 0 or below, the save manager isn't asked at all.
bool Game_Shell_AdManager_IsBannerHeldBack(Ads* self, const MethodInfo*) {
  Game_Shell_AdManager_IsBannerHeldBack_ResolveUsages();
  if (self->BannerDelayMinutes <= 0) return false;
  const System_DateTime_t firstStart = SaveOf(Game_Shell_AdManager_IsBannerHeldBack_use_saveInstance)->installTime;
  if (!After(Later(firstStart, self->BannerDelayMinutes * kTicksPerMinute), LocalNow())) return false;
  Log(Game_Shell_AdManager_IsBannerHeldBack_use_delayLog);
  return true;
}
