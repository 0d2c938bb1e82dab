// The generic forms of the events' callbacks, calls and events, one body per form the program has:
// one-argument forms over booleans, integers, floats, colours, 2D vectors and references (all reference
// types share one body), and the two- to four-argument forms over references. A call checks the number
// and the types of its arguments before it asks whether its callback may run; a value argument is
// unboxed only then, so a null one fails as a null reference, after that test.
#include <type_traits>

#include "EventCalls.h"
#include "GenericArguments.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "mscorlib/System/AsyncCalls.h"
#include "mscorlib/System/DelegateChain.h"
#include "utils/StringUtils.h"
#include "vm/Exception.h"

using namespace orvex_engine;

namespace {

// The generic bodies are stamped out by macros, and the templates above them hold the logic the
// forms share. An event's Invoke puts its argument into m_InvokeArray and hands that array to the
// event base. A call's Invoke takes such an array, checks and converts the elements in
// InvokeChecked, and passes plain values to the callback's Invoke, which runs the delegate's
// entries. One body can serve several type arguments, so classes are read from the object's own
// klass at run time. An event must be constructed before it is invoked, since its constructor
// makes the array, and each ResolveUsages call precedes the use_ values read after it.
TravikObject* ObjectOf(void* object) { return static_cast<TravikObject*>(object); }

// The generic class a call or event is an instance of: itself, or the nearest base that is one.
TravikClass* GenericOwner(TravikClass* klass) {
  while (klass != nullptr && klass->genericClass == nullptr) klass = travik_class_get_parent(klass);
  // Null comes back when the chain ends without a generic instance, and also for a null klass. An
  // ordinary class derived from a one-argument event over integers has no genericClass itself, so
  // the loop steps to its parent and returns that. Callers ask the result for type arguments
  // straight away, so they need an object with a generic class somewhere in its chain.
  return klass;
}

// Used where an argument must travel as an object: in BeginInvoke's argument list and in the
// one-element array of a cached-argument call. For a reference form klass is ignored and the same
// object comes back, null included. For a value form klass must be the class of T, because it
// decides the type of the box.
template <class T>
TravikObject* Box(TravikClass* klass, T value) {
  // The choice has to be made at compile time: with a plain if, both branches would be compiled
  // for each T, and a bool or a colour does not convert to the void* that ObjectOf takes.
  if constexpr (std::is_pointer_v<T>)
    return ObjectOf(value);
  else
    return travik_value_box(klass, &value);
}

// The event's own argument array keeps its box of a value argument: the calls it hands the array to copy
// the value out, so the box is refilled in place instead of made anew on every invocation.
template <class T>
void StoreArgument(TravikObject** slot, TravikClass* klass, T value) {
  // A reference needs no box, so the slot takes the pointer itself, null included, and klass plays
  // no part. The previous invocation's argument is simply overwritten.
  if constexpr (std::is_pointer_v<T>) {
    *slot = ObjectOf(value);
  } else {
    // The slot is empty until the first invocation, so that one makes the box. With an integer
    // event, Invoke(5) allocates a box holding 5, and a following Invoke(7) finds a box of the
    // same class and writes 7 into it without allocating. The class test guards the raw write:
    // storing a T into a box of another class could overrun its storage or change its meaning.
    if (*slot != nullptr && (*slot)->klass == klass)
      *static_cast<T*>(travik_object_unbox(*slot)) = value;
    else
      *slot = travik_value_box(klass, &value);
  }
}

// An element already checked to be null or a T.
template <class T>
T Unbox(TravikObject* element, TravikClass* klass) {
  // Only the value branch can fail or needs klass. The reference branch leans wholly on the type
  // check InvokeChecked has made before calling here.
  if constexpr (std::is_pointer_v<T>) {
    // Null passes through, as does an instance of a derived class, since a reference parameter may
    // hold either. No cast is made, because all reference forms work on the plain object type.
    return element;
  } else {
    // A value type has no null, so an empty element cannot become a T. The element check in
    // InvokeChecked lets null by, which leaves this as the place where it is stopped, before the
    // unboxing below would read through it.
    if (element == nullptr) travik::vm::Exception::RaiseNullReferenceException();
    // The comparison is exact, with no allowance for related classes, because the next line reads
    // the box's storage directly as a T. A box of a different value class would have its bytes
    // taken for the wrong type.
    if (element->klass != klass) RaiseInvalidCast(element, klass);
    // The value is returned as a copy, so the callback's argument no longer depends on the box.
    // This is what allows StoreArgument to refill the same box on a later invocation without
    // changing an argument already passed on.
    return *static_cast<T*>(travik_object_unbox(element));
  }
}

// Being noreturn, this ends the path in InvokeChecked: the element reads that follow the count
// test are never reached with an array of the wrong length. The message is the calling form's own
// countMessage, so that form must have resolved its usages first.
[[noreturn]] void RaiseWrongCount(TravikString* message) {
  // Managed strings hold UTF-16, while the exception lookup takes a narrow C string, hence the
  // conversion.
  const std::string text = travik::utils::StringUtils::Utf16ToUtf8(TravikStringChars(message));
  // The pointer from c_str() is valid only while text lives, which is why the converted string is
  // kept in a named local for the whole of this statement.
  travik::vm::Exception::Raise(travik::vm::Exception::Get("System", "ArgumentException", text.c_str()));
}

// The checks, then the call of `invoke` with the converted elements.
template <class... T, class Call, class Invoke, size_t... I>
void InvokeChecked(Call* self, TravikArray* args, TravikString* countMessage, Invoke&& invoke, std::index_sequence<I...>) {
  constexpr size_t n = sizeof...(T);
  // This test comes first because the next one reads the array's length. A missing array is
  // therefore reported as a null reference, not as a wrong count.
  if (args == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // The count must match exactly: a two-argument call refuses an array of three elements just as
  // it refuses one of one. The test also bounds the element reads below, which go through a raw
  // pointer without a range check of their own.
  if (args->length != n) RaiseWrongCount(countMessage);
  // The array starts uninitialised. Both branches below fill each of its n entries before the
  // element check reads them, and a new branch would have to do the same.
  TravikClass* classes[n];
  // The template is instantiated separately for each value form, so each has its own static and
  // the boolean form's class never mixes with the integer form's. A reference form must not keep
  // such a static: its one body serves calls over many classes, and the first one met would then
  // be used to check the arguments of all the others.
  if constexpr (n == 1 && !(std::is_pointer_v<T> && ...)) {
    // A value form's body serves one argument type only: its class is found once.
    static TravikClass* const kValueClass = GenericArgument(GenericOwner(self->klass), 0);
    // Only the first call of this form walks the class chain, and C++ makes that initialisation
    // happen once even when threads arrive together. It does not matter whether the first object
    // is a plain call or a cached-argument call, as both carry the value type at index 0 of their
    // generic owner.
    classes[0] = kValueClass;
  } else {
    // The wanted classes come from the call object itself, not from a method record, which the
    // forms ignore. The fold then fills the array in index order: for two arguments, classes[0]
    // gets type argument 0 and classes[1] gets type argument 1.
    TravikClass* owner = GenericOwner(self->klass);
    ((classes[I] = GenericArgument(owner, I)), ...);
  }
  // The elements are checked from left to right, and all of them before any is converted or the
  // callback runs, so a bad last argument cannot leave the work half done. Null and an exact class
  // match pass at once. Anything else, an instance of a derived class included, goes to
  // ThrowOnInvalidArgument for the slower decision.
  auto** elements = static_cast<TravikObject**>(TravikArrayElements(args));
  ((elements[I] == nullptr || elements[I]->klass == classes[I] ? void() : ThrowOnInvalidArgument(elements[I], classes[I])), ...);
  // A callback that may not run ends the call quietly, with no error. Since this comes after the
  // checks, a wrong count or type is still reported for such a callback, whereas an integer call
  // given a null element just returns here. With a callback that may run, the same null goes on to
  // Unbox and raises.
  if (!AllowInvoke(self->m_Callback)) return;
  // C++ leaves the order in which function arguments are evaluated open. That is harmless here:
  // the forms with several arguments take references only, whose Unbox cannot fail, and a value
  // form has just one element to convert.
  invoke(Unbox<T>(elements[I], classes[I])...);
}

// Builds a call from a target and a method, as GetDelegate does for an event. The callback's type
// is deduced from the call's own field, so the same template serves the forms of one to four
// arguments.
template <class Call>
void ConstructBound(Call* self, TravikObject* target, System_Reflection_MethodInfo_o* function) {
  // The base part is constructed before the callback is touched, so if it raises, m_Callback is
  // left as it was.
  OrvexEngine_Events_BaseInvokableCall_ctor_Bound(self, target, function, nullptr);
  // The delegate's class is taken from the declared type of the field in the object's real class.
  // In the shared reference body this is what tells a call over strings from a call over any other
  // class, where the C++ type would say only object. FieldClass also searches the base classes, so
  // a derived call class finds the field too. The new delegate is combined with the field's
  // current value, and the result is written back. As wants the pointed-to type, hence
  // remove_pointer_t.
  self->m_Callback = As<std::remove_pointer_t<decltype(self->m_Callback)>>(
      CombineBoundCallback(self->m_Callback, FieldClass(self->klass, "m_Callback"), target, function));
}

// Builds a call around a delegate the caller already has, which is how AddListener and the
// GetDelegate form that takes an action make theirs. No target or method is needed, because the
// delegate carries both.
template <class Call, class Action>
void ConstructWithCallback(Call* self, Action* callback) {
  // Unlike ConstructBound, this uses the base constructor without a target and function, as there
  // are none to hand over.
  OrvexEngine_Events_BaseInvokableCall_ctor(self, nullptr);
  // The current field value is passed first and the new callback second, and the result replaces
  // the field. The class again comes from the field in the object's real class, so the shared
  // reference body works with the exact delegate class and not merely the C++ type Action.
  self->m_Callback = As<Action>(CombineCallback(self->m_Callback, callback, FieldClass(self->klass, "m_Callback")));
}

// The call class of an event's own arguments (the program's instance for value types, one made at run
// time for reference types).
TravikClass* CallClassOf(TravikClass* eventClass, TravikClass* sibling) {
  // An event class is often a plain class derived from a generic event, and its arguments are then
  // found on that base. The result is used without a null test, so eventClass must have a generic
  // instance in its chain.
  TravikClass* owner = GenericOwner(eventClass);
  // The count is read from the instance itself, so one function serves events of each arity: 1 for
  // a one-argument event, up to 4 for the largest form here.
  const uint32_t count = owner->genericClass->context.classInstantiation->argumentCount;
  // Four slots match the largest event form in use. An event with more arguments would write past
  // the end in the loop below, so this size has to grow together with the forms. Unused slots stay
  // null.
  TravikClass* arguments[4] = {};
  // The order is kept, so the call's parameter i has the same class as the event's parameter i.
  // InvokeChecked later reads them back by these positions.
  for (uint32_t i = 0; i < count; ++i) arguments[i] = GenericArgument(owner, i);
  // Only the first count entries are meaningful, so the count goes along with the array. For an
  // event over strings, the array begins with the string class and count is 1, and the call made
  // from the result will check its argument against the string class.
  return GenericInstance(sibling, arguments, count);
}

// The arity passed in must equal the form's number of parameters, since it becomes the array's
// length and InvokeChecked demands an exact match. The one-argument forms pass 1 and the others
// pass their N.
template <class Event>
void ConstructEvent(Event* self, TravikClass* objectClass, int32_t arity) {
  // The array is made once per event and used again for each invocation. Its elements start as
  // null, which is how StoreArgument knows that no box exists yet. It is set ahead of the base
  // constructor, the order C# gives to field initialisers.
  self->m_InvokeArray = travik_array_new(objectClass, arity);
  // The last argument is the method record. Null is enough for the forms in this code, which leave
  // that parameter unnamed and read their type arguments from the object's class.
  OrvexEngine_Events_OrvexEventBase_ctor(self, nullptr);
}

}  // namespace


// One-argument forms. `Suffix` names the form's type argument as the generated symbols do.
#define ORVEX_ONE_ARGUMENT_FORMS(Suffix, CType, ArgumentClass)                                                                                   \
  void OrvexEngine_Events_OrvexAction_1_Invoke_##Suffix(OrvexEngine_Events_OrvexAction_1_##Suffix##_o* self, CType arg0,            \
                                                        const MethodInfo*) {                                                       \
    classlib::ForEachInvocation(self, [&](System_MulticastDelegate_o* entry) { classlib::CallEntry(entry, arg0); });              \
  }                                                                                                                                 \
  TravikObject* OrvexEngine_Events_OrvexAction_1_BeginInvoke_##Suffix(OrvexEngine_Events_OrvexAction_1_##Suffix##_o* self, CType arg0, \
                                                                    System_AsyncCallback_o* callback, TravikObject* state,         \
                                                                    const MethodInfo*) {                                           \
    return classlib::BeginInvoke(self, {Box(GenericArgument(GenericOwner(self->klass), 0), arg0)}, callback, state);             \
  }                                                                                                                                 \
  void OrvexEngine_Events_OrvexAction_1_EndInvoke_##Suffix(OrvexEngine_Events_OrvexAction_1_##Suffix##_o*, TravikObject* result,    \
                                                          const MethodInfo*) {                                                     \
    classlib::EndInvoke(result);                                                                                                    \
  }                                                                                                                                 \
  void OrvexEngine_Events_InvokableCall_1_ctor_##Suffix(OrvexEngine_Events_InvokableCall_1_##Suffix##_o* self, TravikObject* target, \
                                                        System_Reflection_MethodInfo_o* theFunction, const MethodInfo*) {           \
    ConstructBound(self, target, theFunction);                                                                                      \
  }                                                                                                                                 \
  void OrvexEngine_Events_InvokableCall_1_ctor_Action_##Suffix(OrvexEngine_Events_InvokableCall_1_##Suffix##_o* self,               \
                                                               OrvexEngine_Events_OrvexAction_1_##Suffix##_o* callback,             \
                                                               const MethodInfo*) {                                                \
    ConstructWithCallback(self, callback);                                                                                          \
  }                                                                                                                                 \
  void OrvexEngine_Events_InvokableCall_1_Invoke_##Suffix(OrvexEngine_Events_InvokableCall_1_##Suffix##_o* self, TravikArray* args, \
                                                          const MethodInfo*) {                                                     \
    OrvexEngine_Events_InvokableCall_1_Invoke_ResolveUsages();                                                           \
    InvokeChecked<CType>(                                                                                                           \
        self, args, OrvexEngine_Events_InvokableCall_1_Invoke_use_countMessage,                                          \
        [self](CType value) { OrvexEngine_Events_OrvexAction_1_Invoke_##Suffix(self->m_Callback, value, nullptr); },                \
        std::index_sequence<0>());                                                                                                  \
  }                                                                                                                                 \
  bool OrvexEngine_Events_InvokableCall_1_Find_##Suffix(OrvexEngine_Events_InvokableCall_1_##Suffix##_o* self, TravikObject* targetObj, \
                                                        System_Reflection_MethodInfo_o* method_, const MethodInfo*) {               \
    return CallbackIs(self->m_Callback, targetObj, method_);                                                                        \
  }                                                                                                                                 \
  void OrvexEngine_Events_OrvexEvent_1_ctor_##Suffix(OrvexEngine_Events_OrvexEvent_1_##Suffix##_o* self, const MethodInfo*) {      \
    OrvexEngine_Events_OrvexEvent_1_ctor_ResolveUsages();                                                                \
    ConstructEvent(self, OrvexEngine_Events_OrvexEvent_1_ctor_use_objectClass, 1);                                       \
  }                                                                                                                                 \
  OrvexEngine_Events_BaseInvokableCall_o* OrvexEngine_Events_OrvexEvent_1_GetDelegate_##Suffix(                                     \
      OrvexEngine_Events_OrvexEvent_1_##Suffix##_o* self, TravikObject* target, System_Reflection_MethodInfo_o* theFunction,        \
      const MethodInfo*) {                                                                                                          \
    OrvexEngine_Events_OrvexEvent_1_GetDelegate_ResolveUsages();                                                         \
    auto* call = New<OrvexEngine_Events_InvokableCall_1_##Suffix##_o>(                                                              \
        CallClassOf(self->klass, OrvexEngine_Events_OrvexEvent_1_GetDelegate_use_callSibling));                          \
    OrvexEngine_Events_InvokableCall_1_ctor_##Suffix(call, target, theFunction, nullptr);                                           \
    return As<OrvexEngine_Events_BaseInvokableCall_o>(call);                                                                        \
  }                                                                                                                                 \
  OrvexEngine_Events_BaseInvokableCall_o* OrvexEngine_Events_OrvexEvent_1_GetDelegate_Action_##Suffix(                              \
      TravikObject*, OrvexEngine_Events_OrvexAction_1_##Suffix##_o* action, const MethodInfo*) {                                    \
    OrvexEngine_Events_OrvexEvent_1_GetDelegate_Action_ResolveUsages();                                                  \
    OrvexEngine_Events_OrvexEventBase_FindMethod_Named_ResolveUsages();                                                             \
    TravikClass* argument = action != nullptr ? GenericArgument(action->klass, 0) : (ArgumentClass);                               \
    auto* call = New<OrvexEngine_Events_InvokableCall_1_##Suffix##_o>(                                                              \
        GenericInstance(OrvexEngine_Events_OrvexEvent_1_GetDelegate_Action_use_callSibling, &argument, 1));              \
    OrvexEngine_Events_InvokableCall_1_ctor_Action_##Suffix(call, action, nullptr);                                                 \
    return As<OrvexEngine_Events_BaseInvokableCall_o>(call);                                                                        \
  }                                                                                                                                 \
  void OrvexEngine_Events_OrvexEvent_1_AddListener_##Suffix(OrvexEngine_Events_OrvexEvent_1_##Suffix##_o* self,                     \
                                                            OrvexEngine_Events_OrvexAction_1_##Suffix##_o* call, const MethodInfo*) { \
    OrvexEngine_Events_OrvexEvent_1_GetDelegate_ResolveUsages();                                                         \
    auto* made = New<OrvexEngine_Events_InvokableCall_1_##Suffix##_o>(                                                              \
        CallClassOf(self->klass, OrvexEngine_Events_OrvexEvent_1_GetDelegate_use_callSibling));                          \
    OrvexEngine_Events_InvokableCall_1_ctor_Action_##Suffix(made, call, nullptr);                                                   \
    OrvexEngine_Events_OrvexEventBase_AddCall(self, As<OrvexEngine_Events_BaseInvokableCall_o>(made), nullptr);                     \
  }                                                                                                                                 \
  void OrvexEngine_Events_OrvexEvent_1_RemoveListener_##Suffix(OrvexEngine_Events_OrvexEvent_1_##Suffix##_o* self,                  \
                                                               OrvexEngine_Events_OrvexAction_1_##Suffix##_o* call, const MethodInfo*) { \
    System_Reflection_MethodInfo_o* method = OrvexEngine_DelegateHelpers_GetMethodInfo(nullptr, call, nullptr);                     \
    OrvexEngine_Events_OrvexEventBase_RemoveListener(self, call->target, method, nullptr);                                          \
  }                                                                                                                                 \
  System_Reflection_MethodInfo_o* OrvexEngine_Events_OrvexEvent_1_FindEventMethod_##Suffix(                                         \
      OrvexEngine_Events_OrvexEvent_1_##Suffix##_o* self, TravikString* name, TravikObject* targetObj, const MethodInfo*) {          \
    return ValidMethod(targetObj, name, TypeArgumentsOf(self->klass));                                                              \
  }                                                                                                                                 \
  void OrvexEngine_Events_OrvexEvent_1_Invoke_##Suffix(OrvexEngine_Events_OrvexEvent_1_##Suffix##_o* self, CType arg0,              \
                                                       const MethodInfo*) {                                                        \
    StoreArgument(static_cast<TravikObject**>(TravikArrayElements(self->m_InvokeArray)), GenericArgument(GenericOwner(self->klass), 0), arg0); \
    OrvexEngine_Events_OrvexEventBase_Invoke(self, self->m_InvokeArray, nullptr);                                                   \
  }

