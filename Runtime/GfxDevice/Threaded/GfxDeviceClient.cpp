/*
 * Puts a client device in front of a real one: operations are either encoded into a command stream
 * for a worker or run on the real device at once, as m_Serializing decides. m_CurrentStream is the
 * ring the worker reads or, while a display list is recorded, a growable buffer whose bytes become
 * the list. Objects handed to callers are proxies; their real pointer is filled in directly or
 * later by the worker, so the stream carries proxy addresses. State that callers may query is
 * mirrored here, so that reading it needs no round trip. Work that needs the real device on the
 * caller's thread takes ownership first, which drains the worker, and gives it back afterwards.
 */
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include <atomic>
#include <cstring>

#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"

using namespace gfx_threaded;

namespace {

// 8 << 20 is 8,388,608 bytes, the ring between client and worker. A larger block of data has to
// pass through it in pieces, see WriteBulkData.
constexpr uint32_t kMainStreamSize = 8u << 20;
constexpr int kPlaybackLevels = 4;

// The cast is unchecked: the surface must be a client record. A real device's surface has neither
// `real` nor `contentState` behind its base fields.
ClientRenderSurface* AsClient(RenderSurfaceBase* surface) { return static_cast<ClientRenderSurface*>(surface); }

template <class T>
void WritePointer(ThreadedStreamBuffer& stream, const T* pointer) {
  // The proxy's own address is written, not its real object: that may not exist yet, and a
  // creating or deleting command needs the proxy itself.
  PointerCodec<const T*>::Write(stream, pointer);
}

}  // namespace

// Callers publish their command before coming here, since the worker cannot complete one it has
// not been shown. The acquire fence then makes what the worker stored, such as a proxy's real
// pointer, visible to this thread. Without a worker there is nothing to wait for.
void GfxDeviceClientBase::WaitForWorker() {
  if (m_Worker == nullptr) return;
  m_Worker->WaitForCompletion();
  std::atomic_thread_fence(std::memory_order_acquire);
}

// The order has no meaning beyond being usable by std::map. Two channel layouts share a
// declaration when their bytes are equal, so a difference in one byte makes a second entry.
bool GfxDeviceClient::DeclarationKey::operator<(const DeclarationKey& other) const {
  return std::memcmp(bytes, other.bytes, sizeof(bytes)) < 0;
}

// Construction and start.

GfxDeviceClient::GfxDeviceClient(bool threaded, int creationFlags) : m_CreationFlags(creationFlags) {
  m_Threaded = threaded;
  // Serializing starts with the threading choice and later changes with recording and ownership.
  // m_Threaded itself is not changed in this file after construction.
  m_Serializing = threaded;
  for (int mask = 0; mask < 16; ++mask) m_PrebuiltBlend[mask].sourceState.renderTargetWriteMask = mask;
  for (int write = 0; write < 2; ++write)
    for (int function = 0; function < 9; ++function) {
      // Depth entries lie at write * 9 + function, so writing on with function 4 is entry 13.
      // CreateDepthState uses the same formula, and the two must stay in step.
      m_PrebuiltDepth[write * 9 + function].sourceState.depthWrite = static_cast<uint8_t>(write);
      m_PrebuiltDepth[write * 9 + function].sourceState.depthFunc = static_cast<uint8_t>(function);
    }
  for (int cull = 0; cull < 3; ++cull) m_PrebuiltRaster[cull].sourceState.cullMode = cull;
  if (threaded) {
    m_Levels[0].stream = NewObjectWithLabel<ThreadedStreamBuffer>(kMemGfxThread, __FILE__, __LINE__);
    m_Levels[0].stream->Create(ThreadedStreamBuffer::kModeThreaded, kMainStreamSize);
  }
  // Without threading there is no ring, and the current stream stays empty until a recording
  // switches to level 1. The growable stream below is made in both cases, so lists can be recorded
  // without a worker thread too.
  m_CurrentStream = m_Levels[0].stream;
  m_Levels[1].stream = NewObjectWithLabel<ThreadedStreamBuffer>(kMemGfxThread, __FILE__, __LINE__);
  m_Levels[1].stream->Create(ThreadedStreamBuffer::kModeGrowable, 0);
  // A client that only records or is not installed gets no worker. Start then has nothing to
  // start, and m_Real stays null.
  if ((creationFlags & (kGfxCreateRecordOnly | kGfxCreateDoNotInstall)) == 0)
    m_Worker = new GfxDeviceWorker(kPlaybackLevels, m_Levels[0].stream);
  // The back-buffer records receive the real device's surfaces when it is attached.
  RenderSurfaceBase* color = AllocRenderSurface(true);
  // m_Real is still null here, so AllocRenderSurface returns a bare client record and writes no
  // command.
  RenderSurfaceBase* depth = AllocRenderSurface(false);
  color->backBuffer = 1;
  depth->backBuffer = 1;
  SetBackBufferSurfaces(color, depth);
}

// Brings up the real device through the worker and then, holding that device, links the client's
// fixed objects to it. On false the client must not be used; the factory deletes it.
bool GfxDeviceClient::Start(int renderer) {
  // Without a worker, a record-only client is the one kind that counts as started.
  if (m_Worker == nullptr) return (m_CreationFlags & kGfxCreateRecordOnly) != 0;
  if (m_Threaded && (m_CreationFlags & kGfxCreateNoWorkerThread) != 0) {
    // Nothing else runs a worker without a thread, so the first command the client waited for, or the
    // first full ring, would wait for ever.
    ORVEX_LOG_ERROR("GfxDevice: a threaded device client needs a worker thread of its own; creation flag 0x10 is refused.");
    return false;
  }
  m_Real = m_Worker->Startup(renderer, m_Threaded, (m_CreationFlags & kGfxCreateBackEndFlag) != 0);
  if (m_Real == nullptr) return false;
  // The client itself is never threadable: callers hand it the stages' sub-programs, not prepared values.
  SetRenderer(m_Real->GetRenderer());
  m_ProbeCacheKey = m_Real->GetProbeCacheKey();
  // From here to the end the real device is driven from this thread, so the worker must have let
  // go of it. The scope has to come before the surface copies and the prebuilt states.
  OwnershipScope scope(*this);
  for (int i = 0; i < 2; ++i) {
    RenderSurfaceBase* mine = i == 0 ? GfxDevice::GetBackBufferColorSurface() : GfxDevice::GetBackBufferDepthSurface();
    RenderSurfaceBase* theirs = i == 0 ? m_Real->GetBackBufferColorSurface() : m_Real->GetBackBufferDepthSurface();
    AsClient(mine)->real = theirs;
    // The base fields alone are copied, so the `real` pointer stored just before survives.
    // backBuffer is set again afterwards because the copy overwrites it.
    if (theirs != nullptr) std::memcpy(static_cast<void*>(mine), theirs, sizeof(RenderSurfaceBase));
    mine->backBuffer = 1;
  }
  CreatePrebuiltStates();
  if (m_Real->IsThreadable()) static_cast<GfxThreadableDevice*>(m_Real)->SetRunningOnRenderThread(false);
  return true;
}

// Makes 16 blend, 18 depth and 3 raster states directly on the real device, without commands. It
// needs m_Real and ownership of it, which Start provides.
void GfxDeviceClient::CreatePrebuiltStates() {
  for (ClientBlendState& entry : m_PrebuiltBlend) entry.real = m_Real->CreateBlendState(entry.sourceState);
  for (ClientDepthState& entry : m_PrebuiltDepth) entry.real = m_Real->CreateDepthState(entry.sourceState);
  for (ClientRasterState& entry : m_PrebuiltRaster) entry.real = m_Real->CreateRasterState(entry.sourceState);
}

GfxDeviceClient::~GfxDeviceClient() {
  // These go first because releasing buffers may still send commands, which needs the stream, the
  // worker and m_Real in place.
  ReleaseImmediateAndDefaultBuffers();
  ReleaseDynamicVBO();
  // A quit command is sent when a worker thread was really started: a failed Start leaves m_Real
  // null, and waiting for an answer would then hang.
  if (m_Threaded && m_Real != nullptr && m_Worker != nullptr) {
    m_Levels[0].stream->WriteValueType<uint32_t>(kGfxCommandQuit);
    m_Levels[0].stream->PublishWrites();
    if ((m_CreationFlags & kGfxCreateDoNotInstall) == 0) WaitForWorker();
  }
  // Commands the worker was never going to read still own their proxies; the caches own theirs.
  delete m_Worker;
  m_Worker = nullptr;
  m_Real = nullptr;
  // The client's records are freed directly and the real surfaces behind them are left alone; they
  // came from the real device.
  for (RenderSurfaceBase* surface : {GfxDevice::GetBackBufferColorSurface(), GfxDevice::GetBackBufferDepthSurface()})
    FreeWithLabel(surface, kMemGfxDevice);
  SetBackBufferSurfaces(nullptr, nullptr);
  // The streams go after the worker, which was given the ring's pointer in the constructor.
  if (m_Levels[0].stream != nullptr) DeleteObjectWithLabel(m_Levels[0].stream, kMemGfxThread);
  m_Levels[0].stream = nullptr;
  DeleteObjectWithLabel(m_Levels[1].stream, kMemGfxThread);
  m_Levels[1].stream = nullptr;
}

GfxDevice& GfxDeviceClient::GetRealGfxDeviceForward() { return GetRealGfxDevice(); }

// Mirrored state.

void GfxDeviceClient::InvalidateState() {
  // -1 stands for unknown, besides 0 for off and 1 for on: after an invalidation the client can no
  // longer tell what the device has set.
  m_ScissorState = -1;
  Forward<&GfxDevice::InvalidateState, kGfxCommandInvalidateState>();
}

void GfxDeviceClient::SetDeviceParam(int value) {
  GfxDevice::SetDeviceParam(value);
  Forward<&GfxDevice::SetDeviceParam, kGfxCommandSetDeviceParam>(value);
}

void GfxDeviceClient::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) {
  // The content state becomes 1 (cleared) even for a surface already drawn into, because the clear
  // replaces what was there. Depth and stencil share one surface, so clearing either marks it.
  if (m_ContentTracking) {
    if ((clearFlags & kGfxClearColor) != 0)
      for (int i = 0; i < m_ActiveColorCount; ++i) SetContentState(m_ActiveColor[i], 1);
    if ((clearFlags & (kGfxClearDepth | kGfxClearStencil)) != 0) SetContentState(m_ActiveDepth, 1);
  }
  Forward<&GfxDevice::Clear, kGfxCommandClear>(clearFlags, color, depth, stencil);
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool enable) {
  // An unchanged value sends nothing. In the client's own matrices the flag takes part at the next
  // SetProjectionMatrix, which reads it to derive the device projection.
  if (enable == m_InvertProjection) return;
  m_InvertProjection = enable;
  GfxDevice::SetInvertProjectionMatrix(enable);
  Forward<&GfxDevice::SetInvertProjectionMatrix, kGfxCommandSetInvertProjectionMatrix>(enable);
}

