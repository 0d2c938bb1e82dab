/*
 * Builds, presents and tears down the GL objects behind a display surface, with the record's own
 * fields as the only link between the steps. The shown buffer comes first, then the optional
 * offscreen and multisampled buffers, then depth, which hangs on whichever of them is drawn into,
 * and last the engine surfaces wrapped around them all. A GL name of 0 in the record mostly means
 * that the buffer is absent, and later steps choose their path by it. At the end of a frame the
 * prepare step brings the picture into the shown buffer, and the present step then shows it.
 */
#include "Classes/Orvex/GlesHelper.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include <cassert>
#include <cstdio>

#include "Classes/Orvex/DisplayManager.h"
#include "Classes/OrvexAppController.h"
#include "Classes/PluginBase/LifeCycleListener.h"
#include "Platform/Host/HostDisplay.h"
#include "Runtime/GfxDevice/GLES/GLESContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"
#include "Runtime/iOS/Glue/RenderSurfaceInterface.h"

// A macro, so that the file and line reported are those of the call and not of the checking
// function.
#define ORVEX_CHECK_GLES() CheckGLESError(__FILE__, __LINE__)

namespace {

// These three stay false until InitRenderingGLES runs; buffers built before that get neither
// multisampling nor a packed stencil.
bool s_Discard = false;
bool s_Multisample = false;
bool s_PackedDepthStencil = false;
int s_ErrorCount = 0;

constexpr GLenum kColorFormatRGBA8 = 0x8058;       // GL_RGBA8_OES
constexpr GLenum kDepth24Stencil8 = 0x88F0;        // GL_DEPTH24_STENCIL8_OES
constexpr GLenum kDepthComponent24 = 0x81A6;       // GL_DEPTH_COMPONENT24_OES

// The surface's context is current for the scope; the one current before comes back at its end.
class ContextScope {
 public:
  // The members read the current display, surfaces and context before the body switches anything,
  // which is what lets the destructor go back. A null surface, or one whose context is current
  // already, leaves everything as it is.
  explicit ContextScope(const OrvexDisplaySurfaceGLES* surface)
      : m_Display(eglGetCurrentDisplay()),
        m_Draw(eglGetCurrentSurface(EGL_DRAW)),
        m_Read(eglGetCurrentSurface(EGL_READ)),
        m_Previous(eglGetCurrentContext()) {
    if (surface == nullptr || surface->drawableLayer == nullptr) return;
    if (surface->eaglContext != nullptr && surface->eaglContext == m_Previous) return;
    m_Changed = surface->drawableLayer->MakeCurrent();
  }
  ~ContextScope() {
    // Nothing is put back when the switch failed or when no context was current before; in the
    // latter case the surface's context stays current after the scope.
    if (m_Changed && m_Previous != EGL_NO_CONTEXT) eglMakeCurrent(m_Display, m_Draw, m_Read, m_Previous);
  }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  EGLDisplay m_Display;
  EGLSurface m_Draw;
  EGLSurface m_Read;
  EGLContext m_Previous;
  bool m_Changed = false;
};

// The bindings and the few states these functions change, put back at the end: the engine's device
// caches them and would otherwise draw into the wrong framebuffer after a present.
class StateScope {
 public:
  StateScope() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_DrawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_ReadFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &m_Renderbuffer);
    // This reads the binding of the active texture unit only. That is enough as long as code
    // inside the scope never changes the active unit.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_Texture);
    m_Scissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetBooleanv(GL_COLOR_WRITEMASK, m_ColorMask);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, m_ClearColor);
    // A scissor clips blits and clears; these always cover the whole buffer.
    glDisable(GL_SCISSOR_TEST);
  }
  ~StateScope() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_DrawFramebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_ReadFramebuffer));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(m_Renderbuffer));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_Texture));
    // The constructor turned the scissor test off, so it only needs turning on again where it was
    // on before.
    if (m_Scissor) glEnable(GL_SCISSOR_TEST);
    glColorMask(m_ColorMask[0], m_ColorMask[1], m_ColorMask[2], m_ColorMask[3]);
    glClearColor(m_ClearColor[0], m_ClearColor[1], m_ClearColor[2], m_ClearColor[3]);
  }
  StateScope(const StateScope&) = delete;
  StateScope& operator=(const StateScope&) = delete;

 private:
  GLint m_DrawFramebuffer = 0;
  GLint m_ReadFramebuffer = 0;
  GLint m_Renderbuffer = 0;
  GLint m_Texture = 0;
  GLboolean m_Scissor = GL_FALSE;
  GLboolean m_ColorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  GLfloat m_ClearColor[4] = {0, 0, 0, 0};
};

