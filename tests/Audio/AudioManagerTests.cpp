// The audio manager over the audio kit's capture output: start-up builds the groups and the master unit,
// the fall-backs of the output set-up, the clamps of the settings, which changes restart the kit, the
// pause bookkeeping of the DSP clock, scheduled starts, configuration notices and device changes, and
// the kit hooks. The capture is read back with Python's wave module and numpy.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AudioKit/AudioKitTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Settings/PlayerSettings.h"

namespace {

// SDL's audio cannot start in this process: its driver is one that does not exist, so without a capture
// path the kit finds no driver. Set before any test runs.
const bool kNoSDLAudio = setenv("SDL_AUDIODRIVER", "orvex-absent", 1) == 0;

using audiokit_test::gClock;
using physics_test::ReportRecorder;

// The notice callback is a plain function without arguments, so its count has to be global. SetUp
// puts it back to 0.
int gConfigurationNotices = 0;
void CountConfigurationNotice() { ++gConfigurationNotices; }

// Tests run the manager against a clock they move by hand and a capture file in a temporary
// folder. A test changes settings, calls AfterLoad to start the kit, moves gClock, and calls
// Update to have the kit mix up to that time. SetUp itself does not start the kit.
class AudioManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gClock = 0.0;
    gConfigurationNotices = 0;
    audiokit::SetOutputClock(&audiokit_test::TestClock);
    // The clock and the capture path are set before any test calls AfterLoad, as the start-up
    // chooses its output from them.
    audiokit::SetCaptureOutput(m_Folder.File("capture.wav").c_str());
    GetGlobalCallbacks().AudioInitializeCallbacks.Register(&CountConfigurationNotice);
    m_Manager.Reset();
    // At this rate a time in seconds becomes frames by multiplying with 48000, which the expected
    // numbers below rely on.
    m_Manager.m_SampleRate = 48000;
    SetManagerInContext(kManagerSlotAudioManager, &m_Manager);
  }
  void TearDown() override {
    // The kit is closed first, while its clock, capture path and manager slot are still in place.
    m_Manager.ReleaseBeforeDestroy();
    SetManagerInContext(kManagerSlotAudioManager, nullptr);
    GetGlobalCallbacks().AudioInitializeCallbacks.Unregister(&CountConfigurationNotice);
    // An injected failure that no call used up would otherwise strike in a later test.
    audiokit::ClearInjectedFailures();
    audiokit::SetCaptureOutput(nullptr);
    audiokit::SetOutputClock(nullptr);
  }
  // Builds the argument for the Python reader, with the path quoted against spaces.
  std::string Capture() const { return "wav '" + m_Folder.File("capture.wav") + "'"; }

  // Declared before the manager and so destroyed after it; the folder is still there while the
  // manager goes.
  audiokit_test::TempFolder m_Folder;
  AudioManager m_Manager{kMemBaseObject, CreationMode::Register};
};

