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
  OrvexEngine_MonoBehaviour_ctor(self, nullptr);
}

void Game_Shell_GameData_CreatePlayerSlots(Game_Shell_GameData_o* self, const MethodInfo*) {
  Game_Shell_GameData_CreatePlayerSlots_ResolveUsages();
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  self->PlayerSlots = travik_array_new(Game_Shell_GameData_CreatePlayerSlots_use_intClass, kPlayerSlotCount);
}

// Stands in for the singleton accessor of the game's managers until that base lands: the search half of
// it, without the creation.
Game_Shell_GameData_o* Game_Shell_GameData_FindCurrent(TravikObject*, const MethodInfo*) {
  Game_Shell_GameData_FindCurrent_ResolveUsages();
  return reinterpret_cast<Game_Shell_GameData_o*>(
      OrvexEngine_Object_FindObjectOfType(nullptr, orvex_engine::TypeOf(Game_Shell_GameData_FindCurrent_use_gameDataClass), nullptr));
}
