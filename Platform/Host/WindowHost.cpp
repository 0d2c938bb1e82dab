#include "Platform/Host/WindowHost.h"

#include "Platform/Kit/Touch.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdlib.h>

#include "Platform/Host/HostGLContext.h"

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
  // The mouse stands for a finger on a screen that has no focus: the press that focuses the window is
  // a touch like any other, not swallowed by the focus.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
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
  FindSecondaryDisplays();
  return true;
}

void WindowHost::FindSecondaryDisplays() {
  Display* x = static_cast<Display*>(NativeDisplay());
  const int displays = SDL_GetNumVideoDisplays();
  if (x == nullptr || displays < 2) return;
  // Several X screens each report their origin as 0,0: only the screen tells them apart.
  const bool screenPerDisplay = ScreenCount(x) == displays;
  for (int i = 1; i < displays; ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) continue;
    m_Secondary.push_back(std::make_unique<SecondaryWindowDisplay>(*this, screenPerDisplay ? i : DefaultScreen(x), bounds.x,
                                                                   bounds.y, bounds.w, bounds.h));
  }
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
  // Their windows live on the library's X connection and their surfaces on its EGL display.
  m_Secondary.clear();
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

bool ApplicationEventOfWindowEvent(uint8_t windowEvent, KitApplicationEvent* event) {
  switch (windowEvent) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: *event = KitApplicationEvent::kBecomeActive; return true;
    case SDL_WINDOWEVENT_FOCUS_LOST: *event = KitApplicationEvent::kResignActive; return true;
    case SDL_WINDOWEVENT_MINIMIZED: *event = KitApplicationEvent::kEnterBackground; return true;
    case SDL_WINDOWEVENT_RESTORED: *event = KitApplicationEvent::kEnterForeground; return true;
    default: return false;
  }
}

WindowEvents WindowHost::PollEvents() {
  WindowEvents events;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (event.type == SDL_QUIT) events.quit = true;
    if (event.type == SDL_APP_LOWMEMORY) events.application.push_back(KitApplicationEvent::kMemoryWarning);
    if (event.type == SDL_WINDOWEVENT) {
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) events.quit = true;
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) events.resized = true;
      KitApplicationEvent application;
      if (ApplicationEventOfWindowEvent(event.window.event, &application)) events.application.push_back(application);
    }
    // The windowing library's mouse events made from touches are left out: the fingers come on their own.
    if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID &&
        !m_MouseDown) {
      m_MouseDown = true;
      events.pointers.push_back({-1, kKitTouchPhaseBegan, static_cast<double>(event.button.x), static_cast<double>(event.button.y)});
    }
    if (event.type == SDL_MOUSEMOTION && m_MouseDown && event.motion.which != SDL_TOUCH_MOUSEID)
      events.pointers.push_back({-1, kKitTouchPhaseMoved, static_cast<double>(event.motion.x), static_cast<double>(event.motion.y)});
    if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID &&
        m_MouseDown) {
      m_MouseDown = false;
      events.pointers.push_back({-1, kKitTouchPhaseEnded, static_cast<double>(event.button.x), static_cast<double>(event.button.y)});
    }
    if (event.type == SDL_FINGERDOWN || event.type == SDL_FINGERMOTION || event.type == SDL_FINGERUP) {
      int width = 0, height = 0;
      GetPointSize(&width, &height);
      const int32_t phase = event.type == SDL_FINGERDOWN     ? kKitTouchPhaseBegan
                            : event.type == SDL_FINGERMOTION ? kKitTouchPhaseMoved
                                                             : kKitTouchPhaseEnded;
      // Finger numbers are the library's, never negative in practice; the mouse keeps -1 to itself.
      events.pointers.push_back({event.tfinger.fingerId < 0 ? 0 : static_cast<int64_t>(event.tfinger.fingerId), phase,
                                 event.tfinger.x * width, event.tfinger.y * height});
    }
  }
  return events;
}

void WindowHost::GetPointSize(int* width, int* height) const {
  *width = *height = 0;
  if (m_Window != nullptr) SDL_GetWindowSize(AsWindow(m_Window), width, height);
}

