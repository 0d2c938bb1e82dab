/*
 * Implements the graphics device on OpenGL ES and desktop GL on top of an API layer, a
 * render-state cache and the current context's framebuffer manager. Setters largely record:
 * matrices raise dirty bits, targets wait in the manager, and BeforeDrawCall brings GL up to date
 * before a draw. Textures are found by ID through the device texture map, which points at records
 * kept here; a record's write stamp decides whether a memory barrier is due. After foreign code
 * has touched GL, InvalidateState must run, or stale caches would suppress calls that are needed.
 */
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/SkinningGLES.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DeviceTextureMap.h"
#include "Runtime/GfxDevice/GLES/BlitHelperGLES.h"
#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "Runtime/GfxDevice/GLES/ComputeGLES.h"
#include "Runtime/GfxDevice/GLES/GLESContext.h"
#include "Runtime/GfxDevice/GLES/GlslProgramGLES.h"
#include "Runtime/GfxDevice/GLES/TexturesGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormats/Image.h"
#include "Runtime/GfxDevice/TextureFormats/ImageBlit.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"

#ifndef GL_BACK_LEFT
#define GL_BACK_LEFT 0x0402
#endif
#ifndef GL_BACK_RIGHT
#define GL_BACK_RIGHT 0x0403
#endif

namespace {

// Differs from 0, which is a real binding meaning no texture, so a unit that has been reset cannot
// be mistaken for one holding texture 0.
constexpr uint32_t kNoTexture = 0xFFFFFFFFu;
// One past the built-in sampler indices 0 to 3. BindTextureUnit turns it into sampler object 0,
// with which GL uses the texture's own sampling parameters.
constexpr int kNoSampler = 4;

// Texture records the device made, by ID; their addresses are what the device texture map holds, so
// the container must keep nodes in place.
std::unordered_map<TextureID, TextureGLES>& OwnedTextures() {
  // A rehash of an unordered_map moves its buckets and not its elements, so a record's address
  // holds until that record is erased. Erase the map entry before the record, or the device
  // texture map is left with a dangling pointer.
  static std::unordered_map<TextureID, TextureGLES> records;
  return records;
}

// The cast is unchecked: a surface handed to this device must have been allocated as a
// RenderSurfaceGLES. Null passes through as null.
RenderSurfaceGLES* AsGLES(RenderSurfaceBase* surface) { return static_cast<RenderSurfaceGLES*>(surface); }

// Counts halvings of the largest side down to 1, plus the base level: 256 x 64 x 1 takes 8
// halvings and gives 9 levels. The 1 in the maximum makes a zero size yield one level.
int FullMipCount(int width, int height, int depth) {
  int size = std::max({width, height, depth, 1});
  int count = 1;
  while (size > 1) size >>= 1, ++count;
  return count;
}

// Primitives drawn from an element count, as the statistics count them (quads as two triangles).
int PrimitivesOf(int topology, int count) {
  // Integer division drops incomplete primitives: 10 quad vertices give 10 / 4 * 2 = 4 triangles.
  // Strips are clamped at 0, so a triangle strip of one vertex does not count as -1.
  switch (topology) {
    case kPrimitiveTriangles: return count / 3;
    case kPrimitiveTriangleStrip: return std::max(count - 2, 0);
    case kPrimitiveQuads: return count / 4 * 2;
    case kPrimitiveLines: return count / 2;
    case kPrimitiveLineStrip: return std::max(count - 1, 0);
    case kPrimitivePoints: return count;
    default: return 0;
  }
}

}  // namespace

// Renderer 11 takes its level from the platform's selection: 2 to 5 become levels 1 to 4, and a
// value outside that range gives 4. Selection 2 therefore ends at level 1, which Init reports as
// renderer 8. A result of 0 means this back end does not serve the renderer, and
// CreateGLESGfxDevice then returns null.
int GLESLevelForRenderer(int renderer, int platformSelection) {
  switch (renderer) {
    case 11: return platformSelection >= 2 && platformSelection <= 5 ? platformSelection - 1 : 4;
    case 17: return 13;
    case 8: return 1;
    default: return 0;
  }
}

GfxDeviceGLES::GfxDeviceGLES() {
  for (UnitRecord& unit : m_Units) unit = {kNoTexture, kNoSampler, 0};
}

GfxDeviceGLES::~GfxDeviceGLES() {
  // A device whose Init failed never reached GL and told no one it exists.
  if (!m_Initialized) return;
  // GL deletes act on the current context, so it is made current before anything is released. The
  // event goes out next, while the device is still whole for its listeners.
  MakeMainGLESContextCurrent();
  NotifyGfxDeviceEvent(this, GetRenderer(), 1);
  EndAllGeometryJobs();
  DeleteSkinningProgramsGLES(m_Api);
  ReleaseDynamicVBO();
  ReleaseImmediateAndDefaultBuffers();
  m_ConstantBuffers.Clear();
  // Its GL buffers go back to the pool, which goes next.
  ReleaseComputeState();
  // The device texture map holds raw pointers into this table, so its entries go first. The
  // records are cleared in one step after the loop, because erasing them inside it would
  // invalidate the iterator.
  for (auto& [id, record] : OwnedTextures()) {
    GetDeviceTextureMap().Erase(id);
    m_Api.DeleteTexture(record.name);
  }
  OwnedTextures().clear();
  DestroyBufferManagerGLES();
  m_Declarations.Clear();
  // Without sampler objects the delete function may have no address, hence the check. The samplers
  // are made on first use, so some slots may still be 0.
  if (GetGraphicsCaps().gles.hasSamplerObjects)
    for (uint32_t& sampler : m_BuiltinSamplers)
      if (sampler != 0) m_Api.DeleteSampler(sampler);
  m_Contexts.reset();
  DestroyBlitHelperGLES();
  // The API layer was given the address of m_DirtyBits in Init; it is taken back before the device
  // goes. The global layer pointer is cleared only if it is this device's, so that another
  // device's layer stays registered.
  m_Api.SetDeviceDirtyBits(nullptr);
  if (GetApiLayerGLES() == &m_Api) SetApiLayerGLES(nullptr);
}

bool GfxDeviceGLES::Init(int level) {
  m_Level = level;
  // Without a context there is nothing to load entry points from: the device would call through null.
  if (!InitMainDisplayGLESContext(level == 1 ? 2 : 3)) return false;
  // The reverse of GLESLevelForRenderer: level 1 is renderer 8, levels 2 to 4 are 11, and higher
  // ones are 17.
  SetRenderer(level == 1 ? 8 : level <= 4 ? 11 : 17);
  // The manager starts with no context in it. SetActiveContext below asks for the first one, and
  // by then the API layer has its entry points and m_States exists, both of which ResetState uses
  // on the way. Moving that call up would dereference a null state cache.
  m_Contexts = std::make_unique<ContextManagerGLES>(m_Api, *this);
  m_Api.Init(m_Level);
  GetGraphicsCaps().gles.level = m_Level;
  m_Api.SetDeviceDirtyBits(&m_DirtyBits);
  m_States = std::make_unique<RenderStateGLES>(m_Api);
  SetActiveContext(reinterpret_cast<void*>(1));
  const GraphicsCaps& caps = GetGraphicsCaps();
  ConsolePrintf("OPENGL LOG: Creating OpenGL%s%d.%d graphics device\n", m_Level >= 1 && m_Level <= 4 ? " ES " : " ",
                caps.glMajorVersion, caps.glMinorVersion);
  InitDeviceState();
  InvalidateState();
  MarkThreadable();
  // The qualified name runs the base version alone, which skips the raster state work that this
  // class's override adds.
  GfxDevice::SetGlobalDepthBias(0, 0);
  // Set after the last step that can fail. Until then the destructor returns at once and sends no
  // shutdown event.
  m_Initialized = true;
  NotifyGfxDeviceEvent(this, GetRenderer(), 0);
  return true;
}

void GfxDeviceGLES::InitDeviceState() {
  ResetState();
  ResetBarriers();
}

// Memory barriers.

namespace {
constexpr int kBarrierTextureFetch = 3;
constexpr int kBarrierPixelBuffer = 6;
constexpr int kBarrierTextureUpdate = 7;
constexpr int kBarrierFramebuffer = 9;
constexpr int kBarrierKinds = 13;
}  // namespace

// Barriers are tracked with stamps. A resource remembers the stamp of its last shader write, each
// barrier kind the stamp of its last issue, and a barrier is due when the kind's stamp is the
// smaller. Both begin at 0, so a texture that no shader has written needs no barrier.
void GfxDeviceGLES::ResetBarriers() {
  std::fill(std::begin(m_BarrierStamp), std::end(m_BarrierStamp), 0);
  m_BarrierCounter = 1;
  m_PendingBarriers = 0;
  m_BarrierMask = kDrawBarrierMask;
}

// For GL work that happens right away, such as a resolve or a copy, and so cannot wait for the
// next draw's flush. The kind's bit is also removed from the pending set, so that flush does not
// issue it again. The stamps advance even where glMemoryBarrier is missing, which keeps later
// comparisons consistent.
void GfxDeviceGLES::ImmediateBarrier(int kind, uint64_t stamp) {
  if (m_BarrierStamp[kind] >= stamp) return;
  if (m_Api.gl.MemoryBarrier != nullptr) m_Api.gl.MemoryBarrier(TranslateMemoryBarrier(kind));
  m_BarrierStamp[kind] = m_BarrierCounter;
  ++m_BarrierCounter;
  m_PendingBarriers &= ~TranslateMemoryBarrier(kind);
}

// Only collects the bit. Several textures needing the same kind, or different kinds, end up in one
// glMemoryBarrier call in FlushBarriers.
void GfxDeviceGLES::PendingBarrier(int kind, uint64_t stamp) {
  if (m_BarrierStamp[kind] < stamp) m_PendingBarriers |= TranslateMemoryBarrier(kind);
}

