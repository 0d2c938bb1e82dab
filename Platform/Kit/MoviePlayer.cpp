/*
 * Takes a movie from its URL to its finish notification, and keeps the process-wide orientation
 * source and factory map for player view controllers. Construction starts the asset's load, whose
 * completion runs Opened on the main loop; that builds the item and player and announces what was
 * found. A Play made before then is only remembered in m_PlayWanted and takes effect at the end of
 * Opened. The item's end, or a failed load, leads to Finish, which announces the finish once.
 */
#include "Platform/Kit/MoviePlayer.h"

#include <map>

#include "Platform/Kit/NotificationCenter.h"

const char* const kKitMoviePlayerPlaybackDidFinishNotification = "KitMoviePlayerPlaybackDidFinishNotification";
const char* const kKitMoviePlayerDidExitFullscreenNotification = "KitMoviePlayerDidExitFullscreenNotification";
const char* const kKitMovieSourceTypeAvailableNotification = "KitMovieSourceTypeAvailableNotification";
const char* const kKitMovieMediaTypesAvailableNotification = "KitMovieMediaTypesAvailableNotification";
const char* const kKitMovieNaturalSizeAvailableNotification = "KitMovieNaturalSizeAvailableNotification";
const char* const kKitLayerVideoGravityResizeAspect = "KitLayerVideoGravityResizeAspect";
const char* const kKitLayerVideoGravityResizeAspectFill = "KitLayerVideoGravityResizeAspectFill";

KitMoviePlayerController::KitMoviePlayerController(const std::string& url)
    : m_URL(url), m_Anchor(std::make_shared<KitMoviePlayerController*>(this)) {
  m_Background.SetBackgroundColor(KitColor{0, 0, 0, 1});
  m_View.AddSubview(&m_Background);
  m_Asset = KitAsset::Create(url);
  if (m_Asset == nullptr) return;
  // The completion may run after the controller is gone, so it holds the anchor weakly and also
  // tests the pointer inside, which the destructor sets to null.
  std::weak_ptr<KitMoviePlayerController*> anchor = m_Anchor;
  m_Asset->LoadValuesAsynchronously({"tracks", "playable"}, [anchor] {
    if (const auto self = anchor.lock())
      if (*self != nullptr) (*self)->Opened();
  });
}

KitMoviePlayerController::~KitMoviePlayerController() {
  *m_Anchor = nullptr;
  KitNotificationCenter::Default().RemoveObserver(this);
  // Both views are members, so they leave their parents before their storage goes.
  m_Background.RemoveFromSuperview();
  m_View.RemoveFromSuperview();
}

void KitMoviePlayerController::Opened() {
  KitNotificationCenter& center = KitNotificationCenter::Default();
  // Observers may finish, and destroy, the controller while it posts.
  const std::weak_ptr<KitMoviePlayerController*> alive = m_Anchor;
  // Returns false once an observer has destroyed or finished the controller; callers must then
  // return without touching a member. The pointer is tested before m_Finished, which lives in the
  // controller.
  auto post = [&](const char* name) {
    center.Post(name, this);
    // The load's completion holds the anchor while this runs; the destructor empties it.
    const std::shared_ptr<KitMoviePlayerController*> self = alive.lock();
    return self != nullptr && *self != nullptr && !m_Finished;
  };
  if (m_Asset->StatusOfValue("tracks", nullptr) != KitKeyStatus::kLoaded || !m_Asset->IsPlayable()) {
    if (post(kKitMovieSourceTypeAvailableNotification) && post(kKitMovieMediaTypesAvailableNotification)) Finish(1);
    return;
  }
  m_SourceType = KitURLIsFile(m_URL) ? kKitMovieSourceTypeFile : kKitMovieSourceTypeStreaming;
  const auto tracks = m_Asset->VideoTracks();
  // One bit per kind found: video tracks without audio give the video bit alone, no tracks of
  // either kind give 0.
  m_MediaTypes = (tracks.empty() ? 0 : kKitMovieMediaTypeVideo) |
                 (m_Asset->AudioTrackIDs().empty() ? 0 : kKitMovieMediaTypeAudio);
  if (!tracks.empty()) m_NaturalSize = KitSize{tracks[0].naturalWidth, tracks[0].naturalHeight};
  m_Item = std::make_shared<KitPlayerItem>(m_Asset);
  m_Player = std::make_unique<KitPlayer>(m_Item);
  center.AddObserver(this, &KitMoviePlayerController::ItemEnded, kKitPlayerItemDidPlayToEndTimeNotification);
  // Everything is stored and the player exists before the first post, so observers can read the
  // values or call Play and Pause from inside it.
  if (!post(kKitMovieSourceTypeAvailableNotification) || !post(kKitMovieMediaTypesAvailableNotification)) return;
  if (!tracks.empty() && !post(kKitMovieNaturalSizeAvailableNotification)) return;
  if (m_PlayWanted) m_Player->Play();
}

