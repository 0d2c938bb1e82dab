// The match controller's member the player characters read: which local slot moves a player (making
// that slot's control record current).
#include "Game.h"
#include "MatchHelpers.h"
#include "OrvexEngine.h"

using namespace game_match;

namespace {

constexpr int32_t kLocalSlots = 4;
constexpr int32_t kComputerRecord = 4;

}  // namespace

bool Game_Match_MatchController_IsHumanControlled(Game_Match_MatchController_o* self, int32_t index, bool select, const MethodInfo*) {
  Checked(self);
  if (select) Checked(self->controls)->CurrentIndex = kComputerRecord;
  if (index == -1) return false;
  TravikArray* slots = Checked(Checked(self->gameData)->PlayerSlots);
  TravikArray* controlled = Checked(self->controlledPlayers);
  const auto* slotTeams = static_cast<const int32_t*>(TravikArrayElements(slots));
  const auto* players = static_cast<const int32_t*>(TravikArrayElements(controlled));
  for (int32_t i = 0; i < kLocalSlots && static_cast<uint32_t>(i) < slots->length && static_cast<uint32_t>(i) < controlled->length; ++i) {
    if (slotTeams[i] == 0 || players[i] != index) continue;
    if (select) self->controls->CurrentIndex = i;
    return true;
  }
  return false;
}
