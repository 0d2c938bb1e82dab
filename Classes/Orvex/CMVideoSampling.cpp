/*
 * Keeps one video frame at a time as a native texture. InitCMVideoSampling makes the cache,
 * SampleVideoBuffer replaces the held pixels and texture with those of the new frame, and
 * ReleaseCMVideoSampling gives everything back. A handle is good only until the next sample or
 * release, because either one deletes the texture record behind it.
 */
#include "Classes/Orvex/CMVideoSampling.h"

#include <GLES2/gl2.h>

#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/GlesHelper.h"

// Both pointers are overwritten without being released, so a record in use goes through
// ReleaseCMVideoSampling first. The cache stays null when none can be made, and sampling then
// gives handle 0.
void InitCMVideoSampling(CMVideoSampling* sampling) {
  sampling->cvTextureCache = nullptr;
  sampling->cvTextureCacheTexture = nullptr;
  sampling->cvImageBuffer.reset();
  sampling->cvTextureCache = CreateCVTextureCache();
}

void ReleaseCMVideoSampling(CMVideoSampling* sampling) {
  sampling->cvImageBuffer.reset();
  if (sampling->cvTextureCacheTexture != nullptr) {
    ReleaseCV(sampling->cvTextureCacheTexture);
    sampling->cvTextureCacheTexture = nullptr;
  }
  if (sampling->cvTextureCache != nullptr) {
    ReleaseCV(sampling->cvTextureCache);
    sampling->cvTextureCache = nullptr;
  }
}

uintptr_t SampleVideoBuffer(CMVideoSampling* sampling, const KitSampleBuffer& buffer, size_t* width, size_t* height) {
  sampling->cvImageBuffer = buffer.imageBuffer;
  const int w = sampling->cvImageBuffer != nullptr ? sampling->cvImageBuffer->Width() : 0;
  const int h = sampling->cvImageBuffer != nullptr ? sampling->cvImageBuffer->Height() : 0;
  if (width != nullptr) *width = static_cast<size_t>(w);
  if (height != nullptr) *height = static_cast<size_t>(h);
  // The old record is deleted before the flush, so it no longer holds its texture when the cache
  // is flushed.
  if (sampling->cvTextureCacheTexture != nullptr) {
    ReleaseCV(sampling->cvTextureCacheTexture);
    sampling->cvTextureCacheTexture = nullptr;
    FlushCVTextureCache(sampling->cvTextureCache);
  }
  if (sampling->cvImageBuffer != nullptr) {
    sampling->cvTextureCacheTexture = CreateTextureFromCVTextureCache(sampling->cvTextureCache, *sampling->cvImageBuffer, w, h);
  }
  const uintptr_t handle = GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
  const int32_t api = OrvexSelectedRenderingAPI();
  if (handle != 0 && (api == apiOpenGLES2 || api == apiOpenGLES3)) {
    // Video frames are sampled linearly and never repeat at their edges.
    GLint previous = 0;
    // The caller's binding is saved here and put back at the end, so sampling between draws leaves
    // GL_TEXTURE_2D of the active unit as it was.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(handle));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    CheckGLESError(__FILE__, __LINE__);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    CheckGLESError(__FILE__, __LINE__);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    CheckGLESError(__FILE__, __LINE__);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    CheckGLESError(__FILE__, __LINE__);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  }
  return handle;
}

uintptr_t LastSampledVideoTexture(const CMVideoSampling* sampling) {
  return GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
}
