// Audio clips over the sound manager and the kit's capture output: the mode bits a clip opens with, the
// extension table, loading and unloading on demand, the padded format's loop, the open on the loading
// thread, and the stored layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Audio/SoundTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Serialize/LayoutTestSupport.h"
#include "Serialize/SerializeTestSupport.h"

namespace sound_manager_test {
namespace {

// The clip uses the resource of the sound manager fixture as mono sound at 48 kHz; 0.1 s of that
// is 4800 frames. Tests change the fields they are about, then call the clip and read the result
// from the clip, the manager's lists or the recorded reports.
class AudioClipTest : public SoundManagerTest {
 protected:
  void SetUp() override {
    SoundManagerTest::SetUp();
    m_Clip.m_Resource = m_Resource;
    m_Clip.m_Frequency = 48000;
    m_Clip.m_Channels = 1;
    m_Clip.m_Length = 0.1f;
  }
  void TearDown() override {
    // The clip is a member and outlives TearDown, so its sound is let go here, before the base
    // class takes down what it set up.
    m_Clip.ReleaseSound();
    SoundManagerTest::TearDown();
  }
  // Compares addresses, so another clip with equal fields does not count.
  bool InModifiedClips(const SampleClip& clip) {
    for (SampleClip* listed : Sounds().m_ModifiedClips)
      if (listed == &clip) return true;
    return false;
  }
  // Counts a report only when both the text and the instance ID match, so the same message about
  // another object is left out.
  int CountMessage(const ReportRecorder& reports, const std::string& message, int instanceID) {
    int count = 0;
    for (const auto& report : reports.Reports())
      count += report.message == message && report.instanceID == instanceID ? 1 : 0;
    return count;
  }

