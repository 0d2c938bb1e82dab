/*
 * Answers questions about pixel-format codes from constant tables: masks with one bit per code for
 * yes-or-no facts, a byte table for pixel sizes and a descriptor array for channel layouts. The
 * byte sizes build on one another: CalculateImageSize measures one level,
 * CalculateImageMipMapsSize sums levels, and the complete size and the mip offset are that sum
 * with a different count. Nothing here keeps state, and an unknown code gets a neutral answer (0,
 * 1, false or the RGBA32 layout) instead of an error.
 */
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"

#include <algorithm>

namespace {

// Bytes per pixel of codes 0..61 (block formats and unnamed codes 0).
constexpr uint8_t kBytesPerPixel[kTextureFormatCount] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2,  // 0-9
    0, 0, 0, 2, 4, 2, 4, 8, 4, 8,   // 10-19
    16, 2, 0, 12, 0, 0, 0, 0, 0, 0,  // 20-29
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 30-39
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 40-49
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 50-59
    0, 0};

// Both ends are included, and `to` must stay below 64 because the mask has one bit per code.
// Bits(1, 3) gives 2 + 4 + 8 = 14.
constexpr uint64_t Bits(int from, int to) {
  uint64_t mask = 0;
  for (int i = from; i <= to; ++i) mask |= uint64_t{1} << i;
  return mask;
}
// RGBFloat (23) and the Crunch codes (28, 29) are left out although masks below hold them, so a
// code's validity cannot be inferred from the other masks.
constexpr uint64_t kValidMask = Bits(1, 22) | Bits(30, 36) | Bits(41, 61);
constexpr uint64_t kCompressedMask = Bits(10, 12) | Bits(28, 36) | Bits(41, 59);
constexpr uint64_t kImageMask = Bits(1, 8) | Bits(13, 21) | Bits(23, 23);
// PVRTC (30-33) and ASTC (48-59) are absent and get 1 from GetTextureFormatBlockSize; an ASTC side
// comes from GetASTCBlockSide instead.
constexpr uint64_t kFourBlockMask = Bits(10, 12) | Bits(34, 36) | Bits(41, 47);
constexpr uint64_t kAlphaMask = Bits(1, 2) | Bits(4, 6) | Bits(9, 9) | Bits(11, 14) | Bits(17, 17) | Bits(20, 20) |
                                Bits(31, 31) | Bits(33, 33) | Bits(36, 36) | Bits(46, 47) | Bits(54, 59);
constexpr uint64_t kFloatMask = Bits(6, 6) | Bits(18, 20) | Bits(23, 23);

// The range is tested before the shift because shifting a 64-bit value by a negative count or by
// 64 and more is undefined. ABGR32 (1000) therefore gives false here, which is why IsImageFormat
// names it separately.
bool InMask(uint64_t mask, int format) {
  return format >= 0 && format < 64 && ((mask >> format) & 1) != 0;
}

// Rounds up, so a partly covered block counts: 5 pixels with side 4 give (5 + 3) / 4 = 2.
constexpr int BlocksOf(int n, int side) { return (n + side - 1) / side; }

using Channel = PixelFormatDescriptor::Channel;
// The mask is built in 64 bits so that even a 32-bit channel would not overflow the shift. I(5,
// 11) gives 31 << 11 = 0xF800, the red of RGB565.
constexpr Channel I(int bits, int shift) {
  return {static_cast<uint8_t>(bits), static_cast<uint8_t>(shift),
          bits == 0 ? 0u : static_cast<uint32_t>(((uint64_t{1} << bits) - 1) << shift), false, 0};
}
constexpr Channel kNone = {0, 0, 0, false, 0};
constexpr Channel F(int index) { return {0, 0, 0, true, static_cast<uint8_t>(index)}; }

