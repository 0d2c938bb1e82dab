#include "Runtime/Textures/ImageLoad.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Textures/ImageCoding.h"

namespace {

constexpr int kFallbackSide = 8;
constexpr size_t kFallbackBytes = kFallbackSide * kFallbackSide * 3;

// The red pixels of each row of the question mark, bottom row first, one bit per column.
constexpr uint8_t kFallbackRedColumns[kFallbackSide] = {
    0x18,  // 3, 4: the dot
    0x18,
    0x00,
    0x18,  // 3, 4
    0x30,  // 4, 5
    0x66,  // 1, 2, 5, 6
    0x66,
    0x3C,  // 2, 3, 4, 5: the top of the curve
};

constexpr std::array<uint8_t, kFallbackBytes> MakeFallback() {
  std::array<uint8_t, kFallbackBytes> pixels{};
  for (int row = 0; row < kFallbackSide; ++row)
    for (int column = 0; column < kFallbackSide; ++column) {
      const bool red = (kFallbackRedColumns[row] >> column & 1) != 0;
      uint8_t* pixel = &pixels[static_cast<size_t>((row * kFallbackSide + column) * 3)];
      pixel[0] = 255;
      pixel[1] = red ? 0 : 255;
      pixel[2] = red ? 0 : 255;
    }
  return pixels;
}
constexpr std::array<uint8_t, kFallbackBytes> kFallbackPixels = MakeFallback();

bool IsDXTFormat(int format) {
  return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// What one load has made that its exits must tidy: a store made without pre-filling that nothing has
// written yet (it is zeroed before anyone can read it), and the buffer of the kept-compressed path.
struct LoadState {
  bool storeUnwritten = false;
  uint8_t* temporary = nullptr;
};

void ZeroStoreFrom(ImageLoadTarget& texture, size_t from) {
  size_t bytes = 0;
  uint8_t* store = texture.GetWritableImageData(&bytes);
  if (store != nullptr && from < bytes) std::memset(store + from, 0, bytes - from);
}

// Bytes of a whole RGBA32 mip chain (or of level 0 alone), or 0 past the decode limit.
uint64_t TemporaryChainBytes(int width, int height, bool mipChain) {
  uint64_t total = 0;
  for (int level = 0;; ++level) {
    const uint64_t w = std::max(1, width >> level), h = std::max(1, height >> level);
    total += w * h * 4;
    if (total > kMaxDecodedImageBytes) return 0;
    if (!mipChain || (w == 1 && h == 1)) return total;
  }
}

template <class Decoder>
bool TryLoad(ImageLoadTarget& texture, const uint8_t* data, size_t size, int decodeFormat, bool keepCompressed,
             LoadState& state) {
  Decoder decoder;
  SetSourceMemory(decoder, data, size);
  if (decoder.HasError()) return false;
  const int width = decoder.GetWidth(), height = decoder.GetHeight();
  const int textureFormat = keepCompressed ? kTexFormatDXT5 : decodeFormat;
  const bool mipChain = texture.HasMipMap();
  const int flags = (mipChain ? ImageLoadTarget::kCreateMipChain : 0) | ImageLoadTarget::kCreateNotPrefilled;
  const bool sameSize = texture.GetDataWidth() == width && texture.GetDataHeight() == height;
  if (!sameSize || texture.GetTextureFormat() != textureFormat) {
    if (!texture.InitTexture(width, height, textureFormat, flags)) return false;
    state.storeUnwritten = true;
  }

  if (keepCompressed) {
    const uint64_t bytes = TemporaryChainBytes(width, height, mipChain);
    if (bytes == 0) return false;
    state.temporary = static_cast<uint8_t*>(
        NewWithLabel(static_cast<size_t>(bytes), kMemTempAlloc, 16, __FILE__, __LINE__));
    decoder.Decode(state.temporary, width * 4, kImageDecodeFlipVertically, kTexFormatRGBA32);
    return !decoder.HasError();
  }

  size_t storeBytes = 0;
  uint8_t* store = texture.GetWritableImageData(&storeBytes);
  const size_t rowBytes = static_cast<size_t>(GetTextureFormatRowBytes(width, textureFormat));
  const size_t levelBytes = rowBytes * static_cast<size_t>(height);
  if (store == nullptr || storeBytes < levelBytes) return false;
  decoder.Decode(store, static_cast<int>(rowBytes), kImageDecodeFlipVertically, textureFormat);
  if (decoder.HasError()) return false;
  if (state.storeUnwritten) {
    // Level 0 is written; the rest of a fresh chain is not until the mip maps are rebuilt.
    ZeroStoreFrom(texture, levelBytes);
    state.storeUnwritten = false;
  }
  return true;
}

void FreeTemporary(LoadState& state) {
  if (state.temporary != nullptr) FreeWithLabel(state.temporary, kMemTempAlloc);
  state.temporary = nullptr;
}

}  // namespace

const uint8_t* GetImageLoadFallbackPixels() { return kFallbackPixels.data(); }

bool LoadImage(ImageLoadTarget& texture, const uint8_t* data, size_t size, bool keepCompressed, bool markNonReadable) {
  keepCompressed = keepCompressed && GetGraphicsCaps().hasS3TC;
  LoadState state;
  bool decoded = false;
  if (data != nullptr && size > 0) {
    // The first byte decides; a failed JPEG is not given to the PNG decoder.
    if (data[0] == 0xFF)
      decoded = TryLoad<JpegDecoder>(texture, data, size, kTexFormatRGB24, keepCompressed, state);
    else if (data[0] == 0x89)
      decoded = TryLoad<PngDecoder>(texture, data, size, kTexFormatARGB32, keepCompressed, state);
  }

  if (!decoded) {
    if (!texture.InitTexture(kFallbackSide, kFallbackSide, kTexFormatRGB24, 0)) {
      if (state.storeUnwritten) ZeroStoreFrom(texture, 0);
      FreeTemporary(state);
      return false;
    }
    state.storeUnwritten = false;
    size_t bytes = 0;
    uint8_t* store = texture.GetWritableImageData(&bytes);
    if (store != nullptr && bytes >= kFallbackBytes) std::memcpy(store, kFallbackPixels.data(), kFallbackBytes);
  }

  if (IsDXTFormat(texture.GetTextureFormat())) {
    // The decoded pixels stay in the temporary buffer: nothing compresses them into the texture.
    if (state.storeUnwritten) ZeroStoreFrom(texture, 0);
    FreeTemporary(state);
    return false;
  }
  FreeTemporary(state);
  if (markNonReadable) texture.MarkNonReadable();
  texture.UpdateImageData();
  // The question mark is kept, but the load did not do what was asked.
  return decoded;
}
