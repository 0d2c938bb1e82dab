/*
 * Wraps the kit's GL texture cache and its textures in small heap records that callers own through
 * bare pointers. A cache record comes first, images become texture records through it, and the
 * getters turn a record into a handle for the selected rendering interface. Failing to make a
 * cache or texture prints a status and gives null, while asking for the wrong interface's texture
 * aborts the process.
 */
#include "Classes/Orvex/CVTextureCache.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Classes/Orvex/DisplayManager.h"

namespace {
[[noreturn]] void FailTextureCache(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}
}  // namespace

// Deleting a record drops only its share of the kit object, which lives on while another
// shared_ptr holds it.
void ReleaseCV(CVTextureCacheRef cache) { delete cache; }
void ReleaseCV(CVTextureRef texture) { delete texture; }

CVTextureCacheRef CreateCVTextureCache() {
  // The status starts as a failure, so on Metal, where Create is skipped, the record is still
  // freed and null returned.
  int32_t status = kKitCacheInvalidArgument;
  auto* record = new CVTextureCacheRecord;
  if (OrvexSelectedRenderingAPI() != apiMetal) {
    status = KitGLTextureCache::Create(OrvexMainDisplayEAGLContext(), &record->gl);
  }
  // On Metal the cache needs the Metal device, which this platform never has.
  if (status != kKitCacheSuccess) {
    std::printf("Error at CVOpenGLESTextureCacheCreate: %d", status);
    std::fflush(stdout);
    delete record;
    return nullptr;
  }
  return record;
}

void FlushCVTextureCache(CVTextureCacheRef cache) {
  if (cache != nullptr && cache->gl != nullptr) cache->gl->Flush(0);
}

CVTextureRef CreateTextureFromCVTextureCache(CVTextureCacheRef cache, const KitPixelBuffer& image, int width,
                                             int height) {
  // A missing cache leaves this failure status in place and ends in the same null result as a
  // refused image.
  int32_t status = kKitCacheInvalidArgument;
  auto* record = new CVTextureRecord;
  if (cache != nullptr && cache->gl != nullptr) {
    status = cache->gl->CreateTextureFromImage(image, GL_TEXTURE_2D, GL_RGBA, width, height, GL_BGRA_EXT,
                                               GL_UNSIGNED_BYTE, 0, &record->gl);
  }
  if (status != kKitCacheSuccess) {
    std::printf("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d", status);
    std::fflush(stdout);
    delete record;
    return nullptr;
  }
  return record;
}

uint32_t GetGLTextureFromCVTextureCache(CVTextureRef texture) {
  if (OrvexSelectedRenderingAPI() == apiMetal) FailTextureCache("OrvexSelectedRenderingAPI() != apiMetal");
  return texture != nullptr && texture->gl != nullptr ? texture->gl->Name() : 0;
}

void* GetMetalTextureFromCVTextureCache(CVTextureRef texture) {
  (void)texture;
  if (OrvexSelectedRenderingAPI() != apiMetal) FailTextureCache("OrvexSelectedRenderingAPI() == apiMetal");
  return nullptr;
}

uintptr_t GetTextureFromCVTextureCache(CVTextureRef texture) {
  // Null is answered before either getter is reached, so a missing texture gives 0 on both
  // interfaces.
  if (texture == nullptr) return 0;
  if (OrvexSelectedRenderingAPI() == apiMetal) return reinterpret_cast<uintptr_t>(GetMetalTextureFromCVTextureCache(texture));
  return static_cast<uintptr_t>(GetGLTextureFromCVTextureCache(texture));
}

// The clear covers BytesPerRow times the height, not the width times 4, so padding at the row ends
// is zeroed too.
std::shared_ptr<KitPixelBuffer> CreatePixelBufferForTextureCache(int width, int height) {
  auto buffer = std::make_shared<KitPixelBuffer>(width, height, kKitPixelFormat32BGRA);
  // A target starts transparent black, as a new buffer of the platform does.
  std::memset(buffer->BaseAddress(), 0, buffer->BytesPerRow() * static_cast<size_t>(buffer->Height()));
  return buffer;
}

CVTextureRef CreateReadableTextureFromCVTextureCache(CVTextureCacheRef cache, int width, int height,
                                                     std::shared_ptr<KitPixelBuffer>* pixelBuffer) {
  std::shared_ptr<KitPixelBuffer> buffer = CreatePixelBufferForTextureCache(width, height);
  // The caller gets the buffer even when making the texture then fails, so a null result can come
  // with a filled pixelBuffer.
  if (pixelBuffer != nullptr) *pixelBuffer = buffer;
  return CreateTextureFromCVTextureCache(cache, *buffer, width, height);
}
