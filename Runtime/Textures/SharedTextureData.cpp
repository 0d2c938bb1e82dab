/*
 * Sizes the pixel block of a texture and finds one mip level of one image inside it. Both member
 * lookups go through the free function, which works on any block laid out the same way. It takes
 * the geometry as given and checks the resulting range against the real byte count.
 */
#include "Runtime/Textures/SharedTextureData.h"

#include <algorithm>

SharedTextureData::SharedTextureData(MemLabel label, int width, int height, int format, int imageSize, int imageCount,
                                     int mipCount, bool fill, bool allocate)
    : m_Data(label),
      m_Width(width),
      m_Height(height),
      m_Format(format),
      m_ImageSize(imageSize),
      m_ImageCount(imageCount),
      m_MipCount(mipCount) {
  // The geometry above is recorded either way, but lookups fail while the data is empty.
  if (!allocate) return;
  const size_t size = SharedTextureDataBytes(format, imageSize, imageCount);
  if (fill) m_Data.resize_initialized(size, 0xCD);
  else m_Data.resize_uninitialized(size);
}

size_t SharedTextureDataBytes(int format, int imageSize, int imageCount) {
  const int extra = IsCompressedTextureFormat(format) ? 0 : GetTextureFormatBytesPerPixel(format);
  // The clamps come before the casts, which would turn -1 into a huge size.
  return static_cast<size_t>(std::max(imageSize, 0)) * static_cast<size_t>(std::max(imageCount, 0)) + extra;
}

bool GetImageReferenceIn(ImageReference& image, uint8_t* data, size_t dataSize, int imageSize, int width, int height,
                         int format, int imageIndex, int mip) {
  if (data == nullptr || dataSize == 0 || IsCompressedTextureFormat(format) || imageIndex < 0 || mip < 0) return false;
  // Sizes halve, rounding down, but stay at least 1: 8x2 at mip 2 is 2x1. Shifting an int by 32 or
  // more is undefined, hence the cut-off.
  const int w = mip >= 31 ? 1 : std::max(width >> mip, 1), h = mip >= 31 ? 1 : std::max(height >> mip, 1);
  const size_t offset = static_cast<size_t>(imageSize) * imageIndex + static_cast<size_t>(CalculateMipMapOffset(width, height, format, mip));
  // A view never reaches past the data.
  if (offset + static_cast<size_t>(CalculateImageSize(w, h, format)) > dataSize) return false;
  image = ImageReference(w, h, GetTextureFormatRowBytes(w, format), format, data + offset);
  return true;
}

bool SharedTextureData::GetImageReference(ImageReference& image, int imageIndex, int mip) const {
  return GetImageReferenceIn(image, const_cast<uint8_t*>(m_Data.data()), m_Data.size(), m_ImageSize, m_Width, m_Height,
                             m_Format, imageIndex, mip);
}

ImageReference SharedTextureData::GetImageReference(int imageIndex, int mip) const {
  ImageReference image;
  // A failed lookup leaves the view as default-constructed.
  GetImageReference(image, imageIndex, mip);
  return image;
}
