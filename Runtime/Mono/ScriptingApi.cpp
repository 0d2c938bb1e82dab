#include "Runtime/Mono/ScriptingApi.h"

#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Foundation/Utilities/UnicodeConversion.h"

// Classes.

ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* namespaceName, const char* name) {
  if (image == nullptr) return nullptr;
  return travik_class_from_name(image, namespaceName, name);
}
const char* ScriptingClassGetName(ScriptingClassPtr klass) { return travik_class_get_name(klass); }
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass) { return travik_class_get_namespace(klass); }
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass) { return travik_class_get_parent(klass); }
ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr klass) {
  return travik_class_get_declaring_type(klass);
}
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass) { return travik_class_get_image(klass); }
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass) { return travik_class_get_assemblyname(klass); }
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass) { return travik_class_get_type(klass); }
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type) { return travik_class_from_type(type); }
ScriptingObjectPtr ScriptingClassGetSystemType(ScriptingClassPtr klass) {
  return klass != nullptr ? travik_type_get_object(travik_class_get_type(klass)) : nullptr;
}
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr systemType) {
  return systemType != nullptr ? travik_class_from_system_type(systemType) : nullptr;
}
ScriptingTypePtr ScriptingClassGetElementType(ScriptingClassPtr klass) {
  ScriptingTypePtr element = travik_class_get_element_type(klass);
  if (element == nullptr || travik_class_from_type(element) == klass) return nullptr;
  return element;
}
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr other) {
  return travik_class_is_subclass_of(klass, other, 1) != 0;
}
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr other) {
  return travik_class_has_parent(klass, other) != 0;
}
bool ScriptingClassIsValueType(ScriptingClassPtr klass) { return travik_class_is_valuetype(klass) != 0; }
bool ScriptingClassIsEnum(ScriptingClassPtr klass) { return travik_class_is_enum(klass) != 0; }
bool ScriptingClassIsAbstract(ScriptingClassPtr klass) { return travik_class_is_abstract(klass) != 0; }
bool ScriptingClassIsInterface(ScriptingClassPtr klass) { return travik_class_is_interface(klass) != 0; }
bool ScriptingClassIsGeneric(ScriptingClassPtr klass) { return travik_class_is_generic(klass) != 0; }
bool ScriptingClassIsInflated(ScriptingClassPtr klass) { return travik_class_is_inflated(klass) != 0; }
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass) { return travik_class_get_flags(klass); }
uint32_t ScriptingClassInstanceSize(ScriptingClassPtr klass) { return travik_class_instance_size(klass); }
int32_t ScriptingClassValueSize(ScriptingClassPtr klass) {
  return ScriptingClassIsValueType(klass) ? travik_class_value_size(klass) : -1;
}
uint32_t ScriptingClassArrayElementSize(ScriptingClassPtr arrayClass) {
  return travik_class_array_element_size(arrayClass);
}

void ScriptingClassGetMethods(ScriptingClassPtr klass, dynamic_array<ScriptingMethodPtr>& methods) {
  void* iterator = nullptr;
  while (ScriptingMethodPtr method = travik_class_get_methods(klass, &iterator)) methods.push_back(method);
}

void ScriptingClassGetFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& fields) {
  void* iterator = nullptr;
  while (ScriptingFieldPtr field = travik_class_get_fields(klass, &iterator)) fields.push_back(field);
}

ScriptingFieldPtr ScriptingClassGetFieldFromName(ScriptingClassPtr klass, const char* name) {
  return travik_class_get_field_from_name(klass, name);
}

namespace {

bool MethodPassesSearch(ScriptingMethodPtr method, const char* name, int parameterCount, int flags) {
  if (std::strcmp(travik_method_get_name(method), name) != 0) return false;
  const int count = static_cast<int>(travik_method_get_param_count(method));
  if (parameterCount != -1 && count != parameterCount) return false;
  // A generic method instance can be called; its open definition cannot.
  if (travik_method_is_generic(method) != 0 && travik_method_is_inflated(method) == 0) return false;
  const bool isInstance = travik_method_is_instance(method) != 0;
  if ((flags & kScriptingSearchInstanceOnly) != 0 && !isInstance) return false;
  if ((flags & kScriptingSearchStaticOnly) != 0 && isInstance) return false;
  if ((flags & kScriptingSearchNoParameters) != 0 && count != 0) return false;
  return true;
}

}  // namespace

