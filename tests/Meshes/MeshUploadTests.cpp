// The mesh's device upload (what each dirty bit sends, strip and quad conversion, buffers shared by
// copies of the rendering record) and drawing a mesh now: one DrawBuffers per submesh with the mesh's
// streams, the additional mesh's after them, the device's default streams last.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Meshes/MeshTestDevice.h"
#include "Runtime/Camera/TargetDrawing.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/MeshVertexFormat.h"

namespace {

using mesh_test::CapturingDevice;

// Takes meshes through upload and drawing on a capturing device, then checks the uploads, draws
// and deletions it logged. A test edits a mesh, which marks data dirty; GetMeshBuffers or a draw
// then brings the buffers up to date, so the logs are read after that call. Points supplies
// positions (i, 2i, 1), Requesting the channels a pass asks for, and SetMixedTopologies an index
// buffer whose byte offsets several tests rely on. The device and the graphics caps are shared
// state, so the fixture resets or restores them around a test.
std::vector<Vector3f> Points(uint32_t count) {
  std::vector<Vector3f> positions;
  for (uint32_t i = 0; i < count; ++i) positions.emplace_back(static_cast<float>(i), static_cast<float>(i * 2), 1.0f);
  return positions;
}

// Bit c of the mask binds channel c to itself, for bits 0 to 7; 0x2F asks for channels 0, 1, 2, 3
// and 5.
ChannelAssigns Requesting(uint32_t mask) {
  ChannelAssigns channels;
  for (int c = 0; c < 8; ++c)
    if ((mask >> c & 1) != 0) channels.Bind(c, c);
  return channels;
}

// Puts the capturing device in place of the current one for the length of a test. The device is a
// shared instance held by reference, so SetUp has to clear what an earlier test left in it.
class MeshUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    device.Reset();
    SetGfxDevice(&device);
    savedAlwaysNeeded = GetGraphicsCaps().alwaysNeededVertexChannels;
  }
  void TearDown() override {
    GetGraphicsCaps().alwaysNeededVertexChannels = savedAlwaysNeeded;
    // The meshes go while the capturing device is still current, so their buffers are released to
    // the device that created them and not to the previous one.
    mesh.reset();
    additional.reset();
    SetGfxDevice(previous);
  }

  // Six vertices, and a triangle, a strip and a quad submesh in that order in the index buffer.
  void SetMixedTopologies(Mesh& target) {
    // The indices are stored in 16 bits, so the 3, 6 and 6 of them start at bytes 0, 6 and 18 and
    // end at byte 30, where the converted copies begin.
    const std::vector<Vector3f> positions = Points(6);
    target.SetVertices(positions.data(), 6);
    target.SetSubMeshCount(3, false);
    const uint32_t triangle[3] = {0, 1, 2};
    // Four windows of three: 2,3,3 and 3,3,4 repeat an index and have no area, which leaves 0,1,2
    // and 1,2,3.
    const uint32_t strip[6] = {0, 1, 2, 3, 3, 4};
    // One full quad and two indices left over, to exercise the incomplete tail.
    const uint32_t quads[6] = {0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(target.SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0));
    ASSERT_TRUE(target.SetIndices(strip, 6, 1, kPrimitiveTriangleStrip, 0));
    ASSERT_TRUE(target.SetIndices(quads, 6, 2, kPrimitiveQuads, 0));
  }

  CapturingDevice& device = mesh_test::SharedDevice();
  GfxDevice* previous = nullptr;
  uint32_t savedAlwaysNeeded = 0;
  std::unique_ptr<Mesh> mesh = std::make_unique<Mesh>(kMemBaseObject, CreationMode::Register);
  std::unique_ptr<Mesh> additional;
};

TEST_F(MeshUploadTest, ANewMeshHasNothingToDrawAndItsRecordStaysEmpty) {
  MeshBuffers buffers;
  // A nonzero count going in shows that a call returning false still clears the struct.
  buffers.streamCount = 3;
  EXPECT_FALSE(mesh->GetMeshBuffers(buffers, 0x01, nullptr, false));
  EXPECT_EQ(buffers.streamCount, 0);
  EXPECT_EQ(buffers.indexBuffer, nullptr);
  EXPECT_EQ(buffers.declaration, nullptr);
  EXPECT_EQ(mesh->GetStateFlags() & 3, 0);
}

