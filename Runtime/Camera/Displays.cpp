/*
 * Answers display queries from the installed hooks, or with a single display 0 sized by the screen
 * manager; count and info fall back separately, and the active test consults no hook at all.
 */
#include "Runtime/Camera/Displays.h"

#include "Runtime/Settings/ScreenManager.h"

namespace {

DisplayHooks gHooks{};

}  // namespace

void SetDisplayHooks(const DisplayHooks& hooks) { gHooks = hooks; }

int32_t GetDisplayCount() { return gHooks.count != nullptr ? gHooks.count() : 1; }

bool GetDisplayInfo(int32_t display, DisplayInfo& out) {
  if (gHooks.info != nullptr) return gHooks.info(display, out);
  if (display != 0) return false;
  const ScreenManager* screen = GetScreenManagerPtr();
  out.renderingWidth = screen != nullptr ? screen->GetWidth() : 0;
  out.renderingHeight = screen != nullptr ? screen->GetHeight() : 0;
  return true;
}

bool IsDisplayActive(int32_t display) { return display == 0; }
