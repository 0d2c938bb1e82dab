#pragma once
// A texture's sampler settings, serialized as "m_TextureSettings" by every texture class that stores
// them (16 bytes: filter mode, anisotropy, mip bias, wrap mode).
#include <cstdint>

// The dimensions are the shader system's, which texture properties name too.
#include "Runtime/GfxDevice/ShaderProperties/TextureProperties.h"

enum TextureFilterMode : int32_t { kTexFilterPoint = 0, kTexFilterBilinear = 1, kTexFilterTrilinear = 2 };
enum TextureWrapMode : int32_t { kTexWrapRepeat = 0, kTexWrapClamp = 1 };

struct GLTextureSettings {
  int32_t m_FilterMode = kTexFilterBilinear;
  int32_t m_Aniso = 1;
  float m_MipBias = 0.0f;
  int32_t m_WrapMode = kTexWrapRepeat;

  static const char* GetTypeString() { return "GLTextureSettings"; }

  void Reset() { *this = GLTextureSettings(); }
  // Clamps filter to 0..2 and wrap to 0..1; anisotropy and mip bias stay as they are.
  void CheckConsistency();
  // 1 without anisotropy or with point filtering, else m_Aniso within the global limits.
  int GetEffectiveAniso() const;

  // Sends the settings to the device; with nonPowerOfTwo, a 2D texture on a device without full
  // non-power-of-two support is clamped whatever its wrap mode.
  void Apply(uint32_t textureID, int dimension, bool hasMipMap, int colorSpace, int depthCompareMode,
             bool nonPowerOfTwo) const;

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_FilterMode, "m_FilterMode");
    transfer.Transfer(m_Aniso, "m_Aniso");
    transfer.Transfer(m_MipBias, "m_MipBias");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
  }
};
