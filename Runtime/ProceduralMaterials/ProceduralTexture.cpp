/*
 * Puts one of three pixel sources into a texture's device copy: a placeholder, the bytes stored
 * with the asset, or a block generated for it. Loading picks between the first two, and
 * UploadSubstanceData later takes over with generated pixels. The state and flags in m_Output
 * record what the device holds and steer later uploads and unloads, while the m_Data fields
 * describe the last real pixels and decide whether a new block can go into the existing device
 * texture. Clones made for a material start on the placeholder and enter the material's properties
 * at their first generated upload.
 */
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureFormats/ImageBlit.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/Textures/TextureDevice.h"

namespace {

// Keep is passed when size, mip count and format match the last upload, so the device texture is
// reused. Replace goes with an upload that follows UnloadFromDevice.
constexpr int kUploadKeep = 0;
constexpr int kUploadReplace = 2;

}  // namespace

int ProceduralOutputFormatToTextureFormat(int format) {
  switch (format) {
    case 0: return kTexFormatPVRTC_RGBA4;
    case 2: return kTexFormatPVRTC_RGB4;
    // Format 1, which ReadBakedPixels insists on, lands here and so yields uncompressed 32-bit
    // pixels.
    default: return kTexFormatRGBA32;
  }
}

unsigned TextureFormatToKitFormat(int textureFormat) {
  switch (textureFormat) {
    case kTexFormatDXT1: return 1;
    case kTexFormatDXT5: return 17;
    case kTexFormatPVRTC_RGB4:
    // Both PVRTC formats share code 7, so the way back through KitFormatToTextureFormat gives
    // kTexFormatPVRTC_RGBA4 even for an output that began as RGB4.
    case kTexFormatPVRTC_RGBA4: return 7;
    case kTexFormatETC_RGB4: return 11;
    default: return 0;
  }
}

bool KitFormatToTextureFormat(unsigned kitFormat, int* textureFormat) {
  switch (kitFormat) {
    case 0: *textureFormat = kTexFormatRGBA32; return true;
    case 1: *textureFormat = kTexFormatDXT1; return true;
    case 7: *textureFormat = kTexFormatPVRTC_RGBA4; return true;
    case 11: *textureFormat = kTexFormatETC_RGB4; return true;
    case 17: *textureFormat = kTexFormatDXT5; return true;
    // The format is written even on failure: UploadSubstanceData logs the unknown code and carries
    // on with this value.
    default: *textureFormat = kTexFormatRGBA32; return false;
  }
}

ProceduralTexture::ProceduralTexture(MemLabel label, CreationMode mode) : Texture(label, mode) {}

// After ReleaseBeforeDestroy the device flag is already clear, so this second unload does nothing.
ProceduralTexture::~ProceduralTexture() { UnloadFromDevice(); }

void ProceduralTexture::ReleaseBeforeDestroy() {
  UnloadFromDevice();
  Super::ReleaseBeforeDestroy();
}

// The stored colour space counts only while the active one is 1; otherwise uploads and sampler
// settings get 0.
int ProceduralTexture::ColorSpaceFlag() const {
  return texture_device::GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
}

void ProceduralTexture::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // Computed pixels are keyed by this ID, so the record must carry it before the material copies
  // it.
  m_Output.textureInstanceID = GetInstanceID();
  // Resolving loads the material when it is not in memory yet; the material keeps the pointer itself.
  if ((mode & 2) == 0) (void)m_SubstanceMaterial.Get();
  // Stored bytes may replace nothing or a placeholder, but not pixels already baked or generated,
  // so loading again cannot put older pixels over newer ones.
  if (m_BakedParameters.width != 0 && !m_BakedData.empty()) {
    if (m_Output.state == ProceduralTextureOutput::kStateNone ||
        m_Output.state == ProceduralTextureOutput::kStatePlaceholder)
      UploadBakedData();
  } else if (m_Output.state == ProceduralTextureOutput::kStateNone) {
    // Reached without stored pixels, and only when the device holds nothing yet.
    UploadPlaceholder();
  }
  ResolveTextureFormat();
}

// Can be called repeatedly: the flag lets only the first call delete. Without a device the flag
// and state are still reset. The state returns to none so that AfterLoad may upload again; the
// m_Data description is left alone.
void ProceduralTexture::UnloadFromDevice() {
  if ((m_Output.flags & ProceduralTextureOutput::kHasDeviceTexture) == 0) return;
  if (HasGfxDevice()) GetGfxDevice().DeleteTexture(m_TextureID);
  m_Output.flags &= ~ProceduralTextureOutput::kHasDeviceTexture;
  m_Output.state = ProceduralTextureOutput::kStateNone;
}

