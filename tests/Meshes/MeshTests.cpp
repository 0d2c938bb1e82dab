// The mesh's data model and its editing operations: a new mesh, copy on write, stream layouts, bounds,
// the load-time preparation, and every refusal with its exact text.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"

namespace {

// Checks one mesh at a time by editing it through its setters and reading back counts, records,
// raw bytes and logged text. Tests usually start from the fixture's quad, whose four vertices and
// six 16-bit indices give the byte offsets and sizes expected later. Where a setter would not
// allow a state, the stored records are written directly through GetWritableSharedData. Refusals
// are checked twice over: the message must appear and the mesh must keep what it had. Grid
// supplies any number of positions, in rows of seven at z = 0.5, for the tests on vertex counts.
std::vector<Vector3f> Grid(uint32_t count) {
  std::vector<Vector3f> positions;
  for (uint32_t i = 0; i < count; ++i) positions.emplace_back(static_cast<float>(i % 7), static_cast<float>(i / 7), 0.5f);
  return positions;
}

// Reads a submesh back through the mesh's own getter, so the result is already limited to what the
// index buffer really holds. An empty vector stands for an empty or unusable range.
std::vector<uint32_t> Indices(const Mesh& mesh, uint32_t submesh) {
  dynamic_array<uint32_t> out(kMemTempAlloc);
  mesh.GetIndices(submesh, out);
  return std::vector<uint32_t>(out.begin(), out.end());
}

class MeshTest : public ::testing::Test {
 protected:
  Mesh mesh{kMemBaseObject, CreationMode::Register};

  // The fourth corner is raised to z = 2, so the whole mesh and its first triangle have different
  // bounds. The six indices take 12 bytes. A failed assertion here leaves only this helper, not
  // the calling test.
  void SetQuad() {
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 2}};
    mesh.SetVertices(positions, 4);
    const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh.SetTriangles(triangles, 6, 0));
  }
};

TEST_F(MeshTest, ANewMeshHasOneZeroSubmeshNoVerticesAndBothDirtyBits) {
  ASSERT_EQ(mesh.GetSubMeshCount(), 1u);
  const SubMesh& sm = mesh.GetSubMesh(0);
  const SubMesh zero;
  // The comparison is bytewise, so it covers each field of the record, including ones added later.
  EXPECT_EQ(std::memcmp(&sm, &zero, sizeof(SubMesh)), 0);
  EXPECT_EQ(mesh.GetVertexCount(), 0u);
  EXPECT_EQ(mesh.GetStateFlags() & 3, 3);
  EXPECT_TRUE(mesh.m_IsReadable);
}

TEST_F(MeshTest, AHolderOfTheSharedDataKeepsItsSnapshotWhileTheMeshIsEdited) {
  SetQuad();
  SharedMeshData* snapshot = mesh.AcquireSharedMeshData();
  const std::vector<uint8_t> before(snapshot->m_VertexData.GetDataPtr(),
                                    snapshot->m_VertexData.GetDataPtr() + snapshot->m_VertexData.GetDataSize());
  const Vector3f moved[4] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
  // The snapshot still refers to the shared data, so this write makes the mesh move to a copy of
  // its own. The mesh thereby gives up its reference, which leaves the count at 1, held by the
  // test, until the Release below.
  mesh.SetVertices(moved, 4);
  EXPECT_NE(&mesh.GetSharedData(), snapshot);
  EXPECT_EQ(std::vector<uint8_t>(snapshot->m_VertexData.GetDataPtr(),
                                 snapshot->m_VertexData.GetDataPtr() + snapshot->m_VertexData.GetDataSize()),
            before);
  EXPECT_EQ(snapshot->GetRefCount(), 1);
  ThreadSharedObject::Release(snapshot, kMemVertexData);
}

