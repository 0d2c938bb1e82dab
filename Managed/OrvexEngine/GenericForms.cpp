// The generic forms of cloning, object search, resource loads and script-object creation, each the
// non-generic call with the typed cast of its result; the persistent-event calls' argument check.
#include <string>

#include "EventCalls.h"
#include "GenericArguments.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/String.h"

using namespace orvex_engine;

namespace {

// Turns each generic call into its non-generic counterpart. The class T comes from the trailing
// method argument; where the engine call selects by type it is passed on as a System.Type, and in
// each case it serves again as the class for the cast of the result. The persistent-event checks
// take T the same way and all end in ThrowOnInvalidArgument, which either returns quietly or
// raises an ArgumentException. The entry points ignore their unnamed first parameter.
OrvexEngine_Object_o* AsObject(TravikObject* o) { return reinterpret_cast<OrvexEngine_Object_o*>(o); }

// Joins namespace and name with a dot, as in System.Int32. A class with an empty namespace gives
// its bare name, so no leading dot appears in a message.
std::string FullName(TravikClass* klass) {
  const std::string space = travik_class_get_namespace(klass);
  return space.empty() ? travik_class_get_name(klass) : space + "." + travik_class_get_name(klass);
}

}  // namespace

TravikObject* OrvexEngine_Object_Instantiate_OfT_System_Object(TravikObject*, TravikObject* original, const MethodInfo* method) {
  // Usages are resolved before a use_ variable is read; the next line already needs the null
  // message.
  OrvexEngine_Object_Instantiate_OfT_ResolveUsages();
  // The null check stands ahead of the clone, so a null original is dealt with under its own
  // message before the engine sees it.
  OrvexEngine_Object_CheckNullArgument(nullptr, original, OrvexEngine_Object_Instantiate_OfT_use_nullMessage, nullptr);
  // AsObject merely changes the pointer's static type and checks nothing. The clone comes back
  // typed as Object, and the cast brings it to T.
  return TypedCast(OrvexEngine_Object_Internal_CloneSingle(nullptr, AsObject(original), nullptr), TypeArgumentClass(method));
}

TravikObject* OrvexEngine_Object_FindObjectOfType_OfT_System_Object(TravikObject*, const MethodInfo* method) {
  // T is needed in two forms: as a System.Type object to tell the engine what to search for, and
  // as a class for the cast.
  return TypedCast(OrvexEngine_Object_FindObjectOfType(nullptr, TypeArgument<System_Type_o>(method), nullptr),
                   TypeArgumentClass(method));
}

// The engine's array (of Object) copied into a new array of T, element by element with the cast.
TravikArray* OrvexEngine_Object_FindObjectsOfType_OfT_System_Object(TravikObject*, const MethodInfo* method) {
  TravikArray* found = OrvexEngine_Object_FindObjectsOfType(nullptr, TypeArgument<System_Type_o>(method), nullptr);
  // A null array raises here, before its length is read below.
  if (found == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  TravikClass* wanted = TypeArgumentClass(method);
  // The new array takes its length from the engine's, so a search that finds nothing gives an
  // empty array of T rather than null.
  TravikArray* typed = travik_array_new(wanted, static_cast<int32_t>(found->length));
  auto* from = static_cast<TravikObject**>(TravikArrayElements(found));
  auto* to = static_cast<TravikObject**>(TravikArrayElements(typed));
  // Positions are kept: element i of the result is element i of the engine's array. Both arrays
  // are walked as object pointers, so the elements must be references, not inline values.
  for (uint32_t i = 0; i < found->length; ++i) to[i] = TypedCast(from[i], wanted);
  return typed;
}

TravikObject* OrvexEngine_Resources_Load_OfT_System_Object(TravikObject*, TravikString* path, const MethodInfo* method) {
  // The path is handed on unchanged; T both narrows the load and types its result.
  return TypedCast(OrvexEngine_Resources_Load(nullptr, path, TypeArgument<System_Type_o>(method), nullptr), TypeArgumentClass(method));
}

TravikObject* OrvexEngine_ScriptableObject_CreateInstance_OfT_System_Object(TravikObject*, const MethodInfo* method) {
  return TypedCast(OrvexEngine_ScriptableObject_CreateInstance_Type(nullptr, TypeArgument<System_Type_o>(method), nullptr),
                   TypeArgumentClass(method));
}

namespace orvex_engine {

// A null argument or one of type T passes; any other is refused naming its class, then T.
void ThrowOnInvalidArgument(TravikObject* arg, TravikClass* wanted) {
  // Because null leaves here, the class lookup below always has an object to work on.
  if (arg == nullptr || IsAssignableInstance(arg, wanted)) return;
  OrvexEngine_Events_BaseInvokableCall_ThrowOnInvalidArg_ResolveUsages();
  // The format call takes its values from this two-element array by position, so the order
  // matters. A boxed Int32 where Single is wanted gives System.Int32 in slot 0 and System.Single
  // in slot 1.
  TravikArray* args = travik_array_new(OrvexEngine_Events_BaseInvokableCall_ThrowOnInvalidArg_use_objectClass, 2);
  auto* slots = static_cast<TravikObject**>(TravikArrayElements(args));
  slots[0] = reinterpret_cast<TravikObject*>(travik::vm::String::New(FullName(travik_object_get_class(arg)).c_str()));
  slots[1] = reinterpret_cast<TravikObject*>(travik::vm::String::New(FullName(wanted).c_str()));
  // The exception is made without a message because the text is formatted afterwards; it must be
  // set before the raise.
  TravikException* error = travik::vm::Exception::Get("System", "ArgumentException", nullptr);
  error->message = OrvexEngine_EngineString_Format(nullptr, OrvexEngine_Events_BaseInvokableCall_ThrowOnInvalidArg_use_wrongType, args,
                                                   nullptr);
  travik::vm::Exception::Raise(error);
}

}  // namespace orvex_engine

namespace {

// Shared by the instantiations below. Their bodies are alike: T is read from the method argument,
// not fixed by the function's name, so the caller must pass the method record that belongs to the
// instantiation.
void CheckArgument(TravikObject* arg, const MethodInfo* method) { ThrowOnInvalidArgument(arg, TypeArgumentClass(method)); }

}  // namespace

void OrvexEngine_Events_BaseInvokableCall_ThrowOnInvalidArg_System_Object(TravikObject*, TravikObject* arg, const MethodInfo* method) {
  CheckArgument(arg, method);
}
void OrvexEngine_Events_BaseInvokableCall_ThrowOnInvalidArg_System_Int32(TravikObject*, TravikObject* arg, const MethodInfo* method) {
  CheckArgument(arg, method);
}
void OrvexEngine_Events_BaseInvokableCall_ThrowOnInvalidArg_System_Single(TravikObject*, TravikObject* arg, const MethodInfo* method) {
  CheckArgument(arg, method);
}
void OrvexEngine_Events_BaseInvokableCall_ThrowOnInvalidArg_System_Boolean(TravikObject*, TravikObject* arg, const MethodInfo* method) {
  CheckArgument(arg, method);
}
void OrvexEngine_Events_BaseInvokableCall_ThrowOnInvalidArg_OrvexEngine_Color(TravikObject*, TravikObject* arg, const MethodInfo* method) {
  CheckArgument(arg, method);
}
void OrvexEngine_Events_BaseInvokableCall_ThrowOnInvalidArg_OrvexEngine_Vector2(TravikObject*, TravikObject* arg, const MethodInfo* method) {
  CheckArgument(arg, method);
}
