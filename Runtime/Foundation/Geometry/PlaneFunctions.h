#pragma once
// Plane tests for culling, packed plane sets, and polygon clipping. A point p is inside a plane when
// normal . p + distance >= 0; boxes and spheres are culled only when wholly behind some plane.
#include <cstdint>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// False when the box lies wholly behind one of the planes; a face exactly on a plane is kept.
// True for count <= 0. A box with an infinite extent is never culled (the reach is +inf or NaN).
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count);
bool IntersectAABBFrustumFull(const AABB& box, const Plane planes[6]);
// The same test on plane i for each set bit i of mask; mask 0 gives true.
bool IntersectAABBPlaneBoundsMasked(const AABB& box, const Plane* planes, uint32_t mask);
bool IntersectAABBPlanes(const Plane* planes, int count, const AABB& box);

// Packs planes by four for the optimized tests: each group is four Vector4f holding the four planes'
// normal x, normal y, normal z and distance. The last group is padded by repeating the last plane.
// Returns the padded count (count rounded up to a multiple of 4); out needs room for that many Vector4f.
int PrepareOptimizedPlanes(const Plane* planes, int count, Vector4f* outPacked);
// IntersectAABBPlaneBounds on a packed set, four planes per step. Inline where SSE2 is there: culling
// loops call it once per box, and the plane loads then leave the loop.
#if defined(__SSE2__)
inline bool IntersectAABBOptimizedPlanes(const AABB& box, const Vector4f* packed, int paddedCount) {
  const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 cx = _mm_set1_ps(box.m_Center.x), cy = _mm_set1_ps(box.m_Center.y), cz = _mm_set1_ps(box.m_Center.z);
  const __m128 ex = _mm_set1_ps(box.m_Extent.x), ey = _mm_set1_ps(box.m_Extent.y), ez = _mm_set1_ps(box.m_Extent.z);
  const __m128 zero = _mm_setzero_ps();
  for (int i = 0; i < paddedCount; i += 4) {
    const float* group = packed[i].GetPtr();
    const __m128 nx = _mm_loadu_ps(group), ny = _mm_loadu_ps(group + 4), nz = _mm_loadu_ps(group + 8);
    const __m128 d = _mm_loadu_ps(group + 12);
    // Same order of operations as the scalar test, so both agree to the bit; the sign test compares
    // against zero rather than reading sign bits, so a distance of -0 counts as on the plane.
    __m128 reach = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy)), _mm_mul_ps(nz, cz)), d);
    reach = _mm_add_ps(reach, _mm_mul_ps(_mm_and_ps(nx, absMask), ex));
    reach = _mm_add_ps(reach, _mm_mul_ps(_mm_and_ps(ny, absMask), ey));
    reach = _mm_add_ps(reach, _mm_mul_ps(_mm_and_ps(nz, absMask), ez));
    if (_mm_movemask_ps(_mm_cmplt_ps(reach, zero)) != 0) return false;
  }
  return true;
}
#else
bool IntersectAABBOptimizedPlanes(const AABB& box, const Vector4f* packed, int paddedCount);
#endif
// False when the sphere lies wholly behind one of the packed planes (signed distance < -radius).
bool IntersectSphereOptimizedPlanes(const Vector3f& center, float radius, const Vector4f* packed, int paddedCount);

// Of the planes that p lies behind, the one it is least behind: returns that distance as a positive
// number, or 0 when p is behind none of them.
float DistanceOutsidePlanes(const Vector3f& p, const Plane* planes, int count);

// A direction within 1e-6 of parallel misses and leaves t untouched. Otherwise t is written (also for a
// hit behind the origin) and the result is t > 0.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* t);
// The point where segment a-b crosses the plane; false when parallel (within 1e-6) or no crossing on it.
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f* point);

// Clips the polygon to the inside of the plane (vertices on the plane are kept). The crossing points are
// also appended to cutPoints, raising cutPointCount. A polygon of 2 vertices or fewer gives 0 vertices.
// Returns whether any vertex was emitted.
// Storage: outVertices needs room for min(2 x vertexCount, 255) vertices and cutPoints for
// min(cutPointCount + vertexCount, 255) points; neither count is taken past 255.
bool ClipPolygonByPlane(uint8_t vertexCount, const Vector3f* vertices, const Plane& plane, uint8_t& outVertexCount,
                        Vector3f* outVertices, uint8_t& cutPointCount, Vector3f* cutPoints);
