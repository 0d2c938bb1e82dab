// The sound manager over the audio kit's capture output: sharing of sounds, opens that end in a later
// update, plays at once, deferred or refused with their messages, disposal, the channels' parameter
// buffer and clamps, the position retry and the end callback, and the main-thread check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Audio/SoundTestSupport.h"
#include "AudioKit/AudioKitTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/SoundChannel.h"
#include "Runtime/Audio/SoundManager.h"
#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace sound_manager_test {

TEST_F(SoundManagerTest, OnlyShareableRequestsOfTheSameResourceSubSoundAndModeShare) {
  const uint32_t mode = audiokit::kModeLoopOff;
  SoundHandle first = Sounds().GetHandle(m_Resource, -1, mode, SoundHandle::kSoundShareable, nullptr, false);
  ASSERT_FALSE(first.IsEmpty());
  EXPECT_EQ(first.GetLoadState(), SoundHandleAPI::kLoadStateLoaded);
  struct Case {
    const char* name;
    int subSound;
    uint32_t mode;
    uint32_t flags;
    bool forceNew;
    bool shared;
  };
  const Case cases[] = {
      {"same", -1, mode, SoundHandle::kSoundShareable, false, true},
      {"forced new", -1, mode, SoundHandle::kSoundShareable, true, false},
      {"other mode", -1, audiokit::kModeLoopNormal, SoundHandle::kSoundShareable, false, false},
      {"other sub-sound", 0, mode, SoundHandle::kSoundShareable, false, false},
      // The found sound's flags decide: a clip's request may get a shareable sound.
      {"clip flags", -1, mode, SoundHandle::kSoundOneChannelPerInstance, false, true},
  };
  for (const Case& c : cases) {
    SoundHandle other = Sounds().GetHandle(m_Resource, c.subSound, c.mode, c.flags, nullptr, c.forceNew);
    ASSERT_FALSE(other.IsEmpty()) << c.name;
    EXPECT_EQ(other.GetInstance() == first.GetInstance(), c.shared) << c.name;
  }
  // Sounds of clip requests (flags 0 or 2) are never shared, even with another clip request.
  StreamedResource clipResource = m_Resource;
  clipResource.m_Size -= 2;
  for (const uint32_t flags : {0u, SoundHandle::kSoundOneChannelPerInstance}) {
    SoundHandle clipA = Sounds().GetHandle(clipResource, -1, mode, flags, nullptr, false);
    SoundHandle clipB = Sounds().GetHandle(clipResource, -1, mode, flags, nullptr, false);
    ASSERT_FALSE(clipA.IsEmpty());
    EXPECT_NE(clipA.GetInstance(), clipB.GetInstance()) << flags;
  }
  // The length of a loaded sound in milliseconds; a plain WAVE sound uses the opened sound itself.
  EXPECT_FLOAT_EQ(first->GetLengthMS(), 100.0f);
  EXPECT_EQ(first.GetInstance()->m_FSB, nullptr);
  EXPECT_NE(first.GetInstance()->m_Sound, nullptr);
}

