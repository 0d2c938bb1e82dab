#include "Classes/Orvex/DeviceInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "Runtime/Foundation/Base/SpookyHash.h"
#include "Runtime/Player/Settings/ApplicationInfo.h"

namespace {

int s_CPUCount = 0;
char* s_Model = nullptr;
char* s_VendorIdentifier = nullptr;
char* s_UniqueIdentifier = nullptr;
char* s_DeviceName = nullptr;
char* s_SystemName = nullptr;
char* s_SystemVersion = nullptr;
std::string s_IdentityFile = "/etc/machine-id";

// The kept copy, or a new copy of text (null stays null, to be asked again).
const char* Keep(char*& cache, const char* text) {
  if (cache == nullptr && text != nullptr && text[0] != '\0') cache = strdup(text);
  return cache;
}

template <class Field>
const char* KeepUname(char*& cache, Field field) {
  if (cache != nullptr) return cache;
  utsname names{};
  if (uname(&names) != 0) return nullptr;
  return Keep(cache, field(names));
}

const char* ReadVendorIdentifier(char*& cache) {
  if (cache != nullptr) return cache;
  std::ifstream file(s_IdentityFile);
  std::string identity;
  if (!std::getline(file, identity) || identity.empty()) return nullptr;
  char text[37];
  return Keep(cache, FormatVendorIdentifier(identity.c_str(), GetApplicationInfoSettings().applicationIdentifier, text));
}

}  // namespace

int OrvexDeviceCPUCount() {
  if (s_CPUCount > 0) return s_CPUCount;
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  if (count > 0) s_CPUCount = static_cast<int>(count);
  return count > 0 ? static_cast<int>(count) : 0;
}

const char* OrvexDeviceModel() {
  return KeepUname(s_Model, [](const utsname& names) { return names.machine; });
}

const char* OrvexVendorIdentifier() { return ReadVendorIdentifier(s_VendorIdentifier); }
const char* OrvexDeviceUniqueIdentifier() { return ReadVendorIdentifier(s_UniqueIdentifier); }

const char* OrvexDeviceName() {
  return KeepUname(s_DeviceName, [](const utsname& names) { return names.nodename; });
}

const char* OrvexSystemName() {
  return KeepUname(s_SystemName, [](const utsname& names) { return names.sysname; });
}

const char* OrvexSystemVersion() {
  return KeepUname(s_SystemVersion, [](const utsname& names) { return names.release; });
}

void SetDeviceIdentityFile(const char* path) {
  s_IdentityFile = path != nullptr ? path : "/etc/machine-id";
  std::free(s_VendorIdentifier);
  std::free(s_UniqueIdentifier);
  s_VendorIdentifier = s_UniqueIdentifier = nullptr;
}

const char* FormatVendorIdentifier(const char* machineIdentity, const char* applicationIdentifier, char out[37]) {
  // The machine's own identity is never handed out: applications of different vendors get unrelated
  // identifiers from it.
  std::string message = machineIdentity;
  message += '\n';
  message += applicationIdentifier != nullptr ? applicationIdentifier : "";
  uint64_t words[2] = {0, 0};
  SpookyHash::Hash128(message.data(), message.size(), &words[0], &words[1]);
  uint8_t bytes[16];
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(words[i / 8] >> (8 * (i % 8)));
  std::snprintf(out, 37, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0], bytes[1],
                bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10], bytes[11],
                bytes[12], bytes[13], bytes[14], bytes[15]);
  return out;
}
