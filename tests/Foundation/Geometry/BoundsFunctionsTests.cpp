// Box functions: corner orders, the strict and inclusive comparisons, and the transformed boxes and
// box-sphere tests against numpy/scipy references that transform corners and solve the closest point.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Geometry/GeometryTestSupport.h"
#include "Runtime/Foundation/Geometry/BoundsFunctions.h"
#include "Runtime/Foundation/Geometry/TransformScaleBits.h"
#include "Utilities/PythonReference.h"

using namespace geometry_test;

namespace {

// "T c e m": box of the corners through the affine matrix m (row-major 16); "R c e pos q": corners
// rotated by the quaternion (x, y, z, w) then moved; "I c e pos q": corners moved back then rotated by the
// inverse; each prints centre and extents. "S c e m s": distance from s to the box placed by m, by
// bounded least squares over the box's local coordinates.
const char* kBoundsScript = R"PY(
import sys, itertools
import numpy as np
from scipy.spatial.transform import Rotation
from scipy.optimize import lsq_linear

def box_of(points):
    lo = points.min(axis=0); hi = points.max(axis=0)
    return np.concatenate([(hi + lo) / 2, (hi - lo) / 2])

def corners(c, e):
    return np.array([c + np.array(s) * e for s in itertools.product([-1, 1], repeat=3)])

for line in sys.stdin:
    f = line.split(); kind = f[0]; v = np.array([float(x) for x in f[1:]])
    c, e = v[0:3], v[3:6]
    if kind == 'T':
        m = v[6:22].reshape(4, 4)
        out = box_of(corners(c, e) @ m[:3, :3].T + m[:3, 3])
    elif kind in 'RI':
        pos = v[6:9]; rot = Rotation.from_quat(v[9:13]).as_matrix()
        if kind == 'R':
            out = box_of(corners(c, e) @ rot.T + pos)
        else:
            out = box_of((corners(c, e) - pos) @ rot)
    else:
        m = v[6:22].reshape(4, 4); s = v[22:25]
        a = m[:3, :3]
        res = lsq_linear(a, s - m[:3, 3], bounds=(c - e, c + e), method='bvls', tol=1e-12)
        out = [np.linalg.norm(a @ res.x + m[:3, 3] - s)]
    print(' '.join(repr(float(x)) for x in out))
)PY";

// Sends all cases to one Python process; the script prints one line per input line, so answer i
// belongs to input i. A failed run is recorded with EXPECT, since ASSERT cannot be used in a
// function that returns a value. The caller therefore has to assert the number of lines before
// indexing them.
std::vector<std::string> RunBounds(const std::string& input) {
  std::vector<std::string> lines;
  EXPECT_TRUE(python_reference::Run(kBoundsScript, input, &lines));
  return lines;
}

// Takes the centre and the half sizes, not two corners: Box({1, 2, 3}, {1, 1, 2}) spans 0 to 2, 1
// to 3 and 1 to 5.
AABB Box(Vector3f c, Vector3f e) { return AABB(c, e); }

// The nine linear entries are independent, so the result may mirror, shear or nearly flatten a
// box. The bottom row stays 0 0 0 1 from the identity, which keeps the transform affine.
Matrix4x4f RandomAffine(Random& rnd) {
  Matrix4x4f m = Matrix4x4f::identity;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) m.Get(r, c) = rnd.Uniform(-2.0f, 2.0f);
  for (int r = 0; r < 3; ++r) m.Get(r, 3) = rnd.Uniform(-10.0f, 10.0f);
  return m;
}

// Draws again while the squared length is below 0.05, because normalizing a very short quaternion
// would magnify its rounding error, and a zero one has no direction at all.
Quaternionf RandomRotation(Random& rnd) {
  Quaternionf q;
  do {
    q = Quaternionf(rnd.Uniform(-1, 1), rnd.Uniform(-1, 1), rnd.Uniform(-1, 1), rnd.Uniform(-1, 1));
  } while (Dot(q, q) < 0.05f);
  return Normalize(q);
}

// Reads three doubles from the pointer. With a reference line of six numbers, &t[0] is the centre
// and &t[3] the extents.
void ExpectNear(const Vector3f& actual, const double* expected, double tolerance, const std::string& context) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << context << " axis " << i;
}

}  // namespace

