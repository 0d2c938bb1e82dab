// The manager table's class lookup and the first loading step over the data builder's global managers
// file, read through the persistent manager.
#include <gtest/gtest.h>

#include "Files/FilesTestSupport.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/ManagerTable.h"
#include "Runtime/Player/PlayerSettings.h"
#include "BuildPaths.h"

namespace {

class ManagerTableTest : public files_test::PersistentManagerTest {
 protected:
  void SetUp() override {
    PersistentManagerTest::SetUp();
    InitializeManagerContext();
  }
  void TearDown() override {
    ClearManagerContext();
    PersistentManagerTest::TearDown();
  }
};

TEST_F(ManagerTableTest, SlotsOfClassesThisBuildCannotProduceHaveNoClassID) {
  EXPECT_EQ(ManagerClassID(7), kClassIDTimeManager);
  EXPECT_EQ(ManagerClassID(10), kClassIDBuildSettings);
  EXPECT_EQ(ManagerClassID(2), kClassIDTagManager);
  // Graphics settings and the start-up method list belong to subsystems not built yet.
  EXPECT_EQ(ManagerClassID(6), -1);
  EXPECT_EQ(ManagerClassID(19), -1);
  for (int slot = 0; slot < kManagerSlotCount; ++slot) {
    const int classID = ManagerClassID(slot);
    if (classID != -1) {
      EXPECT_STREQ(ClassIDToName(classID), kManagerNameTable[slot]) << slot;
    }
  }
}

TEST_F(ManagerTableTest, TheFirstStepLoadsThePhaseOneManagersOnly) {
  const std::string path = std::string(build_paths::kTestDataDir) + "/globalgamemanagers";
  const EngineString error = LoadGameManagersNoGraphics(path.c_str());
  EXPECT_TRUE(error.empty()) << error.c_str();
  for (int slot : {0, 1, 10, 11}) {
    ASSERT_NE(ManagerPtrByIndex(slot), nullptr) << slot;
    EXPECT_EQ(ManagerPtrByIndex(slot)->GetClassID(), ManagerClassID(slot)) << slot;
  }
  // The time manager is in the file but belongs to the second step.
  EXPECT_EQ(ManagerPtrByIndex(7), nullptr);
  EXPECT_EQ(GetBuildSettingsPtr(), ManagerPtrByIndex(10));
}

TEST_F(ManagerTableTest, AFileOfOtherClassesStopsAtTheFirstMismatchKeepingEarlierSlots) {
  // main.assets holds a game object at local ID 1 and a preload table at 2.
  const std::string path = std::string(build_paths::kTestDataDir) + "/main.assets";
  const EngineString error = LoadGameManagersNoGraphics(path.c_str());
  EXPECT_EQ(std::string(error.c_str()),
            "Failed to load PlayerSettings (internal index #0).\r\nMost likely data file is corrupted, or built with "
            "mismatching\r\neditor and platform support versions.");
  // The mistyped object stays in its slot, where the typed getter refuses it; nothing after it was read.
  ASSERT_NE(ManagerPtrByIndex(0), nullptr);
  EXPECT_EQ(ManagerPtrByIndex(0)->GetClassID(), kClassIDGameObject);
  EXPECT_EQ(GetPlayerSettingsPtr(), nullptr);
  EXPECT_EQ(ManagerPtrByIndex(1), nullptr);
}

}  // namespace
