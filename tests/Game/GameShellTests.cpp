// The shell's start-up on the program's own managed code: the singleton base's find-or-create order, the
// application manager's start-up, configuration choice and screen watch, the analytics facade's path to
// the tracker, interface audio, the quality table and the advertising manager's events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Foundation/LogCapture.h"
#include "LayoutTestSupport.h"
#include "fuzz/GameScriptID.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
#include "Game.h"
#include "GameScripts.h"
#include "OrvexEngine.CrashLog.h"
#include "OrvexEngine.h"
#include "Platform/Audio/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/PlayerScriptingCalls.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/Settings/TargetFrameRate.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Managed/OrvexEngine/ManagedLists.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "mscorlib.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "vm/Class.h"
#include "vm/Runtime.h"
#include "vm/String.h"

namespace {

// Each character is narrowed to one char, so text comes back unchanged as long as it is ASCII, as
// the texts compared in these tests are. A null string turns into "<null>", which keeps null and
// empty apart: the check that the crash log's third identity is "" would fail on a null one.
std::string Utf8(TravikString* text) {
  if (text == nullptr) return "<null>";
  std::string out;
  for (int32_t i = 0; i < travik_string_length(text); ++i) out += static_cast<char>(travik_string_chars(text)[i]);
  return out;
}
TravikString* Managed(const char* text) { return travik::vm::String::NewUtf8(text); }

// The size is read from plain fields on each call, so a test resizes the screen by assigning width
// or height, and the manager sees the change at its next CheckScreen. sleepTimeout starts at 0, so
// the -1 expected after start-up can only have come through SetSleepTimeout.
class TestScreen : public ScreenManager {
 public:
  int32_t GetWidth() const override { return width; }
  int32_t GetHeight() const override { return height; }
  void SetSleepTimeout(int32_t timeout) override { sleepTimeout = timeout; }
  int32_t width = 640;
  int32_t height = 480;
  int32_t sleepTimeout = 0;
};

// A delegate of `delegateClass` over the method named `name` (of `arguments` parameters) of the target's
// class, or a static one of `owner`.
template <class Delegate>
Delegate* Bind(TravikClass* delegateClass, TravikClass* owner, const char* name, int arguments, TravikObject* target = nullptr) {
  // The lookup goes by name and parameter count, so arguments must match the managed method: 0 for
  // NextLevel, 1 for TrackSimpleEvent.
  const MethodInfo* method = travik::vm::Class::GetMethodFromName(owner, name, arguments);
  EXPECT_NE(method, nullptr) << name;
  // No delegate constructor runs here. The object is only allocated, so the code pointer, the
  // invoker entry, the method record and the target all have to be filled in by hand below. The
  // target stays null for a static method.
  auto* callback = reinterpret_cast<System_Delegate_o*>(travik_object_new(delegateClass));
  callback->methodPointer = reinterpret_cast<void*>(method->methodPointer);
  callback->invokeEntry = reinterpret_cast<void*>(method->invoker);
  callback->method_ = const_cast<void*>(static_cast<const void*>(method));
  callback->target = target;
  return reinterpret_cast<Delegate*>(callback);
}

// The player's side as the scripts reach it: the objects kept across loads, and the resources prefab of
// the build configurations.
std::set<int32_t> gKeptAcrossLoads;
// While this is null VisitResources finds nothing. It is a bare global pointer to an object owned
// by one test, so ShellTest clears it both before and after a test, and AppManagerTest sets it
// once the base set-up has run.
GameObject* gConfigPrefab = nullptr;

// A component stands for its game object here, so SurvivesLoads can ask about the object whichever
// of the two a script passed. Ids are stored instead of pointers, and a null object, or a
// component without a game object, is ignored.
void KeepAcrossLoads(Object* object) {
  if (auto* component = dynamic_cast<Component*>(object)) object = component->GetGameObjectPtr();
  if (object != nullptr) gKeptAcrossLoads.insert(object->GetInstanceID());
}

// One path is known, and it gives at most one object, so the visitor's answer on whether to go on
// has nothing to decide and is dropped. Any other path visits nothing, as does this one before a
// prefab is set.
void VisitResources(std::string_view path, bool (*visit)(Object* object, void* context), void* context) {
  if (path == "Config/AppConfigSet" && gConfigPrefab != nullptr) visit(gConfigPrefab, context);
}

// Gives each test its own screen, quality settings, time manager, save folder and player calls,
// and clears the managed singletons. That clearing is essential: the runtime is started once for
// the process, so managed statics outlive a test. TearDown runs before the members are destroyed,
// which lets it destroy objects while the managers they use are still in place.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept for TearDown to put back. The set installed below starts from a default-constructed
    // one, so apart from the two functions assigned here the calls are at their defaults during a
    // test.
    previousCalls = GetPlayerScriptingCalls();
    PlayerScriptingCalls calls;
    calls.dontDestroyOnLoad = &KeepAcrossLoads;
    calls.visitResources = &VisitResources;
    SetPlayerScriptingCalls(calls);
    gKeptAcrossLoads.clear();
    gConfigPrefab = nullptr;
    // The save dictionary the managers keep their settings in is a file of this test's own.
    SetDocumentsPath(documents.Path().c_str());
    screenOwned = new TestScreen;
    SetScreenManager(screenOwned);
    quality.Reset();
    SetManagerInContext(kManagerSlotQualitySettings, &quality);
    time.ResetTime(true);
    SetManagerInContext(kManagerSlotTimeManager, &time);
    // A manager's state sits in two places: the closed singleton base holds the instance and the
    // quitting flag, and the class itself holds statics such as AppManager's s_Config or
    // AdManager's event delegates. Both kinds are cleared, or a configuration or listener of an
    // earlier test would still be there in the next.
    for (const char* name : kManagers) ResetSingleton(Manager(name));
    ResetStatics("AppManager");
    ResetStatics("AdManager");
    ResetStatics("QualityManager");
    ResetStatics("ReviewPrompt");
  }
  void TearDown() override {
    // Managers made by an accessor are in no list of the fixture, so they are found by name, which
    // the singleton base makes equal to the class name. The reset follows the destruction, so the
    // statics are left neither pointing at a dead object nor with the quitting flag that
    // QuitMessage tests set.
    for (const char* name : kManagers) {
      if (GameObject* made = FindGameObject(name)) DestroyObjectImmediate(made, true);
      ResetSingleton(Manager(name));
    }
    // Ids of objects a test has already destroyed resolve to null and are skipped, so a test may
    // destroy what it made without taking it off the list.
    for (int32_t id : extra)
      if (GameObject* object = PPtr<GameObject>(id).Get()) DestroyObjectImmediate(object, true);
    // The context holds the addresses of the fixture's own members, so they must be taken out
    // before those members are destroyed. This comes after the objects are gone, since their
    // scripts may still reach the managers while being destroyed.
    SetManagerInContext(kManagerSlotTimeManager, nullptr);
    SetManagerInContext(kManagerSlotQualitySettings, nullptr);
    // Nothing here deletes the TestScreen: it was handed over in SetUp, so screenOwned must not be
    // used from this point on.
    SetScreenManager(nullptr);
    SetPlayerScriptingCalls(previousCalls);
    gConfigPrefab = nullptr;
    SetDocumentsPath("");
  }

  TravikClass* Shell(const char* name) { return scripts.Class("Game.Shell", name); }
  // The input facade is the one manager the start-up makes that is the match's.
  TravikClass* Manager(const char* name) {
    return scripts.Class(std::strcmp(name, "GameInput") == 0 ? "Game.Match" : "Game.Shell", name);
  }
  TravikClass* Engine(const char* space, const char* name) {
    const TravikAssemblyDefinition* engine = travik_domain_assembly_open(ScriptingDomainGet(), "OrvexEngine");
    return travik_class_from_name(travik_assembly_get_image(engine), space, name);
  }
  // Every singleton has a reset path for tests: its closed base's statics.
  static void ResetSingleton(TravikClass* manager) {
    // The parent of a manager class is the singleton base closed over that manager, so each
    // manager has its own pair of statics. Initialising the base first matters because a class
    // that no code has used yet may not have its static storage. The System_Object layout serves
    // them all, as the type argument is a reference type in each case.
    TravikClass* base = travik_class_get_parent(manager);
    travik::vm::Class::Init(base);
    auto* statics = static_cast<Game_Shell_Singleton_1_System_Object_StaticFields*>(base->staticFields);
    statics->s_Instance = nullptr;
    statics->s_Quitting = false;
  }
  void ResetStatics(const char* name) {
    TravikClass* klass = Shell(name);
    travik::vm::Class::Init(klass);
    // Clears every static of the class by size, without naming them, so a static added to the
    // class later is reset too. Anything a static initialiser had put there is zeroed as well.
    std::memset(klass->staticFields, 0, klass->staticFieldsSize);
  }
  // The instance a closed base's accessor gives, through its own method record.
  TravikObject* InstanceOf(const char* name) {
    // The System_Object body is shared by all the closed bases, and the method record passed last
    // tells it which manager is meant. The record therefore has to come from the parent of the
    // very class asked for. The class is looked up in Game.Shell, so GameInput, which is in
    // Game.Match, can't be asked for this way.
    const MethodInfo* get = travik::vm::Class::GetMethodFromName(travik_class_get_parent(Shell(name)), "get_Instance", 0);
    return Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, get);
  }
  bool ExistsOf(const char* name) {
    const MethodInfo* exists = travik::vm::Class::GetMethodFromName(travik_class_get_parent(Shell(name)), "get_Exists", 0);
    return Game_Shell_Singleton_1_get_Exists_System_Object(nullptr, exists);
  }
  // A script component on a new object of the class's name; an active one wakes as it is added.
  template <class Managed>
  Managed* Make(const char* name, GameObject*& holder, bool active = true) {
    // Objects start inactive, so activating before Attach makes the component wake during Attach,
    // while with active false it is attached without waking. The id also goes into extra, so the
    // object is destroyed in TearDown with the fixture's managers still set, not later with the
    // members.
    holder = &scripts.Object(name);
    if (active) holder->Activate();
    extra.push_back(holder->GetInstanceID());
    return scripts.Attach<Managed>(*holder, "Game.Shell", name);
  }
  // Goes through the managed lookup, as a script would, and then takes the native object behind
  // the wrapper. No match gives null, which tests also use to show that nothing was made.
  static GameObject* FindGameObject(const char* name) {
    auto* found = OrvexEngine_GameObject_Find(nullptr, Managed(name), nullptr);
    return found != nullptr ? static_cast<GameObject*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(found))) : nullptr;
  }
  // The engine's quit message as its script delivery hands it to a script component.
  static void QuitMessage(TravikObject* managed) {
    auto* behaviour = static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(managed)));
    MessageData data;
    // Delivery goes by the engine's message route, not by a call of the method body, so a script
    // that doesn't support the message fails here. The failed assertion leaves this helper only,
    // and the calling test goes on.
    ASSERT_TRUE(MonoBehaviour::CanDeliverMessage(behaviour, Messages::kOnApplicationQuit.messageIndex, &data));
    MonoBehaviour::DeliverMessage(behaviour, Messages::kOnApplicationQuit.messageIndex, &data);
  }
  static bool SurvivesLoads(GameObject* object) { return gKeptAcrossLoads.count(object->GetInstanceID()) != 0; }
  // Counts components of exactly this class. One of a derived class does not count, and components
  // without a managed wrapper are passed over.
  static int ComponentsOf(GameObject* object, TravikClass* klass) {
    int count = 0;
    for (int i = 0; i < object->GetComponentCount(); ++i) {
      ScriptingObjectPtr managed = GetScriptingWrapperForObject(&object->GetComponentAtIndex(i));
      if (managed != nullptr && travik_object_get_class(reinterpret_cast<TravikObject*>(managed)) == klass) ++count;
    }
    return count;
  }

  // Each name serves both as the class name for the reset and as the object name for the search in
  // TearDown. A singleton manager that the start-up comes to make has to be added here, or its
  // instance stays in the statics for the next test.
  static constexpr const char* kManagers[] = {"AppManager",    "AnalyticsManager", "AnalyticsEnabler", "DebugSettings",
                                              "GameAudio",     "QualityManager",   "AdManager",        "GameCenterFacade",
                                              "PromoManager",  "VideoRecording",   "ServerConfig",     "SaveManager",
                                              "GameInput"};
  // Stands first among the instance members, so the runtime and the scripting manager are up
  // before the others are built and go last, after the quality settings and the time manager.
  GameScripts scripts;
  TemporaryFolder documents{"orvex_shell_documents_"};
  // The screen manager owns its screen once set.
  TestScreen* screenOwned = nullptr;
  QualitySettings quality{kMemBaseObject, CreationMode::Register};
  TimeManager time{kMemBaseObject, CreationMode::Register};
  // Instance ids instead of pointers: an id whose object is gone resolves to null, where a pointer
  // would dangle.
  std::vector<int32_t> extra;
  PlayerScriptingCalls previousCalls;
};

