// System.Type, System.MonoType and System.MonoCustomAttrs: type reflection over the runtime's records.
#include "icalls/mscorlib/System/Type.h"
#include "mscorlib.h"

using travik::icalls::mscorlib::System::MonoCustomAttrs;
using travik::icalls::mscorlib::System::MonoType;
using travik::icalls::mscorlib::System::Type;

namespace {

// Object pointers convert to void* implicitly, so this one helper serves the System_Type_o and
// System_MonoType_o parameters alike. The cast changes only the static type: the address stays the
// same, null stays null and the object's class is not checked, so the object header has to sit at
// the start of the struct.
TravikObject* O(void* object) { return static_cast<TravikObject*>(object); }
// The way back for results that are types. It is a plain reinterpretation, so a null from the
// native side reaches the caller as null, and a wrong object would go unnoticed here.
System_Type_o* T(TravikObject* type) { return reinterpret_cast<System_Type_o*>(type); }

}  // namespace

// The trailing MethodInfo is part of the calling signature but has no use in these bodies, so it
// stays unnamed.
int32_t System_Type_GetAttributeFlagsInternal(System_Type_o* self, const MethodInfo*) { return Type::GetAttributeFlagsInternal(O(self)); }
bool System_Type_get_IsGenericParameter(System_Type_o* self, const MethodInfo*) { return Type::get_IsGenericParameter(O(self)); }
bool System_Type_get_IsGenericType(System_Type_o* self, const MethodInfo*) { return Type::get_IsGenericType(O(self)); }
// Narrower than get_IsGenericType: List<> answers true to both, List<int> only to the other one.
bool System_Type_get_IsGenericTypeDefinition(System_Type_o* self, const MethodInfo*) {
  return Type::get_IsGenericTypeDefinition(O(self));
}
// A null other is not filtered out here; it goes on to the native comparison as null.
bool System_Type_EqualsInternal(System_Type_o* self, System_Type_o* other, const MethodInfo*) {
  return Type::EqualsInternal(O(self), O(other));
}
System_Type_o* System_Type_GetGenericTypeDefinition_impl(System_Type_o* self, const MethodInfo*) {
  return T(Type::GetGenericTypeDefinition_impl(O(self)));
}
// A static method: the unnamed first parameter fills the slot where instance methods have self,
// and the type to examine comes second. Taking the first one instead would compile, since O
// accepts any pointer.
int32_t System_Type_GetTypeCodeInternal(TravikObject*, System_Type_o* type, const MethodInfo*) {
  return Type::GetTypeCodeInternal(O(type));
}
// The handle is a raw integer rather than an object, so it goes through without O; only the result
// is an object.
System_Type_o* System_Type_internal_from_handle(TravikObject*, intptr_t handle, const MethodInfo*) {
  return T(Type::internal_from_handle(handle));
}
// The two bools sit side by side and would swap without a compile error, so keep throwOnError
// ahead of ignoreCase as the native call expects.
System_Type_o* System_Type_internal_from_name(TravikObject*, TravikString* name, bool throwOnError, bool ignoreCase,
                                              const MethodInfo*) {
  return T(Type::internal_from_name(name, throwOnError, ignoreCase));
}
bool System_Type_IsArrayImpl(TravikObject*, System_Type_o* type, const MethodInfo*) { return Type::IsArrayImpl(O(type)); }
// The obj argument already has the type the native call takes, so only self needs the cast.
bool System_Type_IsInstanceOfType(System_Type_o* self, TravikObject* obj, const MethodInfo*) {
  return Type::IsInstanceOfType(O(self), obj);
}
System_Type_o* System_Type_MakeGenericType(System_Type_o* self, TravikArray* typeArguments, const MethodInfo*) {
  return T(Type::MakeGenericType(O(self), typeArguments));
}
// The relation has a direction: object and string give different answers when exchanged. Both
// operands have the same static type, so the compiler cannot catch a swap of a and b.
bool System_Type_type_is_assignable_from(TravikObject*, System_Type_o* a, System_Type_o* b, const MethodInfo*) {
  return Type::type_is_assignable_from(O(a), O(b));
}
// The same care with operand order applies here; checkInterfaces is passed on for the native walk
// to interpret.
bool System_Type_type_is_subtype_of(TravikObject*, System_Type_o* a, System_Type_o* b, bool checkInterfaces,
                                    const MethodInfo*) {
  return Type::type_is_subtype_of(O(a), O(b), checkInterfaces);
}

