/*
 * Converts between 32-bit floats and 16-bit halves on their raw bit patterns. Both tables are
 * computed at compile time: half to float is a single lookup, while float to half uses the
 * exponent table for the common range and explicit code for subnormals, overflow, infinity and
 * NaN.
 */
#include "Runtime/GfxDevice/TextureFormats/HalfConversion.h"

#include <array>
#include <cstring>

namespace {

constexpr uint32_t HalfToFloatSlow(uint32_t h) {
  const uint32_t sign = (h & 0x8000u) << 16;
  const uint32_t exponent = (h >> 10) & 0x1F;
  uint32_t mantissa = h & 0x3FF;
  if (exponent == 0) {
    if (mantissa == 0) return sign;
    // Half 0x0001 is 2^-24: ten shifts bring its bit up to 0x400 and lower e from 113 to 103,
    // which is 127 - 24.
    int e = 113;  // renormalise a subnormal half
    while ((mantissa & 0x400) == 0) {
      mantissa <<= 1;
      --e;
    }
    return sign | (static_cast<uint32_t>(e) << 23) | ((mantissa & 0x3FF) << 13);
  }
  if (exponent == 31) return sign | 0x7F800000u | (mantissa << 13);
  return sign | ((exponent + 112) << 23) | (mantissa << 13);
}

struct HalfTables {
  std::array<uint32_t, 65536> halfToFloat{};
  std::array<uint16_t, 512> exponent{};
};

constexpr HalfTables BuildTables() {
  HalfTables t;
  for (uint32_t h = 0; h < 65536; ++h) t.halfToFloat[h] = HalfToFloatSlow(h);
  for (uint32_t i = 0; i < 512; ++i) {
    const uint32_t e = i & 0xFF;
    const uint16_t sign = (i & 0x100) ? 0x8000 : 0;
    // Float exponents 113..141 become 1..29. 142 is left out because rounding there can carry into
    // infinity, which the slow path has to detect.
    t.exponent[i] = (e >= 113 && e <= 141) ? static_cast<uint16_t>(sign | ((e - 112) << 10)) : 0;
  }
  return t;
}

// Constant data: there is nothing to build at start-up and nothing any thread could see half-built.
constexpr HalfTables kTables = BuildTables();

// The volatile forces the squaring to happen at run time, so that a real floating-point overflow
// takes place.
void RaiseOverflow() {
  volatile float f = 1e10f;
  for (int i = 0; i < 10; ++i) f = f * f;
}

}  // namespace

const uint16_t* GetHalfExponentTable() { return kTables.exponent.data(); }

uint16_t FloatBitsToHalf(uint32_t b) {
  // Negative zero ends here too and loses its sign.
  if ((b & 0x7FFFFFFFu) == 0) return 0;
  const uint32_t m = b & 0x7FFFFF;
  // The sum lets a rounded mantissa carry into the exponent: 0x7FFFFF rounds to 0x400, which moves
  // the result to the next power of two.
  if (const uint16_t t = kTables.exponent[b >> 23]; t != 0) return static_cast<uint16_t>(t + ((m + 0x1000) >> 13));
  const uint16_t s = static_cast<uint16_t>((b >> 16) & 0x8000);
  const int E = static_cast<int>((b >> 23) & 0xFF);
  if (E <= 112) {
    if (E < 102) return 0;
    // At E = 102 the shift is 11, so the implicit bit lands on 0x1000 and rounds up to the
    // smallest subnormal.
    uint32_t mm = (m | 0x800000) >> (113 - E);
    if (mm & 0x1000) mm += 0x2000;
    return static_cast<uint16_t>(s | (mm >> 13));
  }
  if (E == 255) {
    uint16_t h = static_cast<uint16_t>(s | 0x7C00 | (m >> 13));
    // A NaN whose payload lies below the half's mantissa bits stays a NaN rather than becoming infinity.
    if (m != 0 && (m >> 13) == 0) h |= 1;
    return h;
  }
  uint32_t mm = m;
  int exponent = E - 112;
  if (mm & 0x1000) {
    mm += 0x2000;
    if (mm & 0x800000) {
      mm = 0;
      ++exponent;
    }
  }
  if (exponent >= 31) {
    RaiseOverflow();
    return static_cast<uint16_t>(s | 0x7C00);
  }
  return static_cast<uint16_t>(s | (exponent << 10) | (mm >> 13));
}

uint32_t HalfToFloatBits(uint16_t half) { return kTables.halfToFloat[half]; }

uint16_t FloatToHalf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return FloatBitsToHalf(bits);
}

float HalfToFloat(uint16_t half) {
  const uint32_t bits = kTables.halfToFloat[half];
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
