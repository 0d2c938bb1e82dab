#pragma once
// Vertex-by-vertex drawing for every back end: the device forwards its Immediate* operations here. The
// vertices of a batch go into one vertex buffer of 768 vertices of 88 bytes (or a chunk of the frame's
// dynamic vertex buffer) and are drawn with one DrawBuffers when the batch ends or fills. Main thread only.
#include <cstdint>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

class ImmediateModeGeometry {
 public:
  static constexpr uint32_t kVertexStride = 88;
  static constexpr uint32_t kMaxVertices = 768;
  static constexpr uint32_t kQuadIndexQuads = 192;

  struct Vertex {
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
  };
  static_assert(sizeof(Vertex) == kVertexStride);

  explicit ImmediateModeGeometry(GfxDevice& device, bool dynamicMode = false);
  ~ImmediateModeGeometry();
  ImmediateModeGeometry(const ImmediateModeGeometry&) = delete;
  ImmediateModeGeometry& operator=(const ImmediateModeGeometry&) = delete;

  void Begin(GfxPrimitiveType topology, const ChannelAssigns* channels);
  void Vertex3(float x, float y, float z);
  void Normal(float x, float y, float z);
  void Color(float r, float g, float b, float a);
  void TexCoordAll(float x, float y, float z);
  void TexCoord(int unit, float x, float y, float z);
  void End();
  void Shape(int shape, float x, float y, float z, float size);
  void ResetCurrentVertex();
  // Deletes the vertex buffer and the quad index buffer (the device's buffer release).
  void ReleaseBuffers();

  bool IsBatchOpen() const { return m_Write != nullptr; }
  uint32_t GetVertexCount() const { return m_VertexCount; }
  const Vertex& GetCurrentVertex() const { return m_Current; }
  static VertexChannelsInfo GetVertexFormat();

 private:
  void OpenBatch();
  void DrawBatch();

  GfxDevice& m_Device;
  ChannelAssigns m_Channels;
  ChannelAssigns m_DefaultChannels;
  GfxBuffer* m_VertexBuffer = nullptr;
  GfxBuffer* m_QuadIndexBuffer = nullptr;
  uint8_t* m_Write = nullptr;
  DynamicVBOChunk m_Chunk;
  uint32_t m_VertexCount = 0;
  Vertex m_Current{};
  Vertex m_Saved{};
  GfxPrimitiveType m_Topology = kPrimitiveTriangles;
  bool m_DynamicMode = false;
};
