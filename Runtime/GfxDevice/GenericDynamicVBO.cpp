#include "Runtime/GfxDevice/GenericDynamicVBO.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Runtime/Foundation/Threads/ProcessBarrier.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace {

constexpr int kRecordsReserved = 64;
constexpr int kBuffersReserved = 8;
constexpr int kStackRanges = 70;

uint64_t NextPowerOfTwo(uint64_t value) {
  uint64_t size = 1;
  while (size < value) size <<= 1;
  return size;
}

// The next multiple of step from offset, with reciprocal = 2^64 / step rounded up (exact for 32-bit
// offsets and steps of 2 to 2^32 - 1).
inline uint64_t RoundUpByReciprocal(uint64_t offset, uint64_t step, uint64_t reciprocal) {
  const uint64_t below = static_cast<uint64_t>((static_cast<unsigned __int128>(reciprocal) * offset) >> 64) * step;
  return below == offset ? offset : below + step;
}

// Chunks line up on their vertex stride, so the draw's base vertex is a whole number of vertices;
// index data also stays on even bytes, which odd strides alone would not give.
inline uint64_t StepOf(bool vertices, uint32_t stride) {
  const uint64_t step = std::max<uint32_t>(stride, 1);
  return vertices || (step & 1) == 0 ? step : step * 2;
}

// A handle's ID and frame tag in one store.
inline void SetChunkHandle(DynamicVBOChunk& chunk, int32_t id, uint32_t frame) {
  static_assert(offsetof(DynamicVBOChunk, frame) == offsetof(DynamicVBOChunk, handle) + 4, "handle, then frame");
  const uint64_t tag = uint64_t{frame} << 32 | static_cast<uint32_t>(id);
  std::memcpy(&chunk.handle, &tag, sizeof(tag));
}

}  // namespace

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, int32_t bufferMode, uint32_t minVertexBufferSize,
                                     uint32_t minIndexBufferSize)
    : m_Device(device), m_BufferMode(bufferMode), m_BiasedIDs(CanRelyOnProcessBarrierAlone()) {
  m_Vertex.buffers.reserve(kBuffersReserved);
  m_Index.buffers.reserve(kBuffersReserved);
  m_Vertex.minimumSize = minVertexBufferSize;
  m_Index.minimumSize = minIndexBufferSize;
  for (ChunkRecords& records : m_Records) records.storage.resize_uninitialized(kRecordsReserved);
  m_OtherDrawers.store(m_BiasedIDs ? 0 : 1, std::memory_order_relaxed);
}

GenericDynamicVBO::~GenericDynamicVBO() {
  EndOpenWrites();
  for (GfxBuffer* buffer : m_Vertex.buffers) m_Device.DeleteBuffer(buffer);
  for (GfxBuffer* buffer : m_Index.buffers) m_Device.DeleteBuffer(buffer);
}

// Kept out of line, so the common case holds few registers.
__attribute__((noinline)) uint64_t GenericDynamicVBO::AlignedWriteOffsetSlow(BufferSet& set, uint64_t step) {
  if (step != set.alignStep) {
    set.alignStep = step;
    set.alignReciprocal = step > 1 && step <= UINT32_MAX ? UINT64_MAX / step + 1 : 0;
    set.roundedIn = 1;
  }
  const uint64_t offset = set.writeOffset;
  if (set.alignReciprocal != 0) return RoundUpByReciprocal(offset, step, set.alignReciprocal);
  return step <= 1 ? offset : (offset + step - 1) / step * step;
}

inline __attribute__((always_inline)) uint64_t GenericDynamicVBO::AlignedWriteOffset(BufferSet& set, uint64_t step) {
  if (__builtin_expect(step != set.alignStep || set.alignReciprocal == 0, 0)) return AlignedWriteOffsetSlow(set, step);
  return RoundUpByReciprocal(set.writeOffset, step, set.alignReciprocal);
}

void GenericDynamicVBO::RestartWriteOffset(BufferSet& set) {
  set.writeOffset = 0;
  set.knownStride = 0;
}

void GenericDynamicVBO::KnowPlace(BufferSet& set, bool vertices, uint32_t stride) {
  if (set.open == nullptr || stride == 0) return;
  // Refreshes the step and its reciprocal; the offset is already on the step.
  AlignedWriteOffset(set, StepOf(vertices, stride));
  set.knownStride = stride;
  set.alignedOffset = set.writeOffset;
}

