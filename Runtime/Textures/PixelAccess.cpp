/*
 * Converts between stored texture bytes and colours, for single pixels and for rectangles, and
 * computes the decode vectors of scaled HDR textures. The per-pixel codecs are the base: single
 * reads, bilinear samples and rectangle copies work out a pixel's address and pass it to them, or
 * decompress the blocks around it when the format is compressed. Rectangle calls check size and
 * bounds before they touch pixels, and log and return false when a check fails, while single reads
 * fall back to opaque white. Compressed formats can be read but not written. Nothing is remembered
 * between calls, and the buffer a block read receives is released before that read returns.
 */
#include "Runtime/Textures/PixelAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TextureFormats/HalfConversion.h"
#include "Runtime/GfxDevice/TextureFormats/TextureDecompression.h"

namespace {

constexpr const char* kUnsupportedRead =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of "
    "supported compressed formats.";
constexpr const char* kUnsupportedWrite =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
constexpr ColorRGBAf kWhiteColor(1.0f, 1.0f, 1.0f, 1.0f);

// Builds the value byte by byte, low byte first, so p needs no alignment and the result does not
// depend on the host's byte order.
uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void StoreUint16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// index counts floats, not bytes. The memcpy lets p sit at an unaligned address, which a cast to
// float* would not allow.
float LoadFloat(const uint8_t* p, int index) {
  float f;
  std::memcpy(&f, p + index * 4, 4);
  return f;
}
void StoreFloat(uint8_t* p, int index, float f) { std::memcpy(p + index * 4, &f, 4); }
float LoadHalf(const uint8_t* p, int index) { return HalfToFloat(Load16(p + index * 2)); }
void StoreHalf(uint8_t* p, int index, float f) { StoreUint16(p + index * 2, FloatToHalf(f)); }

// Maps 0..1 onto 0..maximum, rounding to nearest; values outside clamp to the ends. With maximum
// 15, 0.5 gives 7.5 + 0.5 = 8. The result never exceeds maximum, so the packed formats can shift
// and OR the fields without one spilling into the next.
uint32_t Quantize(float c, uint32_t maximum) {
  if (c < 0.0f) return 0;
  if (c > 1.0f) return maximum;
  return static_cast<uint32_t>(c * static_cast<float>(maximum) + 0.5f);
}
uint8_t FloatToByte(float c) { return static_cast<uint8_t>(Quantize(c, 255)); }

// The formats whose blocks can be decompressed for a rectangle at any position. PVRTC is absent
// because ReadsAsBlocks accepts it for whole-image reads alone.
bool IsDecodableBlockFormat(int format) {
  return format == kTexFormatETC_RGB4 || format == kTexFormatETC2_RGB || format == kTexFormatETC2_RGBA1 ||
         format == kTexFormatETC2_RGBA8 || IsASTCFormat(format);
}

// The block formats of every family, decodable or not.
bool IsBlockFormat(int format) {
  // These range tests depend on the order of the format enum: a value inserted inside a range
  // becomes a block format here.
  return (format >= kTexFormatDXT1 && format <= kTexFormatDXT5) ||
         (format >= kTexFormatCrunchDXT1 && format <= kTexFormatATC_RGBA8) ||
         (format >= kTexFormatEAC_R && format <= kTexFormatASTC_RGBA_12x12);
}

// The level's pixel bytes at (x, y), rows width x bytes per pixel apart.
const uint8_t* PixelAt(const uint8_t* data, int width, int format, int x, int y) {
  const int bpp = GetTextureFormatBytesPerPixel(format);
  // The widening to size_t comes before the multiplication, so a large image's offset is not
  // computed in int.
  return data + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * bpp;
}

// The sums are made in 64 bits, so an x near the int maximum cannot overflow into a passing value.
// With width 8, x = 6 and rectWidth = 2 pass (8 <= 8) and rectWidth = 3 does not. Negative
// rectangle sizes would slip through, so callers refuse those first.
bool RectangleInside(int width, int height, int x, int y, int rectWidth, int rectHeight) {
  return x >= 0 && y >= 0 && int64_t{x} + rectWidth <= width && int64_t{y} + rectHeight <= height;
}

// The bounds refusal of rectangle reads: each applicable check overwrites the text of the one before.
void ReportReadOutOfBounds(int width, int height, int x, int y, int rectWidth, int rectHeight) {
  // With x = -1 and a rectangle that is also too tall, the height text is the one logged, because
  // that test runs last.
  char message[255];
  message[0] = '\0';
  if (x < 0) std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", x);
  if (y < 0) std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", y);
  if (int64_t{x} + rectWidth > width)
    std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", x, rectWidth, width);
  if (int64_t{y} + rectHeight > height)
    std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", y, rectHeight,
                  height);
  ORVEX_LOG_ERROR(message);
}