void GfxDeviceClient::SetSRGBWrite(bool enable) {
  m_SRGBWrite = enable;
  Forward<&GfxDevice::SetSRGBWrite, kGfxCommandSetSRGBWrite>(enable);
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable) {
  // The two backface flags are stored together, so each setter hands in the other's present value;
  // otherwise setting one would reset the other.
  SetBackfaceFlags(enable, GetNegativeScaleBackfaceFlag());
  Forward<&GfxDevice::SetUserBackfaceMode, kGfxCommandSetUserBackfaceMode>(enable);
}

void GfxDeviceClient::SetNegativeScaleBackface(bool enable) {
  SetBackfaceFlags(GetUserBackfaceMode(), enable);
  Forward<&GfxDevice::SetNegativeScaleBackface, kGfxCommandSetNegativeScaleBackface>(enable);
}

void GfxDeviceClient::SetForcedCullMode(int cullMode) {
  StoreForcedCullMode(cullMode);
  Forward<&GfxDevice::SetForcedCullMode, kGfxCommandSetForcedCullMode>(cullMode);
}

void GfxDeviceClient::SetWireframe(bool enable) {
  m_Wireframe = enable;
  Forward<&GfxDevice::SetWireframe, kGfxCommandSetWireframe>(enable);
}

void GfxDeviceClient::SetLODFadeValue(float value) {
  GfxDevice::SetLODFadeValue(value);
  Forward<&GfxDevice::SetLODFadeValue, kGfxCommandSetLODFadeValue>(value);
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias) {
  GfxDevice::SetGlobalDepthBias(bias, slopeBias);
  Forward<&GfxDevice::SetGlobalDepthBias, kGfxCommandSetGlobalDepthBias>(bias, slopeBias);
}

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix) {
  m_World = matrix;
  // Bit 1 marks a changed world matrix and bit 2 a changed view. Either makes the cached
  // world-view product stale, and GetWorldViewMatrix rebuilds it on the next request.
  m_DirtyBits |= 1;
  Forward<&GfxDevice::SetWorldMatrix, kGfxCommandSetWorldMatrix>(matrix);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix) {
  m_View = matrix;
  m_DirtyBits |= 3;
  // The product uses the device projection as it stands now, so the projection has to be set
  // before the view for both to be in it.
  m_ViewProjection = m_DeviceProjection;
  m_ViewProjection.MultiplyInPlace(m_View);
  // Setting the view resets the world matrix to identity. A caller that needs its own world matrix
  // must set it after the view.
  m_World = Matrix4x4f::identity;
  GetBuiltinParamValues().matrices[kBuiltinMatrixView] = matrix;
  Forward<&GfxDevice::SetViewMatrix, kGfxCommandSetViewMatrix>(matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix) {
  m_Projection = matrix;
  m_DirtyBits |= 4;
  m_DeviceProjection = matrix;
  // The real device is asked directly, even while commands are being serialized, because the
  // client needs the converted matrix at once. Without a real device the matrix stays as the
  // caller gave it.
  if (m_Real != nullptr)
    m_Real->CalculateDeviceProjectionMatrix(m_DeviceProjection, GetGraphicsCaps().isGLES,
                                            m_InvertProjection);
  GetBuiltinParamValues().matrices[kBuiltinMatrixProjection] = matrix;
  Forward<&GfxDevice::SetProjectionMatrix, kGfxCommandSetProjectionMatrix>(matrix);
}

Matrix4x4f GfxDeviceClient::GetWorldViewMatrix() const {
  // The product is computed on demand and cached. Bits 1 and 2 are cleared, while bit 4, set by
  // the projection, is kept.
  if ((m_DirtyBits & 3) != 0) {
    m_WorldView = m_View;
    m_WorldView.MultiplyInPlace(m_World);
    m_DirtyBits &= ~3u;
  }
  return m_WorldView;
}

void GfxDeviceClient::SetViewport(const RectInt& rect) {
  m_Viewport = rect;
  Forward<&GfxDevice::SetViewport, kGfxCommandSetViewport>(rect);
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect) {
  m_Scissor = rect;
  // 1 means a scissor rectangle is in force. DisableScissor changes the state and leaves the
  // rectangle stored.
  m_ScissorState = 1;
  Forward<&GfxDevice::SetScissorRect, kGfxCommandSetScissorRect>(rect);
}

void GfxDeviceClient::DisableScissor() {
  m_ScissorState = 0;
  Forward<&GfxDevice::DisableScissor, kGfxCommandDisableScissor>();
}

bool GfxDeviceClient::IsShaderActive(ShaderType stage) const {
  // The answer comes from the current level, so during a recording it reflects the shaders set in
  // that recording, starting from the flags BeginRecording copied in.
  return stage >= 0 && stage < kShaderTypeCount && m_Level->stageFlags[stage];
}

// State objects: the common descriptors come from fixed tables, the rest from caches by value; a new
// entry is handed out at once and the worker fills in its real object.

template <class Entry, class Desc, class Create>
Entry* GfxDeviceClient::FindOrCreateState(std::map<Desc, std::unique_ptr<Entry>>& cache, const Desc& desc,
                                          uint32_t command, Create create) {
  // The map owns its entries through unique_ptr, so a returned pointer stays good when later
  // descriptors are added. Equal descriptors get the same object, and callers may compare states
  // by address.
  auto found = cache.find(desc);
  if (found != cache.end()) return found->second.get();
  auto entry = std::make_unique<Entry>();
  entry->sourceState = desc;
  Entry* result = entry.get();
  cache.emplace(desc, std::move(entry));
  if (m_Real == nullptr) return result;
  if (m_Serializing) {
    // The command carries the entry's address and not the descriptor, so sourceState must be
    // filled in before this point. Commands are read in order, so a later one that uses the state
    // finds its real object set.
    m_CurrentStream->WriteValueType<uint32_t>(command);
    WritePointer(*m_CurrentStream, result);
    m_CurrentStream->PublishWrites();
  } else {
    result->real = create(*m_Real, desc);
  }
  return result;
}

DeviceBlendState* GfxDeviceClient::CreateBlendState(const BlendStateDesc& state) {
  if (m_UsePrebuiltStates && state.renderTargetWriteMask >= 0 && state.renderTargetWriteMask < 16) {
    // The write mask picks the candidate, but the whole descriptor has to match: a state with
    // blending and mask 15 fails the comparison and goes to the cache.
    const ClientBlendState& prebuilt = m_PrebuiltBlend[state.renderTargetWriteMask];
    if (prebuilt.sourceState == state) return &m_PrebuiltBlend[state.renderTargetWriteMask];
  }
  return FindOrCreateState(m_BlendStates, state, kGfxCommandCreateBlendState,
                           [](GfxDevice& real, const BlendStateDesc& desc) { return real.CreateBlendState(desc); });
}

DeviceDepthState* GfxDeviceClient::CreateDepthState(const DepthStateDesc& state) {
  // Here the index alone decides and no comparison follows. Values outside 2 x 9 go to the cache
  // instead of reading past the table.
  if (m_UsePrebuiltStates && state.depthWrite < 2 && state.depthFunc < 9)
    return &m_PrebuiltDepth[state.depthWrite * 9 + state.depthFunc];
  return FindOrCreateState(m_DepthStates, state, kGfxCommandCreateDepthState,
                           [](GfxDevice& real, const DepthStateDesc& desc) { return real.CreateDepthState(desc); });
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const StencilStateDesc& state) {
  return FindOrCreateState(m_StencilStates, state, kGfxCommandCreateStencilState,
                           [](GfxDevice& real, const StencilStateDesc& desc) { return real.CreateStencilState(desc); });
}

DeviceRasterState* GfxDeviceClient::CreateRasterState(const RasterStateDesc& state) {
  // Prebuilt raster states have no depth bias, so a descriptor with either bias set must take the
  // cache path, even when its cull mode is in range.
  if (m_UsePrebuiltStates && state.depthBias == 0 && state.slopeScaledDepthBias == 0 && state.cullMode >= 0 &&
      state.cullMode < 3)
    return &m_PrebuiltRaster[state.cullMode];
  return FindOrCreateState(m_RasterStates, state, kGfxCommandCreateRasterState,
                           [](GfxDevice& real, const RasterStateDesc& desc) { return real.CreateRasterState(desc); });
}

// Textures and shaders.

void GfxDeviceClient::SetTextures(ShaderType stage, int count, const GfxTextureParam* textures) {
  // Encodes the stage, the count and then the records in one block. They are copied, so the caller
  // may reuse its array at once. A negative count is written as 0. Nothing is published here; the
  // command becomes visible with the next publication.
  if (m_Real == nullptr) return;
  if (!m_Serializing) return m_Real->SetTextures(stage, count, textures);
  ThreadedStreamBuffer& stream = *m_CurrentStream;
  stream.WriteValueType<uint32_t>(kGfxCommandSetTextures);
  stream.WriteValueType<uint32_t>(static_cast<uint32_t>(stage));
  const int32_t written = count > 0 ? count : 0;
  stream.WriteValueType<int32_t>(written);
  if (written != 0)
    std::memcpy(stream.GetWriteDataPointer(static_cast<uint32_t>(written) * sizeof(GfxTextureParam), 4), textures,
                static_cast<size_t>(written) * sizeof(GfxTextureParam));
}

void GfxDeviceClient::SetShadersMainThread(SubProgram* const* programs, const ShaderPropertySheet& properties,
                                           const ShaderPropertySheet* globals) {
  if (m_Real == nullptr) return;
  // The flags are stored before the paths divide, so IsShaderActive answers correctly at once
  // however the programs travel.
  for (int stage = 0; stage < kShaderTypeCount; ++stage) m_Level->stageFlags[stage] = programs[stage] != nullptr;
  // Tells a list made from this level that it sets shaders; CallDisplayList then copies its stage
  // flags back to the caller's level.
  m_Level->shadersSet = true;
  const GfxSubProgramHooks& hooks = GetGfxSubProgramHooks();
  // Values can be prepared here only for a threadable device and with both hooks installed.
  // Otherwise the operation is forwarded with command 0, the value that stands for no command.
  if (!m_Real->IsThreadable() || hooks.gpuProgram == nullptr || hooks.parameters == nullptr) {
    Forward<&GfxDevice::SetShadersMainThread, 0>(programs, properties, globals);
    return;
  }
  // A threadable device takes each stage's values prepared here, with this device's built-in values.
  const GpuProgram* gpu[kShaderTypeCount] = {};
  const GpuProgramParameters* parameters[kShaderTypeCount] = {};
  for (int stage = 0; stage < kShaderTypeCount; ++stage) {
    if (programs[stage] == nullptr) continue;
    gpu[stage] = hooks.gpuProgram(programs[stage]);
    GpuProgramParameters* stageParameters = hooks.parameters(programs[stage]);
    // The parameters must be ready before PrepareValues uses them on either path below.
    if (stageParameters->GetStatus() != GpuProgramParameters::kStatusReady) stageParameters->MakeReady();
    parameters[stage] = stageParameters;
  }
  auto* threadable = static_cast<GfxThreadableDevice*>(m_Real);
  if (!m_Serializing) {
    // These arrays own the prepared bytes and must live until SetShadersThreadable returns, since
    // `buffers` merely points into them. Stages without a program keep null pointers.
    dynamic_array<uint8_t> values[kShaderTypeCount];
    const uint8_t* buffers[kShaderTypeCount] = {};
    for (int stage = 0; stage < kShaderTypeCount; ++stage) {
      if (parameters[stage] == nullptr) continue;
      const_cast<GpuProgramParameters*>(parameters[stage])->PrepareValues(&properties, globals, values[stage],
                                                                          &GetBuiltinParamValues());
      buffers[stage] = values[stage].data();
    }
    return threadable->SetShadersThreadable(gpu, parameters, buffers);
  }
  // While recording, every value taken from a sheet or the built-in values is noted with its place in
  // the recording, so that each call of the list writes the values of its own moment there.
  GfxPatchInfo* patches = m_Recording ? &m_Level->patches : nullptr;
  ThreadedStreamBuffer& stream = *m_CurrentStream;
  stream.WriteValueType<uint32_t>(kGfxCommandSetShadersMainThread);
  // Pointers are written for all stages, null for the missing ones. The reader learns from them
  // which stages have a block of values further on.
  for (const GpuProgram* program : gpu) PointerCodec<const GpuProgram*>::Write(stream, program);
  for (const GpuProgramParameters* stageParameters : parameters)
    PointerCodec<const GpuProgramParameters*>::Write(stream, stageParameters);
  for (int stage = 0; stage < kShaderTypeCount; ++stage) {
    if (gpu[stage] == nullptr) continue;
    m_ParameterBuffer.clear();
    GfxPatchInfo::Mark mark{};
    // PrepareValues notes its patches relative to the scratch buffer, which starts at 0 for each
    // stage. The mark remembers where this stage's entries begin, so that MoveFrom shifts them
    // alone to their place in the stream and not those of earlier stages.
    if (patches != nullptr) mark = patches->GetMark();
    if (parameters[stage] != nullptr)
      const_cast<GpuProgramParameters*>(parameters[stage])->PrepareValues(&properties, globals, m_ParameterBuffer,
                                                                          &GetBuiltinParamValues(), patches);
    const uint32_t size = static_cast<uint32_t>(m_ParameterBuffer.size());
    stream.WriteValueType<uint32_t>(size);
    // An empty block consists of its size word and nothing else.
    if (size == 0) continue;
    // The block is padded to a multiple of 4 to keep later fields aligned: 13 bytes reserve (13 +
    // 3) & ~3 = 16. The size word above holds the true 13.
    uint8_t* into = stream.GetWriteDataPointer((size + 3) & ~3u, 4);
    std::memcpy(into, m_ParameterBuffer.data(), size);
    // The recording stream grows in place of moving: the offset from its start stays true.
    if (patches != nullptr) patches->MoveFrom(mark, into - stream.GetBuffer());
  }
}

// Bulk data: a pointer when the caller keeps it valid, pieces when it is more than half the ring, else
// inline between two publications.
void GfxDeviceClient::WriteBulkData(const void* data, uint64_t size, bool byReference) {
  ThreadedStreamBuffer& stream = *m_CurrentStream;
  // Here the address alone travels, so the memory must stay valid and unchanged until the worker
  // has read it. The other two ways copy the data.
  if (byReference) {
    PointerCodec<const void*>::Write(stream, data);
    return;
  }
  // Passing pieces relies on a reader that frees space meanwhile. A recording has no reader yet,
  // but its stream can grow, so it takes a block of whatever size in one go.
  if (size > stream.GetMaxDirectBlockSize() && !m_Recording) {
    stream.WriteStreamingData(data, static_cast<uint32_t>(size), 4, kStreamingPieceSize);
    return;
  }
  // Publishing first lets the worker consume everything before the block, which makes room in the
  // ring while the reservation waits for it.
  stream.PublishWrites();
  uint8_t* into = stream.GetWriteDataPointer((static_cast<uint32_t>(size) + 3) & ~3u, 4);
  // With size 0 the pointer may be null, and memcpy must not be given one.
  if (size != 0) std::memcpy(into, data, static_cast<size_t>(size));
  stream.PublishWrites();
}

namespace {
template <size_t N>
void WriteWords(ThreadedStreamBuffer& stream, const uint32_t (&words)[N]) {
  // The words go out one by one as ordinary 4-byte fields, so the order in each caller's array is
  // the order the reader has to use.
  for (uint32_t word : words) stream.WriteValueType(word);
}
}  // namespace

bool GfxDeviceClient::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize,
                                      int width, int height, GfxTextureFormat format, int mipCount, int uploadFlags,
                                      int usageMode, int colorSpace) {
  // The pattern shared by the four uploads: run directly when not serializing, otherwise write the
  // command, its words and the data. The pixel data is copied, so the caller may free it on
  // return.
  if (m_Real == nullptr) return false;
  if (!m_Serializing)
    return m_Real->UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags,
                                   usageMode, colorSpace);
  // An upload makes the list non-reusable. EndRecording plays such a list once and then drops it.
  if (m_Recording) m_Level->notReusable = true;
  m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandUploadTexture2D);
  const uint32_t words[] = {texture, static_cast<uint32_t>(dimension), static_cast<uint32_t>(dataSize),
                            static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(format),
                            static_cast<uint32_t>(mipCount), static_cast<uint32_t>(uploadFlags),
                            static_cast<uint32_t>(usageMode), static_cast<uint32_t>(colorSpace)};
  WriteWords(*m_CurrentStream, words);
  WriteBulkData(data, dataSize, false);
  m_CurrentStream->PublishWrites();
  // True means that the upload was queued; whether the real device accepts it is not known here.
  // Callers of the direct path get the device's own answer.
  return true;
}

