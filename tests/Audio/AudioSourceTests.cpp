// Audio sources and the listener over the sound manager and the kit's capture output at 48 kHz: play,
// one-shots, stop, scheduled starts and pause, the setters' clamps and refusals, the routing groups, the
// distance model, and the listener's attributes. The capture is read back with Python's wave module and
// numpy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Audio/Mixer/MixerTestSupport.h"
#include "Audio/SoundTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/BuiltInAudioFilter.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace sound_manager_test {
namespace {

constexpr int kRate = 48000;

// The first sounding frame and the peaks of the frame ranges, read by the independent peer.
std::vector<double> ReadCapture(const std::string& path, const std::vector<long>& ranges) {
  std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir +
                     "/Audio/capture_windows.py '" + path + "'";
  for (long value : ranges) line += " " + std::to_string(value);
  std::vector<double> values;
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "no peer: " << line;
    return values;
  }
  char text[1024] = {};
  const bool got = std::fgets(text, sizeof(text), pipe) != nullptr;
  const int status = pclose(pipe);
  if (!got || status != 0) {
    ADD_FAILURE() << "the peer failed: " << line << " -> " << text;
    return values;
  }
  std::istringstream fields(text);
  for (double value; fields >> value;) values.push_back(value);
  if (values.size() != 1 + ranges.size() / 2) ADD_FAILURE() << "unexpected peer line: " << text;
  return values;
}

void ReplaceKeys(AnimationCurve& curve, float value) {
  curve.RemoveKeys(curve.GetKeys().begin(), curve.GetKeys().end());
  curve.AddKey(Keyframe(0.0f, value));
  curve.ClearCache();
}

class AudioSourceTest : public SoundManagerTest {
 protected:
  void SetUp() override {
    SoundManagerTest::SetUp();
    // Two seconds of a 440 Hz sine at half scale, from phase 0 (its first sample is 0).
    ASSERT_TRUE(audiokit_test::WriteTone(m_LongTone, 2 * kRate, 1, kRate, "2", 440.0, 0.5));
    m_Clip.m_Resource.m_Source = m_LongTone.c_str();
    m_Clip.m_Resource.m_Size = std::filesystem::file_size(m_LongTone);
    m_Clip.m_Frequency = kRate;
    m_Clip.m_Channels = 1;
    m_Clip.m_Length = 2.0f;
  }
  void TearDown() override {
    // Last made first: a child made after its parent goes before the parent takes it along.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroyObjectImmediate(*it, true);
    m_Clip.ReleaseSound();
    DestroySingleObject(&m_Clip);
    SoundManagerTest::TearDown();
  }

  GameObject& MakeObject(const char* name, const Vector3f& position) {
    GameObject* object = CreateGameObject(name);
    object->GetTransform()->SetPosition(position);
    object->Activate();
    m_Objects.push_back(object);
    return *object;
  }
  // A source with the clip that does not play on its own.
  AudioSource& MakeSource(const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f)) {
    GameObject& object = MakeObject("source", position);
    auto* source = static_cast<AudioSource*>(AddComponent(object, kClassIDAudioSource, nullptr, nullptr));
    source->SetPlayOnAwake(false);
    source->SetClip(&m_Clip);
    return *source;
  }
  AudioListener& MakeListener(const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f)) {
    GameObject& object = MakeObject("listener", position);
    return *static_cast<AudioListener*>(AddComponent(object, kClassIDAudioListener, nullptr, nullptr));
  }
  // Renders up to the clock time t (seconds).
  void UpdateAt(double t) {
    gClock = t;
    m_Manager.Update();
  }
  std::vector<double> Capture(const std::vector<long>& ranges) {
    m_Manager.CloseAudioSystem();
    return ReadCapture(m_Folder.File("capture.wav"), ranges);
  }
  static int Count(const ReportRecorder& reports, const std::string& message) {
    int count = 0;
    for (const auto& report : reports.Reports()) count += report.message == message ? 1 : 0;
    return count;
  }

  std::string m_LongTone = m_Folder.File("long.wav");
  static AudioClip& MakeClip() {
    return *static_cast<AudioClip*>(ProduceObject(kClassIDAudioClip, 0, kMemBaseObject, CreationMode::Register));
  }

  AudioClip& m_Clip = MakeClip();
  std::vector<GameObject*> m_Objects;
};

// The play is asked for after the update at 0.1 s (4800 frames mixed): the next update takes it at clock
// 4800, so the start is 4800 + 24000, moved later by the frames of any pause in between. The sine starts
// at phase 0, so the clip's first frame is silent and the first sounding frame is the one after the start.
class DelayedStartTest : public AudioSourceTest {
 protected:
  void ExpectStart(double pauseFrom, double pauseTo, long expectedStart) {
    MakeListener();
    AudioSource& source = MakeSource();
    UpdateAt(0.1);
    source.Play(-0.5);
    EXPECT_TRUE(source.IsPlaying());
    UpdateAt(0.2);
    EXPECT_TRUE(source.HasScheduledStart());
    if (pauseFrom != pauseTo) {
      UpdateAt(pauseFrom);
      m_Manager.SetPause(true);
      UpdateAt(pauseTo);
      m_Manager.SetPause(false);
    }
    for (double t = 0.6; t < 1.05; t += 0.1) UpdateAt(t);
    EXPECT_TRUE(source.IsPlaying());
    const std::vector<double> reading = Capture({});
    ASSERT_EQ(reading.size(), 1u);
    EXPECT_EQ(static_cast<long>(reading[0]), expectedStart + 1);
  }
};

TEST_F(DelayedStartTest, PlayDelayedStartsHalfASecondAfterTheClockOfThatFramesUpdate) { ExpectStart(0.0, 0.0, 28800); }

TEST_F(DelayedStartTest, APauseBeforeTheStartMovesItLaterByThePausedTime) { ExpectStart(0.3, 0.5, 38400); }

