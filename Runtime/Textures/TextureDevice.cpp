/*
 * Routes what textures ask of the graphics device and of the engine layers above through two
 * replaceable tables of function pointers. Each call loads its table once, uses the entry if both
 * table and entry are present, and otherwise falls back to a fixed answer or does nothing.
 * Separately, it plugs texture reloading and render texture release into the device's player
 * hooks.
 */
#include "Runtime/Textures/TextureDevice.h"

#include <atomic>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

namespace {
// Texture data is decoded on upload threads too, so the hook tables are read atomically.
std::atomic<const TextureDeviceHooks*> gDeviceHooks{nullptr};
std::atomic<const TextureEngineHooks*> gEngineHooks{nullptr};
}  // namespace

// Only the pointer is stored, so the table must outlive its installation. The release store pairs
// with the acquire loads below: a thread that sees the new pointer also sees the entries written
// before it.
void SetTextureDeviceHooks(const TextureDeviceHooks* hooks) { gDeviceHooks.store(hooks, std::memory_order_release); }
void SetTextureEngineHooks(const TextureEngineHooks* hooks) { gEngineHooks.store(hooks, std::memory_order_release); }

namespace {
// A locked non-readable texture has no pixels to upload again, so the reload leaves it alone rather than
// forcing its device copy out.
void ReloadAllTextures() { Texture::ReloadAll(true, true, false); }
}  // namespace

void InstallGfxResourceReloadHooks() {
  // The setter takes the whole set, so the current one is copied, two entries are changed and the
  // result is put back.
  GfxDevicePlayerHooks hooks = GetGfxDevicePlayerHooks();
  hooks.reloadAllTextures = &ReloadAllTextures;
  hooks.releaseAllRenderTextures = &RenderTexture::ReleaseAll;
  SetGfxDevicePlayerHooks(hooks);
}

void RemoveGfxResourceReloadHooks() {
  GfxDevicePlayerHooks hooks = GetGfxDevicePlayerHooks();
  hooks.reloadAllTextures = nullptr;
  hooks.releaseAllRenderTextures = nullptr;
  SetGfxDevicePlayerHooks(hooks);
}

namespace texture_device {

uint32_t CreateTextureID() {
  // Loaded once into a local so that the null tests and the call use the same table, even if
  // another is installed meanwhile.
  const TextureDeviceHooks* h = gDeviceHooks.load(std::memory_order_acquire);
  if (h != nullptr && h->createTextureID != nullptr) return h->createTextureID();
  return CreateProcessTextureID();
}

void FreeTextureID(uint32_t textureID) {
  const TextureDeviceHooks* h = gDeviceHooks.load(std::memory_order_acquire);
  // Without a hook, identifiers are not given back.
  if (h != nullptr && h->freeTextureID != nullptr) h->freeTextureID(textureID);
}

void SetTextureParams(uint32_t textureID, int dimension, int filterMode, int wrapMode, int aniso, float mipBias,
                      bool hasMipMap, int colorSpace, int depthCompareMode) {
  const TextureDeviceHooks* h = gDeviceHooks.load(std::memory_order_acquire);
  if (h != nullptr && h->setTextureParams != nullptr)
    h->setTextureParams(textureID, dimension, filterMode, wrapMode, aniso, mipBias, hasMipMap, colorSpace,
                        depthCompareMode);
}

void* GetNativeTexturePointer(uint32_t textureID) {
  const TextureDeviceHooks* h = gDeviceHooks.load(std::memory_order_acquire);
  return h != nullptr && h->getNativeTexturePointer != nullptr ? h->getNativeTexturePointer(textureID) : nullptr;
}

bool SupportsTextureFormat(int format) {
  const TextureDeviceHooks* h = gDeviceHooks.load(std::memory_order_acquire);
  if (h != nullptr && h->supportsTextureFormat != nullptr) return h->supportsTextureFormat(format);
  return format >= 0 && format <= 23;
}

int GetNpotSupport() {
  const TextureDeviceHooks* h = gDeviceHooks.load(std::memory_order_acquire);
  // The fallback 2 means full support, so textures with other than power-of-two sides are not
  // restricted by default.
  return h != nullptr && h->getNpotSupport != nullptr ? h->getNpotSupport() : 2;
}

int GetActiveColorSpace() {
  const TextureEngineHooks* h = gEngineHooks.load(std::memory_order_acquire);
  return h != nullptr && h->getActiveColorSpace != nullptr ? h->getActiveColorSpace() : 0;
}

void RebuildProceduralMaterials(bool unload, bool upload) {
  const TextureEngineHooks* h = gEngineHooks.load(std::memory_order_acquire);
  if (h != nullptr && h->rebuildProceduralMaterials != nullptr) h->rebuildProceduralMaterials(unload, upload);
}

void MarkAllSpritesForUVUpdate() {
  const TextureEngineHooks* h = gEngineHooks.load(std::memory_order_acquire);
  if (h != nullptr && h->markAllSpritesForUVUpdate != nullptr) h->markAllSpritesForUVUpdate();
}

}  // namespace texture_device

bool NeedsSoftwareDecompression(int format) {
  // An uncompressed format gives false even if the device cannot sample it. With no hook
  // installed, a compressed format from 0 to 23 gives false and one above 23 gives true.
  return IsCompressedTextureFormat(format) && !texture_device::SupportsTextureFormat(format);
}
