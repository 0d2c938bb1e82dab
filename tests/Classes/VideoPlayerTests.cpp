// The video player on the media kit: a clip ffmpeg encodes is played to a texture on the headless host's
// virtual clock, on llvmpipe, and each frame's read-back is checked by numpy against the colour the
// clip's writer gave that frame; a remote address plays to a view only; errors are printed by category.
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Classes/Orvex/CMVideoSampling.h"
#include "Classes/Orvex/CVTextureCache.h"
#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/VideoPlayer.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/CommandRun.h"
#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/HostGLContext.h"
#include "Platform/Kit/Application.h"
#include "Platform/Kit/Media.h"
#include "Web/WebServer.h"

namespace {

// Plays small generated clips through VideoPlayer and checks what reaches an OpenGL ES texture. A
// Python script encodes the clips and later judges the dumped frames. The fixture supplies the GL
// context, the host's virtual clock and one clip, while Recorder counts the player's callbacks. A
// load is asynchronous: tests call loadVideo, turn the main loop in WaitForLoad, and only then
// play to a texture or a view. The last tests cover load errors, the aspect rule, and the texture
// cache and sampling beneath the player.
constexpr int kClipWidth = 32;
constexpr int kClipHeight = 16;
// 12 frames at 10 per second last 1.2 s, the duration the playback test expects.
constexpr int kClipFrames = 12;
constexpr int kClipFps = 10;

std::string RunClipScript(const std::string& arguments) {
  int exitCode = -1;
  const std::string output = command_run::RunCommand(std::string(build_paths::kPython) + " -B " +
                                                         build_paths::kTestsSourceDir + "/Classes/video_clip.py " +
                                                         arguments,
                                                     &exitCode);
  // This is EXPECT because ASSERT returns without a value and cannot be used in a function that
  // returns a string. A failing script's output is still handed back.
  EXPECT_EQ(exitCode, 0) << output;
  return output;
}

// Counts rather than flags, so a callback that comes twice is noticed. The last error also tells
// whether it brought an error object, which separates load failures from the player's own
// refusals.
struct Recorder : VideoPlayerDelegate {
  int ready = 0;
  int finished = 0;
  int errors = 0;
  bool errorHadObject = false;
  void onPlayerReady() override { ++ready; }
  void onPlayerDidFinishPlayingVideo() override { ++finished; }
  void onPlayerError(const KitError* error) override {
    ++errors;
    errorHadObject = error != nullptr;
  }
};

// Runs the main loop until the load has come back (ready or an error).
void WaitForLoad(const Recorder& recorder) {
  // The callbacks arrive through the main loop, so waiting without turning it would never end.
  // There is no limit: a load that reports neither result hangs here.
  while (recorder.ready == 0 && recorder.errors == 0) {
    if (KitApplication::RunMainLoop() == 0) std::this_thread::yield();
  }
}

// The texture's pixels through a framebuffer it is attached to, as RGBA rows bottom-up.
std::vector<uint8_t> ReadTexture(GLuint texture, int width, int height) {
  // The current framebuffer is remembered and put back, so reading a texture leaves the player's
  // GL state as it was.
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  // The buffer starts as zeros and keeps its full size, so an incomplete framebuffer gives black
  // pixels, not a shorter record in the dump.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  glDeleteFramebuffers(1, &framebuffer);
  return pixels;
}

class VideoPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A context left from earlier in the process is dropped first, so each test begins with fresh
    // GL objects.
    GetHostGLContext().Destroy();
    ASSERT_TRUE(GetHostGLContext().Create(HostGLApi::kES3, 0, 0)) << GetHostGLContext().Error();
    SetOrvexSelectedRenderingAPI(apiOpenGLES3);
    HostConfig config;
    config.clock = HostClockMode::kVirtual;
    config.pacing = HostPacing::kUnpaced;
    host = std::make_unique<HeadlessHost>(config);
    // Players take their time from the host's virtual clock, so which frame is due depends on the
    // frames run and not on the speed of the machine.
    KitSetMediaClock(&HeadlessHost::CurrentHostTime);
    ASSERT_TRUE(folder.IsValid());
    clip = folder / "clip.mkv";
    RunClipScript("make " + clip + " " + std::to_string(kClipWidth) + " " + std::to_string(kClipHeight) + " " +
                  std::to_string(kClipFrames) + " " + std::to_string(kClipFps));
  }
  void TearDown() override {
    // Queued work runs while the GL context and the host still exist; the media clock is then
    // detached before the host it reads from goes.
    KitApplication::RunMainLoop();
    KitSetMediaClock(nullptr);
    host.reset();
    SetOrvexSelectedRenderingAPI(apiNone);
    GetHostGLContext().Destroy();
  }

  TemporaryFolder folder;
  std::string clip;
  std::unique_ptr<HeadlessHost> host;
};