void GfxDeviceGLES::FlushBarriers() {
  if (m_PendingBarriers == 0) return;
  // Kinds outside the mask are not issued now; their bits stay in m_PendingBarriers for a later
  // flush.
  const uint32_t issue = m_PendingBarriers & m_BarrierMask;
  if (issue != 0 && m_Api.gl.MemoryBarrier != nullptr) m_Api.gl.MemoryBarrier(issue);
  for (int kind = 0; kind < kBarrierKinds; ++kind) {
    const uint32_t bit = TranslateMemoryBarrier(kind);
    if ((issue & bit) == 0) continue;
    // Kinds issued together share one stamp, and the counter moves on once after the loop. The
    // mask then falls back to the one for draws, so another mask lasts for a single flush that had
    // something pending.
    m_BarrierStamp[kind] = m_BarrierCounter;
    m_PendingBarriers &= ~bit;
  }
  ++m_BarrierCounter;
  m_BarrierMask = kDrawBarrierMask;
}

uint64_t GfxDeviceGLES::WriteStampOf(TextureID texture) const {
  const TextureGLES* record = FindTexture(texture);
  // An unknown texture answers 0, and 0 is never newer than a barrier stamp, so no barrier
  // results.
  return record != nullptr ? record->writeStamp : 0;
}

void GfxDeviceGLES::NoteTextureWrittenByShader(TextureID texture) {
  TextureGLES* record = FindTexture(texture);
  // One ahead of the counter, so that a barrier issued before the counter moves does not count as
  // covering this write. With the counter at 5 the write gets 6; a barrier issued next is stamped
  // 5, which is still smaller, and the one after it is stamped 6 and settles the matter.
  if (record != nullptr) record->writeStamp = m_BarrierCounter + 1;
}

void GfxDeviceGLES::SetActiveContext(void* key) {
  m_Contexts->MakeCurrent(key);
  // The caches describe the context that was current before, so they are reset ahead of any GL
  // call made for the new one.
  ResetState();
  FramebufferManagerGLES& framebuffers = Framebuffers();
  framebuffers.GenerateQueuedMips();
  // The display's framebuffer and size come from the platform's context kit.
  RenderSurfaceGLES* color = framebuffers.BackBufferColor();
  RenderSurfaceGLES* depth = framebuffers.BackBufferDepth();
  int width = color->width, height = color->height;
  // When the platform gives no size, the surfaces keep the width and height they had. Colour and
  // depth are written together, as attachments of one framebuffer are expected to match.
  if (GetDisplaySizeGLES(&width, &height)) {
    color->width = depth->width = width;
    color->height = depth->height = height;
    color->volumeDepth = depth->volumeDepth = 1;
  }
  // Format row 0 is taken as not chosen yet. Once a row is set, later activations of the same
  // context leave it alone.
  if (color->format == 0) color->format = m_Api.Tables().GetRenderTextureFormat(0, false);
  if (depth->format == 0) depth->format = m_Api.Tables().GetDepthFormat(2);
  // The display's framebuffer need not be 0, and its name can differ from the one recorded for
  // this context, so the two are compared on each activation.
  if (framebuffers.DefaultFramebuffer() != GetDefaultFramebufferGLES())
    framebuffers.SetBackBufferSurfaces(nullptr, nullptr, GetDefaultFramebufferGLES());
  framebuffers.ReinitializeBackBuffer();
}

void GfxDeviceGLES::MakeContextCurrent(void* context) { SetActiveContext(context); }

void GfxDeviceGLES::ResetState() {
  m_Api.ResetState();
  m_States->Reset();
  // Issued explicitly so that GL and m_ScissorEnabled agree. SetScissorRect enables the test only
  // when the flag is false, and a flag out of step with GL would leave clipping on or off by
  // mistake.
  m_Api.Disable(kGLCapScissorTest);
  m_ScissorEnabled = false;
  for (UnitRecord& unit : m_Units) unit = {kNoTexture, kNoSampler, 0};
  m_HighestUnit = 0;
  // With no active program recorded, the next SetShadersThreadable sees a change and marks the
  // matrices dirty, even if it is given the same program as before.
  m_ActiveProgram = nullptr;
  m_ActiveParameters = nullptr;
}

void GfxDeviceGLES::InvalidateState() {
  GfxDevice::InvalidateState();
  m_States->SetForcedCullMode(-1);
  // All three matrix bits: 1 for world, 2 for view and 4 for projection. The next draw with a
  // program then writes again each built-in matrix that the program reads.
  m_DirtyBits = 7;
  m_WorldViewStale = true;
  ResetState();
  // The winding order goes straight to GL and is issued only when a flag changes, so after foreign
  // GL code it has to be sent again here.
  ApplyFrontFace();
  FramebufferManagerGLES& framebuffers = Framebuffers();
  // Foreign code may have left its own framebuffer, viewport and scissor behind. The manager
  // therefore drops what it believes GL has, and the last call makes it apply the requested target
  // again before the next draw.
  framebuffers.ReReadBinding();
  framebuffers.ForgetIssuedRectangles();
  framebuffers.MarkForReapply();
}

// The target requested last may not be bound yet, and a plugin draws into whatever GL has bound.
// When the plugin is done, EndPluginRendering assumes that it changed any GL state.
void GfxDeviceGLES::BeginPluginRendering() { Framebuffers().ApplyPending(); }
void GfxDeviceGLES::EndPluginRendering() { InvalidateState(); }

void GfxDeviceGLES::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) {
  const float rgba[4] = {color.r, color.g, color.b, color.a};
  Framebuffers().Clear(clearFlags, rgba, depth, stencil);
}

void GfxDeviceGLES::BlendBarrier() {
  const GraphicsCaps& caps = GetGraphicsCaps();
  // Advanced blend modes read the destination. Where the hardware does not keep overlapping draws
  // coherent, GL requires a barrier between them; where it does, the call would only cost time.
  if (caps.hasBlendAdvanced && !caps.hasBlendAdvancedCoherent && m_Api.gl.BlendBarrier != nullptr) m_Api.gl.BlendBarrier();
}

// State.

DeviceBlendState* GfxDeviceGLES::CreateBlendState(const BlendStateDesc& state) {
  // The state cache hands out const objects and the device interface wants plain pointers. The
  // cast serves the signature alone; the object must not be changed through it.
  return const_cast<BlendStateGLES*>(m_States->CreateBlendState(state));
}
DeviceDepthState* GfxDeviceGLES::CreateDepthState(const DepthStateDesc& state) {
  return const_cast<DepthStateGLES*>(m_States->CreateDepthState(state));
}
DeviceStencilState* GfxDeviceGLES::CreateStencilState(const StencilStateDesc& state) {
  return const_cast<StencilStateGLES*>(m_States->CreateStencilState(state));
}
DeviceRasterState* GfxDeviceGLES::CreateRasterState(const RasterStateDesc& state) {
  return const_cast<RasterStateGLES*>(m_States->CreateRasterState(state));
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state) {
  // The pending target is asked, not the bound one, because the state will be used by the next
  // draw, which binds the pending target first. SetDepthState does the same with the depth
  // surface.
  m_States->SetBlendState(static_cast<const BlendStateGLES*>(state), HasStorage(Framebuffers().Pending().color[0]));
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state) {
  m_States->SetDepthState(static_cast<const DepthStateGLES*>(state), HasStorage(Framebuffers().Pending().depth));
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef) {
  m_States->SetStencilState(static_cast<const StencilStateGLES*>(state), stencilRef);
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state) {
  // Remembered because forced culling and the global depth bias change what a raster state means
  // to GL. Their setters apply this state again, and do nothing more when none has been requested
  // so far.
  m_RequestedRaster = static_cast<const RasterStateGLES*>(state);
  m_States->SetRasterState(m_RequestedRaster);
}

void GfxDeviceGLES::SetForcedCullMode(int cullMode) {
  StoreForcedCullMode(cullMode);
  m_States->SetForcedCullMode(cullMode);
  if (m_RequestedRaster != nullptr) m_States->SetRasterState(m_RequestedRaster);
}

void GfxDeviceGLES::SetGlobalDepthBias(float bias, float slopeBias) {
  GfxDevice::SetGlobalDepthBias(bias, slopeBias);
  m_States->SetGlobalDepthBias(bias, slopeBias);
  if (m_RequestedRaster != nullptr) m_States->SetRasterState(m_RequestedRaster);
}

void GfxDeviceGLES::ApplyFrontFace() { m_Api.gl.FrontFace(IsFrontFaceClockwise() ? GL_CW : GL_CCW); }

void GfxDeviceGLES::SetUserBackfaceMode(bool enable) {
  if (enable == GetUserBackfaceMode()) return;
  // The two back-face flags are stored by one call, so each setter passes the other's present
  // value to leave it undisturbed. The winding order is then derived from both.
  SetBackfaceFlags(enable, GetNegativeScaleBackfaceFlag());
  ApplyFrontFace();
}

void GfxDeviceGLES::SetNegativeScaleBackface(bool enable) {
  if (enable == GetNegativeScaleBackfaceFlag()) return;
  SetBackfaceFlags(GetUserBackfaceMode(), enable);
  ApplyFrontFace();
}

void GfxDeviceGLES::SetLineSmoothing(bool enable) {
  // Line smoothing is a desktop capability that ES 2.0 and 3.x do not know; enabling it there
  // would raise a GL error. The polygon-mode cap is what tells the two apart here.
  if (!GetGraphicsCaps().gles.hasPolygonMode) return;
  if (enable)
    m_Api.Enable(kGLCapLineSmooth);
  else
    m_Api.Disable(kGLCapLineSmooth);
}

// Matrices.

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix) {
  m_World = matrix;
  m_DirtyBits |= 1;
  m_WorldViewStale = true;
}

