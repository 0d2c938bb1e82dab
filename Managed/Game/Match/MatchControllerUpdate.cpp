// The match controller's per-frame order: the four timers, touch input, then one of the presentation
// sequence, the skill challenge, nothing while paused, or the play steps and the replay tick; the
// presentation's twelve steps with their waits and skipping, the tutorial's hints and the easy hint.
#include "Game.h"
#include "MatchSteps.h"
#include "OrvexEngine.h"

using namespace game_match;

namespace {

// Decides what runs in each frame. While sequenceStep is not 0 the presentation owns the frame;
// after that the skill challenge or the play steps take over. The sequence and the hints share
// restartTimer, which Update counts up and each sequence step sets back to 0, so a wait measures
// the time since the last reset. Replay recording is split in two: Update records a frame and
// raises a flag, and LateUpdate moves the write position on.
constexpr int32_t kEasyHint = 4;

OrvexEngine_GameObject_o* BallObject(Controller* self) {
  return OrvexEngine_Component_get_gameObject(AsComponent(Checked(self->ball)), nullptr);
}

// The factors scale the camera's normal height and distance: 1 and 1 give the usual view, 0.8 and
// 0.75 a lower and closer one.
void FrameBall(Controller* self, float lateral, float heightFactor, float distanceFactor) {
  Game_Match_MatchCamera_o* camera = Checked(self->matchCamera);
  Game_Match_MatchCamera_Frame(camera, BallObject(self), lateral, camera->normalHeight * heightFactor, camera->normalDistance * distanceFactor,
                               nullptr);
}

bool AnyPress(Controller* self) {
  Game_Match_PlayerControls_o* controls = Checked(self->controls);
  return Game_Match_PlayerControls_IsPressed(controls, 1, true, 0, nullptr) || Game_Match_PlayerControls_IsPressed(controls, 2, true, 0, nullptr);
}

// Clearing the timer with the step makes the next wait start from zero; without it a long wait
// would use up the following ones too.
void Advance(Controller* self) {
  self->sequenceStep += 1;
  self->restartTimer = 0.0f;
}

// The three draws are independent, so one player can come up more than once and fewer than three
// may jump.
void JumpThree(Controller* self, int32_t first, int32_t last) {
  for (int32_t k = 0; k < 3; ++k) Game_Match_PlayerCharacter_StartJump(PlayerAt(self, RangeInt(first, last + 1)), nullptr);
  PlayClip(self->crowdReactionClip);
}

void ShowBadge(OrvexEngine_GameObject_o* object, Game_Shell_Team_o* team) {
  // The badge is decoration: a missing object, team, badge or renderer leaves the picture as it
  // was and lets the sequence go on.
  if (object == nullptr || !Present(team) || !Present(team->badge)) return;
  Game_Match_MatchController_RunSequenceStep_ResolveUsages();
  auto* renderer = reinterpret_cast<OrvexEngine_Renderer_o*>(OrvexEngine_GameObject_GetComponent(
      object, orvex_engine::TypeOf(Game_Match_MatchController_RunSequenceStep_use_rendererClass), nullptr));
  if (renderer == nullptr) return;
  // The badge's texture on the renderer's own material (the sprite-to-material helper's work).
  OrvexEngine_Material_set_mainTexture(OrvexEngine_Renderer_get_material(renderer, nullptr),
                                       reinterpret_cast<OrvexEngine_Texture_o*>(OrvexEngine_Sprite_get_texture(team->badge, nullptr)), nullptr);
}

void FadePresentation(Controller* self, OrvexEngine_GameObject_o* object) {
  if (object == nullptr) return;
  Game_Match_MatchController_RunSequenceStep_ResolveUsages();
  auto* renderer = reinterpret_cast<OrvexEngine_Renderer_o*>(OrvexEngine_GameObject_GetComponent(
      object, orvex_engine::TypeOf(Game_Match_MatchController_RunSequenceStep_use_rendererClass), nullptr));
  auto* sprite = reinterpret_cast<OrvexEngine_SpriteRenderer_o*>(OrvexEngine_GameObject_GetComponent(
      object, orvex_engine::TypeOf(Game_Match_MatchController_RunSequenceStep_use_spriteRendererClass), nullptr));
  auto* behaviour = reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self);
  // The two lookups are separate, so an object can start either fade, both or neither.
  if (renderer != nullptr)
    OrvexEngine_MonoBehaviour_StartCoroutine_Auto(
        behaviour, Game_Match_MatchController_FadeOutMaterial(self, object, OrvexEngine_Renderer_get_material(renderer, nullptr), 0.0f, nullptr),
        nullptr);
  if (sprite != nullptr)
    OrvexEngine_MonoBehaviour_StartCoroutine_Auto(behaviour, Game_Match_MatchController_FadeOutSprite(self, sprite, 0.0f, nullptr), nullptr);
}

}  // namespace

