#include "Platform/Kit/Media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}
#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "Platform/Kit/Application.h"
#include "Platform/Kit/MappedFile.h"
#include "Platform/Kit/NotificationCenter.h"
#include "Platform/Kit/URL.h"

// Times.

KitTime KitTimeZero() { return KitTime{0, 1, kKitTimeFlagValid, 0}; }
KitTime KitTimeMake(int64_t value, int32_t timescale) {
  if (timescale <= 0) return KitTime{};
  return KitTime{value, timescale, kKitTimeFlagValid, 0};
}
KitTime KitTimeMakeWithSeconds(double seconds, int32_t timescale) {
  if (timescale <= 0 || !std::isfinite(seconds)) return KitTime{};
  return KitTimeMake(std::llround(seconds * timescale), timescale);
}
double KitTimeGetSeconds(KitTime time) {
  if ((time.flags & kKitTimeFlagValid) == 0 || time.timescale <= 0) return 0.0;
  return static_cast<double>(time.value) / time.timescale;
}
int KitTimeCompare(KitTime a, KitTime b) {
  const bool validA = (a.flags & kKitTimeFlagValid) != 0 && a.timescale > 0;
  const bool validB = (b.flags & kKitTimeFlagValid) != 0 && b.timescale > 0;
  if (!validA || !validB) return validA == validB ? 0 : (validA ? 1 : -1);
  const __int128 left = static_cast<__int128>(a.value) * b.timescale;
  const __int128 right = static_cast<__int128>(b.value) * a.timescale;
  return left < right ? -1 : (left > right ? 1 : 0);
}

// Pixel buffers.

KitPixelBuffer::KitPixelBuffer(int width, int height, uint32_t pixelFormat)
    : m_Width(std::max(width, 0)),
      m_Height(std::max(height, 0)),
      m_Format(pixelFormat),
      m_BytesPerRow(static_cast<size_t>(m_Width) * 4),
      m_Owned(new uint8_t[std::max<size_t>(m_BytesPerRow * static_cast<size_t>(m_Height), 1)]),
      m_Pixels(m_Owned.get()) {}

KitPixelBuffer::KitPixelBuffer(int width, int height, uint32_t pixelFormat, uint8_t* pixels,
                               std::shared_ptr<void> keeper)
    : m_Width(std::max(width, 0)),
      m_Height(std::max(height, 0)),
      m_Format(pixelFormat),
      m_BytesPerRow(static_cast<size_t>(m_Width) * 4),
      m_Keeper(std::move(keeper)),
      m_Pixels(pixels) {}

// Addresses.

bool KitURLIsFile(std::string_view url) {
  const std::string_view scheme = KitURLScheme(url);
  if (scheme.size() != 4) return false;
  std::string lower(scheme);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "file";
}

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string KitURLFilePath(std::string_view url) {
  if (!KitURLIsFile(url)) return {};
  std::string_view rest = url.substr(5);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    // Only this machine's files: an empty host or "localhost".
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return {};
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest[0] != '/') return {};
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '?' || rest[i] == '#') break;
    if (rest[i] == '%' && i + 2 < rest.size()) {
      const int high = HexValue(rest[i + 1]);
      const int low = HexValue(rest[i + 2]);
      if (high >= 0 && low >= 0) {
        const char decoded = static_cast<char>(high * 16 + low);
        if (decoded == '\0') return {};
        path.push_back(decoded);
        i += 2;
        continue;
      }
    }
    path.push_back(rest[i]);
  }
  return path;
}

std::string KitFileURL(std::string_view path) {
  std::string url = "file://";
  static const char kHex[] = "0123456789ABCDEF";
  for (const char c : path) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F || c == '%' || c == '?' || c == '#') {
      url.push_back('%');
      url.push_back(kHex[u >> 4]);
      url.push_back(kHex[u & 15]);
    } else {
      url.push_back(c);
    }
  }
  return url;
}

// The clock.

namespace {
std::atomic<KitMediaClock> gMediaClock{nullptr};

double MonotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

KitError AVError(int code, const char* reason) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof(text));
  return KitError{code, text, reason != nullptr ? reason : ""};
}

