// The manager table's class lookup and the first loading step over the data builder's global managers
// file, read through the persistent manager.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Files/SerializedFiles/SerializedFileWriter.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/ManagerTable.h"
#include "Runtime/Settings/PlayerPrefs.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/PreloadData.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

class ManagerTableTest : public files_test::PersistentManagerTest {
 protected:
  // The manager context is shared by the whole program, so each test opens its own inside the base
  // fixture's set-up and clears it before the base's tear-down, in reverse order.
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
  EXPECT_EQ(ManagerClassID(6), kClassIDGraphicsSettings);
  EXPECT_EQ(ManagerClassID(19), kClassIDRuntimeInitializeOnLoadManager);
  for (int slot = 0; slot < kManagerSlotCount; ++slot) {
    const int classID = ManagerClassID(slot);
    // A slot without a class ID is skipped. For the others the class's registered name must equal
    // the entry at the same index of the name table, which keeps the two tables in step.
    if (classID != -1) {
      EXPECT_STREQ(ClassIDToName(classID), kManagerNameTable[slot]) << slot;
    }
  }
}

TEST_F(ManagerTableTest, TheFirstStepLoadsThePhaseOneManagersOnly) {
  const std::string path = std::string(build_paths::kTestDataDir) + "/globalgamemanagers";
  // The loading steps report failure as text, so an empty string means success.
  const EngineString error = LoadGameManagersNoGraphics(path.c_str());
  EXPECT_TRUE(error.empty()) << error.c_str();
  // Comparing class IDs, and not only pointers, shows that each object landed in the slot meant
  // for its class.
  for (int slot : {0, 1, 10, 11, 19}) {
    ASSERT_NE(ManagerPtrByIndex(slot), nullptr) << slot;
    EXPECT_EQ(ManagerPtrByIndex(slot)->GetClassID(), ManagerClassID(slot)) << slot;
  }
  // The time manager is in the file but belongs to the second step.
  EXPECT_EQ(ManagerPtrByIndex(7), nullptr);
  // The typed getter must hand out the very object in the slot, not another one of the class.
  EXPECT_EQ(GetBuildSettingsPtr(), ManagerPtrByIndex(10));
}

TEST_F(ManagerTableTest, AFileOfOtherClassesStopsAtTheFirstMismatchKeepingEarlierSlots) {
  // main.assets holds a game object at local ID 1 and a preload table at 2.
  const std::string path = std::string(build_paths::kTestDataDir) + "/main.assets";
  // A manager is stored at its slot number plus one, so slot 0, the player settings, is looked up
  // at local ID 1, where this file has its game object.
  const EngineString error = LoadGameManagersNoGraphics(path.c_str());
  EXPECT_EQ(std::string(error.c_str()),
            "Failed to load PlayerSettings (internal index #0).\r\nMost likely data file is corrupted, or built with "
            "mismatching\r\neditor and platform support versions.");
  // The mistyped object stays in its slot, where the typed getter refuses it; nothing after it was read.
  ASSERT_NE(ManagerPtrByIndex(0), nullptr);
  EXPECT_EQ(ManagerPtrByIndex(0)->GetClassID(), kClassIDGameObject);
  EXPECT_EQ(GetPlayerSettingsPtr(), nullptr);
  // Slot 1 would have been read from local ID 2; the step returned before that.
  EXPECT_EQ(ManagerPtrByIndex(1), nullptr);
}

