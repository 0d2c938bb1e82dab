// Mesh renderers drawn as a batch on the recording device: small meshes merge into one dynamic draw
// whose vertices arrive already placed, statically batched instances of one combined mesh become one
// DrawBuffers of several ranges, and whatever may not merge is drawn exactly as a single draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Camera/CameraTestSupport.h"
#include "Meshes/MeshTestDevice.h"
#include "Runtime/Camera/BatchInstances.h"
#include "Runtime/Camera/MeshBatchDraw.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/RenderPipeline/DrawCallBatcher.h"

using namespace camera_test;

namespace {

using mesh_test::CapturingDevice;

// Bit c of the mask binds vertex channel c to the shader input of the same number, for the eight
// channels 0 to 7. The tests use bit 0 for position, bit 1 for normal, bit 2 for colour and bit 3
// for uv0, so 0x01 | 0x02 | 0x08 gives the mask 11 that shows up in the recorded calls.
ChannelAssigns Requesting(uint32_t mask) {
  ChannelAssigns channels;
  for (int c = 0; c < 8; ++c)
    if ((mask >> c & 1) != 0) channels.Bind(c, c);
  return channels;
}

// The offset goes in column 3 of the first three rows, which is also where the first test reads it
// back, with Get(2, 3) on the device's world matrix.
Matrix4x4f Translation(float x, float y, float z) {
  Matrix4x4f m = Matrix4x4f::identity;
  m.Get(0, 3) = x;
  m.Get(1, 3) = y;
  m.Get(2, 3) = z;
  return m;
}

int Count(const std::vector<std::string>& names, const char* name) {
  return static_cast<int>(std::count(names.begin(), names.end(), std::string(name)));
}

class MeshBatchDrawTest : public ::testing::Test {
 protected:
  // The device is shared and the graphics caps are global, so what is changed here is remembered
  // and put back in TearDown. Clearing the always needed channels leaves the vertex layout to the
  // channels each test requests, and expectOneRange is turned off because static batches submit
  // several ranges in one draw.
  void SetUp() override {
    previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    device.Reset();
    device.expectOneRange = false;
    SetGfxDevice(&device);
    savedAlwaysNeeded = GetGraphicsCaps().alwaysNeededVertexChannels;
    GetGraphicsCaps().alwaysNeededVertexChannels = 0;
    BuildRenderingMessageTable([] {
      MeshFilter::InitializeClass();
      MeshRenderer::InitializeClass();
    });
  }
  // The order matters: the world goes first because its mesh filters point at the meshes, and the
  // meshes are destroyed while the device they were uploaded to is still installed. The former
  // device, or null when there was none, comes back last.
  void TearDown() override {
    device.expectOneRange = true;
    GetGraphicsCaps().alwaysNeededVertexChannels = savedAlwaysNeeded;
    world.reset();
    for (Mesh* mesh : meshes) DestroySingleObject(mesh);
    SetGfxDevice(previous);
  }

