#pragma once
// The client device of threaded rendering: the GfxDevice that rendering code talks to when the device
// is made through the client factory. It owns the real device and its worker. Threaded, every operation
// that reaches the real device becomes a command in an 8 MiB ring that the worker replays on its render
// thread; unthreaded, operations call the real device at once. Queries are answered from mirrored state
// and resources come back as proxies the worker fills in, so rendering code waits for the render thread
// only in the few synchronous operations (program creation, read-backs, finishing, the ownership
// hand-over).
//
// Every operation of the list is generated: an operation whose command carries just its parameters is
// written as that command, one without a command of its own runs on the real device inside a thread
// ownership hand-over. The operations that mirror state or use proxies are written out below.
#include <map>
#include <memory>
#include <type_traits>

#include "Runtime/Foundation/Concurrency/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxPatchInfo.h"
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"

class GfxDeviceWorker;
class ThreadedDisplayList;

// What the client keeps per recording level: the stream commands go to, the shader values a recorded
// list must re-read at every call, and the state a call of the list leaves behind.
struct GfxCommandLevel {
  ThreadedStreamBuffer* stream = nullptr;
  GfxPatchInfo patches;
  // The recording ran something that a replay cannot repeat (an upload, a name, a wait, an operation
  // without a command): it is executed once and dropped.
  bool notReusable = false;
  bool shadersSet = false;
  bool stageFlags[kShaderTypeCount] = {};
  int32_t stencilRefBits = 0;

  // For the next recording: the stream emptied, the flags cleared, the lists' storage kept.
  void ResetForReuse() {
    if (stream != nullptr) stream->ResetGrowable();
    patches.Clear();
    notReusable = false;
    shadersSet = false;
    stencilRefBits = 0;
  }
};

namespace gfx_threaded {
// Commands whose payload is exactly the operation's parameters; the worker replays them generically.
constexpr bool IsPlainCommand(uint32_t id) {
  constexpr uint32_t kPlain[] = {
#define ORVEX_GFX_PLAIN(name) kGfxCommand##name,
#include "Runtime/GfxDevice/Threaded/GfxPlainCommands.inc"
#undef ORVEX_GFX_PLAIN
  };
  for (uint32_t plain : kPlain)
    if (plain == id) return true;
  return false;
}
constexpr uint32_t PlainCommandOf(std::string_view operation) {
  return IsPlainCommand(GfxCommandOf(operation)) ? GfxCommandOf(operation) : 0;
}
}  // namespace gfx_threaded

