// The embedded provisioning profile: any bytes give a list cut from them or none, and an install mode of
// 0..4; a cut list always runs from "<plist" to "</plist>".
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "Runtime/iOS/BundleInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = ExtractProvisioningPlistText(bytes);
  if (text.empty()) return 0;
  FUZZ_CHECK(text.rfind("<plist", 0) == 0);
  FUZZ_CHECK(text.size() >= 14 && text.compare(text.size() - 8, 8, "</plist>") == 0);
  PlistValue profile;
  const bool read = ParsePropertyList(text.data(), text.size(), profile);
  const int32_t mode = ComputeInstallMode(read ? &profile : nullptr);
  FUZZ_CHECK(mode >= 0 && mode <= 4);
  FUZZ_CHECK(read || mode == 0);
  return 0;
}
