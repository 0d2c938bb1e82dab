// The screens before a match (team selection, team preview) and the menu and match panels' handlers on the
// program's own managed code: real lists, items cloned from prefabs, cameras and render textures, with the
// panels' animator stepped by hand.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "MenuTestSupport.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Managed/OrvexEngine/EventCalls.h"
#include "Managed/OrvexEngine/ManagedLists.h"
#include "gc/GCHandle.h"
#include "vm/Class.h"
#include "vm/Runtime.h"

namespace screen_tests {

using namespace menu_test;
using V2 = OrvexEngine_Vector2_t;
using Rect = OrvexEngine_RectTransform_o;
using SelectScreen = Game_Shell_TeamSelectScreen_o;
using Preview = Game_Shell_TeamPreviewScreen_o;
using Team = Game_Shell_Team_o;
using Cup = Game_Shell_CupRules_o;
using Data = Game_Shell_GameData_o;
using Entry = Game_Shell_Competition_o;

TravikString* Str(const std::string& text) { return travik_string_new(text.c_str()); }
Rect* ViewRect(GameObject& object) { return GameScripts::Wrapper<Rect>(object.GetTransform()); }
OrvexEngine_Transform_o* TransformOf(GameObject& object) { return GameScripts::Wrapper<OrvexEngine_Transform_o>(object.GetTransform()); }
std::string NameOf(void* object) { return Text(OrvexEngine_Object_get_name(static_cast<OrvexEngine_Object_o*>(object), nullptr)); }
// Tells a live engine object from a managed wrapper whose native object has been destroyed. The
// wrapper's pointer stays non-null after destruction, so a plain null check would pass; the
// texture test relies on that by keeping the old pointers and asking this about them.
bool Alive(void* object) { return OrvexEngine_Object_op_Implicit(nullptr, static_cast<OrvexEngine_Object_o*>(object), nullptr); }

// A class's static fields, its static constructor run.
void* ClassStatics(const char* name) {
  // Finds the class by name in the Game assembly and returns its static storage untyped; the
  // caller casts it to the matching StaticFields struct. The storage pointer is read last, after
  // Init and the static constructor, so the caller never sees the fields before the class has set
  // them up.
  TravikClass* klass = travik_class_from_name(travik_assembly_get_image(travik_domain_assembly_open(ScriptingDomainGet(), "Game")), "Game.Shell", name);
  travik::vm::Class::Init(klass);
  travik::vm::Runtime::RunStaticConstructor(klass);
  return klass->staticFields;
}
// An action running the item's lock handler, as the item prefab's lock button is wired in the scene.
OrvexEngine_Events_OrvexAction_o* LockHandler(Game_Shell_TeamItem_o* item) {
  // The allocation runs no constructor, so the fields an invocation needs are filled by hand
  // below: the code pointer, the invoker, the method record and the target.
  auto* action = reinterpret_cast<OrvexEngine_Events_OrvexAction_o*>(travik_object_new(
      travik_class_from_name(travik_assembly_get_image(travik_domain_assembly_open(ScriptingDomainGet(), "OrvexEngine")), "OrvexEngine.Events", "OrvexAction")));
  TravikClass* itemClass = travik_class_from_name(travik_assembly_get_image(travik_domain_assembly_open(ScriptingDomainGet(), "Game")), "Game.Shell", "TeamItem");
  // The 0 is the parameter count of the wanted overload. The result is dereferenced at once, so
  // the handler's name and count must match the managed class.
  const MethodInfo* method = travik::vm::Class::GetMethodFromName(itemClass, "OnLockPressed", 0);
  action->methodPointer = reinterpret_cast<void*>(method->methodPointer);
  action->invokeEntry = reinterpret_cast<void*>(method->invoker);
  action->method_ = const_cast<void*>(static_cast<const void*>(method));
  // Binds the action to this one item. Two clones of the prefab therefore need two actions, which
  // is why the payout test calls this once per item.
  action->target = reinterpret_cast<TravikObject*>(item);
  return action;
}

// Common ground for the screen tests: a fresh GameData with empty lists and two competitions,
// factories for teams, cups, lists and widgets, and the bookkeeping that takes them down again.
// The factories append to the lists of data, so they can be used only after SetUp has made those
// lists.
class ScreenTest : public PanelTest {
 protected:
  void SetUp() override {
    // The quality selection the application manager wakes applies its level to these.
    quality.Reset();
    // Has to be in place before PanelTest::SetUp, and TearDown empties the slot only after
    // PanelTest::TearDown, so the settings are present for the whole life of the base fixture. The
    // object is a member of the test and goes away with it, hence the slot must not keep its
    // address.
    SetManagerInContext(kManagerSlotQualitySettings, &quality);
    PanelTest::SetUp();
    // Comes before the lookup so that the data of an earlier test is not picked up; TearDown
    // resets once more after destroying the object.
    ResetSingleton("GameData");
    data = Game_Shell_GameData_FindCurrent(nullptr, nullptr);
    ASSERT_NE(nullptr, data);
    // Fills the usage variables of this method, among them the list class read on the next line.
    // The same order holds wherever a name ending in ResolveUsages appears here: resolve first,
    // then read the matching variables.
    Game_Shell_CupTexts_Texts_ResolveUsages();
    // One list class serves the teams, the cups and the competitions. Entries are added through
    // AsObjectList as plain object references, so the element type in the class's name does not
    // matter to the helpers.
    listClass = Game_Shell_CupTexts_Texts_use_teamListClass;
    data->Teams = reinterpret_cast<decltype(data->Teams)>(Kept(orvex_engine::NewList(listClass)));
    data->Cups = reinterpret_cast<decltype(data->Cups)>(Kept(orvex_engine::NewList(listClass)));
    data->Competitions = reinterpret_cast<decltype(data->Competitions)>(Kept(orvex_engine::NewList(listClass)));
    // NewEntry appends to data->Competitions, so both calls must follow the creation of the lists.
    // Tests start in the friendly competition and switch to the ranked one by assigning
    // CurrentCompetition.
    friendly = NewEntry("Friendly", false);
    ranked = NewEntry("Ranked", true);
    data->CurrentCompetition = friendly;
  }
  void TearDown() override {
    // The plug-in's and the ad manager's static fields outlive a test, so a ready video or a
    // provider would leak into the next one. Both pointers are null unless the test called
    // RewardedAds.
    if (plugin != nullptr) std::memset(plugin, 0, sizeof(*plugin));
    if (adStatics != nullptr) std::memset(adStatics, 0, sizeof(*adStatics));
    for (Object* object : m_NativeMade) DestroySingleObject(object);
    // Newest first, so an object goes before those made ahead of it. Some may already have been
    // destroyed during the test, and those are skipped by the check.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
      if (Alive(*it)) OrvexEngine_Object_DestroyImmediate(nullptr, static_cast<OrvexEngine_Object_o*>(*it), true, nullptr);
    // The handles go after the loop above, because it still reads the managed objects that they
    // keep alive.
    for (uint32_t handle : m_Handles) travik::gc::GCHandle::Free(handle);
    if (GameObject* made = Find("GameData")) DestroyObjectImmediate(made, true);
    ResetSingleton("GameData");
    PanelTest::TearDown();
    SetManagerInContext(kManagerSlotQualitySettings, nullptr);
  }
  template <class T>
  T* Kept(T* object) {
    // A strong, unpinned handle keeps the object through collections while native variables are
    // all that refers to it. The handle is stored and freed in TearDown; the object is returned
    // unchanged so that the call can wrap an expression.
    m_Handles.push_back(travik::gc::GCHandle::New(reinterpret_cast<TravikObject*>(object), false));
    return object;
  }
  template <class T>
  T* Asset(const char* className, const std::string& name) {
    // Creates a scriptable object by its runtime type. It is recorded twice, for two different
    // ends: the handle keeps the managed half from being collected, and m_Made has TearDown
    // destroy the engine object.
    auto* made = reinterpret_cast<T*>(OrvexEngine_ScriptableObject_CreateInstance_Type(
        nullptr, orvex_engine::TypeOf(scripts.Class("Game.Shell", className)), nullptr));
    m_Made.push_back(Kept(made));
    OrvexEngine_Object_set_name(reinterpret_cast<OrvexEngine_Object_o*>(made), Str(name), nullptr);
    return made;
  }
  // The key doubles as the asset's name and as the prefix of saved values: the preview tests read
  // a kit under the key followed by a suffix. Two entries with different keys therefore keep
  // separate choices.
  Entry* NewEntry(const std::string& key, bool isRanked) {
    auto* entry = Asset<Entry>("Competition", key);
    entry->Key = Str(key);
    entry->Ranked = isRanked;
    orvex_engine::Add(orvex_engine::AsObjectList(data->Competitions), reinterpret_cast<TravikObject*>(entry));
    return entry;
  }
  // A remote setting with a key that no document in these tests contains, so reading it yields the
  // default given here. That makes the value argument the effective setting.
  Game_Shell_RemoteInt_o* Remote(int32_t value) {
    auto* record = Kept(reinterpret_cast<Game_Shell_RemoteInt_o*>(travik_object_new(scripts.Class("Game.Shell", "RemoteInt"))));
    Game_Shell_RemoteInt_ctor_KeyDefault(record, Str("absent/key"), value, nullptr);
    return record;
  }
  // Makes a team as a component on its own scene object, unlike cups and competitions, which are
  // assets. The number matters where a saved choice names a team by it, and the call order matters
  // too, because it becomes the order of data->Teams.
  Team* NewTeam(const std::string& name, int32_t number) {
    GameObject& object = scripts.Object(name.c_str());
    auto* team = scripts.Attach<Team>(object, "Game.Shell", "Team");
    team->number = number;
    team->displayName = Str(name);
    team->unlockId = Str("id." + name);
    // Both thresholds start at zero, which leaves the team open even with the lock switch on. A
    // test locks a team by replacing unlockRequired with a record of 1 or more and turning its
    // switch on.
    team->unlockRequired = Remote(0);
    team->unlockRequiredAlt = Remote(0);
    orvex_engine::Add(orvex_engine::AsObjectList(data->Teams), reinterpret_cast<TravikObject*>(team));
    return team;
  }
  // Gives the cup a list of its own, so one team can belong to several cups: Elms is in both
  // visible ones. The cup is appended to data->Cups whether visible or not; leaving out a hidden
  // one is up to the screen.
  Cup* NewCup(const std::string& name, bool visible, const std::vector<Team*>& teams) {
    auto* cup = Asset<Cup>("CupRules", name);
    cup->visible = visible;
    cup->teams = reinterpret_cast<decltype(cup->teams)>(Kept(orvex_engine::NewList(listClass)));
    for (Team* team : teams) orvex_engine::Add(orvex_engine::AsObjectList(cup->teams), reinterpret_cast<TravikObject*>(team));
    orvex_engine::Add(orvex_engine::AsObjectList(data->Cups), reinterpret_cast<TravikObject*>(cup));
    return cup;
  }
  // A one-item-per-page scroll view of 100 x 100 and its content (the column the screen fills).
  Game_Shell_ListLayout_o* NewList(const char* name, GameObject* parent, OrvexEngine_Transform_o** content) {
    GameObject& view = UiObject(name, parent);
    OrvexEngine_RectTransform_set_sizeDelta(ViewRect(view), V2{100, 100}, nullptr);
    GameObject& inner = UiObject("Content", &view);
    // The pivot is the top left corner, so the content grows to the right and downwards from
    // there. With horizontal scrolling on and vertical off, pages follow one another along the x
    // axis.
    OrvexEngine_RectTransform_set_pivot(ViewRect(inner), V2{0, 1}, nullptr);
    inner.Activate();
    auto* scroll = AttachUi<OrvexEngine_UI_ScrollRect_o>(view, "OrvexEngine.UI", "ScrollRect");
    OrvexEngine_UI_ScrollRect_set_content(scroll, ViewRect(inner), nullptr);
    OrvexEngine_UI_ScrollRect_set_horizontal(scroll, true, nullptr);
    OrvexEngine_UI_ScrollRect_set_vertical(scroll, false, nullptr);
    auto* list = scripts.Attach<Game_Shell_ListLayout_o>(view, "Game.Shell", "ListLayout");
    // Activated last, so that the list wakes with its scroll view and content already in place.
    view.Activate();
    *content = TransformOf(inner);
    return list;
  }
  // Makes a child object with one UI component. The canvas renderer goes on before the graphic
  // that draws through it. Activating the child under a parent that is still inactive sets just
  // its own flag; it wakes with the parent.
  template <class U>
  U* Ui(const char* name, GameObject* parent, const char* className) {
    GameObject& object = UiObject(name, parent);
    AddComponent(object, kClassIDCanvasRenderer, nullptr, nullptr);
    U* made = AttachUi<U>(object, "OrvexEngine.UI", className);
    object.Activate();
    return made;
  }
  // A panel object with its animator and canvas group; the screen's script is attached by the caller,
  // which fills its fields before the object wakes.
  GameObject& PanelObject(const char* name) {
    GameObject& object = UiObject(name, root);
    AddComponent(object, kClassIDCanvasGroup, nullptr, nullptr);
    AddComponent(object, kClassIDAnimator, nullptr, nullptr);
    return object;
  }

