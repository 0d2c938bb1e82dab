/*
 * Builds, combines, inverts and applies 4x4 column-major float matrices. The setters write into
 * the object and return it, so calls can be chained; Scale, Translate and MultiplyInPlace multiply
 * on the right, so the step added last acts on a point first. The free functions take separate
 * inputs and outputs, and those that compute a matrix finish reading their inputs before they
 * write, which lets the output be one of the inputs. Both inversions report a singular matrix by
 * zeroing the output and returning false. The general product picks a vector or a scalar routine
 * once, and both round alike.
 */
#include "Runtime/Foundation/Math/Matrix4x4.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Quaternion.h"

namespace {
// Being constexpr, this lets the shared identity below be a compile-time constant, so static
// initialisers in other units can read it whatever order they run in.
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
  // Supplies the fourth row and column, which the loop below leaves alone.
  SetIdentity();
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) Get(r, c) = m.Get(r, c);
  return *this;
}

float Matrix4x4f::GetDeterminant() const {
  // Widening before the arithmetic matters: the product of two floats is exact in double, so
  // near-cancelling terms lose far less than they would in float.
  auto e = [this](int r, int c) { return static_cast<double>(Get(r, c)); };
  // Expansion along the first row; each 3x3 minor by its own cofactors.
  auto minor3 = [&](int skipColumn) {
    int cols[3];
    // Collects the three columns left after dropping one, in ascending order: skipColumn 1 gives
    // 0, 2, 3. The cofactor signs below depend on that order.
    for (int c = 0, n = 0; c < 4; ++c)
      if (c != skipColumn) cols[n++] = c;
    return e(1, cols[0]) * (e(2, cols[1]) * e(3, cols[2]) - e(2, cols[2]) * e(3, cols[1])) -
           e(1, cols[1]) * (e(2, cols[0]) * e(3, cols[2]) - e(2, cols[2]) * e(3, cols[0])) +
           e(1, cols[2]) * (e(2, cols[0]) * e(3, cols[1]) - e(2, cols[1]) * e(3, cols[0]));
  };
  const double det = e(0, 0) * minor3(0) - e(0, 1) * minor3(1) + e(0, 2) * minor3(2) - e(0, 3) * minor3(3);
  return static_cast<float>(det);
}

// For M = [R t], the inverse is [R⁻¹ | -R⁻¹t]. R⁻¹ comes from the cofactors of the upper 3x3
// divided by its determinant, and the translation is then derived from those finished elements.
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

  // Squaring tests the magnitude whatever the sign, so mirrored matrices pass; the limit on the
  // determinant is about 3.2e-13. A uniform scale of 1e-4 has determinant 1e-12, squared 1e-24,
  // and is inverted; 5e-5 gives 1.25e-13, squared about 1.6e-26, and is rejected.
  if (static_cast<double>(det) * static_cast<double>(det) < 1e-25) {
    for (float& v : out.m_Data) v = 0.0f;
    return false;
  }

  const float tx = in.Get(0, 3), ty = in.Get(1, 3), tz = in.Get(2, 3);
  // The result is built apart because out may be the input.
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
  // Must follow the nine elements above, which it reads. With a scale of 2 and tx = 6, element (0,
  // 0) is 0.5 and this gives -3, so the point 6 goes back to 0.
  r.Get(0, 3) = -(r.Get(0, 0) * tx + r.Get(0, 1) * ty + r.Get(0, 2) * tz);
  r.Get(1, 3) = -(r.Get(1, 0) * tx + r.Get(1, 1) * ty + r.Get(1, 2) * tz);
  r.Get(2, 3) = -(r.Get(2, 0) * tx + r.Get(2, 1) * ty + r.Get(2, 2) * tz);
  r.Get(3, 0) = r.Get(3, 1) = r.Get(3, 2) = 0.0f;
  r.Get(3, 3) = 1.0f;
  out = r;
  return true;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& scale) {
  SetIdentity();
  m_Data[0] = scale.x;
  m_Data[5] = scale.y;
  m_Data[10] = scale.z;
  return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t) {
  SetIdentity();
  m_Data[12] = t.x;
  m_Data[13] = t.y;
  m_Data[14] = t.z;
  return *this;
}

