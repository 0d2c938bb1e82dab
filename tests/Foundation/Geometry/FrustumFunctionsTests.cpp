// Frustum corners (against closed-form inverse projections and numpy inverses of random ones), slices,
// bounding spheres and circumspheres (against numpy's linear solve), light pyramids, clipped screen bounds
// and the extruded clipped frustum.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Geometry/GeometryTestSupport.h"
#include "Runtime/Foundation/Geometry/FrustumFunctions.h"
#include "Utilities/PythonReference.h"

using namespace geometry_test;

namespace {

// Compares frustum helpers with projections inverted by hand, with numpy, and with small shapes
// whose answers can be worked out on paper. Eight-corner arrays hold the near face in 0 to 3 and
// the far face in 4 to 7, each in ring order, and the slice, sphere and extrusion tests depend on
// that layout. The Python tests match replies to cases by position, so they assert the number of
// lines before indexing. Further down, polygons travel as one flat vertex array plus a vertex
// count for each polygon.
struct Box3 {
  float l, r, b, t, n, f;
};

// Inverses of the right-handed projections (camera looking down -z, clip z from -1 to 1), derived by hand.
Matrix4x4f InversePerspective(const Box3& v) {
  // Starts from all zeros, so entries not set below stay zero. Near and far are positive
  // distances, while the view space points they describe have negative z.
  Matrix4x4f m{};
  m.Get(0, 0) = (v.r - v.l) / (2 * v.n);
  m.Get(0, 3) = (v.r + v.l) / (2 * v.n);
  m.Get(1, 1) = (v.t - v.b) / (2 * v.n);
  m.Get(1, 3) = (v.t + v.b) / (2 * v.n);
  m.Get(2, 3) = -1;
  // The bottom row makes w equal 1 / n at clip z = -1 and 1 / f at clip z = 1. Since z is always
  // -1 before the divide, the faces land at -n and -f, and x at the right edge becomes r on the
  // near face and r * f / n on the far one.
  m.Get(3, 2) = -(v.f - v.n) / (2 * v.f * v.n);
  m.Get(3, 3) = (v.f + v.n) / (2 * v.f * v.n);
  return m;
}

Matrix4x4f InverseOrthographic(const Box3& v) {
  Matrix4x4f m{};
  m.Get(0, 0) = (v.r - v.l) / 2;
  m.Get(0, 3) = (v.r + v.l) / 2;
  m.Get(1, 1) = (v.t - v.b) / 2;
  m.Get(1, 3) = (v.t + v.b) / 2;
  // Here w stays 1 and depth is linear: clip z = -1 gives (f - n) / 2 - (f + n) / 2 = -n, and clip
  // z = 1 gives -f.
  m.Get(2, 2) = -(v.f - v.n) / 2;
  m.Get(2, 3) = -(v.f + v.n) / 2;
  m.Get(3, 3) = 1;
  return m;
}

void ExpectNearV(const Vector3f& actual, const Vector3f& expected, float tolerance, const std::string& context) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << context << " axis " << i;
}

}  // namespace

TEST(FrustumFunctions, CornersOfOffCentrePerspectiveAndOrthographic) {
  // The sides are deliberately uneven, so swapping left with right or bottom with top, or losing
  // the centre offset, moves a corner visibly.
  const Box3 v{-0.3f, 0.5f, -0.2f, 0.4f, 1.0f, 10.0f};
  // The far face of the perspective case is the near face scaled by f / n = 10, so the right edge
  // goes from 0.5 to 5. The orthographic case does not scale.
  const float k = v.f / v.n;
  struct Case {
    const char* name;
    Matrix4x4f m;
    Vector3f expected[8];
  } cases[] = {
      {"perspective",
       InversePerspective(v),
       {{v.l, v.b, -v.n}, {v.r, v.b, -v.n}, {v.r, v.t, -v.n}, {v.l, v.t, -v.n},
        {v.l * k, v.b * k, -v.f}, {v.r * k, v.b * k, -v.f}, {v.r * k, v.t * k, -v.f}, {v.l * k, v.t * k, -v.f}}},
      {"orthographic",
       InverseOrthographic(v),
       {{v.l, v.b, -v.n}, {v.r, v.b, -v.n}, {v.r, v.t, -v.n}, {v.l, v.t, -v.n},
        {v.l, v.b, -v.f}, {v.r, v.b, -v.f}, {v.r, v.t, -v.f}, {v.l, v.t, -v.f}}},
  };
  for (const Case& c : cases) {
    Vector3f corners[8];
    CalculateFrustumCorners(c.m, corners);
    for (int i = 0; i < 8; ++i) ExpectNearV(corners[i], c.expected[i], 1e-5f, std::string(c.name) + " corner " + std::to_string(i));
  }
}

