/*
 * Produces a 128-bit hash from two 64-bit seeds, choosing one of two algorithms by length. Inputs
 * under 192 bytes run through a four-word state in 32-byte steps; longer ones run through a
 * twelve-word state in 96-byte blocks, and a padded last block closes the hash. Both paths read
 * the seeds from hash1 and hash2 and overwrite them with the result, so a caller must set them
 * again before each independent hash. Nothing is kept between calls.
 */
#include "Runtime/Foundation/Base/SpookyHash.h"

#include <cstring>

namespace {

// Any odd constant with a balanced bit pattern works; this is the one the published hash fixes.
constexpr uint64_t kConst = 0xDEADBEEFDEADBEEFull;
constexpr size_t kNumVars = 12;
constexpr size_t kBlockSize = kNumVars * 8;

// k must stay within 1 to 63: at 0 the right shift would be by 64, which is undefined.
inline uint64_t Rot64(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// Callers hash from any address, so words are assembled byte-wise rather than loaded in place.
inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

struct LongState {
  uint64_t s[kNumVars];
};

// Rounds run in place and in order, each reading words that earlier ones changed. Indices wrap
// around the state: round 11 also touches words 1, 9, 10 and 0.
inline void Mix(const uint64_t* data, uint64_t* s) {
  // Each round folds one data word into the state and spreads it over three neighbours.
  static constexpr int kRot[kNumVars] = {11, 32, 43, 31, 17, 28, 39, 57, 55, 54, 22, 46};
  for (size_t i = 0; i < kNumVars; ++i) {
    s[i] += data[i];
    s[(i + 2) % kNumVars] ^= s[(i + 10) % kNumVars];
    s[(i + 11) % kNumVars] ^= s[i];
    s[i] = Rot64(s[i], kRot[i]);
    s[(i + 11) % kNumVars] += s[(i + 1) % kNumVars];
  }
}

inline void EndPartial(uint64_t* h) {
  static constexpr int kRot[kNumVars] = {44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54};
  for (size_t i = 0; i < kNumVars; ++i) {
    h[(i + 11) % kNumVars] += h[(i + 1) % kNumVars];
    h[(i + 2) % kNumVars] ^= h[(i + 11) % kNumVars];
    h[(i + 1) % kNumVars] = Rot64(h[(i + 1) % kNumVars], kRot[i]);
  }
}

// Adds the last block without Mix, then makes three passes over the state, because only h[0] and
// h[1] are returned and the other words have to reach them.
inline void End(const uint64_t* data, uint64_t* h) {
  for (size_t i = 0; i < kNumVars; ++i) h[i] += data[i];
  EndPartial(h);
  EndPartial(h);
  EndPartial(h);
}

// Each step rotates one word, adds the next word to it and xors the sum into the word two places
// on.
inline void ShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3) {
  h2 = Rot64(h2, 50); h2 += h3; h0 ^= h2;
  h3 = Rot64(h3, 52); h3 += h0; h1 ^= h3;
  h0 = Rot64(h0, 30); h0 += h1; h2 ^= h0;
  h1 = Rot64(h1, 41); h1 += h2; h3 ^= h1;
  h2 = Rot64(h2, 54); h2 += h3; h0 ^= h2;
  h3 = Rot64(h3, 48); h3 += h0; h1 ^= h3;
  h0 = Rot64(h0, 38); h0 += h1; h2 ^= h0;
  h1 = Rot64(h1, 37); h1 += h2; h3 ^= h1;
  h2 = Rot64(h2, 62); h2 += h3; h0 ^= h2;
  h3 = Rot64(h3, 34); h3 += h0; h1 ^= h3;
  h0 = Rot64(h0, 5);  h0 += h1; h2 ^= h0;
  h1 = Rot64(h1, 36); h1 += h2; h3 ^= h1;
}

// Each step xors one word into the next, rotates it and adds it. The last two steps update h0 and
// h1, the words the caller returns.
inline void ShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3) {
  h3 ^= h2; h2 = Rot64(h2, 15); h3 += h2;
  h0 ^= h3; h3 = Rot64(h3, 52); h0 += h3;
  h1 ^= h0; h0 = Rot64(h0, 26); h1 += h0;
  h2 ^= h1; h1 = Rot64(h1, 51); h2 += h1;
  h3 ^= h2; h2 = Rot64(h2, 28); h3 += h2;
  h0 ^= h3; h3 = Rot64(h3, 9);  h0 += h3;
  h1 ^= h0; h0 = Rot64(h0, 47); h1 += h0;
  h2 ^= h1; h1 = Rot64(h1, 54); h2 += h1;
  h3 ^= h2; h2 = Rot64(h2, 32); h3 += h2;
  h0 ^= h3; h3 = Rot64(h3, 25); h0 += h3;
  h1 ^= h0; h0 = Rot64(h0, 63); h1 += h0;
}

}  // namespace

