/*
 * Implements the graphics device in plain memory, with no graphics API behind it. Setters record
 * state that the getters return, draws only add to the statistics, and buffer contents live in
 * system memory where they can be read back. State objects are shared per distinct description,
 * and textures exist only as entries in the device texture map. Compute buffers are kept in a map
 * of their own, and each access to it takes m_ComputeMutex. InitializeNullGfxDevice creates the
 * device and installs it.
 */
#include "Runtime/GfxDevice/NullGfxDevice.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DeviceTextureMap.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace {

// Gives the one state object for a description, creating it on first use, so equal descriptions
// share a pointer. The cache owns the object through a unique_ptr; the returned pointer stays
// valid while the entry exists, even when the cache grows, and callers must not delete it.
template <class Desc, class State, class Cache>
State* Intern(Cache& cache, const Desc& desc) {
  auto found = cache.find(desc);
  if (found != cache.end()) return found->second.get();
  auto state = std::make_unique<State>();
  state->sourceState = desc;
  // Taken before the move, which leaves the unique_ptr empty.
  State* result = state.get();
  cache.emplace(desc, std::move(state));
  return result;
}

// An unchecked cast. It holds because CreateIndexBuffer and CreateVertexBuffer make nothing but
// SystemMemoryBuffer objects; a new buffer class here would break it.
SystemMemoryBuffer* AsSystemBuffer(GfxBuffer* buffer) { return static_cast<SystemMemoryBuffer*>(buffer); }

}  // namespace

// The dynamic vertex buffer.

void SystemMemoryDynamicVBO::DrawRanges(const DynamicVBOChunkInfo& info, const ChannelAssigns& channels,
                                        uint32_t channelMask, VertexDeclaration* declaration,
                                        DrawBuffersRange* ranges, int32_t rangeCount) {
  // Only the description of the chunk is kept, not its bytes, so the readers below see what the
  // buffers contain when they are called.
  m_LastDrawn = info;
  m_HasLastDrawn = true;
  ++m_ChunksDrawn;
  GenericDynamicVBO::DrawRanges(info, channels, channelMask, declaration, ranges, rangeCount);
}

// Copies the vertex bytes of the last drawn chunk, or returns an empty vector when none was drawn
// since the last NewFrame. Both ends are clamped to the buffer: with 1000 bytes, an offset of 900
// and 4 vertices of 88 bytes, the result is the last 100 bytes.
std::vector<uint8_t> SystemMemoryDynamicVBO::GetLastDrawnVertices() const {
  if (!m_HasLastDrawn || m_LastDrawn.vertexBuffer == nullptr) return {};
  const dynamic_array<uint8_t>& bytes = AsSystemBuffer(m_LastDrawn.vertexBuffer)->bytes;
  const size_t begin = std::min<size_t>(m_LastDrawn.vertexByteOffset, bytes.size());
  const size_t end = std::min<size_t>(begin + size_t{m_LastDrawn.vertexCount} * m_LastDrawn.stride, bytes.size());
  return std::vector<uint8_t>(bytes.begin() + begin, bytes.begin() + end);
}

std::vector<uint16_t> SystemMemoryDynamicVBO::GetLastDrawnIndices() const {
  if (!m_HasLastDrawn || !m_LastDrawn.indexed || m_LastDrawn.indexBuffer == nullptr) return {};
  const dynamic_array<uint8_t>& bytes = AsSystemBuffer(m_LastDrawn.indexBuffer)->bytes;
  const size_t begin = std::min<size_t>(m_LastDrawn.indexByteOffset, bytes.size());
  const size_t end = std::min<size_t>(begin + size_t{m_LastDrawn.indexCount} * 2, bytes.size());
  // Indices are 16-bit. If clamping leaves an odd number of bytes, the division drops the last
  // one.
  std::vector<uint16_t> indices((end - begin) / 2);
  // An empty vector may have a null data pointer, which memcpy must not be given.
  if (!indices.empty()) std::memcpy(indices.data(), bytes.data() + begin, indices.size() * 2);
  return indices;
}

void SystemMemoryDynamicVBO::NewFrame(uint16_t frameIndex) {
  GenericDynamicVBO::NewFrame(frameIndex);
  // Makes both readers return nothing until the new frame draws a chunk. The count of drawn chunks
  // runs on across frames.
  m_HasLastDrawn = false;
}

