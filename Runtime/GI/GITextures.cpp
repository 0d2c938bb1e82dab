/*
 * Builds the hidden RGBA32 textures and cube maps that GI output is written to. Both creators
 * follow one order: produce the object, allocate its pixels, set format and colour space, clear,
 * then upload. They return null on an empty size or a failure, and leave no half-made object
 * behind.
 */
#include "Runtime/GI/GITextures.h"

#include <cstring>

#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"

namespace {

constexpr int kGIHideFlags = 61;

template <class T>
T* NewGITexture() {
  auto* texture = static_cast<T*>(ProduceObject(T::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
  if (texture == nullptr) return nullptr;
  texture->Reset();
  texture->AfterLoad(4);
  texture->SetHideFlags(kGIHideFlags);
  return texture;
}

void ClearPixels(Texture2D& texture) {
  // Unsharing comes first so that the clear cannot reach pixels another texture still shares.
  texture.UnshareData();
  if (SharedTextureData* data = texture.GetTexData()) std::memset(data->GetData().data(), 0, data->GetData().size());
}

}  // namespace

Texture2D* CreateGITexture(int32_t width, int32_t height, int32_t kind, const char* name) {
  if (width <= 0 || height <= 0) return nullptr;
  Texture2D* texture = NewGITexture<Texture2D>();
  if (texture == nullptr) return nullptr;
  if (!texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1, nullptr)) {
    // The object is already registered at this point, so it has to be destroyed and not just
    // dropped.
    DestroySingleObject(texture);
    return nullptr;
  }
  texture->SetName(name);
  const bool linear = kind == 2 || kind == 3;
  texture->SetLightmapFormat(linear ? 2 : 0);
  texture->SetStoredColorSpaceNoApply(linear ? 0 : 1);
  // Cleared before the upload, so the device receives zeros and not whatever the new memory held.
  ClearPixels(*texture);
  texture->UpdateImageDataDontTouchMipmap();
  // Kinds outside this list keep the filter mode the texture was created with.
  if (kind == 0 || kind == 1 || kind == 2 || kind == 7) texture->SetFilterMode(0);
  return texture;
}

Object* CreateGICubemap(int32_t size, uint32_t creationFlags) {
  if (size <= 0) return nullptr;
  Cubemap* cube = NewGITexture<Cubemap>();
  if (cube == nullptr) return nullptr;
  if (!cube->InitTexture(size, size, kTexFormatRGBA32, creationFlags, 6, 1, nullptr)) {
    DestroySingleObject(cube);
    return nullptr;
  }
  cube->SetName("Orvex GI cubemap");
  cube->SetFilterMode(2);
  cube->SetLightmapFormat(2);
  cube->SetStoredColorSpaceNoApply(0);
  ClearPixels(*cube);
  cube->UpdateImageDataDontTouchMipmap();
  return cube;
}
