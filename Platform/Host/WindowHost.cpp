#include "Platform/Host/WindowHost.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <stdlib.h>

namespace {

SDL_Window* AsWindow(void* window) { return static_cast<SDL_Window*>(window); }

// The library's video subsystem is reference counted; every start is matched by one quit.
bool StartVideo(std::string* error) {
  // The window lives on the X display; the library's other drivers (off-screen, a Wayland compositor)
  // would open a window nobody sees. An SDL_VIDEODRIVER in the environment still wins.
  const char* display = getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    if (error != nullptr) *error = "no X display (DISPLAY is not set)";
    return false;
  }
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_DEFAULT);
  // The context is made through EGL on X11 too, as on the device; Mesa's software rasteriser whatever
  // GPU the machine has, unless the caller chose already.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error != nullptr) *error = SDL_GetError();
    return false;
  }
  return true;
}

// The window host is the library's only user in the process: ending video ends the library, and with it
// the message-bus connections it opened for input methods.
void StopVideo() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

}  // namespace

WindowHost::~WindowHost() { Close(); }

bool WindowHost::DisplayAvailable() {
  if (!StartVideo(nullptr)) return false;
  StopVideo();
  return true;
}

bool WindowHost::Open(const WindowHostConfig& config) {
  Close();
  m_Error.clear();
  if (!StartVideo(&m_Error)) return false;
  m_VideoStarted = true;
  m_DepthAndStencil = config.depthAndStencil;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, config.depthAndStencil ? 24 : 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, config.depthAndStencil ? 8 : 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_Window* window = SDL_CreateWindow(config.title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, config.width,
                                        config.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (window == nullptr) {
    m_Error = SDL_GetError();
    Close();
    return false;
  }
  m_Window = window;
  return true;
}

bool WindowHost::CreateContext(int glesMajor) {
  if (m_Window == nullptr) return false;
  if (m_Context != nullptr) {
    SDL_GL_MakeCurrent(AsWindow(m_Window), nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_Context));
    m_Context = nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, glesMajor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GLContext context = SDL_GL_CreateContext(AsWindow(m_Window));
  if (context == nullptr) {
    m_Error = SDL_GetError();
    return false;
  }
  m_Context = context;
  return MakeCurrent();
}

void WindowHost::Close() {
  if (m_Context != nullptr) {
    SDL_GL_MakeCurrent(AsWindow(m_Window), nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_Context));
    m_Context = nullptr;
  }
  if (m_Window != nullptr) {
    SDL_DestroyWindow(AsWindow(m_Window));
    m_Window = nullptr;
  }
  if (m_VideoStarted) {
    StopVideo();
    m_VideoStarted = false;
  }
}

WindowEvents WindowHost::PollEvents() {
  WindowEvents events;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (event.type == SDL_QUIT) events.quit = true;
    if (event.type == SDL_WINDOWEVENT) {
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) events.quit = true;
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) events.resized = true;
    }
  }
  return events;
}

uint64_t WindowHost::NativeWindowId() const {
  if (m_Window == nullptr) return 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(AsWindow(m_Window), &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<uint64_t>(info.info.x11.window);
}

void WindowHost::GetPixelSize(int* width, int* height) const {
  *width = *height = 0;
  if (m_Window != nullptr) SDL_GL_GetDrawableSize(AsWindow(m_Window), width, height);
}

bool WindowHost::MakeCurrent() {
  return m_Context != nullptr && SDL_GL_MakeCurrent(AsWindow(m_Window), static_cast<SDL_GLContext>(m_Context)) == 0;
}

bool WindowHost::AttachLayer(int, int, uint32_t* framebuffer, uint32_t* colorRenderbuffer) {
  // The window's drawable is its own framebuffer, sized by the window: nothing to allocate.
  *framebuffer = 0;
  *colorRenderbuffer = 0;
  return m_Window != nullptr;
}

void WindowHost::DetachLayer(uint32_t, uint32_t) {}

void WindowHost::PresentLayer() {
  if (m_Window != nullptr) SDL_GL_SwapWindow(AsWindow(m_Window));
}

void WindowHost::SetSwapInterval(int interval) {
  // A driver without a swap interval (Xvfb's software path may have none) just shows every frame.
  if (m_Context != nullptr) SDL_GL_SetSwapInterval(interval);
}
