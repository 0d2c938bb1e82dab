// The in-match overlay: team names and colours, the scores and the clock, the rank badge, the replay
// button, the pause and replay toggles, the end-of-match flow, the once-per-match hints and the message
// boxes with their slowed and ramped time, and the shoot-out's goal markers; with the two panel
// operations and the control-scheme loading it relies on.
#include <cstdio>

#include "../Match/MatchSteps.h"
#include "Game.h"
#include "OrvexEngine.h"
#include "OrvexEngine.UI.h"
#include "ShellSupport.h"

using namespace game_match;

namespace {

using Hud = Game_Shell_MatchHud_o;
using MessageSteps = Game_Shell_MatchHud_MessageRoutine_o;
using ResumeSteps = Game_Shell_MatchHud_ResumeRoutine_o;

constexpr int32_t kHints = 5;
constexpr int32_t kMarkers = 6;
constexpr int32_t kRoutineRunning = 0, kRoutineWaiting = 1, kRoutineFinished = -1;

Hud* Own(Hud* self) { return Checked(self); }

OrvexEngine_GameObject_o* HudObjectOf(void* component) { return OrvexEngine_Component_get_gameObject(AsComponent(Checked(component)), nullptr); }
void SetActive(void* component, bool active) { OrvexEngine_GameObject_SetActive(HudObjectOf(component), active, nullptr); }

Game_Shell_GameData_o* Data(const MethodInfo* instance) {
  return Checked(reinterpret_cast<Game_Shell_GameData_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, instance)));
}

Game_Shell_UiPanel_o* CurrentPanel(Hud* self) {
  Game_Shell_PanelManager_o* panels = Checked(self->Panels);
  return Present(panels->Current) ? panels->Current : nullptr;
}

bool IsOverlayPanel(Hud* self, Game_Shell_UiPanel_o* panel) {
  return panel != nullptr && (panel == reinterpret_cast<Game_Shell_UiPanel_o*>(self->PausePanel) ||
                              panel == reinterpret_cast<Game_Shell_UiPanel_o*>(self->ReplayPanel) ||
                              panel == reinterpret_cast<Game_Shell_UiPanel_o*>(self->CupResultPanel) || panel == self->ResultPanel);
}

void SetText(OrvexEngine_UI_Text_o* text, TravikString* value) {
  if (text != nullptr) OrvexEngine_UI_Text_set_text(text, value, nullptr);
}

OrvexEngine_UI_Text_o* TextNamed(TravikString* name, TravikClass* textClass) {
  OrvexEngine_GameObject_o* object = OrvexEngine_GameObject_Find(nullptr, name, nullptr);
  return reinterpret_cast<OrvexEngine_UI_Text_o*>(OrvexEngine_GameObject_GetComponent(Checked(object), orvex_engine::TypeOf(textClass), nullptr));
}

TravikString* Replaced(TravikString* text, TravikString* from, TravikString* to) {
  return TextReplaceUnit(text, from, to);
}

void Click(const MethodInfo* audioInstance) {
  auto* audio = reinterpret_cast<Game_Shell_GameAudio_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, audioInstance));
  Game_Shell_GameAudio_PlayClick(Checked(audio), false, nullptr);
}

void ReportScreen(const MethodInfo* appInstance, TravikString* name) {
  auto* app = reinterpret_cast<Game_Shell_AppManager_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, appInstance));
  Game_Shell_AppManager_SetCurrentScreen(Checked(app), name, nullptr);
}

// The clock's text: minutes and seconds, with the stoppage minutes when drawn. A fixed buffer: the
// clock is written every frame.
TravikString* ClockText(int32_t minutes, int32_t seconds, int32_t stoppage) {
  char text[32];
  if (stoppage != 0)
    std::snprintf(text, sizeof(text), "%d:%02d +%d", minutes, seconds, stoppage);
  else
    std::snprintf(text, sizeof(text), "%d:%02d", minutes, seconds);
  return travik_string_new(text);
}

}  // namespace