// Pastes the slot onto a common prefix, so boolClass becomes the name ending in use_boolClass.
// These values belong to the event base's method lookup, so the GetDelegate form that takes an
// action resolves that lookup's usages as well as its own. It needs them only for a null action,
// which has no class to read the argument from.
#define ORVEX_LOOKUP_CLASS(slot) OrvexEngine_Events_OrvexEventBase_FindMethod_Named_use_##slot
// The suffix must match the generated type names, and the C++ type decides whether arguments are
// boxed: a pointer type selects the reference branches, any other the boxing ones. For this form,
// Invoke(true) puts a boxed true in slot 0 of the event's array, and a call then unboxes it as a
// bool for its callback. RemoveListener passes on the delegate's target and method, not the
// delegate itself, so an equal delegate made later can stand in for the one that was added. It
// reads the target directly and so needs a non-null delegate.
ORVEX_ONE_ARGUMENT_FORMS(System_Boolean, bool, ORVEX_LOOKUP_CLASS(boolClass))
ORVEX_ONE_ARGUMENT_FORMS(System_Int32, int32_t, ORVEX_LOOKUP_CLASS(intClass))
ORVEX_ONE_ARGUMENT_FORMS(System_Single, float, ORVEX_LOOKUP_CLASS(floatClass))
ORVEX_ONE_ARGUMENT_FORMS(OrvexEngine_Color, OrvexEngine_Color_t, ORVEX_LOOKUP_CLASS(colorClass))
ORVEX_ONE_ARGUMENT_FORMS(OrvexEngine_Vector2, OrvexEngine_Vector2_t, ORVEX_LOOKUP_CLASS(vector2Class))
ORVEX_ONE_ARGUMENT_FORMS(System_Object, TravikObject*, ORVEX_LOOKUP_CLASS(referenceClass))
#undef ORVEX_LOOKUP_CLASS
#undef ORVEX_ONE_ARGUMENT_FORMS

