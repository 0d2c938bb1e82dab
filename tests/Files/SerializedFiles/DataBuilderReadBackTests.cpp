// The data builder's files (Content/TestData) read back through the engine as
// described, and written again from the loaded objects they give the same
// bytes.
#include <gtest/gtest.h>

#include <string>

#include "Files/FilesTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Files/SerializedFiles/SerializedFileWriter.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/PreloadData.h"
#include "BuildPaths.h"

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

}  // namespace
