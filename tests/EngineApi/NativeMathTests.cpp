// The engine natives behind the value types, reached through the managed wrappers as scripts reach them:
// their clamps, fallbacks and degenerate inputs, that math calls allocate nothing, and the gizmo calls.
#include <gtest/gtest.h>

#include <gc/gc.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

using namespace engine_api_test;

namespace {

// Calls the quaternion, vector, matrix, scalar and gizmo wrappers directly and compares their
// results with values worked out by hand. Results that must be exact are compared bit by bit,
// rounded ones within a small tolerance, and rotations whose sign is free by absolute value. The
// fixture only makes sure the runtime is started; each test builds its own inputs, so the tests do
// not depend on each other's order. The last test runs many of the same calls in a loop and
// watches the heap instead of the results.
class NativeMathTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureStarted(); }
};

// Unlike ==, a byte comparison tells 0.0 from -0.0, which the inverse test depends on.
bool SameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

TEST_F(NativeMathTest, InverseFlipsTheSignBitsOfTheVectorPart) {
  // The input has squared length 30, yet the expected result is not divided by it: the inverse is
  // the plain conjugate, which is a true inverse only for unit quaternions.
  const OrvexEngine_Quaternion_t inverse = OrvexEngine_Quaternion_Inverse(nullptr, {1, 2, 3, 4}, nullptr);
  EXPECT_TRUE(SameBits(&inverse, Floats({-1, -2, -3, 4}).data(), 16));
  // Zeros show that the sign bit itself is flipped: -0.0 becomes 0.0 and 0.0 becomes -0.0.
  // Computing 0 - x would give +0.0 for an input of 0.0 and fail here.
  const OrvexEngine_Quaternion_t zeros = OrvexEngine_Quaternion_Inverse(nullptr, {-0.0f, 0, 0, 1}, nullptr);
  EXPECT_TRUE(SameBits(&zeros, Floats({0.0f, -0.0f, -0.0f, 1}).data(), 16));
}

TEST_F(NativeMathTest, LerpTakesTheShorterArcAndClampsT) {
  const OrvexEngine_Quaternion_t q{0, 0.38268343f, 0, 0.92387953f};
  // A quaternion and its negation are the same rotation. Blending the two halfway without flipping
  // one would give all zeros; taking the shorter arc flips the second, so the result stays at q.
  const OrvexEngine_Quaternion_t negated{-q.x, -q.y, -q.z, -q.w};
  const OrvexEngine_Quaternion_t half = OrvexEngine_Quaternion_Lerp(nullptr, q, negated, 0.5f, nullptr);
  EXPECT_NEAR(q.y, half.y, 1e-6f);
  EXPECT_NEAR(q.w, half.w, 1e-6f);
  const OrvexEngine_Quaternion_t identity{0, 0, 0, 1};
  // t = 2 acts as 1 and lands on q; t = -1 below acts as 0 and must give back the identity bit for
  // bit.
  const OrvexEngine_Quaternion_t beyond = OrvexEngine_Quaternion_Lerp(nullptr, identity, q, 2.0f, nullptr);
  EXPECT_NEAR(q.y, beyond.y, 1e-6f);
  const OrvexEngine_Quaternion_t before = OrvexEngine_Quaternion_Lerp(nullptr, identity, q, -1.0f, nullptr);
  EXPECT_TRUE(SameBits(&before, &identity, 16));
}

