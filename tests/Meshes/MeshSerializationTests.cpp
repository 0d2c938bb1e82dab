// The mesh's stored form against an independent Python model (tests/Meshes/mesh_model.py): the level-0
// fixture byte for byte in both byte orders, compressed levels decoded by the model within each level's
// bound and to the same geometry as our reader, clones, older layouts through the matching reader, the
// type tree's versions and sizes, and stored vertex data that does not fit its channels.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Meshes/OldMeshLayout.h"
#include "Runtime/Meshes/Mesh.h"
#include "Serialize/LayoutTestSupport.h"
#include "Serialize/SerializeTestSupport.h"

namespace {

// Writes meshes to bytes, reads them back through the streamed, byte-swapped and matching readers,
// and compares both directions with a Python script that produces or decodes the same bytes. The
// script gets one command line and answers in lines of hex, for most commands the little-endian
// form first and the big-endian one second. A fixture mesh is filled once for each test in the
// MeshStream group, while the other tests build their own meshes or take them from the script.
// Damaged input must leave the mesh empty where its data is refused and still be read to the last
// byte.
std::vector<std::string> RunModel(const std::string& input) {
  std::ifstream in(std::string(build_paths::kTestsSourceDir) + "/Meshes/mesh_model.py");
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  EXPECT_TRUE(python_reference::Run(script, input, &lines)) << "the mesh model did not run";
  return lines;
}

// The model's fixture, built through the editing operations.
void FillFixture(Mesh& mesh) {
  mesh.SetName("Quad");
  // One entry is enough to mark the mesh as skinned. The loop that stores the influences writes
  // four, and relies on SetVertices having sized the array to the vertex count.
  mesh.GetWritableSharedData().m_Skin.resize_initialized(1);  // bone influences split the streams
  const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 2}};
  mesh.SetVertices(positions, 4);
  const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0.6f, 0, 0.8f}};
  mesh.SetNormals(normals, 4);
  const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  mesh.SetUVs(0, uvs, 2, 4);
  const ColorRGBA32 colors[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 128}, {10, 20, 30, 40}};
  mesh.SetColors32(colors, 4);
  const Vector4f tangents[4] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, -1}};
  mesh.SetTangents(tangents, 4);
  mesh.SetSubMeshCount(2, false);
  // Six indices here and four in the strip, two bytes each, fill 20 bytes of index buffer; the
  // strip starts at byte 12.
  const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
  ASSERT_TRUE(mesh.SetTriangles(triangles, 6, 0));
  const int32_t strip[4] = {0, 1, 3, 2};
  ASSERT_TRUE(mesh.SetIndices(strip, 4, 1, kPrimitiveTriangleStrip, 0));
  SharedMeshData& shared = mesh.GetWritableSharedData();
  // The influences cover one, two and four bones, so reading a weight or an index from the wrong
  // place shows up.
  const BoneInfluence skin[4] = {{{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}},
                                 {{1, 0, 0, 0}, {0, 0, 0, 0}},
                                 {{0.25f, 0.25f, 0.25f, 0.25f}, {0, 1, 2, 3}},
                                 {{0.75f, 0.25f, 0, 0}, {1, 0, 0, 0}}};
  for (int i = 0; i < 4; ++i) shared.m_Skin[i] = skin[i];
  BindPoseMatrix pose;
  // Builds an identity matrix and then puts 1, 2, 3 into elements 12 to 14. The values differ so
  // that a shifted or transposed read is noticed.
  std::memset(&pose, 0, sizeof(pose));
  for (int i = 0; i < 4; ++i) pose.Get(i, i) = 1;
  pose[12] = 1;
  pose[13] = 2;
  pose[14] = 3;
  shared.m_BindPose.push_back(pose);
  mesh.m_BoneNameHashes.push_back(0xDEADBEEF);
  mesh.m_RootBoneNameHash = 0x1234;
  mesh.m_KeepIndices = true;
}

