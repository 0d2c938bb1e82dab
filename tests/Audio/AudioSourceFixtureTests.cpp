// Audio sources as files: older layouts from the independent Python writer (tests/Audio/
// audio_source_writer.py) load in both byte orders and convert; the data builder's listener and source
// (Content/TestData/audiosource.desc) have the writer's bytes, and loaded beside a clip of a tone they
// play through m_PlayOnAwake into the kit's capture, read back with Python's wave module and numpy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "AudioKit/AudioKitTestSupport.h"
#include "BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/PPtr.h"
#include "Player/SceneTestSupport.h"
#include "Runtime/Player/SceneManager.h"

namespace {

const bool kNoSDLAudioForFiles = setenv("SDL_AUDIODRIVER", "orvex-absent", 1) == 0;

std::string Writer() {
  return std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir +
         "/Audio/audio_source_writer.py";
}

class AudioSourceFixtureFiles : public files_test::PersistentManagerTest {
 protected:
  void SetUp() override {
    PersistentManagerTest::SetUp();
    ORVEX_REQUIRE_PYTHON_REFERENCE();
  }
  template <class T>
  T* Load(const char* name, int64_t localID) {
    return PPtr<T>(GetPersistentManager().InstanceIDFromPathAndLocalID(PathOf(name).c_str(), localID)).Get();
  }
  // A source loaded alone, then checked as a scene load checks what it read.
  AudioSource* LoadChecked(const char* name) {
    AudioSource* source = Load<AudioSource>(name, 1);
    if (source != nullptr) source->CheckConsistency();
    return source;
  }
};

TEST_F(AudioSourceFixtureFiles, VersionOneBuildsTheLegacyRolloffCurveInBothByteOrders) {
  ASSERT_EQ(std::system((Writer() + " versions '" + m_Folder + "'").c_str()), 0);
  for (const char* name : {"source-v1-le", "source-v1-be"}) {
    SCOPED_TRACE(name);
    AudioSource* source = Load<AudioSource>(name, 1);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->WasLoadedFromLegacyData());
    EXPECT_EQ(source->m_RolloffMode, AudioSource::kRolloffCustom);
    EXPECT_EQ(source->m_Pitch, 1.25f);
    EXPECT_TRUE(source->m_Loop);
    EXPECT_TRUE(source->m_PlayOnAwake);
    ASSERT_NE(source->GetClip(), nullptr);
    EXPECT_EQ(std::string(source->GetClip()->GetName()), "Old2D");
    const AnimationCurve& curve = source->m_RolloffCustomCurve;
    // 0, then 0.1 doubling while below MaxDistance (500): 0.1 .. 409.6 (13 keys), then 500.
    ASSERT_EQ(curve.GetKeyCount(), 15);
    EXPECT_EQ(curve.GetKey(0).time, 0.0f);
    EXPECT_EQ(curve.GetKey(0).value, 1.0f);  // the denominator 0 keeps the volume
    float t = 0.1f;
    for (int i = 1; i <= 13; ++i, t *= 2.0f) EXPECT_FLOAT_EQ(curve.GetKey(i).time, t) << i;
    EXPECT_FLOAT_EQ(curve.GetKey(13).time, 409.6f);
    EXPECT_EQ(curve.GetKey(14).time, 500.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(14).value, 1.0f / 500.0f);
    // The key at 1.6: G = 1 / 1.6.
    EXPECT_FLOAT_EQ(curve.GetKey(5).value, 1.0f / 1.6f);
  }
}

