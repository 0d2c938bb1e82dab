/*
 * Hands the engine's OpenGL ES back end a table of plain functions that answer for the main
 * display. Those that need the display look it up at call time, so one registered after the
 * install is found too. Without a main display they answer false, framebuffer 0 or a zero size.
 */
#include "Classes/Orvex/GlesContextHooks.h"

#include <EGL/egl.h>

#include "Classes/Orvex/DisplayManager.h"
#include "Classes/OrvexAppController+Rendering.h"
#include "Platform/Host/HostDisplay.h"
#include "Runtime/GfxDevice/GLES/GLESContext.h"

namespace {

HostDisplay* MainScreen() {
  DisplayConnection* main = DisplayManager::Instance().mainDisplay();
  return main != nullptr ? &main->screen() : nullptr;
}

bool InitMainDisplayContext(int) {
  DisplayConnection* main = DisplayManager::Instance().mainDisplay();
  // The context must be current before the surface record is created, so a failed switch stops
  // here.
  if (main == nullptr || !main->screen().MakeCurrent()) return false;
  main->initRendering();
  return eglGetCurrentContext() != EGL_NO_CONTEXT;
}

bool MakeMainContextCurrent() {
  HostDisplay* screen = MainScreen();
  return screen != nullptr && screen->MakeCurrent();
}

void ClearCurrentContext() {
  EGLDisplay display = eglGetCurrentDisplay();
  if (display != EGL_NO_DISPLAY) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void PresentContext() { CallbackPresent(); }

void* CurrentContext() { return eglGetCurrentContext(); }

uint32_t DrawFramebuffer() {
  const OrvexDisplaySurfaceGLES* surface = OrvexMainDisplaySurfaceGLES();
  return surface != nullptr ? DrawFramebufferGLES(*surface) : 0;
}

void DrawSize(int* width, int* height) {
  const OrvexDisplaySurfaceGLES* surface = OrvexMainDisplaySurfaceGLES();
  // A target width of 0 means the surface has no size yet: the screen's pixel size answers
  // instead, or 0 by 0 without a main display.
  if (surface != nullptr && surface->targetWidth > 0) {
    *width = static_cast<int>(surface->targetWidth);
    *height = static_cast<int>(surface->targetHeight);
    return;
  }
  *width = *height = 0;
  if (HostDisplay* screen = MainScreen()) screen->GetPixelSize(width, height);
}

}  // namespace

void InstallDisplayGLESContextHooks() {
  GLESContextHooks hooks;
  hooks.initMainDisplayContext = &InitMainDisplayContext;
  hooks.makeMainContextCurrent = &MakeMainContextCurrent;
  hooks.clearCurrentContext = &ClearCurrentContext;
  hooks.presentContext = &PresentContext;
  hooks.getCurrentContext = &CurrentContext;
  hooks.getDefaultFramebuffer = &DrawFramebuffer;
  hooks.getDisplaySize = &DrawSize;
  SetGLESContextHooks(hooks);
}
