/*
 * Serves byte ranges from memory held as separate fixed-size blocks. A caller locks a block to get
 * its start and end pointers, and ReadFromCache builds reads of arbitrary position and size from
 * such locks. The writer adds blocks as they are locked, and CompleteWriting then fits their
 * number to the final size.
 */
#include "Runtime/Serialize/BlockCaches.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

void* CacheReaderBase::GetAddressOfMemory() {
  ORVEX_LOG_ERROR("GetAddressOfMemory called on CacheReaderBase which does not support it");
  return nullptr;
}

void* CacheWriterBase::GetAddressOfMemory() {
  ORVEX_LOG_ERROR("GetAddressOfMemory called on CacheWriterBase which does not support it");
  return nullptr;
}

void MemoryCacherReadBlocks::DirectRead(void* destination, uint64_t position, uint64_t size) {
  ReadFromCache(*this, destination, position, size);
}

// With blocks of 100 bytes and a length of 250, block 2 yields 50 bytes, and block 3 yields an
// empty range 50 bytes into block 2. With no data at all, block 0 is returned empty.
void MemoryCacherReadBlocks::LockCacheBlock(int32_t block, uint8_t** blockStart, uint8_t** blockEnd) {
  const uint64_t begin = static_cast<uint64_t>(block) * m_BlockSize;
  const uint64_t length = static_cast<uint64_t>(m_Length);
  if (begin >= length && length > 0) {
    // A cursor standing exactly at the end of the data locks the block after it: an empty block at the
    // end of the last one, since the caller's pointer list need not have an entry for it.
    const uint64_t last = (length - 1) / m_BlockSize;
    *blockStart = m_Blocks[last] + (length - last * m_BlockSize);
    *blockEnd = *blockStart;
    return;
  }
  *blockStart = m_Blocks[block];
  *blockEnd = *blockStart + (begin < length ? std::min(m_BlockSize, length - begin) : 0);
}

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabel label) : m_Label(label), m_Blocks(label) {
  m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter() {
  for (uint8_t* block : m_Blocks) FreeWithLabel(block, m_Label);
}

bool BlockMemoryCacheWriter::CompleteWriting(uint64_t size) {
  m_Length = size;
  // The extra block gives a cursor at the very end something to lock: a size of exactly two blocks
  // keeps three, and size 0 keeps one.
  const size_t keep = static_cast<size_t>(size / kBlockSize + 1);
  while (m_Blocks.size() > keep) {
    FreeWithLabel(m_Blocks.back(), m_Label);
    m_Blocks.pop_back();
  }
  while (m_Blocks.size() < keep)
    m_Blocks.push_back(static_cast<uint8_t*>(AllocateWithLabel(kBlockSize, 16, m_Label, 0, __FILE__, __LINE__)));
  return true;
}

void BlockMemoryCacheWriter::LockCacheBlock(int32_t block, uint8_t** blockStart, uint8_t** blockEnd) {
  // Creates the missing blocks up to this one. Growing the list moves only the pointers, so block
  // addresses handed out earlier stay valid.
  while (m_Blocks.size() < static_cast<size_t>(block) + 1)
    m_Blocks.push_back(static_cast<uint8_t*>(AllocateWithLabel(kBlockSize, 16, m_Label, 0, __FILE__, __LINE__)));
  *blockStart = m_Blocks[static_cast<size_t>(block)];
  *blockEnd = *blockStart + kBlockSize;
  ++m_LockCount;
}

void ReadFromCache(CacheReaderBase& cache, void* destination, uint64_t position, uint64_t size) {
  // Without this return, end - 1 would wrap around for an empty read at position 0.
  if (size == 0) return;
  const uint64_t blockSize = cache.GetCacheSize();
  const uint64_t end = position + size;
  auto* out = static_cast<uint8_t*>(destination);
  // With blocks of 100, reading 100 bytes at 150 visits blocks 1 and 2 and copies 50 bytes from
  // each.
  for (uint64_t block = position / blockSize; block <= (end - 1) / blockSize; ++block) {
    uint8_t* start;
    uint8_t* stop;
    cache.LockCacheBlock(static_cast<int32_t>(block), &start, &stop);
    const uint64_t blockBegin = block * blockSize;
    const uint64_t from = std::max(position, blockBegin);
    const uint64_t to = std::min(end, blockBegin + static_cast<uint64_t>(stop - start));
    // A block that ends before the wanted range copies nothing, and the test keeps the unsigned
    // difference from wrapping.
    if (to > from) std::memcpy(out + (from - position), start + (from - blockBegin), to - from);
    cache.UnlockCacheBlock(static_cast<int32_t>(block));
  }
}
