/*
 * Runs OpenGL on EGL without a window and offers it to the engine's GL ES back end as a table of
 * plain functions. InstallHostGLESContextHooks only records the wanted size and API; the context
 * is made later, when the back end calls the initialising hook, and the other hooks then work on
 * that one process-wide context. Frames are drawn into framebuffers made here and stay there for
 * read-back. GL names belong to the context that made them, so creating, reading and deleting them
 * depends on that context being current.
 */
#include "Platform/Host/HostGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <stdlib.h>

#include "Runtime/GfxDevice/GLES/GLESContext.h"

namespace {

struct HostHooksConfig {
  int width = 0;
  int height = 0;
  bool desktopCore = false;
};
// Shared by the hooks, which are plain function pointers and carry no object of their own.
HostHooksConfig s_Config;

bool HookInitMainDisplayContext(int renderingInterface) {
  HostGLContext& context = GetHostGLContext();
  if (!context.IsCreated()) {
    // The desktopCore setting wins over the requested interface: with it set, interface 2 still
    // gives desktop core. Otherwise 17 gives desktop core, 2 gives ES 2 and any other number ES 3.
    // An existing context is kept whatever is asked for.
    const HostGLApi api = s_Config.desktopCore || renderingInterface == 17 ? HostGLApi::kDesktopCore
                          : renderingInterface == 2                        ? HostGLApi::kES2
                                                                           : HostGLApi::kES3;
    if (!context.Create(api, s_Config.width, s_Config.height)) return false;
  }
  return context.MakeCurrent();
}
bool HookMakeCurrent() { return GetHostGLContext().MakeCurrent(); }
void HookClearCurrent() { GetHostGLContext().ClearCurrent(); }
void HookPresent() { GetHostGLContext().Present(); }
// Asks EGL itself, so the answer may be a context that this host did not make.
void* HookCurrentContext() { return eglGetCurrentContext(); }
uint32_t HookDefaultFramebuffer() { return GetHostGLContext().DisplayFramebuffer(); }
void HookDisplaySize(int* width, int* height) {
  *width = s_Config.width;
  *height = s_Config.height;
}

}  // namespace

HostGLContext::~HostGLContext() { Destroy(); }

bool HostGLContext::Create(HostGLApi api, int width, int height) {
  // Releasing the old context first lets Create be called again on the same object without leaking
  // its buffers.
  Destroy();
  m_Error.clear();
  // Mesa's software rasteriser whatever GPU the machine has, unless the caller chose already.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) {
    m_Error = "no eglGetPlatformDisplayEXT";
    return false;
  }
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    m_Error = "no surfaceless EGL display (Mesa's EGL and DRI drivers: scripts/setup.sh installs them)";
    return false;
  }
  m_Display = display;
  const bool desktop = api == HostGLApi::kDesktopCore;
  const EGLint renderable = desktop ? EGL_OPENGL_BIT : (api == HostGLApi::kES2 ? EGL_OPENGL_ES2_BIT : EGL_OPENGL_ES3_BIT);
  const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, renderable, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  eglChooseConfig(display, configAttributes, &config, 1, &count);
  // eglCreateContext makes a context for the API bound at that moment, so this has to come before
  // it.
  if (!eglBindAPI(desktop ? EGL_OPENGL_API : EGL_OPENGL_ES_API)) {
    m_Error = "EGL refused the GL API";
    return false;
  }
  const EGLint esAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, api == HostGLApi::kES2 ? 2 : 3, EGL_NONE};
  const EGLint coreAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                   EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  // With no matching config the context is made without one; it is never bound to an EGL surface,
  // so it needs no surface format.
  EGLContext context = eglCreateContext(display, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT,
                                        desktop ? coreAttributes : esAttributes);
  if (context == EGL_NO_CONTEXT) {
    m_Error = desktop ? "no desktop core 4.5 context" : "no OpenGL ES context";
    return false;
  }
  // Set before MakeCurrent, which refuses a null context.
  m_Context = context;
  if (!MakeCurrent()) {
    m_Error = "eglMakeCurrent failed";
    return false;
  }
  // Without a positive size the context has no display framebuffer, and DisplayFramebuffer stays
  // 0.
  if (width > 0 && height > 0) {
    m_Width = width;
    m_Height = height;
    glGenRenderbuffers(1, &m_ColorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_ColorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &m_DepthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_DepthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &m_Framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_ColorBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_DepthBuffer);
    // Depth and stencil share one packed renderbuffer, so the same name is attached at both points
    // and deleted once.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_DepthBuffer);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
      m_Error = "the display framebuffer is incomplete";
      return false;
    }
  }
  return true;
}