// The raw vertex store, so a comparison covers the layout of the streams as well as the values in
// them.
std::vector<uint8_t> VertexBytes(const Mesh& mesh) {
  const VertexData& data = mesh.GetVertexData();
  return std::vector<uint8_t>(data.GetDataPtr(), data.GetDataPtr() + data.GetDataSize());
}

// Reads a whole object and checks that the reader stopped exactly at the end. A field of the wrong
// size or a missed alignment shows here, even when the values before it look right.
template <class Reader>
void ReadInto(Mesh& mesh, const std::vector<uint8_t>& bytes) {
  const serialize_test::ReadOutcome outcome = layout_test::ReadObject<Reader>(bytes, mesh);
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(outcome.position, bytes.size());
}

// gtest makes a new object of this class for each test, so a test may change the fixture mesh, its
// compression level for example, without touching the next one.
class MeshStream : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    FillFixture(fixture);
  }
  Mesh fixture{kMemBaseObject, CreationMode::Register};
};

TEST_F(MeshStream, LevelZeroIsWrittenAsTheModelWritesItAndReadBackInBothOrders) {
  const std::vector<std::string> lines = RunModel("write0\n");
  ASSERT_EQ(lines.size(), 2u);
  const std::vector<uint8_t> little = serialize_test::FromHex(lines[0]);
  const std::vector<uint8_t> big = serialize_test::FromHex(lines[1]);
  // Our writer against the model's: the bytes must agree before either form is worth reading back.
  EXPECT_EQ(layout_test::ObjectBytes(fixture), little);

  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    Mesh read(kMemBaseObject, CreationMode::Register);
    if (swapped)
      ReadInto<SwappedStreamedReader>(read, big);
    else
      ReadInto<StreamedReader>(read, little);
    EXPECT_EQ(VertexBytes(read), VertexBytes(fixture));
    EXPECT_EQ(read.GetSharedData().m_IndexBuffer.size(), 20u);
    // After the big-endian read this holds only if the indices were swapped as two-byte values;
    // the same 20 bytes must lie in memory either way.
    EXPECT_EQ(std::memcmp(read.GetSharedData().m_IndexBuffer.data(), fixture.GetSharedData().m_IndexBuffer.data(), 20), 0);
    EXPECT_EQ(read.GetSubMesh(1).topology, kPrimitiveTriangleStrip);
    EXPECT_EQ(read.GetSharedData().m_BindPose[0][13], 2.0f);
    EXPECT_EQ(read.GetSharedData().m_Skin[3].weight[0], 0.75f);
    // Writing the mesh again finds fields that were read but not kept, and shows that a mesh read
    // from swapped bytes is no different from the original.
    EXPECT_EQ(layout_test::ObjectBytes(read), little);
  }
}

