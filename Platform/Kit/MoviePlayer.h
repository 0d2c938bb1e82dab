#pragma once
// The kit's two full-screen movie players over the media kit. KitMoviePlayerController plays a URL into
// its own view and posts what it learns through the default notification center (with itself as the
// object): the source type and the media types once the movie is opened, the natural size, and the end
// of playback (when its player reaches the end, fails to open, or is stopped). KitPlayerViewController is
// a view controller that shows a player; its class is found by name in the kit's class registry, where
// nothing registers it by default (the platform may have no such framework).
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Kit/Media.h"
#include "Platform/Kit/NotificationCenter.h"
#include "Platform/Kit/View.h"

extern const char* const kKitMoviePlayerPlaybackDidFinishNotification;
extern const char* const kKitMoviePlayerDidExitFullscreenNotification;
extern const char* const kKitMovieSourceTypeAvailableNotification;
extern const char* const kKitMovieMediaTypesAvailableNotification;
extern const char* const kKitMovieNaturalSizeAvailableNotification;

enum : int { kKitMovieSourceTypeUnknown = 0, kKitMovieSourceTypeFile = 1, kKitMovieSourceTypeStreaming = 2 };
enum : int { kKitMovieMediaTypeNone = 0, kKitMovieMediaTypeVideo = 1, kKitMovieMediaTypeAudio = 2 };
enum : int { kKitMovieScalingModeNone = 0, kKitMovieScalingModeAspectFit = 1, kKitMovieScalingModeAspectFill = 2 };

class KitMoviePlayerController {
 public:
  // Starts opening the movie on the media kit's worker.
  explicit KitMoviePlayerController(const std::string& url);
  ~KitMoviePlayerController();
  KitMoviePlayerController(const KitMoviePlayerController&) = delete;
  KitMoviePlayerController& operator=(const KitMoviePlayerController&) = delete;

  KitView* View() { return &m_View; }
  KitView* BackgroundView() { return &m_Background; }
  void PrepareToPlay() { m_Prepared = true; }
  void SetControlStyle(int64_t style) { m_ControlStyle = style; }
  int64_t ControlStyle() const { return m_ControlStyle; }
  void SetScalingMode(int64_t mode) { m_ScalingMode = mode; }
  int64_t ScalingMode() const { return m_ScalingMode; }
  // Plays once the movie is open (at once when it is).
  void Play();
  void Pause();
  void Stop();
  bool IsPlaying() const { return m_Player != nullptr && m_Player->Rate() != 0.0f; }
  int MovieSourceType() const { return m_SourceType; }
  int MovieMediaTypes() const { return m_MediaTypes; }
  KitSize NaturalSize() const { return m_NaturalSize; }

 private:
  void Opened();
  static void ItemEnded(void* observer, const KitNotification& notification);
  void Finish(int reason);

  std::string m_URL;
  KitView m_View;
  KitView m_Background;
  std::shared_ptr<KitAsset> m_Asset;
  std::shared_ptr<KitPlayerItem> m_Item;
  std::unique_ptr<KitPlayer> m_Player;
  bool m_Prepared = false;
  bool m_PlayWanted = false;
  bool m_Finished = false;
  int64_t m_ControlStyle = 0;
  int64_t m_ScalingMode = kKitMovieScalingModeAspectFit;
  int m_SourceType = kKitMovieSourceTypeUnknown;
  int m_MediaTypes = kKitMovieMediaTypeNone;
  KitSize m_NaturalSize{};
  std::shared_ptr<KitMoviePlayerController*> m_Anchor;
};

// A controller that shows a player (not owned) with or without controls, at a video gravity.
class KitPlayerViewController : public KitViewController {
 public:
  KitPlayerViewController();
  ~KitPlayerViewController() override;
  void SetPlayer(KitPlayer* player) { m_Player = player; }
  KitPlayer* Player() const { return m_Player; }
  void SetShowsPlaybackControls(bool shows) { m_ShowsControls = shows; }
  bool ShowsPlaybackControls() const { return m_ShowsControls; }
  void SetVideoGravity(const std::string& gravity) { m_Gravity = gravity; }
  const std::string& VideoGravity() const { return m_Gravity; }
  // The orientations every player view controller supports, when set (null: all).
  static void SetSupportedInterfaceOrientationsSource(uint32_t (*source)());
  uint32_t SupportedInterfaceOrientations() const override;
  // Whether a presentation or a dismissal of this controller is under way (set by whoever presents it).
  bool IsBeingPresented() const { return m_BeingPresented; }
  bool IsBeingDismissed() const { return m_BeingDismissed; }
  void SetBeingPresented(bool presented) { m_BeingPresented = presented; }
  void SetBeingDismissed(bool dismissed) { m_BeingDismissed = dismissed; }

 private:
  KitView m_OwnView;
  KitPlayer* m_Player = nullptr;
  bool m_ShowsControls = true;
  bool m_BeingPresented = false;
  bool m_BeingDismissed = false;
  std::string m_Gravity = "KitLayerVideoGravityResizeAspect";
};
extern const char* const kKitLayerVideoGravityResizeAspect;
extern const char* const kKitLayerVideoGravityResizeAspectFill;

// Player view controller classes by name.
using KitPlayerViewControllerFactory = KitPlayerViewController* (*)();
void KitRegisterPlayerViewControllerClass(const char* name, KitPlayerViewControllerFactory factory);
// The class's factory, null when no class of that name is registered.
KitPlayerViewControllerFactory KitLookUpPlayerViewControllerClass(const char* name);