// The result is an assembly, not a type, so T does not fit and the cast is spelled out. The same
// holds for the module, field and event results below.
System_Reflection_Assembly_o* System_MonoType_get_Assembly(System_MonoType_o* self, const MethodInfo*) {
  return reinterpret_cast<System_Reflection_Assembly_o*>(MonoType::get_Assembly(O(self)));
}
System_Reflection_Module_o* System_MonoType_get_Module(System_MonoType_o* self, const MethodInfo*) {
  return reinterpret_cast<System_Reflection_Module_o*>(MonoType::get_Module(O(self)));
}
TravikString* System_MonoType_get_Name(System_MonoType_o* self, const MethodInfo*) { return MonoType::get_Name(O(self)); }
TravikString* System_MonoType_get_Namespace(System_MonoType_o* self, const MethodInfo*) { return MonoType::get_Namespace(O(self)); }
System_Type_o* System_MonoType_get_BaseType(System_MonoType_o* self, const MethodInfo*) { return T(MonoType::get_BaseType(O(self))); }
System_Type_o* System_MonoType_get_DeclaringType(System_MonoType_o* self, const MethodInfo*) {
  return T(MonoType::get_DeclaringType(O(self)));
}
// Two adjacent bools again: full comes first, then assemblyQualified, and the native side alone
// decides how they combine.
TravikString* System_MonoType_getFullName(System_MonoType_o* self, bool full, bool assemblyQualified, const MethodInfo*) {
  return MonoType::getFullName(O(self), full, assemblyQualified);
}
// In .NET only arrays, pointers and by-ref types have an element type; a null result for other
// types passes through T unchanged.
System_Type_o* System_MonoType_GetElementType(System_MonoType_o* self, const MethodInfo*) {
  return T(MonoType::GetElementType(O(self)));
}
bool System_MonoType_IsByRefImpl(System_MonoType_o* self, const MethodInfo*) { return MonoType::IsByRefImpl(O(self)); }
bool System_MonoType_IsPointerImpl(System_MonoType_o* self, const MethodInfo*) { return MonoType::IsPointerImpl(O(self)); }
bool System_MonoType_IsPrimitiveImpl(System_MonoType_o* self, const MethodInfo*) { return MonoType::IsPrimitiveImpl(O(self)); }
TravikArray* System_MonoType_GetGenericArguments(System_MonoType_o* self, const MethodInfo*) {
  return MonoType::GetGenericArguments(O(self));
}
TravikArray* System_MonoType_GetInterfaces(System_MonoType_o* self, const MethodInfo*) { return MonoType::GetInterfaces(O(self)); }
// The flags are a bit mask handed on as a plain integer. reflectedType is a second type object
// beside self, so it needs O as well; passing self twice would compile just the same.
TravikArray* System_MonoType_GetConstructors_internal(System_MonoType_o* self, int32_t flags, System_Type_o* reflectedType,
                                                      const MethodInfo*) {
  return MonoType::GetConstructors_internal(O(self), flags, O(reflectedType));
}
TravikArray* System_MonoType_GetFields_internal(System_MonoType_o* self, int32_t flags, System_Type_o* reflectedType,
                                                const MethodInfo*) {
  return MonoType::GetFields_internal(O(self), flags, O(reflectedType));
}
// Returns one field object rather than an array, and takes no reflectedType, unlike
// GetFields_internal.
System_Reflection_FieldInfo_o* System_MonoType_GetField(System_MonoType_o* self, TravikString* name, int32_t flags,
                                                        const MethodInfo*) {
  return reinterpret_cast<System_Reflection_FieldInfo_o*>(MonoType::GetField(O(self), name, flags));
}
// Name, flags, ignoreCase and reflectedType keep this order in both by-name lookups, here and in
// GetPropertiesByName.
TravikArray* System_MonoType_GetMethodsByName(System_MonoType_o* self, TravikString* name, int32_t flags, bool ignoreCase,
                                              System_Type_o* reflectedType, const MethodInfo*) {
  return MonoType::GetMethodsByName(O(self), name, flags, ignoreCase, O(reflectedType));
}
TravikArray* System_MonoType_GetPropertiesByName(System_MonoType_o* self, TravikString* name, int32_t flags, bool ignoreCase,
                                                 System_Type_o* reflectedType, const MethodInfo*) {
  return MonoType::GetPropertiesByName(O(self), name, flags, ignoreCase, O(reflectedType));
}
System_Reflection_EventInfo_o* System_MonoType_GetEvent(System_MonoType_o* self, TravikString* name, int32_t flags,
                                                        const MethodInfo*) {
  return reinterpret_cast<System_Reflection_EventInfo_o*>(MonoType::GetEvent(O(self), name, flags));
}
TravikArray* System_MonoType_GetEvents_internal(System_MonoType_o* self, int32_t flags, System_Type_o* reflectedType,
                                                const MethodInfo*) {
  return MonoType::GetEvents_internal(O(self), flags, O(reflectedType));
}
// Unlike the constructor, field and event lists, this one has no reflectedType to pass on.
TravikArray* System_MonoType_GetNestedTypes(System_MonoType_o* self, int32_t flags, const MethodInfo*) {
  return MonoType::GetNestedTypes(O(self), flags);
}

// The provider stays a plain object because attributes can sit on members, parameters and
// assemblies as well as on types. Only attributeType is known to be a type and goes through O,
// which leaves a null as null.
TravikArray* System_MonoCustomAttrs_GetCustomAttributesInternal(TravikObject*, TravikObject* provider,
                                                                System_Type_o* attributeType, bool pseudoAttrs,
                                                                const MethodInfo*) {
  return MonoCustomAttrs::GetCustomAttributesInternal(provider, O(attributeType), pseudoAttrs);
}
// Answers yes or no, so no attribute array comes back to the caller, and there is no pseudoAttrs
// choice to make.
bool System_MonoCustomAttrs_IsDefinedInternal(TravikObject*, TravikObject* provider, System_Type_o* attributeType,
                                              const MethodInfo*) {
  return MonoCustomAttrs::IsDefinedInternal(provider, O(attributeType));
}
// Has no attributeType parameter, so the request cannot be narrowed to one attribute class here.
TravikArray* System_MonoCustomAttrs_GetCustomAttributesDataInternal(TravikObject*, TravikObject* provider, const MethodInfo*) {
  return MonoCustomAttrs::GetCustomAttributesDataInternal(provider);
}
