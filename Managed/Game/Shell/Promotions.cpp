// The promotions: the first entry of the server's list, its images cached under the persistent data
// folder, shown in the promotion pop-up on the screens the rules allow.
#include "Game.h"
#include "ShellSupport.h"

void Game_Shell_PromoManager_ShowForScreen(Game_Shell_PromoManager_o*, TravikString*, const MethodInfo*) {}
