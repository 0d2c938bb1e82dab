// The main menu: the mode buttons write the player's whole choice into the game data and open the mode's
// next panel or leave for the match; the main menu panel clears the panel to return to once it has opened
// and puts its music back on; the side buttons open a panel, show the leaderboards and let the build's
// configuration hide one object.
#include "../ShellSupport.h"
#include "MenuSupport.h"
#include "vm/Object.h"

using namespace game_menus;

namespace {

using Mode = Game_Shell_ModeButton_o;
using Data = Game_Shell_GameData_o;

// The comma expression runs the resolve call first and then yields the named entry, so no use in
// Start can read an entry before it is resolved, whatever the order of the lines.
#define MODE_USE(name) (Game_Shell_ModeButton_Start_ResolveUsages(), Game_Shell_ModeButton_Start_use_##name)

// The game data's two kit variants; its player slots are made when a scene's data has none yet.
void SetKitVariants(Data* data, int32_t first, int32_t second) {
  // The length is tested before either write, so a short array raises the exception with both old
  // values still in place.
  if (Checked(data->KitVariants)->length < 2) travik::vm::Exception::RaiseIndexOutOfRangeException();
  auto* kits = static_cast<int32_t*>(TravikArrayElements(data->KitVariants));
  kits[0] = first;
  kits[1] = second;
}

// Marks the first slot with 1 and clears the rest, so four slots become 1, 0, 0, 0. An existing
// array is reused and fully overwritten, which removes assignments left from an earlier choice.
// The slots must be created before their address is taken.
void SetSinglePlayer(Data* data) {
  data->LocalPlayerCount = 1;
  if (data->PlayerSlots == nullptr) Game_Shell_GameData_CreatePlayerSlots(data, nullptr);
  auto* slots = static_cast<int32_t*>(TravikArrayElements(data->PlayerSlots));
  for (uintptr_t i = 0; i < data->PlayerSlots->length; ++i) slots[i] = i == 0 ? 1 : 0;
}

TravikString* NameOf(void* component) {
  return OrvexEngine_Object_get_name(reinterpret_cast<OrvexEngine_Object_o*>(ObjectOf(component)), nullptr);
}

// Only the upper bound is tested here, so callers pass an index of zero or more. Index 2 needs a
// list of at least three teams; a shorter one raises the out-of-range exception.
Game_Shell_Team_o* TeamAt(Data* data, int32_t index) {
  orvex_engine::ObjectList* teams = orvex_engine::AsObjectList(Checked(data->Teams));
  if (index >= orvex_engine::Count(teams)) travik::vm::Exception::RaiseArgumentOutOfRangeException("index");
  return reinterpret_cast<Game_Shell_Team_o*>(orvex_engine::At(teams, index));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The mode buttons.

void Game_Shell_ModeButton_Start(Mode* self, const MethodInfo*) {
  // The click actions use the three fields filled here without looking them up again, so each
  // derived button's Start must forward to this one.
  Checked(self)->gameData = reinterpret_cast<Data*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, MODE_USE(dataInstance)));
  // The manager is found by object name, and such a search sees active objects only, so that
  // object has to be active when the button starts.
  OrvexEngine_GameObject_o* root = OrvexEngine_GameObject_Find(nullptr, MODE_USE(managerObject), nullptr);
  self->panelManager = ComponentOnObject<Game_Shell_PanelManager_o>(root, MODE_USE(managerClass));
  self->button = ComponentOf<OrvexEngine_UI_Button_o>(self, MODE_USE(buttonClass));
  // The click runs the most derived override of the click action.
  const MethodInfo* click = travik::vm::Object::GetVirtualMethod(reinterpret_cast<TravikObject*>(self), MODE_USE(click));
  // The action is bound to this button and to the override found above, so one registration here
  // serves every kind of mode button.
  auto* action = game_shell::NewAction(MODE_USE(actionClass), click, reinterpret_cast<TravikObject*>(self));
  OrvexEngine_Events_OrvexEvent_AddListener(
      reinterpret_cast<OrvexEngine_Events_OrvexEvent_o*>(OrvexEngine_UI_Button_get_onClick(Checked(self->button), nullptr)),
      reinterpret_cast<OrvexEngine_Events_OrvexAction_o*>(action), nullptr);
}

// The base action does nothing. A derived button supplies the real one, which Start picks up
// through the virtual lookup.
void Game_Shell_ModeButton_OnClick(Mode*, const MethodInfo*) {}

// Uses no instance, so callers pass null for the first argument. An absent clip leaves the current
// music playing. The running clip is not compared with the new one, so choosing the same music
// starts it again.
void Game_Shell_ModeButton_SwitchMusic(TravikObject*, OrvexEngine_AudioClip_o* clip, const MethodInfo*) {
  Game_Shell_ModeButton_SwitchMusic_ResolveUsages();
  if (!Present(clip)) return;
  auto* audio = reinterpret_cast<Game_Shell_GameAudio_o*>(
      Checked(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_ModeButton_SwitchMusic_use_audioInstance)));
  // The clip is set before Play, since Play starts whatever clip the source holds at that moment.
  OrvexEngine_AudioSource_set_clip(Checked(audio->MusicSource), clip, nullptr);
  OrvexEngine_AudioSource_Play_Now(audio->MusicSource, nullptr);
}

