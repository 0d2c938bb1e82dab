// STAND-IN for the skill challenge's three steps, until their bodies come with the challenge: the
// challenge kind sets nothing up and runs no step.
#include "Game.h"

void Game_Match_MatchController_SetupSkillChallenge(Game_Match_MatchController_o*, const MethodInfo*) {}
void Game_Match_MatchController_ShowChallengeMessage(Game_Match_MatchController_o*, const MethodInfo*) {}
void Game_Match_MatchController_UpdateSkillChallenge(Game_Match_MatchController_o*, const MethodInfo*) {}
