/*
 * Holds the settings of render textures, turns them into device surfaces and binds those as render
 * targets. While no surfaces exist the setters may change the settings; Create then checks them
 * against the device caps, makes the surfaces and enters them in a map from surface to texture,
 * which GetActive uses to find the owner. SetActive creates a texture on demand and passes its
 * surfaces through SetRenderTargets, which fills in the setup, to ApplyRenderTargetSetup, which
 * resolves the outgoing targets, binds the new ones and sets viewport and projection flip.
 * AfterLoad links a texture into a global list that ReleaseAll walks, and ReleaseBeforeDestroy
 * unlinks it.
 */
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <unordered_map>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "Runtime/Objects/ObjectTransferEntries.h"
#include "Runtime/Textures/TextureDevice.h"

ORVEX_DEFINE_VIRTUAL_TRANSFERS(RenderTexture)

namespace {

// Indexed by the stored format. The two default formats (7 and 9) have entries of their own, 4 and
// 8 bytes, so sizes can be computed without asking the device what they resolve to.
constexpr int kBytesPerPixel[kRenderTextureFormatCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8,
                                                           16, 8, 4, 4, 2, 1, 16, 8, 4, 4, 4};
// Indexed by depth format: 0 has no depth buffer, 1 takes 2 bytes per pixel, 2 takes 4.
constexpr int kDepthBytes[3] = {0, 2, 4};
constexpr int kDefaultFormat = 7;
constexpr int kDefaultHDRFormat = 9;

// Surfaces belong to at most one render texture; the back buffer's to none.
std::unordered_map<const RenderSurfaceBase*, RenderTexture*>& SurfaceMap() {
  // Allocated on first use and never freed, so lookups still work while other statics are being
  // destroyed at exit.
  static auto* map = new std::unordered_map<const RenderSurfaceBase*, RenderTexture*>();
  return *map;
}

// Head of a doubly linked list threaded through the textures themselves; the newest link comes
// first.
RenderTexture* gListHead = nullptr;
// Borrowed, not owned: the hooks object has to outlive its registration. Null means no camera code
// is attached.
const RenderTextureCameraHooks* gCameraHooks = nullptr;

// Clearing the lowest set bit leaves 0 only for a power of two: 64 & 63 is 0, but 96 & 95 is 64.
// Zero and negative values give false.
bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// Levels from side down to 1, halving with rounding down: 256 gives 9, and so does 300 (300, 150,
// 75, 37, 18, 9, 4, 2, 1). A side of 1 or less gives 1.
int FullMipCount(int side) {
  int count = 1;
  while (side > 1) side >>= 1, ++count;
  return count;
}

// The result goes to the device only; Create leaves m_ColorFormat holding the default value, so a
// later Create asks the device again.
int ResolveFormat(GfxDevice& device, int format) {
  if (format == kDefaultHDRFormat) return device.GetDefaultHDRRTFormat();
  if (format == kDefaultFormat) return device.GetDefaultRTFormat();
  return format;
}

}  // namespace

void SetRenderTextureCameraHooks(const RenderTextureCameraHooks* hooks) { gCameraHooks = hooks; }

// False when no hooks are set or this one is missing, and rect is then left as it was;
// ApplyRenderTargetSetup falls back to the screen size in that case.
bool GetRenderingCameraPixelRect(RectInt& rect) {
  return gCameraHooks != nullptr && gCameraHooks->getRenderingCameraRect != nullptr &&
         gCameraHooks->getRenderingCameraRect(rect);
}

bool GetCurrentCameraPixelRect(RectInt& rect) {
  return gCameraHooks != nullptr && gCameraHooks->getCurrentCameraRect != nullptr && gCameraHooks->getCurrentCameraRect(rect);
}

int GetRenderTextureFormatBytesPerPixel(int format) {
  return format >= 0 && format < kRenderTextureFormatCount ? kBytesPerPixel[format] : 0;
}

// Bytes for one sample per pixel; GetMemorySize multiplies by the sample count. A 256 x 256 2D
// texture of format 0 with depth format 2 takes 262144 for colour plus 262144 for depth, 524288 in
// all. Faces, slices and mipmaps enlarge the colour part only.
int64_t GetRenderTextureMemorySize(int width, int height, int volumeDepth, int colorFormat, int depthFormat,
                                   int dimension, bool mipmapped) {
  const GraphicsCaps& caps = GetGraphicsCaps();
  int64_t bpp = GetRenderTextureFormatBytesPerPixel(colorFormat);
  // With native support these formats live entirely in the depth buffer, so colour costs nothing.
  // The condition has to match depthOnly in Create, which gives such textures a colour surface
  // without storage.
  if ((colorFormat == 3 && caps.hasNativeShadowMap) || (colorFormat == 1 && caps.hasNativeDepthTexture)) bpp = 0;
  // bpp is 64 bits wide and comes first, so the whole product is computed in 64 bits and large
  // sizes don't overflow an int.
  int64_t color = bpp * width * height;
  if (dimension == kTexDimCube) color *= 6;
  if (dimension == kTexDim3D) color *= volumeDepth;
  // Each level has a quarter of the pixels of the one above, and 1/4 + 1/16 + ... approaches a
  // third.
  if (mipmapped && caps.countsMipMemory) color += color / 3;
  const int depthBytes = depthFormat >= 0 && depthFormat < 3 ? kDepthBytes[depthFormat] : 0;
  return color + static_cast<int64_t>(width) * height * depthBytes;
}

