// The full-screen movie playbacks over an ffmpeg clip: the player loop pauses while a movie shows and
// resumes when it ends (by itself, on a touch's end, or when the movie cannot play), aspect-fit becomes
// fill when the movie's aspect is the screen's, finishing twice is harmless, and the player view
// controller's playback needs its class.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "BuildPaths.h"
#include "Classes/Orvex/VideoPlayback.h"
#include "Classes/OrvexAppController+ViewHandling.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/CommandRun.h"
#include "Platform/Host/HeadlessHost.h"
#include "Platform/Kit/Application.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"

namespace {

// Runs movie playbacks on a headless host with a virtual clock, so a movie advances with the
// frames a test runs and not with real time. SetUp encodes a clip, registers build settings, and
// installs a window with a root controller and a running player loop. Creating a playback pauses
// that loop, and its player appears on the next main-loop turn. RunUntil then turns main loop,
// players and host clock together until the state a test waits for is reached. Most of this is
// process-wide state, which TearDown puts back.
class VideoPlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.IsValid());
    clip = folder / "clip.mkv";
    // Starts as a failure, so only a reported exit code of 0 passes. The clip's numbers in the
    // command are width, height, frame count and frames per second: 6 frames at 10 per second make
    // 0.6 s of movie.
    int exitCode = -1;
    // 32x16, as wide against its height as the 64x32 window: the aspect test passes.
    const std::string output = command_run::RunCommand(std::string(build_paths::kPython) + " -B " +
                                                           build_paths::kTestsSourceDir + "/Classes/video_clip.py make " +
                                                           clip + " 32 16 6 10",
                                                       &exitCode);
    ASSERT_EQ(exitCode, 0) << output;
    // The player pauses only once build settings are loaded.
    build = static_cast<BuildSettings*>(ProduceObject(kClassIDBuildSettings, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotBuildSettings, build);
    HostConfig config;
    config.clock = HostClockMode::kVirtual;
    config.pacing = HostPacing::kUnpaced;
    host = std::make_unique<HeadlessHost>(config);
    // Players read their time from the host, so they move on only as the host's frames end.
    KitSetMediaClock(&HeadlessHost::CurrentHostTime);
    ResetViewHandling();
    SetOrvexWindow(&window);
    WillStartWithViewController(&root);
    TransitionToViewController(&root);
    // The loop must be running before a test starts; otherwise a paused loop would not show that
    // the playback paused it.
    OrvexPause(0);
  }
  void TearDown() override {
    // Work still queued from the test runs now, while window, host and build settings exist.
    KitApplication::RunMainLoop();
    ResetViewHandling();
    SetOrvexWindow(nullptr);
    // The clock function reads the host's time, so it is taken away before the host is destroyed.
    KitSetMediaClock(nullptr);
    host.reset();
    // The class and its registration outlive a test. Both are undone so that the next test again
    // finds the player view controller unsupported.
    AVKitVideoPlayback::ResetClass();
    KitRegisterPlayerViewControllerClass("AVPlayerViewController", nullptr);
    SetPlayerPause(kPlayerRunning, false);
    ProcessDeferredIOSEvents();
    // The slot is emptied before the object is destroyed, so the manager context does not point at
    // a dead object.
    SetManagerInContext(kManagerSlotBuildSettings, nullptr);
    DestroySingleObject(build);
  }
  // Runs frames (main loop, players, host clock) until the condition holds.
  template <typename Condition>
  void RunUntil(Condition condition) {
    // There is no limit on the turns: a condition that never holds hangs the test. The waits for
    // playing therefore also accept a null player, which is what a movie that has ended or failed
    // leaves.
    while (!condition()) {
      // An empty main loop means the awaited work may still be on another thread, so this one
      // gives way.
      if (KitApplication::RunMainLoop() == 0) std::this_thread::yield();
      KitPlayer::PollAll();
      host->EndFrame();
    }
  }

  TemporaryFolder folder;
  std::string clip;
  BuildSettings* build = nullptr;
  std::unique_ptr<HeadlessHost> host;
  KitWindow window{KitRect{0, 0, 64, 32}};
  KitViewController root;
};

TEST_F(VideoPlaybackTest, AMoviePlayerPlaybackPausesTheLoopUntilTheMovieEnds) {
  MPVideoPlayback playback(KitFileURL(clip), KitColor{0, 0, 0, 1}, 0, kKitMovieScalingModeAspectFit, false);
  MPVideoPlayback::SetCurrent(&playback);
  EXPECT_TRUE(OrvexIsPaused());
  EXPECT_EQ(playback.moviePlayer(), nullptr);  // started on the next main-loop turn
  KitApplication::RunMainLoop();
  ASSERT_NE(playback.moviePlayer(), nullptr);
  EXPECT_EQ(playback.moviePlayer()->View()->Superview(), OrvexRootView());
  EXPECT_EQ(playback.cancelOnTouchView(), nullptr);
  // Once the size is known, the movie that fits the screen's aspect fills it.
  RunUntil([&] { return playback.moviePlayer() == nullptr || playback.moviePlayer()->IsPlaying(); });
  ASSERT_NE(playback.moviePlayer(), nullptr);
  // Clip and window share one aspect, 32 / 16 = 64 / 32 = 2, so the aspect-fit that was asked for
  // has become fill.
  EXPECT_EQ(playback.moviePlayer()->ScalingMode(), kKitMovieScalingModeAspectFill);
  EXPECT_TRUE(OrvexIsPaused());
  RunUntil([&] { return playback.moviePlayer() == nullptr; });
  EXPECT_FALSE(OrvexIsPaused());
  // Finishing also gives up the current-playback slot, though the object itself still lives on
  // this stack.
  EXPECT_EQ(MPVideoPlayback::Current(), nullptr);
  EXPECT_TRUE(OrvexRootView()->Subviews().empty());
  playback.finish();  // again: harmless
  EXPECT_FALSE(OrvexIsPaused());
}

