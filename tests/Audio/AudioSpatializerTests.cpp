// A source asking for a spatializer gets an instance of the plug-in the audio settings name on its dry
// group: a test plug-in that doubles its block doubles the source in the capture, read back with
// Python's wave module; a name no plug-in offers only warns, and switching the flag off releases it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Audio/SoundTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioEffectPlugin.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace sound_manager_test {
namespace {

// Each test here hands the audio manager a stub plug-in made of static callbacks, plays a
// one-second tone through an AudioSource, and steps a fake clock so that mixing advances in known
// amounts. The callbacks leave their traces in static fields, which the fixture resets before each
// test because they outlive it. Results are read in two ways: live, from the plug-in's record and
// the kit channel, and afterwards from the captured WAVE file, whose peaks a Python script prints.
// The capture is read after the audio system is closed, so live checks have to come first.
struct DoublingSpatializer {
  static inline int releases = 0;
  static inline void* data = nullptr;
  static int Create(AudioEffectState* state) {
    data = state->spatializerData;
    // The attenuation callback is installed while the instance is being created, so it is in place
    // before the source first asks for its attenuation.
    static_cast<AudioSpatializerData*>(data)->distanceAttenuation = &Attenuation;
    return 0;
  }
  // Half, whatever the distance, unless told to refuse.
  static inline bool refuse = false;
  static int Attenuation(AudioEffectState*, float* gain, float, float) {
    *gain = 0.5f;
    // The gain is already written when a refusal is returned, so a caller has to go by the result:
    // with refuse set, the 0.5 must not be used.
    return refuse ? 1 : 0;
  }
  static int Release(AudioEffectState*) {
    ++releases;
    return 0;
  }
  static int Process(AudioEffectState*, float* in, float* out, unsigned length, int, int channels) {
    // Samples are interleaved and length counts frames, so a block holds length * channels values:
    // 512 frames of stereo are 1024 floats.
    for (size_t s = 0; s < length * static_cast<size_t>(channels); ++s) out[s] = 2.0f * in[s];
    return 0;
  }
};

// Value-initialising the definition leaves every field not set here zero or null. The name is what
// a test puts in m_SpatializerPlugin to choose this plug-in, so the two texts must match.
AudioEffectDefinition gDoubler = [] {
  AudioEffectDefinition definition{};
  definition.structSize = sizeof(AudioEffectDefinition);
  definition.flags = kAudioEffectFlagSpatializer;
  std::strcpy(definition.name, "Test Doubler");
  definition.create = &DoublingSpatializer::Create;
  definition.release = &DoublingSpatializer::Release;
  definition.process = &DoublingSpatializer::Process;
  return definition;
}();
AudioEffectDefinition* gSpatializers[] = {&gDoubler};

class SpatializerTest : public SoundManagerTest {
 protected:
  void SetUp() override {
    SoundManagerTest::SetUp();
    DoublingSpatializer::releases = 0;
    DoublingSpatializer::data = nullptr;
    DoublingSpatializer::refuse = false;
    // The first function answers how many lists there are, the second hands out a list and returns
    // its length. This has to be in place before a test switches spatializing on.
    SetNativeAudioEffectSource({[]() -> size_t { return 1; }, [](size_t, AudioEffectDefinition*** list) {
                                  *list = gSpatializers;
                                  return 1;
                                }});
    // One second of mono tone at a peak of 0.3, low enough that the doubled signal, 0.6, stays
    // below full scale and is not clipped.
    ASSERT_TRUE(audiokit_test::WriteTone(m_Quiet, 48000, 1, 48000, "2", 440.0, 0.3));
    m_Clip = static_cast<AudioClip*>(ProduceObject(kClassIDAudioClip, 0, kMemBaseObject, CreationMode::Register));
    m_Clip->m_Resource.m_Source = m_Quiet.c_str();
    m_Clip->m_Resource.m_Size = std::filesystem::file_size(m_Quiet);
    m_Clip->m_Frequency = 48000;
    m_Clip->m_Channels = 1;
    m_Clip->m_Length = 1.0f;
    m_Object = CreateGameObject("source");
    m_Object->Activate();
    m_Source = static_cast<AudioSource*>(AddComponent(*m_Object, kClassIDAudioSource, nullptr, nullptr));
    m_Source->SetPlayOnAwake(false);
    m_Source->SetClip(m_Clip);
  }
  void TearDown() override {
    // The source goes before the clip it plays, and the plug-in list is released before the
    // functions that supplied it are taken away.
    DestroyObjectImmediate(m_Object, true);
    m_Clip->ReleaseSound();
    DestroySingleObject(m_Clip);
    ReleaseEffectPluginList();
    SetNativeAudioEffectSource({});
    m_Manager.m_SpatializerPlugin.clear();
    SoundManagerTest::TearDown();
  }
  void UpdateAt(double t) {
    gClock = t;
    m_Manager.Update();
  }

