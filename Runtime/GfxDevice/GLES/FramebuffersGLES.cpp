/*
 * Maps render target setups to GL framebuffers and puts off binding them until something needs the
 * target. SetRenderTargets records a pending setup and finds or builds its framebuffer;
 * ApplyPending later binds it, issues the viewport and scissor, generates mips for the targets
 * left behind and acts on the load actions. Store actions are honoured on the framebuffer still
 * bound, before the next setup replaces it. When a surface goes away, the framebuffers holding it
 * are dropped and ChooseValidTarget finds another target, with the back buffer as the last resort.
 * The context manager at the end keeps one such framebuffer manager per context.
 */
#include "Runtime/GfxDevice/GLES/FramebuffersGLES.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DeviceTextureMap.h"
#include "Runtime/GfxDevice/GLES/ApiLayerGLES.h"
#include "Runtime/GfxDevice/GLES/GLESContext.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace {

// Goes from the engine's texture ID to the GL name through the device texture map. The result is 0
// for no surface, for a surface without a texture and for an ID the map does not know, so callers
// treat 0 as nothing to attach.
uint32_t TextureName(const RenderSurfaceBase* surface) {
  if (surface == nullptr || surface->textureID == 0) return 0;
  const auto* record = static_cast<const TextureGLES*>(GetDeviceTextureMap().Find(surface->textureID));
  return record != nullptr ? record->name : 0;
}

// The casts are unchecked: every surface that reaches this manager has to be a RenderSurfaceGLES.
const RenderSurfaceGLES* AsGLES(const RenderSurfaceBase* surface) { return static_cast<const RenderSurfaceGLES*>(surface); }
RenderSurfaceGLES* AsGLES(RenderSurfaceBase* surface) { return static_cast<RenderSurfaceGLES*>(surface); }

bool IsDepthStencilRow(const ApiLayerGLES& api, int row) {
  const uint32_t flags = api.Tables().GetFormatRow(row).flags;
  return (flags & kGLFormatDepth) != 0 && (flags & kGLFormatStencil) != 0;
}

}  // namespace

// Keys.

FramebufferKeyGLES FramebufferKeyGLES::FromSetup(const RenderTargetSetup& setup) {
  FramebufferKeyGLES key;
  // Clearing the whole key leaves unused colour slots and absent depth fields at 0, the value that
  // stands for no object.
  std::memset(static_cast<void*>(&key), 0, sizeof(key));
  int count = std::clamp(setup.colorCount, 0, kMaxSupportedRenderTargets);
  // A single colour surface without storage counts as no colour at all, so such a setup shares its
  // key with a depth-only one. With two or more colours the count stays, and a missing surface
  // keeps its place as zeroes.
  if (count == 1 && !HasStorage(setup.color[0])) count = 0;
  key.colorCount = static_cast<uint32_t>(count);
  for (int i = 0; i < count; ++i) {
    const RenderSurfaceBase* surface = setup.color[i];
    if (surface == nullptr) continue;
    key.colorTextures[i] = surface->textureID;
    key.colorRenderbuffers[i] = AsGLES(surface)->renderbuffer;
  }
  if (HasStorage(setup.depth)) {
    key.hasDepth = 1;
    key.depthTexture = setup.depth->textureID;
    key.depthRenderbuffer = AsGLES(setup.depth)->renderbuffer;
    key.stencilRenderbuffer = AsGLES(setup.depth)->stencilRenderbuffer;
  }
  key.mipLevel = static_cast<uint32_t>(setup.mipLevel);
  key.face = setup.cubemapFace;
  return key;
}

// Only the slots below colorCount are compared, and the depth fields only when both keys have
// depth. This has to agree with operator<, by which the map finds its entries.
bool FramebufferKeyGLES::operator==(const FramebufferKeyGLES& o) const {
  if (colorCount != o.colorCount || hasDepth != o.hasDepth || mipLevel != o.mipLevel || face != o.face) return false;
  for (uint32_t i = 0; i < colorCount; ++i)
    if (colorTextures[i] != o.colorTextures[i] || colorRenderbuffers[i] != o.colorRenderbuffers[i]) return false;
  return hasDepth == 0 || (depthTexture == o.depthTexture && depthRenderbuffer == o.depthRenderbuffer &&
                           stencilRenderbuffer == o.stencilRenderbuffer);
}

// Orders keys field by field for the map. Once the counts are equal, both keys have the same
// number of slots to compare, and once hasDepth is equal, either both or neither have depth
// fields. A new key field needs adding here as well as to the equality, or two different setups
// would share one framebuffer.
bool FramebufferKeyGLES::operator<(const FramebufferKeyGLES& o) const {
  if (colorCount != o.colorCount) return colorCount < o.colorCount;
  for (uint32_t i = 0; i < colorCount; ++i) {
    if (colorTextures[i] != o.colorTextures[i]) return colorTextures[i] < o.colorTextures[i];
    if (colorRenderbuffers[i] != o.colorRenderbuffers[i]) return colorRenderbuffers[i] < o.colorRenderbuffers[i];
  }
  if (hasDepth != o.hasDepth) return hasDepth < o.hasDepth;
  if (hasDepth != 0) {
    if (depthRenderbuffer != o.depthRenderbuffer) return depthRenderbuffer < o.depthRenderbuffer;
    if (depthTexture != o.depthTexture) return depthTexture < o.depthTexture;
    if (stencilRenderbuffer != o.stencilRenderbuffer) return stencilRenderbuffer < o.stencilRenderbuffer;
  }
  if (mipLevel != o.mipLevel) return mipLevel < o.mipLevel;
  return face < o.face;
}

