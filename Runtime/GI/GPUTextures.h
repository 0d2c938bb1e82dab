#pragma once
// What the kit asks about a system's output textures: their format, size and the atlas memory the
// solved output is copied into. They upload nothing themselves; the manager uploads dirty atlases.
#include <cstdint>

#include "Platform/GI/EnlightenUpdate.h"

class OrvexGPUTextureUpdater final : public Enlighten::IGpuTextureUpdater {
 public:
  // Kit memory; the arguments in their field order.
  static OrvexGPUTextureUpdater* Create(int32_t format, int32_t rowPitch, void* target, int32_t width,
                                        int32_t height, int32_t colorSpace, int32_t five, int32_t outputIndex);
  void Release() override;
  void* GetTarget() override { return m_Target; }
  int32_t GetRowPitch() override { return m_RowPitch; }
  int32_t GetPendingUpdateCount() override { return 0; }
  bool IsReady() override { return true; }
  void BeginUpdate() override {}
  void UpdateRegion(int32_t, int32_t, int32_t, int32_t) override {}
  void EndUpdate() override {}
  void Commit() override {}
  bool IsFormatCompatible(int32_t format) override { return format == m_Format; }

  int32_t GetWidth() const { return m_Width; }
  int32_t GetHeight() const { return m_Height; }
  int32_t GetOutputIndex() const { return m_OutputIndex; }
  int32_t GetColorSpace() const { return m_ColorSpace; }

 private:
  OrvexGPUTextureUpdater() = default;
  int32_t m_Format = 0;
  int32_t m_RowPitch = 0;
  int32_t m_Width = 0;
  int32_t m_Height = 0;
  void* m_Target = nullptr;
  int32_t m_ColorSpace = 0;
  int32_t m_Five = 0;
  int32_t m_OutputIndex = 0;
};

class OrvexGPUTexture final : public Enlighten::IGpuTexture {
 public:
  // Owns the updater; null gives null.
  static OrvexGPUTexture* Create(OrvexGPUTextureUpdater* updater);
  void Release() override;
  Enlighten::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

 private:
  OrvexGPUTexture() = default;
  OrvexGPUTextureUpdater* m_Updater = nullptr;
};

class OrvexGPUTextureAllocator final : public Enlighten::IGpuTextureAllocator {
 public:
  Enlighten::IGpuTexture* AllocateTexture(int32_t, int32_t, int32_t) override { return nullptr; }
  Enlighten::IGpuTexture* AllocateVolumeTexture(int32_t, int32_t, int32_t, int32_t) override { return nullptr; }
  // Makes the GI cube map and reports a failure; the kit gets no texture either way.
  Enlighten::IGpuTexture* AllocateCubeMap(int32_t size, int32_t format) override;
  Enlighten::IGpuTexture* AllocateTextureArray(int32_t, int32_t, int32_t, int32_t) override { return nullptr; }
};
