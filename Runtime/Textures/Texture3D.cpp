/*
 * Keeps the pixels of a volume texture in one CPU buffer, mip levels back to back from the
 * largest, and uploads that buffer as a whole. InitTexture checks the request and allocates,
 * SetPixels writes into one level, and Apply optionally rebuilds the smaller levels before it
 * uploads. m_Uploaded records whether a device texture exists, which decides both how an upload is
 * flagged and whether there is anything to delete. Since a loaded buffer may not match the stated
 * sides, pixel writes and mip rebuilds first ask LevelsFit.
 */
#include "Runtime/Textures/Texture3D.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormats/ImageBlit.h"
#include "Runtime/Textures/PixelAccess.h"

namespace {

constexpr int kMaxTexture3DSide = 2048;
constexpr int kUploadFlagReplace = 2;
// A chain never has more levels than the bits of a side.
constexpr int kMaxLevels = 32;

// A power of two shares no bit with its predecessor: 8 & 7 is 0, while 6 & 5 is 4. Zero and
// negative values are refused first.
bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

bool CanUpload() { return HasGfxDevice() && GetGraphicsCaps().supports3DTextures; }

}  // namespace

// Adds up the levels in 64 bits: 4x4x4 with 4 bytes per pixel and 3 levels is 256 + 32 + 4 = 292.
// Passing a level's index as mipCount gives that level's offset, here 256 for level 1. The cap on
// levels keeps the shifts below the width of an int.
uint64_t CalculateTexture3DSize(int mipCount, int width, int height, int depth, int format) {
  const uint64_t bpp = static_cast<uint64_t>(GetTextureFormatBytesPerPixel(format));
  uint64_t total = 0;
  for (int i = 0; i < std::min(mipCount, kMaxLevels); ++i) {
    const uint64_t w = std::max(1, width >> i), h = std::max(1, height >> i), d = std::max(1, depth >> i);
    total += bpp * w * h * d;
  }
  return total;
}

Texture3D::Texture3D(MemLabel label, CreationMode mode) : Texture(label, mode) {}

Texture3D::~Texture3D() {
  FreeBuffer();
  DeleteDeviceTexture();
}

void Texture3D::ReleaseBeforeDestroy() {
  DeleteDeviceTexture();
  Super::ReleaseBeforeDestroy();
}

void Texture3D::Reset() {
  Super::Reset();
  m_TextureSettings.Reset();
}

void Texture3D::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // A texture a script has just created has no pixels worth sending yet.
  if ((mode & ~4) != 0 || m_Data != nullptr) UploadTexture(false);
}

void Texture3D::FreeBuffer() {
  if (m_Data != nullptr) FreeWithLabel(m_Data, kMemTexture);
  m_Data = nullptr;
}

// Allocates one pixel more than bytes, but m_DataSize leaves the extra out: 292 bytes at 4 per
// pixel allocate 296. m_Format must already hold the new format. The device texture goes too, so
// the next upload creates it afresh.
void Texture3D::ReplaceBuffer(uint32_t bytes, bool fill) {
  const size_t size = static_cast<size_t>(bytes) + static_cast<size_t>(GetTextureFormatBytesPerPixel(m_Format));
  uint8_t* buffer = static_cast<uint8_t*>(NewWithLabel(size, kMemTexture, 32, __FILE__, __LINE__));
  if (fill) std::memset(buffer, 0xCD, size);
  FreeBuffer();
  DeleteDeviceTexture();
  m_Data = buffer;
  m_DataSize = bytes;
}

// The sides are tested before the sum because the size calculation would raise a zero side to 1.
bool Texture3D::LevelsFit(int levels) const {
  return m_Data != nullptr && m_Width > 0 && m_Height > 0 && m_Depth > 0 && levels <= kMaxLevels &&
         CalculateTexture3DSize(levels, m_Width, m_Height, m_Depth, m_Format) <= m_DataSize;
}

// A texture that fails to initialise is destroyed here, so the caller gets either a usable object
// or null.
Texture3D* Texture3D::CreateForScript(int width, int height, int depth, int format, bool mipmap) {
  Texture3D* texture =
      static_cast<Texture3D*>(ProduceObject(kClassIDTexture3D, 0, kMemTexture, CreationMode::Register));
  if (texture == nullptr) return nullptr;
  texture->Reset();
  if (!texture->InitTexture(width, height, depth, format, mipmap)) {
    DestroySingleObject(texture);
    return nullptr;
  }
  texture->AfterLoad(4);
  return texture;
}

