// The play steps between the set pieces and the clock: the camera's lead and target, the switching of
// local control to a better-placed team mate, the penalty kick's save and decision, every player's step
// with the celebrations and the bench line, and the ball held in front of its holder.
#include <cmath>

#include "Game.h"
#include "MatchSteps.h"
#include "OrvexEngine.h"

using namespace game_match;

namespace {

OrvexEngine_GameObject_o* ObjectOf(void* component) { return OrvexEngine_Component_get_gameObject(AsComponent(Checked(component)), nullptr); }

// Height and distance come from the camera's normal values, so the sideways lead is the one thing
// a caller can vary; 0.0 centres the ball.
void FrameBall(Controller* self, float lateral) {
  Game_Match_MatchCamera_o* camera = Checked(self->matchCamera);
  Game_Match_MatchCamera_Frame(camera, ObjectOf(self->ball), lateral, camera->normalHeight, camera->normalDistance, nullptr);
}

// A player in the middle of a fall, dive, pass, shot or throw must not contest the ball;
// UpdatePlayers uses this as the gate before ContestBall.
bool ActionsIdle(Player* p) {
  return p->fallen == 0 && p->gettingUp == 0 && p->evade == 0 && p->dive == 0 && p->pass == 0 && p->shot == 0 && p->throwState == 0;
}

// Clears the pressing time as well as moving the player, so a press begun before the goal does not
// carry on from the home position.
void ReturnHome(Controller* self, int32_t i) {
  Player* p = PlayerAt(self, i);
  p->walkFlag = true;
  p->pressingTime = 0.0f;
  Game_Match_MatchController_PlaceAtHome(self, i, nullptr);
}

}  // namespace

// The sideways lead is updated first and kept between calls, then one framing is chosen: a
// finished match comes before a goal, and penalties always get a centred ball.
void Game_Match_MatchController_UpdateCamera(Controller* self, const MethodInfo*) {
  Checked(self);
  if (self->kickOffTeam != 0) {
    // Halving per call lets the lead fade without a jump: 8 becomes 4, then 2.
    self->cameraOffset *= 0.5f;
  } else if (self->lastKicker != -1) {
    Player* kicker = PlayerAt(self, self->lastKicker);
    // Team 1 attacks towards -sideSign, so a kick with the same x sign as sideSign goes back
    // towards its own goal. With sideSign 1 and direction.x 0.6 the lead shrinks to a quarter
    // instead of growing. A zero x direction does not count as backwards.
    const bool backwards = kicker->team == 1 && kicker->direction.x != 0.0f && (kicker->direction.x > 0) == (self->sideSign > 0);
    if (backwards)
      self->cameraOffset *= 0.25f;
    else
      self->cameraOffset += kicker->team == 1 ? -self->sideSign * 0.5f : self->sideSign * 0.5f;
  }
  // At 0.5 per call the lead needs 24 calls to go from the centre to the limit of 12.
  self->cameraOffset = Clamp(self->cameraOffset, -12.0f, 12.0f);
  Game_Match_MatchCamera_o* camera = Checked(self->matchCamera);
  if (self->winner != 0) {
    // The ball stays in view for the first two seconds, then the camera turns to a winner: index
    // 6, or 17, which is the same place in the second team (11 + 6).
    if (self->restartTimer > 2.0f)
      Game_Match_MatchCamera_Frame(camera, ObjectOf(PlayerAt(self, self->winner == 1 ? 6 : 17)), 0.0f, camera->normalHeight, camera->normalDistance,
                                   nullptr);
    else
      FrameBall(self, 0.0f);
  } else if (self->penaltyTeam == 0 && self->shootOutCount == 0) {
    if (self->goalSide == 0) {
      FrameBall(self, self->cameraOffset);
    } else if (camera->followTarget != nullptr) {
      // The scoring team's attacking end picks the anchor: goalSide 1 with sideSign -1 means team
      // 1 attacked towards positive x, so anchor B is used.
      const bool plusEnd = (self->goalSide == 1 && self->sideSign == -1) || (self->goalSide == 2 && self->sideSign == 1);
      Game_Match_MatchCamera_FocusShot(camera, OrvexEngine_GameObject_get_transform(plusEnd ? self->cameraAnchorB : self->cameraAnchorA, nullptr),
                                       nullptr);
      // The cleared target also serves as a latch: later calls during the same goal skip this
      // branch, so the shot focus is not started again until a target is set.
      camera->followTarget = nullptr;
    }
  } else {
    FrameBall(self, 0.0f);
  }
}

