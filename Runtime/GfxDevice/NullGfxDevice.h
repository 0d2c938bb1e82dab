#pragma once
// The device of renderer 4, for a player without a GPU (the headless host) and for tests: every
// operation keeps its state as a device would (state objects cached by value, matrices, viewport,
// scissor, render targets, frames), buffers and the frame's dynamic vertex buffer live in CPU memory,
// and draws only count in the frame statistics. Compute buffers keep their storage in CPU memory too,
// so the script-side compute buffer works on it.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"

// A vertex or index buffer in CPU memory.
class SystemMemoryBuffer : public GfxBuffer {
 public:
  explicit SystemMemoryBuffer(GfxBufferKind kind) : GfxBuffer(kind) {}
  dynamic_array<uint8_t> bytes{kMemGfxDevice};
  uint64_t lastBytesWritten = 0;
  bool writeOpen = false;
};

// The frame's dynamic vertex buffer over the null device's CPU buffers. It remembers the chunk drawn
// last, so that callers can see what a batch produced.
class SystemMemoryDynamicVBO : public GenericDynamicVBO {
 public:
  explicit SystemMemoryDynamicVBO(GfxDevice& device) : GenericDynamicVBO(device, 2, 1 << 16, 1 << 14) {}
  void NewFrame(uint16_t frameIndex) override;

  // The vertices and indices of the chunk drawn last, until the next frame reuses its memory.
  std::vector<uint8_t> GetLastDrawnVertices() const;
  std::vector<uint16_t> GetLastDrawnIndices() const;
  int GetChunksDrawn() const { return m_ChunksDrawn; }

 protected:
  void DrawRanges(const DynamicVBOChunkInfo& info, const ChannelAssigns& channels, uint32_t channelMask,
                  VertexDeclaration* declaration, DrawBuffersRange* ranges, int32_t rangeCount) override;

 private:
  DynamicVBOChunkInfo m_LastDrawn;
  bool m_HasLastDrawn = false;
  int m_ChunksDrawn = 0;
};

// Declarations of the null device: the channel description is all they hold.
class SystemMemoryVertexDeclarations : public VertexDeclarationCache {
 public:
  ~SystemMemoryVertexDeclarations() override { Clear(); }

 protected:
  VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override {
    return new VertexDeclaration{channels};
  }
  void DestroyVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }
};

class NullGfxDevice : public GfxDevice {
 public:
  NullGfxDevice();
  ~NullGfxDevice() override;

