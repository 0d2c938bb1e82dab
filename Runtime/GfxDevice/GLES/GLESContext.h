#pragma once
// What the OpenGL ES back end needs of the platform's GL context kit: the main display's context, made
// current, cleared, presented, and the framebuffer the display draws into. The platform layer installs
// the hooks; with none installed the calls answer as a platform without a context would (false, null,
// framebuffer 0), except the validity query, which answers true as on every platform of this system.
#include <cstdint>

struct GLESContextHooks {
  // Makes sure the main display's context exists and is current (rendering interface 2 or 3, or 17 for
  // a desktop core context); true when there is one.
  bool (*initMainDisplayContext)(int renderingInterface) = nullptr;
  bool (*makeMainContextCurrent)() = nullptr;
  void (*clearCurrentContext)() = nullptr;
  void (*presentContext)() = nullptr;
  void* (*getCurrentContext)() = nullptr;
  // The framebuffer that stands for the display's back buffer in the current context.
  uint32_t (*getDefaultFramebuffer)() = nullptr;
  // The display's size in pixels: what the back buffer's surfaces describe.
  void (*getDisplaySize)(int* width, int* height) = nullptr;
};
void SetGLESContextHooks(const GLESContextHooks& hooks);
const GLESContextHooks& GetGLESContextHooks();

bool InitMainDisplayGLESContext(int renderingInterface);
bool MakeMainGLESContextCurrent();
void ClearCurrentGLESContext();
void PresentContextGLES();
void* GetCurrentGLESContext();
uint32_t GetDefaultFramebufferGLES();
// False (and nothing written) when the platform gives no size.
bool GetDisplaySizeGLES(int* width, int* height);
// The context is never lost on this system's platforms.
bool IsGLESContextValid();
// Reports that no reset is needed and succeeds.
bool HandleInvalidGLESContext(bool* contextWasReset);
