// Canvas batches generated on job threads: four canvases' jobs run while the main thread changes their
// renderers, destroys some, syncs the records and releases the canvases' graphics resources; every
// operation on the records waits for the jobs, and each frame's batches hold what the frame asked for.
// A canvas of many elements prepared over several ranges on the workers gives what one range gives, and
// the device's geometry job, run after the chain, writes nothing into a buffer pair it could not map;
// behind the client device, threaded or not, the geometry reaches the real buffers all the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "Objects/ObjectTestHelpers.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/ClientGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "tests/GfxDevice/ThreadedClientSupport.h"

namespace {

TEST(CanvasJobs, FourCanvasesGenerateOnWorkersWhileTheMainThreadChangesTheirRenderers) {
  GameObject::InitializeMessageIdentifiers();
  RectTransform::InitializeClass();
  Canvas::InitializeClass();
  CanvasRenderer::InitializeClass();
  GameObject::InitializeMessageHandlers();
  CreateJobSystem(4);
  {
    ScopedObjects assets;
    auto* material = assets.Add(NewRegisteredObject<Orvex::Material>());
    auto* quad = assets.Add(NewRegisteredObject<Mesh>());
    const Vector3f positions[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    const int32_t triangles[6] = {0, 1, 2, 2, 3, 0};
    quad->SetVertices(positions, 4);
    ASSERT_TRUE(quad->SetTriangles(triangles, 6, 0));

    constexpr int kCanvases = 4, kRenderers = 40, kFrames = 30;
    std::vector<GameObject*> roots;
    std::vector<Canvas*> canvases;
    std::vector<std::vector<CanvasRenderer*>> renderers(kCanvases);
    for (int c = 0; c < kCanvases; ++c) {
      GameObject* root = CreateGameObjectWithHideFlags("canvas", true, 0, "RectTransform", "Canvas", nullptr);
      roots.push_back(root);
      canvases.push_back(root->QueryComponent<Canvas>());
      for (int r = 0; r < kRenderers; ++r) {
        GameObject* g = CreateGameObjectWithHideFlags("image", true, 0, "RectTransform", "CanvasRenderer", nullptr);
        g->GetTransform()->SetParent(root->GetTransform(), false);
        g->GetTransform()->SetLocalPosition(Vector3f(static_cast<float>(r % 8) * 7.0f, static_cast<float>(r / 8) * 7.0f, 0));
        auto* renderer = g->QueryComponent<CanvasRenderer>();
        renderer->SetMesh(quad);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material->GetInstanceID(), 0);
        renderers[c].push_back(renderer);
      }
    }
    for (int frame = 0; frame < kFrames; ++frame) {
      // Jobs of all four canvases start here and run on.
      WillRenderCanvasesHook();
      for (int c = 0; c < kCanvases; ++c) {
        std::vector<CanvasRenderer*>& list = renderers[c];
        // Changes recorded for the next sync while the job reads the records.
        for (CanvasRenderer* renderer : list)
          renderer->SetColor(ColorRGBAf(static_cast<float>(frame % 3) * 0.25f, 1, 1, 1));
        // A destroyed renderer leaves the store, which waits for the canvas's job.
        if (frame % 5 == 4 && list.size() > 1) {
          DestroyObjectImmediate(list.back()->GetGameObjectPtr(), true);
          list.pop_back();
        }
      }
      if (frame % 7 == 6) Canvas::ReleaseAllGfxResources();
    }
    WillRenderCanvasesHook();
    for (int c = 0; c < kCanvases; ++c) {
      const CanvasBatches& batches = canvases[c]->GetBatches();
      EXPECT_EQ(batches.vertexCount, 4u * renderers[c].size()) << c;
      CanvasVertex first;
      std::memcpy(&first, canvases[c]->GetVertexBytes().data(), sizeof(first));
      // The colour of the last frame's changes (frame 29): red 0.5 x 255, rounded.
      EXPECT_EQ(first.color, ColorRGBA32(128, 255, 255, 255)) << c;
    }
    for (GameObject* root : roots) DestroyObjectImmediate(root, true);
  }
  DestroyJobSystem();
  Canvas::CleanupClass();
}

// The device of these tests: buffers in memory, whose index buffers can refuse to map (as a device that
// lost them would). Mapping happens on the main thread; the flag is atomic all the same.
class RefusingIndexMapDevice : public NullGfxDevice {
 public:
  void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override {
    if (refuseIndices.load() && buffer != nullptr && buffer->GetKind() == kGfxBufferIndex) return nullptr;
    return NullGfxDevice::BeginBufferWrite(buffer, offset, size);
  }
  std::atomic<bool> refuseIndices{false};
};

// What a generation gave: batches, the written bytes as the device's buffers hold them, and bounds.
struct Generated {
  std::vector<CanvasBatchRange> ranges;
  std::vector<CanvasDrawCall> drawCalls;
  uint32_t vertexCount = 0, indexCount = 0;
  std::vector<uint8_t> vertices, indices;
  Vector3f min, max;
};

Generated Capture(Canvas& canvas) {
  Generated g;
  const CanvasBatches& batches = canvas.GetBatches();
  g.ranges = batches.ranges;
  g.drawCalls = batches.drawCalls;
  g.vertexCount = batches.vertexCount;
  g.indexCount = batches.indexCount;
  const auto& vertices = static_cast<SystemMemoryBuffer*>(canvas.GetVertexBuffer())->bytes;
  const auto& indices = static_cast<SystemMemoryBuffer*>(canvas.GetIndexBuffer())->bytes;
  g.vertices.assign(vertices.begin(), vertices.begin() + static_cast<ptrdiff_t>(g.vertexCount) * sizeof(CanvasVertex));
  g.indices.assign(indices.begin(), indices.begin() + static_cast<ptrdiff_t>(g.indexCount) * 2);
  canvas.GetBounds(g.min, g.max);
  return g;
}

class CanvasChainJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject::InitializeMessageIdentifiers();
    RectTransform::InitializeClass();
    Canvas::InitializeClass();
    CanvasRenderer::InitializeClass();
    GameObject::InitializeMessageHandlers();
    m_Previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&m_Device);
    m_Materials[0] = m_Assets.Add(NewRegisteredObject<Orvex::Material>());
    m_Materials[1] = m_Assets.Add(NewRegisteredObject<Orvex::Material>());
    m_Quad = m_Assets.Add(NewRegisteredObject<Mesh>());
    const Vector3f positions[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    const int32_t triangles[6] = {0, 1, 2, 2, 3, 0};
    m_Quad->SetVertices(positions, 4);
    ASSERT_TRUE(m_Quad->SetTriangles(triangles, 6, 0));
  }
  void TearDown() override {
    if (m_Root != nullptr) DestroyObjectImmediate(m_Root, true);
    if (IsJobSystemCreated()) DestroyJobSystem();
    Canvas::CleanupClass();
    SetGfxDevice(m_Previous);
  }
  // A world canvas of count quads on an overlapping grid, in runs of two materials, with every 13th
  // renderer culled: each range has items it drops, so the later ranges' items must move.
  Canvas& MakeCanvas(int count) {
    m_Root = CreateGameObjectWithHideFlags("canvas", true, 0, "RectTransform", "Canvas", nullptr);
    for (int r = 0; r < count; ++r) {
      GameObject* g = CreateGameObjectWithHideFlags("image", true, 0, "RectTransform", "CanvasRenderer", nullptr);
      g->GetTransform()->SetParent(m_Root->GetTransform(), false);
      g->GetTransform()->SetLocalPosition(Vector3f(static_cast<float>(r % 61) * 7.0f, static_cast<float>(r / 61) * 7.0f,
                                                   0));
      auto* renderer = g->QueryComponent<CanvasRenderer>();
      renderer->SetMesh(m_Quad);
      renderer->SetMaterialCount(1);
      renderer->SetMaterial(m_Materials[(r / 5) % 2]->GetInstanceID(), 0);
      renderer->SetColor(ColorRGBAf(static_cast<float>(r % 4) * 0.25f, 1, 1, 1));
      if (r % 13 == 12) renderer->SetCull(true);
    }
    return *m_Root->QueryComponent<Canvas>();
  }

  RefusingIndexMapDevice m_Device;
  GfxDevice* m_Previous = nullptr;
  ScopedObjects m_Assets;
  Orvex::Material* m_Materials[2] = {};
  Mesh* m_Quad = nullptr;
  GameObject* m_Root = nullptr;
};