// ---------------------------------------------------------------------------------------------------
// The singleton base.

TEST_F(ShellTest, SingletonFirstAccessMakesOneNamedObjectThatSurvivesLoadsAndExistsFollows) {
  // The order matters: asking whether one exists comes before the first access, as the access
  // itself makes the object and would hide an Exists that creates.
  EXPECT_FALSE(ExistsOf("GameCenterFacade"));
  EXPECT_EQ(FindGameObject("GameCenterFacade"), nullptr) << "Exists creates nothing";
  TravikObject* first = InstanceOf("GameCenterFacade");
  ASSERT_NE(first, nullptr);
  GameObject* made = FindGameObject("GameCenterFacade");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(ComponentsOf(made, Shell("GameCenterFacade")), 1);
  EXPECT_TRUE(SurvivesLoads(made));
  EXPECT_TRUE(ExistsOf("GameCenterFacade"));
  EXPECT_EQ(InstanceOf("GameCenterFacade"), first);
  // Once destroyed the next access makes another.
  DestroyObjectImmediate(made, true);
  EXPECT_FALSE(ExistsOf("GameCenterFacade"));
  TravikObject* second = InstanceOf("GameCenterFacade");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
}

TEST_F(ShellTest, SingletonTakesTheObjectNamedLikeItsClassAndAddsItsComponentThere) {
  for (const char* name : {"PromoManager", "PromoManager(Singleton)"}) {
    SCOPED_TRACE(name);
    // Without this the second pass would start with the state the first left in the statics, and a
    // search under the "(Singleton)" name would not be shown.
    ResetSingleton(Shell("PromoManager"));
    GameObject& named = scripts.Object(name);
    named.Activate();
    TravikObject* instance = InstanceOf("PromoManager");
    ASSERT_NE(instance, nullptr);
    // The instance must be a component of the object the test made, which rules out a second
    // object made next to it. The count of 1 then rules out a component added twice.
    EXPECT_EQ(static_cast<Component*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(instance)))->GetGameObjectPtr(), &named);
    EXPECT_EQ(ComponentsOf(&named, Shell("PromoManager")), 1);
    // Removed at the end of the pass, so the second name is not tried while an object of the first
    // name is still in the scene.
    DestroyObjectImmediate(&named, true);
  }
}

