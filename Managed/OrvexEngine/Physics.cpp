// Physics, Rigidbody and the 3D collision records: the by-value members copy through the by-reference
// internal calls; the records' accessors read what the native side wrote.
#include <limits>

#include "OrvexEngine.h"
#include "mscorlib.h"
#include "vm/Exception.h"
#include "TravikApi.h"

// Forwards managed rigid-body calls and 3D ray queries to the engine's internal calls, and reads
// collision and contact records. Vectors and quaternions arrive by value, and the address of that
// local copy goes to the internal call; the body's getters hand over the address of a local and
// return it by value. The ray overloads split a ray into origin and direction, fill in the
// arguments the caller left out, and end in the same by-reference call. The collision accessors
// read fields of the record, and those that need a transform or game object first choose between
// body and collider through MetComponent.
OrvexEngine_Vector3_t OrvexEngine_Rigidbody_get_velocity(OrvexEngine_Rigidbody_o* self, const MethodInfo*) {
  OrvexEngine_Vector3_t value;
  OrvexEngine_Rigidbody_INTERNAL_get_velocity(self, &value, nullptr);
  return value;
}
void OrvexEngine_Rigidbody_set_velocity(OrvexEngine_Rigidbody_o* self, OrvexEngine_Vector3_t value, const MethodInfo*) {
  // The address is that of this call's own copy of the argument, so it is valid only until the
  // return, and a write through it would not reach the caller's vector.
  OrvexEngine_Rigidbody_INTERNAL_set_velocity(self, &value, nullptr);
}
OrvexEngine_Vector3_t OrvexEngine_Rigidbody_get_angularVelocity(OrvexEngine_Rigidbody_o* self, const MethodInfo*) {
  OrvexEngine_Vector3_t value;
  // Nothing is assigned to the local here, so the result depends wholly on the internal call
  // writing x, y and z through the pointer.
  OrvexEngine_Rigidbody_INTERNAL_get_angularVelocity(self, &value, nullptr);
  return value;
}
void OrvexEngine_Rigidbody_set_angularVelocity(OrvexEngine_Rigidbody_o* self, OrvexEngine_Vector3_t value,
                                               const MethodInfo*) {
  OrvexEngine_Rigidbody_INTERNAL_set_angularVelocity(self, &value, nullptr);
}
OrvexEngine_Vector3_t OrvexEngine_Rigidbody_get_position(OrvexEngine_Rigidbody_o* self, const MethodInfo*) {
  OrvexEngine_Vector3_t value;
  OrvexEngine_Rigidbody_INTERNAL_get_position(self, &value, nullptr);
  return value;
}
void OrvexEngine_Rigidbody_AddForce(OrvexEngine_Rigidbody_o* self, OrvexEngine_Vector3_t force, int32_t mode,
                                    const MethodInfo*) {
  // The INTERNAL_CALL_ form takes a null first and the body second, unlike INTERNAL_get and
  // INTERNAL_set, which take the body first. Swapping the two would pass null as the body.
  OrvexEngine_Rigidbody_INTERNAL_CALL_AddForce(nullptr, self, &force, mode, nullptr);
}
void OrvexEngine_Rigidbody_AddTorque(OrvexEngine_Rigidbody_o* self, OrvexEngine_Vector3_t torque, int32_t mode,
                                     const MethodInfo*) {
  OrvexEngine_Rigidbody_INTERNAL_CALL_AddTorque(nullptr, self, &torque, mode, nullptr);
}
void OrvexEngine_Rigidbody_MovePosition(OrvexEngine_Rigidbody_o* self, OrvexEngine_Vector3_t position, const MethodInfo*) {
  OrvexEngine_Rigidbody_INTERNAL_CALL_MovePosition(nullptr, self, &position, nullptr);
}
void OrvexEngine_Rigidbody_MoveRotation(OrvexEngine_Rigidbody_o* self, OrvexEngine_Quaternion_t rot, const MethodInfo*) {
  // The quaternion goes over as given; no normalising happens on this side.
  OrvexEngine_Rigidbody_INTERNAL_CALL_MoveRotation(nullptr, self, &rot, nullptr);
}

