// The restarts of a match: the start of each period with the formation, the kick-off, goal kicks,
// corners, throw-ins and penalties, and the set-piece step that waits for the players and the press.
#include <cmath>

#include "Game.h"
#include "MatchSteps.h"
#include "OrvexEngine.h"

using namespace game_match;

namespace {

// Both sides share one role table: index 20 wraps to the same entry as 9, and 11 to the same as 0,
// the keeper.
int32_t RoleOf(int32_t index) { return kRoles[index % kSideSize]; }

// Only the target changes. The player still has to walk there, and UpdateSetPieces holds the
// restart until the holder has arrived.
void PlaceTarget(Controller* self, int32_t index, float x, float z) { PlayerAt(self, index)->target = V3{x, 0.0f, z}; }

void GiveControl(Controller* self, int32_t index) { Game_Match_MatchController_GiveControlTo(self, index, true, nullptr); }

void ClearWalking(Player* p) {
  p->walkFlag = false;
  p->pressingTime = 0.0f;
}

bool AnyButtonPressed(Controller* self) {
  Game_Match_PlayerControls_o* controls = Checked(self->controls);
  return Game_Match_PlayerControls_IsPressed(controls, 1, true, 0, nullptr) || Game_Match_PlayerControls_IsPressed(controls, 2, true, 0, nullptr);
}

// A press by a local slot playing for the side (slot value = the side).
bool SidePress(Controller* self, int32_t side) {
  Game_Match_PlayerControls_o* controls = Checked(self->controls);
  return Game_Match_PlayerControls_IsPressed(controls, 1, true, side, nullptr) ||
         Game_Match_PlayerControls_IsPressed(controls, 2, true, side, nullptr);
}

// Looks at no more than four slots. A slot value other than 1 or 2 counts for neither side, so the
// result is true only with a local player on each.
bool SlotsOnBothSides(Controller* self) {
  Game_Shell_GameData_o* data = DataOf(self);
  bool one = false, two = false;
  for (int32_t i = 0; i < data->LocalPlayerCount && i < 4; ++i) {
    const int32_t side = At<int32_t>(data->PlayerSlots, i);
    one = one || side == 1;
    two = two || side == 2;
  }
  return one && two;
}

}  // namespace

