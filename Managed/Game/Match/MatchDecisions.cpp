// The open-play dispatch of one player, the control slots that bind local players to players, the pass
// target along a stick or a tap, and the distance and random operations every player step shares.
#include <cmath>

#include "Game.h"
#include "MatchDecisions.h"
#include "MatchHelpers.h"
#include "OrvexEngine.h"

using namespace game_match;

namespace {

// Caps the scans of controlledPlayers and PlayerSlots in the two lookups below. They also stop at
// the array's own length, so a shorter array is not read past its end.
constexpr int32_t kLocalSlotCount = 4;
// The stick walk's step grows by this each step: the single-precision value just below 0.1.
constexpr float kWalkGrowth = 0.09999999f;

}  // namespace

// Runs one player's turn in a fixed order: off the ball, on the ball, header, receiving, keeper's
// watch. Pass and StrikeShot clear ballHolder and set receiver, so a pass made in the holder's
// step is already visible to the header and receiver tests of the same turn.
void Game_Match_MatchController_UpdatePlayer(Controller* self, int32_t index, const MethodInfo*) {
  Checked(self);
  // Each step may hand the ball on or name a new receiver: the later steps read both again.
  if (index != self->ballHolder && index != self->receiver) Game_Match_MatchController_PositionOffBall(self, index, nullptr);
  if (index == self->ballHolder) {
    const int32_t request = Game_Match_MatchController_MoveBallHolder(self, index, nullptr);
    if (index == self->ballHolder) Game_Match_MatchController_DecideBallHolder(self, index, request, nullptr);
  }
  // Acts on the receiver, whichever index this turn belongs to. crossFlag is raised by Pass when
  // it picks a crossing target.
  if (self->crossFlag && self->receiver != -1) Game_Match_MatchController_HeadCross(self, self->receiver, nullptr);
  if (index == self->receiver) Game_Match_MatchController_ReceiveBall(self, index, nullptr);
  // Reached only while nobody is named to receive, as after a long ball or a pass without a
  // target.
  if (self->receiver == -1 && RoleOf(MatchPlayer(self, index)) == 1) Game_Match_MatchController_WatchKeeperPath(self, index, nullptr);
}

// Searches the bound players for the index. An entry of -1 would match index -1, so GiveControlTo
// and PassControlTo rule -1 out before they ask.
bool Game_Match_MatchController_IsSlotControlled(Controller* self, int32_t index, const MethodInfo*) {
  TravikArray* controlled = Checked(Checked(self)->controlledPlayers);
  const int32_t* players = IntsOf(controlled);
  for (int32_t i = 0; i < kLocalSlotCount && static_cast<uint32_t>(i) < controlled->length; ++i)
    if (players[i] == index) return true;
  return false;
}

// Finds a local slot playing for the player's team and hands over through PassControlTo. With
// reset, the charge is cleared even when control then stays where it was.
void Game_Match_MatchController_GiveControlTo(Controller* self, int32_t index, bool reset, const MethodInfo*) {
  Checked(self);
  if (reset) Game_Match_PlayerControls_SetCharge(ControlsOf(self), 0.0f, nullptr);
  // The -1 test has to come before TeamOf, which raises an index error for -1.
  if (index == -1 || DataOf(self)->ComputerOnly || Game_Match_MatchController_IsSlotControlled(self, index, nullptr)) return;
  const int32_t team = TeamOf(self, index);
  TravikArray* slots = Checked(DataOf(self)->PlayerSlots);
  for (int32_t i = 0; i < kLocalSlotCount && static_cast<uint32_t>(i) < slots->length; ++i) {
    // The first slot of the team wins: with slots 2, 1, 1 a team 1 player goes to slot 1, never to
    // slot 2.
    if (IntsOf(slots)[i] != team) continue;
    Game_Match_MatchController_PassControlTo(self, index, i, reset, nullptr);
    return;
  }
}