// The device.

NullGfxDevice::NullGfxDevice() {
  SetRenderer(4);
  RenderSurfaceBase* color = AllocRenderSurface(true);
  RenderSurfaceBase* depth = AllocRenderSurface(false);
  // The back buffer is a pair of 64 x 64 records without pixels, enough for code that asks for the
  // size of the target.
  for (RenderSurfaceBase* surface : {color, depth}) {
    surface->width = 64;
    surface->height = 64;
    surface->volumeDepth = 1;
    surface->dim = 2;
    surface->backBuffer = 1;
  }
  SetBackBufferSurfaces(color, depth);
  // The active targets and the current setup are filled in directly instead of through
  // SetRenderTargets, so starting up does not count as a render target change.
  m_ActiveColor[0] = color;
  m_ActiveDepth = depth;
  m_CurrentSetup.color[0] = color;
  m_CurrentSetup.depth = depth;
  m_CurrentSetup.colorCount = 1;
  m_CurrentSetup.cubemapFace = -1;
  m_Viewport = {0, 0, color->width, color->height};
}

NullGfxDevice::~NullGfxDevice() {
  // Geometry jobs are ended before any buffer is released, since they may still be using one.
  EndAllGeometryJobs();
  ReleaseImmediateAndDefaultBuffers();
  ReleaseDynamicVBO();
  // Buffers left by their owners die with the device that made them.
  for (GfxBufferKind kind : {kGfxBufferVertex, kGfxBufferIndex}) {
    // The buffers are gathered first and deleted afterwards, because deleting one inside the
    // callback would change the collection being walked.
    std::vector<GfxBuffer*> left;
    ForEachBuffer(kind, [&](GfxBuffer& buffer) { left.push_back(&buffer); });
    for (GfxBuffer* buffer : left) DeleteBuffer(buffer);
  }
  DeallocRenderSurface(GetBackBufferColorSurface());
  DeallocRenderSurface(GetBackBufferDepthSurface());
}

void NullGfxDevice::Clear(uint32_t, const ColorRGBAf&, float, int) {}

DeviceBlendState* NullGfxDevice::CreateBlendState(const BlendStateDesc& state) {
  return Intern<BlendStateDesc, DeviceBlendState>(m_BlendStates, state);
}
DeviceDepthState* NullGfxDevice::CreateDepthState(const DepthStateDesc& state) {
  return Intern<DepthStateDesc, DeviceDepthState>(m_DepthStates, state);
}
DeviceStencilState* NullGfxDevice::CreateStencilState(const StencilStateDesc& state) {
  return Intern<StencilStateDesc, DeviceStencilState>(m_StencilStates, state);
}
DeviceRasterState* NullGfxDevice::CreateRasterState(const RasterStateDesc& state) {
  return Intern<RasterStateDesc, DeviceRasterState>(m_RasterStates, state);
}

void NullGfxDevice::SetBlendState(const DeviceBlendState* state) {
  // Null selects the default description, so a current state exists after each call.
  m_CurrentBlend = state != nullptr ? state : CreateBlendState(BlendStateDesc());
}

void NullGfxDevice::SetRasterState(const DeviceRasterState* state) {
  m_CurrentRaster = state != nullptr ? state : CreateRasterState(RasterStateDesc());
  // Two states are kept: the one asked for, and the one after the device-wide modifiers. The
  // modifiers are applied to the requested state each time, so they do not pile up when they
  // change.
  m_AppliedRaster = CreateRasterState(ApplyGlobalRasterModifiers(m_CurrentRaster->sourceState));
}

void NullGfxDevice::SetDepthState(const DeviceDepthState* state) {
  // Without an active depth surface the requested state is replaced by the default one. The choice
  // is made at this call, so binding a depth surface later does not bring the requested state
  // back.
  m_CurrentDepth = state != nullptr && m_ActiveDepth != nullptr ? state : CreateDepthState(DepthStateDesc());
}

void NullGfxDevice::SetStencilState(const DeviceStencilState* state, int stencilRef) {
  // Unlike the other three state setters, null is stored as it is and not replaced by a default
  // state.
  m_CurrentStencil = state;
  m_StencilRef = stencilRef;
}