// The cached-argument calls: the argument boxed once, at construction, and passed on every invocation
// whatever the event was invoked with.
#define ORVEX_CACHED_ARGUMENT_CALL(Suffix, CType)                                                                                  \
  void OrvexEngine_Events_CachedArgumentCall_1_ctor_##Suffix(OrvexEngine_Events_CachedArgumentCall_1_##Suffix##_o* self,            \
                                                             OrvexEngine_Object_o* target, System_Reflection_MethodInfo_o* theFunction, \
                                                             CType argument, const MethodInfo*) {                                  \
    OrvexEngine_Events_CachedArgumentCall_1_ctor_ResolveUsages();                                                        \
    self->m_Arg1 = travik_array_new(OrvexEngine_Events_CachedArgumentCall_1_ctor_use_objectClass, 1);                    \
    OrvexEngine_Events_InvokableCall_1_ctor_##Suffix(self, ObjectOf(target), theFunction, nullptr);                                        \
    static_cast<TravikObject**>(TravikArrayElements(self->m_Arg1))[0] = Box(GenericArgument(GenericOwner(self->klass), 0), argument); \
  }                                                                                                                                 \
  void OrvexEngine_Events_CachedArgumentCall_1_Invoke_##Suffix(OrvexEngine_Events_CachedArgumentCall_1_##Suffix##_o* self,          \
                                                               TravikArray*, const MethodInfo*) {                                  \
    OrvexEngine_Events_InvokableCall_1_Invoke_##Suffix(self, self->m_Arg1, nullptr);                                                \
  }
