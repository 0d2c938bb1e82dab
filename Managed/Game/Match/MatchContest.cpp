// Who wins the ball: a loose ball goes to the player who reaches it, a holder is knocked off it by a
// defender who stays in reach long enough or slides in, a fast ball knocks players over (the keeper
// takes it), computer defenders and humans start sliding tackles, and a slide in the box gives a penalty.
#include <cmath>

#include "Game.h"
#include "MatchDecisions.h"
#include "MatchHelpers.h"
#include "OrvexEngine.h"

using namespace game_match;

namespace {

// Aims ahead of the holder along his direction, whose y part is the pitch's z, so the slide meets
// him where he is heading.
void SlideAt(Player* p, Player* holder) {
  SetTarget(p, holder->position.x + holder->direction.x * 1.5f, holder->position.z + holder->direction.y * 0.6f);
  Game_Match_PlayerCharacter_StartSlide(p, nullptr);
}

// The attempt from outside contact range: a computer outfield player slides by chance, a human by
// button. It only starts the slide; whether the ball is won is settled by later ContestBall calls.
void Challenge(Controller* self, int32_t index, Player* p, float ballY) {
  if (self->ballHolder == -1) return;
  Player* holder = MatchPlayer(self, self->ballHolder);
  const bool human = IsHumanSlot(self, index, true);
  if (!human && RoleOf(p) != 1) {
    // The team's skill sets the odds: 10 passes about 3 draws in 10, and 33.3 or more nearly
    // always passes.
    if (!(Draw01() < EntryOf<float>(self->teamSkillC, p->team) / 33.3f)) return;
    const float r = Draw01();
    const int32_t level = Difficulty(self);
    // At level 0 computer players never slide; at level 1 a third of the attempts are dropped.
    if (level == 0 || (level == 1 && r < 0.33f)) return;
    // Close to either goal, where a slide may cost a penalty, a draw below 0.8 calls it off, and
    // each one in penaltyCounts raises that bar by 0.1.
    if (std::fabs(p->position.x) > 30.0f && r < 0.8f + 0.1f * static_cast<float>(EntryOf<int32_t>(self->penaltyCounts, p->team))) return;
    const float d = PlayerDistance(self, index, self->ballHolder);
    if (CanAct(p) && d > 2.5f && d < 3.2f && ballY < 2.7f) SlideAt(p, holder);
    return;
  }
  if (Game_Match_PlayerControlsEntry_IsPressed(CurrentRecord(self), 2, nullptr) && CanAct(p)) {
    SlideAt(p, holder);
    // Uses up the press, so one press doesn't trigger a second action.
    ClearButtons(self);
  }
}

// The end of every contest that touches the ball: a fresh possession.
void ResetPossession(Controller* self, Player* p) {
  self->possessionTime = 0.0f;
  self->dribbleCooldown = 0.0f;
  if (p->pressingTime != 0.0f) {
    ClearButtons(self);
    p->pressingTime = 0.0f;
  }
}

void TakeBall(Controller* self, int32_t index, Player* p, bool sliding) {
  const bool keeper = RoleOf(p) == 1;
  if (!sliding && !ChallengeKind(self)) Game_Match_PlayerCharacter_StartHeader(p, BallY(self) > 3.0f && !keeper, nullptr);
  Game_Match_Ball_o* ball = BallOf(self);
  Game_Match_Ball_SetVelocity(ball, 0, 0, 0, nullptr);
  const float x = BallX(self);
  // A ball taken at 45 or beyond is set back to 44, inside the pitch.
  if (x >= 45.0f) Game_Match_Ball_SetPositionX(ball, 44.0f, nullptr);
  else if (x <= -45.0f) Game_Match_Ball_SetPositionX(ball, -44.0f, nullptr);
  self->receiver = -1;
  // A slide only knocks the ball loose and leaves it without a holder; a standing take makes the
  // player both holder and kicker and hands him control.
  if (sliding) {
    self->ballHolder = -1;
    self->lastKicker = -1;
    if (IsHumanSlot(self, index, true)) ClearButtons(self);
  } else {
    self->lastPasser = -1;
    self->ballHolder = self->lastKicker = index;
    Game_Match_MatchController_GiveControlTo(self, index, true, nullptr);
    if (keeper && IsHumanSlot(self, index, true)) ClearButtons(self);
    PlayBody(self);
  }
  ResetPossession(self, p);
}

}  // namespace

