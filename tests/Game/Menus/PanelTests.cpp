// The shell's panels on the program's own managed code: the panel manager's history and back targets,
// the covered panels' navigation and selection, the animation events' decisions on an animator the test
// steps by hand, the message and confirmation boxes and the time switch.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FrameClock.h"
#include "Game.h"
#include "GameScripts.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "TravikApi.h"
#include "vm/Class.h"
#include "vm/Runtime.h"

namespace {

using Panel = Game_Shell_UiPanel_o;
using Manager = Game_Shell_PanelManager_o;

// The animator as the panels drive it: the open parameter of each animator and the states the test puts
// it in; every write of the parameter is recorded in order.
struct AnimatorState {
  bool open = false;
  std::string current, next;
};
// The names match those of the shared header, but the unnamed namespace keeps them private to this
// file, so the two sets of state do not mix.
std::map<OrvexEngine_Animator_o*, AnimatorState>& Animators() {
  static std::map<OrvexEngine_Animator_o*, AnimatorState> animators;
  return animators;
}
std::vector<std::pair<OrvexEngine_Animator_o*, bool>>& Writes() {
  // The log shows what the map cannot: a parameter that is cleared and set again within one call
  // ends with the value it had before.
  static std::vector<std::pair<OrvexEngine_Animator_o*, bool>> writes;
  return writes;
}
std::string Text(TravikString* s) {
  std::string out;
  // The null test comes first in the condition, so a null string gives an empty result without its
  // length being read. Characters are narrowed to char, which suits the ASCII names used here.
  for (int32_t i = 0; s != nullptr && i < s->length; ++i) out += static_cast<char>(TravikStringChars(s)[i]);
  return out;
}
int32_t Hash(const std::string& name) { return OrvexEngine_Animator_StringToHash(nullptr, travik_string_new(name.c_str()), nullptr); }
void HookSetBool(OrvexEngine_Animator_o* animator, TravikString* name, bool value) {
  EXPECT_EQ("Open", Text(name));
  Animators()[animator].open = value;
  Writes().push_back({animator, value});
}
bool HookGetBool(OrvexEngine_Animator_o* animator, TravikString* name) {
  EXPECT_EQ("Open", Text(name));
  return Animators()[animator].open;
}
OrvexEngine_AnimatorStateInfo_t StateNamed(const std::string& name) {
  OrvexEngine_AnimatorStateInfo_t info{};
  // With no name the hash stays zero, which matches none of the states the tests name. That is how
  // an animator without a transition answers for its next state.
  if (!name.empty()) info.m_Name = Hash(name);
  return info;
}
OrvexEngine_AnimatorStateInfo_t HookCurrent(OrvexEngine_Animator_o* animator, int32_t) { return StateNamed(Animators()[animator].current); }
OrvexEngine_AnimatorStateInfo_t HookNext(OrvexEngine_Animator_o* animator, int32_t) { return StateNamed(Animators()[animator].next); }

// The interface sounds: every play of an audio source counts; clips have no length.
int gPlays = 0;
// BoxTest sets the counter back to zero in its SetUp, and its message box test is the one that
// reads it.
void HookPlay(OrvexEngine_AudioSource_o*, uint64_t) { ++gPlays; }
float HookLength(OrvexEngine_AudioClip_o*) { return 0.0f; }

class TestScreen : public ScreenManager {
 public:
  int32_t GetWidth() const override { return 640; }
  int32_t GetHeight() const override { return 480; }
  void SetSleepTimeout(int32_t) override {}
};

// Builds the world for one test, and is also the base of BoxTest. The folder and the scripts are
// declared before the raw pointers and outlive TearDown, which still needs both managed code and
// the documents path.
class PanelTest : public ::testing::Test {
 protected:
  // A suite runs this once before its first test. BoxTest inherits it, so the same hooks are
  // registered again for that suite, which changes nothing.
  static void SetUpTestSuite() {
    GameScripts start;
    ScriptingAddInternalCall("OrvexEngine.Animator::SetBoolString", reinterpret_cast<const void*>(&HookSetBool));
    ScriptingAddInternalCall("OrvexEngine.Animator::GetBoolString", reinterpret_cast<const void*>(&HookGetBool));
    ScriptingAddInternalCall("OrvexEngine.Animator::GetCurrentAnimatorStateInfo", reinterpret_cast<const void*>(&HookCurrent));
    ScriptingAddInternalCall("OrvexEngine.Animator::GetNextAnimatorStateInfo", reinterpret_cast<const void*>(&HookNext));
    ScriptingAddInternalCall("OrvexEngine.AudioSource::Play", reinterpret_cast<const void*>(&HookPlay));
    ScriptingAddInternalCall("OrvexEngine.AudioClip::get_length", reinterpret_cast<const void*>(&HookLength));
  }
  void SetUp() override {
    // Entries are keyed by animator address, and an address can be used again by a later test, so
    // old entries must not remain.
    Animators().clear();
    Writes().clear();
    // The screen the application manager watches; the screen manager owns it once set.
    SetScreenManager(new TestScreen);
    // A leftover instance would be taken for a living manager, so the statics are cleared before
    // the first object of the test wakes.
    for (const char* name : kManagers) ResetSingleton(name);
    // The save dictionary the managers the application manager makes keep is a file of this test's own.
    SetDocumentsPath(documents.Path().c_str());
    // The build configuration the input facade reads.
    m_AppStatics = static_cast<Game_Shell_AppManager_StaticFields*>(scripts.Class("Game.Shell", "AppManager")->staticFields);
    config = reinterpret_cast<Game_Shell_AppConfig_o*>(travik_object_new(scripts.Class("Game.Shell", "AppConfig")));
    Game_Shell_AppConfig_ctor(config, nullptr);
    // The configuration has to be in place before anything asks the input facade, as reading the
    // selected object does.
    m_AppStatics->s_Config = config;
    GameObject& systemObject = scripts.Object("EventSystem");
    m_System = AttachUi<OrvexEngine_EventSystems_EventSystem_o>(systemObject, "OrvexEngine.EventSystems", "EventSystem");
    systemObject.Activate();
    // The object's name is part of the setup, since the manager is found by it. A test below
    // renames the object to show this.
    root = &scripts.Object("MenuRoot");
    manager = scripts.Attach<Manager>(*root, "Game.Shell", "PanelManager");
    root->Activate();
  }
  void TearDown() override {
    // The configuration belongs to this test, so the static field lets go of it first.
    m_AppStatics->s_Config = nullptr;
    while (GameObject* played = Find("One shot audio")) DestroyObjectImmediate(played, true);
    for (const char* name : kManagers) {
      // A manager is made just when something asks for it, so finding none is normal here. The
      // statics are reset either way.
      if (GameObject* made = Find(name)) DestroyObjectImmediate(made, true);
      ResetSingleton(name);
    }
    // These scripts were made one per AttachUi call, and nothing else in the fixture destroys
    // them.
    for (MonoScript* script : m_UiScripts) DestroySingleObject(script);
    SetScreenManager(nullptr);
    SetDocumentsPath("");
  }
  // The panels' shown step asks the application manager, whose wake-up makes these.
  static constexpr const char* kManagers[] = {"AppManager",   "AnalyticsManager", "AnalyticsEnabler", "DebugSettings", "GameAudio",
                                              "QualityManager", "AdManager",      "GameCenterFacade", "PromoManager",  "VideoRecording",
                                              "ServerConfig", "SaveManager",      "GameInput"};
  void ResetSingleton(const char* name) {
    // The singleton fields belong to the generic base, which is a separate class for each manager,
    // so each name has to be reset on its own parent.
    TravikClass* base = travik_class_get_parent(scripts.Class(std::string(name) == "GameInput" ? "Game.Match" : "Game.Shell", name));
    travik::vm::Class::Init(base);
    // The fields are read through the layout made for plain objects. It fits the other managers
    // too, because the type argument changes only what kind of reference the instance is.
    auto* statics = static_cast<Game_Shell_Singleton_1_System_Object_StaticFields*>(base->staticFields);
    statics->s_Instance = nullptr;
    statics->s_Quitting = false;
  }
  static GameObject* Find(const char* name) {
    auto* found = OrvexEngine_GameObject_Find(nullptr, travik_string_new(name), nullptr);
    // The managed wrapper holds the pointer to the native object, which is what
    // DestroyObjectImmediate takes. A missing object gives null.
    return found != nullptr ? static_cast<GameObject*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(found))) : nullptr;
  }
  template <class Managed>
  Managed* AttachUi(GameObject& object, const char* space, const char* name) {
    MonoScript* script = CreateMonoScriptForClass(scripts.Class(space, name, "OrvexEngine.UI"));
    m_UiScripts.push_back(script);
    auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
    // The behaviour joins its object before it gets its script, so the instance already has an
    // owner when it is created.
    object.AddComponentInternal(behaviour);
    behaviour->SetScript(PPtr<MonoScript>(script));
    EXPECT_NE(nullptr, behaviour->GetInstance()) << name;
    return reinterpret_cast<Managed*>(behaviour->GetInstance());
  }
  // An inactive object with a rectangle under the parent.
  static GameObject& UiObject(const char* name, GameObject* parent) {
    GameObject* object = CreateGameObjectWithHideFlags(name, false, 0, "RectTransform", nullptr);
    object->GetTransform()->SetParent(parent->GetTransform(), false);
    return *object;
  }
  // A panel of the class under the manager's object, with its animator, canvas group and rectangle, and
  // two navigable buttons; it wakes (and so hides itself) as it is made.
  template <class T = Panel>
  T* MakePanel(const char* name, const char* className = "UiPanel") {
    GameObject& object = UiObject(name, root);
    // The script comes after the components it works with, and activation comes last, because the
    // panel hides itself through its canvas group as soon as it wakes.
    AddComponent(object, kClassIDCanvasGroup, nullptr, nullptr);
    AddComponent(object, kClassIDAnimator, nullptr, nullptr);
    for (int i = 0; i < 2; ++i) {
      GameObject& button = UiObject(i == 0 ? "First" : "Second", &object);
      AttachUi<OrvexEngine_UI_Selectable_o>(button, "OrvexEngine.UI", "Selectable");
      scripts.Attach<Game_Shell_UiNavigation_o>(button, "Game.Shell", "UiNavigation");
      button.Activate();
    }
    T* panel = scripts.Attach<T>(object, "Game.Shell", className);
    object.Activate();
    return panel;
  }
  OrvexEngine_UI_Selectable_o* Button(Panel* panel, int i) {
    // MakePanel adds the buttons as the first children, so the child index is also the button
    // number.
    auto* child = OrvexEngine_Transform_GetChild(OrvexEngine_Component_get_transform(reinterpret_cast<OrvexEngine_Component_o*>(panel), nullptr), i, nullptr);
    return reinterpret_cast<OrvexEngine_UI_Selectable_o*>(OrvexEngine_Component_GetComponent_Type(
        reinterpret_cast<OrvexEngine_Component_o*>(child), orvex_engine_type("OrvexEngine.UI", "Selectable"), nullptr));
  }
  System_Type_o* orvex_engine_type(const char* space, const char* name) {
    return reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(scripts.Class(space, name, "OrvexEngine.UI"))));
  }
  static OrvexEngine_GameObject_o* ObjectOf(void* component) {
    return OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(component), nullptr);
  }
  static bool Active(void* component) { return OrvexEngine_GameObject_get_activeSelf(ObjectOf(component), nullptr); }
  // This reads the group's own flag, which the panel clears when it is covered or closing.
  static bool Interactable(Panel* panel) { return OrvexEngine_CanvasGroup_get_interactable(panel->canvasGroup, nullptr); }
  static int32_t Mode(OrvexEngine_UI_Selectable_o* selectable) { return OrvexEngine_UI_Selectable_get_navigation(selectable, nullptr).m_Mode; }
  static void SetMode(OrvexEngine_UI_Selectable_o* selectable, int32_t mode) {
    // Writing back the whole structure keeps the navigation targets and changes just the mode.
    OrvexEngine_UI_Navigation_t navigation = OrvexEngine_UI_Selectable_get_navigation(selectable, nullptr);
    navigation.m_Mode = mode;
    OrvexEngine_UI_Selectable_set_navigation(selectable, navigation, nullptr);
  }
  static OrvexEngine_GameObject_o* Selected() { return Game_Match_GameInput_GetSelectedObject(nullptr, nullptr); }
  static void Select(void* component) { Game_Match_GameInput_SetSelectedObject(nullptr, ObjectOf(component), nullptr); }
  int32_t HistoryCount() { return System_Collections_Stack_get_Count(manager->History, nullptr); }
  // This is the value last written to the open parameter. It says nothing about whether the object
  // is active, which changes later, when the closing clip ends.
  static bool IsOpen(Panel* panel) { return Animators()[panel->animator].open; }
  void StartManager() { Game_Shell_PanelManager_Start(manager, nullptr); }

  TemporaryFolder documents{"orvex_menu_documents_"};
  GameScripts scripts;
  game_test::FrameTime time;
  OrvexEngine_EventSystems_EventSystem_o* m_System = nullptr;
  GameObject* root = nullptr;
  Manager* manager = nullptr;
  std::vector<MonoScript*> m_UiScripts;
  Game_Shell_AppManager_StaticFields* m_AppStatics = nullptr;
  Game_Shell_AppConfig_o* config = nullptr;
};

