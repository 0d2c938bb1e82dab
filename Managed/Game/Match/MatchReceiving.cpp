// The named receiver of a kick: he runs to the best point of the ball's predicted path and takes it in
// with his header action; a keeper dives, catches or parries. After a corner or a cross the receiver's
// jumping power shot heads the ball at goal. A keeper with no receiver named watches for a path that
// crosses his line near the goal.
#include <cmath>

#include "Game.h"
#include "MatchDecisions.h"
#include "MatchHelpers.h"
#include "OrvexEngine.h"

using namespace game_match;

namespace {

// Sample indexes run 0, 5, ... 55, so twelve points of the path are looked at. PathOf vouches for
// 60 entries, which also covers the i - 1 reads.
constexpr int32_t kPathLength = 60;
constexpr int32_t kPathStride = 5;

// Checks the length once and then hands out a raw pointer, so callers must keep every index below
// kPathLength. A shorter array raises the managed index exception here.
const V3* PathOf(Controller* self) {
  TravikArray* path = Checked(BallOf(self)->predictedPath);
  if (path->length < static_cast<uint32_t>(kPathLength)) travik::vm::Exception::RaiseIndexOutOfRangeException();
  return static_cast<const V3*>(TravikArrayElements(path));
}

void SetBallVelocity(Controller* self, float x, float y, float z) { Game_Match_Ball_SetVelocity(BallOf(self), x, y, z, nullptr); }

void KeeperReceives(Controller* self, int32_t index, Player* k, const V3* path, int32_t b) {
  // HeadCross sets this delay when it sends a header at goal. It holds back the run and the dive
  // only; the catch test below works whatever is left of it.
  self->keeperDelay -= DeltaTime();
  if (b >= 0 && self->keeperDelay <= 0.0f) {
    SetTarget(k, Clamp(path[b].x, -44.25f, 44.25f), Clamp(path[b].z, -5.0f, 5.0f));
    k->sprintFlag = true;
    // b is an entry index on the path, so the dive starts only when the meeting point is at entry
    // 24 or earlier. Farther points just make him run.
    if (b <= 24) Game_Match_PlayerCharacter_StartDive(k, 0.0f, nullptr);
  }
  const float y = BallY(self);
  if (!(BallDistance(self, index) < 1.0f && y < 3.6f)) return;
  Game_Match_Ball_o* ball = BallOf(self);
  const float skill = EntryOf<float>(self->teamSkillB, k->team);
  // A ball at speed 35 or more is caught only on a draw: skill 0.8 gives 0.32. Between heights 3.0
  // and 3.6 it is never caught and goes on to the parry draw.
  if ((ball->horizontalSpeed < 35.0f || Draw01() < skill * 0.4f) && y < 3.0f) {
    SetBallVelocity(self, 0, 0, 0);
    self->lastKicker = index;
    self->receiver = -1;
    self->lastPasser = -1;
    self->ballHolder = index;
    Game_Match_MatchController_GiveControlTo(self, index, true, nullptr);
  } else if (Draw01() < 0.9f) {
    // c and e pick the kind of parry against s. With skill 0.9, s is 0.8: c passes in 80% of
    // draws, and e then splits those into 20% tipped up and 60% pushed wide.
    const float a = DrawRange(-0.2f, 0.2f), b2 = DrawRange(-0.2f, 0.2f), c = Draw01(), e = Draw01();
    const float s = skill - 0.1f;
    const float vx = Game_Match_Ball_GetVelocityX(ball, nullptr), vy = Game_Match_Ball_GetVelocityY(ball, nullptr),
                vz = Game_Match_Ball_GetVelocityZ(ball, nullptr);
    if (c < s && e >= 0.75f) {
      // Tipped up.
      SetBallVelocity(self, vx * 0.3f, 25.0f, vz * 0.3f);
    } else {
      float nx, nz;
      if (c < s) {
        // Pushed wide, away from the goal's centre.
        nx = (a - 0.3f) * vx;
        // The sign follows the side the ball is on, so it moves away from z = 0. With vx 30 and a
        // = 0, nx is -9 and nz is 9 + b2, or the mirror of it.
        nz = BallZ(self) < 0.0f ? -std::fabs(nx) - b2 : std::fabs(nx) + b2;
      } else if (e < s) {
        nx = (a + 0.1f) * vx;
        nz = (1.2f - b2) * vz;
      } else {
        // Both factors lie between 0.05 and 0.45, so the ball runs on in its old direction, only
        // slower.
        nx = (a + 0.25f) * vx;
        nz = (b2 + 0.25f) * vz;
      }
      SetBallVelocity(self, nx, vy * (DrawRange(-0.2f, 0.2f) + 1.2f), nz);
    }
    // Nobody holds or expects the parried ball now. lastKicker is cleared too, so only lastToucher
    // still records the keeper.
    self->receiver = -1;
    self->ballHolder = -1;
    self->lastKicker = -1;
    self->lastToucher = index;
  }
  if (IsHumanSlot(self, index, true)) ClearButtons(self);
  PlayBody(self);
  self->possessionTime = 0.0f;
  self->dribbleCooldown = 0.0f;
}

void OutfieldReceives(Controller* self, int32_t index, Player* r, const V3* path, int32_t b) {
  if (b >= 0) {
    SetTarget(r, path[b].x, path[b].z);
    if (b < 20) r->sprintFlag = true;
  }
  // A header or shot already under way must not be started again, since this runs on each call
  // while he waits for the ball.
  if (r->header == 0 && r->shot == 0) {
    const bool cross = self->crossFlag;
    bool start = false;
    for (int32_t i = cross ? 15 : 10; i >= 5; i -= 5)
      if (TableDistance(self, r->position.x, r->position.z, path[i].x, path[i].z) < 1.0f) start = true;
    // For a human without touch control the press replaces the distance result entirely, so his
    // timing decides the jump at a cross.
    if (cross && !TouchMode(self) && IsHumanSlot(self, index, true))
      start = Game_Match_PlayerControlsEntry_IsPressedThisFrame(CurrentRecord(self), 0, nullptr);
    if (start) {
      if (cross) Game_Match_PlayerCharacter_StartShot(r, true, nullptr);
      else Game_Match_PlayerCharacter_StartHeader(r, BallY(self) > 3.0f, nullptr);
    }
  }
  // Only a header takes the ball in. A jumping shot started for a cross leaves here with the ball
  // still flying, and HeadCross strikes it.
  if (!(BallDistance(self, index) < 1.0f && BallY(self) < 4.5f && r->header != 0)) return;
  Game_Match_Ball_o* ball = BallOf(self);
  if (r->headerJump != 0) SetBallVelocity(self, 0, 0, 0);
  else SetBallVelocity(self, Game_Match_Ball_GetVelocityX(ball, nullptr) * -0.1f, 0, Game_Match_Ball_GetVelocityZ(ball, nullptr) * -0.1f);
  if (RoleOf(r) != 1) EntryOf<int32_t>(self->receptionCounts, r->team) += 1;
  PlayBody(self);
  self->receiver = -1;
  // lastPasser must copy lastKicker before the next line overwrites it with the receiver, or the
  // passer would be lost.
  self->lastPasser = self->lastKicker;
  self->ballHolder = self->lastKicker = index;
  self->possessionTime = 0.0f;
  self->dribbleCooldown = 0.0f;
  Game_Match_MatchController_GiveControlTo(self, index, true, nullptr);
}

}  // namespace

