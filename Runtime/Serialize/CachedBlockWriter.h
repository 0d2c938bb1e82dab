#pragma once
// The write cursor over a CacheWriterBase. It only moves forward; values that fit before the end of the
// locked block are copied inline.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Serialize/BlockCaches.h"

class CachedBlockWriter {
 public:
  CachedBlockWriter() = default;
  CachedBlockWriter(const CachedBlockWriter&) = delete;
  CachedBlockWriter& operator=(const CachedBlockWriter&) = delete;

  void InitWrite(CacheWriterBase& cache);
  // Unlocks the block and fixes the cache's length at the position.
  void CompleteWriting();

  void Write(const void* source, uint64_t size);
  template <class T>
  void Write(const T& value) {
    if (m_BlockEnd - m_Current > static_cast<ptrdiff_t>(sizeof(T))) {
      std::memcpy(m_Current, &value, sizeof(T));
      m_Current += sizeof(T);
    } else {
      WriteAcrossBlocks(&value, sizeof(T));
    }
  }
  // At most one block size; larger pieces are dropped (Write splits them).
  void WriteAcrossBlocks(const void* source, uint64_t size);
  // Moves to the block of the position when it is this block or the next one.
  void UpdateWriteCache(uint64_t position);
  // Zero bytes up to the next multiple of 4.
  void Align();

  uint64_t GetPosition() const {
    return static_cast<uint64_t>(m_Current - m_BlockStart) + static_cast<uint64_t>(m_Block) * m_BlockSize;
  }
  CacheWriterBase* GetCache() const { return m_Cache; }

 private:
  uint8_t* m_Current = nullptr;
  uint8_t* m_BlockStart = nullptr;
  uint8_t* m_BlockEnd = nullptr;
  int32_t m_Block = -1;
  CacheWriterBase* m_Cache = nullptr;
  uint64_t m_BlockSize = 0;
};