TEST_F(SoundManagerTest, UserDataTagsAreTheCrcOfTheTypeTexts) {
  struct Case {
    const char* text;
  };
  for (const char* text : {kSoundInstanceUserDataText, kSoundChannelUserDataText}) {
    const uint32_t expected = CRC32End(CRC32Update(CRC32Begin(), text, std::strlen(text)));
    EXPECT_EQ(SoundUserDataTag(text), expected) << text;
  }
  // zlib's CRC-32 of the instance text, computed apart from the engine.
  const std::string line = std::string(build_paths::kPython) + " -c \"import zlib,sys; sys.stdout.write(str(zlib.crc32(b'" +
                           kSoundInstanceUserDataText + "')))\"";
  std::FILE* pipe = popen(line.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char text[64] = {};
  ASSERT_NE(std::fgets(text, sizeof(text), pipe), nullptr);
  pclose(pipe);
  EXPECT_EQ(SoundUserDataTag(kSoundInstanceUserDataText), std::stoul(text));
  SoundHandle sound = Sounds().GetHandle(m_Resource, -1, 0, 0, nullptr, false);
  void* userData = nullptr;
  ASSERT_EQ(sound.GetInstance()->m_Sound->getUserData(&userData), audiokit::kOK);
  EXPECT_EQ(SoundUserDataObject(userData, kSoundInstanceUserDataText), sound.GetInstance());
  EXPECT_EQ(SoundUserDataObject(userData, kSoundChannelUserDataText), nullptr);
}

// A plain file asked for as a bank is retried once without the suggestion; a file the kit cannot read
// reports its error and gives the empty handle.
TEST_F(SoundManagerTest, CreatingASoundRetriesWithoutTheBankTypeAndReportsFailures) {
  ReportRecorder reports;
  SoundHandle::Instance* instance = nullptr;
  ASSERT_EQ(CreateSoundInstance(&instance, m_Tone.c_str(), 0, nullptr, 0, 0, nullptr), audiokit::kOK);
  ASSERT_NE(instance, nullptr);
  EXPECT_NE(instance->m_FSB, nullptr);
  SoundHandle adopted = Sounds().IntegrateFMODSound(instance, m_Resource, 0, -1, SoundHandleAPI::kLoadStateOpeningFSB);
  EXPECT_EQ(adopted.GetLoadState(), SoundHandleAPI::kLoadStateLoaded);
  EXPECT_EQ(CreateSoundInstance(nullptr, m_Tone.c_str(), 0, nullptr, 0, 0, nullptr), audiokit::kErrInvalidParam);
  const std::string absent = m_Folder.File("absent.wav");
  StreamedResource missing;
  missing.m_Source = absent.c_str();
  SoundHandle none = Sounds().GetHandle(missing, -1, 0, 0, nullptr, false);
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_EQ(reports.Count("Error: Cannot create FMOD::Sound instance for resource " + absent + ", (" +
                          audiokit::ErrorString(audiokit::kErrFileNotFound) + ")"),
            1);
}

// A play asked for while the sound opens returns a waiting channel at once; its buffered values reach
// the kit channel as stored when a later update starts it.
TEST_F(SoundManagerTest, APlayWhileOpeningStartsInALaterUpdateWithItsBufferedValues) {
  SoundHandle sound = Sounds().GetHandle(m_Resource, -1, audiokit::kModeNonBlocking, 0, nullptr, false);
  ASSERT_FALSE(sound.IsEmpty());
  EXPECT_EQ(sound.GetLoadState(), SoundHandleAPI::kLoadStateOpeningFSB);
  SoundChannel channel = sound.CreateChannel(false);
  ASSERT_FALSE(channel.IsEmpty());
  bool playing = true, isVirtual = false;
  EXPECT_EQ(channel->isPlaying(&playing), audiokit::kOK);
  EXPECT_FALSE(playing);
  EXPECT_EQ(channel->isVirtual(&isVirtual), audiokit::kOK);
  EXPECT_TRUE(isVirtual);
  uint32_t clock = 0, ignored = 0;
  m_Manager.GetKitSystem()->getDSPClock(&ignored, &clock);
  EXPECT_EQ(channel->setDelay(audiokit::kDelayTypeDSPClockStart, 0, clock + 960), audiokit::kOK);
  EXPECT_EQ(channel->set3DPanLevel(0.75f), audiokit::kOK);
  EXPECT_EQ(channel->set3DMinMaxDistance(2.0f, 7.0f), audiokit::kOK);
  EXPECT_EQ(channel->setPan(-0.5f), audiokit::kOK);
  EXPECT_EQ(channel->SetLoop(true), audiokit::kOK);
  EXPECT_EQ(channel->SetPositionPCM(100), audiokit::kOK);
  channel->m_ChannelVolume = 0.25f;
  channel->m_Pitch = 2.0f;
  uint32_t high = 1, low = 0;
  EXPECT_EQ(channel->getDelay(audiokit::kDelayTypeDSPClockStart, &high, &low), audiokit::kOK);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(low, clock + 960);
  UpdateUntilOpened(sound);
  ASSERT_EQ(sound.GetLoadState(), SoundHandleAPI::kLoadStateLoaded);
  // The update that saw the open end started the channel.
  audiokit::Channel* kit = channel->GetFMODChannel();
  ASSERT_NE(kit, nullptr);
  EXPECT_FALSE(channel->IsWaiting());
  EXPECT_FLOAT_EQ(kit->m_PanLevel, 0.75f);
  EXPECT_FLOAT_EQ(kit->m_MinDistance, 2.0f);
  EXPECT_FLOAT_EQ(kit->m_MaxDistance, 7.0f);
  EXPECT_FLOAT_EQ(kit->m_Pan, -0.5f);
  EXPECT_TRUE(kit->m_Loop);
  EXPECT_EQ(kit->m_Position, 100u);
  EXPECT_EQ(kit->m_StartClock, clock + 960u);
  EXPECT_FLOAT_EQ(kit->m_Volume, 0.25f);
  EXPECT_FLOAT_EQ(kit->m_Frequency, 2.0f * 48000.0f);
  EXPECT_FALSE(kit->m_Paused);
  // With a kit channel the setters clamp what they send and keep what they were given.
  struct Clamp {
    float minimum, maximum, sentMinimum, sentMaximum;
  };
  for (const Clamp& c : {Clamp{-1, 5, 0, 5}, Clamp{10, 5, 10, 10}, Clamp{2, 7, 2, 7}}) {
    EXPECT_EQ(channel->set3DMinMaxDistance(c.minimum, c.maximum), audiokit::kOK);
    EXPECT_FLOAT_EQ(kit->m_MinDistance, c.sentMinimum);
    EXPECT_FLOAT_EQ(kit->m_MaxDistance, c.sentMaximum);
  }
  EXPECT_EQ(channel->set3DPanLevel(1.5f), audiokit::kOK);
  EXPECT_FLOAT_EQ(kit->m_PanLevel, 1.0f);
  EXPECT_FLOAT_EQ(channel->m_Buffer.panlevel, 1.5f);
  EXPECT_EQ(channel->set3DSpread(400.0f), audiokit::kOK);
  EXPECT_FLOAT_EQ(kit->m_Spread, 360.0f);
}

std::vector<std::string>* gCalls = nullptr;
void RecordCall(const char* operation) { gCalls->push_back(operation); }

// A channel that gets its kit channel late sends what waited in the fixed order, each value once, then
// volume, pitch and pause; values set on a started channel go at once.
TEST_F(SoundManagerTest, BufferedValuesReachALateChannelInTheirOrder) {
  SoundHandle sound = Sounds().GetHandle(m_Resource, -1, audiokit::kModeNonBlocking, 0, nullptr, false);
  SoundChannel channel = sound.CreateChannel(true);
  // Set in another order than they are sent, some twice.
  const SoundChannelInstance::ParameterBuffer::Vector position{1, 2, 3};
  channel->set3DSpread(10.0f);
  channel->set3DPanLevel(0.5f);
  channel->set3DMinMaxDistance(1.0f, 20.0f);
  channel->set3DDopplerLevel(0.5f);
  channel->set3DAttributes(&position, nullptr);
  channel->setPan(0.25f);
  channel->setDelay(audiokit::kDelayTypeDSPClockStart, 0, 10);
  channel->setPriority(7);
  channel->setChannelGroup(m_Manager.GetChannelGroup_FX_UseVolume());
  channel->SetPositionPCM(10);
  channel->SetLoop(true);
  channel->setMute(true);
  channel->setPan(0.5f);
  std::vector<std::string> calls;
  gCalls = &calls;
  audiokit::SetCallRecorder(&RecordCall);
  UpdateUntilOpened(sound);
  audiokit::SetCallRecorder(nullptr);
  gCalls = nullptr;
  ASSERT_NE(channel->GetFMODChannel(), nullptr);
  const std::vector<std::string> expected = {
      "Channel::setMute",         "Channel::setMode",        "Channel::setPosition",       "Channel::setChannelGroup",
      "Channel::setPriority",     "Channel::setDelay",       "Channel::setPan",            "Channel::set3DAttributes",
      "Channel::set3DDopplerLevel", "Channel::set3DMinMaxDistance", "Channel::set3DPanLevel", "Channel::set3DSpread",
      "Channel::setVolume",       "Channel::setFrequency",   "Channel::setPaused",
  };
  // The start itself may touch the channel before the buffer goes (the update's own volume and pause
  // follow the buffer): the buffer's part is the run that starts with the mute.
  const auto first = std::find(calls.begin(), calls.end(), "Channel::setMute");
  ASSERT_NE(first, calls.end());
  const std::vector<std::string> sent(first, calls.end());
  ASSERT_GE(sent.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + static_cast<long>(expected.size())), expected);
  EXPECT_FLOAT_EQ(channel->GetFMODChannel()->m_Pan, 0.5f);
  EXPECT_TRUE(channel->GetFMODChannel()->m_Paused);
}

