/*
 * Keeps the engine's render surfaces in step with the GL objects the platform displays, and moves
 * the device's render target between them. Surfaces are made over a texture or renderbuffer name,
 * or without storage, and then serve as back buffer, render target or blit source. GL-specific
 * work goes through ActiveGLESDevice, which gives null for another back end, while target
 * switching and destruction use whichever device exists. Before engine storage is destroyed,
 * LeaveSurface moves rendering back to the back buffer. The display hooks and the blit texture are
 * the state that lasts between calls.
 */
#include "Runtime/iOS/Glue/RenderSurfaceInterface.h"

#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/DeviceTextureMap.h"
#include "Runtime/GfxDevice/GLES/BlitHelperGLES.h"
#include "Runtime/GfxDevice/GLES/FramebuffersGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/TextureGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/RenderTexture.h"

namespace {

// Both pointers start null and are tested where they are called, so a frame can start before any
// hooks are installed.
PlatformDisplayHooks s_DisplayHooks{};
// Texture ID 0 means none has been made yet: the first blit creates one, and later blits keep it
// and rewrite the sizes.
OrvexBlitTexture s_BlitTexture{};

GfxDeviceGLES* ActiveGLESDevice() {
  if (!HasGfxDevice()) return nullptr;
  return dynamic_cast<GfxDeviceGLES*>(&GetRealGfxDevice());
}

// The downcast is unchecked, so callers must already know that the GLES back end is active.
const RenderSurfaceGLES* AsGLESSurface(const RenderSurfaceBase* surface) {
  return static_cast<const RenderSurfaceGLES*>(surface);
}

bool IsExternal(const RenderSurfaceBase* surface) { return (surface->flags & kSurfaceExternalStorage) != 0; }

// Carries over the kind, the size and the back-buffer mark; the depth and sample count of desc are
// not passed on, and the GL names keep the description's defaults.
GfxDeviceGLES::ExternalSurfaceGLES StorageLessDescription(bool color, const OrvexSurfaceDesc& desc) {
  GfxDeviceGLES::ExternalSurfaceGLES description;
  description.color = color;
  description.width = desc.width;
  description.height = desc.height;
  description.flags = kSurfaceCreateNoStorage;
  description.backBuffer = desc.backBuffer != 0;
  return description;
}

// A surface about to go must not be the target: the back buffer becomes it again (forced, since the
// back buffer may describe the same GL objects).
void LeaveSurface(GfxDevice& device, const RenderSurfaceBase* surface) {
  // Colour slot 0 and the depth surface are compared; a surface bound as neither leaves the
  // current target untouched.
  const bool active = device.GetActiveRenderColorSurface(0) == surface || device.GetActiveRenderDepthSurface() == surface;
  if (!active) return;
  RenderTargetSetup setup;
  std::memset(static_cast<void*>(&setup), 0, sizeof(setup));
  setup.color[0] = device.GetBackBufferColorSurface();
  setup.depth = device.GetBackBufferDepthSurface();
  setup.colorCount = 1;
  setup.cubemapFace = -1;
  setup.flags = 4;
  device.SetRenderTargets(setup);
}

bool DescribesSameStorage(const RenderSurfaceBase* held, const RenderSurfaceBase* given) {
  // Two nulls count as equal, so a pair without depth does not replace the back buffer every
  // frame; a null against a surface counts as different.
  if (held == nullptr || given == nullptr) return held == given;
  const RenderSurfaceGLES* a = AsGLESSurface(held);
  const RenderSurfaceGLES* b = AsGLESSurface(given);
  // A size change alone is enough: a held 640x960 against a given 960x640 over the same
  // renderbuffer gives false, and OrvexStartFrameRendering then replaces the back buffer.
  return a->textureID == b->textureID && a->renderbuffer == b->renderbuffer && a->format == b->format &&
         a->width == b->width && a->height == b->height && a->samples == b->samples &&
         HasStorage(a) == HasStorage(b) && a->colorSurface == b->colorSurface;
}

}  // namespace

void SetPlatformDisplayHooks(const PlatformDisplayHooks& hooks) { s_DisplayHooks = hooks; }

const OrvexBlitTexture& GetOrvexBlitTexture() { return s_BlitTexture; }

