#pragma once
// UTF-16 text for the font and GUI code. The buffer is either owned (allocated under label
// UTF16String and freed with the object) or borrowed from elsewhere and never freed here.
#include <cstdint>
#include <string_view>

#include "Runtime/Foundation/Utilities/UnicodeConversion.h"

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
