/*
 * Holds a 2D texture's pixels in a reference-counted store and sends them to up to two device
 * textures: a main one at a size the device accepts and, where that differs from the stored size,
 * one with the pixels unscaled and the edges padded. InitTexture makes the store; UploadTexture
 * prepares both images and UploadImages sends them. For pixels in a resource file,
 * AfterLoadThreaded queues a command, ConvertStreamedPixels prepares the images from that command
 * alone, UploadStreamedPixels sends them, and AfterLoad waits. Code that writes pixels calls
 * UnshareData first, because an upload takes references to the same store.
 */
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormats/ImageBlit.h"
#include "Runtime/GfxDevice/TextureFormats/TextureDecompression.h"
#include "Runtime/Objects/ObjectTransferEntries.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/TextureDevice.h"

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Texture2D)

namespace {

// Whether block-compressed textures need power-of-two sizes on a device with less than full
// non-power-of-two support. No back end of this system asks for it.
constexpr bool kCompressedNeedsPowerOfTwo = false;

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// Gives the smallest power of two not below value: 5 gives 8, 8 stays 8, and 0 or less gives 1.
// Growth stops at 1 << 30, since one more shift would overflow the int.
int NextPowerOfTwo(int value) {
  int result = 1;
  while (result < value && result < (1 << 30)) result <<= 1;
  return result;
}

int Log2Floor(int value) {
  int result = 0;
  while (value > 1) value >>= 1, ++result;
  return result;
}

// The placeholder of a texture the device cannot take at any level: one ARGB32 texel.
const uint8_t kTooLargePlaceholder[4] = {0xFF, 0x80, 0x80, 0xFF};

}  // namespace

namespace texture2d_detail {

// Reverses the byte order inside each 16-bit pixel or 32-bit float, so bytes 1 2 3 4 of a float
// become 4 3 2 1. Other formats pass unchanged, and the loop bounds leave an incomplete unit at
// the end alone.
void SwapPixelBytes(uint8_t* data, size_t size, int format) {
  if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444) {
    for (size_t i = 0; i + 1 < size; i += 2) std::swap(data[i], data[i + 1]);
  } else if (format == kTexFormatARGBFloat) {
    for (size_t i = 0; i + 3 < size; i += 4) {
      std::swap(data[i], data[i + 3]);
      std::swap(data[i + 1], data[i + 2]);
    }
  }
}

ImageReference ImageBlock::Level(int imageIndex, int mip) const {
  ImageReference image;
  GetImageReferenceIn(image, data, size, imageSize, width, height, format, imageIndex, mip);
  return image;
}

// CreateUploadImage and FillAsyncUploadRequest both size their images here, so an image prepared
// by the job has the same levels and byte count as one prepared on the main thread.
void GetUploadImageLayout(int format, int width, int height, bool mipChain, int* mipCount, int* imageSize) {
  *mipCount = mipChain ? CalculateMipMapCount3D(width, height, 1) : 1;
  *imageSize = mipChain ? CalculateImageMipMapsSize(width, height, format, *mipCount) : CalculateImageSize(width, height, format);
}

// Fills two sets of images from the source: scaled stretches each level to the target's size,
// unscaled keeps the pixels as they are and pads the rest. It touches nothing but its arguments,
// which lets both the ordinary upload and the streaming job use it. A null scaled leaves that half
// out, and each set stops at its own mip count even when levels is larger.
void ConvertUploadImages(const ImageBlock& source, int levels, const ImageBlock* scaled, const ImageBlock& unscaled) {
  const int width = source.width, height = source.height, format = source.format;
  const bool compressed = IsCompressedTextureFormat(format);
  const int glWidth = unscaled.width, glHeight = unscaled.height;
  const uint8_t* bytes = source.data;
  for (int image = 0; image < source.imageCount; ++image) {
    for (int level = 0; level < levels; ++level) {
      if (scaled != nullptr && level < scaled->mipCount) {
        ImageReference target = scaled->Level(image, level);
        // Starting from the nearest source level avoids shrinking level 0 each time. A 100 by 60
        // texture with a 128 by 64 target has level 1 at 64 by 32, which is filled from source
        // level 1 at 50 by 30. The minimum covers a source whose chain is shorter than that.
        const int sourceMip = std::min(Texture2D::CalculateBestSourceMip(width, height, target.GetWidth(), target.GetHeight()),
                                       source.mipCount - 1);
        const int sw = std::max(width >> sourceMip, 1), sh = std::max(height >> sourceMip, 1);
        if (compressed) {
          // A format without a decoder scales from transparent black, never from whatever the heap held.
          Image decoded(sw, sh, kTexFormatRGBA32);
          if (decoded.GetImageData() != nullptr)
            std::memset(decoded.GetImageData(), 0, static_cast<size_t>(decoded.GetRowBytes()) * sh);
          // Images lie one after another, imageSize bytes apart, and each holds its own mip chain;
          // the level offset therefore counts from the start of the image.
          const size_t offset = static_cast<size_t>(source.imageSize) * image + CalculateMipMapOffset(width, height, format, sourceMip);
          const size_t levelSize = CalculateImageSize(sw, sh, format);
          // A level that would run past the end of the source is not decoded, so the scaled result
          // comes from the cleared pixels.
          if (bytes != nullptr && offset + levelSize <= source.size)
            DecompressTextureImage(format, sw, sh, bytes + offset, levelSize, sw, sh, decoded.GetImageData());
          BlitImage(target, decoded, kBlitModeBilinear);
        } else {
          BlitImage(target, source.Level(image, sourceMip), kBlitModeBilinear);
        }
      }
      if (level < unscaled.mipCount) {
        const int sw = std::max(width >> level, 1), sh = std::max(height >> level, 1);
        const int tw = std::max(glWidth >> level, 1), th = std::max(glHeight >> level, 1);
        if (compressed) {
          const size_t sourceOffset = static_cast<size_t>(source.imageSize) * image + CalculateMipMapOffset(width, height, format, level);
          const size_t targetOffset = static_cast<size_t>(unscaled.imageSize) * image + CalculateMipMapOffset(glWidth, glHeight, format, level);
          // Compressed blocks are copied without decoding, and both ends are checked against their
          // buffers first. A level that fails the test keeps whatever the target was filled with
          // beforehand.
          if (bytes != nullptr && unscaled.data != nullptr && sourceOffset + CalculateImageSize(sw, sh, format) <= source.size &&
              targetOffset + CalculateImageSize(tw, th, format) <= unscaled.size)
            PadCompressedImageData(format, bytes + sourceOffset, sw, sh, unscaled.data + targetOffset, tw, th, true);
        } else {
          ImageReference target = unscaled.Level(image, level);
          BlitImage(target, source.Level(image, level), kBlitModeCopy);
          // sw and sh mark the part the copy has filled; what lies beyond them, up to the target's
          // size, is the padding.
          PadImageEdges(target, sw, sh);
        }
      }
    }
  }
}

}  // namespace texture2d_detail