  // The team selection with its two cup columns and team lists, item prefabs and markers.
  SelectScreen* MakeSelect() {
    GameObject& object = PanelObject("TeamSelect");
    auto* screen = scripts.Attach<SelectScreen>(object, "Game.Shell", "TeamSelectScreen");
    screen->firstCupPager = NewList("FirstCups", &object, &screen->firstCupColumn);
    screen->secondCupPager = NewList("SecondCups", &object, &screen->secondCupColumn);
    screen->firstTeamList = NewList("FirstTeams", &object, &screen->firstTeamColumn);
    screen->secondTeamList = NewList("SecondTeams", &object, &screen->secondTeamColumn);
    GameObject& cupPrefab = UiObject("CupItem", root);
    AddComponent(cupPrefab, kClassIDCanvasRenderer, nullptr, nullptr);
    auto* cupImage = AttachUi<OrvexEngine_UI_Image_o>(cupPrefab, "OrvexEngine.UI", "Image");
    AttachUi<OrvexEngine_UI_Button_o>(cupPrefab, "OrvexEngine.UI", "Button");
    screen->cupItemPrefab = scripts.Attach<Game_Shell_CupItem_o>(cupPrefab, "Game.Shell", "CupItem");
    // Set on the prefab, where the image is on the same object, so that a clone refers to its own
    // image.
    screen->cupItemPrefab->image = cupImage;
    cupPrefab.Activate();
    GameObject& teamPrefab = UiObject("TeamItem", root);
    screen->teamItemPrefab = scripts.Attach<Game_Shell_TeamItem_o>(teamPrefab, "Game.Shell", "TeamItem");
    screen->teamItemPrefab->nameText = Ui<OrvexEngine_UI_Text_o>("Name", &teamPrefab, "Text");
    // The field is typed as a plain component, since what counts is whether its object is active.
    // The two no-team markers below are cast for the same reason.
    screen->teamItemPrefab->LockOverlay = reinterpret_cast<OrvexEngine_Component_o*>(Ui<OrvexEngine_UI_Image_o>("Lock", &teamPrefab, "Image"));
    screen->teamItemPrefab->LockText = Ui<OrvexEngine_UI_Text_o>("LockText", &teamPrefab, "Text");
    screen->teamItemPrefab->LockButton = Ui<OrvexEngine_UI_Button_o>("LockButton", &teamPrefab, "Button");
    teamPrefab.Activate();
    screen->playButton = Ui<OrvexEngine_UI_Selectable_o>("Play", &object, "Button");
    screen->firstNoTeamMarker = reinterpret_cast<OrvexEngine_Component_o*>(Ui<OrvexEngine_UI_Image_o>("NoFirst", &object, "Image"));
    screen->secondNoTeamMarker = reinterpret_cast<OrvexEngine_Component_o*>(Ui<OrvexEngine_UI_Image_o>("NoSecond", &object, "Image"));
    screen->titleText = Ui<OrvexEngine_UI_Text_o>("Title", &object, "Text");
    screen->nextPanel = MakePanel("Next");
    screen->backPanel = MakePanel("Previous");
    object.Activate();
    return screen;
  }
  // Opening a panel that has been open before runs its opening logic again. Tests use this to
  // change the save or the competition and then look at what the screen restores.
  void Open(Panel* panel) { Game_Shell_PanelManager_OpenOnTop(manager, panel, true, nullptr); }
  // Describes a column as text, in sibling order, so one comparison checks content, order and
  // selection. A cup is given by its asset name, with a star if selected, as in "Atlantic*"; a
  // team is given by its display name.
  static std::vector<std::string> Column(OrvexEngine_Transform_o* column) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < OrvexEngine_Transform_get_childCount(column, nullptr); ++i) {
      auto* child = OrvexEngine_Transform_GetChild(column, i, nullptr);
      // Each child is asked for both item types, since the function serves cup columns and team
      // columns alike. The lookup that does not apply fails the Alive check and adds nothing.
      auto* item = reinterpret_cast<Game_Shell_CupItem_o*>(OrvexEngine_Component_GetComponent_Type(
          reinterpret_cast<OrvexEngine_Component_o*>(child), orvex_engine::TypeOf(GameClass("CupItem")), nullptr));
      auto* team = reinterpret_cast<Game_Shell_TeamItem_o*>(OrvexEngine_Component_GetComponent_Type(
          reinterpret_cast<OrvexEngine_Component_o*>(child), orvex_engine::TypeOf(GameClass("TeamItem")), nullptr));
      if (Alive(item)) names.push_back(NameOf(item->cup) + (item->selected ? "*" : ""));
      if (Alive(team)) names.push_back(Text(team->team->displayName));
    }
    return names;
  }
  static TravikClass* GameClass(const char* name) {
    return travik_class_from_name(travik_assembly_get_image(travik_domain_assembly_open(ScriptingDomainGet(), "Game")), "Game.Shell", name);
  }
  static bool Interactable(OrvexEngine_UI_Selectable_o* button) { return OrvexEngine_UI_Selectable_IsInteractable(button, nullptr); }
  // A side without a team reads as "-", so a comparison fails with a readable message instead of
  // dereferencing null.
  std::string TeamName(Team* team) { return team == nullptr ? "-" : Text(team->displayName); }
  // The store the screens themselves save to and restore from. Tests write to it to set up a saved
  // choice, and read it to see what Play has stored.
  Game_Shell_PlistDictionary_o* Save() {
    Game_Shell_GameData_Texts_ResolveUsages();
    auto* save = reinterpret_cast<Game_Shell_SaveManager_o*>(
        Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_GameData_Texts_use_saveInstance));
    return save->Data;
  }

  // The advertising flow on the mobile provider of a server document, its plug-ins' stand-in cleared; the
  // stand-in's statics, whose switches say whether a video is ready.
  Game_Shell_AdPlugin_StaticFields* RewardedAds() {
    plugin = static_cast<Game_Shell_AdPlugin_StaticFields*>(ClassStatics("AdPlugin"));
    adStatics = static_cast<Game_Shell_AdManager_StaticFields*>(ClassStatics("AdManager"));
    // Clearing comes after the static constructors have run, so it also removes whatever they set.
    // From here a video counts as not ready until VideoReady says otherwise.
    std::memset(plugin, 0, sizeof(*plugin));
    std::memset(adStatics, 0, sizeof(*adStatics));
    Game_Shell_AdManager_OnServerDocument_ResolveUsages();
    auto* server = reinterpret_cast<Game_Shell_ServerConfig_o*>(
        Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_AdManager_OnServerDocument_use_serverInstance));
    // The document must be complete before OnServerDocument is called, because that call reads it
    // and creates the provider. Here adMobile selects the mobile provider, and the unit key beside
    // it names its rewarded unit.
    server->Document = reinterpret_cast<decltype(server->Document)>(travik_object_new(scripts.Class("Game.Shell", "PlistDictionary")));
    Game_Shell_PlistDictionary_ctor(server->Document, nullptr);
    Game_Shell_PlistStore_SetBool(nullptr, server->Document, Str("adMobile"), true, nullptr);
    Game_Shell_PlistStore_SetString(nullptr, server->Document, Str("adMobileRewardedUnit"), Str("unit-r"), nullptr);
    Game_Shell_TeamSelectScreen_WatchFirstTeamVideo_ResolveUsages();
    ads = reinterpret_cast<Game_Shell_AdManager_o*>(
        Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_TeamSelectScreen_WatchFirstTeamVideo_use_adInstance));
    Game_Shell_AdManager_OnServerDocument(ads, nullptr);
    // VideoReady casts this provider to the mobile type, so a missing one is reported here first.
    EXPECT_NE(nullptr, ads->Provider);
    return plugin;
  }
  // The provider's next load finds a video.
  void VideoReady() {
    // The switch has to be on before the load, as it is the load that looks for a video.
    // RewardedAds must have been called, since both plugin and ads are null until then.
    plugin->RewardedReady = true;
    Game_Shell_MobileAdsProvider_Load(reinterpret_cast<Game_Shell_MobileAdsProvider_o*>(ads->Provider), nullptr);
  }
  // The plug-in's callbacks for a video watched to its end, in their order: opened, paid out,
  // closed. Whether the payout counts for anything depends on an earlier press having asked for a
  // video.
  static void PayOut() {
    Game_Shell_AdPlugin_Open(nullptr, Str("rewarded"), nullptr);
    Game_Shell_AdPlugin_PayOut(nullptr, nullptr);
    Game_Shell_AdPlugin_Close(nullptr, Str("rewarded"), nullptr);
  }
  // Null until RewardedAds runs, which is how TearDown knows whether there are statics to clear.
  Game_Shell_AdPlugin_StaticFields* plugin = nullptr;
  Game_Shell_AdManager_StaticFields* adStatics = nullptr;
  Game_Shell_AdManager_o* ads = nullptr;
  QualitySettings quality{kMemBaseObject, CreationMode::Register};
  Data* data = nullptr;
  TravikClass* listClass = nullptr;
  Entry* friendly = nullptr;
  Entry* ranked = nullptr;
  // Managed objects to destroy, kept in order of creation because TearDown walks them backwards.
  // Native objects without a scene object go to m_NativeMade, and the collector handles to
  // m_Handles.
  std::vector<void*> m_Made;
  std::vector<Object*> m_NativeMade;
  std::vector<uint32_t> m_Handles;
};