TEST_F(PanelTest, AWakingPanelHidesItselfTransparentAndStretched) {
  Panel* panel = MakePanel("Screen");
  // MakePanel activated the object, so being inactive now is the work of the panel's own wake-up.
  EXPECT_FALSE(Active(panel));
  EXPECT_EQ(0.0f, OrvexEngine_CanvasGroup_get_alpha(panel->canvasGroup, nullptr));
  EXPECT_FALSE(Interactable(panel));
  EXPECT_FALSE(OrvexEngine_CanvasGroup_get_blocksRaycasts(panel->canvasGroup, nullptr));
  auto* rect = reinterpret_cast<OrvexEngine_RectTransform_o*>(OrvexEngine_Component_get_transform(reinterpret_cast<OrvexEngine_Component_o*>(panel), nullptr));
  // An upper anchor at (1, 1) with zero offsets makes the rectangle reach the edges of its parent,
  // whatever size the parent has.
  const OrvexEngine_Vector2_t max = OrvexEngine_RectTransform_get_anchorMax(rect, nullptr);
  EXPECT_EQ(1.0f, max.x);
  EXPECT_EQ(1.0f, max.y);
  EXPECT_EQ(0.0f, OrvexEngine_RectTransform_get_offsetMin(rect, nullptr).x);
  EXPECT_EQ(0.0f, OrvexEngine_RectTransform_get_offsetMax(rect, nullptr).y);
}

