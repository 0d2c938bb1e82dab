// Matrix set-ups, products, projections, inverses and point transforms, checked on tables of random
// cases against numpy and scipy run as a separate Python process, and on the boundary cases by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Math/MathReferenceSupport.h"
#include "Utilities/PythonReference.h"

namespace {

// Matrices travel as their sixteen (or nine) floats in column-major storage order, in both directions.
const char* kMatrixReferenceScript = R"PY(
import sys, math
import numpy as np
from scipy.spatial.transform import Rotation

def m4(v):
    return np.array(v, dtype=np.float64).reshape(4, 4).T

def out(values):
    print(' '.join(repr(float(x)) for x in values))

def cm(m):
    return m.T.flatten()

def translation(t):
    m = np.eye(4)
    m[:3, 3] = t
    return m

def rotation(q):
    m = np.eye(4)
    m[:3, :3] = Rotation.from_quat(q).as_matrix()
    return m

for line in sys.stdin:
    f = line.split()
    tag, v = f[0], [float(x) for x in f[1:]]
    if tag == 'INV':
        m = m4(v)
        out(list(cm(np.linalg.inv(m))) + [np.linalg.cond(m)])
    elif tag == 'DET':
        out([np.linalg.det(m4(v))])
    elif tag == 'MUL':
        out(cm(m4(v[:16]) @ m4(v[16:])))
    elif tag == 'PERSP':
        fov, aspect, n, far = v
        c = 1.0 / math.tan(math.radians(fov) / 2.0)
        m = np.zeros((4, 4))
        m[0, 0] = c / aspect; m[1, 1] = c
        m[2, 2] = (far + n) / (n - far); m[2, 3] = 2.0 * far * n / (n - far); m[3, 2] = -1.0
        out(cm(m))
    elif tag == 'FRUST':
        l, r, b, t, n, far = v
        m = np.zeros((4, 4))
        m[0, 0] = 2 * n / (r - l); m[0, 2] = (r + l) / (r - l)
        m[1, 1] = 2 * n / (t - b); m[1, 2] = (t + b) / (t - b)
        m[2, 2] = -(far + n) / (far - n); m[2, 3] = -2 * far * n / (far - n); m[3, 2] = -1.0
        # The near-plane corner (l, b, -n) must land on (-1, -1, -1) after the divide.
        p = m @ np.array([l, b, -n, 1.0])
        assert np.allclose(p[:3] / p[3], [-1, -1, -1])
        out(cm(m))
    elif tag == 'ORTHO':
        l, r, b, t, n, far = v
        m = np.eye(4)
        m[0, 0] = 2 / (r - l); m[0, 3] = -(r + l) / (r - l)
        m[1, 1] = 2 / (t - b); m[1, 3] = -(t + b) / (t - b)
        m[2, 2] = -2 / (far - n); m[2, 3] = -(far + n) / (far - n)
        out(cm(m))
    elif tag == 'TRS':
        t, q, s = v[0:3], v[3:7], v[7:10]
        tr = translation(t) @ rotation(q)
        out(list(cm(tr)) + list(cm(tr @ np.diag(s + [1.0]))) + list(cm(np.linalg.inv(tr))))
    elif tag == 'EULM':
        x, y, z = v
        out(Rotation.from_euler('zxy', [z, x, y]).as_matrix().T.flatten())
    elif tag == 'QM':
        out(Rotation.from_quat(v).as_matrix().T.flatten())
    elif tag == 'PTS':
        m, p = m4(v[:16]), np.array(v[16:19])
        out(list(m[:3, :3] @ p) + list((m @ np.append(p, 1.0))[:3]))
    else:
        raise SystemExit('unknown tag ' + tag)
)PY";

using math_reference::Put;

// GoogleTest builds a new fixture object for each test, so every test here starts from the same
// seed and its random cases do not depend on which other tests ran before it.
class MatrixReference : public math_reference::ReferenceTest {
 protected:
  MatrixReference() : ReferenceTest(20261215u) {}

  // The y scale is negative throughout, so these matrices mirror and their determinants are
  // negative. Scale sizes from 0.2 to 3 keep the determinant's magnitude at about 0.008 or more,
  // far from the floor at which the affine inverse gives up.
  Matrix4x4f RandomAffine() {
    Matrix4x4f m;
    m.SetTRS(RandomVector(10), RandomRotation(), {Uniform(0.2f, 3), Uniform(-3, -0.2f), Uniform(0.2f, 3)});
    return m;
  }

  // This overload hides the base class's four-argument one, hence the qualified call. `lines` must
  // equal the number of input lines and `values` the count of numbers the script prints for the
  // tag.
  std::vector<std::vector<double>> Reference(const std::string& input, size_t lines, size_t values) {
    return ReferenceTest::Reference(kMatrixReferenceScript, input, lines, values);
  }

  // Both sides are in column-major storage order, so element 13 is row 1 of column 3. Sixteen
  // entries of `expected` are read; an INV row may keep its seventeenth, the condition number, at
  // the end.
  static void ExpectMatrixNear(const Matrix4x4f& actual, const std::vector<double>& expected, double tolerance,
                               int caseIndex) {
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(actual.m_Data[i], expected[i], tolerance) << "case " << caseIndex << " element " << i;
  }
};

// The values run down the columns, so the first four are the left column and not the top row. The
// list must hold sixteen: a longer one would write past the matrix, a shorter one would leave
// elements unset.
Matrix4x4f FromValues(std::initializer_list<float> columnMajor) {
  Matrix4x4f m;
  int i = 0;
  for (float v : columnMajor) m.m_Data[i++] = v;
  return m;
}

// --- Inverses and determinant --------------------------------------------------------------------

