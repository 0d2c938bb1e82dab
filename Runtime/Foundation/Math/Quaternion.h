#pragma once
// Rotation quaternion, vector part first: x, y, z, w. Sixteen bytes; serialized as "Quaternionf" and passed
// to managed code as its quaternion record. Products are Hamilton products, so (a * b) rotates by b first,
// then by a. Rotation functions expect unit length and do not normalise their inputs unless they say so.
#include <cstdint>
#include <cmath>

#include "Runtime/Foundation/Math/Vector3.h"

struct Matrix3x3f;
struct Matrix4x4f;

struct Quaternionf {
  float x, y, z, w;

  Quaternionf() = default;
  constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

  float& operator[](int i) { return (&x)[i]; }
  const float& operator[](int i) const { return (&x)[i]; }

  static const char* GetTypeString() { return "Quaternionf"; }
  // Its floats, each streamed whole: a stored count of these is checked against the bytes left.
  static constexpr uint64_t kMinimumStreamedSize = 16;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
  }

  constexpr Quaternionf operator+(const Quaternionf& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  constexpr Quaternionf operator-(const Quaternionf& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  constexpr Quaternionf operator-() const { return {-x, -y, -z, -w}; }
  constexpr Quaternionf operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr Quaternionf operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
  constexpr Quaternionf operator*(const Quaternionf& b) const {
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
            w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
  }
  constexpr bool operator==(const Quaternionf& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  constexpr bool operator!=(const Quaternionf& o) const { return !(*this == o); }

  static constexpr Quaternionf identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
};

static_assert(sizeof(Quaternionf) == 16, "Quaternionf is four packed floats in files and managed records");

constexpr float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
constexpr Quaternionf Conjugate(const Quaternionf& q) { return {-q.x, -q.y, -q.z, q.w}; }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(Dot(q, q)); }
inline Quaternionf Normalize(const Quaternionf& q) { return q / Magnitude(q); }
// The guarded form for rotations that may be degenerate (stored or computed): shorter than 1e-5 gives
// the identity.
inline Quaternionf NormalizeSafe(const Quaternionf& q) {
  const float length = Magnitude(q);
  return length < 1e-5f ? Quaternionf::identity() : q / length;
}

// The rotation matrix of a unit quaternion; the 4x4 form has no translation and bottom row (0, 0, 0, 1).
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out);
void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out);
// q applied to a vector: the rotation without building a matrix.
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v);

// Shoemake's conversion of a rotation matrix (the upper 3x3 of the 4x4 form); the result is normalised.
void Matrix3x3ToQuaternion(const Matrix3x3f& m, Quaternionf& out);
void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& out);
// LookRotationToMatrix, then Matrix3x3ToQuaternion; out is left untouched when it fails.
bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf& out);
// Spherical interpolation along the shorter arc; nearly parallel inputs fall back to a normalised lerp.
Quaternionf QuaternionSlerp(const Quaternionf& a, const Quaternionf& b, float t);
// a * b * c: rotates by c first, a last.
inline Quaternionf MultiplyQuaternions3(const Quaternionf& a, const Quaternionf& b, const Quaternionf& c) {
  return (a * b) * c;
}