TEST(BoundsFunctions, SqrDistancePointAABBPerAxis) {
  // Spans 0 to 2 in x, 1 to 3 in y and 1 to 5 in z. The point (4, 5, 8) is past it by 2, 2 and 3,
  // giving 4 + 4 + 9 = 17; an axis on which the point lies within the box adds nothing.
  const AABB box = Box({1, 2, 3}, {1, 1, 2});
  struct Case {
    Vector3f p;
    float expected;
  } cases[] = {
      {{1, 2, 3}, 0.0f},      // centre
      {{2, 3, 5}, 0.0f},      // a corner
      {{4, 2, 3}, 4.0f},      // beyond +x by 2
      {{-1, 2, 3}, 1.0f},     // beyond -x by 1
      {{4, 5, 8}, 4 + 4 + 9}, // beyond on all three axes
      {{1, 0.5f, -1}, 0.25f + 4.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(SqrDistancePointAABB(c.p, box), c.expected) << F(c.p);
}

TEST(BoundsFunctions, CornerOrders) {
  Vector3f corners[8];
  GetAABBCorners(Box({10, 20, 30}, {1, 2, 3}), corners);
  // The index is a bit mask: bit 0 picks the larger x, bit 1 the larger y, bit 2 the larger z.
  // Index 5 is binary 101, hence (11, 18, 33).
  const Vector3f bitOrder[8] = {{9, 18, 27},  {11, 18, 27}, {9, 22, 27}, {11, 22, 27},
                                {9, 18, 33},  {11, 18, 33}, {9, 22, 33}, {11, 22, 33}};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(corners[i], bitOrder[i]) << i;

  GetMinMaxAABBCorners(MinMaxAABB({9, 18, 27}, {11, 22, 33}), corners);
  // This order walks around each z face instead, so entries 2 and 3, and 6 and 7, are swapped
  // compared with the order above. Code that indexes corners cannot exchange one function for the
  // other.
  const Vector3f ringOrder[8] = {{9, 18, 27}, {11, 18, 27}, {11, 22, 27}, {9, 22, 27},
                                 {9, 18, 33}, {11, 18, 33}, {11, 22, 33}, {9, 22, 33}};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(corners[i], ringOrder[i]) << i;
}

TEST(BoundsFunctions, BoxRelationsStrictAndInclusive) {
  const AABB unit = Box({0, 0, 0}, {1, 1, 1});
  struct Case {
    const char* name;
    AABB other;
    // strict needs overlap with some depth, inclusive also accepts shared faces, edges and
    // corners, and inside allows touching the outer box. A zero-sized box on a face separates
    // them: it is inside and touches, but does not strictly overlap.
    bool strict, inclusive, inside;
  } cases[] = {
      {"overlapping", Box({1, 1, 1}, {1, 1, 1}), true, true, false},
      {"touching face", Box({2, 0, 0}, {1, 1, 1}), false, true, false},
      {"touching corner", Box({2, -2, 2}, {1, 1, 1}), false, true, false},
      {"apart on one axis", Box({0, 0, 2.5f}, {1, 1, 1}), false, false, false},
      {"inside touching faces", Box({0.5f, 0, 0}, {0.5f, 1, 1}), true, true, true},
      {"identical", unit, true, true, true},
      {"point on face", Box({1, 0, 0}, {0, 0, 0}), false, true, true},
  };
  for (const Case& c : cases) {
    // Both argument orders are tried because overlap is symmetric; IsAABBInside below is not, its
    // first argument being the inner box.
    EXPECT_EQ(IntersectAABBAABB(c.other, unit), c.strict) << c.name;
    EXPECT_EQ(IntersectAABBAABB(unit, c.other), c.strict) << c.name;
    EXPECT_EQ(IntersectAABBAABBInclusive(c.other, unit), c.inclusive) << c.name;
    // The min/max form follows the inclusive rule, so touching boxes count as intersecting here.
    EXPECT_EQ(IntersectMinMaxAABB(MinMaxAABB(c.other), MinMaxAABB(unit)), c.inclusive) << c.name;
    EXPECT_EQ(IntersectMinMaxAABB(MinMaxAABB(unit), MinMaxAABB(c.other)), c.inclusive) << c.name;
    EXPECT_EQ(IsAABBInside(c.other, unit), c.inside) << c.name;
  }
  // The unit box starts at x = -1 while the other covers only 0 to 1, so containment fails in this
  // direction although it holds in the other.
  EXPECT_FALSE(IsAABBInside(unit, Box({0.5f, 0, 0}, {0.5f, 1, 1})));
}

TEST(BoundsFunctions, IntersectionMinMaxAABBWritesOnlyOnOverlap) {
  MinMaxAABB out({7, 7, 7}, {8, 8, 8});
  // The boxes share x 2 to 4 and y 0 to 3 but meet in z only at 4. A flat overlap still counts and
  // yields a box of zero depth.
  EXPECT_TRUE(IntersectionMinMaxAABB(MinMaxAABB({0, 0, 0}, {4, 4, 4}), MinMaxAABB({2, -1, 4}, {6, 3, 9}), out));
  EXPECT_EQ(out.m_Min, Vector3f(2, 0, 4));
  EXPECT_EQ(out.m_Max, Vector3f(4, 3, 4));

  const MinMaxAABB before({7, 7, 7}, {8, 8, 8});
  // The first call overwrote out, so it is put back to known values before the call that must
  // leave it untouched. These boxes are apart in y only: one ends at 1, the other starts at 1.5.
  out = before;
  EXPECT_FALSE(IntersectionMinMaxAABB(MinMaxAABB({0, 0, 0}, {1, 1, 1}), MinMaxAABB({0, 1.5f, 0}, {1, 2, 1}), out));
  EXPECT_EQ(out.m_Min, before.m_Min);
  EXPECT_EQ(out.m_Max, before.m_Max);
}

TEST(BoundsFunctions, IntersectAABBSphereIsStrict) {
  // Spans -1 to 1, -2 to 2 and -3 to 3. The centre (2, 3, 0) is 1 past it in both x and y, so its
  // distance is the square root of 2. A radius just below that must miss, although it exceeds the
  // gap on either axis taken alone.
  const AABB box = Box({0, 0, 0}, {1, 2, 3});
  struct Case {
    Vector3f center;
    float radius;
    bool expected;
  } cases[] = {
      {{3, 0, 0}, 2.0f, false},       // touches the +x face
      {{3, 0, 0}, 2.001f, true},
      {{0, 0, 0}, 0.1f, true},        // inside
      {{2, 3, 0}, std::sqrt(2.0f) * 0.999f, false},
      {{2, 3, 0}, std::sqrt(2.0f) * 1.001f, true},
      {{0, 0, -4}, 0.0f, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IntersectAABBSphere(box, c.center, c.radius), c.expected) << F(c.center);
}

// An empty box has to come out as the inverted one, minimum kInf and maximum -kInf, so that it
// still counts as empty afterwards. The output starts as a valid box, which shows that the
// function really writes it.
TEST(BoundsFunctions, TransformAABBCornersOfEmptyBoxStaysEmpty) {
  Matrix4x4f m = Matrix4x4f::identity;
  // Together with the next entry this maps x to x + 0.5y and y to y + 3. The unit cube therefore
  // reaches x = 1 + 0.5 = 1.5 and covers y from 3 to 4.
  m.Get(0, 1) = 0.5f;
  m.Get(1, 3) = 3.0f;
  MinMaxAABB out({1, 1, 1}, {2, 2, 2});
  TransformAABBCorners(MinMaxAABB(), m, out);
  EXPECT_FALSE(out.IsValid());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(out.m_Min[i], kInf);
    EXPECT_EQ(out.m_Max[i], -kInf);
  }
  // A valid box: the corners of a sheared unit cube.
  TransformAABBCorners(MinMaxAABB({0, 0, 0}, {1, 1, 1}), m, out);
  EXPECT_EQ(out.m_Min, Vector3f(0, 3, 0));
  EXPECT_EQ(out.m_Max, Vector3f(1.5f, 4, 1));
}

TEST(BoundsFunctions, TransformedBoxesMatchNumpyCornerTransforms) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  Random rnd(1301);
  struct Input {
    AABB box;
    Matrix4x4f m;
    Vector3f position;
    Quaternionf rotation;
  };
  std::vector<Input> inputs;
  std::string text;
  for (int i = 0; i < 400; ++i) {
    Input in;
    // Extents are drawn from 0 upwards, since a negative half size would turn the box inside out.
    in.box = Box(rnd.Vector(-5, 5), rnd.Vector(0, 3));
    in.m = RandomAffine(rnd);
    in.position = rnd.Vector(-8, 8);
    in.rotation = RandomRotation(rnd);
    inputs.push_back(in);
    const std::string box = F(in.box.m_Center) + " " + F(in.box.m_Extent);
    const std::string placement = F(in.position) + " " + F(in.rotation.x) + " " + F(in.rotation.y) + " " +
                                  F(in.rotation.z) + " " + F(in.rotation.w);
    // Three lines per input, always in the order T, R, I; the loop below relies on it when it
    // reads answers i * 3, i * 3 + 1 and i * 3 + 2.
    text += "T " + box + " " + F(in.m) + "\n";
    text += "R " + box + " " + placement + "\n";
    text += "I " + box + " " + placement + "\n";
  }
  const std::vector<std::string> lines = RunBounds(text);
  // Must hold before the indexing below, because a failed Python run can leave fewer lines.
  ASSERT_EQ(lines.size(), inputs.size() * 3);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Input& in = inputs[i];
    const std::vector<double> t = Numbers(lines[i * 3]), r = Numbers(lines[i * 3 + 1]), inv = Numbers(lines[i * 3 + 2]);
    ASSERT_EQ(t.size(), 6u);
    const std::string context = "case " + std::to_string(i);
    AABB fast, slow, rotated, inverse;
    TransformAABB(in.box, in.m, fast);
    TransformAABBSlow(in.box, in.m, slow);
    TransformAABBByRotation(in.box, in.position, in.rotation, rotated);
    InverseTransformAABB(in.box, in.position, in.rotation, inverse);
    // The general and the slow version are held to the same reference. Coordinates here can reach
    // about 58 (8 * 2 * 3 + 10), where neighbouring floats are about 4e-6 apart, so 1e-4 leaves
    // room for several roundings.
    ExpectNear(fast.m_Center, &t[0], 1e-4, context + " TransformAABB centre");
    ExpectNear(fast.m_Extent, &t[3], 1e-4, context + " TransformAABB extent");
    ExpectNear(slow.m_Center, &t[0], 1e-4, context + " TransformAABBSlow centre");
    ExpectNear(slow.m_Extent, &t[3], 1e-4, context + " TransformAABBSlow extent");
    ExpectNear(rotated.m_Center, &r[0], 1e-4, context + " by rotation centre");
    ExpectNear(rotated.m_Extent, &r[3], 1e-4, context + " by rotation extent");
    ExpectNear(inverse.m_Center, &inv[0], 1e-4, context + " inverse centre");
    ExpectNear(inverse.m_Extent, &inv[3], 1e-4, context + " inverse extent");

    MinMaxAABB corners;
    TransformAABBCorners(MinMaxAABB(in.box), in.m, corners);
    for (int a = 0; a < 3; ++a) {
      // The reference gives centre and extents, so the minimum is their difference and the maximum
      // their sum.
      EXPECT_NEAR(corners.m_Min[a], t[a] - t[a + 3], 1e-4) << context;
      EXPECT_NEAR(corners.m_Max[a], t[a] + t[a + 3], 1e-4) << context;
    }
  }
}

