// The advertising flow on the program's own class library, over the plug-ins' stand-in whose log shows
// every call: the screen lists and the time limits, the rewarded videos' ad-free period, the save
// state that rules ads out, the banner and the panel kept clear of it.
#include <gtest/gtest.h>

#include <sstream>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Foundation/LogCapture.h"
#include "Game/FrameClock.h"
#include "OrvexEngine.UI.h"
#include "Managed/OrvexEngine/EventCalls.h"
#include "Managed/OrvexEngine/ManagedLists.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Settings/ScreenManager.h"
#include "ShellTestSupport.h"
#include "TravikApi.h"
#include "vm/Class.h"
#include "vm/CoreClassTable.h"
#include "vm/Runtime.h"

namespace ad_flow_test {
namespace {

using namespace shell_test;
using Ads = Game_Shell_AdManager_o;

// Dates count in ticks of 100 nanoseconds, so ten million make a second. Tick differences are
// divided by this to get seconds, and a stored time is moved back by multiples of it.
constexpr int64_t kTicksPerSecond = 10000000LL;

// The caller names the struct that matches the class. The cast is unchecked, so a wrong pairing
// would read and write foreign fields.
template <class Statics>
Statics* StaticsOfClass(TravikClass* klass) {
  // Initialisation and the static constructor come before the fields are handed out. A constructor
  // that ran later could overwrite what a test had just stored in them.
  travik::vm::Class::Init(klass);
  travik::vm::Runtime::RunStaticConstructor(klass);
  return static_cast<Statics*>(klass->staticFields);
}
template <class Statics>
Statics* ShellStatics(const char* name) {
  return StaticsOfClass<Statics>(GameClass("Game.Shell", name));
}
// The instance pointer belongs to the generic singleton base, not to the named class, hence the
// step to the parent. Each manager has its own closed base and so its own pointer; the object
// instantiation's struct serves as the layout for all of them.
auto* SingletonStatics(const char* name) {
  return StaticsOfClass<Game_Shell_Singleton_1_System_Object_StaticFields>(GameClass("Game.Shell", name)->parent);
}

// A portrait screen of fixed size. The banner test relies on the height: a canvas 1280 units high
// over 640 pixels gives 2 units per pixel.
class TallScreen : public ScreenManager {
 public:
  int32_t GetWidth() const override { return 360; }
  int32_t GetHeight() const override { return 640; }
};

std::vector<std::string> Lines(System_Collections_Generic_List_1_System_String_o* list) {
  std::vector<std::string> out;
  if (list == nullptr) return out;
  auto* items = orvex_engine::AsObjectList(list);
  for (int32_t i = 0; i < orvex_engine::Count(items); ++i) out.push_back(Utf8(reinterpret_cast<TravikString*>(orvex_engine::At(items, i))));
  return out;
}

class AdFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScreenManager(new TallScreen);
    for (const char* name : {"AdManager", "PromoManager", "AppManager"}) SingletonStatics(name)->s_Instance = nullptr;
    // Zeroing the whole struct drops the log, the ready flags and the banner size at once. The
    // same is done for the ad manager's statics below, which also removes a reward callback or
    // close handler that an earlier test registered.
    std::memset(ShellStatics<Game_Shell_AdPlugin_StaticFields>("AdPlugin"), 0, sizeof(Game_Shell_AdPlugin_StaticFields));
    std::memset(ShellStatics<Game_Shell_AdManager_StaticFields>("AdManager"), 0, sizeof(Game_Shell_AdManager_StaticFields));
    auto* app = ShellStatics<Game_Shell_AppManager_StaticFields>("AppManager");
    // Handlers left in these static events would belong to managers of an earlier test that have
    // since been destroyed, so they go before new managers are made.
    app->s_ScreenChanged = nullptr;
    app->s_ScreenResized = nullptr;
    m_Save = m_World.Instance<Game_Shell_SaveManager_o>("SaveManager");
    // State 1 is the one in which the tests expect ads. A test that needs another state sets it
    // before it starts the ad manager or loads a document.
    m_Save->SaveState = 1;
    // The application manager without its start-up: an inactive object never wakes.
    auto* holder = reinterpret_cast<OrvexEngine_GameObject_o*>(travik_object_new(EngineClass("GameObject")));
    OrvexEngine_GameObject_ctor(holder, Text("AppManager"), nullptr);
    // This has to come before the component is added, since adding one to an active object would
    // wake it at once.
    OrvexEngine_GameObject_SetActive(holder, false, nullptr);
    m_Made.push_back(holder);
    m_App = reinterpret_cast<Game_Shell_AppManager_o*>(
        OrvexEngine_GameObject_AddComponent(holder, orvex_engine::TypeOf(GameClass("Game.Shell", "AppManager")), nullptr));
    // The component never woke, so the fixture enters it as the singleton itself.
    SingletonStatics("AppManager")->s_Instance = reinterpret_cast<TravikObject*>(m_App);
    m_Ads = m_World.Instance<Ads>("AdManager");
    // A fatal failure here makes the test framework skip the test's body, so tests can use the
    // pointer without checking it.
    ASSERT_NE(m_Ads, nullptr);
  }
  void TearDown() override {
    // The application manager's object is destroyed through the list below, so only its singleton
    // pointer is cleared here. The other two managers are taken down by the test world.
    SingletonStatics("AppManager")->s_Instance = nullptr;
    for (const char* name : {"AdManager", "PromoManager"}) m_World.DestroyInstance(name);
    // An entry may already have been destroyed by the code under test, as the closed pop-up is, so
    // the list can hold wrappers whose native object is gone.
    for (void* object : m_Made) OrvexEngine_Object_DestroyImmediate(nullptr, static_cast<OrvexEngine_Object_o*>(object), true, nullptr);
    SetScreenManager(nullptr);
  }
  // Finds classes of the engine's root namespace only. Event and user interface classes live in
  // other namespaces or assemblies and are looked up where they are needed.
  static TravikClass* EngineClass(const char* name) {
    return travik_class_from_name(travik_assembly_get_image(travik_domain_assembly_open(ScriptingDomainGet(), "OrvexEngine")), "OrvexEngine", name);
  }
  Game_Shell_AdPlugin_StaticFields* Plugin() { return ShellStatics<Game_Shell_AdPlugin_StaticFields>("AdPlugin"); }
  std::vector<std::string> Calls() { return Lines(Plugin()->Calls); }
  void ClearCalls() {
    if (Plugin()->Calls != nullptr) orvex_engine::Clear(orvex_engine::AsObjectList(Plugin()->Calls));
  }
  // A server document of the given text values and switches, handed to the manager.
  void Document(const std::vector<std::pair<std::string, TravikObject*>>& top, const std::vector<std::pair<std::string, TravikObject*>>& settings,
                const std::vector<std::pair<std::string, TravikObject*>>& limits) {
    // Every call starts a new document, so nothing from an earlier call carries over: a test has
    // to pass all the values it relies on each time.
    auto* server = m_World.Instance<Game_Shell_ServerConfig_o>("ServerConfig");
    server->Document = NewDictionary();
    // The indexer is used rather than an add, so a key given twice keeps its last value instead of
    // throwing.
    auto fill = [](Dict* dictionary, const std::vector<std::pair<std::string, TravikObject*>>& values) {
      for (const auto& [key, value] : values)
        System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(
            reinterpret_cast<System_Collections_Generic_Dictionary_2_System_Object_System_Object_o*>(dictionary), reinterpret_cast<TravikObject*>(Text(key)),
            value, nullptr);
    };
    fill(server->Document, top);
    // An empty group leaves its key out altogether, so the manager meets a missing section and not
    // an empty one.
    if (!settings.empty()) {
      Dict* inner = NewDictionary();
      fill(inner, settings);
      fill(server->Document, {{"adSettings", reinterpret_cast<TravikObject*>(inner)}});
    }
    if (!limits.empty()) {
      Dict* inner = NewDictionary();
      fill(inner, limits);
      fill(server->Document, {{"adLimits", reinterpret_cast<TravikObject*>(inner)}});
    }
    // The manager is told directly, with no download involved, so its reaction is complete in the
    // log as soon as this returns.
    Game_Shell_AdManager_OnServerDocument(m_Ads, nullptr);
  }
  // Text must be passed as a std::string. A bare literal would pick the bool overload, because
  // pointer to bool is a built-in conversion and is preferred to building a string, and the
  // document would then hold true instead of the text.
  static TravikObject* Value(const std::string& text) { return reinterpret_cast<TravikObject*>(Text(text)); }
  static TravikObject* Value(bool value) { return travik_value_box(travik::vm::g_CoreClasses.booleanClass, &value); }
  static TravikObject* Value(int32_t value) { return travik_value_box(travik::vm::g_CoreClasses.int32Class, &value); }
  // Goes through the application manager, as a real screen change does. The ad manager reacts to
  // that, so a test needs no further call to see an interstitial.
  void Screen(const std::string& name) { Game_Shell_AppManager_SetCurrentScreen(m_App, Text(name), nullptr); }
  // The division drops the fraction and some time passes between grant and reading, so callers
  // compare with a tolerance of 2 seconds. A zero date gives a large negative number.
  int64_t AdFreeSecondsLeft() {
    const System_DateTime_t until = Game_Shell_PlistStore_GetDateTime(nullptr, m_Save->Data, Text("AdFreeUntil"), System_DateTime_t{}, nullptr);
    return (until.ticks - System_DateTime_get_Now(nullptr, nullptr).ticks) / kTicksPerSecond;
  }

