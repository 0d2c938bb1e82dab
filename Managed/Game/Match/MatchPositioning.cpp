// Where the players without the ball go: each outfield player's band along the pitch by role and by who
// kicked last, the forwards' onside line, the slide across with the ball and the keepers on their line;
// a human's player by his stick; and the team-level steps: one chaser per team after a loose ball, one
// defender pressing the holder.
#include <cmath>

#include "Game.h"
#include "MatchDecisions.h"
#include "MatchHelpers.h"
#include "OrvexEngine.h"

using namespace game_match;

namespace {

// Forward values grow towards the goal a team attacks; multiplying by the attack sign converts
// them to and from pitch x.
struct Band {
  float bottom, top;
};

// Bands by role (2 back, 3 middle, 4 forward line), in forward values.
constexpr Band kAttackingBands[] = {{-30, 0}, {-15, 15}, {-5, 25}};
// Added after the clamp to the band too, so a forward can be sent up to 10 plus the random part
// beyond the band's top.
constexpr float kAttackingOffsets[] = {0, 5, 10};
constexpr Band kDefendingBands[] = {{-30, -20}, {-20, -5}, {-10, 5}};

bool IsZero(V2 v) { return v.x == 0.0f && v.y == 0.0f; }

void SteerByStick(Controller* self, Player* p) {
  const V2 stick = Stick(self);
  // A reference into the slot's stored vector, so the stop point written here survives until the
  // stick is let go.
  V2& stop = EntryOf<V2>(self->slotVectors, ControlsOf(self)->CurrentIndex);
  if (!IsZero(stick)) {
    SetTarget(p, p->position.x + stick.x * 12.5f, p->position.z + stick.y * 12.5f);
    // From x 10 with the stick fully along x, the target is 22.5 and the stop point 11.25; on
    // release the player runs out that short step instead of halting dead.
    stop = V2{p->position.x + stick.x * 1.25f, p->position.z + stick.y * 1.25f};
  } else if (!IsZero(stop)) {
    SetTarget(p, stop.x, stop.y);
    p->sprintFlag = false;
  } else {
    SetTarget(p, p->position.x, p->position.z);
  }
}

}  // namespace