bool GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel,
                                             int x, int y, int width, int height, GfxTextureFormat format,
                                             int colorSpace) {
  if (m_Real == nullptr) return false;
  if (!m_Serializing)
    return m_Real->UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format, colorSpace);
  if (m_Recording) m_Level->notReusable = true;
  m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandUploadTextureSubData2D);
  // dataSize stands before the placement because the reader needs it to take the bulk data that
  // follows the words.
  const uint32_t words[] = {texture,
                            static_cast<uint32_t>(dataSize),
                            static_cast<uint32_t>(mipLevel),
                            static_cast<uint32_t>(x),
                            static_cast<uint32_t>(y),
                            static_cast<uint32_t>(width),
                            static_cast<uint32_t>(height),
                            static_cast<uint32_t>(format),
                            static_cast<uint32_t>(colorSpace)};
  WriteWords(*m_CurrentStream, words);
  WriteBulkData(data, dataSize, false);
  m_CurrentStream->PublishWrites();
  return true;
}

bool GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize,
                                        int size, GfxTextureFormat format, int mipCount, int uploadFlags,
                                        int colorSpace) {
  if (m_Real == nullptr) return false;
  if (!m_Serializing)
    return m_Real->UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount, uploadFlags,
                                     colorSpace);
  if (m_Recording) m_Level->notReusable = true;
  m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandUploadTextureCube);
  // The words hold both the total size and the size of one face; the data itself goes as a single
  // block.
  const uint32_t words[] = {texture,
                            static_cast<uint32_t>(dataSize),
                            static_cast<uint32_t>(faceDataSize),
                            static_cast<uint32_t>(size),
                            static_cast<uint32_t>(format),
                            static_cast<uint32_t>(mipCount),
                            static_cast<uint32_t>(uploadFlags),
                            static_cast<uint32_t>(colorSpace)};
  WriteWords(*m_CurrentStream, words);
  WriteBulkData(data, dataSize, false);
  m_CurrentStream->PublishWrites();
  return true;
}

bool GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                                      int depth, GfxTextureFormat format, int mipCount, int uploadFlags) {
  if (m_Real == nullptr) return false;
  if (!m_Serializing)
    return m_Real->UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags);
  if (m_Recording) m_Level->notReusable = true;
  m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandUploadTexture3D);
  // This command has no colour space word, unlike the other three uploads, so its reader cannot
  // share their field list.
  const uint32_t words[] = {texture,
                            static_cast<uint32_t>(dataSize),
                            static_cast<uint32_t>(width),
                            static_cast<uint32_t>(height),
                            static_cast<uint32_t>(depth),
                            static_cast<uint32_t>(format),
                            static_cast<uint32_t>(mipCount),
                            static_cast<uint32_t>(uploadFlags)};
  WriteWords(*m_CurrentStream, words);
  WriteBulkData(data, dataSize, false);
  m_CurrentStream->PublishWrites();
  return true;
}

// Buffers: proxies on the device's lists; writes go through a staging block of the client's own.

