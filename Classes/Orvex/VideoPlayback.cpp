/*
 * Plays a movie over the game with one of two kit players, pausing the engine meanwhile. Each
 * constructor pauses and queues the start on the main loop; finish() takes the views down, drops
 * the player and resumes the engine. Notifications, touches, dismissal and the destructor all end
 * in finish(), so it must bear being called repeatedly. The current-playback pointers own nothing:
 * SetCurrent sets them, and finish() clears one only if it still names that object.
 */
#include "Classes/Orvex/VideoPlayback.h"

#include "Classes/OrvexAppController+ViewHandling.h"
#include "Classes/PluginBase/LifeCycleListener.h"
#include "Platform/Kit/Application.h"
#include "Platform/Kit/NotificationCenter.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"

namespace {
MPVideoPlayback* gMPPlayback = nullptr;
AVKitVideoPlayback* gAVKitPlayback = nullptr;
bool gClassLookedUp = false;
KitPlayerViewControllerFactory gPlayerClass = nullptr;

// An empty rectangle when there is no root view, so RootSize then gives 0 by 0.
KitRect RootBounds() {
  KitView* root = OrvexRootView();
  return root != nullptr ? root->Bounds() : KitRect{};
}

VideoSize RootSize() {
  const KitRect bounds = RootBounds();
  return VideoSize{bounds.width, bounds.height};
}

uint32_t RootControllerOrientations() {
  KitViewController* root = OrvexRootViewController();
  return root != nullptr ? root->SupportedInterfaceOrientations() : kKitOrientationMaskAll;
}

// Queues the start and does not run it inside the constructor. The queued block holds only a weak
// reference to the anchor: if the playback is destroyed first, lock() fails and nothing is
// started, while the unique_ptr still frees the block.
template <typename Playback>
void ScheduleStart(const std::shared_ptr<Playback*>& anchor, const std::string& url) {
  struct Start {
    std::weak_ptr<Playback*> anchor;
    std::string url;
  };
  KitApplication::PerformOnMainLoop(
      [](void* argument) {
        std::unique_ptr<Start> start(static_cast<Start*>(argument));
        if (const auto self = start->anchor.lock())
          if (*self != nullptr) (*self)->actuallyStartTheMovie(start->url);
      },
      new Start{anchor, url});
}
}  // namespace

// The touch catcher.

CancelOnTouchView::CancelOnTouchView(std::function<void()> onTouch)
    : KitView(RootBounds()), m_OnTouch(std::move(onTouch)) {
  SetBackgroundColor(KitColor::Clear());
}

void CancelOnTouchView::touchesEnded() {
  if (m_OnTouch) m_OnTouch();
}

// Follows the root view's size. The movie view is a subview of this one, so it must be resized
// here as well.
void CancelOnTouchView::OnEngineViewLayout() {
  const KitRect bounds = RootBounds();
  SetBounds(KitRect{0, 0, bounds.width, bounds.height});
  for (KitView* subview : Subviews()) subview->SetBounds(KitRect{0, 0, bounds.width, bounds.height});
}

// The movie player controller's playback.

MPVideoPlayback* MPVideoPlayback::Current() { return gMPPlayback; }
void MPVideoPlayback::SetCurrent(MPVideoPlayback* playback) { gMPPlayback = playback; }

MPVideoPlayback::MPVideoPlayback(const std::string& url, KitColor bgColor, int64_t controlMode, int64_t scalingMode,
                                 bool cancelOnTouch)
    : m_BgColor(bgColor),
      m_ControlMode(controlMode),
      m_ScalingMode(scalingMode),
      m_CancelOnTouch(cancelOnTouch),
      m_Anchor(std::make_shared<MPVideoPlayback*>(this)) {
  // Undone by finish(), which the destructor also calls, so the engine does not stay paused after
  // the playback is gone.
  OrvexPause(1);
  ViewControllerListener listener;
  listener.viewDidLayoutSubviews = [](void* object, const KitNotification&) {
    static_cast<MPVideoPlayback*>(object)->viewDidLayoutSubviews();
  };
  // Registered under this, the pointer the callback casts back; finish() must unregister it before
  // the object goes away.
  OrvexRegisterViewControllerListener(this, listener);
  ScheduleStart(m_Anchor, url);
}

MPVideoPlayback::~MPVideoPlayback() {
  finish();
  *m_Anchor = nullptr;
}