namespace render_texture_detail {

// An invalid colour format becomes 0, but an invalid depth format becomes 2, so the texture ends
// up with a depth buffer rather than without one.
void CheckStoredFormats(int32_t& colorFormat, int32_t& depthFormat) {
  if (colorFormat < 0 || colorFormat >= kRenderTextureFormatCount) {
    ORVEX_LOG_ERROR("Invalid RenderTextureFormat!");
    colorFormat = 0;
  }
  if (depthFormat < 0 || depthFormat > 2) {
    ORVEX_LOG_ERROR("Invalid DepthBufferFormat!");
    depthFormat = 2;
  }
}

}  // namespace render_texture_detail

// The depth texture ID is reserved for the object's whole life, though Create uses it only when
// the depth buffer can be sampled. The destructor frees it.
RenderTexture::RenderTexture(MemLabel label, CreationMode mode) : Texture(label, mode) {
  m_DepthTextureID = texture_device::CreateTextureID();
}

RenderTexture::~RenderTexture() {
  UnlinkFromList();
  if (m_DepthTextureID != 0) texture_device::FreeTextureID(m_DepthTextureID);
}

void RenderTexture::LinkIntoList() {
  // Loading can run more than once on the same object. Linking a texture that is already the head
  // would make it its own successor, and ReleaseAll would never finish.
  UnlinkFromList();
  m_ListNext = gListHead;
  if (gListHead != nullptr) gListHead->m_ListPrevious = this;
  gListHead = this;
  m_InList = true;
}

void RenderTexture::UnlinkFromList() {
  // A texture outside the list has no predecessor, so without this test it would be taken for the
  // head and the whole list would be dropped.
  if (!m_InList) return;
  if (m_ListPrevious != nullptr) m_ListPrevious->m_ListNext = m_ListNext;
  else gListHead = m_ListNext;
  if (m_ListNext != nullptr) m_ListNext->m_ListPrevious = m_ListPrevious;
  m_ListPrevious = m_ListNext = nullptr;
  m_InList = false;
}

void RenderTexture::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // A stored format outside the tables would index them: the defaults take its place.
  render_texture_detail::CheckStoredFormats(m_ColorFormat, m_DepthFormat);
  // Sides are raised to at least 1 before the power-of-two tests and before
  // UpdateTexelSizeAndMipCount divides by them.
  m_Width = std::max(m_Width, 1);
  m_Height = std::max(m_Height, 1);
  m_VolumeDepth = std::max(m_VolumeDepth, 1);
  m_AntiAliasing = std::clamp(m_AntiAliasing, 1, 8);
  if (IsDepthRenderTextureFormat(m_ColorFormat)) m_MipMap = false;
  // Cube faces are square and the width wins. This comes before the wrap mode test so that the
  // test sees the final height.
  if (m_Dimension == kTexDimCube) m_Height = m_Width;
  // Repeat is kept only when both sides are powers of two; 300 x 256 switches to clamp.
  if ((!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)) && m_TextureSettings.m_WrapMode == kTexWrapRepeat)
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
  if (IsDepthRenderTextureFormat(m_ColorFormat)) m_TextureSettings.m_WrapMode = kTexWrapClamp;
  LinkIntoList();
  UpdateTexelSizeAndMipCount(m_MipMap);
}

int RenderTexture::GetMemorySize() const {
  return static_cast<int>(
      GetRenderTextureMemorySize(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_DepthFormat, m_Dimension, m_MipMap) *
      m_AntiAliasing);
}

bool RenderTexture::MipmapsAllowed(bool requested) const {
  const GraphicsCaps& caps = GetGraphicsCaps();
  if (!requested || !caps.countsMipMemory) return false;
  if (m_Dimension == kTexDimCube && caps.noMipmappedCubeRenderTextures) return false;
  if (m_Dimension == kTexDim3D && caps.noMipmappedVolumeRenderTextures) return false;
  return true;
}