// A movie's demuxer, opened for an address as the header says: files as files, other URLs over the
// network protocols only.
int OpenInput(const std::string& url, AVFormatContext** context) {
  // The kit reports failures through its errors; the libraries' own diagnostics stay quiet.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
  AVDictionary* options = nullptr;
  std::string location;
  if (KitURLIsFile(url)) {
    location = KitURLFilePath(url);
    if (location.empty()) return AVERROR(EINVAL);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
  } else {
    const std::string_view scheme = KitURLScheme(url);
    if (scheme != "http" && scheme != "https") return AVERROR_PROTOCOL_NOT_FOUND;
    location = url;
    av_dict_set(&options, "protocol_whitelist", "http,https,tcp,tls", 0);
  }
  const int status = avformat_open_input(context, location.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (status < 0) return status;
  const int info = avformat_find_stream_info(*context, nullptr);
  if (info < 0) {
    avformat_close_input(context);
    return info;
  }
  return 0;
}

// Frames larger than this are refused by the decoder: a movie's header alone must not make it allocate
// gigabytes.
constexpr int64_t kMaxFramePixels = 8192LL * 8192LL;
}  // namespace

void KitSetMediaClock(KitMediaClock clock) { gMediaClock.store(clock, std::memory_order_release); }
double KitMediaNow() {
  const KitMediaClock clock = gMediaClock.load(std::memory_order_acquire);
  return clock != nullptr ? clock() : MonotonicSeconds();
}

// Assets.

struct KitAsset::Worker {
  std::thread thread;
  bool loading = false;  // main thread only
};

namespace {
struct LoadCompletion {
  std::shared_ptr<KitAsset> asset;
  std::function<void()> completion;
};
}  // namespace

std::shared_ptr<KitAsset> KitAsset::Create(const std::string& url) {
  if (!KitIsURL(url)) return nullptr;
  return std::shared_ptr<KitAsset>(new KitAsset(url));
}

KitAsset::KitAsset(std::string url) : m_URL(std::move(url)), m_Worker(std::make_unique<Worker>()) {}

KitAsset::~KitAsset() {
  if (m_Worker->thread.joinable()) m_Worker->thread.join();
}

void KitAsset::Load() {
  AVFormatContext* context = nullptr;
  const int status = OpenInput(m_URL, &context);
  if (status < 0) {
    m_Status = KitKeyStatus::kFailed;
    m_Error = AVError(status, "The movie could not be opened.");
    return;
  }
  m_Opened = true;
  m_Status = KitKeyStatus::kLoaded;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* stream = context->streams[i];
    const AVCodecParameters* parameters = stream->codecpar;
    const bool decodable = avcodec_find_decoder(parameters->codec_id) != nullptr;
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
      if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) continue;
      KitVideoTrack track;
      track.trackID = static_cast<int32_t>(i) + 1;
      // A damaged header can give a negative size: such a track has no size it can be shown at.
      track.naturalWidth = std::max(parameters->width, 0);
      track.naturalHeight = std::max(parameters->height, 0);
      track.nominalFrameRate = stream->avg_frame_rate.den != 0 ? av_q2d(stream->avg_frame_rate) : 0.0;
      m_VideoTracks.push_back(track);
      m_Playable = m_Playable || (decodable && parameters->width > 0 && parameters->height > 0);
    } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
      m_AudioTracks.push_back(static_cast<int32_t>(i) + 1);
      m_Playable = m_Playable || decodable;
    }
  }
  if (context->duration != AV_NOPTS_VALUE && context->duration > 0) {
    m_Duration = KitTimeMake(context->duration, AV_TIME_BASE);
  }
  avformat_close_input(&context);
}

bool KitAsset::LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion) {
  (void)keys;  // one open answers every key
  if (m_Worker->loading) return false;
  if (m_Worker->thread.joinable()) m_Worker->thread.join();
  m_Worker->loading = true;
  m_Status = KitKeyStatus::kLoading;
  // The completion holds the asset, so the asset outlives its worker: its last release, and the join,
  // happen on the main thread.
  auto* done = new LoadCompletion{shared_from_this(), std::move(completion)};
  m_Worker->thread = std::thread([this, done] {
    // The worker's results are written before the hand-over and read after it on the main thread.
    Load();
    KitApplication::PerformOnMainLoop(
        [](void* argument) {
          std::unique_ptr<LoadCompletion> finished(static_cast<LoadCompletion*>(argument));
          finished->asset->m_Worker->thread.join();
          finished->asset->m_Worker->loading = false;
          if (finished->completion) finished->completion();
        },
        done);
  });
  return true;
}

void KitAsset::LoadValuesNow() {
  if (m_Worker->loading) return;
  if (m_Worker->thread.joinable()) m_Worker->thread.join();
  Load();
}

