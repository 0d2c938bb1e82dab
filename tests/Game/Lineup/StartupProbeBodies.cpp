// The start-up probe: the application manager found or made at the first scene's start.
#include "Game.h"
#include "GameTestScripts.h"

void Game_Tests_StartupProbe_Start(Game_Tests_StartupProbe_o*, const MethodInfo*) {
  Game_Tests_StartupProbe_Start_ResolveUsages();
  Game_Shell_Singleton_1_EnsureInstance_System_Object(nullptr, Game_Tests_StartupProbe_Start_use_ensure);
}