TEST_F(MeshUploadTest, StripsAndQuadsAreAppendedAsTrianglesAfterTheIndicesAlreadyInTheBuffer) {
  SetMixedTopologies(*mesh);
  MeshBuffers buffers;
  ASSERT_TRUE(mesh->GetMeshBuffers(buffers, 0x01, nullptr, false));
  // The strip's second window 1,2,3 comes out as 2,1,3: odd windows swap their first two indices
  // to keep the winding of the even ones. The quad is cut along its 0-2 diagonal.
  const std::vector<uint16_t> expected = {0, 1, 2, 0, 1, 2, 3, 3, 4, 0, 1, 2, 3, 4, 5,
                                          0, 1, 2, 2, 1, 3,  // the strip; the windows repeating 3 are gone
                                          0, 1, 2, 0, 2, 3};  // the first quad; the last two indices make none
  EXPECT_EQ(CapturingDevice::Indices(buffers.indexBuffer), expected);
  // The 15 original indices of 2 bytes put the strip's copy at byte 30; its 6 indices take 12
  // bytes, so the quad's copy follows at 42.
  EXPECT_EQ(mesh->GetSubMesh(1).convertedFirstByte, 30u);
  EXPECT_EQ(mesh->GetSubMesh(1).convertedIndexCount, 6u);
  EXPECT_EQ(mesh->GetSubMesh(2).convertedFirstByte, 42u);
  EXPECT_EQ(mesh->GetSubMesh(2).convertedIndexCount, 6u);
  // The converted copy is a temporary, handed over as such.
  const auto& indexUpload = device.uploads.back();
  EXPECT_EQ(indexUpload.buffer, buffers.indexBuffer);
  EXPECT_EQ(indexUpload.dataFlags, 0);
}

TEST_F(MeshUploadTest, TriangleListsUploadTheMeshsOwnIndexBytes) {
  const std::vector<Vector3f> positions = Points(3);
  mesh->SetVertices(positions.data(), 3);
  const int32_t triangle[3] = {0, 1, 2};
  ASSERT_TRUE(mesh->SetTriangles(triangle, 3, 0));
  MeshBuffers buffers;
  ASSERT_TRUE(mesh->GetMeshBuffers(buffers, 0x01, nullptr, false));
  // Indices are sent after vertices, so their upload is the last one logged.
  const auto& indexUpload = device.uploads.back();
  EXPECT_EQ(indexUpload.buffer, buffers.indexBuffer);
  // This compares addresses, not contents: with no strip or quad to convert, the mesh's own
  // storage is handed over without a copy, and dataFlags is 1 where the temporary copy had 0.
  EXPECT_EQ(indexUpload.data, mesh->GetSharedData().m_IndexBuffer.data());
  EXPECT_EQ(indexUpload.dataFlags, 1);
  EXPECT_EQ(indexUpload.size, 6u);
}

TEST_F(MeshUploadTest, EachDirtyBitSendsOnlyItsOwnBuffers) {
  SetMixedTopologies(*mesh);
  MeshBuffers buffers;
  ASSERT_TRUE(mesh->GetMeshBuffers(buffers, 0x01, nullptr, false));
  // The first call uploads both buffers and leaves the mesh clean. These two pointers must survive
  // the loop, since a later upload refills a buffer and does not replace it.
  GfxBuffer* vertexBuffer = buffers.streams[0].buffer;
  GfxBuffer* indexBuffer = buffers.indexBuffer;
  struct Case {
    const char* name;
    uint8_t dirty;
    std::vector<GfxBuffer*> expected;
  };
  const Case cases[] = {
      {"clean", 0, {}},
      {"vertices", Mesh::kVerticesDirty, {vertexBuffer}},
      {"indices", Mesh::kIndicesDirty, {indexBuffer}},
      {"both", Mesh::kVerticesDirty | Mesh::kIndicesDirty, {vertexBuffer, indexBuffer}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device.uploads.clear();
    // The case's bits are added and the other flags kept. The loop never clears a bit itself, so
    // GetMeshBuffers has to: a vertices bit left over from the second case would make the third
    // send both buffers.
    mesh->SetStateFlags(static_cast<uint8_t>(mesh->GetStateFlags() | c.dirty));
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, 0x01, nullptr, false));
    std::vector<GfxBuffer*> sent;
    for (const auto& upload : device.uploads) sent.push_back(upload.buffer);
    EXPECT_EQ(sent, c.expected);
    EXPECT_EQ(buffers.streams[0].buffer, vertexBuffer);
    EXPECT_EQ(buffers.indexBuffer, indexBuffer);
  }
}

