// Files written by an independent Python writer, in every format, both byte
// orders, with and without stored trees, loaded through the persistent manager:
// objects come on demand by reference, across files, with the instance IDs the
// manager hands out in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

#include "BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Files/SerializedFiles/AfterLoadQueue.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Settings/PreloadData.h"

using files_test::PersistentManagerTest;

namespace {

struct FixtureCase {
  int format;
  bool bigEndian;
  bool trees;
};

void PrintTo(const FixtureCase& c, std::ostream* os) {
  *os << "format " << c.format << (c.bigEndian ? " big-endian" : " little-endian") << (c.trees ? " with trees" : "");
}

// The fixtures name each other relative to their folder, which is the data folder here.
class FixtureLoadTest : public PersistentManagerTest, public ::testing::WithParamInterface<FixtureCase> {
 protected:
  void SetUp() override {
    PersistentManagerTest::SetUp();
    GetPersistentManager().SetDataFolder(m_Folder.c_str());
  }
};

TEST_P(FixtureLoadTest, ReferenceResolvesAcrossFilesWithIDsInOrder) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const FixtureCase c = GetParam();
  ASSERT_TRUE(files_test::WriteFixtures(m_Folder, c.format, c.bigEndian, c.trees));
  PersistentManager& manager = GetPersistentManager();
  const std::string mainPath = PathOf("main.assets");

  LogCapture log;
  const int32_t gammaID = manager.InstanceIDFromPathAndLocalID(mainPath.c_str(), 2);
  EXPECT_EQ(gammaID, 2);
  auto* gamma = PPtr<PreloadData>(gammaID).Get();
  ASSERT_NE(gamma, nullptr) << log.All();
  EXPECT_STREQ(gamma->GetName(), "gamma");
  EXPECT_TRUE(gamma->IsPersistent());

  // References are numbered as the read meets them: main 1, shared 7,
  // shared 99.
  ASSERT_EQ(gamma->m_Assets.size(), 3u);
  EXPECT_EQ(gamma->m_Assets[0], 4);
  EXPECT_EQ(gamma->m_Assets[1], 6);
  EXPECT_EQ(gamma->m_Assets[2], 8);
  auto* root = PPtr<GameObject>(gamma->m_Assets[0]).Get();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->GetName(), "Root");
  auto* beta = PPtr<PreloadData>(gamma->m_Assets[1]).Get();
  ASSERT_NE(beta, nullptr);
  EXPECT_STREQ(beta->GetName(), "beta");
  // Path ID 99 is not in the shared file: null, nothing reported.
  EXPECT_EQ(PPtr<Object>(gamma->m_Assets[2]).Resolve(), nullptr);
  // Beta's own reference to shared 1 is its file's object.
  ASSERT_EQ(beta->m_Assets.size(), 1u);
  EXPECT_EQ(beta->m_Assets[0], 10);
  auto* alpha = PPtr<PreloadData>(beta->m_Assets[0]).Get();
  ASSERT_NE(alpha, nullptr);
  EXPECT_STREQ(alpha->GetName(), "alpha");

  SerializedObjectIdentifier identifier;
  ASSERT_TRUE(manager.IdentifierOfInstanceID(beta->GetInstanceID(), &identifier));
  EXPECT_EQ(manager.PathNameAtIndex(identifier.serializedFileIndex), "shared.assets");
  EXPECT_EQ(identifier.localIdentifierInFile, 7);

  if (!c.trees) {
    // Stored layouts equal the classes' own: every field arrives.
    EXPECT_EQ(root->GetLayer(), 3u);
    EXPECT_EQ(root->GetTag(), 5);
    ASSERT_EQ(gamma->m_Dependencies.size(), 2u);
    EXPECT_STREQ(gamma->m_Dependencies[0].c_str(), "alpha");
    EXPECT_STREQ(gamma->m_Dependencies[1].c_str(), "be");
    ASSERT_EQ(beta->m_Dependencies.size(), 1u);
    EXPECT_STREQ(beta->m_Dependencies[0].c_str(), "z");
  } else {
    // The stored layout lacks the dependencies: they keep the value the reset
    // gave them.
    EXPECT_TRUE(gamma->m_Dependencies.empty());
  }
  EXPECT_FALSE(log.Contains("rror")) << log.All();
}