// The generated half: the state shared with the written-out half and one body per operation.
class GfxDeviceClientBase : public GfxDevice {
 public:
#define ORVEX_GFX_OPERATION(result, name, parameters, arguments)                                   \
  result name parameters override {                                                                \
    return Forward<&GfxDevice::name, gfx_threaded::PlainCommandOf(#name)> arguments;              \
  }
#define ORVEX_GFX_QUERY(result, name, parameters, arguments)                          \
  result name parameters const override {                                              \
    if (m_Real == nullptr) return result();                                           \
    return gfx_threaded::CallReal<&GfxDevice::name>(*m_Real,                          \
        typename gfx_threaded::MethodTraits<decltype(&GfxDevice::name)>::Params{} ORVEX_GFX_COMMA_ARGUMENTS arguments); \
  }
#define ORVEX_GFX_COMMA_ARGUMENTS(...) __VA_OPT__(, ) __VA_ARGS__
#define ORVEX_GFX_PURE ORVEX_GFX_OPERATION
#define ORVEX_GFX_BASE ORVEX_GFX_OPERATION
#define ORVEX_GFX_PURE_CONST ORVEX_GFX_QUERY
#define ORVEX_GFX_BASE_CONST ORVEX_GFX_QUERY
#include "Runtime/GfxDevice/GfxDeviceOperations.inc"
#undef ORVEX_GFX_OPERATION
#undef ORVEX_GFX_QUERY

  GfxDevice* GetRealDevice() const { return m_Real; }
  bool IsThreaded() const { return m_Threaded; }
  bool IsSerializing() const { return m_Serializing; }
  ThreadedStreamBuffer* GetCurrentStream() const { return m_CurrentStream; }

 protected:
  // Writes a command whose fields are the parameters; a command the client waits for gets the result
  // cell's address after them and returns what the worker stored there.
  template <auto Method, uint32_t Command, class... A>
  typename gfx_threaded::MethodTraits<decltype(Method)>::Result Write(A&&... arguments) {
    using namespace gfx_threaded;
    using Traits = MethodTraits<decltype(Method)>;
    using Result = typename Traits::Result;
    constexpr uint32_t flags = ClientFlagsOf(Command);
    static_assert(!AnyByAddress(typename Traits::Params{}) || (flags & kW) != 0,
                  "an object passed by address must outlive its command: only a waiting command may carry one");
    // A command the client waits for is never recorded into a display list: the worker would signal
    // on every replay. It goes to the main stream and runs now.
    ThreadedStreamBuffer& stream = (flags & kW) != 0 && m_Recording ? *m_Levels[0].stream : *m_CurrentStream;
    if constexpr ((flags & (kN | kW)) != 0) {
      if (m_Recording) m_Level->notReusable = true;
    }
    stream.WriteValueType<uint32_t>(Command);
    WriteFields(stream, typename Traits::Params{}, arguments...);
    if constexpr (!std::is_void_v<Result> && (flags & kW) != 0) {
      Result cell{};
      PointerCodec<Result*>::Write(stream, &cell);
      stream.PublishWrites();
      WaitForWorker();
      return cell;
    } else {
      if constexpr ((flags & (kP | kW)) != 0) stream.PublishWrites();
      if constexpr ((flags & kW) != 0) WaitForWorker();
      if constexpr (!std::is_void_v<Result>) return Result{};
    }
  }

  // An operation as the client serves it by default: written while serialising (an operation written
  // only with threading on calls the real device at once otherwise), run on the real device inside an
  // ownership hand-over when it has no command of its own.
  template <auto Method, uint32_t Command, class... A>
  typename gfx_threaded::MethodTraits<decltype(Method)>::Result Forward(A&&... arguments) {
    using namespace gfx_threaded;
    using Traits = MethodTraits<decltype(Method)>;
    using Result = typename Traits::Result;
    if (m_Real == nullptr) {
      if constexpr (!std::is_void_v<Result>) return Result{};
      else return;
    }
    if constexpr (Command != 0) {
      const bool waits = (ClientFlagsOf(Command) & kW) != 0;
      if (m_Serializing && (m_Threaded || (ClientFlagsOf(Command) & kT) == 0) && (m_Threaded || !waits))
        return Write<Method, Command>(arguments...);
      if (m_Recording && waits) m_Level->notReusable = true;
      return CallReal<Method>(*m_Real, typename Traits::Params{}, arguments...);
    } else {
      // Not recordable: it runs now, so a list recorded around it cannot be replayed.
      if (m_Recording) m_Level->notReusable = true;
      if (m_Threaded && m_OwnershipCount == 0) {
        OwnershipScope scope(*this);
        return CallReal<Method>(*m_Real, typename Traits::Params{}, arguments...);
      }
      return CallReal<Method>(*m_Real, typename Traits::Params{}, arguments...);
    }
  }

  // Holds the real device on this thread for its lifetime.
  class OwnershipScope {
   public:
    explicit OwnershipScope(GfxDevice& device) : m_Device(device) { m_Device.AcquireThreadOwnership(); }
    ~OwnershipScope() { m_Device.ReleaseThreadOwnership(); }

   private:
    GfxDevice& m_Device;
  };

  void WaitForWorker();

  GfxDevice* m_Real = nullptr;
  GfxDeviceWorker* m_Worker = nullptr;
  bool m_Threaded = false;
  bool m_Serializing = false;
  bool m_Recording = false;
  int32_t m_OwnershipCount = 0;
  // Level 0 writes the main stream (none unthreaded), level 1 the recording of a display list.
  GfxCommandLevel m_Levels[2];
  GfxCommandLevel* m_Level = &m_Levels[0];
  ThreadedStreamBuffer* m_CurrentStream = nullptr;
};

class GfxDeviceClient : public GfxDeviceClientBase {
  friend class ThreadedDynamicVBO;

