// The shell's shared helpers over the class library's bodies.
#include "ShellSupport.h"

#include "mscorlib/System/VirtualCall.h"
#include "vm/CoreClassTable.h"

namespace game_shell {

using travik::vm::g_CoreClasses;

// A null value, and a ToString that itself returns null, both come out as an empty string, so
// callers can join or measure the result without a null check. A value that is already a string
// comes back as the same object; anything else goes through its virtual ToString.
TravikString* TextOf(TravikObject* value) {
  if (value == nullptr) return travik::vm::String::New("");
  if (value->klass == g_CoreClasses.stringClass) return reinterpret_cast<TravikString*>(value);
  TravikString* text = classlib::CallVirtual<TravikString*>(value, PLIST_TEXT(toString));
  return text != nullptr ? text : travik::vm::String::New("");
}

TravikObject* BoxDate(System_DateTime_t value) { return travik::vm::Object::Box(PLIST_TEXT(dateClass), &value); }
TravikObject* BoxInt(int32_t value) { return travik::vm::Object::Box(g_CoreClasses.int32Class, &value); }
TravikObject* BoxBool(bool value) { return travik::vm::Object::Box(g_CoreClasses.booleanClass, &value); }
TravikObject* BoxDouble(double value) { return travik::vm::Object::Box(g_CoreClasses.doubleClass, &value); }
// These three tests compare class pointers, so null and instances of a derived class answer false.
// A generic dictionary that is not exactly the plist dictionary class therefore fails IsDictionary
// as well.
bool IsDate(TravikObject* value) { return value != nullptr && value->klass == PLIST_TEXT(dateClass); }
bool IsText(TravikObject* value) { return value != nullptr && value->klass == g_CoreClasses.stringClass; }
bool IsDictionary(TravikObject* value) { return value != nullptr && value->klass == PLIST_TEXT(dictionaryClass); }

// Null means either that the key is absent or that null is stored under it; a caller that must
// tell these apart cannot do it with this result. A null dictionary raises instead of reading as
// empty.
TravikObject* Find(Dict* dictionary, TravikString* key) {
  if (dictionary == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  TravikObject* found = nullptr;
  if (!System_Collections_Generic_Dictionary_2_TryGetValue_System_Object_System_Object(AsMap(dictionary), AsObject(key), &found, nullptr))
    return nullptr;
  return found;
}

// Goes through the indexer's setter, so storing under a key already present replaces its value,
// where the library's Add would raise.
void Store(Dict* dictionary, TravikString* key, TravikObject* value) {
  if (dictionary == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(AsMap(dictionary), AsObject(key), value, nullptr);
}

void Clear(Dict* dictionary) {
  if (dictionary == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  System_Collections_Generic_Dictionary_2_Clear_System_Object_System_Object(AsMap(dictionary), nullptr);
}

Dict* NewDictionary() {
  auto* dictionary = reinterpret_cast<Dict*>(travik::vm::Object::New(PLIST_TEXT(dictionaryClass)));
  // Object::New is followed by an explicit constructor call because that call sets up the table
  // and its key comparer; the dictionary must not be used before it.
  Game_Shell_PlistDictionary_ctor(dictionary, nullptr);
  return dictionary;
}

// Fills the delegate's fields directly from the method record instead of running a delegate
// constructor, so the method must not be null. The class passed in should be the no-argument
// action's, or Combined and Removed will reject the result.
Action* NewAction(TravikClass* actionClass, const MethodInfo* method, TravikObject* target) {
  auto* action = reinterpret_cast<Action*>(travik::vm::Object::New(actionClass));
  action->methodPointer = reinterpret_cast<void*>(method->methodPointer);
  action->invokeEntry = reinterpret_cast<void*>(method->invoker);
  action->target = target;
  action->method_ = const_cast<void*>(static_cast<const void*>(method));
  return action;
}

namespace {
// Combine and Remove are typed as returning a plain delegate, so the class is checked before the
// cast. Null passes through, since removing the last handler leaves no delegate at all.
Action* Checked(System_Delegate_o* result) {
  TravikClass* actionClass = PLIST_TEXT(actionClass);
  if (result != nullptr && result->klass != actionClass)
    travik::vm::Exception::RaiseInvalidCastException(travik::vm::Exception::FormatInvalidCastMessage(result->klass, actionClass).c_str());
  return reinterpret_cast<Action*>(result);
}
}  // namespace

// Delegates are immutable: neither argument changes, and the caller must store the result back in
// its event field. With a null current, the result is the added handler alone.
Action* Combined(Action* current, Action* added) {
  return Checked(System_Delegate_Combine(nullptr, reinterpret_cast<System_Delegate_o*>(current), reinterpret_cast<System_Delegate_o*>(added), nullptr));
}

// Takes out one matching handler, so a handler added twice has to be removed twice.
Action* Removed(Action* current, Action* removed) {
  return Checked(System_Delegate_Remove(nullptr, reinterpret_cast<System_Delegate_o*>(current), reinterpret_cast<System_Delegate_o*>(removed), nullptr));
}

void Raise(Action* handlers) {
  // An event without handlers is a null delegate, and raising it does nothing.
  if (handlers != nullptr) OrvexEngine_Events_OrvexAction_Invoke(handlers, nullptr);
}

System_DateTime_t Now() { return System_DateTime_get_Now(nullptr, nullptr); }

System_DateTime_t MinDate() {
  System_DateTime_t value;
  // Zero ticks is midnight on 1 January of the year 1, and kind 0 marks the value as neither local
  // nor UTC.
  value.ticks = 0;
  value.kind = 0;
  return value;
}

void RaiseInvalidCast(const char* message) { travik::vm::Exception::RaiseInvalidCastException(message); }

}  // namespace game_shell

void Game_Shell_PlistDictionary_ctor(Game_Shell_PlistDictionary_o* self, const MethodInfo*) {
  // The comparer makes keys ignore case: after storing under "Score", a lookup of "score" finds
  // the same entry, and storing under "SCORE" replaces its value.
  System_Collections_Generic_Dictionary_2_ctor_Comparer_System_Object_System_Object(
      game_shell::AsMap(self), game_shell::AsObject(System_StringComparer_get_InvariantCultureIgnoreCase(nullptr, nullptr)), nullptr);
}

void Game_Shell_PlistNode_ctor(Game_Shell_PlistNode_o* self, const MethodInfo*) { System_Object_ctor(game_shell::AsObject(self), nullptr); }
void Game_Shell_PlistNode_ctor_Value(Game_Shell_PlistNode_o* self, TravikObject* value, const MethodInfo*) {
  System_Object_ctor(game_shell::AsObject(self), nullptr);
  self->value = value;
}

void Game_Shell_PlistFormat_Texts(TravikObject*, const MethodInfo*) {}
