// The triangles of a mesh as collision data: the exact messages of each refusal, strips unrolled with
// their winding, equal positions welded, hulls of at most 256 vertices, mirrored meshes cooked facing the
// other way, baked bytes and kit meshes made again from them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Physics/PhysicsTestSupport.h"
#include "Platform/Physics3D/KitMeshes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/CollisionMeshData.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Physics/MemoryStream.h"
#include "Runtime/Physics/PhysicsModule.h"

namespace {

using physics_test::ReportRecorder;
using physics_test::ScopedPhysics;

// One submesh as Make hands it to SetIndices. Its position in the list is the submesh number that
// the refusal messages quote.
struct Submesh {
  int32_t topology;
  std::vector<uint32_t> indices;
};

// Owns every mesh a test makes. TearDown runs before the members are destroyed, so the meshes go
// while the physics held by the fixture is still up.
class CollisionMeshes : public ::testing::Test {
 protected:
  void TearDown() override {
    for (Mesh* mesh : meshes) DestroySingleObject(mesh);
  }
  // The mesh is entered in the list before anything is set on it, so TearDown destroys it whatever
  // the test does next, and the reference stays good until then. A failed SetIndices is an EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  Mesh& Make(const std::vector<Vector3f>& vertices, const std::vector<Submesh>& submeshes, const char* name = "Pieces") {
    auto* mesh = static_cast<Mesh*>(ProduceObject(kClassIDMesh, 0, kMemBaseObject, CreationMode::Register));
    meshes.push_back(mesh);
    mesh->SetName(name);
    if (!vertices.empty()) mesh->SetVertices(vertices.data(), uint32_t(vertices.size()));
    mesh->SetSubMeshCount(uint32_t(submeshes.size()), false);
    for (uint32_t s = 0; s < submeshes.size(); ++s)
      EXPECT_TRUE(mesh->SetIndices(submeshes[s].indices.data(), uint32_t(submeshes[s].indices.size()), s,
                                   submeshes[s].topology, 0));
    return *mesh;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& r : reports.Reports()) out.push_back(r.message);
    return out;
  }

  // Declared ahead of physics, so it is built first and destroyed last.
  ReportRecorder reports;
  ScopedPhysics physics;
  std::vector<Mesh*> meshes;
};

// Four points to a row in x, rows stacked in y, with z cycling through 0, 1, 2: point 5 is (1, 1,
// 2). The x and y pair is unique for each index, so welding merges nothing unless a test copies a
// position itself, and the changing z keeps the larger grids from being flat, which the hulls
// need.
std::vector<Vector3f> Grid(int count) {
  std::vector<Vector3f> v;
  for (int i = 0; i < count; ++i) v.push_back({float(i % 4), float(i / 4), float(i % 3)});
  return v;
}

// The tail shared by the expected messages. It holds Make's default name, so a test that compares
// against it must not name its mesh otherwise.
const char kDescription[] = " Mesh asset path \"\" Mesh name \"Pieces\"";

