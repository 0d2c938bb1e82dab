// Bytes as the procedural-texture kit takes them: a package pushed to the linker, or linked data handed to
// the engine. Whatever the reader accepts links or renders without fault, and every rendered output holds
// the bytes of its mip chain; a refusal is an error code, never a crash.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzCheck.h"
#include "Platform/ProceduralTextures/KitGraph.h"
#include "Platform/ProceduralTextures/ProceduralTextureKit.h"

namespace {

void OnOutput(SubstanceHandle*, unsigned, size_t, const SubstanceTextureResult* result) {
  FUZZ_CHECK(result->size == ptk::MipChainBytes(result->width, result->height, result->mipCount));
  std::free(result->pixels);
}

// Renders every output the linked data holds, when its graphs are small enough to be quick.
void Render(const uint8_t* linked, size_t size) {
  ptk::Linked parsed;
  if (!ptk::ReadLinked(linked, size, &parsed)) return;
  for (const ptk::Graph& g : parsed.graphs)
    if (g.nodes.size() > 64) return;
  std::vector<uint64_t> aligned((size + 7) / 8);
  std::memcpy(aligned.data(), linked, size);
  SubstanceContext* context = nullptr;
  FUZZ_CHECK(substanceContextInit(&context) == kSubstanceOk);
  substanceContextSetCallback(context, kSubstanceEngineCallbackOutputCompleted, reinterpret_cast<void*>(&OnOutput));
  SubstanceHandle* handle = nullptr;
  if (substanceHandleInit(&handle, context, aligned.data(), size) == kSubstanceOk) {
    // Small sizes only: "$outputsize" inputs are set to 16 x 16 where the graph has one.
    SubstanceInputDesc desc;
    for (unsigned i = 0; substanceHandleGetInputDesc(handle, i, &desc) == kSubstanceOk; ++i) {
      const int32_t small[4] = {4, 4, 0, 0};
      if (ptk::IsIntegerType(desc.type)) substanceHandlePushSetInput(handle, 0, i, desc.type, small, 0);
    }
    for (const ptk::LinkedOutput& o : parsed.outputs) substanceHandlePushOutputs(handle, kSubstancePushByUID, &o.uid, 1, 0);
    substanceHandleStart(handle, 0);
    substanceHandleRelease(handle);
  }
  substanceContextRelease(context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] & 1) {
    Render(data + 1, size - 1);
    return 0;
  }
  SubstanceLinkerContext* context = nullptr;
  FUZZ_CHECK(substanceLinkerContextInit(&context, kSubstanceLinkerVersion, 27) == kSubstanceOk);
  SubstanceLinkerHandle* linker = nullptr;
  FUZZ_CHECK(substanceLinkerHandleInit(&linker, context) == kSubstanceOk);
  if (substanceLinkerHandlePushAssemblyMemory(linker, data + 1, size - 1) == kSubstanceOk) {
    std::vector<ptk::Graph> graphs;
    FUZZ_CHECK(ptk::ReadPackage(data + 1, size - 1, &graphs));
    for (const ptk::Graph& g : graphs)
      for (const ptk::Output& o : g.outputs) {
        SubstanceLinkerChannelTable table{};
        for (unsigned c = 0; c < 4; ++c) table.channels[c] = {o.uid, c, 0.0f, 1.0f};
        unsigned uid = 0;
        if (substanceLinkerHandleCreateOutput(linker, &uid, kSubstancePixelFormatRGBA8, 0, 2, &table) == kSubstanceOk)
          FUZZ_CHECK(substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, uid) == kSubstanceOk);
      }
    const uint8_t* linked = nullptr;
    size_t linkedSize = 0;
    if (substanceLinkerHandleLink(linker, &linked, &linkedSize) == kSubstanceOk) {
      ptk::Linked parsed;
      FUZZ_CHECK(ptk::ReadLinked(linked, linkedSize, &parsed));
      Render(linked, linkedSize);
    }
  }
  substanceLinkerHandleRelease(linker);
  substanceLinkerContextRelease(context);
  return 0;
}
