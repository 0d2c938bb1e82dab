/*
 * Writes a hash, or four words laid out in memory as one, as hex text.
 */
#include "Runtime/Foundation/Utilities/Hash128.h"

#include <cstring>

EngineString Hash128ToString(const Hash128& hash) {
  static const char kDigits[] = "0123456789abcdef";
  EngineString text(32, '0');
  for (int i = 0; i < 16; ++i) {
    // High nibble first: byte 0x4F becomes '4', then 'f'.
    text[2 * i] = kDigits[hash.bytes[i] >> 4];
    text[2 * i + 1] = kDigits[hash.bytes[i] & 15];
  }
  return text;
}

EngineString Hash128FromInts(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  const uint32_t words[4] = {a, b, c, d};
  Hash128 hash;
  std::memcpy(hash.bytes, words, sizeof(words));
  return Hash128ToString(hash);
}
