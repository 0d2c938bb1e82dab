// The kit's collision meshes: hulls of at most 256 vertices, triangle meshes with their remap table and
// flipped winding, height fields, the cooked bytes read back only when whole and sound, and shapes of
// each kind that bodies rest on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Utilities/PythonReference.h"
#include "Physics/PhysicsTestSupport.h"
#include "Platform/Physics3D/KitMeshes.h"
#include "Runtime/Physics/MemoryStream.h"
#include "Runtime/Physics/PhysicsKitServices.h"

namespace {

using physics_test::ReportRecorder;
using physics_test::ScopedJobSystem;
using physics_test::ScopedPhysics;

// Shared by static and moving shapes, so that each takes part in contacts as well as in queries.
constexpr uint8_t kMeshSolid = kit3d::kShapeSimulation | kit3d::kShapeSceneQuery | kit3d::kShapeVisualization;

// Takes the length written, not the buffer's size, which may be larger; the malformed-bytes test
// relies on an exact length.
std::vector<uint8_t> Bytes(const MemoryStream& stream) {
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetWrittenLength());
}

// A stream over a copy of bytes, as loaded data arrives.
struct Loaded {
  // bytes must be declared before stream, since members are initialised in that order and the
  // stream's initialiser reads bytes. b has already been moved from by then. No bytes at all are
  // passed as a null pointer with length 0.
  explicit Loaded(std::vector<uint8_t> b) : bytes(std::move(b)), stream(bytes.empty() ? nullptr : bytes.data(), uint32_t(bytes.size())) {}
  std::vector<uint8_t> bytes;
  MemoryStream stream;
};

// The tests follow the route of real assets: points are cooked to bytes, the bytes are read back
// into a mesh, and the mesh is given to a shape. An empty byte vector stands for a refused cook
// and a null mesh for refused bytes.
class KitMeshes : public ::testing::Test {
 protected:
  void SetUp() override {
    sdk = GetPhysicsSDK();
    scene = GetPhysicsScene();
    ASSERT_NE(scene, nullptr);
    cooking = kit3d::CreateCooking(kit3d::kKitVersion, sdk->getFoundation(), {});
    ASSERT_NE(cooking, nullptr);
  }
  void TearDown() override {
    // Actors go first because their shapes may hold the last references to meshes. Cooking is
    // checked for null since TearDown also runs after SetUp has failed an assertion.
    for (auto it = actors.rbegin(); it != actors.rend(); ++it) (*it)->release();
    if (cooking != nullptr) cooking->release();
  }
  // Returns the cooked hull, or an empty vector when cooking refuses the points.
  std::vector<uint8_t> CookConvex(const std::vector<kit3d::Vec3>& points) {
    kit3d::ConvexMeshDesc desc;
    // The stride of 12 is the three packed floats of a Vec3; the descriptor points into the
    // caller's vector, which outlives the call.
    desc.points = {uint32_t(points.size()), 12, points.data()};
    desc.flags = kit3d::kConvexComputeConvex;
    MemoryStream stream(nullptr, 0);
    if (!cooking->cookConvexMesh(desc, stream)) return {};
    return Bytes(stream);
  }
  // Like CookConvex, returns an empty vector on refusal. The indices are 16-bit, so a caller that
  // passes its own flags must keep kMesh16BitIndices among them.
  std::vector<uint8_t> CookTriangles(const std::vector<kit3d::Vec3>& points, const std::vector<uint16_t>& indices,
                                     uint16_t flags = kit3d::kMesh16BitIndices) {
    kit3d::TriangleMeshDesc desc;
    desc.points = {uint32_t(points.size()), 12, points.data()};
    // One triangle is three 16-bit indices, hence the stride of 6 and the count divided by 3.
    desc.triangles = {uint32_t(indices.size() / 3), 6, indices.data()};
    desc.flags = flags;
    MemoryStream stream(nullptr, 0);
    if (!cooking->cookTriangleMesh(desc, stream)) return {};
    return Bytes(stream);
  }
  // The stream and its bytes end with this call, while the tests go on using the mesh, so a mesh
  // must not refer back to the bytes it was read from. The caller owns the result and releases it.
  kit3d::ConvexMesh* Convex(std::vector<uint8_t> bytes) {
    Loaded loaded(std::move(bytes));
    return kit3d::CreateConvexMesh(*sdk, loaded.stream);
  }
  kit3d::TriangleMesh* Triangles(std::vector<uint8_t> bytes) {
    Loaded loaded(std::move(bytes));
    return kit3d::CreateTriangleMesh(*sdk, loaded.stream);
  }
  // Adds an unrotated static actor and leaves it to TearDown. The shape takes its own hold on the
  // mesh, so callers may release theirs afterwards.
  kit3d::RigidStatic* Static(const kit3d::Geometry& geometry, const kit3d::Vec3& at) {
    kit3d::RigidStatic* actor = sdk->createRigidStatic({{}, at});
    EXPECT_NE(actor->createShape(geometry, *GetDefaultKitMaterial(), {}, kMeshSolid), nullptr);
    scene->addActor(*actor);
    actors.push_back(actor);
    return actor;
  }
  kit3d::RigidDynamic* Body(const kit3d::Geometry& geometry, const kit3d::Vec3& at) {
    kit3d::RigidDynamic* body = sdk->createRigidDynamic({{}, at});
    kit3d::Shape* shape = body->createShape(geometry, *GetDefaultKitMaterial(), {}, kMeshSolid);
    EXPECT_NE(shape, nullptr);
    // A small contact offset, well within the 0.03 that the resting heights are allowed.
    if (shape != nullptr) shape->setContactOffset(0.01f);
    kit3d::SetMassAndUpdateInertia(*body, 1.0f, nullptr);
    scene->addActor(*body);
    actors.push_back(body);
    return body;
  }
  // One step is 20 ms, so 150 steps give a body three seconds to fall and settle.
  void Step(int steps) {
    for (int i = 0; i < steps; ++i) SimulateAndFetch(*scene, GetPhysicsKitServices().mainCompletion, 0.02f);
  }