INSTANTIATE_TEST_SUITE_P(
    EveryFormat, FixtureLoadTest,
    ::testing::Values(FixtureCase{15, false, false}, FixtureCase{15, true, false}, FixtureCase{14, false, false},
                      FixtureCase{14, true, false}, FixtureCase{13, true, false}, FixtureCase{12, false, false},
                      FixtureCase{11, false, false}, FixtureCase{9, true, false}, FixtureCase{8, false, false},
                      FixtureCase{8, true, false}, FixtureCase{7, true, false}, FixtureCase{15, false, true},
                      FixtureCase{15, true, true}, FixtureCase{13, false, true}, FixtureCase{12, true, true},
                      FixtureCase{10, false, true}, FixtureCase{9, true, true}, FixtureCase{6, false, true},
                      FixtureCase{5, true, true}, FixtureCase{4, false, true}, FixtureCase{3, true, true},
                      FixtureCase{2, false, true}));

// An external reference that leaves the data folder is not followed, even to a file that is there: the
// reference stays null, the refusal names it, and the path never enters the file table.
TEST_F(PersistentManagerTest, ExternalReferencesLeavingTheDataFolderAreNotFollowed) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const struct {
    std::string external;  // "<case>" stands for the case's folder, which holds the data folder "Data"
    bool followed;
  } cases[] = {
      {"sub/../shared.assets", true},
      {"./shared.assets", true},
      {"../shared.assets", false},
      {"Data/../../shared.assets", false},
      {"<case>/shared.assets", false},
      {"<case>/Data/shared.assets", false},
      {"~/shared.assets", false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string folder = PathOf(("case" + std::to_string(i)).c_str());
    const std::string data = folder + "/Data";
    std::string external = cases[i].external;
    if (external.starts_with("<case>")) external.replace(0, 6, folder);
    ASSERT_TRUE(std::filesystem::create_directories(data));
    ASSERT_TRUE(files_test::WriteFixtures(data, 15, false, false, external));
    // The same file outside the data folder, where the escaping paths lead.
    std::filesystem::copy_file(data + "/shared.assets", folder + "/shared.assets");
    files_test::DestroyFileObjects();
    CleanupPersistentManager();
    CreateAsyncReadManager();
    InitPersistentManager(data.c_str());
    PersistentManager& manager = GetPersistentManager();

    LogCapture log;
    auto* gamma = PPtr<PreloadData>(manager.InstanceIDFromPathAndLocalID((data + "/main.assets").c_str(), 2)).Get();
    ASSERT_NE(gamma, nullptr) << external;
    ASSERT_EQ(gamma->m_Assets.size(), 3u);
    const auto* beta = PPtr<PreloadData>(gamma->m_Assets[1]).Get();
    EXPECT_EQ(beta != nullptr, cases[i].followed) << external;
    if (cases[i].followed) {
      EXPECT_STREQ(beta->GetName(), "beta");
      EXPECT_EQ(gamma->m_Assets[1], manager.InstanceIDFromPathAndLocalID("shared.assets", 7)) << external;
      EXPECT_FALSE(log.Contains("rror")) << log.All();
    } else {
      EXPECT_EQ(gamma->m_Assets[1], 0) << external;
      EXPECT_TRUE(log.Contains("The path '" + external + "' stored in 'main.assets' lies outside the data folder"))
          << log.All();
      EXPECT_EQ(manager.FindPathName(external.c_str()), -1) << external;
      EXPECT_EQ(manager.FindPathName((folder + "/shared.assets").c_str()), -1) << external;
    }
  }
}

