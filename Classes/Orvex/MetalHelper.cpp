/*
 * Builds a Metal display surface in layers: textures first, then the engine surfaces that stand on
 * them, then one drawable per frame. CreateTargetBuffersMTL picks the set-up by which of
 * targetColorRT and targetAAColorRT it makes; the engine-surface, frame and present functions
 * branch on those pointers and do not compare sizes again. A frame runs BeginDisplayFrameMTL,
 * drawing, PreparePresentMTL, PresentMTL, EndDisplayFrameMTL. Engine calls go through the shared
 * table gGlue, so replacing it affects all surfaces at once.
 */
#include "Classes/Orvex/MetalHelper.h"

#include <cstdio>
#include <cstdlib>

#include "Classes/Orvex/CVTextureCache.h"
#include "Classes/Orvex/GlesHelper.h"
#include "Classes/OrvexAppController.h"
#include "Classes/PluginBase/LifeCycleListener.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"

namespace {
// Never returns, so the check in PreparePresentMTL cannot fall through to a blit with a null
// surface.
[[noreturn]] void FailMetal(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

// Without a Metal device the glue makes no Metal surfaces.
RenderSurfaceBase* NoColorSurface(RenderSurfaceBase*, KitMTLTexture*, KitMTLTexture*, const OrvexSurfaceDesc&) {
  return nullptr;
}
RenderSurfaceBase* NoDepthSurface(RenderSurfaceBase*, KitMTLTexture*, KitMTLTexture*, const OrvexSurfaceDesc&) {
  return nullptr;
}
// A null command buffer makes PresentMTL skip the present.
KitMTLCommandBuffer* NoCommandBuffer() { return nullptr; }

// Filled by position, so the order must follow the fields of MetalSurfaceGlue. The two
// external-surface creators share one signature, as do detachCamerasFromSurfaces and
// setRenderTarget, so swapping either pair would still compile.
const MetalSurfaceGlue kDefaultGlue = {
    &NoColorSurface,         &NoDepthSurface,      &OrvexCreateDummySurface,  &OrvexDestroyRenderSurface,
    &OrvexDetachCamerasFromSurfaces, &OrvexSetRenderTarget, &OrvexIsScreenshotRequested, &OrvexCaptureScreenshot,
    &OrvexBlitToSystemBuffers, &NoCommandBuffer,
};
MetalSurfaceGlue gGlue = kDefaultGlue;

// Takes the pointer by reference and nulls it, so releasing twice does nothing and the destroy
// functions can be repeated.
void Release(KitMTLTexture*& texture) {
  if (texture != nullptr) texture->Release();
  texture = nullptr;
}

// The layer and both colour targets take their format from here; Metal resolves a multisampled
// texture only into one of the same format.
int32_t ColorPixelFormat(const OrvexDisplaySurfaceMTL* surface) {
  return surface->srgbFormat != 0 ? kKitMTLPixelFormatBGRA8UnormSRGB : kKitMTLPixelFormatBGRA8Unorm;
}

OrvexSurfaceDesc TargetDesc(const OrvexDisplaySurfaceMTL* surface) {
  return OrvexSurfaceDesc{static_cast<int32_t>(surface->targetWidth), static_cast<int32_t>(surface->targetHeight), 1,
                          surface->sampleCount, 1};
}
// One sample whatever sampleCount says: the drawable's texture receives the resolve or the blit
// and is not multisampled itself.
OrvexSurfaceDesc SystemDesc(const OrvexDisplaySurfaceMTL* surface) {
  return OrvexSurfaceDesc{static_cast<int32_t>(surface->systemWidth), static_cast<int32_t>(surface->systemHeight), 1, 1,
                          1};
}

// A null device gives a null texture. Since later functions read a null target as "not in this
// set-up", such a surface is then handled like a direct one.
KitMTLTexture* NewTexture(KitMTLDevice* device, int32_t type, uint32_t width, uint32_t height, int32_t format,
                          int32_t samples) {
  if (device == nullptr) return nullptr;
  KitMTLTextureDescriptor descriptor;
  descriptor.textureType = type;
  descriptor.width = static_cast<int32_t>(width);
  descriptor.height = static_cast<int32_t>(height);
  descriptor.pixelFormat = format;
  descriptor.sampleCount = samples;
  return device->NewTexture(descriptor);
}
}  // namespace

// The table is copied, so the caller's struct need not outlive the call.
void SetMetalSurfaceGlue(const MetalSurfaceGlue* glue) { gGlue = glue != nullptr ? *glue : kDefaultGlue; }

void InitRenderingMTL() { SetMultisamplingSupported(true); }

void CreateSystemBuffersMTL(OrvexDisplaySurfaceMTL* surface) {
  Release(surface->systemColorTexture);
  KitMetalLayer* layer = surface->layer;
  const int32_t format = ColorPixelFormat(surface);
  if (layer != nullptr) {
    layer->SetPresentsWithTransaction(false);
    layer->SetDrawsAsynchronously(true);
    layer->SetBackgroundColor(0, 0, 0, 1);
    layer->SetDevice(surface->device);
    layer->SetPixelFormat(format);
    // Lets the drawable's texture be used for more than a render attachment, for example read back
    // or copied.
    layer->SetFramebufferOnly(false);
  }
  surface->colorFormat = format;
}

void DestroySystemBuffersMTL(OrvexDisplaySurfaceMTL* surface) { Release(surface->systemColorTexture); }

// Starts by destroying the old targets, so it can be called again after a size change. Example:
// target 1024x768, shown 2048x1536, sampleCount 4 makes a single-sample targetColorRT and a
// four-sample targetAAColorRT, both 1024x768. With equal sizes and no texture cache only
// targetAAColorRT is made, and the drawable's texture becomes its resolve target each frame.
void CreateTargetBuffersMTL(OrvexDisplaySurfaceMTL* surface) {
  DestroyTargetBuffersMTL(surface);
  const int32_t format = ColorPixelFormat(surface);
  if (surface->targetWidth != surface->systemWidth || surface->targetHeight != surface->systemHeight ||
      surface->useTextureCache != 0) {
    if (surface->useTextureCache != 0) {
      CVTextureCacheRef cache = CreateCVTextureCache();
      surface->cvTextureCache = cache;
      if (cache != nullptr) {
        // The shared_ptr itself lives on the heap because the surface keeps it as an untyped
        // pointer; DestroyTargetBuffersMTL deletes it.
        auto* pixelBuffer = new std::shared_ptr<KitPixelBuffer>();
        CVTextureRef texture = CreateReadableTextureFromCVTextureCache(
            cache, static_cast<int>(surface->targetWidth), static_cast<int>(surface->targetHeight), pixelBuffer);
        surface->cvPixelBuffer = pixelBuffer;
        surface->cvTextureCacheTexture = texture;
        surface->targetColorRT = static_cast<KitMTLTexture*>(GetMetalTextureFromCVTextureCache(texture));
      }
    } else {
      surface->targetColorRT =
          NewTexture(surface->device, kKitMTLTextureType2D, surface->targetWidth, surface->targetHeight, format, 1);
    }
    if (surface->targetColorRT != nullptr) surface->targetColorRT->SetLabel("targetColorRT");
  }
  if (surface->sampleCount > 1) {
    surface->targetAAColorRT = NewTexture(surface->device, kKitMTLTextureType2DMultisample, surface->targetWidth,
                                          surface->targetHeight, format, surface->sampleCount);
    if (surface->targetAAColorRT != nullptr) surface->targetAAColorRT->SetLabel("targetAAColorRT");
  }
}

void DestroyTargetBuffersMTL(OrvexDisplaySurfaceMTL* surface) {
  if (surface->cvTextureCache != nullptr) {
    // The target is the cache texture's, not ours to release.
    surface->targetColorRT = nullptr;
  }
  Release(surface->targetColorRT);
  Release(surface->targetAAColorRT);
  if (surface->cvTextureCacheTexture != nullptr) ReleaseCV(static_cast<CVTextureRef>(surface->cvTextureCacheTexture));
  // The cast matters: only through the real type does delete run the shared_ptr's destructor and
  // drop its hold on the pixel buffer.
  if (surface->cvPixelBuffer != nullptr) delete static_cast<std::shared_ptr<KitPixelBuffer>*>(surface->cvPixelBuffer);
  if (surface->cvTextureCache != nullptr) ReleaseCV(static_cast<CVTextureCacheRef>(surface->cvTextureCache));
  surface->cvTextureCacheTexture = surface->cvPixelBuffer = surface->cvTextureCache = nullptr;
}

// Depth and stencil follow the size and sample count of the colour target, as Metal wants the
// attachments of one pass to agree. A sampleCount of 0 or 1 gives plain textures with one sample,
// matching the > 1 test in CreateTargetBuffersMTL.
void CreateDepthBufferMTL(OrvexDisplaySurfaceMTL* surface) {
  Release(surface->depthTexture);
  Release(surface->stencilTexture);
  // Made whatever noDepthAndStencil says: the engine's depth surface always stands on them.
  const bool multisampled = surface->sampleCount > 1;
  const int32_t type = multisampled ? kKitMTLTextureType2DMultisample : kKitMTLTextureType2D;
  const int32_t samples = multisampled ? surface->sampleCount : 1;
  surface->depthTexture = NewTexture(surface->device, type, surface->targetWidth, surface->targetHeight,
                                     kKitMTLPixelFormatDepth32Float, samples);
  surface->stencilTexture = NewTexture(surface->device, type, surface->targetWidth, surface->targetHeight,
                                       kKitMTLPixelFormatStencil8, samples);
}

void DestroyDepthBufferMTL(OrvexDisplaySurfaceMTL* surface) {
  Release(surface->depthTexture);
  Release(surface->stencilTexture);
}

// Hands each existing engine surface back to the glue and stores what it returns. Needs the target
// and depth textures to be made already.
void CreateEngineSurfacesMTL(OrvexDisplaySurfaceMTL* surface) {
  const OrvexSurfaceDesc target = TargetDesc(surface);
  const OrvexSurfaceDesc system = SystemDesc(surface);
  if (surface->targetAAColorRT != nullptr) {
    surface->renderColorBuffer = gGlue.createExternalColorSurface(surface->renderColorBuffer, surface->targetAAColorRT,
                                                                  surface->targetColorRT, target);
  } else if (surface->targetColorRT != nullptr) {
    surface->renderColorBuffer =
        gGlue.createExternalColorSurface(surface->renderColorBuffer, surface->targetColorRT, nullptr, target);
  } else {
    // Direct drawing has no texture until a drawable arrives, so a dummy of the shown size stands
    // in until BeginDisplayFrameMTL.
    surface->renderColorBuffer = gGlue.createDummySurface(surface->renderColorBuffer, true, system);
  }
  surface->renderDepthBuffer =
      gGlue.createExternalDepthSurface(surface->renderDepthBuffer, surface->depthTexture, surface->stencilTexture, target);
  // The system pair is used only by the blit, so it exists only with an offscreen target;
  // PreparePresentMTL relies on that.
  if (surface->targetColorRT != nullptr) {
    surface->systemColorBuffer = gGlue.createDummySurface(surface->systemColorBuffer, true, system);
    surface->systemDepthBuffer = gGlue.createDummySurface(surface->systemDepthBuffer, false, system);
  } else {
    surface->systemColorBuffer = nullptr;
    surface->systemDepthBuffer = nullptr;
  }
}

void DestroyEngineSurfacesMTL(OrvexDisplaySurfaceMTL* surface) {
  RenderSurfaceBase** surfaces[] = {&surface->renderColorBuffer, &surface->systemColorBuffer,
                                    &surface->renderDepthBuffer, &surface->systemDepthBuffer};
  for (RenderSurfaceBase** engineSurface : surfaces) {
    if (*engineSurface != nullptr) gGlue.destroyRenderSurface(*engineSurface);
    *engineSurface = nullptr;
  }
}

// Fetches the frame's drawable and puts its texture where the set-up needs it: as blit
// destination, as resolve target, or as the render target itself. Without a drawable the engine
// surfaces stay as they were and PresentMTL does nothing.
void BeginDisplayFrameMTL(OrvexDisplaySurfaceMTL* surface) {
  // Drops a drawable still held because EndDisplayFrameMTL did not run since the last begin.
  if (surface->drawable != nullptr) surface->drawable->Release();
  surface->drawable = surface->layer != nullptr ? surface->layer->NextDrawable() : nullptr;
  if (surface->drawable == nullptr) return;
  surface->systemColorTexture = surface->drawable->Texture();
  if (surface->systemColorTexture == nullptr) {
    // With no texture to show, cameras are taken off the surfaces for this frame.
    gGlue.detachCamerasFromSurfaces(surface->renderColorBuffer, surface->renderDepthBuffer);
    return;
  }
  // Balances the release of systemColorTexture in EndDisplayFrameMTL; without it that release
  // would drop a reference this surface does not hold.
  surface->drawable->RetainTexture();
  if (surface->targetColorRT != nullptr) {
    surface->systemColorBuffer = gGlue.createExternalColorSurface(surface->systemColorBuffer,
                                                                  surface->systemColorTexture, nullptr, SystemDesc(surface));
  } else if (surface->targetAAColorRT != nullptr) {
    surface->renderColorBuffer = gGlue.createExternalColorSurface(
        surface->renderColorBuffer, surface->targetAAColorRT, surface->systemColorTexture, TargetDesc(surface));
  } else {
    surface->renderColorBuffer = gGlue.createExternalColorSurface(surface->renderColorBuffer,
                                                                  surface->systemColorTexture, nullptr, TargetDesc(surface));
  }
}

void EndDisplayFrameMTL(OrvexDisplaySurfaceMTL* surface) {
  Release(surface->systemColorTexture);
  if (surface->drawable != nullptr) surface->drawable->Release();
  surface->drawable = nullptr;
}

void PreparePresentMTL(OrvexDisplaySurfaceMTL* surface) {
  // The capture comes before the blit and reads the render surfaces, so it has the target's size,
  // not the shown one. The render target is set first because the engine may have left another one
  // bound.
  if (surface->screenshotEnabled != 0 && gGlue.isScreenshotRequested()) {
    gGlue.setRenderTarget(surface->renderColorBuffer, surface->renderDepthBuffer);
    gGlue.captureScreenshot();
  }
  if (surface->targetColorRT != nullptr) {
    if (surface->systemColorBuffer == nullptr || surface->systemDepthBuffer == nullptr)
      FailMetal("surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
    gGlue.blitToSystemBuffers(surface->renderColorBuffer, surface->systemColorBuffer, surface->systemDepthBuffer);
  }
  // On Metal the plug-ins hear of the resolved frame after the blit.
  RenderPluginDelegate* plugin = GetRenderDelegate();
  if (plugin != nullptr && plugin->RespondsTo(RenderPluginDelegate::kFrameResolved)) plugin->OnFrameResolved();
}

void PresentMTL(OrvexDisplaySurfaceMTL* surface) {
  if (surface->drawable == nullptr) return;
  if (KitMTLCommandBuffer* buffer = gGlue.currentCommandBuffer()) buffer->PresentDrawable(surface->drawable);
}