inline __attribute__((always_inline)) uint64_t GenericDynamicVBO::RoundedUp(BufferSet& set, uint32_t bytes) {
  // A run of chunks mostly releases one count over and over.
  if (__builtin_expect(bytes == set.roundedIn, 1)) return set.roundedOut;
  uint64_t rounded;
  if (__builtin_expect(set.alignReciprocal != 0, 1))
    rounded = RoundUpByReciprocal(bytes, set.alignStep, set.alignReciprocal);
  else
    rounded = set.alignStep <= 1 ? bytes : (uint64_t{bytes} + set.alignStep - 1) / set.alignStep * set.alignStep;
  set.roundedIn = bytes;
  set.roundedOut = rounded;
  return rounded;
}

// A chunk that started on the known place leaves the next one at its start plus its bytes rounded up
// to the step; whole vertices of the vertex stride are already whole steps. No bytes leave the place
// as it was.
inline __attribute__((always_inline)) void GenericDynamicVBO::AdvanceWriteOffset(BufferSet& set, bool vertices,
                                                                                 uint32_t stride, uint32_t bytes) {
  const uint32_t start = set.writeOffset;
  set.writeOffset = start + bytes;
  if (__builtin_expect(set.knownStride != stride || (!vertices && set.alignedOffset != start), 0)) {
    if (bytes != 0) set.knownStride = 0;
  } else if (!vertices) {
    set.alignedOffset = start + RoundedUp(set, bytes);
  }
}

inline __attribute__((always_inline)) void* GenericDynamicVBO::PlaceInOpenWrite(BufferSet& set, bool vertices,
                                                                                uint32_t stride, uint32_t bytes) {
  if (set.open == nullptr) return nullptr;
  const uint64_t known = vertices ? set.writeOffset : set.alignedOffset;
  const uint64_t aligned = stride == set.knownStride && stride != 0 ? known
                                                                     : AlignedWriteOffset(set, StepOf(vertices, stride));
  // The end stays short of the buffer's end, as a new buffer's first chunk would.
  if (aligned + bytes >= set.openEnd) return nullptr;
  set.writeOffset = static_cast<uint32_t>(aligned);
  set.knownStride = stride;
  set.alignedOffset = aligned;
  return reinterpret_cast<void*>(set.openBase + aligned);
}

void GenericDynamicVBO::EndOpenWrite(BufferSet& set) {
  if (set.open == nullptr) return;
  set.open = nullptr;
  set.knownStride = 0;
  m_Device.EndBufferWrite(set.openBuffer, size_t{set.writeOffset} - set.openOffset);
}

void GenericDynamicVBO::EndOpenWrites() {
  EndOpenWrite(m_Vertex);
  EndOpenWrite(m_Index);
}

inline __attribute__((always_inline)) GenericDynamicVBO::ChunkRecords& GenericDynamicVBO::RecordsOf(
    const DynamicVBOChunk& chunk) {
  return m_Records[(chunk.frame & kFrameIndependent) != 0 ? 2 : (chunk.frame & 1)];
}

// A handle that is out of date or out of range names no record, rather than another chunk's memory.
inline __attribute__((always_inline)) DynamicVBOChunkInfo* GenericDynamicVBO::FindChunkInfo(
    const DynamicVBOChunk& chunk) {
  if (!IsHandleValid(chunk)) return nullptr;
  ChunkRecords& records = RecordsOf(chunk);
  return static_cast<size_t>(chunk.handle) < records.size ? &records.data()[static_cast<size_t>(chunk.handle)] : nullptr;
}

const DynamicVBOChunkInfo* GenericDynamicVBO::FindChunkInfo(const DynamicVBOChunk& chunk) const {
  return const_cast<GenericDynamicVBO*>(this)->FindChunkInfo(chunk);
}

