// PNG and JPEG bytes loaded into a texture, the way scripts and downloads hand them over: once into a
// texture without mip maps, once into one with a chain that already has the header's size. The texture
// stands in for a 2D texture: its store is exactly as large as asked and not pre-filled, and it refuses
// sides beyond the 2D texture's limit as that does. Whatever the bytes, the load ends with a decoded
// picture or the 8x8 question mark, and no store keeps bytes nobody wrote.
#include <cstdint>
#include <cstring>
#include <memory>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Textures/ImageCoding.h"
#include "Runtime/Textures/ImageLoad.h"

namespace {

constexpr int kMaxSide = 16384;
constexpr uint8_t kUnwritten = 0xAB;

class FuzzTexture : public ImageLoadTarget {
 public:
  explicit FuzzTexture(bool mipMap) : m_MipMap(mipMap) {}
  int GetTextureFormat() const override { return m_Format; }
  bool HasMipMap() const override { return m_MipMap; }
  int GetDataWidth() const override { return m_Width; }
  int GetDataHeight() const override { return m_Height; }
  bool InitTexture(int width, int height, int format, int flags) override {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
    const int levels = (flags & kCreateMipChain) != 0 ? CalculateMipMapCount3D(width, height, 1) : 1;
    const int32_t bytes = CalculateImageMipMapsSize(width, height, format, levels);
    FUZZ_CHECK(bytes > 0);
    m_Bytes = static_cast<size_t>(bytes);
    m_Store.reset(new uint8_t[m_Bytes]);
    // Small stores get a marker where the allocator's leftovers would be, so that reads of bytes nobody
    // wrote are seen; large ones stay untouched (their pages are never made resident).
    const bool prefilled = (flags & kCreateNotPrefilled) == 0;
    if (prefilled || m_Bytes <= (1u << 20)) std::memset(m_Store.get(), prefilled ? 0xCD : kUnwritten, m_Bytes);
    m_Width = width, m_Height = height, m_Format = format;
    return true;
  }
  uint8_t* GetWritableImageData(size_t* bytes) override {
    *bytes = m_Bytes;
    return m_Store.get();
  }
  void MarkNonReadable() override {}
  void UpdateImageData() override { ++m_Updates; }

  // Whether the levels after the first (which the decoder writes) keep bytes nobody wrote.
  bool ChainHoldsUnwrittenBytes() const {
    if (m_Bytes > (1u << 20)) return false;
    const size_t level0 = static_cast<size_t>(CalculateImageSize(m_Width, m_Height, m_Format));
    return level0 < m_Bytes && std::memchr(m_Store.get() + level0, kUnwritten, m_Bytes - level0) != nullptr;
  }

  int m_Format = kTexFormatARGB32;
  int m_Width = 0, m_Height = 0;
  int m_Updates = 0;

 private:
  bool m_MipMap;
  std::unique_ptr<uint8_t[]> m_Store;
  size_t m_Bytes = 0;
};

void LoadInto(FuzzTexture& texture, const uint8_t* data, size_t size) {
  const bool loaded = LoadImage(texture, data, size, false, false);
  FUZZ_CHECK(texture.m_Updates == 1);
  if (!loaded) {
    FUZZ_CHECK(texture.m_Width == 8 && texture.m_Height == 8 && texture.m_Format == kTexFormatRGB24);
    size_t bytes = 0;
    FUZZ_CHECK(std::memcmp(texture.GetWritableImageData(&bytes), GetImageLoadFallbackPixels(), 192) == 0);
  } else {
    FUZZ_CHECK(texture.m_Format == (data[0] == 0xFF ? kTexFormatRGB24 : kTexFormatARGB32));
  }
  FUZZ_CHECK(!texture.ChainHoldsUnwrittenBytes());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bytes live in a buffer of exactly their size, so that a read past them is seen.
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(bytes.get(), data, size);

  FuzzTexture plain(false);
  LoadInto(plain, bytes.get(), size);

  // A texture with a mip chain that already has the declared size (and another format) is made again.
  PngDecoder png;
  JpegDecoder jpeg;
  ImageDecoder& header = size != 0 && data[0] == 0xFF ? static_cast<ImageDecoder&>(jpeg) : png;
  SetSourceMemory(header, bytes.get(), size);
  if (!header.HasError() && header.GetWidth() <= 256 && header.GetHeight() <= 256) {
    FuzzTexture chained(true);
    FUZZ_CHECK(chained.InitTexture(header.GetWidth(), header.GetHeight(), kTexFormatRGBA32, ImageLoadTarget::kCreateMipChain));
    chained.m_Updates = 0;
    LoadInto(chained, bytes.get(), size);
  }
  return 0;
}