void KitMoviePlayerController::ItemEnded(void* observer, const KitNotification& notification) {
  auto* self = static_cast<KitMoviePlayerController*>(observer);
  // Another player's item ending posts the same notification, so only this controller's own item
  // counts.
  if (notification.object == self->m_Item.get()) self->Finish(0);
}

void KitMoviePlayerController::Finish(int reason) {
  (void)reason;
  if (m_Finished) return;
  // Set before the post, so an observer that calls back cannot finish twice. The post comes last
  // because an observer may destroy the controller.
  m_Finished = true;
  if (m_Player != nullptr) m_Player->Pause();
  KitNotificationCenter::Default().Post(kKitMoviePlayerPlaybackDidFinishNotification, this);
}

void KitMoviePlayerController::Play() {
  m_PlayWanted = true;
  if (m_Player != nullptr && !m_Finished) m_Player->Play();
}

void KitMoviePlayerController::Pause() {
  m_PlayWanted = false;
  if (m_Player != nullptr) m_Player->Pause();
}

// Rewinds to the start without finishing: no notification is posted, and a later Play can start
// again.
void KitMoviePlayerController::Stop() {
  m_PlayWanted = false;
  if (m_Player != nullptr) {
    m_Player->Pause();
    m_Player->Seek(KitTimeZero());
  }
}

namespace {
uint32_t (*gOrientationSource)() = nullptr;
std::map<std::string, KitPlayerViewControllerFactory>& PlayerClasses() {
  // Built on first use, so registering during another file's static initialization works.
  static std::map<std::string, KitPlayerViewControllerFactory> classes;
  return classes;
}
}  // namespace

KitPlayerViewController::KitPlayerViewController() { SetView(&m_OwnView); }
KitPlayerViewController::~KitPlayerViewController() { m_OwnView.RemoveFromSuperview(); }

void KitPlayerViewController::SetSupportedInterfaceOrientationsSource(uint32_t (*source)()) {
  gOrientationSource = source;
}

uint32_t KitPlayerViewController::SupportedInterfaceOrientations() const {
  return gOrientationSource != nullptr ? gOrientationSource() : KitViewController::SupportedInterfaceOrientations();
}

// A null factory removes the name, and a second registration replaces the first. The name becomes
// a std::string, so it must not be null.
void KitRegisterPlayerViewControllerClass(const char* name, KitPlayerViewControllerFactory factory) {
  if (factory == nullptr) {
    PlayerClasses().erase(name);
  } else {
    PlayerClasses()[name] = factory;
  }
}

KitPlayerViewControllerFactory KitLookUpPlayerViewControllerClass(const char* name) {
  // Uses find, since operator[] would add an empty entry for each unknown name.
  const auto found = PlayerClasses().find(name);
  return found != PlayerClasses().end() ? found->second : nullptr;
}