bool IsES3(const OrvexDisplaySurfaceGLES* surface) { return surface->api >= apiOpenGLES3; }

// Gives storage to the renderbuffer that is bound at the time, so the caller binds its own first.
// The size is the target's for colour and depth alike, because the two are attached to one
// framebuffer.
void AllocateRenderbuffer(const OrvexDisplaySurfaceGLES* surface, GLenum format, bool multisampled) {
  const GLsizei width = static_cast<GLsizei>(surface->targetWidth);
  const GLsizei height = static_cast<GLsizei>(surface->targetHeight);
  if (!multisampled) {
    glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
  } else if (IsES3(surface)) {
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, surface->sampleCount, format, width, height);
  }
  // OpenGL ES 2's multisampled storage is an extension entry point this platform's drivers never offer
  // without OpenGL ES 3; the surface is then left without storage, and the error check says so.
  ORVEX_CHECK_GLES();
}

// Discards on a framebuffer: attachments of a framebuffer object, or the parts of the window's own.
void Discard(GLenum target, bool defaultFramebuffer, bool color, bool depthStencil) {
  // Room for the fullest case, colour plus depth plus stencil. With colour false and depthStencil
  // true, two entries are filled and count is 2; with both false GL is not called.
  GLenum attachments[3];
  GLsizei count = 0;
  // GL names the parts of framebuffer 0 differently from the attachments of a framebuffer object
  // and raises an error for the wrong kind, hence the flag.
  if (color) attachments[count++] = defaultFramebuffer ? GL_COLOR : GL_COLOR_ATTACHMENT0;
  if (depthStencil) {
    attachments[count++] = defaultFramebuffer ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
    attachments[count++] = defaultFramebuffer ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
  }
  if (count > 0) glInvalidateFramebuffer(target, count, attachments);
  ORVEX_CHECK_GLES();
}

}  // namespace

void CheckGLESError(const char* file, int line) {
  // One call takes one pending error and clears it. The error may come from any GL call since the
  // last check, so the reported line is where it was noticed, not necessarily where it arose.
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR) return;
  ++s_ErrorCount;
  std::printf("OpenGLES error 0x%04X in %s:%i\n", error, file, line);
}

int GLESErrorCount() { return s_ErrorCount; }

void InitRenderingGLES(int32_t api, bool (*hasExtension)(const char* name)) {
  assert((api == apiOpenGLES2 || api == apiOpenGLES3) && "api == apiOpenGLES2 || api == apiOpenGLES3");
  // OpenGL ES 3 has all three abilities in its core, so the extension query is not used. On OpenGL
  // ES 2 each needs its extension, and a null query function turns all three off.
  if (api == apiOpenGLES3) {
    s_Discard = s_Multisample = s_PackedDepthStencil = true;
    return;
  }
  s_Discard = hasExtension != nullptr && hasExtension("GL_EXT_discard_framebuffer");
  s_Multisample = hasExtension != nullptr && hasExtension("GL_APPLE_framebuffer_multisample");
  s_PackedDepthStencil = hasExtension != nullptr && hasExtension("GL_OES_packed_depth_stencil");
}