  // Returns the peak between two frames of the capture, or -1 when no peak could be read, a value
  // no expected level can match. It closes the audio system first, so nothing can be played or
  // asked of a kit channel afterwards. The script's first number is read but not used.
  double CapturePeak(long from, long to) {
    m_Manager.CloseAudioSystem();
    const std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir +
                             "/Audio/capture_windows.py '" + m_Folder.File("capture.wav") + "' " +
                             std::to_string(from) + " " + std::to_string(to);
    std::FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) return -1.0;
    double first = 0.0, peak = -1.0;
    const int read = std::fscanf(pipe, "%lf %lf", &first, &peak);
    if (pclose(pipe) != 0 || read != 2) ADD_FAILURE() << line;
    return peak;
  }

  // m_Folder belongs to the base class, so it is already constructed when this initialiser runs.
  std::string m_Quiet = m_Folder.File("quiet.wav");
  AudioClip* m_Clip = nullptr;
  GameObject* m_Object = nullptr;
  AudioSource* m_Source = nullptr;
};

TEST_F(SpatializerTest, TheChosenSpatializerProcessesTheSourcesBlock) {
  m_Manager.m_SpatializerPlugin = "Test Doubler";
  m_Source->SetSpatialize(true);
  m_Source->Play(0.0);
  ASSERT_NE(m_Source->GetSpatializerDSP(), nullptr);
  // The plug-in's record starts with the listener's and the source's matrices, identity at first.
  ASSERT_EQ(m_Source->GetSpatializerData(), DoublingSpatializer::data);
  const auto& record = *static_cast<const AudioSpatializerData*>(m_Source->GetSpatializerData());
  // In a 4x4 matrix stored as 16 floats, the indices divisible by 5 (0, 5, 10, 15) are the
  // diagonal.
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(record.listenerMatrix[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    EXPECT_FLOAT_EQ(record.sourceMatrix[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
  }
  // Five updates, at 0.1 to 0.5 s. The bound lies half a step past the last one, so rounding in
  // the repeated addition cannot add or drop an update.
  for (double t = 0.1; t < 0.55; t += 0.1) UpdateAt(t);
  bool active = false;
  m_Source->GetSpatializerDSP()->getActive(&active);
  EXPECT_TRUE(active);
  m_Source->Stop(true);
  // The same source without its spatializer plays at its own level.
  m_Source->SetSpatialize(false);
  EXPECT_EQ(DoublingSpatializer::releases, 1);
  m_Source->Play(0.0);
  for (double t = 0.6; t < 1.05; t += 0.1) UpdateAt(t);
  m_Manager.CloseAudioSystem();
  // At 48000 frames a second the windows are 0.2 to 0.4 s, inside the spatialized play, and 0.7 to
  // 0.9 s, inside the plain one. Both keep clear of the switch at about 0.5 s.
  const std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir +
                           "/Audio/capture_windows.py '" + m_Folder.File("capture.wav") + "' 9600 19200 33600 43200";
  std::FILE* pipe = popen(line.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  double first = 0.0, doubled = 0.0, plain = 0.0;
  const int read = std::fscanf(pipe, "%lf %lf %lf", &first, &doubled, &plain);
  ASSERT_EQ(pclose(pipe), 0);
  ASSERT_EQ(read, 3) << line;
  // 0.3 doubled. The callback's half plays no part at this source's settings, or the peak would be
  // 0.3 again.
  EXPECT_NEAR(doubled, 0.6, 2e-4);
  EXPECT_NEAR(plain, 0.3, 2e-4);
}

TEST_F(SpatializerTest, SwitchingSpatializeOffReleasesItAndAMissingOneWarns) {
  m_Manager.m_SpatializerPlugin = "Test Doubler";
  m_Source->SetSpatialize(true);
  m_Source->Play(0.0);
  ASSERT_NE(m_Source->GetSpatializerDSP(), nullptr);
  // The source is still playing, so this checks that the flag takes effect at once and not at the
  // next Play.
  m_Source->SetSpatialize(false);
  EXPECT_EQ(m_Source->GetSpatializerDSP(), nullptr);
  EXPECT_EQ(m_Source->GetSpatializerData(), nullptr);
  EXPECT_EQ(DoublingSpatializer::releases, 1);

  ReportRecorder reports;
  m_Manager.m_SpatializerPlugin = "Elsewhere";
  m_Source->SetSpatialize(true);
  EXPECT_EQ(m_Source->GetSpatializerDSP(), nullptr);
  EXPECT_EQ(reports.Count("Audio source failed to initialize audio spatializer. An audio spatializer is specified in "
                          "the audio project settings, but the associated plugin was not found or initialized "
                          "properly. Please make sure that the selected spatializer is compatible with the target."),
            1);
}

// A 3D source with a spatializer: the kit hears it fully 3D with no rolloff of its own, the plug-in's
// record gets both matrices and the source's values, and the plug-in's attenuation (half) sets the
// volume, so the doubled source sounds at its own level at a distance that would have made it quieter.
TEST_F(SpatializerTest, TheSpatializerHearsTheSourceThroughItsRecord) {
  GameObject* listenerObject = CreateGameObject("listener");
  listenerObject->GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, 1.0f));
  listenerObject->Activate();
  AddComponent(*listenerObject, kClassIDAudioListener, nullptr, nullptr);
  // Seen from the listener at (0, 0, 1) the source lies at (3, 0, 3), a distance of sqrt(18),
  // about 4.24.
  m_Object->GetTransform()->SetPosition(Vector3f(3.0f, 0.0f, 4.0f));
  m_Source->SetSpatialBlend(1.0f);
  m_Manager.m_SpatializerPlugin = "Test Doubler";
  m_Source->SetSpatialize(true);
  m_Source->Play(0.0);
  for (double t = 0.1; t < 0.55; t += 0.1) UpdateAt(t);
  ASSERT_NE(m_Source->GetSpatializerData(), nullptr);
  const auto& record = *static_cast<const AudioSpatializerData*>(m_Source->GetSpatializerData());
  // Elements 12 to 14 hold the translation. The source's matrix carries its world position, while
  // the listener's is the inverse, world to listener, so a listener at z = 1 gives -1.
  EXPECT_FLOAT_EQ(record.sourceMatrix[12], 3.0f);
  EXPECT_FLOAT_EQ(record.sourceMatrix[14], 4.0f);
  EXPECT_FLOAT_EQ(record.listenerMatrix[14], -1.0f);
  EXPECT_FLOAT_EQ(record.spatialBlend, 1.0f);
  EXPECT_FLOAT_EQ(record.stereoPan, 0.0f);
  EXPECT_FLOAT_EQ(record.reverbZoneMix, 1.0f);
  const audiokit::Channel* channel = m_Source->GetMainChannel()->GetFMODChannel();
  ASSERT_NE(channel, nullptr);
  EXPECT_FLOAT_EQ(channel->m_PanLevel, 1.0f);
  EXPECT_FLOAT_EQ(channel->m_Spread, 180.0f);
  EXPECT_FLOAT_EQ(channel->m_Pan, 0.0f);
  // The kit's own rolloff must stay at 1, otherwise the distance would be applied on top of the
  // plug-in's attenuation.
  EXPECT_FLOAT_EQ(m_Source->GetMixerAttenuation(), 1.0f);
  EXPECT_FLOAT_EQ(m_Source->Calculate3DAttenuation(), 0.5f);
  // A refusing plug-in leaves the engine's own rolloff: 1 / distance for the inverse mode.
  DoublingSpatializer::refuse = true;
  EXPECT_NEAR(m_Source->Calculate3DAttenuation(), 1.0f / std::sqrt(18.0f), 1e-5f);
  DoublingSpatializer::refuse = false;
  // 0.3 doubled by the plug-in and halved by its attenuation is 0.3. With the engine's rolloff of
  // about 0.236 the peak would be near 0.14.
  EXPECT_NEAR(CapturePeak(9600, 24000), 0.3, 2e-4);
  DestroyObjectImmediate(listenerObject, true);
}

// With one voice, a spatialized source of the lowest priority plays virtually beside a more important
// one, and its spatializer stops running until the voice comes back.
TEST_F(SpatializerTest, ASpatializerRestsWhileItsSourcePlaysOnlyVirtually) {
  m_Manager.m_RealVoiceCount = 1;
  // The voice count is changed before this reload so that the new audio system is built with it;
  // nothing may be playing yet.
  m_Manager.AfterLoad(0);
  ASSERT_NE(m_Manager.GetKitSystem(), nullptr);
  GameObject* otherObject = CreateGameObject("other");
  otherObject->Activate();
  auto* other = static_cast<AudioSource*>(AddComponent(*otherObject, kClassIDAudioSource, nullptr, nullptr));
  other->SetPlayOnAwake(false);
  other->SetClip(m_Clip);
  other->SetPriority(0);
  // 0 is the most important priority and 256 the least, so the single voice goes to the other
  // source.
  m_Source->SetPriority(256);
  m_Manager.m_SpatializerPlugin = "Test Doubler";
  m_Source->SetSpatialize(true);
  other->Play(0.0);
  m_Source->Play(0.0);
  for (double t = 0.05; t < 0.2; t += 0.05) UpdateAt(t);
  ASSERT_NE(m_Source->GetSpatializerDSP(), nullptr);
  bool isVirtual = false;
  m_Source->GetMainChannel()->GetFMODChannel()->isVirtual(&isVirtual);
  ASSERT_TRUE(isVirtual);
  // Each flag starts at the opposite of what is expected, so a query that wrote nothing would fail
  // the check. The later checks reuse the flags, which by then hold the opposite of the new
  // expectation.
  bool active = true;
  m_Source->GetSpatializerDSP()->getActive(&active);
  EXPECT_FALSE(active);
  other->Stop(true);
  // The freed voice is handed over during updates, so a few must run before the source is real
  // again and its spatializer active.
  for (double t = 0.2; t < 0.35; t += 0.05) UpdateAt(t);
  m_Source->GetMainChannel()->GetFMODChannel()->isVirtual(&isVirtual);
  ASSERT_FALSE(isVirtual);
  m_Source->GetSpatializerDSP()->getActive(&active);
  EXPECT_TRUE(active);
  // This source uses the shared clip too, so it must be gone before TearDown releases that clip.
  DestroyObjectImmediate(otherObject, true);
}

}  // namespace
}  // namespace sound_manager_test