TEST_F(MatrixReference, FullInverseMatchesNumpyAndMayWorkInPlace) {
  std::vector<Matrix4x4f> cases;
  for (int i = 0; i < 60; ++i) cases.push_back(RandomMatrix(2));
  for (int i = 0; i < 20; ++i) cases.push_back(RandomAffine());
  // Zero leading diagonal: solvable only by exchanging rows.
  cases.push_back(FromValues({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 3, 0}));
  // The first column is zero except in its bottom row, so elimination starting there finds its
  // pivot only in the last row.
  cases.push_back(FromValues({0, 0, 0, 4, 0, 0, 5, 0, 0, 6, 0, 0, 7, 0, 0, 1}));
  const std::string input = math_reference::TaggedLines("INV", cases);
  // An INV answer is the sixteen elements of the inverse followed by the condition number of the
  // input.
  const auto expected = Reference(input, cases.size(), 17);
  for (size_t i = 0; i < cases.size(); ++i) {
    Matrix4x4f inverse;
    ASSERT_TRUE(InvertMatrix4x4Full(cases[i], inverse)) << "case " << i;
    double largest = 0;
    for (int e = 0; e < 16; ++e) largest = std::max(largest, std::fabs(expected[i][e]));
    // Rounding errors in an inverse grow with the condition number and with the size of its
    // elements, so the tolerance scales with both. A condition number of 100 and a largest element
    // of 5 allow 4e-7 * 100 * 5 = 2e-4.
    const double tolerance = 4e-7 * expected[i][16] * std::max(1.0, largest);
    ExpectMatrixNear(inverse, expected[i], tolerance, static_cast<int>(i));

    Matrix4x4f same = cases[i];
    // Input and output are the same object here, so the inverse must not read an element it has
    // already overwritten. The comparison that follows asks for identical bits, not just close
    // values.
    ASSERT_TRUE(InvertMatrix4x4Full(same, same));
    EXPECT_EQ(0, std::memcmp(same.m_Data, inverse.m_Data, sizeof(inverse.m_Data))) << "in place, case " << i;
  }
}

TEST_F(MatrixReference, AffineInverseMatchesNumpy) {
  std::vector<Matrix4x4f> cases;
  for (int i = 0; i < 60; ++i) cases.push_back(RandomAffine());
  // An upper 3x3 with a zero diagonal exercises the negative terms of the determinant.
  cases.push_back(FromValues({0, 2, 1, 0, 3, 0, -1, 0, 1, 1, 0, 0, 5, -6, 7, 1}));
  const std::string input = math_reference::TaggedLines("INV", cases);
  const auto expected = Reference(input, cases.size(), 17);
  for (size_t i = 0; i < cases.size(); ++i) {
    Matrix4x4f inverse;
    ASSERT_TRUE(InvertAffineMatrix(cases[i], inverse)) << "case " << i;
    // The allowance is 2e-4 times the condition number, which is 0.01 for a condition number of
    // 50. The size of the elements is not factored in, unlike in the full inverse's test.
    ExpectMatrixNear(inverse, expected[i], 2e-5 * std::max(1.0, expected[i][16]) * 10, static_cast<int>(i));
    // The bottom row has to come out as exactly 0, 0, 0, 1 and not merely close, so no tolerance
    // is given.
    for (int e : {3, 7, 11}) EXPECT_EQ(inverse.m_Data[e], 0.0f);
    EXPECT_EQ(inverse.m_Data[15], 1.0f);

    Matrix4x4f same = cases[i];
    ASSERT_TRUE(InvertAffineMatrix(same, same));
    EXPECT_EQ(0, std::memcmp(same.m_Data, inverse.m_Data, sizeof(inverse.m_Data))) << "in place, case " << i;
  }
}

TEST_F(MatrixReference, TinyDeterminantDefeatsOnlyTheAffineInverse) {
  // A rotated scale whose determinant is 1e-13 (squared 1e-26, under the affine inverse's 1e-25 floor).
  Matrix4x4f m;
  m.SetTRS({1, 2, 3}, Normalize(Quaternionf(0.2f, -0.4f, 0.1f, 0.9f)), {1e-5f, 1e-4f, 1e-4f});
  // The two lines are sent by hand because their answers differ in length, seventeen numbers for
  // INV and one for DET, while Reference expects one length for the whole batch.
  std::string input = "INV";
  Put(input, m);
  input += "\nDET";
  Put(input, m);
  input += "\n";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kMatrixReferenceScript, input, &lines));
  ASSERT_EQ(lines.size(), 2u);
  const std::vector<double> expected[2] = {math_reference::ParseNumbers(lines[0]),
                                           math_reference::ParseNumbers(lines[1])};
  ASSERT_EQ(expected[0].size(), 17u);
  ASSERT_EQ(expected[1].size(), 1u);
  // Checks the premise first: once the matrix is rounded to floats, its determinant must still be
  // within one percent of 1e-13, or the refusal expected below would prove nothing.
  ASSERT_NEAR(expected[1][0], 1e-13, 1e-15);

  Matrix4x4f affine;
  // The filler shows that a refused inverse writes zeros to the output and does not leave it as it
  // was.
  for (float& v : affine.m_Data) v = 42.0f;
  EXPECT_FALSE(InvertAffineMatrix(m, affine));
  for (float v : affine.m_Data) EXPECT_EQ(v, 0.0f);

  Matrix4x4f full = m;
  ASSERT_TRUE(InvertMatrix4x4Full(full, full));
  // The inverse of a 1e-5 scale has elements near 1e5, where the relative part allows about 10.
  // The added 1e-3 covers elements that are zero or close to it.
  for (int e = 0; e < 16; ++e) EXPECT_NEAR(full.m_Data[e], expected[0][e], 1e-4 * std::fabs(expected[0][e]) + 1e-3);
}

TEST(MatrixInverse, SingularMatricesGiveZerosAndFalse) {
  // Rows 0 and 1 both read 1, 2, 3, 4. With such small integers elimination is exact, so the
  // second row cancels to true zeros and leaves no rounding residue that could pass for a pivot.
  Matrix4x4f repeatedRow = FromValues({1, 1, 0, 0, 2, 2, 0, 0, 3, 3, 1, 0, 4, 4, 0, 1});
  Matrix4x4f zero{};
  for (const Matrix4x4f& m : {repeatedRow, zero}) {
    Matrix4x4f out;
    for (float& v : out.m_Data) v = 7.0f;
    EXPECT_FALSE(InvertMatrix4x4Full(m, out));
    for (float v : out.m_Data) EXPECT_EQ(v, 0.0f);
  }

  Matrix3x3f flat;
  // The third axis is the sum of the first two, so all three lie in the plane z = 0 and the
  // determinant is zero.
  flat.SetAxes({1, 0, 0}, {0, 1, 0}, {1, 1, 0});
  EXPECT_FALSE(flat.Invert());
  for (float v : flat.m_Data) EXPECT_EQ(v, 0.0f);
}

