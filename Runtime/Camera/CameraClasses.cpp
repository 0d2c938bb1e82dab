// The rendering classes of cameras, lights and render settings the engine registers; linked as an
// object library so that no archive drops it. Cameras with their skybox component, the renderer base,
// lights and the render settings are built; the lightmap settings have a stand-in that scenes hold as a
// level manager. The graphics settings' class start-up makes the camera manager and the temporary render
// texture pool, which the player loop and scene loading then use.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/GraphicsDeviceEngineHooks.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/PendingRenderers.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/ShaderVariantCollection.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/Camera/SpriteRenderer.h"
#include "Runtime/Camera/TrailRenderer.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Shaders/Assets/Material.h"

namespace {

constexpr RenamedFieldEntry kCameraRenamedFields[] = {
    {"Camera", "is ortho graphic", "orthographic"},
};
constexpr RenamedFieldEntry kLightRenamedFields[] = {
    {"Light", "m_IndirectIntensity", "m_BounceIntensity"},
};
constexpr RenamedFieldEntry kRenderSettingsRenamedFields[] = {
    {"RenderSettings", "m_Ambient", "m_AmbientLight"},
    {"RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity"},
};
constexpr RenamedFieldEntry kMeshFilterRenamedFields[] = {
    {"MeshFilter", "m_LodMesh", "m_Mesh"},
};
constexpr RenamedFieldEntry kSkinnedMeshRendererRenamedFields[] = {
    {"SkinnedMeshRenderer", "m_LodMesh", "m_Mesh"},
    {"SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen"},
};

void InitializeRendererClass() {
  Renderer::InitializeClass();
}

void CleanupRendererClass() {
  Renderer::CleanupClass();
}

// Render textures ask for the viewport of the camera rendering now and the size of the current one.
const RenderTextureCameraHooks kRenderTextureCameraHooks = {
    [](RectInt& rect) {
      CameraManager* manager = GetCameraManager();
      Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
      if (camera == nullptr || !camera->IsCurrentlyRendering()) return false;
      rect = camera->GetScreenViewportRectInt();
      return true;
    },
    [](RectInt& rect) {
      CameraManager* manager = GetCameraManager();
      Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
      if (camera == nullptr) return false;
      rect = camera->GetScreenViewportRectInt();
      return true;
    },
    [](int32_t renderTextureInstanceID) {
      dynamic_array<Object*> cameras(kMemTempAlloc);
      Object::FindObjectsOfType(kClassIDCamera, cameras, false);
      for (Object* object : cameras) {
        Camera& camera = static_cast<Camera&>(*object);
        if (camera.GetTargetTextureID() != renderTextureInstanceID) continue;
        ORVEX_LOG_ERROR_OBJECT("Releasing render texture that is set as Camera.targetTexture!", camera.GetInstanceID());
        camera.SetTargetTextureID(0);
      }
    },
};

void InitializeGraphicsSettingsClass() {
  CreateCameraManager();
  CreateTempRenderTexturePool();
  SetRenderTextureCameraHooks(&kRenderTextureCameraHooks);
  InstallGraphicsDeviceEngineHooks();
}

void CleanupGraphicsSettingsClass() {
  RemoveGraphicsDeviceEngineHooks();
  SetRenderTextureCameraHooks(nullptr);
  if (TempRenderTexturePool* pool = GetTempRenderTexturePool()) pool->Clear();
  DestroyTempRenderTexturePool();
  DestroyCameraManager();
}

// The components that draw meshes: the mesh filter, mesh renderer, skinned mesh renderer, sprite
// renderer and trail renderer.
void InitializeMeshRendererClass() { MeshRenderer::InitializeClass(); }

constexpr ClassImplementation kCameraClasses[] = {
    ImplementedClass<Camera>(kCameraRenamedFields, {&Camera::InitializeClass, nullptr, nullptr}),
    ImplementedClass<Renderer>({}, {&InitializeRendererClass, &Renderer::PostInitializeClass, &CleanupRendererClass}),
    ImplementedClass<GraphicsSettings>({}, {&InitializeGraphicsSettingsClass, nullptr, &CleanupGraphicsSettingsClass}),
    ImplementedClass<RenderSettings>(kRenderSettingsRenamedFields,
                                     {&InitializeRenderSettingsClass, &InitializeBuiltinTextures, &CleanupRenderSettingsClass}),
    ImplementedClass<LightmapSettings>({}, {&InitializeLightmapSettingsClass, nullptr, &CleanupLightmapSettingsClass}),
    ImplementedClass<LightProbes>(),
    ImplementedClass<ShaderVariantCollection>(),
    ImplementedClass<Light>(kLightRenamedFields, {&Light::InitializeClass, nullptr, nullptr}),
    ImplementedClass<Skybox>(),
    ImplementedClass<MeshFilter>(kMeshFilterRenamedFields, {&MeshFilter::InitializeClass, nullptr, nullptr}),
    ImplementedClass<MeshRenderer>({}, {&InitializeMeshRendererClass, nullptr, nullptr}),
    ImplementedClass<SkinnedMeshRenderer>(kSkinnedMeshRendererRenamedFields,
                                          {&SkinnedMeshRenderer::InitializeClass, nullptr, &SkinnedMeshRenderer::CleanupClass}),
    ImplementedClass<SpriteRenderer>({}, {&SpriteRenderer::InitializeClass, nullptr, &SpriteRenderer::CleanupClass}),
    ImplementedClass<TrailRenderer>({}, {&TrailRenderer::InitializeClass, nullptr, &TrailRenderer::CleanupClass}),
    ImplementedClass<LensFlare>({}, {&LensFlare::InitializeClass, nullptr, &CleanupLensFlareManager}),
    ImplementedClass<FlareLayer>(),
};

const ClassRegistrationUnit gCameraClasses(kCameraClasses);

// The culling-group registry lives from start-up to shut-down, whether or not any camera exists.
void CreateCullingGroups(void*) { CreateCullingGroupRegistry(); }
void DestroyCullingGroups(void*) { DestroyCullingGroupRegistry(); }
const StaticInitRegistrar gCullingGroupRegistrar(&CreateCullingGroups, &DestroyCullingGroups, 0, nullptr);

}  // namespace

const RenderTextureCameraHooks& CameraRenderTextureHookTable() { return kRenderTextureCameraHooks; }
