#pragma once
// A plane as unit normal then distance, four floats. The signed distance of p is normal . p + distance;
// p with a signed distance >= 0 is inside (in front of) the plane, which is how frustum culling keeps boxes.
#include "Runtime/Foundation/Math/Vector3.h"

struct Plane {
  Vector3f normal;
  float distance;

  Plane() = default;
  constexpr Plane(const Vector3f& n, float d) : normal(n), distance(d) {}
  constexpr Plane(float a, float b, float c, float d) : normal(a, b, c), distance(d) {}

  constexpr float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};

static_assert(sizeof(Plane) == 16, "Plane is four packed floats; packed plane sets rely on it");
