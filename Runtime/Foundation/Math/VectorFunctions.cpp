/*
 * Builds perpendicular frames, interpolates between vectors and normalises or inverts them without
 * dividing by values close to zero. OrthoNormalVectorFast supplies the fallback direction for both
 * OrthoNormalize and Vector3Slerp when their inputs do not define one. NormalizeRobust does the
 * work for its inverse-length variant. A threshold of 1e-5 decides throughout what counts as too
 * small.
 */
#include "Runtime/Foundation/Math/VectorFunctions.h"

#include <cmath>

#include "Runtime/Foundation/Math/Matrix3x3.h"

Vector3f OrthoNormalVectorFast(const Vector3f& n) {
  // 0.7071 is the root of one half. For a unit n, either z alone exceeds it or x and y together
  // have at least about that length, so neither branch divides by a tiny number. (0, 0, 1) gives
  // (0, -1, 0).
  if (std::fabs(n.z) > 0.70710677f) {
    const float length = std::sqrt(n.y * n.y + n.z * n.z);
    return Vector3f(0.0f, -n.z / length, n.y / length);
  }
  const float length = std::sqrt(n.x * n.x + n.y * n.y);
  return Vector3f(-n.y / length, n.x / length, 0.0f);
}

void OrthoNormalize(Vector3f& normal, Vector3f& tangent) {
  const float normalLength = Magnitude(normal);
  if (normalLength > 1e-5f)
    normal /= normalLength;
  else
    normal = Vector3f(1.0f, 0.0f, 0.0f);

  // Subtracting the projection is correct only for a unit normal, hence the order. Normal (0, 0,
  // 1) and tangent (3, 0, 4) leave (3, 0, 0), which becomes (1, 0, 0).
  tangent -= normal * Dot(normal, tangent);
  const float tangentLength = Magnitude(tangent);
  if (tangentLength < 1e-5f)
    tangent = OrthoNormalVectorFast(normal);
  else
    tangent /= tangentLength;
}

Vector3f Vector3Slerp(const Vector3f& a, const Vector3f& b, float t) {
  const float la = Magnitude(a);
  const float lb = Magnitude(b);
  if (la < 1e-5f || lb < 1e-5f) return a * (1.0f - t) + b * t;

  const float cosine = Dot(a, b) / (la * lb);
  // Nearly parallel vectors have a cross product too short to give a reliable axis.
  if (cosine > 0.99999f) return a * (1.0f - t) + b * t;

  const Vector3f direction = a / la;
  Matrix3x3f rotation;
  if (cosine < -0.99999f) {
    // Opposite: every perpendicular axis is as good as another, and a x b is too short to use.
    rotation.SetAxisAngle(OrthoNormalVectorFast(direction), t * 3.1415927f);
  } else {
    // The earlier branches keep the cosine within 0.99999 of zero, so acos stays in its domain and
    // the cross product is not zero.
    rotation.SetAxisAngle(Normalize(Cross(a, b)), std::acos(cosine) * t);
  }
  return rotation.MultiplyVector3(direction) * ((1.0f - t) * la + t * lb);
}

Vector3f NormalizeRobust(const Vector3f& v, float& scale, float& largest) {
  float c[3];
  float magnitude[3];
  for (int i = 0; i < 3; ++i) {
    c[i] = std::fabs(v[i]) <= 1e-5f ? 0.0f : v[i];
    magnitude[i] = std::fabs(c[i]);
  }

  int largestIndex = 0;
  if (magnitude[1] > magnitude[0]) {
    largestIndex = magnitude[2] > magnitude[1] ? 2 : 1;
  } else if (magnitude[2] > magnitude[0]) {
    largestIndex = 2;
  }
  const float m = magnitude[largestIndex];
  // The strict comparisons leave index 0 on ties, so a zero maximum can only appear there.
  if (largestIndex == 0 && m <= 0.0f) {
    scale = 0.0f;
    largest = 1.0f;
    return Vector3f(0.0f, 1.0f, 0.0f);
  }

  // The other two components relative to the largest: at most 1 in magnitude, so their squares can
  // neither overflow nor vanish against the 1 of the largest.
  const int i1 = (largestIndex + 1) % 3, i2 = (largestIndex + 2) % 3;
  // m is positive, so a and b keep their signs and only the largest component needs its sign
  // restored. (0, -3, 4) gives m = 4, a = 0, b = -0.75 and s = 0.8, hence (0, -0.6, 0.8).
  const float a = c[i1] / m;
  const float b = c[i2] / m;
  const double ad = a, bd = b;
  const float s = static_cast<float>(1.0 / std::sqrt(ad * ad + bd * bd + 1.0));

  Vector3f result;
  result[largestIndex] = c[largestIndex] < 0.0f ? -s : s;
  result[i1] = a * s;
  result[i2] = b * s;
  scale = s;
  largest = m;
  return result;
}

Vector3f NormalizeRobustWithInverseLength(const Vector3f& v, float& inverseLength) {
  float scale, largest;
  const Vector3f result = NormalizeRobust(v, scale, largest);
  // For a vector of length 5 whose largest component is 4, this is 0.8 / 4 = 0.2.
  inverseLength = scale / largest;
  return result;
}

namespace {
// A NaN fails the comparison and also gives 0.
float InverseSafeComponent(float s) { return std::fabs(s) > 1e-5f ? 1.0f / s : 0.0f; }
}  // namespace

Vector3f InverseSafe(const Vector3f& v) { return {InverseSafeComponent(v.x), InverseSafeComponent(v.y), InverseSafeComponent(v.z)}; }
