#pragma once
// A texture the renderer draws into: it owns up to three device surfaces (colour, resolve for
// multisampled textures, depth), created on demand by Create and destroyed by Release. SetActive and
// SetRenderTargets bind the active render target, resolve multisampled textures that stop being
// targets, and set the viewport and projection flip. The process-wide surface map finds the texture
// of a surface; the list of loaded render textures lets every one be released at once. Main thread only.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/Texture.h"

struct RenderSurfaceBase;

// What render textures need of the cameras, which stand above them: the pixel rectangle of the camera
// rendering now (SetActive's viewport for the back buffer) and of the current camera (the temporary pool's
// camera-relative sizes), each false when there is none. The cameras install them with their manager and
// remove them with it; until then no camera renders.
struct RenderTextureCameraHooks {
  bool (*getRenderingCameraRect)(RectInt& rect) = nullptr;
  bool (*getCurrentCameraRect)(RectInt& rect) = nullptr;
  // A render texture is being destroyed: cameras drawing into it let go of it.
  void (*textureDestroyed)(int32_t renderTextureInstanceID) = nullptr;
};
// Null removes them. Main thread only.
void SetRenderTextureCameraHooks(const RenderTextureCameraHooks* hooks);
bool GetRenderingCameraPixelRect(RectInt& rect);
bool GetCurrentCameraPixelRect(RectInt& rect);

// Bytes per pixel of each colour format, for memory accounting.
inline constexpr int kRenderTextureFormatCount = 22;
int GetRenderTextureFormatBytesPerPixel(int format);
int64_t GetRenderTextureMemorySize(int width, int height, int volumeDepth, int colorFormat, int depthFormat,
                                   int dimension, bool mipmapped);

class RenderTexture : public Texture {
 public:
  using Super = Texture;
  static constexpr int kStaticClassID = kClassIDRenderTexture;

  RenderTexture(MemLabel label, CreationMode mode);
  ~RenderTexture() override;

  int GetClassID() const override { return kClassIDRenderTexture; }
  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  int GetMemorySize() const override;

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  int GetDimension() const override { return m_Dimension; }
  int GetDepthCompareMode() const override { return m_DepthCompareMode; }
  int GetDataWidth() const override { return m_Width; }
  int GetDataHeight() const override { return m_Height; }
  void ApplySettings() override;
  void UnloadFromGfxDevice(bool) override {}
  void UploadToGfxDevice() override {}
  bool ExtractImage(ImageReference&, unsigned, bool, int) const override { return false; }

  bool Create();
  void Release();
  bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
  static RenderTexture* CreateIfNeeded(RenderTexture* texture);

  // Each refuses (with its message) once the texture is created.
  void SetWidth(int width);
  void SetHeight(int height);
  void SetAntiAliasing(int samples);
  void SetDepthFormat(int format);
  void SetColorFormat(int format);
  void SetDimension(int dimension);
  void SetMipMap(bool mipMap);
  void SetGenerateMips(bool generate);
  void SetSRGBReadWrite(bool sRGB);
  void SetDepthCompareMode(int mode);
  void SetCreatedFromScript(bool fromScript) { m_CreatedFromScript = fromScript; }
  void SetDepthCopyRequest(bool request) { m_DepthCopyRequest = request; }

  int GetWidth() const { return m_Width; }
  int GetHeight() const { return m_Height; }
  int GetAntiAliasing() const { return m_AntiAliasing; }
  int GetColorFormat() const { return m_ColorFormat; }
  int GetDepthFormat() const { return m_DepthFormat; }
  bool GetMipMap() const { return m_MipMap; }
  bool GetGenerateMips() const { return m_GenerateMips; }
  bool GetSRGBReadWrite() const { return m_SRGB; }
  bool IsCreatedFromScript() const { return m_CreatedFromScript; }
  bool IsDepthSampled() const { return m_DepthSampled; }
  uint32_t GetDepthTextureID() const { return m_DepthTextureID; }
  RenderSurfaceBase* GetColorSurface() const { return m_ColorSurface; }
  RenderSurfaceBase* GetResolveSurface() const { return m_ResolveSurface; }
  RenderSurfaceBase* GetDepthSurface() const { return m_DepthSurface; }

  static bool SetActive(RenderTexture* texture, int mipLevel, int face, int flags);
  static RenderTexture* GetActive(int index);
  void DiscardContents();
  void DiscardContents(bool color, bool depth);
  void MarkRestoreExpected();
  void ResolveAntiAliasedSurface();
  void GrabPixels(int x, int y, int width, int height);
  void CorrectVerticalTexelSize(bool flipped);
  static void ReleaseAll();
  static RenderTexture* FindBySurface(const RenderSurfaceBase* surface);
  // Makes the map from surfaces to their render textures (the device's start-up does, once).
  static void CreateSurfaceMap();

 private:
  friend bool ApplyRenderTargetSetup(RenderTargetSetup& setup, RenderTexture* const* textures, int flags);
  bool MipmapsAllowed(bool requested) const;
  void UpdateTexelSizeAndMipCount(bool mipmapped);
  void DestroySurfaces();
  bool RefuseWhileCreated(const char* what);
  void LinkIntoList();
  void UnlinkFromList();

  int32_t m_Width = 256;
  int32_t m_Height = 256;
  int32_t m_AntiAliasing = 1;
  int32_t m_VolumeDepth = 1;
  int32_t m_ColorFormat = 0;
  int32_t m_DepthFormat = 2;
  int32_t m_Dimension = 2;
  int32_t m_DepthCompareMode = 2;
  bool m_MipMap = false;
  bool m_GenerateMips = true;
  bool m_SRGB = false;
  bool m_CreatedFromScript = false;
  bool m_DepthCopyRequest = false;
  bool m_FlipWhenRendering = true;
  bool m_DepthSampled = false;
  uint32_t m_DepthTextureID = 0;
  RenderSurfaceBase* m_ColorSurface = nullptr;
  RenderSurfaceBase* m_ResolveSurface = nullptr;
  RenderSurfaceBase* m_DepthSurface = nullptr;
  int64_t m_RegisteredMemory = 0;
  RenderTexture* m_ListPrevious = nullptr;
  RenderTexture* m_ListNext = nullptr;
  bool m_InList = false;
};

// Binds count colour surfaces (null: the back buffer's) and a depth surface; textures[0] is the owner
// of colour surface 0 for a texture target, null for the back buffer. Flags: 1 keep the viewport,
// 2 and 4, 8 load-action and setup bits, 0x10 rebind even an unchanged setup.
bool SetRenderTargets(int count, RenderSurfaceBase* const* colorSurfaces, RenderSurfaceBase* depthSurface,
                      RenderTexture* const* textures, int mipLevel, int face, int flags);
void DiscardRenderTargetContents(RenderTexture* texture, bool color, bool depth);

namespace render_texture_detail {
// Replaces out-of-table stored formats by the defaults, with the setters' messages.
void CheckStoredFormats(int32_t& colorFormat, int32_t& depthFormat);
}  // namespace render_texture_detail

template <class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.Transfer(m_Width, "m_Width");
  transfer.Transfer(m_Height, "m_Height");
  transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
  transfer.Transfer(m_DepthFormat, "m_DepthFormat");
  transfer.Transfer(m_ColorFormat, "m_ColorFormat");
  transfer.Transfer(m_MipMap, "m_MipMap");
  transfer.Transfer(m_GenerateMips, "m_GenerateMips");
  transfer.Transfer(m_SRGB, "m_SRGB");
  transfer.Align();
  transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}