KitKeyStatus KitAsset::StatusOfValue(std::string_view key, KitError* error) const {
  if (key != "tracks" && key != "playable" && key != "duration") {
    if (error != nullptr) *error = KitError{AVERROR(EINVAL), "The requested value is not known.", ""};
    return KitKeyStatus::kFailed;
  }
  if (m_Worker->loading) return KitKeyStatus::kLoading;
  if (m_Status == KitKeyStatus::kFailed && error != nullptr) *error = m_Error;
  return m_Status;
}

bool KitAsset::IsPlayable() const { return !m_Worker->loading && m_Playable; }
KitTime KitAsset::Duration() const { return m_Worker->loading ? KitTime{} : m_Duration; }
std::vector<KitVideoTrack> KitAsset::VideoTracks() const {
  return m_Worker->loading ? std::vector<KitVideoTrack>{} : m_VideoTracks;
}
std::vector<int32_t> KitAsset::AudioTrackIDs() const {
  return m_Worker->loading ? std::vector<int32_t>{} : m_AudioTracks;
}

// Player items.

const char* const kKitPlayerItemDidPlayToEndTimeNotification = "KitPlayerItemDidPlayToEndTimeNotification";
const char* const kKitAudioSessionRouteChangeNotification = "KitAudioSessionRouteChangeNotification";

KitPlayerItem::KitPlayerItem(std::shared_ptr<KitAsset> asset) : m_Asset(std::move(asset)) { Resolve(); }
KitPlayerItem::~KitPlayerItem() = default;

void KitPlayerItem::Resolve() {
  if (m_Asset == nullptr) {
    m_Status = KitPlayerItemStatus::kFailed;
    m_Error = KitError{AVERROR(EINVAL), "The item has no asset.", ""};
    return;
  }
  KitError error;
  const KitKeyStatus status = m_Asset->StatusOfValue("playable", &error);
  if (status == KitKeyStatus::kFailed) {
    m_Status = KitPlayerItemStatus::kFailed;
    m_Error = error;
  } else if (status == KitKeyStatus::kLoaded) {
    if (m_Asset->IsPlayable()) {
      m_Status = KitPlayerItemStatus::kReadyToPlay;
    } else {
      m_Status = KitPlayerItemStatus::kFailed;
      m_Error = KitError{AVERROR_DECODER_NOT_FOUND, "Cannot Open", "The movie has no track that can be played."};
    }
  }
}

KitTime KitPlayerItem::Duration() const { return m_Asset != nullptr ? m_Asset->Duration() : KitTime{}; }

void KitPlayerItem::SetStatusObserver(StatusObserver observer) {
  m_Observer = std::move(observer);
  // The initial value is told at once.
  if (m_Observer) m_Observer(*this);
}

// Players.

namespace {
std::vector<KitPlayer*>& LivePlayers() {
  static std::vector<KitPlayer*> players;
  return players;
}
}  // namespace

KitPlayer::KitPlayer(std::shared_ptr<KitPlayerItem> item) : m_Item(std::move(item)) {
  m_AnchorClock = KitMediaNow();
  LivePlayers().push_back(this);
}

KitPlayer::~KitPlayer() {
  auto& players = LivePlayers();
  players.erase(std::remove(players.begin(), players.end(), this), players.end());
}

void KitPlayer::SetCurrentItemObserver(ItemObserver observer) {
  m_ItemObserver = std::move(observer);
  if (m_ItemObserver) m_ItemObserver(m_Item);
}

void KitPlayer::ReplaceCurrentItem(std::shared_ptr<KitPlayerItem> item) {
  m_Item = std::move(item);
  m_BaseSeconds = 0;
  m_AnchorClock = KitMediaNow();
  m_EndPosted = false;
  if (m_ItemObserver) m_ItemObserver(m_Item);
}

double KitPlayer::Seconds() const {
  double seconds = m_BaseSeconds;
  if (m_Rate != 0.0f) seconds += (KitMediaNow() - m_AnchorClock) * m_Rate;
  if (m_Item != nullptr) {
    const KitTime duration = m_Item->Duration();
    if ((duration.flags & kKitTimeFlagValid) != 0) seconds = std::min(seconds, KitTimeGetSeconds(duration));
  }
  return std::max(seconds, 0.0);
}

void KitPlayer::SetRate(float rate) {
  m_BaseSeconds = Seconds();
  m_AnchorClock = KitMediaNow();
  m_Rate = rate;
}

