// Plane tests, packed plane sets and polygon clipping. Packed tests are checked against the scalar tests
// bit for bit and, with the scalar tests, against numpy on frustum planes that Python extracts from
// random off-centre view-projection matrices; clipping against a small Sutherland-Hodgman in Python.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Geometry/GeometryTestSupport.h"
#include "Runtime/Foundation/Geometry/PlaneFunctions.h"
#include "Utilities/PythonReference.h"

using namespace geometry_test;

namespace {

// "P count seed": a plane set, printed as count lines of a, b, c, d. The first six are the frustum planes
// of a random off-centre perspective view-projection (rows of the matrix added and subtracted, then
// normalised); further planes are random. "B n planes c e": the least of s(c) + |n| . e over the planes.
// "S n planes c r": the least of s(c) + r.
const char* kPlaneScript = R"PY(
import sys
import numpy as np
from scipy.spatial.transform import Rotation

def frustum_planes(rng):
    n = rng.uniform(0.1, 1.0); f = rng.uniform(5.0, 50.0)
    half_w = rng.uniform(0.2, 1.0) * n; half_h = rng.uniform(0.2, 1.0) * n
    sx = rng.uniform(-0.8, 0.8) * half_w; sy = rng.uniform(-0.8, 0.8) * half_h
    l, r, b, t = sx - half_w, sx + half_w, sy - half_h, sy + half_h
    proj = np.array([[2 * n / (r - l), 0, (r + l) / (r - l), 0],
                     [0, 2 * n / (t - b), (t + b) / (t - b), 0],
                     [0, 0, -(f + n) / (f - n), -2 * f * n / (f - n)],
                     [0, 0, -1, 0]])
    cam_rot = Rotation.random(random_state=rng).as_matrix()
    cam_pos = rng.uniform(-5, 5, 3)
    view = np.eye(4); view[:3, :3] = cam_rot.T; view[:3, 3] = -cam_rot.T @ cam_pos
    vp = proj @ view
    planes = []
    for axis in range(3):
        planes.append(vp[3] + vp[axis]); planes.append(vp[3] - vp[axis])
    return [p / np.linalg.norm(p[:3]) for p in planes], cam_pos

for line in sys.stdin:
    f = line.split()
    if f[0] == 'P':
        count, seed = int(f[1]), int(f[2])
        rng = np.random.default_rng(seed)
        planes, cam = frustum_planes(rng)
        while len(planes) < count:
            normal = rng.normal(size=3); normal /= np.linalg.norm(normal)
            point = cam + rng.uniform(-20, 20, 3)
            planes.append(np.concatenate([normal, [-normal @ point]]))
        for p in planes[:count]:
            print(' '.join(repr(float(x)) for x in p))
        continue
    v = np.array([float(x) for x in f[2:]]); n = int(f[1])
    planes = v[:4 * n].reshape(n, 4); rest = v[4 * n:]
    s = planes[:, :3] @ rest[:3] + planes[:, 3]
    if f[0] == 'B':
        reach = s + np.abs(planes[:, :3]) @ rest[3:6]
    else:
        reach = s + rest[3]
    print(repr(float(reach.min())))
)PY";

// EXPECT is used because gtest's ASSERT macros need a function returning void. After a failed run
// the caller still gets a list, possibly short, so callers must check its size before indexing.
std::vector<std::string> RunPlanes(const std::string& input) {
  std::vector<std::string> lines;
  EXPECT_TRUE(python_reference::Run(kPlaneScript, input, &lines));
  return lines;
}