GfxBuffer* GfxDeviceClient::CreateBuffer(GfxBufferKind kind) {
  auto* buffer = NewObjectWithLabel<ThreadedBuffer>(kMemGfxThread, __FILE__, __LINE__, kind);
  // The proxy is linked into the device's lists before its real buffer exists. Code that walks
  // those lists must expect a null `real`.
  LinkBuffer(buffer);
  if (m_Real == nullptr) return buffer;
  if (m_Serializing) {
    // The kind is expressed by the command's ID, so the proxy's address is the one field needed.
    m_CurrentStream->WriteValueType<uint32_t>(kind == kGfxBufferIndex ? kGfxCommandCreateIndexBuffer
                                                                      : kGfxCommandCreateVertexBuffer);
    WritePointer(*m_CurrentStream, buffer);
    m_CurrentStream->PublishWrites();
  } else {
    buffer->real = kind == kGfxBufferIndex ? m_Real->CreateIndexBuffer() : m_Real->CreateVertexBuffer();
  }
  return buffer;
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, int usageMode, int usageFlags, size_t size, const void* data,
                                   int dataFlags) {
  if (buffer == nullptr) return;
  auto* proxy = static_cast<ThreadedBuffer*>(buffer);
  // The description is stored on the proxy at once because BeginBufferWrite asks it for the size,
  // perhaps long before the worker has made the update.
  proxy->SetDescription(usageMode, usageFlags, size);
  if (m_Real == nullptr) return;
  if (!m_Serializing) return m_Real->UpdateBuffer(proxy->real, usageMode, usageFlags, size, data, dataFlags);
  ThreadedStreamBuffer& stream = *m_CurrentStream;
  stream.WriteValueType<uint32_t>(kGfxCommandUpdateBuffer);
  WritePointer(stream, proxy);
  stream.WriteValueType<int32_t>(usageMode);
  stream.WriteValueType<int32_t>(usageFlags);
  FieldCodec<uint64_t>::Write(stream, size);
  stream.WriteValueType<uint32_t>(static_cast<uint32_t>(dataFlags));
  // This word tells the reader whether data follows; an update without data sets size and usage
  // alone.
  stream.WriteValueType<uint32_t>(data != nullptr ? 1 : 0);
  // Bit 0 of dataFlags lets the data go by address. The caller then has to keep it alive until the
  // worker is done with it.
  if (data != nullptr) WriteBulkData(data, size, (dataFlags & 1) != 0);
  stream.PublishWrites();
}

// Gives the caller memory to fill: the real device's own when not serializing, otherwise a staging
// block that EndBufferWrite copies into the stream. The staged contents start out undefined, so
// existing buffer data cannot be read back through them.
void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) {
  if (buffer == nullptr || m_Real == nullptr) return nullptr;
  auto* proxy = static_cast<ThreadedBuffer*>(buffer);
  if (!m_Serializing) return m_Real->BeginBufferWrite(proxy->real, offset, size);
  // Offset 0 with size 0 asks for the whole buffer. After UpdateBuffer set 4096 bytes,
  // BeginBufferWrite(buffer, 0, 0) stages 4096.
  const uint64_t bytes = offset == 0 && size == 0 ? proxy->GetSize() : size;
  // At least one byte is allocated, so an empty write has a non-null block too; EndBufferWrite
  // takes a null staging pointer to mean a direct write.
  proxy->staging = static_cast<uint8_t*>(
      AllocateWithLabel(static_cast<size_t>(bytes != 0 ? bytes : 1), 32, kMemGfxThread, 0, __FILE__, __LINE__));
  proxy->stagingOffset = offset;
  proxy->stagingSize = bytes;
  return proxy->staging;
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) {
  if (buffer == nullptr || m_Real == nullptr) return;
  auto* proxy = static_cast<ThreadedBuffer*>(buffer);
  // No staging block means that the write was begun on the real device, or not begun at all. While
  // serializing there is then nothing to send.
  if (proxy->staging == nullptr) {
    if (!m_Serializing) m_Real->EndBufferWrite(proxy->real, bytesWritten);
    return;
  }
  // On this path the whole staged block is sent and bytesWritten is not consulted, so the caller
  // should fill everything it asked for.
  if (proxy->stagingSize != 0) {
    ThreadedStreamBuffer& stream = *m_CurrentStream;
    stream.WriteValueType<uint32_t>(kGfxCommandBufferWrite);
    WritePointer(stream, proxy);
    FieldCodec<uint64_t>::Write(stream, proxy->stagingOffset);
    FieldCodec<uint64_t>::Write(stream, proxy->stagingSize);
    WriteBulkData(proxy->staging, proxy->stagingSize, false);
    stream.PublishWrites();
  }
  // The bulk data was copied into the stream above, so the block can be freed without waiting for
  // the worker.
  FreeWithLabel(proxy->staging, kMemGfxThread);
  proxy->staging = nullptr;
  proxy->stagingSize = 0;
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer) {
  if (buffer == nullptr) return;
  auto* proxy = static_cast<ThreadedBuffer*>(buffer);
  // The proxy leaves the device's lists at once, even when its memory has to live on for the
  // worker.
  UnlinkBuffer(proxy);
  if (proxy->staging != nullptr) FreeWithLabel(proxy->staging, kMemGfxThread);
  proxy->staging = nullptr;
  // Earlier commands in the stream may still name this proxy, so it is not deleted here. The
  // delete command passes it to the worker, which reaches it after those commands.
  if (m_Real != nullptr && m_Serializing) {
    m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandDeleteBuffer);
    WritePointer(*m_CurrentStream, proxy);
    m_CurrentStream->PublishWrites();
    return;
  }
  if (m_Real != nullptr && proxy->real != nullptr) m_Real->DeleteBuffer(proxy->real);
  DeleteObjectWithLabel(proxy, kMemGfxThread);
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsInfo& channels) {
  DeclarationKey key;
  std::memcpy(key.bytes, &channels, sizeof(key.bytes));
  // operator[] inserts an empty slot for a new key, so the lookup and the insertion are a single
  // search.
  std::unique_ptr<ThreadedVertexDeclaration>& slot = m_Declarations[key];
  if (slot == nullptr) {
    slot = std::make_unique<ThreadedVertexDeclaration>();
    slot->channels = channels;
  }
  ThreadedVertexDeclaration* entry = slot.get();
  // `created` says that the real declaration was requested. Testing `real` would not do: it stays
  // null until the worker runs the command, and a second call in between would request it again.
  if (!entry->created && m_Real != nullptr) {
    // The command is written with threading on; in a recording without threading the declaration
    // is made at once on the real device.
    if (m_Serializing && m_Threaded) {
      m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandGetVertexDeclaration);
      WritePointer(*m_CurrentStream, entry);
      FieldCodec<VertexChannelsInfo>::Write(*m_CurrentStream, channels);
      m_CurrentStream->PublishWrites();
    } else {
      entry->real = m_Real->GetVertexDeclaration(channels);
    }
    entry->created = true;
  }
  return entry;
}

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, const VertexStream* streams, int streamCount,
                                  const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                  const ChannelAssigns& channels) {
  if (m_Real == nullptr) return;
  // Marks the active targets as drawn into before the paths divide, so the content states hold for
  // both.
  BeforeDrawCall();
  const uint32_t streamTotal = streamCount > 0 ? static_cast<uint32_t>(streamCount) : 0;
  const uint32_t rangeTotal = rangeCount > 0 ? static_cast<uint32_t>(rangeCount) : 0;
  if (!(m_Serializing && m_Threaded)) {
    // The real device does not know proxies, so the stream table is rebuilt with real buffers. The
    // caller's array stays untouched, and the copy lasts for this call.
    dynamic_array<VertexStream> real(streamTotal, VertexStream{}, kMemTempAlloc);
    for (uint32_t i = 0; i < streamTotal; ++i)
      real[i] = {FieldCodec<GfxBuffer*>::RealOf(streams[i].buffer), streams[i].stride};
    return m_Real->DrawBuffers(FieldCodec<GfxBuffer*>::RealOf(indexBuffer), real.data(), streamCount, ranges,
                               rangeCount, FieldCodec<VertexDeclaration*>::RealOf(declaration), channels);
  }
  ThreadedStreamBuffer& stream = *m_CurrentStream;
  stream.WriteValueType<uint32_t>(kGfxCommandDrawBuffers);
  // The codecs write proxy addresses; the swap to real objects happens when the worker reads the
  // fields. A buffer created just before can therefore be drawn although its real object does not
  // exist yet.
  FieldCodec<GfxBuffer*>::Write(stream, indexBuffer);
  stream.WriteValueType<uint32_t>(streamTotal);
  stream.WriteValueType<uint32_t>(rangeTotal);
  FieldCodec<VertexDeclaration*>::Write(stream, declaration);
  FieldCodec<ChannelAssigns>::Write(stream, channels);
  for (uint32_t i = 0; i < streamTotal; ++i) {
    // Each stream takes 16 bytes: pointer, stride and a zero word. The zero keeps the next pointer
    // at a multiple of 8 without a gap the reader would have to work out.
    FieldCodec<GfxBuffer*>::Write(stream, streams[i].buffer);
    stream.WriteValueType<uint32_t>(streams[i].stride);
    stream.WriteValueType<uint32_t>(0);
  }
  if (rangeTotal != 0)
    std::memcpy(stream.GetWriteDataPointer(rangeTotal * sizeof(DrawBuffersRange), 4), ranges,
                rangeTotal * sizeof(DrawBuffersRange));
  stream.PublishWrites();
}

void GfxDeviceClient::AddGeometryJobs(GeometryJobFunction jobFunction, GeometryJobData* jobs, int count) {
  if (m_Real == nullptr) return;
  const uint32_t total = count > 0 ? static_cast<uint32_t>(count) : 0;
  if (!(m_Serializing && m_Threaded)) {
    // The jobs get the records' addresses and read them until they end: the caller's own records are
    // handed over (as to a device driven directly), their proxies swapped for the real buffers meanwhile.
    dynamic_array<GfxBuffer*> proxies(kMemTempAlloc);
    proxies.reserve(2 * total);
    // Proxies are saved in pairs, vertex buffer at 2 * i and index buffer at 2 * i + 1; the loop
    // after the call puts them back from the same places.
    for (uint32_t i = 0; i < total; ++i) {
      proxies.push_back(jobs[i].vertexBuffer);
      proxies.push_back(jobs[i].indexBuffer);
      jobs[i].vertexBuffer = FieldCodec<GfxBuffer*>::RealOf(jobs[i].vertexBuffer);
      jobs[i].indexBuffer = FieldCodec<GfxBuffer*>::RealOf(jobs[i].indexBuffer);
    }
    m_Real->AddGeometryJobs(jobFunction, jobs, count);
    for (uint32_t i = 0; i < total; ++i) {
      jobs[i].vertexBuffer = proxies[2 * i];
      jobs[i].indexBuffer = proxies[2 * i + 1];
    }
    return;
  }
  ThreadedStreamBuffer& stream = *m_CurrentStream;
  stream.WriteValueType<uint32_t>(kGfxCommandAddGeometryJobs);
  PointerCodec<GeometryJobFunction>::Write(stream, jobFunction);
  stream.WriteValueType<uint32_t>(total);
  // The records are copied with their proxies still in them, at alignment 8 because they contain
  // pointers. The caller's own records are left unchanged.
  if (total != 0)
    std::memcpy(stream.GetWriteDataPointer(total * sizeof(GeometryJobData), 8), jobs, total * sizeof(GeometryJobData));
  stream.PublishWrites();
}