void Game_Match_MatchController_SetupTeams(Controller* self, const MethodInfo*) {
  Game_Match_MatchController_SetupTeams_ResolveUsages();
  Checked(self);
  // The tutorial and five-a-side start at step 0, a skill challenge keeps the step it has, and any
  // other match starts at 1. The next line sets 0 for every later period.
  self->sequenceStep = self->isTutorial || self->isFiveASide ? 0 : (self->isSkillChallenge ? self->sequenceStep : 1);
  if (self->period != 0) self->sequenceStep = 0;
  // A local copy, because the keeper's x depends on the mode and the shared table must stay as it
  // is.
  float formation[11][2];
  for (int32_t j = 0; j < 11; ++j) formation[j][0] = kFormation[j][0], formation[j][1] = kFormation[j][1];
  formation[0][0] = self->isFiveASide ? -43.5f : -44.0f;
  // Read before the increment, so period 0 to 4 picks the start mark of the period about to begin.
  // Beyond that the clock is left alone.
  if (self->period <= 4) GlobalsOf(Game_Match_MatchController_SetupTeams_use_globalsClass)->elapsedTime = kStartMarks[self->period] * kUnitsPerMinute;
  // Everything above sees the number of the finished period, everything below the new one. Moving
  // this line would shift the start mark, the side sign and the tests for the first period.
  self->period += 1;
  // Odd periods give -1 and even ones 1, which is how the sides change ends. Nearly every x in
  // this file is built from this sign.
  self->sideSign = self->period % 2 == 1 ? -1 : 1;
  Game_Match_PlayerControls_ResetCurrent(Checked(self->controls), nullptr);
  self->stoppageMinutes = 0;
  const float s = static_cast<float>(self->sideSign);
  for (int32_t j = 0; j < kSideSize; ++j) {
    Player* one = PlayerAt(self, j);
    Player* two = PlayerAt(self, j + kSideSize);
    // Five-a-side opens with two facing rows near the centre: j = 3 stands at (-3.15, 3) and
    // (3.15, -3). Otherwise both sides start in a file at z -42.5 or beyond and walk to their
    // targets.
    if (self->isFiveASide && self->period == 1) {
      one->position = V3{-1.8f - 0.45f * j, 0.0f, static_cast<float>(j)};
      two->position = V3{1.8f + 0.45f * j, 0.0f, static_cast<float>(-j)};
    } else {
      one->position = V3{11.85f, 0.0f, -42.5f - j};
      two->position = V3{-11.85f, 0.0f, -45.0f - j};
    }
    if (self->period == 1) {
      Game_Match_PlayerCharacter_ApplyKitAndModel(one, kRoles[j], nullptr);
      Game_Match_PlayerCharacter_ApplyKitAndModel(two, kRoles[j], nullptr);
    }
    const float fx = formation[j][0], fz = formation[j][1];
    // Outfield targets get a scatter of up to 2 on each axis; the keeper gets none.
    const float a = j == 0 ? 0.0f : 2.0f;
    const float r1 = Range(-1.0f, 1.0f), r2 = Range(-1.0f, 1.0f), r3 = Range(-1.0f, 1.0f), r4 = Range(-1.0f, 1.0f);
    // Only x is mirrored. In period 1, s is -1, so a table x of -44 puts side one at -44 and side
    // two at 44; in period 2 they are swapped.
    one->target = V3{-fx * s + a * r1, 0.0f, fz + a * r2};
    two->target = V3{fx * s + a * r3, 0.0f, fz + a * r4};
    // The home position leaves out the scatter, so PlaceAtHome always draws its own around the
    // same formation point and offsets don't add up over a match.
    one->homePosition = V3{-fx * s, 0.0f, fz};
    two->homePosition = V3{fx * s, 0.0f, fz};
  }
  const int32_t level = DataOf(self)->MatchLevel;
  for (int32_t i = 0; i < self->playerCount; ++i) {
    Player* p = PlayerAt(self, i);
    const int32_t role = RoleOf(i);
    const int32_t side = SideOf(i);
    float speed = 1.0f;
    // Skill moves the speed between 0.8 and 1.0: a skill of 0.5 gives 0.9. Roles 2 and 3 use
    // teamSkillC, role 4 teamSkill, and other roles stay at 1.0.
    if (role == 2 || role == 3) speed = 0.8f + 0.2f * At<float>(self->teamSkillC, side);
    if (role == 4) speed = 0.8f + 0.2f * At<float>(self->teamSkill, side);
    // The level is applied to both sides alike. Level 0 turns 0.9 into 0.75, level 3 turns it into
    // 1.0, and the levels between change nothing.
    if (level == 0) speed -= 0.15f;
    if (level == 3) speed += 0.1f;
    p->baseSpeed = speed;
  }
}

void Game_Match_MatchController_PlaceAtHome(Controller* self, int32_t index, const MethodInfo*) {
  Player* p = PlayerAt(self, index);
  const float m = RoleOf(index) == 1 ? 0.0f : 2.5f;
  const float cx = p->homePosition.x + m * Range(-1.0f, 1.0f);
  const float cz = p->homePosition.z + m * Range(-1.0f, 1.0f);
  // A target already within 5 units of the new point on both axes is kept, so players near their
  // place don't shift at each restart.
  if (std::fabs(p->target.x - cx) > 5.0f || std::fabs(p->target.z - cz) > 5.0f) p->target = V3{cx, 0.0f, cz};
}

