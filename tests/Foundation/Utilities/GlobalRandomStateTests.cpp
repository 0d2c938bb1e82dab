#include <gtest/gtest.h>

#include "Runtime/Foundation/Utilities/GlobalRandomState.h"

namespace {

// Expected words computed apart with Python; seed 0 is 0, 1, 1812433254, 1812433254 * 1812433253 + 1.
TEST(GlobalRandomStateTest, SeedingFollowsTheMultiplierChain) {
  struct Case {
    uint32_t seed, x, y, z, w;
  };
  const Case cases[] = {
      {0, 0, 1, 1812433254u, 0x714ACB3Fu},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0x93F8769Cu, 0x66C4478Du, 0x0695AFA2u},
      {1234567890u, 0x499602D2u, 0xFB6F7EDBu, 0xB9DD3F68u, 0x5710AC09u},
  };
  for (const Case& c : cases) {
    GlobalRandomState state = {};
    SeedGlobalRandomState(state, c.seed);
    EXPECT_EQ(state.x, c.x) << c.seed;
    EXPECT_EQ(state.y, c.y) << c.seed;
    EXPECT_EQ(state.z, c.z) << c.seed;
    EXPECT_EQ(state.w, c.w) << c.seed;
  }
}

TEST(GlobalRandomStateTest, SeededAtProgramLoad) {
  const GlobalRandomState& state = GetGlobalRandomState();
  // Whatever the time was, the words form the chain from x; an unseeded state would be all zero.
  EXPECT_EQ(state.y, state.x * 1812433253u + 1u);
  EXPECT_EQ(state.z, state.y * 1812433253u + 1u);
  EXPECT_EQ(state.w, state.z * 1812433253u + 1u);
}

}  // namespace
