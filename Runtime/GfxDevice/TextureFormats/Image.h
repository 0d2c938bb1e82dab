#pragma once
// Views of pixel memory (ImageReference) and images owning theirs (Image). Rows are stored bottom-up:
// row 0 in memory is the bottom row of the picture. A view holds data only when both sides are positive
// and the format is an image format; every operation on a view without data does nothing.
#include <cstdint>

#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"

class ImageReference {
 public:
  ImageReference() = default;
  ImageReference(int width, int height, int rowBytes, int format, void* data);

  int GetFormat() const { return m_Format; }
  int GetWidth() const { return m_Width; }
  int GetHeight() const { return m_Height; }
  int GetRowBytes() const { return m_RowBytes; }
  uint8_t* GetImageData() const { return m_Data; }
  uint8_t* GetRowPtr(int row) const { return m_Data + static_cast<intptr_t>(row) * m_RowBytes; }

  // A view of the sub-rectangle (x, y, width, height), clipped to this view.
  ImageReference ClipImage(int x, int y, int width, int height) const;
  void FlipImageY();

 protected:
  int32_t m_Format = kTexFormatNone;
  int32_t m_Width = 0;
  int32_t m_Height = 0;
  int32_t m_RowBytes = 0;
  uint8_t* m_Data = nullptr;
};

// Owns a buffer of height x rowBytes bytes plus 16 spare bytes, aligned to 16, under label NewDelete.
class Image : public ImageReference {
 public:
  Image() = default;
  Image(int width, int height, int format);
  Image(const Image& other);
  Image& operator=(const Image& other);
  ~Image();

  // Changes sizes and format without converting pixels; the buffer stays when it is large enough (or,
  // with exactSize, exactly as large).
  void Reformat(int width, int height, int format, bool exactSize = false);
  // Changes sizes and format and blits the old contents into the new buffer with blitMode.
  void ReformatImage(int width, int height, int format, unsigned blitMode);

 private:
  void Allocate();
  void Free();
};

// Fills the part of image outside (0, 0, contentWidth, contentHeight) by repeating its edge pixels.
void PadImageEdges(ImageReference& image, int contentWidth, int contentHeight);
// Copies the block rows of a block-format image into a wider and taller block grid.
void PadCompressedImageData(int format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                            int destinationWidth, int destinationHeight, bool zeroFill);