bool IsDiscardSupportedGLES() { return s_Discard; }
bool IsMultisamplingSupportedGLES() { return s_Multisample; }
// Set this before the buffers are built: the colour storage, the depth storage and the resolve at
// present each consult it, and they have to agree.
void SetMultisamplingSupported(bool supported) { s_Multisample = supported; }
bool IsPackedDepthStencilSupportedGLES() { return s_PackedDepthStencil; }
void ResetRenderingGLES() { s_Discard = s_Multisample = s_PackedDepthStencil = false; }

void CreateSystemBuffersGLES(OrvexDisplaySurfaceGLES* surface) {
  // Building again starts from a clean record. In the direct set-up this also deletes the depth
  // renderbuffer, so the depth buffer has to be created again afterwards.
  DestroySystemBuffersGLES(surface);
  ContextScope context(surface);
  // The order of the two scopes matters. Destructors run in reverse, so the GL state is restored
  // while the surface's context is still current, and only then does the previous context return.
  // Swapped, the saved bindings would be put into the wrong context.
  StateScope state;
  // Set here for the later steps: the multisampled storage and the engine's colour surfaces take
  // their format from this field.
  surface->colorFormat = kColorFormatRGBA8;
  uint32_t framebuffer = 0, renderbuffer = 0;
  const bool attached = surface->drawableLayer->AttachLayer(static_cast<int>(surface->systemWidth),
                                                            static_cast<int>(surface->systemHeight), &framebuffer,
                                                            &renderbuffer);
  ORVEX_CHECK_GLES();
  surface->systemFramebuffer = framebuffer;
  surface->systemColorRenderbuffer = renderbuffer;
  // The names are recorded even when attaching fails; this flag is what keeps PresentGLES from
  // showing such a buffer.
  surface->systemBuffersAttached = attached ? 1 : 0;
}

void DestroySystemBuffersGLES(OrvexDisplaySurfaceGLES* surface) {
  // Both conditions are needed. A window is attached under the name 0, and a failed attach may
  // have left a name other than 0; either still has to be detached.
  if (surface->systemBuffersAttached == 0 && surface->systemFramebuffer == 0) return;
  ContextScope context(surface);
  StateScope state;
  // In the direct set-up the depth renderbuffer hangs on the shown buffer and goes with it.
  if (surface->targetFramebuffer == 0 && surface->msaaFramebuffer == 0 && surface->depthRenderbuffer != 0) {
    glDeleteRenderbuffers(1, &surface->depthRenderbuffer);
    ORVEX_CHECK_GLES();
    surface->depthRenderbuffer = 0;
  }
  surface->drawableLayer->DetachLayer(surface->systemFramebuffer, surface->systemColorRenderbuffer);
  ORVEX_CHECK_GLES();
  surface->systemFramebuffer = 0;
  surface->systemColorRenderbuffer = 0;
  surface->systemBuffersAttached = 0;
}

void CreateTargetBuffersGLES(OrvexDisplaySurfaceGLES* surface) {
  DestroyTargetBuffersGLES(surface);
  ContextScope context(surface);
  StateScope state;
  const GLsizei width = static_cast<GLsizei>(surface->targetWidth);
  const GLsizei height = static_cast<GLsizei>(surface->targetHeight);
  // The offscreen target is needed only when the engine renders at another size, or when the
  // texture cache setting asks for it. For example, a 1280x720 target on a 1920x1080 screen with 4
  // samples gets both a texture and a multisampled buffer. With equal sizes, no texture cache and
  // 1 sample neither is made, and drawing goes to the shown buffer.
  if (surface->targetWidth != surface->systemWidth || surface->targetHeight != surface->systemHeight ||
      surface->useTextureCache != 0) {
    // No pixel-buffer texture cache on this platform: the target is an ordinary texture.
    glGenTextures(1, &surface->targetColorRT);
    glBindTexture(GL_TEXTURE_2D, surface->targetColorRT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The texture has a single level, while GL's default minifying filter expects mipmaps; without
    // this line the texture would be incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    ORVEX_CHECK_GLES();
    glGenFramebuffers(1, &surface->targetFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, surface->targetFramebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->targetColorRT, 0);
    ORVEX_CHECK_GLES();
  }
  if (IsMultisamplingSupportedGLES() && surface->sampleCount > 1) {
    glGenRenderbuffers(1, &surface->msaaColorRenderbuffer);
    // This binding has to last until the storage is allocated below, which works on the bound
    // renderbuffer.
    glBindRenderbuffer(GL_RENDERBUFFER, surface->msaaColorRenderbuffer);
    glGenFramebuffers(1, &surface->msaaFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, surface->msaaFramebuffer);
    AllocateRenderbuffer(surface, surface->colorFormat, true);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              surface->msaaColorRenderbuffer);
    ORVEX_CHECK_GLES();
  }
}

