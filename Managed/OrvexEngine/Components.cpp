// The script-facing members of components, game objects and transforms: the forms scripts write,
// forwarding to the engine's calls with their defaults filled in, and the few with managed logic (typed
// results of the generic searches, the transform's conveniences and its child enumerator).
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "GenericArguments.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "ValueHelpers.h"
#include "mscorlib.h"
#include "vm/Exception.h"

using namespace orvex_engine;

namespace {

using V3 = OrvexEngine_Vector3_t;
using Q = OrvexEngine_Quaternion_t;

TravikArray* AsComponentArray(TravikObject* result) { return reinterpret_cast<TravikArray*>(result); }

OrvexEngine_GameObject_o* GameObjectOf(OrvexEngine_Component_o* self) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return OrvexEngine_Component_get_gameObject(self, nullptr);
}

}  // namespace

// Component.

OrvexEngine_Component_o* OrvexEngine_Component_GetComponent_Type(OrvexEngine_Component_o* self, System_Type_o* type,
                                                                 const MethodInfo*) {
  return OrvexEngine_GameObject_GetComponent(GameObjectOf(self), type, nullptr);
}

// The fast path writes its answer one pointer before the marker address: into the result slot.
TravikObject* OrvexEngine_Component_GetComponent_OfT_System_Object(OrvexEngine_Component_o* self, const MethodInfo* method) {
  TravikObject* slots[2] = {nullptr, nullptr};
  OrvexEngine_Component_GetComponentFastPath(self, TypeArgument<System_Type_o>(method), reinterpret_cast<intptr_t>(&slots[1]), nullptr);
  return slots[0];
}

OrvexEngine_Component_o* OrvexEngine_Component_GetComponentInChildren(OrvexEngine_Component_o* self, System_Type_o* t,
                                                                      bool includeInactive, const MethodInfo*) {
  return OrvexEngine_GameObject_GetComponentInChildren(GameObjectOf(self), t, includeInactive, nullptr);
}
OrvexEngine_Component_o* OrvexEngine_Component_GetComponentInChildren_Active(OrvexEngine_Component_o* self, System_Type_o* t,
                                                                             const MethodInfo*) {
  return OrvexEngine_Component_GetComponentInChildren(self, t, false, nullptr);
}
TravikArray* OrvexEngine_Component_GetComponentsInChildren(OrvexEngine_Component_o* self, System_Type_o* t,
                                                           bool includeInactive, const MethodInfo*) {
  return OrvexEngine_GameObject_GetComponentsInChildren(GameObjectOf(self), t, includeInactive, nullptr);
}
TravikArray* OrvexEngine_Component_GetComponentsInChildren_Active(OrvexEngine_Component_o* self, System_Type_o* t,
                                                                  const MethodInfo*) {
  return OrvexEngine_Component_GetComponentsInChildren(self, t, false, nullptr);
}
OrvexEngine_Component_o* OrvexEngine_Component_GetComponentInParent(OrvexEngine_Component_o* self, System_Type_o* t,
                                                                    const MethodInfo*) {
  return OrvexEngine_GameObject_GetComponentInParent(GameObjectOf(self), t, nullptr);
}
TravikArray* OrvexEngine_Component_GetComponentsInParent(OrvexEngine_Component_o* self, System_Type_o* t,
                                                         bool includeInactive, const MethodInfo*) {
  return OrvexEngine_GameObject_GetComponentsInParent(GameObjectOf(self), t, includeInactive, nullptr);
}
TravikArray* OrvexEngine_Component_GetComponentsInParent_Active(OrvexEngine_Component_o* self, System_Type_o* t,
                                                                const MethodInfo*) {
  return OrvexEngine_Component_GetComponentsInParent(self, t, false, nullptr);
}
TravikArray* OrvexEngine_Component_GetComponents(OrvexEngine_Component_o* self, System_Type_o* type, const MethodInfo*) {
  return OrvexEngine_GameObject_GetComponents(GameObjectOf(self), type, nullptr);
}
void OrvexEngine_Component_GetComponents_List(OrvexEngine_Component_o* self, System_Type_o* type,
                                              System_Collections_Generic_List_1_OrvexEngine_Component_o* results,
                                              const MethodInfo*) {
  OrvexEngine_Component_GetComponentsForListInternal(self, type, reinterpret_cast<TravikObject*>(results), nullptr);
}