  // Built top to bottom before SetUp and destroyed in reverse after TearDown, by which time the
  // actors and cooking are gone.
  ScopedJobSystem jobs{1};
  ReportRecorder reports;
  ScopedPhysics physics;
  kit3d::Physics* sdk = nullptr;
  kit3d::Scene* scene = nullptr;
  kit3d::Cooking* cooking = nullptr;
  std::vector<kit3d::RigidActor*> actors;
};

// Spreads points evenly over a sphere along a spiral: heights drop in equal steps while each point
// turns by the golden angle, about 137.5 degrees. All lie on the surface, so none is an inner
// point that a hull could drop for free.
std::vector<kit3d::Vec3> SpherePoints(int count, float radius) {
  std::vector<kit3d::Vec3> points;
  const float golden = 3.14159265f * (3.0f - std::sqrt(5.0f));
  for (int i = 0; i < count; ++i) {
    // The added half keeps points off the poles: with 1000 points y runs from 0.999 to -0.999. r
    // is the radius of the unit sphere's circle at that height.
    const float y = 1.0f - 2.0f * (float(i) + 0.5f) / float(count), r = std::sqrt(1.0f - y * y);
    points.push_back({radius * r * std::cos(golden * float(i)), radius * y, radius * r * std::sin(golden * float(i))});
  }
  return points;
}

std::vector<kit3d::Vec3> CubeCorners(float h) {
  std::vector<kit3d::Vec3> points;
  // The bits of i choose the signs of x, y and z: i = 5 is binary 101 and gives (h, -h, h).
  for (int i = 0; i < 8; ++i) points.push_back({i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h});
  return points;
}

