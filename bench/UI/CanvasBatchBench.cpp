// 5,000 one-quad canvas elements sorted by the depth grid, batched and written as 60-byte vertices and
// 16-bit indices, against one loop writing their 20,000 transformed vertices and 30,000 indices
// (aim: at most 2 times), in storage kept from frame to frame as a canvas keeps it. At the end the program
// prints the ratio per repetition (median and spread) and the heap bytes and blocks that warm frames kept, which must be none.
// A second row runs the same 5,000 quads as a canvas of renderers through the canvas's generation (the
// preparation ranges, sort and batch jobs and the device's geometry job, into a device buffer in memory)
// on the job system, against the same loop; its warm frames on one thread must keep no heap bytes either.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/Common/HeapHeld.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatchGeneration.h"
#include "Runtime/UI/CanvasBatchSorting.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace {

constexpr int kElements = 5000;

struct Canvas5000 {
  std::vector<Vector3f> positions{{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}};
  std::vector<uint16_t> quad{0, 1, 2, 2, 3, 0};
  CanvasMeshView mesh;
  std::vector<CanvasBatchItem> items;
  std::vector<CanvasSortItem> sortItems;
  std::vector<uint8_t> vertices, indices;

  Canvas5000() {
    mesh.positions = positions.data();
    mesh.indices = quad.data();
    mesh.vertexCount = 4;
    mesh.indexCount = 6;
    for (int i = 0; i < kElements; ++i) {
      CanvasBatchItem item;
      item.materialID = 1 + i % 2;
      item.textureID = i % 3;
      item.mesh = &mesh;
      item.vertexCount = 4;
      item.indexCount = 6;
      item.matrix.SetIdentity();
      const float x = static_cast<float>(i % 100) * 15.0f, y = static_cast<float>(i / 100) * 15.0f;
      item.matrix.GetPtr()[12] = x;
      item.matrix.GetPtr()[13] = y;
      items.push_back(item);
      CanvasSortItem s{};
      s.sequenceIndex = i;
      s.materialID = item.materialID;
      s.textureID = item.textureID;
      s.flat = true;
      const float lo[4] = {x, y, -(x + 20), -(y + 20)}, hi[4] = {x + 20, y + 20, -x, -y};
      std::memcpy(s.lo, lo, sizeof(lo));
      std::memcpy(s.hi, hi, sizeof(hi));
      sortItems.push_back(s);
    }
    vertices.resize(static_cast<size_t>(kElements) * 4 * 60);
    indices.resize(static_cast<size_t>(kElements) * 6 * 2);
  }
};

Canvas5000& QuadScene() {
  static Canvas5000 scene;
  return scene;
}

// One frame of a canvas's generation job, into the storage of the frames before.
struct CanvasFrame {
  std::vector<CanvasSortRecord> records;
  std::vector<const CanvasBatchItem*> sorted;
  CanvasBatches batches;

  bool Run(Canvas5000& scene) {
    SortRenderItems(scene.sortItems, 150, records);
    sorted.resize(records.size());
    for (size_t k = 0; k < records.size(); ++k) sorted[k] = &scene.items[records[k].sequenceIndex];
    BuildCanvasBatches(sorted, 1.0f, false, batches);
    return WriteCanvasGeometry(batches, false, scene.vertices.data(), scene.indices.data());
  }
};

// The same quads as renderers of one world canvas (so none is left out for lying off a screen), with the
// materials and positions of the items above, drawn by a device whose buffers are memory.
struct RendererCanvas5000 {
  NullGfxDevice device;
  Orvex::Material* materials[2] = {};
  Mesh* quad = nullptr;
  GameObject* root = nullptr;
  Canvas* canvas = nullptr;

  RendererCanvas5000() {
    SetGfxDevice(&device);
    GameObject::InitializeMessageIdentifiers();
    RectTransform::InitializeClass();
    Canvas::InitializeClass();
    CanvasRenderer::InitializeClass();
    GameObject::InitializeMessageHandlers();
    for (Orvex::Material*& material : materials) material = New<Orvex::Material>();
    quad = New<Mesh>();
    const Vector3f positions[4] = {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}};
    const int32_t triangles[6] = {0, 1, 2, 2, 3, 0};
    quad->SetVertices(positions, 4);
    quad->SetTriangles(triangles, 6, 0);
    root = CreateGameObjectWithHideFlags("canvas", true, 0, "RectTransform", "Canvas", nullptr);
    canvas = root->QueryComponent<Canvas>();
    for (int i = 0; i < kElements; ++i) {
      GameObject* g = CreateGameObjectWithHideFlags("quad", true, 0, "RectTransform", "CanvasRenderer", nullptr);
      g->GetTransform()->SetParent(root->GetTransform(), false);
      g->GetTransform()->SetLocalPosition(
          Vector3f(static_cast<float>(i % 100) * 15.0f, static_cast<float>(i / 100) * 15.0f, 0));
      auto* renderer = g->QueryComponent<CanvasRenderer>();
      renderer->SetMesh(quad);
      renderer->SetMaterialCount(1);
      renderer->SetMaterial(materials[i % 2]->GetInstanceID(), 0);
    }
    canvas->UpdateBatches(false);
    canvas->GetBatches();
  }
  ~RendererCanvas5000() {
    DestroyObjectImmediate(root, true);
    for (Orvex::Material* material : materials) DestroySingleObject(material);
    DestroySingleObject(quad);
    Canvas::CleanupClass();
    SetGfxDevice(nullptr);
  }
  template <class T>
  static T* New() {
    void* memory = AllocateWithLabel(sizeof(T), alignof(T) > 16 ? alignof(T) : 16, kMemBaseObject, 0, __FILE__, __LINE__);
    T* object = new (memory) T(kMemBaseObject, CreationMode::Register);
    object->AllocateInstanceID();
    return object;
  }
  // One frame's generation of every element, waited for as a draw waits.
  uint32_t Run() {
    canvas->MarkDirty(Canvas::kBatchesDirty);
    canvas->UpdateBatches(false);
    return canvas->GetBatches().vertexCount;
  }
};

