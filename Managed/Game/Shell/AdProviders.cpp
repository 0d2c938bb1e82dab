// The two advertising providers over the plug-ins' stand-in: the mobile-ads one loads an interstitial
// and a rewarded video ahead and keeps one banner view, the mediation one fetches by kind and places
// its banner by its options. The stand-in logs every call and raises the events a test scripts.
#include <string>

#include "Game.h"
#include "ManagedLists.h"
#include "OrvexEngine.h"
#include "ShellSupport.h"
#include "TravikApi.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"

using namespace game_shell;

namespace {

using Mobile = Game_Shell_MobileAdsProvider_o;
using Mediation = Game_Shell_MediationAdsProvider_o;
using Rect = OrvexEngine_Rect_t;
using Plugin = Game_Shell_AdPlugin_StaticFields;

// Initializes the class and runs its static constructor before handing out the static fields, so
// callers do not read them unprepared. The pointer leads to the one shared state: the listener,
// the recorded calls and the flags that say what is ready or fails.
Plugin* PluginState() {
  Game_Shell_AdPlugin_Record_ResolveUsages();
  TravikClass* klass = Game_Shell_AdPlugin_Record_use_selfClass;
  travik::vm::Class::Init(klass);
  travik::vm::Runtime::RunStaticConstructor(klass);
  return static_cast<Plugin*>(klass->staticFields);
}

void Record(TravikString* line) { Game_Shell_AdPlugin_Record(nullptr, line, nullptr); }

// Compares the texts, not the pointers, so a kind built at run time still matches the constant of
// the same content.
bool Same(TravikString* a, TravikString* b) { return System_String_Equals_Pair(nullptr, a, b, nullptr); }

void SetVolume(float volume) { OrvexEngine_AudioListener_set_volume(nullptr, volume, nullptr); }

// The common part of both providers' opening notices. The tracked event's name is the two texts
// joined, and the sound is off before the shown event is raised, so its handlers already run
// muted. The volume goes back to 1 when the ad closes.
void Shown(TravikString* eventName, TravikString* kind) {
  TrackShellEvent(Join(eventName, kind), nullptr);
  SetVolume(0.0f);
  Game_Shell_AdManager_RaiseAdShown(nullptr, nullptr);
}

// Writes the closing time into the manager, which both providers share. Without a manager there is
// nothing to stamp and the call does nothing.
void StampInterstitial() {
  // The manager's instance, when it exists: the interval counts from the last interstitial's close.
  TravikClass* adsClass = (Game_Shell_AdManager_RaiseReward_ResolveUsages(), Game_Shell_AdManager_RaiseReward_use_adsClass);
  // get_Instance belongs to the singleton base, so it is looked up on the manager's parent class.
  // The generic body is shared between singletons and needs this method to know which one is asked
  // for.
  const MethodInfo* getter = travik::vm::Class::GetMethodFromName(adsClass->parent, "get_Instance", 0);
  if (auto* ads = reinterpret_cast<Game_Shell_AdManager_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, getter)))
    ads->LastInterstitialTime = System_DateTime_get_Now(nullptr, nullptr);
}

