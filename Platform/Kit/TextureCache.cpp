/*
 * Copies pixel buffers into GL textures and recycles the texture names by size. Create probes the
 * context once; CreateTextureFromImage then validates, reorders bytes if needed, and uploads into
 * a pooled or new name. Destroying a KitGLTexture puts its name on m_Released, and only Flush
 * moves it to m_Free, where a later upload can take it.
 */
#include "Platform/Kit/TextureCache.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>

namespace {
// Matches whole space-separated words, since a plain strstr would also find a name that is just
// the beginning of a longer one.
bool HasExtension(const char* name) {
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (extensions == nullptr) return false;
  const size_t length = std::strlen(name);
  for (const char* at = std::strstr(extensions, name); at != nullptr; at = std::strstr(at + 1, name)) {
    const bool starts = at == extensions || at[-1] == ' ';
    const bool ends = at[length] == '\0' || at[length] == ' ';
    if (starts && ends) return true;
  }
  return false;
}
}  // namespace

KitGLTexture::~KitGLTexture() {
  // The locked pointer keeps the cache alive through Release; once the cache is gone, the texture
  // deletes its own name.
  if (const std::shared_ptr<KitGLTextureCache> cache = m_Cache.lock()) {
    cache->Release(KitGLTextureCache::Slot{m_Name, m_Width, m_Height});
  } else if (m_Name != 0) {
    glDeleteTextures(1, &m_Name);
  }
}

int32_t KitGLTextureCache::Create(void* context, std::shared_ptr<KitGLTextureCache>* cache) {
  if (cache == nullptr) return kKitCacheInvalidArgument;
  cache->reset();
  if (context == nullptr) return kKitCacheInvalidArgument;
  std::shared_ptr<KitGLTextureCache> made(new KitGLTextureCache(context));
  made->m_NativeBGRA = HasExtension("GL_EXT_texture_format_BGRA8888");
  *cache = std::move(made);
  return kKitCacheSuccess;
}

KitGLTextureCache::~KitGLTextureCache() {
  for (const Slot& slot : m_Free) glDeleteTextures(1, &slot.name);
  for (const Slot& slot : m_Released) glDeleteTextures(1, &slot.name);
}

void KitGLTextureCache::Flush(uint64_t options) {
  (void)options;
  m_Free.insert(m_Free.end(), m_Released.begin(), m_Released.end());
  m_Released.clear();
}

int32_t KitGLTextureCache::CreateTextureFromImage(const KitPixelBuffer& image, uint32_t target, int32_t internalFormat,
                                                  int width, int height, uint32_t format, uint32_t type,
                                                  size_t plane, std::shared_ptr<KitGLTexture>* texture) {
  if (texture == nullptr) return kKitCacheInvalidArgument;
  texture->reset();
  if (target != GL_TEXTURE_2D || plane != 0 || type != GL_UNSIGNED_BYTE) return kKitCacheInvalidArgument;
  if (image.PixelFormat() != kKitPixelFormat32BGRA || format != GL_BGRA_EXT ||
      (internalFormat != GL_RGBA && internalFormat != GL_BGRA_EXT))
    return kKitCacheInvalidPixelFormat;
  if (width <= 0 || height <= 0 || width != image.Width() || height != image.Height()) return kKitCacheInvalidSize;

  const uint8_t* pixels = image.BaseAddress();
  GLenum uploadFormat = GL_BGRA_EXT;
  if (!m_NativeBGRA) {
    // The context takes RGBA only: the copy swaps red and blue on its way.
    m_Swizzled.resize(static_cast<size_t>(width) * height * 4);
    // Bytes 10, 20, 30, 255 (B, G, R, A) become 30, 20, 10, 255. Rows are read as tightly packed,
    // width * 4 bytes each.
    for (size_t i = 0; i < m_Swizzled.size(); i += 4) {
      m_Swizzled[i] = pixels[i + 2];
      m_Swizzled[i + 1] = pixels[i + 1];
      m_Swizzled[i + 2] = pixels[i];
      m_Swizzled[i + 3] = pixels[i + 3];
    }
    pixels = m_Swizzled.data();
    uploadFormat = GL_RGBA;
  }

  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  GLint unpack = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
  // Rows of 4-byte pixels are always a multiple of 4 long, so this alignment adds no padding; with
  // 8, a width of 3 would make GL step 16 bytes per row instead of 12.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  Slot slot{0, width, height};
  for (size_t i = 0; i < m_Free.size(); ++i) {
    // The size must match exactly because the upload below overwrites the whole image. Taking the
    // slot out of the pool keeps one name from backing two textures.
    if (m_Free[i].width == width && m_Free[i].height == height) {
      slot = m_Free[i];
      m_Free.erase(m_Free.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  if (slot.name != 0) {
    glBindTexture(GL_TEXTURE_2D, slot.name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, uploadFormat, GL_UNSIGNED_BYTE, pixels);
  } else {
    glGenTextures(1, &slot.name);
    glBindTexture(GL_TEXTURE_2D, slot.name);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(uploadFormat), width, height, 0, uploadFormat, GL_UNSIGNED_BYTE,
                 pixels);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  if (glGetError() != GL_NO_ERROR || slot.name == 0) {
    if (slot.name != 0) glDeleteTextures(1, &slot.name);
    return kKitCacheInvalidArgument;
  }
  // The weak reference lets the cache die before its textures; weak_from_this works because Create
  // puts the cache in a shared_ptr.
  texture->reset(new KitGLTexture(weak_from_this(), slot.name, target, width, height));
  return kKitCacheSuccess;
}