ScriptingMethodPtr ScriptingClassFindMethodFlags(ScriptingClassPtr klass, const char* name, int parameterCount,
                                                 int flags) {
  for (ScriptingClassPtr current = klass; current != nullptr; current = travik_class_get_parent(current)) {
    void* iterator = nullptr;
    while (ScriptingMethodPtr method = travik_class_get_methods(current, &iterator))
      if (MethodPassesSearch(method, name, parameterCount, flags)) return method;
    if ((flags & kScriptingSearchClassOnly) != 0) return nullptr;
  }
  return nullptr;
}

ScriptingMethodPtr ScriptingClassFindMethod(ScriptingClassPtr klass, const char* name, int parameterCount) {
  return ScriptingClassFindMethodFlags(klass, name, parameterCount, 0);
}

bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass) {
  return travik_class_has_attribute(klass, attributeClass) != 0;
}

bool IsGenericListClass(ScriptingClassPtr klass) {
  return klass != nullptr && travik_class_get_image(klass) == travik_get_corlib() &&
         std::strcmp(travik_class_get_name(klass), "List`1") == 0;
}

ScriptingFieldPtr ScriptingListItemsField(ScriptingClassPtr klass) {
  if (!IsGenericListClass(klass)) return nullptr;
  void* iterator = nullptr;
  travik_class_get_fields(klass, &iterator);
  ScriptingFieldPtr items = travik_class_get_fields(klass, &iterator);
  // The list's layout is the core library's own: its backing array is declared second.
  assert(items != nullptr && "List`1 declares its backing array as its second field");
  return items;
}

ScriptingImagePtr ScriptingGetCorlib() { return travik_get_corlib(); }

// Methods, fields and types.

const char* ScriptingMethodGetName(ScriptingMethodPtr method) { return travik_method_get_name(method); }
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method) { return travik_method_get_class(method); }
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method) {
  return travik_method_get_return_type(method);
}
int ScriptingMethodGetParamCount(ScriptingMethodPtr method) {
  return static_cast<int>(travik_method_get_param_count(method));
}
ScriptingTypePtr ScriptingMethodGetParamType(ScriptingMethodPtr method, int index) {
  return travik_method_get_param(method, static_cast<uint32_t>(index));
}
bool ScriptingMethodIsInstance(ScriptingMethodPtr method) { return travik_method_is_instance(method) != 0; }
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass) {
  return travik_method_has_attribute(method, attributeClass) != 0;
}
const char* ScriptingFieldGetName(ScriptingFieldPtr field) { return travik_field_get_name(field); }
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field) { return travik_field_get_type(field); }
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field) { return travik_field_get_parent(field); }
int ScriptingFieldGetOffset(ScriptingFieldPtr field) { return travik_field_get_offset(field); }
uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field) { return travik_field_get_flags(field); }
bool ScriptingFieldHasAttribute(ScriptingClassPtr, ScriptingFieldPtr field, ScriptingClassPtr attributeClass) {
  return travik_field_has_attribute(field, attributeClass) != 0;
}

std::vector<ScriptingObjectPtr> ScriptingFieldGetAttributes(ScriptingFieldPtr field, ScriptingClassPtr attributeClass) {
  std::vector<ScriptingObjectPtr> found;
  TravikObject* const* attributes = nullptr;
  const int32_t count = travik_field_get_attributes(field, &attributes);
  for (int32_t i = 0; i < count; ++i)
    if (attributes[i] != nullptr && travik_class_is_subclass_of(travik_object_get_class(attributes[i]), attributeClass, false))
      found.push_back(attributes[i]);
  return found;
}

std::vector<ScriptingClassPtr> ScriptingImageGetClasses(ScriptingImagePtr image) {
  std::vector<ScriptingClassPtr> classes(travik_image_get_classes(image, nullptr, 0));
  travik_image_get_classes(image, classes.data(), static_cast<uint32_t>(classes.size()));
  return classes;
}