TEST(FrustumFunctions, CornerWithWNearZeroIsAtOrigin) {
  struct Case {
    const char* name;
    // Row 3 of the matrix alone decides w. The first row gives w = 0.5z + 0.5, which is 0 on the
    // near face and 1 on the far face, so only the near corners collapse to the origin.
    Vector4f bottomRow;
    bool nearAtOrigin, farAtOrigin;
  } cases[] = {
      {"w zero on the near face", {0, 0, 0.5f, 0.5f}, true, false},
      {"w 5e-8 everywhere", {0, 0, 0, 5e-8f}, true, true},
      {"w -1e-7 everywhere", {0, 0, 0, -1e-7f}, true, true},
      {"w 2e-7 everywhere", {0, 0, 0, 2e-7f}, false, false},
  };
  for (const Case& c : cases) {
    Matrix4x4f m = Matrix4x4f::identity;
    // The rest is the identity, so x, y and z pass through and w is the only thing that varies. At
    // w = 2e-7 the divide must still happen, giving large but finite corners of about 5e6; the row
    // with -1e-7 shows that the size of w counts, not its sign.
    for (int col = 0; col < 4; ++col) m.Get(3, col) = c.bottomRow[col];
    Vector3f corners[8];
    CalculateFrustumCorners(m, corners);
    for (int i = 0; i < 8; ++i) {
      const bool atOrigin = i < 4 ? c.nearAtOrigin : c.farAtOrigin;
      if (atOrigin) {
        EXPECT_EQ(corners[i], Vector3f(0, 0, 0)) << c.name << " corner " << i;
      } else {
        EXPECT_NE(corners[i], Vector3f(0, 0, 0)) << c.name << " corner " << i;
        EXPECT_TRUE(std::isfinite(corners[i].x)) << c.name << " corner " << i;
      }
    }
  }
}

TEST(FrustumFunctions, CornersMatchNumpyInverseOfRandomViewProjections) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // "seed": line 1 the inverse view-projection (row-major, rounded to float32), line 2 its eight world
  // corners (ring order, near first) computed from that rounded matrix in double precision.
  const char* script = R"PY(