KitTime KitPlayer::CurrentTime() const { return KitTimeMakeWithSeconds(Seconds(), 1000000); }

void KitPlayer::Seek(KitTime time) {
  m_BaseSeconds = std::max(KitTimeGetSeconds(time), 0.0);
  m_AnchorClock = KitMediaNow();
  m_EndPosted = false;
}

void KitPlayer::SetTrackVolume(int32_t trackID, float volume) {
  for (auto& entry : m_Volumes) {
    if (entry.first == trackID) {
      entry.second = volume;
      return;
    }
  }
  m_Volumes.emplace_back(trackID, volume);
}

float KitPlayer::TrackVolume(int32_t trackID) const {
  for (const auto& entry : m_Volumes)
    if (entry.first == trackID) return entry.second;
  return 1.0f;
}

void KitPlayer::PollAll() {
  // The observers may destroy players: the ended items are gathered first and told after.
  std::vector<std::shared_ptr<KitPlayerItem>> ended;
  for (KitPlayer* player : LivePlayers()) {
    if (player->m_Item == nullptr || player->m_Rate == 0.0f || player->m_EndPosted) continue;
    const KitTime duration = player->m_Item->Duration();
    if ((duration.flags & kKitTimeFlagValid) == 0) continue;
    if (player->Seconds() < KitTimeGetSeconds(duration)) continue;
    player->m_EndPosted = true;
    ended.push_back(player->m_Item);
  }
  for (const auto& item : ended) {
    KitNotificationCenter::Default().Post(kKitPlayerItemDidPlayToEndTimeNotification, item.get());
  }
}

// Readers.

namespace {
// The demuxer allocates every packet anew, and a 1280x720 frame is 3.7 MB. Under the C library's
// default policy the heap hands such blocks back to the system as they are freed and takes them back
// page by page for the next packet: a page fault per 4 KB, more than the frame's read and its upload
// together. From the first reader on, the heap keeps blocks of up to 32 MB (the bound the C library's
// own adjustment reaches once it has freed one that large) and its top up to 64 MB.
void KeepFrameSizedBlocks() {
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
  });
}

// The reader's frame buffers, reused once every holder let go of a frame: a new 1280x720 buffer per
// frame costs the decoder more than the frame's copy.
struct FramePool {
  std::mutex lock;
  std::vector<std::unique_ptr<KitPixelBuffer>> free;
  static constexpr size_t kKept = KitAssetReader::kFramesAhead + 3;

  static std::shared_ptr<KitPixelBuffer> Take(const std::shared_ptr<FramePool>& pool, int width, int height) {
    std::unique_ptr<KitPixelBuffer> buffer;
    {
      std::lock_guard<std::mutex> guard(pool->lock);
      for (auto it = pool->free.begin(); it != pool->free.end(); ++it) {
        if ((*it)->Width() == width && (*it)->Height() == height) {
          buffer = std::move(*it);
          pool->free.erase(it);
          break;
        }
      }
    }
    if (buffer == nullptr) buffer = std::make_unique<KitPixelBuffer>(width, height, kKitPixelFormat32BGRA);
    std::weak_ptr<FramePool> owner = pool;
    return std::shared_ptr<KitPixelBuffer>(buffer.release(), [owner](KitPixelBuffer* released) {
      std::unique_ptr<KitPixelBuffer> kept(released);
      if (const std::shared_ptr<FramePool> alive = owner.lock()) {
        std::lock_guard<std::mutex> guard(alive->lock);
        if (alive->free.size() < kKept) alive->free.push_back(std::move(kept));
      }
    });
  }
};
}  // namespace

struct KitAssetReader::Decoder {
  std::shared_ptr<FramePool> pool = std::make_shared<FramePool>();
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* scaler = nullptr;
  int stream = -1;
  AVRational timeBase{0, 1};
  int64_t startPts = 0;
  int64_t framesOut = 0;
  double frameRate = 0;
  KitTime rangeStart{};
  KitTime rangeEnd{};
  // The file, mapped, where its frames need no decoding (MapFrames); null otherwise.
  std::string path;
  std::shared_ptr<KitMappedFile> mapped;
  struct MappedFrame {
    size_t offset;
    int64_t pts;
  };
  std::vector<MappedFrame> mappedFrames;
  bool readAhead = false;