  // Declared first, so it is built before and destroyed after the pointers below, which refer to
  // objects living in it.
  ShellWorld m_World;
  Game_Shell_SaveManager_o* m_Save = nullptr;
  Game_Shell_AppManager_o* m_App = nullptr;
  Ads* m_Ads = nullptr;
  // Objects a test made itself and that no manager owns; the tear-down destroys them even when the
  // test stopped at a failed assertion.
  std::vector<void*> m_Made;
};

TEST_F(AdFlowTest, DurationsRoundHalvesToEvenHoursOrMinutes) {
  // From one hour up the text counts hours, below that minutes. 5400 s is 1.5 hours and gives 2,
  // while 9000 s is 2.5 and also gives 2, where rounding halves up would give 3. 5399 s is just
  // under 1.5 and gives 1. 30 s is half a minute and would round to 0, but the text never goes
  // below 1 minute.
  const std::pair<int32_t, const char*> cases[] = {{5400, "2 hours"}, {9000, "2 hours"}, {10800, "3 hours"}, {3600, "1 hour"}, {5399, "1 hour"},
                                                   {90, "2 minutes"},  {150, "2 minutes"}, {60, "1 minute"},  {30, "1 minute"}, {0, "1 minute"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(text, Utf8(Game_Shell_AdManager_FormatDuration(nullptr, seconds, nullptr))) << seconds;
}

TEST_F(AdFlowTest, ListsMatchByNameIgnoringCaseOrByTheWildcard) {
  struct Case {
    const char* list;
    const char* name;
    bool matches;
  };
  // Spaces around an item are ignored, on either side of the comma, and a part of a name such as
  // "Cu" does not match. An empty name matches only where the list has an empty item, as between
  // the two commas of "a,,b"; the empty list matches no screen name.
  const Case cases[] = {{"Menu, Cup", "cup", true}, {"Menu,Cup", "Cu", false}, {"*", "Anything", true}, {"", "Menu", false},
                        {"Menu", "", false},        {"a,,b", "", true},        {"League ,Menu", "league", true}};
  for (const Case& c : cases)
    EXPECT_EQ(c.matches, Game_Shell_AdManager_ListMatches(nullptr, Text(c.list), Text(c.name), nullptr)) << c.list << " / " << c.name;
}

TEST_F(AdFlowTest, InterstitialsFollowTheListsTheExclusionAndTheInterval) {
  Plugin()->InterstitialReady = true;
  Game_Shell_AdManager_Start(m_Ads, nullptr);
  Document({{"adMobile", Value(true)}, {"adMobileInterstitialUnit", Value(std::string("unit-i"))}},
           {{"interstitialScreens", Value(std::string("Results, Cup,MainMenu"))}, {"interstitialExcluded", Value(std::string("cup"))}},
           {{"interstitialInterval", Value(int32_t{0})}});
  // Only the interstitial unit was given, so only an interstitial is created and loaded. The
  // document alone triggers this, before any screen change.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"mobile create interstitial unit-i", "mobile load interstitial"}));
  ClearCalls();
  // Listed and loaded: every change shows one with no interval; the excluded one and the unlisted none.
  for (const char* name : {"Results", "Cup", "Settings", "MainMenu"}) Screen(name);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"mobile show interstitial", "mobile show interstitial"}));
  ClearCalls();
  // With an interval, the close starts it and the next listed screen waits.
  m_Ads->InterstitialIntervalMinutes = 2;
  Game_Shell_AdPlugin_Open(nullptr, Text("interstitial"), nullptr);
  // Closing does two things: it records the time from which the interval counts, and it replaces
  // the used interstitial with a fresh one, which gives the first three entries of the log checked
  // below.
  Game_Shell_AdPlugin_Close(nullptr, Text("interstitial"), nullptr);
  Screen("Results");
  // The clock is not moved; the recorded close is moved back instead. 121 seconds is just past the
  // 2-minute interval of 120.
  m_Ads->LastInterstitialTime.ticks -= 121 * kTicksPerSecond;
  // Setting the name that is already current still counts as a change, so this second call is the
  // one that shows the interstitial. The first added nothing to the log.
  Screen("Results");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"mobile destroy interstitial", "mobile create interstitial unit-i", "mobile load interstitial",
                                               "mobile show interstitial"}));
  // A first-start delay holds them back too.
  ClearCalls();
  m_Ads->InterstitialIntervalMinutes = 0;
  m_Ads->InterstitialDelayMinutes = 10;
  // The delay counts from the installation. With the interval set to 0 above, the 10 minutes since
  // this moment are all that can hold the interstitial back.
  m_Save->installTime = System_DateTime_get_Now(nullptr, nullptr);
  Screen("Results");
  EXPECT_EQ(Calls(), std::vector<std::string>{});
}