// The mip count is reset first, so a texture with a zero side ends with one level and its previous
// texel size instead of dividing by zero. A mipmapped 256 x 128 texture gets 9 levels, counted
// from the longer side.
void RenderTexture::UpdateTexelSizeAndMipCount(bool mipmapped) {
  SetMipCount(1);
  if (m_Width == 0 || m_Height == 0) return;
  SetTexelSize(1.0f / m_Width, 1.0f / m_Height);
  if (mipmapped) SetMipCount(FullMipCount(std::max(m_Width, m_Height)));
}

// Returns true at once when the surfaces exist. The checks run before any device surface is made,
// so a refusal leaves none behind. They can change stored settings: an oversized power-of-two
// texture is shrunk and a missing depth format may be filled in.
bool RenderTexture::Create() {
  const GraphicsCaps& caps = GetGraphicsCaps();
  if (!caps.supportsRenderTextures || !HasGfxDevice()) return false;
  if (IsCreated()) return true;
  DestroySurfaces();
  GfxDevice& device = GetGfxDevice();
  const int id = GetInstanceID();
  if (m_Width < 1 || m_Height < 1) {
    ORVEX_LOG_ERROR_OBJECT("RenderTexture.Create failed: width & height must be larger than 0", id);
    return false;
  }
  if (m_Dimension == kTexDimCube && (!IsPowerOfTwo(m_Width) || m_Width != m_Height)) {
    ORVEX_LOG_ERROR_OBJECT("RenderTexture.Create failed: cube maps must be power of two and width must match height", id);
    return false;
  }
  // Power-of-two sizes are halved until the device accepts them, so 8192 x 4096 becomes 4096 x
  // 2048; other sizes fail instead of being rescaled.
  while (!device.IsRenderTargetSizeSupported(m_Width, m_Height)) {
    if (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)) {
      ORVEX_LOG_ERROR_OBJECT("RenderTexture.Create failed: requested size is too large.", id);
      return false;
    }
    // Sides don't shrink below 4, so a device limit of 3 or less could never be met by halving and
    // is refused here.
    if (caps.maxRenderTextureSize <= 3) {
      ORVEX_LOG_ERROR_OBJECT("RenderTexture.Create failed: maxRenderTextureSize is too small", id);
      return false;
    }
    m_Width = std::max(m_Width / 2, 4);
    m_Height = std::max(m_Height / 2, 4);
  }
  // The range tests come first because the format indexes the caps table.
  if (m_ColorFormat < 0 || m_ColorFormat >= kRenderTextureFormatCount || !caps.supportsRenderTextureFormat[m_ColorFormat]) {
    ORVEX_LOG_ERROR_OBJECT("RenderTexture.Create failed: format unsupported.", id);
    return false;
  }
  const bool pot = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
  if (!pot && caps.npotRenderTextureSupport == 0) {
    ORVEX_LOG_ERROR_OBJECT("RenderTexture.Create failed: non-power-of-two sizes not supported.", id);
    return false;
  }
  if (m_Dimension == kTexDimCube && (!caps.supportsRenderToCubemap || IsDepthRenderTextureFormat(m_ColorFormat))) {
    ORVEX_LOG_ERROR_OBJECT("RenderTexture.Create failed: cubemap not supported.", id);
    return false;
  }
  if (m_Dimension == kTexDim3D && (!caps.supports3DTextures || !caps.supportsRenderTo3D)) {
    ORVEX_LOG_ERROR_OBJECT("RenderTexture.Create failed: volume texture not supported.", id);
    return false;
  }
  // For these the depth surface is what shaders sample: it takes the texture's own ID, and the
  // colour surface is only a placeholder.
  const bool depthOnly =
      (m_ColorFormat == 1 && caps.hasNativeDepthTexture) || (m_ColorFormat == 3 && caps.hasNativeShadowMap);
  // Without a depth buffer such a texture would have nothing to store. The new format is kept in
  // the settings, so the memory size counts it.
  if (depthOnly && m_DepthFormat == 0) {
    ORVEX_LOG_WARNING_OBJECT("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. "
                             "Changing to a 16 bit depth buffer.",
                             id);
    m_DepthFormat = 1;
  }
  // Asked again here because the dimension may have changed since SetMipMap, and tested against
  // the size left after any halving.
  bool mipmapped = MipmapsAllowed(m_MipMap) && pot;
  const int deviceFormat = ResolveFormat(device, m_ColorFormat);

  int samples = std::clamp(m_AntiAliasing, 1, 8);
  if (!caps.hasMultiSample) {
    samples = 1;
  } else if (samples >= 2) {
    // The mask table holds the 22 linear colour formats, then the same 22 as sRGB, then the depth
    // formats from 44. Format 0 with sRGB reads entry 22, and depth format 2 reads entry 46. The
    // clamps keep both indices inside their own part.
    const int colorIndex = std::clamp(deviceFormat, 0, kRenderTextureFormatCount - 1) + (m_SRGB ? 22 : 0);
    const int depthIndex = 44 + std::clamp(m_DepthFormat, 0, 2);
    const unsigned colorMask = caps.msaaSampleCountMask[colorIndex];
    const unsigned depthMask = caps.msaaSampleCountMask[depthIndex];
    // Bit n of a mask stands for n samples, and colour and depth must both accept the count. A
    // request for 8 where only bits 2 and 4 are set in both masks ends at 4. From 2 or 3 the count
    // drops to 1 and the loop stops without testing bit 1.
    while ((colorMask & (1u << samples)) == 0 || (depthMask & (1u << samples)) == 0) {
      const bool last = samples <= 3;
      samples /= 2;
      if (last) break;
    }
    samples = std::max(samples, 1);
  }
  // The order of these two lines matters: a cube or volume texture falls back to one sample first
  // and so keeps its mipmaps, while a 2D texture that stays multisampled loses them.
  if (m_Dimension != kTexDim2D) samples = 1;
  if (samples >= 2) mipmapped = false;

  // True when the colour surface can own the texture ID: it has one sample, or the device resolves
  // it by itself. Otherwise a separate single-sample surface owns the ID, and
  // ResolveAntiAliasedSurface copies the image into it.
  const bool resolveSelf = samples < 2 || caps.hasMultiSampleAutoResolve;
  uint32_t colorTexture = 0, resolveTexture = 0, depthTexture = 0;
  bool needsResolve = false;
  if (depthOnly) {
    depthTexture = samples == 1 ? GetTextureID() : 0;
  } else {
    if (resolveSelf) {
      colorTexture = GetTextureID();
    } else {
      resolveTexture = GetTextureID();
      needsResolve = true;
    }
    // Here the depth buffer can be sampled as a second texture under its own ID. m_DepthSampled
    // records that, so the ID is registered below and ApplySettings covers it too.
    if (m_Dimension == kTexDim2D && samples == 1 && m_DepthFormat != 0 && caps.hasDepthStencilShadows &&
        !caps.depthStencilShadowsUnusable) {
      depthTexture = m_DepthTextureID;
      m_DepthSampled = true;
    }
  }

  int colorFlags = 0;
  if (mipmapped) colorFlags |= 2;
  if (m_GenerateMips) colorFlags |= 0x80;
  if (m_SRGB) colorFlags |= 4;
  // Depth-only textures still get a colour surface object, because the null test below and the
  // binding code expect both surfaces.
  if (depthOnly || (samples < 2 && colorTexture == 0)) colorFlags |= kSurfaceCreateNoStorage;
  m_ColorSurface = device.CreateRenderColorSurface(colorTexture, m_Width, m_Height, samples, m_VolumeDepth, m_Dimension,
                                                   deviceFormat, colorFlags);
  if (needsResolve)
    m_ResolveSurface = device.CreateRenderColorSurface(resolveTexture, m_Width, m_Height, 1, m_VolumeDepth, m_Dimension,
                                                       deviceFormat, colorFlags | kSurfaceCreateResolve);
  int depthFlags = 0;
  if (m_ColorFormat == 3) {
    depthFlags |= 8;
    m_DepthCompareMode = 0;
  }
  if (m_DepthCopyRequest) depthFlags |= 0x20;
  if (m_DepthFormat == 0 && depthTexture == 0) depthFlags |= 0x40;
  m_DepthSurface = device.CreateRenderDepthSurface(depthTexture, m_Width, m_Height, samples, m_Dimension, m_DepthFormat,
                                                   depthFlags);
  if (m_ColorSurface == nullptr || m_DepthSurface == nullptr) {
    ORVEX_LOG_ERROR_OBJECT("RenderTexture.Create failed", id);
    DestroySurfaces();
    return false;
  }
  // The registered amount is remembered so that DestroySurfaces subtracts exactly what was added
  // here.
  m_RegisteredMemory = GetMemorySize();
  device.GetFrameStats().AddRenderTextureBytes(m_RegisteredMemory);
  TextureIDMap::Insert(GetTextureID(), this);
  if (m_DepthSampled) TextureIDMap::Insert(m_DepthTextureID, this);
  if (m_CreatedFromScript) {
    device.SetSurfaceHint(m_ColorSurface, 2, -4);
    device.SetSurfaceHint(m_DepthSurface, 2, -4);
  }
  device.SetRenderSurfaceName(m_ColorSurface, GetName());
  device.SetRenderSurfaceName(m_DepthSurface, GetName());
  // These are the two surfaces SetActive binds; the resolve surface is not entered, so
  // FindBySurface returns null for it.
  SurfaceMap()[m_ColorSurface] = this;
  SurfaceMap()[m_DepthSurface] = this;
  SetStoredColorSpaceNoApply(m_SRGB ? 1 : 0);
  // Uses the mipmaps actually granted, not m_MipMap: a multisampled texture that asked for them
  // gets one level. ApplySettings follows because it reads the colour space and mip state set
  // here.
  UpdateTexelSizeAndMipCount(mipmapped);
  ApplySettings();
  return true;
}

