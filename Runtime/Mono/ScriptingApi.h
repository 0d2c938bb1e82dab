#pragma once
// The engine's one layer over the managed runtime's embedding API: classes, methods, fields, objects,
// strings, arrays, GC handles, threads, the reachability walk, exceptions and internal calls. Native code
// above the bridge calls these, never the runtime itself, and reads nothing of managed memory beyond the
// wrapper fields and the element storage of arrays and strings.
//
// Lookups return null without a message (the logging lookups belong to the scripting manager). Managed
// exceptions raised by the runtime propagate through these operations as TravikExceptionWrapper, except
// where an operation says it hands them back.
#include <cstdarg>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Mono/ScriptingTypes.h"

class Object;

// Classes.
ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* namespaceName, const char* name);
const char* ScriptingClassGetName(ScriptingClassPtr klass);
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr klass);
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass);
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass);
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type);
ScriptingObjectPtr ScriptingClassGetSystemType(ScriptingClassPtr klass);  // null for null
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr systemType);  // null for null
// Null when the element class is the class itself.
ScriptingTypePtr ScriptingClassGetElementType(ScriptingClassPtr klass);
// The class is or derives from other; implemented interfaces count.
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr other);
// The same without interfaces.
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr other);
bool ScriptingClassIsValueType(ScriptingClassPtr klass);
bool ScriptingClassIsEnum(ScriptingClassPtr klass);
bool ScriptingClassIsAbstract(ScriptingClassPtr klass);
bool ScriptingClassIsInterface(ScriptingClassPtr klass);
bool ScriptingClassIsGeneric(ScriptingClassPtr klass);   // an open generic definition
bool ScriptingClassIsInflated(ScriptingClassPtr klass);  // a generic instance
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass);
uint32_t ScriptingClassInstanceSize(ScriptingClassPtr klass);
int32_t ScriptingClassValueSize(ScriptingClassPtr klass);  // -1 for classes that are no values
uint32_t ScriptingClassArrayElementSize(ScriptingClassPtr arrayClass);
// Append the class's own members, in declaration order.
void ScriptingClassGetMethods(ScriptingClassPtr klass, dynamic_array<ScriptingMethodPtr>& methods);
void ScriptingClassGetFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& fields);
ScriptingFieldPtr ScriptingClassGetFieldFromName(ScriptingClassPtr klass, const char* name);

// Method search flags; see ScriptingClassFindMethodFlags.
enum ScriptingMethodSearchFlags : int {
  kScriptingSearchInstanceOnly = 1,
  kScriptingSearchStaticOnly = 2,
  kScriptingSearchNoParameters = 4,
  kScriptingSearchClassOnly = 8,
};
// The first method of the class (then, without kScriptingSearchClassOnly, of each parent) whose name is
// exactly `name`, whose parameter count is `parameterCount` (-1: any), which is no open generic method
// and which the flags let through.
ScriptingMethodPtr ScriptingClassFindMethodFlags(ScriptingClassPtr klass, const char* name, int parameterCount,
                                                 int flags);
ScriptingMethodPtr ScriptingClassFindMethod(ScriptingClassPtr klass, const char* name, int parameterCount);
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass);
// The core library's List`1 (and its instances).
bool IsGenericListClass(ScriptingClassPtr klass);
// The backing array field of a List`1 class; null for any other class.
ScriptingFieldPtr ScriptingListItemsField(ScriptingClassPtr klass);
ScriptingImagePtr ScriptingGetCorlib();

// Methods, fields and types.
const char* ScriptingMethodGetName(ScriptingMethodPtr method);
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method);
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method);
int ScriptingMethodGetParamCount(ScriptingMethodPtr method);
ScriptingTypePtr ScriptingMethodGetParamType(ScriptingMethodPtr method, int index);
bool ScriptingMethodIsInstance(ScriptingMethodPtr method);
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass);
const char* ScriptingFieldGetName(ScriptingFieldPtr field);
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field);
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field);
int ScriptingFieldGetOffset(ScriptingFieldPtr field);  // from the object start, header included
uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field);
bool ScriptingFieldHasAttribute(ScriptingClassPtr klass, ScriptingFieldPtr field, ScriptingClassPtr attributeClass);
// The field's custom-attribute objects of that class (or of a class derived from it), in declaration order.
std::vector<ScriptingObjectPtr> ScriptingFieldGetAttributes(ScriptingFieldPtr field, ScriptingClassPtr attributeClass);
// The classes an image defines, nested ones included.
std::vector<ScriptingClassPtr> ScriptingImageGetClasses(ScriptingImagePtr image);
inline bool ScriptingFieldIsPublic(uint32_t flags) { return (flags & 0xF) == 6; }
EngineString FormatUnsupportedEnumFieldMessage(ScriptingFieldPtr field);
int ScriptingTypeGetKind(ScriptingTypePtr type);
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type);
// Allocated by the runtime: release with ScriptingFree.
char* ScriptingTypeGetName(ScriptingTypePtr type);
void ScriptingFree(void* memory);

