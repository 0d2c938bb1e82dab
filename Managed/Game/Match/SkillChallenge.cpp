// The timed skill challenge: player 9 works through a chain of practice panels, up to three balls at
// each, one per start point; the clock runs from his first touch and every missed ball adds 5 seconds.
#include <cmath>

#include "Game.h"
#include "MatchDecisions.h"
#include "MatchHelpers.h"
#include "OrvexEngine.h"

using namespace game_match;

namespace {

constexpr int32_t kChallenger = 9;
constexpr int32_t kChallengeBalls = 3;
// The z coordinate at which inactive players are parked, far to one side of the play.
constexpr float kOffPitch = -100.0f;
// elapsedTime counts 60 units to the second, so one missed ball adds 5 * 60 = 300 units to it.
constexpr float kUnitsPerSecond = 60.0f;
constexpr float kSecondsPerMiss = 5.0f;

Game_Match_MatchGlobals_StaticFields* ChallengeGlobals() {
  Game_Match_MatchController_ChallengeNames_ResolveUsages();
  return static_cast<Game_Match_MatchGlobals_StaticFields*>(Game_Match_MatchController_ChallengeNames_use_globalsClass->staticFields);
}

Game_Match_Ball_o* ChallengeBall(Controller* self, int32_t i) { return Checked(EntryOf<Game_Match_Ball_o*>(self->practiceBalls, i)); }

// The current panel's start point for the ball index, or none when the panel has no more.
OrvexEngine_Transform_o* StartPoint(Controller* self, int32_t index) {
  // Valid indices are 0 to 2 and must also lie within the panel's own array. The negative test
  // comes before the cast to unsigned. A panel with two points gives none for index 2, and that
  // empty result is how the update learns that the panel has no ball left to play.
  TravikArray* points = self->practiceTargets;
  if (points == nullptr || index < 0 || index >= kChallengeBalls || static_cast<uint32_t>(index) >= points->length) return nullptr;
  OrvexEngine_Transform_o* point = static_cast<OrvexEngine_Transform_o**>(TravikArrayElements(points))[index];
  return Present(point) ? point : nullptr;
}

void BallToStart(Controller* self) {
  // practiceRunValue doubles as the index of the ball in play. Without a point for it the ball
  // stays where it is.
  OrvexEngine_Transform_o* point = StartPoint(self, self->practiceRunValue);
  if (point == nullptr) return;
  const V3 at = PositionOf(point);
  Game_Match_Ball_ResetAt(BallOf(self), at.x, at.y, at.z, nullptr);
}

void OffPitch(Player* p) {
  // z has to change first, because the target and the home position are copied from the finished
  // position. All three then agree on the parked spot.
  p->position.z = kOffPitch;
  p->target = p->position;
  p->homePosition = p->position;
}

OrvexEngine_GameObject_o* GameObjectOf(void* component) { return OrvexEngine_Component_get_gameObject(AsComponent(Checked(component)), nullptr); }

// A clone of the match ball with clones of its own two ground markers.
Game_Match_Ball_o* CloneBall(Game_Match_Ball_o* ball) {
  auto* clone = reinterpret_cast<Game_Match_Ball_o*>(
      OrvexEngine_Object_Instantiate_Clone(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(ball), nullptr));
  Checked(clone);
  // The clone gets markers of its own in place of the references it came with, so moving one
  // ball's markers doesn't move another's.
  clone->shadowA = reinterpret_cast<OrvexEngine_Transform_o*>(
      OrvexEngine_Object_Instantiate_Clone(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(Checked(ball->shadowA)), nullptr));
  clone->shadowB = reinterpret_cast<OrvexEngine_Transform_o*>(
      OrvexEngine_Object_Instantiate_Clone(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(Checked(ball->shadowB)), nullptr));
  // The practice run puts the clones in place before their start callback has taken their bodies.
  clone->body = ComponentOf<OrvexEngine_Rigidbody_o>(clone, Game_Match_MatchController_ChallengeNames_use_bodyClass);
  return clone;
}

bool InGoal(Game_Match_Ball_o* ball) {
  const float x = Game_Match_Ball_GetPositionX(ball, nullptr), y = Game_Match_Ball_GetPositionY(ball, nullptr),
              z = Game_Match_Ball_GetPositionZ(ball, nullptr);
  return x > 45.375f && x <= 47.3f && std::fabs(z) <= 3.75f && y <= 3.0f;
}

}  // namespace

