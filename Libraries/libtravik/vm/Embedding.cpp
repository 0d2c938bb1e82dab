// The embedding API: each entry forwards to one runtime operation, in the groups of TravikApi.h.
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "TravikApi.h"
#include "gc/GCHandle.h"
#include "gc/GarbageCollector.h"
#include "utils/Memory.h"
#include "vm/Array.h"
#include "vm/Assembly.h"
#include "vm/Class.h"
#include "vm/CoreClassTable.h"
#include "vm/Domain.h"
#include "vm/Exception.h"
#include "vm/Field.h"
#include "vm/Image.h"
#include "vm/InternalCalls.h"
#include "vm/Liveness.h"
#include "vm/MetadataCache.h"
#include "vm/Method.h"
#include "vm/Object.h"
#include "vm/Reflection.h"
#include "vm/Runtime.h"
#include "vm/String.h"
#include "vm/Thread.h"
#include "vm/Type.h"

using travik::vm::Class;
using travik::vm::Method;
using travik::vm::Runtime;

namespace {

int32_t g_StartupFlag = 0;

int32_t Bool(bool value) { return value ? 1 : 0; }

}  // namespace

extern "C" {

// Start-up, shutdown and settings.
void travik_set_data_dir(const char* path) { Runtime::SetDataDir(path); }
void travik_set_config_dir(const char* path) { Runtime::SetConfigDir(path); }
void travik_set_commandline_arguments(int argc, const char* const* argv, const char*) { Runtime::SetCommandLine(argc, argv); }

void travik_init(const char* domainName) {
  setlocale(LC_ALL, "");
  Runtime::Init(domainName, "v2.0.50727");
}

void travik_shutdown(const char*) { Runtime::Shutdown(); }
void travik_set_startup_flag(int32_t value) { g_StartupFlag = value; }
void travik_add_internal_call(const char* name, TravikMethodPointer function) {
  travik::vm::InternalCalls::Add(name, function);
}
void travik_free(void* memory) { travik::utils::Memory::Free(memory); }

// Domain, assemblies and images.
const TravikImage* travik_get_corlib() { return travik::vm::Image::GetCorlib(); }
void* travik_domain_get() { return travik::vm::Domain::GetCurrent(); }
const TravikAssemblyDefinition* travik_domain_assembly_open(void*, const char* name) {
  return travik::vm::Assembly::Load(name);
}
const TravikImage* travik_assembly_get_image(const TravikAssemblyDefinition* assembly) {
  return travik::vm::Assembly::GetImage(assembly);
}
uint32_t travik_image_get_classes(const TravikImage* image, TravikClass** classes, uint32_t capacity) {
  std::vector<TravikClass*> types;
  travik::vm::Image::GetTypes(image, false, &types);
  for (uint32_t i = 0; i < capacity && i < types.size(); ++i) classes[i] = types[i];
  return static_cast<uint32_t>(types.size());
}

// Classes.
TravikClass* travik_class_from_name(const TravikImage* image, const char* namespaceName, const char* name) {
  return Class::FromName(image, namespaceName, name);
}
TravikClass* travik_class_from_type(const TravikType* type) { return Class::FromType(type); }
TravikClass* travik_class_from_system_type(TravikObject* typeObject) { return Class::FromSystemType(typeObject); }
const TravikType* travik_class_get_type(TravikClass* klass) { return Class::GetType(klass); }
const TravikType* travik_class_get_element_type(TravikClass* klass) { return Class::GetElementType(klass); }
const char* travik_class_get_name(TravikClass* klass) { return Class::GetName(klass); }
const char* travik_class_get_namespace(TravikClass* klass) { return Class::GetNamespace(klass); }
TravikClass* travik_class_get_parent(TravikClass* klass) { return Class::GetParent(klass); }
TravikClass* travik_class_get_declaring_type(TravikClass* klass) { return Class::GetDeclaringType(klass); }
const TravikImage* travik_class_get_image(TravikClass* klass) { return Class::GetImage(klass); }
const char* travik_class_get_assemblyname(TravikClass* klass) { return Class::GetAssemblyName(klass); }
uint32_t travik_class_get_flags(TravikClass* klass) { return Class::GetFlags(klass); }
uint32_t travik_class_instance_size(TravikClass* klass) { return Class::GetInstanceSize(klass); }
int32_t travik_class_value_size(TravikClass* klass) { return Class::GetValueSize(klass); }
int32_t travik_class_is_generic(TravikClass* klass) { return Bool(Class::IsGeneric(klass)); }
int32_t travik_class_is_inflated(TravikClass* klass) { return Bool(Class::IsInflated(klass)); }
int32_t travik_class_is_valuetype(TravikClass* klass) { return Bool(Class::IsValueType(klass)); }
int32_t travik_class_is_abstract(TravikClass* klass) { return Bool(Class::IsAbstract(klass)); }
int32_t travik_class_is_interface(TravikClass* klass) { return Bool(Class::IsInterface(klass)); }
int32_t travik_class_is_enum(TravikClass* klass) { return Bool(Class::IsEnum(klass)); }
int32_t travik_class_is_subclass_of(TravikClass* klass, TravikClass* other, int32_t checkInterfaces) {
  return Bool(Class::IsSubclassOf(klass, other, checkInterfaces != 0));
}
int32_t travik_class_has_parent(TravikClass* klass, TravikClass* other) { return Bool(Class::HasParent(klass, other)); }
int32_t travik_class_has_attribute(TravikClass* klass, TravikClass* attributeClass) {
  return Bool(Class::HasAttribute(klass, attributeClass));
}
FieldInfo* travik_class_get_fields(TravikClass* klass, void** iterator) { return Class::GetFields(klass, iterator); }
const MethodInfo* travik_class_get_methods(TravikClass* klass, void** iterator) {
  return Class::GetMethods(klass, iterator);
}
FieldInfo* travik_class_get_field_from_name(TravikClass* klass, const char* name) {
  return Class::GetFieldFromName(klass, name);
}

// Arrays.
TravikClass* travik_array_class_get(TravikClass* elementClass, uint32_t rank) {
  return Class::GetArrayClass(elementClass, rank);
}
uint32_t travik_class_array_element_size(TravikClass* arrayClass) { return Class::GetArrayElementSize(arrayClass); }
TravikArray* travik_array_new(TravikClass* elementClass, int32_t length) {
  return travik::vm::Array::New(elementClass, length);
}
TravikArray* travik_array_new_of_class(TravikClass* arrayClass, int32_t length) {
  return travik::vm::Array::NewOfClass(arrayClass, length);
}
uint32_t travik_array_length(TravikArray* array) { return travik::vm::Array::GetLength(array); }

// Fields.
const char* travik_field_get_name(FieldInfo* field) { return travik::vm::Field::GetName(field); }
uint32_t travik_field_get_flags(FieldInfo* field) { return travik::vm::Field::GetFlags(field); }
TravikClass* travik_field_get_parent(FieldInfo* field) { return travik::vm::Field::GetParent(field); }
int32_t travik_field_get_offset(FieldInfo* field) { return travik::vm::Field::GetOffset(field); }
const TravikType* travik_field_get_type(FieldInfo* field) { return travik::vm::Field::GetType(field); }
int32_t travik_field_has_attribute(FieldInfo* field, TravikClass* attributeClass) {
  return Bool(travik::vm::Field::HasAttribute(field, attributeClass));
}
int32_t travik_field_get_attributes(FieldInfo* field, TravikObject* const** attributes) {
  const TravikCustomAttributesCache* cache = travik::vm::MetadataCache::GetCustomAttributesCache(field->customAttributeIndex);
  *attributes = cache != nullptr ? cache->attributes : nullptr;
  return cache != nullptr ? cache->count : 0;
}

// Methods.
const char* travik_method_get_name(const MethodInfo* method) { return Method::GetName(method); }
TravikClass* travik_method_get_class(const MethodInfo* method) { return Method::GetClass(method); }
const TravikType* travik_method_get_return_type(const MethodInfo* method) { return Method::GetReturnType(method); }
uint32_t travik_method_get_param_count(const MethodInfo* method) { return Method::GetParamCount(method); }
const TravikType* travik_method_get_param(const MethodInfo* method, uint32_t index) {
  return Method::GetParam(method, index);
}
int32_t travik_method_is_generic(const MethodInfo* method) { return Bool(Method::IsGeneric(method)); }
int32_t travik_method_is_inflated(const MethodInfo* method) { return Bool(Method::IsInflated(method)); }
int32_t travik_method_is_instance(const MethodInfo* method) { return Bool(Method::IsInstance(method)); }
int32_t travik_method_has_attribute(const MethodInfo* method, TravikClass* attributeClass) {
  return Bool(Method::HasAttribute(method, attributeClass));
}

// Types.
char* travik_type_get_name(const TravikType* type) {
  const std::string name = travik::vm::Type::GetName(type, travik::vm::Type::kNameFormatIL);
  char* text = static_cast<char*>(travik::utils::Memory::Malloc(name.size() + 1));
  memcpy(text, name.c_str(), name.size() + 1);
  return text;
}
int32_t travik_type_get_type(const TravikType* type) { return travik::vm::Type::GetElementKind(type); }
TravikClass* travik_type_get_class_or_element_class(const TravikType* type) {
  return travik::vm::Type::GetClassOrElementClass(type);
}
TravikObject* travik_type_get_object(const TravikType* type) { return travik::vm::Reflection::GetTypeObject(type); }

// Objects, values and strings.
TravikObject* travik_object_new(TravikClass* klass) {
  try {
    return travik::vm::Object::New(klass);
  } catch (const TravikExceptionWrapper&) {
    return nullptr;
  }
}
TravikClass* travik_object_get_class(TravikObject* object) { return travik::vm::Object::GetClass(object); }
const MethodInfo* travik_object_get_virtual_method(TravikObject* object, const MethodInfo* method) {
  return travik::vm::Object::GetVirtualMethod(object, method);
}
void* travik_object_unbox(TravikObject* object) { return travik::vm::Object::Unbox(object); }
TravikObject* travik_value_box(TravikClass* klass, void* value) { return travik::vm::Object::Box(klass, value); }
TravikString* travik_string_new(const char* text) { return travik::vm::String::New(text); }
TravikString* travik_string_new_utf8(const char* text) { return travik::vm::String::NewUtf8(text); }
TravikString* travik_string_new_len(const char* bytes, uint32_t length) { return travik::vm::String::NewLen(bytes, length); }
char16_t* travik_string_chars(TravikString* string) { return travik::vm::String::GetChars(string); }
int32_t travik_string_length(TravikString* string) { return travik::vm::String::GetLength(string); }

// Invocation. The generated invokers take a value type's instance as the address of the value, which
// is what the caller hands in, so it passes through unchanged.
TravikObject* travik_runtime_invoke(const MethodInfo* method, void* instance, void** args, TravikException** exception) {
  return Runtime::Invoke(method, instance, args, exception);
}
TravikObject* travik_runtime_invoke_array(const MethodInfo* method, void* instance, TravikObject** args, int count,
                                          TravikException** exception) {
  return Runtime::InvokeArray(method, instance, args, count, exception);
}
void travik_runtime_object_init(TravikObject* object) { Runtime::ObjectInit(object); }
void travik_runtime_object_init_exception(TravikObject* object, TravikException** exception) {
  Runtime::ObjectInitException(object, exception);
}

// Exceptions.
TravikException* travik_exception_from_name_msg(const TravikImage* image, const char* namespaceName, const char* name,
                                                const char* message) {
  return travik::vm::Exception::FromNameMsg(image, namespaceName, name, message);
}
void travik_raise_exception(TravikException* exception) { travik::vm::Exception::Raise(exception); }
void travik_unhandled_exception(TravikException* exception) { Runtime::UnhandledException(exception); }

// Threads.
TravikThread* travik_thread_current() { return travik::vm::Thread::Current(); }
TravikThread* travik_thread_attach(void* domain) {
  return travik::vm::Thread::Attach(static_cast<travik::vm::TravikDomain*>(domain));
}
void travik_thread_detach(TravikThread* thread) { travik::vm::Thread::Detach(thread); }

// The collector and GC handles.
void travik_gc_collect() { travik::gc::GarbageCollector::Collect(); }
uint64_t travik_gc_get_allocated_bytes() { return travik::gc::GarbageCollector::GetAllocatedBytes(); }
uint32_t travik_gchandle_new(TravikObject* object, int32_t pinned) { return travik::gc::GCHandle::New(object, pinned != 0); }
TravikObject* travik_gchandle_get_target(uint32_t handle) { return travik::gc::GCHandle::GetTarget(handle); }
void travik_gchandle_free(uint32_t handle) { travik::gc::GCHandle::Free(handle); }

// The liveness walk.
travik::vm::LivenessState* travik_liveness_begin(TravikClass* filter, int32_t capacity,
                                                 void (*report)(TravikObject** objects, int32_t count, void* userData),
                                                 void* userData, void (*worldStarted)(), void (*worldStopping)()) {
  return travik::vm::Liveness::Begin(filter, capacity, report, userData, worldStarted, worldStopping);
}
void travik_liveness_end(travik::vm::LivenessState* state) { travik::vm::Liveness::End(state); }
void travik_liveness_from_root(TravikObject* root, travik::vm::LivenessState* state) {
  travik::vm::Liveness::FromRoot(root, state);
}
void travik_liveness_from_statics(travik::vm::LivenessState* state) { travik::vm::Liveness::FromStatics(state); }
}