constexpr PixelFormatDescriptor kRGBA32Descriptor = {kPixelFormatInteger, 4, {I(8, 24), I(8, 0), I(8, 8), I(8, 16)}};
// GetPixelFormatDescriptor picks entries by position, so inserting one in the middle would shift
// the layouts of the formats after it.
constexpr PixelFormatDescriptor kDescriptors[] = {
    {kPixelFormatInteger, 1, {I(8, 0), kNone, kNone, kNone}},             // Alpha8
    {kPixelFormatInteger, 2, {I(4, 12), I(4, 8), I(4, 4), I(4, 0)}},      // ARGB4444
    {kPixelFormatInteger, 3, {kNone, I(8, 0), I(8, 8), I(8, 16)}},        // RGB24
    kRGBA32Descriptor,                                                    // RGBA32
    {kPixelFormatInteger, 4, {I(8, 0), I(8, 8), I(8, 16), I(8, 24)}},     // ARGB32
    {kPixelFormatFloat, 16, {F(0), F(1), F(2), F(3)}},                    // ARGBFloat
    {kPixelFormatInteger, 2, {kNone, I(5, 11), I(6, 5), I(5, 0)}},        // RGB565
    {kPixelFormatInteger, 3, {kNone, I(8, 16), I(8, 8), I(8, 0)}},        // BGR24
    {kPixelFormatInteger, 2, {I(4, 0), I(4, 12), I(4, 8), I(4, 4)}},      // RGBA4444
    {kPixelFormatInteger, 4, {I(8, 24), I(8, 16), I(8, 8), I(8, 0)}},     // BGRA32
    {kPixelFormatInteger, 4, {I(8, 0), I(8, 24), I(8, 16), I(8, 8)}},     // ABGR32
    {kPixelFormatHalf, 2, {kNone, F(0), kNone, kNone}},                   // RHalf
    {kPixelFormatHalf, 4, {kNone, F(0), F(1), kNone}},                    // RGHalf
    {kPixelFormatHalf, 8, {F(3), F(0), F(1), F(2)}},                      // RGBAHalf
    {kPixelFormatFloat, 4, {kNone, F(0), kNone, kNone}},                  // RFloat
    {kPixelFormatFloat, 8, {kNone, F(0), F(1), kNone}},                   // RGFloat
    {kPixelFormatFloat, 16, {F(3), F(0), F(1), F(2)}},                    // RGBAFloat
    {kPixelFormatFloat, 12, {kNone, F(0), F(1), F(2)}},                   // RGBFloat
};

}  // namespace

int GetTextureFormatBytesPerPixel(int format) {
  // ABGR32 lies far outside the table and has to be answered before the range check turns it into
  // 0.
  if (format == kTexFormatABGR32) return 4;
  if (format < 0 || format >= kTextureFormatCount) return 0;
  return kBytesPerPixel[format];
}

bool IsValidTextureFormat(int format) { return InMask(kValidMask, format); }
bool IsCompressedTextureFormat(int format) { return InMask(kCompressedMask, format); }
bool IsImageFormat(int format) { return format == kTexFormatABGR32 || InMask(kImageMask, format); }
int GetTextureFormatBlockSize(int format) { return InMask(kFourBlockMask, format) ? 4 : 1; }
bool HasAlphaTextureFormat(int format) { return InMask(kAlphaMask, format); }
bool IsFloatFormat(int format) { return InMask(kFloatMask, format); }

// For PVRTC this is the width below which CalculateImageSize stops shrinking a level: 16 for the
// 2-bit formats, 8 for the 4-bit ones.
int GetTextureFormatMinimumSize(int format) {
  if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2) return 16;
  if (format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4) return 8;
  return InMask(kFourBlockMask, format) ? 4 : 1;
}

int GetASTCBlockSide(int format) {
  static constexpr int kSides[6] = {4, 5, 6, 8, 10, 12};
  if (!IsASTCFormat(format)) return 0;
  // The RGB and RGBA runs list the same six sides in the same order, so the remainder serves both:
  // code 57 gives 9 % 6 = 3, side 8.
  return kSides[(format - kTexFormatASTC_RGB_4x4) % 6];
}

const PixelFormatDescriptor& GetPixelFormatDescriptor(int format) {
  switch (format) {
    case kTexFormatAlpha8: return kDescriptors[0];
    case kTexFormatARGB4444: return kDescriptors[1];
    case kTexFormatRGB24: return kDescriptors[2];
    case kTexFormatARGB32: return kDescriptors[4];
    case kTexFormatARGBFloat: return kDescriptors[5];
    case kTexFormatRGB565: return kDescriptors[6];
    case kTexFormatBGR24: return kDescriptors[7];
    case kTexFormatRGBA4444: return kDescriptors[8];
    case kTexFormatBGRA32: return kDescriptors[9];
    case kTexFormatABGR32: return kDescriptors[10];
    case kTexFormatRHalf: return kDescriptors[11];
    case kTexFormatRGHalf: return kDescriptors[12];
    case kTexFormatRGBAHalf: return kDescriptors[13];
    case kTexFormatRFloat: return kDescriptors[14];
    case kTexFormatRGFloat: return kDescriptors[15];
    case kTexFormatRGBAFloat: return kDescriptors[16];
    case kTexFormatRGBFloat: return kDescriptors[17];
    default: return kDescriptors[3];
  }
}

