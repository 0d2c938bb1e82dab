// The main menu's mode buttons, its panel and side buttons, the team items' lock overlay and the cup
// screen's order of cups and teams, on the program's own managed code with the menu root's panel manager
// and the panels' animator stepped by hand.
#include <string>
#include <vector>

#include "MenuTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Managed/OrvexEngine/EventCalls.h"
#include "Managed/OrvexEngine/ManagedLists.h"
#include "gc/GCHandle.h"

namespace main_menu_tests {

using namespace menu_test;
using Team = Game_Shell_Team_o;
using Cup = Game_Shell_CupRules_o;
using Data = Game_Shell_GameData_o;
using Entry = Game_Shell_Competition_o;

// Copies the text into a new managed string. No handle is taken for it here, so callers store it
// in a managed field or pass it straight on.
TravikString* Str(const std::string& text) { return travik_string_new(text.c_str()); }
// Asks the engine's own object-to-bool conversion rather than testing the pointer, since a managed
// wrapper can outlive the native object it stood for. TearDown relies on this to skip assets that
// are already gone.
bool Alive(void* object) { return OrvexEngine_Object_op_Implicit(nullptr, static_cast<OrvexEngine_Object_o*>(object), nullptr); }
// Reads the elements as 32-bit integers, so only arrays of that element type may be passed. A null
// array gives an empty vector, which makes a comparison fail instead of crashing the test.
std::vector<int32_t> Ints(TravikArray* array) {
  std::vector<int32_t> out;
  for (uint32_t i = 0; array != nullptr && i < array->length; ++i) out.push_back(static_cast<int32_t*>(TravikArrayElements(array))[i]);
  return out;
}

// Fixture that gives each test a fresh GameData with four teams, an empty cup list and one
// competition. Managed objects made through the helpers are held by GC handles until TearDown.
class MainMenuTest : public PanelTest {
 protected:
  // The base set-up has to run first, because it supplies the root, the script helper and the
  // manager that is replaced here.
  void SetUp() override {
    PanelTest::SetUp();
    // The menu scenes' manager, which hands over to the match.
    DestroyObjectImmediate(reinterpret_cast<Object*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(manager))), true);
    manager = scripts.Attach<Manager>(*root, "Game.Shell", "MenuPanelManager");
    // Clearing the singleton before the lookup keeps a GameData from an earlier test from being
    // picked up.
    ResetSingleton("GameData");
    data = Game_Shell_GameData_FindCurrent(nullptr, nullptr);
    ASSERT_NE(nullptr, data);
    // The class static read on the next line is filled in by this call, so the order matters.
    Game_Shell_CupTexts_Texts_ResolveUsages();
    listClass = Game_Shell_CupTexts_Texts_use_teamListClass;
    // Both lists are created from the same list class and must exist before the loop below,
    // because NewTeam appends to data->Teams.
    data->Teams = reinterpret_cast<decltype(data->Teams)>(Kept(orvex_engine::NewList(listClass)));
    data->Cups = reinterpret_cast<decltype(data->Cups)>(Kept(orvex_engine::NewList(listClass)));
    // The size is read before the push, so the numbers run from 1 to 4: Oaks is teams[0] with
    // number 1, Ashes is teams[3] with number 4.
    for (const char* name : {"Oaks", "Elms", "Pines", "Ashes"}) teams.push_back(NewTeam(name, static_cast<int32_t>(teams.size()) + 1));
    entry = Asset<Entry>("Competition", "Friendly");
    entry->Key = Str("friendly");
  }
  void TearDown() override {
    // Assets go in reverse order of creation, while their handles still keep the wrappers valid
    // for the Alive check. Freeing the handles first would leave m_Made with pointers the
    // collector may reclaim.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
      if (Alive(*it)) OrvexEngine_Object_DestroyImmediate(nullptr, static_cast<OrvexEngine_Object_o*>(*it), true, nullptr);
    for (uint32_t handle : m_Handles) travik::gc::GCHandle::Free(handle);
    if (GameObject* made = Find("GameData")) DestroyObjectImmediate(made, true);
    ResetSingleton("GameData");
    PanelTest::TearDown();
  }
  // Takes a GC handle on the object and hands the same pointer back, so the call can wrap an
  // expression. The handle is released only in TearDown.
  template <class T>
  T* Kept(T* object) {
    m_Handles.push_back(travik::gc::GCHandle::New(reinterpret_cast<TravikObject*>(object), false));
    return object;
  }
  // Creates a scriptable object of the named Game.Shell class, and T must be the struct matching
  // that class. The name given becomes the engine object's name, which is what the cup comparison
  // test varies.
  template <class T>
  T* Asset(const char* className, const std::string& name) {
    auto* made = reinterpret_cast<T*>(OrvexEngine_ScriptableObject_CreateInstance_Type(
        nullptr, orvex_engine::TypeOf(scripts.Class("Game.Shell", className)), nullptr));
    m_Made.push_back(Kept(made));
    OrvexEngine_Object_set_name(reinterpret_cast<OrvexEngine_Object_o*>(made), Str(name), nullptr);
    return made;
  }
  // Builds a remote setting whose value in these tests is the default passed in. The lock test
  // depends on this: Remote(3) makes the item show a 3.
  Game_Shell_RemoteInt_o* Remote(int32_t value) {
    auto* record = Kept(reinterpret_cast<Game_Shell_RemoteInt_o*>(travik_object_new(scripts.Class("Game.Shell", "RemoteInt"))));
    Game_Shell_RemoteInt_ctor_KeyDefault(record, Str("absent/key"), value, nullptr);
    return record;
  }
  Game_Shell_RemoteBool_o* RemoteSwitch(bool value) {
    auto* record = Kept(reinterpret_cast<Game_Shell_RemoteBool_o*>(travik_object_new(scripts.Class("Game.Shell", "RemoteBool"))));
    Game_Shell_RemoteBool_ctor_KeyDefault(record, Str("absent/switch"), value, nullptr);
    return record;
  }
  // Creates a team that is unlocked by default, since both required numbers are 0. Both lock
  // switches are on, so a test can lock the team by replacing unlockRequired alone. The team also
  // joins data->Teams, in order of creation.
  Team* NewTeam(const std::string& name, int32_t number) {
    GameObject& object = scripts.Object(name.c_str());
    auto* team = scripts.Attach<Team>(object, "Game.Shell", "Team");
    team->number = number;
    team->displayName = Str(name);
    team->unlockId = Str("team." + name);
    team->unlockRequired = Remote(0);
    team->unlockRequiredAlt = Remote(0);
    team->CupLockSwitch = RemoteSwitch(true);
    team->ChoiceLockSwitch = RemoteSwitch(true);
    orvex_engine::Add(orvex_engine::AsObjectList(data->Teams), reinterpret_cast<TravikObject*>(team));
    return team;
  }
  // The interface sounds' singleton, given a music source.
  Game_Shell_GameAudio_o* MakeAudio() {
    auto* audio = reinterpret_cast<Game_Shell_GameAudio_o*>(Game_Shell_GameAudio_get_Instance_Probe());
    // The music source is added to the singleton's own game object, reached through the native
    // pointer cached in its managed wrapper.
    GameObject* holder = static_cast<GameObject*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(ObjectOf(audio))));
    audio->MusicSource = GameScripts::Wrapper<OrvexEngine_AudioSource_o>(AddComponent(*holder, kClassIDAudioSource, nullptr, nullptr));
    EXPECT_NE(nullptr, audio->MusicSource);
    return audio;
  }
  // The getter is shared generic code, and the method record passed to it decides which singleton
  // it returns. That record must be resolved first.
  static TravikObject* Game_Shell_GameAudio_get_Instance_Probe() {
    Game_Shell_ModeButton_SwitchMusic_ResolveUsages();
    return Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_ModeButton_SwitchMusic_use_audioInstance);
  }
  // A mode button of the class on an object with its button, woken and started.
  template <class T>
  T* MakeButton(const char* className) {
    GameObject& object = UiObject(className, root);
    AttachUi<OrvexEngine_UI_Button_o>(object, "OrvexEngine.UI", "Button");
    T* button = scripts.Attach<T>(object, "Game.Shell", className);
    // Activation waits until both components are attached, so the script wakes with its Button
    // already on the object.
    object.Activate();
    return button;
  }
  // Runs Start by hand and then raises the Button's click event, so the handler is reached the way
  // a real click reaches it. Start runs again on every call, and the tests click each button once.
  void Click(void* button) {
    Game_Shell_ModeButton_Start(reinterpret_cast<Game_Shell_ModeButton_o*>(button), nullptr);
    auto* ui = reinterpret_cast<OrvexEngine_UI_Button_o*>(OrvexEngine_Component_GetComponent_Type(
        reinterpret_cast<OrvexEngine_Component_o*>(button), orvex_engine_type("OrvexEngine.UI", "Button"), nullptr));
    OrvexEngine_Events_OrvexEvent_Invoke(reinterpret_cast<OrvexEngine_Events_OrvexEvent_o*>(OrvexEngine_UI_Button_get_onClick(ui, nullptr)), nullptr);
  }

  Data* data = nullptr;
  TravikClass* listClass = nullptr;
  Entry* entry = nullptr;
  // Index order matches data->Teams: Oaks, Elms, Pines, Ashes.
  std::vector<Team*> teams;
  std::vector<void*> m_Made;
  std::vector<uint32_t> m_Handles;
  // Native clips, destroyed by the music test itself and not by TearDown.
  std::vector<AudioClip*> m_Clips;
};

