// The hardware survey's forms, posted to the tests' own service and read back with Python's parser.
#include <gtest/gtest.h>

#include "CloudTestSupport.h"
#include "Runtime/CloudServices/CloudDeviceQueries.h"
#include "Runtime/CloudServices/HardwareInfoReporter.h"
#include "Runtime/Files/Web/WWW.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerPrefs.h"
#include "Runtime/Settings/PlayerSettings.h"

namespace cloud_test {
namespace {

TEST(HardwareSurveyForm, ValuesAreEscapedByteByByte) {
  struct Case {
    const char* text;
    const char* escaped;
  };
  const Case cases[] = {
      {"Render & Co GPU", "Render+%26+Co+GPU"},
      {"a=b?c/d\\e", "a%3db%3fc%2fd%5ce"},
      {"100% +1 #x", "100%25+%2b1+%23x"},
      {"\"q\" 'a' !@;:<>", "%22q%22+%27a%27+%21%40%3b%3a%3c%3e"},
      {"tab\there\x7f\xc3\xa9", "tab%09here%7f%c3%a9"},
      {"plain-text_1.2~", "plain-text_1.2~"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeFormValue(c.text), c.escaped) << c.text;
}

TEST(HardwareSurveyForm, TheDriverTextLeavesTheVersionWithTheCharacterBeforeIt) {
  struct Case {
    const char* version;
    const char* driver;
    const char* result;
  };
  const Case cases[] = {
      {"OpenGL ES 3.2 Mesa 23.1 ", "Mesa 23.1 ", "OpenGL ES 3.2"},
      {"OpenGL ES 3.2 (drv 7)", "(drv 7)", "OpenGL ES 3.2"},
      {"drv 7 rest", "drv 7", "drv 7 rest"},
      {"Xdrv 7 rest", "drv 7", "Xdrv 7 rest"},
      {"OpenGL ES 3.2", "absent", "OpenGL ES 3.2"},
      {"OpenGL ES 3.2", "", "OpenGL ES 3.2"},
  };
  for (const Case& c : cases) EXPECT_EQ(RemoveDriverFromVersion(c.version, c.driver), c.result) << c.version;
}

class HardwareSurveyTest : public CloudHandlerTest {
 protected:
  void SetUp() override {
    CloudHandlerTest::SetUp();
    StartServer();
    m_Player.submitAnalytics = true;
    m_Player.bundleIdentifier = "com.example.kick off";
    m_Player.cloudProjectId = "proj-9";
    m_Build.m_Version = "1.4";
    SetManagerInContext(kManagerSlotPlayerSettings, &m_Player);
    SetManagerInContext(kManagerSlotBuildSettings, &m_Build);
    CloudDeviceQueries queries;
    queries.uniqueIdentifier = +[] { return std::string("uuid-1"); };
    queries.deviceModel = +[] { return std::string("Model7"); };
    queries.operatingSystemDescription = +[] { return std::string("Linux 6.1"); };
    queries.processorArchitecture = +[] { return std::string("x86_64"); };
    queries.systemLanguageCode = +[] { return std::string("pt"); };
    SetCloudDeviceQueries(queries);
    m_Caps = GetGraphicsCaps();
    GetGraphicsCaps().rendererString = "Render & Co GPU";
    GetGraphicsCaps().vendorString = "Vend/or";
    GetGraphicsCaps().versionString = "ES 3.2 drv-9";
    GetGraphicsCaps().driverVersionString = "drv-9";
    HardwareSurveySettings settings;
    settings.surveyUrl = m_Server->URL("/HWStats.cgi");
    settings.updateUrl = m_Server->URL("/HWStatsUpdate.cgi");
    SetHardwareSurveySettings(settings);
    PlayerPrefs::DeleteKey("StatsDone");
    HardwareInfoReporter::ResetForTests();
  }
  void TearDown() override {
    m_Reporter.Shutdown();
    HardwareInfoReporter::ResetForTests();
    HardwareInfoReporter::SetClockForTests(-1);
    PlayerPrefs::DeleteKey("StatsDone");
    SetHardwareSurveySettings(HardwareSurveySettings{});
    SetCloudDeviceQueries(CloudDeviceQueries{});
    GetGraphicsCaps() = m_Caps;
    SetManagerInContext(kManagerSlotPlayerSettings, nullptr);
    SetManagerInContext(kManagerSlotBuildSettings, nullptr);
    CloudHandlerTest::TearDown();
  }
  bool WaitForPosts(size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (CountPosts(m_Log) < count) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::yield();
    }
    return true;
  }
  // Python's reading of the logged post: its path, then "key=value" per field in order.
  std::string ParsedPost(int index) {
    return RunPython("import base64,json,sys,urllib.parse as u; p=[json.loads(l) for l in open(sys.argv[1])][" +
                         std::to_string(index) +
                         "]; print(p['path']); print(p['headers'].get('Content-Type')); "
                         "[print(k+'='+v) for k,v in u.parse_qsl(base64.b64decode(p['body']).decode(), "
                         "keep_blank_values=True)]",
                     m_Log);
  }

  PlayerSettings m_Player{kMemBaseObject, CreationMode::Register};
  BuildSettings m_Build{kMemBaseObject, CreationMode::Register};
  GraphicsCaps m_Caps;
  HardwareInfoReporter m_Reporter;
};

TEST_F(HardwareSurveyTest, TheFirstStartPostsTheSurveyFormAndMarksItDoneFirst) {
  m_Reporter.Init();
  EXPECT_EQ(std::string(PlayerPrefs::GetString("StatsDone", "").c_str()), "yes");
  ASSERT_NE(m_Reporter.GetSurveyRequest(), nullptr);
  ASSERT_TRUE(WaitForPosts(1));
  const std::string parsed = ParsedPost(0);
  const GraphicsCaps& caps = GetGraphicsCaps();
  const std::string md5 = RunPython(
      "import hashlib,sys; print(hashlib.md5(sys.argv[1].encode()).hexdigest())",
      GetHardwareSurveySettings().hashPrefix + "uuid-1" + "Linux 6.1" + "x86_64" + "Render & Co GPU" + "Vend/or" + "ES 3.2");
  std::string expected = "/HWStats.cgi\napplication/x-www-form-urlencoded\nos=Linux 6.1\ncpu=x86_64\ngfxname=Render & Co GPU\n"
                         "gfxvendor=Vend/or\ngfxversion=ES 3.2\ngfxdriver=drv-9\ngfxshader=" +
                         std::to_string(caps.shaderLevel) + "\n";
  const size_t tex = parsed.find("gfxtex=");
  ASSERT_NE(tex, std::string::npos) << parsed;
  // The device may be the null one or none: what lies between is checked field by field below.
  EXPECT_EQ(parsed.compare(0, expected.size(), expected), 0) << parsed;
  for (const char* key : {"gfxrt=", "gfxflags=", "cpucount=", "cpufreq=0\n", "ram=", "vram=", "screen=", "dpi=",
                          "platform=8\n", "flags=", "appId=com.example.kick off\n", "uuid=uuid-1\n", "model=Model7\n",
                          "orvex=5.3.5z7\n", "build=1.4\n", "projectId=proj-9\n"}) {
    EXPECT_NE(parsed.find(std::string("\n") + key), std::string::npos) << key << "\n" << parsed;
  }
  EXPECT_NE(parsed.find("\nhash=" + md5), std::string::npos) << parsed;
  const std::string flags = parsed.substr(parsed.find("\nflags=") + 7);
  const uint32_t bits = uint32_t(std::stoul(flags));
  EXPECT_EQ(bits & ((1u << 1) | (1u << 6) | (1u << 11) | (1u << 30) | (1u << 31)),
            (1u << 1) | (1u << 6) | (1u << 11) | (1u << 30) | (1u << 31));
}

TEST_F(HardwareSurveyTest, ALaterStartSendsNoSurveyButTheFirstResumeSendsAnUpdate) {
  PlayerPrefs::SetString("StatsDone", "yes");
  m_Reporter.Init();
  EXPECT_EQ(m_Reporter.GetSurveyRequest(), nullptr);
  HardwareInfoReporter::CheckResend(false);
  ASSERT_NE(m_Reporter.GetUpdateRequest(), nullptr);
  ASSERT_TRUE(WaitForPosts(1));
  EXPECT_EQ(ParsedPost(0),
            "/HWStatsUpdate.cgi\napplication/x-www-form-urlencoded\nprojectId=proj-9\nlang=pt\norvex=5.3.5z7\n"
            "os=Linux 6.1\nappId=com.example.kick off\nuuid=uuid-1\nplatform=8\n");
}

TEST_F(HardwareSurveyTest, AnUpdateGoesOutOnlyAfterAPauseOfAtLeastTheResendTime) {
  PlayerPrefs::SetString("StatsDone", "yes");
  m_Reporter.Init();
  struct Step {
    int64_t at;
    bool paused;
    bool sends;
  };
  const Step steps[] = {{1000, false, true}, {1010, true, false}, {2809, false, false},
                        {2809, true, false}, {4609, false, true},  {4610, true, false}};
  uint32_t sent = 0;
  for (const Step& step : steps) {
    HardwareInfoReporter::SetClockForTests(step.at);
    HardwareInfoReporter::CheckResend(step.paused);
    EXPECT_EQ(m_Reporter.GetUpdateReportsSent() != sent, step.sends) << step.at;
    sent = m_Reporter.GetUpdateReportsSent();
  }
  // A new report releases the one still pending, which may then never arrive; the last one does.
  ASSERT_TRUE(WaitForPosts(1));
}

// With analytics off, or with no service configured, nothing is sent and the survey is not marked done.
TEST_F(HardwareSurveyTest, WithAnalyticsOffOrNoServiceNothingIsSentAndTheMarkIsLeftAlone) {
  for (const bool analytics : {false, true}) {
    m_Player.submitAnalytics = analytics;
    if (analytics) SetHardwareSurveySettings(HardwareSurveySettings{});
    HardwareInfoReporter reporter;
    reporter.Init();
    HardwareInfoReporter::CheckResend(false);
    EXPECT_EQ(reporter.GetSurveyRequest(), nullptr) << analytics;
    EXPECT_EQ(reporter.GetUpdateRequest(), nullptr) << analytics;
    EXPECT_FALSE(PlayerPrefs::HasKey("StatsDone")) << analytics;
    reporter.Shutdown();
    HardwareInfoReporter::ResetForTests();
  }
}

}  // namespace
}  // namespace cloud_test