void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix) {
  m_View = matrix;
  m_ViewProjectionStale = true;
  // Setting the view also resets the world matrix to identity, so a caller must set the view first
  // and the world after it. That is why the world bit is raised below together with the view bit.
  m_World = Matrix4x4f::identity;
  GetBuiltinParamValues().matrices[kBuiltinMatrixView] = matrix;
  m_DirtyBits |= 1 | 2;
  m_WorldViewStale = true;
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix) {
  m_Projection = matrix;
  m_ViewProjectionStale = true;
  GetBuiltinParamValues().matrices[kBuiltinMatrixProjection] = matrix;
  // The projection has its own bit and leaves m_WorldViewStale alone, since the world-view product
  // does not depend on it.
  m_DirtyBits |= 4;
}

Matrix4x4f GfxDeviceGLES::GetWorldViewMatrix() const {
  // The product is view times world, computed at most once per change. BeforeDrawCall calls this
  // for its side effect and then reads m_WorldView directly, so the member must keep being
  // refreshed here.
  if (m_WorldViewStale) {
    m_WorldView = m_View;
    m_WorldView.MultiplyInPlace(m_World);
    m_WorldViewStale = false;
  }
  return m_WorldView;
}

// Viewport and scissor.

void GfxDeviceGLES::SetViewport(const RectInt& rect) {
  m_Viewport = rect;
  Framebuffers().SetViewport(rect);
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect) {
  // Setting a rectangle also turns the test on, once; later rectangles skip the GL call.
  // DisableScissor leaves the rectangle stored and only switches the test off.
  if (!m_ScissorEnabled) {
    m_Api.Enable(kGLCapScissorTest);
    m_ScissorEnabled = true;
  }
  m_Scissor = rect;
  Framebuffers().SetScissor(rect);
}

void GfxDeviceGLES::DisableScissor() {
  if (!m_ScissorEnabled) return;
  m_Api.Disable(kGLCapScissorTest);
  m_ScissorEnabled = false;
}

// Textures bound for draws.

void GfxDeviceGLES::BindTextureUnit(uint32_t name, int kind, int unit, int samplerIndex) {
  // Requests outside the record array are dropped silently, which protects the m_Units access
  // below.
  if (unit < 0 || unit >= kGLMaxTextureUnits) return;
  UnitRecord& record = m_Units[unit];
  // The unit is made active even if the binding turns out to be unchanged: callers follow up with
  // texture parameter calls, which act on the active unit.
  m_Api.ActiveTexture(unit);
  if (samplerIndex != record.sampler && GetGraphicsCaps().supportsComputeShaders) {
    uint32_t sampler = 0;
    // Built-in samplers are created on first use and kept until the destructor. The index is split
    // into two arguments: index 0 passes 0 and 1, index 3 passes 1 and 0. Indices outside 0 to 3
    // bind sampler 0.
    if (samplerIndex >= 0 && samplerIndex <= 3) {
      uint32_t& builtin = m_BuiltinSamplers[samplerIndex];
      if (builtin == 0) builtin = m_Api.CreateSampler(samplerIndex & 1, samplerIndex >= 2 ? 0 : 1, 1);
      sampler = builtin;
    }
    m_Api.BindSampler(unit, sampler);
  }
  // The API layer's cache decides whether GL hears of it: helpers that bind through the layer directly
  // (the blit helper) leave this record behind, and the layer's never is.
  m_Api.BindTextureOnUnit(unit, name, kind);
  record = {name, samplerIndex, kind};
  m_HighestUnit = std::max(m_HighestUnit, unit + 1);
}

void GfxDeviceGLES::SetTextures(ShaderType, int count, const GfxTextureParam* textures) {
  for (int i = 0; i < count; ++i) {
    const TextureGLES* record = FindTexture(textures[i].textureID);
    // Sampling data that a shader stored needs a texture-fetch barrier first. It is only queued
    // here, since nothing reads the texture before the draw, and BeforeDrawCall flushes the queue.
    if (record != nullptr) PendingBarrier(kBarrierTextureFetch, record->writeStamp);
    // An ID without a record binds texture 0, so the unit does not go on sampling whatever the
    // previous draw left there.
    BindTextureUnit(record != nullptr ? record->name : 0, record != nullptr ? record->kind : kGLTexture2D,
                    textures[i].textureUnit, kNoSampler);
  }
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel,
                                     float mipBias, bool hasMips, int colorSpace, int depthCompareMode) {
  (void)colorSpace;
  if (dimension != kGLTexture2D && dimension != kGLTexture3D && dimension != kGLTextureCube) return;
  // Parameters may arrive before the first upload. The record and its GL name are made here if
  // needed, and a later upload finds the same ones.
  TextureGLES* record = GetOrCreateTexture(texture, dimension);
  BindTextureUnit(record->name, record->kind, 0, kNoSampler);
  // Filter mode 2 is lowered to 1 for a texture without mips; modes 0 and 1 pass unchanged. In GL,
  // a minification filter that uses mip levels makes a texture lacking them incomplete, and it
  // would not sample properly.
  const int filter = filterMode == 2 && !hasMips ? 1 : filterMode;
  m_Api.SetTextureSampling(record->kind, filter, wrapMode, anisoLevel, hasMips, mipBias, depthCompareMode, -1);
}

// Programs.

void GfxDeviceGLES::SetShadersThreadable(const GpuProgram* const* programs,
                                         const GpuProgramParameters* const* parameters,
                                         const uint8_t* const* parameterBuffers) {
  // Only the vertex slot is looked at: the GLSL program found there covers its other stages too
  // and lists them in GetStagePresent.
  const GpuProgram* vertex = programs[kShaderVertex];
  const auto* glsl = dynamic_cast<const GlslGpuProgramGLES*>(vertex);
  if (glsl == nullptr || !glsl->IsSupported()) {
    // With no active program, BeforeDrawCall skips the matrices and leaves their dirty bits set,
    // so a usable program set later still gets them.
    m_ActiveProgram = nullptr;
    m_ActiveParameters = nullptr;
    return;
  }
  // Uniform values belong to the GL program object, so a different program has not seen the
  // present matrices and needs them all written.
  if (glsl != m_ActiveProgram) m_DirtyBits |= 7;
  m_ActiveProgram = glsl;
  m_ActiveParameters = parameters[kShaderVertex];
  if (parameterBuffers[kShaderVertex] != nullptr && m_ActiveParameters != nullptr) {
    // The packed buffer carries no length: its sections end with their own markers, and the program
    // stops at the texture section's count.
    const_cast<GlslGpuProgramGLES*>(glsl)->ApplyParameters(*m_ActiveParameters, parameterBuffers[kShaderVertex],
                                                           static_cast<size_t>(1) << 20);
  } else {
    // With no values to apply, the program is only made current.
    m_Api.UseProgram(glsl->GetGLProgram(), glsl->HasTessellation());
  }
}

void GfxDeviceGLES::SetShaderProperties(const ShaderPropertySheet& properties) {
  if (m_ActiveProgram == nullptr || m_ActiveParameters == nullptr) return;
  // A member serves as scratch space for the packed values. Unlike the buffer in
  // SetShadersThreadable, this one has a known length, which is passed on as the limit.
  m_ParameterBuffer.clear();
  const_cast<GpuProgramParameters*>(m_ActiveParameters)->SetValuesFromSheet(properties, m_ParameterBuffer);
  const_cast<GlslGpuProgramGLES*>(m_ActiveProgram)
      ->ApplyParameters(*m_ActiveParameters, m_ParameterBuffer.data(), m_ParameterBuffer.size());
}

bool GfxDeviceGLES::IsShaderActive(ShaderType stage) const {
  // The stage is checked against both ends of the enumeration before it is used as an index, so
  // kShaderNone and out-of-range values answer false.
  return m_ActiveProgram != nullptr && stage > kShaderNone && stage < kShaderTypeCount &&
         m_ActiveProgram->GetStagePresent()[stage];
}

void GfxDeviceGLES::DestroySubProgram(SubProgram*) {}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program) {
  // Dropped before the base class destroys the object, so the next draw does not follow a dangling
  // pointer. It also matters for address reuse: a new program allocated at the same place would
  // compare equal to the old one, and its matrices would not be marked dirty.
  if (program == m_ActiveProgram) {
    m_ActiveProgram = nullptr;
    m_ActiveParameters = nullptr;
  }
  GfxDevice::DestroyGpuProgram(program);
}

void GfxDeviceGLES::RegisterConstantBuffer(int nameID, int size) { m_ConstantBuffers.Add(nameID, size); }

// Buffers.

GfxBuffer* GfxDeviceGLES::CreateIndexBuffer() {
  auto* buffer = new DrawBufferGLES(kGfxBufferIndex);
  LinkBuffer(buffer);
  return buffer;
}

GfxBuffer* GfxDeviceGLES::CreateVertexBuffer() {
  auto* buffer = new DrawBufferGLES(kGfxBufferVertex);
  LinkBuffer(buffer);
  return buffer;
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, int usageMode, int usageFlags, size_t size, const void* data,
                                 int dataFlags) {
  (void)dataFlags;
  // Buffers of another class, and null, fail the cast and are ignored without an error.
  if (auto* drawBuffer = dynamic_cast<DrawBufferGLES*>(buffer)) drawBuffer->Update(usageMode, usageFlags, size, data);
}

void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) {
  auto* drawBuffer = dynamic_cast<DrawBufferGLES*>(buffer);
  // The null result for a foreign buffer has to be checked by the caller before it writes.
  return drawBuffer != nullptr ? drawBuffer->BeginWrite(offset, size) : nullptr;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) {
  if (auto* drawBuffer = dynamic_cast<DrawBufferGLES*>(buffer)) drawBuffer->EndWrite(bytesWritten);
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer) { GfxDevice::DeleteBuffer(buffer); }

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsInfo& channels) {
  return m_Declarations.GetVertexDecl(channels);
}

