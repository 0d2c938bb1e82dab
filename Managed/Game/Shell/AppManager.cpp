// The application manager: the start-up order, the active build configuration, the shown screen and the
// screen-size watch; with the configuration records and the review prompt's stand-in.
#include <string>

#include "EventCalls.h"
#include "Game.h"
#include "GameText.h"
#include "ManagedLists.h"
#include "OrvexEngine.CrashLog.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Exception.h"

using game_text::Join;
using game_text::Log;

namespace {

using AppHost = Game_Shell_AppManager_o;
using BuildConfig = Game_Shell_AppConfig_o;
using ScreenHandler = System_Action_1_System_String_o;
using ScreenAction = OrvexEngine_Events_OrvexAction_o;

// The class reference read here is one that LoadConfig owns, so LoadConfig's ResolveUsages has to
// run before it is read. Callers also get LoadConfig's other references resolved this way, which
// the two event adders below depend on for their delegate classes.
Game_Shell_AppManager_StaticFields* AppStatics() {
  Game_Shell_AppManager_LoadConfig_ResolveUsages();
  return static_cast<Game_Shell_AppManager_StaticFields*>(Game_Shell_AppManager_LoadConfig_use_managerClass->staticFields);
}

// Borrows ShowNow's class reference in the same manner, which is why ShowDeferred can reach these
// fields although it resolves only its own usages itself.
Game_Shell_ReviewPrompt_StaticFields* ReviewStatics() {
  Game_Shell_ReviewPrompt_ShowNow_ResolveUsages();
  return static_cast<Game_Shell_ReviewPrompt_StaticFields*>(Game_Shell_ReviewPrompt_ShowNow_use_promptClass->staticFields);
}

// get_Config returns null when no entry matched the active name. This turns that case into a
// null-reference error, so callers can read the record's fields without a check of their own.
BuildConfig* ActiveConfig() {
  BuildConfig* config = Game_Shell_AppManager_get_Config(nullptr, nullptr);
  if (config == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return config;
}

// The null test must stay first, because it keeps a null pointer from reaching
// travik_string_length. Null and zero-length text count as the same thing.
bool EmptyText(TravikString* text) { return text == nullptr || travik_string_length(text) == 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Configuration records.

void Game_Shell_AppConfig_ctor(BuildConfig* self, const MethodInfo*) {
  Game_Shell_AppConfig_ctor_ResolveUsages();
  self->Name = Game_Shell_AppConfig_ctor_use_defaultName;
  self->Version = Game_Shell_AppConfig_ctor_use_defaultVersion;
  // BuildNumber starts out as the same string object as Version, so this line has to follow the
  // assignment of Version.
  self->BuildNumber = self->Version;
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}

// A field-by-field copy in which reference fields such as Name are copied as pointers, so both
// records then share those objects, while the ten flags become independent values. Name is copied
// too, so GetActiveConfig would afterwards match the target under the source's name. A field added
// to the record needs its own line here, or the target keeps its old value.
void Game_Shell_AppConfig_CopyFrom(BuildConfig* self, BuildConfig* source, const MethodInfo*) {
  // Both pointers are tested before the first write, so a null source leaves the target untouched.
  if (self == nullptr || source == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  self->Name = source->Name;
  self->TargetKind = source->TargetKind;
  self->ProductName = source->ProductName;
  self->StoreAppId = source->StoreAppId;
  self->LinkUrl = source->LinkUrl;
  self->BundleText = source->BundleText;
  self->Version = source->Version;
  self->BuildNumber = source->BuildNumber;
  self->ServerHost = source->ServerHost;
  self->ServerDocument = source->ServerDocument;
  self->AnalyticsTrackingId = source->AnalyticsTrackingId;
  self->flag1 = source->flag1;
  self->flag2 = source->flag2;
  self->flag3 = source->flag3;
  self->flag4 = source->flag4;
  self->flag5 = source->flag5;
  self->flag6 = source->flag6;
  self->flag7 = source->flag7;
  self->flag8 = source->flag8;
  self->flag9 = source->flag9;
  self->flag10 = source->flag10;
  self->CrashReportKey = source->CrashReportKey;
}

// The number is pasted into the function names and the field name: n = 3 yields get_Flag3 and
// set_Flag3, both working on flag3. Each accessor tests self first, so a null record raises the
// managed error instead of being dereferenced.
#define ORVEX_CONFIG_FLAG(n)                                                                            \
  bool Game_Shell_AppConfig_get_Flag##n(BuildConfig* self, const MethodInfo*) {                              \
    if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();                          \
    return self->flag##n;                                                                               \
  }                                                                                                     \
  void Game_Shell_AppConfig_set_Flag##n(BuildConfig* self, bool value, const MethodInfo*) {                  \
    if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();                          \
    self->flag##n = value;                                                                              \
  }
// Each number must have a matching flag field in the record, and may appear once only, since a
// repeat would define the same two functions again.
ORVEX_CONFIG_FLAG(1)
ORVEX_CONFIG_FLAG(2)
ORVEX_CONFIG_FLAG(3)
ORVEX_CONFIG_FLAG(4)
ORVEX_CONFIG_FLAG(5)
ORVEX_CONFIG_FLAG(6)
ORVEX_CONFIG_FLAG(7)
ORVEX_CONFIG_FLAG(8)
ORVEX_CONFIG_FLAG(9)
ORVEX_CONFIG_FLAG(10)
#undef ORVEX_CONFIG_FLAG

Game_Shell_AppConfigSet_o* Game_Shell_AppConfigSet_LoadFromResources(TravikObject*, const MethodInfo*) {
  Game_Shell_AppConfigSet_LoadFromResources_ResolveUsages();
  // The class test that follows is an exact match, so an object of a class derived from the
  // expected one is refused like a missing prefab. The cast to a game object further down relies
  // on that test.
  OrvexEngine_Object_o* prefab = OrvexEngine_Resources_Load_Any(nullptr, Game_Shell_AppConfigSet_LoadFromResources_use_path, nullptr);
  // A missing prefab, or one of another kind, is the null-reference error of its first use.
  if (prefab == nullptr ||
      travik_object_get_class(reinterpret_cast<TravikObject*>(prefab)) != Game_Shell_AppConfigSet_LoadFromResources_use_gameObjectClass)
    travik::vm::Exception::RaiseNullReferenceException();
  // The component found is returned without a check; LoadConfig tests it for null before using it.
  return reinterpret_cast<Game_Shell_AppConfigSet_o*>(OrvexEngine_GameObject_GetComponent(
      reinterpret_cast<OrvexEngine_GameObject_o*>(prefab), orvex_engine::TypeOf(Game_Shell_AppConfigSet_LoadFromResources_use_setClass),
      nullptr));
}

// Hands back the set's own entry, not a copy, so a setter called on the result also changes the
// record held by the set. Null stands for both a missing list and a name that matches nothing, and
// LoadConfig reports the two alike.
BuildConfig* Game_Shell_AppConfigSet_GetActiveConfig(Game_Shell_AppConfigSet_o* self, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (self->entries == nullptr) return nullptr;
  const auto* entries = orvex_engine::AsObjectList(self->entries);
  // The scan goes in list order and stops at the first match, so of two entries with the same name
  // the later one is never chosen. With entries A, null, B and the active name B, index 0 differs,
  // index 1 is skipped and index 2 is returned.
  for (int32_t i = 0; i < orvex_engine::Count(entries); ++i) {
    auto* entry = reinterpret_cast<BuildConfig*>(orvex_engine::At(entries, i));
    if (entry == nullptr) continue;
    // Compares the text and not the pointers, so equal names held in different string objects
    // match. Two null names also count as equal.
    if (System_String_Equals_Pair(nullptr, entry->Name, self->activeEntry, nullptr)) return entry;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// The review prompt's stand-in: it logs the request and keeps it.

void Game_Shell_ReviewPrompt_ShowNow(TravikObject*, TravikString* title, TravikString* message, TravikString* appId, const MethodInfo*) {
  Game_Shell_ReviewPrompt_ShowNow_ResolveUsages();
  auto* statics = ReviewStatics();
  // The statics describe the latest request only: both entry points write the same six fields, so
  // nothing from an earlier call remains.
  statics->LastTitle = title;
  statics->LastMessage = message;
  statics->LastAppId = appId;
  // An immediate request has no launch count or delay, yet both are written, because values from
  // an earlier deferred request would otherwise stay beside LastDeferred = false.
  statics->LastLaunchCount = 0;
  statics->LastHours = 0.0f;
  statics->LastDeferred = false;
  Log(Join({Game_Shell_ReviewPrompt_ShowNow_use_text, appId}));
}

void Game_Shell_ReviewPrompt_ShowDeferred(TravikObject*, int32_t launchCount, float hoursBetween, TravikString* title,
                                          TravikString* message, TravikString* appId, const MethodInfo*) {
  Game_Shell_ReviewPrompt_ShowDeferred_ResolveUsages();
  auto* statics = ReviewStatics();
  statics->LastTitle = title;
  statics->LastMessage = message;
  statics->LastAppId = appId;
  statics->LastLaunchCount = launchCount;
  statics->LastHours = hoursBetween;
  // This flag tells the two kinds of request apart. The count and hours are kept as given and
  // start no timer here.
  statics->LastDeferred = true;
  Log(Join({Game_Shell_ReviewPrompt_ShowDeferred_use_text, appId}));
}

// ---------------------------------------------------------------------------------------------------
// The manager.

void Game_Shell_AppManager_ctor(AppHost* self, const MethodInfo*) {
  // Both texts are set before the base constructor runs, so neither field is null by the time base
  // code receives the object.
  self->TagParameter = travik_string_new("");
  self->currentScreen = travik_string_new("");
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}

// Loads on first use, so callers need not wait for Awake. The result can still be null after the
// attempt; ActiveConfig is the variant that raises instead.
BuildConfig* Game_Shell_AppManager_get_Config(TravikObject*, const MethodInfo*) {
  auto* statics = AppStatics();
  if (statics->s_Config == nullptr) Game_Shell_AppManager_LoadConfig(nullptr, nullptr);
  return statics->s_Config;
}

void Game_Shell_AppManager_LoadConfig(TravikObject*, const MethodInfo*) {
  Game_Shell_AppManager_LoadConfig_ResolveUsages();
  auto* statics = AppStatics();
  // Once a record has been chosen it stays for as long as the static holds it, so a later change
  // of the set's active name has no effect through this path.
  if (statics->s_Config != nullptr) return;
  Game_Shell_AppConfigSet_o* set = Game_Shell_AppConfigSet_LoadFromResources(nullptr, nullptr);
  // A missing set component is an error that raises, unlike a missing entry below, which is logged
  // and leaves the caller running.
  if (set == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  BuildConfig* active = Game_Shell_AppConfigSet_GetActiveConfig(set, nullptr);
  if (active == nullptr) {
    game_text::LogError(
        Join({Game_Shell_AppManager_LoadConfig_use_noEntry, set->activeEntry, Game_Shell_AppManager_LoadConfig_use_noEntryEnd}));
    // The failure is not remembered, as s_Config stays null and the next get_Config tries the
    // whole load again. During Awake the message is therefore logged twice: once by the direct
    // call and once through ActiveConfig, which then raises.
    return;
  }
  statics->s_Config = active;
  Log(Join({Game_Shell_AppManager_LoadConfig_use_loaded, active->Name}));
}

// Combining yields a new delegate instead of altering the old one, so the result has to be stored
// back. A handler added twice is called twice. The delegate class passed along is resolved by the
// AppStatics call above its use.
void Game_Shell_AppManager_add_ScreenChanged(TravikObject*, ScreenHandler* value, const MethodInfo*) {
  auto* statics = AppStatics();
  statics->s_ScreenChanged = reinterpret_cast<ScreenHandler*>(orvex_engine::CombineCallback(
      reinterpret_cast<System_Delegate_o*>(statics->s_ScreenChanged), reinterpret_cast<System_Delegate_o*>(value),
      Game_Shell_AppManager_LoadConfig_use_changedClass));
}

// Takes out one matching subscription per call, so a handler added twice needs two removals. When
// the last one goes the field becomes null, which SetCurrentScreen tests before invoking.
void Game_Shell_AppManager_remove_ScreenChanged(TravikObject*, ScreenHandler* value, const MethodInfo*) {
  auto* statics = AppStatics();
  statics->s_ScreenChanged = reinterpret_cast<ScreenHandler*>(System_Delegate_Remove(
      nullptr, reinterpret_cast<System_Delegate_o*>(statics->s_ScreenChanged), reinterpret_cast<System_Delegate_o*>(value), nullptr));
}

void Game_Shell_AppManager_add_ScreenResized(TravikObject*, ScreenAction* value, const MethodInfo*) {
  auto* statics = AppStatics();
  statics->s_ScreenResized = reinterpret_cast<ScreenAction*>(orvex_engine::CombineCallback(
      reinterpret_cast<System_Delegate_o*>(statics->s_ScreenResized), reinterpret_cast<System_Delegate_o*>(value),
      Game_Shell_AppManager_LoadConfig_use_actionClass));
}

// Removing a handler that was never added leaves the list as it was. An emptied list is null here
// too, and CheckScreen tests for that.
void Game_Shell_AppManager_remove_ScreenResized(TravikObject*, ScreenAction* value, const MethodInfo*) {
  auto* statics = AppStatics();
  statics->s_ScreenResized = reinterpret_cast<ScreenAction*>(System_Delegate_Remove(
      nullptr, reinterpret_cast<System_Delegate_o*>(statics->s_ScreenResized), reinterpret_cast<System_Delegate_o*>(value), nullptr));
}

void Game_Shell_AppManager_SetCurrentScreen(AppHost* self, TravikString* name, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // The name is stored before the handlers run, so one that calls get_CurrentScreen already sees
  // the new screen. There is no comparison with the old name: setting the same screen twice
  // notifies twice.
  self->currentScreen = name;
  if (ScreenHandler* handler = AppStatics()->s_ScreenChanged)
    System_Action_1_Invoke_System_Object(reinterpret_cast<System_Action_1_System_Object_o*>(handler),
                                         reinterpret_cast<TravikObject*>(name), nullptr);
}

TravikString* Game_Shell_AppManager_get_CurrentScreen(AppHost* self, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return self->currentScreen;
}

// The tagged address is logged; the one given goes back to be opened.
TravikString* Game_Shell_AppManager_TagStoreUrl(AppHost* self, TravikString* address, const MethodInfo*) {
  Game_Shell_AppManager_TagStoreUrl_ResolveUsages();
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  const std::u16string text = game_text::Units(address);
  // Each test is a plain, case-sensitive search for the marker anywhere in the address, so a
  // marker inside the path or query counts as well.
  auto contains = [&](TravikString* marker) { return text.find(game_text::Units(marker)) != std::u16string::npos; };
  TravikString* tagged = address;
  // Either store marker is enough to add the tag. If the address already holds the query
  // separator, the parameter is attached with the joiner; if not, the separator itself starts the
  // query. An address without a marker is logged unchanged.
  if (contains(Game_Shell_AppManager_TagStoreUrl_use_storeMarkerA) || contains(Game_Shell_AppManager_TagStoreUrl_use_storeMarkerB))
    tagged = Join({address,
                   contains(Game_Shell_AppManager_TagStoreUrl_use_querySeparator) ? Game_Shell_AppManager_TagStoreUrl_use_parameterJoiner
                                                                                  : Game_Shell_AppManager_TagStoreUrl_use_querySeparator,
                   self->TagParameter});
  Log(Join({Game_Shell_AppManager_TagStoreUrl_use_tagged, tagged, Game_Shell_AppManager_TagStoreUrl_use_taggedEnd}));
  return address;
}

void Game_Shell_AppManager_RequestReview(AppHost*, bool now, const MethodInfo*) {
  Game_Shell_AppManager_RequestReview_ResolveUsages();
  // Fetched before the branch because both prompts need StoreAppId, so a missing configuration
  // raises before any request is recorded.
  BuildConfig* config = ActiveConfig();
  if (now)
    Game_Shell_ReviewPrompt_ShowNow(nullptr, Game_Shell_AppManager_RequestReview_use_title, Game_Shell_AppManager_RequestReview_use_message,
                                    config->StoreAppId, nullptr);
  else
    Game_Shell_ReviewPrompt_ShowDeferred(nullptr, 2, 5.0f, Game_Shell_AppManager_RequestReview_use_title,
                                         Game_Shell_AppManager_RequestReview_use_message, config->StoreAppId, nullptr);
}

void Game_Shell_AppManager_AfterSaveMigration(TravikObject*, const MethodInfo*) {}

// Start-up order matters here: the configuration comes first because crash logging, the start
// message and the start event read it, analytics exists before its event is sent, and the
// remaining managers follow. The screen values are stored last, just before the timer that
// compares against them begins.
void Game_Shell_AppManager_Awake(AppHost* self, const MethodInfo*) {
  Game_Shell_AppManager_Awake_ResolveUsages();
  OrvexEngine_Application_set_targetFrameRate(nullptr, 60, nullptr);
  OrvexEngine_Screen_set_sleepTimeout(nullptr, -1, nullptr);
  Game_Shell_AppManager_LoadConfig(nullptr, nullptr);
  // Raises if the load above found no entry, so none of the managers below is created without a
  // configuration.
  BuildConfig* config = ActiveConfig();
  if (EmptyText(config->CrashReportKey))
    game_text::LogError(Game_Shell_AppManager_Awake_use_noCrashKey);
  else
    OrvexEngine_CrashLog_CrashLogService_Init(nullptr, config->CrashReportKey, config->Version, Game_Shell_AppManager_Awake_use_noUser,
                                              nullptr);
  OrvexEngine_Caching_CleanCache(nullptr, nullptr);
  Log(Join({Game_Shell_AppManager_Awake_use_starting, config->ProductName, Game_Shell_AppManager_Awake_use_startingEnd}));
  // One shared function body serves every singleton type, and the method argument selects which
  // one is meant. The same holds for get_Instance below.
  Game_Shell_Singleton_1_EnsureInstance_System_Object(nullptr, Game_Shell_AppManager_Awake_use_ensureAnalytics);
  Game_Shell_Singleton_1_EnsureInstance_System_Object(nullptr, Game_Shell_AppManager_Awake_use_ensureEnabler);
  auto* parameters = orvex_engine::New<System_Collections_Generic_Dictionary_2_System_Object_System_Object_o>(
      Game_Shell_AppManager_Awake_use_parametersClass);
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(parameters, nullptr);
  // The dictionary is built in its object-to-object form, which is why key and value are cast here
  // and the whole is cast back to string keys for TrackEvent.
  System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(
      parameters, reinterpret_cast<TravikObject*>(Game_Shell_AppManager_Awake_use_versionKey), reinterpret_cast<TravikObject*>(config->Version),
      nullptr);
  auto* analytics = reinterpret_cast<Game_Shell_AnalyticsManager_o*>(
      Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_AppManager_Awake_use_analytics));
  if (analytics == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  Game_Shell_AnalyticsManager_TrackEvent(analytics, Game_Shell_AppManager_Awake_use_startEvent,
                                         reinterpret_cast<System_Collections_Generic_Dictionary_2_System_String_System_Object_o*>(parameters),
                                         nullptr);
  // The managers are ensured strictly in this order, server first and video last, and only after
  // the start event has been handed to analytics.
  for (const MethodInfo* ensure : {Game_Shell_AppManager_Awake_use_ensureServer, Game_Shell_AppManager_Awake_use_ensureSave,
                                   Game_Shell_AppManager_Awake_use_ensureQuality, Game_Shell_AppManager_Awake_use_ensureAds,
                                   Game_Shell_AppManager_Awake_use_ensureGameCenter, Game_Shell_AppManager_Awake_use_ensurePromo,
                                   Game_Shell_AppManager_Awake_use_ensureInput, Game_Shell_AppManager_Awake_use_ensureVideo})
    Game_Shell_Singleton_1_EnsureInstance_System_Object(nullptr, ensure);
  // These are the baseline for CheckScreen. Without them its first run would compare against unset
  // fields and report a resize that never happened.
  self->screenWidth = OrvexEngine_Screen_get_width(nullptr, nullptr);
  self->screenHeight = OrvexEngine_Screen_get_height(nullptr, nullptr);
  self->screenOrientation = OrvexEngine_Screen_get_orientation(nullptr, nullptr);
  // The check first runs after 0.1 seconds and then every 0.1 seconds, about ten times a second.
  // The method is found by the name given here, so renaming it means changing that text too.
  OrvexEngine_MonoBehaviour_InvokeRepeating(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), Game_Shell_AppManager_Awake_use_checkScreen,
                                            0.1f, 0.1f, nullptr);
}

// Back in the foreground the server document may be due again; going away asks nothing.
void Game_Shell_AppManager_OnApplicationPause(AppHost*, bool paused, const MethodInfo*) {
  Game_Shell_AppManager_OnApplicationPause_ResolveUsages();
  if (paused) return;
  auto* server = reinterpret_cast<Game_Shell_ServerConfig_o*>(
      Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_AppManager_OnApplicationPause_use_serverInstance));
  if (server == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  Game_Shell_ServerConfig_Refresh(server, Game_Shell_AppManager_OnApplicationPause_use_resumeReason, nullptr);
}

void Game_Shell_AppManager_OnApplicationQuit(AppHost* self, const MethodInfo*) {
  // The base's quitting flag too: after quitting, a gone manager is not made again.
  Game_Shell_AppManager_OnApplicationQuit_ResolveUsages();
  Game_Shell_Singleton_1_OnApplicationQuit_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self),
                                                         Game_Shell_AppManager_OnApplicationQuit_use_baseQuit);
  // Set after the base call, so the base's quit handling runs before this class's own flag
  // changes.
  AppStatics()->IsQuitting = true;
}

void Game_Shell_AppManager_CheckScreen(AppHost* self, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  const int32_t width = OrvexEngine_Screen_get_width(nullptr, nullptr);
  const int32_t height = OrvexEngine_Screen_get_height(nullptr, nullptr);
  const int32_t orientation = OrvexEngine_Screen_get_orientation(nullptr, nullptr);
  // One differing value is enough. A turn from 1080 by 1920 to 1920 by 1080 passes this line,
  // whereas a change that is undone between two checks goes unnoticed.
  if (width == self->screenWidth && height == self->screenHeight && orientation == self->screenOrientation) return;
  // Handlers run before the new values are stored, so the fields still hold the old size during
  // the call. If a handler raises, they stay old and the next check reports the change again.
  if (ScreenAction* handler = AppStatics()->s_ScreenResized) OrvexEngine_Events_OrvexAction_Invoke(handler, nullptr);
  self->screenWidth = width;
  self->screenHeight = height;
  self->screenOrientation = orientation;
}
