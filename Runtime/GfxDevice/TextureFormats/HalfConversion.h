#pragma once
// The float/half conversions every half pixel format uses. Float to half rounds to nearest with ties
// away from zero, carries into infinity at 65520, and flushes magnitudes below 2^-25 to positive zero;
// half to float is exact. Both run on constant tables, so any thread may call them at any time.
// (The foundation's FloatToHalf truncates and is kept for the code that stores its tables.)
#include <cstdint>

uint16_t FloatBitsToHalf(uint32_t floatBits);
uint32_t HalfToFloatBits(uint16_t half);

uint16_t FloatToHalf(float value);
float HalfToFloat(uint16_t half);

// The exponent table: entry (floatBits >> 23) holds the half's sign and exponent for biased float
// exponents 113..141, 0 elsewhere.
const uint16_t* GetHalfExponentTable();
