// Scenes over the data builder's scene data folder: the first scene with its roots and level managers,
// single loads that keep what scripts asked to keep, additive loads and unloads that keep each scene's
// roots apart, activation held at 0.9, the names a load resolves to, and the wake order of loaded and
// cloned objects.
#include <gtest/gtest.h>

#include <algorithm>

#include "Foundation/LogCapture.h"
#include "Player/SceneTestSupport.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Threads/Clock.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/Lifecycle/CloneObject.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Settings/LevelManagers.h"
#include "Runtime/Settings/OnScreenKeyboard.h"
#include "Runtime/Settings/PreloadData.h"
#include "Runtime/Settings/TimeManager.h"
#include "Textures/TempRenderTextureTestSupport.h"

namespace {

using scene_test::SceneTest;

int CountLines(const std::string& text, const std::string& line) {
  int count = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
  return count;
}

class SceneManagerTest : public SceneTest {
 protected:
  Scene* LoadFirst() {
    Scene* scene = Scenes().LoadScene(NamesOf(0), kLoadSceneFirst);
    EXPECT_NE(scene, nullptr);
    return scene;
  }
};

TEST_F(SceneManagerTest, TheFirstSceneLoadsItsRootsAndLevelManagers) {
  LogCapture log;
  Scene* scene = LoadFirst();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->loadState, kSceneLoaded);
  EXPECT_EQ(Scenes().GetActiveScene(), scene);
  EXPECT_EQ(Scenes().GetSceneCount(), 1);  // the empty start-up scene was replaced
  EXPECT_EQ(std::string(scene->name.c_str()), "Menu");
  EXPECT_EQ(scene->buildIndex, 0);
  std::vector<std::string> roots = RootNames(*scene);
  std::sort(roots.begin(), roots.end());
  EXPECT_EQ(roots, (std::vector<std::string>{"Main Camera", "Player"}));

  GameObject* hand = FindGameObject("Hand");
  ASSERT_NE(hand, nullptr);
  EXPECT_FALSE(hand->GetTransform()->IsInSceneRootList());
  EXPECT_EQ(hand->GetTransform()->GetParent(), FindGameObject("Player")->GetTransform());
  EXPECT_FLOAT_EQ(FindGameObject("Main Camera")->GetTransform()->GetLocalPosition().z, -10.0f);

  // Three managers come from the file; the missing navigation settings are made.
  const int classes[kLevelManagerCount] = {kClassIDSceneSettings, kClassIDRenderSettings, kClassIDLightmapSettings,
                                           kClassIDNavMeshSettings};
  for (int i = 0; i < kLevelManagerCount; ++i) {
    Object* manager = PPtr<Object>(scene->levelManagers[i]).Resolve();
    ASSERT_NE(manager, nullptr) << i;
    EXPECT_EQ(manager->GetClassID(), classes[i]);
    EXPECT_EQ(ManagerPtrByIndex(kFirstLevelManagerSlot + i), manager) << i;
    EXPECT_EQ(manager->IsPersistent(), false);
  }
  EXPECT_LT(scene->levelManagers[3], 0);  // made at run time
  EXPECT_STREQ(PPtr<Object>(scene->levelManagers[3]).Resolve()->GetName(), "NavMeshSettings");

  // The copy of a global manager in the level file is never read: the global one stays alone.
  EXPECT_EQ(CountObjectsOfClass(kClassIDTimeManager), 1);
  // The shared assets came with the scene, the one their preload table names among them.
  bool kit = false;
  dynamic_array<Object*> preloads(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDPreloadData, preloads, false);
  for (Object* object : preloads) kit = kit || std::string(object->GetName()) == "Kit";
  EXPECT_TRUE(kit);
  // The first scene prints the unload line of the start-up scene it replaces, once.
  EXPECT_EQ(CountLines(log.All(), "UnloadTime: "), 1);
}

