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
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  // A clamp by comparisons (NaN gives the lower bound, as fmax then fmin would): the library calls are
  // not inlined, and this runs three times per joint.
  const float h = wrapped * 0.5f;
  const float half = h > -kMaxHalfAngle ? (h < kMaxHalfAngle ? h : kMaxHalfAngle) : -kMaxHalfAngle;
  const float t = half * kRadiansToTurns;
  return SinTurns(t) / CosTurns(t);
}

#if defined(__SSE2__)
// HalfAngleTangent of each lane, four at once: the same operations in the same order, so the same bits.
inline __m128 HalfAngleTangents4(__m128 v) {
  const __m128 signBit = _mm_set1_ps(-0.0f);
  const __m128 pi = _mm_set1_ps(3.14159265f), twoPi = _mm_set1_ps(6.28318531f);
  const __m128 m = _mm_add_ps(_mm_andnot_ps(signBit, v), pi);
  // Truncation through the integer conversion, for quotients below 2^23 (larger ones are whole already).
  const __m128 quotient = _mm_div_ps(m, twoPi);
  const __m128 whole = _mm_cmplt_ps(quotient, _mm_set1_ps(8388608.0f));
  const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(quotient));
  const __m128 turns = _mm_or_ps(_mm_and_ps(whole, truncated), _mm_andnot_ps(whole, quotient));
  __m128 wrapped = _mm_sub_ps(_mm_sub_ps(m, _mm_mul_ps(turns, twoPi)), pi);
  wrapped = _mm_xor_ps(wrapped, _mm_and_ps(_mm_cmplt_ps(v, _mm_setzero_ps()), signBit));
  const __m128 limit = _mm_set1_ps(kMaxHalfAngle);
  const __m128 half = _mm_min_ps(_mm_max_ps(_mm_mul_ps(wrapped, _mm_set1_ps(0.5f)), _mm_xor_ps(limit, signBit)), limit);
  const __m128 t = _mm_mul_ps(half, _mm_set1_ps(kRadiansToTurns));
  const __m128 quarter = _mm_set1_ps(0.25f);
  const auto fold = [&](__m128 y) {
    // y minus its nearest integer, by adding and taking away 2^23 with y's sign; |y| stays below 1 here.
    const __m128 big = _mm_or_ps(_mm_and_ps(y, signBit), _mm_set1_ps(8388608.0f));
    const __m128 r = _mm_sub_ps(y, _mm_sub_ps(_mm_add_ps(y, big), big));
    const __m128 u = _mm_sub_ps(quarter, _mm_andnot_ps(signBit, r));
    const __m128 u2 = _mm_mul_ps(u, u);
    const __m128 p = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(6.2831855f), _mm_mul_ps(_mm_set1_ps(41.283184f), u2)),
                                _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(76.03546f), u2), u2));
    return _mm_mul_ps(u, p);
  };
  return _mm_div_ps(fold(_mm_sub_ps(t, quarter)), fold(t));
}
#endif

inline float4 HalfAngleTangents(const float4& a) {
#if defined(__SSE2__)
  float4 out;
  _mm_store_ps(&out.x, HalfAngleTangents4(_mm_load_ps(&a.x)));
  return out;
#else
  return {HalfAngleTangent(a.x), HalfAngleTangent(a.y), HalfAngleTangent(a.z), HalfAngleTangent(a.w)};
#endif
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
