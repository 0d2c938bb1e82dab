#pragma once
// A volume texture: width x height x depth texels of one uncompressed format, with an optional mip chain
// in which all three sides halve. It owns its pixels directly (every level back to back, largest first,
// each level slice after slice) and reaches the device only where the device samples 3D textures.
// Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Textures/Texture.h"

// Bytes of the first mipCount levels of a volume, each side halving down to 1.
uint64_t CalculateTexture3DSize(int mipCount, int width, int height, int depth, int format);

class Texture3D : public Texture {
 public:
  using Super = Texture;
  static constexpr int kStaticClassID = kClassIDTexture3D;
  static constexpr int kSerializedVersion = 2;

  Texture3D(MemLabel label, CreationMode mode);
  ~Texture3D() override;

  int GetClassID() const override { return kClassIDTexture3D; }
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void Reset() override;
  int GetMemorySize() const override { return static_cast<int>(m_DataSize); }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  int GetDimension() const override { return kTexDim3D; }
  int GetDataWidth() const override { return m_Width; }
  int GetDataHeight() const override { return m_Height; }
  void UnloadFromGfxDevice(bool forceUnloadAll) override;
  void UploadToGfxDevice() override;
  // The first slice of level 0, blitted into destination.
  bool ExtractImage(ImageReference& destination, unsigned blitMode, bool useBestMip, int imageIndex) const override;

  // A texture made for a script: reset, given a buffer and sent to the device. Null, with the object
  // destroyed again so that no texture is left behind, when the parameters are refused (the scripting
  // binding then raises "Failed to create texture because of invalid parameters.").
  static Texture3D* CreateForScript(int width, int height, int depth, int format, bool mipmap);

  // A new buffer of the given sides (powers of two up to 2048) and format (an uncompressed one up to 9),
  // every byte 0xCD; false with an error otherwise.
  bool InitTexture(int width, int height, int depth, int format, bool mipmap);
  // Writes count colours (at least the level's texel count) into level mip.
  bool SetPixels(int count, const ColorRGBAf* colors, int mip);
  void Apply(bool updateMipmaps);
  void UploadTexture(bool force);
  void RebuildMipMap();
  void DeleteDeviceTexture();

  int GetDepth() const { return m_Depth; }
  int GetFormat() const { return m_Format; }
  const uint8_t* GetImageData() const { return m_Data; }
  uint8_t* GetImageData() { return m_Data; }
  uint32_t GetDataSize() const { return m_DataSize; }
  bool IsUploaded() const { return m_Uploaded; }

 private:
  // The buffer for bytes of pixels (and one pixel of slack), optionally filled with 0xCD; the old
  // buffer and the device texture go first.
  void ReplaceBuffer(uint32_t bytes, bool fill);
  void FreeBuffer();
  // Whether the first levels of the stored sides lie inside the buffer (a loaded buffer may be short).
  bool LevelsFit(int levels) const;

  int32_t m_Width = 0;
  int32_t m_Height = 0;
  int32_t m_Depth = 0;
  int32_t m_Format = kTexFormatARGB32;
  uint8_t* m_Data = nullptr;
  uint32_t m_DataSize = 0;
  bool m_Uploaded = false;
};

template <class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer) {
  constexpr uint32_t kHidden = 0x10;
  NamedObject::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  transfer.Transfer(m_Width, "m_Width", kHidden);
  transfer.Transfer(m_Height, "m_Height", kHidden);
  transfer.Transfer(m_Depth, "m_Depth", kHidden);
  transfer.Transfer(m_Format, "m_Format");
  if (transfer.IsStoredVersionAtMost(1)) {
    bool mipMap = false;
    transfer.Transfer(mipMap, "m_MipMap", kHidden);
    m_MipCount = mipMap ? CalculateMipMapCount3D(m_Width, m_Height, m_Depth) : 1;
  } else {
    transfer.Transfer(m_MipCount, "m_MipCount", kHidden);
  }
  transfer.Align();
  transfer.Transfer(m_DataSize, "m_DataSize", kHidden);
  transfer.Transfer(m_TextureSettings, "m_TextureSettings");
  if constexpr (TransferFunction::IsReading()) {
    uint32_t count = 0;
    transfer.TransferTypeless(count, "image data", 1);
    ReplaceBuffer(count, false);
    transfer.TransferTypelessData(count, m_Data);
    SetTexelSize(m_Width > 0 ? 1.0f / m_Width : 1.0f, m_Height > 0 ? 1.0f / m_Height : 1.0f);
  } else {
    uint32_t count = m_Data != nullptr ? m_DataSize : 0;
    transfer.TransferTypeless(count, "image data", 1);
    transfer.TransferTypelessData(count, m_Data);
  }
}