// The seeds start a and b, the constant starts c and d. Each 32-byte step adds its first half to c
// and d before mixing and its second half to a and b after it.
void SpookyHash::Short(const uint8_t* p, size_t length, uint64_t* hash1, uint64_t* hash2) {
  size_t remainder = length % 32;
  uint64_t a = *hash1, b = *hash2, c = kConst, d = kConst;

  // A length of 50 gives 32 bytes to the loop and 16 to the block after it, leaving 2 for the
  // switch.
  if (length > 15) {
    for (const uint8_t* end = p + (length / 32) * 32; p < end; p += 32) {
      c += Load64(p);
      d += Load64(p + 8);
      ShortMix(a, b, c, d);
      a += Load64(p + 16);
      b += Load64(p + 24);
    }
    if (remainder >= 16) {
      c += Load64(p);
      d += Load64(p + 8);
      ShortMix(a, b, c, d);
      p += 16;
      remainder -= 16;
    }
  }

  // The length goes into the top byte so that inputs differing only by trailing zeros differ.
  d += static_cast<uint64_t>(length) << 56;
  // Whole-word loads end each group, so the byte cases above them fill only the bits the loads
  // leave free. With 13 bytes left, byte 12 goes to bits 32 to 39 of d, bytes 8 to 11 below it,
  // and bytes 0 to 7 into c.
  switch (remainder) {
    case 15: d += static_cast<uint64_t>(p[14]) << 48; [[fallthrough]];
    case 14: d += static_cast<uint64_t>(p[13]) << 40; [[fallthrough]];
    case 13: d += static_cast<uint64_t>(p[12]) << 32; [[fallthrough]];
    case 12: d += Load32(p + 8); c += Load64(p); break;
    case 11: d += static_cast<uint64_t>(p[10]) << 16; [[fallthrough]];
    case 10: d += static_cast<uint64_t>(p[9]) << 8; [[fallthrough]];
    case 9: d += p[8]; [[fallthrough]];
    case 8: c += Load64(p); break;
    case 7: c += static_cast<uint64_t>(p[6]) << 48; [[fallthrough]];
    case 6: c += static_cast<uint64_t>(p[5]) << 40; [[fallthrough]];
    case 5: c += static_cast<uint64_t>(p[4]) << 32; [[fallthrough]];
    case 4: c += Load32(p); break;
    case 3: c += static_cast<uint64_t>(p[2]) << 16; [[fallthrough]];
    case 2: c += static_cast<uint64_t>(p[1]) << 8; [[fallthrough]];
    case 1: c += p[0]; break;
    // Reached for an empty input and for lengths that are multiples of 16.
    case 0: c += kConst; d += kConst; break;
  }
  ShortEnd(a, b, c, d);
  *hash1 = a;
  *hash2 = b;
}

void SpookyHash::Hash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2) {
  const uint8_t* p = static_cast<const uint8_t*>(message);
  if (length < kBufferSize) {
    Short(p, length, hash1, hash2);
    return;
  }

  uint64_t h[kNumVars];
  // The two seeds and the constant repeat four times across the twelve words.
  h[0] = h[3] = h[6] = h[9] = *hash1;
  h[1] = h[4] = h[7] = h[10] = *hash2;
  h[2] = h[5] = h[8] = h[11] = kConst;

  uint64_t block[kNumVars];
  const uint8_t* end = p + (length / kBlockSize) * kBlockSize;
  for (; p < end; p += kBlockSize) {
    // Copied first because message may be unaligned, while Mix reads 64-bit words.
    std::memcpy(block, p, kBlockSize);
    Mix(block, h);
  }

  // The last partial block is zero-padded and its byte count stored in its final byte.
  const size_t remainder = length - (length / kBlockSize) * kBlockSize;
  std::memset(block, 0, kBlockSize);
  if (remainder) std::memcpy(block, end, remainder);
  // The remainder is at most 95, so data ends at index 94 and the count never overwrites it. A
  // length of 200 leaves 8 bytes after two blocks and stores 8 here.
  reinterpret_cast<uint8_t*>(block)[kBlockSize - 1] = static_cast<uint8_t>(remainder);
  End(block, h);
  *hash1 = h[0];
  *hash2 = h[1];
}