TEST_F(PanelTest, StartOpensTheInitialPanelWithAnEmptyHistoryAndOpenOnTopRecordsTheBackTarget) {
  Panel* menu = MakePanel("Menu");
  Panel* options = MakePanel("Options");
  manager->InitialPanel = menu;
  StartManager();
  EXPECT_EQ(menu, manager->Current);
  EXPECT_EQ(0, HistoryCount());
  EXPECT_TRUE(Active(menu));
  EXPECT_TRUE(IsOpen(menu));
  // No earlier panel: no back target.
  EXPECT_EQ(nullptr, menu->BackTarget);

  // The true argument asks for the panel being replaced to be stored as the new panel's back
  // target.
  Game_Shell_PanelManager_OpenOnTop(manager, options, true, nullptr);
  EXPECT_EQ(options, manager->Current);
  EXPECT_FALSE(IsOpen(menu));
  EXPECT_TRUE(IsOpen(options));
  EXPECT_EQ(menu, options->BackTarget);
  // Replacing a panel does not touch the history. The stack grows through PushAndOpen.
  EXPECT_EQ(0, HistoryCount());
  // Drawn in front of its siblings.
  auto* transform = OrvexEngine_Component_get_transform(reinterpret_cast<OrvexEngine_Component_o*>(options), nullptr);
  // The last child is drawn on top. With two panels under the manager the count is 2, so the
  // expected index is 1.
  EXPECT_EQ(OrvexEngine_Transform_get_childCount(OrvexEngine_Component_get_transform(reinterpret_cast<OrvexEngine_Component_o*>(manager), nullptr), nullptr) - 1,
            OrvexEngine_Transform_GetSiblingIndex(transform, nullptr));
  // Without recording, the back target stays whatever it was; going back opens it.
  Game_Shell_PanelManager_OpenOnTop(manager, menu, false, nullptr);
  EXPECT_EQ(menu, options->BackTarget);
  Game_Shell_PanelManager_OpenOnTop(manager, options, false, nullptr);
  // The front panel is options, whose target is still menu from the first opening, so menu comes
  // back.
  Game_Shell_PanelManager_OpenBackTarget(manager, nullptr);
  EXPECT_EQ(menu, manager->Current);

  // The same panel again: closed and opened in the one call.
  Writes().clear();
  Game_Shell_PanelManager_OpenOnTop(manager, menu, false, nullptr);
  // The open flag is true before and after the call, so the write log is what proves that the
  // panel was closed first and then opened.
  ASSERT_EQ(2u, Writes().size());
  EXPECT_EQ(std::make_pair(menu->animator, false), Writes()[0]);
  EXPECT_EQ(std::make_pair(menu->animator, true), Writes()[1]);

  // No panel: the current one closes and none is current.
  Game_Shell_PanelManager_OpenOnTop(manager, nullptr, true, nullptr);
  EXPECT_EQ(nullptr, manager->Current);
  EXPECT_FALSE(IsOpen(menu));
}

