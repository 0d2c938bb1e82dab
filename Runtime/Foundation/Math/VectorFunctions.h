#pragma once
// Vector helpers that need more care than the operators of Vector3f: orthonormal frames, spherical
// interpolation and a normalisation that survives tiny and huge components.
#include "Runtime/Foundation/Math/Vector3.h"

// A unit vector perpendicular to the unit vector n, built from its two largest-magnitude components.
Vector3f OrthoNormalVectorFast(const Vector3f& n);

// normal becomes unit length ((1, 0, 0) if it is shorter than 1e-5); tangent becomes the unit vector
// perpendicular to it in the plane of both, or an arbitrary perpendicular when tangent lies along normal.
void OrthoNormalize(Vector3f& normal, Vector3f& tangent);

// Interpolates direction by angle and length linearly; vectors that are tiny or nearly parallel are
// interpolated linearly instead.
Vector3f Vector3Slerp(const Vector3f& a, const Vector3f& b, float t);

// v / |v| computed from the largest component, so neither overflow nor underflow of the squared length
// can spoil it; components of magnitude up to 1e-5 count as zero. scale is the normalisation factor of
// the reduced vector and largest the magnitude of the largest component (the zero vector gives
// (0, 1, 0) with scale 0 and largest 1).
Vector3f NormalizeRobust(const Vector3f& v, float& scale, float& largest);
// As above, writing 1 / |v| instead (0 for the zero vector).
Vector3f NormalizeRobustWithInverseLength(const Vector3f& v, float& inverseLength);

// 1 / v per component, with components of magnitude up to 1e-5 giving 0: undoing a scale that may be
// collapsed on an axis.
Vector3f InverseSafe(const Vector3f& v);
