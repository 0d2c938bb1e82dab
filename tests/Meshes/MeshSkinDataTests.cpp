// The skin data a mesh derives from its bone influences: the one-, two- and four-bone records, their
// device buffers, the bone-index check with its message and its sticky failure, and the per-bone bounds;
// and what clearing the skin caches drops.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "Foundation/LogCapture.h"
#include "Meshes/MeshTestDevice.h"
#include "Meshes/SkinnedMeshTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace {

using skin_test::BuildSkinnedMesh;
using skin_test::SkinnedMeshSpec;
using skin_test::TranslationMatrix;

// Drives one registered mesh through influences, bind poses and positions, then reads back what it
// derives from them. The fixture installs the shared capturing device for the length of a test, so
// buffer bytes and deletions can be held against the records in memory. Derived records, buffers,
// bounds and the index verdict are kept between calls, so several tests turn on the order of edit,
// read and ClearSkinCaches.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr char kBadIndex[] = "Bone influences index is not within the number of bones.";

class MeshSkinDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GetGfxDevice returns a reference, so HasGfxDevice is asked first and a missing device is
    // remembered as null.
    previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    // The device outlives each test, so what an earlier one recorded is dropped before this one
    // counts its own deletions.
    device.Reset();
    SetGfxDevice(&device);
  }
  void TearDown() override {
    // The mesh goes while the capturing device is still installed, so buffers it still holds are
    // not released against the device restored below.
    mesh.reset();
    SetGfxDevice(previous);
  }

  // Three vertices on two bind poses: bone 0 at (+1, 0, 0), bone 1 at (0, +10, 0) in bind space.
  void BuildTwoBones(const BoneInfluence& first, int32_t secondBone = 1) {
    SkinnedMeshSpec spec;
    spec.positions = {{0, 0, 0}, {1, 2, 3}, {-1, -2, -3}};
    // Vertex 0 takes the caller's influence; vertices 1 and 2 follow bone 0 and secondBone with
    // full weight. With two bind poses, a secondBone of 2 is the first index out of range.
    spec.influences = {first, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}}, BoneInfluence{{1, 0, 0, 0}, {secondBone, 0, 0, 0}}};
    spec.bindPoses = {TranslationMatrix(1, 0, 0), TranslationMatrix(0, 10, 0)};
    BuildSkinnedMesh(*mesh, spec);
  }

  GfxDevice* previous = nullptr;
  mesh_test::CapturingDevice& device = mesh_test::SharedDevice();
  std::unique_ptr<Mesh> mesh = std::make_unique<Mesh>(kMemBaseObject, CreationMode::Register);
};

TEST_F(MeshSkinDataTest, AMeshWithoutInfluencesHasNoSkinDataOfAnyKind) {
  const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh->SetVertices(positions, 3);
  for (int kind : {1, 2, 3, 4}) {
    EXPECT_EQ(mesh->GetSkinData(kind), nullptr) << kind;
    EXPECT_EQ(mesh->GetSkinBuffer(kind), nullptr) << kind;
  }
}

TEST_F(MeshSkinDataTest, EachKindHoldsItsRecordsWithTheTwoBoneWeightsRenormalised) {
  // Vertex 0's two leading weights sum to 0.8, so its two-bone record holds 0.6 / 0.8 = 0.75 and
  // 0.2 / 0.8 = 0.25. The third weight is dropped, not merged into the first, although both name
  // bone 1.
  BuildTwoBones(BoneInfluence{{0.6f, 0.2f, 0.2f, 0}, {1, 0, 1, 0}});
  const auto* four = static_cast<const BoneInfluence4*>(mesh->GetSkinData(4));
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(four[0].weight[2], 0.2f);
  EXPECT_EQ(four[0].boneIndex[2], 1);
  const auto* two = static_cast<const BoneInfluence2*>(mesh->GetSkinData(2));
  ASSERT_NE(two, nullptr);
  EXPECT_FLOAT_EQ(two[0].weight[0], 0.75f);
  EXPECT_FLOAT_EQ(two[0].weight[1], 0.25f);
  EXPECT_EQ(two[0].boneIndex[0], 1);
  EXPECT_EQ(two[0].boneIndex[1], 0);
  EXPECT_EQ(two[1].weight[0], 1.0f);
  const auto* one = static_cast<const BoneInfluence1*>(mesh->GetSkinData(1));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one[0].boneIndex, 1);
  EXPECT_EQ(one[2].boneIndex, 1);
  // No three-bone record exists, so kind 3 yields null even on a skinned mesh.
  EXPECT_EQ(mesh->GetSkinData(3), nullptr);
}

