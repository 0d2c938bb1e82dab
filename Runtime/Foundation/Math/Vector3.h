/*
 * Provides component-wise arithmetic on three floats and, built on it, the usual geometric
 * functions. Lengths form a chain: Dot feeds SqrMagnitude, Magnitude takes its root and Normalize
 * divides by that. Indexing, pointer access and the size assertion all depend on x, y and z lying
 * next to each other in that order. Divisors, pointers and indices are used unchecked, so callers
 * must keep them valid.
 */
#pragma once
// Three-component float vector. Twelve bytes, x, y, z with no padding: serialized as "Vector3f", packed
// into vertex streams and passed to managed code as its three-float vector record.
#include <cstdint>
#include <cmath>

struct Vector3f {
  float x, y, z;

  // A plain local declaration leaves the components uninitialised; use zero or the braces form
  // where a defined value is needed.
  Vector3f() = default;
  constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
  // Reads three consecutive floats, so v must point to at least that many. Being explicit, it
  // keeps a float pointer from turning into a vector unnoticed.
  explicit Vector3f(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

  // i must be 0, 1 or 2.
  float& operator[](int i) { return (&x)[i]; }
  const float& operator[](int i) const { return (&x)[i]; }
  float* GetPtr() { return &x; }
  const float* GetPtr() const { return &x; }

  static const char* GetTypeString() { return "Vector3f"; }
  // Its floats, each streamed whole: a stored count of these is checked against the bytes left.
  static constexpr uint64_t kMinimumStreamedSize = 12;
  // The transfer object decides what happens to each field; this method fixes only their order and
  // names.
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
  }

  constexpr Vector3f operator+(const Vector3f& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3f operator-(const Vector3f& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3f operator-() const { return {-x, -y, -z}; }
  constexpr Vector3f operator*(float s) const { return {x * s, y * s, z * s}; }
  // A zero s yields infinities or NaN, not an error.
  constexpr Vector3f operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3f& operator+=(const Vector3f& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3f& operator-=(const Vector3f& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  // Exact comparison without tolerance: -0 equals +0, and a vector holding a NaN is unequal even
  // to itself.
  constexpr bool operator==(const Vector3f& o) const { return x == o.x && y == o.y && z == o.z; }
  constexpr bool operator!=(const Vector3f& o) const { return !(*this == o); }

  static const Vector3f zero;
  static const Vector3f one;
};

static_assert(sizeof(Vector3f) == 12, "Vector3f is three packed floats in files, vertex streams and managed records");

// The struct is still incomplete inside its own body, so these constants are only declared there
// and get their constexpr values here; inline allows the definition in every source file that
// includes the header.
inline constexpr Vector3f Vector3f::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::one{1.0f, 1.0f, 1.0f};

constexpr Vector3f operator*(float s, const Vector3f& v) { return v * s; }
constexpr float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The result is perpendicular to both inputs, and swapping them flips its sign: (1, 0, 0) with (0,
// 1, 0) gives (0, 0, 1). Parallel inputs give the zero vector.
constexpr Vector3f Cross(const Vector3f& a, const Vector3f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Component-wise product.
constexpr Vector3f Scale(const Vector3f& a, const Vector3f& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
// The squares overflow to infinity once a component passes roughly 1.8e19, and Magnitude inherits
// that limit.
constexpr float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
inline float Magnitude(const Vector3f& v) { return std::sqrt(SqrMagnitude(v)); }
// Callers guarantee a non-zero vector; NormalizeRobust (VectorFunctions.h) is the guarded form.
inline Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }
inline Vector3f Abs(const Vector3f& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
// Where either component is NaN the comparison is false and b's component is taken; Max behaves
// the same way.
inline Vector3f Min(const Vector3f& a, const Vector3f& b) {
  return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}
inline Vector3f Max(const Vector3f& a, const Vector3f& b) {
  return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}