void Game_Match_MatchController_ReceiveBall(Controller* self, int32_t index, const MethodInfo*) {
  Checked(self);
  if (self->restartKind != 0) return;
  Player* r = MatchPlayer(self, index);
  const V3* path = PathOf(self);
  const bool keeper = RoleOf(r) == 1;
  int32_t b = -1;
  if (keeper) {
    for (int32_t i = 0; i < kPathLength; i += kPathStride) {
      const float d = TableDistance(self, r->position.x, r->position.z, path[i].x, path[i].z);
      if (d < 1.25f || std::fabs(path[i].x) > 45.0f) {
        // The entry just before the sample that is near him or past the goal line. A hit at sample
        // 0 gives -1, which KeeperReceives treats as no point to run to.
        b = i - 1;
        break;
      }
    }
    KeeperReceives(self, index, r, path, b);
    return;
  }
  const float s = static_cast<float>(AttackSign(self, r->team));
  const bool fast = BallOf(self)->horizontalSpeed > 15.0f;
  float best = 999.0f;
  for (int32_t i = 0; i < kPathLength; i += kPathStride) {
    const float dx = std::fabs(r->position.x - path[i].x), dz = std::fabs(r->position.z - path[i].z);
    // Sideways distance weighs far more than distance along the pitch: a point 4 away in x costs
    // about 4, one 1 away in z about 11. He prefers points in his own lane.
    float cost = TableDistance(self, r->position.x, r->position.z, path[i].x, path[i].z) + dz * 10.0f;
    // With a fast ball, points behind him as seen from his attacking direction cost 5 more, so he
    // turns back only when the gain is larger.
    if (dx > dz && s * path[i].x < s * r->position.x && fast) cost += 5.0f;
    if (cost < best) {
      best = cost;
      b = i;
    }
  }
  OutfieldReceives(self, index, r, path, b);
}

