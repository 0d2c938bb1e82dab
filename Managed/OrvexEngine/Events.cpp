// The serialisable events: stored listeners (persistent calls) rebuilt into calls after each change
// that marks the event dirty, runtime listeners added by code, and the invocation over a snapshot of
// both, persistent calls first. Method lookups by reflection happen only at a rebuild.
#include <cstring>
#include <string>

#include "EventCalls.h"
#include "ManagedLists.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "mscorlib.h"
#include "mscorlib/System/AsyncCalls.h"
#include "mscorlib/System/DelegateChain.h"
#include "mscorlib/System/VirtualCall.h"
#include "utils/StringUtils.h"
#include "vm/Exception.h"
#include "vm/ParsedTypeName.h"
#include "vm/String.h"
#include "vm/TypeNameReader.h"

using namespace orvex_engine;

namespace {

// Taking void* lets a pointer to any managed type be passed without naming a cast. Nothing is
// checked, so the argument must really be a managed object or null.
TravikObject* Obj(void* object) { return static_cast<TravikObject*>(object); }
// Null and zero length count the same here, because a stored text that was never filled in can
// arrive either way.
bool EmptyText(TravikString* s) { return s == nullptr || s->length == 0; }
std::string Utf8Text(TravikString* s) { return s == nullptr ? std::string() : travik::utils::StringUtils::Utf16ToUtf8(TravikStringChars(s)); }

// The cast to the runtime's own method class is unchecked, and a null method would be read
// through. CallbackIs tests for null first, and GetValidMethodInfo passes only a method it has
// just found.
const MethodInfo* MethodRecordOf(System_Reflection_MethodInfo_o* method) {
  return reinterpret_cast<const MethodInfo*>(As<System_Reflection_MonoMethod_o>(method)->methodRecord);
}

// The range test relies on the kinds from Boolean to R8 being numbered without a gap. The
// native-sized integers lie outside that run and need their own tests. A string or a class is not
// primitive.
bool IsPrimitive(const TravikType* type) {
  const uint8_t kind = TravikTypeKind(type);
  return (kind >= kTravikTypeBoolean && kind <= kTravikTypeR8) || kind == kTravikTypeI || kind == kTravikTypeU;
}

// Entries follow the order of the list, which is the parameter order of the method looked for. An
// empty list gives an array of length zero, which stands for a method without parameters, not for
// "any parameters".
TravikArray* NewTypeArray(TravikClass* typeClass, std::initializer_list<TravikClass*> classes) {
  TravikArray* array = travik_array_new(typeClass, static_cast<int32_t>(classes.size()));
  int32_t i = 0;
  for (TravikClass* klass : classes) static_cast<System_Type_o**>(TravikArrayElements(array))[i++] = TypeOf(klass);
  return array;
}

// The assembly-qualified name of the event's own class, which the event stores beside its listeners.
TravikString* QualifiedName(TravikObject* object) {
  // The last flag asks for the assembly part; ToString passes false there to leave it out. The
  // class is taken from the object itself, so an event of a derived class gets the derived name
  // even when the base constructor asks.
  return System_MonoType_getFullName(As<System_MonoType_o>(TypeOf(object->klass)), true, true, nullptr);
}

}  // namespace


namespace orvex_engine {

bool AllowInvoke(System_Delegate_o* callback) {
  // A listener added without a callback has nothing to call: skipping it keeps the event's other
  // listeners running.
  if (callback == nullptr) return false;
  // Only the target held by the callback itself is tested here; the entries of a combined callback
  // are not walked.
  TravikObject* target = callback->target;
  // No target means a static method, which cannot lose its object.
  if (target == nullptr) return true;
  OrvexEngine_Events_BaseInvokableCall_AllowInvoke_ResolveUsages();
  // An ordinary managed object lives as long as the callback refers to it, so it needs no further
  // test. Engine objects differ: their native side can be destroyed while the managed reference
  // remains.
  if (!travik_class_is_subclass_of(target->klass, OrvexEngine_Events_BaseInvokableCall_AllowInvoke_use_objectClass, false))
    return true;
  // This is the engine's own truth test, not a null comparison: it gives false for a destroyed
  // object although the pointer is not null.
  return OrvexEngine_Object_op_Implicit(nullptr, As<OrvexEngine_Object_o>(target), nullptr);
}

// Classes are compared exactly, so even a derived class would be refused. A null `added` passes
// the first check and leaves the combination to be judged by the second.
System_Delegate_o* CombineCallback(System_Delegate_o* current, System_Delegate_o* added, TravikClass* actionClass) {
  if (added != nullptr && added->klass != actionClass)
    travik::vm::Exception::RaiseInvalidCastException(travik::vm::Exception::FormatInvalidCastMessage(added->klass, actionClass).c_str());
  // Combine returns the other side when one is null, so adding to an empty callback gives `added`
  // itself, and two nulls give null.
  System_Delegate_o* combined = System_Delegate_Combine(nullptr, current, added, nullptr);
  // With `added` null, Combine hands back `current`, whose class nothing has compared yet; this
  // check covers that case.
  if (combined != nullptr && combined->klass != actionClass)
    travik::vm::Exception::RaiseInvalidCastException(
        travik::vm::Exception::FormatInvalidCastMessage(combined->klass, actionClass).c_str());
  return combined;
}

System_Delegate_o* CombineBoundCallback(System_Delegate_o* current, TravikClass* actionClass, TravikObject* target,
                                        System_Reflection_MethodInfo_o* method) {
  // Binding raises on a method that does not fit the delegate type, because the helper asks for
  // that. A bad listener therefore shows up when its call is built, not when the event fires.
  System_Delegate_o* made = OrvexEngine_DelegateHelpers_CreateDelegate(nullptr, method, TypeOf(actionClass), target, nullptr);
  return CombineCallback(current, made, actionClass);
}

// Target and method are compared by identity of the object and of the method record. Reflection
// may hand out different objects for one method, so comparing those objects could miss a match. A
// null `target` matches a callback over a static method.
bool CallbackIs(System_Delegate_o* callback, TravikObject* target, System_Reflection_MethodInfo_o* method) {
  if (callback == nullptr || method == nullptr) return false;
  return callback->target == target && callback->method_ == MethodRecordOf(method);
}

System_Type_o* TypeOf(TravikClass* klass) {
  return As<System_Type_o>(travik_type_get_object(travik_class_get_type(klass)));
}

// The class must be a generic instance and `i` must be below its argument count; neither is
// checked here. TypeArgumentsOf keeps to both by walking to a generic class first and looping to
// its argument count.
TravikClass* GenericArgument(TravikClass* instance, uint32_t i) {
  return travik_class_from_type(instance->genericClass->context.classInstantiation->arguments[i]);
}

// The way leads through reflection and back: class to type object, to its definition, to the new
// closed type, to its class. A sibling over one type and the argument B thus give the same generic
// class over B. The length of `arguments` must match the number of parameters the definition has.
TravikClass* GenericInstance(TravikClass* sibling, TravikClass* const* arguments, uint32_t count) {
  // The type class used below belongs to the usages of GetObjectCall, so those must be resolved
  // before it is read, even when the caller is some other method.
  OrvexEngine_Events_PersistentCall_GetObjectCall_ResolveUsages();
  System_Type_o* definition = System_Type_GetGenericTypeDefinition_impl(TypeOf(sibling), nullptr);
  TravikArray* types = travik_array_new(OrvexEngine_Events_PersistentCall_GetObjectCall_use_typeClass, static_cast<int32_t>(count));
  for (uint32_t i = 0; i < count; ++i) static_cast<System_Type_o**>(TravikArrayElements(types))[i] = TypeOf(arguments[i]);
  return travik_class_from_system_type(Obj(System_Type_MakeGenericType(definition, types, nullptr)));
}

// An event class is often a plain class derived from a generic one, so the parents are walked
// until a generic instance turns up. For a class deriving from an event over int, the first step
// finds no generic data, the second finds the parent, and the result is one entry, int.
TravikArray* TypeArgumentsOf(TravikClass* eventClass) {
  OrvexEngine_Events_PersistentCall_GetObjectCall_ResolveUsages();
  TravikClass* generic = eventClass;
  while (generic != nullptr && generic->genericClass == nullptr) generic = travik_class_get_parent(generic);
  // An event with no generic ancestor has no arguments, and the result is an empty array instead
  // of null, so it can go straight into a method lookup.
  const uint32_t count = generic == nullptr ? 0 : generic->genericClass->context.classInstantiation->argumentCount;
  TravikArray* types = travik_array_new(OrvexEngine_Events_PersistentCall_GetObjectCall_use_typeClass, static_cast<int32_t>(count));
  for (uint32_t i = 0; i < count; ++i)
    static_cast<System_Type_o**>(TravikArrayElements(types))[i] = TypeOf(GenericArgument(generic, i));
  return types;
}

System_Reflection_MethodInfo_o* ValidMethod(TravikObject* target, TravikString* name, TravikArray* argumentTypes) {
  return OrvexEngine_Events_OrvexEventBase_GetValidMethodInfo(nullptr, target, name, argumentTypes, nullptr);
}

}  // namespace orvex_engine

