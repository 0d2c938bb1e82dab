#pragma once
// The records and numbers that cross the graphics device interface. The enumerations' values are
// stored in shaders and materials, so they never change; the state descriptors are compared by value
// (equal descriptors give the same device state object).
#include <compare>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Jobs/JobGroup.h"

using TextureID = uint32_t;        // 0: none
using ComputeBufferID = uint32_t;  // 0: none

struct RectInt {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const RectInt&) const = default;
};

enum GfxPrimitiveType : int32_t {
  kPrimitiveTriangles = 0,
  kPrimitiveTriangleStrip = 1,
  kPrimitiveQuads = 2,  // drawn as two triangles each
  kPrimitiveLines = 3,
  kPrimitiveLineStrip = 4,
  kPrimitivePoints = 5,
};

// Primitives drawn from `count` indices (or vertices) of a topology; a strip or line strip too short
// to make one primitive counts 0.
int32_t GetPrimitiveCount(GfxPrimitiveType topology, int32_t count);

enum GfxClearFlags : uint32_t { kGfxClearColor = 1, kGfxClearDepth = 2, kGfxClearStencil = 4, kGfxClearAll = 7 };

enum CompareFunction : uint8_t {
  kFuncDisabled = 0,
  kFuncNever,
  kFuncLess,
  kFuncEqual,
  kFuncLEqual,
  kFuncGreater,
  kFuncNotEqual,
  kFuncGEqual,
  kFuncAlways,
};

enum StencilOp : uint8_t {
  kStencilOpKeep = 0,
  kStencilOpZero,
  kStencilOpReplace,
  kStencilOpIncrSat,
  kStencilOpDecrSat,
  kStencilOpInvert,
  kStencilOpIncrWrap,
  kStencilOpDecrWrap,
};

enum BlendFactor : uint8_t {
  kBlendZero = 0,
  kBlendOne,
  kBlendDstColor,
  kBlendSrcColor,
  kBlendOneMinusDstColor,
  kBlendSrcAlpha,
  kBlendOneMinusSrcColor,
  kBlendDstAlpha,
  kBlendOneMinusDstAlpha,
  kBlendSrcAlphaSaturate,
  kBlendOneMinusSrcAlpha,
};

// 5-20 are logical operations and 21-35 the advanced blend equations.
enum BlendOp : uint8_t {
  kBlendOpAdd = 0,
  kBlendOpSub,
  kBlendOpRevSub,
  kBlendOpMin,
  kBlendOpMax,
  kBlendOpFirstLogical = 5,
  kBlendOpFirstAdvanced = 21,
  kBlendOpLastAdvanced = 35,
};

enum CullMode : int32_t { kCullUnknown = -1, kCullOff = 0, kCullFront = 1, kCullBack = 2 };

// The program stage of IsShaderActive and of the six-entry per-stage arrays.
enum ShaderType : int32_t {
  kShaderNone = 0,
  kShaderVertex = 1,
  kShaderFragment = 2,
  kShaderGeometry = 3,
  kShaderHull = 4,
  kShaderDomain = 5,
  kShaderTypeCount = 6,
};

struct BlendStateDesc {
  int32_t renderTargetWriteMask = 15;  // bit 3 red, 2 green, 1 blue, 0 alpha
  uint8_t srcBlend = kBlendOne;
  uint8_t dstBlend = kBlendZero;
  uint8_t srcBlendAlpha = kBlendOne;
  uint8_t dstBlendAlpha = kBlendZero;
  uint8_t blendOp = kBlendOpAdd;
  uint8_t blendOpAlpha = kBlendOpAdd;
  uint8_t alphaToMask = 0;
  auto operator<=>(const BlendStateDesc&) const = default;
};

struct DepthStateDesc {
  uint8_t depthWrite = 1;
  uint8_t depthFunc = kFuncLess;
  auto operator<=>(const DepthStateDesc&) const = default;
};

