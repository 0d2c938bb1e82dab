#pragma once
// The graphics device that draws through OpenGL ES 2.0, 3.x and (in the same code) desktop core GL. It
// implements the device interface over the API layer, which owns the entry points and the binding
// caches; every state change compares deduplicated records first, so repeated sets cost no GL call.
// Runs on the thread that owns the GL context; no locks.
#include <cstdint>
#include <memory>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GLES/ApiLayerGLES.h"
#include "Runtime/GfxDevice/GLES/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/GLES/FramebuffersGLES.h"
#include "Runtime/GfxDevice/GLES/RenderStateGLES.h"
#include "Runtime/GfxDevice/GLES/TextureGLES.h"
#include "Runtime/GfxDevice/GLES/VertexSetupGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"

class GlslGpuProgramGLES;
struct ComputeStateGLES;

// The GL level a renderer gives: 11 takes the platform's selection minus one when it lies in 2..5,
// else 4; 17 gives 13, 8 gives 1, anything else 0.
int GLESLevelForRenderer(int renderer, int platformSelection);

class GfxDeviceGLES : public GfxThreadableDevice {
 public:
  GfxDeviceGLES();
  ~GfxDeviceGLES() override;

  // Sets up the main display's context, the API layer and the known start state; always true here.
  bool Init(int level);

