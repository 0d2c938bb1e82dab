/*
 * Sets up a small running menu shell for tests. Once per suite, the engine's internal calls for
 * the animator, audio, listener volume and scene loading are pointed at hooks, which answer from
 * or write to state shared by the whole process. SetUp then empties the animator, write, load and
 * play records and makes the screen manager, configuration, event system and panel manager. Tests
 * build panels with MakePanel, drive them through the managed methods, and read the result from
 * the records and the managed fields. TearDown destroys the managers that woke up on the way, so
 * that the next test starts without them.
 */
#pragma once
// The menus' tests' world: the program's managed code, an event system, the menu root's panel manager,
// an animator the tests step by hand (its open parameter and states), interface sounds counted, scene
// loads recorded, and the managers the application manager makes cleaned up after each test.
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

namespace menu_test {


using Panel = Game_Shell_UiPanel_o;
using Manager = Game_Shell_PanelManager_o;

// The animator as the panels drive it: the open parameter of each animator and the states the test puts
// it in; every write of the parameter is recorded in order.
struct AnimatorState {
  bool open = false;
  std::string current, next;
};
// A static inside an inline function gives one map to all the files that include this header.
// Looking up an animator not seen before adds an entry that is closed and has no states.
inline std::map<OrvexEngine_Animator_o*, AnimatorState>& Animators() {
  static std::map<OrvexEngine_Animator_o*, AnimatorState> animators;
  return animators;
}
inline std::vector<std::pair<OrvexEngine_Animator_o*, bool>>& Writes() {
  static std::vector<std::pair<OrvexEngine_Animator_o*, bool>> writes;
  return writes;
}
// Each character is cut down to one char, so text outside ASCII does not survive. A null string
// gives an empty one, because the loop tests the pointer before it reads the length.
inline std::string Text(TravikString* s) {
  std::string out;
  for (int32_t i = 0; s != nullptr && i < s->length; ++i) out += static_cast<char>(TravikStringChars(s)[i]);
  return out;
}
// The engine's own StringToHash makes the number, so no second hash has to be kept in step with it
// here.
inline int32_t Hash(const std::string& name) { return OrvexEngine_Animator_StringToHash(nullptr, travik_string_new(name.c_str()), nullptr); }
inline void HookSetBool(OrvexEngine_Animator_o* animator, TravikString* name, bool value) {
  EXPECT_EQ("Open", Text(name));
  // The map keeps just the latest value, while the log below keeps the order. A close followed by
  // an open in one call leaves true in the map but two entries in the log.
  Animators()[animator].open = value;
  Writes().push_back({animator, value});
}
inline bool HookGetBool(OrvexEngine_Animator_o* animator, TravikString* name) {
  EXPECT_EQ("Open", Text(name));
  return Animators()[animator].open;
}
inline OrvexEngine_AnimatorStateInfo_t StateNamed(const std::string& name) {
  OrvexEngine_AnimatorStateInfo_t info{};
  // An empty name leaves the hash at zero from the value initialisation, which stands for no
  // state, such as the next state when no transition is under way.
  if (!name.empty()) info.m_Name = Hash(name);
  return info;
}
// The layer index is ignored, so an animator has one current and one next state whatever layer is
// asked for.
inline OrvexEngine_AnimatorStateInfo_t HookCurrent(OrvexEngine_Animator_o* animator, int32_t) { return StateNamed(Animators()[animator].current); }
inline OrvexEngine_AnimatorStateInfo_t HookNext(OrvexEngine_Animator_o* animator, int32_t) { return StateNamed(Animators()[animator].next); }

// The interface sounds: every play of an audio source counts; clips have no length.
inline int gPlays = 0;
inline void HookPlay(OrvexEngine_AudioSource_o*, uint64_t) { ++gPlays; }
inline float HookLength(OrvexEngine_AudioClip_o*) { return 0.0f; }

// Every scene load the scripts ask for: the scene's name and whether it was additive.
inline std::vector<std::pair<std::string, bool>>& Loads() {
  static std::vector<std::pair<std::string, bool>> loads;
  return loads;
}
// Records the request and loads nothing. The null result means that the caller gets no operation
// to wait on.
inline TravikObject* HookLoadScene(TravikString* name, int32_t, bool additive, bool) {
  Loads().push_back({Text(name), additive});
  return nullptr;
}

// The listener's volume the scripts last set.
inline float gListenerVolume = 1.0f;
inline void HookListenerVolume(float volume) { gListenerVolume = volume; }

// A fixed 640 by 480 screen keeps the results independent of the machine the tests run on.
class TestScreen : public ScreenManager {
 public:
  int32_t GetWidth() const override { return 640; }
  int32_t GetHeight() const override { return 480; }
  void SetSleepTimeout(int32_t) override {}
};

// The members declared first, the documents folder, the scripts and the time, are built before
// SetUp and destroyed after TearDown in reverse order. TearDown can therefore still call managed
// code, and the folder outlives the scripts.
class PanelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    GameScripts start;
    // The hooks are passed as untyped pointers, so the compiler cannot compare their parameters
    // with what the internal call passes. A change to a hook's signature has to be matched to that
    // call by hand.
    ScriptingAddInternalCall("OrvexEngine.Animator::SetBoolString", reinterpret_cast<const void*>(&HookSetBool));
    ScriptingAddInternalCall("OrvexEngine.Animator::GetBoolString", reinterpret_cast<const void*>(&HookGetBool));
    ScriptingAddInternalCall("OrvexEngine.Animator::GetCurrentAnimatorStateInfo", reinterpret_cast<const void*>(&HookCurrent));
    ScriptingAddInternalCall("OrvexEngine.Animator::GetNextAnimatorStateInfo", reinterpret_cast<const void*>(&HookNext));
    ScriptingAddInternalCall("OrvexEngine.AudioSource::Play", reinterpret_cast<const void*>(&HookPlay));
    ScriptingAddInternalCall("OrvexEngine.AudioClip::get_length", reinterpret_cast<const void*>(&HookLength));
    ScriptingAddInternalCall("OrvexEngine.AudioListener::set_volume", reinterpret_cast<const void*>(&HookListenerVolume));
    ScriptingAddInternalCall("OrvexEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",
                             reinterpret_cast<const void*>(&HookLoadScene));
  }
  void SetUp() override {
    // The map is keyed by raw pointers. Without clearing it, an animator made at the address of an
    // earlier test's animator would inherit that one's open flag and states.
    Animators().clear();
    Writes().clear();
    Loads().clear();
    gPlays = 0;
    // The screen the application manager watches; the screen manager owns it once set.
    SetScreenManager(new TestScreen);
    // This comes before anything wakes, so that no manager finds an instance or a quitting flag
    // from an earlier test.
    for (const char* name : kManagers) ResetSingleton(name);
    // The save dictionary the managers the application manager makes keep is a file of this test's own.
    SetDocumentsPath(documents.Path().c_str());
    // The build configuration the input facade reads.
    m_AppStatics = static_cast<Game_Shell_AppManager_StaticFields*>(scripts.Class("Game.Shell", "AppManager")->staticFields);
    config = reinterpret_cast<Game_Shell_AppConfig_o*>(travik_object_new(scripts.Class("Game.Shell", "AppConfig")));
    // The object is allocated and constructed in two steps, and is put in the static field after
    // its constructor has run.
    Game_Shell_AppConfig_ctor(config, nullptr);
    m_AppStatics->s_Config = config;
    GameObject& systemObject = scripts.Object("EventSystem");
    m_System = AttachUi<OrvexEngine_EventSystems_EventSystem_o>(systemObject, "OrvexEngine.EventSystems", "EventSystem");
    systemObject.Activate();
    // The panel manager's lookup goes by the name of this object, so renaming it here makes the
    // lookup return null.
    root = &scripts.Object("MenuRoot");
    manager = scripts.Attach<Manager>(*root, "Game.Shell", "PanelManager");
    root->Activate();
  }
  void TearDown() override {
    m_AppStatics->s_Config = nullptr;
    while (GameObject* played = Find("One shot audio")) DestroyObjectImmediate(played, true);
    // The statics are reset after the object is destroyed, so whatever its destruction leaves in
    // them is cleared as well.
    for (const char* name : kManagers) {
      if (GameObject* made = Find(name)) DestroyObjectImmediate(made, true);
      ResetSingleton(name);
    }
    // The generators go before the scripts, while the text objects can still be read.
    for (OrvexEngine_UI_Text_o* text : m_Texts) ReleaseGenerators(text);
    // AttachUi makes these scripts by hand, and the fixture has to destroy them itself.
    for (MonoScript* script : m_UiScripts) DestroySingleObject(script);
    SetScreenManager(nullptr);
    SetDocumentsPath("");
  }
  // The panels' shown step asks the application manager, whose wake-up makes these.
  static constexpr const char* kManagers[] = {"AppManager",   "AnalyticsManager", "AnalyticsEnabler", "DebugSettings", "GameAudio",
                                              "QualityManager", "AdManager",      "GameCenterFacade", "PromoManager",  "VideoRecording",
                                              "ServerConfig", "SaveManager",      "GameInput",        "PlistStore",    "TournamentManager"};
  void ResetSingleton(const char* name) {
    // The instance and the quitting flag live in the statics of the generic base class, so the
    // parent of the named class is the one to reset. GameInput is the one manager in the list
    // looked up in another namespace.
    TravikClass* base = travik_class_get_parent(scripts.Class(std::string(name) == "GameInput" ? "Game.Match" : "Game.Shell", name));
    // Initialisation comes before the static fields are read, since a class that nothing has used
    // yet may not have them set up.
    travik::vm::Class::Init(base);
    auto* statics = static_cast<Game_Shell_Singleton_1_System_Object_StaticFields*>(base->staticFields);
    statics->s_Instance = nullptr;
    statics->s_Quitting = false;
  }
  static GameObject* Find(const char* name) {
    // The lookup returns a managed wrapper, and the native object is taken from the pointer stored
    // in it. Nothing found gives null, which ends the loop over played sounds in TearDown.
    auto* found = OrvexEngine_GameObject_Find(nullptr, travik_string_new(name), nullptr);
    return found != nullptr ? static_cast<GameObject*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(found))) : nullptr;
  }
  template <class Managed>
  Managed* AttachUi(GameObject& object, const char* space, const char* name) {
    // The script is recorded for TearDown, the behaviour is put on its object, and then SetScript
    // gives it the class. The managed instance is expected to exist from that point on, even if
    // the object is still inactive.
    MonoScript* script = CreateMonoScriptForClass(scripts.Class(space, name, "OrvexEngine.UI"));
    m_UiScripts.push_back(script);
    auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
    object.AddComponentInternal(behaviour);
    behaviour->SetScript(PPtr<MonoScript>(script));
    EXPECT_NE(nullptr, behaviour->GetInstance()) << name;
    // Texts are remembered separately because their generators need releasing in TearDown.
    if (std::string(name) == "Text") m_Texts.push_back(reinterpret_cast<OrvexEngine_UI_Text_o*>(behaviour->GetInstance()));
    return reinterpret_cast<Managed*>(behaviour->GetInstance());
  }
  // A text's native generators, which the managed finalizers would free after the test.
  static void ReleaseGenerators(OrvexEngine_UI_Text_o* text) {
    // A text has two caches and either may be null, so they are checked one by one.
    for (OrvexEngine_TextGenerator_o* generator : {text->m_TextCache, text->m_TextCacheForLayout})
      if (generator != nullptr) OrvexEngine_TextGenerator_Dispose(generator, nullptr);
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
    // The canvas group, the animator and the buttons are in place before the panel script is
    // attached, and the object is activated last. The panel's wake-up therefore finds a complete
    // object.
    AddComponent(object, kClassIDCanvasGroup, nullptr, nullptr);
    AddComponent(object, kClassIDAnimator, nullptr, nullptr);
    for (int i = 0; i < 2; ++i) {
      GameObject& button = UiObject(i == 0 ? "First" : "Second", &object);
      AttachUi<OrvexEngine_UI_Selectable_o>(button, "OrvexEngine.UI", "Selectable");
      scripts.Attach<Game_Shell_UiNavigation_o>(button, "Game.Shell", "UiNavigation");
      button.Activate();
    }
    // T and className have to name the same class, since T is the type the caller reads the
    // instance through.
    T* panel = scripts.Attach<T>(object, "Game.Shell", className);
    object.Activate();
    return panel;
  }
  OrvexEngine_UI_Selectable_o* Button(Panel* panel, int i) {
    // The index follows the order in which MakePanel adds the children, so 0 is First and 1 is
    // Second.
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
  // This is the object's own flag, so an inactive parent does not make it false.
  static bool Active(void* component) { return OrvexEngine_GameObject_get_activeSelf(ObjectOf(component), nullptr); }
  static bool Interactable(Panel* panel) { return OrvexEngine_CanvasGroup_get_interactable(panel->canvasGroup, nullptr); }
  static int32_t Mode(OrvexEngine_UI_Selectable_o* selectable) { return OrvexEngine_UI_Selectable_get_navigation(selectable, nullptr).m_Mode; }
  static void SetMode(OrvexEngine_UI_Selectable_o* selectable, int32_t mode) {
    // The whole structure is read, changed in one field and written back, which leaves the other
    // navigation settings as they were.
    OrvexEngine_UI_Navigation_t navigation = OrvexEngine_UI_Selectable_get_navigation(selectable, nullptr);
    navigation.m_Mode = mode;
    OrvexEngine_UI_Selectable_set_navigation(selectable, navigation, nullptr);
  }
  static OrvexEngine_GameObject_o* Selected() { return Game_Match_GameInput_GetSelectedObject(nullptr, nullptr); }
  static void Select(void* component) { Game_Match_GameInput_SetSelectedObject(nullptr, ObjectOf(component), nullptr); }
  int32_t HistoryCount() { return System_Collections_Stack_get_Count(manager->History, nullptr); }
  // This reads the parameter last written to the animator, not whether the object is active. A
  // panel told to close can still be active until its closing clip ends.
  static bool IsOpen(Panel* panel) { return Animators()[panel->animator].open; }
  void StartManager() { Game_Shell_PanelManager_Start(manager, nullptr); }

  TemporaryFolder documents{"orvex_menu_documents_"};
  GameScripts scripts;
  game_test::FrameTime time;
  OrvexEngine_EventSystems_EventSystem_o* m_System = nullptr;
  GameObject* root = nullptr;
  Manager* manager = nullptr;
  std::vector<MonoScript*> m_UiScripts;
  std::vector<OrvexEngine_UI_Text_o*> m_Texts;
  Game_Shell_AppManager_StaticFields* m_AppStatics = nullptr;
  Game_Shell_AppConfig_o* config = nullptr;
};

}  // namespace menu_test