TEST_F(AdFlowTest, SaveStateTwoNeverAsksForAnAd) {
  m_Save->SaveState = 2;
  Plugin()->InterstitialReady = Plugin()->RewardedReady = true;
  Game_Shell_AdManager_Start(m_Ads, nullptr);
  Screen("Results");
  // Everything else speaks for an ad: units for both kinds, wildcard lists, banners enabled and
  // the ready flags set. Only the save state is left to hold them back.
  Document({{"adMobile", Value(true)}, {"adMobileInterstitialUnit", Value(std::string("unit-i"))}, {"adMobileBannerUnit", Value(std::string("unit-b"))}},
           {{"interstitialScreens", Value(std::string("*"))}, {"bannerScreens", Value(std::string("*"))}, {"bannersEnabled", Value(true)}}, {});
  ClearCalls();
  for (const char* name : {"Results", "MainMenu", "Cup"}) Screen(name);
  // Applies the current screen without a change of screen, the other way to the same decision.
  Game_Shell_AdManager_ApplyCurrentScreen(m_Ads, nullptr);
  for (const std::string& call : Calls()) EXPECT_EQ(std::string::npos, call.find("show")) << call;
  EXPECT_FALSE(m_Ads->BannerActive);
}

TEST_F(AdFlowTest, ThreeRewardedVideosGrantThreeHoursDuringWhichNoneCounts) {
  Plugin()->RewardedReady = true;
  Document({{"adMobile", Value(true)}, {"adMobileRewardedUnit", Value(std::string("unit-r"))}}, {}, {});
  // The callback is put together by hand: the object is allocated without running a constructor,
  // then given the method's code pointer, its invoker, its description and the target. All four
  // belong to the same method, and the target must be an instance of the class that declares it.
  auto* count = reinterpret_cast<OrvexEngine_Events_OrvexAction_o*>(travik_object_new(
      travik_class_from_name(travik_assembly_get_image(travik_domain_assembly_open(ScriptingDomainGet(), "OrvexEngine")), "OrvexEngine.Events", "OrvexAction")));
  const MethodInfo* method = travik::vm::Class::GetMethodFromName(GameClass("Game.Shell", "AdManager"), "CountRewardedVideo", 0);
  count->methodPointer = reinterpret_cast<void*>(method->methodPointer);
  count->invokeEntry = reinterpret_cast<void*>(method->invoker);
  count->method_ = const_cast<void*>(static_cast<const void*>(method));
  count->target = reinterpret_cast<TravikObject*>(m_Ads);
  // The document sets no limits, so the defaults apply: 3 videos for 3 hours.
  EXPECT_EQ("Watch 3 more videos for 3 hours", Utf8(Game_Shell_AdManager_get_AdFreeStatusText(m_Ads, nullptr)));
  for (int video = 1; video <= 3; ++video) {
    ASSERT_TRUE(Game_Shell_AdManager_ShowRewarded(m_Ads, count, nullptr));
    Game_Shell_AdPlugin_Open(nullptr, Text("rewarded"), nullptr);
    Game_Shell_AdPlugin_PayOut(nullptr, nullptr);
    Game_Shell_AdPlugin_Close(nullptr, Text("rewarded"), nullptr);
    if (video == 2) {
      // 3 needed less 2 watched leaves 1, and the noun turns singular.
      EXPECT_EQ("Watch 1 more video for 3 hours", Utf8(Game_Shell_AdManager_get_AdFreeStatusText(m_Ads, nullptr)));
    }
  }
  EXPECT_TRUE(Game_Shell_AdManager_IsAdFree(nullptr, nullptr));
  EXPECT_NEAR(10800, AdFreeSecondsLeft(), 2);
  // The grant uses up the count, so the next period needs a full set of videos again.
  EXPECT_EQ(0, m_Ads->VideosWatched);
  // Slightly less than 10800 seconds are left by now. 10799 / 3600 is 2.9997, which the rounding
  // still turns into 3 hours.
  EXPECT_EQ("Ad-free for 3 hours", Utf8(Game_Shell_AdManager_get_AdFreeStatusText(m_Ads, nullptr)));
  // A fourth during the ad-free time is not counted.
  Game_Shell_AdManager_CountRewardedVideo(m_Ads, nullptr);
  EXPECT_EQ(0, m_Ads->VideosWatched);
  // Once it is over, counting starts from zero.
  Game_Shell_PlistStore_SetDateTime(nullptr, m_Save->Data, Text("AdFreeUntil"), System_DateTime_t{}, nullptr);
  Game_Shell_AdManager_CountRewardedVideo(m_Ads, nullptr);
  EXPECT_EQ(1, m_Ads->VideosWatched);
  // No rewarded video ready: no callback is kept.
  Plugin()->RewardedReady = false;
  Game_Shell_AdPlugin_Close(nullptr, Text("rewarded"), nullptr);
  EXPECT_FALSE(Game_Shell_AdManager_ShowRewarded(m_Ads, count, nullptr));
  // A callback kept from a refused request could be run by the payout of a later video it has
  // nothing to do with.
  EXPECT_EQ(nullptr, ShellStatics<Game_Shell_AdManager_StaticFields>("AdManager")->s_RewardCallback);
}

