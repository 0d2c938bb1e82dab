#pragma once
// The host's stand-in for the platform's GL context kit: an EGL context on Mesa's surfaceless platform
// (no display, no window; llvmpipe when LIBGL_ALWAYS_SOFTWARE=1), OpenGL ES 2, OpenGL ES 3 or desktop
// core, with a framebuffer of our own (RGBA8 colour, 24-bit depth with 8-bit stencil) standing for the
// display's back buffer. Main thread only, like the device that draws into it.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Host/HostDisplay.h"

enum class HostGLApi : uint8_t {
  kES2,
  kES3,
  kDesktopCore,
};

class HostGLContext {
 public:
  HostGLContext() = default;
  ~HostGLContext();
  HostGLContext(const HostGLContext&) = delete;
  HostGLContext& operator=(const HostGLContext&) = delete;

  // Creates the context and makes it current, with the display framebuffer when width and height are
  // above 0. False, with Error() saying what failed, when EGL or the driver refused.
  bool Create(HostGLApi api, int width, int height);
  void Destroy();
  bool IsCreated() const { return m_Context != nullptr; }
  const std::string& Error() const { return m_Error; }

  bool MakeCurrent();
  void ClearCurrent();
  void* NativeContext() const { return m_Context; }
  // The framebuffer that stands for the display (0 without one).
  uint32_t DisplayFramebuffer() const { return m_Framebuffer; }
  int Width() const { return m_Width; }
  int Height() const { return m_Height; }
  // The display framebuffer's pixels, RGBA8 rows bottom-up as GL reads them; false without one.
  bool ReadDisplayPixels(std::vector<uint8_t>* rgba);
  // Frames presented so far.
  int64_t PresentCount() const { return m_Presents; }
  void Present();

 private:
  void* m_Display = nullptr;
  void* m_Context = nullptr;
  uint32_t m_Framebuffer = 0;
  uint32_t m_ColorBuffer = 0;
  uint32_t m_DepthBuffer = 0;
  int m_Width = 0;
  int m_Height = 0;
  int64_t m_Presents = 0;
  std::string m_Error;
};

// The main display's context of the process: created by the context hooks below on first need.
HostGLContext& GetHostGLContext();

// A shown buffer of our own on the current context: an RGBA8 colour renderbuffer on a framebuffer of its
// own, no depth. The bindings are left as they were. False for an empty size or when GL refused.
bool CreateLayerRenderbuffer(int width, int height, uint32_t* framebuffer, uint32_t* colorRenderbuffer);
void DeleteLayerRenderbuffer(uint32_t framebuffer, uint32_t colorRenderbuffer);

// The headless host's screen: a display of a fixed pixel size over the process's context, whose shown
// buffer is a renderbuffer of our own (RGBA8, no depth: the display surface adds its own). Nothing shows
// it; a read-back reads it.
class HeadlessDisplay : public HostDisplay {
 public:
  HeadlessDisplay(HostGLContext& context, int width, int height) : m_Context(context), m_Width(width), m_Height(height) {}

  void SetPixelSize(int width, int height) {
    m_Width = width;
    m_Height = height;
  }
  void GetPixelSize(int* width, int* height) const override {
    *width = m_Width;
    *height = m_Height;
  }
  bool MakeCurrent() override { return m_Context.MakeCurrent(); }
  bool AttachLayer(int width, int height, uint32_t* framebuffer, uint32_t* colorRenderbuffer) override;
  void DetachLayer(uint32_t framebuffer, uint32_t colorRenderbuffer) override;
  bool LayerHasDepth() const override { return false; }
  void PresentLayer() override;
  void SetSwapInterval(int) override {}
  int64_t PresentCount() const { return m_Presents; }

 private:
  HostGLContext& m_Context;
  int m_Width;
  int m_Height;
  int64_t m_Presents = 0;
};

// Installs the OpenGL ES back end's context hooks over the host's context. The rendering interface the
// device asks for picks the API (2 ES 2, 3 ES 3); desktopCore asks for a desktop core context whatever
// the device asks. The display framebuffer has the given size.
void InstallHostGLESContextHooks(int width, int height, bool desktopCore);
