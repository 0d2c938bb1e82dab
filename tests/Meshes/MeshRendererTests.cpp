// The mesh filter and mesh renderer: the mesh travels from the filter to the renderer whichever comes
// first, the renderer follows its mesh's messages, bounds come from the mesh (united over the subsets of
// a statically batched renderer), and Render draws one submesh per call on the recording device.
#include <gtest/gtest.h>

#include <cstring>

#include "Camera/CameraTestSupport.h"
#include "Meshes/MeshTestDevice.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Shaders/Assets/Material.h"

using namespace camera_test;

namespace {

using mesh_test::CapturingDevice;

// Drives filters, renderers and draw queues on a capturing device and compares the draws, bounds
// and reference counts that result. A test makes a mesh, hands it to a renderer directly or
// through a filter, and then either calls Render or appends a record and draws through the
// record's function pointer. The fixture swaps in the shared device and notes the graphics
// capabilities before each test, and puts both back afterwards. Channel masks such as 0x25 become
// bindings here: bits 0, 2 and 5 bind those channels to themselves.
ChannelAssigns Requesting(uint32_t mask) {
  ChannelAssigns channels;
  for (int c = 0; c < 8; ++c)
    if ((mask >> c & 1) != 0) channels.Bind(c, c);
  return channels;
}

// Owns the world and the meshes a test makes. The device is shared with other tests, so SetUp
// clears what it has recorded before installing it.
class MeshRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    device.Reset();
    SetGfxDevice(&device);
    // Noted because some tests overwrite this global setting; TearDown writes it back.
    savedAlwaysNeeded = GetGraphicsCaps().alwaysNeededVertexChannels;
    BuildRenderingMessageTable([] {
      MeshFilter::InitializeClass();
      MeshRenderer::InitializeClass();
    });
  }
  void TearDown() override {
    GetGraphicsCaps().alwaysNeededVertexChannels = savedAlwaysNeeded;
    // The order matters: the world's components go while the meshes they refer to still exist, and
    // the previous device returns last, so that the meshes' buffers are deleted on the device that
    // received them.
    world.reset();
    for (Mesh* mesh : meshes) DestroySingleObject(mesh);
    SetGfxDevice(previous);
  }

  // Six vertices; a triangle, a strip and a quad submesh.
  Mesh& MakeMesh() {
    // The mesh joins the list at once, so TearDown destroys it even when a later check fails.
    Mesh* mesh = NewRegisteredObject<Mesh>();
    meshes.push_back(mesh);
    Vector3f positions[6];
    for (int i = 0; i < 6; ++i) positions[i] = Vector3f(static_cast<float>(i), static_cast<float>(i % 2), 0);
    mesh->SetVertices(positions, 6);
    mesh->SetSubMeshCount(3, false);
    const uint32_t triangle[3] = {0, 1, 2};
    // Ends in a repeated index on purpose. The six indices span four triangles, (0,1,2), (1,2,3),
    // (2,3,3) and (3,3,4); the last two have no area, which leaves two when the strip is turned
    // into a triangle list.
    const uint32_t strip[6] = {0, 1, 2, 3, 3, 4};
    const uint32_t quads[4] = {1, 2, 3, 4};
    // EXPECT and not ASSERT, because gtest's fatal checks need a function that returns void. The
    // three calls fill the index buffer in order with two-byte indices: 6, 12 and 8 bytes, 26 in
    // all.
    EXPECT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0));
    EXPECT_TRUE(mesh->SetIndices(strip, 6, 1, kPrimitiveTriangleStrip, 0));
    EXPECT_TRUE(mesh->SetIndices(quads, 4, 2, kPrimitiveQuads, 0));
    mesh->RecalculateBounds();
    return *mesh;
  }
  // Adds the renderer through the engine's AddComponent instead of the world's helper, so the
  // message that announces a new component is sent. The test that calls this destroys the renderer
  // itself.
  MeshRenderer& AddRenderer(GameObject& gameObject) {
    EngineString error;
    Component* added = AddComponent(gameObject, kClassIDMeshRenderer, nullptr, &error);
    EXPECT_NE(added, nullptr) << error.c_str();
    return *static_cast<MeshRenderer*>(added);
  }

  CapturingDevice& device = mesh_test::SharedDevice();
  GfxDevice* previous = nullptr;
  uint32_t savedAlwaysNeeded = 0;
  // Destroyed by TearDown. A test that destroys one of these meshes itself must take it off the
  // list first, or it would be destroyed twice.
  std::vector<Mesh*> meshes;
  // Held by pointer so that TearDown can end the world ahead of the meshes; as a plain member it
  // would outlive them.
  std::unique_ptr<World> world = std::make_unique<World>();
};