Matrix4x4f& Matrix4x4f::SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z) {
  return SetPositionAndAxes(Vector3f::zero, x, y, z);
}

// For orthonormal axes this is the inverse of the SetAxes matrix: it maps a vector to its
// coordinates along x, y and z.
Matrix4x4f& Matrix4x4f::SetRowAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z) {
  SetIdentity();
  for (int c = 0; c < 3; ++c) {
    Get(0, c) = x[c];
    Get(1, c) = y[c];
    Get(2, c) = z[c];
  }
  return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndAxes(const Vector3f& position, const Vector3f& x, const Vector3f& y,
                                           const Vector3f& z) {
  // The loop and the two lines after it write all sixteen elements, so no SetIdentity is needed
  // first.
  for (int r = 0; r < 3; ++r) {
    Get(r, 0) = x[r];
    Get(r, 1) = y[r];
    Get(r, 2) = z[r];
    Get(r, 3) = position[r];
  }
  Get(3, 0) = Get(3, 1) = Get(3, 2) = 0.0f;
  Get(3, 3) = 1.0f;
  return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& translation, const Quaternionf& rotation) {
  QuaternionToMatrix(rotation, *this);
  // Written after the conversion, so these values stand whatever it put in the fourth column.
  m_Data[12] = translation.x;
  m_Data[13] = translation.y;
  m_Data[14] = translation.z;
  return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& translation, const Quaternionf& rotation, const Vector3f& scale) {
  QuaternionToMatrix(rotation, *this);
  // Scaling columns rather than rows gives R * S, so the scale acts along the object's own axes
  // before the rotation. Scaling rows would give S * R and shear a rotated object when the scale
  // is non-uniform.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) Get(r, c) *= scale[c];
  m_Data[12] = translation.x;
  m_Data[13] = translation.y;
  m_Data[14] = translation.z;
  return *this;
}

// (T * R)⁻¹ is R⁻¹ * T(-t), and Translate multiplies on the right, which is the order needed. The
// conjugate equals the inverse only for a unit quaternion, so rotation must be normalised.
Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& translation, const Quaternionf& rotation) {
  QuaternionToMatrix(Conjugate(rotation), *this);
  return Translate(-translation);
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& scale) {
  // Covers the bottom row too, so the product also holds for projection matrices, unlike the
  // three-row loop in SetTRS.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 4; ++r) Get(r, c) *= scale[c];
  return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& v) {
  // Column 3 gains M * (v, 0); the other columns are only read, so this can run in place. On a
  // matrix scaled by 2, translating by x = 3 adds 6 to the position.
  for (int r = 0; r < 4; ++r) Get(r, 3) += Get(r, 0) * v.x + Get(r, 1) * v.y + Get(r, 2) * v.z;
  return *this;
}

Matrix4x4f& Matrix4x4f::MultiplyInPlace(const Matrix4x4f& other) {
  // Every column of the product reads all of this, so it is built apart and copied in at the end.
  // std::fmaf keeps the rounding identical whether or not the target has a fused instruction.
  float result[16];
  for (int c = 0; c < 4; ++c) {
    const float o0 = other.Get(0, c), o1 = other.Get(1, c), o2 = other.Get(2, c), o3 = other.Get(3, c);
    for (int r = 0; r < 4; ++r) {
      // One plain product, then three fused steps in column order. The MatrixProduct routines
      // below follow the same sequence; changing it here alone would break their bit-for-bit
      // agreement.
      float sum = Get(r, 0) * o0;
      sum = std::fmaf(Get(r, 1), o1, sum);
      sum = std::fmaf(Get(r, 2), o2, sum);
      sum = std::fmaf(Get(r, 3), o3, sum);
      result[c * 4 + r] = sum;
    }
  }
  for (int i = 0; i < 16; ++i) m_Data[i] = result[i];
  return *this;
}