TEST_F(MeshUploadTest, AStreamWhoseChannelsAreAllRemovedLosesItsBuffer) {
  const uint32_t kPositionAndUV = 0x09;
  // The mask holds channels 0 and 3. The split puts the position in stream 0 and the UV in stream
  // 1, whose stride is two floats, 8 bytes.
  ASSERT_TRUE(mesh->ResizeVertices(4, kPositionAndUV, 0, kDefaultChannelFormats, kVertexStreamsSplitForDeformation));
  MeshBuffers buffers;
  ASSERT_TRUE(mesh->GetMeshBuffers(buffers, kPositionAndUV, nullptr, false));
  ASSERT_EQ(buffers.streamCount, 2);
  GfxBuffer* second = buffers.streams[1].buffer;
  EXPECT_EQ(buffers.streams[1].stride, 8u);
  // A null array with a count of zero removes the channel. Stream 1 held nothing else, so its
  // buffer must be gone once the next GetMeshBuffers returns.
  mesh->SetUVs(0, nullptr, 2, 0);
  ASSERT_TRUE(mesh->GetMeshBuffers(buffers, 0x01, nullptr, false));
  EXPECT_EQ(buffers.streamCount, 1);
  EXPECT_EQ(device.deletions[second], 1);
  EXPECT_EQ(mesh->GetRenderingData().GetStride(1), 0u);
}

TEST_F(MeshUploadTest, BuffersSharedWithAHeldRecordAreDeletedOnceByTheLastRelease) {
  SetMixedTopologies(*mesh);
  MeshBuffers buffers;
  ASSERT_TRUE(mesh->GetMeshBuffers(buffers, 0x01, nullptr, false));
  // From here the mesh and the test both hold the record, so the next upload may not change it in
  // place.
  SharedMeshRenderingData* held = mesh->AcquireSharedMeshRenderingData();
  GfxBuffer* vertexBuffer = held->GetVertexBuffer(0);
  GfxBuffer* indexBuffer = held->GetIndexBuffer();

  // An edit uploads into a copy that refers to the same buffers; the held record is not touched.
  const std::vector<Vector3f> positions = Points(6);
  mesh->SetVertices(positions.data(), 6);
  ASSERT_TRUE(mesh->GetMeshBuffers(buffers, 0x01, nullptr, false));
  EXPECT_NE(&mesh->GetRenderingData(), held);
  // The mesh has moved on to its copy, which leaves the test's reference as the last one on the
  // old record.
  EXPECT_EQ(held->GetRefCount(), 1);
  EXPECT_EQ(buffers.streams[0].buffer, vertexBuffer);

  // Destroying the mesh drops its references only; the held record still draws from live buffers.
  mesh->ReleaseBeforeDestroy();
  mesh.reset();
  EXPECT_TRUE(device.deletions.empty());
  EXPECT_EQ(held->GetVertexBuffer(0), vertexBuffer);
  // 15 original indices, 6 for the converted strip and 6 for the converted quad.
  EXPECT_EQ(CapturingDevice::Indices(held->GetIndexBuffer()).size(), 27u);

  ThreadSharedObject::Release(held, kMemVertexData);
  EXPECT_EQ(device.deletions[vertexBuffer], 1);
  EXPECT_EQ(device.deletions[indexBuffer], 1);
  // Two entries in total, so neither record had a further buffer to delete.
  EXPECT_EQ(device.deletions.size(), 2u);
}

