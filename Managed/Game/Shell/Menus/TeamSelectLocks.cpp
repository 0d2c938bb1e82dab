// The team selection's rewarded unlocks: a press on a locked team item's lock asks for a rewarded video for
// that side, and its payout counts one video for the side's team of that moment and redraws the team's items
// in both columns (one team may be shown on both sides).
#include "../GameRecords.h"
#include "../ShellSupport.h"
#include "MenuSupport.h"
#include "vm/Object.h"

using namespace game_menus;
using game_records::U;
using game_records::Units;

namespace {

using Select = Game_Shell_TeamSelectScreen_o;
using Team = Game_Shell_Team_o;
using TeamItem = Game_Shell_TeamItem_o;
using Transform = OrvexEngine_Transform_o;

Units IdOf(Team* team) { return team->unlockId != nullptr ? U(team->unlockId) : Units(); }

// The column's first item showing the team (by its id text), or none.
TeamItem* ItemOf(Transform* column, Team* team, TravikClass* itemClass) {
  const Units id = IdOf(Checked(team));
  const int32_t count = OrvexEngine_Transform_get_childCount(Checked(column), nullptr);
  for (int32_t i = 0; i < count; ++i) {
    auto* item = ComponentOf<TeamItem>(OrvexEngine_Transform_GetChild(column, i, nullptr), itemClass);
    if (Present(item) && Present(item->team) && IdOf(item->team) == id) return item;
  }
  return nullptr;
}

void Watch(Select* self, const MethodInfo* adInstance, TravikClass* actionClass, const MethodInfo* reward) {
  PlayClick();
  auto* ads = reinterpret_cast<Game_Shell_AdManager_o*>(Checked(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, adInstance)));
  // No video ready: nothing is counted and the player may press again.
  Game_Shell_AdManager_ShowRewarded(
      ads, reinterpret_cast<OrvexEngine_Events_OrvexAction_o*>(game_shell::NewAction(actionClass, reward, reinterpret_cast<TravikObject*>(self))), nullptr);
}

void Reward(Select* self, Team* team) {
  if (!Present(team)) return;
  Game_Shell_Team_AddUnlockProgress(team, nullptr);
  Game_Shell_TeamSelectScreen_RefreshTeamLocks(self, team, nullptr);
  Game_Shell_TeamSelectScreen_UpdatePlayButton(self, nullptr);
}

}  // namespace

void Game_Shell_TeamSelectScreen_LockCallbacks(TravikObject*, const MethodInfo*) { Game_Shell_TeamSelectScreen_LockCallbacks_ResolveUsages(); }

void Game_Shell_TeamSelectScreen_WatchFirstTeamVideo(Select* self, const MethodInfo*) {
  Game_Shell_TeamSelectScreen_WatchFirstTeamVideo_ResolveUsages();
#define USE(name) Game_Shell_TeamSelectScreen_WatchFirstTeamVideo_use_##name
  Watch(Checked(self), USE(adInstance), USE(actionClass), USE(reward));
#undef USE
}

void Game_Shell_TeamSelectScreen_WatchSecondTeamVideo(Select* self, const MethodInfo*) {
  Game_Shell_TeamSelectScreen_WatchSecondTeamVideo_ResolveUsages();
#define USE(name) Game_Shell_TeamSelectScreen_WatchSecondTeamVideo_use_##name
  Watch(Checked(self), USE(adInstance), USE(actionClass), USE(reward));
#undef USE
}

void Game_Shell_TeamSelectScreen_OnFirstTeamReward(Select* self, const MethodInfo*) { Reward(Checked(self), self->firstTeam); }
void Game_Shell_TeamSelectScreen_OnSecondTeamReward(Select* self, const MethodInfo*) { Reward(Checked(self), self->secondTeam); }

void Game_Shell_TeamSelectScreen_RefreshTeamLocks(Select* self, Team* team, const MethodInfo*) {
  Game_Shell_TeamSelectScreen_RefreshTeamLocks_ResolveUsages();
  for (Transform* column : {Checked(self)->firstTeamColumn, self->secondTeamColumn}) {
    TeamItem* item = ItemOf(column, team, Game_Shell_TeamSelectScreen_RefreshTeamLocks_use_teamItemClass);
    if (item != nullptr) Game_Shell_TeamItem_Refresh(item, false, true, nullptr);
  }
}

void Game_Shell_TeamSelectScreen_PressTeamLock(Select* self, Game_Shell_ListLayout_o* list, const MethodInfo*) {
  Game_Shell_TeamSelectScreen_PressTeamLock_ResolveUsages();
#define USE(name) Game_Shell_TeamSelectScreen_PressTeamLock_use_##name
  const bool first = game_records::SameObject(list, Checked(self)->firstTeamList);
  TeamItem* item = ItemOf(first ? self->firstTeamColumn : self->secondTeamColumn, first ? self->firstTeam : self->secondTeam, USE(teamItemClass));
  if (item == nullptr || !OrvexEngine_GameObject_get_activeSelf(ObjectOf(Checked(item->LockOverlay)), nullptr)) return;
  Click(ObjectOf(Checked(item->LockButton)), USE(pointerClass), USE(clickClass));
#undef USE
}
