#include "Runtime/Serialize/CachedBlockReader.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace {

uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a + b < a ? UINT64_MAX : a + b; }

void ReportCorrupted(const CacheReaderBase& cache) {
  const EngineString message = EngineString("The file '") + cache.GetPathName().view() +
                               "' is corrupted! Remove it and launch orvex again!\n[Position out of bounds!]";
  ORVEX_LOG_REPORT(kLogModeFatal, message.c_str(), 0);
}

}  // namespace

CachedBlockReader::~CachedBlockReader() {
  if (m_Block >= 0 && m_Cache != nullptr) m_Cache->UnlockCacheBlock(m_Block);
}

void CachedBlockReader::LockBlock(int32_t block) {
  if (m_Block >= 0) m_Cache->UnlockCacheBlock(m_Block);
  m_Block = block;
  m_Cache->LockCacheBlock(block, &m_BlockStart, &m_BlockEnd);
}

void CachedBlockReader::InitRead(CacheReaderBase& cache, uint64_t position, uint64_t size) {
  if (m_Block >= 0 && m_Cache != nullptr) m_Cache->UnlockCacheBlock(m_Block);
  m_Block = -1;
  m_Cache = &cache;
  m_BlockSize = cache.GetCacheSize();
  m_RangeStart = position;
  m_RangeEnd = SaturatingAdd(position, size);
  m_FileLength = cache.GetFileLength();
  m_Limit = std::min(m_RangeEnd, m_FileLength);
  const auto block = static_cast<int32_t>(position / m_BlockSize);
  LockBlock(block);
  const uint64_t blockBegin = static_cast<uint64_t>(block) * m_BlockSize;
  // Only this block is pulled in to the range end; later blocks keep the cache's end.
  if (m_RangeEnd - blockBegin < static_cast<uint64_t>(m_BlockEnd - m_BlockStart))
    m_BlockEnd = m_BlockStart + (m_RangeEnd - blockBegin);
  m_Current = m_BlockStart;
  SetPosition(position);
}

void CachedBlockReader::CheckBounds(uint64_t position, uint64_t size) {
  if (m_OutOfBounds) return;
  const uint64_t end = SaturatingAdd(position, size);
  // A read past the file's end is mostly past the range's end too: one bad read is one report.
  if (end > m_FileLength || end > m_RangeEnd || position < m_RangeStart) {
    ReportCorrupted(*m_Cache);
    m_OutOfBounds = true;
  }
}

void CachedBlockReader::SetPosition(uint64_t position) {
  CheckBounds(position, 0);
  if (m_OutOfBounds) return;
  const auto block = static_cast<int32_t>(position / m_BlockSize);
  if (block != m_Block) LockBlock(block);
  m_Current = m_BlockStart + (position - static_cast<uint64_t>(m_Block) * m_BlockSize);
}

uint64_t CachedBlockReader::End() {
  const uint64_t position = GetPosition();
  CheckBounds(position, 0);
  if (m_Block >= 0) m_Cache->UnlockCacheBlock(m_Block);
  m_Block = -1;
  return position;
}

void CachedBlockReader::Skip(uint64_t count) {
  if (m_Current <= m_BlockEnd && count <= static_cast<uint64_t>(m_BlockEnd - m_Current)) {
    m_Current += count;
    return;
  }
  SetPosition(SaturatingAdd(GetPosition(), count));
}

void CachedBlockReader::ReadAcrossBlocks(void* destination, uint64_t size) {
  ReadAcrossBlocksAt(destination, GetPosition(), size);
}

void CachedBlockReader::ReadAcrossBlocksAt(void* destination, uint64_t position, uint64_t size) {
  CheckBounds(position, size);
  if (m_OutOfBounds) {
    std::memset(destination, 0, size);
    return;
  }
  auto* out = static_cast<uint8_t*>(destination);
  SetPosition(position);
  const uint64_t inBlock = std::min<uint64_t>(size, static_cast<uint64_t>(m_BlockEnd - m_Current));
  std::memcpy(out, m_Current, inBlock);
  if (inBlock == size) {
    m_Current += size;
    return;
  }
  // The rest lies in the next block; the cursor ends after the read.
  SetPosition(position + size);
  const uint64_t rest = size - inBlock;
  if (m_OutOfBounds) {
    std::memset(out + inBlock, 0, rest);
    return;
  }
  std::memcpy(out + inBlock, m_Current - rest, rest);
}

void CachedBlockReader::ReadDirect(void* destination, uint64_t size) {
  if (m_Current <= m_BlockEnd && size <= static_cast<uint64_t>(m_BlockEnd - m_Current)) {
    if (size != 0) std::memcpy(destination, m_Current, size);
    m_Current += size;
    return;
  }
  uint64_t position = GetPosition();
  CheckBounds(position, size);
  if (m_OutOfBounds) {
    std::memset(destination, 0, size);
    return;
  }
  auto* out = static_cast<uint8_t*>(destination);
  uint64_t remaining = size;
  // What the locked block already holds is copied from it; a long rest goes from the file straight into
  // the destination, so that large arrays are not copied twice through cache blocks.
  if (m_Current >= m_BlockStart && m_Current < m_BlockEnd) {
    const uint64_t head = static_cast<uint64_t>(m_BlockEnd - m_Current);
    std::memcpy(out, m_Current, head);
    m_Current += head;
    out += head;
    position += head;
    remaining -= head;
  }
  if (remaining >= m_BlockSize) {
    m_Cache->DirectRead(out, position, remaining);
    // The cursor may now stand past the locked block; the next read that leaves it relocks by position.
    m_Current += remaining;
    return;
  }
  while (remaining > 0) {
    const uint64_t piece = std::min(remaining, m_BlockSize);
    ReadAcrossBlocksAt(out, position, piece);
    out += piece;
    position += piece;
    remaining -= piece;
  }
}
