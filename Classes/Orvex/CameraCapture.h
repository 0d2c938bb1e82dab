#pragma once
// Feeds a capture device into an engine web-cam texture: a capture session at the preset closest to a
// requested width and the frame-rate range closest to a requested rate; each frame, delivered on the
// main thread, becomes a native texture through the sampling record and goes to the web-cam texture's
// record (OrvexUpdateWebCamTexture). Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "Classes/Orvex/CMVideoSampling.h"
#include "Platform/Kit/Capture.h"

// The user's answer for a kind of capture (0 video): 0 not asked, 1 restricted, 2 denied, 3 granted.
constexpr int kOrvexCaptureVideo = 0;
int OrvexCapturePermission(int mediaType);

class CameraCaptureController {
 public:
  CameraCaptureController() = default;
  ~CameraCaptureController();
  CameraCaptureController(const CameraCaptureController&) = delete;
  CameraCaptureController& operator=(const CameraCaptureController&) = delete;

  // The engine's web-cam texture record that receives the frames (not owned).
  void* _userData = nullptr;

  bool initCapture(KitCaptureDevice* device, int width, int height, float fps);
  void captureOutput(const KitSampleBuffer& sampleBuffer);
  void start();
  void pause();
  void stop();
  std::string pickPresetFromWidth(int width, int height) const;
  const KitFrameRateRange* pickFrameRateRange(float fps) const;

  KitCaptureDevice* captureDevice() const { return _captureDevice; }
  KitCaptureSession* captureSession() const { return _captureSession.get(); }
  KitCaptureDeviceInput* captureInput() const { return _captureInput.get(); }
  KitCaptureVideoDataOutput* captureOutputObject() const { return _captureOutput.get(); }
  uint64_t width() const { return _width; }
  uint64_t height() const { return _height; }

 private:
  KitCaptureDevice* _captureDevice = nullptr;
  std::unique_ptr<KitCaptureSession> _captureSession;
  std::unique_ptr<KitCaptureDeviceInput> _captureInput;
  std::unique_ptr<KitCaptureVideoDataOutput> _captureOutput;
  CMVideoSampling _cmVideoSampling;
  uint64_t _width = 0;
  uint64_t _height = 0;
};