TEST_F(MeshSkinDataTest, BoneBoundsHoldEachBonesWeightedVerticesInItsBindSpaceAndUnusedBonesStayEmpty) {
  SkinnedMeshSpec spec;
  spec.positions = {{0, 0, 0}, {1, 2, 3}, {-1, -2, -3}};
  // Bone 2 is named only with a zero weight: it moves nothing.
  spec.influences = {BoneInfluence{{1, 0, 0, 0}, {0, 2, 0, 0}}, BoneInfluence{{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}},
                     BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}}};
  spec.bindPoses = {TranslationMatrix(1, 0, 0), TranslationMatrix(0, 10, 0), TranslationMatrix(5, 5, 5)};
  BuildSkinnedMesh(*mesh, spec);
  // Bone 0 shifts x by 1, which puts the vertices at (1, 0, 0), (2, 2, 3) and (0, -2, -3). Bone 1
  // gets vertex 1 alone, at (1, 2 + 10, 3); its weight of 0.5 does not scale the point.
  const dynamic_array<MinMaxAABB>& bounds = mesh->GetCachedBoneBounds();
  ASSERT_EQ(bounds.size(), 3u);
  EXPECT_EQ(bounds[0].m_Min, Vector3f(0, -2, -3));
  EXPECT_EQ(bounds[0].m_Max, Vector3f(2, 2, 3));
  EXPECT_EQ(bounds[1].m_Min, Vector3f(1, 12, 3));
  EXPECT_EQ(bounds[1].m_Max, Vector3f(1, 12, 3));
  // An empty box is inverted infinity, so callers must expect a minimum above the maximum for a
  // bone that moves nothing.
  EXPECT_EQ(bounds[2].m_Min, Vector3f(kInf, kInf, kInf));
  EXPECT_EQ(bounds[2].m_Max, Vector3f(-kInf, -kInf, -kInf));
}

TEST_F(MeshSkinDataTest, ABlendShapeWidensTheBoundsOfTheBonesMovingItsVertex) {
  BuildTwoBones(BoneInfluence{{1, 0, 0, 0}, {1, 0, 0, 0}});
  BlendShapeVertex moved;
  moved.vertex = Vector3f(4, -1, 0);
  moved.index = 0;
  // Vertex 0 sits at the origin, so the offset is also its moved position. Bone 1 lifts y by 10,
  // which makes its span (0, 9, 0) to (4, 10, 0) before vertex 2 joins.
  mesh->m_Shapes.vertices.push_back(moved);
  const dynamic_array<MinMaxAABB>& bounds = mesh->GetCachedBoneBounds();
  ASSERT_EQ(bounds.size(), 2u);
  // Vertex 0 spans (0, -1, 0) to (4, 0, 0), and bone 1 adds vertex 2 at (-1, 8, -3).
  EXPECT_EQ(bounds[1].m_Min, Vector3f(-1, 8, -3));
  EXPECT_EQ(bounds[1].m_Max, Vector3f(4, 10, 0));
}

TEST_F(MeshSkinDataTest, AnIndexAtTheBindPoseCountFailsUntilTheBindPosesGrow) {
  BuildTwoBones(BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}}, 2);
  {
    LogCapture log;
    EXPECT_TRUE(mesh->GetCachedBoneBounds().empty());
    EXPECT_EQ(log.LevelOf(kBadIndex), kConsoleLevelError);
  }
  EXPECT_FALSE(mesh->ValidateBoneIndices(2));
  EXPECT_TRUE(mesh->ValidateBoneIndices(3));
  // An index that is merely too high is judged against the current count, so a third bind pose
  // makes index 2 valid without ClearSkinCaches.
  mesh->GetWritableSharedData().m_BindPose.push_back(BindPoseMatrix());
  LogCapture log;
  EXPECT_EQ(mesh->GetCachedBoneBounds().size(), 3u);
  EXPECT_FALSE(log.Contains(kBadIndex));
}