// The caller fills the whole record; records of IDs skipped on the way read as empty chunks.
inline __attribute__((always_inline)) DynamicVBOChunkInfo& GenericDynamicVBO::CreateChunkInfo(
    const DynamicVBOChunk& chunk) {
  ChunkRecords& records = RecordsOf(chunk);
  const size_t id = static_cast<size_t>(chunk.handle);
  if (id >= records.capacity()) records.storage.resize_uninitialized(std::max(records.capacity() * 2, id + 1));
  if (id >= records.size) {
    std::fill(records.data() + records.size, records.data() + id, DynamicVBOChunkInfo());
    records.size = id + 1;
  }
  return records.data()[id];
}

// A locked add would cost the device thread more than the rest of a chunk: it waits for every store
// the caller made into the previous chunk. Instead the device thread marks itself drawing, and another
// thread first announces itself, then runs a barrier on every thread of the process, after which
// either the device thread saw the announcement (and adds atomically) or the other thread sees the
// mark (and waits until the plain write is done).
inline __attribute__((always_inline)) int32_t GenericDynamicVBO::TakeChunkID() {
  m_DeviceDrawing.store(true, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  int32_t id;
  if (__builtin_expect(m_OtherDrawers.load(std::memory_order_acquire) == 0, 1)) {
    id = m_NextChunkID.load(std::memory_order_relaxed);
    m_NextChunkID.store(id + 1, std::memory_order_relaxed);
  } else {
    id = m_NextChunkID.fetch_add(1, std::memory_order_relaxed);
  }
  m_DeviceDrawing.store(false, std::memory_order_release);
  return id;
}

void GenericDynamicVBO::NewChunkID(DynamicVBOChunk& chunk) {
  if (!m_BiasedIDs) {
    chunk.handle = m_NextChunkID.fetch_add(1, std::memory_order_relaxed);
  } else {
    m_OtherDrawers.fetch_add(1, std::memory_order_seq_cst);
    IssueProcessBarrier();
    while (m_DeviceDrawing.load(std::memory_order_acquire)) SpinWaitHint();
    chunk.handle = m_NextChunkID.fetch_add(1, std::memory_order_relaxed);
    m_OtherDrawers.fetch_sub(1, std::memory_order_release);
  }
  chunk.frame = m_Frame & ~kFrameIndependent;
  chunk.vertices = nullptr;
  chunk.indices = nullptr;
}

inline __attribute__((always_inline)) void* GenericDynamicVBO::AllocateMemory(BufferSet& set, bool vertices,
                                                                             uint32_t bytes, DynamicVBOChunkInfo& info) {
  if (void* placed = PlaceInOpenWrite(set, vertices, info.stride, bytes)) {
    (vertices ? info.vertexBuffer : info.indexBuffer) = set.openBuffer;
    return placed;
  }
  return AllocateMemorySlow(set, vertices, bytes, info);
}

void* GenericDynamicVBO::AllocateMemorySlow(BufferSet& set, bool vertices, uint32_t bytes, DynamicVBOChunkInfo& info) {
  int64_t position;
  if (m_BufferMode != 2) {
    position = set.current + 1;
    RestartWriteOffset(set);
  } else if (set.current == -1) {
    position = 0;
  } else {
    position = set.current;
    const uint64_t aligned = AlignedWriteOffset(set, StepOf(vertices, info.stride));
    const GfxBuffer* buffer = set.buffers[static_cast<size_t>(position)];
    if (aligned + bytes >= buffer->GetSize() || aligned > UINT32_MAX) {
      EndOpenWrite(set);
      position = set.current + 1;
      RestartWriteOffset(set);
    } else {
      set.writeOffset = static_cast<uint32_t>(aligned);
      set.knownStride = 0;
    }
  }
  if (static_cast<size_t>(position) >= set.buffers.size()) {
    GfxBuffer* fresh = vertices ? m_Device.CreateVertexBuffer() : m_Device.CreateIndexBuffer();
    if (fresh == nullptr) return nullptr;
    set.buffers.push_back(fresh);
  }
  set.current = position;
  GfxBuffer* buffer = set.buffers[static_cast<size_t>(position)];
  if (m_BufferMode != 2) {
    if (!EnsureBufferSize(buffer, std::max(bytes, set.minimumSize))) return nullptr;
    (vertices ? info.vertexBuffer : info.indexBuffer) = buffer;
    return m_Device.BeginBufferWrite(buffer, set.writeOffset, bytes);
  }
  const uint32_t needed = std::max(bytes, set.minimumSize);
  if (buffer->GetSize() < needed) {
    // New storage: what was begun on the old one is ended first.
    EndOpenWrite(set);
    if (!EnsureBufferSize(buffer, needed)) return nullptr;
  }
  (vertices ? info.vertexBuffer : info.indexBuffer) = buffer;
  if (set.open == nullptr) {
    const uint64_t size = buffer->GetSize();
    if (set.writeOffset >= size) return nullptr;
    set.open = static_cast<uint8_t*>(
        m_Device.BeginBufferWrite(buffer, set.writeOffset, static_cast<size_t>(size - set.writeOffset)));
    if (set.open == nullptr) return nullptr;
    set.openOffset = set.writeOffset;
    set.openBase = reinterpret_cast<uintptr_t>(set.open) - set.openOffset;
    set.openBuffer = buffer;
    set.openEnd = size;
  }
  KnowPlace(set, vertices, info.stride);
  return set.open + (set.writeOffset - set.openOffset);
}

uint64_t GenericDynamicVBO::ComputeBufferSize(const GfxBuffer& buffer, uint32_t needed) const {
  const uint64_t size = buffer.GetSize();
  switch (m_BufferMode) {
    case 1:
    case 4:
      return needed == size ? 0 : needed;
    default:
      return size >= needed ? 0 : NextPowerOfTwo(needed);
  }
}

bool GenericDynamicVBO::EnsureBufferSize(GfxBuffer* buffer, uint32_t needed) {
  const uint64_t size = ComputeBufferSize(*buffer, needed);
  if (size != 0) m_Device.UpdateBuffer(buffer, m_BufferMode, 1, static_cast<size_t>(size), nullptr, 0);
  return buffer->GetSize() >= needed;
}

inline __attribute__((always_inline)) void GenericDynamicVBO::FinishChunk(DynamicVBOChunkInfo& info, uint32_t vertices, uint32_t indices) {
  // A packed chunk's record has its offsets already, so stores are saved where nothing changes.
  if (info.vertexByteOffset != m_Vertex.writeOffset) info.vertexByteOffset = m_Vertex.writeOffset;
  const uint32_t stride = info.stride;
  if (__builtin_expect(stride == m_Vertex.knownStride && stride != 0, 1)) {
    // A known stride has its write begun (so this is the packed mode) and whole vertices of it stay on it.
    m_Vertex.writeOffset += stride * vertices;
  } else {
    AdvanceWriteOffset(m_Vertex, true, stride, stride * vertices);
    // Packed chunks end with the write they lie in.
    if (m_BufferMode != 2) {
      if (info.indexByteOffset != m_Index.writeOffset) info.indexByteOffset = m_Index.writeOffset;
      AdvanceWriteOffset(m_Index, false, stride, 2 * indices);
      return EndChunkWrites(info, vertices, indices);
    }
  }
  if (info.indexByteOffset != m_Index.writeOffset) info.indexByteOffset = m_Index.writeOffset;
  AdvanceWriteOffset(m_Index, false, stride, 2 * indices);
}

__attribute__((noinline)) void GenericDynamicVBO::EndChunkWrites(const DynamicVBOChunkInfo& info, uint32_t vertices,
                                                                 uint32_t indices) {
  if (info.vertexBuffer != nullptr) m_Device.EndBufferWrite(info.vertexBuffer, size_t{info.stride} * vertices);
  if (info.indexBuffer != nullptr) m_Device.EndBufferWrite(info.indexBuffer, size_t{2} * indices);
}

// A frame's chunks mostly come one after another into the writes already begun, on the places the
// chunks before left known: a fresh handle, vertices and indices that fit. Those are placed, numbered
// and recorded here without a call; anything else, or what does not fit, goes the general way, which
// finds the same placement. A known stride is never 0 and has its write begun.
bool GenericDynamicVBO::GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount,
                                 GfxPrimitiveType renderMode, DynamicVBOChunk* chunk) {
  const uint64_t vertexBytes = uint64_t{vertexCount} * vertexStride;
  ChunkRecords& records = *m_FrameRecords;
  const size_t count = records.size;
  if (__builtin_expect(chunk == nullptr || chunk->handle >= 0 || renderMode == kPrimitiveQuads, 0))
    return GetChunkGeneral(vertexStride, vertexCount, indexCount, renderMode, chunk);
  if (__builtin_expect(vertexStride != m_Vertex.knownStride, 0))
    return GetChunkGeneral(vertexStride, vertexCount, indexCount, renderMode, chunk);
  if (__builtin_expect(vertexBytes == 0 || count >= records.capacity(), 0))
    return GetChunkGeneral(vertexStride, vertexCount, indexCount, renderMode, chunk);
  if (__builtin_expect(indexCount == 0 || vertexStride == m_Index.knownStride, 1)) {
    // The slot past the records made is the next chunk's either way, so the fields known already go
    // out before the rest is worked out.
    DynamicVBOChunkInfo& record = records.data()[count];
    record.indexed = indexCount != 0;
    record.stride = vertexStride;
    record.vertexCount = vertexCount;
    record.indexCount = indexCount;
    record.topology = renderMode;
    // The vertex set's known place is its write offset: vertices of the known stride are whole steps.
    const uint64_t vertexAt = m_Vertex.writeOffset;
    bool fits = vertexAt + vertexBytes < m_Vertex.openEnd;
    uint32_t indexAt = m_Index.writeOffset;
    void* indices = nullptr;
    if (indexCount != 0) {
      indexAt = static_cast<uint32_t>(m_Index.alignedOffset);
      fits = fits && m_Index.alignedOffset + uint64_t{indexCount} * 2 < m_Index.openEnd;
      record.indexBuffer = m_Index.openBuffer;
      indices = reinterpret_cast<void*>(m_Index.openBase + indexAt);
    } else {
      record.indexBuffer = nullptr;
    }
    if (__builtin_expect(!fits, 0)) return GetChunkAsRecorded(record, chunk);
    {
      // Its offsets are those the release will find, so it need not write them again.
      record.vertexBuffer = m_Vertex.openBuffer;
      record.vertexByteOffset = static_cast<uint32_t>(vertexAt);
      record.indexByteOffset = indexAt;
      chunk->vertices = reinterpret_cast<void*>(m_Vertex.openBase + vertexAt);
      chunk->indices = indices;
      const int32_t id = TakeChunkID();
      SetChunkHandle(*chunk, id, m_Frame);
      // IDs drawn meanwhile by other threads leave records to clear first.
      if (__builtin_expect(static_cast<size_t>(id) != count, 0)) return GetChunkAsRecorded(record, chunk);
      records.size = count + 1;
      m_Index.writeOffset = indexAt;
      m_LastChunkValid = true;
      m_ChunkPending = true;
      return true;
    }
  }
  return GetChunkGeneral(vertexStride, vertexCount, indexCount, renderMode, chunk);
}