import sys, itertools
import numpy as np
from scipy.spatial.transform import Rotation
for line in sys.stdin:
    rng = np.random.default_rng(int(line))
    n = rng.uniform(0.1, 2.0); f = n * rng.uniform(5, 100)
    hw, hh = rng.uniform(0.2, 1.5, 2) * (n if rng.uniform() < 0.7 else 10)
    sx, sy = rng.uniform(-0.8, 0.8, 2) * [hw, hh]
    l, r, b, t = sx - hw, sx + hw, sy - hh, sy + hh
    if hw < 5 * n:
        proj = np.array([[2 * n / (r - l), 0, (r + l) / (r - l), 0], [0, 2 * n / (t - b), (t + b) / (t - b), 0],
                         [0, 0, -(f + n) / (f - n), -2 * f * n / (f - n)], [0, 0, -1, 0]])
    else:
        proj = np.array([[2 / (r - l), 0, 0, -(r + l) / (r - l)], [0, 2 / (t - b), 0, -(t + b) / (t - b)],
                         [0, 0, -2 / (f - n), -(f + n) / (f - n)], [0, 0, 0, 1]])
    rot = Rotation.random(random_state=rng).as_matrix(); pos = rng.uniform(-20, 20, 3)
    view = np.eye(4); view[:3, :3] = rot.T; view[:3, 3] = -rot.T @ pos
    inv = np.linalg.inv(proj @ view).astype(np.float32).astype(np.float64)
    ring = [(-1, -1), (1, -1), (1, 1), (-1, 1)]
    out = []
    for z in (-1, 1):
        for x, y in ring:
            h = inv @ np.array([x, y, z, 1.0]); out.extend(h[:3] / h[3])
    print(' '.join(repr(float(x)) for x in inv.ravel()))
    print(' '.join(repr(float(x)) for x in out))
)PY";
  std::string text;
  const int kCount = 300;
  // Each case is one seed, so a failing case number i can be rerun alone with seed 9100 + i.
  for (int i = 0; i < kCount; ++i) text += std::to_string(9100 + i) + "\n";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, text, &lines));
  // Two lines per seed: the matrix at 2 * i and its corners at 2 * i + 1.
  ASSERT_EQ(lines.size(), 2u * kCount);
  for (int i = 0; i < kCount; ++i) {
    const std::vector<double> m = Numbers(lines[2 * i]);
    const std::vector<double> expected = Numbers(lines[2 * i + 1]);
    ASSERT_EQ(m.size(), 16u);
    ASSERT_EQ(expected.size(), 24u);
    Vector3f corners[8];
    CalculateFrustumCorners(MatrixFromRowMajor(m.data()), corners);
    for (int k = 0; k < 8; ++k)
      for (int a = 0; a < 3; ++a) {
        const double e = expected[k * 3 + a];
        // The allowance grows with the coordinate but never drops to zero: 0.002 at e = 0, and
        // 0.02 at e = 90.
        EXPECT_NEAR(corners[k][a], e, 2e-4 * (10 + std::fabs(e))) << "case " << i << " corner " << k;
      }
  }
}

TEST(FrustumFunctions, InterpolateFrustumCornersTakesTheSlice) {
  Vector3f corners[8];
  for (int i = 0; i < 4; ++i) {
    corners[i] = Vector3f(static_cast<float>(i), 0, 0);                // near face at z = 0
    corners[i + 4] = Vector3f(static_cast<float>(3 * i), 8, 4);        // far face at z = 4
  }
  Vector3f out[8];
  // The fractions run along each edge from near corner i to far corner i + 4. Edge i goes from (i,
  // 0, 0) to (3i, 8, 4), so a quarter of the way is (1.5i, 2, 1) and half way is (2i, 4, 2).
  InterpolateFrustumCorners(corners, out, 0.25f, 0.5f);
  for (int i = 0; i < 4; ++i) {
    ExpectNearV(out[i], Vector3f(i * 1.5f, 2, 1), 1e-6f, "near " + std::to_string(i));
    ExpectNearV(out[i + 4], Vector3f(i * 2.0f, 4, 2), 1e-6f, "far " + std::to_string(i));
  }
  // In place, the full range is the frustum itself.
  Vector3f same[8];
  std::copy(corners, corners + 8, same);
  // Input and output are the same array here, which the function has to allow. With fractions 0
  // and 1 the corners must come back exactly, not just nearly.
  InterpolateFrustumCorners(same, same, 0.0f, 1.0f);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(same[i], corners[i]) << i;
}

