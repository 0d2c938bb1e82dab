// Clips from downloads: the size the kit is told from the bytes and the progress, the kit file hooks
// over what has arrived, the refusals by type, and WAV and MPEG files fetched from the tests' own web
// server (Python's http.server) that play into the kit's capture, read back with Python's wave module
// and numpy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "Audio/SoundTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioClipDownload.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Files/Web/WWW.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Web/WebServer.h"

namespace sound_manager_test {
namespace {

// A download whose bytes and progress the test sets.
class FedWWW : public WWW {
 public:
  explicit FedWWW(std::string url) : WWW(false, Hash128{}, 0), m_URL(std::move(url)) {}
  const uint8_t* GetData() override { return reinterpret_cast<const uint8_t*>(data.data()); }
  // Partial and complete data are the same buffer here. Growing the string can move it, so a
  // pointer from before a change to data must not be kept.
  const uint8_t* GetPartialData() override { return GetData(); }
  size_t GetSize() override { return data.size(); }
  size_t GetPartialSize() override { return data.size(); }
  double GetETA() override { return 0.0; }
  void LockPartialData() override { m_Lock.lock(); }
  void UnlockPartialData() override { m_Lock.unlock(); }
  void Cancel() override {}
  float GetProgress() override { return progress; }
  float GetUploadProgress() override { return 0.0f; }
  const char* GetError() override { return nullptr; }
  const char* GetUrl() override { return m_URL.c_str(); }
  // Readiness follows from progress alone and needs exactly 1; the number of bytes in data plays
  // no part.
  bool IsDataReady() override { return progress == 1.0f; }
  void BlockUntilDone() override {}
  int GetType() override { return 1; }
  bool IsDownloadingDone() override { return progress == 1.0f; }

  std::string data;
  float progress = 0.0f;

