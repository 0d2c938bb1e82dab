#pragma once
// Reading and writing single pixels and rectangles of pixels in the memory of one level of any texture
// format: the per-format pixel codecs, addressed single-pixel and bilinear reads (block formats with a
// software decoder are decoded for the read), rectangle reads and writes with their refusals, and the
// HDR decode values of textures. Refusals go to the log as errors. Pixel rows count from the bottom.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/GfxDevice/ShaderProperties/TextureProperties.h"
#include "Runtime/GfxDevice/TextureFormats/Image.h"

// One pixel at pixel in format; unsupported formats report and leave out untouched.
void DecodePixelToColor32(const uint8_t* pixel, int format, ColorRGBA32& out);
void DecodePixelToColorF(const uint8_t* pixel, int format, ColorRGBAf& out);
void EncodeColor32ToPixel(uint8_t* pixel, const ColorRGBA32& color, int format);
void EncodeColorFToPixel(uint8_t* pixel, const ColorRGBAf& color, int format);

// A coordinate addressed against size: clamped into [0, size - 1], or repeated (c mod size, negative
// values wrapping from the far end); 0 for a size below 1.
int AddressPixelCoordinate(int coordinate, int size, bool clamp);

// The pixel at (x, y), which callers address into the image first. White for an image without data or
// coordinates outside it, and for formats without a decoder.
ColorRGBAf GetImagePixel(const ImageReference& image, int x, int y);
// Writes colour at (x, y) addressed by clamp; nothing for an image without data.
void SetImagePixel(ImageReference& image, int x, int y, bool clamp, const ColorRGBAf& color);

// Reads of one level given by its raw data (rows width x bytes per pixel apart; block formats hold
// whole blocks). Levels without pixels and block formats without a decoder read white.
ColorRGBAf GetPixelFromData(const uint8_t* data, int width, int height, int format, bool clamp, int x, int y);
ColorRGBAf GetPixelBilinear(const uint8_t* data, int width, int height, int format, bool clamp, float u, float v);
// The rectangle, row after row, into out (rectWidth x rectHeight colours).
bool GetPixels(const uint8_t* data, int width, int height, int format, int x, int y, int rectWidth, int rectHeight,
               ColorRGBAf* out);
bool GetPixels32(const uint8_t* data, int width, int height, int format, int x, int y, int rectWidth, int rectHeight,
                 ColorRGBA32* out);
// Writes the rectangle from colors, which holds count colours.
bool SetPixels(uint8_t* data, int width, int height, int format, int x, int y, int rectWidth, int rectHeight,
               size_t count, const ColorRGBAf* colors);

// The HDR decode shader values of a texture's lightmap kind with the first value derived from value (an
// intensity, say); the unscaled values are the shader system's GetTextureDecodeValues.
Vector4f GetTextureDecodeValuesScaled(int kind, bool linear, float value);