// Holds the part of the choice that both match buttons share. The mode takes its name from the
// panel that is current at the click, so this has to run before LoadMatch leaves that panel.
void Game_Shell_ModeButton_WriteCommonSetUp(Mode* self, const MethodInfo*) {
  Data* data = Checked(Checked(self)->gameData);
  data->MatchToggleA = false;
  data->ModeName = NameOf(Checked(Checked(self->panelManager)->Current));
  SetSinglePlayer(data);
}

void Game_Shell_ModeButton_LoadMatch(Mode* self, const MethodInfo*) {
  Game_Shell_ModeButton_LoadMatch_ResolveUsages();
  // Loading a match needs the menu's own kind of panel manager. IsInst gives null for any other
  // kind, so the result goes through Checked before it is used.
  auto* menus = reinterpret_cast<Game_Shell_MenuPanelManager_o*>(travik::vm::Object::IsInst(
      reinterpret_cast<TravikObject*>(Checked(Checked(self)->panelManager)), Game_Shell_ModeButton_LoadMatch_use_menuManagerClass));
  Game_Shell_MenuPanelManager_LoadMatchScene(Checked(menus), self->panelManager->Current, nullptr);
}

// Forwards to the shared set-up, without which the click below would find no game data or panel
// manager.
void Game_Shell_CompetitionMusicButton_Start(Game_Shell_CompetitionMusicButton_o* self, const MethodInfo*) { Game_Shell_ModeButton_Start(self, nullptr); }
void Game_Shell_CompetitionMusicButton_OnClick(Game_Shell_CompetitionMusicButton_o* self, const MethodInfo*) {
  PlayClick();
  Game_Shell_ModeButton_SwitchMusic(nullptr, Checked(self)->modeMusic, nullptr);
  // The competition is stored before the panel opens, so code that runs during opening already
  // reads the new choice.
  Checked(self->gameData)->CurrentCompetition = self->competition;
  Game_Shell_PanelManager_OpenOnTop(Checked(self->panelManager), self->targetPanel, true, nullptr);
}

void Game_Shell_CompetitionButton_Start(Game_Shell_CompetitionButton_o* self, const MethodInfo*) { Game_Shell_ModeButton_Start(self, nullptr); }
// The same path as the music variant but without a clip, so whatever is playing carries on into
// the next panel.
void Game_Shell_CompetitionButton_OnClick(Game_Shell_CompetitionButton_o* self, const MethodInfo*) {
  PlayClick();
  Checked(Checked(self)->gameData)->CurrentCompetition = self->competition;
  Game_Shell_PanelManager_OpenOnTop(Checked(self->panelManager), self->targetPanel, true, nullptr);
}

void Game_Shell_QuickMatchButton_Start(Game_Shell_QuickMatchButton_o* self, const MethodInfo*) { Game_Shell_ModeButton_Start(self, nullptr); }
// Starts a match with no further questions, so every value has to be written here. The game data
// outlives the click, and a field left out would keep its value from an earlier mode.
void Game_Shell_QuickMatchButton_OnClick(Game_Shell_QuickMatchButton_o* self, const MethodInfo*) {
  PlayClick();
  Game_Shell_ModeButton_SwitchMusic(nullptr, Checked(self)->modeMusic, nullptr);
  Data* data = Checked(self->gameData);
  data->CurrentCompetition = self->competition;
  // The teams come from fixed places in the game data's list, the third entry first and the first
  // entry second. The list therefore needs at least three teams in a settled order.
  data->FirstTeam = TeamAt(data, 2);
  data->SecondTeam = TeamAt(data, 0);
  SetKitVariants(data, 0, 1);
  data->MatchLevel = 2;
  data->ComputerOnly = false;
  // Both calls come last and in this order: the shared values complete the choice, and only then
  // does the scene load begin.
  Game_Shell_ModeButton_WriteCommonSetUp(self, nullptr);
  Game_Shell_ModeButton_LoadMatch(self, nullptr);
}