void MPVideoPlayback::actuallyStartTheMovie(const std::string& url) {
  m_MoviePlayer = std::make_unique<KitMoviePlayerController>(url);
  m_MoviePlayer->BackgroundView()->SetBackgroundColor(m_BgColor);
  m_MoviePlayer->PrepareToPlay();
  m_MoviePlayer->SetControlStyle(m_ControlMode);
  m_MoviePlayer->SetScalingMode(m_ScalingMode);
  // Observers are added before Play(), so an early finish or a bad source reported from then on is
  // heard.
  KitNotificationCenter& center = KitNotificationCenter::Default();
  for (const char* name : {kKitMoviePlayerPlaybackDidFinishNotification, kKitMoviePlayerDidExitFullscreenNotification,
                           kKitMovieSourceTypeAvailableNotification, kKitMovieMediaTypesAvailableNotification,
                           kKitMovieNaturalSizeAvailableNotification, kKitAudioSessionRouteChangeNotification})
    center.AddObserver(this, &MPVideoPlayback::OnNotification, name);
  const KitRect bounds = RootBounds();
  m_MoviePlayer->View()->SetBounds(KitRect{0, 0, bounds.width, bounds.height});
  // Only the outermost view goes on the root: the movie view itself, or the touch catcher with the
  // movie view inside it.
  KitView* shown = m_MoviePlayer->View();
  if (m_CancelOnTouch) {
    m_CancelOnTouchView = std::make_unique<CancelOnTouchView>([] {
      // Goes through Current() and captures nothing, so a touch does nothing once no playback is
      // current.
      if (MPVideoPlayback* current = MPVideoPlayback::Current()) current->finish();
    });
    m_CancelOnTouchView->AddSubview(m_MoviePlayer->View());
    shown = m_CancelOnTouchView.get();
  }
  if (KitView* root = OrvexRootView()) root->AddSubview(shown);
  m_MoviePlayer->Play();
}

void MPVideoPlayback::OnNotification(void* observer, const KitNotification& notification) {
  auto* self = static_cast<MPVideoPlayback*>(observer);
  const std::string_view name = notification.name;
  // Handled before the sender check below, since a route change concerns the audio session and
  // does not come from the player.
  if (name == kKitAudioSessionRouteChangeNotification) {
    self->audioRouteChanged();
    return;
  }
  KitMoviePlayerController* player = self->m_MoviePlayer.get();
  // Ignores notifications sent by other players, and those arriving after finish() has dropped
  // ours.
  if (player == nullptr || notification.object != player) return;
  if (name == kKitMoviePlayerPlaybackDidFinishNotification || name == kKitMoviePlayerDidExitFullscreenNotification) {
    // finish() destroys the player, so the player pointer must not be used after it; the else-if
    // chain sees to that.
    self->finish();
  } else if (name == kKitMovieSourceTypeAvailableNotification) {
    if (player->MovieSourceType() == kKitMovieSourceTypeUnknown) self->finish();
  } else if (name == kKitMovieMediaTypesAvailableNotification) {
    if (player->MovieMediaTypes() == kKitMovieMediaTypeNone) self->finish();
  } else if (name == kKitMovieNaturalSizeAvailableNotification) {
    const KitSize size = player->NaturalSize();
    // Only aspect fit is changed to aspect fill; a different mode asked for by the caller is kept.
    if (VideoPlayer::CheckScalingModeAspectFill(VideoSize{size.width, size.height}, RootSize()) &&
        player->ScalingMode() == kKitMovieScalingModeAspectFit)
      player->SetScalingMode(kKitMovieScalingModeAspectFill);
  }
}

// Playing again keeps the movie going if the change of output paused it.
void MPVideoPlayback::audioRouteChanged() {
  if (m_MoviePlayer != nullptr) m_MoviePlayer->Play();
}

void MPVideoPlayback::viewDidLayoutSubviews() {
  if (m_MoviePlayer == nullptr) return;
  const KitRect bounds = RootBounds();
  m_MoviePlayer->View()->SetBounds(KitRect{0, 0, bounds.width, bounds.height});
}

// Can run more than once: a second call finds no player and skips the teardown. The mutex is
// recursive, so a call coming back on the same thread during teardown does not deadlock.
void MPVideoPlayback::finish() {
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  if (m_MoviePlayer != nullptr) {
    // Observers go first, so stopping the player below cannot bring its own finish notification
    // back here.
    KitNotificationCenter::Default().RemoveObserver(this);
    m_MoviePlayer->View()->RemoveFromSuperview();
    if (m_CancelOnTouchView != nullptr) m_CancelOnTouchView->RemoveFromSuperview();
    m_CancelOnTouchView.reset();
    m_MoviePlayer->Pause();
    m_MoviePlayer->Stop();
    m_MoviePlayer.reset();
  }
  // A playback that ends late must not clear a newer one already made current.
  if (gMPPlayback == this) gMPPlayback = nullptr;
  OrvexUnregisterViewControllerListener(this);
  if (OrvexIsPaused()) OrvexPause(0);
}

// The player view controller's playback.

AVKitVideoPlayback* AVKitVideoPlayback::Current() { return gAVKitPlayback; }
void AVKitVideoPlayback::SetCurrent(AVKitVideoPlayback* playback) { gAVKitPlayback = playback; }

