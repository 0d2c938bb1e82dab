#pragma once
// The one interface through which every renderer reaches the GPU, with the state every back end shares
// and the default behaviour of every operation that does not depend on the graphics API. The operation
// list is GfxDeviceOperations.inc, in its fixed slot order.
//
// Every operation is called on the thread that owns the device (the main thread here). Only the
// texture-ID and compute-buffer-ID counters may be used from any thread, and geometry jobs write from
// job threads into buffer ranges mapped for them before they were scheduled.
#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"
#include "Runtime/Foundation/Containers/CallbackArray.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Jobs/JobGroup.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Utilities/HandleAllocator.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ShaderPropertySheet;
class ImmediateModeGeometry;
class GpuProgram;
class GpuProgramParameters;
class SubProgram;
class ImageReference;
struct GPUSkinPoseBuffer;
struct ComputeProgram;
struct AsyncUploadCommand;

// Texture, render-texture and depth-buffer format codes as the textures number them.
using GfxTextureFormat = int32_t;
using GfxRenderTextureFormat = int32_t;
using GfxDepthBufferFormat = int32_t;

struct SparseTextureTileSize {
  int32_t width;
  int32_t height;
};

using PluginEventCallback = void (*)(int eventID);

// One uniform of a compute program: kind 0 float, 1 signed, 2 unsigned.
struct ComputeUniformDesc {
  int32_t kind;
  int32_t location;
  int32_t arrayCount;
  int32_t rows;
  int32_t columns;
};

// What a compute program declares, matched with the binding points its GL program gives them. The first
// resolution fills the lists; later ones refresh the entries already there (by name ID), so that indices
// the caller keeps into them stay valid.
struct ComputeShaderResources {
  struct Texture {
    int32_t nameID;
    int32_t bindPoint;
    int32_t dimension;
    uint32_t flags;
  };
  struct Uniform {
    int32_t nameID;
    int32_t kind;  // as ComputeUniformDesc
    int32_t offset;
    int32_t rows;
    int32_t columns;
    int32_t arraySize;
  };
  struct ConstantBuffer {
    int32_t nameID;
    int32_t size;
    dynamic_array<Uniform> uniforms{kMemGfxDevice};
  };
  struct ConstantBufferBinding {
    int32_t nameID;
    int32_t size;
  };
  struct StorageBuffer {
    int32_t nameID;
    int32_t binding;
    int32_t counterBinding;  // -1 without an atomic counter
    int32_t counterOffset;
  };
  struct Image {
    int32_t nameID;
    int32_t binding;
  };
  struct Sampler {
    int32_t nameID;
    int32_t bindPoint;
  };
  // An 8-byte entry of the secondary list; images add kind 4 with value 0.
  struct SecondaryEntry {
    int32_t kind;
    int32_t value;
  };

  dynamic_array<Texture> textures{kMemGfxDevice};
  dynamic_array<ConstantBuffer> constantBuffers{kMemGfxDevice};
  dynamic_array<ConstantBufferBinding> constantBufferBindings{kMemGfxDevice};
  dynamic_array<StorageBuffer> storageBuffers{kMemGfxDevice};
  dynamic_array<Image> images{kMemGfxDevice};
  dynamic_array<Sampler> samplers{kMemGfxDevice};
  dynamic_array<SecondaryEntry> secondary{kMemGfxDevice};
};

// The textures, compute buffers and random-write resources one dispatch binds.
struct ComputeDispatchResources {
  int32_t textureCount;
  const TextureID* textureIDs;
  const int32_t* textureUnits;
  const uint32_t* samplerWords;
  int32_t bufferCount;
  const ComputeBufferID* bufferIDs;
  const int32_t* bufferBindings;
  const int32_t* counterBindings;
  const int32_t* counterOffsets;
  int32_t randomWriteCount;
  const uint32_t* randomWriteEntries;
};

inline constexpr int kMaxRandomWriteTargets = 8;

// Vertex declarations by their 32-byte channel description (compared bytewise), made and destroyed by
// the back end that derives from it; kept until Clear.
class VertexDeclarationCache {
 public:
  virtual ~VertexDeclarationCache() = default;
  VertexDeclaration* GetVertexDecl(const VertexChannelsInfo& channels);
  void Clear();
  size_t Size() const { return m_Declarations.size(); }