using texture2d_detail::ImageBlock;

namespace {

// The block points into the store's own bytes, so it is good only while the store lives and its
// array is not resized.
ImageBlock BlockOf(SharedTextureData& store) {
  return {store.GetData().data(), store.GetData().size(), store.GetWidth(), store.GetHeight(), store.GetFormat(),
          store.GetImageSize(), store.GetImageCount(), store.GetMipCount()};
}

}  // namespace

Texture2D::Texture2D(MemLabel label, CreationMode mode) : Texture(label, mode) {
  // The second ID is taken up front even if no unscaled texture is ever uploaded, so it can be put
  // into an upload command on the loading thread without creating anything there.
  m_UnscaledTextureID = texture_device::CreateTextureID();
}

Texture2D::~Texture2D() {
  // A streamed upload still outstanding must not reach this texture any more.
  if (m_UploadCommand != nullptr)
    if (AsyncUploadManager* manager = GetAsyncUploadManager()) manager->Detach(m_UploadCommand, m_UploadTicket, this);
  ReleaseTexData();
}

void Texture2D::Reset() {
  Super::Reset();
  m_TextureSettings.Reset();
}

void Texture2D::ReleaseTexData() {
  if (m_TexData == nullptr) return;
  // This gives up one reference. Uploads that retained the store keep it alive until they release
  // theirs.
  ThreadSharedObject::Release(m_TexData, kMemTexture);
  m_TexData = nullptr;
}

void Texture2D::ReleaseDeviceTextures() {
  // With no device there is nothing to delete, but the flags still have to fall, so that a later
  // upload counts as a first one.
  if (!HasGfxDevice()) {
    m_Uploaded = m_UnscaledUploaded = false;
    return;
  }
  GfxDevice& device = GetGfxDevice();
  if (m_Uploaded) device.DeleteTexture(GetTextureID());
  if (m_UnscaledUploaded) device.DeleteTexture(m_UnscaledTextureID);
  m_Uploaded = m_UnscaledUploaded = false;
}

void Texture2D::ReleaseData() {
  ReleaseTexData();
  ReleaseDeviceTextures();
}

void Texture2D::ReleaseBeforeDestroy() {
  // The device textures go while their IDs are still held, then the unscaled ID is freed here and
  // the main one by the base class.
  ReleaseDeviceTextures();
  if (m_UnscaledTextureID != 0) {
    TextureIDMap::Remove(m_UnscaledTextureID);
    texture_device::FreeTextureID(m_UnscaledTextureID);
    m_UnscaledTextureID = 0;
  }
  Super::ReleaseBeforeDestroy();
}

// Rounds a side up to whole blocks first and then, if the device needs it, to a power of two. With
// blocks of 4, a side of 50 becomes 52. Support level 2 keeps 52, level 1 keeps it for a texture
// without mips but makes it 64 with them, and level 0 makes it 64 either way.
int Texture2D::CalculateGLSize(int size, bool hasMipChain, int format) {
  const int block = GetTextureFormatBlockSize(format);
  if (block > 1) size = (size + block - 1) / block * block;
  const int npot = texture_device::GetNpotSupport();
  if (kCompressedNeedsPowerOfTwo && IsCompressedTextureFormat(format) && npot < 2) size = NextPowerOfTwo(size);
  const bool allowed = hasMipChain ? npot == 2 : npot >= 1;
  if (!allowed) size = NextPowerOfTwo(size);
  return size;
}

int Texture2D::CalculateBestSourceMip(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
  const int dx = Log2Floor(NextPowerOfTwo(sourceWidth)) - Log2Floor(NextPowerOfTwo(targetWidth));
  const int dy = Log2Floor(NextPowerOfTwo(sourceHeight)) - Log2Floor(NextPowerOfTwo(targetHeight));
  // The axis that shrinks more decides, so the other may have to be stretched: 256 by 64 to 64 by
  // 64 gives differences of 2 and 0, hence level 2 at 64 by 16. A target larger than the source
  // gives level 0.
  return std::max(0, std::max(dx, dy));
}

