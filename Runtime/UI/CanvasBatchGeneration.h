#pragma once
// Turns a canvas's sorted render items into batch ranges (one per material run or nested canvas) and
// draw calls (one per texture and clip-rectangle run, never above 65535 vertices), and writes their
// geometry as 60-byte vertices with 16-bit indices relative to each draw call's base vertex. The
// functions touch only their arguments, so they run on job threads.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

// One canvas vertex as written: position, normal, colour, uv0, uv1, tangent.
struct CanvasVertex {
  Vector3f position;
  Vector3f normal;
  ColorRGBA32 color;
  Vector2f uv0;
  Vector2f uv1;
  Vector4f tangent;
};
static_assert(sizeof(CanvasVertex) == 60);

inline constexpr uint32_t kCanvasMaxDrawCallVertices = 65535;

// The vertex channels of a renderer's mesh; any channel but positions may be missing (null). Each
// channel is read `stride` bytes apart (0: packed), so interleaved mesh data is read where it lies.
struct CanvasMeshView {
  const Vector3f* positions = nullptr;
  const Vector3f* normals = nullptr;
  const ColorRGBA32* colors = nullptr;
  const Vector2f* uv0 = nullptr;
  const Vector2f* uv1 = nullptr;
  const Vector4f* tangents = nullptr;
  const uint16_t* indices = nullptr;
  uint32_t vertexCount = 0;
  uint32_t indexCount = 0;
  uint32_t positionStride = 0, normalStride = 0, colorStride = 0, uv0Stride = 0, uv1Stride = 0, tangentStride = 0;
};

class SharedMeshData;
// The channels of shared mesh data as the canvas reads them: float positions, normals, first and second
// texture coordinates and tangents, and byte colours; a channel stored in another format counts as
// missing. Valid while the data lives and is not edited.
CanvasMeshView CanvasMeshViewOf(const SharedMeshData& data);

// One drawn submesh of an element, in root-canvas space. Sorted items are met in no order of their
// addresses, and each cache line they span is one more wait and one more line through the caches: an
// item starts a cache line, whose first 64 bytes hold all that batching reads of every item, and the
// geometry write reads that line and the matrix's, the next.
struct alignas(64) CanvasBatchItem {
  int32_t materialID = 0;
  int32_t textureID = 0;
  bool alphaOnly = false;
  bool clipping = false;
  bool placeholder = false;
  const CanvasMeshView* mesh = nullptr;
  uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
  ColorRGBAf color{1, 1, 1, 1};
  float groupAlpha = 1.0f;
  alignas(64) Matrix4x4f matrix;
  // Read for a draw call's first item only, or before batching.
  float texelSizeX = 0, texelSizeY = 0, dataWidth = 0, dataHeight = 0;
  float clipRect[4] = {0, 0, 0, 0};
  bool culled = false;
  bool loadedMaterial = true;
};

// Whether an item is drawn at all. Beyond the visibility rules (mesh, vertices, indices, alpha, cull,
// a loaded material), a submesh above 65535 vertices is refused: its 16-bit indices could not reach
// its vertices from one draw call.
bool CanvasItemIsDrawn(const CanvasBatchItem& item);

struct CanvasBatchRange {
  int32_t nestedCanvasMarker;
  int32_t materialID;
  int32_t firstDrawCall;
  int32_t drawCallCount;
};

struct CanvasDrawCall {
  int32_t textureID;
  bool alphaOnly;
  bool clipping;
  float clipRect[4];
  uint32_t firstIndexByte;
  uint32_t indexCount;
  uint32_t baseVertex;
  uint32_t vertexCount;
};

struct CanvasSubBatch {
  const CanvasBatchItem* item;
  uint32_t baseVertex;
  ColorRGBAf colorMultiplier;
};

struct CanvasBatches {
  std::vector<CanvasBatchRange> ranges;
  std::vector<CanvasDrawCall> drawCalls;
  std::vector<CanvasSubBatch> subBatches;
  uint32_t vertexCount = 0;
  uint32_t indexCount = 0;
};

// The ranges, draw calls and sub-batches of items in sorted order; canvasAlpha is the canvas's inherited
// group alpha (its byte is what multiplies every item).
CanvasBatches BuildCanvasBatches(const std::vector<const CanvasBatchItem*>& sorted, float canvasAlpha, bool linear);
// The same into out, whose storage is kept: a canvas regenerating every frame allocates nothing once its
// vectors have grown to its item count.
void BuildCanvasBatches(const std::vector<const CanvasBatchItem*>& sorted, float canvasAlpha, bool linear,
                        CanvasBatches& out);

// Writes the geometry of every sub-batch. When the device mapped no buffer (either pointer null) nothing
// is written and false is returned: the caller must then draw nothing and generate again.
bool WriteCanvasGeometry(const CanvasBatches& batches, bool linear, void* vertices, void* indices);

// Writes the geometry, or when nothing was mapped empties the ranges and draw calls so that nothing is
// drawn; true when the canvas must generate again next frame.
bool CommitCanvasGeometry(CanvasBatches& batches, bool linear, void* vertices, void* indices);

// Clamped to 0..1, times 255, rounded.
ColorRGBA32 CanvasColorToBytes(const ColorRGBAf& color);
