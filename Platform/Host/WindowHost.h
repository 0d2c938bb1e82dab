#pragma once
// The window host: one SDL2 window on the X display, its OpenGL ES context made through EGL, the window's
// own framebuffer as the buffer that is shown, the swap interval as the display link's frame interval,
// and the window's events (a close is a quit request, a size change a new layout, focus and minimising
// the application's activation and background); and every further video
// display the windowing library reports, each waiting for its window until the engine activates it. It
// stands in for the platform's windows, views, layers and display link; it knows nothing of the engine.
//
// Main thread only, like the windowing library it stands on.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Host/HostDisplay.h"
#include "Platform/Kit/Application.h"

struct WindowHostConfig {
  int width = 1136;
  int height = 640;
  // The window's framebuffer gets a 24-bit depth and 8-bit stencil buffer unless the settings turn them off.
  bool depthAndStencil = true;
  const char* title = "orvex";
};

// The left mouse button held (as one finger, -1) or a finger of a touch screen (its number from the
// windowing library) going down, moving while down, or lifting; at (x, y) points of the window from its
// top-left. Phases are the kit's touch phases.
struct WindowPointer {
  int64_t finger = -1;
  int32_t phase = 0;
  double x = 0.0;
  double y = 0.0;
};

struct WindowEvents {
  bool quit = false;     // the window was closed (or the session asked to end)
  bool resized = false;  // the window's size changed
  // What the window's focus, minimising and the system's memory pressure mean to the application, in
  // the order they came.
  std::vector<KitApplicationEvent> application;
  // The pointers' events, in the order they came.
  std::vector<WindowPointer> pointers;
};

// The application event of a window event of the window system (its SDL window-event code): focus
// gained and lost are activation and resignation, minimising and restoring are background and
// foreground; false for the rest.
bool ApplicationEventOfWindowEvent(uint8_t windowEvent, KitApplicationEvent* event);

class WindowHost;

// A further screen of the X display. It is there from the moment the window host opens, but its window
// (borderless, covering the screen) and that window's EGL surface on the host's one context are made
// only when the shown buffer first gets its storage, that is when the engine activates the display.
// The engine draws into a renderbuffer of ours at the screen's size, never multisampled: a window's own
// framebuffer is name 0 on every surface of the shared context, so it could not tell the screens apart.
// Showing copies that buffer into the window and swaps it, the main window's surface current again after.
class SecondaryWindowDisplay : public HostDisplay {
 public:
  // The screen at (x, y) of the X screen's root, of that size.
  SecondaryWindowDisplay(WindowHost& host, int xScreen, int x, int y, int width, int height)
      : m_Host(host), m_XScreen(xScreen), m_X(x), m_Y(y), m_Width(width), m_Height(height) {}
  ~SecondaryWindowDisplay() override { Close(); }
  SecondaryWindowDisplay(const SecondaryWindowDisplay&) = delete;
  SecondaryWindowDisplay& operator=(const SecondaryWindowDisplay&) = delete;

  bool HasWindow() const { return m_Window != 0; }
  uint64_t NativeWindowId() const { return m_Window; }
  int XScreen() const { return m_XScreen; }
  // The window and its surface go (the host's context stays).
  void Close();

  void GetPixelSize(int* width, int* height) const override {
    *width = m_Width;
    *height = m_Height;
  }
  bool MakeCurrent() override;
  bool AttachLayer(int width, int height, uint32_t* framebuffer, uint32_t* colorRenderbuffer) override;
  void DetachLayer(uint32_t framebuffer, uint32_t colorRenderbuffer) override;
  bool LayerHasDepth() const override { return false; }
  void PresentLayer() override;
  // The main window's swap paces the frame; this one never waits for a refresh.
  void SetSwapInterval(int) override {}

 private:
  bool OpenWindow();

  WindowHost& m_Host;
  int m_XScreen;
  int m_X, m_Y, m_Width, m_Height;
  uint64_t m_Window = 0;
  uint64_t m_Colormap = 0;
  void* m_EGLDisplay = nullptr;
  void* m_Surface = nullptr;
  // The buffer the engine drew, copied into the window at present.
  uint32_t m_Framebuffer = 0;
  int m_LayerWidth = 0, m_LayerHeight = 0;
};

class WindowHost : public HostDisplay {
 public:
  WindowHost() = default;
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Whether a window can be opened at all: the windowing library finds a display. Cheap enough to ask
  // once at start-up; leaves the library as it found it.
  static bool DisplayAvailable();

  // Opens the window (not yet showing anything). False, with Error() saying why, when refused.
  bool Open(const WindowHostConfig& config);
  // An OpenGL ES context of the major version (2 or 3) for the window, made current; false when the
  // driver has none of that version (the window stays open for the next try).
  bool CreateContext(int glesMajor);
  bool HasContext() const { return m_Context != nullptr; }
  void Close();
  const std::string& Error() const { return m_Error; }

  // Takes the events waiting since the last call.
  WindowEvents PollEvents();
  // The X window's identifier, for tools that capture it; 0 without a window.
  uint64_t NativeWindowId() const;
  void* NativeContext() const { return m_Context; }
  // The X connection the windowing library opened (a Display*); null without a window.
  void* NativeDisplay() const;
  // The video displays after the first, in the windowing library's order, from Open on. When the X
  // display has as many X screens as the library has displays, display i is X screen i; otherwise they
  // are regions of the one X screen at the bounds the library reports.
  const std::vector<std::unique_ptr<SecondaryWindowDisplay>>& SecondaryDisplays() const { return m_Secondary; }

  void GetPixelSize(int* width, int* height) const override;
  // The window's size in points (the pointers' coordinates); 0 x 0 without a window.
  void GetPointSize(int* width, int* height) const;
  bool MakeCurrent() override;
  bool AttachLayer(int width, int height, uint32_t* framebuffer, uint32_t* colorRenderbuffer) override;
  void DetachLayer(uint32_t framebuffer, uint32_t colorRenderbuffer) override;
  bool LayerHasDepth() const override { return m_DepthAndStencil; }
  void PresentLayer() override;
  void SetSwapInterval(int interval) override;

 private:
  void FindSecondaryDisplays();

  void* m_Window = nullptr;
  void* m_Context = nullptr;
  bool m_DepthAndStencil = true;
  bool m_VideoStarted = false;
  bool m_MouseDown = false;
  std::vector<std::unique_ptr<SecondaryWindowDisplay>> m_Secondary;
  std::string m_Error;
};
