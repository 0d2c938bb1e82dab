#pragma once
// Quaternion and vector rules four lanes at a time, for the per-node paths of poses and joints: loads and
// stores, lane shuffles, cross products, sums, rotations, Hamilton products and normalisation by the
// refined reciprocal square root estimate. Without SSE2 only the plain functions at the end remain.
#include "Runtime/Animation/Kinemo/Values.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kinemo {
#if defined(__SSE2__)
namespace lanes {

inline __m128 Load(const float4& v) { return _mm_load_ps(&v.x); }
inline void Store(float4& v, __m128 x) { _mm_store_ps(&v.x, x); }
template <int A, int B, int C, int D>
inline __m128 Lanes(__m128 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(D, C, B, A));
}
// The cross product of the x, y and z lanes; w is 0 for finite lanes.
inline __m128 Cross4(__m128 a, __m128 b) {
  const __m128 c = _mm_sub_ps(_mm_mul_ps(a, Lanes<1, 2, 0, 3>(b)), _mm_mul_ps(Lanes<1, 2, 0, 3>(a), b));
  return Lanes<1, 2, 0, 3>(c);
}
// The sum of the four lanes, in every lane.
inline __m128 Sum4(__m128 m) {
  const __m128 pairs = _mm_add_ps(m, Lanes<1, 0, 3, 2>(m));
  return _mm_add_ps(pairs, Lanes<2, 3, 0, 1>(pairs));
}
inline __m128 Rotate4(__m128 q, __m128 v) {
  const __m128 uv = Cross4(q, v);
  const __m128 uuv = Cross4(q, uv);
  const __m128 w = Lanes<3, 3, 3, 3>(q);
  return _mm_add_ps(v, _mm_add_ps(_mm_add_ps(_mm_mul_ps(w, uv), _mm_mul_ps(w, uv)), _mm_add_ps(uuv, uuv)));
}
// a b as four lanes of sums: aw b + ax (bw, -bz, by, -bx) + ay (bz, bw, -bx, -by) + az (-by, bx, bw, -bz).
inline __m128 Multiply4(__m128 a, __m128 b) {
  const __m128 signX = _mm_castsi128_ps(_mm_set_epi32(static_cast<int>(0x80000000u), 0, static_cast<int>(0x80000000u), 0));
  const __m128 signY = _mm_castsi128_ps(_mm_set_epi32(static_cast<int>(0x80000000u), static_cast<int>(0x80000000u), 0, 0));
  const __m128 signZ = _mm_castsi128_ps(_mm_set_epi32(static_cast<int>(0x80000000u), 0, 0, static_cast<int>(0x80000000u)));
  const __m128 w = _mm_mul_ps(Lanes<3, 3, 3, 3>(a), b);
  const __m128 x = _mm_mul_ps(Lanes<0, 0, 0, 0>(a), _mm_xor_ps(Lanes<3, 2, 1, 0>(b), signX));
  const __m128 y = _mm_mul_ps(Lanes<1, 1, 1, 1>(a), _mm_xor_ps(Lanes<2, 3, 0, 1>(b), signY));
  const __m128 z = _mm_mul_ps(Lanes<2, 2, 2, 2>(a), _mm_xor_ps(Lanes<1, 0, 3, 2>(b), signZ));
  return _mm_add_ps(_mm_add_ps(w, x), _mm_add_ps(y, z));
}
// Correctly rounded, so that every processor gives the same rotation (the hardware's estimate differs
// between them). Where q.q is 0 the infinite factor times 0 gives no number, as in the scalar form.
inline __m128 Normalize4(__m128 q) {
  const __m128 d = Sum4(_mm_mul_ps(q, q));
  const __m128 r = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(d));
return _mm_mul_ps(r, q);
}

}  // namespace lanes
#endif

// normalize(a b) for rotations a and b that are not zero (so neither is their product), in four lanes where
// there are.
inline float4 NormalizedProduct(const float4& a, const float4& b) {
#if defined(__SSE2__)
  float4 out;
  lanes::Store(out, lanes::Normalize4(lanes::Multiply4(lanes::Load(a), lanes::Load(b))));
  return out;
#else
  return Normalize(QuaternionMultiply(a, b));
#endif
}

}  // namespace kinemo