// Binds a slot to a player. A target of -1, a pass to nobody, leaves the slot on its current
// player, but a requested reset has already been done by then.
void Game_Match_MatchController_PassControlTo(Controller* self, int32_t target, int32_t slot, bool reset, const MethodInfo*) {
  Checked(self);
  if (reset) {
    // SteerHolder keeps the slot's run-on point here; zero means none, so the new player does not
    // run to the old one's point.
    EntryOf<V2>(self->slotVectors, slot) = V2{0, 0};
    Game_Match_PlayerControls_SetCharge(ControlsOf(self), 0.0f, nullptr);
  }
  if (target == -1 || DataOf(self)->ComputerOnly) return;
  self->switchTimer = 0.0f;
  // The test keeps one player from being written into a second slot.
  if (!Game_Match_MatchController_IsSlotControlled(self, target, nullptr)) EntryOf<int32_t>(self->controlledPlayers, slot) = target;
}

// Goes through the candidates in order and skips those already controlled, so earlier candidates
// get the first choice of slots.
void Game_Match_MatchController_AssignControlSlots(Controller* self, TravikArray* candidates, const MethodInfo*) {
  Game_Match_MatchController_AssignControlSlots_ResolveUsages();
  Checked(self);
  TravikArray* slots = Checked(DataOf(self)->PlayerSlots);
  // The slots still free for a side: a working copy, emptied as they are given out.
  TravikArray* free = travik_array_new(Game_Match_MatchController_AssignControlSlots_use_intClass, static_cast<int32_t>(slots->length));
  // Copied because entries are zeroed below, which must not reach PlayerSlots in the game data.
  for (uint32_t i = 0; i < slots->length; ++i) IntsOf(free)[i] = IntsOf(slots)[i];
  Checked(candidates);
  for (uint32_t c = 0; c < candidates->length; ++c) {
    const int32_t candidate = IntsOf(candidates)[c];
    if (Game_Match_MatchController_IsSlotControlled(self, candidate, nullptr)) continue;
    const int32_t team = TeamOf(self, candidate);
    for (uint32_t j = 0; j < free->length;) {
      if (IntsOf(free)[j] == team) {
        EntryOf<int32_t>(self->controlledPlayers, static_cast<int32_t>(j)) = candidate;
        // A 0 matches neither team 1 nor team 2, so later candidates pass over this slot.
        IntsOf(free)[j] = 0;
        // The scan goes on two entries further and may match again. With slots 1, 1, 1, 1 the
        // first team 1 candidate takes slots 0 and 2 and the next takes 1 and 3.
        j += 2;
      } else {
        j += 1;
      }
    }
  }
}

// Gives null while the ball is loose, so callers must test the result.
Player* Game_Match_MatchController_GetBallHolder(Controller* self, const MethodInfo*) {
  return Checked(self)->ballHolder == -1 ? nullptr : MatchPlayer(self, self->ballHolder);
}

// This and the distance functions below go through the table and use x and z only; height plays no
// part. Offsets of 3.17 and 0.42 read cell 31 * 450 + 4.
float Game_Match_MatchController_LookupDistance(Controller* self, float x1, float z1, float x2, float z2, const MethodInfo*) {
  return TableDistance(Checked(self), x1, z1, x2, z2);
}

float Game_Match_MatchController_DistanceBetween(Controller* self, Player* a, Player* b, const MethodInfo*) {
  return TableDistance(Checked(self), Checked(a)->position.x, a->position.z, Checked(b)->position.x, b->position.z);
}

float Game_Match_MatchController_DistanceBetweenIndices(Controller* self, int32_t a, int32_t b, const MethodInfo*) {
  return PlayerDistance(Checked(self), a, b);
}

float Game_Match_MatchController_DistanceToBall(Controller* self, Player* player, const MethodInfo*) {
  return TableDistance(Checked(self), Checked(player)->position.x, player->position.z, BallX(self), BallZ(self));
}

float Game_Match_MatchController_DistanceToBallOf(Controller* self, int32_t index, const MethodInfo*) {
  return BallDistance(Checked(self), index);
}

float Game_Match_MatchController_DistanceToPoint(Controller* self, Player* player, float x, float z, const MethodInfo*) {
  return TableDistance(Checked(self), Checked(player)->position.x, player->position.z, x, z);
}

float Game_Match_MatchController_DistanceToTarget(Controller* self, Player* player, const MethodInfo*) {
  Checked(player);
  return TableDistance(Checked(self), player->position.x, player->position.z, player->target.x, player->target.z);
}

float Game_Match_MatchController_RandomSigned(Controller*, const MethodInfo*) { return DrawSigned(); }

