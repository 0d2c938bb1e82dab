/*
 * Keeps what the texture classes share: the sampler settings, a device texture ID made in the
 * constructor and given up in ReleaseBeforeDestroy, and a map from such IDs back to textures. A
 * setter here that changes a value calls ApplySettings, which combines the texture's own settings
 * with the process-wide anisotropy limits and the active colour space and sends them to the
 * device. A new anisotropy mode therefore applies the settings of the loaded textures again, and a
 * new master limit can make them unload and upload again. InitializeClass has to run before the ID
 * map can hold anything.
 */
#include "Runtime/Textures/Texture.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/TextureDevice.h"

namespace {

int gMasterTextureLimit = 0;
int gUserMinAniso = 1;
int gUserMaxAniso = 16;
int gAnisotropicTexturesMode = 1;
constexpr int kForcedMinAniso = 9;
constexpr int kForcedMaxAniso = 16;
// Procedural-material textures regenerate instead of reloading.
constexpr int kProceduralTextureClassID = 186;

using IDMap = std::map<uint32_t, Texture*>;
// Null before InitializeClass and after CleanupClass; the TextureIDMap functions then store
// nothing and find nothing.
IDMap* gTextureIDMap = nullptr;

void CollectTextures(dynamic_array<Object*>& textures, bool sort) { Object::FindObjectsOfType(kClassIDTexture, textures, sort); }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// GLTextureSettings

void GLTextureSettings::CheckConsistency() {
  m_FilterMode = std::clamp(m_FilterMode, 0, 2);
  m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

// Level 0 and point filtering opt out of anisotropy before the limits are looked at, so a forced
// minimum does not reach them. With limits 9 to 16 a level of 1 gives 9, 12 stays 12 and 0 gives
// 1.
int GLTextureSettings::GetEffectiveAniso() const {
  if (m_Aniso == 0 || m_FilterMode == kTexFilterPoint) return 1;
  if (m_Aniso < gUserMinAniso) return gUserMinAniso;
  if (m_Aniso > gUserMaxAniso) return gUserMaxAniso;
  return m_Aniso;
}

void GLTextureSettings::Apply(uint32_t textureID, int dimension, bool hasMipMap, int colorSpace, int depthCompareMode,
                              bool nonPowerOfTwo) const {
  // A local copy, so clamping on a device without full non-power-of-two support leaves the stored
  // wrap mode as it was set.
  int wrap = m_WrapMode;
  if (nonPowerOfTwo && dimension == kTexDim2D && texture_device::GetNpotSupport() < 2) wrap = kTexWrapClamp;
  texture_device::SetTextureParams(textureID, dimension, m_FilterMode, wrap, GetEffectiveAniso(), m_MipBias, hasMipMap,
                                   colorSpace, depthCompareMode);
}

// ---------------------------------------------------------------------------------------------------
// Texture

Texture::Texture(MemLabel label, CreationMode mode) : NamedObject(label, mode) {
  m_TextureSettings.Reset();
  m_TextureID = texture_device::CreateTextureID();
}

Texture::~Texture() = default;

// The zeroed ID makes a second call return at once. The map entry goes before the ID is freed, so
// a freed ID no longer leads to this object.
void Texture::ReleaseBeforeDestroy() {
  if (m_TextureID == 0) return;
  TextureIDMap::Remove(m_TextureID);
  texture_device::FreeTextureID(m_TextureID);
  m_TextureID = 0;
}

void Texture::CheckConsistency() { m_TextureSettings.CheckConsistency(); }

void Texture::Reset() {
  Super::Reset();
  m_LightmapFormat = 0;
  m_ColorSpace = 0;
}

void Texture::ApplySettings() {
  // The stored colour space counts when the active one is 1; otherwise 0 is sent.
  const int colorSpace = texture_device::GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
  m_TextureSettings.Apply(m_TextureID, GetDimension(), HasMipMap(), colorSpace, GetDepthCompareMode(), false);
}

void Texture::SetFilterMode(int mode) {
  if (m_TextureSettings.m_FilterMode == mode) return;
  m_TextureSettings.m_FilterMode = mode;
  ApplySettings();
}
void Texture::SetAnisoLevel(int level) {
  if (m_TextureSettings.m_Aniso == level) return;
  m_TextureSettings.m_Aniso = level;
  ApplySettings();
}
void Texture::SetWrapMode(int mode) {
  if (m_TextureSettings.m_WrapMode == mode) return;
  m_TextureSettings.m_WrapMode = mode;
  ApplySettings();
}
void Texture::SetLightmapFormat(int format) {
  if (m_LightmapFormat == format) return;
  m_LightmapFormat = format;
  ApplySettings();
}
void Texture::SetStoredColorSpace(int colorSpace) {
  if (m_ColorSpace == colorSpace) return;
  m_ColorSpace = colorSpace;
  ApplySettings();
}

void* Texture::GetNativeTexturePtr() const { return texture_device::GetNativeTexturePointer(m_TextureID); }

int Texture::GetMasterTextureLimit() { return gMasterTextureLimit; }

void Texture::SetMasterTextureLimit(int limit, bool reloadTextures) {
  if (limit == gMasterTextureLimit) return;
  gMasterTextureLimit = limit;
  // Texture2D reads the limit while uploading, so without a reload its textures already on the
  // device keep their old levels until something uploads them again.
  if (!reloadTextures) return;
  dynamic_array<Object*> textures(kMemTempAlloc);
  CollectTextures(textures, false);
  for (Object* object : textures) {
    if (object->GetClassID() == kProceduralTextureClassID) continue;
    Texture* texture = static_cast<Texture*>(object);
    texture->UnloadFromGfxDevice(false);
    texture->UploadToGfxDevice();
  }
  texture_device::RebuildProceduralMaterials(true, true);
  texture_device::MarkAllSpritesForUVUpdate();
}

void Texture::ReloadAll(bool unload, bool upload, bool forceUnloadAll) {
  dynamic_array<int32_t> ids(kMemTempAlloc);
  Object::FindAllInstanceIDsOfType(kClassIDTexture, ids, true);
  for (int32_t id : ids) {
    // Looked up again: an earlier texture's reload may have loaded or destroyed objects.
    Object* object = ResolvePPtr(&id);
    if (object == nullptr || object->GetClassID() == kProceduralTextureClassID) continue;
    Texture* texture = static_cast<Texture*>(object);
    if (unload) texture->UnloadFromGfxDevice(forceUnloadAll);
    if (upload) texture->UploadToGfxDevice();
  }
  texture_device::RebuildProceduralMaterials(unload, upload);
  texture_device::MarkAllSpritesForUVUpdate();
}

// Mode 2 raises the lower limit to 9, mode 0 holds both limits at 1 and any other value allows 1
// to 16. An unchanged mode returns early unless forced. Forcing matters after a direct call to
// SetAnisoLimits, which neither updates the mode nor applies the settings again.
void Texture::SetAnisotropicTexturesMode(int mode, bool force) {
  if (mode == gAnisotropicTexturesMode && !force) return;
  gAnisotropicTexturesMode = mode;
  if (mode == 2) SetAnisoLimits(kForcedMinAniso, kForcedMaxAniso);
  else if (mode == 0) SetAnisoLimits(1, 1);
  else SetAnisoLimits(1, kForcedMaxAniso);
  dynamic_array<Object*> textures(kMemTempAlloc);
  CollectTextures(textures, false);
  for (Object* object : textures) static_cast<Texture*>(object)->ApplySettings();
}

void Texture::SetAnisoLimits(int minimum, int maximum) {
  gUserMinAniso = minimum;
  gUserMaxAniso = maximum;
  if (minimum < 1) ORVEX_LOG_ERROR("gUserMinAniso < 1");
  if (maximum > 16) ORVEX_LOG_ERROR("gUserMaxAniso > 16");
}

void Texture::GetAnisoLimits(int& minimum, int& maximum) {
  minimum = gUserMinAniso;
  maximum = gUserMaxAniso;
}

void Texture::InitializeClass() {
  if (gTextureIDMap == nullptr) gTextureIDMap = NewObjectWithLabel<IDMap>(kMemNewDelete, __FILE__, __LINE__);
}

void Texture::CleanupClass() {
  // A texture released after this can still run ReleaseBeforeDestroy, because Remove accepts the
  // missing map.
  if (gTextureIDMap != nullptr) DeleteObjectWithLabel(gTextureIDMap, kMemNewDelete);
  gTextureIDMap = nullptr;
}

namespace TextureIDMap {

void Insert(uint32_t id, Texture* texture) {
  if (gTextureIDMap != nullptr) gTextureIDMap->emplace(id, texture);
}

// False both for an unknown ID and when the map does not exist.
bool Remove(uint32_t id) { return gTextureIDMap != nullptr && gTextureIDMap->erase(id) != 0; }

Texture* Find(uint32_t id) {
  if (gTextureIDMap == nullptr) return nullptr;
  const auto it = gTextureIDMap->find(id);
  return it == gTextureIDMap->end() ? nullptr : it->second;
}

}  // namespace TextureIDMap