// Our writer packs the fixture, then our reader and the model each decode the same bytes. The
// model judges whether the loss stays within the level's bound, and our decoded values must equal
// the model's bit for bit.
TEST_F(MeshStream, CompressedLevelsDecodeWithinTheirBoundsToTheModelsGeometry) {
  for (const int level : {1, 2, 3}) {
    SCOPED_TRACE(level);
    fixture.m_MeshCompression = static_cast<uint8_t>(level);
    const std::vector<uint8_t> bytes = layout_test::ObjectBytes(fixture);
    const std::vector<std::string> lines =
        RunModel("decode " + std::to_string(level) + " " + python_reference::ToHex(bytes.data(), bytes.size()) + "\n");
    // The nine lines are the verdict on the bounds, the indices, four vertex channels, the
    // colours, the bone weights and the bone indices, in that order.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "bounds True");

    Mesh read(kMemBaseObject, CreationMode::Register);
    ReadInto<StreamedReader>(read, bytes);
    const SharedMeshData& shared = read.GetSharedData();
    EXPECT_EQ(python_reference::ToHex(shared.m_IndexBuffer.data(), shared.m_IndexBuffer.size()), lines[1]);
    const int channels[4] = {kShaderChannelVertex, kShaderChannelTexCoord0, kShaderChannelNormal, kShaderChannelTangent};
    const uint8_t dimensions[4] = {3, 2, 3, 4};
    for (int k = 0; k < 4; ++k) {
      // One channel without gaps between vertices: positions are 4 * 3 floats, 48 bytes, and
      // tangents 4 * 4 floats, 64 bytes.
      std::vector<float> values(4 * dimensions[k]);
      VertexData external;
      // The vertex data only borrows the vector's memory here. CopyChannels unpacks the channel
      // into it, and ForgetExternalData has to run before the destructor so that the vector stays
      // the owner.
      external.InitExternalChannel(values.data(), 4, channels[k], ChannelFormat{kChannelFormatFloat, dimensions[k]});
      VertexData::CopyChannels(4, 1u << channels[k], read.GetVertexData(), external);
      external.ForgetExternalData();
      EXPECT_EQ(python_reference::ToHex(reinterpret_cast<const unsigned char*>(values.data()), values.size() * 4),
                lines[2 + k])
          << "channel " << channels[k];
    }
    ColorRGBA32 colors[4];
    read.GetColors32(colors);
    EXPECT_EQ(python_reference::ToHex(reinterpret_cast<const unsigned char*>(colors), 16), lines[6]);
    std::vector<float> weights;
    std::vector<int32_t> bones;
    // A BoneInfluence keeps four weights next to four indices, while the model lists all weights
    // and then all indices, so the two are taken apart first. Four vertices with four values of 4
    // bytes make 64 bytes each.
    for (const BoneInfluence& influence : shared.m_Skin) {
      weights.insert(weights.end(), influence.weight, influence.weight + 4);
      bones.insert(bones.end(), influence.boneIndex, influence.boneIndex + 4);
    }
    EXPECT_EQ(python_reference::ToHex(reinterpret_cast<const unsigned char*>(weights.data()), 64), lines[7]);
    EXPECT_EQ(python_reference::ToHex(reinterpret_cast<const unsigned char*>(bones.data()), 64), lines[8]);
    // Shares of (0.5, 0.5) are 15 and 16 of 31.
    EXPECT_EQ(shared.m_Skin[0].weight[0], static_cast<float>(15 / 31.0));
    // Half of 31 is 15.5, so two equal weights cannot get equal shares. The second takes what the
    // first leaves, 31 - 15 = 16, and the sum stays exactly 31 of 31.
    EXPECT_EQ(shared.m_Skin[0].weight[1], static_cast<float>(16 / 31.0));
    EXPECT_EQ(read.GetSubMesh(1).indexCount, 4u);
  }
}

TEST_F(MeshStream, ACompressedMeshIsWrittenWithEmptyArraysAndAClonedOneUncompressed) {
  fixture.m_MeshCompression = 2;
  const std::vector<uint8_t> stored = layout_test::ObjectBytes(fixture);
  // Writing for a duplicate ignores the compression level and stores the arrays in full, which
  // makes it the larger of the two.
  EXPECT_LT(stored.size(), layout_test::ObjectBytes(fixture, kTransferDuplicate).size());

  const std::vector<uint8_t> cloned = layout_test::ObjectBytes(fixture, kTransferDuplicate);
  Mesh copy(kMemBaseObject, CreationMode::Register);
  serialize_test::BufferBlocks blocks(cloned, 4096);
  // Set up by hand because the reader must carry the same duplicate flag as the writer did.
  StreamedReader reader(kTransferDuplicate, copy.GetMemoryLabel());
  reader.GetCachedReader().InitRead(blocks.Cache(), 0, cloned.size());
  copy.VirtualTransfer(reader);
  reader.GetCachedReader().End();
  // Exact equality is possible because a clone never passes through the lossy form, even though
  // its compression level is set.
  EXPECT_EQ(VertexBytes(copy), VertexBytes(fixture));
  // The level itself is copied, so the clone is compressed again when it is stored normally.
  EXPECT_EQ(copy.m_MeshCompression, 2);
  EXPECT_EQ(layout_test::ObjectBytes(copy, kTransferDuplicate), cloned);
}