void GfxDeviceClient::AddGeometryJobsDynamic(GeometryJobFunction jobFunction, GeometryJobData* jobs, int count,
                                             GfxPrimitiveType topology, DynamicVBOChunk& chunk) {
  if (m_Real == nullptr) return;
  // The chunk is the real device's: this runs on it while the client holds it.
  OwnershipScope scope(*this);
  m_Real->AddGeometryJobsDynamic(jobFunction, jobs, count, topology, chunk);
  // The jobs end before the device is handed back. The caller's own end of them only travels to the render
  // thread, and meanwhile the caller goes on: it reuses or frees the records the jobs read (and what they
  // name, such as a batch's instances), which a job still running on a worker would then read.
  for (int i = 0; i < count; ++i)
    if (m_Real->HasPendingGeometryJob(jobs[i].jobID)) m_Real->EndGeometryJob(jobs[i].jobID);
}

// GPU skin pose buffers: the caller holds the proxy at once; the worker stores the real buffer in it.
GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinningPoseBuffer() {
  // Unlike CreateBuffer, this gives null without a real device, so callers have to test the
  // result.
  if (m_Real == nullptr) return nullptr;
  auto* proxy = NewObjectWithLabel<ThreadedGPUSkinPoseBuffer>(kMemGfxThread, __FILE__, __LINE__);
  if (m_Serializing && m_Threaded) {
    m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandCreateGPUSkinningPoseBuffer);
    WritePointer(*m_CurrentStream, proxy);
    m_CurrentStream->PublishWrites();
  } else {
    proxy->real = m_Real->CreateGPUSkinningPoseBuffer();
  }
  return proxy;
}

void GfxDeviceClient::DeleteGPUSkinningPoseBuffer(GPUSkinPoseBuffer* buffer) {
  if (buffer == nullptr) return;
  auto* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
  // As with buffers, the proxy stays alive until the worker reaches the command, because earlier
  // updates in the stream may name it.
  if (m_Real != nullptr && m_Serializing && m_Threaded) {
    m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandDeleteGPUSkinningPoseBuffer);
    WritePointer(*m_CurrentStream, proxy);
    m_CurrentStream->PublishWrites();
    return;
  }
  if (m_Real != nullptr && proxy->real != nullptr) m_Real->DeleteGPUSkinningPoseBuffer(proxy->real);
  DeleteObjectWithLabel(proxy, kMemGfxThread);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* poses, int boneCount) {
  if (buffer == nullptr || m_Real == nullptr) return;
  auto* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
  // Missing poses count as zero bones, so the bulk write below never copies from a null pointer.
  const uint32_t count = boneCount > 0 && poses != nullptr ? static_cast<uint32_t>(boneCount) : 0;
  if (!(m_Serializing && m_Threaded)) return m_Real->UpdateSkinPoseBuffer(proxy->real, poses, static_cast<int>(count));
  ThreadedStreamBuffer& stream = *m_CurrentStream;
  stream.WriteValueType<uint32_t>(kGfxCommandUpdateSkinPoseBuffer);
  WritePointer(stream, proxy);
  stream.WriteValueType<uint32_t>(count);
  WriteBulkData(poses, static_cast<uint64_t>(count) * sizeof(Matrix4x4f), false);
  stream.PublishWrites();
}

void GfxDeviceClient::SkinOnGPU(const VertexStream& source, GfxBuffer* sourceBuffer, GPUSkinPoseBuffer* poses,
                                GfxBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channelFlags,
                                bool runNow) {
  if (m_Real == nullptr) return;
  if (m_Serializing && m_Threaded) {
    ThreadedStreamBuffer& stream = *m_CurrentStream;
    stream.WriteValueType<uint32_t>(kGfxCommandSkinOnGPU);
    FieldCodec<GfxBuffer*>::Write(stream, source.buffer);
    stream.WriteValueType<uint32_t>(source.stride);
    // Fills the 8-byte slot begun by the stride, so the next pointer is aligned; DrawBuffers lays
    // out its streams the same way.
    stream.WriteValueType<uint32_t>(0);
    FieldCodec<GfxBuffer*>::Write(stream, sourceBuffer);
    FieldCodec<GPUSkinPoseBuffer*>::Write(stream, poses);
    FieldCodec<GfxBuffer*>::Write(stream, destination);
    stream.WriteValueType<uint32_t>(static_cast<uint32_t>(vertexCount));
    stream.WriteValueType<uint32_t>(static_cast<uint32_t>(bonesPerVertex));
    stream.WriteValueType<uint32_t>(channelFlags);
    stream.WriteValueType<uint32_t>(runNow ? 1 : 0);
    stream.PublishWrites();
    return;
  }
  const VertexStream real{FieldCodec<GfxBuffer*>::RealOf(source.buffer), source.stride};
  // If the client already holds the device, or there is no threading, the scope costs nothing:
  // ownership is counted, and without threading it is a no-op.
  OwnershipScope scope(*this);
  m_Real->SkinOnGPU(real, FieldCodec<GfxBuffer*>::RealOf(sourceBuffer), FieldCodec<GPUSkinPoseBuffer*>::RealOf(poses),
                    FieldCodec<GfxBuffer*>::RealOf(destination), vertexCount, bonesPerVertex, channelFlags, runNow);
}

// Render surfaces: the client's records are the proxies of the real ones.

RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool color) {
  RenderSurfaceBase* surface = GfxDevice::AllocRenderSurface(color);
  // The client record exists in every case. The constructor relies on this to make the back-buffer
  // records before there is a real device.
  if (m_Real == nullptr) return surface;
  if (m_Serializing) {
    // The command is left unpublished; it travels with the next command that publishes or with
    // SubmitCommands.
    m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandAllocRenderSurface);
    WritePointer(*m_CurrentStream, surface);
    m_CurrentStream->WriteValueType<uint32_t>(color ? 1 : 0);
  } else {
    AsClient(surface)->real = m_Real->AllocRenderSurface(color);
  }
  return surface;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface) {
  if (surface == nullptr) return;
  // While serializing, the record is left to the worker, since it is the proxy that earlier
  // commands refer to. Freeing it here would leave them a dangling address.
  if (m_Real != nullptr && m_Serializing) {
    m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandDeallocRenderSurface);
    WritePointer(*m_CurrentStream, surface);
    return;
  }
  if (m_Real != nullptr && AsClient(surface)->real != nullptr) m_Real->DeallocRenderSurface(AsClient(surface)->real);
  GfxDevice::DeallocRenderSurface(surface);
}

// Gives a surface its storage for colour or depth. A queued request, or one without a real device,
// reports true before anything was made; the direct path alone returns a real result.
bool GfxDeviceClient::CreateSurfacePlatform(RenderSurfaceBase* surface, int32_t format, bool color) {
  if (m_Real == nullptr) return true;
  if (m_Serializing) {
    m_CurrentStream->WriteValueType<uint32_t>(color ? kGfxCommandCreateColorRenderSurfacePlatform
                                                    : kGfxCommandCreateDepthRenderSurfacePlatform);
    WritePointer(*m_CurrentStream, surface);
    m_CurrentStream->WriteValueType<int32_t>(format);
    return true;
  }
  RenderSurfaceBase* real = AsClient(surface)->real;
  // The real record takes over the client's description first, since the platform call works on
  // the real record. The size is that of the base, so `real` and contentState are not copied
  // across.
  std::memcpy(static_cast<void*>(real), surface, sizeof(RenderSurfaceBase));
  const bool created =
      color ? m_Real->CreateColorRenderSurfacePlatform(real, format) : m_Real->CreateDepthRenderSurfacePlatform(real, format);
  // A failure is also kept in the client record's flags, where later code can see it without
  // asking the device.
  if (!created) surface->flags |= kSurfaceCreateNoStorage;
  return created;
}

bool GfxDeviceClient::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, GfxRenderTextureFormat format) {
  return CreateSurfacePlatform(surface, format, true);
}

bool GfxDeviceClient::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, GfxDepthBufferFormat format) {
  return CreateSurfacePlatform(surface, format, false);
}

void GfxDeviceClient::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) {
  if (destination == nullptr || source == nullptr || destination == source) return;
  // The copy takes the whole client record, content state included, but the destination has to
  // keep its own real surface. Otherwise both proxies would name the source's, and the
  // destination's would be lost.
  RenderSurfaceBase* keep = AsClient(destination)->real;
  std::memcpy(static_cast<void*>(destination), source, sizeof(ClientRenderSurface));
  AsClient(destination)->real = keep;
  Forward<&GfxDevice::CopyRenderSurfaceDesc, kGfxCommandCopyRenderSurfaceDesc>(destination, source);
}

// The real device is told first and the client's own record of the back buffer follows. The
// proxies' addresses go into the command, and on the direct path a null surface is passed on as
// null.
void GfxDeviceClient::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) {
  if (m_Real != nullptr) {
    if (m_Serializing) {
      m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandSetBackBufferColorDepthSurface);
      WritePointer(*m_CurrentStream, color);
      WritePointer(*m_CurrentStream, depth);
      m_CurrentStream->PublishWrites();
    } else {
      m_Real->SetBackBufferColorDepthSurface(FieldCodec<RenderSurfaceBase*>::RealOf(color),
                                             FieldCodec<RenderSurfaceBase*>::RealOf(depth));
    }
  }
  GfxDevice::SetBackBufferColorDepthSurface(color, depth);
}

void GfxDeviceClient::SetContentState(RenderSurfaceBase* surface, int32_t state) {
  if (surface != nullptr) AsClient(surface)->contentState = state;
}

void GfxDeviceClient::DiscardContents(RenderSurfaceBase*& surface) {
  if (surface == nullptr) return;
  // State 0 keeps a later SetRenderTargets from marking the surface as one whose contents are to
  // be stored.
  SetContentState(surface, 0);
  if (m_Real == nullptr) return;
  if (m_Serializing) {
    m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandDiscardContents);
    WritePointer(*m_CurrentStream, surface);
    return;
  }
  // The parameter is a reference to a pointer, so the device gets a local one. Whatever it does to
  // that pointer does not reach the caller's, which still names the proxy.
  RenderSurfaceBase* real = AsClient(surface)->real;
  m_Real->DiscardContents(real);
}

// Puts the current targets back to 0 (nothing to keep). When they are replaced afterwards,
// SetRenderTargets leaves them at 0 instead of raising them to 3.
void GfxDeviceClient::MarkCurrentTargetRestoreExpected() {
  for (int i = 0; i < m_ActiveColorCount; ++i) SetContentState(m_ActiveColor[i], 0);
  SetContentState(m_ActiveDepth, 0);
}

void GfxDeviceClient::MarkRestoreExpected(RenderSurfaceBase* surface) { SetContentState(surface, 0); }

