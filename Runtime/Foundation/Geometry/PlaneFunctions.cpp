/*
 * Culls boxes and spheres against plane sets, intersects rays and segments with planes, and clips
 * polygons. The box tests compare one reach value per plane with zero and stop at the first plane
 * that rejects. The packed tests need a set built by PrepareOptimizedPlanes, along with the padded
 * count it returns. ClipPolygonByPlane walks the polygon's edges and gets its crossing points from
 * IntersectSegmentPlane.
 */
#include "Runtime/Foundation/Geometry/PlaneFunctions.h"

#include <cassert>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace {
// Signed distance of the box's most-inside corner: negative only when the whole box is behind.
inline float BoxPlaneReach(const AABB& box, const Plane& plane) {
  // The absolute values choose the corner farthest along the normal without trying all eight.
  // Normal (0.6, -0.8, 0) with extents (1, 2, 3) adds 0.6 + 1.6 = 2.2, so a centre at distance -2
  // reaches 0.2 and the box is kept.
  const Vector3f& n = plane.normal;
  return plane.GetDistanceToPoint(box.m_Center) + std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y +
         std::fabs(n.z) * box.m_Extent.z;
}
}  // namespace

bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count) {
  for (int i = 0; i < count; ++i)
    if (BoxPlaneReach(box, planes[i]) < 0.0f) return false;
  return true;
}

bool IntersectAABBFrustumFull(const AABB& box, const Plane planes[6]) { return IntersectAABBPlaneBounds(box, planes, 6); }

bool IntersectAABBPlaneBoundsMasked(const AABB& box, const Plane* planes, uint32_t mask) {
  // i < 32 is tested first because shifting a 32-bit value by 32 is undefined. The second test
  // ends the loop after the highest set bit: mask 5 tests planes 0 and 2 and stops at i = 3.
  for (int i = 0; i < 32 && (1u << i) <= mask; ++i)
    if ((mask & (1u << i)) && BoxPlaneReach(box, planes[i]) < 0.0f) return false;
  return true;
}

bool IntersectAABBPlanes(const Plane* planes, int count, const AABB& box) {
  if (count == 6) return IntersectAABBPlaneBoundsMasked(box, planes, 63u);
  // Must precede the shift below, which is undefined for a negative count.
  if (count <= 0) return true;
  // A mask cannot name planes beyond bit 31; testing all of them is what a full mask would mean.
  if (count >= 32) return IntersectAABBPlaneBounds(box, planes, count);
  return IntersectAABBPlaneBoundsMasked(box, planes, (1u << count) - 1u);
}

int PrepareOptimizedPlanes(const Plane* planes, int count, Vector4f* outPacked) {
  if (count <= 0) return 0;
  const int padded = (count + 3) & ~3;
  for (int group = 0; group < padded / 4; ++group) {
    Vector4f* out = outPacked + group * 4;
    for (int lane = 0; lane < 4; ++lane) {
      // With 6 planes the padded count is 8 and the second group reads planes 4, 5, 5, 5. Testing
      // a plane twice cannot change the answer.
      const int source = group * 4 + lane < count ? group * 4 + lane : count - 1;
      const Plane& p = planes[source];
      out[0][lane] = p.normal.x;
      out[1][lane] = p.normal.y;
      out[2][lane] = p.normal.z;
      out[3][lane] = p.distance;
    }
  }
  return padded;
}

#if defined(__SSE2__)

// The box test is inline in the header. The sign test compares against zero rather than reading sign
// bits, so a distance of -0 counts as on the plane exactly as in the scalar test.
bool IntersectSphereOptimizedPlanes(const Vector3f& center, float radius, const Vector4f* packed, int paddedCount) {
  const __m128 cx = _mm_set1_ps(center.x), cy = _mm_set1_ps(center.y), cz = _mm_set1_ps(center.z);
  const __m128 negRadius = _mm_set1_ps(-radius);
  for (int i = 0; i < paddedCount; i += 4) {
    const float* group = packed[i].GetPtr();
    const __m128 nx = _mm_loadu_ps(group), ny = _mm_loadu_ps(group + 4), nz = _mm_loadu_ps(group + 8);
    const __m128 d = _mm_loadu_ps(group + 12);
    const __m128 s = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy)), _mm_mul_ps(nz, cz)), d);
    // The mask has one bit per plane, so any set bit rejects the sphere. The comparison is strict,
    // which keeps a sphere that just touches from behind.
    if (_mm_movemask_ps(_mm_cmplt_ps(s, negRadius)) != 0) return false;
  }
  return true;
}