// Both match buttons write the whole set-up, name the panel current at the click as the one to return
// to, disable and hide it, and load the match scene; the main menu's next open completion clears the name.
TEST_F(MainMenuTest, AMatchButtonWritesItsWholeSetUpAndLeavesForTheMatchFromTheCurrentPanel) {
  struct Case {
    const char* className;
    std::string first, second;
    std::vector<int32_t> kits;
    int32_t level;
  };
  MakeAudio();
  // The quick button is given only a competition, so Pines and Oaks are its own pick from
  // data->Teams. The fixed button is handed teams[3] and teams[1], hence Ashes and Elms.
  for (const Case& c : {Case{"QuickMatchButton", "Pines", "Oaks", {0, 1}, 2}, Case{"FixedMatchButton", "Ashes", "Elms", {0, 0}, 0}}) {
    SCOPED_TRACE(c.className);
    // Emptied for each case so that the later count of one load belongs to this click alone.
    Loads().clear();
    auto* menu = MakePanel<Game_Shell_MainMenu_o>("MainMenu", "MainMenu");
    Game_Shell_PanelManager_OpenOnTop(manager, menu, false, nullptr);
    // These three fields start at values that differ from the expected ones, so a button that
    // leaves one untouched fails. Level 7, for instance, must become 2 or 0.
    data->ComputerOnly = true;
    data->MatchToggleA = true;
    data->MatchLevel = 7;
    const int before = gPlays;
    if (std::string(c.className) == "QuickMatchButton") {
      auto* button = MakeButton<Game_Shell_QuickMatchButton_o>(c.className);
      button->competition = entry;
      Click(button);
    } else {
      auto* button = MakeButton<Game_Shell_FixedMatchButton_o>(c.className);
      button->competition = entry;
      button->firstTeam = teams[3];
      button->secondTeam = teams[1];
      Click(button);
    }
    EXPECT_EQ(before + 1, gPlays) << "the click sound";
    EXPECT_EQ(entry, data->CurrentCompetition);
    EXPECT_EQ(c.first, Text(data->FirstTeam->displayName));
    EXPECT_EQ(c.second, Text(data->SecondTeam->displayName));
    EXPECT_EQ(c.kits, Ints(data->KitVariants));
    EXPECT_EQ(c.level, data->MatchLevel);
    EXPECT_FALSE(data->ComputerOnly);
    EXPECT_FALSE(data->MatchToggleA);
    EXPECT_EQ("MainMenu", Text(data->ModeName));
    EXPECT_EQ(1, data->LocalPlayerCount);
    EXPECT_EQ((std::vector<int32_t>{1, 0, 0, 0}), Ints(data->PlayerSlots));
    EXPECT_FALSE(Active(menu)) << "the current panel is put away";
    ASSERT_EQ(1u, Loads().size());
    EXPECT_EQ((std::pair<std::string, bool>{"Match", false}), Loads()[0]);

    // ModeName was just seen to hold the panel's name, so a null afterwards can only come from
    // this call.
    Game_Shell_MainMenu_OnOpenComplete(menu, nullptr);
    EXPECT_EQ(nullptr, data->ModeName);
  }
}