TEST(MeshStoredForm, EmptyRecordsTakeTheirFixedSizes) {
  VertexData empty;
  // Even without vertices the channel records are written: eight of 4 bytes take 32 of the 48.
  EXPECT_EQ(serialize_test::WriteStream(empty).size(), 48u);
  CompressedMesh compressed;
  const std::vector<uint8_t> bytes = serialize_test::WriteStream(compressed);
  EXPECT_EQ(bytes, std::vector<uint8_t>(164, 0));
}

TEST(MeshStoredForm, ASwappedIndexBufferOfOddLengthKeepsItsLastByte) {
  Mesh mesh(kMemBaseObject, CreationMode::Register);
  auto& indices = mesh.GetWritableSharedData().m_IndexBuffer;
  for (uint8_t b : {1, 2, 3, 4, 5}) indices.push_back(b);
  mesh.ByteSwapIndices();
  // Pairs are swapped, (1,2) to (2,1) and (3,4) to (4,3). The fifth byte has no partner and must
  // be left alone, not swapped with whatever lies past the end.
  EXPECT_EQ(std::vector<uint8_t>(indices.begin(), indices.end()), (std::vector<uint8_t>{2, 1, 4, 3, 5}));
}

TEST(MeshStoredForm, TheTypeTreeDeclaresVersionsAndFixedSizes) {
  Mesh mesh(kMemBaseObject, CreationMode::Register);
  TypeTree tree(kMemTypeTree);
  // The generator walks the same transfer function that reading and writing use, so the declared
  // tree follows the fields that are really stored.
  TypeTreeGenerator generator(tree, 0, &mesh, static_cast<int32_t>(sizeof(Mesh)));
  mesh.VirtualTransfer(generator);
  struct Expected {
    const char* type;
    int version;
    int32_t size;
  };
  EXPECT_EQ(TypeTreeIterator(&tree, 0).Node().m_ByteSize, -1);
  // A size of -1 marks a type whose length depends on its contents. The fixed ones add up from
  // their fields: a bone influence is four weights and four indices of 4 bytes, 32, and a matrix
  // is sixteen floats, 64.
  const Expected expected[] = {{"SubMesh", 2, 44},         {"AABB", 1, 24},
                               {"BlendShapeVertex", 1, 40}, {"MeshBlendShape", 1, 10}, {"BoneInfluence", 1, 32},
                               {"Matrix4x4f", 1, 64},    {"ChannelInfo", 1, 4},      {"VertexData", 1, -1},
                               {"CompressedMesh", 1, -1}, {"PackedBitVector", 1, -1}};
  ASSERT_FALSE(tree.Nodes().empty());
  EXPECT_STREQ(TypeTreeIterator(&tree, 0).Name(), "Base");
  // A mesh made outside the class factory carries no class ID, so its root is typed by the base.
  EXPECT_EQ(TypeTreeIterator(&tree, 0).Node().m_Version, 8);
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.type);
    bool found = false;
    // Stops at the first node of the type; a type that never occurs fails through found.
    for (size_t i = 0; i < tree.Nodes().size() && !found; ++i) {
      TypeTreeIterator node(&tree, i);
      if (std::strcmp(node.Type(), e.type) != 0) continue;
      found = true;
      EXPECT_EQ(node.Node().m_Version, e.version);
      EXPECT_EQ(node.Node().m_ByteSize, e.size);
    }
    EXPECT_TRUE(found);
  }
}

