/*
 * Makes a synthetic camera's frames on demand, with no thread of its own: time advances only
 * through the media clock. Each session enters itself in a shared list when constructed, and
 * PollAll goes through that list, so that a running session works out the newest frame due, paints
 * the pattern and calls the output's delegate before the poll returns. The size comes from the
 * preset and the input's device, the rate from the device or else the output. Sessions borrow
 * their input and output, which must outlive their use here.
 */
#include "Platform/Kit/Capture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const char* const kKitCaptureSessionPreset352x288 = "KitCaptureSessionPreset352x288";
const char* const kKitCaptureSessionPreset640x480 = "KitCaptureSessionPreset640x480";
const char* const kKitCaptureSessionPreset1280x720 = "KitCaptureSessionPreset1280x720";
const char* const kKitCaptureSessionPreset1920x1080 = "KitCaptureSessionPreset1920x1080";
const char* const kKitCaptureSessionPresetHigh = "KitCaptureSessionPresetHigh";

namespace {
int gAuthorization = 3;

std::vector<KitCaptureSession*>& Sessions() {
  static std::vector<KitCaptureSession*> sessions;
  return sessions;
}

struct PresetSize {
  const char* const* preset;
  int width;
  int height;
};
const PresetSize kPresetSizes[] = {
    {&kKitCaptureSessionPreset352x288, 352, 288},
    {&kKitCaptureSessionPreset640x480, 640, 480},
    {&kKitCaptureSessionPreset1280x720, 1280, 720},
    {&kKitCaptureSessionPreset1920x1080, 1920, 1080},
};
}  // namespace

KitFrameRateRange KitMakeFrameRateRange(int32_t minRate, int32_t maxRate) {
  KitFrameRateRange range;
  range.minFrameRate = minRate;
  range.maxFrameRate = maxRate;
  // The fastest rate gives the shortest frame, so the two rates swap places: 2 to 30 frames a
  // second becomes durations of 1/30 to 1/2 second.
  range.minFrameDuration = KitTimeMake(1, maxRate);
  range.maxFrameDuration = KitTimeMake(1, minRate);
  return range;
}

int KitCaptureAuthorizationStatus() { return gAuthorization; }
void KitSetCaptureAuthorizationStatus(int status) { gAuthorization = status; }

void KitCapturePatternPixel(int x, int y, int64_t n, uint8_t bgra[4]) {
  // The frame number shifts blue by 1 and green by 2 per frame while red stands still, so a pixel
  // tells both its place and its frame: (3, 2) in frame 5 is blue 17, green 18, red 8.
  bgra[0] = static_cast<uint8_t>((4 * x + n) & 255);
  bgra[1] = static_cast<uint8_t>((4 * y + 2 * n) & 255);
  bgra[2] = static_cast<uint8_t>((8 * (x ^ y)) & 255);
  bgra[3] = 255;
}

KitCaptureDevice::KitCaptureDevice(std::vector<KitCaptureFormat> formats) : m_Formats(std::move(formats)) {}

KitCaptureDevice* KitCaptureDevice::SyntheticCamera() {
  static KitCaptureDevice camera([] {
    std::vector<KitCaptureFormat> formats;
    for (const auto& size : {std::pair<int, int>{352, 288}, {640, 480}, {1280, 720}}) {
      formats.push_back(KitCaptureFormat{size.first, size.second,
                                         {KitMakeFrameRateRange(2, 30), KitMakeFrameRateRange(2, 60)}});
    }
    return formats;
  }());
  return &camera;
}

const KitCaptureFormat* KitCaptureDevice::ActiveFormat() const {
  // SetActiveFormat stores its index unchecked, so the bound is tested here; this also covers a
  // device without formats.
  return m_ActiveFormat < m_Formats.size() ? &m_Formats[m_ActiveFormat] : nullptr;
}

bool KitCaptureDevice::LockForConfiguration() {
  // The lock is a flag, not a count: locking twice succeeds, and a single unlock releases it.
  if (!m_Lockable) return false;
  m_Locked = true;
  return true;
}

void KitCaptureDevice::SetActiveMinFrameDuration(KitTime duration) {
  if (m_Locked) m_MinFrameDuration = duration;
}
void KitCaptureDevice::SetActiveMaxFrameDuration(KitTime duration) {
  if (m_Locked) m_MaxFrameDuration = duration;
}

std::unique_ptr<KitCaptureDeviceInput> KitCaptureDeviceInput::Create(KitCaptureDevice* device, KitError* error) {
  // A null device is refused with the same error as a missing authorization.
  if (device == nullptr || gAuthorization != 3) {
    if (error != nullptr) *error = KitError{-11852, "Cannot use the camera", "Video capture is not authorized."};
    return nullptr;
  }
  return std::unique_ptr<KitCaptureDeviceInput>(new KitCaptureDeviceInput(device));
}

