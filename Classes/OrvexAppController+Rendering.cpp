#include "Classes/OrvexAppController+Rendering.h"

#include <cstdio>
#include <cstdlib>

#include "Classes/Orvex/DeviceInfo.h"
#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/GlesHelper.h"
#include "Classes/OrvexAppController+ViewHandling.h"
#include "Classes/OrvexAppController.h"
#include "Classes/OrvexView.h"
#include "Classes/PluginBase/LifeCycleListener.h"
#include "Platform/Host/HostDisplay.h"
#include "Runtime/iOS/Entry/PlayerEntry.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"
#include "Runtime/iOS/Glue/RenderSurfaceInterface.h"

namespace {

int32_t s_Selected = 0;
bool s_SelectionRan = false;
int s_FrameInterval = 1;
bool s_AcceptInputAfterFrame = false;
bool s_RenderingReady = false;
bool s_AppReady = false;
bool s_SkipPresent = false;

// The platform's assertion handling: a fixed message and the process ends.
[[noreturn]] void StopWith(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::fflush(stdout);
  std::fflush(stderr);
  // At once: the engine's threads may be running, and the process's destructors must not run under them.
  std::_Exit(1);
}

}  // namespace

int32_t SelectRenderingAPI(RenderingInterfaceTry tryInterface) {
  if (s_SelectionRan) StopWith("[OrvexAppController selectRenderingApi] called twice");
  s_SelectionRan = true;
  int wanted[3] = {};
  const int count = OrvexGetRenderingAPIs(3, wanted);
  for (int i = 0; i < count && s_Selected == 0; ++i) {
    const int32_t api = wanted[i];
    // No Metal device exists here: the framework is never found and the next entry is tried.
    if (api != apiOpenGLES2 && api != apiOpenGLES3) continue;
    if (tryInterface != nullptr && tryInterface(api)) s_Selected = api;
  }
  SetOrvexSelectedRenderingAPI(s_Selected);
  return s_Selected;
}

int32_t RenderingAPI() {
  if (s_Selected == 0) StopWith("[OrvexAppController renderingAPI] called before [OrvexAppController selectRenderingApi]");
  return s_Selected;
}

void ResetRenderingController() {
  s_Selected = 0;
  s_SelectionRan = false;
  s_FrameInterval = 1;
  s_AcceptInputAfterFrame = false;
  s_RenderingReady = s_AppReady = s_SkipPresent = false;
  SetOrvexSelectedRenderingAPI(0);
}

int FrameIntervalForRate(int32_t fps) {
  if (fps < 1) return 1;
  const int interval = static_cast<int>(60.0f / static_cast<float>(fps));
  return interval < 1 ? 1 : interval;
}

void CallbackFramerateChange(int32_t fps) {
  s_FrameInterval = FrameIntervalForRate(fps);
  s_AcceptInputAfterFrame = s_FrameInterval == 1 && OrvexDeviceCPUCount() > 1;
  if (DisplayConnection* main = DisplayManager::Instance().mainDisplay()) main->screen().SetSwapInterval(s_FrameInterval);
}

int CurrentFrameInterval() { return s_FrameInterval; }
bool AcceptsInputAfterFrame() { return s_AcceptInputAfterFrame; }

void CallbackGfxInited() {
  InitRenderingGLES(RenderingAPI(), &OrvexHasGLExtension);
  s_RenderingReady = true;
  if (RenderPluginDelegate* plugin = GetRenderDelegate()) {
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    plugin->MainDisplayInited(main != nullptr ? main->surface() : nullptr);
  }
  RecreateGLESSurface();
  if (OrvexDisplaySurfaceGLES* surface = OrvexMainDisplaySurfaceGLES()) surface->screenshotEnabled = 1;
}

void CallbackPresent() {
  if (s_SkipPresent || IsApplicationInactive()) return;
  DisplayManager::Instance().present();
}

bool IsRenderingReady() { return s_RenderingReady; }
void SetAppReady(bool ready) { s_AppReady = ready; }
bool IsAppReady() { return s_AppReady; }
void SetSkipPresent(bool skip) { s_SkipPresent = skip; }

void OrvexDrawFrame() {
  DisplayConnection* main = DisplayManager::Instance().mainDisplay();
  if (main != nullptr) main->screen().MakeCurrent();
  const OrvexDisplaySurfaceBase* surface = main != nullptr ? main->surface() : nullptr;
  OrvexUpdateDeviceInput();
  OrvexStartFrameRendering(surface != nullptr ? surface->renderColorBuffer : nullptr,
                           surface != nullptr ? surface->renderDepthBuffer : nullptr);
  OrvexPlayerLoop();
  DisplayManager::Instance().endFrameRendering();
  OrvexEndFrameRendering();
}

void Repaint() {
  // Without a window there are no view controllers to swap (the headless player).
  if (OrvexWindow() != nullptr) CheckOrientationRequest();
  RecreateGLESSurfaceIfNeeded();
  OrvexShowKeyboardIfRequested();
  if (!OrvexIsPaused()) OrvexDrawFrame();
}

void RepaintDisplayLink() {
  if (!IsApplicationInactive()) Repaint();
}