// Buffered values go to the kit as stored, without the direct setters' clamps: the kit refuses a pan
// level of 1.5 and the refusal is reported under the buffer's line.
TEST_F(SoundManagerTest, BufferedValuesAreSentUnclamped) {
  ReportRecorder reports;
  SoundHandle sound = Sounds().GetHandle(m_Resource, -1, audiokit::kModeNonBlocking, 0, nullptr, false);
  SoundChannel channel = sound.CreateChannel(false);
  EXPECT_EQ(channel->set3DPanLevel(1.5f), audiokit::kOK);
  UpdateUntilOpened(sound);
  ASSERT_NE(channel->GetFMODChannel(), nullptr);
  EXPECT_EQ(reports.Count(std::string("Runtime/Audio/sound/SoundChannel(523) : Error executing "
                                      "channel->set3DPanLevel(panlevel) (") +
                          audiokit::ErrorString(audiokit::kErrInvalidParam) + ")"),
            1);
}

// The kit's answers to a play of a loaded sound: out of channels and other failures give the empty
// channel with their message; not ready defers the play, which the next update starts.
TEST_F(SoundManagerTest, PlaysReportTheKitsAnswerAndADeferredPlayStartsInTheNextUpdate) {
  SoundHandle sound = Sounds().GetHandle(m_Resource, -1, 0, 0, nullptr, false);
  ASSERT_EQ(sound.GetLoadState(), SoundHandleAPI::kLoadStateLoaded);
  ReportRecorder reports;
  audiokit::InjectFailure("System::playSound", audiokit::kErrChannelAlloc);
  EXPECT_TRUE(sound.CreateChannel(false).IsEmpty());
  EXPECT_EQ(reports.Count("Ran out of virtual channels. Sound will not be played."), 1);
  audiokit::InjectFailure("System::playSound", audiokit::kErrMemory);
  EXPECT_TRUE(sound.CreateChannel(false).IsEmpty());
  EXPECT_EQ(reports.Count(std::string("Sound could not be played. FMOD Error: ") +
                          audiokit::ErrorString(audiokit::kErrMemory)),
            1);
  // The failed plays left no channel instance behind.
  int channels = 0;
  for (SoundChannelInstance* ignored : Sounds().m_AllChannels) {
    (void)ignored;
    ++channels;
  }
  EXPECT_EQ(channels, 0);
  audiokit::InjectFailure("System::playSound", audiokit::kErrNotReady);
  SoundChannel deferred = sound.CreateChannel(false);
  ASSERT_FALSE(deferred.IsEmpty());
  EXPECT_EQ(reports.Count(std::string("Streaming system overload -- deferring playback. FMOD Error: ") +
                          audiokit::ErrorString(audiokit::kErrNotReady)),
            1);
  EXPECT_EQ(deferred->GetFMODChannel(), nullptr);
  Sounds().Update();
  ASSERT_FALSE(deferred.IsEmpty());
  EXPECT_NE(deferred->GetFMODChannel(), nullptr);
  bool playing = false;
  EXPECT_EQ(deferred->isPlaying(&playing), audiokit::kOK);
  EXPECT_TRUE(playing);
  // Started, the sound is loaded again and shares as before.
  Sounds().Update();
  EXPECT_EQ(sound.GetInstance()->m_ManagerNode.IsInList(), true);
}