TEST_F(SceneManagerTest, ASingleLoadKeepsDontDestroyOnLoadObjectsAndDestroysTheRest) {
  LoadFirst();
  GameObject* player = FindGameObject("Player");
  ASSERT_NE(player, nullptr);
  const int32_t playerID = player->GetInstanceID();
  const int32_t handID = FindGameObject("Hand")->GetInstanceID();
  const int32_t cameraID = FindGameObject("Main Camera")->GetInstanceID();
  ASSERT_TRUE(Scenes().DontDestroyOnLoad(player->GetTransform()));  // a component stands for its game object
  EXPECT_FALSE(player->GetTransform()->IsInSceneRootList());
  const int playerFlags = player->GetHideFlags();

  LogCapture log;
  Scene* second = Scenes().LoadScene(NamesOf(1), kLoadSceneSingle);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(CountLines(log.All(), "UnloadTime: "), 1);
  EXPECT_EQ(PPtr<Object>(cameraID).Resolve(), nullptr);
  EXPECT_NE(PPtr<Object>(playerID).Resolve(), nullptr);
  EXPECT_NE(PPtr<Object>(handID).Resolve(), nullptr);  // referenced by the kept object
  EXPECT_EQ(player->GetHideFlags(), playerFlags);
  EXPECT_EQ(Scenes().GetSceneCount(), 1);
  EXPECT_EQ(Scenes().GetActiveScene(), second);
  EXPECT_EQ(RootNames(*second), (std::vector<std::string>{"Pitch"}));

  // Two render settings in the file: the first is the scene's, the second is reported once and stays an
  // ordinary object; the other two managers are made.
  EXPECT_EQ(CountLines(log.All(), "Multiple managers are loaded of type: RenderSettings"), 1);
  EXPECT_LT(second->levelManagers[0], 0);
  EXPECT_GT(second->levelManagers[1], 0);
  EXPECT_LT(second->levelManagers[2], 0);
  EXPECT_GT(second->levelManagers[3], 0);
  for (int i = 0; i < kLevelManagerCount; ++i)
    EXPECT_EQ(ManagerPtrByIndex(kFirstLevelManagerSlot + i), PPtr<Object>(second->levelManagers[i]).Resolve());
  // The unused-asset unload queued behind the load ran too.
  EXPECT_FALSE(GetPreloadManager().IsLoading());
  EXPECT_TRUE(log.Contains("Unloading "));
}

// Once a single load is in, every free temporary render texture goes (they were sized for the scenes
// that left) and the ones in use stay; an additive load leaves the free ones alone.
TEST_F(SceneManagerTest, ASingleLoadDestroysTheFreeTemporaryRenderTexturesAndAnAdditiveOneKeepsThem) {
  texture_test::TempRenderTextureScope textures;
  TempRenderTexturePool& pool = textures.Pool();
  const auto releaseFreeTemporaries = [&pool] {
    for (int side : {16, 64}) pool.ReleaseTempBuffer(pool.GetTempBuffer(side, side, 0, 0, kTempBufferLazyCreation, 0, 1));
    ASSERT_EQ(pool.GetFreeCount(), 2u);
  };
  using texture_test::RenderTextureCount;
  const size_t before = RenderTextureCount();
  RenderTexture* kept = pool.GetTempBuffer(32, 32, 0, 0, kTempBufferLazyCreation, 0, 1);
  releaseFreeTemporaries();
  LoadFirst();
  EXPECT_EQ(pool.GetFreeCount(), 0u);
  EXPECT_EQ(RenderTextureCount(), before + 1);
  releaseFreeTemporaries();
  ASSERT_NE(Scenes().LoadScene(NamesOf(1), kLoadSceneAdditive), nullptr);
  EXPECT_EQ(pool.GetFreeCount(), 2u);
  ASSERT_NE(Scenes().LoadScene(NamesOf(1), kLoadSceneSingle), nullptr);
  EXPECT_EQ(pool.GetFreeCount(), 0u);
  EXPECT_EQ(RenderTextureCount(), before + 1);
  pool.ReleaseTempBuffer(kept);
  pool.Clear();
}

