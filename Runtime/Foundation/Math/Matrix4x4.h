#pragma once
// 4x4 float matrix, column-major: element (row r, column c) at index 4c + r; the translation of an affine
// matrix is at indices 12, 13, 14 and its bottom row at 3, 7, 11, 15. Acts on column vectors (p maps to
// M * p). Serialized as "Matrix4x4f" and passed to managed code as its matrix record in this order.
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

struct Matrix3x3f;

struct Matrix4x4f {
  float m_Data[16];

  float& Get(int row, int column) { return m_Data[column * 4 + row]; }
  float Get(int row, int column) const { return m_Data[column * 4 + row]; }
  float& operator[](int index) { return m_Data[index]; }
  float operator[](int index) const { return m_Data[index]; }
  float* GetPtr() { return m_Data; }
  const float* GetPtr() const { return m_Data; }

  Vector4f GetColumn(int column) const {
    return {m_Data[column * 4], m_Data[column * 4 + 1], m_Data[column * 4 + 2], m_Data[column * 4 + 3]};
  }
  Vector3f GetAxis(int column) const { return Vector3f(m_Data + column * 4); }
  Vector3f GetPosition() const { return Vector3f(m_Data + 12); }

  // Affine point transform: the bottom row is ignored.
  Vector3f MultiplyPoint3(const Vector3f& v) const {
    return {m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
            m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
            m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]};
  }
  // The upper 3x3 only: directions move without the translation.
  Vector3f MultiplyVector3(const Vector3f& v) const {
    return {m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z, m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
            m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z};
  }

  Matrix4x4f& SetIdentity();
  Matrix4x4f& SetFromMatrix3x3(const Matrix3x3f& m);

  // Full cofactor expansion with every product and sum in double precision.
  float GetDeterminant() const;

  static const Matrix4x4f identity;
};

static_assert(sizeof(Matrix4x4f) == 64, "Matrix4x4f is sixteen packed floats in files and managed records");

// Inverse of an affine matrix (bottom row taken as (0, 0, 0, 1)). A determinant whose square is below
// 1e-25 counts as singular: every output element becomes 0 and false is returned. out may be in.
bool InvertAffineMatrix(const Matrix4x4f& in, Matrix4x4f& out);
