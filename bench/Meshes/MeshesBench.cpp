// Reading a 60,000-vertex mesh stored at level 0 against memcpy of its stream (aim: at most 2x), and
// reading it stored at level 2, which decodes every attribute, against memcpy of the decoded vertex and
// index bytes (aim: at most 8x). Ours and the peer alternate repetitions.
//
// A third line for level 2 is the decode the stored form itself asks for, written plainly: every stored
// code cut out of its bit stream with a load of its own and turned into its value through a table of the
// codes' values, z of each normal from its x and y, colours to bytes, indices to 16 bits, into one
// buffer allocated once; no record read, no checks, no vertex layout. The read cuts codes out eight at a
// time and so runs below it; the line shows what one code per load costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/Common/RatioReporter.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Meshes/CompressedMesh.h"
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
CompressedMesh* gCompressed;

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

// One stored float vector decoded through its code table into chunks of count floats, stride bytes apart.
void DecodeFloats(const PackedFloatVector& vector, int count, size_t stride, uint8_t* out, std::vector<float>& table) {
  const int bits = vector.m_BitSize;
  const uint64_t mask = (uint64_t{1} << bits) - 1;
  table.resize(size_t{1} << bits);
  for (uint32_t code = 0; code < table.size(); ++code)
    table[code] = static_cast<float>(vector.m_Start + code * static_cast<double>(vector.m_Range) / static_cast<double>(mask));
  const uint8_t* data = vector.m_Data.data();
  const size_t chunks = vector.m_NumItems / count;
  uint64_t bit = 0;
  for (size_t c = 0; c < chunks; ++c, out += stride)
    for (int k = 0; k < count; ++k, bit += bits) {
      uint64_t word;
      std::memcpy(&word, data + (bit >> 3), 8);
      std::memcpy(out + 4 * k, &table[(word >> (bit & 7)) & mask], 4);
    }
}

void DecodeReference(benchmark::State& state) {
  const CompressedMesh& c = *gCompressed;
  // Padded so that the last codes can be loaded as whole words too.
  std::vector<uint8_t> vertices(size_t{kVertices} * 36 + 64), indices(size_t{c.m_Triangles.m_NumItems} * 2);
  std::vector<float> table, normals(size_t{kVertices} * 2 + 16);
  for (auto _ : state) {
    DecodeFloats(c.m_Vertices, 3, 36, vertices.data(), table);
    DecodeFloats(c.m_UV, 2, 36, vertices.data() + 24, table);
    DecodeFloats(c.m_Normals, 2, 8, reinterpret_cast<uint8_t*>(normals.data()), table);
    for (uint32_t v = 0; v < kVertices; ++v) {
      const float x = normals[2 * v], y = normals[2 * v + 1];
      const float z = std::sqrt(std::max(0.0f, 1 - x * x - y * y));
      const bool positive = c.m_NormalSigns.m_BitSize != 0 && (c.m_NormalSigns.m_Data[v >> 3] >> (v & 7) & 1) != 0;
      const float n[3] = {x, y, positive ? z : -z};
      std::memcpy(vertices.data() + size_t{v} * 36 + 12, n, 12);
    }
    const PackedFloatVector& colors = c.m_FloatColors;
    const uint64_t mask = (uint64_t{1} << colors.m_BitSize) - 1;
    uint8_t bytes[256];
    for (uint32_t code = 0; code <= mask; ++code)
      bytes[code] = static_cast<uint8_t>(std::clamp(static_cast<float>(colors.m_Start + code * static_cast<double>(colors.m_Range) / mask), 0.0f, 1.0f) * 255.0f + 0.5f);
    uint64_t bit = 0;
    for (uint32_t i = 0; i < colors.m_NumItems; ++i, bit += colors.m_BitSize) {
      uint64_t word;
      std::memcpy(&word, colors.m_Data.data() + (bit >> 3), 8);
      vertices[size_t{i / 4} * 36 + 32 + i % 4] = bytes[(word >> (bit & 7)) & mask];
    }
    const PackedIntVector& t = c.m_Triangles;
    bit = 0;
    for (uint32_t i = 0; i < t.m_NumItems; ++i, bit += t.m_BitSize) {
      uint64_t word;
      std::memcpy(&word, t.m_Data.data() + (bit >> 3), 8);
      const auto index = static_cast<uint16_t>((word >> (bit & 7)) & ((1u << t.m_BitSize) - 1));
      std::memcpy(indices.data() + 2 * size_t{i}, &index, 2);
    }
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(indices.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per mesh, ours as a ratio of the peer's (aims: level 0 at most 2, level 2 at most 8)\n");
  PrintRatioSpreadLine(reporter, "level-0 read vs memcpy of its stream", "level0/read", "level0/memcpy");
  PrintRatioSpreadLine(reporter, "level-2 read vs memcpy of the decoded bytes", "level2/read", "level2/memcpy");
  PrintRatioSpreadLine(reporter, "level-2 read vs the bare decode of its codes", "level2/read", "level2/decode_only");
  PrintRatioSpreadLine(reporter, "bare decode of the codes vs memcpy of the bytes", "level2/decode_only", "level2/memcpy");
  RecordAim(reporter, "level-0 mesh read, 60,000 vertices", "<= 2", "level0/read", "level0/memcpy",
            "memcpy of its stream");
  RecordAim(reporter, "level-2 (compressed) mesh read, 60,000 vertices", "<= 8", "level2/read", "level2/memcpy",
            "memcpy of the decoded bytes");
  RecordAim(reporter, "  reference: the codes decoded one per load, nothing else", "-", "level2/decode_only",
            "level2/memcpy", "memcpy of the decoded bytes");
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
  gCompressed = new CompressedMesh();
  gCompressed->Compress(source, GetMeshCompressionSettings(2));
  // The bare decode pads nothing: every code must be loadable as a whole word.
  for (PackedFloatVector* v : {&gCompressed->m_Vertices, &gCompressed->m_UV, &gCompressed->m_Normals, &gCompressed->m_FloatColors})
    v->m_Data.resize_initialized(v->m_Data.size() + 8, 0);
  gCompressed->m_Triangles.m_Data.resize_initialized(gCompressed->m_Triangles.m_Data.size() + 8, 0);
  for (auto* b : {benchmark::RegisterBenchmark("level0/read", Read, gLevel0),
                  benchmark::RegisterBenchmark("level0/memcpy", Memcpy, gLevel0),
                  benchmark::RegisterBenchmark("level2/read", Read, gLevel2),
                  benchmark::RegisterBenchmark("level2/memcpy", Memcpy, gDecoded),
                  benchmark::RegisterBenchmark("level2/decode_only", DecodeReference)})
    b->Unit(benchmark::kMicrosecond);
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
