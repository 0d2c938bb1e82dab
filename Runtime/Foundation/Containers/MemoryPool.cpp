#include "Runtime/Foundation/Containers/MemoryPool.h"

#include <cassert>
#include <cstdio>

#include "Runtime/Foundation/Base/ReportSink.h"

MemoryPool::MemoryPool(bool, const char*, int blockSize, int chunkSize, MemLabel label, int alignment)
    : m_BlockSize(blockSize < kMinBlockSize ? kMinBlockSize : blockSize),
      m_ChunkSize((chunkSize + kChunkGranularity - 1) / kChunkGranularity * kChunkGranularity),
      m_BlocksPerChunk(0),
      m_Chunks(label),
      m_Alignment(alignment),
      m_Label(label) {
  assert(chunkSize > 0 && alignment > 0);
  m_BlocksPerChunk = m_ChunkSize / m_BlockSize;
  // A block larger than its chunk could never be handed out; every Allocate would add an empty chunk.
  assert(m_BlocksPerChunk > 0);
}

MemoryPool::~MemoryPool() {
  DeallocateAll();
}

void* MemoryPool::Allocate(size_t size) {
  if (size > static_cast<size_t>(m_BlockSize)) {
    char message[128];
    std::snprintf(message, sizeof(message), "requested larger amount than block size! requested: %d, blocksize: %d",
                  static_cast<int>(size), m_BlockSize);
    ReportThroughSink(message, __FILE__, __LINE__, kLogModeError);
    return nullptr;
  }
  if (m_FreeList == nullptr) AllocateChunk();
  FreeBlock* block = m_FreeList;
  if (block == nullptr) return nullptr;
  m_FreeList = block->next;
  return block;
}

void MemoryPool::Deallocate(void* block) {
  if (block == nullptr) return;
  FreeBlock* freed = static_cast<FreeBlock*>(block);
  freed->next = m_FreeList;
  m_FreeList = freed;
}

void MemoryPool::AllocateChunk() {
  if (!m_GrowthAllowed) return;
  char* chunk = static_cast<char*>(AllocateWithLabel(static_cast<size_t>(m_ChunkSize),
                                                     static_cast<size_t>(m_Alignment), m_Label, 0, __FILE__, __LINE__));
  if (chunk == nullptr) {
    ReportThroughSink("out of memory!", __FILE__, __LINE__, kLogModeError);
    return;
  }
  m_Chunks.push_back(chunk);
  // Threaded in address order, so a fresh chunk hands its blocks out front to back. Bytes past the last
  // whole block stay unused.
  char* last = chunk + static_cast<size_t>(m_BlocksPerChunk - 1) * static_cast<size_t>(m_BlockSize);
  for (char* p = chunk; p < last; p += m_BlockSize)
    reinterpret_cast<FreeBlock*>(p)->next = reinterpret_cast<FreeBlock*>(p + m_BlockSize);
  reinterpret_cast<FreeBlock*>(last)->next = m_FreeList;
  m_FreeList = reinterpret_cast<FreeBlock*>(chunk);
}

void MemoryPool::DeallocateAll() {
  for (void* chunk : m_Chunks) FreeWithLabel(chunk, m_Label);
  m_Chunks = dynamic_array<void*>(m_Label);  // releases the list's own storage too
  m_FreeList = nullptr;
}
