#include "Runtime/Foundation/Math/HalfFloat.h"

#include <cassert>
#include <cstring>

void BuildHalfFloatTables(HalfFloatTables& tables) {
  for (int i = 0; i < 256; ++i) {
    const int e = i - 127;
    uint16_t base;
    uint8_t shift;
    if (e < -24) {
      // Below half the smallest half subnormal: signed zero.
      base = 0;
      shift = 24;
    } else if (e < -14) {
      // Half subnormals: the implicit bit moves into the mantissa.
      base = static_cast<uint16_t>(0x0400 >> (-e - 14));
      shift = static_cast<uint8_t>(-e - 1);
    } else if (e <= 15) {
      base = static_cast<uint16_t>((e + 15) << 10);
      shift = 13;
    } else if (i < 255) {
      // Too large for a half: infinity.
      base = 0x7C00;
      shift = 24;
    } else {
      // Infinity and NaN; a NaN keeps the top bits of its payload.
      base = 0x7C00;
      shift = 13;
    }
    tables.base[i] = base;
    tables.shift[i] = shift;
  }
  tables.built = 1;
}

uint16_t FloatToHalf(const HalfFloatTables& tables, float f) {
  assert(tables.built != 0);
  uint32_t u;
  std::memcpy(&u, &f, sizeof(u));
  const uint32_t e = (u >> 23) & 255;
  const uint32_t mantissa = u & 0x7FFFFF;
  uint32_t half = tables.base[e] | ((u >> 16) & 0x8000) | (mantissa >> (tables.shift[e] & 31));
  // A NaN whose payload lies only in the bits the shift drops would come out as infinity. Keep it a
  // NaN with the lowest mantissa bit; its quiet bit was clear, so it stays signalling as it was.
  if (e == 255 && mantissa != 0 && (half & 0x03FF) == 0) half |= 1;
  return static_cast<uint16_t>(half);
}

const HalfFloatTables& GetHalfFloatTables() {
  static const HalfFloatTables tables = [] {
    HalfFloatTables t;
    BuildHalfFloatTables(t);
    return t;
  }();
  return tables;
}