// A disposed sound refuses plays with its message while a handle still reaches it; after Dispose every
// handle is empty; a sound disposed while opening waits for its open to end, then goes.
TEST_F(SoundManagerTest, DisposedSoundsRefusePlaysAndGoOnceTheirOpenEnds) {
  ReportRecorder reports;
  SoundHandle waiting = Sounds().GetHandle(m_Resource, -1, audiokit::kModeNonBlocking, 0, nullptr, false);
  SoundChannel stopped = waiting.CreateChannel(false);
  ASSERT_FALSE(stopped.IsEmpty());
  stopped->Stop();
  UpdateUntilOpened(waiting);
  // Every waiter was stopped: the update that started none disposed of the sound and destroyed it.
  EXPECT_TRUE(waiting.IsEmpty());
  EXPECT_TRUE(stopped.IsEmpty());
  // Queued for disposal while a handle still reaches it, a sound refuses plays with the message.
  SoundHandle queued = Sounds().GetHandle(m_Resource, -1, 0, 0, nullptr, false);
  Sounds().DisposeSound(queued.GetInstance());
  EXPECT_TRUE(queued.CreateChannel(false).IsEmpty());
  EXPECT_EQ(reports.Count("Error: Trying to play disposed sound!\n"), 1);
  SoundHandle sound = Sounds().GetHandle(m_Resource, -1, 0, 0, nullptr, false);
  SoundHandle copy = sound;
  sound.GetInstance()->Dispose();
  EXPECT_TRUE(sound.IsEmpty());
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_TRUE(copy.CreateChannel(false).IsEmpty());
  EXPECT_EQ(reports.Count("Error: Trying to play disposed sound!\n"), 1);
  Sounds().Update();
  EXPECT_TRUE(Sounds().m_DisposedSounds.empty());
  // Disposed while opening: kept until the open ends, then destroyed by an update.
  SoundHandle opening = Sounds().GetHandle(m_Resource, -1, audiokit::kModeNonBlocking, 0, nullptr, false);
  opening.GetInstance()->Dispose();
  Sounds().Update();
  while (!Sounds().m_DisposedWhileOpening.empty()) {
    Sounds().Update();
    std::this_thread::yield();
  }
  EXPECT_TRUE(Sounds().m_DisposedSounds.empty());
}