// Runs every form of the box test on one plane set; they must agree.
bool AllBoxTestsAgree(const AABB& box, const std::vector<Plane>& planes, bool* result) {
  const int count = static_cast<int>(planes.size());
  const bool scalar = IntersectAABBPlaneBounds(box, planes.data(), count);
  bool agree = IntersectAABBPlanes(planes.data(), count, box) == scalar;
  // Shifting a 32-bit value by 32 is undefined, hence the limit. A count of 3 gives mask 7, and 0
  // gives an empty mask.
  if (count < 32) agree &= IntersectAABBPlaneBoundsMasked(box, planes.data(), (1u << count) - 1u) == scalar;
  // This form takes no count, so it can only be compared on sets of exactly six planes.
  if (count == 6) agree &= IntersectAABBFrustumFull(box, planes.data()) == scalar;
  // Padding adds at most three entries, so four spare ones are enough: 5 planes get 9 entries and
  // use 8. The spare entries also keep the storage non-empty for an empty set.
  std::vector<Vector4f> packed(planes.size() + 4);
  const int padded = PrepareOptimizedPlanes(planes.data(), count, packed.data());
  // The packed test takes the padded count returned by PrepareOptimizedPlanes, not the number of
  // source planes.
  agree &= IntersectAABBOptimizedPlanes(box, packed.data(), padded) == scalar;
  *result = scalar;
  return agree;
}

}  // namespace

// A box is culled when, for some plane, the centre's signed distance plus |n| . extent is
// negative. For the unit box and Plane(1, 0, 0, -1) that is -1 + 1 = 0, so touching is kept; with
// -1.0001 it is -0.0001 and the box goes.
TEST(PlaneFunctions, BoxAgainstPlanesCullsOnlyWhollyBehind) {
  const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
  // With a plane along y, the x term of |n| . extent is 0 * infinity, which is NaN in IEEE
  // arithmetic. The matching row still expects the box to be kept, although y alone reaches only
  // -5 + 1 = -4. Rewriting a comparison from "less than zero culls" to "at least zero keeps" would
  // flip such a case.
  const AABB infinite(Vector3f(0, 0, 0), Vector3f(kInf, 1, 1));
  struct Case {
    const char* name;
    AABB box;
    // The lengths matter to the packed form: one or three planes need padding inside one group of
    // four, while seven fill two groups, with the culling plane at index 6 in the second. No row
    // has six planes, so the full frustum form is exercised by the random sets further down.
    std::vector<Plane> planes;
    bool expected;
  } cases[] = {
      {"face exactly on the plane", unit, {Plane(1, 0, 0, -1)}, true},
      {"face exactly on a -y plane", unit, {Plane(0, -1, 0, -1)}, true},
      {"just behind", unit, {Plane(1, 0, 0, -1.0001f)}, false},
      {"straddling", unit, {Plane(0, 0.6f, 0.8f, 0.5f)}, true},
      {"in front", unit, {Plane(0, 0, 1, 5)}, true},
      {"behind the second of three", unit, {Plane(1, 0, 0, 3), Plane(0, 0, -1, -2), Plane(0, 1, 0, 3)}, false},
      {"behind the last of seven", unit,
       {Plane(1, 0, 0, 3), Plane(1, 0, 0, 3), Plane(1, 0, 0, 3), Plane(1, 0, 0, 3), Plane(1, 0, 0, 3),
        Plane(1, 0, 0, 3), Plane(0, 1, 0, -1.5f)},
       false},
      // Infinite extents are never culled, also by planes whose finite side the box lies behind.
      {"infinite extents, oblique plane", infinite, {Plane(0.6f, 0.8f, 0, -1e6f)}, true},
      {"infinite extents, plane along the infinite axis", infinite, {Plane(0, 1, 0, -5)}, true},
      {"no planes", unit, {}, true},
  };
  for (const Case& c : cases) {
    bool result = false;
    EXPECT_TRUE(AllBoxTestsAgree(c.box, c.planes, &result)) << c.name;
    EXPECT_EQ(result, c.expected) << c.name;
  }
  // With a zero or negative count there is nothing to cull the box, and the null pointer must not
  // be read.
  EXPECT_TRUE(IntersectAABBPlaneBounds(unit, nullptr, 0));
  EXPECT_TRUE(IntersectAABBPlaneBounds(unit, nullptr, -3));
  EXPECT_TRUE(IntersectAABBPlanes(nullptr, 0, unit));
}

