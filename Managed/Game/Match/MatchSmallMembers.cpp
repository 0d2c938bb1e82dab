// The match controller's small members: freezing the match for the replay view, the ball machine, the
// whistle with a position, the random draws, the walk-out line-up, the practice run, the two fades, the
// time texts, the short log and a few stateless helpers; and the frame-rate component beside it.
#include <cmath>
#include <cstdio>

#include "../Shell/ShellSupport.h"
#include "Game.h"
#include "MatchSteps.h"
#include "OrvexEngine.h"

using namespace game_match;

namespace {

// Small operations of one controller that share its fields and the match's static record. The ball
// machine builds its rack on the first call and then fires from it on later calls, paced by
// timer3. The fade makers just fill in a step object. Nothing changes on screen until MoveNext is
// called on it, and each call does one step: delay, dimming, hiding. A practice run starts by
// collecting targets and clearing results, and ends by marking the run number -1. The time and log
// helpers read or write the static record, so they need no controller.
constexpr int32_t kRackSize = 32;
constexpr int32_t kPracticeTargets = 9;
// Breaks are counted from the second character on; the 21st makes the log lose its oldest piece.
constexpr int32_t kMaxLogBreaks = 20;

// The fade's states.
constexpr int32_t kFadeStart = 0, kFadeFirst = 1, kFadeNext = 2, kFadeDone = -1;

using Fade = Game_Match_MatchController_FadeRoutine_o;

}  // namespace

// The replay system saves or restores first, before the animators and the ball change and before
// the shared flag is written. The current flag is not consulted, so a repeated call with the same
// value saves or restores again.
void Game_Match_MatchController_SetMatchPaused(Controller* self, bool paused, const MethodInfo*) {
  Game_Match_MatchController_SetMatchPaused_ResolveUsages();
  Checked(self);
  Game_Match_MatchGlobals_StaticFields* globals = GlobalsOf(Game_Match_MatchController_SetMatchPaused_use_globalsClass);
  if (paused)
    Game_Match_ReplaySystem_SavePhysicsState(Checked(globals->replaySystem), nullptr);
  else
    Game_Match_ReplaySystem_RestorePhysicsState(Checked(globals->replaySystem), nullptr);
  for (int32_t i = 0; i < self->playerCount; ++i) Game_Match_PlayerCharacter_SetAnimatorPaused(PlayerAt(self, i), paused, nullptr);
  Game_Match_Ball_SetPaused(Checked(self->ball), paused, nullptr);
  // Pausing stops the crowd sound, and resuming does not start it again here. A missing source is
  // skipped.
  if (paused && Present(self->crowdSource)) OrvexEngine_AudioSource_Stop(self->crowdSource, nullptr);
  globals->paused = paused;
}

// Meant to be called repeatedly: each call frames the ball, and a call fires at most one shot.
// timer3 is read and reset here but not advanced.
void Game_Match_MatchController_RunBallMachine(Controller* self, const MethodInfo*) {
  Game_Match_MatchController_RunBallMachine_ResolveUsages();
  Checked(self);
  Game_Match_MatchCamera_o* camera = Checked(self->matchCamera);
  Game_Match_MatchCamera_Frame(camera, OrvexEngine_Component_get_gameObject(AsComponent(Checked(self->ball)), nullptr), 0.0f, camera->normalHeight,
                               camera->normalDistance, nullptr);
  // The rack is built once. Slot 0 is the match ball itself and slots 1 to 31 are clones of it, so
  // the match ball is not moved while the rack is laid out.
  if (self->ballRack == nullptr) {
    self->ballRack = travik_array_new(Game_Match_MatchController_RunBallMachine_use_ballClass, kRackSize);
    Elements<Game_Match_Ball_o*>(self->ballRack)[0] = self->ball;
    for (int32_t i = 1; i < kRackSize; ++i) {
      auto* clone = reinterpret_cast<Game_Match_Ball_o*>(
          OrvexEngine_Object_Instantiate_Clone(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(self->ball), nullptr));
      Elements<Game_Match_Ball_o*>(self->ballRack)[i] = clone;
      // Two rows: clones 1 to 15 run from -8.5 to 12.5 (1 * 1.5 - 10 to 15 * 1.5 - 10), and clones
      // 16 to 31 from -10 to 12.5.
      if (i <= 15)
        Game_Match_Ball_ResetAt(Checked(clone), -30.0f, 0.0f, i * 1.5f - 10.0f, nullptr);
      else
        Game_Match_Ball_ResetAt(Checked(clone), -25.0f, 0.0f, (i - 16) * 1.5f - 10.0f, nullptr);
    }
  }
  // After ball 31 is kicked the index becomes 32 and the machine stays silent. The timer returns
  // to zero instead of losing 1.2, so time beyond the interval is not carried into the next shot.
  if (self->timer3 >= 1.2f && self->nextRackBall <= kRackSize - 1) {
    Game_Match_Ball_DriveKick(Checked(At<Game_Match_Ball_o*>(self->ballRack, self->nextRackBall)), false, false, -45.0f, Range(-2.2f, 2.2f), 1.8f,
                              nullptr);
    self->nextRackBall += 1;
    self->timer3 = 0.0f;
  }
}

