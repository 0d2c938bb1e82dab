#pragma once
// Reflection over types: names, relations, type codes and the member lists of System.Type and
// System.MonoType filtered by binding flags, and the custom-attribute queries of System.MonoCustomAttrs.
// The objects handed out are the runtime's cached reflection objects; these calls only choose the records.
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

// System.Reflection.BindingFlags as the member lists test them.
enum BindingFlagBits : int32_t {
  kBindingIgnoreCase = 1,
  kBindingDeclaredOnly = 2,
  kBindingInstance = 4,
  kBindingStatic = 8,
  kBindingPublic = 16,
  kBindingNonPublic = 32,
  kBindingFlattenHierarchy = 64,
};

class MonoType {
 public:
  static TravikObject* get_Assembly(TravikObject* self);
  static TravikObject* get_Module(TravikObject* self);
  // "Name&" for a by-reference type.
  static TravikString* get_Name(TravikObject* self);
  // The outermost enclosing class's namespace; null when it is empty.
  static TravikString* get_Namespace(TravikObject* self);
  static TravikString* getFullName(TravikObject* self, bool full, bool assemblyQualified);
  static TravikObject* get_BaseType(TravikObject* self);
  static TravikObject* get_DeclaringType(TravikObject* self);
  static TravikObject* GetElementType(TravikObject* self);
  static bool IsByRefImpl(TravikObject* self);
  static bool IsPointerImpl(TravikObject* self);
  static bool IsPrimitiveImpl(TravikObject* self);
  static TravikArray* GetGenericArguments(TravikObject* self);
  static TravikArray* GetInterfaces(TravikObject* self);

  // Member lists: every member object is made with the class of `self` as its reflected class, so the
  // reflectedType arguments are not read.
  static TravikArray* GetConstructors_internal(TravikObject* self, int32_t flags, TravikObject* reflectedType);
  static TravikArray* GetFields_internal(TravikObject* self, int32_t flags, TravikObject* reflectedType);
  static TravikObject* GetField(TravikObject* self, TravikString* name, int32_t flags);
  // A null name matches every method; an override hides the methods it overrides.
  static TravikArray* GetMethodsByName(TravikObject* self, TravikString* name, int32_t flags, bool ignoreCase,
                                       TravikObject* reflectedType);
  static TravikArray* GetPropertiesByName(TravikObject* self, TravikString* name, int32_t flags, bool ignoreCase,
                                          TravikObject* reflectedType);
  static TravikObject* GetEvent(TravikObject* self, TravikString* name, int32_t flags);
  static TravikArray* GetEvents_internal(TravikObject* self, int32_t flags, TravikObject* reflectedType);
  static TravikArray* GetNestedTypes(TravikObject* self, int32_t flags);
};

class Type {
 public:
  static int32_t GetAttributeFlagsInternal(TravikObject* self);
  static bool get_IsGenericParameter(TravikObject* self);
  static bool EqualsInternal(TravikObject* self, TravikObject* other);
  static bool get_IsGenericType(TravikObject* self);
  static bool get_IsGenericTypeDefinition(TravikObject* self);
  static TravikObject* GetGenericTypeDefinition_impl(TravikObject* self);
  // A System.TypeCode value.
  static int32_t GetTypeCodeInternal(TravikObject* type);
  static TravikObject* internal_from_handle(intptr_t handle);
  // System.ArgumentException "Invalid type name" for a name that does not parse, System.TypeLoadException
  // for one that names nothing; both only with throwOnError, else null.
  static TravikObject* internal_from_name(TravikString* name, bool throwOnError, bool ignoreCase);
  static bool IsArrayImpl(TravikObject* type);
  static bool IsInstanceOfType(TravikObject* self, TravikObject* obj);
  // System.NotSupportedException naming the definition and the arguments when no instance can be made.
  static TravikObject* MakeGenericType(TravikObject* self, TravikArray* typeArguments);
  static bool type_is_assignable_from(TravikObject* a, TravikObject* b);
  static bool type_is_subtype_of(TravikObject* a, TravikObject* b, bool checkInterfaces);
};

class MonoCustomAttrs {
 public:
  // attributeType null: all attribute objects in stored order; otherwise those its class accepts.
  static TravikArray* GetCustomAttributesInternal(TravikObject* provider, TravikObject* attributeType, bool pseudoAttrs);
  static bool IsDefinedInternal(TravikObject* provider, TravikObject* attributeType);
  // One System.Reflection.CustomAttributeData per attribute object, naming the attribute class's
  // parameterless constructor; constructor arguments are not reported.
  static TravikArray* GetCustomAttributesDataInternal(TravikObject* provider);
};

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