// Bit i of the mask selects planes[i]. Mask 3 uses planes 0 and 1 and keeps the box, mask 4 uses
// only plane 2 and culls it, and 0x80000000 checks that the top bit is not lost.
TEST(PlaneFunctions, MaskedTestUsesOnlySetBits) {
  const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
  Plane planes[32];
  // The box reaches 10 + 1 = 11 here, while the two culling planes below leave it at -5 + 1 = -4,
  // so rounding plays no part in any verdict.
  for (Plane& p : planes) p = Plane(0, 0, 1, 10);  // all keep the box
  planes[2] = Plane(1, 0, 0, -5);                   // culls
  planes[31] = Plane(0, 1, 0, -5);                  // culls
  struct Case {
    uint32_t mask;
    bool expected;
  } cases[] = {{0u, true}, {1u, true}, {3u, true}, {4u, false}, {0x7fffffffu & ~4u, true},
               {0x80000000u, false}, {0xffffffffu & ~4u & ~0x80000000u, true}, {0xffffffffu, false}};
  for (const Case& c : cases) EXPECT_EQ(IntersectAABBPlaneBoundsMasked(unit, planes, c.mask), c.expected) << c.mask;
  // IntersectAABBPlanes covers exactly the first count planes.
  EXPECT_TRUE(IntersectAABBPlanes(planes, 2, unit));
  EXPECT_FALSE(IntersectAABBPlanes(planes, 3, unit));
  // Starting at index 3, 28 planes end at index 30, just short of the culling plane at 31; a count
  // of 29 takes it in.
  EXPECT_TRUE(IntersectAABBPlanes(planes + 3, 28, unit));
  EXPECT_FALSE(IntersectAABBPlanes(planes + 3, 29, unit));
  // Sets longer than a mask can name are still tested in full.
  Plane many[40];
  for (Plane& p : many) p = Plane(0, 0, 1, 10);
  // Index 38 lies beyond 32 bits, so a version that built one mask from the count would miss it.
  // 38 planes stop at index 37, and 39 include it.
  many[38] = Plane(-1, 0, 0, -5);
  EXPECT_TRUE(IntersectAABBPlanes(many, 38, unit));
  EXPECT_FALSE(IntersectAABBPlanes(many, 39, unit));
}

// Each group of four planes becomes four vectors holding the x, y and z parts of the normals and
// then the distances, with one plane per lane.
TEST(PlaneFunctions, PrepareOptimizedPlanesPacksAndPadsWithTheLastPlane) {
  Plane planes[5];
  // Every number in the set is different, so a swapped lane or component cannot pass by chance.
  for (int i = 0; i < 5; ++i) planes[i] = Plane(1.0f + i, 10.0f + i, 100.0f + i, 1000.0f + i);
  Vector4f packed[8];
  // No source value is -1, so an entry left unwritten shows up in the comparison.
  for (Vector4f& v : packed) v = Vector4f(-1, -1, -1, -1);
  ASSERT_EQ(PrepareOptimizedPlanes(planes, 5, packed), 8);
  for (int slot = 0; slot < 8; ++slot) {
    // Slots 5 to 7 repeat plane 4. Testing a real plane twice cannot change an answer that depends
    // on every plane, so the padding needs no special handling in the packed tests.
    const Plane& source = planes[slot < 5 ? slot : 4];
    // Slot 6, for example, is lane 2 of the group that starts at packed[4].
    const Vector4f* group = packed + (slot / 4) * 4;
    const int lane = slot % 4;
    EXPECT_EQ(group[0][lane], source.normal.x) << slot;
    EXPECT_EQ(group[1][lane], source.normal.y) << slot;
    EXPECT_EQ(group[2][lane], source.normal.z) << slot;
    EXPECT_EQ(group[3][lane], source.distance) << slot;
  }
  struct Case {
    // Counts round up to a multiple of four, so 9 becomes 12, the size of the storage below. Zero
    // and negative counts give 0.
    int count, padded;
  } cases[] = {{0, 0}, {-2, 0}, {1, 4}, {4, 4}, {6, 8}, {9, 12}};
  for (const Case& c : cases) {
    Vector4f storage[12];
    Plane many[9];
    for (Plane& p : many) p = Plane(0, 1, 0, 0);
    EXPECT_EQ(PrepareOptimizedPlanes(many, c.count, storage), c.padded) << c.count;
  }
}

