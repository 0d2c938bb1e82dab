// The game data's current choice as the match reads it: both sides' kit variants and the local players'
// slots, made with their fixed lengths.
#include "EventCalls.h"
#include "Game.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Exception.h"

namespace {

constexpr int32_t kSides = 2;
constexpr int32_t kPlayerSlotCount = 4;

}  // namespace

void Game_Shell_GameData_ctor(Game_Shell_GameData_o* self, const MethodInfo*) {
  Game_Shell_GameData_ctor_ResolveUsages();
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  self->KitVariants = travik_array_new(Game_Shell_GameData_ctor_use_intClass, kSides);
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}

void Game_Shell_GameData_CreatePlayerSlots(Game_Shell_GameData_o* self, const MethodInfo*) {
  Game_Shell_GameData_CreatePlayerSlots_ResolveUsages();
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  self->PlayerSlots = travik_array_new(Game_Shell_GameData_CreatePlayerSlots_use_intClass, kPlayerSlotCount);
}

Game_Shell_GameData_o* Game_Shell_GameData_FindCurrent(TravikObject*, const MethodInfo*) {
  Game_Shell_GameData_FindCurrent_ResolveUsages();
  return reinterpret_cast<Game_Shell_GameData_o*>(
      Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_GameData_FindCurrent_use_instance));
}
