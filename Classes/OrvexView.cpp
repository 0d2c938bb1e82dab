#include "Classes/OrvexView.h"

#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/DisplayScreen.h"
#include "Classes/Orvex/GlesHelper.h"
#include "Classes/OrvexAppController+Rendering.h"
#include "Classes/OrvexAppController.h"
#include "Classes/PluginBase/LifeCycleListener.h"
#include "Classes/UI/OrientationSupport.h"
#include "Platform/Host/HostDisplay.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"
#include "Runtime/iOS/Glue/RenderSurfaceInterface.h"

namespace {

bool s_RecreateView = false;
int s_ContentOrientation = 0;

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

void OrvexViewLayoutSubviews() {
  DisplayConnection* main = DisplayManager::Instance().mainDisplay();
  if (main == nullptr) return;
  int width = 0, height = 0;
  main->screen().GetPixelSize(&width, &height);
  if (width != main->screenWidth() || height != main->screenHeight()) s_RecreateView = true;
  OrvexUpdateScreenSize(width, height);
}

void RecreateGLESSurfaceIfNeeded() {
  const OrvexDisplaySurfaceGLES* surface = OrvexMainDisplaySurfaceGLES();
  const RenderingSurfaceParams params = WantedParams();
  if (!s_RecreateView && surface != nullptr) {
    const bool same = surface->targetWidth == static_cast<uint32_t>(params.renderWidth) &&
                      surface->targetHeight == static_cast<uint32_t>(params.renderHeight) &&
                      surface->noDepthAndStencil == params.noDepthAndStencil &&
                      surface->srgbFormat == params.srgbFormat &&
                      (!IsMultisamplingSupportedGLES() || surface->sampleCount == params.sampleCount);
    if (same) return;
  }
  RecreateGLESSurface();
}

void RecreateGLESSurface() {
  if (IsRenderingReady()) {
    if (DisplayConnection* main = DisplayManager::Instance().mainDisplay()) {
      RenderingSurfaceParams params = WantedParams();
      RenderPluginDelegate* plugin = GetRenderDelegate();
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
      if (plugin != nullptr && plugin->RespondsTo(RenderPluginDelegate::kAfterSurfaceRecreate))
        plugin->OnAfterMainDisplaySurfaceRecreate();
    }
    if (IsAppReady()) {
      // The engine's frame-dependent state sees the new surface at once; this frame is not shown.
      SetSkipPresent(true);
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

void OrvexViewWillRotate(int toOrientation, int fromOrientation) {
  toOrientation = OrvexClampOrientation(toOrientation);
  fromOrientation = OrvexClampOrientation(fromOrientation);
  if (fromOrientation == 0)
    s_ContentOrientation = toOrientation;
  else
    s_ContentOrientation =
        OrientationAfterTransform(s_ContentOrientation, OrvexTransformBetweenOrientations(fromOrientation, toOrientation));
}

void OrvexViewDidRotate() {
  if (s_RecreateView) RecreateGLESSurface();
  if (IsAppReady() && !OrvexIsPaused()) OrvexDrawFrame();
}
