// Taking a restart: the taker walks to the ball, the release of a button on his control record (a
// human's, or the one the restart flow presses for the computer) decides the kick, the ball is kicked,
// the statistics counted and the ball handed to open play. Human and computer takers share the code;
// only the choice of target and power differs.
#include <cmath>

#include "Game.h"
#include "MatchDecisions.h"
#include "MatchHelpers.h"
#include "OrvexEngine.h"

using namespace game_match;

namespace {

// The taker's power from the captured charge, capped.
float ChargePower(Controller* self, float cap) { return std::fmin(cap, self->kickCharge / 0.666f * cap); }

// The deciding release: once seen, it stays until the kick.
bool Decided(Controller* self) {
  // A kickButton of 0 means undecided. The release is seen in one call, yet the taker may still be
  // walking, so the button is stored and later calls return true at once.
  if (self->kickButton == 0) {
    Record* record = CurrentRecord(self);
    if (!Game_Match_PlayerControlsEntry_IsReleased(record, 0, nullptr)) return false;
    self->kickButton = Game_Match_PlayerControlsEntry_IsReleased(record, 1, nullptr) ? 1 : 2;
    // The charge is taken together with the release, so what happens to the controls during the
    // walk no longer changes the power.
    self->kickCharge = Game_Match_PlayerControls_GetCharge(ControlsOf(self), nullptr);
  }
  return true;
}

// Ends a goal kick or a corner. lastKicker must be taken from ballHolder before that is cleared,
// and kickButton goes back to 0 so the next restart waits for a new release. A target of -1 leaves
// the ball without a receiver.
void HandOver(Controller* self, int32_t target) {
  self->kickButton = 0;
  self->receiver = target;
  self->lastKicker = self->ballHolder;
  self->ballHolder = -1;
  Game_Match_MatchController_PassControlTo(self, target, ControlsOf(self)->CurrentIndex, true, nullptr);
}

// A drawn team-mate: first + int(draw x spread), again until he is not the taker and takes part.
int32_t DrawMate(Controller* self, int32_t taker, int32_t first, float spread) {
  for (;;) {
    // With first 1 and spread 9.99 the result is 1 to 10; staying under 10 keeps a draw of exactly
    // 1 from giving 11. The range has to contain an active player other than the taker, or the
    // loop does not end.
    const int32_t k = first + TruncateSaturating(Draw01() * spread);
    if (k != taker && MatchPlayer(self, k)->active) return k;
  }
}

// A zero stick sends an aimless kick a little towards the centre line.
float CentreNudge(Controller* self, V2 stick) {
  // The nudge is multiplied by 15 at the call, so a ball at z -24 is aimed 1.5 units towards the
  // middle.
  if (!IsZeroStick(stick)) return 0.0f;
  return BallZ(self) < 0.0f ? 0.1f : -0.1f;
}

void WalkToBall(Controller* self, int32_t taker, Player* p) {
  SetTarget(p, BallX(self), BallZ(self));
  self->lastKicker = taker;
}

void KickOff(Controller* self, int32_t taker, Player* p) {
  // The partner is the one ResetForKickOff placed beside the taker, so no target has to be
  // searched.
  const int32_t target = self->kickOffTeam == 1 ? 8 : 19;
  Player* t = MatchPlayer(self, target);
  KickBall(self, taker, false, true, t->position.x, t->position.z, 1.0f);
  EntryOf<int32_t>(self->passCounts, p->team) += 1;
  Game_Match_PlayerCharacter_StartPass(p, nullptr);
  self->kickOffTeam = 0;
  self->lastKicker = taker;
  self->receiver = target;
  self->ballHolder = -1;
  Game_Match_MatchController_PassControlTo(self, target, ControlsOf(self)->CurrentIndex, true, nullptr);
  // Clears the release that took the kick, so it isn't read again as an action in open play.
  ClearButtons(self);
}

void GoalKick(Controller* self, int32_t taker, Player* p, bool human) {
  WalkToBall(self, taker, p);
  // Only the distance along x counts here, so the keeper may still be off the ball in z when he
  // kicks.
  if (!(std::fabs(p->position.x - BallX(self)) < 0.5f)) return;
  const bool touch = TouchMode(self);
  int32_t target = -1;
  if (human) {
    // A human's button 2 skips the search and leaves -1, which means a long ball. The search can
    // return -1 too, with the same effect.
    if (self->kickButton != 2) target = Game_Match_MatchController_FindPassTarget(self, taker, nullptr);
  } else if (!(Draw01() < 0.5f)) {
    target = DrawMate(self, taker, self->goalKickTeam == 1 ? 1 : 12, 9.99f);
  }
  if (target == -1) {
    if (human && !touch) {
      const V2 stick = Stick(self);
      // A full stick moves the landing point 30 units from the ball, and the charge raises the
      // power from 1.3 to at most 1.8.
      LoftBall(self, taker, BallX(self) + stick.x * 30.0f, BallZ(self) + stick.y * 30.0f, ChargePower(self, 0.5f) + 1.3f);
    } else {
      const float r = Draw01();
      // Computer and touch takers aim at the halfway line, with a drawn z.
      LoftBall(self, taker, 0.0f, DrawSigned() * 18.75f, r * 0.5f + 1.3f);
    }
  } else {
    const float r = Draw01();
    const float extra = human && !touch ? ChargePower(self, 0.5f) : Draw01() * 0.5f;
    Player* t = MatchPlayer(self, target);
    // The power is 0.9 plus up to 0.2 by chance, plus up to 0.5 from the charge or from a second
    // draw.
    KickBall(self, taker, true, true, t->position.x, t->position.z, r * 0.2f + 0.9f + extra);
    EntryOf<int32_t>(self->passCounts, p->team) += 1;
  }
  Game_Match_PlayerCharacter_StartPass(p, nullptr);
  self->goalKickTeam = 0;
  HandOver(self, target);
}

void Corner(Controller* self, int32_t taker, Player* p, bool human, float s, int32_t base) {
  if ((self->cornerKind == 10 && Game_Match_PlayerControlsEntry_IsReleased(CurrentRecord(self), 2, nullptr)) ||
      (self->cornerKind == 11 && DrawValue() < 0.75f))
    self->crossFlag = true;
  WalkToBall(self, taker, p);
  if (!(BallDistance(self, taker) < 0.5f)) return;
  int32_t target = taker;
  if (self->crossFlag) {
    float best = 9999.0f;
    // A cross looks for the mate nearest the middle of the goal among base + 5 to base + 9,
    // counting only those more than 30 up the pitch.
    for (int32_t k = base + 5; k <= base + 9; ++k) {
      const V3 q = MatchPlayer(self, k)->position;
      if (s * q.x > 30.0f && std::fabs(q.z) < best) {
        best = std::fabs(q.z);
        target = k;
      }
    }
  } else if (TouchMode(self) || !human) {
    target = DrawMate(self, taker, self->cornerKind == 10 ? 5 : 16, 5.99f);
  } else {
    target = Game_Match_MatchController_FindPassTarget(self, taker, nullptr);
    // A mate chosen within 15 of the centre is expected to head the ball, so the flag is set and
    // OutfieldReceives starts a jumping shot for him.
    if (target != -1 && std::fabs(MatchPlayer(self, target)->position.z) < 15.0f) self->crossFlag = true;
  }
  if (target == -1) {
    const V2 stick = Stick(self);
    const float m = CentreNudge(self, stick);
    KickBall(self, taker, true, true, p->position.x + stick.x * 15.0f, p->position.z + (m + stick.y) * 15.0f, Draw01() * 0.2f + 0.7f);
  } else {
    const V3 t = MatchPlayer(self, target)->position;
    // Mates wider than 12.5 get an ordinary pass and the others a cross, whichever way the target
    // was chosen.
    if (std::fabs(t.z) > 12.5f) KickBall(self, taker, true, true, t.x, t.z, Draw01() * 0.2f + 0.7f);
    else CrossBall(self, taker, t.x, t.z);
    EntryOf<int32_t>(self->passCounts, p->team) += 1;
  }
  Game_Match_PlayerCharacter_StartPass(p, nullptr);
  EntryOf<int32_t>(self->cornerCounts, p->team) += 1;
  self->cornerKind = 0;
  HandOver(self, target);
}

void ThrowIn(Controller* self, int32_t taker, Player* p, bool human) {
  if (BallDistance(self, taker) < 1.65f) {
    HoldInHands(self, p);
    p->VariantOverride = true;
  }
  // The throw takes several calls. The first with a release picks the aim and starts the motion;
  // kickButton then stays set, so later calls skip this block and wait for the ball to leave the
  // hands.
  if (self->kickButton == 0) {
    if (!Decided(self)) return;
    self->kickTargetIndex = 0;
    if (human) {
      self->kickTargetIndex = Game_Match_MatchController_FindPassTarget(self, taker, nullptr);
    } else {
      // Each further draw allows half a unit more, from 20.5.
      float limit = 4.0f;
      int32_t k;
      // The growing limit makes the search end even when no mate is near, while close ones are
      // still favoured in the early draws.
      do {
        k = DrawMate(self, taker, self->throwInKind == 20 ? 1 : 12, 9.99f);
        limit += 0.1f;
      } while (PlayerDistance(self, taker, k) > limit * 5.0f);
      self->kickTargetIndex = k;
    }
    if (self->kickTargetIndex == -1) {
      const V2 stick = Stick(self);
      const float m = CentreNudge(self, stick);
      V2 aim{p->position.x + stick.x * 15.0f, p->position.z + (m + stick.y) * 15.0f};
      if (std::fabs(aim.x) > 45.0f) aim.x = 0.0f;
      else if (std::fabs(aim.y) > 25.0f) aim.y = 0.0f;
      self->kickTarget = aim;
    } else {
      const V3 t = MatchPlayer(self, self->kickTargetIndex)->position;
      self->kickTarget = V2{t.x, t.z};
    }
    const V2 towards = Normalised(V2{self->kickTarget.x - p->position.x, self->kickTarget.y - p->position.z});
    // The run-up goes 5 units towards the aim in x, but z is held at 26 or -26 so he doesn't
    // follow his throw onto the pitch.
    p->target.x += towards.x * 5.0f;
    p->target.z = p->position.z < 0.0f ? -26.0f : 26.0f;
    Game_Match_PlayerCharacter_StartThrow(p, nullptr);
    p->VariantOverride = false;
    return;
  }
  // State 2 is the moment of release; until then the ball stays with him.
  if (p->throwState != 2) return;
  KickBall(self, taker, false, false, self->kickTarget.x, self->kickTarget.y, Draw01() * 0.2f + 0.7f);
  EntryOf<int32_t>(self->passCounts, p->team) += 1;
  self->lastKicker = taker;
  self->receiver = self->kickTargetIndex;
  self->ballHolder = -1;
  // 24 marks a throw in the air. UpdateSetPiece starts nothing for it and clears it, together with
  // kickButton, once the ball is within 25 of the centre and the thrower's motion is over.
  self->throwInKind = 24;
  Game_Match_MatchController_PassControlTo(self, self->kickTargetIndex, ControlsOf(self)->CurrentIndex, true, nullptr);
}

void Penalty(Controller* self, int32_t taker, Player* p, bool human) {
  WalkToBall(self, taker, p);
  if (!(BallDistance(self, taker) < 0.5f)) return;
  // Leaving phase 1 keeps UpdateSetPiece from entering here again, so the kick is taken and
  // counted once.
  self->penaltyPhase = 2;
  EntryOf<int32_t>(self->penaltyCounts, p->team) += 1;
  const bool touch = TouchMode(self);
  float g, h;
  bool drive;
  if (human && touch) {
    const float r1 = Draw01(), r2 = Draw01();
    h = ((self->lastTapPoint.z > 0.0f ? 0.7f : -0.7f) + r1 * 0.3f) * 3.75f;
    g = ChargePower(self, 0.8f) + 0.7f + (r2 * 0.5f + 0.2f);
    drive = true;
  } else if (human) {
    g = ChargePower(self, 0.8f) + 0.7f;
    h = (Stick(self).y * 1.2f + DrawSigned() * 0.2f) * 3.75f;
    drive = self->kickButton == 2;
  } else {
    const float r1 = Draw01(), r2 = Draw01();
    // With skill 0.9 the computer aims at 3.375 on either side in 60% of draws; otherwise the aim
    // is spread over the whole width up to 3.75.
    if (EntryOf<float>(self->teamSkill, p->team) > r2 * 1.5f) h = Draw01() > 0.5f ? -3.375f : 3.375f;
    else h = DrawSigned() * 3.75f;
    drive = r1 >= 0.3f;
    g = Draw01() * 0.5f + 0.2f + 0.7f;
  }
  const float goal = BallX(self) < 0.0f ? -45.0f : 45.0f;
  // Power has a price: above 1.3 an aim of 3.375 becomes about 5.06, and a driven ball also rises
  // 1.75 times as fast. The computer's power ends at 1.4, so it too can reach this.
  if (g > 1.3f) h *= 1.5f;
  if (drive) {
    DriveBall(self, taker, false, false, goal, h, g);
    if (g > 1.3f) {
      Game_Match_Ball_o* ball = BallOf(self);
      Game_Match_Ball_SetVelocityY(ball, Game_Match_Ball_GetVelocityY(ball, nullptr) * 1.75f, nullptr);
    }
    Game_Match_PlayerCharacter_StartShot(p, false, nullptr);
  } else {
    KickBall(self, taker, false, true, goal, h, g);
    Game_Match_PlayerCharacter_StartPass(p, nullptr);
  }
  self->lastKicker = taker;
  self->receiver = -1;
  self->ballHolder = -1;
  Game_Match_PlayerControls_SetCharge(ControlsOf(self), 0.0f, nullptr);
  self->kickButton = 0;
  const int32_t keeperIndex = self->penaltyTeam == 1 ? 11 : 0;
  Player* keeper = MatchPlayer(self, keeperIndex);
  float m;
  if (IsHumanSlot(self, keeperIndex, true)) {
    // A human keeper dives by his own stick (or the tapped side), never by the shot.
    if (touch) m = (self->lastTapPoint.z > 0.0f ? 0.7f : -0.7f) + Draw01() * 0.3f;
    else m = std::fmin(Stick(self).y, 1.0f);
    m *= 3.75f;
  } else {
    // The computer keeper stands still only for a soft, nearly central kick that is not driven.
    const bool stay = g < 0.8f && std::fabs(h) < 0.79999995f && !drive;
    const float r = Draw01(), sway = Draw01();
    m = 0.0f;
    if (!stay) {
      // The dive reaches 1.875 to 3.75. A sway under 0.4 sends it to negative z, one up to 0.6
      // cuts it to a fifth, and the rest go to positive z.
      m = (r * 0.5f + 0.5f) * 3.75f;
      if (sway < 0.4f) m = -m;
      else if (sway <= 0.6f) m *= 0.2f;
    }
  }
  keeper->target.z = m;
  Game_Match_PlayerCharacter_StartDive(keeper, 2.25f, nullptr);
}

}  // namespace

