#pragma once
// Two-component float vector. Eight bytes, x then y: serialized as "Vector2f" and passed by value to
// managed code as its two-float vector record, so the layout is fixed.
#include <cstdint>
#include <cmath>

struct Vector2f {
  float x, y;

  Vector2f() = default;
  constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

  float& operator[](int i) { return (&x)[i]; }
  const float& operator[](int i) const { return (&x)[i]; }

  static const char* GetTypeString() { return "Vector2f"; }
  // Its floats, each streamed whole: a stored count of these is checked against the bytes left.
  static constexpr uint64_t kMinimumStreamedSize = 8;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
  }

  constexpr Vector2f operator+(const Vector2f& o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2f operator-(const Vector2f& o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2f operator-() const { return {-x, -y}; }
  constexpr Vector2f operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2f operator/(float s) const { return {x / s, y / s}; }
  Vector2f& operator+=(const Vector2f& o) { x += o.x; y += o.y; return *this; }
  Vector2f& operator-=(const Vector2f& o) { x -= o.x; y -= o.y; return *this; }
  Vector2f& operator*=(float s) { x *= s; y *= s; return *this; }
  constexpr bool operator==(const Vector2f& o) const { return x == o.x && y == o.y; }
  constexpr bool operator!=(const Vector2f& o) const { return !(*this == o); }
};

static_assert(sizeof(Vector2f) == 8, "Vector2f is two packed floats in files and managed records");

constexpr Vector2f operator*(float s, const Vector2f& v) { return v * s; }
constexpr float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
constexpr float SqrMagnitude(const Vector2f& v) { return Dot(v, v); }
inline float Magnitude(const Vector2f& v) { return std::sqrt(SqrMagnitude(v)); }
