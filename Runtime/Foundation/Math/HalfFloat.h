#pragma once
// Single to half precision conversion through two 256-entry tables indexed by the float's biased
// exponent. The conversion truncates toward zero (dropped mantissa bits are not rounded), overflows to
// infinity and flushes values below the smallest half subnormal to signed zero. The tables are shared
// with code that reads them as raw bytes, so their layout is fixed.
#include <cstddef>
#include <cstdint>

struct HalfFloatTables {
  uint16_t base[256];  // exponent and implicit-bit part of the half, by biased float exponent
  uint8_t shift[256];  // right shift that brings the float mantissa onto the half mantissa
  uint8_t built;       // non-zero once BuildHalfFloatTables has filled the tables
};

static_assert(offsetof(HalfFloatTables, base) == 0, "base is read at byte 0");
static_assert(offsetof(HalfFloatTables, shift) == 512, "shift is read at byte 512");
static_assert(offsetof(HalfFloatTables, built) == 768, "built is read at byte 768");

// Fills base and shift for every exponent and sets built to 1.
void BuildHalfFloatTables(HalfFloatTables& tables);

// The half bits of f. Tables must be built. A NaN always stays a NaN, with its sign and the top ten
// bits of its payload.
uint16_t FloatToHalf(const HalfFloatTables& tables, float f);

// Tables for the whole process, built on the first call; safe to call from any thread.
const HalfFloatTables& GetHalfFloatTables();