TEST_F(NativeMathTest, SlerpClampsForVectorsAndNotForRotations) {
  const OrvexEngine_Vector3_t x{1, 0, 0}, y{0, 1, 0};
  // x to y is 90 degrees, so an unclamped t of 3 would turn 270 degrees and end at (0, -1, 0).
  // Clamped to 1, it stops at y.
  const OrvexEngine_Vector3_t past = OrvexEngine_Vector3_Slerp(nullptr, x, y, 3.0f, nullptr);
  EXPECT_NEAR(0.0f, past.x, 1e-6f);
  EXPECT_NEAR(1.0f, past.y, 1e-6f);
  // A quarter turn about y, slerped to t = 2, is a half turn.
  const OrvexEngine_Quaternion_t identity{0, 0, 0, 1}, quarter{0, 0.70710677f, 0, 0.70710677f};
  const OrvexEngine_Quaternion_t twice = OrvexEngine_Quaternion_SlerpUnclamped(nullptr, identity, quarter, 2.0f, nullptr);
  // A half turn about y may come out as y = 1 or y = -1, both the same rotation, so only the size
  // is checked.
  EXPECT_NEAR(1.0f, std::fabs(twice.y), 1e-5f);
  EXPECT_NEAR(0.0f, twice.w, 1e-5f);
  // RotateTowards past the angle lands on the target rotation.
  const OrvexEngine_Quaternion_t towards = OrvexEngine_Quaternion_RotateTowards(nullptr, identity, quarter, 1000.0f, nullptr);
  EXPECT_NEAR(quarter.y, towards.y, 1e-6f);
  EXPECT_NEAR(quarter.w, towards.w, 1e-6f);
}

TEST_F(NativeMathTest, LookRotationFallsBackAndLogsAZeroDirection) {
  const OrvexEngine_Vector3_t up{0, 1, 0};
  // Forward along +X: a quarter turn about Y.
  const OrvexEngine_Quaternion_t right = OrvexEngine_Quaternion_LookRotation(nullptr, {1, 0, 0}, up, nullptr);
  EXPECT_NEAR(0.70710677f, right.y, 1e-6f);
  EXPECT_NEAR(0.70710677f, right.w, 1e-6f);
  // Forward parallel to up: the rotation taking +Z onto forward.
  const OrvexEngine_Quaternion_t along = OrvexEngine_Quaternion_LookRotation(nullptr, {0, 5, 0}, up, nullptr);
  // The forward vector had length 5, but the rotated unit vector still has length 1, so y is 1:
  // only the direction of forward counts.
  const OrvexEngine_Vector3_t z = OrvexEngine_Quaternion_op_Multiply_Point(nullptr, along, {0, 0, 1}, nullptr);
  EXPECT_NEAR(1.0f, z.y, 1e-6f);
  // A zero forward: identity, and the message once per call.
  ::testing::internal::CaptureStdout();
  const OrvexEngine_Quaternion_t zero = OrvexEngine_Quaternion_LookRotation(nullptr, {0, 0, 0}, up, nullptr);
  OrvexEngine_Quaternion_LookRotation(nullptr, {0, 0, 0}, up, nullptr);
  // Also ends the capture, so it has to run before the checks for their output to appear normally.
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(SameBits(&zero, Floats({0, 0, 0, 1}).data(), 16));
  size_t count = 0;
  // Searching again from one past each match counts every occurrence. Two calls must give two, so
  // a log that merged repeats would fail.
  for (size_t at = printed.find("Look rotation viewing vector is zero"); at != std::string::npos;
       at = printed.find("Look rotation viewing vector is zero", at + 1))
    ++count;
  EXPECT_EQ(2u, count) << printed;
}