int32_t Game_Match_MatchController_RandomInt(TravikObject*, int32_t a, int32_t b, const MethodInfo*) {
  return OrvexEngine_Random_Range_Int(nullptr, a, b, nullptr);
}

// Turns touches into a ground point and a tapped player, which FindPassTarget and DecideBallHolder
// read in touch mode.
void Game_Match_MatchController_ReadTouchInput(Controller* self, const MethodInfo*) {
  Game_Match_MatchController_ReadTouchInput_ResolveUsages();
  Checked(self);
  // Both results are cleared first, so a tap counts only until the next call, and the early
  // returns below mean no tap.
  self->tapPoint = V3{0, 0, 0};
  self->tappedPlayer = -1;
  if (!Present(Game_Match_GameInput_FindCurrent(nullptr, nullptr))) return;
  TravikArray* touches = Game_Match_GameInput_GetTouches(nullptr, nullptr);
  if (touches == nullptr) return;
  const auto* all = static_cast<const OrvexEngine_Touch_t*>(TravikArrayElements(touches));
  // With several touches of phase 3 the last one sets tapPoint, while tappedPlayer keeps an
  // earlier find if the last one finds nobody.
  for (uint32_t t = 0; t < touches->length; ++t) {
    if (all[t].m_Phase != 3) continue;
    auto* camera = reinterpret_cast<OrvexEngine_Camera_o*>(
        ComponentOf<OrvexEngine_Component_o>(Checked(self->matchCamera), Game_Match_MatchController_ReadTouchInput_use_cameraClass));
    const V3 screen{all[t].m_Position.x, all[t].m_Position.y, 0.0f};
    const OrvexEngine_Ray_t ray = OrvexEngine_Camera_ScreenPointToRay(Checked(camera), screen, nullptr);
    OrvexEngine_RaycastHit_t hit{};
    // Nothing hit leaves the hit all zero, and the point with it.
    OrvexEngine_Physics_Raycast_Ray(nullptr, ray, &hit, nullptr);
    self->tapPoint = hit.m_Point;
    const int32_t own = EntryOf<int32_t>(self->controlledPlayers, 0);
    // Only indices 0 to 10, the block BaseIndex gives team 1, can be tapped.
    for (int32_t k = 0; k <= 10; ++k) {
      Player* p = MatchPlayer(self, k);
      if (!p->active || k == own) continue;
      // The first player in index order within 5 units is taken, not the nearest.
      if (TableDistance(self, p->position.x, p->position.z, self->tapPoint.x, self->tapPoint.z) < 5.0f) {
        self->tappedPlayer = k;
        break;
      }
    }
  }
}

// Touch mode returns the tapped player. Otherwise a point walks from the passer along the stick
// and the first able team-mate close enough to it is taken; -1 means none.
int32_t Game_Match_MatchController_FindPassTarget(Controller* self, int32_t passer, const MethodInfo*) {
  Checked(self);
  if (TouchMode(self)) return self->tappedPlayer;
  // A neutral stick gives a zero direction: the point stays on the passer and only the growing
  // radius searches.
  const V2 d = Normalised(Stick(self));
  Player* from = MatchPlayer(self, passer);
  const int32_t base = BaseIndex(from->team);
  for (int32_t pass = 0; pass < 2; ++pass) {
    float x = from->position.x, z = from->position.z;
    for (int32_t j = 1; j <= 9; ++j) {
      // Steps are about 2.6, 2.7 and so on up to 3.4, so nine of them end about 27 units out.
      const float step = static_cast<float>(j) * kWalkGrowth + 2.5f;
      x += step * d.x;
      z += step * d.y;
      // The radius widens with the walk, from 2 to 10 on the first pass. Only if that finds nobody
      // does a second walk try 2.5 to 22.5.
      const float accept = pass == 0 ? static_cast<float>(j) + 1.0f : static_cast<float>(j) * 2.5f;
      for (int32_t k = base; k < base + 11; ++k) {
        if (k == passer) continue;
        Player* mate = MatchPlayer(self, k);
        if (!CanAct(mate)) continue;
        if (TableDistance(self, mate->position.x, mate->position.z, x, z) < accept) return k;
      }
    }
  }
  return -1;
}
