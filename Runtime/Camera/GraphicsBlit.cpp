/*
 * Draws a quad over the whole render target through a material's passes, to copy or filter a
 * texture. Each blit binds its destination, puts the source in the material's main texture, loads
 * a 0..1 projection, draws once per pass, then puts the device matrices back and clears the main
 * texture. Two pieces of process-wide state lie behind this: the instance ID of the copy material,
 * and the filter state, which can redirect a blit into the chain's current source. The target has
 * to be bound before the projection is built, because the half-texel shift depends on the viewport
 * and the bound surface.
 */
#include "Runtime/Camera/GraphicsBlit.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/TargetDrawing.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Textures/RenderTexture.h"

namespace {

// Held by instance ID: a material destroyed behind the cache (an unload of every object) is made again.
int32_t gBlitCopyMaterialID = 0;
ImageFilterState gFilterState;

// The static holder is constant-initialised, so calls share one object and need no initialisation
// guard.
int32_t MainTexID() {
  static constinit const CachedPropertyID id("_MainTex");
  return id.Get();
}

// Builds the name afresh on each call, so BlitMultiTap asks once, ahead of its pass loop.
int32_t BlurOffsetsID() {
  FastPropertyName name;
  name.Init("_BlurOffsets");
  return name.index;
}

// Looks at colour slot 0 only; with no active render texture the answer is false.
bool ActiveIsMultisampled() {
  RenderTexture* active = RenderTexture::GetActive(0);
  return active != nullptr && active->GetAntiAliasing() > 1;
}

}  // namespace

ImageFilterState& GetImageFilterState() { return gFilterState; }

Orvex::Material* GetBlitCopyMaterial() {
  // The ID is resolved on every call, so a destroyed material yields null here instead of a stale
  // pointer, and the code below makes a new one.
  if (Orvex::Material* cached = PPtr<Orvex::Material>(gBlitCopyMaterialID).Get()) return cached;
  gBlitCopyMaterialID = 0;
  ScriptMapper* mapper = GetScriptMapper();
  Shader* shader = mapper != nullptr ? mapper->FindShader(kBlitCopyShaderName) : nullptr;
  if (shader == nullptr) {
    // Nothing is cached, so a later blit looks again.
    ORVEX_LOG_ERROR("Unable to use Blit. Shader is not yet initialized!");
    return nullptr;
  }
  Orvex::Material* material = Orvex::Material::CreateMaterial(shader, Orvex::Material::kEngineHideFlags);
  // If creation fails the ID stays 0, and the next call tries again.
  gBlitCopyMaterialID = material != nullptr ? material->GetInstanceID() : 0;
  return material;
}

void CleanupBlitCopyMaterial() {
  // Resolving first means a material that is already gone is not destroyed twice.
  if (Orvex::Material* cached = PPtr<Orvex::Material>(gBlitCopyMaterialID).Get()) DestroySingleObject(cached);
  gBlitCopyMaterialID = 0;
}

bool GetRenderTargetSurfaces(RenderTexture* texture, RenderSurfaceBase*& color, RenderSurfaceBase*& depth) {
  // Surfaces exist only once the texture is created, so creation is forced here; on failure color
  // and depth are left untouched.
  if (texture != nullptr && !texture->IsCreated() && !texture->Create()) return false;
  const ImageFilterState& state = gFilterState;
  // The redirect needs an exact size match: with a 512x512 source, a 512x512 final target is
  // swapped for the source, while a 256x256 one is bound as itself.
  if (state.insideFilter && texture != nullptr && texture == state.currentFinalTarget &&
      state.currentSource != nullptr && state.currentSource->GetWidth() == texture->GetWidth() &&
      state.currentSource->GetHeight() == texture->GetHeight()) {
    RenderTexture* source = state.currentSource;
    if (!source->IsCreated() && !source->Create()) return false;
    color = source->GetColorSurface();
    depth = source->GetDepthSurface();
    return true;
  }
  if (texture != nullptr) {
    color = texture->GetColorSurface();
    depth = texture->GetDepthSurface();
  } else {
    GfxDevice& device = GetGfxDevice();
    color = device.GetBackBufferColorSurface();
    depth = device.GetBackBufferDepthSurface();
  }
  return true;
}

void SetBlitRenderTarget(RenderTexture* texture, int flags, int face) {
  RenderSurfaceBase* color = nullptr;
  RenderSurfaceBase* depth = nullptr;
  if (!GetRenderTargetSurfaces(texture, color, depth)) return;
  // The owner is looked up from the surface, not taken from the texture argument, because the
  // filter redirect may have supplied another texture's surfaces.
  RenderTexture* owners[1] = {RenderTexture::FindBySurface(color)};
  SetRenderTargets(1, &color, depth, owners, 0, face, flags);
}

