/*
 * Plays one movie through the kit in a view, on its own, or as textures the engine pulls frame by
 * frame. loadVideo starts an asynchronous load that ends in prepareAsset, which builds the item
 * and the player and installs their observers. Playing is refused until the item is current and
 * its status is ready, which is when the delegate hears onPlayerReady. Texture mode adds an asset
 * reader beside the player: the player supplies the clock and curFrameTexture decodes up to it.
 * The movie's end and failures also go to the delegate, and unloadPlayer tears everything down in
 * dependency order.
 */
#include "Classes/Orvex/VideoPlayer.h"

#include <cmath>
#include <cstdio>

#include "Platform/Kit/Application.h"
#include "Platform/Kit/NotificationCenter.h"

namespace {
bool gAudioRouteChanged = false;
}  // namespace

VideoPlayer::VideoPlayer()
    : m_Duration(KitTimeZero()),
      m_CurTime(KitTimeZero()),
      m_CurFrameTimestamp(KitTimeZero()),
      m_LastFrameTimestamp(KitTimeZero()),
      m_Anchor(std::make_shared<VideoPlayer*>(this)) {}

// The observers are removed while the members they use still exist. Clearing the anchor then
// covers a load callback that already holds a strong reference to it.
VideoPlayer::~VideoPlayer() {
  unloadPlayer();
  *m_Anchor = nullptr;
}

bool VideoPlayer::AudioRouteChanged() { return gAudioRouteChanged; }

// An invalid time has no meaningful seconds value, so an unloaded or unknown duration reads as 0.
float VideoPlayer::durationSeconds() const {
  if ((m_Duration.flags & kKitTimeFlagValid) == 0) return 0.0f;
  return static_cast<float>(KitTimeGetSeconds(m_Duration));
}

bool VideoPlayer::CanPlayToTexture(const std::string& url) { return KitURLIsFile(url); }

// True when scaling by the ratio of the two aspects, rounded up, changes neither side. A 1920x1080
// video on a 1280x720 screen gives r = 1 and true; 640x480 on the same screen gives r = 0.75, and
// 480 is not 640, so false.
bool VideoPlayer::CheckScalingModeAspectFill(VideoSize videoSize, VideoSize screenSize) {
  const float w = static_cast<float>(videoSize.width);
  const float h = static_cast<float>(videoSize.height);
  const float r = (w / h) / (static_cast<float>(screenSize.width) / static_cast<float>(screenSize.height));
  return w == std::ceil(w * r) && h == std::ceil(h * r);
}

// True means only that loading has begun; whether the movie can play is reported later through the
// delegate. The callback carries a weak anchor, not a bare this, because the player may be
// destroyed before the values arrive.
bool VideoPlayer::loadVideo(const std::string& url) {
  std::shared_ptr<KitAsset> asset = KitAsset::Create(url);
  if (asset == nullptr) return false;
  const std::vector<std::string> keys = {"tracks", "playable"};
  std::weak_ptr<VideoPlayer*> anchor = m_Anchor;
  asset->LoadValuesAsynchronously(keys, [anchor, asset, keys] {
    // Runs on the main loop.
    if (const std::shared_ptr<VideoPlayer*> self = anchor.lock()) {
      if (*self != nullptr) (*self)->prepareAsset(asset, keys);
    }
  });
  return true;
}

// Runs once the requested values have settled, so a failed key or an unplayable asset stops here
// before any player state is replaced.
void VideoPlayer::prepareAsset(const std::shared_ptr<KitAsset>& asset, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    KitError error;
    if (asset->StatusOfValue(key, &error) == KitKeyStatus::kFailed) {
      reportError(error, "prepareAsset");
      return;
    }
  }
  if (!asset->IsPlayable()) {
    reportErrorWithString("Item cannot be played", "prepareAsset");
    return;
  }
  m_Asset = asset;
  if (m_PlayerItem != nullptr) {
    // The old item must be detached first: its observer calls into this object, and other owners
    // may keep the shared item alive after the reset.
    m_PlayerItem->SetStatusObserver(nullptr);
    KitNotificationCenter::Default().RemoveObserver(this, kKitPlayerItemDidPlayToEndTimeNotification);
    m_PlayerItem.reset();
  }
  m_PlayerItem = std::make_shared<KitPlayerItem>(asset);
  KitNotificationCenter::Default().AddObserver(this, &VideoPlayer::PlayerItemDidReachEnd,
                                               kKitPlayerItemDidPlayToEndTimeNotification);
  // The observer captures a bare this, so cleanupPlayer has to clear it before the object goes
  // away.
  m_PlayerItem->SetStatusObserver([this](KitPlayerItem& item) { itemStatusChanged(item); });
  if (m_Player == nullptr) {
    m_Player = std::make_unique<KitPlayer>(m_PlayerItem);
    m_Player->SetCurrentItemObserver([this](const std::shared_ptr<KitPlayerItem>& item) { currentItemChanged(item); });
    m_Player->SetAllowsExternalPlayback(false);
    KitNotificationCenter::Default().AddObserver(this, &VideoPlayer::AudioRouteChangedNotification,
                                                 kKitAudioSessionRouteChangeNotification);
  }
  // A newly made player already holds this item and only needs to be at the start; an existing
  // player still holds the previous one and has to swap.
  if (m_Player->CurrentItem() != m_PlayerItem) {
    m_Player->ReplaceCurrentItem(m_PlayerItem);
  } else {
    m_Player->Seek(KitTimeZero());
  }
}

