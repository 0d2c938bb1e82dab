#pragma once
// What the cup, record and game-data bodies share: the save dictionary of the save manager, keys built
// from texts and decimal numbers, engine-object names and truth tests.
#include <cstdint>
#include <string>

#include "Game.h"
#include "ManagedLists.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/String.h"

namespace game_records {

using Dict = Game_Shell_PlistDictionary_o;
using Units = std::u16string;

[[noreturn]] inline void NullReference() { travik::vm::Exception::RaiseNullReferenceException(); }

template <class T>
T* Checked(T* object) {
  if (object == nullptr) NullReference();
  return object;
}

inline Units U(TravikString* text) {
  if (text == nullptr) return {};
  return Units(travik_string_chars(text), static_cast<size_t>(travik_string_length(text)));
}
inline Units U(int64_t number) {
  const std::string digits = std::to_string(number);
  return Units(digits.begin(), digits.end());
}
inline TravikString* S(const Units& units) { return travik::vm::String::NewUtf16(units.data(), static_cast<int32_t>(units.size())); }
inline TravikString* S(const char* utf8) { return travik::vm::String::NewUtf8(utf8); }

inline bool Alive(void* object) { return OrvexEngine_Object_op_Implicit(nullptr, static_cast<OrvexEngine_Object_o*>(object), nullptr); }
inline bool SameObject(void* a, void* b) {
  return OrvexEngine_Object_op_Equality(nullptr, static_cast<OrvexEngine_Object_o*>(a), static_cast<OrvexEngine_Object_o*>(b), nullptr);
}
// The engine object's name: a missing or destroyed object is a null-reference error.
inline Units NameOf(void* object) {
  if (object == nullptr) NullReference();
  return U(OrvexEngine_Object_get_name(static_cast<OrvexEngine_Object_o*>(object), nullptr));
}

inline Game_Shell_SaveManager_o* SaveManagerOf(const MethodInfo* saveInstance) {
  return Checked(reinterpret_cast<Game_Shell_SaveManager_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, saveInstance)));
}
inline Dict* SaveDataOf(const MethodInfo* saveInstance) { return Checked(SaveManagerOf(saveInstance)->Data); }

// Every typed access of the save dictionary made through these helpers, counted so that the cups'
// benchmark can give its peer as many plain accessor calls.
inline int64_t gSaveAccesses = 0;

inline int32_t GetInt(Dict* data, const Units& key, int32_t fallback) {
  ++gSaveAccesses;
  return Game_Shell_PlistStore_GetInt(nullptr, data, S(key), fallback, nullptr);
}
inline void SetInt(Dict* data, const Units& key, int32_t value) { ++gSaveAccesses; Game_Shell_PlistStore_SetInt(nullptr, data, S(key), value, nullptr); }
inline bool GetBool(Dict* data, const Units& key, bool fallback) { ++gSaveAccesses; return Game_Shell_PlistStore_GetBool(nullptr, data, S(key), fallback, nullptr); }
inline void SetBool(Dict* data, const Units& key, bool value) { ++gSaveAccesses; Game_Shell_PlistStore_SetBool(nullptr, data, S(key), value, nullptr); }
inline TravikString* GetString(Dict* data, const Units& key, TravikString* fallback) {
  ++gSaveAccesses;
  return Game_Shell_PlistStore_GetString(nullptr, data, S(key), fallback, nullptr);
}
inline void SetString(Dict* data, const Units& key, TravikString* value) { ++gSaveAccesses; Game_Shell_PlistStore_SetString(nullptr, data, S(key), value, nullptr); }
inline int32_t AddInt(Dict* data, const Units& key, int32_t amount) { ++gSaveAccesses; return Game_Shell_PlistStore_AddInt(nullptr, data, S(key), amount, nullptr); }

inline orvex_engine::ObjectList* ListOf(void* list) { return orvex_engine::AsObjectList(static_cast<System_Collections_Generic_List_1_System_Object_o*>(list)); }

}  // namespace game_records
