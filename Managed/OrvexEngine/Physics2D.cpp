// Physics2D and Rigidbody2D: the by-value members copy through the by-reference internal calls.
#include <limits>

#include "OrvexEngine.h"
#include "TravikApi.h"

// Forwards 2D rigid-body calls and ray queries to the engine's internal calls, and reads 2D
// collision and contact records. Arguments arrive by value and go on by address; results come back
// through a local that is then returned. Physics2D_Raycast zeroes a hit record, has it filled
// through Internal_Raycast and returns it, and the AllDepths form adds an unlimited depth range to
// that path. On the record side, the transform and game object are looked up on the component
// MetComponent picks.
OrvexEngine_Vector2_t OrvexEngine_Rigidbody2D_get_velocity(OrvexEngine_Rigidbody2D_o* self, const MethodInfo*) {
  OrvexEngine_Vector2_t value;
  OrvexEngine_Rigidbody2D_INTERNAL_get_velocity(self, &value, nullptr);
  return value;
}

void OrvexEngine_Rigidbody2D_set_velocity(OrvexEngine_Rigidbody2D_o* self, OrvexEngine_Vector2_t value, const MethodInfo*) {
  // The pointer refers to the local copy of the argument, so it must not be kept beyond this call.
  OrvexEngine_Rigidbody2D_INTERNAL_set_velocity(self, &value, nullptr);
}

void OrvexEngine_Rigidbody2D_AddForce(OrvexEngine_Rigidbody2D_o* self, OrvexEngine_Vector2_t force, int32_t mode,
                                      const MethodInfo*) {
  OrvexEngine_Rigidbody2D_INTERNAL_CALL_AddForce(nullptr, self, &force, mode, nullptr);
}

void OrvexEngine_Rigidbody2D_AddForce_Continuous(OrvexEngine_Rigidbody2D_o* self, OrvexEngine_Vector2_t force,
                                                 const MethodInfo*) {
  // Mode is fixed at 0 here; AddForce is the form that lets the caller choose it.
  OrvexEngine_Rigidbody2D_INTERNAL_CALL_AddForce(nullptr, self, &force, 0, nullptr);
}

// Nothing is returned, unlike in the 3D version: the outcome is in the record alone, so the caller
// has to supply storage and judge a hit by its contents.
void OrvexEngine_Physics2D_Internal_Raycast(TravikObject*, OrvexEngine_Vector2_t origin, OrvexEngine_Vector2_t direction,
                                            float distance, int32_t layerMask, float minDepth, float maxDepth,
                                            OrvexEngine_RaycastHit2D_t* raycastHit, const MethodInfo*) {
  OrvexEngine_Physics2D_INTERNAL_CALL_Internal_Raycast(nullptr, &origin, &direction, distance, layerMask, minDepth, maxDepth,
                                                       raycastHit, nullptr);
}

// Nothing hit: the zeroed record, whose collider is null.
OrvexEngine_RaycastHit2D_t OrvexEngine_Physics2D_Raycast(TravikObject*, OrvexEngine_Vector2_t origin,
                                                         OrvexEngine_Vector2_t direction, float distance, int32_t layerMask,
                                                         float minDepth, float maxDepth, const MethodInfo*) {
  // The braces zero the record before the query. Without them a query that writes nothing on a
  // miss would return leftover bytes, and a stray collider pointer could pass for a hit.
  OrvexEngine_RaycastHit2D_t hit{};
  OrvexEngine_Physics2D_Internal_Raycast(nullptr, origin, direction, distance, layerMask, minDepth, maxDepth, &hit, nullptr);
  return hit;
}
// Every depth counts.
OrvexEngine_RaycastHit2D_t OrvexEngine_Physics2D_Raycast_AllDepths(TravikObject*, OrvexEngine_Vector2_t origin,
                                                                   OrvexEngine_Vector2_t direction, float distance,
                                                                   int32_t layerMask, const MethodInfo*) {
  // Any finite depth lies between minus and plus infinity, so neither bound excludes anything; a
  // collider at depth -1000 is treated like one at 0.
  return OrvexEngine_Physics2D_Raycast(nullptr, origin, direction, distance, layerMask, -std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::infinity(), nullptr);
}

