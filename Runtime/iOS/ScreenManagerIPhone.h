#pragma once
// The engine's screen manager on the phone: the size, orientation and sleep timeout come from what the
// platform layer pushes in, and a script's resolution and orientation requests become values the view
// controllers apply. The orientation reported with a surface is corrected to agree with its aspect, and a
// requested resolution is turned to the orientation's. Orientations are the interface's (1 portrait,
// 2 upside down, 3 and 4 landscape; 0 none reported); a request may also be 5, auto-rotation.
//
// Main thread only.
#include "Runtime/Settings/ScreenManager.h"

class ScreenManagerIPhone : public ScreenManager {
 public:
  // The screen's density answers GetDPI (0 without one).
  explicit ScreenManagerIPhone(float (*dpi)() = nullptr) : m_DPI(dpi) {}

  void RequestResolution(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate) override;
  bool IsFullScreen() const override { return true; }
  Resolution GetCurrentResolution() const override { return {m_CurrentWidth, m_CurrentHeight, 60}; }
  // 15 while the system's idle timer runs, else -1 (never sleeps).
  int32_t GetSleepTimeout() const override;
  // -1 keeps the screen awake; any other value gives the idle timer back.
  void SetSleepTimeout(int32_t timeout) override;
  int32_t GetWidth() const override { return m_CurrentWidth; }
  int32_t GetHeight() const override { return m_CurrentHeight; }
  float GetDPI() const override { return m_DPI != nullptr ? m_DPI() : 0.0f; }
  void RequestOrientation(int32_t orientation) override;
  int32_t GetScreenOrientation() const override { return m_CurrentOrientation; }
  // The view controllers apply the orientation: this only prints that it must not be called.
  void SetScreenOrientation(int32_t orientation) override;

  // The engine view's surface in pixels with the view's orientation; the orientation corrected to the
  // surface's aspect (0 for 0, which changes nothing).
  int32_t UpdateIOSScreenSize(int32_t width, int32_t height, int32_t orientation);
  // The back buffer's size.
  void SetIOSScreenSize(int32_t width, int32_t height);
  int32_t RequestedWidth() const { return m_RequestedWidth; }
  int32_t RequestedHeight() const { return m_RequestedHeight; }

 private:
  void CheckRequestedResolutionOrientation(int32_t orientation);

  float (*m_DPI)();
  int32_t m_SurfaceWidth = 0;
  int32_t m_SurfaceHeight = 0;
  int32_t m_CurrentWidth = 0;
  int32_t m_CurrentHeight = 0;
  int32_t m_RequestedWidth = 0;
  int32_t m_RequestedHeight = 0;
  int32_t m_CurrentOrientation = 0;
};
