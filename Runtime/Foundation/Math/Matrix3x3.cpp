#include "Runtime/Foundation/Math/Matrix3x3.h"

#include "Runtime/Foundation/Math/Matrix4x4.h"

Matrix3x3f& Matrix3x3f::SetIdentity() {
  for (int i = 0; i < 9; ++i) m_Data[i] = 0.0f;
  m_Data[0] = m_Data[4] = m_Data[8] = 1.0f;
  return *this;
}

Matrix3x3f& Matrix3x3f::SetFromMatrix4x4(const Matrix4x4f& m) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) Get(r, c) = m.Get(r, c);
  return *this;
}
