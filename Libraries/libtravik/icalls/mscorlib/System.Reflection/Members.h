#pragma once
// Reflection over fields, methods, properties and events: field reads and writes, method names, generic
// arguments and instantiation, base definitions and reflection invoke, and the info records the managed
// member classes fill themselves from.
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Reflection {

// The managed info records, field for field in the class library's declaration order.
struct MonoMethodInfoRecord {
  TravikObject* declaringType;
  TravikObject* returnType;
  int32_t attributes;
  int32_t implementationAttributes;
};

struct MonoPropertyInfoRecord {
  TravikObject* parentType;
  TravikString* name;
  TravikObject* getter;
  TravikObject* setter;
  int32_t attributes;
};

struct MonoEventInfoRecord {
  TravikObject* declaringType;
  TravikObject* reflectedType;
  TravikString* name;
  TravikObject* adder;
  TravikObject* remover;
  TravikObject* raiser;
  int32_t attributes;
  TravikArray* otherMethods;
};

// The parts MonoPropertyInfo::get_property_info fills, by the bits of its `which` argument.
enum PropertyInfoParts : int32_t {
  kPropertyAttributes = 1,
  kPropertyGetter = 2,
  kPropertySetter = 4,
  kPropertyReflectedType = 8,
  kPropertyDeclaringType = 16,
  kPropertyName = 32,
};

class FieldInfo {
 public:
  static TravikObject* internal_from_handle_type(intptr_t fieldHandle, intptr_t typeHandle);
  static TravikObject* GetUnmanagedMarshal(TravikObject*) { return nullptr; }
};

class MonoField {
 public:
  static TravikObject* GetParentType(TravikObject* self, bool declaring);
  static int32_t GetFieldOffset(TravikObject* self);
  static TravikObject* GetValueInternal(TravikObject* self, TravikObject* obj);
  // System.ArgumentException "value" when the value cannot be stored in the field's type.
  static void SetValueInternal(TravikObject* field, TravikObject* obj, TravikObject* value);
};

class MethodBase {
 public:
  static TravikObject* GetMethodFromHandleInternalType(intptr_t methodHandle, intptr_t typeHandle);
};

class MonoMethod {
 public:
  static TravikString* get_name(TravikObject* self);
  static bool get_IsGenericMethodDefinition(TravikObject* self);
  static bool get_IsGenericMethod(TravikObject* self);
  static TravikArray* GetGenericArguments(TravikObject* self);
  static TravikObject* GetDllImportAttribute(intptr_t methodHandle);
  static TravikObject* get_base_definition(TravikObject* self);
  // Null for a target of another class and for a wrong number of parameters; a managed exception of the
  // callee is raised again.
  static TravikObject* InternalInvoke(TravikObject* self, TravikObject* obj, TravikArray* params, TravikObject** exc);
  static TravikObject* MakeGenericMethod_impl(TravikObject* self, TravikArray* types);
};

class MonoMethodInfo {
 public:
  static void get_method_info(intptr_t methodHandle, MonoMethodInfoRecord* info);
  static TravikArray* get_parameter_info(intptr_t methodHandle, TravikObject* member);
};

class MonoPropertyInfo {
 public:
  static void get_property_info(TravikObject* property, MonoPropertyInfoRecord* info, int32_t which);
  [[noreturn]] static void GetTypeModifiers(TravikObject* property, bool optional);
};

class MonoEventInfo {
 public:
  static void get_event_info(TravikObject* event, MonoEventInfoRecord* info);
};

class MonoGenericMethod {
 public:
  [[noreturn]] static void get_ReflectedType(TravikObject* self);
};

class MonoGenericCMethod {
 public:
  [[noreturn]] static void get_ReflectedType(TravikObject* self);
};

}  // namespace Reflection
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
