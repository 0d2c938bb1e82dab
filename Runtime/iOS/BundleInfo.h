#pragma once
// The application's facts as its bundle holds them: the identifier and version in Info.plist, and the
// install mode the embedded provisioning profile tells. The platform layer reads them once at start-up
// and hands them to the application information settings.
//
// Main thread only.
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Kit/PropertyList.h"

// The property-list text inside a profile's signed envelope: from "<plist" up to "</plist>" (the rest of
// the text when that end is missing), with "</plist>" after it. Empty when nothing precedes "<plist" or
// nothing follows it (as the platform's scanner fails there).
std::string ExtractProvisioningPlistText(std::string_view text);
// The bundle's "embedded.mobileprovision" as a dictionary; false when absent, unreadable or no list.
bool ReadProvisioningProfile(const char* bundlePath, PlistValue& profile);
// 0 without a profile, 1 for a profile that lists no devices, 2 a development build (devices listed, the
// entitlements allow the debugger), 3 an ad-hoc build, 4 an enterprise build (every device provisioned).
int32_t ComputeInstallMode(const PlistValue* profile);
// The version a bundle reports: CFBundleVersion, else CFBundleShortVersionString, else empty.
std::string BundleVersion(const PlistValue& info);

struct BundleFacts {
  std::string identifier;  // empty when Info.plist has none
  std::string version;     // empty when Info.plist has none
  int32_t installMode = 0;
};
BundleFacts ReadBundleFacts(const char* bundlePath);
// Reads the bundle's facts and sets them as the application information settings, keeping the settings'
// values for the ones the bundle does not hold. The texts live until the next call.
void ApplyBundleFacts(const char* bundlePath);
