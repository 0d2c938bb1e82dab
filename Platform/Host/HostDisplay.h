#pragma once
// What a display connection needs of its screen, the host's stand-in for the screen, its window, the
// view's layer and the layer's drawable: the size of what is shown, the context the display draws with,
// storage for the buffer that is shown, and showing it.
//
// Two hosts fill it: the window host (an SDL2 window whose own framebuffer is the shown buffer, with its
// GL ES context through EGL; on a further screen a renderbuffer of ours copied into that screen's window)
// and the headless host (a renderbuffer of our own on the surfaceless EGL
// context, which nothing shows but a read-back can read).
#include <cstdint>

class HostDisplay {
 public:
  virtual ~HostDisplay() = default;

  // The shown buffer's size in pixels (the layer's bounds times the screen's scale).
  virtual void GetPixelSize(int* width, int* height) const = 0;
  // The display's GL context becomes current; false without one.
  virtual bool MakeCurrent() = 0;
  // Gives the shown buffer its storage at the size: the framebuffer that shows it and its colour
  // renderbuffer (a window's own framebuffer is 0, with no renderbuffer of ours). False when refused.
  virtual bool AttachLayer(int width, int height, uint32_t* framebuffer, uint32_t* colorRenderbuffer) = 0;
  // Takes the storage away again (names from AttachLayer; nothing for a window's own framebuffer).
  virtual void DetachLayer(uint32_t framebuffer, uint32_t colorRenderbuffer) = 0;
  // Whether the shown framebuffer carries its own depth and stencil: a window's framebuffer is made
  // with them (no renderbuffer can be attached to it), a renderbuffer layer has none.
  virtual bool LayerHasDepth() const = 0;
  // Shows what the shown buffer holds (a window swaps; the headless layer keeps it for read-back).
  virtual void PresentLayer() = 0;
  // How many refreshes each shown frame waits: 1 every refresh, 2 every other.
  virtual void SetSwapInterval(int interval) = 0;
};
