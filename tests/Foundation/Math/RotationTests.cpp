// Quaternion conversions and interpolation, Euler angles in the six rotation orders and the vector
// helpers, checked on tables of random cases against scipy and numpy run as a separate Python process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/RotationOrder.h"
#include "Runtime/Foundation/Math/VectorFunctions.h"
#include "Math/MathReferenceSupport.h"
#include "Utilities/PythonReference.h"

namespace {

// scipy's lowercase axis sequences are extrinsic: 'xzy' turns about the fixed x axis first, then z,
// then y, which is how our orders are named (first-applied axis first). Quaternions are (x, y, z, w)
// on both sides.
const char* kRotationReferenceScript = R"PY(
import sys, warnings
import numpy as np
from scipy.spatial.transform import Rotation, Slerp
from scipy.spatial import geometric_slerp

warnings.simplefilter('error')
SEQUENCES = ['xyz', 'xzy', 'yzx', 'yxz', 'zxy', 'zyx']

def out(values):
    print(' '.join(repr(float(x)) for x in values))

def from_euler(order, angles):
    seq = SEQUENCES[order]
    named = dict(zip('xyz', angles))
    return Rotation.from_euler(seq, [named[a] for a in seq])

for line in sys.stdin:
    f = line.split()
    tag, v = f[0], [float(x) for x in f[1:]]
    if tag == 'E':
        out(from_euler(int(v[0]), v[1:4]).as_quat())
    elif tag == 'EV':
        out(from_euler(int(v[0]), v[1:4]).apply(v[4:7]))
    elif tag == 'QE':
        seq = SEQUENCES[int(v[0])]
        angles = Rotation.from_quat(v[1:5]).as_euler(seq)
        named = dict(zip(seq, angles))
        out([named['x'], named['y'], named['z']])
    elif tag == 'QV':
        out(Rotation.from_quat(v[0:4]).apply(v[4:7]))
    elif tag == 'QM':
        out(Rotation.from_quat(v).as_matrix().T.flatten())
    elif tag == 'Q3':
        r = Rotation.from_quat(v[0:4]) * Rotation.from_quat(v[4:8]) * Rotation.from_quat(v[8:12])
        out(r.as_quat())
    elif tag == 'SL':
        a, b, t = np.array(v[0:4]), np.array(v[4:8]), v[8]
        slerp = Slerp([0.0, 1.0], Rotation.from_quat([a, b]))
        if np.dot(a, b) < 0:
            b = -b
        nlerp = a + (b - a) * t
        out(list(slerp([t]).as_quat()[0]) + list(nlerp / np.linalg.norm(nlerp)))
    elif tag == 'VS':
        a, b, t = np.array(v[0:3]), np.array(v[3:6]), v[6]
        la, lb = np.linalg.norm(a), np.linalg.norm(b)
        direction = geometric_slerp(a / la, b / lb, t)
        out(direction * ((1 - t) * la + t * lb))
    elif tag == 'NR':
        a = np.array(v)
        n = np.linalg.norm(a)
        out(list(a / n) + [1.0 / n])
    else:
        raise SystemExit('unknown tag ' + tag)
)PY";

using math_reference::Put;

// Single precision on purpose for the tests' inputs: the nearest float to pi is slightly above it,
// so results built from kPi and its halves are compared with a tolerance instead of exactly.
constexpr float kPi = 3.14159265f;
constexpr double kTwoPi = 6.283185307179586;

// Distance between two angles on the circle.
double AngleDistance(double a, double b) {
  // The remainder brings the gap into [0, 2 pi), and a gap over half a turn is then replaced by
  // the shorter way round. For 0.1 and 6.2 the gap is 6.1, more than pi, so the result is about
  // 0.183.
  double d = std::fmod(std::fabs(a - b), kTwoPi);
  return d > kTwoPi / 2 ? kTwoPi - d : d;
}

// q and -q are the same rotation.
double RotationDistance(const Quaternionf& q, const double* r) {
  // The sign of the four-component dot product tells which of r and -r lies on q's side, so the
  // comparison below ignores the overall sign. The result is the largest component difference, not
  // an angle.
  const double d = q.x * r[0] + q.y * r[1] + q.z * r[2] + q.w * r[3];
  const double s = d < 0 ? -1.0 : 1.0;
  double largest = 0;
  for (int i = 0; i < 4; ++i) largest = std::max(largest, std::fabs(q[i] - s * r[i]));
  return largest;
}

