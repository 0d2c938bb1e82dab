/*
 * Keeps one settings struct and answers queries from it lazily. The accessors copy a setting into
 * the caller's record only while that field is empty or zero, so replacing the settings later
 * leaves filled fields unchanged. The storyboard name is cached apart, in file-level globals
 * without locking.
 */
#include "Runtime/Settings/ApplicationInfo.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Base/RuntimeStatic.h"

namespace {

constinit ApplicationInfoSettings gSettings{};

constinit RuntimeStatic<ApplicationInfo> gApplicationInfo(kMemManager, 16);
struct RegisterApplicationInfo {
  RegisterApplicationInfo() { gApplicationInfo.Initialize("", "", kRuntimeStaticCreateAtStartup, 0); }
} gRegisterApplicationInfo;

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

bool gLaunchStoryboardRead = false;
char* gLaunchStoryboardName = nullptr;

}  // namespace

void SetApplicationInfoSettings(const ApplicationInfoSettings& settings) { gSettings = settings; }
const ApplicationInfoSettings& GetApplicationInfoSettings() { return gSettings; }

ApplicationInfo* GetApplicationInfo() { return gApplicationInfo.GetIfCreated(); }

const EngineString& GetApplicationIdentifier(ApplicationInfo& info) {
  if (info.applicationIdentifier.empty()) info.applicationIdentifier = OrEmpty(gSettings.applicationIdentifier);
  return info.applicationIdentifier;
}

const EngineString& GetApplicationVersion(ApplicationInfo& info) {
  if (info.applicationVersion.empty()) info.applicationVersion = OrEmpty(gSettings.applicationVersion);
  return info.applicationVersion;
}

int32_t GetInstallMode(ApplicationInfo& info) {
  // Zero doubles as "not computed": with a configured 0 each call rereads the settings, and a
  // later 2 is picked up and then sticks.
  if (info.installMode == 0) info.installMode = gSettings.installMode;
  return info.installMode;
}

const char* OrvexLaunchStoryboardName() {
  // A separate flag is needed because null is a valid answer that must also be remembered.
  if (!gLaunchStoryboardRead) {
    gLaunchStoryboardRead = true;
    if (gSettings.launchStoryboardName != nullptr) gLaunchStoryboardName = strdup(gSettings.launchStoryboardName);
  }
  return gLaunchStoryboardName;
}

void ResetLaunchStoryboardName() {
  // Pointers handed out earlier dangle after this.
  std::free(gLaunchStoryboardName);
  gLaunchStoryboardName = nullptr;
  gLaunchStoryboardRead = false;
}
