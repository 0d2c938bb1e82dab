#pragma once
// The abstract base of every texture class: the device texture ID, the sampler settings, texel size,
// mip count, the usage and colour-space fields, and the process-wide texture policies (master texture
// limit, anisotropy limits, reloading every texture's device copy). Main thread only.
#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/TextureFormats/Image.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Textures/GLTextureSettings.h"

class Texture : public NamedObject {
 public:
  using Super = NamedObject;
  static constexpr int kStaticClassID = kClassIDTexture;

  Texture(MemLabel label, CreationMode mode);
  ~Texture() override;

  int GetClassID() const override { return kClassIDTexture; }
  void ReleaseBeforeDestroy() override;
  void CheckConsistency() override;
  void Reset() override;

  virtual int GetDimension() const = 0;
  virtual int GetDepthCompareMode() const { return 2; }
  virtual uint32_t GetUnscaledTextureID() const { return m_TextureID; }
  virtual int GetDataWidth() const = 0;
  virtual int GetDataHeight() const = 0;
  virtual bool IsNonPowerOfTwoUsable() const { return false; }
  virtual int GetGLWidth() const { return GetDataWidth(); }
  virtual int GetGLHeight() const { return GetDataHeight(); }
  virtual bool HasMipMap() const { return m_MipCount > 1; }
  virtual int GetMipmapCount() const { return m_MipCount; }
  virtual void ApplySettings();
  virtual void UnloadFromGfxDevice(bool forceUnloadAll) = 0;
  virtual void UploadToGfxDevice() = 0;
  virtual bool ExtractImage(ImageReference& destination, unsigned blitMode, bool useBestMip, int imageIndex) const = 0;

  uint32_t GetTextureID() const { return m_TextureID; }
  const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
  GLTextureSettings& GetSettings() { return m_TextureSettings; }
  float GetTexelSizeX() const { return m_TexelSizeX; }
  float GetTexelSizeY() const { return m_TexelSizeY; }
  int GetLightmapFormat() const { return m_LightmapFormat; }
  int GetStoredColorSpace() const { return m_ColorSpace; }

  // Each stores a different value and re-applies the settings; an equal value changes nothing.
  void SetFilterMode(int mode);
  void SetAnisoLevel(int level);
  void SetWrapMode(int mode);
  void SetLightmapFormat(int format);
  void SetStoredColorSpace(int colorSpace);
  void SetStoredColorSpaceNoApply(int colorSpace) { m_ColorSpace = colorSpace; }
  void* GetNativeTexturePtr() const;

  static int GetMasterTextureLimit();
  static void SetMasterTextureLimit(int limit, bool reloadTextures);
  static void ReloadAll(bool unload, bool upload, bool forceUnloadAll);
  static void SetAnisotropicTexturesMode(int mode, bool force);
  static void SetAnisoLimits(int minimum, int maximum);
  static void GetAnisoLimits(int& minimum, int& maximum);

  // The class's set-up and clean-up in the class registry: they make and destroy the texture-ID map.
  static void InitializeClass();
  static void CleanupClass();

 protected:
  void SetTexelSize(float x, float y) { m_TexelSizeX = x, m_TexelSizeY = y; }
  void SetMipCount(int count) { m_MipCount = count; }

  GLTextureSettings m_TextureSettings;
  uint32_t m_TextureID = 0;
  void* m_ImageData = nullptr;  // the subclass's pixel store
  int32_t m_LightmapFormat = 0;
  int32_t m_ColorSpace = 0;
  float m_TexelSizeX = 1.0f;
  float m_TexelSizeY = 1.0f;
  int32_t m_MipCount = 1;
};

// The texture of each device texture ID, for the device back ends. Main thread only.
namespace TextureIDMap {
// Keeps an existing entry for id and drops the new one.
void Insert(uint32_t id, Texture* texture);
// True when an entry was erased.
bool Remove(uint32_t id);
Texture* Find(uint32_t id);
}  // namespace TextureIDMap
