// Joins camera rendering to the camera manager's walk; made with the runtime statics, so every process
// that links the render pipeline culls and draws its cameras. Draw records get their materials from the
// mesh renderer's class set-up.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/RenderPipeline/CameraRendering.h"
#include "Runtime/RenderPipeline/ReflectionProbes.h"
#include "Runtime/RenderPipeline/SkyboxRendering.h"

namespace {

void CullCamera(Camera& camera, CameraCullingResult& result) { camera.CullDefault(result); }

void SetDefaultReflection(int32_t textureInstanceID, float intensity) {
  GetReflectionProbeRegistry().SetDefaultReflection(textureInstanceID, intensity);
}

// Realtime reflection probes render after the off-screen cameras, so they may show those cameras' textures.
void UpdateReflectionProbes() { GetReflectionProbeRegistry().Update(); }

void RenderCamera(Camera& camera, CameraCullingResult& result, int32_t flags) {
  if (!HasGfxDevice()) return;
  camera.RenderWithCullingResult(result, GetDefaultPassContext(), flags);
}

// The skybox geometry lives until the device it was made on shuts down (event 1).
void OnDeviceEvent(int eventType, int) {
  if (eventType == 1) ReleaseSkyboxBuffers();
}

void Install(void*) {
  InstallCameraRendering(true);
  RegisterDeviceEventCallback(&OnDeviceEvent);
}
void Uninstall(void*) {
  UnregisterDeviceEventCallback(&OnDeviceEvent);
  InstallCameraRendering(false);
}

const StaticInitRegistrar gCameraRenderingRegistrar(&Install, &Uninstall, 0, nullptr);

}  // namespace

void InstallCameraRendering(bool install) {
  SetCameraRenderHooks(install ? CameraRenderHooks{&CullCamera, &RenderCamera, &UpdateReflectionProbes} : CameraRenderHooks{});
  SetRenderSettingsHooks(install ? RenderSettingsHooks{&SetDefaultReflection} : RenderSettingsHooks{});
}
