// PNG and JPEG decoding against the libraries' own whole-image entry points on the same bytes: libpng's
// simplified reader (png_image_finish_read) and libturbojpeg's tjDecompress2. Both sides decode into the
// same destination format, so the ratio is the cost of the decoders' own glue.
#include <benchmark/benchmark.h>
#include <png.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Textures/ImageCoding.h"
#include "bench/Common/RatioReporter.h"

namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 384;

// These are pointers because a global dynamic_array would be constructed before main, ahead of
// InitializeMainThreadMemory. main sets all three before a benchmark runs and leaves them
// allocated until exit.
dynamic_array<uint8_t>* gPng = nullptr;
dynamic_array<uint8_t>* gJpeg = nullptr;
std::vector<uint8_t>* gPixels = nullptr;

// A picture with smooth areas and fine detail, as photographs and drawn textures have both.
Image MakePicture() {
  Image image(kWidth, kHeight, kTexFormatRGBA32);
  uint32_t noise = 99;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // A linear congruential sequence in wrapping 32-bit arithmetic with a fixed start, so each
      // run codes the same picture. The channels take its top bits, since the low bits of such a
      // sequence repeat with short periods.
      noise = noise * 1664525u + 1013904223u;
      uint8_t* p = image.GetRowPtr(y) + x * 4;
      // A ramp plus 0 to 7 of noise. The cast wraps near the right edge: x = 511 with noise 7
      // gives 255 + 7 = 262, stored as 6.
      p[0] = static_cast<uint8_t>(x / 2 + (noise >> 29));
      p[1] = static_cast<uint8_t>(y * 2 / 3 + (noise >> 30));
      // Bit 5 of x ^ y flips every 32 pixels in either direction, which gives a checkerboard with
      // hard edges: x = 40, y = 10 gives 34, the bit is set, and the value is 200.
      p[2] = static_cast<uint8_t>(((x ^ y) & 32) != 0 ? 200 : 40);
      // Alpha falls from 255 at the top and left edges to 64 in the far corner (511 * 383 >> 10 is
      // 191), so the fourth channel has content to decode.
      p[3] = static_cast<uint8_t>(255 - ((x * y) >> 10));
    }
  return image;
}

void PngOurs(benchmark::State& state) {
  for (auto _ : state) {
    // Built anew on each pass, so the decoder's setup and teardown are timed, as the begin and
    // finish calls are in PngLibrary.
    PngDecoder decoder;
    SetSourceMemory(decoder, gPng->data(), gPng->size());
    decoder.Decode(gPixels->data(), kWidth * 4, 0, kTexFormatRGBA32);
    if (decoder.HasError()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(gPixels->data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void PngLibrary(benchmark::State& state) {
  for (auto _ : state) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    // libpng wants the struct zeroed and the version set before the begin call, which then fills
    // in the size and format from the header.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, gPng->data(), gPng->size())) state.SkipWithError("begin failed");
    // This must stand between the two calls: begin stores the file's own format here, and finish
    // converts to the one it finds. finish also releases the reader's state, on failure too, so no
    // png_image_free follows.
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_finish_read(&image, nullptr, gPixels->data(), kWidth * 4, nullptr))
      state.SkipWithError("finish failed");
    benchmark::DoNotOptimize(gPixels->data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void JpegOurs(benchmark::State& state) {
  for (auto _ : state) {
    JpegDecoder decoder;
    SetSourceMemory(decoder, gJpeg->data(), gJpeg->size());
    // At three bytes a pixel the rows are 1536 bytes apart, and the picture takes 589824 of the
    // buffer's 786432 bytes.
    decoder.Decode(gPixels->data(), kWidth * 3, 0, kTexFormatRGB24);
    if (decoder.HasError()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(gPixels->data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void JpegLibrary(benchmark::State& state) {
  // Made once outside the loop, so the handle's setup is not in the measured time.
  tjhandle handle = tjInitDecompress();
  for (auto _ : state) {
    if (tjDecompress2(handle, gJpeg->data(), static_cast<unsigned long>(gJpeg->size()), gPixels->data(), kWidth,
                      kWidth * 3, kHeight, TJPF_RGB, 0) != 0)
      state.SkipWithError("decompress failed");
    benchmark::DoNotOptimize(gPixels->data());
  }
  tjDestroy(handle);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per pixel, ours as a ratio of the library's own entry point (aims: at most 1.2)\n");
  // The last two arguments must match the names registered in main.
  PrintRatioSpreadLine(reporter, "PNG decode vs png_image_finish_read", "png/ours", "png/library");
  PrintRatioSpreadLine(reporter, "JPEG decode vs tjDecompress2", "jpeg/ours", "jpeg/library");
  RecordAim(reporter, "PNG decode, 512x384 RGBA", "<= 1.2", "png/ours", "png/library", "libpng png_image_finish_read");
  RecordAim(reporter, "JPEG decode, 512x384 RGB", "<= 1.2", "jpeg/ours", "jpeg/library", "libturbojpeg tjDecompress2");
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  const Image picture = MakePicture();
  gPng = new dynamic_array<uint8_t>();
  gJpeg = new dynamic_array<uint8_t>();
  if (!EncodeToPNG(picture, *gPng) || !EncodeToJPG(picture, *gJpeg, 90)) {
    std::fprintf(stderr, "image_coding_bench: the encoders failed\n");
    return 1;
  }
  // Sized for the larger format, RGBA; the JPEG benchmarks share the buffer.
  gPixels = new std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight * 4);
  // Ours and the peer alternate repetitions, so a busy moment of the machine falls on both.
  for (auto* b : {benchmark::RegisterBenchmark("png/ours", PngOurs), benchmark::RegisterBenchmark("png/library", PngLibrary),
                  benchmark::RegisterBenchmark("jpeg/ours", JpegOurs),
                  benchmark::RegisterBenchmark("jpeg/library", JpegLibrary)})
    b->Unit(benchmark::kMicrosecond);
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