TEST(FrustumFunctions, BoundingSphereBranches) {
  // Shallow slice with a wide far face: the far diagonal's sphere holds the near corners.
  Vector3f wideFar[8] = {{-0.5f, -0.5f, -9.5f}, {0.5f, -0.5f, -9.5f}, {0.5f, 0.5f, -9.5f}, {-0.5f, 0.5f, -9.5f},
                         {-5, -5, -10},         {5, -5, -10},         {5, 5, -10},         {-5, 5, -10}};
  // Near edge long, far face small: the sphere on near corners 0 and 3 holds far corners 5 and 7.
  Vector3f longNear[8] = {{0, -5, 0}, {0.1f, -5, 0}, {0.1f, 5, 0}, {0, 5, 0},
                          {0, -1, 1}, {1, -1, 1},    {1, 1, 1},    {0, 1, 1}};
  Vector3f center;
  float radius;
  // The far face is 10 by 10, so half its diagonal is sqrt(200) / 2 = sqrt(50), about 7.07. A near
  // corner is only about 0.87 from the far centre, so that sphere is enough.
  CalculateFrustumBoundingSphere(wideFar, center, radius);
  ExpectNearV(center, Vector3f(0, 0, -10), 1e-6f, "wide far");
  EXPECT_FLOAT_EQ(radius, std::sqrt(50.0f));
  // Near corners 0 and 3 are 10 apart, giving centre (0, 0, 0) and radius 5. Far corner 5 at (1,
  // -1, 1) is only sqrt(3) away and fits inside.
  CalculateFrustumBoundingSphere(longNear, center, radius);
  ExpectNearV(center, Vector3f(0, 0, 0), 1e-6f, "long near");
  EXPECT_FLOAT_EQ(radius, 5.0f);

  // A deep perspective frustum needs the circumsphere of corners 0, 3, 5 and 7.
  Vector3f deep[8];
  CalculateFrustumCorners(InversePerspective({-0.3f, 0.5f, -0.2f, 0.4f, 1.0f, 10.0f}), deep);
  CalculateFrustumBoundingSphere(deep, center, radius);
  // Equal distances to these four corners identify the circumsphere without needing its centre in
  // advance.
  for (int i : {0, 3, 5, 7}) EXPECT_NEAR(Magnitude(deep[i] - center), radius, 1e-3f * radius) << i;
  // Corners 5 and 7 are opposite on the far face, 10 apart in this frustum. A radius above 5 shows
  // that the sphere of the far diagonal was not used; the near corners lie well outside it.
  EXPECT_GT(radius, 0.5f * Magnitude(deep[5] - deep[7]));
}

TEST(FrustumFunctions, CircumsphereMatchesNumpyLinearSolve) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // Four points; prints the centre solved from 2 (p_i - p_0) . c = |p_i|^2 - |p_0|^2, and the radius.
  const char* script = R"PY(
import sys
import numpy as np
for line in sys.stdin:
    p = np.array([float(x) for x in line.split()]).reshape(4, 3)
    a = 2 * (p[1:] - p[0]); rhs = (p[1:] ** 2).sum(axis=1) - (p[0] ** 2).sum()
    c = np.linalg.solve(a, rhs)
    print(' '.join(repr(float(x)) for x in list(c) + [np.linalg.norm(p[0] - c)]))
)PY";
  Random rnd(1306);
  std::vector<std::vector<Vector3f>> inputs;
  std::string text;
  while (inputs.size() < 1000) {
    std::vector<Vector3f> p;
    for (int k = 0; k < 4; ++k) p.push_back(rnd.Vector(-5, 5));
    const float volume = std::fabs(Dot(p[1] - p[0], Cross(p[2] - p[0], p[3] - p[0]))) / 6.0f;
    // Rejects nearly flat sets of points. Their circumcentre lies far away and swings widely with
    // small rounding errors, so a float result could not be held to the reference. The loop goes
    // on until 1000 usable sets exist.
    if (volume < 2.0f) continue;
    inputs.push_back(p);
    text += F(p[0]) + " " + F(p[1]) + " " + F(p[2]) + " " + F(p[3]) + "\n";
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, text, &lines));
  ASSERT_EQ(lines.size(), inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::vector<double> e = Numbers(lines[i]);
    Vector3f center;
    float radius;
    CalculateCircumsphere(inputs[i].data(), center, radius);
    // Scales with the reference radius in e[3], because the error of the centre grows with the
    // size of the sphere.
    const double tolerance = 1e-3 * (1 + e[3]);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(center[a], e[a], tolerance) << "case " << i;
    EXPECT_NEAR(radius, e[3], tolerance) << "case " << i;
  }
  // All four points have z = 1, so they do not determine a sphere. The function must report that
  // by leaving at least one of its results infinite or NaN, which a caller can test for.
  const Vector3f coplanar[4] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {3, 2, 1}};
  Vector3f center;
  float radius;
  CalculateCircumsphere(coplanar, center, radius);
  EXPECT_FALSE(std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(center.z) && std::isfinite(radius));
}

