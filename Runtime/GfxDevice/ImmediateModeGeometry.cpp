/*
 * Collects geometry one vertex at a time and draws it through the device in batches. The attribute
 * setters change a current vertex, Vertex3 copies that vertex into writable memory, and DrawBatch
 * closes the memory and issues the draw. m_Write ties the steps together: it is non-null only
 * while a batch is open, and Vertex3 and End do nothing without it. The memory is either a vertex
 * buffer owned here or a chunk of the device's dynamic vertex buffer, as chosen at construction.
 */
#include "Runtime/GfxDevice/ImmediateModeGeometry.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace {

// Byte offsets inside Vertex: position 0, normal 12, colour 24 (16 bytes long), then four texture
// coordinates of 12 bytes from 40. The last one ends at 76 + 12 = 88, the stride, so a change to
// Vertex must be made here too.
constexpr uint8_t kChannelOffsets[7] = {0, 12, 24, 40, 52, 64, 76};

}  // namespace

VertexChannelsInfo ImmediateModeGeometry::GetVertexFormat() {
  VertexChannelsInfo format;
  std::memset(&format, 0, sizeof(format));
  for (int channel = 0; channel < 7; ++channel)
    format.channels[channel] = {0, kChannelOffsets[channel], kChannelFormatFloat,
                                static_cast<uint8_t>(channel == kShaderChannelColor ? 4 : 3)};
  return format;
}

ImmediateModeGeometry::ImmediateModeGeometry(GfxDevice& device, bool dynamicMode)
    : m_Device(device), m_DynamicMode(dynamicMode) {
  // Generic attribute slots put the channels at 12 onwards; otherwise the fixed inputs: position 0,
  // colour 1, normal 2, texture coordinates 4-7.
  if (GetGraphicsCaps().usesVertexAttributeSlots) {
    m_DefaultChannels.Bind(kShaderChannelVertex, 12);
    m_DefaultChannels.Bind(kShaderChannelNormal, 13);
    m_DefaultChannels.Bind(kShaderChannelColor, 14);
    for (int unit = 0; unit < 4; ++unit) m_DefaultChannels.Bind(kShaderChannelTexCoord0 + unit, 15 + unit);
  } else {
    m_DefaultChannels.Bind(kShaderChannelVertex, 0);
    m_DefaultChannels.Bind(kShaderChannelNormal, 2);
    m_DefaultChannels.Bind(kShaderChannelColor, 1);
    for (int unit = 0; unit < 4; ++unit) m_DefaultChannels.Bind(kShaderChannelTexCoord0 + unit, 4 + unit);
  }
  ResetCurrentVertex();
}

ImmediateModeGeometry::~ImmediateModeGeometry() = default;

void ImmediateModeGeometry::ReleaseBuffers() {
  // A batch still open is dropped undrawn: its write is ended with 0 bytes before the buffer goes
  // away. Clearing the pointers lets Begin and DrawBatch create the buffers again on demand.
  if (m_Write != nullptr && !m_DynamicMode && m_VertexBuffer != nullptr) m_Device.EndBufferWrite(m_VertexBuffer, 0);
  m_Write = nullptr;
  m_VertexCount = 0;
  if (m_VertexBuffer != nullptr) m_Device.DeleteBuffer(m_VertexBuffer);
  if (m_QuadIndexBuffer != nullptr) m_Device.DeleteBuffer(m_QuadIndexBuffer);
  m_VertexBuffer = nullptr;
  m_QuadIndexBuffer = nullptr;
}

// White and opaque, with everything else zero, so a caller that sets no colour draws with 1 in
// each colour channel.
void ImmediateModeGeometry::ResetCurrentVertex() {
  std::memset(&m_Current, 0, sizeof(m_Current));
  for (float& c : m_Current.color) c = 1.0f;
}

void ImmediateModeGeometry::Begin(GfxPrimitiveType topology, const ChannelAssigns* channels) {
  if (m_Write != nullptr) return;  // the open batch stays
  if (!m_DynamicMode && m_VertexBuffer == nullptr) {
    m_VertexBuffer = m_Device.CreateVertexBuffer();
    // Null data only sets the size, 768 * 88 = 67584 bytes; the vertices are written later through
    // BeginBufferWrite.
    if (m_VertexBuffer != nullptr)
      m_Device.UpdateBuffer(m_VertexBuffer, 1, 0, static_cast<size_t>(kMaxVertices) * kVertexStride, nullptr, 0);
  }
  m_Channels = channels != nullptr ? *channels : m_DefaultChannels;
  m_Topology = topology;
  OpenBatch();
  // Attributes set before Begin are lost here, so callers set them between Begin and the first
  // Vertex3.
  ResetCurrentVertex();
}