TEST_F(CollisionMeshes, RefusalsSayWhatAndWhich) {
  struct Case {
    const char* name;
    std::vector<Submesh> submeshes;
    std::string message;
  };
  // The quads case puts a valid triangle submesh first, so the expected number 1 shows that the
  // message names the offending submesh and not just the first. Only quads get the extra import
  // hint.
  const Case cases[] = {
      {"quads", {{kPrimitiveTriangles, {0, 1, 2}}, {kPrimitiveQuads, {0, 1, 2, 3}}},
       "Failed to extract collision data: Submesh 1 uses unsupported primitive type \"Quads\". Please use either "
       "\"TriangleStrip\" or \"Triangles\". Please make sure you have unchecked \"Keep Quads\" on your model's Import "
       "Settings." + std::string(kDescription)},
      {"lines", {{kPrimitiveLines, {0, 1}}},
       "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Lines\". Please use either "
       "\"TriangleStrip\" or \"Triangles\"." + std::string(kDescription)},
      {"points", {{kPrimitivePoints, {0, 1, 2}}},
       "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Points\". Please use either "
       "\"TriangleStrip\" or \"Triangles\"." + std::string(kDescription)},
      {"no indices", {{kPrimitiveTriangles, {}}}, "Failed getting triangles. Submesh 0 has no indices." + std::string(kDescription)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh& mesh = Make(Grid(8), c.submeshes);
    // A fresh recorder for each case, so that exactly one report can be demanded without counting
    // those of the cases before.
    const ReportRecorder recorder;
    EXPECT_EQ(CreateMeshCollisionData(mesh, false, Matrix4x4f::identity, 0), nullptr);
    ASSERT_EQ(recorder.Reports().size(), 1u);
    EXPECT_EQ(recorder.Reports()[0].message, c.message);
    EXPECT_EQ(recorder.Reports()[0].mode, kLogModeError);
    EXPECT_EQ(recorder.Reports()[0].instanceID, mesh.GetInstanceID());
  }
}

TEST_F(CollisionMeshes, EmptyAndUnreadableMeshes) {
  Mesh& empty = Make({}, {});
  EXPECT_EQ(CreateMeshCollisionData(empty, false, Matrix4x4f::identity, 0), nullptr);
  // A mesh with no vertices and no submeshes gives null silently. This has to be checked before
  // the next mesh adds its error.
  EXPECT_TRUE(reports.Reports().empty());
  Mesh& hidden = Make(Grid(4), {{kPrimitiveTriangles, {0, 1, 2}}});
  // Drops the vertex data but leaves the submesh in place, which must be reported as
  // non-accessible and not pass for the silent empty mesh above.
  hidden.GetWritableSharedData().m_VertexData.FreeData();
  EXPECT_EQ(CreateMeshCollisionData(hidden, true, Matrix4x4f::identity, 0), nullptr);
  EXPECT_EQ(Messages(), std::vector<std::string>{"CollisionMeshData couldn't be created because the mesh has been marked as "
                                                 "non-accessible." + std::string(kDescription)});
}

TEST_F(CollisionMeshes, NonFiniteVertexIsReportedOnceAndCooked) {
  std::vector<Vector3f> vertices = Grid(12);
  // Two bad vertices, both in the third triangle 7, 8, 9. Only the first, index 7, is reported, as
  // a warning and not an error, and cooking goes on: the two finite triangles out of three remain.
  vertices[7] = {std::nanf(""), 0.0f, 0.0f};
  vertices[9] = {INFINITY, 0.0f, 0.0f};
  Mesh& mesh = Make(vertices, {{kPrimitiveTriangles, {0, 1, 4, 1, 5, 4, 7, 8, 9}}});
  auto* cooked = static_cast<kit3d::TriangleMesh*>(CreateMeshCollisionData(mesh, false, Matrix4x4f::identity, 0));
  ASSERT_NE(cooked, nullptr);
  EXPECT_EQ(cooked->getNbTriangles(), 2u);
  cooked->release();
  ASSERT_EQ(reports.Reports().size(), 1u);
  EXPECT_EQ(reports.Reports()[0].message, "Collision mesh vertex at index 7 contains a non-finite value (nan, 0.000000, "
                                          "0.000000). This might cause a crash." + std::string(kDescription));
  EXPECT_EQ(reports.Reports()[0].mode, kLogModeWarning);
}

// A strip gives one triangle per window of three indices, with the first two swapped in every odd
// window to keep the winding: 0, 1, 2, 3 gives (0, 1, 2) and then (2, 1, 3). Dropped windows still
// count for the parity: in the join case windows 1 and 2 vanish, window 3 is odd and becomes (3,
// 2, 4), and window 4 is even and stays (3, 4, 5).
TEST_F(CollisionMeshes, StripsUnrollAndEqualPositionsWeld) {
  struct Case {
    const char* name;
    std::vector<Vector3f> vertices;
    std::vector<Submesh> submeshes;
    std::vector<uint16_t> indices;
    size_t vertexCount;
  };
  // Vertex 5 repeats vertex 1, so the weld case expects index 5 rewritten to 1 and five vertices
  // left.
  std::vector<Vector3f> twin = Grid(6);
  twin[5] = twin[1];
  const Case cases[] = {
      {"strip", Grid(6), {{kPrimitiveTriangleStrip, {0, 1, 2, 3}}}, {0, 1, 2, 2, 1, 3}, 6},
      // The join 1, 2, 2, 3 makes no triangle of the windows holding the repeated index.
      {"strip join", Grid(6), {{kPrimitiveTriangleStrip, {0, 1, 2, 2, 3, 4, 5}}}, {0, 1, 2, 3, 2, 4, 3, 4, 5}, 6},
      {"triangles then strip", Grid(6), {{kPrimitiveTriangles, {0, 1, 2}}, {kPrimitiveTriangleStrip, {3, 4, 5}}},
       {0, 1, 2, 3, 4, 5}, 6},
      {"weld", twin, {{kPrimitiveTriangles, {0, 1, 2, 5, 3, 4}}}, {0, 1, 2, 1, 3, 4}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh& mesh = Make(c.vertices, c.submeshes);
    CollisionMeshData data;
    ASSERT_TRUE(ExtractCollisionMeshData(mesh, data));
    EXPECT_EQ(std::vector<uint16_t>(data.indices.begin(), data.indices.end()), c.indices);
    EXPECT_EQ(data.vertices.size(), c.vertexCount);
    // The remap keeps one entry per source vertex even after welding: six entries for five
    // vertices in the weld case.
    EXPECT_EQ(data.remap.size(), c.vertices.size());
  }
}

TEST_F(CollisionMeshes, HullsOfManyPointsKeepAtMost256) {
  std::vector<Vector3f> points;
  for (int i = 0; i < 1000; ++i) {
    // Spreads the points over the unit sphere, y running from 0.999 down to -0.999. The half step
    // keeps y off the poles, where r would be 0 and the points would no longer differ by angle.
    // Being on a sphere, every point is a corner of the full hull, so the limit really has to cut.
    const float y = 1.0f - 2.0f * (float(i) + 0.5f) / 1000.0f, r = std::sqrt(1.0f - y * y);
    points.push_back({r * std::cos(2.39996f * float(i)), y, r * std::sin(2.39996f * float(i))});
  }
  // The one triangle touches three points only, yet at least 200 hull vertices are expected below:
  // a hull is built from all the vertices, not from the indexed ones.
  Mesh& mesh = Make(points, {{kPrimitiveTriangles, {0, 1, 2}}});
  auto* hull = static_cast<kit3d::ConvexMesh*>(CreateMeshCollisionData(mesh, true, Matrix4x4f::identity, 0));
  ASSERT_NE(hull, nullptr);
  EXPECT_LE(hull->getNbVertices(), 256u);
  EXPECT_GE(hull->getNbVertices(), 200u);
  hull->release();
}

// A mirroring matrix with flag 4 cooks every triangle wound the other way; without the flag the matrix
// alone mirrors the points but keeps the index order.
TEST_F(CollisionMeshes, MirroredMeshesCookWithFlippedNormals) {
  Mesh& mesh = Make(Grid(6), {{kPrimitiveTriangles, {0, 1, 4, 2, 3, 5}}});
  Matrix4x4f mirror = Matrix4x4f::identity;
  // Scales x by -2, which both mirrors and stretches, so an applied matrix shows in the
  // coordinates: vertex 1 goes from x = 1 to x = -2.
  mirror.m_Data[0] = -2.0f;
  struct Case {
    int32_t flags;
    std::vector<uint32_t> triangles;
  };
  // Flipping keeps each triangle's first index and swaps the other two: (0, 1, 4) becomes (0, 4,
  // 1).
  const Case cases[] = {{0, {0, 1, 4, 2, 3, 5}}, {1, {0, 1, 4, 2, 3, 5}}, {kCollisionMeshFlipped, {0, 4, 1, 2, 5, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    auto* cooked = static_cast<kit3d::TriangleMesh*>(CreateMeshCollisionData(mesh, false, mirror, c.flags));
    ASSERT_NE(cooked, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(cooked->getTriangles(), cooked->getTriangles() + 6), c.triangles);
    // With flags 0 the matrix is not applied at all and the points stay as they were; the other
    // two cases transform them.
    EXPECT_EQ(cooked->getVertices()[1].x, c.flags == 0 ? 1.0f : -2.0f);
    cooked->release();
  }
}

TEST_F(CollisionMeshes, BakedBytesMakeTheMeshAgain) {
  Mesh& mesh = Make(Grid(8), {{kPrimitiveTriangles, {0, 1, 4, 1, 5, 4, 2, 3, 6}}});
  const kit3d::CookingParams before = GetPhysicsCooking().getParams();
  for (bool convex : {false, true}) {
    SCOPED_TRACE(convex);
    dynamic_array<uint8_t> baked(kMemTempAlloc);
    BakeCollisionMesh(mesh, convex, 3, baked);
    ASSERT_FALSE(baked.empty());
    // The cooking object is shared, so a bake must leave its target platform as it found it.
    EXPECT_EQ(GetPhysicsCooking().getParams().targetPlatform, before.targetPlatform);
    // Exactly what the cooker writes.
    MemoryStream direct(nullptr, 0);
    ASSERT_TRUE(CookMesh(mesh, convex, Matrix4x4f::identity, 0, direct));
    ASSERT_EQ(baked.size(), direct.GetWrittenLength());
    EXPECT_EQ(std::vector<uint8_t>(baked.begin(), baked.end()),
              std::vector<uint8_t>(direct.GetBuffer(), direct.GetBuffer() + direct.GetWrittenLength()));
    // The result is an untyped pointer that the test owns. The convex argument alone tells which
    // class to cast it to before releasing it.
    void* made = CreateMeshFromCookedData(convex, baked.data(), uint32_t(baked.size()));
    ASSERT_NE(made, nullptr);
    if (convex) {
      // A hull with volume has at least four corners.
      EXPECT_GE(static_cast<kit3d::ConvexMesh*>(made)->getNbVertices(), 4u);
      static_cast<kit3d::ConvexMesh*>(made)->release();
    } else {
      EXPECT_EQ(static_cast<kit3d::TriangleMesh*>(made)->getNbTriangles(), 3u);
      static_cast<kit3d::TriangleMesh*>(made)->release();
    }
    // The same bytes, cut short or read as the other kind, make nothing.
    EXPECT_EQ(CreateMeshFromCookedData(convex, baked.data(), uint32_t(baked.size() - 1)), nullptr);
    EXPECT_EQ(CreateMeshFromCookedData(!convex, baked.data(), uint32_t(baked.size())), nullptr);
  }
  // A mesh that cannot be cooked bakes to an empty array.
  Mesh& lines = Make(Grid(4), {{kPrimitiveLines, {0, 1}}});
  dynamic_array<uint8_t> baked(kMemTempAlloc);
  // Starts with a byte in the array, so the checks prove that a failed bake discards old contents
  // and gives up the storage too, rather than leaving the array untouched.
  baked.push_back(7);
  BakeCollisionMesh(lines, false, 1, baked);
  EXPECT_TRUE(baked.empty());
  EXPECT_EQ(baked.capacity(), 0u);
  EXPECT_EQ(CreateMeshFromCookedData(false, nullptr, 0), nullptr);
}

}  // namespace

namespace {

// The physics module's mesh slots: a mesh's kit mesh, its baked bytes and the mesh made again from them,
// height fields, and one release for each of them.
TEST_F(CollisionMeshes, TheModuleSlotsReachTheMeshPath) {
  // Must come before the module is fetched and used; the cleanup at the end pairs with it.
  InitializePhysicsModule(nullptr);
  IPhysics* module = GetIPhysics();
  ASSERT_NE(module, nullptr);
  Mesh& mesh = Make(Grid(8), {{kPrimitiveTriangles, {0, 1, 4, 1, 5, 4}}});
  auto* made = static_cast<kit3d::TriangleMesh*>(module->CreateMeshCollisionData(mesh, false, Matrix4x4f::identity, 0));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getNbTriangles(), 2u);
  module->ReleaseTriangleMesh(made);
  dynamic_array<uint8_t> baked(kMemTempAlloc);
  module->BakeCollisionMesh(mesh, true, 0, baked);
  ASSERT_FALSE(baked.empty());
  auto* hull = static_cast<kit3d::ConvexMesh*>(module->CreateMeshFromCookedData(true, baked.data(), baked.size()));
  ASSERT_NE(hull, nullptr);
  module->ReleaseConvexMesh(hull);
  // The bytes were baked as a hull, so asking for a triangle mesh gives null here too.
  EXPECT_EQ(module->CreateMeshFromCookedData(false, baked.data(), baked.size()), nullptr);
  // Four equal samples fill the 2 by 2 field. The descriptor points into this vector, so it must
  // stay alive through the creation call.
  std::vector<int16_t> heights(4, 7);
  kit3d::HeightFieldDesc desc;
  desc.nbRows = 2;
  desc.nbColumns = 2;
  desc.samples = {4, 2, heights.data()};
  auto* field = static_cast<kit3d::HeightField*>(module->CreateHeightField(&desc));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->getHeight(1, 1), 7);
  // Height fields go through the general release, while triangle meshes and hulls have slots of
  // their own. This release and FreeMemory must both accept null.
  module->ReleasePhysicsObject(field);
  module->ReleasePhysicsObject(nullptr);
  module->FreeMemory(nullptr);
  CleanupPhysicsModule(nullptr);
}

}  // namespace