void Game_Shell_MatchHud_Start(Hud* self, const MethodInfo*) {
  Game_Shell_MatchHud_Start_ResolveUsages();
  Own(self);
#define USE(name) Game_Shell_MatchHud_Start_use_##name
  OrvexEngine_GameObject_o* controller = Checked(OrvexEngine_GameObject_Find(nullptr, USE(controllerName), nullptr));
  self->Match = reinterpret_cast<Game_Match_MatchController_o*>(
      OrvexEngine_GameObject_GetComponent(controller, orvex_engine::TypeOf(USE(controllerClass)), nullptr));
  self->Panels = Game_Shell_PanelManager_FindInstance(nullptr, nullptr);
  Game_Shell_GameData_o* data = Data(USE(dataInstance));
  TravikString* names[2] = {Checked(data->FirstTeam)->displayName, Checked(data->SecondTeam)->displayName};
  TravikString* labels[2] = {USE(firstTeamLabel), USE(secondTeamLabel)};
  OrvexEngine_UI_Text_o* nameTexts[2];
  for (int32_t k = 0; k < 2; ++k) {
    nameTexts[k] = TextNamed(labels[k], USE(textClass));
    SetText(nameTexts[k], Replaced(Replaced(names[k] != nullptr ? names[k] : travik_string_new(""), USE(space), USE(lineBreak)), USE(underscore),
                                   USE(space)));
  }
  if (self->TeamColour1 != nullptr)
    OrvexEngine_UI_Graphic_set_color(self->TeamColour1, Game_Shell_GameData_GetKitColour(data, 0, nullptr), nullptr);
  if (self->TeamColour2 != nullptr)
    OrvexEngine_UI_Graphic_set_color(self->TeamColour2, Game_Shell_GameData_GetKitColour(data, 1, nullptr), nullptr);
  self->ScoreTexts = travik_array_new(USE(textClass), 2);
  for (int32_t n = 1; n <= 2; ++n)
    Elements<OrvexEngine_UI_Text_o*>(self->ScoreTexts)[n - 1] =
        TextNamed(game_shell::Join(USE(scorePrefix), game_shell::Text(std::to_string(n)), USE(scoreSuffix)), USE(textClass));
  self->ClockText = TextNamed(USE(clockName), USE(textClass));
  self->ShownScore1 = self->ShownScore2 = self->ShownClock = -1;
  Game_Match_PlayerControls_LoadControlScheme(Checked(Checked(self->Match)->controls), nullptr);
  if (self->ControllerIcon != nullptr) SetActive(self->ControllerIcon, false);
  for (uint32_t i = 0; self->RankBadges != nullptr && i < self->RankBadges->length; ++i) {
    auto* badge = Elements<OrvexEngine_Component_o*>(self->RankBadges)[i];
    if (badge != nullptr) SetActive(badge, false);
  }
  if (self->StartHidden != nullptr) SetActive(self->StartHidden, false);
  Game_Shell_Competition_o* competition = Checked(data->CurrentCompetition);
  if (competition->Ranked) {
    Game_Shell_TeamRecord_o* record = Checked(data->PlayerTeamRecord);
    const int32_t i = record->recordId;
    SetActive(At<OrvexEngine_Component_o*>(self->RankBadges, i), true);
    SetText(At<OrvexEngine_UI_Text_o*>(self->TeamNameTexts, i), Game_Shell_TeamRecord_GetName(record, nullptr));
    SetText(At<OrvexEngine_UI_Text_o*>(self->RankTexts, i), travik_string_new(""));
  }
  if (competition->Kind == 6) {
    SetText(nameTexts[0], USE(challengeFirst));
    SetText(nameTexts[1], USE(challengeSecond));
    self->ScoreAnchor = Checked(OrvexEngine_GameObject_Find(nullptr, USE(anchorName), nullptr));
    OrvexEngine_GameObject_SetActive(self->ScoreAnchor, false, nullptr);
    OrvexEngine_UI_Text_o* first = At<OrvexEngine_UI_Text_o*>(self->ScoreTexts, 0);
    OrvexEngine_Transform_set_position(TransformOf(first), PositionOf(OrvexEngine_GameObject_get_transform(self->ScoreAnchor, nullptr)), nullptr);
    OrvexEngine_UI_Text_set_alignment(first, 4, nullptr);
    SetActive(At<OrvexEngine_UI_Text_o*>(self->ScoreTexts, 1), false);
  }
#undef USE
}