// Gives each eligible outfield player a cost, starting from his distance to the ball, and hands
// the slot to the cheapest. The receiver of a pass and the ball holder keep their control.
void Game_Match_MatchController_UpdateControlSwitch(Controller* self, const MethodInfo*) {
  Checked(self);
  Game_Shell_GameData_o* data = DataOf(self);
  Game_Match_PlayerControls_o* controls = Checked(self->controls);
  const V3 ball = BallPosition(self);
  for (int32_t slot = 0; slot < data->LocalPlayerCount && slot < 4; ++slot) {
    const int32_t side = At<int32_t>(data->PlayerSlots, slot);
    const int32_t controlled = At<int32_t>(self->controlledPlayers, slot);
    if (side == 0 || controlled == self->receiver) continue;
    // The control queries below take no slot argument, so the current index must be set before
    // they are called.
    controls->CurrentIndex = slot;
    bool request = false;
    if (self->kickOffTaken != 0) {
      const float charge = Game_Match_PlayerControls_GetCharge(controls, nullptr);
      // A short tap asks for a switch: a release at charge 0.2 counts, while one at 0.8 does not.
      request = Game_Match_PlayerControls_IsReleased(controls, 1, nullptr) && charge > 0.0333f && charge < 0.5f;
    }
    // The automatic switch after two seconds is timed here for a single local player; with more,
    // this step does not advance the timer.
    if (data->LocalPlayerCount == 1) self->switchTimer += DeltaTime();
    if (controlled == self->ballHolder || self->penaltyTeam != 0 || !(self->switchTimer >= 2.0f || request)) continue;
    const float s = side == 1 ? static_cast<float>(-self->sideSign) : static_cast<float>(self->sideSign);
    // Starting at 1 or 12 and taking ten indices leaves out the keepers, 0 and 11.
    const int32_t first = side == 1 ? 1 : 12;
    int32_t best = -1;
    float bestCost = 0.0f;
    for (int32_t i = first; i < first + 10; ++i) {
      Player* p = PlayerAt(self, i);
      if (!p->active) continue;
      // A requested switch has to reach somebody new, so players already under human control are
      // passed over. The timed switch keeps them as candidates.
      if (request && Game_Match_MatchController_IsHumanControlled(self, i, false, nullptr)) continue;
      float cost = Game_Match_MatchController_DistanceToBallOf(self, i, nullptr);
      if (self->ballHolder != -1 && SideOf(self->ballHolder) == side) {
        // With the ball on his own side, a player less than 5 ahead of it is dear. For s = 1 and
        // the ball at x 10, a man at x 12 and distance 3 costs 28 and loses to one at x 28 and
        // distance 20.
        if (s * p->position.x < s * ball.x + 5.0f) cost += 25.0f;
      } else if (self->ballHolder != -1) {
        // Against an opposing holder, a player already upfield of the ball has been passed by, so
        // goal-side team mates win unless he is within 1 of it.
        if (s * p->position.x > s * ball.x && cost > 1.0f) cost += 45.0f;
      }
      // Favours players inside the ball's line: ball at z 4 and player at z 10 adds 12.
      if (std::fabs(p->position.z) > std::fabs(ball.z)) cost += 2.0f * std::fabs(p->position.z - ball.z);
      if (best == -1 || cost < bestCost) {
        best = i;
        bestCost = cost;
      }
    }
    if (best == -1) continue;
    Game_Match_MatchController_PassControlTo(self, best, slot, true, nullptr);
    if (request && !data->MatchToggleA) Game_Match_PlayerControls_ClearButtons(controls, 0, false, nullptr);
  }
}