// Writes "globalgamemanagers" with the engine's writer: a time manager, quality and player settings (their
// stored values set by fill), and a build settings, input manager and empty preload table beside them, so
// that both loading steps run as at start-up.
class StoredSettingsTest : public ManagerTableTest {
 protected:
  // The run-on-load list (slot 19) is written unless withRunOnLoad is false.
  void WriteManagers(const std::function<void(TimeManager&, QualitySettings&, PlayerSettings&)>& fill,
                     bool withRunOnLoad = true) {
    // A stored quality preference would pick the level instead of the file.
    PlayerPrefs::DeleteAll();
    PersistentManager& manager = GetPersistentManager();
    std::vector<std::pair<Object*, int64_t>> managers;
    // The position in this list matters, not only the content: the casts below expect player
    // settings at index 0, time at 2 and quality at 4. Slots 6 and 19, which a test can leave out,
    // stand last so that their absence does not shift the others.
    for (int slot : {0, 1, 7, 10, 11, 6, 19}) {
      if (slot == 6 && !withGraphicsSettings) continue;
      if (slot == 19 && !withRunOnLoad) continue;
      Object* object = ProduceObject(ManagerClassID(slot), 0, kMemBaseObject, CreationMode::Register);
      // Reset gives the new object its default values, so whatever fill leaves alone is still
      // valid in the file.
      object->Reset();
      // The local ID follows the loader's rule of slot plus one; the time manager in slot 7 is
      // written at 8.
      managers.emplace_back(object, slot + 1);
    }
    // The casts are unchecked and rely on the order of the slot list above.
    fill(*static_cast<TimeManager*>(managers[2].first), *static_cast<QualitySettings*>(managers[4].first),
         *static_cast<PlayerSettings*>(managers[0].first));
    Object* preload = ProduceObject(kClassIDPreloadData, 0, kMemBaseObject, CreationMode::Register);
    const auto write = [&](const std::string& path, const std::vector<std::pair<Object*, int64_t>>& objects) {
      SerializedFileWriter writer;
      for (const auto& [object, localID] : objects) {
        // Ties the object to its path and local ID; the same ID goes to the writer, so the two
        // agree on where the object lives.
        manager.MakeObjectPersistent(object->GetInstanceID(), path.c_str(), localID);
        writer.AddObject(*object, localID);
      }
      ASSERT_TRUE(manager.WriteFile(path.c_str(), writer)) << path;
      // After the write, the IDs are forgotten and the objects destroyed, so that loading has to
      // build new ones from the file. If the old ones were still found, the tests would see the
      // values in memory and not the stored ones.
      manager.ForgetInstanceIDsOfFile(path.c_str());
      for (const auto& entry : objects) DestroySingleObject(entry.first);
    };
    // A file the persistent manager has open is not written again: each case has files of its own.
    ++m_Written;
    // Both paths are built from the counter just raised, so the pair belongs together:
    // "globalgamemanagers1" and "globalgamemanagers1.assets" for the first case.
    write(ManagersPath(), managers);
    write(ManagersPath() + ".assets", {{preload, 1}});
  }
  // Both loading steps over the files written last.
  void LoadManagers() {
    // The order is fixed: the first step fills the slots it owns, and the second adds the rest,
    // the time manager among them. A failed ASSERT leaves only this function, so callers still
    // check their pointers.
    const EngineString first = LoadGameManagersNoGraphics(ManagersPath().c_str());
    ASSERT_TRUE(first.empty()) << first.c_str();
    const EngineString second =
        LoadGameManagersGraphics(ManagersPath().c_str(), (ManagersPath() + ".assets").c_str(), ~0u);
    ASSERT_TRUE(second.empty()) << second.c_str();
  }
  // The name depends on the counter, so it names the written files only after WriteManagers has
  // run.
  std::string ManagersPath() const { return PathOf("globalgamemanagers") + std::to_string(m_Written); }
  int m_Written = 0;
  bool withGraphicsSettings = true;
};

TEST_F(StoredSettingsTest, AFileWithoutGraphicsSettingsStopsTheFirstStepAtItsSlot) {
  // This has to be set before WriteManagers, which reads it while it builds the list.
  withGraphicsSettings = false;
  WriteManagers([](TimeManager&, QualitySettings&, PlayerSettings&) {});
  const EngineString error = LoadGameManagersNoGraphics(ManagersPath().c_str());
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix; the rest of the message is left open.
  EXPECT_EQ(std::string(error.c_str()).rfind("Failed to load GraphicsSettings (internal index #6).", 0), 0u)
      << error.c_str();
  // The slots before it were loaded; the quality settings after it were not.
  EXPECT_NE(GetBuildSettingsPtr(), nullptr);
  // The step does not go by slot number: slot 10 is read before slot 6, and slot 11 after it.
  EXPECT_EQ(ManagerPtrByIndex(11), nullptr);
}

TEST_F(StoredSettingsTest, AMissingRunOnLoadListStopsTheFirstStep) {
  // The last argument leaves out slot 19.
  WriteManagers([](TimeManager&, QualitySettings&, PlayerSettings&) {}, false);
  const EngineString error = LoadGameManagersNoGraphics(ManagersPath().c_str());
  EXPECT_EQ(std::string(error.c_str()),
            "Failed to load RuntimeInitializeOnLoadManager (internal index #19).\r\nMost likely data file is corrupted, "
            "or built with mismatching\r\neditor and platform support versions.");
  // The managers before it were read.
  EXPECT_NE(GetPlayerSettingsPtr(), nullptr);
  EXPECT_NE(GetBuildSettingsPtr(), nullptr);
}