// An ID of 0 in the surface matches nothing, so a caller can fill in only the objects it is
// looking for. Without that test, a probe for texture 5 alone would also match every key whose
// renderbuffer is 0.
bool FramebufferKeyGLES::Holds(const RenderSurfaceGLES& surface) const {
  auto matches = [&](uint32_t texture, uint32_t renderbuffer) {
    return (surface.textureID != 0 && texture == surface.textureID) ||
           (surface.renderbuffer != 0 && renderbuffer == surface.renderbuffer);
  };
  for (uint32_t i = 0; i < colorCount; ++i)
    if (matches(colorTextures[i], colorRenderbuffers[i])) return true;
  if (hasDepth == 0) return false;
  return matches(depthTexture, depthRenderbuffer) ||
         (surface.stencilRenderbuffer != 0 && stencilRenderbuffer == surface.stencilRenderbuffer);
}

// The manager.

FramebufferManagerGLES::FramebufferManagerGLES(ApiLayerGLES& api, GfxDeviceGLES& device) : m_Api(api), m_Device(device) {}

// Deletes only the names made by GetFramebuffer: the default framebuffer and those registered from
// outside belong to others.
FramebufferManagerGLES::~FramebufferManagerGLES() {
  for (auto& [key, name] : m_Framebuffers)
    if (name != m_DefaultFramebuffer && name != 0 && m_ExternalFramebuffers.count(name) == 0)
      m_Api.DeleteFramebuffer(name, m_DefaultFramebuffer);
  m_Framebuffers.clear();
}

// The setup points at the manager's own two surfaces, so later changes to them, such as new load
// actions, show through setups made earlier.
RenderTargetSetup FramebufferManagerGLES::BackBufferSetup() {
  RenderTargetSetup setup;
  std::memset(static_cast<void*>(&setup), 0, sizeof(setup));
  setup.color[0] = &m_BackColor;
  setup.depth = &m_BackDepth;
  setup.colorCount = 1;
  setup.cubemapFace = -1;
  return setup;
}

// Returns the cached framebuffer for the setup's key or builds one. Building binds the new
// framebuffer and puts the earlier binding back at the end, so callers may ask for a framebuffer
// without changing the current target.
uint32_t FramebufferManagerGLES::GetFramebuffer(const RenderTargetSetup& setup) {
  const FramebufferKeyGLES key = FramebufferKeyGLES::FromSetup(setup);
  auto found = m_Framebuffers.find(key);
  if (found != m_Framebuffers.end()) return found->second;
  const GraphicsCaps& caps = GetGraphicsCaps();
  const GraphicsCapsGLES& g = caps.gles;
  const uint32_t framebuffer = m_Api.GenFramebuffer();
  // A name another system made and deleted may come back as ours.
  m_ExternalFramebuffers.erase(framebuffer);
  const uint32_t previous = m_Api.GetFramebufferBinding(0);
  m_Api.BindFramebuffer(0, framebuffer);
  const int count = static_cast<int>(key.colorCount);
  for (int i = 0; i < count; ++i) {
    const RenderSurfaceGLES* surface = AsGLES(setup.color[i]);
    if (!HasStorage(surface)) continue;
    const GLenum attachment = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
    const uint32_t texture = TextureName(surface);
    // A surface with a renderbuffer is attached through it even when it also has a texture; the
    // texture is used only when there is no renderbuffer.
    if (texture != 0 && surface->format != 0 && surface->renderbuffer == 0) {
      GLenum target = GL_TEXTURE_2D;
      if (surface->dim == kGLTextureCube)
        target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(std::clamp(setup.cubemapFace, 0, 5));
      // With automatic resolve, the driver renders multisampled and writes the resolved result
      // into the single-sampled texture, so no later blit is needed.
      if (surface->samples > 1 && caps.hasMultiSampleAutoResolve && m_Api.gl.FramebufferTexture2DMultisample != nullptr)
        m_Api.gl.FramebufferTexture2DMultisample(GL_FRAMEBUFFER, attachment, target, texture, setup.mipLevel,
                                                 surface->samples);
      else
        m_Api.gl.FramebufferTexture2D(GL_FRAMEBUFFER, attachment, target, texture, setup.mipLevel);
    } else {
      m_Api.gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, surface->renderbuffer);
    }
  }
  if (key.hasDepth) {
    const RenderSurfaceGLES* depth = AsGLES(setup.depth);
    const bool depthStencil = IsDepthStencilRow(m_Api, depth->format);
    const uint32_t texture = TextureName(depth);
    if (depth->renderbuffer == 0 && texture != 0) {
      m_Api.gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
      // The stencil comes from its own renderbuffer if there is one, else from the depth texture
      // when its format has both and the device allows it. Otherwise renderbuffer 0 leaves the
      // stencil attachment empty.
      if (depth->stencilRenderbuffer != 0)
        m_Api.gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth->stencilRenderbuffer);
      else if (caps.hasStencil && depthStencil && caps.hasStencilInDepthTexture)
        m_Api.gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
      else
        m_Api.gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    } else {
      m_Api.gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer);
      // A packed depth-stencil renderbuffer is attached at both points, unless the surface has a
      // separate one for stencil.
      const uint32_t stencil = depth->stencilRenderbuffer != 0 ? depth->stencilRenderbuffer
                               : depthStencil                  ? depth->renderbuffer
                                                               : 0;
      m_Api.gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
    }
  }
  if (count > 0 && g.hasDrawBuffers) {
    uint32_t buffers[kMaxSupportedRenderTargets];
    // OpenGL ES accepts only attachment i or none at position i, so gaps are kept: three colours
    // with the middle one missing give attachment 0, none, attachment 2.
    for (int i = 0; i < count; ++i)
      buffers[i] = HasStorage(setup.color[i]) ? GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(i) : GL_NONE;
    m_Api.DrawBuffers(count, buffers);
  } else if (count == 0 && g.needsCoreProfileWorkaround) {
    // With no colour attachment, the draw buffer is set to none so that it does not name an
    // attachment that is absent.
    const uint32_t none = GL_NONE;
    m_Api.DrawBuffers(1, &none);
  }
  if (g.hasDebugLabel) LabelFromAttachments(setup, key, framebuffer);
  m_Api.BindFramebuffer(0, previous);
  // The name is stored even though its completeness was not queried, so the same setup gets the
  // same framebuffer from now on.
  m_Framebuffers.emplace(key, framebuffer);
  return framebuffer;
}