// Checks shared by both rectangle reads; then the decodable block path, when it applies, decoded into
// pixels (freed by the caller). Returns false after a refusal.
bool CheckRead(int width, int height, int x, int y, int rectWidth, int rectHeight) {
  // Must precede the bounds test, which relies on positive sizes.
  if (rectWidth <= 0 || rectHeight <= 0) {
    ORVEX_LOG_ERROR("Width and height must be positive");
    return false;
  }
  if (!RectangleInside(width, height, x, y, rectWidth, rectHeight)) {
    ReportReadOutOfBounds(width, height, x, y, rectWidth, rectHeight);
    return false;
  }
  return true;
}

// Chooses between decompression and the plain per-pixel path. A PVRTC rectangle qualifies when it
// covers the entire image; a partial one falls through to IsRectangleReadFormat and is refused
// there.
bool ReadsAsBlocks(int format, int width, int height, int x, int y, int rectWidth, int rectHeight) {
  if (IsDecodableBlockFormat(format)) return true;
  return IsPVRTCFormat(format) && x == 0 && y == 0 && rectWidth == width && rectHeight == height;
}

// Narrower than what the pixel decoders accept: RHalf, RFloat, BGR24 and the 4444 formats, for
// example, can be read one pixel at a time but not as a rectangle.
bool IsRectangleReadFormat(int format) {
  switch (format) {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatRGB565:
    case kTexFormatBGRA32:
    case kTexFormatRGBAHalf:
    case kTexFormatRGBAFloat: return true;
    default: return false;
  }
}

// Calls visit(column, row, rgba bytes) for every pixel of the rectangle from the decoded blocks.
template <class Visit>
bool VisitBlockRectangle(const uint8_t* data, int width, int height, int format, int x, int y, int rectWidth,
                         int rectHeight, Visit visit) {
  const DecompressedRegion region = DecompressRegion(data, static_cast<size_t>(CalculateImageSize(width, height, format)),
                                                     width, height, format, x, y, rectWidth, rectHeight);
  // visit has not run at this point, so whatever the caller prepared as its default result stays
  // as it was.
  if (region.pixels == nullptr) return false;
  // A non-zero blockSide means the region begins on a block boundary at or before (x, y), so the
  // rectangle starts at the remainder: x = 6 with blockSide 4 begins at column 2 of the region.
  // With blockSide 0 the region is addressed by the image's own coordinates.
  const int x0 = region.blockSide != 0 ? x % region.blockSide : x;
  const int y0 = region.blockSide != 0 ? y % region.blockSide : y;
  for (int j = 0; j < rectHeight; ++j)
    for (int i = 0; i < rectWidth; ++i)
      visit(i, j, region.pixels + (static_cast<size_t>(y0 + j) * region.width + static_cast<size_t>(x0 + i)) * 4);
  // The pixels die here, so a visitor must copy what it needs and not keep the pointer it was
  // given.
  FreeWithLabel(region.pixels, kMemTempAlloc);
  return true;
}

