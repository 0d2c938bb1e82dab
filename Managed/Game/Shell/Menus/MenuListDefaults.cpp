// The menus' list behaviours' defaults; their behaviour comes with its own code.
#include "Game.h"

void Game_Shell_ScrollByInput_ctor(Game_Shell_ScrollByInput_o* self, const MethodInfo*) {
  Game_Shell_ScrollByInput_ctor_ResolveUsages();
  self->upAction = Game_Shell_ScrollByInput_ctor_use_up;
  self->downAction = Game_Shell_ScrollByInput_ctor_use_down;
  OrvexEngine_MonoBehaviour_ctor(self, nullptr);
}
