/*
 * Measures triangles by cross product, and hits them with rays by solving for two edge weights and
 * a distance over one shared determinant.
 */
#include "Runtime/Foundation/Geometry/Intersection.h"

#include <cmath>

float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c) {
  return 0.5f * Magnitude(Cross(b - a, c - a));
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* t) {
  const Vector3f e1 = b - a;
  const Vector3f e2 = c - a;
  const Vector3f p = Cross(ray.m_Direction, e2);
  const float det = Dot(e1, p);
  if (std::fabs(det) < 1e-6f) return false;

  const Vector3f q = ray.m_Origin - a;
  const float u = Dot(p, q) / det;
  if (u < 0.0f || u > 1.0f) return false;

  const Vector3f r = Cross(q, e1);
  const float v = Dot(r, ray.m_Direction) / det;
  // u weights b and v weights c, leaving 1 - u - v for a. With u = 0.7 and v = 0.4 the sum is 1.1,
  // past edge b-c.
  if (v < 0.0f || u + v > 1.0f) return false;

  const float distance = Dot(r, e2) / det;
  if (distance < 0.0f) return false;
  if (t != nullptr) *t = distance;
  return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c) {
  return IntersectRayTriangle(ray, a, b, c, nullptr);
}