// Python runs twice: first to produce the plane sets, then to compute the least reach of every
// query over its set. Packed and scalar results are compared on all queries, numpy only on those
// away from the boundary.
TEST(PlaneFunctions, PackedTestsMatchScalarAndNumpyOnRandomFrusta) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const int kSets = 48;
  std::string request;
  // Set sizes cycle from 1 to 9, so every padding amount occurs. Sets of fewer than six planes are
  // part of a frustum; longer ones have random planes after the six. The reading loop below must
  // use the same size formula, because the reply does not mark where a set ends.
  for (int i = 0; i < kSets; ++i) request += "P " + std::to_string(1 + i % 9) + " " + std::to_string(7000 + i) + "\n";
  const std::vector<std::string> planeLines = RunPlanes(request);
  std::vector<std::vector<Plane>> sets;
  size_t line = 0;
  for (int i = 0; i < kSets; ++i) {
    std::vector<Plane> set;
    for (int k = 0; k < 1 + i % 9; ++k) {
      ASSERT_LT(line, planeLines.size());
      const std::vector<double> v = Numbers(planeLines[line++]);
      ASSERT_EQ(v.size(), 4u);
      set.emplace_back(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                       static_cast<float>(v[3]));
    }
    sets.push_back(set);
  }

  Random rnd(1303);
  struct Query {
    int set;
    bool sphere;
    AABB box;
    float radius;
  };
  std::vector<Query> queries;
  std::string text;
  for (int i = 0; i < 6000; ++i) {
    // The kind changes after each full round of 48 sets, so every set meets both boxes and
    // spheres. 6000 queries make 125 rounds, which is 63 box and 62 sphere queries per set.
    Query q{i % kSets, (i / kSets) % 2 == 1, AABB(rnd.Vector(-30, 30), rnd.Vector(0, 4)), rnd.Uniform(0, 5)};
    queries.push_back(q);
    const std::vector<Plane>& set = sets[q.set];
    std::string planes;
    // The planes are sent back after rounding to float, so numpy judges the same planes as the C++
    // code and not the doubles it first printed.
    for (const Plane& p : set) planes += " " + F(p.normal) + " " + F(p.distance);
    // The field order must match the script: letter, plane count, planes, centre, then one radius
    // for "S" or three extents for "B".
    text += std::string(q.sphere ? "S " : "B ") + std::to_string(set.size()) + planes + " " + F(q.box.m_Center) + " " +
            (q.sphere ? F(q.radius) : F(q.box.m_Extent)) + "\n";
  }
  const std::vector<std::string> lines = RunPlanes(text);
  ASSERT_EQ(lines.size(), queries.size());

  // Index 0 counts boxes and index 1 spheres.
  int kept[2] = {0, 0}, culled[2] = {0, 0};
  for (size_t i = 0; i < queries.size(); ++i) {
    const Query& q = queries[i];
    const std::vector<Plane>& set = sets[q.set];
    const int count = static_cast<int>(set.size());
    // Nine planes, the largest set, pad to exactly 12 vectors.
    Vector4f packed[12];
    const int padded = PrepareOptimizedPlanes(set.data(), count, packed);
    bool scalar;
    if (q.sphere) {
      scalar = true;
      // The scalar answer for spheres is built here from plane distances. A sphere is culled only
      // if its centre is more than a radius behind a plane, so touching is kept.
      for (const Plane& p : set) scalar &= !(p.GetDistanceToPoint(q.box.m_Center) < -q.radius);
      EXPECT_EQ(IntersectSphereOptimizedPlanes(q.box.m_Center, q.radius, packed, padded), scalar) << "query " << i;
    } else {
      EXPECT_TRUE(AllBoxTestsAgree(q.box, set, &scalar)) << "query " << i;
    }
    const double reach = Numbers(lines[i])[0];
    // Numpy works in double precision and may disagree very close to zero. The packed and scalar
    // comparison above has already run, so it gets no such allowance.
    if (std::fabs(reach) < 1e-4) continue;
    // The script prints the minimum over the set, so a value of at least zero means that no plane
    // culls the shape.
    EXPECT_EQ(scalar, reach >= 0) << "query " << i << " reach " << reach;
    (scalar ? kept : culled)[q.sphere ? 1 : 0] += 1;
  }
  for (int kind = 0; kind < 2; ++kind) {
    EXPECT_GT(kept[kind], 100) << kind;
    EXPECT_GT(culled[kind], 100) << kind;
  }
}