// A loaded sound whose last handle goes is disposed at once and destroyed by the next update.
TEST_F(SoundManagerTest, ALoadedSoundGoesWithItsLastHandle) {
  SoundHandle sound = Sounds().GetHandle(m_Resource, -1, 0, 0, nullptr, false);
  SoundHandle::Instance* instance = sound.GetInstance();
  SoundChannel channel = sound.CreateChannel(false);
  ASSERT_FALSE(channel.IsEmpty());
  sound.Release();
  // The channel's own handle keeps it.
  EXPECT_FALSE(instance->m_Disposed);
  audiokit::Channel* kit = channel->GetFMODChannel();
  ASSERT_NE(kit, nullptr);
  // The kit's end callback destroys the channel instance and empties every handle to it.
  SoundChannel copy = channel;
  ASSERT_EQ(kit->stop(), audiokit::kOK);
  EXPECT_TRUE(channel.IsEmpty());
  EXPECT_TRUE(copy.IsEmpty());
  ASSERT_FALSE(Sounds().m_DisposedSounds.empty());
  EXPECT_EQ(Sounds().m_DisposedSounds.front()->owner, instance);
  Sounds().Update();
  EXPECT_TRUE(Sounds().m_DisposedSounds.empty());
}

// A position the kit answers "not ready" is sent again by the channel's update, and by nothing else.
TEST_F(SoundManagerTest, APositionAnsweredNotReadyIsRetriedByTheUpdate) {
  SoundHandle sound = Sounds().GetHandle(m_Resource, -1, 0, 0, nullptr, false);
  SoundChannel channel = sound.CreateChannel(true);
  audiokit::Channel* kit = channel->GetFMODChannel();
  ASSERT_NE(kit, nullptr);
  EXPECT_TRUE(kit->m_Paused);
  audiokit::InjectFailure("Channel::setPosition", audiokit::kErrNotReady);
  EXPECT_EQ(channel->SetPositionPCM(1234), audiokit::kOK);
  EXPECT_EQ(kit->m_Position, 0u);
  EXPECT_EQ(channel->setPan(0.5f), audiokit::kOK);
  EXPECT_EQ(kit->m_Position, 0u);
  Sounds().Update();
  EXPECT_EQ(kit->m_Position, 1234u);
  EXPECT_FALSE(channel->m_Buffer.position_pcmDirty);
}