TEST(BoundsFunctions, TransformedBoxSphereAroundCentreOfFlatStretchedBox) {
  // Zero extents, non-uniform scale: the sphere around the world centre hits, one just past it misses.
  Matrix4x4f m = Matrix4x4f::identity;
  m.Get(0, 0) = 3.0f;
  m.Get(1, 1) = 0.5f;
  m.Get(0, 3) = 4.0f;
  // The centre maps to x = 3 * 1 + 4 = 7. With zero extents the box is that single point: a sphere
  // at 7.1 is 0.1 away and hits with radius 0.2, one at 7.3 is 0.3 away and misses.
  const AABB box = Box({1, 0, 0}, {0, 0, 0});
  EXPECT_TRUE(IntersectTransformedAABBSphere(box, m, kNonUniformScaleTransform, Vector3f(7.1f, 0, 0), 0.2f));
  EXPECT_FALSE(IntersectTransformedAABBSphere(box, m, kNonUniformScaleTransform, Vector3f(7.3f, 0, 0), 0.2f));
}

TEST(BoundsFunctions, TransformedBoxSphereMatchesClosestPointReference) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  Random rnd(1302);
  enum Kind { kRotation, kUniform, kUniformMirrored, kNonUniform, kNonUniformMirrored, kSheared, kKindCount };
  struct Input {
    AABB box;
    Matrix4x4f m;
    int type;
    bool sheared;
    Vector3f center;
    float radius;
  };
  std::vector<Input> inputs;
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    // Cycles through the six kinds, so 3000 inputs give 500 of each.
    const int kind = i % kKindCount;
    Matrix4x4f rotation;
    QuaternionToMatrix(RandomRotation(rnd), rotation);
    Vector3f scale(1, 1, 1);
    int type = kNoScaleTransform;
    if (kind == kUniform || kind == kUniformMirrored) {
      const float s = rnd.Uniform(0.3f, 3.0f);
      scale = Vector3f(s, s, s);
      type = kUniformScaleTransform;
    } else if (kind != kRotation) {
      scale = rnd.Vector(0.3f, 3.0f);
      type = kNonUniformScaleTransform;
    }
    if (kind == kUniformMirrored || kind == kNonUniformMirrored) {
      // Flipping a single axis makes the determinant negative. The flag is added to the scale bit
      // rather than replacing it, so the type describes both properties.
      scale.y = -scale.y;
      type |= kOddNegativeScaleTransform;
    }
    Matrix4x4f m = Matrix4x4f::identity;
    // Scaling whole columns applies the scale along the box's own axes first and the rotation
    // afterwards. The columns stay perpendicular, which the shear below then breaks.
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) m.Get(r, c) = rotation.Get(r, c) * scale[c];
    if (kind == kSheared) {
      // Lean axis 1 towards axis 0 by a clear margin.
      const float lean = rnd.Uniform(0.3f, 1.0f);
      for (int r = 0; r < 3; ++r) m.Get(r, 1) += lean * m.Get(r, 0);
    }
    for (int r = 0; r < 3; ++r) m.Get(r, 3) = rnd.Uniform(-5, 5);
    Input in{Box(rnd.Vector(-1, 1), rnd.Vector(0, 2)), m, type, kind == kSheared, rnd.Vector(-7, 7),
             rnd.Uniform(0.1f, 6.0f)};
    inputs.push_back(in);
    text += "S " + F(in.box.m_Center) + " " + F(in.box.m_Extent) + " " + F(in.m) + " " + F(in.center) + "\n";
  }
  const std::vector<std::string> lines = RunBounds(text);
  // The loop takes the first number of line i for input i, so the counts must agree first.
  ASSERT_EQ(lines.size(), inputs.size());
  int hits = 0, misses = 0, compared = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Input& in = inputs[i];
    const double distance = Numbers(lines[i])[0];
    const bool actual = IntersectTransformedAABBSphere(in.box, in.m, in.type, in.center, in.radius);
    // Strict like the untransformed test: a sphere that only touches the box is no hit.
    const bool exact = distance < in.radius;
    // For sheared boxes one direction alone is checked. A hit reported for a sphere that is really
    // apart from the box is accepted; a miss for one that reaches it is not.
    if (in.sheared) {
      // Face-normal separation only: never a miss for a sphere that reaches the box.
      if (exact) {
        EXPECT_TRUE(actual) << "case " << i << " distance " << distance << " radius " << in.radius;
      }
      continue;
    }
    // Leaves out spheres that almost touch, where float rounding may decide either way against the
    // double reference. The band grows with the radius: for radius 6 it is 1e-3 * 7 = 0.007 on
    // each side.
    if (std::fabs(distance - in.radius) < 1e-3 * (1.0 + in.radius)) continue;
    ++compared;
    (exact ? hits : misses) += 1;
    EXPECT_EQ(actual, exact) << "case " << i << " type " << in.type << " distance " << distance << " radius "
                             << in.radius;
  }
  // Guards the test itself: a function that always gave the same answer, or a tolerance that
  // skipped nearly everything, must not pass. Of the 2500 unsheared inputs more than 2000 have to
  // be compared.
  EXPECT_GT(hits, 200);
  EXPECT_GT(misses, 200);
  EXPECT_GT(compared, 2000);
}
