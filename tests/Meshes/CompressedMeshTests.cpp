// The compressed mesh's encoding rules and its refusals of records that disagree with themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Meshes/Mesh.h"

namespace {

class CompressedMeshTest : public ::testing::Test {
 protected:
  Mesh mesh{kMemBaseObject, CreationMode::Register};
  Mesh decoded{kMemBaseObject, CreationMode::Register};

  CompressedMesh Compress(int level) {
    CompressedMesh record;
    record.Compress(mesh, GetMeshCompressionSettings(level));
    return record;
  }
};

TEST_F(CompressedMeshTest, EqualPositionsTakeNoBitsAndDecodeToTheStart) {
  const Vector3f positions[3] = {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}};
  mesh.SetVertices(positions, 3);
  const CompressedMesh record = Compress(1);
  EXPECT_EQ(record.m_Vertices.m_BitSize, 0);
  EXPECT_TRUE(record.m_Vertices.m_Data.empty());
  ASSERT_TRUE(record.Decompress(decoded));
  Vector3f out[3];
  decoded.GetVertices(out);
  EXPECT_EQ(out[2], Vector3f(2, 2, 2));
}

TEST_F(CompressedMeshTest, TextureCoordinatesGetBitsForTheirRange) {
  const Vector3f positions[2] = {{0, 0, 0}, {1, 1, 1}};
  mesh.SetVertices(positions, 2);
  struct Case {
    float high;
    int bits;
  };
  for (const Case& c : {Case{1, 10}, Case{4, 12}}) {
    SCOPED_TRACE(c.high);
    const float uv[4] = {0, 0, c.high, c.high};
    mesh.SetUVs(0, uv, 2, 2);
    const CompressedMesh record = Compress(2);
    EXPECT_EQ(record.m_UV.m_BitSize, c.bits);
    EXPECT_EQ(record.m_UVInfo, 0x5u);
  }
}

TEST_F(CompressedMeshTest, ColoursAboveOneDecodeIntoAFloatChannel) {
  const Vector3f positions[2] = {{0, 0, 0}, {1, 1, 1}};
  mesh.SetVertices(positions, 2);
  const ColorRGBAf bright[2] = {{0, 0, 0, 2}, {1, 1, 1, 1}};
  mesh.SetColors(bright, 2);
  ASSERT_TRUE(Compress(1).Decompress(decoded));
  EXPECT_EQ(decoded.GetVertexData().GetChannel(kShaderChannelColor).format, kChannelFormatFloat);
  const ColorRGBAf plain[2] = {{0, 0, 0, 1}, {1, 0.5f, 1, 1}};
  mesh.SetColors(plain, 2);
  ASSERT_TRUE(Compress(1).Decompress(decoded));
  EXPECT_EQ(decoded.GetVertexData().GetChannel(kShaderChannelColor).format, kChannelFormatColor);
}

TEST_F(CompressedMeshTest, FourEqualWeightsDecodeToSevenSevenSevenAndTen) {
  mesh.GetWritableSharedData().m_Skin.resize_initialized(1);
  const Vector3f positions[1] = {{0, 0, 0}};
  mesh.SetVertices(positions, 1);
  mesh.GetWritableSharedData().m_Skin[0] = BoneInfluence{{0.25f, 0.25f, 0.25f, 0.25f}, {4, 5, 6, 7}};
  ASSERT_TRUE(Compress(3).Decompress(decoded));
  const BoneInfluence& influence = decoded.GetSharedData().m_Skin[0];
  const float expected[4] = {static_cast<float>(7 / 31.0), static_cast<float>(7 / 31.0), static_cast<float>(7 / 31.0),
                             static_cast<float>(10 / 31.0)};
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(influence.weight[j], expected[j]) << j;
    EXPECT_EQ(influence.boneIndex[j], 4 + j) << j;
  }
}

TEST_F(CompressedMeshTest, OlderRecordsWithoutUVInfoTakeTwoSetsFromFourItemsPerVertex) {
  CompressedMesh record;
  const float positions[6] = {0, 0, 0, 1, 1, 1};
  record.m_Vertices.PackFloats(positions, 3, 12, 2, 16, false);
  const float uv[8] = {0, 0, 1, 1, 0.5f, 0.5f, 0.25f, 0.25f};
  record.m_UV.PackFloats(uv, 8, 0, 1, 16, false);
  ASSERT_TRUE(record.Decompress(decoded));
  EXPECT_TRUE(decoded.GetVertexData().HasChannel(kShaderChannelTexCoord0));
  EXPECT_TRUE(decoded.GetVertexData().HasChannel(kShaderChannelTexCoord1));
  float second[4];
  decoded.GetUVs(1, second, 2);
  EXPECT_NEAR(second[0], 0.5f, 1e-4);
}

struct CorruptCase {
  const char* name;
  void (*spoil)(CompressedMesh& record);
};

TEST_F(CompressedMeshTest, RecordsThatDisagreeWithThemselvesAreCorruptAndChangeNothing) {
  const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.SetVertices(positions, 3);
  const Vector3f normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  mesh.SetNormals(normals, 3);
  const int32_t triangles[3] = {0, 1, 2};
  ASSERT_TRUE(mesh.SetTriangles(triangles, 3, 0));
  const CorruptCase cases[] = {
      {"positions not a multiple of 3", [](CompressedMesh& r) { r.m_Vertices.m_NumItems = 8; }},
      {"normal signs fewer than vertices", [](CompressedMesh& r) { r.m_NormalSigns.m_NumItems = 2; }},
      {"a bit size above 32", [](CompressedMesh& r) { r.m_Triangles.m_BitSize = 33; }},
      {"data short of its items", [](CompressedMesh& r) { r.m_Vertices.m_Data.pop_back(); }},
      {"more than 65535 vertices", [](CompressedMesh& r) {
         r.m_Vertices.m_NumItems = 3 * 65536;
         r.m_Vertices.m_BitSize = 0;
       }},
  };
  for (const CorruptCase& c : cases) {
    SCOPED_TRACE(c.name);
    CompressedMesh record = Compress(1);
    c.spoil(record);
    LogCapture log;
    Mesh target(kMemBaseObject, CreationMode::Register);
    target.SetVertices(positions, 2);
    EXPECT_FALSE(record.Decompress(target));
    EXPECT_TRUE(log.Contains("Corrupt compressed mesh"));
    EXPECT_EQ(target.GetVertexCount(), 2u);
  }
}

TEST(PackedBitVectorTest, ItemsLieLeastSignificantBitFirst) {
  PackedIntVector vector;
  const uint32_t values[3] = {5, 2, 7};
  vector.PackInts(values, 3);
  EXPECT_EQ(vector.m_BitSize, 3);
  ASSERT_EQ(vector.m_Data.size(), 2u);
  EXPECT_EQ(vector.m_Data[0], 0xD5);  // 101, 010, then the low bits of 111
  EXPECT_EQ(vector.m_Data[1], 0x01);
  uint32_t out[3];
  vector.UnpackInts(out);
  EXPECT_EQ(out[2], 7u);
}

}  // namespace