TEST_F(SceneManagerTest, AdditiveLoadsAndUnloadsKeepEachScenesRootsApart) {
  Scene* first = LoadFirst();
  Scene* second = Scenes().LoadScene(NamesOf(1), kLoadSceneAdditive);
  ASSERT_NE(second, nullptr);
  // The first scene's render settings and both of the second's: its extra one is an ordinary object.
  EXPECT_EQ(CountObjectsOfClass(kClassIDRenderSettings), 3);
  EXPECT_EQ(Scenes().GetSceneCount(), 2);
  EXPECT_EQ(Scenes().GetActiveScene(), first);
  EXPECT_EQ(RootNames(*second), (std::vector<std::string>{"Pitch"}));
  EXPECT_EQ(RootNames(*first).size(), 2u);
  // An additive load leaves the level-manager slots with the active scene.
  for (int i = 0; i < kLevelManagerCount; ++i)
    EXPECT_EQ(ManagerPtrByIndex(kFirstLevelManagerSlot + i), PPtr<Object>(first->levelManagers[i]).Resolve());

  const int32_t pitch = FindGameObject("Pitch")->GetInstanceID();
  const int32_t secondManager = second->levelManagers[1];
  EXPECT_TRUE(Scenes().UnloadScene(second));
  EXPECT_EQ(PPtr<Object>(pitch).Resolve(), nullptr);
  EXPECT_EQ(PPtr<Object>(secondManager).Resolve(), nullptr);
  EXPECT_EQ(Scenes().GetSceneCount(), 1);
  EXPECT_EQ(RootNames(*first).size(), 2u);
  EXPECT_NE(FindGameObject("Player"), nullptr);

  // The last scene cannot go.
  LogCapture log;
  EXPECT_FALSE(Scenes().UnloadScene(first));
  EXPECT_TRUE(log.Contains("Unloading the last scene Assets/Scenes/Menu.scene(build index: 0), is not supported."));
}

// Every load, single or additive, closes the edit the platform's keyboard had open as it starts.
TEST_F(SceneManagerTest, EachSceneLoadHidesTheOnScreenKeyboardAsItStarts) {
  static int s_Hides = 0;
  s_Hides = 0;
  OnScreenKeyboardPlatform platform;
  platform.hide = [] { ++s_Hides; };
  SetOnScreenKeyboardPlatform(platform);
  LoadFirst();
  EXPECT_EQ(1, s_Hides);
  ASSERT_NE(nullptr, Scenes().LoadScene(NamesOf(1), kLoadSceneAdditive));
  EXPECT_EQ(2, s_Hides);
  ASSERT_NE(nullptr, Scenes().LoadScene(NamesOf(2), kLoadSceneSingle));
  EXPECT_EQ(3, s_Hides);
  SetOnScreenKeyboardPlatform({});
}

TEST_F(SceneManagerTest, UnloadingTheActiveSceneActivatesTheNextLoadedOne) {
  Scene* first = LoadFirst();
  Scene* second = Scenes().LoadScene(NamesOf(1), kLoadSceneAdditive);
  EXPECT_TRUE(Scenes().UnloadScene(first));
  EXPECT_EQ(Scenes().GetActiveScene(), second);
  EXPECT_EQ(ManagerPtrByIndex(kFirstLevelManagerSlot + 1), PPtr<Object>(second->levelManagers[1]).Resolve());
  EXPECT_EQ(FindGameObject("Player"), nullptr);
  EXPECT_NE(FindGameObject("Pitch"), nullptr);
}

TEST_F(SceneManagerTest, AnActivationHeldLoadStaysAtNineTenthsAndHoldsBackLaterLoads) {
  LoadFirst();
  Scene* held = nullptr;
  LoadSceneOperation* operation = Scenes().LoadSceneAsync(NamesOf(1), kLoadSceneAdditive, false, &held);
  operation->SetAllowSceneActivation(false);
  Scene* behind = nullptr;
  LoadSceneOperation* later = Scenes().LoadSceneAsync(NamesOf(2), kLoadSceneAdditive, false, &behind);
  PreloadManager& preload = GetPreloadManager();
  for (int frame = 0; frame < 2000 && operation->GetState() != kPreloadPerformed; ++frame) {
    preload.UpdatePreloading();
    Thread::Sleep(0.001);
  }
  for (int frame = 0; frame < 20; ++frame) preload.UpdatePreloading();
  EXPECT_EQ(operation->GetState(), kPreloadPerformed);
  EXPECT_FLOAT_EQ(operation->GetProgress(), 0.9f);
  EXPECT_FALSE(operation->IsDone());
  EXPECT_EQ(held->loadState, kSceneLoading);
  EXPECT_FALSE(later->IsDone());
  EXPECT_TRUE(preload.IsLoading());

  operation->SetAllowSceneActivation(true);
  for (int frame = 0; frame < 2000 && !later->IsDone(); ++frame) {
    preload.UpdatePreloading();
    Thread::Sleep(0.001);
  }
  EXPECT_TRUE(operation->IsDone());
  EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
  EXPECT_EQ(held->loadState, kSceneLoaded);
  EXPECT_TRUE(later->IsDone());
  EXPECT_EQ(RootNames(*held), (std::vector<std::string>{"Pitch"}));
  operation->Release();
  later->Release();
}

