/*
 * Chooses for each texture format what GL is given, then sends either whole textures or rectangles
 * through ApiLayerGLES. Both upload functions take the same path: pick the upload format from the
 * capabilities, look up its GL format row, bind the texture, then pass the source bytes straight
 * on or run them through a temporary buffer. PrepareLevel fills that buffer, by software decoding
 * for compressed formats and by the image blitter for the rest. Both functions ask the same two
 * format helpers, so a later rectangle matches the storage made by the full upload as long as the
 * capabilities and the sRGB flag are the same.
 */
#include "Runtime/GfxDevice/GLES/TexturesGLES.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/ApiLayerGLES.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormats/Image.h"
#include "Runtime/GfxDevice/TextureFormats/ImageBlit.h"
#include "Runtime/GfxDevice/TextureFormats/TextureDecompression.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"

namespace {

// The range test comes first because the format indexes a fixed table; a number outside it counts
// as unsupported.
bool Supports(const GraphicsCaps& caps, int format) {
  return format >= 0 && format < kGraphicsCapsTextureFormatCount && caps.supportsTextureFormat[format];
}

// Formats whose channel order is set by a texture swizzle at upload. It is consulted only when
// swizzleSupport is 2.
bool UsesRowSwizzle(int format) {
  return format == kTexFormatAlpha8 || format == kTexFormatBGR24 || format == kTexFormatAlpha16 ||
         format == kTexFormatBGRA32;
}

// A buffer under the temporary label, freed when the upload ends.
class TempBuffer {
 public:
  // A size of zero allocates nothing and leaves a null pointer, the case of uploads that need no
  // conversion.
  explicit TempBuffer(size_t size)
      : m_Data(size != 0 ? static_cast<uint8_t*>(NewWithLabel(size, kMemTempAlloc, 16, __FILE__, __LINE__)) : nullptr) {}
  ~TempBuffer() {
    if (m_Data != nullptr) FreeWithLabel(m_Data, kMemTempAlloc);
  }
  // A copy would free the same block twice.
  TempBuffer(const TempBuffer&) = delete;
  TempBuffer& operator=(const TempBuffer&) = delete;
  uint8_t* Get() const { return m_Data; }

 private:
  uint8_t* m_Data;
};

// Fills `destination` with one level of `format` converted or decoded into `uploadFormat`.
void PrepareLevel(int format, int uploadFormat, bool decompress, const uint8_t* source, size_t sourceSize, int width,
                  int height, int depth, uint8_t* destination) {
  if (decompress) {
    // Decoded texels are RGBA32, four bytes each.
    const size_t levelBytes = static_cast<size_t>(width) * height * 4;
    // A family without a decoder here writes nothing: GL gets zeros, never what the buffer held before.
    if (!DecompressTextureImage(format, width, height, source, sourceSize, width, height, destination))
      std::memset(destination, 0, levelBytes);
    // The four bytes of each DXT3 and DXT5 texel are reversed after decoding: 10 20 30 40 becomes
    // 40 30 20 10.
    if (format == kTexFormatDXT3 || format == kTexFormatDXT5)
      for (size_t i = 0; i + 3 < levelBytes; i += 4) {
        std::swap(destination[i], destination[i + 3]);
        std::swap(destination[i + 1], destination[i + 2]);
      }
    return;
  }
  // Slices lie one after another without padding, and each is blitted as its own 2D image. The two
  // strides differ when the formats have different pixel sizes.
  const int sourceSlice = CalculateImageSize(width, height, format);
  const int destinationSlice = CalculateImageSize(width, height, uploadFormat);
  for (int slice = 0; slice < depth; ++slice) {
    ImageReference from(width, height, GetTextureFormatRowBytes(width, format), format,
                        const_cast<uint8_t*>(source) + static_cast<size_t>(sourceSlice) * slice);
    ImageReference to(width, height, GetTextureFormatRowBytes(width, uploadFormat), uploadFormat,
                      destination + static_cast<size_t>(destinationSlice) * slice);
    BlitImage(to, from, kBlitModeCopy);
  }
}

}  // namespace

// An unsupported format that is not compressed gives false here; GetTextureUploadFormatGLES
// replaces some of those by conversion instead.
bool NeedsTextureDecompressionGLES(int format, const GraphicsCaps& caps) {
  return IsCompressedTextureFormat(format) && !Supports(caps, format);
}

int GetTextureUploadFormatGLES(int format, const GraphicsCaps& caps) {
  if (NeedsTextureDecompressionGLES(format, caps)) return kTexFormatRGBA32;
  // Without swizzle support 2 the alpha row uses GL_ALPHA, which core profiles do not accept, so
  // the data is widened to RGBA32.
  if (format == kTexFormatAlpha8 && !caps.gles.isNotCore && caps.gles.swizzleSupport != 2) return kTexFormatRGBA32;
  switch (format) {
    case kTexFormatARGB4444: return kTexFormatRGBA4444;
    case kTexFormatARGB32: return kTexFormatRGBA32;
    case kTexFormatBGR24: return kTexFormatRGB24;
    // Float data falls back in steps: as stored, then with reordered channels, and last to 8 bits
    // per channel, which loses range and precision.
    case kTexFormatARGBFloat:
      if (Supports(caps, kTexFormatARGBFloat)) return kTexFormatARGBFloat;
      return Supports(caps, kTexFormatRGBAFloat) ? kTexFormatRGBAFloat : kTexFormatRGBA32;
    case kTexFormatBGRA32: return Supports(caps, kTexFormatBGRA32) ? kTexFormatBGRA32 : kTexFormatRGBA32;
    default: return format;
  }
}

