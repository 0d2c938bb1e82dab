#include "Runtime/Serialize/FileCacherRead.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/Foundation/Files/FileSystemHandler.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

constexpr uint64_t kPopulateThreshold = uint64_t{1} << 20;
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

// A long read usually lands in memory fresh from the system, where touching every small page for the
// first time costs about as much as the copy itself. The whole huge pages inside the destination are
// about to be written entirely, so asking for huge pages there costs no memory and saves most faults.
void PreferHugePages(void* destination, uint64_t size) {
  if (size < 2 * kHugePage) return;
  const auto begin = reinterpret_cast<uintptr_t>(destination);
  const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t last = (begin + size) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // a hint only
}

// Fresh memory would otherwise be faulted in page by page inside the read's copy, one exception per
// page (per small page where huge pages are not given). Populating the whole pages of the destination
// in one call first is the same zeroing the faults would do, without the exceptions. A hint only: a
// kernel that cannot populate leaves the faults to the copy.
void PopulateForWrite(void* destination, uint64_t size) {
#ifdef MADV_POPULATE_WRITE
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<uintptr_t>(destination);
  const uintptr_t first = (begin + page - 1) & ~(page - 1);
  const uintptr_t last = (begin + size) & ~(page - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)destination;
  (void)size;
#endif
}

// Whether the page holding address is in memory already: a destination its owner has written before
// (a store filled with its pattern, a heap block used before) has nothing to gain from populating, and
// asking the kernel to populate resident pages still walks every one of them. The page in the middle of
// a piece stands for it (the first and last may share a page with the allocator's own records); a piece
// that is resident only in part leaves the rest to the copy's faults, as without the hint.
bool IsResident(const void* address) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
  unsigned char resident = 0;
  return mincore(reinterpret_cast<void*>(start), page, &resident) == 0 && (resident & 1) != 0;
}

// A long read into fresh memory, one huge page of the destination at a time: each piece is populated
// and then filled while its lines are still in the cache. Populating the whole destination first and
// copying after would send every byte to memory twice, once as the zeros and once as the data, which
// for arrays larger than the cache costs about a tenth more. Answers whether every byte arrived.
bool ReadFreshInPieces(File& file, uint64_t position, void* destination, uint64_t size) {
  auto* out = static_cast<uint8_t*>(destination);
  while (size > 0) {
    const auto address = reinterpret_cast<uintptr_t>(out);
    const uint64_t toBoundary = ((address & ~(kHugePage - 1)) + kHugePage) - address;
    const uint64_t piece = std::min<uint64_t>(size, toBoundary);
    if (!IsResident(out + piece / 2)) PopulateForWrite(out, piece);
    if (file.ReadAt(position, out, piece) != piece) return false;
    out += piece;
    position += piece;
    size -= piece;
  }
  return true;
}

}  // namespace

FileCacherRead::FileCacherRead(const char* path, uint64_t blockSize) : FileCacherRead(FindFile(path), blockSize) {}

FileCacherRead::FileCacherRead(FoundFile file, uint64_t blockSize)
    : m_Path(std::move(file.path)), m_BlockSize(blockSize) {
  m_FileSize = file.length;
  if (!file.found) m_ReadFailed = true;
  for (Slot& slot : m_Slots)
    slot.memory = static_cast<uint8_t*>(AllocateWithLabel(blockSize, 16, kMemFile, 0, __FILE__, __LINE__));
}

FileCacherRead::~FileCacherRead() {
  EndSequentialRead();
  for (Slot& slot : m_Slots) {
    AsyncReadWaitDone(slot.command);
    FreeWithLabel(slot.memory, kMemFile);
  }
  AsyncReadCloseFile(m_Path.c_str());
}

void FileCacherRead::Request(Slot& slot, int32_t block) {
  const uint64_t begin = static_cast<uint64_t>(block) * m_BlockSize;
  if (begin >= m_FileSize) return;
  const uint64_t size = m_FileSize - begin < m_BlockSize ? m_FileSize - begin : m_BlockSize;
  slot.command.path = m_Path.c_str();
  slot.command.buffer = slot.memory;
  slot.command.size = size;
  slot.command.offset = begin;
  slot.size = size;
  slot.block = block;
  ++m_BlockReads;
  AsyncReadRequest(slot.command);
}

void FileCacherRead::Wait(Slot& slot) {
  AsyncReadWaitDone(slot.command);
  if (slot.command.GetStatus() == kAsyncReadFailed) {
    // What the failed read left in the buffer is either the previous block or a
    // partial read.
    std::memset(slot.memory, 0, slot.size);
    m_ReadFailed = true;
    // Not kept as a valid block: locking it again reads it again.
    slot.command.status.store(kAsyncReadNotRequested, std::memory_order_release);
    slot.block = -1;
  }
}

void FileCacherRead::EndSequentialRead() {
  m_Sequential = false;
  for (Window& window : m_Windows) {
    AsyncReadWaitDone(window.command);
    if (window.memory != nullptr) FreeWithLabel(window.memory, kMemFile);
    window.memory = nullptr;
    window.first = -1;
    window.count = 0;
  }
}