// Without tessellation a strip draws as stored and quads draw from their triangle copy; with it
// the strip uses its copy and the quads draw as stored. Both copies are already in the index
// buffer, so the flag only decides which range and topology the draw gets.
TEST_F(MeshUploadTest, TheConversionTopologyPicksWhichSubmeshesDrawTheirTriangleCopy) {
  SetMixedTopologies(*mesh);
  struct Case {
    bool tessellation;
    int32_t submesh;
    int32_t topology;
    uint32_t firstIndexByte;
    uint32_t indexCount;
  };
  // Stored ranges start at byte 6 (after 3 indices) and 18 (after 9), the copies at 30 (after 15)
  // and 42 (after 21). A submesh of -1 means the last one here, whereas DrawMeshNow takes it as
  // all of them.
  const Case cases[] = {
      {false, 0, kPrimitiveTriangles, 0, 3},
      {false, 1, kPrimitiveTriangleStrip, 6, 6},
      {false, 2, kPrimitiveTriangles, 42, 6},
      {true, 1, kPrimitiveTriangles, 30, 6},
      {true, 2, kPrimitiveQuads, 18, 6},
      {false, 7, kPrimitiveTriangles, 42, 6},  // past the last submesh: the last
      {false, -1, kPrimitiveTriangles, 42, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "submesh " << c.submesh << " tessellation " << c.tessellation);
    device.tessellation = c.tessellation;
    device.draws.clear();
    DrawMeshRaw(Requesting(0x01), *mesh, c.submesh, nullptr);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].range.topology, c.topology);
    EXPECT_EQ(device.draws[0].range.firstIndexByte, c.firstIndexByte);
    EXPECT_EQ(device.draws[0].range.indexCount, c.indexCount);
  }
}

TEST_F(MeshUploadTest, AdditionalStreamsFollowTheMainOnesAndDefaultStreamsComeLast) {
  // A channel the meshes lack gets a default stream when its bit is set here. Without this bit the
  // colour would be left out and the draw would have two streams.
  GetGraphicsCaps().alwaysNeededVertexChannels = 1u << kShaderChannelColor;
  SetMixedTopologies(*mesh);  // no colours
  additional = std::make_unique<Mesh>(kMemBaseObject, CreationMode::Register);
  const std::vector<Vector3f> positions = Points(6);
  additional->SetVertices(positions.data(), 6);
  std::vector<float> uv2(12, 0.25f);
  // Positions and this UV set share the additional mesh's single stream, which becomes stream 1 of
  // the draw. The 12 floats are two for each of the 6 vertices.
  additional->SetUVs(2, uv2.data(), 2, 6);
  const uint32_t requested = 0x01 | 0x04 | 1u << kShaderChannelTexCoord2;
  DrawMeshRaw(Requesting(requested), *mesh, 1, additional.get());
  ASSERT_EQ(device.draws.size(), 1u);
  const CapturingDevice::Draw& draw = device.draws[0];
  ASSERT_EQ(draw.streams.size(), 3u);
  EXPECT_EQ(draw.streams[0].buffer, mesh->GetRenderingData().GetVertexBuffer(0));
  EXPECT_EQ(draw.streams[1].buffer, additional->GetRenderingData().GetVertexBuffer(0));
  EXPECT_EQ(draw.streams[2].stride, 8u);
  const std::vector<uint8_t> defaults = CapturingDevice::Bytes(draw.streams[2].buffer);
  // The default buffer may cover more vertices than the draw has, so this is a lower bound: 6
  // vertices of 8 bytes, 48. Each vertex is four 0xFF bytes, opaque white, then four zero bytes.
  ASSERT_GE(defaults.size(), 6u * 8);
  for (size_t v = 0; v < 6; ++v)
    EXPECT_EQ(std::vector<uint8_t>(defaults.begin() + v * 8, defaults.begin() + v * 8 + 8),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
  ASSERT_NE(draw.declaration, nullptr);
  // The declaration has to number the streams in the order they are bound, or a channel would read
  // another stream's bytes.
  const ChannelInfo& uv = draw.declaration->channels.channels[kShaderChannelTexCoord2];
  EXPECT_EQ(uv.stream, 1);
  EXPECT_EQ(uv.dimension, 2);
  EXPECT_EQ(draw.declaration->channels.channels[kShaderChannelColor].stream, 2);
}

TEST_F(MeshUploadTest, ADrawNeedingAFifthStreamIsRefusedWithOneErrorPerMesh) {
  // Neither mesh has these two channels, and each reads a different default stream, so they cost
  // two slots. Both meshes are split into two streams: 2 + 2 + 2 is over the limit of four, while
  // the main mesh alone needs 2 + 2 and fits.
  GetGraphicsCaps().alwaysNeededVertexChannels = 1u << kShaderChannelColor | 1u << kShaderChannelNormal;
  ASSERT_TRUE(mesh->ResizeVertices(4, 0x09, 0, kDefaultChannelFormats, kVertexStreamsSplitForDeformation));
  mesh->SetSubMeshCount(1, false);
  const uint32_t triangle[3] = {0, 1, 2};
  ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0));
  additional = std::make_unique<Mesh>(kMemBaseObject, CreationMode::Register);
  ASSERT_TRUE(additional->ResizeVertices(4, 0x21, 0, kDefaultChannelFormats, kVertexStreamsSplitForDeformation));
  LogCapture log;
  // Two draws, so that a repeated error for the same mesh would be found by the second search
  // below.
  for (int i = 0; i < 2; ++i) DrawMeshRaw(Requesting(0x2F), *mesh, 0, additional.get());
  EXPECT_TRUE(device.draws.empty());
  const std::string all = log.All();
  const std::string message = "needs more than four vertex streams";
  ASSERT_NE(all.find(message), std::string::npos);
  EXPECT_EQ(all.find(message, all.find(message) + 1), std::string::npos);
  // Without the additional mesh the same draw fits.
  DrawMeshRaw(Requesting(0x2F), *mesh, 0, nullptr);
  EXPECT_EQ(device.draws.size(), 1u);
}

