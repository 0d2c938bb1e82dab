/*
 * Forwards the platform's context calls to function pointers held in one process-wide table and
 * answers with a fixed fallback where a pointer is null. SetGLESContextHooks replaces the whole
 * table, so a hook left null in the new one is uninstalled.
 */
#include "Runtime/GfxDevice/GLES/GLESContext.h"

namespace {
GLESContextHooks s_Hooks;
}

void SetGLESContextHooks(const GLESContextHooks& hooks) { s_Hooks = hooks; }
const GLESContextHooks& GetGLESContextHooks() { return s_Hooks; }

bool InitMainDisplayGLESContext(int renderingInterface) {
  return s_Hooks.initMainDisplayContext != nullptr && s_Hooks.initMainDisplayContext(renderingInterface);
}
bool MakeMainGLESContextCurrent() { return s_Hooks.makeMainContextCurrent != nullptr && s_Hooks.makeMainContextCurrent(); }
void ClearCurrentGLESContext() {
  if (s_Hooks.clearCurrentContext != nullptr) s_Hooks.clearCurrentContext();
}
void PresentContextGLES() {
  if (s_Hooks.presentContext != nullptr) s_Hooks.presentContext();
}
void* GetCurrentGLESContext() { return s_Hooks.getCurrentContext != nullptr ? s_Hooks.getCurrentContext() : nullptr; }
uint32_t GetDefaultFramebufferGLES() {
  return s_Hooks.getDefaultFramebuffer != nullptr ? s_Hooks.getDefaultFramebuffer() : 0;
}
bool GetDisplaySizeGLES(int* width, int* height) {
  // The pointers are checked before the hook runs, so a false return leaves both values untouched;
  // SetActiveContext counts on that to keep the back buffer's earlier size.
  if (s_Hooks.getDisplaySize == nullptr || width == nullptr || height == nullptr) return false;
  s_Hooks.getDisplaySize(width, height);
  return true;
}
bool IsGLESContextValid() { return true; }
bool HandleInvalidGLESContext(bool* contextWasReset) {
  if (contextWasReset != nullptr) *contextWasReset = false;
  return true;
}
