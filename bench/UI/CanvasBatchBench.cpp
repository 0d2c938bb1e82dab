// 5,000 one-quad canvas elements sorted by the depth grid, batched and written as 60-byte vertices and
// 16-bit indices, against one loop writing their 20,000 transformed vertices and 30,000 indices
// (aim: at most 2 times), in storage kept from frame to frame as a canvas keeps it. At the end the program
// prints the ratio and the heap bytes and blocks that warm frames kept, which must be none.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/Common/HeapHeld.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/UI/CanvasBatchGeneration.h"
#include "Runtime/UI/CanvasBatchSorting.h"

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

Canvas5000& Scene() {
  static Canvas5000 scene;
  return scene;
}

double gCanvasSeconds = 0, gLoopSeconds = 0;

// One frame of a canvas's generation job, into the storage of the frames before.
struct CanvasFrame {
  std::vector<CanvasSortRecord> records;
  std::vector<const CanvasBatchItem*> sorted;
  CanvasBatches batches;

  bool Run(Canvas5000& scene) {
    SortRenderItems(scene.sortItems, 150, records);
    sorted.clear();
    for (const CanvasSortRecord& record : records) sorted.push_back(&scene.items[record.sequenceIndex]);
    BuildCanvasBatches(sorted, 1.0f, false, batches);
    return WriteCanvasGeometry(batches, false, scene.vertices.data(), scene.indices.data());
  }
};

void BM_CanvasSortBatchWrite(benchmark::State& state) {
  Canvas5000& scene = Scene();
  CanvasFrame frame;
  for (auto _ : state) benchmark::DoNotOptimize(frame.Run(scene));
}


void BM_PlainQuadLoop(benchmark::State& state) {
  Canvas5000& scene = Scene();
  for (auto _ : state) {
    uint8_t* v = scene.vertices.data();
    uint8_t* ix = scene.indices.data();
    for (int e = 0; e < kElements; ++e) {
      const Matrix4x4f& m = scene.items[e].matrix;
      for (int k = 0; k < 4; ++k) {
        CanvasVertex out{};
        out.position = m.MultiplyPoint3(scene.positions[k]);
        out.normal = Vector3f(0, 0, -1);
        out.color = ColorRGBA32(255, 255, 255, 255);
        out.tangent = Vector4f(1, 0, 0, -1);
        std::memcpy(v, &out, 60);
        v += 60;
      }
      for (int k = 0; k < 6; ++k) {
        const uint16_t index = static_cast<uint16_t>(e * 4 + scene.quad[k]);
        std::memcpy(ix, &index, 2);
        ix += 2;
      }
    }
    benchmark::DoNotOptimize(scene.vertices.data());
  }
}

BENCHMARK(BM_CanvasSortBatchWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainQuadLoop)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // With repetitions, the medians: the spread and variation rows are not times of a run.
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      if (aggregate && run.aggregate_name != "median") continue;
      if (run.run_name.function_name.find("CanvasSortBatchWrite") != std::string::npos)
        gCanvasSeconds = run.GetAdjustedCPUTime();
      if (run.run_name.function_name.find("PlainQuadLoop") != std::string::npos) gLoopSeconds = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  {
    Canvas5000& scene = Scene();
    CanvasFrame frame;
    for (int i = 0; i < 3; ++i) frame.Run(scene);
    const int64_t before = HeapHeld();
    for (int i = 0; i < 100; ++i) frame.Run(scene);
    const int64_t kept = HeapHeld() - before;
    std::printf("heap bytes and blocks kept by 100 canvas frames after warm-up: %lld\n", static_cast<long long>(kept));
    if (kept != 0) return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (gLoopSeconds > 0) std::printf("canvas / plain loop: %.2f (aim: at most 2)\n", gCanvasSeconds / gLoopSeconds);
  benchmark::Shutdown();
  return 0;
}
