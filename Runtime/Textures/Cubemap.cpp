/*
 * Creates cube textures, uploads them and rebuilds their mips on top of Texture2D's pixel store.
 * InitTexture enforces the size rules and the six-image layout; UploadTexture and RebuildMipMap
 * check the image count again before using the faces, which lie one after another in the store,
 * GetImageSize() bytes apart. Both upload paths, direct and async, overwrite the texture's own
 * wrap setting with clamp.
 */
#include "Runtime/Textures/Cubemap.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureFormats/ImageBlit.h"
#include "Runtime/Objects/ObjectTransferEntries.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/TextureDevice.h"

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Cubemap)

namespace {

// Subtracting one flips the lowest set bit and all below it, so only a single-bit number gives
// zero: 64 & 63 is 0, but 96 & 95 is 64. Zero and negatives are refused first.
bool IsPowerOfTwoSize(int value) { return value > 0 && (value & (value - 1)) == 0; }

}  // namespace

Cubemap::Cubemap(MemLabel label, CreationMode mode) : Texture2D(label, mode) {
  m_SourceTextures.resize_initialized(kFaceCount, PPtr<Texture2D>());
}

Cubemap::~Cubemap() = default;

bool Cubemap::InitTexture(int width, int height, int format, uint32_t flags, int imageCount, int mipCount,
                          void* nativeTexture) {
  (void)imageCount;
  if (!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height)) {
    ORVEX_LOG_ERROR_OBJECT("Texture has non-power of two size", GetInstanceID());
    return false;
  }
  if (width != height) {
    ORVEX_LOG_ERROR_OBJECT("Cubemap faces must be square", GetInstanceID());
    return false;
  }
  if (!Super::InitTexture(width, width, format, flags, kFaceCount, mipCount, nativeTexture)) return false;
  m_TextureDimension = kTexDimCube;
  return true;
}

bool Cubemap::UploadTexture(bool forceFullUpload) {
  if (m_GLWidth != m_GLHeight || m_TexData == nullptr || m_TexData->GetImageCount() != kFaceCount) {
    ORVEX_LOG_ERROR("GetGLWidth() != GetGLHeight() || GetImageCount() != 6");
    // The device reads six faces of the image size at the GL width: anything else is never sent.
    return true;
  }
  if (!HasGfxDevice() || m_TexData->GetData().empty()) return true;
  // The device keeps its own reference for as long as it reads the faces.
  UnshareData();
  SharedTextureData& data = *m_TexData;
  // Held across the device call and given back through ReleaseSharedTextureData below; the two
  // must stay paired.
  data.Retain();
  // A texture that was never uploaded goes as a first upload even when the caller didn't force it.
  const int flags = (forceFullUpload || !m_Uploaded) ? kUploadTextureFirst : kUploadTextureReplace;
  const int colorSpace = texture_device::GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
  const size_t faceSize = static_cast<size_t>(data.GetImageSize());
  GfxDevice& device = GetGfxDevice();
  // The master limit and the device maximum never shrink a cube map.
  const bool accepted = device.UploadTextureCube(GetTextureID(), data.GetData().data(), faceSize * kFaceCount,
                                                static_cast<int>(faceSize), m_GLWidth, m_TextureFormat, m_MipCount,
                                                flags, colorSpace);
  device.ReleaseSharedTextureData(&data);
  TextureIDMap::Insert(GetTextureID(), this);
  m_TextureSettings.m_WrapMode = kTexWrapClamp;
  Texture::ApplySettings();
  m_Uploaded = true;
  device.SetTextureName(GetTextureID(), GetName());
  // Has to follow the upload, which reads its faces from this store.
  if (!m_IsReadable) ReleaseTexData();
  return accepted;
}

void Cubemap::RebuildMipMap() {
  if (!HasMipMap()) return;
  if (IsCompressedTextureFormat(m_TextureFormat)) {
    ORVEX_LOG_ERROR_OBJECT("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
    return;
  }
  if (m_TexData == nullptr || m_TexData->GetImageCount() != kFaceCount) {
    ORVEX_LOG_ERROR_OBJECT("Cubemap must have 6 faces", GetInstanceID());
    return;
  }
  if (m_TexData->GetData().empty()) return;
  // The smaller levels are written in place, so the store is unshared before any pointer into it
  // is taken.
  UnshareData();
  const int side = m_TexData->GetWidth();
  for (int face = 0; face < kFaceCount; ++face)
    GenerateMipMaps(m_TexData->GetData().data() + static_cast<size_t>(m_TexData->GetImageSize()) * face, side, side, 1,
                    m_TextureFormat);
}

void Cubemap::FillAsyncUploadRequest(AsyncUploadCommand& command) {
  // Sampling across a face edge has to clamp, whatever the file said.
  m_TextureSettings.m_WrapMode = kTexWrapClamp;
  Super::FillAsyncUploadRequest(command);
  // Set after the base call, so that the GL size is what the request ends up with.
  command.width = m_GLWidth;
  command.height = m_GLHeight;
}
