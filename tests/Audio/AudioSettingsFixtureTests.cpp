// The audio manager's stored settings as the independent Python writer lays them out, loaded through the
// persistent manager from files with stored trees in both byte orders, and from the layout written before
// "m_VirtualizeEffects" existed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/PPtr.h"

namespace {

// Before each test, the Python writer fills the test's folder with settings files, and the tests
// then reach the managers in them by file name and local ID. In the current layout, ID 1 is the
// ordinary sample, ID 2 has out-of-range settings and ID 3 has an empty plugin name. Two tests
// load the objects and check their fields; the last compares raw object bytes without loading a
// manager.
class AudioSettingsFixture : public files_test::PersistentManagerTest {
 protected:
  void SetUp() override {
    PersistentManagerTest::SetUp();
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir +
                                "/Player/settings_writer.py audio '" + m_Folder + "'";
    // A fatal failure in SetUp keeps the test body from running, so a failed writer is reported
    // here and not as a null manager later.
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // The path and local ID become an instance ID, which PPtr resolves to the object. The result can
  // be null, so callers assert on it before reading fields.
  AudioManager* Load(const std::string& name, int64_t localID) {
    return PPtr<AudioManager>(
               GetPersistentManager().InstanceIDFromPathAndLocalID(PathOf(name.c_str()).c_str(), localID))
        .Get();
  }
};

TEST_F(AudioSettingsFixture, EveryFieldLoadsInBothByteOrdersAndIsClampedBeforeUse) {
  for (const char* name : {"audiomanager-le", "audiomanager-be"}) {
    AudioManager* sample = Load(name, 1);
    ASSERT_NE(sample, nullptr) << name;
    // Exact comparison works for these floats because 0.75, 2.5 and 0.5 have exact binary forms.
    EXPECT_EQ(sample->m_Volume, 0.75f) << name;
    EXPECT_EQ(sample->m_RolloffScale, 2.5f) << name;
    EXPECT_EQ(sample->m_DopplerFactor, 0.5f) << name;
    EXPECT_EQ(sample->m_DefaultSpeakerMode, 5) << name;
    EXPECT_EQ(sample->m_SampleRate, 44100) << name;
    EXPECT_EQ(sample->m_DSPBufferSize, 512) << name;
    EXPECT_EQ(sample->m_VirtualVoiceCount, 100) << name;
    EXPECT_EQ(sample->m_RealVoiceCount, 16) << name;
    EXPECT_EQ(sample->m_SpatializerPlugin, "Spatial") << name;
    EXPECT_TRUE(sample->m_DisableAudio) << name;
    // False differs from the default of true that the old-layout test expects, so this shows the
    // stored flag was read.
    EXPECT_FALSE(sample->m_VirtualizeEffects) << name;
    EXPECT_EQ(sample->GetKitSystem(), nullptr) << name << ": disabled audio starts no kit";

    AudioManager* outOfRange = Load(name, 2);
    ASSERT_NE(outOfRange, nullptr) << name;
    EXPECT_EQ(outOfRange->m_DSPBufferSize, 8192) << name;
    EXPECT_EQ(outOfRange->m_RealVoiceCount, 1) << name;
    EXPECT_EQ(outOfRange->m_DefaultSpeakerMode, 7) << name;
    EXPECT_EQ(outOfRange->m_SampleRate, 0) << name;

    AudioManager* empty = Load(name, 3);
    ASSERT_NE(empty, nullptr) << name;
    EXPECT_TRUE(empty->m_SpatializerPlugin.empty()) << name;
    EXPECT_FALSE(empty->m_VirtualizeEffects) << name << ": the byte after the empty name";
    // Clears this file's objects before the other byte order is loaded; the three pointers above
    // must not be used after it.
    files_test::DestroyFileObjects();
  }
}

TEST_F(AudioSettingsFixture, TheLayoutBeforeVirtualizedEffectsKeepsTheDefault) {
  for (const char* name : {"audiomanager-old-le", "audiomanager-old-be"}) {
    AudioManager* old = Load(name, 1);
    ASSERT_NE(old, nullptr) << name;
    // The old layout has no such field, so the value the object started with must survive the
    // load.
    EXPECT_TRUE(old->m_VirtualizeEffects) << name;
    EXPECT_EQ(old->m_RealVoiceCount, 16) << name;
    EXPECT_EQ(old->m_SpatializerPlugin, "Spatial") << name;
    EXPECT_TRUE(old->m_DisableAudio) << name;
    files_test::DestroyFileObjects();
  }
}

}  // namespace

namespace {

// The data builder's audio file (Content/TestData/audio.desc) holds the very bytes of the Python writer's
// sample and of its empty-name manager.
TEST_F(AudioSettingsFixture, TheDataBuildersManagersHaveTheWritersBytes) {
  const std::string built = std::string(build_paths::kTestDataDir) + "/audio.assets";
  // Raw bytes match only within one byte order, so the little-endian file is the reference.
  const auto expected = files_test::ObjectDataByLocalID(PathOf("audiomanager-le"));
  const auto actual = files_test::ObjectDataByLocalID(built);
  // Exactly two objects: IDs 1 and 3, without the out-of-range manager.
  ASSERT_EQ(actual.size(), 2u) << "run the build: it writes " << built;
  for (int64_t localID : {1, 3}) {
    // Checked first because at() throws on a missing key.
    ASSERT_TRUE(actual.count(localID) && expected.count(localID)) << localID;
    EXPECT_EQ(actual.at(localID), expected.at(localID)) << "local ID " << localID;
  }
}

}  // namespace