// Covers both orders, and both ways to name the mesh: by pointer for the first filter and by
// instance ID for the second.
TEST_F(MeshRendererTest, TheRendererGetsTheFiltersMeshWhicheverComesFirst) {
  Mesh& mesh = MakeMesh();
  GameObject& filterFirst = world->Make("filter first");
  MeshFilter& filter = world->Add<MeshFilter>(filterFirst);
  filter.SetSharedMesh(&mesh);
  MeshRenderer& late = AddRenderer(filterFirst);  // hears of it through "OnDidAddComponent"
  EXPECT_EQ(late.GetCachedMesh(), &mesh);

  GameObject& rendererFirst = world->Make("renderer first");
  MeshRenderer& early = world->Add<MeshRenderer>(rendererFirst);
  // With no filter on the object yet there is nothing to take a mesh from, so the pointer stays
  // null until the filter is given one.
  EXPECT_EQ(early.GetCachedMesh(), nullptr);
  world->Add<MeshFilter>(rendererFirst).SetSharedMesh(mesh.GetInstanceID());
  EXPECT_EQ(early.GetCachedMesh(), &mesh);
  EXPECT_EQ(early.GetSharedMesh(), mesh.GetInstanceID());
  DestroySingleObject(&late);
}

TEST_F(MeshRendererTest, WithoutAMeshTheBoundsAreEmptyAndNothingIsDrawn) {
  MeshRenderer& renderer = world->Add<MeshRenderer>(world->Make("alone"));
  AABB local;
  renderer.GetLocalAABB(local);
  // Compares bytes, so even a negative zero in the box would count as a difference.
  EXPECT_EQ(std::memcmp(&local, &AABB::zero, sizeof(AABB)), 0);
  ChannelAssigns channels = Requesting(0x01);
  renderer.Render(0, &channels);
  EXPECT_TRUE(device.draws.empty());
}

TEST_F(MeshRendererTest, MeshMessagesMarkTheRendererAndADeletedMeshIsForgotten) {
  Mesh& mesh = MakeMesh();
  GameObject& gameObject = world->Make("r");
  MeshRenderer& renderer = world->Add<MeshRenderer>(gameObject);
  world->Add<MeshFilter>(gameObject).SetSharedMesh(&mesh);
  AABB local;
  // Asking for the bounds brings the cached transform info up to date and clears its mark, so the
  // mark seen after the notification comes from the mesh's message.
  renderer.GetLocalAABB(local);
  EXPECT_FALSE(renderer.IsTransformInfoDirty());
  mesh.RecalculateBounds();
  mesh.NotifyBoundsChanged();
  EXPECT_TRUE(renderer.IsTransformInfoDirty());

  // The same mesh again marks nothing; a different one on a batched renderer drops its subsets.
  renderer.GetLocalAABB(local);
  renderer.SetSharedMesh(mesh.GetInstanceID());
  EXPECT_FALSE(renderer.IsTransformInfoDirty());
  renderer.SetMaterialCount(1);
  // Giving a slot a subset index is what makes the renderer count as statically batched. The slot
  // has to exist first, hence the material count of 1 above.
  renderer.SetSubsetIndex(0, 2);
  ASSERT_TRUE(renderer.IsStaticBatched());
  Mesh& other = MakeMesh();
  renderer.SetSharedMesh(other.GetInstanceID());
  EXPECT_FALSE(renderer.IsStaticBatched());

  // The mesh made last is at the back of the list; it is removed because the next line destroys
  // it.
  meshes.pop_back();
  DestroySingleObject(&other);
  EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
  ChannelAssigns channels = Requesting(0x01);
  // The renderer still exists but its cached mesh is null, so Render must return without a draw.
  renderer.Render(0, &channels);
  EXPECT_TRUE(device.draws.empty());
}