void Game_Match_MatchController_UpdateSetPiece(Controller* self, int32_t index, const MethodInfo*) {
  Checked(self);
  const int32_t taker = self->ballHolder;
  IsHumanSlot(self, taker, true);
  Player* p = MatchPlayer(self, index);
  const int32_t team = p->team;
  const float s = static_cast<float>(AttackSign(self, team));
  const int32_t base = BaseIndex(team);
  if (TouchMode(self) && (self->tapPoint.x != 0.0f || self->tapPoint.y != 0.0f)) {
    // A tap is a release of button 2.
    Game_Match_PlayerControls_SetButton2Counter(ControlsOf(self), -1, nullptr);
    // UpdateSetPieces resets tapPoint while it discards input, so the side of the tap is kept
    // separately for the penalty aim and the keeper's dive.
    self->lastTapPoint = self->tapPoint;
  }
  if (self->throwInKind == 24 && std::fabs(BallZ(self)) < 25.0f && self->lastKicker != -1 && MatchPlayer(self, self->lastKicker)->throwState == 0) {
    self->throwInKind = 0;
    self->kickButton = 0;
  }
  if (self->penaltyTeam == 1 && self->restartTimer < 0.5f) ClearButtons(self);
  // The steps above run for whichever player is passed in; only the ball holder goes on to take
  // the kick.
  if (index != taker) return;
  const bool human = IsHumanSlot(self, taker, false);
  // A kick-off has a fixed target and no power to choose, so the release is read directly and
  // nothing is stored through Decided.
  if (self->kickOffTeam != 0) {
    if (Game_Match_PlayerControlsEntry_IsReleased(CurrentRecord(self), 0, nullptr)) KickOff(self, taker, p);
  } else if (self->goalKickTeam != 0) {
    if (Decided(self)) GoalKick(self, taker, p, human);
  } else if (self->cornerKind != 0) {
    if (Decided(self)) Corner(self, taker, p, human, s, base);
  } else if (self->throwInKind == 20 || self->throwInKind == 21) {
    // Called before any release, because the ball has to be put in the thrower's hands while he
    // waits. ThrowIn asks Decided itself.
    ThrowIn(self, taker, p, human);
  } else if (self->penaltyTeam != 0 && self->penaltyPhase == 1) {
    if (Decided(self)) Penalty(self, taker, p, human);
  }
}
