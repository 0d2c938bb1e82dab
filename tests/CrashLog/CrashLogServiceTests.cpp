// The crash and log report service over a runner the tests step frame by frame, on a test level clock
// and a test reachability probe: repeats of one exception merge into one posted report (read back with
// Python's json), the report limit and an unreachable network hold reports back, and the settings
// document's faults leave the defaults with a warning.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "BuildPaths.h"
#include "CrashLogSupport.h"
#include "EngineApiTestSupport.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/LogCapture.h"
#include "OrvexEngine.CrashLog.h"
#include "OrvexEngine.h"
#include "ScriptObjectsScope.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "TravikApi.h"
#include "Web/WebServer.h"
#include "vm/Class.h"
#include "vm/String.h"

namespace crash_log_test {
namespace {

using engine_api_test::ClassIn;
using Service = OrvexEngine_CrashLog_CrashLogService_o;
using Runner = OrvexEngine_CrashLog_CoroutineRunner_o;
using Running = OrvexEngine_CrashLog_RunningCoroutine_o;

float gLevel = 0;
float LevelNow() { return gLevel; }

// The probe's pings: done once the level clock reaches their time (never for a negative one).
float gPingAnswersAfter = 0;
struct FakePing {
  float doneAt;
};
std::vector<std::unique_ptr<FakePing>> gPings;
TravikObject* StartFakePing(TravikString*) {
  gPings.push_back(std::make_unique<FakePing>(FakePing{gPingAnswersAfter < 0 ? -1.0f : gLevel + gPingAnswersAfter}));
  return reinterpret_cast<TravikObject*>(gPings.back().get());
}
bool FakePingDone(TravikObject* ping) {
  const float doneAt = reinterpret_cast<FakePing*>(ping)->doneAt;
  return doneAt >= 0 && gLevel >= doneAt;
}
const orvex_crash_log::PingProbe kProbe{&StartFakePing, &FakePingDone};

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
TravikClass* CrashClass(const char* name) { return ClassIn("OrvexEngine.CrashLog", "OrvexEngine.CrashLog", name); }

class CrashLogServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_api_test::EnsureStarted();
    ASSERT_TRUE(m_Folder.IsValid());
    gLevel = 0;
    gPingAnswersAfter = 0;
    gPings.clear();
    orvex_crash_log::SetLevelClockForTests(&LevelNow);
    orvex_crash_log::SetPingProbeForTests(&kProbe);
  }
  void TearDown() override {
    // Requests still out are let finish, so that each disposes its request.
    if (m_Runner != nullptr) {
      EXPECT_TRUE(FramesUntil([&] { return !RequestsOut(); }));
    }
    // A fresh process has no service: the next test starts its own.
    if (auto* statics = static_cast<OrvexEngine_CrashLog_CrashLogService_StaticFields*>(CrashClass("CrashLogService")->staticFields))
      statics->s_Instance = nullptr;
    orvex_crash_log::SetPingProbeForTests(nullptr);
    orvex_crash_log::SetLevelClockForTests(nullptr);
    m_Server.reset();
  }

  // The service reads its settings file at each request: the tests write it once they know its address.
  void StartServer() {
    m_Log = m_Folder / "requests.log";
    const std::string path = m_Folder / "settings.json";
    std::ofstream(path) << "{}";
    m_Server = std::make_unique<web_test::WebServer>(std::vector<std::string>{"--log", m_Log, "--settings", path});
    ASSERT_GT(m_Server->Port(), 0);
    OrvexEngine_CrashLog_CrashLogSettings_set_settingsUrlFormat(nullptr, Str(ServiceUrl() + "/settings/{0}.json"), nullptr);
  }
  void ServeSettings(const std::string& settings) { std::ofstream(m_Folder / "settings.json") << settings; }
  std::string ServiceUrl() const { return "http://127.0.0.1:" + std::to_string(m_Server->Port()); }
  std::string Settings(const std::string& limit = "\"100\"", const std::string& interval = "\"5\"") {
    return "{\"reportUrl\":\"" + ServiceUrl() + "/r\",\"settingA\":\"10\",\"sendInterval\":" + interval + ",\"reportLimit\":" + limit + "}";
  }