class RotationReference : public math_reference::ReferenceTest {
 protected:
  RotationReference() : ReferenceTest(1121u) {}

  // This overload hides the base class's four-argument Reference, so the call inside must be
  // qualified. Callers state how many reply lines and how many numbers per line they expect from
  // the script.
  std::vector<std::vector<double>> Reference(const std::string& input, size_t lines, size_t values) {
    return ReferenceTest::Reference(kRotationReferenceScript, input, lines, values);
  }
};

// The middle axis of each order (the one whose angle comes from an arcsine) and the first-applied one.
const int kMiddleAxis[6] = {1, 2, 2, 0, 0, 1};
// Both tables are indexed by the numeric value of RotationOrder, and the script's SEQUENCES list
// by the same number. All three must list the orders as XYZ, XZY, YZX, YXZ, ZXY, ZYX; renumbering
// the enum means changing them together.
const int kFirstAxis[6] = {0, 0, 1, 1, 2, 2};

// --- Euler angles --------------------------------------------------------------------------------

TEST_F(RotationReference, OrderNamesFollowTheFirstAppliedAxisByHandAndInScipy) {
  // Worked by hand: order XYZ with x = y = 90 degrees sends +y to +z (about X), then +z to +x (about Y).
  // ZXY with x = z = 90 degrees sends +x to +y (about Z), then +y to +z (about X).
  struct Case {
    // Kept as an int because it is sent to the script as a list index and cast to RotationOrder
    // for our own call.
    int order;
    Vector3f angles, v, expected;
  };
  const float h = kPi / 2;
  // The last row uses all three turns: in order XZY, +x is unmoved by the X turn, goes to +y about
  // Z, and is unmoved by the Y turn. The first row tells an order from its reverse: +y turned
  // about Y first and X second would end at +z instead of +x.
  const Case cases[] = {
      {kOrderXYZ, {h, h, 0}, {0, 1, 0}, {1, 0, 0}}, {kOrderZXY, {h, 0, h}, {1, 0, 0}, {0, 0, 1}},
      {kOrderXYZ, {h, 0, h}, {1, 0, 0}, {0, 1, 0}}, {kOrderYZX, {0, h, h}, {0, 0, 1}, {0, 1, 0}},
      {kOrderZYX, {h, h, 0}, {0, 1, 0}, {0, 0, 1}}, {kOrderYXZ, {h, h, 0}, {0, 1, 0}, {0, 0, 1}},
      {kOrderXZY, {h, h, h}, {1, 0, 0}, {0, 1, 0}},
  };
  std::string input;
  for (const Case& c : cases) {
    input += "EV";
    // The script parses every field after the tag as a float and converts the order back with
    // int(), so writing it as a float loses nothing for 0 to 5.
    Put(input, static_cast<float>(c.order));
    Put(input, c.angles);
    Put(input, c.v);
    input += "\n";
  }
  // The whole batch goes over in one call and the script prints one line for each input line in
  // the same order, so reply i belongs to case i.
  const auto scipy = Reference(input, std::size(cases), 3);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Vector3f ours = RotateVectorByQuat(EulerToQuaternion(c.angles, static_cast<RotationOrder>(c.order)), c.v);
    for (int k = 0; k < 3; ++k) {
      // Both sides are held to the hand-worked vector. If only the scipy check fails, the order
      // mapping in the script is at fault and the other reference tests can't be relied on.
      EXPECT_NEAR(ours[k], c.expected[k], 1e-6) << "case " << i;
      EXPECT_NEAR(scipy[i][k], c.expected[k], 1e-6) << "scipy mapping, case " << i;
    }
  }
}

TEST_F(RotationReference, EulerToQuaternionMatchesScipyInAllSixOrders) {
  struct Case {
    int order;
    Vector3f angles;
  };
  std::vector<Case> cases;
  for (int order = 0; order < 6; ++order) {
    cases.push_back({order, {0, 0, 0}});
    // This puts a quarter turn on the middle axis in the four orders whose middle axis is x or y.
    // Building a quaternion from angles has no singularity there, so gimbal lock needs no
    // exception in this test.
    cases.push_back({order, {kPi / 2, -kPi / 2, kPi}});
    for (int i = 0; i < 30; ++i) cases.push_back({order, RandomVector(7)});
  }
  std::string input;
  for (const Case& c : cases) {
    input += "E";
    Put(input, static_cast<float>(c.order));
    Put(input, c.angles);
    input += "\n";
  }
  const auto expected = Reference(input, cases.size(), 4);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Quaternionf q = EulerToQuaternion(cases[i].angles, static_cast<RotationOrder>(cases[i].order));
    // Either sign of the quaternion is accepted here, so the unit length is checked on its own in
    // the next line.
    EXPECT_LT(RotationDistance(q, expected[i].data()), 2e-6) << "order " << cases[i].order << " case " << i;
    EXPECT_NEAR(Magnitude(q), 1.0f, 1e-6);
  }
}

