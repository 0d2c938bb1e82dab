#pragma once
// The engine's screen over the main display: its size is the one last recorded (the view's after a
// layout, the main display surface's target size once it is the back buffer), a resolution scripts ask for becomes the rendering resolution of the next
// surface check, and screenshots are read from the framebuffer the present step binds for reading (the
// resolved one). Main thread only.
#include "Runtime/Objects/Lifecycle/ScreenCapture.h"
#include "Runtime/Player/Settings/ScreenManager.h"

class DisplayScreenManager : public ScreenManager {
 public:
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  float GetDPI() const override { return 96.0f; }
  Resolution GetCurrentResolution() const override { return {GetWidth(), GetHeight(), 60}; }
  bool SetResolutionImmediate(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate) override;
};

// The resolution scripts (or the command line) asked to render at, per axis when positive, else the
// current screen width and height.
void OrvexGetRenderingResolution(int* width, int* height);
// Records the screen's size in pixels: the view's after a layout, the back buffer's once it is set
// (0 forgets it, and the main screen's own size answers).
void OrvexUpdateScreenSize(int width, int height);
// Sets the requested rendering resolution (0 or less: the screen's own size along that axis).
void SetRequestedRenderingResolution(int width, int height);
// The sample count the surface gets when no quality settings give one.
void SetDisplaySampleCountDefault(int count);
int DisplaySampleCountDefault();

ScreenCaptureHooks DisplayScreenCaptureHooks();