size_t UploadTextureLevelsGLES(ApiLayerGLES& api, const GraphicsCaps& caps, uint32_t name,
                               const TextureUploadGLES& upload) {
  const int format = upload.format;
  const int uploadFormat = GetTextureUploadFormatGLES(format, caps);
  const bool decompress = NeedsTextureDecompressionGLES(format, caps);
  const bool convert = !decompress && uploadFormat != format;
  const int graphicsFormat = api.Tables().GetTextureFormat(uploadFormat, upload.sRGB);
  const GLFormatRow& row = api.Tables().GetFormatRow(graphicsFormat);
  const int width = std::max(upload.width, 1), height = std::max(upload.height, 1), depth = std::max(upload.depth, 1);

  api.ActiveTexture(0);
  // Sampler 0 unbinds any sampler object from the unit.
  api.BindSampler(0, 0);
  api.BindTexture(name, upload.kind);
  // The swizzle comes from the row of the upload format, so it describes the bytes GL really holds
  // after a conversion.
  if (caps.gles.swizzleSupport == 2 && UsesRowSwizzle(format)) api.SetTextureSwizzle(upload.kind, static_cast<int>(row.swizzle));
  if (decompress) PrintDecompressionWarning(format);

  int mipCount = std::max(upload.mipCount, 1);
  // With texture storage the level count that the allocation returns, at least 1, replaces the
  // requested one and bounds the loop below.
  if ((row.flags & kGLFormatTextureStorage) != 0)
    mipCount = std::max(1, api.AllocateTextureStorage(name, upload.kind, graphicsFormat, mipCount, width, height,
                                                      upload.kind == 3 ? depth : 1));

  // One buffer sized for the largest level serves every face and level. Dimensions are raised to
  // the format's minimum: with a minimum of 4, a 2x2 texture decoded to RGBA32 gets 4 * 4 * 4 = 64
  // bytes.
  size_t bufferSize = 0;
  if (decompress || convert) {
    const int minimum = std::max(GetTextureFormatMinimumSize(format), 1);
    bufferSize = static_cast<size_t>(CalculateImageSize(std::max(width, minimum), std::max(height, minimum), uploadFormat)) *
                 (upload.kind == 3 ? depth : 1);
  }
  TempBuffer buffer(bufferSize);

  size_t uploaded = 0;
  const int faces = upload.kind == 4 ? 6 : 1;
  for (int face = 0; face < faces; ++face) {
    size_t offset = upload.faceStride * face;
    for (int level = 0; level < mipCount; ++level) {
      // Each level halves the size but stops at 1: 16x4 at level 3 is 2x1.
      const int w = std::max(width >> level, 1), h = std::max(height >> level, 1);
      const int d = upload.kind == 3 ? std::max(depth >> level, 1) : 1;
      const size_t sourceSize = static_cast<size_t>(CalculateImageSize(w, h, format)) * d;
      // Testing offset first keeps the unsigned subtraction from wrapping. With 100 bytes and
      // offset 80, a level of 32 does not fit in the remaining 20. The break ends this face only;
      // the next starts at its own stride.
      if (offset > upload.dataSize || sourceSize > upload.dataSize - offset) break;
      const uint8_t* source = upload.data + offset;
      const uint8_t* levelData = source;
      size_t levelSize = sourceSize;
      if (decompress || convert) {
        PrepareLevel(format, uploadFormat, decompress, source, sourceSize, w, h, d, buffer.Get());
        levelData = buffer.Get();
        levelSize = static_cast<size_t>(CalculateImageSize(w, h, uploadFormat)) * d;
      }
      api.UploadTextureLevel(name, upload.kind, upload.kind == 4 ? face : -1, graphicsFormat, level, w, h, d, levelSize,
                             levelData);
      // The two counters use different units: a decoded 4x4 DXT5 level adds 64 to uploaded but 16
      // to offset.
      uploaded += levelSize;
      offset += sourceSize;
    }
  }
  return uploaded;
}

bool UploadTextureSubImageGLES(ApiLayerGLES& api, const GraphicsCaps& caps, uint32_t name, int mipLevel, int x, int y,
                               int width, int height, int format, bool sRGB, const uint8_t* data, size_t dataSize) {
  if (width <= 0 || height <= 0) return false;
  const size_t sourceSize = static_cast<size_t>(CalculateImageSize(width, height, format));
  if (data == nullptr || dataSize < sourceSize) return false;
  // No swizzle is set here, since it is state of the texture object and stays from the full
  // upload.
  const int uploadFormat = GetTextureUploadFormatGLES(format, caps);
  const bool decompress = NeedsTextureDecompressionGLES(format, caps);
  const int graphicsFormat = api.Tables().GetTextureFormat(uploadFormat, sRGB);
  api.ActiveTexture(0);
  api.BindSampler(0, 0);
  api.BindTexture(name, 2);
  if (uploadFormat == format) {
    api.UploadTextureRegion(name, 2, graphicsFormat, mipLevel, x, y, 0, width, height, 1, sourceSize, data);
    return true;
  }
  const int minimum = std::max(GetTextureFormatMinimumSize(format), 1);
  TempBuffer buffer(static_cast<size_t>(CalculateImageSize(std::max(width, minimum), std::max(height, minimum), uploadFormat)));
  PrepareLevel(format, uploadFormat, decompress, data, sourceSize, width, height, 1, buffer.Get());
  // The size passed is that of the rectangle itself, not of the buffer, which may be larger
  // through the minimum.
  api.UploadTextureRegion(name, 2, graphicsFormat, mipLevel, x, y, 0, width, height, 1,
                          static_cast<size_t>(CalculateImageSize(width, height, uploadFormat)), buffer.Get());
  return true;
}
