#include "utils/StringUtils.h"

#include <utf8.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "utils/CaseTables.h"
#include "utils/Memory.h"

namespace travik {
namespace utils {

uint64_t StringUtils::Hash(const char* text) {
  uint64_t hash = 5381;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) hash = hash * 33 + *p;
  return hash;
}

std::string StringUtils::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring pass consumes its own copy: a va_list cannot be walked twice.
  va_list measureArgs;
  va_copy(measureArgs, args);
  const int length = vsnprintf(nullptr, 0, format, measureArgs);
  va_end(measureArgs);
  std::string result;
  if (length > 0) {
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    if (vsnprintf(buffer.data(), buffer.size(), format, args) == length) result.assign(buffer.data(), length);
  }
  va_end(args);
  return result;
}

namespace {

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::string StringUtils::Utf16ToUtf8(const char16_t* units) {
  size_t count = 0;
  while (units[count] != 0) ++count;
  return Utf16ToUtf8(units, count);
}

std::string StringUtils::Utf16ToUtf8(const char16_t* units, size_t count) {
  std::string result;
  result.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    uint32_t cp = units[i];
    // Only a real pair is combined: a high surrogate before anything else (the terminator included) is
    // encoded on its own, the way a lone low surrogate is, and the next unit is kept.
    if (IsHighSurrogate(cp) && i + 1 < count && IsLowSurrogate(units[i + 1])) {
      cp = cp * 1024 + units[i + 1] - 56613888;
      ++i;
    }
    AppendUtf8(cp, &result);
  }
  return result;
}

bool StringUtils::IsValidUtf8(const char* bytes, size_t length) { return utf8::is_valid(bytes, bytes + length); }

UTF16String StringUtils::Utf8ToUtf16(const char* bytes, size_t length) {
  UTF16String result;
  if (!IsValidUtf8(bytes, length)) return result;
  utf8::unchecked::utf8to16(bytes, bytes + length, std::back_inserter(result));
  return result;
}

char* StringUtils::StringDuplicate(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t size = strlen(text) + 1;
  char* copy = static_cast<char*>(Memory::Malloc(size));
  if (copy != nullptr) memcpy(copy, text, size);
  return copy;
}

char16_t* StringUtils::Utf16Duplicate(const char16_t* units, size_t length) {
  if (length > SIZE_MAX / sizeof(char16_t) - 1) return nullptr;
  const size_t size = (length + 1) * sizeof(char16_t);
  char16_t* copy = static_cast<char16_t*>(Memory::Malloc(size));
  if (copy != nullptr) memcpy(copy, units, size);
  return copy;
}

bool StringUtils::Equals(const std::string& text, const char* cText) { return text == cText; }

bool StringUtils::EndsWith(const std::string& text, const std::string& suffix) {
  return suffix.size() <= text.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

char16_t StringUtils::ToLower(char16_t unit) {
  if (unit <= kToLowerLowLast) return kToLowerLow[unit];
  if (unit >= kToLowerHighFirst) return kToLowerHigh[unit - kToLowerHighFirst];
  return unit;
}

namespace {

// Lenient UTF-8 to UTF-16 units over a NUL-terminated text: no validation, but a sequence cut short by
// the terminator stops there instead of reading past it.
class LenientUnits {
 public:
  explicit LenientUnits(const char* text) : m_Next(reinterpret_cast<const unsigned char*>(text)) {}

  static const int32_t kEnd = -1;

  // A UTF-16 unit, or kEnd. A cut sequence can decode to 0, which is not the end.
  int32_t Next() {
    if (m_PendingLow != 0) {
      const char16_t low = m_PendingLow;
      m_PendingLow = 0;
      return low;
    }
    const unsigned lead = *m_Next;
    if (lead == 0) return kEnd;
    ++m_Next;
    int trailing = 0;
    uint32_t cp = lead;
    if (lead >= 0xF0 && lead <= 0xF7) {
      trailing = 3;
      cp = lead & 0x07;
    } else if (lead >= 0xE0) {
      trailing = lead <= 0xEF ? 2 : 0;
      cp = lead <= 0xEF ? (lead & 0x0F) : lead;
    } else if (lead >= 0xC0) {
      trailing = 1;
      cp = lead & 0x1F;
    }
    for (int i = 0; i < trailing && *m_Next != 0; ++i) cp = (cp << 6) | (*m_Next++ & 0x3F);
    if (cp > 0xFFFF) {
      m_PendingLow = static_cast<char16_t>((cp & 0x3FF) | 0xDC00);
      return (cp >> 10) + 0xD7C0;
    }
    return static_cast<int32_t>(cp);
  }

 private:
  const unsigned char* m_Next;
  char16_t m_PendingLow = 0;
};

}  // namespace

bool StringUtils::EqualsIgnoringCase(const char* a, const char* b) {
  LenientUnits left(a), right(b);
  for (;;) {
    const int32_t l = left.Next();
    const int32_t r = right.Next();
    if (l == LenientUnits::kEnd || r == LenientUnits::kEnd) return l == r;
    if (ToLower(static_cast<char16_t>(l)) != ToLower(static_cast<char16_t>(r))) return false;
  }
}

namespace {

// Greedy matching with one remembered star: when a literal run fails, only the latest star needs to
// take one more byte, because any match found by stretching an earlier star is also found by stretching
// the latest one. Each restart moves the star's start one byte on, so the work is bounded by the text
// length times the pattern length, never by the combinations of stars (trying every split took
// exponential time on patterns from managed callers such as "*a*a*a*a*a*a*a*a*b").
bool MatchFrom(const char* text, const char* pattern) {
  const char* starPattern = nullptr;  // the pattern just after the latest star
  const char* starText = nullptr;     // where the text stood when that star last started matching
  while (*text != 0) {
    if (*pattern == '*') {
      while (*pattern == '*') ++pattern;
      if (*pattern == 0) return true;
      starPattern = pattern;
      starText = text;
      continue;
    }
    if (*pattern != 0 && (*pattern == '?' || *pattern == *text)) {
      ++pattern;
      ++text;
      continue;
    }
    if (starPattern == nullptr) return false;
    pattern = starPattern;
    text = ++starText;
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

}  // namespace

bool StringUtils::MatchWildcard(const std::string& text, const std::string& pattern) {
  return MatchFrom(text.c_str(), pattern.c_str());
}

std::string StringUtils::CollapseAsterisks(const std::string& pattern) {
  std::string result;
  result.reserve(pattern.size());
  for (char c : pattern) {
    if (c == '*' && !result.empty() && result.back() == '*') continue;
    result.push_back(c);
  }
  return result;
}

}  // namespace utils
}  // namespace travik