// Exact on purpose: a hull's vertices must be input points carried through unchanged, not rounded
// or merged ones. A NaN coordinate matches nothing.
bool SamePoint(const kit3d::Vec3& a, const kit3d::Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

TEST_F(KitMeshes, HullsKeepAtMost256OfTheirPoints) {
  struct Case {
    const char* name;
    std::vector<kit3d::Vec3> points;
    uint32_t minVertices, maxVertices;
  };
  std::vector<kit3d::Vec3> cubeWithInside = CubeCorners(1.0f);
  // The points lie on a line from x = -0.25 to 0.24, well inside the cube, so none may become a
  // vertex.
  for (int i = 0; i < 50; ++i) cubeWithInside.push_back({0.01f * float(i) - 0.25f, 0.3f, -0.2f});
  // The sphere has far more corners than the limit, so its hull must be cut down yet still use
  // most of the 256. The cube must keep exactly its 8.
  const Case cases[] = {
      {"1000 points of a sphere", SpherePoints(1000, 2.0f), 200, 256},
      {"a cube with points inside", cubeWithInside, 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit3d::ConvexMesh* mesh = Convex(CookConvex(c.points));
    ASSERT_NE(mesh, nullptr);
    EXPECT_GE(mesh->getNbVertices(), c.minVertices);
    EXPECT_LE(mesh->getNbVertices(), c.maxVertices);
    for (uint32_t i = 0; i < mesh->getNbVertices(); ++i) {
      const kit3d::Vec3 v = mesh->getVertices()[i];
      // Cutting down to the limit has to choose among the given points, never make new ones.
      EXPECT_TRUE(std::any_of(c.points.begin(), c.points.end(), [&](const kit3d::Vec3& p) { return SamePoint(p, v); }));
    }
    mesh->release();
  }
}

TEST_F(KitMeshes, FlatOrTooFewPointsCookNoHull) {
  // Five points are enough in number, but all have y = 0 and enclose no volume.
  const std::vector<kit3d::Vec3> flat = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0.5f, 0, 0.5f}};
  const std::vector<kit3d::Vec3> three = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const float nan = std::nanf("");
  // Two of the five points hold a NaN. Once those are left out three remain, too few for a solid.
  std::vector<kit3d::Vec3> mostlyNan = {{nan, 0, 0}, {0, nan, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  EXPECT_TRUE(CookConvex(flat).empty());
  EXPECT_TRUE(CookConvex(three).empty());
  EXPECT_TRUE(CookConvex(mostlyNan).empty());
  // A non-finite point is left out; the rest still make a hull.
  std::vector<kit3d::Vec3> cube = CubeCorners(0.5f);
  cube.push_back({nan, 0, 0});
  kit3d::ConvexMesh* mesh = Convex(CookConvex(cube));
  ASSERT_NE(mesh, nullptr);
  // Nine points went in; the eight corners come out as if the NaN point had not been there.
  EXPECT_EQ(mesh->getNbVertices(), 8u);
  mesh->release();
}

TEST_F(KitMeshes, TriangleMeshesRemapTheTrianglesTheyKeep) {
  const float nan = std::nanf("");
  // Point 4 is NaN in x, and there is no point 9, so the triangles below can fail in both ways.
  const std::vector<kit3d::Vec3> points = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {nan, 0, 0}};
  // 0 kept; 1 repeats an index; 2 names a point that does not exist; 3 kept; 4 touches the NaN point.
  const std::vector<uint16_t> indices = {0, 2, 1, 1, 1, 3, 1, 2, 9, 1, 2, 3, 0, 4, 1};
  struct Case {
    uint16_t flags;
    std::vector<uint32_t> triangles;
  };
  // Flipping swaps the last two indices of each triangle: 0, 2, 1 becomes 0, 1, 2. The first index
  // and the order of the triangles stay.
  const Case cases[] = {
      {kit3d::kMesh16BitIndices, {0, 2, 1, 1, 2, 3}},
      {kit3d::kMesh16BitIndices | kit3d::kMeshFlipNormals, {0, 1, 2, 1, 3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    kit3d::TriangleMesh* mesh = Triangles(CookTriangles(points, indices, c.flags));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getNbTriangles(), 2u);
    // Dropping triangles leaves the vertices alone: all five remain, even the NaN one that no kept
    // triangle uses, so indices need no renumbering.
    EXPECT_EQ(mesh->getNbVertices(), 5u);
    EXPECT_EQ(std::vector<uint32_t>(mesh->getTriangles(), mesh->getTriangles() + 6), c.triangles);
    // The remap gives the source number of each kept triangle: kept 0 was source 0 and kept 1 was
    // source 3. It lets a hit be traced back to the triangle the caller supplied.
    EXPECT_EQ(std::vector<uint32_t>(mesh->getTrianglesRemap(), mesh->getTrianglesRemap() + 2), (std::vector<uint32_t>{0, 3}));
    mesh->release();
  }
  // Nothing left to keep: nothing cooked.
  EXPECT_TRUE(CookTriangles(points, {0, 0, 1, 1, 2, 9}).empty());
}

// Baked bytes come from files: every count and index is checked, and anything short of a whole, sound
// mesh gives none with a report instead of reaching Bullet.
TEST_F(KitMeshes, MalformedCookedBytesGiveNoMesh) {
  const std::vector<kit3d::Vec3> points = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
  const std::vector<uint8_t> triangles = CookTriangles(points, {0, 2, 1, 1, 2, 3});
  const std::vector<uint8_t> convex = CookConvex(CubeCorners(0.5f));
  ASSERT_FALSE(triangles.empty());
  ASSERT_FALSE(convex.empty());
  // Takes the bytes by value, so each case damages its own copy and the originals stay whole for
  // the last part of the test. memcpy writes at any offset without alignment rules.
  auto put = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
  };
  // Triangle layout: magic 0, version 4, vertices 8, triangles 12, source 16, points 20 (48 bytes),
  // indices 68 (24 bytes), remap 92 (8 bytes).
  ASSERT_EQ(triangles.size(), 100u);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const float nan = std::nanf("");
  uint32_t nanBits;
  // The NaN's bit pattern is copied into an integer because put writes integers; a conversion by
  // value would not keep it.
  std::memcpy(&nanBits, &nan, 4);
  // Each case damages one field of otherwise sound bytes. Index 4 is one past the last of 4
  // vertices, and remap 2 is one past the last of 2 source triangles. A count of 0xFFFFFFFF times
  // 12 bytes would wrap in 32 bits, so the size check must not be fooled by it.
  const Case triangleCases[] = {
      {"bad magic", put(triangles, 0, 0x54585650)},
      {"other version", put(triangles, 4, 2)},
      {"too few vertices", put(triangles, 8, 2)},
      {"vertex count past the bytes", put(triangles, 8, 60000)},
      {"no triangles", put(triangles, 12, 0)},
      {"huge triangle count", put(triangles, 12, 0xFFFFFFFF)},
      {"source count below the kept", put(triangles, 16, 1)},
      {"index past the vertices", put(triangles, 72, 4)},
      {"repeated index", put(triangles, 68, 2)},
      {"remap past the source", put(triangles, 96, 2)},
      {"non-finite point", put(triangles, 20, nanBits)},
      {"convex bytes", convex},
  };
  for (const Case& c : triangleCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Triangles(c.bytes), nullptr);
  }
  // Every cut from 0 to 99 bytes, so reading must notice the end wherever it falls: inside the
  // header, the points, the indices or the remap.
  for (size_t length = 0; length < triangles.size(); ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(Triangles(std::vector<uint8_t>(triangles.begin(), triangles.begin() + long(length))), nullptr);
  }
  // In a hull's bytes the vertex count is at 8 and the points start at 12. 3 and 257 lie just
  // outside the accepted range of 4 to 256.
  const Case convexCases[] = {
      {"three vertices", put(convex, 8, 3)},
      {"257 vertices", put(convex, 8, 257)},
      {"non-finite point", put(convex, 12, nanBits)},
      {"triangle bytes", triangles},
  };
  for (const Case& c : convexCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Convex(c.bytes), nullptr);
  }
  // Here too each shorter length is refused, from no bytes at all to one byte missing.
  for (size_t length = 0; length < convex.size(); ++length) EXPECT_EQ(Convex(std::vector<uint8_t>(convex.begin(), convex.begin() + long(length))), nullptr);
  // A lower bound, not an exact count: it shows that refusals are reported without tying the test
  // to one report for each.
  EXPECT_GE(reports.Reports().size(), 10u);
  // The sound bytes still make their meshes.
  kit3d::TriangleMesh* mesh = Triangles(triangles);
  // Reading these after all the refusals shows that the checks do not turn away sound data, and
  // that earlier failures left nothing that disturbs a later read.
  ASSERT_NE(mesh, nullptr);
  mesh->release();
  kit3d::ConvexMesh* hull = Convex(convex);
  ASSERT_NE(hull, nullptr);
  hull->release();
}

