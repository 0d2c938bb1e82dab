// The character rig: a body's eleven part bodies, switched between following the animator (kinematic,
// colliders off) and ragdoll (physics drives them, animator off).
#include "EventCalls.h"
#include "Game.h"
#include "GenericArguments.h"
#include "OrvexEngine.h"
#include "TravikInvoke.h"
#include "vm/Exception.h"

namespace {

using Rig = Game_Shell_CharacterRig_o;
using Body = OrvexEngine_Rigidbody_o;

// Must equal the number of bodies gathered in Awake. A larger value would leave null slots at the
// end, and a smaller one would not compile against that list.
constexpr int32_t kPartCount = 11;
// Slots, counted from 1, of the four parts other components use by name.
constexpr int32_t kRootSlot = 1;
// These numbers depend on the order in Awake: slot 3 is index 2, the left shin, slot 5 is index 4,
// the right shin, and slot 11 is index 10, the chest. Reordering that list changes what the
// getters return.
constexpr int32_t kLimbASlot = 3;
constexpr int32_t kLimbBSlot = 5;
constexpr int32_t kUpperSlot = 11;

OrvexEngine_Component_o* AsComponent(void* object) { return static_cast<OrvexEngine_Component_o*>(object); }

// Leaves the decision to the engine's own conversion instead of comparing the pointer with null.
bool Present(void* object) {
  return OrvexEngine_Object_op_Implicit(nullptr, static_cast<OrvexEngine_Object_o*>(object), nullptr);
}

// Gives raw access to the elements with no range check, so callers must bound the index
// themselves: Slot tests it, and the loops stop at the array's length.
Body** PartSlots(Rig* self) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (self->Parts == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return static_cast<Body**>(TravikArrayElements(self->Parts));
}

// Slots count from 1, so with eleven parts 1 to 11 are valid, while 0 and 12 raise the range
// error. The body returned may itself be null if its field was not set.
Body* Slot(Rig* self, int32_t slot) {
  if (self == nullptr || self->Parts == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (slot < 1 || static_cast<uint32_t>(slot) > self->Parts->length) travik::vm::Exception::RaiseIndexOutOfRangeException();
  return PartSlots(self)[slot - 1];
}

// The collider on the part's own object; a part without one is a null-reference error.
OrvexEngine_Collider_o* ColliderOf(Body* part, TravikClass* colliderClass) {
  auto* collider = reinterpret_cast<OrvexEngine_Collider_o*>(
      OrvexEngine_Component_GetComponent_Type(AsComponent(part), orvex_engine::TypeOf(colliderClass), nullptr));
  if (!Present(collider)) travik::vm::Exception::RaiseNullReferenceException();
  return collider;
}

// A rig without an animator is allowed, and the call then does nothing.
void SetAnimatorEnabled(Rig* self, bool on) {
  if (Present(self->Animator)) OrvexEngine_Behaviour_set_enabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(self->Animator), on, nullptr);
}

}  // namespace

void Game_Shell_CharacterRig_Awake(Rig* self, const MethodInfo*) {
  Game_Shell_CharacterRig_Awake_ResolveUsages();
  self->AnimationActive = true;
  self->RagdollActive = false;
  TravikArray* parts = travik_array_new(Game_Shell_CharacterRig_Awake_use_rigidbodyClass, kPartCount);
  Body* const gathered[kPartCount] = {self->pelvis,        self->leftThigh,   self->leftShin,     self->rightThigh,
                                      self->rightShin,     self->leftUpperArm, self->leftForearm, self->rightUpperArm,
                                      self->rightForearm,  self->head,         self->chest};
  Body** slots = static_cast<Body**>(TravikArrayElements(parts));
  for (int32_t i = 0; i < kPartCount; ++i) slots[i] = gathered[i];
  // Has to be stored before the virtual call below, because DisableRagdoll walks this array and
  // raises if it is null.
  self->Parts = parts;
  // Virtual: a rig subclass's own switch runs.
  const MethodInfo* disable =
      travik_object_get_virtual_method(reinterpret_cast<TravikObject*>(self), Game_Shell_CharacterRig_Awake_use_disable);
  travik::CallMethodBody(disable, self);
}

Body* Game_Shell_CharacterRig_get_RootBody(Rig* self, const MethodInfo*) { return Slot(self, kRootSlot); }
Body* Game_Shell_CharacterRig_get_LimbBodyA(Rig* self, const MethodInfo*) { return Slot(self, kLimbASlot); }
Body* Game_Shell_CharacterRig_get_LimbBodyB(Rig* self, const MethodInfo*) { return Slot(self, kLimbBSlot); }
Body* Game_Shell_CharacterRig_get_UpperBody(Rig* self, const MethodInfo*) { return Slot(self, kUpperSlot); }

