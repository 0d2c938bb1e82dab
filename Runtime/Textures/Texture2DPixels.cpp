// The pixel operations of Texture2D: single pixels, rectangles, bilinear samples, 32-bit copies of a
// level, the copy from the current render target, PNG and JPEG encoding, resizing, image extraction, and
// the adapter through which image files load into the texture. They work on the CPU store only; the
// caller's Apply sends changes to the device.
#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureFormats/ImageBlit.h"
#include "Runtime/GfxDevice/TextureFormats/TextureDecompression.h"
#include "Runtime/Textures/ImageCoding.h"
#include "Runtime/Textures/ImageLoad.h"
#include "Runtime/Textures/PixelAccess.h"
#include "Runtime/Textures/Texture2D.h"

namespace {

constexpr const char* kUnsupportedFormatMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
constexpr const char* kNotReadableMessage =
    "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
    "readable in the Texture Import Settings.";

// The text arrives already formatted; instanceID ties the log entry to the texture it concerns.
void LogError(const EngineString& message, int instanceID) {
  ORVEX_LOG_ERROR_OBJECT(message.c_str(), instanceID);
}

// Where level mip of image starts in a store and its sides.
struct LevelView {
  // Both pointers stay null when the level does not lie wholly inside the store, so callers test
  // one of them before touching pixels. The sides and byte count are filled in either way.
  const uint8_t* data = nullptr;
  uint8_t* writable = nullptr;
  int width = 0;
  int height = 0;
  size_t bytes = 0;
};

// The images of a store lie one after another, each with its own full mip chain, so the offset is
// whole images first and then the levels before mip. Sides halve per level and stop at 1: a 64x32
// store gives 8x4 at mip 3 and 1x1 at mip 6, where 32 >> 6 would be 0. The caller must have
// checked image and mip, since a negative value is not caught here.
LevelView LevelOf(SharedTextureData& store, int image, int mip) {
  LevelView view;
  const int format = store.GetFormat();
  const size_t offset = static_cast<size_t>(store.GetImageSize()) * image +
                        static_cast<size_t>(CalculateMipMapOffset(store.GetWidth(), store.GetHeight(), format, mip));
  view.width = std::max(1, store.GetWidth() >> mip);
  view.height = std::max(1, store.GetHeight() >> mip);
  view.bytes = static_cast<size_t>(CalculateImageSize(view.width, view.height, format));
  // A store shorter than its sides and format imply must not hand out a pointer past its end.
  if (offset + view.bytes <= store.GetData().size()) {
    view.writable = store.GetData().data() + offset;
    view.data = view.writable;
  }
  return view;
}

// The ImageLoadTarget of a 2D texture: a load re-creates its store with one image.
class Texture2DLoadTarget final : public ImageLoadTarget {
 public:
  explicit Texture2DLoadTarget(Texture2D& texture) : m_Texture(texture) {}
  int GetTextureFormat() const override { return m_Texture.GetCurrentFormat(); }
  bool HasMipMap() const override { return m_Texture.HasMipMap(); }
  int GetDataWidth() const override { return m_Texture.GetDataWidth(); }
  int GetDataHeight() const override { return m_Texture.GetDataHeight(); }
  bool InitTexture(int width, int height, int format, int creationFlags) override {
    return m_Texture.InitTexture(width, height, format, static_cast<uint32_t>(creationFlags), 1, -1, nullptr);
  }
  // Unsharing comes before the store is fetched, so the pointer belongs to the store the texture
  // holds afterwards. The size reported covers the whole store, not just the first level, and
  // bytes may be null.
  uint8_t* GetWritableImageData(size_t* bytes) override {
    m_Texture.UnshareData();
    SharedTextureData* store = m_Texture.GetTexData();
    if (store == nullptr || store->GetData().empty()) {
      if (bytes != nullptr) *bytes = 0;
      return nullptr;
    }
    if (bytes != nullptr) *bytes = store->GetData().size();
    return store->GetData().data();
  }
  void MarkNonReadable() override { m_Texture.MarkNonReadable(); }
  void UpdateImageData() override { m_Texture.UpdateImageData(); }

 private:
  Texture2D& m_Texture;
};

}  // namespace