void OrvexEngine_Rigidbody_AddForce_Continuous(OrvexEngine_Rigidbody_o* self, OrvexEngine_Vector3_t force, const MethodInfo*) {
  // Same internal call as AddForce, with the mode fixed at 0.
  OrvexEngine_Rigidbody_INTERNAL_CALL_AddForce(nullptr, self, &force, 0, nullptr);
}
void OrvexEngine_Rigidbody_AddForce_Floats(OrvexEngine_Rigidbody_o* self, float x, float y, float z, const MethodInfo*) {
  // The internal call takes the force by address, so the three floats are gathered into one local
  // that lives until the call returns.
  OrvexEngine_Vector3_t force{x, y, z};
  OrvexEngine_Rigidbody_INTERNAL_CALL_AddForce(nullptr, self, &force, 0, nullptr);
}
void OrvexEngine_Rigidbody_AddForce_FloatsMode(OrvexEngine_Rigidbody_o* self, float x, float y, float z, int32_t mode,
                                               const MethodInfo*) {
  OrvexEngine_Vector3_t force{x, y, z};
  OrvexEngine_Rigidbody_INTERNAL_CALL_AddForce(nullptr, self, &force, mode, nullptr);
}
// Unlike AddForce_Floats, this form has no default: the caller's mode is passed on.
void OrvexEngine_Rigidbody_AddTorque_Floats(OrvexEngine_Rigidbody_o* self, float x, float y, float z, int32_t mode,
                                            const MethodInfo*) {
  OrvexEngine_Vector3_t torque{x, y, z};
  OrvexEngine_Rigidbody_INTERNAL_CALL_AddTorque(nullptr, self, &torque, mode, nullptr);
}

namespace {
// Every layer but the built-in one that ray queries skip.
constexpr int32_t kDefaultRaycastLayers = -5;
// Infinity compares greater than any finite distance, so as a maximum range it rules out no hit.
constexpr float kEndless = std::numeric_limits<float>::infinity();
}  // namespace

