// Meshes the data builder stores (Content/TestData/meshes.desc), loaded through the persistent manager:
// their channels and submeshes of each topology, the compressed one decoded, and the plain file written
// again from the loaded meshes byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Files/SerializedFiles/SerializedFileWriter.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"

using files_test::PersistentManagerTest;

namespace {

// Loads objects from two stored files by path and local ID, through PPtr handles that the
// persistent manager resolves, and compares them with values fixed here. The first test reads both
// meshes of one file, the second hands the same two objects to a writer and compares the new file
// with the stored one, and the third follows a renderer's references to its mesh and bones. The
// stored files must have been built before the tests run, which is what the failure messages ask
// for.
const std::string kMeshesFile = std::string(build_paths::kTestDataDir) + "/meshes.assets";

// Moves the indices out of the temp-allocated array into a std::vector, which gtest can compare
// with a literal list and print on failure.
std::vector<uint32_t> Indices(const Mesh& mesh, uint32_t submesh) {
  dynamic_array<uint32_t> out(kMemTempAlloc);
  mesh.GetIndices(submesh, out);
  return std::vector<uint32_t>(out.begin(), out.end());
}

TEST_F(PersistentManagerTest, BuiltMeshesLoadWithTheirChannelsAndSubmeshes) {
  PersistentManager& manager = GetPersistentManager();
  LogCapture log;
  auto* quads = PPtr<Mesh>(manager.InstanceIDFromPathAndLocalID(kMeshesFile.c_str(), 1)).Get();
  ASSERT_NE(quads, nullptr) << "run the build: it writes " << kMeshesFile << "\n" << log.All();
  EXPECT_STREQ(quads->GetName(), "Quads");
  EXPECT_EQ(quads->GetVertexCount(), 5u);
  // 0x0D is 1 + 4 + 8, so bits 0, 2 and 3 are set: positions, colours and the first UV set, but no
  // normals (bit 1).
  EXPECT_EQ(quads->GetAvailableChannels(), 0x0Du);
  ASSERT_EQ(quads->GetSubMeshCount(), 3u);
  const int32_t topologies[3] = {kPrimitiveTriangles, kPrimitiveTriangleStrip, kPrimitiveQuads};
  const std::vector<uint32_t> indices[3] = {{0, 1, 2, 0, 2, 3}, {0, 1, 4, 2, 3}, {0, 1, 2, 3}};
  for (uint32_t s = 0; s < 3; ++s) {
    EXPECT_EQ(quads->GetSubMesh(s).topology, topologies[s]);
    EXPECT_EQ(Indices(*quads, s), indices[s]);
  }
  // The strip 0, 1, 4, 2, 3 is the one submesh that reaches vertex 4, so its range covers five
  // vertices.
  EXPECT_EQ(quads->GetSubMesh(1).vertexCount, 5u);
  EXPECT_NE(quads->GetHandle(), 0u);  // given by the after-load

  auto* compressed = PPtr<Mesh>(manager.InstanceIDFromPathAndLocalID(kMeshesFile.c_str(), 2)).Get();
  ASSERT_NE(compressed, nullptr);
  EXPECT_EQ(compressed->m_MeshCompression, 2);
  EXPECT_EQ(compressed->GetVertexCount(), 4u);
  Vector3f positions[4];
  compressed->GetVertices(positions);
  // Compression stores rounded values, so positions and UVs are compared within a tolerance, while
  // the indices below must match exactly.
  EXPECT_NEAR(positions[2].x, 1.0f, 1e-4);
  EXPECT_NEAR(positions[2].y, 1.0f, 1e-4);
  float uv[8];
  compressed->GetUVs(0, uv, 2);
  // With two floats for each vertex, uv[7] is the second coordinate of vertex 3, the last one.
  EXPECT_NEAR(uv[7], 1.0f, 1e-3);
  EXPECT_EQ(Indices(*compressed, 0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  // Leaving out the first letter matches both "Error" and "error".
  EXPECT_FALSE(log.Contains("rror")) << log.All();
}

TEST_F(PersistentManagerTest, TheBuiltPlainMeshIsWrittenAgainByteForByte) {
  PersistentManager& manager = GetPersistentManager();
  auto* quads = PPtr<Mesh>(manager.InstanceIDFromPathAndLocalID(kMeshesFile.c_str(), 1)).Get();
  ASSERT_NE(quads, nullptr);
  SerializedFileWriter writer;
  // The objects keep the local IDs they were loaded under, 1 and 2; other IDs would change the
  // bytes written.
  writer.AddObject(*quads, 1);
  auto* compressed = PPtr<Object>(manager.InstanceIDFromPathAndLocalID(kMeshesFile.c_str(), 2)).Resolve();
  ASSERT_NE(compressed, nullptr);
  writer.AddObject(*compressed, 2);
  const std::string copy = PathOf("meshes.assets");
  // The write names the stored file's own path and the remap sends it to the copy, so the original
  // stays there to compare with.
  manager.SetPathRemap(kMeshesFile.c_str(), copy.c_str());
  ASSERT_TRUE(manager.WriteFile(kMeshesFile.c_str(), writer));
  manager.SetPathRemap(kMeshesFile.c_str(), "");
  EXPECT_EQ(files_test::ReadBytes(copy), files_test::ReadBytes(kMeshesFile));
}

}  // namespace

// Content/TestData/skinned.desc: a skinned mesh with its influences and bind poses, and the renderer
// that names its mesh, bones and root.
TEST_F(PersistentManagerTest, ABuiltSkinnedMeshAndItsRendererLoadWithTheirBones) {
  const std::string file = std::string(build_paths::kTestDataDir) + "/skinned.assets";
  PersistentManager& manager = GetPersistentManager();
  LogCapture log;
  auto* mesh = PPtr<Mesh>(manager.InstanceIDFromPathAndLocalID(file.c_str(), 7)).Get();
  ASSERT_NE(mesh, nullptr) << "run the build: it writes " << file << "\n" << log.All();
  ASSERT_TRUE(mesh->HasBoneInfluences());
  ASSERT_EQ(mesh->GetBindPoseCount(), 2u);
  EXPECT_EQ(mesh->GetBindPoses()[1].GetPosition(), Vector3f(-1, 0, 0));
  // The skin data comes back untyped, and the cast matches the argument: 2 asks for two influences
  // for each vertex. Entry 2 is therefore the third vertex.
  const auto* two = static_cast<const BoneInfluence2*>(mesh->GetSkinData(2));
  ASSERT_NE(two, nullptr);
  EXPECT_FLOAT_EQ(two[2].weight[0], 0.75f);
  EXPECT_EQ(two[2].boneIndex[1], 1);
  EXPECT_TRUE(mesh->ValidateBoneIndices(2));

  auto* renderer = PPtr<SkinnedMeshRenderer>(manager.InstanceIDFromPathAndLocalID(file.c_str(), 8)).Get();
  ASSERT_NE(renderer, nullptr);
  // Compares pointers: the renderer's reference must lead to the mesh already loaded above, not to
  // a second copy.
  EXPECT_EQ(renderer->GetMesh(), mesh);
  ASSERT_EQ(renderer->GetBoneCount(), 2u);
  EXPECT_EQ(renderer->GetBone(1), manager.InstanceIDFromPathAndLocalID(file.c_str(), 6));
  EXPECT_EQ(renderer->GetRootBone(), manager.InstanceIDFromPathAndLocalID(file.c_str(), 2));
  EXPECT_EQ(renderer->GetQuality(), 2);
  EXPECT_TRUE(renderer->GetUpdateWhenOffscreen());
  // Bounds from the bones at rest: the six vertices' box.
  AABB world;
  renderer->GetWorldAABB(world);
  // The box is given as centre and half-size, so 0.5 and 0.5 mean 0 to 1 on each axis.
  EXPECT_EQ(world, AABB(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0.5f, 0.5f, 0.5f)));
  EXPECT_FALSE(log.Contains("rror")) << log.All();
}