// ---- the argument cache

void OrvexEngine_Events_ArgumentCache_ctor(OrvexEngine_Events_ArgumentCache_o* self, const MethodInfo*) {
  System_Object_ctor(Obj(self), nullptr);
}
OrvexEngine_Object_o* OrvexEngine_Events_ArgumentCache_get_objectArgument(OrvexEngine_Events_ArgumentCache_o* self, const MethodInfo*) {
  // The reference is returned as stored, even if the object has since been destroyed;
  // GetObjectCall makes that test when it builds the call.
  return self->m_ObjectArgument;
}
TravikString* OrvexEngine_Events_ArgumentCache_get_objectArgumentAssemblyTypeName(OrvexEngine_Events_ArgumentCache_o* self,
                                                                                  const MethodInfo*) {
  return self->m_ObjectArgumentAssemblyTypeName;
}
int32_t OrvexEngine_Events_ArgumentCache_get_intArgument(OrvexEngine_Events_ArgumentCache_o* self, const MethodInfo*) {
  return self->m_IntArgument;
}
float OrvexEngine_Events_ArgumentCache_get_floatArgument(OrvexEngine_Events_ArgumentCache_o* self, const MethodInfo*) {
  return self->m_FloatArgument;
}
TravikString* OrvexEngine_Events_ArgumentCache_get_stringArgument(OrvexEngine_Events_ArgumentCache_o* self, const MethodInfo*) {
  return self->m_StringArgument;
}
bool OrvexEngine_Events_ArgumentCache_get_boolArgument(OrvexEngine_Events_ArgumentCache_o* self, const MethodInfo*) {
  return self->m_BoolArgument;
}

// Cuts the stored type name at the earliest of three markers, which drops the marker and all that
// follows. If they stand at 40, 58 and 75, the first 40 characters stay. A second run changes
// nothing, since no marker can remain before the earliest one, so it can run on both saving and
// loading.
void OrvexEngine_Events_ArgumentCache_TidyAssemblyTypeName(OrvexEngine_Events_ArgumentCache_o* self, const MethodInfo*) {
  OrvexEngine_Events_ArgumentCache_TidyAssemblyTypeName_ResolveUsages();
  TravikString* name = self->m_ObjectArgumentAssemblyTypeName;
  if (EmptyText(name)) return;
  // The text is copied out of the managed string, so the shortened string is later made from
  // native memory and does not depend on the old object.
  const std::u16string text(TravikStringChars(name), name->length);
  size_t cut = std::u16string::npos;
  for (TravikString* marker : {OrvexEngine_Events_ArgumentCache_TidyAssemblyTypeName_use_versionMarker,
                               OrvexEngine_Events_ArgumentCache_TidyAssemblyTypeName_use_cultureMarker,
                               OrvexEngine_Events_ArgumentCache_TidyAssemblyTypeName_use_tokenMarker}) {
    const size_t at = text.find(std::u16string(TravikStringChars(marker), marker->length));
    // A marker that is absent gives npos, the largest size_t, which can never be below `cut`.
    // Missing markers therefore need no test of their own.
    if (at < cut) cut = at;
  }
  // With no marker found the field keeps its string object and nothing is allocated.
  if (cut != std::u16string::npos) self->m_ObjectArgumentAssemblyTypeName = travik::vm::String::NewUtf16(text.data(), static_cast<int32_t>(cut));
}

void OrvexEngine_Events_ArgumentCache_OnBeforeSerialize(OrvexEngine_Events_ArgumentCache_o* self, const MethodInfo*) {
  OrvexEngine_Events_ArgumentCache_TidyAssemblyTypeName(self, nullptr);
}
// Names saved before they were trimmed are shortened on loading too, so ObjectArgumentType sees
// the short form in both cases.
void OrvexEngine_Events_ArgumentCache_OnAfterDeserialize(OrvexEngine_Events_ArgumentCache_o* self, const MethodInfo*) {
  OrvexEngine_Events_ArgumentCache_TidyAssemblyTypeName(self, nullptr);
}