  AudioClip m_Clip{kMemBaseObject, CreationMode::Register};
};

const char kTrackerBackgroundError[] =
    "At present background loading of tracked music files is not supported and will therefore block the system. "
    "Consider changing the load type of the AudioClip such that it is loaded when the scene is initialized.";

TEST_F(AudioClipTest, SoundModeFollowsFormatTrackerBackgroundAndEffectiveLoadType) {
  struct Case {
    const char* name;
    int32_t format;
    bool tracker, background;
    int32_t loadType, channels;
    float length;
    uint32_t mode;
  };
  // A mode is a sum of bits. 0x12 is in every row; formats 4, 5 and 8 add 0x20 and the others
  // 0x40; load types 0, 1 and 2 add 0x100, 0x200 and 0x80. So the first row is 0x100 + 0x40 + 0x12
  // = 0x152. A tracker adds 0x4000, a background load 0x10000, but not both. The load type that
  // counts may differ from the stored one: a stereo stream of 0.3 s gets 0x200, while a compressed
  // clip with more than two channels gets the stream's 0x80.
  const Case cases[] = {
      {"software sample", 0, false, false, 0, 2, 1.0f, 0x152},
      {"hardware formats", 4, false, false, 0, 2, 1.0f, 0x132},
      {"hardware 5", 5, false, false, 1, 2, 1.0f, 0x232},
      {"hardware 8", 8, false, false, 2, 2, 1.0f, 0xB2},
      {"format 7 is software", 7, false, false, 2, 2, 1.0f, 0xD2},
      {"background", 0, false, true, 0, 1, 1.0f, 0x10152},
      {"tracker", 0, true, false, 1, 2, 1.0f, 0x4252},
      {"tracker never non-blocking", 0, true, true, 1, 2, 1.0f, 0x4252},
      {"short stereo stream", 2, false, false, 2, 2, 0.3f, 0x252},
      {"half-second stereo stream", 2, false, false, 2, 2, 0.5f, 0xD2},
      {"short six-channel stream stays", 2, false, false, 2, 6, 0.3f, 0xD2},
      {"six channels compressed streams", 2, false, false, 1, 6, 1.0f, 0xD2},
      {"six channels format 0 stays", 0, false, false, 1, 6, 1.0f, 0x252},
      {"three channels", 3, false, false, 1, 3, 1.0f, 0xD2},
      {"two channels compressed stays", 3, false, false, 1, 2, 1.0f, 0x252},
      {"unknown load type", 0, false, false, 3, 2, 1.0f, 0x52},
  };
  for (const Case& c : cases) {
    // A new recorder for each row keeps the messages of earlier rows out of the count.
    ReportRecorder reports;
    m_Clip.m_CompressionFormat = c.format;
    m_Clip.m_IsTrackerFormat = c.tracker;
    m_Clip.m_LoadInBackground = c.background;
    m_Clip.m_LoadType = c.loadType;
    m_Clip.m_Channels = c.channels;
    m_Clip.m_Length = c.length;
    EXPECT_EQ(m_Clip.GetSoundMode(), c.mode) << c.name;
    // The second call must give the same mode and report again: the message is not held back after
    // the first time, which is why two are expected below.
    EXPECT_EQ(m_Clip.GetSoundMode(), c.mode) << c.name;
    EXPECT_EQ(CountMessage(reports, kTrackerBackgroundError, m_Clip.GetInstanceID()), c.tracker && c.background ? 2 : 0)
        << c.name;
  }
}

TEST_F(AudioClipTest, LoadFlagsAskOneChannelPerInstanceForStreamsAndCompressedTrackers) {
  struct Case {
    const char* name;
    bool tracker;
    int32_t loadType;
    uint32_t flags;
  };
  // A stream gets 2 with no tracker involved, while load type 1 gets 2 only for a tracker. Load
  // type 0 gets 0 either way.
  const Case cases[] = {{"stream", false, 2, 2}, {"sample", false, 0, 0},    {"compressed", false, 1, 0},
                        {"compressed tracker", true, 1, 2}, {"tracker sample", true, 0, 0}};
  for (const Case& c : cases) {
    m_Clip.m_IsTrackerFormat = c.tracker;
    m_Clip.m_LoadType = c.loadType;
    // A short stream can count as load type 1, as the 0.3 s row of the mode table shows. One
    // second keeps the stored type in force.
    m_Clip.m_Length = 1.0f;
    EXPECT_EQ(m_Clip.GetLoadFlags(), c.flags) << c.name;
  }
}

TEST(AudioClipExtensions, TypesIgnoreAsciiCaseAndOggIsNotSupported) {
  struct Case {
    const char* extension;
    int type;
    bool supported;
  };
  // The whole extension has to match: "mp", "wave" and "mp3 " with its trailing space all give 0.
  // The type alone does not decide support, since ogg has type 14 and is still refused.
  const Case cases[] = {{"ogg", 14, false}, {"OGG", 14, false}, {"mp2", 13, true}, {"MP3", 13, true},
                        {"mp3", 13, true},  {"wav", 20, true},  {"Wav", 20, true}, {"it", 10, true},
                        {"xm", 21, true},   {"s3m", 17, true},  {"S3M", 17, true}, {"mod", 12, true},
                        {"flac", 0, false}, {"mp", 0, false},   {"", 0, false},    {"wave", 0, false},
                        {"mp3 ", 0, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(SampleClip::GetSoundTypeFromExtension(c.extension), c.type) << c.extension;
    EXPECT_EQ(SampleClip::IsFormatSupported(c.extension), c.supported) << c.extension;
  }
  // Null is answered like an unknown extension.
  EXPECT_EQ(SampleClip::GetSoundTypeFromExtension(nullptr), 0);
}

const char kUnloadPreloadedError[] = "Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData().";

TEST_F(AudioClipTest, OnlyPreloadedClipsThatDoNotStreamRefuseLoadingAndUnloadingOnDemand) {
  ReportRecorder reports;
  // Preloaded and not a stream is the one combination that refuses. The two cases of the next test
  // each change one half of it.
  m_Clip.m_PreloadAudioData = true;
  m_Clip.m_LoadType = SampleClip::kDecompressOnLoad;
  EXPECT_FALSE(m_Clip.LoadAudioData());
  EXPECT_FALSE(m_Clip.IsAudioDataLoaded());
  EXPECT_TRUE(m_Clip.GetSound().IsEmpty());
  // The refused load must leave no trace in the list, or leaving play mode would later treat the
  // clip as one loaded on demand.
  EXPECT_FALSE(InModifiedClips(m_Clip));
  EXPECT_FALSE(m_Clip.UnloadAudioData());
  EXPECT_EQ(CountMessage(reports, kUnloadPreloadedError, m_Clip.GetInstanceID()), 1);
  // One report in total shows that the refused load was silent and only the refused unload spoke.
  EXPECT_EQ(reports.Reports().size(), 1u);
}

TEST_F(AudioClipTest, ClipsLoadedOnDemandJoinTheModifiedClipsAndUnloadTheirSounds) {
  struct Case {
    const char* name;
    bool preload;
    int32_t loadType;
  };
  const Case cases[] = {{"not preloaded", false, SampleClip::kDecompressOnLoad},
                        {"preloaded stream", true, SampleClip::kStreaming}};
  // Both rows use the same clip and manager, so the second row also depends on the first having
  // unloaded completely.
  for (const Case& c : cases) {
    ReportRecorder reports;
    m_Clip.m_PreloadAudioData = c.preload;
    m_Clip.m_LoadType = c.loadType;
    // At the fixture's 0.1 s the stream could count as a compressed sample and no longer be exempt
    // from the preload rule.
    m_Clip.m_Length = 1.0f;
    // Never loaded on demand: refused without a message.
    EXPECT_FALSE(m_Clip.UnloadAudioData()) << c.name;
    EXPECT_TRUE(reports.Reports().empty()) << c.name;

    ASSERT_TRUE(m_Clip.LoadAudioData()) << c.name;
    EXPECT_TRUE(m_Clip.IsAudioDataLoaded()) << c.name;
    ASSERT_FALSE(m_Clip.GetSound().IsEmpty()) << c.name;
    EXPECT_TRUE(InModifiedClips(m_Clip)) << c.name;
    // A second load while the data is there answers false; it is not an error and adds no report,
    // as the last check of the loop shows.
    EXPECT_FALSE(m_Clip.LoadAudioData()) << c.name;

    EXPECT_TRUE(m_Clip.UnloadAudioData()) << c.name;
    EXPECT_FALSE(m_Clip.IsAudioDataLoaded()) << c.name;
    // The sound of the clip's resource is gone: the clip's handle turned empty with it.
    EXPECT_TRUE(m_Clip.GetSound().IsEmpty()) << c.name;
    // Both lists are checked because a sound may be in either one, depending on whether its open
    // has finished.
    EXPECT_TRUE(Sounds().m_LoadedSounds.empty()) << c.name;
    EXPECT_TRUE(Sounds().m_LoadingSounds.empty()) << c.name;
    EXPECT_FALSE(InModifiedClips(m_Clip)) << c.name;
    EXPECT_TRUE(reports.Reports().empty()) << c.name;
  }
}

TEST_F(AudioClipTest, UnloadingASoundStillOpeningWarns) {
  ReportRecorder reports;
  m_Clip.m_PreloadAudioData = false;
  m_Clip.m_LoadInBackground = true;
  // A background open stays opening until an update looks at it.
  ASSERT_TRUE(m_Clip.LoadAudioData());
  // No update runs between the load and the unload, so the open cannot finish in between and the
  // warning is certain to be due.
  ASSERT_EQ(m_Clip.GetLoadState(), SoundHandleAPI::kLoadStateOpeningFSB);
  // The early unload still goes through; the message is a warning and not a refusal.
  EXPECT_TRUE(m_Clip.UnloadAudioData());
  EXPECT_EQ(CountMessage(reports,
                         "Dynamically unloading a sound that hasn't finished loading yet. If you see this message a "
                         "lot, some scripts may be doing too many dynamic load/unload operations which will "
                         "negatively affect performance.",
                         m_Clip.GetInstanceID()),
            1);
}

TEST_F(AudioClipTest, DisabledAudioMakesEveryOperationANoOp) {
  m_Manager.m_DisableAudio = true;
  // With audio enabled, a preloaded clip of this kind answers false to both calls below. True here
  // shows that the disabled state is looked at before the preload rule.
  m_Clip.m_PreloadAudioData = true;
  EXPECT_TRUE(m_Clip.LoadAudioData());
  EXPECT_TRUE(m_Clip.UnloadAudioData());
  EXPECT_FALSE(m_Clip.LoadSound());
  EXPECT_TRUE(m_Clip.CreateChannel(false, 0).IsEmpty());
  EXPECT_TRUE(m_Clip.GetSound().IsEmpty());
  // Audio is enabled again before TearDown, so the base class ends in the state it was set up in.
  m_Manager.m_DisableAudio = false;
}

TEST_F(AudioClipTest, ThePaddedFormatLoopsFromItsPaddingWhenTheLoopFits) {
  struct Case {
    const char* name;
    int32_t format;
    float length;
    bool padded;
  };
  // The tone holds 4800 frames; 0.05 s at 48 kHz ends its loop at 2112 + 2400.
  const Case cases[] = {{"padded", 7, 0.05f, true}, {"other format", 2, 0.05f, false}};
  for (const Case& c : cases) {
    m_Clip.m_CompressionFormat = c.format;
    m_Clip.m_Length = c.length;
    m_Clip.m_PreloadAudioData = true;
    ASSERT_TRUE(m_Clip.LoadSound()) << c.name;
    const audiokit::Sound* sound = m_Clip.GetSound().GetInstance()->m_Sound;
    ASSERT_NE(sound, nullptr) << c.name;
    // For the padded row the loop is 0.05 * 48000 = 2400 frames long and ends at 4512, inside the
    // tone's 4800 frames, so it fits and is applied.
    if (c.padded) {
      EXPECT_EQ(sound->m_LoopStart, 2112u) << c.name;
      EXPECT_EQ(sound->m_LoopEnd, 4512u) << c.name;
    } else {
      EXPECT_EQ(sound->m_LoopStart, 0u) << c.name;
    }
    // The next row needs a sound opened with its own format, so this one is let go first.
    m_Clip.ReleaseSound();
  }
}

TEST_F(AudioClipTest, TheLoadingThreadOpenIsHandedToTheSoundManager) {
  m_Clip.m_PreloadAudioData = true;
  std::thread loading([this] { m_Clip.AfterLoadThreaded(); });
  // The join comes before m_PreloadedSound is read, so the two threads never touch the clip at the
  // same time.
  loading.join();
  ASSERT_NE(m_Clip.m_PreloadedSound, nullptr);
  m_Clip.AfterLoad(2);
  // AfterLoad empties the field as it hands the sound over, so the clip does not keep a second
  // hold on what the manager now has.
  EXPECT_EQ(m_Clip.m_PreloadedSound, nullptr);
  EXPECT_EQ(m_Clip.GetLoadState(), SoundHandleAPI::kLoadStateLoaded);
  EXPECT_EQ(m_Clip.GetSound().GetInstance()->m_Resource, m_Resource);
}

// The kit takes 32-bit ranges: cut to its low half, an offset of 4 GiB would open the file's first bytes.
TEST_F(AudioClipTest, TheLoadingThreadLeavesARangePastFourGibibytesToTheRefusal) {
  ReportRecorder reports;
  m_Clip.m_PreloadAudioData = true;
  m_Clip.m_Resource.m_Offset = uint64_t{1} << 32;
  // Called on the test's own thread, since the range check does not depend on the thread. The
  // field stays null, so AfterLoad has no opened sound to hand over and meets the range itself.
  m_Clip.AfterLoadThreaded();
  EXPECT_EQ(m_Clip.m_PreloadedSound, nullptr);
  m_Clip.AfterLoad(2);
  EXPECT_TRUE(m_Clip.GetSound().IsEmpty());
  int refusals = 0;
  for (const auto& report : reports.Reports())
    refusals += report.message.find("lies past 4 GiB") != std::string::npos &&
                        report.instanceID == m_Clip.GetInstanceID()
                    ? 1
                    : 0;
  // The recorder covers both calls, so exactly one refusal means that the threaded step and
  // AfterLoad do not both report it.
  EXPECT_EQ(refusals, 1);
}

TEST(AudioClipLayout, TwelveFieldsFollowTheNameInStoredOrder) {
  AudioClip clip(kMemBaseObject, CreationMode::Register);
  clip.SetName("beep");
  clip.m_LoadType = 2;
  clip.m_Channels = 6;
  clip.m_Frequency = 44100;
  clip.m_BitsPerSample = 16;
  clip.m_Length = 1.5f;
  clip.m_IsTrackerFormat = true;
  clip.m_SubsoundIndex = 3;
  clip.m_PreloadAudioData = false;
  clip.m_LoadInBackground = true;
  clip.m_Legacy3D = true;
  clip.m_Resource.m_Source = "a/b.resource";
  // The value needs more than 32 bits, so a field stored in four bytes would change both the
  // length and the content of the stream.
  clip.m_Resource.m_Offset = 0x100000000ULL + 7;
  clip.m_Resource.m_Size = 99;
  clip.m_CompressionFormat = 7;
  const std::vector<uint8_t> bytes = serialize_test::WriteStream(clip);
  // The expected stream is built by hand and not by the serializer. The tracker flag is aligned on
  // its own because an integer follows it, while the next three flags lie side by side and share
  // one alignment. The resource comes before the compression format.
  const std::vector<uint8_t> expected = serialize_test::ByteBuilder()
                                            .Text("beep")
                                            .Align()
                                            .Put(int32_t{2})
                                            .Put(int32_t{6})
                                            .Put(int32_t{44100})
                                            .Put(int32_t{16})
                                            .Put(1.5f)
                                            .Put(uint8_t{1})
                                            .Align()
                                            .Put(int32_t{3})
                                            .Put(uint8_t{0})
                                            .Put(uint8_t{1})
                                            .Put(uint8_t{1})
                                            .Align()
                                            .Text("a/b.resource")
                                            .Align()
                                            .Put(clip.m_Resource.m_Offset)
                                            .Put(uint64_t{99})
                                            .Put(int32_t{7})
                                            .bytes;
  EXPECT_EQ(bytes, expected);

  // A new clip is read into, so the values checked below come from the stream and not from the
  // assignments above.
  AudioClip read(kMemBaseObject, CreationMode::Register);
  // The bytes were already compared with the hand-built ones, so this tests the reader against the
  // agreed layout and not just against the writer.
  ASSERT_FALSE(serialize_test::ReadStream<StreamedReader>(bytes, read, 0, 8).failed);
  EXPECT_EQ(read.GetName(), std::string("beep"));
  EXPECT_EQ(read.m_Resource, clip.m_Resource);
  EXPECT_EQ(read.m_CompressionFormat, 7);
  EXPECT_EQ(read.m_SubsoundIndex, 3);
  EXPECT_FALSE(read.m_PreloadAudioData);
  EXPECT_TRUE(read.m_Legacy3D);
  EXPECT_EQ(read.m_Length, 1.5f);
}

}  // namespace
}  // namespace sound_manager_test

namespace sound_manager_test {
namespace {

using AudioClipPlayTest = AudioClipTest;

// A start time reaches the kit channel as a DSP-clock start, both halves of it; 0 leaves the start alone.
TEST_F(AudioClipPlayTest, AChannelGetsTheStartTimeAsADspClockDelay) {
  struct Case {
    const char* name;
    uint64_t startTime;
  };
  // The last value is 12884901893. If the upper half were lost, the channel would start at 5.
  const Case cases[] = {{"no delay", 0}, {"low half", 96000}, {"both halves", (uint64_t{3} << 32) + 5}};
  for (const Case& c : cases) {
    // No load comes before this, so CreateChannel has to bring up the clip's sound itself.
    SoundChannel channel = m_Clip.CreateChannel(true, c.startTime);
    ASSERT_FALSE(channel.IsEmpty()) << c.name;
    ASSERT_NE(channel->GetFMODChannel(), nullptr) << c.name;
    EXPECT_EQ(channel->GetFMODChannel()->m_StartClock, c.startTime) << c.name;
    channel->Stop();
  }
}

// At the end of play mode a clip loaded on demand is unloaded; one that was not stays as it is.
TEST_F(AudioClipPlayTest, LeavingPlayModeUnloadsTheClipsLoadedOnDemand) {
  m_Clip.m_PreloadAudioData = false;
  ASSERT_TRUE(m_Clip.LoadAudioData());
  // OnExitPlayMode finds its clips through this list, so membership is made certain first.
  ASSERT_TRUE(InModifiedClips(m_Clip));
  Sounds().OnExitPlayMode();
  EXPECT_FALSE(m_Clip.IsAudioDataLoaded());
  EXPECT_TRUE(m_Clip.GetSound().IsEmpty());
  EXPECT_TRUE(Sounds().m_ModifiedClips.empty());
}

}  // namespace
}  // namespace sound_manager_test

namespace sound_manager_test {
namespace {

// A stream's clip lets go of its sound when the stream's channel ends; a sample's clip keeps its sound.
TEST_F(AudioClipTest, AStreamsClipDropsItsSoundWhenTheChannelEnds) {
  struct Case {
    const char* name;
    int32_t loadType;
    bool keeps;
  };
  // The two rows differ only in load type, which alone decides whether the clip still holds its
  // sound after the stop.
  const Case cases[] = {{"stream", SampleClip::kStreaming, false}, {"sample", SampleClip::kDecompressOnLoad, true}};
  for (const Case& c : cases) {
    m_Clip.m_LoadType = c.loadType;
    // One second keeps the stream a stream; at 0.1 s it could be treated as a compressed sample,
    // which keeps its sound.
    m_Clip.m_Length = 1.0f;
    ASSERT_TRUE(m_Clip.LoadSound()) << c.name;
    SoundChannel channel = m_Clip.CreateChannel(false, 0);
    ASSERT_FALSE(channel.IsEmpty()) << c.name;
    channel->Stop();
    // The handle in the test turns empty once the channel has ended, though the test itself never
    // clears it.
    EXPECT_TRUE(channel.IsEmpty()) << c.name;
    EXPECT_EQ(m_Clip.GetSound().IsEmpty(), !c.keeps) << c.name;
    // Needed for the sample row, whose sound is still held. In the stream row the handle is
    // already empty.
    m_Clip.ReleaseSound();
  }
}

}  // namespace
}  // namespace sound_manager_test