void RenderTexture::DestroySurfaces() {
  if (m_ColorSurface == nullptr && m_DepthSurface == nullptr) return;
  // The map is keyed by address, so entries go before their surfaces do; otherwise a later surface
  // at the same address would be taken for this texture's.
  SurfaceMap().erase(m_ColorSurface);
  SurfaceMap().erase(m_DepthSurface);
  GfxDevice& device = GetGfxDevice();
  device.GetFrameStats().AddRenderTextureBytes(-m_RegisteredMemory);
  m_RegisteredMemory = 0;
  // No camera keeps target buffers of its own yet, so no camera needs telling that these go away.
  for (RenderSurfaceBase** surface : {&m_ColorSurface, &m_ResolveSurface, &m_DepthSurface})
    if (*surface != nullptr) device.DestroyRenderSurface(*surface);
  m_ColorSurface = m_ResolveSurface = m_DepthSurface = nullptr;
  m_DepthSampled = false;
}

void RenderTexture::Release() {
  if (!HasGfxDevice()) return;
  // The back buffer is bound before the surfaces go, so the device isn't left drawing into a
  // destroyed target.
  if (GetActive(0) == this) {
    ORVEX_LOG_ERROR_OBJECT("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
    SetActive(nullptr, 0, -1, 0);
  }
  DestroySurfaces();
}

// Release comes first, while the texture can still be found as the active target. The depth ID
// only leaves the ID map here; the destructor frees the ID itself.
void RenderTexture::ReleaseBeforeDestroy() {
  Release();
  if (gCameraHooks != nullptr && gCameraHooks->textureDestroyed != nullptr) gCameraHooks->textureDestroyed(GetInstanceID());
  UnlinkFromList();
  if (m_DepthTextureID != 0) TextureIDMap::Remove(m_DepthTextureID);
  Super::ReleaseBeforeDestroy();
}

// Null covers a null texture, missing device support and a failed Create alike. SetActive takes
// null as the back buffer, so a texture that can't be created leads to drawing there.
RenderTexture* RenderTexture::CreateIfNeeded(RenderTexture* texture) {
  if (texture == nullptr || !GetGraphicsCaps().supportsRenderTextures) return nullptr;
  texture->Create();
  return texture->IsCreated() ? texture : nullptr;
}

// True means the setter must return without changing anything: the surfaces were built from the
// current settings and would no longer match them. Release the texture first to change one.
bool RenderTexture::RefuseWhileCreated(const char* what) {
  if (!IsCreated()) return false;
  const EngineString message = EngineString("Setting ") + what + " of already created render texture is not supported!";
  ORVEX_LOG_ERROR_OBJECT(message.c_str(), GetInstanceID());
  return true;
}

// The value isn't range checked here; Create refuses sides below 1.
void RenderTexture::SetWidth(int width) {
  if (RefuseWhileCreated("width")) return;
  m_Width = width;
  UpdateTexelSizeAndMipCount(m_MipMap);
}

void RenderTexture::SetHeight(int height) {
  if (RefuseWhileCreated("height")) return;
  m_Height = height;
  UpdateTexelSizeAndMipCount(m_MipMap);
}

void RenderTexture::SetAntiAliasing(int samples) {
  if (samples != 1 && samples != 2 && samples != 4 && samples != 8) {
    ORVEX_LOG_ERROR_OBJECT("Invalid antiAliasing value (must be 1, 2, 4 or 8)", GetInstanceID());
    return;
  }
  if (RefuseWhileCreated("anti-aliasing")) return;
  m_AntiAliasing = samples;
}

void RenderTexture::SetDepthFormat(int format) {
  if (format < 0 || format > 2) {
    ORVEX_LOG_ERROR("Invalid DepthBufferFormat!");
    return;
  }
  if (RefuseWhileCreated("depth format")) return;
  m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(int format) {
  // Format 7 is replaced by the device's real format right away, so getters and later checks see
  // that one. Format 9 is stored as it is and resolved in Create.
  if (format == kDefaultFormat && HasGfxDevice()) format = GetGfxDevice().GetDefaultRTFormat();
  if (format < 0 || format >= kRenderTextureFormatCount) {
    ORVEX_LOG_ERROR("Invalid RenderTextureFormat!");
    return;
  }
  if (RefuseWhileCreated("color format")) return;
  m_ColorFormat = format;
  if (IsDepthRenderTextureFormat(format)) m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDimension(int dimension) {
  if (RefuseWhileCreated("dimension")) return;
  m_Dimension = dimension;
}

void RenderTexture::SetMipMap(bool mipMap) {
  if (RefuseWhileCreated("mipmap mode")) return;
  // The answer depends on the current dimension, so set the dimension first; a request refused
  // here is stored as false and not tried again.
  m_MipMap = MipmapsAllowed(mipMap);
  UpdateTexelSizeAndMipCount(m_MipMap);
}

void RenderTexture::SetGenerateMips(bool generate) {
  // Generation by hand is refused for a mipmapped texture with a depth buffer: the warning is
  // logged and the automatic mode stays on.
  if (!generate && m_MipMap && m_DepthFormat != 0) {
    ORVEX_LOG_WARNING_OBJECT("Mipmapped RenderTextures with manual mip generation can't have depth buffer", GetInstanceID());
    generate = true;
  }
  if (RefuseWhileCreated("mipmap generation")) return;
  m_GenerateMips = generate;
}

void RenderTexture::SetSRGBReadWrite(bool sRGB) {
  if (RefuseWhileCreated("sRGB mode")) return;
  const int hdr = HasGfxDevice() ? GetGfxDevice().GetDefaultHDRRTFormat() : 2;
  // Takes effect only in colour space 1 and not for the device's default HDR format, so the colour
  // format has to be set before this. Without a device, format 2 is taken as the HDR one.
  m_SRGB = sRGB && texture_device::GetActiveColorSpace() == 1 && m_ColorFormat != hdr;
}

// Unlike the other setters this works on a created texture, since the mode is a sampling setting
// that ApplySettings sends again and not part of the surfaces.
void RenderTexture::SetDepthCompareMode(int mode) {
  if (m_ColorFormat != 3 || mode == m_DepthCompareMode) return;
  m_DepthCompareMode = mode;
  ApplySettings();
}

void RenderTexture::ApplySettings() {
  const int renderer = HasGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
  const GraphicsCaps& caps = GetGraphicsCaps();
  // On the OpenGL renderers linear filtering of float formats depends on caps. Where it is missing
  // the stored filter mode itself is changed to point, so it stays that way afterwards.
  if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore) {
    if ((IsRenderTextureFormatGroupA(m_ColorFormat) && !caps.gles.hasHalfFloatLinear) ||
        (IsRenderTextureFormatGroupB(m_ColorFormat) && !caps.gles.hasFloatLinear) ||
        (m_ColorFormat == 1 && !caps.gles.isNotES))
      m_TextureSettings.m_FilterMode = kTexFilterPoint;
  }
  if (IsDepthRenderTextureFormat(m_ColorFormat) || m_DepthSampled) m_TextureSettings.m_Aniso = 0;
  const int colorSpace = texture_device::GetActiveColorSpace() == 1 ? GetStoredColorSpace() : 0;
  const bool npot = !IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height);
  m_TextureSettings.Apply(GetTextureID(), m_Dimension, HasMipMap(), colorSpace, m_DepthCompareMode, npot);
  if (m_DepthSampled)
    m_TextureSettings.Apply(m_DepthTextureID, m_Dimension, HasMipMap(), colorSpace, m_DepthCompareMode, npot);
}

void RenderTexture::CreateSurfaceMap() { SurfaceMap(); }

RenderTexture* RenderTexture::FindBySurface(const RenderSurfaceBase* surface) {
  if (surface == nullptr) return nullptr;
  auto found = SurfaceMap().find(surface);
  return found != SurfaceMap().end() ? found->second : nullptr;
}

// The depth surface is consulted only when no colour surface is bound at index. Null means the
// back buffer, a surface no texture owns, or no device.
RenderTexture* RenderTexture::GetActive(int index) {
  if (!HasGfxDevice()) return nullptr;
  GfxDevice& device = GetGfxDevice();
  if (RenderSurfaceBase* color = device.GetActiveRenderColorSurface(index)) return FindBySurface(color);
  return FindBySurface(device.GetActiveRenderDepthSurface());
}

bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int face, int flags) {
  if (!HasGfxDevice()) return false;
  GfxDevice& device = GetGfxDevice();
  RenderTexture* created = CreateIfNeeded(texture);
  RenderSurfaceBase* color;
  RenderSurfaceBase* depth;
  int mip = 0;
  if (created != nullptr) {
    color = created->m_ColorSurface;
    depth = created->m_DepthSurface;
    mip = created->HasMipMap() ? mipLevel : 0;
  } else {
    color = device.GetBackBufferColorSurface();
    depth = device.GetBackBufferDepthSurface();
  }
  RenderTexture* textures[1] = {created};
  return SetRenderTargets(1, &color, depth, textures, mip, face, flags);
}