TEST_F(SceneManagerTest, ASynchronousLoadOverridesHeldActivation) {
  LoadFirst();
  Scene* held = nullptr;
  LoadSceneOperation* operation = Scenes().LoadSceneAsync(NamesOf(1), kLoadSceneAdditive, false, &held);
  operation->SetAllowSceneActivation(false);
  Scenes().LoadScene(NamesOf(2), kLoadSceneAdditive);
  EXPECT_TRUE(operation->IsDone());
  EXPECT_EQ(held->loadState, kSceneLoaded);
  operation->Release();
}

TEST_F(SceneManagerTest, LoadNamesComeFromTheBuildSettings) {
  struct Case {
    const char* name;
    int32_t buildIndex;
    bool resolves;
    const char* level;
    const char* shared;
    int32_t resolvedIndex;
    bool reported;
  };
  const Case cases[] = {
      {"Match", -1, true, "level1", "sharedassets1.assets", 1, false},
      {"Scenes/Empty", -1, true, "level2", "sharedassets2.assets", 2, false},
      {"", 2, true, "level2", "sharedassets2.assets", 2, false},
      {"", 5, false, "", "", 5, false},  // outside the build: refused quietly
      {"Nowhere", -1, false, "", "", -1, true},
  };
  for (const Case& c : cases) {
    LogCapture log;
    SceneLoadNames names;
    EXPECT_EQ(Scenes().ResolveSceneLoadNames(c.name, c.buildIndex, names), c.resolves) << c.name;
    EXPECT_EQ(std::string(names.levelFileName.c_str()), c.level) << c.name;
    EXPECT_EQ(std::string(names.sharedAssetsName.c_str()), c.shared) << c.name;
    EXPECT_EQ(names.buildIndex, c.resolvedIndex) << c.name;
    EXPECT_EQ(log.Contains("Scene 'Nowhere' (-1) couldn't be loaded because it has not been added to the build "
                           "settings or the AssetBundle has not been loaded.\nTo add a scene to the build settings "
                           "use the menu File->Build Settings..."),
              c.reported)
        << c.name;
  }
}

TEST_F(SceneManagerTest, DontDestroyOnLoadRefusesChildrenAndForgetsDestroyedObjects) {
  LoadFirst();
  LogCapture log;
  EXPECT_FALSE(Scenes().DontDestroyOnLoad(FindGameObject("Hand")));
  EXPECT_FALSE(Scenes().DontDestroyOnLoad(PPtr<Object>(Scenes().GetActiveScene()->levelManagers[0]).Resolve()));
  EXPECT_EQ(CountLines(log.All(), "DontDestroyOnLoad only work for root GameObjects or components on root GameObjects."),
            2);
  GameObject* camera = FindGameObject("Main Camera");
  ASSERT_TRUE(Scenes().DontDestroyOnLoad(camera));
  EXPECT_EQ(Scenes().GetDontDestroyOnLoadList().size(), 1u);
  DestroyObjectImmediate(camera, false);
  std::set<int32_t> kept;
  Scenes().CollectDontDestroyOnLoadObjects(kept);
  EXPECT_TRUE(kept.empty());
  EXPECT_TRUE(Scenes().GetDontDestroyOnLoadList().empty());
}

TEST_F(SceneManagerTest, ALoadThatEndsBeforeIntegrationTakesItsSceneAlong) {
  LoadFirst();
  // Loading the first scene started the preload thread, which could take the load below before the stop;
  // a new manager has no thread until a frame runs.
  DestroyPreloadManager();
  const int before = Scenes().GetSceneCount();
  Scene* scene = nullptr;
  LoadSceneOperation* operation = Scenes().LoadSceneAsync(NamesOf(1), kLoadSceneAdditive, false, &scene);
  EXPECT_EQ(Scenes().GetSceneCount(), before + 1);
  EXPECT_EQ(scene->loadState, kSceneLoading);
  // No frame ran, so the preload thread never started: stopping must not wait for it.
  DestroyPreloadManager();
  EXPECT_EQ(Scenes().GetSceneCount(), before + 1);  // the caller's reference keeps the operation
  operation->Release();
  EXPECT_EQ(Scenes().GetSceneCount(), before);
}