// A stream's position past what its fill has decoded is answered 54 by the kit: the channel keeps it and
// the manager's update sends it again until the fill has reached it.
TEST_F(SoundManagerTest, AStreamPositionIsRetriedByTheUpdateUntilTheFillReachesIt) {
  const std::string longTone = m_Folder.File("long.wav");
  ASSERT_TRUE(audiokit_test::WriteTone(longTone, 144000, 1, 48000, "2", 440.0, 0.5));
  StreamedResource resource;
  resource.m_Source = longTone.c_str();
  resource.m_Size = std::filesystem::file_size(longTone);
  SoundHandle sound = Sounds().GetHandle(resource, -1, audiokit::kModeCreateStream, 0, nullptr, false);
  ASSERT_EQ(sound.GetLoadState(), SoundHandleAPI::kLoadStateLoaded);
  SoundChannel channel = sound.CreateChannel(true);
  audiokit::Channel* kit = channel->GetFMODChannel();
  ASSERT_NE(kit, nullptr);
  ReportRecorder reports;
  EXPECT_EQ(channel->SetPositionPCM(130000), audiokit::kOK);
  EXPECT_TRUE(channel->m_Buffer.position_pcmDirty) << "the fill has not reached it";
  EXPECT_EQ(kit->m_Position, 0u);
  while (channel->m_Buffer.position_pcmDirty) {
    Sounds().Update();
    std::this_thread::yield();
  }
  EXPECT_EQ(kit->m_Position, 130000u);
  EXPECT_TRUE(reports.Reports().empty()) << "not ready is no failure";
}

// A callback of another kind of object, or without user data, changes nothing.
TEST_F(SoundManagerTest, TheChannelCallbackIgnoresForeignUserData) {
  SoundHandle sound = Sounds().GetHandle(m_Resource, -1, 0, 0, nullptr, false);
  SoundChannel channel = sound.CreateChannel(false);
  audiokit::Channel* kit = channel->GetFMODChannel();
  ASSERT_NE(kit, nullptr);
  SoundUserDataGeneric foreign;
  foreign.m_TypeText = kSoundInstanceUserDataText;
  foreign.m_TypeTag = SoundUserDataTag(kSoundInstanceUserDataText);
  foreign.m_Object = channel.GetInstance();
  for (void* data : {static_cast<void*>(&foreign), static_cast<void*>(nullptr)}) {
    kit->setUserData(data);
    SoundChannelInstance::FMODChannelCallback(kit, audiokit::kChannelCallbackEnd, nullptr, nullptr);
    EXPECT_FALSE(channel.IsEmpty());
  }
  kit->setUserData(&channel->m_UserData);
}