TEST_F(NativeMathTest, MatricesInvertOrBecomeZeroAndEulerAnglesRoundTrip) {
  const OrvexEngine_Matrix4x4_t zero{};
  const OrvexEngine_Matrix4x4_t inverted = OrvexEngine_Matrix4x4_Inverse(nullptr, zero, nullptr);
  // A matrix without an inverse gives all zeros, not the identity or NaNs.
  EXPECT_TRUE(SameBits(&inverted, &zero, sizeof(zero)));
  const OrvexEngine_Matrix4x4_t trs = OrvexEngine_Matrix4x4_TRS(nullptr, {1, 2, 3}, {0, 0.70710677f, 0, 0.70710677f}, {2, 2, 2}, nullptr);
  // The getter takes a pointer to a non-const matrix, so it works on a copy and trs stays const.
  OrvexEngine_Matrix4x4_t copy = trs;
  const OrvexEngine_Matrix4x4_t inverse = OrvexEngine_Matrix4x4_get_inverse(&copy, nullptr);
  const OrvexEngine_Matrix4x4_t product = OrvexEngine_Matrix4x4_op_Multiply(nullptr, trs, inverse, nullptr);
  // Indices 0, 5, 10 and 15 are the diagonal whether the matrix is stored by rows or by columns.
  // The walk from m00 relies on the sixteen floats lying next to each other.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(i % 5 == 0 ? 1.0f : 0.0f, (&product.m00)[i], 1e-5f) << i;
  // The point (1, 0, 0) scaled by 2, turned a quarter about Y to (0, 0, -2), moved by (1, 2, 3).
  const OrvexEngine_Vector3_t p = OrvexEngine_Matrix4x4_MultiplyPoint3x4(const_cast<OrvexEngine_Matrix4x4_t*>(&trs), {1, 0, 0}, nullptr);
  EXPECT_NEAR(1.0f, p.x, 1e-5f);
  EXPECT_NEAR(2.0f, p.y, 1e-5f);
  EXPECT_NEAR(1.0f, p.z, 1e-5f);

  const OrvexEngine_Quaternion_t rotation = OrvexEngine_Quaternion_Euler(nullptr, 30, 60, 10, nullptr);
  OrvexEngine_Quaternion_t copyRotation = rotation;
  const OrvexEngine_Vector3_t euler = OrvexEngine_Quaternion_get_eulerAngles(&copyRotation, nullptr);
  EXPECT_NEAR(30.0f, euler.x, 1e-3f);
  EXPECT_NEAR(60.0f, euler.y, 1e-3f);
  EXPECT_NEAR(10.0f, euler.z, 1e-3f);
  // Rotation about z first, then x, then y: Euler(x, y, z) is the y turn times the x turn times the z turn.
  const OrvexEngine_Quaternion_t composed = OrvexEngine_Quaternion_op_Multiply(
      nullptr, OrvexEngine_Quaternion_op_Multiply(nullptr, OrvexEngine_Quaternion_Euler(nullptr, 0, 60, 0, nullptr),
                                                  OrvexEngine_Quaternion_Euler(nullptr, 30, 0, 0, nullptr), nullptr),
      OrvexEngine_Quaternion_Euler(nullptr, 0, 0, 10, nullptr), nullptr);
  // The dot product of two unit quaternions is 1 or -1 when they are the same rotation, hence the
  // absolute value.
  EXPECT_NEAR(1.0f, std::fabs(OrvexEngine_Quaternion_Dot(nullptr, composed, rotation, nullptr)), 1e-6f);
  // A zero-length rotation converts as the identity.
  OrvexEngine_Quaternion_t degenerate{0, 0, 0, 0}, identity{0, 0, 0, 1};
  const OrvexEngine_Vector3_t none = OrvexEngine_Quaternion_get_eulerAngles(&degenerate, nullptr);
  const OrvexEngine_Vector3_t ofIdentity = OrvexEngine_Quaternion_get_eulerAngles(&identity, nullptr);
  EXPECT_TRUE(SameBits(&none, &ofIdentity, 12));
  EXPECT_NEAR(0.0f, none.x + none.y + none.z, 1e-3f);
}

// A player draws no gizmos: every gizmo member reaches its registered native, which takes the call and
// does nothing (a missing one would raise the missing-method exception here).
TEST_F(NativeMathTest, GizmoCallsReachTheirNativesAndDoNothing) {
  const OrvexEngine_Vector3_t from{1, 2, 3}, to{-4, 5, 0.5f};
  const OrvexEngine_Color_t red{1, 0, 0, 1};
  // The six calls share one lambda, so an exception from any of them ends it and its text appears
  // in the failed comparison.
  EXPECT_EQ("", Raised([&] {
              OrvexEngine_Gizmos_set_color(nullptr, red, nullptr);
              OrvexEngine_Gizmos_DrawLine(nullptr, from, to, nullptr);
              OrvexEngine_Gizmos_DrawWireSphere(nullptr, from, 2, nullptr);
              OrvexEngine_Gizmos_DrawSphere(nullptr, from, 2, nullptr);
              OrvexEngine_Gizmos_DrawWireCube(nullptr, from, to, nullptr);
              OrvexEngine_Gizmos_DrawCube(nullptr, from, to, nullptr);
            }));
}