TEST_F(AdFlowTest, ABannerIsNeverShownWhileSuppressedAndTheSafeAreaMakesRoomForIt) {
  Plugin()->BannerWidth = 320;
  Plugin()->BannerHeight = 50;
  Game_Shell_AdManager_Start(m_Ads, nullptr);
  // The screen is set before the document arrives, so the banner has to come from the document
  // being applied to the current screen and not from a screen change.
  Screen("MainMenu");
  Document({{"adMediation", Value(true)}}, {{"bannerScreens", Value(std::string("MainMenu"))}, {"bannersEnabled", Value(true)}, {"bannerAtTop", Value(false)}},
           {});
  EXPECT_TRUE(m_Ads->BannerActive);
  // The rectangle is in screen pixels, not canvas units; the conversion is left to the panel's
  // component.
  Game_Shell_AdManager_UpdateBannerRect(m_Ads, nullptr);
  EXPECT_EQ(50.0f, m_Ads->BannerRect.m_Height);

  // The panel fills a canvas 1280 units high on a 640-pixel screen, so the 50-pixel banner takes 100
  // units, however often the banner's notice comes.
  GameObject* canvas = CreateGameObjectWithHideFlags("canvas", true, 0, "RectTransform", nullptr);
  auto* holder = reinterpret_cast<OrvexEngine_GameObject_o*>(GetScriptingWrapperForObject(canvas));
  m_Made.push_back(holder);
  OrvexEngine_RectTransform_set_sizeDelta(reinterpret_cast<OrvexEngine_RectTransform_o*>(OrvexEngine_GameObject_get_transform(holder, nullptr)), {720, 1280},
                                          nullptr);
  // Made inactive, so the component added below wakes only at the activation, when the parent,
  // anchors and offsets are in place.
  GameObject* native = CreateGameObjectWithHideFlags("panel", false, 0, "RectTransform", nullptr);
  auto* panel = reinterpret_cast<OrvexEngine_GameObject_o*>(GetScriptingWrapperForObject(native));
  auto* area = reinterpret_cast<OrvexEngine_RectTransform_o*>(OrvexEngine_GameObject_get_transform(panel, nullptr));
  OrvexEngine_Transform_SetParent(reinterpret_cast<OrvexEngine_Transform_o*>(area), OrvexEngine_GameObject_get_transform(holder, nullptr), false, nullptr);
  OrvexEngine_RectTransform_set_anchorMin(area, {0, 0}, nullptr);
  OrvexEngine_RectTransform_set_anchorMax(area, {1, 1}, nullptr);
  // Side margins of 8 units, which the adjustment must leave alone: it moves the vertical edges
  // only.
  OrvexEngine_RectTransform_set_offsetMin(area, {8, 0}, nullptr);
  OrvexEngine_RectTransform_set_offsetMax(area, {-8, 0}, nullptr);
  auto* safe = reinterpret_cast<Game_Shell_BannerSafeArea_o*>(
      OrvexEngine_GameObject_AddComponent(panel, orvex_engine::TypeOf(GameClass("Game.Shell", "BannerSafeArea")), nullptr));
  OrvexEngine_GameObject_SetActive(panel, true, nullptr);
  // The first pass checks what the activation alone did; the later ones follow one and two further
  // adjustments. If the banner's height were added to the present offset each time, the second
  // pass would read 200 instead of 100.
  for (int notice = 0; notice < 3; ++notice) {
    EXPECT_FLOAT_EQ(100.0f, OrvexEngine_RectTransform_get_offsetMin(area, nullptr).y) << notice;
    EXPECT_FLOAT_EQ(8.0f, OrvexEngine_RectTransform_get_offsetMin(area, nullptr).x);
    EXPECT_FLOAT_EQ(0.0f, OrvexEngine_RectTransform_get_offsetMax(area, nullptr).y);
    Game_Shell_BannerSafeArea_Adjust(safe, nullptr);
  }

  ClearCalls();
  Game_Shell_AdManager_SetBannerSuppressed(m_Ads, true, nullptr);
  // These four calls are the ways a banner could come back during suppression: a direct request, a
  // refresh, the plug-in's late loaded notice and a new measurement.
  Game_Shell_AdManager_ShowBanner(m_Ads, nullptr);
  Game_Shell_AdManager_RefreshBanner(m_Ads, nullptr);
  Game_Shell_AdPlugin_BannerLoaded(nullptr, nullptr);
  Game_Shell_AdManager_UpdateBannerRect(m_Ads, nullptr);
  for (const std::string& call : Calls()) EXPECT_EQ(std::string::npos, call.find("show")) << call;
  // Suppressed, the banner's rectangle is empty: the panel's edges go back to 0 (through its event).
  EXPECT_FLOAT_EQ(0.0f, OrvexEngine_RectTransform_get_offsetMin(area, nullptr).y);
  EXPECT_FLOAT_EQ(0.0f, OrvexEngine_RectTransform_get_offsetMax(area, nullptr).y);
  // Lifted: shown again, since it was active.
  Game_Shell_AdManager_SetBannerSuppressed(m_Ads, false, nullptr);
  // The banner is at the bottom because the document turned bannerAtTop off. That is also why the
  // lower offset of the panel grows and the upper one stays at 0.
  EXPECT_EQ("mediation show banner bottom", Calls().back());
  EXPECT_FLOAT_EQ(100.0f, OrvexEngine_RectTransform_get_offsetMin(area, nullptr).y);
  // Hidden and no longer active: lifting a later suppression shows nothing.
  Game_Shell_AdManager_HideBanner(m_Ads, false, nullptr);
  // Suppression is raised again first, because it is the lifting that brings an active banner
  // back.
  Game_Shell_AdManager_SetBannerSuppressed(m_Ads, true, nullptr);
  ClearCalls();
  Game_Shell_AdManager_SetBannerSuppressed(m_Ads, false, nullptr);
  EXPECT_EQ(Calls(), std::vector<std::string>{});
}