// Steps both clips through 45 host frames and dumps, for each, the player's time, the texture's
// size and its pixels. The script then compares every record's colour with the frame due at that
// time.
TEST_F(VideoPlayerTest, EachTimeShowsTheFrameAfterThePlayersClockUntilTheLastFrame) {
  // FFV1 frames are converted into the reader's buffers; raw BGRA frames reach the texture cache as the
  // decoder's own memory.
  const std::string raw = folder / "raw.avi";
  RunClipScript("make " + raw + " " + std::to_string(kClipWidth) + " " + std::to_string(kClipHeight) + " " +
                std::to_string(kClipFrames) + " " + std::to_string(kClipFps) + " raw");
  for (const std::string& path : {clip, raw}) {
    SCOPED_TRACE(path);
    VideoPlayer player;
    Recorder recorder;
    player.delegate = &recorder;
    // True here says only that the load has begun; success or failure comes later through the
    // delegate.
    ASSERT_TRUE(player.loadVideo(KitFileURL(path)));
    EXPECT_FALSE(player.playToTexture());  // not ready before the load comes back
    WaitForLoad(recorder);
    ASSERT_EQ(recorder.ready, 1);
    EXPECT_EQ(player.videoSize().width, kClipWidth);
    EXPECT_EQ(player.videoSize().height, kClipHeight);
    EXPECT_FLOAT_EQ(player.durationSeconds(), 1.2f);
    ASSERT_TRUE(player.playToTexture());
    EXPECT_TRUE(player.isPlaying());

    const std::string dumpPath = folder / "frames.bin";
    std::ofstream dump(dumpPath, std::ios::binary);
    uintptr_t last = 0;
    int textures = 0;
    // The frames must outlast the 1.2 s clip, because the checks after the loop expect it to have
    // finished.
    for (int frame = 0; frame < 45; ++frame) {
      // The time is read before the texture is asked for, so the record carries the time the frame
      // was chosen at.
      const int64_t now = player.player()->CurrentTime().value;
      const uintptr_t handle = player.curFrameTexture();
      // A second request at the same player time reads nothing and gives the same texture.
      EXPECT_EQ(player.curFrameTexture(), handle) << frame;
      // A size of 0x0 with no pixels records that there was no texture at this time.
      int32_t size[2] = {0, 0};
      std::vector<uint8_t> pixels;
      if (handle != 0) {
        ++textures;
        last = handle;
        size[0] = static_cast<int32_t>(player.videoSize().width);
        size[1] = static_cast<int32_t>(player.videoSize().height);
        pixels = ReadTexture(static_cast<GLuint>(handle), size[0], size[1]);
        // The filter and wrap checks need the texture bound; the earlier binding is restored after
        // them.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(handle));
        const GLenum parameters[] = {GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MIN_FILTER, GL_TEXTURE_WRAP_S,
                                     GL_TEXTURE_WRAP_T};
        const GLint expected[] = {GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE};
        for (int i = 0; i < 4; ++i) {
          GLint value = 0;
          glGetTexParameteriv(GL_TEXTURE_2D, parameters[i], &value);
          EXPECT_EQ(value, expected[i]) << "parameter " << i;
        }
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
      }
      // One record is an int64 time, two int32 sizes and the RGBA bytes. With a texture that is 8
      // + 8 + 32 * 16 * 4 = 2064 bytes, without one 16. The checking script has to read the same
      // layout, so both must change together.
      dump.write(reinterpret_cast<const char*>(&now), sizeof(now));
      dump.write(reinterpret_cast<const char*>(size), sizeof(size));
      dump.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
      // Players are polled and the host's frame ended only after the dump, so time stands still
      // while one record is made.
      KitPlayer::PollAll();
      host->EndFrame();
    }
    // Closing writes out what is still buffered before the script opens the file.
    dump.close();
    EXPECT_NE(last, 0u);
    // A texture must be there for many of the 45 frames, not just for one or two around the start.
    EXPECT_GT(textures, 20);
    // Past the last frame the reader is done and the sampling released: nothing more to show.
    EXPECT_EQ(player.curFrameTexture(), 0u);
    EXPECT_EQ(recorder.finished, 1);
    const std::string verdict = RunClipScript("check " + dumpPath + " " + std::to_string(kClipFps) + " " +
                                              std::to_string(kClipFrames));
    EXPECT_EQ(verdict.substr(0, 3), "ok ") << verdict;
  }
}

