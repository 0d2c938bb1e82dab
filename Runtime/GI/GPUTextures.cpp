/*
 * Makes and frees the kit-memory objects that describe an output texture to the kit. An updater
 * holds the format, row pitch, target memory and size; a texture owns one updater and hands it
 * out. The updater is made first, passed to the texture and released along with it.
 */
#include "Runtime/GI/GPUTextures.h"

#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GI/GITextures.h"
#include "Runtime/Objects/Object.h"

OrvexGPUTextureUpdater* OrvexGPUTextureUpdater::Create(int32_t format, int32_t rowPitch, void* target, int32_t width,
                                                       int32_t height, int32_t colorSpace, int32_t five,
                                                       int32_t outputIndex) {
  // Raw kit memory with placement new: the object has to end through Release, which runs the
  // destructor by hand and gives the memory back to the same allocator.
  void* memory = GEO_ALLOC(sizeof(OrvexGPUTextureUpdater), 16, "OrvexGPUTextureUpdater");
  if (memory == nullptr) return nullptr;
  auto* updater = new (memory) OrvexGPUTextureUpdater();
  updater->m_Format = format;
  updater->m_RowPitch = rowPitch;
  updater->m_Target = target;
  updater->m_Width = width;
  updater->m_Height = height;
  updater->m_ColorSpace = colorSpace;
  updater->m_Five = five;
  updater->m_OutputIndex = outputIndex;
  return updater;
}

void OrvexGPUTextureUpdater::Release() {
  this->~OrvexGPUTextureUpdater();
  GEO_FREE(this, "OrvexGPUTextureUpdater");
}

OrvexGPUTexture* OrvexGPUTexture::Create(OrvexGPUTextureUpdater* updater) {
  if (updater == nullptr) return nullptr;
  void* memory = GEO_ALLOC(sizeof(OrvexGPUTexture), 16, "OrvexGPUTexture");
  // On this failure the updater has not been taken over and still belongs to the caller.
  if (memory == nullptr) return nullptr;
  auto* texture = new (memory) OrvexGPUTexture();
  texture->m_Updater = updater;
  return texture;
}

void OrvexGPUTexture::Release() {
  if (m_Updater != nullptr) {
    m_Updater->Release();
    m_Updater = nullptr;
  }
  this->~OrvexGPUTexture();
  GEO_FREE(this, "OrvexGPUTexture");
}

Enlighten::IGpuTexture* OrvexGPUTextureAllocator::AllocateCubeMap(int32_t size, int32_t) {
  // Nobody samples the cube map: it is made to keep the failure report, then let go.
  Object* cube = CreateGICubemap(size, 1);
  if (cube == nullptr)
    ORVEX_LOG_ERROR("Error allocating texture for dynamic cubemap.");
  else
    DestroySingleObject(cube);
  return nullptr;
}
