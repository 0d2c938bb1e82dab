/*
 * Chooses the OpenGL ES interface, brings rendering up and drives each frame. SelectRenderingAPI
 * has to succeed before CallbackGfxInited, which asks RenderingAPI for the result and ends the
 * process if there is none. A display tick enters at RepaintDisplayLink and passes through Repaint
 * to OrvexDrawFrame, while CallbackPresent separately decides whether the picture is shown. The
 * state is a set of unlocked statics that ResetRenderingController puts back to their starting
 * values. Apart from that, the file tells whether a text contains emoji.
 */
#include "Classes/OrvexAppController+Rendering.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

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
#include "Runtime/Foundation/Utilities/UnicodeConversion.h"
#include "Runtime/iOS/Glue/RenderSurfaceInterface.h"

namespace {

// Zero means nothing is selected. s_SelectionRan is kept apart from it because a selection can run
// and still find no usable interface.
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
  // _Exit does not flush the standard streams, so output still buffered would be lost without
  // these calls.
  std::fflush(stdout);
  std::fflush(stderr);
  // At once: the engine's threads may be running, and the process's destructors must not run under them.
  std::_Exit(1);
}

}  // namespace

// Tries up to three wanted interfaces in order and keeps the first that tryInterface accepts. With
// a null tryInterface, or when all are refused, the result is 0, and that is passed on and
// returned too. A second call ends the process unless ResetRenderingController ran in between.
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

// Screen refreshes per frame, taking 60 a second and rounding down: 30 gives 2, 25 gives 2.4 and
// so 2, and 120 gives 0.5, raised to 1. The test for rates below 1 also keeps zero out of the
// division.
int FrameIntervalForRate(int32_t fps) {
  if (fps < 1) return 1;
  const int interval = static_cast<int>(60.0f / static_cast<float>(fps));
  return interval < 1 ? 1 : interval;
}

void CallbackFramerateChange(int32_t fps) {
  s_FrameInterval = FrameIntervalForRate(fps);
  // Holds only at the full rate and with more than one processor, and is worked out again at each
  // rate change.
  s_AcceptInputAfterFrame = s_FrameInterval == 1 && OrvexDeviceCPUCount() > 1;
  // Without a main display the interval is still stored, but no screen is told of it.
  if (DisplayConnection* main = DisplayManager::Instance().mainDisplay()) main->screen().SetSwapInterval(s_FrameInterval);
}

int CurrentFrameInterval() { return s_FrameInterval; }
bool AcceptsInputAfterFrame() { return s_AcceptInputAfterFrame; }

void CallbackGfxInited() {
  InitRenderingGLES(RenderingAPI(), &OrvexHasGLExtension);
  s_RenderingReady = true;
  if (RenderPluginDelegate* plugin = GetRenderDelegate()) {
    // The plugin hears of the display before the surface is recreated, and gets null when there is
    // no main display.
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    plugin->MainDisplayInited(main != nullptr ? main->surface() : nullptr);
  }
  RecreateGLESSurface();
  // Fetched after the recreation, so the flag lands on the surface now in use.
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
bool IsPresentSkipped() { return s_SkipPresent; }

void OrvexDrawFrame() {
  DisplayConnection* main = DisplayManager::Instance().mainDisplay();
  // The context must be current before the engine starts issuing GL calls for the frame.
  if (main != nullptr) main->screen().MakeCurrent();
  // Looked up each frame, since Repaint may have just recreated the surface. With no display the
  // engine receives null buffers.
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
  // Done before drawing so that the frame uses the new surface. A paused player still gets the
  // orientation, surface and keyboard steps and skips only the drawing.
  RecreateGLESSurfaceIfNeeded();
  OrvexShowKeyboardIfRequested();
  if (!OrvexIsPaused()) OrvexDrawFrame();
}

void RepaintDisplayLink() {
  // The inactive check sits here and not in Repaint, so a direct call to Repaint still does its
  // work.
  if (!IsApplicationInactive()) Repaint();
}

namespace {

// Characters that join the sequence before them rather than start one of their own: combining marks,
// variation selectors, the enclosing keycap, the zero-width joiner (with the character after it) and
// the skin-tone modifiers.
bool ExtendsSequence(uint32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
         c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0100 && c <= 0xE01EF);
}

// Expects at least one unit. A surrogate pair is judged by its code point: D83D DE00 gives 0x10000
// + 0xF400 + 0x200 = 0x1F600, which is in range.
bool SequenceIsEmoji(const UTF16* units, size_t count) {
  const uint32_t u = units[0];
  if (u >= 0xD800 && u <= 0xDBFF) {
    if (count < 2) return false;
    const uint32_t v = units[1];
    const uint32_t c = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
    return c >= 0x1D000 && c <= 0x1F9FF;
  }
  // For longer sequences that do not start with a surrogate, the second unit decides if it is
  // U+20E3, as in a digit followed directly by the keycap; otherwise the first must be U+270A to
  // U+270D. The wider ranges below apply to single units.
  if (count >= 2) return units[1] == 0x20E3 || (u >= 0x270A && u <= 0x270D);
  return (u >= 0x2100 && u <= 0x27FF) || (u >= 0x2900 && u <= 0x297F) || (u >= 0x2B05 && u <= 0x2BFF);
}

}  // namespace

bool OrvexStringContainsEmoji(const char* utf8, size_t byteCount) {
  if (utf8 == nullptr || byteCount == 0) return false;
  // Every code point takes at least as many UTF-8 bytes as UTF-16 units.
  std::vector<UTF16> units(byteCount);
  int length = 0;
  ConvertUTF8toUTF16(utf8, byteCount, units.data(), length);
  bool found = false;
  size_t at = 0;
  const size_t total = static_cast<size_t>(length);
  const auto codePointAt = [&](size_t i, size_t* size) {
    const uint32_t u = units[i];
    // An unpaired surrogate comes back as a single unit of its own value, so the walk still moves
    // forward.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < total && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      *size = 2;
      return 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
    }
    *size = 1;
    return u;
  };
  // The whole text is walked: no early stop.
  while (at < total) {
    size_t size = 0;
    codePointAt(at, &size);
    size_t end = at + size;
    bool joined = false;
    // Extends the sequence over joining characters. For 1F468 200D 1F469, the joiner sets joined,
    // so the next character is taken although it extends nothing itself, giving one sequence of
    // five units.
    while (end < total) {
      size_t next = 0;
      const uint32_t c = codePointAt(end, &next);
      if (!joined && !ExtendsSequence(c)) break;
      joined = c == 0x200D;
      end += next;
    }
    // The call stands left of the ||, so it is made for each sequence even after one has matched.
    found = SequenceIsEmoji(units.data() + at, end - at) || found;
    at = end;
  }
  return found;
}
