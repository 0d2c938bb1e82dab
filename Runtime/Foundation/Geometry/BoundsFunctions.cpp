/*
 * Measures, transforms and intersects axis-aligned boxes held as centre and extents or as min and
 * max. Most transforms move the centre as a point and pass the extents through absolute matrix
 * entries; the corner versions push eight points through the matrix and gather them again. The
 * transforms store their result last, so out may be the input box. The overlap tests differ in
 * whether touching counts, so one cannot simply replace another.
 */
#include "Runtime/Foundation/Geometry/BoundsFunctions.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Geometry/TransformScaleBits.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"

// Only the part of each axis offset beyond the extent counts, so a point inside or on the box
// gives 0. With centre 0 and extents 1, the point (3, 0, -2) gives 4 + 0 + 1 = 5.
float SqrDistancePointAABB(const Vector3f& p, const AABB& box) {
  float sqrDistance = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float d = p[i] - box.m_Center[i];
    const float e = box.m_Extent[i];
    if (d < -e) {
      const float delta = d + e;
      sqrDistance += delta * delta;
    } else if (d > e) {
      const float delta = d - e;
      sqrDistance += delta * delta;
    }
  }
  return sqrDistance;
}

// Bits 0, 1 and 2 of the index choose the maximum on x, y and z: corner 5 is (max, min, max).
void GetAABBCorners(const AABB& box, Vector3f outCorners[8]) {
  const Vector3f& c = box.m_Center;
  const Vector3f& e = box.m_Extent;
  for (int k = 0; k < 8; ++k) {
    outCorners[k] = Vector3f((k & 1) ? c.x + e.x : c.x - e.x, (k & 2) ? c.y + e.y : c.y - e.y,
                             (k & 4) ? c.z + e.z : c.z - e.z);
  }
}

// Walks round the low z face and then the high z face, so corners 2, 3, 6 and 7 differ from the
// order of GetAABBCorners.
void GetMinMaxAABBCorners(const MinMaxAABB& box, Vector3f outCorners[8]) {
  const Vector3f& lo = box.m_Min;
  const Vector3f& hi = box.m_Max;
  outCorners[0] = Vector3f(lo.x, lo.y, lo.z);
  outCorners[1] = Vector3f(hi.x, lo.y, lo.z);
  outCorners[2] = Vector3f(hi.x, hi.y, lo.z);
  outCorners[3] = Vector3f(lo.x, hi.y, lo.z);
  outCorners[4] = Vector3f(lo.x, lo.y, hi.z);
  outCorners[5] = Vector3f(hi.x, lo.y, hi.z);
  outCorners[6] = Vector3f(hi.x, hi.y, hi.z);
  outCorners[7] = Vector3f(lo.x, hi.y, hi.z);
}

namespace {
// Extents of a box after the linear part of a transform: each output axis gathers the absolute
// contributions of every input axis.
template <typename Matrix>
Vector3f AbsTransformExtent(const Matrix& m, const Vector3f& e) {
  // A quarter turn about z maps extents (1, 2, 3) to (2, 1, 3); without the absolute values its -1
  // entry would give a negative size.
  Vector3f out;
  for (int i = 0; i < 3; ++i)
    out[i] = std::fabs(m.Get(i, 0)) * e.x + std::fabs(m.Get(i, 1)) * e.y + std::fabs(m.Get(i, 2)) * e.z;
  return out;
}
}  // namespace

void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out) {
  const Vector3f extent = AbsTransformExtent(m, box.m_Extent);
  const Vector3f center = m.MultiplyPoint3(box.m_Center);
  out.m_Center = center;
  out.m_Extent = extent;
}

void TransformAABBByRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out) {
  Matrix3x3f r;
  QuaternionToMatrix3x3(rotation, r);
  const Vector3f extent = AbsTransformExtent(r, box.m_Extent);
  const Vector3f center = r.MultiplyVector3(box.m_Center) + position;
  out.m_Center = center;
  out.m_Extent = extent;
}

// The conjugate is the inverse only for a unit quaternion. The position comes off before rotating,
// the reverse of the order in TransformAABBByRotation.
void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out) {
  Matrix3x3f r;
  QuaternionToMatrix3x3(Conjugate(rotation), r);
  const Vector3f extent = AbsTransformExtent(r, box.m_Extent);
  const Vector3f center = r.MultiplyVector3(box.m_Center - position);
  out.m_Center = center;
  out.m_Extent = extent;
}

void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, AABB& out) {
  Vector3f corners[8];
  GetAABBCorners(box, corners);
  MinMaxAABB bounds;
  for (const Vector3f& corner : corners) bounds.Encapsulate(m.MultiplyPoint3(corner));
  out.m_Center = (bounds.m_Max + bounds.m_Min) * 0.5f;
  out.m_Extent = (bounds.m_Max - bounds.m_Min) * 0.5f;
}

void TransformAABBCorners(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB& out) {
  MinMaxAABB bounds;
  // The corners of an empty box mix +infinity and -infinity; through any matrix they would come out as
  // NaN and turn an empty box into a poisoned one.
  if (box.IsValid()) {
    Vector3f corners[8];
    GetMinMaxAABBCorners(box, corners);
    for (const Vector3f& corner : corners) bounds.Encapsulate(m.MultiplyPoint3(corner));
  }
  out = bounds;
}

