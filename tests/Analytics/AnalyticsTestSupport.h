/*
 * Runs a managed analytics session against a local web server and lets a test read back what that
 * server logged. A test calls StartServer first, because ServiceUrl and Start take the port from
 * the running server, then makes a session and a bridge and passes both to Start. PumpUntil drives
 * the bridge's native handler, Log returns the server's request log, and Model has a Python script
 * check that log against a scenario. Time is the shared gNow, which moves only when a test sets
 * it. TearDown undoes the process-wide settings of SetUp, since they point into the fixture.
 */
#pragma once
// The analytics tests' fixture: a fresh persistent data folder with its cloud web services manager, the
// session's test clock, the tests' configuration and event service, and sessions over the real bridge.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
#include "gc/GCHandle.h"
#include "vm/Class.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace analytics_test {

using engine_api_test::Class;
using engine_api_test::ClassIn;
using OrvexEngine::CloudWebService::CloudServiceHandler;
using Session = OrvexEngine_Analytics_AnalyticsSession_o;
using Bridge = OrvexEngine_Analytics_CloudServiceBridge_o;
using SharedMap = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;

inline int64_t gNow = 0;
inline int64_t TestNow() { return gNow; }

// A file that does not exist yet gives an empty string, so a condition may poll the log before the
// first request is written.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Counts matches that do not overlap: "aa" occurs twice in "aaaa". The searched text must not be
// empty, or the position would never advance.
inline size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The text passes as a C string, so it ends at its first zero byte.
inline TravikString* Str(const std::string& text) { return travik::vm::String::New(text.c_str()); }
inline std::string Utf8(TravikString* text) {
  return text != nullptr ? std::string(ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(text)).c_str()) : "<null>";
}

inline TravikClass* AnalyticsClass(const char* name) { return ClassIn("OrvexEngine.Analytics", "OrvexEngine.Analytics", name); }

class AnalyticsSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Folder.IsValid());
    SetDocumentsPath(m_Folder.Path().c_str());
    SetManagerInContext(kManagerSlotCloudWebServicesManager, &m_Manager);
    orvex_analytics::SetClockForTests(&TestNow);
    // Every test starts at the same time, however far the one before it moved the clock.
    gNow = 1700000000000;
  }
  void TearDown() override {
    // The bridges keep their services for the process; the test's own release them, so that their
    // handlers go with the manager.
    for (const auto& [bridge, handle] : m_Bridges) {
      // Dispose comes before the handle is freed: without the handle the collector may reclaim the
      // bridge whose field is read here.
      OrvexEngine_Cloud_Service_CloudService_Dispose(bridge->m_CloudService, nullptr);
      travik::gc::GCHandle::Free(handle);
    }
    m_Bridges.clear();
    orvex_analytics::SetClockForTests(nullptr);
    m_Server.reset();
    SetManagerInContext(kManagerSlotCloudWebServicesManager, nullptr);
    SetDocumentsPath("");
  }

  void StartServer(const std::string& config) {
    m_Log = m_Folder / "requests.log";
    const std::string configPath = m_Folder / "served_config.json";
    // The unnamed stream closes at the end of this statement, so the configuration is complete on
    // disk before the server starts.
    std::ofstream(configPath) << config;
    m_Server = std::make_unique<web_test::WebServer>(std::vector<std::string>{"--log", m_Log, "--config", configPath});
    ASSERT_GT(m_Server->Port(), 0);
  }
  std::string ServiceUrl() const { return "http://127.0.0.1:" + std::to_string(m_Server->Port()); }

  // travik_object_new only allocates, so each constructor is called by hand, the platform's first
  // because the session's takes it.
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
    // Held for the release at the end: the collector does not see this fixture's members.
    m_Bridges.emplace_back(bridge, travik::gc::GCHandle::New(reinterpret_cast<TravikObject*>(bridge), false));
    return bridge;
  }
  // The service keeps its handler as an untyped pointer, so the compiler cannot check this cast;
  // it holds only while m_Ptr is the address of a CloudServiceHandler.
  static CloudServiceHandler* HandlerOf(Bridge* bridge) {
    return static_cast<CloudServiceHandler*>(reinterpret_cast<void*>(bridge->m_CloudService->m_Ptr));
  }
  // An empty configUrl passes null as the configuration address and skips ServiceUrl(), which
  // needs a running server.
  int32_t Start(Session* session, Bridge* bridge, const std::string& appId, const std::string& configUrl) {
    return OrvexEngine_Analytics_AnalyticsSession_StartSession(session, Str(appId), reinterpret_cast<TravikObject*>(bridge),
                                                               configUrl.empty() ? nullptr : Str(configUrl),
                                                               Str(configUrl.empty() ? "" : ServiceUrl() + "/events"), nullptr);
  }
  // Pumps the handler as the frame does until the condition holds; the limit only stops a hung test.
  bool PumpUntil(Bridge* bridge, const std::function<bool()>& done) {
    // The limit uses the real clock, as gNow stands still while this loop runs.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tested before the first Update, so one that already holds pumps nothing.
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
    // Error output is merged into the result, so a Python traceback shows up in the failed
    // comparison. The single quotes keep paths with spaces whole.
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
    // The class is the exact Dictionary<String, Object>, while the constructor and setter below
    // are the shared versions for reference types. A repeated key keeps its last value.
    TravikClass* mapClass = travik::vm::Class::GetGenericInstance(ClassIn("mscorlib", "System.Collections.Generic", "Dictionary`2"), arguments, 2);
    auto* map = reinterpret_cast<SharedMap*>(travik_object_new(mapClass));
    System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(map, nullptr);
    for (const auto& [key, value] : entries)
      System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(map, reinterpret_cast<TravikObject*>(Str(key)), value, nullptr);
    return reinterpret_cast<TravikObject*>(map);
  }
  // T must have the size and layout of the named value type, since boxing copies by the class's
  // size: "Int64" needs an int64_t, not a plain int literal.
  template <typename T>
  TravikObject* Box(const char* space, const char* name, T value) {
    return travik::vm::Object::Box(Class(space, name), &value);
  }

  // Members are destroyed in reverse order, so scripting outlives everything below it and the
  // folder outlives the manager and the server.
  engine_api_test::ScopedScriptingManager m_Scripting;
  TemporaryFolder m_Folder{"orvex_analytics_"};
  CloudWebServicesManager m_Manager{kMemBaseObject, CreationMode::Register};
  std::unique_ptr<web_test::WebServer> m_Server;
  std::string m_Log;
  // Each bridge with the handle that keeps it alive until TearDown.
  std::vector<std::pair<Bridge*, uint32_t>> m_Bridges;
};

}  // namespace analytics_test
