// The player on the ball: where the computer dribbles (the first safe candidate step, a sidestep past a
// close opponent) and when it asks for a pass or a shot; a human's stick; the dribbling touch sound and
// a keeper's hands. Then the decision: the shot struck a tenth of a second into the shot action (at goal,
// or from far out a long ball), or the pass to a chosen team-mate with an error by team skill.
#include <cmath>

#include "Game.h"
#include "MatchDecisions.h"
#include "MatchHelpers.h"
#include "OrvexEngine.h"
#include "vm/Field.h"

using namespace game_match;

namespace {

constexpr float kPi = 3.14159265f;
// Sizes the step arrays; CopySteps stops at this count even if the table goes on.
constexpr int32_t kMaxSteps = 17;
constexpr int32_t kEndOfSteps = 999;

// One dribble candidate: a runs forward in the attacking direction, b across the pitch. NewDribble
// scales both to pitch units.
struct Step {
  int32_t a, b;
};

// A fresh copy of the candidate steps (the decision rewrites it); the count before the closing 999.
int32_t CopySteps(Step (&steps)[kMaxSteps]) {
  Game_Match_MatchController_MoveBallHolder_ResolveUsages();
  const auto* table = reinterpret_cast<const int32_t*>(travik::vm::Field::GetData(Game_Match_MatchController_MoveBallHolder_use_steps));
  if (table == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  const int32_t values = static_cast<int32_t>(sizeof(Game_Match_DribbleStepTable_t) / sizeof(int32_t));
  int32_t count = 0;
  // Reads whole pairs only: the test on i + 1 keeps the second value inside the table.
  for (int32_t i = 0; i + 1 < values && count < kMaxSteps && table[i] != kEndOfSteps; i += 2) steps[count++] = Step{table[i], table[i + 1]};
  return count;
}

// The smallest table distance from the candidate point (in forward values) to an opponent who is farther
// from the holder than from the point.
float ThreatDistance(Controller* self, int32_t holder, float s, float forward, float z) {
  const int32_t base = BaseIndex(OtherTeam(TeamOf(self, holder)));
  // Stays 9999 when no opponent counts, which passes the caller's test against 3.5.
  float threat = 9999.0f;
  for (int32_t k = base; k < base + 11; ++k) {
    const V3 o = MatchPlayer(self, k)->position;
    // The point is in forward values, so the opponent's x is multiplied by s to match.
    const float toPoint = TableDistance(self, forward, z, s * o.x, o.z);
    // An opponent 6 from the holder and 2 from the point counts and gives 2; one 2 from the holder
    // and 4 from the point is ignored, since the step leads away from him.
    if (PlayerDistance(self, holder, k) > toPoint && toPoint < threat) threat = toPoint;
  }
  return threat;
}

// A step aside from the nearest opponent just ahead, by difficulty.
float Sidestep(Controller* self, Player* h, float s, float u) {
  const int32_t level = Difficulty(self);
  if (level == 0) return 0.0f;
  const int32_t base = BaseIndex(OtherTeam(h->team));
  float above = 9999.0f, below = 9999.0f;
  // Starts at base + 1, leaving out the keeper's index.
  for (int32_t k = base + 1; k <= base + 10; ++k) {
    const V3 o = MatchPlayer(self, k)->position;
    const float forward = s * o.x;
    if (!(forward > u && forward < u + 2.5f)) continue;
    const float d = h->position.z - o.z;
    // Keeps the nearest opponent on each side: above for a larger z than the holder's, below for a
    // smaller one.
    if (d < 0.0f && -d < above) above = -d;
    if (d > 0.0f && d < below) below = d;
  }
  float j = 0.0f;
  // Moves away from the nearer side, and only if it is within 5. With the holder at z 2 and an
  // opponent at z 3, above is 1 and the step is -5, cut to -2.5 at level 1. Equal gaps give no
  // step.
  if (above < below && above < 5.0f) j = -5.0f;
  else if (below < above && below < 5.0f) j = 5.0f;
  if (level == 1) j *= 0.5f;
  else if (level == 2) j *= 0.75f;
  return j;
}

// A new dribble direction: the request it ends with (a pass when no step is safe).
int32_t NewDribble(Controller* self, int32_t index, Player* h, float s, float u) {
  // Set before the search, so OutfieldRequest asks for nothing more for a third of a second, even
  // when no step is found.
  self->dribbleCooldown = 0.333f;
  Step steps[kMaxSteps];
  const int32_t count = CopySteps(steps);
  const float z = h->position.z;
  const bool turned = u > 25.0f;
  const float theta = z > 0.0f ? -0.5f : 0.5f;
  if (turned) {
    const float c = std::cos(theta), sn = std::sin(theta);
    for (int32_t i = 0; i < count; ++i) {
      const float a = static_cast<float>(steps[i].a), b = static_cast<float>(steps[i].b);
      // Results are cut to whole units. With z at or below 0, a step of 20, 0 becomes 17, 9.
      steps[i] = Step{TruncateSaturating(a * c + b * sn), TruncateSaturating(b * c + a * sn)};
    }
  }
  // Lets the current facing pull the steps sideways. A direction.y of 0.9 gives 1.125, cut to 1,
  // or 3 when turned.
  const int32_t shift = TruncateSaturating(h->direction.y * 5.0f * (turned ? std::cos(theta) : 0.25f));
  // Mirrors the steps for a holder at positive z: with shift 1, a b of 6 becomes -5 there and 7
  // otherwise.
  for (int32_t i = 0; i < count; ++i) steps[i].b = z > 0.0f ? shift - steps[i].b : steps[i].b + shift;
  const int32_t role = RoleOf(h);
  // Players already far up for their role skip the long forward steps of 18 and more.
  const bool advanced = (u > 10.0f && role == 2) || (u > 20.0f && role == 3) || (u > 35.0f && role == 4);
  // Table order is preference: the first candidate to pass the tests is taken, not the best one.
  for (int32_t i = 0; i < count; ++i) {
    const Step step = steps[i];
    if (advanced && step.a >= 18) continue;
    const float forward = u + static_cast<float>(step.a) * 5.0f * 0.033f;
    // Keeps the tested point 2.5 short of the goal line at 45; the next limit does the same job
    // across the pitch.
    if (std::fabs(forward) > 42.5f) continue;
    const float across = z + static_cast<float>(step.b) * 5.0f * 0.033f;
    if (std::fabs(across) > 22.5f) continue;
    if (!(ThreatDistance(self, index, s, forward, across) > 3.5f)) continue;
    const float j = Sidestep(self, h, s, u);
    // The target lies further out than the tested point, 0.05 against 0.033: a step of 18 is
    // tested at 2.97 and run to 4.5. Multiplying by s turns forward back into world x, and the
    // sidestep goes into the target only.
    SetTarget(h, h->position.x + static_cast<float>(TruncateSaturating(static_cast<float>(step.a) * s)) * 5.0f * 0.05f,
              z + j + static_cast<float>(step.b) * 5.0f * 0.05f);
    return 0;
  }
  return kPassRequest;
}

// Tries a shot, then a pass, then a new dribble. A result of 0 asks for nothing, and the holder
// runs on to the target he has.
int32_t OutfieldRequest(Controller* self, int32_t index, Player* h, float s, float u, float n, float r2) {
  const float z = h->position.z;
  const bool ready = self->dribbleCooldown <= 0.0f;
  // With n at 3.5 the shot starts somewhere from 17.5 to 22.5 forward, with n at 5 from 25 to 30;
  // r2 picks the place.
  if (u < 42.5f && u > (r2 + n) * 5.0f && ready && std::fabs(z) < 15.0f) return kShotRequest;
  // The wait grows with the role: at a draw of 0.5, role 4 holds the ball for 2 seconds and role 2
  // for 1. The draw is made only when ready, so reordering the test changes the random sequence.
  if (ready && self->possessionTime > Draw01() * static_cast<float>(RoleOf(h))) {
    const int32_t base = BaseIndex(h->team);
    for (int32_t k = base; k < base + 11; ++k) {
      Player* mate = MatchPlayer(self, k);
      if (k != index && mate->active && s * mate->position.x > u) return kPassRequest;
    }
    // Nobody is ahead: pass anyway from deep and wide, else keep going.
    return u >= 35.0f && std::fabs(z) > 15.0f ? kPassRequest : 0;
  }
  if (ready && u > 30.0f) return kPassRequest;
  if (!ready) return 0;
  return NewDribble(self, index, h, s, u);
}

// Sets a human holder's target from the stick, and keeps a run-on point per slot for when the
// stick is let go.
void SteerHolder(Controller* self, Player* h) {
  const V2 stick = Stick(self);
  Record* record = CurrentRecord(self);
  const bool pressed = Game_Match_PlayerControlsEntry_IsPressedThisFrame(record, 0, nullptr);
  const bool held = Game_Match_PlayerControlsEntry_IsHeld(record, 0, nullptr);
  // A reference into the slot's entry, so the assignment at the end is still there next frame.
  V2& stop = EntryOf<V2>(self->slotVectors, ControlsOf(self)->CurrentIndex);
  // With the stick neutral, or button 0 held, the player runs to the stored point, or stands still
  // if there is none.
  if ((IsZeroStick(stick) && !pressed) || held) {
    if (!IsZeroStick(stop)) {
      SetTarget(h, stop.x, stop.y);
      h->sprintFlag = false;
    } else {
      SetTarget(h, h->position.x, h->position.z);
    }
    return;
  }
  SetTarget(h, h->position.x + stick.x * 12.5f, h->position.z + stick.y * 12.5f);
  // From x 10 with the stick at 1, 0 the target is 22.5 and the run-on point 12.5, or 100 on the
  // frame button 0 is pressed.
  const float reach = pressed ? 90.0f : 2.5f;
  stop = V2{h->position.x + stick.x * reach, h->position.z + stick.y * reach};
}

}  // namespace

// Moves the holder and returns the request that DecideBallHolder takes next. The computer's
// choices are worked out for a human too; SteerHolder overwrites the target at the end and
// DecideBallHolder drops the request.
int32_t Game_Match_MatchController_MoveBallHolder(Controller* self, int32_t index, const MethodInfo*) {
  Checked(self);
  Player* h = MatchPlayer(self, index);
  const int32_t team = h->team;
  const float s = static_cast<float>(AttackSign(self, team));
  const int32_t role = RoleOf(h);
  const float dt = DeltaTime();
  int32_t request = 0;
  // During a header or a shot the possession time, the cooldown and the draws all stand still.
  if (h->header == 0 && h->shot == 0) {
    self->possessionTime += dt;
    h->sprintFlag = true;
    self->dribbleCooldown -= dt;
    const float r1 = Draw01();
    // The lower value lets a player shoot from further out. A team skill of 0.8 gives it on one
    // draw in five.
    const float n = r1 <= EntryOf<float>(self->teamSkill, team) * 0.25f ? 3.5f : 5.0f;
    // Drawn even for a keeper, who does not use it, so the count of draws up to here is the same
    // for every role.
    const float r2 = Draw01();
    const float u = s * h->position.x;
    if (role == 1) {
      // The keeper releases the ball after 1.5 seconds, or at once when he is less than 40 from
      // the halfway line, passing or shooting with equal chance.
      if (self->possessionTime > 1.5f || std::fabs(u) < 40.0f)
        request = DrawValue() < 0.5f ? kPassRequest : kShotRequest;
    } else {
      request = OutfieldRequest(self, index, h, s, u, n, r2);
    }
  }
  const bool touch = TouchMode(self);
  if (role == 1 && h->dive == 0 && self->dribbleCooldown < 0.0f) {
    const bool human = IsHumanSlot(self, index, false);
    if (!human || touch) {
      SetTarget(h, h->position.x + s * 5.0f, h->position.z);
      if (human && h->target.x > -40.0f) h->target.x = -40.0f;
    }
  }
  if (h->header != 0) {
    self->touchPhase = kPi / 2.0f;
  } else {
    // The phase grows by 10 a second, so a touch falls about every 0.31 seconds. While the holder
    // stands, it waits just past pi and the sound comes as soon as he moves.
    if (self->touchPhase > kPi && h->moving != 0) {
      self->touchPhase -= kPi;
      // The -1 test must come first, as MatchPlayer raises an error for -1.
      if (self->lastKicker != -1 && MatchPlayer(self, self->lastKicker)->speed > 0.1f)
        Game_Match_Ball_PlayKickSound(nullptr, BallOf(self)->kickClip, 0.3f, nullptr);
    }
    if (self->touchPhase <= kPi) self->touchPhase += dt * 10.0f;
  }
  if (role == 1 && h->dive != 0 && !Game_Match_MatchController_IsSetPieceActive(self, nullptr) && self->restartKind == 0)
    HoldInHands(self, h);
  // Runs last so that the stick replaces any target set above.
  if (!touch && h->header == 0 && h->shot == 0 && h->dive == 0 && IsHumanSlot(self, index, true)) SteerHolder(self, h);
  return request;
}

namespace {

// Tells whether the player faces badly for a shot, which costs StrikeShot a quarter of the power.
// Team 1 must face clearly away from the goal it attacks; team 2 counts as soon as it does not
// clearly face it, so an fx of 0 is awkward for team 2 only.
bool Awkward(Controller* self, Player* h) {
  const float fx = h->direction.x;
  const int32_t side = self->sideSign;
  if (h->team == 1) return (fx < -0.1f && side < 0) || (fx > 0.1f && side > 0);
  return (fx > -0.1f && side < 0) || (fx < 0.1f && side > 0);
}

// Strikes the ball at goal from close in, or plays a long ball forward. Both ways clear
// ballHolder, which DecideBallHolder relies on afterwards.
void StrikeShot(Controller* self, int32_t index, Player* h, bool human) {
  const int32_t team = h->team;
  const float s = static_cast<float>(AttackSign(self, team));
  const float skill = EntryOf<float>(self->teamSkill, team);
  const bool touch = TouchMode(self);
  const float z = h->position.z;
  float aim;
  if (human && touch) {
    const float side = self->lastTapPoint.z > 0.0f ? 0.6f : -0.6f;
    // The tap picks only the side; the draw places the shot between 1.125 and 3.375 from the
    // middle.
    aim = (side + DrawSigned() * 0.3f) * 3.75f;
  } else if (human) {
    aim = std::fmin(Stick(self).y * 1.75f, 1.0f) * 3.75f * 0.9f;
  } else if (skill > Draw01() * 1.5f) {
    const bool far = Draw01() > 0.7f;
    // Near corner on about seven draws in ten, else the far one: from negative z, near is -3.375
    // and far is 3.375.
    aim = (z < 0.0f) == far ? 3.375f : -3.375f;
  } else {
    aim = DrawSigned() * 3.75f;
  }
  const float goal = s * 45.0f;
  const float reach = TableDistance(self, h->position.x, z, goal, aim);
  // Up to 0.5 of extra power: a full charge of 0.666 earns it for a human on the stick, two
  // seconds of possession for the others.
  const float extra = human && !touch ? std::fmin(0.5f, Charge(self) / 0.666f * 0.5f) : Clamp(self->possessionTime * 0.25f, 0.0f, 0.5f);
  const bool awkward = Awkward(self, h);
  // Skill caps the base power. With skill 0.5 and one second of possession the cap of 1.1 applies,
  // and a computer's extra of 0.25 makes 1.35.
  const float t = std::fmin(self->possessionTime + 0.8f, skill * 0.6f + 0.8f) + extra;
  const float fromGoal = std::fabs(BallX(self) - goal);
  const bool challenge = ChallengeKind(self);
  if (fromGoal < 30.0f || challenge) {
    const float p = awkward ? t * 0.75f : t;
    bool high = false;
    // Only hard shots can go high, and more often from afar: at 22 from goal the chance is 0.2, at
    // 15 or less it is none.
    if (p > 1.2f) high = Draw01() < (fromGoal - 15.0f) / 35.0f;
    // The error grows with power and distance and shrinks with skill: power 1, skill 0.5 and reach
    // 20 miss the aim by up to 2.
    const float aimed = aim + t * (1.5f - skill) * (reach * 0.1f * DrawSigned());
    DriveBall(self, index, false, high && !challenge, goal, aimed, p);
    EntryOf<int32_t>(self->shotCounts, team) += 1;
    if (!QuietKinds(self)) Game_Match_Ball_PlayKickSound(nullptr, self->shotClip, 1.0f, nullptr);
    // Naming the opposing keeper as receiver makes UpdatePlayer run the receiving step for him.
    self->receiver = OpposingKeeper(team);
    self->lastKicker = index;
    self->ballHolder = -1;
    self->keeperDelay = KeeperDelay(self, team);
    return;
  }
  const float r = DrawValue();
  V2 d{s, r * 0.75f};
  if (human) {
    // A neutral stick would drop the ball at the player's own feet, so straight ahead is put in
    // and read back.
    if (IsZeroStick(Stick(self))) Game_Match_PlayerControls_SetDirection(ControlsOf(self), s, 0.0f, nullptr);
    d = Stick(self);
  }
  LoftBall(self, index, h->position.x + d.x * 27.5f, z + d.y * 27.5f, t);
  self->lastKicker = index;
  // No receiver is named: the long ball is free for either side.
  self->receiver = -1;
  self->ballHolder = -1;
}

// The computer's receiver: forward team-mates, far (long) or near; else the nearest of a close line.
int32_t ChooseReceiver(Controller* self, int32_t index, Player* h, float s) {
  const int32_t base = BaseIndex(h->team);
  const int32_t role = RoleOf(h);
  const bool forwardHolder = role == 4;
  // The draw stands first, so it is made for role 4 too, whose result is always a short pass.
  const bool longBall = Draw01() <= EntryOf<float>(self->teamSkill, h->team) * 0.5f && !forwardHolder;
  const float u = s * h->position.x;
  int32_t chosen = -1;
  // The start value suits the search: a long ball looks for the farthest mate under 40, a short
  // one for the nearest beyond 3.75.
  float best = longBall ? -1.0f : 9999.0f;
  for (int32_t k = base + 1; k <= base + 10; ++k) {
    Player* mate = MatchPlayer(self, k);
    if (!mate->active || k == index || s * mate->position.x < u) continue;
    // A short pass does not go back to a lower role, unless the holder is a forward.
    if (!forwardHolder && !longBall && RoleOf(mate) < role) continue;
    const float d = PlayerDistance(self, index, k);
    if (longBall ? (d < 40.0f && d > best) : (d > 3.75f && d < best)) {
      best = d;
      chosen = k;
    }
  }
  if (chosen != -1) return chosen;
  // Nobody suitable ahead: take the nearest mate in any direction, up to one role above the
  // holder's. The result is still -1 if there is none.
  best = 9999.0f;
  for (int32_t k = base + 1; k <= base + 10; ++k) {
    Player* mate = MatchPlayer(self, k);
    if (!mate->active || k == index || RoleOf(mate) > role + 1) continue;
    const float d = PlayerDistance(self, index, k);
    if (d < best) {
      best = d;
      chosen = k;
    }
  }
  return chosen;
}

// Picks a crossing target, a human's choice or the computer's, kicks with an error, then hands the
// ball state and the control slot to the receiver.
void Pass(Controller* self, int32_t index, Player* h, bool human) {
  self->crossFlag = false;
  const int32_t team = h->team;
  const int32_t base = BaseIndex(team);
  const float s = static_cast<float>(AttackSign(self, team));
  const float skill = EntryOf<float>(self->teamSkill, team);
  const bool touch = TouchMode(self);
  const V2 stick = Stick(self);
  const float z = h->position.z;
  int32_t target = -1;
  bool cross = false;
  // A cross needs a holder deep and wide; a human must also push the stick towards the middle,
  // such as y above 0.5 from negative z.
  if (s * h->position.x > 20.0f && std::fabs(z) > 15.0f && (!human || (stick.y > 0.5f && z < 0.0f) || (stick.y < -0.5f && z > 0.0f))) {
    float best = 9999.0f;
    for (int32_t k = base + 5; k <= base + 9; ++k) {
      Player* mate = MatchPlayer(self, k);
      if (!mate->active || k == index || !(s * mate->position.x > 30.0f)) continue;
      // Of the mates beyond 30 forward, the one closest to the middle line gets the cross.
      if (std::fabs(mate->position.z) < best) {
        best = std::fabs(mate->position.z);
        target = k;
      }
    }
    // crossFlag outlives this call: UpdatePlayer sends the receiver to the header step while it is
    // set.
    if (target != -1) self->crossFlag = cross = true;
  }
  if (target == -1) target = human ? Game_Match_MatchController_FindPassTarget(self, index, nullptr) : ChooseReceiver(self, index, h, s);
  Game_Match_PlayerCharacter_StartPass(h, nullptr);
  const float charged = std::fmin(0.75f, Charge(self) / 0.666f * 0.75f);
  // Without a target the ball is just played forward: 15 along a human's stick, or 5 ahead and
  // near the middle for the computer.
  if (target == -1) {
    const float o = Draw01() * 0.2f + 0.7f;
    if (human) {
      KickBall(self, index, false, true, BallX(self) + stick.x * 15.0f, BallZ(self) + stick.y * 15.0f, charged + o);
    } else {
      const float x = h->position.x + s * 5.0f;
      KickBall(self, index, false, true, x, DrawSigned() * 1.25f, o);
    }
  } else {
    Player* k = MatchPlayer(self, target);
    const float d = PlayerDistance(self, index, target);
    const float v = RoleOf(h) == 1 ? 0.7f : skill * 0.5f + 0.6f;
    // A quick pass is weak: right after winning the ball the power is 0.4, and it rises with
    // possession up to the limit v.
    float t = std::fmin(self->possessionTime + 0.4f, v);
    const bool aimed = human && !touch;
    const float spread = aimed ? 0.5f : 1.5f - skill;
    t += aimed ? charged : Clamp(self->possessionTime * 0.25f, 0.0f, 0.5f);
    const float l = d * 0.25f;
    float lead = 0.0f;
    if (!cross) {
      // Aims ahead of the runner, more so for a weaker kick. Distance 20 at power 1 gives 12.5,
      // which the clamp below cuts to 10.
      lead = s * l * 2.5f / t;
      // A mate who is more across than ahead gets a quarter of the lead.
      if (std::fabs(BallX(self) - k->position.x) < std::fabs(BallZ(self) - k->position.z)) lead *= 0.25f;
      lead = Clamp(lead, -10.0f, 10.0f);
    }
    // At distance 20 a human on the stick misses by up to 2.5 on each axis, a computer of skill
    // 0.5 by up to 5.
    const float x = k->position.x + lead + spread * l * DrawSigned();
    const float kz = k->position.z + spread * l * DrawSigned();
    if (cross) CrossBall(self, index, x, kz);
    else KickBall(self, index, false, true, x, kz, t);
    EntryOf<int32_t>(self->passCounts, team) += 1;
  }
  self->lastKicker = index;
  self->receiver = target;
  self->ballHolder = -1;
  // The receiver comes under the current slot's control. With no target the slot keeps its player,
  // but its charge and run-on point are still cleared.
  Game_Match_MatchController_PassControlTo(self, target, ControlsOf(self)->CurrentIndex, true, nullptr);
}

}  // namespace

// Turns the request into an action. A shot takes two stages: one call starts it, and a later call
// strikes the ball once the action timer has passed 0.1.
void Game_Match_MatchController_DecideBallHolder(Controller* self, int32_t index, int32_t request, const MethodInfo*) {
  Checked(self);
  Player* h = MatchPlayer(self, index);
  const bool human = IsHumanSlot(self, index, true);
  if (human) {
    // What MoveBallHolder asked for is dropped: a human's holder acts on taps and buttons only.
    request = 0;
    if (TouchMode(self)) {
      const V3 tap = self->tapPoint;
      // ReadTouchInput leaves the point at zero when there is no tap.
      if (tap.x != 0.0f || tap.y != 0.0f) {
        // A tap past the attacked goal line at 45 is a shot; any other needs a tapped player to
        // become a pass.
        const bool beyond = AttackSign(self, h->team) > 0 ? tap.x > 45.0f : tap.x < -45.0f;
        request = beyond ? kShotRequest : (self->tappedPlayer != -1 ? kPassRequest : 0);
        // Kept because tapPoint is cleared on the next read, while StrikeShot needs the tap's side
        // some frames later.
        self->lastTapPoint = tap;
      }
    } else {
      Record* record = CurrentRecord(self);
      if (Game_Match_PlayerControlsEntry_IsReleased(record, 0, nullptr) && CanAct(h)) {
        request = Game_Match_PlayerControlsEntry_IsReleased(record, 1, nullptr)   ? kPassRequest
                  : Game_Match_PlayerControlsEntry_IsReleased(record, 2, nullptr) ? kShotRequest
                                                                                  : 0;
        ClearButtons(self);
      }
    }
    // An action stored before the ball arrived, honoured for a team-mate's pass while it is fresh.
    Game_Match_PlayerControls_o* controls = ControlsOf(self);
    const int32_t state = Game_Match_PlayerControls_GetState(controls, nullptr);
    if (state != 0 && Game_Match_PlayerControls_GetValueB(controls, nullptr) <= 1.0f) {
      // The stored action counts only if the last passer was another player of the same team, and
      // it then replaces the request made above.
      const int32_t passer = self->lastPasser;
      if (passer != -1 && passer != index && TeamOf(self, passer) == h->team) {
        if (state == 1) request = kPassRequest;
        else if (state == 2) request = kShotRequest;
        Game_Match_PlayerControls_SetCharge(controls, Game_Match_PlayerControls_GetValueA(controls, nullptr), nullptr);
        ClearButtons(self);
      }
    }
  }
  // The test on h->shot keeps a repeated request from restarting a shot under way.
  if (request == kShotRequest && h->shot == 0) {
    Game_Match_PlayerCharacter_StartShot(h, BallY(self) > 2.4f, nullptr);
    return;
  }
  // Does not look at the request: a shot once begun is struck whatever is asked for now.
  if (h->shot != 0 && h->actionTimer > 0.1f) StrikeShot(self, index, h, human);
  // StrikeShot clears ballHolder, so a ball just struck is not passed as well.
  if (request == kPassRequest && self->ballHolder != -1) Pass(self, index, h, human);
}