bool FileCacherRead::LockFromWindow(int32_t block, uint8_t** blockStart, uint8_t** blockEnd) {
  const uint64_t begin = static_cast<uint64_t>(block) * m_BlockSize;
  if (block < 0 || begin >= m_FileSize) return false;
  int found = -1;
  for (int i = 0; i < 2; ++i)
    if (m_Windows[i].first >= 0 && block >= m_Windows[i].first && block - m_Windows[i].first < m_Windows[i].count)
      found = i;
  if (found < 0) {
    // The other window than the one the last block came from, so that block stays whole.
    found = 1 - m_LastWindow;
    Window& window = m_Windows[found];
    window.first = -1;
    if (window.memory == nullptr) {
      window.memory = static_cast<uint8_t*>(
          AllocateWithLabel(kWindowBlocks * m_BlockSize, 16, kMemFile, 0, __FILE__, __LINE__));
      if (window.memory == nullptr) {
        m_Sequential = false;
        return false;
      }
    }
    const uint64_t size = std::min<uint64_t>(kWindowBlocks * m_BlockSize, m_FileSize - begin);
    window.command.path = m_Path.c_str();
    window.command.buffer = window.memory;
    window.command.size = size;
    window.command.offset = begin;
    ++m_BlockReads;
    AsyncReadRequest(window.command);
    AsyncReadWaitDone(window.command);
    if (window.command.GetStatus() != kAsyncReadCompleted) {
      m_Sequential = false;
      return false;
    }
    window.first = block;
    window.size = size;
    window.count = static_cast<int32_t>((size + m_BlockSize - 1) / m_BlockSize);
  }
  const Window& window = m_Windows[found];
  m_LastWindow = found;
  const uint64_t offset = static_cast<uint64_t>(block - window.first) * m_BlockSize;
  *blockStart = window.memory + offset;
  *blockEnd = window.memory + std::min(window.size, offset + m_BlockSize);
  return true;
}

void FileCacherRead::LockCacheBlock(int32_t block, uint8_t** blockStart, uint8_t** blockEnd) {
  if (m_Sequential && LockFromWindow(block, blockStart, blockEnd)) return;
  int chosen = -1;
  for (int i = 0; i < 2; ++i)
    if (m_Slots[i].block == block) chosen = i;
  if (chosen < 0) {
    for (int i = 0; i < 2; ++i)
      if (m_Slots[i].command.GetStatus() != kAsyncReadQueued) chosen = i;
    if (chosen < 0) {
      Wait(m_Slots[0]);
      chosen = 0;
    }
    Slot& slot = m_Slots[chosen];
    const uint64_t begin = static_cast<uint64_t>(block) * m_BlockSize;
    if (begin >= m_FileSize) {
      // Past the end: an empty block, never the stale content of the slot.
      *blockStart = slot.memory;
      *blockEnd = slot.memory;
      return;
    }
    Request(slot, block);
  }
  Slot& other = m_Slots[1 - chosen];
  if (other.command.GetStatus() != kAsyncReadQueued && other.block != block + 1) Request(other, block + 1);

  Slot& slot = m_Slots[chosen];
  Wait(slot);
  slot.locked = 1;
  *blockStart = slot.memory;
  *blockEnd = slot.memory + slot.size;
}

void FileCacherRead::UnlockCacheBlock(int32_t block) {
  for (Slot& slot : m_Slots)
    if (slot.locked != 0 && (slot.block == block || slot.block == -1)) slot.locked = 0;
}

void FileCacherRead::DirectRead(void* destination, uint64_t position, uint64_t size) {
  if (m_FileSize < position || m_FileSize - position < size) {
    ORVEX_LOG_ERROR("m_FileSize - position < size");
    m_ReadFailed = true;
    if (position >= m_FileSize) return;
    size = m_FileSize - position;
  }
  if (size == 0) return;
  PreferHugePages(destination, size);
  // The caller waits for these bytes and does nothing else meanwhile, so it reads them itself: handing
  // the command to the reader thread and waiting for its signal only adds two wake-ups and moves the
  // copy to another core. The bytes, and a failure's zeros, are the same either way.
  if (!m_DirectFileTried) {
    m_DirectFileTried = true;
    m_DirectFile.Open(m_Path.c_str(), kFileOpenRead, 0);
  }
  bool read;
  if (m_DirectFile.IsOpen() && size >= kPopulateThreshold) {
    read = ReadFreshInPieces(m_DirectFile, position, destination, size);
  } else if (m_DirectFile.IsOpen()) {
    read = m_DirectFile.ReadAt(position, destination, size) == size;
  } else {
    if (size >= kPopulateThreshold) PopulateForWrite(destination, size);
    m_DirectCommand.path = m_Path.c_str();
    m_DirectCommand.buffer = destination;
    m_DirectCommand.size = size;
    m_DirectCommand.offset = position;
    AsyncReadRequest(m_DirectCommand);
    AsyncReadWaitDone(m_DirectCommand);
    read = m_DirectCommand.GetStatus() != kAsyncReadFailed;
  }
  if (!read) {
    std::memset(destination, 0, size);
    m_ReadFailed = true;
  }
}