void Game_Match_MatchController_ResetForKickOff(Controller* self, const MethodInfo*) {
  Checked(self);
  if (Present(self->crowdSource)) OrvexEngine_AudioSource_Stop(self->crowdSource, nullptr);
  self->timer4 = 0.0f;
  // Cleared right after the report, so the same achievement is sent once and not at the next
  // kick-off as well.
  if (self->pendingAchievement != nullptr && self->pendingAchievement->length > 0) {
    Game_Shell_GameCenterFacade_ReportAchievementComplete(nullptr, self->pendingAchievement, nullptr);
    self->pendingAchievement = nullptr;
  }
  Game_Match_MatchController_ResetForKickOff_ResolveUsages();
  Game_Match_MatchGlobals_StaticFields* globals = GlobalsOf(Game_Match_MatchController_ResetForKickOff_use_globalsClass);
  if (Present(globals->replaySystem)) Game_Match_ReplaySystem_Clear(globals->replaySystem, nullptr);
  for (int32_t i = 0; i < self->playerCount; ++i) {
    Player* p = PlayerAt(self, i);
    Game_Match_PlayerCharacter_ResetState(p, nullptr);
    ClearWalking(p);
    Game_Match_MatchController_PlaceAtHome(self, i, nullptr);
    // After a goal the players are put on their places at once. At the start of a period goalSide
    // is 0 and they walk there from where SetupTeams left them.
    if (self->goalSide != 0) p->position = V3{p->target.x, 0.0f, p->target.z};
  }
  // After a goal by side 2 side one kicks off, and the reverse. With no goal, side one has the odd
  // periods and side two the even ones; in the tutorial it is always side one.
  const bool sideOne = (self->goalSide == 0 && self->sideSign == -1) || self->goalSide == 2 || self->isTutorial;
  // 1 in odd periods, when side one defends the negative end. Player 9 then waits at -1.25, just
  // inside his own half, and opponent 20 at 12.5 on the other.
  const float x = static_cast<float>(-self->sideSign);
  if (sideOne) {
    PlaceTarget(self, 9, -1.25f * x, 0.0f);
    PlaceTarget(self, 8, -0.75f * x, -5.5f);
    PlaceTarget(self, 20, 12.5f * x, 0.0f);
    if (self->isFiveASide) {
      // Replaces the target given two lines earlier, so the five-a-side values must come second.
      PlaceTarget(self, 20, 17.5f * x, 2.5f);
      PlaceTarget(self, 19, 18.5f * x, -3.5f);
    }
    self->ballHolder = self->lastKicker = 9;
    self->receiver = -1;
    self->kickOffTeam = 1;
    GiveControl(self, 9);
  } else {
    PlaceTarget(self, 20, 1.25f * x, 0.0f);
    PlaceTarget(self, 19, 0.75f * x, -5.5f);
    PlaceTarget(self, 9, -12.5f * x, 0.0f);
    if (self->isFiveASide) {
      PlaceTarget(self, 9, -17.5f * x, 2.5f);
      PlaceTarget(self, 8, -18.5f * x, -3.5f);
    }
    self->ballHolder = self->lastKicker = 20;
    self->receiver = -1;
    self->kickOffTeam = 2;
    GiveControl(self, 20);
  }
  for (int32_t i = 0; i < 5; ++i) At<int32_t>(self->controlledPlayers, i) = kInitialControlled[i];
  Game_Match_MatchController_ResetForKickOff_ResolveUsages();
  TravikClass* intClass = Game_Match_MatchController_ResetForKickOff_use_intClass;
  for (const int32_t* list : {kKickOffCandidatesA, kKickOffCandidatesB}) {
    // Each list goes into a new managed array, because AssignControlSlots takes an array object
    // and not the native table.
    TravikArray* candidates = travik_array_new(intClass, 4);
    for (int32_t k = 0; k < 4; ++k) Elements<int32_t>(candidates)[k] = list[k];
    Game_Match_MatchController_AssignControlSlots(self, candidates, nullptr);
  }
  Game_Match_Ball_ResetAt(Checked(self->ball), 0.0f, 0.0f, 0.0f, nullptr);
  // goalSide is read here for the last time. The next line clears it, and with it the condition
  // that makes UpdateSetPieces call this reset.
  if (self->goalSide != 0) Game_Match_MatchCamera_ResetView(Checked(self->matchCamera), nullptr);
  self->goalSide = self->restartKind = self->penaltyPhase = 0;
  self->restartTimer = 0.0f;
  self->goalKickTeam = self->cornerKind = self->throwInKind = self->penaltyTeam = 0;
  // Draws of -1 and 0 both end as variant 0, which therefore comes up more often than the others.
  self->celebrationVariant = OrvexEngine_Mathf_Clamp_Int32(nullptr, RangeInt(-1, 3), 0, 3, nullptr);
}