void Game_Shell_MatchHud_Update(Hud* self, const MethodInfo*) {
  Game_Shell_MatchHud_Update_ResolveUsages();
#define USE(name) Game_Shell_MatchHud_Update_use_##name
  Own(self);
  Game_Match_MatchGlobals_StaticFields* globals = GlobalsOf(USE(globalsClass));
  if (globals->paused) return;
  Game_Shell_GameData_o* data = Data(USE(dataInstance));
  Game_Shell_Competition_o* competition = Checked(data->CurrentCompetition);
  Controller* match = Checked(self->Match);
  if (self->ReplayButton != nullptr) {
    const bool shown = competition->ReplayEnabled && Game_Match_ReplaySystem_GetNewestFrameIndex(Checked(globals->replaySystem), nullptr) > 60;
    OrvexEngine_GameObject_o* button = HudObjectOf(self->ReplayButton);
    if (OrvexEngine_GameObject_get_activeSelf(button, nullptr) != shown) OrvexEngine_GameObject_SetActive(button, shown, nullptr);
  }
  if (match->goalSide != 0 && competition->Ranked) {
    Game_Shell_TeamRecord_o* record = Checked(data->PlayerTeamRecord);
    const int32_t rank = Game_Shell_GameData_GetTeamRankA(data, record, nullptr);
    TravikString* const texts[4] = {USE(rank1), USE(rank2), USE(rank3), USE(rank4)};
    SetText(At<OrvexEngine_UI_Text_o*>(self->RankTexts, record->recordId), rank >= 1 && rank <= 4 ? texts[rank - 1] : USE(empty));
  }
  // The texts change only when their values do: no new string per frame.
  int32_t* shown[2] = {&self->ShownScore1, &self->ShownScore2};
  for (int32_t side = 1; side <= 2; ++side) {
    const int32_t value = Score(match, side);
    if (*shown[side - 1] == value) continue;
    *shown[side - 1] = value;
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%d", value);
    SetText(At<OrvexEngine_UI_Text_o*>(self->ScoreTexts, side - 1), travik_string_new(digits));
  }
  if (self->ClockText != nullptr) {
    if (competition->Kind == 6) {
      SetText(self->ClockText, Game_Match_MatchController_GetElapsedSecondsText(nullptr, nullptr));
    } else {
      const int32_t s = static_cast<int32_t>(globals->elapsedTime);
      // Seconds and the stoppage minutes in one key.
      const int32_t key = (s / 60) * 16 + (match->stoppageMinutes & 15);
      if (key != self->ShownClock) {
        self->ShownClock = key;
        SetText(self->ClockText, ClockText(s / 3600, s % 3600 / 60, match->stoppageMinutes));
      }
    }
  }
  if (!data->ComputerOnly && self->IndicatorA != nullptr && self->IndicatorB != nullptr) {
    Game_Match_PlayerCharacter_o* holder = Game_Match_MatchController_GetBallHolder(match, nullptr);
    if (Present(holder)) {
      const bool first = holder->team == 1;
      OrvexEngine_UI_Image_set_sprite(self->IndicatorA, first ? self->IndicatorASprite1 : self->IndicatorASprite2, nullptr);
      OrvexEngine_UI_Image_set_sprite(self->IndicatorB, first ? self->IndicatorBSprite1 : self->IndicatorBSprite2, nullptr);
    }
  }
  auto* input = reinterpret_cast<Game_Match_GameInput_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, USE(inputInstance)));
  if (Present(input) && Game_Match_GameInput_GetButtonDown(input, USE(pauseAction), -1, nullptr)) Game_Shell_MatchHud_TogglePause(self, nullptr);
  Checked(match->controls)->PanelOpen = Present(Checked(self->Panels)->Current);
#undef USE
}