TEST_F(MeshRendererTest, AStaticallyBatchedRendererUnitesTheBoundsOfItsSubsets) {
  Mesh& mesh = MakeMesh();
  mesh.SetSubMeshCount(6, false);
  // Boxes 1, 3 and 4 lie out at 50 and belong to no case. Were one of them united by mistake, an
  // upper bound would jump to 51 and the comparison would fail.
  const AABB boxes[6] = {{{0, 0, 0}, {1, 1, 1}},   {{50, 0, 0}, {1, 1, 1}}, {{4, 4, 0}, {1, 2, 1}},
                         {{50, 50, 0}, {1, 1, 1}}, {{50, 0, 50}, {1, 1, 1}}, {{-3, 0, 2}, {1, 1, 1}}};
  // The boxes are written straight into the submeshes because the three added ones have no indices
  // to compute bounds from.
  for (int i = 0; i < 6; ++i) mesh.GetWritableSharedData().m_SubMeshes[i].localAABB = boxes[i];
  GameObject& gameObject = world->Make("batched");
  MeshRenderer& renderer = world->Add<MeshRenderer>(gameObject);
  renderer.SetSharedMesh(mesh.GetInstanceID());
  renderer.SetMaterialCount(3);
  struct Case {
    std::vector<int32_t> subsets;
    AABB expected;
  };
  const Case cases[] = {
      {{2, 0, 5}, {{0.5f, 2.5f, 1}, {4.5f, 3.5f, 2}}},  // (-4..5, -1..6, -1..3)
      {{2, 0, 9}, {{0.5f, 2.5f, 1}, {4.5f, 3.5f, 2}}},  // 9 is past the last submesh: the last, 5
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) renderer.SetSubsetIndex(i, c.subsets[i]);
    // The bounds are cached, so the renderer is marked dirty to have them computed again for the
    // new subsets.
    renderer.SetTransformDirty();
    AABB local;
    renderer.GetLocalAABB(local);
    EXPECT_FLOAT_EQ(local.m_Center.x, c.expected.m_Center.x);
    EXPECT_FLOAT_EQ(local.m_Center.y, c.expected.m_Center.y);
    EXPECT_FLOAT_EQ(local.m_Center.z, c.expected.m_Center.z);
    EXPECT_FLOAT_EQ(local.m_Extent.x, c.expected.m_Extent.x);
    EXPECT_FLOAT_EQ(local.m_Extent.y, c.expected.m_Extent.y);
    EXPECT_FLOAT_EQ(local.m_Extent.z, c.expected.m_Extent.z);
  }
  // With one slot left, only box 2 counts: centre x is 4 and extent y is 2, without a trace of the
  // earlier union.
  renderer.SetMaterialCount(1);
  renderer.SetSubsetIndex(0, 2);
  renderer.SetTransformDirty();
  AABB single;
  renderer.GetLocalAABB(single);
  EXPECT_FLOAT_EQ(single.m_Extent.y, 2);
  EXPECT_FLOAT_EQ(single.m_Center.x, 4);
}