// Gets fresh memory for a batch and leaves m_Write null when there is none, which turns the
// following vertices into no-ops. It does not touch the current vertex, so colour and normal carry
// over when Vertex3 reopens a full batch.
void ImmediateModeGeometry::OpenBatch() {
  m_VertexCount = 0;
  m_Write = nullptr;
  if (m_DynamicMode) {
    m_Chunk = DynamicVBOChunk();
    if (m_Device.GetDynamicVBO().GetChunk(kVertexStride, kMaxVertices, 0, m_Topology, &m_Chunk))
      m_Write = static_cast<uint8_t*>(m_Chunk.vertices);
  } else if (m_VertexBuffer != nullptr) {
    m_Write = static_cast<uint8_t*>(m_Device.BeginBufferWrite(m_VertexBuffer, 0, 0));
  }
}

void ImmediateModeGeometry::Vertex3(float x, float y, float z) {
  if (m_Write == nullptr) return;
  m_Current.position[0] = x, m_Current.position[1] = y, m_Current.position[2] = z;
  // The whole current vertex is copied, so attributes not set again repeat those of the vertex
  // before.
  std::memcpy(m_Write + static_cast<size_t>(m_VertexCount) * kVertexStride, &m_Current, kVertexStride);
  ++m_VertexCount;
  // Vertex 767 is kept in its own copy because the mapped memory is gone after DrawBatch; vertex
  // 768 is still in m_Current at that point.
  if (m_Topology == kPrimitiveTriangleStrip && m_VertexCount == kMaxVertices - 1) m_Saved = m_Current;
  // 768 divides by both 3 and 4, so triangle lists and quads split between whole primitives.
  if (m_VertexCount < kMaxVertices) return;
  // A full batch is drawn and a new one opened; a strip goes on from its last two vertices.
  DrawBatch();
  OpenBatch();
  if (m_Write != nullptr && m_Topology == kPrimitiveTriangleStrip) {
    std::memcpy(m_Write, &m_Saved, kVertexStride);
    std::memcpy(m_Write + kVertexStride, &m_Current, kVertexStride);
    // The first batch of a strip holds triangles 0 to 765. The next one, 766, is even like
    // triangle 0, so the restarted strip keeps its winding.
    m_VertexCount = 2;
  }
}

void ImmediateModeGeometry::Normal(float x, float y, float z) {
  m_Current.normal[0] = x, m_Current.normal[1] = y, m_Current.normal[2] = z;
}

void ImmediateModeGeometry::Color(float r, float g, float b, float a) {
  m_Current.color[0] = r, m_Current.color[1] = g, m_Current.color[2] = b, m_Current.color[3] = a;
}

void ImmediateModeGeometry::TexCoordAll(float x, float y, float z) {
  for (float* coordinate : m_Current.texCoords) coordinate[0] = x, coordinate[1] = y, coordinate[2] = z;
}

void ImmediateModeGeometry::TexCoord(int unit, float x, float y, float z) {
  if (unit < 0 || unit > 3) return;
  float* coordinate = m_Current.texCoords[unit];
  coordinate[0] = x, coordinate[1] = y, coordinate[2] = z;
}

void ImmediateModeGeometry::End() {
  if (m_Write == nullptr) return;
  DrawBatch();
}

void ImmediateModeGeometry::DrawBatch() {
  const uint32_t n = m_VertexCount;
  const int32_t primitives = GetPrimitiveCount(m_Topology, static_cast<int32_t>(n));
  VertexChannelsInfo channels = GetVertexFormat();
  // Channels that the assignment does not read are blanked in the declaration. The vertex data
  // keeps its layout, so the offsets of the others and the 88-byte stride stay as they are.
  const uint32_t used = m_Channels.GetSourceMap();
  for (int channel = 0; channel < kShaderChannelCountDevice; ++channel)
    if ((used & (1u << channel)) == 0) channels.channels[channel] = ChannelInfo{};
  VertexDeclaration* declaration = m_Device.GetVertexDeclaration(channels);
  if (m_DynamicMode) {
    DynamicVBO& vbo = m_Device.GetDynamicVBO();
    // The chunk is given back with the number of vertices really used, and this happens even when
    // there are too few for one primitive.
    vbo.ReleaseChunk(m_Chunk, n, 0);
    if (primitives > 0) {
      const GfxPrimitiveType drawn = m_Topology == kPrimitiveQuads ? kPrimitiveTriangles : m_Topology;
      // Quads are drawn as two triangles each: 8 vertices give 8 / 4 * 6 = 12 indices.
      const uint32_t count = m_Topology == kPrimitiveQuads ? n / 4 * 6 : n;
      DrawBuffersRange range = {drawn, 0, m_Topology == kPrimitiveQuads ? count : 0, 0, 0, n, 0};
      vbo.DrawChunk(m_Chunk, m_Channels, used, declaration, &range, 1);
    }
  } else {
    // The write must be closed before the draw, and also when nothing is drawn. Three vertices
    // report 264 bytes.
    m_Device.EndBufferWrite(m_VertexBuffer, static_cast<size_t>(n) * kVertexStride);
    if (primitives >= 1) {
      const VertexStream stream = {m_VertexBuffer, kVertexStride};
      GfxBuffer* indices = nullptr;
      DrawBuffersRange range = {m_Topology, 0, 0, 0, 0, n, 0};
      if (m_Topology == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuad) {
        // Built on the first quad batch that needs it and then kept. It covers a full batch, 768 /
        // 4 = 192 quads, and its highest index, 767, fits 16 bits.
        if (m_QuadIndexBuffer == nullptr) {
          m_QuadIndexBuffer = m_Device.CreateIndexBuffer();
          uint16_t quadIndices[kQuadIndexQuads * 6];
          for (uint32_t q = 0; q < kQuadIndexQuads; ++q) {
            const uint16_t base = static_cast<uint16_t>(4 * q);
            uint16_t* out = quadIndices + 6 * q;
            // Quad 0 becomes 1, 2, 0 and 2, 3, 0; quad 1 becomes 5, 6, 4 and 6, 7, 4. Both
            // triangles keep the winding of the quad.
            out[0] = base + 1, out[1] = base + 2, out[2] = base;
            out[3] = base + 2, out[4] = base + 3, out[5] = base;
          }
          if (m_QuadIndexBuffer != nullptr)
            m_Device.UpdateBuffer(m_QuadIndexBuffer, 0, 0, sizeof(quadIndices), quadIndices, 0);
        }
        indices = m_QuadIndexBuffer;
        range.topology = kPrimitiveTriangles;
        // The integer division drops an unfinished quad: 10 vertices give 12 indices, which is two
        // quads.
        range.indexCount = n / 4 * 6;
      }
      m_Device.DrawBuffers(indices, &stream, 1, &range, 1, declaration, m_Channels);
    }
  }
  m_Write = nullptr;
  m_VertexCount = 0;
}