TEST_F(RotationReference, QuaternionToEulerMatchesScipyAndRoundTrips) {
  struct Case {
    int order;
    Quaternionf q;
  };
  std::vector<Case> cases;
  for (int order = 0; order < 6; ++order) {
    for (int i = 0; i < 40; ++i) {
      // Angles anywhere, the middle one strictly inside (-pi/2, pi/2) and clear of the gimbal band.
      Vector3f angles(Uniform(-4, 10), Uniform(-4, 10), Uniform(-4, 10));
      // Overwrites the random value for the middle axis. At gimbal lock scipy issues a warning,
      // and the script turns warnings into errors, so a middle angle too close to a quarter turn
      // would end the script instead of giving a reply.
      angles[kMiddleAxis[order]] = Uniform(-1.5f, 1.5f);
      cases.push_back({order, EulerToQuaternion(angles, static_cast<RotationOrder>(order))});
    }
  }
  std::string input;
  for (const Case& c : cases) {
    input += "QE";
    Put(input, static_cast<float>(c.order));
    Put(input, c.q);
    input += "\n";
  }
  const auto expected = Reference(input, cases.size(), 3);
  for (size_t i = 0; i < cases.size(); ++i) {
    const RotationOrder order = static_cast<RotationOrder>(cases[i].order);
    const Vector3f e = QuaternionToEuler(cases[i].q, order);
    for (int k = 0; k < 3; ++k) {
      // Compared on the circle because scipy reports the outer angles within half a turn either
      // side of zero, while ours cover one positive turn: -1 from scipy and 5.2831855 from us are
      // the same angle.
      EXPECT_LT(AngleDistance(e[k], expected[i][k]), 2e-4) << "order " << order << " case " << i << " axis " << k;
      // The allowed range is one full turn shifted down by 0.0001, from -0.0001 to 2 pi - 0.0001,
      // so an angle a rounding error below zero need not jump to almost 2 pi.
      EXPECT_GE(e[k], -0.0001f);
      EXPECT_LE(e[k], 6.2830853f);
    }
    // The angles rebuild the same rotation.
    const Quaternionf back = EulerToQuaternion(e, order);
    // Widened into an array in x, y, z, w order, which is the layout RotationDistance expects for
    // its second argument.
    const double q[4] = {cases[i].q.x, cases[i].q.y, cases[i].q.z, cases[i].q.w};
    EXPECT_LT(RotationDistance(back, q), 1e-5) << "order " << order << " case " << i;
  }
}

TEST(EulerAngles, RoundTripReturnsTheInputAnglesModuloAFullTurn) {
  std::mt19937 random(99);
  std::uniform_real_distribution<float> any(-10, 10), middle(-1.56f, 1.56f);
  for (int order = 0; order < 6; ++order) {
    for (int i = 0; i < 300; ++i) {
      Vector3f angles(any(random), any(random), any(random));
      // With the middle angle inside a quarter turn either way, just one set of angles modulo full
      // turns gives the rotation, so the input itself can be expected back. Beyond that, adding pi
      // to both outer angles and using pi minus the middle one gives the same rotation. The limit
      // of 1.56 is close to pi/2, where the arcsine magnifies an error about 93 times, hence the
      // loose 5e-3 below.
      angles[kMiddleAxis[order]] = middle(random);
      const Vector3f back = QuaternionToEuler(EulerToQuaternion(angles, static_cast<RotationOrder>(order)),
                                              static_cast<RotationOrder>(order));
      for (int k = 0; k < 3; ++k)
        EXPECT_LT(AngleDistance(back[k], angles[k]), 5e-3) << "order " << order << " axis " << k << " angle " << angles[k];
    }
  }
}