// An exact class test that makes the callers' reinterpret_cast valid. A null provider or one of a
// derived class gives false. The usages have to be resolved first, because the class pointer
// compared here comes from them.
bool IsMobile(Game_Shell_AdProvider_o* provider) {
  Game_Shell_AdPlugin_BannerLoaded_ResolveUsages();
  return provider != nullptr && provider->klass == Game_Shell_AdPlugin_BannerLoaded_use_mobileClass;
}
bool IsMediation(Game_Shell_AdProvider_o* provider) {
  Game_Shell_AdPlugin_BannerLoaded_ResolveUsages();
  return provider != nullptr && provider->klass == Game_Shell_AdPlugin_BannerLoaded_use_mediationClass;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The plug-ins' stand-in.

void Game_Shell_AdPlugin_Record(TravikObject*, TravikString* line, const MethodInfo*) {
  Game_Shell_AdPlugin_Record_ResolveUsages();
  Plugin* state = PluginState();
  // The list is made at the first recorded line, so a null list means that nothing was recorded
  // yet.
  if (state->Calls == nullptr)
    state->Calls = reinterpret_cast<decltype(state->Calls)>(orvex_engine::NewList(Game_Shell_AdPlugin_Record_use_listClass));
  // Lines are appended in call order, so the list also shows the sequence, such as a banner's
  // destruction before its new creation.
  orvex_engine::Add(orvex_engine::AsObjectList(state->Calls), AsObject(line));
}

// Passes an opened ad to the registered provider. The two tests exclude each other, since an
// object has one exact class, so at most one handler runs; with no listener nothing happens. The
// other notices below are passed on in the same way.
void Game_Shell_AdPlugin_Open(TravikObject*, TravikString* kind, const MethodInfo*) {
  Game_Shell_AdProvider_o* listener = PluginState()->Listener;
  if (IsMobile(listener)) Game_Shell_MobileAdsProvider_OnOpened(reinterpret_cast<Mobile*>(listener), kind, nullptr);
  if (IsMediation(listener)) Game_Shell_MediationAdsProvider_OnShown(reinterpret_cast<Mediation*>(listener), kind, nullptr);
}

// Takes no kind, since both providers end in the same reward callback whatever was watched. It
// does not close the ad: Close is a separate notice.
void Game_Shell_AdPlugin_PayOut(TravikObject*, const MethodInfo*) {
  Game_Shell_AdProvider_o* listener = PluginState()->Listener;
  if (IsMobile(listener)) Game_Shell_MobileAdsProvider_OnRewarded(reinterpret_cast<Mobile*>(listener), nullptr);
  if (IsMediation(listener)) Game_Shell_MediationAdsProvider_OnIncentiveCompleted(reinterpret_cast<Mediation*>(listener), nullptr);
}

// The kind matters here: the providers compare it with their own constants to decide whether the
// interstitial time is stamped.
void Game_Shell_AdPlugin_Close(TravikObject*, TravikString* kind, const MethodInfo*) {
  Game_Shell_AdProvider_o* listener = PluginState()->Listener;
  if (IsMobile(listener)) Game_Shell_MobileAdsProvider_OnClosed(reinterpret_cast<Mobile*>(listener), kind, nullptr);
  if (IsMediation(listener)) Game_Shell_MediationAdsProvider_OnHidden(reinterpret_cast<Mediation*>(listener), kind, nullptr);
}

void Game_Shell_AdPlugin_Fail(TravikObject*, TravikString* kind, const MethodInfo*) {
  Game_Shell_AdProvider_o* listener = PluginState()->Listener;
  if (IsMobile(listener)) Game_Shell_MobileAdsProvider_OnFailed(reinterpret_cast<Mobile*>(listener), kind, nullptr);
  if (IsMediation(listener)) Game_Shell_MediationAdsProvider_OnFailed(reinterpret_cast<Mediation*>(listener), kind, nullptr);
}

// One click has two names: the mobile provider hears that the player left the application, the
// mediation one that the ad was clicked. Both only track it.
void Game_Shell_AdPlugin_Click(TravikObject*, TravikString* kind, const MethodInfo*) {
  Game_Shell_AdProvider_o* listener = PluginState()->Listener;
  if (IsMobile(listener)) Game_Shell_MobileAdsProvider_OnLeftApplication(reinterpret_cast<Mobile*>(listener), kind, nullptr);
  if (IsMediation(listener)) Game_Shell_MediationAdsProvider_OnClicked(reinterpret_cast<Mediation*>(listener), kind, nullptr);
}

void Game_Shell_AdPlugin_BannerLoaded(TravikObject*, const MethodInfo*) {
  Game_Shell_AdProvider_o* listener = PluginState()->Listener;
  if (IsMobile(listener)) Game_Shell_MobileAdsProvider_OnBannerLoaded(reinterpret_cast<Mobile*>(listener), nullptr);
  if (IsMediation(listener)) Game_Shell_MediationAdsProvider_OnBannerLoaded(reinterpret_cast<Mediation*>(listener), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// The mobile-ads provider.

#define MOBILE(method, name) Game_Shell_MobileAdsProvider_##method##_use_##name

// Reads the unit ids from the server's document, registers as the listener and starts the first
// loading. The ids are set nowhere else, so a document that changes later has no effect on an
// existing provider.
void Game_Shell_MobileAdsProvider_ctor(Mobile* self, const MethodInfo*) {
  Game_Shell_MobileAdsProvider_ctor_ResolveUsages();
  Game_Shell_AdProvider_ctor(reinterpret_cast<Game_Shell_AdProvider_o*>(self), nullptr);
  Log(MOBILE(ctor, createdLog));
  // Neither the server object nor its document is certain to exist at this point. In either case
  // the three ids take the default text and the banner is the standard one.
  auto* server = reinterpret_cast<Game_Shell_ServerConfig_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, MOBILE(ctor, serverInstance)));
  Dict* document = server != nullptr ? server->Document : nullptr;
  TravikString* empty = Text("");
  self->bannerUnit = document != nullptr ? Game_Shell_PlistStore_GetString(nullptr, document, MOBILE(ctor, bannerKey), empty, nullptr) : empty;
  self->interstitialUnit = document != nullptr ? Game_Shell_PlistStore_GetString(nullptr, document, MOBILE(ctor, interstitialKey), empty, nullptr) : empty;
  self->rewardedUnit = document != nullptr ? Game_Shell_PlistStore_GetString(nullptr, document, MOBILE(ctor, rewardedKey), empty, nullptr) : empty;
  self->wideBanner = document != nullptr && Game_Shell_PlistStore_GetBool(nullptr, document, MOBILE(ctor, wideKey), false, nullptr);
  // There is one listener slot, so the provider constructed last receives the notices and an
  // earlier one, of either class, stops hearing them.
  PluginState()->Listener = reinterpret_cast<Game_Shell_AdProvider_o*>(self);
  // This flag is set only here. Without a rewarded unit Load leaves before its rewarded half, and
  // ShowRewarded returns false each time.
  if (self->rewardedUnit->length > 0) {
    self->rewardedSubscribed = true;
    Record(MOBILE(ctor, subscribeRewarded));
  }
  Game_Shell_MobileAdsProvider_Load(self, nullptr);
}

// Brings both full-screen kinds up to date and can be called at any time, because each step checks
// its flags first. Suppose both ids are set, the interstitial is ready and the video is not: the
// first call records the interstitial's creation, its load and the video's load. A second call
// records only the video's load again.
void Game_Shell_MobileAdsProvider_Load(Mobile* self, const MethodInfo*) {
  Game_Shell_MobileAdsProvider_Load_ResolveUsages();
  Plugin* plugin = PluginState();
  // Creation and loading have separate flags, so a failed load is repeated on the same
  // interstitial instead of creating another. A unit id of length zero keeps it from being created
  // at all.
  if (!self->interstitialCreated && self->interstitialUnit->length > 0) {
    self->interstitialCreated = true;
    Record(Join(MOBILE(Load, createInterstitial), self->interstitialUnit));
  }
  if (self->interstitialCreated && !self->interstitialLoaded) {
    Record(MOBILE(Load, loadInterstitial));
    // A failure is reported at once and leaves interstitialLoaded false, so the next Load asks
    // again. There is no retry within this call.
    if (plugin->LoadsFail)
      Game_Shell_MobileAdsProvider_OnFailed(self, MOBILE(Load, interstitialKind), nullptr);
    else
      self->interstitialLoaded = plugin->InterstitialReady;
  }
  if (!self->rewardedSubscribed) return;
  // A loaded video is kept unless a reload was asked for. The request is cleared before the load,
  // so it counts for one load only.
  if (self->rewardedLoaded && !self->reloadRewarded) return;
  self->reloadRewarded = false;
  Record(Join(MOBILE(Load, loadRewarded), self->rewardedUnit));
  if (plugin->LoadsFail)
    Game_Shell_MobileAdsProvider_OnFailed(self, MOBILE(Load, rewardedKind), nullptr);
  else
    self->rewardedLoaded = plugin->RewardedReady;
}

// False means that nothing was shown, and the call was used to load instead. Even if that load
// succeeds at once the result is still false, and the ad can be shown from the next call on.
bool Game_Shell_MobileAdsProvider_ShowInterstitial(Mobile* self, const MethodInfo*) {
  Game_Shell_MobileAdsProvider_ShowInterstitial_ResolveUsages();
  if (!self->interstitialCreated || !self->interstitialLoaded) {
    Game_Shell_MobileAdsProvider_Load(self, nullptr);
    return false;
  }
  // Only the request is made here. Muting, tracking and the shown event follow with OnOpened, and
  // the loaded flag stays set until OnClosed clears it.
  Record(MOBILE(ShowInterstitial, showInterstitial));
  return true;
}

// Works as ShowInterstitial does, with the rewarded flags. True says that the video was asked for,
// not that it was earned: the reward comes through OnRewarded.
bool Game_Shell_MobileAdsProvider_ShowRewarded(Mobile* self, const MethodInfo*) {
  Game_Shell_MobileAdsProvider_ShowRewarded_ResolveUsages();
  if (!self->rewardedSubscribed || !self->rewardedLoaded) {
    Game_Shell_MobileAdsProvider_Load(self, nullptr);
    return false;
  }
  Record(MOBILE(ShowRewarded, showRewarded));
  return true;
}

// Keeps at most one banner view. A view that exists is shown again where it was created, so atTop
// counts only when a view is made; to move the banner, the caller passes recreate as well.
void Game_Shell_MobileAdsProvider_ShowBanner(Mobile* self, bool atTop, bool recreate, const MethodInfo*) {
  Game_Shell_MobileAdsProvider_ShowBanner_ResolveUsages();
  // The old view goes first, and clearing the flag sends the code below into the creating branch.
  // With no view yet, recreate changes nothing.
  if (recreate && self->bannerView) {
    Record(MOBILE(ShowBanner, destroyBanner));
    self->bannerView = false;
  }
  if (self->bannerUnit->length == 0) return;
  if (self->bannerView) {
    Record(MOBILE(ShowBanner, showBanner));
  } else {
    Log(MOBILE(ShowBanner, createdLog));
    self->bannerView = true;
    // The line is built from three parts: the creation text, the width and the side. A wide banner
    // at the bottom thus gives the create, wide and bottom texts in that order.
    Record(Join(Join(MOBILE(ShowBanner, createBanner), self->wideBanner ? MOBILE(ShowBanner, wide) : MOBILE(ShowBanner, standard)),
                atTop ? MOBILE(ShowBanner, top) : MOBILE(ShowBanner, bottom)));
  }
  // Kept apart from bannerView: a hidden banner still has its view but is not shown, which lets
  // the next ShowBanner reuse it.
  self->bannerShown = true;
}

// A banner that is not shown is left alone, so a repeated call records nothing. Hiding keeps the
// view for reuse; destroying gives it up, and the next ShowBanner makes a new one.
void Game_Shell_MobileAdsProvider_HideBanner(Mobile* self, bool destroy, const MethodInfo*) {
  Game_Shell_MobileAdsProvider_HideBanner_ResolveUsages();
  if (!self->bannerShown) return;
  if (destroy) {
    Record(MOBILE(HideBanner, destroyBanner));
    self->bannerView = false;
  } else {
    Record(MOBILE(HideBanner, hideBanner));
  }
  self->bannerShown = false;
}

// The rectangle is always written, so callers need not clear it. While a banner is up it is one
// fixed area, the same for both widths and both sides; otherwise it is zero and the result is
// false.
bool Game_Shell_MobileAdsProvider_GetBannerRect(Mobile* self, Rect* rect, const MethodInfo*) {
  if (self->bannerShown && self->bannerView) {
    *rect = Rect{0.0f, 0.0f, 1024.0f, 50.0f};
    return true;
  }
  *rect = Rect{};
  return false;
}

void Game_Shell_MobileAdsProvider_OnOpened(Mobile*, TravikString* kind, const MethodInfo*) {
  Game_Shell_MobileAdsProvider_OnOpened_ResolveUsages();
  Log(Join(MOBILE(OnOpened, log), kind));
  Shown(MOBILE(OnOpened, shownEvent), kind);
}

// Only hands out the reward. The sound stays off and the video still counts as loaded, because
// both are settled in OnClosed.
void Game_Shell_MobileAdsProvider_OnRewarded(Mobile*, const MethodInfo*) {
  Game_Shell_MobileAdsProvider_OnRewarded_ResolveUsages();
  Log(MOBILE(OnRewarded, log));
  Game_Shell_AdManager_RaiseReward(nullptr, nullptr);
}

// Restores the sound, marks the closed ad as used up and loads the next one before the closed
// event is raised. The order matters: Load goes by the flags changed here, and handlers of the
// event find the volume back at 1.
void Game_Shell_MobileAdsProvider_OnClosed(Mobile* self, TravikString* kind, const MethodInfo*) {
  Game_Shell_MobileAdsProvider_OnClosed_ResolveUsages();
  Log(Join(MOBILE(OnClosed, log), kind));
  // Any kind other than the interstitial's takes the rewarded branch. Only an interstitial moves
  // the stamped time, so a rewarded video does not restart the interval.
  if (Same(kind, MOBILE(OnClosed, interstitialKind))) {
    StampInterstitial();
    SetVolume(1.0f);
    Record(MOBILE(OnClosed, destroyInterstitial));
    // An interstitial serves for one showing. With both flags cleared, the Load below creates and
    // loads a fresh one; were only the loaded flag cleared, it would load on the destroyed object.
    self->interstitialCreated = false;
    self->interstitialLoaded = false;
  } else {
    SetVolume(1.0f);
    // The subscription lasts, so a rewarded video needs only a new load, not a new object.
    self->reloadRewarded = true;
    self->rewardedLoaded = false;
  }
  Game_Shell_MobileAdsProvider_Load(self, nullptr);
  Game_Shell_AdManager_RaiseAdClosed(nullptr, nullptr);
}

// Reached from Load and from the plug-in's failure notice. It changes no flag and does not call
// Load, so a load that keeps failing cannot loop.
void Game_Shell_MobileAdsProvider_OnFailed(Mobile*, TravikString* kind, const MethodInfo*) {
  Game_Shell_MobileAdsProvider_OnFailed_ResolveUsages();
  Log(Join(MOBILE(OnFailed, log), kind));
  TrackShellEvent(Join(MOBILE(OnFailed, failedEvent), kind), nullptr);
}

void Game_Shell_MobileAdsProvider_OnLeftApplication(Mobile*, TravikString* kind, const MethodInfo*) {
  Game_Shell_MobileAdsProvider_OnLeftApplication_ResolveUsages();
  Log(Join(MOBILE(OnLeftApplication, log), kind));
  TrackShellEvent(Join(MOBILE(OnLeftApplication, clickEvent), kind), nullptr);
}

namespace {

// Without a manager nothing holds the banner back, so the answer is false.
bool BannerSuppressed() {
  TravikClass* adsClass = (Game_Shell_AdManager_RaiseReward_ResolveUsages(), Game_Shell_AdManager_RaiseReward_use_adsClass);
  const MethodInfo* getter = travik::vm::Class::GetMethodFromName(adsClass->parent, "get_Instance", 0);
  auto* ads = reinterpret_cast<Game_Shell_AdManager_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, getter));
  return ads != nullptr && ads->BannerSuppressed;
}

}  // namespace