// Draws.

void GfxDeviceGLES::WriteBuiltinMatrix(int slot, const Matrix4x4f& matrix) {
  const BuiltinMatrixBinding& binding = m_ActiveParameters->GetBuiltinMatrix(slot);
  // A negative index means that the program does not read this matrix, so there is nowhere to
  // write it.
  if (binding.index < 0) return;
  // Without a constant buffer the index is a plain uniform location. glUniform writes to the
  // program in use, so the active program must be current by now.
  if (binding.constantBufferInfo == 0) {
    m_Api.gl.UniformMatrix4fv(binding.index, 1, GL_FALSE, matrix.GetPtr());
    return;
  }
  // The low 16 bits name the constant buffer, so the parameter list is compared under the same
  // mask. The first match ends the search, whether or not the buffer is registered.
  const int nameID = binding.constantBufferInfo & 0xFFFF;
  for (const ConstantBufferParameters& buffer : m_ActiveParameters->GetConstantBuffers()) {
    if ((buffer.nameID & 0xFFFF) != nameID) continue;
    const uint32_t entry = m_ConstantBuffers.Find(buffer.nameID, buffer.bindIndex, buffer.size);
    if (entry != ConstantBufferSetGLES::kNotFound)
      m_ConstantBuffers.Write(entry, static_cast<size_t>(binding.index), matrix.GetPtr(), 64);
    return;
  }
}

void GfxDeviceGLES::BeforeDrawCall() {
  // The order matters. The target is bound first, then the shader-writable resources, and the
  // barriers go last of the three so that whatever the earlier steps queued is issued before the
  // draw reads it.
  Framebuffers().ApplyPending();
  BindRandomWriteTargets();
  FlushBarriers();
  const uint32_t dirty = m_DirtyBits;
  if (m_ActiveProgram != nullptr && m_ActiveParameters != nullptr && dirty != 0) {
    // Slots: 0 model-view-projection, 1 model-view, 2 world, 3 world inverse, 4 model-view transposed,
    // 5 model-view inverse transposed.
    // Only the matrices the program reads are derived: most read the first alone, which is then one
    // product with the view-projection kept since the view or projection last changed.
    const auto reads = [this](int slot) { return m_ActiveParameters->GetBuiltinMatrix(slot).index >= 0; };
    // Slots 1, 4 and 5 all derive from the model-view matrix, so it is refreshed once if any of
    // them is read; the code below then uses m_WorldView directly.
    const bool readsModelView = reads(1) || reads(4) || reads(5);
    if (readsModelView) GetWorldViewMatrix();
    // No bit test here: this product depends on world, view and projection, so any dirty bit makes
    // it stale.
    if (reads(0)) {
      Matrix4x4f mvp;
      // Both branches give projection times view times world and differ only in grouping. When the
      // model-view exists anyway, one multiplication by the projection is enough.
      if (readsModelView) {
        mvp = m_Projection;
        mvp.MultiplyInPlace(m_WorldView);
      } else {
        if (m_ViewProjectionStale) {
          m_ViewProjection = m_Projection;
          m_ViewProjection.MultiplyInPlace(m_View);
          m_ViewProjectionStale = false;
        }
        mvp = m_ViewProjection;
        mvp.MultiplyInPlace(m_World);
      }
      WriteBuiltinMatrix(0, mvp);
    }
    // Model-view matrices depend on world and view, bits 1 and 2. After a change of projection
    // alone the bits are 4, and 4 & 3 is 0, so they are left as they are.
    if ((dirty & 3) != 0) {
      if (reads(1)) WriteBuiltinMatrix(1, m_WorldView);
      if (reads(4)) {
        Matrix4x4f transposed = m_WorldView;
        transposed.Transpose();
        WriteBuiltinMatrix(4, transposed);
      }
      if (reads(5)) {
        // Normals need the inverse transpose of the model-view, or scaling that differs between
        // axes would tilt them. The inversion treats the matrix as affine.
        Matrix4x4f inverse;
        InvertAffineMatrix(m_WorldView, inverse);
        inverse.Transpose();
        WriteBuiltinMatrix(5, inverse);
      }
    }
    // A view change gets here too, because SetViewMatrix resets the world matrix and raises bit 1.
    if ((dirty & 1) != 0) {
      if (reads(2)) WriteBuiltinMatrix(2, m_World);
      if (reads(3)) {
        Matrix4x4f inverse;
        InvertAffineMatrix(m_World, inverse);
        WriteBuiltinMatrix(3, inverse);
      }
    }
    // Cleared only inside this branch. A draw without a program leaves the bits set, so the next
    // program is not left with old matrices.
    m_DirtyBits = 0;
  }
  // Must follow the matrix code: WriteBuiltinMatrix may just have written into one of these
  // buffers, and this call is what passes the contents to GL.
  m_ConstantBuffers.UploadAndBind();
}

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, const VertexStream* streams, int streamCount,
                                const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                const ChannelAssigns& channels) {
  if (declaration == nullptr || rangeCount <= 0) return;
  const GraphicsCapsGLES& g = GetGraphicsCaps().gles;
  uint32_t maxVertex = 0;
  // The largest vertex count among the ranges, because one attribute setup can serve several of
  // them.
  for (int r = 0; r < rangeCount; ++r) maxVertex = std::max(maxVertex, ranges[r].vertexCount);
  const VertexChannelsInfo& layout = declaration->channels;
  // Where GL takes a base vertex per draw, the attributes are set once from vertex 0 and each draw
  // passes its own base.
  if (g.hasBaseVertex)
    SetUpVertexAttributes(m_Api, channels, layout, streams, 0, streamCount, static_cast<int>(maxVertex), this);
  BeforeDrawCall();
  auto* indices = dynamic_cast<DrawBufferGLES*>(indexBuffer);
  int previousBase = 0;
  int primitives = 0;
  int vertices = 0;
  for (int r = 0; r < rangeCount; ++r) {
    const DrawBuffersRange& range = ranges[r];
    int baseVertex = range.baseVertex;
    if (!g.hasBaseVertex) {
      // Without base-vertex draws the attribute pointers are moved instead, and the draw gets base
      // 0. They are set again only when the base changes: ranges with bases 0, 0 and 100 cause two
      // setups. The test on r is needed because previousBase starts at 0, which can equal the
      // first range's base.
      if (r == 0 || range.baseVertex != previousBase)
        SetUpVertexAttributes(m_Api, channels, layout, streams, static_cast<uint32_t>(range.baseVertex), streamCount,
                              static_cast<int>(maxVertex), this);
      previousBase = range.baseVertex;
      baseVertex = 0;
    }
    if (m_ActiveProgram != nullptr && m_ActiveProgram->GetStagePresent()[kShaderGeometry] &&
        m_ActiveProgram->GetGeometryInputTopology() != range.topology)
      LogMessageOnce("The given primitive topology does not match with the topology expected by the geometry shader",
                     kLogModeError, 0);
    const bool points = range.topology == kPrimitivePoints && g.enableProgramPointSize;
    // Desktop GL ignores the point size that a shader writes unless this capability is on. It is
    // switched off again after the draw, so it does not leak into other topologies.
    if (points) m_Api.Enable(kGLCapProgramPointSize);
    int count;
    // An index buffer object without a data buffer behind it takes the non-indexed path as well.
    if (indices != nullptr && indices->GetDataBuffer() != nullptr) {
      m_Api.BindElementArrayBuffer(indices->GetDataBuffer()->GetName());
      m_Api.DrawElements(range.topology, range.firstIndexByte, static_cast<int>(range.indexCount), baseVertex, 1);
      count = static_cast<int>(range.indexCount);
    } else {
      m_Api.DrawArrays(range.topology, static_cast<int>(range.firstVertex), static_cast<int>(range.vertexCount), 1);
      count = static_cast<int>(range.vertexCount);
    }
    if (points) m_Api.Disable(kGLCapProgramPointSize);
    primitives += PrimitivesOf(range.topology, count);
    vertices += static_cast<int>(range.vertexCount);
    GetFrameStats().AddDrawCall(PrimitivesOf(range.topology, count), static_cast<int>(range.vertexCount), 1);
  }
  (void)primitives, (void)vertices;
  // Recorded after the loop, once per call and not once per range, for the index buffer and then
  // for each vertex stream.
  if (indices != nullptr && indices->GetDataBuffer() != nullptr) indices->GetDataBuffer()->RecordRender();
  m_ConstantBuffers.MarkUsed();
  for (int s = 0; s < streamCount; ++s) {
    auto* stream = dynamic_cast<DrawBufferGLES*>(streams[s].buffer);
    if (stream != nullptr && stream->GetDataBuffer() != nullptr) stream->GetDataBuffer()->RecordRender();
  }
}

// Render targets.

void GfxDeviceGLES::SetRenderTargets(const RenderTargetSetup& setup) {
  FramebufferManagerGLES& framebuffers = Framebuffers();
  framebuffers.SetRenderTargets(setup);
  // A change of target can change the viewport and scissor that the manager holds, so the device's
  // copies are read back. BeginFrame does the same for the back buffer.
  m_Viewport = framebuffers.GetViewport();
  m_Scissor = framebuffers.GetScissor();
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) {
  if (source == nullptr || destination == nullptr || !source->colorSurface || !destination->colorSurface) {
    ORVEX_LOG_WARNING("RenderTexture: Resolving non-color surfaces.");
    return;
  }
  RenderSurfaceGLES* from = AsGLES(source);
  RenderSurfaceGLES* into = AsGLES(destination);
  const TextureGLES* target = FindTexture(into->textureID);
  // The source must have renderbuffer storage, which is where multisampled colour lives, and the
  // destination must have a texture with a GL name to receive the result.
  if (from->renderbuffer == 0 || target == nullptr || target->name == 0) {
    ORVEX_LOG_WARNING("RenderTexture: Resolving NULL buffers.");
    return;
  }
  // If a shader wrote the destination, that write has to finish before the resolve overwrites it;
  // the resolve is no draw, so the barrier cannot wait for FlushBarriers.
  ImmediateBarrier(kBarrierFramebuffer, target->writeStamp);
  Framebuffers().ApplyPending();
  Framebuffers().Resolve(from, into);
}