// A debugger then shows a framebuffer under the name its surfaces were given, when they all agree on
// one; a framebuffer over differently named surfaces stays unnamed rather than taking one at random.
void FramebufferManagerGLES::LabelFromAttachments(const RenderTargetSetup& setup, const FramebufferKeyGLES& key,
                                                  uint32_t framebuffer) {
  constexpr int kLabelCapacity = 128 + 1;
  char common[kLabelCapacity] = {};
  bool first = true;
  // Each label is read from the object the attachment was made of: a texture, else the renderbuffer.
  auto agrees = [&](const RenderSurfaceGLES* surface, bool attachedAsTexture) {
    char label[kLabelCapacity] = {};
    int length = 0;
    if (attachedAsTexture)
      m_Api.GetObjectLabel(kGLLabelTexture, TextureName(surface), kLabelCapacity, &length, label);
    else
      m_Api.GetObjectLabel(kGLLabelRenderbuffer, surface->renderbuffer, kLabelCapacity, &length, label);
    // The buffer has one byte beyond the longest label read, and the clamp keeps the terminator
    // inside it whatever length came back.
    label[std::clamp(length, 0, kLabelCapacity - 1)] = '\0';
    // The first label becomes the one all later attachments are compared with.
    if (first) {
      std::memcpy(common, label, sizeof(common));
      first = false;
      return true;
    }
    return std::strcmp(common, label) == 0;
  };
  for (uint32_t i = 0; i < key.colorCount; ++i) {
    const RenderSurfaceGLES* surface = AsGLES(setup.color[i]);
    if (!HasStorage(surface)) continue;
    const bool texture = TextureName(surface) != 0 && surface->format != 0 && surface->renderbuffer == 0;
    if (!agrees(surface, texture)) return;
  }
  if (key.hasDepth) {
    const RenderSurfaceGLES* depth = AsGLES(setup.depth);
    if (!agrees(depth, depth->renderbuffer == 0 && TextureName(depth) != 0)) return;
  }
  // Nothing is set when no attachment was looked at or when the label they share is empty.
  if (!first && common[0] != '\0') m_Api.SetObjectLabel(kGLLabelFramebuffer, framebuffer, -1, common);
}

// A back buffer colour surface gives the default framebuffer without a lookup. Any other surface
// gets a framebuffer with that colour alone, whatever depth it is used with elsewhere.
uint32_t FramebufferManagerGLES::FramebufferForColor(RenderSurfaceBase* color) {
  RenderTargetSetup setup;
  std::memset(static_cast<void*>(&setup), 0, sizeof(setup));
  setup.color[0] = color;
  setup.colorCount = 1;
  setup.cubemapFace = -1;
  return color != nullptr && color->backBuffer ? m_DefaultFramebuffer : GetFramebuffer(setup);
}

// The colour count stays 0, so the key describes a depth-only framebuffer.
uint32_t FramebufferManagerGLES::FramebufferForDepth(RenderSurfaceBase* depth) {
  RenderTargetSetup setup;
  std::memset(static_cast<void*>(&setup), 0, sizeof(setup));
  setup.depth = depth;
  setup.cubemapFace = -1;
  return GetFramebuffer(setup);
}

