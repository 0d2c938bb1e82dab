#pragma once
// The natives behind the managed Physics queries, Rigidbody and Collider, registered by
// PhysicsBindings.inc. Receivers that are null or destroyed raise the null-reference exception (with
// an empty message) before anything else. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Physics/RaycastHit.h"

struct Ray;

// Every hit of the ray, in the kit's order, each with its collider's wrapper; an empty array, never null,
// for no hit or a direction of length 1e-5 or less.
ScriptingArrayPtr Physics_CUSTOM_INTERNAL_CALL_RaycastAll(const Vector3f* origin, const Vector3f* direction,
                                                          float maxDistance, int32_t layerMask,
                                                          int32_t queryTriggerInteraction);
// The closest hit into hit, its collider slot holding the collider's wrapper; the slot is cleared first,
// and the rest of hit is left as it was when nothing is hit.
bool Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, RaycastHit* hit,
                                                   float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction);

void Rigidbody_CUSTOM_INTERNAL_get_velocity(ScriptingObjectPtr self, Vector3f* out);
void Rigidbody_CUSTOM_INTERNAL_set_velocity(ScriptingObjectPtr self, const Vector3f* value);
void Rigidbody_CUSTOM_INTERNAL_get_angularVelocity(ScriptingObjectPtr self, Vector3f* out);
void Rigidbody_CUSTOM_INTERNAL_set_angularVelocity(ScriptingObjectPtr self, const Vector3f* value);
bool Rigidbody_Get_Custom_PropIsKinematic(ScriptingObjectPtr self);
void Rigidbody_Set_Custom_PropIsKinematic(ScriptingObjectPtr self, bool value);
void Rigidbody_CUSTOM_INTERNAL_CALL_AddForce(ScriptingObjectPtr self, const Vector3f* force, int32_t mode);
void Rigidbody_CUSTOM_INTERNAL_CALL_AddTorque(ScriptingObjectPtr self, const Vector3f* torque, int32_t mode);
// The actor's pose, not the Transform's.
void Rigidbody_CUSTOM_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* out);
void Rigidbody_CUSTOM_INTERNAL_CALL_MovePosition(ScriptingObjectPtr self, const Vector3f* position);
void Rigidbody_CUSTOM_INTERNAL_CALL_MoveRotation(ScriptingObjectPtr self, const Quaternionf* rotation);
void Rigidbody_Set_Custom_PropMaxAngularVelocity(ScriptingObjectPtr self, float value);

void Collider_Set_Custom_PropEnabled(ScriptingObjectPtr self, bool value);
// The body whose actor carries the collider's shape, as its wrapper; null without one.
ScriptingObjectPtr Collider_Get_Custom_PropAttachedRigidbody(ScriptingObjectPtr self);
// The collider's own instance of its material (made on first read), as its wrapper.
ScriptingObjectPtr Collider_Get_Custom_PropMaterial(ScriptingObjectPtr self);

// The camera's pick behind mouse events on colliders.
// Null without a physics module, for distances below float epsilon and for directions of length 1e-5 or
// less. The layer mask argument is not consulted: see CameraRaycastMask. A hit gives the game object of
// the hit collider's rigid body, or of the collider without one.
ScriptingObjectPtr Camera_CUSTOM_INTERNAL_CALL_RaycastTry(ScriptingObjectPtr self, const Ray* ray, float distance,
                                                           int32_t layerMask, int32_t queryTriggerInteraction);
