#pragma once
// The Metal side of a display surface: the layer's configuration, the offscreen and multisampled
// targets, depth and stencil, the engine surfaces over them, and each frame's drawable, blit and present.
// Four set-ups, as on OpenGL ES: direct (the drawable's texture is drawn into), multisampled (resolved
// into it), offscreen target (target size differs, or a texture cache is asked for: blitted into it)
// and multisampled target. Metal is never selected on this platform; the operations run against the
// kit's objects of whoever gives them (tests). Main thread only.
#include <cstdint>

#include "Classes/Orvex/DisplayManager.h"
#include "Platform/Kit/Metal.h"
#include "Runtime/iOS/Glue/RenderSurfaceInterface.h"

struct OrvexDisplaySurfaceMTL : OrvexDisplaySurfaceBase {
  KitMetalLayer* layer;
  KitMTLDevice* device;
  void* commandQueue;
  KitMTLDrawable* drawable;
  KitMTLTexture* systemColorTexture;
  KitMTLTexture* targetColorRT;
  KitMTLTexture* targetAAColorRT;
  KitMTLTexture* depthTexture;
  KitMTLTexture* stencilTexture;
  int32_t colorFormat;
};

// What the Metal operations ask of the engine glue and the frame. The defaults are the glue's own
// functions, which answer null and do nothing without a Metal device (always, here); tests record.
struct MetalSurfaceGlue {
  RenderSurfaceBase* (*createExternalColorSurface)(RenderSurfaceBase* surface, KitMTLTexture* texture,
                                                   KitMTLTexture* resolveTexture, const OrvexSurfaceDesc& desc);
  RenderSurfaceBase* (*createExternalDepthSurface)(RenderSurfaceBase* surface, KitMTLTexture* depth,
                                                   KitMTLTexture* stencil, const OrvexSurfaceDesc& desc);
  RenderSurfaceBase* (*createDummySurface)(RenderSurfaceBase* surface, bool color, const OrvexSurfaceDesc& desc);
  void (*destroyRenderSurface)(RenderSurfaceBase* surface);
  void (*detachCamerasFromSurfaces)(RenderSurfaceBase* color, RenderSurfaceBase* depth);
  void (*setRenderTarget)(RenderSurfaceBase* color, RenderSurfaceBase* depth);
  bool (*isScreenshotRequested)();
  void (*captureScreenshot)();
  void (*blitToSystemBuffers)(RenderSurfaceBase* source, RenderSurfaceBase* color, RenderSurfaceBase* depth);
  KitMTLCommandBuffer* (*currentCommandBuffer)();
};
// Null restores the defaults.
void SetMetalSurfaceGlue(const MetalSurfaceGlue* glue);

void InitRenderingMTL();
void CreateSystemBuffersMTL(OrvexDisplaySurfaceMTL* surface);
void DestroySystemBuffersMTL(OrvexDisplaySurfaceMTL* surface);
void CreateTargetBuffersMTL(OrvexDisplaySurfaceMTL* surface);
void DestroyTargetBuffersMTL(OrvexDisplaySurfaceMTL* surface);
void CreateDepthBufferMTL(OrvexDisplaySurfaceMTL* surface);
void DestroyDepthBufferMTL(OrvexDisplaySurfaceMTL* surface);
void CreateEngineSurfacesMTL(OrvexDisplaySurfaceMTL* surface);
void DestroyEngineSurfacesMTL(OrvexDisplaySurfaceMTL* surface);
void BeginDisplayFrameMTL(OrvexDisplaySurfaceMTL* surface);
void EndDisplayFrameMTL(OrvexDisplaySurfaceMTL* surface);
void PreparePresentMTL(OrvexDisplaySurfaceMTL* surface);
void PresentMTL(OrvexDisplaySurfaceMTL* surface);