// Judges one player against the ball. The early returns run from cheap to specific, and only a
// contest that passes them all reaches the knock-down, the penalty and the change of possession.
void Game_Match_MatchController_ContestBall(Controller* self, int32_t index, const MethodInfo*) {
  Checked(self);
  Player* p = MatchPlayer(self, index);
  const int32_t holder = self->ballHolder;
  if (index == holder || (holder != -1 && TeamOf(self, holder) == p->team)) return;
  Game_Match_Ball_o* ball = BallOf(self);
  const float speed = ball->horizontalSpeed;
  // A slower ball can't be contested in the first quarter second after a kick; one at 40 or faster
  // can.
  if (ball->timeSinceKick <= 0.25f && speed < 40.0f) return;
  float reach = 1.0f;
  // A player standing at his target gains reach as a long possession goes on: after 4 seconds it
  // is 3 units. The wider reach feeds only nearBallTime; the contact tests below keep to 1.
  if (Game_Match_MatchController_DistanceToTarget(self, p, nullptr) < 0.5f && self->possessionTime > 2.0f)
    reach = 1.0f + self->possessionTime * 0.5f;
  const V3 b = BallPoint(self);
  const float toBall = BallDistance(self, index, b);
  if (toBall > reach) {
    // Drains at the rate it grew, so stepping out of reach briefly doesn't lose all the time
    // gathered.
    if (p->nearBallTime > 0.0f) p->nearBallTime -= DeltaTime();
  } else {
    p->nearBallTime += DeltaTime();
  }
  if (toBall > 1.0f) {
    if (holder == -1) return;
    // Being within 1 unit of the holder is enough, even if the ball itself is farther off.
    if (PlayerDistance(self, holder, index) > 1.0f) {
      Challenge(self, index, p, b.y);
      return;
    }
  }
  if (b.y >= 3.375f) {
    Challenge(self, index, p, b.y);
    return;
  }
  const bool sliding = p->slide != 0;
  if (holder != -1) {
    Player* h = MatchPlayer(self, holder);
    // A keeper holding the ball deep at either end can't be challenged for his first 5 seconds.
    if (RoleOf(h) == 1 && std::fabs(h->position.x) >= 35.0f && self->possessionTime < 5.0f) return;
  }
  if (self->lastKicker != -1 && RoleOf(MatchPlayer(self, self->lastKicker)) == 1 && ball->timeSinceKick < 1.0f) return;
  // The standing challenger must have stayed in reach for a moment: 0.1 seconds at level 0, a
  // third of that at level 2. A slide, a press or a fast ball skips the wait.
  if (holder != -1 && speed < 40.0f && !sliding && p->pressingTime == 0.0f &&
      p->nearBallTime < static_cast<float>(3 - Difficulty(self)) * 0.0333f)
    return;
  int32_t fallen = 0;
  for (int32_t k = 0; k < kPlayerCount; ++k)
    if (MatchPlayer(self, k)->fallen != 0) ++fallen;
  if (holder != -1) {
    Player* h = MatchPlayer(self, holder);
    // The holder goes down only early in a slide and while no more than two players are on the
    // ground; otherwise he evades.
    if (sliding && fallen <= 2 && p->actionTimer < 0.3f) Game_Match_PlayerCharacter_KnockDown(h, nullptr);
    else Game_Match_PlayerCharacter_StartEvade(h, true, nullptr);
    // A penalty needs a slide on a holder inside the box at the end his side attacks, and then
    // comes in 9 cases of 10.
    if (!QuietKinds(self) && Draw01() < 0.9f && sliding && std::fabs(h->position.x) > 30.5f && std::fabs(h->position.z) < 14.5f &&
        static_cast<float>(AttackSign(self, h->team)) * b.x > 0.0f) {
      // The side that concedes; the penalty flow gives the kick to the other side.
      self->penaltyAwarded = p->team;
      self->restartTimer = 0.0f;
    }
    PlayBody(self);
  }
  if ((speed < 40.0f && p->header == 0) || RoleOf(p) == 1) {
    TakeBall(self, index, p, sliding);
    return;
  }
  // Reached by a fast ball or a player in a header. A ball last kicked by a teammate passes
  // without knocking him over.
  if (!sliding && self->lastKicker != -1 && TeamOf(self, self->lastKicker) != p->team) {
    if (fallen <= 1) Game_Match_PlayerCharacter_KnockDown(p, nullptr);
    else Game_Match_PlayerCharacter_StartEvade(p, true, nullptr);
    const float vx = Game_Match_Ball_GetVelocityX(ball, nullptr), vy = Game_Match_Ball_GetVelocityY(ball, nullptr),
                vz = Game_Match_Ball_GetVelocityZ(ball, nullptr);
    // A draw of 0 sends the ball back at a fifth of its speed, so 40 along x becomes -8, while it
    // rises a little faster and nearly stops sideways.
    Game_Match_Ball_SetVelocity(ball, (DrawSigned() / 10.0f - 0.2f) * vx, vy * 1.2f, vz * 0.2f, nullptr);
    self->receiver = -1;
    // Set because lastKicker is cleared below, and CheckGoal then awards a ball going out by the
    // last toucher.
    self->lastToucher = index;
    self->ballHolder = -1;
    self->lastKicker = -1;
    PlayBody(self);
  }
  ResetPossession(self, p);
}