// Tells the driver that the chosen attachments of the bound framebuffer need not be kept. It works
// on whatever is bound, so it has to run before another framebuffer takes the binding, and
// m_Current has to describe the bound one.
void FramebufferManagerGLES::Discard(const bool* colors, bool depth) {
  if (!GetGraphicsCaps().gles.hasInvalidateFramebuffer || m_Api.gl.InvalidateFramebuffer == nullptr) return;
  // The test is against GL name 0 and not m_DefaultFramebuffer: GL takes the names GL_COLOR,
  // GL_DEPTH and GL_STENCIL only for framebuffer 0, and a default framebuffer with another name
  // uses attachment points.
  const bool defaultFramebuffer = m_BoundFramebuffer == 0;
  GLenum attachments[kMaxSupportedRenderTargets + 2];
  int count = 0;
  for (int i = 0; i < m_Current.colorCount && i < kMaxSupportedRenderTargets; ++i)
    if (colors != nullptr && colors[i])
      attachments[count++] = defaultFramebuffer ? GL_COLOR : GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
  if (depth) {
    if (!defaultFramebuffer) {
      attachments[count++] = GL_DEPTH_ATTACHMENT;
      attachments[count++] = GL_STENCIL_ATTACHMENT;
    } else if (m_Current.depth != nullptr &&
               (m_Api.Tables().GetFormatRow(AsGLES(m_Current.depth)->format).flags & kGLFormatDepth) != 0) {
      attachments[count++] = GL_DEPTH;
      attachments[count++] = GL_STENCIL;
    }
  }
  if (count > 0) m_Api.gl.InvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments);
}

void FramebufferManagerGLES::DiscardBackBufferDepthAtFrameEnd() {
  if (m_BoundFramebuffer == m_DefaultFramebuffer) Discard(nullptr, true);
}

// A store action of 1 asks for the contents to be dropped when the pass ends. Each one is set back
// to 0 as it is collected, so that it takes effect once and not in the next pass that uses the
// surface.
void FramebufferManagerGLES::HonourStoreActions() {
  bool colors[kMaxSupportedRenderTargets] = {};
  bool any = false;
  for (int i = 0; i < m_Current.colorCount && i < kMaxSupportedRenderTargets; ++i) {
    RenderSurfaceBase* surface = m_Current.color[i];
    if (surface != nullptr && surface->storeAction == 1) {
      colors[i] = any = true;
      surface->storeAction = 0;
    }
  }
  bool depth = false;
  if (m_Current.depth != nullptr && m_Current.depth->storeAction == 1) {
    depth = any = true;
    m_Current.depth->storeAction = 0;
  }
  if (any) Discard(colors, depth);
}

// Makes a setup the pending target. Nothing is bound here: draws and clears reach it through
// ApplyPending, so a setup replaced before any of them costs no bind of its own.
void FramebufferManagerGLES::SetRenderTargets(const RenderTargetSetup& setup) {
  // The same target again is ignored, which also keeps the viewport and scissor as they are. Flag
  // 4 forces the change through. Load actions are not part of the key, so they do not count as a
  // difference.
  if ((setup.flags & 4) == 0 && m_PendingValid &&
      FramebufferKeyGLES::FromSetup(setup) == FramebufferKeyGLES::FromSetup(m_Pending))
    return;
  m_Device.GetFrameStats().AddRenderTargetChange();
  // This comes before m_Pending is replaced, while the framebuffer of the ending pass is still
  // bound.
  HonourStoreActions();
  m_Pending = setup;
  // A missing or zero-sized first colour or a zero-sized depth falls back to the back buffer's
  // surface. A null depth stays null and means no depth.
  if (m_Pending.color[0] == nullptr || m_Pending.color[0]->width == 0 || m_Pending.color[0]->height == 0)
    m_Pending.color[0] = &m_BackColor;
  if (m_Pending.colorCount < 1) m_Pending.colorCount = 1;
  if (m_Pending.depth != nullptr && (m_Pending.depth->width == 0 || m_Pending.depth->height == 0))
    m_Pending.depth = &m_BackDepth;
  m_PassPending = true;
  m_PendingValid = true;
  // A new target starts with viewport and scissor at its full size, so callers set smaller
  // rectangles after this call.
  const RectInt full{0, 0, m_Pending.color[0]->width, m_Pending.color[0]->height};
  m_Viewport = full;
  m_Scissor = full;
  m_PendingFramebuffer = GetFramebuffer(m_Pending);
}

void FramebufferManagerGLES::RequestBackBuffer(bool contentsNotNeeded) {
  RenderTargetSetup setup = BackBufferSetup();
  setup.flags = 4;  // the frame starts on the back buffer at its full size, whatever came before
  if (contentsNotNeeded) {
    // The back buffer setup points at these members, so ApplyPending sees the load actions when it
    // runs.
    m_BackColor.loadAction = kSurfaceLoadDontCare;
    m_BackDepth.loadAction = kSurfaceLoadDontCare;
  }
  SetRenderTargets(setup);
  m_PassPending = true;
}

// Records the setup and the name together with the GL binding, because Discard and Resolve rely on
// all three agreeing.
void FramebufferManagerGLES::BindCurrent(const RenderTargetSetup& setup, uint32_t framebuffer) {
  m_Current = setup;
  m_CurrentValid = true;
  m_BoundFramebuffer = framebuffer;
  m_Api.BindFramebuffer(0, framebuffer);
}

