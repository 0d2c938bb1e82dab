#pragma once
// Copying one image into another of another size and format: row converters through a table (with a
// detour through ARGB32 for pairs without a direct converter), point and fixed-point bilinear scalers,
// a separate path for float and half images, and a high-quality resize. Images without data, unknown
// modes and format pairs without converters leave the destination untouched.
#include <cstdint>

#include "Runtime/GfxDevice/TextureFormats/Image.h"

enum ImageBlitMode : unsigned {
  kBlitModeCopy = 0,       // overlapping region only, no scaling
  kBlitModePoint = 1,      // point-sampled scaling
  kBlitModeBilinear = 2,   // fixed-point bilinear scaling
  kBlitModeHighQuality = 3  // filtered resize
};

void BlitImage(ImageReference& destination, const ImageReference& source, unsigned mode);
inline void BlitImage(ImageReference&& destination, const ImageReference& source, unsigned mode) {
  BlitImage(destination, source, mode);
}
// Copies source with its lower-left corner at (x, y) of destination, clipped to both, in mode 0.
void BlitImageAt(ImageReference& destination, int x, int y, const ImageReference& source);

enum ClearImageFlags : int { kClearImageColor = 1, kClearImageAlpha = 2 };
// colour is (r, g, b, a); flags choose the colour and the alpha channels.
void ClearImage(ImageReference& image, const uint8_t color[4], int flags);

// Fills levels 1.. of a chain laid out level after level (each level's slices one after another).
void GenerateMipMaps(uint8_t* data, int width, int height, int depth, int format);
// Rebuilds the third channel of two-channel normals stored in 4-byte pixels.
void ReconstructNormalZ(ImageReference& image);

// Mode 3's resize of one image into another of the same format.
void ResizeImageHighQuality(const ImageReference& source, ImageReference& destination, bool sRGB);

// The luminance the converters give (r, g, b): weights 0.299, 0.587 and 0.114, each product truncated.
uint8_t LuminanceOf(uint8_t r, uint8_t g, uint8_t b);
