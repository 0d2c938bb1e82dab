#pragma once
// The frame's dynamic vertex buffer over the device's own vertex and index buffers. Mode 1 gives every
// chunk a buffer of its own, re-created at exactly the needed size; mode 2 packs a frame's chunks one
// after another into large buffers of at least the minimum sizes, grown by powers of two. Chunk records
// live per frame parity (and one set not tied to a frame), indexed by chunk ID; at the end of a frame
// its records go and writing starts over at the first buffer.
//
// In mode 2 one device write stays begun on the buffer being filled, from the first chunk placed in it
// until a draw, the move to the next buffer or the frame's end, and chunks are handed out as pieces of
// it: the device sees one write per run of chunks instead of one per chunk.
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

  bool IsHandleValid(const DynamicVBOChunk& chunk) const {
    if (chunk.handle < 0) return false;
    if ((chunk.frame & kFrameIndependent) != 0) return true;
    return (chunk.frame & ~kFrameIndependent) == (m_Frame & ~kFrameIndependent);
  }
  // Gives the handle the next chunk ID of the current frame (data pointers cleared). The ID is drawn
  // atomically, so threads filling chunks for one batch may ask at once, beside the device thread's
  // GetChunk; the records stay the device thread's.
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
    // Mode 2: the write begun on the current buffer at openOffset, or null; the buffer and its size.
    uint8_t* open = nullptr;
    uint32_t openOffset = 0;
    // Where byte 0 of the buffer would lie in the begun write: a place there is openBase + offset.
    uintptr_t openBase = 0;
    GfxBuffer* openBuffer = nullptr;
    uint64_t openEnd = 0;
    // The step chunks were last lined up on and its rounded-up reciprocal 2^64 / step (0: divide), so
    // a frame of chunks of one stride aligns with a multiplication.
    uint64_t alignStep = 1;
    uint64_t alignReciprocal = 0;
    // While knownStride is not 0, a write is begun, alignStep is the step of chunks of that vertex
    // stride and alignedOffset is writeOffset rounded up to it: the next chunk's place, which a release
    // works out from the bytes it adds, so that no multiplication waits on the chunk before. In the
    // vertex set alignedOffset is not kept: the known place is writeOffset itself, as vertices of the
    // known stride are whole steps.
    uint32_t knownStride = 0;
    uint64_t alignedOffset = 0;
    // The last byte count a release rounded up to alignStep, and the result; an odd count names none,
    // as index bytes are even.
    uint32_t roundedIn = 1;
    uint64_t roundedOut = 0;
  };
  // Records indexed by chunk ID. The storage only grows, so later frames reuse it without checks on
  // the way; size counts the records made.
  struct ChunkRecords {
    dynamic_array<DynamicVBOChunkInfo> storage{kMemGfxDevice};
    size_t size = 0;
    size_t capacity() const { return storage.size(); }
    DynamicVBOChunkInfo* data() { return storage.data(); }
  };
  // The device thread's ID draw: GetChunk's, kept free of locked instructions while no other thread
  // draws (see NewChunkID).
  int32_t TakeChunkID();
  static uint64_t AlignedWriteOffset(BufferSet& set, uint64_t step);
  static uint64_t AlignedWriteOffsetSlow(BufferSet& set, uint64_t step);
  static void RestartWriteOffset(BufferSet& set);
  // The place just taken at writeOffset by a chunk of the given stride is the known one.
  static void KnowPlace(BufferSet& set, bool vertices, uint32_t stride);
  // Moves the set's write offset past the bytes a chunk of the given vertex stride wrote there.
  static void AdvanceWriteOffset(BufferSet& set, bool vertices, uint32_t stride, uint32_t bytes);
  // Where a chunk of the given bytes starts in the set's begun write, or null when it does not fit
  // there (nothing changed then).
  static void* PlaceInOpenWrite(BufferSet& set, bool vertices, uint32_t stride, uint32_t bytes);
  // Ends the set's begun write, if any, at the bytes its chunks took.
  void EndOpenWrite(BufferSet& set);
  void EndOpenWrites();
  ChunkRecords& RecordsOf(const DynamicVBOChunk& chunk);
  DynamicVBOChunkInfo* FindChunkInfo(const DynamicVBOChunk& chunk);
  DynamicVBOChunkInfo& CreateChunkInfo(const DynamicVBOChunk& chunk);
  void* AllocateMemory(BufferSet& set, bool vertices, uint32_t bytes, DynamicVBOChunkInfo& info);
  void* AllocateMemorySlow(BufferSet& set, bool vertices, uint32_t bytes, DynamicVBOChunkInfo& info);
  // Every chunk the packed path of GetChunk does not take: refills, quads, empty or oversized chunks,
  // and those that open a write or a buffer.
  bool GetChunkGeneral(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType renderMode,
                       DynamicVBOChunk* chunk);
  bool GetChunkAsRecorded(const DynamicVBOChunkInfo& record, DynamicVBOChunk* chunk);
  bool EnsureBufferSize(GfxBuffer* buffer, uint32_t needed);
  uint64_t ComputeBufferSize(const GfxBuffer& buffer, uint32_t needed) const;
  void FinishChunk(DynamicVBOChunkInfo& info, uint32_t vertices, uint32_t indices);
  // The bytes rounded up to the set's step, the last answer kept.
  static uint64_t RoundedUp(BufferSet& set, uint32_t bytes);
  // Mode 1: the chunk's own writes end with it.
  void EndChunkWrites(const DynamicVBOChunkInfo& info, uint32_t vertices, uint32_t indices);
  // Releases of handles not of this frame's records, and the release of a record.
  void ReleaseChunkElsewhere(DynamicVBOChunk& chunk, uint32_t usedVertexCount, uint32_t usedIndexCount);
  void ReleaseRecord(DynamicVBOChunk& chunk, DynamicVBOChunkInfo& info, uint32_t usedVertexCount,
                     uint32_t usedIndexCount);
  void ReleaseQuads(DynamicVBOChunk& chunk, DynamicVBOChunkInfo& info);
  void ConvertQuadsToTriangles(DynamicVBOChunk& chunk, DynamicVBOChunkInfo& info);

  GfxDevice& m_Device;
  int32_t m_BufferMode;
  BufferSet m_Vertex;
  BufferSet m_Index;
  ChunkRecords m_Records[3];  // even frames, odd frames, frame-independent
  ChunkRecords* m_FrameRecords = &m_Records[0];  // the current frame's
  dynamic_array<uint16_t> m_QuadScratch{kMemTempAlloc};
  std::atomic<int32_t> m_NextChunkID{0};
  // Other threads inside NewChunkID; while any is, the device thread draws with a locked add too. Held
  // at 1 for good where the process barrier cannot be relied on, so the device thread always does.
  std::atomic<int32_t> m_OtherDrawers{0};
  // The device thread is between its plain read and write of the counter.
  std::atomic<bool> m_DeviceDrawing{false};
  // Whether the process barrier lets the device thread draw without a locked instruction.
  const bool m_BiasedIDs;
  uint32_t m_Frame = 0;
  bool m_LastChunkValid = false;
  // A chunk was handed out and not yet released: its memory lies in the begun writes, which a draw
  // must then leave begun.
  bool m_ChunkPending = false;
};