TEST_F(ShellTest, SingletonWithTwoInTheSceneLogsAndRaisesOnceThenKeepsTheFirst) {
  GameObject* a = nullptr;
  GameObject* b = nullptr;
  Make<Game_Shell_VideoRecording_o>("VideoRecording", a);
  Make<Game_Shell_VideoRecording_o>("VideoRecording", b);
  LogCapture log;
  bool raised = false;
  // The first access finds two components, so it logs an error and raises an exception with the
  // same text. The access after it returns an instance normally.
  try {
    InstanceOf("VideoRecording");
  } catch (const TravikExceptionWrapper& wrapper) {
    raised = true;
    EXPECT_NE(Utf8(reinterpret_cast<System_Exception_o*>(wrapper.exception)->message).find("2 instances of the singleton VideoRecording"),
              std::string::npos);
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(log.LevelOf("2 instances of the singleton VideoRecording"), kConsoleLevelError);
  TravikObject* kept = InstanceOf("VideoRecording");
  ASSERT_NE(kept, nullptr);
  // Still the one entry from the failed access: the later access neither searched its way into a
  // second error nor logged anything else.
  EXPECT_EQ(log.Entries().size(), 1u) << log.All();
  EXPECT_EQ(InstanceOf("VideoRecording"), kept);
}

TEST_F(ShellTest, SingletonAfterQuittingGivesTheLiveOneThenNoneWithAWarningEachTime) {
  auto* live = InstanceOf("AdManager");
  ASSERT_NE(live, nullptr);
  // The engine's quit message reaches the base's handler through the manager's script.
  QuitMessage(live);
  // Quitting alone doesn't take a live instance away. The flag counts once the object is gone: the
  // access then gives null, logs a warning and makes no new object, as the checks after the
  // destruction show.
  EXPECT_EQ(InstanceOf("AdManager"), live);
  DestroyObjectImmediate(FindGameObject("AdManager"), true);
  LogCapture log;
  EXPECT_EQ(InstanceOf("AdManager"), nullptr);
  EXPECT_EQ(InstanceOf("AdManager"), nullptr);
  EXPECT_EQ(FindGameObject("AdManager"), nullptr);
  int warnings = 0;
  // Counts the warnings that name AdManager, so unrelated lines don't disturb the result. Two
  // accesses must give two warnings, which a once-only warning would fail.
  for (const LogCapture::Entry& entry : log.Entries())
    if (entry.level == kConsoleLevelWarning && entry.text.find("AdManager") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 2) << log.All();
  // Other managers' flags are their own.
  EXPECT_NE(InstanceOf("PromoManager"), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// The application manager.

Game_Shell_AppConfig_o* NewConfig(TravikClass* configClass, const char* name) {
  // Allocation does not run the constructor, so it is called by hand. It fills defaults such as
  // the version "1.0", which a later test relies on.
  auto* config = reinterpret_cast<Game_Shell_AppConfig_o*>(travik_object_new(configClass));
  Game_Shell_AppConfig_ctor(config, nullptr);
  if (name != nullptr) config->Name = Managed(name);
  else config->Name = nullptr;
  return config;
}

TEST_F(ShellTest, ConfigurationSetPicksTheFirstEntryWhoseNameIsTheActiveOne) {
  struct Case {
    std::vector<const char*> names;
    const char* active;
    int expected;
  };
  // With store, beta, beta and beta active the answer is index 1, not the later duplicate at 2. A
  // null active name matches an entry whose name is null, and a null entry ahead of the wanted one
  // is passed over without raising. An unknown name and an empty list, both -1 here, give null.
  const Case cases[] = {
      {{"store", "beta", "beta"}, "beta", 1}, {{"store", "beta"}, "missing", -1}, {{"store", nullptr}, nullptr, 1},
      {{nullptr, "store"}, "store", 1},       {{}, "store", -1},
  };
  GameObject* holder = nullptr;
  auto* set = Make<Game_Shell_AppConfigSet_o>("AppConfigSet", holder);
  for (const Case& c : cases) {
    std::vector<Game_Shell_AppConfig_o*> made;
    // The list's class is taken from the declared type of the entries field, so the object is of
    // exactly the closed generic class the managed code expects when it reads the field.
    orvex_engine::ObjectList* list = orvex_engine::NewList(
        travik_class_from_type(travik_field_get_type(travik_class_get_field_from_name(Shell("AppConfigSet"), "entries"))));
    for (const char* name : c.names) {
      made.push_back(NewConfig(Shell("AppConfig"), name));
      orvex_engine::Add(list, reinterpret_cast<TravikObject*>(made.back()));
    }
    set->entries = reinterpret_cast<decltype(set->entries)>(list);
    set->activeEntry = c.active != nullptr ? Managed(c.active) : nullptr;
    Game_Shell_AppConfig_o* picked = Game_Shell_AppConfigSet_GetActiveConfig(set, nullptr);
    EXPECT_EQ(picked, c.expected < 0 ? nullptr : made[static_cast<size_t>(c.expected)]) << c.active;
  }
}

TEST_F(ShellTest, ConfigurationCopyTakesEveryField) {
  Game_Shell_AppConfig_o* from = NewConfig(Shell("AppConfig"), "store");
  from->TargetKind = 7;
  from->ServerHost = Managed("host");
  from->CrashReportKey = Managed("key");
  from->flag3 = true;
  from->flag10 = true;
  // Starts with a null name and the constructor's defaults, so each value checked after the copy
  // differs from what was there before. Flag1 was set in neither, and must come out false, which
  // shows the flags aren't mixed up.
  Game_Shell_AppConfig_o* to = NewConfig(Shell("AppConfig"), nullptr);
  EXPECT_EQ(Utf8(to->Version), "1.0");
  // Compares references: the constructor gives both fields the same string object.
  EXPECT_EQ(to->BuildNumber, to->Version);
  Game_Shell_AppConfig_CopyFrom(to, from, nullptr);
  EXPECT_EQ(Utf8(to->Name), "store");
  EXPECT_EQ(to->TargetKind, 7);
  EXPECT_EQ(Utf8(to->ServerHost), "host");
  EXPECT_EQ(Utf8(to->CrashReportKey), "key");
  EXPECT_TRUE(Game_Shell_AppConfig_get_Flag3(to, nullptr));
  EXPECT_TRUE(Game_Shell_AppConfig_get_Flag10(to, nullptr));
  EXPECT_FALSE(Game_Shell_AppConfig_get_Flag1(to, nullptr));
  // A null source must raise, not leave the target half copied in silence.
  bool raised = false;
  try {
    Game_Shell_AppConfig_CopyFrom(to, nullptr, nullptr);
  } catch (const TravikExceptionWrapper&) {
    raised = true;
  }
  EXPECT_TRUE(raised);
}

// The configuration comes from the resources prefab, as on the device; the manager wakes as it is added.
class AppManagerTest : public ShellTest {
 protected:
  void SetUp() override {
    // Must come first, as the base set-up sets gConfigPrefab to null and clears AppManager's
    // statics.
    ShellTest::SetUp();
    GameObject* prefab = nullptr;
    // Left inactive, so the configuration set is attached without waking, and is reached through
    // VisitResources alone.
    set = Make<Game_Shell_AppConfigSet_o>("AppConfigSet", prefab, false);
    gConfigPrefab = prefab;
    orvex_engine::ObjectList* entries = orvex_engine::NewList(
        travik_class_from_type(travik_field_get_type(travik_class_get_field_from_name(Shell("AppConfigSet"), "entries"))));
    config = NewConfig(Shell("AppConfig"), "store");
    config->ProductName = Managed("Pitch");
    config->StoreAppId = Managed("id42");
    config->Version = Managed("3.1");
    // The beta entry goes in ahead of the wanted one, so taking the first entry without looking at
    // names would give the wrong configuration.
    orvex_engine::Add(entries, reinterpret_cast<TravikObject*>(NewConfig(Shell("AppConfig"), "beta")));
    orvex_engine::Add(entries, reinterpret_cast<TravikObject*>(config));
    set->entries = reinterpret_cast<decltype(set->entries)>(entries);
    set->activeEntry = Managed("store");
  }
  // Kept apart from SetUp so that a test can first change the configuration, add debug settings or
  // begin capturing the log, all of which the manager's awakening reads or writes. The assertion
  // shows that it picked the store entry; its failure leaves Wake but not the test.
  void Wake() {
    manager = Make<Game_Shell_AppManager_o>("AppManager", holder);
    ASSERT_EQ(Statics()->s_Config, config);
  }
  Game_Shell_AppConfigSet_o* set = nullptr;
  Game_Shell_AppManager_StaticFields* Statics() {
    return static_cast<Game_Shell_AppManager_StaticFields*>(Shell("AppManager")->staticFields);
  }
  GameObject* holder = nullptr;
  Game_Shell_AppManager_o* manager = nullptr;
  Game_Shell_AppConfig_o* config = nullptr;
};

TEST_F(AppManagerTest, AwakeFixesTheFrameAndSleepThenMakesTheManagersInOrderAndSendsTheStartEvent) {
  // A rate other than the expected 60, so the later check can only pass if the manager set it.
  SetTargetFrameRate(30);
  // Has to exist before Wake: the start event is sent during the awakening, and it is logged only
  // when LogAnalytics is set by then. Wake stores the manager's own object in holder afterwards;
  // the fixture still has this one's id.
  auto* debug = Make<Game_Shell_DebugSettings_o>("DebugSettings", holder);
  debug->LogAnalytics = true;
  LogCapture log;
  Wake();
  EXPECT_TRUE(log.Contains("AppManager: configuration store"));
  EXPECT_EQ(GetTargetFrameRate(), 60);
  EXPECT_EQ(screenOwned->sleepTimeout, -1);
  // No crash report key: one error line, and the start-up goes on.
  EXPECT_EQ(log.LevelOf("no crash report key"), kConsoleLevelError);
  EXPECT_TRUE(log.Contains("AppManager: starting Pitch"));
  EXPECT_TRUE(log.Contains("Analytics event: app_start"));
  // The managers exist, each made after the one before it.
  int32_t previous = 0;
  // Objects made at run time get instance ids that go down, so a lower id means a later object.
  // For three objects made in turn with ids -10, -14 and -20, each comparison holds; swapping two
  // managers in the start-up would fail one. A previous of 0 marks the first name, which has
  // nothing before it.
  for (const char* name : {"AnalyticsManager", "AnalyticsEnabler", "ServerConfig", "SaveManager", "QualityManager", "AdManager",
                           "GameCenterFacade", "PromoManager", "GameInput", "VideoRecording"}) {
    GameObject* made = FindGameObject(name);
    ASSERT_NE(made, nullptr) << name;
    EXPECT_TRUE(SurvivesLoads(made)) << name;
    if (previous != 0) {
      EXPECT_LT(made->GetInstanceID(), previous) << name << " is made after the one before it";
    }
    previous = made->GetInstanceID();
  }
  // The size is recorded at start-up, so the first CheckScreen compares with real values and
  // doesn't take the initial screen for a change.
  EXPECT_EQ(manager->screenWidth, 640);
  EXPECT_EQ(manager->screenHeight, 480);
}

// The crash log's service is one per process: a test that starts it stops it again.
struct CrashLogStop {
  // Work done in a destructor, so it also runs when an assertion ends the test early. The log
  // callback is taken off first, so nothing logged while the host is destroyed is reported to the
  // service.
  ~CrashLogStop() {
    OrvexEngine_Application_RegisterLogCallback(nullptr, nullptr, nullptr);
    // Fills the class reference that the next statement reads; before this call it may not be set.
    OrvexEngine_CrashLog_CrashLogService_Init_ResolveUsages();
    auto* statics =
        static_cast<OrvexEngine_CrashLog_CrashLogService_StaticFields*>(OrvexEngine_CrashLog_CrashLogService_Init_use_serviceClass->staticFields);
    // Its hidden host object goes with it, and with the object the routines it runs.
    if (statics->s_Instance != nullptr && statics->s_Instance->m_Host != nullptr) {
      auto* host = reinterpret_cast<OrvexEngine_CrashLog_CrashLogHost_o*>(statics->s_Instance->m_Host);
      if (host->m_GameObject != nullptr)
        OrvexEngine_Object_DestroyImmediate_NoAssets(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(host->m_GameObject), nullptr);
    }
    // Cleared last, as the host was reached through it. A later start-up in the same process then
    // begins without a service.
    statics->s_Instance = nullptr;
  }
};

TEST_F(AppManagerTest, AKeyStartsTheCrashLogWithTheKeyTheVersionAndNoUserAndLogsNoError) {
  CrashLogStop stop;
  // Set before Wake, since the key is read while the manager wakes. The start-up test leaves it
  // unset and gets the error line that must be absent here; LevelOf gives -1 when no entry
  // matches.
  config->CrashReportKey = Managed("key-77");
  LogCapture log;
  Wake();
  EXPECT_EQ(log.LevelOf("no crash report key"), -1) << log.All();
  OrvexEngine_CrashLog_CrashLogService_Init_ResolveUsages();
  auto* service = static_cast<OrvexEngine_CrashLog_CrashLogService_StaticFields*>(
                      OrvexEngine_CrashLog_CrashLogService_Init_use_serviceClass->staticFields)->s_Instance;
  ASSERT_NE(service, nullptr) << log.All();
  EXPECT_EQ(Utf8(service->m_AddressIdentifier), "key-77");
  EXPECT_EQ(Utf8(service->m_Version), "3.1");
  EXPECT_EQ(Utf8(service->m_ThirdIdentity), "");
}

TEST_F(AppManagerTest, ComingBackAsksTheServerDocumentAgainAndGoingAwayAsksNothing) {
  Wake();
  auto* server = reinterpret_cast<Game_Shell_ServerConfig_o*>(InstanceOf("ServerConfig"));
  auto* save = reinterpret_cast<Game_Shell_SaveManager_o*>(InstanceOf("SaveManager"));
  ASSERT_NE(server, nullptr);
  ASSERT_NE(save, nullptr);
  // A document loaded a moment ago: a refresh answers that it is too soon, and asks no download.
  server->Address = Managed("http://server.invalid/document");
  server->IsLoaded = true;
  // Makes the key that Refresh itself uses available. Storing the present time under it makes the
  // document's age nearly zero, well below the hour named in the expected log line.
  Game_Shell_ServerConfig_Refresh_ResolveUsages();
  Game_Shell_PlistStore_SetDateTime(nullptr, save->Data, Game_Shell_ServerConfig_Refresh_use_lastKey,
                                    System_DateTime_get_Now(nullptr, nullptr), nullptr);
  {
    LogCapture log;
    // True means going away. Its log capture has a scope of its own, so the silence checked here
    // is not mixed with the lines of coming back.
    Game_Shell_AppManager_OnApplicationPause(manager, true, nullptr);
    EXPECT_FALSE(log.Contains("ServerConfig")) << log.All();
  }
  LogCapture log;
  Game_Shell_AppManager_OnApplicationPause(manager, false, nullptr);
  EXPECT_TRUE(log.Contains("ServerConfig: the document is less than an hour old")) << log.All();
  // The refresh was turned down before any download began, so the test needs no network.
  EXPECT_FALSE(server->IsLoading);
}

TEST_F(AppManagerTest, ScreenWatchRaisesResizedOncePerChangeAndNothingWhileUnchanged) {
  Wake();
  auto* counter = reinterpret_cast<Game_Shell_QualityManager_o*>(InstanceOf("QualityManager"));
  ASSERT_NE(counter, nullptr);
  // Each raise moves the quality level one step: 0, 1, 2, 0 ...
  Game_Shell_QualityManager_SetQuality(counter, 0, nullptr);
  // A quality manager serves as the counter, with NextLevel as the listener, so no managed test
  // class is needed. The count can be read as long as it stays below three, since the level then
  // wraps to 0.
  auto* handler = Bind<OrvexEngine_Events_OrvexAction_o>(Engine("OrvexEngine.Events", "OrvexAction"), Shell("QualityManager"),
                                                           "NextLevel", 0, reinterpret_cast<TravikObject*>(counter));
  Game_Shell_AppManager_add_ScreenResized(nullptr, handler, nullptr);
  Game_Shell_AppManager_CheckScreen(manager, nullptr);
  EXPECT_EQ(quality.GetCurrentIndex(), 0) << "an unchanged screen raises nothing";
  screenOwned->width = 1024;
  // Two checks after one change of width must move the level from 0 to 1. A watch that didn't
  // store the new size would raise twice and show 2.
  Game_Shell_AppManager_CheckScreen(manager, nullptr);
  Game_Shell_AppManager_CheckScreen(manager, nullptr);
  EXPECT_EQ(quality.GetCurrentIndex(), 1);
  // Width and height stay as they are, so the step from 1 to 2 shows that the orientation is
  // watched too.
  screenOwned->SetScreenOrientation(3);
  Game_Shell_AppManager_CheckScreen(manager, nullptr);
  EXPECT_EQ(quality.GetCurrentIndex(), 2);
  // Takes off the same delegate object that was added. The change of height that follows then has
  // no listener, and the level stays at 2.
  Game_Shell_AppManager_remove_ScreenResized(nullptr, handler, nullptr);
  screenOwned->height = 700;
  Game_Shell_AppManager_CheckScreen(manager, nullptr);
  EXPECT_EQ(quality.GetCurrentIndex(), 2);
}

TEST_F(AppManagerTest, SetCurrentScreenStoresTheNameAndTellsTheListeners) {
  Wake();
  // The listener sends the name as an event, which the tracker keeps.
  auto* listener = reinterpret_cast<Game_Shell_AnalyticsManager_o*>(InstanceOf("AnalyticsManager"));
  GameObject* trackerHolder = nullptr;
  auto* tracker = Make<Game_Shell_AnalyticsTracker_o>("AnalyticsTracker", trackerHolder);
  // Put in after Wake, so the start event went elsewhere and this tracker begins with no hits.
  // That is why the lists compared below hold one name and no more.
  listener->Tracker = tracker;
  // The delegate class comes from the type of the event's own static field, so adding the handler
  // combines two delegates of the same class.
  auto* handler = Bind<System_Action_1_System_String_o>(
      travik_class_from_type(travik_field_get_type(travik_class_get_field_from_name(Shell("AppManager"), "s_ScreenChanged"))),
      Shell("AnalyticsManager"), "TrackSimpleEvent", 1, reinterpret_cast<TravikObject*>(listener));
  // A simple event carries its text in the category. A tracker whose list is still null has had no
  // hit and gives an empty result.
  auto heard = [&] {
    std::vector<std::string> names;
    auto* hits = orvex_engine::AsObjectList(tracker->hits);
    for (int32_t i = 0; hits != nullptr && i < orvex_engine::Count(hits); ++i)
      names.push_back(Utf8(reinterpret_cast<Game_Shell_AnalyticsEventHit_o*>(orvex_engine::At(hits, i))->category));
    return names;
  };
  EXPECT_EQ(Utf8(Game_Shell_AppManager_get_CurrentScreen(manager, nullptr)), "");
  Game_Shell_AppManager_add_ScreenChanged(nullptr, handler, nullptr);
  Game_Shell_AppManager_SetCurrentScreen(manager, Managed("MainMenu"), nullptr);
  EXPECT_EQ(Utf8(Game_Shell_AppManager_get_CurrentScreen(manager, nullptr)), "MainMenu");
  EXPECT_EQ(heard(), std::vector<std::string>{"MainMenu"});
  Game_Shell_AppManager_remove_ScreenChanged(nullptr, handler, nullptr);
  Game_Shell_AppManager_SetCurrentScreen(manager, Managed("Cups"), nullptr);
  EXPECT_EQ(Utf8(Game_Shell_AppManager_get_CurrentScreen(manager, nullptr)), "Cups");
  EXPECT_EQ(heard(), std::vector<std::string>{"MainMenu"});
}

TEST_F(AppManagerTest, StoreAddressesAreTaggedInTheLogAndGivenBackAsTheyCame) {
  Wake();
  manager->TagParameter = Managed("ct=game");
  struct Case {
    const char* address;
    const char* logged;
  };
  // An address outside the store is logged as it is. A store address gets "?" before the parameter
  // when it has no query, as after id42, and "&" when it has one, as after mt=8.
  const Case cases[] = {
      {"https://example.org/page", "store address https://example.org/page tagged"},
      {"https://itunes.apple.com/app/id42", "store address https://itunes.apple.com/app/id42?ct=game tagged"},
      {"https://apps.apple.com/app/id42?mt=8", "store address https://apps.apple.com/app/id42?mt=8&ct=game tagged"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    TravikString* given = Managed(c.address);
    // Compares references, so given has to be kept: the caller gets back the very string it
    // passed, and the tagged form shows up in the log alone.
    EXPECT_EQ(Game_Shell_AppManager_TagStoreUrl(manager, given, nullptr), given);
    EXPECT_TRUE(log.Contains(c.logged)) << log.All();
  }
}

TEST_F(AppManagerTest, ReviewRequestsNowAndDeferredWithTwoLaunchesAndFiveHours) {
  Wake();
  auto* prompt = static_cast<Game_Shell_ReviewPrompt_StaticFields*>(Shell("ReviewPrompt")->staticFields);
  // False asks for the deferred form, recorded with 2 launches and 5 hours, and true for the
  // immediate one. ReviewPrompt notes its last request in statics, which SetUp cleared, so these
  // values come from the calls made here.
  Game_Shell_AppManager_RequestReview(manager, false, nullptr);
  EXPECT_TRUE(prompt->LastDeferred);
  EXPECT_EQ(prompt->LastLaunchCount, 2);
  EXPECT_FLOAT_EQ(prompt->LastHours, 5.0f);
  EXPECT_EQ(Utf8(prompt->LastAppId), "id42");
  Game_Shell_AppManager_RequestReview(manager, true, nullptr);
  EXPECT_FALSE(prompt->LastDeferred);
  EXPECT_EQ(Utf8(prompt->LastAppId), "id42");
  EXPECT_FALSE(Utf8(prompt->LastTitle).empty());
}

// After the start-up, the screen watch over an unchanged screen and the managers' accessors allocate
// nothing managed.
TEST_F(AppManagerTest, TheScreenWatchAndTheAccessorsAllocateNothingAfterStartUp) {
  Wake();
  // Looked up once, ahead of the measurement, and passed straight to the shared body. InstanceOf
  // would repeat the class and method lookups on each pass and bring their cost into the count.
  const MethodInfo* get = travik::vm::Class::GetMethodFromName(travik_class_get_parent(Shell("QualityManager")), "get_Instance", 0);
  // One check before the counter is read, so work done on the first call only is not measured.
  Game_Shell_AppManager_CheckScreen(manager, nullptr);
  const uint64_t before = travik_gc_get_allocated_bytes();
  for (int frame = 0; frame < 100; ++frame) {
    Game_Shell_AppManager_CheckScreen(manager, nullptr);
    EXPECT_NE(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, get), nullptr);
    EXPECT_NE(Game_Shell_AppManager_get_Config(nullptr, nullptr), nullptr);
  }
  // Exact equality over 100 frames: a single small allocation in one of the calls would already
  // fail it.
  EXPECT_EQ(travik_gc_get_allocated_bytes(), before);
}

TEST_F(AppManagerTest, AnUnmatchedEntryLogsItsNameAndEveryLaterReadTriesAgain) {
  // The manager is not woken here, so the static accessor does the choosing. Only a match is kept:
  // "missing" gives null and an error at each of two reads, hence 2, and the next read after the
  // name is corrected finds the store entry.
  set->activeEntry = Managed("missing");
  LogCapture log;
  EXPECT_EQ(Game_Shell_AppManager_get_Config(nullptr, nullptr), nullptr);
  EXPECT_EQ(Game_Shell_AppManager_get_Config(nullptr, nullptr), nullptr);
  int errors = 0;
  for (const LogCapture::Entry& entry : log.Entries())
    if (entry.level == kConsoleLevelError && entry.text.find("'missing'") != std::string::npos) ++errors;
  EXPECT_EQ(errors, 2) << log.All();
  set->activeEntry = Managed("store");
  EXPECT_EQ(Game_Shell_AppManager_get_Config(nullptr, nullptr), config);
  set->activeEntry = Managed("beta");
  EXPECT_EQ(Game_Shell_AppManager_get_Config(nullptr, nullptr), config) << "an active configuration is never replaced";
}

TEST_F(AppManagerTest, QuittingSetsTheFlagAndKeepsAGoneManagerGone) {
  Wake();
  QuitMessage(reinterpret_cast<TravikObject*>(manager));
  // AppManager's own flag, separate from the one in the singleton base. The base's flag is what
  // makes the access after the destruction give null instead of a new manager.
  EXPECT_TRUE(Statics()->IsQuitting);
  DestroyObjectImmediate(holder, true);
  EXPECT_EQ(InstanceOf("AppManager"), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Analytics.

class AnalyticsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    GameObject* holder = nullptr;
    analytics = Make<Game_Shell_AnalyticsManager_o>("AnalyticsManager", holder);
    debug = Make<Game_Shell_DebugSettings_o>("DebugSettings", holder);
    tracker = Make<Game_Shell_AnalyticsTracker_o>("AnalyticsTracker", holder);
    // Set by hand so that events have somewhere to go without Start, which would copy a prefab and
    // read the active configuration.
    analytics->Tracker = tracker;
  }
  // hasLabel is carried next to the label because an event without a label and one whose label is
  // null are different things to the tracker.
  struct Hit {
    std::string category, action, label;
    bool hasLabel;
  };
  std::vector<Hit> Hits() {
    std::vector<Hit> hits;
    // No list yet counts as no hits, so tests can ask before the first event.
    if (tracker->hits == nullptr) return hits;
    auto* list = reinterpret_cast<System_Collections_Generic_List_1_System_Object_o*>(tracker->hits);
    for (int32_t i = 0; i < list->_size; ++i) {
      auto* hit = reinterpret_cast<Game_Shell_AnalyticsEventHit_o*>(static_cast<TravikObject**>(TravikArrayElements(list->_items))[i]);
      hits.push_back({Utf8(hit->category), Utf8(hit->action), Utf8(hit->label), hit->hasLabel});
    }
    return hits;
  }
  Game_Shell_AnalyticsManager_o* analytics = nullptr;
  Game_Shell_DebugSettings_o* debug = nullptr;
  Game_Shell_AnalyticsTracker_o* tracker = nullptr;
};

TEST_F(AnalyticsTest, EventsReachTheTrackerAndAreLoggedOnlyWhenAsked) {
  // Both passes send to the same tracker, so two hits in the end show that the event goes out
  // whether or not it is logged. The log capture is new for each pass, so a line of one can't
  // count for the other.
  for (bool logging : {false, true}) {
    SCOPED_TRACE(logging);
    debug->LogAnalytics = logging;
    LogCapture log;
    Game_Shell_AnalyticsManager_TrackSimpleEvent(analytics, Managed("opened"), nullptr);
    EXPECT_EQ(log.Contains("Analytics event: opened"), logging);
    if (!logging) {
      EXPECT_TRUE(log.Entries().size() <= 1u) << "only the tracker's own line: " << log.All();
    }
  }
  const std::vector<Hit> hits = Hits();
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].category, "opened");
  EXPECT_EQ(hits[0].action, "event");
  EXPECT_FALSE(hits[0].hasLabel);
}

TEST_F(AnalyticsTest, CategoryValueWithoutDetailUsesTheDefaultAsLabel) {
  // The null category is tried first and leaves no hit, so the two calls after it make up the
  // whole list. With "cup" and no detail, category and action are equal and the label is "none";
  // with "final" as the detail, that becomes the label.
  Game_Shell_AnalyticsManager_TrackCategoryValue(analytics, nullptr, nullptr, 3, nullptr);
  EXPECT_TRUE(Hits().empty()) << "a null text sends nothing";
  Game_Shell_AnalyticsManager_TrackCategoryValue(analytics, Managed("cup"), nullptr, 3, nullptr);
  Game_Shell_AnalyticsManager_TrackCategoryValue(analytics, Managed("cup"), Managed("final"), 4, nullptr);
  const std::vector<Hit> hits = Hits();
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].category, hits[0].action);
  EXPECT_EQ(hits[0].label, "none");
  EXPECT_EQ(hits[1].label, "final");
}