  std::thread thread;
  mutable std::mutex lock;
  std::condition_variable changed;
  std::deque<std::unique_ptr<KitSampleBuffer>> frames;
  bool finished = false;
  bool cancel = false;
  std::atomic<int> status{static_cast<int>(KitAssetReaderStatus::kUnknown)};
  KitError error;

  ~Decoder() {
    sws_freeContext(scaler);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  void Fail(const KitError& failure) {
    std::lock_guard<std::mutex> guard(lock);
    error = failure;
    status.store(static_cast<int>(KitAssetReaderStatus::kFailed));
    finished = true;
    changed.notify_all();
  }

  enum class Placement { kBefore, kInside, kAfter };
  // Where the next frame, at pts, falls against the time range.
  Placement Place(int64_t pts, KitTime* time) {
    if (pts == AV_NOPTS_VALUE) {
      *time = frameRate > 0 ? KitTimeMakeWithSeconds(framesOut / frameRate, 1000000) : KitTimeMake(framesOut, 30);
    } else {
      *time = KitTimeMake((pts - startPts) * timeBase.num, timeBase.den);
    }
    ++framesOut;
    if (KitTimeCompare(*time, rangeStart) < 0) return Placement::kBefore;
    if ((rangeEnd.flags & kKitTimeFlagValid) != 0 && KitTimeCompare(*time, rangeEnd) >= 0) return Placement::kAfter;
    return Placement::kInside;
  }

  // False when the reading should stop (cancelled, or past the range).
  bool Emit(const AVFrame* frame) {
    KitTime time;
    const Placement placement = Place(frame->best_effort_timestamp, &time);
    if (placement == Placement::kBefore) return true;
    if (placement == Placement::kAfter) return false;
    if (frame->width <= 0 || frame->height <= 0) return true;
    auto sample = std::make_unique<KitSampleBuffer>();
    sample->presentationTime = time;
    const int rowBytes = frame->width * 4;
    if (frame->format == AV_PIX_FMT_BGRA && frame->linesize[0] == rowBytes && frame->buf[0] != nullptr) {
      // Already the reader's format in packed rows: the pixel buffer holds a reference to the decoded
      // frame instead of a copy of it (a 1280x720 copy costs the reader as much as the upload).
      std::shared_ptr<AVFrame> kept(av_frame_clone(frame), [](AVFrame* held) { av_frame_free(&held); });
      if (kept == nullptr) {
        Fail(KitError{AVERROR(ENOMEM), "The frame could not be kept.", ""});
        return false;
      }
      uint8_t* pixels = kept->data[0];
      sample->imageBuffer = std::make_shared<KitPixelBuffer>(frame->width, frame->height, kKitPixelFormat32BGRA,
                                                             pixels, std::move(kept));
      return Queue(std::move(sample));
    }
    sample->imageBuffer = FramePool::Take(pool, frame->width, frame->height);
    uint8_t* planes[4] = {sample->imageBuffer->BaseAddress(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(sample->imageBuffer->BytesPerRow()), 0, 0, 0};
    if (frame->format == AV_PIX_FMT_BGRA) {
      // Rows padded or bottom-up: copied into packed rows as they are.
      av_image_copy_plane(planes[0], strides[0], frame->data[0], frame->linesize[0], strides[0], frame->height);
    } else {
      scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                    frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr,
                                    nullptr);
      if (scaler == nullptr) {
        Fail(KitError{AVERROR(EINVAL), "The frame's pixel format cannot be converted.", ""});
        return false;
      }
      if (sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) != frame->height) {
        Fail(KitError{AVERROR(EINVAL), "The frame could not be converted.", ""});
        return false;
      }
    }
    return Queue(std::move(sample));
  }

