// The menu screens' and the match overlay's defaults; their behaviour comes with its own code.
#include "Game.h"
#include "TravikApi.h"

// Gives four screen objects their starting values: a paged list, a two-button box, the match
// overlay and a snapping scroller. Each constructor writes its own fields first and then runs the
// MonoBehaviour constructor; none of them relies on another having run.
void Game_Shell_ListLayout_ctor(Game_Shell_ListLayout_o* self, const MethodInfo*) {
  self->ItemsPerView = 1;
  self->Rows = 1;
  self->FastSwipe = true;
  self->FastSwipeDistance = 10;
  self->FastSwipeFrames = 10;
  OrvexEngine_MonoBehaviour_ctor(self, nullptr);
}

void Game_Shell_ConfirmBox_ctor(Game_Shell_ConfirmBox_o* self, const MethodInfo*) {
  self->CloseOnButton1 = true;
  self->CloseOnButton2 = true;
  OrvexEngine_MonoBehaviour_ctor(self, nullptr);
}

void Game_Shell_MatchHud_ctor(Game_Shell_MatchHud_o* self, const MethodInfo*) {
  // Resolves the class references that the three array allocations below read, so it has to come
  // first.
  Game_Shell_MatchHud_ctor_ResolveUsages();
  // Six attempts per team, four team slots.
  self->GoalMarkers1 = travik_array_new(Game_Shell_MatchHud_ctor_use_imageClass, 6);
  self->GoalMarkers2 = travik_array_new(Game_Shell_MatchHud_ctor_use_imageClass, 6);
  self->RankBadges = travik_array_new(Game_Shell_MatchHud_ctor_use_componentClass, 4);
  OrvexEngine_MonoBehaviour_ctor(self, nullptr);
}

void Game_Shell_ScrollSnap_ctor(Game_Shell_ScrollSnap_o* self, const MethodInfo*) {
  self->FollowSpeed = 10.0f;
  self->SettleSpeed = 2.0f;
  self->Speed = 10.0f;
  OrvexEngine_MonoBehaviour_ctor(self, nullptr);
}
