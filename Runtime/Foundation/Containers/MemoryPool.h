#pragma once
// A free list of equal blocks carved from large chunks. After a chunk exists a block costs one list
// pop or push and never touches the general heap; chunks are freed only with the whole pool.
//
// No lock: one thread uses a pool at a time, and its owner guards it when it is shared.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class MemoryPool : public NonCopyable {
 public:
  static constexpr int kMinBlockSize = 8;  // a free block holds the link to the next free block
  static constexpr int kChunkGranularity = 4096;

  // threadCheck and name are accepted for the callers' sake and not stored.
  MemoryPool(bool threadCheck, const char* name, int blockSize, int chunkSize, MemLabel label,
             int alignment = 16);
  ~MemoryPool();

  // A block of at least size bytes, or null when size exceeds the block size or no chunk can be added.
  void* Allocate(size_t size);
  void* AllocateBlock() { return Allocate(static_cast<size_t>(m_BlockSize)); }
  // Null is ignored. The block is the next one handed out.
  void Deallocate(void* block);
  // Adds one chunk's blocks to the front of the free list; nothing when growth is not allowed.
  void AllocateChunk();
  // Frees every chunk. Blocks handed out before become invalid.
  void DeallocateAll();

  int GetBlockSize() const { return m_BlockSize; }
  int GetChunkSize() const { return m_ChunkSize; }
  int GetBlocksPerChunk() const { return m_BlocksPerChunk; }
  size_t GetChunkCount() const { return m_Chunks.size(); }
  bool IsGrowthAllowed() const { return m_GrowthAllowed; }
  void SetGrowthAllowed(bool allowed) { m_GrowthAllowed = allowed; }

 private:
  struct FreeBlock {
    FreeBlock* next;
  };

  int m_BlockSize;
  int m_ChunkSize;
  int m_BlocksPerChunk;
  bool m_GrowthAllowed = true;
  dynamic_array<void*> m_Chunks;
  FreeBlock* m_FreeList = nullptr;
  int m_Alignment;
  MemLabel m_Label;
};