void RenderTexture::ResolveAntiAliasedSurface() {
  if (m_ResolveSurface == nullptr || !HasGfxDevice()) return;
  GetGfxDevice().ResolveColorSurface(m_ColorSurface, m_ResolveSurface);
}

// The caller must make sure a device exists. setup.flags and flags use different bit layouts;
// SetRenderTargets translates between them. A 3D target is refused before the device's bindings
// change.
bool ApplyRenderTargetSetup(RenderTargetSetup& setup, RenderTexture* const* textures, int flags) {
  GfxDevice& device = GetGfxDevice();
  RenderTexture* target = textures != nullptr ? textures[0] : nullptr;
  if (target != nullptr && target->m_Dimension == kTexDim3D) {
    LogMessageOnce(EngineString("3D RenderTexture cannot be set as active render target"), kLogModeError,
                   target->GetInstanceID());
    return false;
  }
  const int active = device.GetActiveRenderTargetCount();
  // Multisampled targets that are about to be unbound are resolved while still bound, so their
  // textures hold the finished image. A surface that stays bound is skipped unless setup.flags has
  // bit 2, which SetRenderTargets sets from caller flag 8.
  for (int i = 0; i < active; ++i) {
    RenderSurfaceBase* surface = device.GetActiveRenderColorSurface(i);
    bool kept = false;
    for (int j = 0; j < setup.colorCount; ++j) kept = kept || setup.color[j] == surface;
    if (kept && (setup.flags & 2) == 0) continue;
    RenderTexture* previous = RenderTexture::GetActive(i);
    if (previous != nullptr && previous->m_AntiAliasing >= 2) previous->ResolveAntiAliasedSurface();
  }
  device.SetRenderTargets(setup);
  RenderSurfaceBase* color0 = setup.color[0];
  // A surface that isn't in the surface map is treated like the back buffer, as its owner can't be
  // found.
  const bool backBuffer = color0 == nullptr || color0->backBuffer != 0 || RenderTexture::FindBySurface(color0) == nullptr;
  if ((flags & 1) == 0) {
    RectInt viewport;
    if (backBuffer) {
      if (!GetRenderingCameraPixelRect(viewport))
        viewport = RectInt{0, 0, device.GetFrameStats().GetScreenWidth(), device.GetFrameStats().GetScreenHeight()};
    } else {
      // The viewport shrinks with the mip level but stays at least one pixel: 256 x 64 at level 7
      // gives 2 x 1.
      viewport = RectInt{0, 0, std::max(color0->width >> setup.mipLevel, 1), std::max(color0->height >> setup.mipLevel, 1)};
    }
    device.SetViewport(viewport);
  }
  // The back buffer flips only if its surface carries flag 0x800. Other targets follow their
  // texture's setting, and flip when no owning texture was passed in.
  bool invert;
  if (GetGraphicsCaps().noRenderTargetFlip)
    invert = false;
  else if (backBuffer)
    invert = color0 != nullptr && (color0->flags & 0x800) != 0;
  else
    invert = target != nullptr ? target->m_FlipWhenRendering : true;
  device.SetInvertProjectionMatrix(invert);
  return true;
}

