// Property sheets against a plain peer (and, in ShaderLanguageBench.cpp, the shader-language parser
// against its scanner; in RuntimeShaderBench.cpp, pass application and variant requests), measured in
// the same run: SetFloat (find, then store in place)
// and FindFloat over a sheet of 32 float properties, against sparsehash's dense_hash_map<int32_t, float>
// holding the same 32 name IDs, visited in the same shuffled order. The sheet's lookups are linear scans
// of one kind's slice of its name array; the peer hashes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sparsehash/dense_hash_map>
#include <string>
#include <vector>

#include "../Common/RatioReporter.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "RuntimeShaderBench.h"
#include "ShaderLanguageBench.h"

namespace {

constexpr int kProperties = 32;
std::vector<int32_t> gIDs;    // in insertion order
std::vector<int32_t> gOrder;  // the same IDs, shuffled: the visiting order of every run

void SetUp() {
  for (int i = 0; i < kProperties; ++i) {
    FastPropertyName name;
    const std::string text = "_Property" + std::to_string(i);
    name.Init(text.c_str());
    gIDs.push_back(name.index);
  }
  gOrder = gIDs;
  std::shuffle(gOrder.begin(), gOrder.end(), std::mt19937(7));
}

void SheetSetFloat(benchmark::State& state) {
  ShaderPropertySheet sheet(kMemMaterial);
  for (int32_t id : gIDs) sheet.SetFloat(id, false, 0.0f);
  float value = 0.0f;
  for (auto _ : state) {
    for (int32_t id : gOrder) sheet.SetFloat(id, false, value);
    value += 1.0f;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kProperties);
}

void DenseSetFloat(benchmark::State& state) {
  google::dense_hash_map<int32_t, float> map;
  map.set_empty_key(-1);
  for (int32_t id : gIDs) map[id] = 0.0f;
  float value = 0.0f;
  for (auto _ : state) {
    for (int32_t id : gOrder) map[id] = value;
    value += 1.0f;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kProperties);
}

void SheetFindFloat(benchmark::State& state) {
  ShaderPropertySheet sheet(kMemMaterial);
  for (int32_t id : gIDs) sheet.SetFloat(id, false, 1.0f);
  for (auto _ : state) {
    int32_t sum = 0;
    for (int32_t id : gOrder) sum += sheet.FindFloat(id);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kProperties);
}

void DenseFindFloat(benchmark::State& state) {
  google::dense_hash_map<int32_t, float> map;
  map.set_empty_key(-1);
  for (int32_t id : gIDs) map[id] = 1.0f;
  for (auto _ : state) {
    float sum = 0;
    for (int32_t id : gOrder) {
      auto it = map.find(id);
      sum += it == map.end() ? 0.0f : it->second;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kProperties);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "SetFloat, 32 properties, vs dense_hash_map", "sheet/set_float", "dense/set_float");
  PrintRatioSpreadLine(reporter, "FindFloat, 32 properties, vs dense_hash_map", "sheet/find_float", "dense/find_float");
  PrintShaderLanguageRatios(reporter);
  PrintRuntimeShaderRatios(reporter);
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  RunStaticInitializers();
  SetUp();
  // Ours and the peer's alternate, repetition by repetition, so both see the same machine load.
  for (int repetition = 0; repetition < 5; ++repetition) {
    benchmark::RegisterBenchmark("sheet/set_float", SheetSetFloat);
    benchmark::RegisterBenchmark("dense/set_float", DenseSetFloat);
    benchmark::RegisterBenchmark("sheet/find_float", SheetFindFloat);
    benchmark::RegisterBenchmark("dense/find_float", DenseFindFloat);
    RegisterShaderLanguageBenchmarks(repetition);
    RegisterRuntimeShaderBenchmarks(repetition);
  }
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  CleanupStaticInitializers();
  return result;
}
