// The start-up probe: the application manager found or made at the first scene's start, then the three
// prefab managers, each logged as "probe: <class> <object name> <marker>".
#include <string>

#include "Game.h"
#include "GameTestScripts.h"
#include "OrvexEngine.h"
#include "vm/String.h"

namespace {

// Each 16-bit unit is cut down to one char, so the text comes through unchanged while it is plain
// ASCII. The pointer is tested before the length in the loop condition, so a null string gives an
// empty result.
std::string Utf8(TravikString* text) {
  std::string out;
  for (int32_t i = 0; text != nullptr && i < text->length; ++i) out += static_cast<char>(TravikStringChars(text)[i]);
  return out;
}

// The template argument only picks the type through which marker is read. The cast from found is
// unchecked, so each caller must pair the manager type with the accessor call for that same type.
template <class Manager>
void Report(const char* className, TravikObject* found) {
  auto* manager = reinterpret_cast<Manager*>(found);
  OrvexEngine_GameObject_o* holder =
      manager != nullptr ? OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(manager), nullptr) : nullptr;
  // A null manager leaves the holder null too, and the line then ends with "none -1", so a manager
  // that could not be had still leaves its line in the log.
  const std::string name = holder != nullptr ? Utf8(OrvexEngine_Object_get_name(reinterpret_cast<OrvexEngine_Object_o*>(holder), nullptr)) : "none";
  const std::string text = Utf8(Game_Tests_StartupProbe_Start_use_line) + className + " " + name + " " +
                           std::to_string(manager != nullptr ? manager->marker : -1);
  OrvexEngine_Debug_Log(nullptr, reinterpret_cast<TravikObject*>(travik::vm::String::NewUtf8(text.c_str())), nullptr);
}

}  // namespace

void Game_Tests_StartupProbe_Start(Game_Tests_StartupProbe_o*, const MethodInfo*) {
  Game_Tests_StartupProbe_Start_ResolveUsages();
  // This runs before the three reports, whose calls stand in the order in which their lines reach
  // the log.
  Game_Shell_Singleton_1_EnsureInstance_System_Object(nullptr, Game_Tests_StartupProbe_Start_use_ensure);
  Report<Game_Tests_PathPrefabManager_o>(
      "PathPrefabManager", Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Tests_StartupProbe_Start_use_atPath));
  Report<Game_Tests_NamedPrefabManager_o>(
      "NamedPrefabManager", Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Tests_StartupProbe_Start_use_byName));
  Report<Game_Tests_MissingPrefabManager_o>(
      "MissingPrefabManager", Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Tests_StartupProbe_Start_use_missing));
}

// The three constructors differ only in their own type: each hands the object, seen as the shared
// object instantiation of the singleton base, to that base's constructor and adds nothing.
void Game_Tests_PathPrefabManager_ctor(Game_Tests_PathPrefabManager_o* self, const MethodInfo*) {
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}
void Game_Tests_NamedPrefabManager_ctor(Game_Tests_NamedPrefabManager_o* self, const MethodInfo*) {
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}
void Game_Tests_MissingPrefabManager_ctor(Game_Tests_MissingPrefabManager_o* self, const MethodInfo*) {
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}