TEST(EulerAngles, GimbalLockZeroesTheFirstAngleAndKeepsTheRotation) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> any(-3, 3);
  for (int order = 0; order < 6; ++order) {
    for (float middle : {kPi / 2, -kPi / 2}) {
      for (int i = 0; i < 20; ++i) {
        Vector3f angles(any(random), any(random), any(random));
        // With the middle angle at a quarter turn, the first and last axes fall on one line and
        // only the sum or difference of their angles matters. Infinitely many angle sets then give
        // the same rotation, so the input angles can't be expected back.
        angles[kMiddleAxis[order]] = middle;
        const RotationOrder o = static_cast<RotationOrder>(order);
        const Quaternionf q = EulerToQuaternion(angles, o);
        const Vector3f e = QuaternionToEuler(q, o);
        // The whole turn about the shared line must go into the last-applied angle. The first one
        // has to be exactly zero, with no tolerance.
        EXPECT_EQ(e[kFirstAxis[order]], 0.0f) << "order " << order;
        const double expected[4] = {q.x, q.y, q.z, q.w};
        EXPECT_LT(RotationDistance(EulerToQuaternion(e, o), expected), 2e-3) << "order " << order << " case " << i;
        // The same rotation, measured on vectors rather than components.
        const Quaternionf back = EulerToQuaternion(e, o);
        for (const Vector3f& v : {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)}) {
          const Vector3f a = RotateVectorByQuat(q, v), b = RotateVectorByQuat(back, v);
          // The dot product of two unit vectors is the cosine of the angle between them, so 1e-5
          // below one allows about 0.0045 radians of error.
          EXPECT_NEAR(Dot(a, b), 1.0f, 1e-5) << "order " << order << " case " << i;
        }
      }
    }
  }
}

TEST(EulerAngles, AnglesJustBelowZeroStandAndLargerOnesWrap) {
  struct Case {
    float angle, expected, tolerance;
  };
  // -0.00005 lies inside the shifted range and is returned as it is, while -0.001 lies below it
  // and comes back a full turn higher, as 6.2821856. 6.28313 is above the upper end of 6.2830853,
  // so it comes back as 6.28313 - 2 pi, a small negative number. Modulo a turn no entry is more
  // than one radian from zero, so the same table also works on the middle axis.
  const Case cases[] = {{-0.00005f, -0.00005f, 1e-7f}, {-0.001f, 6.2821856f, 2e-6f}, {0.0f, 0.0f, 0.0f},
                        {-1.0f, 5.2831855f, 2e-6f},     {6.28313f, -0.0000553f, 2e-6f}};
  for (int order = 0; order < 6; ++order) {
    for (int axis = 0; axis < 3; ++axis) {
      for (const Case& c : cases) {
        Vector3f angles(0, 0, 0);
        angles[axis] = c.angle;
        const Vector3f e = QuaternionToEuler(EulerToQuaternion(angles, static_cast<RotationOrder>(order)),
                                             static_cast<RotationOrder>(order));
        EXPECT_NEAR(e[axis], c.expected, c.tolerance) << "order " << order << " axis " << axis << " angle " << c.angle;
        // A turn about a single axis must not leak into the other two angles, whichever order is
        // used.
        for (int other = 0; other < 3; ++other)
          if (other != axis) {
            EXPECT_NEAR(e[other], 0.0f, 1e-6);
          }
      }
    }
  }
}

// --- Quaternions ---------------------------------------------------------------------------------

