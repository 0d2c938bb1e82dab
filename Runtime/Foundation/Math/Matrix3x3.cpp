/*
 * Builds and combines 3x3 matrices, chiefly rotations made from an axis and angle, Euler angles, a
 * pair of directions, or a view and up vector. Vectors are multiplied as columns, so the columns
 * of a rotation are the images of the x, y and z axes. Inversion goes through a temporary 4x4
 * matrix. Functions that can fail return a bool, and their target may have been overwritten even
 * when it is false.
 */
#include "Runtime/Foundation/Math/Matrix3x3.h"

#include <cmath>

#include "Runtime/Foundation/Math/Matrix4x4.h"

Matrix3x3f& Matrix3x3f::SetIdentity() {
  for (int i = 0; i < 9; ++i) m_Data[i] = 0.0f;
  m_Data[0] = m_Data[4] = m_Data[8] = 1.0f;
  return *this;
}

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b) {
  Matrix3x3f out;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
  return out;
}

Matrix3x3f& Matrix3x3f::SetFromMatrix4x4(const Matrix4x4f& m) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) Get(r, c) = m.Get(r, c);
  return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& scale) {
  for (int i = 0; i < 9; ++i) m_Data[i] = 0.0f;
  m_Data[0] = scale.x;
  m_Data[4] = scale.y;
  m_Data[8] = scale.z;
  return *this;
}

Matrix3x3f& Matrix3x3f::SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z) {
  for (int r = 0; r < 3; ++r) {
    Get(r, 0) = x[r];
    Get(r, 1) = y[r];
    Get(r, 2) = z[r];
  }
  return *this;
}

// The angle is in radians and axis must have unit length, or the result is not a pure rotation. A
// quarter turn about (0, 0, 1) gives Get(1, 0) = 1 and Get(0, 1) = -1, which takes x to y.
Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle) {
  const float s = std::sin(angle);
  const float c = std::cos(angle);
  const float k = 1.0f - c;
  const float ax = axis.x, ay = axis.y, az = axis.z;
  Get(0, 0) = c + k * ax * ax;
  Get(1, 1) = c + k * ay * ay;
  Get(2, 2) = c + k * az * az;
  Get(0, 1) = k * ax * ay - s * az;
  Get(1, 0) = k * ax * ay + s * az;
  Get(0, 2) = k * ax * az + s * ay;
  Get(2, 0) = k * ax * az - s * ay;
  Get(1, 2) = k * ay * az - s * ax;
  Get(2, 1) = k * ay * az + s * ax;
  return *this;
}

// Both vectors must have unit length, since their dot product is used as the cosine of the angle
// between them.
Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to) {
  // Moeller and Hughes, "Efficiently building a matrix to rotate one vector to another" (1999).
  const float e = Dot(from, to);
  const double ed = e;
  // Has to come before the general case, where parallel vectors would make h the division 0 / 0.
  if (ed > 0.999999) return SetIdentity();

  if (ed < -0.999999) {
    // Nearly opposite: the cross product is useless, so turn half a revolution about an axis
    // perpendicular to from, taken from whichever component pair is not degenerate.
    Vector3f left(0.0f, from.z, -from.y);
    if (static_cast<double>(Dot(left, left)) < 1e-6) left = Vector3f(-from.z, 0.0f, from.x);
    left = Normalize(left);
    const Vector3f up = Cross(left, from);
    // Negates from and left and keeps up, so up is the axis. For from = (1, 0, 0) the fallback
    // left is (0, 0, 1), up is (0, 1, 0), and the diagonal comes out as -1, 1, -1.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) Get(i, j) = -from[i] * from[j] + up[i] * up[j] - left[i] * left[j];
    return *this;
  }

  const Vector3f v = Cross(from, to);
  // For unit vectors Dot(v, v) is 1 - e * e, so h equals 1 / (1 + e), which grows without bound as
  // the vectors become opposite.
  const float h = (1.0f - e) / Dot(v, v);
  Get(0, 0) = e + h * v.x * v.x;
  Get(1, 1) = e + h * v.y * v.y;
  Get(2, 2) = e + h * v.z * v.z;
  Get(0, 1) = h * v.x * v.y - v.z;
  Get(1, 0) = h * v.x * v.y + v.z;
  Get(0, 2) = h * v.x * v.z + v.y;
  Get(2, 0) = h * v.x * v.z - v.y;
  Get(1, 2) = h * v.y * v.z - v.x;
  Get(2, 1) = h * v.y * v.z + v.x;
  return *this;
}

Matrix3x3f& Matrix3x3f::Transpose() {
  auto swap = [this](int a, int b) {
    const float t = m_Data[a];
    m_Data[a] = m_Data[b];
    m_Data[b] = t;
  };
  swap(1, 3);
  swap(2, 6);
  swap(5, 7);
  return *this;
}

bool Matrix3x3f::Invert() {
  Matrix4x4f m;
  m.SetFromMatrix3x3(*this);
  const bool ok = InvertMatrix4x4Full(m, m);
  // Copied back whether or not the inversion succeeded, so the old values are not kept for a
  // caller that gets false.
  SetFromMatrix4x4(m);
  return ok;
}

bool Matrix3x3f::InvertTranspose() {
  const bool ok = Invert();
  Transpose();
  return ok;
}

// Angles are in radians. The product is Ry * Rx * Rz, so a column vector is turned about z first,
// then x, then y.
void EulerToMatrix(const Vector3f& euler, Matrix3x3f& out) {
  const float cx = std::cos(euler.x), sx = std::sin(euler.x);
  const float cy = std::cos(euler.y), sy = std::sin(euler.y);
  const float cz = std::cos(euler.z), sz = std::sin(euler.z);
  out.Get(0, 0) = cy * cz + sx * sy * sz;
  out.Get(1, 0) = cx * sz;
  out.Get(2, 0) = sx * cy * sz - sy * cz;
  out.Get(0, 1) = sy * sx * cz - cy * sz;
  out.Get(1, 1) = cx * cz;
  out.Get(2, 1) = sx * cy * cz + sy * sz;
  out.Get(0, 2) = cx * sy;
  out.Get(1, 2) = -sx;
  out.Get(2, 2) = cx * cy;
}

// The up vector need not be unit length or perpendicular to view: view (0, 0, 2) with up (0, 1, 1)
// gives x = (1, 0, 0) and y = (0, 1, 0), dropping the slant. A view that is too short, or an up
// parallel to it, gives identity and false.
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f& out) {
  const float viewLength = Magnitude(view);
  if (viewLength < 1e-5f) {
    out.SetIdentity();
    return false;
  }
  const Vector3f z = view / viewLength;

  Vector3f x = Cross(up, z);
  const float xLength = Magnitude(x);
  if (xLength < 1e-5f) {
    out.SetIdentity();
    return false;
  }
  x /= xLength;

  // Already unit length for perpendicular unit z and x. NaN input slips past both length tests
  // above and is caught by the next check, which leaves out untouched.
  const Vector3f y = Cross(z, x);
  // Written as a negated comparison so that a NaN fails it too.
  if (!(std::fabs(SqrMagnitude(y) - 1.0f) <= 1e-6f)) return false;

  out.SetAxes(x, y, z);
  return true;
}