namespace {

// The declared type of a listener's object argument: its stored name, completed with the engine
// assembly when it names none, then as stored; OrvexEngine.Object when empty or unresolved.
System_Type_o* ObjectArgumentType(OrvexEngine_Events_ArgumentCache_o* arguments) {
  // The engine assembly text and the fallback class belong to the usages of FindMethod, and must
  // be resolved before either is read below.
  OrvexEngine_Events_OrvexEventBase_FindMethod_ResolveUsages();
  // A missing argument cache is treated like an empty name and leads to the fallback type.
  TravikString* name = arguments == nullptr ? nullptr : arguments->m_ObjectArgumentAssemblyTypeName;
  System_Type_o* found = nullptr;
  if (!EmptyText(name)) {
    const std::string text = Utf8Text(name);
    travik::vm::ParsedTypeName parsed;
    // Parsing serves only to learn whether the name carries an assembly. "Shop.Item, Game" does
    // and is looked up as stored; "Shop.Item" does not and is first tried in the engine assembly.
    // A name that fails to parse skips that first try.
    const bool names = travik::vm::TypeNameReader(text.data(), text.size(), &parsed, false).ParseType(true);
    if (names && parsed.assemblyName.empty())
      found = System_Type_GetType(nullptr, System_String_Concat(nullptr, name, OrvexEngine_Events_OrvexEventBase_FindMethod_use_engineAssembly, nullptr),
                                  false, nullptr);
    // Neither lookup raises on an unknown type, because both pass false for it; a failure leaves
    // `found` null for the next step.
    if (found == nullptr) found = System_Type_GetType(nullptr, name, false, nullptr);
  }
  // A renamed or deleted type ends up here, so callers can use the result without a null test.
  return found != nullptr ? found : TypeOf(OrvexEngine_Events_OrvexEventBase_FindMethod_use_objectClass);
}

}  // namespace

// ---- persistent calls

void OrvexEngine_Events_PersistentCall_ctor(OrvexEngine_Events_PersistentCall_o* self, const MethodInfo*) {
  OrvexEngine_Events_PersistentCall_ctor_ResolveUsages();
  System_Object_ctor(Obj(self), nullptr);
  // Mode 0 means the listener takes the event's own arguments, so the event itself supplies both
  // the method lookup and the call.
  self->m_Mode = 0;
  // The cache is made at once, since the modes with a stored value read it in GetRuntimeCall
  // without a null test.
  auto* arguments = New<OrvexEngine_Events_ArgumentCache_o>(OrvexEngine_Events_PersistentCall_ctor_use_argumentCacheClass);
  OrvexEngine_Events_ArgumentCache_ctor(arguments, nullptr);
  self->m_Arguments = arguments;
  // A new listener starts switched on: GetRuntimeCall turns away state 0 and lets other values
  // through.
  self->m_CallState = 2;
}
OrvexEngine_Object_o* OrvexEngine_Events_PersistentCall_get_target(OrvexEngine_Events_PersistentCall_o* self, const MethodInfo*) {
  return self->m_Target;
}
TravikString* OrvexEngine_Events_PersistentCall_get_methodName(OrvexEngine_Events_PersistentCall_o* self, const MethodInfo*) {
  return self->m_MethodName;
}
int32_t OrvexEngine_Events_PersistentCall_get_mode(OrvexEngine_Events_PersistentCall_o* self, const MethodInfo*) { return self->m_Mode; }
OrvexEngine_Events_ArgumentCache_o* OrvexEngine_Events_PersistentCall_get_arguments(OrvexEngine_Events_PersistentCall_o* self,
                                                                                    const MethodInfo*) {
  return self->m_Arguments;
}
void OrvexEngine_Events_PersistentCall_set_callState(OrvexEngine_Events_PersistentCall_o* self, int32_t value, const MethodInfo*) {
  // Only the field changes. A call already built goes on running until the event is marked dirty,
  // which SetPersistentListenerState does after its own write.
  self->m_CallState = value;
}

// Checks that the target still exists and that a method name was chosen, not that the target has
// such a method. That comes out in GetRuntimeCall, where a failed lookup gives no call.
bool OrvexEngine_Events_PersistentCall_IsValid(OrvexEngine_Events_PersistentCall_o* self, const MethodInfo*) {
  return OrvexEngine_Object_op_Implicit(nullptr, self->m_Target, nullptr) && !EmptyText(self->m_MethodName);
}

