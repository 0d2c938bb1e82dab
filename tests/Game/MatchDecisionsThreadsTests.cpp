// The stretch of computer play with the engine's job system of four workers under the physics' steps: the
// holder's steps still match the independent model (the thread sanitizer runs this file).
#include "DecisionWorld.h"

namespace {

using namespace decision_test;

TEST_F(StretchTest, AStretchWithFourJobWorkersMatchesTheIndependentModel) {
  physics_test::ScopedJobSystem jobs(4);
  int steps = 0, status = -1;
  const std::string output = PlayAndModel({3}, 1800, steps, status);
  EXPECT_GT(steps, 100);
  EXPECT_EQ(0, status) << output;
}

}  // namespace
