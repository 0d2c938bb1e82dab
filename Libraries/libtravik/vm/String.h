#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace vm {

// Managed strings: UTF-16 units after a 32-bit length, then one 0 unit not counted. Every call makes a
// new string: there is no interning and no shared empty string at this level.
class String {
 public:
  // NUL-terminated UTF-8; both are NewLen of the measured text.
  static TravikString* New(const char* utf8);
  static TravikString* NewUtf8(const char* utf8);
  // Input that is not well-formed UTF-8 (an encoded surrogate included) gives an empty string, no error.
  static TravikString* NewLen(const char* utf8, uint32_t length);
  // `length` units, all 0, and the terminator; a negative or unrepresentable length raises
  // System.OutOfMemoryException.
  static TravikString* NewSize(int32_t length);
  static TravikString* NewUtf16(const char16_t* units, int32_t length);
  static int32_t GetLength(TravikString* string) { return string->length; }
  static char16_t* GetChars(TravikString* string) { return TravikStringChars(string); }
  // hash * 31 + unit over the units, wrapping in 32 bits.
  static uint32_t GetHash(TravikString* string);
};

}  // namespace vm
}  // namespace travik
