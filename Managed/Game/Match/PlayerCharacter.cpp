// The player character's queries that the animation variant chooser reads.
#include "Game.h"
#include "OrvexEngine.h"
#include "vm/Exception.h"

int32_t Game_Match_PlayerCharacter_get_Role(Game_Match_PlayerCharacter_o* self, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return self->role;
}

bool Game_Match_PlayerCharacter_IsControllerReady(Game_Match_PlayerCharacter_o* self, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return Game_Match_MatchController_IsBallInPlay(self->matchController, nullptr);
}

// The throw clip's event at its release point: no guard, nothing else cleared.
void Game_Match_PlayerCharacter_OnThrowRelease(Game_Match_PlayerCharacter_o* self, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  self->throwState = 2;
}