TEST(PlaneFunctions, SphereOnPackedPlanesTouchingIsKept) {
  // Keeps x >= 0 and z <= 4. A centre at z = 6 is 2 behind the second plane, so radius 2 just
  // touches and is kept, while z = 6.5 is 2.5 behind and is culled.
  const Plane planes[2] = {Plane(1, 0, 0, 0), Plane(0, 0, -1, 4)};
  Vector4f packed[4];
  const int padded = PrepareOptimizedPlanes(planes, 2, packed);
  struct Case {
    Vector3f center;
    float radius;
    bool expected;
  } cases[] = {{{-2, 0, 0}, 2.0f, true}, {{-2, 0, 0}, 1.99f, false}, {{0, 0, 6}, 2.0f, true},
               {{0, 0, 6.5f}, 2.0f, false}, {{5, 0, 0}, 0.0f, true}};
  for (const Case& c : cases)
    EXPECT_EQ(IntersectSphereOptimizedPlanes(c.center, c.radius, packed, padded), c.expected) << F(c.center);
  // This centre is far behind the first plane, yet a count of zero means no plane is looked at and
  // the sphere is kept.
  EXPECT_TRUE(IntersectSphereOptimizedPlanes(Vector3f(-100, 0, 0), 1.0f, packed, 0));
}