void Game_Shell_MatchHud_TogglePause(Hud* self, const MethodInfo*) {
  Game_Shell_MatchHud_TogglePause_ResolveUsages();
  Game_Shell_UiPanel_o* current = CurrentPanel(Own(self));
  auto* pause = reinterpret_cast<Game_Shell_UiPanel_o*>(self->PausePanel);
  if (current != nullptr && current != pause && TimeScale() == 0.0f) return;
  Click(Game_Shell_MatchHud_TogglePause_use_audioInstance);
  Game_Match_PlayerControls_ClearButtons(Checked(Checked(self->Match)->controls), 0, false, nullptr);
  if (current != pause) {
    Game_Shell_MatchHud_OpenPauseMenu(self, false, nullptr);
  } else {
    Game_Shell_PanelManager_OpenOnTop(self->Panels, nullptr, false, nullptr);
    ReportScreen(Game_Shell_MatchHud_TogglePause_use_appInstance, Game_Shell_MatchHud_TogglePause_use_matchScreen);
  }
}

void Game_Shell_MatchHud_OpenPauseMenu(Hud* self, bool noScreenName, const MethodInfo*) {
  Game_Shell_MatchHud_OpenPauseMenu_ResolveUsages();
  if (IsOverlayPanel(Own(self), CurrentPanel(self))) return;
  auto* pause = reinterpret_cast<Game_Shell_UiPanel_o*>(Checked(self->PausePanel));
  pause->ScreenName = noScreenName ? nullptr : Game_Shell_MatchHud_OpenPauseMenu_use_pauseScreen;
  Game_Shell_PanelManager_OpenOnTop(Checked(self->Panels), pause, false, nullptr);
}

void Game_Shell_MatchHud_OpenResultPanel(Hud* self, const MethodInfo*) {
  Game_Shell_PanelManager_OpenOnTop(Checked(Own(self)->Panels), self->ResultPanel, false, nullptr);
}

void Game_Shell_MatchHud_OnMatchEnded(Hud* self, const MethodInfo*) {
  Game_Shell_MatchHud_OnMatchEnded_ResolveUsages();
  Own(self);
  Game_Shell_Competition_o* competition = Checked(Data(Game_Shell_MatchHud_OnMatchEnded_use_dataInstance)->CurrentCompetition);
  Game_Shell_CupRules_o* cup = competition->CurrentCup;
  bool cupFlow = false;
  if (competition->Kind == 2 && Game_Shell_TournamentManager_IsCupOver(nullptr, cup, nullptr)) {
    const int32_t place = Game_Shell_TournamentManager_GetFinalPosition(nullptr, cup, nullptr);
    if (place >= 1 && place <= 3)
      cupFlow = !Game_Shell_CupRules_IsTournament(nullptr, cup, nullptr) || Game_Shell_TournamentManager_IsKnockoutOver(nullptr, cup, nullptr);
  }
  if (cupFlow)
    Game_Shell_MatchHud_ShowCupResult(self, nullptr);
  else
    Game_Shell_MatchHud_ShowMatchOver(self, nullptr);
}

void Game_Shell_MatchHud_ShowMatchOver(Hud* self, const MethodInfo*) {
  Game_Shell_MatchHud_ShowMatchOver_ResolveUsages();
  auto* pause = reinterpret_cast<Game_Shell_UiPanel_o*>(Checked(Own(self)->PausePanel));
  if (CurrentPanel(self) != pause) {
    pause->ScreenName = Game_Shell_MatchHud_ShowMatchOver_use_overScreen;
    Game_Shell_PanelManager_OpenOnTop(Checked(self->Panels), pause, false, nullptr);
    Game_Shell_PausePanel_SetMatchOver(self->PausePanel, nullptr);
  }
  auto* app = reinterpret_cast<Game_Shell_AppManager_o*>(
      Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_MatchHud_ShowMatchOver_use_appInstance));
  Game_Shell_AppManager_RequestReview(Checked(app), false, nullptr);
}

void Game_Shell_MatchHud_ShowMatchOverHandler(Hud* self, const MethodInfo*) { Game_Shell_MatchHud_ShowMatchOver(self, nullptr); }