TEST_F(PanelTest, TwoPushesAndTwoBacksReturnInReverseOrderWithSelectionAndNavigationRestored) {
  Panel* screen = MakePanel("Screen");
  Panel* dialog = MakePanel("Dialog");
  Panel* question = MakePanel("Question");
  manager->InitialPanel = screen;
  StartManager();
  Game_Shell_UiPanel_OnOpenComplete(screen, nullptr);
  // The two buttons get different modes, so restoring one shared value to both would fail below.
  // The second one's 0 equals the value used for covered panels and has to come back as 0.
  SetMode(Button(screen, 0), 3);
  SetMode(Button(screen, 1), 0);
  // The second button is selected, so that falling back to the first one would show up as an
  // error.
  Select(Button(screen, 1));

  // Nothing to push: nothing changes.
  Game_Shell_PanelManager_PushAndOpen(manager, nullptr, nullptr);
  EXPECT_EQ(0, HistoryCount());
  EXPECT_EQ(screen, manager->Current);

  // A target left from earlier use is planted here to show that pushing clears it. A pushed panel
  // is left through the history instead.
  dialog->BackTarget = question;
  Game_Shell_PanelManager_PushAndOpen(manager, dialog, nullptr);
  EXPECT_EQ(dialog, manager->Current);
  EXPECT_EQ(nullptr, dialog->BackTarget);
  EXPECT_EQ(1, HistoryCount());
  EXPECT_FALSE(Interactable(screen));
  // Covered, the screen stays open and keeps blocking rays.
  EXPECT_TRUE(IsOpen(screen));
  EXPECT_TRUE(OrvexEngine_CanvasGroup_get_blocksRaycasts(screen->canvasGroup, nullptr));
  // Covering sets the mode of both buttons to 0, which keeps controller navigation out of the
  // panel behind. The old modes, 3 and 0, are kept for the return.
  EXPECT_EQ(0, Mode(Button(screen, 0)));
  EXPECT_EQ(0, Mode(Button(screen, 1)));
  EXPECT_EQ(ObjectOf(Button(screen, 1)), screen->SavedSelection);

  Game_Shell_UiPanel_OnOpenComplete(dialog, nullptr);
  // The dialog gets modes of its own, so the two levels cannot pass by restoring each other's
  // values.
  SetMode(Button(dialog, 0), 2);
  SetMode(Button(dialog, 1), 4);
  Select(Button(dialog, 0));
  Game_Shell_PanelManager_PushAndOpen(manager, question, nullptr);
  // The stack now holds the screen with the dialog above it. The first step back therefore gives
  // the dialog and the second the screen.
  EXPECT_EQ(2, HistoryCount());

  Game_Shell_PanelManager_GoBack(manager, nullptr);
  EXPECT_EQ(dialog, manager->Current);
  EXPECT_FALSE(IsOpen(question));
  EXPECT_TRUE(Interactable(dialog));
  EXPECT_EQ(2, Mode(Button(dialog, 0)));
  EXPECT_EQ(4, Mode(Button(dialog, 1)));
  EXPECT_EQ(ObjectOf(Button(dialog, 0)), Selected());
  // The mark lasts until the panel's next LateUpdate, so that a press used to go back is not taken
  // as a press on the panel it uncovers.
  EXPECT_TRUE(dialog->JustReturned);
  Game_Shell_UiPanel_LateUpdate(dialog, nullptr);
  EXPECT_FALSE(dialog->JustReturned);

  Game_Shell_PanelManager_GoBack(manager, nullptr);
  EXPECT_EQ(screen, manager->Current);
  EXPECT_TRUE(Interactable(screen));
  EXPECT_EQ(3, Mode(Button(screen, 0)));
  EXPECT_EQ(0, Mode(Button(screen, 1)));
  EXPECT_EQ(ObjectOf(Button(screen, 1)), Selected());
  EXPECT_EQ(0, HistoryCount());

  // An empty history: the front panel closes and none is current.
  Game_Shell_PanelManager_GoBack(manager, nullptr);
  // With nothing on the stack, going back still closes the panel in front, so a caller can end up
  // with no current panel.
  EXPECT_EQ(nullptr, manager->Current);
  EXPECT_FALSE(IsOpen(screen));
}