// Of flags only the bit with value 2 counts: 2 and 3 switch the option on, 0 and 1 leave it off.
// The adapter holds a plain reference to the texture and lives just for this call.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, int flags, bool markNonReadable) {
  Texture2DLoadTarget target(texture);
  return LoadImage(target, data, size, (flags & 2) != 0, markNonReadable);
}

// The store's own format wins over the one recorded in the texture. With no store, a recorded -1
// stands for "none chosen" and reads as ARGB32.
int Texture2D::GetCurrentFormat() const {
  if (m_TexData != nullptr) return m_TexData->GetFormat();
  return m_TextureFormat == -1 ? kTexFormatARGB32 : m_TextureFormat;
}

// A true result promises a non-null m_TexData with non-zero sides, which is why callers
// dereference it straight afterwards. On failure the message separates three cases: a store with a
// zero side, a readable texture without a store, and one whose pixels are not kept for scripts.
bool Texture2D::CheckHasPixelData() const {
  if (m_TexData != nullptr && m_TexData->GetWidth() != 0 && m_TexData->GetHeight() != 0) return true;
  EngineString message;
  if (m_TexData != nullptr)
    message = FormatString("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_TexData->GetWidth(),
                           m_TexData->GetHeight());
  else if (m_IsReadable)
    message = FormatString("Texture '%s' has no data", GetName());
  else
    message = FormatString(kNotReadableMessage, GetName());
  LogMessageOnce(message, kLogModeError, GetInstanceID());
  return false;
}

// operation is the name of the calling method as it should appear in the log.
bool Texture2D::CheckImageIndex(int image, const char* operation) const {
  if (image >= 0 && image < GetImageCount()) return true;
  LogError(FormatString("%s called on an undefined image (valid values are 0 - %d", operation, GetImageCount() - 1),
           GetInstanceID());
  return false;
}

bool Texture2D::CheckMipLevel(int mip) const {
  if (mip >= 0 && mip < GetMipmapCount()) return true;
  ORVEX_LOG_ERROR_OBJECT("Invalid mip level", GetInstanceID());
  return false;
}

// UnshareData has to run before the reference is taken, because the reference points into the
// store that m_TexData names at that moment. False means there is no store, or the level cannot be
// viewed as a plain image, as callers assume for compressed formats.
bool Texture2D::GetWriteImageReference(ImageReference& image, int imageIndex, int mip) {
  if (m_TexData == nullptr) return false;
  UnshareData();
  return m_TexData->GetImageReference(image, imageIndex, mip);
}

// Writes to level 0 only, so smaller levels keep their old content until they are rebuilt. The
// wrap mode is handed on to settle coordinates outside the image.
void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& color) {
  if (!CheckHasPixelData()) return;
  if (!CheckImageIndex(image, "SetPixel")) return;
  ImageReference reference;
  if (!GetWriteImageReference(reference, image, 0)) {
    ORVEX_LOG_ERROR_OBJECT(IsCompressedTextureFormat(GetCurrentFormat()) ? kUnsupportedFormatMessage
                                                                         : "Unable to retrieve image reference",
                           GetInstanceID());
    return;
  }
  SetImagePixel(reference, x, y, m_TextureSettings.m_WrapMode == kTexWrapClamp, color);
}

// An empty rectangle returns before the checks and so logs nothing, even on a texture without
// data. The free function is called with a leading :: because the member of the same name would
// hide it.
void Texture2D::SetPixels(int x, int y, int width, int height, size_t colorCount, const ColorRGBAf* colors, int mip,
                          int image) {
  if (width == 0 || height == 0) return;
  if (!CheckHasPixelData()) return;
  if (!CheckMipLevel(mip)) return;
  if (!CheckImageIndex(image, "SetPixels")) return;
  // This must precede LevelOf, whose pointers go into the current store.
  UnshareData();
  const LevelView level = LevelOf(*m_TexData, image, mip);
  if (level.writable == nullptr) return;
  ::SetPixels(level.writable, level.width, level.height, m_TexData->GetFormat(), x, y, width, height, colorCount,
              colors);
}

// Samples level 0 only. White is the answer whenever the texture or the image index cannot be
// used, so a caller cannot tell failure from a white texel except by the log.
ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v) const {
  const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
  if (!CheckHasPixelData()) return white;
  if (!CheckImageIndex(image, "GetPixelBilinear")) return white;
  const LevelView level = LevelOf(*m_TexData, image, 0);
  if (level.data == nullptr) return white;
  return ::GetPixelBilinear(level.data, level.width, level.height, m_TexData->GetFormat(),
                            m_TextureSettings.m_WrapMode == kTexWrapClamp, u, v);
}