void Game_Match_MatchController_SetupGoalKick(Controller* self, const MethodInfo*) {
  Checked(self);
  for (int32_t i = 0; i < self->playerCount; ++i) {
    ClearWalking(PlayerAt(self, i));
    Game_Match_MatchController_PlaceAtHome(self, i, nullptr);
  }
  // The kick is taken on the half where the ball went out. A spot with z exactly 0 counts as the
  // negative half.
  const float z = self->restartSpot.z > 0 ? 6.0f : -6.0f;
  const float x = static_cast<float>(-self->sideSign);
  // Kind 2 belongs to side two, whose keeper is index 11; kind 1 to side one with keeper 0.
  const int32_t keeper = self->restartKind == 2 ? 11 : 0;
  if (keeper == 11) {
    // In an odd period the ball lies at (40, 6) or (40, -6) and the keeper walks to x 44.5 and z
    // 5.4 or -5.4, between the ball and his goal line.
    Game_Match_Ball_ResetAt(Checked(self->ball), 40.0f * x, 0.0f, z, nullptr);
    PlaceTarget(self, 11, 44.5f * x, 0.9f * z);
  } else {
    Game_Match_Ball_ResetAt(Checked(self->ball), -40.0f * x, 0.0f, z, nullptr);
    PlaceTarget(self, 0, -44.5f * x, 0.9f * z);
  }
  self->ballHolder = self->lastKicker = keeper;
  GiveControl(self, keeper);
  // The kind moves from the waiting field to the taking field before restartKind is cleared. From
  // then on UpdateSetPieces stops setting the kick up and UpdateSetPiece lets it be taken.
  self->goalKickTeam = self->restartKind;
  self->goalSide = self->restartKind = 0;
  self->restartTimer = 0.0f;
  self->celebratingPlayer = -1;
}

void Game_Match_MatchController_SetupCorner(Controller* self, const MethodInfo*) {
  Checked(self);
  const bool sideOne = self->restartKind == 10;
  // The direction of the goal under attack: side one's corner in an odd period gives 1. Both sides
  // shift along it, the defenders back towards their own goal.
  const float a = sideOne ? static_cast<float>(-self->sideSign) : static_cast<float>(self->sideSign);
  const int32_t attacking = sideOne ? 1 : 2;
  for (int32_t i = 0; i < self->playerCount; ++i) {
    Player* p = PlayerAt(self, i);
    ClearWalking(p);
    const int32_t role = RoleOf(i);
    if (role == 1) {
      Game_Match_MatchController_PlaceAtHome(self, i, nullptr);
      continue;
    }
    float shift;
    if (SideOf(i) == attacking)
      shift = role == 2 ? 42.5f : (role == 3 ? 47.5f : 40.0f);
    else
      shift = role == 2 ? 10.0f : 15.0f;
    const float r1 = Range(-1.0f, 1.0f), r2 = Range(-1.0f, 1.0f);
    // A role 3 attacker with home x -20 moves by 47.5 to 27.5 when a is 1, give or take 2. Home z
    // is kept, so the formation's width survives the shift.
    p->target = V3{p->homePosition.x + a * shift + 2.0f * r1, 0.0f, p->homePosition.z + 2.0f * r2};
  }
  const bool positive = self->restartSpot.z > 0;
  const float z = positive ? 24.5f : -24.5f;
  // These indexes are for side one; the next line adds 11 for the matching player of side two. The
  // mode and the half of the corner choose among them.
  int32_t taker = self->isFiveASide ? (positive ? 9 : 8) : (self->isTutorial ? (positive ? 6 : 5) : (positive ? 7 : 5));
  if (!sideOne) taker += 11;
  const float sign = sideOne ? static_cast<float>(-self->sideSign) : static_cast<float>(self->sideSign);
  Game_Match_Ball_ResetAt(Checked(self->ball), 44.5f * sign, 0.0f, z, nullptr);
  // The taker waits just outside the ball: with the ball at (44.5, 24.5) he stands at (45.5,
  // 26.95).
  PlaceTarget(self, taker, 45.5f * sign, 1.1f * z);
  self->ballHolder = self->lastKicker = taker;
  GiveControl(self, taker);
  // A second control goes to the defending side, to its player 2 or 3 depending on the half (13 or
  // 14 when side two defends).
  GiveControl(self, sideOne ? (z < 0 ? 13 : 14) : (z < 0 ? 2 : 3));
  self->cornerKind = self->restartKind;
  self->goalSide = self->restartKind = 0;
  self->restartTimer = 0.0f;
  self->celebratingPlayer = -1;
}