TEST_F(AnalyticsTest, AfterQuittingNothingGoesOut) {
  GameObject* holder = nullptr;
  auto* enabler = Make<Game_Shell_AnalyticsEnabler_o>("AnalyticsEnabler", holder);
  // The quit handler is declared on the closed singleton base, so it is looked up on the parent
  // class. Running it sets the flag, and with the enabler's object then destroyed its accessor
  // can't make another, so the event stops before the tracker.
  const MethodInfo* quit = travik::vm::Class::GetMethodFromName(travik_class_get_parent(Shell("AnalyticsEnabler")), "OnApplicationQuit", 0);
  travik::CallMethodBody(quit, enabler);
  DestroyObjectImmediate(holder, true);
  Game_Shell_AnalyticsManager_TrackSimpleEvent(analytics, Managed("late"), nullptr);
  EXPECT_TRUE(Hits().empty());
}

TEST_F(AnalyticsTest, TheTrackerIsACopyOfThePrefabConfiguredFromTheActiveConfiguration) {
  // Turns the fixture's tracker into the prefab and leaves the manager without one, so Start has
  // to make a copy.
  analytics->Tracker = nullptr;
  analytics->TrackerPrefab = tracker;
  Game_Shell_AppConfig_o* config = NewConfig(Shell("AppConfig"), "store");
  config->Version = Managed("3.1");
  config->AnalyticsTrackingId = Managed("UA-1");
  config->ProductName = Managed("Pitch");
  config->BundleText = Managed("org.example.pitch");
  // Put straight into AppManager's static, as no application manager is woken here. The copy takes
  // its tracking codes, version, product name and bundle text from this object.
  static_cast<Game_Shell_AppManager_StaticFields*>(Shell("AppManager")->staticFields)->s_Config = config;
  Game_Shell_AnalyticsManager_Start(analytics, nullptr);
  Game_Shell_AnalyticsTracker_o* copy = analytics->Tracker;
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, tracker);
  // The copy was made by managed code and not by Make, so its object has to be listed here for
  // TearDown to destroy it.
  extra.push_back(static_cast<Component*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(copy)))->GetGameObjectPtr()->GetInstanceID());
  for (TravikString* code : {copy->trackingCodeA, copy->trackingCodeB, copy->trackingCodeC}) EXPECT_EQ(Utf8(code), "UA-1");
  EXPECT_EQ(Utf8(copy->appVersion), "3.1");
  EXPECT_EQ(Utf8(copy->productName), "Pitch");
  EXPECT_EQ(Utf8(copy->bundleIdentifier), "org.example.pitch");
  // A second start keeps the tracker it has.
  Game_Shell_AnalyticsManager_CreateTracker(analytics, nullptr);
  EXPECT_EQ(analytics->Tracker, copy);
}

