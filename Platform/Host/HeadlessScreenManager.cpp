/*
 * Forwards size and resolution to the referenced host, which must outlive this object.
 */
#include "Platform/Host/HeadlessScreenManager.h"

#include "Platform/Host/HeadlessHost.h"

int32_t HeadlessScreenManager::GetWidth() const { return m_Host.GetScreenWidth(); }
int32_t HeadlessScreenManager::GetHeight() const { return m_Host.GetScreenHeight(); }
float HeadlessScreenManager::GetDPI() const { return m_Host.GetScreenDPI(); }

// A non-positive side leaves the size alone, while the full-screen flag is stored either way.
bool HeadlessScreenManager::SetResolutionImmediate(int32_t width, int32_t height, bool fullScreen, int32_t) {
  if (width > 0 && height > 0) m_Host.SetScreenSize(width, height);
  m_FullScreen = fullScreen;
  return true;
}
