#pragma once
// The capture kit: this machine has no camera, so its one device is synthetic. It offers formats (sizes
// with frame-rate ranges), takes the usual configuration, and while its session runs makes one frame per
// frame duration of the media clock, a known pattern (KitCapturePatternPixel) at the session preset's
// size, handed to the video output's delegate on the main thread when the main loop polls the sessions
// (KitCaptureSession::PollAll). A late frame is dropped: a poll that finds several due delivers the newest.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Kit/Media.h"

struct KitFrameRateRange {
  double minFrameRate = 0;
  double maxFrameRate = 0;
  KitTime minFrameDuration{};  // 1 / maxFrameRate
  KitTime maxFrameDuration{};  // 1 / minFrameRate
};
KitFrameRateRange KitMakeFrameRateRange(int32_t minRate, int32_t maxRate);

struct KitCaptureFormat {
  int width = 0;
  int height = 0;
  std::vector<KitFrameRateRange> frameRateRanges;
};

// Whether the user lets the application capture video: 0 not determined, 1 restricted, 2 denied,
// 3 authorized. The synthetic device's is authorized until set otherwise (tests).
int KitCaptureAuthorizationStatus();
void KitSetCaptureAuthorizationStatus(int status);

// BGRA of the pattern's pixel (x, y) in frame n: blue 4x + n, green 4y + 2n, red 8(x xor y), alpha 255,
// each modulo 256.
void KitCapturePatternPixel(int x, int y, int64_t n, uint8_t bgra[4]);

class KitCaptureDevice {
 public:
  explicit KitCaptureDevice(std::vector<KitCaptureFormat> formats);
  // The machine's camera: 352x288, 640x480 and 1280x720, each at 2 to 30 and 2 to 60 frames a second.
  static KitCaptureDevice* SyntheticCamera();

  const std::vector<KitCaptureFormat>& Formats() const { return m_Formats; }
  // The format in use (the first until set); null for a device without formats.
  const KitCaptureFormat* ActiveFormat() const;
  void SetActiveFormat(size_t index) { m_ActiveFormat = index; }

  // Configuration needs the lock; a device held elsewhere refuses it (tests).
  bool LockForConfiguration();
  void UnlockForConfiguration() { m_Locked = false; }
  void SetLockable(bool lockable) { m_Lockable = lockable; }
  KitTime ActiveMinFrameDuration() const { return m_MinFrameDuration; }
  KitTime ActiveMaxFrameDuration() const { return m_MaxFrameDuration; }
  // Ignored without the lock.
  void SetActiveMinFrameDuration(KitTime duration);
  void SetActiveMaxFrameDuration(KitTime duration);

 private:
  std::vector<KitCaptureFormat> m_Formats;
  size_t m_ActiveFormat = 0;
  bool m_Lockable = true;
  bool m_Locked = false;
  KitTime m_MinFrameDuration{};
  KitTime m_MaxFrameDuration{};
};

class KitCaptureDeviceInput {
 public:
  // Null (with the error) when video capture is not authorized.
  static std::unique_ptr<KitCaptureDeviceInput> Create(KitCaptureDevice* device, KitError* error);
  KitCaptureDevice* Device() const { return m_Device; }

 private:
  explicit KitCaptureDeviceInput(KitCaptureDevice* device) : m_Device(device) {}
  KitCaptureDevice* m_Device;
};

class KitCaptureVideoDataOutput {
 public:
  using SampleBufferDelegate = std::function<void(const KitSampleBuffer&)>;
  void SetSampleBufferDelegate(SampleBufferDelegate delegate) { m_Delegate = std::move(delegate); }
  void SetAlwaysDiscardsLateVideoFrames(bool discards) { m_DiscardsLate = discards; }
  bool AlwaysDiscardsLateVideoFrames() const { return m_DiscardsLate; }
  // The pixel format asked for (32-bit BGRA only).
  void SetPixelFormat(uint32_t format) { m_PixelFormat = format; }
  uint32_t PixelFormat() const { return m_PixelFormat; }
  void SetMinFrameDuration(KitTime duration) { m_MinFrameDuration = duration; }
  KitTime MinFrameDuration() const { return m_MinFrameDuration; }

 private:
  friend class KitCaptureSession;
  SampleBufferDelegate m_Delegate;
  bool m_DiscardsLate = true;
  uint32_t m_PixelFormat = kKitPixelFormat32BGRA;
  KitTime m_MinFrameDuration{};
};

// Session presets: a frame size each, and "High", the device's largest.
extern const char* const kKitCaptureSessionPreset352x288;
extern const char* const kKitCaptureSessionPreset640x480;
extern const char* const kKitCaptureSessionPreset1280x720;
extern const char* const kKitCaptureSessionPreset1920x1080;
extern const char* const kKitCaptureSessionPresetHigh;

class KitCaptureSession {
 public:
  KitCaptureSession();
  ~KitCaptureSession();
  KitCaptureSession(const KitCaptureSession&) = delete;
  KitCaptureSession& operator=(const KitCaptureSession&) = delete;

  void AddInput(KitCaptureDeviceInput* input) { m_Input = input; }
  void RemoveInput(KitCaptureDeviceInput* input);
  void AddOutput(KitCaptureVideoDataOutput* output) { m_Output = output; }
  void RemoveOutput(KitCaptureVideoDataOutput* output);
  // A preset the input's device has a format of that size for ("High" always, with an input).
  bool CanSetSessionPreset(const std::string& preset) const;
  void SetSessionPreset(const std::string& preset) { m_Preset = preset; }
  const std::string& SessionPreset() const { return m_Preset; }
  void StartRunning();
  void StopRunning() { m_Running = false; }
  bool IsRunning() const { return m_Running; }
  int64_t FramesDelivered() const { return m_Frame; }

  // Delivers the frames due on every running session.
  static void PollAll();

 private:
  void Poll();
  bool FrameSize(int* width, int* height) const;
  double FrameInterval() const;
  KitCaptureDeviceInput* m_Input = nullptr;
  KitCaptureVideoDataOutput* m_Output = nullptr;
  std::string m_Preset = kKitCaptureSessionPresetHigh;
  bool m_Running = false;
  double m_Started = 0;
  int64_t m_Frame = 0;  // frames delivered or dropped since the start
};
