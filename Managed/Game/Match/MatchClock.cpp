// Goals and the ball leaving play, the match clock with its periods, stoppage time and the shoot-out's
// decision, the match's end with its records, and the whistles.
#include <cmath>

#include "../Shell/ShellSupport.h"
#include "Game.h"
#include "MatchSteps.h"
#include "OrvexEngine.h"

using namespace game_match;

namespace {

// The digit at the end of each name is the side awarded the restart, not the side that put the
// ball out.
constexpr int32_t kGoalKick1 = 1, kGoalKick2 = 2, kCorner1 = 10, kCorner2 = 11, kThrowIn1 = 20, kThrowIn2 = 21;

// Resolves the usages itself because UpdateMatchPhase also calls it, possibly in a match where
// CheckGoal never reached its own resolve.
TravikString* Achievement(const char* name) {
  Game_Match_MatchController_CheckGoal_ResolveUsages();
  TravikClass* controllerClass = Game_Match_MatchController_CheckGoal_use_controllerClass;
  return ConstantText(controllerClass, name);
}

// Achievements and the tournament's records are the single local player's own matches.
bool CountsForPlayer(Controller* self) {
  // One of these flags is enough to rule the match out. The skill challenge is not among them, so
  // CheckGoal tests that separately.
  return !DataOf(self)->ComputerOnly && !self->isTutorial && !self->isShootOut && !self->isRanked && !self->severalLocalPlayers;
}

// Any nonzero breakCounter marks a break, and UpdateMatchPhase counts it up from this 1. The
// restart timer begins again because the length of the break is measured on it. Pending set pieces
// are dropped so that none carries over into the next period.
void EndBreakStates(Controller* self) {
  self->breakCounter = 1;
  self->restartTimer = 0.0f;
  self->kickOffTeam = self->goalKickTeam = self->cornerKind = self->throwInKind = self->penaltyAwarded = self->penaltyTeam = 0;
}

// A draw that succeeds `percent` times in a hundred.
bool Chance(int32_t percent) { return RangeInt(0, 100) < percent; }

}  // namespace

// Kind 0 plays the first clip, kind 1 a drawn one and kind 2 the final whistle. Other kinds are
// silent and leave no trace.
void Game_Match_MatchController_PlayWhistle(Controller* self, int32_t kind, const MethodInfo*) {
  Checked(self);
  if (kind >= 0 && kind <= 2) TraceMoment(self, kWhistleBlown, kind);
  if (kind == 0) {
    PlayClip(At<OrvexEngine_AudioClip_o*>(self->whistleClips, 0));
  } else if (kind == 1) {
    TravikArray* clips = Checked(self->whistleClips);
    // The draw happens whatever the clip count; with fewer than three clips only the first can play.
    if (Chance(90) && clips->length >= 3)
      PlayClip(At<OrvexEngine_AudioClip_o*>(clips, RangeInt(1, static_cast<int32_t>(clips->length) - 1)));
    else
      PlayClip(At<OrvexEngine_AudioClip_o*>(clips, 0));
  } else if (kind == 2) {
    PlayClip(self->finalWhistleClip);
  }
}