void FramebufferManagerGLES::IssueViewportAndScissor() {
  // While a pass is pending the rectangles are only remembered, since its framebuffer is not bound
  // yet; ApplyPending lowers the flag and calls this again.
  if (m_PassPending) return;
  // A rectangle equal to the last one issued is not sent again, unless ForgetIssuedRectangles has
  // declared the GL state unknown.
  if (!m_ViewportIssued || !(m_IssuedViewport == m_Viewport)) {
    m_Api.gl.Viewport(m_Viewport.x, m_Viewport.y, m_Viewport.width, m_Viewport.height);
    m_IssuedViewport = m_Viewport;
    m_ViewportIssued = true;
  }
  if (!m_ScissorIssued || !(m_IssuedScissor == m_Scissor)) {
    m_Api.gl.Scissor(m_Scissor.x, m_Scissor.y, m_Scissor.width, m_Scissor.height);
    m_IssuedScissor = m_Scissor;
    m_ScissorIssued = true;
  }
}

void FramebufferManagerGLES::SetViewport(const RectInt& rect) {
  m_Viewport = rect;
  IssueViewportAndScissor();
}

void FramebufferManagerGLES::SetScissor(const RectInt& rect) {
  m_Scissor = rect;
  IssueViewportAndScissor();
}

void FramebufferManagerGLES::ForgetIssuedRectangles() { m_ViewportIssued = m_ScissorIssued = false; }

// Takes the binding from GL itself, for times when it may have been changed without BindCurrent.
void FramebufferManagerGLES::ReReadBinding() {
  GLint bound = 0;
  m_Api.gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  m_BoundFramebuffer = static_cast<uint32_t>(bound);
}

// The queue holds surfaces of earlier passes that asked for automatic mips. A surface whose
// texture has left the map is skipped.
void FramebufferManagerGLES::GenerateQueuedMips() {
  for (RenderSurfaceGLES* surface : m_MipQueue) {
    const auto* record = static_cast<const TextureGLES*>(GetDeviceTextureMap().Find(surface->textureID));
    if (record != nullptr) m_Api.GenerateMipmaps(record->name, record->kind);
  }
  m_MipQueue.clear();
}

// The queue holds plain pointers, so a surface has to leave it before it is destroyed. The index
// moves on only when nothing was erased, which also catches the same surface queued twice in a
// row.
void FramebufferManagerGLES::RemoveFromMipQueue(const RenderSurfaceGLES* surface) {
  for (size_t i = 0; i < m_MipQueue.size();) {
    if (m_MipQueue[i] == surface) m_MipQueue.erase(m_MipQueue.begin() + i);
    else ++i;
  }
}

void FramebufferManagerGLES::ApplyPending() {
  if (!m_PassPending) return;
  // The flag goes down first: IssueViewportAndScissor does nothing while it is up, and the Clear
  // below calls back into this method, which then returns at once.
  m_PassPending = false;
  BindCurrent(m_Pending, m_PendingFramebuffer);
  IssueViewportAndScissor();
  // Mips are generated before this pass queues its own surfaces; the other way round, a target
  // would get its mips before it was drawn to.
  GenerateQueuedMips();
  bool colors[kMaxSupportedRenderTargets] = {};
  bool anyColor = false;
  for (int i = 0; i < m_Current.colorCount && i < kMaxSupportedRenderTargets; ++i) {
    RenderSurfaceBase* surface = m_Current.color[i];
    if (surface == nullptr) continue;
    // The load action is used up here: going back to keep means a later bind of the same surface
    // does not throw away what this pass draws.
    if (surface->loadAction == kSurfaceLoadDontCare) colors[i] = anyColor = true;
    surface->loadAction = kSurfaceLoadKeep;
    if ((surface->flags & kSurfaceHasMips) != 0 && (surface->flags & kSurfaceAutoMips) != 0)
      m_MipQueue.push_back(AsGLES(surface));
  }
  bool depth = false;
  if (m_Current.depth != nullptr) {
    depth = m_Current.depth->loadAction == kSurfaceLoadDontCare;
    m_Current.depth->loadAction = kSurfaceLoadKeep;
  }
  const GraphicsCapsGLES& g = GetGraphicsCaps().gles;
  // What "don't care" turns into depends on the GPU: an invalidate on Adreno, a real clear on
  // PowerVR and Mali, and nothing elsewhere.
  if (g.adrenoWorkarounds) {
    Discard(colors, depth);
  } else if (g.powerVROrMaliWorkarounds) {
    uint32_t flags = 0;
    if (colors[0]) flags |= kGfxClearColor;
    if (depth) flags |= kGfxClearDepth | kGfxClearStencil;
    if (flags != 0) {
      const float black[4] = {0, 0, 0, 1};
      Clear(flags, black, 1.0f, 0);
    }
  }
}