// A league of three cups (the featured one, a hidden one, one more) and five teams.
class TeamSelectTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The number is worked out before the team is added to the vector, so it is the index plus 10:
    // Oaks 10, Elms 11, Pines 12, Ashes 13, Firs 14.
    for (const char* name : {"Oaks", "Elms", "Pines", "Ashes", "Firs"}) teams.push_back(NewTeam(name, static_cast<int32_t>(teams.size()) + 10));
    // Added ahead of the featured cup on purpose of order: when the featured one leads the column,
    // that is the screen's doing and not the order of data->Cups.
    NewCup("Atlantic", true, {teams[0], teams[1]});
    NewCup("Hidden", false, {teams[4]});
    // Makes the featured cup's name readable, both for the next line and for the tests of this
    // fixture, which use the variable without resolving it again.
    Game_Shell_TeamSelectScreen_OnPanelOpened_ResolveUsages();
    // Given out of order, as Pines, Ashes, Elms, so that the sorted column Ashes, Elms, Pines
    // shows real sorting. Sorted pages are therefore 0 for Ashes, 1 for Elms and 2 for Pines.
    NewCup(Text(Game_Shell_TeamSelectScreen_OnPanelOpened_use_featuredCup), true, {teams[2], teams[3], teams[1]});
    screen = MakeSelect();
  }
  std::vector<Team*> teams;
  SelectScreen* screen = nullptr;
};

TEST_F(TeamSelectTest, WithNothingSavedBothSidesTakeTheFeaturedCupAndItsFirstTwoTeams) {
  Open(screen);
  const std::string featured = Text(Game_Shell_TeamSelectScreen_OnPanelOpened_use_featuredCup);
  // The featured cup leads; the hidden one has no item; the teams are sorted by name.
  EXPECT_EQ((std::vector<std::string>{featured + "*", "Atlantic"}), Column(screen->firstCupColumn));
  EXPECT_EQ((std::vector<std::string>{featured + "*", "Atlantic"}), Column(screen->secondCupColumn));
  EXPECT_EQ((std::vector<std::string>{"Ashes", "Elms", "Pines"}), Column(screen->firstTeamColumn));
  // The sides share the cup but not the team: the first takes page 0 and the second page 1, so a
  // match can start without a choice.
  EXPECT_EQ("Ashes", TeamName(screen->firstTeam));
  EXPECT_EQ("Elms", TeamName(screen->secondTeam));
  EXPECT_TRUE(Interactable(screen->playButton));
  EXPECT_FALSE(Active(screen->firstNoTeamMarker));
}

TEST_F(TeamSelectTest, PlayWritesBothTeamsAndTheNextOpeningRestoresTheChoiceOfItsCompetition) {
  Open(screen);
  // Side 1 moves to the other cup: its team is none until its list reports its first page.
  auto* atlantic = reinterpret_cast<Game_Shell_CupItem_o*>(OrvexEngine_Component_GetComponent_Type(
      reinterpret_cast<OrvexEngine_Component_o*>(OrvexEngine_Transform_GetChild(screen->secondCupColumn, 1, nullptr)),
      orvex_engine::TypeOf(GameClass("CupItem")), nullptr));
  // Atlantic holds Oaks and Elms, sorted as Elms, Oaks. Choosing the cup leads to page 0, which is
  // Elms again, now from the other cup; page 1 below is Oaks.
  Game_Shell_TeamSelectScreen_SelectSecondCup(screen, atlantic, nullptr);
  EXPECT_EQ("Elms", TeamName(screen->secondTeam));
  Game_Shell_ListLayout_SetPage(screen->secondTeamList, 1, true, nullptr);
  EXPECT_EQ("Oaks", TeamName(screen->secondTeam));
  // Page 2 of the featured cup is Pines. Both sides now differ from the defaults in team, and the
  // second also in cup, so a restored choice cannot be mistaken for a fresh one.
  Game_Shell_ListLayout_SetPage(screen->firstTeamList, 2, true, nullptr);
  Game_Shell_TeamSelectScreen_Play(screen, nullptr);
  EXPECT_EQ("Pines", TeamName(data->FirstTeam));
  EXPECT_EQ("Oaks", TeamName(data->SecondTeam));
  EXPECT_TRUE(data->ModeStarted);
  EXPECT_FALSE(data->ComputerOnly);
  EXPECT_EQ("TeamSelect", Text(data->ModeName));
  EXPECT_EQ(reinterpret_cast<Panel*>(screen->nextPanel), manager->Current);

  // The same competition gets its choice back; the ranked one has its own keys and starts afresh.
  struct Case {
    Entry* entry;
    std::vector<std::string> secondCups;
    std::string first, second;
    int32_t firstPage;
  };
  const std::string featured = Text(Game_Shell_TeamSelectScreen_OnPanelOpened_use_featuredCup);
  // The friendly competition comes round twice. Its second turn shows that opening the ranked one
  // in between, with its defaults Ashes and Elms, has not overwritten the saved Pines and Oaks.
  for (const Case& c : {Case{friendly, {featured, "Atlantic*"}, "Pines", "Oaks", 2}, Case{ranked, {featured + "*", "Atlantic"}, "Ashes", "Elms", 0},
                        Case{friendly, {featured, "Atlantic*"}, "Pines", "Oaks", 2}}) {
    data->CurrentCompetition = c.entry;
    Open(screen);
    EXPECT_EQ(c.secondCups, Column(screen->secondCupColumn)) << Text(c.entry->Key);
    EXPECT_EQ(c.first, TeamName(screen->firstTeam)) << Text(c.entry->Key);
    EXPECT_EQ(c.second, TeamName(screen->secondTeam)) << Text(c.entry->Key);
    // Pines is at index 2 of the sorted column and Ashes at 0, so the page must follow the
    // restored team and not merely the stored pointer.
    EXPECT_EQ(c.firstPage, screen->firstTeamList->CurrentPage) << "the list shows the restored team";
  }
}

TEST_F(TeamSelectTest, AHiddenSavedCupStillBecomesTheSidesCupWithAnEmptyListAndItsSavedTeam) {
  Open(screen);
  Game_Shell_TeamSelectScreen_Texts_ResolveUsages();
  // Read after the first opening, so that it is the prefix the screen itself uses for the current
  // competition.
  const std::string prefix = Text(screen->keyPrefix);
  Game_Shell_PlistStore_SetString(nullptr, Save(), Str(prefix + Text(Game_Shell_TeamSelectScreen_Texts_use_firstCupSuffix)), Str("Hidden"), nullptr);
  // 14 is the number of Firs, the hidden cup's one team: index 4 plus 10. The team is found by
  // this number although the cup's list offers no item for it.
  Game_Shell_PlistStore_SetInt(nullptr, Save(), Str(prefix + Text(Game_Shell_TeamSelectScreen_Texts_use_firstTeamSuffix)), 14, nullptr);
  Open(screen);
  EXPECT_EQ("Hidden", NameOf(screen->firstCup));
  const std::string featured = Text(Game_Shell_TeamSelectScreen_OnPanelOpened_use_featuredCup);
  // Neither item carries a star, because the side's cup is one that the column does not contain.
  EXPECT_EQ((std::vector<std::string>{featured, "Atlantic"}), Column(screen->firstCupColumn));
  EXPECT_TRUE(Column(screen->firstTeamColumn).empty());
  EXPECT_EQ("Firs", TeamName(screen->firstTeam));
}