  void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
  DeviceBlendState* CreateBlendState(const BlendStateDesc& state) override;
  DeviceDepthState* CreateDepthState(const DepthStateDesc& state) override;
  DeviceStencilState* CreateStencilState(const StencilStateDesc& state) override;
  DeviceRasterState* CreateRasterState(const RasterStateDesc& state) override;
  void SetBlendState(const DeviceBlendState* state) override;
  void SetRasterState(const DeviceRasterState* state) override;
  void SetDepthState(const DeviceDepthState* state) override;
  void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
  void SetSRGBWrite(bool enable) override;
  bool GetSRGBWrite() const override;
  void SetUserBackfaceMode(bool enable) override;
  void SetForcedCullMode(int cullMode) override;
  void SetWireframe(bool enable) override;
  bool GetWireframe() const override;
  void SetWorldMatrix(const Matrix4x4f& matrix) override;
  void SetViewMatrix(const Matrix4x4f& matrix) override;
  void SetProjectionMatrix(const Matrix4x4f& matrix) override;
  Matrix4x4f GetWorldViewMatrix() const override;
  Matrix4x4f GetWorldMatrix() const override;
  Matrix4x4f GetViewMatrix() const override;
  Matrix4x4f GetProjectionMatrix() const override;
  Matrix4x4f GetDeviceProjectionMatrix() const override;
  void SetNegativeScaleBackface(bool enable) override;
  void SetViewport(const RectInt& rect) override;
  RectInt GetViewport() const override;
  void SetScissorRect(const RectInt& rect) override;
  void DisableScissor() override;
  bool IsScissorEnabled() const override;
  RectInt GetScissorRect() const override;
  void SetTextures(ShaderType stage, int count, const GfxTextureParam* textures) override;
  void SetTextureParams(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel, float mipBias,
                        bool hasMips, int colorSpace, int depthCompareMode) override;
  void SetShaderProperties(const ShaderPropertySheet& properties) override;
  void SetShadersMainThread(SubProgram* const* programs, const ShaderPropertySheet& properties,
                            const ShaderPropertySheet* globals) override;
  bool IsShaderActive(ShaderType stage) const override;
  void DestroySubProgram(SubProgram* subProgram) override;
  GfxBuffer* CreateIndexBuffer() override;
  GfxBuffer* CreateVertexBuffer() override;
  void UpdateBuffer(GfxBuffer* buffer, int usageMode, int usageFlags, size_t size, const void* data,
                    int dataFlags) override;
  void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
  void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
  VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
  void DrawBuffers(GfxBuffer* indexBuffer, const VertexStream* streams, int streamCount, const DrawBuffersRange* ranges,
                   int rangeCount, VertexDeclaration* declaration, const ChannelAssigns& channels) override;
  void SetRenderTargets(const RenderTargetSetup& setup) override;
  void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
  void DiscardContents(RenderSurfaceBase*& surface) override;
  RenderSurfaceBase* GetActiveRenderColorSurface(int index) override;
  RenderSurfaceBase* GetActiveRenderDepthSurface() override;
  int GetActiveRenderTargetCount() const override;
  size_t GetRenderSurfaceRecordSize(bool color) const override;
  bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, GfxRenderTextureFormat format) override;
  bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, GfxDepthBufferFormat format) override;
  void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
  void SetSurfaceHint(RenderSurfaceBase* surface, int value, int keepMask) override;
  bool UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height,
                       GfxTextureFormat format, int mipCount, int uploadFlags, int usageMode, int colorSpace) override;
  bool UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y,
                              int width, int height, GfxTextureFormat format, int colorSpace) override;
  bool UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int size,
                         GfxTextureFormat format, int mipCount, int uploadFlags, int colorSpace) override;
  bool UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth,
                       GfxTextureFormat format, int mipCount, int uploadFlags) override;
  void DeleteTexture(TextureID texture) override;
  bool IsRenderingAllowed() const override;
  void BeginFrame() override;
  void EndFrame() override;
  void PresentFrame() override;
  bool IsValidState() const override;
  void FinishRendering() override;
  bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
  bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                     int destY) override;
  void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                             int height) override;
  void BeforeDrawCall() override;
  void ReloadResources() override;
  DynamicVBO* CreateDynamicVBO() override;

  void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
  void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
  void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, int offset) override;
  void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, int flags) override;
  void DestroyComputeBuffer(ComputeBufferID buffer) override;

  // Largest compute storage it files; larger requests file nothing, as a device beyond its limits.
  static constexpr uint64_t kMaxComputeBufferBytes = uint64_t{256} << 20;
  bool HasComputeBufferStorage(ComputeBufferID buffer);
  std::vector<uint8_t> ComputeBufferBytes(ComputeBufferID buffer);
  // The counter has no value until compute work sets one; this stands in for that work.
  bool SetComputeBufferCounter(ComputeBufferID buffer, uint32_t value);

  // What the null device was asked to do.
  int GetPresentedFrameCount() const { return m_PresentedFrames; }
  const DeviceRasterState* GetAppliedRasterState() const { return m_AppliedRaster; }
  const DeviceBlendState* GetCurrentBlendState() const { return m_CurrentBlend; }
  const DeviceDepthState* GetCurrentDepthState() const { return m_CurrentDepth; }
  bool IsTextureUploaded(TextureID texture) const;
  SystemMemoryDynamicVBO* GetSystemMemoryDynamicVBO();

 private:
  template <class Desc, class State>
  using StateCache = std::map<Desc, std::unique_ptr<State>>;
  StateCache<BlendStateDesc, DeviceBlendState> m_BlendStates;
  StateCache<DepthStateDesc, DeviceDepthState> m_DepthStates;
  StateCache<StencilStateDesc, DeviceStencilState> m_StencilStates;
  StateCache<RasterStateDesc, DeviceRasterState> m_RasterStates;
  SystemMemoryVertexDeclarations m_Declarations;
  const DeviceBlendState* m_CurrentBlend = nullptr;
  const DeviceDepthState* m_CurrentDepth = nullptr;
  const DeviceStencilState* m_CurrentStencil = nullptr;
  const DeviceRasterState* m_CurrentRaster = nullptr;
  const DeviceRasterState* m_AppliedRaster = nullptr;
  int m_StencilRef = 0;
  bool m_SRGBWrite = false;
  bool m_Wireframe = false;
  Matrix4x4f m_World = Matrix4x4f::identity;
  RectInt m_Viewport;
  RectInt m_Scissor;
  bool m_ScissorEnabled = false;
  RenderSurfaceBase* m_ActiveColor[kMaxSupportedRenderTargets] = {};
  RenderSurfaceBase* m_ActiveDepth = nullptr;
  int m_ActiveColorCount = 1;
  RenderTargetSetup m_CurrentSetup = {};
  int m_PresentedFrames = 0;
  uint8_t m_UploadedMarker = 0;

  struct ComputeStorage {
    std::vector<uint8_t> bytes;
    bool hasCounter = false;
    uint32_t counter = 0;
  };
  // Compute buffers are created on the main thread and released from the managed finaliser's too.
  Mutex m_ComputeMutex;
  std::map<ComputeBufferID, ComputeStorage> m_ComputeStorage;
};

// Makes a null device, installs it as the graphics device and prepares it as the start-up does; the
// headless platform's graphics start-up.
GfxDevice* InitializeNullGfxDevice();