TEST_F(AudioSourceTest, ASourceAtTwiceTheMinimumDistanceSoundsAtHalfTheAmplitude) {
  MakeListener();
  // Straight ahead of the listener, where the panning gives both sides the source's own level.
  AudioSource& source = MakeSource(Vector3f(0.0f, 0.0f, 1.0f));
  source.SetSpatialBlend(1.0f);
  ASSERT_EQ(source.m_RolloffMode, 0);
  ASSERT_EQ(source.m_MinDistance, 1.0f);
  source.Play(0.0);
  UpdateAt(0.1);
  UpdateAt(0.5);
  source.Stop(true);
  source.GetGameObject().GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, 2.0f));
  source.Play(0.0);
  UpdateAt(0.6);
  UpdateAt(1.0);
  const std::vector<double> reading = Capture({4800, 24000, 28800, 48000});
  ASSERT_EQ(reading.size(), 3u);
  EXPECT_NEAR(reading[1], 0.5, 1e-3);
  EXPECT_NEAR(reading[2], 0.25, 1e-3);
  EXPECT_NEAR(reading[2] / reading[1], 0.5, 2e-3);
}

TEST_F(AudioSourceTest, A2DSourceIsNotAttenuatedByDistance) {
  MakeListener();
  AudioSource& source = MakeSource(Vector3f(0.0f, 0.0f, 10.0f));
  // Reset made it 2D.
  ASSERT_EQ(source.m_PanLevelCustomCurve.GetKeyCount(), 1);
  ASSERT_EQ(source.m_PanLevelCustomCurve.GetKey(0).value, 0.0f);
  source.Play(0.0);
  UpdateAt(0.1);
  UpdateAt(0.5);
  EXPECT_NEAR(source.Calculate3DAttenuation(), 0.1f, 1e-6f);
  const std::vector<double> reading = Capture({4800, 24000});
  ASSERT_EQ(reading.size(), 2u);
  EXPECT_NEAR(reading[1], 0.5, 1e-3);
}

TEST(AudioSourceDistance, RolloffModesGiveTheirGainsClampedToOne) {
  struct Case {
    const char* name;
    int32_t mode;
    float minDistance, maxDistance, scale, distance, gain;
  };
  const Case cases[] = {
      {"inverse inside", 0, 1, 500, 1, 0.5f, 1.0f},       {"inverse at min", 0, 1, 500, 1, 1, 1.0f},
      {"inverse at 2", 0, 1, 500, 1, 2, 0.5f},            {"inverse at 10", 0, 1, 500, 1, 10, 0.1f},
      {"inverse scale 2", 0, 1, 500, 2, 2, 1.0f / 3.0f},  {"inverse scale inside", 0, 1, 500, 2, 0.5f, 1.0f},
      {"inverse min 0 at 0", 0, 0, 500, 1, 0, 0.0f},      {"linear inside", 1, 1, 500, 1, 0.5f, 1.0f},
      {"linear middle", 1, 0, 500, 1, 250, 0.5f},          {"linear at max", 1, 1, 500, 1, 500, 0.0f},
      {"linear beyond", 1, 1, 500, 1, 900, 0.0f},          {"linear min is max", 1, 5, 5, 1, 100, 1.0f},
      {"curve max 0", 2, 1, 0, 1, 3, 1.0f},                {"curve at source", 2, 1, 500, 1, 0, 1.0f},
      {"curve half", 2, 1, 500, 1, 250, 0.5f},             {"curve at max", 2, 1, 500, 1, 500, 0.0f},
      {"mode 3", 3, 1, 500, 1, 100, 1.0f},                 {"mode -1", -1, 1, 500, 1, 100, 1.0f},
  };
  AnimationCurve curve(kMemAudio);
  curve.AddKey(Keyframe(0.0f, 1.0f));
  curve.AddKey(Keyframe(1.0f, 0.0f));
  for (const Case& c : cases)
    EXPECT_NEAR(audio_distance::Rolloff(c.mode, c.minDistance, c.maxDistance, c.scale, curve, c.distance), c.gain, 1e-6f)
        << c.name;
}

TEST(AudioSourceDistance, SpreadAndRoomLevelMapTheirCurveValues) {
  const std::pair<float, float> spreads[] = {{-0.1f, 0.0f}, {0.0f, 0.0f}, {0.5f, 180.0f}, {1.0f, 360.0f}, {1.2f, 360.0f}};
  for (const auto& [value, degrees] : spreads) EXPECT_FLOAT_EQ(audio_distance::SpreadDegrees(value), degrees) << value;
  const std::pair<float, int32_t> rooms[] = {{1.0f, 0}, {0.5f, -602}, {1.1f, 1000}, {0.0f, -10000}, {0.1f, -2000}};
  for (const auto& [mix, room] : rooms) EXPECT_EQ(audio_distance::RoomLevel(mix), room) << mix;
}

TEST(AudioSourceDistance, AOneKeyCurveIsAConstantAndOthersRunOverNormalizedDistance) {
  AnimationCurve one(kMemAudio);
  one.AddKey(Keyframe(0.5f, 0.7f));
  EXPECT_FLOAT_EQ(audio_distance::CurveValue(one, 100.0f, 90.0f), 0.7f);
  AnimationCurve two(kMemAudio);
  two.AddKey(Keyframe(0.0f, 0.0f));
  two.AddKey(Keyframe(1.0f, 1.0f));
  EXPECT_NEAR(audio_distance::CurveValue(two, 100.0f, 50.0f), 0.5f, 1e-6f);
  // Without a usable maximum distance the first key answers.
  EXPECT_FLOAT_EQ(audio_distance::CurveValue(two, 0.0f, 50.0f), 0.0f);
}

TEST_F(AudioSourceTest, TheSourcesPassSendsBlendSpreadPanAndReverbToItsChannel) {
  struct Case {
    const char* name;
    float blend, spread, pan, reverb;
    bool bypassReverb;
    float kitSpread;
    int32_t room;
  };
  const Case cases[] = {{"3D half spread", 1.0f, 0.5f, 0.3f, 1.0f, false, 180.0f, 0},
                        {"2D reverb half", 0.0f, 1.2f, -2.0f, 0.5f, false, 360.0f, -602},
                        {"boosted reverb", 0.5f, 0.0f, 0.0f, 1.1f, false, 0.0f, 1000},
                        {"bypassed reverb", 0.5f, 0.0f, 0.0f, 1.0f, true, 0.0f, -10000}};
  MakeListener();
  for (const Case& c : cases) {
    AudioSource& source = MakeSource(Vector3f(0.0f, 0.0f, 3.0f));
    source.SetSpatialBlend(c.blend);
    ReplaceKeys(source.m_SpreadCustomCurve, c.spread);
    ReplaceKeys(source.m_ReverbZoneMixCustomCurve, c.reverb);
    source.m_Pan2D = c.pan;
    source.m_BypassReverbZones = c.bypassReverb;
    source.Play(0.0);
    UpdateAt(gClock + 0.05);
    SoundChannelInstance* instance = source.GetMainChannel().GetInstance();
    ASSERT_NE(instance, nullptr) << c.name;
    audiokit::Channel* channel = instance->GetFMODChannel();
    ASSERT_NE(channel, nullptr) << c.name;
    EXPECT_FLOAT_EQ(channel->m_PanLevel, c.blend) << c.name;
    EXPECT_FLOAT_EQ(channel->m_Spread, c.kitSpread) << c.name;
    EXPECT_FLOAT_EQ(channel->m_Pan, std::fmax(-1.0f, std::fmin(1.0f, c.pan))) << c.name;
    EXPECT_EQ(channel->m_Reverb.room, c.room) << c.name;
    EXPECT_FLOAT_EQ(channel->m_3D[2], 3.0f) << c.name;
    source.Stop(true);
  }
}