TEST_F(AudioSourceFixtureFiles, VersionTwoRescalesItsCurvesAndOldTwoDimensionalClipsPlayFlat) {
  ASSERT_EQ(std::system((Writer() + " versions '" + m_Folder + "'").c_str()), 0);
  for (const char* name : {"source-v2-le", "source-v2-be"}) {
    SCOPED_TRACE(name);
    AudioSource* source = LoadChecked(name);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->WasLoadedFromLegacyData());
    EXPECT_EQ(source->m_MaxDistance, 50.0f);
    EXPECT_EQ(source->m_Priority, 64);
    ASSERT_EQ(source->m_RolloffCustomCurve.GetKeyCount(), 1);
    EXPECT_FLOAT_EQ(source->m_RolloffCustomCurve.GetKey(0).time, 0.5f);
    EXPECT_FLOAT_EQ(source->m_RolloffCustomCurve.GetKey(0).inSlope, 25.0f);
    EXPECT_FLOAT_EQ(source->m_RolloffCustomCurve.GetKey(0).outSlope, -50.0f);
    EXPECT_FLOAT_EQ(source->m_SpreadCustomCurve.GetKey(0).time, 0.2f);
    // The clip was 2D in old data: the source plays 2D and without reverb.
    ASSERT_EQ(source->m_PanLevelCustomCurve.GetKeyCount(), 1);
    EXPECT_EQ(source->m_PanLevelCustomCurve.GetKey(0).value, 0.0f);
    EXPECT_EQ(source->m_ReverbZoneMixCustomCurve.GetKey(0).value, 0.0f);
  }
}

TEST_F(AudioSourceFixtureFiles, VersionThreeKeepsTheDefaultsOfWhatItLacksAndIsNotRescaled) {
  ASSERT_EQ(std::system((Writer() + " versions '" + m_Folder + "'").c_str()), 0);
  for (const char* name : {"source-v3-le", "source-v3-be"}) {
    SCOPED_TRACE(name);
    AudioSource* source = LoadChecked(name);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->WasLoadedFromLegacyData());
    EXPECT_EQ(source->m_Priority, 7);
    EXPECT_EQ(source->m_MinDistance, 2.0f);
    EXPECT_EQ(source->m_Volume, 0.5f);
    // Not stored: the new source's values.
    EXPECT_FALSE(source->m_Spatialize);
    EXPECT_EQ(source->m_DopplerLevel, 1.0f);
    EXPECT_EQ(source->m_Pan2D, 0.0f);
    EXPECT_FLOAT_EQ(source->m_RolloffCustomCurve.GetKey(0).time, 0.5f);
    EXPECT_FLOAT_EQ(source->m_RolloffCustomCurve.GetKey(0).inSlope, 0.5f);
    EXPECT_FLOAT_EQ(source->m_SpreadCustomCurve.GetKey(0).time, 0.2f);
    EXPECT_EQ(source->m_PanLevelCustomCurve.GetKey(0).value, 0.0f);
    EXPECT_EQ(source->m_ReverbZoneMixCustomCurve.GetKey(0).value, 0.0f);
  }
}

TEST_F(AudioSourceFixtureFiles, TheDataBuildersSourceHasTheWritersBytes) {
  const std::string hexPath = PathOf("built.hex");
  ASSERT_EQ(std::system((Writer() + " built > '" + hexPath + "'").c_str()), 0);
  std::ifstream in(hexPath);
  std::string hex;
  in >> hex;
  std::vector<uint8_t> expected;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    expected.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  ASSERT_FALSE(expected.empty());
  const std::string built = std::string(build_paths::kTestDataDir) + "/audiosource.assets";
  const auto actual = files_test::ObjectDataByLocalID(built);
  ASSERT_TRUE(actual.count(6)) << "run the build: it writes " << built;
  EXPECT_EQ(actual.at(6), expected);
  // The listener stores its behaviour part alone: its game object (local ID 1) and the enabled flag.
  ASSERT_TRUE(actual.count(3));
  const std::vector<uint8_t> listener = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(actual.at(3), listener);
}

// The baked listener and source, copied as a scene's level file into a data folder beside a clip the
// writer makes of a tone: loading the scene wakes both, and the source plays on awake, two units from the
// listener (inverse rolloff from distance 1: half the amplitude), at volume 0.8.
std::string MakeDataFolder() {
  char name[] = "/tmp/orvex_baked_audio_XXXXXX";
  return mkdtemp(name) != nullptr ? std::string(name) : std::string();
}

