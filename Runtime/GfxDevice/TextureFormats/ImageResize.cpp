// The high-quality resize through stb_image_resize, compiled here with its allocations routed through the
// memory manager.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TextureFormats/ImageBlit.h"

namespace {
// ResizeFree must release with the same label used here, kMemTempAlloc, so change the two
// together.
void* ResizeAllocate(size_t size) { return AllocateWithLabel(size, 16, kMemTempAlloc, 0, __FILE__, __LINE__); }
void ResizeFree(void* p) {
  if (p != nullptr) FreeWithLabel(p, kMemTempAlloc);
}
}  // namespace

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
// These macros have to precede the include, or the library falls back to malloc and free. The
// comma expression discards context and yields the pointer.
#define STBIR_MALLOC(size, context) ((void)(context), ResizeAllocate(size))
#define STBIR_FREE(pointer, context) ((void)(context), ResizeFree(pointer))
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

void ResizeImageHighQuality(const ImageReference& source, ImageReference& destination, bool sRGB) {
  if (source.GetImageData() == nullptr || destination.GetImageData() == nullptr) return;
  const int format = source.GetFormat();
  if (destination.GetFormat() != format) return;
  stbir_datatype type = STBIR_TYPE_UINT8;
  // The defaults describe four 8-bit channels without alpha, and each case overrides only what
  // differs. The alpha index is the channel's position in memory: 0 for ARGB, 3 for RGBA.
  int channels = 4, alpha = STBIR_ALPHA_CHANNEL_NONE;
  switch (format) {
    // The single channel counts as alpha, so it is filtered linearly even when sRGB is set.
    case kTexFormatAlpha8: channels = 1, alpha = 0; break;
    case kTexFormatRGB24:
    case kTexFormatBGR24: channels = 3; break;
    case kTexFormatRGBA32:
    case kTexFormatBGRA32: alpha = 3; break;
    case kTexFormatARGB32: alpha = 0; break;
    case kTexFormatRGBFloat: type = STBIR_TYPE_FLOAT, channels = 3; break;
    case kTexFormatARGBFloat: type = STBIR_TYPE_FLOAT, alpha = 0; break;
    case kTexFormatRGBAFloat: type = STBIR_TYPE_FLOAT, alpha = 3; break;
    default: return;
  }
  // The library reads and writes floats in place: rows of float views that are not 4-byte aligned go
  // through aligned copies.
  auto aligned = [](const ImageReference& image) {
    // The stride matters as well as the base: with 38-byte rows, an aligned first row puts the
    // second at offset 38, which is misaligned.
    return (reinterpret_cast<uintptr_t>(image.GetImageData()) % 4 == 0) && image.GetRowBytes() % 4 == 0;
  };
  if (type == STBIR_TYPE_FLOAT && (!aligned(source) || !aligned(destination))) {
    Image from(source.GetWidth(), source.GetHeight(), format), to(destination.GetWidth(), destination.GetHeight(), format);
    BlitImage(from, source, kBlitModeCopy);
    // The nested call takes the direct path only if both temporaries have aligned data and
    // strides; otherwise it would enter this branch again.
    ResizeImageHighQuality(from, to, sRGB);
    BlitImage(destination, to, kBlitModeCopy);
    return;
  }
  // Mitchell when an axis shrinks, the cubic B-spline otherwise.
  const stbir_filter horizontal = destination.GetWidth() < source.GetWidth() ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
  // Each axis chooses separately: 256x64 to 128x128 uses Mitchell across and the B-spline down. An
  // unchanged axis also gets the B-spline, which smooths, so an equal-size resize is not an exact
  // copy.
  const stbir_filter vertical = destination.GetHeight() < source.GetHeight() ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
  // Flags of 0 make the library weight colours by alpha while filtering, so transparent pixels do
  // not bleed into their neighbours.
  stbir_resize(source.GetImageData(), source.GetWidth(), source.GetHeight(), source.GetRowBytes(), destination.GetImageData(),
               destination.GetWidth(), destination.GetHeight(), destination.GetRowBytes(), type, channels, alpha, 0,
               STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, horizontal, vertical,
               sRGB ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, nullptr);
}