void Game_Match_MatchController_UpdatePenaltyKick(Controller* self, const MethodInfo*) {
  Checked(self);
  // Phases below 2 are left alone here; from 2 on the phase rises by one per call.
  if (self->penaltyTeam == 0 || self->penaltyPhase < 2) return;
  Game_Match_Ball_o* ball = Checked(self->ball);
  self->penaltyPhase += 1;
  const int32_t keeper = self->penaltyTeam == 1 ? 11 : 0;
  const V3 b = BallPosition(self);
  Player* k = PlayerAt(self, keeper);
  // The save is a box around the keeper, 0.4 along the pitch and 1.25 across; the ball's height is
  // not tested.
  const bool saved = std::fabs(k->position.x - b.x) < 0.39999998f && std::fabs(k->position.z - b.z) < 1.25f;
  if (saved) {
    const float vx = Game_Match_Ball_GetVelocityX(ball, nullptr);
    // Only a ball still moving outwards is turned back. At x 44 a speed of 20 becomes -4, and as
    // the signs now differ, the next call does not reverse it again.
    if ((b.x > 0) == (vx > 0) && vx != 0.0f) Game_Match_Ball_SetVelocityX(ball, vx * -0.2f, nullptr);
    if (self->celebratingPlayer == -1) {
      Game_Match_Ball_PlayKickSound(nullptr, ball->bodyClip, 1.0f, nullptr);
      Game_Match_Ball_PlayKickSound(nullptr, ball->bodyClip, 1.0f, nullptr);
    }
  }
  if (self->shootOutCount != 0) {
    // The celebrating player marks the kick as decided, so the result is recorded once although
    // this step keeps running.
    if (self->celebratingPlayer == -1 &&
        (ball->timeSinceKick >= 1.0f || self->goalSide != 0 || self->restartKind != 0 || saved || b.x > 45.5f)) {
      if (self->goalSide == 0) {
        PlayClip(self->crowdReactionClip);
        self->restartKind = 30;
      }
      // Kicks alternate, so two share a marker column: counts 1 and 2 give 0, counts 3 and 4 give
      // 1.
      Game_Shell_MatchHud_ShowGoalMarker(Checked(self->overlay), self->penaltyTeam, self->goalSide != 0, (self->shootOutCount - 1) / 2, nullptr);
      self->celebratingPlayer = self->goalSide != 0 ? (self->penaltyTeam == 1 ? 9 : 20) : keeper;
      self->restartTimer = 0.0f;
      // A keeper who made the save stays where he is; a scorer is moved into place first.
      if (self->celebratingPlayer != 0 && self->celebratingPlayer != 11)
        Game_Match_MatchController_PlaceAtHome(self, self->celebratingPlayer, nullptr);
    }
    // The result stays on show until 2.8 after the kick. SetupPenalty runs after the period is
    // raised but before the shoot-out count is, so it sees the old count.
    if (ball->timeSinceKick > 2.8f) {
      self->period += 1;
      Game_Match_MatchController_SetupPenalty(self, nullptr);
      self->shootOutCount += 1;
    }
  } else if (ball->timeSinceKick >= 1.0f || ball->frameHit || saved) {
    Game_Match_PlayerControls_ResetCurrent(Checked(self->controls), nullptr);
    // Clearing the team ends the penalty: the test at the top returns from the next call on.
    self->penaltyTeam = 0;
  }
}

