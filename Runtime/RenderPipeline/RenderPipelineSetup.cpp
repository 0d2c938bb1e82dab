// Joins camera rendering to the camera manager's walk and the materials to the draw records; made with
// the runtime statics, so every process that links the render pipeline culls and draws its cameras.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/RenderPipeline/CameraRendering.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"

using Orvex::Material;

namespace {

void CullCamera(Camera& camera, CameraCullingResult& result) { camera.CullDefault(result); }

void RenderCamera(Camera& camera, CameraCullingResult& result, int32_t flags) {
  if (!HasGfxDevice()) return;
  camera.RenderWithCullingResult(result, GetDefaultPassContext(), flags);
}

ThreadSharedObject* AcquireSharedMaterial(int32_t materialInstanceID, int32_t tagKey, int32_t* tagValue) {
  Material* material = nullptr;
  if (materialInstanceID != 0) {
    Object* object = ResolvePPtr(&materialInstanceID);
    if (object != nullptr && IsDerivedFrom(object->GetCachedClassID(), kClassIDMaterial))
      material = static_cast<Material*>(object);
  }
  *tagValue = -1;
  if (material != nullptr) {
    *tagValue = material->GetTag(tagKey);
  } else {
    material = Material::GetDefaultMaterial();
    if (material == nullptr) return nullptr;
  }
  // The shared data keeps its reference count private; the record holds it as the counted base.
  return (ThreadSharedObject*)material->AcquireSharedMaterialData();  // NOLINT: cast to the private base
}

void ReleaseSharedMaterial(ThreadSharedObject* shared) {
  ((SharedMaterialData*)shared)->Release();  // NOLINT: the private base back to its class
}

void Install(void*) { InstallCameraRendering(true); }
void Uninstall(void*) { InstallCameraRendering(false); }

const StaticInitRegistrar gCameraRenderingRegistrar(&Install, &Uninstall, 0, nullptr);

}  // namespace

void InstallCameraRendering(bool install) {
  SetCameraRenderHooks(install ? CameraRenderHooks{&CullCamera, &RenderCamera} : CameraRenderHooks{});
  SetRendererDrawRecordHooks(install ? RendererDrawRecordHooks{&AcquireSharedMaterial, &ReleaseSharedMaterial}
                                     : RendererDrawRecordHooks{});
}