// The position is accepted but has no effect; the whistle is the same as without one.
void Game_Match_MatchController_PlayWhistleAt(Controller* self, int32_t kind, V3, const MethodInfo*) {
  Game_Match_MatchController_PlayWhistle(self, kind, nullptr);
}

float Game_Match_MatchController_RandomRange(TravikObject*, float minimum, float maximum, const MethodInfo*) { return Range(minimum, maximum); }
float Game_Match_MatchController_Random01(TravikObject*, const MethodInfo*) { return Range(0.0f, 1.0f); }

// Fills indexes 0 to 21, eleven for each side, so a five-a-side match is left untouched.
void Game_Match_MatchController_LineUpForWalkOut(Controller* self, const MethodInfo*) {
  Checked(self);
  if (self->isFiveASide) return;
  for (int32_t i = 0; i < kSideSize; ++i) {
    Player* one = PlayerAt(self, i);
    // Player 0 stands near x = -16 and player 10 near -3.5, 1.25 apart, each shifted by up to 0.1.
    // The second side mirrors this from 16 down to 3.5, and both stand near z = -5.
    const float x1 = (-3.2f + i * 0.25f + Range(-1.0f, 1.0f) * 0.02f) * 5.0f;
    const float z1 = (Range(-1.0f, 1.0f) * 0.03f - 1.0f) * 5.0f;
    one->position = V3{x1, 0.0f, z1};
    // Target equals position, so the player has no gap left to run and stays in line.
    one->target = one->position;
    Player* two = PlayerAt(self, i + kSideSize);
    const float x2 = (3.2f - i * 0.25f + Range(-1.0f, 1.0f) * 0.02f) * 5.0f;
    const float z2 = (Range(-1.0f, 1.0f) * 0.03f - 1.0f) * 5.0f;
    two->position = V3{x2, 0.0f, z2};
    two->target = two->position;
  }
}

// The panel is switched on first, then its children are collected into a new array that replaces
// the one from the previous run.
void Game_Match_MatchController_StartPracticeRun(Controller* self, Game_Match_PracticePanel_o* panel, const MethodInfo*) {
  Game_Match_MatchController_StartPracticeRun_ResolveUsages();
  Checked(self);
  OrvexEngine_GameObject_SetActive(OrvexEngine_Component_get_gameObject(AsComponent(Checked(panel)), nullptr), true, nullptr);
  self->practiceTargets = travik_array_new(Game_Match_MatchController_StartPracticeRun_use_transformClass, kPracticeTargets);
  OrvexEngine_Transform_o* parent = TransformOf(panel);
  for (int32_t n = 1; n <= kPracticeTargets; ++n) {
    TravikString* name = game_shell::Join(Game_Match_MatchController_StartPracticeRun_use_targetPrefix, game_shell::Text(std::to_string(n)));
    OrvexEngine_Transform_o* child = OrvexEngine_Transform_Find(parent, name, nullptr);
    // Numbering must have no holes. If child 5 is missing, slots 0 to 3 are filled and the rest
    // stay null, even when child 6 exists.
    if (!Present(child)) break;
    Elements<OrvexEngine_Transform_o*>(self->practiceTargets)[n - 1] = child;
  }
  // The end of a run stores -1, so the next start after it gives run 0.
  self->practiceRun += 1;
  self->practiceRunValue = 0;
  for (int32_t k = 0; k < 3; ++k) At<bool>(self->scoredFlags, k) = false;
  // Balls 1 and 2 go back to the start spot; slot 0 of the array is not touched.
  for (int32_t k = 1; k <= 2; ++k) Game_Match_Ball_ResetAt(Checked(At<Game_Match_Ball_o*>(self->practiceBalls, k)), -45.0f, 0.0f, 0.0f, nullptr);
}

void Game_Match_MatchController_EndPracticeRun(Controller* self, const MethodInfo*) {
  // -1 marks that no run is active; the next start counts up from it.
  Checked(self)->practiceRun = -1;
  Player* p = PlayerAt(self, 9);
  // Cancels whatever run player 9 still had ahead of him before the result panel opens.
  p->target = p->position;
  Game_Shell_MatchHud_OpenResultPanel(Checked(self->overlay), nullptr);
}