// The fast path's way out once it has recorded the request: taking it from the record, the fast path
// keeps no argument for it.
__attribute__((noinline)) bool GenericDynamicVBO::GetChunkAsRecorded(const DynamicVBOChunkInfo& record,
                                                                     DynamicVBOChunk* chunk) {
  return GetChunkGeneral(record.stride, record.vertexCount, record.indexCount,
                         static_cast<GfxPrimitiveType>(record.topology), chunk);
}

bool GenericDynamicVBO::GetChunkGeneral(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount,
                                        GfxPrimitiveType renderMode, DynamicVBOChunk* chunk) {
  if (chunk == nullptr) return false;
  // A handle still valid in its frame keeps its ID and is refilled.
  if (!IsHandleValid(*chunk)) {
    chunk->handle = TakeChunkID();
    chunk->frame = m_Frame & ~kFrameIndependent;
  }
  chunk->vertices = nullptr;
  chunk->indices = nullptr;
  DynamicVBOChunkInfo& info = CreateChunkInfo(*chunk);
  info = DynamicVBOChunkInfo{indexCount != 0, vertexStride, vertexCount, indexCount, renderMode, nullptr, nullptr, 0, 0};

  const uint64_t vertexBytes = uint64_t{vertexCount} * vertexStride;
  uint64_t indexBytes = uint64_t{indexCount} * 2;
  bool ok = vertexBytes <= UINT32_MAX && indexBytes <= UINT32_MAX;
  if (ok && renderMode == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuad) {
    m_QuadScratch.resize_uninitialized(indexCount);
    chunk->indices = m_QuadScratch.data();
    indexBytes = 0;
    ok = indexCount == 0 || m_QuadScratch.data() != nullptr;
  }
  if (ok && vertexBytes != 0) {
    chunk->vertices = AllocateMemory(m_Vertex, true, static_cast<uint32_t>(vertexBytes), info);
    ok = chunk->vertices != nullptr;
  }
  if (ok && indexBytes != 0) {
    chunk->indices = AllocateMemory(m_Index, false, static_cast<uint32_t>(indexBytes), info);
    ok = chunk->indices != nullptr;
  }
  if (!ok) {
    FinishChunk(info, 0, 0);
    chunk->vertices = nullptr;
    chunk->indices = nullptr;
  }
  m_LastChunkValid = ok;
  m_ChunkPending = ok;
  return ok;
}

