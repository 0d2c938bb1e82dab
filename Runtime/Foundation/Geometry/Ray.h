#pragma once
// A ray: origin and direction. The direction need not be unit length; hit distances are then in
// multiples of it.
#include "Runtime/Foundation/Math/Vector3.h"

struct Ray {
  Vector3f m_Origin;
  Vector3f m_Direction;

  Ray() = default;
  constexpr Ray(const Vector3f& origin, const Vector3f& direction) : m_Origin(origin), m_Direction(direction) {}
};
