// The managed runtime's text readers over one input: the strict UTF-8 check and both conversions, the
// case-insensitive compare, the path helpers and wildcard matching, whose pattern comes from managed
// callers (the folder listing matches it against every entry).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <utf8.h>

#include "FuzzCheck.h"
#include "utils/PathUtils.h"
#include "utils/StringUtils.h"

using travik::utils::PathUtils;
using travik::utils::StringUtils;

namespace {

void CheckUtf8(const std::string& bytes) {
  const bool valid = StringUtils::IsValidUtf8(bytes);
  FUZZ_CHECK(valid == utf8::is_valid(bytes.begin(), bytes.end()));
  const std::u16string units = StringUtils::Utf8ToUtf16(bytes);
  if (!valid) {
    FUZZ_CHECK(units.empty());
    return;
  }
  // Valid text without NUL survives the way there and back (the way back stops at a NUL).
  if (bytes.find('\0') == std::string::npos) FUZZ_CHECK(StringUtils::Utf16ToUtf8(units.c_str()) == bytes);
}

// The input read as UTF-16 units; lone surrogates are written one by one and stay readable.
void CheckUtf16(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  std::memcpy(units.data(), bytes.data(), units.size() * 2);
  const std::string utf8 = StringUtils::Utf16ToUtf8(units.c_str());
  const size_t terminated = std::char_traits<char16_t>::length(units.c_str());
  FUZZ_CHECK(utf8.size() <= terminated * 3);
  bool paired = true;
  for (size_t i = 0; i < terminated; ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < terminated && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      paired = false;
    }
  }
  if (paired) FUZZ_CHECK(StringUtils::Utf8ToUtf16(utf8) == units.substr(0, terminated));
  // Counted, every unit is kept: the part before the first NUL gives the same bytes, and each NUL one.
  const std::string whole = StringUtils::Utf16ToUtf8(units.data(), units.size());
  FUZZ_CHECK(whole.compare(0, utf8.size(), utf8) == 0);
  FUZZ_CHECK(std::count(whole.begin(), whole.end(), '\0') == std::count(units.begin(), units.end(), u'\0'));
  bool pairedWhole = paired;
  for (size_t i = terminated; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      pairedWhole = false;
    }
  }
  if (pairedWhole) FUZZ_CHECK(StringUtils::Utf8ToUtf16(whole) == units);
}

void CheckCompare(const std::string& a, const std::string& b) {
  FUZZ_CHECK(StringUtils::EqualsIgnoringCase(a.c_str(), a.c_str()));
  FUZZ_CHECK(StringUtils::EqualsIgnoringCase(a.c_str(), b.c_str()) ==
             StringUtils::EqualsIgnoringCase(b.c_str(), a.c_str()));
}

void CheckPaths(const std::string& a, const std::string& b) {
  const std::string base = PathUtils::Basename(a);
  (void)PathUtils::DirectoryName(a);
  (void)PathUtils::Combine(a, b);
  FUZZ_CHECK(base.size() <= a.size() + 1);
}

void CheckWildcard(const std::string& text, const std::string& pattern) {
  const bool matches = StringUtils::MatchWildcard(text, pattern);
  FUZZ_CHECK(StringUtils::MatchWildcard(text, StringUtils::CollapseAsterisks(pattern)) == matches);
  // "*" and "?" match themselves too, so every text is its own pattern.
  FUZZ_CHECK(StringUtils::MatchWildcard(pattern, pattern));
  FUZZ_CHECK(StringUtils::MatchWildcard(text, "*"));
  if (matches && pattern.find('\0') == std::string::npos) FUZZ_CHECK(StringUtils::MatchWildcard(text + "tail", pattern + "*"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // A NUL byte (or the middle) splits the input into the two texts the two-argument helpers take.
  const size_t split = bytes.find('\0') != std::string::npos ? bytes.find('\0') : size / 2;
  const std::string first = bytes.substr(0, split), second = bytes.substr(std::min(split + 1, size));
  CheckUtf8(bytes);
  CheckUtf16(bytes);
  CheckCompare(first, second);
  CheckPaths(first, second);
  CheckWildcard(first, second);
  return 0;
}
