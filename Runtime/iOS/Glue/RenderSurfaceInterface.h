#pragma once
// The bridge between the platform's display surfaces and the engine's render surfaces: engine surfaces
// over GL objects the platform made (its shown buffer, offscreen target, multisampled and depth
// buffers), storage-less stand-ins, the back buffer and render target of each frame, the framebuffers
// the platform made for them, and the copy of an offscreen frame into the shown buffer.
//
// Only the OpenGL ES back end has surfaces of this kind here (no Metal device exists on this
// platform); with another device, or none, the calls do nothing and the creating ones answer null.
// Main thread only, with the display's context current.
#include <cstdint>

struct RenderSurfaceBase;

// Width, height, depth (1), sample count and the back-buffer mark: 1 for a surface that belongs to a
// display rather than to a render texture.
struct OrvexSurfaceDesc {
  int32_t width;
  int32_t height;
  int32_t depth;
  int32_t samples;
  int32_t backBuffer;
};

// A new engine surface (surface null) or the given one updated in place, over an existing GL texture
// (texture not 0) or renderbuffer, colour or depth by the flag, of the description's size. The GL
// objects stay the platform's: destroying the surface deletes none of them.
RenderSurfaceBase* OrvexCreateExternalSurfaceGLES(RenderSurfaceBase* surface, bool color, uint32_t texture,
                                                  uint32_t renderbuffer, uint32_t glFormat,
                                                  const OrvexSurfaceDesc& desc);
// A surface without storage of the description's size (colour or depth by the flag): a new one from the
// back end, or the given one, whose own storage (if the engine made it) is destroyed first.
RenderSurfaceBase* OrvexCreateDummySurface(RenderSurfaceBase* surface, bool color, const OrvexSurfaceDesc& desc);
// The device frees the record.
void OrvexDestroyRenderSurface(RenderSurfaceBase* surface);
// Every camera whose target texture renders into the colour or the depth surface draws to the screen
// again (after a GL finish, so nothing queued still reads them).
void OrvexDetachCamerasFromSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// The pair becomes the active render target (one colour target, mip 0, all faces).
void OrvexSetRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Copies the engine's offscreen frame (source) into the shown buffers: cleared to transparent black,
// then the source drawn over the whole of them with its own filtering.
void OrvexBlitToSystemBuffers(RenderSurfaceBase* source, RenderSurfaceBase* systemColor,
                              RenderSurfaceBase* systemDepth);
// A frame starts on the main display's pair: it becomes the back buffer and the render target, then the
// displays begin their frames.
void OrvexStartFrameRendering(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Nothing to commit on OpenGL ES.
void OrvexEndFrameRendering();
// The pair renders into that framebuffer, which the platform made.
void OrvexRegisterFBO(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
// Binds a framebuffer through the back end's binding cache (target 1 reading, 0 drawing).
void OrvexBindFramebuffer(int target, uint32_t framebuffer);
// The pair becomes the back buffer and the render target; its colour size becomes the screen size.
void OrvexSetBackbuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// For plug-ins that drew with their own GL calls: the device forgets the GL state it cached.
void OrvexInvalidateGfxState();
// Whether the OpenGL ES back end's current context offers the extension (false without that device).
bool OrvexHasGLExtension(const char* name);
// Waits until the device has finished what it was given (a GL finish on OpenGL ES).
void OrvexFinishRendering();

// What the surfaces need of the platform layer: the displays' frame start (after the back buffer is
// set) and the screen size the back buffer gives. The platform layer installs them when it opens its
// screen; null functions do nothing.
struct PlatformDisplayHooks {
  void (*startDisplayFrame)() = nullptr;
  void (*recordScreenSize)(int width, int height) = nullptr;
};
void SetPlatformDisplayHooks(const PlatformDisplayHooks& hooks);

// The texture through which the final copy samples the engine's frame: its own texture ID, bound to the
// source's GL texture before each copy, with the source's size and texel size.
struct OrvexBlitTexture {
  uint32_t textureID;
  int32_t width;
  int32_t height;
  float texelWidth;
  float texelHeight;
};
const OrvexBlitTexture& GetOrvexBlitTexture();
