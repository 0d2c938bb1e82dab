#pragma once
// The OpenGL ES side of a display surface: the shown buffer, the offscreen target and the multisampled
// framebuffer, the depth buffer, and each frame's resolve, screenshot, copy to the shown buffer and
// discards. A display draws in one of four set-ups, chosen by its record's fields:
//
//   direct               target size = shown size, no multisampling: the engine draws into the shown buffer
//   multisampled         same size, sampleCount > 1: resolved into the shown buffer at present
//   offscreen target     sizes differ (or a texture cache is asked for): copied, filtered, into the shown buffer
//   multisampled target  both: resolved into the target, then copied
//
// Every GL call is checked; an error is printed and the building goes on. The GL state these functions
// touch (framebuffer, renderbuffer and texture bindings, scissor, colour mask, clear colour) is put back
// as it was, so the engine's device, which caches that state, never sees it change. Main thread only.
#include <cstdint>

struct OrvexDisplaySurfaceGLES;

// Records which extensions the surfaces may use: on OpenGL ES 3 all three, on OpenGL ES 2 by the
// extension query. The flags are false until this runs; the API must be 2 or 3.
void InitRenderingGLES(int32_t api, bool (*hasExtension)(const char* name));
bool IsDiscardSupportedGLES();
bool IsMultisamplingSupportedGLES();
// The multisampling flag is the displays' one, whichever interface draws: Metal always has it.
void SetMultisamplingSupported(bool supported);
bool IsPackedDepthStencilSupportedGLES();
// Back to false (tests).
void ResetRenderingGLES();

void CreateSystemBuffersGLES(OrvexDisplaySurfaceGLES* surface);
void DestroySystemBuffersGLES(OrvexDisplaySurfaceGLES* surface);
void CreateTargetBuffersGLES(OrvexDisplaySurfaceGLES* surface);
void DestroyTargetBuffersGLES(OrvexDisplaySurfaceGLES* surface);
void CreateDepthBufferGLES(OrvexDisplaySurfaceGLES* surface);
void DestroyDepthBufferGLES(OrvexDisplaySurfaceGLES* surface);
// Tells the engine the framebuffer it draws into and its size changed (the device reads them again).
void CreateEngineSurfacesGLES(OrvexDisplaySurfaceGLES* surface);
void DestroyEngineSurfacesGLES(OrvexDisplaySurfaceGLES* surface);

void PreparePresentGLES(OrvexDisplaySurfaceGLES* surface);
void PresentGLES(OrvexDisplaySurfaceGLES* surface);
void BeginDisplayFrameGLES(OrvexDisplaySurfaceGLES* surface);
void EndDisplayFrameGLES(OrvexDisplaySurfaceGLES* surface);

// Reads the GL error; a non-zero code is printed with the source file and line, nothing else happens.
void CheckGLESError(const char* file, int line);
// Errors printed so far (tests).
int GLESErrorCount();