// What the level-0 fixture's vertex data becomes when its stored bytes are cut or its records name
// impossible layouts.
TEST_F(MeshStream, StoredVertexDataThatDoesNotFitItsChannelsIsEmptied) {
  const std::vector<uint8_t> good = layout_test::ObjectBytes(fixture);
  // Four vertices of 52 bytes: position 12, normal 12, colour 4, UV 8 and tangent 16.
  const uint32_t size = 208;
  // The vertex data's byte count lies right before its 208 bytes; find it.
  size_t at = 0;
  // Tries each byte offset and copies with memcpy, since the count need not be aligned. Zero can
  // mean "not found" because offsets up to 40 are skipped.
  for (size_t i = 0; i + 4 <= good.size(); ++i) {
    uint32_t value;
    std::memcpy(&value, &good[i], 4);
    if (value == size && i > 40) {
      at = i;
      break;
    }
  }
  ASSERT_NE(at, 0u);
  {
    LogCapture log;
    std::vector<uint8_t> shorter(good);
    const uint32_t fewer = 200;
    std::memcpy(&shorter[at], &fewer, 4);
    // The count and the bytes shrink together, 208 to 200, so the rest of the stream stays in
    // step. The only thing wrong is that 200 bytes cannot hold four vertices of 52.
    shorter.erase(shorter.begin() + static_cast<long>(at + 4 + 200), shorter.begin() + static_cast<long>(at + 4 + 208));
    Mesh read(kMemBaseObject, CreationMode::Register);
    ReadInto<StreamedReader>(read, shorter);
    EXPECT_TRUE(log.Contains("Corrupt vertex data"));
    EXPECT_EQ(read.GetVertexCount(), 0u);
    // The bone influences are counted by vertex, so they must go when the vertices do.
    EXPECT_TRUE(read.GetSharedData().m_Skin.empty());
  }
  {
    LogCapture log;
    std::vector<uint8_t> badFormat(good);
    // The eight 4-byte channel records end where the byte count begins, so the first one, the
    // position's, starts at at - 32 and its third byte is the format.
    badFormat[at - 32 + 2] = 7;  // position's format code
    Mesh read(kMemBaseObject, CreationMode::Register);
    ReadInto<StreamedReader>(read, badFormat);
    EXPECT_TRUE(log.Contains("Corrupt vertex data"));
    EXPECT_EQ(read.GetVertexData().GetChannelMask(), 0u);
  }
}

// The bytes read through the matching reader under the stored tree, as the mesh's file entry does.
void ReadMatchingUnder(TypeTreeIterator root, Mesh& mesh, const std::vector<uint8_t>& bytes, bool swapped) {
  serialize_test::BufferBlocks blocks(bytes, 4096);
  TypeTreeMatchingReader reader;
  reader.Init(root, 0, static_cast<int64_t>(bytes.size()), swapped ? uint32_t{kTransferSwapEndianess} : 0u, mesh.GetMemoryLabel())
      .InitRead(blocks.Cache(), 0, bytes.size());
  mesh.VirtualTransfer(reader);
  EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
  EXPECT_FALSE(reader.DidFail());
}

// The current layout through the matching reader, as a file whose stored tree differs from ours is read.
void ReadMatchingCurrent(Mesh& mesh, const std::vector<uint8_t>& bytes, bool swapped) {
  // A second mesh serves only to generate the tree; the one to be read stays untouched until its
  // own transfer.
  Mesh layout(kMemBaseObject, CreationMode::Register);
  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, 0, &layout, static_cast<int32_t>(sizeof(Mesh)));
  layout.VirtualTransfer(generator);
  ReadMatchingUnder(tree.Root(), mesh, bytes, swapped);
}