class BakedSceneTest : public scene_test::SceneTest {
 protected:
  BakedSceneTest() : SceneTest(MakeDataFolder()) {}
  ~BakedSceneTest() override {
    std::error_code ignored;
    if (!m_DataFolder.empty()) std::filesystem::remove_all(m_DataFolder, ignored);
  }
  bool LoadsGlobalManagers() const override { return false; }
  void SetUp() override {
    ASSERT_FALSE(m_DataFolder.empty());
    SceneTest::SetUp();
    audiokit_test::gClock = 0.0;
    audiokit::SetOutputClock(&audiokit_test::TestClock);
    audiokit::SetCaptureOutput(In("capture.wav").c_str());
    // A registered object: the scene tests' tear-down destroys every object.
    m_Manager = static_cast<AudioManager*>(ProduceObject(kClassIDAudioManager, 0, kMemBaseObject, CreationMode::Register));
    ASSERT_NE(m_Manager, nullptr);
    m_Manager->Reset();
    m_Manager->m_SampleRate = 48000;
    SetManagerInContext(kManagerSlotAudioManager, m_Manager);
    m_Manager->AfterLoad(0);
    ASSERT_NE(m_Manager->GetKitSystem(), nullptr);
  }
  void TearDown() override {
    if (m_Manager != nullptr) m_Manager->ReleaseBeforeDestroy();
    SceneTest::TearDown();
    audiokit::SetCaptureOutput(nullptr);
    audiokit::SetOutputClock(nullptr);
  }
  std::string In(const char* name) const { return m_DataFolder + "/" + name; }

  AudioManager* m_Manager = nullptr;
};

TEST_F(BakedSceneTest, TheBakedSourcePlaysOnAwakeAttenuatedByItsDistanceToTheListener) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::string tone = In("tone.wav");
  ASSERT_TRUE(audiokit_test::WriteTone(tone, 48000, 1, 48000, "2", 440.0, 0.5));
  ASSERT_EQ(std::system((Writer() + " clip '" + m_DataFolder + "' '" + tone + "' 48000").c_str()), 0);
  const std::string baked = std::string(build_paths::kTestDataDir) + "/audiosource.assets";
  ASSERT_TRUE(std::filesystem::exists(baked)) << "run the build: it writes " << baked;
  std::filesystem::copy_file(baked, In("audiosource.assets"));

  SceneLoadNames names;
  names.path = "Assets/Scenes/Audio.scene";
  names.levelFileName = "audiosource.assets";
  ASSERT_NE(Scenes().LoadScene(names, kLoadSceneAdditive), nullptr);
  dynamic_array<Object*> sources(kMemTempAlloc), listeners(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDAudioSource, sources, false);
  ASSERT_EQ(sources.size(), 1u);
  auto* source = static_cast<AudioSource*>(sources[0]);
  Object::FindObjectsOfType(kClassIDAudioListener, listeners, false);
  ASSERT_EQ(listeners.size(), 1u);
  EXPECT_EQ(GetFirstAudioListener(), listeners[0]);
  ASSERT_NE(source->GetClip(), nullptr);
  EXPECT_TRUE(source->IsPlaying());
  for (double t = 0.1; t < 0.55; t += 0.1) {
    audiokit_test::gClock = t;
    m_Manager->Update();
  }
  EXPECT_FLOAT_EQ(source->GetMixerAttenuation(), 0.5f);
  m_Manager->CloseAudioSystem();
  const audiokit_test::PeerReading reading = audiokit_test::ReadWithPeer("wav '" + In("capture.wav") + "'");
  EXPECT_EQ(reading.rate, 48000);
  EXPECT_NEAR(reading.peak, 0.5 * 0.8 * 0.5, 1e-3);
  EXPECT_NEAR(reading.frequency, 440.0, 3.0);
  // The tone's first frame is 0; the second sounds.
  EXPECT_EQ(reading.first, 1);
}

}  // namespace