TEST_F(MeshTest, BoneInfluencesOrBlendShapesSplitTheStreams) {
  SetQuad();
  EXPECT_EQ(mesh.ChooseStreamLayout().masks[1], 0u);
  // One blend shape channel is enough to split the layout; no shape needs to hold vertices.
  mesh.m_Shapes.channels.emplace_back();
  const VertexStreamsLayout layout = mesh.ChooseStreamLayout();
  // The masks share no bit: 0x83 is bits 0, 1 and 7, and 0x7C is bits 2 to 6. A channel thus
  // belongs to exactly one of the two streams.
  EXPECT_EQ(layout.masks[0], 0x83u);
  EXPECT_EQ(layout.masks[1], 0x7Cu);
  const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  mesh.SetUVs(0, uv, 2, 4);
  EXPECT_EQ(mesh.GetVertexData().GetChannel(kShaderChannelTexCoord0).stream, 1u);
}

TEST_F(MeshTest, BoundsCoverTheVerticesAndEachSubmeshItsIndexedOnes) {
  SetQuad();
  mesh.SetSubMeshCount(2, false);
  const int32_t second[3] = {0, 1, 2};
  ASSERT_TRUE(mesh.SetTriangles(second, 3, 1));
  mesh.RecalculateBounds();
  // The quad spans 0 to 1 in x and y and 0 to 2 in z. The extent is half the size, so centre and
  // extent both come to (0.5, 0.5, 1).
  EXPECT_EQ(mesh.GetLocalAABB().m_Center, Vector3f(0.5f, 0.5f, 1));
  EXPECT_EQ(mesh.GetLocalAABB().m_Extent, Vector3f(0.5f, 0.5f, 1));
  // Submesh 1 uses vertices 0 to 2, which all lie at z = 0, so the raised corner must not reach
  // its box.
  EXPECT_EQ(mesh.GetSubMesh(1).localAABB.m_Center, Vector3f(0.5f, 0.5f, 0));
  EXPECT_EQ(mesh.GetSubMesh(1).firstVertex, 0u);
  EXPECT_EQ(mesh.GetSubMesh(1).vertexCount, 3u);
}

TEST_F(MeshTest, AnUnreadableMeshDropsItsBytesAfterLoadButKeepsItsRecords) {
  SetQuad();
  mesh.m_IsReadable = false;
  mesh.UploadMeshData(false);
  EXPECT_EQ(mesh.GetVertexData().GetDataPtr(), nullptr);
  EXPECT_EQ(mesh.GetVertexCount(), 4u);
  EXPECT_TRUE(mesh.GetVertexData().HasChannel(kShaderChannelVertex));
  // Capacity, not size, is checked, because an array that was only emptied would still hold its
  // memory.
  EXPECT_EQ(mesh.GetSharedData().m_IndexBuffer.capacity(), 0u);
}

TEST_F(MeshTest, AnUnreadableMeshWithBoneInfluencesKeepsItsBytes) {
  SetQuad();
  // One influence per vertex marks the mesh as skinned, which overrides the dropping of bytes that
  // an unreadable mesh otherwise gets.
  mesh.GetWritableSharedData().m_Skin.resize_initialized(4);
  // Passing true makes the mesh unreadable here; the test above sets the flag itself and passes
  // false.
  mesh.UploadMeshData(true);
  EXPECT_FALSE(mesh.m_IsReadable);
  EXPECT_NE(mesh.GetVertexData().GetDataPtr(), nullptr);
  EXPECT_EQ(mesh.GetSharedData().m_IndexBuffer.size(), 12u);
}

TEST_F(MeshTest, TheVertexCountLimitIs65535) {
  LogCapture log;
  const std::vector<Vector3f> many = Grid(65536);
  mesh.SetVertices(many.data(), 65535);
  // The limit is inclusive: 65535 vertices are taken and one more is refused, with the earlier
  // vertices left in place.
  EXPECT_EQ(mesh.GetVertexCount(), 65535u);
  mesh.SetVertices(many.data(), 65536);
  EXPECT_TRUE(log.Contains("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."));
  EXPECT_EQ(mesh.GetVertexCount(), 65535u);
}