  // Waits for room ahead of the reads; false when cancelled.
  bool Queue(std::unique_ptr<KitSampleBuffer> sample) {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return cancel || frames.size() < kFramesAhead; });
    if (cancel) return false;
    frames.push_back(std::move(sample));
    changed.notify_all();
    return true;
  }

  // Takes every frame the decoder has ready; false when the reading should stop.
  bool Drain(AVFrame* frame) {
    for (;;) {
      const int received = avcodec_receive_frame(codec, frame);
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
      if (received < 0) {
        Fail(AVError(received, "A frame could not be decoded."));
        return false;
      }
      const bool more = Emit(frame);
      av_frame_unref(frame);
      if (!more) return false;
    }
  }

  // Waits for room ahead of the reads; false when cancelled.
  bool WaitForRoom() {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return cancel || frames.size() < kFramesAhead; });
    return !cancel;
  }

  // A file whose frames are already the reader's pixels (uncompressed BGRA in packed rows, top-down)
  // needs no read at all: its frames are handed out from a mapping of the file, each frame's pages
  // brought in here, on the reader's thread, so that the upload reading them takes no fault. The
  // demuxer's index gives every frame's place; its first two frames, read and decoded the usual way,
  // must be the mapping's bytes at the index's places, one offset apart from the index's positions
  // (the container's chunk header), and at the index's times. Anything else reads as before.
  bool MapFrames(AVPacket* packet, AVFrame* frame) {
    AVStream* video = format->streams[stream];
    if (path.empty() || video->codecpar->codec_id != AV_CODEC_ID_RAWVIDEO) return false;
    if (codec->width <= 0 || codec->height <= 0) return false;
    const size_t frameBytes = static_cast<size_t>(codec->width) * static_cast<size_t>(codec->height) * 4;
    const int count = avformat_index_get_entries_count(video);
    if (count < 2) return false;
    std::unique_ptr<KitMappedFile> file = KitMappedFile::Open(path);
    if (file == nullptr) return false;
    readAhead = true;
    int64_t delta = 0;
    for (int k = 0; k < 2;) {
      const int read = av_read_frame(format, packet);
      if (read < 0) return false;
      bool same = true;
      if (packet->stream_index == stream) {
        const AVIndexEntry* entry = avformat_index_get_entry(video, k);
        if (k == 0 && entry != nullptr) delta = packet->pos - entry->pos;
        same = entry != nullptr && packet->pos >= 0 && packet->pos - entry->pos == delta && delta >= 0 &&
               packet->pts == entry->timestamp && static_cast<size_t>(packet->size) == frameBytes &&
               static_cast<uint64_t>(packet->pos) <= file->Size() &&
               frameBytes <= file->Size() - static_cast<uint64_t>(packet->pos) &&
               avcodec_send_packet(codec, packet) >= 0 && avcodec_receive_frame(codec, frame) >= 0;
        same = same && frame->format == AV_PIX_FMT_BGRA && frame->width == codec->width &&
               frame->height == codec->height && frame->linesize[0] == codec->width * 4 &&
               std::memcmp(frame->data[0], file->Data() + packet->pos, frameBytes) == 0;
        av_frame_unref(frame);
        ++k;
      }
      av_packet_unref(packet);
      if (!same) return false;
    }
    std::vector<MappedFrame> places;
    places.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const AVIndexEntry* entry = avformat_index_get_entry(video, i);
      if (entry == nullptr || entry->pos < 0 || static_cast<size_t>(entry->size) != frameBytes) return false;
      const uint64_t offset = static_cast<uint64_t>(entry->pos) + static_cast<uint64_t>(delta);
      if (offset > file->Size() || frameBytes > file->Size() - offset) return false;
      places.push_back(MappedFrame{static_cast<size_t>(offset), entry->timestamp});
    }
    mapped = std::move(file);
    mappedFrames = std::move(places);
    return true;
  }

  void RunMapped() {
    const int width = codec->width;
    const int height = codec->height;
    const size_t frameBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    for (const MappedFrame& place : mappedFrames) {
      if (!WaitForRoom()) return;
      KitTime time;
      const Placement placement = Place(place.pts, &time);
      if (placement == Placement::kBefore) continue;
      if (placement == Placement::kAfter) return;
      // Fails once the file has shrunk under the mapping; the frames handed out before read zeros
      // past the cut.
      if (!mapped->Prefetch(place.offset, frameBytes)) {
        Fail(KitError{AVERROR(EIO), "The movie's data could not be read.", ""});
        return;
      }
      auto sample = std::make_unique<KitSampleBuffer>();
      sample->presentationTime = time;
      // The pixels are read-only memory: the reader's frames are only ever read (uploaded, sampled).
      sample->imageBuffer = std::make_shared<KitPixelBuffer>(
          width, height, kKitPixelFormat32BGRA, const_cast<uint8_t*>(mapped->Data() + place.offset), mapped);
      if (!Queue(std::move(sample))) return;
    }
  }

  void Run() {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool going = packet != nullptr && frame != nullptr;
    if (going && MapFrames(packet, frame)) {
      RunMapped();
      going = false;
    } else if (going && readAhead) {
      // The checks read ahead: the usual reads start again from the first frame.
      going = av_seek_frame(format, stream, startPts, AVSEEK_FLAG_BACKWARD) >= 0;
      avcodec_flush_buffers(codec);
      if (!going) Fail(KitError{AVERROR(EIO), "The movie's data could not be read.", ""});
    }
    while (going) {
      // Room first, then the read: a packet read ahead of its room would hold one frame more, and the
      // buffer it is read into would be one the reads left longer ago (cold in the caches).
      if (!WaitForRoom()) break;
      const int read = av_read_frame(format, packet);
      if (read < 0) {
        // The end of the file (or a damaged tail): the frames still in the decoder come out.
        if (avcodec_send_packet(codec, nullptr) >= 0) Drain(frame);
        break;
      }
      if (packet->stream_index == stream) {
        const int sent = avcodec_send_packet(codec, packet);
        // A damaged packet is skipped, as a player skips a broken frame.
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
          av_packet_unref(packet);
          Fail(AVError(sent, "The movie's data could not be decoded."));
          break;
        }
        going = Drain(frame);
      }
      av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    std::lock_guard<std::mutex> guard(lock);
    finished = true;
    changed.notify_all();
  }
};