TEST_F(MainMenuTest, TheMainMenuPutsItsMusicBackOnOnlyWhenAnotherClipIsOnTheMusicSource) {
  auto* menu = MakePanel<Game_Shell_MainMenu_o>("MainMenu", "MainMenu");
  Game_Shell_GameAudio_o* audio = MakeAudio();
  // Each call produces a separate native clip and returns its managed wrapper, so the two clips
  // below compare as different.
  auto clip = [&]() {
    auto* made = static_cast<AudioClip*>(ProduceObject(kClassIDAudioClip, 0, kMemBaseObject, CreationMode::Register));
    m_Clips.push_back(made);
    return GameScripts::Wrapper<OrvexEngine_AudioClip_o>(made);
  };
  auto* menuMusic = clip();
  auto* modeMusic = clip();
  menu->menuMusic = menuMusic;
  // Starting from the other clip forces the first open completion to swap the clip and start
  // playback.
  OrvexEngine_AudioSource_set_clip(audio->MusicSource, modeMusic, nullptr);
  int before = gPlays;
  Game_Shell_MainMenu_OnOpenComplete(menu, nullptr);
  EXPECT_EQ(menuMusic, OrvexEngine_AudioSource_get_clip(audio->MusicSource, nullptr));
  EXPECT_EQ(before + 1, gPlays) << "started";
  // The counter is read again so that the second completion is measured on its own, with the menu
  // clip already in place.
  before = gPlays;
  Game_Shell_MainMenu_OnOpenComplete(menu, nullptr);
  EXPECT_EQ(before, gPlays) << "the menu music already on continues untouched";
  for (AudioClip* made : m_Clips) DestroySingleObject(made);
}