TEST(FrustumFunctions, PyramidPoints) {
  // Turned a quarter about z (x to y), then moved to (1, 2, 3).
  Matrix4x4f m = Matrix4x4f::identity;
  m.Get(0, 0) = 0;
  m.Get(0, 1) = -1;
  m.Get(1, 0) = 1;
  m.Get(1, 1) = 0;
  m.Get(0, 3) = 1;
  m.Get(1, 3) = 2;
  m.Get(2, 3) = 3;
  Vector3f points[5];
  // Before the matrix is applied, the apex is the origin and the base lies at z = 4 with corners 2
  // to each side of the axis. The base runs (-2, -2), (2, -2), (2, 2), (-2, 2). The turn sends (x,
  // y) to (-y, x), so the first base corner becomes (2, -2, 4) and, after the move, (3, 0, 7).
  CalculatePyramidPoints(m, 4.0f, 2.0f, points);
  const Vector3f expected[5] = {{1, 2, 3}, {3, 0, 7}, {3, 4, 7}, {-1, 4, 7}, {-1, 0, 7}};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(points[i], expected[i]) << i;
}

namespace {

// Builds the two arrays the clipping function takes. Vertices of all polygons follow one another,
// and only the counts tell where one ends, so both must grow together. A count is one byte, which
// limits a polygon to 255 vertices.
struct PolygonList {
  std::vector<Vector3f> vertices;
  std::vector<uint8_t> counts;
  void Add(std::initializer_list<Vector3f> polygon) {
    vertices.insert(vertices.end(), polygon);
    counts.push_back(static_cast<uint8_t>(polygon.size()));
  }
};

}  // namespace

TEST(FrustumFunctions, ClippedPolygonsScreenBounds) {
  // Projection of the frustum x, y in [-1, 1] at distance 1, far 10; the near plane keeps z <= -1.
  const Box3 v{-1, 1, -1, 1, 1, 10};
  Matrix4x4f proj{};
  proj.Get(0, 0) = 2 * v.n / (v.r - v.l);
  proj.Get(1, 1) = 2 * v.n / (v.t - v.b);
  proj.Get(2, 2) = -(v.f + v.n) / (v.f - v.n);
  proj.Get(2, 3) = -2 * v.f * v.n / (v.f - v.n);
  proj.Get(3, 2) = -1;
  // Keeps points where -z - 1 is not negative.
  const Plane nearPlane(0, 0, -1, -1);
  // The depth after projection and divide, used to state expected values: z = -1 gives -1, z = -2
  // gives 1/9, and z = -20 gives 10/9, beyond the far plane's 1.
  auto depth = [&](float z) { return (-(v.f + v.n) / (v.f - v.n) * z - 2 * v.f * v.n / (v.f - v.n)) / -z; };

  struct Case {
    const char* name;
    PolygonList polygons;
    Vector3f min, max;
  };
  std::vector<Case> cases;
  {
    Case c{"quad through the near plane", {}, {-0.5f, -0.5f, depth(-1)}, {0.5f, -0.25f, depth(-2)}};
    // The quad runs from z = -2 to z = 0 and is cut at z = -1. At the cut x stays at 0.5 and y at
    // -0.5, while at z = -2 both are halved, which gives y from -0.5 to -0.25. Without the cut the
    // vertices at z = 0 would be divided by zero.
    c.polygons.Add({{-0.5f, -0.5f, -2}, {0.5f, -0.5f, -2}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}});
    cases.push_back(c);
  }
  {
    // Off the screen sideways and beyond the far plane: x and y are limited, z is not.
    Case c{"wide and deep", {}, {-1, 0, depth(-2)}, {1, 1, depth(-20)}};
    // At z = -2 the x range projects to -5 to 5 and y to 0 to 5, so both reach the screen edge and
    // are limited to 1.
    c.polygons.Add({{-10, 0, -2}, {10, 0, -2}, {10, 10, -2}, {-10, 10, -2}});
    // Lies within the screen but past the far plane, so only the largest depth comes from it.
    c.polygons.Add({{-0.5f, 0.5f, -20}, {0.5f, 0.5f, -20}, {0, 1, -20}});
    // Wholly behind the near plane: adds nothing.
    c.polygons.Add({{-50, -50, 0.5f}, {50, -50, 0.5f}, {0, 50, 0.5f}});
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    MinMaxAABB bounds;
    // The bounds start empty for each case, because the function adds to the box it is given.
    CalculateClippedPolygonsScreenBounds(c.polygons.vertices.data(), c.polygons.counts.data(),
                                         static_cast<int>(c.polygons.counts.size()), nearPlane, proj, bounds);
    ExpectNearV(bounds.m_Min, c.min, 1e-5f, std::string(c.name) + " min");
    ExpectNearV(bounds.m_Max, c.max, 1e-5f, std::string(c.name) + " max");
  }

  // Grows the caller's box; with nothing in front of the plane the box is left as it was.
  MinMaxAABB bounds(Vector3f(-0.1f, -0.1f, 0.5f), Vector3f(0.2f, 0.2f, 0.6f));
  PolygonList behind;
  behind.Add({{-50, -50, 0.5f}, {50, -50, 0.5f}, {0, 50, 0.5f}});
  CalculateClippedPolygonsScreenBounds(behind.vertices.data(), behind.counts.data(), 1, nearPlane, proj, bounds);
  EXPECT_EQ(bounds.m_Min, Vector3f(-0.1f, -0.1f, 0.5f));
  EXPECT_EQ(bounds.m_Max, Vector3f(0.2f, 0.2f, 0.6f));
  MinMaxAABB empty;
  // With a count of zero neither array may be read, so null pointers are accepted and the box
  // stays empty.
  CalculateClippedPolygonsScreenBounds(nullptr, nullptr, 0, nearPlane, proj, empty);
  EXPECT_FALSE(empty.IsValid());
  EXPECT_EQ(empty.m_Min.z, kInf);
}

