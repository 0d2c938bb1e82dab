#pragma once
// What textures need of the graphics device: texture identifiers, sampler parameters, native handles and
// which formats it samples. The device stands below the textures, so it never installs itself here: the
// textures will call it directly once it gives these, and the slot is for tests' recording devices. Until
// then (and for every null entry) textures get identifiers from the process's one counter (the device's, starting at 1), send their
// parameters nowhere, have no native handle, and treat formats 0 to 23 as sampled.
#include <cstdint>

struct TextureDeviceHooks {
  uint32_t (*createTextureID)() = nullptr;
  void (*freeTextureID)(uint32_t textureID) = nullptr;
  // The sampler state of one texture: dimension (2, 3 or 4 for cube), filter, wrap, anisotropy, mip bias,
  // whether it has mip maps, colour space and depth compare mode.
  void (*setTextureParams)(uint32_t textureID, int dimension, int filterMode, int wrapMode, int aniso, float mipBias,
                           bool hasMipMap, int colorSpace, int depthCompareMode) = nullptr;
  void* (*getNativeTexturePointer)(uint32_t textureID) = nullptr;
  bool (*supportsTextureFormat)(int format) = nullptr;
  // 0 none, 1 restricted, 2 full non-power-of-two support.
  int (*getNpotSupport)() = nullptr;
};

// Null restores the built-in behaviour. Main thread only, like every texture operation.
void SetTextureDeviceHooks(const TextureDeviceHooks* hooks);

// What textures need of the layers above them: the active colour space of the player settings (1 linear,
// else 0), and the refresh of procedural materials and sprites after every texture was reloaded.
struct TextureEngineHooks {
  int (*getActiveColorSpace)() = nullptr;
  void (*rebuildProceduralMaterials)(bool unload, bool upload) = nullptr;
  void (*markAllSpritesForUVUpdate)() = nullptr;
};
void SetTextureEngineHooks(const TextureEngineHooks* hooks);

// After a lost context the device asks, through its player hooks, for every texture to be uploaded
// again and every render texture to be released (recreated on next use). The texture classes' set-up
// installs both and their clean-up takes them back; the device's other hooks are left as they are.
void InstallGfxResourceReloadHooks();
void RemoveGfxResourceReloadHooks();

// The calls textures make, through the installed functions or the built-in behaviour.
namespace texture_device {
uint32_t CreateTextureID();
void FreeTextureID(uint32_t textureID);
void SetTextureParams(uint32_t textureID, int dimension, int filterMode, int wrapMode, int aniso, float mipBias,
                      bool hasMipMap, int colorSpace, int depthCompareMode);
void* GetNativeTexturePointer(uint32_t textureID);
bool SupportsTextureFormat(int format);
int GetNpotSupport();
int GetActiveColorSpace();
void RebuildProceduralMaterials(bool unload, bool upload);
void MarkAllSpritesForUVUpdate();
}  // namespace texture_device

// True when format is block-compressed and the graphics device cannot sample it.
bool NeedsSoftwareDecompression(int format);
