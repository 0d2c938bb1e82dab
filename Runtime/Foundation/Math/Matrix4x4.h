#pragma once
// 4x4 float matrix, column-major: element (row r, column c) at index 4c + r; the translation of an affine
// matrix is at indices 12, 13, 14 and its bottom row at 3, 7, 11, 15. Acts on column vectors (p maps to
// M * p). Serialized as "Matrix4x4f" and passed to managed code as its matrix record in this order.
#include <cstddef>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

struct Matrix3x3f;
struct Quaternionf;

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
  // Upper-left 3x3 from m, the rest identity.
  Matrix4x4f& SetFromMatrix3x3(const Matrix3x3f& m);
  // Diagonal (x, y, z, 1).
  Matrix4x4f& SetScale(const Vector3f& scale);
  // Identity with translation t.
  Matrix4x4f& SetTranslate(const Vector3f& t);
  // The vectors become columns 0, 1, 2; column 3 is (0, 0, 0, 1).
  Matrix4x4f& SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z);
  // The vectors become rows 0, 1, 2 of the upper 3x3 (the transposed basis); no translation.
  Matrix4x4f& SetRowAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z);
  // Columns 0 to 2 are the axes, column 3 the position; bottom row (0, 0, 0, 1).
  Matrix4x4f& SetPositionAndAxes(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z);

  // Translation times rotation, and with the scale applied first.
  Matrix4x4f& SetTR(const Vector3f& translation, const Quaternionf& rotation);
  Matrix4x4f& SetTRS(const Vector3f& translation, const Quaternionf& rotation, const Vector3f& scale);
  // The inverse of what SetTR builds, without a general inversion.
  Matrix4x4f& SetTRInverse(const Vector3f& translation, const Quaternionf& rotation);

  // this = this * S(scale): columns 0, 1, 2 scaled by x, y, z.
  Matrix4x4f& Scale(const Vector3f& scale);
  // this = this * T(v).
  Matrix4x4f& Translate(const Vector3f& v);
  // this = this * other, each column accumulated with fused multiply-adds.
  Matrix4x4f& MultiplyInPlace(const Matrix4x4f& other);
  Matrix4x4f& Transpose();
  // The sixteen floats in storage order.
  void CopyTo(float* destination) const;

  // Right-handed clip space with depth in [-1, 1]. The field of view is vertical and in degrees.
  Matrix4x4f& SetPerspective(float fovDegrees, float aspect, float zNear, float zFar);
  Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
  // Note the argument order: top comes before bottom.
  Matrix4x4f& SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar);
  Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);

  // Full cofactor expansion with every product and sum in double precision.
  float GetDeterminant() const;

  static const Matrix4x4f identity;
};

static_assert(sizeof(Matrix4x4f) == 64, "Matrix4x4f is sixteen packed floats in files and managed records");

// General inverse by Gauss-Jordan elimination with partial pivoting. A singular matrix (an exact zero
// pivot) gives an all-zero output and false. out may be in.
bool InvertMatrix4x4Full(const Matrix4x4f& in, Matrix4x4f& out);

// Inverse of an affine matrix (bottom row taken as (0, 0, 0, 1)). A determinant whose square is below
// 1e-25 counts as singular: every output element becomes 0 and false is returned. out may be in.
bool InvertAffineMatrix(const Matrix4x4f& in, Matrix4x4f& out);

// Product of two affine matrices reading only their upper 3x4 parts; out's bottom row becomes
// (0, 0, 0, 1). out may be a or b.
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// result = a * b for matrices at any 4-byte-aligned address, result may be a or b: both are read whole
// before the result is written. Each element is a(r,0)*b(0,j), then a(r,1..3)*b(1..3,j) added in that
// order with one rounding each (fused), exactly as MultiplyInPlace computes it, four rows at a time.
void MatrixProduct4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& result);
// destination = transpose(source); they may be the same matrix.
void TransposeMatrix4x4(const Matrix4x4f& source, Matrix4x4f& destination);
// True when every element differs by at most epsilon; a NaN anywhere makes it false.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);

// Scale class of the upper 3x3 axes: 0 none (all lengths within epsilon of 1), 1 uniform, 2 non-uniform
// (including a zero-length axis).
int ClassifyAxisScale(const Matrix4x4f& m, float epsilon);

// out_i = upper 3x3 * in_i (no translation). in and out may be the same array; nothing happens for
// count <= 0.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
// As above over arrays whose elements lie the given number of bytes apart; the 3x4 form adds the
// translation.
void TransformPoints3x3Strided(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out,
                               size_t outStride, int count);
void TransformPoints3x4Strided(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out,
                               size_t outStride, int count);
