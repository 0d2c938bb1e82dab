/*
 * Implements views over rows of pixels and the subclass that allocates and frees its own buffer.
 * Copying and reformatting come down to setting the sizes, deciding whether the buffer can stay,
 * and letting BlitImage move the pixels. A null data pointer marks an empty image, and clipping,
 * flipping and freeing test for it. The free functions at the end fill the area around smaller
 * content, by pixel or by compressed block.
 */
#include "Runtime/GfxDevice/TextureFormats/Image.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TextureFormats/ImageBlit.h"

namespace {

bool HoldsData(int width, int height, int format) { return width > 0 && height > 0 && IsImageFormat(format); }

template <int N>
void SwapElements(uint8_t* a, uint8_t* b, int count) {
  for (int i = 0; i < count; ++i) {
    uint8_t t[N];
    std::memcpy(t, a + i * N, N);
    std::memcpy(a + i * N, b + i * N, N);
    std::memcpy(b + i * N, t, N);
  }
}

}  // namespace

ImageReference::ImageReference(int width, int height, int rowBytes, int format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes) {
  // m_Data keeps its null default when the size or format is unusable, so a clip that came out
  // empty carries no pointer.
  if (HoldsData(width, height, format)) m_Data = static_cast<uint8_t*>(data);
}

ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const {
  if (m_Data == nullptr) return ImageReference(0, 0, 0, m_Format, nullptr);
  const int x0 = std::clamp(x, 0, m_Width);
  const int y0 = std::clamp(y, 0, m_Height);
  // The sum is 64-bit so that a huge width cannot wrap: x0 = 10 with a width of INT_MAX still ends
  // at m_Width.
  int w = static_cast<int>(std::min<int64_t>(int64_t{x0} + width, m_Width) - x0);
  int h = static_cast<int>(std::min<int64_t>(int64_t{y0} + height, m_Height) - y0);
  if (w < 1) w = 0;
  if (h < 1) h = 0;
  uint8_t* data = m_Data + static_cast<intptr_t>(y0) * m_RowBytes +
                  static_cast<intptr_t>(x0) * GetTextureFormatBytesPerPixel(m_Format);
  return ImageReference(w, h, m_RowBytes, m_Format, data);
}

void ImageReference::FlipImageY() {
  if (m_Width <= 0 || m_Height <= 0 || m_Data == nullptr) return;
  const PixelFormatDescriptor& d = GetPixelFormatDescriptor(m_Format);
  // Counts pixel bytes only, so bytes between the end of a row and its stride stay in place. With
  // an odd height the middle row mirrors itself and the loop stops before it.
  const int rowBytes = m_Width * GetTextureFormatBytesPerPixel(m_Format);
  for (int i = 0; i < m_Height / 2; ++i) {
    uint8_t* a = GetRowPtr(i);
    uint8_t* b = GetRowPtr(m_Height - 1 - i);
    if (d.kind == kPixelFormatHalf) {
      SwapElements<2>(a, b, rowBytes / 2);
    } else if (d.kind == kPixelFormatFloat) {
      SwapElements<4>(a, b, rowBytes / 4);
    } else {
      // The pixel size is the format's own: formats without a layout borrow RGBA32's descriptor.
      switch (GetTextureFormatBytesPerPixel(m_Format)) {
        case 1: SwapElements<1>(a, b, m_Width); break;
        case 2: SwapElements<2>(a, b, m_Width); break;
        case 3: SwapElements<3>(a, b, m_Width); break;
        case 4: SwapElements<4>(a, b, m_Width); break;
        default: return;
      }
    }
  }
}

Image::Image(int width, int height, int format)
    : ImageReference(width, height, GetTextureFormatRowBytes(width, format), format, nullptr) {
  Allocate();
}

// The base starts empty, so Reformat inside the assignment finds no buffer to keep and allocates
// one if there is data to hold.
Image::Image(const Image& other) : ImageReference() { *this = other; }

Image& Image::operator=(const Image& other) {
  if (this == &other) return *this;
  Reformat(other.m_Width, other.m_Height, other.m_Format);
  BlitImage(*this, other, kBlitModeCopy);
  return *this;
}

Image::~Image() { Free(); }

void Image::Allocate() {
  m_Data = nullptr;
  if (!HoldsData(m_Width, m_Height, m_Format)) return;
  const size_t size = static_cast<size_t>(m_Height) * static_cast<size_t>(m_RowBytes) + GetImagePadding(m_Format);
  m_Data = static_cast<uint8_t*>(AllocateWithLabel(size, 16, kMemNewDelete, 0, __FILE__, __LINE__));
}