// Follows the same support levels as CalculateGLSize; the two have to agree, or CanUploadStoreAsIs
// would pass a store whose size the GL size does not match.
bool Texture2D::IsNonPowerOfTwoUsable() const {
  const int npot = texture_device::GetNpotSupport();
  if (npot == 0) return false;
  if (npot == 1 && kCompressedNeedsPowerOfTwo && IsCompressedTextureFormat(m_TextureFormat)) return false;
  return HasMipMap() ? npot == 2 : npot >= 1;
}

void Texture2D::UpdatePOTStatus() {
  m_IsPowerOfTwo = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
  // This changes the stored wrap mode, not just the applied one, so a later SetWrapMode is
  // compared with clamp.
  if (!m_IsPowerOfTwo && !HasMipMap() && texture_device::GetNpotSupport() == 1) m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

// Returns the message for the first field that fails, or null when they all agree. The order
// matters: sides and format are checked before they go into the size calculations, and the mip
// count before the chain is measured with it.
const char* Texture2D::CheckStoredFields(int width, int height, int format, int mipCount, int completeImageSize,
                                         int imageCount) const {
  if (width < 0 || height < 0 || width > kMaxTextureSide || height > kMaxTextureSide)
    return "Texture has out of range width / height";
  if (!IsValidTextureFormat(format)) return "TextureFormat is invalid!";
  const int fullChain = width > 0 && height > 0 ? CalculateMipMapCount3D(width, height, 1) : 1;
  if (mipCount < 1 || mipCount > fullChain) return "Texture mip count is outside its full mip chain";
  if (imageCount < 0) return "Texture image count is negative";
  const int64_t chainSize = width > 0 && height > 0 ? CalculateImageMipMapsSize(width, height, format, mipCount) : 0;
  if (completeImageSize != chainSize) return "Texture image size does not match its mip chain";
  // Both factors are known not to be negative by now, so the casts keep their values and the
  // 64-bit product of two 31-bit numbers cannot overflow.
  if (static_cast<uint64_t>(completeImageSize) * static_cast<uint64_t>(imageCount) >= 0x7FFFFFFFull)
    return "Texture image data is too large";
  return nullptr;
}

// Checks first and changes afterwards: each false return comes before the old store, the device
// textures or a field is touched, so a refused call leaves the texture as it was.
bool Texture2D::InitTexture(int width, int height, int format, uint32_t flags, int imageCount, int mipCount,
                            void* nativeTexture) {
  // As unsigned, a negative side becomes a very large number, so one comparison covers both ends
  // of the range.
  if (static_cast<unsigned>(width) > kMaxTextureSide || static_cast<unsigned>(height) > kMaxTextureSide) {
    ORVEX_LOG_ERROR_OBJECT("Texture has out of range width / height", GetInstanceID());
    return false;
  }
  if (!IsValidTextureFormat(format)) {
    ORVEX_LOG_ERROR_OBJECT("TextureFormat is invalid!", GetInstanceID());
    return false;
  }
  const bool mipChain = (flags & kTexture2DMipChain) != 0;
  int64_t imageSize;
  // A mipCount of -1 asks for the count to be worked out: the whole chain with kTexture2DMipChain,
  // otherwise one level.
  if (mipCount == -1) {
    if (mipChain) {
      mipCount = CalculateMipMapCount3D(CalculateGLSize(width, true, format), CalculateGLSize(height, true, format), 1);
      imageSize = CalculateCompleteImageSize(width, height, format);
    } else {
      mipCount = 1;
      imageSize = CalculateImageSize(width, height, format);
    }
  } else {
    imageSize = mipChain ? CalculateImageMipMapsSize(width, height, format, std::max(mipCount, 1))
                         : CalculateImageSize(width, height, format);
  }
  // All images together, plus one spare pixel, have to fit in 32 bits, and a single image has to
  // fit in an int because the store takes its size as one. Negative inputs count as 0 here.
  const uint64_t total = static_cast<uint64_t>(std::max<int64_t>(imageSize, 0)) * static_cast<uint64_t>(std::max(imageCount, 0));
  if (total > 0xFFFFFFFFull || total + static_cast<uint64_t>(GetTextureFormatBytesPerPixel(format)) > 0xFFFFFFFFull ||
      imageSize > 0x7FFFFFFF)
    return false;

  if (nativeTexture != nullptr) {
    if (HasGfxDevice()) GetGfxDevice().RegisterNativeTexture(GetTextureID(), nativeTexture, kTexDim2D);
    flags |= kTexture2DExternal;
  }

  if ((flags & kTexture2DKeepDeviceTextures) != 0)
    ReleaseTexData();
  else
    ReleaseData();
  m_CreationFlags = flags;
  m_TextureDimension = kTexDim2D;
  m_Width = width;
  m_Height = height;
  m_TextureFormat = format;
  m_GLWidth = CalculateGLSize(width, mipChain, format);
  m_GLHeight = CalculateGLSize(height, mipChain, format);
  const int glChain = CalculateMipMapCount3D(std::max(m_GLWidth, 1), std::max(m_GLHeight, 1), 1);
  // A count outside the GL chain falls back to a single level, not to the nearest valid count. An
  // 8 by 8 texture has 4 levels, so a request for 6 gives 1.
  SetMipCount(mipCount > 0 && mipCount <= glChain ? mipCount : 1);
  // An external texture gets no pixel store, and a later UploadTexture reports that there is no
  // data.
  if ((flags & kTexture2DExternal) == 0) {
    const bool fill = (flags & kTexture2DNoFill) == 0;
    const MemLabel label = GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
    m_TexData = NewObjectWithLabel<SharedTextureData>(kMemTexture, __FILE__, __LINE__, label, width, height, format,
                                                      static_cast<int>(imageSize), imageCount, m_MipCount, fill, true);
  }
  SetTexelSize(m_GLWidth > 0 ? 1.0f / m_GLWidth : 1.0f, m_GLHeight > 0 ? 1.0f / m_GLHeight : 1.0f);
  UpdatePOTStatus();
  return true;
}

// Gives this texture a store of its own before its bytes are written. With one reference there is
// nobody to disturb and nothing is copied. Otherwise the bytes are copied into a new store and the
// old one is left as it is for its other holders, such as an upload. Pointers into the old bytes
// have to be fetched again after the call.
void Texture2D::UnshareData() {
  if (m_TexData == nullptr || m_TexData->GetRefCount() == 1) return;
  SharedTextureData& old = *m_TexData;
  const MemLabel label = old.GetData().label();
  SharedTextureData* copy =
      NewObjectWithLabel<SharedTextureData>(kMemTexture, __FILE__, __LINE__, label, old.GetWidth(), old.GetHeight(),
                                            old.GetFormat(), old.GetImageSize(), old.GetImageCount(), old.GetMipCount(),
                                            false, false);
  copy->GetData().assign(old.GetData().begin(), old.GetData().end());
  // The old store is released after the copy, since old refers to it and this may be the reference
  // that kept it alive.
  ReleaseTexData();
  m_TexData = copy;
}

// Needs m_TexData, from which it takes the image count. The caller owns the one reference the new
// store starts with.
SharedTextureData* Texture2D::CreateUploadImage(int format, int width, int height) const {
  int mipCount, imageSize;
  texture2d_detail::GetUploadImageLayout(format, width, height, HasMipMap(), &mipCount, &imageSize);
  return NewObjectWithLabel<SharedTextureData>(kMemTexture, __FILE__, __LINE__, kMemTexture, width, height, format,
                                               imageSize, m_TexData->GetImageCount(), mipCount, true, true);
}

bool Texture2D::CanUploadStoreAsIs() const {
  const int block = GetTextureFormatBlockSize(m_TextureFormat);
  // Both sides have to be whole blocks and of a size the device takes. With blocks of 4 a side of
  // 50 leaves a remainder of 2, so the texture goes through conversion.
  return m_Width % block == 0 && m_Height % block == 0 && (m_IsPowerOfTwo || IsNonPowerOfTwoUsable());
}

// Hands back two images with one reference each for the caller, which UploadImages later gives up.
// Either the store serves as both, or new images at the GL size are made, with the main one in
// RGBA32 when the stored format is compressed.
void Texture2D::PrepareUploadImages(SharedTextureData*& mainImage, SharedTextureData*& unscaledImage) {
  if (m_TextureDimension == 1) m_TextureDimension = kTexDim2D;
  SharedTextureData& data = *m_TexData;
  if (CanUploadStoreAsIs()) {
    // Retained twice because the same store is returned in both places and each is released
    // separately.
    data.Retain();
    data.Retain();
    mainImage = unscaledImage = &data;
    SetTexelSize(m_Width > 0 ? 1.0f / m_Width : 1.0f, m_Height > 0 ? 1.0f / m_Height : 1.0f);
    return;
  }
  const bool compressed = IsCompressedTextureFormat(m_TextureFormat);
  const bool chain = HasMipMap();
  const int glWidth = CalculateGLSize(m_Width, chain, m_TextureFormat);
  const int glHeight = CalculateGLSize(m_Height, chain, m_TextureFormat);
  const bool lightmap6 = m_LightmapFormat == 6;
  mainImage = lightmap6 ? nullptr : CreateUploadImage(compressed ? kTexFormatRGBA32 : m_TextureFormat, glWidth, glHeight);
  unscaledImage = CreateUploadImage(m_TextureFormat, glWidth, glHeight);
  const ImageBlock scaled = mainImage != nullptr ? BlockOf(*mainImage) : ImageBlock();
  texture2d_detail::ConvertUploadImages(BlockOf(data), std::min(m_MipCount, data.GetMipCount()),
                                        mainImage != nullptr ? &scaled : nullptr, BlockOf(*unscaledImage));
  // Lightmap format 6 is not scaled: the padded image, still in the stored format, becomes the
  // main one, and the store fills the second place with a reference of its own.
  if (lightmap6) {
    mainImage = unscaledImage;
    data.Retain();
    unscaledImage = &data;
  }
}

Texture2D::UploadImage Texture2D::UploadImage::Of(SharedTextureData* image) {
  if (image == nullptr) return {};
  // The stated layout and the real array can differ in length; taking the smaller keeps the upload
  // within the bytes that exist.
  const size_t total = std::min(static_cast<size_t>(image->GetImageSize()) * image->GetImageCount(), image->GetData().size());
  return {image, image->GetData().data(), total, image->GetWidth(), image->GetHeight(), image->GetFormat(), image->GetMipCount()};
}

// Sends one image, leaving out its largest levels where the master limit or the device's maximum
// size calls for it. The final level is not skipped, and the count passed on shrinks by the levels
// left out.
bool Texture2D::Upload2D(uint32_t textureID, const UploadImage& image, int mipCount, int uploadFlags, int colorSpace) {
  GfxDevice& device = GetGfxDevice();
  int width = image.width, height = image.height;
  const int format = image.format;
  // The limit gives way until both sides of the first level sent are at least 8. For 64 by 16 with
  // a limit of 3, skips of 3 and 2 would leave heights of 2 and 4, so one level is skipped and 32
  // by 8 goes out first.
  int skip = std::min(GetMasterTextureLimit(), mipCount - 1);
  while (skip >= 1 && ((width >> skip) < 8 || (height >> skip) < 8)) --skip;
  size_t offset = 0;
  int skipped = 0;
  auto skipLevel = [&] {
    offset += static_cast<size_t>(CalculateImageSize(width, height, format));
    width = std::max(width / 2, 1);
    height = std::max(height / 2, 1);
    ++skipped;
  };
  while (skipped < skip) skipLevel();
  const int maxSize = GetGraphicsCaps().maxTextureSize;
  while (skipped < mipCount - 1 && (width > maxSize || height > maxSize)) skipLevel();
  // Without enough mips to drop, even the final level can be too large, and the one-texel
  // placeholder goes up instead.
  if (width > maxSize || height > maxSize) {
    return device.UploadTexture2D(textureID, kTexDim2D, kTooLargePlaceholder, sizeof(kTooLargePlaceholder), 1, 1,
                                  kTexFormatARGB32, 1, uploadFlags, 0, colorSpace);
  }
  const size_t total = image.size;
  const uint8_t* data = image.data;
  // Limiting the offset to the total keeps the pointer inside the buffer; levels that lie beyond
  // the data then show up as a remaining size of 0.
  return device.UploadTexture2D(textureID, kTexDim2D, data + std::min(offset, total), total - std::min(offset, total),
                                width, height, format, mipCount - skipped, uploadFlags, 0, colorSpace);
}

// The result tells whether the device accepted the pixels. Cases with nothing to send, including a
// missing store, which is logged, return true so that they are not taken for a refusal.
bool Texture2D::UploadTexture(bool forceFullUpload) {
  if (m_TexData == nullptr) {
    ORVEX_LOG_ERROR_OBJECT("No texture data available to upload", GetInstanceID());
    return true;
  }
  if (m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0 || !HasGfxDevice()) return true;
  if (m_TexData->GetData().empty()) return true;
  SharedTextureData* mainImage = nullptr;
  SharedTextureData* unscaledImage = nullptr;
  PrepareUploadImages(mainImage, unscaledImage);
  // Whether the unscaled texture is needed is settled before UploadImages runs, because that call
  // can release the store the question depends on.
  return UploadImages(UploadImage::Of(mainImage), UploadImage::Of(unscaledImage), forceFullUpload,
                      NeedsUnscaledTexture() ? m_UnscaledTextureID : 0);
}

bool Texture2D::NeedsUnscaledTexture() const {
  return m_TexData != nullptr && (m_TexData->GetWidth() != m_GLWidth || m_TexData->GetHeight() != m_GLHeight) &&
         m_LightmapFormat != 6;
}

// Sends the main image and, if an unscaled ID is given, the second one. It takes over one
// reference for each image that has an owner; an image without an owner lies in memory someone
// else manages and is not released here.
bool Texture2D::UploadImages(const UploadImage& mainImage, const UploadImage& unscaledImage, bool forceFullUpload,
                             uint32_t unscaledTextureID) {
  if (m_LightmapFormat == 6) {
    m_GLWidth = mainImage.width;
    m_GLHeight = mainImage.height;
    SetTexelSize(1.0f / m_GLWidth, 1.0f / m_GLHeight);
  }
  const int colorSpace = texture_device::GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
  int mipCount = HasMipMap() ? CalculateMipMapCount3D(std::max(m_GLWidth, 1), std::max(m_GLHeight, 1), 1) : 1;
  // The store may hold fewer levels than the full chain of the GL size, and no more than it holds
  // may be announced.
  mipCount = std::min(mipCount, mainImage.mipCount);
  // The first upload creates the device texture's contents and later ones replace them. A forced
  // upload counts as a first one, which UploadToGfxDevice relies on after an unload.
  int flags = (!m_Uploaded || forceFullUpload) ? kUploadTextureFirst : kUploadTextureReplace;
  if ((m_CreationFlags & kTexture2DUploadFlag4) != 0) flags |= kUploadTextureFlag4;
  bool accepted =
      Upload2D(GetTextureID(), mainImage, mipCount, flags | (m_IsReadable ? kUploadTextureReadable : 0), colorSpace);
  TextureIDMap::Insert(GetTextureID(), this);
  const bool npot = !IsPowerOfTwo(mainImage.width) || !IsPowerOfTwo(mainImage.height);
  m_TextureSettings.Apply(GetTextureID(), kTexDim2D, mainImage.mipCount > 1, colorSpace, GetDepthCompareMode(), npot);
  m_Uploaded = true;
  GfxDevice& device = GetGfxDevice();
  if (mainImage.owner != nullptr) device.ReleaseSharedTextureData(mainImage.owner);

  if (unscaledTextureID != 0) {
    int unscaledFlags = (!m_UnscaledUploaded || forceFullUpload) ? kUploadTextureFirst : kUploadTextureReplace;
    if ((m_CreationFlags & kTexture2DUploadFlag4) != 0) unscaledFlags |= kUploadTextureFlag4;
    m_UnscaledUploaded = true;
    const int unscaledMips = std::min(mipCount, unscaledImage.mipCount);
    // The &= does not short-circuit, so the second image is sent even when the first was refused,
    // and true needs both.
    accepted &= Upload2D(unscaledTextureID, unscaledImage, unscaledMips, unscaledFlags, colorSpace);
    TextureIDMap::Insert(unscaledTextureID, this);
    m_TextureSettings.Apply(unscaledTextureID, kTexDim2D, unscaledImage.mipCount > 1, colorSpace,
                            GetDepthCompareMode(), npot);
    if (unscaledImage.owner != nullptr) device.ReleaseSharedTextureData(unscaledImage.owner);
  } else if (unscaledImage.owner != nullptr) {
    // An image that was not sent has not passed through the device, so its reference is dropped
    // directly.
    ThreadSharedObject::Release(unscaledImage.owner, kMemTexture);
  }
  device.SetTextureName(GetTextureID(), GetName());
  // A texture that is not readable gives up its pixels once they are sent. After an unload it has
  // to get them back from disk, as UploadToGfxDevice does.
  if (!m_IsReadable) ReleaseTexData();
  return accepted;
}

void Texture2D::AfterLoadThreaded() {
  // Without a stream path the pixels came inline and AfterLoad uploads them. The store is needed
  // for its layout, and a command that is still pending must not be replaced by another.
  if (m_StreamData.path.empty() || m_TexData == nullptr || m_UploadCommand != nullptr) return;
  AsyncUploadManager* manager = GetAsyncUploadManager();
  if (manager == nullptr || !HasGfxDevice()) return;
  EngineString streamPath = m_StreamData.path;
  // The persistent manager runs this under its loading lock, which every reader takes after its main
  // lock on the same thread; the path lookup takes that main lock again (it is recursive), and the
  // upload manager's lock guards only its own lists and calls out to nothing: no lock order is added.
  if (HasPersistentManager() &&
      !GetPersistentManager().ResolveStreamPath(GetInstanceID(), m_StreamData.path.view(), &streamPath)) {
    // Nothing is read, as after a failed read: the empty store is not uploaded either.
    ReleaseTexData();
    return;
  }
  AsyncUploadCommand* command = manager->GetFreeCommand();
  command->textureID = GetTextureID();
  command->secondTextureID = 0;
  command->mipCount = m_MipCount;
  command->uploadFlags = m_Uploaded ? kUploadTextureReplace : kUploadTextureFirst;
  if ((m_CreationFlags & kTexture2DUploadFlag4) != 0 && GetClassID() == kClassIDTexture2D)
    command->uploadFlags |= kUploadTextureFlag4;
  command->textureFlags = m_CreationFlags;
  FillAsyncUploadRequest(*command);
  command->texture = this;
  command->fileOffset = m_StreamData.offset;
  command->path = streamPath;
  command->name = GetName();
  // The ticket is kept beside the command, and both are passed when waiting or detaching, so that
  // they name this particular request.
  m_UploadTicket = manager->QueueUpload(command);
  m_UploadCommand = command;
}

void Texture2D::FillAsyncUploadRequest(AsyncUploadCommand& command) {
  // The product is taken in 64 bits, because size times count can exceed an int.
  const uint64_t storeSize = static_cast<uint64_t>(m_TexData->GetImageSize()) * m_TexData->GetImageCount();
  // The file's claim is trusted no further than the images it has to fill.
  command.dataSize = static_cast<uint32_t>(std::min<uint64_t>(m_StreamData.size, storeSize));
  command.width = m_Width;
  command.height = m_Height;
  // The colour space is not packed: the upload reads it where it sends the pixels, once.
  command.packed = (static_cast<uint32_t>(m_TextureFormat) & kAsyncUploadFormatMask) |
                   (static_cast<uint32_t>(m_TextureDimension == 1 ? kTexDim2D : GetDimension()) << kAsyncUploadDimensionShift &
                    kAsyncUploadDimensionMask) |
                   ((static_cast<uint32_t>(m_TextureSettings.m_WrapMode) & 7u) << kAsyncUploadWrapShift) |
                   (m_TexData->GetMipCount() > 1 ? kAsyncUploadHasMips : 0u);
  command.lightmapFormat = m_LightmapFormat;
  command.imageSize = m_TexData->GetImageSize();
  command.imageCount = m_TexData->GetImageCount();
  command.storeMipCount = m_TexData->GetMipCount();
  // Cleared before the early returns below, so a command that is not converted carries no targets
  // from earlier use.
  for (AsyncUploadTarget& target : command.targets) target = AsyncUploadTarget();
  // The images the upload would make on the main thread are made by the manager's job instead.
  if (command.GetDimension() != kTexDim2D || CanUploadStoreAsIs() ||
      static_cast<uint32_t>(m_TextureFormat) > kAsyncUploadFormatMask)
    return;
  const bool chain = HasMipMap();
  // The GL size the load worked out from the same fields.
  const int glWidth = m_GLWidth, glHeight = m_GLHeight;
  // The ring counts a command's bytes in 32 bits: images too large for that (at most 16 bytes a pixel,
  // and the spare one, per level) stay with the upload on the main thread.
  const auto bound = [&](int format) {
    const uint64_t perPixel = IsCompressedTextureFormat(format) ? 16 : static_cast<uint64_t>(std::max(GetTextureFormatBytesPerPixel(format), 1));
    const int levels = chain ? CalculateMipMapCount3D(glWidth, glHeight, 1) : 1;
    // Each level adds one spare pixel to its bytes: a 4 by 4 RGBA32 chain counts (16 + 4 + 1) * 4
    // plus 3 * 4, which makes 96. The 16 bytes a pixel for compressed formats are deliberately
    // generous.
    uint64_t bytes = 0;
    for (int level = 0, w = glWidth, h = glHeight; level < levels; ++level, w = std::max(w / 2, 1), h = std::max(h / 2, 1))
      bytes += static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * perPixel + perPixel;
    return bytes * static_cast<uint64_t>(std::max(command.imageCount, 0));
  };
  const uint64_t ringBytes = SharedTextureDataBytes(m_TextureFormat, command.imageSize, command.imageCount) +
                             bound(IsCompressedTextureFormat(m_TextureFormat) ? kTexFormatRGBA32 : m_TextureFormat) +
                             bound(m_TextureFormat) + 16;
  // Returning before the conversion flag is set sends the pixels through UploadTexture, which
  // makes the images itself.
  if (ringBytes > 0x7FFFFFFFull || command.imageCount <= 0) return;
  command.packed |= kAsyncUploadNeedsConversion;
  auto describe = [&](AsyncUploadTarget& target, int format) {
    target.width = glWidth, target.height = glHeight, target.format = format;
    texture2d_detail::GetUploadImageLayout(format, glWidth, glHeight, chain, &target.mipCount, &target.imageSize);
    target.size = static_cast<uint32_t>(SharedTextureDataBytes(format, target.imageSize, command.imageCount));
  };
  // With lightmap format 6 the scaled target stays empty, matching PrepareUploadImages;
  // UploadStreamedPixels tests for exactly this pairing.
  if (m_LightmapFormat != 6)
    describe(command.targets[AsyncUploadCommand::kScaledTarget],
             IsCompressedTextureFormat(m_TextureFormat) ? kTexFormatRGBA32 : m_TextureFormat);
  describe(command.targets[AsyncUploadCommand::kUnscaledTarget], m_TextureFormat);
  // Material properties set unscaled sample the pixels at their stored size, so the unscaled target
  // goes to the device once more, into the unscaled texture. Its ID is fixed for the texture's life, so
  // the loading thread may read it.
  if (m_LightmapFormat != 6 && (m_TexData->GetWidth() != glWidth || m_TexData->GetHeight() != glHeight)) {
    command.packed |= kAsyncUploadSecondTexture;
    command.secondTextureID = m_UnscaledTextureID;
  }
}

// Works on the command's memory alone and reads no texture fields, so the main thread may change
// the texture meanwhile. The results stay in the targets for UploadStreamedPixels.
void Texture2D::ConvertStreamedPixels(const AsyncUploadCommand& command) {
  auto blockOf = [&](const AsyncUploadTarget& target) {
    // Pre-filled as a new store is, so that what the conversion leaves alone matches too.
    if (target.data != nullptr) std::memset(target.data, 0xCD, target.size);
    return ImageBlock{target.data, target.size, target.width, target.height, target.format, target.imageSize,
                      command.imageCount, target.mipCount};
  };
  const AsyncUploadTarget& scaledTarget = command.targets[AsyncUploadCommand::kScaledTarget];
  const ImageBlock scaled = blockOf(scaledTarget);
  const ImageBlock unscaled = blockOf(command.targets[AsyncUploadCommand::kUnscaledTarget]);
  const int format = command.GetFormat();
  const ImageBlock source{command.ringData, SharedTextureDataBytes(format, command.imageSize, command.imageCount),
                          command.width, command.height, format, command.imageSize, command.imageCount,
                          command.storeMipCount};
  // A scaled target without memory is passed as null, which skips the scaling.
  texture2d_detail::ConvertUploadImages(source, std::min(command.mipCount, command.storeMipCount),
                                        scaledTarget.data != nullptr ? &scaled : nullptr, unscaled);
}

bool Texture2D::UploadStreamedPixels(const AsyncUploadCommand& command) {
  // A store that went meanwhile has nowhere to take the pixels; the device refused nothing.
  if (m_TexData == nullptr) return true;
  const uint8_t* data = command.ringData;
  const size_t size = command.dataSize;
  // Has to come before the array is fetched, since it may put another store in place of the
  // current one.
  UnshareData();
  const size_t storeSize = static_cast<size_t>(m_TexData->GetImageSize()) * m_TexData->GetImageCount();
  const size_t spare = IsCompressedTextureFormat(m_TextureFormat) ? 0 : static_cast<size_t>(std::max(GetTextureFormatBytesPerPixel(m_TextureFormat), 0));
  dynamic_array<uint8_t>& bytes = m_TexData->GetData();
  bytes.resize_initialized(storeSize + spare, 0);
  const size_t copied = data != nullptr ? std::min(size, storeSize) : 0;
  if (copied != 0) std::memcpy(bytes.data(), data, copied);
  // Clears what the read did not deliver, spare pixel included. If 600 bytes arrive for a store of
  // 1000, the last 400 are zero rather than left from earlier contents.
  std::memset(bytes.data() + copied, 0, bytes.size() - copied);
  const AsyncUploadTarget& scaled = command.targets[AsyncUploadCommand::kScaledTarget];
  const AsyncUploadTarget& unscaled = command.targets[AsyncUploadCommand::kUnscaledTarget];
  // The job's images stand for the ones the upload would make only while the texture is still the one
  // the request described: a stored field that changed since sends it the ordinary way. What follows
  // from those fields on this device (the store not going as it is, the mip chain, the unscaled texture,
  // the GL size) was decided once, when the request was filled, and is taken from it.
  const bool lightmap6 = m_LightmapFormat == 6;
  const bool converted = command.NeedsConversion() && unscaled.data != nullptr && (scaled.data != nullptr) != lightmap6 &&
                         m_TextureFormat == command.GetFormat() && m_Width == command.width &&
                         m_Height == command.height && m_MipCount == command.mipCount &&
                         m_TexData->GetImageCount() == command.imageCount && m_LightmapFormat == command.lightmapFormat &&
                         unscaled.width == m_GLWidth && unscaled.height == m_GLHeight;
  if (!converted || m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0 || !HasGfxDevice())
    return UploadTexture(false);
  if (m_TextureDimension == 1) m_TextureDimension = kTexDim2D;
  auto imageOf = [&](const AsyncUploadTarget& target) {
    // The null owner tells UploadImages that there is no reference to give back, as these bytes
    // belong to the command.
    return UploadImage{nullptr, target.data, static_cast<size_t>(target.imageSize) * command.imageCount, target.width,
                       target.height, target.format, target.mipCount};
  };
  if (lightmap6) {
    // Balances the release in UploadImages, which drops the second image's reference because the
    // ID passed is 0.
    m_TexData->Retain();
    return UploadImages(imageOf(unscaled), UploadImage::Of(m_TexData), false, 0);
  }
  return UploadImages(imageOf(scaled), imageOf(unscaled), false,
                      command.HasSecondTexture() ? command.secondTextureID : 0);
}

void Texture2D::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  if ((mode & 0x20) != 0) return;
  if (m_UploadCommand != nullptr) {
    // The pixels come from the resource file: wait for their upload, then the store has served.
    AsyncUploadCommand* command = m_UploadCommand;
    // Cleared so that the destructor does not detach the same command again and a later load can
    // queue a new one.
    m_UploadCommand = nullptr;
    AsyncUploadManager* manager = GetAsyncUploadManager();
    if (HasGfxDevice())
      GetGfxDevice().SyncAsyncResourceUpload(GetTextureID(), command, m_UploadTicket,
                                             manager != nullptr ? manager->GetLastBufferSizeMB() : 4);
    // Detached after the wait, so that the upload has had this texture to deliver to; the store is
    // released once neither needs it.
    if (manager != nullptr) manager->Detach(command, m_UploadTicket, this);
    ReleaseTexData();
    return;
  }
  // Without a streamed upload the store holds whatever the load put inline.
  if (m_TexData != nullptr) UploadTexture(false);
}