// Clears the parts asked for that have storage, after binding the pending target. The blend, depth
// and stencil states it sets stay set afterwards, so later draws have to set their own.
void FramebufferManagerGLES::Clear(uint32_t flags, const float color[4], float depth, int stencil) {
  const GraphicsCaps& caps = GetGraphicsCaps();
  // A clear over the full target makes the one in ApplyPending needless, so the load actions are
  // set to keep beforehand. For a 1024 by 768 target this takes a viewport at 0, 0 of at least
  // that size; a smaller one leaves them alone.
  if (caps.gles.powerVROrMaliWorkarounds && m_PassPending && m_Pending.color[0] != nullptr && m_Viewport.x == 0 &&
      m_Viewport.y == 0 && m_Viewport.width >= m_Pending.color[0]->width &&
      m_Viewport.height >= m_Pending.color[0]->height) {
    m_Pending.color[0]->loadAction = kSurfaceLoadKeep;
    if (m_Pending.depth != nullptr) m_Pending.depth->loadAction = kSurfaceLoadKeep;
  }
  ApplyPending();
  RenderStateGLES& states = m_Device.States();
  uint32_t bits = 0;
  if ((flags & kGfxClearColor) != 0 && HasStorage(m_Current.color[0])) {
    // glClear obeys the colour write mask, so the default blend state replaces whatever the last
    // draw left.
    states.SetBlendState(states.CreateBlendState(BlendStateDesc()));
    bits |= GL_COLOR_BUFFER_BIT;
    if (caps.gles.hasNVCoverageSample) bits |= 0x00008000;  // the coverage buffer bit of NV coverage samples
  }
  const bool depthStorage = HasStorage(m_Current.depth);
  if ((flags & kGfxClearDepth) != 0 && depthStorage) {
    // Depth is cleared only with depth writes on. The current comparison function is carried over,
    // so that just the write flag is forced.
    DepthStateDesc write;
    write.depthWrite = 1;
    const DepthStateGLES* current = states.CurrentDepth();
    write.depthFunc = current != nullptr ? current->sourceState.depthFunc : static_cast<uint8_t>(kFuncLess);
    states.SetDepthState(states.CreateDepthState(write));
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  // A surface other than the back buffer needs a format with both depth and stencil for its
  // stencil to be cleared.
  if ((flags & kGfxClearStencil) != 0 && depthStorage &&
      (m_Current.depth->backBuffer || IsDepthStencilRow(m_Api, AsGLES(m_Current.depth)->format))) {
    StencilStateDesc write;
    const StencilStateGLES* current = states.CurrentStencil();
    if (current != nullptr) write = current->sourceState;
    // The stencil write mask also limits glClear, so all 8 bits are opened while the rest of the
    // current state is kept.
    write.writeMask = 255;
    states.SetStencilState(states.CreateStencilState(write), states.CurrentStencilReference());
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  m_Api.Clear(bits, color, depth, stencil);
}

// The contents are not loaded at the next bind, and if the surface is in the pending setup they
// are not stored at the end of that pass either. HonourStoreActions carries out the second part
// once the setup has become current.
void FramebufferManagerGLES::MarkDiscard(RenderSurfaceBase* surface) {
  if (surface == nullptr) return;
  surface->loadAction = kSurfaceLoadDontCare;
  if (GetGraphicsCaps().gles.hasInvalidateFramebuffer &&
      (SetupHolds(m_Pending, AsGLES(surface)) || m_Pending.depth == surface))
    surface->storeAction = 1;
}

// Surfaces are compared by address, so another surface object over the same texture does not count
// as held.
bool FramebufferManagerGLES::SetupHolds(const RenderTargetSetup& setup, const RenderSurfaceGLES* surface) const {
  for (int i = 0; i < setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
    if (setup.color[i] == surface) return true;
  return setup.depth == surface;
}

void FramebufferManagerGLES::ReinitializeBackBuffer() {
  m_BackColor.samples = 1;
  m_BackColor.dim = kGLTexture2D;
  m_BackColor.colorSurface = 1;
  m_BackColor.backBuffer = 1;
  m_BackDepth.samples = 1;
  m_BackDepth.dim = kGLTexture2D;
  m_BackDepth.backBuffer = 1;
  // The device gets both surfaces before the key and the full-size rectangles are taken from their
  // fields.
  m_Device.PointBackBufferAt(&m_BackColor, &m_BackDepth);
  const RenderTargetSetup setup = BackBufferSetup();
  const FramebufferKeyGLES key = FramebufferKeyGLES::FromSetup(setup);
  m_Framebuffers[key] = m_DefaultFramebuffer;
  m_Pending = setup;
  m_PendingFramebuffer = m_DefaultFramebuffer;
  m_PendingValid = true;
  m_PassPending = true;
  m_Viewport = m_Scissor = RectInt{0, 0, m_BackColor.width, m_BackColor.height};
  // The GL binding and rectangles may no longer be what was recorded, so the first is read back
  // and the others are marked for sending again.
  ReReadBinding();
  ForgetIssuedRectangles();
  ChooseValidTarget();
  RunDeferredDeletions();
}

void FramebufferManagerGLES::SetBackBufferSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth,
                                                   uint32_t framebuffer) {
  // The old key is worked out before the copies below, because it is built from the fields they
  // overwrite; afterwards the stale entry could not be found.
  const FramebufferKeyGLES oldKey = FramebufferKeyGLES::FromSetup(BackBufferSetup());
  m_Framebuffers.erase(oldKey);
  if (color != nullptr) std::memcpy(static_cast<void*>(&m_BackColor), color, sizeof(RenderSurfaceGLES));
  if (depth != nullptr) std::memcpy(static_cast<void*>(&m_BackDepth), depth, sizeof(RenderSurfaceGLES));
  // The copies bring over the source's back buffer flags too, so these are set again.
  m_BackColor.backBuffer = 1;
  m_BackDepth.backBuffer = 1;
  m_DefaultFramebuffer = framebuffer;
  m_Framebuffers[FramebufferKeyGLES::FromSetup(BackBufferSetup())] = framebuffer;
}

// Repairs the setups after one was marked invalid. An invalid current setup takes over the pending
// one, or the back buffer if that is invalid too. An invalid pending setup becomes the back buffer
// with a pass pending, so both are valid on return.
void FramebufferManagerGLES::ChooseValidTarget() {
  if (!m_CurrentValid) {
    if (m_PendingValid) {
      BindCurrent(m_Pending, m_PendingFramebuffer);
    } else {
      BindCurrent(BackBufferSetup(), m_DefaultFramebuffer);
    }
  }
  if (!m_PendingValid) {
    m_Pending = BackBufferSetup();
    m_PendingFramebuffer = m_DefaultFramebuffer;
    m_PendingValid = true;
    m_PassPending = true;
  }
}

// Drops every cached framebuffer that uses one of the given objects, where 0 stands for none. The
// default framebuffer stays in the map even when it matches.
void FramebufferManagerGLES::DeleteFramebuffersHolding(uint32_t texture, uint32_t renderbuffer, uint32_t stencil) {
  RenderSurfaceGLES probe{};
  probe.textureID = texture;
  probe.renderbuffer = renderbuffer;
  probe.stencilRenderbuffer = stencil;
  const uint32_t previous = m_Api.GetFramebufferBinding(0);
  bool previousSurvives = true;
  for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();) {
    if (!it->first.Holds(probe) || it->second == m_DefaultFramebuffer) {
      ++it;
      continue;
    }
    uint32_t name = it->second;
    // A framebuffer made elsewhere is only forgotten: its maker deletes it.
    if (m_ExternalFramebuffers.count(name) != 0) {
      it = m_Framebuffers.erase(it);
      continue;
    }
    m_Api.BindFramebuffer(0, name);
    // Attaching renderbuffer 0 detaches whatever is there, texture or renderbuffer, so one call
    // serves both kinds.
    for (uint32_t i = 0; i < it->first.colorCount; ++i)
      m_Api.gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER, 0);
    if (it->first.hasDepth) {
      m_Api.gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
      m_Api.gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    }
    // If the framebuffer bound on entry is among those deleted, the default one is bound at the
    // end instead of a dead name.
    if (name == previous) previousSurvives = false;
    if (name == m_BoundFramebuffer) m_BoundFramebuffer = m_DefaultFramebuffer;
    m_Api.DeleteFramebuffer(name, m_DefaultFramebuffer);
    it = m_Framebuffers.erase(it);
  }
  m_Api.BindFramebuffer(0, previousSurvives ? previous : m_DefaultFramebuffer);
}

