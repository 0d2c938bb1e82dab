#include "Runtime/CloudServices/HardwareInfoReporter.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Runtime/CloudServices/CloudDeviceQueries.h"
#include "Runtime/Files/Digests/Digests.h"
#include "Runtime/Files/Web/WWW.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Jobs/PhysicalMemory.h"
#include "Runtime/Foundation/Jobs/ProcessorCount.h"
#include "Runtime/Foundation/Logging/CommandLine.h"
#include "Runtime/Foundation/Utilities/NumberFormatting.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerPrefs.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/ScreenManager.h"

namespace {

constexpr const char* kEngineVersion = "5.3.5z7";
constexpr const char* kStatsDone = "StatsDone";

HardwareSurveySettings gSettings;
HardwareInfoReporter* gReporter = nullptr;
int64_t gNextUpdateTime = 0;
int64_t gFixedClock = -1;

int64_t Now() { return gFixedClock >= 0 ? gFixedClock : int64_t(std::time(nullptr)); }

std::string Query(std::string (*query)()) { return query != nullptr ? query() : std::string(); }

bool SubmitAnalytics() {
  const PlayerSettings* settings = GetPlayerSettingsPtr();
  return settings != nullptr && settings->GetSubmitAnalytics();
}

// "yes" true, "no" false, anything else false.
bool StatsDone() { return PlayerPrefs::GetString(kStatsDone, "") == "yes"; }

std::string Text(const EngineString& text) { return std::string(text.c_str()); }

void AppendNumber(std::string& out, const char* key, long long value) {
  out += key;
  out += std::to_string(value);
}

WWW* Post(const std::string& url, const std::string& body) {
  WWWHeaders headers;
  headers["Content-Type"] = "application/x-www-form-urlencoded";
  return WWW::Create(url.c_str(), body.data(), int32_t(body.size()), headers);
}

}  // namespace

void SetHardwareSurveySettings(const HardwareSurveySettings& settings) { gSettings = settings; }
const HardwareSurveySettings& GetHardwareSurveySettings() { return gSettings; }