// Looks the class up once and remembers a failure too: a null gPlayerClass with gClassLookedUp set
// means the class is absent.
void AVKitVideoPlayback::InitClass() {
  if (gClassLookedUp) return;
  gClassLookedUp = true;
  gPlayerClass = KitLookUpPlayerViewControllerClass("AVPlayerViewController");
  // The controller turns as the game's root controller does.
  if (gPlayerClass != nullptr) KitPlayerViewController::SetSupportedInterfaceOrientationsSource(&RootControllerOrientations);
}

bool AVKitVideoPlayback::IsSupported() {
  InitClass();
  return gPlayerClass != nullptr;
}

void AVKitVideoPlayback::ResetClass() {
  gClassLookedUp = false;
  gPlayerClass = nullptr;
  KitPlayerViewController::SetSupportedInterfaceOrientationsSource(nullptr);
}

AVKitVideoPlayback::AVKitVideoPlayback(const std::string& url, KitColor bgColor, bool showControls,
                                       const std::string& videoGravity, bool cancelOnTouch)
    : m_BgColor(bgColor),
      m_VideoGravity(videoGravity),
      m_ShowControls(showControls),
      m_CancelOnTouch(cancelOnTouch),
      m_Anchor(std::make_shared<AVKitVideoPlayback*>(this)) {
  OrvexPause(1);
  ScheduleStart(m_Anchor, url);
}

AVKitVideoPlayback::~AVKitVideoPlayback() {
  finish();
  *m_Anchor = nullptr;
}

// Prepares the controller and starts loading only; showing it and playing wait for onPlayerReady.
void AVKitVideoPlayback::actuallyStartTheMovie(const std::string& url) {
  InitClass();
  // Callers check IsSupported first; without the class there is nothing to show the movie in.
  if (gPlayerClass == nullptr) return;
  m_VideoViewController.reset(gPlayerClass());
  m_VideoViewController->SetShowsPlaybackControls(m_ShowControls);
  m_VideoViewController->View()->SetBackgroundColor(m_BgColor);
  m_VideoViewController->SetVideoGravity(m_VideoGravity);
  if (m_CancelOnTouch) {
    m_CancelOnTouchView = std::make_unique<CancelOnTouchView>([] {
      if (AVKitVideoPlayback* current = AVKitVideoPlayback::Current()) current->finish();
    });
    m_VideoViewController->View()->AddSubview(m_CancelOnTouchView.get());
  }
  m_VideoPlayer = std::make_unique<VideoPlayer>();
  // Set before loadVideo, so that no callback of the load is missed.
  m_VideoPlayer->delegate = this;
  m_VideoPlayer->loadVideo(url);
}

void AVKitVideoPlayback::onPlayerReady() {
  // finish() may have run while the movie was loading; then there is nothing left to show.
  if (m_VideoViewController == nullptr || m_VideoPlayer == nullptr) return;
  m_VideoViewController->SetPlayer(m_VideoPlayer->player());
  if (VideoPlayer::CheckScalingModeAspectFill(m_VideoPlayer->videoSize(), RootSize()) &&
      m_VideoViewController->VideoGravity() == kKitLayerVideoGravityResizeAspect)
    m_VideoViewController->SetVideoGravity(kKitLayerVideoGravityResizeAspectFill);
  m_VideoPlayer->playVideoPlayer();
  KitViewController* top = TopMostController();
  // Presents the controller only if it is not already on top or on its way there. The presenter is
  // remembered because finish() must dismiss through the same controller.
  if (top != m_VideoViewController.get() && !m_VideoViewController->IsBeingPresented() && top != nullptr) {
    top->SetPresentedViewController(m_VideoViewController.get());
    m_Presenter = top;
  }
}

void AVKitVideoPlayback::handleTap(int state) {
  if (m_CancelOnTouch && state == 3) finish();
}

// Covers a dismissal that did not start in finish(); other controllers being dismissed are
// ignored.
void AVKitVideoPlayback::animationControllerForDismissedController(KitViewController* dismissed) {
  if (dismissed != nullptr && dismissed == m_VideoViewController.get()) finish();
}

// Dismisses the controller only when it is on top, was presented from here and is not already
// going away. When called from animationControllerForDismissedController with the dismissal under
// way, that step is skipped and only the cleanup runs. Later calls find null members and do
// nothing more to them.
void AVKitVideoPlayback::finish() {
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  if (m_VideoViewController != nullptr && TopMostController() == m_VideoViewController.get() &&
      !m_VideoViewController->IsBeingDismissed() && m_Presenter != nullptr) {
    m_Presenter->SetPresentedViewController(nullptr);
  }
  m_Presenter = nullptr;
  // The touch catcher sits in the controller's view, so it is detached before either of them is
  // destroyed.
  if (m_CancelOnTouchView != nullptr) m_CancelOnTouchView->RemoveFromSuperview();
  if (m_VideoPlayer != nullptr) m_VideoPlayer->unloadPlayer();
  m_CancelOnTouchView.reset();
  m_VideoPlayer.reset();
  m_VideoViewController.reset();
  if (gAVKitPlayback == this) gAVKitPlayback = nullptr;
  if (OrvexIsPaused()) OrvexPause(0);
}
