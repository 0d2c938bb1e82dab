/*
 * Gives managed scripts their entry points into 3D physics. Functions taking self turn the managed
 * object into its native Rigidbody, Collider or Camera and work on that; vectors and rotations
 * cross by pointer, and objects go back as scripting wrappers. The Physics ray queries normalise
 * the direction, ask the physics manager and swap native colliders for wrappers before managed
 * code sees the hits. Reading a collider's material can also write: it may give the collider its
 * own copy.
 */
#include "Runtime/Physics/PhysicsBindings.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraBindings.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsScriptingClasses.h"
#include "Runtime/Physics/RaycastHit.h"
#include "Runtime/Physics/Rigidbody.h"

namespace {

Rigidbody& SelfBody(ScriptingObjectPtr self) { return *ScriptingObjectToNative<Rigidbody>(self); }
Collider& SelfCollider(ScriptingObjectPtr self) { return *ScriptingObjectToNative<Collider>(self); }

// A direction of length 1e-5 or less casts nothing.
bool UnitRay(const Vector3f& origin, const Vector3f& direction, Ray& ray) {
  const float length = Magnitude(direction);
  // Written as a negated greater-than so that a NaN length is refused too. On refusal ray is left
  // as it was.
  if (!(length > 1e-5f)) return false;
  // Dividing by the length keeps distances in world units: (0, 0, 5) becomes (0, 0, 1), so a
  // maxDistance of 10 means 10 units, not 50.
  ray = Ray(origin, direction / length);
  return true;
}

// The managed hit holds the collider's wrapper where the native one holds the collider.
void PutWrapper(RaycastHit& hit) {
  // Looked up before the assignment below overwrites the same slot. Afterwards hit.collider no
  // longer points to a native Collider, so native code must not follow it or pass the hit here
  // again.
  ScriptingObjectPtr wrapper = GetScriptingWrapperForObject(hit.collider);
  *reinterpret_cast<ScriptingObjectPtr*>(&hit.collider) = wrapper;
}

ScriptingArrayPtr RaycastHitsToScriptingArray(const dynamic_array<RaycastHit>& hits) {
  const int count = static_cast<int>(hits.size());
  // The native struct's size serves as the managed element size and elements are copied whole, so
  // RaycastHit and its managed counterpart must keep the same layout.
  ScriptingArrayPtr array = ScriptingArrayNew(GetPhysicsScriptingClasses().raycastHit, sizeof(RaycastHit), count);
  for (int i = 0; i < count; ++i) {
    auto* element = static_cast<RaycastHit*>(ScriptingArrayElementAddress(array, i, sizeof(RaycastHit)));
    *element = hits[static_cast<size_t>(i)];
    PutWrapper(*element);
  }
  return array;
}

}  // namespace

ScriptingArrayPtr Physics_CUSTOM_INTERNAL_CALL_RaycastAll(const Vector3f* origin, const Vector3f* direction,
                                                          float maxDistance, int32_t layerMask,
                                                          int32_t queryTriggerInteraction) {
  Ray ray;
  PhysicsManager* manager = GetPhysicsManagerPtr();
  // A direction too short to cast, or no physics manager, gives an empty array rather than null.
  if (!UnitRay(*origin, *direction, ray) || manager == nullptr)
    return ScriptingArrayNew(GetPhysicsScriptingClasses().raycastHit, sizeof(RaycastHit), 0);
  // The cast keeps the bit pattern: a layerMask of -1 becomes 0xFFFFFFFF, with every layer bit
  // set.
  return RaycastHitsToScriptingArray(
      manager->RaycastAll(ray, maxDistance, static_cast<uint32_t>(layerMask), queryTriggerInteraction));
}

bool Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, RaycastHit* hit,
                                                   float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction) {
  // Cleared before the early return below, so a refused ray leaves a null collider in the caller's
  // struct.
  hit->collider = nullptr;
  Ray ray;
  PhysicsManager* manager = GetPhysicsManagerPtr();
  if (!UnitRay(*origin, *direction, ray) || manager == nullptr) return false;
  if (!manager->Raycast(ray, *hit, maxDistance, static_cast<uint32_t>(layerMask), queryTriggerInteraction)) return false;
  PutWrapper(*hit);
  return true;
}