TEST_F(TeamSelectTest, ALockedTeamShowsItsLockAndKeepsPlayOffUntilItsVideosAreWatched) {
  // Elms needs one rewarded video in the team selection's gate.
  config->flag7 = true;
  // One switch record, defaulting to true, is shared by the five teams. Elms alone gets a
  // threshold above zero, so it alone is locked, which the checks on index 0 and index 1 of the
  // column confirm.
  auto* gate = Kept(reinterpret_cast<Game_Shell_RemoteBool_o*>(travik_object_new(scripts.Class("Game.Shell", "RemoteBool"))));
  Game_Shell_RemoteBool_ctor_KeyDefault(gate, Str("absent/gate"), true, nullptr);
  for (Team* team : teams) team->ChoiceLockSwitch = gate;
  teams[1]->unlockRequired = Remote(1);
  Open(screen);
  // Takes the index in the sorted column, so 0 is Ashes and 1 is Elms. The overlay's active state
  // is what a player sees of the lock.
  auto lockShown = [&](OrvexEngine_Transform_o* column, int32_t index) {
    auto* item = reinterpret_cast<Game_Shell_TeamItem_o*>(OrvexEngine_Component_GetComponent_Type(
        reinterpret_cast<OrvexEngine_Component_o*>(OrvexEngine_Transform_GetChild(column, index, nullptr)),
        orvex_engine::TypeOf(GameClass("TeamItem")), nullptr));
    return Active(item->LockOverlay);
  };
  // Side 1 starts on Elms (the featured cup's second team): locked.
  EXPECT_EQ("Elms", TeamName(screen->secondTeam));
  EXPECT_TRUE(lockShown(screen->secondTeamColumn, 1));
  EXPECT_FALSE(lockShown(screen->secondTeamColumn, 0));
  // The first side stands on Ashes, which is open, so one locked side is enough to keep Play off.
  // Moving the second side to page 2, Pines, turns it on again.
  EXPECT_FALSE(Interactable(screen->playButton));
  Game_Shell_ListLayout_SetPage(screen->secondTeamList, 2, true, nullptr);
  EXPECT_TRUE(Interactable(screen->playButton));
  // One watched video unlocks it.
  Game_Shell_Team_AddUnlockProgress(teams[1], nullptr);
  // Going back to the page selects Elms anew, and with a count of 1 against a threshold of 1 it no
  // longer blocks Play.
  Game_Shell_ListLayout_SetPage(screen->secondTeamList, 1, true, nullptr);
  EXPECT_EQ("Elms", TeamName(screen->secondTeam));
  EXPECT_TRUE(Interactable(screen->playButton));
}

// A press on a side's lock asks the advertising flow for a rewarded video; the fake provider's payout counts
// it for the side's team and redraws that team on both sides.
TEST_F(TeamSelectTest, ARewardedPayoutForALockedTeamOnBothSidesUnlocksItInBothColumnsAndEnablesPlay) {
  config->flag7 = true;
  auto* gate = Kept(reinterpret_cast<Game_Shell_RemoteBool_o*>(travik_object_new(scripts.Class("Game.Shell", "RemoteBool"))));
  Game_Shell_RemoteBool_ctor_KeyDefault(gate, Str("absent/gate"), true, nullptr);
  for (Team* team : teams) team->ChoiceLockSwitch = gate;
  teams[1]->unlockRequired = Remote(1);
  Open(screen);
  // Elms on both sides.
  Game_Shell_ListLayout_SetPage(screen->firstTeamList, 1, true, nullptr);
  ASSERT_EQ("Elms", TeamName(screen->firstTeam));
  ASSERT_EQ("Elms", TeamName(screen->secondTeam));
  // Looks the item up afresh at each use instead of holding on to a pointer, so a check sees the
  // item that is in the column at that moment.
  auto itemAt = [&](OrvexEngine_Transform_o* column, int32_t index) {
    return reinterpret_cast<Game_Shell_TeamItem_o*>(OrvexEngine_Component_GetComponent_Type(
        reinterpret_cast<OrvexEngine_Component_o*>(OrvexEngine_Transform_GetChild(column, index, nullptr)), orvex_engine::TypeOf(GameClass("TeamItem")),
        nullptr));
  };
  // The prefab's lock button runs the item's lock handler, as the scene's item does.
  for (OrvexEngine_Transform_o* column : {screen->firstTeamColumn, screen->secondTeamColumn})
    for (int32_t i = 0; i < OrvexEngine_Transform_get_childCount(column, nullptr); ++i) {
      Game_Shell_TeamItem_o* item = itemAt(column, i);
      ASSERT_TRUE(Alive(item->LockButton));
      // Has to follow the opening of the screen, since the items do not exist before it. Each
      // clone has its own button and gets an action bound to that same clone.
      OrvexEngine_Events_OrvexEvent_AddListener(reinterpret_cast<OrvexEngine_Events_OrvexEvent_o*>(OrvexEngine_UI_Button_get_onClick(item->LockButton, nullptr)),
                                                LockHandler(item), nullptr);
    }
  EXPECT_TRUE(Active(itemAt(screen->firstTeamColumn, 1)->LockOverlay));
  EXPECT_TRUE(Active(itemAt(screen->secondTeamColumn, 1)->LockOverlay));
  EXPECT_FALSE(Interactable(screen->playButton));

  RewardedAds();
  // No video ready: the press counts nothing, even when a payout follows.
  Game_Shell_TeamSelectScreen_PressTeamLock(screen, screen->secondTeamList, nullptr);
  PayOut();
  EXPECT_TRUE(Active(itemAt(screen->secondTeamColumn, 1)->LockOverlay));
  EXPECT_FALSE(Interactable(screen->playButton));

  VideoReady();
  // The press is made on the second side's list alone, yet the checks below expect the overlay
  // gone in both columns.
  Game_Shell_TeamSelectScreen_PressTeamLock(screen, screen->secondTeamList, nullptr);
  PayOut();
  EXPECT_FALSE(Game_Shell_Team_IsLocked(teams[1], false, true, nullptr));
  EXPECT_FALSE(Active(itemAt(screen->firstTeamColumn, 1)->LockOverlay));
  EXPECT_FALSE(Active(itemAt(screen->secondTeamColumn, 1)->LockOverlay));
  EXPECT_TRUE(Interactable(screen->playButton));
  // An open team's lock is not pressed: no further video is asked for.
  const int32_t calls = orvex_engine::Count(orvex_engine::AsObjectList(plugin->Calls));
  Game_Shell_TeamSelectScreen_PressTeamLock(screen, screen->firstTeamList, nullptr);
  EXPECT_EQ(calls, orvex_engine::Count(orvex_engine::AsObjectList(plugin->Calls)));
}

// The cup screen's locked state, on the fields that state and the team choice use: its video's payout from
// the fake provider opens the cup and shows the team choice.
TEST_F(TeamSelectTest, ARewardedPayoutForALockedCupLeavesTheCupScreensLockedStateForItsTeamChoice) {
  config->flag7 = true;
  Cup* cup = NewCup("Locked", true, {teams[0], teams[1]});
  // Both thresholds are 1, so one watched video meets whichever of them applies.
  cup->unlockRequired = Remote(1);
  cup->unlockRequiredAlt = Remote(1);
  // Its teams are never locked in the cup screen.
  auto* gate = Kept(reinterpret_cast<Game_Shell_RemoteBool_o*>(travik_object_new(scripts.Class("Game.Shell", "RemoteBool"))));
  Game_Shell_RemoteBool_ctor_KeyDefault(gate, Str("absent/gate"), false, nullptr);
  for (Team* team : teams) team->CupLockSwitch = gate;
  GameObject& object = PanelObject("Cups");
  auto* cups = scripts.Attach<Game_Shell_CupScreen_o>(object, "Game.Shell", "CupScreen");
  // The lists are reached through the screen's own fields here, so the content transforms that
  // NewList hands back are not needed.
  OrvexEngine_Transform_o* ignored = nullptr;
  cups->cupList = NewList("CupList", &object, &ignored);
  cups->teamList = NewList("TeamList", &object, &ignored);
  cups->actionList = NewList("Actions", &object, &ignored);
  // Borrowed from the team selection screen that SetUp built; the items of both screens are clones
  // of the same prefab.
  cups->teamItemPrefab = screen->teamItemPrefab;
  cups->playButton = Ui<OrvexEngine_UI_Selectable_o>("Play", &object, "Button");
  // Makes an empty object whose active state is the thing under test. It starts active, so an
  // expectation of inactive can be met only by the screen switching it off.
  auto stateObject = [&](const char* name) {
    GameObject& made = UiObject(name, &object);
    made.Activate();
    return GameScripts::Wrapper<OrvexEngine_GameObject_o>(&made);
  };
  cups->teamPage = stateObject("TeamPage");
  cups->bracketPage = stateObject("BracketPage");
  cups->resultPage = stateObject("ResultPage");
  cups->firstPhaseMarker = stateObject("FirstPhase");
  cups->knockoutMarker = stateObject("Knockout");
  cups->firstActionEntry = stateObject("LockedEntry");
  cups->secondActionEntry = stateObject("StartedEntry");
  cups->nextMatchHeader = stateObject("NextMatch");
  cups->lockCountText = Ui<OrvexEngine_UI_Text_o>("LockCount", &object, "Text");
  cups->hintTexts = travik_array_new(scripts.Class("OrvexEngine.UI", "Text", "OrvexEngine.UI"), 3);
  for (uint32_t i = 0; i < 3; ++i)
    static_cast<OrvexEngine_UI_Text_o**>(TravikArrayElements(cups->hintTexts))[i] = Ui<OrvexEngine_UI_Text_o>("Hint", &object, "Text");
  object.Activate();
  // The cup is assigned directly and its state drawn by hand, without opening the panel, so the
  // test covers the state change alone.
  cups->selectedCup = cup;
  Game_Shell_CupScreen_ShowCupState(cups, nullptr);
  // Asks for the object's own flag and ignores its parents, since the screen switches these
  // objects one by one.
  auto on = [](OrvexEngine_GameObject_o* made) { return OrvexEngine_GameObject_get_activeSelf(made, nullptr); };
  ASSERT_TRUE(on(cups->firstActionEntry)) << "the locked state";
  EXPECT_FALSE(on(cups->teamPage));
  // Compares the first 13 characters, the length of "Watch 1 video", and leaves the rest of the
  // text open. The 1 is the remaining count: threshold 1, nothing watched yet.
  EXPECT_EQ("Watch 1 video", Text(OrvexEngine_UI_Text_get_text(cups->lockCountText, nullptr)).substr(0, 13));

  RewardedAds();
  VideoReady();
  // Asks for the video; the payout that follows is what counts for the cup and redraws the state,
  // without a further call from the test.
  Game_Shell_CupScreen_WatchCupVideo(cups, nullptr);
  PayOut();
  EXPECT_FALSE(Game_Shell_CupRules_IsLocked(cup, nullptr));
  EXPECT_FALSE(on(cups->firstActionEntry));
  EXPECT_TRUE(on(cups->teamPage));
  EXPECT_FALSE(on(cups->bracketPage));
  // The team choice lists the cup's teams.
  EXPECT_EQ(2, OrvexEngine_Transform_get_childCount(
                   reinterpret_cast<OrvexEngine_Transform_o*>(Game_Shell_ListLayout_get_Content(cups->teamList, nullptr)), nullptr));
}

