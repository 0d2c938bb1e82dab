#pragma once
// The CPU copy of a 2D or cube texture's pixels, every image with its mip chain in one block, shared by
// reference count with the threads that upload or read it. The owner decides when the bytes may change.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/TextureFormats/Image.h"

class SharedTextureData : public ThreadSharedObject {
 public:
  // With allocate, the data holds imageSize x imageCount bytes and one spare pixel (none for block
  // formats); with fill as well, every byte is 0xCD. Without allocate the data stays empty.
  SharedTextureData(MemLabel label, int width, int height, int format, int imageSize, int imageCount, int mipCount,
                    bool fill, bool allocate);

  // Image imageIndex at mip as a view; false for empty data and for block formats, which have no pixels
  // to address.
  bool GetImageReference(ImageReference& image, int imageIndex, int mip) const;
  ImageReference GetImageReference(int imageIndex, int mip) const;

  dynamic_array<uint8_t>& GetData() { return m_Data; }
  const dynamic_array<uint8_t>& GetData() const { return m_Data; }
  int GetWidth() const { return m_Width; }
  int GetHeight() const { return m_Height; }
  int GetFormat() const { return m_Format; }
  int GetImageSize() const { return m_ImageSize; }
  int GetImageCount() const { return m_ImageCount; }
  int GetMipCount() const { return m_MipCount; }

 private:
  dynamic_array<uint8_t> m_Data;
  int32_t m_Width;
  int32_t m_Height;
  int32_t m_Format;
  int32_t m_ImageSize;
  int32_t m_ImageCount;
  int32_t m_MipCount;
};

// The bytes a store of imageCount images of imageSize bytes in format allocates: the images and one spare
// pixel (none for block formats).
size_t SharedTextureDataBytes(int format, int imageSize, int imageCount);

// The same addressing over any block of images: image imageIndex at mip of imageSize-byte images.
bool GetImageReferenceIn(ImageReference& image, uint8_t* data, size_t dataSize, int imageSize, int width, int height,
                         int format, int imageIndex, int mip);
