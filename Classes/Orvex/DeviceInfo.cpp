/*
 * Answers questions about the machine and keeps the answers in static variables. Texts come from
 * uname, the identity file or the environment and are copied once through Keep; a failed read
 * leaves the slot null and is tried again on the next call. The model leads through a table to a
 * generation number, and the generation to screen density and stylus support. The two functions
 * that forget answers also free the kept texts, so pointers to those texts handed out earlier end
 * there.
 */
#include "Classes/Orvex/DeviceInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "Runtime/Foundation/Base/SpookyHash.h"
#include "Runtime/Settings/ApplicationInfo.h"

namespace {

int s_CPUCount = 0;
char* s_Model = nullptr;
char* s_VendorIdentifier = nullptr;
char* s_UniqueIdentifier = nullptr;
char* s_DeviceName = nullptr;
char* s_SystemName = nullptr;
char* s_SystemVersion = nullptr;
std::string s_IdentityFile = "/etc/machine-id";
unsigned s_Generation = 0;
// Negative means not asked yet, so a density of 0 for an unknown generation is kept as an answer,
// while a generation of 0 is asked for again.
float s_DPI = -1.0f;
char* s_Language = nullptr;

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }
// The number after the prefix, as atoi reads it.
int After(const char* text, const char* prefix) { return std::atoi(text + std::strlen(prefix)); }

// The kept copy, or a new copy of text (null stays null, to be asked again).
const char* Keep(char*& cache, const char* text) {
  // Empty text counts as no answer. strdup allocates with malloc, which is why these copies are
  // given back with std::free.
  if (cache == nullptr && text != nullptr && text[0] != '\0') cache = strdup(text);
  return cache;
}

template <class Field>
const char* KeepUname(char*& cache, Field field) {
  if (cache != nullptr) return cache;
  utsname names{};
  if (uname(&names) != 0) return nullptr;
  // The field points into names, which ends with this call, so the text has to be copied before
  // returning.
  return Keep(cache, field(names));
}

