/*
 * Keeps the main display's surface and the content orientation in step with the screen, and turns
 * pointer events into the engine's touch calls. Layout only notes that the size changed, by
 * raising s_RecreateView; the rebuild follows in RecreateGLESSurfaceIfNeeded or
 * OrvexViewDidRotate, and RecreateGLESSurface lowers the flag again. Rotation comes in two steps:
 * the first updates the content orientation, the second rebuilds if asked and draws. Touches take
 * a separate path, from OrvexViewPointer or OrvexViewTap through SendTouch.
 */
#include "Classes/OrvexView.h"

#include <algorithm>
#include <map>
#include <vector>

#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/DisplayScreen.h"
#include "Classes/Orvex/GlesHelper.h"
#include "Classes/OrvexAppController+Rendering.h"
#include "Classes/OrvexAppController.h"
#include "Classes/PluginBase/LifeCycleListener.h"
#include "Classes/UI/OrientationSupport.h"
#include "Platform/Host/HostDisplay.h"
#include "Platform/Kit/Touch.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"
#include "Runtime/iOS/Glue/RenderSurfaceInterface.h"

namespace {

// Raised when layout finds a new pixel size, and lowered at the end of RecreateGLESSurface or by a
// reset.
bool s_RecreateView = false;
// 0 until a rotation or a layout has supplied an orientation.
int s_ContentOrientation = 0;
// The pointers that are down, and the touches of the event being handed on (kept for their storage).
std::map<int64_t, KitTouchRef> s_Touches;
std::vector<KitTouchRef> s_AllTouches;
// The view is the touches' view; nothing registers it for touch processing.
const int s_ViewHandle = 0;

// Updates the touch in place, so the old location has to be read before it is overwritten. A touch
// that begins at (10, 20) has both locations there; moved to (15, 20), it reports (10, 20) as the
// previous one.
void SendTouch(const KitTouchRef& touch, int32_t phase, double x, double y, double timestamp, KitSize viewSize) {
  KitTouch& t = *touch;
  t.previousLocation = phase == kKitTouchPhaseBegan ? KitPoint{x, y} : t.location;
  t.location = {x, y};
  t.phase = phase;
  t.tapCount = 1;
  t.timestamp = timestamp;
  t.view = &s_ViewHandle;
  t.viewSize = viewSize;
  s_AllTouches.clear();
  for (const auto& [pointer, down] : s_Touches) s_AllTouches.push_back(down);
  // A tap is not in s_Touches, so it is added here. With one finger down, a tap hands over a list
  // of two touches.
  if (std::find(s_AllTouches.begin(), s_AllTouches.end(), touch) == s_AllTouches.end()) s_AllTouches.push_back(touch);
  using Entry = void (*)(const KitTouchRef*, size_t, const KitTouchRef*, size_t);
  const Entry entry = phase == kKitTouchPhaseBegan   ? &OrvexSendTouchesBegin
                      : phase == kKitTouchPhaseMoved ? &OrvexSendTouchesMoved
                      : phase == kKitTouchPhaseEnded ? &OrvexSendTouchesEnded
                                                     : &OrvexSendTouchesCancelled;
  entry(&touch, 1, s_AllTouches.data(), s_AllTouches.size());
  // Drops the references but keeps the vector's storage, so a finished touch is not held until the
  // next event.
  s_AllTouches.clear();
}

// Read afresh from the engine at each call, so comparing the result with the live surface shows a
// setting that changed since the last build.
RenderingSurfaceParams WantedParams() {
  RenderingSurfaceParams params{};
  int width = 0, height = 0;
  OrvexGetRenderingResolution(&width, &height);
  params.sampleCount = OrvexGetMSAASampleCount(DisplaySampleCountDefault());
  params.renderWidth = width;
  params.renderHeight = height;
  params.srgbFormat = OrvexIsLinearColorSpace() ? 1 : 0;
  params.noDepthAndStencil = OrvexIsDepthStencilDisabled() ? 1 : 0;
  params.useTextureCache = 0;
  return params;
}

}  // namespace

void OrvexView::LayoutSubviews() {
  OrvexViewLayoutSubviews();
  // A copy: a subview may leave the engine view while it lays out.
  const std::vector<KitView*> subviews = Subviews();
  for (KitView* subview : subviews)
    if (subview->RespondsToEngineViewLayout()) subview->OnEngineViewLayout();
}

// Does nothing before a main display exists. The surface is not rebuilt here, only requested.
void OrvexViewLayoutSubviews() {
  DisplayConnection* main = DisplayManager::Instance().mainDisplay();
  if (main == nullptr) return;
  int width = 0, height = 0;
  main->screen().GetPixelSize(&width, &height);
  if (width != main->screenWidth() || height != main->screenHeight()) s_RecreateView = true;
  // The screen manager keeps the orientation in step with the size's aspect.
  const int orientation = OrvexUpdateScreenSize(width, height, s_ContentOrientation);
  // A result of 0 carries no orientation, so the last known one is kept.
  if (orientation != 0) s_ContentOrientation = orientation;
}