KitAssetReaderTrackOutput::KitAssetReaderTrackOutput(const KitVideoTrack& track, uint32_t pixelFormat)
    : m_Track(track), m_PixelFormat(pixelFormat) {}
// Either may go first: the one left behind forgets the other.
KitAssetReaderTrackOutput::~KitAssetReaderTrackOutput() {
  if (m_Reader != nullptr) m_Reader->m_Output = nullptr;
}

std::unique_ptr<KitSampleBuffer> KitAssetReaderTrackOutput::CopyNextSampleBuffer() {
  return m_Reader != nullptr ? m_Reader->Next() : nullptr;
}

std::unique_ptr<KitAssetReader> KitAssetReader::Create(std::shared_ptr<KitAsset> asset, KitError* error) {
  if (asset == nullptr || asset->StatusOfValue("tracks", nullptr) != KitKeyStatus::kLoaded) {
    if (error != nullptr) *error = KitError{AVERROR(EINVAL), "The asset's tracks are not loaded.", ""};
    return nullptr;
  }
  return std::unique_ptr<KitAssetReader>(new KitAssetReader(std::move(asset)));
}

KitAssetReader::KitAssetReader(std::shared_ptr<KitAsset> asset)
    : m_Asset(std::move(asset)), m_RangeStart(KitTimeZero()), m_Decoder(std::make_unique<Decoder>()) {}

KitAssetReader::~KitAssetReader() {
  CancelReading();
  if (m_Output != nullptr) m_Output->m_Reader = nullptr;
}

void KitAssetReader::SetTimeRange(KitTime start, KitTime duration) {
  m_RangeStart = start;
  m_RangeDuration = duration;
}

bool KitAssetReader::CanAddOutput(const KitAssetReaderTrackOutput& output) const {
  if (m_Output != nullptr || Status() != KitAssetReaderStatus::kUnknown) return false;
  if (output.m_PixelFormat != kKitPixelFormat32BGRA || output.m_Reader != nullptr) return false;
  for (const KitVideoTrack& track : m_Asset->VideoTracks())
    if (track.trackID == output.m_Track.trackID) return true;
  return false;
}

void KitAssetReader::AddOutput(KitAssetReaderTrackOutput* output) {
  if (output == nullptr || !CanAddOutput(*output)) return;
  m_Output = output;
  output->m_Reader = this;
}