TEST_F(StoredSettingsTest, StoredTimeStepsAreRepairedBeforeTheTimeManagerActsOnThem) {
  struct Case {
    float fixedStep, maximumStep;
    float expectedFixed, expectedMaximum;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The fixed step is brought into 0.0001 to 10, and the maximum step is then raised to at least
  // the fixed one. So 20 and 0.5 become 10 and 10, and 0.02 and 0.01 become 0.02 and 0.02. NaN
  // counts as too small in both places; it needs rows of its own because every ordered comparison
  // with it is false.
  const Case cases[] = {
      {20.0f, 0.5f, 10.0f, 10.0f},      {0.0f, 0.3f, 0.0001f, 0.3f}, {-0.5f, 0.3f, 0.0001f, 0.3f},
      {nan, 0.3f, 0.0001f, 0.3f},       {0.02f, 0.01f, 0.02f, 0.02f}, {0.02f, nan, 0.02f, 0.02f},
  };
  for (const Case& c : cases) {
    WriteManagers([&](TimeManager& time, QualitySettings&, PlayerSettings&) {
      time.SetFixedDeltaTime(c.fixedStep);
      time.SetMaximumDeltaTime(c.maximumStep);
    });
    LoadManagers();
    // This is the object read from the file; the one that fill changed was destroyed after the
    // write.
    const TimeManager* time = GetTimeManagerPtr();
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetFixedDeltaTime(), c.expectedFixed) << c.fixedStep << " " << c.maximumStep;
    EXPECT_EQ(time->GetMaximumDeltaTime(), c.expectedMaximum) << c.fixedStep << " " << c.maximumStep;
    // The after-load step saw the repaired step.
    EXPECT_EQ(time->GetFixedTime().invDeltaTime, 1.0f / c.expectedFixed) << c.fixedStep;
    // Clears the slots and destroys the loaded objects, so the next case starts with no managers
    // and cannot pass on leftovers.
    ClearManagerContext();
    files_test::DestroyFileObjects();
  }
}

TEST_F(StoredSettingsTest, StoredQualityAndPlayerSettingsAreRepairedOnLoad) {
  struct Case {
    int32_t current;
    bool emptyList;
    int32_t antiAliasing, shadows;
    int32_t renderingPath;
    int32_t expectedCurrent, expectedCount, expectedAntiAliasing, expectedShadows, expectedRenderingPath;
  };
  // In the first row everything is too large: level 12 falls to 5, the last of six, anti-aliasing
  // 3 to 2, shadows 9 to 2 and the rendering path 7 to 3. In the second, the negative values rise
  // to 0 while anti-aliasing 8 is valid and stays.
  const Case cases[] = {
      {12, false, 3, 9, 7, 5, 6, 2, 2, 3},
      {-1, false, 8, -4, -1, 0, 6, 8, 0, 0},
      // An empty list becomes one Good level before the after-load step picks a level from it.
      {4, true, 0, 0, 2, 0, 1, 0, 2, 2},
  };
  for (const Case& c : cases) {
    WriteManagers([&](TimeManager&, QualitySettings& quality, PlayerSettings& player) {
      if (c.emptyList) {
        quality.m_QualitySettings.clear();
      } else {
        // Every level gets the bad values, as the repair must reach all of them and not just the
        // selected one.
        for (QualitySetting& level : quality.m_QualitySettings) {
          level.antiAliasing = c.antiAliasing;
          level.shadows = c.shadows;
        }
      }
      // The fields are written directly, so the out-of-range numbers get into the file as they
      // are.
      quality.m_CurrentQuality = c.current;
      player.m_RenderingPath = c.renderingPath;
    });
    LoadManagers();
    const QualitySettings* quality = GetQualitySettingsPtr();
    const PlayerSettings* player = GetPlayerSettingsPtr();
    // Also stops the test when LoadManagers failed, before anything is dereferenced.
    ASSERT_TRUE(quality != nullptr && player != nullptr);
    EXPECT_EQ(quality->GetCurrentIndex(), c.expectedCurrent) << c.current;
    ASSERT_EQ(quality->GetQualitySettingsCount(), c.expectedCount) << c.current;
    if (c.emptyList) {
      EXPECT_EQ(quality->m_QualitySettings[0].name, "Good");
    }
    for (const QualitySetting& level : quality->m_QualitySettings) {
      // For an empty list the comparison is with default level 3, and the row's own columns for
      // anti-aliasing and shadows go unused.
      EXPECT_EQ(level.antiAliasing, c.emptyList ? QualitySettings::DefaultLevel(3).antiAliasing : c.expectedAntiAliasing)
          << c.current;
      EXPECT_EQ(level.shadows, c.emptyList ? QualitySettings::DefaultLevel(3).shadows : c.expectedShadows) << c.current;
    }
    EXPECT_EQ(player->m_RenderingPath, c.expectedRenderingPath) << c.renderingPath;
    ClearManagerContext();
    files_test::DestroyFileObjects();
  }
}