TEST_F(AudioSourceTest, PlayingADisabledSourceWarnsAndChangesNothing) {
  AudioSource& source = MakeSource();
  source.SetEnabled(false);
  ReportRecorder reports;
  source.Play(0.0);
  EXPECT_EQ(Count(reports, "Can not play a disabled audio source"), 1);
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(source.GetDryGroup(), nullptr);
  source.PlayOneShot(m_Clip, 1.0f);
  EXPECT_EQ(Count(reports, "Can not play a disabled audio source"), 2);
  EXPECT_EQ(source.GetOneShotCount(), 0);
}

TEST_F(AudioSourceTest, PlayingTwiceRestartsTheMainChannelAndKeepsTheOneShots) {
  AudioSource& source = MakeSource();
  source.Play(0.0);
  UpdateAt(0.1);
  source.PlayOneShot(m_Clip, 0.5f);
  ASSERT_EQ(source.GetOneShotCount(), 1);
  SoundChannelInstance* first = source.GetMainChannel().GetInstance();
  ASSERT_NE(first, nullptr);
  UpdateAt(0.2);
  source.Play(0.0);
  SoundChannelInstance* second = source.GetMainChannel().GetInstance();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->m_Record, nullptr);
  EXPECT_EQ(second->m_AudioSource.load(), &source);
  EXPECT_EQ(source.GetOneShotCount(), 1);
  EXPECT_EQ(m_Clip.m_PlayCount.load(), 3u);
  UpdateAt(0.3);
  EXPECT_TRUE(source.IsPlaying());
}

TEST_F(AudioSourceTest, StopWithOneShotsEndsEveryChannelAndLeavesTheManagersLists) {
  AudioSource& source = MakeSource();
  source.m_Loop = true;
  source.Play(0.0);
  UpdateAt(0.1);
  source.PlayOneShot(m_Clip, 1.0f);
  source.PlayOneShot(m_Clip, 1.0f);
  EXPECT_EQ(source.GetOneShotCount(), 2);
  // A one-shot on a looping source plays once.
  for (const SoundChannelInstance* instance : {source.GetMainChannel().GetInstance()}) {
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->GetFMODChannel()->m_Loop);
  }
  EXPECT_TRUE(source.playNode.IsInList());
  source.Stop(false);
  EXPECT_TRUE(source.GetMainChannel().IsEmpty());
  EXPECT_EQ(source.GetOneShotCount(), 2);
  EXPECT_TRUE(source.playNode.IsInList());
  EXPECT_TRUE(source.IsPlaying());
  source.Stop(true);
  EXPECT_EQ(source.GetOneShotCount(), 0);
  EXPECT_FALSE(source.playNode.IsInList());
  EXPECT_FALSE(source.scheduleNode.IsInList());
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_TRUE(GetSoundManager()->m_AllChannels.empty());
}

TEST_F(AudioSourceTest, AOneShotEndsByItselfAndItsNodeGoes) {
  AudioSource& source = MakeSource();
  source.m_Loop = true;
  m_Clip.m_Length = 0.1f;
  m_Clip.m_Resource = m_Resource;  // the 0.1 s tone
  source.PlayOneShot(m_Clip, 1.0f);
  ASSERT_EQ(source.GetOneShotCount(), 1);
  for (double t = 0.05; t < 0.5; t += 0.05) UpdateAt(t);
  EXPECT_EQ(source.GetOneShotCount(), 0);
  EXPECT_FALSE(source.IsPlaying());
}

// The end notice of a channel re-decides whether the source's effects run, asking every channel of the
// source whether it is virtual, the ending one among them: the kit still answers for it then, so no
// failure is reported, whether the channel ran out or was stopped.
TEST_F(AudioSourceTest, AChannelThatEndsStillAnswersItsSourcesQueries) {
  ASSERT_TRUE(m_Manager.m_VirtualizeEffects);
  struct Case {
    const char* name;
    bool oneShot, stop;
  };
  const Case cases[] = {{"a one-shot that ran out", true, false},
                        {"a one-shot stopped", true, true},
                        {"a main channel that ran out", false, false},
                        {"a main channel stopped", false, true}};
  m_Clip.m_Length = 0.1f;
  m_Clip.m_Resource = m_Resource;  // the 0.1 s tone
  double at = 0.0;
  for (const Case& c : cases) {
    AudioSource& source = MakeSource();
    ReportRecorder reports;
    if (c.oneShot)
      source.PlayOneShot(m_Clip, 1.0f);
    else
      source.Play(0.0);
    UpdateAt(at += 0.05);
    ASSERT_TRUE(source.IsPlaying()) << c.name;
    if (c.stop) source.Stop(true);
    for (int i = 0; i < 8; ++i) UpdateAt(at += 0.05);
    EXPECT_FALSE(source.IsPlaying()) << c.name;
    EXPECT_EQ(source.GetOneShotCount(), 0) << c.name;
    for (const auto& report : reports.Reports())
      EXPECT_EQ(report.message.find("Error executing"), std::string::npos) << c.name << ": " << report.message;
  }
}