void Game_Shell_MatchHud_ShowCupResult(Hud* self, const MethodInfo*) {
  Game_Shell_CupResultPanel_o* panel = Checked(Own(self)->CupResultPanel);
  panel->overlay = self;
  Game_Shell_PanelManager_OpenOnTop(Checked(self->Panels), reinterpret_cast<Game_Shell_UiPanel_o*>(panel), false, nullptr);
}

void Game_Shell_MatchHud_ShowHint(Hud* self, int32_t number, const MethodInfo*) {
  Game_Shell_MatchHud_ShowHint_ResolveUsages();
#define USE(name) Game_Shell_MatchHud_ShowHint_use_##name
  Own(self);
  if (self->HintShown == nullptr) self->HintShown = travik_array_new(USE(boolClass), kHints);
  if (At<bool>(self->HintShown, number)) return;
  auto* input = reinterpret_cast<Game_Match_GameInput_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, USE(inputInstance)));
  const bool controller = Present(input) && Game_Match_GameInput_IsControllerConnected(input, nullptr);
  const bool scheme = Game_Match_GameInput_GetControlSchemeDefault(nullptr, nullptr);
  TravikString* title = USE(title0);
  TravikString* body = USE(body0);
  switch (number) {
    case 1:
      title = USE(title1);
      body = controller ? USE(body1a) : (scheme ? USE(body1b) : USE(body1c));
      break;
    case 2:
      title = USE(title2);
      body = controller || scheme ? USE(body2a) : USE(body2b);
      break;
    case 3:
      title = USE(title3);
      body = controller || scheme ? USE(body3a) : USE(body3b);
      break;
    case 4:
      body = USE(body4);
      break;
    default:
      break;
  }
  Game_Shell_MatchHud_StartMessage(self, title, body, false, nullptr);
  At<bool>(self->HintShown, number) = true;
#undef USE
}

void Game_Shell_MatchHud_StartMessage(Hud* self, TravikString* title, TravikString* body, bool slowDown, const MethodInfo*) {
  Game_Shell_MatchHud_StartMessage_ResolveUsages();
  Own(self)->MessageTitle = title;
  self->MessageBody = body;
  self->MessageSlowDown = slowDown;
  auto* steps = reinterpret_cast<MessageSteps*>(travik_object_new(Game_Shell_MatchHud_StartMessage_use_routineClass));
  Game_Shell_MatchHud_MessageRoutine_ctor(steps, nullptr);
  steps->slowDownArgument = steps->slowDown = slowDown;
  steps->overlay = self;
  OrvexEngine_MonoBehaviour_StartCoroutine_Auto(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), reinterpret_cast<TravikObject*>(steps), nullptr);
}

void Game_Shell_MatchHud_OnMessageClosed(Hud* self, const MethodInfo*) {
  Game_Shell_MatchHud_OnMessageClosed_ResolveUsages();
  Click(Game_Shell_MatchHud_OnMessageClosed_use_audioInstance);
  auto* steps = reinterpret_cast<ResumeSteps*>(travik_object_new(Game_Shell_MatchHud_OnMessageClosed_use_routineClass));
  Game_Shell_MatchHud_ResumeRoutine_ctor(steps, nullptr);
  steps->overlay = Own(self);
  OrvexEngine_MonoBehaviour_StartCoroutine_Auto(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), reinterpret_cast<TravikObject*>(steps), nullptr);
}