TEST_F(AudioManagerTest, StartUpBuildsTheFourGroupsUnderTheMasterUnit) {
  m_Manager.AfterLoad(0);
  audiokit::System* system = m_Manager.GetKitSystem();
  ASSERT_NE(system, nullptr);
  EXPECT_TRUE(m_Manager.HasSoundManager());
  struct Expected {
    audiokit::ChannelGroup* group;
    const char* name;
    audiokit::ChannelGroup* parent;
  };
  // Two chains hang under the master group. In each one the group that follows the volume is a
  // child of the one that ignores it, so a volume set on the child does not reach sounds in the
  // parent.
  const Expected groups[] = {
      {m_Manager.GetChannelGroup_FX_IgnoreVolume(), "FX_IgnoreVol", m_Manager.GetChannelGroup_FMODMaster()},
      {m_Manager.GetChannelGroup_FX_UseVolume(), "FX_UseVol", m_Manager.GetChannelGroup_FX_IgnoreVolume()},
      {m_Manager.GetChannelGroup_NoFX_IgnoreVolume(), "NoFX_IgnoreVol", m_Manager.GetChannelGroup_FMODMaster()},
      {m_Manager.GetChannelGroup_NoFX_UseVolume(), "NoFX_UseVol", m_Manager.GetChannelGroup_NoFX_IgnoreVolume()},
  };
  for (const Expected& expected : groups) {
    ASSERT_NE(expected.group, nullptr) << expected.name;
    char name[32] = {};
    expected.group->getName(name, sizeof(name));
    EXPECT_STREQ(name, expected.name);
    audiokit::ChannelGroup* parent = nullptr;
    expected.group->getParentGroup(&parent);
    EXPECT_EQ(parent, expected.parent) << expected.name;
  }
  audiokit::DSP* head = nullptr;
  m_Manager.GetChannelGroup_FMODMaster()->getDSPHead(&head);
  // As head of the master group, the master unit lies in the path of all four groups.
  EXPECT_EQ(head, m_Manager.GetMasterDSP());
  char name[32] = {};
  head->getInfo(name, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(name, "MasterDSP");
  EXPECT_EQ(GetAudioHostClock().sampleRate, 48000u);
  EXPECT_EQ(GetAudioHostClock().dspBufferLength, 1024u);
}

TEST_F(AudioManagerTest, ASineUnderTheVolumeGroupPeaksAtTheVolumeAndTheTickCountsEveryFrame) {
  m_Manager.m_Volume = 0.5f;
  m_Manager.AfterLoad(0);
  ASSERT_NE(m_Manager.GetKitSystem(), nullptr);
  // The host clock is shared by the process and not reset by SetUp, so the start value is kept for
  // the difference below.
  const uint64_t tickAtStart = GetAudioHostClock().dspTick.load();
  audiokit_test::Sine sine;
  const audiokit::DSPDescription description = sine.Description();
  audiokit::DSP* unit = nullptr;
  ASSERT_EQ(m_Manager.GetKitSystem()->createDSP(&description, &unit), audiokit::kOK);
  audiokit::DSP* head = nullptr;
  m_Manager.GetChannelGroup_FX_UseVolume()->getDSPHead(&head);
  // The sine is an input of the group's head unit, so the group's volume of 0.5 applies to it and
  // the peak in the file shows that volume.
  ASSERT_EQ(head->addInput(unit, nullptr), audiokit::kOK);
  // The steps are uneven on purpose: the number of frames has to follow the time reached, 0.5 *
  // 48000 = 24000, and not the number of updates.
  for (double t : {0.1, 0.33, 0.5}) {
    gClock = t;
    m_Manager.Update();
  }
  // The system is closed before the file is read, so nothing is still being written to it.
  m_Manager.CloseAudioSystem();
  const audiokit_test::PeerReading reading = audiokit_test::ReadWithPeer(Capture());
  EXPECT_EQ(reading.rate, 48000);
  EXPECT_EQ(reading.frames, 24000);
  EXPECT_NEAR(reading.peak, 0.5, 2e-4);
  EXPECT_NEAR(reading.frequency, 440.0, 2.0);
  // The master unit's tick and the frames in the file are counted separately. Equality shows that
  // no frame was mixed without being counted, nor counted twice.
  EXPECT_EQ(GetAudioHostClock().dspTick.load() - tickAtStart, static_cast<uint64_t>(reading.frames));
  EXPECT_EQ(GetAudioHostClock().flags & 1u, 1u);
}

TEST_F(AudioManagerTest, DisabledAudioMakesNoKitObject) {
  m_Manager.m_DisableAudio = true;
  m_Manager.AfterLoad(0);
  EXPECT_EQ(m_Manager.GetKitSystem(), nullptr);
  EXPECT_FALSE(m_Manager.HasSoundManager());
  EXPECT_FALSE(std::filesystem::exists(m_Folder.File("capture.wav")));
  // The calls from here on must cope with a missing system; those with an answer give 0 or false.
  m_Manager.Update();
  m_Manager.SetVolume(0.5f);
  EXPECT_EQ(m_Manager.GetDSPClock(), 0u);
  EXPECT_EQ(m_Manager.GetOutputDriverCount(), 0);
  EXPECT_FALSE(m_Manager.SelectOutputDriver(nullptr));
}

TEST_F(AudioManagerTest, WithoutADriverTheKitRunsOnNoSound) {
  // No capture path, and SDL's audio cannot start in this process (its driver is one that does not exist).
  audiokit::SetCaptureOutput(nullptr);
  m_Manager.AfterLoad(0);
  ASSERT_NE(m_Manager.GetKitSystem(), nullptr);
  int32_t output = -1;
  m_Manager.GetKitSystem()->getOutput(&output);
  EXPECT_EQ(output, audiokit::kOutputNoSound);
  EXPECT_TRUE(m_Manager.HasSoundManager());
  gClock = 0.25;
  m_Manager.Update();
  // Time goes on without a device: 0.25 s at 48 kHz is 12000 frames.
  EXPECT_EQ(m_Manager.GetDSPClock(), 12000u);
}

TEST_F(AudioManagerTest, TheOutputFallsBackStepByStep) {
  struct Case {
    const char* operation;
    audiokit::Result result;
    int count;
    const char* message;
    int32_t output;  // -1: audio ends disabled
    int rate;
  };
  // Each row makes one kit call fail a number of times. A refused speaker mode falls back to
  // stereo and keeps the rate, a refused format falls back to 48000, and a first failed init goes
  // to the silent output. A second failed init leaves nothing to fall back to, so audio ends
  // disabled. A null message means that the row checks none.
  const Case cases[] = {
      {"System::setSpeakerMode", 1, 1,
       "FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo.",
       audiokit::kOutputCapture, 22050},
      {"System::setSoftwareFormat", audiokit::kErrInvalidParam, 1, nullptr, audiokit::kOutputCapture, 48000},
      {"System::init", audiokit::kErrOutputInit, 1,
       "FMOD failed to initialize the output device, attempting to initialize the null output.", audiokit::kOutputNoSound,
       22050},
      {"System::init", audiokit::kErrOutputInit, 2,
       "FMOD failed to initialize ... Error initializing output device.", -1, 0},
  };
  for (const Case& c : cases) {
    ReportRecorder recorder;
    m_Manager.Reset();
    // Differs from the fall-back of 48000, so the rate read back shows which of the two was used.
    m_Manager.m_SampleRate = 22050;
    audiokit::ClearInjectedFailures();
    audiokit::InjectFailure(c.operation, c.result, c.count);
    m_Manager.AfterLoad(0);
    if (c.message != nullptr) {
      EXPECT_EQ(recorder.Count(c.message), 1) << c.operation;
    }
    if (c.output < 0) {
      EXPECT_EQ(m_Manager.GetKitSystem(), nullptr) << c.operation;
      EXPECT_TRUE(m_Manager.m_DisableAudio) << c.operation;
      // There is no kit in this row, so the checks that read from it are passed over.
      continue;
    }
    ASSERT_NE(m_Manager.GetKitSystem(), nullptr) << c.operation;
    int32_t output = -1;
    int rate = 0;
    int32_t mode = 0;
    m_Manager.GetKitSystem()->getOutput(&output);
    m_Manager.GetKitSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    m_Manager.GetKitSystem()->getSpeakerMode(&mode);
    EXPECT_EQ(output, c.output) << c.operation;
    EXPECT_EQ(rate, c.rate) << c.operation;
    EXPECT_EQ(mode, audiokit::kSpeakerModeStereo) << c.operation;
    // The applied values keep the project's, so loading the same settings again restarts nothing.
    EXPECT_EQ(m_Manager.m_AppliedSampleRate, 22050) << c.operation;
    const int notices = gConfigurationNotices;
    m_Manager.AfterLoad(0);
    EXPECT_EQ(gConfigurationNotices, notices) << c.operation;
    m_Manager.ReleaseBeforeDestroy();
  }
}

TEST_F(AudioManagerTest, ASpeakerModeAboveTheDriversIsLoweredButRawNever) {
  // Mode 5 is more than the driver offers and comes down to stereo; mode 7 is passed on as it is.
  for (int32_t requested : {5, 7}) {
    m_Manager.Reset();
    m_Manager.m_DefaultSpeakerMode = requested;
    m_Manager.AfterLoad(0);
    ASSERT_NE(m_Manager.GetKitSystem(), nullptr);
    int32_t mode = 0;
    m_Manager.GetKitSystem()->getSpeakerMode(&mode);
    EXPECT_EQ(mode, requested == 7 ? 7 : audiokit::kSpeakerModeStereo) << requested;
    // The applied value keeps what was asked for, not what the kit got. Otherwise the second
    // AfterLoad would see a difference and restart.
    EXPECT_EQ(m_Manager.m_AppliedSpeakerMode, requested);
    const int notices = gConfigurationNotices;
    m_Manager.AfterLoad(0);
    EXPECT_EQ(gConfigurationNotices, notices) << "unchanged settings restart nothing";
    m_Manager.ReleaseBeforeDestroy();
  }
}

// A failed step after the output used to keep the system with its groups missing: the next AfterLoad set
// the volume of groups never made. The system is released and audio disabled instead.
TEST_F(AudioManagerTest, AFailedStepAfterTheOutputReleasesTheKitAndDisablesAudio) {
  // The calls are failed one at a time, so each row stops the start-up at a different point, with
  // a different part of the groups already made.
  const char* steps[] = {"System::setStreamBufferSize", "System::setCallback", "System::getMasterChannelGroup",
                         "System::createChannelGroup", "ChannelGroup::addGroup"};
  for (const char* step : steps) {
    ReportRecorder recorder;
    m_Manager.Reset();
    // Drops a failure left from the row before, so just this row's step fails.
    audiokit::ClearInjectedFailures();
    audiokit::InjectFailure(step, audiokit::kErrMemory);
    // Called directly and not through AfterLoad, because its answer is part of what is checked.
    EXPECT_FALSE(m_Manager.InitAudioSystem()) << step;
    EXPECT_EQ(m_Manager.GetKitSystem(), nullptr) << step;
    EXPECT_TRUE(m_Manager.m_DisableAudio) << step;
    EXPECT_FALSE(m_Manager.HasSoundManager()) << step;
    EXPECT_EQ(m_Manager.GetLastErrorCode(), audiokit::kErrMemory) << step;
    // Loading again must not start the kit after the failure, and the volume and update calls must
    // accept that there are no groups.
    m_Manager.AfterLoad(0);
    m_Manager.SetVolume(0.25f);
    m_Manager.Update();
    EXPECT_EQ(m_Manager.GetKitSystem(), nullptr) << step;
  }
}

TEST_F(AudioManagerTest, CheckConsistencyClampsEverySetting) {
  struct Case {
    // Pointers to members let one loop test fields that otherwise share no code.
    int32_t AudioManager::*field;
    int32_t stored, used;
  };
  // The rows give the range of each setting: buffer 0 to 8192, real voices 1 to 255, speaker mode
  // 1 to 7, rate 0 to 96000, virtual voices 1 to 4095. The last row is inside its range and must
  // come back unchanged.
  const Case cases[] = {
      {&AudioManager::m_DSPBufferSize, 10000, 8192},     {&AudioManager::m_DSPBufferSize, -3, 0},
      {&AudioManager::m_RealVoiceCount, 0, 1},           {&AudioManager::m_RealVoiceCount, 300, 255},
      {&AudioManager::m_DefaultSpeakerMode, 9, 7},       {&AudioManager::m_DefaultSpeakerMode, 0, 1},
      {&AudioManager::m_SampleRate, -1, 0},              {&AudioManager::m_SampleRate, 192000, 96000},
      {&AudioManager::m_VirtualVoiceCount, -5, 1},       {&AudioManager::m_VirtualVoiceCount, 5000, 4095},
      {&AudioManager::m_SampleRate, 44100, 44100},
  };
  for (const Case& c : cases) {
    // Back to the defaults for each row, so the field under test is the one that is out of range.
    m_Manager.Reset();
    m_Manager.*c.field = c.stored;
    m_Manager.CheckConsistency();
    EXPECT_EQ(m_Manager.*c.field, c.used) << c.stored;
  }
  struct FloatCase {
    float AudioManager::*field;
    float stored, used;
  };
  // Volume is held between 0 and 1, the rolloff scale is cut at 10, and the Doppler factor may not
  // be negative. The 2.5 row shows that the Doppler factor is not cut at 1.
  const FloatCase floats[] = {{&AudioManager::m_Volume, 1.5f, 1.0f},          {&AudioManager::m_Volume, -1.0f, 0.0f},
                              {&AudioManager::m_RolloffScale, 11.0f, 10.0f},  {&AudioManager::m_DopplerFactor, -2.0f, 0.0f},
                              {&AudioManager::m_DopplerFactor, 2.5f, 2.5f}};
  for (const FloatCase& c : floats) {
    m_Manager.Reset();
    m_Manager.*c.field = c.stored;
    m_Manager.CheckConsistency();
    EXPECT_EQ(m_Manager.*c.field, c.used) << c.stored;
  }
}

TEST_F(AudioManagerTest, OnlyNumericChangesRestartTheKit) {
  m_Manager.AfterLoad(0);
  ASSERT_NE(m_Manager.GetKitSystem(), nullptr);
  m_Manager.m_VirtualizeEffects = !m_Manager.m_VirtualizeEffects;
  m_Manager.m_Volume = 0.25f;
  m_Manager.AfterLoad(0);
  // Neither change restarts the kit, yet both take effect: the flag becomes the applied one and
  // the volume reaches the running groups.
  EXPECT_EQ(gConfigurationNotices, 0);
  EXPECT_EQ(m_Manager.m_AppliedVirtualizeEffects, m_Manager.m_VirtualizeEffects);
  float volume = 0.0f;
  m_Manager.GetChannelGroup_NoFX_UseVolume()->getVolume(&volume);
  EXPECT_EQ(volume, 0.25f);
  int32_t AudioManager::*numeric[] = {&AudioManager::m_DSPBufferSize, &AudioManager::m_RealVoiceCount,
                                      &AudioManager::m_VirtualVoiceCount, &AudioManager::m_SampleRate,
                                      &AudioManager::m_DefaultSpeakerMode};
  // Paired with the fields above by index. Each value has to differ from the setting in force, or
  // the load would see no change.
  const int32_t values[] = {512, 16, 100, 44100, 1};
  audiokit::System* const system = m_Manager.GetKitSystem();
  for (int i = 0; i < 5; ++i) {
    m_Manager.*numeric[i] = values[i];
    m_Manager.AfterLoad(0);
    // The changes add up and none is taken back, so exactly one more notice per step also shows
    // that earlier ones do not cause a second restart.
    EXPECT_EQ(gConfigurationNotices, i + 1) << values[i];
    // A reload closes and starts the same system object: the hooks go in once per run.
    EXPECT_EQ(m_Manager.GetKitSystem(), system) << values[i];
  }
  unsigned length = 0;
  m_Manager.GetKitSystem()->getDSPBufferSize(&length, nullptr);
  // The buffer size was the first of the five changes, so it has also lasted through the four
  // restarts after it.
  EXPECT_EQ(length, 512u);
  EXPECT_EQ(m_Manager.m_AppliedSampleRate, 44100);
  m_Manager.GetChannelGroup_FX_UseVolume()->getVolume(&volume);
  EXPECT_EQ(volume, 0.25f) << "the volume is applied to the new groups";
}

// A source that plays nothing and records what the manager tells it: whether its start has a
// delay, the clock value of that start, and how often the pause changed.
struct RecordingSource : AudioPlayback {
  bool started = false;
  bool hasDelay = false;
  uint64_t start = 0;
  int pauseChanges = 0;
  void PlaybackScheduledStart(bool delay, uint64_t at) override {
    started = true;
    hasDelay = delay;
    start = at;
  }
  void PlaybackPauseChanged() override { ++pauseChanges; }
};

TEST_F(AudioManagerTest, PausedSpansCountOnceAndScheduledStartsFollowThem) {
  m_Manager.AfterLoad(0);
  // Moves the clock and lets the kit mix up to it, so the DSP clock stands at t * 48000 when the
  // next pause call reads it.
  auto advance = [&](double t) {
    gClock = t;
    m_Manager.Update();
  };
  advance(0.5);
  m_Manager.SetPause(true);  // paused from frame 24000
  advance(1.0);
  m_Manager.SetApplicationPause(true);  // the first pause start stays
  advance(1.5);
  m_Manager.SetPause(false);  // still paused by the application
  // One of the two pauses still holds. The span is added only when the last one ends, so the count
  // has not moved yet.
  EXPECT_EQ(m_Manager.GetPausedDSPTicks(), 0u);
  advance(2.0);
  m_Manager.SetApplicationPause(false);  // resumed at frame 96000
  // The span runs from the first pause at 24000 to the last resume at 96000, which is 72000
  // frames. Adding the two pauses separately would count their overlap twice.
  EXPECT_EQ(m_Manager.GetPausedDSPTicks(), 72000u);
  // Ending a pause that is not there adds nothing.
  m_Manager.SetApplicationPause(false);
  EXPECT_EQ(m_Manager.GetPausedDSPTicks(), 72000u);
  advance(2.5);

  RecordingSource absolute, relative, immediate;
  // The sign chooses the meaning: a positive time is a point on the clock without its pauses, a
  // negative one is a delay from now, and 0 starts at once.
  m_Manager.ScheduleSourceStart(absolute, 3.0);
  m_Manager.ScheduleSourceStart(relative, -0.5);
  m_Manager.ScheduleSourceStart(immediate, 0.0);
  const uint64_t now = m_Manager.GetDSPClock();
  EXPECT_EQ(now, 120000u);
  m_Manager.ProcessScheduledSources();
  EXPECT_TRUE(absolute.hasDelay);
  // 3 s is frame 144000, and the 72000 paused frames are added, giving 216000.
  EXPECT_EQ(absolute.start, 3u * 48000u + 72000u);
  EXPECT_TRUE(relative.hasDelay);
  // The delay of 0.5 s is 24000 frames from the current 120000, giving 144000. Paused time is not
  // added, as it is already part of the clock.
  EXPECT_EQ(relative.start, now + 24000u);
  EXPECT_TRUE(immediate.started);
  EXPECT_FALSE(immediate.hasDelay);
  // Processing also tells the source its pause state once, so the next real change makes it 2.
  EXPECT_EQ(immediate.pauseChanges, 1);
  // Every one now plays: a pause change reaches them all.
  m_Manager.SetPause(true);
  EXPECT_EQ(absolute.pauseChanges, 2);
  EXPECT_EQ(relative.pauseChanges, 2);
  // The sources are locals and the manager is not, so they are taken out before they go out of
  // scope.
  m_Manager.RemoveSource(absolute);
  m_Manager.RemoveSource(relative);
  m_Manager.RemoveSource(immediate);
}

// The callback has no arguments, so it finds the manager through this pointer.
AudioManager* gNested = nullptr;
// Asks for another notice from inside a notice. Nothing here ends the chain; it relies on the
// manager's limit on the depth.
void NestedNotice() {
  ++gConfigurationNotices;
  gNested->m_ConfigurationChanged = true;
  gNested->NotifyConfigurationChanged();
}

TEST_F(AudioManagerTest, TheThirdNestedConfigurationNoticeIsRefused) {
  // The counting callback is exchanged for the nested one, which does its own counting. With both
  // registered, the notices would be counted twice.
  GetGlobalCallbacks().AudioInitializeCallbacks.Unregister(&CountConfigurationNotice);
  GetGlobalCallbacks().AudioInitializeCallbacks.Register(&NestedNotice);
  gNested = &m_Manager;
  ReportRecorder recorder;
  m_Manager.m_ConfigurationChanged = true;
  m_Manager.NotifyConfigurationChanged();
  GetGlobalCallbacks().AudioInitializeCallbacks.Unregister(&NestedNotice);
  // The outer call and one nested call reach the callback. The third is refused with the message
  // before it gets there.
  EXPECT_EQ(gConfigurationNotices, 2);
  EXPECT_EQ(recorder.Count("It appears that OnAudioConfigurationChanged is being called recursively and therefore the "
                           "calls have been aborted after two recursions. Use the deviceWasChanged argument to only "
                           "call AudioSettings.SetConfiguration in response to device changes."),
            1);
  // The depth is counted back down as the calls return. If it stayed up, later notices would be
  // refused as well.
  EXPECT_EQ(m_Manager.m_ConfigurationCallDepth, 0);
}

TEST_F(AudioManagerTest, ADeviceChangeFollowsTheDriverOrReloadsTheSystem) {
  m_Manager.AfterLoad(0);
  audiokit::System* system = m_Manager.GetKitSystem();
  ASSERT_NE(system, nullptr);
  audiokit::Guid guid{};
  ASSERT_EQ(system->getDriverInfo(0, nullptr, 0, &guid), audiokit::kOK);
  AudioDriverID id{};
  // The kit and the engine have their own identifier types, so the 16 bytes are copied across.
  std::memcpy(id.bytes, guid.bytes, 16);
  ASSERT_TRUE(m_Manager.SelectOutputDriver(&id));
  EXPECT_FALSE(m_Manager.m_ConfigurationChanged) << "the current driver already";
  // The choice above was answered without a change, so the identifier is stored by hand for the
  // case where the driver is still present.
  m_Manager.m_CurrentDriverID = id;
  // Only marks the change; the manager deals with it in the Update that follows.
  system->NotifyDeviceListChanged();
  m_Manager.Update();
  EXPECT_EQ(gConfigurationNotices, 1) << "scripts are told";
  EXPECT_FALSE(m_Manager.m_DeviceWasChanged);

  ReportRecorder recorder;
  // With the first byte inverted the identifier no longer matches the driver, so following it
  // fails and the system is reloaded.
  m_Manager.m_CurrentDriverID.bytes[0] ^= 0xFF;
  m_Manager.GetKitSystem()->NotifyDeviceListChanged();
  m_Manager.Update();
  EXPECT_EQ(recorder.Count("Default audio device was changed, but the audio system failed to initialize it (No "
                           "errors.). Attempting to reset sound system."),
            1);
  // The request was carried out within the same update and is not left standing for the next one.
  EXPECT_FALSE(m_Manager.IsResetRequested());
  EXPECT_EQ(gConfigurationNotices, 2) << "the reload tells scripts";
  // The reload drops the old groups, so this has to be a newly made one.
  EXPECT_NE(m_Manager.GetChannelGroup_FX_UseVolume(), nullptr);
}

TEST(AudioKitReports, TheStandardReportNamesTheFileLineExpressionAndText) {
  ReportRecorder recorder;
  ReportKitError(audiokit::kErrInvalidParam, 610, "m_FMODSystem->getVersion(&version)");
  // An error number without a text of its own is reported as unknown, with the rest of the message
  // unchanged.
  ReportKitError(96, 913, "m_FMODSystem->getNumDrivers (&numDrivers)");
  ReportKitError(audiokit::kOK, 1, "nothing");
  const std::vector<physics_test::Report> reports = recorder.Reports();
  // Three calls but two reports: a result of kOK is not reported.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].message,
            "Runtime/Audio/AudioManager(610) : Error executing m_FMODSystem->getVersion(&version) (An invalid parameter "
            "was passed to this function.)");
  EXPECT_EQ(reports[1].message,
            "Runtime/Audio/AudioManager(913) : Error executing m_FMODSystem->getNumDrivers (&numDrivers) (Unknown error.)");
  // Masked, because the mode may hold other bits beside the error ones.
  EXPECT_EQ(reports[0].mode & kLogModeError, kLogModeError);
}