TEST_F(MatrixReference, Matrix3x3InverseAndInverseTransposeMatchNumpy) {
  std::vector<Matrix4x4f> embedded;
  for (int i = 0; i < 30; ++i) {
    Matrix4x4f m = RandomMatrix(2);
    // Clearing the bottom row and the last column, with 1 in the corner, makes the matrix block
    // diagonal. The upper 3x3 of its inverse is then the inverse of the upper 3x3, which lets the
    // 4x4 INV tag serve here.
    for (int e : {3, 7, 11, 12, 13, 14}) m.m_Data[e] = 0.0f;
    m.m_Data[15] = 1.0f;
    embedded.push_back(m);
  }
  const std::string input = math_reference::TaggedLines("INV", embedded);
  const auto expected = Reference(input, embedded.size(), 17);
  for (size_t i = 0; i < embedded.size(); ++i) {
    Matrix3x3f m, mt;
    m.SetFromMatrix4x4(embedded[i]);
    // Both copies must be taken before either inversion, since Invert and InvertTranspose
    // overwrite their own matrix.
    mt = m;
    ASSERT_TRUE(m.Invert());
    ASSERT_TRUE(mt.InvertTranspose());
    const double tolerance = 1e-6 * expected[i][16] * 10;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(m.Get(r, c), expected[i][c * 4 + r], tolerance) << "case " << i;
        // The indices are swapped on the left side alone: the inverse transpose holds at (c, r)
        // what the inverse holds at (r, c).
        EXPECT_NEAR(mt.Get(c, r), expected[i][c * 4 + r], tolerance) << "case " << i;
      }
  }
}

TEST_F(MatrixReference, DeterminantMatchesNumpy) {
  std::vector<Matrix4x4f> cases;
  for (int i = 0; i < 60; ++i) cases.push_back(RandomMatrix(3));
  cases.push_back(FromValues({0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0}));  // odd permutation: +1
  const std::string input = math_reference::TaggedLines("DET", cases);
  const auto expected = Reference(input, cases.size(), 1);
  // The tolerance is absolute up to a determinant of 1 and relative beyond it, so a determinant of
  // 50 may be off by 5e-5.
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_NEAR(cases[i].GetDeterminant(), expected[i][0], 1e-6 * std::max(1.0, std::fabs(expected[i][0])))
        << "case " << i;
}

// --- Products and set-ups ------------------------------------------------------------------------

TEST_F(MatrixReference, ProductsMatchNumpy) {
  std::vector<std::pair<Matrix4x4f, Matrix4x4f>> cases;
  // The forty general pairs must come first and number exactly forty, because the checking loop
  // takes every index from 40 on as affine.
  for (int i = 0; i < 40; ++i) cases.push_back({RandomMatrix(3), RandomMatrix(3)});
  for (int i = 0; i < 20; ++i) cases.push_back({RandomAffine(), RandomAffine()});
  std::string input;
  for (const auto& c : cases) {
    input += "MUL";
    Put(input, c.first);
    Put(input, c.second);
    input += "\n";
  }
  const auto expected = Reference(input, cases.size(), 16);
  for (size_t i = 0; i < cases.size(); ++i) {
    Matrix4x4f product = cases[i].first;
    // The left operand receives left * right, matching the order in which the two matrices were
    // written to the input line.
    product.MultiplyInPlace(cases[i].second);
    ExpectMatrixNear(product, expected[i], 1e-4, static_cast<int>(i));
    if (i < 40) continue;
    // Affine pairs: the 3x4 product agrees, also when it overwrites one of its inputs.
    Matrix4x4f affine = cases[i].second;
    MultiplyMatrices3x4(cases[i].first, affine, affine);
    ExpectMatrixNear(affine, expected[i], 1e-4, static_cast<int>(i));
    EXPECT_EQ(affine.m_Data[3], 0.0f);
    EXPECT_EQ(affine.m_Data[15], 1.0f);
  }
}

TEST(MatrixProduct, MultiplyInPlaceRoundsOncePerMultiplyAdd) {
  // (1 + 2^-13)^2 = 1 + 2^-12 + 2^-26: a separately rounded product loses the 2^-26 against the
  // first term, a fused multiply-add keeps it.
  const float a = 1.0f + std::ldexp(1.0f, -13);
  Matrix4x4f m{};
  m.Get(0, 0) = 1.0f;
  m.Get(0, 1) = a;
  Matrix4x4f other{};
  other.Get(0, 0) = -(1.0f + std::ldexp(1.0f, -12));
  other.Get(1, 0) = a;
  // Element (0, 0) becomes 1 * -(1 + 2^-12) + a * a. Fused, the sum keeps the exact square and
  // leaves 2^-26; with the square rounded first it would be 0. The order of the terms matters as
  // well: if a * a came first, it would be rounded on its own and the small term lost even with
  // fused steps.
  m.MultiplyInPlace(other);
  EXPECT_EQ(m.Get(0, 0), std::ldexp(1.0f, -26));
}

TEST(MatrixProduct, MultiplyMatrices3x4IgnoresTheBottomRows) {
  Matrix4x4f a, b;
  a.SetTRS({1, 2, 3}, Quaternionf::identity(), {2, 2, 2});
  b.SetTranslate({1, 1, 1});
  // These fillers would show up in a full 4x4 product. With 5 in b's corner, the x of the position
  // would be 2 * 1 + 1 * 5 = 7, whereas the 3x4 product gives 2 * 1 + 1 = 3.
  a.m_Data[3] = a.m_Data[7] = 9.0f;
  b.m_Data[11] = b.m_Data[15] = 5.0f;
  Matrix4x4f out;
  MultiplyMatrices3x4(a, b, out);
  const Vector3f position = out.GetPosition();
  EXPECT_EQ(position, Vector3f(3, 4, 5));
  EXPECT_EQ(out.Get(0, 0), 2.0f);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(out.Get(3, c), 0.0f);
  EXPECT_EQ(out.Get(3, 3), 1.0f);
}