void Game_Match_MatchController_Update(Controller* self, const MethodInfo*) {
  Game_Match_MatchController_Update_ResolveUsages();
  Checked(self);
  // The timers advance before any branch is taken, so they also count during the presentation and
  // while the paused flag is set.
  self->restartTimer += DeltaTime();
  self->timer2 += DeltaTime();
  self->timer3 += DeltaTime();
  self->timer4 += DeltaTime();
  if (DataOf(self)->MatchToggleA) {
    Checked(self->controls)->SchemeFlag = false;
    Game_Match_MatchController_ReadTouchInput(self, nullptr);
  }
  // This branch and the skill challenge both return before the paused flag is read and before a
  // replay frame is recorded.
  if (self->sequenceStep != 0) {
    Game_Match_MatchController_RunSequenceStep(self, nullptr);
    return;
  }
  if (self->isSkillChallenge) {
    Game_Match_MatchController_ShowChallengeMessage(self, nullptr);
    Game_Match_MatchController_UpdateCamera(self, nullptr);
    Game_Match_MatchController_UpdateSkillChallenge(self, nullptr);
    return;
  }
  Game_Match_MatchGlobals_StaticFields* globals = GlobalsOf(Game_Match_MatchController_Update_use_globalsClass);
  if (globals->paused) return;
  if (self->isTutorial)
    Game_Match_MatchController_UpdateTutorial(self, nullptr);
  else if (DataOf(self)->MatchLevel == 0 && !self->isShootOut)
    Game_Match_MatchController_ShowEasyHint(self, nullptr);
  // The steps work on the same controller, so a later one sees what an earlier one changed in this
  // frame. The replay is recorded after them and captures their results.
  Game_Match_MatchController_UpdateCamera(self, nullptr);
  Game_Match_MatchController_UpdateSetPieces(self, nullptr);
  Game_Match_MatchController_CheckGoal(self, nullptr);
  Game_Match_MatchController_UpdateControlSwitch(self, nullptr);
  Game_Match_MatchController_UpdatePenaltyKick(self, nullptr);
  Game_Match_MatchController_UpdatePlayers(self, nullptr);
  Game_Match_MatchController_UpdateClock(self, nullptr);
  Game_Match_MatchController_UpdateMatchPhase(self, nullptr);
  // Recording begins once timer4 has reached 1 and rests while time stands still, when it would
  // add frames without any progress.
  if (self->replayEnabled && TimeScale() != 0.0f && self->timer4 >= 1.0f) {
    self->replayFramePending = true;
    Game_Match_ReplaySystem_RecordFrame(Checked(globals->replaySystem), globals->elapsedTime, DeltaTime(), nullptr);
  }
  TraceMoment(self, kFrameOfPlayEnds, 0);
}

void Game_Match_MatchController_LateUpdate(Controller* self, const MethodInfo*) { Game_Match_MatchController_AdvanceReplayFrame(self, nullptr); }

void Game_Match_MatchController_FixedUpdate(Controller* self, const MethodInfo*) { Game_Match_MatchController_UpdateBallHold(self, nullptr); }

void Game_Match_MatchController_AdvanceReplayFrame(Controller* self, const MethodInfo*) {
  Game_Match_MatchController_AdvanceReplayFrame_ResolveUsages();
  if (!Checked(self)->replayFramePending || !self->replayEnabled) return;
  // Cleared before the recorder moves on, so one recorded frame advances the write position at
  // most once.
  self->replayFramePending = false;
  Game_Match_ReplaySystem_AdvanceWriteIndex(
      Checked(GlobalsOf(Game_Match_MatchController_AdvanceReplayFrame_use_globalsClass)->replaySystem), nullptr);
}

