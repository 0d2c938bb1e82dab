/*
 * Holds the single generator state and seeds it during static initialisation; it is handed out by
 * reference without a lock.
 */
#include "Runtime/Foundation/Utilities/GlobalRandomState.h"

#include <ctime>

namespace {

constinit GlobalRandomState gGlobalRandomState = {};

struct SeedAtProgramLoad {
  SeedAtProgramLoad() {
    // Seconds truncated to 32 bits: only the variation between runs matters.
    SeedGlobalRandomState(gGlobalRandomState, static_cast<uint32_t>(std::time(nullptr)));
  }
};
SeedAtProgramLoad gSeedAtProgramLoad;

}  // namespace

GlobalRandomState& GetGlobalRandomState() { return gGlobalRandomState; }

void SeedGlobalRandomState(GlobalRandomState& state, uint32_t seed) {
  constexpr uint32_t kMultiplier = 1812433253u;
  state.x = seed;
  // Adding 1 keeps seed 0 from producing the all-zero state, which xorshift can never leave: x = 0
  // gives y = 1.
  state.y = state.x * kMultiplier + 1u;
  state.z = state.y * kMultiplier + 1u;
  state.w = state.z * kMultiplier + 1u;
}
