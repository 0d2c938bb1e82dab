// The blitter over random formats, sizes and modes: the source and destination are views over buffers of
// exactly their rows, with random row padding, so that a read or write outside either is seen. Also the
// offset blit, the clear and the mip generation of the same pixels.
#include <cstdint>
#include <cstring>
#include <vector>

#include "EngineSetup.h"
#include "Runtime/GfxDevice/TextureFormats/ImageBlit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  static constexpr int kFormats[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 1000, 10, 48};
  constexpr size_t kCount = sizeof(kFormats) / sizeof(kFormats[0]);
  const int sf = kFormats[data[0] % kCount], df = kFormats[data[1] % kCount];
  const int sw = 1 + data[2] % 24, sh = 1 + data[3] % 24, dw = 1 + data[4] % 24, dh = 1 + data[5] % 24;
  const unsigned mode = data[6] % 5;
  const int spad = data[7] % 5, dpad = data[8] % 5;
  const uint8_t flags = data[9];
  data += 10, size -= 10;

  const int sbpp = GetTextureFormatBytesPerPixel(sf), dbpp = GetTextureFormatBytesPerPixel(df);
  const int srow = sw * sbpp + spad, drow = dw * dbpp + dpad;
  std::vector<uint8_t> source(static_cast<size_t>(srow) * (sh - 1) + static_cast<size_t>(sw) * sbpp + 1);
  std::vector<uint8_t> destination(static_cast<size_t>(drow) * (dh - 1) + static_cast<size_t>(dw) * dbpp + 1);
  source.pop_back(), destination.pop_back();  // exactly the last row's pixels, nothing behind them
  for (size_t i = 0; i < source.size(); ++i) source[i] = size == 0 ? 0 : data[i % size];
  ImageReference from(sw, sh, srow, sf, source.data());
  ImageReference to(dw, dh, drow, df, destination.data());

  BlitImage(to, from, mode);
  BlitImageAt(to, static_cast<int8_t>(flags) / 4, static_cast<int8_t>(flags ^ 0x5A) / 4, from);
  const uint8_t color[4] = {flags, static_cast<uint8_t>(flags * 3), static_cast<uint8_t>(flags * 7), 0x80};
  ClearImage(to, color, flags & 3);
  if ((flags & 4) != 0 && sbpp > 0 && !IsCompressedTextureFormat(sf)) {
    // A packed chain of the source's format and size, levels after level 0 filled by the generator.
    const int32_t chain = CalculateCompleteImageSize(sw, sh, sf);
    std::vector<uint8_t> mips(static_cast<size_t>(chain));
    std::memcpy(mips.data(), source.data(), std::min(mips.size(), source.size()));
    GenerateMipMaps(mips.data(), sw, sh, 1, sf);
  }
  return 0;
}
