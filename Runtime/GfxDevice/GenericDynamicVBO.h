#pragma once
// The frame's dynamic vertex buffer over the device's own vertex and index buffers. Mode 1 gives every
// chunk a buffer of its own, re-created at exactly the needed size; mode 2 packs a frame's chunks one
// after another into large buffers of at least the minimum sizes, grown by powers of two. Chunk records
// live per frame parity (and one set not tied to a frame), indexed by chunk ID; at the end of a frame
// its records go and writing starts over at the first buffer.
#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDevice;
class GfxBuffer;
struct VertexStream;

// What the buffer keeps per chunk: reserved counts after GetChunk, written counts after ReleaseChunk.
struct DynamicVBOChunkInfo {
  bool indexed = false;
  uint32_t stride = 0;
  uint32_t vertexCount = 0;
  uint32_t indexCount = 0;
  int32_t topology = -1;
  GfxBuffer* vertexBuffer = nullptr;
  GfxBuffer* indexBuffer = nullptr;
  uint32_t vertexByteOffset = 0;
  uint32_t indexByteOffset = 0;
};

class GenericDynamicVBO : public DynamicVBO {
 public:
  // A chunk's frame tag with this bit set is not tied to a frame.
  static constexpr uint32_t kFrameIndependent = 0x80000000u;

  GenericDynamicVBO(GfxDevice& device, int32_t bufferMode, uint32_t minVertexBufferSize, uint32_t minIndexBufferSize);
  ~GenericDynamicVBO() override;

  bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType renderMode,
                DynamicVBOChunk* chunk) override;
  void ReleaseChunk(DynamicVBOChunk& chunk, uint32_t usedVertexCount, uint32_t usedIndexCount) override;
  // Ranges count vertices and index bytes from the chunk's own start; the chunk's topology is drawn.
  void DrawChunk(const DynamicVBOChunk& chunk, const ChannelAssigns& channels, uint32_t channelMask,
                 VertexDeclaration* declaration, const DrawBuffersRange* ranges, int32_t rangeCount) override;
  void NewFrame(uint16_t frameIndex) override;
  const void* GetChunkBookkeeping(const DynamicVBOChunk& chunk) const override { return FindChunkInfo(chunk); }

  bool IsHandleValid(const DynamicVBOChunk& chunk) const;
  // Gives the handle the next chunk ID of the current frame (data pointers cleared). The ID is drawn
  // atomically, so threads filling chunks for one batch may ask at once; the records stay the device
  // thread's.
  void NewChunkID(DynamicVBOChunk& chunk);
  // The chunk's record, or null when the handle names none (expired, never made, or foreign).
  const DynamicVBOChunkInfo* FindChunkInfo(const DynamicVBOChunk& chunk) const;
  int32_t GetBufferMode() const { return m_BufferMode; }
  size_t GetVertexBufferCount() const { return m_Vertex.buffers.size(); }
  GfxBuffer* GetVertexBuffer(size_t position) const { return m_Vertex.buffers[position]; }
  size_t GetIndexBufferCount() const { return m_Index.buffers.size(); }
  GfxBuffer* GetIndexBuffer(size_t position) const { return m_Index.buffers[position]; }
  bool WasLastChunkValid() const { return m_LastChunkValid; }

 protected:
  // Issues the draw of the chunk's ranges, which DrawChunk has already made absolute.
  virtual void DrawRanges(const DynamicVBOChunkInfo& info, const ChannelAssigns& channels, uint32_t channelMask,
                          VertexDeclaration* declaration, DrawBuffersRange* ranges, int32_t rangeCount);
  GfxDevice& Device() const { return m_Device; }

 private:
  struct BufferSet {
    dynamic_array<GfxBuffer*> buffers{kMemGfxDevice};
    uint32_t writeOffset = 0;
    int64_t current = -1;
    uint32_t minimumSize = 0;
  };
  dynamic_array<DynamicVBOChunkInfo>& RecordsOf(const DynamicVBOChunk& chunk);
  const dynamic_array<DynamicVBOChunkInfo>& RecordsOf(const DynamicVBOChunk& chunk) const;
  DynamicVBOChunkInfo* FindChunkInfo(const DynamicVBOChunk& chunk);
  DynamicVBOChunkInfo& CreateChunkInfo(const DynamicVBOChunk& chunk);
  void* AllocateMemory(BufferSet& set, bool vertices, uint32_t bytes, DynamicVBOChunkInfo& info);
  bool EnsureBufferSize(GfxBuffer* buffer, uint32_t needed);
  uint64_t ComputeBufferSize(const GfxBuffer& buffer, uint32_t needed) const;
  void FinishChunk(DynamicVBOChunkInfo& info, uint32_t vertices, uint32_t indices);
  void ConvertQuadsToTriangles(DynamicVBOChunk& chunk, DynamicVBOChunkInfo& info);

  GfxDevice& m_Device;
  int32_t m_BufferMode;
  BufferSet m_Vertex;
  BufferSet m_Index;
  dynamic_array<DynamicVBOChunkInfo> m_Records[3];  // even frames, odd frames, frame-independent
  dynamic_array<uint16_t> m_QuadScratch{kMemTempAlloc};
  std::atomic<int32_t> m_NextChunkID{0};
  uint32_t m_Frame = 0;
  bool m_LastChunkValid = false;
};