TEST(FrustumFunctions, ClippedPolygonsScreenBoundsStaysInItsStorage) {
  PolygonList many;
  for (int i = 0; i < 50; ++i) many.Add({{0, 0, -2}, {1, 0, -2}, {0, 1, -2}});  // 150 vertices, over 128
  // A lambda, so that both build variants below make the same call.
  auto run = [&] {
    MinMaxAABB bounds;
    CalculateClippedPolygonsScreenBounds(many.vertices.data(), many.counts.data(), 50, Plane(0, 0, -1, -1),
                                         Matrix4x4f::identity, bounds);
    return bounds;
  };
#ifdef NDEBUG
  // Without assertions the call has to return normally. All the triangles are the same, so the
  // bounds come out whole however many of them were used; the identity matrix leaves the
  // coordinates as they are.
  const MinMaxAABB bounds = run();
  EXPECT_EQ(bounds.m_Min, Vector3f(0, 0, -2));
  EXPECT_EQ(bounds.m_Max, Vector3f(1, 1, -2));
#else
  // With assertions on, the call must stop the process with a message containing this text.
  // EXPECT_DEATH runs it in a child process, so the other tests go on.
  EXPECT_DEATH(run(), "clipped vertices");
#endif
}

namespace {

// Uses the ring order of frustum corners, with the low z face in the place of the near one, so a
// cube can stand in for a frustum.
void CubeCorners(float lo, float hi, Vector3f corners[8]) {

  corners[0] = {lo, lo, lo};
  corners[1] = {hi, lo, lo};
  corners[2] = {hi, hi, lo};
  corners[3] = {lo, hi, lo};
  corners[4] = {lo, lo, hi};
  corners[5] = {hi, lo, hi};
  corners[6] = {hi, hi, hi};
  corners[7] = {lo, hi, hi};
}

bool Within(const Vector3f& p, const MinMaxAABB& box, float tolerance) {
  for (int a = 0; a < 3; ++a)
    if (p[a] < box.m_Min[a] - tolerance || p[a] > box.m_Max[a] + tolerance) return false;
  return true;
}

}  // namespace