// A handle of this frame in one test: the frame number never has the frame-independent bit, and a
// negative ID is out of range as an unsigned one. Any other goes the whole way.
void GenericDynamicVBO::ReleaseChunk(DynamicVBOChunk& chunk, uint32_t usedVertexCount, uint32_t usedIndexCount) {
  ChunkRecords& frameRecords = *m_FrameRecords;
  const uint32_t id = static_cast<uint32_t>(chunk.handle);
  if (__builtin_expect(chunk.frame != m_Frame || id >= frameRecords.size, 0))
    return ReleaseChunkElsewhere(chunk, usedVertexCount, usedIndexCount);
  ReleaseRecord(chunk, frameRecords.data()[id], usedVertexCount, usedIndexCount);
}

__attribute__((noinline)) void GenericDynamicVBO::ReleaseChunkElsewhere(DynamicVBOChunk& chunk, uint32_t usedVertexCount,
                                                                        uint32_t usedIndexCount) {
  if (DynamicVBOChunkInfo* info = FindChunkInfo(chunk)) ReleaseRecord(chunk, *info, usedVertexCount, usedIndexCount);
}

inline __attribute__((always_inline)) void GenericDynamicVBO::ReleaseRecord(DynamicVBOChunk& chunk,
                                                                            DynamicVBOChunkInfo& info,
                                                                            uint32_t usedVertexCount,
                                                                            uint32_t usedIndexCount) {
  m_ChunkPending = false;
  // More than was reserved was never written into this chunk's memory.
  const uint32_t vertices = std::min(info.vertexCount, usedVertexCount);
  const uint32_t indices = std::min(info.indexCount, usedIndexCount);
  info.vertexCount = vertices;
  info.indexCount = indices;
  if (__builtin_expect(info.topology == kPrimitiveQuads, 0)) return ReleaseQuads(chunk, info);
  FinishChunk(info, vertices, indices);
}