TEST_F(CanvasChainJobs, ElementsOverSeveralPreparationRangesGiveTheBatchesAndBytesOfOneRange) {
  // 3,100 elements: four ranges of at most 1,024 with a job system for four processors, one range
  // without a job system. The ranges run first, on a fresh canvas, so that no earlier generation left
  // items where the combine step must move them.
  CreateJobSystem(4);
  Canvas& canvas = MakeCanvas(3100);
  WillRenderCanvasesHook();
  const Generated ranges = Capture(canvas);
  DestroyJobSystem();
  canvas.MarkDirty(Canvas::kBatchesDirty);
  WillRenderCanvasesHook();
  const Generated one = Capture(canvas);
  ASSERT_GT(one.drawCalls.size(), 2u);
  ASSERT_EQ(one.vertexCount, 4u * (3100 - 3100 / 13));
  ASSERT_EQ(ranges.ranges.size(), one.ranges.size());
  for (size_t k = 0; k < one.ranges.size(); ++k) {
    EXPECT_EQ(ranges.ranges[k].materialID, one.ranges[k].materialID) << k;
    EXPECT_EQ(ranges.ranges[k].firstDrawCall, one.ranges[k].firstDrawCall) << k;
    EXPECT_EQ(ranges.ranges[k].drawCallCount, one.ranges[k].drawCallCount) << k;
  }
  ASSERT_EQ(ranges.drawCalls.size(), one.drawCalls.size());
  for (size_t k = 0; k < one.drawCalls.size(); ++k) {
    EXPECT_EQ(ranges.drawCalls[k].firstIndexByte, one.drawCalls[k].firstIndexByte) << k;
    EXPECT_EQ(ranges.drawCalls[k].indexCount, one.drawCalls[k].indexCount) << k;
    EXPECT_EQ(ranges.drawCalls[k].baseVertex, one.drawCalls[k].baseVertex) << k;
    EXPECT_EQ(ranges.drawCalls[k].vertexCount, one.drawCalls[k].vertexCount) << k;
  }
  EXPECT_EQ(ranges.vertexCount, one.vertexCount);
  EXPECT_EQ(ranges.indexCount, one.indexCount);
  EXPECT_TRUE(ranges.vertices == one.vertices);
  EXPECT_TRUE(ranges.indices == one.indices);
  EXPECT_EQ(ranges.min, one.min);
  EXPECT_EQ(ranges.max, one.max);
}

