/*
 * Turns calls from managed code into calls on the native 2D physics objects and queries. Arguments
 * that stand for managed objects are resolved to their native counterparts, one query or accessor
 * does the work, and native results go back as wrappers, plain values or a managed array. The
 * table at the end of the file is what makes these functions reachable from scripts.
 */
#include "Runtime/Physics2D/Physics2DBindings.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraBindings.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DScriptingClasses.h"
#include "Runtime/Physics2D/PhysicsQuery2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace {

Rigidbody2D& SelfBody(ScriptingObjectPtr self) { return *ScriptingObjectToNative<Rigidbody2D>(self); }

// The braces fill the managed layout by position, so this order must match the field order of
// ScriptingRaycastHit2D.
ScriptingRaycastHit2D ToScripting(const RaycastHit2D& hit) {
  return {hit.centroid, hit.point, hit.normal, hit.distance, hit.fraction, GetScriptingWrapperForObject(hit.collider)};
}

}  // namespace

void Physics2D_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector2f* origin, const Vector2f* direction, float distance,
                                                     int32_t layerMask, float minDepth, float maxDepth,
                                                     ScriptingRaycastHit2D* hit) {
  RaycastHit2D found;
  // The result buffer holds a single hit, hence the capacity of 1. The return comes before the
  // write, which is what keeps the caller's struct untouched on a miss.
  if (PhysicsQuery2D::Raycast(*origin, *direction, layerMask, false, &found, 1, distance, minDepth, maxDepth) == 0) return;
  *hit = ToScripting(found);
}

ScriptingArrayPtr Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionAll(const Ray* ray, float distance, int32_t layerMask) {
  dynamic_array<RaycastHit2D> results(kMemTempAlloc);
  const int32_t count = PhysicsQuery2D::GetRayIntersection(*ray, layerMask, results, distance);
  // Allocated only after the query, so the length equals the number of hits; a count of 0 skips
  // the loop and returns the empty array.
  ScriptingArrayPtr array =
      ScriptingArrayNew(GetPhysics2DScriptingClasses().raycastHit2D, sizeof(ScriptingRaycastHit2D), count);
  for (int32_t i = 0; i < count; ++i)
    *static_cast<ScriptingRaycastHit2D*>(ScriptingArrayElementAddress(array, i, sizeof(ScriptingRaycastHit2D))) =
        ToScripting(results[static_cast<size_t>(i)]);
  return array;
}

void Rigidbody2D_CUSTOM_INTERNAL_get_velocity(ScriptingObjectPtr self, Vector2f* out) { *out = SelfBody(self).GetVelocity(); }
void Rigidbody2D_CUSTOM_INTERNAL_set_velocity(ScriptingObjectPtr self, const Vector2f* value) {
  SelfBody(self).SetVelocity(*value);
}
float Rigidbody2D_Get_Custom_PropAngularVelocity(ScriptingObjectPtr self) { return SelfBody(self).GetAngularVelocity(); }
void Rigidbody2D_Set_Custom_PropAngularVelocity(ScriptingObjectPtr self, float value) {
  SelfBody(self).SetAngularVelocity(value);
}
void Rigidbody2D_CUSTOM_INTERNAL_CALL_AddForce(ScriptingObjectPtr self, const Vector2f* force, int32_t mode) {
  SelfBody(self).AddForce(*force, mode);
}

ScriptingObjectPtr Collider2D_Get_Custom_PropAttachedRigidbody(ScriptingObjectPtr self) {
  // Passing true asks for the search up the hierarchy as well; the hit lookups in Physics2DManager
  // pass false.
  return GetScriptingWrapperForObject(ScriptingObjectToNative<Collider2D>(self)->GetAttachedRigidbody(true));
}

// The pick takes the camera's own mask (CameraRaycastMask), not layerMask.
ScriptingObjectPtr Camera_CUSTOM_INTERNAL_CALL_RaycastTry2D(ScriptingObjectPtr self, const Ray* ray, float distance,
                                                             int32_t) {
  // The receiver is resolved first, so a null or destroyed camera raises its exception even when
  // the module is absent or the ray is rejected below.
  Camera& camera = *ScriptingObjectToNative<Camera>(self);
  Ray normalized;
  IPhysics2D* physics = GetIPhysics2D();
  // CameraPickRay also fills normalized, the ray that is cast from here on; the raw one is not
  // used again.
  if (physics == nullptr || !CameraPickRay(*ray, distance, normalized)) return nullptr;
  RaycastHit2D hit;
  if (!physics->Raycast(normalized, CameraRaycastMask(camera), hit, distance)) return nullptr;
  return GetScriptingWrapperForObject(physics->GetHitRigidbodyObject(hit));
}

namespace {

const InternalCallEntry kPhysics2DCalls[] = {
#include "Runtime/Physics2D/Physics2DBindings.inc"
};
// A namespace-scope object: its constructor takes the table during static initialisation, after
// the table above it in this file.
const InternalCallRegistrationUnit gPhysics2DCalls(kPhysics2DCalls);

}  // namespace