// Leaves the m_Data fields untouched. A new texture therefore still has width 0, its record says
// it has no data, and ApplyOutputs will ask for it to be generated.
void ProceduralTexture::UploadPlaceholder() {
  UnloadFromDevice();
  static const uint8_t kPlaceholder[4] = {0xFF, 0x00, 0x00, 0xFF};
  if (HasGfxDevice())
    GetGfxDevice().UploadTexture2D(m_TextureID, kTexDim2D, kPlaceholder, sizeof(kPlaceholder), 1, 1, kTexFormatARGB32,
                                   1, kUploadReplace, m_LightmapFormat, 0);
  TextureIDMap::Insert(m_TextureID, this);
  m_Output.flags |= ProceduralTextureOutput::kHasDeviceTexture;
  m_Output.state = ProceduralTextureOutput::kStatePlaceholder;
  m_TextureSettings.Apply(m_TextureID, kTexDim2D, false, 0, GetDepthCompareMode(), false);
}

void ProceduralTexture::UploadBakedData() {
  UnloadFromDevice();
  const TextureParameters& p = m_BakedParameters;
  // A width or height of zero or less gives a texel size of 1, which avoids dividing by zero.
  SetTexelSize(p.width > 0 ? 1.0f / p.width : 1.0f, p.height > 0 ? 1.0f / p.height : 1.0f);
  const int colorSpace = ColorSpaceFlag();
  // A stored description larger than the stored bytes would have the device read past them.
  const int64_t needed = p.width > 0 && p.height > 0 && p.mipLevels > 0 && IsValidTextureFormat(p.textureFormat)
                             ? CalculateImageMipMapsSize(p.width, p.height, p.textureFormat, p.mipLevels)
                             : -1;
  // The byte count covers the whole mip chain. A 4 x 4 RGBA32 image with 3 levels needs 64 + 16 +
  // 4 = 84 bytes, so 64 stored bytes would not be uploaded.
  if (HasGfxDevice() && needed >= 0 && static_cast<uint64_t>(needed) <= m_BakedData.size())
    GetGfxDevice().UploadTexture2D(m_TextureID, kTexDim2D, m_BakedData.data(), m_BakedData.size(), p.width, p.height,
                                   p.textureFormat, p.mipLevels, kUploadReplace, m_LightmapFormat, colorSpace);
  TextureIDMap::Insert(m_TextureID, this);
  m_Output.flags |= ProceduralTextureOutput::kHasDeviceTexture;
  m_Output.state = ProceduralTextureOutput::kStateBaked;
  m_TextureSettings.Apply(m_TextureID, kTexDim2D, p.mipLevels != 1, colorSpace, GetDepthCompareMode(), false);
  // Recorded so that a generated block of the same size, mip count and format can reuse this
  // device texture.
  m_DataWidth = p.width;
  m_DataHeight = p.height;
  m_DataMipCount = p.mipLevels;
  m_DataFormat = p.textureFormat;
  // The bytes are dropped once uploaded, while m_BakedParameters stays. From here ReadBakedPixels
  // has nothing to read until a generated upload fills the vector again.
  m_BakedData.clear();
}

void ProceduralTexture::UploadSubstanceData(CachedTextureData& block) {
  // A count of 0 means not yet known. A 256 x 256 block becomes 9 levels, and the result is
  // written back for the caller.
  if (block.mipCount == 0)
    block.mipCount = static_cast<uint8_t>(CalculateMipMapCount3D(block.width, block.height, 1));
  int format = kTexFormatRGBA32;
  if (!KitFormatToTextureFormat(block.kitFormat, &format)) {
    ORVEX_LOG_ERROR(FormatString("Substance output format %d is not supposed to be generated by the Substance engine",
                                 static_cast<int>(block.kitFormat))
                        .c_str());
  }
  int flags = kUploadKeep;
  // Any difference means the old device texture cannot be reused. A new texture has width 0, so
  // its first generated block always replaces the placeholder.
  if (block.width != m_DataWidth || block.height != m_DataHeight || block.mipCount != m_DataMipCount ||
      format != m_DataFormat) {
    UnloadFromDevice();
    flags = kUploadReplace;
  }
  // The block carries no byte length, so block.pixels must hold at least this many bytes for its
  // stated size, format and levels.
  const int32_t size = CalculateImageMipMapsSize(block.width, block.height, format, block.mipCount);
  SetTexelSize(1.0f / std::max<int>(1, block.width), 1.0f / std::max<int>(1, block.height));
  const int colorSpace = ColorSpaceFlag();
  if (HasGfxDevice())
    GetGfxDevice().UploadTexture2D(m_TextureID, kTexDim2D, block.pixels, static_cast<size_t>(size), block.width,
                                   block.height, format, block.mipCount, flags, m_LightmapFormat, colorSpace);
  TextureIDMap::Insert(m_TextureID, this);
  m_Output.flags |= ProceduralTextureOutput::kHasDeviceTexture;
  m_DataWidth = block.width;
  m_DataHeight = block.height;
  m_DataMipCount = block.mipCount;
  m_DataFormat = format;
  // A readable material keeps level 0 of its 32-bit outputs for pixel read-back.
  if (m_Material != nullptr && format == kTexFormatRGBA32 &&
      (m_Material->GetFlags() & ProceduralMaterialData::kGenerateAll) != 0) {
    // Widened before multiplying, since two 16-bit sides times 4 can exceed an int. A 256 x 256
    // output keeps 262144 bytes, the start of the buffer, where level 0 lies.
    const size_t bytes = static_cast<size_t>(block.width) * block.height * 4;
    m_BakedData.assign(block.pixels, block.pixels + bytes);
    m_BakedParameters = {block.width, block.height, block.mipCount, format};
  }
  // Set only on clones by Create. Waiting until now lets the material show the source texture
  // until the clone has pixels of its own.
  if ((m_Output.flags & ProceduralTextureOutput::kBindAtNextUpload) != 0) BindToMaterial();
  m_TextureSettings.Apply(m_TextureID, kTexDim2D, block.mipCount != 1, colorSpace, GetDepthCompareMode(), false);
  // With this state AfterLoad uploads neither stored pixels nor a placeholder over the generated
  // ones.
  m_Output.state = ProceduralTextureOutput::kStateGenerated;
}

