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

// For tables whose keys mostly come in runs (instance IDs handed out 2 apart, local IDs 1 apart): the
// keys of a run of eight share one group of eight neighbouring buckets, so walking a run touches a few
// cache lines instead of one per key, while the groups themselves are spread by the full hash. step is
// the usual distance between neighbouring keys (a power of two).
template <uint32_t kStepShift>
constexpr uint32_t RunIntegerHash32(uint32_t key) {
  const uint32_t slot = key >> kStepShift;
  return (IntegerHash32(slot >> 3) << 3) | (slot & 7u);
}
