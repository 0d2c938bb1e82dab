// Addresses scripts hand to Application.OpenURL: the scheme check takes any bytes without harm, gives
// the same answer twice, and passes only addresses whose scheme is http, https or mailto and that hold
// no NUL. Nothing is opened here.
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "Runtime/iOS/OpenURL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  const bool openable = IsOpenableURL(url);
  FUZZ_CHECK(IsOpenableURL(url) == openable);
  if (!openable) return 0;
  FUZZ_CHECK(url.find('\0') == std::string_view::npos);
  const std::string_view scheme = url.substr(0, url.find(':'));
  bool allowed = false;
  for (std::string_view name : {"http", "https", "mailto"}) {
    if (scheme.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) same = (scheme[i] | 0x20) == name[i];
    allowed = allowed || same;
  }
  FUZZ_CHECK(allowed);
  return 0;
}