void DestroyTargetBuffersGLES(OrvexDisplaySurfaceGLES* surface) {
  if (surface->targetColorRT == 0 && surface->targetFramebuffer == 0 && surface->msaaFramebuffer == 0 &&
      surface->msaaColorRenderbuffer == 0)
    return;
  ContextScope context(surface);
  StateScope state;
  // With a texture cache recorded the texture is not deleted here; the record just forgets its
  // name.
  if (surface->targetColorRT != 0 && surface->cvTextureCache == nullptr) glDeleteTextures(1, &surface->targetColorRT);
  surface->targetColorRT = 0;
  if (surface->targetFramebuffer != 0) glDeleteFramebuffers(1, &surface->targetFramebuffer);
  if (surface->msaaColorRenderbuffer != 0) glDeleteRenderbuffers(1, &surface->msaaColorRenderbuffer);
  if (surface->msaaFramebuffer != 0) glDeleteFramebuffers(1, &surface->msaaFramebuffer);
  ORVEX_CHECK_GLES();
  // The names must go back to 0: the drawing, depth and present steps pick their framebuffer by
  // testing them, and a stale name would send them to a deleted object.
  surface->targetFramebuffer = surface->msaaColorRenderbuffer = surface->msaaFramebuffer = 0;
}

void CreateDepthBufferGLES(OrvexDisplaySurfaceGLES* surface) {
  // Runs before the check for noDepthAndStencil, so switching that setting on also gets rid of the
  // buffer made earlier.
  DestroyDepthBufferGLES(surface);
  if (surface->noDepthAndStencil != 0) return;
  // Depth is attached to the framebuffer the engine draws into, so the target buffers must exist
  // by now. If they are rebuilt later, the depth buffer has to follow.
  const uint32_t framebuffer = DrawFramebufferGLES(*surface);
  // A window's own framebuffer was made with its depth and stencil; nothing can be attached to it.
  if (framebuffer == 0 && surface->drawableLayer->LayerHasDepth()) return;
  ContextScope context(surface);
  StateScope state;
  surface->depthFormat = IsPackedDepthStencilSupportedGLES() ? kDepth24Stencil8 : kDepthComponent24;
  glGenRenderbuffers(1, &surface->depthRenderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, surface->depthRenderbuffer);
  // The condition is the same as for the multisampled colour buffer. GL treats a framebuffer whose
  // attachments differ in sample count as incomplete, so change both together.
  AllocateRenderbuffer(surface, surface->depthFormat, IsMultisamplingSupportedGLES() && surface->sampleCount > 1);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface->depthRenderbuffer);
  // The packed format holds both parts, so one renderbuffer serves both attachment points. Without
  // it there is depth but no stencil.
  if (IsPackedDepthStencilSupportedGLES())
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface->depthRenderbuffer);
  ORVEX_CHECK_GLES();
}

