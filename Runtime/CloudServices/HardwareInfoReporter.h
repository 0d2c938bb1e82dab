#pragma once
// The hardware survey: once per installation (the preference "StatsDone" says it was done) the player
// posts a form describing the device to the statistics service, and on a resume after a pause of at
// least 1800 seconds (and on the first resume) a short update report. Failed posts are not retried.
// Main thread only.
#include <cstdint>
#include <string>

class WWW;

// Where the forms go ("https://<host>/HWStats.cgi" and "https://<host>/HWStatsUpdate.cgi") and the prefix
// the service expects in the digest. The host is a setting and none is built in: without an address
// nothing is posted (and the survey is not marked done).
struct HardwareSurveySettings {
  std::string surveyUrl;
  std::string updateUrl;
  std::string hashPrefix = "orvex-hardware-survey-key-01";
};
void SetHardwareSurveySettings(const HardwareSurveySettings& settings);
const HardwareSurveySettings& GetHardwareSurveySettings();

class HardwareInfoReporter {
 public:
  static constexpr int32_t kResendSeconds = 1800;
  static constexpr int32_t kRuntimePlatform = 8;

  HardwareInfoReporter() = default;
  ~HardwareInfoReporter();
  void Init();
  void Shutdown();
  static void CheckResend(bool paused);
  void SendUpdateReport();
  void OnAdsIdReceived(const std::string& identifier, bool trackingEnabled, const std::string& error);

  // The bodies, as they are posted.
  std::string BuildSurveyForm() const;
  std::string BuildUpdateForm() const;
  WWW* GetSurveyRequest() const { return m_SurveyRequest; }
  WWW* GetUpdateRequest() const { return m_UpdateRequest; }
  uint32_t GetUpdateReportsSent() const { return m_UpdateReportsSent; }

  // Seconds since the epoch for the resend check; a test may fix them (negative: the real clock).
  static void SetClockForTests(int64_t seconds);
  // Forgets the registered reporter and the next-update time, as a new process starts.
  static void ResetForTests();

 private:
  WWW* m_SurveyRequest = nullptr;
  WWW* m_UpdateRequest = nullptr;
  std::string m_AdvertisingID;
  bool m_TrackingEnabled = false;
  uint32_t m_UpdateReportsSent = 0;
};

HardwareInfoReporter& GetHardwareInfoReporter();

// Blank as "+", other unsafe bytes as "%xx" (lower-case hex).
std::string EscapeFormValue(const std::string& text);
// The version text without the driver text and the one character before it, when the driver text starts
// at position 2 or later.
std::string RemoveDriverFromVersion(const std::string& version, const std::string& driver);
