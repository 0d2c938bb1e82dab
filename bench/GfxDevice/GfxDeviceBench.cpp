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
// BeginBufferWrite of a vertex and an index buffer of the frame's size; and against what the dynamic
// buffer's rules force on each of those chunks, in its fastest form (ForcedChunks below).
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
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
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

// What the rules force on a chunk, and nothing else: a caller reaches the frame's dynamic buffer only
// through the device's abstract DynamicVBO, so a chunk costs its two calls, which cannot be inlined; each
// chunk takes the frame's next ID (here a plain step, where the rules ask for an atomic one) and a record
// of the fields its release and draw read (stride, counts, topology, buffers, offsets), found by that ID;
// the handle gets its pointers, ID and frame; the memory is the frame's open write at the next offset
// aligned to the stride, the vertex stride for the indices too (even, for odd strides, as in ours; a
// run of one stride is aligned already, and the indices' rounding is kept for the count released last,
// as in ours); the release clamps the written counts to those reserved, stores them and moves the
// write on. Three tests the rules force stay, each one comparison and a branch out of line, never
// taken here: quads are emulated with indices of the buffer's own making, a chunk that does not fit
// the open write makes the buffer grow, and a handle that is not one of this frame's chunks is an
// empty chunk to its release. The growth, modes, quads and draw bookkeeping themselves are not in it,
// and its buffers are mapped once a frame, as the peer's are.
class ForcedChunks final : public DynamicVBO {
 public:
  ForcedChunks(GfxDevice& device, uint32_t vertexBytes, uint32_t indexBytes)
      : m_Device(device), m_Records(kChunks) {
    m_VertexBuffer = device.CreateVertexBuffer();
    m_IndexBuffer = device.CreateIndexBuffer();
    device.UpdateBuffer(m_VertexBuffer, 2, 1, vertexBytes, nullptr, 0);
    device.UpdateBuffer(m_IndexBuffer, 2, 1, indexBytes, nullptr, 0);
    m_VertexBytes = vertexBytes;
    m_IndexBytes = indexBytes;
  }
  ~ForcedChunks() override {
    m_Device.DeleteBuffer(m_VertexBuffer);
    m_Device.DeleteBuffer(m_IndexBuffer);
  }
  void BeginFrame(uint32_t frame) {
    m_Vertices = static_cast<uint8_t*>(m_Device.BeginBufferWrite(m_VertexBuffer, 0, m_VertexBytes));
    m_Indices = static_cast<uint8_t*>(m_Device.BeginBufferWrite(m_IndexBuffer, 0, m_IndexBytes));
    m_Frame = frame;
    m_NextID = 0;
    m_VertexOffset = m_IndexOffset = m_IndexPlace = 0;
  }
  void EndFrame() {
    m_Device.EndBufferWrite(m_VertexBuffer, m_VertexOffset);
    m_Device.EndBufferWrite(m_IndexBuffer, m_IndexOffset);
  }
  // The compiler would otherwise see through the interface here, which it cannot do for the device's
  // buffer in another file: it inlined both calls and folded the bench's constant counts into them.
  __attribute__((noipa)) bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount,
                                       GfxPrimitiveType mode, DynamicVBOChunk* chunk) override {
    if (__builtin_expect(mode == kPrimitiveQuads, 0)) return Elsewhere(chunk);
    const int32_t id = m_NextID++;
    uint32_t vertexOffset = m_VertexOffset;
    if (stride != m_Stride) {
      vertexOffset = (vertexOffset + stride - 1) / stride * stride;
      m_IndexStep = stride % 2 != 0 ? 2 * stride : stride;
      m_IndexPlace = (m_IndexOffset + m_IndexStep - 1) / m_IndexStep * m_IndexStep;
      m_LastIndexBytes = 1;
      m_Stride = stride;
    }
    if (__builtin_expect(vertexOffset + vertexCount * stride > m_VertexBytes ||
                             m_IndexPlace + indexCount * 2 > m_IndexBytes ||
                             static_cast<size_t>(id) >= m_Records.size(), 0))
      return Elsewhere(chunk);
    DynamicVBOChunkInfo& record = m_Records[static_cast<size_t>(id)];
    record.indexed = indexCount != 0;
    record.stride = stride;
    record.vertexCount = vertexCount;
    record.indexCount = indexCount;
    record.topology = mode;
    record.vertexBuffer = m_VertexBuffer;
    record.indexBuffer = m_IndexBuffer;
    record.vertexByteOffset = vertexOffset;
    record.indexByteOffset = m_IndexPlace;
    chunk->vertices = m_Vertices + vertexOffset;
    chunk->indices = m_Indices + m_IndexPlace;
    chunk->handle = id;
    chunk->frame = m_Frame;
    return true;
  }
  __attribute__((noipa)) void ReleaseChunk(DynamicVBOChunk& chunk, uint32_t usedVertices,
                                           uint32_t usedIndices) override {
    const uint32_t id = static_cast<uint32_t>(chunk.handle);
    if (__builtin_expect(chunk.frame != m_Frame || id >= static_cast<uint32_t>(m_NextID), 0)) return;
    DynamicVBOChunkInfo& record = m_Records[id];
    if (usedVertices > record.vertexCount) usedVertices = record.vertexCount;
    if (usedIndices > record.indexCount) usedIndices = record.indexCount;
    record.vertexCount = usedVertices;
    record.indexCount = usedIndices;
    m_VertexOffset = record.vertexByteOffset + usedVertices * record.stride;
    const uint32_t indexBytes = usedIndices * 2;
    if (indexBytes != m_LastIndexBytes) {
      m_LastIndexBytes = indexBytes;
      m_LastIndexRounded = (indexBytes + m_IndexStep - 1) / m_IndexStep * m_IndexStep;
    }
    m_IndexOffset = record.indexByteOffset + indexBytes;
    m_IndexPlace = record.indexByteOffset + m_LastIndexRounded;
  }
  void DrawChunk(const DynamicVBOChunk&, const ChannelAssigns&, uint32_t, VertexDeclaration*,
                 const DrawBuffersRange*, int32_t) override {}

 private:
  // Where the buffer would grow or make a quad's indices: never reached by the bench's chunks.
  __attribute__((noinline)) static bool Elsewhere(DynamicVBOChunk* chunk) {
    chunk->vertices = chunk->indices = nullptr;
    chunk->handle = -1;
    return false;
  }
  GfxDevice& m_Device;
  std::vector<DynamicVBOChunkInfo> m_Records;
  GfxBuffer* m_VertexBuffer = nullptr;
  GfxBuffer* m_IndexBuffer = nullptr;
  uint8_t* m_Vertices = nullptr;
  uint8_t* m_Indices = nullptr;
  uint32_t m_VertexBytes = 0, m_IndexBytes = 0;
  uint32_t m_VertexOffset = 0, m_IndexOffset = 0;
  uint32_t m_Stride = 0;
  // The indices' step, the next aligned place for them, and the last released byte count rounded up
  // to the step (an odd count names none).
  uint32_t m_IndexStep = 2, m_IndexPlace = 0;
  uint32_t m_LastIndexBytes = 1, m_LastIndexRounded = 0;
  uint32_t m_Frame = 0;
  int32_t m_NextID = 0;
};