// An empty rectangle counts as success and leaves out untouched. The checks run left to right and
// stop at the first failure, so one call logs at most one of them and m_TexData is known to exist
// below.
bool Texture2D::GetPixels(int x, int y, int width, int height, int mip, ColorRGBAf* out, int image) const {
  if (width == 0 || height == 0) return true;
  if (!CheckHasPixelData() || !CheckMipLevel(mip) || !CheckImageIndex(image, "GetPixels")) return false;
  const LevelView level = LevelOf(*m_TexData, image, mip);
  if (level.data == nullptr) return false;
  return ::GetPixels(level.data, level.width, level.height, m_TexData->GetFormat(), x, y, width, height, out);
}

// Follows the same steps as GetPixels but delivers 8-bit colours. Being a read, it uses the store
// as it is, without unsharing.
bool Texture2D::GetPixels32Rect(int x, int y, int width, int height, int mip, ColorRGBA32* out, int image) const {
  if (width == 0 || height == 0) return true;
  if (!CheckHasPixelData() || !CheckMipLevel(mip) || !CheckImageIndex(image, "GetPixels")) return false;
  const LevelView level = LevelOf(*m_TexData, image, mip);
  if (level.data == nullptr) return false;
  return ::GetPixels32(level.data, level.width, level.height, m_TexData->GetFormat(), x, y, width, height, out);
}

