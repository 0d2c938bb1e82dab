#include "Runtime/Foundation/Utilities/StringUtility.h"

#include <cassert>
#include <cstring>

namespace {
inline unsigned FoldAsciiUpper(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

inline unsigned ByteAt(std::string_view s, size_t i) {
  return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u;
}
}  // namespace

bool BeginsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

bool EndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength) {
  if (suffixLength > length) return false;
  return suffixLength == 0 || std::memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

bool EndsWithCaseInsensitive(const char* text, size_t length, const char* suffix, size_t suffixLength) {
  if (suffixLength > length) return false;
  return CompareCaseInsensitive(std::string_view(text + length - suffixLength, suffixLength),
                                std::string_view(suffix, suffixLength)) == 0;
}

int CompareCaseInsensitive(std::string_view a, std::string_view b) {
  const size_t n = a.size() > b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned ca = FoldAsciiUpper(static_cast<unsigned char>(ByteAt(a, i)));
    const unsigned cb = FoldAsciiUpper(static_cast<unsigned char>(ByteAt(b, i)));
    if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
  }
  return 0;
}

int CompareStrings(std::string_view a, std::string_view b) {
  const size_t n = a.size() > b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned ca = ByteAt(a, i);
    const unsigned cb = ByteAt(b, i);
    if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
  }
  return 0;
}

EngineString Trim(std::string_view text, std::string_view set) {
  const size_t first = text.find_first_not_of(set);
  if (first == std::string_view::npos) return EngineString();
  const size_t last = text.find_last_not_of(set);
  return EngineString(text.substr(first, last - first + 1));
}

dynamic_array<EngineString> SplitString(const char* text, size_t length, char separator) {
  assert(text != nullptr || length == 0);
  dynamic_array<EngineString> pieces;
  SplitStringMax(std::string_view(text, length), separator, pieces, 0);
  return pieces;
}

void SplitStringMax(std::string_view text, char separator, dynamic_array<EngineString>& out, size_t maxParts) {
  if (maxParts == 1) {
    if (!text.empty()) out.emplace_back(text);
    return;
  }
  size_t taken = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    pos = text.find_first_not_of(separator, pos);
    if (pos == std::string_view::npos) return;
    if (maxParts != 0 && taken + 1 == maxParts) {
      out.emplace_back(text.substr(pos));
      return;
    }
    size_t end = text.find(separator, pos);
    if (end == std::string_view::npos) end = text.size();
    out.emplace_back(text.substr(pos, end - pos));
    ++taken;
    pos = end;
  }
}

EngineString ConcatCStrings(const char* a, const char* b) {
  assert(a != nullptr && b != nullptr);
  return ConcatStringAndCString(a, b);
}

EngineString ConcatStringAndCString(std::string_view text, const char* suffix) {
  assert(suffix != nullptr);
  const size_t suffixLength = std::strlen(suffix);
  EngineString result;
  result.reserve(text.size() + suffixLength);
  result.append(text);
  result.append(suffix, suffixLength);
  return result;
}

TempString JoinWithSeparator(const TempString& a, std::string_view separator, const TempString& b) {
  TempString result;
  const bool both = !a.empty() && !b.empty();
  result.reserve(a.size() + (both ? separator.size() : 0) + b.size());
  result.append(a.view());
  if (both) result.append(separator);
  result.append(b.view());
  return result;
}