  Service* Start() {
    auto* runner = reinterpret_cast<Runner*>(travik_object_new(CrashClass("CoroutineRunner")));
    OrvexEngine_CrashLog_CoroutineRunner_ctor(runner, nullptr);
    m_Runner = runner;
    OrvexEngine_CrashLog_CrashLogService_InitWith(nullptr, runner, Str("key-1"), Str("2.0"), Str(""), nullptr);
    return OrvexEngine_CrashLog_CrashLogService_get_instance(nullptr, nullptr);
  }

  // One frame as the engine steps routines: a routine waiting on seconds or on a request that is not
  // done stays where it is; the others move on.
  void Frame() {
    System_Collections_ArrayList_o* started = m_Runner->m_Started;
    const int32_t count = System_Collections_ArrayList_get_Count(started, nullptr);
    for (int32_t i = 0; i < count; ++i) {
      auto* running = reinterpret_cast<Running*>(System_Collections_ArrayList_get_Item(started, i, nullptr));
      Wait& wait = m_Waits[running];
      if (wait.finished) continue;
      if (wait.until > gLevel) continue;
      if (wait.request != nullptr && !OrvexEngine_WWW_get_isDone(wait.request, nullptr)) continue;
      wait = Wait{};
      if (!OrvexEngine_CrashLog_RunningCoroutine_MoveNext(running, nullptr)) {
        wait.finished = true;
        continue;
      }
      TravikObject* current = OrvexEngine_CrashLog_RunningCoroutine_get_Current(running, nullptr);
      const std::string kind = current != nullptr ? travik_class_get_name(current->klass) : "";
      if (kind == "WaitForSeconds") wait.until = gLevel + reinterpret_cast<OrvexEngine_WaitForSeconds_o*>(current)->m_Seconds;
      if (kind == "WWW") wait.request = reinterpret_cast<OrvexEngine_WWW_o*>(current);
    }
  }
  // A settings download or a post that has not finished.
  bool RequestsOut() {
    System_Collections_ArrayList_o* started = m_Runner->m_Started;
    for (int32_t i = 0; i < System_Collections_ArrayList_get_Count(started, nullptr); ++i) {
      auto* running = reinterpret_cast<Running*>(System_Collections_ArrayList_get_Item(started, i, nullptr));
      const std::string kind = travik_class_get_name(running->m_Routine->klass);
      if ((kind == "DownloadRoutine" || kind == "RequestRoutine") && !m_Waits[running].finished) return true;
    }
    return false;
  }
  // Frames, the level clock advancing by `step` seconds each, until the condition holds (the requests take
  // their own time on the wall clock, whatever the level clock says; the limit only stops a hung test).
  bool FramesUntil(const std::function<bool()>& done, float step = 0.1f, float limitSeconds = 1e9f) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (float played = 0; !done(); played += step) {
      if (played > limitSeconds || std::chrono::steady_clock::now() > end) return false;
      Frame();
      gLevel += step;
      std::this_thread::yield();
    }
    return true;
  }
  void Frames(float seconds, float step = 0.1f) {
    FramesUntil([] { return false; }, step, seconds);
  }
  size_t Posts() { return Count(ReadFile(m_Log), "\"method\": \"POST\""); }
  std::string CheckReports(const std::string& expected) {
    const std::string path = m_Folder / "expected.json";
    std::ofstream(path) << expected;
    const std::string command = std::string(build_paths::kPython) + " -B " + build_paths::kTestsSourceDir + "/CrashLog/report_check.py '" + m_Log +
                                "' '" + path + "' 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[512];
      while (fgets(buffer, sizeof(buffer), pipe) != nullptr) output += buffer;
      pclose(pipe);
    }
    return output;
  }
  void Log(Service* service, const char* message, const char* type = "Exception") {
    OrvexEngine_CrashLog_CrashLogService_HandleLog(service, Str(message), Str("at Game.Play()"), Str(type), nullptr);
  }

  struct Wait {
    float until = 0;
    OrvexEngine_WWW_o* request = nullptr;
    bool finished = false;
  };
  engine_api_test::ScopedScriptingManager m_Scripting;
  TemporaryFolder m_Folder{"orvex_crash_log_"};
  std::unique_ptr<web_test::WebServer> m_Server;
  std::string m_Log;
  Runner* m_Runner = nullptr;
  std::map<Running*, Wait> m_Waits;
};