TEST_F(PanelTest, ReturningWithoutASavedSelectionStillMarksThePanelJustReturned) {
  Panel* panel = MakePanel("Screen");
  Game_Shell_PanelManager_OpenOnTop(manager, panel, false, nullptr);
  // With no selection to restore, the method must still set the mark, because shortcuts rely on it
  // whether or not an item was selected.
  panel->SavedSelection = nullptr;
  Game_Shell_UiPanel_RestoreNavigation(panel, nullptr);
  EXPECT_TRUE(panel->JustReturned);
  EXPECT_EQ(nullptr, Selected());
}

TEST_F(PanelTest, TheClipEventsDecideByTheCurrentAndTheNextState) {
  Panel* panel = MakePanel("Screen");
  // The second button is chosen so that selecting the first child by default would not pass.
  panel->FirstSelected = ObjectOf(Button(panel, 1));
  Game_Shell_PanelManager_OpenOnTop(manager, panel, false, nullptr);
  // References into a std::map stay valid when other entries are added, so this one can be used
  // for the whole test.
  AnimatorState& state = Animators()[panel->animator];

  // The open clip begins: the promotions are asked (the panel names no screen).
  state.current = "Open";
  Game_Shell_UiPanel_OnTransitionStarted(panel, nullptr);
  // The promotion manager is made on first use, so finding its object shows that the panel asked
  // for it.
  EXPECT_NE(nullptr, Find("PromoManager"));
  // The beginning of the open clip is too early for input. Interaction comes with its end.
  EXPECT_FALSE(Interactable(panel));

  // It ends: interactive, the first item selected, alpha left to the clips.
  Game_Shell_UiPanel_OnTransitionFinished(panel, nullptr);
  EXPECT_TRUE(Interactable(panel));
  EXPECT_TRUE(OrvexEngine_CanvasGroup_get_blocksRaycasts(panel->canvasGroup, nullptr));
  // The wake-up set the alpha to 0, and the finished step must not write it. Raising it is the
  // clip's job, and no clip plays here.
  EXPECT_EQ(0.0f, OrvexEngine_CanvasGroup_get_alpha(panel->canvasGroup, nullptr));
  EXPECT_EQ(panel->FirstSelected, Selected());

  // A transition towards the closed state: interaction goes at its start, even from the open state.
  state.next = "Closed";
  // The current state is still Open here, so it has to be the next state that decides.
  Game_Shell_UiPanel_OnTransitionStarted(panel, nullptr);
  EXPECT_FALSE(Interactable(panel));
  EXPECT_FALSE(OrvexEngine_CanvasGroup_get_blocksRaycasts(panel->canvasGroup, nullptr));
  // Its end in the closed state hides the panel.
  state.current = "Closed";
  // The transition is over, so there is no next state and the current one, Closed, decides.
  state.next = "";
  Game_Shell_UiPanel_OnTransitionFinished(panel, nullptr);
  EXPECT_FALSE(Active(panel));

  // Neither state: nothing.
  Game_Shell_PanelManager_OpenOnTop(manager, panel, false, nullptr);
  state.current = "Elsewhere";
  Game_Shell_UiPanel_OnTransitionStarted(panel, nullptr);
  Game_Shell_UiPanel_OnTransitionFinished(panel, nullptr);
  // Opening made the object active again, and an unknown state neither hides it nor makes it
  // interactive. It stays as the earlier steps left it.
  EXPECT_TRUE(Active(panel));
  EXPECT_FALSE(Interactable(panel));
}

