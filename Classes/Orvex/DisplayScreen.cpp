#include "Classes/Orvex/DisplayScreen.h"

#include <GLES3/gl3.h>

#include "Classes/Orvex/DisplayManager.h"
#include "Platform/Host/HeadlessScreenCapture.h"
#include "Platform/Host/HostDisplay.h"

namespace {

int s_RequestedWidth = -1;
int s_RequestedHeight = -1;
int s_SampleCountDefault = 0;
// The size last recorded: the view's when its layout changed, the back buffer's when it was set.
int s_ScreenWidth = 0;
int s_ScreenHeight = 0;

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

int32_t DisplayScreenManager::GetWidth() const {
  int width = 0, height = 0;
  ScreenPixelSize(&width, &height);
  return width;
}

int32_t DisplayScreenManager::GetHeight() const {
  int width = 0, height = 0;
  ScreenPixelSize(&width, &height);
  return height;
}

bool DisplayScreenManager::SetResolutionImmediate(int32_t width, int32_t height, bool fullScreen, int32_t) {
  m_FullScreen = fullScreen;
  SetRequestedRenderingResolution(width, height);
  return true;
}

void OrvexGetRenderingResolution(int* width, int* height) {
  int screenWidth = 0, screenHeight = 0;
  ScreenPixelSize(&screenWidth, &screenHeight);
  // Before any surface exists the screen is the shown buffer's size.
  *width = s_RequestedWidth > 0 ? s_RequestedWidth : screenWidth;
  *height = s_RequestedHeight > 0 ? s_RequestedHeight : screenHeight;
}

void OrvexUpdateScreenSize(int width, int height) {
  s_ScreenWidth = width;
  s_ScreenHeight = height;
}

void SetRequestedRenderingResolution(int width, int height) {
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