TEST_F(TeamSelectTest, StepsMoveToTheNeighbouringCupThroughItsButtonAndStopAtTheEnds) {
  Open(screen);
  const std::string featured = Text(Game_Shell_TeamSelectScreen_OnPanelOpened_use_featuredCup);
  // Two cups are visible, at index 0 and 1, and the side stands on 0. Steps of -1 and 2 lead to -1
  // and 2, both outside, and must change nothing; there is no wrapping and no clamping to the last
  // cup.
  for (int32_t offset : {-1, 2}) {
    Game_Shell_TeamSelectScreen_StepFirstCup(screen, offset, nullptr);
    EXPECT_EQ(featured, NameOf(screen->firstCup)) << offset;
  }
  Game_Shell_TeamSelectScreen_StepFirstCup(screen, 1, nullptr);
  EXPECT_EQ("Atlantic", NameOf(screen->firstCup));
  EXPECT_EQ((std::vector<std::string>{featured, "Atlantic*"}), Column(screen->firstCupColumn));
  // Atlantic sorted is Elms, Oaks, so the step also moves the team from Ashes to the new cup's
  // first page.
  EXPECT_EQ("Elms", TeamName(screen->firstTeam));
  // The second side is untouched.
  EXPECT_EQ(featured, NameOf(screen->secondCup));
}

}  // namespace screen_tests

namespace screen_tests {

// The preview screen: four cameras (the first with an authored 64 x 32 texture), a body per model with
// four kit materials, the two sides' colourings with their dots, the eleven option marks.
class TeamPreviewTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    home = NewTeam("Home", 1);
    // Pure red for the home team and pure blue for the other, so that reading the red and blue
    // channels tells which team's kit a body wears.
    home->kitMainA = OrvexEngine_Color_t{1, 0, 0, 1};
    away = NewTeam("Away", 2);
    away->kitMainA = OrvexEngine_Color_t{0, 0, 1, 1};
    // Chooses the second of the two bodies that a side has. The four models go by side and body,
    // so this side is expected on index 2 + 1 = 3, while the home side stays on 0.
    away->altBodies = true;
    data->FirstTeam = home;
    data->SecondTeam = away;
    GameObject& object = PanelObject("Preview");
    screen = scripts.Attach<Preview>(object, "Game.Shell", "TeamPreviewScreen");
    TravikClass* graphicClass = scripts.Class("OrvexEngine.UI", "Graphic", "OrvexEngine.UI");
    // Fills a managed array with new image marks. The three calls make 4 + 2 + 5 = 11.
    auto marks = [&](int count) {
      TravikArray* array = travik_array_new(graphicClass, count);
      for (int i = 0; i < count; ++i)
        static_cast<OrvexEngine_UI_Graphic_o**>(TravikArrayElements(array))[i] =
            reinterpret_cast<OrvexEngine_UI_Graphic_o*>(Ui<OrvexEngine_UI_Image_o>("Mark", &object, "Image"));
      return array;
    };
    screen->levelMarks = marks(4);
    screen->toggleAMarks = marks(2);
    screen->toggleBMarks = marks(5);
    screen->normalColour = OrvexEngine_Color_t{0.5f, 0.5f, 0.5f, 1};
    screen->highlightColour = OrvexEngine_Color_t{1, 1, 0, 1};
    screen->modelObjects = travik_array_new(scripts.Class("OrvexEngine", "GameObject", "OrvexEngine"), 4);
    screen->kitSettings = travik_array_new(scripts.Class("Game.Shell", "CharacterRig"), 4);
    screen->previewCameras = travik_array_new(scripts.Class("OrvexEngine", "Camera", "OrvexEngine"), 4);
    for (int i = 0; i < 4; ++i) {
      GameObject& model = scripts.Object("Model");
      model.Activate();
      static_cast<OrvexEngine_GameObject_o**>(TravikArrayElements(screen->modelObjects))[i] = GameScripts::Wrapper<OrvexEngine_GameObject_o>(&model);
      static_cast<Game_Shell_CharacterRig_o**>(TravikArrayElements(screen->kitSettings))[i] = Body();
      GameObject& lens = scripts.Object("PreviewCamera");
      AddComponent(lens, kClassIDCamera, nullptr, nullptr);
      lens.Activate();
      // AddComponent yields the native camera, while the screen's array holds managed ones, so the
      // wrapper is fetched through the game object.
      cameras[i] = reinterpret_cast<OrvexEngine_Camera_o*>(OrvexEngine_GameObject_GetComponent(
          GameScripts::Wrapper<OrvexEngine_GameObject_o>(&lens), orvex_engine::TypeOf(scripts.Class("OrvexEngine", "Camera", "OrvexEngine")), nullptr));
      static_cast<OrvexEngine_Camera_o**>(TravikArrayElements(screen->previewCameras))[i] = cameras[i];
    }
    authored = Kept(reinterpret_cast<OrvexEngine_RenderTexture_o*>(travik_object_new(scripts.Class("OrvexEngine", "RenderTexture", "OrvexEngine"))));
    OrvexEngine_RenderTexture_ctor_Format(authored, 64, 32, 16, 0, nullptr);
    m_Made.push_back(authored);
    // Must happen before the screen's object is activated below. The first test finds 64, 32 and
    // 16 in the screen's fields without having opened it, so the size is taken from this texture
    // on waking.
    OrvexEngine_Camera_set_targetTexture(cameras[0], authored, nullptr);
    // Loops over the addresses of the two fields, so that one body builds both sides. The pool is
    // assigned before the holder is activated, and the single dot is there when the pool wakes.
    for (Game_Match_KitColouring_o** slot : {&screen->firstColouring, &screen->secondColouring}) {
      GameObject& holder = scripts.Object("Colouring");
      GameObject& dots = scripts.Object("Dots", &holder);
      auto* pool = scripts.Attach<Game_Shell_ChildPool_o>(dots, "Game.Shell", "ChildPool");
      GameObject& dot = UiObject("Dot", &dots);
      AddComponent(dot, kClassIDCanvasRenderer, nullptr, nullptr);
      AttachUi<OrvexEngine_UI_Image_o>(dot, "OrvexEngine.UI", "Image");
      dot.Activate();
      dots.Activate();
      *slot = scripts.Attach<Game_Match_KitColouring_o>(holder, "Game.Match", "KitColouring");
      (*slot)->pageDots = pool;
      holder.Activate();
    }
    screen->firstPreview = Ui<OrvexEngine_UI_RawImage_o>("FirstPreview", &object, "RawImage");
    screen->secondPreview = Ui<OrvexEngine_UI_RawImage_o>("SecondPreview", &object, "RawImage");
    screen->firstBadge = Ui<OrvexEngine_UI_Image_o>("FirstBadge", &object, "Image");
    screen->secondBadge = Ui<OrvexEngine_UI_Image_o>("SecondBadge", &object, "Image");
    screen->settingsCaption = Ui<OrvexEngine_UI_Text_o>("Caption", &object, "Text");
    screen->extraObject = reinterpret_cast<OrvexEngine_Component_o*>(Ui<OrvexEngine_UI_Image_o>("Extra", &object, "Image"));
    screen->playButton = Ui<OrvexEngine_UI_Selectable_o>("Play", &object, "Button");
    screen->rankedPanel = MakePanel("RankedPanel");
    screen->controllerPanel = MakePanel("ControllerPanel");
    object.Activate();
  }
  void TearDown() override {
    // The shaders and materials that Body registered, destroyed before the base fixture takes down
    // the scene.
    for (Object* object : m_Native) DestroySingleObject(object);
    ScreenTest::TearDown();
  }
  // A body whose renderer has four materials, each with a shader of its own, so colouring one slot
  // cannot show up in another. Must be called during SetUp or a test, as the objects are recorded
  // in m_Native.
  Game_Shell_CharacterRig_o* Body() {
    GameObject& object = scripts.Object("Body");
    auto* renderer = static_cast<MeshRenderer*>(AddComponent(object, kClassIDMeshRenderer, nullptr, nullptr));
    renderer->SetMaterialCount(4);
    for (int i = 0; i < 4; ++i) {
      auto* shader = static_cast<Shader*>(ProduceObject(kClassIDShader, 0, kMemBaseObject, CreationMode::Register));
      m_Native.push_back(shader);
      shader->Reset();
      // The colour property has to be called _Color, the name behind a material's main colour. Its
      // default is white, so a red or blue body can only have got that from the kit.
      shader->SetScript(EngineString("Shader \"Test/Tint\" { Properties { _Color (\"Tint\", Color) = (1, 1, 1, 1) } SubShader { Pass { } } }"));
      Material* material = Material::CreateMaterial(shader, 0);
      m_Native.push_back(material);
      renderer->SetMaterial(material->GetInstanceID(), i);
    }
    auto* rig = scripts.Attach<Game_Shell_CharacterRig_o>(object, "Game.Shell", "CharacterRig");
    rig->Renderer = GameScripts::Wrapper<OrvexEngine_Renderer_o>(renderer);
    return rig;
  }
  // The kit's main colour on a side's body (its second material).
  static OrvexEngine_Color_t MainColour(Game_Match_KitColouring_o* colouring) {
    // Goes through the model the colouring currently uses, so it follows the side when the other
    // body is chosen.
    TravikArray* materials = OrvexEngine_Renderer_get_materials(colouring->model->Renderer, nullptr);
    return OrvexEngine_Material_get_color(static_cast<OrvexEngine_Material_o**>(TravikArrayElements(materials))[1], nullptr);
  }
  OrvexEngine_RenderTexture_o* Target(int i) { return OrvexEngine_Camera_get_targetTexture(cameras[i], nullptr); }
  // Points into the managed array, with index 0 for the first side and 1 for the second. Ask for
  // it again after a step that may replace the array.
  int* Variants() { return static_cast<int32_t*>(TravikArrayElements(data->KitVariants)); }
  // Opens the screen and runs its open completion, as the open clip's end does.
  void OpenComplete() {
    Open(screen);
    Game_Shell_TeamPreviewScreen_OnOpenComplete(screen, nullptr);
  }
  // Writes the marks as one string, '#' for highlighted and '.' for not, with a space after each
  // of the three groups: level 0, toggle A on and toggle B 0 give "#... #. .#... ". Alpha is
  // ignored, and the exact comparison works because the colours are assigned and not computed.
  std::string Highlighted() {
    std::string out;
    const OrvexEngine_Color_t h = screen->highlightColour;
    for (TravikArray* marks : {screen->levelMarks, screen->toggleAMarks, screen->toggleBMarks}) {
      for (uint32_t i = 0; i < marks->length; ++i) {
        const OrvexEngine_Color_t c = OrvexEngine_UI_Graphic_get_color(static_cast<OrvexEngine_UI_Graphic_o**>(TravikArrayElements(marks))[i], nullptr);
        out += c.r == h.r && c.g == h.g && c.b == h.b ? '#' : '.';
      }
      out += ' ';
    }
    return out;
  }

  Team* home = nullptr;
  Team* away = nullptr;
  Preview* screen = nullptr;
  OrvexEngine_Camera_o* cameras[4] = {};
  OrvexEngine_RenderTexture_o* authored = nullptr;
  std::vector<Object*> m_Native;
};