 protected:
  virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) = 0;
  virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

 private:
  struct Key {
    uint8_t bytes[sizeof(VertexChannelsInfo)];
    bool operator<(const Key& other) const;
  };
  std::map<Key, VertexDeclaration*> m_Declarations;
};

// Converts a bottom-up rectangle to top-down rows of a target of that height, clamped to the target.
void FlipRectYForTarget(RectInt& rect, int targetHeight);

// Reload flags: every texture is uploaded again (4), shaders cannot be (2, reported), every render
// texture is released to be recreated on use (1); run in that order.
enum GfxReloadFlags : int32_t { kReloadRenderTextures = 1, kReloadShaders = 2, kReloadTextures = 4 };
void ReloadGfxResources(int flags);

// The graphics layer's array of functions that let go of device resources their modules made for
// themselves (buffers filled at run time, caches of them): run before the device's resources are
// released, so that each module drops what it holds while its objects still name live ones, and makes
// them again on next use.
using GraphicsCallbackArray = CallbackArray<void()>;
GraphicsCallbackArray& GetGraphicsCallbackArray();

// A frame's counters, the screen parameters and a CPU timer.
class GfxDeviceStats {
 public:
  struct DrawGroup {
    int32_t calls = 0;
    int32_t objects = 0;
    int32_t primitives = 0;
    int32_t vertices = 0;
  };
  struct Counters {
    int32_t renderTargetChanges = 0;
    int32_t shadowCasters = 0;
    DrawGroup draws;
    DrawGroup batched;
    int32_t setPassCalls = 0;
    int64_t dynamicBatchingTicks = 0;
    int32_t usedTextureCount = 0;
    int64_t usedTextureBytes = 0;
  };

  virtual ~GfxDeviceStats() = default;
  // Width and height always; each other value only when it is not negative.
  virtual void SetScreenParams(int width, int height, int backBufferBytes, int frontBufferBytes, int depthBytes,
                               int samples);
  virtual void ReservedHook() {}

  void ResetFrame() { m_Counters = Counters(); }
  void AddDrawCall(int primitives, int vertices, int objects);
  // Objects merged into a draw already counted (a dynamic batch).
  void AddDrawnObjects(int objects);
  void AddBatchedDrawCall(int primitives, int vertices, int objects);
  void AddSetPassCall() { ++m_Counters.setPassCalls; }
  void AddShadowCasters(int casters) { m_Counters.shadowCasters += casters; }
  void AddRenderTargetChange() { ++m_Counters.renderTargetChanges; }
  void AddDynamicBatchingTicks(int64_t ticks) { m_Counters.dynamicBatchingTicks += ticks; }
  void AddRenderTextureBytes(int64_t bytes) { m_RenderTextureBytes += bytes; }
  void BeginTimer();
  void EndTimer();
  // Takes time the measured side spent waiting on the other one out of the measured seconds.
  void SubtractTimerSeconds(double seconds) { m_TimerSeconds -= static_cast<float>(seconds); }
  // Counters and timer; the screen parameters and render-texture memory stay.
  void CopyCountersAndTimerFrom(const GfxDeviceStats& other);

  const Counters& GetCounters() const { return m_Counters; }
  int GetScreenWidth() const { return m_ScreenWidth; }
  int GetScreenHeight() const { return m_ScreenHeight; }
  int64_t GetScreenBytes() const { return m_ScreenBytes; }
  int64_t GetRenderTextureBytes() const { return m_RenderTextureBytes; }
  float GetCPUSeconds() const { return m_TimerSeconds; }
  bool IsTimerRunning() const { return m_TimerRunning; }

 private:
  Counters m_Counters;
  int32_t m_ScreenWidth = 64;
  int32_t m_ScreenHeight = 64;
  int32_t m_FrontBufferBytes = 4;
  int32_t m_BackBufferBytes = 4;
  int32_t m_DepthBytes = 4;
  int32_t m_Samples = 0;
  int64_t m_ScreenBytes = 49152;
  int64_t m_RenderTextureBytes = 0;
  double m_TimerStart = 0;
  float m_TimerSeconds = 0;
  bool m_TimerRunning = false;
};

// The one counter of texture IDs in the process: every device's IDs and the textures' own come from it,
// so no two textures ever share an ID. Any thread.
TextureID CreateProcessTextureID();