TEST_F(AudioSourceTest, PlayWhilePausedKeepsThePausedChannel) {
  AudioSource& source = MakeSource();
  source.Play(0.0);
  UpdateAt(0.1);
  m_Manager.SetPause(true);
  SoundChannelInstance* before = source.GetMainChannel().GetInstance();
  ASSERT_NE(before, nullptr);
  ASSERT_TRUE(before->m_Paused);
  source.Play(0.0);
  EXPECT_EQ(source.GetMainChannel().GetInstance(), before);
  EXPECT_TRUE(before->GetFMODChannel()->m_Paused);
  m_Manager.SetPause(false);
  EXPECT_FALSE(before->GetFMODChannel()->m_Paused);
}

TEST_F(AudioSourceTest, SettingTheSameClipKeepsPlayingAndAnotherStops) {
  AudioSource& source = MakeSource();
  source.Play(0.0);
  UpdateAt(0.1);
  source.SetClip(&m_Clip);
  EXPECT_TRUE(source.IsPlaying());
  AudioClip& other = MakeClip();
  source.SetClip(&other);
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(source.GetClip(), &other);
  source.SetClip(nullptr);
  EXPECT_EQ(source.GetClip(), nullptr);
  DestroySingleObject(&other);
}

TEST_F(AudioSourceTest, SetPitchRefusesInfiniteNaNAndNegativeForCompressedClips) {
  struct Case {
    const char* name;
    float pitch;
    int32_t format, loadType;
    const char* warning;
    float stored;
  };
  const char* kInfinite = "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!";
  const char* kNaN = "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!";
  const char* kNegative =
      "Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for "
      "AudioClips which are stored in an uncompressed format or will be decompressed at load time.";
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"+inf", inf, 0, 0, kInfinite, 1.5f},
      {"-inf", -inf, 0, 0, kInfinite, 1.5f},
      {"NaN", std::nanf(""), 0, 0, kNaN, 1.5f},
      {"negative compressed in memory", -1.0f, 2, SampleClip::kCompressedInMemory, kNegative, 1.5f},
      {"negative streamed", -1.0f, 2, SampleClip::kStreaming, kNegative, 1.5f},
      {"negative decompressed at load", -1.0f, 2, SampleClip::kDecompressOnLoad, nullptr, -1.0f},
      {"negative uncompressed", -1.0f, 0, SampleClip::kCompressedInMemory, nullptr, -1.0f},
  };
  AudioSource& source = MakeSource();
  source.Play(0.0);
  UpdateAt(0.1);
  for (const Case& c : cases) {
    source.SetPitch(1.5f);
    m_Clip.m_CompressionFormat = c.format;
    m_Clip.m_LoadType = c.loadType;
    ReportRecorder reports;
    source.SetPitch(c.pitch);
    EXPECT_EQ(source.GetPitch(), c.stored) << c.name;
    EXPECT_EQ(source.GetMainChannel()->m_Pitch, c.stored) << c.name;
    if (c.warning != nullptr) {
      EXPECT_EQ(Count(reports, c.warning), 1) << c.name;
      ASSERT_EQ(reports.Reports().size(), 1u) << c.name;
      EXPECT_EQ(reports.Reports()[0].instanceID, source.GetInstanceID()) << c.name;
    } else {
      EXPECT_TRUE(reports.Reports().empty()) << c.name;
    }
  }
}

TEST_F(AudioSourceTest, VolumeAndBlendClampAndResetMakesTheSource2D) {
  AudioSource fresh(kMemAudio, CreationMode::Register);
  ASSERT_EQ(fresh.m_PanLevelCustomCurve.GetKeyCount(), 1);
  EXPECT_EQ(fresh.m_PanLevelCustomCurve.GetKey(0).value, 1.0f);
  EXPECT_EQ(fresh.m_RolloffCustomCurve.GetKeyCount(), 0);
  fresh.Reset();
  ASSERT_EQ(fresh.m_PanLevelCustomCurve.GetKeyCount(), 1);
  EXPECT_EQ(fresh.m_PanLevelCustomCurve.GetKey(0).value, 0.0f);
  ASSERT_EQ(fresh.m_RolloffCustomCurve.GetKeyCount(), 2);
  EXPECT_EQ(fresh.m_RolloffCustomCurve.GetKey(1).time, 1.0f);
  EXPECT_EQ(fresh.m_ReverbZoneMixCustomCurve.GetKey(0).value, 1.0f);

  const std::pair<float, float> volumes[] = {{2.0f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}};
  for (const auto& [given, stored] : volumes) {
    fresh.SetVolume(given);
    EXPECT_EQ(fresh.GetVolume(), stored) << given;
  }
  const std::pair<float, float> blends[] = {{-0.5f, 0.0f}, {1.5f, 1.0f}, {0.25f, 0.25f}};
  for (const auto& [given, stored] : blends) {
    fresh.SetSpatialBlend(given);
    ASSERT_EQ(fresh.m_PanLevelCustomCurve.GetKeyCount(), 1) << given;
    EXPECT_EQ(fresh.m_PanLevelCustomCurve.GetKey(0).time, 0.0f) << given;
    EXPECT_EQ(fresh.m_PanLevelCustomCurve.GetKey(0).value, stored) << given;
  }
}

TEST_F(AudioSourceTest, CheckConsistencyClampsAndTurnsOldTwoDimensionalClipsTwoDimensional) {
  AudioSource source(kMemAudio, CreationMode::Register);
  source.m_Priority = 300;
  source.m_Pitch = 7.0f;
  source.m_DopplerLevel = -1.0f;
  source.m_MinDistance = 3.0f;
  source.m_MaxDistance = 2.0f;
  ReplaceKeys(source.m_SpreadCustomCurve, 4.0f);
  ReplaceKeys(source.m_ReverbZoneMixCustomCurve, 2.0f);
  source.CheckConsistency();
  EXPECT_EQ(source.m_Priority, 256);
  EXPECT_EQ(source.m_Pitch, 3.0f);
  EXPECT_EQ(source.m_DopplerLevel, 0.0f);
  EXPECT_FLOAT_EQ(source.m_MaxDistance, 3.0f + 1e-6f);
  EXPECT_EQ(source.m_SpreadCustomCurve.GetKey(0).value, 1.0f);
  EXPECT_FLOAT_EQ(source.m_ReverbZoneMixCustomCurve.GetKey(0).value, 1.1f);
  // A fresh source (not from old data) keeps its 3D blend.
  EXPECT_EQ(source.m_PanLevelCustomCurve.GetKey(0).value, 1.0f);
}