void Game_Match_MatchController_HeadCross(Controller* self, int32_t index, const MethodInfo*) {
  Checked(self);
  Player* r = MatchPlayer(self, index);
  const float y = BallY(self);
  if (r->shot == 2 && r->actionTimer > 0.3f && BallDistance(self, index) < 1.0f && y > 2.6999998f && y < 4.5f) {
    const int32_t team = r->team;
    const float skill = EntryOf<float>(self->teamSkill, team);
    float aim;
    if (!TouchMode(self) && IsHumanSlot(self, index, true)) {
      aim = std::fmin(Stick(self).y * 1.75f, 1.0f) * 3.75f * 0.9f;
    } else if (skill > Draw01() * 1.5f) {
      // With skill 0.9 this branch is taken in 60% of draws. He aims 3.375 from the centre on his
      // own side, and three times in ten at the other side.
      aim = r->position.z < 0.0f ? -3.375f : 3.375f;
      if (Draw01() > 0.7f) aim = -aim;
    } else {
      aim = DrawSigned() * 3.75f;
    }
    const bool low = Draw01() * 1.2f < skill;
    DriveBall(self, index, low, false, static_cast<float>(AttackSign(self, team)) * 45.0f, aim, 1.2f);
    EntryOf<int32_t>(self->shotCounts, team) += 1;
    if (!QuietKinds(self)) Game_Match_Ball_PlayKickSound(nullptr, self->shotClip, 1.0f, nullptr);
    self->lastKicker = index;
    // Naming the keeper as receiver brings ReceiveBall into its keeper branch, where the delay set
    // below is counted down.
    self->receiver = OpposingKeeper(team);
    self->ballHolder = -1;
    self->keeperDelay = KeeperDelay(self, team);
    self->crossFlag = false;
  }
  Game_Match_Ball_o* ball = BallOf(self);
  // Tested on every call, header or not, so a cross that nobody met stops counting as one after it
  // has bounced.
  if (ball->timeSinceKick > 1.0f && ball->bounced) self->crossFlag = false;
}

void Game_Match_MatchController_WatchKeeperPath(Controller* self, int32_t index, const MethodInfo*) {
  Checked(self);
  const V3* path = PathOf(self);
  for (int32_t i = 0; i < kPathLength; i += kPathStride) {
    if (!(std::fabs(path[i].x) > 45.0f && std::fabs(path[i].z) < 4.5f)) continue;
    // The target is the entry before the crossing, still short of the line. A crossing at sample 0
    // has no earlier entry and moves nobody, and the search ends at the first crossing either way.
    if (i >= 5) SetTarget(MatchPlayer(self, index), path[i - 1].x, path[i - 1].z);
    return;
  }
}