void LoadFullScreenOrthoMatrix(bool noOffset, GfxDevice& device, float nearPlane, float farPlane) {
  float dx = 0, dy = 0;
  if (GetGraphicsCaps().needsHalfTexelOffset && !noOffset) {
    // One pixel is 1/width of the 0..1 range, so half a pixel in a viewport 200 wide is 0.0025 and
    // the projection spans 0.0025 to 1.0025. A zero-sized viewport gets no shift, which avoids
    // dividing by zero.
    const RectInt viewport = device.GetViewport();
    dx = viewport.width != 0 ? 0.5f / static_cast<float>(viewport.width) : 0.0f;
    dy = viewport.height != 0 ? 0.5f / static_cast<float>(viewport.height) : 0.0f;
    // The back buffer takes the vertical shift with the opposite sign from a render texture.
    if (device.GetActiveRenderColorSurface(0) == device.GetBackBufferColorSurface()) dy = -dy;
  }
  Matrix4x4f projection;
  projection.SetOrtho(dx, dx + 1, dy, dy + 1, nearPlane, farPlane);
  device.SetProjectionMatrix(projection);
  device.SetViewMatrix(Matrix4x4f::identity);
}

void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setIdentityWorld) {
  float dx = 0, dy = 0;
  if (GetGraphicsCaps().needsHalfTexelOffset) {
    // Units here are pixels, so the shift is a plain 0.5: a rectangle at x 10 with width 100
    // projects 10.5 to 110.5.
    dx = 0.5f;
    dy = device.GetActiveRenderColorSurface(0) == device.GetBackBufferColorSurface() ? -0.5f : 0.5f;
  }
  Matrix4x4f projection;
  projection.SetOrtho(rect.x + dx, rect.x + rect.width + dx, rect.y + dy, rect.y + rect.height + dy, -1.0f, 100.0f);
  device.SetProjectionMatrix(projection);
  device.SetViewMatrix(Matrix4x4f::identity);
  if (setIdentityWorld) device.SetWorldMatrix(Matrix4x4f::identity);
}

DeviceMatricesState::DeviceMatricesState(GfxDevice& device)
    : m_Device(device),
      m_World(device.GetWorldMatrix()),
      m_View(device.GetViewMatrix()),
      m_Projection(device.GetProjectionMatrix()) {}

DeviceMatricesState::~DeviceMatricesState() {
  // Setting the view resets the world matrix, so the world comes last.
  m_Device.SetProjectionMatrix(m_Projection);
  m_Device.SetViewMatrix(m_View);
  m_Device.SetWorldMatrix(m_World);
  // The planes are derived from the matrices, so they are worked out again once all of these are
  // back.
  SetupDeviceFrustumPlanes(m_Device);
}

DeviceViewProjectionState::DeviceViewProjectionState(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix()) {}

// Setting the view resets the world matrix and this record does not hold one, so set the world
// again afterwards if it matters.
DeviceViewProjectionState::~DeviceViewProjectionState() {
  m_Device.SetProjectionMatrix(m_Projection);
  m_Device.SetViewMatrix(m_View);
  SetupDeviceFrustumPlanes(m_Device);
}

void BlitWithMaterial(Texture* source, RenderTexture* destination, Orvex::Material* material, int32_t pass,
                      bool setTarget, int32_t face, Vector2f scale, Vector2f offset) {
  if (material == nullptr || !HasGfxDevice()) return;
  GfxDevice& device = GetGfxDevice();
  // Read before binding, since SetBlitRenderTarget changes which target is active.
  const bool multisampled = ActiveIsMultisampled();
  // Even when the caller asks to keep the current target, a multisampled one or bound random-write
  // targets force a fresh bind.
  if (multisampled || setTarget || device.HasRandomWriteTargets())
    SetBlitRenderTarget(destination, multisampled ? 2 : 0, face);

  const int32_t mainTex = MainTexID();
  bool mainTexSet = false;
  bool flipped = false;
  const float u = 1, v = 1;
  if (source != nullptr) {
    // A material without the property still draws, just without the source; the flag makes the
    // clean-up touch only what was set here.
    if (material->HasProperty(mainTex)) {
      material->SetTexture(mainTex, source);
      material->SetTextureScaleAndOffset(mainTex, scale, offset);
      mainTexSet = true;
    }
    flipped = source->GetTexelSizeY() < 0;
    // The quad reads the whole surface: textures whose image differs in size from their surface are
    // uploaded scaled to fill it, never padded.
  }
  {
    DeviceMatricesState saved(device);
    LoadFullScreenOrthoMatrix(false, device, -1, 100);
    const int passCount = material->GetPassCount();
    ShaderPassContext& context = GetDefaultPassContext();
    const int subShader = material->GetShader() != nullptr && material->GetShader()->GetRuntimeShader() != nullptr
                              ? material->GetShader()->GetRuntimeShader()->activeSubShader
                              : 0;
    // Only -1 means all passes. With three passes, 0 to 2 draw one pass, while 3 or -2 end in the
    // error below.
    if (pass == -1) {
      for (int i = 0; i < passCount; ++i) {
        const ChannelAssigns* channels = material->SetPass(i, context, subShader);
        DrawBlitQuad(device, channels, flipped, u, v);
      }
    } else if (pass >= 0 && pass < passCount) {
      const ChannelAssigns* channels = material->SetPass(pass, context, subShader);
      DrawBlitQuad(device, channels, flipped, u, v);
    } else {
      ORVEX_LOG_ERROR(FormatString("Invalid pass number (%d) for Graphics.Blit. Material=%s, npasses=%d", pass,
                                   material->GetName(), passCount)
                          .c_str());
    }
  }
  // Leaves the material holding no reference to the source; an earlier main texture is not put
  // back, and the scale and offset stay as set.
  if (mainTexSet) material->SetTexture(mainTex, nullptr);
}