void DestroyDepthBufferGLES(OrvexDisplaySurfaceGLES* surface) {
  if (surface->depthRenderbuffer == 0) return;
  // No StateScope here, since nothing gets bound; the context still has to be right because the
  // name belongs to it.
  ContextScope context(surface);
  glDeleteRenderbuffers(1, &surface->depthRenderbuffer);
  ORVEX_CHECK_GLES();
  surface->depthRenderbuffer = 0;
}

void CreateEngineSurfacesGLES(OrvexDisplaySurfaceGLES* surface) {
  // Engine surfaces exist only over a device; the surfaces are built again once it is up.
  if (!HasGfxDevice()) return;
  ContextScope context(surface);
  // The device takes the main display's framebuffer and size from the context hooks whenever it makes
  // its context current: they change with the rebuilt surface. First, since the framebuffers below are
  // registered with the context made current here.
  if (surface == OrvexMainDisplaySurfaceGLES()) GetGfxDevice().MakeContextCurrent(GetCurrentGLESContext());
  const OrvexSurfaceDesc target{static_cast<int32_t>(surface->targetWidth), static_cast<int32_t>(surface->targetHeight),
                                1, surface->sampleCount, 1};
  // The fourth value is the sample count. The shown buffer has one sample per pixel, whatever the
  // target uses.
  const OrvexSurfaceDesc system{static_cast<int32_t>(surface->systemWidth), static_cast<int32_t>(surface->systemHeight),
                                1, 1, 1};
  // The framebuffer the engine draws into and its colour attachment.
  uint32_t framebuffer = surface->systemFramebuffer;
  uint32_t colorTexture = 0;
  uint32_t colorRenderbuffer = surface->systemColorRenderbuffer;
  // The multisampled buffer wins over the offscreen target, because the engine draws there first
  // and the target only receives the resolved picture. Colour is given as a texture or as a
  // renderbuffer, with 0 for the other: multisampled gives 0 and its renderbuffer, offscreen only
  // gives the texture and 0.
  if (surface->msaaFramebuffer != 0) {
    framebuffer = surface->msaaFramebuffer;
    colorRenderbuffer = surface->msaaColorRenderbuffer;
  } else if (surface->targetFramebuffer != 0) {
    framebuffer = surface->targetFramebuffer;
    colorTexture = surface->targetColorRT;
    colorRenderbuffer = 0;
  }
  // The earlier surface, null the first time, is passed in and the field takes whatever comes
  // back, so pointers copied from the field before a rebuild should not be relied on.
  surface->renderColorBuffer = OrvexCreateExternalSurfaceGLES(surface->renderColorBuffer, true, colorTexture,
                                                              colorRenderbuffer, surface->colorFormat, target);
  if (surface->depthRenderbuffer != 0) {
    surface->renderDepthBuffer = OrvexCreateExternalSurfaceGLES(surface->renderDepthBuffer, false, 0,
                                                                surface->depthRenderbuffer, surface->depthFormat, target);
  } else if (framebuffer == surface->systemFramebuffer && surface->noDepthAndStencil == 0 &&
             surface->drawableLayer->LayerHasDepth()) {
    // A window's own framebuffer carries its depth and stencil: the depth surface stands for them.
    surface->depthFormat = kDepth24Stencil8;
    surface->renderDepthBuffer =
        OrvexCreateExternalSurfaceGLES(surface->renderDepthBuffer, false, 0, 0, surface->depthFormat, target);
  } else {
    // There is no depth to wrap here, but the framebuffer is registered with a colour and a depth
    // surface, so a placeholder of the same size fills the place.
    surface->renderDepthBuffer = OrvexCreateDummySurface(surface->renderDepthBuffer, false, target);
  }
  OrvexRegisterFBO(surface->renderColorBuffer, surface->renderDepthBuffer, framebuffer);
  if (surface->msaaFramebuffer == 0 && surface->targetFramebuffer == 0) {
    // Drawing goes straight into the shown buffer: no surfaces of their own for it.
    OrvexDestroyRenderSurface(surface->systemColorBuffer);
    OrvexDestroyRenderSurface(surface->systemDepthBuffer);
    OrvexDestroyRenderSurface(surface->resolvedColorBuffer);
    surface->systemColorBuffer = surface->systemDepthBuffer = surface->resolvedColorBuffer = nullptr;
  } else {
    surface->systemColorBuffer = OrvexCreateExternalSurfaceGLES(surface->systemColorBuffer, true, 0,
                                                                surface->systemColorRenderbuffer, surface->colorFormat,
                                                                system);
    // The copy into the shown buffer is given a depth surface along with the colour one, though no
    // depth is kept for that buffer here.
    surface->systemDepthBuffer = OrvexCreateDummySurface(surface->systemDepthBuffer, false, system);
    OrvexRegisterFBO(surface->systemColorBuffer, surface->systemDepthBuffer, surface->systemFramebuffer);
    // A separate resolved surface is needed only when both buffers exist. With just the
    // multisampled one, the resolve goes straight to the shown buffer; with just the offscreen
    // one, renderColorBuffer already wraps the texture.
    if (surface->msaaFramebuffer != 0 && surface->targetFramebuffer != 0) {
      surface->resolvedColorBuffer = OrvexCreateExternalSurfaceGLES(surface->resolvedColorBuffer, true,
                                                                    surface->targetColorRT, 0, surface->colorFormat,
                                                                    target);
    } else {
      OrvexDestroyRenderSurface(surface->resolvedColorBuffer);
      surface->resolvedColorBuffer = nullptr;
    }
  }
}