EngineString FormatUnsupportedEnumFieldMessage(ScriptingFieldPtr field) {
  char* typeName = travik_type_get_name(travik_field_get_type(field));
  char buffer[1024];
  std::snprintf(buffer, sizeof(buffer), "Unsupported enum type '%s' used for field '%s' in class '%s'", typeName,
                travik_field_get_name(field), travik_class_get_name(travik_field_get_parent(field)));
  travik_free(typeName);
  return EngineString(buffer);
}

int ScriptingTypeGetKind(ScriptingTypePtr type) { return travik_type_get_type(type); }
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type) {
  return travik_type_get_class_or_element_class(type);
}
char* ScriptingTypeGetName(ScriptingTypePtr type) { return travik_type_get_name(type); }
void ScriptingFree(void* memory) { travik_free(memory); }

// Objects.

ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass) { return travik_object_new(klass); }
void ScriptingRuntimeObjectInit(ScriptingObjectPtr object) { travik_runtime_object_init(object); }
void ScriptingRuntimeObjectInitException(ScriptingObjectPtr object, ScriptingExceptionPtr* exception) {
  travik_runtime_object_init_exception(object, exception);
}
void ScriptingRuntimeObjectInitLogException(ScriptingObjectPtr object) {
  if (object == nullptr) return;
  ScriptingExceptionPtr exception = nullptr;
  travik_runtime_object_init_exception(object, &exception);
  if (exception != nullptr) LogScriptingException(exception, 0, "");
}
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object) { return travik_object_get_class(object); }
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method) {
  return travik_object_get_virtual_method(object, method);
}
ScriptingObjectPtr ScriptingValueBox(ScriptingClassPtr klass, void* value) { return travik_value_box(klass, value); }
void* ScriptingObjectUnbox(ScriptingObjectPtr boxed) { return travik_object_unbox(boxed); }
void* ScriptingDomainGet() { return travik_domain_get(); }

// Strings.

ScriptingStringPtr ScriptingStringNew(const char* utf8) { return travik_string_new(utf8); }
ScriptingStringPtr ScriptingStringNewLen(const char* utf8, size_t byteCount) {
  return travik_string_new_len(utf8, static_cast<uint32_t>(byteCount));
}

EngineString ScriptingStringToStdString(ScriptingStringPtr string) {
  if (string == nullptr) return EngineString();
  const size_t units = static_cast<size_t>(travik_string_length(string));
  if (units == 0) return EngineString();
  dynamic_array<char> buffer(kMemTempAlloc);
  buffer.resize_uninitialized(units * 4);
  size_t written = 0;
  ConvertUTF16ToUTF8(reinterpret_cast<const uint16_t*>(travik_string_chars(string)), units, buffer.data(), written);
  return EngineString(buffer.data(), written);
}

bool ScriptingStringToUTF8Buffer(ScriptingStringPtr string, char* buffer, size_t capacity) {
  if (string == nullptr || capacity == 0) return false;
  const char16_t* chars = travik_string_chars(string);
  const size_t units = static_cast<size_t>(travik_string_length(string));
  // ASCII, the usual text of the look-ups, is its own UTF-8: copied unit by unit.
  if (units < capacity) {
    size_t i = 0;
    while (i < units && chars[i] < 0x80) {
      buffer[i] = static_cast<char>(chars[i]);
      ++i;
    }
    if (i == units) {
      buffer[units] = '\0';
      return true;
    }
  }
  size_t written = 0;
  const ConversionResult result =
      ConvertUTF16ToUTF8Bytes(reinterpret_cast<const uint16_t*>(chars), units, reinterpret_cast<uint8_t*>(buffer),
                              capacity - 1, written, LoneSurrogate::kEncodeAsIs);
  if (result != kConversionOK) return false;
  buffer[written] = '\0';
  return true;
}