RenderSurfaceBase* OrvexCreateExternalSurfaceGLES(RenderSurfaceBase* surface, bool color, uint32_t texture,
                                                  uint32_t renderbuffer, uint32_t glFormat,
                                                  const OrvexSurfaceDesc& desc) {
  GfxDeviceGLES* device = ActiveGLESDevice();
  if (device == nullptr) return surface;
  // A surface that was over a texture and is now over a renderbuffer drops its texture record; one
  // staying over a texture keeps its ID, whose record is pointed at the new GL name below.
  TextureID keptTexture = 0;
  // For a surface with texture ID 42 now given GL texture 7, keptTexture becomes 42 and the record
  // of 42 is later pointed at 7. A surface that is not external keeps its texture record out of
  // this, and keptTexture stays 0.
  if (surface != nullptr && surface->textureID != 0 && IsExternal(surface)) {
    if (texture != 0) keptTexture = surface->textureID;
    else device->UnregisterNativeTexture(surface->textureID);
  }
  GfxDeviceGLES::ExternalSurfaceGLES description;
  description.color = color;
  description.textureID = keptTexture;
  // The texture wins when both names are given, so the surface never describes two storages at
  // once.
  description.renderbuffer = texture != 0 ? 0 : renderbuffer;
  description.width = desc.width;
  description.height = desc.height;
  description.depth = desc.depth > 0 ? desc.depth : 1;
  // Zero and negative counts become 1, as for the depth above; a count of 4 stays 4.
  description.samples = desc.samples > 1 ? desc.samples : 1;
  description.flags = kSurfaceExternalStorage;
  description.internalFormat = glFormat;
  description.backBuffer = desc.backBuffer != 0;
  RenderSurfaceBase* result = device->CreateExternalSurface(surface, description);
  // Registration needs the finished surface, so it can only follow the creation.
  if (texture != 0) device->RegisterExternalTexture(result, texture);
  return result;
}

RenderSurfaceBase* OrvexCreateDummySurface(RenderSurfaceBase* surface, bool color, const OrvexSurfaceDesc& desc) {
  GfxDeviceGLES* device = ActiveGLESDevice();
  if (device == nullptr) return surface;
  // Storage the engine made goes with the old contents; the platform's own objects stay the platform's
  // (the device only forgets them).
  if (surface != nullptr && HasStorage(surface)) {
    // The target must change while the surface still has its storage; in the other order the
    // device would be rendering into destroyed objects.
    LeaveSurface(*device, surface);
    device->DestroyRenderSurfacePlatform(surface);
  }
  return device->CreateExternalSurface(surface, StorageLessDescription(color, desc));
}

void OrvexDestroyRenderSurface(RenderSurfaceBase* surface) {
  if (surface == nullptr || !HasGfxDevice()) return;
  // The device's own destroy keeps surfaces marked as back buffers; a display's surfaces carry that
  // mark, so the record is freed here directly.
  GfxDevice& device = GetRealGfxDevice();
  // The order is target, storage, record: the last call frees what the first two still read, and
  // the caller's pointer is dead afterwards.
  LeaveSurface(device, surface);
  device.DestroyRenderSurfacePlatform(surface);
  device.DeallocRenderSurface(surface);
}

void OrvexDetachCamerasFromSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth) {
  if (!HasGfxDevice()) return;
  if (ActiveGLESDevice() != nullptr) GetRealGfxDevice().FinishRendering();
  dynamic_array<Object*> cameras(kMemTempAlloc);
  Object::FindObjectsOfType(Camera::kStaticClassID, cameras, false);
  for (Object* object : cameras) {
    auto* camera = static_cast<Camera*>(object);
    // The cast also gives null for a camera without a target texture, so cameras already drawing
    // to the screen are skipped here.
    const auto* texture = dynamic_cast<const RenderTexture*>(camera->GetTargetTexture());
    if (texture == nullptr) continue;
    // The null tests matter: without them a null depth argument would match every render texture
    // that has no depth surface.
    const bool colorMatches = color != nullptr && texture->GetColorSurface() == color;
    const bool depthMatches = depth != nullptr && texture->GetDepthSurface() == depth;
    if (colorMatches || depthMatches) camera->SetTargetTexture(nullptr);
  }
}

void OrvexSetRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth) {
  if (!HasGfxDevice() || color == nullptr) return;
  RenderTargetSetup setup;
  // Fields not set below stay zero, flags included, so this switch is not forced as the one in
  // LeaveSurface is.
  std::memset(static_cast<void*>(&setup), 0, sizeof(setup));
  setup.color[0] = color;
  setup.depth = depth;
  setup.colorCount = 1;
  setup.mipLevel = 0;
  setup.cubemapFace = -1;
  GetRealGfxDevice().SetRenderTargets(setup);
}