TEST_F(MeshRendererTest, EachMaterialDrawsItsSubmeshWithTheAdditionalStreamsAndTheWhiteDefault) {
  // Makes colour a channel each draw must supply, so a mesh without colours has to take them from
  // a default stream.
  GetGraphicsCaps().alwaysNeededVertexChannels = 1u << kShaderChannelColor;
  Mesh& mesh = MakeMesh();  // colourless
  Mesh* extra = NewRegisteredObject<Mesh>();
  meshes.push_back(extra);
  // The zero positions give the extra mesh its six vertices, the same count as the drawn mesh and
  // as the UVs set below.
  Vector3f positions[6] = {};
  extra->SetVertices(positions, 6);
  float uv2[12];
  for (int i = 0; i < 12; ++i) uv2[i] = static_cast<float>(i);
  extra->SetUVs(2, uv2, 2, 6);
  GameObject& gameObject = world->Make("drawn");
  MeshRenderer& renderer = world->Add<MeshRenderer>(gameObject);
  world->Add<MeshFilter>(gameObject).SetSharedMesh(&mesh);
  renderer.SetAdditionalVertexStreams(extra->GetInstanceID());
  renderer.SetMaterialCount(2);

  // Positions, colours and the third UV set, and each comes from another source: the mesh, the
  // default stream and the extra mesh.
  ChannelAssigns channels = Requesting(0x01 | 0x04 | 0x20);
  struct Case {
    int32_t subset;
    int32_t topology;
    uint32_t firstIndexByte;
    uint32_t indexCount;
  };
  // Buffer: triangle (0..5), strip (6..17), quad (18..25), then the strip's triangles at 26 (two
  // triangles) and the quad's at 38 (one quad).
  const Case cases[] = {
      {0, kPrimitiveTriangles, 0, 3},
      {1, kPrimitiveTriangleStrip, 6, 6},
      {2, kPrimitiveTriangles, 38, 6},
      {7, kPrimitiveTriangles, 38, 6},  // a material past the submeshes draws the last one again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subset);
    // Cleared for each case so that draws[0] belongs to this call.
    device.draws.clear();
    renderer.Render(c.subset, &channels);
    ASSERT_EQ(device.draws.size(), 1u);
    const CapturingDevice::Draw& draw = device.draws[0];
    EXPECT_EQ(draw.range.topology, c.topology);
    EXPECT_EQ(draw.range.firstIndexByte, c.firstIndexByte);
    EXPECT_EQ(draw.range.indexCount, c.indexCount);
    ASSERT_EQ(draw.streams.size(), 3u);
    // The order of the streams is fixed: the mesh's own buffer, then the additional mesh's, then
    // the defaults. The channel checks further down name streams 1 and 2 by that order.
    EXPECT_EQ(draw.streams[0].buffer, mesh.GetRenderingData().GetVertexBuffer(0));
    // Twelve bytes are three floats: the mesh's stream holds positions and nothing else.
    EXPECT_EQ(draw.streams[0].stride, 12u);
    EXPECT_EQ(draw.streams[1].buffer, extra->GetRenderingData().GetVertexBuffer(0));
    const auto& defaults = static_cast<const SystemMemoryBuffer*>(draw.streams[2].buffer)->bytes;
    // Each vertex takes 8 bytes, white as four 0xFF followed by four zeros, so six vertices need
    // at least 48.
    ASSERT_GE(defaults.size(), 48u);
    for (size_t v = 0; v < 6; ++v)
      EXPECT_EQ(std::memcmp(defaults.data() + v * 8, "\xFF\xFF\xFF\xFF\0\0\0\0", 8), 0) << v;
    ASSERT_NE(draw.declaration, nullptr);
    EXPECT_EQ(draw.declaration->channels.channels[kShaderChannelTexCoord2].stream, 1);
    EXPECT_EQ(draw.declaration->channels.channels[kShaderChannelColor].stream, 2);
    EXPECT_EQ(draw.declaration->channels.channels[kShaderChannelColor].format, kChannelFormatColor);
  }
}

}  // namespace