void ImmediateModeGeometry::Shape(int shape, float cx, float cy, float cz, float s) {
  if (shape == 0) {
    // Six faces of a cube of half-size s, four corners each.
    static const int8_t kFaces[6][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},     {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}};
    Begin(kPrimitiveQuads, nullptr);
    Normal(0, 0, 0);
    for (const auto& face : kFaces)
      for (const auto& corner : face) Vertex3(cx + corner[0] * s, cy + corner[1] * s, cz + corner[2] * s);
    End();
    return;
  }
  if (shape == 1) {
    // Four rings of five vertices of the unit dodecahedron with a face on top; the upper rings start at +x,
    // the lower ones half a step further round.
    float ring[4][5][3];
    // Height and radius of each ring give a point about 1 from the centre, as 0.795² + 0.607² is
    // about 1.
    const float heights[4] = {0.795f, 0.188f, -0.188f, -0.795f};
    const float radii[4] = {0.607f, 0.982f, 0.982f, 0.607f};
    const float pi = 3.14159265358979f;
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 5; ++k) {
        const float angle = (72.0f * k + (r >= 2 ? 36.0f : 0.0f)) * pi / 180.0f;
        ring[r][k][0] = radii[r] * std::cos(angle);
        ring[r][k][1] = radii[r] * std::sin(angle);
        ring[r][k][2] = heights[r];
      }
    // 0.795 * 1.258408 is about 1, so the top and bottom faces lie at distance s from the centre;
    // the corners reach further out.
    const float scale = 1.258408f * s;
    Begin(kPrimitiveTriangles, nullptr);
    Normal(0, 0, 0);
    // A fan of three triangles around v[0]: corners 0 1 2, 0 2 3 and 0 3 4. Twelve faces make 108
    // vertices, well within one batch.
    auto pentagon = [&](const float* const v[5]) {
      for (int t = 1; t < 4; ++t)
        for (const float* p : {v[0], v[t], v[t + 1]})
          Vertex3(cx + p[0] * scale, cy + p[1] * scale, cz + p[2] * scale);
    };
    const float* top[5] = {ring[0][0], ring[0][1], ring[0][2], ring[0][3], ring[0][4]};
    // Listed backwards so that the bottom face, seen from below, winds the same way as the top
    // face seen from above.
    const float* bottom[5] = {ring[3][4], ring[3][3], ring[3][2], ring[3][1], ring[3][0]};
    pentagon(top);
    pentagon(bottom);
    for (int k = 0; k < 5; ++k) {
      const int n = (k + 1) % 5;
      // For k = 0 the upper face has corners at 0, 0, 36, 72 and 72 degrees, hanging from an edge
      // of the top face. The lower face stands on an edge of the bottom face and fills the gap up
      // to the next upper one.
      const float* upper[5] = {ring[0][k], ring[1][k], ring[2][k], ring[1][n], ring[0][n]};
      const float* lower[5] = {ring[3][n], ring[2][n], ring[1][n], ring[2][k], ring[3][k]};
      pentagon(upper);
      pentagon(lower);
    }
    End();
    return;
  }
  ORVEX_LOG_ERROR("Unknown ImmediateShape");
}