// Decisions are taken at intervals, every 0.15 for keepers and 0.3 for the rest, while stick
// steering is applied on each call. Keepers return early and never reach the stick.
void Game_Match_MatchController_PositionOffBall(Controller* self, int32_t index, const MethodInfo*) {
  Checked(self);
  Player* p = MatchPlayer(self, index);
  const int32_t team = p->team;
  if (self->ballHolder == -1 || TeamOf(self, self->ballHolder) == team) p->pressingTime = 0.0f;
  const int32_t role = RoleOf(p);
  if (role == 1) {
    if (p->positioningTimer > 0.15f) {
      // Subtracting the interval instead of zeroing the timer carries the surplus over: 0.17
      // leaves 0.02.
      p->positioningTimer -= 0.15f;
      if (p->dive == 0 && p->gettingUp == 0) {
        const V3 b = BallPoint(self);
        const float bx = b.x, bz = b.z;
        const float f = std::fabs(bx) > 37.5f ? 0.6f : 0.3f;
        p->target.x = p->homePosition.x;
        // The keeper shifts to the ball's side, further when it is near an end: ball z 12 gives
        // 3.0 at x 40 but 1.5 at x 20. Within 5 of the middle he stays central.
        p->target.z = bz > 5.0f ? 5.0f * f : (bz < -5.0f ? -5.0f * f : 0.0f);
      }
    }
    return;
  }
  if (p->positioningTimer > 0.3f) {
    p->positioningTimer -= 0.3f;
    p->sprintFlag = false;
    const V3 b = BallPoint(self);
    const float r = Draw01() * 5.0f;
    const float s = static_cast<float>(AttackSign(self, team));
    const int32_t line = role >= 2 && role <= 4 ? role - 2 : 0;
    if (self->lastKicker != -1) {
      const bool attacking = TeamOf(self, self->lastKicker) == team;
      const Band band = attacking ? kAttackingBands[line] : kDefendingBands[line];
      const float offset = attacking ? r + kAttackingOffsets[line] : -r;
      // A middle player attacking with s = 1 at x 2, ball at x 10 and r = 2 gets 2 + 15 + 7 = 24.
      // That is above the band's top of 15, so he is sent to 15 + 7 = 22.
      float w = s * p->position.x + (s * b.x / 20.0f) * (band.top - band.bottom) + offset;
      if (w > band.top) w = band.top + offset;
      if (w < band.bottom) w = band.bottom + offset;
      const float t = s * p->target.x;
      // Inside the window the target stays, so the player does not jitter between decisions.
      if (attacking ? (t < w - 5.0f || t > w + 20.0f) : (t < w - 20.0f || t > w + 5.0f)) p->target.x = s * w;
    }
    if (role == 4) {
      const int32_t opponents = BaseIndex(OtherTeam(team));
      // Starting at 0 means a forward is never held back inside his own half.
      float onside = 0.0f;
      for (int32_t k = opponents + 1; k <= opponents + 4; ++k) {
        const float forward = s * MatchPlayer(self, k)->position.x;
        if (forward > onside) onside = forward;
      }
      // A loose ball already beyond the last of the four opponents lifts the limit, so forwards
      // may run after it.
      if (self->ballHolder == -1 && s * b.x > onside) onside = 999.0f;
      if (self->lastKicker != -1 && TeamOf(self, self->lastKicker) == team) {
        // A team mate who played the ball from beyond the line moves the limit up to himself.
        const float kicker = s * MatchPlayer(self, self->lastKicker)->position.x;
        if (kicker > onside) onside = kicker;
      }
      // With the line at 18, a target of 25 is pulled back to 17.5.
      if (s * p->target.x > onside) p->target.x = s * (onside - 0.5f);
    }
    float z;
    if (BallDistance(self, index, b) < 20.0f) {
      // Near the ball the player slides by 0.3 of its z, 3 for a ball at z 10, but stays within
      // 7.5 of his home lane.
      z = Clamp(p->position.z + b.z / 50.0f * 15.0f, p->homePosition.z - 7.5f, p->homePosition.z + 7.5f);
    } else {
      z = p->homePosition.z + DrawSigned() * 2.5f;
    }
    if (std::fabs(z - p->target.z) > 2.5f) p->target.z = z;
  }
  // Comes last so the stick overrides the target just worked out for a human's player.
  if (IsHumanSlot(self, index, true) && self->kickOffTeam == 0 && !TouchMode(self)) SteerByStick(self, p);
}

// Picks the nearest player able to act in each team, then strikes out choices that should not run,
// and only then writes targets.
void Game_Match_MatchController_ChaseLooseBall(Controller* self, const MethodInfo*) {
  Checked(self);
  const V3 point = EntryOf<V3>(BallOf(self)->predictedPath, 0);
  int32_t chosen[2];
  float nearest[2];
  for (int32_t t = 0; t < 2; ++t) {
    // The keeper's index stands in when nobody in the team can act, so the lookups below have a
    // valid index.
    chosen[t] = t * 11;
    nearest[t] = 999.0f;
    for (int32_t k = t * 11; k < t * 11 + 11; ++k) {
      Player* p = MatchPlayer(self, k);
      if (!CanAct(p)) continue;
      const float d = TableDistance(self, p->position.x, p->position.z, point.x, point.z);
      if (d < nearest[t]) {
        nearest[t] = d;
        chosen[t] = k;
      }
    }
  }
  // A keeper stays back if the other team's choice is nearer to the point; at equal distance he
  // still goes.
  bool chase[2] = {true, true};
  for (int32_t t = 0; t < 2; ++t)
    if (RoleOf(MatchPlayer(self, chosen[t])) == 1 && nearest[1 - t] < nearest[t]) chase[t] = false;
  // A receiver slower than this share of the ball's speed keeps his own target: at ball speed 35
  // he needs at least 0.5.
  const float slowest = BallOf(self)->horizontalSpeed / 70.0f;
  for (int32_t t = 0; t < 2; ++t) {
    Player* p = MatchPlayer(self, chosen[t]);
    if (chosen[t] == self->receiver && RoleOf(p) != 1 && p->speed < slowest) chase[t] = false;
  }
  // Nobody chases a point beyond 45.9 along the pitch.
  if (!(std::fabs(point.x) < 45.9f)) return;
  for (int32_t t = 0; t < 2; ++t) {
    if (!chase[t]) continue;
    Player* p = MatchPlayer(self, chosen[t]);
    SetTarget(p, point.x, point.z);
    p->sprintFlag = true;
  }
}