TravikArray* OrvexEngine_Physics2D_GetRayIntersectionAll(TravikObject*, OrvexEngine_Ray_t ray, float distance,
                                                         int32_t layerMask, const MethodInfo*) {
  // The ray goes over whole by address, not split into origin and direction as in the 3D queries.
  return OrvexEngine_Physics2D_INTERNAL_CALL_GetRayIntersectionAll(nullptr, &ray, distance, layerMask, nullptr);
}

// ContactPoint2D and Collision2D: the fields the 2D physics wrote when it made the record.
OrvexEngine_Vector2_t OrvexEngine_ContactPoint2D_get_point(OrvexEngine_ContactPoint2D_t* self, const MethodInfo*) {
  return self->m_Point;
}
OrvexEngine_Vector2_t OrvexEngine_ContactPoint2D_get_normal(OrvexEngine_ContactPoint2D_t* self, const MethodInfo*) {
  return self->m_Normal;
}
OrvexEngine_Collider2D_o* OrvexEngine_ContactPoint2D_get_collider(OrvexEngine_ContactPoint2D_t* self, const MethodInfo*) {
  return self->m_Collider;
}
OrvexEngine_Collider2D_o* OrvexEngine_ContactPoint2D_get_otherCollider(OrvexEngine_ContactPoint2D_t* self,
                                                                       const MethodInfo*) {
  // Both this and get_collider return the stored pointers without testing whether the colliders
  // still live.
  return self->m_OtherCollider;
}
OrvexEngine_Rigidbody2D_o* OrvexEngine_Collision2D_get_rigidbody(OrvexEngine_Collision2D_o* self, const MethodInfo*) {
  // No test for life here, so a destroyed body may come back as a non-null pointer; MetComponent
  // does make that test.
  return self->m_Rigidbody;
}
OrvexEngine_Collider2D_o* OrvexEngine_Collision2D_get_collider(OrvexEngine_Collision2D_o* self, const MethodInfo*) {
  return self->m_Collider;
}
TravikArray* OrvexEngine_Collision2D_get_contacts(OrvexEngine_Collision2D_o* self, const MethodInfo*) {
  // The record's own array is handed out, so callers share it and must allow for null.
  return self->m_Contacts;
}
OrvexEngine_Vector2_t OrvexEngine_Collision2D_get_relativeVelocity(OrvexEngine_Collision2D_o* self, const MethodInfo*) {
  return self->m_RelativeVelocity;
}
bool OrvexEngine_Collision2D_get_enabled(OrvexEngine_Collision2D_o* self, const MethodInfo*) { return self->m_Enabled; }

void OrvexEngine_Collision2D_ctor(OrvexEngine_Collision2D_o* self, const MethodInfo*) {
  // No field is set beyond what the base constructor does, so a record made this way has no
  // contacts or collider filled in by this code.
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}
// The rigid body while it lives (a destroyed one counts as none), else the collider.
static OrvexEngine_Component_o* MetComponent(OrvexEngine_Collision2D_o* self) {
  // A plain null comparison would choose a destroyed body whose pointer is still set; the engine's
  // conversion to bool makes such a record fall through to the collider.
  if (OrvexEngine_Object_op_Implicit(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(self->m_Rigidbody), nullptr))
    return reinterpret_cast<OrvexEngine_Component_o*>(self->m_Rigidbody);
  // Returned untested, so null is possible when the record has no collider either.
  return reinterpret_cast<OrvexEngine_Component_o*>(self->m_Collider);
}
OrvexEngine_Transform_o* OrvexEngine_Collision2D_get_transform(OrvexEngine_Collision2D_o* self, const MethodInfo*) {
  // With a live body this is the body's transform, even when the collider that was hit belongs to
  // a child object.
  return OrvexEngine_Component_get_transform(MetComponent(self), nullptr);
}
OrvexEngine_GameObject_o* OrvexEngine_Collision2D_get_gameObject(OrvexEngine_Collision2D_o* self, const MethodInfo*) {
  // Uses the same choice as get_transform, so for an unchanged record both refer to the same
  // component.
  return OrvexEngine_Component_get_gameObject(MetComponent(self), nullptr);
}
