// The resource manager's path look-ups and dependency preloading, the built-in resource table over the
// data builder's first built-in resources file, and a scene data folder written by the independent
// Python writer (tests/Player/scene_writer.py): its level, shared assets, build settings and resource
// manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Player/SceneTestSupport.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/Lifecycle/UnloadUnusedAssets.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ShardedInstanceIDMap.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PreloadData.h"
#include "Runtime/Text/Font.h"

namespace {

using files_test::Recording;
using files_test::ScopedRecordingFactory;
using files_test::WakeLog;
using scene_test::SceneTest;

// Looks the id up in the registry without resolving it, so asking doesn't load the object. The
// lock has to be held for as long as the map is read.
bool InMemory(int32_t instanceID) {
  ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
  return GetInstanceIDMap().Lookup(instanceID) != nullptr;
}

// Walks a half-open iterator pair: equal ends give an empty vector, which is how the tests see a
// path that isn't found. An entry that fails to resolve becomes "(null)" rather than being
// skipped, so the count and the positions still match the table.
std::vector<std::string> NamesInRange(const ResourceManager::Range& range) {
  std::vector<std::string> names;
  for (auto it = range.first; it != range.second; ++it) {
    Object* object = it->second.Resolve();
    names.push_back(object != nullptr ? object->GetName() : "(null)");
  }
  return names;
}

class ResourceManagerTest : public SceneTest {};

TEST_F(ResourceManagerTest, PathsAreFoundInLowerCaseAndEntriesOfOnePathKeepFileOrder) {
  ResourceManager* resources = GetResourceManagerPtr();
  ASSERT_NE(resources, nullptr);
  const std::vector<std::string> ball{"Ball", "BallShadow"};
  EXPECT_EQ(NamesInRange(resources->GetPathRange("textures/ball")), ball);
  // The query is lower-cased before the look-up but the stored keys are not: "Textures/Ball"
  // becomes "textures/ball" and matches, while a key stored with capitals can match no query.
  EXPECT_EQ(NamesInRange(resources->GetPathRange("Textures/Ball")), ball);
  // A key stored with upper-case letters is never found, however it is asked for.
  EXPECT_TRUE(NamesInRange(resources->GetPathRange("Textures/Upper")).empty());
  EXPECT_TRUE(NamesInRange(resources->GetPathRange("textures/upper")).empty());
  EXPECT_TRUE(NamesInRange(resources->GetPathRange("textures/none")).empty());
}

TEST_F(ResourceManagerTest, DependenciesLoadScriptsFirstAndACycleEnds) {
  // Both factories must be in place before the objects first load, since only objects made through
  // them write their ids to WakeLog.
  ScopedRecordingFactory preloads(kClassIDPreloadData, &ProduceInstance<Recording<PreloadData>>);
  ScopedRecordingFactory scripts(kClassIDMonoScript, &ProduceInstance<Recording<MonoScript>>);
  ResourceManager* resources = GetResourceManagerPtr();
  ASSERT_NE(resources, nullptr);
  const auto range = resources->GetPathRange("textures/ball");
  // The iterators are dereferenced below, so an empty range has to stop the test here.
  ASSERT_NE(range.first, range.second);
  // The ids are read from the pointers without resolving them. NamesInRange would load the objects
  // and spoil the checks that the shadow and the script are not yet in memory.
  const int32_t ball = range.first->second.GetInstanceID();
  const int32_t shadow = std::next(range.first)->second.GetInstanceID();
  const int32_t kicker = resources->GetPathRange("scripts/kicker").first->second.GetInstanceID();
  EXPECT_FALSE(InMemory(shadow));
  EXPECT_FALSE(InMemory(kicker));
  WakeLog().clear();
  // Ball needs its shadow and the script; the shadow needs the ball back.
  resources->PreloadDependencies(ball);
  EXPECT_TRUE(InMemory(shadow));
  EXPECT_TRUE(InMemory(kicker));
  const auto position = [](int32_t id) {
    return std::find(WakeLog().begin(), WakeLog().end(), id) - WakeLog().begin();
  };
  // An id missing from the log gets the log's size as its position, so a script that never woke
  // fails this too. With a log of kicker, shadow, ball the test compares 0 with 1.
  EXPECT_LT(position(kicker), position(shadow));
  // The shadow's entry leads back to the ball. One wake shows the cycle doesn't load it a second
  // time, and reaching this line shows the walk ended.
  EXPECT_EQ(std::count(WakeLog().begin(), WakeLog().end(), ball), 1);
  // An object without an entry has nothing to load.
  const size_t woken = WakeLog().size();
  resources->PreloadDependencies(kicker);
  EXPECT_EQ(WakeLog().size(), woken);
  // The log is shared between tests, so the ids of this one are not left behind in it.
  WakeLog().clear();
}

// The resource manager and preload data answer the object's class-property query with true, as the
// classes the unused-asset collector marks without walking do; a game object, which it walks, answers false.
TEST_F(ResourceManagerTest, TheManagersThatOnlyNameObjectsAnswerTheClassPropertyQuery) {
  const struct {
    int classID;
    bool answer;
  } cases[] = {{kClassIDResourceManager, true}, {kClassIDPreloadData, true}, {kClassIDGameObject, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.classID);
    Object* object = ProduceObject(c.classID, 0, kMemBaseObject, CreationMode::Register);
    ASSERT_NE(object, nullptr);
    // The object's own answer and the answer by class id come from separate calls and have to
    // agree for each row.
    EXPECT_EQ(object->HasNoObjectReferences(), c.answer);
    EXPECT_EQ(IsNoReferenceWalkClass(c.classID), c.answer);
    DestroySingleObject(object);
  }
}

TEST_F(ResourceManagerTest, TheBuiltinTableFindsExactPairsInTheBuiltinFile) {
  const EngineString file = EngineString(m_DataFolder.c_str()) + "/orvex default resources";
  // The remap must come before the table loads anything, because the built-in file is reached by
  // its library name and lives here in the test's data folder.
  GetPersistentManager().SetPathRemap("library/orvex default resources", file.c_str());
  BuiltinResourceTable table;
  // Not filled yet: only the essential names are answered, the others are null without a message.
  {
    LogCapture log;
    EXPECT_EQ(table.GetResource(kClassIDFont, "Arial.ttf"), nullptr);
    EXPECT_TRUE(log.All().empty());
  }
  table.RegisterBuiltinResources();
  EXPECT_TRUE(table.IsStrict());
  // Rows are ordered by name and then by class id, so rows that share a name, such as the font and
  // the texture called "Arial.ttf", stand next to each other.
  EXPECT_TRUE(std::is_sorted(table.GetRows().begin(), table.GetRows().end(), [](const auto& a, const auto& b) {
    const int order = std::strcmp(a.name, b.name);
    return order != 0 ? order < 0 : a.classID < b.classID;
  }));

  const int32_t fontID = table.GetInstanceID(kClassIDFont, "Arial.ttf");
  EXPECT_NE(fontID, 0);
  EXPECT_NE(table.GetInstanceID(kClassIDMaterial, "Arial.ttf"), fontID);
  EXPECT_NE(table.GetInstanceID(kClassIDTexture2D, "Arial.ttf"), 0);
  EXPECT_EQ(table.GetInstanceID(kClassIDTexture, "Soft.psd"), 0);  // the exact class only
  // Looking up an id reads only the table. The object is loaded by GetResource below, under that
  // same id.
  EXPECT_FALSE(InMemory(fontID));

  Object* font = table.GetResource(kClassIDFont, "Arial.ttf");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetInstanceID(), fontID);
  EXPECT_STREQ(font->GetName(), "Arial.ttf");
  Object* script = table.GetResource(kClassIDMonoScript, "UserAuthorizationDialog");
  ASSERT_NE(script, nullptr);
  EXPECT_STREQ(script->GetName(), "UserAuthorizationDialog");