void GfxDeviceClient::BeforeDrawCall() {
  // With content tracking off the states are left alone and a draw costs one test. With it on, a
  // draw raises the active targets to 2, whatever they were before.
  if (!m_ContentTracking) return;
  for (int i = 0; i < m_ActiveColorCount; ++i) SetContentState(m_ActiveColor[i], 2);
  SetContentState(m_ActiveDepth, 2);
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderColorSurface(int index) {
  return index >= 0 && index < kMaxSupportedRenderTargets ? m_ActiveColor[index] : nullptr;
}

void GfxDeviceClient::SetRenderTargets(const RenderTargetSetup& setup) {
  if (m_ContentTracking) {
    // A surface that stays bound in the new setup, in whichever slot, is not being left and keeps
    // its state.
    const auto inSetup = [&](RenderSurfaceBase* surface) {
      for (int i = 0; i < setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
        if (setup.color[i] == surface) return true;
      return setup.depth == surface;
    };
    // A surface leaving the setup with something in it becomes 3. For example, one cleared (1) and
    // drawn into (2) turns 3 when the next setup lacks it, while one discarded in between is at 0
    // and stays there.
    for (int i = 0; i < m_ActiveColorCount; ++i)
      if (m_ActiveColor[i] != nullptr && !inSetup(m_ActiveColor[i]) && AsClient(m_ActiveColor[i])->contentState != 0)
        SetContentState(m_ActiveColor[i], 3);
    if (m_ActiveDepth != nullptr && !inSetup(m_ActiveDepth) && AsClient(m_ActiveDepth)->contentState != 0)
      SetContentState(m_ActiveDepth, 3);
  }
  // Slots beyond the setup's count are set to null, so GetActiveRenderColorSurface does not return
  // a target of an earlier, larger setup.
  for (int i = 0; i < kMaxSupportedRenderTargets; ++i) m_ActiveColor[i] = i < setup.colorCount ? setup.color[i] : nullptr;
  m_ActiveDepth = setup.depth;
  m_ActiveColorCount = setup.colorCount;
  // A size mismatch is reported and the setup still goes on. The back buffer is exempt from the
  // comparison.
  const RenderSurfaceBase* first = setup.color[0];
  if (first != nullptr && !first->backBuffer && setup.depth != nullptr &&
      (first->width != setup.depth->width || first->height != setup.depth->height))
    ORVEX_LOG_ERROR("Dimensions of color surface does not match dimensions of depth surface");
  if (m_Real == nullptr) return;
  if (m_Serializing) {
    m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandSetRenderTargets);
    FieldCodec<RenderTargetSetup>::Write(*m_CurrentStream, setup);
    m_CurrentStream->PublishWrites();
    return;
  }
  // Works on a copy, because the caller's setup must go on naming proxies.
  RenderTargetSetup real = setup;
  for (int i = 0; i < kMaxSupportedRenderTargets; ++i) {
    RenderSurfaceBase* surface = i < setup.colorCount ? FieldCodec<RenderSurfaceBase*>::RealOf(setup.color[i]) : nullptr;
    // Within the count, a slot without a real surface falls back to the real back buffer; beyond
    // it the slot stays null. Depth follows the same fallback below.
    real.color[i] = surface != nullptr || i >= setup.colorCount ? surface : m_Real->GetBackBufferColorSurface();
  }
  RenderSurfaceBase* depth = FieldCodec<RenderSurfaceBase*>::RealOf(setup.depth);
  real.depth = depth != nullptr ? depth : m_Real->GetBackBufferDepthSurface();
  m_Real->SetRenderTargets(real);
}

// Frames: the client runs at most one frame ahead of the worker's presentation.

bool GfxDeviceClient::IsRenderingAllowed() const {
  // With threading the real device belongs to the worker and is not asked; the client goes on
  // encoding commands.
  if (m_Threaded) return true;
  return m_Real == nullptr || m_Real->IsRenderingAllowed();
}

void GfxDeviceClient::BeginFrame() {
  SetInsideFrame(true);
  // Waits for the frame presented before, which keeps the client from running further and further
  // ahead of the worker. The flag is cleared so that one presentation is waited for once.
  if (m_PresentPending && m_Worker != nullptr) {
    m_Worker->WaitForPresent();
    m_PresentPending = false;
  }
  if (m_Real != nullptr) {
    if (m_Serializing) {
      m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandBeginFrame);
    } else {
      m_Real->BeginFrame();
    }
  }
  // The key is refreshed only without threading, where the real device can be read here. With
  // threading the one read in Start stays.
  if (m_Real != nullptr && !m_Threaded) m_ProbeCacheKey = m_Real->GetProbeCacheKey();
}

void GfxDeviceClient::EndFrame() {
  // An end without a begin is ignored, so a repeated call cannot close a frame twice on the real
  // device.
  if (!IsInsideFrame()) return;
  SetInsideFrame(false);
  if (m_Real == nullptr) return;
  if (m_Serializing) {
    m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandEndFrame);
    return;
  }
  m_Real->EndFrame();
}

void GfxDeviceClient::PresentFrameWithTarget(void* target) {
  // After presentation the back buffer holds nothing worth keeping, so both its records go back to
  // 0.
  SetContentState(GfxDevice::GetBackBufferColorSurface(), 0);
  SetContentState(GfxDevice::GetBackBufferDepthSurface(), 0);
  if (m_Real == nullptr) return;
  if (!m_Serializing) {
    if (target != nullptr) return m_Real->PresentFrameWithTarget(target);
    return m_Real->PresentFrame();
  }
  ++m_PresentCount;
  // One word carries everything: the count in the upper half, bit 0 for a presentation the client
  // will wait for, and bit 8 when a target pointer follows. Count 3 with a target and nothing
  // pending gives 0x300000101.
  uint64_t word = static_cast<uint64_t>(m_PresentCount) << 32;
  // Bit 0 is set only when no presentation is pending. A second one before the next BeginFrame
  // goes without it, which matches the single wait there.
  if (!m_PresentPending && m_Threaded) word |= 1;
  if (target != nullptr) word |= 1u << 8;
  if (m_Threaded) m_PresentPending = true;
  ThreadedStreamBuffer& stream = *m_CurrentStream;
  stream.WriteValueType<uint32_t>(kGfxCommandPresentFrame);
  FieldCodec<uint64_t>::Write(stream, word);
  if (target != nullptr) PointerCodec<void*>::Write(stream, target);
  stream.PublishWrites();
}

void GfxDeviceClient::BeginDynamicVBOFrame(int frameIndex) {
  // The client's buffer keeps nothing across frames; the real one's frame ends on the worker (or here,
  // when not threaded), with the staged chunks that named it.
  if (HasDynamicVBO()) GetDynamicVBO().NewFrame(static_cast<uint16_t>(frameIndex));
  Forward<&GfxDevice::BeginDynamicVBOFrame, kGfxCommandBeginDynamicVBOFrame>(frameIndex);
}

// Lets the real device recover while no job and no frame is open. A frame closed for this is begun
// again only after success; otherwise the client stays outside a frame, and the caller gets false.
bool GfxDeviceClient::HandleInvalidState() {
  if (IsValidState()) return true;
  EndAllGeometryJobs();
  const bool wasInFrame = IsInsideFrame();
  if (wasInFrame) EndFrame();
  bool recovered;
  {
    // The scope ends before BeginFrame below, so the frame is reopened with the worker in
    // possession of the device again.
    OwnershipScope scope(*this);
    recovered = m_Real->HandleInvalidState();
  }
  if (wasInFrame && recovered) BeginFrame();
  return recovered;
}

// CPU fences and the thread-ownership hand-over.

uint32_t GfxDeviceClient::InsertCPUFence() {
  if (!m_Threaded || m_Worker == nullptr) return 0;
  // The number is not sent; it is the count of fence commands so far, so fences are identified by
  // their order in the stream. Without threading 0 is returned, and WaitOnCPUFence returns at
  // once.
  ++m_FenceCount;
  m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandInsertCPUFence);
  m_CurrentStream->PublishWrites();
  return m_FenceCount;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence) {
  if (!m_Threaded || m_Worker == nullptr) return;
  // The signed difference survives the counter's wrap. With a count of 4, fence 5 gives 1 and is
  // refused as not yet inserted; with a count of 2, fence 4294967295 gives -3 and is accepted as
  // older.
  if (static_cast<int32_t>(fence - m_FenceCount) >= 1) {
    ORVEX_LOG_ERROR("CPU fence is invalid or very old!");
    return;
  }
  m_Worker->WaitForFence(fence);
}

// Takes the real device over to the calling thread. The worker gets the request behind everything
// already written, so when the wait ends it has run those commands and the client sees their
// results.
void GfxDeviceClient::AcquireThreadOwnership() {
  if (!m_Threaded || m_Real == nullptr) return;
  // Calls nest: the first one does the hand-over and the others merely count, so each needs its
  // own release.
  if (m_OwnershipCount++ != 0) return;
  // This goes to the ring of level 0 and not to the current stream: during a recording the latter
  // is not being read, and the wait would not end.
  m_Levels[0].stream->WriteValueType<uint32_t>(kGfxCommandOwnershipToClient);
  m_Levels[0].stream->PublishWrites();
  if ((m_CreationFlags & kGfxCreateDoNotInstall) == 0) WaitForWorker();
  m_Real->AcquireThreadOwnership();
  SetRealGfxDeviceThreadOwnership();
  // Operations now run directly, except during a recording, which must go on collecting commands.
  m_Serializing = m_Recording;
}

void GfxDeviceClient::ReleaseThreadOwnership() {
  if (!m_Threaded || m_Real == nullptr || m_OwnershipCount == 0) return;
  // The outermost release does the work. The order mirrors the acquisition: the device is let go
  // here before the worker is told to take it, so that two threads do not hold it at once.
  if (--m_OwnershipCount != 0) return;
  m_Real->ReleaseThreadOwnership();
  m_Serializing = true;
  m_Levels[0].stream->WriteValueType<uint32_t>(kGfxCommandOwnershipToWorker);
  m_Levels[0].stream->PublishWrites();
  if ((m_CreationFlags & kGfxCreateDoNotInstall) == 0) WaitForWorker();
}

void* GfxDeviceClient::GetNativeGfxDevice() {
  if (m_Real == nullptr) return nullptr;
  // The result is formed before the scope ends. The worker may be using the device again by the
  // time the caller has the pointer.
  OwnershipScope scope(*this);
  return m_Real->GetNativeGfxDevice();
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture) {
  if (m_Real == nullptr) return nullptr;
  OwnershipScope scope(*this);
  return m_Real->GetNativeTexturePointer(texture);
}