void BlitTexture(Texture* source, RenderTexture* destination) {
  // Only a null source with a real destination goes on to the pixel grab; two nulls still draw
  // through the copy material.
  if (source != nullptr || destination == nullptr) {
    if (Orvex::Material* material = GetBlitCopyMaterial())
      BlitWithMaterial(source, destination, material, -1, true, -1, Vector2f(1, 1), Vector2f(0, 0));
    return;
  }
  Rectf area(0, 0, static_cast<float>(destination->GetWidth()), static_cast<float>(destination->GetHeight()));
  RectInt camera;
  RectInt pixels = RectfToPixelRect(area);
  // A current camera's rectangle replaces the full destination area.
  if (GetCurrentCameraPixelRect(camera)) pixels = camera;
  destination->GrabPixels(pixels.x, pixels.y, pixels.width, pixels.height);
}

void BlitMultiTap(Texture* source, RenderTexture* destination, Orvex::Material* material, int32_t offsetCount,
                  const Vector2f* offsets) {
  if (material == nullptr || !HasGfxDevice()) return;
  GfxDevice& device = GetGfxDevice();
  SetBlitRenderTarget(destination, ActiveIsMultisampled() ? 2 : 0, -1);
  const int32_t mainTex = MainTexID();
  bool mainTexSet = false;
  float texelX = 0, texelY = 0;
  bool flipped = false;
  if (source != nullptr) {
    if (material->HasProperty(mainTex)) {
      material->SetTexture(mainTex, source);
      mainTexSet = true;
    }
    // Offsets are in texels, so an x offset of 1.5 on a source 300 wide moves the coordinate by
    // 0.005.
    texelX = source->GetGLWidth() > 0 ? 1.0f / static_cast<float>(source->GetGLWidth()) : 0.0f;
    texelY = source->GetGLHeight() > 0 ? 1.0f / static_cast<float>(source->GetGLHeight()) : 0.0f;
    flipped = source->GetTexelSizeY() < 0;
  }
  // Texture-coordinate sets beyond the device's four are not there to fill.
  const int taps = offsets != nullptr ? std::clamp(offsetCount, 0, 4) : 0;
  {
    DeviceMatricesState saved(device);
    LoadFullScreenOrthoMatrix(false, device, -1, 100);
    const int passCount = material->GetPassCount();
    ShaderPassContext& context = GetDefaultPassContext();
    const int subShader = material->GetShader() != nullptr && material->GetShader()->GetRuntimeShader() != nullptr
                              ? material->GetShader()->GetRuntimeShader()->activeSubShader
                              : 0;
    const int32_t blurOffsets = BlurOffsetsID();
    struct Corner {
      float u, v, x, y;
    };
    // Corners run around the quad from the origin; a flipped source swaps v between bottom and top
    // while the positions stay.
    const Corner corners[4] = {{0, flipped ? 1.0f : 0.0f, 0, 0},
                               {0, flipped ? 0.0f : 1.0f, 0, 1},
                               {1, flipped ? 0.0f : 1.0f, 1, 1},
                               {1, flipped ? 1.0f : 0.0f, 1, 0}};
    for (int i = 0; i < passCount; ++i) {
      // With no taps the offsets array is not read, as it may be null.
      const Vector2f first = taps > 0 ? offsets[0] : Vector2f(0, 0);
      material->SetColor(blurOffsets, ColorRGBAf(first.x, first.y, 0, flipped ? 1.0f : 0.0f));
      const ChannelAssigns* channels = material->SetPass(i, context, subShader);
      device.ImmediateBegin(kPrimitiveQuads, channels);
      for (const Corner& corner : corners) {
        for (int j = 0; j < taps; ++j) {
          // With v reversed, the vertical offset is negated too, so a tap still moves the same way
          // in the image.
          const float dy = flipped ? -offsets[j].y : offsets[j].y;
          device.ImmediateTexCoord(j, offsets[j].x * texelX + corner.u, dy * texelY + corner.v, 0);
        }
        // The vertex comes after its texture coordinates, because emitting it completes the corner
        // with the values set so far.
        device.ImmediateVertex(corner.x, corner.y, 0.1f);
      }
      device.ImmediateEnd();
    }
  }
  if (mainTexSet) material->SetTexture(mainTex, nullptr);
}