TEST_F(AudioSourceTest, RoutingHangsTheDryGroupUnderTheWetGroupUnderTheManagersGroups) {
  struct Case {
    const char* name;
    bool bypassEffects, bypassListenerEffects;
    audiokit::ChannelGroup* target;
    bool dryUnderTarget;
  };
  const Case cases[] = {
      {"through the effects", false, false, m_Manager.GetChannelGroup_FX_UseVolume(), false},
      {"bypassing the listener", false, true, m_Manager.GetChannelGroup_NoFX_UseVolume(), false},
      {"bypassing the source's effects", true, false, m_Manager.GetChannelGroup_FX_UseVolume(), true},
      {"bypassing both", true, true, m_Manager.GetChannelGroup_NoFX_UseVolume(), true},
  };
  for (const Case& c : cases) {
    AudioSource& source = MakeSource();
    source.m_BypassEffects = c.bypassEffects;
    source.m_BypassListenerEffects = c.bypassListenerEffects;
    source.Play(0.0);
    audiokit::ChannelGroup* dry = source.GetDryGroup();
    audiokit::ChannelGroup* wet = source.GetWetGroup();
    ASSERT_NE(dry, nullptr) << c.name;
    ASSERT_NE(wet, nullptr) << c.name;
    char name[32] = {};
    dry->getName(name, sizeof(name));
    EXPECT_STREQ(name, "ASrcDryGroup") << c.name;
    wet->getName(name, sizeof(name));
    EXPECT_STREQ(name, "ASrcWetGroup") << c.name;
    audiokit::ChannelGroup* parent = nullptr;
    dry->getParentGroup(&parent);
    EXPECT_EQ(parent, c.dryUnderTarget ? c.target : wet) << c.name;
    wet->getParentGroup(&parent);
    EXPECT_EQ(parent, c.target) << c.name;
    UpdateAt(gClock + 0.05);
    audiokit::ChannelGroup* channelGroup = nullptr;
    source.GetMainChannel()->GetFMODChannel()->getChannelGroup(&channelGroup);
    EXPECT_EQ(channelGroup, dry) << c.name;
    // Switching the source off releases its groups; the next play makes them again.
    source.SetEnabled(false);
    EXPECT_EQ(source.GetDryGroup(), nullptr) << c.name;
    EXPECT_FALSE(source.IsPlaying()) << c.name;
  }
}

// A built-in filter of the kit's effect type 3, standing in for a concrete one (none is built). It
// answers the class ID of a behaviour the engine has not built.
class TestBuiltInFilter : public BuiltInAudioFilter {
 public:
  TestBuiltInFilter(MemLabel label, CreationMode mode) : BuiltInAudioFilter(label, mode, 3) {}
  int GetClassID() const override { return kClassIDFlareLayer; }
};

TestBuiltInFilter& AddBuiltInFilter(GameObject& object, bool announce) {
  void* memory = AllocateWithLabel(sizeof(TestBuiltInFilter), 16, kMemBaseObject, 0, __FILE__, __LINE__);
  auto* filter = new (memory) TestBuiltInFilter(kMemBaseObject, CreationMode::Register);
  filter->AllocateInstanceID();
  object.AddComponentInternal(filter);
  if (announce) {
    // What adding a component tells the object's components.
    MessageData data = MessageData::Pointer(kClassIDComponent, filter);
    object.SendMessageAny(Messages::kOnDidAddComponent, data);
  }
  return *filter;
}

// The unit a filter's unit is mixed for: the group whose chain it heads.
audiokit::ChannelGroup* GroupOf(audiokit::DSP* dsp) { return dsp != nullptr ? dsp->m_OnTopOf : nullptr; }

constexpr const char* kOnlyCustomFilters =
    "Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (%s).";

// Without a clip a source plays only a script filter: a built-in one first in the chain warns with the
// object's name, also beside a listener (whose filters are script filters only), and no filter at all
// plays nothing, silently.
TEST_F(AudioSourceTest, ASourceWithoutAClipRefusesToPlayABuiltInFilter) {
  struct Case {
    const char* name;
    bool filter, listener;
  };
  const Case cases[] = {{"no filter", false, false}, {"a built-in filter", true, false},
                        {"a built-in filter beside a listener", true, true}};
  for (const Case& c : cases) {
    AudioSource& source = MakeSource();
    source.SetClip(nullptr);
    GameObject& object = source.GetGameObject();
    object.SetName(c.name);
    TestBuiltInFilter* filter = c.filter ? &AddBuiltInFilter(object, true) : nullptr;
    if (c.listener) AddComponent(object, kClassIDAudioListener, nullptr, nullptr);
    ReportRecorder reports;
    source.Play(0.0);
    EXPECT_EQ(Count(reports, FormatString(kOnlyCustomFilters, c.name).c_str()), c.filter ? 1 : 0) << c.name;
    EXPECT_EQ(reports.Reports().size(), c.filter ? 1u : 0u) << c.name;
    EXPECT_FALSE(source.IsPlaying()) << c.name;
    EXPECT_EQ(source.GetPlayingDSP(), nullptr) << c.name;
    // Made on the way, but neither played nor taken by the listener.
    if (filter != nullptr) {
      ASSERT_NE(filter->GetDSP(), nullptr) << c.name;
      EXPECT_EQ(GroupOf(filter->GetDSP()), nullptr) << c.name;
    }
  }
}