bool KitAssetReader::StartReading() {
  Decoder& decoder = *m_Decoder;
  if (Status() != KitAssetReaderStatus::kUnknown) return false;
  auto fail = [&](const KitError& error) {
    decoder.Fail(error);
    return false;
  };
  if (m_Output == nullptr) return fail(KitError{AVERROR(EINVAL), "The reader has no output.", ""});
  KeepFrameSizedBlocks();
  const int opened = OpenInput(m_Asset->URL(), &decoder.format);
  if (opened < 0) return fail(AVError(opened, "The movie could not be opened."));
  decoder.stream = m_Output->m_Track.trackID - 1;
  if (decoder.stream < 0 || decoder.stream >= static_cast<int>(decoder.format->nb_streams) ||
      decoder.format->streams[decoder.stream]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
    return fail(KitError{AVERROR_STREAM_NOT_FOUND, "The movie has changed: its video track is gone.", ""});
  }
  for (unsigned i = 0; i < decoder.format->nb_streams; ++i)
    if (static_cast<int>(i) != decoder.stream) decoder.format->streams[i]->discard = AVDISCARD_ALL;
  AVStream* stream = decoder.format->streams[decoder.stream];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) return fail(KitError{AVERROR_DECODER_NOT_FOUND, "The video track cannot be decoded.", ""});
  decoder.codec = avcodec_alloc_context3(codec);
  if (decoder.codec == nullptr) return fail(KitError{AVERROR(ENOMEM), "Out of memory.", ""});
  int status = avcodec_parameters_to_context(decoder.codec, stream->codecpar);
  if (status < 0) return fail(AVError(status, "The video track cannot be decoded."));
  decoder.codec->max_pixels = kMaxFramePixels;
  // The reader's thread is the decoding thread: frames come out in order, one at a time.
  decoder.codec->thread_count = 1;
  status = avcodec_open2(decoder.codec, codec, nullptr);
  if (status < 0) return fail(AVError(status, "The video track cannot be decoded."));
  decoder.timeBase = stream->time_base.den > 0 ? stream->time_base : AVRational{1, 1000000};
  decoder.startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  decoder.frameRate = stream->avg_frame_rate.den != 0 ? av_q2d(stream->avg_frame_rate) : 0.0;
  decoder.rangeStart = m_RangeStart;
  if ((m_RangeDuration.flags & kKitTimeFlagValid) != 0 && (m_RangeStart.flags & kKitTimeFlagValid) != 0) {
    // start + duration, exactly, in the product of the timescales when they differ.
    if (m_RangeStart.timescale == m_RangeDuration.timescale) {
      decoder.rangeEnd = KitTimeMake(m_RangeStart.value + m_RangeDuration.value, m_RangeStart.timescale);
    } else {
      const int64_t scale = static_cast<int64_t>(m_RangeStart.timescale) * m_RangeDuration.timescale;
      if (scale <= INT32_MAX) {
        decoder.rangeEnd = KitTimeMake(m_RangeStart.value * m_RangeDuration.timescale +
                                           m_RangeDuration.value * m_RangeStart.timescale,
                                       static_cast<int32_t>(scale));
      } else {
        decoder.rangeEnd = KitTimeMakeWithSeconds(
            KitTimeGetSeconds(m_RangeStart) + KitTimeGetSeconds(m_RangeDuration), 1000000);
      }
    }
  }
  if (KitURLIsFile(m_Asset->URL())) decoder.path = KitURLFilePath(m_Asset->URL());
  decoder.status.store(static_cast<int>(KitAssetReaderStatus::kReading));
  decoder.thread = std::thread([&decoder] { decoder.Run(); });
  return true;
}

void KitAssetReader::CancelReading() {
  Decoder& decoder = *m_Decoder;
  {
    std::lock_guard<std::mutex> guard(decoder.lock);
    decoder.cancel = true;
    decoder.frames.clear();
    decoder.changed.notify_all();
  }
  if (decoder.thread.joinable()) decoder.thread.join();
  int reading = static_cast<int>(KitAssetReaderStatus::kReading);
  decoder.status.compare_exchange_strong(reading, static_cast<int>(KitAssetReaderStatus::kCancelled));
}

KitAssetReaderStatus KitAssetReader::Status() const {
  return static_cast<KitAssetReaderStatus>(m_Decoder->status.load());
}

KitError KitAssetReader::Error() const {
  std::lock_guard<std::mutex> guard(m_Decoder->lock);
  return m_Decoder->error;
}

std::unique_ptr<KitSampleBuffer> KitAssetReader::Next() {
  Decoder& decoder = *m_Decoder;
  if (Status() != KitAssetReaderStatus::kReading) return nullptr;
  std::unique_lock<std::mutex> guard(decoder.lock);
  decoder.changed.wait(guard, [&] { return decoder.cancel || decoder.finished || !decoder.frames.empty(); });
  if (!decoder.frames.empty()) {
    std::unique_ptr<KitSampleBuffer> sample = std::move(decoder.frames.front());
    decoder.frames.pop_front();
    decoder.changed.notify_all();
    return sample;
  }
  int reading = static_cast<int>(KitAssetReaderStatus::kReading);
  decoder.status.compare_exchange_strong(reading, static_cast<int>(KitAssetReaderStatus::kCompleted));
  return nullptr;
}