  // vertexCount vertices along x (position, normal and uv0 when asked), one submesh of the topology over
  // them: triangles (0,1,2)(3,4,5)..., a strip or quads of all vertices, or a line strip.
  Mesh& MakeMesh(uint32_t vertexCount, int32_t topology, bool normalsAndUVs = false) {
    // The mesh is listed for TearDown at once, so callers hold a plain reference and never free
    // it.
    Mesh* mesh = NewRegisteredObject<Mesh>();
    meshes.push_back(mesh);
    std::vector<Vector3f> positions(vertexCount);
    // Vertex i sits at (i, i % 3, 1), so a drawn vertex can be traced to its source: vertex 5 is
    // (5, 2, 1) before placement.
    for (uint32_t i = 0; i < vertexCount; ++i) positions[i] = Vector3f(static_cast<float>(i), static_cast<float>(i % 3), 1);
    mesh->SetVertices(positions.data(), vertexCount);
    if (normalsAndUVs) {
      std::vector<Vector3f> normals(vertexCount, Vector3f(0, 0, 1));
      mesh->SetNormals(normals.data(), vertexCount);
      std::vector<float> uv(vertexCount * 2, 0.5f);
      mesh->SetUVs(0, uv.data(), 2, vertexCount);
    }
    std::vector<uint32_t> indices;
    // The triangle window advances by one vertex, so neighbouring triangles share two: 6 vertices
    // give (0,1,2)(1,2,3)(2,3,4)(3,4,5), which is 12 indices. Writing the bound as i + 3 <=
    // vertexCount keeps the unsigned arithmetic from wrapping below three vertices, where no
    // triangle results.
    if (topology == kPrimitiveTriangles)
      for (uint32_t i = 0; i + 3 <= vertexCount; ++i) indices.insert(indices.end(), {i, i + 1, i + 2});
    else
      for (uint32_t i = 0; i < vertexCount; ++i) indices.push_back(i);
    EXPECT_TRUE(mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, topology, 0));
    mesh->RecalculateBounds();
    mesh->UploadToDevice();
    return *mesh;
  }
  // The renderer gets its mesh through the filter on the same game object. The world owns both, so
  // the returned reference holds until the world is reset.
  MeshRenderer& MakeRenderer(Mesh& mesh) {
    GameObject& gameObject = world->Make("batched");
    MeshRenderer& renderer = world->Add<MeshRenderer>(gameObject);
    world->Add<MeshFilter>(gameObject).SetSharedMesh(&mesh);
    return renderer;
  }
  // Instances pile up in call order, and that order decides which of them are neighbours and can
  // share a batch. The list keeps raw renderer pointers.
  void Add(MeshRenderer& renderer, const Matrix4x4f& matrix, int32_t subset = 0, int32_t transformType = 0,
           int32_t node = -1) {
    instances.push_back(BatchInstance{matrix, &renderer, node, subset, transformType});
  }
  // Call counts and statistics start from zero here, so a test sees just the latest draw. The
  // first renderer receives the whole list, those of other renderers included, hence at least one
  // instance must have been added. The instances stay in place afterwards, which lets a test draw
  // the same list again with batching off.
  void DrawAll(const ChannelAssigns& channels, bool dynamicBatching = true) {
    device.ResetFrameStats();
    device.Reset();
    device.expectOneRange = false;
    const BatchInstanceList list{instances.data(), static_cast<int32_t>(instances.size()),
                                 static_cast<uint8_t>(dynamicBatching ? 1 : 0)};
    instances[0].renderer->RenderMultiple(const_cast<BatchInstanceList*>(&list), &channels);
  }
  // Merged geometry ends up in this buffer rather than in device.draws, so the tests read batched
  // vertices and indices from here.
  SystemMemoryDynamicVBO& Chunks() { return *device.GetSystemMemoryDynamicVBO(); }

  CapturingDevice& device = mesh_test::SharedDevice();
  GfxDevice* previous = nullptr;
  uint32_t savedAlwaysNeeded = 0;
  std::vector<Mesh*> meshes;
  std::vector<BatchInstance> instances;
  std::unique_ptr<World> world = std::make_unique<World>();
};