namespace {

TEST_F(MeshRendererTest, TheRecordPathDrawsEachSubmeshFromTheRecordsSnapshot) {
  // Nothing is needed beyond what the draw requests, which is why a single stream is expected at
  // the end.
  GetGraphicsCaps().alwaysNeededVertexChannels = 0;
  Mesh& mesh = MakeMesh();
  GameObject& gameObject = world->Make("recorded");
  MeshRenderer& renderer = world->Add<MeshRenderer>(gameObject);
  world->Add<MeshFilter>(gameObject).SetSharedMesh(&mesh);
  renderer.SetMaterialCount(2);
  renderer.SetCastShadows(2);

  RendererDrawQueue queue;
  // The list and index, 3 and 4, are only carried along and must come back unchanged in the
  // record.
  const int32_t node = renderer.AppendDrawRecord(queue, 3, 4, 0);
  ASSERT_EQ(node, 0);
  EXPECT_EQ(mesh.GetStateFlags() & 3, 0);  // uploaded when the record was made
  const RendererDrawRecord& record = queue.GetRecord(node);
  EXPECT_EQ(record.list, 3);
  EXPECT_EQ(record.index, 4);
  EXPECT_EQ(record.materialCount, 2);
  EXPECT_EQ(record.meshKey, static_cast<int32_t>(mesh.GetHandle()));
  EXPECT_EQ(record.rendererType, kRendererMesh);
  EXPECT_EQ(record.flags & 2, 2);
  // A slot without a material is kept, with tag value -1.
  EXPECT_EQ(queue.GetMaterials(node)[1].tagValue, -1);
  // No subset was set, so slot 1 stands for submesh 1.
  EXPECT_EQ(queue.GetSubsets(node)[1], 1);
  ASSERT_NE(record.draw, nullptr);

  // The mesh changes after the record was made: the record draws what it holds.
  Vector3f moved[3] = {};
  mesh.SetVertices(moved, 3);
  // The live mesh is now down to three vertices and one submesh, so drawing subsets 1 and 2 below
  // can work only from the data the record holds.
  mesh.SetSubMeshCount(1, false);
  ChannelAssigns channels = Requesting(0x01);
  // Draws through the function pointer stored in the record. Subset 9 is past the three submeshes
  // and falls back to the last, as in Render.
  for (int32_t subset : {0, 1, 2, 9}) record.draw(queue, node, channels, subset);
  ASSERT_EQ(device.draws.size(), 4u);
  EXPECT_EQ(device.draws[0].range.indexCount, 3u);
  EXPECT_EQ(device.draws[1].range.topology, kPrimitiveTriangleStrip);
  EXPECT_EQ(device.draws[2].range.firstIndexByte, 38u);  // the quad's triangles
  EXPECT_EQ(device.draws[3].range.firstIndexByte, 38u);  // clamped to the last submesh
  EXPECT_EQ(device.draws[0].streams.size(), 1u);
  EXPECT_EQ(device.draws[0].streams[0].stride, 12u);

  queue.Cleanup();
  EXPECT_EQ(queue.GetRecordCount(), 0);
  // Only the mesh itself still holds its shared data once the queue has let go.
  EXPECT_EQ(mesh.GetSharedData().GetRefCount(), 1);

  GameObject& empty = world->Make("no mesh");
  // Without a mesh there is nothing to draw: the call returns -1 and leaves the queue as it was.
  EXPECT_EQ(world->Add<MeshRenderer>(empty).AppendDrawRecord(queue, -1, -1, 0), -1);
  EXPECT_EQ(queue.GetRecordCount(), 0);
}

// The mesh renderer's set-up gives records their materials: a counted reference on each slot's shared
// data (the default material's for an empty slot) and the slot's tag value, released once when the queue
// is cleaned.
TEST_F(MeshRendererTest, RecordsHoldTheirMaterialsSharedDataAndTagValues) {
  Mesh& mesh = MakeMesh();
  GameObject& gameObject = world->Make("with materials");
  MeshRenderer& renderer = world->Add<MeshRenderer>(gameObject);
  world->Add<MeshFilter>(gameObject).SetSharedMesh(&mesh);
  Material* material = Material::CreateMaterialObject(0, kMemBaseObject);
  const int32_t tagKey = 41;
  // The same key is passed to AppendDrawRecord, which looks the value up for each slot; the slot
  // without a material has none and gets -1.
  material->SetTag(tagKey, 7);
  renderer.SetMaterialCount(2);
  renderer.SetMaterial(material->GetInstanceID(), 0);

  RendererDrawQueue queue;
  const int32_t node = renderer.AppendDrawRecord(queue, -1, -1, tagKey);
  ASSERT_EQ(node, 0);
  const RendererMaterialRecord* records = queue.GetMaterials(node);
  SharedMaterialData* own = SharedMaterialData::FromThreadShared(records[0].sharedMaterial);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(records[0].tagValue, 7);
  EXPECT_EQ(own->GetRefCount(), 2) << "the material's and the record's";
  SharedMaterialData* fallback = SharedMaterialData::FromThreadShared(records[1].sharedMaterial);
  ASSERT_NE(fallback, nullptr) << "an empty slot draws with the default material";
  EXPECT_EQ(records[1].tagValue, -1);
  // The default material may have other holders, so its count is compared before and after the
  // clean-up and not with a fixed number.
  const int32_t fallbackCount = fallback->GetRefCount();

  queue.Cleanup();
  // The shared data can still be read here because the material keeps its own reference; it is
  // destroyed only after this check.
  EXPECT_EQ(own->GetRefCount(), 1);
  EXPECT_EQ(fallback->GetRefCount(), fallbackCount - 1);
  DestroySingleObject(material);
  // The default material is made on first use and lives as long as the engine's objects; the test ends it.
  DestroySingleObject(Material::GetDefaultMaterial());
  Material::CleanupClass();
}

}  // namespace
