#pragma once
// Pixel-format codes of textures and images, their per-format facts and the byte sizes of images and mip
// chains. The codes are the values serialized textures store ("m_TextureFormat"), so they are fixed.
#include <cstdint>

enum TextureFormat : int32_t {
  kTexFormatNone = 0,
  kTexFormatAlpha8 = 1,
  kTexFormatARGB4444 = 2,
  kTexFormatRGB24 = 3,
  kTexFormatRGBA32 = 4,
  kTexFormatARGB32 = 5,
  kTexFormatARGBFloat = 6,
  kTexFormatRGB565 = 7,
  kTexFormatBGR24 = 8,
  kTexFormatAlpha16 = 9,
  kTexFormatDXT1 = 10,
  kTexFormatDXT3 = 11,
  kTexFormatDXT5 = 12,
  kTexFormatRGBA4444 = 13,
  kTexFormatBGRA32 = 14,
  kTexFormatRHalf = 15,
  kTexFormatRGHalf = 16,
  kTexFormatRGBAHalf = 17,
  kTexFormatRFloat = 18,
  kTexFormatRGFloat = 19,
  kTexFormatRGBAFloat = 20,
  kTexFormat21 = 21,  // 2 bytes per pixel, no channel layout
  kTexFormat22 = 22,  // accepted, no size
  kTexFormatRGBFloat = 23,
  kTexFormatCrunchDXT1 = 28,
  kTexFormatCrunchDXT5 = 29,
  kTexFormatPVRTC_RGB2 = 30,
  kTexFormatPVRTC_RGBA2 = 31,
  kTexFormatPVRTC_RGB4 = 32,
  kTexFormatPVRTC_RGBA4 = 33,
  kTexFormatETC_RGB4 = 34,
  kTexFormatATC_RGB4 = 35,
  kTexFormatATC_RGBA8 = 36,
  kTexFormatEAC_R = 41,
  kTexFormatEAC_R_SIGNED = 42,
  kTexFormatEAC_RG = 43,
  kTexFormatEAC_RG_SIGNED = 44,
  kTexFormatETC2_RGB = 45,
  kTexFormatETC2_RGBA1 = 46,
  kTexFormatETC2_RGBA8 = 47,
  kTexFormatASTC_RGB_4x4 = 48,
  kTexFormatASTC_RGB_5x5 = 49,
  kTexFormatASTC_RGB_6x6 = 50,
  kTexFormatASTC_RGB_8x8 = 51,
  kTexFormatASTC_RGB_10x10 = 52,
  kTexFormatASTC_RGB_12x12 = 53,
  kTexFormatASTC_RGBA_4x4 = 54,
  kTexFormatASTC_RGBA_5x5 = 55,
  kTexFormatASTC_RGBA_6x6 = 56,
  kTexFormatASTC_RGBA_8x8 = 57,
  kTexFormatASTC_RGBA_10x10 = 58,
  kTexFormatASTC_RGBA_12x12 = 59,
  kTexFormat60 = 60,
  kTexFormat61 = 61,
  kTexFormatABGR32 = 1000,    // image memory only, never a texture's format
  kTexFormatLuminance8 = 1001  // inside the blitter's converter table only
};

constexpr int kTextureFormatCount = 62;  // codes 0..61

int GetTextureFormatBytesPerPixel(int format);
inline int GetTextureFormatRowBytes(int width, int format) { return width * GetTextureFormatBytesPerPixel(format); }
inline int GetImagePadding(int /*format*/) { return 16; }

bool IsValidTextureFormat(int format);
bool IsCompressedTextureFormat(int format);
// Formats whose memory an image may address pixel by pixel.
bool IsImageFormat(int format);
int GetTextureFormatBlockSize(int format);
int GetTextureFormatMinimumSize(int format);
bool HasAlphaTextureFormat(int format);
inline bool IsHalfFormat(int format) { return format >= kTexFormatRHalf && format <= kTexFormatRGBAHalf; }
bool IsFloatFormat(int format);
inline bool IsFloatOrHalfFormat(int format) { return IsHalfFormat(format) || IsFloatFormat(format); }
inline bool IsASTCFormat(int format) { return format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12; }
inline bool IsPVRTCFormat(int format) { return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4; }
// Side of an ASTC format's square block; 0 for every other format.
int GetASTCBlockSide(int format);

// Render-texture format predicates kept with the format tables.
inline bool IsDepthRenderTextureFormat(int format) { return format == 1 || format == 3; }
inline bool IsRenderTextureFormatGroupA(int format) {
  return format == 1 || format == 2 || format == 3 || format == 13 || format == 15;
}
inline bool IsRenderTextureFormatGroupB(int format) { return format == 11 || format == 12 || format == 14; }

enum PixelFormatKind : int32_t { kPixelFormatInteger = 0, kPixelFormatFloat = 1, kPixelFormatHalf = 2 };

// Channel layout of a pixel format, channels in the order A, R, G, B. Integer formats give bit counts,
// shifts within the little-endian pixel value and masks; float and half formats give presence and the
// component index.
struct PixelFormatDescriptor {
  PixelFormatKind kind;
  int32_t bytesPerPixel;
  struct Channel {
    uint8_t bits;
    uint8_t shift;
    uint32_t mask;
    bool present;
    uint8_t index;
  } channels[4];
};
enum { kChannelA = 0, kChannelR = 1, kChannelG = 2, kChannelB = 3 };

// Every code without a layout of its own, block formats included, gets the RGBA32 layout.
const PixelFormatDescriptor& GetPixelFormatDescriptor(int format);

// Bytes of one level of width x height pixels; 0 when a side is not positive. Block formats count whole
// blocks, so a level never claims fewer bytes than its blocks take.
int32_t CalculateImageSize(int width, int height, int format);
int CalculateMipMapCount3D(int width, int height, int depth);
int32_t CalculateImageMipMapsSize(int width, int height, int format, int count);
int32_t CalculateCompleteImageSize(int width, int height, int format);
// Bytes before level `mip` of a chain starting at width x height.
int32_t CalculateMipMapOffset(int width, int height, int format, int mip);
