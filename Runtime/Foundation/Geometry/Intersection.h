#pragma once
// Triangles and rays.
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Math/Vector3.h"

float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c);

// Two-sided: the triangle is hit from either face. Edges and corners count as hit; a triangle seen
// edge-on (|det| < 1e-6) and a hit behind the origin miss. On a hit, t is the distance along the ray
// in multiples of its direction.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* t);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