TEST_F(MeshBatchDrawTest, SmallMeshesMergeIntoOneDynamicDrawOfPlacedVertices) {
  Mesh& mesh = MakeMesh(6, kPrimitiveTriangles, true);
  MeshRenderer& a = MakeRenderer(mesh);
  MeshRenderer& b = MakeRenderer(mesh);
  MeshRenderer& c = MakeRenderer(mesh);
  Add(a, Translation(10, 0, 0));
  Add(b, Translation(0, 20, 0));
  Add(c, Translation(0, 0, 30));
  const ChannelAssigns channels = Requesting(0x01 | 0x02 | 0x08);
  DrawAll(channels);

  const std::vector<std::string> names = device.GetCallNames();
  EXPECT_EQ(Count(names, "BeginDynamicBatching"), 1);
  EXPECT_EQ(Count(names, "DynamicBatchMesh"), 3);
  EXPECT_EQ(Count(names, "EndDynamicBatching"), 1);
  EXPECT_EQ(Count(names, "ReleaseSharedMeshData"), 3);
  // Merged meshes bypass the recorded buffer draws, so an empty list shows that no instance was
  // drawn singly as well.
  EXPECT_TRUE(device.draws.empty());
  // Three DynamicBatchMesh calls are matched by three releases, which leaves one reference to the
  // shared data.
  EXPECT_EQ(mesh.GetSharedData().GetRefCount(), 1) << "the device let go of every reference it was given";
  // Position, normal and uv0 packed: 12 + 12 + 8 bytes; 18 vertices and the 36 indices of 12 triangles.
  const std::vector<std::string> calls = device.GetCalls();
  const auto begin = std::find_if(calls.begin(), calls.end(),
                                  [](const std::string& call) { return call.rfind("BeginDynamicBatching(", 0) == 0; });
  ASSERT_NE(begin, calls.end());
  EXPECT_EQ(*begin, "BeginDynamicBatching({}, 11, 32, ptr, 18, 36, 0)");

  const std::vector<uint8_t> bytes = Chunks().GetLastDrawnVertices();
  ASSERT_EQ(bytes.size(), 18u * 32);
  const float offsets[3][3] = {{10, 0, 0}, {0, 20, 0}, {0, 0, 30}};
  for (int copy = 0; copy < 3; ++copy)
    for (int v = 0; v < 6; ++v) {
      // Each 32-byte vertex is eight floats: position in 0 to 2, normal in 3 to 5, uv0 in 6 and 7.
      // For copy 1 and v 4 the offset is (6 + 4) * 32 = 320, and the position there is (4, 1 + 20,
      // 1).
      float p[8];
      std::memcpy(p, bytes.data() + (copy * 6 + v) * 32, 32);
      EXPECT_FLOAT_EQ(p[0], v + offsets[copy][0]);
      EXPECT_FLOAT_EQ(p[1], v % 3 + offsets[copy][1]);
      EXPECT_FLOAT_EQ(p[2], 1 + offsets[copy][2]);
      EXPECT_FLOAT_EQ(p[5], 1);  // the normal's z, turned by the translation not at all
      EXPECT_FLOAT_EQ(p[6], 0.5f);
    }
  const std::vector<uint16_t> indices = Chunks().GetLastDrawnIndices();
  ASSERT_EQ(indices.size(), 36u);
  EXPECT_EQ(indices[12], 6);  // the second copy's first triangle starts at its own vertices
  // The last triangle of the third copy ends at its vertex 5, moved up by the 12 vertices of the
  // two copies before it.
  EXPECT_EQ(indices[35], 17);
  EXPECT_EQ(device.GetFrameStats().GetCounters().draws.calls, 1);
  EXPECT_EQ(device.GetFrameStats().GetCounters().draws.objects, 3);

  // Without dynamic batching each draws alone, with its own placement.
  DrawAll(channels, false);
  ASSERT_EQ(device.draws.size(), 3u);
  EXPECT_EQ(Count(device.GetCallNames(), "BeginDynamicBatching"), 0);
  EXPECT_EQ(Count(device.GetCallNames(), "SetWorldMatrixAndType"), 3);
  // The matrix left on the device is that of the last instance drawn, the one moved 30 along z.
  EXPECT_FLOAT_EQ(device.GetWorldMatrix().Get(2, 3), 30);
}