// Flag 9 off hides the optional object; on, it leaves the object as it is, hidden by an earlier refresh
// or shown.
TEST_F(MainMenuTest, TheSideButtonsHideTheirOptionalObjectOnlyWhileFlagNineIsOff) {
  GameObject& object = UiObject("SideButtons", root);
  auto* buttons = scripts.Attach<Game_Shell_MainMenuButtons_o>(object, "Game.Shell", "MainMenuButtons");
  GameObject& optional = UiObject("Optional", &object);
  optional.Activate();
  // The field takes a component rather than a game object, so the transform stands in for the
  // object.
  buttons->optionalObject = GameScripts::Wrapper<OrvexEngine_Component_o>(optional.GetTransform());
  struct Step {
    bool flag, activeBefore, activeAfter;
  };
  // The third step is the telling one: with the flag on and the object hidden, it stays hidden, so
  // the refresh never shows it.
  for (const Step& s : {Step{true, true, true}, Step{false, true, false}, Step{true, false, false}, Step{false, false, false}}) {
    config->flag9 = s.flag;
    // Setting the state before each refresh keeps a step from depending on the result of the one
    // before.
    OrvexEngine_GameObject_SetActive(ObjectOf(buttons->optionalObject), s.activeBefore, nullptr);
    Game_Shell_MainMenuButtons_Refresh(buttons, nullptr);
    EXPECT_EQ(s.activeAfter, Active(buttons->optionalObject)) << "flag " << s.flag << " shown before " << s.activeBefore;
  }
}