void ProceduralTexture::BindToMaterial() {
  // Cleared before the null test, so binding is attempted once whatever the outcome.
  m_Output.flags &= ~ProceduralTextureOutput::kBindAtNextUpload;
  Material* material = m_Material;
  if (material == nullptr) return;
  // The clone takes the place of the texture it was made from in its material's properties alone.
  SharedMaterialData* built = material->AcquireSharedMaterialData();
  if (built != nullptr) built->Release();
  material->UnshareMaterialData();
  SharedMaterialData& shared = material->GetSharedMaterialData();
  shared.flags |= SharedMaterialData::kPassCachesDirty;
  const ShaderPropertySheet& sheet = shared.properties;
  // Names are collected first, because SetTexture changes the properties this loop walks.
  std::vector<int32_t> names;
  // Texture entries lie between the start of their kind and the start of the next. A replaced ID
  // of 0 means the clone had no source, and it matches nothing.
  for (int32_t i = sheet.GetKindStart(kShaderPropTexture); i < sheet.GetKindStart(kShaderPropTexture + 1); ++i)
    if (sheet.GetTextureEntry(sheet.GetValueOffsetAt(i))->textureID == m_ReplacedTextureID && m_ReplacedTextureID != 0)
      names.push_back(sheet.GetNameAt(i));
  for (int32_t name : names) material->SetTexture(name, this);
}

void ProceduralTexture::ResolveTextureFormat() {
  m_Output.textureFormat = ProceduralOutputFormatToTextureFormat(m_Output.Format);
  // Format 3 is stored as 4, so the record filled below selects the channel layout ShuffleOutputs
  // uses for 4.
  if (m_LightmapFormat == 3) m_LightmapFormat = 4;
  if ((m_Output.lightmapFormat == 3 || m_Output.lightmapFormat == 4) && m_Output.textureFormat == kTexFormatDXT1)
    m_Output.textureFormat = kTexFormatDXT5;
  m_Output.lightmapFormat = m_LightmapFormat;
}

void ProceduralTexture::ReloadToDevice() {
  if (m_BakedParameters.width == 0) return;
  // UploadBakedData empties the bytes, so kept pixels serve one reload.
  if (!m_BakedData.empty()) UploadBakedData();
  // Baked pixels dropped after their upload come back only from the texture's file, which the persistent
  // manager reads again for the texture reload that called this.
}

// Flags and state belong to this object's device texture, not to the description. Taking them from
// a record with flags 0 would make UnloadFromDevice skip the deletion.
void ProceduralTexture::SetOutput(const ProceduralTextureOutput& output) {
  const uint32_t flags = m_Output.flags;
  const int32_t state = m_Output.state;
  m_Output = output;
  m_Output.flags = flags;
  m_Output.state = state;
  m_Output.hasData = m_DataWidth != 0;
}

void ProceduralTexture::SetMaterialIfMissing(ProceduralMaterial* material) {
  if (m_Material == nullptr) m_Material = material;
}

// Width 0 makes the record report no data, and the next generated block then differs from the
// description and replaces the device texture.
void ProceduralTexture::ResetDataDescription() {
  m_DataWidth = m_DataHeight = m_DataMipCount = 0;
  m_DataFormat = kNoFormat;
}

ProceduralTextureOutput ProceduralTexture::FromTexture() const {
  ProceduralTextureOutput output = m_Output;
  output.hasData = m_DataWidth != 0;
  output.lightmapFormat = m_LightmapFormat;
  return output;
}

