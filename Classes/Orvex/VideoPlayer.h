#pragma once
// One movie played with the media kit, either into a view (the full-screen playback) or into a texture
// the engine samples: decoded frames are read in step with the player's clock and each becomes a native
// texture through the sampling record. Main thread only; the asset's values load on the kit's worker
// and come back on the main loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Orvex/CMVideoSampling.h"
#include "Platform/Kit/Media.h"
#include "Platform/Kit/NotificationCenter.h"
#include "Platform/Kit/View.h"

class VideoPlayerDelegate {
 public:
  virtual ~VideoPlayerDelegate() = default;
  virtual void onPlayerReady() {}
  virtual void onPlayerDidFinishPlayingVideo() {}
  // Null when the error has only a text.
  virtual void onPlayerError(const KitError* error) { (void)error; }
};

// A view that shows a player.
class VideoPlayerView : public KitView {
 public:
  ~VideoPlayerView() override { setPlayer(nullptr); }
  KitPlayer* player() const { return m_Player; }
  void setPlayer(KitPlayer* player) { m_Player = player; }

 private:
  KitPlayer* m_Player = nullptr;
};

struct VideoSize {
  double width = 0;
  double height = 0;
};

class VideoPlayer {
 public:
  VideoPlayer();
  ~VideoPlayer();
  VideoPlayer(const VideoPlayer&) = delete;
  VideoPlayer& operator=(const VideoPlayer&) = delete;

  // Not owned; may be null.
  VideoPlayerDelegate* delegate = nullptr;
  KitPlayer* player() const { return m_Player.get(); }

  bool loadVideo(const std::string& url);
  void prepareAsset(const std::shared_ptr<KitAsset>& asset, const std::vector<std::string>& keys);
  bool readyToPlay() const { return m_PlayerReady; }
  VideoSize videoSize() const { return m_VideoSize; }
  KitTime duration() const { return m_Duration; }
  float durationSeconds() const;

  static bool CanPlayToTexture(const std::string& url);
  static bool CheckScalingModeAspectFill(VideoSize videoSize, VideoSize screenSize);

  bool playToView(VideoPlayerView* view);
  bool playToTexture();
  bool playVideoPlayer();
  bool isPlaying() const;
  void pause();
  void resume();
  void rewind();
  void seekTo(float seconds);
  void seekToTimestamp(KitTime time);
  // Once per engine frame in texture mode: the texture of the frame for the player's time, 0 without
  // a reader or after the last frame.
  uintptr_t curFrameTexture();
  bool setAudioVolume(float volume);
  bool prepareReader();
  void cleanupCVTextureCache();
  void cleanupAssetReader();
  void cleanupPlayer();
  void unloadPlayer();

  // The process-wide flag any player sets when the audio route changes; never cleared.
  static bool AudioRouteChanged();

 private:
  bool playWithPrepareBlock(const std::function<bool()>& prepare);
  void itemStatusChanged(KitPlayerItem& item);
  void currentItemChanged(const std::shared_ptr<KitPlayerItem>& item);
  void becomeReadyIfBoth();
  void reportError(const KitError& error, const char* category);
  void reportErrorWithString(const char* text, const char* category);
  static void PlayerItemDidReachEnd(void* observer, const KitNotification& notification);
  static void AudioRouteChangedNotification(void* observer, const KitNotification& notification);

  std::shared_ptr<KitAsset> m_Asset;
  std::shared_ptr<KitPlayerItem> m_PlayerItem;
  std::unique_ptr<KitPlayer> m_Player;
  std::unique_ptr<KitAssetReader> m_Reader;
  std::unique_ptr<KitAssetReaderTrackOutput> m_VideoOut;
  std::unique_ptr<KitSampleBuffer> m_CMSampleBuffer;
  CMVideoSampling m_VideoSampling;
  KitTime m_Duration;
  KitTime m_CurTime;
  KitTime m_CurFrameTimestamp;
  KitTime m_LastFrameTimestamp;
  VideoSize m_VideoSize;
  bool m_PlayerReady = false;
  bool m_AssetReady = false;
  bool m_ItemReady = false;
  // Loads finishing after the player is gone find it gone.
  std::shared_ptr<VideoPlayer*> m_Anchor;
};
