#pragma once
// The engine's one view of the output screen: its size, the resolution asked for by scripts or settings,
// the interface orientation and which orientations may be used, the sleep timeout and the cursor state.
// The platform supplies the concrete class, which answers the size from its display. Main thread only.
#include <vector>

#include <cstdint>

enum ScreenOrientation : int32_t {
  kPortrait = 1,
  kPortraitUpsideDown = 2,
  kLandscapeLeft = 3,
  kLandscapeRight = 4,
  kAutoRotation = 5,  // a request only, never a current orientation
};

struct Resolution {
  int32_t width = 0;
  int32_t height = 0;
  int32_t refreshRate = 0;
};

class ScreenManager {
 public:
  virtual ~ScreenManager() = default;

  virtual void RequestResolution(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate);
  // Applies what was requested since the last call; false when nothing was.
  virtual bool ApplyPendingResolution();
  virtual bool SetResolutionImmediate(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate);
  virtual void SetCurrentDisplay(int32_t /*display*/) {}
  virtual std::vector<Resolution> GetResolutions() const { return {}; }
  virtual Resolution GetDefaultResolution() const { return GetCurrentResolution(); }
  virtual Resolution GetCurrentResolution() const { return {GetWidth(), GetHeight(), 0}; }
  virtual bool GetShowCursor() const { return true; }
  virtual void SetShowCursor(bool /*show*/) {}
  // 1 means locked.
  virtual int32_t GetCursorLockMode() const { return 0; }
  virtual void SetCursorLockMode(int32_t /*mode*/) {}
  virtual int32_t GetSleepTimeout() const { return -1; }
  virtual void SetSleepTimeout(int32_t /*timeout*/) {}
  virtual bool GetCursorInsideWindow() const { return m_CursorInsideWindow; }
  virtual void SetCursorInsideWindow(bool inside);
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;
  // Requests what is current, so that the next apply re-creates the surface.
  virtual void RequestCurrentResolution();
  virtual float GetDPI() const { return 0.0f; }
  virtual bool IsFullScreen() const { return m_FullScreen; }
  virtual bool IsStereoscopic3D() const { return false; }
  virtual void RequestOrientation(int32_t orientation) { m_RequestedOrientation = orientation; }
  virtual int32_t GetScreenOrientation() const { return m_ScreenOrientation; }
  virtual void SetScreenOrientation(int32_t orientation) { m_ScreenOrientation = orientation; }
  virtual void SetIsOrientationEnabled(uint32_t bits, bool enabled);

  void SetAllowCursorLock(bool allow);
  bool GetAllowCursorLock() const { return m_AllowCursorLock; }
  uint32_t GetEnabledOrientations() const { return m_EnabledOrientations; }
  bool IsOrientationEnabled(int32_t orientation) const {
    return orientation >= 1 && orientation <= 4 && (m_EnabledOrientations & (1u << (orientation - 1))) != 0;
  }
  int32_t GetRequestedOrientation() const { return m_RequestedOrientation; }

  // From the player settings' four auto-rotation flags.
  void EnableOrientationsFromPlayerSettings();
  // A player-settings default-orientation index: 0 portrait, 1 upside down, 2 landscape right, 3 left.
  void ApplyDefaultOrientation(int32_t index);

  // Asked after every change of the enabled orientations to re-evaluate the interface orientation.
  using RotationHook = void (*)();
  static void SetRotationHook(RotationHook hook);

 protected:
  int32_t m_RequestedWidth = -1;
  int32_t m_RequestedHeight = -1;
  int32_t m_RequestedFullScreen = -1;
  int32_t m_RequestedRefreshRate = -1;
  bool m_AllowCursorLock = true;
  bool m_CursorInsideWindow = false;
  bool m_FullScreen = false;
  uint32_t m_EnabledOrientations = 0;
  int32_t m_ScreenOrientation = kPortrait;
  int32_t m_RequestedOrientation = 0;
};

// Null outside engine initialisation and clean-up.
ScreenManager& GetScreenManager();
extern ScreenManager* gScreenManager;
inline ScreenManager* GetScreenManagerPtr() { return gScreenManager; }
// Takes ownership; null releases the current one.
void SetScreenManager(ScreenManager* manager);
