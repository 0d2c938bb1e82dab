// The match controller's members the player characters read: which local slot moves a player (making
// that slot's control record current) and a player's planar distance to the ball.
#include <cmath>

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

// Stands in for the distance table's look-up (0.1 steps) with the exact planar length.
float Game_Match_MatchController_DistanceToBall(Game_Match_MatchController_o* self, Game_Match_PlayerCharacter_o* player,
                                                const MethodInfo*) {
  const V3 b = PositionOf(TransformOf(Checked(Checked(self)->ball)));
  const V3 p = Checked(player)->position;
  return std::sqrt((p.x - b.x) * (p.x - b.x) + (p.z - b.z) * (p.z - b.z));
}