RendererCanvas5000* gRendererCanvas = nullptr;

void BM_CanvasGenerationChain(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gRendererCanvas->Run());
  state.SetItemsProcessed(state.iterations() * kElements);
}

void BM_CanvasSortBatchWrite(benchmark::State& state) {
  Canvas5000& scene = QuadScene();
  CanvasFrame frame;
  for (auto _ : state) benchmark::DoNotOptimize(frame.Run(scene));
  state.SetItemsProcessed(state.iterations() * kElements);
}


// Each float goes straight from its register to its place in the buffer: a vertex built on the stack
// and copied whole would be read back in 16-byte pieces over the smaller stores that made it, and each
// read would wait for them.
void PutFloat(uint8_t* vertex, size_t offset, float value) { std::memcpy(vertex + offset, &value, sizeof(float)); }

void BM_PlainQuadLoop(benchmark::State& state) {
  Canvas5000& scene = QuadScene();
  const ColorRGBA32 white(255, 255, 255, 255);
  static_assert(offsetof(CanvasVertex, color) == 24 && offsetof(CanvasVertex, tangent) == 44);
  for (auto _ : state) {
    uint8_t* v = scene.vertices.data();
    uint8_t* ix = scene.indices.data();
    for (int e = 0; e < kElements; ++e) {
      const Matrix4x4f& m = scene.items[e].matrix;
      for (int k = 0; k < 4; ++k, v += sizeof(CanvasVertex)) {
        const Vector3f p = m.MultiplyPoint3(scene.positions[k]);
        PutFloat(v, 0, p.x);  // position
        PutFloat(v, 4, p.y);
        PutFloat(v, 8, p.z);
        PutFloat(v, 12, 0);  // normal
        PutFloat(v, 16, 0);
        PutFloat(v, 20, -1);
        std::memcpy(v + 24, &white, sizeof(white));
        PutFloat(v, 28, 0);  // uv0
        PutFloat(v, 32, 0);
        PutFloat(v, 36, 0);  // uv1
        PutFloat(v, 40, 0);
        PutFloat(v, 44, 1);  // tangent
        PutFloat(v, 48, 0);
        PutFloat(v, 52, 0);
        PutFloat(v, 56, -1);
      }
      for (int k = 0; k < 6; ++k) {
        const uint16_t index = static_cast<uint16_t>(e * 4 + scene.quad[k]);
        std::memcpy(ix, &index, 2);
        ix += 2;
      }
    }
    benchmark::DoNotOptimize(scene.vertices.data());
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per frame of 5,000 one-quad elements, ours as a ratio of the plain loop's (aim: at most 2)\n");
  PrintRatioSpreadLine(reporter, "canvas sort, batches and geometry vs plain loop", "canvas/sort_batch_write",
                       "canvas/plain_quad_loop");
  RecordAim(reporter, "Canvas frame, 5,000 one-quad elements", "<= 2", "canvas/sort_batch_write",
            "canvas/plain_quad_loop", "one loop writing the transformed 20,000 vertices and 30,000 indices");
  PrintRatioSpreadLine(reporter, "canvas of renderers, generation jobs and geometry job vs plain loop",
                       "canvas/generation_chain", "canvas/plain_quad_loop");
}

}  // namespace

int main(int argc, char** argv) {
  {
    Canvas5000& scene = QuadScene();
    CanvasFrame frame;
    for (int i = 0; i < 3; ++i) frame.Run(scene);
    const int64_t before = HeapHeld();
    for (int i = 0; i < 100; ++i) frame.Run(scene);
    const int64_t kept = HeapHeld() - before;
    std::printf("heap bytes and blocks kept by 100 canvas frames after warm-up: %lld\n", static_cast<long long>(kept));
    if (kept != 0) return 1;
  }
  EngineBenchmarkScope engine;
  RendererCanvas5000 rendererCanvas;
  gRendererCanvas = &rendererCanvas;
  {
    // On one thread (no job system): the workers' sorting workspaces warm up on whichever frames they
    // happen to take, which a count of frames cannot promise.
    for (int i = 0; i < 3; ++i) rendererCanvas.Run();
    const int64_t before = HeapHeld();
    for (int i = 0; i < 100; ++i) rendererCanvas.Run();
    const int64_t kept = HeapHeld() - before;
    std::printf("heap bytes and blocks kept by 100 frames of the canvas of renderers after warm-up: %lld\n",
                static_cast<long long>(kept));
    if (kept != 0) return 1;
  }
  // The workers the generation's jobs run on: pin the program to this many plus one cores.
  CreateJobSystem(4);
  const int repetitions = BenchRepetitionsGiven(argc, argv) ? 0 : 5;
  for (auto* b : {benchmark::RegisterBenchmark("canvas/sort_batch_write", BM_CanvasSortBatchWrite),
                  benchmark::RegisterBenchmark("canvas/plain_quad_loop", BM_PlainQuadLoop),
                  benchmark::RegisterBenchmark("canvas/generation_chain", BM_CanvasGenerationChain)}) {
    b->Unit(benchmark::kMicrosecond);
    if (repetitions > 0) b->Repetitions(repetitions);
  }
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  rendererCanvas.canvas->GetBatches();
  DestroyJobSystem();
  return result;
}