void Game_Match_MatchController_ChallengeNames(TravikObject*, const MethodInfo*) { Game_Match_MatchController_ChallengeNames_ResolveUsages(); }

void Game_Match_MatchController_SetupSkillChallenge(Controller* self, const MethodInfo*) {
  Game_Match_MatchController_ChallengeNames_ResolveUsages();
  Checked(self);
  Player* challenger = MatchPlayer(self, kChallenger);
  // The challenger starts at x = 10 on the middle line, with target and home on the same spot.
  challenger->position = V3{10, 0, 0};
  challenger->target = challenger->homePosition = challenger->position;
  Game_Match_PlayerCharacter_SetPhysicsActive(challenger, true, nullptr);
  for (int32_t i = 0; i < kPlayerCount; ++i) {
    Player* p = MatchPlayer(self, i);
    if (!p->active) OffPitch(p);
  }
  self->ballHolder = self->lastKicker = -1;
  Game_Match_MatchController_GiveControlTo(self, kChallenger, false, nullptr);
  self->challengeState = 0;
  self->goalSide = 0;
  OrvexEngine_GameObject_o* parent =
      OrvexEngine_GameObject_Find(nullptr, Game_Match_MatchController_ChallengeNames_use_panelsParent, nullptr);
  TravikArray* panels = OrvexEngine_GameObject_GetComponentsInChildren(
      Checked(parent), orvex_engine::TypeOf(Game_Match_MatchController_ChallengeNames_use_panelClass), true, nullptr);
  self->currentPracticePanel = nullptr;
  for (uint32_t i = 0; i < Checked(panels)->length; ++i) {
    auto* panel = static_cast<Game_Match_PracticePanel_o**>(TravikArrayElements(panels))[i];
    OrvexEngine_GameObject_SetActive(GameObjectOf(panel), Checked(panel)->practiceEnabled, nullptr);
    // Each panel is shown or hidden by its own flag. If several are enabled, the last one in the
    // array becomes the start of the chain.
    if (panel->practiceEnabled) self->currentPracticePanel = panel;
  }
  Game_Match_Ball_o* ball = BallOf(self);
  self->practiceBalls = travik_array_new(Game_Match_MatchController_ChallengeNames_use_ballClass, kChallengeBalls);
  auto** balls = static_cast<Game_Match_Ball_o**>(TravikArrayElements(self->practiceBalls));
  // Slot 0 is the match ball itself and the other two are clones. The slots share their index with
  // scoredFlags.
  balls[0] = ball;
  balls[1] = CloneBall(ball);
  balls[2] = CloneBall(ball);
  Game_Match_MatchController_StartPracticeRun(self, Checked(self->currentPracticePanel), nullptr);
  // This reads practiceTargets and practiceRunValue, which this method doesn't set itself, so it
  // comes after the run has been started.
  BallToStart(self);
}

void Game_Match_MatchController_ShowChallengeMessage(Controller* self, const MethodInfo*) {
  Game_Match_MatchController_ChallengeNames_ResolveUsages();
  Checked(self);
  // Moving messageState from 1 to 2 keeps the introduction from being opened again on the
  // following calls.
  if (self->practiceRun != 1 || !(self->restartTimer > 0.5f) || self->messageState != 1) return;
  self->messageState = 2;
  Game_Shell_MatchHud_StartMessage(Checked(self->overlay), Game_Match_MatchController_ChallengeNames_use_introTitle,
                                   Game_Match_MatchController_ChallengeNames_use_introBody, false, nullptr);
}

