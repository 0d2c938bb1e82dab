#pragma once
// The natives behind the managed Physics2D queries, Rigidbody2D and Collider2D, registered by
// Physics2DBindings.inc. Receivers that are null or destroyed raise the null-reference exception before
// anything else. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Mono/ScriptingTypes.h"

struct Ray;

// The managed RaycastHit2D: the native hit with the collider's wrapper in place of the collider.
struct ScriptingRaycastHit2D {
  Vector2f centroid;
  Vector2f point;
  Vector2f normal;
  float distance;
  float fraction;
  ScriptingObjectPtr collider;
};

// The nearest hit into hit; nothing found leaves hit as the caller passed it.
void Physics2D_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector2f* origin, const Vector2f* direction, float distance,
                                                     int32_t layerMask, float minDepth, float maxDepth,
                                                     ScriptingRaycastHit2D* hit);
// Every collider the 3D ray meets, in order; an empty array, never null, when there is none.
ScriptingArrayPtr Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionAll(const Ray* ray, float distance, int32_t layerMask);

void Rigidbody2D_CUSTOM_INTERNAL_get_velocity(ScriptingObjectPtr self, Vector2f* out);
void Rigidbody2D_CUSTOM_INTERNAL_set_velocity(ScriptingObjectPtr self, const Vector2f* value);
// Degrees per second.
float Rigidbody2D_Get_Custom_PropAngularVelocity(ScriptingObjectPtr self);
void Rigidbody2D_Set_Custom_PropAngularVelocity(ScriptingObjectPtr self, float value);
void Rigidbody2D_CUSTOM_INTERNAL_CALL_AddForce(ScriptingObjectPtr self, const Vector2f* force, int32_t mode);

// The Rigidbody2D of the collider's body, else the nearest one up its hierarchy, as its wrapper.
ScriptingObjectPtr Collider2D_Get_Custom_PropAttachedRigidbody(ScriptingObjectPtr self);

// The camera's pick behind mouse events on colliders.
// Null without a 2D physics module, for distances below float epsilon and for directions of length 1e-5
// or less. The layer mask argument is not consulted: see CameraRaycastMask. A hit gives the game object
// of the hit collider's rigid body, or of the collider without one.
ScriptingObjectPtr Camera_CUSTOM_INTERNAL_CALL_RaycastTry2D(ScriptingObjectPtr self, const Ray* ray, float distance,
                                                             int32_t layerMask);
