// Block-compressed texture data as textures store it, decoded in software: a whole level and a region of
// it. The header bytes pick the format, the level's size and the rectangle; the rest is the block data,
// copied to exactly its size so that a read past it is seen. Decoders read only what the level's blocks
// take and write only the destination's pixels.
#include <cstdint>
#include <cstring>
#include <vector>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/GfxDevice/TextureFormats/TextureDecompression.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  static constexpr int kFormats[] = {kTexFormatPVRTC_RGB2, kTexFormatPVRTC_RGBA2, kTexFormatPVRTC_RGB4, kTexFormatPVRTC_RGBA4,
                                     kTexFormatETC_RGB4, kTexFormatETC2_RGB, kTexFormatETC2_RGBA1, kTexFormatETC2_RGBA8,
                                     kTexFormatASTC_RGB_4x4, kTexFormatASTC_RGBA_5x5, kTexFormatASTC_RGB_6x6,
                                     kTexFormatASTC_RGBA_8x8, kTexFormatASTC_RGB_10x10, kTexFormatASTC_RGBA_12x12,
                                     kTexFormatDXT5, kTexFormatEAC_R};
  const int format = kFormats[data[0] % (sizeof(kFormats) / sizeof(kFormats[0]))];
  const int width = 1 + data[1] % 40, height = 1 + data[2] % 40;
  const int x = data[3] % 48, y = data[4] % 48, w = 1 + data[5] % 16, h = 1 + data[6] % 16;
  const int destinationWidth = 1 + (data[7] % 2 == 0 ? width - 1 : data[7] % 48);
  const std::vector<uint8_t> blocks(data + 8, data + size);

  // The destination is exactly destinationWidth x height pixels.
  std::vector<uint8_t> pixels(static_cast<size_t>(destinationWidth) * height * 4);
  const bool decoded = DecompressTextureImage(format, width, height, blocks.data(), blocks.size(), destinationWidth,
                                              height, pixels.data());
  if (decoded) FUZZ_CHECK(blocks.size() >= static_cast<size_t>(IsPVRTCFormat(format) ? 32 : CalculateImageSize(width, height, format)));

  const DecompressedRegion region = DecompressRegion(blocks.data(), blocks.size(), width, height, format, x, y, w, h);
  if (region.pixels != nullptr) {
    if (region.blockSide == 0) {
      FUZZ_CHECK(region.width == width && region.height == height);
    } else {
      FUZZ_CHECK(region.width % region.blockSide == 0 && region.height % region.blockSide == 0);
      FUZZ_CHECK(region.width >= w && region.height >= h);
    }
    // The whole buffer is there to read.
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < static_cast<size_t>(region.width) * region.height * 4; ++i) sum = sum + region.pixels[i];
    FreeWithLabel(region.pixels, kMemTempAlloc);
  }
  return 0;
}
