// OrvexEngine.Object: the handle of a native engine object. A handle whose native object is gone (its
// cached pointer zeroed by the engine) compares equal to null and tests false.
#include "OrvexEngine.h"
#include "ValueHelpers.h"
#include "mscorlib.h"
#include "vm/Exception.h"

using namespace orvex_engine;

// A handle made by script code stays unbound (ID 0, no native object) until the engine binds it.
void OrvexEngine_Object_ctor(OrvexEngine_Object_o* self, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}

void OrvexEngine_Object_Destroy_NoDelay(TravikObject*, OrvexEngine_Object_o* obj, const MethodInfo*) {
  OrvexEngine_Object_Destroy(nullptr, obj, 0.0f, nullptr);
}
void OrvexEngine_Object_DestroyImmediate_NoAssets(TravikObject*, OrvexEngine_Object_o* obj, const MethodInfo*) {
  OrvexEngine_Object_DestroyImmediate(nullptr, obj, false, nullptr);
}
void OrvexEngine_Object_DestroyObject_NoDelay(TravikObject*, OrvexEngine_Object_o* obj, const MethodInfo*) {
  OrvexEngine_Object_DestroyObject(nullptr, obj, 0.0f, nullptr);
}

bool OrvexEngine_Object_Equals(OrvexEngine_Object_o* self, TravikObject* o, const MethodInfo*) {
  OrvexEngine_Object_Equals_ResolveUsages();
  // Anything that is not an engine object counts as null.
  auto* other = IsInstanceOf(o, OrvexEngine_Object_Equals_use_objectClass) ? reinterpret_cast<OrvexEngine_Object_o*>(o) : nullptr;
  return OrvexEngine_Object_CompareObjects(nullptr, self, other, nullptr);
}
int32_t OrvexEngine_Object_GetHashCode(OrvexEngine_Object_o* self, const MethodInfo*) { return self->m_InstanceID; }

bool OrvexEngine_Object_CompareObjects(TravikObject*, OrvexEngine_Object_o* lhs, OrvexEngine_Object_o* rhs, const MethodInfo*) {
  const bool lhsNull = lhs == nullptr, rhsNull = rhs == nullptr;
  if (lhsNull && rhsNull) return true;
  if (rhsNull) return !OrvexEngine_Object_HasNativeObject(nullptr, lhs, nullptr);
  if (lhsNull) return !OrvexEngine_Object_HasNativeObject(nullptr, rhs, nullptr);
  // Liveness plays no part between two handles.
  return lhs->m_InstanceID == rhs->m_InstanceID;
}
bool OrvexEngine_Object_HasNativeObject(TravikObject*, OrvexEngine_Object_o* o, const MethodInfo*) {
  if (o == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return o->m_CachedPtr != 0;
}
int32_t OrvexEngine_Object_GetInstanceID(OrvexEngine_Object_o* self, const MethodInfo*) { return self->m_InstanceID; }
intptr_t OrvexEngine_Object_GetCachedPointer(OrvexEngine_Object_o* self, const MethodInfo*) { return self->m_CachedPtr; }

// A plain null test, not the engine comparison: a destroyed handle passes and fails in the native call.
void OrvexEngine_Object_CheckNullArgument(TravikObject*, TravikObject* arg, TravikString* message, const MethodInfo*) {
  if (arg != nullptr) return;
  TravikException* exception = travik::vm::Exception::Get("System", "ArgumentException", nullptr);
  exception->message = message;
  travik::vm::Exception::Raise(exception);
}

OrvexEngine_Object_o* OrvexEngine_Object_FindObjectOfType(TravikObject*, System_Type_o* type, const MethodInfo*) {
  TravikArray* found = OrvexEngine_Object_FindObjectsOfType(nullptr, type, nullptr);
  if (found == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (found->length == 0) return nullptr;
  return static_cast<OrvexEngine_Object_o**>(TravikArrayElements(found))[0];
}

bool OrvexEngine_Object_op_Implicit(TravikObject*, OrvexEngine_Object_o* exists, const MethodInfo*) {
  return exists != nullptr && exists->m_CachedPtr != 0;
}
bool OrvexEngine_Object_op_Equality(TravikObject*, OrvexEngine_Object_o* x, OrvexEngine_Object_o* y, const MethodInfo*) {
  return OrvexEngine_Object_CompareObjects(nullptr, x, y, nullptr);
}
bool OrvexEngine_Object_op_Inequality(TravikObject*, OrvexEngine_Object_o* x, OrvexEngine_Object_o* y, const MethodInfo*) {
  return !OrvexEngine_Object_CompareObjects(nullptr, x, y, nullptr);
}

// Cloning: a plain null test first (a destroyed handle passes it and the native call refuses it).

OrvexEngine_Object_o* OrvexEngine_Object_Internal_InstantiateSingle(TravikObject*, OrvexEngine_Object_o* data,
                                                                    OrvexEngine_Vector3_t pos, OrvexEngine_Quaternion_t rot,
                                                                    const MethodInfo*) {
  return OrvexEngine_Object_INTERNAL_CALL_Internal_InstantiateSingle(nullptr, data, &pos, &rot, nullptr);
}
OrvexEngine_Object_o* OrvexEngine_Object_Instantiate(TravikObject*, OrvexEngine_Object_o* original,
                                                     OrvexEngine_Vector3_t position, OrvexEngine_Quaternion_t rotation,
                                                     const MethodInfo*) {
  OrvexEngine_Object_Instantiate_ResolveUsages();
  OrvexEngine_Object_CheckNullArgument(nullptr, original, OrvexEngine_Object_Instantiate_use_nullMessage, nullptr);
  return OrvexEngine_Object_Internal_InstantiateSingle(nullptr, original, position, rotation, nullptr);
}
OrvexEngine_Object_o* OrvexEngine_Object_Instantiate_Clone(TravikObject*, OrvexEngine_Object_o* original, const MethodInfo*) {
  OrvexEngine_Object_Instantiate_Clone_ResolveUsages();
  OrvexEngine_Object_CheckNullArgument(nullptr, original, OrvexEngine_Object_Instantiate_Clone_use_nullMessage, nullptr);
  return OrvexEngine_Object_Internal_CloneSingle(nullptr, original, nullptr);
}
