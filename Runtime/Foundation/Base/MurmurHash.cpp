/*
 * Hashes a byte range by mixing whole words, then the leftover bytes, then a closing
 * shift-and-multiply scramble. The two functions share no state and take the length in at opposite
 * ends: the 32-bit one mixes it last, the 64-bit one folds it into the starting value. Changing a
 * constant or the order of steps changes the hashes of existing keys.
 */
#include "Runtime/Foundation/Base/MurmurHash.h"

#include <cstring>

namespace {

constexpr uint32_t kM32 = 0x5BD1E995u;
constexpr int kR32 = 24;
constexpr uint64_t kM64 = 0xC6A4A7935BD1E995ull;
constexpr int kR64 = 47;

inline void Mix32(uint32_t& h, uint32_t k) {
  k *= kM32;
  k ^= k >> kR32;
  k *= kM32;
  h *= kM32;
  h ^= k;
}

}  // namespace

uint32_t MurmurHash2A(const void* key, size_t length, uint32_t seed) {
  const uint8_t* p = static_cast<const uint8_t*>(key);
  const uint32_t lengthWord = static_cast<uint32_t>(length);
  uint32_t h = seed;

  for (; length >= 4; p += 4, length -= 4) {
    uint32_t k;
    std::memcpy(&k, p, 4);  // unaligned callers are common (names inside larger buffers)
    Mix32(h, k);
  }

  // Unlike plain MurmurHash2 the tail and the length are mixed as whole words, which is what lets
  // the variant be computed incrementally.
  uint32_t tail = 0;
  // Zero to three bytes are left; the bytes 61 62 63 give the tail 0x636261.
  switch (length) {
    case 3: tail ^= static_cast<uint32_t>(p[2]) << 16; [[fallthrough]];
    case 2: tail ^= static_cast<uint32_t>(p[1]) << 8; [[fallthrough]];
    case 1: tail ^= p[0]; break;
    default: break;
  }
  // Mixed even when tail is 0, because h is still multiplied.
  Mix32(h, tail);
  Mix32(h, lengthWord);

  h ^= h >> 13;
  h *= kM32;
  h ^= h >> 15;
  return h;
}

uint64_t MurmurHash64A(const void* key, size_t length, uint64_t seed) {
  const uint8_t* p = static_cast<const uint8_t*>(key);
  uint64_t h = seed ^ (static_cast<uint64_t>(length) * kM64);

  for (const uint8_t* end = p + (length / 8) * 8; p < end; p += 8) {
    uint64_t k;
    std::memcpy(&k, p, 8);
    k *= kM64;
    k ^= k >> kR64;
    k *= kM64;
    h ^= k;
    h *= kM64;
  }

  switch (length & 7) {
    case 7: h ^= static_cast<uint64_t>(p[6]) << 48; [[fallthrough]];
    case 6: h ^= static_cast<uint64_t>(p[5]) << 40; [[fallthrough]];
    case 5: h ^= static_cast<uint64_t>(p[4]) << 32; [[fallthrough]];
    case 4: h ^= static_cast<uint64_t>(p[3]) << 24; [[fallthrough]];
    case 3: h ^= static_cast<uint64_t>(p[2]) << 16; [[fallthrough]];
    case 2: h ^= static_cast<uint64_t>(p[1]) << 8; [[fallthrough]];
    // The multiply sits in the last case, so it runs once for a non-empty tail and not at all when
    // the length is a multiple of 8.
    case 1:
      h ^= p[0];
      h *= kM64;
      break;
    default: break;
  }

  h ^= h >> kR64;
  h *= kM64;
  h ^= h >> kR64;
  return h;
}