void VideoPlayer::currentItemChanged(const std::shared_ptr<KitPlayerItem>& item) {
  if (item == nullptr) return;
  m_ItemReady = true;
  becomeReadyIfBoth();
}

void VideoPlayer::itemStatusChanged(KitPlayerItem& item) {
  if (item.Status() == KitPlayerItemStatus::kReadyToPlay) {
    const std::vector<KitVideoTrack> tracks = item.Asset()->VideoTracks();
    if (!tracks.empty()) m_VideoSize = VideoSize{tracks[0].naturalWidth, tracks[0].naturalHeight};
    // Size and duration are stored before the ready flag, because onPlayerReady may start playback
    // at once and prepareReader needs the duration.
    m_Duration = item.Duration();
    m_AssetReady = true;
    becomeReadyIfBoth();
  } else if (item.Status() == KitPlayerItemStatus::kFailed) {
    reportError(item.Error(), "prepareAsset");
  }
}

// The two readiness signals can arrive in either order. Each handler sets its own flag and calls
// this, so the later one makes the player ready.
void VideoPlayer::becomeReadyIfBoth() {
  if (!m_ItemReady || !m_AssetReady) return;
  m_PlayerReady = true;
  if (delegate != nullptr) delegate->onPlayerReady();
}

// Common start of the three play calls. The preparation runs before the clock does, and when it
// fails the player is left as it was.
bool VideoPlayer::playWithPrepareBlock(const std::function<bool()>& prepare) {
  if (!m_PlayerReady) return false;
  if (prepare && !prepare()) return false;
  // The reader delivers from time zero, so the frame timestamps start there too; a later leftover
  // value would make curFrameTexture hold back new frames.
  m_LastFrameTimestamp = m_CurFrameTimestamp = KitTimeZero();
  m_Player->Play();
  return true;
}

bool VideoPlayer::playToView(VideoPlayerView* view) {
  return playWithPrepareBlock([this, view] {
    if (view != nullptr) view->setPlayer(m_Player.get());
    return true;
  });
}

bool VideoPlayer::playToTexture() {
  return playWithPrepareBlock([this] { return prepareReader(); });
}

bool VideoPlayer::playVideoPlayer() { return playWithPrepareBlock(nullptr); }

bool VideoPlayer::isPlaying() const { return m_PlayerReady && m_Player != nullptr && m_Player->Rate() != 0.0f; }

void VideoPlayer::pause() {
  if (m_PlayerReady && m_Player->Rate() != 0.0f) m_Player->Pause();
}

void VideoPlayer::resume() {
  if (m_PlayerReady && m_Player->Rate() == 0.0f) m_Player->Play();
}

void VideoPlayer::rewind() { seekToTimestamp(KitTimeZero()); }

void VideoPlayer::seekTo(float seconds) { seekToTimestamp(KitTimeMakeWithSeconds(seconds, 1)); }

void VideoPlayer::seekToTimestamp(KitTime time) {
  if (m_Player != nullptr) m_Player->Seek(time);
  m_CurFrameTimestamp = m_LastFrameTimestamp = time;
}

uintptr_t VideoPlayer::curFrameTexture() {
  if (m_Reader == nullptr) return 0;
  uintptr_t result = LastSampledVideoTexture(&m_VideoSampling);
  const KitTime now = m_Player != nullptr ? m_Player->CurrentTime() : KitTimeZero();
  if (gAudioRouteChanged && m_Player != nullptr && m_Player->Rate() == 0.0f) m_Player->SetRate(1.0f);
  // An unmoved clock means the engine asked again within the same instant, so the last texture is
  // returned without decoding.
  if (KitTimeCompare(now, m_CurTime) == 0 || m_Reader->Status() != KitAssetReaderStatus::kReading) return result;
  m_CurTime = now;
  while (m_Reader->Status() == KitAssetReaderStatus::kReading && KitTimeCompare(m_CurFrameTimestamp, m_CurTime) <= 0) {
    m_CMSampleBuffer = m_VideoOut->CopyNextSampleBuffer();
    if (m_CMSampleBuffer == nullptr) {
      cleanupCVTextureCache();
      return 0;
    }
    m_CurFrameTimestamp = m_CMSampleBuffer->presentationTime;
  }
  // Only a frame newer than the last one sampled is turned into a texture.
  if (KitTimeCompare(m_LastFrameTimestamp, m_CurFrameTimestamp) >= 0) return result;
  m_LastFrameTimestamp = m_CurFrameTimestamp;
  size_t width = 0;
  size_t height = 0;
  result = SampleVideoBuffer(&m_VideoSampling, *m_CMSampleBuffer, &width, &height);
  m_VideoSize = VideoSize{static_cast<double>(width), static_cast<double>(height)};
  return result;
}