Matrix4x4f& Matrix4x4f::Transpose() {
  // Starting c at r + 1 visits each off-diagonal pair once; a full sweep would swap every pair
  // back.
  for (int r = 0; r < 4; ++r)
    for (int c = r + 1; c < 4; ++c) {
      const float t = Get(r, c);
      Get(r, c) = Get(c, r);
      Get(c, r) = t;
    }
  return *this;
}

void Matrix4x4f::CopyTo(float* destination) const {
  for (int i = 0; i < 16; ++i) destination[i] = m_Data[i];
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovDegrees, float aspect, float zNear, float zFar) {
  // Half the angle, in radians: 90 degrees gives pi / 4 and a cotangent of 1. The angle must lie
  // strictly between 0 and 180, and aspect must not be zero.
  const float halfAngle = ((fovDegrees * 0.5f) / 360.0f) * 2.0f * 3.1415927f;
  const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
  SetPerspectiveCotan(cotangent, zNear, zFar);
  // Must come after SetPerspectiveCotan, which clears the matrix and writes the same cotangent for
  // x and y. Dividing by aspect (width over height) narrows x on a wide view.
  m_Data[0] = cotangent / aspect;
  return *this;
}

// The view looks down negative z. With zNear 1 and zFar 3, depth is -2 and the z row holds -2 and
// -3: z = -1 gives -1 over w = 1, hence -1, while z = -3 gives 3 over w = 3, hence 1. The planes
// must differ.
Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar) {
  for (float& v : m_Data) v = 0.0f;
  const float depth = zNear - zFar;
  Get(0, 0) = cotangent;
  Get(1, 1) = cotangent;
  Get(2, 2) = (zNear + zFar) / depth;
  Get(2, 3) = 2.0f * zNear * zFar / depth;
  // Makes w equal to -z, so the later division by w shrinks distant points.
  Get(3, 2) = -1.0f;
  return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar) {
  for (float& v : m_Data) v = 0.0f;
  const float width = right - left;
  const float height = top - bottom;
  const float depth = zFar - zNear;
  Get(0, 0) = 2.0f * zNear / width;
  // The off-centre shift sits in column 2, not 3, because it must grow with z to survive the
  // division by w. It is 0 when left = -right.
  Get(0, 2) = (left + right) / width;
  Get(1, 1) = 2.0f * zNear / height;
  Get(1, 2) = (top + bottom) / height;
  Get(2, 2) = -(zNear + zFar) / depth;
  Get(2, 3) = -(2.0f * zFar * zNear) / depth;
  Get(3, 2) = -1.0f;
  return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar) {
  for (float& v : m_Data) v = 0.0f;
  const float width = right - left;
  const float height = top - bottom;
  const float depth = zFar - zNear;
  Get(0, 0) = 2.0f / width;
  // Here w stays 1, so the shift is a plain translation. With left 0 and right 4 the scale is 0.5
  // and the shift -1: x = 0 maps to -1 and x = 4 to 1.
  Get(0, 3) = -(left + right) / width;
  Get(1, 1) = 2.0f / height;
  Get(1, 3) = -(top + bottom) / height;
  Get(2, 2) = -2.0f / depth;
  Get(2, 3) = -(zNear + zFar) / depth;
  Get(3, 3) = 1.0f;
  return *this;
}

