#pragma once
// A hit of a 3D scene query, laid out as scripts see it (the bindings put the collider's wrapper where
// the native collider is). The type of the raycast module interface, so that the floors below the
// physics module can ask it too.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Collider;

struct RaycastHit {
  Vector3f point;
  Vector3f normal;
  // The hit triangle's index in the source mesh of a mesh collider; -1 for every other shape.
  int32_t faceIndex;
  float distance;
  // The barycentric coordinates of the hit on the triangle.
  Vector2f uv;
  Collider* collider;
};
static_assert(sizeof(RaycastHit) == 48 && offsetof(RaycastHit, collider) == 40, "scripts read hits as 48-byte records");