// Works on image 0 and has two routes: a level that can be viewed as a plain image is blitted into
// out, and a compressed one is decoded. capacity counts pixels, not bytes.
bool Texture2D::GetPixels32(int mip, ColorRGBA32* out, int capacity) const {
  if (m_TexData == nullptr) return false;
  const int storeWidth = m_TexData->GetWidth(), storeHeight = m_TexData->GetHeight();
  if (storeWidth == 0 || storeHeight == 0) {
    ORVEX_LOG_ERROR(FormatString("GetPixels32 called on a degenerate image (dimensions %dx%d)", storeWidth, storeHeight)
                        .c_str());
    return false;
  }
  // Logs and returns true when out cannot hold the level. The product is taken in 64 bits, since
  // 65536 x 65536 would overflow an int and could let a small buffer pass.
  auto tooSmall = [&](int width, int height) {
    if (static_cast<int64_t>(capacity) >= static_cast<int64_t>(width) * height) return false;
    ORVEX_LOG_ERROR(FormatString("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                                 capacity, width, height)
                        .c_str());
    return true;
  };
  const int format = m_TexData->GetFormat();
  ImageReference level;
  if (mip >= 0 && mip < m_TexData->GetMipCount() && m_TexData->GetImageReference(level, 0, mip)) {
    if (tooSmall(level.GetWidth(), level.GetHeight())) return false;
    // Wraps the caller's buffer as an RGBA32 image with tightly packed rows, so the blit converts
    // and writes straight into it.
    ImageReference target(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32, out);
    BlitImage(target, level, kBlitModeCopy);
    return true;
  }
  if (!IsCompressedTextureFormat(format) || mip < 0 || mip >= m_TexData->GetMipCount()) return false;
  const int minimum = std::max(1, GetTextureFormatMinimumSize(format));
  // Sides never drop below the format's minimum. With a minimum of 4, mip 3 of a 16x16 store is
  // 2x2 but is delivered as 4x4, so the caller must supply 16 pixels, not 4.
  const int width = std::max(storeWidth >> mip, minimum), height = std::max(storeHeight >> mip, minimum);
  if (tooSmall(width, height)) return false;
  const LevelView source = LevelOf(*m_TexData, 0, mip);
  if (source.data == nullptr) return false;
  // Whole blocks in both directions let the decoder write directly into out.
  if (width % minimum == 0 && height % minimum == 0) {
    DecompressTextureImage(format, width, height, source.data, source.bytes, width, height,
                           reinterpret_cast<uint8_t*>(out));
    return true;
  }
  // Otherwise the decoder needs room for complete blocks: with a minimum of 4, a width of 10
  // becomes (10 + 3) / 4 * 4 = 12. Decoding into out at that size would overrun it.
  const int paddedWidth = (width + minimum - 1) / minimum * minimum;
  const int paddedHeight = (height + minimum - 1) / minimum * minimum;
  Image decoded(paddedWidth, paddedHeight, kTexFormatRGBA32);
  std::memset(decoded.GetImageData(), 0, static_cast<size_t>(paddedWidth) * paddedHeight * 4);
  DecompressTextureImage(format, width, height, source.data, source.bytes, paddedWidth, paddedHeight,
                         decoded.GetImageData());
  ImageReference target(width, height, width * 4, kTexFormatRGBA32, out);
  // Drops the padding. The padded rows are longer than those of out, so the pixels cannot be moved
  // as one block.
  BlitImage(target, decoded.ClipImage(0, 0, width, height), kBlitModeCopy);
  return true;
}

// Copies level mip of image 0 only if pixelCount matches exactly: a 64x32 level needs 2048. Any
// mismatch leaves out untouched without a log entry. It is not const because it goes through
// GetWriteImageReference, which unshares the store.
void Texture2D::GetPixels32Exact(int mip, ColorRGBA32* out, int pixelCount) {
  ImageReference level;
  if (!GetWriteImageReference(level, 0, mip)) return;
  if (static_cast<int64_t>(pixelCount) != static_cast<int64_t>(level.GetWidth()) * level.GetHeight()) return;
  ImageReference target(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32, out);
  BlitImage(target, level, kBlitModeCopy);
}

void Texture2D::ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, int flags) {
  const int dataWidth = GetDataWidth(), dataHeight = GetDataHeight();
  // Only the destination corner has to lie inside the texture; a rectangle that runs over the far
  // edges is trimmed further down.
  if (destX < 0 || destY < 0 || destX >= dataWidth || destY >= dataHeight) {
    ORVEX_LOG_ERROR_OBJECT("Trying to read pixels out of bounds", GetInstanceID());
    return;
  }
  if (width < 0 || height < 0) {
    ORVEX_LOG_ERROR_OBJECT("Negative read pixels rectangle width|height", GetInstanceID());
    return;
  }
  if (!HasGfxDevice()) return;
  GfxDevice& device = GetGfxDevice();
  // This logs but does not return; the read still goes ahead.
  if (!device.IsInsideFrame()) {
    const RenderSurfaceBase* surface = device.GetActiveRenderColorSurface(0);
    if (surface != nullptr && surface->backBuffer != 0)
      ORVEX_LOG_ERROR_OBJECT("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.",
                             GetInstanceID());
  }
  if (image < 0 || image >= GetImageCount()) {
    LogError(FormatString("ReadPixels called on undefined image %d (valid values are 0 - %d", image, GetImageCount() - 1),
             GetInstanceID());
    return;
  }
  const int format = GetCurrentFormat();
  const int renderer = device.GetRenderer();
  // Alpha8 is accepted on these three renderers only; the other formats in the test below pass on
  // every renderer.
  const bool alphaAccepted = format == kTexFormatAlpha8 && (renderer == 8 || renderer == 11 || renderer == 16);
  if (format != kTexFormatRGB24 && format != kTexFormatARGB32 && format != kTexFormatARGBFloat &&
      format != kTexFormatRGBAHalf && format != kTexFormatRGBAFloat && !alphaAccepted) {
    ORVEX_LOG_ERROR_OBJECT("Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat or RGBAHalf",
                           GetInstanceID());
    return;
  }
  ImageReference target;
  if (!GetWriteImageReference(target, image, 0)) {
    ORVEX_LOG_ERROR_OBJECT("Unable to retrieve image reference", GetInstanceID());
    return;
  }
  // Trims the part left of or below the source origin: x = -10 with width 100 becomes x = 0 with
  // width 90, while destX stays put.
  if (x < 0) width += x, x = 0;
  if (y < 0) height += y, y = 0;
  // Trims at the far edges of the texture: destX = 200 and width 100 in a 256 wide texture leave
  // 56. Both trims can use up the rectangle, hence the test for an empty one before the device is
  // asked.
  if (destX + width > dataWidth) width = dataWidth - destX;
  if (destY + height > dataHeight) height = dataHeight - destY;
  if (width <= 0 || height <= 0) return;
  device.ReadbackImage(target, x, y, width, height, destX, destY);
  // Flips just the rectangle that was read, not the rest of the image. It comes before the mip
  // rebuild so that smaller levels are made from the final pixels.
  if ((flags & kReadPixelsFlip) != 0) target.ClipImage(destX, destY, width, height).FlipImageY();
  if ((flags & kReadPixelsRecalculateMipMaps) != 0 && HasMipMap()) RebuildMipMap();
}

