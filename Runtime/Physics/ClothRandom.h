#pragma once
// The one random generator all cloths share for their random acceleration: an xorshift128 state of four
// words, x = 1 and each following word the one before times 1812433253 plus 1. Main thread only.
#include <cstdint>

struct ClothRandom {
  uint32_t x, y, z, w;
  // The starting state.
  static ClothRandom Seeded();
  uint32_t Next();
  // A draw's low 23 bits as a number in [0, 1).
  float NextUnit() { return static_cast<float>(Next() & 0x7FFFFFu) * 1.1920929e-7f; }
};

// The state every cloth draws from.
ClothRandom& GetClothRandom();