TEST_F(VideoPlayerTest, ARemoteAddressPlaysToAViewButRefusesTheTexture) {
  // Declared before the player, the server is destroyed after it and can answer for as long as the
  // player lives.
  web_test::WebServer server({"--dir", folder.Path()});
  VideoPlayer player;
  Recorder recorder;
  player.delegate = &recorder;
  const std::string url = server.URL("/static/clip.mkv");
  EXPECT_FALSE(VideoPlayer::CanPlayToTexture(url));
  EXPECT_TRUE(VideoPlayer::CanPlayToTexture(KitFileURL(clip)));
  ASSERT_TRUE(player.loadVideo(url));
  WaitForLoad(recorder);
  ASSERT_EQ(recorder.ready, 1);
  // Capture starts after the load is over, so the exact comparison sees only what the refusal
  // prints.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(player.playToTexture());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[prepareReader]Error: non-file url. no video to texture.\n");
  EXPECT_EQ(recorder.errors, 1);
  // This refusal comes from the player itself and carries no error object, unlike the load
  // failures in the next test.
  EXPECT_FALSE(recorder.errorHadObject);
  EXPECT_EQ(player.curFrameTexture(), 0u);
  VideoPlayerView view;
  // Being refused a texture does not spoil the loaded movie: the same player can still go to a
  // view.
  ASSERT_TRUE(player.playToView(&view));
  EXPECT_EQ(view.player(), player.player());
  EXPECT_TRUE(player.isPlaying());
  player.unloadPlayer();
  EXPECT_FALSE(player.readyToPlay());
}

TEST_F(VideoPlayerTest, LoadFailuresAreReportedUnderPrepareAsset) {
  {
    std::ofstream text(folder / "notes.mkv");
    text << "these are not the frames of a movie\n";
  }
  struct Case {
    std::string url;
    const char* start;
  };
  const Case cases[] = {
      {KitFileURL(folder / "missing.mkv"), "[prepareAsset]Error: "},
      {KitFileURL(folder / "notes.mkv"), "[prepareAsset]Error: "},
      {"ftp://127.0.0.1/clip.mkv", "[prepareAsset]Error: "},  // neither a file nor the web
  };
  for (const Case& c : cases) {
    VideoPlayer player;
    Recorder recorder;
    player.delegate = &recorder;
    // Each of these addresses is well formed, so loadVideo accepts it, even for a missing file or
    // an unsupported scheme. The error appears only while WaitForLoad turns the main loop, which
    // is why the capture starts just before that.
    ASSERT_TRUE(player.loadVideo(c.url)) << c.url;
    testing::internal::CaptureStdout();
    WaitForLoad(recorder);
    const std::string printed = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the message free.
    EXPECT_EQ(printed.rfind(c.start, 0), 0u) << c.url << ": " << printed;
    EXPECT_EQ(recorder.errors, 1) << c.url;
    EXPECT_TRUE(recorder.errorHadObject) << c.url;
    EXPECT_FALSE(player.readyToPlay()) << c.url;
    EXPECT_FALSE(player.playToTexture()) << c.url;
  }
  VideoPlayer player;
  // Text that is no address is refused at once, with no load to wait for, and the duration then
  // reads as zero.
  EXPECT_FALSE(player.loadVideo("not an address"));
  EXPECT_EQ(player.durationSeconds(), 0.0f);
}

