#pragma once
// Drawing a run of mesh renderers that share one applied pass in few device calls: consecutive
// statically batched instances of one combined mesh become one DrawBuffers of several ranges, runs of
// small meshes are transformed on the CPU into the frame's dynamic vertex buffer and drawn at once, and
// whatever fits neither is drawn one by one exactly as a single draw would be. Main thread only.
#include <cstdint>

struct BatchInstanceList;
class ChannelAssigns;
class Matrix4x4f;
class Mesh;
class RendererDrawQueue;
struct SpriteVertex;

// Meshes above these are drawn singly: the CPU cost per vertex is paid every frame.
inline constexpr uint32_t kDynamicBatchMaxVertices = 300;
inline constexpr uint32_t kDynamicBatchMaxAttributes = 900;
// A dynamic batch stays within 16-bit indices; a static batch's ranges within one draw's index budget.
inline constexpr uint32_t kDynamicBatchMaxTotalVertices = 65535;
inline constexpr uint32_t kDynamicBatchMaxTotalIndices = 32000;
inline constexpr uint32_t kStaticBatchMaxIndices = 49152;

// The pass's source channels with the texture-coordinate bits between the lowest and the highest
// requested one filled in.
uint32_t GetBatchChannelMask(uint32_t sourceChannels);
// Small enough to transform on the CPU for the channels of the mask; false for a mesh without CPU vertices.
bool CanBatchDynamically(const Mesh& mesh, uint32_t channelMask, uint32_t vertexCount);

// The instances name mesh renderers (MeshRenderer::RenderMultiple). The first renderer's property sheet
// is sent once for the batch (shared when sharedProperties) and again before each single draw.
void RenderMeshRendererBatch(const BatchInstanceList& instances, const ChannelAssigns& channels,
                             bool sharedProperties);
// The same for mesh renderers' draw records, reading each record's snapshot of its meshes; the
// draw-several callback of those records.
void RenderMeshNodeBatch(RendererDrawQueue& queue, const BatchInstanceList& instances, const ChannelAssigns& channels,
                         bool sharedProperties);

// Appends the six indices of `count` quads of one pattern: quad k gets the pattern plus first + 4k.
void AppendQuadIndices(uint16_t* out, const uint16_t* pattern, uint32_t count, uint32_t first);

// Appends one sprite to a batch: vertexCount sprite vertices (position and uv, 20 bytes each) through the
// matrix with the colour, 24 bytes each, 36 with normals (channel bit 1), 52 with normals and tangents
// (bits 1 and 7), 40 with a tangent alone; then its indices with indexOffset added (copied as they are at
// 0). Both output pointers end past what was written.
void AppendSpriteBatchGeometry(uint8_t*& vertexOut, uint16_t*& indexOut, uint32_t channelFlags, const Matrix4x4f& matrix,
                               const SpriteVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                               uint32_t indexCount, uint32_t color, uint32_t indexOffset);
