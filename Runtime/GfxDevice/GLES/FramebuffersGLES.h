#pragma once
// Render surfaces and framebuffers of the OpenGL ES back end. A surface is backed by a GL texture (found
// through the device texture map) or by renderbuffers; each distinct combination of surfaces becomes
// one GL framebuffer, made on first use and cached by the context's manager. The manager keeps the
// target GL has bound and the one asked for last, and binds the asked-for one only before the next
// draw, clear or copy, honouring the surfaces' load and store actions on the way.
//
// Main thread (the context's owner) only; no locks.
#include <cstdint>
#include <map>
#include <set>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ApiLayerGLES;
class GfxDeviceGLES;
struct TextureGLES;

// Surface flag bits beyond the creation flags the device interface names.
enum RenderSurfaceFlagsGLES : int32_t {
  kSurfaceHasMips = 1 << 1,
  kSurfaceSRGB = 1 << 2,
  kSurfaceDepthCompare = 1 << 3,
  kSurfaceAutoMips = 1 << 7,
  kSurfaceExternalStorage = 1 << 10,
};

struct RenderSurfaceGLES : RenderSurfaceBase {
  uint32_t renderbuffer;         // multisampled colour or depth storage; 0 when texture-backed
  int32_t format;                // the GL format row
  uint32_t stencilRenderbuffer;  // separate stencil storage, 0 when none
};

inline bool HasStorage(const RenderSurfaceBase* surface) {
  return surface != nullptr && (surface->flags & kSurfaceCreateNoStorage) == 0;
}

// What identifies a framebuffer: the surfaces' GL objects, the level and the face.
struct FramebufferKeyGLES {
  uint32_t colorCount;
  uint32_t colorTextures[kMaxSupportedRenderTargets];
  uint32_t colorRenderbuffers[kMaxSupportedRenderTargets];
  uint32_t depthTexture;
  uint32_t depthRenderbuffer;
  uint32_t stencilRenderbuffer;
  uint32_t mipLevel;
  int32_t face;
  uint8_t hasDepth;

  static FramebufferKeyGLES FromSetup(const RenderTargetSetup& setup);
  bool operator==(const FramebufferKeyGLES& other) const;
  bool operator<(const FramebufferKeyGLES& other) const;
  bool Holds(const RenderSurfaceGLES& surface) const;
};

class FramebufferManagerGLES {
 public:
  FramebufferManagerGLES(ApiLayerGLES& api, GfxDeviceGLES& device);
  ~FramebufferManagerGLES();
  FramebufferManagerGLES(const FramebufferManagerGLES&) = delete;
  FramebufferManagerGLES& operator=(const FramebufferManagerGLES&) = delete;

  // The cached framebuffer of a setup, made when missing.
  uint32_t GetFramebuffer(const RenderTargetSetup& setup);
  // Requests a target; nothing when it equals the pending one and the force bit (4) is clear.
  void SetRenderTargets(const RenderTargetSetup& setup);
  // Binds the requested target when a request is outstanding.
  void ApplyPending();
  void Clear(uint32_t flags, const float color[4], float depth, int stencil);
  // Invalidates the flagged attachments of the bound target (when the caps can).
  void Discard(const bool* colors, bool depth);
  void DiscardBackBufferDepthAtFrameEnd();
  void MarkDiscard(RenderSurfaceBase* surface);