TEST_F(MeshUploadTest, AMeshWithoutSubmeshesOrWithAnEmptyOneDrawsNothing) {
  const std::vector<Vector3f> positions = Points(3);
  mesh->SetVertices(positions.data(), 3);
  DrawMeshRaw(Requesting(0x01), *mesh, 0, nullptr);  // the new mesh's zero submesh
  // Unlike the submesh without indices just tried, a count of zero leaves no last submesh to fall
  // back on.
  mesh->SetSubMeshCount(0, false);
  DrawMeshRaw(Requesting(0x01), *mesh, 0, nullptr);
  EXPECT_TRUE(device.draws.empty());
}

TEST_F(MeshUploadTest, DrawMeshNowDrawsEverySubmeshForMinusOneAndRestoresTheMatrices) {
  SetMixedTopologies(*mesh);
  Matrix4x4f world = Matrix4x4f::identity;
  // The three matrices carry their translation in different elements, 12, 13 and 14, so mixing
  // them up fails the comparison.
  world.m_Data[12] = 5;
  Matrix4x4f view = Matrix4x4f::identity;
  view.m_Data[13] = 3;
  device.SetWorldMatrix(world);
  device.SetViewMatrix(view);
  Matrix4x4f temporary = Matrix4x4f::identity;
  temporary.m_Data[14] = 9;
  // The temporary matrix may apply only during the call: world and view must read back byte for
  // byte afterwards.
  DrawMeshNow(Requesting(0x01), *mesh, temporary, -1, 0);
  EXPECT_EQ(device.draws.size(), 3u);
  EXPECT_EQ(std::memcmp(device.GetWorldMatrix().m_Data, world.m_Data, sizeof(world.m_Data)), 0);
  EXPECT_EQ(std::memcmp(device.GetViewMatrix().m_Data, view.m_Data, sizeof(view.m_Data)), 0);
  device.draws.clear();
  // With nothing to draw, the world matrix must still be the one set before the call.
  mesh->SetSubMeshCount(0, false);
  DrawMeshNow(Requesting(0x01), *mesh, temporary, 1, 0);
  EXPECT_TRUE(device.draws.empty());
  EXPECT_EQ(std::memcmp(device.GetWorldMatrix().m_Data, world.m_Data, sizeof(world.m_Data)), 0);
}

