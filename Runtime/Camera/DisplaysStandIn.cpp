/*
 * Answers each query for the single display 0, reading its size from the screen manager at call
 * time and leaving out untouched on failure.
 */
#include "Runtime/Camera/DisplaysStandIn.h"

#include "Runtime/Player/ScreenManager.h"

int32_t GetDisplayCount() { return 1; }

bool GetDisplayInfo(int32_t display, DisplayInfo& out) {
  if (display != 0) return false;
  const ScreenManager* screen = GetScreenManagerPtr();
  out.renderingWidth = screen != nullptr ? screen->GetWidth() : 0;
  out.renderingHeight = screen != nullptr ? screen->GetHeight() : 0;
  return true;
}

bool IsDisplayActive(int32_t display) { return display == 0; }