TEST(VideoAspectTest, AspectFillWhenTheVideoFallsShortOfTheScreenByLessThanAPixel) {
  struct Case {
    VideoSize video;
    VideoSize screen;
    bool fill;
  };
  // Fitted into 1334x750, 1280x720 becomes 1280 * 750 / 720 = 1333.3 wide, 0.7 short, so it fills.
  // Into 1136x640 it becomes 720 * 1136 / 1280 = 639 high, a whole pixel short, so it does not.
  // 640x480 fits only 853.3 wide there.
  const Case cases[] = {
      {{1280, 720}, {1334, 750}, true},
      {{1280, 720}, {1136, 640}, false},
      {{640, 480}, {1136, 640}, false},
      {{1136, 640}, {1136, 640}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VideoPlayer::CheckScalingModeAspectFill(c.video, c.screen), c.fill)
        << c.video.width << "x" << c.video.height << " on " << c.screen.width << "x" << c.screen.height;
  }
}

TEST_F(VideoPlayerTest, TextureCachesFailLoudlyOffOpenGLES) {
  // On Metal there is no device to make a cache for; the message is the OpenGL ES one on both.
  SetOrvexSelectedRenderingAPI(apiMetal);
  testing::internal::CaptureStdout();
  EXPECT_EQ(CreateCVTextureCache(), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error at CVOpenGLESTextureCacheCreate: -6661");
  CVTextureRecord texture;
  // A death test runs its statement in a child process, so the stop does not end this one and the
  // test goes on with its own state.
  EXPECT_DEATH(GetGLTextureFromCVTextureCache(&texture), "OrvexSelectedRenderingAPI\\(\\) != apiMetal");
  // Back on OpenGL ES the opposite accessor must stop, and the cache created below needs this API
  // too.
  SetOrvexSelectedRenderingAPI(apiOpenGLES3);
  EXPECT_DEATH(GetMetalTextureFromCVTextureCache(&texture), "OrvexSelectedRenderingAPI\\(\\) == apiMetal");
  // A frame of another size than the one asked for makes no texture.
  CVTextureCacheRef cache = CreateCVTextureCache();
  ASSERT_NE(cache, nullptr);
  // The image is 4x2 while the call asks for 4x4; the mismatch gives null and a printed code.
  KitPixelBuffer image(4, 2, kKitPixelFormat32BGRA);
  testing::internal::CaptureStdout();
  EXPECT_EQ(CreateTextureFromCVTextureCache(cache, image, 4, 4), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6681");
  // The sampling reuses the name its last frame gave back to the cache.
  CMVideoSampling sampling;
  InitCMVideoSampling(&sampling);
  KitSampleBuffer sample{std::make_shared<KitPixelBuffer>(4, 2, kKitPixelFormat32BGRA), KitTimeZero()};
  size_t width = 0, height = 0;
  const uintptr_t first = SampleVideoBuffer(&sampling, sample, &width, &height);
  EXPECT_EQ(width, 4u);
  EXPECT_EQ(height, 2u);
  // Sampling a second time gives the same texture name, so playing a long movie does not use up a
  // new name for each frame.
  EXPECT_EQ(SampleVideoBuffer(&sampling, sample, &width, &height), first);
  EXPECT_EQ(LastSampledVideoTexture(&sampling), first);
  ReleaseCMVideoSampling(&sampling);
  // Releasing the sampling also forgets its last texture, so a caller cannot pick up a name that
  // has been given back.
  EXPECT_EQ(LastSampledVideoTexture(&sampling), 0u);
  ReleaseCV(cache);
}

}  // namespace