struct StencilStateDesc {
  uint8_t stencilEnable = 0;
  uint8_t readMask = 255;
  uint8_t writeMask = 255;
  uint8_t stencilFuncFront = kFuncAlways;
  uint8_t stencilPassOpFront = kStencilOpKeep;
  uint8_t stencilFailOpFront = kStencilOpKeep;
  uint8_t stencilZFailOpFront = kStencilOpKeep;
  uint8_t stencilFuncBack = kFuncAlways;
  uint8_t stencilPassOpBack = kStencilOpKeep;
  uint8_t stencilFailOpBack = kStencilOpKeep;
  uint8_t stencilZFailOpBack = kStencilOpKeep;
  auto operator<=>(const StencilStateDesc&) const = default;
};

struct RasterStateDesc {
  int32_t cullMode = kCullBack;
  int32_t depthBias = 0;
  float slopeScaledDepthBias = 0;
  auto operator<=>(const RasterStateDesc&) const = default;
};

// The device's state objects: opaque to callers, alive until the device is destroyed.
struct DeviceBlendState {
  BlendStateDesc sourceState;
};
struct DeviceDepthState {
  DepthStateDesc sourceState;
};
struct DeviceStencilState {
  StencilStateDesc sourceState;
};
struct DeviceRasterState {
  RasterStateDesc sourceState;
};

// Surface creation flags: no GPU storage (added by the device when the back end fails), and the
// resolve surface of a multisampled texture. The other bits pass through to the back end.
enum SurfaceCreateFlags : int32_t { kSurfaceCreateNoStorage = 0x40, kSurfaceCreateResolve = 0x200 };

enum SurfaceLoadAction : uint8_t { kSurfaceLoadKeep = 0, kSurfaceLoadClear = 1, kSurfaceLoadDontCare = 2 };

// A colour or depth plane of a render texture or of the back buffer. A back end appends its own fields;
// its GetRenderSurfaceRecordSize says how large the whole record is.
struct RenderSurfaceBase {
  TextureID textureID;
  int32_t width;
  int32_t height;
  int32_t volumeDepth;  // 1 for every surface but a volume's
  int32_t samples;
  int32_t flags;      // SurfaceCreateFlags and the render-texture code's bits
  int32_t dim;        // 2 two-dimensional, 3 volume, 4 cube
  uint8_t loadAction;  // pending, copied into the RenderTargetSetup by the binder
  uint8_t storeAction;
  uint8_t colorSurface;  // 1 colour, 0 depth
  uint8_t backBuffer;    // 1: stands for the back buffer and is never destroyed
};

inline constexpr int kMaxSupportedRenderTargets = 8;

struct RenderTargetSetup {
  RenderSurfaceBase* color[kMaxSupportedRenderTargets];
  RenderSurfaceBase* depth;
  int32_t colorCount;
  int32_t mipLevel;
  int32_t cubemapFace;  // -1 none
  int32_t flags;
  uint8_t colorLoadAction[kMaxSupportedRenderTargets];
  uint8_t colorStoreAction[kMaxSupportedRenderTargets];
  uint8_t depthLoadAction;
  uint8_t depthStoreAction;
};

// The node of the device's intrusive buffer lists: a self-linked node is not on any list.
struct ListElement {
  ListElement* previous = this;
  ListElement* next = this;
  ListElement() = default;
  ListElement(const ListElement&) = delete;
  ListElement& operator=(const ListElement&) = delete;
  bool IsInList() const { return next != this; }
  void RemoveFromList() {
    previous->next = next;
    next->previous = previous;
    previous = next = this;
  }
  void InsertAfter(ListElement& head) {
    RemoveFromList();
    previous = &head;
    next = head.next;
    head.next->previous = this;
    head.next = this;
  }
};

enum GfxBufferKind : int32_t { kGfxBufferVertex = 0, kGfxBufferIndex = 1 };

// A vertex or index buffer made by the device (CreateVertexBuffer, CreateIndexBuffer). The device keeps
// every live buffer on the list of its kind.
class GfxBuffer : public ListElement {
 public:
  explicit GfxBuffer(GfxBufferKind kind) : m_Kind(kind) {}
  virtual ~GfxBuffer() = default;
  // Gives the buffer fresh storage of its size; nothing in the base.
  virtual void ResetStorage() {}