// ---------------------------------------------------------------------------------------------------
// Quality.

TEST_F(AppManagerTest, DeviceGenerationsTakeTheirTableRows) {
  GameObject* holder = nullptr;
  auto* manager = Make<Game_Shell_QualityManager_o>("QualityManager", holder);
  // Set to 1 so that the row for 10002 stands out: it gives 1, while its neighbours 10001 and
  // 10003 give 2.
  manager->levelUnknownPad = 1;
  struct Case {
    int32_t generation;
    int32_t level;
    bool error;
  };
  // The rows sit at the edges of the ranges: 12 is still level 0 and 13 is level 1, 20 is still 1
  // and 21 is 2. Generations 27, 29 and -1 end on level 2 as well but log an error, whereas 0
  // gives 2 without one, so the level alone can't tell these cases apart.
  const Case cases[] = {{0, 2, false},  {1, 0, false},  {7, 0, false},     {9, 0, false},     {12, 0, false},
                        {13, 1, false}, {16, 1, false}, {20, 1, false},    {21, 2, false},    {26, 2, false},
                        {27, 2, true},  {29, 2, true},  {10001, 2, false}, {10002, 1, false}, {10003, 2, false},
                        {-1, 2, true}};
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_EQ(Game_Shell_QualityManager_LevelForGeneration(manager, c.generation, nullptr), c.level) << c.generation;
    EXPECT_EQ(log.LevelOf("no level for device generation " + std::to_string(c.generation)) == kConsoleLevelError, c.error)
        << c.generation;
  }
}

Game_Shell_PlistDictionary_o* NewPlistDictionary(TravikClass* klass) {
  auto* dictionary = reinterpret_cast<Game_Shell_PlistDictionary_o*>(travik_object_new(klass));
  Game_Shell_PlistDictionary_ctor(dictionary, nullptr);
  return dictionary;
}

// The save dictionary the managers keep their settings in, made as the game makes it.
Game_Shell_PlistDictionary_o* SaveData(TravikObject* save) {
  // Reports a missing manager without ending the test and returns null, so the caller can assert
  // on the dictionary before using it.
  EXPECT_NE(save, nullptr);
  return save != nullptr ? reinterpret_cast<Game_Shell_SaveManager_o*>(save)->Data : nullptr;
}