TEST_F(KitMeshes, BodiesRestOnEveryMeshKind) {
  // A 20 × 20 ground of two triangles with its top at y = 0, wound to face up.
  const std::vector<kit3d::Vec3> quad = {{-10, 0, -10}, {10, 0, -10}, {-10, 0, 10}, {10, 0, 10}};
  // From corner 0, the edges to 2 and then to 1 have a cross product along +Y, so the face looks
  // up. The second triangle is wound the same way.
  kit3d::TriangleMesh* ground = Triangles(CookTriangles(quad, {0, 2, 1, 1, 2, 3}));
  ASSERT_NE(ground, nullptr);
  // A height field of 5 × 5 samples of height 100, scaled to 1 m high and 4 m per sample.
  std::vector<int16_t> heights(25, 100);
  // The descriptor counts samples, not cells: 5 × 5 samples make 4 × 4 cells.
  kit3d::HeightFieldDesc fieldDesc;
  fieldDesc.nbRows = 5;
  fieldDesc.nbColumns = 5;
  // 25 samples, each a 16-bit height 2 bytes apart.
  fieldDesc.samples = {25, 2, heights.data()};
  kit3d::HeightField* field = kit3d::CreateHeightField(*sdk, fieldDesc);
  ASSERT_NE(field, nullptr);
  kit3d::ConvexMesh* cube = Convex(CookConvex(CubeCorners(0.5f)));
  ASSERT_NE(cube, nullptr);

  Static(kit3d::Geometry::Triangles(ground, {1, 1, 1}), {0, 0, 0});
  // The sample height 100 times 0.01 is 1 m. Four cells of 4 m make 16 m, so the field covers x =
  // 20 to 36 and z = 0 to 16, clear of the mesh ground that ends at x = 10.
  Static(kit3d::Geometry::Heights(field, 4.0f, 0.01f, 4.0f), {20, 0, 0});
  // The owners let go at once: the shapes keep their meshes.
  ground->release();
  field->release();
  // Falls at the origin, right on the diagonal edge the two triangles share, where a gap between
  // them would let it through.
  kit3d::RigidDynamic* onMesh = Body(kit3d::Geometry::Sphere(0.5f), {0, 2, 0});
  // Aimed at the middle of the field, 8 m in from its corner both ways.
  kit3d::RigidDynamic* onField = Body(kit3d::Geometry::Sphere(0.5f), {28, 3, 8});
  // The scale stretches the cube along X and leaves its half height at 0.5, so it rests at the
  // same height as the sphere.
  kit3d::RigidDynamic* hull = Body(kit3d::Geometry::Convex(cube, {2, 1, 1}), {4, 2, 0});
  // One reference is the test's own and one the shape's. Releasing ours below must leave the mesh
  // alive for the body.
  EXPECT_EQ(cube->getReferenceCount(), 2u);
  cube->release();
  Step(150);
  EXPECT_NEAR(onMesh->getGlobalPose().p.y, 0.5f, 0.03f);
  // The field's 1 m plus the sphere's radius.
  EXPECT_NEAR(onField->getGlobalPose().p.y, 1.5f, 0.03f);
  EXPECT_NEAR(hull->getGlobalPose().p.y, 0.5f, 0.03f);
  // A flat field must not push the ball sideways, for instance through wrongly tilted contact
  // normals at cell edges.
  EXPECT_NEAR(onField->getGlobalPose().p.x, 28.0f, 0.05f);
}