// The step from by-value to by-reference arguments for the single-hit queries: each Raycast
// overload below returns through here, so a change to how the internal call is reached belongs in
// this one place.
bool OrvexEngine_Physics_Internal_Raycast(TravikObject*, OrvexEngine_Vector3_t origin, OrvexEngine_Vector3_t direction,
                                          OrvexEngine_RaycastHit_t* hitInfo, float maxDistance, int32_t layermask,
                                          int32_t queryTriggerInteraction, const MethodInfo*) {
  // hitInfo is already a pointer to the caller's storage and is passed on untouched. It is not
  // cleared here, so after a false result its content is whatever the internal call left there.
  return OrvexEngine_Physics_INTERNAL_CALL_Internal_Raycast(nullptr, &origin, &direction, hitInfo, maxDistance, layermask,
                                                            queryTriggerInteraction, nullptr);
}
bool OrvexEngine_Physics_Raycast(TravikObject*, OrvexEngine_Vector3_t origin, OrvexEngine_Vector3_t direction,
                                 OrvexEngine_RaycastHit_t* hitInfo, float maxDistance, int32_t layerMask,
                                 int32_t queryTriggerInteraction, const MethodInfo*) {
  return OrvexEngine_Physics_Internal_Raycast(nullptr, origin, direction, hitInfo, maxDistance, layerMask,
                                              queryTriggerInteraction, nullptr);
}
bool OrvexEngine_Physics_Raycast_RayTriggers(TravikObject*, OrvexEngine_Ray_t ray, OrvexEngine_RaycastHit_t* hitInfo,
                                             float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction,
                                             const MethodInfo*) {
  // The direction is taken from the ray as stored; its length is neither checked nor changed here.
  return OrvexEngine_Physics_Internal_Raycast(nullptr, ray.m_Origin, ray.m_Direction, hitInfo, maxDistance, layerMask,
                                              queryTriggerInteraction, nullptr);
}
bool OrvexEngine_Physics_Raycast_RayMask(TravikObject*, OrvexEngine_Ray_t ray, OrvexEngine_RaycastHit_t* hitInfo,
                                         float maxDistance, int32_t layerMask, const MethodInfo*) {
  // This form leaves out queryTriggerInteraction, for which 0 is sent, as in the two shorter forms
  // below.
  return OrvexEngine_Physics_Internal_Raycast(nullptr, ray.m_Origin, ray.m_Direction, hitInfo, maxDistance, layerMask, 0,
                                              nullptr);
}
bool OrvexEngine_Physics_Raycast_RayDistance(TravikObject*, OrvexEngine_Ray_t ray, OrvexEngine_RaycastHit_t* hitInfo,
                                             float maxDistance, const MethodInfo*) {
  // As bits, -5 ends in 11111011: bit 2 alone is clear. Testing 1 << layer against the mask
  // therefore fails for layer 2 and succeeds for the other 31 layers.
  return OrvexEngine_Physics_Internal_Raycast(nullptr, ray.m_Origin, ray.m_Direction, hitInfo, maxDistance,
                                              kDefaultRaycastLayers, 0, nullptr);
}
bool OrvexEngine_Physics_Raycast_Ray(TravikObject*, OrvexEngine_Ray_t ray, OrvexEngine_RaycastHit_t* hitInfo,
                                     const MethodInfo*) {
  // The shortest form: endless range, default mask and 0 for triggers. RayDistance differs from it
  // only in taking the range from the caller.
  return OrvexEngine_Physics_Internal_Raycast(nullptr, ray.m_Origin, ray.m_Direction, hitInfo, kEndless,
                                              kDefaultRaycastLayers, 0, nullptr);
}

TravikArray* OrvexEngine_Physics_RaycastAll(TravikObject*, OrvexEngine_Vector3_t origin, OrvexEngine_Vector3_t direction,
                                            float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction,
                                            const MethodInfo*) {
  // The array comes back exactly as the internal call returned it, with no null test here, so a
  // caller that needs a length has to allow for what that call may return.
  return OrvexEngine_Physics_INTERNAL_CALL_RaycastAll(nullptr, &origin, &direction, maxDistance, layerMask,
                                                      queryTriggerInteraction, nullptr);
}
TravikArray* OrvexEngine_Physics_RaycastAll_RayTriggers(TravikObject*, OrvexEngine_Ray_t ray, float maxDistance,
                                                        int32_t layerMask, int32_t queryTriggerInteraction,
                                                        const MethodInfo*) {
  // The ray forms go through RaycastAll rather than straight to the internal call, because the
  // internal call needs addresses of separate origin and direction values.
  return OrvexEngine_Physics_RaycastAll(nullptr, ray.m_Origin, ray.m_Direction, maxDistance, layerMask,
                                        queryTriggerInteraction, nullptr);
}
TravikArray* OrvexEngine_Physics_RaycastAll_RayMask(TravikObject*, OrvexEngine_Ray_t ray, float maxDistance,
                                                    int32_t layerMask, const MethodInfo*) {
  return OrvexEngine_Physics_RaycastAll(nullptr, ray.m_Origin, ray.m_Direction, maxDistance, layerMask, 0, nullptr);
}