bool Texture3D::InitTexture(int width, int height, int depth, int format, bool mipmap) {
  if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || !IsPowerOfTwo(depth)) {
    ORVEX_LOG_ERROR_OBJECT("Texture3D has non-power of two size", GetInstanceID());
    return false;
  }
  if (format > kTexFormatAlpha16 || !IsValidTextureFormat(format)) {
    ORVEX_LOG_ERROR_OBJECT("Invalid texture format for Texture3D", GetInstanceID());
    return false;
  }
  if (width > kMaxTexture3DSide || height > kMaxTexture3DSide || depth > kMaxTexture3DSide) {
    ORVEX_LOG_ERROR_OBJECT("Texture3D has out of range width / height / depth", GetInstanceID());
    return false;
  }
  const int mipCount = mipmap ? CalculateMipMapCount3D(width, height, depth) : 1;
  const uint64_t size = CalculateTexture3DSize(mipCount, width, height, depth, format);
  // The total must stay below 2^31 bytes even when each side is allowed: 2048 cubed at one byte
  // per pixel is already 2^33.
  if (size >= (uint64_t(1) << 31)) {
    ORVEX_LOG_ERROR_OBJECT("Texture3D is too large", GetInstanceID());
    return false;
  }
  // Fields change only after every check has passed, so a refused call leaves the texture as it
  // was.
  m_Width = width;
  m_Height = height;
  m_Depth = depth;
  m_Format = format;
  m_MipCount = mipCount;
  ReplaceBuffer(static_cast<uint32_t>(size), true);
  SetTexelSize(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
  return true;
}

bool Texture3D::SetPixels(int count, const ColorRGBAf* colors, int mip) {
  if (count == 0 || colors == nullptr) return false;
  if (m_Data == nullptr) {
    ORVEX_LOG_ERROR_OBJECT("Texture has no data", GetInstanceID());
    return false;
  }
  if (mip < 0 || mip >= m_MipCount) {
    ORVEX_LOG_ERROR_OBJECT("Invalid mip level", GetInstanceID());
    return false;
  }
  // A loaded buffer may be shorter than its stated sides: a level outside it has no data.
  if (!LevelsFit(mip + 1)) {
    ORVEX_LOG_ERROR_OBJECT("Texture has no data", GetInstanceID());
    return false;
  }
  const uint64_t offset = CalculateTexture3DSize(mip, m_Width, m_Height, m_Depth, m_Format);
  const int width = std::max(1, m_Width >> mip);
  // Treats the slices of a level as one tall 2D image: level 1 of 16x8x4 is 8 wide with 4 * 2 = 8
  // rows.
  const int rows = std::max(1, m_Height >> mip) * std::max(1, m_Depth >> mip);
  return ::SetPixels(m_Data + offset, width, rows, m_Format, 0, 0, width, rows,
                     count < 0 ? 0 : static_cast<size_t>(count), colors);
}

void Texture3D::Apply(bool updateMipmaps) {
  // Rebuilding has to come first, or the device would receive the old smaller levels.
  if (updateMipmaps) RebuildMipMap();
  UploadTexture(false);
}

void Texture3D::RebuildMipMap() {
  if (m_MipCount == 1 || m_Data == nullptr) return;
  if (IsCompressedTextureFormat(m_Format)) {
    ORVEX_LOG_ERROR_OBJECT("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
    return;
  }
  // The generator writes the whole chain of the sides.
  if (!LevelsFit(CalculateMipMapCount3D(m_Width, m_Height, m_Depth))) return;
  GenerateMipMaps(m_Data, m_Width, m_Height, m_Depth, m_Format);
}

void Texture3D::UploadTexture(bool force) {
  if (!CanUpload()) return;
  // The replace flag is set for a first or forced upload; otherwise the existing device texture is
  // updated.
  const int flags = force || !m_Uploaded ? kUploadFlagReplace : 0;
  GfxDevice& device = GetGfxDevice();
  device.UploadTexture3D(m_TextureID, m_Data, m_DataSize, m_Width, m_Height, m_Depth, m_Format, m_MipCount, flags);
  TextureIDMap::Insert(m_TextureID, this);
  ApplySettings();
  device.SetTextureName(m_TextureID, GetName());
  m_Uploaded = true;
}

// Clearing the flag makes a second call do nothing, so release and destructor can both call this.
void Texture3D::DeleteDeviceTexture() {
  if (!m_Uploaded) return;
  if (HasGfxDevice()) GetGfxDevice().DeleteTexture(m_TextureID);
  m_Uploaded = false;
}

void Texture3D::UnloadFromGfxDevice(bool) { DeleteDeviceTexture(); }

void Texture3D::UploadToGfxDevice() { UploadTexture(true); }

// Delivers the first depth slice of level 0; the last two parameters are ignored.
bool Texture3D::ExtractImage(ImageReference& destination, unsigned blitMode, bool, int) const {
  if (m_Data == nullptr) return false;
  const int bpp = GetTextureFormatBytesPerPixel(m_Format);
  // A loaded buffer may be shorter than its stated sides.
  const uint64_t rowBytes = static_cast<uint64_t>(std::max(m_Width, 0)) * bpp;
  if (m_Width <= 0 || m_Height <= 0 || rowBytes > 0x7FFFFFFF || rowBytes * m_Height > m_DataSize) return false;
  const ImageReference slice(m_Width, m_Height, static_cast<int>(rowBytes), m_Format, m_Data);
  BlitImage(destination, slice, blitMode);
  return true;
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Texture3D)
