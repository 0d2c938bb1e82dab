#include "Classes/Orvex/DisplayScreen.h"

#include <GLES3/gl3.h>

#include "Classes/Orvex/DisplayManager.h"
#include "Platform/Host/HeadlessScreenCapture.h"
#include "Platform/Host/HostDisplay.h"
#include "Runtime/iOS/ScreenManagerIPhone.h"

namespace {

int s_RequestedWidth = -1;
int s_RequestedHeight = -1;
int s_SampleCountDefault = 0;
// The size last recorded: the view's when its layout changed, the back buffer's when it was set.
int s_ScreenWidth = 0;
int s_ScreenHeight = 0;

// The phone's screen manager when it is the engine's (tests and the batch player install others).
ScreenManagerIPhone* PhoneScreen() { return dynamic_cast<ScreenManagerIPhone*>(GetScreenManagerPtr()); }

void ScreenPixelSize(int* width, int* height) {
  *width = s_ScreenWidth;
  *height = s_ScreenHeight;
  if (s_ScreenWidth > 0 && s_ScreenHeight > 0) return;
  // Nothing recorded yet: the main screen's own size.
  if (DisplayConnection* main = DisplayManager::Instance().mainDisplay()) main->screen().GetPixelSize(width, height);
}

void CaptureScreenSize(int32_t& width, int32_t& height) {
  int w = 0, h = 0;
  ScreenPixelSize(&w, &h);
  width = w;
  height = h;
}

// The present step has bound the frame's resolved framebuffer for reading.
bool ReadBoundFramebuffer(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba) {
  if (width <= 0 || height <= 0 || rgba == nullptr) return false;
  GLint alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  while (glGetError() != GL_NO_ERROR) {
  }
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  const bool ok = glGetError() == GL_NO_ERROR;
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  return ok;
}

}  // namespace

void OrvexGetRenderingResolution(int* width, int* height) {
  int screenWidth = 0, screenHeight = 0;
  ScreenPixelSize(&screenWidth, &screenHeight);
  int requestedWidth = s_RequestedWidth, requestedHeight = s_RequestedHeight;
  // A script's request, turned to the orientation, replaces the command line's.
  if (const ScreenManagerIPhone* phone = PhoneScreen(); phone != nullptr && (phone->RequestedWidth() > 0 || phone->RequestedHeight() > 0)) {
    requestedWidth = phone->RequestedWidth();
    requestedHeight = phone->RequestedHeight();
  }
  // Before any surface exists the screen is the shown buffer's size.
  *width = requestedWidth > 0 ? requestedWidth : screenWidth;
  *height = requestedHeight > 0 ? requestedHeight : screenHeight;
}

void OrvexUpdateScreenSize(int width, int height) {
  s_ScreenWidth = width;
  s_ScreenHeight = height;
  if (ScreenManagerIPhone* phone = PhoneScreen(); phone != nullptr && width > 0 && height > 0) phone->SetIOSScreenSize(width, height);
}

int OrvexUpdateScreenSize(int width, int height, int orientation) {
  ScreenManagerIPhone* phone = PhoneScreen();
  if (phone == nullptr) {
    s_ScreenWidth = width;
    s_ScreenHeight = height;
    return orientation;
  }
  const int corrected = phone->UpdateIOSScreenSize(width, height, orientation);
  // The screen is what the manager reports now: the requested resolution where one was asked for.
  s_ScreenWidth = phone->GetWidth() > 0 ? phone->GetWidth() : width;
  s_ScreenHeight = phone->GetHeight() > 0 ? phone->GetHeight() : height;
  return corrected;
}

void SetRequestedRenderingResolution(int width, int height) {
  // The phone's screen manager takes it as a request, as a script's would be.
  if (ScreenManagerIPhone* phone = PhoneScreen(); phone != nullptr && width > 0 && height > 0) {
    phone->RequestResolution(width, height, 1, 60);
    return;
  }
  s_RequestedWidth = width;
  s_RequestedHeight = height;
}

void SetDisplaySampleCountDefault(int count) { s_SampleCountDefault = count; }
int DisplaySampleCountDefault() { return s_SampleCountDefault; }

ScreenCaptureHooks DisplayScreenCaptureHooks() {
  ScreenCaptureHooks hooks = {};
  hooks.getScreenSize = &CaptureScreenSize;
  hooks.captureScreenshot = &ReadBoundFramebuffer;
  hooks.storePNG = &WriteScreenshotPNG;
  return hooks;
}
