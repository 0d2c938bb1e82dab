#pragma once
// The camera events the render loops reach; the camera's command buffers run at each of them. Main thread
// only.
#include <cstdint>

class Camera;

enum CameraEvent : int32_t {
  kCameraEventBeforeGBuffer = 4,
  kCameraEventAfterGBuffer = 5,
  kCameraEventBeforeLighting = 6,
  kCameraEventAfterLighting = 7,
  kCameraEventBeforeFinalPass = 8,
  kCameraEventAfterFinalPass = 9,
  kCameraEventBeforeForwardOpaque = 10,
  kCameraEventAfterForwardOpaque = 11,
  kCameraEventBeforeSkybox = 14,
  kCameraEventAfterSkybox = 15,
  kCameraEventBeforeForwardAlpha = 16,
  kCameraEventAfterForwardAlpha = 17,
  kCameraEventAfterEverything = 20,
};

// The camera's command buffers at the event, over the default pass context.
void ExecuteCameraCommandBuffers(Camera& camera, CameraEvent event);