void Game_Shell_MatchHud_ShowControllerIcon(Hud* self, const MethodInfo*) {
  Game_Shell_MatchHud_ShowControllerIcon_ResolveUsages();
#define USE(name) Game_Shell_MatchHud_ShowControllerIcon_use_##name
  auto* input = reinterpret_cast<Game_Match_GameInput_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, USE(inputInstance)));
  if (!Present(input) || !Game_Match_GameInput_IsControllerConnected(input, nullptr) || Own(self)->ControllerIcon == nullptr) return;
  TravikString* name = Game_Match_GameInput_GetFirstControllerName(input, nullptr);
  if (name == nullptr) name = travik_string_new("");
  game_shell::Log(game_shell::Join(USE(logPrefix), name));
  OrvexEngine_Sprite_o* sprite = self->ControllerSpriteOther;
  if (TextContains(name, USE(wordA)))
    sprite = self->ControllerSpriteA;
  else if (TextContains(name, USE(wordB)))
    sprite = self->ControllerSpriteB;
  else if (TextContains(name, USE(wordC)) || TextContains(name, USE(wordD)))
    sprite = self->ControllerSpriteC;
  OrvexEngine_UI_Image_set_sprite(self->ControllerIcon, sprite, nullptr);
  SetActive(self->ControllerIcon, true);
#undef USE
}

void Game_Shell_MatchHud_SetScoreboardVisible(Hud* self, bool visible, const MethodInfo*) {
  if (Own(self)->Scoreboard != nullptr) SetActive(self->Scoreboard, visible);
}

// An overlay whose scene gives it no marker images (the scoreboard itself is optional) marks nothing: the
// kick's step goes on to the shoot-out's decision rather than raising at every kick.
static void MarkSlot(TravikArray* row, int32_t slot, OrvexEngine_Sprite_o* face) {
  OrvexEngine_UI_Image_o* image = row != nullptr ? At<OrvexEngine_UI_Image_o*>(row, slot) : nullptr;
  if (image != nullptr) OrvexEngine_UI_Image_set_overrideSprite(image, face, nullptr);
}

void Game_Shell_MatchHud_ShowGoalMarker(Hud* self, int32_t team, bool marked, int32_t number, const MethodInfo*) {
  Game_Shell_MatchHud_SetScoreboardVisible(self, true, nullptr);
  OrvexEngine_Sprite_o* face = marked ? self->MarkerSpriteOn : self->MarkerSpriteOff;
  const int32_t slot = number >= kMarkers ? kMarkers - 1 : number;
  if (team == 1 && number >= kMarkers) MarkSlot(self->GoalMarkers2, slot, nullptr);
  MarkSlot(team == 1 ? self->GoalMarkers1 : self->GoalMarkers2, slot, face);
}

void Game_Shell_MatchHud_ToggleReplay(Hud* self, const MethodInfo*) {
  Game_Shell_MatchHud_ToggleReplay_ResolveUsages();
  Game_Shell_UiPanel_o* current = CurrentPanel(Own(self));
  if (current != nullptr && current == reinterpret_cast<Game_Shell_UiPanel_o*>(self->PausePanel)) return;
  Click(Game_Shell_MatchHud_ToggleReplay_use_audioInstance);
  if (current != reinterpret_cast<Game_Shell_UiPanel_o*>(self->ReplayPanel)) {
    Game_Shell_MatchHud_OpenReplay(self, nullptr);
    return;
  }
  Game_Shell_ReplayPanel_SetReplayMode(self->ReplayPanel, false, nullptr);
  Game_Match_MatchController_SetTimePaused(nullptr, false, nullptr);
  Game_Shell_PanelManager_OpenOnTop(Checked(self->Panels), nullptr, false, nullptr);
  ReportScreen(Game_Shell_MatchHud_ToggleReplay_use_appInstance, Game_Shell_MatchHud_ToggleReplay_use_matchScreen);
}

