/*
 * Connects cameras to scripts in both directions. The Fire functions call a static managed method
 * with the camera's wrapper at the pre-cull, pre-render and post-render points. Script image
 * filters reach a camera through registration hooks set by a static initialiser, and each one is
 * stored as a behaviour paired with a shared callback.
 */
#include "Runtime/Camera/Camera.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Textures/RenderTexture.h"

namespace {

// Returns quietly when the runtime, the method or the wrapper is not there, so cameras also work
// without scripting. A script's exception is received in a local and not passed on to the caller.
void FireScriptCallback(ScriptingMethodPtr CoreScriptingClasses::*fire, Camera& camera) {
  if (!IsTravikInitialized() || GetScriptingManagerPtr() == nullptr) return;
  ScriptingMethodPtr method = GetCoreScriptingClasses().*fire;
  if (method == nullptr) return;
  ScriptingObjectPtr wrapper = GetScriptingWrapperForObject(&camera);
  if (wrapper == nullptr) return;
  ScriptingInvocation invocation(method);
  invocation.arguments.AddObject(wrapper);
  ScriptingExceptionPtr exception = nullptr;
  invocation.Invoke(&exception);
}

}  // namespace

void FireCameraOnPreCull(Camera& camera) { FireScriptCallback(&CoreScriptingClasses::camera_FireOnPreCull, camera); }
void FireCameraOnPreRender(Camera& camera) { FireScriptCallback(&CoreScriptingClasses::camera_FireOnPreRender, camera); }
void FireCameraOnPostRender(Camera& camera) {
  FireScriptCallback(&CoreScriptingClasses::camera_FireOnPostRender, camera);
}

namespace {

// The filter entry of a script: its behaviour's image call with the two textures as engine objects.
void RunScriptImageFilter(Object* component, RenderTexture* source, RenderTexture* destination) {
  // The cast holds because AddScriptImageFilter pairs this callback only with a MonoBehaviour.
  static_cast<MonoBehaviour*>(component)->RenderImageFilter(source, destination);
}

Camera* ExactCameraOf(GameObject& gameObject) {
  return static_cast<Camera*>(gameObject.QueryComponentByExactClassID(kClassIDCamera));
}

// Does nothing on a game object without a camera.
void AddScriptImageFilter(GameObject& gameObject, MonoBehaviour& behaviour, bool transformsToLDR, bool opaque) {
  Camera* camera = ExactCameraOf(gameObject);
  if (camera == nullptr) return;
  ImageFilterEntry entry;
  entry.component = &behaviour;
  entry.callback = &RunScriptImageFilter;
  entry.transformsToLDR = transformsToLDR;
  entry.afterOpaque = opaque;
  camera->AddImageFilter(entry);
}

void RemoveScriptImageFilter(GameObject& gameObject, MonoBehaviour& behaviour) {
  // Names the same behaviour and callback pair that was added, which together identify the entry.
  if (Camera* camera = ExactCameraOf(gameObject)) camera->RemoveImageFilter(&behaviour, &RunScriptImageFilter);
}

void InstallScriptImageFilters(void*) {
  SetImageFilterRegistrationHooks({&AddScriptImageFilter, &RemoveScriptImageFilter});
}
// Empty hooks replace the installed ones, so neither function is reachable through them after
// shutdown.
void UninstallScriptImageFilters(void*) { SetImageFilterRegistrationHooks({}); }

const StaticInitRegistrar gScriptImageFilterRegistrar(&InstallScriptImageFilters, &UninstallScriptImageFilters, 0, nullptr);

}  // namespace