// Null surfaces are replaced by the back buffer's. The count is raised to at least 1, so
// colorSurfaces needs one entry even for a count of 0; without render texture support it isn't
// read and the back buffer is the only target.
bool SetRenderTargets(int count, RenderSurfaceBase* const* colorSurfaces, RenderSurfaceBase* depthSurface,
                      RenderTexture* const* textures, int mipLevel, int face, int flags) {
  if (!HasGfxDevice()) return false;
  GfxDevice& device = GetGfxDevice();
  const bool supported = GetGraphicsCaps().supportsRenderTextures;
  if (!supported) count = 1;
  count = std::clamp(count, 1, kMaxSupportedRenderTargets);
  RenderTargetSetup setup = {};
  setup.colorCount = count;
  for (int i = 0; i < count; ++i) {
    RenderSurfaceBase* surface = supported && colorSurfaces[i] != nullptr ? colorSurfaces[i] : device.GetBackBufferColorSurface();
    setup.color[i] = surface;
    if (surface != nullptr) {
      setup.colorLoadAction[i] = (flags & 4) != 0 ? 2 : surface->loadAction;
      setup.colorStoreAction[i] = surface->storeAction;
      // Load and store actions apply to one bind: they are copied into the setup and reset, so the
      // next bind starts from 0 unless they are set again.
      surface->loadAction = surface->storeAction = 0;
    }
  }
  RenderSurfaceBase* depth = supported && depthSurface != nullptr ? depthSurface : device.GetBackBufferDepthSurface();
  setup.depth = depth;
  if (depth != nullptr) {
    setup.depthLoadAction = (flags & 8) != 0 ? 2 : depth->loadAction;
    setup.depthStoreAction = depth->storeAction;
    depth->loadAction = depth->storeAction = 0;
  }
  setup.cubemapFace = face;
  int top = 0;
  RenderSurfaceBase* color0 = setup.color[0];
  // The last valid level: 256 x 128 has 9 levels, so a request for 12 is cut to 8. The back buffer
  // keeps level 0.
  if (color0 != nullptr && color0->backBuffer == 0) top = FullMipCount(std::max(color0->width, color0->height)) - 1;
  setup.mipLevel = mipLevel < 0 ? 0 : std::min(mipLevel, top);
  // Caller bits 4, 8 and 2 become setup bits 1, 2 and 8, while 0x10 passes through: flags of 6
  // give 9.
  setup.flags = ((flags & 4) != 0 ? 1 : 0) | ((flags & 8) != 0 ? 2 : 0) | ((flags & 2) != 0 ? 8 : 0) | (flags & 0x10);
  RenderTexture* const* owners = supported ? textures : nullptr;
  return ApplyRenderTargetSetup(setup, owners, flags);
}