// Each ball goes through challengeState 0 (waiting for a touch), 1 (held) and 2 (kicked).
// restartTimer is zeroed at every change, so its limits below count from the latest change.
void Game_Match_MatchController_UpdateSkillChallenge(Controller* self, const MethodInfo*) {
  Checked(self);
  if (self->practiceBalls == nullptr) return;
  // Reached once the last panel has been finished and its next link was empty. The run is ended
  // here, on the call after that.
  if (!Present(self->currentPracticePanel)) {
    if (self->practiceRun > 0) Game_Match_MatchController_EndPracticeRun(self, nullptr);
    return;
  }
  Game_Match_MatchGlobals_StaticFields* globals = ChallengeGlobals();
  // Real time, in the clock's units of 60 a second.
  if (self->challengeRunning) globals->elapsedTime += Game_Match_MatchController_GetFrameFactor(nullptr, nullptr);
  for (int32_t i = 0; i < kPlayerCount; ++i) {
    Player* p = MatchPlayer(self, i);
    if (p->active) {
      Game_Match_MatchController_UpdatePlayer(self, i, nullptr);
      Game_Match_MatchController_ContestBall(self, i, nullptr);
    } else {
      p->position.z = kOffPitch;
      p->target = p->position;
      Game_Match_PlayerCharacter_ResetState(p, nullptr);
    }
  }
  // Any holder starts the ball's turn. The clock is switched on here too and isn't stopped between
  // panels by this method.
  if (self->challengeState == 0 && self->ballHolder != -1) {
    self->challengeState = 1;
    self->challengeRunning = true;
    self->restartTimer = 0.0f;
  }
  // The ball counts as kicked once nobody holds it and more than 0.25 has passed since the touch,
  // so a brief loss of control right after the touch doesn't use it up.
  if (self->challengeState == 1 && self->ballHolder == -1 && self->restartTimer > 0.25f) {
    self->challengeState = 2;
    self->restartTimer = 0.0f;
    self->practiceRunValue += 1;
    // With three points, the first kick raises the index from 0 to 1 and clone 1 flies on; the
    // second hands its flight to clone 2. The third finds no point for index 3, so the match ball
    // itself completes that flight.
    if (OrvexEngine_Transform_o* point = StartPoint(self, self->practiceRunValue)) {
      // The next ball takes over the kicked one's flight, and the match ball waits at the new start point.
      Game_Match_Ball_o* ball = BallOf(self);
      Game_Match_Ball_o* clone = ChallengeBall(self, self->practiceRunValue);
      OrvexEngine_Transform_o* from = TransformOf(ball);
      OrvexEngine_Transform_o* to = TransformOf(clone);
      // Position, rotation and velocity must be copied before the match ball is reset, or the
      // clone would start from the new point instead of carrying on the kick.
      OrvexEngine_Transform_set_position(to, PositionOf(from), nullptr);
      OrvexEngine_Transform_set_rotation(to, OrvexEngine_Transform_get_rotation(from, nullptr), nullptr);
      Game_Match_Ball_SetVelocity(clone, Game_Match_Ball_GetVelocityX(ball, nullptr), Game_Match_Ball_GetVelocityY(ball, nullptr),
                                  Game_Match_Ball_GetVelocityZ(ball, nullptr), nullptr);
      const V3 at = PositionOf(point);
      Game_Match_Ball_ResetAt(ball, at.x, at.y, at.z, nullptr);
    }
  }
  for (int32_t b = 0; b < kChallengeBalls; ++b) {
    // A reference into the flags: once set, it stops a ball lying in the goal from scoring again
    // on every call.
    bool& scored = EntryOf<bool>(self->scoredFlags, b);
    if (scored || !InGoal(ChallengeBall(self, b))) continue;
    scored = true;
    EntryOf<int32_t>(self->score, 1) += 1;
  }
  // The index has already moved on, so this asks about the next ball. After the last one the wait
  // is 2.0 instead of 0.5, which leaves its shot time to reach the goal before misses are counted.
  const bool pointsLeft = StartPoint(self, self->practiceRunValue) != nullptr;
  if (self->challengeState != 2 || !(self->restartTimer > (pointsLeft ? 0.5f : 2.0f))) return;
  if (!pointsLeft) {
    int32_t misses = 0;
    for (int32_t b = 0; b < kChallengeBalls; ++b)
      if (!EntryOf<bool>(self->scoredFlags, b)) ++misses;
    // The penalty is added in one sum as the panel ends: two misses give 2 * 5 * 60 = 600 units,
    // or 10 seconds.
    if (misses > 0) globals->elapsedTime += static_cast<float>(misses) * kSecondsPerMiss * kUnitsPerSecond;
    OrvexEngine_GameObject_SetActive(GameObjectOf(self->currentPracticePanel), false, nullptr);
    self->currentPracticePanel = self->currentPracticePanel->next;
    // The state stays at 2 here; the next call finds no panel and ends the run.
    if (!Present(self->currentPracticePanel)) return;
    Game_Match_MatchController_StartPracticeRun(self, self->currentPracticePanel, nullptr);
    BallToStart(self);
  }
  self->restartTimer = 0.0f;
  self->challengeState = 0;
}