TravikString* OrvexEngine_Component_get_tag(OrvexEngine_Component_o* self, const MethodInfo*) {
  return OrvexEngine_GameObject_get_tag(GameObjectOf(self), nullptr);
}
void OrvexEngine_Component_set_tag(OrvexEngine_Component_o* self, TravikString* value, const MethodInfo*) {
  OrvexEngine_GameObject_set_tag(GameObjectOf(self), value, nullptr);
}

// The message forms: a missing value is null, missing options are 0 (a receiver is required).
void OrvexEngine_Component_SendMessageUpwards_Value(OrvexEngine_Component_o* self, TravikString* methodName,
                                                    TravikObject* value, const MethodInfo*) {
  OrvexEngine_Component_SendMessageUpwards(self, methodName, value, 0, nullptr);
}
void OrvexEngine_Component_SendMessageUpwards_Name(OrvexEngine_Component_o* self, TravikString* methodName, const MethodInfo*) {
  OrvexEngine_Component_SendMessageUpwards(self, methodName, nullptr, 0, nullptr);
}
void OrvexEngine_Component_SendMessageUpwards_Options(OrvexEngine_Component_o* self, TravikString* methodName,
                                                      int32_t options, const MethodInfo*) {
  OrvexEngine_Component_SendMessageUpwards(self, methodName, nullptr, options, nullptr);
}
void OrvexEngine_Component_SendMessage_Value(OrvexEngine_Component_o* self, TravikString* methodName, TravikObject* value,
                                             const MethodInfo*) {
  OrvexEngine_Component_SendMessage(self, methodName, value, 0, nullptr);
}
void OrvexEngine_Component_SendMessage_Name(OrvexEngine_Component_o* self, TravikString* methodName, const MethodInfo*) {
  OrvexEngine_Component_SendMessage(self, methodName, nullptr, 0, nullptr);
}
void OrvexEngine_Component_SendMessage_Options(OrvexEngine_Component_o* self, TravikString* methodName, int32_t options,
                                               const MethodInfo*) {
  OrvexEngine_Component_SendMessage(self, methodName, nullptr, options, nullptr);
}
void OrvexEngine_Component_BroadcastMessage_Value(OrvexEngine_Component_o* self, TravikString* methodName,
                                                  TravikObject* parameter, const MethodInfo*) {
  OrvexEngine_Component_BroadcastMessage(self, methodName, parameter, 0, nullptr);
}
void OrvexEngine_Component_BroadcastMessage_Name(OrvexEngine_Component_o* self, TravikString* methodName, const MethodInfo*) {
  OrvexEngine_Component_BroadcastMessage(self, methodName, nullptr, 0, nullptr);
}
void OrvexEngine_Component_BroadcastMessage_Options(OrvexEngine_Component_o* self, TravikString* methodName,
                                                    int32_t options, const MethodInfo*) {
  OrvexEngine_Component_BroadcastMessage(self, methodName, nullptr, options, nullptr);
}

// GameObject.