// Creates the steps without running them, and the controller is not stored. Because sprite is set,
// the later steps work on the renderer and ignore material and target.
TravikObject* Game_Match_MatchController_FadeOutSprite(Controller*, OrvexEngine_SpriteRenderer_o* renderer, float delay, const MethodInfo*) {
  Game_Match_MatchController_FadeOutSprite_ResolveUsages();
  auto* fade = reinterpret_cast<Fade*>(travik_object_new(Game_Match_MatchController_FadeOutSprite_use_stepsClass));
  Game_Match_MatchController_FadeRoutine_ctor(fade, nullptr);
  fade->sprite = renderer;
  fade->delay = delay;
  return reinterpret_cast<TravikObject*>(fade);
}

// Leaves sprite unset, which sends the steps to the material. The material is required, while
// target may be null; then nothing is deactivated at the end.
TravikObject* Game_Match_MatchController_FadeOutMaterial(Controller*, OrvexEngine_GameObject_o* target, OrvexEngine_Material_o* material, float delay,
                                                         const MethodInfo*) {
  Game_Match_MatchController_FadeOutMaterial_ResolveUsages();
  auto* fade = reinterpret_cast<Fade*>(travik_object_new(Game_Match_MatchController_FadeOutMaterial_use_stepsClass));
  Game_Match_MatchController_FadeRoutine_ctor(fade, nullptr);
  fade->target = target;
  fade->material = material;
  fade->delay = delay;
  return reinterpret_cast<TravikObject*>(fade);
}

void Game_Match_MatchController_FadeRoutine_ctor(Fade* self, const MethodInfo*) {
  Checked(self)->state = kFadeStart;
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}

namespace {

// Reads the colour back and replaces just its alpha, so the tint survives the fade. A sprite takes
// precedence over a material.
void SetAlpha(Fade* self, float alpha) {
  if (self->sprite != nullptr) {
    Colour c = OrvexEngine_SpriteRenderer_get_color(self->sprite, nullptr);
    c.a = alpha;
    OrvexEngine_SpriteRenderer_set_color(self->sprite, c, nullptr);
  } else {
    Colour c = OrvexEngine_Material_get_color(Checked(self->material), nullptr);
    c.a = alpha;
    OrvexEngine_Material_set_color(self->material, c, nullptr);
  }
}

}  // namespace

// Returns true while there is more to do. The first call makes the object opaque and hands out the
// delay, later calls dim it by 2 per second, and the last one hides it. At 60 frames a second that
// is 29 dimming steps of 1/30, ending at about 0.033.
bool Game_Match_MatchController_FadeRoutine_MoveNext(Fade* self, const MethodInfo*) {
  Game_Match_MatchController_FadeRoutine_MoveNext_ResolveUsages();
  Checked(self);
  if (self->state == kFadeStart) {
    self->alpha = 1.0f;
    SetAlpha(self, 1.0f);
    if (self->sprite != nullptr) OrvexEngine_Renderer_set_enabled(reinterpret_cast<OrvexEngine_Renderer_o*>(self->sprite), true, nullptr);
    auto* wait = reinterpret_cast<OrvexEngine_WaitForSeconds_o*>(travik_object_new(Game_Match_MatchController_FadeRoutine_MoveNext_use_waitClass));
    OrvexEngine_WaitForSeconds_ctor(wait, self->delay, nullptr);
    self->current = reinterpret_cast<TravikObject*>(wait);
    self->state = kFadeFirst;
    return true;
  }
  if (self->state == kFadeFirst || self->state == kFadeNext) {
    // Drops the delay object; otherwise get_Current would hand out the same wait after each
    // dimming step.
    self->current = nullptr;
    // Tested before dimming, so the step that falls to 0.05 or less is still shown, and hiding
    // happens on the following call.
    if (self->alpha > 0.05f) {
      self->alpha = Clamp01(self->alpha - DeltaTime() * 2.0f);
      SetAlpha(self, self->alpha);
      self->state = kFadeNext;
      return true;
    }
    // Hiding removes the faint remainder of alpha. A material without a target keeps its last
    // alpha.
    if (self->sprite != nullptr)
      OrvexEngine_Renderer_set_enabled(reinterpret_cast<OrvexEngine_Renderer_o*>(self->sprite), false, nullptr);
    else if (self->target != nullptr)
      OrvexEngine_GameObject_SetActive(self->target, false, nullptr);
    self->state = kFadeDone;
  }
  return false;
}

TravikObject* Game_Match_MatchController_FadeRoutine_get_Current(Fade* self, const MethodInfo*) { return Checked(self)->current; }

// A fade cannot be rewound; running it again takes a new step object.
void Game_Match_MatchController_FadeRoutine_Reset(Fade*, const MethodInfo*) {
  Game_Match_MatchController_FadeRoutine_Reset_ResolveUsages();
  travik::vm::Exception::RaiseNotSupportedException(game_shell::Utf8(Game_Match_MatchController_FadeRoutine_Reset_use_unsupported).c_str());
}

