// The device's hot paths against plain peers, measured in the same run.
//
// The texture map: lookups of 1000 live texture IDs (handed out one apart, as the device does) in a
// shuffled order, and a churn of one erase and one insert per item, against sparsehash's
// dense_hash_map<uint32_t, void*> holding the same keys.
//
// Dynamic batching: DynamicBatchMesh of ten 200-vertex meshes (position, normal, one texture coordinate;
// 32 bytes a vertex) into an open batch, its index shifting included, against the vertex transform
// kernel alone over the same vertices into a plain buffer. The batch's own steps (its chunk, the closing
// draw on the null device) are timed with it.
//
// Dynamic chunks: a frame of 1000 chunks (four 24-byte vertices and six indices each, written, released)
// from the dynamic vertex buffer of the null device, against the same bytes written through one
// BeginBufferWrite of a vertex and an index buffer of the frame's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <sparsehash/dense_hash_map>
#include <vector>

#include "../Common/RatioReporter.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Math/VertexTransformKernels.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DeviceTextureMap.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

namespace {

constexpr int kTextures = 1000;
std::vector<TextureID> gOrder;

void* ValueOf(TextureID id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id) << 4); }

void MapFind(benchmark::State& state) {
  DeviceTextureMap map;
  for (TextureID id = 1; id <= kTextures; ++id) map.Set(id, ValueOf(id));
  for (auto _ : state) {
    uintptr_t sum = 0;
    for (TextureID id : gOrder) sum += reinterpret_cast<uintptr_t>(map.Find(id));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kTextures);
}

