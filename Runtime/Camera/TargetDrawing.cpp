/*
 * Issues clears, quads, target changes and meshes straight to the device. A clear goes to the
 * device when it can cover just the viewport, and otherwise to ClearWithQuad, which picks a shader
 * pass from the flags. DrawBlitQuad sets no matrices and applies no pass, so its caller does both
 * first. Binding surfaces uses up their load and store actions.
 */
#include "Runtime/Camera/TargetDrawing.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GraphicsBlit.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"

void ClearCurrentRenderTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil,
                              ShaderPassContext& context) {
  GfxDevice& device = GetGfxDevice();
  const RectInt viewport = device.GetViewport();
  const int width = device.GetCurrentTargetWidth();
  const int height = device.GetCurrentTargetHeight();
  // On a 1920x1080 target, a 960x1080 viewport at the origin is not whole, so the device clears it
  // only with the scissored clear capability.
  const bool whole = viewport.x == 0 && viewport.y == 0 && viewport.width == width && viewport.height == height;
  // The device clears what its viewport covers only when it can clear part of a target; otherwise a
  // quad of the clear shader covers the viewport.
  if (whole || GetGraphicsCaps().hasScissoredClear)
    device.Clear(clearFlags, color, depth, stencil);
  else
    ClearWithQuad(clearFlags, color, context);
}

void ClearWithQuad(uint32_t clearFlags, const ColorRGBAf& color, ShaderPassContext& context) {
  Shader* shader = Shader::GetClearShader();
  if (shader == nullptr) return;
  shader->ParseIfNeeded();
  Shadeform::RuntimeShader* runtime = shader->GetRuntimeShader();
  if (runtime == nullptr) return;
  const int active = runtime->activeSubShader;
  if (active < 0 || active >= static_cast<int>(runtime->subShaders.size())) return;
  Shadeform::SubShader& sub = *runtime->subShaders[active];
  if (sub.passes.size() != 8) return;
  // The three flag bits number the pass directly: colour and stencil, 1 + 4, take pass 5. The
  // count check above keeps each value from 0 to 7 in range.
  const int32_t passIndex = static_cast<int32_t>(clearFlags & 7);
  const ChannelAssigns* channels =
      sub.passes[static_cast<size_t>(passIndex)]->ApplyPass(0, nullptr, context, shader, passIndex);
  GfxDevice& device = GetGfxDevice();
  // In wireframe just the quad's edges would be filled, so it is switched off for the draw and the
  // caller's mode put back afterwards.
  const bool wireframe = device.GetWireframe();
  device.SetWireframe(false);
  {
    DeviceMatricesState saved(device);
    LoadFullScreenOrthoMatrix(false, device, -1, 100);
    device.ImmediateBegin(kPrimitiveQuads, channels);
    device.ImmediateColor(color.r, color.g, color.b, color.a);
    device.ImmediateVertex(0, 0, -100);
    device.ImmediateVertex(0, 1, -100);
    device.ImmediateVertex(1, 1, -100);
    device.ImmediateVertex(1, 0, -100);
    device.ImmediateEnd();
  }
  device.SetWireframe(wireframe);
}

void DrawBlitQuad(GfxDevice& device, const ChannelAssigns* channels, bool flipV, float uMax, float vMax) {
  // The quad's edge at y 0 gets t0 and the one at y 1 gets t1. With vMax 0.5, flipV gives 0.5 and
  // 0; unflipped it is 0 and 0.5.
  const float t0 = flipV ? vMax : 0.0f;
  const float t1 = flipV ? 0.0f : vMax;
  device.ImmediateBegin(kPrimitiveQuads, channels);
  device.ImmediateColor(1, 1, 1, 1);
  // Immediate mode gives each vertex the coordinate current when it is issued, so the coordinate
  // is set first.
  device.ImmediateTexCoordAll(0, t0, 0);
  device.ImmediateVertex(0, 0, 0.1f);
  device.ImmediateTexCoordAll(0, t1, 0);
  device.ImmediateVertex(0, 1, 0.1f);
  device.ImmediateTexCoordAll(uMax, t1, 0);
  device.ImmediateVertex(1, 1, 0.1f);
  device.ImmediateTexCoordAll(uMax, t0, 0);
  device.ImmediateVertex(1, 0, 0.1f);
  device.ImmediateEnd();
}

void SetRenderTargetsFromSurfaces(GfxDevice& device, int colorCount, RenderSurfaceBase* const* colorSurfaces,
                                  RenderSurfaceBase* depthSurface, int mipLevel, int face, int flags) {
  RenderTargetSetup setup;
  // Zeroed first, so null surfaces, a missing depth surface and slots past the count keep actions
  // of 0.
  std::memset(&setup, 0, sizeof(setup));
  // The setup holds at most its slots; a larger count would write past them.
  colorCount = std::clamp(colorCount, 0, kMaxSupportedRenderTargets);
  setup.colorCount = colorCount;
  for (int i = 0; i < colorCount; ++i) {
    RenderSurfaceBase* surface = colorSurfaces[i];
    setup.color[i] = surface;
    if (surface == nullptr) continue;
    setup.colorLoadAction[i] = surface->loadAction;
    setup.colorStoreAction[i] = surface->storeAction;
    // The actions are spent by this bind: the next bind of the surface sees 0 unless they are set
    // again. A surface listed twice passes them on in its first slot.
    surface->loadAction = surface->storeAction = 0;
  }
  setup.depth = depthSurface;
  if (depthSurface != nullptr) {
    setup.depthLoadAction = depthSurface->loadAction;
    setup.depthStoreAction = depthSurface->storeAction;
    depthSurface->loadAction = depthSurface->storeAction = 0;
  }
  setup.mipLevel = mipLevel;
  setup.cubemapFace = face;
  setup.flags = flags;
  device.SetRenderTargets(setup);
}

void DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int32_t submesh,
                 int transformType) {
  GfxDevice& device = GetGfxDevice();
  // Held by value, so the sets below cannot alter what is restored at the end.
  const Matrix4x4f savedWorld = device.GetWorldMatrix();
  const Matrix4x4f savedView = device.GetViewMatrix();
  CameraManager* cameras = GetCameraManager();
  // Without a current camera the view already on the device is used.
  if (Camera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr)
    device.SetViewMatrix(camera->GetWorldToCameraMatrix());
  device.SetWorldMatrixAndType(matrix, transformType);
  if (submesh == -1) {
    for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i) DrawMeshRaw(channels, mesh, static_cast<int32_t>(i), nullptr);
  } else {
    DrawMeshRaw(channels, mesh, submesh, nullptr);
  }
  device.SetViewMatrix(savedView);
  device.SetWorldMatrix(savedWorld);
}