namespace {

// Narrows the leading units from 1 to 0x7F into buffer (which has room for units bytes) and returns how
// many there were. Eight units at a time where the vector unit allows: the look-ups by name call this per
// script call, and a unit-by-unit loop was most of it.
size_t NarrowAsciiPrefix(const char16_t* chars, size_t units, char* buffer) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i limit = _mm_set1_epi16(0x80);
  // Signed compares: units from 0x8000 up read as negative and fail the first test, as NUL does.
  const auto narrowEight = [&](size_t at) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + at));
    const __m128i ascii = _mm_and_si128(_mm_cmpgt_epi16(x, zero), _mm_cmplt_epi16(x, limit));
    if (_mm_movemask_epi8(ascii) != 0xFFFF) return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(buffer + at), _mm_packus_epi16(x, x));
    return true;
  };
  for (; i + 8 <= units; i += 8)
    if (!narrowEight(i)) break;
  // The last few units of a string of eight or more: the last eight again, overlapping what is done.
  if (i < units && i + 8 > units && units >= 8 && narrowEight(units - 8)) return units;
#endif
  while (i < units && chars[i] != 0 && chars[i] < 0x80) {
    buffer[i] = static_cast<char>(chars[i]);
    ++i;
  }
  return i;
}

}  // namespace

bool ScriptingStringToUTF8Buffer(ScriptingStringPtr string, char* buffer, size_t capacity, size_t* length) {
  if (string == nullptr || capacity == 0) return false;
  const char16_t* chars = travik_string_chars(string);
  const size_t units = static_cast<size_t>(travik_string_length(string));
  // ASCII up to the end or a NUL is narrowed and measured in one pass.
  if (units < capacity) {
    const size_t i = NarrowAsciiPrefix(chars, units, buffer);
    if (i == units || chars[i] == 0) {
      buffer[i] = '\0';
      *length = i;
      return true;
    }
  }
  if (!ScriptingStringToUTF8Buffer(string, buffer, capacity)) return false;
  *length = std::strlen(buffer);
  return true;
}

// Arrays, GC handles, threads and the walk.

ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, int, int length) {
  return travik_array_new(elementClass, length);
}
ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, int rank) {
  return travik_array_class_get(elementClass, static_cast<uint32_t>(rank));
}

ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object) { return travik_gchandle_new(object, 1); }
ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle) { return travik_gchandle_get_target(handle); }
void ScriptingGCHandleFree(ScriptingGCHandle handle) { travik_gchandle_free(handle); }
void ScriptingGCCollect() { travik_gc_collect(); }

ScriptingThreadPtr ScriptingThreadCurrent() { return travik_thread_current(); }
ScriptingThreadPtr ScriptingThreadAttach(void* domain) { return travik_thread_attach(domain); }
void ScriptingThreadDetach(ScriptingThreadPtr thread) { travik_thread_detach(thread); }

ScriptingLivenessState* ScriptingLivenessBegin(ScriptingClassPtr filter, int capacity,
                                               void (*report)(ScriptingObjectPtr* objects, int32_t count, void* userData),
                                               void* userData, void (*worldStarted)(), void (*worldStopping)()) {
  return travik_liveness_begin(filter, capacity, report, userData, worldStarted, worldStopping);
}
void ScriptingLivenessFromStatics(ScriptingLivenessState* state) { travik_liveness_from_statics(state); }
void ScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessState* state) {
  travik_liveness_from_root(root, state);
}
void ScriptingLivenessEnd(ScriptingLivenessState* state) { travik_liveness_end(state); }

void ScriptingAddInternalCall(const char* name, const void* function) {
  travik_add_internal_call(name, reinterpret_cast<TravikMethodPointer>(const_cast<void*>(function)));
}

// Exceptions.

