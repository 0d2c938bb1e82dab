/*
 * Connects a camera device to an engine web-cam texture. initCapture chooses the frame rate and
 * preset and joins input, output and session; start and pause run or halt the session, and each
 * delivered frame passes through captureOutput to the engine together with _userData, which
 * therefore has to be set before frames arrive. After stop has taken everything apart, start and
 * pause do nothing until another initCapture.
 */
#include "Classes/Orvex/CameraCapture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Audio/WebCamTextureEntry.h"

namespace {
[[noreturn]] void FailCapture(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

struct PresetEntry {
  int width;
  const char* const* preset;
};
// In this order; ties keep the earlier one.
const PresetEntry kPresets[] = {
    {352, &kKitCaptureSessionPreset352x288},
    {640, &kKitCaptureSessionPreset640x480},
    {1280, &kKitCaptureSessionPreset1280x720},
    {1920, &kKitCaptureSessionPreset1920x1080},
};
}  // namespace

int OrvexCapturePermission(int mediaType) {
  return mediaType == kOrvexCaptureVideo ? KitCaptureAuthorizationStatus() : 0;
}

CameraCaptureController::~CameraCaptureController() { stop(); }

bool CameraCaptureController::initCapture(KitCaptureDevice* device, int width, int height, float fps) {
  if (OrvexCapturePermission(kOrvexCaptureVideo) == 2) return false;
  _captureDevice = device;
  _captureInput = KitCaptureDeviceInput::Create(device, nullptr);
  _captureOutput = std::make_unique<KitCaptureVideoDataOutput>();
  if (_captureOutput == nullptr || _captureInput == nullptr) return false;
  _captureOutput->SetAlwaysDiscardsLateVideoFrames(true);
  if (_captureDevice->LockForConfiguration()) {
    if (const KitFrameRateRange* range = pickFrameRateRange(fps)) {
      _captureDevice->SetActiveMinFrameDuration(range->minFrameDuration);
      _captureDevice->SetActiveMaxFrameDuration(range->maxFrameDuration);
    } else {
      // Reached when the device has no active format. The cast drops the fraction, so 29.97 gives
      // a duration of 1/29.
      _captureOutput->SetMinFrameDuration(KitTimeMake(1, static_cast<int32_t>(fps)));
    }
    _captureDevice->UnlockForConfiguration();
  }
  // The callback holds a bare this, so the controller must outlive the output; the destructor sees
  // to that through stop.
  _captureOutput->SetSampleBufferDelegate([this](const KitSampleBuffer& buffer) { captureOutput(buffer); });
  _captureOutput->SetPixelFormat(kKitPixelFormat32BGRA);
  // The session is made before the preset is chosen, because pickPresetFromWidth asks it which
  // presets it accepts and aborts without one.
  _captureSession = std::make_unique<KitCaptureSession>();
  _captureSession->AddInput(_captureInput.get());
  _captureSession->AddOutput(_captureOutput.get());
  _captureSession->SetSessionPreset(pickPresetFromWidth(width, height));
  InitCMVideoSampling(&_cmVideoSampling);
  _width = _height = 0;
  return true;
}

void CameraCaptureController::captureOutput(const KitSampleBuffer& sampleBuffer) {
  size_t width = 0;
  size_t height = 0;
  const uintptr_t texture = SampleVideoBuffer(&_cmVideoSampling, sampleBuffer, &width, &height);
  // The size is stored before the engine is told, so width() and height() already describe this
  // frame during the call.
  _width = width;
  _height = height;
  OrvexUpdateWebCamTexture(reinterpret_cast<void*>(texture), _userData);
}

void CameraCaptureController::start() {
  if (_captureSession != nullptr) _captureSession->StartRunning();
}

void CameraCaptureController::pause() {
  if (_captureSession != nullptr) _captureSession->StopRunning();
}

void CameraCaptureController::stop() {
  if (_captureSession != nullptr) {
    // The session was given bare pointers to the input and output, so it stops and lets go of both
    // before they are freed.
    _captureSession->StopRunning();
    _captureSession->RemoveInput(_captureInput.get());
    _captureSession->RemoveOutput(_captureOutput.get());
  }
  _captureSession.reset();
  _captureOutput.reset();
  _captureInput.reset();
  _captureDevice = nullptr;
  ReleaseCMVideoSampling(&_cmVideoSampling);
}

std::string CameraCaptureController::pickPresetFromWidth(int width, int height) const {
  (void)height;
  const char* best = nullptr;
  // The start value is the distance to a width of -10000, farther than each preset for any width
  // from 0 up. Width 800 starts at 10800; 352 is 448 away, 640 is 160 away, and 1280 and 1920 are
  // no closer, so 640x480 wins if the session accepts it.
  int bestDistance = std::abs(width - (-10000));
  for (const PresetEntry& entry : kPresets) {
    const int distance = std::abs(width - entry.width);
    if (distance < bestDistance && _captureSession != nullptr && _captureSession->CanSetSessionPreset(*entry.preset)) {
      best = *entry.preset;
      bestDistance = distance;
    }
  }
  if (best == nullptr) {
    FailCapture("Cannot pick capture preset");
  }
  return best;
}

const KitFrameRateRange* CameraCaptureController::pickFrameRateRange(float fps) const {
  if (_captureDevice == nullptr) return nullptr;
  const KitCaptureFormat* format = _captureDevice->ActiveFormat();
  if (format == nullptr) return nullptr;
  const KitFrameRateRange* best = nullptr;
  double bestDistance = 0;
  for (const KitFrameRateRange& range : format->frameRateRanges) {
    // The requested rate is clamped into the range, so a range containing it has distance 0. For
    // 30 fps, a range of 1 to 24 is 6 away and one of 60 to 120 is 30 away, so the first wins.
    const double nearest = fps > range.maxFrameRate ? range.maxFrameRate
                           : fps > range.minFrameRate ? static_cast<double>(fps)
                                                      : range.minFrameRate;
    const double distance = std::fabs(fps - nearest);
    if (best == nullptr || distance < bestDistance) {
      best = &range;
      bestDistance = distance;
    }
  }
  if (best == nullptr) FailCapture("Cannot pick frame rate range");
  return best;
}