// The server document from the tests' loopback server drives a walk through the screens: the stand-in's
// log is the interstitial schedule the lists and the interval give, and the promotion's images, one of
// them a single pixel, are cached at 1024 x 1024; names that leave the cache folder are refused.
TEST_F(AdFlowTest, ALoopbackServersDocumentSchedulesTheWalksInterstitialsAndCachesThePromotion) {
  ShellServer server;
  // The address has to be in place before the configuration starts, since its start begins the
  // download.
  m_World.Config()->ServerHost = Text(server.Host("ads"));
  Plugin()->InterstitialReady = Plugin()->RewardedReady = true;
  // State 0 stands until a document has arrived; the check after the download expects it to have
  // become 1, without which the walk would show no ads.
  m_Save->SaveState = 0;
  auto* promo = m_World.Instance<Game_Shell_PromoManager_o>("PromoManager");
  ASSERT_NE(promo, nullptr);
  // The manager's start callback comes with the first frame, as in the player.
  m_World.RunFrame();
  LogCapture log;
  auto* config = m_World.Instance<Game_Shell_ServerConfig_o>("ServerConfig");
  Game_Shell_ServerConfig_Start(config, nullptr);
  // Loading also ends when the download fails, so the flag for a loaded document is checked
  // separately, with the captured log as the message.
  ASSERT_TRUE(m_World.RunUntil([&] { return !config->IsLoading; }));
  ASSERT_TRUE(config->IsLoaded) << log.All();
  EXPECT_EQ(1, m_Save->SaveState);
  ASSERT_TRUE(m_World.RunUntil([&] { return !promo->LandscapeLoading && !promo->PortraitLoading; })) << log.All();

  EXPECT_EQ(Calls(), (std::vector<std::string>{"mobile subscribe rewarded", "mobile create interstitial walk-i", "mobile load interstitial",
                                               "mobile load rewarded walk-r"}));
  ClearCalls();
  // One screen change with the calls expected from it alone, since the log is emptied after each
  // step.
  struct Step {
    const char* screen;
    bool closeShown;     // the shown interstitial is opened and closed by the player
    int minutesLater;    // the clock moves on before the screen changes
    std::vector<std::string> calls;
  };
  const std::vector<std::string> shown = {"mobile show interstitial"};
  const std::vector<std::string> closed = {"mobile show interstitial", "mobile destroy interstitial", "mobile create interstitial walk-i",
                                           "mobile load interstitial"};
  // The minutes add up until a close resets them. After the first close, Results comes at 1 minute
  // of 3 and is held back. Cup comes at 4, past the interval, so only the exclusion can stop it.
  // The next Results, still at 4, is shown, and its close starts again from 0: MainMenu at 2
  // waits, MainMenu at 4 is shown.
  const Step walk[] = {
      {"MainMenu", true, 0, closed},  // listed, no interval yet
      {"TeamSelect", false, 0, {}},   // not listed
      {"Results", false, 1, {}},      // listed, 1 minute into the 3-minute interval
      {"Cup", false, 3, {}},          // listed and excluded: the exclusion wins
      {"Results", true, 0, closed},   // the interval is over
      {"MainMenu", false, 2, {}},     // 2 minutes after the last close
      {"MainMenu", false, 2, shown},  // 4 minutes after it
  };
  for (const Step& step : walk) {
    SCOPED_TRACE(step.screen);
    // Moving the last close back has the same effect as moving the clock on, and needs no waiting.
    m_Ads->LastInterstitialTime.ticks -= step.minutesLater * 60 * kTicksPerSecond;
    Screen(step.screen);
    if (step.closeShown) {
      Game_Shell_AdPlugin_Open(nullptr, Text("interstitial"), nullptr);
      Game_Shell_AdPlugin_Close(nullptr, Text("interstitial"), nullptr);
    }
    EXPECT_EQ(step.calls, Calls());
    ClearCalls();
  }
  EXPECT_TRUE(log.Contains("Ads: interstitials held back by the interval")) << log.All();
  EXPECT_TRUE(log.Contains("Ads: screen Cup is excluded")) << log.All();

  // The first promotion's two images, the single pixel one included, at 1024 x 1024 as PIL reads them.
  const std::string folder = Utf8(OrvexEngine_Application_get_persistentDataPath(nullptr, nullptr)) + "/promotions";
  // The number is the count of distinct colours expected. -1 means a real picture, which must have
  // more than 1000; 1 is the single pixel, which must fill the whole square with its one colour.
  for (const auto& [file, colours] : {std::pair{std::string("walk_land.png"), -1}, std::pair{std::string("walk_port.png"), 1}}) {
    int status = -1;
    std::istringstream read(RunPython(build_paths::kScalerModel, {"image", folder + "/" + file}, &status));
    // The values start at 0 and the status at -1, so a script that fails or prints nothing fails
    // the checks below.
    int width = 0, height = 0, distinct = 0;
    read >> width >> height >> distinct;
    EXPECT_EQ(0, status) << file;
    EXPECT_EQ(1024, width) << file;
    EXPECT_EQ(1024, height) << file;
    if (colours > 0) {
      EXPECT_EQ(colours, distinct) << file;
    } else {
      EXPECT_GT(distinct, 1000) << file;
    }
  }
  auto* entries = orvex_engine::AsObjectList(promo->Entries);
  ASSERT_EQ(2, orvex_engine::Count(entries));
  auto* first = reinterpret_cast<Game_Shell_PromoEntry_o*>(orvex_engine::At(entries, 0));
  ASSERT_NE(nullptr, first->portraitTexture);
  TravikArray* pixels = OrvexEngine_Texture2D_GetPixels_All(first->portraitTexture, nullptr);
  ASSERT_EQ(1024u * 1024u, pixels->length);
  // Row 20, column 700, which is element 21180. The source has one pixel only, so a place far from
  // the corner shows that it was spread over the whole image. The length check above keeps the
  // index within the array.
  const OrvexEngine_Color_t pixel = static_cast<const OrvexEngine_Color_t*>(TravikArrayElements(pixels))[20 * 1024 + 700];
  // Colours are stored in 8 bits per channel, so the tolerance is one step of 1/255.
  EXPECT_NEAR(200.0 / 255, pixel.r, 1.0 / 255);
  EXPECT_NEAR(30.0 / 255, pixel.g, 1.0 / 255);
  // The second's names reach outside the cache folder: refused, nothing written or asked for.
  auto* second = reinterpret_cast<Game_Shell_PromoEntry_o*>(orvex_engine::At(entries, 1));
  EXPECT_EQ(nullptr, second->landscapePath);
  EXPECT_EQ(nullptr, second->portraitPath);
  EXPECT_EQ(0, server.Requests("img-bad"));
  // This is where the refused name would have landed, one level above the cache folder.
  EXPECT_FALSE(std::ifstream(folder + "/../escape.png").good());
  EXPECT_TRUE(log.Contains("Promotions: an image file name must be a plain name; ignored: ../escape.png")) << log.All();
  EXPECT_TRUE(log.Contains("Promotions: an image file name must be a plain name; ignored: sub/escape.png")) << log.All();
  // Each image once per document.
  EXPECT_EQ(1, server.Requests("img-land"));
  EXPECT_EQ(1, server.Requests("img-port"));
}