TEST_F(MatrixReference, TranslationRotationScaleMatchNumpy) {
  struct Case {
    Vector3f t;
    Quaternionf q;
    Vector3f s;
  };
  std::vector<Case> cases;
  // Scales may be negative or close to zero. That does no harm to the inverse in the answer, which
  // is taken of the translation and rotation without the scale.
  for (int i = 0; i < 40; ++i) cases.push_back({RandomVector(20), RandomRotation(), RandomVector(3)});
  std::string input;
  for (const Case& c : cases) {
    input += "TRS";
    for (float v : {c.t.x, c.t.y, c.t.z, c.q.x, c.q.y, c.q.z, c.q.w, c.s.x, c.s.y, c.s.z}) Put(input, v);
    input += "\n";
  }
  // Each answer holds three matrices of sixteen values: translation with rotation, the same with
  // scale, and the inverse of the first. The slices below rely on that order.
  const auto expected = Reference(input, cases.size(), 48);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const int k = static_cast<int>(i);
    Matrix4x4f tr, trs, inverse;
    tr.SetTR(c.t, c.q);
    trs.SetTRS(c.t, c.q, c.s);
    inverse.SetTRInverse(c.t, c.q);
    ExpectMatrixNear(tr, std::vector<double>(expected[i].begin(), expected[i].begin() + 16), 1e-5, k);
    ExpectMatrixNear(trs, std::vector<double>(expected[i].begin() + 16, expected[i].begin() + 32), 1e-5, k);
    // The inverse's translation is the original one negated and turned back, a sum of products
    // with components up to 20, so it gets ten times the tolerance of the matrices above.
    ExpectMatrixNear(inverse, std::vector<double>(expected[i].begin() + 32, expected[i].end()), 1e-4, k);

    // Scale and Translate post-multiply: TR * S and (TR) * T(v) applied to a point.
    Matrix4x4f scaled = tr;
    scaled.Scale(c.s);
    ExpectMatrixNear(scaled, std::vector<double>(expected[i].begin() + 16, expected[i].begin() + 32), 1e-5, k);
    Matrix4x4f moved = tr;
    moved.Translate(c.s);
    // The moved origin must land where tr sends c.s. If Translate multiplied from the left, the
    // origin would land on c.t + c.s, with the offset not rotated.
    const Vector3f p = tr.MultiplyPoint3(c.s), q = moved.MultiplyPoint3(Vector3f::zero);
    EXPECT_NEAR(p.x, q.x, 1e-4);
    EXPECT_NEAR(p.y, q.y, 1e-4);
    EXPECT_NEAR(p.z, q.z, 1e-4);
  }
}

TEST(MatrixSetup, VectorsLandInTheNamedRowsAndColumns) {
  const Vector3f x(1, 2, 3), y(4, 5, 6), z(7, 8, 9), p(10, 11, 12);
  Matrix4x4f axes, rows, positioned;
  // The -1 filler, which no expected matrix contains, exposes any element that a set-up leaves
  // unwritten.
  for (Matrix4x4f* m : {&axes, &rows, &positioned})
    for (float& v : m->m_Data) v = -1.0f;
  axes.SetAxes(x, y, z);
  rows.SetRowAxes(x, y, z);
  positioned.SetPositionAndAxes(p, x, y, z);
  // These arrays are in storage order. As axes the vectors appear as runs, x at indices 0 to 2; as
  // rows they are spread out, x at 0, 4 and 8.
  const float expectedAxes[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1};
  const float expectedRows[16] = {1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0, 0, 0, 0, 1};
  const float expectedPositioned[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(axes.m_Data[i], expectedAxes[i]) << i;
    EXPECT_EQ(rows.m_Data[i], expectedRows[i]) << i;
    EXPECT_EQ(positioned.m_Data[i], expectedPositioned[i]) << i;
  }

  Matrix4x4f transposed;
  TransposeMatrix4x4(positioned, transposed);
  Matrix4x4f self = positioned;
  TransposeMatrix4x4(self, self);
  // This has to follow the two calls above, which still need the untransposed matrix as their
  // source.
  positioned.Transpose();
  float copy[16];
  positioned.CopyTo(copy);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // Storage index r * 4 + c is row c of column r, so comparing it with (r, c) is what checks
      // the transposition.
      EXPECT_EQ(transposed.Get(r, c), expectedPositioned[r * 4 + c]);
      EXPECT_EQ(self.Get(r, c), expectedPositioned[r * 4 + c]);
      EXPECT_EQ(copy[c * 4 + r], expectedPositioned[r * 4 + c]);
    }

  Matrix3x3f m3;
  m3.SetAxes(x, y, z);
  Matrix4x4f fromM3;
  for (float& v : fromM3.m_Data) v = -1.0f;
  // Starting from the -1 filler, this has to write the last column and bottom row of the identity
  // too, which is why the result can be compared with expectedAxes.
  fromM3.SetFromMatrix3x3(m3);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(fromM3.m_Data[i], expectedAxes[i]) << i;
  Matrix3x3f scale;
  scale.SetScale({2, 3, 4});
  EXPECT_EQ(scale.MultiplyVector3({1, 1, 1}), Vector3f(2, 3, 4));
  EXPECT_EQ(scale.Get(1, 0), 0.0f);
}

TEST(MatrixCompare, EveryElementWithinEpsilonAndNaNNeverEqual) {
  Matrix4x4f a = Matrix4x4f::identity, b = Matrix4x4f::identity;
  // The difference from the identity equals the first epsilon exactly, so the check below it shows
  // that the bound is inclusive.
  b.m_Data[13] = 0.001f;
  EXPECT_TRUE(CompareApproximately(a, b, 0.001f));
  EXPECT_FALSE(CompareApproximately(a, b, 0.0009f));
  // Comparisons with NaN are false, so a test of the form "difference > epsilon means unequal"
  // would accept it. The huge epsilon makes sure that NaN itself is what is refused.
  b.m_Data[13] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(CompareApproximately(a, b, 1e30f));
}