// Objects.
// No constructor runs; null when allocation or the class's static constructor failed.
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass);
void ScriptingRuntimeObjectInit(ScriptingObjectPtr object);
void ScriptingRuntimeObjectInitException(ScriptingObjectPtr object, ScriptingExceptionPtr* exception);
// A thrown exception is logged (context 0, no prefix) and not propagated; null does nothing.
void ScriptingRuntimeObjectInitLogException(ScriptingObjectPtr object);
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object);
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);
ScriptingObjectPtr ScriptingValueBox(ScriptingClassPtr klass, void* value);
void* ScriptingObjectUnbox(ScriptingObjectPtr boxed);
void* ScriptingDomainGet();

// The two wrapper fields; the getters give 0 and null for a null wrapper.
inline int32_t ScriptingObjectGetInstanceID(ScriptingObjectPtr wrapper) {
  return wrapper != nullptr ? reinterpret_cast<ScriptingObjectWithIntPtrField*>(wrapper)->instanceID : 0;
}
inline void ScriptingObjectSetInstanceID(ScriptingObjectPtr wrapper, int32_t instanceID) {
  reinterpret_cast<ScriptingObjectWithIntPtrField*>(wrapper)->instanceID = instanceID;
}
inline void* ScriptingObjectGetCachedPtr(ScriptingObjectPtr wrapper) {
  return wrapper != nullptr ? reinterpret_cast<ScriptingObjectWithIntPtrField*>(wrapper)->cachedPtr : nullptr;
}
inline void ScriptingObjectSetCachedPtr(ScriptingObjectPtr wrapper, void* nativeObject) {
  reinterpret_cast<ScriptingObjectWithIntPtrField*>(wrapper)->cachedPtr = nativeObject;
}

// Strings.
ScriptingStringPtr ScriptingStringNew(const char* utf8);
// Keeps embedded zero bytes.
ScriptingStringPtr ScriptingStringNewLen(const char* utf8, size_t byteCount);
// Null gives "". Unpaired surrogates are encoded on their own.
EngineString ScriptingStringToStdString(ScriptingStringPtr string);
// The same UTF-8 into the caller's buffer, terminated, for a per-call look-up that must not allocate;
// false (the buffer then undefined) for null or a string whose text and terminator do not fit.
bool ScriptingStringToUTF8Buffer(ScriptingStringPtr string, char* buffer, size_t capacity);
// The same with the length of the text up to its first NUL, which is where a reader of the terminated
// buffer stops (the buffer may stop there too).
bool ScriptingStringToUTF8Buffer(ScriptingStringPtr string, char* buffer, size_t capacity, size_t* length);

// The managed string argument of an internal call.
class ScriptingStringParam {
 public:
  explicit ScriptingStringParam(ScriptingStringPtr string) : m_String(string) {}
  bool IsNull() const { return m_String == nullptr; }
  EngineString ToStdString() const { return ScriptingStringToStdString(m_String); }
  ScriptingStringPtr Get() const { return m_String; }

 private:
  ScriptingStringPtr m_String;
};
static_assert(sizeof(ScriptingStringParam) == sizeof(void*), "a string parameter is one word");

// Arrays: one-dimensional and zero-based; element access is address arithmetic without checks.
ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, int elementSize, int length);
ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, int rank);
inline uint32_t ScriptingArrayGetLength(ScriptingArrayPtr array) { return array->length; }
inline uint32_t ScriptingArrayLength(ScriptingArrayPtr array) { return array != nullptr ? array->length : 0; }
inline void* ScriptingArrayElementAddress(ScriptingArrayPtr array, int index, int elementSize) {
  return reinterpret_cast<char*>(array) + kTravikArrayElementsOffset + static_cast<ptrdiff_t>(index) * elementSize;
}
inline ScriptingObjectPtr* ScriptingArrayRefAddress(ScriptingArrayPtr array, int index) {
  return static_cast<ScriptingObjectPtr*>(ScriptingArrayElementAddress(array, index, sizeof(ScriptingObjectPtr)));
}
inline ScriptingObjectPtr ScriptingArrayGetObjectAt(ScriptingArrayPtr array, int index) {
  return *ScriptingArrayRefAddress(array, index);
}
inline ScriptingStringPtr ScriptingArrayGetStringAt(ScriptingArrayPtr array, int index) {
  return reinterpret_cast<ScriptingStringPtr>(ScriptingArrayGetObjectAt(array, index));
}
inline void ScriptingArrayStoreRef(ScriptingArrayPtr array, int index, ScriptingObjectPtr value) {
  *ScriptingArrayRefAddress(array, index) = value;
}
inline void ScriptingArrayStoreString(ScriptingArrayPtr array, int index, ScriptingStringPtr value) {
  ScriptingArrayStoreRef(array, index, value);
}