ColorRGBAf BytesToColor(const uint8_t* rgba) {
  return ColorRGBAf(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Pixel codecs

void DecodePixelToColor32(const uint8_t* p, int format, ColorRGBA32& out) {
  // Integer formats are unpacked here and float formats go through DecodePixelToColorF, which in
  // turn sends its byte formats back here. The two delegated sets must stay disjoint, or the
  // functions would call each other without end.
  switch (format) {
    case kTexFormatAlpha8: out = ColorRGBA32(255, 255, 255, p[0]); return;
    case kTexFormatARGB4444: {
      const uint16_t v = Load16(p);
      // Multiplying by 17 repeats the four bits in both halves of the byte, so 0 stays 0, 8
      // becomes 136 and 15 becomes 255.
      out = ColorRGBA32(((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17, (v >> 12) * 17);
      return;
    }
    case kTexFormatRGBA4444: {
      const uint16_t v = Load16(p);
      out = ColorRGBA32((v >> 12) * 17, ((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17);
      return;
    }
    case kTexFormatRGB24: out = ColorRGBA32(p[0], p[1], p[2], 255); return;
    case kTexFormatBGR24: out = ColorRGBA32(p[2], p[1], p[0], 255); return;
    case kTexFormatRGBA32: out = ColorRGBA32(p[0], p[1], p[2], p[3]); return;
    case kTexFormatARGB32: out = ColorRGBA32(p[1], p[2], p[3], p[0]); return;
    case kTexFormatBGRA32: out = ColorRGBA32(p[2], p[1], p[0], p[3]); return;
    case kTexFormatRGB565: {
      const uint16_t v = Load16(p);
      // The high bits are copied into the vacated low ones so that the full range is reached: r =
      // 31 gives 248 | 7 = 255, and r = 16 gives 128 | 4 = 132.
      const uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
      out = ColorRGBA32(static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
                        static_cast<uint8_t>(b << 3 | b >> 2), 255);
      return;
    }
    case kTexFormatARGBFloat:
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBAFloat:
    case kTexFormatRGBFloat: {
      // Values outside 0..1 are clamped by FloatToByte, so HDR detail is lost on this route.
      ColorRGBAf color;
      DecodePixelToColorF(p, format, color);
      out = ColorRGBA32(FloatToByte(color.r), FloatToByte(color.g), FloatToByte(color.b), FloatToByte(color.a));
      return;
    }
    // out is left untouched, so a caller that wants a defined colour must set one beforehand.
    default: ORVEX_LOG_ERROR(kUnsupportedRead);
  }
}

// Channels the format does not store read as 1, so an RHalf pixel holding 0.25 comes out as (0.25,
// 1, 1, 1). An unsupported format logs and leaves out unchanged, which is what lets GetImagePixel
// return white.
void DecodePixelToColorF(const uint8_t* p, int format, ColorRGBAf& out) {
  switch (format) {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGR24:
    case kTexFormatBGRA32: {
      ColorRGBA32 c;
      DecodePixelToColor32(p, format, c);
      out = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
      return;
    }
    case kTexFormatARGB4444: {
      const uint16_t v = Load16(p);
      out = ColorRGBAf(((v >> 8) & 15) / 15.0f, ((v >> 4) & 15) / 15.0f, (v & 15) / 15.0f, (v >> 12) / 15.0f);
      return;
    }
    case kTexFormatRGBA4444: {
      const uint16_t v = Load16(p);
      out = ColorRGBAf((v >> 12) / 15.0f, ((v >> 8) & 15) / 15.0f, ((v >> 4) & 15) / 15.0f, (v & 15) / 15.0f);
      return;
    }
    case kTexFormatRGB565: {
      const uint16_t v = Load16(p);
      // Each field is divided by its own maximum instead of passing through bytes, which keeps the
      // exact ratio: red 16 gives 16/31, not 132/255.
      out = ColorRGBAf((v >> 11) / 31.0f, ((v >> 5) & 63) / 63.0f, (v & 31) / 31.0f, 1.0f);
      return;
    }
    case kTexFormatARGBFloat:
      // Alpha is stored first, so the colour channels start at index 1.
      out = ColorRGBAf(LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3), LoadFloat(p, 0));
      return;
    case kTexFormatRHalf: out = ColorRGBAf(LoadHalf(p, 0), 1.0f, 1.0f, 1.0f); return;
    case kTexFormatRFloat: out = ColorRGBAf(LoadFloat(p, 0), 1.0f, 1.0f, 1.0f); return;
    case kTexFormatRGHalf: out = ColorRGBAf(LoadHalf(p, 0), LoadHalf(p, 1), 1.0f, 1.0f); return;
    case kTexFormatRGFloat: out = ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), 1.0f, 1.0f); return;
    case kTexFormatRGBAHalf: out = ColorRGBAf(LoadHalf(p, 0), LoadHalf(p, 1), LoadHalf(p, 2), LoadHalf(p, 3)); return;
    case kTexFormatRGBAFloat:
      out = ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3));
      return;
    case kTexFormatRGBFloat: out = ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), 1.0f); return;
    default: ORVEX_LOG_ERROR(kUnsupportedRead);
  }
}

