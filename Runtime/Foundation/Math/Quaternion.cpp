#include "Runtime/Foundation/Math/Quaternion.h"

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"

namespace {
template <typename Matrix>
void WriteRotation(const Quaternionf& q, Matrix& m) {
  const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
  const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
  const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  m.Get(0, 0) = 1.0f - (yy + zz);
  m.Get(1, 0) = xy + wz;
  m.Get(2, 0) = xz - wy;
  m.Get(0, 1) = xy - wz;
  m.Get(1, 1) = 1.0f - (xx + zz);
  m.Get(2, 1) = yz + wx;
  m.Get(0, 2) = xz + wy;
  m.Get(1, 2) = yz - wx;
  m.Get(2, 2) = 1.0f - (xx + yy);
}
}  // namespace

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out) {
  WriteRotation(q, out);
  out.Get(3, 0) = out.Get(3, 1) = out.Get(3, 2) = 0.0f;
  out.Get(0, 3) = out.Get(1, 3) = out.Get(2, 3) = 0.0f;
  out.Get(3, 3) = 1.0f;
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out) { WriteRotation(q, out); }

Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v) {
  // v' = v + 2w(u x v) + 2 u x (u x v) with u the vector part.
  const Vector3f u(q.x, q.y, q.z);
  const Vector3f t = Cross(u, v) * 2.0f;
  return v + t * q.w + Cross(u, t);
}