void Game_Match_MatchController_SetupThrowIn(Controller* self, const MethodInfo*) {
  Checked(self);
  const float X = self->restartSpot.x, Z = self->restartSpot.z;
  const int32_t throwing = self->restartKind == 20 ? 1 : 2;
  const float towards = Z > 0 ? 1.0f : -1.0f;
  for (int32_t i = 0; i < self->playerCount; ++i) {
    Player* p = PlayerAt(self, i);
    ClearWalking(p);
    const int32_t role = RoleOf(i);
    if (role == 1) {
      Game_Match_MatchController_PlaceAtHome(self, i, nullptr);
      continue;
    }
    const int32_t side = SideOf(i);
    // The side's player 6 serves as reference: the distance from his home x to the throw decides
    // how far the whole side slides along the pitch.
    const float refX = PlayerAt(self, side == 1 ? 6 : 17)->homePosition.x;
    // The slide is limited to 15 when the throw and the reference are in the same half, and to 40
    // otherwise. X 30 with reference 5 asks for 25 and gets 15.
    const float limit = 5.0f * ((X < 0 && refX < 0) || (X > 0 && refX > 0) ? 3.0f : 8.0f);
    float shift = Clamp(X - refX, -limit, limit);
    // Role 3 follows with 80% and role 2 with 70%, so a slide of 15 becomes 12 and 10.5 and the
    // side stretches instead of moving as a block.
    shift *= role == 3 ? 0.8f : (role == 2 ? 0.7f : 1.0f);
    // The throwing side comes 5 closer to the line of the throw while the other side drops 2.5
    // away from it.
    const float zOffset = side == throwing ? 5.0f * towards : -2.5f * towards;
    const float r1 = Range(-1.0f, 1.0f), r2 = Range(-1.0f, 1.0f);
    float z = p->homePosition.z + 2.0f * r2 + zOffset;
    // Targets too near either side line are pulled in by 5: a z of 22 becomes 17.
    if (z > 20.0f) z -= 5.0f;
    if (z < -20.0f) z += 5.0f;
    p->target = V3{p->homePosition.x + 2.0f * r1 + shift, 0.0f, z};
  }
  const float T = Z > 0 ? 30.0f : -30.0f;
  const int32_t first = throwing == 1 ? 1 : 12;
  int32_t taker = first;
  float best = 1e30f;
  // The taker is the nearest active player among positions 1 to 7 of the side, so the keeper and
  // the last three never throw. If none is active the first one is used.
  for (int32_t i = first; i < first + 7; ++i) {
    Player* p = PlayerAt(self, i);
    if (!p->active) continue;
    const float d = Game_Match_MatchController_LookupDistance(self, p->position.x, p->position.z, X, T, nullptr);
    if (d < best) {
      best = d;
      taker = i;
    }
  }
  PlaceTarget(self, taker, X, T);
  // The ball lies at z 28.5 or -28.5, slightly inside the taker's target at 30.
  Game_Match_Ball_ResetAt(Checked(self->ball), X, 0.0f, 0.95f * T, nullptr);
  self->ballHolder = self->lastKicker = taker;
  GiveControl(self, taker);
  self->throwInKind = self->restartKind;
  self->goalSide = self->restartKind = 0;
  self->restartTimer = 0.0f;
}