ProceduralTextureOutput ProceduralTexture::FromTexture(const ProceduralTexture* texture) {
  if (texture != nullptr) return texture->FromTexture();
  ProceduralTextureOutput output;
  return output;
}

ProceduralTexture* ProceduralTexture::Produce(int loadMode, MemLabel label) {
  auto* texture = static_cast<ProceduralTexture*>(
      ProduceObject(kClassIDProceduralTexture, 0, label, CreationMode::Register));
  if (texture == nullptr) return nullptr;
  texture->Reset();
  // Gives the new object its instance ID in the record and, as it has no stored pixels, a
  // placeholder.
  texture->AfterLoad(loadMode);
  return texture;
}

ProceduralTexture* ProceduralTexture::Create(ProceduralTexture* source, ProceduralMaterial* material) {
  ProceduralTexture* texture = Produce(4, kMemBaseObject);
  if (texture == nullptr) return nullptr;
  texture->m_SubstanceMaterial = material;
  texture->m_Material = material;
  // Copies the source's whole record, including its instance ID, which the next line replaces so
  // that generated pixels reach the clone.
  texture->m_Output = FromTexture(source);
  texture->m_Output.textureInstanceID = texture->GetInstanceID();
  // BindToMaterial later looks for this ID among the material's texture properties.
  texture->m_ReplacedTextureID = source != nullptr ? static_cast<int32_t>(source->GetTextureID()) : 0;
  if (source != nullptr) {
    texture->SetName(source->GetName());
    texture->SetLightmapFormat(source->GetLightmapFormat());
    texture->m_ColorSpace = source->GetStoredColorSpace();
  }
  // Clears bits 0x4 and 0x8 and sets 0x4 again: copied flags of 0xE become 0x6.
  texture->m_Output.flags = (texture->m_Output.flags & ~ProceduralTextureOutput::kCreationMask) |
                            ProceduralTextureOutput::kBindAtNextUpload;
  return texture;
}

bool ProceduralTexture::ExtractImage(ImageReference& destination, unsigned blitMode, bool, int) const {
  return CopyPixelsToImage(destination, blitMode);
}

// An RGBA32 image is filled directly and blitMode plays no part. Other formats go through a
// temporary RGBA32 image that is then converted with blitMode.
bool ProceduralTexture::CopyPixelsToImage(ImageReference& image, unsigned blitMode) const {
  Image temporary;
  const bool direct = image.GetFormat() == kTexFormatRGBA32;
  if (!direct) temporary.Reformat(m_BakedParameters.width, m_BakedParameters.height, kTexFormatRGBA32);
  ImageReference& destination = direct ? image : temporary;
  if (destination.GetImageData() == nullptr) return false;
  if (!ReadBakedPixels(destination)) {
    ORVEX_LOG_ERROR_OBJECT("Texture data not accessible.", GetInstanceID());
    return false;
  }
  if (!direct) BlitImage(image, temporary, blitMode);
  return true;
}

bool ProceduralTexture::ReadBakedPixels(ImageReference& destination) const {
  const char* materialName = m_Material != nullptr ? m_Material->GetName() : "";
  if (m_Output.Format != 1) {
    ORVEX_LOG_WARNING(
        FormatString("Substance %s should be set to RAW in order to use GetPixels32 on its texture outputs.", materialName)
            .c_str());
    return false;
  }
  // A texture without a material skips this test and depends on the remaining ones.
  if (m_Material != nullptr && (m_Material->GetFlags() & ProceduralMaterialData::kGenerateAll) == 0) {
    ORVEX_LOG_WARNING(FormatString("The isReadable property of Substance %s should be set to true in order to use "
                                   "GetPixels32 on its texture outputs.",
                                   materialName)
                          .c_str());
    return false;
  }
  const TextureParameters& p = m_BakedParameters;
  // Fails without its own message; CopyPixelsToImage logs the general error.
  if (m_BakedData.empty() || (p.textureFormat != kTexFormatRGBA32 && p.textureFormat != kTexFormatARGB32)) return false;
  const int rowBytes = GetTextureFormatRowBytes(p.width, p.textureFormat);
  // Only level 0 has to be present, and the product is taken in 64 bits.
  if (p.width <= 0 || p.height <= 0 || static_cast<uint64_t>(rowBytes) * p.height > m_BakedData.size()) return false;
  const ImageReference source(p.width, p.height, rowBytes, p.textureFormat, const_cast<uint8_t*>(m_BakedData.data()));
  ImageReference target(p.width, p.height, GetTextureFormatRowBytes(p.width, kTexFormatRGBA32), kTexFormatRGBA32,
                        destination.GetImageData());
  if (destination.GetWidth() < p.width || destination.GetHeight() < p.height) return false;
  BlitImage(target, source, 0);
  return true;
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(ProceduralTexture)