void Game_Shell_CharacterRig_DisableRagdoll(Rig* self, const MethodInfo*) {
  Game_Shell_CharacterRig_DisableRagdoll_ResolveUsages();
  SetAnimatorEnabled(self, true);
  Body** parts = PartSlots(self);
  for (uint32_t i = 0; i < self->Parts->length; ++i) {
    Body* part = parts[i];
    // Absent parts are skipped, so a rig with some bodies unset still switches the rest.
    if (!Present(part)) continue;
    // Both velocities are cleared before the part becomes kinematic, so no ragdoll motion is
    // carried into the animated state.
    OrvexEngine_Rigidbody_set_velocity(part, OrvexEngine_Vector3_t{0, 0, 0}, nullptr);
    OrvexEngine_Rigidbody_set_angularVelocity(part, OrvexEngine_Vector3_t{0, 0, 0}, nullptr);
    OrvexEngine_Rigidbody_set_isKinematic(part, true, nullptr);
    OrvexEngine_Collider_set_enabled(ColliderOf(part, Game_Shell_CharacterRig_DisableRagdoll_use_colliderClass), false, nullptr);
  }
  // The flags change only after the loop, so an error from a part without a collider leaves them
  // as they were.
  self->RagdollActive = false;
  self->AnimationActive = true;
}

void Game_Shell_CharacterRig_EnableRagdoll(Rig* self, const MethodInfo*) {
  Game_Shell_CharacterRig_EnableRagdoll_ResolveUsages();
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // Set before the loop, so a listener called for a part already sees the rig marked as a ragdoll.
  self->RagdollActive = true;
  self->AnimationActive = false;
  SetAnimatorEnabled(self, false);
  Body** parts = PartSlots(self);
  for (uint32_t i = 0; i < self->Parts->length; ++i) {
    Body* part = parts[i];
    if (!Present(part)) continue;
    // Velocities stay: the body keeps the motion the animation gave it.
    OrvexEngine_Rigidbody_set_isKinematic(part, false, nullptr);
    OrvexEngine_Collider_set_enabled(ColliderOf(part, Game_Shell_CharacterRig_EnableRagdoll_use_colliderClass), true, nullptr);
    // The listener hears of each part right after that part is switched: at the call for index 2,
    // indexes 0 to 2 are done and later ones are not. The field is read again each time, so
    // clearing it during a call ends the notices.
    if (self->PartListener != nullptr) {
      const MethodInfo* onPart = travik_object_get_virtual_method(reinterpret_cast<TravikObject*>(self->PartListener),
                                                                  Game_Shell_CharacterRig_EnableRagdoll_use_onPart);
      travik::CallMethodBody(onPart, self->PartListener, part, self);
    }
  }
}

// This rig serves as the template: its whole game object is cloned, and the clone's rig is
// returned with the animator and listener set on it. The template's own fields are left alone.
Rig* Game_Shell_CharacterRig_Attach(Rig* self, OrvexEngine_GameObject_o* parent, TravikObject* listener,
                                    OrvexEngine_Animator_o* animator, OrvexEngine_Vector3_t position,
                                    OrvexEngine_Quaternion_t rotation, const MethodInfo*) {
  Game_Shell_CharacterRig_Attach_ResolveUsages();
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (Present(animator)) {
    // The animator is off while its avatar is replaced and the copy is put in place, and is turned
    // on again near the end.
    OrvexEngine_Behaviour_set_enabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(animator), false, nullptr);
    OrvexEngine_Animator_set_avatar(animator, self->Avatar, nullptr);
  }
  auto* source = reinterpret_cast<OrvexEngine_Object_o*>(OrvexEngine_Component_get_gameObject(AsComponent(self), nullptr));
  TravikObject* made = reinterpret_cast<TravikObject*>(OrvexEngine_Object_Instantiate(nullptr, source, position, rotation, nullptr));
  auto* copy = reinterpret_cast<OrvexEngine_GameObject_o*>(
      orvex_engine::TypedCast(made, Game_Shell_CharacterRig_Attach_use_gameObjectClass));
  auto* rig = reinterpret_cast<Rig*>(orvex_engine::TypedCast(
      reinterpret_cast<TravikObject*>(OrvexEngine_GameObject_GetComponent(
          copy, orvex_engine::TypeOf(Game_Shell_CharacterRig_Attach_use_rigClass), nullptr)),
      Game_Shell_CharacterRig_Attach_use_rigClass));
  if (parent == nullptr || rig == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  OrvexEngine_Transform_o* copyTransform = OrvexEngine_GameObject_get_transform(copy, nullptr);
  // Keeping the world placement means position and rotation still hold as world values after
  // parenting.
  OrvexEngine_Transform_SetParent_KeepWorld(copyTransform, OrvexEngine_GameObject_get_transform(parent, nullptr), nullptr);
  OrvexEngine_Transform_SetAsFirstSibling(copyTransform, nullptr);
  rig->Animator = animator;
  if (Present(animator)) {
    OrvexEngine_Behaviour_set_enabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(animator), true, nullptr);
    // Rebinding comes last, once the avatar is set and the copy sits under its parent.
    OrvexEngine_Animator_Rebind(animator, nullptr);
  }
  // The null test guards the read of klass. A listener of an unsuitable class is dropped without
  // an error, and EnableRagdoll then notifies nobody.
  const bool listens = listener != nullptr &&
                       travik_class_is_subclass_of(listener->klass, Game_Shell_CharacterRig_Attach_use_listenerClass, 1);
  rig->PartListener = listens ? listener : nullptr;
  return rig;
}
