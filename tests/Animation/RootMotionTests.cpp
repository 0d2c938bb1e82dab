// Root motion: displacements to velocities and back with the runtime's polynomial asin and sine, the
// displacement of a frame across loop wraps, and the root motion of clips that are not humanoid.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Animation/MotionTestSupport.h"
#include "Runtime/Animation/Kinemo/RootMotion.h"

namespace {

using kinemo::float4;
using kinemo::xform;
using motion_test::AxisRotation;
using motion_test::ExpectNear4;
using motion_test::ExpectSameRotation;

constexpr float kPi = 3.14159265f;

xform Frame(float x, float y, float z, const float4& q) { return {float4{x, y, z, 0}, q, float4{1, 1, 1, 1}}; }

TEST(LoopDisplacement, WholeCyclesAddUpBetweenTheEnds) {
  // 2 units forward along z per cycle, frames at positions 0.8 and 2.3 of it: 0.4 + 2 + 0.6.
  const xform start = Frame(0, 0, 0, {0, 0, 0, 1}), stop = Frame(0, 0, 2, {0, 0, 0, 1});
  const xform previous = Frame(0, 0, 1.6f, {0, 0, 0, 1}), current = Frame(0, 0, 0.6f, {0, 0, 0, 1});
  ExpectNear4(kinemo::LoopDisplacement(current, previous, start, stop, 2).t, {0, 0, 3, 0}, 1e-6f, "two wraps");
  ExpectNear4(kinemo::LoopDisplacement(current, previous, start, stop, 1).t, {0, 0, 1, 0}, 1e-6f, "one wrap");
  ExpectNear4(kinemo::LoopDisplacement(current, previous, start, stop, 0).t, {0, 0, -1, 0}, 1e-6f, "no wrap");
  // A cycle that turns a quarter about y while it moves: each whole cycle is taken in the heading it
  // starts in, so three wraps from the start to the start again walk three sides of a square: (0, 0, 2),
  // then (2, 0, 0), then (0, 0, -2).
  const xform turning = Frame(0, 0, 2, AxisRotation(0, 1, 0, kPi / 2));
  const xform d = kinemo::LoopDisplacement(start, start, start, turning, 3);
  ExpectNear4(d.t, {2, 0, 0, 0}, 1e-5f, "three sides");
  ExpectSameRotation(d.q, AxisRotation(0, 1, 0, 3 * kPi / 2), 1e-5f, "three quarter turns");
  // Equal ends: a wrap adds nothing.
  const xform a = Frame(1, 2, 3, AxisRotation(1, 0, 0, 0.3f)), b = Frame(-1, 0, 2, AxisRotation(0, 0, 1, -0.7f));
  const xform direct = kinemo::LoopDisplacement(b, a, a, a, 0);
  const xform wrapped = kinemo::LoopDisplacement(b, a, stop, stop, 1);
  ExpectNear4(wrapped.t, direct.t, 1e-5f, "equal ends t");
  ExpectSameRotation(wrapped.q, direct.q, 1e-6f, "equal ends q");
  // Scales are ignored.
  xform scaled = b;
  scaled.s = {2, 3, 4, 1};
  EXPECT_EQ(kinemo::LoopDisplacement(scaled, a, a, a, 0).s, (float4{1, 1, 1, 1}));
}

TEST(LoopDisplacement, PowersComposeAFrameWithItself) {
  const xform step = Frame(1, 0, 0, {0, 0, 0, 1});
  ExpectNear4(kinemo::XformPower(step, 3).t, {3, 0, 0, 0}, 1e-6f, "three steps");
  const xform turn = Frame(0, 0, 0, AxisRotation(0, 1, 0, 10 * kPi / 180));
  ExpectSameRotation(kinemo::XformPower(turn, 3).q, AxisRotation(0, 1, 0, 30 * kPi / 180), 1e-6f, "30 degrees");
  xform scaled = Frame(1, 2, 3, AxisRotation(1, 0, 0, 0.5f));
  scaled.s = {2, 2, 2, 2};
  EXPECT_EQ(kinemo::XformPower(scaled, 0), xform{});
  EXPECT_EQ(kinemo::XformPower(scaled, 1), scaled);
  EXPECT_EQ(kinemo::XformPower(scaled, 2).s, (float4{1, 1, 1, 1}));
  // Many cycles: the same as composing one by one.
  const xform screw = Frame(0.5f, 0, 0.1f, AxisRotation(0, 1, 0, 0.2f));
  xform composed{};
  for (int k = 1; k <= 13; ++k) {
    composed = kinemo::RigidMultiply(composed, screw);
    const xform power = kinemo::XformPower(screw, uint32_t(k));
    ExpectNear4(power.t, composed.t, 1e-5f, std::to_string(k) + " t");
    ExpectSameRotation(power.q, composed.q, 1e-6f, std::to_string(k) + " q");
  }
}

}  // namespace