void GfxDeviceClient::SubmitCommands() {
  // Sends off commands that were written without a publication of their own, such as BeginFrame or
  // AllocRenderSurface.
  if (m_Serializing && m_CurrentStream != nullptr) m_CurrentStream->PublishWrites();
}

// Immediate mode.

void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType topology, const ChannelAssigns* channels) {
  if (m_Real == nullptr) return;
  if (!m_Serializing) return m_Real->ImmediateBegin(topology, channels);
  ThreadedStreamBuffer& stream = *m_CurrentStream;
  stream.WriteValueType<uint32_t>(kGfxCommandImmediateBegin);
  // Topology and presence flag share one 8-byte word: the topology in the lower half, bit 32 when
  // channel assignments follow. Topology 2 with channels is 0x100000002.
  uint64_t word = static_cast<uint32_t>(topology);
  if (channels != nullptr) word |= uint64_t{1} << 32;
  FieldCodec<uint64_t>::Write(stream, word);
  if (channels != nullptr) FieldCodec<ChannelAssigns>::Write(stream, *channels);
  stream.PublishWrites();
}

// Statistics: the client keeps its own; SynchronizeStats takes the worker's of the frame before.

void GfxDeviceClient::ResetFrameStats() {
  GfxDevice::ResetFrameStats();
  Forward<&GfxDevice::ResetFrameStats, kGfxCommandResetFrameStats>();
}

void GfxDeviceClient::BeginFrameStats() {
  SetContentState(GfxDevice::GetBackBufferColorSurface(), 0);
  SetContentState(GfxDevice::GetBackBufferDepthSurface(), 0);
  GfxDevice::BeginFrameStats();
  // The ring's waiting time starts again with the frame, because EndFrameStats subtracts it from
  // this frame's timer.
  if (m_Threaded && m_Levels[0].stream != nullptr) m_Levels[0].stream->ResetWriterWaitTime();
  if (m_Real == nullptr) return;
  if (m_Serializing) {
    m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandBeginFrameStats);
    return;
  }
  m_Real->BeginFrameStats();
}

void GfxDeviceClient::EndFrameStats() {
  GfxDevice::EndFrameStats();
  // The main thread's time leaves out what it spent waiting for ring space.
  if (m_Threaded && m_Levels[0].stream != nullptr) GetFrameStats().SubtractTimerSeconds(m_Levels[0].stream->GetWriterWaitTime());
  if (m_Real == nullptr) return;
  if (m_Serializing) {
    m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandEndFrameStats);
    return;
  }
  m_Real->EndFrameStats();
}

void GfxDeviceClient::SaveStats() {
  GfxDevice::SaveStats();
  Forward<&GfxDevice::SaveStats, kGfxCommandSaveStats>();
}

void GfxDeviceClient::RestoreStats() {
  GfxDevice::RestoreStats();
  Forward<&GfxDevice::RestoreStats, kGfxCommandRestoreStats>();
}

void GfxDeviceClient::SynchronizeStats() {
  if (m_Real == nullptr) return;
  if (!m_Threaded) {
    // Without threading the real device's counters are current and can be copied directly.
    GetFrameStats().CopyCountersAndTimerFrom(m_Real->GetFrameStats());
    return;
  }
  // Takes what the worker published last and then, by the command below, asks for the next set.
  // Reading first avoids a wait, at the price of figures that are a frame old.
  if (m_Worker != nullptr) m_Worker->GetPublishedStatistics(GetFrameStats());
  if (m_Serializing) m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandSynchronizeStats);
}

// Debug labels.

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name) {
  if (m_Real == nullptr) return;
  if (!m_Serializing) return m_Real->SetTextureName(texture, name);
  if (m_Recording) m_Level->notReusable = true;
  m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandSetTextureName);
  m_CurrentStream->WriteValueType<uint32_t>(texture);
  // The characters are copied into the stream, so the caller's string need not outlive the call. A
  // null name is written as length 0 and read back as null.
  WriteName(*m_CurrentStream, name);
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) {
  if (m_Real == nullptr) return;
  if (!m_Serializing) return m_Real->SetRenderSurfaceName(FieldCodec<RenderSurfaceBase*>::RealOf(surface), name);
  if (m_Recording) m_Level->notReusable = true;
  m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandSetRenderSurfaceName);
  // The proxy's address is sent, and on the direct path above the real surface is used instead;
  // buffer names are treated the same way.
  WritePointer(*m_CurrentStream, surface);
  WriteName(*m_CurrentStream, name);
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name) {
  if (m_Real == nullptr) return;
  if (!m_Serializing) return m_Real->SetBufferName(FieldCodec<GfxBuffer*>::RealOf(buffer), name);
  if (m_Recording) m_Level->notReusable = true;
  m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandSetBufferName);
  WritePointer(*m_CurrentStream, buffer);
  WriteName(*m_CurrentStream, name);
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name) {
  if (m_Real == nullptr) return;
  if (!m_Serializing) return m_Real->SetGpuProgramName(program, name);
  if (m_Recording) m_Level->notReusable = true;
  m_CurrentStream->WriteValueType<uint32_t>(kGfxCommandSetGpuProgramName);
  // Programs have no proxy: the pointer goes through as it is in both cases, so the program must
  // still exist when the worker reads the command.
  WritePointer(*m_CurrentStream, program);
  WriteName(*m_CurrentStream, name);
}

// Compute and random-write targets.

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) {
  if (m_Real == nullptr) return;
  if (!m_Serializing) return m_Real->SetComputeBufferData(buffer, data, size);
  ThreadedStreamBuffer& stream = *m_CurrentStream;
  if (m_Recording) m_Level->notReusable = true;
  stream.WriteValueType<uint32_t>(kGfxCommandSetComputeBufferData);
  stream.WriteValueType<uint32_t>(buffer);
  FieldCodec<uint64_t>::Write(stream, size);
  // The data passes in pieces of up to 4096 bytes whatever its total size, unlike the uploads,
  // which choose their way in WriteBulkData.
  stream.WriteStreamingData(data, static_cast<uint32_t>(size), 4, kStreamingPieceSize);
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture) {
  // One flag stands for textures and buffers together and is cleared by ClearRandomWriteTargets.
  // It records that a target was set, not which.
  m_RandomWriteTargets = true;
  Forward<&GfxDevice::SetRandomWriteTargetTexture, kGfxCommandSetRandomWriteTargetTexture>(index, texture);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) {
  m_RandomWriteTargets = true;
  Forward<&GfxDevice::SetRandomWriteTargetBuffer, kGfxCommandSetRandomWriteTargetBuffer>(index, buffer);
}

void GfxDeviceClient::ClearRandomWriteTargets() {
  m_RandomWriteTargets = false;
  Forward<&GfxDevice::ClearRandomWriteTargets, kGfxCommandClearRandomWriteTargets>();
}

bool GfxDeviceClient::HasRandomWriteTargets() const {
  // Without compute support the answer is false even after a target was set.
  return GetGraphicsCaps().supportsComputeShaders && m_RandomWriteTargets;
}

int GfxDeviceClient::BeginDisplay(int displayIndex) {
  if (m_Real == nullptr) return 0;
  if (!m_Serializing) return m_Real->BeginDisplay(displayIndex);
  Write<&GfxDevice::BeginDisplay, kGfxCommandBeginDisplay>(displayIndex);
  // The real answer is not known yet, so a queued call reports 1. Without a real device the result
  // is 0.
  return 1;
}

void GfxDeviceClient::SetBuiltinParamValues(const GfxDevice& source) {
  GfxDevice::SetBuiltinParamValues(source);
  // The active targets are forgotten here, so GetActiveRenderColorSurface gives null and draws
  // mark no surface until the next SetRenderTargets.
  for (RenderSurfaceBase*& surface : m_ActiveColor) surface = nullptr;
  m_ActiveDepth = nullptr;
  m_ActiveColorCount = 0;
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO() {
  if (m_Real == nullptr) return nullptr;
  return new ThreadedDynamicVBO(*this);
}

// The threaded dynamic buffer.

bool ThreadedDynamicVBO::Forwarding() const { return !(m_Client.m_Serializing && m_Client.m_Threaded); }

// Stages vertices and indices in the client's own memory and hands out pointers to them. There is
// one pair of staging arrays, so a chunk has to be released before the next is taken; otherwise
// the earlier pointers may dangle.
bool ThreadedDynamicVBO::GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount,
                                  GfxPrimitiveType renderMode, DynamicVBOChunk* chunk) {
  if (Forwarding()) return GetRealGfxDevice().GetDynamicVBO().GetChunk(vertexStride, vertexCount, indexCount, renderMode, chunk);
  m_Stride = vertexStride;
  m_RenderMode = renderMode;
  *chunk = MakeChunkRecord(0);
  chunk->handle = m_NextHandle;
  // Staged handles count downwards. At INT32_MIN the count starts again at -2, since one more step
  // would overflow; -1 is left out.
  m_NextHandle = m_NextHandle == INT32_MIN ? -2 : m_NextHandle - 1;
  const uint64_t bytes = uint64_t{vertexStride} * vertexCount;
  // The size is computed in 64 bits and refused above 32: a stride of 65536 with 65536 vertices is
  // 2^32 bytes, and the call returns false without touching the staging arrays.
  m_ChunkValid = bytes <= UINT32_MAX;
  if (m_ChunkValid) {
    m_Vertices.resize_uninitialized(static_cast<size_t>(bytes));
    m_Indices.resize_uninitialized(indexCount);
    chunk->vertices = m_Vertices.data();
    chunk->indices = indexCount != 0 ? m_Indices.data() : nullptr;
  }
  return m_ChunkValid;
}

