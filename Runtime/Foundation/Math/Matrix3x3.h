#pragma once
// 3x3 float matrix, column-major: element (row r, column c) at index 3c + r. Acts on column vectors.
#include "Runtime/Foundation/Math/Vector3.h"

struct Matrix4x4f;

struct Matrix3x3f {
  float m_Data[9];

  float& Get(int row, int column) { return m_Data[column * 3 + row]; }
  float Get(int row, int column) const { return m_Data[column * 3 + row]; }
  float& operator[](int index) { return m_Data[index]; }
  float operator[](int index) const { return m_Data[index]; }
  float* GetPtr() { return m_Data; }
  const float* GetPtr() const { return m_Data; }

  Vector3f GetColumn(int column) const { return Vector3f(m_Data + column * 3); }
  Vector3f MultiplyVector3(const Vector3f& v) const {
    return {m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z, m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
            m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z};
  }

  Matrix3x3f& SetIdentity();
  Matrix3x3f& SetFromMatrix4x4(const Matrix4x4f& m);
  // Diagonal (x, y, z), zeros elsewhere.
  Matrix3x3f& SetScale(const Vector3f& scale);
  // The three vectors become columns 0, 1 and 2.
  Matrix3x3f& SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z);
  // Rotation by angle (radians) about a unit axis; the axis is used as given, not normalised.
  Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);
  // The rotation taking the unit vector from onto the unit vector to (opposite vectors included).
  Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);
  Matrix3x3f& Transpose();

  // In place, through the general 4x4 inverse. A singular matrix becomes all zeros and false is returned.
  bool Invert();
  // The inverse transposed (the normal matrix); the result is that of Invert.
  bool InvertTranspose();
};

// The product acting as b first, then a.
Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b);

// Ry(y) * Rx(x) * Rz(z): z is applied first, then x, then y.
void EulerToMatrix(const Vector3f& euler, Matrix3x3f& out);

// An orthonormal basis whose z axis is view and whose y axis leans towards up. A view shorter than 1e-5
// or an up parallel to it writes the identity and returns false; a basis that fails to come out
// orthonormal (or is not a number) returns false and leaves out untouched.
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f& out);
