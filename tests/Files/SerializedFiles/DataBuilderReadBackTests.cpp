// The data builder's files (Content/TestData) read back through the engine as
// described, and written again from the loaded objects they give the same
// bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/CommandRun.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Files/SerializedFiles/SerializedFileWriter.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Settings/PreloadData.h"

using files_test::PersistentManagerTest;

namespace {

const std::string kDataFolder = build_paths::kTestDataDir;

TEST_F(PersistentManagerTest, BuiltTestDataReadsBackAsDescribed) {
  PersistentManager& manager = GetPersistentManager();
  manager.SetDataFolder(kDataFolder.c_str());
  const std::string mainPath = kDataFolder + "/main.assets";
  const std::string sharedPath = kDataFolder + "/shared.assets";
  LogCapture log;

  SerializedFile* file = manager.GetSerializedFile(mainPath.c_str());
  ASSERT_NE(file, nullptr) << "run the build: it writes " << mainPath;
  EXPECT_EQ(file->GetFormatVersion(), 15u);
  EXPECT_TRUE(file->HasTypeTrees());
  EXPECT_FALSE(file->IsSwapped());

  auto* gamma = PPtr<PreloadData>(manager.InstanceIDFromPathAndLocalID(mainPath.c_str(), 2)).Get();
  ASSERT_NE(gamma, nullptr) << log.All();
  EXPECT_STREQ(gamma->GetName(), "gamma");
  ASSERT_EQ(gamma->m_Assets.size(), 3u);
  auto* root = PPtr<GameObject>(gamma->m_Assets[0]).Get();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->GetName(), "Root");
  EXPECT_EQ(root->GetLayer(), 3u);
  EXPECT_EQ(root->GetTag(), 5);
  auto* beta = PPtr<PreloadData>(gamma->m_Assets[1]).Get();
  ASSERT_NE(beta, nullptr);
  EXPECT_STREQ(beta->GetName(), "beta");
  EXPECT_EQ(gamma->m_Assets[2], manager.InstanceIDFromPathAndLocalID(sharedPath.c_str(), 1));
  ASSERT_EQ(beta->m_Assets.size(), 1u);
  EXPECT_EQ(beta->m_Assets[0], gamma->m_Assets[2]);
  ASSERT_EQ(gamma->m_Dependencies.size(), 2u);
  EXPECT_STREQ(gamma->m_Dependencies[1].c_str(), "two words");
  auto* idle = PPtr<GameObject>(manager.InstanceIDFromPathAndLocalID(mainPath.c_str(), 4)).Get();
  ASSERT_NE(idle, nullptr);
  EXPECT_FALSE(idle->IsSelfActive());
  // The stored trees are the classes' own: the objects were read with the plain
  // streamed reader.
  for (const auto& [typeID, type] : file->GetTypes()) EXPECT_EQ(type.layoutState, 0) << "type " << typeID;
  EXPECT_FALSE(log.Contains("rror")) << log.All();
}

TEST_F(PersistentManagerTest, BuiltFilesWrittenAgainFromLoadedObjectsAreByteIdentical) {
  PersistentManager& manager = GetPersistentManager();
  for (const char* name : {"main.assets", "shared.assets"}) {
    const std::string path = kDataFolder + "/" + name;
    ASSERT_FALSE(manager.LoadAllObjectsOfFile(path.c_str())) << path;
    std::vector<int64_t> localIDs;
    manager.GetLocalIDsOfFile(path.c_str(), localIDs);
    SerializedFileWriter writer;
    for (int64_t localID : localIDs) {
      Object* object = PPtr<Object>(manager.InstanceIDFromPathAndLocalID(path.c_str(), localID)).Resolve();
      ASSERT_NE(object, nullptr);
      writer.AddObject(*object, localID);
    }
    // Written under the same stored path, so references number their externals
    // the same way, but to a scratch file.
    const std::string copy = PathOf(name);
    manager.SetPathRemap(path.c_str(), copy.c_str());
    ASSERT_TRUE(manager.WriteFile(path.c_str(), writer));
    manager.SetPathRemap(path.c_str(), "");
    EXPECT_EQ(files_test::ReadBytes(copy), files_test::ReadBytes(path)) << name;
  }
}

