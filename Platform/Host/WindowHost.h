#pragma once
// The window host: one SDL2 window on the X display, its OpenGL ES context made through EGL, the window's
// own framebuffer as the buffer that is shown, the swap interval as the display link's frame interval,
// and the window's events (a close is a quit request, a size change a new layout). It stands in for the
// platform's window, view, layer and display link; it knows nothing of the engine.
//
// Main thread only, like the windowing library it stands on.
#include <cstdint>
#include <string>

#include "Platform/Host/HostDisplay.h"

struct WindowHostConfig {
  int width = 1136;
  int height = 640;
  // The window's framebuffer gets a 24-bit depth and 8-bit stencil buffer unless the settings turn them off.
  bool depthAndStencil = true;
  const char* title = "orvex";
};

struct WindowEvents {
  bool quit = false;     // the window was closed (or the session asked to end)
  bool resized = false;  // the window's size changed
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

  void GetPixelSize(int* width, int* height) const override;
  bool MakeCurrent() override;
  bool AttachLayer(int width, int height, uint32_t* framebuffer, uint32_t* colorRenderbuffer) override;
  void DetachLayer(uint32_t framebuffer, uint32_t colorRenderbuffer) override;
  bool LayerHasDepth() const override { return m_DepthAndStencil; }
  void PresentLayer() override;
  void SetSwapInterval(int interval) override;

 private:
  void* m_Window = nullptr;
  void* m_Context = nullptr;
  bool m_DepthAndStencil = true;
  bool m_VideoStarted = false;
  std::string m_Error;
};
