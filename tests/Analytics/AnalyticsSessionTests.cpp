// The analytics session through the real cloud service bridge and native handler, on a test clock: a
// session's events reach the tests' service as an independent Python model of the session rules says,
// and the configuration is asked for with its entity tag on the next start.
#include "AnalyticsTestSupport.h"
#include "Platform/Host/HeadlessHost.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"
#include "ScriptObjectsScope.h"
#include "Runtime/Settings/ApplicationInfo.h"

namespace analytics_test {
namespace {

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A custom event's text is written by the session itself, not by walking an event record: it must be
// the very text its record (CustomAnalyticsEvent) gives through the JSON writer, byte for byte, for
// names and values that need escaping, beyond ASCII, and of every kind a parameter may be.
TEST_F(AnalyticsSessionTest, ACustomEventPostsTheTextOfItsRecord) {
  StartServer("{\"config\":{\"enabled\":true}}");
  Session* session = NewSession();
  Bridge* bridge = NewBridge();
  ASSERT_EQ(0, Start(session, bridge, "proj-text", ServiceUrl() + "/v1"));
  ASSERT_TRUE(PumpUntil(bridge, [&] { return session->m_DispatcherConfig != nullptr; })) << Log();
  const System_Decimal_t decimal{};
  struct Case {
    const char* name;
    TravikObject* parameters;
  };
  const Case cases[] = {
      {"goal", Parameters({{"minute", Box("System", "Int32", int32_t{-12})}, {"team", reinterpret_cast<TravikObject*>(Str("home"))}})},
      {"quote \" back\\slash\nline\ttab\b\f\r /",
       Parameters({{"say \"hi\"", reinterpret_cast<TravikObject*>(Str("M\xc3\xbcller \xe2\x9a\xbd \\ \"\x01"))}})},
      {"kinds", Parameters({{"byte", Box("System", "Byte", uint8_t{200})},
                            {"sbyte", Box("System", "SByte", int8_t{-100})},
                            {"short", Box("System", "Int16", int16_t{-30000})},
                            {"ushort", Box("System", "UInt16", uint16_t{60000})},
                            {"uint", Box("System", "UInt32", uint32_t{4000000000u})},
                            {"long", Box("System", "Int64", int64_t{-9000000000000000000})},
                            {"ulong", Box("System", "UInt64", uint64_t{18000000000000000000u})}})},
      // At most ten parameters an event.
      {"more kinds", Parameters({{"float", Box("System", "Single", 0.1f)},
                            {"double", Box("System", "Double", 1e-300)},
                            {"decimal", Box("System", "Decimal", decimal)},
                            {"bool", Box("System", "Boolean", true)},
                            {"char", Box("System", "Char", char16_t{u'x'})},
                                 {"none", nullptr}})},
      {"empty", Parameters({})},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    gNow += 7;
    ASSERT_EQ(0, OrvexEngine_Analytics_AnalyticsSession_CustomEvent(session, Str(c.name), c.parameters, nullptr)) << c.name;
    auto* record = reinterpret_cast<OrvexEngine_Analytics_CustomAnalyticsEvent_o*>(travik_object_new(AnalyticsClass("CustomAnalyticsEvent")));
    OrvexEngine_Analytics_CustomAnalyticsEvent_ctor(record, Str(c.name), c.parameters, nullptr);
    TravikString* text = OrvexEngine_Json_JsonCodec_Serialize(
        nullptr, reinterpret_cast<TravikObject*>(reinterpret_cast<OrvexEngine_Analytics_AnalyticsEvent_o*>(record)->m_Entries), nullptr);
    ASSERT_NE(text, nullptr) << c.name;
    expected.push_back(Utf8(text));
  }
  OrvexEngine_Analytics_AnalyticsSession_OnAppPause(session, nullptr);
  std::string bodies;
  const bool posted = PumpUntil(bridge, [&] {
    bodies = RunModel("bodies '" + m_Log + "'");
    for (const std::string& text : expected)
      if (bodies.find(text) == std::string::npos) return false;
    return true;
  });
  EXPECT_TRUE(posted) << bodies;
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NE(bodies.find(expected[i]), std::string::npos) << expected[i];
}

TEST_F(AnalyticsSessionTest, TwoRunsEventsMatchTheModelAndTheSecondAsksWithTheEntityTag) {
  StartServer("{\"config\":{\"enabled\":true}}");
  const int64_t t0 = gNow;
  Session* session = NewSession();
  Bridge* bridge = NewBridge();
  ASSERT_EQ(0, Start(session, bridge, "proj-1", ServiceUrl() + "/v1"));
  // The configuration arrives and the dispatcher starts.
  ASSERT_TRUE(PumpUntil(bridge, [&] { return session->m_DispatcherConfig != nullptr; })) << Log();
  gNow = t0 + 5;
  ASSERT_EQ(0, OrvexEngine_Analytics_AnalyticsSession_CustomEvent(
                   session, Str("goal"), Parameters({{"minute", Box("System", "Int32", int32_t{12})}, {"team", reinterpret_cast<TravikObject*>(Str("home"))}}),
                   nullptr));
  // A second event with other parameters, one of them beyond ASCII: nothing of the first event's stays.
  gNow = t0 + 6;
  ASSERT_EQ(0, OrvexEngine_Analytics_AnalyticsSession_CustomEvent(
                   session, Str("card"), Parameters({{"player", reinterpret_cast<TravikObject*>(Str("M\xc3\xbcller \xe2\x9a\xbd \xf0\x9f\x9f\xa8"))}}),
                   nullptr));
  gNow = t0 + 999;
  OrvexEngine_Analytics_AnalyticsSession_OnAppPause(session, nullptr);
  gNow = t0 + 2000;
  OrvexEngine_Analytics_AnalyticsSession_OnAppResume(session, nullptr);
  gNow = t0 + 3000;
  OrvexEngine_Analytics_AnalyticsSession_OnAppPause(session, nullptr);
  gNow = t0 + 4000;
  OrvexEngine_Analytics_AnalyticsSession_OnAppResume(session, nullptr);
  gNow = t0 + 4500;
  OrvexEngine_Analytics_AnalyticsSession_OnAppQuit(session, nullptr);
  EXPECT_EQ(0, session->m_State);

  // A later run of the same installation, past the session timeout.
  const int64_t t1 = t0 + 4500 + 1800001;
  gNow = t1;
  Session* again = NewSession();
  Bridge* secondBridge = NewBridge();
  ASSERT_EQ(0, Start(again, secondBridge, "proj-1", ServiceUrl() + "/v1"));
  ASSERT_TRUE(PumpUntil(secondBridge, [&] { return again->m_DispatcherConfig != nullptr; }));
  gNow = t1 + 10;
  ASSERT_EQ(0, OrvexEngine_Analytics_AnalyticsSession_CustomEvent(again, Str("again"), nullptr, nullptr));
  gNow = t1 + 100;
  OrvexEngine_Analytics_AnalyticsSession_OnAppPause(again, nullptr);
  const size_t expectedEvents = 10;
  ASSERT_TRUE(PumpUntil(secondBridge, [&] { return Count(Log(), "\\\"type\\\"") >= expectedEvents; })) << Log();

  // What the device told the session, for the model.
  auto text = [](TravikString* value) { return value != nullptr ? JsonText(Utf8(value)) : std::string("null"); };
  const std::string device =
      "{\"os\":" + text(OrvexEngine_SystemInfo_get_operatingSystem(nullptr, nullptr)) +
      ",\"appVersion\":" + text(OrvexEngine_Application_get_version(nullptr, nullptr)) +
      ",\"sdkVersion\":" + text(OrvexEngine_Analytics_AnalyticsSdkVersion_get_version(nullptr, nullptr)) +
      ",\"debugBuild\":" + (OrvexEngine_Debug_get_isDebugBuild(nullptr, nullptr) ? "true" : "false") + "}";
  OrvexEngine_SceneManagement_Scene_t scene = OrvexEngine_SceneManagement_SceneManager_GetActiveScene(nullptr, nullptr);
  const std::string sceneText =
      "{\"index\":" + std::to_string(OrvexEngine_SceneManagement_Scene_get_buildIndex(&scene, nullptr)) +
      ",\"count\":" + std::to_string(OrvexEngine_SceneManagement_SceneManager_get_sceneCountInBuildSettings(nullptr, nullptr)) +
      ",\"name\":" + text(OrvexEngine_SceneManagement_Scene_get_name(&scene, nullptr)) + "}";
  auto at = [](int64_t t) { return std::to_string(t); };
  const std::string scenario =
      "{\"timeout\":1800000,\"runs\":2,\"device\":" + device + ",\"scene\":" + sceneText + ",\"steps\":[" +
      "{\"at\":" + at(t0) + ",\"do\":\"start\"}," +
      "{\"at\":" + at(t0 + 5) + ",\"do\":\"custom\",\"name\":\"goal\",\"params\":{\"minute\":12,\"team\":\"home\"}}," +
      "{\"at\":" + at(t0 + 6) + ",\"do\":\"custom\",\"name\":\"card\",\"params\":{\"player\":\"M\\u00fcller \\u26bd \\ud83d\\udfe8\"}}," +
      "{\"at\":" + at(t0 + 999) + ",\"do\":\"pause\"},{\"at\":" + at(t0 + 2000) + ",\"do\":\"resume\"}," +
      "{\"at\":" + at(t0 + 3000) + ",\"do\":\"pause\"},{\"at\":" + at(t0 + 4000) + ",\"do\":\"resume\"}," +
      "{\"at\":" + at(t0 + 4500) + ",\"do\":\"quit\"}," +
      "{\"at\":" + at(t1) + ",\"do\":\"start\"},{\"at\":" + at(t1 + 10) + ",\"do\":\"custom\",\"name\":\"again\"}," +
      "{\"at\":" + at(t1 + 100) + ",\"do\":\"pause\"}]}";
  EXPECT_EQ("ok\n", Model(scenario)) << Log();
  OrvexEngine_Analytics_AnalyticsSession_OnAppQuit(again, nullptr);
}

// The platform's answer to the session's advertising request reaches the service as a device event; the
// identifier goes with it only while the user allows tracking, and an empty identifier sends nothing.
TEST_F(AnalyticsSessionTest, TheAdvertisingAnswerGoesOutWithItsIdentifierOnlyWhenTrackingIsAllowed) {
  StartServer("{\"config\":{\"enabled\":true}}");
  Session* session = NewSession();
  Bridge* bridge = NewBridge();
  ASSERT_EQ(0, Start(session, bridge, "proj-ads", ServiceUrl() + "/v1"));
  ASSERT_TRUE(PumpUntil(bridge, [&] { return session->m_DispatcherConfig != nullptr; })) << Log();
  struct Case {
    const char* identifier;
    bool tracking;
  };
  const Case cases[] = {{"6d1c2f0a-0000-4000-8000-00000000abcd", true}, {"", true}, {"0f9e8d7c-1111-4222-8333-444455556666", false}};
  for (const Case& c : cases) {
    ApplicationInfoSettings settings;
    settings.advertisingIdentifier = c.identifier;
    settings.advertisingTrackingEnabled = c.tracking;
    SetApplicationInfoSettings(settings);
    gNow += 10;
    analytics_session::RequestAdvertisingIdentifier(session);
  }
  SetApplicationInfoSettings(ApplicationInfoSettings());
  // The pause sends what is queued.
  OrvexEngine_Analytics_AnalyticsSession_OnAppPause(session, nullptr);
  ASSERT_TRUE(PumpUntil(bridge, [&] { return Count(AdvertisingEvents(), "deviceInfo") >= 2; })) << Log();
  EXPECT_EQ(
      "{\"adsId\": \"6d1c2f0a-0000-4000-8000-00000000abcd\", \"adsTracking\": true, \"changed\": [\"adsId\"], \"type\": \"deviceInfo\"}\n"
      "{\"adsId\": null, \"adsTracking\": false, \"changed\": [\"adsId\"], \"type\": \"deviceInfo\"}\n",
      AdvertisingEvents())
      << Log();
  OrvexEngine_Analytics_AnalyticsSession_OnAppQuit(session, nullptr);
}

// The hook hears the application's pause and resume as the platform announces them and the player loop
// delivers them among its deferred platform events, and tells its session; its end counts for the session.
TEST_F(AnalyticsSessionTest, TheHookPausesAndResumesItsSessionAsThePlayerLoopDeliversThePlatformsEvents) {
  ScriptObjectsScope scripts;
  HostConfig config;
  config.clock = HostClockMode::kVirtual;
  config.pacing = HostPacing::kUnpaced;
  HeadlessHost host(config);
  TimeManager time(kMemBaseObject, CreationMode::Register);
  time.SetClock(&HeadlessHost::CurrentHostTime);
  time.ResetTime(true);
  SetManagerInContext(kManagerSlotTimeManager, &time);
  const bool ownsBehaviourManagers = gBehaviourManager == nullptr;
  if (ownsBehaviourManagers) CreateBehaviourManagers();
  // Messages reach script components as the engine's start-up wires them; the player pauses only once
  // build settings are loaded.
  MonoBehaviour::InitializeClass();
  GameObject::InitializeMessageHandlers();
  auto* build = static_cast<BuildSettings*>(ProduceObject(kClassIDBuildSettings, 0, kMemBaseObject, CreationMode::Register));
  SetManagerInContext(kManagerSlotBuildSettings, build);
  const PlayerLoopCallbacks installed = GetPlayerLoopCallbacks();
  // As the platform's start-up installs it.
  GetPlayerLoopCallbacks().deferredPlatformEvents = &ProcessDeferredIOSEvents;
  auto frame = [&] {
    PlayerLoop();
    host.EndFrame();
  };

  StartServer("{\"config\":{\"enabled\":true}}");
  Session* session = NewSession();
  Bridge* bridge = NewBridge();
  ASSERT_EQ(0, Start(session, bridge, "proj-hook", ServiceUrl() + "/v1"));
  ASSERT_TRUE(PumpUntil(bridge, [&] { return session->m_DispatcherConfig != nullptr; })) << Log();
  auto* hook = OrvexEngine_Analytics_AnalyticsLifecycleHook_Create(nullptr, reinterpret_cast<TravikObject*>(session), nullptr);
  ASSERT_NE(nullptr, hook);
  frame();
  EXPECT_EQ(1, session->m_State);
  // The platform announces the pause, then pauses: the message waits for the next frame.
  OrvexWillPause();
  OrvexPause(1);
  EXPECT_EQ(1, session->m_State);
  frame();
  EXPECT_EQ(2, session->m_State);
  gNow += 2000;
  OrvexWillResume();
  OrvexPause(0);
  EXPECT_EQ(2, session->m_State);
  frame();
  EXPECT_EQ(1, session->m_State);
  const int64_t counterB = session->m_CounterB;
  OrvexEngine_Object_DestroyImmediate_NoAssets(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(hook->m_Owner), nullptr);
  EXPECT_EQ(counterB + 1, session->m_CounterB);
  OrvexEngine_Analytics_AnalyticsSession_OnAppQuit(session, nullptr);

  GetPlayerLoopCallbacks() = installed;
  SetPlayerPause(kPlayerRunning, false);
  SetManagerInContext(kManagerSlotBuildSettings, nullptr);
  DestroySingleObject(build);
  // Back to the indexed messages without handlers the other tests run with.
  GameObject::InitializeMessageIdentifiers();
  if (ownsBehaviourManagers) DestroyBehaviourManagers();
  SetManagerInContext(kManagerSlotTimeManager, nullptr);
}

}  // namespace
}  // namespace analytics_test