TEST_F(CrashLogServiceTest, RepeatsMergeIntoOnePostedReportAndASentReportStartsAnew) {
  StartServer();
  ServeSettings(Settings());
  Service* service = Start();
  Log(service, "boom");
  Log(service, "boom");
  Log(service, "a warning", "Warning");
  Log(service, "an error", "Error");
  EXPECT_EQ(1, OrvexEngine_CrashLog_CrashLogService_get_queuedCount(service, nullptr));
  ASSERT_TRUE(FramesUntil([&] { return Posts() >= 1; })) << ReadFile(m_Log);
  EXPECT_EQ(ServiceUrl() + "/r/key-1/reports", Utf8(OrvexEngine_CrashLog_CrashLogService_get_reportUrl(service, nullptr)));
  Log(service, "boom");
  ASSERT_TRUE(FramesUntil([&] { return Posts() >= 2; })) << ReadFile(m_Log);
  EXPECT_EQ("ok\n", CheckReports("[{\"message\":\"boom\",\"count\":\"2\",\"logType\":\"Exception\",\"version\":\"2.0\",\"identity\":\"\","
                                 "\"stackTrace\":\"at Game.Play()\",\"path\":\"/r/key-1/reports\"},{\"message\":\"boom\",\"count\":\"1\"}]"))
      << ReadFile(m_Log);
}

TEST_F(CrashLogServiceTest, PastTheReportLimitExceptionsAreDroppedAndNothingMoreIsPosted) {
  StartServer();
  ServeSettings(Settings("\"1\""));
  Service* service = Start();
  Log(service, "first");
  Log(service, "second");
  ASSERT_TRUE(FramesUntil([&] { return Posts() >= 1; })) << ReadFile(m_Log);
  Log(service, "third");
  Frames(20);
  EXPECT_EQ(1, OrvexEngine_CrashLog_CrashLogService_get_sentCount(service, nullptr));
  EXPECT_EQ(1u, Posts());
  EXPECT_EQ(1, OrvexEngine_CrashLog_CrashLogService_get_queuedCount(service, nullptr)) << "the second stays, the third is dropped";
}

TEST_F(CrashLogServiceTest, AnUnansweredPingKeepsTheReportsPastTenSeconds) {
  StartServer();
  ServeSettings(Settings());
  // Answered only after 10.5 s: later than the routine waits, so unreachable.
  gPingAnswersAfter = 10.5f;
  Service* service = Start();
  Log(service, "boom");
  // The settings come whatever the network.
  ASSERT_TRUE(FramesUntil([&] { return Utf8(OrvexEngine_CrashLog_CrashLogService_get_reportUrl(service, nullptr)) != "<unset>"; }));
  Frames(30);
  EXPECT_EQ(0, OrvexEngine_CrashLog_CrashLogService_get_sentCount(service, nullptr));
  EXPECT_EQ(0u, Posts());
  EXPECT_EQ(1, OrvexEngine_CrashLog_CrashLogService_get_queuedCount(service, nullptr));
  // A ping that finishes within the wait, answered or timed out natively, counts as reachable.
  gPingAnswersAfter = 1.0f;
  ASSERT_TRUE(FramesUntil([&] { return Posts() >= 1; })) << ReadFile(m_Log);
}

TEST_F(CrashLogServiceTest, ASettingThatIsNoIntegerKeepsItsDefaultAndTheOthersStillApply) {
  StartServer();
  ServeSettings(Settings("\"3\"", "\"five\""));
  LogCapture log;
  Service* service = Start();
  ASSERT_TRUE(FramesUntil([&] { return OrvexEngine_CrashLog_CrashLogService_get_reportLimit(service, nullptr) == 3; }));
  EXPECT_EQ(5, OrvexEngine_CrashLog_CrashLogService_get_sendInterval(service, nullptr));
  EXPECT_EQ(10, OrvexEngine_CrashLog_CrashLogService_get_settingA(service, nullptr));
  EXPECT_TRUE(log.Contains("CrashLog: a setting that is no integer is ignored: five"));
}