void Game_Shell_FixedMatchButton_Start(Game_Shell_FixedMatchButton_o* self, const MethodInfo*) { Game_Shell_ModeButton_Start(self, nullptr); }
// Unlike the quick match, the teams come from the button's own fields, so the list of teams is not
// consulted. Both kit variants are 0, and the music is left alone.
void Game_Shell_FixedMatchButton_OnClick(Game_Shell_FixedMatchButton_o* self, const MethodInfo*) {
  PlayClick();
  Data* data = Checked(Checked(self)->gameData);
  data->CurrentCompetition = self->competition;
  data->ComputerOnly = false;
  data->FirstTeam = self->firstTeam;
  data->SecondTeam = self->secondTeam;
  SetKitVariants(data, 0, 0);
  data->MatchLevel = 0;
  Game_Shell_ModeButton_WriteCommonSetUp(self, nullptr);
  Game_Shell_ModeButton_LoadMatch(self, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// The main menu panel and its side buttons.

void Game_Shell_MainMenu_Awake(Game_Shell_MainMenu_o* self, const MethodInfo*) {
  // The base panel's own set-up runs first, then the manager that OpenTargetPanel needs is kept.
  Game_Shell_UiPanel_Awake(Checked(self), nullptr);
  self->panelManager = FindManager();
}

void Game_Shell_MainMenu_OnOpenComplete(Game_Shell_MainMenu_o* self, const MethodInfo*) {
  Game_Shell_MainMenu_OnOpenComplete_ResolveUsages();
  Game_Shell_PopupPanel_OnOpenComplete(Checked(self), nullptr);
  auto* data = reinterpret_cast<Data*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_MainMenu_OnOpenComplete_use_dataInstance));
  // Undoes the name that WriteCommonSetUp stored, so a mode chosen earlier does not linger once
  // the player is back here.
  Checked(data)->ModeName = nullptr;
  auto* audio = reinterpret_cast<Game_Shell_GameAudio_o*>(
      Checked(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_MainMenu_OnOpenComplete_use_audioInstance)));
  OrvexEngine_AudioSource_o* music = Checked(audio->MusicSource);
  // If the menu music is already the source's clip, it is left alone and does not jump back to its
  // start each time the panel opens. After a mode button changed the clip, the lines below restore
  // it.
  if (Same(OrvexEngine_AudioSource_get_clip(music, nullptr), self->menuMusic)) return;
  OrvexEngine_AudioSource_set_clip(music, self->menuMusic, nullptr);
  OrvexEngine_AudioSource_Play_Now(music, nullptr);
}

void Game_Shell_MainMenu_OpenTargetPanel(Game_Shell_MainMenu_o* self, const MethodInfo*) {
  PlayClick();
  Game_Shell_PanelManager_OpenOnTop(Checked(Checked(self)->panelManager), self->targetPanel, true, nullptr);
}

void Game_Shell_MainMenu_PlayClick(Game_Shell_MainMenu_o*, const MethodInfo*) { PlayClick(); }

void Game_Shell_MainMenuButtons_OnEnable(Game_Shell_MainMenuButtons_o* self, const MethodInfo*) {
  Game_Shell_MainMenuButtons_OnEnable_ResolveUsages();
  // The app instance has to exist before Refresh, at the end of this method, reads its
  // configuration.
  Game_Shell_Singleton_1_EnsureInstance_System_Object(nullptr, Game_Shell_MainMenuButtons_OnEnable_use_ensureApp);
  // The handler is made once and kept, because the object can be enabled many times and OnDisable
  // has to remove the same delegate that was added.
  if (Checked(self)->refreshHandler == nullptr)
    self->refreshHandler = reinterpret_cast<OrvexEngine_Events_OrvexAction_o*>(game_shell::NewAction(
        Game_Shell_MainMenuButtons_OnEnable_use_actionClass, Game_Shell_MainMenuButtons_OnEnable_use_refresh, reinterpret_cast<TravikObject*>(self)));
  // A document loaded already calls the handler at once.
  Game_Shell_ServerConfig_AddLoadedListener(nullptr, self->refreshHandler, nullptr);
  // Applies the configuration as it stands now, without waiting for a document to load. Refresh
  // may run twice in one enable, which is harmless because hiding a hidden object changes nothing.
  Game_Shell_MainMenuButtons_Refresh(self, nullptr);
}

void Game_Shell_MainMenuButtons_OnDisable(Game_Shell_MainMenuButtons_o* self, const MethodInfo*) {
  // Pairs with the registration in OnEnable, so a disabled object is not called when a document
  // loads later. With no handler made yet there is nothing to remove.
  if (Checked(self)->refreshHandler != nullptr) Game_Shell_ServerConfig_RemoveLoadedListener(nullptr, self->refreshHandler, nullptr);
}

// Hides only: an object an earlier refresh hid stays hidden when the flag is on again.
void Game_Shell_MainMenuButtons_Refresh(Game_Shell_MainMenuButtons_o* self, const MethodInfo*) {
  // Acts only when the flag is off; with the flag on, the object keeps the state it already has.
  if (!Checked(Game_Shell_AppManager_get_Config(nullptr, nullptr))->flag9) SetActive(Checked(self)->optionalObject, false);
}

void Game_Shell_MainMenuButtons_OpenTargetPanel(Game_Shell_MainMenuButtons_o* self, const MethodInfo*) {
  PlayClick();
  // The manager is looked up at each click, since this component keeps no reference to it as the
  // main menu panel does.
  Game_Shell_PanelManager_OpenOnTop(Checked(FindManager()), Checked(self)->targetPanel, true, nullptr);
}

void Game_Shell_MainMenuButtons_ShowLeaderboards(Game_Shell_MainMenuButtons_o*, const MethodInfo*) {
  PlayClick();
  Game_Shell_GameCenterFacade_ShowLeaderboards(nullptr, nullptr);
}