// Wake order: the recording stand-ins log their after-load calls.
using files_test::Recording;
using files_test::ScopedRecordingFactory;
using files_test::WakeLog;

TEST_F(SceneManagerTest, LoadedObjectsWakeInClassOrderManagersFirst) {
  ScopedRecordingFactory gameObjects(kClassIDGameObject, &ProduceInstance<Recording<GameObject>>);
  ScopedRecordingFactory transforms(kClassIDTransform, &ProduceInstance<Recording<Transform>>);
  ScopedRecordingFactory settings(kClassIDSceneSettings, &ProduceInstance<Recording<SceneSettings>>);
  WakeLog().clear();
  Scene* scene = LoadFirst();
  ASSERT_NE(scene, nullptr);
  const int32_t settingsID = scene->levelManagers[0];
  const auto position = [](int32_t id) {
    return std::find(WakeLog().begin(), WakeLog().end(), id) - WakeLog().begin();
  };
  ASSERT_LT(position(settingsID), static_cast<ptrdiff_t>(WakeLog().size()));
  for (const char* name : {"Main Camera", "Player", "Hand"}) {
    GameObject* gameObject = FindGameObject(name);
    EXPECT_LT(position(settingsID), position(gameObject->GetInstanceID())) << name;
    EXPECT_LT(position(settingsID), position(gameObject->GetTransform()->GetInstanceID())) << name;
  }
  WakeLog().clear();
}

// Each load fills the lists the previous one left: it wakes every game object it read once, and nothing of
// the load before.
TEST_F(SceneManagerTest, ALoadAfterAnotherWakesOnlyItsOwnObjectsOnce) {
  ScopedRecordingFactory gameObjects(kClassIDGameObject, &ProduceInstance<Recording<GameObject>>);
  LoadFirst();
  const int before = CountObjectsOfClass(kClassIDGameObject);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    WakeLog().clear();
    Scene* scene = Scenes().LoadScene(NamesOf(1), kLoadSceneAdditive);
    ASSERT_NE(scene, nullptr);
    std::vector<int32_t> woken = WakeLog();
    std::sort(woken.begin(), woken.end());
    EXPECT_EQ(std::adjacent_find(woken.begin(), woken.end()), woken.end());
    EXPECT_EQ(static_cast<int>(woken.size()), CountObjectsOfClass(kClassIDGameObject) - before);
    for (int32_t id : woken) EXPECT_NE(PPtr<Object>(id).Resolve(), nullptr) << id;
    EXPECT_TRUE(Scenes().UnloadScene(scene));
  }
  WakeLog().clear();
}

TEST_F(SceneManagerTest, ClonesWakeThroughTheAfterLoadQueueOrder) {
  // A rect transform wakes before its game object in the queue's class order; in table order the game
  // object, copied first, would wake first.
  ScopedRecordingFactory gameObjects(kClassIDGameObject, &ProduceInstance<Recording<GameObject>>);
  ScopedRecordingFactory rects(kClassIDRectTransform, &ProduceInstance<Recording<RectTransform>>);
  GameObject* source = static_cast<GameObject*>(ProduceObject(kClassIDGameObject, 0, kMemBaseObject, CreationMode::Register));
  Object* rect = ProduceObject(kClassIDRectTransform, 0, kMemBaseObject, CreationMode::Register);
  source->AddComponentInternal(static_cast<Component*>(rect));
  WakeLog().clear();
  Object* clone = InstantiateObject(source, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1));
  ASSERT_NE(clone, nullptr);
  GameObject* cloneObject = dynamic_cast<GameObject*>(clone);
  if (cloneObject == nullptr) cloneObject = static_cast<Component*>(clone)->GetGameObjectPtr();
  ASSERT_NE(cloneObject, nullptr);
  const int32_t cloneRect = cloneObject->GetComponentAtIndex(0).GetInstanceID();
  const auto position = [](int32_t id) {
    return std::find(WakeLog().begin(), WakeLog().end(), id) - WakeLog().begin();
  };
  EXPECT_LT(position(cloneRect), position(cloneObject->GetInstanceID()));
  EXPECT_LT(position(cloneObject->GetInstanceID()), static_cast<ptrdiff_t>(WakeLog().size()));
  WakeLog().clear();
}