void Texture2D::RebuildMipMap() {
  if (!HasMipMap() || m_TexData == nullptr) return;
  if (IsCompressedTextureFormat(m_TextureFormat)) {
    ORVEX_LOG_ERROR_OBJECT("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
    return;
  }
  if (m_TexData->GetData().empty()) return;
  // The data pointer is taken inside the loop, after this call, so the new levels go into the
  // texture's own store while an upload holding the old one sees no change.
  UnshareData();
  for (int image = 0; image < m_TexData->GetImageCount(); ++image)
    GenerateMipMaps(m_TexData->GetData().data() + static_cast<size_t>(m_TexData->GetImageSize()) * image, m_Width,
                    m_Height, 1, m_TextureFormat);
}

void Texture2D::UpdateImageData() {
  RebuildMipMap();
  UploadTexture(false);
}

void Texture2D::UpdateImageDataDontTouchMipmap() { UploadTexture(false); }

// The flags change before the upload, because UploadImages looks at m_IsReadable to decide whether
// the store is dropped afterwards. Compressed formats go straight to the upload, which avoids the
// error RebuildMipMap would report for them.
void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable) {
  if (makeNoLongerReadable) {
    m_IsReadable = false;
    m_LockedNonReadable = true;
  }
  if (IsCompressedTextureFormat(m_TextureFormat) || !updateMipmaps)
    UpdateImageDataDontTouchMipmap();
  else
    UpdateImageData();
}

