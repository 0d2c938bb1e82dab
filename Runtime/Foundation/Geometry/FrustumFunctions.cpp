/*
 * Turns matrices into frustum and pyramid points, and turns such points into bounding spheres,
 * screen bounds and clipped point sets. CalculateFrustumCorners fixes the corner order that the
 * slicing, sphere and extrusion code then index by number, so a change of order must be made in
 * all of them. The two clipping functions feed polygons to ClipPolygonByPlane one at a time and
 * gather the results in fixed arrays on the stack. Nothing is kept between calls.
 */
#include "Runtime/Foundation/Geometry/FrustumFunctions.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "Runtime/Foundation/Geometry/PlaneFunctions.h"

namespace {

// Projective transform; a point on (or next to) the plane w = 0 has no finite image and goes to the origin.
Vector3f MultiplyPointPerspective(const Matrix4x4f& m, const Vector3f& p) {
  const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
  const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
  const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
  const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
  if (std::fabs(w) <= 1e-7f) return Vector3f::zero;
  return Vector3f(x / w, y / w, z / w);
}

// Clip counts are bytes and ClipPolygonByPlane stops at 255, so a buffer of this size holds its
// output for whatever polygon it is given.
constexpr int kMaxClipCount = 255;

}  // namespace

void CalculateFrustumCorners(const Matrix4x4f& m, Vector3f outCorners[8]) {
  // x and y run round the face instead of counting in binary, so neighbouring entries share an
  // edge. kFaces below depends on that.
  static const Vector3f kClipCorners[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                           {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  for (int i = 0; i < 8; ++i) outCorners[i] = MultiplyPointPerspective(m, kClipCorners[i]);
}

void InterpolateFrustumCorners(const Vector3f corners[8], Vector3f outCorners[8], float a, float b) {
  // Both outputs of an edge read both of its ends. Writing straight into outCorners would destroy
  // corners[i] before the second line reads it when the arrays are the same.
  Vector3f result[8];
  for (int i = 0; i < 4; ++i) {
    // With an edge running from depth 10 to depth 110, a = 0.25 gives 35 and b = 0.5 gives 60.
    result[i] = corners[i + 4] * a + corners[i] * (1.0f - a);
    result[i + 4] = corners[i + 4] * b + corners[i] * (1.0f - b);
  }
  std::copy(result, result + 8, outCorners);
}

void CalculateFrustumBoundingSphere(const Vector3f corners[8], Vector3f& outCenter, float& outRadius) {
  const Vector3f points[4] = {corners[0], corners[3], corners[5], corners[7]};

  // A diagonal's midpoint sphere is smaller than the circumsphere whenever it already holds the others.
  const Vector3f farCenter = (points[2] + points[3]) * 0.5f;
  const float farSqrRadius = SqrMagnitude(farCenter - points[2]);
  // Distances stay squared until a sphere is chosen. Far corners at (±4, ±3, 10) give a squared
  // radius of 25: a near corner (-1, -1, 9) is 3 away squared and fits, while (-2, -1.5, 5) is
  // 31.25 away and does not.
  if (SqrMagnitude(points[0] - farCenter) <= farSqrRadius && SqrMagnitude(points[1] - farCenter) <= farSqrRadius) {
    outCenter = farCenter;
    outRadius = std::sqrt(farSqrRadius);
    return;
  }
  const Vector3f nearCenter = (points[0] + points[1]) * 0.5f;
  const float nearSqrRadius = SqrMagnitude(nearCenter - points[0]);
  if (SqrMagnitude(points[2] - nearCenter) <= nearSqrRadius && SqrMagnitude(points[3] - nearCenter) <= nearSqrRadius) {
    outCenter = nearCenter;
    outRadius = std::sqrt(nearSqrRadius);
    return;
  }
  // Corners 0, 3 and 7 share a side plane and corner 5 lies off it, so a frustum with volume gives
  // four points that are not coplanar.
  CalculateCircumsphere(points, outCenter, outRadius);
}

void CalculateCircumsphere(const Vector3f points[4], Vector3f& outCenter, float& outRadius) {
  // Column layouts of the five determinants; row i holds point i. Column index 3 = |p|^2, 4 = 1.
  auto determinant = [&points](int c0, int c1, int c2, int c3) {
    Matrix4x4f m;
    const int columns[4] = {c0, c1, c2, c3};
    for (int row = 0; row < 4; ++row) {
      const Vector3f& p = points[row];
      for (int col = 0; col < 4; ++col) {
        const int which = columns[col];
        m.Get(row, col) = which < 3 ? p[which] : (which == 3 ? SqrMagnitude(p) : 1.0f);
      }
    }
    return static_cast<double>(m.GetDeterminant());
  };
  // Proportional to the volume of the tetrahedron, hence 0 for coplanar points, and the divisor of
  // everything below. dx, dy and dz put |p|^2 in place of one coordinate column each, as in
  // Cramer's rule, so the column order carries the sign.
  const double a = determinant(0, 1, 2, 4);
  const double dx = determinant(3, 1, 2, 4);
  const double dy = determinant(0, 3, 2, 4);
  const double dz = determinant(0, 1, 3, 4);
  const double c = determinant(3, 0, 1, 2);

  outCenter = Vector3f(static_cast<float>(0.5 * dx / a), static_cast<float>(0.5 * dy / a),
                       static_cast<float>(0.5 * dz / a));
  const double centerSqr = static_cast<double>(outCenter.x) * outCenter.x +
                           static_cast<double>(outCenter.y) * outCenter.y +
                           static_cast<double>(outCenter.z) * outCenter.z;
  // For (1,0,0), (-1,0,0), (0,1,0) and (0,0,1) every |p|^2 is 1, so dx, dy and dz are 0 and c =
  // -a. The centre is the origin and the radius sqrt(0 + 1) = 1.
  outRadius = static_cast<float>(std::sqrt(centerSqr - c / a));
}

void CalculatePyramidPoints(const Matrix4x4f& m, float distance, float ratio, Vector3f outPoints[5]) {
  // Distance 10 with ratio 2 gives a half-size of 5, so ratio is the cotangent of the half angle
  // in local space. It must not be 0.
  const float r = distance / ratio;
  outPoints[0] = m.GetPosition();
  outPoints[1] = m.MultiplyPoint3(Vector3f(-r, -r, distance));
  outPoints[2] = m.MultiplyPoint3(Vector3f(r, -r, distance));
  outPoints[3] = m.MultiplyPoint3(Vector3f(r, r, distance));
  outPoints[4] = m.MultiplyPoint3(Vector3f(-r, r, distance));
}

void CalculateClippedPolygonsScreenBounds(const Vector3f* vertices, const uint8_t* vertexCounts, int polygonCount,
                                          const Plane& plane, const Matrix4x4f& m, MinMaxAABB& bounds) {
  constexpr int kMaxPolygons = 64;
  constexpr int kMaxVertices = 128;
  assert(polygonCount <= kMaxPolygons && "too many polygons for the clipping storage");
  // The assert vanishes in release builds; this clamp is what then limits the loop.
  const int polygons = std::min(polygonCount, kMaxPolygons);

  Vector3f clipped[kMaxVertices];
  int clippedCount = 0;
  Vector3f polygon[kMaxClipCount];
  Vector3f cutPoints[kMaxClipCount];
  const Vector3f* source = vertices;
  for (int i = 0; i < polygons; ++i) {
    const uint8_t count = vertexCounts[i];
    uint8_t outCount = 0;
    // Reset for each polygon because the cut points are not used here; ClipPolygonByPlane just
    // needs somewhere to put them.
    uint8_t cutCount = 0;
    ClipPolygonByPlane(count, source, plane, outCount, polygon, cutCount, cutPoints);
    // Advances by the input count even when the polygon was clipped away, or the next polygon
    // would start at the wrong vertex.
    source += count;
    assert(clippedCount + outCount <= kMaxVertices && "too many clipped vertices for the clipping storage");
    const int kept = std::min<int>(outCount, kMaxVertices - clippedCount);
    std::copy(polygon, polygon + kept, clipped + clippedCount);
    clippedCount += kept;
  }

  // Clipping precedes the divide, so crossing points on the plane are projected in place of the
  // vertices behind it.
  for (int i = 0; i < clippedCount; ++i) bounds.Encapsulate(MultiplyPointPerspective(m, clipped[i]));
  // Only the outer sides are limited. If everything projects to x between 1.5 and 2, a previously
  // empty bounds ends with min 1.5 and max 1, so x is inverted. z is not limited.
  bounds.m_Min.x = std::max(bounds.m_Min.x, -1.0f);
  bounds.m_Min.y = std::max(bounds.m_Min.y, -1.0f);
  bounds.m_Max.x = std::min(bounds.m_Max.x, 1.0f);
  bounds.m_Max.y = std::min(bounds.m_Max.y, 1.0f);
}

namespace {

// Polygons stored end to end, with one count each; a reader finds the next polygon by adding up
// the counts.
struct PolygonSet {
  static constexpr int kMaxPolygons = 128;
  static constexpr int kMaxVertices = 256;
  Vector3f vertices[kMaxVertices];
  uint8_t counts[kMaxPolygons];
  int polygonCount = 0;
  int vertexCount = 0;

  void Clear() { polygonCount = vertexCount = 0; }
  void Add(const Vector3f* polygon, int count) {
    // A polygon goes in whole or not at all, which keeps counts and vertices in step.
    const bool fits = polygonCount < kMaxPolygons && vertexCount + count <= kMaxVertices;
    assert(fits && "clipped frustum exceeds its fixed storage");
    if (!fits) return;
    std::copy(polygon, polygon + count, vertices + vertexCount);
    counts[polygonCount++] = static_cast<uint8_t>(count);
    vertexCount += count;
  }
};

}  // namespace

void ExtrudeClippedFrustumPoints(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box,
                                 dynamic_array<Vector3f>& out) {
  static const int kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
  // The normals point into the box, so inside means a distance >= 0: with m_Min.y = 2, a point at
  // y = 5 gives 3 and one at y = 1 gives -1.
  const Plane boxPlanes[6] = {Plane(0, 1, 0, -box.m_Min.y), Plane(0, -1, 0, box.m_Max.y),
                              Plane(1, 0, 0, -box.m_Min.x), Plane(-1, 0, 0, box.m_Max.x),
                              Plane(0, 0, 1, -box.m_Min.z), Plane(0, 0, -1, box.m_Max.z)};

  // Each pass reads one set and writes the other, then they swap, so no polygon is overwritten
  // while it is being clipped.
  PolygonSet sets[2];
  PolygonSet* current = &sets[0];
  PolygonSet* next = &sets[1];
  for (const auto& face : kFaces) {
    const Vector3f quad[4] = {corners[face[0]], corners[face[1]], corners[face[2]], corners[face[3]]};
    current->Add(quad, 4);
  }

  Vector3f clipped[kMaxClipCount];
  Vector3f cutPoints[kMaxClipCount];
  for (int planeIndex = 0; planeIndex < 6; ++planeIndex) {
    next->Clear();
    // Declared outside the polygon loop so that the cut points of all polygons gather into one
    // section. The last plane needs no section: no clipping follows, and its crossings are already
    // in the clipped polygons.
    uint8_t cutCount = 0;
    const Vector3f* polygon = current->vertices;
    for (int i = 0; i < current->polygonCount; ++i) {
      const uint8_t count = current->counts[i];
      uint8_t clippedCount = 0;
      if (ClipPolygonByPlane(count, polygon, boxPlanes[planeIndex], clippedCount, clipped, cutCount, cutPoints))
        next->Add(clipped, clippedCount);
      polygon += count;
    }
    // The section of the frustum by this plane closes the clipped volume for the planes still to come.
    if (cutCount > 0 && planeIndex != 5) next->Add(cutPoints, cutCount);
    std::swap(current, next);
  }

  if (current->polygonCount == 0) return;
  // Room for each point and its exit. Shared corners are not merged: a frustum strictly inside the
  // box has 6 quads, so 24 points with each corner three times.
  out.reserve(out.size() + 2 * static_cast<size_t>(current->vertexCount));
  const Vector3f d = -direction;
  for (int i = 0; i < current->vertexCount; ++i) {
    const Vector3f& p = current->vertices[i];
    out.push_back(p);
    // Slab test: the ray is inside the box while it is between the faces on all three axes.
    // Starting at 0 ignores whatever lies behind p. On one axis with faces 0 and 10, p = 4 and d =
    // 2 give t from -2 to 3, so the exit is at 10.
    float tEnter = 0.0f;
    float tExit = 1e30f;
    bool leaves = true;
    for (int axis = 2; axis >= 0 && leaves; --axis) {
      // A ray parallel to these faces never crosses them, so it only has to start between them;
      // dividing by d here could give infinity or NaN.
      if (std::fabs(d[axis]) <= 1e-10f) {
        leaves = !(p[axis] < box.m_Min[axis] || p[axis] > box.m_Max[axis]);
        continue;
      }
      const float t1 = (box.m_Min[axis] - p[axis]) / d[axis];
      const float t2 = (box.m_Max[axis] - p[axis]) / d[axis];
      const float tNear = std::min(t1, t2);
      const float tFar = std::max(t1, t2);
      if (tNear > tExit || tFar < tEnter) {
        leaves = false;
        continue;
      }
      tEnter = std::max(tEnter, tNear);
      tExit = std::min(tExit, tFar);
    }
    if (leaves) out.push_back(p + d * tExit);
  }
}