// Turns the ball's position into a goalSide or a restartKind, at most once per stoppage, then
// books the goal and plays the sounds. UpdateClock reads both fields, to slow the clock and to
// judge a shoot-out kick.
void Game_Match_MatchController_CheckGoal(Controller* self, const MethodInfo*) {
  Checked(self);
  Game_Match_Ball_o* ball = Checked(self->ball);
  // Once a goal, a restart, a break or a throw-in is pending the ball is not judged again. Without
  // this, a ball lying in the net would add a goal on every call.
  const bool settled = self->goalSide != 0 || self->restartKind != 0 || self->breakCounter != 0 || self->throwInKind != 0;
  if (!settled) {
    // Minus one means nobody. The current kicker takes over as last toucher, and when neither is
    // known player 0 is used, so that SideOf below gets a real index.
    if (self->lastKicker != -1)
      self->lastToucher = self->lastKicker;
    else if (self->lastToucher == -1)
      self->lastToucher = 0;
    const V3 b = BallPosition(self);
    const int32_t toucherSide = SideOf(self->lastToucher);
    // The goal line is crossed along x. The comparison is strict, so a ball exactly on the line is
    // still in play.
    if (std::fabs(b.x) > kGoalLine) {
      // A goal needs the ball between line and net, between the posts and no higher than the bar;
      // past the line but outside that box it is a corner or a goal kick.
      if (std::fabs(b.x) <= kGoalBack && std::fabs(b.z) <= kGoalHalfWidth && b.y <= kGoalHeight) {
        // In a shoot-out the end of the pitch says nothing about the scorer, so the goal goes to
        // penaltyTeam.
        if (self->shootOutCount != 0)
          self->goalSide = self->penaltyTeam;
        else
          self->goalSide = (self->sideSign == -1 && b.x > 0) || (self->sideSign == 1 && b.x < 0) ? 1 : 2;
        // Also restarts the chant cues at the end of UpdateClock, which run on this timer.
        self->timer2 = 0.0f;
      } else if (self->shootOutCount == 0) {
        // The goal side 1 attacks lies at -sideSign.
        const bool sideOneAttacks = (b.x > 0) == (self->sideSign == -1);
        // With sideSign at -1, side 1 attacks the end where x is positive. There a last touch by
        // side 1 gives side 2 a goal kick, and a last touch by side 2 gives side 1 a corner.
        if (sideOneAttacks)
          self->restartKind = toucherSide == 1 ? kGoalKick2 : kCorner1;
        else
          self->restartKind = toucherSide == 2 ? kGoalKick1 : kCorner2;
        if (self->restartKind == kCorner1 || self->restartKind == kCorner2) Game_Match_MatchController_PlayWhistle(self, 0, nullptr);
      }
    }
    // Tested after the goal line, so a ball beyond both lines ends as a throw-in, given to the
    // side that did not touch it last.
    if ((b.z > kTouchLine || b.z < -kTouchLine) && self->shootOutCount == 0) self->restartKind = toucherSide == 2 ? kThrowIn1 : kThrowIn2;
    // Five-a-side has no restarts for a ball out of play, so only a goal gets past the next test.
    if (self->isFiveASide) self->restartKind = 0;
    if (self->goalSide != 0 || self->restartKind != 0) {
      self->restartTimer = 0.0f;
      // Where the ball went out, dropped to ground level.
      self->restartSpot = V3{b.x, 0.0f, b.z};
      for (int32_t i = 0; i < self->playerCount; ++i) PlayerAt(self, i)->walkFlag = true;
      if (self->goalSide != 0) {
        // While a penalty is being taken the goal is credited to penaltyTeam, even if goalSide
        // names the other side.
        const int32_t side = self->penaltyTeam != 0 ? self->penaltyTeam : self->goalSide;
        Score(self, side) += 1;
        // One achievement at most is noted per goal, and the penalty is tested first: a third goal
        // scored from a penalty notes the penalty and not the third goal. It is only stored here,
        // not reported.
        if (CountsForPlayer(self) && !self->isSkillChallenge && side == 1) {
          const int32_t goals = Score(self, 1);
          if (self->penaltyTeam == 1)
            self->pendingAchievement = Achievement("AchievementPenalty");
          else if (goals == 1)
            self->pendingAchievement = Achievement("AchievementGoal1");
          else if (goals == 3)
            self->pendingAchievement = Achievement("AchievementGoal3");
          else if (goals == 5)
            self->pendingAchievement = Achievement("AchievementGoal5");
        }
        // Ranked goals go into two parallel pairs of counters and are saved at once, so they
        // survive a match that is not played to its end.
        if (self->isRanked) {
          Game_Shell_TeamRecord_o* record = Checked(DataOf(self)->PlayerTeamRecord);
          if (side == 1) {
            Game_Shell_TeamRecord_SetScoredA(record, Game_Shell_TeamRecord_GetScoredA(record, nullptr) + 1, nullptr);
            Game_Shell_TeamRecord_SetScoredB(record, Game_Shell_TeamRecord_GetScoredB(record, nullptr) + 1, nullptr);
          } else {
            Game_Shell_TeamRecord_SetConcededA(record, Game_Shell_TeamRecord_GetConcededA(record, nullptr) + 1, nullptr);
            Game_Shell_TeamRecord_SetConcededB(record, Game_Shell_TeamRecord_GetConcededB(record, nullptr) + 1, nullptr);
          }
          // A ranked match doesn't count for CountsForPlayer and so never went through Achievement
          // above; the save needs the usages resolved here.
          Game_Match_MatchController_CheckGoal_ResolveUsages();
          Game_Shell_SaveManager_Save(Checked(reinterpret_cast<Game_Shell_SaveManager_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(
                                          nullptr, Game_Match_MatchController_CheckGoal_use_saveInstance))),
                                      nullptr);
        }
        if (self->isFiveASide) {
          PlayClip(self->fiveASideClip);
        } else if (!self->isTutorial) {
          PlayClip(self->crowdReactionClip);
          // The crowd source sounds one second after the goal, and the replay system, if there is
          // one, is handed the same clip.
          if (!self->isShootOut && self->shootOutCount == 0 && Present(self->crowdSource)) {
            OrvexEngine_AudioSource_PlayDelayed(self->crowdSource, 1.0f, nullptr);
            Game_Match_MatchGlobals_StaticFields* globals = GlobalsOf(Game_Match_MatchController_CheckGoal_use_globalsClass);
            if (Present(globals->replaySystem))
              Game_Match_ReplaySystem_RecordSound(globals->replaySystem, OrvexEngine_AudioSource_get_clip(self->crowdSource, nullptr), 1.0f, nullptr);
          }
        }
      }
      // Corners are left out here; they have already had their whistle.
      if ((self->restartKind == kGoalKick1 || self->restartKind == kGoalKick2) && !self->isTutorial && !self->isFiveASide)
        PlayClip(self->nearMissClip);
    }
  }
  // A touch of the frame in open play.
  if (ball->frameHit && !Game_Match_MatchController_IsSetPieceActive(self, nullptr) && self->restartKind == 0 && self->goalSide == 0) {
    // Cleared at once so one touch of the frame sounds once.
    ball->frameHit = false;
    if (!self->isTutorial && !self->isFiveASide) PlayClip(self->nearMissClip);
    // The kicker must be copied before it is wiped on the next line: a ball that goes out off the
    // frame is awarded by the last toucher.
    if (self->lastKicker != -1) self->lastToucher = self->lastKicker;
    self->receiver = self->ballHolder = self->lastKicker = -1;
  }
}

