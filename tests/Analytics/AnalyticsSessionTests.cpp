// The analytics session through the real cloud service bridge and native handler, on a test clock: a
// session's events reach the tests' service as an independent Python model of the session rules says,
// and the configuration is asked for with its entity tag on the next start.
#include "AnalyticsTestSupport.h"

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

}  // namespace
}  // namespace analytics_test
