#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace {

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
