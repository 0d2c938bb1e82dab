#pragma once
// Robert Jenkins' six-step 32-bit integer hash. It spreads every input bit over the whole word, so
// tables indexed by the low bits (the instance-ID map masks by its power-of-two bucket count) stay
// even for keys that differ only in their high bits or step by 2.
#include <cstdint>

constexpr uint32_t IntegerHash32(uint32_t a) {
  a = (a + 0x7ed55d16u) + (a << 12);
  a = (a ^ 0xc761c23cu) ^ (a >> 19);
  a = (a + 0x165667b1u) + (a << 5);
  a = (a + 0xd3a2646cu) ^ (a << 9);
  a = (a + 0xfd7046c5u) + (a << 3);
  a = (a ^ 0xb55a4f09u) ^ (a >> 16);
  return a;
}