// A source playing its clip puts its object's built-in filters on its wet group, also one added while
// it plays; the unit passes the clip through, rests whenever the source's channels bypass its effects,
// and goes with the source's clean-up.
TEST_F(AudioSourceTest, BuiltInFiltersJoinTheWetGroupSwitchWithTheEffectsAndGoWithTheSource) {
  // The source's handler, as the engine's start-up registers it.
  GameObject::InitializeMessageIdentifiers();
  AudioSource::InitializeClass();
  GameObject::InitializeMessageHandlers();
  MakeListener();
  AudioSource& source = MakeSource();
  source.SetSpatialBlend(0.0f);
  GameObject& object = source.GetGameObject();
  TestBuiltInFilter& first = AddBuiltInFilter(object, false);
  first.SetEnabled(false);
  source.Play(0.0);
  ASSERT_NE(first.GetDSP(), nullptr);
  EXPECT_EQ(first.GetDSP()->m_Type, 3);
  EXPECT_EQ(GroupOf(first.GetDSP()), source.GetWetGroup());
  // A filter made while disabled starts bypassed.
  bool bypass = false;
  first.GetDSP()->getBypass(&bypass);
  EXPECT_TRUE(bypass);
  UpdateAt(0.1);
  TestBuiltInFilter& added = AddBuiltInFilter(object, true);
  ASSERT_NE(added.GetDSP(), nullptr);
  EXPECT_EQ(GroupOf(added.GetDSP()), source.GetWetGroup());
  added.GetDSP()->getBypass(&bypass);
  EXPECT_FALSE(bypass);
  UpdateAt(0.5);
  ASSERT_TRUE(source.IsPlaying());
  bool active = false;
  for (TestBuiltInFilter* filter : {&first, &added}) {
    filter->GetDSP()->getActive(&active);
    EXPECT_TRUE(active);
  }
  // Forced activation follows BypassEffects; the script filters would be left alone.
  source.m_BypassEffects = true;
  source.UpdateEffectActivation(true);
  for (TestBuiltInFilter* filter : {&first, &added}) {
    filter->GetDSP()->getActive(&active);
    EXPECT_FALSE(active);
  }
  source.m_BypassEffects = false;
  source.UpdateEffectActivation(true);
  added.GetDSP()->getActive(&active);
  EXPECT_TRUE(active);
  UpdateAt(1.0);
  source.SetEnabled(false);
  EXPECT_EQ(first.GetDSP(), nullptr);
  EXPECT_EQ(added.GetDSP(), nullptr);
  // The clip sounded through both units at its own level from the first update on.
  const std::vector<double> reading = Capture({4800, 24000, 24000, 48000});
  ASSERT_EQ(reading.size(), 3u);
  EXPECT_NEAR(reading[1], 0.5, 1e-3);
  EXPECT_NEAR(reading[2], 0.5, 1e-3);
}

// The low-pass member of the family, standing in for one (none is built): its unit's parameter 0 is the
// cutoff its distance curve gives.
class TestLowPassFilter : public BuiltInAudioFilter {
 public:
  TestLowPassFilter(MemLabel label, CreationMode mode) : BuiltInAudioFilter(label, mode, 4) {}
  int GetClassID() const override { return kLowPassClassID; }
  AnimationCurve* GetDistanceCurve() override { return &m_Curve; }
  AnimationCurve m_Curve;
};

// The cutoff follows the low-pass filter's curve at the source's distance over MaxDistance (a one-key
// curve is its key everywhere), clamped to 10 Hz below 0 and 22000 Hz above 1; a listener beside the
// filter sets it from the curve's first key whatever the distance.
TEST_F(AudioSourceTest, ALowPassFiltersCutoffFollowsItsCurveOverTheListenersDistance) {
  AudioListener& listener = MakeListener();
  struct Case {
    std::vector<Keyframe> keys;
    float distance;
    float cutoff;
  };
  // Keys (0, 1) and (1, 0) with the slope between them: a straight line.
  Keyframe nearKey(0.0f, 1.0f), farKey(1.0f, 0.0f);
  nearKey.inSlope = nearKey.outSlope = farKey.inSlope = farKey.outSlope = -1.0f;
  const Case cases[] = {
      {{nearKey, farKey}, 0.0f, 22000.0f},   {{nearKey, farKey}, 2.5f, 16502.5f}, {{nearKey, farKey}, 5.0f, 11005.0f},
      {{nearKey, farKey}, 10.0f, 10.0f},     {{Keyframe(0.0f, 1.5f)}, 5.0f, 22000.0f},
      {{Keyframe(0.0f, -0.2f)}, 1.0f, 10.0f}, {{Keyframe(0.0f, 0.25f)}, 8.0f, 5507.5f},
  };
  for (const Case& c : cases) {
    AudioSource& source = MakeSource(Vector3f(c.distance, 0.0f, 0.0f));
    source.SetMaxDistance(10.0f);
    void* memory = AllocateWithLabel(sizeof(TestLowPassFilter), 16, kMemBaseObject, 0, __FILE__, __LINE__);
    auto* lowPass = new (memory) TestLowPassFilter(kMemBaseObject, CreationMode::Register);
    lowPass->AllocateInstanceID();
    for (const Keyframe& key : c.keys) lowPass->m_Curve.AddKey(key);
    source.GetGameObject().AddComponentInternal(lowPass);
    source.Play(0.0);
    UpdateAt(gClock + 0.05);
    ASSERT_NE(lowPass->GetDSP(), nullptr) << c.distance;
    EXPECT_NEAR(lowPass->GetDSP()->m_Parameters[0], c.cutoff, 0.05f) << c.distance;
    source.SetEnabled(false);
  }
  // Beside the listener: its own update gives the first key's cutoff.
  GameObject& ears = listener.GetGameObject();
  auto* source = static_cast<AudioSource*>(AddComponent(ears, kClassIDAudioSource, nullptr, nullptr));
  source->SetClip(&m_Clip);
  void* memory = AllocateWithLabel(sizeof(TestLowPassFilter), 16, kMemBaseObject, 0, __FILE__, __LINE__);
  auto* lowPass = new (memory) TestLowPassFilter(kMemBaseObject, CreationMode::Register);
  lowPass->AllocateInstanceID();
  lowPass->m_Curve.AddKey(nearKey);
  lowPass->m_Curve.AddKey(farKey);
  ears.AddComponentInternal(lowPass);
  source->Play(0.0);
  ASSERT_NE(lowPass->GetDSP(), nullptr);
  lowPass->GetDSP()->setParameter(0, 1234.0f);
  listener.Update3DAttributes();
  EXPECT_FLOAT_EQ(lowPass->GetDSP()->m_Parameters[0], 22000.0f);
}

// The mixer groups the test's references name, as the asset side would answer them.
constexpr int32_t kVoiceGroupID = 0x7E501;
constexpr int32_t kStrandedGroupID = 0x7E502;
AudioMixerGroupObject gVoiceGroup;
AudioMixerGroupObject gStrandedGroup;

const AudioMixerGroupObject* ResolveTestGroup(int32_t instanceID) {
  if (instanceID == kVoiceGroupID) return &gVoiceGroup;
  if (instanceID == kStrandedGroupID) return &gStrandedGroup;
  return nullptr;
}