TEST_F(AppManagerTest, QualityWakesOnTheStoredLevelOrTheDeviceDefaultAndStoresEveryLevelItSets) {
  Game_Shell_QualityManager_SetQuality_ResolveUsages();
  TravikString* key = Game_Shell_QualityManager_SetQuality_use_qualityKey;
  // The machine's own generation. The expected default is worked out from it with the same table
  // the manager uses, so the test doesn't depend on the device it runs on.
  const int32_t generation = OrvexEngine_iOS_Device_get_generation(nullptr, nullptr);
  struct Case {
    int32_t stored;  // -1: nothing stored
    bool deviceDefault;
  };
  for (const Case& c : {Case{-1, true}, Case{1, false}, Case{0, false}, Case{4, false}}) {
    SCOPED_TRACE(c.stored);
    // The first access makes the save manager and its dictionary. The stored level goes in before
    // the quality manager is made, since that one reads it as it wakes.
    Game_Shell_PlistDictionary_o* data = SaveData(InstanceOf("SaveManager"));
    ASSERT_NE(data, nullptr);
    if (c.stored != -1) Game_Shell_PlistStore_SetInt(nullptr, data, key, c.stored, nullptr);
    // No case expects 3, so a manager that left the selection alone would be noticed.
    quality.SetCurrentIndex(3, false);
    LogCapture log;
    GameObject* holder = nullptr;
    auto* manager = Make<Game_Shell_QualityManager_o>("QualityManager", holder);
    const int32_t expected = c.deviceDefault ? Game_Shell_QualityManager_LevelForGeneration(manager, generation, nullptr) : c.stored;
    EXPECT_EQ(quality.GetCurrentIndex(), expected);
    EXPECT_EQ(log.Contains("Quality: device default level " + std::to_string(expected)), c.deviceDefault) << log.All();
    // Checked before any SetQuality call of the test: waking has already written the level back,
    // also where nothing was stored and the device default was taken. The fallback of -1 would
    // show a level that wasn't stored.
    EXPECT_EQ(Game_Shell_PlistStore_GetInt(nullptr, data, key, -1, nullptr), expected);
    Game_Shell_QualityManager_SetQuality(manager, 2, nullptr);
    EXPECT_EQ(Game_Shell_PlistStore_GetInt(nullptr, data, key, -1, nullptr), 2);
    // The next case starts from a fresh save and a fresh selection.
    DestroyObjectImmediate(holder, true);
    ResetSingleton(Shell("QualityManager"));
    // The save manager goes before its folder is emptied, so it can't work on a file that has been
    // removed under it. With the folder made again and its singleton reset, the next access builds
    // a manager with nothing stored.
    if (GameObject* made = FindGameObject("SaveManager")) DestroyObjectImmediate(made, true);
    ResetSingleton(Shell("SaveManager"));
    std::filesystem::remove_all(documents.Path());
    std::filesystem::create_directories(documents.Path());
  }
}

TEST_F(AppManagerTest, SettingAQualityLevelAppliesItAndItsShaderLimitsAndNextLevelCycles) {
  GameObject* holder = nullptr;
  auto* manager = Make<Game_Shell_QualityManager_o>("QualityManager", holder);
  manager->globalShaderLod = 150;
  Game_Shell_QualityManager_SetQuality(manager, 1, nullptr);
  EXPECT_EQ(quality.GetCurrentIndex(), 1);
  EXPECT_EQ(Game_Shell_QualityManager_GetQualityLevel(nullptr, nullptr), 1);
  EXPECT_EQ(Shader::GetGlobalMaximumLOD(), 150);
  EXPECT_EQ(Utf8(Game_Shell_QualityManager_GetQualityName(nullptr, nullptr)), "Medium");
  EXPECT_TRUE(Game_Shell_QualityManager_GetLevelSwitch(manager, nullptr));
  // Starting from level 1 the steps go 2, then round to 0, then 1.
  const int expected[] = {2, 0, 1};
  for (int next : expected) {
    Game_Shell_QualityManager_NextLevel(manager, nullptr);
    EXPECT_EQ(quality.GetCurrentIndex(), next);
  }
  Game_Shell_QualityManager_SetQuality(manager, 0, nullptr);
  EXPECT_FALSE(Game_Shell_QualityManager_GetLevelSwitch(manager, nullptr));
  Game_Shell_QualityManager_SetQuality(manager, 4, nullptr);
  EXPECT_EQ(quality.GetCurrentIndex(), 4) << "a level past the game's three goes to the engine as it is";
  EXPECT_FALSE(Game_Shell_QualityManager_GetLevelSwitch(manager, nullptr));
  EXPECT_EQ(Game_Shell_QualityManager_GetQualityName(nullptr, nullptr), nullptr);
  // Level 4 goes to 0, as level 2 does. A plain remainder, (4 + 1) % 3, would give 2.
  Game_Shell_QualityManager_NextLevel(manager, nullptr);
  EXPECT_EQ(quality.GetCurrentIndex(), 0);
}

// ---------------------------------------------------------------------------------------------------
// The advertising manager's events.

TEST_F(AppManagerTest, AdvertisingEventsCombineRaiseAndRefuseAnotherDelegateClass) {
  GameObject* holder = nullptr;
  auto* counter = Make<Game_Shell_QualityManager_o>("QualityManager", holder);
  Game_Shell_QualityManager_SetQuality(counter, 0, nullptr);
  TravikClass* actionClass = Engine("OrvexEngine.Events", "OrvexAction");
  // The step delegate moves the quality level by one each time it runs, so the level counts the
  // raises: 1 after the shown event, and still 1 after the closed event, which it was not added
  // to.
  auto* step = Bind<OrvexEngine_Events_OrvexAction_o>(actionClass, Shell("QualityManager"), "NextLevel", 0,
                                                        reinterpret_cast<TravikObject*>(counter));
  auto* statics = static_cast<Game_Shell_AdManager_StaticFields*>(Shell("AdManager")->staticFields);
  Game_Shell_AdManager_AddListener(nullptr, reinterpret_cast<System_Delegate_o*>(step), nullptr);
  Game_Shell_AdManager_RaiseAdShown(nullptr, nullptr);
  EXPECT_EQ(quality.GetCurrentIndex(), 1);
  Game_Shell_AdManager_RaiseAdClosed(nullptr, nullptr);
  EXPECT_EQ(quality.GetCurrentIndex(), 1) << "closed has no listener";
  // A handler of another delegate class is an invalid cast, and the event keeps what it had.
  auto* wrong = Bind<System_Delegate_o>(
      travik_class_from_type(travik_field_get_type(travik_class_get_field_from_name(Shell("AppManager"), "s_ScreenChanged"))),
      Shell("AppManager"), "SetCurrentScreen", 1, nullptr);
  OrvexEngine_Events_OrvexAction_o* before = statics->s_AdShown;
  bool raised = false;
  try {
    Game_Shell_AdManager_AddListener(nullptr, wrong, nullptr);
  } catch (const TravikExceptionWrapper&) {
    raised = true;
  }
  EXPECT_TRUE(raised);
  // The failed add must leave the very delegate that was there, so the cast has to be checked
  // before the static is written.
  EXPECT_EQ(statics->s_AdShown, before);
  Game_Shell_AdManager_RemoveListener(nullptr, reinterpret_cast<System_Delegate_o*>(step), nullptr);
  EXPECT_EQ(statics->s_AdShown, nullptr);
  // The reward callback stays set after it ran.
  Game_Shell_AdManager_add_RewardCallback(nullptr, step, nullptr);
  // Raised twice from level 1: to 2, then round to 0. A callback dropped after its first run would
  // leave 2.
  Game_Shell_AdManager_RaiseReward(nullptr, nullptr);
  Game_Shell_AdManager_RaiseReward(nullptr, nullptr);
  EXPECT_EQ(quality.GetCurrentIndex(), 0);
  for (auto [add, raise] : {std::pair{&Game_Shell_AdManager_add_BannerChanged, &Game_Shell_AdManager_RaiseBannerChanged}}) {
    add(nullptr, step, nullptr);
    raise(nullptr, nullptr);
  }
  EXPECT_EQ(quality.GetCurrentIndex(), 1);
  auto* ads = reinterpret_cast<Game_Shell_AdManager_o*>(InstanceOf("AdManager"));
  ASSERT_NE(ads, nullptr);
  EXPECT_EQ(ads->LastInterstitialTime.ticks, 0) << "the earliest date-time";
}

// ---------------------------------------------------------------------------------------------------
// Interface audio on the audio kit's captured output.