TEST_F(TeamPreviewTest, FourTexturesOfTheAuthoredSizeLiveFromOpenCompletionToHideAndAreFreshOnTheNextOpening) {
  EXPECT_EQ(64, screen->previewWidth);
  EXPECT_EQ(32, screen->previewHeight);
  EXPECT_EQ(16, screen->previewDepth);
  // Holds the textures of the round before. It is null in the first round, so the freshness check
  // has something to compare with only in the second.
  OrvexEngine_RenderTexture_o* before[4] = {};
  for (int round = 0; round < 2; ++round) {
    OpenComplete();
    std::set<void*> made;
    for (int i = 0; i < 4; ++i) {
      OrvexEngine_RenderTexture_o* texture = Target(i);
      ASSERT_TRUE(Alive(texture)) << i;
      EXPECT_NE(authored, texture);
      EXPECT_NE(before[i], texture) << "a fresh texture on every opening";
      EXPECT_EQ(64, OrvexEngine_RenderTexture_get_width(texture, nullptr));
      EXPECT_EQ(32, OrvexEngine_RenderTexture_get_height(texture, nullptr));
      EXPECT_EQ(16, OrvexEngine_RenderTexture_get_depth(texture, nullptr));
      EXPECT_EQ(screen->previewFormat, OrvexEngine_RenderTexture_get_format(texture, nullptr));
      made.insert(texture);
      before[i] = texture;
    }
    // A set drops duplicates, so a size of 4 proves that no two cameras share a texture.
    EXPECT_EQ(4u, made.size());
    // Side 0 plays the first model (camera 0), side 1 the second (camera 3).
    EXPECT_EQ(reinterpret_cast<void*>(Target(0)), OrvexEngine_UI_RawImage_get_texture(screen->firstPreview, nullptr));
    EXPECT_EQ(reinterpret_cast<void*>(Target(3)), OrvexEngine_UI_RawImage_get_texture(screen->secondPreview, nullptr));
    auto* models = static_cast<OrvexEngine_GameObject_o**>(TravikArrayElements(screen->modelObjects));
    EXPECT_TRUE(OrvexEngine_GameObject_get_activeSelf(models[0], nullptr));
    EXPECT_FALSE(OrvexEngine_GameObject_get_activeSelf(models[1], nullptr));
    EXPECT_FALSE(OrvexEngine_GameObject_get_activeSelf(models[2], nullptr));
    EXPECT_TRUE(OrvexEngine_GameObject_get_activeSelf(models[3], nullptr));
    Game_Shell_TeamPreviewScreen_HideImmediate(screen, nullptr);
    // The destruction lands at the end of the frame.
    time.Step();
    // Destruction is deferred, so the wrappers still count as alive right after the hide. Without
    // the step in time and this update the Alive checks below would fail.
    GetDelayedCallManager()->Update(kDelayedCallFrame);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(nullptr, Target(i)) << i;
      EXPECT_FALSE(Alive(before[i])) << "released and destroyed, not left to the collector";
      EXPECT_FALSE(OrvexEngine_GameObject_get_activeSelf(models[i], nullptr));
    }
  }
  // A hide without textures leaves the cameras as they are.
  Game_Shell_TeamPreviewScreen_HideImmediate(screen, nullptr);
  EXPECT_EQ(nullptr, Target(0));
}

TEST_F(TeamPreviewTest, PlaySavesTheKitsReleasesTheTexturesAndLeavesForTheRankedPanelOrTheMatch) {
  for (Entry* entry : {ranked, friendly}) {
    data->CurrentCompetition = entry;
    GameObject& holder = UiObject("MenuManagerHolder", root);
    // Each round has a menu manager of its own, which replaces the fixture's in the screen. That
    // is why the screen is opened by hand here and not through OpenComplete, which uses the
    // fixture's manager.
    auto* menus = scripts.Attach<Game_Shell_MenuPanelManager_o>(holder, "Game.Shell", "MenuPanelManager");
    holder.Activate();
    Game_Shell_PanelManager_Start(reinterpret_cast<Manager*>(menus), nullptr);
    screen->panelManager = reinterpret_cast<Manager*>(menus);
    Game_Shell_PanelManager_OpenOnTop(reinterpret_cast<Manager*>(menus), screen, true, nullptr);
    Game_Shell_TeamPreviewScreen_OnOpenComplete(screen, nullptr);
    // Two cycles take the second side from kit 0 to 2. The friendly round starts from 0 again
    // although the ranked one has saved a 2, because kits are stored under the competition's key.
    Game_Match_KitColouring_CycleKit(screen->secondColouring, nullptr);
    Game_Match_KitColouring_CycleKit(screen->secondColouring, nullptr);
    // Cleared just before Play, so that any scene load recorded afterwards comes from it.
    Loads().clear();
    Game_Shell_TeamPreviewScreen_Play(screen, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(nullptr, Target(i));
    EXPECT_EQ(0, Variants()[0]);
    EXPECT_EQ(2, Variants()[1]);
    Game_Shell_GameData_Texts_ResolveUsages();
    // The default of -1 cannot be confused with a kit, so a 2 here means that the value was really
    // written.
    EXPECT_EQ(2, Game_Shell_PlistStore_GetInt(nullptr, Save(), Str(Text(entry->Key) + Text(Game_Shell_GameData_Texts_use_suffix5)), -1, nullptr));
    if (entry->Ranked) {
      EXPECT_EQ(reinterpret_cast<Panel*>(screen->rankedPanel), menus->Current);
      EXPECT_TRUE(Loads().empty());
    } else {
      EXPECT_EQ(1, data->LocalPlayerCount);
      EXPECT_EQ(1, static_cast<int32_t*>(TravikArrayElements(data->PlayerSlots))[0]);
      ASSERT_EQ(1u, Loads().size());
      EXPECT_EQ("Match", Loads()[0].first);
    }
  }
}

TEST_F(TeamPreviewTest, MatchLengthFourIsOfferedInRankedCompetitionsOnly) {
  // The marks of toggle B stand for the values 4, 0, 1, 2, 3 in that order, so index 0 is the one
  // for 4.
  auto* lengthFour = static_cast<OrvexEngine_UI_Graphic_o**>(TravikArrayElements(screen->toggleBMarks))[0];
  // The ranked competition comes a second time to show that the mark hidden for the friendly one
  // is brought back.
  for (Entry* entry : {ranked, friendly, ranked}) {
    data->CurrentCompetition = entry;
    OpenComplete();
    EXPECT_EQ(entry->Ranked, Active(lengthFour)) << Text(entry->Key);
    EXPECT_FALSE(Active(screen->extraObject));
    Game_Shell_TeamPreviewScreen_HideImmediate(screen, nullptr);
  }
}

TEST_F(TeamPreviewTest, OneTeamOnBothSidesNeverShowsOneKitTwice) {
  data->SecondTeam = home;
  struct Case {
    int saved0, saved1, shown0, shown1;
  };
  Game_Shell_GameData_Texts_ResolveUsages();
  // When both saved kits are equal, the first side keeps its own and the second gives way: 0/0
  // becomes 0/1, 1/1 becomes 1/0 and 2/2 becomes 2/1. Different kits, as in 0/3, are left alone.
  for (const Case& c : {Case{0, 0, 0, 1}, Case{1, 1, 1, 0}, Case{2, 2, 2, 1}, Case{0, 3, 0, 3}}) {
    Game_Shell_PlistStore_SetInt(nullptr, Save(), Str(Text(friendly->Key) + Text(Game_Shell_GameData_Texts_use_suffix4)), c.saved0, nullptr);
    Game_Shell_PlistStore_SetInt(nullptr, Save(), Str(Text(friendly->Key) + Text(Game_Shell_GameData_Texts_use_suffix5)), c.saved1, nullptr);
    OpenComplete();
    EXPECT_EQ(c.shown0, screen->firstColouring->kitType) << c.saved0 << "/" << c.saved1;
    EXPECT_EQ(c.shown1, screen->secondColouring->kitType) << c.saved0 << "/" << c.saved1;
    Game_Shell_TeamPreviewScreen_HideImmediate(screen, nullptr);
  }
  // Two teams keep their kits: each side shows its own team's first kit.
  data->SecondTeam = away;
  // The last case left a 3 saved for the second side. The first side's value is still 0 from that
  // case, so both now show their first kit.
  Game_Shell_PlistStore_SetInt(nullptr, Save(), Str(Text(friendly->Key) + Text(Game_Shell_GameData_Texts_use_suffix5)), 0, nullptr);
  OpenComplete();
  EXPECT_EQ(0, screen->secondColouring->kitType);
  const OrvexEngine_Color_t red = MainColour(screen->firstColouring), blue = MainColour(screen->secondColouring);
  EXPECT_EQ(1.0f, red.r);
  EXPECT_EQ(0.0f, red.b);
  EXPECT_EQ(0.0f, blue.r);
  EXPECT_EQ(1.0f, blue.b);
}

TEST_F(TeamPreviewTest, TheOptionMarksHighlightTheChosenValuesAndNoneOutsideThem) {
  OpenComplete();
  struct Case {
    int level;
    bool toggleA;
    int toggleB;
    const char* marks;  // level 0-3, toggle A true/false, toggle B 4, 0, 1, 2, 3
  };
  const Case cases[] = {
      {0, true, 0, "#... #. .#... "}, {3, false, 4, "...# .# #.... "}, {4, false, 5, ".... .# ..... "}, {2, true, 3, "..#. #. ....# "},
  };
  for (const Case& c : cases) {
    Game_Shell_TeamPreviewScreen_SetMatchLevel(screen, c.level, nullptr);
    Game_Shell_TeamPreviewScreen_SetMatchToggleA(screen, c.toggleA ? 1 : 0, nullptr);
    Game_Shell_TeamPreviewScreen_SetMatchToggleB(screen, c.toggleB, nullptr);
    EXPECT_EQ(c.marks, Highlighted()) << c.level << " " << c.toggleB;
    EXPECT_EQ(c.level, data->MatchLevel);
    EXPECT_EQ(c.toggleB, data->MatchToggleB);
  }
}

}  // namespace screen_tests