// Only planes the point is behind count, and the smallest of those distances is returned as a
// positive number. Behind planes at -3 and -1 the answer is 1, not 3, so moving that far need not
// bring the point inside all of them. Behind none, it is 0.
TEST(PlaneFunctions, DistanceOutsidePlanesIsTheLeastOutside) {
  const Vector3f origin(0, 0, 0);
  struct Case {
    const char* name;
    std::vector<Plane> planes;
    float expected;
  } cases[] = {
      {"behind planes at -3 and -1", {Plane(1, 0, 0, -3), Plane(0, 1, 0, -1)}, 1.0f},
      {"behind one, in front of one", {Plane(1, 0, 0, 2), Plane(0, 0, 1, -0.5f)}, 0.5f},
      {"behind none", {Plane(1, 0, 0, 2), Plane(0, 1, 0, 0)}, 0.0f},
      {"no planes", {}, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(DistanceOutsidePlanes(origin, c.planes.data(), static_cast<int>(c.planes.size())), c.expected)
        << c.name;
  const Plane one(1, 0, 0, -3);
  // The plane alone would give 3; a negative count has to act as an empty set.
  EXPECT_EQ(DistanceOutsidePlanes(origin, &one, -1), 0.0f);
}

TEST(PlaneFunctions, RayAndSegmentAgainstPlane) {
  const Plane plane(0, 0, 1, -2);  // z = 2
  struct RayCase {
    const char* name;
    Ray ray;
    bool hit;
    // A false return does not mean that t is untouched. A hit behind the origin still writes its
    // negative t: from z = 5 along +z, t = (2 - 5) / 1 = -3. Only the parallel row leaves t alone.
    bool writesT;
    // The origin lying on the plane gives t = 0 and counts as a miss, unlike IntersectRayTriangle,
    // which reports a hit at t = 0.
    float t;
  } rays[] = {
      {"straight on", Ray({0, 0, 0}, {0, 0, 1}), true, true, 2.0f},
      {"half-length direction", Ray({1, 1, 0}, {0, 0, 0.5f}), true, true, 4.0f},
      {"hit behind the origin", Ray({0, 0, 5}, {0, 0, 1}), false, true, -3.0f},
      {"from the other side", Ray({0, 0, 5}, {0, 0, -1}), true, true, 3.0f},
      {"parallel within 1e-6", Ray({0, 0, 0}, {1, 0, 1e-6f}), false, false, 0.0f},
      {"origin on the plane", Ray({0, 0, 2}, {0, 0, 1}), false, true, 0.0f},
  };
  for (const RayCase& c : rays) {
    float t = 123.0f;
    EXPECT_EQ(IntersectRayPlane(c.ray, plane, &t), c.hit) << c.name;
    EXPECT_FLOAT_EQ(t, c.writesT ? c.t : 123.0f) << c.name;
  }

  struct SegmentCase {
    const char* name;
    Vector3f a, b;
    // The end point is included: a segment from z = 0 to z = 2 hits the plane z = 2 at its end.
    bool hit;
    Vector3f point;
  } segments[] = {
      {"crossing", {0, 0, 0}, {0, 4, 4}, true, {0, 2, 2}},
      {"ending on the plane", {1, 0, 0}, {1, 0, 2}, true, {1, 0, 2}},
      {"short of the plane", {0, 0, 0}, {0, 0, 1.5f}, false, {}},
      {"parallel", {0, 0, 0}, {5, 5, 0}, false, {}},
  };
  for (const SegmentCase& c : segments) {
    Vector3f point(9, 9, 9);
    EXPECT_EQ(IntersectSegmentPlane(c.a, c.b, plane, &point), c.hit) << c.name;
    if (c.hit) {
      for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(point[i], c.point[i]) << c.name;
    } else {
      // A miss must leave the caller's point as it was.
      EXPECT_EQ(point, Vector3f(9, 9, 9)) << c.name;
    }
  }
}

TEST(PlaneFunctions, ClipPolygonByPlaneCases) {
  const Plane plane(1, 0, 0, 0);  // keeps x >= 0
  struct Case {
    const char* name;
    std::vector<Vector3f> polygon;
    bool result;
    // Vertices come out as edges are walked, each edge giving its cut point, if any, and then its
    // end vertex if that is inside. An untouched polygon therefore starts at its second vertex and
    // ends with its first. The order is part of the expectation.
    std::vector<Vector3f> expected;
    // Only real crossings are listed. A vertex exactly on the plane counts as inside, so its edges
    // to inside vertices add no cut.
    std::vector<Vector3f> cuts;
  } cases[] = {
      {"inside", {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}}, true, {{2, 0, 0}, {2, 1, 0}, {1, 0, 0}}, {}},
      {"outside", {{-1, 0, 0}, {-2, 0, 0}, {-2, 1, 0}}, false, {}, {}},
      {"two vertices", {{1, 0, 0}, {2, 0, 0}}, false, {}, {}},
      {"vertex on the plane is kept", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, true, {{2, 0, 0}, {2, 2, 0}, {0, 0, 0}}, {}},
      {"square across the plane",
       {{-1, 0, 0}, {1, 0, 0}, {1, 2, 0}, {-1, 2, 0}},
       true,
       {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}},
       {{0, 0, 0}, {0, 2, 0}}},
      {"triangle with one corner in",
       {{-2, 0, 0}, {2, 0, 0}, {-2, 4, 0}},
       true,
       {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}},
       {{0, 0, 0}, {0, 2, 0}}},
  };
  for (const Case& c : cases) {
    Vector3f out[16];
    Vector3f cuts[16];
    cuts[0] = Vector3f(7, 7, 7);
    // Unlike the cut count, this one is an output only: the stale 99 must be replaced, also when
    // the polygon is rejected.
    uint8_t outCount = 99;
    uint8_t cutCount = 1;  // appends after what is there
    const bool result = ClipPolygonByPlane(static_cast<uint8_t>(c.polygon.size()), c.polygon.data(), plane, outCount,
                                           out, cutCount, cuts);
    EXPECT_EQ(result, c.result) << c.name;
    ASSERT_EQ(outCount, c.expected.size()) << c.name;
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(out[i], c.expected[i]) << c.name << " vertex " << i;
    ASSERT_EQ(cutCount, 1 + c.cuts.size()) << c.name;
    // The entry already in the array must survive, which lets one array collect cuts over several
    // calls.
    EXPECT_EQ(cuts[0], Vector3f(7, 7, 7)) << c.name;
    for (size_t i = 0; i < c.cuts.size(); ++i) EXPECT_EQ(cuts[1 + i], c.cuts[i]) << c.name << " cut " << i;
  }
}