void GfxDeviceGLES::CopyCurrentDepthInto(RenderSurfaceBase*, RenderSurfaceBase* depth) {
  Framebuffers().CopyDepthInto(AsGLES(depth));
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceBase*& surface) { Framebuffers().MarkDiscard(surface); }

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderColorSurface(int index) {
  // The answer is the target requested last, which may not be bound in GL yet.
  const RenderTargetSetup& pending = Framebuffers().Pending();
  return index >= 0 && index < pending.colorCount && index < kMaxSupportedRenderTargets ? pending.color[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderDepthSurface() { return Framebuffers().Pending().depth; }

int GfxDeviceGLES::GetActiveRenderTargetCount() const { return m_Contexts->Current().framebuffers.Pending().colorCount; }

void GfxDeviceGLES::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) {
  Framebuffers().SetBackBufferSurfaces(color, depth, GetDefaultFramebufferGLES());
}

bool GfxDeviceGLES::CreateColorRenderSurfacePlatform(RenderSurfaceBase* base, GfxRenderTextureFormat format) {
  RenderSurfaceGLES* surface = AsGLES(base);
  const GraphicsCaps& caps = GetGraphicsCaps();
  surface->format = m_Api.Tables().GetRenderTextureFormat(format, (surface->flags & kSurfaceSRGB) != 0);
  // With a maximum of 4, a request for 8 samples becomes 4 and a request for 0 becomes 1. The
  // inner maximum keeps the upper bound at 1 or more, since std::clamp is undefined when its
  // bounds are reversed.
  surface->samples = std::clamp(surface->samples, 1, std::max(caps.gles.maxSamples, 1));
  surface->renderbuffer = 0;
  surface->stencilRenderbuffer = 0;
  // A renderbuffer is used when the surface has no texture ID, or when it is multisampled and the
  // driver cannot resolve into a texture by itself. Such a surface needs ResolveColorSurface
  // before its contents can be sampled.
  const bool renderbuffer = surface->textureID == 0 || (surface->samples > 1 && !caps.hasMultiSampleAutoResolve);
  // A surface without storage still leaves with its format and sample count set and counts as a
  // success.
  if (!HasStorage(surface)) return true;
  if (renderbuffer) {
    surface->renderbuffer = m_Api.CreateRenderbuffer(surface->samples, surface->format, surface->width, surface->height);
    return true;
  }
  TextureGLES* texture = GetOrCreateTexture(surface->textureID, surface->dim);
  texture->renderTextureFormat = format;
  texture->formatRow = surface->format;
  const GfxTextureParam bind = {0, -1, surface->textureID};
  SetTextures(kShaderFragment, 1, &bind);
  // With external storage the texture's memory comes from its maker, so the record is kept but
  // nothing is allocated.
  if ((surface->flags & kSurfaceExternalStorage) == 0) {
    const int depth = surface->dim == kGLTexture3D ? std::max(surface->volumeDepth, 1) : 1;
    // A full mip chain or a single level; depth counts towards the chain only for 3D textures, as
    // set on the line above.
    const int mips = (surface->flags & kSurfaceHasMips) != 0 ? FullMipCount(surface->width, surface->height, depth) : 1;
    m_Api.AllocateTextureStorage(texture->name, texture->kind, surface->format, mips, surface->width, surface->height,
                                 depth);
  }
  if (texture->kind == kGLTexture2D) m_Api.SetTextureSampling(kGLTexture2D, 1, 1, 0, false, 0, -1, -1);
  return true;
}

bool GfxDeviceGLES::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* base, GfxDepthBufferFormat format) {
  RenderSurfaceGLES* surface = AsGLES(base);
  const GraphicsCaps& caps = GetGraphicsCaps();
  surface->format = m_Api.Tables().GetDepthFormat(format);
  surface->samples = std::clamp(surface->samples, 1, std::max(caps.gles.maxSamples, 1));
  surface->renderbuffer = 0;
  surface->stencilRenderbuffer = 0;
  // Depth mode 0 asks for no depth: the surface stands in the setup without storage.
  if (surface->format == 0) surface->flags |= kSurfaceCreateNoStorage;
  if (!HasStorage(surface)) return true;
  const uint32_t flags = m_Api.Tables().GetFormatRow(surface->format).flags;
  const bool depthStencil = (flags & kGLFormatDepth) != 0 && (flags & kGLFormatStencil) != 0;
  // Unlike colour, a multisampled depth surface gets a renderbuffer even where the driver could
  // resolve automatically.
  if (surface->textureID == 0 || surface->samples > 1) {
    surface->renderbuffer = m_Api.CreateRenderbuffer(surface->samples, surface->format, surface->width, surface->height);
    // Without a packed depth-stencil format the two halves need separate renderbuffers. The sample
    // count and size must equal the depth buffer's, or the framebuffer would be incomplete.
    if (depthStencil && caps.hasStencil && !caps.gles.hasPackedDepthStencil)
      surface->stencilRenderbuffer = m_Api.CreateRenderbuffer(surface->samples, 31, surface->width, surface->height);
    return true;
  }
  TextureGLES* texture = GetOrCreateTexture(surface->textureID, surface->dim);
  const GfxTextureParam bind = {0, -1, surface->textureID};
  SetTextures(kShaderFragment, 1, &bind);
  m_Api.AllocateTextureStorage(texture->name, texture->kind, surface->format, 1, surface->width, surface->height, 1);
  if (texture->kind == kGLTexture2D) m_Api.SetTextureSampling(kGLTexture2D, 1, 1, 0, false, 0, -1, -1);
  if ((surface->flags & kSurfaceDepthCompare) != 0) {
    // With comparison on, a shadow sampler returns the result of reference <= stored depth instead
    // of the depth itself. glTexParameteri acts on the texture bound to the active unit, so these
    // calls have to stay behind the bind above.
    m_Api.gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    m_Api.gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  }
  return true;
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceBase* base) {
  RenderSurfaceGLES* surface = AsGLES(base);
  // Framebuffer objects are not shared between GL contexts, so another context's can be deleted
  // only while that context is current. Those contexts drop the surface from their setups now and
  // queue the rest. This has to happen before the surface's names are zeroed below.
  m_Contexts->ForEachOther([&](GfxContextGLES& context) {
    context.framebuffers.RemoveFromSetups(surface);
    context.framebuffers.QueueDeferredDeletion(*surface);
  });
  // The current context's framebuffers that use the surface go before the textures and
  // renderbuffers attached to them.
  Framebuffers().DestroySurface(surface);
  // A surface over GL objects made elsewhere (a display's buffers) leaves them to their maker: only the
  // device's record of the texture goes.
  if ((surface->flags & kSurfaceExternalStorage) != 0) {
    if (surface->textureID != 0) UnregisterNativeTexture(surface->textureID);
    surface->renderbuffer = surface->stencilRenderbuffer = 0;
    return;
  }
  // Creation gives a surface either a renderbuffer or a texture, and the renderbuffer name tells
  // which of the two has to be freed.
  if (surface->renderbuffer == 0 && surface->textureID != 0) DeleteTexture(surface->textureID);
  if (surface->renderbuffer != 0) m_Api.DeleteRenderbuffer(surface->renderbuffer);
  if (surface->stencilRenderbuffer != 0) m_Api.DeleteRenderbuffer(surface->stencilRenderbuffer);
  surface->renderbuffer = surface->stencilRenderbuffer = 0;
}

// Textures. Each operation is one small function, so that the texture uploads of the back end can take
// them over one by one.

TextureGLES* GfxDeviceGLES::FindTexture(TextureID texture) const {
  // ID 0 stands for no texture and is not looked up.
  return texture != 0 ? static_cast<TextureGLES*>(GetDeviceTextureMap().Find(texture)) : nullptr;
}

TextureGLES* GfxDeviceGLES::GetOrCreateTexture(TextureID texture, int kind) {
  TextureGLES* record = FindTexture(texture);
  if (record == nullptr) {
    record = &OwnedTextures()[texture];
    *record = TextureGLES{0, kind};
    GetDeviceTextureMap().Set(texture, record);
  }
  // A record can exist without a GL name, for instance one made by CreateExternalSurface. Only
  // then is the kind taken from the argument: GL fixes a texture's target when it is first bound,
  // so a named texture keeps the kind it has.
  if (record->name == 0) {
    record->name = m_Api.GenTexture();
    record->kind = kind;
  }
  return record;
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, void* nativeTexture, int dimension) {
  TextureGLES* record = FindTexture(texture);
  if (record == nullptr) {
    record = &OwnedTextures()[texture];
    GetDeviceTextureMap().Set(texture, record);
  }
  *record = TextureGLES{static_cast<uint32_t>(reinterpret_cast<uintptr_t>(nativeTexture)), dimension};
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture) {
  // The map entry goes first, since it points at the record. The GL texture is not deleted,
  // because it belongs to whoever registered it; DeleteTexture is the counterpart for textures the
  // device made.
  GetDeviceTextureMap().Erase(texture);
  OwnedTextures().erase(texture);
}

// External surfaces.