void DenseFind(benchmark::State& state) {
  google::dense_hash_map<uint32_t, void*> map;
  map.set_empty_key(0xFFFFFFFFu);
  map.set_deleted_key(0xFFFFFFFEu);
  for (TextureID id = 1; id <= kTextures; ++id) map[id] = ValueOf(id);
  for (auto _ : state) {
    uintptr_t sum = 0;
    for (TextureID id : gOrder) {
      auto it = map.find(id);
      sum += it == map.end() ? 0 : reinterpret_cast<uintptr_t>(it->second);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kTextures);
}

// Each item erases the oldest texture and registers a new one: the live count stays at 1000.
void MapChurn(benchmark::State& state) {
  DeviceTextureMap map;
  for (TextureID id = 1; id <= kTextures; ++id) map.Set(id, ValueOf(id));
  TextureID oldest = 1, next = kTextures + 1;
  for (auto _ : state) {
    for (int i = 0; i < kTextures; ++i) {
      map.Erase(oldest++);
      map.Set(next, ValueOf(next));
      ++next;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kTextures);
}

void DenseChurn(benchmark::State& state) {
  google::dense_hash_map<uint32_t, void*> map;
  map.set_empty_key(0xFFFFFFFFu);
  map.set_deleted_key(0xFFFFFFFEu);
  for (TextureID id = 1; id <= kTextures; ++id) map[id] = ValueOf(id);
  TextureID oldest = 1, next = kTextures + 1;
  for (auto _ : state) {
    for (int i = 0; i < kTextures; ++i) {
      map.erase(oldest++);
      map[next] = ValueOf(next);
      ++next;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kTextures);
}

constexpr uint32_t kMeshVertices = 200;
constexpr uint32_t kMeshes = 10;
constexpr uint32_t kStride = 32;
std::vector<float> gVertices;
std::vector<uint16_t> gIndices;

VertexBufferData MeshData() {
  VertexBufferData data = {};
  data.vertices = reinterpret_cast<const uint8_t*>(gVertices.data());
  data.stride = kStride;
  data.channels.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
  data.channels.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
  data.channels.channels[kShaderChannelTexCoord0] = {0, 24, kChannelFormatFloat, 2};
  return data;
}

Matrix4x4f BenchMatrix() {
  Matrix4x4f matrix;
  matrix.SetTranslate(Vector3f(1, 2, 3));
  matrix.Get(0, 1) = 0.5f;
  return matrix;
}

void DeviceBatch(benchmark::State& state) {
  NullGfxDevice device;
  const VertexBufferData data = MeshData();
  const Matrix4x4f matrix = BenchMatrix();
  const uint32_t mask = 1 | 2 | 8;
  for (auto _ : state) {
    device.BeginDynamicBatching(ChannelAssigns(), mask, kStride, nullptr, kMeshVertices * kMeshes,
                                static_cast<uint32_t>(gIndices.size()) * kMeshes, kPrimitiveTriangles);
    for (uint32_t m = 0; m < kMeshes; ++m)
      device.DynamicBatchMesh(matrix, data, 0, kMeshVertices, gIndices.data(), static_cast<uint32_t>(gIndices.size()), 0);
    // The null device's draw of the chunk and the frame step cost a few bookkeeping writes.
    device.EndDynamicBatching(0);
    device.BeginDynamicVBOFrame(0);
  }
  state.SetItemsProcessed(state.iterations() * kMeshVertices * kMeshes);
}

void KernelAlone(benchmark::State& state) {
  std::vector<uint8_t> output(size_t{kMeshVertices} * kMeshes * kStride);
  const Matrix4x4f matrix = BenchMatrix();
  const TransformVerticesFunction kernel =
      gVertexTransformKernels.kernels[VertexTransformKernelTable::kPositionNormalGroup + 2];
  const auto* source = reinterpret_cast<const uint8_t*>(gVertices.data());
  for (auto _ : state) {
    for (uint32_t m = 0; m < kMeshes; ++m)
      kernel(source, source + size_t{kMeshVertices} * kStride, source + 24, matrix,
             output.data() + size_t{m} * kMeshVertices * kStride, kStride, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMeshVertices * kMeshes);
}

constexpr uint32_t kChunks = 1000;
constexpr uint32_t kChunkVertexBytes = 4 * 24;
constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

void ChunkCycles(benchmark::State& state) {
  NullGfxDevice device;
  DynamicVBO& vbo = device.GetDynamicVBO();
  const auto* source = reinterpret_cast<const uint8_t*>(gVertices.data());
  uint16_t frame = 0;
  for (auto _ : state) {
    for (uint32_t c = 0; c < kChunks; ++c) {
      DynamicVBOChunk chunk;
      if (!vbo.GetChunk(24, 4, 6, kPrimitiveTriangles, &chunk)) state.SkipWithError("no chunk");
      std::memcpy(chunk.vertices, source, kChunkVertexBytes);
      std::memcpy(chunk.indices, kQuadIndices, sizeof(kQuadIndices));
      vbo.ReleaseChunk(chunk, 4, 6);
    }
    benchmark::ClobberMemory();
    vbo.NewFrame(++frame);
  }
  state.SetItemsProcessed(state.iterations() * kChunks);
}

void OneBufferWrite(benchmark::State& state) {
  NullGfxDevice device;
  GfxBuffer* vertices = device.CreateVertexBuffer();
  GfxBuffer* indices = device.CreateIndexBuffer();
  device.UpdateBuffer(vertices, 2, 1, size_t{kChunks} * kChunkVertexBytes, nullptr, 0);
  device.UpdateBuffer(indices, 2, 1, size_t{kChunks} * sizeof(kQuadIndices), nullptr, 0);
  const auto* source = reinterpret_cast<const uint8_t*>(gVertices.data());
  for (auto _ : state) {
    auto* v = static_cast<uint8_t*>(device.BeginBufferWrite(vertices, 0, size_t{kChunks} * kChunkVertexBytes));
    auto* i = static_cast<uint8_t*>(device.BeginBufferWrite(indices, 0, size_t{kChunks} * sizeof(kQuadIndices)));
    for (uint32_t c = 0; c < kChunks; ++c) {
      std::memcpy(v + size_t{c} * kChunkVertexBytes, source, kChunkVertexBytes);
      std::memcpy(i + size_t{c} * sizeof(kQuadIndices), kQuadIndices, sizeof(kQuadIndices));
    }
    device.EndBufferWrite(vertices, size_t{kChunks} * kChunkVertexBytes);
    device.EndBufferWrite(indices, size_t{kChunks} * sizeof(kQuadIndices));
    benchmark::ClobberMemory();
  }
  device.DeleteBuffer(vertices);
  device.DeleteBuffer(indices);
  state.SetItemsProcessed(state.iterations() * kChunks);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per item, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "DeviceTextureMap find, 1000 textures, vs dense_hash_map", "map/find", "dense/find");
  PrintRatioSpreadLine(reporter, "DeviceTextureMap erase and insert, vs dense_hash_map", "map/churn", "dense/churn");
  PrintRatioSpreadLine(reporter, "DynamicBatchMesh per vertex, vs the transform kernel alone", "device/batch",
                       "kernel/transform");
  RecordAim(reporter, "DeviceTextureMap find, 1000 textures", "<= 1.2", "map/find", "dense/find",
            "sparsehash dense_hash_map find");
  RecordAim(reporter, "DeviceTextureMap erase and insert, 1000 textures", "<= 1.2", "map/churn", "dense/churn",
            "sparsehash dense_hash_map erase and insert");
  RecordAim(reporter, "DynamicBatchMesh per vertex, ten 200-vertex meshes", "<= 1.3", "device/batch",
            "kernel/transform", "the vertex transform kernel alone");
  PrintRatioSpreadLine(reporter, "Dynamic chunk cycle, vs one buffer write of the frame", "vbo/chunks",
                       "buffer/write");
  RecordAim(reporter, "Dynamic chunk cycles, 1000 a frame", "<= 1.5", "vbo/chunks", "buffer/write",
            "one BeginBufferWrite of the frame's bytes");
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  RunStaticInitializers();
  for (TextureID id = 1; id <= kTextures; ++id) gOrder.push_back(id);
  std::shuffle(gOrder.begin(), gOrder.end(), std::mt19937(5));
  std::mt19937 random(3);
  std::uniform_real_distribution<float> value(-1, 1);
  gVertices.resize(size_t{kMeshVertices} * kStride / 4);
  for (float& f : gVertices) f = value(random);
  for (uint32_t i = 0; i + 2 < kMeshVertices; ++i) {
    gIndices.push_back(static_cast<uint16_t>(i));
    gIndices.push_back(static_cast<uint16_t>(i + 1));
    gIndices.push_back(static_cast<uint16_t>(i + 2));
  }
  // Ours and the peer's alternate, repetition by repetition, so both see the same machine load.
  for (int repetition = 0; repetition < 5; ++repetition) {
    benchmark::RegisterBenchmark("map/find", MapFind);
    benchmark::RegisterBenchmark("dense/find", DenseFind);
    benchmark::RegisterBenchmark("map/churn", MapChurn);
    benchmark::RegisterBenchmark("dense/churn", DenseChurn);
    benchmark::RegisterBenchmark("device/batch", DeviceBatch);
    benchmark::RegisterBenchmark("kernel/transform", KernelAlone);
    benchmark::RegisterBenchmark("vbo/chunks", ChunkCycles);
    benchmark::RegisterBenchmark("buffer/write", OneBufferWrite);
  }
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  CleanupStaticInitializers();
  return result;
}