TEST_F(PersistentManagerTest, SceneLoadTakesBlockIDsAndWakesByClassThenID) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  ASSERT_TRUE(files_test::WriteFixtures(m_Folder, 15, false, false));
  using files_test::Recording;
  files_test::ScopedRecordingFactory preload(kClassIDPreloadData, &ProduceInstance<Recording<PreloadData>>);
  files_test::ScopedRecordingFactory gameObject(kClassIDGameObject, &ProduceInstance<Recording<GameObject>>);
  files_test::ScopedRecordingFactory manager(kClassIDDelayedCallManager,
                                             &ProduceInstance<Recording<DelayedCallManager>>);
  files_test::WakeLog().clear();

  PersistentManager& persistent = GetPersistentManager();
  persistent.SetDataFolder(m_Folder.c_str());
  // Highest ID 100 before the load: the block starts at 102.
  persistent.ReserveLowInstanceIDs();
  const int32_t before = persistent.GetHighestInstanceID();
  const std::string mainPath = PathOf("main.assets");
  LoadProgress progress;
  std::vector<Object*> read;
  progress.callbacks.push_back(
      {[](Object* object, void* out) { static_cast<std::vector<Object*>*>(out)->push_back(object); }, &read});
  ASSERT_FALSE(persistent.LoadAllObjectsOfFileThreaded(mainPath.c_str(), nullptr, nullptr, -1, 1, progress));
  persistent.IntegrateLoadedObjects();

  const int32_t start = before + 2;
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0]->GetInstanceID(), start + 2);
  EXPECT_EQ(read[1]->GetInstanceID(), start + 4);
  EXPECT_EQ(read[2]->GetInstanceID(), start + 6);
  for (Object* object : read) EXPECT_FALSE(object->IsPersistent());
  // The block is gone after the load: scene objects do not map back to the
  // file.
  SerializedObjectIdentifier identifier;
  EXPECT_FALSE(persistent.IdentifierOfInstanceID(start + 4, &identifier));
  // Game managers, then assets (the preload table and the shared file's objects
  // it produced), then game objects; inside a list by ascending ID.
  EXPECT_EQ(files_test::WakeLog(), (std::vector<int32_t>{start + 6, start + 4, start + 2}));
  // A reference into the block resolves by arithmetic; one into the shared file
  // got an ordinary ID past the block, and loads (and wakes) on first use.
  auto* gamma = static_cast<PreloadData*>(read[1]);
  ASSERT_EQ(gamma->m_Assets.size(), 3u);
  EXPECT_EQ(gamma->m_Assets[0], start + 2);
  EXPECT_EQ(gamma->m_Assets[1], start + 8);
  Object* beta = PPtr<Object>(gamma->m_Assets[1]).Resolve();
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(files_test::WakeLog().back(), start + 8);
}

}  // namespace

namespace {

// Old files get their script types from the behaviour's stored reference; class IDs of retired classes
// and of the built-in script are brought up to date when the metadata is read.
TEST_F(PersistentManagerTest, ScriptTypesAndClassIDsAreBroughtUpToDate) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::string command =
      std::string(python_reference::kInterpreter) + " " + build_paths::kFilesFixtureWriter + " '" + m_Folder + "' scripts";
  ASSERT_EQ(std::system(command.c_str()), 0);
  PersistentManager& manager = GetPersistentManager();

  SerializedFile* ok = manager.GetSerializedFile(PathOf("scripts_ok.assets").c_str());
  ASSERT_NE(ok, nullptr);
  ASSERT_EQ(ok->GetScriptTypes().size(), 1u);
  EXPECT_EQ(ok->GetScriptTypes()[0].fileID, 1);
  EXPECT_EQ(ok->GetScriptTypes()[0].pathID, 55);
  EXPECT_EQ(ok->GetObjects()[0].scriptTypeIndex, 0);

  LogCapture log;
  EXPECT_EQ(manager.GetSerializedFile(PathOf("scripts_bad.assets").c_str()), nullptr);
  EXPECT_TRUE(log.Contains("Script extraction failure")) << log.All();

  SerializedFile* patched = manager.GetSerializedFile(PathOf("patched.assets").c_str());
  ASSERT_NE(patched, nullptr);
  EXPECT_EQ(patched->GetClassID(1), 272);
  EXPECT_EQ(patched->GetClassID(2), 218);
  EXPECT_EQ(patched->GetObjects()[1].scriptTypeIndex, -1);
}

}  // namespace