// Switching sRGB writes is a capability this device does not have.
void NullGfxDevice::SetSRGBWrite(bool) { m_SRGBWrite = false; }
bool NullGfxDevice::GetSRGBWrite() const { return m_SRGBWrite; }
// SetBackfaceFlags takes both flags at once, so the other one is read and passed back unchanged.
// SetNegativeScaleBackface does the same the other way round.
void NullGfxDevice::SetUserBackfaceMode(bool enable) { SetBackfaceFlags(enable, GetNegativeScaleBackfaceFlag()); }

void NullGfxDevice::SetForcedCullMode(int cullMode) {
  StoreForcedCullMode(cullMode);
  // Applies the current raster state again so that the new cull mode shows in m_AppliedRaster at
  // once. Before the first SetRasterState there is nothing to reapply.
  if (m_CurrentRaster != nullptr) SetRasterState(m_CurrentRaster);
}

void NullGfxDevice::SetWireframe(bool enable) { m_Wireframe = enable; }
bool NullGfxDevice::GetWireframe() const { return m_Wireframe; }
// The world matrix is a member of this device, while view and projection live in the built-in
// parameter values, from which prepared shader parameters can read them.
void NullGfxDevice::SetWorldMatrix(const Matrix4x4f& matrix) { m_World = matrix; }
void NullGfxDevice::SetViewMatrix(const Matrix4x4f& matrix) {
  GetBuiltinParamValues().matrices[kBuiltinMatrixView] = matrix;
}
void NullGfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix) {
  GetBuiltinParamValues().matrices[kBuiltinMatrixProjection] = matrix;
}

Matrix4x4f NullGfxDevice::GetWorldViewMatrix() const {
  // Works on a copy of the view matrix, so the stored matrices do not change.
  Matrix4x4f result = GetViewMatrix();
  result.MultiplyInPlace(m_World);
  return result;
}

Matrix4x4f NullGfxDevice::GetWorldMatrix() const { return m_World; }
Matrix4x4f NullGfxDevice::GetViewMatrix() const { return GetBuiltinParamValues().matrices[kBuiltinMatrixView]; }
Matrix4x4f NullGfxDevice::GetProjectionMatrix() const {
  return GetBuiltinParamValues().matrices[kBuiltinMatrixProjection];
}
// There is no API whose clip space would need a conversion, so this is the projection matrix as it
// was set.
Matrix4x4f NullGfxDevice::GetDeviceProjectionMatrix() const { return GetProjectionMatrix(); }
void NullGfxDevice::SetNegativeScaleBackface(bool enable) { SetBackfaceFlags(GetUserBackfaceMode(), enable); }
void NullGfxDevice::SetViewport(const RectInt& rect) { m_Viewport = rect; }
RectInt NullGfxDevice::GetViewport() const { return m_Viewport; }

void NullGfxDevice::SetScissorRect(const RectInt& rect) {
  m_Scissor = rect;
  // Setting a rectangle also turns the scissor on. DisableScissor keeps the rectangle, so
  // GetScissorRect still returns the last one.
  m_ScissorEnabled = true;
}

void NullGfxDevice::DisableScissor() { m_ScissorEnabled = false; }
bool NullGfxDevice::IsScissorEnabled() const { return m_ScissorEnabled; }
RectInt NullGfxDevice::GetScissorRect() const { return m_Scissor; }
void NullGfxDevice::SetTextures(ShaderType, int, const GfxTextureParam*) {}
void NullGfxDevice::SetTextureParams(TextureID, int, int, int, int, float, bool, int, int) {}
void NullGfxDevice::SetShaderProperties(const ShaderPropertySheet&) {}
void NullGfxDevice::SetShadersMainThread(SubProgram* const*, const ShaderPropertySheet&, const ShaderPropertySheet*) {}
bool NullGfxDevice::IsShaderActive(ShaderType) const { return false; }
// Sub-programs belong to the shader system, which destroys them itself on this device.
void NullGfxDevice::DestroySubProgram(SubProgram*) {}

GfxBuffer* NullGfxDevice::CreateIndexBuffer() {
  auto* buffer = new SystemMemoryBuffer(kGfxBufferIndex);
  // Linking makes the buffer known to the device; ForEachBuffer then finds it, and the destructor
  // can delete it if its owner has not.
  LinkBuffer(buffer);
  return buffer;
}

GfxBuffer* NullGfxDevice::CreateVertexBuffer() {
  auto* buffer = new SystemMemoryBuffer(kGfxBufferVertex);
  LinkBuffer(buffer);
  return buffer;
}

