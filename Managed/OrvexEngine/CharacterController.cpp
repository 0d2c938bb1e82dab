// CharacterController: the by-value move copies its motion through the by-reference internal call.
#include "OrvexEngine.h"
#include "TravikApi.h"

// The motion goes to the internal call by the address of this function's copy, without scaling, so
// the caller supplies the full displacement for this move. The integer result is returned as it
// came.
int32_t OrvexEngine_CharacterController_Move(OrvexEngine_CharacterController_o* self, OrvexEngine_Vector3_t motion,
                                             const MethodInfo*) {
  return OrvexEngine_CharacterController_INTERNAL_CALL_Move(nullptr, self, &motion, nullptr);
}

// ControllerColliderHit: what the controller's move wrote; the body, object and transform are the hit
// collider's.
void OrvexEngine_ControllerColliderHit_ctor(OrvexEngine_ControllerColliderHit_o* self, const MethodInfo*) {
  // Only the base constructor runs; no hit field is assigned here.
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}
// The controller is read straight from the record, as are the collider and the values further
// down; no engine call is made.
OrvexEngine_CharacterController_o* OrvexEngine_ControllerColliderHit_get_controller(OrvexEngine_ControllerColliderHit_o* self,
                                                                                   const MethodInfo*) {
  return self->m_Controller;
}
OrvexEngine_Collider_o* OrvexEngine_ControllerColliderHit_get_collider(OrvexEngine_ControllerColliderHit_o* self,
                                                                       const MethodInfo*) {
  return self->m_Collider;
}
// The body is not stored in the hit but asked of the collider at each call, so the answer reflects
// the collider's state now and not at the time of the move.
OrvexEngine_Rigidbody_o* OrvexEngine_ControllerColliderHit_get_rigidbody(OrvexEngine_ControllerColliderHit_o* self,
                                                                         const MethodInfo*) {
  return OrvexEngine_Collider_get_attachedRigidbody(self->m_Collider, nullptr);
}
// The collider is viewed as a component to reach its object, and this too is looked up on each
// call.
OrvexEngine_GameObject_o* OrvexEngine_ControllerColliderHit_get_gameObject(OrvexEngine_ControllerColliderHit_o* self,
                                                                           const MethodInfo*) {
  return OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(self->m_Collider), nullptr);
}
OrvexEngine_Transform_o* OrvexEngine_ControllerColliderHit_get_transform(OrvexEngine_ControllerColliderHit_o* self,
                                                                         const MethodInfo*) {
  return OrvexEngine_Component_get_transform(reinterpret_cast<OrvexEngine_Component_o*>(self->m_Collider), nullptr);
}
// The vector is returned by value, so changing the result does not alter the hit record. The
// normal and the move direction behave alike.
OrvexEngine_Vector3_t OrvexEngine_ControllerColliderHit_get_point(OrvexEngine_ControllerColliderHit_o* self,
                                                                  const MethodInfo*) {
  return self->m_Point;
}
OrvexEngine_Vector3_t OrvexEngine_ControllerColliderHit_get_normal(OrvexEngine_ControllerColliderHit_o* self,
                                                                   const MethodInfo*) {
  return self->m_Normal;
}
OrvexEngine_Vector3_t OrvexEngine_ControllerColliderHit_get_moveDirection(OrvexEngine_ControllerColliderHit_o* self,
                                                                          const MethodInfo*) {
  return self->m_MoveDirection;
}
// The length is a field of its own and is not computed from the move direction.
float OrvexEngine_ControllerColliderHit_get_moveLength(OrvexEngine_ControllerColliderHit_o* self, const MethodInfo*) {
  return self->m_MoveLength;
}
// The flag is held as a number and any nonzero value reads as true.
bool OrvexEngine_ControllerColliderHit_get_push(OrvexEngine_ControllerColliderHit_o* self, const MethodInfo*) {
  return self->m_Push != 0;
}
// Stores exactly 1 or 0, so the getter returns what was set.
void OrvexEngine_ControllerColliderHit_set_push(OrvexEngine_ControllerColliderHit_o* self, bool value, const MethodInfo*) {
  self->m_Push = value ? 1 : 0;
}