TEST(AudioKitHooks, MemoryTypesChooseTheirLabels) {
  // A label of its own goes to the values 1, 2, 4 and 8; combinations such as 3 or 5 get the
  // general one. In 0x70004 the upper bits are ignored and the remaining 4 gives the sample label.
  const std::pair<uint32_t, MemLabel> cases[] = {
      {1, kMemFMODStream},   {2, kMemFMODStream},  {4, kMemFMODSample}, {8, kMemFMODExtraDSP},
      {3, kMemFMOD},         {5, kMemFMOD},        {6, kMemFMOD},       {7, kMemFMOD},
      {0x10, kMemFMOD},      {0, kMemFMOD},        {0x70004, kMemFMODSample}};
  for (const auto& [type, label] : cases) EXPECT_EQ(KitMemoryLabel(type), label) << type;
  void* block = KitAllocate(100, 8);
  ASSERT_NE(block, nullptr);
  // The block is aligned to 16 although the request does not ask for it, and code using it may
  // count on that.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  // The old pointer is replaced by the result, since the block may move when it grows from 100 to
  // 4000 bytes.
  block = KitReallocate(block, 4000, 8);
  ASSERT_NE(block, nullptr);
  KitFree(block, 8);
}

TEST(AudioKitHooks, FilesOpenReadSeekAndCloseThroughTheEngine) {
  audiokit_test::TempFolder folder;
  const std::string path = folder.File("data.bin");
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite("0123456789", 1, 10, file);
    std::fclose(file);
  }
  void* handle = nullptr;
  // The size pointer is null here, which the hook has to accept.
  EXPECT_EQ(KitFileOpen(folder.File("missing.bin").c_str(), 0, nullptr, &handle, nullptr), audiokit::kErrFileNotFound);
  unsigned size = 0;
  ASSERT_EQ(KitFileOpen(path.c_str(), 0, &size, &handle, nullptr), audiokit::kOK);
  EXPECT_EQ(size, 10u);
  char buffer[16] = {};
  unsigned read = 0;
  // From position 6 a read of three bytes gives "678" and leaves the position at 9.
  EXPECT_EQ(KitFileSeek(handle, 6, nullptr), audiokit::kOK);
  EXPECT_EQ(KitFileRead(handle, buffer, 3, &read, nullptr), audiokit::kOK);
  EXPECT_EQ(std::string(buffer, read), "678");
  // One byte is left of the eight asked for. The hook delivers it and still answers end of file,
  // so callers must look at the count as well as the result.
  EXPECT_EQ(KitFileRead(handle, buffer, 8, &read, nullptr), audiokit::kErrFileEOF);
  EXPECT_EQ(read, 1u);
  // The file has 10 bytes, so position 11 lies past its end and is refused.
  EXPECT_EQ(KitFileSeek(handle, 11, nullptr), audiokit::kErrFileBad);
  EXPECT_EQ(KitFileClose(handle, nullptr), audiokit::kOK);
  EXPECT_EQ(KitFileClose(nullptr, nullptr), audiokit::kErrFileBad);
  EXPECT_EQ(KitFileRead(nullptr, buffer, 1, &read, nullptr), audiokit::kErrInvalidFileHandle);
  EXPECT_EQ(KitFileSeek(nullptr, 0, nullptr), audiokit::kErrInvalidFileHandle);
}

}  // namespace