void Game_Match_MatchController_SetupPenalty(Controller* self, const MethodInfo*) {
  Checked(self);
  float b = 1.0f;
  if (self->penaltyAwarded != 0) {
    self->penaltyTeam = self->penaltyAwarded == 1 ? 2 : 1;
    // Gives the sign of the goal the kicking side attacks. Side one in an odd period has sideSign
    // -1 and gets 1.
    b = (self->penaltyTeam == 2 && self->sideSign == -1) || (self->penaltyTeam == 1 && self->sideSign == 1) ? -1.0f : 1.0f;
    for (int32_t i = 0; i < self->playerCount; ++i) {
      const int32_t role = RoleOf(i);
      if (role == 1) continue;
      Player* p = PlayerAt(self, i);
      // Multiplied by 5 below: players near the centre go to about 25.5 and the others to 29, role
      // 2 of the kicking side to 20. All stay behind the taker at 31, and their z is unchanged.
      float c = std::fabs(p->target.z) < 7.5f ? 5.1f : 5.8f;
      if (role == 2 && SideOf(i) == self->penaltyTeam) c = 4.0f;
      p->target.x = b * (5.0f * c + 0.45f * Range(-1.0f, 1.0f));
    }
  } else {
    // With no penalty awarded the kicks alternate by period, odd ones for side one. b stays 1, so
    // they all go to the goal at positive x.
    self->penaltyTeam = self->period % 2 == 1 ? 1 : 2;
    for (int32_t i = 0; i < kSideSize; ++i) {
      const float r1 = Range(-1.0f, 1.0f), r2 = Range(-1.0f, 1.0f), r3 = Range(-1.0f, 1.0f), r4 = Range(-1.0f, 1.0f);
      // The sides wait in two slanting rows, side one at positive z and side two mirrored: i = 4
      // stands near (25.5, 7.55).
      PlaceTarget(self, i, 0.5f * i + 23.5f + 0.5f * r1, 0.95f * i + 3.75f + 0.25f * r2);
      PlaceTarget(self, kSideSize + i, 0.5f * i + 23.5f + 0.5f * r3, -3.75f - 0.95f * i + 0.25f * r4);
    }
  }
  const int32_t taker = self->penaltyTeam == 1 ? 9 : 20;
  const int32_t keeper = self->penaltyTeam == 1 ? 11 : 0;
  // This has to follow the loops above, which also gave the taker and the keeper a place among the
  // others.
  PlaceTarget(self, taker, 31.0f * b, 0.0f);
  PlaceTarget(self, keeper, 44.0f * b, 0.0f);
  Game_Match_Ball_ResetAt(Checked(self->ball), 35.0f * b, 0.0f, 0.0f, nullptr);
  for (int32_t i = 0; i < self->playerCount; ++i) ClearWalking(PlayerAt(self, i));
  self->ballHolder = self->lastKicker = taker;
  GiveControl(self, taker);
  GiveControl(self, keeper);
  // penaltyPhase 0 makes UpdateSetPieces wait for the two players to arrive, and phase 1 then
  // permits the kick.
  self->penaltyAwarded = self->goalSide = self->restartKind = self->penaltyPhase = 0;
  self->restartTimer = 0.0f;
  self->celebratingPlayer = -1;
}

void Game_Match_MatchController_ReleaseBall(Controller* self, const MethodInfo*) {
  Checked(self);
  if (self->ballHolder == -1) return;
  Game_Match_PlayerCharacter_KnockDown(PlayerAt(self, self->ballHolder), nullptr);
  // Copied before the next line clears ballHolder, so the player who lost the ball stays on record
  // as its last kicker.
  self->lastKicker = self->ballHolder;
  self->receiver = self->ballHolder = -1;
  self->restartTimer = 0.0f;
}