void OrvexBlitToSystemBuffers(RenderSurfaceBase* source, RenderSurfaceBase* systemColor,
                              RenderSurfaceBase* systemDepth) {
  GfxDeviceGLES* device = ActiveGLESDevice();
  if (device == nullptr || source == nullptr || systemColor == nullptr) return;
  if (s_BlitTexture.textureID == 0) s_BlitTexture.textureID = device->CreateTextureID();
  // The blit texture's record samples whatever GL texture the source's record names.
  const auto* sourceRecord = static_cast<const TextureGLES*>(GetDeviceTextureMap().Find(source->textureID));
  // A source without a texture record gives name 0, and the blit texture is then registered under
  // 0.
  const uint32_t name = sourceRecord != nullptr ? sourceRecord->name : 0;
  // Registered again on each call, because the source, or the GL name behind it, may differ from
  // the last blit.
  device->RegisterNativeTexture(s_BlitTexture.textureID, reinterpret_cast<void*>(static_cast<uintptr_t>(name)),
                                kGLTexture2D);
  s_BlitTexture.width = source->width;
  s_BlitTexture.height = source->height;
  // A width of 640 gives 0.0015625; a width of 0 gives 0 instead of a division by zero.
  s_BlitTexture.texelWidth = source->width > 0 ? 1.0f / static_cast<float>(source->width) : 0.0f;
  s_BlitTexture.texelHeight = source->height > 0 ? 1.0f / static_cast<float>(source->height) : 0.0f;
  OrvexSetRenderTarget(systemColor, systemDepth);
  // The new target has to be in effect before the clear and the draw, or they would land in the
  // framebuffer bound before.
  device->Framebuffers().ApplyPending();
  // Only the colour flag is passed, so the depth and stencil values given here clear nothing.
  device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
  GetBlitHelperGLES(*device).DrawFull(*device, s_BlitTexture.textureID);
}

void OrvexStartFrameRendering(RenderSurfaceBase* color, RenderSurfaceBase* depth) {
  if (ActiveGLESDevice() != nullptr && color != nullptr) {
    // The device copies a new back buffer into its own records, replacing their framebuffer entry: only
    // when the pair describes other GL objects or sizes than the copy it holds.
    GfxDevice& device = GetRealGfxDevice();
    // A difference in either surface replaces both, since the back buffer is set as a pair.
    if (!DescribesSameStorage(device.GetBackBufferColorSurface(), color) ||
        !DescribesSameStorage(device.GetBackBufferDepthSurface(), depth))
      device.SetBackBufferColorDepthSurface(color, depth);
    OrvexSetRenderTarget(color, depth);
  }
  // Outside the device test, so the displays begin their frames even when no surface was set
  // above.
  if (s_DisplayHooks.startDisplayFrame != nullptr) s_DisplayHooks.startDisplayFrame();
}

void OrvexEndFrameRendering() {}

void OrvexRegisterFBO(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer) {
  if (GfxDeviceGLES* device = ActiveGLESDevice()) device->RegisterFramebuffer(color, depth, framebuffer);
}

// Any target other than 1 is taken as 0, the drawing binding.
void OrvexBindFramebuffer(int target, uint32_t framebuffer) {
  if (GfxDeviceGLES* device = ActiveGLESDevice()) device->Api().BindFramebuffer(target == 1 ? 1 : 0, framebuffer);
}

void OrvexSetBackbuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth) {
  if (!HasGfxDevice() || color == nullptr) return;
  // Set without the comparison OrvexStartFrameRendering makes, so each call replaces the device's
  // copy.
  GetRealGfxDevice().SetBackBufferColorDepthSurface(color, depth);
  if (s_DisplayHooks.recordScreenSize != nullptr) s_DisplayHooks.recordScreenSize(color->width, color->height);
  OrvexSetRenderTarget(color, depth);
}

void OrvexInvalidateGfxState() {
  if (HasGfxDevice()) GetRealGfxDevice().InvalidateState();
}

bool OrvexHasGLExtension(const char* name) {
  GfxDeviceGLES* device = ActiveGLESDevice();
  // The tests run left to right, so the extension query is reached only with a device and a name.
  return device != nullptr && name != nullptr && device->Api().HasExtension(name);
}

void OrvexFinishRendering() {
  if (HasGfxDevice()) GetRealGfxDevice().FinishRendering();
}