ORVEX_CACHED_ARGUMENT_CALL(System_Boolean, bool)
ORVEX_CACHED_ARGUMENT_CALL(System_Int32, int32_t)
ORVEX_CACHED_ARGUMENT_CALL(System_Single, float)
ORVEX_CACHED_ARGUMENT_CALL(System_Object, TravikObject*)
#undef ORVEX_CACHED_ARGUMENT_CALL

// Two to four arguments, over references only.
#define ORVEX_OBJECTS_2 System_Object_System_Object
#define ORVEX_OBJECTS_3 System_Object_System_Object_System_Object
#define ORVEX_OBJECTS_4 System_Object_System_Object_System_Object_System_Object
#define ORVEX_GLUE(a, b, c) a##b##c
#define ORVEX_NAME(prefix, objects, suffix) ORVEX_GLUE(prefix, objects, suffix)

#define ORVEX_MULTI_ARGUMENT_FORMS(N, Objects, Params, Args, Types, Indexes)                                                       \
  void ORVEX_NAME(OrvexEngine_Events_OrvexAction_##N##_Invoke_, Objects, )(ORVEX_NAME(OrvexEngine_Events_OrvexAction_##N##_, Objects, _o) * self, \
                                                                           Params, const MethodInfo*) {                          \
    classlib::ForEachInvocation(self, [&](System_MulticastDelegate_o* entry) { classlib::CallEntry(entry, Args); });              \
  }                                                                                                                                 \
  TravikObject* ORVEX_NAME(OrvexEngine_Events_OrvexAction_##N##_BeginInvoke_, Objects, )(                                         \
      ORVEX_NAME(OrvexEngine_Events_OrvexAction_##N##_, Objects, _o) * self, Params, System_AsyncCallback_o* callback,            \
      TravikObject* state, const MethodInfo*) {                                                                                     \
    return classlib::BeginInvoke(self, {Args}, callback, state);                                                                    \
  }                                                                                                                                 \
  void ORVEX_NAME(OrvexEngine_Events_OrvexAction_##N##_EndInvoke_, Objects, )(ORVEX_NAME(OrvexEngine_Events_OrvexAction_##N##_, Objects, _o) *, \
                                                                              TravikObject* result, const MethodInfo*) {         \
    classlib::EndInvoke(result);                                                                                                    \
  }                                                                                                                                 \
  void ORVEX_NAME(OrvexEngine_Events_InvokableCall_##N##_ctor_, Objects, )(ORVEX_NAME(OrvexEngine_Events_InvokableCall_##N##_, Objects, _o) * self, \
                                                                           TravikObject* target, System_Reflection_MethodInfo_o* theFunction, \
                                                                           const MethodInfo*) {                                  \
    ConstructBound(self, target, theFunction);                                                                                      \
  }                                                                                                                                 \
  void ORVEX_NAME(OrvexEngine_Events_InvokableCall_##N##_Invoke_, Objects, )(ORVEX_NAME(OrvexEngine_Events_InvokableCall_##N##_, Objects, _o) * self, \
                                                                             TravikArray* args, const MethodInfo*) {             \
    OrvexEngine_Events_InvokableCall_##N##_Invoke_ResolveUsages();                                          \
    InvokeChecked<Types>(                                                                                                           \
        self, args, OrvexEngine_Events_InvokableCall_##N##_Invoke_use_countMessage,                        \
        [self](auto... values) { ORVEX_NAME(OrvexEngine_Events_OrvexAction_##N##_Invoke_, Objects, )(self->m_Callback, values..., nullptr); }, \
        Indexes());                                                                                                                 \
  }                                                                                                                                 \
  bool ORVEX_NAME(OrvexEngine_Events_InvokableCall_##N##_Find_, Objects, )(ORVEX_NAME(OrvexEngine_Events_InvokableCall_##N##_, Objects, _o) * self, \
                                                                           TravikObject* targetObj, System_Reflection_MethodInfo_o* method_, \
                                                                           const MethodInfo*) {                                  \
    return CallbackIs(self->m_Callback, targetObj, method_);                                                                        \
  }                                                                                                                                 \
  void ORVEX_NAME(OrvexEngine_Events_OrvexEvent_##N##_ctor_, Objects, )(ORVEX_NAME(OrvexEngine_Events_OrvexEvent_##N##_, Objects, _o) * self, \
                                                                        const MethodInfo*) {                                     \
    OrvexEngine_Events_OrvexEvent_##N##_ctor_ResolveUsages();                                               \
    ConstructEvent(self, OrvexEngine_Events_OrvexEvent_##N##_ctor_use_objectClass, N);                      \
  }                                                                                                                                 \
  System_Reflection_MethodInfo_o* ORVEX_NAME(OrvexEngine_Events_OrvexEvent_##N##_FindEventMethod_, Objects, )(                      \
      ORVEX_NAME(OrvexEngine_Events_OrvexEvent_##N##_, Objects, _o) * self, TravikString* name, TravikObject* targetObj,           \
      const MethodInfo*) {                                                                                                          \
    return ValidMethod(targetObj, name, TypeArgumentsOf(self->klass));                                                              \
  }                                                                                                                                 \
  OrvexEngine_Events_BaseInvokableCall_o* ORVEX_NAME(OrvexEngine_Events_OrvexEvent_##N##_GetDelegate_, Objects, )(                  \
      ORVEX_NAME(OrvexEngine_Events_OrvexEvent_##N##_, Objects, _o) * self, TravikObject* target,                                  \
      System_Reflection_MethodInfo_o* theFunction, const MethodInfo*) {                                                             \
    OrvexEngine_Events_OrvexEvent_##N##_GetDelegate_ResolveUsages();                                        \
    auto* call = New<ORVEX_NAME(OrvexEngine_Events_InvokableCall_##N##_, Objects, _o)>(                                            \
        CallClassOf(self->klass, OrvexEngine_Events_OrvexEvent_##N##_GetDelegate_use_callSibling));         \
    ORVEX_NAME(OrvexEngine_Events_InvokableCall_##N##_ctor_, Objects, )(call, target, theFunction, nullptr);                        \
    return As<OrvexEngine_Events_BaseInvokableCall_o>(call);                                                                        \
  }

#define ORVEX_COMMA ,
ORVEX_MULTI_ARGUMENT_FORMS(2, ORVEX_OBJECTS_2, TravikObject* arg0 ORVEX_COMMA TravikObject* arg1, arg0 ORVEX_COMMA arg1,
                           TravikObject* ORVEX_COMMA TravikObject*, std::make_index_sequence<2>)
ORVEX_MULTI_ARGUMENT_FORMS(3, ORVEX_OBJECTS_3, TravikObject* arg0 ORVEX_COMMA TravikObject* arg1 ORVEX_COMMA TravikObject* arg2,
                           arg0 ORVEX_COMMA arg1 ORVEX_COMMA arg2, TravikObject* ORVEX_COMMA TravikObject* ORVEX_COMMA TravikObject*,
                           std::make_index_sequence<3>)
ORVEX_MULTI_ARGUMENT_FORMS(4, ORVEX_OBJECTS_4,
                           TravikObject* arg0 ORVEX_COMMA TravikObject* arg1 ORVEX_COMMA TravikObject* arg2 ORVEX_COMMA TravikObject* arg3,
                           arg0 ORVEX_COMMA arg1 ORVEX_COMMA arg2 ORVEX_COMMA arg3,
                           TravikObject* ORVEX_COMMA TravikObject* ORVEX_COMMA TravikObject* ORVEX_COMMA TravikObject*,
                           std::make_index_sequence<4>)
#undef ORVEX_COMMA
#undef ORVEX_MULTI_ARGUMENT_FORMS
#undef ORVEX_NAME
#undef ORVEX_GLUE
#undef ORVEX_OBJECTS_4
#undef ORVEX_OBJECTS_3
#undef ORVEX_OBJECTS_2