TEST_F(MeshUploadTest, ProceduralDrawsNeedTheirCapabilitiesAndCountTheirWork) {
  GraphicsCaps& caps = GetGraphicsCaps();
  // The whole struct is kept because this test changes capabilities, while TearDown restores just
  // the always-needed channels.
  const GraphicsCaps saved = caps;
  struct Case {
    bool instancing, compute;
    int32_t vertices, instances;
    const char* error;  // null: drawn
    int32_t counted;    // primitives and vertices added
  };
  // Both counters grow by vertices times instances, with no division by 3 for triangles: 100 x 3
  // adds 300. 0x10000 x 0x10000 is 2^32, which would wrap to 0 in 32 bits. A single instance needs
  // no instancing support.
  const Case direct[] = {
      {false, false, 100, 3, "Can't do instanced Graphics.DrawProcedural", 0},
      {false, false, 100, 1, nullptr, 100},
      {true, false, 100, 3, nullptr, 300},
      {true, false, 0x10000, 0x10000, nullptr, INT32_MAX},  // the product saturates instead of wrapping
  };
  for (const Case& c : direct) {
    caps.hasInstancing = c.instancing;
    device.GetFrameStats().ResetFrame();
    device.ClearCalls();
    LogCapture log;
    DrawProcedural(kPrimitiveTriangles, c.vertices, c.instances);
    const GfxDeviceStats::DrawGroup& draws = device.GetFrameStats().GetCounters().draws;
    if (c.error != nullptr) {
      EXPECT_TRUE(log.Contains(c.error)) << c.vertices << "x" << c.instances;
      // A refused draw must return before it reaches the device or the statistics.
      EXPECT_TRUE(device.GetCalls().empty());
      EXPECT_EQ(draws.calls, 0);
      continue;
    }
    EXPECT_TRUE(log.All().empty()) << log.All();
    EXPECT_EQ(device.GetCalls(), std::vector<std::string>{"DrawNullGeometry(0, " + std::to_string(c.vertices) + ", " +
                                                          std::to_string(c.instances) + ")"});
    EXPECT_EQ(draws.calls, 1);
    EXPECT_EQ(draws.objects, 1);
    EXPECT_EQ(draws.primitives, c.counted);
    EXPECT_EQ(draws.vertices, c.counted);
  }

  struct Indirect {
    bool instancing, compute;
    ComputeBufferID buffer;
    const char* error;
  };
  // Indirect drawing needs both capabilities, so having just one gives the same error either way.
  // Buffer 0 is tried with both present, so that its own error is the one reported.
  const Indirect indirect[] = {
      {true, false, 5, "Can't do indirect Graphics.DrawProcedural"},
      {false, true, 5, "Can't do indirect Graphics.DrawProcedural"},
      {true, true, 0, "Graphics.DrawProcedural with invalid buffer"},
      {true, true, 5, nullptr},
  };
  for (const Indirect& c : indirect) {
    caps.hasInstancing = c.instancing;
    caps.supportsComputeShaders = c.compute;
    device.GetFrameStats().ResetFrame();
    device.ClearCalls();
    LogCapture log;
    DrawProceduralIndirect(kPrimitiveLines, c.buffer, 16);
    const GfxDeviceStats::DrawGroup& draws = device.GetFrameStats().GetCounters().draws;
    if (c.error != nullptr) {
      EXPECT_TRUE(log.Contains(c.error)) << c.error;
      EXPECT_TRUE(device.GetCalls().empty());
      EXPECT_EQ(draws.calls, 0);
      continue;
    }
    EXPECT_EQ(device.GetCalls(), std::vector<std::string>{"DrawNullGeometryIndirect(3, 5, 16)"});
    // The real counts sit in the buffer and not in the arguments, so the four counters grow by 4
    // in total and not by a product as in a direct draw.
    EXPECT_EQ(draws.calls + draws.objects + draws.primitives + draws.vertices, 4);
  }
  // The loops use EXPECT and not ASSERT, so a failed check still gets here and the changed caps do
  // not leak into later tests.
  caps = saved;
}

}  // namespace