void Game_Match_MatchController_PressBallHolder(Controller* self, const MethodInfo*) {
  Checked(self);
  const int32_t holder = self->ballHolder;
  Player* h = MatchPlayer(self, holder);
  h->pressingTime = 0.0f;
  const bool keeperHolder = RoleOf(h) == 1;
  // A keeper holding the ball deep is left in peace for the first five seconds of possession.
  if (keeperHolder && std::fabs(h->position.x) > 35.0f && self->possessionTime < 5.0f) return;
  const float s = static_cast<float>(AttackSign(self, h->team));
  const float u = s * h->position.x;
  const int32_t base = BaseIndex(OtherTeam(h->team));
  // Close to either end and near the middle, the defending keeper joins the candidates.
  const bool withKeeper = std::fabs(u) > 37.5f && std::fabs(h->position.z) < 5.75f && !keeperHolder;
  int32_t best = -1;
  float bestDistance = 999.0f;
  for (int32_t k = withKeeper ? base : base + 1; k <= base + 10; ++k) {
    Player* d = MatchPlayer(self, k);
    const float forward = s * d->position.x;
    // First choice is a defender level with the holder or up to 15 ahead of him, where he can
    // block the way; the second search drops this condition.
    if (!CanAct(d) || forward < u || forward > u + 15.0f) continue;
    const float distance = PlayerDistance(self, k, holder);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = k;
    }
  }
  if (best == -1) {
    bestDistance = 999.0f;
    for (int32_t k = withKeeper ? base : base + 1; k <= base + 10; ++k) {
      if (!CanAct(MatchPlayer(self, k))) continue;
      const float distance = PlayerDistance(self, k, holder);
      if (distance <= bestDistance) {
        bestDistance = distance;
        best = k;
      }
    }
  }
  const int32_t level = Difficulty(self);
  if (IsHumanSlot(self, best, true)) {
    Record* record = Game_Match_PlayerControls_Current(ControlsOf(self), nullptr);
    // A human's defender presses while button 1 is down, or without it in touch mode.
    if (!Game_Match_PlayerControlsEntry_IsPressed(record, 1, nullptr) && !TouchMode(self)) {
      for (int32_t k = 0; k <= 10; ++k) MatchPlayer(self, k)->pressingTime = 0.0f;
      return;
    }
  } else {
    if (best == -1) return;
    Player* d = MatchPlayer(self, best);
    // The checks below apply to starting a press; a defender whose pressing time is already
    // running carries on without a new draw.
    if (!(d->pressingTime > 0.0f)) {
      // Everyone is reset first, so a change of defender does not leave the former one with time
      // on his clock.
      for (int32_t k = 0; k < kPlayerCount; ++k) MatchPlayer(self, k)->pressingTime = 0.0f;
      if (RoleOf(d) != 1) {
        bool allowed = true;
        if (level == 0) allowed = self->possessionTime >= 5.0f;
        else if (level == 1) allowed = Draw01() >= 0.5f;
        // A higher skill starts the press sooner: at 0.75, draws up to 0.5 pass.
        if (!allowed || !(Draw01() * 1.5f <= EntryOf<float>(self->teamSkillC, d->team))) return;
      }
    }
  }
  Player* d = MatchPlayer(self, best);
  const float dt = DeltaTime();
  // Rates add up: a back at level 3 gains three times the frame time per call, at level 2 twice.
  d->pressingTime += dt * (level == 3 ? 2.0f : 1.0f);
  if (level == 3) d->sprintFlag = true;
  if (level >= 2) {
    const int32_t role = RoleOf(d);
    if (role == 3) d->pressingTime += dt;
    if (role == 2) {
      d->pressingTime += dt;
      d->sprintFlag = true;
    }
  }
  // The gap shrinks as pressing time builds: the target lies 5 ahead of the holder at first, 2.5
  // at a pressing time of 1.25, and almost on him from 2.5 on.
  const float f = std::fmax(1.0f - d->pressingTime / 2.5f, 0.01f);
  SetTarget(d, Clamp(h->position.x + s * 5.0f * f, -42.75f, 42.75f), h->position.z * 0.98f);
}
