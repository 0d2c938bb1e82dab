#include "Runtime/iOS/BundleInfo.h"

#include <cstdio>

#include "Runtime/Settings/ApplicationInfo.h"

namespace {

bool ReadWholeFile(const std::string& path, std::string& contents) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) contents.append(buffer, n);
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

}  // namespace

std::string ExtractProvisioningPlistText(std::string_view text) {
  constexpr std::string_view kStart = "<plist";
  constexpr std::string_view kEnd = "</plist>";
  const size_t start = text.find(kStart);
  // The profile is a signed envelope: a list with nothing before it, or no list, is no profile.
  if (start == 0 || start == std::string_view::npos) return std::string();
  const size_t end = text.find(kEnd, start);
  const std::string_view body = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  return std::string(body) + std::string(kEnd);
}

bool ReadProvisioningProfile(const char* bundlePath, PlistValue& profile) {
  profile = PlistValue();
  if (bundlePath == nullptr) return false;
  std::string contents;
  if (!ReadWholeFile(std::string(bundlePath) + "/embedded.mobileprovision", contents)) return false;
  // The envelope is read byte for byte (one character per byte), so the list's bytes are kept as they are.
  const std::string text = ExtractProvisioningPlistText(contents);
  if (text.empty()) return false;
  PlistValue value;
  if (!ParsePropertyList(text.data(), text.size(), value) || value.GetKind() != PlistValue::Kind::kDictionary)
    return false;
  profile = std::move(value);
  return true;
}

int32_t ComputeInstallMode(const PlistValue* profile) {
  if (profile == nullptr || profile->GetKind() != PlistValue::Kind::kDictionary) return 0;
  if (profile->Count() == 0) return 1;
  if (profile->FindBool("ProvisionsAllDevices")) return 4;
  const PlistValue* devices = profile->Find("ProvisionedDevices");
  if (devices == nullptr || devices->Count() == 0) return 1;
  const PlistValue* entitlements = profile->Find("Entitlements");
  const bool debuggable = entitlements != nullptr && entitlements->FindBool("get-task-allow");
  return debuggable ? 2 : 3;
}

std::string BundleVersion(const PlistValue& info) {
  const PlistValue* version = info.Find("CFBundleVersion");
  if (version != nullptr && version->GetKind() == PlistValue::Kind::kString) return version->GetString();
  return info.FindString("CFBundleShortVersionString");
}

BundleFacts ReadBundleFacts(const char* bundlePath) {
  BundleFacts facts;
  if (bundlePath == nullptr) return facts;
  PlistValue info;
  if (ReadPropertyListFile((std::string(bundlePath) + "/Info.plist").c_str(), info)) {
    facts.identifier = info.FindString("CFBundleIdentifier");
    facts.version = BundleVersion(info);
  }
  PlistValue profile;
  facts.installMode = ComputeInstallMode(ReadProvisioningProfile(bundlePath, profile) ? &profile : nullptr);
  return facts;
}

void ApplyBundleFacts(const char* bundlePath) {
  // The settings may point into the texts kept from the last call: what the bundle lacks is copied from
  // them before those texts are replaced.
  static BundleFacts kept;
  BundleFacts facts = ReadBundleFacts(bundlePath);
  ApplicationInfoSettings settings = GetApplicationInfoSettings();
  if (facts.identifier.empty() && settings.applicationIdentifier != nullptr) facts.identifier = settings.applicationIdentifier;
  if (facts.version.empty() && settings.applicationVersion != nullptr) facts.version = settings.applicationVersion;
  kept = std::move(facts);
  settings.applicationIdentifier = kept.identifier.c_str();
  settings.applicationVersion = kept.version.c_str();
  settings.installMode = kept.installMode;
  SetApplicationInfoSettings(settings);
}