TEST(PlaneFunctions, ClipPolygonByPlaneMatchesPythonSutherlandHodgman) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // "n verts plane": the clipped polygon on one line, then the cut points on the next ("-" when none).
  const char* script = R"PY(
import sys
def dot(a, b): return sum(x * y for x, y in zip(a, b))
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    n = int(v[0]); pts = [v[1 + 3 * i: 4 + 3 * i] for i in range(n)]; normal = v[1 + 3 * n: 4 + 3 * n]; d = v[4 + 3 * n]
    side = lambda p: dot(normal, p) + d
    out, cuts = [], []
    for i in range(n):
        s, e = pts[i], pts[(i + 1) % n]
        s_in, e_in = side(s) >= 0, side(e) >= 0
        if s_in != e_in:
            t = side(s) / (side(s) - side(e))
            x = [a + t * (b - a) for a, b in zip(s, e)]
            out.append(x); cuts.append(x)
        if e_in:
            out.append(e)
    for group in (out, cuts):
        print(' '.join(repr(c) for p in group for c in p) or '-')
)PY";
  Random rnd(1304);
  struct Input {
    std::vector<Vector3f> polygon;
    Plane plane;
  };
  std::vector<Input> inputs;
  std::string text;
  // Vertex count and shape depend on the number of accepted inputs, so a rejected draw is tried
  // again with the same count and shape but new random values.
  while (inputs.size() < 1500) {
    Input in;
    const int n = 3 + static_cast<int>(inputs.size() % 10);
    const bool convex = inputs.size() % 2 == 0;
    // The two axes are not made perpendicular, so the convex shapes are stretched rings, still
    // flat and convex. The other inputs are loose random points, usually not even flat, which
    // clipping edge by edge does not mind.
    const Vector3f center = rnd.Vector(-3, 3), u = Normalize(rnd.Vector(-1, 1)), w = Normalize(rnd.Vector(-1, 1));
    for (int k = 0; k < n; ++k) {
      const float angle = 6.2831853f * k / n;
      const float radius = convex ? 2.0f : rnd.Uniform(0.5f, 3.0f);
      in.polygon.push_back(convex ? center + u * (radius * std::cos(angle)) + w * (radius * std::sin(angle))
                                  : center + rnd.Vector(-3, 3));
    }
    const Vector3f normal = Normalize(rnd.Vector(-1, 1));
    // The plane passes through a point at most 1.5 per axis from the centre, so many polygons are
    // really cut.
    in.plane = Plane(normal, -Dot(normal, center + rnd.Vector(-1.5f, 1.5f)));
    bool clear = true;
    // A vertex nearly on the plane could be inside in float and outside in double, which would
    // change the number of output vertices and not just their positions.
    for (const Vector3f& p : in.polygon) clear &= std::fabs(in.plane.GetDistanceToPoint(p)) > 1e-3f;
    if (!clear) continue;
    std::string line = std::to_string(n);
    for (const Vector3f& p : in.polygon) line += " " + F(p);
    text += line + " " + F(in.plane.normal) + " " + F(in.plane.distance) + "\n";
    inputs.push_back(in);
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, text, &lines));
  ASSERT_EQ(lines.size(), inputs.size() * 2);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Input& in = inputs[i];
    // With at most 12 vertices and at most two points per edge, the output stays within 24
    // entries.
    Vector3f out[32], cuts[32];
    uint8_t outCount = 0, cutCount = 0;
    const bool result = ClipPolygonByPlane(static_cast<uint8_t>(in.polygon.size()), in.polygon.data(), in.plane,
                                           outCount, out, cutCount, cuts);
    // The dash has to be replaced first, because Numbers would read it as a single 0 rather than
    // as no points.
    const std::vector<double> expectedOut = Numbers(lines[2 * i] == "-" ? "" : lines[2 * i]);
    const std::vector<double> expectedCuts = Numbers(lines[2 * i + 1] == "-" ? "" : lines[2 * i + 1]);
    ASSERT_EQ(outCount * 3u, expectedOut.size()) << "case " << i;
    ASSERT_EQ(cutCount * 3u, expectedCuts.size()) << "case " << i;
    EXPECT_EQ(result, outCount > 0) << "case " << i;
    for (int k = 0; k < outCount; ++k)
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(out[k][a], expectedOut[k * 3 + a], 2e-4) << "case " << i;
    for (int k = 0; k < cutCount; ++k)
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(cuts[k][a], expectedCuts[k * 3 + a], 2e-4) << "case " << i;
  }
}

