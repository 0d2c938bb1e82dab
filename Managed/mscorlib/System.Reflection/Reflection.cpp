// System.Reflection below the type level: assemblies and modules, fields, methods, properties and events.
#include <cstddef>

#include "icalls/mscorlib/System.Reflection/Assembly.h"
#include "icalls/mscorlib/System.Reflection/Members.h"
#include "mscorlib.h"

namespace reflection = travik::icalls::mscorlib::System::Reflection;

namespace {

TravikObject* O(void* object) { return static_cast<TravikObject*>(object); }
template <typename To>
To* As(TravikObject* object) {
  return reinterpret_cast<To*>(object);
}

// The runtime writes the info records through its own views of them.
#define TRAVIK_SAME_FIELD(Native, Mirror, nativeField, mirrorField) \
  static_assert(offsetof(Native, nativeField) == offsetof(Mirror, mirrorField), #Mirror "::" #mirrorField)
static_assert(sizeof(reflection::MonoMethodInfoRecord) == sizeof(System_Reflection_MonoMethodInfo_t), "MonoMethodInfo");
TRAVIK_SAME_FIELD(reflection::MonoMethodInfoRecord, System_Reflection_MonoMethodInfo_t, implementationAttributes,
                  implementationAttributes);
static_assert(sizeof(reflection::MonoPropertyInfoRecord) == sizeof(System_Reflection_MonoPropertyInfo_t), "MonoPropertyInfo");
TRAVIK_SAME_FIELD(reflection::MonoPropertyInfoRecord, System_Reflection_MonoPropertyInfo_t, setter, setter);
TRAVIK_SAME_FIELD(reflection::MonoPropertyInfoRecord, System_Reflection_MonoPropertyInfo_t, attributes, attributes);
static_assert(sizeof(reflection::MonoEventInfoRecord) == sizeof(System_Reflection_MonoEventInfo_t), "MonoEventInfo");
TRAVIK_SAME_FIELD(reflection::MonoEventInfoRecord, System_Reflection_MonoEventInfo_t, raiser, raiser);
TRAVIK_SAME_FIELD(reflection::MonoEventInfoRecord, System_Reflection_MonoEventInfo_t, otherMethods, otherMethods);
#undef TRAVIK_SAME_FIELD

}  // namespace

TravikString* System_Reflection_Assembly_get_fullname(System_Reflection_Assembly_o* self, const MethodInfo*) {
  return reflection::Assembly::get_fullname(O(self));
}
TravikString* System_Reflection_Assembly_get_location(System_Reflection_Assembly_o* self, const MethodInfo*) {
  return reflection::Assembly::get_location(O(self));
}
TravikString* System_Reflection_Assembly_get_code_base(System_Reflection_Assembly_o* self, const MethodInfo*) {
  return reflection::Assembly::get_code_base(O(self));
}
bool System_Reflection_Assembly_get_global_assembly_cache(System_Reflection_Assembly_o* self, const MethodInfo*) {
  return reflection::Assembly::get_global_assembly_cache(O(self));
}
System_Reflection_Assembly_o* System_Reflection_Assembly_GetExecutingAssembly(TravikObject*, const MethodInfo*) {
  return As<System_Reflection_Assembly_o>(reflection::Assembly::GetExecutingAssembly());
}
void System_Reflection_Assembly_FillName(TravikObject*, System_Reflection_Assembly_o* assembly,
                                         System_Reflection_AssemblyName_o* aname, const MethodInfo*) {
  reflection::Assembly::FillName(O(assembly), O(aname));
}
TravikArray* System_Reflection_Assembly_GetTypes(System_Reflection_Assembly_o* self, bool exportedOnly, const MethodInfo*) {
  return reflection::Assembly::GetTypes(O(self), exportedOnly);
}
System_Type_o* System_Reflection_Assembly_InternalGetType(System_Reflection_Assembly_o* self, System_Reflection_Module_o* module,
                                                          TravikString* name, bool throwOnError, bool ignoreCase,
                                                          const MethodInfo*) {
  return As<System_Type_o>(reflection::Assembly::InternalGetType(O(self), O(module), name, throwOnError, ignoreCase));
}
bool System_Reflection_Assembly_GetManifestResourceInfoInternal(System_Reflection_Assembly_o* self, TravikString* name,
                                                                System_Reflection_ManifestResourceInfo_o* info,
                                                                const MethodInfo*) {
  return reflection::Assembly::GetManifestResourceInfoInternal(O(self), name, O(info));
}
intptr_t System_Reflection_Assembly_GetManifestResourceInternal(System_Reflection_Assembly_o* self, TravikString* name,
                                                                int32_t* size, System_Reflection_Module_o** module,
                                                                const MethodInfo*) {
  return reflection::Assembly::GetManifestResourceInternal(O(self), name, size, reinterpret_cast<TravikObject**>(module));
}
TravikArray* System_Reflection_Module_InternalGetTypes(System_Reflection_Module_o* self, const MethodInfo*) {
  return reflection::Module::InternalGetTypes(O(self));
}

void System_Reflection_CustomAttributeData_ctor(System_Reflection_CustomAttributeData_o* self,
                                                System_Reflection_ConstructorInfo_o* constructor, TravikObject* arguments,
                                                TravikObject* namedArguments, const MethodInfo*) {
  self->constructor = constructor;
  self->arguments = arguments;
  self->namedArguments = namedArguments;
}

System_Reflection_FieldInfo_o* System_Reflection_FieldInfo_internal_from_handle_type(TravikObject*, intptr_t fieldHandle,
                                                                                     intptr_t typeHandle, const MethodInfo*) {
  return As<System_Reflection_FieldInfo_o>(reflection::FieldInfo::internal_from_handle_type(fieldHandle, typeHandle));
}
TravikObject* System_Reflection_FieldInfo_GetUnmanagedMarshal(System_Reflection_FieldInfo_o* self, const MethodInfo*) {
  return reflection::FieldInfo::GetUnmanagedMarshal(O(self));
}
System_Type_o* System_Reflection_MonoField_GetParentType(System_Reflection_MonoField_o* self, bool declaring, const MethodInfo*) {
  return As<System_Type_o>(reflection::MonoField::GetParentType(O(self), declaring));
}
int32_t System_Reflection_MonoField_GetFieldOffset(System_Reflection_MonoField_o* self, const MethodInfo*) {
  return reflection::MonoField::GetFieldOffset(O(self));
}
TravikObject* System_Reflection_MonoField_GetValueInternal(System_Reflection_MonoField_o* self, TravikObject* obj,
                                                           const MethodInfo*) {
  return reflection::MonoField::GetValueInternal(O(self), obj);
}
void System_Reflection_MonoField_SetValueInternal(TravikObject*, System_Reflection_FieldInfo_o* field, TravikObject* obj,
                                                  TravikObject* value, const MethodInfo*) {
  reflection::MonoField::SetValueInternal(O(field), obj, value);
}

System_Reflection_MethodBase_o* System_Reflection_MethodBase_GetMethodFromHandleInternalType(TravikObject*, intptr_t methodHandle,
                                                                                             intptr_t typeHandle,
                                                                                             const MethodInfo*) {
  return As<System_Reflection_MethodBase_o>(reflection::MethodBase::GetMethodFromHandleInternalType(methodHandle, typeHandle));
}
TravikString* System_Reflection_MonoMethod_get_name(TravikObject*, System_Reflection_MethodBase_o* method, const MethodInfo*) {
  return reflection::MonoMethod::get_name(O(method));
}
bool System_Reflection_MonoMethod_get_IsGenericMethodDefinition(System_Reflection_MonoMethod_o* self, const MethodInfo*) {
  return reflection::MonoMethod::get_IsGenericMethodDefinition(O(self));
}
bool System_Reflection_MonoMethod_get_IsGenericMethod(System_Reflection_MonoMethod_o* self, const MethodInfo*) {
  return reflection::MonoMethod::get_IsGenericMethod(O(self));
}
TravikArray* System_Reflection_MonoMethod_GetGenericArguments(System_Reflection_MonoMethod_o* self, const MethodInfo*) {
  return reflection::MonoMethod::GetGenericArguments(O(self));
}
System_Runtime_InteropServices_DllImportAttribute_o* System_Reflection_MonoMethod_GetDllImportAttribute(TravikObject*,
                                                                                                       intptr_t methodHandle,
                                                                                                       const MethodInfo*) {
  return As<System_Runtime_InteropServices_DllImportAttribute_o>(reflection::MonoMethod::GetDllImportAttribute(methodHandle));
}
System_Reflection_MonoMethod_o* System_Reflection_MonoMethod_get_base_definition(TravikObject*, System_Reflection_MonoMethod_o* method,
                                                                                 const MethodInfo*) {
  return As<System_Reflection_MonoMethod_o>(reflection::MonoMethod::get_base_definition(O(method)));
}
TravikObject* System_Reflection_MonoMethod_InternalInvoke(System_Reflection_MonoMethod_o* self, TravikObject* obj,
                                                          TravikArray* params, System_Exception_o** exc, const MethodInfo*) {
  return reflection::MonoMethod::InternalInvoke(O(self), obj, params, reinterpret_cast<TravikObject**>(exc));
}
System_Reflection_MethodInfo_o* System_Reflection_MonoMethod_MakeGenericMethod_impl(System_Reflection_MonoMethod_o* self,
                                                                                     TravikArray* types, const MethodInfo*) {
  return As<System_Reflection_MethodInfo_o>(reflection::MonoMethod::MakeGenericMethod_impl(O(self), types));
}
System_Type_o* System_Reflection_MonoGenericMethod_get_ReflectedType(System_Reflection_MonoGenericMethod_o* self,
                                                                     const MethodInfo*) {
  reflection::MonoGenericMethod::get_ReflectedType(O(self));
}
System_Type_o* System_Reflection_MonoGenericCMethod_get_ReflectedType(System_Reflection_MonoGenericCMethod_o* self,
                                                                      const MethodInfo*) {
  reflection::MonoGenericCMethod::get_ReflectedType(O(self));
}

void System_Reflection_MonoMethodInfo_get_method_info(TravikObject*, intptr_t method, System_Reflection_MonoMethodInfo_t* info,
                                                      const MethodInfo*) {
  reflection::MonoMethodInfo::get_method_info(method, reinterpret_cast<reflection::MonoMethodInfoRecord*>(info));
}
TravikArray* System_Reflection_MonoMethodInfo_get_parameter_info(TravikObject*, intptr_t method, System_MemberInfo_o* member,
                                                                 const MethodInfo*) {
  return reflection::MonoMethodInfo::get_parameter_info(method, O(member));
}
void System_Reflection_MonoPropertyInfo_get_property_info(TravikObject*, System_Reflection_MonoProperty_o* property,
                                                          System_Reflection_MonoPropertyInfo_t* info, int32_t which,
                                                          const MethodInfo*) {
  reflection::MonoPropertyInfo::get_property_info(O(property), reinterpret_cast<reflection::MonoPropertyInfoRecord*>(info), which);
}
TravikArray* System_Reflection_MonoPropertyInfo_GetTypeModifiers(TravikObject*, System_Reflection_MonoProperty_o* property,
                                                                 bool optional, const MethodInfo*) {
  reflection::MonoPropertyInfo::GetTypeModifiers(O(property), optional);
}
void System_Reflection_MonoEventInfo_get_event_info(TravikObject*, System_Reflection_MonoEvent_o* event,
                                                    System_Reflection_MonoEventInfo_t* info, const MethodInfo*) {
  reflection::MonoEventInfo::get_event_info(O(event), reinterpret_cast<reflection::MonoEventInfoRecord*>(info));
}