class GfxDevice {
 public:
  GfxDevice();
  virtual ~GfxDevice();
  GfxDevice(const GfxDevice&) = delete;
  GfxDevice& operator=(const GfxDevice&) = delete;

#define ORVEX_GFX_PURE(result, name, parameters, arguments) virtual result name parameters = 0;
#define ORVEX_GFX_BASE(result, name, parameters, arguments) virtual result name parameters;
#define ORVEX_GFX_PURE_CONST(result, name, parameters, arguments) virtual result name parameters const = 0;
#define ORVEX_GFX_BASE_CONST(result, name, parameters, arguments) virtual result name parameters const;
#include "Runtime/GfxDevice/GfxDeviceOperations.inc"

  // The shared state, for the back ends and the layers above.
  BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
  const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
  GfxDeviceStats& GetFrameStats() { return m_Stats; }
  // The six planes (left, right, bottom, top, near, far) of the view and projection last set up by the
  // camera code; the device itself never derives them.
  static constexpr int kFrustumPlaneCount = 6;
  const Plane* GetFrustumPlanes() const { return m_FrustumPlanes; }
  void SetFrustumPlanes(const Plane* planes) {
    for (int i = 0; i < kFrustumPlaneCount; ++i) m_FrustumPlanes[i] = planes[i];
  }
  const GfxDeviceStats& GetSavedStats() const { return m_SavedStats; }
  int GetRenderer() const { return m_Renderer; }
  bool IsInsideFrame() const { return m_InsideFrame; }
  bool IsThreadable() const { return m_IsThreadable; }
  bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix; }
  bool GetUserBackfaceMode() const { return m_UserBackfaceMode; }
  int GetForcedCullMode() const { return m_ForcedCullMode; }
  int GetStencilRefBits() const { return m_StencilRefBits; }
  // The stencil reference of the last pass applied without setting its stencil state, for render loops
  // that combine it with their own stencil use.
  void SetStencilRefWhenDisabled(int reference) { m_StencilRefWhenDisabled = reference; }
  int GetStencilRefWhenDisabled() const { return m_StencilRefWhenDisabled; }
  int GetDeviceParam() const { return m_DeviceParam; }
  // The winding that SetUserBackfaceMode and SetNegativeScaleBackface leave: clockwise when equal.
  bool IsFrontFaceClockwise() const { return m_UserBackfaceMode == m_NegativeScaleBackface; }
  // A raster state with the global depth bias added and the forced cull mode applied.
  RasterStateDesc ApplyGlobalRasterModifiers(const RasterStateDesc& state) const;

  DynamicVBO& GetDynamicVBO();
  void ReleaseDynamicVBO();
  bool HasDynamicVBO() const { return m_DynamicVBO != nullptr; }
  // A constant vertex buffer of at least vertexCount 8-byte vertices: kind 0 white colour and zeros,
  // kind 1 the default normal and tangent bytes.
  GfxBuffer* GetDefaultVertexStream(int kind, int vertexCount);
  void ReleaseImmediateAndDefaultBuffers();
  // What the Immediate* operations draw through; made by the constructor.
  ImmediateModeGeometry& GetImmediateModeGeometry() { return *m_Immediate; }
  // Unique in the process, never reused: a cache of what one device made (vertex declarations) tells by
  // it that the device it was filled from is gone, even when the next one sits at the same address.
  uint64_t GetCreationSerial() const { return m_CreationSerial; }
  bool IsDynamicBatchOpen() const { return m_Batch.open; }

  // Every live buffer of a kind, newest first.
  template <class Visit>
  void ForEachBuffer(GfxBufferKind kind, Visit visit) {
    ListElement& head = kind == kGfxBufferIndex ? m_IndexBuffers : m_VertexBuffers;
    for (ListElement* at = head.next; at != &head; at = at->next) visit(*static_cast<GfxBuffer*>(at));
  }
  bool HasPendingGeometryJob(uint32_t jobID) const;
  // The one source of geometry-job IDs for every user of this device: the job table is indexed by an
  // ID's low 24 bits, so IDs from separate allocators would end each other's pending jobs. Main thread.
  HandleAllocator& GetGeometryJobHandles() { return m_GeometryJobHandles; }

 protected:
  void LinkBuffer(GfxBuffer* buffer);
  void UnlinkBuffer(GfxBuffer* buffer);
  void SetRenderer(int renderer) { m_Renderer = renderer; }
  void SetInsideFrame(bool inside) { m_InsideFrame = inside; }
  void SetThreadable() { m_IsThreadable = true; }
  void SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth) {
    m_BackBufferColor = color;
    m_BackBufferDepth = depth;
  }
  bool GetNegativeScaleBackfaceFlag() const { return m_NegativeScaleBackface; }
  void SetBackfaceFlags(bool user, bool negativeScale) {
    m_UserBackfaceMode = user;
    m_NegativeScaleBackface = negativeScale;
  }
  void StoreForcedCullMode(int mode) { m_ForcedCullMode = mode; }

 private:
  struct GeometryJobEntry {
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t vertexBytes = 0;
    uint32_t indexBytes = 0;
    JobFence fence;
    uint32_t dynamicVertexCount = 0;
    uint32_t dynamicIndexCount = 0;
    // The first job of a dynamic group holds the group's chunk and returns it when it ends.
    bool ownsDynamicChunk = false;
    DynamicVBOChunk dynamicChunk;
  };
  struct DynamicBatch {
    bool open = false;
    double startTime = 0;
    ChannelAssigns channels;
    uint32_t channelMask = 0;
    VertexDeclaration* declaration = nullptr;
    uint32_t stride = 0;
    uint32_t vertexCapacity = 0;
    uint32_t indexCapacity = 0;
    GfxPrimitiveType topology = kPrimitiveTriangles;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t meshCount = 0;
    DynamicVBOChunk chunk;
  };

  void EndGeometryJobEntry(uint32_t index);
  void SetPendingGeometryJob(uint32_t jobID, bool pending);

  BuiltinShaderParamValues m_BuiltinParamValues;
  Plane m_FrustumPlanes[kFrustumPlaneCount] = {};
  GfxDeviceStats m_Stats;
  GfxDeviceStats m_SavedStats;
  GfxBuffer* m_DefaultVertexStreams[2] = {nullptr, nullptr};
  bool m_InsideFrame = false;
  bool m_IsThreadable = false;
  float m_GlobalDepthBias = 0;
  float m_GlobalSlopeDepthBias = 0;
  int32_t m_StencilRefBits = 0;
  int32_t m_StencilRefWhenDisabled = 0;
  bool m_InvertProjectionMatrix = false;
  bool m_UserBackfaceMode = false;
  bool m_NegativeScaleBackface = false;
  int32_t m_ForcedCullMode = kCullUnknown;
  int32_t m_Renderer = 4;
  int32_t m_DeviceParam = 0;
  RenderSurfaceBase* m_BackBufferColor = nullptr;
  RenderSurfaceBase* m_BackBufferDepth = nullptr;
  dynamic_array<GeometryJobEntry> m_GeometryJobs{kMemGfxDevice};
  dynamic_array<uint32_t> m_PendingGeometryJobs{kMemGfxDevice};  // one bit per table index
  HandleAllocator m_GeometryJobHandles{kMemGfxDevice};
  DynamicVBO* m_DynamicVBO = nullptr;
  ImmediateModeGeometry* m_Immediate = nullptr;
  uint64_t m_CreationSerial;
  ListElement m_IndexBuffers;
  ListElement m_VertexBuffers;
  DynamicBatch m_Batch;
  dynamic_array<uint16_t> m_QuadIndexScratch{kMemGfxDevice};
};

// The base of the back ends that can run on a render thread. Such a device never takes
// SetShadersMainThread: the graphics helper packs each stage's values and calls SetShadersThreadable.
class GfxThreadableDevice : public GfxDevice {
 public:
  void SetShadersMainThread(SubProgram* const* programs, const ShaderPropertySheet& properties,
                            const ShaderPropertySheet* globals) final;
  // False when a threaded client is made around the device, true from the render thread when it starts.
  virtual void SetRunningOnRenderThread(bool running) = 0;
  // Per stage (six): the program or null, its parameters and where its values start in one packed buffer.
  virtual void SetShadersThreadable(const GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                                    const uint8_t* const* parameterBuffers) = 0;

 protected:
  // A back end calls it from its initialisation.
  void MarkThreadable() { SetThreadable(); }
};
