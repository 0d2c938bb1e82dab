#pragma once
// Full-target drawing through material passes: copying a texture into a render target (with the cached
// blit-copy material or a given one, optionally with several taps per pixel), the full-target
// orthographic projection and the records that save and restore the device matrices around such draws.
// Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"

class GfxDevice;
class Texture;
class RenderTexture;
struct RenderSurfaceBase;
namespace Orvex {
class Material;
}

// The shader the texture copy goes through, found by name; its material is made once with the engine's
// hide flags and kept until clean-up.
inline constexpr const char* kBlitCopyShaderName = "Hidden/BlitCopy";
Orvex::Material* GetBlitCopyMaterial();
// Forgets the cached material (destroying it); the next blit makes it again.
void CleanupBlitCopyMaterial();

// The process-wide state of a running image-filter chain, saved and restored around nested chains: while
// a filter draws, a blit into the chain's final target whose size matches the source draws into the
// source instead.
struct ImageFilterState {
  bool insideFilter = false;
  RenderTexture* currentSource = nullptr;
  RenderTexture* currentFinalTarget = nullptr;
};
ImageFilterState& GetImageFilterState();

// The surfaces a blit into the texture binds (the back buffer's for null); false when the texture cannot
// be created.
bool GetRenderTargetSurfaces(RenderTexture* texture, RenderSurfaceBase*& color, RenderSurfaceBase*& depth);
void SetBlitRenderTarget(RenderTexture* texture, int flags, int face);

// pass -1 draws every pass of the material in order; an index outside its passes reports and draws nothing.
void BlitWithMaterial(Texture* source, RenderTexture* destination, Orvex::Material* material, int32_t pass,
                      bool setTarget, int32_t face, Vector2f scale, Vector2f offset);
// Through the blit-copy material; with no source but a destination, the current target's pixels of the
// camera rectangle (or the whole destination) are copied into the destination instead.
void BlitTexture(Texture* source, RenderTexture* destination);
// Every pass of the material, with texture-coordinate set j offset by offsets[j] texels.
void BlitMultiTap(Texture* source, RenderTexture* destination, Orvex::Material* material, int32_t offsetCount,
                  const Vector2f* offsets);

// Projection (0..1 in x and y, with the device's half-texel offset unless noOffset) and identity view.
void LoadFullScreenOrthoMatrix(bool noOffset, GfxDevice& device, float nearPlane, float farPlane);
// Projection orthographic over the pixel rectangle (y up, near -1, far 100, with the device's half-texel
// offset), identity view, and an identity world when asked.
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setIdentityWorld);

// Saves the device's world, view and projection matrices; restores projection, view, then world, and
// the frustum planes from them.
class DeviceMatricesState {
 public:
  explicit DeviceMatricesState(GfxDevice& device);
  ~DeviceMatricesState();
  DeviceMatricesState(const DeviceMatricesState&) = delete;
  DeviceMatricesState& operator=(const DeviceMatricesState&) = delete;

 private:
  GfxDevice& m_Device;
  Matrix4x4f m_World;
  Matrix4x4f m_View;
  Matrix4x4f m_Projection;
};

// The same for view and projection only (and the planes).
class DeviceViewProjectionState {
 public:
  explicit DeviceViewProjectionState(GfxDevice& device);
  ~DeviceViewProjectionState();
  DeviceViewProjectionState(const DeviceViewProjectionState&) = delete;
  DeviceViewProjectionState& operator=(const DeviceViewProjectionState&) = delete;

 private:
  GfxDevice& m_Device;
  Matrix4x4f m_View;
  Matrix4x4f m_Projection;
};