// Shared faces count as inside, and the negated comparison makes a NaN bound answer false.
bool IsAABBInside(const AABB& a, const AABB& b) {
  const Vector3f aMin = a.GetMin(), aMax = a.GetMax();
  const Vector3f bMin = b.GetMin(), bMax = b.GetMax();
  for (int i = 0; i < 3; ++i)
    if (!(aMin[i] >= bMin[i] && aMax[i] <= bMax[i])) return false;
  return true;
}

// Strict: boxes of extent 1 whose centres are 2 apart on an axis only touch, and 2 < 2 is false.
bool IntersectAABBAABB(const AABB& a, const AABB& b) {
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i])) return false;
  return true;
}

// The same touching pair passes here, since 2 <= 2.
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b) {
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i])) return false;
  return true;
}

// Looks for an axis that separates the boxes, so touching ones intersect. An empty box fails
// against a finite one because its +infinity minimum lies above the other's maximum.
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b) {
  for (int i = 0; i < 3; ++i)
    if (a.m_Min[i] > b.m_Max[i] || a.m_Max[i] < b.m_Min[i]) return false;
  return true;
}

// Leaves out untouched when the boxes are apart; touching boxes give a valid result of zero
// thickness.
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out) {
  if (!IntersectMinMaxAABB(a, b)) return false;
  out.m_Min = Max(a.m_Min, b.m_Min);
  out.m_Max = Min(a.m_Max, b.m_Max);
  return true;
}

bool IntersectAABBSphere(const AABB& box, const Vector3f& center, float radius) {
  return SqrDistancePointAABB(center, box) < radius * radius;
}

// transformType must describe localToWorld: with kNonUniformScaleTransform the test runs in world
// space along the box's face normals, otherwise the first axis's length stands for the scale of
// all three.
bool IntersectTransformedAABBSphere(const AABB& localBox, const Matrix4x4f& localToWorld, int transformType,
                                    const Vector3f& center, float radius) {
  const float sqrRadius = radius * radius;
  if (transformType & kNonUniformScaleTransform) {
    const Vector3f d = center - localToWorld.MultiplyPoint3(localBox.m_Center);
    if (Dot(d, d) < sqrRadius) return true;

    Vector3f axis[3];
    float length[3];
    for (int i = 0; i < 3; ++i) {
      axis[i] = localToWorld.GetAxis(i);
      length[i] = Magnitude(axis[i]);
      if (length[i] > 0.0f) axis[i] /= length[i];
    }
    const float shear = std::max({std::fabs(Dot(axis[0], axis[1])), std::fabs(Dot(axis[1], axis[2])),
                                  std::fabs(Dot(axis[2], axis[0]))});
    const bool sheared = shear > 1e-4f;

    Vector3f normal[3];
    float halfSize[3];
    if (sheared) {
      // Box faces are no longer perpendicular to the axes: their normals are the rows of the inverse.
      Matrix4x4f axes = Matrix4x4f::identity;
      for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) axes.Get(r, c) = axis[c][r];
      Matrix4x4f inverse;
      InvertAffineMatrix(axes, inverse);
      for (int i = 0; i < 3; ++i) {
        const Vector3f row(inverse.Get(i, 0), inverse.Get(i, 1), inverse.Get(i, 2));
        const float rowLength = Magnitude(row);
        normal[i] = rowLength > 1e-5f ? row / rowLength : Vector3f::zero;
        // Normal i is perpendicular to the other two axes, so only axis i contributes to the half
        // size along it.
        halfSize[i] = localBox.m_Extent[i] * Dot(localToWorld.GetAxis(i), normal[i]);
      }
    } else {
      for (int i = 0; i < 3; ++i) {
        normal[i] = axis[i];
        halfSize[i] = localBox.m_Extent[i] * length[i];
      }
    }

    float gap[3];
    for (int i = 0; i < 3; ++i) gap[i] = std::max(std::fabs(Dot(d, normal[i])) - std::fabs(halfSize[i]), 0.0f);
    // Gaps along normals that are not perpendicular cannot be added as squares. The largest gap
    // alone is a lower bound of the distance, so near edges and corners the test leans towards a
    // hit.
    if (sheared) return std::max({gap[0], gap[1], gap[2]}) < radius;
    return gap[0] * gap[0] + gap[1] * gap[1] + gap[2] * gap[2] < sqrRadius;
  }

  // Rotation with at most uniform scale: bring the sphere into box space instead.
  const float invScale = transformType != kNoScaleTransform ? 1.0f / Magnitude(localToWorld.GetAxis(0)) : 1.0f;
  const Vector3f q = center - localToWorld.GetPosition();
  // Each dot product below carries the scale twice, once from q and once from the axis. At scale
  // 2, a local 3 arrives as 6 * 2 = 12, and 12 * 0.25 is 3 again.
  const float sqrInvScale = invScale * invScale;
  const Vector3f localCenter(Dot(q, localToWorld.GetAxis(0)) * sqrInvScale, Dot(q, localToWorld.GetAxis(1)) * sqrInvScale,
                             Dot(q, localToWorld.GetAxis(2)) * sqrInvScale);
  const float localRadius = invScale * radius;
  return SqrDistancePointAABB(localCenter, localBox) < localRadius * localRadius;
}