TEST(FrustumFunctions, ExtrudeFrustumInsideTheBox) {
  Vector3f corners[8];
  CubeCorners(-1, 1, corners);
  const MinMaxAABB box(Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
  dynamic_array<Vector3f> out;
  // A marker already in the array: the function has to append and leave existing content alone.
  out.push_back(Vector3f(42, 42, 42));
  // Light shining down: the ray against it rises to the top of the box.
  ExtrudeClippedFrustumPoints(corners, Vector3f(0, -1, 0), box, out);
  // One marker plus six faces of four vertices, each written as a pair: the point, then the same
  // point moved against the light.
  ASSERT_EQ(out.size(), 1u + 6 * 4 * 2);
  EXPECT_EQ(out[0], Vector3f(42, 42, 42));
  int seen[8] = {};
  for (size_t i = 1; i < out.size(); i += 2) {
    const Vector3f& p = out[i];
    // Adds 1 on each match. A cube corner belongs to three faces, so each of the eight should be
    // counted three times.
    for (int k = 0; k < 8; ++k) seen[k] += p == corners[k];
    // The light points down, so the partner lies straight above at the top of the box, y = 10.
    EXPECT_EQ(out[i + 1], Vector3f(p.x, 10, p.z)) << i;
  }
  for (int k = 0; k < 8; ++k) EXPECT_EQ(seen[k], 3) << "corner " << k << " belongs to three faces";

  // An oblique light: every extruded point is on the box boundary, behind p against the light.
  const Vector3f direction = Normalize(Vector3f(-1, -2, 3));
  dynamic_array<Vector3f> oblique;
  ExtrudeClippedFrustumPoints(corners, direction, box, oblique);
  ASSERT_EQ(oblique.size(), 48u);
  for (size_t i = 0; i < oblique.size(); i += 2) {
    const Vector3f p = oblique[i], q = oblique[i + 1];
    const Vector3f along = q - p;
    // A zero cross product puts the step on the light's line, and the negative dot product below
    // fixes its sense as against the light.
    EXPECT_NEAR(Magnitude(Cross(along, direction)), 0.0f, 1e-3f) << i;
    EXPECT_LT(Dot(along, direction), 0.0f) << i;
    // Distance from q to the closest face plane. Taking absolute values works because the box is
    // symmetric around the origin.
    const float onFace = std::min({10 - std::fabs(q.x), 10 - std::fabs(q.y), 10 - std::fabs(q.z)});
    EXPECT_NEAR(onFace, 0.0f, 1e-4f) << i;
    EXPECT_TRUE(Within(q, box, 1e-4f)) << i;
  }
}

TEST(FrustumFunctions, ExtrudeFrustumClippedByTheBox) {
  Vector3f corners[8];
  CubeCorners(-1, 1, corners);
  const MinMaxAABB box(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
  const MinMaxAABB overlap(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
  dynamic_array<Vector3f> out;
  ExtrudeClippedFrustumPoints(corners, Vector3f(0, 0, -1), box, out);
  // No exact size is asked for, since clipping may add or repeat vertices. Instead the points must
  // come in pairs, stay within the overlap and together touch all of its corners.
  ASSERT_GT(out.size(), 0u);
  ASSERT_EQ(out.size() % 2, 0u);
  bool seen[8] = {};
  Vector3f overlapCorners[8];
  CubeCorners(0, 1, overlapCorners);
  for (size_t i = 0; i < out.size(); i += 2) {
    const Vector3f& p = out[i];
    EXPECT_TRUE(Within(p, overlap, 1e-5f)) << F(p);
    // Compares squared lengths, so 1e-10 means within 1e-5 of the corner.
    for (int k = 0; k < 8; ++k) seen[k] |= SqrMagnitude(p - overlapCorners[k]) < 1e-10f;
    // The light points to -z, so each point rises to the top of the clipping box at z = 2, not to
    // the top of the overlap at z = 1.
    ExpectNearV(out[i + 1], Vector3f(p.x, p.y, 2), 1e-5f, "extruded " + std::to_string(i));
  }
  for (int k = 0; k < 8; ++k) EXPECT_TRUE(seen[k]) << "corner " << k << " of the overlap";

  // Frustum and box apart: nothing is added.
  dynamic_array<Vector3f> none;
  ExtrudeClippedFrustumPoints(corners, Vector3f(0, 0, -1), MinMaxAABB(Vector3f(5, 5, 5), Vector3f(6, 6, 6)), none);
  EXPECT_EQ(none.size(), 0u);
}