// What the engine's shut-down leaves for each step: the callbacks before it see every object; scene game
// objects go whole, so each component still finds its game object as it leaves; the callbacks after the
// scene objects see only the objects nobody saves (and the managers), which go last.
struct ShutDownWitness {
  int32_t hand = 0, handTransform = 0, plain = 0, dontSave = 0;
  bool everythingAliveBefore = false;
  bool onlyDontSaveAliveAfter = false;
  int componentsLeavingWithoutTheirGameObject = 0;
  int componentsLeaving = 0;
};
ShutDownWitness* gWitness = nullptr;

bool Alive(int32_t id) { return LookupObjectInMemory(id) != nullptr; }

void WitnessBefore() {
  gWitness->everythingAliveBefore =
      Alive(gWitness->hand) && Alive(gWitness->handTransform) && Alive(gWitness->plain) && Alive(gWitness->dontSave);
}
void WitnessAfter() {
  gWitness->onlyDontSaveAliveAfter =
      !Alive(gWitness->hand) && !Alive(gWitness->handTransform) && !Alive(gWitness->plain) && Alive(gWitness->dontSave);
}
void WitnessComponentLeaving(void* userData, Object*, int eventKind) {
  if (eventKind != kObjectEventDestroy) return;
  ++gWitness->componentsLeaving;
  if (!Alive(static_cast<int32_t>(reinterpret_cast<intptr_t>(userData))))
    ++gWitness->componentsLeavingWithoutTheirGameObject;
}

TEST_F(SceneManagerTest, ShutDownDestroysGameObjectsWholeBetweenItsCallbacks) {
  LoadFirst();
  ShutDownWitness witness;
  gWitness = &witness;
  GameObject* hand = FindGameObject("Hand");
  ASSERT_NE(hand, nullptr);
  witness.hand = hand->GetInstanceID();
  witness.handTransform = hand->GetTransform()->GetInstanceID();
  const int componentCount = hand->GetComponentCount();
  for (const auto& pair : hand->GetComponentContainer())
    pair.component->AddEventCallback(&WitnessComponentLeaving,
                                     reinterpret_cast<void*>(static_cast<intptr_t>(witness.hand)));
  witness.plain = ProduceObject(kClassIDTextAsset, 0, kMemBaseObject, CreationMode::Register)->GetInstanceID();
  Object* dontSave = ProduceObject(kClassIDTextAsset, 0, kMemBaseObject, CreationMode::Register);
  dontSave->SetHideFlags(kHideFlagDontSave);
  witness.dontSave = dontSave->GetInstanceID();
  GlobalCallbacks& callbacks = GetGlobalCallbacks();
  callbacks.BeforeEngineCleanupCallbacks.Register(&WitnessBefore);
  callbacks.EngineCleanupCallbacks.Register(&WitnessAfter);
  DestroyPreloadManager();
  DestroyAllObjects();
  callbacks.BeforeEngineCleanupCallbacks.Unregister(&WitnessBefore);
  callbacks.EngineCleanupCallbacks.Unregister(&WitnessAfter);
  gWitness = nullptr;
  EXPECT_TRUE(witness.everythingAliveBefore);
  EXPECT_TRUE(witness.onlyDontSaveAliveAfter);
  EXPECT_FALSE(Alive(witness.dontSave));
  EXPECT_EQ(witness.componentsLeaving, componentCount);
  EXPECT_EQ(witness.componentsLeavingWithoutTheirGameObject, 0);
}

TEST_F(SceneManagerTest, ThePauseHooksResyncTheClock) {
  TimeManager* time = GetTimeManagerPtr();
  ASSERT_NE(time, nullptr);
  static double now = 0.0;
  time->SetClock([] { return now; });
  time->ResetTime(true);
  time->Update();
  now = 0.1;
  time->Update();
  EnablePlayerPauseClockResync();
  SetPlayerPause(kPlayerPaused, false);
  now = 30.0;  // a long time in the background
  SetPlayerPause(kPlayerRunning, false);
  const double before = time->GetCurTime();
  time->Update();
  EXPECT_NEAR(time->GetCurTime() - before, 0.02 * time->GetTimeScale(), 1e-6);
  SetPlayerPauseHooks({});
  time->SetClock(&GetMonotonicTimeSeconds);
}

}  // namespace