void DiscardRenderTargetContents(RenderTexture* texture, bool color, bool depth) {
  if (!HasGfxDevice()) return;
  GfxDevice& device = GetGfxDevice();
  RenderSurfaceBase* colorSurface = texture != nullptr ? texture->GetColorSurface() : device.GetBackBufferColorSurface();
  RenderSurfaceBase* resolveSurface = texture != nullptr ? texture->GetResolveSurface() : nullptr;
  RenderSurfaceBase* depthSurface = texture != nullptr ? texture->GetDepthSurface() : device.GetBackBufferDepthSurface();
  // Discarding colour covers the resolve surface as well, so neither the samples nor the resolved
  // image is kept.
  if (color) {
    if (colorSurface != nullptr) device.DiscardContents(colorSurface);
    if (resolveSurface != nullptr) device.DiscardContents(resolveSurface);
  }
  if (depth && depthSurface != nullptr) device.DiscardContents(depthSurface);
}

void RenderTexture::DiscardContents() { DiscardContents(true, true); }

void RenderTexture::DiscardContents(bool color, bool depth) {
  if (IsCreated()) DiscardRenderTargetContents(this, color, depth);
}

void RenderTexture::MarkRestoreExpected() {
  if (!HasGfxDevice()) return;
  GfxDevice& device = GetGfxDevice();
  for (RenderSurfaceBase* surface : {m_ColorSurface, m_DepthSurface, m_ResolveSurface})
    if (surface != nullptr) device.MarkRestoreExpected(surface);
}

