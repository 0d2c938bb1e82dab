#pragma once
// Four-component float vector. Sixteen bytes, x, y, z, w: serialized as "Vector4f" and passed to managed
// code as its four-float vector record.
#include <cstdint>
#include "Runtime/Foundation/Math/Vector3.h"

struct Vector4f {
  float x, y, z, w;

  Vector4f() = default;
  constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
  constexpr Vector4f(const Vector3f& v, float inW) : x(v.x), y(v.y), z(v.z), w(inW) {}

  float& operator[](int i) { return (&x)[i]; }
  const float& operator[](int i) const { return (&x)[i]; }
  float* GetPtr() { return &x; }
  const float* GetPtr() const { return &x; }

  static const char* GetTypeString() { return "Vector4f"; }
  // Its floats, each streamed whole: a stored count of these is checked against the bytes left.
  static constexpr uint64_t kMinimumStreamedSize = 16;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
  }

  constexpr Vector4f operator+(const Vector4f& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  constexpr Vector4f operator-(const Vector4f& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  constexpr Vector4f operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr bool operator==(const Vector4f& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  constexpr bool operator!=(const Vector4f& o) const { return !(*this == o); }
};

static_assert(sizeof(Vector4f) == 16, "Vector4f is four packed floats in files and managed records");

constexpr float Dot(const Vector4f& a, const Vector4f& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
