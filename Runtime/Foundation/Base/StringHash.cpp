/*
 * Hashes text byte by byte with xor and multiply, then scrambles the result with shifts and adds.
 */
#include "Runtime/Foundation/Base/StringHash.h"

#include <cassert>

uint32_t HashStringToUInt32(const char* text) {
  assert(text != nullptr);
  uint32_t h = 2166136261u;
  for (const signed char* p = reinterpret_cast<const signed char*>(text); *p != 0; ++p)
    h = (h ^ static_cast<uint32_t>(static_cast<int32_t>(*p))) * 16777619u;
  // Empty text skips the loop but still passes through these steps.
  h += h << 13;
  h ^= h >> 7;
  h += h << 3;
  h ^= h >> 17;
  h += h << 5;
  return h;
}
