#pragma once
// The media kit: movie assets, their players and their frame readers, over libavformat, libavcodec and
// libswscale. An asset opens its movie on a worker thread when its values are asked for and tells the
// asker on the main loop (KitApplication::PerformOnMainLoop); a player's time follows the media clock
// (the host's clock once the host hands it down); a reader decodes the first video track on a thread
// of its own, a few frames ahead, into BGRA pixel buffers.
//
// Addresses: a "file" URL names a file of this machine and is opened as a file only; any other URL is
// opened through the network protocols alone, never through the demuxer's other protocols (which could
// make an address read other files or run sub-requests).
//
// Main thread, except where a function says otherwise. Objects are shared (std::shared_ptr): whoever
// holds one keeps it; releasing the last reference destroys it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A media time: value / timescale seconds, valid when bit 0 of flags is set.
struct KitTime {
  int64_t value = 0;
  int32_t timescale = 0;
  uint32_t flags = 0;
  int64_t epoch = 0;
};
constexpr uint32_t kKitTimeFlagValid = 1;
KitTime KitTimeZero();
KitTime KitTimeMake(int64_t value, int32_t timescale);
// Seconds in the given timescale, rounded to the nearest unit.
KitTime KitTimeMakeWithSeconds(double seconds, int32_t timescale);
double KitTimeGetSeconds(KitTime time);
// -1, 0, 1 as a is before, at or after b (exact: no rounding). An invalid time is before every valid one.
int KitTimeCompare(KitTime a, KitTime b);

// An error as the kit reports it.
struct KitError {
  int code = 0;
  std::string description;
  std::string failureReason;  // empty when there is none
};

// The four-character code of 32-bit BGRA pixels.
constexpr uint32_t kKitPixelFormat32BGRA = 0x42475241;  // 'BGRA'

// Pixels in memory: rows of bytesPerRow bytes, top row first.
class KitPixelBuffer {
 public:
  KitPixelBuffer(int width, int height, uint32_t pixelFormat);
  // Pixels someone else made, rows of width * 4 bytes: the buffer keeps the keeper (which owns them)
  // until it is destroyed, so a decoded frame becomes a pixel buffer without a copy.
  KitPixelBuffer(int width, int height, uint32_t pixelFormat, uint8_t* pixels, std::shared_ptr<void> keeper);
  int Width() const { return m_Width; }
  int Height() const { return m_Height; }
  uint32_t PixelFormat() const { return m_Format; }
  size_t BytesPerRow() const { return m_BytesPerRow; }
  uint8_t* BaseAddress() { return m_Pixels; }
  const uint8_t* BaseAddress() const { return m_Pixels; }

 private:
  int m_Width;
  int m_Height;
  uint32_t m_Format;
  size_t m_BytesPerRow;
  // Not cleared: every maker writes all of it (a decoded frame, a camera frame, a render target).
  std::unique_ptr<uint8_t[]> m_Owned;
  std::shared_ptr<void> m_Keeper;
  uint8_t* m_Pixels;
};

// A decoded frame: its image and its presentation time.
struct KitSampleBuffer {
  std::shared_ptr<KitPixelBuffer> imageBuffer;
  KitTime presentationTime;
};

bool KitURLIsFile(std::string_view url);
// The path of a file URL ("file:///a/b" gives "/a/b", with %XX escapes decoded); empty for other URLs.
std::string KitURLFilePath(std::string_view url);
// A file URL for an absolute path.
std::string KitFileURL(std::string_view path);

// The clock players run on, in seconds. The host hands its own down at start-up; until then (and when
// given null) it is the machine's monotonic clock. Any thread.
using KitMediaClock = double (*)();
void KitSetMediaClock(KitMediaClock clock);
double KitMediaNow();

enum class KitKeyStatus : int { kUnknown = 0, kLoading = 1, kLoaded = 2, kFailed = 3, kCancelled = 4 };

struct KitVideoTrack {
  int32_t trackID = 0;
  double naturalWidth = 0;
  double naturalHeight = 0;
  double nominalFrameRate = 0;
};

class KitAsset : public std::enable_shared_from_this<KitAsset> {
 public:
  // Null for an empty URL or one that is no URL.
  static std::shared_ptr<KitAsset> Create(const std::string& url);
  ~KitAsset();
  KitAsset(const KitAsset&) = delete;
  KitAsset& operator=(const KitAsset&) = delete;

  const std::string& URL() const { return m_URL; }
  // Opens the movie on a worker thread for the keys ("tracks", "playable", "duration"); the completion
  // runs on the main loop once all are loaded or failed. One load at a time: a second call while one runs
  // is refused (false).
  bool LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion);
  // The same, done at once on the calling thread (readers of outside bytes, tests).
  void LoadValuesNow();
  // Status of a key's value, with the error when it failed.
  KitKeyStatus StatusOfValue(std::string_view key, KitError* error) const;

  // Loaded values (empty, false or invalid until loaded).
  bool IsPlayable() const;
  KitTime Duration() const;
  std::vector<KitVideoTrack> VideoTracks() const;
  std::vector<int32_t> AudioTrackIDs() const;

 private:
  explicit KitAsset(std::string url);
  void Load();

  std::string m_URL;
  // Written by the worker before it posts the completion, read on the main thread after it runs.
  bool m_Opened = false;
  bool m_Playable = false;
  KitKeyStatus m_Status = KitKeyStatus::kUnknown;
  KitError m_Error;
  KitTime m_Duration{};
  std::vector<KitVideoTrack> m_VideoTracks;
  std::vector<int32_t> m_AudioTracks;
  struct Worker;
  std::unique_ptr<Worker> m_Worker;
};

