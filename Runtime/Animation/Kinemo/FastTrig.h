#pragma once
// The runtime's own approximations of the trigonometric functions, in single precision. Joint values,
// limb IK and the root motion steps are defined by these polynomials, not by the library functions:
// results must match between platforms and between the conversions that undo each other, so the
// constants below are part of the behaviour. Angles for the turn-based functions are in turns
// (1 turn = 2 pi).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Animation/Kinemo/Values.h"

namespace kinemo {

inline constexpr float kRadiansToTurns = 0.15915494f;
inline constexpr float kMaxHalfAngle = 1.5707954f;

// x times its refined reciprocal square root; 0 for x = 0 (the estimate would be infinite there).
inline float SqrtApprox(float x) { return x > 0 ? x * ReciprocalSqrt(x) : 0.0f; }
// The vector part of v (w 0) and its length.
inline float4 VectorPart(const float4& v) { return {v.x, v.y, v.z, 0}; }
inline float VectorLength(const float4& v) { return SqrtApprox(v.x * v.x + v.y * v.y + v.z * v.z); }

// sin(2 pi u) for u folded into [-0.25, 0.25]; within 3.9e-4 of it.
inline float TurnPolynomial(float u) {
  const float u2 = u * u;
  return u * (6.2831855f - 41.283184f * u2 + 76.03546f * u2 * u2);
}
// rint rounds ties to even in the default mode, as adding and subtracting 2^23 does.
inline float CosTurns(float t) { return TurnPolynomial(0.25f - std::fabs(t - std::rint(t))); }
inline float SinTurns(float t) {
  const float s = t - 0.25f;
  return TurnPolynomial(0.25f - std::fabs(s - std::rint(s)));
}

// The tangent of half of angle a, a first wrapped into one turn keeping its sign and the half angle kept
// short of a quarter turn; 2 atan of it is within 2.5e-4 rad of the wrapped angle.
inline float HalfAngleTangent(float a) {
  constexpr float kPi = 3.14159265f, kTwoPi = 6.28318531f;
  const float m = std::fabs(a) + kPi;
  float wrapped = m - std::trunc(m / kTwoPi) * kTwoPi - kPi;
  if (a < 0) wrapped = -wrapped;
  const float half = std::fmin(std::fmax(wrapped * 0.5f, -kMaxHalfAngle), kMaxHalfAngle);
  const float t = half * kRadiansToTurns;
  return SinTurns(t) / CosTurns(t);
}

// Within 5.5e-3 rad of atan2 (the cubic in the ratio of the smaller to the larger magnitude).
inline float Atan2Approx(float a, float b) {
  const float fa = std::fabs(a), fb = std::fabs(b);
  const float m = std::fmin(fa, fb) / std::fmax(std::fmax(fa, fb), 1.17549435e-38f);
  float p = m * (0.970562756f - 0.18951416f * m * m);
  if (fa > fb) p = 1.5707963705f - p;
  if (b < 0) p = 3.1415927410f - p;
  return std::copysign(p, a);
}

// Within 1e-3 rad of asin for |s| <= 1 (exact at 0).
inline float AsinApprox(float s) {
  const float a = std::fabs(s);
  const float r = 1.57045996f - SqrtApprox(1.0f - a) * (1.57045996f - 0.202755004f * a + 0.0472595990f * s * s);
  return std::copysign(r, s);
}
inline float AcosApprox(float x) { return 1.5707963705f - AsinApprox(x); }

// log2 from the exponent bits and a cubic in the mantissa (within 2.9e-3); meant for positive x.
inline float Log2Approx(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const float e = static_cast<float>(static_cast<int32_t>((bits >> 23) & 0xFFu) - 127);
  const uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
  float m;
  std::memcpy(&m, &mantissaBits, sizeof m);
  const float f = m - 1.0f;
  return e + 1.4379071f * f + f * f * (0.19438113f * f - 0.6322882f);
}

// 2^y (within 0.55 % of it) from a quadratic in the fraction and the integer part placed straight into the exponent bits;
// y below -127 counts as -127 (which gives 0: a zero exponent field).
inline float Exp2Approx(float y) {
  y = std::fmax(y, -127.0f);
  const float n = std::floor(y);
  const float g = y - n;
  const int32_t exponent = std::min(static_cast<int32_t>(n) + 127, 255);
  const uint32_t bits = static_cast<uint32_t>(exponent) << 23;
  float power;
  std::memcpy(&power, &bits, sizeof power);
  return (1.0f + 0.6822701f * g + 0.31772992f * g * g) * power;
}

}  // namespace kinemo