 private:
  std::string m_URL;
  // Recursive, so a thread that already holds the lock can take it again; each lock still needs
  // its own unlock.
  std::recursive_mutex m_Lock;
};

TEST(DownloadSize, IsTheBytesOverTheProgressAndUnknownWhereThatTellsNothing) {
  struct Case {
    size_t received;
    float progress;
    uint32_t size;
  };
  // The estimate is received / progress, for example 1000 / 0.25 = 4000. Zero or negative progress
  // gives no usable quotient, and 2^31 / 0.25 = 2^33 does not fit in 32 bits; those cases return
  // the all-ones value for an unknown size.
  const Case cases[] = {
      {1000, 0.25f, 4000},
      {1000, 1.0f, 1000},
      {3, 0.5f, 6},
      {1000, 0.0f, 0xFFFFFFFFu},          // nothing known yet
      {size_t{1} << 31, 0.25f, 0xFFFFFFFFu},  // past 4 GiB
      {1000, -0.5f, 0xFFFFFFFFu},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EstimateDownloadSize(c.received, c.progress), c.size) << c.received << " " << c.progress;
}

TEST(DownloadFileHooks, ReadAndSeekOnlyWithinWhatHasArrived) {
  FedWWW* www = new FedWWW("http://host/a.wav");
  unsigned size = 0;
  void* handle = nullptr;
  void* cursor = nullptr;
  EXPECT_EQ(DownloadFileOpen(nullptr, 0, &size, &handle, &cursor), audiokit::kErrInvalidParam);
  // The hook takes the download's address in place of a file name, hence the cast. With no bytes
  // the answer is "not ready", which differs from the invalid parameter given for null.
  EXPECT_EQ(DownloadFileOpen(reinterpret_cast<const char*>(www), 0, &size, &handle, &cursor), audiokit::kErrNotReady)
      << "no byte yet";
  // The pattern repeats every 256 bytes. The offsets 500 and 600 used below are not multiples of
  // that, so a read from the wrong position cannot match by chance.
  for (int i = 0; i < 1000; ++i) www->data.push_back(static_cast<char>(i * 7));
  www->progress = 0.25f;
  ASSERT_EQ(DownloadFileOpen(reinterpret_cast<const char*>(www), 0, &size, &handle, &cursor), audiokit::kOK);
  // The size reported is the estimate for the whole file, 1000 / 0.25, although only 1000 bytes
  // can be read.
  EXPECT_EQ(size, 4000u);
  // The handle is the download itself, so it is usable only while the download lives.
  EXPECT_EQ(handle, static_cast<void*>(www));

  std::vector<char> buffer(600);
  unsigned read = 0;
  EXPECT_EQ(DownloadFileRead(handle, buffer.data(), 600, &read, cursor), audiokit::kOK);
  EXPECT_EQ(read, 600u);
  EXPECT_EQ(std::string(buffer.data(), 600), www->data.substr(0, 600));
  // A short read reports end of file and still delivers data: 600 are asked for, 400 remain.
  // Callers must go by the read count and not drop the buffer on this result.
  EXPECT_EQ(DownloadFileRead(handle, buffer.data(), 600, &read, cursor), audiokit::kErrFileEOF);
  EXPECT_EQ(read, 400u);
  EXPECT_EQ(std::string(buffer.data(), 400), www->data.substr(600));
  EXPECT_EQ(DownloadFileRead(handle, buffer.data(), 600, &read, cursor), audiokit::kErrFileEOF);
  EXPECT_EQ(read, 0u) << "at the bytes received";

  // The limit for seeking is the 1000 bytes received, not the 4000 announced: 1001 fails, while
  // 1000, the end itself, is allowed. The order matters, as the last seek leaves the cursor at 500
  // for the read that follows.
  const struct {
    unsigned position;
    audiokit::Result result;
  } seeks[] = {{1001, 20}, {4001, 20}, {1000, audiokit::kOK}, {500, audiokit::kOK}};
  for (const auto& s : seeks) EXPECT_EQ(DownloadFileSeek(handle, s.position, cursor), s.result) << s.position;
  EXPECT_EQ(DownloadFileRead(handle, buffer.data(), 10, &read, cursor), audiokit::kOK);
  EXPECT_EQ(std::string(buffer.data(), 10), www->data.substr(500, 10));

  EXPECT_EQ(DownloadFileRead(nullptr, buffer.data(), 10, &read, cursor), audiokit::kErrInvalidParam);
  EXPECT_EQ(DownloadFileSeek(nullptr, 0, cursor), audiokit::kErrInvalidParam);
  EXPECT_EQ(DownloadFileClose(nullptr, cursor), audiokit::kErrInvalidParam);
  EXPECT_EQ(DownloadFileClose(handle, cursor), audiokit::kOK);
  // Closing the handle does not end the download's life; the test still gives up its own
  // reference, after the close.
  www->Release();
}

class DownloadClipTest : public SoundManagerTest {
 protected:
  // The base fixture comes up before the audio module, and TearDown goes the other way round. A
  // missing audio interface is a fatal failure here, so the test body is not run.
  void SetUp() override {
    SoundManagerTest::SetUp();
    InitializeAudioModule(nullptr);
    ASSERT_NE(GetIAudio(), nullptr);
  }
  void TearDown() override {
    CleanupAudioModule(nullptr);
    SoundManagerTest::TearDown();
  }