namespace screen_tests {

using PanelHandlersTest = ScreenTest;

TEST_F(PanelHandlersTest, QuittingTheMatchCountsAsAHeavyDefeatOnlyWhileARankedMatchRuns) {
  GameObject& holder = scripts.Object("MatchController");
  // The quit handler's outcome depends on this controller's phase, so one has to be awake in the
  // scene before the button is pressed.
  auto* controller = scripts.Attach<Game_Match_MatchController_o>(holder, "Game.Match", "MatchController");
  holder.Activate();
  auto* pause = MakePanel<Game_Shell_PausePanel_o>("Pause", "PausePanel");
  data->TeamRecords = nullptr;
  struct Case {
    Entry* entry;
    int32_t phase;
    int32_t conceded;
  };
  // Changes one condition at a time from the first case. Ranked in phase 0 is the running match
  // and raises the goals conceded from 2 to 7; another phase, or a friendly in phase 0, leaves the
  // 2.
  for (const Case& c : {Case{ranked, 0, 7}, Case{ranked, 1, 2}, Case{ranked, 3, 2}, Case{friendly, 0, 2}}) {
    // A new record per case, so the 7 of the first does not carry over. Both pairs of figures, A
    // and B, start at 4 scored and 2 conceded, and both must change together.
    auto* record = scripts.Attach<Game_Shell_TeamRecord_o>(scripts.Object("Record"), "Game.Shell", "TeamRecord");
    record->recordId = 3;
    Game_Shell_TeamRecord_SetScoredA(record, 4, nullptr);
    Game_Shell_TeamRecord_SetConcededA(record, 2, nullptr);
    Game_Shell_TeamRecord_SetScoredB(record, 4, nullptr);
    Game_Shell_TeamRecord_SetConcededB(record, 2, nullptr);
    data->PlayerTeamRecord = record;
    data->CurrentCompetition = c.entry;
    controller->matchPhase = c.phase;
    // Stands for the paused game, so that the 1 expected after quitting has to come from the
    // handler.
    time.SetTimeScale(0.0f);
    Loads().clear();
    Game_Shell_PausePanel_OnQuitButton(pause, nullptr);
    EXPECT_EQ(c.conceded, Game_Shell_TeamRecord_GetConcededA(record, nullptr)) << c.phase;
    EXPECT_EQ(c.conceded, Game_Shell_TeamRecord_GetConcededB(record, nullptr)) << c.phase;
    EXPECT_EQ(4, Game_Shell_TeamRecord_GetScoredA(record, nullptr));
    EXPECT_EQ(1.0f, OrvexEngine_Time_get_timeScale(nullptr, nullptr)) << "the game runs again";
    ASSERT_EQ(1u, Loads().size());
    EXPECT_EQ("Menu", Loads()[0].first);
  }
}

TEST_F(PanelHandlersTest, AReplayBehindByTwoFramesStepsThreeInOneUpdate) {
  GameObject& holder = scripts.Object("ReplaySystem");
  auto* replay = scripts.Attach<Game_Match_ReplaySystem_o>(holder, "Game.Match", "ReplaySystem");
  holder.Activate();
  replay->writeIndex = 20;
  // Twenty recorded frames of a sixtieth of a second each, at indices 0 to 19; writeIndex 20 is
  // one past the last.
  for (int i = 0; i < 20; ++i) static_cast<float*>(TravikArrayElements(replay->frameDurations))[i] = 1.0f / 60.0f;
  auto* panel = MakePanel<Game_Shell_ReplayPanel_o>("Replay", "ReplayPanel");
  panel->replay = replay;
  struct Case {
    float duration;       // the current frame's recorded length
    double frameSeconds;  // the wall time of the update
    int32_t steps;
  };
  // A whole frame or more ahead of the frame's time: wait; less: one step; behind by one or two frames:
  // two or three steps.
  const Case cases[] = {{3.0f / 60.0f, 1.0 / 60.0, 0}, {1.5f / 60.0f, 1.0 / 60.0, 1}, {1.0f / 60.0f, 1.0 / 60.0, 1},
                        {1.0f / 60.0f, 2.0 / 60.0 + 1e-4, 2}, {1.0f / 60.0f, 3.0 / 60.0 + 1e-4, 3}};
  for (const Case& c : cases) {
    replay->playIndex = 0;
    static_cast<float*>(TravikArrayElements(replay->frameDurations))[0] = c.duration;
    Game_Shell_ReplayPanel_OnPlayButton(panel, nullptr);
    // Set after the play button, so each case starts with no time carried over and the step count
    // depends on the two durations alone.
    panel->elapsed = 0.0f;
    time.Step(c.frameSeconds);
    Game_Shell_ReplayPanel_Update(panel, nullptr);
    EXPECT_EQ(c.steps, replay->playIndex) << c.duration * 60.0f << " " << c.frameSeconds * 60.0;
    // Time is carried over only while the playback waits; a step uses it up.
    EXPECT_EQ(c.steps == 0, panel->elapsed > 0.0f);
  }
  // At the end the playback stops.
  replay->playIndex = 19;
  Game_Shell_ReplayPanel_OnPlayButton(panel, nullptr);
  time.Step(3.0 / 60.0);
  Game_Shell_ReplayPanel_Update(panel, nullptr);
  EXPECT_FALSE(panel->playing);
  EXPECT_EQ(19, replay->playIndex);
}

TEST_F(PanelHandlersTest, TheQuickMatchNeverPicksTheLastTeamAndMayPickOneTwice) {
  // The order is what counts: "Last" is the final entry of data->Teams and must not turn up in the
  // draws. The shared number 1 plays no part.
  for (const char* name : {"A", "B", "C", "Last"}) NewTeam(name, 1);
  auto* quick = NewEntry("QuickMatch", false);
  Game_Shell_TitlePanel_NameContains_ResolveUsages();
  ASSERT_TRUE(Game_Shell_TitlePanel_NameContains(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(quick), nullptr));
  // The menus' manager is the one found by the menu root's name.
  root->SetName("OtherRoot");
  Game_Shell_UiPanel_Slots_ResolveUsages();
  GameObject& menuRoot = scripts.Object(Text(Game_Shell_UiPanel_Slots_use_managerObject).c_str());
  auto* menus = scripts.Attach<Game_Shell_MenuPanelManager_o>(menuRoot, "Game.Shell", "MenuPanelManager");
  menuRoot.Activate();
  auto* title = MakePanel<Game_Shell_TitlePanel_o>("Title", "TitlePanel");
  (void)menus;
  std::set<std::string> picked;
  int same = 0;
  // Enough draws to meet the three allowed teams and at least one pairing of a team with itself.
  // If the draws are even, a third of them pair a team with itself, so about 67 of 200 are
  // expected.
  for (int i = 0; i < 200; ++i) {
    Loads().clear();
    Game_Shell_TitlePanel_OnQuickMatchButton(title, nullptr);
    ASSERT_EQ(1u, Loads().size());
    picked.insert(TeamName(data->FirstTeam));
    picked.insert(TeamName(data->SecondTeam));
    same += data->FirstTeam == data->SecondTeam ? 1 : 0;
  }
  EXPECT_EQ((std::set<std::string>{"A", "B", "C"}), picked);
  EXPECT_GT(same, 0);
  // The current competition was the friendly one, so the handler itself must have found the quick
  // match's entry in the list.
  EXPECT_EQ(reinterpret_cast<void*>(quick), data->CurrentCompetition);
  EXPECT_EQ(2, data->MatchLevel);
  EXPECT_EQ(0, data->LocalPlayerCount);
  EXPECT_EQ("", Text(data->ModeName));
  DestroyObjectImmediate(&menuRoot, true);
}

TEST_F(PanelHandlersTest, ACupButtonSwitchesOnlyItsImagesAlpha) {
  GameObject& object = UiObject("CupButton", root);
  AddComponent(object, kClassIDCanvasRenderer, nullptr, nullptr);
  auto* image = AttachUi<OrvexEngine_UI_Image_o>(object, "OrvexEngine.UI", "Image");
  // The alpha of 0.6 is neither of the two values expected below, so 1.0 and 0.2 must come from
  // the button. The three colour channels differ from one another, so a swapped or overwritten one
  // would show.
  OrvexEngine_UI_Graphic_set_color(reinterpret_cast<OrvexEngine_UI_Graphic_o*>(image), OrvexEngine_Color_t{0.25f, 0.5f, 0.75f, 0.6f}, nullptr);
  AttachUi<OrvexEngine_UI_Button_o>(object, "OrvexEngine.UI", "Button");
  auto* button = scripts.Attach<Game_Shell_CupButton_o>(object, "Game.Shell", "CupButton");
  object.Activate();
  for (bool on : {false, true, false}) {
    // The off call is left out while the button has no image yet; the checks still expect the off
    // state with its alpha of 0.2.
    if (on || button->image != nullptr) Game_Shell_CupButton_SetOn(button, on, nullptr);
    const OrvexEngine_Color_t c = OrvexEngine_UI_Graphic_get_color(reinterpret_cast<OrvexEngine_UI_Graphic_o*>(image), nullptr);
    EXPECT_EQ(0.25f, c.r);
    EXPECT_EQ(0.5f, c.g);
    EXPECT_EQ(0.75f, c.b);
    EXPECT_EQ(on ? 1.0f : 0.2f, c.a);
    EXPECT_EQ(on, Game_Shell_CupButton_get_IsOn(button, nullptr));
  }
}

TEST_F(PanelHandlersTest, ATeamEntryShowsItsTeamAndKeepsTheAwardImagesOfATeamWithoutAwards) {
  GameObject& object = UiObject("TeamEntry", root);
  auto* entry = scripts.Attach<Game_Shell_TeamEntry_o>(object, "Game.Shell", "TeamEntry");
  AddComponent(object, kClassIDCanvasRenderer, nullptr, nullptr);
  TravikClass* imageClass = scripts.Class("OrvexEngine.UI", "Image", "OrvexEngine.UI");
  TravikClass* textClass = scripts.Class("OrvexEngine.UI", "Text", "OrvexEngine.UI");
  entry->flagImage = Ui<OrvexEngine_UI_Image_o>("Flag", &object, "Image");
  entry->nameText = Ui<OrvexEngine_UI_Text_o>("Name", &object, "Text");
  entry->ratingTexts = travik_array_new(textClass, 3);
  entry->awardImages = travik_array_new(imageClass, 3);
  entry->awardSprites = travik_array_new(scripts.Class("OrvexEngine", "Sprite", "OrvexEngine"), 3);
  for (int i = 0; i < 3; ++i) {
    static_cast<OrvexEngine_UI_Text_o**>(TravikArrayElements(entry->ratingTexts))[i] = Ui<OrvexEngine_UI_Text_o>("Rating", &object, "Text");
    static_cast<OrvexEngine_UI_Image_o**>(TravikArrayElements(entry->awardImages))[i] = Ui<OrvexEngine_UI_Image_o>("Award", &object, "Image");
    Object* native = ProduceObject(kClassIDSprite, 0, kMemBaseObject, CreationMode::Register);
    m_NativeMade.push_back(native);
    // Kept because the handle must hold the wrapper for the whole test; the native sprite is
    // destroyed separately through m_NativeMade.
    auto* sprite = Kept(GameScripts::Wrapper<OrvexEngine_Sprite_o>(native));
    static_cast<OrvexEngine_Sprite_o**>(TravikArrayElements(entry->awardSprites))[i] = sprite;
  }
  object.Activate();
  entry->entry = ranked;
  Team* plain = NewTeam("Plain", 5);
  plain->rating1 = 61;
  plain->rating2 = 72;
  plain->rating3 = 83;
  Team* medalled = NewTeam("Medalled", 6);
  // Award 3 gets the value 3 and award 4 the value 1; they appear in images 0 and 1. Nothing is
  // set for the third image, which therefore stays without a sprite.
  Game_Shell_TournamentManager_SetEntryTeamInt(nullptr, ranked, medalled, 3, 3, nullptr);
  Game_Shell_TournamentManager_SetEntryTeamInt(nullptr, ranked, medalled, 4, 1, nullptr);
  auto award = [&](int i) { return OrvexEngine_UI_Image_get_sprite(static_cast<OrvexEngine_UI_Image_o**>(TravikArrayElements(entry->awardImages))[i], nullptr); };
  // Sprites are stored from the highest value down: value 3 is at index 0 and value 1 at index 2.
  auto sprite = [&](int value) { return static_cast<OrvexEngine_Sprite_o**>(TravikArrayElements(entry->awardSprites))[3 - value]; };
  Game_Shell_TeamEntry_SetTeam(entry, medalled, nullptr);
  EXPECT_EQ(sprite(3), award(0));
  EXPECT_EQ(sprite(1), award(1));
  EXPECT_EQ(nullptr, award(2));
  Game_Shell_TeamEntry_SetTeam(entry, plain, nullptr);
  EXPECT_EQ(sprite(3), award(0)) << "no award leaves the image as it was";
  EXPECT_EQ(sprite(1), award(1));
  EXPECT_EQ("Plain", Text(OrvexEngine_UI_Text_get_text(entry->nameText, nullptr)));
  std::vector<std::string> ratings;
  for (int i = 0; i < 3; ++i) ratings.push_back(Text(OrvexEngine_UI_Text_get_text(static_cast<OrvexEngine_UI_Text_o**>(TravikArrayElements(entry->ratingTexts))[i], nullptr)));
  // The texts run opposite to the fields: the first shows rating3, the last rating1.
  EXPECT_EQ((std::vector<std::string>{"83", "72", "61"}), ratings);
}

TEST_F(PanelHandlersTest, ATeamCardShowsItsNameInBothStatesWhenItsTeamHasNoFlag) {
  GameObject& object = UiObject("Card", root);
  auto* card = scripts.Attach<Game_Shell_ScoreLabel_o>(object, "Game.Shell", "ScoreLabel");
  card->nameText = Ui<OrvexEngine_UI_Text_o>("Name", &object, "Text");
  card->flagImage = Ui<OrvexEngine_UI_Image_o>("Flag", &object, "Image");
  card->ratingsText = Ui<OrvexEngine_UI_Text_o>("Ratings", &object, "Text");
  GameObject& marker = UiObject("Selected", &object);
  marker.Activate();
  card->selectedObject = GameScripts::Wrapper<OrvexEngine_GameObject_o>(&marker);
  object.Activate();
  Team* team = NewTeam("Harbour city", 4);
  team->rating1 = 1;
  team->rating2 = 2;
  team->rating3 = 3;
  card->team = team;
  Object* native = ProduceObject(kClassIDSprite, 0, kMemBaseObject, CreationMode::Register);
  m_NativeMade.push_back(native);
  struct Case {
    bool flag, selected;
    bool name, flagShown, ratings, marked;
  };
  // An unselected card with a flag hides the name and shows flag and ratings; a selected one shows
  // the name and the marker instead. Without a flag the name appears in the unselected state as
  // well, next to a flag image that stays active.
  const Case cases[] = {{true, false, false, true, true, false}, {true, true, true, false, false, true},
                        {false, false, true, true, true, false}, {false, true, true, false, false, true}};
  for (const Case& c : cases) {
    team->badge = c.flag ? Kept(GameScripts::Wrapper<OrvexEngine_Sprite_o>(native)) : nullptr;
    card->selected = c.selected;
    Game_Shell_ScoreLabel_Refresh(card, nullptr);
    EXPECT_EQ(c.name, Active(card->nameText)) << c.flag << c.selected;
    EXPECT_EQ(c.flagShown, Active(card->flagImage)) << c.flag << c.selected;
    EXPECT_EQ(c.ratings, Active(card->ratingsText)) << c.flag << c.selected;
    EXPECT_EQ(c.marked, marker.IsSelfActive()) << c.flag << c.selected;
  }
  EXPECT_EQ("HARBOUR CITY", Text(OrvexEngine_UI_Text_get_text(card->nameText, nullptr)));
  // Refreshing also names the card's object after the team, in the spelling as given, while the
  // visible text above is in capitals.
  EXPECT_EQ("Harbour city", NameOf(card));
  Game_Shell_ScoreLabel_Refresh_ResolveUsages();
  const std::string separator = Text(Game_Shell_ScoreLabel_Refresh_use_ratingsSeparator);
  // The ratings are shown in the order 1, 3, 2. The three values equal their field numbers, so the
  // expected string reveals the order directly.
  EXPECT_EQ("1" + separator + "3" + separator + "2", Text(OrvexEngine_UI_Text_get_text(card->ratingsText, nullptr)));
}

}  // namespace screen_tests