  void InvalidateState() override;
  void BeginPluginRendering() override;
  void EndPluginRendering() override;
  int GetDeviceLevel() const override { return m_Level; }
  void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
  void SetInvertProjectionMatrix(bool) override {}
  void BlendBarrier() override;
  DeviceBlendState* CreateBlendState(const BlendStateDesc& state) override;
  DeviceDepthState* CreateDepthState(const DepthStateDesc& state) override;
  DeviceStencilState* CreateStencilState(const StencilStateDesc& state) override;
  DeviceRasterState* CreateRasterState(const RasterStateDesc& state) override;
  void SetBlendState(const DeviceBlendState* state) override;
  void SetRasterState(const DeviceRasterState* state) override;
  void SetDepthState(const DeviceDepthState* state) override;
  void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
  void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
  bool GetSRGBWrite() const override { return false; }
  void SetUserBackfaceMode(bool enable) override;
  void SetForcedCullMode(int cullMode) override;
  void SetWireframe(bool) override {}
  bool GetWireframe() const override { return false; }
  void SetWorldMatrix(const Matrix4x4f& matrix) override;
  void SetViewMatrix(const Matrix4x4f& matrix) override;
  void SetProjectionMatrix(const Matrix4x4f& matrix) override;
  Matrix4x4f GetWorldViewMatrix() const override;
  Matrix4x4f GetWorldMatrix() const override { return m_World; }
  Matrix4x4f GetViewMatrix() const override { return m_View; }
  Matrix4x4f GetProjectionMatrix() const override { return m_Projection; }
  Matrix4x4f GetDeviceProjectionMatrix() const override { return m_Projection; }
  void SetNegativeScaleBackface(bool enable) override;
  void SetViewport(const RectInt& rect) override;
  RectInt GetViewport() const override { return m_Viewport; }
  void SetScissorRect(const RectInt& rect) override;
  void DisableScissor() override;
  bool IsScissorEnabled() const override { return m_ScissorEnabled; }
  RectInt GetScissorRect() const override { return m_Scissor; }
  void SetTextures(ShaderType stage, int count, const GfxTextureParam* textures) override;
  void SetTextureParams(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel, float mipBias,
                        bool hasMips, int colorSpace, int depthCompareMode) override;
  void SetShaderProperties(const ShaderPropertySheet& properties) override;
  bool IsShaderActive(ShaderType stage) const override;
  void DestroySubProgram(SubProgram* subProgram) override;
  void DestroyGpuProgram(GpuProgram* program) override;
  void RegisterConstantBuffer(int nameID, int size) override;
  GfxBuffer* CreateIndexBuffer() override;
  GfxBuffer* CreateVertexBuffer() override;
  void UpdateBuffer(GfxBuffer* buffer, int usageMode, int usageFlags, size_t size, const void* data,
                    int dataFlags) override;
  void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
  void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
  void DeleteBuffer(GfxBuffer* buffer) override;
  VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
  void DrawBuffers(GfxBuffer* indexBuffer, const VertexStream* streams, int streamCount, const DrawBuffersRange* ranges,
                   int rangeCount, VertexDeclaration* declaration, const ChannelAssigns& channels) override;
  void SetRenderTargets(const RenderTargetSetup& setup) override;
  void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
  void CopyCurrentDepthInto(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
  void DiscardContents(RenderSurfaceBase*& surface) override;
  RenderSurfaceBase* GetActiveRenderColorSurface(int index) override;
  RenderSurfaceBase* GetActiveRenderDepthSurface() override;
  int GetActiveRenderTargetCount() const override;
  void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
  size_t GetRenderSurfaceRecordSize(bool) const override { return sizeof(RenderSurfaceGLES); }
  bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, GfxRenderTextureFormat format) override;
  bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, GfxDepthBufferFormat format) override;
  void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
  void SetSurfaceHint(RenderSurfaceBase*, int, int) override {}
  void RegisterNativeTexture(TextureID texture, void* nativeTexture, int dimension) override;
  void UnregisterNativeTexture(TextureID texture) override;
  bool UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height,
                       GfxTextureFormat format, int mipCount, int uploadFlags, int usageMode, int colorSpace) override;
  bool UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y,
                              int width, int height, GfxTextureFormat format, int colorSpace) override;
  bool UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int size,
                         GfxTextureFormat format, int mipCount, int uploadFlags, int colorSpace) override;
  bool UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth,
                       GfxTextureFormat format, int mipCount, int uploadFlags) override;
  void DeleteTexture(TextureID texture) override;
  bool IsRenderingAllowed() const override { return true; }
  void BeginFrame() override;
  void EndFrame() override;
  void PresentFrame() override;
  bool IsValidState() const override;
  bool HandleInvalidState() override;
  void FinishRendering() override;
  void AcquireThreadOwnership() override;
  void ReleaseThreadOwnership() override;
  bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
  bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                     int destY) override;
  void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                             int height) override;
  void BeforeDrawCall() override;
  void MakeContextCurrent(void* context) override;
  void SetGlobalDepthBias(float bias, float slopeBias) override;
  void SetTextureName(TextureID texture, const char* name) override;
  void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
  void SetBufferName(GfxBuffer* buffer, const char* name) override;
  void SetGpuProgramName(GpuProgram* program, const char* name) override;
  void ReloadResources() override;
  GfxRenderTextureFormat GetDefaultRTFormat() const override;
  GfxRenderTextureFormat GetDefaultHDRRTFormat() const override;
  void* GetNativeTexturePointer(TextureID texture) override;
  void SetStereoTarget(int eye) override;
  int ReservedQueryB() const override { return 0; }
  int BeginDisplay(int) override { return 0; }
  DynamicVBO* CreateDynamicVBO() override;
  void SetRunningOnRenderThread(bool) override {}
  void SetShadersThreadable(const GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                            const uint8_t* const* parameterBuffers) override;
  // GPU skinning by transform feedback (SkinningGLES.cpp).
  GPUSkinPoseBuffer* CreateGPUSkinningPoseBuffer() override;
  void DeleteGPUSkinningPoseBuffer(GPUSkinPoseBuffer* buffer) override;
  void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* poses, int boneCount) override;
  void SkinOnGPU(const VertexStream& source, GfxBuffer* sourceBuffer, GPUSkinPoseBuffer* poses, GfxBuffer* destination,
                 int vertexCount, int bonesPerVertex, uint32_t channelFlags, bool runNow) override;

  // The back end's own operations.
  ApiLayerGLES& Api() { return m_Api; }
  RenderStateGLES& States() { return *m_States; }
  FramebufferManagerGLES& Framebuffers() { return m_Contexts->Current().framebuffers; }
  ContextManagerGLES& Contexts() { return *m_Contexts; }
  ConstantBufferSetGLES& ConstantBuffers() { return m_ConstantBuffers; }
  // The context of a platform key (1: the master) becomes current, with the known start state.
  void SetActiveContext(void* key);
  // Known start state of GL and of the device's own caches.
  void ResetState();
  void SetLineSmoothing(bool enable);
  void BindTextureUnit(uint32_t name, int kind, int unit, int samplerIndex);
  // The texture record of an ID, made (with a GL name of the kind) when missing.
  TextureGLES* GetOrCreateTexture(TextureID texture, int kind);
  TextureGLES* FindTexture(TextureID texture) const;
  // Stores back-buffer surface records as the device's back-buffer surfaces.
  void PointBackBufferAt(RenderSurfaceBase* color, RenderSurfaceBase* depth) { SetBackBufferSurfaces(color, depth); }
  // External surfaces: engine surfaces over GL objects another system made (a display's buffers). A
  // surface described without storage becomes an empty stand-in of the given size; any other takes the
  // given GL objects, with its format row given or looked up from a GL internal format.
  struct ExternalSurfaceGLES {
    bool color = true;
    TextureID textureID = 0;
    uint32_t renderbuffer = 0;
    int32_t width = 0, height = 0, depth = 1, samples = 1;
    int32_t flags = 0;
    int32_t dimension = kGLTexture2D;
    int32_t formatRow = 0;           // 0: looked up from the internal format
    uint32_t internalFormat = 0;
    bool backBuffer = false;
  };
  // Creates (surface null) or refills a surface; the result is the surface.
  RenderSurfaceBase* CreateExternalSurface(RenderSurfaceBase* surface, const ExternalSurfaceGLES& description);
  // Stores an existing GL texture under the surface's texture ID, made first when the surface has none.
  void RegisterExternalTexture(RenderSurfaceBase* surface, uint32_t glTexture);
  // Takes a framebuffer another system made as the one of a colour and depth surface pair.
  void RegisterFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
  const GlslGpuProgramGLES* ActiveProgram() const { return m_ActiveProgram; }
  uint32_t DirtyMatrixBits() const { return m_DirtyBits; }
  // A shader is about to write the texture (a random-write target or a compute dispatch): later reads
  // of it are ordered behind the write by the memory barrier of their kind.
  void NoteTextureWrittenByShader(TextureID texture);

  // Compute programs, compute buffers, dispatches and random-write targets (ComputeGLES.cpp). Without
  // compute shaders in the caps nothing is created and the operations find nothing to do.
  ComputeProgram* CreateComputeProgram(const uint8_t* source, size_t size) override;
  void DestroyComputeProgram(ComputeProgram*& program) override;
  void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, int flags) override;
  void DestroyComputeBuffer(ComputeBufferID buffer) override;
  void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
  void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
  void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, int offset) override;
  void SetRandomWriteTargetTexture(int index, TextureID texture) override;
  void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
  void ClearRandomWriteTargets() override;
  bool HasRandomWriteTargets() const override;
  void SetComputeUniform(ComputeProgram* program, const ComputeUniformDesc& uniform, const void* data,
                         int byteSize) override;
  void ResolveComputeProgramResources(ComputeProgram* program, ComputeShaderResources& resources,
                                      bool firstTime) override;
  void CreateComputeConstantBuffers(int count, const int* sizes, uint32_t* outIDs) override;
  void DestroyComputeConstantBuffers(int count, uint32_t* ids) override;
  void UpdateComputeConstantBuffers(int count, const uint32_t* ids, uint32_t dirtyMask, const uint8_t* data,
                                    const int* sizes, const int* offsets, const int* bindings) override;
  void UpdateComputeResources(const ComputeDispatchResources& resources) override;
  void DispatchComputeProgram(ComputeProgram* program, int groupsX, int groupsY, int groupsZ) override;
  void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
  void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID argsBuffer, int argsOffset) override;
  // The GL program name of a compute program, 0 for none.
  static uint32_t GetComputeProgramName(const ComputeProgram* program);

 private:
  void InitDeviceState();
  void ApplyFrontFace();
  void WriteBuiltinMatrix(int slot, const Matrix4x4f& matrix);
  // A single-sample copy of a multisampled current colour surface, or null when it is not one.
  RenderSurfaceBase* ResolveCurrentIntoTemporary();
  // The render-texture format whose GL row is the one given (the default format when none is).
  int RenderTextureFormatOfRow(int row, bool sRGB) const;
  // Memory barriers, by kind (0..12, the translate table's numbering). An immediate barrier is issued
  // now when the kind's last barrier is older than the stamp; a pending one waits for the next flush,
  // which issues the pending kinds the mask allows in one call (draws allow kDrawBarrierMask).
  static constexpr uint32_t kDrawBarrierMask = 0x3C2F;
  void ResetBarriers();
  void ImmediateBarrier(int kind, uint64_t stamp);
  void PendingBarrier(int kind, uint64_t stamp);
  void FlushBarriers();
  uint64_t WriteStampOf(TextureID texture) const;
  // Compute (ComputeGLES.cpp): the random-write targets a draw binds, a compute buffer's binding with its
  // barriers and its counter (flags: 1 reset counter, 2 read, 4 write; a negative counter binding or
  // offset binds no counter), and the release of everything at shut-down.
  ComputeStateGLES& Compute();
  void BindRandomWriteTargets();
  void BindComputeBuffer(ComputeBufferID buffer, int storageBinding, int counterBinding, int counterOffset,
                         uint32_t flags);
  void ReleaseComputeState();

  ApiLayerGLES m_Api;
  int m_Level = 0;
  bool m_Initialized = false;
  std::unique_ptr<RenderStateGLES> m_States;
  const RasterStateGLES* m_RequestedRaster = nullptr;
  std::unique_ptr<ContextManagerGLES> m_Contexts;
  ConstantBufferSetGLES m_ConstantBuffers;
  VertexDeclarationCacheGLES m_Declarations;
  Matrix4x4f m_World = Matrix4x4f::identity;
  Matrix4x4f m_View = Matrix4x4f::identity;
  Matrix4x4f m_Projection = Matrix4x4f::identity;
  Matrix4x4f m_ViewProjection = Matrix4x4f::identity;
  bool m_ViewProjectionStale = false;
  mutable Matrix4x4f m_WorldView = Matrix4x4f::identity;
  // What the next draw must upload (1 world, 2 view, 4 projection), cleared once a draw has sent it;
  // apart from whether the kept world-view product is stale, which a query may refresh without any
  // upload happening.
  uint32_t m_DirtyBits = 7;
  mutable bool m_WorldViewStale = true;
  RectInt m_Viewport;
  RectInt m_Scissor;
  bool m_ScissorEnabled = false;
  bool m_SRGBWrite = false;
  bool m_FrontFaceKnown = false;
  struct UnitRecord {
    uint32_t name;
    int32_t sampler;
    int32_t kind;
  };
  UnitRecord m_Units[kGLMaxTextureUnits];
  int m_HighestUnit = 0;
  uint32_t m_BuiltinSamplers[4] = {};
  const GlslGpuProgramGLES* m_ActiveProgram = nullptr;
  const GpuProgramParameters* m_ActiveParameters = nullptr;
  dynamic_array<uint8_t> m_ParameterBuffer{kMemGfxDevice};
  uint64_t m_BarrierStamp[13] = {};
  uint64_t m_BarrierCounter = 1;
  uint32_t m_PendingBarriers = 0;
  uint32_t m_BarrierMask = kDrawBarrierMask;
  std::unique_ptr<ComputeStateGLES> m_Compute;
};

// The device-creation switch's OpenGL ES entry: the device for renderer 8, 11 or 17, or null.
GfxDevice* CreateGLESGfxDevice(int renderer);
// Fills the back-end hooks with the OpenGL ES device and its GLSL programs (the start-up of a platform
// that draws through GL).
void InstallGLESBackEndHooks();
