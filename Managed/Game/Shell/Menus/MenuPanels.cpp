// The title, options, pause and replay panels' handlers, and the cup button and team entry of the lists.
#include <cwctype>

#include "../GameRecords.h"
#include "MenuSupport.h"
#include "vm/Object.h"

using namespace game_menus;
using game_records::U;
using game_records::Units;

namespace {

using Data = Game_Shell_GameData_o;
using Audio = Game_Shell_GameAudio_o;
using Title = Game_Shell_TitlePanel_o;
using Options = Game_Shell_OptionsPanel_o;
using Pause = Game_Shell_PausePanel_o;
using Replay = Game_Shell_ReplayPanel_o;

// The getter is shared by all singleton types and returns a plain object. The method info passed
// in selects which singleton is meant, so T must match it: the cast is not checked. A missing
// instance raises a null reference here rather than at the first use.
template <class T>
T* Instance(const MethodInfo* instance) {
  return Checked(reinterpret_cast<T*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, instance)));
}

// Only the image component is switched; its game object stays active, so its other components and
// children are not affected.
void SetImageShown(OrvexEngine_UI_Image_o* image, bool on) { OrvexEngine_Behaviour_set_enabled(Checked(image), on, nullptr); }

// Colours the button through its own image. A null button or a button without an image raises, so
// callers need both to be set up.
void Tint(OrvexEngine_UI_Button_o* button, OrvexEngine_Color_t colour) {
  OrvexEngine_UI_Image_o* image = OrvexEngine_UI_Selectable_get_image(Checked(button), nullptr);
  OrvexEngine_UI_Graphic_set_color(Checked(image), colour, nullptr);
}