// A source whose mixer group resolves plays into that group's channel group, through the group's fader
// at the -6 dB its snapshot gives, after waking the mixer that slept while nothing played into it. A
// reference that names no group, or a group whose mixer cannot run, leaves the source on the manager's
// group at its own level. Each plays alone in a window of its own.
TEST_F(AudioSourceTest, ASourceRoutedIntoAMixerGroupSoundsThroughItsFader) {
  mixer_test::TestMixer mixer(mixer_test::WriteConstant(m_Folder, "source"), "Voices");
  ASSERT_FALSE(mixer.m_Constant.empty());
  mixer.m_EnableSuspend = true;
  mixer_test::TestMixer stranded({}, "Stranded");
  gVoiceGroup = mixer_test::GroupOf(mixer, 1);
  gStrandedGroup = mixer_test::GroupOf(stranded, 1);
  SetAudioMixerGroupResolver(&ResolveTestGroup);
  struct ResolverReset {
    ~ResolverReset() { SetAudioMixerGroupResolver(nullptr); }
  } resetResolver;
  // The manager's routing rebuild hangs the mixer under "FX_UseVol"; nothing plays, so it sleeps.
  ASSERT_TRUE(EnsureMixerInitialized(mixer));
  ReconnectOutput(mixer);
  auto awake = [&] {
    audiokit::DSP* head = nullptr;
    mixer.m_Runtime->groups[0]->getDSPHead(&head);
    bool active = false;
    if (head != nullptr) head->getActive(&active);
    return active;
  };
  ASSERT_FALSE(awake());

  struct Case {
    const char* name;
    int32_t group;
    bool intoMixer;
    int mixerErrors;
    double peak;
  };
  const Case cases[] = {
      {"into the voice group", kVoiceGroupID, true, 0, 0.5 * std::pow(10.0, -6.0 / 20.0)},
      {"a reference naming no group", 0x7E5FF, false, 0, 0.5},
      // Said once, though the play asks three times (the routing of the groups' creation and of the
      // parameters, and the wake); a second play stays quiet.
      {"a group whose mixer cannot run", kStrandedGroupID, false, 1, 0.5},
      {"that group again", kStrandedGroupID, false, 0, 0.5},
  };
  std::vector<long> windows;
  double at = 0.0;
  for (const Case& c : cases) {
    AudioSource& source = MakeSource();
    source.m_OutputAudioMixerGroup.SetInstanceID(c.group);
    ReportRecorder reports;
    source.Play(0.0);
    audiokit::ChannelGroup* parent = nullptr;
    source.GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, c.intoMixer ? mixer.m_Runtime->groups[1] : m_Manager.GetChannelGroup_FX_UseVolume()) << c.name;
    EXPECT_EQ(Count(reports, "Mixer is not initialized"), c.mixerErrors) << c.name;
    if (c.intoMixer) {
      EXPECT_TRUE(awake()) << c.name;
    }
    UpdateAt(at + 0.1);
    UpdateAt(at + 0.5);
    source.SetEnabled(false);
    windows.push_back(static_cast<long>((at + 0.1) * kRate));
    windows.push_back(static_cast<long>((at + 0.5) * kRate));
    at += 0.6;
    UpdateAt(at);
  }
  // The manager's shutdown releases mixers before the kit's groups go.
  ReleaseMixerMemory(mixer);
  EXPECT_EQ(mixer.m_Live, 0);
  const std::vector<double> reading = Capture(windows);
  ASSERT_EQ(reading.size(), 1 + std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_NEAR(reading[1 + i], cases[i].peak, 2e-3) << cases[i].name;
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysWhenTheSourceIsEnabled) {
  GameObject& object = MakeObject("awake", Vector3f(0.0f, 0.0f, 0.0f));
  auto* source = static_cast<AudioSource*>(AddComponent(object, kClassIDAudioSource, nullptr, nullptr));
  EXPECT_FALSE(source->IsPlaying());  // no clip yet
  source->SetClip(&m_Clip);
  source->SetEnabled(false);
  source->SetEnabled(true);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_TRUE(source->scheduleNode.IsInList());
}

TEST_F(AudioSourceTest, TheListenersFirstVelocityIsZeroAndItGivesTheKitItsAttributes) {
  AudioListener& listener = MakeListener(Vector3f(1.0f, 2.0f, 3.0f));
  audiokit::System* system = m_Manager.GetKitSystem();
  EXPECT_FLOAT_EQ(system->m_Listener[0], 1.0f);
  EXPECT_FLOAT_EQ(system->m_Listener[1], 2.0f);
  EXPECT_FLOAT_EQ(system->m_Listener[2], 3.0f);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(system->m_Listener[i], 0.0f) << i;
  // Forward then up.
  EXPECT_FLOAT_EQ(system->m_Listener[8], 1.0f);
  EXPECT_FLOAT_EQ(system->m_Listener[10], 1.0f);
  UpdateAt(0.1);
  EXPECT_EQ(listener.GetVelocityUpdateMode(), 2);
  EXPECT_EQ(GetFirstAudioListener(), &listener);
  listener.SetEnabled(false);
  EXPECT_EQ(GetFirstAudioListener(), nullptr);
}

TEST_F(AudioSourceTest, WithoutAListenerEveryDistanceIsZero) {
  AudioSource& source = MakeSource(Vector3f(0.0f, 0.0f, 50.0f));
  EXPECT_EQ(source.GetListenerDistance(), 0.0f);
  EXPECT_EQ(source.Calculate3DAttenuation(), 1.0f);
  source.m_MinDistance = 0.0f;
  EXPECT_EQ(source.Calculate3DAttenuation(), 0.0f);
}

TEST_F(AudioSourceTest, TheRolloffCallbackAnswersTheOwningSourcesAttenuation) {
  MakeListener();
  AudioSource& source = MakeSource(Vector3f(0.0f, 0.0f, 4.0f));
  source.Play(0.0);
  UpdateAt(0.1);
  audiokit::Channel* channel = source.GetMainChannel()->GetFMODChannel();
  ASSERT_NE(channel, nullptr);
  EXPECT_FLOAT_EQ(AudioManager::RolloffCallback(channel, 4.0f), 0.25f);
  source.GetGameObject().GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, 8.0f));
  UpdateAt(0.2);
  EXPECT_FLOAT_EQ(AudioManager::RolloffCallback(channel, 8.0f), 0.125f);
  // A channel of no source is not attenuated.
  EXPECT_EQ(AudioManager::RolloffCallback(nullptr, 1.0f), 1.0f);
}

}  // namespace
}  // namespace sound_manager_test