void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunk& chunk, uint32_t usedVertexCount, uint32_t usedIndexCount) {
  // The handle decides along with the mode, so a chunk staged earlier is not passed to the real
  // buffer, which does not know it.
  if (Forwarding() && !IsStagedHandle(chunk.handle)) return GetRealGfxDevice().GetDynamicVBO().ReleaseChunk(chunk, usedVertexCount, usedIndexCount);
  if (!IsStagedHandle(chunk.handle)) return;
  // Counts above the ones reserved are the caller's error: only what was staged is sent.
  const uint32_t vertices = m_ChunkValid ? std::min<uint32_t>(usedVertexCount, static_cast<uint32_t>(m_Vertices.size() / std::max<uint32_t>(m_Stride, 1))) : 0;
  const uint32_t indices = m_ChunkValid ? std::min<uint32_t>(usedIndexCount, static_cast<uint32_t>(m_Indices.size())) : 0;
  // Kept for DrawChunk, which falls back to this count when it gets no ranges.
  m_LastVertexCount = vertices;
  m_LastIndexCount = indices;
  m_ChunkValid = false;
  // Nothing is sent for an unused chunk. An empty m_Indices means that none were reserved, so
  // vertices alone are enough; if indices were reserved, at least one must have been used.
  if (vertices != 0 && (indices != 0 || m_Indices.empty())) {
    ThreadedStreamBuffer& stream = *m_Client.m_CurrentStream;
    stream.WriteValueType<uint32_t>(gfx_threaded::kGfxCommandDynamicVBOChunk);
    stream.WriteValueType<uint32_t>(m_Stride);
    stream.WriteValueType<uint32_t>(vertices);
    stream.WriteValueType<uint32_t>(indices);
    stream.WriteValueType<uint32_t>(static_cast<uint32_t>(m_RenderMode));
    // The record goes along with its staged handle, the same one a later draw command carries,
    // which ties the two together.
    stream.WriteValueType<DynamicVBOChunk>(chunk);
    m_Client.WriteBulkData(m_Vertices.data(), uint64_t{m_Stride} * vertices, false);
    // Indices are 16 bits wide, hence two bytes each: 6 indices send 12 bytes.
    if (indices != 0) m_Client.WriteBulkData(m_Indices.data(), uint64_t{indices} * 2, false);
    stream.PublishWrites();
  }
  // Assigning new arrays gives the temporary memory back at once instead of holding it until the
  // next chunk.
  m_Vertices = dynamic_array<uint8_t>(kMemTempAlloc);
  m_Indices = dynamic_array<uint16_t>(kMemTempAlloc);
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunk& chunk, const ChannelAssigns& channels, uint32_t channelMask,
                                   VertexDeclaration* declaration, const DrawBuffersRange* ranges, int32_t rangeCount) {
  if (Forwarding() && !IsStagedHandle(chunk.handle))
    return GetRealGfxDevice().GetDynamicVBO().DrawChunk(chunk, channels, channelMask,
                                                        FieldCodec<VertexDeclaration*>::RealOf(declaration), ranges, rangeCount);
  if (Forwarding()) return;
  m_Client.BeforeDrawCall();
  // The first range stands for the draw when there are ranges, otherwise the count of the last
  // release. With 0 the draw is left out altogether.
  const uint32_t vertexCount = ranges != nullptr && rangeCount > 0 ? ranges[0].vertexCount : m_LastVertexCount;
  if (vertexCount == 0) return;
  const uint32_t count = ranges != nullptr && rangeCount > 0 ? static_cast<uint32_t>(rangeCount) : 0;
  ThreadedStreamBuffer& stream = *m_Client.m_CurrentStream;
  stream.WriteValueType<uint32_t>(gfx_threaded::kGfxCommandDynamicVBODraw);
  FieldCodec<ChannelAssigns>::Write(stream, channels);
  stream.WriteValueType<uint32_t>(channelMask);
  FieldCodec<VertexDeclaration*>::Write(stream, declaration);
  stream.WriteValueType<DynamicVBOChunk>(chunk);
  // A count of 0 tells the reader that no ranges follow.
  stream.WriteValueType<uint32_t>(count);
  if (count != 0)
    std::memcpy(stream.GetWriteDataPointer(count * sizeof(DrawBuffersRange), 4), ranges, count * sizeof(DrawBuffersRange));
  stream.PublishWrites();
}

// Display lists.

bool GfxDeviceClient::BeginRecording() {
  // Recordings do not nest: a second begin is refused and leaves the running one as it is.
  if (m_Recording) return false;
  GfxCommandLevel& previous = *m_Level;
  m_Recording = true;
  m_Level = &m_Levels[1];
  // The recording starts with the caller's stage flags, so IsShaderActive does not suddenly report
  // inactive stages.
  std::memcpy(m_Level->stageFlags, previous.stageFlags, sizeof(m_Level->stageFlags));
  // Cleared so that a list which sets no shaders leaves the stage flags alone when it is called.
  m_Level->shadersSet = false;
  m_Level->stencilRefBits = 0;
  m_Level->notReusable = false;
  m_CurrentStream = m_Level->stream;
  // Commands must be collected even without threading or while the client owns the device, so this
  // overrides both.
  m_Serializing = true;
  return true;
}

bool GfxDeviceClient::EndRecording(ThreadedDisplayList** list, const ShaderPropertySheet* properties) {
  // Cleared first, so the caller does not see an old pointer on the paths that return false.
  if (list != nullptr) *list = nullptr;
  if (!m_Recording) return false;
  GfxCommandLevel& level = *m_Level;
  // The end command must be in the stream before the list copies its bytes, since playback has to
  // know where to stop.
  level.stream->WriteValueType<uint32_t>(kGfxCommandDisplayListEnd);
  const bool reusable = !level.notReusable;
  // The list takes its own copy of the bytes and patches. The level can therefore be reset for the
  // next recording right below.
  auto* made = NewObjectWithLabel<ThreadedDisplayList>(kMemGfxDevice, __FILE__, __LINE__, *this, level);
  level.ResetForReuse();
  m_Recording = false;
  m_Level = &m_Levels[0];
  m_CurrentStream = m_Level->stream;
  // Goes back to what the mode demands: serializing with threading on, unless the client holds the
  // device.
  m_Serializing = m_Threaded && m_OwnershipCount == 0;
  // So far the commands were merely recorded, so the list is played once now. The stream has to be
  // switched back before this, or the call would land in the recording itself.
  made->Call(properties);
  // A list that cannot be repeated, or that nobody wants, is released here. A queued call holds
  // its own reference, so the list survives until then. False therefore means that no list was
  // handed out, not that nothing was drawn.
  if (!reusable || list == nullptr) {
    ThreadSharedObject::Release(made, kMemGfxDevice);
    return false;
  }
  *list = made;
  return true;
}

// Plays a list with the property values of this moment. Queued calls carry the values in the
// stream, because earlier calls of the same list may still be waiting to be played; a direct call
// writes them into the list.
void GfxDeviceClient::CallDisplayList(ThreadedDisplayList& list, const ShaderPropertySheet* properties) {
  if (m_Real == nullptr || m_Worker == nullptr) return;
  const BuiltinShaderParamValues& builtins = GetBuiltinParamValues();
  if (m_Serializing) {
    // A call recorded into another list would carry one reference that every replay of the outer list
    // gives back: such a recording runs once and is dropped.
    if (m_Recording) m_Level->notReusable = true;
    // The reference travels with the command and keeps the list alive when the caller releases its
    // own before the worker gets there.
    list.Retain();
    ThreadedStreamBuffer& stream = *m_CurrentStream;
    stream.WriteValueType<uint32_t>(kGfxCommandDisplayListCall);
    PointerCodec<ThreadedDisplayList*>::Write(stream, &list);
    const GfxPatchInfo& patches = list.GetPatches();
    for (int kind = 0; kind < kGfxPatchKindCount; ++kind) {
      const dynamic_array<GfxPatch>& entries = patches.Get(static_cast<GfxPatchKind>(kind));
      // Values are packed by kind without counts; the reader can take the numbers from the list's
      // own patches. Kinds without entries must be skipped on both sides alike.
      if (entries.empty()) continue;
      const uint32_t size = kGfxPatchValueSize[kind];
      uint8_t* block = stream.GetWriteDataPointer(static_cast<uint32_t>(entries.size()) * size, 4);
      for (size_t i = 0; i < entries.size(); ++i)
        ResolvePatchValue(static_cast<GfxPatchKind>(kind), entries[i], properties, builtins, block + i * size);
    }
    stream.PublishWrites();
  } else {
    // Nobody else reads the list now: the worker ran every earlier call before the client held the device.
    const GfxPatchInfo& patches = list.GetPatches();
    // Room for one value; the sizes in kGfxPatchValueSize must not exceed these 64 bytes.
    uint8_t value[64];
    for (int kind = 0; kind < kGfxPatchKindCount; ++kind)
      for (const GfxPatch& patch : patches.Get(static_cast<GfxPatchKind>(kind))) {
        ResolvePatchValue(static_cast<GfxPatchKind>(kind), patch, properties, builtins, value);
        list.WritePatchValue(patch, value, kGfxPatchValueSize[kind]);
      }
    // All patches have to be written before the list is played, since playback reads the values
    // from the list's bytes.
    m_Worker->PlayDisplayList(list);
  }
  // The caller's level ends up as if the recorded operations had been called one by one. A list
  // that set no shaders leaves the flags unchanged.
  if (list.SetsShaders()) std::memcpy(m_Level->stageFlags, list.GetStageFlags(), sizeof(m_Level->stageFlags));
  SetStencilRefBits(list.GetStencilRefBits());
}

ThreadedDisplayList::ThreadedDisplayList(GfxDeviceClient& client, const GfxCommandLevel& level)
    : m_Client(client), m_Patches(level.patches), m_ShadersSet(level.shadersSet),
      m_StencilRefBits(level.stencilRefBits) {
  // The copy begins at the start of the stream, so patch offsets noted during the recording are
  // valid in m_Bytes without a change.
  const uint32_t size = level.stream->GetCurrentSize();
  m_Bytes.resize_uninitialized(size);
  if (size != 0) std::memcpy(m_Bytes.data(), level.stream->GetBuffer(), size);
  std::memcpy(m_StageFlags, level.stageFlags, sizeof(m_StageFlags));
}

void ThreadedDisplayList::WritePatchValue(const GfxPatch& patch, const uint8_t* value, uint32_t size) {
  // Entries come from our own recording, but a stray one must not write past the list.
  if (patch.offset < 0 || static_cast<uint64_t>(patch.offset) + size > m_Bytes.size()) return;
  std::memcpy(m_Bytes.data() + patch.offset, value, size);
}

void ThreadedDisplayList::Call(const ShaderPropertySheet* properties) { m_Client.CallDisplayList(*this, properties); }

// The factory.

GfxDevice* CreateThreadedClientGfxDevice(int renderer, int flags) {
  // A direct request bypasses the client: the caller gets the real device, with no proxies or
  // streams in between.
  if ((flags & kGfxCreateDirect) != 0) return CreateRealGfxDevice(renderer, (flags & kGfxCreateBackEndFlag) != 0);
  const bool threaded = (flags & kGfxCreateThreaded) != 0;
  ConsolePrintf("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
  auto* client = NewObjectWithLabel<GfxDeviceClient>(kMemGfxDevice, __FILE__, __LINE__, threaded, flags);
  // A client that failed to start is deleted here; its destructor copes with a missing real
  // device. A record-only client passes although it has none.
  if (!client->Start(renderer)) {
    DeleteObjectWithLabel(client, kMemGfxDevice);
    return nullptr;
  }
  return client;
}