// Which runs merge: the per-mesh vertex and attribute limits, mirrored placement, line strips.
TEST_F(MeshBatchDrawTest, OnlyMeshesWithinTheLimitsMergeAndOthersDrawAlone) {
  // Each row describes two instances of one mesh, which either form one batch with no single draws
  // or no batch and two single draws.
  struct Case {
    const char* name;
    uint32_t vertices;
    int32_t topology;
    uint32_t channels;
    int32_t middleTransformType;
    int expectedBatches;
    int expectedSingles;
  };
  // Attributes are vertices times requested channels: 200 * 3 = 600 still merges, 250 * 4 = 1000
  // does not. The 301-vertex row asks for one channel and so has just 301 attributes, which means
  // its vertex count is what keeps it out.
  const Case cases[] = {
      {"two 200-vertex meshes of three channels (600 attributes)", 200, kPrimitiveTriangles, 0x01 | 0x02 | 0x08, 0, 1, 0},
      {"301 vertices", 301, kPrimitiveTriangles, 0x01, 0, 0, 2},
      {"250 vertices of four channels (1000 attributes)", 250, kPrimitiveTriangles, 0x01 | 0x02 | 0x08 | 0x04, 0, 0, 2},
      {"line strips", 10, kPrimitiveLineStrip, 0x01, 0, 0, 2},
      {"strips join", 10, kPrimitiveTriangleStrip, 0x01, 0, 1, 0},
      {"quads", 8, kPrimitiveQuads, 0x01, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the instances of the earlier rows would be drawn again and spoil both counts.
    instances.clear();
    Mesh& mesh = MakeMesh(c.vertices, c.topology, true);
    MeshRenderer& first = MakeRenderer(mesh);
    MeshRenderer& second = MakeRenderer(mesh);
    Add(first, Translation(1, 0, 0));
    Add(second, Translation(2, 0, 0));
    DrawAll(Requesting(c.channels));
    EXPECT_EQ(Count(device.GetCallNames(), "EndDynamicBatching"), c.expectedBatches);
    EXPECT_EQ(static_cast<int>(device.draws.size()), c.expectedSingles);
  }

  // A mirrored instance ends the batch before it and is drawn alone; the two after it merge again.
  instances.clear();
  Mesh& mesh = MakeMesh(6, kPrimitiveTriangles);
  std::vector<MeshRenderer*> renderers;
  for (int i = 0; i < 5; ++i) renderers.push_back(&MakeRenderer(mesh));
  // The matrices are plain translations, so it is the transform type 4 on instance 2 that marks it
  // as mirrored. Instances 0 and 1 form the first batch, 3 and 4 the second.
  for (int i = 0; i < 5; ++i) Add(*renderers[i], Translation(static_cast<float>(i), 0, 0), 0, i == 2 ? 4 : 0);
  DrawAll(Requesting(0x01));
  EXPECT_EQ(Count(device.GetCallNames(), "EndDynamicBatching"), 2);
  ASSERT_EQ(device.draws.size(), 1u);
  const std::vector<std::string> calls = device.GetCalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetNegativeScaleBackface(true)"), calls.end());
}

TEST_F(MeshBatchDrawTest, StaticallyBatchedInstancesOfOneMeshDrawAsOneCallOfSeveralRanges) {
  // A combined mesh of three triangle submeshes, and another combined mesh.
  Mesh& combined = MakeMesh(9, kPrimitiveTriangles);
  // The submeshes must exist before indices are set on them. MakeMesh has already uploaded the
  // mesh with a single submesh, so it is uploaded again once all three are filled.
  combined.SetSubMeshCount(3, false);
  for (uint32_t s = 0; s < 3; ++s) {
    const uint32_t triangle[3] = {3 * s, 3 * s + 1, 3 * s + 2};
    ASSERT_TRUE(combined.SetIndices(triangle, 3, s, kPrimitiveTriangles, 0));
  }
  combined.UploadToDevice();
  Mesh& other = MakeMesh(3, kPrimitiveTriangles);
  std::vector<MeshRenderer*> renderers;
  for (Mesh* mesh : {&combined, &combined, &combined, &other}) {
    MeshRenderer& renderer = MakeRenderer(*mesh);
    renderer.SetMaterialCount(1);
    renderers.push_back(&renderer);
  }
  // The subsets are deliberately out of order and one is out of range, so the ranges checked below
  // show that list order is kept and the index is clamped.
  renderers[0]->SetSubsetIndex(0, 2);
  renderers[1]->SetSubsetIndex(0, 0);
  renderers[2]->SetSubsetIndex(0, 7);  // past the last submesh: the last
  renderers[3]->SetSubsetIndex(0, 0);
  // All four share one placement, since a single draw of several ranges has one world matrix for
  // all of them.
  for (MeshRenderer* renderer : renderers) Add(*renderer, Translation(5, 0, 0), renderer->GetSubsetIndex(0));
  device.ResetFrameStats();
  DrawAll(Requesting(0x01));

  // The change of mesh at the fourth instance starts a second draw, because its vertices and
  // indices live in other buffers.
  ASSERT_EQ(device.draws.size(), 2u);
  EXPECT_EQ(Count(device.GetCallNames(), "BeginDynamicBatching"), 0);
  const CapturingDevice::Draw& first = device.draws[0];
  ASSERT_EQ(first.ranges.size(), 3u);
  // A submesh is three 16-bit indices, or 6 bytes, so submesh 2 starts at byte 12. The third range
  // starts there too, as subset 7 falls back to submesh 2.
  EXPECT_EQ(first.ranges[0].firstIndexByte, 12u);
  EXPECT_EQ(first.ranges[1].firstIndexByte, 0u);
  EXPECT_EQ(first.ranges[2].firstIndexByte, 12u);
  EXPECT_EQ(first.indexBuffer, combined.GetRenderingData().GetIndexBuffer());
  EXPECT_EQ(first.streams[0].buffer, combined.GetRenderingData().GetVertexBuffer(0));
  ASSERT_EQ(device.draws[1].ranges.size(), 1u);
  EXPECT_EQ(device.draws[1].streams[0].buffer, other.GetRenderingData().GetVertexBuffer(0));
  // The lone draw of the other mesh counts as a batched call too. Three triangles come from the
  // combined mesh and one from the other.
  EXPECT_EQ(device.GetFrameStats().GetCounters().batched.calls, 2);
  EXPECT_EQ(device.GetFrameStats().GetCounters().batched.objects, 4);
  EXPECT_EQ(device.GetFrameStats().GetCounters().batched.primitives, 4);
}

// A colourless mesh under a pass that needs colour draws alone, with the white default stream a single
// draw gives it; a mesh without submeshes draws nothing.
TEST_F(MeshBatchDrawTest, MeshesNeedingDefaultStreamsDrawAloneAndEmptyMeshesNotAtAll) {
  // This makes colour a channel that must be supplied even though MakeMesh never sets colours.
  // TearDown restores the global value.
  GetGraphicsCaps().alwaysNeededVertexChannels = 1u << kShaderChannelColor;
  Mesh& mesh = MakeMesh(6, kPrimitiveTriangles);
  Mesh& empty = MakeMesh(3, kPrimitiveTriangles);
  empty.SetSubMeshCount(0, false);
  MeshRenderer& a = MakeRenderer(mesh);
  MeshRenderer& b = MakeRenderer(mesh);
  MeshRenderer& none = MakeRenderer(empty);
  Add(a, Translation(1, 0, 0));
  // The empty mesh sits between the two others, so the test also shows that it does not stop the
  // instance after it from being drawn.
  Add(none, Translation(1, 0, 0));
  Add(b, Translation(2, 0, 0));
  DrawAll(Requesting(0x01 | 0x04));
  EXPECT_EQ(Count(device.GetCallNames(), "BeginDynamicBatching"), 0);
  ASSERT_EQ(device.draws.size(), 2u);
  for (const CapturingDevice::Draw& draw : device.draws) {
    // Stream 0 is the mesh's own data and stream 1 the default that stands in for the missing
    // colour.
    ASSERT_EQ(draw.streams.size(), 2u);
    EXPECT_EQ(std::memcmp(static_cast<const SystemMemoryBuffer*>(draw.streams[1].buffer)->bytes.data(),
                          "\xFF\xFF\xFF\xFF\0\0\0\0", 8),
              0);
  }
}

// Records made by the renderers batch through the draw batcher the render loops use: the callback reads
// each record's snapshot, so a mesh edited after the records were made does not change what is drawn.
TEST_F(MeshBatchDrawTest, RecordsBatchThroughTheDrawBatcherFromTheirSnapshots) {
  Mesh& mesh = MakeMesh(6, kPrimitiveTriangles);
  MeshRenderer& a = MakeRenderer(mesh);
  MeshRenderer& b = MakeRenderer(mesh);
  RendererDrawQueue queue;
  const int32_t nodeA = a.AppendDrawRecord(queue, -1, -1, 0);
  const int32_t nodeB = b.AppendDrawRecord(queue, -1, -1, 0);
  ASSERT_GE(nodeB, 0);
  EXPECT_EQ(queue.GetRecord(nodeA).flags & 1, 1);
  ASSERT_NE(queue.GetRecord(nodeA).drawSeveral, nullptr);
  // Placement is written straight into the records and differs from that of the game objects, so
  // the vertices read back show which of the two was used.
  queue.GetRecord(nodeA).worldMatrix = Translation(100, 0, 0);
  queue.GetRecord(nodeB).worldMatrix = Translation(200, 0, 0);
  // The live mesh shrinks to three vertices at the origin after the records exist. Were it read at
  // draw time, the batch would hold 6 vertices instead of the 12 expected below.
  Vector3f moved[3] = {};
  mesh.SetVertices(moved, 3);
  mesh.SetSubMeshCount(1, false);

  const ChannelAssigns channels = Requesting(0x01);
  device.Reset();
  device.expectOneRange = false;
  {
    // The channels and the queue are passed by address and are declared outside this block, so
    // both outlive the batcher. Flush makes it draw the nodes it still holds before the results
    // are read.
    DrawCallBatcher batcher(nullptr);
    batcher.SetRenderNodes(&queue);
    batcher.AddNode(nodeA, 0, &channels, kPassAllowsBatching);
    batcher.AddNode(nodeB, 0, &channels, kPassAllowsBatching);
    batcher.Flush();
  }
  EXPECT_EQ(Count(device.GetCallNames(), "DynamicBatchMesh"), 2);
  const std::vector<uint8_t> bytes = Chunks().GetLastDrawnVertices();
  ASSERT_EQ(bytes.size(), 12u * 12);
  float p[3];
  // Positions alone take 12 bytes a vertex, so this skips the first record's six vertices and five
  // of the second's. Source vertex (5, 2, 1) moved by 200 gives x 205 and y 2.
  std::memcpy(p, bytes.data() + 6 * 12 + 5 * 12, 12);  // the second record's last vertex
  EXPECT_FLOAT_EQ(p[0], 205);
  EXPECT_FLOAT_EQ(p[1], 2);
  // The queue is cleaned up before the count is read and before TearDown destroys the mesh, so no
  // record still refers to mesh data by then.
  queue.Cleanup();
  EXPECT_EQ(mesh.GetSharedData().GetRefCount(), 1);
}

}  // namespace