TEST_F(RotationReference, ShoemakeConversionRecoversTheRotationOfScipyMatrices) {
  // The trace of a rotation matrix is 4w² - 1, so the exact half turns, with w = 0, have a trace
  // of -1. A square root taken from one plus the trace would be zero there, and dividing by it
  // would fail; these entries force the conversion to start from x, y or z instead.
  std::vector<Quaternionf> cases = {
      Quaternionf::identity(), Quaternionf(1, 0, 0, 0), Quaternionf(0, 1, 0, 0), Quaternionf(0, 0, 1, 0),
      Normalize(Quaternionf(1, 1, 0, 0)), Normalize(Quaternionf(0, 1, 1, 0.01f)), Normalize(Quaternionf(1, 0, 1, 0.2f)),
      // Nearly half turns about one axis with the other two components small and unequal: only the
      // largest diagonal element gives a well-conditioned square root.
      Normalize(Quaternionf(1e-3f, 1, 2e-3f, 0.01f)), Normalize(Quaternionf(1, 2e-3f, 1e-3f, 0.01f)),
      Normalize(Quaternionf(2e-3f, 1e-3f, 1, 0.01f)), Normalize(Quaternionf(1e-3f, 1, 2e-3f, 0)),
      Normalize(Quaternionf(2e-3f, 1, 1e-3f, 0))};
  for (int i = 0; i < 150; ++i) cases.push_back(RandomRotation());
  const std::string input = math_reference::TaggedLines("QM", cases);
  const auto matrices = Reference(input, cases.size(), 9);
  for (size_t i = 0; i < cases.size(); ++i) {
    Matrix3x3f m;
    // The script transposes the matrix before flattening it, so the nine numbers arrive column by
    // column: number 1 is row 1 of column 0. m_Data is filled in that same order. A row-by-row
    // reading would give the transpose, which is the inverse rotation.
    for (int e = 0; e < 9; ++e) m.m_Data[e] = static_cast<float>(matrices[i][e]);
    Quaternionf q;
    Matrix3x3ToQuaternion(m, q);
    const double expected[4] = {cases[i].x, cases[i].y, cases[i].z, cases[i].w};
    EXPECT_LT(RotationDistance(q, expected), 2e-6) << "case " << i;
    EXPECT_NEAR(Magnitude(q), 1.0f, 1e-6);

    // The 4x4 form reads only the upper 3x3.
    Matrix4x4f m4;
    m4.SetFromMatrix3x3(m);
    // Elements 3, 12 and 15 lie in the last row or column whichever way the matrix is stored.
    // Filling them with odd values shows they are ignored, since the result must equal the 3x3
    // result exactly.
    m4.m_Data[12] = 50.0f;
    m4.m_Data[3] = 7.0f;
    m4.m_Data[15] = -3.0f;
    Quaternionf q4;
    MatrixToQuaternion(m4, q4);
    EXPECT_EQ(q4, q);
  }
}

TEST_F(RotationReference, ProductsAndVectorRotationMatchScipy) {
  struct Case {
    Quaternionf a, b, c;
    Vector3f v;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 40; ++i) cases.push_back({RandomRotation(), RandomRotation(), RandomRotation(), RandomVector(5)});
  // The two queries are sent separately because products return four numbers per line and rotated
  // vectors three, while Reference takes one count for the whole batch.
  std::string products, rotations;
  for (const Case& c : cases) {
    products += "Q3";
    Put(products, c.a);
    Put(products, c.b);
    Put(products, c.c);
    products += "\n";
    rotations += "QV";
    Put(rotations, c.a);
    Put(rotations, c.v);
    rotations += "\n";
  }
  const auto expectedProducts = Reference(products, cases.size(), 4);
  const auto expectedVectors = Reference(rotations, cases.size(), 3);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // Quaternion products don't commute. The script computes a * b * c, which applies c first and
    // a last, and MultiplyQuaternions3 must combine its arguments in that same order.
    EXPECT_LT(RotationDistance(MultiplyQuaternions3(c.a, c.b, c.c), expectedProducts[i].data()), 2e-6) << "case " << i;
    const Vector3f v = RotateVectorByQuat(c.a, c.v);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], expectedVectors[i][k], 5e-6) << "case " << i;
  }
}

TEST_F(RotationReference, SlerpMatchesScipy) {
  struct Case {
    Quaternionf a, b;
    float t;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 60; ++i) cases.push_back({RandomRotation(), RandomRotation(), Uniform(0, 1)});
  for (int i = 0; i < 30; ++i) {
    // Close pairs, some with the sign flipped: the normalised-lerp branch and the shorter arc.
    const Quaternionf a = RandomRotation();
    // Each component moves by at most 0.3 before normalising, so b stays near a, though a pair can
    // still fall under the 0.95 limit below; the check is therefore chosen from the actual dot
    // product of each case.
    Quaternionf b = Normalize(a + Quaternionf(Uniform(-0.3f, 0.3f), Uniform(-0.3f, 0.3f), Uniform(-0.3f, 0.3f), Uniform(-0.3f, 0.3f)));
    if (i % 2) b = -b;
    cases.push_back({a, b, Uniform(0, 1)});
  }
  const Quaternionf a = RandomRotation(), b = RandomRotation();
  // The end points and the middle of a single pair, which random values of t would hardly ever hit
  // exactly.
  for (float t : {0.0f, 1.0f, 0.5f}) cases.push_back({a, b, t});
  std::string input;
  for (const Case& c : cases) {
    input += "SL";
    Put(input, c.a);
    Put(input, c.b);
    Put(input, c.t);
    input += "\n";
  }
  // Numbers 0 to 3 of each line are scipy's slerp and 4 to 7 the normalised chord, computed after
  // turning b to a's side.
  const auto expected = Reference(input, cases.size(), 8);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Quaternionf s = QuaternionSlerp(cases[i].a, cases[i].b, cases[i].t);
    // The absolute value matters because a flipped b has a dot product near -1 but is still a
    // close rotation.
    if (std::fabs(Dot(cases[i].a, cases[i].b)) < 0.95f) {
      EXPECT_LT(RotationDistance(s, expected[i].data()), 2e-6) << "case " << i;
    } else {
      // Near each other the interpolation is the normalised chord, a few thousandths off the arc.
      EXPECT_LT(RotationDistance(s, expected[i].data()), 5e-3) << "case " << i;
      // Compared with sign, unlike the arc. The script negates b and never a, so the expected
      // value lies on a's side and our result must carry the same sign.
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(s[k], expected[i][4 + k], 1e-6) << "case " << i;
    }
    // Always on the hemisphere of a: the shorter way round.
    EXPECT_GE(Dot(s, cases[i].a), 0.0f) << "case " << i;
  }
}