void Rigidbody_CUSTOM_INTERNAL_get_velocity(ScriptingObjectPtr self, Vector3f* out) { *out = SelfBody(self).GetVelocity(); }
void Rigidbody_CUSTOM_INTERNAL_set_velocity(ScriptingObjectPtr self, const Vector3f* value) {
  SelfBody(self).SetVelocity(*value);
}
void Rigidbody_CUSTOM_INTERNAL_get_angularVelocity(ScriptingObjectPtr self, Vector3f* out) {
  *out = SelfBody(self).GetAngularVelocity();
}
void Rigidbody_CUSTOM_INTERNAL_set_angularVelocity(ScriptingObjectPtr self, const Vector3f* value) {
  SelfBody(self).SetAngularVelocity(*value);
}
bool Rigidbody_Get_Custom_PropIsKinematic(ScriptingObjectPtr self) { return SelfBody(self).GetIsKinematic(); }
void Rigidbody_Set_Custom_PropIsKinematic(ScriptingObjectPtr self, bool value) {
  // A managed boolean is any non-zero byte.
  SelfBody(self).SetIsKinematic(*reinterpret_cast<const uint8_t*>(&value) != 0);
}
void Rigidbody_CUSTOM_INTERNAL_CALL_AddForce(ScriptingObjectPtr self, const Vector3f* force, int32_t mode) {
  SelfBody(self).AddForce(*force, mode);
}
void Rigidbody_CUSTOM_INTERNAL_CALL_AddTorque(ScriptingObjectPtr self, const Vector3f* torque, int32_t mode) {
  SelfBody(self).AddTorque(*torque, mode);
}
void Rigidbody_CUSTOM_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* out) { *out = SelfBody(self).GetPosition(); }
void Rigidbody_CUSTOM_INTERNAL_CALL_MovePosition(ScriptingObjectPtr self, const Vector3f* position) {
  SelfBody(self).MovePosition(*position);
}
void Rigidbody_CUSTOM_INTERNAL_CALL_MoveRotation(ScriptingObjectPtr self, const Quaternionf* rotation) {
  SelfBody(self).MoveRotation(*rotation);
}
void Rigidbody_Set_Custom_PropMaxAngularVelocity(ScriptingObjectPtr self, float value) {
  SelfBody(self).SetMaxAngularVelocity(value);
}

void Collider_Set_Custom_PropEnabled(ScriptingObjectPtr self, bool value) {
  // The raw byte is tested, as for isKinematic: a managed true may arrive as 2, which is not a
  // valid C++ bool.
  SelfCollider(self).SetEnabled(*reinterpret_cast<const uint8_t*>(&value) != 0);
}

ScriptingObjectPtr Collider_Get_Custom_PropAttachedRigidbody(ScriptingObjectPtr self) {
  return GetScriptingWrapperForObject(SelfCollider(self).GetRigidbody());
}

ScriptingObjectPtr Collider_Get_Custom_PropMaterial(ScriptingObjectPtr self) {
  Collider& collider = SelfCollider(self);
  Object* shared = collider.GetMaterial().Resolve();
  // An object of another class counts as no material, which makes the next call build a default
  // instance.
  auto* material = shared != nullptr && shared->GetClassID() == kClassIDPhysicMaterial ? static_cast<PhysicMaterial*>(shared)
                                                                                       : nullptr;
  PhysicMaterial* instance = PhysicMaterial::GetInstantiatedMaterial(material, collider);
  // The collider is changed only when a new instance was made. The first read replaces a shared
  // material with a copy; the second finds that copy already owned by this collider and assigns
  // nothing.
  if (instance != material) collider.SetMaterial(PPtr<PhysicMaterialReference>(instance->GetInstanceID()));
  return GetScriptingWrapperForObject(instance);
}

// The pick takes the camera's own mask (CameraRaycastMask), not layerMask.
ScriptingObjectPtr Camera_CUSTOM_INTERNAL_CALL_RaycastTry(ScriptingObjectPtr self, const Ray* ray, float distance,
                                                           int32_t, int32_t queryTriggerInteraction) {
  Camera& camera = *ScriptingObjectToNative<Camera>(self);
  Ray normalized;
  IRaycast* physics = GetIRaycast();
  if (physics == nullptr || !CameraPickRay(*ray, distance, normalized)) return nullptr;
  RaycastHit hit;
  hit.collider = nullptr;
  if (!physics->Raycast(normalized, static_cast<uint32_t>(CameraRaycastMask(camera)), queryTriggerInteraction, hit,
                        distance))
    return nullptr;
  // The script receives the object GetHitRigidbodyObject picks for the hit, not the collider. The
  // hit itself stays native, so it does not go through PutWrapper.
  return GetScriptingWrapperForObject(physics->GetHitRigidbodyObject(hit));
}

namespace {

const InternalCallEntry kPhysicsCalls[] = {
#include "Runtime/Physics/PhysicsBindings.inc"
};
// Constructed during static initialisation, after the table, since objects in one source file are
// initialised in the order they are defined.
const InternalCallRegistrationUnit gPhysicsCalls(kPhysicsCalls);

}  // namespace