namespace {

// Bytes of the incomplete sequence at the end of text[0, length): 0 when it ends on a boundary.
size_t IncompleteTailLength(const char* text, size_t length) {
  size_t start = length;
  // At most three continuation bytes precede the lead byte.
  while (start > 0 && length - start < 4 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
  if (start == 0) return 0;
  const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
  size_t expected = 1;
  if ((lead & 0xE0) == 0xC0)
    expected = 2;
  else if ((lead & 0xF0) == 0xE0)
    expected = 3;
  else if ((lead & 0xF8) == 0xF0)
    expected = 4;
  const size_t present = length - (start - 1);
  return present < expected ? present : 0;
}

[[noreturn]] void RaiseFromImage(ScriptingImagePtr image, const char* namespaceName, const char* className,
                                 const char* message) {
  // The runtime ends the process for a class it cannot find; an engine image without its exception class
  // (no engine assembly loaded) raises the core library's base exception instead.
  if (ScriptingClassFromName(image, namespaceName, className) == nullptr) {
    image = travik_get_corlib();
    namespaceName = "System";
    className = "Exception";
  }
  travik_raise_exception(travik_exception_from_name_msg(image, namespaceName, className, message));
}

}  // namespace

void FormatScriptingExceptionMessage(char (&buffer)[kScriptingExceptionMessageBufferSize], const char* format,
                                     va_list args) {
  const int wanted = std::vsnprintf(buffer, sizeof(buffer), format, args);
  if (wanted < 0) {
    buffer[0] = '\0';
    return;
  }
  if (static_cast<size_t>(wanted) < sizeof(buffer)) return;
  const size_t length = sizeof(buffer) - 1;
  buffer[length - IncompleteTailLength(buffer, length)] = '\0';
}

void RaiseManagedExceptionV(const char* namespaceName, const char* className, const char* format, va_list args) {
  char message[kScriptingExceptionMessageBufferSize];
  FormatScriptingExceptionMessage(message, format, args);
  RaiseFromImage(travik_get_corlib(), namespaceName, className, message);
}

void RaiseManagedException(const char* namespaceName, const char* className, const char* format, ...) {
  va_list args;
  va_start(args, format);
  RaiseManagedExceptionV(namespaceName, className, format, args);
}

void RaiseOrvexException(const char* format, ...) {
  char message[kScriptingExceptionMessageBufferSize];
  va_list args;
  va_start(args, format);
  FormatScriptingExceptionMessage(message, format, args);
  va_end(args);
  // Found like every engine class, through the opened assemblies in order.
  ScriptingClassPtr klass = FindScriptingClassInAssembly("OrvexEngine.dll", "OrvexEngine", "OrvexException");
  ScriptingManager* manager = GetScriptingManagerPtr();
  ScriptingImagePtr image = klass != nullptr ? ScriptingClassGetImage(klass)
                                             : manager != nullptr ? manager->GetEngineImage() : nullptr;
  RaiseFromImage(image, "OrvexEngine", "OrvexException", message);
}

#define ORVEX_DEFINE_CORE_RAISER(function, namespaceName, className) \
  void function(const char* format, ...) {                           \
    va_list args;                                                    \
    va_start(args, format);                                          \
    RaiseManagedExceptionV(namespaceName, className, format, args);  \
  }
ORVEX_DEFINE_CORE_RAISER(RaiseNullException, "System", "NullReferenceException")
ORVEX_DEFINE_CORE_RAISER(RaiseArgumentException, "System", "ArgumentException")
ORVEX_DEFINE_CORE_RAISER(RaiseOutOfRangeException, "System", "IndexOutOfRangeException")
ORVEX_DEFINE_CORE_RAISER(RaiseInvalidOperationException, "System", "InvalidOperationException")
ORVEX_DEFINE_CORE_RAISER(RaiseSecurityException, "System.Security", "SecurityException")
#undef ORVEX_DEFINE_CORE_RAISER

void RaiseNullExceptionObject(ScriptingObjectPtr) {
  RaiseFromImage(travik_get_corlib(), "System", "NullReferenceException", "");
}

bool IsNativeObjectOfClass(const Object* object, int classID) {
  const int objectClass = object->GetCachedClassID();
  if (objectClass < 0 || objectClass >= kClassIDCount || classID < 0 || classID >= kClassIDCount) return false;
  return IsDerivedFrom(objectClass, classID);
}

void RaiseWrongNativeClass(const Object* object, int classID) {
  RaiseManagedException("System", "InvalidCastException", "The native object of this wrapper is a %s, not a %s.",
                        object->GetClassName(), ClassIDToName(classID));
}
