#pragma once
// The read cursor over a CacheReaderBase. It guards the byte range it was opened on: the first read
// outside it (or past the cache's length) reports the file as corrupted, and that read and every later
// read that leaves the locked block yields zero bytes. Values that lie inside the locked block are
// copied inline.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Serialize/BlockCaches.h"
#include "Runtime/Serialize/FileBuffer.h"

class CachedBlockReader {
 public:
  CachedBlockReader() = default;
  CachedBlockReader(const CachedBlockReader&) = delete;
  CachedBlockReader& operator=(const CachedBlockReader&) = delete;
  ~CachedBlockReader();

  // Opens [position, position + size) and locks the block holding position.
  void InitRead(CacheReaderBase& cache, uint64_t position, uint64_t size);
  void SetPosition(uint64_t position);
  uint64_t GetPosition() const {
    return static_cast<uint64_t>(m_Current - m_BlockStart) + static_cast<uint64_t>(m_Block) * m_BlockSize;
  }
  // Unlocks the block and answers the final position, which the caller compares with the range.
  uint64_t End();

  void Skip(uint64_t count);
  // To the next multiple of 4 of the absolute position.
  void Align() {
    const uint64_t offset = static_cast<uint64_t>(m_Current - m_BlockStart);
    m_Current = m_BlockStart + ((offset + 3) & ~uint64_t{3});
  }

  void ReadDirect(void* destination, uint64_t size);
  // The next size bytes where they lie in the locked block, with the cursor moved past them; null, and
  // the cursor unmoved, when they do not lie wholly inside it. Lets a reader take bytes without copying
  // them first.
  const uint8_t* TakeInBlock(uint64_t size) {
    if (m_Current < m_BlockStart || m_Current > m_BlockEnd || size > static_cast<uint64_t>(m_BlockEnd - m_Current))
      return nullptr;
    const uint8_t* bytes = m_Current;
    m_Current += size;
    return bytes;
  }
  // The locked block and the cursor in it, for a reader that takes a run of small values in a row on a
  // local cursor and moves the real one once (SetCursorInBlock). It must test every value as Read does
  // (end - cursor at least the value's size, else the value goes through Read) and align as Align does
  // (relative to start), so that the bytes taken and the failures reported are those of the single reads.
  struct BlockWindow {
    const uint8_t* start;
    const uint8_t* cursor;
    const uint8_t* end;
  };
  BlockWindow GetBlockWindow() const { return {m_BlockStart, m_Current, m_BlockEnd}; }
  void SetCursorInBlock(const uint8_t* cursor) { m_Current = m_BlockStart + (cursor - m_BlockStart); }

  // At most one block size, crossing the end of the locked block.
  void ReadAcrossBlocks(void* destination, uint64_t size);

  template <class T>
  void Read(T& value) {
    if (m_BlockEnd - m_Current >= static_cast<ptrdiff_t>(sizeof(T))) {
      std::memcpy(&value, m_Current, sizeof(T));
      m_Current += sizeof(T);
    } else {
      ReadAcrossBlocks(&value, sizeof(T));
    }
  }

  // Reads at an absolute position and leaves the cursor after the value. A value inside the locked block
  // is read even after a failed read.
  template <class T>
  void ReadAt(T& value, uint64_t position) {
    const uint64_t blockBegin = static_cast<uint64_t>(m_Block) * m_BlockSize;
    if (m_Block >= 0 && position >= blockBegin &&
        position - blockBegin <= static_cast<uint64_t>(m_BlockEnd - m_BlockStart) &&
        static_cast<uint64_t>(m_BlockEnd - m_BlockStart) - (position - blockBegin) >= sizeof(T)) {
      m_Current = m_BlockStart + (position - blockBegin);
      std::memcpy(&value, m_Current, sizeof(T));
      m_Current += sizeof(T);
    } else {
      ReadAcrossBlocksAt(&value, position, sizeof(T));
    }
  }
  void ReadInt64At(int64_t& value, uint64_t position) { ReadAt(value, position); }
  // The locked block's bytes for [position, position + size) when all of them lie in it, else null.
  // Neither the cursor nor the block moves.
  const uint8_t* LockedBytesAt(uint64_t position, uint64_t size) const {
    const uint64_t blockBegin = static_cast<uint64_t>(m_Block) * m_BlockSize;
    const uint64_t length = static_cast<uint64_t>(m_BlockEnd - m_BlockStart);
    if (m_Block < 0 || position < blockBegin || position - blockBegin > length || length - (position - blockBegin) < size)
      return nullptr;
    return m_BlockStart + (position - blockBegin);
  }

  // The bytes of the locked block from position on (at *bytes), or 0 when position is not in it.
  uint64_t LockedBytesFrom(uint64_t position, const uint8_t** bytes) const {
    const uint64_t blockBegin = static_cast<uint64_t>(m_Block) * m_BlockSize;
    const uint64_t length = static_cast<uint64_t>(m_BlockEnd - m_BlockStart);
    if (m_Block < 0 || position < blockBegin || position - blockBegin > length) return 0;
    *bytes = m_BlockStart + (position - blockBegin);
    return length - (position - blockBegin);
  }
  // The block locked now, -1 none.
  int32_t GetLockedBlock() const { return m_Block; }

  // Reports and sets the failure flag once when [position, position + size) leaves the range or the
  // data. The sum saturates, so a crafted size cannot wrap around.
  void CheckBounds(uint64_t position, uint64_t size);

  // Bytes from the current position to the end of the range (and of the data).
  uint64_t GetBytesLeft() const {
    const uint64_t position = GetPosition();
    return position < m_Limit ? m_Limit - position : 0;
  }
  // Whether size more bytes can be read from here; when not, reports the corruption (once) and answers
  // false. Callers ask before trusting a stored count or size.
  bool CanRead(uint64_t size) {
    if (size <= GetBytesLeft()) return true;
    CheckBounds(GetPosition(), size);
    return false;
  }

  bool IsOutOfBounds() const { return m_OutOfBounds; }
  CacheReaderBase* GetCache() const { return m_Cache; }
  uint64_t GetRangeStart() const { return m_RangeStart; }
  uint64_t GetRangeEnd() const { return m_RangeEnd; }

  // The serialized file's companion buffers, carried for the transfers that read them; the cursor
  // never reads them and the file keeps owning them. Independent of the range, so they may be given
  // before or after InitRead.
  void SetCompanionBuffers(const CompanionFileBuffers& buffers) { m_Companion = buffers; }
  const CompanionFileBuffers& GetCompanionBuffers() const { return m_Companion; }

 private:
  void LockBlock(int32_t block);
  void ReadAcrossBlocksAt(void* destination, uint64_t position, uint64_t size);

  uint8_t* m_Current = nullptr;
  uint8_t* m_BlockStart = nullptr;
  uint8_t* m_BlockEnd = nullptr;
  CacheReaderBase* m_Cache = nullptr;
  int32_t m_Block = -1;
  uint64_t m_BlockSize = 0;
  uint64_t m_RangeStart = 0;
  uint64_t m_RangeEnd = 0;
  // The cache's length and the lesser of it and the range end, taken once per range: a cache's length
  // does not change while it is read.
  uint64_t m_FileLength = 0;
  uint64_t m_Limit = 0;
  bool m_OutOfBounds = false;
  CompanionFileBuffers m_Companion;
};