// A missing surface or a raised flag leads straight to the rebuild. Otherwise every wanted value
// must match: a surface with a 1280 by 720 target is rebuilt once the engine wants 640 by 360.
void RecreateGLESSurfaceIfNeeded() {
  const OrvexDisplaySurfaceGLES* surface = OrvexMainDisplaySurfaceGLES();
  const RenderingSurfaceParams params = WantedParams();
  if (!s_RecreateView && surface != nullptr) {
    // The sample count is left out when multisampling is not supported: a wanted count that cannot
    // be met would otherwise ask for a rebuild at every check.
    const bool same = surface->targetWidth == static_cast<uint32_t>(params.renderWidth) &&
                      surface->targetHeight == static_cast<uint32_t>(params.renderHeight) &&
                      surface->noDepthAndStencil == params.noDepthAndStencil &&
                      surface->srgbFormat == params.srgbFormat &&
                      (!IsMultisamplingSupportedGLES() || surface->sampleCount == params.sampleCount);
    if (same) return;
  }
  RecreateGLESSurface();
}

// Callable at any time: before rendering is ready it touches no surface and draws nothing, but
// still lowers the flag.
void RecreateGLESSurface() {
  if (IsRenderingReady()) {
    if (DisplayConnection* main = DisplayManager::Instance().mainDisplay()) {
      RenderingSurfaceParams params = WantedParams();
      RenderPluginDelegate* plugin = GetRenderDelegate();
      // The plug-in gets a pointer to the parameters before they are used, so what it changes in
      // them goes into the new surface.
      if (plugin != nullptr && plugin->RespondsTo(RenderPluginDelegate::kBeforeSurfaceRecreate))
        plugin->OnBeforeMainDisplaySurfaceRecreate(&params);
      main->recreateSurface(params);
      // The surface is the back buffer now: its target size is the screen's size (recorded directly
      // while no device made engine surfaces of it).
      if (const OrvexDisplaySurfaceGLES* surface = main->surfaceGLES()) {
        if (surface->renderColorBuffer != nullptr)
          OrvexSetBackbuffer(surface->renderColorBuffer, surface->renderDepthBuffer);
        else
          OrvexUpdateScreenSize(static_cast<int>(surface->targetWidth), static_cast<int>(surface->targetHeight));
      }
      // Told only after the engine has its new back buffer or screen size.
      if (plugin != nullptr && plugin->RespondsTo(RenderPluginDelegate::kAfterSurfaceRecreate))
        plugin->OnAfterMainDisplaySurfaceRecreate();
    }
    if (IsAppReady()) {
      // The engine's frame-dependent state sees the new surface at once; this frame is not shown.
      SetSkipPresent(true);
      // No frame is forced on a paused player; the skip flag is set and cleared around the call
      // either way.
      if (GetPlayerPause() != kPlayerPaused) OrvexDrawFrame();
      SetSkipPresent(false);
    }
  }
  s_RecreateView = false;
}

bool IsSurfaceRebuildRequested() { return s_RecreateView; }
void ResetOrvexView() {
  s_RecreateView = false;
  s_ContentOrientation = 0;
}

int OrvexViewContentOrientation() { return s_ContentOrientation; }

// With no earlier orientation the content takes the new one directly, so 0 to 3 gives 3. Otherwise
// it is turned by the change: from 1 to 3 applies that transform to the current content
// orientation, which may differ from the interface's.
void OrvexViewWillRotate(int toOrientation, int fromOrientation) {
  toOrientation = OrvexClampOrientation(toOrientation);
  fromOrientation = OrvexClampOrientation(fromOrientation);
  if (fromOrientation == 0)
    s_ContentOrientation = toOrientation;
  else
    s_ContentOrientation =
        OrientationAfterTransform(s_ContentOrientation, OrvexTransformBetweenOrientations(fromOrientation, toOrientation));
}

// The frame drawn inside the rebuild is not shown, so another is drawn here for the screen. It
// comes second, to land on the new surface.
void OrvexViewDidRotate() {
  if (s_RecreateView) RecreateGLESSurface();
  if (IsAppReady() && !OrvexIsPaused()) OrvexDrawFrame();
}

// A pointer must begin once before anything else counts. If pointer 7 begins twice, the second
// begin is dropped; after its end has been sent it is forgotten, and a late move of 7 is dropped
// too.
void OrvexViewPointer(int64_t pointer, int32_t phase, double x, double y, double timestamp, KitSize viewSize) {
  const auto found = s_Touches.find(pointer);
  if ((found == s_Touches.end()) != (phase == kKitTouchPhaseBegan)) return;
  const KitTouchRef touch = found != s_Touches.end() ? found->second : std::make_shared<KitTouch>();
  if (phase == kKitTouchPhaseBegan) s_Touches[pointer] = touch;
  SendTouch(touch, phase, x, y, timestamp, viewSize);
  // Erased only after sending, so the ending touch is still in the list of all touches the engine
  // receives.
  if (phase == kKitTouchPhaseEnded || phase == kKitTouchPhaseCancelled) s_Touches.erase(pointer);
}

// Begin and end share one touch object, place and time. The object stays out of s_Touches, so
// pointers that are down are not disturbed.
void OrvexViewTap(double x, double y, double timestamp, KitSize viewSize) {
  const KitTouchRef tap = std::make_shared<KitTouch>();
  SendTouch(tap, kKitTouchPhaseBegan, x, y, timestamp, viewSize);
  SendTouch(tap, kKitTouchPhaseEnded, x, y, timestamp, viewSize);
}

// The engine is sent no cancel for the dropped touches. Later moves and ends of those pointers are
// ignored until they begin again.
void OrvexViewForgetTouches() {
  s_Touches.clear();
  s_AllTouches.clear();
}