class GameAudioTest : public ShellTest {
 protected:
  // The output time stands still, so what the tests see doesn't depend on how long they take to
  // run.
  static double Clock() { return 0.0; }
  void SetUp() override {
    ShellTest::SetUp();
    audiokit::SetOutputClock(&Clock);
    // Output goes to a file instead of a device. Clock and capture are both in place before the
    // audio manager's AfterLoad further down.
    audiokit::SetCaptureOutput((folder.Path() + "/capture.wav").c_str());
    audio.Reset();
    audio.m_SampleRate = 48000;
    SetManagerInContext(kManagerSlotAudioManager, &audio);
    audio.AfterLoad(0);
    // A clip played at a point destroys its object later.
    delayed = static_cast<DelayedCallManager*>(ProduceObject(kClassIDDelayedCallManager, 0, kMemBaseObject, CreationMode::Register));
    // GameScripts has already put a queue of its own in this slot and destroys it later, so it is
    // remembered here and put back in TearDown.
    previousDelayed = ManagerPtrByIndex(kManagerSlotDelayedCallManager);
    SetManagerInContext(kManagerSlotDelayedCallManager, delayed);
    clip = static_cast<AudioClip*>(ProduceObject(kClassIDAudioClip, 0, kMemBaseObject, CreationMode::Register));
    const std::string wave = folder.Path() + "/click.wav";
    WriteSilence(wave, 4800);
    clip->m_Resource.m_Source = wave.c_str();
    // The size covers the whole file: a 44-byte header and 4800 frames of one 16-bit sample, 44 +
    // 9600 = 9644 bytes. At 48000 frames a second that is the 0.1 second given as the length.
    // These numbers have to change together with the frame count passed to WriteSilence.
    clip->m_Resource.m_Size = 44 + 4800 * 2;
    clip->m_Frequency = 48000;
    clip->m_Channels = 1;
    clip->m_Length = 0.1f;
    GameObject* holder = nullptr;
    game = Make<Game_Shell_GameAudio_o>("GameAudio", holder);
    music = static_cast<AudioSource*>(AddComponent(*holder, kClassIDAudioSource, nullptr, nullptr));
    // Keeps the source from starting by itself, so IsPlaying later reflects PlayMusic and
    // StopMusic alone.
    music->SetPlayOnAwake(false);
    music->SetClip(clip);
    game->MusicSource = reinterpret_cast<OrvexEngine_AudioSource_o*>(GetScriptingWrapperForObject(music));
    game->ClickClip = reinterpret_cast<OrvexEngine_AudioClip_o*>(GetScriptingWrapperForObject(clip));
    // A save manager that does not wake: the switches' dictionary is the test's, and no file is read.
    GameObject* saveHolder = nullptr;
    save = Make<Game_Shell_SaveManager_o>("SaveManager", saveHolder, false);
    save->Data = reinterpret_cast<Game_Shell_PlistDictionary_o*>(travik_object_new(Shell("PlistDictionary")));
    Game_Shell_PlistDictionary_ctor(save->Data, nullptr);
    TravikClass* base = travik_class_get_parent(Shell("SaveManager"));
    // The component was attached without waking, so it is entered as the singleton's instance by
    // hand. The accessor then returns it and doesn't make a manager that would read a file.
    static_cast<Game_Shell_Singleton_1_System_Object_StaticFields*>(base->staticFields)->s_Instance = reinterpret_cast<TravikObject*>(save);
  }
  void TearDown() override {
    // This object is made by playing a clip at a point and is in none of the fixture's lists. It
    // goes first, and the base tear-down then removes the music source, so no source is left
    // holding the clip when the clip is destroyed.
    if (GameObject* one = FindGameObject("One shot audio")) DestroyObjectImmediate(one, true);
    ShellTest::TearDown();
    DestroySingleObject(clip);
    audio.ReleaseBeforeDestroy();
    SetManagerInContext(kManagerSlotAudioManager, nullptr);
    SetManagerInContext(kManagerSlotDelayedCallManager, previousDelayed);
    DestroySingleObject(delayed);
    audiokit::SetCaptureOutput(nullptr);
    audiokit::SetOutputClock(nullptr);
  }
  static void WriteSilence(const std::string& path, uint32_t frames) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Two bytes for each mono 16-bit frame. The RIFF size leaves out its own 8 leading bytes, so
    // it is 36 + data: for 4800 frames 9636, in a file of 9644.
    const uint32_t data = frames * 2;
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, file); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, file); };
    std::fwrite("RIFF", 1, 4, file);
    u32(36 + data);
    std::fwrite("WAVEfmt ", 1, 8, file);
    // The format chunk is 16 bytes long: PCM, one channel, 48000 frames a second, 96000 bytes a
    // second, 2 bytes a frame and 16 bits a sample. The rate and channel count must agree with
    // those set on the clip.
    u32(16);
    u16(1);
    u16(1);
    u32(48000);
    u32(96000);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, file);
    u32(data);
    const std::vector<uint8_t> zeros(data, 0);
    std::fwrite(zeros.data(), 1, zeros.size(), file);
    std::fclose(file);
  }
  TemporaryFolder folder{"orvex_game_audio_"};
  AudioManager audio{kMemBaseObject, CreationMode::Register};
  AudioClip* clip = nullptr;
  DelayedCallManager* delayed = nullptr;
  Object* previousDelayed = nullptr;
  AudioSource* music = nullptr;
  Game_Shell_GameAudio_o* game = nullptr;
  Game_Shell_SaveManager_o* save = nullptr;
};

TEST_F(GameAudioTest, MusicStartsOnlyWithNeitherSwitchSetAndSoundSwitchSetsTheVolume) {
  // Neither 0 nor 1, so both volumes checked below come from the switch. Unmuting gives the full
  // 1.0 and does not bring 0.3 back.
  audio.SetVolume(0.3f);
  Game_Shell_GameAudio_SetSoundMuted(game, true, nullptr);
  EXPECT_FLOAT_EQ(audio.GetCurrentVolume(), 0.0f);
  Game_Shell_GameAudio_PlayMusic(game, nullptr);
  EXPECT_FALSE(music->IsPlaying()) << "muted sound keeps the music off though music is not muted";
  EXPECT_FALSE(Game_Shell_GameAudio_get_MusicEnabled(game, nullptr));
  Game_Shell_GameAudio_SetSoundMuted(game, false, nullptr);
  EXPECT_FLOAT_EQ(audio.GetCurrentVolume(), 1.0f);
  Game_Shell_GameAudio_SetMusicMuted(game, true, nullptr);
  Game_Shell_GameAudio_PlayMusic(game, nullptr);
  EXPECT_FALSE(music->IsPlaying());
  Game_Shell_GameAudio_SetMusicMuted(game, false, nullptr);
  Game_Shell_GameAudio_PlayMusic(game, nullptr);
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_TRUE(Game_Shell_GameAudio_get_IsMusicPlaying(game, nullptr));
  Game_Shell_GameAudio_StopMusic(game, nullptr);
  EXPECT_FALSE(music->IsPlaying());
}

