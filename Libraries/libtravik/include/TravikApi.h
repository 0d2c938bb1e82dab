#pragma once
// The runtime as the engine embeds it: flat functions, each forwarding to one runtime operation, and the
// engine's only door into the runtime. Records (class, method, field, type, image, assembly, domain,
// thread) are the runtime's own; texts are NUL-terminated UTF-8; booleans are 32-bit 0 or 1.
//
// Managed exceptions: travik_object_new turns one into a null result; the invoke and object-constructor
// entries hand it back through their exception slot; every other entry lets it propagate as
// TravikExceptionWrapper. The entries add no checks of their own: a null record where the operation
// needs one is the caller's error.
//
// The entries stand in groups by area; a later area adds its group at the end.
#include <cstdint>

#include "TravikApiThreading.h"
#include "TravikRecords.h"

struct TravikAssemblyDefinition;

namespace travik {
namespace vm {
struct LivenessState;
}  // namespace vm
}  // namespace travik

extern "C" {

// Start-up, shutdown and settings.
void travik_set_data_dir(const char* path);
void travik_set_config_dir(const char* path);
void travik_set_commandline_arguments(int argc, const char* const* argv, const char* baseFolder);
// Sets the process locale from the environment, then starts the runtime with the root domain named
// `domainName`; a missing or damaged metadata file or core library ends the process with a message on
// the standard error.
void travik_init(const char* domainName);
void travik_shutdown(const char* unused);
// Kept for the embedder; the runtime does not read it.
void travik_set_startup_flag(int32_t value);
void travik_add_internal_call(const char* name, TravikMethodPointer function);
// Memory the runtime handed out (travik_type_get_name's text).
void travik_free(void* memory);

// Domain, assemblies and images.
const TravikImage* travik_get_corlib();
void* travik_domain_get();
// The domain is ignored: there is one.
const TravikAssemblyDefinition* travik_domain_assembly_open(void* domain, const char* name);
const TravikImage* travik_assembly_get_image(const TravikAssemblyDefinition* assembly);
// The classes the image defines, in definition order, nested ones included: the first `capacity` go to
// `classes`; returns how many there are.
uint32_t travik_image_get_classes(const TravikImage* image, TravikClass** classes, uint32_t capacity);

// Classes.
TravikClass* travik_class_from_name(const TravikImage* image, const char* namespaceName, const char* name);
TravikClass* travik_class_from_type(const TravikType* type);
TravikClass* travik_class_from_system_type(TravikObject* typeObject);
const TravikType* travik_class_get_type(TravikClass* klass);
const TravikType* travik_class_get_element_type(TravikClass* klass);
const char* travik_class_get_name(TravikClass* klass);
const char* travik_class_get_namespace(TravikClass* klass);
TravikClass* travik_class_get_parent(TravikClass* klass);
TravikClass* travik_class_get_declaring_type(TravikClass* klass);
const TravikImage* travik_class_get_image(TravikClass* klass);
const char* travik_class_get_assemblyname(TravikClass* klass);
uint32_t travik_class_get_flags(TravikClass* klass);
uint32_t travik_class_instance_size(TravikClass* klass);
int32_t travik_class_value_size(TravikClass* klass);
int32_t travik_class_is_generic(TravikClass* klass);
int32_t travik_class_is_inflated(TravikClass* klass);
int32_t travik_class_is_valuetype(TravikClass* klass);
int32_t travik_class_is_abstract(TravikClass* klass);
int32_t travik_class_is_interface(TravikClass* klass);
int32_t travik_class_is_enum(TravikClass* klass);
int32_t travik_class_is_subclass_of(TravikClass* klass, TravikClass* other, int32_t checkInterfaces);
int32_t travik_class_has_parent(TravikClass* klass, TravikClass* other);
int32_t travik_class_has_attribute(TravikClass* klass, TravikClass* attributeClass);
// Enumerators: `iterator` starts null; each call gives the next member, null past the last.
FieldInfo* travik_class_get_fields(TravikClass* klass, void** iterator);
const MethodInfo* travik_class_get_methods(TravikClass* klass, void** iterator);
FieldInfo* travik_class_get_field_from_name(TravikClass* klass, const char* name);

// Arrays.
TravikClass* travik_array_class_get(TravikClass* elementClass, uint32_t rank);
uint32_t travik_class_array_element_size(TravikClass* arrayClass);
TravikArray* travik_array_new(TravikClass* elementClass, int32_t length);
TravikArray* travik_array_new_of_class(TravikClass* arrayClass, int32_t length);
uint32_t travik_array_length(TravikArray* array);

// Fields.
const char* travik_field_get_name(FieldInfo* field);
uint32_t travik_field_get_flags(FieldInfo* field);
TravikClass* travik_field_get_parent(FieldInfo* field);
int32_t travik_field_get_offset(FieldInfo* field);
const TravikType* travik_field_get_type(FieldInfo* field);
int32_t travik_field_has_attribute(FieldInfo* field, TravikClass* attributeClass);
// The field's custom-attribute objects (made once, kept by the runtime); their number, 0 for none.
int32_t travik_field_get_attributes(FieldInfo* field, TravikObject* const** attributes);

// Methods.
const char* travik_method_get_name(const MethodInfo* method);
TravikClass* travik_method_get_class(const MethodInfo* method);
const TravikType* travik_method_get_return_type(const MethodInfo* method);
uint32_t travik_method_get_param_count(const MethodInfo* method);
// Null when the index is not below the parameter count.
const TravikType* travik_method_get_param(const MethodInfo* method, uint32_t index);
int32_t travik_method_is_generic(const MethodInfo* method);
int32_t travik_method_is_inflated(const MethodInfo* method);
int32_t travik_method_is_instance(const MethodInfo* method);
int32_t travik_method_has_attribute(const MethodInfo* method, TravikClass* attributeClass);

// Types.
// The IL-format name in memory from the runtime's allocator; free it with travik_free.
char* travik_type_get_name(const TravikType* type);
int32_t travik_type_get_type(const TravikType* type);
TravikClass* travik_type_get_class_or_element_class(const TravikType* type);
// The one System.Type object of the type.
TravikObject* travik_type_get_object(const TravikType* type);

// Objects, values and strings.
// Null when allocating or the class's static constructor raised.
TravikObject* travik_object_new(TravikClass* klass);
TravikClass* travik_object_get_class(TravikObject* object);
const MethodInfo* travik_object_get_virtual_method(TravikObject* object, const MethodInfo* method);
void* travik_object_unbox(TravikObject* object);
TravikObject* travik_value_box(TravikClass* klass, void* value);
TravikString* travik_string_new(const char* text);
TravikString* travik_string_new_utf8(const char* text);
TravikString* travik_string_new_len(const char* bytes, uint32_t length);
char16_t* travik_string_chars(TravikString* string);
int32_t travik_string_length(TravikString* string);

// Invocation: an instance of a value type is the address of the value itself.
TravikObject* travik_runtime_invoke(const MethodInfo* method, void* instance, void** args, TravikException** exception);
TravikObject* travik_runtime_invoke_array(const MethodInfo* method, void* instance, TravikObject** args, int count,
                                          TravikException** exception);
void travik_runtime_object_init(TravikObject* object);
void travik_runtime_object_init_exception(TravikObject* object, TravikException** exception);

// Exceptions.
TravikException* travik_exception_from_name_msg(const TravikImage* image, const char* namespaceName, const char* name,
                                                const char* message);
[[noreturn]] void travik_raise_exception(TravikException* exception);
void travik_unhandled_exception(TravikException* exception);

// Threads.
TravikThread* travik_thread_current();
TravikThread* travik_thread_attach(void* domain);
void travik_thread_detach(TravikThread* thread);

// The collector and GC handles.
void travik_gc_collect();
// Bytes the collector has handed out since start-up (what a path allocates shows as its growth).
uint64_t travik_gc_get_allocated_bytes();
uint32_t travik_gchandle_new(TravikObject* object, int32_t pinned);
TravikObject* travik_gchandle_get_target(uint32_t handle);
void travik_gchandle_free(uint32_t handle);

// The liveness walk: the managed objects of a class (or all, for a null filter) reachable from a root
// or from static fields. Begin stops every other thread until End; in between the calling thread must
// not allocate managed memory or wait for other managed threads. The world callbacks run right after the
// world restarts and right before it stops, around End and each time the walk's arrays grow.
travik::vm::LivenessState* travik_liveness_begin(TravikClass* filter, int32_t capacity,
                                                 void (*report)(TravikObject** objects, int32_t count, void* userData),
                                                 void* userData, void (*worldStarted)(), void (*worldStopping)());
void travik_liveness_end(travik::vm::LivenessState* state);
void travik_liveness_from_root(TravikObject* root, travik::vm::LivenessState* state);
void travik_liveness_from_statics(travik::vm::LivenessState* state);
}