// A baked folder names its files relative to itself: baked in one place and then moved (the place it was
// baked in gone), every file it refers to opens from where it is now, built-in resources included, and the
// scene's objects reach their meshes in the shared assets.
TEST_F(PersistentManagerTest, ABakedFolderLoadsAfterItIsMoved) {
  const std::string baked = PathOf("baked");
  const std::string moved = PathOf("moved");
  int exitCode = -1;
  const std::string bake = command_run::RunCommand(std::string(build_paths::kDataBuilderExecutable) + " -builtins '" +
                                                       build_paths::kBuiltinContentDir + "' '" +
                                                       build_paths::kSceneContentDir + "' '" + baked + "'",
                                                   &exitCode);
  ASSERT_EQ(exitCode, 0) << bake;
  std::filesystem::rename(baked, moved);
  files_test::DestroyFileObjects();
  CleanupPersistentManager();
  CreateAsyncReadManager();
  InitPersistentManager(moved.c_str());
  PersistentManager& manager = GetPersistentManager();
  // As the player does for a data folder that carries its own built-in resources.
  manager.SetPathRemap("library/orvex default resources", (moved + "/orvex default resources").c_str());

  LogCapture log;
  size_t externals = 0;
  for (const char* name : {"globalgamemanagers", "globalgamemanagers.assets", "resources.assets",
                           "library/orvex default resources", "sharedassets0.assets", "level0", "level1"}) {
    SerializedFile* file = manager.GetSerializedFile(name);
    ASSERT_NE(file, nullptr) << name;
    for (const FileIdentifier& external : file->GetExternals()) {
      ++externals;
      EXPECT_NE(manager.GetSerializedFile(external.path.c_str()), nullptr) << name << " -> " << external.path.c_str();
    }
  }
  EXPECT_GE(externals, 3u);
  for (const auto& [filter, mesh] : {std::pair<int64_t, const char*>{19, "Quad"}, {24, "Pane"}}) {
    auto* meshFilter = PPtr<MeshFilter>(manager.InstanceIDFromPathAndLocalID("level0", filter)).Get();
    ASSERT_NE(meshFilter, nullptr) << filter;
    const Object* shared = PPtr<Object>(meshFilter->GetSharedMesh()).Resolve();
    ASSERT_NE(shared, nullptr) << filter;
    EXPECT_STREQ(shared->GetName(), mesh);
  }
  EXPECT_FALSE(log.Contains("rror")) << log.All();
}

// An independent reader of serialized files lists every path the baked folders store (the files they refer
// to, the files of their streams): each is relative and stays inside its folder. The same reader refuses
// the paths that leave, so that its silence means something.
TEST_F(PersistentManagerTest, NoBakedFileStoresAPathLeavingItsFolder) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::string reader = std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir +
                             "/Files/SerializedFiles/stored_paths_reader.py '" + build_paths::kTestsSourceDir +
                             "/../Runtime/Foundation/Containers/CommonStrings.inc'";
  std::string folders;
  for (const char* folder : {build_paths::kTestDataDir, build_paths::kSceneDataDir, build_paths::kLitDataDir,
                             build_paths::kSkyboxDataDir, build_paths::kScriptDataDir, build_paths::kBindingDataDir,
                             build_paths::kInputSceneDataDir, build_paths::kSpinDataDir, build_paths::kFieldDataDir,
                             build_paths::kBakedDataDir, build_paths::kCanvasDataDir, build_paths::kMaskDataDir,
                             build_paths::kImageDataDir, build_paths::kUITextDataDir})
    folders += std::string(" '") + folder + "'";
  int exitCode = -1;
  const std::string listed = command_run::RunCommand(reader + folders, &exitCode);
  EXPECT_EQ(exitCode, 0) << listed;
  EXPECT_NE(listed.find(kDataFolder + "/main.assets\texternal\tshared.assets\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("/globalgamemanagers\texternal\tlibrary/orvex default resources\n"), std::string::npos)
      << listed;

  // Fixtures of the independent writer that store an absolute reference, then streams that leave.
  ASSERT_TRUE(files_test::WriteFixtures(m_Folder, 15, false, false, PathOf("shared.assets")));
  const std::string stored = std::string(python_reference::kInterpreter) + " " + build_paths::kFilesFixtureWriter + " '" +
                             m_Folder + "' stored le inside.resource ../up.resource '~/home.resource'";
  ASSERT_EQ(std::system(stored.c_str()), 0);
  const std::string refused = command_run::RunCommand(reader + " '" + m_Folder + "'", &exitCode);
  EXPECT_EQ(exitCode, 1) << refused;
  for (const std::string& line : {"main.assets: external path '" + PathOf("shared.assets") + "'",
                                 std::string("stored.assets: stream path '../up.resource'"),
                                 std::string("stored.assets: stream path '~/home.resource'")})
    EXPECT_NE(refused.find(line), std::string::npos) << line << "\n" << refused;
  EXPECT_EQ(refused.find("path 'inside.resource' is not"), std::string::npos) << refused;
}

}  // namespace
