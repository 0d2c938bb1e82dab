#pragma once
// The state of the engine's process-wide xorshift128 generator, read and advanced by the script API's
// random functions. Seeded once from the wall-clock time when the program loads.
#include <cstdint>

struct GlobalRandomState {
  uint32_t x;
  uint32_t y;
  uint32_t z;
  uint32_t w;
};

GlobalRandomState& GetGlobalRandomState();

// x = seed and each further word = 1812433253 * previous + 1 (modulo 2^32).
void SeedGlobalRandomState(GlobalRandomState& state, uint32_t seed);
