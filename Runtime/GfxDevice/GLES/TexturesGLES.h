#pragma once
// The OpenGL ES back end's texture uploads: whole 2D, cube and 3D uploads with every mip level, and 2D
// sub-rectangle uploads. Formats the GPU cannot sample are converted through the image blitter or
// decoded in software before they reach GL; everything else goes up as stored. The device calls these
// with the GL name of its texture record; they bind the texture on unit 0 and leave it bound there.
// Render thread only (the thread that owns the context).
#include <cstddef>
#include <cstdint>

class ApiLayerGLES;
struct GraphicsCaps;

// The texture format GL is given for a texture of format `format` on this device.
int GetTextureUploadFormatGLES(int format, const GraphicsCaps& caps);
// True when the format is block-compressed and its family does not sample on this device.
bool NeedsTextureDecompressionGLES(int format, const GraphicsCaps& caps);

struct TextureUploadGLES {
  const uint8_t* data = nullptr;  // every face's levels, largest first
  size_t dataSize = 0;            // bytes readable at data
  size_t faceStride = 0;          // bytes from one cube face to the next
  int format = 0;                 // TextureFormat of the data
  int width = 0;
  int height = 0;
  int depth = 1;
  int mipCount = 1;
  bool sRGB = false;
  int kind = 2;  // GLTextureKind: 2 2D, 3 3D, 4 cube
};

// Uploads every face and level of `upload` into the GL texture `name`; returns the bytes given to GL
// (sizes of the upload format). Levels the data does not hold whole are not uploaded.
size_t UploadTextureLevelsGLES(ApiLayerGLES& api, const GraphicsCaps& caps, uint32_t name,
                               const TextureUploadGLES& upload);

// Replaces (x, y, width, height) of one level of a 2D texture; the data holds exactly that rectangle in
// `format`. False when the data is too short for it.
bool UploadTextureSubImageGLES(ApiLayerGLES& api, const GraphicsCaps& caps, uint32_t name, int mipLevel, int x, int y,
                               int width, int height, int format, bool sRGB, const uint8_t* data, size_t dataSize);
