// Pass application and variant requests against peers measured in the same run:
// - ApplyPass with a prepared state key, against the same device calls made directly (the pass
//   counter, the programs with their sheets, the four states and the stencil reference) on the null
//   device: what the pass adds is the variant look-up per slot and the key search.
// - A cached variant request (Program::FindSubProgram) over 64 requested keyword sets, against
//   sparsehash's dense_hash_map on the same 128-bit keys with the same hash mix, visited in the same
//   shuffled order.
#include "RuntimeShaderBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <sparsehash/dense_hash_map>
#include <string>
#include <vector>

#include "../Common/RatioReporter.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"

using namespace Shadeform;

namespace {

// Builds a pass, a material sheet and a separate program with many variants once, then times
// engine calls on them against hand-written equivalents. The benchmarks share these globals and
// the default pass context, so each calls SetUpOnce and those that use the context set its
// keywords themselves; any of them can run first or alone. Work that should not be timed, such as
// preparing states and answering each variant request a first time, happens during set-up.
constexpr int kRequests = 64;

NullGfxDevice* gDevice = nullptr;
Pass* gPass = nullptr;
ShaderPropertySheet* gMaterial = nullptr;
Program* gProgram = nullptr;
std::vector<ShaderKeywordSet> gRequests;  // shuffled
// Set-up and both pass benchmarks must use this same key, or the timed ApplyPass would not find
// the states prepared for it.
constexpr int32_t kKey = 12345;

// Every variant has the same one-byte code and a single _Color vector, so variants differ only in
// their keywords.
SubProgram* MakeSubProgram(const ShaderKeywordSet& keywords) {
  const uint8_t code[] = {'c'};
  SubProgram* sub = NewObjectWithLabel<SubProgram>(kMemShader, __FILE__, __LINE__, 4, code, sizeof(code), nullptr,
                                                   "bench");
  sub->SetKeywords(keywords);
  sub->GetParameters().AddVectorParam("_Color", 0, 0, 4, -1, nullptr);
  return sub;
}

// Bit b of the argument enables BENCH_b: 5 is binary 101 and gives BENCH_0 and BENCH_2. Six bits
// give 64 different sets, which is why kRequests is 64; higher bits are ignored.
ShaderKeywordSet KeywordsOf(int bits) {
  ShaderKeywordSet set;
  for (int b = 0; b < 6; ++b)
    if (bits >> b & 1) set.Enable(GetShaderKeywordIndex(("BENCH_" + std::to_string(b)).c_str()));
  return set;
}

// The library may call a benchmark function several times while it settles on an iteration count,
// so the device pointer doubles as the mark that set-up is done.
void SetUpOnce() {
  if (gDevice != nullptr) return;
  gDevice = new NullGfxDevice();
  SetGfxDevice(gDevice);
  gMaterial = NewObjectWithLabel<ShaderPropertySheet>(kMemShader, __FILE__, __LINE__, kMemShader);
  gMaterial->SetVector(GetPropertyNameID("_Color"), Vector4f(1, 1, 1, 1), false);
  gPass = NewObjectWithLabel<Pass>(kMemShader, __FILE__, __LINE__, kPassNormal);
  for (int slot : {1, 2}) {
    Program* program = NewObjectWithLabel<Program>(kMemShader, __FILE__, __LINE__, 4, slot);
    // Covers each combination of BENCH_0 and BENCH_1, so the set KeywordsOf(1) used by the pass
    // benchmarks has an exact variant.
    for (int bits : {0, 1, 2, 3}) program->AddSubProgram(MakeSubProgram(KeywordsOf(bits)));
    gPass->state.SetProgram(slot, program);
    // Gives up the loop's own hold; from here on the program is reached through the pass state.
    ReleaseProgram(program);
  }
  gPass->state.GetDeviceStates(0, nullptr, GetDefaultPassContext().properties);
  gPass->state.GetDeviceStates(kKey, gMaterial, GetDefaultPassContext().properties);

  gProgram = NewObjectWithLabel<Program>(kMemShader, __FILE__, __LINE__, kRequests, 1);
  // Adds 22 variants, for bits 0, 3, 6 up to 63, while 64 sets are requested. The other 42, such
  // as bits 1, have no exact variant and need a best match.
  for (int bits = 0; bits < kRequests; bits += 3) gProgram->AddSubProgram(MakeSubProgram(KeywordsOf(bits)));
  for (int bits = 0; bits < kRequests; ++bits) gRequests.push_back(KeywordsOf(bits));
  std::shuffle(gRequests.begin(), gRequests.end(), std::mt19937(11));
  ShaderKeywordSet actual;
  int32_t status = 0;
  // Asks for every set once so that the timed requests find their answers cached.
  for (const ShaderKeywordSet& request : gRequests) gProgram->FindSubProgram(nullptr, nullptr, request, &actual, &status);
}

void ApplyPassPrepared(benchmark::State& state) {
  SetUpOnce();
  ShaderPassContext& context = GetDefaultPassContext();
  context.keywords = KeywordsOf(1);
  for (auto _ : state) benchmark::DoNotOptimize(gPass->ApplyPass(kKey, gMaterial, context, nullptr, 0));
  state.SetItemsProcessed(state.iterations());
}

void DirectDeviceCalls(benchmark::State& state) {
  SetUpOnce();
  ShaderPassContext& context = GetDefaultPassContext();
  context.keywords = KeywordsOf(1);
  SubProgram* programs[kShaderTypeCount];
  // Selection runs once, outside the loop, so the direct calls do not pay for the variant look-up
  // that ApplyPass includes.
  gPass->state.SelectPrograms(nullptr, gPass, programs, context);
  // This is a reference into the pass state, so the loop must not do anything that could move or
  // drop the entry.
  const DeviceStateEntry& entry = gPass->state.GetDeviceStates(kKey, gMaterial, context.properties);
  GfxDevice& device = *gDevice;
  for (auto _ : state) {
    device.AddSetPassCallStats();
    device.SetShadersMainThread(programs, *gMaterial, context.properties);
    device.SetBlendState(entry.blend);
    device.SetDepthState(entry.depth);
    device.SetRasterState(entry.raster);
    device.SetStencilState(entry.stencil, 0);
    benchmark::DoNotOptimize(&programs[1]->GetChannels());
  }
  state.SetItemsProcessed(state.iterations());
}

void CachedVariantRequest(benchmark::State& state) {
  SetUpOnce();
  ShaderKeywordSet actual;
  int32_t status = 0;
  for (auto _ : state)
    for (const ShaderKeywordSet& request : gRequests)
      benchmark::DoNotOptimize(gProgram->FindSubProgram(nullptr, nullptr, request, &actual, &status));
  state.SetItemsProcessed(state.iterations() * kRequests);
}

// Hashes only the first word; sets that differ only in the second collide but still compare as
// different keys. The multiplication carries low bits upward and the shift keeps the upper half: a
// word of 1 gives 0x9E3779B9, a word of 0 gives 0.
struct KeywordHash {
  size_t operator()(const ShaderKeywordSet& key) const {
    return static_cast<size_t>((key.words[0] * 0x9E3779B97F4A7C15ull) >> 32);
  }
};

void DenseVariantRequest(benchmark::State& state) {
  SetUpOnce();
  google::dense_hash_map<ShaderKeywordSet, SubProgram*, KeywordHash> map;
  ShaderKeywordSet empty;
  // The reserved empty key has all 128 bits set, which no request can equal because KeywordsOf
  // enables at most six keywords.
  empty.words[0] = empty.words[1] = ~uint64_t{0};
  map.set_empty_key(empty);
  ShaderKeywordSet actual;
  int32_t status = 0;
  // Filled from FindSubProgram itself, so both sides return the same variant for each request.
  for (const ShaderKeywordSet& request : gRequests)
    map[request] = gProgram->FindSubProgram(nullptr, nullptr, request, &actual, &status);
  for (auto _ : state)
    for (const ShaderKeywordSet& request : gRequests) {
      auto it = map.find(request);
      SubProgram* found = it == map.end() ? nullptr : it->second;
      // FindSubProgram also reports the keywords of its choice through actual; copying them here
      // gives the peer the same output to produce.
      if (found != nullptr) actual = found->GetKeywords();
      benchmark::DoNotOptimize(found);
    }
  benchmark::DoNotOptimize(actual);
  state.SetItemsProcessed(state.iterations() * kRequests);
}

}  // namespace

// Only registers; set-up waits until one of these benchmarks first runs. The caller repeats this
// once per repetition, so each name collects several samples.
void RegisterRuntimeShaderBenchmarks(int) {
  benchmark::RegisterBenchmark("runtime/apply_pass", ApplyPassPrepared);
  benchmark::RegisterBenchmark("device/direct_calls", DirectDeviceCalls);
  benchmark::RegisterBenchmark("runtime/cached_variant", CachedVariantRequest);
  benchmark::RegisterBenchmark("dense/cached_variant", DenseVariantRequest);
}

// Each pair puts the engine's benchmark first and its peer second, under the names registered
// above.
void PrintRuntimeShaderRatios(const RatioReporter& reporter) {
  PrintRatioSpreadLine(reporter, "ApplyPass, prepared key, vs the device calls (aim 1.5)", "runtime/apply_pass",
                       "device/direct_calls");
  PrintRatioSpreadLine(reporter, "cached variant request vs dense_hash_map (aim 1.3)", "runtime/cached_variant",
                       "dense/cached_variant");
}