// Encodes level 0 of image 0 for both file types; quality matters for JPG alone. Compressed
// formats are turned away first so that they get their own message.
bool Texture2D::EncodeTo(dynamic_array<uint8_t>& output, bool jpg, int quality) {
  if (IsCompressedTextureFormat(GetCurrentFormat())) {
    ORVEX_LOG_ERROR_OBJECT(kUnsupportedFormatMessage, GetInstanceID());
    return false;
  }
  ImageReference image;
  if (!GetWriteImageReference(image, 0, 0)) {
    ORVEX_LOG_ERROR_OBJECT("Unable to retrieve image reference", GetInstanceID());
    return false;
  }
  const bool encoded = jpg ? ::EncodeToJPG(image, output, quality) : ::EncodeToPNG(image, output);
  if (!encoded) LogError(FormatString("Failed to encode to %s", jpg ? "JPG" : "PNG"), GetInstanceID());
  return encoded;
}

bool Texture2D::EncodeToPNG(dynamic_array<uint8_t>& output) { return EncodeTo(output, false, 0); }

bool Texture2D::EncodeToJPG(dynamic_array<uint8_t>& output, int quality) { return EncodeTo(output, true, quality); }

// Sets up a new store with one image through InitTexture; nothing here carries the old pixels
// over. The caller has to fill the texture again.
bool Texture2D::Resize(int width, int height, int format, bool mipChain) {
  if (!m_IsReadable) {
    ORVEX_LOG_ERROR_OBJECT("Texture is not readable.", GetInstanceID());
    return false;
  }
  if (IsCompressedTextureFormat(format)) {
    ORVEX_LOG_ERROR_OBJECT("Can't resize to a compressed texture format", GetInstanceID());
    return false;
  }
  return InitTexture(width, height, format, mipChain ? uint32_t{kTexture2DMipChain} : 0u, 1, -1, nullptr);
}

bool Texture2D::ExtractImage(ImageReference& destination, unsigned blitMode, bool useBestMip, int imageIndex) const {
  if (m_TexData == nullptr) {
    ORVEX_LOG_ERROR_OBJECT("Texture is not accessible.", GetInstanceID());
    return false;
  }
  SharedTextureData& store = *m_TexData;
  int mip = 0;
  // The best level is worked out from the sides alone, so it is capped at the last level the store
  // really has. A store without a chain thus stays at level 0.
  if (useBestMip)
    mip = std::min(CalculateBestSourceMip(store.GetWidth(), store.GetHeight(), destination.GetWidth(),
                                          destination.GetHeight()),
                   store.GetMipCount() - 1);
  const int format = store.GetFormat();
  // Declared out here because source may point into its pixels until the blits at the end are
  // done.
  Image decoded;
  ImageReference source;
  if (IsCompressedTextureFormat(format)) {
    const LevelView level = LevelOf(store, imageIndex, mip);
    if (level.data == nullptr) return false;
    // Rounds up to whole 4x4 blocks for the decoder, so a 2x2 level is decoded as 4x4 and a width
    // of 10 as 12. The clip below hides the extra pixels again.
    const int paddedWidth = (level.width + 3) / 4 * 4, paddedHeight = (level.height + 3) / 4 * 4;
    decoded.Reformat(paddedWidth, paddedHeight, kTexFormatRGBA32);
    if (!DecompressTextureImage(format, level.width, level.height, level.data, level.bytes, paddedWidth, paddedHeight,
                                decoded.GetImageData()))
      return false;
    source = decoded.ClipImage(0, 0, level.width, level.height);
  } else if (!store.GetImageReference(source, imageIndex, mip)) {
    return false;
  }
  // Mode 0 asks for no scaling: a 64x64 source lands unscaled in a 100x100 destination, and
  // PadImageEdges gets the covered 64x64 area to treat the rest.
  if (blitMode != 0) {
    BlitImage(destination, source, blitMode);
  } else {
    BlitImage(destination, source, kBlitModeCopy);
    PadImageEdges(destination, std::min(source.GetWidth(), destination.GetWidth()),
                  std::min(source.GetHeight(), destination.GetHeight()));
  }
  return true;
}
