// A material's SetFloat then GetFloat over a shader of 30 float properties, against sparsehash's
// dense_hash_map<int32_t, float> holding the same 30 name IDs, visited in the same shuffled order. The
// material's setter keeps the saved value (a halving search of the sorted saved floats), copies on write
// only while a job holds its data, writes its sheet (a scan of the float slice, four names per compare) and
// checks whether a render state reads the name; the getter scans again. The shader is built on the OpenGL ES 3 recording device of the tests.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sparsehash/dense_hash_map>
#include <string>
#include <vector>

#include "../Common/RatioReporter.h"
#include "../Objects/EngineBenchmarkScope.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Files/Archives/Compression.h"
#include "Shaders/ShaderTestSupport.h"
#include "Shaders/Runtime/RuntimeShaderTestSupport.h"

namespace {

// Builds one material with 30 float properties in main, then times the same set-and-get loop on it
// and on a hash map. The shader comes from two inputs that must agree: a packed, compressed blob
// of two programs, and script text that refers to those programs by index. The timed functions
// take no arguments of their own, so main fills gIDs, gOrder and gMaterial before anything runs.
// Material and shader are destroyed while the device scope is still open, and the shader system
// shuts down last.
constexpr int kProperties = 30;
std::vector<int32_t> gIDs;
std::vector<int32_t> gOrder;
Material* gMaterial = nullptr;

// Writes a script with one pass. GpuProgramIndex 0 and 1 are positions in the blob packed by main,
// vertex first, so reordering the entries there would swap the two programs. Property i becomes,
// for i = 3, _Value3 ("v", Float) = 0, and main asks for its IDs by the same spelling.
std::string ShaderText() {
  std::string properties;
  for (int i = 0; i < kProperties; ++i) properties += "_Value" + std::to_string(i) + " (\"v\", Float) = 0 ";
  return "Shader \"Bench/Thirty\" { Properties { " + properties +
         "} SubShader { Pass { Program \"vp\" { SubProgram \"gles3 \" { GpuProgramIndex 0 \"\" } } "
         "Program \"fp\" { SubProgram \"gles3 \" { GpuProgramIndex 1 \"\" } } } } }";
}

void MaterialSetGetFloat(benchmark::State& state) {
  float value = 0.0f;
  for (auto _ : state) {
    float sum = 0.0f;
    for (int32_t id : gOrder) {
      gMaterial->SetFloat(id, value);
      sum += gMaterial->GetFloat(id);
    }
    // A new value each iteration makes the next round of sets store something different from what
    // the material holds.
    value += 1.0f;
    benchmark::DoNotOptimize(sum);
  }
  // One item is a set and a get together, in both benchmarks, so the times per item can be divided
  // directly.
  state.SetItemsProcessed(state.iterations() * kProperties);
}

void DenseSetGetFloat(benchmark::State& state) {
  google::dense_hash_map<int32_t, float> map;
  // dense_hash_map needs its empty key before the first insert, and that key can never be stored,
  // so no name ID may be -1.
  map.set_empty_key(-1);
  for (int32_t id : gIDs) map[id] = 0.0f;
  float value = 0.0f;
  for (auto _ : state) {
    float sum = 0.0f;
    for (int32_t id : gOrder) {
      map[id] = value;
      auto it = map.find(id);
      sum += it == map.end() ? 0.0f : it->second;
    }
    value += 1.0f;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kProperties);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  // The two names must match the strings registered in main, since results are looked up by name.
  PrintRatioSpreadLine(reporter, "Material SetFloat+GetFloat, 30 properties, vs dense_hash_map",
                       "material/set_get_float", "dense/set_get_float");
  RecordAim(reporter, "Material SetFloat then GetFloat, 30 properties", "<= 3", "material/set_get_float",
            "dense/set_get_float", "dense_hash_map on the same IDs");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  shader_tests::RestartShaderSystem();
  int result = 1;
  {
    runtime_shader_tests::Gles3Scope gles;
    runtime_shader_tests::SubProgramWriter::Entry vertex;
    vertex.code = "vertex";
    vertex.bindings = {{0, 0}};
    runtime_shader_tests::SubProgramWriter::Entry fragment;
    fragment.code = "fragment";
    std::vector<std::vector<uint8_t>> entries = {runtime_shader_tests::SubProgramWriter::Encode(vertex),
                                                 runtime_shader_tests::SubProgramWriter::Encode(fragment)};
    std::vector<uint8_t> data;
    // Appends a 32-bit value lowest byte first, whatever the byte order of the host.
    auto word = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    word(static_cast<uint32_t>(entries.size()));
    // Entry data starts after the count word and one offset-and-size pair per entry: with two
    // entries, 4 + 8 * 2 = 20.
    uint32_t offset = 4 + 8 * static_cast<uint32_t>(entries.size());
    // The offset is written before it advances. If the first entry had 40 bytes, the table would
    // hold 20, 40 and then 60 for the second offset.
    for (const auto& e : entries) word(offset), word(static_cast<uint32_t>(e.size())), offset += static_cast<uint32_t>(e.size());
    for (const auto& e : entries) data.insert(data.end(), e.begin(), e.end());
    ICompressor* compressor = CreateCompressor(kCompressionLz4, kMemTempAlloc);
    std::vector<uint8_t> blob(compressor->GetMaxCompressedSize(static_cast<uint32_t>(data.size())));
    // Goes in as the room in the buffer and comes back as the compressed size, which is what the
    // shader is given below.
    uint64_t blobSize = blob.size();
    compressor->Compress(data.data(), data.size(), blob.data(), &blobSize);
    DestroyCodec(compressor, kMemTempAlloc);

    Shader* shader = static_cast<Shader*>(ProduceObject(kClassIDShader, 0, kMemBaseObject, CreationMode::Register));
    shader->DecompressSubPrograms(blob.data(), blobSize, static_cast<uint32_t>(data.size()));
    if (!shader->SetScript(EngineString(ShaderText()))) {
      std::fprintf(stderr, "the benchmark shader did not build\n");
      return 1;
    }
    gMaterial = Material::CreateMaterial(shader, 0);
    for (int i = 0; i < kProperties; ++i) gIDs.push_back(GetPropertyNameID(("_Value" + std::to_string(i)).c_str()));
    gOrder = gIDs;
    // The fixed seed gives the same visiting order on every run of this build.
    std::shuffle(gOrder.begin(), gOrder.end(), std::mt19937(7));
    if (!gMaterial->HasProperty(gIDs.back())) {
      std::fprintf(stderr, "the benchmark material has no sheet\n");
      return 1;
    }
    // Registering the pair in turn, five times under the same names, gives several samples of each
    // side and interleaves them.
    for (int repetition = 0; repetition < 5; ++repetition) {
      benchmark::RegisterBenchmark("material/set_get_float", MaterialSetGetFloat);
      benchmark::RegisterBenchmark("dense/set_get_float", DenseSetGetFloat);
    }
    result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
    DestroySingleObject(gMaterial);
    DestroySingleObject(shader);
    CleanupShaders();
  }
  shader_tests::ShutDownShaderSystem();
  return result;
}
