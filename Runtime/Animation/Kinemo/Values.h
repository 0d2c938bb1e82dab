#pragma once
// The two value types every runtime record is made of: float4 (four floats, 16-byte aligned, one
// four-wide load) and xform (translation, rotation quaternion, scale).
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace kinemo {

struct alignas(16) float4 {
  float x = 0, y = 0, z = 0, w = 0;

  float4() = default;
  constexpr float4(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}

  static const char* GetTypeString() { return "float4"; }
  static constexpr uint64_t kMinimumStreamedSize = 16;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
  }
  bool operator==(const float4&) const = default;
};
static_assert(sizeof(float4) == 16 && alignof(float4) == 16);

inline float4 QuaternionIdentity() { return {0, 0, 0, 1}; }

struct alignas(16) xform {
  float4 t{0, 0, 0, 0};
  float4 q{0, 0, 0, 1};
  float4 s{1, 1, 1, 1};

  static const char* GetTypeString() { return "xform"; }
  static constexpr uint64_t kMinimumStreamedSize = 48;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(t, "t");
    transfer.Transfer(q, "q");
    transfer.Transfer(s, "s");
  }
  bool operator==(const xform&) const = default;
};
static_assert(sizeof(xform) == 48 && alignof(xform) == 16);

inline float4 operator+(const float4& a, const float4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline float4 operator-(const float4& a, const float4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline float4 operator-(const float4& a) { return {-a.x, -a.y, -a.z, -a.w}; }
inline float4 operator*(float s, const float4& a) { return {s * a.x, s * a.y, s * a.z, s * a.w}; }
inline float4 Lerp(const float4& a, const float4& b, float w) { return a + w * (b - a); }
inline float Dot(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// The cross product of the vector parts; w is 0.
inline float4 Cross(const float4& a, const float4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// Quaternions are (x, y, z) vector part, w scalar part.
inline float4 QuaternionConjugate(const float4& q) { return {-q.x, -q.y, -q.z, q.w}; }
// The Hamilton product a b.
inline float4 QuaternionMultiply(const float4& a, const float4& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// 1 / sqrt(v) correctly rounded. The hardware's estimate differs between processors, even after
// Newton steps, so a pose would not be the same number on every machine.
inline float ReciprocalSqrt(float v) { return 1.0f / std::sqrt(v); }

// Scales to unit length. A zero-length value has no direction: it becomes the identity rotation
// rather than NaN (every weight of a blended rotation 0 and no defaults gives one).
inline float4 Normalize(const float4& v) {
  const float lengthSquared = Dot(v, v);
  // Below the smallest normal float the estimate overflows, so such a value counts as zero too.
  if (lengthSquared < FLT_MIN) return QuaternionIdentity();
  return ReciprocalSqrt(lengthSquared) * v;
}

// term, negated when its product with value has the sign bit set (negative zero included), so that a
// rotation added to value stays on value's hemisphere.
inline float4 SignCorrected(const float4& value, const float4& term) {
  return std::signbit(Dot(value, term)) ? -term : term;
}

// The rotation q scaled towards identity by t: only its vector part is scaled before normalising.
inline float4 QuaternionWeighted(const float4& q, float t) { return Normalize({t * q.x, t * q.y, t * q.z, q.w}); }

}  // namespace kinemo
