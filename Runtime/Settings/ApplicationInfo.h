#pragma once
// Facts about the installed application, read from the platform once and cached. The platform's answers
// come from ApplicationInfoSettings, which the player sets once at start-up before the first reader.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"

struct ApplicationInfoSettings {
  // The texts are not copied: point them at storage that lives as long as the process (literals).
  const char* applicationIdentifier = "com.orvex.player";
  const char* applicationVersion = "1.0";
  int32_t installMode = 0;
  // What the device reports for advertising: no identifier and tracking off unless configured.
  const char* advertisingIdentifier = "";
  bool advertisingTrackingEnabled = false;
  // The application's launch storyboard name, null when the application names none.
  const char* launchStoryboardName = nullptr;
};

void SetApplicationInfoSettings(const ApplicationInfoSettings& settings);
const ApplicationInfoSettings& GetApplicationInfoSettings();

struct ApplicationInfo {
  EngineString applicationIdentifier;  // empty until first asked for
  EngineString applicationVersion;     // empty until first asked for
  int32_t installMode = 0;             // 0 until computed
};

// The process-wide record, null before the static-initialisation pass has created it.
ApplicationInfo* GetApplicationInfo();

// The platform accessors: each fills its field on first use and answers the cached value afterwards.
const EngineString& GetApplicationIdentifier(ApplicationInfo& info);
const EngineString& GetApplicationVersion(ApplicationInfo& info);
int32_t GetInstallMode(ApplicationInfo& info);

// The launch storyboard name as the splash screen asks for it: read once, on the first call, from the
// settings and kept as a copy; later calls answer that copy, or null when there was none.
const char* OrvexLaunchStoryboardName();
// Forgets the kept answer, so the next call reads the settings again (tests).
void ResetLaunchStoryboardName();
