#pragma once
// Data sources and sinks seen as equally sized blocks that are locked one at a time. The cursors of
// CachedBlockReader.h and CachedBlockWriter.h copy values out of or into the locked block.
#include <cstdint>

#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class CacheReaderBase {
 public:
  virtual ~CacheReaderBase() = default;
  // Copies size bytes from the absolute position, bypassing the blocks.
  virtual void DirectRead(void* destination, uint64_t position, uint64_t size) = 0;
  // The end is the first byte after the block's valid data (short for the last block).
  virtual void LockCacheBlock(int32_t block, uint8_t** blockStart, uint8_t** blockEnd) = 0;
  virtual void UnlockCacheBlock(int32_t block) = 0;
  virtual uint64_t GetCacheSize() const = 0;
  virtual EngineString GetPathName() const = 0;
  virtual uint64_t GetFileLength() const = 0;
  // Contiguous data when the cache has it; the default reports an error and answers null.
  virtual void* GetAddressOfMemory();
};

class CacheWriterBase {
 public:
  virtual ~CacheWriterBase() = default;
  // The data written is exactly size bytes long.
  virtual bool CompleteWriting(uint64_t size) = 0;
  virtual bool WriteResourceFile() { return false; }
  // Creates the block when needed.
  virtual void LockCacheBlock(int32_t block, uint8_t** blockStart, uint8_t** blockEnd) = 0;
  virtual void UnlockCacheBlock(int32_t block) = 0;
  virtual uint64_t GetCacheSize() const = 0;
  virtual EngineString GetPathName() const = 0;
  virtual uint64_t GetFileLength() const = 0;
  virtual void* GetAddressOfMemory();
};

// Blocks that already lie in memory; the pointer array and the blocks belong to the caller. One
// contiguous buffer is a list of pointers into it, blockSize apart.
class MemoryCacherReadBlocks : public CacheReaderBase {
 public:
  MemoryCacherReadBlocks(uint8_t** blocks, int32_t length, uint64_t blockSize)
      : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize) {}

  void DirectRead(void* destination, uint64_t position, uint64_t size) override;
  void LockCacheBlock(int32_t block, uint8_t** blockStart, uint8_t** blockEnd) override;
  void UnlockCacheBlock(int32_t) override {}
  uint64_t GetCacheSize() const override { return m_BlockSize; }
  EngineString GetPathName() const override { return "none"; }
  uint64_t GetFileLength() const override { return static_cast<uint64_t>(m_Length); }
  void* GetAddressOfMemory() override { return m_Blocks[0]; }

 private:
  uint8_t** m_Blocks;
  int32_t m_Length;
  uint64_t m_BlockSize;
};

// Written data collected in 256-byte blocks under the writer's label: duplicating a small object
// allocates little. A MemoryCacherReadBlocks over GetBlocks() reads it back.
class BlockMemoryCacheWriter : public CacheWriterBase {
 public:
  static constexpr uint64_t kBlockSize = 256;

  explicit BlockMemoryCacheWriter(MemLabel label);
  ~BlockMemoryCacheWriter() override;
  BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
  BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

  bool CompleteWriting(uint64_t size) override;
  void LockCacheBlock(int32_t block, uint8_t** blockStart, uint8_t** blockEnd) override;
  void UnlockCacheBlock(int32_t) override { --m_LockCount; }
  uint64_t GetCacheSize() const override { return kBlockSize; }
  EngineString GetPathName() const override { return "MemoryStream"; }
  uint64_t GetFileLength() const override { return m_Length; }

  uint8_t** GetBlocks() { return m_Blocks.data(); }
  size_t GetBlockCount() const { return m_Blocks.size(); }
  int GetLockCount() const { return m_LockCount; }

 private:
  uint64_t m_Length = 0;
  int32_t m_LockCount = 0;
  MemLabel m_Label;
  dynamic_array<uint8_t*> m_Blocks;
};

// Copies [position, position + size) out of the cache block by block, locking each block once.
void ReadFromCache(CacheReaderBase& cache, void* destination, uint64_t position, uint64_t size);
