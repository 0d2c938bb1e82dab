// The software decoders against Mesa decoding the same blocks on upload (llvmpipe cannot sample ETC2 or
// ASTC, so its upload decodes them), and a mode-0 RGBA32 blit against memcpy of the same rows. The ASTC
// decoder is Debian's libastcenc, which we call and do not rewrite, so a reference line times that
// library's own decode of the same blocks into the float pixels it gives exactly.
#include <astcenc.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TextureFormats/ImageBlit.h"
#include "Runtime/GfxDevice/TextureFormats/TextureDecompression.h"
#include "bench/Common/RatioReporter.h"
#include "tests/Textures/MesaDecoder.h"

namespace {

constexpr int kSide = 256;
mesa_peer::MesaDecoder* gMesa = nullptr;
std::vector<uint8_t>* gEtc2 = nullptr;
std::vector<uint8_t>* gAstc = nullptr;

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Constant-colour ASTC blocks with a varied colour each, so the decoder sees a real stream of blocks.
std::vector<uint8_t> AstcBlocks(size_t count) {
  std::vector<uint8_t> blocks;
  std::mt19937 random(3);
  for (size_t i = 0; i < count; ++i) {
    uint8_t block[16] = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int k = 8; k < 16; ++k) block[k] = static_cast<uint8_t>(random());
    blocks.insert(blocks.end(), block, block + 16);
  }
  return blocks;
}

void Ours(benchmark::State& state, int format, const std::vector<uint8_t>* blocks) {
  std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 4);
  for (auto _ : state) {
    if (!DecompressTextureImage(format, kSide, kSide, blocks->data(), blocks->size(), kSide, kSide, pixels.data()))
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void Mesa(benchmark::State& state, unsigned glFormat, const std::vector<uint8_t>* blocks) {
  for (auto _ : state)
    if (!gMesa->Upload(glFormat, kSide, kSide, blocks->data(), blocks->size())) state.SkipWithError(gMesa->Error().c_str());
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

// Only what the library forces: one decompress-only context made once, the whole image decoded per pass.
// Its float output is the form a caller must take: the library's own 8-bit output rounds differently from
// the bytes the format's decode gives (and runs no faster), and decoding into a small reused buffer row by
// row would never hold the decoded image, doing less than a decode must.
void AstcLibrary(benchmark::State& state, const std::vector<uint8_t>* blocks) {
  astcenc_config config;
  astcenc_context* context = nullptr;
  if (astcenc_config_init(ASTCENC_PRF_LDR, 4, 4, 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY, &config) !=
          ASTCENC_SUCCESS ||
      astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS) {
    state.SkipWithError("astcenc context");
    return;
  }
  std::vector<float> pixels(static_cast<size_t>(kSide) * kSide * 4);
  void* slices[1] = {pixels.data()};
  astcenc_image out{kSide, kSide, 1, ASTCENC_TYPE_F32, slices};
  const astcenc_swizzle identity{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
  for (auto _ : state) {
    if (astcenc_decompress_image(context, blocks->data(), blocks->size(), &out, &identity, 0) != ASTCENC_SUCCESS)
      state.SkipWithError("astcenc decode");
    astcenc_decompress_reset(context);
    benchmark::DoNotOptimize(pixels.data());
  }
  astcenc_context_free(context);
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

constexpr int kBlitSide = 1024;
Image* gSource = nullptr;
Image* gDestination = nullptr;

void BlitCopy(benchmark::State& state) {
  for (auto _ : state) {
    BlitImage(*gDestination, *gSource, kBlitModeCopy);
    benchmark::DoNotOptimize(gDestination->GetImageData());
  }
  state.SetItemsProcessed(state.iterations() * kBlitSide * kBlitSide);
}

void Memcpy(benchmark::State& state) {
  for (auto _ : state) {
    for (int r = 0; r < kBlitSide; ++r) std::memcpy(gDestination->GetRowPtr(r), gSource->GetRowPtr(r), kBlitSide * 4);
    benchmark::DoNotOptimize(gDestination->GetImageData());
  }
  state.SetItemsProcessed(state.iterations() * kBlitSide * kBlitSide);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per pixel, ours as a ratio of the peer's (aims: decoders at most 1.5, blit at most 1.2)\n");
  PrintRatioSpreadLine(reporter, "ETC2 RGB decode vs Mesa's upload", "etc2/ours", "etc2/mesa");
  PrintRatioSpreadLine(reporter, "ASTC 4x4 decode vs Mesa's upload", "astc/ours", "astc/mesa");
  PrintRatioSpreadLine(reporter, "  reference: libastcenc's own decode vs Mesa's upload", "astc/library", "astc/mesa");
  PrintRatioSpreadLine(reporter, "ASTC 4x4 decode vs libastcenc's own decode", "astc/ours", "astc/library");
  PrintRatioSpreadLine(reporter, "RGBA32 mode-0 blit vs memcpy", "blit/ours", "blit/memcpy");
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  gMesa = new mesa_peer::MesaDecoder();
  if (!gMesa->Error().empty()) {
    std::fprintf(stderr, "textures_bench: %s\n", gMesa->Error().c_str());
    return 1;
  }
  gEtc2 = new std::vector<uint8_t>(RandomBytes(static_cast<size_t>(kSide / 4) * (kSide / 4) * 8, 1));
  gAstc = new std::vector<uint8_t>(AstcBlocks(static_cast<size_t>(kSide / 4) * (kSide / 4)));
  gSource = new Image(kBlitSide, kBlitSide, kTexFormatRGBA32);
  gDestination = new Image(kBlitSide, kBlitSide, kTexFormatRGBA32);
  std::memset(gSource->GetImageData(), 7, static_cast<size_t>(kBlitSide) * kBlitSide * 4);

  // Ours and the peer alternate repetitions, so a busy moment of the machine falls on both.
  for (auto* b : {benchmark::RegisterBenchmark("etc2/ours", Ours, kTexFormatETC2_RGB, gEtc2),
                  benchmark::RegisterBenchmark("etc2/mesa", Mesa, unsigned{mesa_peer::kGLCompressedRGB8ETC2}, gEtc2),
                  benchmark::RegisterBenchmark("astc/ours", Ours, kTexFormatASTC_RGBA_4x4, gAstc),
                  benchmark::RegisterBenchmark("astc/mesa", Mesa, unsigned{mesa_peer::kGLCompressedRGBAASTC4x4}, gAstc),
                  benchmark::RegisterBenchmark("astc/library", AstcLibrary, gAstc),
                  benchmark::RegisterBenchmark("blit/ours", BlitCopy), benchmark::RegisterBenchmark("blit/memcpy", Memcpy)})
    b->Unit(benchmark::kMicrosecond);
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
