#pragma once
// Full-screen movies over the game view while the engine is paused: MPVideoPlayback over the kit's
// movie player controller, AVKitVideoPlayback over the kit's player view controller (when its class is
// registered) fed by a VideoPlayer. Both pause the player loop when they start, may end on a touch, end
// by themselves when the movie finishes or fails, and resume the loop when they finish, if it is paused
// then. CancelOnTouchView is the clear full-screen view that turns a touch's end into the cancellation.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Classes/Orvex/VideoPlayer.h"
#include "Platform/Kit/MoviePlayer.h"
#include "Platform/Kit/View.h"

class CancelOnTouchView : public KitView {
 public:
  // Frame: the root view's bounds; clear background.
  explicit CancelOnTouchView(std::function<void()> onTouch);
  void touchesBegan() {}
  void touchesMoved() {}
  void touchesCancelled() {}
  void touchesEnded();
  bool RespondsToEngineViewLayout() const override { return true; }
  // Its own frame and each subview's become the root view's bounds.
  void OnEngineViewLayout() override;

 private:
  std::function<void()> m_OnTouch;
};

class MPVideoPlayback {
 public:
  // Pauses the player loop, keeps the settings, listens to the root view controller and starts the
  // movie on the next main-loop turn.
  MPVideoPlayback(const std::string& url, KitColor bgColor, int64_t controlMode, int64_t scalingMode,
                  bool cancelOnTouch);
  ~MPVideoPlayback();
  MPVideoPlayback(const MPVideoPlayback&) = delete;
  MPVideoPlayback& operator=(const MPVideoPlayback&) = delete;

  void actuallyStartTheMovie(const std::string& url);
  void finish();
  void audioRouteChanged();
  void viewDidLayoutSubviews();
  KitMoviePlayerController* moviePlayer() const { return m_MoviePlayer.get(); }
  CancelOnTouchView* cancelOnTouchView() const { return m_CancelOnTouchView.get(); }

  // The playback in progress, cleared by its finish (null for none).
  static MPVideoPlayback* Current();
  static void SetCurrent(MPVideoPlayback* playback);

 private:
  static void OnNotification(void* observer, const KitNotification& notification);
  std::unique_ptr<KitMoviePlayerController> m_MoviePlayer;
  std::unique_ptr<CancelOnTouchView> m_CancelOnTouchView;
  KitColor m_BgColor;
  int64_t m_ControlMode;
  int64_t m_ScalingMode;
  bool m_CancelOnTouch;
  std::recursive_mutex m_Lock;
  std::shared_ptr<MPVideoPlayback*> m_Anchor;
};

class AVKitVideoPlayback : public VideoPlayerDelegate {
 public:
  // The class the controller is made of, looked up once.
  static void InitClass();
  static bool IsSupported();
  // Forgets the lookup (tests register and remove the class).
  static void ResetClass();

  AVKitVideoPlayback(const std::string& url, KitColor bgColor, bool showControls, const std::string& videoGravity,
                     bool cancelOnTouch);
  ~AVKitVideoPlayback() override;
  AVKitVideoPlayback(const AVKitVideoPlayback&) = delete;
  AVKitVideoPlayback& operator=(const AVKitVideoPlayback&) = delete;

  void actuallyStartTheMovie(const std::string& url);
  void onPlayerReady() override;
  void onPlayerDidFinishPlayingVideo() override { finish(); }
  void onPlayerError(const KitError* error) override {
    (void)error;
    finish();
  }
  // The tap recogniser's state (3: ended).
  void handleTap(int state);
  void animationControllerForDismissedController(KitViewController* dismissed);
  void finish();
  KitPlayerViewController* videoViewController() const { return m_VideoViewController.get(); }
  VideoPlayer* videoPlayer() const { return m_VideoPlayer.get(); }

  static AVKitVideoPlayback* Current();
  static void SetCurrent(AVKitVideoPlayback* playback);

 private:
  std::unique_ptr<KitPlayerViewController> m_VideoViewController;
  std::unique_ptr<VideoPlayer> m_VideoPlayer;
  std::unique_ptr<CancelOnTouchView> m_CancelOnTouchView;
  KitViewController* m_Presenter = nullptr;
  KitColor m_BgColor;
  std::string m_VideoGravity;
  bool m_ShowControls;
  bool m_CancelOnTouch;
  std::recursive_mutex m_Lock;
  std::shared_ptr<AVKitVideoPlayback*> m_Anchor;
};