// No file is read here: objects are put into the slots by hand, which reaches the getters' class
// check directly.
TEST(TypedManagerGetters, AManagerOfAnotherClassInItsSlotIsNullAndReportedOnce) {
  struct Getter {
    const char* name;
    int slot;
    int classID;
    // Lambdas without captures convert to a plain function pointer, and the cast to Object* gives
    // getters of different return types one signature.
    Object* (*get)();
  };
  const Getter getters[] = {
      {"PlayerSettings", 0, kClassIDPlayerSettings, [] { return static_cast<Object*>(GetPlayerSettingsPtr()); }},
      {"InputManager", 1, kClassIDInputManager, [] { return static_cast<Object*>(GetInputManagerPtr()); }},
      {"TagManager", 2, kClassIDTagManager, [] { return static_cast<Object*>(GetTagManager()); }},
      {"TimeManager", 7, kClassIDTimeManager, [] { return static_cast<Object*>(GetTimeManagerPtr()); }},
      {"DelayedCallManager", 8, kClassIDDelayedCallManager, [] { return static_cast<Object*>(GetDelayedCallManager()); }},
      {"BuildSettings", 10, kClassIDBuildSettings, [] { return static_cast<Object*>(GetBuildSettingsPtr()); }},
      {"QualitySettings", 11, kClassIDQualitySettings, [] { return static_cast<Object*>(GetQualitySettingsPtr()); }},
  };
  for (const Getter& getter : getters) {
    // A file damaged at this slot's path ID: another manager's class sits where this one belongs.
    const int otherClass = getter.classID == kClassIDBuildSettings ? kClassIDTimeManager : kClassIDBuildSettings;
    // The build settings serve as the wrong class everywhere but in their own slot, where they
    // would be the right one; there a time manager is used.
    Object* other = ProduceObject(otherClass, 0, kMemBaseObject, CreationMode::Register);
    Object* right = ProduceObject(getter.classID, 0, kMemBaseObject, CreationMode::Register);
    ASSERT_TRUE(other != nullptr && right != nullptr) << getter.name;
    {
      // Each block has a capture of its own, so the entries counted in one are not mixed with the
      // other's.
      LogCapture log;
      SetManagerInContext(getter.slot, other);
      EXPECT_EQ(getter.get(), nullptr) << getter.name;
      // The repeated call must return null again but add no entry, so a getter called every frame
      // does not flood the log.
      EXPECT_EQ(getter.get(), nullptr) << getter.name;
      const std::vector<LogCapture::Entry> entries = log.Entries();
      ASSERT_EQ(entries.size(), 1u) << getter.name << log.All();
      // The message has to name both the class expected in the slot and the class found there.
      EXPECT_NE(entries[0].text.find(getter.name), std::string::npos) << entries[0].text;
      EXPECT_NE(entries[0].text.find(ClassIDToName(otherClass)), std::string::npos) << entries[0].text;
      // Another wrong object stored later is reported again.
      SetManagerInContext(getter.slot, nullptr);
      // Emptying the slot and storing the same object again counts as a new store. The capture
      // still holds the first entry, so one more report makes two.
      SetManagerInContext(getter.slot, other);
      EXPECT_EQ(getter.get(), nullptr) << getter.name;
      EXPECT_EQ(log.Entries().size(), 2u) << getter.name << log.All();
    }
    {
      LogCapture log;
      SetManagerInContext(getter.slot, right);
      EXPECT_EQ(getter.get(), right) << getter.name;
      // An empty slot is an ordinary state, as before loading, so the getter returns null without
      // a report.
      SetManagerInContext(getter.slot, nullptr);
      EXPECT_EQ(getter.get(), nullptr) << getter.name;
      EXPECT_TRUE(log.Entries().empty()) << getter.name << log.All();
    }
    // The slot was emptied above, so no pointer to either object stays in the context, and the
    // next getter starts clean.
    DestroySingleObject(other);
    DestroySingleObject(right);
  }
}

}  // namespace
