#pragma once
// What the analytics getters and the hardware survey ask of the device, answered by the platform layer above this floor: it
// installs its queries at start-up. Without them the device has no identifier (the empty text).
#include <string>

struct CloudDeviceQueries {
  std::string (*uniqueIdentifier)() = nullptr;
  std::string (*deviceModel)() = nullptr;
  // "<system name> <system version>".
  std::string (*operatingSystemDescription)() = nullptr;
  std::string (*processorArchitecture)() = nullptr;
  // The two-letter code of the system's language.
  std::string (*systemLanguageCode)() = nullptr;
  // Null when the platform has none.
  const char* (*advertisingIdentifier)() = nullptr;
  bool (*advertisingTrackingEnabled)() = nullptr;
};
void SetCloudDeviceQueries(const CloudDeviceQueries& queries);
const CloudDeviceQueries& GetCloudDeviceQueries();
