#pragma once
// What the shell's save, server and remote-settings bodies share: texts, logging, boxing, the
// dictionary's table, and the delegates and events they raise.
#include <string>

#include "Game.h"
#include "OrvexEngine.h"
#include "System.h"
#include "mscorlib.h"
#include "mscorlib/System.Collections/CollectionChecks.h"
#include "utils/StringUtils.h"
#include "vm/Exception.h"
#include "vm/Image.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace game_shell {

using Dict = Game_Shell_PlistDictionary_o;
using Map = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;
using Action = OrvexEngine_Events_OrvexAction_o;

inline std::string Utf8(TravikString* text) {
  return text == nullptr ? std::string() : travik::utils::StringUtils::Utf16ToUtf8(TravikStringChars(text), static_cast<size_t>(text->length));
}
inline TravikString* Text(const std::string& utf8) { return travik::vm::String::NewLen(utf8.data(), static_cast<uint32_t>(utf8.size())); }
inline TravikString* Join(TravikString* a, TravikString* b) { return System_String_Concat(nullptr, a, b, nullptr); }
inline TravikString* Join(TravikString* a, TravikString* b, TravikString* c) { return Join(Join(a, b), c); }
inline TravikObject* AsObject(void* object) { return static_cast<TravikObject*>(object); }

inline void Log(TravikString* text) { OrvexEngine_Debug_Log(nullptr, AsObject(text), nullptr); }
inline void LogWarning(TravikString* text) { OrvexEngine_Debug_LogWarning(nullptr, AsObject(text), nullptr); }
inline void LogError(TravikString* text) { OrvexEngine_Debug_LogError(nullptr, AsObject(text), nullptr); }

// The engine-object equality with none: a destroyed object counts as none.
inline bool Alive(void* object) {
  return OrvexEngine_Object_op_Implicit(nullptr, static_cast<OrvexEngine_Object_o*>(object), nullptr);
}

// An event of the shell's saves and server code, through the analytics facade's one instance.
inline void TrackShellEvent(TravikString* name, void* parameters) {
  Game_Shell_AppManager_Awake_ResolveUsages();
  auto* analytics = reinterpret_cast<Game_Shell_AnalyticsManager_o*>(
      Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_AppManager_Awake_use_analytics));
  if (analytics == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  Game_Shell_AnalyticsManager_TrackEvent(
      analytics, name, reinterpret_cast<System_Collections_Generic_Dictionary_2_System_String_System_Object_o*>(parameters), nullptr);
}

inline Map* AsMap(Dict* dictionary) { return reinterpret_cast<Map*>(dictionary); }
inline System_Collections_Hashtable_o* TableOf(Dict* dictionary) { return AsMap(dictionary)->_table; }

// The format's texts and classes: the usage slots of PlistFormat.Texts, resolved on first use.
#define PLIST_TEXT(name) (Game_Shell_PlistFormat_Texts_ResolveUsages(), Game_Shell_PlistFormat_Texts_use_##name)

// The text form of a value, as the class library's ToString gives it.
TravikString* TextOf(TravikObject* value);
// A boxed DateTime, Int32, Boolean or Double.
TravikObject* BoxDate(System_DateTime_t value);
TravikObject* BoxInt(int32_t value);
TravikObject* BoxBool(bool value);
TravikObject* BoxDouble(double value);
bool IsDate(TravikObject* value);
bool IsText(TravikObject* value);
bool IsDictionary(TravikObject* value);

// Dictionary operations through the class library's bodies.
TravikObject* Find(Dict* dictionary, TravikString* key);
void Store(Dict* dictionary, TravikString* key, TravikObject* value);
void Clear(Dict* dictionary);
Dict* NewDictionary();
// Calls visit(key, value) for every entry in table order.
template <class Visit>
void ForEach(Dict* dictionary, Visit visit) {
  System_Collections_Hashtable_o* table = TableOf(dictionary);
  for (int32_t entry = 0; entry < table->_used; ++entry) {
    if (classlib::Int32s(table->_hashes)[entry] == classlib::kFreeEntry) continue;
    visit(reinterpret_cast<TravikString*>(classlib::Objects(table->_keys)[entry]), classlib::Objects(table->_values)[entry]);
  }
}

// A delegate of a method bound to a target (an instance method) or to none (a static one).
Action* NewAction(TravikClass* actionClass, const MethodInfo* method, TravikObject* target);
// Combine and remove for a static event field of the no-argument action.
Action* Combined(Action* current, Action* added);
Action* Removed(Action* current, Action* removed);
void Raise(Action* handlers);

// The local time now and the minimum date-time.
System_DateTime_t Now();
System_DateTime_t MinDate();

[[noreturn]] void RaiseInvalidCast(const char* message);

}  // namespace game_shell
