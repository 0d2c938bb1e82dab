#pragma once
// Temporary render textures over a recording device, for tests of when the pool's free textures go.
#include <cstddef>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Textures/Texture.h"

namespace texture_test {

inline size_t RenderTextureCount() {
  dynamic_array<Object*> found(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDRenderTexture, found, false);
  return found.size();
}

// For the scope's lifetime: the texture classes, a recording device whose caps allow render textures up to
// 1024 pixels, and the temporary pool.
class TempRenderTextureScope {
 public:
  TempRenderTextureScope() : m_SavedCaps(GetGraphicsCaps()) {
    Texture::InitializeClass();
    SetGfxDevice(&m_Device);
    GetGraphicsCaps().supportsRenderTextures = true;
    GetGraphicsCaps().maxRenderTextureSize = 1024;
    CreateTempRenderTexturePool();
  }
  ~TempRenderTextureScope() {
    DestroyTempRenderTexturePool();
    GetGraphicsCaps() = m_SavedCaps;
    SetGfxDevice(nullptr);
    Texture::CleanupClass();
  }
  TempRenderTextureScope(const TempRenderTextureScope&) = delete;
  TempRenderTextureScope& operator=(const TempRenderTextureScope&) = delete;

  TempRenderTexturePool& Pool() { return *GetTempRenderTexturePool(); }

 private:
  RecordingGfxDevice m_Device;
  GraphicsCaps m_SavedCaps;
};

}  // namespace texture_test