// Turns a stored listener into a call that can run, or gives null when it is switched off, its
// method is not found or no call can be made for it. Initialize skips a null, so one broken
// listener does not stop the others from being built.
OrvexEngine_Events_BaseInvokableCall_o* OrvexEngine_Events_PersistentCall_GetRuntimeCall(OrvexEngine_Events_PersistentCall_o* self,
                                                                                        OrvexEngine_Events_OrvexEventBase_o* theEvent,
                                                                                        const MethodInfo*) {
  OrvexEngine_Events_PersistentCall_GetRuntimeCall_ResolveUsages();
  if (theEvent == nullptr || self->m_CallState == 0) return nullptr;
  // The lookup uses the same mode as the switch below, so the method found has the parameters that
  // the chosen kind of call passes. The two switches on the mode must be kept in step.
  System_Reflection_MethodInfo_o* method = OrvexEngine_Events_OrvexEventBase_FindMethod(theEvent, self, nullptr);
  if (method == nullptr) return nullptr;
  TravikObject* target = Obj(self->m_Target);
  OrvexEngine_Events_ArgumentCache_o* arguments = self->m_Arguments;
  switch (self->m_Mode) {
    case 0:
      // Only the event's own class knows its argument types, so it makes the call, through virtual
      // dispatch. OrvexEvent answers with a call that passes nothing.
      return classlib::CallVirtual<OrvexEngine_Events_BaseInvokableCall_o*>(Obj(theEvent), OrvexEngine_Events_PersistentCall_GetRuntimeCall_use_getDelegate,
                                                                            target, method);
    case 1: {
      auto* call = New<OrvexEngine_Events_InvokableCall_o>(OrvexEngine_Events_PersistentCall_GetRuntimeCall_use_invokableCallClass);
      OrvexEngine_Events_InvokableCall_ctor(call, target, method, nullptr);
      return call;
    }
    case 2:
      return OrvexEngine_Events_PersistentCall_GetObjectCall(nullptr, self->m_Target, method, arguments, nullptr);
    // From here on the stored value is read now, at the rebuild. With 7 in m_IntArgument the call
    // is made with 7, and a later change of the field reaches listeners only after the event has
    // been marked dirty and rebuilt.
    case 3: {
      auto* call = New<OrvexEngine_Events_CachedArgumentCall_1_System_Int32_o>(OrvexEngine_Events_PersistentCall_GetRuntimeCall_use_cachedIntClass);
      OrvexEngine_Events_CachedArgumentCall_1_ctor_System_Int32(call, self->m_Target, method, arguments->m_IntArgument, nullptr);
      return As<OrvexEngine_Events_BaseInvokableCall_o>(call);
    }
    case 4: {
      auto* call = New<OrvexEngine_Events_CachedArgumentCall_1_System_Single_o>(OrvexEngine_Events_PersistentCall_GetRuntimeCall_use_cachedFloatClass);
      OrvexEngine_Events_CachedArgumentCall_1_ctor_System_Single(call, self->m_Target, method, arguments->m_FloatArgument, nullptr);
      return As<OrvexEngine_Events_BaseInvokableCall_o>(call);
    }
    case 5: {
      auto* call = New<OrvexEngine_Events_CachedArgumentCall_1_System_Object_o>(OrvexEngine_Events_PersistentCall_GetRuntimeCall_use_cachedStringClass);
      // A string is a reference, so the constructor body for object arguments serves here, while
      // the class given to New still says string.
      OrvexEngine_Events_CachedArgumentCall_1_ctor_System_Object(call, self->m_Target, method, Obj(arguments->m_StringArgument), nullptr);
      return As<OrvexEngine_Events_BaseInvokableCall_o>(call);
    }
    case 6: {
      auto* call = New<OrvexEngine_Events_CachedArgumentCall_1_System_Boolean_o>(OrvexEngine_Events_PersistentCall_GetRuntimeCall_use_cachedBoolClass);
      OrvexEngine_Events_CachedArgumentCall_1_ctor_System_Boolean(call, self->m_Target, method, arguments->m_BoolArgument, nullptr);
      return As<OrvexEngine_Events_BaseInvokableCall_o>(call);
    }
    // A mode outside 0 to 6 has already ended above, since FindMethod gives null for it; this
    // keeps the switch complete.
    default:
      return nullptr;
  }
}

// Builds the call for a stored object argument. Its generic class depends on a type name known
// only at run time, so both the class and its constructor have to be looked up here instead of
// being named in the code.
OrvexEngine_Events_BaseInvokableCall_o* OrvexEngine_Events_PersistentCall_GetObjectCall(TravikObject*, OrvexEngine_Object_o* target,
                                                                                       System_Reflection_MethodInfo_o* method_,
                                                                                       OrvexEngine_Events_ArgumentCache_o* arguments,
                                                                                       const MethodInfo*) {
  OrvexEngine_Events_PersistentCall_GetObjectCall_ResolveUsages();
  TravikClass* declared = travik_class_from_system_type(Obj(ObjectArgumentType(arguments)));
  // A stored type name of a value type or of an open generic type, which no argument can have, gives no
  // call: the call type is made over closed reference types only.
  if (declared == nullptr || travik_class_is_valuetype(declared) || travik_class_is_generic(declared)) return nullptr;
  TravikClass* callClass = GenericInstance(OrvexEngine_Events_PersistentCall_GetObjectCall_use_cachedCallDefinition, &declared, 1);
  // An argument that exists but no longer fits the declared type is replaced by null, so the
  // listener still runs. One that is null or destroyed fails the first test and is passed on as it
  // is.
  OrvexEngine_Object_o* argument = arguments == nullptr ? nullptr : arguments->m_ObjectArgument;
  if (OrvexEngine_Object_op_Implicit(nullptr, argument, nullptr) && !travik_class_is_subclass_of(argument->klass, declared, true))
    argument = nullptr;
  // The constructor is recognised by its name and its three parameters: target, method and
  // argument. The loop runs through all methods, so the last match would win if there were
  // several.
  const MethodInfo* constructor = nullptr;
  void* iterator = nullptr;
  while (const MethodInfo* m = travik_class_get_methods(callClass, &iterator))
    if (std::strcmp(m->name, ".ctor") == 0 && m->parameterCount == 3) constructor = m;
  if (constructor == nullptr) return nullptr;
  TravikObject* call = travik_object_new(callClass);
  // All three arguments go in as plain references. That holds for the last one because value types
  // were turned away above.
  travik::CallMethodBody(constructor, call, Obj(target), Obj(method_), Obj(argument));
  // The cast below is unchecked, so the class has to prove here that it is a call; otherwise
  // virtual dispatch on the result would be meaningless.
  if (!travik_class_is_subclass_of(callClass, OrvexEngine_Events_PersistentCall_GetObjectCall_use_baseCallClass, false)) return nullptr;
  return As<OrvexEngine_Events_BaseInvokableCall_o>(call);
}

// ---- the stored listeners

void OrvexEngine_Events_PersistentCallGroup_ctor(OrvexEngine_Events_PersistentCallGroup_o* self, const MethodInfo*) {
  OrvexEngine_Events_PersistentCallGroup_ctor_ResolveUsages();
  System_Object_ctor(Obj(self), nullptr);
  // The list helper returns its own view of the list, so the result is cast to whatever type the
  // field declares.
  self->m_Calls = As<std::remove_pointer_t<decltype(self->m_Calls)>>(NewList(OrvexEngine_Events_PersistentCallGroup_ctor_use_callListClass));
}

