/*
 * Gathers resolution requests until ApplyPendingResolution hands them to the platform's
 * SetResolutionImmediate, keeps the set of enabled orientations and owns the global manager. In
 * the four requested fields -1 means "not asked for" and is replaced by the current value.
 */
#include "Runtime/Settings/ScreenManager.h"

#include <cassert>

#include "Runtime/Settings/PlayerSettings.h"

ScreenManager* gScreenManager = nullptr;

namespace {
ScreenManager::RotationHook gRotationHook = nullptr;
}  // namespace

// Overwrites a request that has not been applied yet; the two are not merged.
void ScreenManager::RequestResolution(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate) {
  m_RequestedWidth = width;
  m_RequestedHeight = height;
  m_RequestedFullScreen = fullScreen;
  m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::SetResolutionImmediate(int32_t, int32_t, bool, int32_t) { return false; }

bool ScreenManager::ApplyPendingResolution() {
  if (m_RequestedWidth == -1 && m_RequestedHeight == -1 && m_RequestedFullScreen == -1 && m_RequestedRefreshRate == -1)
    return false;
  // On a 1920x1080 screen, a request for width 1280 with -1 elsewhere applies 1280x1080.
  const int32_t width = m_RequestedWidth == -1 ? GetWidth() : m_RequestedWidth;
  const int32_t height = m_RequestedHeight == -1 ? GetHeight() : m_RequestedHeight;
  const bool fullScreen = m_RequestedFullScreen == -1 ? IsFullScreen() : m_RequestedFullScreen == 1;
  const int32_t refreshRate = m_RequestedRefreshRate == -1 ? GetCurrentResolution().refreshRate : m_RequestedRefreshRate;
  SetResolutionImmediate(width, height, fullScreen, refreshRate);
  // Cleared whatever the call returned, so a request is tried once.
  m_RequestedWidth = m_RequestedHeight = m_RequestedFullScreen = m_RequestedRefreshRate = -1;
  return true;
}

void ScreenManager::RequestCurrentResolution() {
  // Values still pending win over the current ones, so a resolution asked for earlier in the frame
  // is not lost.
  const int32_t width = m_RequestedWidth == -1 ? GetWidth() : m_RequestedWidth;
  const int32_t height = m_RequestedHeight == -1 ? GetHeight() : m_RequestedHeight;
  const bool fullScreen = m_RequestedFullScreen == -1 ? IsFullScreen() : m_RequestedFullScreen == 1;
  const int32_t refreshRate = m_RequestedRefreshRate == -1 ? GetCurrentResolution().refreshRate : m_RequestedRefreshRate;
  RequestResolution(width, height, fullScreen ? 1 : 0, refreshRate);
}

void ScreenManager::SetCursorInsideWindow(bool inside) {
  m_CursorInsideWindow = inside;
  SetShowCursor(GetShowCursor() && GetCursorLockMode() != 1);
}

void ScreenManager::SetIsOrientationEnabled(uint32_t bits, bool enabled) {
  if (enabled)
    m_EnabledOrientations |= bits;
  else
    m_EnabledOrientations &= ~bits;
  if (gRotationHook != nullptr) gRotationHook();
}

void ScreenManager::SetAllowCursorLock(bool allow) {
  m_AllowCursorLock = allow;
  // Also releases a lock already in force.
  if (!allow) SetCursorLockMode(0);
}

void ScreenManager::EnableOrientationsFromPlayerSettings() {
  const PlayerSettings* settings = GetPlayerSettingsPtr();
  auto allowed = [settings](int index) { return settings != nullptr && settings->GetAutoRotationAllowed(index); };
  // The bit is 1 shifted by the orientation less one. Index 2 is landscape right, orientation 4,
  // hence bit 8; index 3 is landscape left, orientation 3, hence bit 4. Without player settings
  // all four are disabled.
  SetIsOrientationEnabled(1, allowed(0));
  SetIsOrientationEnabled(2, allowed(1));
  SetIsOrientationEnabled(8, allowed(2));
  SetIsOrientationEnabled(4, allowed(3));
}

void ScreenManager::ApplyDefaultOrientation(int32_t index) {
  constexpr int32_t kOrientationOfIndex[] = {kPortrait, kPortraitUpsideDown, kLandscapeRight, kLandscapeLeft};
  // Any other index leaves the earlier request as it was.
  if (index >= 0 && index < 4) RequestOrientation(kOrientationOfIndex[index]);
}

void ScreenManager::SetRotationHook(RotationHook hook) { gRotationHook = hook; }

ScreenManager& GetScreenManager() {
  assert(gScreenManager != nullptr);
  return *gScreenManager;
}

void SetScreenManager(ScreenManager* manager) {
  // The old manager is destroyed before the new one is stored, so the argument must be a different
  // object, and pointers to the old one end here.
  delete gScreenManager;
  gScreenManager = manager;
}