// Hiding here leaves bannerView and bannerShown as they were, since the provider itself did not
// take the banner down. The changed event is raised whether or not the banner was hidden.
void Game_Shell_MobileAdsProvider_OnBannerLoaded(Mobile* self, const MethodInfo*) {
  Game_Shell_MobileAdsProvider_OnBannerLoaded_ResolveUsages();
  Log(MOBILE(OnBannerLoaded, log));
  // A banner that arrives while an overlay is up stays out of sight.
  if (BannerSuppressed() && self->bannerView) Record(MOBILE(OnBannerLoaded, hideBanner));
  Game_Shell_AdManager_RaiseBannerChanged(nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// The mediation provider.

#define MEDIATION(method, name) Game_Shell_MediationAdsProvider_##method##_use_##name

// Unlike the mobile provider it reads no unit ids. The start is recorded before the listeners, and
// the provider is registered before the first fetch.
void Game_Shell_MediationAdsProvider_ctor(Mediation* self, const MethodInfo*) {
  Game_Shell_MediationAdsProvider_ctor_ResolveUsages();
  Game_Shell_AdProvider_ctor(reinterpret_cast<Game_Shell_AdProvider_o*>(self), nullptr);
  Log(MEDIATION(ctor, createdLog));
  Record(MEDIATION(ctor, start));
  Record(MEDIATION(ctor, listeners));
  PluginState()->Listener = reinterpret_cast<Game_Shell_AdProvider_o*>(self);
  Game_Shell_MediationAdsProvider_Fetch(self, nullptr);
}

// Asks for each kind the plug-in does not report as ready. Nothing is remembered in the provider,
// so repeated calls record the same requests until the plug-in's flags change.
void Game_Shell_MediationAdsProvider_Fetch(Mediation*, const MethodInfo*) {
  Game_Shell_MediationAdsProvider_Fetch_ResolveUsages();
  Plugin* plugin = PluginState();
  if (!plugin->InterstitialReady) Record(MEDIATION(Fetch, fetchInterstitial));
  if (!plugin->RewardedReady) Record(MEDIATION(Fetch, fetchIncentivized));
}

namespace {

// The common rule of the three show methods: an available ad is asked for and gives true, a
// missing one starts a fetch and gives false, even if it becomes ready right away.
bool ShowKind(Mediation* self, bool available, TravikString* line) {
  if (!available) {
    Game_Shell_MediationAdsProvider_Fetch(self, nullptr);
    return false;
  }
  Record(line);
  return true;
}

}  // namespace

bool Game_Shell_MediationAdsProvider_ShowInterstitial(Mediation* self, const MethodInfo*) {
  Game_Shell_MediationAdsProvider_ShowInterstitial_ResolveUsages();
  // Availability is read from the plug-in at each call rather than from a flag of the provider, so
  // there is nothing to reset after an ad was shown.
  return ShowKind(self, PluginState()->InterstitialReady, MEDIATION(ShowInterstitial, show));
}

bool Game_Shell_MediationAdsProvider_ShowVideo(Mediation* self, const MethodInfo*) {
  Game_Shell_MediationAdsProvider_ShowVideo_ResolveUsages();
  return ShowKind(self, PluginState()->VideoReady, MEDIATION(ShowVideo, show));
}

bool Game_Shell_MediationAdsProvider_ShowRewarded(Mediation* self, const MethodInfo*) {
  Game_Shell_MediationAdsProvider_ShowRewarded_ResolveUsages();
  return ShowKind(self, PluginState()->RewardedReady, MEDIATION(ShowRewarded, show));
}

// The side is sent with each call, so the banner can move without recreate. As no view is tracked,
// recreate records a destruction even when no banner was up.
void Game_Shell_MediationAdsProvider_ShowBanner(Mediation* self, bool atTop, bool recreate, const MethodInfo*) {
  Game_Shell_MediationAdsProvider_ShowBanner_ResolveUsages();
  if (recreate) Record(MEDIATION(ShowBanner, destroyBanner));
  self->bannerAtTop = atTop;
  Record(Join(MEDIATION(ShowBanner, showBanner), atTop ? MEDIATION(ShowBanner, top) : MEDIATION(ShowBanner, bottom)));
  self->bannerShown = true;
}

// Both ways of taking the banner down end in the same state here, because bannerShown is the only
// flag that tells whether one is up.
void Game_Shell_MediationAdsProvider_HideBanner(Mediation* self, bool destroy, const MethodInfo*) {
  Game_Shell_MediationAdsProvider_HideBanner_ResolveUsages();
  if (!self->bannerShown) return;
  Record(destroy ? MEDIATION(HideBanner, destroyBanner) : MEDIATION(HideBanner, hideBanner));
  self->bannerShown = false;
}

bool Game_Shell_MediationAdsProvider_GetBannerRect(Mediation* self, Rect* rect, const MethodInfo*) {
  *rect = Rect{};
  if (!self->bannerShown) return false;
  Plugin* plugin = PluginState();
  // Negative sizes count as zero. A reported width of 320 with a height of -1 gives the rectangle
  // 0, 0, 320, 0 and the result false, since a banner needs both sizes above zero.
  const float width = plugin->BannerWidth < 0.0f ? 0.0f : plugin->BannerWidth;
  const float height = plugin->BannerHeight < 0.0f ? 0.0f : plugin->BannerHeight;
  *rect = Rect{0.0f, 0.0f, width, height};
  return width > 0.0f && height > 0.0f;
}

void Game_Shell_MediationAdsProvider_OnShown(Mediation*, TravikString* kind, const MethodInfo*) {
  Game_Shell_MediationAdsProvider_OnShown_ResolveUsages();
  Shown(MEDIATION(OnShown, shownEvent), kind);
}

// Stamps the time if needed, restores the sound, fetches what is missing and raises the closed
// event last, so its handlers run with the sound on.
void Game_Shell_MediationAdsProvider_OnHidden(Mediation* self, TravikString* kind, const MethodInfo*) {
  Game_Shell_MediationAdsProvider_OnHidden_ResolveUsages();
  // Interstitials and plain videos both restart the interval; a rewarded video, which the player
  // chose to watch, matches neither kind and leaves the time alone.
  if (Same(kind, MEDIATION(OnHidden, interstitialKind)) || Same(kind, MEDIATION(OnHidden, videoKind))) StampInterstitial();
  SetVolume(1.0f);
  Game_Shell_MediationAdsProvider_Fetch(self, nullptr);
  Game_Shell_AdManager_RaiseAdClosed(nullptr, nullptr);
}

// The sound returns right after the reward callback, without waiting for the ad to be hidden.
// OnHidden sets the same volume again, which does no harm.
void Game_Shell_MediationAdsProvider_OnIncentiveCompleted(Mediation*, const MethodInfo*) {
  Game_Shell_AdManager_RaiseReward(nullptr, nullptr);
  SetVolume(1.0f);
}

void Game_Shell_MediationAdsProvider_OnFailed(Mediation*, TravikString* kind, const MethodInfo*) {
  Game_Shell_MediationAdsProvider_OnFailed_ResolveUsages();
  TrackShellEvent(Join(MEDIATION(OnFailed, failedEvent), kind), nullptr);
}

void Game_Shell_MediationAdsProvider_OnClicked(Mediation*, TravikString* kind, const MethodInfo*) {
  Game_Shell_MediationAdsProvider_OnClicked_ResolveUsages();
  TrackShellEvent(Join(MEDIATION(OnClicked, clickEvent), kind), nullptr);
}

// Goes by bannerShown, since this provider keeps no flag for a view. The flag is not cleared, and
// the changed event follows in both cases.
void Game_Shell_MediationAdsProvider_OnBannerLoaded(Mediation* self, const MethodInfo*) {
  Game_Shell_MediationAdsProvider_OnBannerLoaded_ResolveUsages();
  if (BannerSuppressed() && self->bannerShown) Record(MEDIATION(OnBannerLoaded, hideBanner));
  Game_Shell_AdManager_RaiseBannerChanged(nullptr, nullptr);
}