bool InvertMatrix4x4Full(const Matrix4x4f& in, Matrix4x4f& out) {
  // Rows of the augmented system [M | I]; the pivot search reorders row pointers, not the data.
  float storage[4][8];
  float* rows[4];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      storage[r][c] = in.Get(r, c);
      storage[r][4 + c] = r == c ? 1.0f : 0.0f;
    }
    rows[r] = storage[r];
  }

  for (int k = 0; k < 4; ++k) {
    // One bubble pass from the bottom brings the largest remaining entry of column k up to row k.
    for (int r = 3; r > k; --r)
      if (std::fabs(rows[r][k]) > std::fabs(rows[r - 1][k])) {
        float* t = rows[r];
        rows[r] = rows[r - 1];
        rows[r - 1] = t;
      }
    const float* pivotRow = rows[k];
    // The pass above left the largest magnitude here, so zero means the column has nothing to
    // pivot on. The test is exact: a nearly singular matrix is still inverted, with large
    // elements. The input was copied to storage, so clearing out is fine even when it is the
    // input.
    if (pivotRow[k] == 0.0f) {
      for (float& v : out.m_Data) v = 0.0f;
      return false;
    }
    for (int r = k + 1; r < 4; ++r) {
      float* row = rows[r];
      const float factor = row[k] / pivotRow[k];
      // Starts at k + 1: the entry under the pivot is left stale because no later step reads it.
      for (int c = k + 1; c < 4; ++c) row[c] -= factor * pivotRow[c];
      // The right-hand side starts as the identity and stays sparse for a while: skip its zeros.
      for (int c = 4; c < 8; ++c)
        if (pivotRow[c] != 0.0f) row[c] -= factor * pivotRow[c];
    }
  }

  // Back substitution from the last row up. Only the right half is updated: the entries above each
  // pivot are read once as factors, and clearing them would change nothing read later.
  for (int k = 3; k >= 0; --k) {
    float* pivotRow = rows[k];
    const float inversePivot = 1.0f / pivotRow[k];
    for (int c = 4; c < 8; ++c) pivotRow[c] *= inversePivot;
    for (int r = 0; r < k; ++r) {
      float* row = rows[r];
      const float factor = row[k];
      for (int c = 4; c < 8; ++c) row[c] -= pivotRow[c] * factor;
    }
  }

  // Read through the row pointers, since the swaps left storage itself in its old order.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.Get(r, c) = rows[r][4 + c];
  return true;
}

namespace {

// Columns as four-wide vectors; the fused steps need the processor's multiply-add, so the path is chosen
// once by what the processor has. Without it each lane takes the library's fused multiply-add, which rounds
// the same way.
#if defined(__x86_64__)
__attribute__((target("avx,fma"))) void MatrixProductFused(const float* a, const float* b, float* out) {
  // Both matrices are in registers before the first store, so out may overlap either input.
  const __m128 a0 = _mm_loadu_ps(a), a1 = _mm_loadu_ps(a + 4), a2 = _mm_loadu_ps(a + 8), a3 = _mm_loadu_ps(a + 12);
  const __m128 b0 = _mm_loadu_ps(b), b1 = _mm_loadu_ps(b + 4), b2 = _mm_loadu_ps(b + 8), b3 = _mm_loadu_ps(b + 12);
  const __m128 bs[4] = {b0, b1, b2, b3};
  __m128 columns[4];
  for (int j = 0; j < 4; ++j) {
    // The shuffles copy one element of b's column j into four lanes: 0x00 takes element 0, 0x55
    // element 1, 0xaa element 2 and 0xff element 3. Column j is thus a sum of a's columns weighted
    // by b's.
    __m128 t = _mm_mul_ps(a0, _mm_shuffle_ps(bs[j], bs[j], 0x00));
    t = _mm_fmadd_ps(a1, _mm_shuffle_ps(bs[j], bs[j], 0x55), t);
    t = _mm_fmadd_ps(a2, _mm_shuffle_ps(bs[j], bs[j], 0xaa), t);
    columns[j] = _mm_fmadd_ps(a3, _mm_shuffle_ps(bs[j], bs[j], 0xff), t);
  }
  for (int j = 0; j < 4; ++j) _mm_storeu_ps(out + 4 * j, columns[j]);
}
#endif

void MatrixProductPortable(const float* a, const float* b, float* out) {
  // Local copies give the overlap guarantee that the vector routine gets from its registers.
  float left[16], right[16];
  std::memcpy(left, a, sizeof(left));
  std::memcpy(right, b, sizeof(right));
  for (int j = 0; j < 4; ++j)
    for (int r = 0; r < 4; ++r) {
      float t = left[r] * right[4 * j];
      t = std::fmaf(left[4 + r], right[4 * j + 1], t);
      t = std::fmaf(left[8 + r], right[4 * j + 2], t);
      out[4 * j + r] = std::fmaf(left[12 + r], right[4 * j + 3], t);
    }
}

using MatrixProductFunction = void (*)(const float*, const float*, float*);
MatrixProductFunction ChooseMatrixProduct() {
#if defined(__x86_64__)
  // Both features are tested because the routine is compiled for both; running it on a processor
  // without them would fault.
  if (__builtin_cpu_supports("fma") && __builtin_cpu_supports("avx")) return &MatrixProductFused;
#endif
  return &MatrixProductPortable;
}

}  // namespace