TEST_F(CrashLogServiceTest, ASettingsDocumentThatIsNoObjectLeavesTheRequestsWaiting) {
  StartServer();
  ServeSettings("[\"no\",\"object\"]");
  LogCapture log;
  Service* service = Start();
  Log(service, "boom");
  ASSERT_TRUE(FramesUntil([&] { return log.Contains("CrashLog: the settings document is no JSON object; the settings keep their values."); }));
  EXPECT_EQ("<unset>", Utf8(OrvexEngine_CrashLog_CrashLogService_get_reportUrl(service, nullptr)));
  EXPECT_GE(System_Collections_ArrayList_get_Count(service->m_Settings->m_Pending, nullptr), 1);
  EXPECT_EQ(0u, Posts());
  // A second start is refused with an error; the first service stays.
  OrvexEngine_CrashLog_CrashLogService_InitWith(nullptr, m_Runner, Str("key-2"), Str("3.0"), Str(""), nullptr);
  EXPECT_TRUE(log.Contains("CrashLog: the service is already started."));
  EXPECT_EQ(service, OrvexEngine_CrashLog_CrashLogService_get_instance(nullptr, nullptr));
}

// The engine's start: the hidden host survives scene loads, and the log callback names each entry's
// log type, so that only exceptions become reports.
TEST_F(CrashLogServiceTest, InitMakesTheHiddenHostAndOnlyExceptionsFromTheLogBecomeReports) {
  ScriptObjectsScope scripts;
  // The host's behaviour steps its routines itself; no ping answers, so no request goes out.
  gPingAnswersAfter = -1;
  OrvexEngine_CrashLog_CrashLogService_Init(nullptr, Str("key-3"), Str("1.0"), Str("user"), nullptr);
  Service* service = OrvexEngine_CrashLog_CrashLogService_get_instance(nullptr, nullptr);
  ASSERT_NE(nullptr, service);
  auto* host = reinterpret_cast<OrvexEngine_CrashLog_CrashLogHost_o*>(service->m_Host);
  ASSERT_NE(nullptr, host->m_GameObject);
  EXPECT_EQ(15, OrvexEngine_Object_get_hideFlags(reinterpret_cast<OrvexEngine_Object_o*>(host->m_GameObject), nullptr));
  for (int32_t type : {0, 1, 2, 3}) OrvexEngine_CrashLog_CrashLogService_OnLogMessage(nullptr, Str("m"), Str("s"), type, nullptr);
  EXPECT_EQ(0, OrvexEngine_CrashLog_CrashLogService_get_queuedCount(service, nullptr));
  OrvexEngine_CrashLog_CrashLogService_OnLogMessage(nullptr, Str("m"), Str("s"), 4, nullptr);
  EXPECT_EQ(1, OrvexEngine_CrashLog_CrashLogService_get_queuedCount(service, nullptr));
  LogCapture log;
  OrvexEngine_CrashLog_CrashLogService_Init(nullptr, Str("key-4"), Str("1.0"), Str(""), nullptr);
  EXPECT_TRUE(log.Contains("CrashLog: the service is already started."));
  OrvexEngine_Application_RegisterLogCallback(nullptr, nullptr, nullptr);
  OrvexEngine_Object_DestroyImmediate_NoAssets(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(host->m_GameObject), nullptr);
}

// The hash merges by message and stack trace: (h(stack) + 1) x (42 x h(message) + 42), wrapping.
TEST_F(CrashLogServiceTest, AReportsHashIsTheMergingFormulaOverItsTexts) {
  auto* report = reinterpret_cast<OrvexEngine_CrashLog_CrashLogReport_o*>(travik_object_new(CrashClass("CrashLogReport")));
  OrvexEngine_CrashLog_CrashLogReport_ctor(report, Str("m"), Str("s"), Str("Exception"), nullptr);
  const uint32_t stack = uint32_t(System_String_GetHashCode(Str("s"), nullptr));
  const uint32_t message = uint32_t(System_String_GetHashCode(Str("m"), nullptr));
  EXPECT_EQ(int32_t((stack + 1u) * (42u * message + 42u)), OrvexEngine_CrashLog_CrashLogReport_GetHashCode(report, nullptr));
  auto* same = reinterpret_cast<OrvexEngine_CrashLog_CrashLogReport_o*>(travik_object_new(CrashClass("CrashLogReport")));
  OrvexEngine_CrashLog_CrashLogReport_ctor(same, Str("m"), Str("s"), Str("Error"), nullptr);
  EXPECT_TRUE(OrvexEngine_CrashLog_CrashLogReport_Equals(report, reinterpret_cast<TravikObject*>(same), nullptr));
}

}  // namespace
}  // namespace crash_log_test