void Game_Match_MatchController_UpdateSetPieces(Controller* self, const MethodInfo*) {
  Checked(self);
  Game_Match_PlayerControls_o* controls = Checked(self->controls);
  Game_Match_MatchController_IsHumanControlled(self, self->ballHolder, true, nullptr);
  const bool breaking = self->breakCounter != 0;
  // After a goal: the celebration ends after 15 s or at a press after the first second.
  if (self->goalSide != 0 && !breaking) {
    // With local players on both sides only the side in goalSide may cut the celebration short;
    // otherwise any press does.
    const bool press = SlotsOnBothSides(self) ? SidePress(self, self->goalSide) : AnyButtonPressed(self);
    if ((self->restartTimer > 15.0f || (self->restartTimer > 1.0f && press)) && self->shootOutCount == 0)
      Game_Match_MatchController_ResetForKickOff(self, nullptr);
  }
  // Kind 30 has no setup among the cases below, so it is kept out. A running break holds all of
  // them back.
  if (self->restartKind != 0 && self->restartKind != 30 && !breaking) {
    const int32_t kind = self->restartKind;
    const float wait = kind == 20 || kind == 21 ? 1.0f : 3.0f;
    const int32_t side = kind == 1 || kind == 10 || kind == 20 ? 1 : 2;
    // Only the side that takes the restart can shorten the wait. Each setup clears both the kind
    // and the timer, so it runs once for each restart.
    if (self->restartTimer > wait || (self->restartTimer > 1.0f && SidePress(self, side))) {
      if (kind == 1 || kind == 2)
        Game_Match_MatchController_SetupGoalKick(self, nullptr);
      else if (kind == 10 || kind == 11)
        Game_Match_MatchController_SetupCorner(self, nullptr);
      else if (kind == 20 || kind == 21)
        Game_Match_MatchController_SetupThrowIn(self, nullptr);
    }
  }
  if (self->penaltyAwarded != 0 && !breaking) {
    if (self->restartTimer > 0.25f && self->restartTimer < 0.75f) {
      // Jumping the timer by 0.5 leaves the window at once, so the whistle sounds a single time:
      // 0.3 becomes 0.8. It also brings the setup at 2.5 closer.
      self->restartTimer += 0.5f;
      Game_Match_MatchController_PlayWhistle(self, 1, nullptr);
    }
    if (self->restartTimer > 2.5f) Game_Match_MatchController_SetupPenalty(self, nullptr);
  }
  if (self->isTutorial && self->lastKicker != -1 && SideOf(self->lastKicker) == 2 && BallPosition(self).x < -15.0f)
    Game_Match_MatchController_ResetForKickOff(self, nullptr);
  if (self->kickOffTeam != 0) {
    if (self->restartTimer >= 1.0f && self->restartTimer < 1.5f) {
      // The timer moves to the end of its window, so this block runs once. Presses made before the
      // whistle are dropped here and cannot take the kick-off.
      self->restartTimer = 1.5f;
      self->kickOffTaken = 1;
      Game_Match_PlayerControls_ClearButtons(controls, 0, true, nullptr);
      Game_Match_MatchController_PlayWhistle(self, 0, nullptr);
    }
    // From the second period on, a press before the whistle puts every player on his target at
    // once and skips the walk.
    if (self->period >= 2 && self->kickOffTaken == 0 && AnyButtonPressed(self))
      for (int32_t i = 0; i < self->playerCount; ++i) PlayerAt(self, i)->position = PlayerAt(self, i)->target;
  }
  if (RestartPending(self) && self->ballHolder != -1) {
    Player* holder = PlayerAt(self, self->ballHolder);
    // The timer starts again until the holder is within 0.5 of his place, so the waits below count
    // from his arrival.
    if (GapToTarget(holder) > 0.5f) self->restartTimer = 0.0f;
    const bool human = Game_Match_MatchController_IsHumanControlled(self, self->ballHolder, false, nullptr);
    const bool computerOnly = DataOf(self)->ComputerOnly;
    // Input is discarded for the first 0.5, for the first 2.0 when the computer holds the ball,
    // and before the kick-off whistle unless a penalty is set up.
    if ((!computerOnly && self->restartTimer <= 0.5f) || (!human && self->restartTimer <= 2.0f) || (self->kickOffTaken == 0 && self->penaltyTeam == 0)) {
      Game_Match_PlayerControls_ClearButtons(controls, 0, false, nullptr);
      self->tapPoint = V3{0, 0, 0};
    } else if (computerOnly || !human || self->restartTimer > 10.0f) {
      // Stands in for a release of the button, which is what the taker's code waits for. The
      // computer gets it as soon as the waits are over, a human only after 10.
      Game_Match_PlayerControls_SetButton1Counter(controls, -1, nullptr);
    }
  }
  if (self->penaltyTeam != 0 && self->penaltyPhase == 0) {
    Game_Match_PlayerControls_ClearButtons(controls, 0, false, nullptr);
    self->tapPoint = V3{0, 0, 0};
    const int32_t keeper = self->penaltyTeam == 1 ? 0 : 11;
    const int32_t taker = self->penaltyTeam == 1 ? 9 : 20;
    if (Game_Match_MatchController_DistanceToTarget(self, PlayerAt(self, keeper), nullptr) < 0.5f &&
        Game_Match_MatchController_DistanceToTarget(self, PlayerAt(self, taker), nullptr) < 0.5f) {
      self->penaltyPhase = 1;
      Game_Match_MatchController_PlayWhistle(self, 0, nullptr);
    }
    // Runs in the call that opens phase 1 too, so the time for the kick counts from zero after the
    // whistle.
    self->restartTimer = 0.0f;
    self->restartKind = 0;
  }
}