TEST(MatrixClassify, AxisScaleTable) {
  struct Case {
    Vector3f lengths;
    float epsilon;
    int expected;
  };
  // Class 0 means that all lengths are 1 within epsilon, 1 that they agree on another value, and 2
  // covers the rest. Three zero lengths count as 2 although they are equal, and (-2, 2, -2) is 1
  // because signs are ignored. With epsilon 0.1 a length of 1.01 still passes as 1.
  const Case cases[] = {
      {{1, 1, 1}, 1e-4f, 0},       {{1, 1, 1.00001f}, 1e-4f, 0}, {{0.99995f, 1, 1}, 1e-4f, 0},
      {{2, 2, 2}, 1e-4f, 1},       {{2, 2, 2.0001f}, 1e-4f, 1},  {{0.5f, 0.5f, 0.5f}, 1e-4f, 1},
      {{1, 2, 1}, 1e-4f, 2},       {{1, 1, 1.001f}, 1e-4f, 2},   {{3, 0, 3}, 1e-4f, 2},
      {{0, 0, 0}, 1e-4f, 2},       {{-2, 2, -2}, 1e-4f, 1},      {{1, 1.01f, 1}, 0.1f, 0},
  };
  const Quaternionf tilt = Normalize(Quaternionf(0.3f, 0.5f, -0.2f, 0.8f));
  for (const Case& c : cases) {
    Matrix4x4f m;
    m.SetScale(c.lengths);
    EXPECT_EQ(ClassifyAxisScale(m, c.epsilon), c.expected) << c.lengths.x << " " << c.lengths.y << " " << c.lengths.z;
    // The lengths of the axes count, not their directions; the translation plays no part.
    if (c.lengths.x != 0 && c.lengths.y != 0 && c.lengths.z != 0 && c.expected != 0) {
      m.SetTRS({5, 6, 7}, tilt, c.lengths);
      EXPECT_EQ(ClassifyAxisScale(m, c.epsilon), c.expected);
    }
  }
}

// --- Projections ---------------------------------------------------------------------------------

TEST_F(MatrixReference, ProjectionsMatchTheTextbookMatrices) {
  struct Frustum {
    float l, r, b, t, n, f;
  };
  // The second frustum is off centre and the third lies wholly to one side of the axis, so the
  // terms in r + l and t + b, which vanish for a symmetric one, are tested too.
  std::vector<Frustum> frusta = {{-1, 1, -1, 1, 1, 10}, {-0.2f, 0.6f, -0.1f, 0.5f, 0.3f, 500}, {1, 3, 2, 5, 2, 9}};
  for (int i = 0; i < 20; ++i) {
    const float l = Uniform(-5, 5), b = Uniform(-5, 5), n = Uniform(0.01f, 5);
    // The right, top and far values are built by adding a positive amount to their opposites,
    // which keeps the divisors r - l, t - b and f - n away from zero.
    frusta.push_back({l, l + Uniform(0.1f, 10), b, b + Uniform(0.1f, 10), n, n + Uniform(0.5f, 1000)});
  }
  struct Perspective {
    float fov, aspect, n, f;
  };
  std::vector<Perspective> perspectives = {{60, 16.0f / 9, 0.3f, 1000}, {90, 1, 1, 10}, {10, 0.5f, 0.01f, 5}};
  for (int i = 0; i < 20; ++i) perspectives.push_back({Uniform(5, 170), Uniform(0.3f, 3), Uniform(0.01f, 2), Uniform(5, 2000)});

  std::string input;
  for (const Frustum& c : frusta) {
    // Every frustum produces two input lines, FRUST and then ORTHO. The checking loop advances
    // `row` in the same order, and the perspective answers follow after all of them.
    for (const char* tag : {"FRUST", "ORTHO"}) {
      input += tag;
      for (float v : {c.l, c.r, c.b, c.t, c.n, c.f}) Put(input, v);
      input += "\n";
    }
  }
  for (const Perspective& c : perspectives) {
    input += "PERSP";
    for (float v : {c.fov, c.aspect, c.n, c.f}) Put(input, v);
    input += "\n";
  }
  const auto expected = Reference(input, frusta.size() * 2 + perspectives.size(), 16);
  size_t row = 0;
  // The tolerance follows the largest element of the matrix: a near plane of 5 with a width of 0.1
  // gives 2 * 5 / 0.1 = 100, and so an allowance of 2e-4.
  auto relative = [](const std::vector<double>& e) {
    double largest = 0;
    for (double v : e) largest = std::max(largest, std::fabs(v));
    return 2e-6 * std::max(1.0, largest);
  };
  for (const Frustum& c : frusta) {
    Matrix4x4f m;
    for (float& v : m.m_Data) v = 9.0f;
    m.SetFrustum(c.l, c.r, c.t, c.b, c.n, c.f);  // top before bottom
    ExpectMatrixNear(m, expected[row], relative(expected[row]), static_cast<int>(row));
    ++row;
    for (float& v : m.m_Data) v = 9.0f;
    // Bottom comes before top here, the reverse of the SetFrustum call above.
    m.SetOrtho(c.l, c.r, c.b, c.t, c.n, c.f);
    ExpectMatrixNear(m, expected[row], relative(expected[row]), static_cast<int>(row));
    ++row;
  }
  for (const Perspective& c : perspectives) {
    Matrix4x4f m;
    for (float& v : m.m_Data) v = 9.0f;
    m.SetPerspective(c.fov, c.aspect, c.n, c.f);
    ExpectMatrixNear(m, expected[row], 1e-5 * std::max(1.0, std::fabs(expected[row][0])), static_cast<int>(row));
    Matrix4x4f cotan;
    // Element 5 is (1, 1), the cotangent of half the field of view, taken from the reference
    // answer. This set-up gets no aspect ratio, so (0, 0) must equal that same cotangent, while
    // the elements from 5 on must match the perspective matrix.
    cotan.SetPerspectiveCotan(static_cast<float>(expected[row][5]), c.n, c.f);
    EXPECT_NEAR(cotan.Get(0, 0), expected[row][5], 1e-6 * std::fabs(expected[row][5]));
    for (int e = 5; e < 16; ++e) EXPECT_NEAR(cotan.m_Data[e], expected[row][e], relative(expected[row]));
    ++row;
  }
}

TEST(MatrixProjection, FrustumTakesTopAsItsThirdArgument) {
  Matrix4x4f m;
  // With top 1 and bottom -1, element (1, 1) is 2 * 1 / (1 - (-1)) = 1. Exchanging the two
  // arguments flips its sign, so this pins the argument order.
  m.SetFrustum(-1, 1, 1, -1, 1, 10);
  EXPECT_EQ(m.Get(1, 1), 1.0f);
  m.SetFrustum(-1, 1, -1, 1, 1, 10);
  EXPECT_EQ(m.Get(1, 1), -1.0f);
}