  // Back buffer: re-initialisation on context activation, registration of its surfaces.
  void ReinitializeBackBuffer();
  void SetBackBufferSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth, uint32_t framebuffer);
  void RequestBackBuffer(bool contentsNotNeeded);

  void DestroySurface(RenderSurfaceGLES* surface);
  void QueueDeferredDeletion(const RenderSurfaceGLES& surface);
  void RemoveFromSetups(const RenderSurfaceGLES* surface);

  void Resolve(RenderSurfaceGLES* source, RenderSurfaceGLES* destination);
  void CopyDepthInto(RenderSurfaceGLES* depth);

  // Viewport and scissor as the interface set them; issued to GL only when they differ from the last
  // issued and no target change is outstanding.
  void SetViewport(const RectInt& rect);
  void SetScissor(const RectInt& rect);
  void IssueViewportAndScissor();
  void ForgetIssuedRectangles();
  void ReReadBinding();
  void MarkForReapply() { m_PassPending = true; }
  void GenerateQueuedMips();
  void RemoveFromMipQueue(const RenderSurfaceGLES* surface);

  const RenderTargetSetup& Current() const { return m_Current; }
  const RenderTargetSetup& Pending() const { return m_Pending; }
  uint32_t BoundFramebuffer() const { return m_BoundFramebuffer; }
  uint32_t DefaultFramebuffer() const { return m_DefaultFramebuffer; }
  bool IsPassPending() const { return m_PassPending; }
  RenderSurfaceGLES* BackBufferColor() { return &m_BackColor; }
  RenderSurfaceGLES* BackBufferDepth() { return &m_BackDepth; }
  size_t FramebufferCount() const { return m_Framebuffers.size(); }
  const RectInt& GetViewport() const { return m_Viewport; }
  const RectInt& GetScissor() const { return m_Scissor; }
  // The framebuffer of one colour surface alone, for copies into it.
  uint32_t FramebufferForColor(RenderSurfaceBase* color);
  uint32_t FramebufferForDepth(RenderSurfaceBase* depth);
  // Caches a framebuffer made elsewhere as the one of a setup (replacing what was cached for its key).
  void RegisterFramebuffer(const RenderTargetSetup& setup, uint32_t framebuffer);
  // Forgets every cached GL name without deleting (a lost context).
  void ForgetAll();

 private:
  void BindCurrent(const RenderTargetSetup& setup, uint32_t framebuffer);
  void LabelFromAttachments(const RenderTargetSetup& setup, const FramebufferKeyGLES& key, uint32_t framebuffer);
  void HonourStoreActions();
  void ChooseValidTarget();
  void DeleteFramebuffersHolding(uint32_t texture, uint32_t renderbuffer, uint32_t stencilRenderbuffer);
  void RunDeferredDeletions();
  RenderTargetSetup BackBufferSetup();
  bool SetupHolds(const RenderTargetSetup& setup, const RenderSurfaceGLES* surface) const;

  ApiLayerGLES& m_Api;
  GfxDeviceGLES& m_Device;
  std::map<FramebufferKeyGLES, uint32_t> m_Framebuffers;
  // Framebuffers registered from elsewhere: cached, never deleted here.
  std::set<uint32_t> m_ExternalFramebuffers;
  RenderSurfaceGLES m_BackColor{};
  RenderSurfaceGLES m_BackDepth{};
  uint32_t m_DefaultFramebuffer = 0;
  RenderTargetSetup m_Current{};
  uint32_t m_BoundFramebuffer = 0;
  RenderTargetSetup m_Pending{};
  uint32_t m_PendingFramebuffer = 0;
  bool m_CurrentValid = true;
  bool m_PendingValid = true;
  bool m_PassPending = true;
  RectInt m_Viewport;
  RectInt m_Scissor;
  RectInt m_IssuedViewport;
  RectInt m_IssuedScissor;
  bool m_ViewportIssued = false;
  bool m_ScissorIssued = false;
  dynamic_array<RenderSurfaceGLES*> m_MipQueue{kMemGfxDevice};
  dynamic_array<uint32_t> m_DeferredTextures{kMemDynamicArray};
  dynamic_array<uint32_t> m_DeferredRenderbuffers{kMemDynamicArray};
};

// One platform rendering context: its framebuffers and its vertex array.
struct GfxContextGLES {
  GfxContextGLES(ApiLayerGLES& api, GfxDeviceGLES& device);
  ~GfxContextGLES();
  FramebufferManagerGLES framebuffers;
  uint32_t vertexArray = 0;
};

class ContextManagerGLES {
 public:
  ContextManagerGLES(ApiLayerGLES& api, GfxDeviceGLES& device) : m_Api(api), m_Device(device) {}
  ~ContextManagerGLES();
  ContextManagerGLES(const ContextManagerGLES&) = delete;
  ContextManagerGLES& operator=(const ContextManagerGLES&) = delete;

  // Key 1 is the master context once one exists.
  void MakeCurrent(void* key);
  GfxContextGLES& Current() { return *m_Current; }
  bool HasCurrent() const { return m_Current != nullptr; }
  void ClearAll();
  template <class Visit>
  void ForEachOther(Visit visit) {
    for (auto& [key, context] : m_Contexts)
      if (context != m_Current) visit(*context);
  }
  size_t Count() const { return m_Contexts.size(); }

 private:
  ApiLayerGLES& m_Api;
  GfxDeviceGLES& m_Device;
  std::map<void*, GfxContextGLES*> m_Contexts;
  void* m_CurrentKey = nullptr;
  GfxContextGLES* m_Current = nullptr;
  void* m_MasterKey = nullptr;
  GfxContextGLES* m_Master = nullptr;
};