  struct Refused {
    int classID;
    const char* name;
  };
  // A base class of a registered row, a row whose object this build cannot make, and no row at all.
  for (const Refused& refused : {Refused{kClassIDTexture, "Soft.psd"}, Refused{kClassIDMaterial, "Arial.ttf"},
                                 Refused{kClassIDMaterial, "Font.mat"}, Refused{kClassIDMaterial, "Font.mat"}}) {
    // A fresh capture for each row keeps an earlier message from satisfying a later one. The
    // repeated "Font.mat" row therefore needs its own message, so a miss is reported each time.
    LogCapture log;
    EXPECT_EQ(table.GetResource(refused.classID, refused.name), nullptr) << refused.name;
    EXPECT_TRUE(log.Contains(std::string("The resource ") + refused.name + " could not be loaded from the resource file!"))
        << refused.name;
  }

  // Unloading destroys the loaded objects and also empties the rows: the id saved earlier is no
  // longer in memory, and the same look-up now gives 0. Misses are still reported, unlike before
  // the table was first filled.
  table.UnloadAllResources();
  EXPECT_FALSE(InMemory(fontID));
  EXPECT_EQ(table.GetInstanceID(kClassIDFont, "Arial.ttf"), 0);
  LogCapture log;
  EXPECT_EQ(table.GetResource(kClassIDFont, "Arial.ttf"), nullptr);
  EXPECT_TRUE(log.Contains("The resource Arial.ttf could not be loaded from the resource file!"));
}

// The Python writer's folder: the settings are put in their slots directly, as the writer writes only
// the build settings and the resource manager.
class PythonSceneFolderTest : public SceneTest {
 protected:
  // MakeFolder runs as the base's constructor argument, before this class's part of the object
  // exists, so it has to be static.
  PythonSceneFolderTest() : SceneTest(MakeFolder()) {}