TEST_F(MeshSkinDataTest, ANegativeIndexKeepsFailingUntilTheSkinCachesClear) {
  BuildTwoBones(BoneInfluence{{1, 0, 0, 0}, {-1, 0, 0, 0}});
  EXPECT_FALSE(mesh->ValidateBoneIndices(2));
  // The value -2 records that a negative index was found; -1, seen after a clear, means no verdict
  // is held.
  EXPECT_EQ(mesh->m_MaxBoneIndex, -2);
  // Mended influences are not looked at again while the failure is cached.
  mesh->GetWritableSharedData().m_Skin[0].boneIndex[0] = 0;
  // Two rounds show that the error is logged on each request, not just the first.
  for (int i = 0; i < 2; ++i) {
    LogCapture log;
    EXPECT_TRUE(mesh->GetCachedBoneBounds().empty());
    EXPECT_TRUE(log.Contains(kBadIndex));
  }
  mesh->ClearSkinCaches();
  EXPECT_TRUE(mesh->ValidateBoneIndices(2));
  // The mended indices are 0, 0 and 1, so the highest is 1.
  EXPECT_EQ(mesh->m_MaxBoneIndex, 1);
  EXPECT_EQ(mesh->GetCachedBoneBounds().size(), 2u);
}

TEST_F(MeshSkinDataTest, SkinBuffersHoldTheRecordsAndGoWithTheCachesAndAtTheNextUpload) {
  BuildTwoBones(BoneInfluence{{0.6f, 0.2f, 0.2f, 0}, {1, 0, 1, 0}});
  struct Case {
    int kind;
    size_t recordSize;
  };
  // Four floats and four 32-bit indices make 32 bytes, two of each make 16, and a lone index makes
  // 4. Three vertices therefore give buffers of 96, 48 and 12 bytes.
  for (const Case& c : {Case{4, 32}, Case{2, 16}, Case{1, 4}}) {
    GfxBuffer* buffer = mesh->GetSkinBuffer(c.kind);
    ASSERT_NE(buffer, nullptr) << c.kind;
    EXPECT_EQ(mesh->GetSkinBuffer(c.kind), buffer) << "made once";
    const std::vector<uint8_t> bytes = mesh_test::CapturingDevice::Bytes(buffer);
    ASSERT_EQ(bytes.size(), 3 * c.recordSize);
    EXPECT_EQ(std::memcmp(bytes.data(), mesh->GetSkinData(c.kind), bytes.size()), 0) << c.kind;
  }
  GfxBuffer* four = mesh->GetSkinBuffer(4);
  GfxBuffer* two = mesh->GetSkinBuffer(2);
  GfxBuffer* one = mesh->GetSkinBuffer(1);
  // The bounds must be filled here, or the capacity check below would pass with nothing freed.
  ASSERT_FALSE(mesh->GetCachedBoneBounds().empty());
  mesh->ClearSkinCaches();
  EXPECT_EQ(device.deletions[four], 1);
  EXPECT_EQ(device.deletions[two], 1);
  EXPECT_EQ(device.deletions[one], 1);
  EXPECT_TRUE(mesh->GetSharedData().m_TwoBoneSkin.empty());
  EXPECT_TRUE(mesh->GetSharedData().m_OneBoneSkin.empty());
  EXPECT_EQ(mesh->m_CachedBonesAABB.capacity(), 0u) << "the bone bounds are freed";
  EXPECT_EQ(mesh->m_MaxBoneIndex, -1);

  GfxBuffer* again = mesh->GetSkinBuffer(2);
  ASSERT_NE(again, nullptr);
  // The device may hand out a freed buffer's address again.
  const int deletedBefore = device.deletions[again];
  const Vector3f moved[3] = {{9, 9, 9}, {1, 2, 3}, {-1, -2, -3}};
  mesh->SetVertices(moved, 3);
  // The influences are unchanged, yet the upload after a vertex edit still drops the skin buffer.
  mesh->UploadToDevice();
  EXPECT_EQ(device.deletions[again], deletedBefore + 1);
}

TEST_F(MeshSkinDataTest, ClearingTheCachesLeavesASnapshotsDerivedRecordsAlone) {
  BuildTwoBones(BoneInfluence{{0.6f, 0.2f, 0.2f, 0}, {1, 0, 1, 0}});
  // The records are derived before the snapshot is taken, so that it shares them and the clear has
  // something to spare.
  ASSERT_NE(mesh->GetSkinData(2), nullptr);
  SharedMeshData* snapshot = mesh->AcquireSharedMeshData();
  const BoneInfluence2* held = snapshot->m_TwoBoneSkin.data();
  mesh->ClearSkinCaches();
  ASSERT_EQ(snapshot->m_TwoBoneSkin.size(), 3u);
  EXPECT_EQ(snapshot->m_TwoBoneSkin.data(), held);
  EXPECT_FLOAT_EQ(held[0].weight[0], 0.75f);
  EXPECT_TRUE(mesh->GetSharedData().m_TwoBoneSkin.empty());
  ThreadSharedObject::Release(snapshot, kMemVertexData);
}

}  // namespace