// Advances elapsedTime, then tests it against the end of the current period, then judges the
// shoot-out, then cues the chants. When a match is over it only sets matchPhase to 1;
// UpdateMatchPhase does the bookkeeping.
void Game_Match_MatchController_UpdateClock(Controller* self, const MethodInfo*) {
  Game_Match_MatchController_UpdateClock_ResolveUsages();
  Checked(self);
  TraceMoment(self, kClockStepStarts, 0);
  Game_Match_MatchGlobals_StaticFields* globals = GlobalsOf(Game_Match_MatchController_UpdateClock_use_globalsClass);
  const bool started = self->kickOffTaken >= 1;
  const bool breaking = self->breakCounter != 0;
  // Counts calls, not seconds, in the slot of the last kicker's side, so a pass still travelling
  // counts for the side that played it. UpdateMatchPhase turns the two counts into a share.
  if (self->lastKicker != -1 && started && !breaking) At<int32_t>(self->possession, SideOf(self->lastKicker)) += 1;
  if (started && !breaking && !self->isTutorial && self->shootOutCount == 0 && TimeScale() != 0.0f) {
    const float factor = Game_Match_MatchController_GetFrameFactor(nullptr, nullptr);
    // While play is stopped the clock moves at the plain frame factor instead of at clockRate.
    // Only open play feeds the frame samples behind the performance event.
    if (Game_Match_MatchController_IsSetPieceActive(self, nullptr) || self->restartKind != 0 || self->goalSide != 0) {
      globals->elapsedTime += factor;
    } else {
      globals->elapsedTime += self->clockRate * factor;
      self->frameTimeSum += DeltaTime();
      self->frameCount += 1;
    }
  }
  if (self->period == 1 && self->breakCounter == 0) {
    // The test passes twice. At 45 minutes stoppageMinutes is still 0, which means not drawn yet,
    // so 1 to 4 minutes are drawn. At 45 plus that number the half ends. A draw of 0.5 gives
    // 2.995, cut to 2, so the half ends at 47.
    if (globals->elapsedTime >= (45.0f + self->stoppageMinutes) * kUnitsPerMinute) {
      if (self->stoppageMinutes == 0) {
        self->stoppageMinutes = static_cast<int32_t>(1.0f + Range(0.0f, 1.0f) * 3.99f);
      } else {
        EndBreakStates(self);
        // The last step may have overshot, so the clock is set back to the exact end.
        globals->elapsedTime = (45.0f + self->stoppageMinutes) * kUnitsPerMinute;
        Game_Match_MatchController_PlayWhistle(self, 0, nullptr);
      }
    }
  } else if (self->period >= 2 && self->period <= 4 && self->breakCounter == 0) {
    // Periods 2 to 4 share the same two-step ending; only the mark and the range of stoppage time
    // differ.
    const float end = kEndMarks[self->period];
    if (globals->elapsedTime >= (end + self->stoppageMinutes) * kUnitsPerMinute) {
      if (self->stoppageMinutes == 0) {
        // Period 2 gets 2 to 5 minutes, periods 3 and 4 get 1 or 2. The draw can never be 0, which
        // would be taken for not drawn and repeat it.
        self->stoppageMinutes =
            self->period == 2 ? static_cast<int32_t>(2.0f + Range(0.0f, 1.0f) * 3.99f) : static_cast<int32_t>(1.0f + Range(0.0f, 1.0f) * 1.99f);
      } else {
        EndBreakStates(self);
        self->timer2 = 0.0f;
        globals->elapsedTime = (end + self->stoppageMinutes) * kUnitsPerMinute;
        const bool level = Score(self, 1) == Score(self, 2);
        // A match that needs a winner goes on after period 3 whatever the score, and after periods
        // 2 and 4 only when level. At 2-1 after period 4 the else branch ends it.
        if (self->mustHaveWinner && (self->period == 3 || level)) {
          Game_Match_MatchController_PlayWhistle(self, 0, nullptr);
        } else {
          Game_Match_MatchController_PlayWhistle(self, 2, nullptr);
          self->matchPhase = 1;
        }
      }
    }
  }
  // Runs only once a kick has its outcome, a goal or a ball out of play.
  if (self->period >= 5 && (self->goalSide != 0 || self->restartKind != 0)) {
    const int32_t k = self->shootOutCount;
    const int32_t a = Score(self, 1), b = Score(self, 2);
    bool decided = false;
    // Tests whether one side leads by more than the other can still score from five kicks each.
    // With k at 7, side 1 has taken 4 and side 2 has taken 3; at 3-0 side 2 can add only 2, so it
    // is over. The integer halves give the odd kick to side 1. From 10 on, only even counts
    // decide, so both sides have had equally many.
    if (k >= 6 && k <= 9)
      decided = a > b + 5 - k / 2 || b > a + 5 - (k + 1) / 2;
    else if (k >= 10)
      decided = k % 2 == 0;
    if (decided && a != b) {
      Game_Match_MatchController_PlayWhistle(self, 2, nullptr);
      // A shootOutCount of zero switches CheckGoal back to its ordinary rules.
      self->penaltyPhase = self->shootOutCount = self->penaltyTeam = 0;
      self->breakCounter = 1;
      self->matchPhase = 1;
      self->restartTimer = self->timer2 = 0.0f;
    }
    // Otherwise a frame hit during this kick would be picked up by CheckGoal once the next one is
    // in play.
    Checked(self->ball)->frameHit = false;
  }
  if (self->breakCounter == 0 && !self->isTutorial) {
    // Adding one second carries the timer out of the window, so each chant plays once per round:
    // 5.2 becomes 6.2. Past 30 the timer restarts and the round repeats.
    if (self->timer2 > 5.0f && self->timer2 < 6.0f) {
      PlayClip(self->chantClipA);
      self->timer2 += 1.0f;
    } else if (self->timer2 > 20.0f && self->timer2 < 21.0f) {
      PlayClip(self->chantClipB);
      self->timer2 += 1.0f;
    } else if (self->timer2 > 30.0f) {
      self->timer2 = 0.0f;
    }
  }
}

