#pragma once
// Stands in for the meshes' generic dynamic vertex buffer until it exists: each chunk is filled in CPU
// memory, sent on release into a stream-mode vertex and index buffer of the device, and drawn from
// those. One chunk is open at a time, which is what the device's batching and geometry jobs ask of it;
// quads are written as quads and drawn as two triangles each.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDevice;
class GfxBuffer;

class DynamicVBOGLES : public DynamicVBO {
 public:
  explicit DynamicVBOGLES(GfxDevice& device) : m_Device(device) {}
  ~DynamicVBOGLES() override;

  bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType renderMode,
                DynamicVBOChunk* chunk) override;
  void ReleaseChunk(DynamicVBOChunk& chunk, uint32_t usedVertexCount, uint32_t usedIndexCount) override;
  void DrawChunk(const DynamicVBOChunk& chunk, const ChannelAssigns& channels, uint32_t channelMask,
                 VertexDeclaration* declaration, const DrawBuffersRange* ranges, int32_t rangeCount) override;
  void NewFrame(uint16_t frameIndex) override { m_Frame = frameIndex; }

  // Chunks above this are refused, as a device buffer of bounded size would refuse them.
  static constexpr uint64_t kMaxChunkBytes = uint64_t{64} << 20;

 private:
  GfxDevice& m_Device;
  GfxBuffer* m_VertexBuffer = nullptr;
  GfxBuffer* m_IndexBuffer = nullptr;
  dynamic_array<uint8_t> m_Vertices{kMemGfxDevice};
  dynamic_array<uint16_t> m_Indices{kMemGfxDevice};
  uint32_t m_Stride = 0;
  uint32_t m_UsedVertices = 0;
  uint32_t m_UsedIndices = 0;
  GfxPrimitiveType m_Mode = kPrimitiveTriangles;
  bool m_Open = false;
  int32_t m_Handle = 0;
  uint16_t m_Frame = 0;
};