void FramebufferManagerGLES::RunDeferredDeletions() {
  for (uint32_t texture : m_DeferredTextures) DeleteFramebuffersHolding(texture, 0, 0);
  // The queue does not say whether a renderbuffer held stencil, so each is looked for in both
  // roles.
  for (uint32_t renderbuffer : m_DeferredRenderbuffers) DeleteFramebuffersHolding(0, renderbuffer, renderbuffer);
  m_DeferredTextures.clear();
  m_DeferredRenderbuffers.clear();
}

// Only the IDs are kept, so the surface itself may be gone by the time RunDeferredDeletions looks
// for its framebuffers.
void FramebufferManagerGLES::QueueDeferredDeletion(const RenderSurfaceGLES& surface) {
  if (surface.textureID != 0) m_DeferredTextures.push_back(surface.textureID);
  if (surface.renderbuffer != 0) m_DeferredRenderbuffers.push_back(surface.renderbuffer);
  if (surface.stencilRenderbuffer != 0) m_DeferredRenderbuffers.push_back(surface.stencilRenderbuffer);
}

// Takes the surface out of use as a target without touching the framebuffers built over it, unlike
// DestroySurface.
void FramebufferManagerGLES::RemoveFromSetups(const RenderSurfaceGLES* surface) {
  if (SetupHolds(m_Current, surface)) m_CurrentValid = false;
  if (SetupHolds(m_Pending, surface)) m_PendingValid = false;
  ChooseValidTarget();
}

// Removes every reference the manager has to the surface, but does not free it. The framebuffers
// go first, then the setups naming it are marked invalid, and ChooseValidTarget picks the
// replacement last, when both marks are known.
void FramebufferManagerGLES::DestroySurface(RenderSurfaceGLES* surface) {
  RemoveFromMipQueue(surface);
  DeleteFramebuffersHolding(surface->textureID, surface->renderbuffer, surface->stencilRenderbuffer);
  const bool pendingHeld = SetupHolds(m_Pending, surface);
  if (SetupHolds(m_Current, surface)) m_CurrentValid = false;
  if (pendingHeld) {
    m_PendingValid = false;
    ORVEX_LOG_ERROR("RenderTexture warning: Destroying active render texture. Switching to main context.");
  }
  ChooseValidTarget();
}