TEST_F(VideoPlaybackTest, ATouchEndsAPlaybackOnlyWhenAskedAndOnlyAtItsEnd) {
  MPVideoPlayback playback(KitFileURL(clip), KitColor{0, 0, 0, 1}, 0, kKitMovieScalingModeNone, true);
  MPVideoPlayback::SetCurrent(&playback);
  KitApplication::RunMainLoop();
  ASSERT_NE(playback.cancelOnTouchView(), nullptr);
  CancelOnTouchView* catcher = playback.cancelOnTouchView();
  EXPECT_EQ(catcher->Superview(), OrvexRootView());
  // The catcher is as wide as the window, so a touch beside the movie reaches it as well.
  EXPECT_EQ(catcher->Frame().width, 64);
  // The first three touch events must leave the movie alone; a cancelled touch is not an ended
  // one.
  catcher->touchesBegan();
  catcher->touchesMoved();
  catcher->touchesCancelled();
  EXPECT_NE(playback.moviePlayer(), nullptr);
  catcher->touchesEnded();
  EXPECT_EQ(playback.moviePlayer(), nullptr);
  EXPECT_FALSE(OrvexIsPaused());
  EXPECT_TRUE(OrvexRootView()->Subviews().empty());
}

TEST_F(VideoPlaybackTest, AMovieThatCannotPlayFinishesAtOnce) {
  {
    // The inner scope closes the file, so its text is on disk before the player opens it.
    std::ofstream text(folder / "notes.mkv");
    text << "no frames here\n";
  }
  MPVideoPlayback playback(KitFileURL(folder / "notes.mkv"), KitColor{}, 0, kKitMovieScalingModeAspectFit, false);
  KitApplication::RunMainLoop();
  // The player is created even for a file it cannot read; the failure arrives in later turns and
  // ends the playback from there.
  ASSERT_NE(playback.moviePlayer(), nullptr);
  RunUntil([&] { return playback.moviePlayer() == nullptr; });
  EXPECT_FALSE(OrvexIsPaused());
}

// The factory registered under the class name; it stands in for the class being available on the
// device.
KitPlayerViewController* MakePlayerViewController() { return new KitPlayerViewController(); }

TEST_F(VideoPlaybackTest, ThePlayerViewControllerPlaybackNeedsItsClass) {
  EXPECT_FALSE(AVKitVideoPlayback::IsSupported());
  // The support check above came before any registration, so the class is reset to have its name
  // looked up again.
  AVKitVideoPlayback::ResetClass();
  KitRegisterPlayerViewControllerClass("AVPlayerViewController", &MakePlayerViewController);
  ASSERT_TRUE(AVKitVideoPlayback::IsSupported());

  AVKitVideoPlayback playback(KitFileURL(clip), KitColor{0, 0, 0, 1}, false, kKitLayerVideoGravityResizeAspect, true);
  AVKitVideoPlayback::SetCurrent(&playback);
  EXPECT_TRUE(OrvexIsPaused());
  KitApplication::RunMainLoop();
  ASSERT_NE(playback.videoViewController(), nullptr);
  KitPlayerViewController* controller = playback.videoViewController();
  EXPECT_FALSE(controller->ShowsPlaybackControls());
  // The controller turns as the root controller does.
  EXPECT_EQ(controller->SupportedInterfaceOrientations(), root.SupportedInterfaceOrientations());
  // Presenting takes further turns, so the test waits until the controller is the topmost one
  // before looking at its player.
  RunUntil([&] { return TopMostController() == controller; });
  EXPECT_EQ(controller->Player(), playback.videoPlayer()->player());
  EXPECT_EQ(controller->VideoGravity(), kKitLayerVideoGravityResizeAspectFill);
  EXPECT_TRUE(playback.videoPlayer()->isPlaying());
  playback.handleTap(1);  // began: nothing
  EXPECT_EQ(TopMostController(), controller);
  // 3 is the gesture's ended state, the one that closes the movie; 1 above is only its beginning.
  playback.handleTap(3);
  EXPECT_EQ(TopMostController(), &root);
  EXPECT_EQ(playback.videoViewController(), nullptr);
  EXPECT_FALSE(OrvexIsPaused());
  // The tap has already finished this playback, so this is a second finish and must change
  // nothing.
  playback.finish();
  EXPECT_EQ(AVKitVideoPlayback::Current(), nullptr);
}

}  // namespace