 public:
  GfxDeviceClient(bool threaded, int creationFlags);
  ~GfxDeviceClient() override;

  // Starts the worker, which makes the real device (and a thread unless told otherwise), then takes
  // the real device's values; false when the real device cannot be made.
  bool Start(int renderer);

  void InvalidateState() override;
  void BeginPluginRendering() override {}
  void EndPluginRendering() override {}
  int GetDeviceLevel() const override { return m_Real != nullptr ? m_Real->GetDeviceLevel() : 0; }
  void SetDeviceParam(int value) override;
  void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
  void SetInvertProjectionMatrix(bool enable) override;
  DeviceBlendState* CreateBlendState(const BlendStateDesc& state) override;
  DeviceDepthState* CreateDepthState(const DepthStateDesc& state) override;
  DeviceStencilState* CreateStencilState(const StencilStateDesc& state) override;
  DeviceRasterState* CreateRasterState(const RasterStateDesc& state) override;
  void SetStencilRefBits(int bits) override {
    GfxDevice::SetStencilRefBits(bits);
    m_Level->stencilRefBits = bits;
  }
  void SetSRGBWrite(bool enable) override;
  bool GetSRGBWrite() const override { return m_SRGBWrite; }
  void SetUserBackfaceMode(bool enable) override;
  void SetForcedCullMode(int cullMode) override;
  void SetWireframe(bool enable) override;
  bool GetWireframe() const override { return m_Wireframe; }
  void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType) override {
    GfxDevice::SetWorldMatrixAndType(matrix, transformType);
  }
  void SetWorldMatrix(const Matrix4x4f& matrix) override;
  void SetViewMatrix(const Matrix4x4f& matrix) override;
  void SetProjectionMatrix(const Matrix4x4f& matrix) override;
  Matrix4x4f GetWorldViewMatrix() const override;
  Matrix4x4f GetWorldMatrix() const override { return m_World; }
  Matrix4x4f GetViewMatrix() const override { return m_View; }
  Matrix4x4f GetProjectionMatrix() const override { return m_Projection; }
  Matrix4x4f GetDeviceProjectionMatrix() const override { return m_DeviceProjection; }
  void CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool usesOpenGLClipSpace, bool invertY) const override {
    GfxDevice::CalculateDeviceProjectionMatrix(matrix, usesOpenGLClipSpace, invertY);
  }
  void SetLODFadeValue(float value) override;
  void SetNegativeScaleBackface(bool enable) override;
  void SetViewport(const RectInt& rect) override;
  RectInt GetViewport() const override { return m_Viewport; }
  void SetScissorRect(const RectInt& rect) override;
  void DisableScissor() override;
  bool IsScissorEnabled() const override { return m_ScissorState == 1; }
  RectInt GetScissorRect() const override { return m_Scissor; }
  void SetTextures(ShaderType stage, int count, const GfxTextureParam* textures) override;
  bool IsShaderActive(ShaderType stage) const override;
  void SetShadersMainThread(SubProgram* const* programs, const ShaderPropertySheet& properties,
                            const ShaderPropertySheet* globals) override;
  GfxBuffer* CreateIndexBuffer() override { return CreateBuffer(kGfxBufferIndex); }
  GfxBuffer* CreateVertexBuffer() override { return CreateBuffer(kGfxBufferVertex); }
  void UpdateBuffer(GfxBuffer* buffer, int usageMode, int usageFlags, size_t size, const void* data,
                    int dataFlags) override;
  void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
  void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
  void DeleteBuffer(GfxBuffer* buffer) override;
  VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
  void DrawBuffers(GfxBuffer* indexBuffer, const VertexStream* streams, int streamCount, const DrawBuffersRange* ranges,
                   int rangeCount, VertexDeclaration* declaration, const ChannelAssigns& channels) override;
  void AddGeometryJobs(GeometryJobFunction jobFunction, GeometryJobData* jobs, int count) override;
  void AddGeometryJobsDynamic(GeometryJobFunction jobFunction, GeometryJobData* jobs, int count,
                              GfxPrimitiveType topology, DynamicVBOChunk& chunk) override;
  GPUSkinPoseBuffer* CreateGPUSkinningPoseBuffer() override;
  void DeleteGPUSkinningPoseBuffer(GPUSkinPoseBuffer* buffer) override;
  void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* poses, int boneCount) override;
  void SkinOnGPU(const VertexStream& source, GfxBuffer* sourceBuffer, GPUSkinPoseBuffer* poses,
                 GfxBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channelFlags,
                 bool runNow) override;
  void SetRenderTargets(const RenderTargetSetup& setup) override;

  RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int volumeDepth,
                                              int dimension, GfxRenderTextureFormat format, int createFlags) override {
    return GfxDevice::CreateRenderColorSurface(texture, width, height, samples, volumeDepth, dimension, format,
                                               createFlags);
  }
  RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                              GfxDepthBufferFormat format, int createFlags) override {
    return GfxDevice::CreateRenderDepthSurface(texture, width, height, samples, dimension, format, createFlags);
  }
  void DestroyRenderSurface(RenderSurfaceBase*& surface) override { GfxDevice::DestroyRenderSurface(surface); }
  void DiscardContents(RenderSurfaceBase*& surface) override;
  void MarkCurrentTargetRestoreExpected() override;
  void MarkRestoreExpected(RenderSurfaceBase* surface) override;
  RenderSurfaceBase* GetActiveRenderColorSurface(int index) override;
  RenderSurfaceBase* GetActiveRenderDepthSurface() override { return m_ActiveDepth; }
  int GetActiveRenderTargetCount() const override { return m_ActiveColorCount; }
  int GetCurrentTargetWidth() override { return GfxDevice::GetCurrentTargetWidth(); }
  int GetCurrentTargetHeight() override { return GfxDevice::GetCurrentTargetHeight(); }
  RenderSurfaceBase* GetBackBufferColorSurface() override { return GfxDevice::GetBackBufferColorSurface(); }
  RenderSurfaceBase* GetBackBufferDepthSurface() override { return GfxDevice::GetBackBufferDepthSurface(); }
  void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
  size_t GetRenderSurfaceRecordSize(bool) const override { return sizeof(gfx_threaded::ClientRenderSurface); }
  RenderSurfaceBase* AllocRenderSurface(bool color) override;
  void DeallocRenderSurface(RenderSurfaceBase* surface) override;
  bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, GfxRenderTextureFormat format) override;
  bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, GfxDepthBufferFormat format) override;
  void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
  TextureID CreateTextureID() override { return GfxDevice::CreateTextureID(); }
  void FreeTextureID(TextureID texture) override { GfxDevice::FreeTextureID(texture); }
  bool UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height,
                       GfxTextureFormat format, int mipCount, int uploadFlags, int usageMode, int colorSpace) override;
  bool UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y,
                              int width, int height, GfxTextureFormat format, int colorSpace) override;
  bool UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int size,
                         GfxTextureFormat format, int mipCount, int uploadFlags, int colorSpace) override;
  bool UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth,
                       GfxTextureFormat format, int mipCount, int uploadFlags) override;
  bool IsRenderingAllowed() const override;
  void BeginFrame() override;
  void EndFrame() override;
  void PresentFrame() override { PresentFrameWithTarget(nullptr); }
  void PresentFrameWithTarget(void* target) override;
  void BeginDynamicVBOFrame(int frameIndex) override;
  bool IsValidState() const override { return m_Real == nullptr || m_Real->IsValidState(); }
  bool HandleInvalidState() override;
  void ReservedHookA() override { GetRealGfxDeviceForward().ReservedHookA(); }
  uint32_t InsertCPUFence() override;
  uint32_t GetNextCPUFence() override { return m_Threaded ? m_FenceCount + 1 : 0; }
  void WaitOnCPUFence(uint32_t fence) override;
  void AcquireThreadOwnership() override;
  void ReleaseThreadOwnership() override;
  void ImmediateShape(int shape, float x, float y, float z, float size) override {
    GfxDevice::ImmediateShape(shape, x, y, z, size);
  }
  void ImmediateBegin(GfxPrimitiveType topology, const ChannelAssigns* channels) override;
  void BeforeDrawCall() override;
  void ReservedHookB() override {}
  void ResetFrameStats() override;
  void BeginFrameStats() override;
  void EndFrameStats() override;
  void SaveStats() override;
  void RestoreStats() override;
  void SynchronizeStats() override;
  void SetGlobalDepthBias(float bias, float slopeBias) override;
  void SetTextureName(TextureID texture, const char* name) override;
  void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
  void SetBufferName(GfxBuffer* buffer, const char* name) override;
  void SetGpuProgramName(GpuProgram* program, const char* name) override;
  void ReloadResources() override {}
  void SubmitCommands() override;
  void* GetNativeGfxDevice() override;
  void* GetNativeTexturePointer(TextureID texture) override;
  ComputeBufferID CreateComputeBufferID() override { return GfxDevice::CreateComputeBufferID(); }
  void FreeComputeBufferID(ComputeBufferID buffer) override { GfxDevice::FreeComputeBufferID(buffer); }
  void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
  void SetRandomWriteTargetTexture(int index, TextureID texture) override;
  void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
  void ClearRandomWriteTargets() override;
  bool HasRandomWriteTargets() const override;
  void SetComputeUniform(ComputeProgram* program, const ComputeUniformDesc& uniform, const void* data,
                         int byteSize) override {
    GfxDevice::SetComputeUniform(program, uniform, data, byteSize);
  }
  uint32_t GetProbeCacheKey() const override { return m_ProbeCacheKey; }
  int ReservedQueryB() const override { return GfxDevice::ReservedQueryB(); }
  int BeginDisplay(int displayIndex) override;
  void SetBuiltinParamValues(const GfxDevice& source) override;
  void ExecuteAsync(JobFunction jobFunction, void* userData, JobFence& dependency) override {
    GfxDevice::ExecuteAsync(jobFunction, userData, dependency);
  }
  DynamicVBO* CreateDynamicVBO() override;

  // Display lists: from BeginRecording every operation is written into the recording stream, with or
  // without threading; EndRecording makes the list, runs it once and hands it over, or gives false and
  // no list when the recording held an operation that cannot be replayed (an upload, a name, a
  // synchronous operation, one without a command, a call of another list). Shader values the recording
  // took from sheets or the built-in values are patched at every call. One recording at a time: a
  // second is refused.
  bool BeginRecording();
  bool EndRecording(ThreadedDisplayList** list, const ShaderPropertySheet* properties);
  bool IsRecording() const { return m_Recording; }
  // A call of a list with the values of the sheet and of the built-in values as they are now: through
  // the stream while serialising, else patched and replayed at once.
  void CallDisplayList(ThreadedDisplayList& list, const ShaderPropertySheet* properties);

  // What the worker has executed; for tests and for waiting on the render thread.
  GfxDeviceWorker* GetWorker() const { return m_Worker; }

 private:
  template <class Entry, class Desc, class Create>
  Entry* FindOrCreateState(std::map<Desc, std::unique_ptr<Entry>>& cache, const Desc& desc, uint32_t command,
                           Create create);
  GfxBuffer* CreateBuffer(GfxBufferKind kind);
  bool CreateSurfacePlatform(RenderSurfaceBase* surface, int32_t format, bool color);
  void WriteBulkData(const void* data, uint64_t size, bool byReference);
  void SetContentState(RenderSurfaceBase* surface, int32_t state);
  GfxDevice& GetRealGfxDeviceForward();
  void CreatePrebuiltStates();

  int m_CreationFlags = 0;
  template <class Desc, class Entry>
  using StateCache = std::map<Desc, std::unique_ptr<Entry>>;
  StateCache<BlendStateDesc, gfx_threaded::ClientBlendState> m_BlendStates;
  StateCache<DepthStateDesc, gfx_threaded::ClientDepthState> m_DepthStates;
  StateCache<StencilStateDesc, gfx_threaded::ClientStencilState> m_StencilStates;
  StateCache<RasterStateDesc, gfx_threaded::ClientRasterState> m_RasterStates;
  gfx_threaded::ClientBlendState m_PrebuiltBlend[16];
  gfx_threaded::ClientDepthState m_PrebuiltDepth[18];
  gfx_threaded::ClientRasterState m_PrebuiltRaster[3];
  bool m_UsePrebuiltStates = true;
  struct DeclarationKey {
    uint8_t bytes[sizeof(VertexChannelsInfo)];
    bool operator<(const DeclarationKey& other) const;
  };
  std::map<DeclarationKey, std::unique_ptr<gfx_threaded::ThreadedVertexDeclaration>> m_Declarations;
  Matrix4x4f m_World = Matrix4x4f::identity;
  Matrix4x4f m_View = Matrix4x4f::identity;
  Matrix4x4f m_Projection = Matrix4x4f::identity;
  Matrix4x4f m_DeviceProjection = Matrix4x4f::identity;
  Matrix4x4f m_ViewProjection = Matrix4x4f::identity;
  mutable Matrix4x4f m_WorldView = Matrix4x4f::identity;
  mutable uint32_t m_DirtyBits = 7;
  RectInt m_Viewport;
  RectInt m_Scissor;
  int32_t m_ScissorState = -1;
  RenderSurfaceBase* m_ActiveColor[kMaxSupportedRenderTargets] = {};
  RenderSurfaceBase* m_ActiveDepth = nullptr;
  int32_t m_ActiveColorCount = 1;
  bool m_ContentTracking = false;
  bool m_InvertProjection = false;
  bool m_SRGBWrite = false;
  bool m_Wireframe = false;
  bool m_RandomWriteTargets = false;
  bool m_PresentPending = false;
  uint32_t m_PresentCount = 0;
  uint32_t m_FenceCount = 0;
  uint32_t m_ProbeCacheKey = 0;
  dynamic_array<uint8_t> m_ParameterBuffer{kMemGfxDevice};
};