// Copies a multisampled colour surface into a single-sampled one by a blit. It does nothing where
// multisampling is missing or the driver resolves by itself.
void FramebufferManagerGLES::Resolve(RenderSurfaceGLES* source, RenderSurfaceGLES* destination) {
  const GraphicsCaps& caps = GetGraphicsCaps();
  if (!caps.hasMultiSample || caps.hasMultiSampleAutoResolve) return;
  // Only colour is copied, so depth marked for dropping can go before the blit; the colours wait
  // until after it because the blit still reads them.
  if (m_Current.depth != nullptr && m_Current.depth->storeAction == 1) {
    Discard(nullptr, true);
    m_Current.depth->storeAction = 0;
  }
  int index = 0;
  for (int i = 0; i < m_Current.colorCount && i < kMaxSupportedRenderTargets; ++i) {
    const RenderSurfaceGLES* surface = AsGLES(m_Current.color[i]);
    if (surface == nullptr) continue;
    // The source is matched by renderbuffer if it has one, else by texture. Found as the second
    // colour it gives index 1 and so read buffer 4.
    if ((source->renderbuffer != 0 && surface->renderbuffer == source->renderbuffer) ||
        (source->renderbuffer == 0 && surface->textureID == source->textureID)) {
      index = i;
      break;
    }
  }
  // The source is read from the framebuffer that holds it: the bound one when it is bound, else its own.
  const uint32_t from = SetupHolds(m_Current, source) ? m_BoundFramebuffer : FramebufferForColor(source);
  // In a framebuffer of its own the source is the only colour, at attachment 0.
  if (!SetupHolds(m_Current, source)) index = 0;
  const uint32_t into = FramebufferForColor(destination);
  const ApiLayerGLES::Rect rect{0, 0, destination->width, destination->height};
  // Read buffers 3 and up are the colour attachments.
  m_Api.BlitFramebufferSameRect(from, 3 + index, into, rect, 0);
  // The current framebuffer has to be bound again before the store actions, because Discard acts
  // on the bound one.
  m_Api.BindFramebuffer(0, m_BoundFramebuffer);
  HonourStoreActions();
}

void FramebufferManagerGLES::CopyDepthInto(RenderSurfaceGLES* depth) {
  if (!GetGraphicsCaps().gles.hasFramebufferBlit || depth == nullptr) return;
  // The depth wanted is that of the target last set, which may still be waiting to be bound.
  ApplyPending();
  const uint32_t into = FramebufferForDepth(depth);
  const ApiLayerGLES::Rect rect{0, 0, depth->width, depth->height};
  m_Api.BlitFramebufferSameRect(m_BoundFramebuffer, 1, into, rect, 1);
  BindCurrent(m_Current, m_BoundFramebuffer);
}

// Enters a framebuffer made elsewhere, so that GetFramebuffer returns it for this setup and does
// not build one. The set of external names keeps it from being deleted here.
void FramebufferManagerGLES::RegisterFramebuffer(const RenderTargetSetup& setup, uint32_t framebuffer) {
  m_Framebuffers[FramebufferKeyGLES::FromSetup(setup)] = framebuffer;
  if (framebuffer != 0) m_ExternalFramebuffers.insert(framebuffer);
}

// Drops the records without any GL call, for when the names must not be deleted through GL. The
// destructor then finds nothing left to delete.
void FramebufferManagerGLES::ForgetAll() {
  m_Framebuffers.clear();
  m_MipQueue.clear();
  m_DeferredTextures.clear();
  m_DeferredRenderbuffers.clear();
}

// Contexts.

// The API layer keeps the vertex array it found (or made, on desktop core) when it took the context
// over, so a context needs none of its own.
GfxContextGLES::GfxContextGLES(ApiLayerGLES& api, GfxDeviceGLES& device) : framebuffers(api, device) {}

// The vertex array is deleted only while an API layer exists to do it.
GfxContextGLES::~GfxContextGLES() {
  if (vertexArray != 0)
    if (ApiLayerGLES* api = GetApiLayerGLES()) api->DeleteVertexArray(vertexArray);
}

ContextManagerGLES::~ContextManagerGLES() {
  for (auto& [key, context] : m_Contexts) DeleteObjectWithLabel(context, kMemGfxDevice);
  m_Contexts.clear();
}

// Switches to the context of a key and creates its record on first sight. The first record made
// becomes the master, and the key value 1 means the master whatever its real key is.
void ContextManagerGLES::MakeCurrent(void* key) {
  const bool master = key == reinterpret_cast<void*>(1);
  if (master && m_Master != nullptr) {
    m_Current = m_Master;
    m_CurrentKey = m_MasterKey;
  } else if (key != m_CurrentKey || m_Current == nullptr) {
    auto found = m_Contexts.find(key);
    GfxContextGLES* context = nullptr;
    if (found == m_Contexts.end()) {
      context = NewObjectWithLabel<GfxContextGLES>(kMemGfxDevice, __FILE__, __LINE__, m_Api, m_Device);
      m_Contexts.emplace(key, context);
      if (m_Master == nullptr) {
        m_Master = context;
        m_MasterKey = key;
      }
    } else {
      context = found->second;
    }
    m_Current = context;
    m_CurrentKey = key;
  }
  // The API layer's state is reset even when the key did not change.
  m_Api.ResetState();
}

// The records stay in the map, but with no GL names in them, so destroying them later deletes no
// framebuffer or vertex array.
void ContextManagerGLES::ClearAll() {
  for (auto& [key, context] : m_Contexts) {
    context->framebuffers.ForgetAll();
    context->vertexArray = 0;
  }
}
