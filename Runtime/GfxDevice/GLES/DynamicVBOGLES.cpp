/*
 * Hands out CPU memory for one chunk of vertices and indices, uploads the part that was used and
 * draws it. The calls run in the order GetChunk, ReleaseChunk, DrawChunk, tied together by a
 * handle that each new chunk raises, so a record from an earlier chunk is ignored. Both device
 * buffers are made on first need and reused by later chunks, so a chunk can be drawn only until
 * the next one is requested.
 */
#include "Runtime/GfxDevice/GLES/DynamicVBOGLES.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Properties/GraphicsCaps.h"

namespace {
constexpr int kStreamMode = 2;  // rewritten every frame
}  // namespace

DynamicVBOGLES::~DynamicVBOGLES() {
  if (m_VertexBuffer != nullptr) m_Device.DeleteBuffer(m_VertexBuffer);
  if (m_IndexBuffer != nullptr) m_Device.DeleteBuffer(m_IndexBuffer);
}

bool DynamicVBOGLES::GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount,
                              GfxPrimitiveType renderMode, DynamicVBOChunk* chunk) {
  if (chunk == nullptr || m_Open || vertexStride == 0) return false;
  const uint64_t vertexBytes = uint64_t{vertexStride} * vertexCount;
  // Generated quad indices need six entries for every four vertices: 10 vertices hold two whole
  // quads and reserve 12.
  const uint64_t quadIndices = renderMode == kPrimitiveQuads ? uint64_t{vertexCount} / 4 * 6 : 0;
  // The sums are made in 64 bits so that large counts cannot wrap around to below the limit; an
  // index takes 2 bytes.
  if (vertexBytes > kMaxChunkBytes || (uint64_t{indexCount} + quadIndices) * 2 > kMaxChunkBytes) return false;
  m_Vertices.resize_uninitialized(static_cast<size_t>(vertexBytes));
  m_Indices.resize_uninitialized(static_cast<size_t>(indexCount + quadIndices));
  m_Stride = vertexStride;
  m_Mode = renderMode;
  m_Open = true;
  *chunk = MakeChunkRecord(m_Frame);
  chunk->vertices = m_Vertices.data();
  chunk->indices = indexCount > 0 ? m_Indices.data() : nullptr;
  chunk->handle = ++m_Handle;
  return true;
}

void DynamicVBOGLES::ReleaseChunk(DynamicVBOChunk& chunk, uint32_t usedVertexCount, uint32_t usedIndexCount) {
  if (!m_Open || chunk.handle != m_Handle) return;
  m_Open = false;
  const uint32_t capacity = m_Stride != 0 ? static_cast<uint32_t>(m_Vertices.size() / m_Stride) : 0;
  // The used counts are cut to what was reserved, so the uploads below cannot read past the CPU
  // arrays.
  m_UsedVertices = usedVertexCount < capacity ? usedVertexCount : capacity;
  m_UsedIndices = usedIndexCount < m_Indices.size() ? usedIndexCount : static_cast<uint32_t>(m_Indices.size());
  if (m_Mode == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuad) {
    uint32_t out = 0;
    // Each quad becomes the triangles v, v+1, v+2 and v, v+2, v+3: for v = 4 that is 4, 5, 6 and
    // 4, 6, 7. One to three vertices left over form no quad.
    for (uint32_t v = 0; v + 4 <= m_UsedVertices && out + 6 <= m_Indices.size(); v += 4) {
      const uint16_t a = static_cast<uint16_t>(v);
      const uint16_t quad[6] = {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2),
                                a, static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 3)};
      for (uint16_t index : quad) m_Indices[out++] = index;
    }
    m_UsedIndices = out;
  }
  if (m_UsedVertices == 0) return;
  if (m_VertexBuffer == nullptr) m_VertexBuffer = m_Device.CreateVertexBuffer();
  if (m_VertexBuffer != nullptr)
    m_Device.UpdateBuffer(m_VertexBuffer, kStreamMode, 0, size_t{m_UsedVertices} * m_Stride, m_Vertices.data(), 0);
  if (m_UsedIndices > 0) {
    if (m_IndexBuffer == nullptr) m_IndexBuffer = m_Device.CreateIndexBuffer();
    if (m_IndexBuffer != nullptr)
      m_Device.UpdateBuffer(m_IndexBuffer, kStreamMode, 0, size_t{m_UsedIndices} * 2, m_Indices.data(), 0);
  }
}

void DynamicVBOGLES::DrawChunk(const DynamicVBOChunk& chunk, const ChannelAssigns& channels, uint32_t channelMask,
                               VertexDeclaration* declaration, const DrawBuffersRange* ranges, int32_t rangeCount) {
  (void)channelMask;
  if (chunk.handle != m_Handle || m_Open || m_UsedVertices == 0 || m_VertexBuffer == nullptr) return;
  const VertexStream stream = {m_VertexBuffer, m_Stride};
  GfxBuffer* indices = m_UsedIndices > 0 ? m_IndexBuffer : nullptr;
  const GfxPrimitiveType drawn = m_Mode == kPrimitiveQuads ? kPrimitiveTriangles : m_Mode;
  // Without ranges from the caller, one range covers all that the release kept.
  DrawBuffersRange whole = {drawn, 0, m_UsedIndices, 0, 0, m_UsedVertices, 0};
  if (ranges == nullptr || rangeCount <= 0) {
    ranges = &whole;
    rangeCount = 1;
  }
  m_Device.DrawBuffers(indices, &stream, 1, ranges, rangeCount, declaration, channels);
}
