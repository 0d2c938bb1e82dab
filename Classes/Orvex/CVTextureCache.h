#pragma once
// Pixel-buffer texture caches for the video player and the camera: a frame's pixel buffer becomes a
// native texture handle of the selected rendering interface (the GL texture name widened to pointer size
// on OpenGL ES; the Metal texture on Metal, which has no device on this platform, so its cache is never
// made). Over OpenGL ES the kit's cache copies the pixels into a GL texture. Main thread only.
#include <cstdint>
#include <memory>

#include "Platform/Kit/Media.h"
#include "Platform/Kit/TextureCache.h"

// What the operations hand out; the owner releases it with ReleaseCV (null is ignored).
struct CVTextureCacheRecord {
  std::shared_ptr<KitGLTextureCache> gl;
};
struct CVTextureRecord {
  std::shared_ptr<KitGLTexture> gl;
};
using CVTextureCacheRef = CVTextureCacheRecord*;
using CVTextureRef = CVTextureRecord*;
void ReleaseCV(CVTextureCacheRef cache);
void ReleaseCV(CVTextureRef texture);

// Null, after printing "Error at CVOpenGLESTextureCacheCreate: %d", when no cache can be made (on
// either interface).
CVTextureCacheRef CreateCVTextureCache();
void FlushCVTextureCache(CVTextureCacheRef cache);
// A BGRA texture of the image at that size; null, after printing
// "Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d", when none can be made.
CVTextureRef CreateTextureFromCVTextureCache(CVTextureCacheRef cache, const KitPixelBuffer& image, int width,
                                             int height);
// The GL name; stops the process on Metal.
uint32_t GetGLTextureFromCVTextureCache(CVTextureRef texture);
// The Metal texture; stops the process on OpenGL ES.
void* GetMetalTextureFromCVTextureCache(CVTextureRef texture);
// The native texture handle of the texture (0 for null).
uintptr_t GetTextureFromCVTextureCache(CVTextureRef texture);
// An empty BGRA pixel buffer of that size for rendering into.
std::shared_ptr<KitPixelBuffer> CreatePixelBufferForTextureCache(int width, int height);
CVTextureRef CreateReadableTextureFromCVTextureCache(CVTextureCacheRef cache, int width, int height,
                                                     std::shared_ptr<KitPixelBuffer>* pixelBuffer);