RenderSurfaceBase* GfxDeviceGLES::CreateExternalSurface(RenderSurfaceBase* base, const ExternalSurfaceGLES& description) {
  if (base == nullptr) base = AllocRenderSurface(description.color);
  RenderSurfaceGLES* surface = AsGLES(base);
  if ((description.flags & kSurfaceCreateNoStorage) != 0) {
    // Starts from zero, so that no texture, renderbuffer or format from an earlier use of the
    // surface survives. This works only while the type stays plain data: a virtual function or an
    // owning member would be overwritten.
    std::memset(static_cast<void*>(surface), 0, sizeof(RenderSurfaceGLES));
    surface->samples = 1;
    surface->dim = kGLTexture2D;
    surface->colorSurface = description.color ? 1 : 0;
    surface->width = description.width;
    surface->height = description.height;
    surface->backBuffer = description.backBuffer ? 1 : 0;
    // The other flags of the description are dropped; HasStorage then answers false and the
    // surface merely fills its place in a setup.
    surface->flags = kSurfaceCreateNoStorage;
    return surface;
  }
  surface->textureID = description.textureID;
  surface->flags = description.flags;
  surface->dim = description.dimension;
  surface->width = description.width;
  surface->height = description.height;
  surface->volumeDepth = description.depth;
  surface->samples = std::clamp(description.samples, 1, std::max(GetGraphicsCaps().gles.maxSamples, 1));
  surface->colorSurface = description.color ? 1 : 0;
  surface->backBuffer = description.backBuffer ? 1 : 0;
  surface->renderbuffer = description.renderbuffer;
  // An explicit format row wins; row 0 means that it is looked up from the GL internal format.
  surface->format = description.formatRow != 0 ? description.formatRow
                                               : TranslateTablesGLES::GetFormatFromInternalFormat(description.internalFormat);
  surface->stencilRenderbuffer = 0;
  // A placeholder record with name 0 keeps the ID known until RegisterExternalTexture supplies the
  // GL name.
  if (surface->textureID != 0 && FindTexture(surface->textureID) == nullptr) {
    TextureGLES* record = &OwnedTextures()[surface->textureID];
    *record = TextureGLES{0, surface->dim};
    GetDeviceTextureMap().Set(surface->textureID, record);
  }
  return surface;
}

void GfxDeviceGLES::RegisterExternalTexture(RenderSurfaceBase* surface, uint32_t glTexture) {
  if (surface == nullptr) return;
  // A surface without an ID gets a fresh one here, so the texture can be found through the map
  // from now on.
  if (surface->textureID == 0) surface->textureID = CreateTextureID();
  TextureGLES* record = FindTexture(surface->textureID);
  if (record == nullptr) {
    record = &OwnedTextures()[surface->textureID];
    *record = TextureGLES{0, kGLTexture2D};
    GetDeviceTextureMap().Set(surface->textureID, record);
  }
  // Only the name changes; the kind stays as first recorded, so calling this again when the maker
  // swaps textures is cheap.
  record->name = glTexture;
}

void GfxDeviceGLES::RegisterFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer) {
  RenderTargetSetup setup;
  std::memset(static_cast<void*>(&setup), 0, sizeof(setup));
  setup.color[0] = color;
  setup.depth = depth;
  setup.colorCount = color != nullptr ? 1 : 0;
  // Zeroed memory would mean face 0, and the face is part of the framebuffer key. With -1 the
  // entry is found by later requests that name no face.
  setup.cubemapFace = -1;
  Framebuffers().RegisterFramebuffer(setup, framebuffer);
}

// The uploads themselves (formats GL cannot sample converted or decoded first) are the back end's
// texture functions; the device keeps the texture records and leaves each new texture sampleable.
bool GfxDeviceGLES::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width,
                                    int height, GfxTextureFormat format, int mipCount, int, int, int colorSpace) {
  (void)dimension;
  TextureGLES* record = GetOrCreateTexture(texture, kGLTexture2D);
  PendingBarrier(kBarrierTextureUpdate, record->writeStamp);
  const TextureUploadGLES upload{.data = data, .dataSize = dataSize, .format = format, .width = width,
                                 .height = height, .mipCount = mipCount, .sRGB = colorSpace == 1, .kind = kGLTexture2D};
  UploadTextureLevelsGLES(m_Api, GetGraphicsCaps(), record->name, upload);
  // Bound again after the upload, because the sampling call below acts on the texture that the
  // active unit holds.
  BindTextureUnit(record->name, kGLTexture2D, 0, kNoSampler);
  // GL's initial minification filter uses mip levels, so a texture with a single level would be
  // incomplete and unusable until its parameters were set. Passing whether there are mips avoids
  // that.
  m_Api.SetTextureSampling(kGLTexture2D, 0, 1, 0, mipCount > 1, 0, -1, -1);
  return true;
}

bool GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x,
                                           int y, int width, int height, GfxTextureFormat format, int colorSpace) {
  TextureGLES* record = FindTexture(texture);
  // A partial update needs existing storage, so unlike the full uploads it does not create a
  // texture; it reports failure.
  if (record == nullptr || record->name == 0) return false;
  PendingBarrier(kBarrierTextureUpdate, record->writeStamp);
  const bool uploaded = UploadTextureSubImageGLES(m_Api, GetGraphicsCaps(), record->name, mipLevel, x, y, width, height,
                                                  format, colorSpace == 1, data, dataSize);
  BindTextureUnit(record->name, kGLTexture2D, 0, kNoSampler);
  return uploaded;
}

bool GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize,
                                      int size, GfxTextureFormat format, int mipCount, int, int colorSpace) {
  // Six faces must be present: with 4096 bytes per face, at least 24576. The cast comes before the
  // multiplication, so a large face size does not overflow an int.
  if (data == nullptr || faceDataSize <= 0 || dataSize < static_cast<size_t>(faceDataSize) * 6) return false;
  TextureGLES* record = GetOrCreateTexture(texture, kGLTextureCube);
  PendingBarrier(kBarrierTextureUpdate, record->writeStamp);
  const TextureUploadGLES upload{.data = data, .dataSize = dataSize, .faceStride = static_cast<size_t>(faceDataSize),
                                 .format = format, .width = size, .height = size, .mipCount = mipCount,
                                 .sRGB = colorSpace == 1, .kind = kGLTextureCube};
  UploadTextureLevelsGLES(m_Api, GetGraphicsCaps(), record->name, upload);
  BindTextureUnit(record->name, kGLTextureCube, 0, kNoSampler);
  return true;
}

bool GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                                    int depth, GfxTextureFormat format, int mipCount, int) {
  TextureGLES* record = GetOrCreateTexture(texture, kGLTexture3D);
  PendingBarrier(kBarrierTextureUpdate, record->writeStamp);
  const TextureUploadGLES upload{.data = data, .dataSize = dataSize, .format = format, .width = width,
                                 .height = height, .depth = depth, .mipCount = mipCount, .kind = kGLTexture3D};
  UploadTextureLevelsGLES(m_Api, GetGraphicsCaps(), record->name, upload);
  BindTextureUnit(record->name, kGLTexture3D, 0, kNoSampler);
  return true;
}

void GfxDeviceGLES::DeleteTexture(TextureID texture) {
  TextureGLES* record = FindTexture(texture);
  if (record == nullptr) return;
  const int units = std::min(GetGraphicsCaps().maxTexUnits, kGLMaxTextureUnits);
  // GL may hand out a deleted name again. A unit record left as it is would then seem to hold the
  // new texture.
  for (int unit = 0; unit < units; ++unit)
    if (m_Units[unit].name == record->name) m_Units[unit] = {kNoTexture, kNoSampler, 0};
  uint32_t name = record->name;
  GetDeviceTextureMap().Erase(texture);
  m_Api.DeleteTexture(name);
  // Last, because record points into this table and is invalid from here on.
  OwnedTextures().erase(texture);
}

void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture) {
  const TextureGLES* record = FindTexture(texture);
  return reinterpret_cast<void*>(static_cast<uintptr_t>(record != nullptr ? record->name : 0));
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name) {
  const TextureGLES* record = FindTexture(texture);
  if (record != nullptr && name != nullptr && GetGraphicsCaps().gles.hasDebugLabel)
    m_Api.SetObjectLabel(kGLLabelTexture, record->name, -1, name);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) {
  if (surface == nullptr || name == nullptr || !HasStorage(surface) || !GetGraphicsCaps().gles.hasDebugLabel) return;
  const RenderSurfaceGLES* gles = AsGLES(surface);
  // The renderbuffer is asked first, as it is the real storage of a surface that also carries a
  // texture ID.
  if (gles->renderbuffer != 0)
    m_Api.SetObjectLabel(kGLLabelRenderbuffer, gles->renderbuffer, -1, name);
  else
    SetTextureName(surface->textureID, name);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name) {
  const uint32_t glName = GetGLBufferName(buffer);
  if (glName != 0 && name != nullptr && GetGraphicsCaps().gles.hasDebugLabel)
    m_Api.SetObjectLabel(kGLLabelBuffer, glName, -1, name);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name) {
  const auto* glsl = dynamic_cast<const GlslGpuProgramGLES*>(program);
  if (glsl != nullptr && name != nullptr && GetGraphicsCaps().gles.hasDebugLabel)
    m_Api.SetObjectLabel(kGLLabelProgram, glsl->GetGLProgram(), -1, name);
}

// Frames.

void GfxDeviceGLES::BeginFrame() {
  SetInsideFrame(true);
  FramebufferManagerGLES& framebuffers = Framebuffers();
  // Says that the previous frame's picture is not needed, which can spare a tile-based GPU from
  // loading it.
  framebuffers.RequestBackBuffer(true);
  m_Viewport = framebuffers.GetViewport();
  m_Scissor = framebuffers.GetScissor();
}

void GfxDeviceGLES::EndFrame() {
  FramebufferManagerGLES& framebuffers = Framebuffers();
  // Depth is not shown, so it is given up before the present; a tile-based GPU then need not write
  // it to memory.
  if (GetGraphicsCaps().gles.hasInvalidateFramebuffer) framebuffers.DiscardBackBufferDepthAtFrameEnd();
  GetBufferManagerGLES().AdvanceFrame();
  SetInsideFrame(false);
}