// The peer: scipy's hull of the same points, and the volume, centre and principal moments of inertia
// (unit mass) of that solid from its own triangles.
constexpr char kHullPeer[] = R"(
import sys
import numpy as np
from scipy.spatial import ConvexHull
pts = np.array([[float.fromhex(v) for v in line.split()] for line in sys.stdin if line.strip()])
hull = ConvexHull(pts)
inner = pts[hull.vertices].mean(axis=0)
volume = 0.0
first = np.zeros(3)
second = np.zeros((3, 3))
for tri in hull.simplices:
    a, b, c = (pts[i] - inner for i in tri)
    v = abs(np.dot(a, np.cross(b, c))) / 6.0
    s = a + b + c
    volume += v
    first += v * s / 4.0
    second += v / 20.0 * (np.outer(a, a) + np.outer(b, b) + np.outer(c, c) + np.outer(s, s))
centre = first / volume
cov = second / volume - np.outer(centre, centre)
inertia = np.trace(cov) * np.eye(3) - cov
print('vertices', ' '.join(str(i) for i in sorted(hull.vertices)))
print('volume %.9g %.9g' % (volume, hull.volume))
print('centre %.9g %.9g %.9g' % tuple(centre + inner))
print('moments %.9g %.9g %.9g' % tuple(sorted(np.linalg.eigvalsh(inertia))))
)";