KitCaptureSession::KitCaptureSession() { Sessions().push_back(this); }
KitCaptureSession::~KitCaptureSession() {
  auto& sessions = Sessions();
  sessions.erase(std::remove(sessions.begin(), sessions.end(), this), sessions.end());
}

void KitCaptureSession::RemoveInput(KitCaptureDeviceInput* input) {
  // Removing an input other than the current one changes nothing.
  if (m_Input == input) m_Input = nullptr;
}
void KitCaptureSession::RemoveOutput(KitCaptureVideoDataOutput* output) {
  if (m_Output == output) m_Output = nullptr;
}

bool KitCaptureSession::CanSetSessionPreset(const std::string& preset) const {
  if (m_Input == nullptr) return false;
  // "High" has no row in the size table, so it is answered first; it needs a device with at least
  // one format.
  if (preset == kKitCaptureSessionPresetHigh) return !m_Input->Device()->Formats().empty();
  for (const PresetSize& size : kPresetSizes) {
    if (preset != *size.preset) continue;
    for (const KitCaptureFormat& format : m_Input->Device()->Formats())
      if (format.width == size.width && format.height == size.height) return true;
  }
  return false;
}

// The preset is stored unchecked, so one the device cannot serve falls through to the largest
// format by area: 1920x1080 on the synthetic camera yields 1280x720. On false, width and height
// are left untouched.
bool KitCaptureSession::FrameSize(int* width, int* height) const {
  if (m_Input == nullptr || m_Input->Device()->Formats().empty()) return false;
  for (const PresetSize& size : kPresetSizes) {
    if (m_Preset == *size.preset && CanSetSessionPreset(m_Preset)) {
      *width = size.width;
      *height = size.height;
      return true;
    }
  }
  const auto& formats = m_Input->Device()->Formats();
  const auto largest = std::max_element(formats.begin(), formats.end(), [](const auto& a, const auto& b) {
    return static_cast<int64_t>(a.width) * a.height < static_cast<int64_t>(b.width) * b.height;
  });
  *width = largest->width;
  *height = largest->height;
  return true;
}

double KitCaptureSession::FrameInterval() const {
  // The device's active minimum duration when set, else the output's, else 30 frames a second.
  double interval = 0;
  if (m_Input != nullptr) interval = KitTimeGetSeconds(m_Input->Device()->ActiveMinFrameDuration());
  if (interval <= 0 && m_Output != nullptr) interval = KitTimeGetSeconds(m_Output->MinFrameDuration());
  return interval > 0 ? interval : 1.0 / 30.0;
}

void KitCaptureSession::StartRunning() {
  // A second start must not reset the clock and the count in mid-run; a start after a stop begins
  // again at frame 0.
  if (m_Running) return;
  m_Running = true;
  m_Started = KitMediaNow();
  m_Frame = 0;
}

void KitCaptureSession::Poll() {
  int width = 0;
  int height = 0;
  if (!m_Running || m_Output == nullptr || !FrameSize(&width, &height)) return;
  // Frame n is due at start + n intervals; frame 0 at the start.
  const double elapsed = KitMediaNow() - m_Started;
  // The small addition keeps a time that is just short of a frame boundary through rounding from
  // losing that frame. At 30 frames a second, 0.1 seconds gives floor(3) + 1 = 4 frames due, so n
  // is 3; if only frame 0 went out before, frames 1 and 2 are skipped.
  const int64_t due = static_cast<int64_t>(std::floor(elapsed / FrameInterval() + 1e-9)) + 1;
  if (due <= m_Frame) return;
  const int64_t n = due - 1;  // the newest due frame; the late ones are dropped
  // Advanced before the delegate is called, so a poll made from inside the delegate does not
  // deliver this frame again.
  m_Frame = due;
  KitSampleBuffer sample;
  sample.imageBuffer = std::make_shared<KitPixelBuffer>(width, height, kKitPixelFormat32BGRA);
  // The time is the frame's nominal place since the start, not the moment of the poll, so late
  // polls add no jitter.
  sample.presentationTime = KitTimeMakeWithSeconds(n * FrameInterval(), 1000000);
  uint8_t* pixels = sample.imageBuffer->BaseAddress();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) KitCapturePatternPixel(x, y, n, pixels + (static_cast<size_t>(y) * width + x) * 4);
  }
  // The delegate may destroy this session, so no member may be touched after the call.
  if (m_Output->m_Delegate) m_Output->m_Delegate(sample);
}

void KitCaptureSession::PollAll() {
  // A delegate may stop or destroy sessions: each is looked up again before its poll.
  const std::vector<KitCaptureSession*> sessions = Sessions();
  for (KitCaptureSession* session : sessions) {
    const auto& live = Sessions();
    if (std::find(live.begin(), live.end(), session) != live.end()) session->Poll();
  }
}