void MatrixProduct4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& result) {
  // Chosen on the first call, so a static initialiser of another unit finds a path too.
  static const MatrixProductFunction product = ChooseMatrixProduct();
  product(a.m_Data, b.m_Data, result.m_Data);
}

void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out) {
  Matrix4x4f result;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r) {
      float sum = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
      // The bottom row of b is taken as (0, 0, 0, 1), so a's translation enters column 3 alone.
      if (c == 3) sum += a.Get(r, 3);
      result.Get(r, c) = sum;
    }
  result.Get(3, 0) = result.Get(3, 1) = result.Get(3, 2) = 0.0f;
  result.Get(3, 3) = 1.0f;
  out = result;
}

void TransposeMatrix4x4(const Matrix4x4f& source, Matrix4x4f& destination) {
  Matrix4x4f result;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) result.Get(r, c) = source.Get(c, r);
  destination = result;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon) {
  // The negated test is what rejects NaN. Two equal infinities also fail, because their difference
  // is NaN.
  for (int i = 0; i < 16; ++i)
    if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= epsilon)) return false;
  return true;
}

// Lengths carry no sign, so a mirrored axis still counts as unscaled. With epsilon 0.01, lengths
// 2, 2, 2 have ratio 1 and give 1, while 1, 1, 2 have ratio 2 and give 2.
int ClassifyAxisScale(const Matrix4x4f& m, float epsilon) {
  const float lengths[3] = {Magnitude(m.GetAxis(0)), Magnitude(m.GetAxis(1)), Magnitude(m.GetAxis(2))};
  float minLength = lengths[0], maxLength = lengths[0];
  for (int i = 1; i < 3; ++i) {
    if (lengths[i] < minLength) minLength = lengths[i];
    if (lengths[i] > maxLength) maxLength = lengths[i];
  }
  const double eps = epsilon;
  if (static_cast<double>(minLength) >= 1.0 - eps && static_cast<double>(maxLength) <= 1.0 + eps) return 0;
  // Must precede the division below.
  if (minLength == 0.0f) return 2;
  const float ratio = maxLength / minLength;
  if (static_cast<double>(ratio) < 1.0 + eps) return 1;
  return 2;
}

namespace {
template <bool kTranslate>
void TransformStrided(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride,
                      int count) {
  const unsigned char* source = reinterpret_cast<const unsigned char*>(in);
  unsigned char* destination = reinterpret_cast<unsigned char*>(out);
  for (int i = 0; i < count; ++i) {
    // Strides need not keep float alignment (interleaved vertex data), so the points move by copy.
    Vector3f v;
    // The point is read whole before its result is written, so in may equal out when the strides
    // match. With overlapping arrays and a larger outStride, writes would reach points not yet
    // read.
    std::memcpy(&v, source, sizeof(v));
    const Vector3f r = kTranslate ? m.MultiplyPoint3(v) : m.MultiplyVector3(v);
    std::memcpy(destination, &r, sizeof(r));
    source += inStride;
    destination += outStride;
  }
}
}  // namespace

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count) {
  // Indexes typed arrays, so unlike the strided forms this needs properly aligned, tightly packed
  // elements.
  for (int i = 0; i < count; ++i) out[i] = m.MultiplyVector3(in[i]);
}

void TransformPoints3x3Strided(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out,
                               size_t outStride, int count) {
  TransformStrided<false>(m, in, inStride, out, outStride, count);
}

void TransformPoints3x4Strided(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out,
                               size_t outStride, int count) {
  TransformStrided<true>(m, in, inStride, out, outStride, count);
}