// The loading thread may build sounds: one it cannot open is thrown away there without the main-thread
// check stopping the process.
TEST_F(SoundManagerTest, TheLoadingThreadMayCreateSoundsThatFail) {
  const std::string absent = m_Folder.File("absent.wav");
  audiokit::Result result = audiokit::kOK;
  SoundHandle::Instance* made = nullptr;
  SoundHandle::Instance* failed = reinterpret_cast<SoundHandle::Instance*>(1);
  std::thread loading([&] {
    result = CreateSoundInstance(&failed, absent.c_str(), 0, nullptr, 0, 0, nullptr);
    CreateSoundInstance(&made, m_Tone.c_str(), 0, nullptr, 0, 0, nullptr);
  });
  loading.join();
  EXPECT_EQ(result, audiokit::kErrFileNotFound);
  EXPECT_EQ(failed, nullptr);
  ASSERT_NE(made, nullptr);
  SoundHandle sound = Sounds().IntegrateFMODSound(made, m_Resource, 0, -1, SoundHandleAPI::kLoadStateOpeningFSB);
  EXPECT_EQ(sound.GetLoadState(), SoundHandleAPI::kLoadStateLoaded);
}

// Shutting the kit down does not wait for plays the kit keeps deferring: their sound goes with the rest.
TEST_F(SoundManagerTest, ShutdownDoesNotWaitForPlaysTheKitKeepsDeferring) {
  SoundHandle sound = Sounds().GetHandle(m_Resource, -1, 0, 0, nullptr, false);
  audiokit::InjectFailure("System::playSound", audiokit::kErrNotReady, std::numeric_limits<int>::max());
  SoundChannel deferred = sound.CreateChannel(false);
  ASSERT_FALSE(deferred.IsEmpty());
  Sounds().Update();
  m_Manager.CloseAudioSystem();
  EXPECT_EQ(GetSoundManager(), nullptr);
  EXPECT_TRUE(sound.IsEmpty());
  EXPECT_TRUE(deferred.IsEmpty());
}

// A resource range past 4 GiB is refused: cut to the kit's 32 bits it would read other bytes.
TEST_F(SoundManagerTest, AResourcePastFourGibibytesIsRefused) {
  ReportRecorder reports;
  struct Case {
    const char* name;
    uint64_t offset, size;
  };
  const Case cases[] = {
      {"offset", uint64_t{1} << 32, m_Resource.m_Size},
      {"size", 0, (uint64_t{1} << 32) + m_Resource.m_Size},
  };
  for (const Case& c : cases) {
    StreamedResource far = m_Resource;
    far.m_Offset = c.offset;
    far.m_Size = c.size;
    EXPECT_TRUE(Sounds().GetHandle(far, -1, 0, 0, nullptr, false).IsEmpty()) << c.name;
  }
  int refusals = 0;
  for (const auto& report : reports.Reports())
    refusals += report.message.find("lies past 4 GiB") != std::string::npos ? 1 : 0;
  EXPECT_EQ(refusals, 2);
  // Inside 4 GiB the same file opens.
  EXPECT_FALSE(Sounds().GetHandle(m_Resource, -1, 0, 0, nullptr, false).IsEmpty());
}

using SoundManagerDeathTest = SoundManagerTest;

TEST_F(SoundManagerDeathTest, OperationsFromAnotherThreadStopTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        // The report goes to the console; the death test reads the error stream.
        SetLogPreprocessHook([](const EngineString& message, EngineString&, EngineString&, int, EngineString&, int&, int,
                                int) { std::fprintf(stderr, "%s\n", message.c_str()); });
        std::thread other([] { GetSoundManager(); });
        other.join();
      },
      "Function SoundManager \\*GetSoundManager\\(\\) may only be called from main thread!");
}

}  // namespace sound_manager_test
