#include "Runtime/Foundation/Math/Matrix4x4.h"

#include "Runtime/Foundation/Math/Matrix3x3.h"

namespace {
constexpr Matrix4x4f MakeIdentity() {
  Matrix4x4f m{};
  m.m_Data[0] = m.m_Data[5] = m.m_Data[10] = m.m_Data[15] = 1.0f;
  return m;
}
}  // namespace

const Matrix4x4f Matrix4x4f::identity = MakeIdentity();

Matrix4x4f& Matrix4x4f::SetIdentity() {
  *this = MakeIdentity();
  return *this;
}

Matrix4x4f& Matrix4x4f::SetFromMatrix3x3(const Matrix3x3f& m) {
  SetIdentity();
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) Get(r, c) = m.Get(r, c);
  return *this;
}

float Matrix4x4f::GetDeterminant() const {
  auto e = [this](int r, int c) { return static_cast<double>(Get(r, c)); };
  // Expansion along the first row; each 3x3 minor by its own cofactors.
  auto minor3 = [&](int skipColumn) {
    int cols[3];
    for (int c = 0, n = 0; c < 4; ++c)
      if (c != skipColumn) cols[n++] = c;
    return e(1, cols[0]) * (e(2, cols[1]) * e(3, cols[2]) - e(2, cols[2]) * e(3, cols[1])) -
           e(1, cols[1]) * (e(2, cols[0]) * e(3, cols[2]) - e(2, cols[2]) * e(3, cols[0])) +
           e(1, cols[2]) * (e(2, cols[0]) * e(3, cols[1]) - e(2, cols[1]) * e(3, cols[0]));
  };
  const double det = e(0, 0) * minor3(0) - e(0, 1) * minor3(1) + e(0, 2) * minor3(2) - e(0, 3) * minor3(3);
  return static_cast<float>(det);
}

bool InvertAffineMatrix(const Matrix4x4f& in, Matrix4x4f& out) {
  const float m00 = in.Get(0, 0), m01 = in.Get(0, 1), m02 = in.Get(0, 2);
  const float m10 = in.Get(1, 0), m11 = in.Get(1, 1), m12 = in.Get(1, 2);
  const float m20 = in.Get(2, 0), m21 = in.Get(2, 1), m22 = in.Get(2, 2);

  // Positive and negative terms are summed apart so that cancellation happens once, at the end.
  float positive = 0.0f, negative = 0.0f;
  auto accumulate = [&](float term) {
    if (term >= 0.0f)
      positive += term;
    else
      negative += term;
  };
  accumulate(m00 * m11 * m22);
  accumulate(m10 * m21 * m02);
  accumulate(m20 * m01 * m12);
  accumulate(-m20 * m11 * m02);
  accumulate(-m10 * m01 * m22);
  accumulate(-m00 * m21 * m12);
  const float det = positive + negative;

  if (static_cast<double>(det) * static_cast<double>(det) < 1e-25) {
    for (float& v : out.m_Data) v = 0.0f;
    return false;
  }

  const float tx = in.Get(0, 3), ty = in.Get(1, 3), tz = in.Get(2, 3);
  Matrix4x4f r;
  r.Get(0, 0) = (m11 * m22 - m21 * m12) / det;
  r.Get(0, 1) = -(m01 * m22 - m21 * m02) / det;
  r.Get(0, 2) = (m01 * m12 - m11 * m02) / det;
  r.Get(1, 0) = -(m10 * m22 - m20 * m12) / det;
  r.Get(1, 1) = (m00 * m22 - m20 * m02) / det;
  r.Get(1, 2) = -(m00 * m12 - m10 * m02) / det;
  r.Get(2, 0) = (m10 * m21 - m20 * m11) / det;
  r.Get(2, 1) = -(m00 * m21 - m20 * m01) / det;
  r.Get(2, 2) = (m00 * m11 - m10 * m01) / det;
  r.Get(0, 3) = -(r.Get(0, 0) * tx + r.Get(0, 1) * ty + r.Get(0, 2) * tz);
  r.Get(1, 3) = -(r.Get(1, 0) * tx + r.Get(1, 1) * ty + r.Get(1, 2) * tz);
  r.Get(2, 3) = -(r.Get(2, 0) * tx + r.Get(2, 1) * ty + r.Get(2, 2) * tz);
  r.Get(3, 0) = r.Get(3, 1) = r.Get(3, 2) = 0.0f;
  r.Get(3, 3) = 1.0f;
  out = r;
  return true;
}