void ForcedChunkCycles(benchmark::State& state) {
  NullGfxDevice device;
  // Each chunk's indices start on the vertex stride.
  ForcedChunks forced(device, kChunks * kChunkVertexBytes, kChunks * std::max<uint32_t>(sizeof(kQuadIndices), 24));
  // Reached as callers reach the device's buffer: through the interface, its object unknown.
  DynamicVBO* vbo = &forced;
  benchmark::DoNotOptimize(vbo);
  const auto* source = reinterpret_cast<const uint8_t*>(gVertices.data());
  uint32_t frame = 0;
  for (auto _ : state) {
    forced.BeginFrame(++frame);
    for (uint32_t c = 0; c < kChunks; ++c) {
      DynamicVBOChunk chunk;
      if (!vbo->GetChunk(24, 4, 6, kPrimitiveTriangles, &chunk)) state.SkipWithError("no chunk");
      std::memcpy(chunk.vertices, source, kChunkVertexBytes);
      std::memcpy(chunk.indices, kQuadIndices, sizeof(kQuadIndices));
      vbo->ReleaseChunk(chunk, 4, 6);
    }
    forced.EndFrame();
    benchmark::ClobberMemory();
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
  PrintRatioSpreadLine(reporter, "Dynamic chunk cycle, vs what the buffer's rules force", "vbo/chunks", "vbo/forced");
  PrintRatioSpreadLine(reporter, "what the buffer's rules force, vs one buffer write of the frame", "vbo/forced",
                       "buffer/write");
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
    benchmark::RegisterBenchmark("vbo/forced", ForcedChunkCycles);
  }
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  CleanupStaticInitializers();
  return result;
}