TEST_F(KitMeshes, HullsAndTheirMassAgreeWithAnIndependentPeer) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // A fixed seed gives the same clouds on every run. The state carries over from one count to the
  // next, so the larger clouds do not merely extend the smaller ones.
  uint32_t state = 12345;
  auto next = [&state] {
    // A linear congruential step; the unsigned product wraps modulo 2^32 by definition, which is
    // part of the generator.
    state = state * 1664525u + 1013904223u;
    // Drops the 8 weakest low bits. The remaining 24 fit a float exactly, so the result lies in
    // [-0.5, 0.5) with no rounding up to the end.
    return float(state >> 8) / float(1 << 24) - 0.5f;
  };
  for (int count : {12, 60, 200}) {
    SCOPED_TRACE(count);
    std::vector<kit3d::Vec3> points;
    // A squashed, shifted cloud: the hull is not centred on the origin nor round.
    for (int i = 0; i < count; ++i) points.push_back({2.0f * next() + 1.0f, 0.7f * next(), 1.3f * next() - 0.5f});
    std::string input;
    for (const kit3d::Vec3& p : points) {
      char line[128];
      // Hexadecimal floats carry every bit, so the peer sees the very same points. Rounded
      // decimals could change which nearly flat points belong to the hull.
      std::snprintf(line, sizeof line, "%a %a %a\n", double(p.x), double(p.y), double(p.z));
      input += line;
    }
    std::vector<std::string> lines;
    ASSERT_TRUE(python_reference::Run(kHullPeer, input, &lines));
    // The peer prints vertices, volume, centre and moments, one line each; the indices into lines
    // below rely on that order.
    ASSERT_EQ(lines.size(), 4u);
    kit3d::ConvexMesh* hull = Convex(CookConvex(points));
    ASSERT_NE(hull, nullptr);
    // Turns our vertices back into input numbers by exact match, since the peer names vertices by
    // their position in the input.
    std::vector<int> ours;
    for (uint32_t v = 0; v < hull->getNbVertices(); ++v)
      for (int i = 0; i < count; ++i)
        if (SamePoint(points[size_t(i)], hull->getVertices()[v])) ours.push_back(i);
    // The hull may store its vertices in any order, while the peer prints its numbers sorted;
    // sorting makes the two texts comparable.
    std::sort(ours.begin(), ours.end());
    std::string oursText = "vertices";
    for (int i : ours) oursText += " " + std::to_string(i);
    EXPECT_EQ(oursText, lines[0]);

    // The body is not added to the scene, because mass properties need no simulation. Listing it
    // in actors still gets it released if an assertion ends the test early.
    kit3d::RigidDynamic* body = sdk->createRigidDynamic({});
    actors.push_back(body);
    ASSERT_NE(body->createShape(kit3d::Geometry::Convex(hull, {1, 1, 1}), *GetDefaultKitMaterial(), {}, kMeshSolid), nullptr);
    hull->release();
    ASSERT_TRUE(kit3d::SetMassAndUpdateInertia(*body, 1.0f, nullptr));
    // Skips the labels: "centre " is 7 characters long and "moments " is 8.
    std::istringstream centre(lines[2].substr(7)), moments(lines[3].substr(8));
    float c[3], m[3];
    centre >> c[0] >> c[1] >> c[2];
    moments >> m[0] >> m[1] >> m[2];
    // The peer works around an inner point and adds it back, so both centres are in the frame of
    // the input points.
    const kit3d::Vec3 com = body->getCMassLocalPose().p;
    EXPECT_NEAR(com.x, c[0], 1e-4f);
    EXPECT_NEAR(com.y, c[1], 1e-4f);
    EXPECT_NEAR(com.z, c[2], 1e-4f);
    const kit3d::Vec3 t = body->getMassSpaceInertiaTensor();
    std::vector<float> got = {t.x, t.y, t.z};
    // Which principal axis comes first is a matter of convention, so both sides are compared in
    // ascending order.
    std::sort(got.begin(), got.end());
    // The tolerance is relative to the largest moment, m[2] after the peer's sort, so it scales
    // with the size of the cloud.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[size_t(i)], m[i], 1e-4f * m[2]);
  }
}

