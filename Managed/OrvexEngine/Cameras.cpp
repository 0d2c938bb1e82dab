// Camera's value forms over the by-reference calls, and the three callbacks the engine fires around each
// camera's culling and rendering.
#include "OrvexEngine.h"
#include "mscorlib/System/DelegateChain.h"
#include "TravikApi.h"
#include "vm/Runtime.h"

namespace {

using CameraCallback = OrvexEngine_Camera_CameraCallback_o;
// RaycastTry has no parameter for this setting, so it passes this constant on each call.
// RaycastTry2D's internal call takes no such argument.
constexpr int32_t kQueryTriggerUseGlobal = 0;

// The result is a typed view of the class's own static storage, not a copy, so each fire reads the
// delegate that is in the field at that moment.
OrvexEngine_Camera_StaticFields* CameraStatics(TravikClass* cameraClass) {
  // This runs before the fields are handed out, so a caller does not read a callback field ahead
  // of the class's static initialisation.
  travik::vm::Runtime::RunStaticConstructor(cameraClass);
  return static_cast<OrvexEngine_Camera_StaticFields*>(cameraClass->staticFields);
}

// A null callback means that nobody has subscribed, which is an ordinary state and not an error.
// The delegate arrives by value, so the one tested is also the one invoked, even if a subscriber
// replaces the static field meanwhile.
void FireCameraCallback(CameraCallback* callback, OrvexEngine_Camera_o* camera) {
  if (callback != nullptr) OrvexEngine_Camera_CameraCallback_Invoke(callback, camera, nullptr);
}

}  // namespace

// The by-reference call fills a zeroed local through its address, and the local is then returned
// by value. The matrix getters below follow the same pattern.
OrvexEngine_Rect_t OrvexEngine_Camera_get_pixelRect(OrvexEngine_Camera_o* self, const MethodInfo*) {
  OrvexEngine_Rect_t value{};
  OrvexEngine_Camera_INTERNAL_get_pixelRect(self, &value, nullptr);
  return value;
}

OrvexEngine_Matrix4x4_t OrvexEngine_Camera_get_worldToCameraMatrix(OrvexEngine_Camera_o* self, const MethodInfo*) {
  OrvexEngine_Matrix4x4_t value{};
  OrvexEngine_Camera_INTERNAL_get_worldToCameraMatrix(self, &value, nullptr);
  return value;
}

OrvexEngine_Matrix4x4_t OrvexEngine_Camera_get_projectionMatrix(OrvexEngine_Camera_o* self, const MethodInfo*) {
  OrvexEngine_Matrix4x4_t value{};
  OrvexEngine_Camera_INTERNAL_get_projectionMatrix(self, &value, nullptr);
  return value;
}

// The INTERNAL_CALL forms are static, so a null fills the first slot and the camera follows as an
// ordinary argument, unlike the INTERNAL_get calls above. The position is this function's own
// copy, so passing its address does not expose the caller's vector.
OrvexEngine_Vector3_t OrvexEngine_Camera_WorldToViewportPoint(OrvexEngine_Camera_o* self, OrvexEngine_Vector3_t position,
                                                              const MethodInfo*) {
  OrvexEngine_Vector3_t value{};
  OrvexEngine_Camera_INTERNAL_CALL_WorldToViewportPoint(nullptr, self, &position, &value, nullptr);
  return value;
}

OrvexEngine_Vector3_t OrvexEngine_Camera_ScreenToViewportPoint(OrvexEngine_Camera_o* self, OrvexEngine_Vector3_t position,
                                                               const MethodInfo*) {
  OrvexEngine_Vector3_t value{};
  OrvexEngine_Camera_INTERNAL_CALL_ScreenToViewportPoint(nullptr, self, &position, &value, nullptr);
  return value;
}

OrvexEngine_Ray_t OrvexEngine_Camera_ScreenPointToRay(OrvexEngine_Camera_o* self, OrvexEngine_Vector3_t position, const MethodInfo*) {
  OrvexEngine_Ray_t value{};
  OrvexEngine_Camera_INTERNAL_CALL_ScreenPointToRay(nullptr, self, &position, &value, nullptr);
  return value;
}

OrvexEngine_GameObject_o* OrvexEngine_Camera_RaycastTry(OrvexEngine_Camera_o* self, OrvexEngine_Ray_t ray, float distance,
                                                        int32_t layerMask, const MethodInfo*) {
  return OrvexEngine_Camera_INTERNAL_CALL_RaycastTry(nullptr, self, &ray, distance, layerMask, kQueryTriggerUseGlobal, nullptr);
}

OrvexEngine_GameObject_o* OrvexEngine_Camera_RaycastTry2D(OrvexEngine_Camera_o* self, OrvexEngine_Ray_t ray, float distance,
                                                          int32_t layerMask, const MethodInfo*) {
  return OrvexEngine_Camera_INTERNAL_CALL_RaycastTry2D(nullptr, self, &ray, distance, layerMask, nullptr);
}

void OrvexEngine_Camera_FireOnPreCull(TravikObject*, OrvexEngine_Camera_o* cam, const MethodInfo*) {
  // Keep this ahead of the next line, which reads the class reference it resolves. The other two
  // Fire functions keep the same order.
  OrvexEngine_Camera_FireOnPreCull_ResolveUsages();
  FireCameraCallback(CameraStatics(OrvexEngine_Camera_FireOnPreCull_use_cameraClass)->onPreCull, cam);
}

void OrvexEngine_Camera_FireOnPreRender(TravikObject*, OrvexEngine_Camera_o* cam, const MethodInfo*) {
  OrvexEngine_Camera_FireOnPreRender_ResolveUsages();
  FireCameraCallback(CameraStatics(OrvexEngine_Camera_FireOnPreRender_use_cameraClass)->onPreRender, cam);
}

void OrvexEngine_Camera_FireOnPostRender(TravikObject*, OrvexEngine_Camera_o* cam, const MethodInfo*) {
  OrvexEngine_Camera_FireOnPostRender_ResolveUsages();
  FireCameraCallback(CameraStatics(OrvexEngine_Camera_FireOnPostRender_use_cameraClass)->onPostRender, cam);
}

// A delegate may hold several subscribers, and each entry with a method pointer is called with the
// same camera. Entries without one are skipped.
void OrvexEngine_Camera_CameraCallback_Invoke(CameraCallback* self, OrvexEngine_Camera_o* cam, const MethodInfo*) {
  classlib::ForEachInvocation(self, [cam](System_MulticastDelegate_o* entry) {
    if (entry->methodPointer != nullptr) classlib::CallEntry(entry, cam);
  });
}