// --- Rotation matrices ---------------------------------------------------------------------------

TEST_F(MatrixReference, RotationMatricesMatchScipy) {
  // Angles are in radians. The lower-case 'zxy' in the script means turns about fixed axes in
  // scipy: first about z, then x, then y. The cases drawn below reach 7, a little over a full
  // turn, so wrap-around is covered as well.
  std::vector<Vector3f> angles = {{0, 0, 0}, {1.5707964f, 0, 0}, {0, 0, 1.5707964f}, {0.3f, -2.5f, 4.0f}};
  for (int i = 0; i < 40; ++i) angles.push_back(RandomVector(7));
  // The fixed cases are no turn, a half turn about x, where w is 0, and a quarter turn about y.
  std::vector<Quaternionf> rotations = {Quaternionf::identity(), Quaternionf(1, 0, 0, 0), Quaternionf(0, 0.70710677f, 0, 0.70710677f)};
  for (int i = 0; i < 40; ++i) rotations.push_back(RandomRotation());
  std::string input;
  for (const Vector3f& a : angles) {
    input += "EULM";
    for (float v : {a.x, a.y, a.z}) Put(input, v);
    input += "\n";
  }
  for (const Quaternionf& q : rotations) {
    input += "QM";
    for (float v : {q.x, q.y, q.z, q.w}) Put(input, v);
    input += "\n";
  }
  const auto expected = Reference(input, angles.size() + rotations.size(), 9);
  for (size_t i = 0; i < angles.size(); ++i) {
    Matrix3x3f m;
    EulerToMatrix(angles[i], m);
    // The script prints the transposed matrix row by row, which is column-major order, so the
    // elements compare index for index.
    for (int e = 0; e < 9; ++e) EXPECT_NEAR(m.m_Data[e], expected[i][e], 2e-6) << "euler case " << i;
  }
  for (size_t i = 0; i < rotations.size(); ++i) {
    // The quaternion answers come after all the Euler answers, hence the offset.
    const std::vector<double>& e = expected[angles.size() + i];
    Matrix3x3f m3;
    Matrix4x4f m4;
    for (float& v : m4.m_Data) v = 9.0f;
    QuaternionToMatrix3x3(rotations[i], m3);
    QuaternionToMatrix(rotations[i], m4);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(m3.Get(r, c), e[c * 3 + r], 1e-6) << "quaternion case " << i;
        EXPECT_NEAR(m4.Get(r, c), e[c * 3 + r], 1e-6) << "quaternion case " << i;
      }
    // The 9 filler must be gone from the bottom row and the translation, so the 4x4 form has to
    // write all sixteen elements and not just the rotation.
    for (int k : {3, 7, 11, 12, 13, 14}) EXPECT_EQ(m4.m_Data[k], 0.0f);
    EXPECT_EQ(m4.m_Data[15], 1.0f);
  }
}

TEST(MatrixRotation, AxisAngleTurnsCounterClockwiseAboutTheAxis) {
  Matrix3x3f m;
  // A quarter turn about z must carry x onto y. A turn in the other direction would give -y and
  // fail on the sign.
  m.SetAxisAngle({0, 0, 1}, 1.5707964f);
  const Vector3f v = m.MultiplyVector3({1, 0, 0});
  EXPECT_NEAR(v.x, 0, 1e-6);
  EXPECT_NEAR(v.y, 1, 1e-6);
  m.SetAxisAngle(Normalize(Vector3f(1, 1, 1)), 2.0943952f);  // a third of a turn cycles the axes
  const Vector3f w = m.MultiplyVector3({1, 0, 0});
  EXPECT_NEAR(w.x, 0, 1e-6);
  EXPECT_NEAR(w.y, 1, 1e-6);
  EXPECT_NEAR(w.z, 0, 1e-6);
}

class FromToRotation : public ::testing::Test {
 protected:
  // Two checks are needed. The dot products show that the columns are unit length and
  // perpendicular, which also holds for a mirror image; the triple product is the determinant, +1
  // for a rotation and -1 for a reflection.
  static void ExpectRotation(const Matrix3x3f& m) {
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        EXPECT_NEAR(Dot(m.GetColumn(a), m.GetColumn(b)), a == b ? 1.0f : 0.0f, 1e-5) << a << b;
    EXPECT_NEAR(Dot(Cross(m.GetColumn(0), m.GetColumn(1)), m.GetColumn(2)), 1.0f, 1e-5) << "a reflection";
  }
  static void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
  }
};

TEST_F(FromToRotation, TakesFromOntoToByTheShortestTurn) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int i = 0; i < 200; ++i) {
    const Vector3f from = Normalize(Vector3f(u(random), u(random), u(random)));
    const Vector3f to = Normalize(Vector3f(u(random), u(random), u(random)));
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    ExpectRotation(m);
    ExpectNear(m.MultiplyVector3(from), to, 2e-5f);
    // The shortest turn is about from x to, which therefore stays where it is.
    const Vector3f axis = Cross(from, to);
    // For nearly parallel or opposite vectors the cross product is so short that a tolerance of
    // 2e-5 would say little about it, so those pairs skip this check.
    if (Magnitude(axis) > 0.01f) ExpectNear(m.MultiplyVector3(axis), axis, 2e-5f);
  }
}

TEST_F(FromToRotation, OppositeAndEqualVectors) {
  const Vector3f cases[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}, Normalize(Vector3f(1, 2, 3)),
                            Normalize(Vector3f(1e-4f, 0, 1))};
  for (const Vector3f& from : cases) {
    Matrix3x3f m;
    // Opposite vectors have a zero cross product, so the axis of the half turn is not determined.
    // The test therefore asks for any proper rotation that takes the vector to its negative, and
    // does not name a particular matrix.
    m.SetFromToRotation(from, -from);
    ExpectRotation(m);
    ExpectNear(m.MultiplyVector3(from), -from, 1e-6f);

    m.SetFromToRotation(from, from);
    // Equal vectors must give the identity with no rounding. Of the nine elements, indices 0, 4
    // and 8 are the diagonal.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m.m_Data[i], i % 4 == 0 ? 1.0f : 0.0f);
  }
}