TEST_F(CanvasChainJobs, AnIndexBufferTheDeviceDoesNotMapLeavesBothUnwrittenAndTheCanvasGeneratingAgain) {
  CreateJobSystem(4);
  Canvas& canvas = MakeCanvas(40);
  WillRenderCanvasesHook();
  const Generated before = Capture(canvas);
  ASSERT_EQ(before.vertexCount, 4u * (40 - 3));
  // White from now on, generated while the index buffer cannot be mapped.
  Transform* root = m_Root->GetTransform();
  for (int i = 0; i < root->GetChildCount(); ++i)
    root->GetChild(i).GetGameObject().QueryComponent<CanvasRenderer>()->SetColor(ColorRGBAf(1, 1, 1, 1));
  m_Device.refuseIndices = true;
  WillRenderCanvasesHook();
  EXPECT_TRUE(canvas.GetBatches().ranges.empty());
  EXPECT_TRUE(canvas.GetBatches().drawCalls.empty());
  EXPECT_NE(canvas.GetDirtyFlags() & Canvas::kBatchesDirty, 0);
  // The vertex buffer was mapped, but the job wrote nothing into it: it holds the frame before's bytes.
  const auto& vertices = static_cast<SystemMemoryBuffer*>(canvas.GetVertexBuffer())->bytes;
  ASSERT_GE(vertices.size(), before.vertices.size());
  EXPECT_TRUE(std::equal(before.vertices.begin(), before.vertices.end(), vertices.begin()));
  // Mapped again, the next frame generates and writes the new colour.
  m_Device.refuseIndices = false;
  WillRenderCanvasesHook();
  const Generated after = Capture(canvas);
  EXPECT_EQ(after.ranges.size(), before.ranges.size());
  EXPECT_EQ(after.vertexCount, before.vertexCount);
  EXPECT_TRUE(after.indices == before.indices);
  EXPECT_EQ(canvas.GetDirtyFlags() & Canvas::kBatchesDirty, 0);
  for (uint32_t v = 0; v < after.vertexCount; ++v) {
    CanvasVertex vertex;
    std::memcpy(&vertex, after.vertices.data() + v * sizeof(CanvasVertex), sizeof(vertex));
    ASSERT_EQ(vertex.color, ColorRGBA32(255, 255, 255, 255)) << v;
  }
}

TEST_F(CanvasChainJobs, BehindTheClientDeviceTheGeometryReachesTheRealBuffers) {
  CreateJobSystem(4);
  Canvas& plain = MakeCanvas(40);
  WillRenderCanvasesHook();
  const Generated expected = Capture(plain);
  DestroyObjectImmediate(m_Root, true);
  m_Root = nullptr;
  threaded_test::BackEndScope backEnd;
  for (int flags : {0, static_cast<int>(kGfxCreateThreaded)}) {
    SCOPED_TRACE(flags);
    GfxDevice* client = CreateClientGfxDevice(11, flags);
    ASSERT_NE(client, nullptr);
    SetGfxDevice(client);
    Canvas& canvas = MakeCanvas(40);
    WillRenderCanvasesHook();
    const CanvasBatches& batches = canvas.GetBatches();
    EXPECT_EQ(batches.ranges.size(), expected.ranges.size());
    ASSERT_EQ(batches.vertexCount, expected.vertexCount);
    client->FinishRendering();
    auto* vertices = static_cast<SystemMemoryBuffer*>(static_cast<gfx_threaded::ThreadedBuffer*>(canvas.GetVertexBuffer())->real);
    auto* indices = static_cast<SystemMemoryBuffer*>(static_cast<gfx_threaded::ThreadedBuffer*>(canvas.GetIndexBuffer())->real);
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    ASSERT_GE(vertices->bytes.size(), expected.vertices.size());
    ASSERT_GE(indices->bytes.size(), expected.indices.size());
    EXPECT_TRUE(std::equal(expected.vertices.begin(), expected.vertices.end(), vertices->bytes.begin()));
    EXPECT_TRUE(std::equal(expected.indices.begin(), expected.indices.end(), indices->bytes.begin()));
    DestroyObjectImmediate(m_Root, true);
    m_Root = nullptr;
    client->FinishRendering();
    SetGfxDevice(&m_Device);
    DeleteObjectWithLabel(client, kMemGfxDevice);
  }
}

}  // namespace
