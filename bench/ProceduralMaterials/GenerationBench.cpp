// A generation request of one procedural material end to end (inputs and outputs pushed by the request's
// two passes, the kit's render, the outputs gathered into the computed map), against the kit's render of
// the same graph alone: the same inputs and output pushed on the same kind of handle and started
// (aim: at most 1.2 times). The graph: 256 x 256 noise, levels, a gradient and a blend.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Common/RatioReporter.h"
#include "Platform/ProceduralTextures/KitGraph.h"
#include "Runtime/ProceduralMaterials/SubstanceLinking.h"

namespace {

// Builds one small graph package in memory and times two ways of rendering it. Material links the
// package through PackSubstances, and its benchmark sends a request through
// StartSubstanceComputation. The other benchmark links the same bytes with the linker calls and
// drives an engine handle directly. Linking stays outside both timed loops, and both push the same
// three inputs and free the pixels they get. Output id 10 and the input values are written out
// separately on each side, so a change to one has to be made in the other as well.
std::vector<uint8_t> Package() {
  ptk::Graph g;
  g.name = "Bench";
  auto input = [&](uint32_t uid, const char* id, uint32_t type, std::vector<uint32_t> raw) {
    ptk::Input in;
    in.uid = uid;
    in.identifier = id;
    in.type = type;
    // Pads the value to four words, so {8, 8} is stored as 8, 8, 0, 0 and the 16-byte copy never
    // reads past a shorter list.
    raw.resize(4, 0);
    std::memcpy(in.defaultValue, raw.data(), 16);
    g.inputs.push_back(in);
  };
  input(1, "$outputsize", 8, {8, 8});
  input(2, "$randomseed", 4, {3});
  float tint[4] = {0.8f, 0.3f, 0.2f, 1.0f};
  std::vector<uint32_t> tintBits(4);
  // Copies the float bits unchanged; converting the numbers to integers would turn 0.8 into 0.
  std::memcpy(tintBits.data(), tint, 16);
  input(3, "tint", 3, tintBits);
  auto node = [&](uint8_t op, std::vector<uint32_t> args, std::vector<float> params) {
    ptk::Node n;
    n.op = op;
    n.args = std::move(args);
    params.resize(4, 0.0f);
    std::memcpy(n.params, params.data(), 16);
    g.nodes.push_back(n);
  };
  // Arguments name earlier nodes by position, which the trailing numbers track. Inserting a node
  // shifts the later ones, including the 5 that the output names.
  node(ptk::kOpNoise, {}, {16, 1});                 // 0
  node(ptk::kOpLevels, {0}, {0.2f, 0.8f, 0.0f, 1.0f});  // 1
  node(ptk::kOpInput, {2}, {});                     // 2
  node(ptk::kOpConstant, {}, {0.1f, 0.1f, 0.2f, 1.0f});  // 3
  node(ptk::kOpGradient, {3, 2}, {1});              // 4
  node(ptk::kOpBlend, {4, 1, 0}, {1});              // 5
  g.outputs.push_back({10, "diffuse", 5});
  std::vector<uint8_t> bytes;
  ptk::WritePackage({g}, &bytes);
  return bytes;
}

// Sets the first component alone, so a wider input needs its other components filled by the
// caller. Tint is left with just its red value, as on the kit's side.
SubstanceInput Input(const char* name, int type, uint32_t uid, float v0) {
  SubstanceInput in;
  in.name = name;
  in.internalType = type;
  in.internalIdentifier = uid;
  in.value.scalar[0] = v0;
  in.alteredTexturesUID = {10};
  return in;
}

struct Material {
  ProceduralMaterialData block;
  SubstanceRequestRefs refs;
  Material() {
    block.m_PrototypeName = "Bench";
    block.m_Inputs = {Input("$outputsize", 8, 1, 8), Input("$randomseed", 4, 2, 3), Input("tint", 3, 3, 0.8f)};
    // The second component of the output size, to match the {8, 8} pushed in the kit's loop.
    block.m_Inputs[0].value.scalar[1] = 8;
    ProceduralTextureOutput o;
    o.textureInstanceID = 77;
    // The output id sits in the upper 32 bits. The widening to 64 bits has to come before the
    // shift, or the 10 would be shifted out of a 32-bit value.
    o.m_SubstanceTextureUID = uint64_t{10} << 32;
    o.Format = 1;
    o.textureFormat = ProceduralOutputFormatToTextureFormat(1);
    o.AlphaSourceIsGrayscale = false;
    o.m_Mipmaps = 1;
    block.outputs = {o};
    const std::vector<uint8_t> bytes = Package();
    refs.package = new SubstancePackageData(bytes);
    std::vector<ProceduralMaterialData*> blocks = {&block};
    std::vector<SubstanceRequestRefs*> list = {&refs};
    PackSubstances(blocks, list);
  }
  ~Material() {
    // The linked data is null when linking failed, while the package is set in every constructed
    // Material.
    if (refs.linked != nullptr) refs.linked->Release();
    refs.package->Release();
  }
};

void BM_GenerationRequest(benchmark::State& state) {
  Material material;
  if (material.refs.linked == nullptr) {
    state.SkipWithError("the material did not link");
    return;
  }
  ProceduralMaterialCache::ComputedOutputs computed;
  for (auto _ : state) {
    // A fresh copy per iteration keeps the flags set below out of the material's own block. The
    // copy is part of the measured time.
    ProceduralMaterialData request = material.block;
    for (SubstanceInput& in : request.m_Inputs) in.flags |= SubstanceInput::kDirty;
    request.m_Flags |= ProceduralMaterialData::kRegenerateAll;
    StartSubstanceComputation(request, material.refs, computed);
    // The pixels go first, since clearing the map drops the pointers to them.
    for (auto& [id, data] : computed) ProceduralMaterialCache::FreePixels(data.pixels);
    computed.clear();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenerationRequest)->Unit(benchmark::kMicrosecond);

// Registered through a cast to void*, so the compiler can't check this signature against the one
// the engine calls.
void FreeResult(SubstanceHandle*, unsigned, size_t, const SubstanceTextureResult* result) { std::free(result->pixels); }

void BM_KitRenderAlone(benchmark::State& state) {
  const std::vector<uint8_t> bytes = Package();
  SubstanceLinkerContext* linkerContext = nullptr;
  SubstanceLinkerHandle* linker = nullptr;
  substanceLinkerContextInit(&linkerContext, kSubstanceLinkerVersion, 27);
  substanceLinkerHandleInit(&linker, linkerContext);
  substanceLinkerHandlePushAssemblyMemory(linker, bytes.data(), bytes.size());
  SubstanceLinkerChannelTable table{};
  for (unsigned c = 0; c < 4; ++c) table.channels[c] = {10, c, 0.0f, 1.0f};
  unsigned uid = 0;
  substanceLinkerHandleCreateOutput(linker, &uid, kSubstancePixelFormatRGBA8, 1, 2, &table);
  substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, uid);
  const uint8_t* data = nullptr;
  size_t size = 0;
  substanceLinkerHandleLink(linker, &data, &size);
  // Rounds up to whole 8-byte words to give the data 8-byte alignment: 13 bytes take (13 + 7) / 8
  // = 2 words. The handle still receives the unrounded size.
  std::vector<uint64_t> linked((size + 7) / 8);
  std::memcpy(linked.data(), data, size);
  SubstanceContext* context = nullptr;
  substanceContextInit(&context);
  substanceContextSetCallback(context, kSubstanceEngineCallbackOutputCompleted, reinterpret_cast<void*>(&FreeResult));
  SubstanceHandle* handle = nullptr;
  if (substanceHandleInit(&handle, context, linked.data(), size) != 0) {
    state.SkipWithError("no handle");
    return;
  }
  const int32_t outputSize[4] = {8, 8, 0, 0};
  const int32_t seed[4] = {3, 0, 0, 0};
  const float tint[4] = {0.8f, 0, 0, 0};
  for (auto _ : state) {
    // Indices 0, 1 and 2 follow the order in which Package adds its inputs, not their ids 1, 2 and
    // 3. Everything is pushed again before each start, as the request side marks all its inputs
    // dirty.
    substanceHandlePushSetInput(handle, 0, 0, Substance_IType_Integer2, outputSize, 0);
    substanceHandlePushSetInput(handle, 0, 1, Substance_IType_Integer, seed, 0);
    substanceHandlePushSetInput(handle, 0, 2, Substance_IType_Float4, tint, 0);
    substanceHandlePushOutputs(handle, kSubstancePushByUID, &uid, 1, 0);
    substanceHandleStart(handle, 0);
  }
  state.SetItemsProcessed(state.iterations());
  // Handles are released before the contexts they were created from.
  substanceHandleRelease(handle);
  substanceContextRelease(context);
  substanceLinkerHandleRelease(linker);
  substanceLinkerContextRelease(linkerContext);
}
BENCHMARK(BM_KitRenderAlone)->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nA generation request of a 256 x 256 graph against the kit's render of it alone (aim: at most 1.2):\n");
  // These names must match the registered benchmark functions, or the ratio has no rows to read.
  PrintRatioLine(reporter, "generation request vs kit render", "BM_GenerationRequest", "BM_KitRenderAlone");
  RecordAim(reporter, "procedural generation request end to end", "<= 1.2", "BM_GenerationRequest", "BM_KitRenderAlone",
            "the kit's render alone");
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios); }