void Game_Match_MatchController_UpdatePlayers(Controller* self, const MethodInfo*) {
  Checked(self);
  Game_Match_Ball_o* ball = Checked(self->ball);
  self->passPreview = -1;
  if (Game_Match_MatchController_IsHumanControlled(self, self->ballHolder, true, nullptr) && self->penaltyTeam == 0)
    self->passPreview = Game_Match_MatchController_FindPassTarget(self, self->ballHolder, nullptr);
  const bool held = ball->holdPosition.x != 0.0f || ball->holdPosition.y != 0.0f || ball->holdPosition.z != 0.0f;
  // A stoppage while the ball is held lets it run on at speed 20 along its direction, level with
  // the ground.
  if (held && (self->restartKind != 0 || self->goalSide != 0))
    Game_Match_Ball_SetVelocity(ball, 20.0f * ball->direction.x, 0.0f, 20.0f * ball->direction.z, nullptr);
  // A zero vector means the ball is not held, so a hold lasts no longer than this call unless
  // UpdateBallHold writes it again.
  ball->holdPosition = V3{0, 0, 0};
  const float d = self->isTutorial ? 1.75f : (self->isFiveASide ? -1.75f : 0.0f);
  for (int32_t i = 0; i < self->playerCount; ++i) {
    Player* p = PlayerAt(self, i);
    if (!p->active) {
      // The offset table repeats after 25 entries and breaks up the even 1.75 spacing. Setting the
      // target to the same spot keeps the substitute from walking off.
      const float b = static_cast<float>(kBenchOffsets[i % 25]);
      p->position = V3{1.75f * i - 18.2f - 0.1f * b, 0.0f, 0.1f * b - 30.0f + d};
      p->target = p->position;
      Game_Match_PlayerCharacter_ResetState(p, nullptr);
      continue;
    }
    if (self->sequenceStep != 0) continue;
    if (self->celebratingPlayer != -1) {
      if (i == self->celebratingPlayer && Range(0.0f, 1.0f) < 0.1f) Game_Match_PlayerCharacter_Celebrate(p, 0, nullptr);
      continue;
    }
    if (self->goalSide != 0) {
      if (self->isTutorial) {
        ReturnHome(self, i);
        continue;
      }
      // Tied to index 0 so the timer is tested once per pass, not once per player.
      if (i == 0 && self->timer2 > 4.0f) {
        self->timer2 = 0.0f;
        PlayClip(self->isFiveASide ? self->fiveASideClip : self->crowdCelebrationClip);
      }
      p->walkFlag = false;
      if (Game_Match_PlayerCharacter_get_Role(p, nullptr) == 1 || p->team != self->goalSide) {
        ReturnHome(self, i);
        continue;
      }
      if (p->blinkTimer > 1.0f) {
        p->blinkTimer = 0.0f;
        const float c = BallPosition(self).x >= 0 ? 37.5f : -37.5f;
        // The sine of the index spreads the scorers around one spot without random draws, so each
        // keeps his place: index 2 at the positive end goes to about x 42.0, z -8.3.
        p->target = V3{c + 5.0f * std::sin(static_cast<float>(i)), 0.0f, 2.5f * std::sin(1.2f * i) - 10.0f};
        if (self->celebrationVariant != 0 && Game_Match_MatchController_DistanceToTarget(self, p, nullptr) < 5.0f)
          Game_Match_PlayerCharacter_Celebrate(p, self->celebrationVariant, nullptr);
      }
      if (self->celebrationVariant == 0 && Range(0.0f, 1.0f) < 0.035f) Game_Match_PlayerCharacter_Celebrate(p, 0, nullptr);
      continue;
    }
    if (self->breakCounter != 0) continue;
    const bool setPiece = Game_Match_MatchController_IsSetPieceActive(self, nullptr);
    if (setPiece)
      Game_Match_MatchController_UpdateSetPiece(self, i, nullptr);
    else if (self->restartKind == 0)
      Game_Match_MatchController_UpdatePlayer(self, i, nullptr);
    // Asked again instead of reusing setPiece, because the step just made may have changed the
    // answer.
    if (!Game_Match_MatchController_IsSetPieceActive(self, nullptr) && ActionsIdle(p)) Game_Match_MatchController_ContestBall(self, i, nullptr);
  }
  // Runs after the loop so that the chase and press targets are written over those from the
  // players' own steps.
  if (!Game_Match_MatchController_IsSetPieceActive(self, nullptr) && self->restartKind == 0 && self->goalSide == 0 && self->breakCounter == 0) {
    if (self->ballHolder == -1)
      Game_Match_MatchController_ChaseLooseBall(self, nullptr);
    else
      Game_Match_MatchController_PressBallHolder(self, nullptr);
  }
}

void Game_Match_MatchController_UpdateBallHold(Controller* self, const MethodInfo*) {
  Checked(self);
  if (Game_Match_MatchController_IsSetPieceActive(self, nullptr) || self->restartKind != 0 || self->goalSide != 0 || self->ballHolder == -1) return;
  Player* h = PlayerAt(self, self->ballHolder);
  if (h->moving == 0 && h->header == 0 && h->pass == 0 && h->shot == 0) return;
  Game_Match_Ball_o* ball = Checked(self->ball);
  const V3 b = BallPosition(self);
  const float f = h->facingAngle * 0.017453292f;
  // The reach swings between 0 and 1.2 with the touch phase, which moves the ball to and fro at
  // the holder's feet.
  const float reach = std::sin(self->touchPhase) * 0.59999996f + 0.59999996f;
  // Averaging with the ball's present position closes half the gap per call. Facing 0, reach 0.6,
  // holder at x 10 and ball at x 12 give 11.3. The negated angle makes a positive facing point to
  // negative z.
  V3 hold{(b.x + h->position.x + std::cos(f) * reach) / 2.0f, b.y, (b.z + h->position.z + std::sin(-f) * reach) / 2.0f};
  // Stops a keeper in front of goal from carrying the ball beyond x 44.55 at either end.
  if (Game_Match_PlayerCharacter_get_Role(h, nullptr) == 1 && std::fabs(hold.z) < 3.75f) hold.x = Clamp(hold.x, -44.55f, 44.55f);
  ball->holdPosition = hold;
  ball->holdHeight = 0.375f;
}
