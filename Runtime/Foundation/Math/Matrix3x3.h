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
};