void DestroyEngineSurfacesGLES(OrvexDisplaySurfaceGLES* surface) {
  OrvexDestroyRenderSurface(surface->renderColorBuffer);
  OrvexDestroyRenderSurface(surface->systemColorBuffer);
  OrvexDestroyRenderSurface(surface->renderDepthBuffer);
  OrvexDestroyRenderSurface(surface->systemDepthBuffer);
  OrvexDestroyRenderSurface(surface->resolvedColorBuffer);
  // PreparePresentGLES tests renderColorBuffer to choose between the engine's copy and GL's own,
  // and the next build passes these pointers in again, so none may be left dangling.
  surface->renderColorBuffer = surface->renderDepthBuffer = nullptr;
  surface->systemColorBuffer = surface->systemDepthBuffer = nullptr;
  surface->resolvedColorBuffer = nullptr;
}

void PreparePresentGLES(OrvexDisplaySurfaceGLES* surface) {
  const GLint targetWidth = static_cast<GLint>(surface->targetWidth);
  const GLint targetHeight = static_cast<GLint>(surface->targetHeight);
  // Where the finished single-sample picture ends up: the offscreen target if there is one, else
  // the shown buffer itself.
  const uint32_t resolved = surface->targetFramebuffer != 0 ? surface->targetFramebuffer : surface->systemFramebuffer;
  const bool resolve = IsMultisamplingSupportedGLES() && surface->sampleCount > 1 && surface->msaaFramebuffer != 0;
  const bool screenshot = surface->screenshotEnabled != 0 && OrvexIsScreenshotRequested();
  if (resolve || screenshot) {
    ContextScope context(surface);
    StateScope state;
    if (resolve) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, surface->msaaFramebuffer);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
      // Only colour is resolved, so the multisampled depth and stencil are given up before the
      // blit and need not be kept in memory.
      Discard(GL_READ_FRAMEBUFFER, false, false, true);
      // OpenGL ES 3 requires equal source and destination rectangles when resolving samples, so no
      // scaling may happen here. Without an offscreen target the shown buffer has the target's
      // size, so the rectangle fits there as well.
      glBlitFramebuffer(0, 0, targetWidth, targetHeight, 0, 0, targetWidth, targetHeight, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
      ORVEX_CHECK_GLES();
    }
    if (screenshot) {
      // Comes after the resolve because GL cannot read pixels from a multisampled framebuffer. It
      // also comes before the copy to the shown buffer, so a 1280x720 target on a 1920x1080 screen
      // gives a 1280x720 picture.
      glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved);
      OrvexCaptureScreenshot();
      ORVEX_CHECK_GLES();
    }
  }
  // The plug-in is told once the frame is resolved but before an offscreen target is copied to the
  // shown buffer. The scopes above have ended, so it runs with the caller's context and bindings.
  RenderPluginDelegate* plugin = GetRenderDelegate();
  if (plugin != nullptr && plugin->RespondsTo(RenderPluginDelegate::kFrameResolved)) plugin->OnFrameResolved();
  // Without an offscreen texture the picture is in the shown buffer already, either drawn there
  // directly or resolved into it.
  if (surface->targetColorRT != 0) {
    if (surface->renderColorBuffer != nullptr) {
      // The engine copies its frame into the shown buffer with its own draw, through its caches, so
      // no GL state is put back around it.
      assert(surface->systemColorBuffer != nullptr && surface->systemDepthBuffer != nullptr &&
             "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
      // The engine's draw runs in the main display's context, even when the surface belongs to
      // another display.
      ContextScope context(OrvexMainDisplaySurfaceGLES());
      OrvexBlitToSystemBuffers(surface->resolvedColorBuffer != nullptr ? surface->resolvedColorBuffer
                                                                       : surface->renderColorBuffer,
                               surface->systemColorBuffer, surface->systemDepthBuffer);
      ORVEX_CHECK_GLES();
    } else {
      // No engine surfaces without a device (the surfaces on their own): the same copy by GL's blit,
      // cleared first, then stretched with linear filtering as the engine's draw would.
      ContextScope context(surface);
      StateScope state;
      glBindFramebuffer(GL_READ_FRAMEBUFFER, surface->targetFramebuffer);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, surface->systemFramebuffer);
      // Clearing obeys the colour mask, so a mask left by the engine would let old pixels survive.
      // StateScope brings the engine's mask back.
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT);
      // Each axis is stretched on its own: 1280x720 onto 1920x1080 grows by 1.5 both ways, while a
      // target of another shape is distorted to fill the screen.
      glBlitFramebuffer(0, 0, targetWidth, targetHeight, 0, 0, static_cast<GLint>(surface->systemWidth),
                        static_cast<GLint>(surface->systemHeight), GL_COLOR_BUFFER_BIT, GL_LINEAR);
      ORVEX_CHECK_GLES();
    }
  }
  // Must stay behind the resolve, the screenshot and the copy, all of which read these buffers;
  // after a discard their contents are undefined.
  if (IsDiscardSupportedGLES()) {
    ContextScope context(surface);
    StateScope state;
    if (surface->msaaFramebuffer != 0) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, surface->msaaFramebuffer);
      Discard(GL_READ_FRAMEBUFFER, false, true, true);
    }
    if (surface->targetFramebuffer != 0) {
      glBindFramebuffer(GL_FRAMEBUFFER, surface->targetFramebuffer);
      Discard(GL_FRAMEBUFFER, false, true, true);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, surface->systemFramebuffer);
    // Colour is kept here, since it is the picture about to be shown; only depth and stencil are
    // dropped. Name 0 selects the window's own part names.
    Discard(GL_FRAMEBUFFER, surface->systemFramebuffer == 0, false, true);
  }
}

void PresentGLES(OrvexDisplaySurfaceGLES* surface) {
  // Without an attached buffer there is nothing to show and the call does nothing. Otherwise
  // PreparePresentGLES has to have run for this frame, or an offscreen or multisampled picture
  // never reaches the shown buffer.
  if (surface->drawableLayer == nullptr || surface->systemBuffersAttached == 0) return;
  ContextScope context(surface);
  surface->drawableLayer->PresentLayer();
}

void BeginDisplayFrameGLES(OrvexDisplaySurfaceGLES*) {}
void EndDisplayFrameGLES(OrvexDisplaySurfaceGLES*) {}