void NullGfxDevice::UpdateBuffer(GfxBuffer* buffer, int usageMode, int usageFlags, size_t size, const void* data,
                                 int dataFlags) {
  (void)dataFlags;
  if (buffer == nullptr) return;
  SystemMemoryBuffer* storage = AsSystemBuffer(buffer);
  storage->SetDescription(usageMode, usageFlags, size);
  // The storage is resized even without data, which is how a caller reserves space to write later.
  // Resizing may move the bytes, so a pointer from an earlier BeginBufferWrite must not be used
  // after this.
  storage->bytes.resize_initialized(size, 0);
  if (data != nullptr && size != 0) std::memcpy(storage->bytes.data(), data, size);
}

// Returns a pointer straight into the storage, or null for a null buffer, an empty range or one
// that leaves the buffer.
void* NullGfxDevice::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) {
  if (buffer == nullptr) return nullptr;
  SystemMemoryBuffer* storage = AsSystemBuffer(buffer);
  const size_t total = storage->bytes.size();
  // Offset 0 with size 0 stands for the whole buffer. For an empty buffer the size stays 0 and the
  // next check returns null.
  if (offset == 0 && size == 0) size = total;
  // Testing the offset first keeps total - offset from wrapping, and subtracting avoids an
  // overflow in offset + size. With 100 bytes, offset 60 and size 50 fail because 50 is more than
  // 40.
  if (offset > total || size > total - offset || size == 0) return nullptr;
  storage->writeOpen = true;
  return storage->bytes.data() + offset;
}

void NullGfxDevice::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) {
  if (buffer == nullptr) return;
  SystemMemoryBuffer* storage = AsSystemBuffer(buffer);
  storage->writeOpen = false;
  // The bytes are already in place, as the caller wrote into the storage itself; the count is just
  // recorded.
  storage->lastBytesWritten = bytesWritten;
}

VertexDeclaration* NullGfxDevice::GetVertexDeclaration(const VertexChannelsInfo& channels) {
  return m_Declarations.GetVertexDecl(channels);
}

void NullGfxDevice::DrawBuffers(GfxBuffer* indexBuffer, const VertexStream*, int, const DrawBuffersRange* ranges,
                                int rangeCount, VertexDeclaration*, const ChannelAssigns&) {
  BeforeDrawCall();
  for (int i = 0; ranges != nullptr && i < rangeCount; ++i) {
    const DrawBuffersRange& range = ranges[i];
    // With an index buffer the primitives follow from the index count: 8 quad vertices drawn as
    // triangles have 12 indices and count as 4 triangles.
    const uint32_t count = indexBuffer != nullptr ? range.indexCount : range.vertexCount;
    AddDrawCallStats(GetPrimitiveCount(static_cast<GfxPrimitiveType>(range.topology), static_cast<int32_t>(count)),
                     static_cast<int>(range.vertexCount), 1);
  }
}

void NullGfxDevice::SetRenderTargets(const RenderTargetSetup& setup) {
  // The change is counted by comparing with the previous setup, so this must come before
  // m_CurrentSetup is overwritten.
  if (std::memcmp(&setup, &m_CurrentSetup, sizeof(setup)) != 0) GetFrameStats().AddRenderTargetChange();
  m_CurrentSetup = setup;
  m_ActiveColorCount = std::clamp(setup.colorCount, 0, kMaxSupportedRenderTargets);
  // Slots past the count are cleared, so a setup with fewer colour targets leaves no surface of
  // the previous one active.
  for (int i = 0; i < kMaxSupportedRenderTargets; ++i) m_ActiveColor[i] = i < m_ActiveColorCount ? setup.color[i] : nullptr;
  m_ActiveDepth = setup.depth;
}

void NullGfxDevice::ResolveColorSurface(RenderSurfaceBase*, RenderSurfaceBase*) {}

void NullGfxDevice::DiscardContents(RenderSurfaceBase*& surface) {
  // The surface stays allocated and the caller's pointer is unchanged; only its load action is
  // marked.
  if (surface != nullptr) surface->loadAction = kSurfaceLoadDontCare;
}