__attribute__((noinline)) void GenericDynamicVBO::ReleaseQuads(DynamicVBOChunk& chunk, DynamicVBOChunkInfo& info) {
  if (!GetGraphicsCaps().hasNativeQuad) {
    ConvertQuadsToTriangles(chunk, info);
    m_QuadScratch.clear();
  }
  FinishChunk(info, info.vertexCount, info.indexCount);
}

void GenericDynamicVBO::ConvertQuadsToTriangles(DynamicVBOChunk& chunk, DynamicVBOChunkInfo& info) {
  const bool indexedQuads = info.indexed;
  const uint32_t n = indexedQuads ? info.indexCount : info.vertexCount;
  if (n == 0) return;
  const uint32_t quads = n / 4;
  uint16_t* out = nullptr;
  if (quads > 0) out = static_cast<uint16_t*>(AllocateMemory(m_Index, false, quads * 12, info));
  // Without index memory no triangle is written, and the chunk draws nothing.
  const uint32_t written = out != nullptr ? quads : 0;
  const uint16_t* scratch = m_QuadScratch.data();
  for (uint32_t k = 0; k < written; ++k) {
    const uint32_t first = 4 * k;
    uint16_t v[4];
    for (uint32_t j = 0; j < 4; ++j)
      v[j] = indexedQuads ? scratch[first + j] : static_cast<uint16_t>(first + j);
    out[6 * k + 0] = v[0], out[6 * k + 1] = v[1], out[6 * k + 2] = v[2];
    out[6 * k + 3] = v[0], out[6 * k + 4] = v[2], out[6 * k + 5] = v[3];
  }
  chunk.indices = out;
  info.indexCount = written * 6;
  info.topology = kPrimitiveTriangles;
  info.indexed = true;
}

