#include "Runtime/Foundation/Utilities/NumberFormatting.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>

long ParseLong(const char* text) { return std::atol(text); }

EngineString IntToString(int value) {
  char buffer[255];
  const int written = std::snprintf(buffer, sizeof(buffer), "%i", value);
  assert(written > 0 && written < static_cast<int>(sizeof(buffer)));
  return EngineString(buffer, static_cast<size_t>(written));
}

float SimpleStringToFloat(const char* text, int* consumed) {
  assert(text != nullptr);
  const char* p = text;
  double sign = 1.0;
  if (*p == '+' || *p == '-') {
    if (*p == '-') sign = -1.0;
    ++p;
  }
  bool sawDigit = false;
  double value = 0.0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10.0 + (*p - '0');
    sawDigit = true;
    ++p;
  }
  if (*p == '.') {
    ++p;
    double weight = 1.0;
    while (*p >= '0' && *p <= '9') {
      weight *= 0.1;
      value += (*p - '0') * weight;
      sawDigit = true;
      ++p;
    }
  }
  if (!sawDigit) {
    // A lone sign or '.' is no number; claiming it was read would let a caller step over garbage.
    if (consumed) *consumed = 0;
    return 0.0f;
  }
  if (consumed) *consumed = static_cast<int>(p - text);
  return static_cast<float>(sign * value);
}

void BytesToHexString(const void* bytes, size_t count, char* out) {
  static const char kDigits[] = "0123456789abcdef";
  const unsigned char* in = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < count; ++i) {
    out[2 * i] = kDigits[in[i] >> 4];
    out[2 * i + 1] = kDigits[in[i] & 15];
  }
}

EngineString BytesToHexString(const void* bytes, size_t count) {
  EngineString result(count * 2, '\0');
  BytesToHexString(bytes, count, result.data());
  return result;
}

namespace {
// Hex digit value for 0-9, a-f and A-F; other characters give whatever the arithmetic gives, masked to
// a nibble so that a bad digit can never spill into its neighbour.
inline unsigned HexNibble(char c) {
  const unsigned u = static_cast<unsigned char>(c);
  if (u >= 'a') return (u - 'a' + 10) & 15;
  if (u >= 'A') return (u - 'A' + 10) & 15;
  return (u - '0') & 15;
}
}  // namespace

void HexStringToBytes(const char* text, size_t count, void* out) {
  unsigned char* bytes = static_cast<unsigned char*>(out);
  for (size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<unsigned char>((HexNibble(text[2 * i]) << 4) | HexNibble(text[2 * i + 1]));
}

namespace {
unsigned ReleaseTypeCode(char type) {
  switch (type) {
    case 'd': case 'D': return 2;
    case 'a': case 'A': return 4;
    case 'b': case 'B': return 6;
    case 'f': case 'F': case 'r': case 'R': return 8;
    // 'z' marks this engine's own patch builds ("5.3.5z7" packs to 0x535A007): they rank with 'p', so a
    // patched engine never looks older than the release it patches.
    case 'p': case 'P': case 'z': case 'Z': return 10;
    default: return 0;
  }
}
inline int DigitOf(char c) { return c - '0'; }
inline uint32_t Nibble(int value) { return static_cast<uint32_t>(value) & 15u; }
}  // namespace

uint32_t VersionStringToNumber(std::string_view version) {
  const size_t n = version.size();
  if (n == 0) return 0;
  size_t i = 0;
  int major = DigitOf(version[i++]);
  // Only '0' to '8' extend the major: "19.1" reads as major 1, so two-digit majors ending in 9 are
  // not supported.
  if (i < n && version[i] >= '0' && version[i] <= '8') major = major * 10 + DigitOf(version[i++]);
  int minor = 0;
  int fix = 0;
  char type = 'r';
  int number = 0;
  bool ended = false;
  if (i < n && version[i] == '.') {
    if (++i < n) minor = DigitOf(version[i++]);
    else ended = true;
  }
  if (!ended && i < n && version[i] == '.') {
    if (++i < n) fix = DigitOf(version[i++]);
    else ended = true;
  }
  if (!ended && i < n) {
    type = version[i++];
    for (int digits = 0; digits < 3 && i < n && version[i] >= '0' && version[i] <= '9'; ++digits)
      number = number * 10 + DigitOf(version[i++]);
  }
  // Unvalidated characters can make the fields negative or large; each is cut to its nibble.
  return Nibble(major / 10) << 28 | Nibble(major % 10) << 24 | Nibble(minor % 10) << 20 |
         Nibble(fix % 10) << 16 | ReleaseTypeCode(type) << 12 | Nibble(number / 100 % 10) << 8 |
         Nibble(number / 10 % 10) << 4 | Nibble(number % 10);
}