// Counts the full chain of the stored size, not the levels held: 256 by 64 with 3 levels still
// gives 9.
int Texture2D::GetScriptMipmapCount() const { return HasMipMap() ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1; }

void Texture2D::UnloadFromGfxDevice(bool forceUnloadAll) {
  // A texture locked by Apply is not uploaded again by UploadToGfxDevice, so its device copy is
  // kept unless the caller insists.
  if (m_LockedNonReadable && !forceUnloadAll) return;
  ReleaseDeviceTextures();
}

void Texture2D::UploadToGfxDevice() {
  if (m_LockedNonReadable) return;
  // A readable texture without a store also comes this way, and UploadTexture reports the missing
  // data.
  if (m_TexData != nullptr || m_IsReadable) {
    UploadTexture(true);
    return;
  }
  // The pixels are gone: a texture from a file reads it again (its load uploads), keeping the sampler
  // settings it has now rather than the stored ones.
  if (!IsPersistent() || !HasPersistentManager()) return;
  // Copied by value, since the reload overwrites the fields. Its upload has applied the stored
  // settings, so the kept ones have to be applied again afterwards.
  const GLTextureSettings settings = m_TextureSettings;
  GetPersistentManager().ReloadFromDisk(*this);
  m_TextureSettings = settings;
  ApplySettings();
}

void Texture2D::ApplySettings() {
  Super::ApplySettings();
  // The base call covers the main texture. The unscaled one gets the same settings once it exists
  // on the device, so that both sample alike.
  if (!m_UnscaledUploaded) return;
  const int colorSpace = texture_device::GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
  m_TextureSettings.Apply(GetUnscaledTextureID(), GetDimension(), HasMipMap(), colorSpace, GetDepthCompareMode(), false);
}