// Valid indices run from 0 to the count less one: with three listeners, 0 to 2. The entry itself
// may be null, which the caller has to test.
OrvexEngine_Events_PersistentCall_o* OrvexEngine_Events_PersistentCallGroup_GetListener(OrvexEngine_Events_PersistentCallGroup_o* self,
                                                                                        int32_t index, const MethodInfo*) {
  ObjectList* calls = AsObjectList(self->m_Calls);
  if (calls == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (index < 0 || index >= Count(calls)) travik::vm::Exception::RaiseArgumentOutOfRangeException("index");
  return As<OrvexEngine_Events_PersistentCall_o>(At(calls, index));
}

// Appends one call for each usable stored listener, in stored order, and clears nothing first. The
// persistent part of `invokableList` must already be empty, or listeners would run twice;
// DirtyPersistentCalls sees to that.
void OrvexEngine_Events_PersistentCallGroup_Initialize(OrvexEngine_Events_PersistentCallGroup_o* self,
                                                      OrvexEngine_Events_InvokableCallList_o* invokableList,
                                                      OrvexEngine_Events_OrvexEventBase_o* ownerEvent, const MethodInfo*) {
  ObjectList* calls = AsObjectList(self->m_Calls);
  // A group without a list has no listeners and ends the loop before its first pass.
  for (int32_t i = 0; calls != nullptr && i < Count(calls); ++i) {
    auto* call = As<OrvexEngine_Events_PersistentCall_o>(At(calls, i));
    // Empty slots and listeners whose target is gone are passed over quietly, so an event with
    // such leftovers can still be invoked.
    if (call == nullptr || !OrvexEngine_Events_PersistentCall_IsValid(call, nullptr)) continue;
    OrvexEngine_Events_BaseInvokableCall_o* runtimeCall = OrvexEngine_Events_PersistentCall_GetRuntimeCall(call, ownerEvent, nullptr);
    if (runtimeCall != nullptr) OrvexEngine_Events_InvokableCallList_AddPersistentInvokableCall(invokableList, runtimeCall, nullptr);
  }
}

// ---- the call list

void OrvexEngine_Events_InvokableCallList_ctor(OrvexEngine_Events_InvokableCallList_o* self, const MethodInfo*) {
  OrvexEngine_Events_InvokableCallList_ctor_ResolveUsages();
  System_Object_ctor(Obj(self), nullptr);
  TravikClass* listClass = OrvexEngine_Events_InvokableCallList_ctor_use_callListClass;
  using List = std::remove_pointer_t<decltype(self->m_PersistentCalls)>;
  // Three separate lists: calls from stored listeners, calls added by code, and the joined copy
  // that Invoke walks. Keeping the first two apart lets a rebuild drop the stored ones without
  // losing the others.
  self->m_PersistentCalls = As<List>(NewList(listClass));
  self->m_RuntimeCalls = As<List>(NewList(listClass));
  self->m_ExecutingCalls = As<List>(NewList(listClass));
  self->m_NeedsUpdate = true;
}

void OrvexEngine_Events_InvokableCallList_AddPersistentInvokableCall(OrvexEngine_Events_InvokableCallList_o* self,
                                                                    OrvexEngine_Events_BaseInvokableCall_o* call, const MethodInfo*) {
  // Each change to either source list must set the flag below, or Invoke would go on walking the
  // old joined copy.
  Add(AsObjectList(self->m_PersistentCalls), Obj(call));
  self->m_NeedsUpdate = true;
}

void OrvexEngine_Events_InvokableCallList_AddListener(OrvexEngine_Events_InvokableCallList_o* self,
                                                     OrvexEngine_Events_BaseInvokableCall_o* call, const MethodInfo*) {
  // No search for an equal call is made: a callback added twice runs twice, and one RemoveListener
  // takes both away.
  Add(AsObjectList(self->m_RuntimeCalls), Obj(call));
  self->m_NeedsUpdate = true;
}

// Every matching runtime call goes, duplicates included; the others keep their order.
void OrvexEngine_Events_InvokableCallList_RemoveListener(OrvexEngine_Events_InvokableCallList_o* self, TravikObject* targetObj,
                                                        System_Reflection_MethodInfo_o* method_, const MethodInfo*) {
  OrvexEngine_Events_InvokableCallList_RemoveListener_ResolveUsages();
  ObjectList* runtime = AsObjectList(self->m_RuntimeCalls);
  const int32_t count = Count(runtime);
  std::vector<bool> matches(static_cast<size_t>(count));
  // All calls are asked before anything is moved. Find runs managed code that may raise, and in
  // that case the list is still as it was.
  for (int32_t i = 0; i < count; ++i) {
    TravikObject* call = At(runtime, i);
    // An empty entry never matches and is kept.
    matches[i] = call != nullptr &&
                 classlib::CallVirtual<bool>(call, OrvexEngine_Events_InvokableCallList_RemoveListener_use_find, targetObj, Obj(method_));
  }
  auto** items = static_cast<TravikObject**>(TravikArrayElements(runtime->_items));
  int32_t kept = 0;
  // The list is closed up in place. For A, B, A, C with A matching, B moves to 0 and C to 1, and
  // `kept` ends at 2. `kept` never passes `i`, so no entry is overwritten before it has been read.
  for (int32_t i = 0; i < count; ++i)
    if (!matches[i]) items[kept++] = items[i];
  // The slots left behind are emptied, or the array would keep the removed calls and their targets
  // from being collected.
  for (int32_t i = kept; i < count; ++i) items[i] = nullptr;
  runtime->_size = kept;
  // The array was changed behind the list's back, so the version is raised by hand; an enumerator
  // in progress notices the change by it.
  ++runtime->_version;
  self->m_NeedsUpdate = true;
}

// Calls added by code stay, since nothing stored could bring them back.
void OrvexEngine_Events_InvokableCallList_ClearPersistent(OrvexEngine_Events_InvokableCallList_o* self, const MethodInfo*) {
  Clear(AsObjectList(self->m_PersistentCalls));
  self->m_NeedsUpdate = true;
}

// The executing list is a snapshot: listeners added or removed meanwhile count from the next
// invocation. A listener's exception ends the invocation and reaches the caller.
void OrvexEngine_Events_InvokableCallList_Invoke(OrvexEngine_Events_InvokableCallList_o* self, TravikArray* parameters, const MethodInfo*) {
  OrvexEngine_Events_InvokableCallList_Invoke_ResolveUsages();
  ObjectList* executing = AsObjectList(self->m_ExecutingCalls);
  // The joined copy is filled again only after a change, so repeated invocations with the same
  // listeners allocate and copy nothing here.
  if (self->m_NeedsUpdate) {
    Clear(executing);
    // The order of the two groups in this list decides the order of execution.
    for (ObjectList* group : {AsObjectList(self->m_PersistentCalls), AsObjectList(self->m_RuntimeCalls)})
      for (int32_t i = 0; i < Count(group); ++i) Add(executing, At(group, i));
    // The flag is dropped after the copy is complete. If filling it raised, the next invocation
    // would clear the list and begin again.
    self->m_NeedsUpdate = false;
  }
  for (int32_t i = 0; i < Count(executing); ++i)
    classlib::CallVirtual<void>(At(executing, i), OrvexEngine_Events_InvokableCallList_Invoke_use_invoke, parameters);
}

// ---- the event base

void OrvexEngine_Events_OrvexEventBase_ctor(OrvexEngine_Events_OrvexEventBase_o* self, const MethodInfo*) {
  OrvexEngine_Events_OrvexEventBase_ctor_ResolveUsages();
  System_Object_ctor(Obj(self), nullptr);
  // The event starts out dirty, so its first invocation builds calls from whatever listeners have
  // been loaded by then.
  self->m_CallsDirty = true;
  auto* calls = New<OrvexEngine_Events_InvokableCallList_o>(OrvexEngine_Events_OrvexEventBase_ctor_use_callListClass);
  OrvexEngine_Events_InvokableCallList_ctor(calls, nullptr);
  self->m_Calls = calls;
  auto* group = New<OrvexEngine_Events_PersistentCallGroup_o>(OrvexEngine_Events_OrvexEventBase_ctor_use_groupClass);
  OrvexEngine_Events_PersistentCallGroup_ctor(group, nullptr);
  self->m_PersistentCalls = group;
  // The object already has its final class while the base constructor runs, so a derived event
  // stores its own name.
  self->m_TypeName = QualifiedName(Obj(self));
}

TravikString* OrvexEngine_Events_OrvexEventBase_ToString(OrvexEngine_Events_OrvexEventBase_o* self, const MethodInfo*) {
  // System.Object's version is called directly, not through virtual dispatch, which would lead
  // back here. That version already gives the type's name, so a plain OrvexEvent prints
  // "OrvexEngine.Events.OrvexEvent" twice with a space between.
  TravikString* text = System_Object_ToString(Obj(self), nullptr);
  TravikString* full = System_MonoType_getFullName(As<System_MonoType_o>(TypeOf(self->klass)), true, false, nullptr);
  return System_String_Concat(nullptr, System_String_Concat(nullptr, text, travik::vm::String::New(" "), nullptr), full, nullptr);
}

// There is nothing to prepare: the type name is set by the constructor and again after loading.
void OrvexEngine_Events_OrvexEventBase_OnBeforeSerialize(OrvexEngine_Events_OrvexEventBase_o*, const MethodInfo*) {}

void OrvexEngine_Events_OrvexEventBase_OnAfterDeserialize(OrvexEngine_Events_OrvexEventBase_o* self, const MethodInfo*) {
  // Calls built from the earlier listeners would no longer match the loaded ones, so they go, and
  // the next invocation builds new ones.
  OrvexEngine_Events_OrvexEventBase_DirtyPersistentCalls(self, nullptr);
  // The loaded name is overwritten with that of the present class, which matters when the class
  // was renamed or moved since saving.
  self->m_TypeName = QualifiedName(Obj(self));
}

System_Reflection_MethodInfo_o* OrvexEngine_Events_OrvexEventBase_FindMethod(OrvexEngine_Events_OrvexEventBase_o* self,
                                                                            OrvexEngine_Events_PersistentCall_o* call, const MethodInfo*) {
  // The argument type is worked out whatever the mode, but only mode 2 makes use of it.
  return OrvexEngine_Events_OrvexEventBase_FindMethod_Named(self, call->m_MethodName, Obj(call->m_Target), call->m_Mode,
                                                            ObjectArgumentType(call->m_Arguments), nullptr);
}

// Translates the mode into the parameter types the listener method must have. Modes 2 to 6 each
// choose one class and share the lookup at the end: mode 4 and the name "SetVolume" look for
// SetVolume with one float.
System_Reflection_MethodInfo_o* OrvexEngine_Events_OrvexEventBase_FindMethod_Named(OrvexEngine_Events_OrvexEventBase_o* self,
                                                                                  TravikString* name, TravikObject* listener, int32_t mode,
                                                                                  System_Type_o* argumentType, const MethodInfo*) {
  OrvexEngine_Events_OrvexEventBase_FindMethod_Named_ResolveUsages();
  TravikClass* typeClass = OrvexEngine_Events_OrvexEventBase_FindMethod_Named_use_typeClass;
  TravikClass* single = nullptr;
  switch (mode) {
    case 0:
      // The event's class decides which parameters fit its own arguments, so the question goes to
      // it by virtual dispatch.
      return classlib::CallVirtual<System_Reflection_MethodInfo_o*>(Obj(self), OrvexEngine_Events_OrvexEventBase_FindMethod_Named_use_findEventMethod,
                                                                    name, listener);
    case 1:
      return ValidMethod(listener, name, NewTypeArray(typeClass, {}));
    case 2: {
      // A missing type, or one without a class, falls back to the engine's base object class.
      TravikClass* declared = argumentType == nullptr ? nullptr : travik_class_from_system_type(Obj(argumentType));
      single = declared != nullptr ? declared : OrvexEngine_Events_OrvexEventBase_FindMethod_Named_use_objectClass;
      break;
    }
    case 3:
      single = OrvexEngine_Events_OrvexEventBase_FindMethod_Named_use_intClass;
      break;
    case 4:
      single = OrvexEngine_Events_OrvexEventBase_FindMethod_Named_use_floatClass;
      break;
    case 5:
      single = OrvexEngine_Events_OrvexEventBase_FindMethod_Named_use_stringClass;
      break;
    case 6:
      single = OrvexEngine_Events_OrvexEventBase_FindMethod_Named_use_boolClass;
      break;
    default:
      return nullptr;
  }
  return ValidMethod(listener, name, NewTypeArray(typeClass, {single}));
}

// Clearing and marking belong together. Marking alone would make the next rebuild append to the
// old calls, so two listeners would become four; clearing alone would leave the stored listeners
// silent.
void OrvexEngine_Events_OrvexEventBase_DirtyPersistentCalls(OrvexEngine_Events_OrvexEventBase_o* self, const MethodInfo*) {
  OrvexEngine_Events_InvokableCallList_ClearPersistent(self->m_Calls, nullptr);
  self->m_CallsDirty = true;
}

// Reflection is costly, so the work is done once after each marking and later invocations return
// at the first test.
void OrvexEngine_Events_OrvexEventBase_RebuildPersistentCallsIfNeeded(OrvexEngine_Events_OrvexEventBase_o* self, const MethodInfo*) {
  if (!self->m_CallsDirty) return;
  OrvexEngine_Events_PersistentCallGroup_Initialize(self->m_PersistentCalls, self->m_Calls, self, nullptr);
  self->m_CallsDirty = false;
}

void OrvexEngine_Events_OrvexEventBase_AddCall(OrvexEngine_Events_OrvexEventBase_o* self, OrvexEngine_Events_BaseInvokableCall_o* call,
                                               const MethodInfo*) {
  // The call goes to the runtime list, so it outlives a rebuild and is not saved with the event.
  OrvexEngine_Events_InvokableCallList_AddListener(self->m_Calls, call, nullptr);
}

void OrvexEngine_Events_OrvexEventBase_RemoveListener(OrvexEngine_Events_OrvexEventBase_o* self, TravikObject* targetObj,
                                                      System_Reflection_MethodInfo_o* method_, const MethodInfo*) {
  // Listeners stored with the event are not touched by this; they are switched off through their
  // state.
  OrvexEngine_Events_InvokableCallList_RemoveListener(self->m_Calls, targetObj, method_, nullptr);
}

void OrvexEngine_Events_OrvexEventBase_Invoke(OrvexEngine_Events_OrvexEventBase_o* self, TravikArray* parameters, const MethodInfo*) {
  // The rebuild has to come first: the calls it adds also flag the list, so that the invocation
  // below copies them before running.
  OrvexEngine_Events_OrvexEventBase_RebuildPersistentCallsIfNeeded(self, nullptr);
  OrvexEngine_Events_InvokableCallList_Invoke(self->m_Calls, parameters, nullptr);
}

void OrvexEngine_Events_OrvexEventBase_SetPersistentListenerState(OrvexEngine_Events_OrvexEventBase_o* self, int32_t index, int32_t state,
                                                                  const MethodInfo*) {
  // An index out of range raises here, before any state has been changed.
  OrvexEngine_Events_PersistentCall_o* listener = OrvexEngine_Events_PersistentCallGroup_GetListener(self->m_PersistentCalls, index, nullptr);
  if (listener != nullptr) listener->m_CallState = state;
  // Marking the event makes the new state count from the next invocation, because the state is
  // looked at only while calls are being built.
  OrvexEngine_Events_OrvexEventBase_DirtyPersistentCalls(self, nullptr);
}

// Methods declared by System.Object are never found, and a primitive argument never binds to an object
// parameter through boxing: the search then goes on in the base classes.
System_Reflection_MethodInfo_o* OrvexEngine_Events_OrvexEventBase_GetValidMethodInfo(TravikObject*, TravikObject* obj,
                                                                                    TravikString* functionName, TravikArray* argumentTypes,
                                                                                    const MethodInfo*) {
  OrvexEngine_Events_OrvexEventBase_GetValidMethodInfo_ResolveUsages();
  if (obj == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // Instance, public and non-public, 52 together. Static methods are left out, so a listener has
  // to be a method of the target object.
  constexpr int32_t kInstancePublicNonPublic = 4 | 16 | 32;
  auto** types = static_cast<System_Type_o**>(TravikArrayElements(argumentTypes));
  // The walk starts at the object's own class, so a method redefined there wins over the inherited
  // one. Going class by class also finds private methods of base classes, which a search on the
  // derived type does not return.
  for (TravikClass* c = obj->klass; c != nullptr && c != OrvexEngine_Events_OrvexEventBase_GetValidMethodInfo_use_systemObjectClass;
       c = travik_class_get_parent(c)) {
    System_Reflection_MethodInfo_o* found =
        System_Type_GetMethod(TypeOf(c), functionName, kInstancePublicNonPublic, nullptr, argumentTypes, nullptr, nullptr);
    if (found == nullptr) continue;
    const MethodInfo* record = MethodRecordOf(found);
    bool agree = true;
    // The method found takes as many parameters as there are argument types, so one index serves
    // both. For int against object, one side is primitive and the other is not, and the method is
    // refused; int against int agrees, as do two reference types.
    for (uint32_t i = 0; agree && i < record->parameterCount; ++i)
      agree = IsPrimitive(travik_class_get_type(travik_class_from_system_type(Obj(types[i])))) == IsPrimitive(record->parameters[i].parameterType);
    if (agree) return found;
  }
  return nullptr;
}

// ---- the event without arguments

void OrvexEngine_Events_OrvexEvent_ctor(OrvexEngine_Events_OrvexEvent_o* self, const MethodInfo*) {
  OrvexEngine_Events_OrvexEvent_ctor_ResolveUsages();
  // One empty array is made for the event's lifetime and passed on by each invocation, which saves
  // an allocation per call.
  self->m_InvokeArray = travik_array_new(OrvexEngine_Events_OrvexEvent_ctor_use_objectClass, 0);
  OrvexEngine_Events_OrvexEventBase_ctor(self, nullptr);
}

void OrvexEngine_Events_OrvexEvent_AddListener(OrvexEngine_Events_OrvexEvent_o* self, OrvexEngine_Events_OrvexAction_o* call, const MethodInfo*) {
  // A null action is wrapped and added as well. Its call holds a null callback, which AllowInvoke
  // turns away at each invocation.
  OrvexEngine_Events_OrvexEventBase_AddCall(self, OrvexEngine_Events_OrvexEvent_GetDelegate_Action(nullptr, call, nullptr), nullptr);
}

void OrvexEngine_Events_OrvexEvent_RemoveListener(OrvexEngine_Events_OrvexEvent_o* self, OrvexEngine_Events_OrvexAction_o* call,
                                                  const MethodInfo*) {
  // This raises the null-reference error for a null `call`, and so has to come before its target
  // is read below.
  System_Reflection_MethodInfo_o* method = OrvexEngine_DelegateHelpers_GetMethodInfo(nullptr, call, nullptr);
  // Matching goes by target and method, so a new delegate over the same method removes a listener
  // added through another delegate object.
  OrvexEngine_Events_OrvexEventBase_RemoveListener(self, call->target, method, nullptr);
}

System_Reflection_MethodInfo_o* OrvexEngine_Events_OrvexEvent_FindEventMethod(OrvexEngine_Events_OrvexEvent_o*, TravikString* name,
                                                                             TravikObject* targetObj, const MethodInfo*) {
  OrvexEngine_Events_OrvexEvent_FindEventMethod_ResolveUsages();
  // Without event arguments, a mode 0 listener must be a method with no parameters, the same
  // lookup that mode 1 makes.
  return ValidMethod(targetObj, name, NewTypeArray(OrvexEngine_Events_OrvexEvent_FindEventMethod_use_typeClass, {}));
}

// The counterpart of FindEventMethod: the method found there is bound here, and the two must agree
// on the parameters.
OrvexEngine_Events_BaseInvokableCall_o* OrvexEngine_Events_OrvexEvent_GetDelegate(OrvexEngine_Events_OrvexEvent_o*, TravikObject* target,
                                                                                 System_Reflection_MethodInfo_o* theFunction, const MethodInfo*) {
  OrvexEngine_Events_OrvexEvent_GetDelegate_ResolveUsages();
  auto* call = New<OrvexEngine_Events_InvokableCall_o>(OrvexEngine_Events_OrvexEvent_GetDelegate_use_invokableCallClass);
  OrvexEngine_Events_InvokableCall_ctor(call, target, theFunction, nullptr);
  return call;
}

OrvexEngine_Events_BaseInvokableCall_o* OrvexEngine_Events_OrvexEvent_GetDelegate_Action(TravikObject*, OrvexEngine_Events_OrvexAction_o* action,
                                                                                        const MethodInfo*) {
  OrvexEngine_Events_OrvexEvent_GetDelegate_Action_ResolveUsages();
  auto* call = New<OrvexEngine_Events_InvokableCall_o>(OrvexEngine_Events_OrvexEvent_GetDelegate_Action_use_invokableCallClass);
  // The delegate already exists, so this path does no binding by reflection, unlike the one for
  // stored listeners.
  OrvexEngine_Events_InvokableCall_ctor_Action(call, action, nullptr);
  return call;
}

void OrvexEngine_Events_OrvexEvent_Invoke(OrvexEngine_Events_OrvexEvent_o* self, const MethodInfo*) {
  OrvexEngine_Events_OrvexEventBase_Invoke(self, self->m_InvokeArray, nullptr);
}

// ---- calls

void OrvexEngine_Events_BaseInvokableCall_ctor(OrvexEngine_Events_BaseInvokableCall_o* self, const MethodInfo*) {
  System_Object_ctor(Obj(self), nullptr);
}

void OrvexEngine_Events_BaseInvokableCall_ctor_Bound(OrvexEngine_Events_BaseInvokableCall_o* self, TravikObject* target,
                                                     System_Reflection_MethodInfo_o* function, const MethodInfo*) {
  System_Object_ctor(Obj(self), nullptr);
  // The target is tested first, so when both are null the error names "target". A null target is
  // refused, which means calls built this way are bound to an object.
  if (target == nullptr) travik::vm::Exception::RaiseArgumentNullException("target");
  if (function == nullptr) travik::vm::Exception::RaiseArgumentNullException("function");
}

bool OrvexEngine_Events_BaseInvokableCall_AllowInvoke(TravikObject*, System_Delegate_o* delegate, const MethodInfo*) {
  return AllowInvoke(delegate);
}

void OrvexEngine_Events_InvokableCall_ctor(OrvexEngine_Events_InvokableCall_o* self, TravikObject* target,
                                           System_Reflection_MethodInfo_o* theFunction, const MethodInfo*) {
  OrvexEngine_Events_InvokableCall_ctor_ResolveUsages();
  // The null checks run before any delegate is made, so a missing argument gives an error naming
  // it instead of a binding failure.
  OrvexEngine_Events_BaseInvokableCall_ctor_Bound(self, target, theFunction, nullptr);
  // The callback of a new object is still null, so the combination is just the delegate made here.
  self->m_Callback = As<OrvexEngine_Events_OrvexAction_o>(
      CombineBoundCallback(self->m_Callback, OrvexEngine_Events_InvokableCall_ctor_use_actionClass, target, theFunction));
}

void OrvexEngine_Events_InvokableCall_ctor_Action(OrvexEngine_Events_InvokableCall_o* self, OrvexEngine_Events_OrvexAction_o* action,
                                                  const MethodInfo*) {
  OrvexEngine_Events_BaseInvokableCall_ctor(self, nullptr);
  // No class check is needed, since both sides are declared as OrvexAction.
  self->m_Callback = As<OrvexEngine_Events_OrvexAction_o>(System_Delegate_Combine(nullptr, self->m_Callback, action, nullptr));
}

void OrvexEngine_Events_InvokableCall_Invoke(OrvexEngine_Events_InvokableCall_o* self, TravikArray*, const MethodInfo*) {
  // When the target has been destroyed the call does nothing and raises nothing. It stays in its
  // list until it is removed or the list is rebuilt.
  if (AllowInvoke(self->m_Callback)) OrvexEngine_Events_OrvexAction_Invoke(self->m_Callback, nullptr);
}

bool OrvexEngine_Events_InvokableCall_Find(OrvexEngine_Events_InvokableCall_o* self, TravikObject* targetObj,
                                           System_Reflection_MethodInfo_o* method_, const MethodInfo*) {
  // RemoveListener asks this of each runtime call and drops those that answer true.
  return CallbackIs(self->m_Callback, targetObj, method_);
}

void OrvexEngine_Events_OrvexAction_Invoke(OrvexEngine_Events_OrvexAction_o* self, const MethodInfo*) {
  // An exception from one entry ends the walk, and the entries after it do not run.
  classlib::ForEachInvocation(self, [](System_MulticastDelegate_o* entry) { classlib::CallEntry(entry); });
}

TravikObject* OrvexEngine_Events_OrvexAction_BeginInvoke(OrvexEngine_Events_OrvexAction_o* self, System_AsyncCallback_o* callback,
                                                       TravikObject* state, const MethodInfo*) {
  // The braces are the empty argument list of a delegate that takes none.
  return classlib::BeginInvoke(self, {}, callback, state);
}

void OrvexEngine_Events_OrvexAction_EndInvoke(OrvexEngine_Events_OrvexAction_o*, TravikObject* result, const MethodInfo*) {
  // `result` has to be the object that BeginInvoke returned for this call.
  classlib::EndInvoke(result);
}

// ---- delegate helpers

System_Delegate_o* OrvexEngine_DelegateHelpers_CreateDelegate(TravikObject*, System_Reflection_MethodInfo_o* method_, System_Type_o* type,
                                                              TravikObject* target, const MethodInfo*) {
  // True asks for an error when the method does not fit the delegate type or the target, so
  // callers need no null test. Note that type, target and method stand in another order here than
  // in the helper's own parameters.
  return System_Delegate_CreateDelegate(nullptr, type, target, method_, true, nullptr);
}

System_Reflection_MethodInfo_o* OrvexEngine_DelegateHelpers_GetMethodInfo(TravikObject*, System_Delegate_o* delegate, const MethodInfo*) {
  // The check comes first so that a null delegate raises the managed error instead of being read
  // through.
  if (delegate == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return System_Delegate_get_Method(delegate, nullptr);
}

// ---- object stack

void OrvexEngine_ObjectStack_ctor(OrvexEngine_ObjectStack_o* self, const MethodInfo*) {
  // The stack adds no state of its own; the base constructor sets up its storage.
  System_Collections_Stack_ctor(self, nullptr);
}