namespace sound_manager_test {
namespace {

// A script's delay that is not a number plays at once; one past the clock's range starts never, at the
// clock's end, instead of a start made of an undefined conversion.
TEST_F(AudioSourceTest, DelaysThatAreNoNumberOrEndlessGiveAStartOfTheirOwn) {
  struct Case {
    const char* name;
    double delay;
    bool scheduled;
    uint64_t start;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {{"NaN", std::nan(""), false, 0},
                        {"endless delay", -inf, true, UINT64_MAX},
                        {"endless absolute time", inf, true, UINT64_MAX},
                        {"past the clock", -1e300, true, UINT64_MAX}};
  AudioSource& source = MakeSource();
  for (const Case& c : cases) {
    source.Play(c.delay);
    UpdateAt(gClock + 0.05);
    EXPECT_EQ(source.HasScheduledStart(), c.scheduled) << c.name;
    SoundChannelInstance* instance = source.GetMainChannel().GetInstance();
    ASSERT_NE(instance, nullptr) << c.name;
    uint32_t high = 0, low = 0;
    instance->getDelay(audiokit::kDelayTypeDSPClockStart, &high, &low);
    if (c.scheduled) {
      EXPECT_EQ((uint64_t{high} << 32) | low, c.start) << c.name;
    }
    source.Stop(true);
  }
}

}  // namespace
}  // namespace sound_manager_test

namespace sound_manager_test {
namespace {

// The physics module as far as audio reaches it: every rigid body moves at one velocity.
class FakePhysics : public IPhysics {
 public:
  Vector3f velocity{4.0f, 5.0f, 6.0f};
  int velocityQueries = 0;
  void SetRigidbodyState(Rigidbody&, const RigidbodyState&) override {}
  void GetRigidbodyState(Rigidbody&, RigidbodyState&) override {}
  Vector3f GetRigidbodyVelocity(Rigidbody&) override {
    ++velocityQueries;
    return velocity;
  }
  Vector3f GetGravity() override { return {}; }
  void SetCapsuleColliderHeight(CapsuleCollider&, float) override {}
  ScriptingObject* CreateScriptCollision(const PhysicsContactRecord&) override { return nullptr; }
  int32_t GetColliderMaterialID(Collider&) override { return 0; }
  int32_t GetMeshColliderMeshID(MeshCollider&) override { return 0; }
  void* CreateMeshCollisionData(Mesh&, bool, const Matrix4x4f&, int32_t) override { return nullptr; }
  void BakeCollisionMesh(Mesh&, bool, int32_t, dynamic_array<uint8_t>&) override {}
  void UpdateClothFromSkin(Cloth&, void*, const void*, const void*, int32_t, bool) override {}
  void ReleasePhysicsObject(void*) override {}
  void* CreateHeightField(const void*) override { return nullptr; }
  void ReleaseTriangleMesh(void*) override {}
  void ReleaseConvexMesh(void*) override {}
  void* CreateMeshFromCookedData(bool, const void*, size_t) override { return nullptr; }
  void FreeMemory(void*) override {}
};

class RigidbodyAudioTest : public AudioSourceTest {
 protected:
  void SetUp() override {
    AudioSourceTest::SetUp();
    SetIPhysics(&m_Physics);
  }
  void TearDown() override {
    SetIPhysics(nullptr);
    AudioSourceTest::TearDown();
  }
  // A rigid body joined to the object without waking it: the audio code only looks for its class.
  void AddBody(GameObject& object) {
    Object* body = ProduceObject(kClassIDRigidbody, 0, kMemBaseObject, CreationMode::Register);
    ASSERT_NE(body, nullptr);
    object.AddComponentNoNotify(static_cast<Component*>(body));
  }
  FakePhysics m_Physics;
};

TEST_F(RigidbodyAudioTest, ASourceOnARigidBodyTakesItsVelocityInFixedStepsOnly) {
  MakeListener();
  AudioSource& source = MakeSource(Vector3f(0.0f, 0.0f, 2.0f));
  AddBody(source.GetGameObject());
  source.Play(0.0);
  UpdateAt(0.1);
  audiokit::Channel* channel = source.GetMainChannel()->GetFMODChannel();
  ASSERT_NE(channel, nullptr);
  // Moved by its transform: the frame's update leaves the channel where it was.
  source.GetGameObject().GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, 7.0f));
  UpdateAt(0.2);
  EXPECT_FLOAT_EQ(channel->m_3D[2], 2.0f);
  m_Manager.FixedUpdate();
  EXPECT_FLOAT_EQ(channel->m_3D[2], 7.0f);
  EXPECT_FLOAT_EQ(channel->m_3D[3], 4.0f);
  EXPECT_FLOAT_EQ(channel->m_3D[4], 5.0f);
  EXPECT_FLOAT_EQ(channel->m_3D[5], 6.0f);
  EXPECT_GT(m_Physics.velocityQueries, 0);
}

TEST_F(RigidbodyAudioTest, AListenerUnderARigidBodyUpdatesInFixedStepsWithItsMovement) {
  GameObject& parent = MakeObject("vehicle", Vector3f(0.0f, 0.0f, 0.0f));
  AddBody(parent);
  AudioListener& listener = MakeListener(Vector3f(1.0f, 0.0f, 0.0f));
  listener.GetGameObject().GetTransform()->SetParent(parent.GetTransform(), true);
  audiokit::System* system = m_Manager.GetKitSystem();
  UpdateAt(0.1);
  EXPECT_EQ(listener.GetVelocityUpdateMode(), 1);
  listener.GetGameObject().GetTransform()->SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
  UpdateAt(0.2);
  EXPECT_FLOAT_EQ(system->m_Listener[0], 1.0f);
  m_Manager.FixedUpdate();
  EXPECT_FLOAT_EQ(system->m_Listener[0], 3.0f);
  // Without a time manager the inverse step is 1: the velocity is the step's movement.
  EXPECT_FLOAT_EQ(system->m_Listener[3], 2.0f);
  EXPECT_EQ(m_Physics.velocityQueries, 0);
}

}  // namespace
}  // namespace sound_manager_test