enum class KitPlayerItemStatus : int { kUnknown = 0, kReadyToPlay = 1, kFailed = 2 };

// Posted with the item as the object when its player's time reaches the item's end.
extern const char* const kKitPlayerItemDidPlayToEndTimeNotification;
// Posted by the audio session when the output route changes (headphones in or out).
extern const char* const kKitAudioSessionRouteChangeNotification;

class KitPlayerItem {
 public:
  // The item's status is known once its asset's values are; a status observer hears it on the main
  // loop after it is added (and once more for every later change).
  explicit KitPlayerItem(std::shared_ptr<KitAsset> asset);
  ~KitPlayerItem();
  const std::shared_ptr<KitAsset>& Asset() const { return m_Asset; }
  KitPlayerItemStatus Status() const { return m_Status; }
  const KitError& Error() const { return m_Error; }
  KitTime Duration() const;
  using StatusObserver = std::function<void(KitPlayerItem&)>;
  // One observer per item; null removes it.
  void SetStatusObserver(StatusObserver observer);

 private:
  void Resolve();
  std::shared_ptr<KitAsset> m_Asset;
  KitPlayerItemStatus m_Status = KitPlayerItemStatus::kUnknown;
  KitError m_Error;
  StatusObserver m_Observer;
  std::shared_ptr<bool> m_Alive;
};

// Plays an item on the media clock. Audio is not produced: a player's tracks are timed, not heard.
class KitPlayer {
 public:
  explicit KitPlayer(std::shared_ptr<KitPlayerItem> item);
  ~KitPlayer();
  const std::shared_ptr<KitPlayerItem>& CurrentItem() const { return m_Item; }
  // The item-change observer hears the current item on the main loop after it is added, then each
  // replacement at once.
  using ItemObserver = std::function<void(const std::shared_ptr<KitPlayerItem>&)>;
  void SetCurrentItemObserver(ItemObserver observer);
  void ReplaceCurrentItem(std::shared_ptr<KitPlayerItem> item);

  float Rate() const { return m_Rate; }
  void SetRate(float rate);
  void Play() { SetRate(1.0f); }
  void Pause() { SetRate(0.0f); }
  // Microseconds on the media clock since the item's start, held at the item's end.
  KitTime CurrentTime() const;
  void Seek(KitTime time);
  void SetAllowsExternalPlayback(bool allows) { m_ExternalPlayback = allows; }
  bool AllowsExternalPlayback() const { return m_ExternalPlayback; }
  // Audio mix volume of a track (kept for the tracks' mix; nothing is heard).
  void SetTrackVolume(int32_t trackID, float volume);
  float TrackVolume(int32_t trackID) const;

  // Posts the end notification of every playing player whose time reached its item's end (once per
  // reaching). The platform's frame loop calls it every frame.
  static void PollAll();

 private:
  double Seconds() const;
  std::shared_ptr<KitPlayerItem> m_Item;
  ItemObserver m_ItemObserver;
  float m_Rate = 0.0f;
  double m_BaseSeconds = 0;  // media time at the anchor
  double m_AnchorClock = 0;  // media clock when the rate or time was last set
  bool m_EndPosted = false;
  bool m_ExternalPlayback = true;
  std::vector<std::pair<int32_t, float>> m_Volumes;
  std::shared_ptr<bool> m_Alive;
};

enum class KitAssetReaderStatus : int { kUnknown = 0, kReading = 1, kCompleted = 2, kFailed = 3, kCancelled = 4 };

class KitAssetReader;

// The decoded frames of one video track, as pixel buffers of the asked pixel format (32-bit BGRA only).
class KitAssetReaderTrackOutput {
 public:
  KitAssetReaderTrackOutput(const KitVideoTrack& track, uint32_t pixelFormat);
  ~KitAssetReaderTrackOutput();
  void SetAlwaysCopiesSampleData(bool copies) { m_AlwaysCopies = copies; }
  // The next frame in presentation order, waiting for the decoder; null once the track is done, or the
  // reader failed or was cancelled (the reader's status says which).
  std::unique_ptr<KitSampleBuffer> CopyNextSampleBuffer();

 private:
  friend class KitAssetReader;
  KitVideoTrack m_Track;
  uint32_t m_PixelFormat;
  bool m_AlwaysCopies = true;
  KitAssetReader* m_Reader = nullptr;
};

class KitAssetReader {
 public:
  // Null with the error when the asset's movie cannot be read.
  static std::unique_ptr<KitAssetReader> Create(std::shared_ptr<KitAsset> asset, KitError* error);
  ~KitAssetReader();
  void SetTimeRange(KitTime start, KitTime duration);
  bool CanAddOutput(const KitAssetReaderTrackOutput& output) const;
  void AddOutput(KitAssetReaderTrackOutput* output);
  // Starts the decoding thread; false (status failed, with the error) when the decoder cannot be opened.
  bool StartReading();
  void CancelReading();
  KitAssetReaderStatus Status() const;
  KitError Error() const;
  // Frames the decoder keeps ready ahead of the reads.
  static constexpr size_t kFramesAhead = 3;

 private:
  friend class KitAssetReaderTrackOutput;
  explicit KitAssetReader(std::shared_ptr<KitAsset> asset);
  std::unique_ptr<KitSampleBuffer> Next();
  struct Decoder;
  std::shared_ptr<KitAsset> m_Asset;
  KitAssetReaderTrackOutput* m_Output = nullptr;
  KitTime m_RangeStart{};
  KitTime m_RangeDuration{};
  std::unique_ptr<Decoder> m_Decoder;
};