// Steps matchPhase from 1, set by UpdateClock, to 2 once the results are booked and to 3 once the
// display has been told. Breaks between periods keep phase 0 and end in a restart instead.
void Game_Match_MatchController_UpdateMatchPhase(Controller* self, const MethodInfo*) {
  Game_Match_MatchController_UpdateMatchPhase_ResolveUsages();
  Checked(self);
  Game_Shell_GameData_o* data = DataOf(self);
  if (self->matchPhase == 1) {
    // Moved on first, so the records and the event below are written once per match.
    self->matchPhase = 2;
    const int32_t a = Score(self, 1), b = Score(self, 2);
    self->winner = a > b ? 1 : (b > a ? 2 : 0);
    if (self->winner == 1 && CountsForPlayer(self))
      Game_Shell_TournamentManager_RecordMatchScore(nullptr, data->FirstTeam, data->SecondTeam, a - b, data->MatchLevel, nullptr);
    // A win for side 1 is recorded as 3; a draw and a defeat are both recorded as 2.
    if ((self->isOrdinary || self->isFiveASide || self->isShootOut) && !self->severalLocalPlayers)
      Game_Shell_TournamentManager_RecordBestResults(nullptr, data->CurrentCompetition, data->FirstTeam, self->winner == 1 ? 3 : 2, nullptr);
    if (CountsForPlayer(self)) {
      const int32_t p1 = At<int32_t>(self->possession, 1), p2 = At<int32_t>(self->possession, 2);
      // The added half rounds, so 139 of 200 counts, or 69.5 percent, reaches the 70 needed. With
      // no possession counted at all the share is 0 and nothing is divided by zero.
      const float share = p1 + p2 > 0 ? static_cast<float>(p1) * 100.0f / static_cast<float>(p1 + p2) + 0.5f : 0.0f;
      if (share >= 70.0f) Game_Shell_GameCenterFacade_ReportAchievementComplete(nullptr, Achievement("AchievementPossession"), nullptr);
    }
    if (self->isCupMatch)
      Game_Shell_TournamentManager_BuildBracket(nullptr, Checked(data->CurrentCompetition)->CurrentCup, data->FirstTeam, data->SecondTeam, self->winner,
                                                a, b, nullptr);
    // A match without a single open-play frame has no average and sends no event.
    if (self->frameCount != 0) {
      // Average frames per second, cut down to a multiple of five: 588 frames in 10 seconds give
      // 58.8, then 58, then 55.
      const int32_t fps = static_cast<int32_t>(1.0f / (self->frameTimeSum / static_cast<float>(self->frameCount))) / 5 * 5;
      auto* parameters = reinterpret_cast<game_shell::Map*>(travik_object_new(Game_Match_MatchController_UpdateMatchPhase_use_dictionaryClass));
      System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(parameters, nullptr);
      // Serves twice, as the event's name and as the key of the quality level entry.
      TravikString* name = Game_Match_MatchController_UpdateMatchPhase_use_performanceEvent;
      System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(
          parameters, reinterpret_cast<TravikObject*>(Game_Match_MatchController_UpdateMatchPhase_use_fpsKey),
          reinterpret_cast<TravikObject*>(game_shell::Join(game_shell::Text(std::to_string(fps)), Game_Match_MatchController_UpdateMatchPhase_use_fpsSuffix)),
          nullptr);
      System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(
          parameters, reinterpret_cast<TravikObject*>(name),
          reinterpret_cast<TravikObject*>(game_shell::Join(Game_Match_MatchController_UpdateMatchPhase_use_qualityPrefix,
                                                           game_shell::Text(std::to_string(Game_Shell_QualityManager_GetQualityLevel(nullptr, nullptr))))),
          nullptr);
      auto* analytics = reinterpret_cast<Game_Shell_AnalyticsManager_o*>(
          Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Match_MatchController_UpdateMatchPhase_use_analyticsInstance));
      Game_Shell_AnalyticsManager_TrackEvent(Checked(analytics), name,
                                             reinterpret_cast<System_Collections_Generic_Dictionary_2_System_String_System_Object_o*>(parameters), nullptr);
    }
  }
  // The end display waits until the restart timer, zeroed when the match was decided, has passed
  // 2.
  if (self->matchPhase == 2 && self->restartTimer > 2.0f) {
    self->matchPhase = 3;
    Game_Shell_MatchHud_OnMatchEnded(Checked(self->overlay), nullptr);
  }
  if (self->breakCounter != 0) {
    // Counts calls, not seconds; the staggered walk-off below is timed on it.
    self->breakCounter += 1;
    if (self->timer2 > 3.0f) {
      self->timer2 = 0.0f;
      PlayClip(self->isFiveASide ? self->fiveASideClip : self->crowdCelebrationClip);
    }
  }
  // Phase 0 means the match is not over, so this break leads to another period or the shoot-out.
  if (self->period >= 1 && self->breakCounter != 0 && self->matchPhase == 0) {
    const bool pressed = Game_Match_PlayerControls_IsPressed(Checked(self->controls), 1, true, 0, nullptr) ||
                         Game_Match_PlayerControls_IsPressed(self->controls, 2, true, 0, nullptr);
    // A press is accepted only after 1 second, so one made as the whistle goes does not skip the
    // break; with no press it ends after 10.
    if (self->restartTimer > 10.0f || (self->restartTimer > 1.0f && pressed)) {
      Game_Match_MatchController_SetupTeams(self, nullptr);
      // Beyond period 4 comes the shoot-out. Setting shootOutCount to 1 switches CheckGoal to
      // shoot-out scoring and stops the running of the clock.
      if (self->period > 4) {
        Game_Match_MatchController_SetupPenalty(self, nullptr);
        Game_Shell_MatchHud_SetScoreboardVisible(Checked(self->overlay), true, nullptr);
        self->shootOutCount = 1;
      } else {
        Game_Match_MatchController_ResetForKickOff(self, nullptr);
      }
      // UpdateClock holds time and possession until this is at least 1 again.
      self->kickOffTaken = 0;
      self->breakCounter = 0;
      if (self->period == 2 && self->mustHaveWinner) {
        auto* app = reinterpret_cast<Game_Shell_AppManager_o*>(
            Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Match_MatchController_UpdateMatchPhase_use_appGet));
        Game_Shell_AppManager_SetCurrentScreen(Checked(app), Game_Match_MatchController_UpdateMatchPhase_use_periodScreen, nullptr);
      }
    }
  }
  // Asked again because the block above may just have ended the break, and then the players must
  // keep their new positions.
  if (self->breakCounter != 0) {
    for (int32_t i = 0; i < self->playerCount; ++i) {
      Player* p = PlayerAt(self, i);
      if (!p->active) continue;
      p->pressingTime = 0.0f;
      // After period 1 everybody walks off; later the players of the winning side stay and
      // celebrate. With winner at 0 nobody is singled out.
      if (self->period == 1 || p->team != self->winner) {
        p->walkFlag = true;
        const int32_t role = Game_Match_PlayerCharacter_get_Role(p, nullptr);
        // Spreads the departures by index and role: index 4 with role 3 sets off once the counter
        // passes 85.
        if (self->breakCounter > (i + role) * 10 + 15) {
          // The index spaces the targets so that players don't crowd one spot. On the full pitch
          // the walk has two legs: first toward x 0 at about z -27.5, then, once within 5 of x 0,
          // on to z -50 and beyond.
          if (self->isFiveASide)
            p->target = V3{i * 5 * 0.18f - 9.1f, 0.0f, -11.7f};
          else if (std::fabs(p->position.x) < 5.0f)
            p->target = V3{0.0f, 0.0f, -50.0f - i * 1.25f};
          else
            p->target = V3{0.0f, 0.0f, -27.5f - i * 1.25f};
        }
      } else {
        p->walkFlag = false;
        if (p->blinkTimer > 1.0f) {
          p->blinkTimer = 0.0f;
          // A fixed place for each index, within 3.75 units of z -5 on both axes; index 0 gets
          // exactly x 0, z -5.
          p->target = V3{std::sin(static_cast<float>(i)) * 3.75f, 0.0f, std::sin(i * 1.2f) * 3.75f - 5.0f};
        }
        // Drawn on each call, so a player starts a celebration about once in 29 calls.
        if (Range(0.0f, 1.0f) < 0.035f) Game_Match_PlayerCharacter_Celebrate(p, 0, nullptr);
      }
    }
  }
}