// The client's frame buffer of generated geometry. While the client serialises, a chunk is written into
// staging memory and sent whole to the worker on release (10102), which copies it into a chunk of the real
// device's buffer; a draw (10103) names the chunk by the record the client handed out. Otherwise every
// operation goes straight to the real device's buffer.
class ThreadedDynamicVBO : public DynamicVBO {
 public:
  explicit ThreadedDynamicVBO(GfxDeviceClient& client) : m_Client(client) {}
  bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType renderMode,
                DynamicVBOChunk* chunk) override;
  void ReleaseChunk(DynamicVBOChunk& chunk, uint32_t usedVertexCount, uint32_t usedIndexCount) override;
  void DrawChunk(const DynamicVBOChunk& chunk, const ChannelAssigns& channels, uint32_t channelMask,
                 VertexDeclaration* declaration, const DrawBuffersRange* ranges, int32_t rangeCount) override;
  // Records the client hands out are numbered below -1, apart from the real buffer's handles.
  static bool IsStagedHandle(int32_t handle) { return handle < -1; }

 private:
  bool Forwarding() const;
  GfxDeviceClient& m_Client;
  dynamic_array<uint8_t> m_Vertices{kMemTempAlloc};
  dynamic_array<uint16_t> m_Indices{kMemTempAlloc};
  uint32_t m_LastVertexCount = 0;
  uint32_t m_LastIndexCount = 0;
  uint32_t m_Stride = 0;
  GfxPrimitiveType m_RenderMode = kPrimitiveTriangles;
  bool m_ChunkValid = false;
  int32_t m_NextHandle = -2;
};

// The client factory: with kGfxCreateDirect the back end's device itself; with kGfxCreateRecordOnly a
// client with neither a real device nor a worker; otherwise a client over a real device of the renderer,
// threaded with kGfxCreateThreaded. A threaded client whose worker would have no thread of its own
// (kGfxCreateNoWorkerThread) is refused: nothing would run it.
GfxDevice* CreateThreadedClientGfxDevice(int renderer, int flags);