TEST(QuaternionSlerp, NegatedEndIsTheSameRotation) {
  const Quaternionf a = Normalize(Quaternionf(0.1f, -0.7f, 0.3f, 0.5f));
  for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    // The dot product is -1, so the end is flipped back onto a and every t has to return a.
    // Without the flip, t = 0.5 would blend a and -a into a zero quaternion, which can't be
    // normalised.
    const Quaternionf s = QuaternionSlerp(a, -a, t);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(s[k], a[k], 1e-7) << "t " << t;
  }
}

TEST_F(RotationReference, LookRotationQuaternionTurnsForwardOntoTheView) {
  // The last view points almost straight down, only 0.001 off the line of up, and must still
  // succeed. A view exactly along up is among the refused inputs at the end.
  std::vector<std::pair<Vector3f, Vector3f>> cases = {{{0, 0, 1}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}},
                                                      {{0, -1, 0.001f}, {0, 1, 0}}};
  for (int i = 0; i < 40; ++i) cases.push_back({RandomVector(4), RandomVector(4)});
  std::vector<Quaternionf> rotations;
  std::string input;
  for (const auto& c : cases) {
    Quaternionf q;
    // A refused input leaves nothing meaningful to send to the script, so the test stops here
    // instead of carrying on.
    ASSERT_TRUE(LookRotationToQuaternion(c.first, c.second, q));
    rotations.push_back(q);
    input += "QV";
    Put(input, q);
    Put(input, Vector3f(0, 0, 1));
    input += "\nQV";
    Put(input, q);
    Put(input, Vector3f(0, 1, 0));
    input += "\n";
  }
  const auto expected = Reference(input, cases.size() * 2, 3);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Vector3f view = Normalize(cases[i].first), up = cases[i].second;
    const Vector3f forward(expected[2 * i].data()[0], expected[2 * i][1], expected[2 * i][2]);
    const Vector3f rotatedUp(expected[2 * i + 1][0], expected[2 * i + 1][1], expected[2 * i + 1][2]);
    EXPECT_NEAR(Dot(forward, view), 1.0f, 2e-5) << "case " << i;
    // The rotated up vector must lie in the plane of view and up, which leaves two opposite
    // directions. The next check picks the one on up's side; without it an upside-down result
    // would pass.
    EXPECT_NEAR(Dot(rotatedUp, Normalize(Cross(view, up))), 0.0f, 2e-5) << "case " << i;
    EXPECT_GT(Dot(rotatedUp, up), 0.0f) << "case " << i;
  }

  // These components are recognisable and not of unit length. A zero view, or one parallel to up,
  // must return false and leave the output argument unwritten.
  Quaternionf untouched(1, 2, 3, 4);
  EXPECT_FALSE(LookRotationToQuaternion({0, 0, 0}, {0, 1, 0}, untouched));
  EXPECT_FALSE(LookRotationToQuaternion({0, 2, 0}, {0, 1, 0}, untouched));
  EXPECT_EQ(untouched, Quaternionf(1, 2, 3, 4));
}

// --- Vectors -------------------------------------------------------------------------------------

TEST(VectorFunctions, OrthoNormalVectorFastIsAUnitPerpendicular) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> u(-1, 1);
  // The axis vectors catch a perpendicular built from a fixed pair of components: (-y, x, 0), for
  // example, has zero length for both (0, 0, 1) and (0, 0, -1).
  std::vector<Vector3f> cases = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0.70710677f, 0.70710677f}};
  for (int i = 0; i < 200; ++i) cases.push_back(Normalize(Vector3f(u(random), u(random), u(random))));
  for (const Vector3f& n : cases) {
    const Vector3f p = OrthoNormalVectorFast(n);
    EXPECT_NEAR(Magnitude(p), 1.0f, 1e-6);
    EXPECT_NEAR(Dot(p, n), 0.0f, 1e-6);
  }
}