// Safe to repeat: every handle is cleared at the end, so a second call finds nothing to release.
// The error text and the present count are kept.
void HostGLContext::Destroy() {
  if (m_Context != nullptr) {
    // The delete calls act on the current context, so ours has to be current first, or names of
    // another context could be deleted.
    if (MakeCurrent()) {
      if (m_Framebuffer != 0) glDeleteFramebuffers(1, &m_Framebuffer);
      if (m_ColorBuffer != 0) glDeleteRenderbuffers(1, &m_ColorBuffer);
      if (m_DepthBuffer != 0) glDeleteRenderbuffers(1, &m_DepthBuffer);
    }
    // EGL puts off destroying a context while it is current, so it is released beforehand.
    eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_Display, m_Context);
  }
  // The surfaceless display is one per process, shared by every context made on it (the decoders'
  // peer in tests has its own): terminating it would destroy the others' contexts too, so it stays
  // initialised until the process ends.
  m_Display = m_Context = nullptr;
  m_Framebuffer = m_ColorBuffer = m_DepthBuffer = 0;
  m_Width = m_Height = 0;
}

bool HostGLContext::MakeCurrent() {
  return m_Context != nullptr && eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context);
}

void HostGLContext::ClearCurrent() {
  if (m_Display != nullptr) eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// Saves the read binding and pack alignment and puts them back, so a read-back between draws does
// not disturb the renderer. The context itself stays current afterwards.
bool HostGLContext::ReadDisplayPixels(std::vector<uint8_t>* rgba) {
  if (m_Framebuffer == 0 || !MakeCurrent()) return false;
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Framebuffer);
  GLint alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  // Rows must be packed tightly to fit the vector. With an alignment of 8, a row 3 pixels wide
  // would take 16 bytes instead of 12.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The cast comes first so that the product is computed in size_t rather than int.
  rgba->assign(static_cast<size_t>(m_Width) * m_Height * 4, 0);
  glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  return glGetError() == GL_NO_ERROR;
}

void HostGLContext::Present() {
  // Nothing to show on a headless host: the frame stays in the display framebuffer for read-back.
  if (m_Context != nullptr) glFlush();
  ++m_Presents;
}

bool CreateLayerRenderbuffer(int width, int height, uint32_t* framebuffer, uint32_t* colorRenderbuffer) {
  *framebuffer = *colorRenderbuffer = 0;
  if (width <= 0 || height <= 0) return false;
  GLint previousRenderbuffer = 0, previousFramebuffer = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
  // Only the draw binding is saved because only it is changed; the read framebuffer is never
  // touched.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousFramebuffer);
  GLuint renderbuffer = 0, fbo = 0;
  glGenRenderbuffers(1, &renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
  *framebuffer = fbo;
  *colorRenderbuffer = renderbuffer;
  // Both names are handed out even when this is false, so the caller can still pass them to
  // DeleteLayerRenderbuffer.
  return glGetError() == GL_NO_ERROR;
}

// A name of 0 is skipped, so the zeros left by a refused size can be passed in.
void DeleteLayerRenderbuffer(uint32_t framebuffer, uint32_t colorRenderbuffer) {
  if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
  if (colorRenderbuffer != 0) glDeleteRenderbuffers(1, &colorRenderbuffer);
}

bool HeadlessDisplay::AttachLayer(int width, int height, uint32_t* framebuffer, uint32_t* colorRenderbuffer) {
  *framebuffer = *colorRenderbuffer = 0;
  // The storage takes the caller's size; the display's own width and height only answer
  // GetPixelSize.
  if (width <= 0 || height <= 0 || !m_Context.MakeCurrent()) return false;
  return CreateLayerRenderbuffer(width, height, framebuffer, colorRenderbuffer);
}

void HeadlessDisplay::DetachLayer(uint32_t framebuffer, uint32_t colorRenderbuffer) {
  if (m_Context.MakeCurrent()) DeleteLayerRenderbuffer(framebuffer, colorRenderbuffer);
}

void HeadlessDisplay::PresentLayer() {
  // Nothing shows a headless layer: the frame stays in it for read-back.
  glFlush();
  ++m_Presents;
}

HostGLContext& GetHostGLContext() {
  // Built on the first call and destroyed at process exit, where the destructor releases the
  // context.
  static HostGLContext context;
  return context;
}

// Call it before the back end initialises its main context, because the API and framebuffer size
// are read from s_Config when that context is created.
void InstallHostGLESContextHooks(int width, int height, bool desktopCore) {
  s_Config = {width, height, desktopCore};
  GLESContextHooks hooks;
  hooks.initMainDisplayContext = HookInitMainDisplayContext;
  hooks.makeMainContextCurrent = HookMakeCurrent;
  hooks.clearCurrentContext = HookClearCurrent;
  hooks.presentContext = HookPresent;
  hooks.getCurrentContext = HookCurrentContext;
  hooks.getDefaultFramebuffer = HookDefaultFramebuffer;
  hooks.getDisplaySize = HookDisplaySize;
  SetGLESContextHooks(hooks);
}