TEST(LookRotation, BuildsABasisAroundTheView) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> u(-5, 5);
  for (int i = 0; i < 200; ++i) {
    const Vector3f view(u(random), u(random), u(random)), up(u(random), u(random), u(random));
    Matrix3x3f m;
    // When view and up are almost parallel they barely define a plane, so the call may be refused
    // or the basis be poorly conditioned. Such pairs are left out, and DegenerateInputs covers the
    // exact cases.
    if (Magnitude(Cross(Normalize(view), Normalize(up))) < 0.01f) continue;
    ASSERT_TRUE(LookRotationToMatrix(view, up, m));
    const Vector3f z = m.GetColumn(2), y = m.GetColumn(1), x = m.GetColumn(0);
    const Vector3f direction = Normalize(view);
    EXPECT_NEAR(Dot(z, direction), 1.0f, 1e-5);
    // y lies in the plane of view and up, on up's side; x completes a right-handed basis.
    EXPECT_NEAR(Dot(Cross(view, up), y), 0.0f, 1e-3);
    EXPECT_GT(Dot(y, up), 0.0f);
    EXPECT_NEAR(Dot(Cross(x, y), z), 1.0f, 1e-5);
    EXPECT_NEAR(Dot(x, z), 0.0f, 1e-5);
  }
}

TEST(LookRotation, DegenerateInputs) {
  struct Case {
    Vector3f view, up;
    bool ok;
  };
  // Three kinds of input are refused: a view that is too short, with the limit between 0.9e-5 and
  // 1.1e-5, a view along up in either direction, and an up of zero length.
  const Case cases[] = {
      {{0, 0, 0}, {0, 1, 0}, false},
      {{0, 0.9e-5f, 0}, {1, 0, 0}, false},  // just under the length guard
      {{0, 1.1e-5f, 0}, {1, 0, 0}, true},   // just over it
      {{0, 3, 0}, {0, 1, 0}, false},        // parallel to up
      {{0, -3, 0}, {0, 1, 0}, false},
      {{0, 0, 1}, {0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    Matrix3x3f m;
    for (float& v : m.m_Data) v = 5.0f;
    EXPECT_EQ(LookRotationToMatrix(c.view, c.up, m), c.ok) << c.view.y;
    if (!c.ok) {
      // These refusals replace the filler with the identity. The NaN case at the end of this test
      // behaves differently and keeps the old contents, so a caller cannot count on one outcome
      // after a false.
      for (int i = 0; i < 9; ++i) EXPECT_EQ(m.m_Data[i], i % 4 == 0 ? 1.0f : 0.0f);
    }
  }
  // A basis that cannot come out orthonormal (here not a number) leaves the output alone.
  Matrix3x3f m;
  for (float& v : m.m_Data) v = 5.0f;
  EXPECT_FALSE(LookRotationToMatrix({0, 0, 1}, {std::numeric_limits<float>::quiet_NaN(), 1, 0}, m));
  for (float v : m.m_Data) EXPECT_EQ(v, 5.0f);
}

// --- Point transforms ----------------------------------------------------------------------------

TEST_F(MatrixReference, PointTransformsMatchNumpyOverStridedArrays) {
  // The bottom row is random too. The reference takes the first three components without dividing
  // by the fourth, so a transform that did a perspective divide would fail.
  const Matrix4x4f m = RandomMatrix(3);
  std::vector<Vector3f> points;
  for (int i = 0; i < 25; ++i) points.push_back(RandomVector(10));
  std::string input;
  for (const Vector3f& p : points) {
    input += "PTS";
    Put(input, m);
    for (float v : {p.x, p.y, p.z}) Put(input, v);
    input += "\n";
  }
  // Six numbers per point: the 3x3 result first, then the one that includes the translation, which
  // is why the 3x4 check below reads from index 3.
  const auto expected = Reference(input, points.size(), 6);

  std::vector<Vector3f> dense(points.size());
  TransformPoints3x3(m, points.data(), dense.data(), static_cast<int>(points.size()));

  // Interleaved records of 20 bytes in, 13 bytes out (not even float-aligned); the bytes between the
  // points must stay untouched.
  const size_t inStride = 20, outStride = 13;
  // The eight extra bytes are a guard after the last record. out4 copies out3 while it still holds
  // nothing but the 0xCD fill.
  std::vector<unsigned char> in(points.size() * inStride, 0xAB), out3(points.size() * outStride + 8, 0xCD),
      out4(out3);
  for (size_t i = 0; i < points.size(); ++i) std::memcpy(&in[i * inStride], &points[i], sizeof(Vector3f));
  const int count = static_cast<int>(points.size());
  TransformPoints3x3Strided(m, reinterpret_cast<const Vector3f*>(in.data()), inStride,
                            reinterpret_cast<Vector3f*>(out3.data()), outStride, count);
  TransformPoints3x4Strided(m, reinterpret_cast<const Vector3f*>(in.data()), inStride,
                            reinterpret_cast<Vector3f*>(out4.data()), outStride, count);
  for (size_t i = 0; i < points.size(); ++i) {
    Vector3f p3, p4;
    // With a stride of 13 most records are not aligned for a float, so the results are copied out
    // and not read through a Vector3f pointer.
    std::memcpy(&p3, &out3[i * outStride], sizeof(p3));
    std::memcpy(&p4, &out4[i * outStride], sizeof(p4));
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(dense[i][k], expected[i][k], 1e-4) << "point " << i;
      EXPECT_NEAR(p3[k], expected[i][k], 1e-4) << "point " << i;
      EXPECT_NEAR(p4[k], expected[i][3 + k], 1e-4) << "point " << i;
    }
    // A point fills bytes 0 to 11 of its record and leaves byte 12 as the gap. The last record's
    // gap is left to the loop below.
    if (i + 1 < points.size()) {
      EXPECT_EQ(out4[i * outStride + 12], 0xCD) << "gap after point " << i;
    }
  }
  // For 25 points this starts at 25 * 13 - 1 = 324, the gap byte of the last record, and runs
  // through the guard. A 16-byte store for the last point at 312 would reach byte 327 and be
  // caught.
  for (size_t b = points.size() * outStride - 1; b < out4.size(); ++b) EXPECT_EQ(out4[b], 0xCD);

  // In place, and nothing at all for an empty or negative count.
  std::vector<Vector3f> inPlace = points;
  TransformPoints3x3(m, inPlace.data(), inPlace.data(), count);
  // Writing over the input must give exactly the values of the separate output, so a point has to
  // be read in full before its result is stored.
  for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(inPlace[i], dense[i]);
  Vector3f untouched(1, 2, 3);
  TransformPoints3x3(m, &points[0], &untouched, 0);
  TransformPoints3x4Strided(m, &points[0], 12, &untouched, 12, -1);
  EXPECT_EQ(untouched, Vector3f(1, 2, 3));
}


// The fused product against a Python model that rounds each step once to 32 bits (exact rationals, then
// the nearest float, ties to even), at unaligned and shared addresses.

// For each line "a0..a15 b0..b15" as float bit patterns in hex, the product's 16 bit patterns.
const char kFusedProductModel[] = R"(
import struct, sys
from fractions import Fraction

def f32(bits):
    return struct.unpack('<f', struct.pack('<I', bits))[0]

def round32(x):
    # The nearest 32-bit float to the rational x, ties to even.
    if x == 0:
        return 0.0
    sign = -1 if x < 0 else 1
    x = abs(x)
    e = x.numerator.bit_length() - x.denominator.bit_length()
    while Fraction(2) ** e > x: e -= 1
    while Fraction(2) ** (e + 1) <= x: e += 1
    e = max(e, -126)
    ulp = Fraction(2) ** (e - 23)
    q, r = divmod(x, ulp)
    q = int(q)
    if r * 2 > ulp or (r * 2 == ulp and q % 2 == 1):
        q += 1
    return sign * float(q * ulp)

for line in sys.stdin:
    words = [int(w, 16) for w in line.split()]
    a = [Fraction(f32(w)) for w in words[:16]]
    b = [Fraction(f32(w)) for w in words[16:]]
    out = []
    for j in range(4):
        for r in range(4):
            t = Fraction(round32(a[r] * b[4 * j]))
            for k in (1, 2, 3):
                t = Fraction(round32(a[4 * k + r] * b[4 * j + k] + t))
            out.append('%08x' % struct.unpack('<I', struct.pack('<f', float(t)))[0])
    print(' '.join(out))
)";

