#pragma once
// One output texture of a procedural material. Its device texture shows generated pixels handed over by
// the processing system, the baked pixels stored with the asset, or a 1 x 1 placeholder until either
// exists; it carries the output's description, which the material copies in and out. For readable
// materials it keeps level 0 of generated 32-bit pixels, from which pixel read-back is served.
// Main thread only.
#include <cstdint>
#include <vector>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/ProceduralMaterials/ProceduralTextureOutput.h"
#include "Runtime/Textures/Texture.h"

namespace Orvex {
class ProceduralMaterial;
}
using Orvex::ProceduralMaterial;

struct TextureParameters {
  int32_t width = 0;
  int32_t height = 0;
  int32_t mipLevels = 0;
  int32_t textureFormat = 62;  // none
  static const char* GetTypeString() { return "TextureParameters"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(width, "width");
    transfer.Transfer(height, "height");
    transfer.Transfer(mipLevels, "mipLevels");
    transfer.Transfer(textureFormat, "textureFormat");
  }
};

class ProceduralTexture : public Texture {
 public:
  using Super = Texture;
  static constexpr int kStaticClassID = kClassIDProceduralTexture;
  static constexpr int kNoFormat = 62;

  ProceduralTexture(MemLabel label, CreationMode mode);
  ~ProceduralTexture() override;

  int GetClassID() const override { return kClassIDProceduralTexture; }
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void AfterLoadThreaded() override { ResolveTextureFormat(); }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  int GetDimension() const override { return kTexDim2D; }
  int GetDataWidth() const override { return m_DataWidth; }
  int GetDataHeight() const override { return m_DataHeight; }
  bool HasMipMap() const override { return m_DataMipCount != 1; }
  int GetMipmapCount() const override { return m_DataMipCount; }
  void UnloadFromGfxDevice(bool) override { UnloadFromDevice(); }
  void UploadToGfxDevice() override { ReloadToDevice(); }
  bool ExtractImage(ImageReference& destination, unsigned blitMode, bool useBestMip, int imageIndex) const override;

  // The texture's class factory entry and the clone a material makes of a shared output.
  static ProceduralTexture* Produce(int loadMode, MemLabel label);
  static ProceduralTexture* Create(ProceduralTexture* source, ProceduralMaterial* material);

  // Generated pixels: uploaded, and for a readable material level 0 of 32-bit pixels kept. A block whose
  // mip count is 0 gets the full chain's, written back. The pixels stay the caller's.
  void UploadSubstanceData(CachedTextureData& block);
  void UploadBakedData();
  void UploadPlaceholder();
  void UnloadFromDevice();
  void ReloadToDevice();
  void ResolveTextureFormat();
  // Takes the record but keeps the texture's own flags and state.
  void SetOutput(const ProceduralTextureOutput& output);
  void SetMaterialIfMissing(ProceduralMaterial* material);
  ProceduralMaterial* GetMaterial() const { return m_Material; }
  void ResetDataDescription();
  bool CopyPixelsToImage(ImageReference& image, unsigned blitMode) const;
  // The texture's record as its material copies it: has-data and lightmap format refreshed.
  ProceduralTextureOutput FromTexture() const;
  static ProceduralTextureOutput FromTexture(const ProceduralTexture* texture);

  const ProceduralTextureOutput& GetOutput() const { return m_Output; }
  ProceduralTextureOutput& GetOutput() { return m_Output; }
  const std::vector<uint8_t>& GetBakedData() const { return m_BakedData; }
  std::vector<uint8_t>& GetBakedData() { return m_BakedData; }
  const TextureParameters& GetBakedParameters() const { return m_BakedParameters; }
  TextureParameters& GetBakedParameters() { return m_BakedParameters; }
  int GetDataFormat() const { return m_DataFormat; }

  PPtr<ProceduralMaterial> m_SubstanceMaterial;

 private:
  bool ReadBakedPixels(ImageReference& destination) const;
  void BindToMaterial();
  int ColorSpaceFlag() const;

  ProceduralMaterial* m_Material = nullptr;
  int32_t m_DataWidth = 0;
  int32_t m_DataHeight = 0;
  int32_t m_DataMipCount = 0;
  int32_t m_DataFormat = kNoFormat;
  std::vector<uint8_t> m_BakedData;
  std::vector<uint8_t> m_SecondData;
  TextureParameters m_BakedParameters;
  int32_t m_ReplacedTextureID = 0;
  ProceduralTextureOutput m_Output;
};

template <class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer) {
  NamedObject::Transfer(transfer);
  transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
  if constexpr (std::is_same_v<TransferFunction, ReferenceRemapper>) {
    return;
  } else {
    // The byte-swapped reader reads each UID as two 32-bit halves, each swapped on its own.
    auto uid = [&](uint64_t& value, const char* name) {
      if constexpr (requires { TransferFunction::IsSwapped(); }) {
        if constexpr (TransferFunction::IsReading() && TransferFunction::IsSwapped()) {
          uint32_t halves[2];
          transfer.Transfer(halves[0], name);
          transfer.Transfer(halves[1], name);
          value = static_cast<uint64_t>(halves[0]) | (static_cast<uint64_t>(halves[1]) << 32);
          return;
        }
      }
      transfer.Transfer(value, name);
    };
    uid(m_Output.m_SubstanceTextureUID, "m_SubstanceTextureUID");
    transfer.Transfer(m_Output.Type, "Type");
    transfer.Transfer(m_Output.AlphaSource, "AlphaSource");
    uid(m_Output.m_AlphaSourceUID, "m_AlphaSourceUID");
    transfer.Transfer(m_Output.AlphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
    transfer.Transfer(m_Output.m_AlphaSourceIsInverted, "m_AlphaSourceIsInverted");
    transfer.Align();
    transfer.Transfer(m_Output.m_Mipmaps, "m_Mipmaps");
    transfer.Transfer(m_Output.Format, "Format");
    if constexpr (TransferFunction::IsReading()) {
      if (m_Output.Format > 3 || m_Output.Format < 0) m_Output.Format = 0;
    }
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_BakedData, "m_BakedData");
    transfer.Align();
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
  }
}