TEST_F(GameAudioTest, TheSwitchesGoToTheSaveDictionaryAndStartReadsThemBackWithFalseForAnAbsentOne) {
  // The keys are taken from the setters' own resolved strings, so the test reads the same entries
  // the game writes, whatever the keys are called.
  Game_Shell_GameAudio_SetSoundMuted_ResolveUsages();
  Game_Shell_GameAudio_SetMusicMuted_ResolveUsages();
  TravikString* soundKey = Game_Shell_GameAudio_SetSoundMuted_use_soundKey;
  TravikString* musicKey = Game_Shell_GameAudio_SetMusicMuted_use_musicKey;
  Game_Shell_PlistDictionary_o* data = save->Data;
  Game_Shell_GameAudio_SetSoundMuted(game, true, nullptr);
  Game_Shell_GameAudio_SetMusicMuted(game, true, nullptr);
  EXPECT_TRUE(Game_Shell_PlistStore_GetBool(nullptr, data, soundKey, false, nullptr));
  EXPECT_TRUE(Game_Shell_PlistStore_GetBool(nullptr, data, musicKey, false, nullptr));
  Game_Shell_GameAudio_SetMusicMuted(game, false, nullptr);
  // The fallback is true, so false can only be a stored value. The checks above pass false for the
  // same reason.
  EXPECT_FALSE(Game_Shell_PlistStore_GetBool(nullptr, data, musicKey, true, nullptr));
  EXPECT_TRUE(Game_Shell_GameAudio_get_SoundMuted(game, nullptr)) << "each setter stores only its own switch";

  // Stored values, -1 for none: what start makes of them.
  struct Case {
    int sound, music;
    bool soundMuted, musicMuted;
  };
  for (const Case& c : {Case{1, 0, true, false}, Case{0, 1, false, true}, Case{-1, -1, false, false}, Case{1, -1, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.sound << " " << c.music);
    Game_Shell_PlistDictionary_o* fresh = NewPlistDictionary(Shell("PlistDictionary"));
    if (c.sound >= 0) Game_Shell_PlistStore_SetBool(nullptr, fresh, soundKey, c.sound == 1, nullptr);
    if (c.music >= 0) Game_Shell_PlistStore_SetBool(nullptr, fresh, musicKey, c.music == 1, nullptr);
    save->Data = fresh;
    // Both switches start at the opposite of what is expected, and the volume at 0.5, so Start has
    // to write all three. An absent entry, -1, must come out as not muted.
    game->soundMuted = !c.soundMuted;
    game->musicMuted = !c.musicMuted;
    audio.SetVolume(0.5f);
    Game_Shell_GameAudio_Start(game, nullptr);
    EXPECT_EQ(Game_Shell_GameAudio_get_SoundMuted(game, nullptr), c.soundMuted);
    EXPECT_EQ(Game_Shell_GameAudio_get_MusicMuted(game, nullptr), c.musicMuted);
    EXPECT_FLOAT_EQ(audio.GetCurrentVolume(), c.soundMuted ? 0.0f : 1.0f);
  }
}

TEST_F(GameAudioTest, AClickWhilePausedPlaysAtTheAnchorAndLeavesTheTimeScale) {
  GameObject& anchorObject = scripts.Object("Listener");
  anchorObject.Activate();
  extra.push_back(anchorObject.GetInstanceID());
  anchorObject.GetTransform()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
  auto* registration = scripts.Attach<Game_Shell_ListenerAnchorRegistration_o>(anchorObject, "Game.Shell", "ListenerAnchorRegistration");
  // Run by hand, and it has to come before the click: it enters this component as the audio
  // manager's anchor, whose position the sound is placed at.
  Game_Shell_ListenerAnchorRegistration_Start(registration, nullptr);
  ASSERT_EQ(reinterpret_cast<void*>(game->ListenerAnchor), reinterpret_cast<void*>(registration));
  // A time scale of 0 is the paused state. The click must play without leaving the scale changed,
  // and the clip lands on a new object at the anchor's position.
  time.SetTimeScale(0.0f);
  Game_Shell_GameAudio_PlayClick(game, true, nullptr);
  EXPECT_FLOAT_EQ(time.GetTimeScale(), 0.0f);
  GameObject* one = FindGameObject("One shot audio");
  ASSERT_NE(one, nullptr);
  const Vector3f at = one->GetTransform()->GetPosition();
  EXPECT_FLOAT_EQ(at.x, 1.0f);
  EXPECT_FLOAT_EQ(at.y, 2.0f);
  EXPECT_FLOAT_EQ(at.z, 3.0f);
}

TEST_F(GameAudioTest, ADeferredClickWaitsOneStepThenPlaysThroughTheOneShotSourceAndCannotBeReset) {
  GameObject& holder = scripts.Object("Shots");
  holder.Activate();
  extra.push_back(holder.GetInstanceID());
  auto* shots = static_cast<AudioSource*>(AddComponent(holder, kClassIDAudioSource, nullptr, nullptr));
  shots->SetPlayOnAwake(false);
  // The pass with a source comes first because it makes no "One shot audio" object. The other pass
  // leaves one behind, which would break the check for none in a pass after it.
  for (bool withSource : {true, false}) {
    SCOPED_TRACE(withSource);
    game->OneShotSource = withSource ? reinterpret_cast<OrvexEngine_AudioSource_o*>(GetScriptingWrapperForObject(shots)) : nullptr;
    // The routine's steps are driven by hand. The first MoveNext returns true and plays nothing,
    // the second plays and returns false, and any further one stays false without playing.
    auto* steps = reinterpret_cast<Game_Shell_GameAudio_ClickSteps_o*>(Game_Shell_GameAudio_ClickNextFrame(game, nullptr));
    const int before = shots->GetOneShotCount();
    EXPECT_TRUE(Game_Shell_GameAudio_ClickSteps_MoveNext(steps, nullptr));
    EXPECT_EQ(shots->GetOneShotCount(), before);
    EXPECT_EQ(FindGameObject("One shot audio"), nullptr);
    EXPECT_FALSE(Game_Shell_GameAudio_ClickSteps_MoveNext(steps, nullptr));
    EXPECT_EQ(shots->GetOneShotCount(), withSource ? before + 1 : before);
    EXPECT_EQ(FindGameObject("One shot audio") != nullptr, !withSource);
    EXPECT_FALSE(Game_Shell_GameAudio_ClickSteps_MoveNext(steps, nullptr));
    bool raised = false;
    try {
      Game_Shell_GameAudio_ClickSteps_Reset(steps, nullptr);
    } catch (const TravikExceptionWrapper& wrapper) {
      raised = travik_object_get_class(reinterpret_cast<TravikObject*>(wrapper.exception)) ==
               travik_class_from_name(travik_get_corlib(), "System", "NotSupportedException");
    }
    EXPECT_TRUE(raised);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The stored form of every game behaviour, as the independent writer of the declaration stores it
// (game_field_writer.py, the streamed and matching fuzz targets' seeds): read by the streamed reader in
// both byte orders and by the matching reader under the writer's tree, each reads all of its bytes and
// writes them back byte for byte as the writer did.

namespace game_seeds {

// Opened in binary mode so that no byte is translated. A file that can't be opened gives an empty
// vector, and Parse then throws from its bounds-checked read of the name length.
std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Seed {
  std::string className;
  std::vector<uint8_t> tree;
  std::vector<uint8_t> data;
};

// Past the selector and the option byte: the name, then (matching) the tree's count and bytes.
Seed Parse(const std::vector<uint8_t>& bytes, bool withTree) {
  Seed seed;
  // Offset 2 holds the name's length in one byte. With a name of 5 characters the name is at 3 to
  // 7 and the data starts at 8; with a tree, its 4-byte size is at 8 to 11 and the tree itself
  // starts at 12. The size is copied out because it may be unaligned.
  size_t at = 2;
  const size_t length = bytes.at(at);
  seed.className.assign(reinterpret_cast<const char*>(bytes.data() + at + 1), length);
  at += 1 + length;
  if (withTree) {
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at, 4);
    at += 4;
    seed.tree.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  }
  seed.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  return seed;
}

}  // namespace game_seeds

TEST_F(ShellTest, EveryGameBehaviourReadsAndWritesBackItsIndependentlyWrittenFields) {
  TemporaryFolder folder{"orvex_game_fields_"};
  const std::string command = std::string(build_paths::kPython) + " -B " + build_paths::kTestsSourceDir +
                              "/Game/game_field_writer.py '" + folder.Path() + "'";
  ASSERT_EQ(0, std::system(command.c_str()));
  std::vector<std::string> names;
  // The swapped files are the partners of the plain ones and are opened by name below, so they are
  // left out here. Directory order isn't specified, so the names are sorted to keep the order the
  // same from run to run.
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path() + "/streamed"))
    if (entry.path().filename().string().find("-swapped") == std::string::npos) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // Guards against a writer that succeeds but produces little or nothing, where the loop would
  // pass without testing anything.
  ASSERT_GE(names.size(), 20u);
  std::vector<MonoScript*> madeScripts;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const game_seeds::Seed little = game_seeds::Parse(game_seeds::Bytes(folder.Path() + "/streamed/" + name), false);
    const game_seeds::Seed big = game_seeds::Parse(game_seeds::Bytes(folder.Path() + "/streamed/" + name + "-swapped"), false);
    const game_seeds::Seed stored = game_seeds::Parse(game_seeds::Bytes(folder.Path() + "/matching/" + name), true);
    // Splits at the last dot, so "Game.Shell.CupRules" gives the namespace "Game.Shell" and the
    // class "CupRules".
    const size_t dot = little.className.rfind('.');
    TravikClass* klass = scripts.Class(little.className.substr(0, dot).c_str(), little.className.substr(dot + 1).c_str());
    ASSERT_NE(klass, nullptr);
    auto* script = static_cast<MonoScript*>(
        ProduceObject(kClassIDMonoScript, GameScriptID(little.className), kMemBaseObject, CreationMode::Register));
    ASSERT_NE(script, nullptr);
    madeScripts.push_back(script);
    script->Reset();
    script->InitFromClass(klass);
    script->AfterLoad(4);
    // Each form is read into a behaviour of its own, so a field that one reader skips can't pass
    // with the value another reader left.
    auto fresh = [&] {
      auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
      behaviour->SetScript(PPtr<MonoScript>(script));
      EXPECT_NE(behaviour->GetInstance(), nullptr);
      return behaviour;
    };
    std::vector<MonoBehaviour*> made;
    for (int form = 0; form < 3; ++form) {
      MonoBehaviour* behaviour = fresh();
      made.push_back(behaviour);
      serialize_test::ReadOutcome outcome;
      if (form == 0) {
        outcome = layout_test::ReadObject<StreamedReader>(little.data, *behaviour);
      } else if (form == 1) {
        outcome = layout_test::ReadObject<SwappedStreamedReader>(big.data, *behaviour, 8);
      } else {
        TypeTree tree(kMemTypeTree);
        const uint8_t* cursor = stored.tree.data();
        ASSERT_TRUE(tree.Read(cursor, stored.tree.data() + stored.tree.size(), 15, false));
        TypeTreeMatchingReader reader;
        serialize_test::BufferBlocks blocks(stored.data, 4096);
        reader.Init(tree.Root(), 0, static_cast<int64_t>(stored.data.size()), 0, kMemBaseObject).InitRead(blocks.Cache(), 0, stored.data.size());
        behaviour->VirtualTransfer(reader);
        outcome = {reader.DidFail(), reader.GetCachedReader().End()};
      }
      SCOPED_TRACE(form);
      EXPECT_FALSE(outcome.failed);
      // The matching reader ends at its last field's bytes, before the padding after them.
      if (form < 2) {
        // The swapped data is as long as the plain data, so one size serves both streamed forms.
        EXPECT_EQ(outcome.position, little.data.size());
      } else {
        EXPECT_LE(outcome.position, little.data.size());
        // Allows for up to 3 bytes of padding after the last field. If the data is 40 bytes long
        // and ends in a one-byte field at 36, the reader stops at 37, and 37 + 3 reaches 40.
        EXPECT_GE(outcome.position + 3, little.data.size());
      }
      // All three forms are written back in the plain order and compared with the same bytes, so a
      // value read wrongly from the swapped or the matching form shows up here even when the read
      // itself didn't fail.
      EXPECT_EQ(layout_test::ObjectBytes(*behaviour), little.data);
    }
    if (little.className == "Game.Shell.AppConfigSet") {
      // The spot checks use a different form for each class: the swapped read here, the matching
      // read for CupRules and the plain one for Team. They show that values land in the right
      // fields, which equal bytes alone would not.
      auto* set = reinterpret_cast<Game_Shell_AppConfigSet_o*>(made[1]->GetInstance());
      auto* entries = orvex_engine::AsObjectList(set->entries);
      ASSERT_EQ(orvex_engine::Count(entries), 2);
      auto* second = reinterpret_cast<Game_Shell_AppConfig_o*>(orvex_engine::At(entries, 1));
      EXPECT_EQ(Utf8(second->Version), "text32");
      EXPECT_TRUE(second->flag10);
    }
    // A scripted asset and a record inside one, and a team's remote switches, land in their fields.
    if (little.className == "Game.Shell.CupRules") {
      auto* cup = reinterpret_cast<Game_Shell_CupRules_o*>(made[2]->GetInstance());
      EXPECT_EQ(cup->seriesLength, 20);
      ASSERT_NE(cup->unlockRequired, nullptr);
      EXPECT_EQ(Utf8(cup->unlockRequired->key), "text21");
      ASSERT_NE(cup->groups, nullptr);
      EXPECT_EQ(cup->groups->groupCount, 32);
      EXPECT_EQ(orvex_engine::Count(orvex_engine::AsObjectList(cup->teams)), 2);
    }
    if (little.className == "Game.Shell.Team") {
      auto* team = reinterpret_cast<Game_Shell_Team_o*>(made[0]->GetInstance());
      ASSERT_NE(team->CupLockSwitch, nullptr);
      ASSERT_NE(team->ChoiceLockSwitch, nullptr);
      EXPECT_EQ(Utf8(team->CupLockSwitch->key), "text24");
      EXPECT_EQ(Utf8(team->ChoiceLockSwitch->key), "text27");
      EXPECT_TRUE(team->ChoiceLockSwitch->defaultValue);
    }
    // The behaviours refer to their script, so they go first; the scripts are kept until the loop
    // is over.
    for (MonoBehaviour* behaviour : made) DestroySingleObject(behaviour);
  }
  for (MonoScript* script : madeScripts) DestroySingleObject(script);
}