uint64_t WindowHost::NativeWindowId() const {
  if (m_Window == nullptr) return 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(AsWindow(m_Window), &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<uint64_t>(info.info.x11.window);
}

void* WindowHost::NativeDisplay() const {
  if (m_Window == nullptr) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(AsWindow(m_Window), &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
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

namespace {

// The EGL state current when a scope began comes back at its end: the windowing library keeps its own
// record of the current window and would skip a make-current it believes done.
class CurrentSurfaceScope {
 public:
  CurrentSurfaceScope()
      : m_Display(eglGetCurrentDisplay()),
        m_Draw(eglGetCurrentSurface(EGL_DRAW)),
        m_Read(eglGetCurrentSurface(EGL_READ)),
        m_Context(eglGetCurrentContext()) {}
  ~CurrentSurfaceScope() {
    if (m_Display != EGL_NO_DISPLAY) eglMakeCurrent(m_Display, m_Draw, m_Read, m_Context);
  }
  CurrentSurfaceScope(const CurrentSurfaceScope&) = delete;
  CurrentSurfaceScope& operator=(const CurrentSurfaceScope&) = delete;
  EGLDisplay display() const { return m_Display; }
  EGLContext context() const { return m_Context; }

 private:
  EGLDisplay m_Display;
  EGLSurface m_Draw;
  EGLSurface m_Read;
  EGLContext m_Context;
};

// The visual of the config on the given X screen: the config names one of the first screen, and a
// window on another screen takes that screen's visual of the same depth.
bool VisualForScreen(Display* x, EGLint visualId, int screen, XVisualInfo* out) {
  XVisualInfo wanted{};
  wanted.visualid = static_cast<VisualID>(visualId);
  int count = 0;
  XVisualInfo* infos = XGetVisualInfo(x, VisualIDMask, &wanted, &count);
  if (infos == nullptr) return false;
  const XVisualInfo named = infos[0];
  XFree(infos);
  if (named.screen == screen) {
    *out = named;
    return true;
  }
  return XMatchVisualInfo(x, screen, named.depth, TrueColor, out) != 0;
}

}  // namespace

bool SecondaryWindowDisplay::OpenWindow() {
  Display* x = static_cast<Display*>(m_Host.NativeDisplay());
  const EGLDisplay egl = eglGetCurrentDisplay();
  const EGLContext context = eglGetCurrentContext();
  if (x == nullptr || egl == EGL_NO_DISPLAY || context == EGL_NO_CONTEXT || m_XScreen >= ScreenCount(x)) return false;
  EGLint configId = 0;
  eglQueryContext(egl, context, EGL_CONFIG_ID, &configId);
  const EGLint attributes[] = {EGL_CONFIG_ID, configId, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint found = 0;
  EGLint visualId = 0;
  if (eglChooseConfig(egl, attributes, &config, 1, &found) != EGL_TRUE || found != 1 ||
      eglGetConfigAttrib(egl, config, EGL_NATIVE_VISUAL_ID, &visualId) != EGL_TRUE)
    return false;
  XVisualInfo visual;
  if (!VisualForScreen(x, visualId, m_XScreen, &visual)) return false;
  const Window root = RootWindow(x, m_XScreen);
  XSetWindowAttributes window{};
  window.colormap = XCreateColormap(x, root, visual.visual, AllocNone);
  window.border_pixel = 0;
  // Borderless: no window manager frames or moves it.
  window.override_redirect = True;
  const Window id = XCreateWindow(x, root, m_X, m_Y, static_cast<unsigned>(m_Width), static_cast<unsigned>(m_Height), 0,
                                  visual.depth, InputOutput, visual.visual,
                                  CWColormap | CWBorderPixel | CWOverrideRedirect, &window);
  m_Colormap = window.colormap;
  m_Window = id;
  XMapRaised(x, id);
  XSync(x, False);
  m_EGLDisplay = egl;
  m_Surface = eglCreateWindowSurface(egl, config, static_cast<EGLNativeWindowType>(id), nullptr);
  if (m_Surface == EGL_NO_SURFACE) {
    m_Surface = nullptr;
    Close();
    return false;
  }
  CurrentSurfaceScope scope;
  if (eglMakeCurrent(egl, m_Surface, m_Surface, context) == EGL_TRUE) eglSwapInterval(egl, 0);
  return true;
}

void SecondaryWindowDisplay::Close() {
  Display* x = static_cast<Display*>(m_Host.NativeDisplay());
  if (m_Surface != nullptr) {
    eglDestroySurface(static_cast<EGLDisplay>(m_EGLDisplay), static_cast<EGLSurface>(m_Surface));
    m_Surface = nullptr;
  }
  if (x != nullptr && m_Window != 0) XDestroyWindow(x, static_cast<Window>(m_Window));
  if (x != nullptr && m_Colormap != 0) XFreeColormap(x, static_cast<Colormap>(m_Colormap));
  if (x != nullptr) XSync(x, False);
  m_Window = 0;
  m_Colormap = 0;
}

bool SecondaryWindowDisplay::MakeCurrent() { return m_Host.MakeCurrent(); }

bool SecondaryWindowDisplay::AttachLayer(int width, int height, uint32_t* framebuffer, uint32_t* colorRenderbuffer) {
  *framebuffer = *colorRenderbuffer = 0;
  if (!m_Host.MakeCurrent()) return false;
  if (m_Window == 0 && !OpenWindow()) return false;
  if (!CreateLayerRenderbuffer(width, height, framebuffer, colorRenderbuffer)) return false;
  m_Framebuffer = *framebuffer;
  m_LayerWidth = width;
  m_LayerHeight = height;
  return true;
}

void SecondaryWindowDisplay::DetachLayer(uint32_t framebuffer, uint32_t colorRenderbuffer) {
  if (!m_Host.MakeCurrent()) return;
  DeleteLayerRenderbuffer(framebuffer, colorRenderbuffer);
  if (framebuffer == m_Framebuffer) m_Framebuffer = 0;
}

void SecondaryWindowDisplay::PresentLayer() {
  if (m_Surface == nullptr || m_Framebuffer == 0) return;
  CurrentSurfaceScope scope;
  if (scope.context() == EGL_NO_CONTEXT ||
      eglMakeCurrent(scope.display(), static_cast<EGLSurface>(m_Surface), static_cast<EGLSurface>(m_Surface),
                     scope.context()) != EGL_TRUE)
    return;
  // The bindings the engine's device caches are put back; the scissor would clip the copy.
  GLint read = 0, draw = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, m_LayerWidth, m_LayerHeight, 0, 0, m_LayerWidth, m_LayerHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
  if (scissor == GL_TRUE) glEnable(GL_SCISSOR_TEST);
  eglSwapBuffers(scope.display(), static_cast<EGLSurface>(m_Surface));
}
