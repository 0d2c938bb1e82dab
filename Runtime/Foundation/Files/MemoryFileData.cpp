/*
 * Implements three stores for bytes in memory, addressed by 64-bit positions. The multi-block
 * store finds a byte by dividing its position by the block size and makes blocks only when they
 * are written. The single-block store keeps one contiguous buffer and moves to a larger one when
 * it must grow. The ring store turns absolute stream positions into blocks counted from a moving
 * base, which rises as the consumer releases blocks. In the first two, LockData keeps the mutex
 * held until UnlockData, so the two calls must be paired on one thread.
 */
#include "Runtime/Foundation/Files/MemoryFileData.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

// The bytes are not cleared here; callers that need zeros clear them.
uint8_t* AllocateBlock(uint64_t size, MemLabel label) {
  return static_cast<uint8_t*>(AllocateWithLabel(static_cast<size_t>(size), 16, label, 0, __FILE__, __LINE__));
}

}  // namespace

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabel label, uint64_t blockSize)
    : MemoryFileData(label), m_BlockSize(blockSize), m_Blocks(label) {
  assert(blockSize > 0);
  // Reserves pointer slots, not blocks: at the default block size, 64 slots cover 524288 bytes
  // before the list itself has to grow.
  m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData() {
  for (uint8_t* block : m_Blocks) FreeWithLabel(block, m_Label);
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t position, uint64_t size, void* destination) {
  Mutex::AutoLock lock(m_Mutex);
  if (position >= m_Size) return 0;
  // Subtracting after the check above cannot wrap, while position + size could for a very large
  // size.
  size = std::min(size, m_Size - position);
  uint8_t* out = static_cast<uint8_t*>(destination);
  uint64_t done = 0;
  // Only the first block is entered part way. With blocks of 8192, reading 500 bytes at 8000 takes
  // 192 bytes from block 0 at offset 8000, then 308 from block 1 at offset 0.
  for (uint64_t index = position / m_BlockSize, offset = position % m_BlockSize; done < size && index < m_Blocks.size();
       ++index, offset = 0) {
    const uint64_t chunk = std::min(size - done, m_BlockSize - offset);
    if (m_Blocks[index] != nullptr)
      std::memcpy(out + done, m_Blocks[index] + offset, chunk);
    else
      std::memset(out + done, 0, chunk);
    done += chunk;
  }
  return done;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t position, uint64_t size, const void* source) {
  Mutex::AutoLock lock(m_Mutex);
  // Slots for the end position, counted before the loop so that each index in it exists. A write
  // ending exactly at 8192 gives 2 slots, the second a spare null. Blocks skipped by a write far
  // past the end stay null and cost only their slot.
  const uint64_t blockCount = (position + size) / m_BlockSize + 1;
  if (m_Blocks.size() < blockCount) m_Blocks.resize_initialized(static_cast<size_t>(blockCount), nullptr);
  const uint8_t* in = static_cast<const uint8_t*>(source);
  uint64_t done = 0;
  for (uint64_t index = position / m_BlockSize, offset = position % m_BlockSize; done < size; ++index, offset = 0) {
    if (m_Blocks[index] == nullptr) {
      m_Blocks[index] = AllocateBlock(m_BlockSize, m_Label);
      // A write may fill only part of the block, and the rest must read as zeros if the size later
      // covers it.
      std::memset(m_Blocks[index], 0, m_BlockSize);
    }
    const uint64_t chunk = std::min(size - done, m_BlockSize - offset);
    std::memcpy(m_Blocks[index] + offset, in + done, chunk);
    done += chunk;
  }
  m_Size = std::max(m_Size, position + done);
  return done;
}

void MultiBlocksMemoryFileData::SetSize(uint64_t size) {
  Mutex::AutoLock lock(m_Mutex);
  // Rounded up: with blocks of 8192, a size of 8192 keeps 1 block and 8193 keeps 2. Growing only
  // adds null slots and allocates no block.
  const uint64_t blockCount = size / m_BlockSize + (size % m_BlockSize != 0 ? 1 : 0);
  // Has to run before the resize, which drops the pointers to these blocks.
  for (size_t i = static_cast<size_t>(blockCount); i < m_Blocks.size(); ++i) FreeWithLabel(m_Blocks[i], m_Label);
  m_Blocks.resize_initialized(static_cast<size_t>(blockCount), nullptr);
  // Bytes cut off in the last kept block would reappear if the file grew again; a grown file reads zeros.
  if (size < m_Size && size % m_BlockSize != 0 && m_Blocks.back() != nullptr) {
    // For a size of 10000 with blocks of 8192, the offset is 1808 and the last 6384 bytes of the
    // second block are cleared.
    const uint64_t offset = size % m_BlockSize;
    std::memset(m_Blocks.back() + offset, 0, m_BlockSize - offset);
  }
  m_Size = size;
}

uint64_t MultiBlocksMemoryFileData::GetSize() {
  Mutex::AutoLock lock(m_Mutex);
  return m_Size;
}

// Data that fits one block is handed out directly, so changes through the pointer reach the store.
// Larger data is handed out as a joined copy, and changes to that are lost at UnlockData.
bool MultiBlocksMemoryFileData::LockData(void*& data) {
  m_Mutex.Lock();
  if (m_Size == 0) {
    data = nullptr;
    return true;
  }
  if (m_Size <= m_BlockSize) {
    // A size set without writing leaves the first block unmade; callers still need its bytes.
    if (m_Blocks[0] == nullptr) {
      m_Blocks[0] = AllocateBlock(m_BlockSize, m_Label);
      std::memset(m_Blocks[0], 0, m_BlockSize);
    }
    data = m_Blocks[0];
    return true;
  }
  // The copy is exactly m_Size long, so the last chunk is cut: 20000 bytes in blocks of 8192 are
  // copied as 8192, 8192 and 3616.
  uint8_t* copy = AllocateBlock(m_Size, m_Label);
  for (uint64_t done = 0, index = 0; done < m_Size; done += m_BlockSize, ++index) {
    const uint64_t chunk = std::min(m_BlockSize, m_Size - done);
    if (m_Blocks[index] != nullptr)
      std::memcpy(copy + done, m_Blocks[index], chunk);
    else
      std::memset(copy + done, 0, chunk);
  }
  data = copy;
  return true;
}

void MultiBlocksMemoryFileData::UnlockData(void* data) {
  // Anything but the first block must be the joined copy, which is freed here. The holder must
  // therefore pass back the same pointer and must not resize the data in between; the recursive
  // mutex would not stop it from doing so on its own thread.
  if (data != nullptr && (m_Blocks.empty() || data != m_Blocks[0])) FreeWithLabel(data, m_Label);
  m_Mutex.Unlock();
}

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabel label, void* bytes, uint64_t size, bool takeOwnership)
    : MemoryFileData(label) {
  if (bytes != nullptr) {
    m_Bytes = static_cast<uint8_t*>(bytes);
    // Given bytes count as content from the start, unlike the branch below, which only makes room.
    m_Length = m_Capacity = size;
    m_Borrowed = !takeOwnership;
  } else if (size > 0) {
    m_Bytes = AllocateBlock(size, label);
    m_Capacity = size;
  }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData() {
  if (!m_Borrowed && m_Bytes != nullptr) FreeWithLabel(m_Bytes, m_Label);
}

// Moves the content to a new owned buffer. Bytes after m_Length are left uncleared for the caller
// to fill. Borrowed memory is left as it is, and later writes no longer reach it.
void SingleBlockMemoryFileData::Grow(uint64_t capacity) {
  uint8_t* bytes = AllocateBlock(capacity, m_Label);
  if (m_Length > 0) std::memcpy(bytes, m_Bytes, static_cast<size_t>(m_Length));
  if (!m_Borrowed && m_Bytes != nullptr) FreeWithLabel(m_Bytes, m_Label);
  m_Bytes = bytes;
  m_Capacity = capacity;
  m_Borrowed = false;
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t position, uint64_t size, void* destination) {
  Mutex::AutoLock lock(m_Mutex);
  if (position >= m_Length) return 0;
  const uint64_t count = std::min(size, m_Length - position);
  std::memcpy(destination, m_Bytes + position, static_cast<size_t>(count));
  return count;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t position, uint64_t size, const void* source) {
  Mutex::AutoLock lock(m_Mutex);
  if (m_Borrowed) {
    if (position >= m_Capacity) return 0;
    // Borrowed memory cannot be extended by a write: with 100 bytes, writing 20 at position 90
    // stores 10 and answers 10.
    size = std::min(size, m_Capacity - position);
  }
  if (size == 0) return 0;
  // Doubling keeps a run of small appends from copying the content each time. With a capacity of
  // 100, writing 10 bytes at 95 needs 105 and grows to 200. Borrowed bytes do not get here with
  // too large an end, because they were cut above.
  if (position + size > m_Capacity) Grow(std::max(m_Capacity * 2, position + size));
  // Bytes between the old end and a write past it read as zeros.
  if (position > m_Length) std::memset(m_Bytes + m_Length, 0, static_cast<size_t>(position - m_Length));
  std::memcpy(m_Bytes + position, source, static_cast<size_t>(size));
  m_Length = std::max(m_Length, position + size);
  return size;
}

void SingleBlockMemoryFileData::SetSize(uint64_t size) {
  Mutex::AutoLock lock(m_Mutex);
  // Borrowed bytes that were cut and now grow again are copied even when they would fit. Borrowed
  // 100, cut to 40 and set to 60, they move to an owned buffer of 100, so the zero fill below does
  // not overwrite the owner's bytes from 40 on. Shrinking keeps the capacity.
  if (size > m_Capacity || (m_Borrowed && size > m_Length)) Grow(std::max(size, m_Capacity));
  if (size > m_Length) std::memset(m_Bytes + m_Length, 0, static_cast<size_t>(size - m_Length));
  m_Length = size;
}

uint64_t SingleBlockMemoryFileData::GetSize() {
  Mutex::AutoLock lock(m_Mutex);
  return m_Length;
}

bool SingleBlockMemoryFileData::LockData(void*& data) {
  m_Mutex.Lock();
  // The buffer is contiguous, so no copy is needed at any size. A call that grows the data while
  // it is locked would leave this pointer dangling.
  data = m_Length > 0 ? m_Bytes : nullptr;
  return true;
}

void SingleBlockMemoryFileData::UnlockData(void*) { m_Mutex.Unlock(); }

// A new ring does not block: the limit on unreleased bytes applies only after SetBlocking(true).
RingBufferMemoryFileData::RingBufferMemoryFileData(MemLabel label, uint64_t blockSize)
    : MemoryFileData(label), m_LiveBlocks(label), m_FreeBlocks(label), m_BlockSize(blockSize) {
  assert(blockSize > 0);
  m_LiveBlocks.reserve(8);
  m_FreeBlocks.reserve(8);
}

RingBufferMemoryFileData::~RingBufferMemoryFileData() {
  m_NonBlocking.store(true);
  m_Closing.store(true);
  m_Semaphore.Signal();
  for (uint8_t* block : m_LiveBlocks) FreeWithLabel(block, m_Label);
  for (uint8_t* block : m_FreeBlocks) FreeWithLabel(block, m_Label);
}

uint8_t* RingBufferMemoryFileData::GetWritePointer(uint64_t position, uint64_t& room) {
  Mutex::AutoLock lock(m_Mutex);
  // Looked at again after every wake: a release that came while no writer waited left its signal behind,
  // which would otherwise let the next writer past the limit at once.
  while (!m_NonBlocking.load() && m_HeldBytes > 7 * m_BlockSize) {
    // The mutex must be free during the wait, or ReleaseBefore could not take it to make room. It
    // is recursive, so callers must not hold it themselves; Write closes its own lock scope first.
    // With blocks of 4096 the writer waits above 28672 held bytes. At exactly 28672 it may still
    // fill one more block.
    m_Mutex.Unlock();
    m_Semaphore.WaitForSignal();
    m_Mutex.Lock();
  }
  if (position < m_BasePosition) return nullptr;
  const uint64_t offset = (position - m_BasePosition) % m_BlockSize;
  room = std::min(room, m_BlockSize - offset);
  const uint64_t index = (position - m_BasePosition) / m_BlockSize;
  while (m_LiveBlocks.size() <= index) {
    uint8_t* block;
    // Recycled blocks keep their old bytes. Read does not show them, since it stops at
    // m_HeldBytes, which Write raises only over bytes it has copied.
    if (!m_FreeBlocks.empty()) {
      block = m_FreeBlocks.back();
      m_FreeBlocks.pop_back();
    } else {
      block = AllocateBlock(m_BlockSize, m_Label);
    }
    m_LiveBlocks.push_back(block);
  }
  return m_LiveBlocks[static_cast<size_t>(index)] + offset;
}

// The position argument is ignored and data goes to the end of the stream. Each round fills at
// most the rest of one block, so a long write can wait for the consumer several times.
uint64_t RingBufferMemoryFileData::Write(uint64_t, uint64_t size, const void* source) {
  const uint8_t* in = static_cast<const uint8_t*>(source);
  uint64_t done = 0;
  while (done < size) {
    uint64_t next;
    {
      Mutex::AutoLock lock(m_Mutex);
      // An absolute position, so it stays right if the consumer releases a full block before the
      // copy: the base rises by as much as the held count falls.
      next = m_BasePosition + m_HeldBytes;
    }
    uint64_t room = size - done;
    uint8_t* target = GetWritePointer(next, room);
    if (target == nullptr || room == 0) break;
    std::memcpy(target, in + done, static_cast<size_t>(room));
    done += room;
    Mutex::AutoLock lock(m_Mutex);
    // Raised only after the copy, so that the consumer does not see bytes that are still being
    // written.
    m_HeldBytes += room;
  }
  return done;
}

uint64_t RingBufferMemoryFileData::Read(uint64_t position, uint64_t size, void* destination) {
  uint8_t* out = static_cast<uint8_t*>(destination);
  uint64_t done = 0;
  while (done < size) {
    const uint8_t* source;
    uint64_t chunk;
    {
      Mutex::AutoLock lock(m_Mutex);
      const uint64_t at = position + done;
      // Released or not yet written: the read ends with what it has and does not wait.
      if (at < m_BasePosition || at >= m_BasePosition + m_HeldBytes) break;
      const uint64_t index = (at - m_BasePosition) / m_BlockSize;
      if (index >= m_LiveBlocks.size()) break;
      const uint64_t offset = (at - m_BasePosition) % m_BlockSize;
      // With blocks of 100, base 200 and 150 bytes held, a read at 320 is at offset 20 of the
      // second block. That block has 80 bytes left but only 30 are written, so the chunk is at
      // most 30.
      chunk = std::min({size - done, m_BlockSize - offset, m_BasePosition + m_HeldBytes - at});
      source = m_LiveBlocks[static_cast<size_t>(index)] + offset;
    }
    // Only this consumer releases blocks, so the block stays live while it is copied.
    std::memcpy(out + done, source, static_cast<size_t>(chunk));
    done += chunk;
  }
  return done;
}

void RingBufferMemoryFileData::ReleaseBefore(uint64_t position) {
  bool released = false;
  {
    Mutex::AutoLock lock(m_Mutex);
    // The comparison is strict: with blocks of 100 and base 0, position 100 releases nothing and
    // 101 releases the first block.
    while (!m_LiveBlocks.empty() && m_BasePosition + m_BlockSize < position) {
      m_FreeBlocks.push_back(m_LiveBlocks.front());
      m_LiveBlocks.erase(m_LiveBlocks.begin());
      m_BasePosition += m_BlockSize;
      m_HeldBytes = m_HeldBytes > m_BlockSize ? m_HeldBytes - m_BlockSize : 0;
      released = true;
    }
  }
  // One signal is enough for several blocks, as there is a single writer and it checks the limit
  // again when it wakes.
  if (released && !m_NonBlocking.load()) m_Semaphore.Signal();
}

void RingBufferMemoryFileData::SetBlocking(bool blocking) {
  if (!blocking) {
    // Set before the signal, so the woken writer finds the flag and leaves its wait loop.
    m_NonBlocking.store(true);
    m_Semaphore.Signal();
    return;
  }
  // Drops signals left from before, so they do not wake the next waiting writer for nothing. Once
  // the ring is closing, it cannot be made blocking again.
  m_Semaphore.Reset();
  if (!m_Closing.load()) m_NonBlocking.store(false);
}

uint64_t RingBufferMemoryFileData::GetSize() {
  Mutex::AutoLock lock(m_Mutex);
  return m_BasePosition + m_HeldBytes;
}