bool VideoPlayer::setAudioVolume(float volume) {
  if (!m_PlayerReady) return false;
  for (const int32_t track : m_Asset->AudioTrackIDs()) m_Player->SetTrackVolume(track, volume);
  return true;
}

// Builds a new reader for each start, since the previous one is cancelled and dropped first. Any
// false return keeps playWithPrepareBlock from starting the player.
bool VideoPlayer::prepareReader() {
  if (!m_PlayerReady) return false;
  cleanupAssetReader();
  if (!KitURLIsFile(m_Asset->URL())) {
    reportErrorWithString("non-file url. no video to texture.", "prepareReader");
    return false;
  }
  KitError error;
  m_Reader = KitAssetReader::Create(m_Asset, &error);
  if (m_Reader == nullptr) reportError(error, "prepareReader");
  if (m_Reader != nullptr) m_Reader->SetTimeRange(KitTimeZero(), m_Duration);
  const std::vector<KitVideoTrack> tracks = m_Asset->VideoTracks();
  if (!tracks.empty()) {
    m_VideoOut = std::make_unique<KitAssetReaderTrackOutput>(tracks[0], kKitPixelFormat32BGRA);
    m_VideoOut->SetAlwaysCopiesSampleData(false);
  }
  if (m_Reader == nullptr || m_VideoOut == nullptr || !m_Reader->CanAddOutput(*m_VideoOut)) {
    reportErrorWithString("canAddOutput returned false", "prepareReader");
    return false;
  }
  // The reader gets a plain pointer; m_VideoOut keeps ownership and has to outlive the reader's
  // use of it.
  m_Reader->AddOutput(m_VideoOut.get());
  if (m_Reader->StartReading()) {
    cleanupCVTextureCache();
    InitCMVideoSampling(&m_VideoSampling);
    return true;
  }
  reportError(m_Reader->Error(), "prepareReader");
  return false;
}

void VideoPlayer::cleanupCVTextureCache() {
  m_CMSampleBuffer.reset();
  ReleaseCMVideoSampling(&m_VideoSampling);
}

// The reader goes before the output it was given a pointer to.
void VideoPlayer::cleanupAssetReader() {
  if (m_Reader != nullptr) m_Reader->CancelReading();
  m_Reader.reset();
  m_VideoOut.reset();
}

// Observers come off before the pause and the release, so neither can call back into a
// half-dismantled player.
void VideoPlayer::cleanupPlayer() {
  if (m_Player != nullptr) {
    KitNotificationCenter::Default().RemoveObserver(this, kKitAudioSessionRouteChangeNotification);
    if (m_PlayerItem != nullptr) m_PlayerItem->SetStatusObserver(nullptr);
    m_Player->SetCurrentItemObserver(nullptr);
    m_Player->Pause();
    m_Player.reset();
  }
  if (m_PlayerItem != nullptr) {
    KitNotificationCenter::Default().RemoveObserver(this, kKitPlayerItemDidPlayToEndTimeNotification);
    m_PlayerItem.reset();
  }
}

void VideoPlayer::unloadPlayer() {
  cleanupCVTextureCache();
  cleanupAssetReader();
  cleanupPlayer();
  m_VideoSize = VideoSize{};
  m_Duration = m_CurTime = m_CurFrameTimestamp = m_LastFrameTimestamp = KitTimeZero();
  m_PlayerReady = m_AssetReady = m_ItemReady = false;
}

// The registration is not tied to one item, so the ends of other players' items arrive here too
// and are filtered out by comparing the object.
void VideoPlayer::PlayerItemDidReachEnd(void* observer, const KitNotification& notification) {
  auto* self = static_cast<VideoPlayer*>(observer);
  if (notification.object != self->m_PlayerItem.get()) return;
  if (self->delegate != nullptr) self->delegate->onPlayerDidFinishPlayingVideo();
}

void VideoPlayer::AudioRouteChangedNotification(void* observer, const KitNotification& notification) {
  (void)observer;
  (void)notification;
  gAudioRouteChanged = true;
}

// The delegate gets a pointer to the caller's error, often a local, so it must copy what it wants
// to keep after the call.
void VideoPlayer::reportError(const KitError& error, const char* category) {
  std::printf("[%s]Error: %s\n", category, error.description.c_str());
  if (!error.failureReason.empty()) std::printf("%s\n", error.failureReason.c_str());
  std::fflush(stdout);
  if (delegate != nullptr) delegate->onPlayerError(&error);
}

void VideoPlayer::reportErrorWithString(const char* text, const char* category) {
  std::printf("[%s]Error: %s\n", category, text);
  std::fflush(stdout);
  if (delegate != nullptr) delegate->onPlayerError(nullptr);
}