RenderSurfaceBase* NullGfxDevice::GetActiveRenderColorSurface(int index) {
  return index >= 0 && index < kMaxSupportedRenderTargets ? m_ActiveColor[index] : nullptr;
}
RenderSurfaceBase* NullGfxDevice::GetActiveRenderDepthSurface() { return m_ActiveDepth; }
int NullGfxDevice::GetActiveRenderTargetCount() const { return m_ActiveColorCount; }
size_t NullGfxDevice::GetRenderSurfaceRecordSize(bool) const { return sizeof(RenderSurfaceBase); }
bool NullGfxDevice::CreateColorRenderSurfacePlatform(RenderSurfaceBase*, GfxRenderTextureFormat) { return true; }
bool NullGfxDevice::CreateDepthRenderSurfacePlatform(RenderSurfaceBase*, GfxDepthBufferFormat) { return true; }
void NullGfxDevice::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) {
  // A surface about to go away is taken out of the active targets, so the getters cannot hand out
  // a dangling pointer. Once the depth surface is gone, SetDepthState falls back to the default
  // state.
  for (RenderSurfaceBase*& active : m_ActiveColor)
    if (active == surface) active = nullptr;
  if (m_ActiveDepth == surface) m_ActiveDepth = nullptr;
}
void NullGfxDevice::SetSurfaceHint(RenderSurfaceBase*, int, int) {}

bool NullGfxDevice::UploadTexture2D(TextureID texture, int, const uint8_t*, size_t, int, int, GfxTextureFormat, int, int,
                                    int, int) {
  // The pixels are ignored. The texture ID is mapped to the address of m_UploadedMarker, which
  // merely says that an upload took place; ID 0 is refused.
  return texture != 0 && GetDeviceTextureMap().Set(texture, &m_UploadedMarker);
}

bool NullGfxDevice::UploadTextureSubData2D(TextureID texture, const uint8_t*, size_t, int, int, int, int, int,
                                           GfxTextureFormat, int) {
  // Succeeds only for a texture that already had a full upload and has not been deleted since.
  return IsTextureUploaded(texture);
}

bool NullGfxDevice::UploadTextureCube(TextureID texture, const uint8_t*, size_t, int, int, GfxTextureFormat, int, int,
                                      int) {
  return texture != 0 && GetDeviceTextureMap().Set(texture, &m_UploadedMarker);
}

bool NullGfxDevice::UploadTexture3D(TextureID texture, const uint8_t*, size_t, int, int, int, GfxTextureFormat, int,
                                    int) {
  return texture != 0 && GetDeviceTextureMap().Set(texture, &m_UploadedMarker);
}

void NullGfxDevice::DeleteTexture(TextureID texture) { GetDeviceTextureMap().Erase(texture); }

bool NullGfxDevice::IsTextureUploaded(TextureID texture) const {
  // The marker's address is the test, so a missing entry and an entry with some other value both
  // count as not uploaded.
  return GetDeviceTextureMap().Find(texture) == &m_UploadedMarker;
}

bool NullGfxDevice::IsRenderingAllowed() const { return true; }
void NullGfxDevice::BeginFrame() { SetInsideFrame(true); }
void NullGfxDevice::EndFrame() { SetInsideFrame(false); }
void NullGfxDevice::PresentFrame() { ++m_PresentedFrames; }
bool NullGfxDevice::IsValidState() const { return true; }
void NullGfxDevice::FinishRendering() {}
// Reports failure and leaves the caller's memory unwritten, as there are no pixels to read.
bool NullGfxDevice::CaptureScreenshot(int, int, int, int, uint8_t*) { return false; }
bool NullGfxDevice::ReadbackImage(ImageReference&, int, int, int, int, int, int) { return false; }
void NullGfxDevice::GrabIntoRenderTexture(RenderSurfaceBase*, RenderSurfaceBase*, int, int, int, int) {}
void NullGfxDevice::BeforeDrawCall() {}
void NullGfxDevice::ReloadResources() { InvalidateState(); }
DynamicVBO* NullGfxDevice::CreateDynamicVBO() { return new SystemMemoryDynamicVBO(*this); }

SystemMemoryDynamicVBO* NullGfxDevice::GetSystemMemoryDynamicVBO() {
  // The cast holds because CreateDynamicVBO above creates this class; the two must change
  // together.
  return static_cast<SystemMemoryDynamicVBO*>(&GetDynamicVBO());
}

// Compute storage.