TEST_F(PanelTest, APanelThatSkipsPromotionsAsksNoPromotionManager) {
  Panel* panel = MakePanel("Screen");
  // The flag is set before the open clip is reported, which is when the panel would ask. The test
  // above shows the manager appearing without it.
  panel->SkipPromotions = true;
  Game_Shell_PanelManager_OpenOnTop(manager, panel, false, nullptr);
  Animators()[panel->animator].current = "Open";
  Game_Shell_UiPanel_OnTransitionStarted(panel, nullptr);
  EXPECT_EQ(nullptr, Find("PromoManager"));
}

TEST_F(PanelTest, TheManagerIsFoundByItsObjectNameOnly) {
  EXPECT_EQ(manager, Game_Shell_PanelManager_FindInstance(nullptr, nullptr));
  // The same object with the same component is no longer found under another name, so the lookup
  // does not search by type.
  root->SetName("Elsewhere");
  EXPECT_EQ(nullptr, Game_Shell_PanelManager_FindInstance(nullptr, nullptr));
}

TEST_F(PanelTest, TheTimeSwitchSetsZeroOrExactlyOne) {
  struct Case {
    std::vector<bool> calls;
    float scale;
  };
  // In the second case two stops are undone by one start, so the calls are not counted: true,
  // true, false gives 1. The last call alone decides the result.
  const Case cases[] = {{{true}, 0.0f}, {{true, true, false}, 1.0f}, {{false}, 1.0f}, {{false, true}, 0.0f}};
  for (const Case& c : cases) {
    // Starting from 0.25 shows that resuming sets 1 and does not bring back the scale from before.
    OrvexEngine_Time_set_timeScale(nullptr, 0.25f, nullptr);
    for (bool paused : c.calls) Game_Match_MatchController_SetTimePaused(nullptr, paused, nullptr);
    EXPECT_EQ(c.scale, OrvexEngine_Time_get_timeScale(nullptr, nullptr));
  }
  // The time scale belongs to the engine and not to the fixture, so the test puts it back for
  // those that follow.
  OrvexEngine_Time_set_timeScale(nullptr, 1.0f, nullptr);
}

