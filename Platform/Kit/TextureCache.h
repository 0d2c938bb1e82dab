#pragma once
// Pixel-buffer texture caches: a pixel buffer of the media kit made into a GL texture of the context the
// cache was made for. Mesa has no way to share a buffer's memory with a texture, so the pixels are
// copied (glTexSubImage2D into a texture of the cache's pool when one of that size is free, else a new
// one). A released texture goes back to the cache; Flush makes the released ones free for reuse.
//
// Main thread, with the cache's context current for every call that makes, releases or frees textures.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Kit/Media.h"

// Status values of the cache's operations.
constexpr int32_t kKitCacheSuccess = 0;
constexpr int32_t kKitCacheInvalidArgument = -6661;
constexpr int32_t kKitCacheInvalidPixelFormat = -6680;
constexpr int32_t kKitCacheInvalidSize = -6681;

class KitGLTextureCache;

// A texture made from a pixel buffer. Its GL name stays the cache's: releasing the last reference gives
// the name back to the cache (or deletes it when the cache is gone).
class KitGLTexture {
 public:
  ~KitGLTexture();
  uint32_t Name() const { return m_Name; }
  uint32_t Target() const { return m_Target; }
  int Width() const { return m_Width; }
  int Height() const { return m_Height; }

 private:
  friend class KitGLTextureCache;
  KitGLTexture(std::weak_ptr<KitGLTextureCache> cache, uint32_t name, uint32_t target, int width, int height)
      : m_Cache(std::move(cache)), m_Name(name), m_Target(target), m_Width(width), m_Height(height) {}
  std::weak_ptr<KitGLTextureCache> m_Cache;
  uint32_t m_Name;
  uint32_t m_Target;
  int m_Width;
  int m_Height;
};

class KitGLTextureCache : public std::enable_shared_from_this<KitGLTextureCache> {
 public:
  // A cache for the GL context (its native handle, not null); the status says why none was made.
  static int32_t Create(void* context, std::shared_ptr<KitGLTextureCache>* cache);
  ~KitGLTextureCache();

  // A texture of the buffer's plane 0 at (width, height), which must be the buffer's size: target
  // GL_TEXTURE_2D, internal format GL_RGBA or GL_BGRA_EXT, format GL_BGRA_EXT, type GL_UNSIGNED_BYTE.
  int32_t CreateTextureFromImage(const KitPixelBuffer& image, uint32_t target, int32_t internalFormat, int width,
                                 int height, uint32_t format, uint32_t type, size_t plane,
                                 std::shared_ptr<KitGLTexture>* texture);
  // Released textures become free for the next ones (options: none defined, 0).
  void Flush(uint64_t options);

  // Names held: free, released and not yet flushed, and in use.
  size_t FreeCount() const { return m_Free.size(); }
  size_t ReleasedCount() const { return m_Released.size(); }

 private:
  friend class KitGLTexture;
  struct Slot {
    uint32_t name;
    int width;
    int height;
  };
  explicit KitGLTextureCache(void* context) : m_Context(context) {}
  void Release(const Slot& slot) { m_Released.push_back(slot); }
  void* m_Context;
  bool m_NativeBGRA = false;
  std::vector<Slot> m_Free;
  std::vector<Slot> m_Released;
  std::vector<uint8_t> m_Swizzled;  // RGBA copy when the context cannot take BGRA
};
