/*
 * Streams bytes into a block cache through a cursor in the one locked block. InitWrite must come
 * first and CompleteWriting last, since the final cursor position becomes the data's length.
 */
#include "Runtime/Serialize/CachedBlockWriter.h"

#include <algorithm>

void CachedBlockWriter::InitWrite(CacheWriterBase& cache) {
  m_Cache = &cache;
  m_BlockSize = cache.GetCacheSize();
  m_Block = 0;
  cache.LockCacheBlock(0, &m_BlockStart, &m_BlockEnd);
  m_Current = m_BlockStart;
}

void CachedBlockWriter::CompleteWriting() {
  const uint64_t position = GetPosition();
  m_Cache->UnlockCacheBlock(m_Block);
  m_Cache->CompleteWriting(position);
}

void CachedBlockWriter::Write(const void* source, uint64_t size) {
  // An exact fit takes the slow path, which locks the next block, so the cursor doesn't rest on a
  // block's end.
  if (m_Current < m_BlockEnd && size < static_cast<uint64_t>(m_BlockEnd - m_Current)) {
    std::memcpy(m_Current, source, size);
    m_Current += size;
    return;
  }
  const auto* in = static_cast<const uint8_t*>(source);
  while (size > 0) {
    // A piece of at most one block crosses at most one boundary, the furthest UpdateWriteCache
    // moves.
    const uint64_t piece = std::min(size, m_BlockSize);
    WriteAcrossBlocks(in, piece);
    in += piece;
    size -= piece;
  }
}

void CachedBlockWriter::WriteAcrossBlocks(const void* source, uint64_t size) {
  if (size > m_BlockSize) return;
  const auto* in = static_cast<const uint8_t*>(source);
  const uint64_t position = GetPosition();
  const uint64_t fits = std::min<uint64_t>(size, static_cast<uint64_t>(m_BlockEnd - m_Current));
  std::memcpy(m_Current, in, fits);
  // Relocking changes m_BlockStart, so the head is copied before and the tail after. With 256-byte
  // blocks, 10 bytes at 250 split into 6 and 4.
  UpdateWriteCache(position + size);
  if (size > fits) std::memcpy(m_BlockStart, in + fits, size - fits);
}

void CachedBlockWriter::UpdateWriteCache(uint64_t position) {
  const auto block = static_cast<int32_t>(position / m_BlockSize);
  if (block == m_Block) {
    m_Current = m_BlockStart + (position - static_cast<uint64_t>(block) * m_BlockSize);
  } else if (block == m_Block + 1) {
    m_Cache->UnlockCacheBlock(m_Block);
    m_Block = block;
    m_Cache->LockCacheBlock(block, &m_BlockStart, &m_BlockEnd);
    m_Current = m_BlockStart + (position - static_cast<uint64_t>(block) * m_BlockSize);
  }
}

void CachedBlockWriter::Align() {
  static const uint8_t kZeros[4] = {0, 0, 0, 0};
  // Offset 5 gives 3, offset 8 gives 0.
  const uint64_t pad = (4 - (static_cast<uint64_t>(m_Current - m_BlockStart) & 3)) & 3;
  if (pad != 0) Write(kZeros, pad);
}