  GfxBufferKind GetKind() const { return m_Kind; }
  int32_t GetUsageMode() const { return m_UsageMode; }
  int32_t GetUsageFlags() const { return m_UsageFlags; }
  uint64_t GetSize() const { return m_Size; }
  // What UpdateBuffer (re)defines.
  void SetDescription(int32_t usageMode, int32_t usageFlags, uint64_t size) {
    m_UsageMode = usageMode;
    m_UsageFlags = usageFlags;
    m_Size = size;
  }

 protected:
  GfxBufferKind m_Kind;
  int32_t m_UsageMode = 0;
  int32_t m_UsageFlags = 0;
  uint64_t m_Size = 0;
};

struct VertexStream {
  GfxBuffer* buffer;
  uint32_t stride;
};

struct DrawBuffersRange {
  int32_t topology;  // GfxPrimitiveType
  uint32_t firstIndexByte;
  uint32_t indexCount;
  int32_t baseVertex;
  uint32_t firstVertex;
  uint32_t vertexCount;
  uint32_t reserved;
};

// Mesh channels: 0 position, 1 normal, 2 colour, 3-6 texture coordinates 0-3, 7 tangent.
enum ShaderChannel : int32_t {
  kShaderChannelNone = -1,
  kShaderChannelVertex = 0,
  kShaderChannelNormal = 1,
  kShaderChannelColor = 2,
  kShaderChannelTexCoord0 = 3,
  kShaderChannelTexCoord1 = 4,
  kShaderChannelTexCoord2 = 5,
  kShaderChannelTexCoord3 = 6,
  kShaderChannelTangent = 7,
  kShaderChannelCountDevice = 8,
};

enum VertexChannelFormat : uint8_t {
  kChannelFormatFloat = 0,
  kChannelFormatFloat16 = 1,
  kChannelFormatColor = 2,
  kChannelFormatByte = 3,
};

struct ChannelInfo {
  uint8_t stream;
  uint8_t offset;
  uint8_t format;
  uint8_t dimension;  // 0: the mesh lacks the channel
};

struct VertexChannelsInfo {
  ChannelInfo channels[kShaderChannelCountDevice];
};
static_assert(sizeof(VertexChannelsInfo) == 32, "declarations are cached by comparing these 32 bytes");

// An opaque device vertex layout, cached per distinct VertexChannelsInfo.
struct VertexDeclaration {
  VertexChannelsInfo channels;
};

// One texture binding of a packed parameter buffer: 12 bytes.
struct GfxTextureParam {
  int32_t textureUnit;
  int32_t samplerUnit;
  TextureID textureID;
};
static_assert(sizeof(GfxTextureParam) == 12);

// The vertices a dynamic batch reads from one mesh: interleaved, `stride` bytes apart, with the
// mesh's channel layout (one stream).
struct VertexBufferData {
  const uint8_t* vertices;
  uint32_t stride;
  VertexChannelsInfo channels;
};

// Where a geometry job writes: filled by AddGeometryJobs before the job runs (null where a range
// could not be mapped; the job must then skip writing). The job sets the bytes it wrote.
struct GeometryJobOutput {
  void* vertexData;
  uint32_t vertexCapacity;
  void* indexData;
  uint32_t indexCapacity;
  uint32_t vertexBytesWritten;
  uint32_t indexBytesWritten;
};

// One geometry job. For buffer jobs the two buffers with byte ranges (0, 0: the whole buffer); for jobs
// into the frame's dynamic chunk the vertex stride, the vertex bytes and the index count it needs.
struct GeometryJobData {
  uint32_t jobID;  // low 24 bits index the device's job table
  GeometryJobOutput* output;
  GfxBuffer* vertexBuffer;
  uint32_t vertexOffset;
  uint32_t vertexSize;
  GfxBuffer* indexBuffer;
  uint32_t indexOffset;
  uint32_t indexSize;
  uint32_t vertexStride;
  uint32_t indexCount;
  void* userData;
  // Work the job must wait for (buffer jobs only; empty: none), so that a producer chain of jobs
  // hands its result to the job without a thread blocking in between.
  JobFence dependsOn;
};
// Runs on a job thread with its GeometryJobData.
using GeometryJobFunction = void (*)(void* job);