#else

bool IntersectAABBOptimizedPlanes(const AABB& box, const Vector4f* packed, int paddedCount) {
  for (int i = 0; i < paddedCount; i += 4)
    for (int lane = 0; lane < 4; ++lane) {
      // Rebuilds one plane from its lane across the four vectors, so the test is the same as on
      // unpacked planes.
      const Plane p(packed[i][lane], packed[i + 1][lane], packed[i + 2][lane], packed[i + 3][lane]);
      if (BoxPlaneReach(box, p) < 0.0f) return false;
    }
  return true;
}

bool IntersectSphereOptimizedPlanes(const Vector3f& center, float radius, const Vector4f* packed, int paddedCount) {
  for (int i = 0; i < paddedCount; i += 4)
    for (int lane = 0; lane < 4; ++lane) {
      const Plane p(packed[i][lane], packed[i + 1][lane], packed[i + 2][lane], packed[i + 3][lane]);
      if (p.GetDistanceToPoint(center) < -radius) return false;
    }
  return true;
}

#endif

float DistanceOutsidePlanes(const Vector3f& p, const Plane* planes, int count) {
  bool outside = false;
  float closest = 0.0f;
  for (int i = 0; i < count; ++i) {
    const float s = planes[i].GetDistanceToPoint(p);
    // Among negative distances the largest is the least behind: -3, -1 and 4 give -1, returned as
    // 1. The flag lets the first one in, since no negative value exceeds the initial 0.
    if (s < 0.0f && (!outside || s > closest)) {
      closest = s;
      outside = true;
    }
  }
  return outside ? -closest : 0.0f;
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* t) {
  const float denominator = Dot(ray.m_Direction, plane.normal);
  if (std::fabs(denominator) <= 1e-6f) return false;
  *t = (-Dot(plane.normal, ray.m_Origin) - plane.distance) / denominator;
  return *t > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f* point) {
  const Vector3f ab = b - a;
  const float denominator = Dot(plane.normal, ab);
  if (std::fabs(denominator) <= 1e-6f) return false;
  // Equals a's signed distance over the drop from a to b: distances 3 and -1 give -3 / -4 = 0.75.
  const float t = (-Dot(plane.normal, a) - plane.distance) / denominator;
  if (t < 0.0f || t > 1.0f) return false;
  *point = a + ab * t;
  return true;
}

bool ClipPolygonByPlane(uint8_t vertexCount, const Vector3f* vertices, const Plane& plane, uint8_t& outVertexCount,
                        Vector3f* outVertices, uint8_t& cutPointCount, Vector3f* cutPoints) {
  outVertexCount = 0;
  if (vertexCount <= 2) return false;

  constexpr int kMaxCount = 255;
  int emitted = 0;
  // Continues from the caller's count, so one cutPoints array can gather the crossings of several
  // polygons; the caller must set the count before the first call.
  int cuts = cutPointCount;
  // Counts are bytes: rather than wrap or run past the caller's storage, points beyond 255 are dropped.
  auto emit = [&](const Vector3f& v) {
    assert(emitted < kMaxCount && "clipped polygon exceeds 255 vertices");
    if (emitted < kMaxCount) outVertices[emitted++] = v;
  };
  auto emitCrossing = [&](const Vector3f& a, const Vector3f& b) {
    Vector3f crossing;
    if (!IntersectSegmentPlane(a, b, plane, &crossing)) return;
    emit(crossing);
    assert(cuts < kMaxCount && "more than 255 cut points");
    if (cuts < kMaxCount) cutPoints[cuts++] = crossing;
  };

  // Each edge emits its end vertex, never its start, so no vertex comes out twice. A triangle at
  // distances 1, 1, -1 emits vertex 1, a crossing, another crossing, then vertex 0: four vertices
  // and two cut points.
  bool fromInside = plane.GetDistanceToPoint(vertices[0]) >= 0.0f;
  for (int k = 0; k < vertexCount; ++k) {
    const Vector3f& from = vertices[k];
    const Vector3f& to = vertices[k + 1 < vertexCount ? k + 1 : 0];
    const bool toInside = plane.GetDistanceToPoint(to) >= 0.0f;
    if (fromInside && toInside) {
      emit(to);
    } else if (fromInside) {
      emitCrossing(from, to);
    } else if (toInside) {
      emitCrossing(from, to);
      emit(to);
    }
    fromInside = toInside;
  }
  outVertexCount = static_cast<uint8_t>(emitted);
  cutPointCount = static_cast<uint8_t>(cuts);
  return emitted > 0;
}