TEST_F(NativeMathTest, MathCallsAllocateNothing) {
  OrvexEngine_Vector3_t a{1, 2, 3}, b{-4, 5, 0.5f};
  OrvexEngine_Quaternion_t q = OrvexEngine_Quaternion_Euler(nullptr, 10, 20, 30, nullptr), r{0, 0, 0, 1};
  OrvexEngine_Matrix4x4_t m = OrvexEngine_Matrix4x4_get_identity(nullptr, nullptr);
  float sink = 0, velocity = 0;
  // Results feed the next round through the captured variables, so the rounds do not simply repeat
  // one input.
  auto work = [&] {
    a = OrvexEngine_Vector3_op_Addition(nullptr, OrvexEngine_Vector3_Normalize_Static(nullptr, a, nullptr), b, nullptr);
    a = OrvexEngine_Vector3_MoveTowards(nullptr, a, b, 0.1f, nullptr);
    a = OrvexEngine_Vector3_Slerp(nullptr, a, b, 0.3f, nullptr);
    sink += OrvexEngine_Vector3_Angle(nullptr, a, b, nullptr) + OrvexEngine_Vector3_get_Item(&a, 1, nullptr);
    q = OrvexEngine_Quaternion_op_Multiply(nullptr, q, OrvexEngine_Quaternion_Lerp(nullptr, q, r, 0.5f, nullptr), nullptr);
    q = OrvexEngine_Quaternion_RotateTowards(nullptr, q, r, 1.0f, nullptr);
    // Replaces the accumulated q with a fresh rotation looking along b, so errors from the
    // products above do not build up over the rounds.
    q = OrvexEngine_Quaternion_LookRotation(nullptr, b, {0, 1, 0}, nullptr);
    // Undoing the rotation that looks along b puts b on the +Z axis with its length kept: (-4, 5,
    // 0.5) becomes about (0, 0, 6.42). It therefore never shrinks to the zero direction that would
    // make LookRotation log.
    b = OrvexEngine_Quaternion_op_Multiply_Point(nullptr, OrvexEngine_Quaternion_Inverse(nullptr, q, nullptr), b, nullptr);
    m = OrvexEngine_Matrix4x4_op_Multiply(nullptr, m, OrvexEngine_Matrix4x4_TRS(nullptr, a, q, {1, 1, 1}, nullptr), nullptr);
    m = OrvexEngine_Matrix4x4_Inverse(nullptr, m, nullptr);
    sink += OrvexEngine_Mathf_SmoothDamp(nullptr, sink, 10, &velocity, 0.3f, INFINITY, 0.02f, nullptr);
    sink += OrvexEngine_Mathf_Approximately(nullptr, sink, 1, nullptr) + OrvexEngine_Mathf_NextPowerOfTwo(nullptr, 5, nullptr);
    sink += OrvexEngine_Mathf_RoundToInt(nullptr, sink, nullptr) + OrvexEngine_Mathf_DeltaAngle(nullptr, sink, 3, nullptr);
  };
  work();  // every wrapper resolves its native and every class is initialised once
  // Taken after the warm-up call, since one-time setup may allocate and would otherwise count
  // against the loop.
  const HeapState before = HeapState::Now();
  for (int i = 0; i < 1000; ++i) work();
  const HeapState after = HeapState::Now();
  EXPECT_EQ(before.counts, after.counts);
  EXPECT_EQ(before.bytes, after.bytes);
  EXPECT_EQ(before.collectorTotal, after.collectorTotal);
  // Reads the accumulated results so that the work has a visible use; it is not a check of their
  // values.
  EXPECT_FALSE(std::isnan(sink) && std::isnan(velocity) && a.x == 12345.0f);
}

}  // namespace