// A callback of the box's callback class over a function of the test, counting its calls and noting
// the manager's front panel at the time.
int gCalls = 0;
Panel* gFrontAtCall = nullptr;
// BoxTest sets this before a callback can run. CountCall reads it without a null test, so the
// callbacks work just in that fixture's tests.
Manager* gManager = nullptr;
void CountCall(TravikObject*, const MethodInfo*) {
  ++gCalls;
  // The front panel is noted during the call, because afterwards one could not tell whether the
  // box closed before or after its callback.
  gFrontAtCall = gManager->Current;
}
// The class passed in has to be the one that Callback describes, as the cast is not checked. The
// delegate gets its function pointer directly and no target, which CountCall does not need.
template <class Callback>
Callback* Counting(TravikClass* callbackClass) {
  auto* callback = reinterpret_cast<System_Delegate_o*>(travik_object_new(callbackClass));
  callback->methodPointer = reinterpret_cast<void*>(&CountCall);
  return reinterpret_cast<Callback*>(callback);
}

// Adds an opened screen below the box and the parts of a box. A test makes the box, fills in its
// buttons and labels, and then wakes it, in that order.
class BoxTest : public PanelTest {
 protected:
  // A class nested in one of the game's.
  static TravikClass* Nested(const char* outer, const char* name) {
    const TravikImage* image = travik_assembly_get_image(travik_domain_assembly_open(ScriptingDomainGet(), "Game"));
    // The first call, with no buffer, gives the number of classes, and the second fills the vector
    // of that size.
    std::vector<TravikClass*> classes(travik_image_get_classes(image, nullptr, 0));
    travik_image_get_classes(image, classes.data(), static_cast<uint32_t>(classes.size()));
    for (TravikClass* klass : classes) {
      // A class at the top level has no declaring type, so the null test has to come before the
      // name is read. Callback1 exists in both boxes, which is why the outer name is compared as
      // well.
      TravikClass* owner = travik_class_get_declaring_type(klass);
      if (owner != nullptr && std::string(travik_class_get_name(owner)) == outer && std::string(travik_class_get_name(klass)) == name) return klass;
    }
    // The failure is recorded but does not stop the test, so the caller goes on with null.
    ADD_FAILURE() << outer << "/" << name;
    return nullptr;
  }
  void SetUp() override {
    // The base has to run first, since it makes the manager that gManager, the screen and
    // StartManager depend on.
    PanelTest::SetUp();
    gCalls = 0;
    gPlays = 0;
    gFrontAtCall = nullptr;
    gManager = manager;
    screen = MakePanel("Screen");
    manager->InitialPanel = screen;
    // The screen is opened now, so that a box pushed later covers something and closing it has a
    // panel to return to.
    StartManager();
  }
  // The box's prefab as the caller clones it: three buttons with labels and three texts; it wakes when
  // its object is activated.
  template <class T>
  T* MakeBox(const char* className) {
    // The box is returned inactive, unlike a panel from MakePanel, because its wake-up uses fields
    // that the test has yet to fill in.
    GameObject& object = UiObject(className, root);
    AddComponent(object, kClassIDCanvasGroup, nullptr, nullptr);
    AddComponent(object, kClassIDAnimator, nullptr, nullptr);
    T* box = scripts.Attach<T>(object, "Game.Shell", className);
    for (int i = 0; i < 3; ++i) {
      GameObject& button = UiObject("Button", &object);
      button.Activate();
      // The box keeps managed references, so the native button is turned into its wrapper.
      buttons[i] = GameScripts::Wrapper<OrvexEngine_GameObject_o>(&button);
      GameObject& label = UiObject("Label", &button);
      AddComponent(label, kClassIDCanvasRenderer, nullptr, nullptr);
      labels[i] = AttachUi<OrvexEngine_UI_Text_o>(label, "OrvexEngine.UI", "Text");
      // The text is set to something other than empty so that the test can see the box clear it on
      // waking.
      OrvexEngine_UI_Text_set_text(labels[i], travik_string_new("unset"), nullptr);
      label.Activate();
    }
    return box;
  }
  static bool On(OrvexEngine_GameObject_o* object) { return OrvexEngine_GameObject_get_activeSelf(object, nullptr); }
  static void Wake(void* box) { OrvexEngine_GameObject_SetActive(ObjectOf(box), true, nullptr); }

  Panel* screen = nullptr;
  OrvexEngine_GameObject_o* buttons[3] = {};
  OrvexEngine_UI_Text_o* labels[3] = {};
};