// GC handles: strong (pinned) handles that keep their target alive.
ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object);
ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle);  // null for a freed handle
void ScriptingGCHandleFree(ScriptingGCHandle handle);
void ScriptingGCCollect();

// Threads. Managed code runs only on attached threads.
ScriptingThreadPtr ScriptingThreadCurrent();  // null when the calling thread is not attached
ScriptingThreadPtr ScriptingThreadAttach(void* domain);
void ScriptingThreadDetach(ScriptingThreadPtr thread);

// The reachability walk (stops every other managed thread from Begin to End).
using ScriptingLivenessState = travik::vm::LivenessState;
ScriptingLivenessState* ScriptingLivenessBegin(ScriptingClassPtr filter, int capacity,
                                               void (*report)(ScriptingObjectPtr* objects, int32_t count, void* userData),
                                               void* userData, void (*worldStarted)(), void (*worldStopping)());
void ScriptingLivenessFromStatics(ScriptingLivenessState* state);
void ScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessState* state);
void ScriptingLivenessEnd(ScriptingLivenessState* state);

// Internal calls, by full managed name without parameter list ("OrvexEngine.Component::get_transform").
// Registering a name again replaces its function.
void ScriptingAddInternalCall(const char* name, const void* function);

// Exception raisers: none returns. Messages are formatted into kScriptingExceptionMessageBufferSize bytes
// and cut, at a character boundary, to fit.
constexpr size_t kScriptingExceptionMessageBufferSize = 5120;
// vsnprintf into the buffer, then the cut moved back to the last whole UTF-8 sequence: a message cut
// inside a sequence would be ill-formed, and the runtime makes ill-formed text an empty string.
void FormatScriptingExceptionMessage(char (&buffer)[kScriptingExceptionMessageBufferSize], const char* format,
                                     va_list args);
[[noreturn]] void RaiseManagedExceptionV(const char* namespaceName, const char* className, const char* format,
                                         va_list args);
[[noreturn]] void RaiseManagedException(const char* namespaceName, const char* className, const char* format, ...);
[[noreturn]] void RaiseOrvexException(const char* format, ...);
[[noreturn]] void RaiseNullException(const char* format, ...);
[[noreturn]] void RaiseArgumentException(const char* format, ...);
[[noreturn]] void RaiseOutOfRangeException(const char* format, ...);
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...);
[[noreturn]] void RaiseSecurityException(const char* format, ...);
// System.NullReferenceException with the empty message: a null or destroyed `this`.
[[noreturn]] void RaiseNullExceptionObject(ScriptingObjectPtr object);

template <class T>
inline T ThrowIfNullPointer(T pointer) {
  if (!pointer) RaiseNullException("(null)");
  return pointer;
}

// Native objects behind wrappers (binding conventions 3 and 4).

// True when the native object's class is or derives from classID: what debug builds check of a binding's
// `this`, which release builds trust to be of the binding's class.
bool IsNativeObjectOfClass(const Object* object, int classID);
// Raised by the debug check: System.InvalidCastException naming both classes.
[[noreturn]] void RaiseWrongNativeClass(const Object* object, int classID);

// The cached pointer of `this`; a null or destroyed wrapper raises RaiseNullExceptionObject.
template <class T>
inline T* ScriptingObjectToNative(ScriptingObjectPtr wrapper) {
  void* native = ScriptingObjectGetCachedPtr(wrapper);
  if (native == nullptr) [[unlikely]]
    RaiseNullExceptionObject(wrapper);
#if defined(ORVEX_CHECK_BINDING_CLASSES)
  if (!IsNativeObjectOfClass(static_cast<Object*>(native), T::kStaticClassID)) [[unlikely]]
    RaiseWrongNativeClass(static_cast<Object*>(native), T::kStaticClassID);
#endif
  return static_cast<T*>(native);
}

// The cached pointer, or null for a null or destroyed argument; raises nothing.
template <class T>
inline T* ScriptingObjectToNativeOrNull(ScriptingObjectPtr wrapper) {
  return static_cast<T*>(ScriptingObjectGetCachedPtr(wrapper));
}

// The native record of a managed handle object; a null object or record raises
// System.NullReferenceException with `nullMessage` ("GetRef" for most classes).
template <class T>
inline T* ScriptingHandleToNative(ScriptingObjectPtr object, const char* nullMessage = "GetRef") {
  void* native = object != nullptr ? reinterpret_cast<ScriptingHandleObject*>(object)->nativeHandle : nullptr;
  if (native == nullptr) RaiseNullException("%s", nullMessage);
  return static_cast<T*>(native);
}