// Rows run along X and columns along Z from the field's origin: a field whose last three rows stand 1 m
// higher holds one ball low and one high, and its bounds start at the origin.
TEST_F(KitMeshes, HeightFieldRowsRunAlongX) {
  // Five rows by three columns: the unequal counts make a swap of the two axes show in the bounds
  // as well as in the heights.
  std::vector<int16_t> heights(5 * 3);
  // Samples are stored row by row, so (row 1, column 2) is entry 5. Rows 2 to 4 are raised.
  for (uint32_t r = 0; r < 5; ++r)
    for (uint32_t c = 0; c < 3; ++c) heights[r * 3 + c] = r >= 2 ? 100 : 0;
  kit3d::HeightFieldDesc desc;
  desc.nbRows = 5;
  desc.nbColumns = 3;
  desc.samples = {15, 2, heights.data()};
  kit3d::HeightField* field = kit3d::CreateHeightField(*sdk, desc);
  ASSERT_NE(field, nullptr);
  // With row and column swapped, this would read the low sample (0, 2), and the next check the
  // raised one (2, 1).
  EXPECT_EQ(field->getHeight(2, 0), 100);
  EXPECT_EQ(field->getHeight(1, 2), 0);
  const kit3d::Geometry geometry = kit3d::Geometry::Heights(field, 4.0f, 0.01f, 4.0f);
  kit3d::Vec3 lo, hi;
  ASSERT_TRUE(kit3d::GetWorldBounds(geometry, {}, 1.0f, lo, hi));
  EXPECT_NEAR(lo.x, 0.0f, 1e-5f);
  // Five rows span four cells of 4 m, 16 m along X; three columns span two cells, 8 m along Z.
  EXPECT_NEAR(hi.x, 16.0f, 1e-5f);
  EXPECT_NEAR(lo.y, 0.0f, 1e-5f);
  // The raised samples set the top: 100 · 0.01 = 1 m.
  EXPECT_NEAR(hi.y, 1.0f, 1e-5f);
  EXPECT_NEAR(lo.z, 0.0f, 1e-5f);
  EXPECT_NEAR(hi.z, 8.0f, 1e-5f);
  Static(geometry, {0, 0, 0});
  field->release();
  // x = 1.5 lies between rows 0 and 1, on the flat low part. The surface climbs between x = 4 and
  // 8, so the ball does not touch the slope.
  kit3d::RigidDynamic* low = Body(kit3d::Geometry::Sphere(0.5f), {1.5f, 2, 4});
  // x = 13 lies between rows 3 and 4, on the raised part, well past the slope.
  kit3d::RigidDynamic* high = Body(kit3d::Geometry::Sphere(0.5f), {13, 3, 4});
  Step(100);
  // Both balls have radius 0.5, so their heights differ by the 1 m between the two levels.
  EXPECT_NEAR(low->getGlobalPose().p.y, 0.5f, 0.03f);
  EXPECT_NEAR(high->getGlobalPose().p.y, 1.5f, 0.03f);
}

// A hull of a scaled cube has the inertia of the box it makes.
TEST_F(KitMeshes, HullMassFollowsTheBox) {
  kit3d::ConvexMesh* cube = Convex(CookConvex(CubeCorners(0.5f)));
  ASSERT_NE(cube, nullptr);
  kit3d::RigidDynamic* body = sdk->createRigidDynamic({});
  actors.push_back(body);
  kit3d::Pose local;
  // The shape sits 1 m off the body's origin, so a result that ignored the local pose would leave
  // the centre of mass at 0.
  local.p = {1.0f, 0.0f, 0.0f};
  ASSERT_NE(body->createShape(kit3d::Geometry::Convex(cube, {2, 1, 3}), *GetDefaultKitMaterial(), local, kMeshSolid), nullptr);
  cube->release();
  // Mass 6 turns the box formula into round numbers: 5, 6.5 and 2.5.
  ASSERT_TRUE(kit3d::SetMassAndUpdateInertia(*body, 6.0f, nullptr));
  EXPECT_NEAR(body->getCMassLocalPose().p.x, 1.0f, 1e-5f);
  // Sides 2, 1, 3: I = m (b² + c²) / 12 and so on.
  std::vector<float> expected = {6.0f * (1 + 9) / 12, 6.0f * (4 + 9) / 12, 6.0f * (4 + 1) / 12};
  // The tensor is taken about the centre of mass, so the 1 m offset must not show in it; about the
  // body's origin two of the moments would be larger by 6 · 1² = 6.
  const kit3d::Vec3 t = body->getMassSpaceInertiaTensor();
  std::vector<float> got = {t.x, t.y, t.z};
  // Sorted on both sides, as the order of the principal axes is not fixed by the shape's own axes.
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], expected[i], 1e-4f);
}

}  // namespace