int32_t CalculateImageSize(int width, int height, int format) {
  if (width <= 0 || height <= 0) return 0;
  // The products are formed in 64 bits; 16384 x 16384 pixels of 16 bytes are already 2^32 and
  // would wrap to 0 in 32 bits.
  const int64_t w = width, h = height;
  int64_t size;
  switch (format) {
    case kTexFormatDXT1:
    case kTexFormatATC_RGB4:
    // The 8-byte ETC and EAC families count whole 4x4 blocks like the other block formats: a level whose
    // sides are not multiples of 4 still takes every block that covers it.
    case kTexFormatETC_RGB4:
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1:
      size = int64_t{BlocksOf(width, 4)} * BlocksOf(height, 4) * 8;
      break;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8:
    case kTexFormatEAC_RG:
    case kTexFormatEAC_RG_SIGNED:
    case kTexFormatETC2_RGBA8:
      size = int64_t{BlocksOf(width, 4)} * BlocksOf(height, 4) * 16;
      break;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
      // Small levels are charged as at least 16 x 8 pixels here and 8 x 8 in the 4-bit case; both
      // minimums come to 32 bytes (8 rows of 32 bits).
      size = (std::max<int64_t>(h, 8) * (w < 16 ? 32 : 2 * w) + 7) / 8;
      break;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
      size = (std::max<int64_t>(h, 8) * (w < 8 ? 32 : 4 * w) + 7) / 8;
      break;
    case kTexFormat21:
      size = w * h * 2;
      break;
    default:
      // An ASTC block takes 16 bytes whatever its side: 10 x 10 pixels in 6x6 blocks are 2 * 2 *
      // 16 = 64 bytes. A code without a pixel size, such as 22, ends at 0.
      if (const int side = GetASTCBlockSide(format); side != 0)
        size = int64_t{BlocksOf(width, side)} * BlocksOf(height, side) * 16;
      else
        size = h * w * GetTextureFormatBytesPerPixel(format);
      break;
  }
  // Too large a result is held at INT32_MAX and not wrapped, so a huge level cannot turn into a
  // small or negative size.
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

int CalculateMipMapCount3D(int width, int height, int depth) {
  // floor(log2) of a side through a nibble table over its highest set bits; -1 for 0.
  static constexpr int8_t kLog2Nibble[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
  // Drops four bits at a time until one nibble is left: 300 becomes 18, then 1, with base 8 and
  // table value 0, so the result is 8.
  auto floorLog2 = [](uint32_t v) {
    int base = 0;
    while (v >= 16) {
      v >>= 4;
      base += 4;
    }
    const int low = kLog2Nibble[v];
    return low < 0 ? (base == 0 ? -1 : base - 1) : base + low;
  };
  const int a = floorLog2(static_cast<uint32_t>(std::max(width, 0)));
  const int b = floorLog2(static_cast<uint32_t>(std::max(height, 0)));
  const int c = floorLog2(static_cast<uint32_t>(std::max(depth, 0)));
  // The largest side decides. 300 x 200 x 1 gives max(8, 7, 0) + 1 = 9 levels; with no positive
  // side it is -1 + 1 = 0.
  return std::max(a, std::max(b, c)) + 1;
}

int32_t CalculateImageMipMapsSize(int width, int height, int format, int count) {
  if (width <= 0 || height <= 0 || count <= 0) return 0;
  int64_t total = 0;
  for (int i = 0; i < count; ++i) {
    // Sides halve, rounding down, and stop at 1. The test on i keeps the shift count below the
    // width of int, beyond which a shift is undefined.
    const int w = i >= 31 ? 1 : std::max(width >> i, 1);
    const int h = i >= 31 ? 1 : std::max(height >> i, 1);
    total += CalculateImageSize(w, h, format);
  }
  return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

int32_t CalculateCompleteImageSize(int width, int height, int format) {
  return CalculateImageMipMapsSize(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

// The offset is the size of the levels before `mip`: for RGBA32 at 8 x 8, mip 2 starts at 256 + 64
// = 320, and mip 0 at 0.
int32_t CalculateMipMapOffset(int width, int height, int format, int mip) {
  return CalculateImageMipMapsSize(width, height, format, mip);
}