TEST(VectorFunctions, OrthoNormalizeBuildsAFrameInThePlaneOfBoth) {
  std::mt19937 random(4);
  std::uniform_real_distribution<float> u(-10, 10);
  for (int i = 0; i < 200; ++i) {
    // The originals are kept because OrthoNormalize overwrites both of its arguments, and the
    // checks need the input directions.
    const Vector3f n0(u(random), u(random), u(random)), t0(u(random), u(random), u(random));
    Vector3f n = n0, t = t0;
    OrthoNormalize(n, t);
    EXPECT_NEAR(Magnitude(n), 1.0f, 1e-6);
    EXPECT_NEAR(Magnitude(t), 1.0f, 1e-6);
    EXPECT_NEAR(Dot(n, t), 0.0f, 1e-5);
    // The normal keeps its direction and only the tangent is bent to be perpendicular, so swapping
    // the arguments gives a different frame.
    EXPECT_NEAR(Dot(n, Normalize(n0)), 1.0f, 1e-6);
    // Same plane and same side of the normal as the original tangent.
    EXPECT_NEAR(Dot(Normalize(Cross(n0, t0)), Cross(n, t)), 1.0f, 1e-4);
  }

  struct Case {
    Vector3f normal, tangent, expectedNormal;
  };
  // A zero normal becomes +x, and a tangent parallel to the normal is replaced by some
  // perpendicular. The last row needs both at once: its normal falls back to +x, and the tangent
  // (5, 0, 0) is then parallel to it. The replacement's direction is left open, so only its length
  // and right angle are checked.
  const Case degenerate[] = {
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}},         {{0.5e-5f, 0, 0}, {0, 0, 2}, {1, 0, 0}},
      {{0, 0, 3}, {0, 0, -7}, {0, 0, 1}},        {{0, 2, 0}, {0, 4, 0}, {0, 1, 0}},
      {{0, 0, 0}, {5, 0, 0}, {1, 0, 0}},
  };
  for (const Case& c : degenerate) {
    Vector3f n = c.normal, t = c.tangent;
    OrthoNormalize(n, t);
    EXPECT_EQ(n, c.expectedNormal);
    EXPECT_NEAR(Magnitude(t), 1.0f, 1e-6);
    EXPECT_NEAR(Dot(n, t), 0.0f, 1e-6);
  }
}

TEST_F(RotationReference, Vector3SlerpMatchesGeometricSlerp) {
  struct Case {
    Vector3f a, b;
    float t;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 80; ++i) cases.push_back({RandomVector(5), RandomVector(5), Uniform(0, 1)});
  // A case that can be worked by hand: halfway between the directions is (0.7071, 0.7071, 0) and
  // halfway between the lengths 1 and 3 is 2, giving (1.4142, 1.4142, 0).
  cases.push_back({{1, 0, 0}, {0, 3, 0}, 0.5f});
  std::string input;
  for (const Case& c : cases) {
    input += "VS";
    Put(input, c.a);
    Put(input, c.b);
    Put(input, c.t);
    input += "\n";
  }
  const auto expected = Reference(input, cases.size(), 3);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Vector3f s = Vector3Slerp(cases[i].a, cases[i].b, cases[i].t);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s[k], expected[i][k], 1e-5 * 5) << "case " << i;
  }
}

TEST(VectorFunctions, Vector3SlerpSpecialCases) {
  // Opposite: half a turn scaled by t about some perpendicular, the length interpolated.
  const Vector3f a(0, 0, 2), b(0, 0, -4);
  for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
    const Vector3f s = Vector3Slerp(a, b, t);
    EXPECT_NEAR(Magnitude(s), 2.0f + 2.0f * t, 1e-5) << t;
    // Since a points along +z, the angle from a is the arccosine of z over the length. At t = 0.25
    // that is 45 degrees, with a length of 2.5. The clamp stops a ratio rounded just past one from
    // giving NaN.
    EXPECT_NEAR(std::acos(std::fmax(-1.0f, std::fmin(1.0f, s.z / Magnitude(s)))), t * kPi, 1e-3) << t;
  }
  // Parallel and tiny vectors interpolate linearly.
  struct Case {
    Vector3f a, b, expected;
  };
  // The second row tells the two methods apart: a straight blend gives (0, 0.45e-5, 2), while
  // following the arc would give about (0, 1.41, 1.41).
  const Case linear[] = {{{1, 0, 0}, {3, 0, 0}, {2, 0, 0}},
                         {{0, 0.9e-5f, 0}, {0, 0, 4}, {0, 0.45e-5f, 2}},
                         {{0, 0, 0}, {0, 2, 0}, {0, 1, 0}}};
  for (const Case& c : linear) {
    const Vector3f s = Vector3Slerp(c.a, c.b, 0.5f);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(s[k], c.expected[k]);
  }
}