std::string EscapeFormValue(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    if (c == ' ') {
      out += '+';
    } else if (c < 0x20 || c > 0x7E || std::strchr("@&;:<>=?\"'/\\!#%+", c) != nullptr) {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}

std::string RemoveDriverFromVersion(const std::string& version, const std::string& driver) {
  if (driver.empty()) return version;
  const size_t at = version.find(driver);
  if (at == std::string::npos || at < 2) return version;
  std::string out = version;
  out.erase(at - 1, driver.size() + 1);
  return out;
}

HardwareInfoReporter& GetHardwareInfoReporter() {
  static HardwareInfoReporter reporter;
  return reporter;
}

HardwareInfoReporter::~HardwareInfoReporter() {
  if (gReporter == this) gReporter = nullptr;
}

void HardwareInfoReporter::SetClockForTests(int64_t seconds) { gFixedClock = seconds; }

void HardwareInfoReporter::ResetForTests() {
  if (gReporter != nullptr) gReporter->Shutdown();
  gReporter = nullptr;
  gNextUpdateTime = 0;
}

std::string HardwareInfoReporter::BuildSurveyForm() const {
  const CloudDeviceQueries& device = GetCloudDeviceQueries();
  const GraphicsCaps& caps = GetGraphicsCaps();
  const std::string os = Query(device.operatingSystemDescription);
  const std::string cpu = Query(device.processorArchitecture);
  const std::string gfxName = Text(caps.rendererString);
  const std::string gfxVendor = Text(caps.vendorString);
  const std::string driver = Text(caps.driverVersionString);
  const std::string gfxVersion = RemoveDriverFromVersion(Text(caps.versionString), driver);
  const std::string uuid = Query(device.uniqueIdentifier);

  uint32_t textures = 1;
  const int kTextureFormats[] = {12, 33, 34, 36, 47, 57, 20, 17, 18};
  for (int i = 0; i < 9; ++i)
    if (caps.supportsTextureFormat[kTextureFormats[i]]) textures |= 1u << (i + 1);
  uint32_t renderTextures = 1;
  const int kRenderTextureFormats[] = {1, 3, 2, 11, 8, 14, 13};
  for (int i = 0; i < 7; ++i)
    if (caps.supportsRenderTextureFormat[kRenderTextureFormats[i]]) renderTextures |= 1u << (i + 1);
  uint32_t features = 1;
  if (caps.npotSupport == 2) features |= 1u << 1;
  if (caps.supportsComputeShaders) features |= 1u << 2;
  if (caps.hasInstancing) features |= 1u << 3;
  const bool further[9] = {caps.supportsRenderTextures, caps.supportsShadows, caps.hasNativeDepthTexture,
                           caps.hasNativeShadowMap, caps.hasStencil, caps.hasMultiSample, caps.hasAnisoFilter,
                           caps.hasGPUSkinning, caps.hasSeparateAlphaBlend};
  for (int i = 0; i < 9; ++i)
    if (further[i]) features |= 1u << (i + 4);
  if (caps.supports3DTextures) features |= 1u << 13;
  uint32_t flags = (1u << 1) | (1u << 6) | (1u << 11) | (1u << 30) | (1u << 31);
  if (caps.supportsRenderToCubemap) flags |= 1u << 24;
  if (caps.supportsRenderTo3D) flags |= 1u << 25;

  std::string digestInput = gSettings.hashPrefix + uuid + os + cpu + gfxName + gfxVendor + gfxVersion;
  uint8_t digest[16];
  ComputeMD5(digestInput.data(), digestInput.size(), digest);

  int32_t width = 0, height = 0;
  float dpi = 0.0f;
  if (const ScreenManager* screen = GetScreenManagerPtr()) {
    width = screen->GetWidth();
    height = screen->GetHeight();
    dpi = screen->GetDPI();
  }
  char screenText[48];
  std::snprintf(screenText, sizeof(screenText), "%u x %u", unsigned(width), unsigned(height));

  const PlayerSettings* player = GetPlayerSettingsPtr();
  const BuildSettings* build = GetBuildSettingsPtr();
  std::string out = "os=" + EscapeFormValue(os);
  out += "&cpu=" + EscapeFormValue(cpu);
  out += "&gfxname=" + EscapeFormValue(gfxName);
  out += "&gfxvendor=" + EscapeFormValue(gfxVendor);
  out += "&gfxversion=" + EscapeFormValue(gfxVersion);
  out += "&gfxdriver=" + EscapeFormValue(driver);
  AppendNumber(out, "&gfxshader=", caps.shaderLevel);
  if (HasGfxDevice()) AppendNumber(out, "&gfxapi=", GetGfxDevice().GetRenderer());
  AppendNumber(out, "&gfxtex=", textures);
  AppendNumber(out, "&gfxrt=", renderTextures);
  AppendNumber(out, "&gfxflags=", features);
  AppendNumber(out, "&cpucount=", GetProcessorCount());
  AppendNumber(out, "&cpufreq=", 0);
  AppendNumber(out, "&ram=", GetPhysicalMemoryMB());
  AppendNumber(out, "&vram=", int64_t(caps.videoMemoryMB));
  out += "&screen=" + EscapeFormValue(screenText);
  AppendNumber(out, "&dpi=", int64_t(dpi));
  AppendNumber(out, "&platform=", kRuntimePlatform);
  AppendNumber(out, "&flags=", flags);
  out += "&hash=" + Text(BytesToHexString(digest, 16));
  out += "&appId=" + EscapeFormValue(player != nullptr ? Text(player->bundleIdentifier) : std::string());
  out += "&uuid=" + uuid;
  out += "&model=" + Query(device.deviceModel);
  out += "&orvex=";
  out += kEngineVersion;
  out += "&build=" + (build != nullptr ? Text(build->m_Version) : std::string());
  if (player != nullptr && !player->cloudProjectId.empty()) out += "&projectId=" + Text(player->cloudProjectId);
  return out;
}

std::string HardwareInfoReporter::BuildUpdateForm() const {
  const CloudDeviceQueries& device = GetCloudDeviceQueries();
  const PlayerSettings* player = GetPlayerSettingsPtr();
  std::string out;
  if (player != nullptr && !player->cloudProjectId.empty()) out += "&projectId=" + Text(player->cloudProjectId);
  if (!m_AdvertisingID.empty()) {
    out += "&adId=" + m_AdvertisingID;
    out += m_TrackingEnabled ? "&limitAdTracking=0" : "&limitAdTracking=1";
  }
  out += "&lang=" + Query(device.systemLanguageCode);
  out += "&orvex=";
  out += kEngineVersion;
  out += "&os=" + Query(device.operatingSystemDescription);
  out += "&appId=" + EscapeFormValue(player != nullptr ? Text(player->bundleIdentifier) : std::string());
  out += "&uuid=" + Query(device.uniqueIdentifier);
  AppendNumber(out, "&platform=", kRuntimePlatform);
  return out;
}

void HardwareInfoReporter::Init() {
  if (gReporter == nullptr) {
    gReporter = this;
    GetGlobalCallbacks().ApplicationPauseCallbacks.Register(&CheckResend);
  }
  if (!IsInteractiveSession() || !SubmitAnalytics() || StatsDone() || gSettings.surveyUrl.empty()) return;
  // Set first: a survey that fails is not sent again.
  PlayerPrefs::SetString(kStatsDone, "yes");
  const std::string body = BuildSurveyForm();
  if (m_SurveyRequest != nullptr) m_SurveyRequest->Release();
  m_SurveyRequest = Post(gSettings.surveyUrl, body);
}

void HardwareInfoReporter::CheckResend(bool paused) {
  if (!SubmitAnalytics()) return;
  const int64_t now = Now();
  if (gReporter != nullptr && !paused && now >= gNextUpdateTime) gReporter->SendUpdateReport();
  gNextUpdateTime = now + kResendSeconds;
}

void HardwareInfoReporter::SendUpdateReport() {
  if (gSettings.updateUrl.empty()) return;
  const std::string body = BuildUpdateForm();
  if (m_UpdateRequest != nullptr) m_UpdateRequest->Release();
  m_UpdateRequest = Post(gSettings.updateUrl, body);
  ++m_UpdateReportsSent;
}

void HardwareInfoReporter::OnAdsIdReceived(const std::string& identifier, bool trackingEnabled, const std::string& error) {
  if (!error.empty()) return;
  if (m_AdvertisingID.empty()) {
    m_AdvertisingID = identifier;
    CheckResend(false);
  }
  m_TrackingEnabled = trackingEnabled;
}

void HardwareInfoReporter::Shutdown() {
  if (m_SurveyRequest != nullptr) m_SurveyRequest->Release();
  if (m_UpdateRequest != nullptr) m_UpdateRequest->Release();
  m_SurveyRequest = m_UpdateRequest = nullptr;
  GetGlobalCallbacks().ApplicationPauseCallbacks.Unregister(&CheckResend);
}
