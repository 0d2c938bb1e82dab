// A camera rendered now, in the middle of other work (a script's render with or without a replacement
// shader): the device and camera state it disturbs is saved and put back, and the device is inside a
// frame for the render.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/PendingRenderers.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/RenderPipeline/CanvasHooks.h"
#include "Runtime/Shaders/Properties/ShaderKeywords.h"
#include "Runtime/Textures/RenderTexture.h"

namespace {

// What an on-demand render changes of the device and the camera manager.
struct CameraRenderStateBackup {
  RectInt viewport{};
  int32_t currentCamera = 0;
  int32_t activeRenderTexture = 0;
  bool sRGBWrite = false;
  Matrix4x4f world, view, projection;

  void Save() {
    GfxDevice& device = GetGfxDevice();
    viewport = device.GetViewport();
    const CameraManager* manager = GetCameraManager();
    currentCamera = manager != nullptr ? manager->GetCurrentCameraID() : 0;
    const RenderTexture* active = RenderTexture::GetActive(0);
    activeRenderTexture = active != nullptr ? active->GetInstanceID() : 0;
    sRGBWrite = device.GetSRGBWrite();
    world = device.GetWorldMatrix();
    view = device.GetViewMatrix();
    projection = device.GetProjectionMatrix();
  }

  void Restore(ShaderPassContext& state) {
    GfxDevice& device = GetGfxDevice();
    CameraManager* manager = GetCameraManager();
    int32_t id = currentCamera;
    Object* object = id != 0 ? ResolvePPtr(&id) : nullptr;
    Camera* camera = object != nullptr && object->GetCachedClassID() == kClassIDCamera ? static_cast<Camera*>(object) : nullptr;
    if (manager != nullptr) manager->SetCurrentCamera(camera);
    // The camera that was rendering gets its built-in camera values back.
    if (camera != nullptr) camera->PrepareRenderState(state, 0);
    id = activeRenderTexture;
    object = id != 0 ? ResolvePPtr(&id) : nullptr;
    RenderTexture* texture = object != nullptr && IsDerivedFrom(object->GetCachedClassID(), kClassIDRenderTexture)
                                 ? static_cast<RenderTexture*>(object)
                                 : nullptr;
    RenderTexture::SetActive(texture, 0, -1, 0);
    device.SetSRGBWrite(sRGBWrite);
    device.SetViewport(viewport);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
  }
};

}  // namespace

void Camera::RenderOnDemand(uint32_t flags, Shader* replacement, const char* tag) {
  UpdatePendingRenderers();
  const CanvasHooks& canvases = GetCanvasHooks();
  if (canvases.updateCanvasScales != nullptr) canvases.updateCanvasScales();
  if (canvases.willRenderCanvases != nullptr) canvases.willRenderCanvases();
  if (!HasGfxDevice()) return;
  ShaderPassContext& state = GetDefaultPassContext();
  const bool keepState = (flags & kRenderNoStateSave) == 0;
  CameraRenderStateBackup backup;
  if (keepState) backup.Save();
  if (CameraManager* manager = GetCameraManager()) manager->SetCurrentCamera(this);
  if (m_AspectFromRect) RecomputeAspect();
  CameraCullingResult results;
  Cull(replacement, tag, results);
  GfxDevice& device = GetGfxDevice();
  const bool beganFrame = !device.IsInsideFrame();
  if (beganFrame) {
    device.BeginFrame();
    if (!device.IsValidState()) {
      results.SyncJobs();
      device.EndFrame();
      return;
    }
  }
  // A replacement render runs no script callbacks around it.
  const int32_t renderFlags = static_cast<int32_t>(flags) | kRenderEvenIfDisabled |
                              (replacement != nullptr ? kRenderNoCallbacks : 0);
  Render(results, state, nullptr, renderFlags);
  if (keepState) backup.Restore(state);
  results.SyncJobs();
  if (beganFrame) device.EndFrame();
}