namespace {

// The kit's reverb units beside the master unit (inputs of the output unit) move below it, into the
// first group under the master group; every other unit stays.
TEST_F(AudioManagerTest, ReverbUnitsAreReroutedBelowTheMasterUnit) {
  m_Manager.AfterLoad(0);
  audiokit::System* system = m_Manager.GetKitSystem();
  ASSERT_NE(system, nullptr);
  audiokit::DSP* head = nullptr;
  m_Manager.GetChannelGroup_FMODMaster()->getDSPHead(&head);
  audiokit::DSP* card = nullptr;
  // The output of the master group's head is the unit that the reverbs of the kit are attached to,
  // so the test units are added there.
  ASSERT_EQ(head->getOutput(0, &card, nullptr), audiokit::kOK);
  audiokit::DSP* units[2] = {};
  // The second name begins with the first, so a comparison of the start alone would move both.
  const char* names[2] = {"SFX Reverb", "SFX Reverb 2"};
  for (int i = 0; i < 2; ++i) {
    audiokit::DSPDescription description{};
    std::snprintf(description.name, sizeof(description.name), "%s", names[i]);
    ASSERT_EQ(system->createDSP(&description, &units[i]), audiokit::kOK);
    ASSERT_EQ(card->addInput(units[i], nullptr), audiokit::kOK);
  }
  m_Manager.RerouteReverbUnits();
  audiokit::DSP* fxIgnore = nullptr;
  m_Manager.GetChannelGroup_FX_IgnoreVolume()->getDSPHead(&fxIgnore);
  audiokit::DSP* reverbOutput = nullptr;
  ASSERT_EQ(units[0]->getOutput(0, &reverbOutput, nullptr), audiokit::kOK);
  EXPECT_EQ(reverbOutput, fxIgnore);
  int outputs = 0;
  units[0]->getNumOutputs(&outputs);
  // One output means the unit was moved: the old connection is gone and it is not heard through
  // two paths.
  EXPECT_EQ(outputs, 1);
  audiokit::DSP* otherOutput = nullptr;
  ASSERT_EQ(units[1]->getOutput(0, &otherOutput, nullptr), audiokit::kOK);
  EXPECT_EQ(otherOutput, card) << "only a unit named exactly so moves";
  int cardInputs = 0;
  card->getNumInputs(&cardInputs);
  // The unit had three inputs before the call and has lost just the one that moved.
  EXPECT_EQ(cardInputs, 2) << "the master unit and the other unit";
}

TEST_F(AudioManagerTest, AFailedCallOfTheReverbWalkIsReportedWithItsLine) {
  m_Manager.AfterLoad(0);
  // Made after the start-up, so it hears only the walk that is called directly below.
  ReportRecorder recorder;
  audiokit::InjectFailure("DSP::getNumInputs", audiokit::kErrInvalidHandle);
  m_Manager.RerouteReverbUnits();
  EXPECT_EQ(recorder.Count("Runtime/Audio/AudioManager(755) : Error executing dspMasterParent->getNumInputs(&numInputs) "
                           "(An invalid object handle was used.)"),
            1);
}

}  // namespace