void Image::Free() {
  if (m_Data != nullptr) FreeWithLabel(m_Data, kMemNewDelete);
  m_Data = nullptr;
}

void Image::Reformat(int width, int height, int format, bool exactSize) {
  // Measured from the current size, not from what was once allocated: after shrinking from 64 rows
  // to 16, growing back to 64 allocates again.
  const int64_t oldMeasure = int64_t{m_Height} * m_RowBytes + GetTextureFormatBytesPerPixel(m_Format);
  const int rowBytes = GetTextureFormatRowBytes(width, format);
  const int64_t newMeasure = int64_t{height} * rowBytes + GetTextureFormatBytesPerPixel(format);
  const bool keep = m_Data != nullptr && HoldsData(width, height, format) &&
                    (exactSize ? oldMeasure == newMeasure : oldMeasure >= newMeasure);
  m_Width = width;
  m_Height = height;
  m_Format = format;
  m_RowBytes = rowBytes;
  if (keep) return;
  Free();
  Allocate();
}

void Image::ReformatImage(int width, int height, int format, unsigned blitMode) {
  if (width == m_Width && height == m_Height && format == m_Format) return;
  // The old pixels must live until the blit has read them, so the new buffer is built apart and
  // swapped in. fresh then frees the old one when it goes out of scope.
  Image fresh(width, height, format);
  BlitImage(fresh, *this, blitMode);
  std::swap(m_Format, fresh.m_Format);
  std::swap(m_Width, fresh.m_Width);
  std::swap(m_Height, fresh.m_Height);
  std::swap(m_RowBytes, fresh.m_RowBytes);
  std::swap(m_Data, fresh.m_Data);
}

void PadImageEdges(ImageReference& image, int contentWidth, int contentHeight) {
  const int n = GetTextureFormatBytesPerPixel(image.GetFormat());
  const int W = image.GetWidth(), H = image.GetHeight();
  if (n == 0 || image.GetImageData() == nullptr || contentWidth < 1 || contentHeight < 1) return;
  const int cw = std::min(contentWidth, W), ch = std::min(contentHeight, H);
  for (int row = 0; row < ch; ++row) {
    uint8_t* p = image.GetRowPtr(row);
    // With content 3 pixels wide in a width of 5, columns 3 and 4 repeat column 2.
    for (int x = cw; x < W; ++x) std::memcpy(p + x * n, p + (cw - 1) * n, n);
  }
  // The last content pixel is saved once to fill the corner beyond both edges; a pixel must fit
  // these 16 bytes.
  uint8_t corner[16];
  std::memcpy(corner, image.GetRowPtr(ch - 1) + (cw - 1) * n, n);
  for (int row = ch; row < H; ++row) {
    uint8_t* p = image.GetRowPtr(row);
    std::memcpy(p, image.GetRowPtr(ch - 1), static_cast<size_t>(cw) * n);
    for (int x = cw; x < W; ++x) std::memcpy(p + x * n, corner, n);
  }
}

void PadCompressedImageData(int format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                            int destinationWidth, int destinationHeight, bool zeroFill) {
  const int side = IsASTCFormat(format) ? GetASTCBlockSide(format) : 4;
  int blockBytes = 16;
  switch (format) {
    case kTexFormatDXT1: case kTexFormatETC_RGB4: case kTexFormatATC_RGB4: case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED: case kTexFormatETC2_RGB: case kTexFormatETC2_RGBA1:
      blockBytes = 8;
      break;
    default:
      break;
  }
  // Rounds up, since a partly covered block is stored whole: 5 texels with a side of 4 take 2
  // blocks.
  auto blocks = [side](int n) { return (std::max(n, 0) + side - 1) / side; };
  const size_t sourceRow = static_cast<size_t>(blocks(sourceWidth)) * blockBytes;
  const size_t destinationRow = static_cast<size_t>(blocks(destinationWidth)) * blockBytes;
  // A source wider in blocks than the destination is not copied at all. The destination needs room
  // for every source block row, since all of them are written.
  if (sourceRow > destinationRow) return;
  const int rows = blocks(sourceHeight);
  for (int r = 0; r < rows; ++r) {
    std::memcpy(destination + r * destinationRow, source + r * sourceRow, sourceRow);
    if (zeroFill) std::memset(destination + r * destinationRow + sourceRow, 0, destinationRow - sourceRow);
  }
  if (zeroFill && blocks(destinationHeight) > rows)
    std::memset(destination + rows * destinationRow, 0, (blocks(destinationHeight) - rows) * destinationRow);
}