// Runs as many steps as are due in one call. Once the wait of step 2 is over, step 2 runs, step 3
// has no wait and runs as well, and step 4 finds the timer at 0 and returns until 1.5 seconds have
// passed. Without a skip the waits add up to 8.9 seconds.
void Game_Match_MatchController_RunSequenceStep(Controller* self, const MethodInfo*) {
  Checked(self);
  const int32_t count = self->playerCount;
  for (;;) {
    const int32_t step = self->sequenceStep;
    // Each entry is the wait before that step's action, not after it; entry 0 is a filler, so the
    // step number is the index.
    static constexpr float kWaits[13] = {0, 0, 1.8f, 0, 1.5f, 0.4f, 1.5f, 0, 1.5f, 0.4f, 1.7f, 0, 0.1f};
    if (step < 1 || step > 12) return;
    const bool waiting = kWaits[step] > 0 && self->restartTimer <= kWaits[step] && !(step == 12 && self->sequenceSkipped);
    if (waiting) {
      // A press before the sequence cannot skip it: the first second of step 2 forgets every button.
      if (step == 2 && self->restartTimer < 1.0f) Game_Match_PlayerControls_ClearButtons(Checked(self->controls), 0, true, nullptr);
      // A press leads to step 11, which has no wait, and the skipped flag cancels the wait of step
      // 12, so the rest of the sequence finishes within this same call.
      if (step >= 2 && step <= 10 && AnyPress(self)) {
        self->sequenceSkipped = true;
        self->sequenceStep = 11;
        self->restartTimer = 1.0f;
        for (int32_t i = 0; i < count; ++i) {
          Player* p = PlayerAt(self, i);
          p->position = p->homePosition;
          p->target = p->homePosition;
        }
        continue;
      }
      return;
    }
    switch (step) {
      case 1: {
        FrameBall(self, 0.0f, 1.0f, 1.0f);
        Game_Match_MatchController_LineUpForWalkOut(self, nullptr);
        for (int32_t i = 0; i < count; ++i) {
          Player* p = PlayerAt(self, i);
          // Both angles are set, so the players already face this way and have no turn left to
          // make.
          p->targetAngle = p->facingAngle = 90.0f;
          p->presenting = true;
        }
        ShowBadge(self->presentationA, DataOf(self)->FirstTeam);
        ShowBadge(self->presentationB, DataOf(self)->SecondTeam);
        break;
      }
      case 2:
        OrvexEngine_AudioSource_PlayClipAtPoint(nullptr, self->crowdCelebrationClip, V3{0, 0, 0}, 1.0f, nullptr);
        break;
      case 3:
        FrameBall(self, -10.0f, 0.8f, 0.75f);
        break;
      case 4:
        if (self->presentationEffect != nullptr) OrvexEngine_ParticleSystem_Play_Boolean(self->presentationEffect, true, nullptr);
        PlayClip(self->effectClip);
        break;
      case 5:
        JumpThree(self, 0, 9);
        break;
      case 6:
        break;
      case 7:
        FrameBall(self, 10.0f, 0.8f, 0.75f);
        break;
      case 8:
        if (self->presentationEffect != nullptr) {
          OrvexEngine_Transform_o* t = TransformOf(self->presentationEffect);
          // The effect of step 4 is used again on the opposite side: an x of -12 becomes 12, and
          // the angle about y drops by 10 degrees. The object keeps this new pose.
          V3 p = PositionOf(t);
          p.x = -p.x;
          OrvexEngine_Transform_set_position(t, p, nullptr);
          V3 angles = OrvexEngine_Transform_get_eulerAngles(t, nullptr);
          angles.y -= 10.0f;
          OrvexEngine_Transform_set_eulerAngles(t, angles, nullptr);
          OrvexEngine_ParticleSystem_Play_Boolean(self->presentationEffect, true, nullptr);
        }
        PlayClip(self->effectClip);
        break;
      case 9:
        JumpThree(self, 11, 21);
        break;
      case 10:
        // Sets step 11 through the advance below.
        break;
      case 11:
        FrameBall(self, 0.0f, 1.0f, 1.0f);
        FadePresentation(self, self->presentationA);
        FadePresentation(self, self->presentationB);
        for (int32_t i = 0; i < count; ++i) {
          PlayerAt(self, i)->presenting = false;
          PlayerAt(self, i)->walkFlag = false;
        }
        break;
      case 12:
        // This case has to return and not break: Advance would raise the 0 to 1 and start the
        // presentation again.
        self->sequenceStep = 0;
        self->restartTimer = 0.0f;
        Game_Match_MatchController_ResetForKickOff(self, nullptr);
        // After a skip the players are placed on their targets at once; otherwise their positions
        // are left as the reset made them.
        if (self->sequenceSkipped)
          for (int32_t i = 0; i < count; ++i) PlayerAt(self, i)->position = PlayerAt(self, i)->target;
        return;
    }
    Advance(self);
  }
}

// Gives at most one hint per call and moves tutorialStep forward from 0 to 4. Hints 1 and 2 also
// need time to be running, so stopped time holds them back. The last hint depends on the ball
// alone: it comes when a player of side 2 holds it.
void Game_Match_MatchController_UpdateTutorial(Controller* self, const MethodInfo*) {
  Checked(self);
  if (self->restartTimer > 0.5f) {
    if (self->tutorialStep == 0) {
      self->tutorialStep = 1;
      Game_Shell_MatchHud_ShowHint(Checked(self->overlay), 0, nullptr);
      return;
    }
    if (self->tutorialStep == 1 && TimeScale() != 0.0f) {
      self->tutorialStep = 2;
      Game_Shell_MatchHud_ShowHint(Checked(self->overlay), 1, nullptr);
      return;
    }
  }
  if (self->restartTimer > 0.5f && TimeScale() != 0.0f && self->tutorialStep == 2) {
    self->tutorialStep = 3;
    Game_Shell_MatchHud_ShowHint(Checked(self->overlay), 2, nullptr);
    return;
  }
  if (self->ballHolder != -1 && SideOf(self->ballHolder) == 2 && self->tutorialStep == 3) {
    self->tutorialStep = 4;
    Game_Shell_MatchHud_ShowHint(Checked(self->overlay), 3, nullptr);
  }
}

void Game_Match_MatchController_ShowEasyHint(Controller* self, const MethodInfo*) {
  // The flag limits the hint to one showing per controller, although Update calls this in each
  // frame of play on level 0.
  if (Checked(self)->restartTimer <= 0.5f || self->easyHintShown) return;
  self->easyHintShown = true;
  Game_Shell_MatchHud_ShowHint(Checked(self->overlay), kEasyHint, nullptr);
}