namespace {

TEST_F(AudioManagerTest, ListenerAttributesReachTheKitWithForwardBeforeUp) {
  m_Manager.AfterLoad(0);
  ASSERT_NE(m_Manager.GetKitSystem(), nullptr);
  m_Manager.SetListenerAttributes(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
  // The call gives position, velocity, up and forward. The kit's array has forward before up, so
  // the last two vectors change places: (0, 0, 1) comes first and then (0, 1, 0).
  const float expected[12] = {1, 2, 3, 4, 5, 6, 0, 0, 1, 0, 1, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m_Manager.GetKitSystem()->m_Listener[i], expected[i]) << i;
  EXPECT_FALSE(m_Manager.HasSpatializerPlugin());
  // The answer follows the setting at once, without a new load.
  m_Manager.m_SpatializerPlugin = "Spatial";
  EXPECT_TRUE(m_Manager.HasSpatializerPlugin());
}

TEST(AudioVelocityUpdate, ABodyOnTheObjectOrAnAncestorMakesItFollowTheFixedStep) {
  // Declared before the physics scope, so it is destroyed after it and the job system is still
  // there when physics ends.
  physics_test::ScopedJobSystem jobs(0);
  physics_test::ScopedPhysics physics;
  Rigidbody* body = physics_test::AddBody("carrier", Vector3f(0, 0, 0));
  GameObject* child = CreateGameObject("rider");
  GameObject* free = CreateGameObject("free");
  child->GetTransform()->SetParent(body->GetGameObject().GetTransform(), false);
  EXPECT_EQ(AudioManager::GetVelocityUpdateMode(body->GetGameObject()), 1);
  // The child has no body of its own; the mode comes from the parent's.
  EXPECT_EQ(AudioManager::GetVelocityUpdateMode(*child), 1);
  EXPECT_EQ(AudioManager::GetVelocityUpdateMode(*free), 2);
  DestroyObjectImmediate(free, true);
  physics_test::DestroyBody(body);
}

}  // namespace

namespace {

TEST_F(AudioManagerTest, TheAudioSessionFollowsThePlayerSettings) {
  struct Case {
    bool recording, overrideMusic;
    int32_t category;
    bool mixWithOthers;
  };
  // Recording gives category 4 whatever the other setting is. Without it, overriding the music
  // gives 2 and leaving it alone gives 1. Mixing with others depends on the music setting alone
  // and is its opposite.
  const Case cases[] = {{false, false, 1, true}, {false, true, 2, false}, {true, false, 4, true}, {true, true, 4, false}};
  for (const Case& c : cases) {
    PlayerSettings player(kMemBaseObject, CreationMode::Register);
    player.prepareIOSForRecording = c.recording;
    player.overrideIPodMusic = c.overrideMusic;
    SetManagerInContext(kManagerSlotPlayerSettings, &player);
    m_Manager.Reset();
    // The session values are read from the player settings during start-up, so each row starts the
    // kit anew.
    m_Manager.AfterLoad(0);
    ASSERT_NE(m_Manager.GetKitSystem(), nullptr);
    EXPECT_EQ(m_Manager.GetKitSystem()->m_Session.sessionCategory, c.category) << c.recording << c.overrideMusic;
    EXPECT_FALSE(m_Manager.GetKitSystem()->m_Session.forceSpeakerOutput);
    EXPECT_EQ(m_Manager.GetKitSystem()->m_Session.forceMixWithOthers, c.mixWithOthers) << c.recording << c.overrideMusic;
    m_Manager.ReleaseBeforeDestroy();
    // The settings object ends with this pass of the loop, so the slot is emptied before the
    // pointer in it goes stale.
    SetManagerInContext(kManagerSlotPlayerSettings, nullptr);
  }
}

}  // namespace

namespace {

TEST_F(AudioManagerTest, ACaptureFileThatCannotBeMadeFallsBackToNoSound) {
  // The parent folder does not exist, so the file cannot be created. Unlike a missing driver, this
  // shows up only when the output is initialized.
  audiokit::SetCaptureOutput(m_Folder.File("missing-folder/capture.wav").c_str());
  ReportRecorder recorder;
  m_Manager.AfterLoad(0);
  ASSERT_NE(m_Manager.GetKitSystem(), nullptr);
  EXPECT_EQ(recorder.Count("FMOD failed to initialize the output device, attempting to initialize the null output."), 1);
  int32_t output = -1;
  m_Manager.GetKitSystem()->getOutput(&output);
  EXPECT_EQ(output, audiokit::kOutputNoSound);
  EXPECT_TRUE(m_Manager.HasSoundManager());
}

}  // namespace

namespace {

// Selecting a driver by its identifier: a refusal of the driver call (60) goes back to the driver before
// and fails; any other refusal goes on to the next driver; a selection tells scripts of the change.
TEST_F(AudioManagerTest, SelectingADriverFollowsTheKitsAnswer) {
  m_Manager.AfterLoad(0);
  audiokit::System* system = m_Manager.GetKitSystem();
  ASSERT_NE(system, nullptr);
  audiokit::Guid guid{};
  ASSERT_EQ(system->getDriverInfo(0, nullptr, 0, &guid), audiokit::kOK);
  AudioDriverID id{};
  std::memcpy(id.bytes, guid.bytes, 16);
  struct Case {
    audiokit::Result setDriver;
    bool selected;
  };
  // The selected flag also says what must be left behind: after a refusal neither the stored
  // identifier nor the change mark may have moved. The second row fails too, as no further driver
  // matches.
  for (const Case& c : {Case{audiokit::kErrOutputDriverCall, false}, Case{audiokit::kErrInvalidParam, false},
                        Case{audiokit::kOK, true}}) {
    // The identifier and the mark are cleared for each row, so a success has to set both itself.
    m_Manager.m_CurrentDriverID = {};
    m_Manager.m_ConfigurationChanged = false;
    audiokit::ClearInjectedFailures();
    // The current driver's identifier cannot be read, so the drivers are searched.
    audiokit::InjectFailure("System::getDriverInfo", audiokit::kErrInvalidParam);
    // Injected only for a refusal. In the last row setDriver runs normally and the search ends in
    // a selection.
    if (c.setDriver != audiokit::kOK) audiokit::InjectFailure("System::setDriver", c.setDriver);
    EXPECT_EQ(m_Manager.SelectOutputDriver(&id), c.selected) << c.setDriver;
    EXPECT_EQ(m_Manager.m_ConfigurationChanged, c.selected) << c.setDriver;
    EXPECT_EQ(std::memcmp(m_Manager.m_CurrentDriverID.bytes, id.bytes, 16) == 0, c.selected) << c.setDriver;
  }
  // Null asks for the default driver, which is stored as a cleared identifier.
  EXPECT_TRUE(m_Manager.SelectOutputDriver(nullptr));
  EXPECT_EQ(m_Manager.m_CurrentDriverID.bytes[0], 0);
  AudioDriverID unknown{};
  unknown.bytes[5] = 9;
  // No driver has this identifier, so the search ends without a match and the call fails.
  EXPECT_FALSE(m_Manager.SelectOutputDriver(&unknown));
}

}  // namespace
