#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace travik {
namespace utils {

typedef std::u16string UTF16String;

class StringUtils {
 public:
  // djb2 over the bytes of a NUL-terminated text.
  static uint64_t Hash(const char* text);

  static std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

  // NUL-terminated UTF-16 in, UTF-8 out.
  static std::string Utf16ToUtf8(const char16_t* units);
  // `count` units, NULs among them kept.
  static std::string Utf16ToUtf8(const char16_t* units, size_t count);
  // Strict: over-long forms, surrogates, code points above U+10FFFF and cut or stray sequences fail.
  static bool IsValidUtf8(const char* bytes, size_t length);
  static bool IsValidUtf8(const std::string& text) { return IsValidUtf8(text.data(), text.size()); }
  // Strict: any ill-formed sequence makes the whole result empty.
  static UTF16String Utf8ToUtf16(const char* bytes, size_t length);
  static UTF16String Utf8ToUtf16(const std::string& text) { return Utf8ToUtf16(text.data(), text.size()); }

  // Copies in Memory::Malloc storage; the caller frees them with Memory::Free.
  static char* StringDuplicate(const char* text);
  static char16_t* Utf16Duplicate(const char16_t* units, size_t length);

  static bool Equals(const std::string& text, const char* cText);
  static bool EndsWith(const std::string& text, const std::string& suffix);

  static char16_t ToLower(char16_t unit);
  // Both NUL-terminated UTF-8; compared unit by unit after lower-casing.
  static bool EqualsIgnoringCase(const char* a, const char* b);

  // Byte-wise and case-sensitive: "*" matches any run of bytes, "?" any one byte.
  static bool MatchWildcard(const std::string& text, const std::string& pattern);
  static std::string CollapseAsterisks(const std::string& pattern);
};

}  // namespace utils
}  // namespace travik