  static std::string MakeFolder() {
    // One folder serves all tests of this fixture and lives until the process ends, so the
    // interpreter isn't started again for each test.
    static TemporaryFolder folder;
    static bool written = false;
    if (!written) {
      const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir +
                                  "/Player/scene_writer.py '" + folder.Path() + "'";
      // The flag is set only on exit status 0, so after a failed run the next test tries the
      // writer again.
      written = std::system(command.c_str()) == 0;
    }
    // An ASSERT can't be used in a function that returns a value, so a failure is recorded and the
    // path is still returned.
    EXPECT_TRUE(written);
    return folder.Path();
  }

  bool LoadsGlobalManagers() const override { return false; }

  void SetUp() override {
    SceneTest::SetUp();
    for (int slot : {10, 12}) {
      // An object's local id in the file is its slot plus one: slot 10 is read from id 11 and slot
      // 12 from id 13.
      Object* manager =
          PPtr<Object>(GetPersistentManager().InstanceIDFromPathAndLocalID("globalgamemanagers", slot + 1)).Resolve();
      // A fatal failure in SetUp keeps the test body from running, so the tests never start with
      // one of these slots left unfilled.
      ASSERT_NE(manager, nullptr) << slot;
      SetManagerInContext(slot, manager);
    }
  }
};

TEST_F(PythonSceneFolderTest, TheLevelLoadsWithItsRootsAndSharedAssets) {
  ASSERT_NE(GetBuildSettingsPtr(), nullptr);
  EXPECT_EQ(GetBuildSettingsPtr()->scenes.size(), 2u);
  SceneLoadNames names;
  // An index of -1 leaves the scene to be found by its name, here giving "level0".
  ASSERT_TRUE(Scenes().ResolveSceneLoadNames("Intro", -1, names));
  EXPECT_EQ(std::string(names.levelFileName.c_str()), "level0");
  Scene* scene = Scenes().LoadScene(names, kLoadSceneFirst);
  ASSERT_NE(scene, nullptr);
  std::vector<std::string> roots = RootNames(*scene);
  // Sorted because the order of the roots is not what is being tested. Gloves is absent from the
  // list as it hangs under Keeper.
  std::sort(roots.begin(), roots.end());
  EXPECT_EQ(roots, (std::vector<std::string>{"Goal", "Keeper"}));
  GameObject* gloves = FindGameObject("Gloves");
  ASSERT_NE(gloves, nullptr);
  EXPECT_EQ(gloves->GetTransform()->GetParent(), FindGameObject("Keeper")->GetTransform());
  EXPECT_FLOAT_EQ(FindGameObject("Goal")->GetTransform()->GetLocalPosition().z, 40.0f);
  EXPECT_EQ(PPtr<Object>(scene->levelManagers[0]).Resolve()->GetClassID(), kClassIDSceneSettings);
  // The sign of the id tells where a manager came from: positive was read from the level file,
  // negative was made at run time. Here the file supplies index 1, while 2 and 3 are made.
  EXPECT_GT(scene->levelManagers[1], 0);
  EXPECT_LT(scene->levelManagers[2], 0);
  EXPECT_LT(scene->levelManagers[3], 0);
  EXPECT_EQ(CountObjectsOfClass(kClassIDTimeManager), 0);
  bool ball = false;
  dynamic_array<Object*> preloads(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDPreloadData, preloads, false);
  // Nothing in this test asks for "Ball" by path, so finding it shows that the shared assets came
  // in with the level.
  for (Object* object : preloads) ball = ball || std::string(object->GetName()) == "Ball";
  EXPECT_TRUE(ball);
}

TEST_F(PythonSceneFolderTest, TheResourceManagerFindsThePathsInFileOrder) {
  ResourceManager* resources = GetResourceManagerPtr();
  ASSERT_NE(resources, nullptr);
  EXPECT_EQ(NamesInRange(resources->GetPathRange("Props/Cone")), (std::vector<std::string>{"Cone", "ConeShadow"}));
  // The same object may be listed under several paths: ConeShadow is also the second entry of
  // "props/cone".
  EXPECT_EQ(NamesInRange(resources->GetPathRange("props/flag")), (std::vector<std::string>{"ConeShadow"}));
  EXPECT_TRUE(NamesInRange(resources->GetPathRange("Props/Upper")).empty());
  // Stops the test before the two entries are indexed. They must be in strictly rising order of
  // instance id, which also rules out two entries for one object.
  ASSERT_EQ(resources->m_DependentAssets.size(), 2u);
  EXPECT_LT(resources->m_DependentAssets[0].m_Object.GetInstanceID(),
            resources->m_DependentAssets[1].m_Object.GetInstanceID());
  const int32_t cone = resources->GetPathRange("props/cone").first->second.GetInstanceID();
  resources->PreloadDependencies(cone);
  // Goes through the dependencies of both entries, not just the cone's, so objects needed by the
  // other entry must be in memory as well.
  for (const ResourceManagerDependency& entry : resources->m_DependentAssets)
    for (const PPtr<Object>& dependency : entry.m_Dependencies) EXPECT_TRUE(InMemory(dependency.GetInstanceID()));
}

}  // namespace