// The lock text counts the videos still missing, the singular for one; the build's switch off, or a
// required number of none, never shows the overlay.
TEST_F(MainMenuTest, ATeamItemShowsItsLockWithTheVideosStillMissingInTheSingularForOne) {
  GameObject& object = UiObject("TeamItem", root);
  auto* item = scripts.Attach<Game_Shell_TeamItem_o>(object, "Game.Shell", "TeamItem");
  GameObject& overlay = UiObject("Lock", &object);
  AddComponent(overlay, kClassIDCanvasRenderer, nullptr, nullptr);
  item->LockText = AttachUi<OrvexEngine_UI_Text_o>(overlay, "OrvexEngine.UI", "Text");
  // The text component also serves as the overlay, so showing or hiding the overlay acts on the
  // Lock object that carries the text.
  item->LockOverlay = reinterpret_cast<OrvexEngine_Component_o*>(item->LockText);
  object.Activate();
  Game_Shell_TeamItem_SetTeam(item, teams[0], nullptr);
  // The expected texts are put together from the program's own string literals, which can be read
  // only once this call has resolved them.
  Game_Shell_TeamItem_LockTexts_ResolveUsages();
  const std::string first = Text(Game_Shell_TeamItem_LockTexts_use_first), second = Text(Game_Shell_TeamItem_LockTexts_use_second);
  const std::string plural = Text(Game_Shell_TeamItem_LockTexts_use_plural), closing = Text(Game_Shell_TeamItem_LockTexts_use_teamClosing);
  struct Case {
    bool flag7;
    int32_t required;
    bool shown;
    std::string text;
  };
  // A requirement of 1 gives first, "1", second and closing, while 3 adds the plural piece before
  // closing. Nothing has been counted towards the unlock, so the missing number equals the
  // required one.
  for (const Case& c : {Case{true, 1, true, first + "1" + second + closing}, Case{true, 3, true, first + "3" + second + plural + closing},
                        Case{false, 3, false, ""}, Case{true, 0, false, ""}}) {
    config->flag7 = c.flag7;
    teams[0]->unlockRequired = Remote(c.required);
    // The overlay is switched on beforehand, so the two hidden cases prove that Refresh turns it
    // off.
    OrvexEngine_GameObject_SetActive(ObjectOf(item->LockOverlay), true, nullptr);
    Game_Shell_TeamItem_Refresh(item, true, false, nullptr);
    EXPECT_EQ(c.shown, Active(item->LockOverlay)) << c.flag7 << " " << c.required;
    if (c.shown) EXPECT_EQ(c.text, Text(item->LockText->m_Text));
  }
}

TEST_F(MainMenuTest, CupsAndTeamsAreOrderedByNameWhateverTheirCaseLowerCaseFirstOnATie) {
  struct Case {
    std::string a, b;
    int sign;
  };
  // "cup" against "Cup" expects -1, although plain character order would put the capital first.
  // "Cup" sorts before "Cups" as its prefix, and an empty name comes before "A".
  for (const Case& c : {Case{"Atlantic", "baltic", -1}, Case{"baltic", "Atlantic", 1}, Case{"cup", "Cup", -1}, Case{"Cup", "Cup", 0},
                        Case{"Cup", "Cups", -1}, Case{"", "A", -1}}) {
    auto* a = Asset<Cup>("CupRules", c.a);
    auto* b = Asset<Cup>("CupRules", c.b);
    const int32_t cups = Game_Shell_CupScreen_CompareCups(nullptr, a, b, nullptr);
    // Only the sign of a comparison matters, so the result is reduced to -1, 0 or 1: a result of
    // -5 becomes 0 - 1 = -1.
    EXPECT_EQ(c.sign, (cups > 0) - (cups < 0)) << c.a << " " << c.b;
    // Teams are compared by displayName, cups by the name of the asset, so the same pair of texts
    // is placed in both.
    teams[0]->displayName = Str(c.a);
    teams[1]->displayName = Str(c.b);
    const int32_t names = Game_Shell_CupScreen_CompareTeams(nullptr, teams[0], teams[1], nullptr);
    EXPECT_EQ(c.sign, (names > 0) - (names < 0)) << c.a << " " << c.b;
  }
}

}  // namespace main_menu_tests