  // Plays the clip for half a second into the capture and reads it back.
  audiokit_test::PeerReading PlayHalfASecond(AudioClip& clip) {
    SoundChannel channel = clip.CreateChannel(false, 0);
    EXPECT_FALSE(channel.IsEmpty());
    for (double t : {0.1, 0.33, 0.5}) {
      gClock = t;
      m_Manager.Update();
      Sounds().Update();
    }
    m_Manager.CloseAudioSystem();
    return audiokit_test::ReadWithPeer("wav '" + m_Folder.File("capture.wav") + "'");
  }
};

TEST_F(DownloadClipTest, TypesTheKitCannotOpenFromADownloadAreRefused) {
  struct Case {
    const char* url;
    bool stream;
    int32_t type;
    const char* error;  // null: accepted
  };
  const char kTracker[] =
      "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play.";
  // Type 0 means the type is taken from the URL's ending, without regard to case; another value
  // overrides the URL, so tone.wav with type 21 is refused as a tracker file. A query string
  // spoils the ending: "wav?v=2" is not recognised. Tracker files are refused only when streamed,
  // ogg either way.
  const Case cases[] = {
      {"http://h/music/Tone.OGG", false, 0, "Streaming of 'ogg' on this platform is not supported"},
      {"http://h/music/Tone.OGG", true, 0, "Streaming of 'ogg' on this platform is not supported"},
      {"http://h/music/tone", false, 0,
       "Unable to determine the audio type from the URL (http://h/music/tone) . Please specify the type."},
      {"http://h/music/tone.wav?v=2", false, 0,
       "Unable to determine the audio type from the URL (http://h/music/tone.wav?v=2) . Please specify the type."},
      {"http://h/music/tone.xm", true, 0, kTracker},
      {"http://h/music/tone.wav", true, 21, kTracker},
      {"http://h/music/tone.xm", false, 0, nullptr},
      {"http://h/music/tone", false, 20, nullptr},
      {"http://h/music/tone.MP3", true, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url) + (c.stream ? " streamed" : ""));
    FedWWW* www = new FedWWW(c.url);
    // One recorder per case, so the count of reports below covers this case alone.
    physics_test::ReportRecorder reports;
    AudioClip* clip = GetIAudio()->CreateAudioClipFromSource(*www, c.stream, false, c.type);
    if (c.error != nullptr) {
      EXPECT_EQ(clip, nullptr);
      ASSERT_EQ(reports.Reports().size(), 1u);
      EXPECT_EQ(reports.Reports()[0].message, c.error);
      EXPECT_NE(reports.Reports()[0].instanceID, 0) << "the clip is the context";
      // A refusal must leave nothing behind: the test's reference is the only one and the download
      // does not point to a clip.
      EXPECT_EQ(www->GetRefCount(), 1);
      EXPECT_EQ(www->GetAudioClip(), nullptr);
    } else {
      ASSERT_NE(clip, nullptr);
      // A stream opens at once: with no byte yet the kit's open fails, which is reported, not a refusal.
      for (const auto& report : reports.Reports()) {
        EXPECT_TRUE(c.stream) << report.message;
        EXPECT_NE(report.message.find("for resource (memory)"), std::string::npos) << report.message;
      }
      EXPECT_EQ(www->GetAudioClip(), clip);
      EXPECT_EQ(www->GetRefCount(), 2) << "the clip holds the download";
      EXPECT_TRUE(clip->GetSound().IsEmpty()) << "no byte has arrived";
      // Destroying the clip drops its reference and clears the download's pointer to it, which is
      // why it comes before the test's own Release.
      DestroySingleObject(clip);
      EXPECT_EQ(www->GetRefCount(), 1);
      EXPECT_EQ(www->GetAudioClip(), nullptr);
    }
    www->Release();
  }
}

// A clip that does not stream has no sound while its download runs; once the download is complete, the
// first play makes the sound from the whole file.
TEST_F(DownloadClipTest, AWholeClipGetsItsSoundOnceItsDownloadIsComplete) {
  ASSERT_TRUE(audiokit_test::WriteTone(m_Folder.File("whole.wav"), 48000, 1, 48000, "2", 440.0, 0.5));
  std::ifstream in(m_Folder.File("whole.wav"), std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FedWWW* www = new FedWWW("http://host/sounds/whole.wav");
  // Half the bytes at progress 0.5, so the download is consistent with the real file size but not
  // complete.
  www->data = file.substr(0, file.size() / 2);
  www->progress = 0.5f;
  AudioClip* clip = GetIAudio()->CreateAudioClipFromSource(*www, false, false, 0);
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(clip->GetSound().IsEmpty());
  // Playing too early is no error: it gives an empty channel, and the same clip can be played
  // later.
  EXPECT_TRUE(clip->CreateChannel(false, 0).IsEmpty());
  // Bytes and progress change under one lock, so a reader that takes it cannot see full progress
  // with half the file.
  www->LockPartialData();
  www->data = file;
  www->progress = 1.0f;
  www->UnlockPartialData();
  // The CreateChannel call inside this helper is the first play after completion, and it is what
  // makes the sound.
  const audiokit_test::PeerReading reading = PlayHalfASecond(*clip);
  EXPECT_EQ(clip->m_LegacyData->state, 0);
  EXPECT_EQ(reading.frames, 24000);
  EXPECT_NEAR(reading.frequency, 440.0, 4.0);
  EXPECT_NEAR(reading.peak, 0.5, 2e-3);
  DestroySingleObject(clip);
  www->Release();
}

// Served by Python's http.server and fetched by the platform's request.
class ServedClipTest : public DownloadClipTest {
 protected:
  void SetUp() override {
    DownloadClipTest::SetUp();
    std::filesystem::create_directories(m_Folder.File("served"));
    // The tone is written before the server starts, since the server is given its path.
    ASSERT_TRUE(audiokit_test::WriteTone(m_Folder.File("served/tone.wav"), 48000, 1, 48000, "2", 440.0, 0.5));
    m_Server = std::make_unique<web_test::WebServer>(std::vector<std::string>{"--dir", m_Folder.File("served"), "--file",
                                                                              m_Folder.File("served/tone.wav")});
  }
  void TearDown() override {
    // The server goes first, as it serves a folder that belongs to the base fixture.
    m_Server.reset();
    DownloadClipTest::TearDown();
  }
  // True only for exit status 0; the output of the command is discarded.
  static bool Shell(const std::string& line) { return std::system((line + " >/dev/null 2>&1").c_str()) == 0; }

  void ExpectPlaysTheTone(const char* name, bool stream, double peakTolerance) {
    WWW* www = WWW::Create(m_Server->URL(std::string("/static/") + name).c_str(), nullptr, -1, {});
    ASSERT_NE(www, nullptr);
    // Waiting here means both the streamed and the whole clip start from a complete download, so
    // the sound must exist at once, without a first play.
    www->BlockUntilDone();
    // The message is evaluated only when the check fails, so a null error is not streamed.
    ASSERT_EQ(www->GetError(), nullptr) << www->GetError();
    AudioClip* clip = GetIAudio()->CreateAudioClipFromSource(*www, stream, false, 0);
    ASSERT_NE(clip, nullptr);
    ASSERT_FALSE(clip->GetSound().IsEmpty());
    EXPECT_EQ(clip->m_LegacyData->state, 0);
    const audiokit_test::PeerReading reading = PlayHalfASecond(*clip);
    EXPECT_EQ(reading.rate, 48000);
    EXPECT_EQ(reading.frames, 24000);
    EXPECT_NEAR(reading.frequency, 440.0, 4.0);
    // The tolerance is the caller's because it depends on the format: 2e-3 for WAV, 0.03 for MPEG,
    // whose lossy coding shifts the peak.
    EXPECT_NEAR(reading.peak, 0.5, peakTolerance);
    DestroySingleObject(clip);
    EXPECT_EQ(www->GetRefCount(), 1);
    www->Release();
  }

  std::unique_ptr<web_test::WebServer> m_Server;
};

TEST_F(ServedClipTest, AWaveFileStreamedFromTheDownloadPlays) { ExpectPlaysTheTone("tone.wav", true, 2e-3); }

TEST_F(ServedClipTest, AWaveFileLoadedWholeFromTheDownloadPlays) { ExpectPlaysTheTone("tone.wav", false, 2e-3); }

TEST_F(ServedClipTest, AnMpegFileStreamedFromTheDownloadPlays) {
  // Checked separately so that a missing encoder is reported as such and not as a failed
  // conversion.
  ASSERT_TRUE(Shell("command -v lame")) << "lame is missing: run scripts/setup.sh";
  ASSERT_TRUE(Shell("lame --quiet -b 128 '" + m_Folder.File("served/tone.wav") + "' '" +
                    m_Folder.File("served/tone.mp3") + "'"));
  ExpectPlaysTheTone("tone.mp3", true, 0.03);
}

// A clip that does not stream gets no sound before its download is complete.
TEST_F(ServedClipTest, AWholeClipWaitsForTheEndOfItsDownload) {
  WWW* www = WWW::Create(m_Server->URL("/hold/2000").c_str(), nullptr, -1, {});
  ASSERT_NE(www, nullptr);
  // Polls instead of calling BlockUntilDone, because the clip has to be made while the download is
  // still running. The size is read under the lock, as the bytes arrive during the loop.
  for (;;) {
    www->LockPartialData();
    const size_t size = www->GetPartialSize();
    www->UnlockPartialData();
    if (size >= 2000) break;
    std::this_thread::yield();
  }
  // The type is passed explicitly since "/hold/2000" has no file ending to take it from.
  AudioClip* clip = GetIAudio()->CreateAudioClipFromSource(*www, false, false, 20);
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(clip->GetSound().IsEmpty());
  // State 3 goes with a clip that is still waiting; the tests with a finished download expect 0.
  EXPECT_EQ(clip->m_LegacyData->state, 3);
  EXPECT_TRUE(clip->CreateChannel(false, 0).IsEmpty());
  DestroySingleObject(clip);
  // The transfer is still open at this point, so it is cancelled before the last reference is
  // given up.
  www->Cancel();
  www->Release();
}

}  // namespace
}  // namespace sound_manager_test