void GfxDeviceGLES::PresentFrame() { PresentContextGLES(); }
bool GfxDeviceGLES::IsValidState() const { return IsGLESContextValid(); }

bool GfxDeviceGLES::HandleInvalidState() {
  bool reset = false;
  if (!HandleInvalidGLESContext(&reset)) return false;
  if (reset) ReloadResources();
  InvalidateState();
  return true;
}

void GfxDeviceGLES::ReloadResources() {
  // First: what the modules give back goes to the buffer pools, whose names are forgotten next; given
  // back afterwards, a dead context's name would be pooled and handed out again.
  GetGraphicsCallbackArray().Invoke();
  GetBufferManagerGLES().InvalidateAll();
  m_Contexts->ClearAll();
  ResetBarriers();
  // The state cache still names the lost context's bindings: it is reset before the uploads below, or
  // a texture given a name the cache believes bound would be filled through whatever is bound instead.
  InvalidateState();
  ReleaseDynamicVBO();
  ReloadGfxResources(kReloadTextures | kReloadShaders | kReloadRenderTextures);
  // Reloading uploads textures and programs and so disturbs bindings again; the second call leaves
  // the caches and GL in a known state for the first draw.
  InvalidateState();
}

void GfxDeviceGLES::FinishRendering() { m_Api.gl.Finish(); }
void GfxDeviceGLES::AcquireThreadOwnership() { MakeMainGLESContextCurrent(); }

void GfxDeviceGLES::ReleaseThreadOwnership() {
  // Submits the queued commands while the context is still current, so that they are not held back
  // once the thread has let go of it.
  m_Api.gl.Flush();
  ClearCurrentGLESContext();
}

bool GfxDeviceGLES::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) {
  if (rgba32 == nullptr || width <= 0 || height <= 0) return false;
  Framebuffers().ApplyPending();
  // ReadPixels takes the read framebuffer, binding 1, while rendering went to the draw
  // framebuffer, binding 0, so the latter is bound for reading. The caller's buffer must hold
  // width * height * 4 bytes.
  m_Api.BindFramebuffer(1, m_Api.GetFramebufferBinding(0));
  m_Api.gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  m_Api.gl.ReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
  return true;
}

bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                  int destY) {
  const int format = image.GetFormat();
  if (format != kTexFormatAlpha8 && format != kTexFormatRGB24 && format != kTexFormatRGBA32 &&
      format != kTexFormatARGB32 && format != kTexFormatRGBAHalf && format != kTexFormatRGBAFloat)
    return false;
  // The region has to fit into the image, as the direct path below writes into its memory without
  // further checks.
  if (width <= 0 || height <= 0 || destX < 0 || destY < 0 || destX + width > image.GetWidth() ||
      destY + height > image.GetHeight())
    return false;
  FramebufferManagerGLES& framebuffers = Framebuffers();
  framebuffers.ApplyPending();
  // Multisampled storage cannot be read: its resolve into a temporary surface is.
  RenderSurfaceBase* temporary = ResolveCurrentIntoTemporary();
  const uint32_t readFrom =
      temporary != nullptr ? framebuffers.FramebufferForColor(temporary) : m_Api.GetFramebufferBinding(0);
  const uint32_t previousRead = m_Api.GetFramebufferBinding(1);
  m_Api.BindFramebuffer(1, readFrom);
  // Rows are written without padding. At GL's default alignment of 4, a row of 3 RGB pixels would
  // take 12 bytes instead of 9 and shift the rows after it.
  m_Api.gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  const GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
  const bool half = format == kTexFormatRGBAHalf || format == kTexFormatRGBAFloat;
  // ES 2.0 knows half floats only through an extension, whose constant has a different value from
  // the core one.
  const GLenum halfType = caps.level == 1 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
  // The image's own GL pair (ARGB32 has none), replaced by the implementation's preferred one where it
  // may be asked: reading in any other pair makes the driver convert.
  GLint readFormat = format == kTexFormatAlpha8 ? GL_ALPHA : format == kTexFormatRGB24 ? GL_RGB : GL_RGBA;
  GLint readType = half ? static_cast<GLint>(halfType) : GL_UNSIGNED_BYTE;
  // The preferred pair depends on the framebuffer bound for reading, so the question comes after
  // the bind above.
  if (caps.canQueryReadFormat) {
    m_Api.gl.GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &readFormat);
    m_Api.gl.GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &readType);
  }
  // Half and float images also get 4 here although their pixels are larger; imagePair is false for
  // them, so the value is not used to address their rows.
  const int pixelBytes = format == kTexFormatAlpha8 ? 1 : format == kTexFormatRGB24 ? 3 : 4;
  const bool imagePair = format != kTexFormatARGB32 && format != kTexFormatRGBAFloat && !half &&
                         readType == GL_UNSIGNED_BYTE &&
                         readFormat == (format == kTexFormatAlpha8 ? GL_ALPHA : format == kTexFormatRGB24 ? GL_RGB : GL_RGBA);
  // Straight into the image's rows when the pair matches and its rows are whole pixels apart; ES 2.0 has
  // no pack row length, so there a row of the image must be as long as a row read.
  const bool wholeRows = image.GetRowBytes() % pixelBytes == 0;
  const int rowLength = image.GetRowBytes() / pixelBytes;
  if (imagePair && wholeRows && (rowLength == width || caps.level != 1)) {
    // Reading 16 pixels per row into an image 64 wide needs a row length of 64, so that each row
    // lands below the one before. It goes back to 0 afterwards, because the setting would affect
    // later reads.
    if (rowLength != width) m_Api.gl.PixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    m_Api.gl.ReadPixels(left, bottom, width, height, static_cast<GLenum>(readFormat), GL_UNSIGNED_BYTE,
                        image.GetRowPtr(destY) + destX * pixelBytes);
    if (rowLength != width) m_Api.gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
  } else {
    // RGBA with unsigned bytes is a pair GL accepts for any normalised colour buffer. BlitImage
    // then converts to the image's format within the clipped region.
    Image staging(width, height, half ? kTexFormatRGBAHalf : kTexFormatRGBA32);
    m_Api.gl.ReadPixels(left, bottom, width, height, GL_RGBA, half ? halfType : GL_UNSIGNED_BYTE,
                        staging.GetImageData());
    ImageReference destination = image.ClipImage(destX, destY, width, height);
    BlitImage(destination, staging, 0);
  }
  // The earlier framebuffer is bound again before the temporary is destroyed, since the one bound
  // for reading may be the temporary's own.
  m_Api.BindFramebuffer(1, previousRead);
  if (temporary != nullptr) DestroyRenderSurface(temporary);
  return true;
}

RenderSurfaceBase* GfxDeviceGLES::ResolveCurrentIntoTemporary() {
  FramebufferManagerGLES& framebuffers = Framebuffers();
  // Looks at the current target, so the caller has to apply the pending one first, as
  // ReadbackImage does.
  RenderSurfaceGLES* current = AsGLES(framebuffers.Current().color[0]);
  // Null tells the caller that the bound framebuffer can be read directly. Otherwise the caller
  // owns the returned surface and must destroy it.
  if (current == nullptr || current->samples <= 1 || current->backBuffer || current->renderbuffer == 0) return nullptr;
  RenderSurfaceBase* temporary =
      CreateRenderColorSurface(CreateTextureID(), current->width, current->height, 1, 1, kGLTexture2D, 0, 0);
  framebuffers.Resolve(current, AsGLES(temporary));
  return temporary;
}

namespace {

// Colour and alpha channels a row's external format holds; false when the format says nothing plain.
bool RowChannels(const GLFormatRow& row, int& color, int& alpha) {
  switch (row.format) {
    case GL_DEPTH_COMPONENT:
    case GL_DEPTH_STENCIL: color = 0, alpha = 0; return true;
    case GL_RGB: color = 3, alpha = 0; return true;
    case GL_RGBA: color = 3, alpha = 1; return true;
    case GL_RG: color = 2, alpha = 0; return true;
    case GL_RED: color = 1, alpha = 0; return true;
    case GL_ALPHA: color = 0, alpha = 1; return true;
    default: return false;
  }
}

// Whether a source row carries every channel a destination row has (and the destination has some).
bool CoversChannels(const GLFormatRow& source, const GLFormatRow& destination) {
  int sourceColor = 0, sourceAlpha = 0, destinationColor = 0, destinationAlpha = 0;
  if (!RowChannels(source, sourceColor, sourceAlpha) || !RowChannels(destination, destinationColor, destinationAlpha))
    return false;
  // GL ES lets a copy drop channels but not invent them. RGBA (3, 1) covers RGB (3, 0); the other
  // way round fails because alpha 0 is less than 1. Depth formats count as (0, 0) and are refused
  // by the two sums.
  return sourceColor + sourceAlpha > 0 && destinationColor + destinationAlpha > 0 && sourceColor >= destinationColor &&
         sourceAlpha >= destinationAlpha;
}

constexpr uint32_t kFloatRow = kGLFormatFloat16 | kGLFormatFloat32;
constexpr int kReadPixelsRow = 3;  // RGBA8: what the read-back fallback can upload

}  // namespace

int GfxDeviceGLES::RenderTextureFormatOfRow(int row, bool sRGB) const {
  // Searches the forward table backwards. The first format that maps to the row wins, and a row
  // that no format maps to gives the default.
  for (int format = 0; format < kGLRenderTextureFormatCount; ++format)
    if (m_Api.Tables().GetRenderTextureFormat(format, sRGB) == row) return format;
  return GetDefaultRTFormat();
}

