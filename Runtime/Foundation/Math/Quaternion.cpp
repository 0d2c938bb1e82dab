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

void Matrix3x3ToQuaternion(const Matrix3x3f& m, Quaternionf& out) {
  const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
  if (trace > 0.0f) {
    float r = std::sqrt(trace + 1.0f);
    out.w = r * 0.5f;
    r = 0.5f / r;
    out.x = (m.Get(2, 1) - m.Get(1, 2)) * r;
    out.y = (m.Get(0, 2) - m.Get(2, 0)) * r;
    out.z = (m.Get(1, 0) - m.Get(0, 1)) * r;
  } else {
    // Start from the largest diagonal element so that the square root stays well away from zero.
    static const int kNext[3] = {1, 2, 0};
    int i = 0;
    if (m.Get(1, 1) > m.Get(0, 0)) i = 1;
    if (m.Get(2, 2) > m.Get(i, i)) i = 2;
    const int j = kNext[i];
    const int k = kNext[j];
    float r = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
    out[i] = r * 0.5f;
    r = 0.5f / r;
    out.w = (m.Get(k, j) - m.Get(j, k)) * r;
    out[j] = (m.Get(j, i) + m.Get(i, j)) * r;
    out[k] = (m.Get(k, i) + m.Get(i, k)) * r;
  }
  out = Normalize(out);
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& out) {
  Matrix3x3f m3;
  m3.SetFromMatrix4x4(m);
  Matrix3x3ToQuaternion(m3, out);
}

bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf& out) {
  Matrix3x3f m;
  if (!LookRotationToMatrix(view, up, m)) return false;
  Matrix3x3ToQuaternion(m, out);
  return true;
}

Quaternionf QuaternionSlerp(const Quaternionf& a, const Quaternionf& b, float t) {
  Quaternionf end = b;
  float d = Dot(a, b);
  if (d < 0.0f) {
    // q and -q are the same rotation; going to the nearer one takes the shorter arc.
    end = -end;
    d = -d;
  }
  if (d < 0.95f) {
    const float angle = std::acos(d);
    const float sinAngle = std::sin(angle);
    return (a * std::sin((1.0f - t) * angle) + end * std::sin(t * angle)) / sinAngle;
  }
  // Nearly parallel: sin(angle) is too small to divide by, and the arc is close enough to a chord.
  return Normalize(a + (end - a) * t);
}