TEST_F(BoxTest, AMessageBoxShowsTheButtonsWithLabelsAndClosesBeforeItsCallbackUnlessKeptOpen) {
  auto* box = MakeBox<Game_Shell_MessageBox_o>("MessageBox");
  box->Button1Object = buttons[0];
  box->Button2Object = buttons[1];
  box->Button3Object = buttons[2];
  box->Button1Label = labels[0];
  box->Button2Label = labels[1];
  box->Button3Label = labels[2];
  Wake(box);
  EXPECT_EQ(manager, box->Panels);
  // Waking clears the three labels. An empty label is also what marks a button as unused when the
  // box opens.
  for (auto* label : labels) EXPECT_EQ("", Text(OrvexEngine_UI_Text_get_text(label, nullptr)));
  EXPECT_FALSE(On(buttons[2]));

  OrvexEngine_UI_Text_set_text(labels[0], travik_string_new("OK"), nullptr);
  box->OnButton1 = Counting<Game_Shell_MessageBox_Callback1_o>(Nested("MessageBox", "Callback1"));
  Game_Shell_PanelManager_PushAndOpen(manager, box, nullptr);
  // This step decides which buttons show. One label has text at this point, so the first button is
  // on and the other two are off.
  Game_Shell_MessageBox_OnOpenComplete(box, nullptr);
  EXPECT_TRUE(On(buttons[0]));
  EXPECT_FALSE(On(buttons[1]));
  EXPECT_FALSE(On(buttons[2]));
  EXPECT_TRUE(Interactable(box));

  // Kept open: the callback runs and the box stays in front.
  box->KeepOpen = true;
  Game_Shell_MessageBox_Button1Clicked(box, nullptr);
  EXPECT_EQ(1, gCalls);
  // The counter was zeroed in SetUp, so this one play comes from the click.
  EXPECT_EQ(1, gPlays);
  EXPECT_EQ(box, gFrontAtCall);
  EXPECT_EQ(box, manager->Current);
  // Otherwise the box closes first and the covered screen is in front when the callback runs.
  box->KeepOpen = false;
  // The same button and callback are used again with KeepOpen off, so the changed front panel is
  // due to that flag alone.
  Game_Shell_MessageBox_Button1Clicked(box, nullptr);
  EXPECT_EQ(2, gCalls);
  EXPECT_EQ(screen, gFrontAtCall);
  EXPECT_EQ(screen, manager->Current);
  EXPECT_FALSE(IsOpen(box));
  // A button without a callback only closes.
  Game_Shell_PanelManager_PushAndOpen(manager, box, nullptr);
  Game_Shell_MessageBox_Button2Clicked(box, nullptr);
  // The count stays at 2 from the two clicks on the first button, while the box still closes.
  EXPECT_EQ(2, gCalls);
  EXPECT_EQ(screen, manager->Current);
}

TEST_F(BoxTest, AShownConfirmBoxStopsTimeAndItsFirstButtonClosesItWithTimeLeftStopped) {
  auto* box = MakeBox<Game_Shell_ConfirmBox_o>("ConfirmBox");
  box->Button1Label = labels[0];
  box->Button2Label = labels[1];
  // The third label stands in for the component whose object is to be hidden, as this box has two
  // buttons.
  box->HiddenOnAwake = reinterpret_cast<OrvexEngine_Component_o*>(labels[2]);
  Wake(box);
  // Both flags are on after waking without the test setting them, so closing is the default for
  // either button.
  EXPECT_TRUE(box->CloseOnButton1);
  EXPECT_TRUE(box->CloseOnButton2);
  EXPECT_EQ("", Text(OrvexEngine_UI_Text_get_text(labels[0], nullptr)));
  EXPECT_FALSE(On(ObjectOf(labels[2])));

  box->OnButton1 = Counting<Game_Shell_ConfirmBox_Callback1_o>(Nested("ConfirmBox", "Callback1"));
  Game_Shell_PanelManager_PushAndOpen(manager, box, nullptr);
  // The flag is set after the push but before the open clip is reported, which is early enough to
  // keep promotions out of this test.
  box->SkipPromotions = true;
  Animators()[box->animator].current = "Open";
  Game_Shell_UiPanel_OnTransitionStarted(box, nullptr);
  // Time stops when the open clip begins, not when the box is pushed or finishes opening.
  EXPECT_EQ(0.0f, OrvexEngine_Time_get_timeScale(nullptr, nullptr));
  Game_Shell_ConfirmBox_Button1Clicked(box, nullptr);
  EXPECT_EQ(1, gCalls);
  EXPECT_EQ(screen, manager->Current);
  // The box stops time but does not start it again when it closes. Whoever handles the button has
  // to do that.
  EXPECT_EQ(0.0f, OrvexEngine_Time_get_timeScale(nullptr, nullptr));
  // The second button told not to close leaves the box in front.
  Game_Shell_PanelManager_PushAndOpen(manager, box, nullptr);
  // The flag is changed after the box woke, because waking sets it to true.
  box->CloseOnButton2 = false;
  Game_Shell_ConfirmBox_Button2Clicked(box, nullptr);
  EXPECT_EQ(box, manager->Current);
  // Time is still stopped at this point, so the scale is put back for the tests that follow.
  OrvexEngine_Time_set_timeScale(nullptr, 1.0f, nullptr);
}

}  // namespace
