// Triangle area and the two-sided ray/triangle test, with random rays checked against a Moller-Trumbore
// written in Python from the published description.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Geometry/GeometryTestSupport.h"
#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Utilities/PythonReference.h"

using namespace geometry_test;

// Both windings must give the same area, so the result is unsigned. The second row has legs of 3
// and 4 in the plane x = 1, giving 3 * 4 / 2 = 6, which a formula that used only x and y would
// miss. The last row has base 2 and height 5, giving 5.
TEST(Intersection, TriangleArea3D) {
  struct Case {
    Vector3f a, b, c;
    float area;
  } cases[] = {
      {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}, 6.0f},
      {{1, 1, 1}, {1, 1, 4}, {1, 5, 1}, 6.0f},      // the same triangle in another plane
      {{0, 0, 0}, {0, 4, 0}, {3, 0, 0}, 6.0f},      // either winding
      {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, 0.0f},      // collinear
      {{0, 0, 0}, {2, 0, 0}, {1, 0, 5}, 5.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(TriangleArea3D(c.a, c.b, c.c), c.area) << F(c.a);
}

TEST(Intersection, RayTriangleCases) {
  const Vector3f a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
  struct Case {
    const char* name;
    Ray ray;
    bool hit;
    // Measured in lengths of the direction vector, which need not be a unit vector: from z = -2
    // along (0, 0, 2) the triangle at z = 0 is reached at t = 1, not 2. Ignored on rows that miss.
    float t;
  } cases[] = {
      {"from the front", Ray({0.5f, 0.5f, 3}, {0, 0, -1}), true, 3.0f},
      {"from the back", Ray({0.5f, 0.5f, -2}, {0, 0, 2}), true, 1.0f},
      {"on an edge", Ray({1, 0, 1}, {0, 0, -1}), true, 1.0f},
      {"on the hypotenuse", Ray({1, 1, 1}, {0, 0, -1}), true, 1.0f},
      {"at a corner", Ray({0, 2, 1}, {0, 0, -1}), true, 1.0f},
      {"outside past the hypotenuse", Ray({1.1f, 1, 1}, {0, 0, -1}), false, 0},
      {"outside on -x", Ray({-0.1f, 0.5f, 1}, {0, 0, -1}), false, 0},
      {"hit behind the origin", Ray({0.5f, 0.5f, 3}, {0, 0, 1}), false, 0},
      {"origin on the triangle", Ray({0.5f, 0.5f, 0}, {0, 0, 1}), true, 0.0f},
      {"parallel in its plane", Ray({-1, 0.5f, 0}, {1, 0, 0}), false, 0},
  };
  for (const Case& k : cases) {
    // A value no row expects, so the check below can tell that a miss leaves t unwritten.
    float t = -42.0f;
    EXPECT_EQ(IntersectRayTriangle(k.ray, a, b, c, &t), k.hit) << k.name;
    // Leaving out the t argument must not change the verdict.
    EXPECT_EQ(IntersectRayTriangle(k.ray, a, b, c), k.hit) << k.name;
    EXPECT_FLOAT_EQ(t, k.hit ? k.t : -42.0f) << k.name;
  }
}

TEST(Intersection, RayTriangleMatchesPythonMollerTrumbore) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // Per line: origin, direction, three corners. Prints hit flag, u, v, t and det in double precision.
  const char* script = R"PY(
import sys
def sub(a, b): return [a[i] - b[i] for i in range(3)]
def dot(a, b): return sum(a[i] * b[i] for i in range(3))
def cross(a, b): return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    orig, d, v0, v1, v2 = (v[i:i + 3] for i in range(0, 15, 3))
    edge1, edge2 = sub(v1, v0), sub(v2, v0)
    pvec = cross(d, edge2)
    det = dot(edge1, pvec)
    if det == 0:
        print('0 0 0 0 0'); continue
    tvec = sub(orig, v0)
    u = dot(tvec, pvec) / det
    qvec = cross(tvec, edge1)
    w = dot(d, qvec) / det
    t = dot(edge2, qvec) / det
    hit = abs(det) >= 1e-6 and 0 <= u <= 1 and w >= 0 and u + w <= 1 and t >= 0
    print(int(hit), repr(u), repr(w), repr(t), repr(det))
)PY";
  Random rnd(1305);
  struct Input {
    Ray ray;
    Vector3f a, b, c;
  };
  std::vector<Input> inputs;
  std::string text;
  for (int i = 0; i < 5000; ++i) {
    Input in;
    in.a = rnd.Vector(-3, 3);
    in.b = rnd.Vector(-3, 3);
    in.c = rnd.Vector(-3, 3);
    const Vector3f origin = rnd.Vector(-6, 6);
    // Aim near the triangle so that hits, misses and hits behind the origin all occur.
    const Vector3f target = (in.a + in.b + in.c) / 3.0f + rnd.Vector(-1.5f, 1.5f);
    // The ray reaches its target at one over this scale, so at t between 0.5 and 5. Without the
    // scale a t measured in the wrong unit could go unnoticed.
    Vector3f direction = (target - origin) * rnd.Uniform(0.2f, 2.0f);
    // Every fourth ray points away from its target, which supplies the hits behind the origin.
    if (i % 4 == 3) direction = -direction;
    in.ray = Ray(origin, direction);
    inputs.push_back(in);
    // Fifteen numbers in the order the script slices them, three at a time. F prints nine
    // significant digits, so Python starts from exactly the same floats.
    text += F(origin) + " " + F(direction) + " " + F(in.a) + " " + F(in.b) + " " + F(in.c) + "\n";
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, text, &lines));
  ASSERT_EQ(lines.size(), inputs.size());
  int hits = 0, misses = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::vector<double> r = Numbers(lines[i]);
    ASSERT_EQ(r.size(), 5u);
    const double u = r[1], v = r[2], t = r[3], det = r[4];
    const double margin = 1e-4;
    // Float and double arithmetic may fall on different sides of a limit, so cases close to one
    // are skipped. The det band also covers the script's 1e-6 cutoff and the all-zero line it
    // prints when det is 0.
    const bool nearBoundary = std::fabs(det) < 1e-3 || std::fabs(u) < margin || std::fabs(1 - u) < margin ||
                              std::fabs(v) < margin || std::fabs(1 - u - v) < margin || std::fabs(t) < margin;
    if (nearBoundary) continue;
    const Input& in = inputs[i];
    float actualT = -1.0f;
    const bool hit = IntersectRayTriangle(in.ray, in.a, in.b, in.c, &actualT);
    EXPECT_EQ(hit, r[0] != 0) << "case " << i;
    if (hit && r[0] != 0) {
      // The tolerance is absolute near zero and grows with t: at t = 4 it is 5e-4.
      EXPECT_NEAR(actualT, t, 1e-4 * (1 + std::fabs(t))) << "case " << i;
    }
    (hit ? hits : misses) += 1;
  }
  // Keeps the test from passing on a lopsided sample; skipped cases count towards neither total.
  EXPECT_GT(hits, 500);
  EXPECT_GT(misses, 500);
}