void RenderTexture::GrabPixels(int x, int y, int width, int height) {
  Create();
  RenderSurfaceBase* target = m_AntiAliasing >= 2 ? m_ResolveSurface : m_ColorSurface;
  if (target == nullptr) return;
  // A negative origin is cut off the size, so x = -10 with width 100 becomes x = 0 with width 90.
  if (x < 0) width += x, x = 0;
  if (y < 0) height += y, y = 0;
  width = std::min(width, m_Width);
  height = std::min(height, m_Height);
  GfxDevice& device = GetGfxDevice();
  device.GrabIntoRenderTexture(target, m_DepthSurface, x, y, width, height);
  device.GetFrameStats().AddRenderTargetChange();
}

// The sign of the vertical texel size tells shaders the orientation: for a height of 256, flipped
// gives 1/256 and not flipped gives -1/256. Repeating a call with the same argument changes
// nothing.
void RenderTexture::CorrectVerticalTexelSize(bool flipped) {
  if (GetGraphicsCaps().noRenderTargetFlip) return;
  const float y = GetTexelSizeY();
  if ((y < 0 && flipped) || (y > 0 && !flipped)) SetTexelSize(GetTexelSizeX(), -y);
}

void RenderTexture::ReleaseAll() {
  // Binding the back buffer first keeps Release from reporting an active texture. Release leaves
  // the list links alone, so the walk can go on, and each texture can be created again later.
  SetActive(nullptr, 0, -1, 0);
  for (RenderTexture* texture = gListHead; texture != nullptr; texture = texture->m_ListNext) texture->Release();
}
