#pragma once
// UTF-16 text for the font and GUI code. The buffer is either owned (allocated under label
// UTF16String and freed with the object) or borrowed from elsewhere and never freed here.
#include <cstddef>
#include <cstdint>
#include <string_view>

using UTF16 = uint16_t;

// Converts UTF-8 to UTF-16 code units. out must hold utf8Length units, which always suffices: every
// code point takes at least as many UTF-8 bytes as UTF-16 units. outLength receives the units
// written. Malformed input (stray continuation bytes, overlong or truncated sequences, encoded
// surrogates, values above U+10FFFF) becomes U+FFFD, one for each longest start of a valid sequence
// (the usual substitution practice), and the result is false.
bool ConvertUTF8toUTF16(const char* utf8, size_t utf8Length, UTF16* out, int& outLength);

class UTF16String {
 public:
  UTF16String() = default;
  // An empty text gives a null, non-owning string.
  explicit UTF16String(std::string_view utf8);
  UTF16String(const UTF16String& other);
  UTF16String& operator=(const UTF16String& other);
  ~UTF16String();

  UTF16* data = nullptr;
  int32_t length = 0;  // code units
  bool owns = false;

 private:
  void Release();
  void CopyFrom(const UTF16* units, int32_t count);
};