const char* ReadVendorIdentifier(char*& cache) {
  if (cache != nullptr) return cache;
  std::ifstream file(s_IdentityFile);
  std::string identity;
  if (!std::getline(file, identity) || identity.empty()) return nullptr;
  // Room for 32 hex digits, 4 hyphens and the closing NUL.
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

// Rows are tried from top to bottom, so the bare family names at the end catch only what no row
// took. The comma in a prefix keeps longer numbers apart: "iPhone5," does not match "iPhone50,1".
// Where one family spans several generations, the number after the comma decides: "iPad2,5" gives
// 5, which is above 4, and returns 15.
unsigned OrvexDeviceGenerationForModel(const char* model) {
  if (model == nullptr) return 0;
  if (std::strcmp(model, "iPhone2,1") == 0) return 3;
  if (StartsWith(model, "iPhone3,")) return 8;
  if (StartsWith(model, "iPhone4,")) return 11;
  if (StartsWith(model, "iPhone5,")) return After(model, "iPhone5,") > 2 ? 17 : 13;
  if (StartsWith(model, "iPhone6,")) return 18;
  if (StartsWith(model, "iPhone7,2")) return 21;
  if (StartsWith(model, "iPhone7,1")) return 22;
  if (StartsWith(model, "iPhone8,1")) return 25;
  if (StartsWith(model, "iPhone8,2")) return 26;
  if (StartsWith(model, "iPhone8,4")) return 29;
  if (std::strcmp(model, "iPod4,1") == 0) return 9;
  if (StartsWith(model, "iPod5,")) return 14;
  if (StartsWith(model, "iPad2,")) return After(model, "iPad2,") > 4 ? 15 : 10;
  if (StartsWith(model, "iPad3,")) return After(model, "iPad3,") > 3 ? 16 : 12;
  if (StartsWith(model, "iPad4,")) {
    const int n = After(model, "iPad4,");
    return n < 4 ? 19 : n < 7 ? 20 : 23;
  }
  // The two newest pad families name only some of their models; the others are pads without a row.
  if (StartsWith(model, "iPad5,")) {
    // atoi gives 0 for text without digits, which passes neither test and falls through to the
    // plain "iPad" row, 10002. A number without a row in the next family, such as "iPad6,11", ends
    // there as well.
    const int n = After(model, "iPad5,");
    if (n == 1 || n == 2) return 28;
    if (n >= 3) return 24;
  }
  if (StartsWith(model, "iPad6,")) {
    const int n = After(model, "iPad6,");
    if (n == 7 || n == 8) return 27;
    if (n == 3 || n == 4) return 30;
  }
  if (StartsWith(model, "iPhone")) return 10001;
  if (StartsWith(model, "iPad")) return 10002;
  if (StartsWith(model, "iPod")) return 10003;
  return 0;
}

unsigned OrvexDeviceGeneration() {
  if (s_Generation == 0) s_Generation = OrvexDeviceGenerationForModel(OrvexDeviceModel());
  return s_Generation;
}

float OrvexDPIForGeneration(unsigned generation) {
  switch (generation) {
    case 3: case 15:
      return 163.0f;
    case 8: case 9: case 11: case 13: case 14: case 17: case 18: case 20: case 21: case 23: case 25: case 28:
    case 29: case 10001: case 10003:
      return 326.0f;
    case 10:
      return 132.0f;
    case 12: case 16: case 19: case 24: case 27: case 30: case 10002:
      return 264.0f;
    case 22: case 26:
      return 401.0f;
    default:
      return 0.0f;
  }
}

float OrvexDeviceDPI() {
  if (s_DPI < 0.0f) s_DPI = OrvexDPIForGeneration(OrvexDeviceGeneration());
  return s_DPI;
}

bool OrvexIsStylusTouchSupported() {
  const unsigned generation = OrvexDeviceGeneration();
  // Both come from the "iPad6," rows: numbers 7 and 8 give 27, and 3 and 4 give 30.
  return generation == 27 || generation == 30;
}

const char* OrvexSystemLanguage() {
  if (s_Language != nullptr) return s_Language;
  std::string locale;
  if (const char* list = std::getenv("LANGUAGE"); list != nullptr && *list != '\0')
    locale = std::string(list).substr(0, std::string(list).find(':'));
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // The first variable with text wins, even if it names the C locale; an unset or empty one
    // leaves locale empty and the next is tried.
    if (!locale.empty()) break;
    if (const char* value = std::getenv(name); value != nullptr) locale = value;
  }
  // "en_GB.UTF-8@euro": the language and territory only, as a tag.
  locale = locale.substr(0, locale.find_first_of(".@"));
  // The check comes after the cut, so "C.UTF-8" is "C" by now and counts as no language.
  // "pt_BR.UTF-8" is "pt_BR" by now and leaves as "pt-BR".
  if (locale.empty() || locale == "C" || locale == "POSIX") return nullptr;
  for (char& c : locale)
    if (c == '_') c = '-';
  return Keep(s_Language, locale.c_str());
}

// s_Model is left alone, so the generation is worked out again from the same model.
void ResetDeviceFactsForTests() {
  s_Generation = 0;
  s_DPI = -1.0f;
  std::free(s_Language);
  s_Language = nullptr;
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
  // The newline keeps the two parts apart: without it, "ab" with "c" and "a" with "bc" would hash
  // the same text.
  message += '\n';
  message += applicationIdentifier != nullptr ? applicationIdentifier : "";
  // Hash128 takes its seeds from these words and writes the hash back into them, so fixed seeds
  // are needed for the same result in every run.
  uint64_t words[2] = {0, 0};
  SpookyHash::Hash128(message.data(), message.size(), &words[0], &words[1]);
  uint8_t bytes[16];
  // Each word gives its lowest byte first: byte 9 is words[1] shifted right by 8 bits.
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(words[i / 8] >> (8 * (i % 8)));
  std::snprintf(out, 37, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0], bytes[1],
                bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10], bytes[11],
                bytes[12], bytes[13], bytes[14], bytes[15]);
  return out;
}
