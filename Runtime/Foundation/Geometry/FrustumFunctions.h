#pragma once
// Frustum corners, bounding spheres, light volumes and clipped frustum point sets. Frustum corners are in
// ring order: near face (-,-), (+,-), (+,+), (-,+) in clip x and y, then the far face in the same order, so
// corner i + 4 is the far corner behind near corner i.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

// The clip-cube corners (z = -1 near, +1 far) through m with perspective divide. A corner whose w is
// within 1e-7 of 0 is placed at the origin. With an inverse view-projection this gives world corners.
void CalculateFrustumCorners(const Matrix4x4f& m, Vector3f outCorners[8]);
// The slice between fractions a and b of each near-to-far edge: near face at a, far face at b.
// outCorners may be corners.
void InterpolateFrustumCorners(const Vector3f corners[8], Vector3f outCorners[8], float a, float b);
// A sphere holding a frustum slice, from corners 0, 3, 5 and 7: a sphere on one diagonal when it holds
// the other, else the circumsphere of the four.
void CalculateFrustumBoundingSphere(const Vector3f corners[8], Vector3f& outCenter, float& outRadius);
// The sphere through four points, solved by determinants in double precision. Coplanar points give a
// non-finite sphere.
void CalculateCircumsphere(const Vector3f points[4], Vector3f& outCenter, float& outRadius);
// Apex (m's translation) then the four base corners at local z = distance, half-size distance / ratio.
void CalculatePyramidPoints(const Matrix4x4f& m, float distance, float ratio, Vector3f outPoints[5]);

// Grows bounds by the polygons clipped to plane and projected by m (perspective divide; w within 1e-7 of
// 0 projects to the origin), then limits x and y to [-1, 1]. Polygons are vertexCounts[i] consecutive
// vertices each. Works in fixed storage of 64 polygons and 128 clipped vertices; anything beyond is left out.
void CalculateClippedPolygonsScreenBounds(const Vector3f* vertices, const uint8_t* vertexCounts, int polygonCount,
                                          const Plane& plane, const Matrix4x4f& m, MinMaxAABB& bounds);
// Clips the frustum to box and appends, for each remaining point, the point and where a ray from it
// against direction leaves the box (the exit is left out when the ray misses the box). Works in fixed
// storage of 128 polygons and 256 vertices per clipping pass and 255 cut points per plane; anything
// beyond is left out.
void ExtrudeClippedFrustumPoints(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box,
                                 dynamic_array<Vector3f>& out);