// Vertices that no stored byte describes (no channel, no bytes) would size the bone influences by their
// count: the vertex data is refused and read as empty, and the rest of the mesh reads on.
TEST(MeshStoredForm, AVertexCountTheStoredBytesCannotHoldIsRefused) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // 2^30 - 2^24 vertices, whose bone influences alone would take 33.8 GB; and a count of 2, which the
  // one-byte bound refuses as well.
  for (const char* count : {"1056964608", "2"}) {
    const std::vector<std::string> lines = RunModel(std::string("unbacked ") + count + "\n");
    ASSERT_EQ(lines.size(), 2u);
    // Runs four ways: 0 and 1 are the streamed readers, 2 and 3 the matching one. Odd numbers take
    // the big-endian line and the swapped reader, so number 3 is the matching reader on swapped
    // bytes.
    for (int reader = 0; reader < 4; ++reader) {
      SCOPED_TRACE(std::string(count) + " reader " + std::to_string(reader));
      const bool swapped = reader % 2 == 1;
      const std::vector<uint8_t> bytes = serialize_test::FromHex(lines[swapped ? 1 : 0]);
      LogCapture log;
      Mesh read(kMemBaseObject, CreationMode::Register);
      if (reader == 0)
        ReadInto<StreamedReader>(read, bytes);
      else if (reader == 1)
        ReadInto<SwappedStreamedReader>(read, bytes);
      else
        ReadMatchingCurrent(read, bytes, swapped);
      EXPECT_TRUE(log.Contains(std::string("Corrupt vertex data: ") + count + " vertices stored with only 0 bytes"))
          << log.All();
      EXPECT_EQ(read.GetVertexCount(), 0u);
      EXPECT_TRUE(read.GetSharedData().m_Skin.empty());
      // The submeshes are intact, so refusing the vertex data did not throw off the reading of the
      // other fields.
      EXPECT_EQ(read.GetSubMeshCount(), 2u);
      EXPECT_EQ(read.GetSubMesh(1).firstByte, 12u);
    }
  }
}

// A compressed mesh whose record does not decode keeps no indices; its submeshes still name ranges of
// them, which must give no index and form no pointer into the empty buffer.
TEST(MeshStoredForm, ACompressedMeshThatDoesNotDecodeHasNoIndices) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::vector<std::string> lines = RunModel("broken 1\n");
  ASSERT_EQ(lines.size(), 2u);
  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    LogCapture log;
    Mesh read(kMemBaseObject, CreationMode::Register);
    if (swapped)
      ReadInto<SwappedStreamedReader>(read, serialize_test::FromHex(lines[1]));
    else
      ReadInto<StreamedReader>(read, serialize_test::FromHex(lines[0]));
    EXPECT_TRUE(log.Contains("Corrupt compressed mesh"));
    EXPECT_TRUE(read.GetSharedData().m_IndexBuffer.empty());
    ASSERT_EQ(read.GetSubMeshCount(), 2u);
    // The counts in the submesh records were read and are not zero by themselves, so each way to
    // reach the indices has to notice that the buffer is empty.
    for (uint32_t s = 0; s < 2; ++s) {
      dynamic_array<uint32_t> indices(kMemTempAlloc);
      read.GetIndices(s, indices);
      EXPECT_TRUE(indices.empty());
      EXPECT_EQ(read.GetSubMeshIndexData(s), nullptr);
    }
  }
}

// The smallest stream of each record a stored count is checked against is what its writer makes.
TEST(MeshStoredForm, TheRecordsStatedSmallestStreamsAreTheirWritersOwn) {
  SubMesh submesh;
  EXPECT_EQ(serialize_test::WriteStream(submesh).size(), SubMesh::kMinimumStreamedSize);
  BoneInfluence influence;
  EXPECT_EQ(serialize_test::WriteStream(influence).size(), BoneInfluence::kMinimumStreamedSize);
  BindPoseMatrix pose;
  EXPECT_EQ(serialize_test::WriteStream(pose).size(), BindPoseMatrix::kMinimumStreamedSize);
  BlendShapeVertex shapeVertex;
  EXPECT_EQ(serialize_test::WriteStream(shapeVertex).size(), BlendShapeVertex::kMinimumStreamedSize);
  MeshBlendShape shape;
  // Here the constant may lie below the written size, which only makes the check milder; it must
  // not lie above it.
  EXPECT_LE(MeshBlendShape::kMinimumStreamedSize, serialize_test::WriteStream(shape).size());
  MeshBlendShapeChannel channel;
  EXPECT_EQ(serialize_test::WriteStream(channel).size(), MeshBlendShapeChannel::kMinimumStreamedSize);
  StoredChannelInfo info;
  EXPECT_EQ(serialize_test::WriteStream(info).size(), StoredChannelInfo::kMinimumStreamedSize);
}