void NullGfxDevice::CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, int flags) {
  if (buffer == 0) return;
  // Dividing the limit avoids an overflow in count * stride. A stride of 0 skips the check and
  // gives an empty buffer. On refusal no storage is made, and later calls with this ID find
  // whatever was there before.
  if (stride != 0 && count > kMaxComputeBufferBytes / stride) return;
  ComputeStorage storage;
  storage.bytes.assign(count * stride, 0);
  // Either of the two bits in 6 gives the buffer a counter. CopyComputeBufferCount and
  // SetComputeBufferCounter refuse buffers without one.
  storage.hasCounter = (flags & 6) != 0;
  // Locked only now, so that allocating and zeroing a large buffer does not hold up other threads.
  // An existing buffer with the same ID is replaced, contents and counter included.
  Mutex::AutoLock lock(m_ComputeMutex);
  m_ComputeStorage[buffer] = std::move(storage);
}

void NullGfxDevice::DestroyComputeBuffer(ComputeBufferID buffer) {
  Mutex::AutoLock lock(m_ComputeMutex);
  m_ComputeStorage.erase(buffer);
}

void NullGfxDevice::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) {
  Mutex::AutoLock lock(m_ComputeMutex);
  auto found = m_ComputeStorage.find(buffer);
  if (found == m_ComputeStorage.end() || size == 0 || data == nullptr) return;
  std::vector<uint8_t>& bytes = found->second.bytes;
  // Writes from the start of the buffer and cuts off what does not fit: 100 bytes into a 64-byte
  // buffer copy 64.
  std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
}

void NullGfxDevice::GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) {
  Mutex::AutoLock lock(m_ComputeMutex);
  auto found = m_ComputeStorage.find(buffer);
  if (found == m_ComputeStorage.end() || destination == nullptr) return;
  const std::vector<uint8_t>& bytes = found->second.bytes;
  // When the buffer is smaller than the request, the rest of the destination keeps its old
  // contents.
  std::memcpy(destination, bytes.data(), std::min(size, bytes.size()));
}

// Writes the source's counter as 4 bytes at a byte offset in the destination. In a 16-byte
// destination the last valid offset is 12; anything beyond is ignored, as are unknown buffers and
// a source without a counter.
void NullGfxDevice::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, int offset) {
  Mutex::AutoLock lock(m_ComputeMutex);
  auto from = m_ComputeStorage.find(source);
  auto to = m_ComputeStorage.find(destination);
  if (from == m_ComputeStorage.end() || to == m_ComputeStorage.end() || !from->second.hasCounter) return;
  std::vector<uint8_t>& bytes = to->second.bytes;
  // The device owns this memory: it never writes outside it, whatever the caller checked.
  if (offset < 0 || bytes.size() < 4 || static_cast<size_t>(offset) > bytes.size() - 4) return;
  std::memcpy(bytes.data() + offset, &from->second.counter, 4);
}

bool NullGfxDevice::HasComputeBufferStorage(ComputeBufferID buffer) {
  Mutex::AutoLock lock(m_ComputeMutex);
  return m_ComputeStorage.count(buffer) != 0;
}

std::vector<uint8_t> NullGfxDevice::ComputeBufferBytes(ComputeBufferID buffer) {
  Mutex::AutoLock lock(m_ComputeMutex);
  auto found = m_ComputeStorage.find(buffer);
  // Returns a copy made under the lock, so the caller can keep it after the buffer is changed or
  // destroyed.
  return found == m_ComputeStorage.end() ? std::vector<uint8_t>() : found->second.bytes;
}

bool NullGfxDevice::SetComputeBufferCounter(ComputeBufferID buffer, uint32_t value) {
  Mutex::AutoLock lock(m_ComputeMutex);
  auto found = m_ComputeStorage.find(buffer);
  // False means that the buffer is unknown or was created without a counter.
  if (found == m_ComputeStorage.end() || !found->second.hasCounter) return false;
  found->second.counter = value;
  return true;
}

GfxDevice* InitializeNullGfxDevice() {
  GfxDevice* device = NewObjectWithLabel<NullGfxDevice>(kMemGfxDevice, __FILE__, __LINE__);
  // The device is installed before it is prepared, so code run by PrepareGfxDevice that asks for
  // the current device gets this one.
  SetGfxDevice(device);
  PrepareGfxDevice(*device);
  return device;
}