// Stops a fade at its present alpha: the next MoveNext returns false without hiding anything.
void Game_Match_MatchController_FadeRoutine_Dispose(Fade* self, const MethodInfo*) { Checked(self)->state = kFadeDone; }

TravikString* Game_Match_MatchController_GetElapsedSecondsText(TravikObject*, const MethodInfo*) {
  Game_Match_MatchController_GetElapsedSecondsText_ResolveUsages();
  const float elapsed = GlobalsOf(Game_Match_MatchController_GetElapsedSecondsText_use_globalsClass)->elapsedTime;
  // Cuts to hundredths instead of rounding. An elapsed value of 4567 gives 76.1166, then 7611,
  // then the text 76.11, where rounding would show 76.12.
  const float value = static_cast<float>(static_cast<int32_t>(elapsed / 60.0f * 100.0f)) / 100.0f;
  (void)Game_Match_MatchController_GetElapsedSecondsText_use_format;
  char text[32];
  std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(value));
  return game_shell::Text(text);
}

// The same cut as the text but kept as whole hundredths, so 4567 gives 7611 and the two agree.
int32_t Game_Match_MatchController_GetElapsedSecondsScore(TravikObject*, const MethodInfo*) {
  Game_Match_MatchController_GetElapsedSecondsScore_ResolveUsages();
  return static_cast<int32_t>(GlobalsOf(Game_Match_MatchController_GetElapsedSecondsScore_use_globalsClass)->elapsedTime / 60.0f * 100.0f);
}

// Joins the new text to the log and, above the limit, cuts through the first break. One call
// removes at most one piece, which is enough when each call adds one break.
void Game_Match_MatchController_AppendLogLine(TravikObject*, TravikString* text, const MethodInfo*) {
  Game_Match_MatchController_AppendLogLine_ResolveUsages();
  Game_Match_MatchGlobals_StaticFields* globals = GlobalsOf(Game_Match_MatchController_AppendLogLine_use_globalsClass);
  TravikString* log = game_shell::Join(globals->logText != nullptr ? globals->logText : travik_string_new(""), text,
                                       Game_Match_MatchController_AppendLogLine_use_separator);
  const char16_t* chars = TravikStringChars(log);
  int32_t breaks = 0, firstBreak = -1;
  for (int32_t i = 1; i < log->length; ++i) {
    if (chars[i] != u'\n') continue;
    ++breaks;
    if (firstBreak < 0) firstBreak = i;
  }
  // A break at the very start is not counted above, but it is the first place to cut, so then just
  // that one character goes.
  if (chars[0] == u'\n') firstBreak = 0;
  if (breaks > kMaxLogBreaks && firstBreak >= 0)
    log = TextFrom(log, firstBreak + 1);
  globals->logText = log;
}

// The angle at the player between the directions to a and b, measured on the ground plane; heights
// are ignored.
float Game_Match_MatchController_AngleAt(TravikObject*, Player* player, V3 a, V3 b, const MethodInfo*) {
  const V3 p = Checked(player)->position;
  return OrvexEngine_Vector2_Angle(nullptr, V2{a.x - p.x, a.z - p.z}, V2{b.x - p.x, b.z - p.z}, nullptr);
}

// Looks in the game object's name, comparing unit by unit, so upper and lower case differ.
bool Game_Match_MatchController_NameContains(TravikObject*, OrvexEngine_Component_o* component, const MethodInfo*) {
  Game_Match_MatchController_NameContains_ResolveUsages();
  TravikString* name = OrvexEngine_Object_get_name(reinterpret_cast<OrvexEngine_Object_o*>(OrvexEngine_Component_get_gameObject(Checked(component), nullptr)),
                                                   nullptr);
  return TextContains(name, Game_Match_MatchController_NameContains_use_marker);
}

float Game_Match_MatchController_DegToRad(TravikObject*, float degrees, const MethodInfo*) { return degrees * 0.017453292f; }

// Advances the caller's own counter in place and starts the restart wait from zero.
void Game_Match_MatchController_CountAndRestart(Controller* self, int32_t* counter, const MethodInfo*) {
  *Checked(counter) += 1;
  Checked(self)->restartTimer = 0.0f;
}

void Game_Match_FrameRateSetter_Awake(Game_Match_FrameRateSetter_o*, const MethodInfo*) { OrvexEngine_Application_set_targetFrameRate(nullptr, 60, nullptr); }
// Sets the rate again on each enable, so a value changed while the component was off does not
// last.
void Game_Match_FrameRateSetter_OnEnable(Game_Match_FrameRateSetter_o*, const MethodInfo*) { OrvexEngine_Application_set_targetFrameRate(nullptr, 60, nullptr); }