void GenericDynamicVBO::DrawChunk(const DynamicVBOChunk& chunk, const ChannelAssigns& channels, uint32_t channelMask,
                                  VertexDeclaration* declaration, const DrawBuffersRange* ranges,
                                  int32_t rangeCount) {
  const DynamicVBOChunkInfo* found = FindChunkInfo(chunk);
  if (found == nullptr) return;
  const DynamicVBOChunkInfo& info = *found;
  if ((info.indexed && info.indexCount == 0) || info.vertexCount == 0 || info.vertexBuffer == nullptr) return;
  if (info.indexed && info.indexBuffer == nullptr) return;
  const DrawBuffersRange whole = {info.topology, 0, info.indexCount, 0, 0, info.vertexCount, 0};
  if (ranges == nullptr || rangeCount <= 0) {
    ranges = &whole;
    rangeCount = 1;
  }
  DrawBuffersRange onStack[kStackRanges];
  dynamic_array<DrawBuffersRange> onHeap(kMemTempAlloc);
  DrawBuffersRange* out = onStack;
  if (rangeCount > kStackRanges) {
    onHeap.resize_uninitialized(static_cast<size_t>(rangeCount));
    out = onHeap.data();
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < rangeCount; ++i) {
    const DrawBuffersRange& request = ranges[i];
    DrawBuffersRange& range = out[kept];
    range = DrawBuffersRange{info.topology, 0, 0, 0, 0, 0, 0};
    // A range reaching past what the chunk holds is cut to it.
    const uint64_t startVertex = info.indexed ? static_cast<uint32_t>(std::max(request.baseVertex, 0)) : request.firstVertex;
    if (startVertex >= info.vertexCount) continue;
    range.vertexCount = static_cast<uint32_t>(std::min<uint64_t>(request.vertexCount, info.vertexCount - startVertex));
    const uint64_t vertexBase = (uint64_t{info.vertexByteOffset} + info.stride - 1) / std::max<uint32_t>(info.stride, 1);
    if (info.indexed) {
      const uint32_t firstIndex = request.firstIndexByte / 2;
      if (firstIndex >= info.indexCount) continue;
      range.firstIndexByte = info.indexByteOffset + firstIndex * 2;
      range.indexCount = std::min(request.indexCount, info.indexCount - firstIndex);
      range.baseVertex = static_cast<int32_t>(vertexBase + startVertex);
    } else {
      range.firstVertex = static_cast<uint32_t>(vertexBase + startVertex);
    }
    ++kept;
  }
  if (kept == 0) return;
  // The device draws only what was written in full; a chunk still being filled keeps the writes begun,
  // as its memory lies in them.
  if (!m_ChunkPending) EndOpenWrites();
  DrawRanges(info, channels, channelMask, declaration, out, kept);
}

void GenericDynamicVBO::DrawRanges(const DynamicVBOChunkInfo& info, const ChannelAssigns& channels,
                                   uint32_t channelMask, VertexDeclaration* declaration, DrawBuffersRange* ranges,
                                   int32_t rangeCount) {
  (void)channelMask;
  const VertexStream stream = {info.vertexBuffer, info.stride};
  m_Device.DrawBuffers(info.indexed ? info.indexBuffer : nullptr, &stream, 1, ranges, rangeCount, declaration,
                       channels);
}

void GenericDynamicVBO::NewFrame(uint16_t frameIndex) {
  // The ended frame's records and the frame-independent ones go; their storage stays for the next frames.
  EndOpenWrites();
  m_ChunkPending = false;
  m_Records[m_Frame & 1].size = 0;
  m_FrameRecords = &m_Records[frameIndex & 1];
  m_Records[2].size = 0;
  if (m_Vertex.current != -1) m_Vertex.current = 0;
  if (m_Index.current != -1) m_Index.current = 0;
  RestartWriteOffset(m_Vertex);
  RestartWriteOffset(m_Index);
  m_Frame = frameIndex;
  m_NextChunkID.store(0, std::memory_order_relaxed);
}