// The contact is reached by pointer, but its vector is returned as a copy, so changing the result
// leaves the record as it was.
OrvexEngine_Vector3_t OrvexEngine_ContactPoint_get_point(OrvexEngine_ContactPoint_t* self, const MethodInfo*) {
  return self->m_Point;
}
OrvexEngine_Vector3_t OrvexEngine_ContactPoint_get_normal(OrvexEngine_ContactPoint_t* self, const MethodInfo*) {
  return self->m_Normal;
}
OrvexEngine_Vector3_t OrvexEngine_Collision_get_relativeVelocity(OrvexEngine_Collision_o* self, const MethodInfo*) {
  return self->m_RelativeVelocity;
}
OrvexEngine_Rigidbody_o* OrvexEngine_Collision_get_rigidbody(OrvexEngine_Collision_o* self, const MethodInfo*) {
  // Returned as stored, with no test for life: a destroyed body can still come back here as a
  // non-null pointer. MetComponent is where that case is sorted out.
  return self->m_Rigidbody;
}
OrvexEngine_Collider_o* OrvexEngine_Collision_get_collider(OrvexEngine_Collision_o* self, const MethodInfo*) {
  return self->m_Collider;
}
TravikArray* OrvexEngine_Collision_get_contacts(OrvexEngine_Collision_o* self, const MethodInfo*) {
  // This is the record's own array, not a copy, so a write to its elements shows in later reads.
  // It can be null, which GetEnumerator tests for.
  return self->m_Contacts;
}
OrvexEngine_Vector3_t OrvexEngine_Collision_get_impulse(OrvexEngine_Collision_o* self, const MethodInfo*) {
  return self->m_Impulse;
}

void OrvexEngine_Collision_ctor(OrvexEngine_Collision_o* self, const MethodInfo*) {
  // Runs the base constructor and sets no field itself, so body, collider and contacts keep the
  // values the object had on entry.
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}
// The rigid body while it lives (a destroyed one counts as none), else the collider: the side a message
// names as the thing met.
static OrvexEngine_Component_o* MetComponent(OrvexEngine_Collision_o* self) {
  // The engine's own conversion to bool is used instead of a comparison with nullptr, since a
  // destroyed body may still have a non-null pointer. With a live body the body wins; with a
  // destroyed or null body the collider is returned.
  if (OrvexEngine_Object_op_Implicit(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(self->m_Rigidbody), nullptr))
    return reinterpret_cast<OrvexEngine_Component_o*>(self->m_Rigidbody);
  // The collider is not tested, so null is a possible result and reaches whoever called.
  return reinterpret_cast<OrvexEngine_Component_o*>(self->m_Collider);
}
OrvexEngine_Transform_o* OrvexEngine_Collision_get_transform(OrvexEngine_Collision_o* self, const MethodInfo*) {
  // When the collider sits on a child of the body's object, this gives the transform of the body,
  // not that of the child.
  return OrvexEngine_Component_get_transform(MetComponent(self), nullptr);
}
OrvexEngine_GameObject_o* OrvexEngine_Collision_get_gameObject(OrvexEngine_Collision_o* self, const MethodInfo*) {
  return OrvexEngine_Component_get_gameObject(MetComponent(self), nullptr);
}
OrvexEngine_Component_o* OrvexEngine_Collision_get_other(OrvexEngine_Collision_o* self, const MethodInfo*) {
  // The same choice that get_transform and get_gameObject make, so the three describe one
  // component as long as the body's state does not change between the calls.
  return MetComponent(self);
}
// A record made by a script has no contacts: asking them for an enumerator is a null reference.
TravikObject* OrvexEngine_Collision_GetEnumerator(OrvexEngine_Collision_o* self, const MethodInfo*) {
  // The test has to come before the call below, so that a missing array raises here instead of
  // being passed on as a null System_Array.
  if (self->m_Contacts == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return System_Array_GetEnumerator(reinterpret_cast<System_Array_o*>(self->m_Contacts), nullptr);
}
OrvexEngine_Vector3_t OrvexEngine_Collision_get_impactForceSum(OrvexEngine_Collision_o* self, const MethodInfo*) {
  return self->m_RelativeVelocity;
}
OrvexEngine_Vector3_t OrvexEngine_Collision_get_frictionForceSum(OrvexEngine_Collision_o*, const MethodInfo*) {
  return OrvexEngine_Vector3_t{0, 0, 0};
}