void OrvexEngine_GameObject_ctor(OrvexEngine_GameObject_o* self, TravikString* name, const MethodInfo*) {
  OrvexEngine_Object_ctor(self, nullptr);
  OrvexEngine_GameObject_Internal_CreateGameObject(nullptr, self, name, nullptr);
}
void OrvexEngine_GameObject_ctor_Unnamed(OrvexEngine_GameObject_o* self, const MethodInfo*) {
  OrvexEngine_GameObject_ctor(self, nullptr, nullptr);
}
// The game object exists before the array is read, so a null array fails after it is made.
void OrvexEngine_GameObject_ctor_Components(OrvexEngine_GameObject_o* self, TravikString* name, TravikArray* components,
                                            const MethodInfo*) {
  OrvexEngine_GameObject_ctor(self, name, nullptr);
  if (components == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  for (uint32_t i = 0; i < components->length; ++i)
    OrvexEngine_GameObject_Internal_AddComponentWithType(self, static_cast<System_Type_o**>(TravikArrayElements(components))[i],
                                                         nullptr);
}

OrvexEngine_Component_o* OrvexEngine_GameObject_AddComponent(OrvexEngine_GameObject_o* self, System_Type_o* componentType,
                                                             const MethodInfo*) {
  return OrvexEngine_GameObject_Internal_AddComponentWithType(self, componentType, nullptr);
}
// A result that is not a T gives null, not a cast error.
TravikObject* OrvexEngine_GameObject_AddComponent_OfT_System_Object(OrvexEngine_GameObject_o* self, const MethodInfo* method) {
  TravikObject* added = OrvexEngine_GameObject_AddComponent(self, TypeArgument<System_Type_o>(method), nullptr);
  return IsInstanceOf(added, TypeArgumentClass(method)) ? added : nullptr;
}

TravikObject* OrvexEngine_GameObject_GetComponent_OfT_System_Object(OrvexEngine_GameObject_o* self, const MethodInfo* method) {
  TravikObject* slots[2] = {nullptr, nullptr};
  OrvexEngine_GameObject_GetComponentFastPath(self, TypeArgument<System_Type_o>(method), reinterpret_cast<intptr_t>(&slots[1]), nullptr);
  return slots[0];
}
TravikObject* OrvexEngine_GameObject_GetComponentInChildren_OfT_System_Object(OrvexEngine_GameObject_o* self,
                                                                             bool includeInactive, const MethodInfo* method) {
  return TypedCast(OrvexEngine_GameObject_GetComponentInChildren(self, TypeArgument<System_Type_o>(method), includeInactive, nullptr),
                   TypeArgumentClass(method));
}

// Array results: the search flags are (typed array, recursive, include inactive, upwards).
TravikArray* OrvexEngine_GameObject_GetComponents(OrvexEngine_GameObject_o* self, System_Type_o* type, const MethodInfo*) {
  return AsComponentArray(OrvexEngine_GameObject_GetComponentsInternal(self, type, false, false, true, false, nullptr, nullptr));
}
TravikArray* OrvexEngine_GameObject_GetComponents_OfT_System_Object(OrvexEngine_GameObject_o* self, const MethodInfo* method) {
  return AsComponentArray(
      OrvexEngine_GameObject_GetComponentsInternal(self, TypeArgument<System_Type_o>(method), true, false, true, false, nullptr, nullptr));
}
TravikArray* OrvexEngine_GameObject_GetComponentsInChildren(OrvexEngine_GameObject_o* self, System_Type_o* type,
                                                            bool includeInactive, const MethodInfo*) {
  return AsComponentArray(
      OrvexEngine_GameObject_GetComponentsInternal(self, type, false, true, includeInactive, false, nullptr, nullptr));
}
TravikArray* OrvexEngine_GameObject_GetComponentsInChildren_Active(OrvexEngine_GameObject_o* self, System_Type_o* type,
                                                                   const MethodInfo*) {
  return OrvexEngine_GameObject_GetComponentsInChildren(self, type, false, nullptr);
}
TravikArray* OrvexEngine_GameObject_GetComponentsInChildren_OfT_System_Object(OrvexEngine_GameObject_o* self,
                                                                             bool includeInactive, const MethodInfo* method) {
  return AsComponentArray(
      OrvexEngine_GameObject_GetComponentsInternal(self, TypeArgument<System_Type_o>(method), true, true, includeInactive, false, nullptr, nullptr));
}
TravikArray* OrvexEngine_GameObject_GetComponentsInParent(OrvexEngine_GameObject_o* self, System_Type_o* type,
                                                          bool includeInactive, const MethodInfo*) {
  return AsComponentArray(
      OrvexEngine_GameObject_GetComponentsInternal(self, type, false, true, includeInactive, true, nullptr, nullptr));
}
TravikArray* OrvexEngine_GameObject_GetComponentsInParent_Active(OrvexEngine_GameObject_o* self, System_Type_o* type,
                                                                 const MethodInfo*) {
  return OrvexEngine_GameObject_GetComponentsInParent(self, type, false, nullptr);
}

void OrvexEngine_GameObject_SendMessage_Options(OrvexEngine_GameObject_o* self, TravikString* methodName, int32_t options,
                                                const MethodInfo*) {
  OrvexEngine_GameObject_SendMessage(self, methodName, nullptr, options, nullptr);
}
OrvexEngine_GameObject_o* OrvexEngine_GameObject_get_gameObject(OrvexEngine_GameObject_o* self, const MethodInfo*) { return self; }

// Transform: value properties copy through the by-reference calls.

V3 OrvexEngine_Transform_get_position(OrvexEngine_Transform_o* self, const MethodInfo*) {
  V3 value;
  OrvexEngine_Transform_INTERNAL_get_position(self, &value, nullptr);
  return value;
}
void OrvexEngine_Transform_set_position(OrvexEngine_Transform_o* self, V3 value, const MethodInfo*) {
  OrvexEngine_Transform_INTERNAL_set_position(self, &value, nullptr);
}
V3 OrvexEngine_Transform_get_localPosition(OrvexEngine_Transform_o* self, const MethodInfo*) {
  V3 value;
  OrvexEngine_Transform_INTERNAL_get_localPosition(self, &value, nullptr);
  return value;
}
void OrvexEngine_Transform_set_localPosition(OrvexEngine_Transform_o* self, V3 value, const MethodInfo*) {
  OrvexEngine_Transform_INTERNAL_set_localPosition(self, &value, nullptr);
}
V3 OrvexEngine_Transform_get_eulerAngles(OrvexEngine_Transform_o* self, const MethodInfo*) {
  Q rotation = OrvexEngine_Transform_get_rotation(self, nullptr);
  return OrvexEngine_Quaternion_get_eulerAngles(&rotation, nullptr);
}
void OrvexEngine_Transform_set_eulerAngles(OrvexEngine_Transform_o* self, V3 value, const MethodInfo*) {
  OrvexEngine_Transform_set_rotation(self, OrvexEngine_Quaternion_Euler_Vector3(nullptr, value, nullptr), nullptr);
}
V3 OrvexEngine_Transform_get_localEulerAngles(OrvexEngine_Transform_o* self, const MethodInfo*) {
  V3 value;
  OrvexEngine_Transform_INTERNAL_get_localEulerAngles(self, &value, nullptr);
  return value;
}
void OrvexEngine_Transform_set_localEulerAngles(OrvexEngine_Transform_o* self, V3 value, const MethodInfo*) {
  OrvexEngine_Transform_INTERNAL_set_localEulerAngles(self, &value, nullptr);
}
V3 OrvexEngine_Transform_get_right(OrvexEngine_Transform_o* self, const MethodInfo*) {
  return OrvexEngine_Quaternion_op_Multiply_Point(nullptr, OrvexEngine_Transform_get_rotation(self, nullptr), V3{1, 0, 0}, nullptr);
}
V3 OrvexEngine_Transform_get_up(OrvexEngine_Transform_o* self, const MethodInfo*) {
  return OrvexEngine_Quaternion_op_Multiply_Point(nullptr, OrvexEngine_Transform_get_rotation(self, nullptr), V3{0, 1, 0}, nullptr);
}
V3 OrvexEngine_Transform_get_forward(OrvexEngine_Transform_o* self, const MethodInfo*) {
  return OrvexEngine_Quaternion_op_Multiply_Point(nullptr, OrvexEngine_Transform_get_rotation(self, nullptr), V3{0, 0, 1}, nullptr);
}
Q OrvexEngine_Transform_get_rotation(OrvexEngine_Transform_o* self, const MethodInfo*) {
  Q value;
  OrvexEngine_Transform_INTERNAL_get_rotation(self, &value, nullptr);
  return value;
}
void OrvexEngine_Transform_set_rotation(OrvexEngine_Transform_o* self, Q value, const MethodInfo*) {
  OrvexEngine_Transform_INTERNAL_set_rotation(self, &value, nullptr);
}
Q OrvexEngine_Transform_get_localRotation(OrvexEngine_Transform_o* self, const MethodInfo*) {
  Q value;
  OrvexEngine_Transform_INTERNAL_get_localRotation(self, &value, nullptr);
  return value;
}
void OrvexEngine_Transform_set_localRotation(OrvexEngine_Transform_o* self, Q value, const MethodInfo*) {
  OrvexEngine_Transform_INTERNAL_set_localRotation(self, &value, nullptr);
}
V3 OrvexEngine_Transform_get_localScale(OrvexEngine_Transform_o* self, const MethodInfo*) {
  V3 value;
  OrvexEngine_Transform_INTERNAL_get_localScale(self, &value, nullptr);
  return value;
}
void OrvexEngine_Transform_set_localScale(OrvexEngine_Transform_o* self, V3 value, const MethodInfo*) {
  OrvexEngine_Transform_INTERNAL_set_localScale(self, &value, nullptr);
}
OrvexEngine_Transform_o* OrvexEngine_Transform_get_parent(OrvexEngine_Transform_o* self, const MethodInfo*) {
  return OrvexEngine_Transform_get_parentInternal(self, nullptr);
}
// Assigning a rect transform's parent keeps its world placement, which is seldom what a UI wants: warn,
// then do it anyway.
void OrvexEngine_Transform_set_parent(OrvexEngine_Transform_o* self, OrvexEngine_Transform_o* value, const MethodInfo*) {
  OrvexEngine_Transform_set_parent_ResolveUsages();
  if (self != nullptr && travik_object_get_class(reinterpret_cast<TravikObject*>(self)) ==
                             OrvexEngine_Transform_set_parent_use_rectTransformClass)
    OrvexEngine_Debug_LogWarning_Context(nullptr, reinterpret_cast<TravikObject*>(OrvexEngine_Transform_set_parent_use_warning),
                                         self, nullptr);
  OrvexEngine_Transform_set_parentInternal(self, value, nullptr);
}
OrvexEngine_Matrix4x4_t OrvexEngine_Transform_get_worldToLocalMatrix(OrvexEngine_Transform_o* self, const MethodInfo*) {
  OrvexEngine_Matrix4x4_t value;
  OrvexEngine_Transform_INTERNAL_get_worldToLocalMatrix(self, &value, nullptr);
  return value;
}
OrvexEngine_Matrix4x4_t OrvexEngine_Transform_get_localToWorldMatrix(OrvexEngine_Transform_o* self, const MethodInfo*) {
  OrvexEngine_Matrix4x4_t value;
  OrvexEngine_Transform_INTERNAL_get_localToWorldMatrix(self, &value, nullptr);
  return value;
}
void OrvexEngine_Transform_SetParent_KeepWorld(OrvexEngine_Transform_o* self, OrvexEngine_Transform_o* parent, const MethodInfo*) {
  OrvexEngine_Transform_SetParent(self, parent, true, nullptr);
}

// Translate tests for world space (0), Rotate for local space (1): any other value moves in local space
// and rotates in world space.
void OrvexEngine_Transform_Translate_Local(OrvexEngine_Transform_o* self, V3 translation, const MethodInfo*) {
  OrvexEngine_Transform_Translate(self, translation, 1, nullptr);
}
void OrvexEngine_Transform_Translate(OrvexEngine_Transform_o* self, V3 translation, int32_t relativeTo, const MethodInfo*) {
  const V3 position = OrvexEngine_Transform_get_position(self, nullptr);
  const V3 step = relativeTo == 0 ? translation : OrvexEngine_Transform_TransformDirection(self, translation, nullptr);
  OrvexEngine_Transform_set_position(self, OrvexEngine_Vector3_op_Addition(nullptr, position, step, nullptr), nullptr);
}
void OrvexEngine_Transform_Rotate_Local(OrvexEngine_Transform_o* self, V3 eulerAngles, const MethodInfo*) {
  OrvexEngine_Transform_Rotate(self, eulerAngles, 1, nullptr);
}
void OrvexEngine_Transform_Rotate(OrvexEngine_Transform_o* self, V3 eulerAngles, int32_t relativeTo, const MethodInfo*) {
  const Q q = OrvexEngine_Quaternion_Euler_Vector3(nullptr, eulerAngles, nullptr);
  if (relativeTo == 1) {
    const Q local = OrvexEngine_Transform_get_localRotation(self, nullptr);
    OrvexEngine_Transform_set_localRotation(self, OrvexEngine_Quaternion_op_Multiply(nullptr, local, q, nullptr), nullptr);
    return;
  }
  // r * (inverse(r) * q * r), with rotation read three times, in this order.
  const Q r1 = OrvexEngine_Transform_get_rotation(self, nullptr);
  const Q inverse = OrvexEngine_Quaternion_Inverse(nullptr, OrvexEngine_Transform_get_rotation(self, nullptr), nullptr);
  const Q r3 = OrvexEngine_Transform_get_rotation(self, nullptr);
  const Q inner = OrvexEngine_Quaternion_op_Multiply(nullptr, OrvexEngine_Quaternion_op_Multiply(nullptr, inverse, q, nullptr), r3, nullptr);
  OrvexEngine_Transform_set_rotation(self, OrvexEngine_Quaternion_op_Multiply(nullptr, r1, inner, nullptr), nullptr);
}
void OrvexEngine_Transform_Rotate_Angles(OrvexEngine_Transform_o* self, float xAngle, float yAngle, float zAngle,
                                         int32_t relativeTo, const MethodInfo*) {
  OrvexEngine_Transform_Rotate(self, V3{xAngle, yAngle, zAngle}, relativeTo, nullptr);
}
// A null or destroyed target does nothing.
void OrvexEngine_Transform_LookAt(OrvexEngine_Transform_o* self, OrvexEngine_Transform_o* target, V3 worldUp, const MethodInfo*) {
  if (!OrvexEngine_Object_op_Implicit(nullptr, target, nullptr)) return;
  OrvexEngine_Transform_LookAt_Position(self, OrvexEngine_Transform_get_position(target, nullptr), worldUp, nullptr);
}
void OrvexEngine_Transform_LookAt_Position(OrvexEngine_Transform_o* self, V3 worldPosition, V3 worldUp, const MethodInfo*) {
  OrvexEngine_Transform_INTERNAL_CALL_LookAt(nullptr, self, &worldPosition, &worldUp, nullptr);
}
V3 OrvexEngine_Transform_TransformDirection(OrvexEngine_Transform_o* self, V3 direction, const MethodInfo*) {
  V3 value;
  OrvexEngine_Transform_INTERNAL_CALL_TransformDirection(nullptr, self, &direction, &value, nullptr);
  return value;
}
V3 OrvexEngine_Transform_TransformPoint(OrvexEngine_Transform_o* self, V3 position, const MethodInfo*) {
  V3 value;
  OrvexEngine_Transform_INTERNAL_CALL_TransformPoint(nullptr, self, &position, &value, nullptr);
  return value;
}
V3 OrvexEngine_Transform_TransformPoint_Floats(OrvexEngine_Transform_o* self, float x, float y, float z, const MethodInfo*) {
  return OrvexEngine_Transform_TransformPoint(self, V3{x, y, z}, nullptr);
}
V3 OrvexEngine_Transform_InverseTransformPoint(OrvexEngine_Transform_o* self, V3 position, const MethodInfo*) {
  V3 value;
  OrvexEngine_Transform_INTERNAL_CALL_InverseTransformPoint(nullptr, self, &position, &value, nullptr);
  return value;
}
OrvexEngine_Transform_o* OrvexEngine_Transform_FindChild(OrvexEngine_Transform_o* self, TravikString* name, const MethodInfo*) {
  return OrvexEngine_Transform_Find(self, name, nullptr);
}

TravikObject* OrvexEngine_Transform_GetEnumerator(OrvexEngine_Transform_o* self, const MethodInfo*) {
  OrvexEngine_Transform_GetEnumerator_ResolveUsages();
  auto* enumerator = reinterpret_cast<OrvexEngine_Transform_Enumerator_o*>(
      travik_object_new(OrvexEngine_Transform_GetEnumerator_use_enumeratorClass));
  OrvexEngine_Transform_Enumerator_ctor(enumerator, self, nullptr);
  return enumerator;
}
void OrvexEngine_Transform_Enumerator_ctor(OrvexEngine_Transform_Enumerator_o* self, OrvexEngine_Transform_o* outer,
                                           const MethodInfo*) {
  self->currentIndex = -1;
  self->outer = outer;
}
// Before the first step this asks for child -1, which the engine refuses as out of bounds.
TravikObject* OrvexEngine_Transform_Enumerator_get_Current(OrvexEngine_Transform_Enumerator_o* self, const MethodInfo*) {
  return OrvexEngine_Transform_GetChild(self->outer, self->currentIndex, nullptr);
}
bool OrvexEngine_Transform_Enumerator_MoveNext(OrvexEngine_Transform_Enumerator_o* self, const MethodInfo*) {
  const int32_t count = OrvexEngine_Transform_get_childCount(self->outer, nullptr);
  return ++self->currentIndex < count;
}
void OrvexEngine_Transform_Enumerator_Reset(OrvexEngine_Transform_Enumerator_o* self, const MethodInfo*) {
  self->currentIndex = -1;
}

// The remaining generic forms, shared by every class-type argument. A single result gets the typed
// cast; arrays and lists come from the game object's one search (typed array, recursive, include
// inactive, upwards), a list cleared and refilled by the engine.

namespace {

using ListOfT = System_Collections_Generic_List_1_System_Object_o;

TravikArray* SearchArray(OrvexEngine_GameObject_o* gameObject, const MethodInfo* method, bool recursive, bool includeInactive,
                         bool upwards) {
  return AsComponentArray(OrvexEngine_GameObject_GetComponentsInternal(gameObject, TypeArgument<System_Type_o>(method), true, recursive,
                                                                       includeInactive, upwards, nullptr, nullptr));
}

void SearchList(OrvexEngine_GameObject_o* gameObject, const MethodInfo* method, bool typed, bool recursive, bool includeInactive,
                bool upwards, ListOfT* results) {
  OrvexEngine_GameObject_GetComponentsInternal(gameObject, TypeArgument<System_Type_o>(method), typed, recursive, includeInactive, upwards,
                                               reinterpret_cast<TravikObject*>(results), nullptr);
}

}  // namespace

TravikObject* OrvexEngine_Component_GetComponentInChildren_OfT_System_Object(OrvexEngine_Component_o* self, bool includeInactive,
                                                                            const MethodInfo* method) {
  return TypedCast(OrvexEngine_GameObject_GetComponentInChildren(GameObjectOf(self), TypeArgument<System_Type_o>(method), includeInactive, nullptr),
                   TypeArgumentClass(method));
}
TravikObject* OrvexEngine_Component_GetComponentInChildren_ActiveOfT_System_Object(OrvexEngine_Component_o* self,
                                                                                  const MethodInfo* method) {
  return OrvexEngine_Component_GetComponentInChildren_OfT_System_Object(self, false, method);
}
TravikObject* OrvexEngine_Component_GetComponentInParent_OfT_System_Object(OrvexEngine_Component_o* self, const MethodInfo* method) {
  return TypedCast(OrvexEngine_GameObject_GetComponentInParent(GameObjectOf(self), TypeArgument<System_Type_o>(method), nullptr),
                   TypeArgumentClass(method));
}
TravikArray* OrvexEngine_Component_GetComponents_OfT_System_Object(OrvexEngine_Component_o* self, const MethodInfo* method) {
  return SearchArray(GameObjectOf(self), method, false, true, false);
}
void OrvexEngine_Component_GetComponents_ListOfT_System_Object(OrvexEngine_Component_o* self, ListOfT* results,
                                                               const MethodInfo* method) {
  OrvexEngine_Component_GetComponentsForListInternal(self, TypeArgument<System_Type_o>(method), reinterpret_cast<TravikObject*>(results), nullptr);
}
TravikArray* OrvexEngine_Component_GetComponentsInChildren_OfT_System_Object(OrvexEngine_Component_o* self, bool includeInactive,
                                                                            const MethodInfo* method) {
  return SearchArray(GameObjectOf(self), method, true, includeInactive, false);
}
TravikArray* OrvexEngine_Component_GetComponentsInChildren_ActiveOfT_System_Object(OrvexEngine_Component_o* self,
                                                                                  const MethodInfo* method) {
  return SearchArray(GameObjectOf(self), method, true, false, false);
}
void OrvexEngine_Component_GetComponentsInChildren_ListOfT_System_Object(OrvexEngine_Component_o* self, bool includeInactive,
                                                                        ListOfT* results, const MethodInfo* method) {
  SearchList(GameObjectOf(self), method, true, true, includeInactive, false, results);
}
void OrvexEngine_Component_GetComponentsInChildren_ActiveListOfT_System_Object(OrvexEngine_Component_o* self, ListOfT* results,
                                                                              const MethodInfo* method) {
  SearchList(GameObjectOf(self), method, true, true, false, false, results);
}
TravikArray* OrvexEngine_Component_GetComponentsInParent_OfT_System_Object(OrvexEngine_Component_o* self, bool includeInactive,
                                                                          const MethodInfo* method) {
  return SearchArray(GameObjectOf(self), method, true, includeInactive, true);
}
TravikArray* OrvexEngine_Component_GetComponentsInParent_ActiveOfT_System_Object(OrvexEngine_Component_o* self,
                                                                                const MethodInfo* method) {
  return SearchArray(GameObjectOf(self), method, true, false, true);
}
void OrvexEngine_Component_GetComponentsInParent_ListOfT_System_Object(OrvexEngine_Component_o* self, bool includeInactive,
                                                                      ListOfT* results, const MethodInfo* method) {
  SearchList(GameObjectOf(self), method, true, true, includeInactive, true, results);
}

TravikObject* OrvexEngine_GameObject_GetComponentInChildren_ActiveOfT_System_Object(OrvexEngine_GameObject_o* self,
                                                                                   const MethodInfo* method) {
  return OrvexEngine_GameObject_GetComponentInChildren_OfT_System_Object(self, false, method);
}
TravikArray* OrvexEngine_GameObject_GetComponentsInChildren_ActiveOfT_System_Object(OrvexEngine_GameObject_o* self,
                                                                                   const MethodInfo* method) {
  return SearchArray(self, method, true, false, false);
}
TravikArray* OrvexEngine_GameObject_GetComponentsInParent_OfT_System_Object(OrvexEngine_GameObject_o* self, bool includeInactive,
                                                                           const MethodInfo* method) {
  return SearchArray(self, method, true, includeInactive, true);
}
TravikArray* OrvexEngine_GameObject_GetComponentsInParent_ActiveOfT_System_Object(OrvexEngine_GameObject_o* self,
                                                                                 const MethodInfo* method) {
  return SearchArray(self, method, true, false, true);
}
void OrvexEngine_GameObject_GetComponents_ListOfT_System_Object(OrvexEngine_GameObject_o* self, ListOfT* results,
                                                                const MethodInfo* method) {
  SearchList(self, method, false, false, true, false, results);
}
void OrvexEngine_GameObject_GetComponentsInChildren_ListOfT_System_Object(OrvexEngine_GameObject_o* self, bool includeInactive,
                                                                         ListOfT* results, const MethodInfo* method) {
  SearchList(self, method, true, true, includeInactive, false, results);
}
void OrvexEngine_GameObject_GetComponentsInChildren_ActiveListOfT_System_Object(OrvexEngine_GameObject_o* self, ListOfT* results,
                                                                               const MethodInfo* method) {
  SearchList(self, method, true, true, false, false, results);
}
void OrvexEngine_GameObject_GetComponentsInParent_ListOfT_System_Object(OrvexEngine_GameObject_o* self, bool includeInactive,
                                                                       ListOfT* results, const MethodInfo* method) {
  SearchList(self, method, true, true, includeInactive, true, results);
}