// Byte formats are written directly; half and float formats share the loop at the end, which
// stores the leading channels in RGBA order. p must have room for one pixel of format, and nothing
// is written when the format is unsupported.
void EncodeColor32ToPixel(uint8_t* p, const ColorRGBA32& c, int format) {
  switch (format) {
    case kTexFormatAlpha8: p[0] = c.a; return;
    // The low bits are dropped, not rounded: byte 15 becomes 0 here, while EncodeColorFToPixel
    // rounds 15/255 up to 1. The two encoders can therefore differ by one step for the same
    // colour.
    case kTexFormatARGB4444: StoreUint16(p, (c.a >> 4) << 12 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | c.b >> 4); return;
    case kTexFormatRGBA4444: StoreUint16(p, (c.r >> 4) << 12 | (c.g >> 4) << 8 | (c.b >> 4) << 4 | c.a >> 4); return;
    case kTexFormatRGB565: StoreUint16(p, (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3); return;
    case kTexFormatRGB24: p[0] = c.r, p[1] = c.g, p[2] = c.b; return;
    case kTexFormatBGR24: p[0] = c.b, p[1] = c.g, p[2] = c.r; return;
    case kTexFormatRGBA32: p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a; return;
    case kTexFormatARGB32: p[0] = c.a, p[1] = c.r, p[2] = c.g, p[3] = c.b; return;
    case kTexFormatBGRA32: p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a; return;
    case kTexFormatABGR32: p[0] = c.a, p[1] = c.b, p[2] = c.g, p[3] = c.r; return;
    default: break;
  }
  const float channels[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
  int count = 0;
  bool half = false;
  switch (format) {
    case kTexFormatRHalf: count = 1, half = true; break;
    case kTexFormatRGHalf: count = 2, half = true; break;
    case kTexFormatRGBAHalf: count = 4, half = true; break;
    case kTexFormatRFloat: count = 1; break;
    case kTexFormatRGFloat: count = 2; break;
    case kTexFormatRGBFloat: count = 3; break;
    case kTexFormatRGBAFloat: count = 4; break;
    default: ORVEX_LOG_ERROR(kUnsupportedWrite); return;
  }
  // half selects the element size, two bytes or four, and count stops before channels the format
  // has no room for.
  for (int i = 0; i < count; ++i) half ? StoreHalf(p, i, channels[i]) : StoreFloat(p, i, channels[i]);
}

void EncodeColorFToPixel(uint8_t* p, const ColorRGBAf& c, int format) {
  switch (format) {
    case kTexFormatAlpha8: p[0] = FloatToByte(c.a); return;
    case kTexFormatARGB4444:
      StoreUint16(p, Quantize(c.a, 15) << 12 | Quantize(c.r, 15) << 8 | Quantize(c.g, 15) << 4 | Quantize(c.b, 15));
      return;
    case kTexFormatRGBA4444:
      StoreUint16(p, Quantize(c.r, 15) << 12 | Quantize(c.g, 15) << 8 | Quantize(c.b, 15) << 4 | Quantize(c.a, 15));
      return;
    case kTexFormatRGB565: StoreUint16(p, Quantize(c.r, 31) << 11 | Quantize(c.g, 63) << 5 | Quantize(c.b, 31)); return;
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGR24:
    case kTexFormatBGRA32:
    case kTexFormatABGR32:
      // Once the channels are bytes, the channel order is left to the byte encoder, so each layout
      // is written down in one place.
      EncodeColor32ToPixel(p, ColorRGBA32(FloatToByte(c.r), FloatToByte(c.g), FloatToByte(c.b), FloatToByte(c.a)),
                           format);
      return;
    case kTexFormatRHalf: StoreHalf(p, 0, c.r); return;
    case kTexFormatRGHalf: StoreHalf(p, 0, c.r), StoreHalf(p, 1, c.g); return;
    case kTexFormatRGBAHalf:
      StoreHalf(p, 0, c.r), StoreHalf(p, 1, c.g), StoreHalf(p, 2, c.b), StoreHalf(p, 3, c.a);
      return;
    case kTexFormatRFloat: StoreFloat(p, 0, c.r); return;
    case kTexFormatRGFloat: StoreFloat(p, 0, c.r), StoreFloat(p, 1, c.g); return;
    case kTexFormatRGBFloat: StoreFloat(p, 0, c.r), StoreFloat(p, 1, c.g), StoreFloat(p, 2, c.b); return;
    case kTexFormatRGBAFloat:
      StoreFloat(p, 0, c.r), StoreFloat(p, 1, c.g), StoreFloat(p, 2, c.b), StoreFloat(p, 3, c.a);
      return;
    case kTexFormatARGBFloat:
      StoreFloat(p, 0, c.a), StoreFloat(p, 1, c.r), StoreFloat(p, 2, c.g), StoreFloat(p, 3, c.b);
      return;
    default: ORVEX_LOG_ERROR(kUnsupportedWrite);
  }
}

// ---------------------------------------------------------------------------------------------------
// Single pixels

int AddressPixelCoordinate(int coordinate, int size, bool clamp) {
  // Keeps an empty side away from the modulo by zero and from a clamp whose upper bound would lie
  // below its lower one. The 0 returned is not a valid pixel index in that case.
  if (size < 1) return 0;
  if (clamp) return std::clamp(coordinate, 0, size - 1);
  // Wide arithmetic: the most negative coordinate must wrap too.
  const int64_t wrapped = int64_t{coordinate} % size;
  // The remainder takes the sign of the coordinate, so negatives need one size added: with size 4,
  // -1 gives -1 and then 3, while -4 gives 0 and stays 0.
  return static_cast<int>(wrapped < 0 ? wrapped + size : wrapped);
}

// Takes coordinates as they are and answers white outside the image; wrapping or clamping belongs
// to the caller, as in GetPixelFromData.
ColorRGBAf GetImagePixel(const ImageReference& image, int x, int y) {
  ColorRGBAf color = kWhiteColor;
  // The callers address their coordinates; a view without pixels has none to read.
  if (image.GetImageData() == nullptr || x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
    return color;
  const int bpp = GetTextureFormatBytesPerPixel(image.GetFormat());
  // The row address comes from the view itself, so rows may be further apart than width times
  // bytes per pixel.
  DecodePixelToColorF(image.GetRowPtr(y) + static_cast<size_t>(x) * bpp, image.GetFormat(), color);
  return color;
}

void SetImagePixel(ImageReference& image, int x, int y, bool clamp, const ColorRGBAf& color) {
  if (image.GetImageData() == nullptr) return;
  // Unlike the read above, the write addresses its coordinates itself, so an x one past the right
  // edge lands in column 0 when wrapping and in the last column when clamping.
  x = AddressPixelCoordinate(x, image.GetWidth(), clamp);
  y = AddressPixelCoordinate(y, image.GetHeight(), clamp);
  const int bpp = GetTextureFormatBytesPerPixel(image.GetFormat());
  EncodeColorFToPixel(image.GetRowPtr(y) + static_cast<size_t>(x) * bpp, color, image.GetFormat());
}

ColorRGBAf GetPixelFromData(const uint8_t* data, int width, int height, int format, bool clamp, int x, int y) {
  x = AddressPixelCoordinate(x, width, clamp);
  y = AddressPixelCoordinate(y, height, clamp);
  // Blocks must be handled before the plain path, which addresses single pixels by bytes per
  // pixel. An undecodable format is reported even when data is null, because this test comes
  // first.
  if (IsBlockFormat(format)) {
    if (!IsDecodableBlockFormat(format)) {
      ORVEX_LOG_ERROR(kUnsupportedRead);
      return kWhiteColor;
    }
    ColorRGBAf color = kWhiteColor;
    // White survives if there is nothing to decode or if decompression fails.
    if (width > 0 && height > 0 && data != nullptr)
      VisitBlockRectangle(data, width, height, format, x, y, 1, 1,
                          [&](int, int, const uint8_t* rgba) { color = BytesToColor(rgba); });
    return color;
  }
  if (data == nullptr || width < 1 || height < 1) return kWhiteColor;
  // The cast removes const because the view takes a mutable pointer; this path does nothing but
  // read through it.
  return GetImagePixel(
      ImageReference(width, height, GetTextureFormatRowBytes(width, format), format, const_cast<uint8_t*>(data)), x, y);
}

// Samples with no half-texel shift: u = 0.5 on a width of 4 gives px = 2, which is exactly texel 2
// with no blending. The clamp flag governs neighbours that fall off the image.
ColorRGBAf GetPixelBilinear(const uint8_t* data, int width, int height, int format, bool clamp, float u, float v) {
  const float px = u * static_cast<float>(width), py = v * static_cast<float>(height);
  // The cast truncates toward zero, so negative positions are moved down by just under one first.
  // For px = -0.25 this yields ix = -1 and fx = 0.75; plain truncation would give ix = 0 and a
  // negative weight.
  const int ix = static_cast<int>(px < 0.0f ? px - 0.99999994f : px);
  const int iy = static_cast<int>(py < 0.0f ? py - 0.99999994f : py);
  const float fx = px - static_cast<float>(ix), fy = py - static_cast<float>(iy);

  ColorRGBAf t[4] = {kWhiteColor, kWhiteColor, kWhiteColor, kWhiteColor};  // (ix, iy), (ix + 1, iy), (ix, iy + 1), (ix + 1, iy + 1)
  const bool block = IsBlockFormat(format);
  if (block && !IsDecodableBlockFormat(format)) {
    ORVEX_LOG_ERROR(kUnsupportedRead);
    return kWhiteColor;
  }
  // The shortcut needs both neighbours inside the image, since a single rectangle cannot wrap or
  // clamp. With width 8, ix = 6 qualifies and ix = 7 does not. The sums are widened so that ix + 1
  // cannot overflow in the test.
  if (block && ix >= 0 && int64_t{ix} + 1 < width && iy >= 0 && int64_t{iy} + 1 < height) {
    // One decode of the 2x2 neighbourhood instead of four.
    if (data != nullptr)
      VisitBlockRectangle(data, width, height, format, ix, iy, 2, 2,
                          [&](int i, int j, const uint8_t* rgba) { t[j * 2 + i] = BytesToColor(rgba); });
  } else {
    // Bit 0 of k selects the column and bit 1 the row, matching the order of t. Each texel is
    // addressed separately, so at the right edge ix + 1 becomes 0 when wrapping or width - 1 when
    // clamping.
    for (int k = 0; k < 4; ++k) t[k] = GetPixelFromData(data, width, height, format, clamp, ix + (k & 1), iy + (k >> 1));
  }
  // Blends along x in both rows and then between the rows. With fx = 0.25 and fy = 0 the result is
  // 0.75 of t[0] plus 0.25 of t[1]. The member pointer lets one formula serve all four channels.
  auto mix = [&](float ColorRGBAf::*channel) {
    return (t[0].*channel * (1.0f - fx) + t[1].*channel * fx) * (1.0f - fy) +
           (t[2].*channel * (1.0f - fx) + t[3].*channel * fx) * fy;
  };
  return ColorRGBAf(mix(&ColorRGBAf::r), mix(&ColorRGBAf::g), mix(&ColorRGBAf::b), mix(&ColorRGBAf::a));
}

// ---------------------------------------------------------------------------------------------------
// Rectangles

bool GetPixels(const uint8_t* data, int width, int height, int format, int x, int y, int rectWidth, int rectHeight,
               ColorRGBAf* out) {
  // out must hold rectWidth * rectHeight colours; they are packed without gaps, starting with row
  // y. A refused call leaves out unwritten.
  if (!CheckRead(width, height, x, y, rectWidth, rectHeight)) return false;
  if (ReadsAsBlocks(format, width, height, x, y, rectWidth, rectHeight))
    return VisitBlockRectangle(data, width, height, format, x, y, rectWidth, rectHeight,
                               [&](int i, int j, const uint8_t* rgba) {
                                 out[static_cast<size_t>(j) * rectWidth + i] = BytesToColor(rgba);
                               });
  // Tested after the block path, so block formats that cannot be decompressed for this rectangle
  // end here too.
  if (!IsRectangleReadFormat(format)) {
    ORVEX_LOG_ERROR(kUnsupportedRead);
    return false;
  }
  const int bpp = GetTextureFormatBytesPerPixel(format);
  for (int j = 0; j < rectHeight; ++j) {
    const uint8_t* row = PixelAt(data, width, format, x, y + j);
    ColorRGBAf* target = out + static_cast<size_t>(j) * rectWidth;
    if (format == kTexFormatRGBAFloat) {
      // A whole row can be copied because the stored pixel and ColorRGBAf are both four floats in
      // r, g, b, a order. Changing the layout of ColorRGBAf would break this and the raw copies in
      // SetPixels.
      std::memcpy(target, row, static_cast<size_t>(rectWidth) * sizeof(ColorRGBAf));
      continue;
    }
    for (int i = 0; i < rectWidth; ++i) DecodePixelToColorF(row + static_cast<size_t>(i) * bpp, format, target[i]);
  }
  return true;
}

// Follows the same route as GetPixels but produces bytes, so half and float sources are clamped to
// 0..1 and rounded.
bool GetPixels32(const uint8_t* data, int width, int height, int format, int x, int y, int rectWidth, int rectHeight,
                 ColorRGBA32* out) {
  if (!CheckRead(width, height, x, y, rectWidth, rectHeight)) return false;
  if (ReadsAsBlocks(format, width, height, x, y, rectWidth, rectHeight))
    return VisitBlockRectangle(data, width, height, format, x, y, rectWidth, rectHeight,
                               [&](int i, int j, const uint8_t* rgba) {
                                 out[static_cast<size_t>(j) * rectWidth + i] = ColorRGBA32(rgba[0], rgba[1], rgba[2], rgba[3]);
                               });
  if (!IsRectangleReadFormat(format)) {
    ORVEX_LOG_ERROR(kUnsupportedRead);
    return false;
  }
  const int bpp = GetTextureFormatBytesPerPixel(format);
  for (int j = 0; j < rectHeight; ++j) {
    const uint8_t* row = PixelAt(data, width, format, x, y + j);
    ColorRGBA32* target = out + static_cast<size_t>(j) * rectWidth;
    for (int i = 0; i < rectWidth; ++i) DecodePixelToColor32(row + static_cast<size_t>(i) * bpp, format, target[i]);
  }
  return true;
}

// Every refusal happens before the first write, so a failed call leaves the texture's pixels as
// they were. Colours are read row by row without gaps, and those beyond rectWidth * rectHeight are
// ignored.
bool SetPixels(uint8_t* data, int width, int height, int format, int x, int y, int rectWidth, int rectHeight,
               size_t count, const ColorRGBAf* colors) {
  if (IsBlockFormat(format)) {
    ORVEX_LOG_ERROR(kUnsupportedWrite);
    return false;
  }
  if (rectWidth <= 0 || rectHeight <= 0) {
    ORVEX_LOG_ERROR("Width and height must be positive");
    return false;
  }
  // The sizes are known to be positive here, so the casts keep their values, and the 64-bit
  // product cannot wrap: 65536 x 65536 would not fit in 32 bits.
  if (count < static_cast<uint64_t>(rectWidth) * static_cast<uint64_t>(rectHeight)) {
    ORVEX_LOG_ERROR("Array size must be at least width*height");
    return false;
  }
  if (!RectangleInside(width, height, x, y, rectWidth, rectHeight)) {
    ORVEX_LOG_ERROR("Texture rectangle is out of bounds");
    return false;
  }
  // The number of leading floats to copy raw from each colour; 0 sends the pixel through the
  // encoder instead.
  int floats = 0;
  // This list is shorter than what EncodeColorFToPixel can write: BGRA32, the 4444 formats,
  // RGBFloat and ARGBFloat, for example, are refused here.
  switch (format) {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatRGB565:
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf: break;
    case kTexFormatRFloat: floats = 1; break;
    case kTexFormatRGFloat: floats = 2; break;
    case kTexFormatRGBAFloat: floats = 4; break;
    default: ORVEX_LOG_ERROR(kUnsupportedWrite); return false;
  }
  const int bpp = GetTextureFormatBytesPerPixel(format);
  for (int j = 0; j < rectHeight; ++j) {
    // PixelAt returns a const pointer for the sake of the readers; data itself came in writable,
    // so removing const is legitimate.
    uint8_t* row = const_cast<uint8_t*>(PixelAt(data, width, format, x, y + j));
    const ColorRGBAf* source = colors + static_cast<size_t>(j) * rectWidth;
    if (floats == 4) {
      std::memcpy(row, source, static_cast<size_t>(rectWidth) * sizeof(ColorRGBAf));
    } else if (floats != 0) {
      // Takes r, or r and g, from the front of the colour, which works because those members come
      // first. The values arrive bit for bit, with no clamping.
      for (int i = 0; i < rectWidth; ++i) std::memcpy(row + static_cast<size_t>(i) * bpp, &source[i], floats * 4);
    } else {
      for (int i = 0; i < rectWidth; ++i) EncodeColorFToPixel(row + static_cast<size_t>(i) * bpp, source[i], format);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Scaled HDR decode values

namespace {

float ToLinear(float c) {
  // Below 1 this is the sRGB transfer curve, with its straight segment near black, so 0.5 gives
  // about 0.214. Above 1, where sRGB defines nothing, a plain 2.2 power takes over: 2 gives about
  // 4.59. Negative inputs stay on the straight segment and are never passed to pow.
  if (c <= 0.04045f) return c / 12.92f;
  if (c < 1.0f) return std::pow((c + 0.055f) / 1.055f, 2.4f);
  if (c == 1.0f) return 1.0f;
  return std::pow(c, 2.2f);
}

}  // namespace

// value scales the first component alone, and kind 4 and the default ignore both value and linear.
Vector4f GetTextureDecodeValuesScaled(int kind, bool linear, float value) {
  switch (kind) {
    case 0: return Vector4f(linear ? ToLinear(value) : value, 0.01f, 0.0f, 0.0f);
    case 1:
    // The doubling comes before the conversion, and the order matters because the curve is not
    // linear: a value of 0.5 gives ToLinear(1) = 1, whereas doubling afterwards would give about
    // 0.43.
    case 7: return Vector4f(linear ? ToLinear(2.0f * value) : 2.0f * value, 0.01f, 0.0f, 0.0f);
    case 2:
    case 5:
      // Here the factor is applied after the conversion, so in linear mode a value of 1 gives
      // exactly 34.493244. The second component also changes with the mode.
      return linear ? Vector4f(ToLinear(value) * 34.493244f, 2.2f, 0.0f, 0.0f) : Vector4f(5.0f * value, 1.0f, 0.0f, 0.0f);
    case 4: return Vector4f(2.0f, 0.01f, -1.0f, 0.0f);
    default: return Vector4f(1.0f, 0.01f, 0.0f, 0.0f);
  }
}
