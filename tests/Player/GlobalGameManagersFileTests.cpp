// "globalgamemanagers" as files: the independent Python writer's file loads into the expected managers
// through the persistent manager, in either byte order; its older layouts, described by stored type
// trees, load through the matching reader; and the data builder's file holds the same object bytes
// for the same managers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Files/SerializedFiles/SerializedFile.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

using files_test::PersistentManagerTest;

class GlobalGameManagersFile : public PersistentManagerTest {
 protected:
  // Runs before each test. The base set-up comes first because the command names m_Folder, where
  // the tests then look for the files. A writer that exits with an error fails the assertion here,
  // and the test body is not run.
  void SetUp() override {
    PersistentManagerTest::SetUp();
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir +
                                "/Player/settings_writer.py file '" + m_Folder + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // Goes from path and local ID to an instance ID, and from there to the object through a PPtr.
  // Callers test the result before they use it.
  template <class T>
  T* Load(const std::string& path, int64_t localID) {
    return PPtr<T>(GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), localID)).Get();
  }
};

TEST_F(GlobalGameManagersFile, ThePythonFileLoadsIntoTheManagersInEitherByteOrder) {
  for (const char* name : {"globalgamemanagers", "globalgamemanagers-be"}) {
    const std::string path = PathOf(name);
    LogCapture log;
    // The local IDs must agree with those the Python writer gives its objects; T has to be the
    // type stored under that ID.
    auto* player = Load<PlayerSettings>(path, 1);
    auto* input = Load<InputManager>(path, 2);
    auto* time = Load<TimeManager>(path, 8);
    auto* build = Load<BuildSettings>(path, 11);
    auto* quality = Load<QualitySettings>(path, 12);
    auto* graphics = Load<GraphicsSettings>(path, 7);
    ASSERT_TRUE(player && input && time && build && quality && graphics) << name << log.All();
    EXPECT_TRUE(graphics->m_ShaderSettings.useScreenSpaceShadows) << name;
    EXPECT_EQ(graphics->m_LegacyDeferred.m_Mode, 7) << name;
    EXPECT_EQ(graphics->m_AlwaysIncludedShaders.size(), 2u) << name;
    EXPECT_EQ(player->bundleIdentifier, "com.orvex.cupkick") << name;
    // Four different bytes, so a missed swap would show: reversed, the value reads 0xEFBEADDE.
    EXPECT_EQ(player->xboxSpeechDB, 0xDEADBEEFu) << name;
    EXPECT_TRUE(player->cloudEnabled) << name;
    ASSERT_EQ(player->preloadedAssets.size(), 2u);
    // Compared by address: a reference inside the file must lead to the very object loaded above,
    // not to a second copy. The cursor's instance ID of 0 is a reference to nothing.
    EXPECT_EQ(player->preloadedAssets[0].Get(), input);
    EXPECT_EQ(player->preloadedAssets[1].Get(), time);
    EXPECT_EQ(player->defaultCursor.instanceID, 0);
    ASSERT_EQ(input->GetAxes().size(), 2u) << name;
    EXPECT_EQ(input->GetAxes()[0].altNegativeButton, StringToKey("joystick 2 button 1"));
    EXPECT_EQ(time->GetTimeScale(), 1.5f);
    EXPECT_EQ(time->GetFixedDeltaTime(), 0.0125f);
    EXPECT_EQ(build->GetLevelPathName(2), "level2");  // the loader ran the after-load step
    EXPECT_EQ(build->GetSceneIndex("final"), 2);
    EXPECT_EQ(build->m_Version, "5.3.5z7");
    ASSERT_EQ(quality->GetQualitySettingsCount(), 2);
    EXPECT_EQ(quality->m_QualitySettings[1].particleRaycastBudget, 2048);
    SerializedFile* file = GetPersistentManager().GetSerializedFile(path.c_str());
    ASSERT_NE(file, nullptr);
    // Ties the byte order to the file's name, so the second pass is known to have gone through
    // swapped reading and not merely to have given the same values.
    EXPECT_EQ(file->IsSwapped(), std::string(name) == "globalgamemanagers-be");
    // Without its first letter the word matches both "Error" and "error".
    EXPECT_FALSE(log.Contains("rror")) << log.All();
  }
}

TEST_F(GlobalGameManagersFile, OlderLayoutsLoadThroughTheirStoredTrees) {
  const std::string path = PathOf("globalgamemanagers-old");
  LogCapture log;
  auto* time = Load<TimeManager>(path, 8);
  auto* input = Load<InputManager>(path, 2);
  ASSERT_TRUE(time && input) << log.All();
  EXPECT_EQ(time->GetTimeScale(), 1.5f);
  EXPECT_EQ(time->GetFixedDeltaTime(), 0.0125f);
  // A field absent from the stored tree must keep the default the manager was constructed with.
  EXPECT_EQ(time->GetMaximumDeltaTime(), TimeManager::kDefaultMaximumTimestep);  // not stored
  ASSERT_EQ(input->GetAxes().size(), 5u);
  EXPECT_EQ(input->GetAxes()[0].GetName(), "Throttle");
  // The key is compared with the character's own code, so 'w' is 119 here.
  EXPECT_EQ(input->GetAxes()[0].positiveButton, 'w');
  EXPECT_EQ(input->GetAxes()[1].joyNum, 2);
  EXPECT_EQ(input->GetAxes()[4].GetName(), "Cancel");
  SerializedFile* file = GetPersistentManager().GetSerializedFile(path.c_str());
  ASSERT_NE(file, nullptr);
  // Goes over every type in the file, so one type with another state fails, and the message gives
  // its ID.
  for (const auto& [typeID, type] : file->GetTypes()) EXPECT_EQ(type.layoutState, 1) << "type " << typeID;
}

TEST_F(GlobalGameManagersFile, TheDataBuildersFileHoldsTheSameManagers) {
  // Unlike the files of the set-up, this one is a product of the build and must exist before the
  // test runs.
  const std::string built = std::string(build_paths::kTestDataDir) + "/globalgamemanagers";
  // Keyed by local ID, so the two files may place their objects in a different order and still
  // compare equal.
  const auto expected = files_test::ObjectDataByLocalID(PathOf("globalgamemanagers"));
  const auto actual = files_test::ObjectDataByLocalID(built);
  // Fixes the count first: with an empty map the loop below would compare nothing and pass.
  ASSERT_EQ(expected.size(), 7u);
  // Beside them the builder writes the delayed calls (local ID 9), which its description leaves out.
  ASSERT_EQ(expected.count(9), 0u);
  EXPECT_EQ(actual.count(9), 1u);
  // Seven shared objects and the one under ID 9 make eight, so any further object in the built
  // file fails here.
  ASSERT_EQ(actual.size(), expected.size() + 1) << "run the build: it writes " << built;
  for (const auto& [localID, bytes] : expected) {
    auto found = actual.find(localID);
    ASSERT_NE(found, actual.end()) << localID;
    EXPECT_EQ(found->second, bytes) << "local ID " << localID;
  }
}

}  // namespace