// Starts or stops the music from the stored mute state, so the new state has to be set before this
// is called.
void FollowMute(Audio* audio) {
  if (Game_Shell_GameAudio_get_SoundMuted(audio, nullptr)) {
    Game_Shell_GameAudio_StopMusic(audio, nullptr);
  } else {
    Game_Shell_GameAudio_PlayMusic(audio, nullptr);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Title.

void Game_Shell_TitlePanel_RefreshSoundButtons(Title* self, const MethodInfo*) {
  // Resolves the values read below under this method's name, so it comes before their first use.
  // The other bodies that read such values begin the same way.
  Game_Shell_TitlePanel_RefreshSoundButtons_ResolveUsages();
  const bool muted = Game_Shell_GameAudio_get_SoundMuted(Instance<Audio>(Game_Shell_TitlePanel_RefreshSoundButtons_use_audio), nullptr);
  // The two images are opposites of one flag, so exactly one of them is enabled after each
  // refresh.
  SetImageShown(Checked(self)->soundOnImage, !muted);
  SetImageShown(self->soundOffImage, muted);
}

void Game_Shell_TitlePanel_OnSoundButton(Title* self, const MethodInfo*) {
  Game_Shell_TitlePanel_OnSoundButton_ResolveUsages();
  // The click is requested before the mute state changes, so it is played under the state the
  // player had when pressing.
  PlayClick();
  Audio* audio = Instance<Audio>(Game_Shell_TitlePanel_OnSoundButton_use_audio);
  // A toggle: the new state is the negation of the one just read. The refresh and the music call
  // that follow both read the state again from the audio object, so neither may move above this
  // line.
  Game_Shell_GameAudio_SetSoundMuted(audio, !Game_Shell_GameAudio_get_SoundMuted(audio, nullptr), nullptr);
  Game_Shell_TitlePanel_RefreshSoundButtons(self, nullptr);
  FollowMute(audio);
}

void Game_Shell_TitlePanel_OnOptionsButton(Title* self, const MethodInfo*) {
  PlayClick();
  Game_Shell_PanelManager_OpenOnTop(Checked(FindManager()), Checked(self)->optionsPanel, true, nullptr);
}

void Game_Shell_TitlePanel_OnOpenPanelButton(Title* self, const MethodInfo*) {
  PlayClick();
  Game_Shell_PanelManager_PushAndOpen(Checked(FindManager()), Checked(self)->openPanel, nullptr);
}

void Game_Shell_TitlePanel_OnClick(Title*, const MethodInfo*) { PlayClick(); }

// Finds the text anywhere in the name, not only at its start, and compares unit by unit, so upper
// and lower case count as different.
bool Game_Shell_TitlePanel_NameContains(TravikObject*, OrvexEngine_Object_o* target, const MethodInfo*) {
  Game_Shell_TitlePanel_NameContains_ResolveUsages();
  return game_records::NameOf(target).find(U(Game_Shell_TitlePanel_NameContains_use_quickMatchName)) != Units::npos;
}

void Game_Shell_TitlePanel_OnQuickMatchButton(Title* self, const MethodInfo*) {
  Game_Shell_TitlePanel_OnQuickMatchButton_ResolveUsages();
  PlayClick();
  Data* data = Instance<Data>(Game_Shell_TitlePanel_OnQuickMatchButton_use_dataInstance);
  orvex_engine::ObjectList* entries = game_records::ListOf(Checked(data->Competitions));
  // Cleared before the search so that a competition left from an earlier choice cannot survive. It
  // stays null when no name matches; otherwise the first match in list order wins and the loop
  // stops.
  data->CurrentCompetition = nullptr;
  for (int32_t i = 0; i < orvex_engine::Count(entries); ++i) {
    auto* entry = reinterpret_cast<OrvexEngine_Object_o*>(orvex_engine::At(entries, i));
    if (Game_Shell_TitlePanel_NameContains(nullptr, entry, nullptr)) {
      data->CurrentCompetition = reinterpret_cast<Game_Shell_Competition_o*>(entry);
      break;
    }
  }
  // Two independent picks, either of which may be any team but the list's last.
  orvex_engine::ObjectList* teams = game_records::ListOf(Checked(data->Teams));
  const int32_t count = orvex_engine::Count(teams);
  auto pick = [&]() {
    // The upper bound is exclusive: with 8 teams the call gets 0 and 7 and yields 0 to 6.
    const int32_t index = OrvexEngine_Random_Range_Int(nullptr, 0, count - 1, nullptr);
    // With an empty list count is 0, so whatever index was drawn fails this test and the exception
    // is raised before the list is read.
    if (index < 0 || index >= count) travik::vm::Exception::RaiseIndexOutOfRangeException();
    return reinterpret_cast<Game_Shell_Team_o*>(orvex_engine::At(teams, index));
  };
  // The second draw does not look at the first, so both sides may be the same team.
  data->FirstTeam = pick();
  data->SecondTeam = pick();
  TravikArray* variants = Checked(data->KitVariants);
  // The sides get different variant numbers, 0 and 1, which also holds when both picks are the
  // same team. An array with fewer than two elements is left as it is.
  if (variants->length >= 2) {
    static_cast<int32_t*>(TravikArrayElements(variants))[0] = 0;
    static_cast<int32_t*>(TravikArrayElements(variants))[1] = 1;
  }
  data->MatchLevel = 2;
  data->LocalPlayerCount = 0;
  // The slots are created on first need. The loop below reads the array without a null check and
  // so relies on this call having stored it; slots from an earlier match are reused and only set
  // back to 0.
  if (data->PlayerSlots == nullptr) Game_Shell_GameData_CreatePlayerSlots(data, nullptr);
  for (uintptr_t i = 0; i < data->PlayerSlots->length; ++i) static_cast<int32_t*>(TravikArrayElements(data->PlayerSlots))[i] = 0;
  data->ComputerOnly = false;
  data->ModeStarted = true;
  data->ModeName = game_records::S(Units());
  // The manager is fetched as its base type. The class test gives null for a manager of another
  // class, so the check on the next line raises instead of calling the load on the wrong type.
  auto* menus = reinterpret_cast<Game_Shell_MenuPanelManager_o*>(
      travik::vm::Object::IsInst(reinterpret_cast<TravikObject*>(FindManager()), Game_Shell_TitlePanel_OnQuickMatchButton_use_managerClass));
  // Comes last because it starts the scene change: the teams, slots and mode have to be in the
  // shared game data by then. This panel is passed along so that the manager can disable and hide
  // it.
  Game_Shell_MenuPanelManager_LoadMatchScene(Checked(menus), self, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Options.

void Game_Shell_OptionsPanel_Refresh(Options* self, const MethodInfo*) {
  Game_Shell_OptionsPanel_Refresh_ResolveUsages();
  Checked(self);
  // All five buttons go back to the normal colour first, so the code need not remember which ones
  // were highlighted before. With sound muted and level 1, for example, only the sound-off and the
  // quality 1 button end up highlighted.
  for (OrvexEngine_UI_Button_o* button : {self->quality0Button, self->quality1Button, self->quality2Button, self->soundOnButton, self->soundOffButton})
    Tint(button, self->normalColour);
  const bool muted = Game_Shell_GameAudio_get_SoundMuted(Instance<Audio>(Game_Shell_OptionsPanel_Refresh_use_audio), nullptr);
  Tint(muted ? self->soundOffButton : self->soundOnButton, self->highlightColour);
  // The level is read from the quality manager, not from the button pressed, so the highlight
  // shows what is in effect. A level outside 0 to 2 highlights no quality button.
  switch (Game_Shell_QualityManager_GetQualityLevel(nullptr, nullptr)) {
    case 0: Tint(self->quality0Button, self->highlightColour); break;
    case 1: Tint(self->quality1Button, self->highlightColour); break;
    case 2: Tint(self->quality2Button, self->highlightColour); break;
    default: break;
  }
}

// One handler serves all quality buttons, each passing its level. The level goes on without a
// range check, and the refresh follows the change because it reads the level back.
void Game_Shell_OptionsPanel_OnQualityButton(Options* self, int32_t level, const MethodInfo*) {
  Game_Shell_OptionsPanel_OnQualityButton_ResolveUsages();
  PlayClick();
  Game_Shell_QualityManager_SetQuality(Instance<Game_Shell_QualityManager_o>(Game_Shell_OptionsPanel_OnQualityButton_use_quality), level, nullptr);
  Game_Shell_OptionsPanel_Refresh(self, nullptr);
}

// Unlike the title's button this is no toggle: the argument says which state is wanted. Pressing
// the button of the state already in effect sets it again and repeats the music call.
void Game_Shell_OptionsPanel_OnSoundButton(Options* self, bool on, const MethodInfo*) {
  Game_Shell_OptionsPanel_OnSoundButton_ResolveUsages();
  PlayClick();
  Audio* audio = Instance<Audio>(Game_Shell_OptionsPanel_OnSoundButton_use_audio);
  Game_Shell_GameAudio_SetSoundMuted(audio, !on, nullptr);
  Game_Shell_OptionsPanel_Refresh(self, nullptr);
  FollowMute(audio);
}

void Game_Shell_OptionsPanel_OnBackButton(Options*, const MethodInfo*) {
  PlayClick();
  Game_Shell_PanelManager_GoBack(Checked(FindManager()), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Pause.

void Game_Shell_PausePanel_OnQuitButton(Pause* self, const MethodInfo*) {
  Game_Shell_PausePanel_OnQuitButton_ResolveUsages();
#define QUIT(name) Game_Shell_PausePanel_OnQuitButton_use_##name
  PlayClick();
  // The time scale belongs to the whole engine, not to this scene, so it is put back to 1 before
  // leaving; otherwise the menu scene would start with time stopped.
  Game_Match_MatchController_SetTimePaused(nullptr, false, nullptr);
  // The controller is found by its object's name. A missing object or a missing component on it
  // raises here, before any record is changed.
  OrvexEngine_GameObject_o* holder = Checked(OrvexEngine_GameObject_Find(nullptr, QUIT(controllerName), nullptr));
  auto* controller = Checked(ComponentOnObject<Game_Match_MatchController_o>(holder, QUIT(controllerClass)));
  Data* data = Instance<Data>(QUIT(dataInstance));
  // Leaving a running ranked match counts as a heavy defeat; an ended one is already in the records.
  if (controller->matchPhase == 0 && Checked(data->CurrentCompetition)->Ranked) {
    // The scored values are written back unchanged and 5 is added to the conceded value of both
    // the A and the B pair. A record with 10 scored and 7 conceded becomes 10 and 12.
    Game_Shell_TeamRecord_o* record = Checked(data->PlayerTeamRecord);
    Game_Shell_TeamRecord_SetScoredA(record, Game_Shell_TeamRecord_GetScoredA(record, nullptr), nullptr);
    Game_Shell_TeamRecord_SetConcededA(record, Game_Shell_TeamRecord_GetConcededA(record, nullptr) + 5, nullptr);
    Game_Shell_TeamRecord_SetScoredB(record, Game_Shell_TeamRecord_GetScoredB(record, nullptr), nullptr);
    Game_Shell_TeamRecord_SetConcededB(record, Game_Shell_TeamRecord_GetConcededB(record, nullptr) + 5, nullptr);
    // Saved inside the condition and after the four writes, so the file is written only when the
    // record was changed, and with the new values.
    Game_Shell_SaveManager_Save(game_records::SaveManagerOf(QUIT(saveInstance)), nullptr);
  }
  // Done whether or not a defeat was recorded, and before the load, while the controller of this
  // scene is still there to take its handlers off.
  Game_Match_MatchController_UnsubscribeEvents(controller, nullptr);
  (void)self;
  OrvexEngine_SceneManagement_SceneManager_LoadScene_Name(nullptr, QUIT(menuScene), nullptr);
#undef QUIT
}

// Time runs again before the base hides the panel, so hiding by this path cannot leave the match
// frozen.
void Game_Shell_PausePanel_HideImmediate(Pause* self, const MethodInfo*) {
  Game_Match_MatchController_SetTimePaused(nullptr, false, nullptr);
  Game_Shell_UiPanel_HideImmediate(self, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Replay viewer.

namespace {

// One sixtieth of a second, the unit in which the replay's lag is counted.
constexpr float kFrame = 0.016666668f;

// The flag is cleared first because the button refresh chooses between the play and pause sprites
// by it.
void ReplayEnded(Replay* self) {
  self->playing = false;
  Game_Shell_ReplayPanel_RefreshButtons(self, nullptr);
}

// The slider's value is a frame index, not a time. The false argument moves it without raising its
// change event. The replay is used unchecked, so callers must have tested it, as the update does;
// a missing slider is simply skipped.
void SetSliderQuietly(Replay* self) {
  if (!Present(self->timeSlider)) return;
  const float index = static_cast<float>(Game_Match_ReplaySystem_get_PlaybackIndex(self->replay, nullptr));
  OrvexEngine_UI_Slider_Set(self->timeSlider, index, false, nullptr);
}

}  // namespace

void Game_Shell_ReplayPanel_Update(Replay* self, const MethodInfo*) {
  // A paused panel returns before the time is added below, so time spent in pause never counts
  // towards the next frame.
  if (!Checked(self)->playing || !Present(self->replay)) return;
  Game_Match_ReplaySystem_o* replay = self->replay;
  // Unscaled time is used so that playback advances while the time scale is 0.
  self->elapsed += OrvexEngine_Time_get_unscaledDeltaTime(nullptr, nullptr);
  float duration = 0.0f;
  // A true result means that there is no next frame, the reverse of what the name suggests. On
  // false, duration holds the time to wait for the next frame.
  if (Game_Match_ReplaySystem_TryGetNextFrameTime(replay, &duration, nullptr)) {
    ReplayEnded(self);
    SetSliderQuietly(self);
    return;
  }
  // Whole frames left to wait, with the fraction cut off towards zero. Duration 0.033 and elapsed
  // 0.010 give 1, so nothing is stepped yet. Duration 0.020 and elapsed 0.010 give 0, which means
  // one step. Duration 0.020 and elapsed 0.060 give -2, which means three steps.
  const int32_t ahead = static_cast<int32_t>((duration - self->elapsed) / kFrame);
  if (ahead <= 0) {
    // Behind by n frames: the current one and the n missed are stepped in this update.
    for (int32_t step = 0; step < 1 - ahead; ++step) {
      // Only the result is of interest here: the end is tested again before every step, so
      // catching up stops at the last frame instead of running past it.
      float next = 0.0f;
      if (Game_Match_ReplaySystem_TryGetNextFrameTime(replay, &next, nullptr)) {
        ReplayEnded(self);
        break;
      }
      Game_Match_ReplaySystem_StepForward(replay, true, nullptr);
    }
    // Waiting starts anew from the frame just reached; a remainder smaller than a frame is not
    // carried over. The label changes only when a step was due, whereas the slider is set on each
    // playing update.
    self->elapsed = 0.0f;
    Game_Shell_ReplayPanel_UpdateTimeLabel(self, nullptr);
  }
  SetSliderQuietly(self);
}

void Game_Shell_ReplayPanel_RefreshButtons(Replay* self, const MethodInfo*) {
  Checked(self);
  const bool recording = self->Recording;
  // The four playback buttons are blocked during a recording. The record button is not in this
  // list, so it can still be pressed to stop.
  for (OrvexEngine_UI_Button_o* button : {self->playPauseButton, self->rewindButton, self->stepBackButton, self->stepForwardButton})
    if (Present(button)) OrvexEngine_UI_Selectable_set_interactable(button, !recording, nullptr);
  // Buttons and their images are optional throughout this method: a missing one is skipped, not
  // raised.
  if (Present(self->recordButton)) {
    OrvexEngine_UI_Image_o* image = OrvexEngine_UI_Selectable_get_image(self->recordButton, nullptr);
    if (Present(image)) OrvexEngine_UI_Image_set_sprite(image, recording ? self->stopSprite : self->recordSprite, nullptr);
  }
  if (Present(self->playPauseButton)) {
    OrvexEngine_UI_Image_o* image = OrvexEngine_UI_Selectable_get_image(self->playPauseButton, nullptr);
    if (Present(image)) OrvexEngine_UI_Image_set_sprite(image, self->playing ? self->pauseSprite : self->playSprite, nullptr);
  }
}

void Game_Shell_ReplayPanel_OnPlayButton(Replay* self, const MethodInfo*) {
  // Nothing moves here; the next update sees the flag and goes on from the current frame with the
  // elapsed time kept from before the pause.
  Checked(self)->playing = true;
  self->frameCounter = 0;
  Game_Shell_ReplayPanel_RefreshButtons(self, nullptr);
}

void Game_Shell_ReplayPanel_OnPauseButton(Replay* self, const MethodInfo*) {
  Checked(self)->playing = false;
  Game_Shell_ReplayPanel_RefreshButtons(self, nullptr);
}

void Game_Shell_ReplayPanel_OnStepBackButton(Replay* self, const MethodInfo*) {
  Checked(self)->frameCounter = 0;
  // Unlike the update, stepping by hand requires a replay and raises without one. The playing flag
  // is left alone, so running playback continues from the new frame.
  Game_Match_ReplaySystem_StepBack(Checked(self->replay), nullptr);
  Game_Shell_ReplayPanel_UpdateTimeLabel(self, nullptr);
}

void Game_Shell_ReplayPanel_OnStepForwardButton(Replay* self, const MethodInfo*) {
  Checked(self)->frameCounter = 0;
  Game_Match_ReplaySystem_StepForward(Checked(self->replay), false, nullptr);
  Game_Shell_ReplayPanel_UpdateTimeLabel(self, nullptr);
}

void Game_Shell_ReplayPanel_OnRewindButton(Replay* self, const MethodInfo*) {
  PlayClick();
  // Rewinding also starts playback, even from a pause. The replay is rewound before the flag is
  // set, so a missing replay raises without leaving the panel marked as playing.
  Game_Match_ReplaySystem_Rewind(Checked(Checked(self)->replay), nullptr);
  self->playing = true;
  self->frameCounter = 0;
  Game_Shell_ReplayPanel_RefreshButtons(self, nullptr);
}

void Game_Shell_ReplayPanel_UpdateTimeLabel(Replay* self, const MethodInfo*) {
  if (!Present(Checked(self)->currentTimeText) || !Present(self->replay)) return;
  // Fractions of a second are cut off, not rounded.
  const int32_t t = static_cast<int32_t>(Game_Match_ReplaySystem_GetCurrentFrameTime(self->replay, nullptr));
  // Hours and two-digit minutes; the seconds left over are dropped. A time of 3900 gives 1 and 300
  // / 60 = 5, shown as 1:05, and 5025 gives 1:23.
  const Units text = U(t / 3600) + u":" + (((t % 3600) / 60) < 10 ? u"0" : u"") + U((t % 3600) / 60);
  OrvexEngine_UI_Text_set_text(self->currentTimeText, game_records::S(text), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// List items.

void Game_Shell_CupButton_Awake(Game_Shell_CupButton_o* self, const MethodInfo*) {
  Game_Shell_CupButton_Awake_ResolveUsages();
  self->selectable = ComponentOf<OrvexEngine_UI_Selectable_o>(self, Game_Shell_CupButton_Awake_use_selectableClass);
  self->image = ComponentOf<OrvexEngine_UI_Image_o>(self, Game_Shell_CupButton_Awake_use_imageClass);
  // Must follow the image lookup, because switching the state needs the image and raises without
  // one. Each button therefore starts switched off and faded.
  Game_Shell_CupButton_SetOn(self, false, nullptr);
}

void Game_Shell_CupButton_SetEntry(Game_Shell_CupButton_o* self, Game_Shell_Competition_o* entry, const MethodInfo*) {
  // The entry is stored even when it is null. In that case, or when it has no current cup, the
  // image keeps its earlier sprite.
  Checked(self)->entry = entry;
  // An entry shows its current cup's trophy.
  if (Present(entry) && Present(entry->CurrentCup) && Present(self->image)) OrvexEngine_UI_Image_set_sprite(self->image, entry->CurrentCup->trophy, nullptr);
}

Game_Shell_Competition_o* Game_Shell_CupButton_GetEntry(Game_Shell_CupButton_o* self, const MethodInfo*) { return Checked(self)->entry; }

void Game_Shell_CupButton_SetOn(Game_Shell_CupButton_o* self, bool on, const MethodInfo*) {
  Checked(self)->on = on;
  OrvexEngine_UI_Image_o* image = Checked(self->image);
  OrvexEngine_Color_t colour = OrvexEngine_UI_Graphic_get_color(image, nullptr);
  // Only the alpha changes, so the tint given to the image is kept: fully opaque when on, one
  // fifth when off.
  colour.a = on ? 1.0f : 0.2f;
  OrvexEngine_UI_Graphic_set_color(image, colour, nullptr);
}

bool Game_Shell_CupButton_get_IsOn(Game_Shell_CupButton_o* self, const MethodInfo*) { return Checked(self)->on; }

namespace {
// Reads an array slot as a pointer to T without checking the type. A negative index raises the
// range error before the array is looked at; otherwise a null array raises a null reference.
template <class T>
T* Entry(TravikArray* array, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(Checked(array)->length)) travik::vm::Exception::RaiseIndexOutOfRangeException();
  return static_cast<T**>(TravikArrayElements(array))[index];
}
}  // namespace

void Game_Shell_TeamEntry_SetTeam(Game_Shell_TeamEntry_o* self, Game_Shell_Team_o* team, const MethodInfo*) {
  Checked(self)->team = team;
  Checked(team);
  // A team without a badge leaves the flag image as it was, so a reused entry still shows its
  // former sprite.
  if (Present(team->badge)) OrvexEngine_UI_Image_set_sprite(Checked(self->flagImage), team->badge, nullptr);
  // The texts run in the reverse of the field order. With rating1 80, rating2 75 and rating3 70
  // the three texts show 70, 75 and 80.
  const int32_t ratings[3] = {team->rating3, team->rating2, team->rating1};
  for (int32_t i = 0; i < 3; ++i)
    OrvexEngine_UI_Text_set_text(Checked(Entry<OrvexEngine_UI_Text_o>(self->ratingTexts, i)), game_records::S(U(ratings[i])), nullptr);
  OrvexEngine_UI_Text_set_text(Checked(self->nameText), team->displayName, nullptr);
  // The zeros matter: a value that the lookup does not write counts as no award in the loop below.
  int32_t awards[3] = {0, 0, 0};
  // A cup takes precedence over the competition entry; the entry is used only when no cup is set,
  // and is passed on unchecked.
  if (self->cup != nullptr) {
    Game_Shell_TournamentManager_GetCupBestAwards(nullptr, self->cup, team, &awards[0], &awards[1], &awards[2], nullptr);
  } else {
    Game_Shell_TournamentManager_GetEntryBestAwards(nullptr, self->entry, team, &awards[0], &awards[1], &awards[2], nullptr);
  }
  // An award of 0 leaves what the image showed; sprites are kept for values 3, 2 and 1.
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t award = awards[i];
    if (award < 1 || award > 3) continue;
    // The sprites are stored from the highest value down: award 3 takes sprite 0, award 2 sprite 1
    // and award 1 sprite 2.
    OrvexEngine_UI_Image_set_sprite(Checked(Entry<OrvexEngine_UI_Image_o>(self->awardImages, i)), Entry<OrvexEngine_Sprite_o>(self->awardSprites, 3 - award), nullptr);
  }
}

Game_Shell_Team_o* Game_Shell_TeamEntry_GetTeam(Game_Shell_TeamEntry_o* self, const MethodInfo*) { return Checked(self)->team; }

void Game_Shell_TeamEntry_OnClick(Game_Shell_TeamEntry_o* self, const MethodInfo*) {
  if (Checked(self)->clickAction != nullptr) OrvexEngine_Events_OrvexAction_Invoke(self->clickAction, nullptr);
}

// Switches the images' whole game objects. All three slots must be filled, since a short array or
// an empty slot raises.
void Game_Shell_TeamEntry_SetAwardsHidden(Game_Shell_TeamEntry_o* self, bool hidden, const MethodInfo*) {
  for (int32_t i = 0; i < 3; ++i) SetActive(Entry<OrvexEngine_UI_Image_o>(Checked(self)->awardImages, i), !hidden);
}

void Game_Shell_TeamEntry_RefreshLock(Game_Shell_TeamEntry_o* self, bool, bool, const MethodInfo*) {
  // Every team of these lists is available.
  if (Present(Checked(self)->lockOverlay)) OrvexEngine_GameObject_SetActive(self->lockOverlay, false, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Team card.

void Game_Shell_ScoreLabel_Refresh(Game_Shell_ScoreLabel_o* self, const MethodInfo*) {
  Game_Shell_ScoreLabel_Refresh_ResolveUsages();
  Game_Shell_Team_o* team = Checked(self)->team;
  if (!Present(team)) return;
  // The game object takes the team's name as well, so it can be told apart or found by that name.
  OrvexEngine_Object_set_name(reinterpret_cast<OrvexEngine_Object_o*>(ObjectOf(self)), team->displayName, nullptr);
  Units upper = U(team->displayName);
  // Each UTF-16 unit is converted by itself under the current C locale, so the length never
  // changes and letters whose capital form needs two characters are not expanded.
  for (char16_t& c : upper) c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
  OrvexEngine_UI_Text_set_text(Checked(self->nameText), game_records::S(upper), nullptr);
  // The badge is assigned even when it is null. That clears a former team's flag and lets the
  // selection call below see that there is none.
  OrvexEngine_UI_Image_set_sprite(Checked(self->flagImage), team->badge, nullptr);
  const Units separator = U(Game_Shell_ScoreLabel_Refresh_use_ratingsSeparator);
  // The order here is 1, 3, 2: ratings of 80, 75 and 70 for rating1 to rating3 read 80, 70, 75
  // with the separator between them.
  OrvexEngine_UI_Text_set_text(Checked(self->ratingsText),
                               game_records::S(U(team->rating1) + separator + U(team->rating3) + separator + U(team->rating2)), nullptr);
  // Applies the stored state again, because what is visible also depends on whether the new team
  // has a flag.
  Game_Shell_ScoreLabel_SetSelected(self, self->selected, nullptr);
}

void Game_Shell_ScoreLabel_SetSelected(Game_Shell_ScoreLabel_o* self, bool selected, const MethodInfo*) {
  Checked(self);
  OrvexEngine_GameObject_SetActive(Checked(self->selectedObject), selected, nullptr);
  // Without a flag the name stands in for it in either state.
  const bool flagShown = Present(OrvexEngine_UI_Image_get_sprite(Checked(self->flagImage), nullptr));
  // When selected, only the name is shown. Unselected with a flag, the flag and the ratings are
  // shown and the name is hidden; unselected without one, the name is shown beside the ratings.
  SetActive(self->nameText, selected || !flagShown);
  SetActive(self->flagImage, !selected);
  SetActive(self->ratingsText, !selected);
  // Kept so that a later refresh can restore the same state for another team.
  self->selected = selected;
}