TEST(VectorFunctions, NormalizeRobustTable) {
  struct Case {
    Vector3f v, expected;
    float inverseLength;
  };
  // Small components are dropped one by one: in the second row x becomes exactly zero, so the
  // length is exactly 3. When all three are dropped, the result is +y with an inverse length of 0.
  // In the last row the square of 3e30 would overflow a float, so the vector has to be scaled down
  // before its length is taken.
  const Case cases[] = {
      {{0, 0, 0}, {0, 1, 0}, 0},
      {{0.000005f, 3, 0}, {0, 1, 0}, 1.0f / 3},
      {{-2, 0, 0}, {-1, 0, 0}, 0.5f},
      {{1e-5f, -1e-5f, 1e-5f}, {0, 1, 0}, 0},  // at the threshold counts as zero
      {{0, 0, -0.25f}, {0, 0, -1}, 4},
      {{3, -4, 0}, {0.6f, -0.8f, 0}, 0.2f},
      {{-4, 3, 0}, {-0.8f, 0.6f, 0}, 0.2f},
      {{0, 0, -3e30f}, {0, 0, -1}, 1.0f / 3e30f},
  };
  for (const Case& c : cases) {
    // No row expects an inverse length of -1, so an output that was never written is caught.
    float scale = -1, largest = -1, inverse = -1;
    const Vector3f n = NormalizeRobust(c.v, scale, largest);
    const Vector3f m = NormalizeRobustWithInverseLength(c.v, inverse);
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(n[k], c.expected[k]) << c.v.x << " " << c.v.y << " " << c.v.z;
      EXPECT_EQ(m[k], n[k]);
    }
    EXPECT_FLOAT_EQ(inverse, c.inverseLength);
  }
  float scale, largest;
  // For zero input the scale is 0 and the largest component is reported as 1, so scale divided by
  // largest gives the inverse length 0 without dividing by zero.
  NormalizeRobust({0, 0, 0}, scale, largest);
  EXPECT_EQ(scale, 0.0f);
  EXPECT_EQ(largest, 1.0f);
  // Dividing by the largest magnitude, 8, gives (0.125, -1, 0.5), whose length is 9/8, so the
  // scale is 8/9. Scale over largest is then 1/9, the inverse of the true length 9.
  NormalizeRobust({1, -8, 4}, scale, largest);
  EXPECT_EQ(largest, 8.0f);
  EXPECT_FLOAT_EQ(scale, 8.0f / 9.0f);
}

TEST_F(RotationReference, NormalizeRobustMatchesNumpyFromTinyToHuge) {
  std::vector<Vector3f> cases;
  for (float magnitude : {1e-3f, 1.0f, 1e3f, 1e25f, 1e37f}) {
    for (int i = 0; i < 20; ++i) {
      // Components nearer zero than 0.05 are raised to 0.05. At the smallest magnitude, 1e-3, that
      // keeps them at 5e-5 or more, above the 1e-5 limit under which they would be dropped, which
      // numpy doesn't do.
      Vector3f v = RandomVector(1);
      for (int k = 0; k < 3; ++k)
        if (std::fabs(v[k]) < 0.05f) v[k] = 0.05f;
      cases.push_back(v * magnitude);
    }
  }
  const std::string input = math_reference::TaggedLines("NR", cases);
  const auto expected = Reference(input, cases.size(), 4);
  for (size_t i = 0; i < cases.size(); ++i) {
    float inverse;
    const Vector3f n = NormalizeRobustWithInverseLength(cases[i], inverse);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(n[k], expected[i][k], 2e-7) << "case " << i;
    // The tolerance is relative because the inverse lengths run from around 1e3 down to around
    // 1e-37, where a fixed tolerance would accept anything, even zero.
    EXPECT_NEAR(inverse, expected[i][3], 1e-6 * expected[i][3]) << "case " << i;
  }
}

}  // namespace