TEST(PlaneFunctions, ClipPolygonByPlaneNeverPassesItsByteCounts) {
  // A zigzag crossing the plane at every edge emits 381 vertices and 254 cut points.
  std::vector<Vector3f> zigzag;
  // Even vertices are inside and odd ones outside. The count is even, so the closing edge from
  // vertex 253 back to vertex 0 crosses the plane too.
  for (int i = 0; i < 254; ++i) zigzag.emplace_back(static_cast<float>(i), i % 2 == 0 ? 1.0f : -1.0f, 0.0f);
  const Plane plane(0, 1, 0, 0);
  // The arrays are longer than a byte can count, and the filler shows any write at index 255 or
  // beyond.
  std::vector<Vector3f> out(300, Vector3f(-7, -7, -7)), cuts(300, Vector3f(-7, -7, -7));
  // Starting at 10, the 254 cuts would bring the count to 264, so both counts pass 255 in the same
  // call.
  uint8_t outCount = 0, cutCount = 10;
  auto clip = [&] { ClipPolygonByPlane(254, zigzag.data(), plane, outCount, out.data(), cutCount, cuts.data()); };
#ifdef NDEBUG
  // With NDEBUG defined, both counts must stop at 255 instead of wrapping round to small values,
  // and the surplus points are dropped.
  clip();
  EXPECT_EQ(outCount, 255);
  EXPECT_EQ(cutCount, 255);
  for (int i = 255; i < 300; ++i) {
    EXPECT_EQ(out[i], Vector3f(-7, -7, -7)) << i;
    EXPECT_EQ(cuts[i], Vector3f(-7, -7, -7)) << i;
  }
#else
  // Without NDEBUG the call must end the process with a message containing 255. The death test
  // runs it in a child process, so the arrays and counts here stay unchanged.
  EXPECT_DEATH(clip(), "255");
#endif
}