// Values travel to and from the model as bit patterns, so no decimal conversion can hide a
// difference in the last bit. memcpy is the well-defined way to get at the bits; a pointer cast
// would break the aliasing rules.
uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

// Bit equality can be asked for because a fused step has one correctly rounded result. It also
// fixes the order of the sum: the product with the right matrix's row 0 is rounded first, then
// rows 1, 2 and 3 are added in turn.
TEST(FusedMatrixProduct, BitEqualToTheModelRoundingEachFusedStepOnce) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::mt19937 random(20261219);
  std::uniform_real_distribution<float> value(-3.0f, 3.0f);
  std::vector<std::pair<Matrix4x4f, Matrix4x4f>> cases;
  for (int i = 0; i < 40; ++i) {
    Matrix4x4f a, b;
    for (float& x : a.m_Data) x = value(random);
    for (float& x : b.m_Data) x = value(random);
    cases.emplace_back(a, b);
  }
  // Cancellation, where a fused step and a rounded product then sum differ.
  Matrix4x4f a{}, b{};
  // The left elements sit i float steps above 1, and the right ones alternate in sign around 1.
  // Neighbouring terms of each sum therefore nearly cancel, and what remains is made of the low
  // bits that an extra rounding would lose.
  for (int i = 0; i < 16; ++i) {
    a.m_Data[i] = 1.0f + static_cast<float>(i) * 0x1p-23f;
    b.m_Data[i] = (i % 2 == 0 ? 1.0f : -1.0f) - static_cast<float>(i) * 0x1p-22f;
  }
  cases.emplace_back(a, b);
  std::string input;
  char word[12];
  for (const auto& [left, right] : cases) {
    // The comma expression formats into `word` and then yields it for appending. Eight digits, a
    // blank and the terminator need ten of its twelve bytes; 1.0f becomes "3f800000 ".
    for (float x : left.m_Data) input += (std::snprintf(word, sizeof(word), "%08x ", FloatBits(x)), word);
    for (float x : right.m_Data) input += (std::snprintf(word, sizeof(word), "%08x ", FloatBits(x)), word);
    input += "\n";
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kFusedProductModel, input, &lines));
  ASSERT_EQ(lines.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& [left, right] = cases[i];
    // Separate storage at an address that is a multiple of 4 but not of 16, then the result over either
    // operand.
    alignas(16) unsigned char storage[3 * sizeof(Matrix4x4f) + 16];
    // The buffer is aligned to 16 bytes, so adding 4 breaks that alignment, and since a matrix of
    // sixteen floats spans 64 bytes the next two stay off it as well. The 16 spare bytes at the
    // end of the buffer make room for the shift.
    auto* l = reinterpret_cast<Matrix4x4f*>(storage + 4);
    auto* r = reinterpret_cast<Matrix4x4f*>(storage + 4 + sizeof(Matrix4x4f));
    auto* out = reinterpret_cast<Matrix4x4f*>(storage + 4 + 2 * sizeof(Matrix4x4f));
    std::memcpy(l, &left, sizeof(left));
    std::memcpy(r, &right, sizeof(right));
    MatrixProduct4x4(*l, *r, *out);
    std::string got;
    for (float x : out->m_Data) got += (std::snprintf(word, sizeof(word), "%08x ", FloatBits(x)), word);
    // The script puts blanks between the words but none after the last, so the trailing one has to
    // go before the texts are compared.
    got.pop_back();
    EXPECT_EQ(got, lines[i]) << i;
    Matrix4x4f inLeft = left;
    // Every column of the result needs the whole left matrix, so storing the first column before
    // the others have read their inputs would corrupt them. The next call does the same with the
    // right operand.
    MatrixProduct4x4(inLeft, right, inLeft);
    EXPECT_EQ(std::memcmp(&inLeft, out, sizeof(inLeft)), 0) << i;
    Matrix4x4f inRight = right;
    MatrixProduct4x4(left, inRight, inRight);
    EXPECT_EQ(std::memcmp(&inRight, out, sizeof(inRight)), 0) << i;
    // The member product computes the same arithmetic.
    Matrix4x4f member = left;
    member.MultiplyInPlace(right);
    EXPECT_EQ(std::memcmp(&member, out, sizeof(member)), 0) << i;
  }
}

}  // namespace
