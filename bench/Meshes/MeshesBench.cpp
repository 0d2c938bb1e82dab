// Reading a 60,000-vertex mesh stored at level 0 against memcpy of its stream (aim: at most 2x), and
// reading it stored at level 2, which decodes every attribute, against memcpy of the decoded vertex and
// index bytes (aim: at most 8x). Ours and the peer alternate repetitions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/Common/RatioReporter.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Serialize/LayoutTestSupport.h"

namespace {

constexpr uint32_t kVertices = 60000;

std::vector<uint8_t>* gLevel0;
std::vector<uint8_t>* gLevel2;
std::vector<uint8_t>* gDecoded;
Mesh* gTarget;

void BuildMesh(Mesh& mesh) {
  std::vector<Vector3f> positions(kVertices), normals(kVertices);
  std::vector<float> uv(2 * kVertices);
  std::vector<ColorRGBA32> colors(kVertices);
  for (uint32_t i = 0; i < kVertices; ++i) {
    const float a = static_cast<float>(i) * 0.001f;
    positions[i] = Vector3f(std::cos(a) * 10, std::sin(a) * 10, static_cast<float>(i % 100));
    normals[i] = Vector3f(std::cos(a), std::sin(a), 0);
    uv[2 * i] = static_cast<float>(i % 256) / 255;
    uv[2 * i + 1] = static_cast<float>(i / 256 % 256) / 255;
    colors[i] = ColorRGBA32(static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 128, 255);
  }
  mesh.SetVertices(positions.data(), kVertices);
  mesh.SetNormals(normals.data(), kVertices);
  mesh.SetUVs(0, uv.data(), 2, kVertices);
  mesh.SetColors32(colors.data(), kVertices);
  std::vector<int32_t> triangles;
  for (uint32_t i = 0; i + 2 < kVertices; ++i) triangles.insert(triangles.end(), {int32_t(i), int32_t(i + 1), int32_t(i + 2)});
  mesh.SetTriangles(triangles.data(), static_cast<uint32_t>(triangles.size()), 0);
}

void Read(benchmark::State& state, const std::vector<uint8_t>* bytes) {
  serialize_test::BufferBlocks blocks(*bytes, 1 << 20);
  for (auto _ : state) {
    StreamedReader reader(0, kMemBaseObject);
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes->size());
    gTarget->VirtualTransfer(reader);
    reader.GetCachedReader().End();
    benchmark::DoNotOptimize(gTarget->GetVertexData().GetDataPtr());
  }
  state.SetItemsProcessed(state.iterations());
}

void Memcpy(benchmark::State& state, const std::vector<uint8_t>* bytes) {
  std::vector<uint8_t> destination(bytes->size());
  for (auto _ : state) {
    std::memcpy(destination.data(), bytes->data(), bytes->size());
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per mesh, ours as a ratio of the peer's (aims: level 0 at most 2, level 2 at most 8)\n");
  PrintRatioSpreadLine(reporter, "level-0 read vs memcpy of its stream", "level0/read", "level0/memcpy");
  PrintRatioSpreadLine(reporter, "level-2 read vs memcpy of the decoded bytes", "level2/read", "level2/memcpy");
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  RunStaticInitializers();
  RegisterEngineClassCallbacks();
  RegisterAllClasses();
  Mesh source(kMemBaseObject, CreationMode::Register);
  BuildMesh(source);
  gLevel0 = new std::vector<uint8_t>(layout_test::ObjectBytes(source));
  source.m_MeshCompression = 2;
  gLevel2 = new std::vector<uint8_t>(layout_test::ObjectBytes(source));
  const VertexData& data = source.GetVertexData();
  gDecoded = new std::vector<uint8_t>(data.GetDataSize() + source.GetSharedData().m_IndexBuffer.size(), 1);
  gTarget = new Mesh(kMemBaseObject, CreationMode::Register);
  for (auto* b : {benchmark::RegisterBenchmark("level0/read", Read, gLevel0),
                  benchmark::RegisterBenchmark("level0/memcpy", Memcpy, gLevel0),
                  benchmark::RegisterBenchmark("level2/read", Read, gLevel2),
                  benchmark::RegisterBenchmark("level2/memcpy", Memcpy, gDecoded)})
    b->Unit(benchmark::kMicrosecond);
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