// Fetches one old mesh from the model in both byte orders and reads each under the tree of the old
// layout. The layout object only supplies that tree; the data goes straight into present-day
// meshes, where it has to be converted.
void ReadOld(const std::string& fixture, Mesh& little, Mesh& big) {
  const std::vector<std::string> lines = RunModel("old " + fixture + "\n");
  ASSERT_EQ(lines.size(), 2u);
  OldMeshLayout layout;
  const TypeTree tree = serialize_test::GenerateTree(layout);
  for (const bool swapped : {false, true})
    ReadMatchingUnder(tree.Root(), swapped ? big : little, serialize_test::FromHex(lines[swapped ? 1 : 0]), swapped);
}

TEST(MeshOldLayout, VerticesAndColoursGiveMaskFiveAndTheStripFlagWins) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  Mesh little(kMemBaseObject, CreationMode::Register), big(kMemBaseObject, CreationMode::Register);
  ReadOld("A", little, big);
  // 0x05 is 1 + 4: bit 0 for the positions and bit 2 for the colours, with no bit for arrays that
  // were stored empty.
  EXPECT_EQ(little.GetVertexData().GetChannelMask(), 0x05u);
  EXPECT_EQ(little.GetVertexCount(), 3u);
  EXPECT_EQ(little.GetSubMesh(0).topology, kPrimitiveTriangleStrip);
  ColorRGBA32 colors[3];
  little.GetColors32(colors);
  EXPECT_EQ(colors[2].GetPacked(), ColorRGBA32(9, 10, 11, 12).GetPacked());
  Vector3f positions[3];
  little.GetVertices(positions);
  EXPECT_EQ(positions[1], Vector3f(4, 5, 6));
  // Both byte orders must end in the same memory: identical vertex bytes, and three two-byte
  // indices, 6 bytes, that match as well.
  EXPECT_EQ(VertexBytes(little), VertexBytes(big));
  EXPECT_EQ(std::memcmp(little.GetSharedData().m_IndexBuffer.data(), big.GetSharedData().m_IndexBuffer.data(), 6), 0);
}

TEST(MeshOldLayout, LongerArraysAreCutAndShorterOnesFillTheirLeadingVertices) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  Mesh little(kMemBaseObject, CreationMode::Register), big(kMemBaseObject, CreationMode::Register);
  ReadOld("B", little, big);
  // 0x0B is 1 + 2 + 8: positions, normals and the first UV set.
  EXPECT_EQ(little.GetVertexData().GetChannelMask(), 0x0Bu);
  float uv[6];
  little.GetUVs(0, uv, 2);
  // With two floats for each vertex, uv[4] is the first coordinate of the third and last vertex,
  // so the array was cut after it and not before.
  EXPECT_EQ(uv[4], 0.5f);
  const MeshChannelRange normals = little.GetChannelRange(kShaderChannelNormal, kChannelFormatFloat, 3);
  Vector3f n[3];
  // The stride counts bytes from one vertex to the next across the other channels in the stream,
  // so the normals are picked out one by one.
  for (int i = 0; i < 3; ++i) std::memcpy(&n[i], normals.begin + i * normals.stride, 12);
  EXPECT_EQ(n[1], Vector3f(1, 0, 0));
  // The stored normals end before the third vertex, whose normal therefore stays zero and holds no
  // leftover memory.
  EXPECT_EQ(n[2], Vector3f(0, 0, 0));
  EXPECT_EQ(VertexBytes(little), VertexBytes(big));
}

}  // namespace