void Game_Shell_MatchHud_OpenReplay(Hud* self, const MethodInfo*) {
  Game_Shell_ReplayPanel_SetReplayMode(Checked(Own(self)->ReplayPanel), true, nullptr);
  Game_Shell_PanelManager_OpenOnTop(Checked(self->Panels), reinterpret_cast<Game_Shell_UiPanel_o*>(self->ReplayPanel), false, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// The message and resume routines.

void Game_Shell_MatchHud_MessageRoutine_ctor(MessageSteps* self, const MethodInfo*) {
  Checked(self)->state = kRoutineRunning;
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}

bool Game_Shell_MatchHud_MessageRoutine_MoveNext(MessageSteps* self, const MethodInfo*) {
  Game_Shell_MatchHud_MessageRoutine_MoveNext_ResolveUsages();
#define USE(name) Game_Shell_MatchHud_MessageRoutine_MoveNext_use_##name
  Checked(self);
  if (self->state == kRoutineRunning) {
    if (self->slowDown) {
      OrvexEngine_Time_set_timeScale(nullptr, 0.1f, nullptr);
      self->start = OrvexEngine_Time_get_realtimeSinceStartup(nullptr, nullptr);
    }
    self->state = kRoutineWaiting;
  }
  if (self->state != kRoutineWaiting) return false;
  if (self->slowDown && OrvexEngine_Time_get_realtimeSinceStartup(nullptr, nullptr) < self->start + 0.5f) return true;
  Hud* overlay = Checked(self->overlay);
  auto* clone = reinterpret_cast<OrvexEngine_GameObject_o*>(
      OrvexEngine_Object_Instantiate_Clone(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(HudObjectOf(overlay->MessageBoxPrefab)), nullptr));
  auto* box = reinterpret_cast<Game_Shell_MessageBox_o*>(OrvexEngine_GameObject_GetComponent(Checked(clone), orvex_engine::TypeOf(USE(boxClass)), nullptr));
  self->box = Checked(box);
  SetText(box->Button1Label, USE(buttonLabel));
  SetText(box->TitleText, overlay->MessageTitle);
  SetText(box->BodyText, overlay->MessageBody);
  auto* callback = reinterpret_cast<System_Delegate_o*>(travik_object_new(USE(callbackClass)));
  callback->methodPointer = reinterpret_cast<void*>(USE(closed)->methodPointer);
  callback->invokeEntry = reinterpret_cast<void*>(USE(closed)->invoker);
  callback->method_ = const_cast<void*>(static_cast<const void*>(USE(closed)));
  callback->target = reinterpret_cast<TravikObject*>(overlay);
  box->OnButton1 = reinterpret_cast<Game_Shell_MessageBox_Callback1_o*>(callback);
  Game_Shell_PanelManager_PushAndOpen(Checked(overlay->Panels), reinterpret_cast<Game_Shell_UiPanel_o*>(box), nullptr);
  Game_Match_MatchController_SetTimePaused(nullptr, true, nullptr);
  Game_Shell_MatchHud_ShowControllerIcon(overlay, nullptr);
  self->state = kRoutineFinished;
  return false;
#undef USE
}

TravikObject* Game_Shell_MatchHud_MessageRoutine_get_Current(MessageSteps* self, const MethodInfo*) { return Checked(self)->current; }

void Game_Shell_MatchHud_MessageRoutine_Reset(MessageSteps*, const MethodInfo*) {
  Game_Shell_MatchHud_MessageRoutine_Reset_ResolveUsages();
  travik::vm::Exception::RaiseNotSupportedException(game_shell::Utf8(Game_Shell_MatchHud_MessageRoutine_Reset_use_unsupported).c_str());
}

void Game_Shell_MatchHud_MessageRoutine_Dispose(MessageSteps* self, const MethodInfo*) { Checked(self)->state = kRoutineFinished; }

void Game_Shell_MatchHud_ResumeRoutine_ctor(ResumeSteps* self, const MethodInfo*) {
  Checked(self)->state = kRoutineRunning;
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}

bool Game_Shell_MatchHud_ResumeRoutine_MoveNext(ResumeSteps* self, const MethodInfo*) {
  Checked(self);
  Hud* overlay = Checked(self->overlay);
  if (self->state == kRoutineRunning) {
    self->start = OrvexEngine_Time_get_realtimeSinceStartup(nullptr, nullptr);
    self->state = kRoutineWaiting;
  }
  if (self->state != kRoutineWaiting) return false;
  if (overlay->MessageSlowDown && OrvexEngine_Time_get_realtimeSinceStartup(nullptr, nullptr) < self->start + 0.5f) {
    OrvexEngine_Time_set_timeScale(nullptr, TimeScale() + 0.01f, nullptr);
    return true;
  }
  if (overlay->ControllerIcon != nullptr) SetActive(overlay->ControllerIcon, false);
  Game_Match_MatchController_SetTimePaused(nullptr, false, nullptr);
  Checked(overlay->Match)->restartTimer = 0.0f;
  self->state = kRoutineFinished;
  return false;
}

TravikObject* Game_Shell_MatchHud_ResumeRoutine_get_Current(ResumeSteps* self, const MethodInfo*) { return Checked(self)->current; }

void Game_Shell_MatchHud_ResumeRoutine_Reset(ResumeSteps*, const MethodInfo*) {
  Game_Shell_MatchHud_ResumeRoutine_Reset_ResolveUsages();
  travik::vm::Exception::RaiseNotSupportedException(game_shell::Utf8(Game_Shell_MatchHud_ResumeRoutine_Reset_use_unsupported).c_str());
}

void Game_Shell_MatchHud_ResumeRoutine_Dispose(ResumeSteps* self, const MethodInfo*) { Checked(self)->state = kRoutineFinished; }

// ---------------------------------------------------------------------------------------------------
// The panels' two operations and the control scheme.

void Game_Shell_PausePanel_SetMatchOver(Game_Shell_PausePanel_o* self, const MethodInfo*) {
  Checked(self);
  if (self->MatchOverHidden1 != nullptr) OrvexEngine_GameObject_SetActive(self->MatchOverHidden1, false, nullptr);
  if (self->MatchOverHidden2 != nullptr) OrvexEngine_GameObject_SetActive(self->MatchOverHidden2, false, nullptr);
  self->MatchOver = true;
}

void Game_Shell_ReplayPanel_SetReplayMode(Game_Shell_ReplayPanel_o* self, bool on, const MethodInfo*) {
  Game_Shell_ReplayPanel_SetReplayMode_ResolveUsages();
  Checked(self);
  Game_Match_MatchGlobals_StaticFields* globals = GlobalsOf(Game_Shell_ReplayPanel_SetReplayMode_use_globalsClass);
  if (on) {
    Game_Match_MatchController_SetTimePaused(nullptr, true, nullptr);
    Game_Match_MatchController_SetMatchPaused(Checked(self->Match), true, nullptr);
    Game_Match_ReplaySystem_Rewind(Checked(globals->replaySystem), nullptr);
    return;
  }
  self->Recording = false;
  // The record button shows its record face again.
  if (self->recordButton != nullptr) {
    auto* image = reinterpret_cast<OrvexEngine_UI_Image_o*>(OrvexEngine_UI_Selectable_get_image(
        reinterpret_cast<OrvexEngine_UI_Selectable_o*>(self->recordButton), nullptr));
    if (image != nullptr) OrvexEngine_UI_Image_set_sprite(image, self->recordSprite, nullptr);
  }
  auto* video = reinterpret_cast<Game_Shell_VideoRecording_o*>(
      Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_ReplayPanel_SetReplayMode_use_videoInstance));
  if (Present(video)) Game_Shell_VideoRecording_StopRecording(video, nullptr);
  Game_Match_MatchController_SetMatchPaused(Checked(self->Match), false, nullptr);
}

void Game_Match_PlayerControls_LoadControlScheme(Game_Match_PlayerControls_o* self, const MethodInfo*) {
  Game_Match_PlayerControls_LoadControlScheme_ResolveUsages();
  Checked(self);
  Game_Shell_GameData_o* data = Game_Shell_GameData_FindCurrent(nullptr, nullptr);
  const bool paused = GlobalsOf(Game_Match_PlayerControls_LoadControlScheme_use_globalsClass)->paused;
  if ((data != nullptr && data->ComputerOnly) || paused) {
    self->SchemeFlag = false;
    return;
  }
  auto* save = reinterpret_cast<Game_Shell_SaveManager_o*>(
      Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Match_PlayerControls_LoadControlScheme_use_saveInstance));
  self->SchemeFlag = Game_Shell_PlistStore_GetBool(nullptr, Checked(save)->Data, Game_Match_PlayerControls_LoadControlScheme_use_schemeKey,
                                                   Game_Match_GameInput_GetControlSchemeDefault(nullptr, nullptr), nullptr);
}