// Picks one of several routes: a whole-surface resolve, a texture copy, a framebuffer blit, a
// read-back with upload, or a draw through the blit helper. A multisampled source is first
// resolved into a temporary that takes its place. The read binding found on entry is put back at
// the end, and on the early return after a resolve.
void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase*, int x, int y, int width,
                                          int height) {
  if (color == nullptr) return;
  FramebufferManagerGLES& framebuffers = Framebuffers();
  framebuffers.ApplyPending();
  RenderSurfaceGLES* destination = AsGLES(color);
  RenderSurfaceGLES* source = AsGLES(framebuffers.Current().color[0]);
  const TextureGLES* target = FindTexture(destination->textureID);
  if (source == nullptr || target == nullptr) return;
  const GraphicsCaps& caps = GetGraphicsCaps();
  const GraphicsCapsGLES& g = caps.gles;
  const uint32_t previousRead = m_Api.GetFramebufferBinding(1);
  uint32_t readFrom = framebuffers.BoundFramebuffer();
  m_Api.BindFramebuffer(1, readFrom);

  RenderSurfaceBase* temporary = nullptr;
  if (caps.hasMultiSample && !caps.hasMultiSampleAutoResolve) {
    const bool sRGBDiffers = ((source->flags ^ destination->flags) & kSurfaceSRGB) != 0;
    // For the back buffer GL itself is asked, since the display decides its sample count; GL
    // answers 0 when there is no multisampling, hence the comparison with 0 and not 1.
    const bool multisampled = source->backBuffer ? m_Api.GetInteger(GL_SAMPLES) > 0 : source->samples > 1;
    if ((g.hasFramebufferBlit && sRGBDiffers) || multisampled) {
      ImmediateBarrier(kBarrierFramebuffer, target->writeStamp);
      const GLFormatRow& from = m_Api.Tables().GetFormatRow(source->format);
      const GLFormatRow& to = m_Api.Tables().GetFormatRow(destination->format);
      // The direct resolve takes no rectangle, so it serves only when the request covers the whole
      // source.
      const bool whole = x == 0 && y == 0 && width == source->width && height == source->height;
      if (whole && (source->format == destination->format || CoversChannels(from, to))) {
        // The resolve itself is the copy.
        framebuffers.Resolve(source, destination);
        m_Api.BindFramebuffer(1, previousRead);
        return;
      }
      // The temporary needs a device format and not a table row, so the row is mapped back. The
      // back buffer uses the default format instead.
      const int format = source->backBuffer ? GetDefaultRTFormat()
                                            : RenderTextureFormatOfRow(source->format, (source->flags & kSurfaceSRGB) != 0);
      temporary = CreateRenderColorSurface(CreateTextureID(), source->width, source->height, 1, 1, kGLTexture2D, format,
                                           source->flags & kSurfaceSRGB);
      framebuffers.Resolve(source, AsGLES(temporary));
      // The temporary has the source's size, so x, y, width and height remain valid for it.
      source = AsGLES(temporary);
      readFrom = framebuffers.FramebufferForColor(temporary);
      m_Api.BindFramebuffer(1, readFrom);
    }
  }

  const GLFormatRow& sourceRow = m_Api.Tables().GetFormatRow(source->format);
  const GLFormatRow& destinationRow = m_Api.Tables().GetFormatRow(destination->format);
  const bool sourceInteger = (sourceRow.flags & kGLFormatInteger) != 0;
  const bool destinationInteger = (destinationRow.flags & kGLFormatInteger) != 0;
  // Evaluated after the possible swap, so a resolved temporary counts as a texture and can take
  // the drawing route.
  const bool textureSource = source->renderbuffer == 0 && FindTexture(source->textureID) != nullptr;
  ImmediateBarrier(kBarrierTextureUpdate, target->writeStamp);
  // Integer textures need integer samplers in the shader, so they take the copy routes even when
  // they are texture-backed.
  if (!textureSource || sourceInteger) {
    const bool esLevel = g.level >= 1 && g.level <= 4;
    // Equal formats can be copied anywhere. Desktop GL also converts as long as both sides are
    // integer or both are not. On ES neither side may be a float format and the source must cover
    // the destination's channels, so RGBA8 into RGB8 copies while RGB8 into RGBA8 moves on to the
    // blit.
    bool copy = source->format == destination->format;
    if (!copy && !esLevel) copy = sourceInteger == destinationInteger;
    if (!copy && esLevel)
      copy = (sourceRow.flags & kFloatRow) == 0 && (destinationRow.flags & kFloatRow) == 0 &&
             CoversChannels(sourceRow, destinationRow);
    if (copy) {
      // The copy reads the framebuffer bound for reading and writes into the texture bound to the
      // active unit, so the destination is bound first.
      BindTextureUnit(target->name, kGLTexture2D, 0, kNoSampler);
      m_Api.gl.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    } else if (g.hasFramebufferBlit && sourceInteger == destinationInteger) {
      const ApiLayerGLES::Rect from{x, y, width, height};
      const ApiLayerGLES::Rect to{0, 0, width, height};
      // Read buffer 3 is the first colour attachment (the display's own buffer for framebuffer 0).
      m_Api.BlitFramebuffer(readFrom, 3, framebuffers.FramebufferForColor(destination), 0, from, to, 0);
    } else if (destination->format == kReadPixelsRow) {
      ImmediateBarrier(kBarrierPixelBuffer, target->writeStamp);
      // Four bytes per RGBA pixel; the factors are widened before multiplying so that the size
      // does not overflow an int.
      dynamic_array<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, kMemTempAlloc);
      m_Api.gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
      m_Api.gl.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
      BindTextureUnit(target->name, kGLTexture2D, 0, kNoSampler);
      // The pixels were packed without row padding and have to be unpacked in the same way.
      m_Api.gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
      m_Api.gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    } else {
      ORVEX_LOG_ERROR(FormatString("Unsupported render texture format :%d", destination->format).c_str());
    }
  } else {
    const uint32_t into = framebuffers.FramebufferForColor(destination);
    // The draw binding is saved because the helper draws into the destination. If it were not put
    // back, the next draw with no target change outstanding would land there.
    const uint32_t previousDraw = m_Api.GetFramebufferBinding(0);
    m_Api.BindFramebuffer(0, into);
    const RectInt full{0, 0, destination->width, destination->height};
    GetBlitHelperGLES(*this).DrawRegion(*this, source->width, source->height, source->textureID, x, y, width, height,
                                        full);
    m_Api.BindFramebuffer(0, previousDraw);
  }
  // Comes before the temporary is destroyed, as its framebuffer may still be the one bound for
  // reading.
  m_Api.BindFramebuffer(1, previousRead);
  if (temporary != nullptr) DestroyRenderSurface(temporary);
}

// The rest of the operation table.

GfxRenderTextureFormat GfxDeviceGLES::GetDefaultRTFormat() const {
  return GetGraphicsCaps().gles.backbufferRenderTextureFormat;
}

GfxRenderTextureFormat GfxDeviceGLES::GetDefaultHDRRTFormat() const {
  const GraphicsCaps& caps = GetGraphicsCaps();
  return caps.supportsRenderTextureFormat[2] ? 2 : GetDefaultRTFormat();
}

void GfxDeviceGLES::SetStereoTarget(int eye) {
  const uint32_t buffer = eye == 1 ? GL_BACK_RIGHT : GL_BACK_LEFT;
  const uint32_t previous = m_Api.GetFramebufferBinding(0);
  // The left and right back buffers exist only in framebuffer 0. The choice is stored with that
  // framebuffer, so it still holds after the previous one is bound again. Any eye other than 1
  // selects the left buffer.
  m_Api.BindFramebuffer(0, 0);
  m_Api.DrawBuffers(1, &buffer);
  m_Api.BindFramebuffer(0, previous);
}

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO() {
  if (GetGraphicsCaps().preferLargeDynamicBuffers) return new GenericDynamicVBO(*this, 2, 1048576, 65536);
  return new GenericDynamicVBO(*this, 1, 0, 0);
}

// Creation.

GfxDevice* CreateGLESGfxDevice(int renderer) {
  const int level = GLESLevelForRenderer(renderer, GetIOSRenderingAPI());
  if (level == 0) return nullptr;
  GfxDeviceGLES* device = NewObjectWithLabel<GfxDeviceGLES>(kMemGfxDevice, __FILE__, __LINE__);
  if (!device->Init(level)) {
    // Init failed before the device was marked initialised, so the destructor returns early and
    // touches no GL. The memory label must match the one used for the allocation.
    DeleteObjectWithLabel(device, kMemGfxDevice);
    return nullptr;
  }
  return device;
}

void InstallGLESBackEndHooks() {
  // Starts from the installed hooks and changes two of them, so those set by other back ends
  // survive.
  GfxBackEndHooks hooks = GetGfxBackEndHooks();
  hooks.createGLESDevice = &CreateGLESGfxDevice;
  hooks.createGlslProgram = &CreateGlslGpuProgramGLES;
  SetGfxBackEndHooks(hooks);
}

GPUSkinPoseBuffer* GfxDeviceGLES::CreateGPUSkinningPoseBuffer() { return CreateSkinPoseBufferGLES(); }

void GfxDeviceGLES::DeleteGPUSkinningPoseBuffer(GPUSkinPoseBuffer* buffer) { DeleteSkinPoseBufferGLES(buffer); }

void GfxDeviceGLES::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* poses, int boneCount) {
  UpdateSkinPoseBufferGLES(m_Api, buffer, poses, boneCount);
}

void GfxDeviceGLES::SkinOnGPU(const VertexStream& source, GfxBuffer* sourceBuffer, GPUSkinPoseBuffer* poses,
                              GfxBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channelFlags,
                              bool runNow) {
  // The third argument tells ES from desktop GL: levels 1 to 4 give true, higher ones false.
  SkinOnGPUGLES(m_Api, *this, m_Level >= 1 && m_Level <= 4, source, sourceBuffer, poses, destination, vertexCount,
                bonesPerVertex, channelFlags, runNow);
}