// The promotion pop-up made from its prefab by the promotions: hidden until its delay, then fading in
// over its fade time; every press of the promotion pings the tracking address; two presses of close end
// it once, half a second of real time later.
TEST_F(AdFlowTest, ThePopupFadesInAfterItsDelayPingsPerPressAndClosesOnce) {
  ShellServer server;
  game_test::FrameTime time;
  auto* config = m_World.Instance<Game_Shell_ServerConfig_o>("ServerConfig");
  // The document gives milliseconds while the pop-up keeps seconds, so 500 and 1000 must turn up
  // as 0.5 and 1.0.
  Document({{"promotionDelayMs", Value(int32_t{500})}, {"promotionFadeMs", Value(int32_t{1000})}, {"promotionLayout", Value(std::string("a"))}}, {}, {});
  ASSERT_NE(config->Document, nullptr);
  TravikClass* uiImage = travik_class_from_name(travik_assembly_get_image(travik_domain_assembly_open(ScriptingDomainGet(), "OrvexEngine.UI")), "OrvexEngine.UI", "Image");
  TravikClass* uiButton = travik_class_from_name(travik_assembly_get_image(travik_domain_assembly_open(ScriptingDomainGet(), "OrvexEngine.UI")), "OrvexEngine.UI", "Button");
  auto add = [](OrvexEngine_GameObject_o* object, TravikClass* klass) {
    return OrvexEngine_GameObject_AddComponent(object, orvex_engine::TypeOf(klass), nullptr);
  };
  auto child = [&](const char* name, OrvexEngine_GameObject_o* parent) {
    GameObject* native = CreateGameObjectWithHideFlags(name, true, 0, "RectTransform", nullptr);
    auto* object = reinterpret_cast<OrvexEngine_GameObject_o*>(GetScriptingWrapperForObject(native));
    OrvexEngine_Transform_SetParent(OrvexEngine_GameObject_get_transform(object, nullptr), OrvexEngine_GameObject_get_transform(parent, nullptr), false, nullptr);
    return object;
  };
  // The prefab stays inactive, so its components do not wake while their fields are still being
  // filled in.
  GameObject* prefabNative = CreateGameObjectWithHideFlags("popupPrefab", false, 0, "RectTransform", nullptr);
  auto* prefab = reinterpret_cast<OrvexEngine_GameObject_o*>(GetScriptingWrapperForObject(prefabNative));
  m_Made.push_back(prefab);
  add(prefab, EngineClass("AudioSource"));
  auto* popupPart = reinterpret_cast<Game_Shell_PopupNotification_o*>(add(prefab, GameClass("Game.Shell", "PopupNotification")));
  popupPart->image = reinterpret_cast<OrvexEngine_UI_Image_o*>(add(child("image", prefab), uiImage));
  OrvexEngine_GameObject_o* layoutA = child("layoutA", prefab);
  OrvexEngine_GameObject_o* layoutB = child("layoutB", prefab);
  popupPart->groupA = reinterpret_cast<OrvexEngine_CanvasGroup_o*>(add(layoutA, EngineClass("CanvasGroup")));
  popupPart->groupB = reinterpret_cast<OrvexEngine_CanvasGroup_o*>(add(layoutB, EngineClass("CanvasGroup")));
  popupPart->buttonA = reinterpret_cast<OrvexEngine_UI_Selectable_o*>(add(child("buttonA", layoutA), uiButton));
  popupPart->buttonB = reinterpret_cast<OrvexEngine_UI_Selectable_o*>(add(child("buttonB", layoutB), uiButton));
  // Layout B is preset on purpose: when layout A is active later, the pop-up must have chosen it
  // from the document.
  popupPart->activeGroup = popupPart->groupB;
  popupPart->activeButton = popupPart->buttonB;

  auto* promo = m_World.Instance<Game_Shell_PromoManager_o>("PromoManager");
  promo->PopupPrefab = prefab;
  auto* entry = reinterpret_cast<Game_Shell_PromoEntry_o*>(travik_object_new(GameClass("Game.Shell", "PromoEntry")));
  Game_Shell_PromoEntry_ctor(entry, nullptr);
  entry->name = Text("Walk");
  entry->linkUrl = Text("https://example.invalid/app");
  entry->trackingUrl = Text("http://" + server.Host("track") + "/click");
  auto* texture = reinterpret_cast<OrvexEngine_Texture2D_o*>(travik_object_new(EngineClass("Texture2D")));
  OrvexEngine_Texture2D_ctor(texture, 8, 4, nullptr);
  m_Made.push_back(texture);
  // Only the landscape picture is given, although the test screen is portrait. The sprite check
  // further down shows that the pop-up finds a picture all the same.
  entry->landscapeTexture = texture;
  // AdClosed counted through the rewarded-video counter.
  auto* counter = reinterpret_cast<OrvexEngine_Events_OrvexAction_o*>(travik_object_new(
      travik_class_from_name(travik_assembly_get_image(travik_domain_assembly_open(ScriptingDomainGet(), "OrvexEngine")), "OrvexEngine.Events", "OrvexAction")));
  const MethodInfo* countMethod = travik::vm::Class::GetMethodFromName(GameClass("Game.Shell", "AdManager"), "CountRewardedVideo", 0);
  counter->methodPointer = reinterpret_cast<void*>(countMethod->methodPointer);
  counter->invokeEntry = reinterpret_cast<void*>(countMethod->invoker);
  counter->method_ = const_cast<void*>(static_cast<const void*>(countMethod));
  counter->target = reinterpret_cast<TravikObject*>(m_Ads);
  // With the default of 3, repeated close events could reach the goal, which sets the count back
  // to 0 and hides them. With 1000 every extra event stays visible in the count.
  m_Ads->VideosForReward = 1000;
  Game_Shell_AdManager_add_AdClosed(nullptr, counter, nullptr);

  // The event system whose navigation the pop-up pauses.
  GameObject* systemNative = CreateGameObjectWithHideFlags("events", true, 0, "Transform", nullptr);
  auto* systemObject = reinterpret_cast<OrvexEngine_GameObject_o*>(GetScriptingWrapperForObject(systemNative));
  m_Made.push_back(systemObject);
  auto* events = reinterpret_cast<OrvexEngine_EventSystems_EventSystem_o*>(add(
      systemObject, travik_class_from_name(travik_assembly_get_image(travik_domain_assembly_open(ScriptingDomainGet(), "OrvexEngine.UI")),
                                           "OrvexEngine.EventSystems", "EventSystem")));
  // Navigation has to be on at first, or the checks that it is paused and later restored would
  // prove nothing.
  ASSERT_TRUE(OrvexEngine_EventSystems_EventSystem_get_sendNavigationEvents(events, nullptr));

  Game_Shell_PromoManager_ShowEntry(promo, entry, nullptr);
  EXPECT_TRUE(promo->IsShowing);
  Game_Shell_PopupNotification_o* popup = promo->CurrentPopup;
  ASSERT_NE(nullptr, popup);
  EXPECT_EQ(entry, popup->Entry);
  OrvexEngine_GameObject_o* shown = OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(popup), nullptr);
  m_Made.push_back(shown);
  OrvexEngine_GameObject_SetActive(shown, true, nullptr);
  // The layout marker "a" picks layout A whatever the coin says; the delay and fade come from the document.
  EXPECT_EQ(popup->groupA, popup->activeGroup);
  EXPECT_FLOAT_EQ(0.5f, popup->DelaySeconds);
  EXPECT_FLOAT_EQ(1.0f, popup->FadeSeconds);
  // Start and the updates below are called by hand, with no world frame in between, so the pop-up
  // sees exactly the times of the table.
  Game_Shell_PopupNotification_Start(popup, nullptr);
  EXPECT_TRUE(m_Ads->BannerSuppressed);
  EXPECT_FALSE(OrvexEngine_EventSystems_EventSystem_get_sendNavigationEvents(events, nullptr));
  ASSERT_NE(nullptr, OrvexEngine_UI_Image_get_sprite(popup->image, nullptr));

  struct Moment {
    double at;
    bool interactable;
    float alpha;
  };
  // The alpha is the time since the delay divided by the fade time, limited to 0 and 1. At 0.75 s
  // it is (0.75 - 0.5) / 1.0 = 0.25, at 1.25 s 0.75, and at 2.0 s 1.5 is cut to 1. At exactly 0.5
  // s the delay still counts as running, so the button cannot be pressed; it can as soon as the
  // fade has begun.
  const Moment moments[] = {{0.25, false, 0.0f}, {0.5, false, 0.0f}, {0.75, true, 0.25f}, {1.25, true, 0.75f}, {2.0, true, 1.0f}};
  double clock = 0;
  for (const Moment& moment : moments) {
    // The table holds absolute times and the step needs the difference, for example 1.25 - 0.75 =
    // 0.5.
    time.Step(moment.at - clock);
    clock = moment.at;
    Game_Shell_PopupNotification_Update(popup, nullptr);
    EXPECT_EQ(moment.interactable, OrvexEngine_UI_Selectable_get_interactable(popup->buttonA, nullptr)) << moment.at;
    EXPECT_NEAR(moment.alpha, OrvexEngine_CanvasGroup_get_alpha(popup->groupA, nullptr), 1e-4) << moment.at;
  }
  EXPECT_FALSE(OrvexEngine_UI_Selectable_get_interactable(popup->buttonB, nullptr));

  for (int press = 0; press < 3; ++press) Game_Shell_PopupNotification_OnPromoButton(popup, nullptr);
  // The pings are sent in the background, so the world is run until all three have reached the
  // server. Pressing the promotion does not close the pop-up.
  ASSERT_TRUE(m_World.RunUntil([&] { return server.Requests("track") == 3; }));
  EXPECT_TRUE(promo->IsShowing);

  Game_Shell_PopupNotification_OnCloseButton(popup, nullptr);
  Game_Shell_PopupNotification_OnCloseButton(popup, nullptr);
  m_World.RunFrame();
  // One frame is not enough: the closing waits for half a second, which the step of 0.6 below
  // passes.
  EXPECT_TRUE(promo->IsShowing);
  time.Step(0.6);
  ASSERT_TRUE(m_World.RunUntil([&] { return !promo->IsShowing; }));
  // Some more frames, so that a second ending caused by the second press would have time to happen
  // before the count is read.
  for (int frame = 0; frame < 5; ++frame) {
    time.Step();
    m_World.RunFrame();
  }
  EXPECT_EQ(1, m_Ads->VideosWatched);
  EXPECT_FALSE(m_Ads->BannerSuppressed);
  EXPECT_TRUE(OrvexEngine_EventSystems_EventSystem_get_sendNavigationEvents(events, nullptr));
  // The managed wrapper is still there; the engine's conversion to bool reports whether the object
  // behind it is alive, so a null check would not do here.
  EXPECT_FALSE(OrvexEngine_Object_op_Implicit(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(shown), nullptr));
  const System_DateTime_t next = Game_Shell_PlistStore_GetDateTime(nullptr, m_Save->Data, Text("PromoNextTime"), System_DateTime_t{}, nullptr);
  // Closing also stores when the next promotion may come, one hour or 3600 seconds from now.
  EXPECT_NEAR(3600, (next.ticks - System_DateTime_get_Now(nullptr, nullptr).ticks) / kTicksPerSecond, 2);
}

}  // namespace
}  // namespace ad_flow_test
