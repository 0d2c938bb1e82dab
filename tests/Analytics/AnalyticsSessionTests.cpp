// The analytics session through the real cloud service bridge and native handler, on a test clock: a
// session's events reach the tests' service as an independent Python model of the session rules says,
// the configuration is asked for with its entity tag on the next start, and the checks of the game's
// calls answer their status codes.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "AnalyticsSupport.h"
#include "BuildPaths.h"
#include "EngineApiTestSupport.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "OrvexEngine.Analytics.h"
#include "OrvexEngine.h"
#include "Runtime/CloudServices/CloudServiceHandler.h"
#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Objects/ManagerContext.h"
#include "TravikApi.h"
#include "Web/WebServer.h"
#include "vm/Class.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace analytics_test {
namespace {

using engine_api_test::Class;
using engine_api_test::ClassIn;
using OrvexEngine::CloudWebService::CloudServiceHandler;
using Session = OrvexEngine_Analytics_AnalyticsSession_o;
using Bridge = OrvexEngine_Analytics_CloudServiceBridge_o;
using SharedMap = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;

int64_t gNow = 0;
int64_t TestNow() { return gNow; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TravikString* Str(const std::string& text) { return travik::vm::String::New(text.c_str()); }
std::string Utf8(TravikString* text) {
  return text != nullptr ? std::string(ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(text)).c_str()) : "<null>";
}

TravikClass* AnalyticsClass(const char* name) { return ClassIn("OrvexEngine.Analytics", "OrvexEngine.Analytics", name); }

class AnalyticsSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Folder.IsValid());
    SetDocumentsPath(m_Folder.Path().c_str());
    SetManagerInContext(kManagerSlotCloudWebServicesManager, &m_Manager);
    orvex_analytics::SetClockForTests(&TestNow);
    gNow = 1700000000000;
  }
  void TearDown() override {
    orvex_analytics::SetClockForTests(nullptr);
    m_Server.reset();
    SetManagerInContext(kManagerSlotCloudWebServicesManager, nullptr);
    SetDocumentsPath("");
  }

  void StartServer(const std::string& config) {
    m_Log = m_Folder / "requests.log";
    const std::string configPath = m_Folder / "served_config.json";
    std::ofstream(configPath) << config;
    m_Server = std::make_unique<web_test::WebServer>(std::vector<std::string>{"--log", m_Log, "--config", configPath});
    ASSERT_GT(m_Server->Port(), 0);
  }
  std::string ServiceUrl() const { return "http://127.0.0.1:" + std::to_string(m_Server->Port()); }

  Session* NewSession() {
    auto* platform = reinterpret_cast<OrvexEngine_Analytics_PlatformInfo_o*>(travik_object_new(AnalyticsClass("PlatformInfo")));
    OrvexEngine_Analytics_PlatformInfo_ctor(platform, nullptr);
    auto* session = reinterpret_cast<Session*>(travik_object_new(AnalyticsClass("AnalyticsSession")));
    OrvexEngine_Analytics_AnalyticsSession_ctor(session, reinterpret_cast<TravikObject*>(platform), nullptr);
    return session;
  }
  Bridge* NewBridge() {
    auto* bridge = reinterpret_cast<Bridge*>(travik_object_new(AnalyticsClass("CloudServiceBridge")));
    OrvexEngine_Analytics_CloudServiceBridge_ctor(bridge, nullptr);
    return bridge;
  }
  static CloudServiceHandler* HandlerOf(Bridge* bridge) {
    return static_cast<CloudServiceHandler*>(reinterpret_cast<void*>(bridge->m_CloudService->m_Ptr));
  }
  int32_t Start(Session* session, Bridge* bridge, const std::string& appId, const std::string& configUrl) {
    return OrvexEngine_Analytics_AnalyticsSession_StartSession(session, Str(appId), reinterpret_cast<TravikObject*>(bridge),
                                                               configUrl.empty() ? nullptr : Str(configUrl),
                                                               Str(configUrl.empty() ? "" : ServiceUrl() + "/events"), nullptr);
  }
  // Pumps the handler as the frame does until the condition holds; the limit only stops a hung test.
  bool PumpUntil(Bridge* bridge, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      HandlerOf(bridge)->Update();
      std::this_thread::yield();
    }
    return true;
  }
  std::string Log() const { return ReadFile(m_Log); }
  std::string Model(const std::string& scenario) {
    const std::string path = m_Folder / "scenario.json";
    std::ofstream(path) << scenario;
    const std::string command =
        std::string(build_paths::kPython) + " -B " + build_paths::kAnalyticsModel + " check '" + m_Log + "' '" + path + "' 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[512];
      while (fgets(buffer, sizeof(buffer), pipe) != nullptr) output += buffer;
      pclose(pipe);
    }
    return output;
  }

  TravikObject* Parameters(std::initializer_list<std::pair<std::string, TravikObject*>> entries) {
    TravikClass* stringClass = Class("System", "String");
    TravikClass* objectClass = Class("System", "Object");
    const TravikType* arguments[] = {stringClass->byValueType, objectClass->byValueType};
    TravikClass* mapClass = travik::vm::Class::GetGenericInstance(ClassIn("mscorlib", "System.Collections.Generic", "Dictionary`2"), arguments, 2);
    auto* map = reinterpret_cast<SharedMap*>(travik_object_new(mapClass));
    System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(map, nullptr);
    for (const auto& [key, value] : entries)
      System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(map, reinterpret_cast<TravikObject*>(Str(key)), value, nullptr);
    return reinterpret_cast<TravikObject*>(map);
  }
  template <typename T>
  TravikObject* Box(const char* space, const char* name, T value) {
    return travik::vm::Object::Box(Class(space, name), &value);
  }

  engine_api_test::ScopedScriptingManager m_Scripting;
  TemporaryFolder m_Folder{"orvex_analytics_"};
  CloudWebServicesManager m_Manager{kMemBaseObject, CreationMode::Register};
  std::unique_ptr<web_test::WebServer> m_Server;
  std::string m_Log;
};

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
  const size_t expectedEvents = 9;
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