TEST_F(MeshTest, ShrinkingBelowAnIndexInUseIsRefusedAndWithoutIndicesAccepted) {
  SetQuad();
  {
    LogCapture log;
    // The triangles use index 3, which needs at least four vertices, so three are refused.
    mesh.SetVertices(Grid(3).data(), 3);
    EXPECT_TRUE(log.Contains("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                             "referenced by the triangles array."));
    EXPECT_EQ(mesh.GetVertexCount(), 4u);
  }
  // With no submesh left, no index refers to a vertex and the same array is accepted.
  mesh.SetSubMeshCount(0, false);
  mesh.SetVertices(Grid(3).data(), 3);
  EXPECT_EQ(mesh.GetVertexCount(), 3u);
  // The three points are (0, 0, 0.5), (1, 0, 0.5) and (2, 0, 0.5). Half their spread is (1, 0, 0),
  // so setting vertices has also renewed the bounds without a separate call.
  EXPECT_EQ(mesh.GetLocalAABB().m_Extent, Vector3f(1, 0, 0));
}

TEST_F(MeshTest, GrowingFillsNewColoursWhiteAndOtherChannelsZero) {
  SetQuad();
  const ColorRGBA32 colors[4] = {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}};
  mesh.SetColors32(colors, 4);
  const float uv[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  mesh.SetUVs(0, uv, 2, 4);
  // Growing from four to six vertices must carry the old channel values over and fill only
  // vertices 4 and 5.
  mesh.SetVertices(Grid(6).data(), 6);
  ColorRGBA32 out[6];
  mesh.GetColors32(out);
  EXPECT_EQ(out[3].GetPacked(), ColorRGBA32(1, 2, 3, 4).GetPacked());
  EXPECT_EQ(out[5].GetPacked(), 0xFFFFFFFFu);
  float uvs[12];
  mesh.GetUVs(0, uvs, 2);
  // Two floats belong to each vertex, so element 10 is the first coordinate of vertex 5, one of
  // the new ones.
  EXPECT_EQ(uvs[10], 0.0f);
}

struct ChannelRefusal {
  const char* name;
  // A plain function pointer, so the lambdas in the table may not capture anything.
  void (*call)(Mesh& mesh);
};

TEST_F(MeshTest, ArraysOfAnotherLengthThanTheVerticesAreRefusedByName) {
  SetQuad();
  // These arrays are static so that the captureless lambdas below can name them. Each has room for
  // the three elements passed, one fewer than the quad's four vertices.
  static const Vector3f v3[3] = {};
  static const Vector4f v4[3] = {};
  static const float f[12] = {};
  static const ColorRGBAf cf[3] = {};
  static const ColorRGBA32 c32[3] = {};
  const ChannelRefusal refusals[] = {
      {"normals", [](Mesh& m) { m.SetNormals(v3, 3); }},
      {"tangents", [](Mesh& m) { m.SetTangents(v4, 3); }},
      {"uv", [](Mesh& m) { m.SetUVs(0, f, 2, 3); }},
      {"uv2", [](Mesh& m) { m.SetUVs(1, f, 2, 3); }},
      {"uv3", [](Mesh& m) { m.SetUVs(2, f, 2, 3); }},
      {"uv4", [](Mesh& m) { m.SetUVs(3, f, 2, 3); }},
      {"colors", [](Mesh& m) { m.SetColors(cf, 3); }},
      {"colors", [](Mesh& m) { m.SetColors32(c32, 3); }},
  };
  for (const ChannelRefusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    // A fresh capture for each row keeps the two rows named colors from passing on each other's
    // message.
    LogCapture log;
    const uint32_t channels = mesh.GetAvailableChannels();
    refusal.call(mesh);
    EXPECT_TRUE(log.Contains(std::string("Mesh.") + refusal.name +
                             " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."));
    // A refused array must not leave a newly added channel behind, so the channel mask is compared
    // with the one taken before the call.
    EXPECT_EQ(mesh.GetAvailableChannels(), channels);
  }
}

struct IndexRefusal {
  const char* message;
  bool nullIndices;
  uint32_t count;
  uint32_t submesh;
  int32_t topology;
};

TEST_F(MeshTest, SetIndicesRefusesInOrderWithExactTexts) {
  SetQuad();
  const IndexRefusal refusals[] = {
      {"failed setting triangles. triangles is NULL", true, 3, 0, 0},
      {"Failed setting triangles. Submesh index is out of bounds.", false, 3, 1, 0},
      {"Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.", false, 4, 0, 0},
      {"Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 6, VertexCount: 4",
       false, 6, 0, 0},
  };
  // Only the row with a count of 6 reaches the last two values: 4 equals the vertex count and is
  // the first index out of range, and -1 is below it. The shorter rows read valid indices, so each
  // fails for its own reason.
  const int32_t indices[6] = {0, 1, 2, 3, 4, -1};
  for (const IndexRefusal& refusal : refusals) {
    SCOPED_TRACE(refusal.message);
    LogCapture log;
    EXPECT_FALSE(mesh.SetIndices(refusal.nullIndices ? nullptr : indices, refusal.count, refusal.submesh,
                                 refusal.topology, 0));
    EXPECT_TRUE(log.Contains(refusal.message));
    EXPECT_EQ(Indices(mesh, 0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  }
  // Four indices are fine for lines, so the multiple of 3 is a rule of the triangle topology
  // alone.
  const int32_t lines[4] = {0, 1, 1, 2};
  EXPECT_TRUE(mesh.SetIndices(lines, 4, 0, kPrimitiveLines, 0));
}

TEST_F(MeshTest, LongerIndicesOfOneSubmeshMoveTheLaterOnes) {
  SetQuad();
  mesh.SetSubMeshCount(2, false);
  const int32_t second[3] = {3, 2, 1};
  ASSERT_TRUE(mesh.SetTriangles(second, 3, 1));
  const int32_t longer[9] = {0, 1, 2, 0, 2, 3, 1, 2, 3};
  ASSERT_TRUE(mesh.SetTriangles(longer, 9, 0));
  // Nine indices of 2 bytes end at byte 18, where submesh 1 now begins. Its own indices must
  // survive the move in both directions; with three indices before it, it begins at byte 6.
  EXPECT_EQ(mesh.GetSubMesh(1).firstByte, 18u);
  EXPECT_EQ(Indices(mesh, 1), (std::vector<uint32_t>{3, 2, 1}));
  const int32_t shorter[3] = {2, 1, 0};
  ASSERT_TRUE(mesh.SetTriangles(shorter, 3, 0));
  EXPECT_EQ(mesh.GetSubMesh(1).firstByte, 6u);
  EXPECT_EQ(Indices(mesh, 1), (std::vector<uint32_t>{3, 2, 1}));
  // Two submeshes of three indices take 6 + 6 = 12 bytes, so the buffer shrinks along with the
  // shorter list.
  EXPECT_EQ(mesh.GetSharedData().m_IndexBuffer.size(), 12u);
}

TEST_F(MeshTest, SetTrianglesAfterOneSubmeshLeavesOneSubmesh) {
  SetQuad();
  mesh.SetSubMeshCount(3, false);
  mesh.SetSubMeshCount(1, true);
  const int32_t triangles[3] = {1, 2, 3};
  // Setting triangles on the remaining submesh must not bring back the two that were cut.
  ASSERT_TRUE(mesh.SetTriangles(triangles, 3, 0));
  EXPECT_EQ(mesh.GetSubMeshCount(), 1u);
  EXPECT_EQ(Indices(mesh, 0), (std::vector<uint32_t>{1, 2, 3}));
}

// Stored index counts are whole 32-bit values: their primitives add up past an int without wrapping.
TEST_F(MeshTest, GetPrimitiveCountOfStoredCountsStaysInRange) {
  struct Case {
    std::vector<std::pair<int32_t, uint32_t>> submeshes;  // topology, index count
    int32_t primitives;
  };
  // Sums that pass the int maximum stop there. Triangles alone give 0xFFFFFFFF / 3 = 0x55555555,
  // which needs no limit. In the last row the quads give 0x3FFFFFFF * 2 = 0x7FFFFFFE, and the
  // empty strip counts as 0 - 1, which leaves 0x7FFFFFFD.
  const Case cases[] = {
      {{{kPrimitivePoints, 0x7FFFFFFFu}, {kPrimitivePoints, 1}}, std::numeric_limits<int32_t>::max()},
      {{{kPrimitiveTriangles, 0xFFFFFFFFu}, {kPrimitiveLines, 0xFFFFFFFFu}}, std::numeric_limits<int32_t>::max()},
      {{{kPrimitivePoints, 0x80000000u}}, std::numeric_limits<int32_t>::max()},
      {{{kPrimitiveTriangles, 0xFFFFFFFFu}}, 0x55555555},
      {{{kPrimitiveQuads, 0xFFFFFFFFu}, {kPrimitiveLineStrip, 0}}, 0x7FFFFFFD},
  };
  SetQuad();
  for (const Case& c : cases) {
    // The counts go straight into the records, since no index array of such a size could be passed
    // through SetIndices.
    auto& submeshes = mesh.GetWritableSharedData().m_SubMeshes;
    submeshes.resize_initialized(c.submeshes.size());
    for (size_t i = 0; i < c.submeshes.size(); ++i) {
      submeshes[i].topology = c.submeshes[i].first;
      submeshes[i].indexCount = c.submeshes[i].second;
    }
    EXPECT_EQ(mesh.GetPrimitiveCount(), c.primitives) << c.submeshes.size() << " submeshes, first count "
                                                      << c.submeshes[0].second;
  }
}

TEST_F(MeshTest, AStoredRangePastTheIndexBufferHasNoIndices) {
  SetQuad();
  LogCapture log;
  mesh.GetWritableSharedData().m_SubMeshes[0].indexCount = 1000;
  // The buffer holds 12 bytes, so a stored count of 1000 yields only the six indices that are
  // there.
  EXPECT_EQ(Indices(mesh, 0).size(), 6u);
  mesh.GetWritableSharedData().m_SubMeshes[0].firstByte = 1000;
  EXPECT_TRUE(Indices(mesh, 0).empty());
  mesh.SetSubMeshCount(2, false);
  mesh.SetSubMeshCount(1, false);  // cut at a first byte past the buffer: nothing is cut
  EXPECT_EQ(mesh.GetSharedData().m_IndexBuffer.size(), 12u);
  const int32_t triangles[3] = {1, 2, 3};
  // New triangles also repair the record: the submesh gets a usable range again, although its
  // stored first byte lay past the buffer.
  ASSERT_TRUE(mesh.SetTriangles(triangles, 3, 0));
  EXPECT_EQ(Indices(mesh, 0), (std::vector<uint32_t>{1, 2, 3}));
  dynamic_array<uint32_t> out(kMemTempAlloc);
  // A submesh that does not exist is reported in the log, unlike a bad stored range, which just
  // reads short or empty.
  mesh.GetIndices(5, out);
  EXPECT_TRUE(log.Contains("Failed getting indices. Submesh index is out of bounds."));
}

TEST_F(MeshTest, UVsChangeDimensionByConversion) {
  SetQuad();
  const float three[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  mesh.SetUVs(2, three, 3, 4);
  EXPECT_EQ(mesh.GetVertexData().GetChannel(kShaderChannelTexCoord2).dimension, 3u);
  const float two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  mesh.SetUVs(2, two, 2, 4);
  EXPECT_EQ(mesh.GetVertexData().GetChannel(kShaderChannelTexCoord2).dimension, 2u);
  float out[8];
  mesh.GetUVs(2, out, 2);
  EXPECT_EQ(out[7], 8.0f);
  // A null array with a count of 0 removes the channel; it is not treated as an array of the wrong
  // length.
  mesh.SetUVs(2, nullptr, 2, 0);
  EXPECT_FALSE(mesh.GetVertexData().HasChannel(kShaderChannelTexCoord2));
}

TEST_F(MeshTest, FloatColoursReadBackAsBytes) {
  SetQuad();
  const ColorRGBAf colors[4] = {{1, 0, 0.5f, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, {2, -1, 0, 1}};
  mesh.SetColors(colors, 4);
  // The colours stay floats in the mesh, and the conversion to bytes happens on reading.
  EXPECT_EQ(mesh.GetVertexData().GetChannel(kShaderChannelColor).format, kChannelFormatFloat);
  ColorRGBA32 out[4];
  mesh.GetColors32(out);
  // The half value gives 0.5 * 255 = 127.5, which rounds up to 128. In the last colour 2 is
  // limited to 255 and -1 to 0.
  EXPECT_EQ(out[0].GetPacked(), ColorRGBA32(255, 0, 128, 255).GetPacked());
  EXPECT_EQ(out[3].GetPacked(), ColorRGBA32(255, 0, 0, 255).GetPacked());
}

TEST_F(MeshTest, ClearKeepsTheChannelRecordsOrDropsThem) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    // The quad is set again in each round, because the first Clear has emptied the same mesh.
    SetQuad();
    const float uv[8] = {};
    mesh.SetUVs(0, uv, 2, 4);
    mesh.Clear(keep);
    EXPECT_EQ(mesh.GetVertexCount(), 0u);
    EXPECT_EQ(mesh.GetSubMeshCount(), 1u);
    EXPECT_TRUE(mesh.GetSharedData().m_IndexBuffer.empty());
    EXPECT_EQ(mesh.GetVertexData().HasChannel(kShaderChannelTexCoord0), keep);
  }
}

TEST_F(MeshTest, CopyTransformedMovesPositionsAndNormalisesNormals) {
  SetQuad();
  const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}};
  mesh.SetNormals(normals, 4);
  Mesh copy(kMemBaseObject, CreationMode::Register);
  Matrix4x4f matrix;
  // Only five elements are set below, so the rest must be zero first.
  std::memset(&matrix, 0, sizeof(matrix));
  matrix.Get(0, 0) = 2;
  matrix.Get(1, 1) = 2;
  matrix.Get(2, 2) = 4;
  matrix.Get(3, 3) = 1;
  matrix.Get(0, 3) = 10;
  copy.CopyTransformed(mesh, matrix);
  Vector3f positions[4];
  copy.GetVertices(positions);
  // Corner (1, 1, 0) is scaled to (2, 2, 0) and then moved by 10 in x, giving (12, 2, 0).
  EXPECT_EQ(positions[2], Vector3f(12, 2, 0));
  const MeshChannelRange range = copy.GetChannelRange(kShaderChannelNormal, kChannelFormatFloat, 3);
  Vector3f normal;
  std::memcpy(&normal, range.begin, 12);
  // The z scale of 4 would change this normal's length, so a length of 1 shows that it was
  // normalised afterwards.
  EXPECT_EQ(normal, Vector3f(0, 0, 1));
  // Normals lie stride bytes apart, so this reaches vertex 3, whose zero normal must stay zero and
  // not become a division by zero.
  std::memcpy(&normal, range.begin + 3 * range.stride, 12);
  EXPECT_EQ(normal, Vector3f(0, 0, 0));
  EXPECT_EQ(Indices(copy, 0), Indices(mesh, 0));
}

TEST_F(MeshTest, GetPrimitiveCountFollowsEachTopology) {
  SetQuad();
  mesh.SetSubMeshCount(3, false);
  const int32_t strip[5] = {0, 1, 2, 3, 0};
  ASSERT_TRUE(mesh.SetIndices(strip, 5, 1, kPrimitiveTriangleStrip, 0));
  const int32_t quads[8] = {0, 1, 2, 3, 0, 1, 2, 3};
  ASSERT_TRUE(mesh.SetIndices(quads, 8, 2, kPrimitiveQuads, 0));
  // The six triangle indices make 2, the strip of five makes 5 - 2 = 3, and each of the two quads
  // counts as two triangles, making 4.
  EXPECT_EQ(mesh.GetPrimitiveCount(), 2 + 3 + 4);
}

}  // namespace
