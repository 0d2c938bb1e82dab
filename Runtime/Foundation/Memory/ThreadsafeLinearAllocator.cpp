#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"

#include <cassert>
#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Base/ReportSink.h"

// Atomics on the block records use the default sequentially consistent order throughout: the
// reasoning that a block is reset only while nobody holds a reference to it rests on one total order
// of the reference counts and the current index.

namespace {

// The size and tag words sit in front of the user pointer, so no allocation is placed at less than
// this alignment.
constexpr size_t kMinAlignment = 16;
// The distance field must hold alignment + 15.
constexpr size_t kMaxAlignment = size_t(1) << 22;
// Blocks at most this large keep the used offset, which runs past the block end by at most one
// request per racing thread, far from wrapping its 32 bits.
constexpr int32_t kMaxBlockSize = int32_t(1) << 28;

using TLA = ThreadsafeLinearAllocator;

uint64_t* SizeWordOf(const void* p) {
  return reinterpret_cast<uint64_t*>(static_cast<char*>(const_cast<void*>(p)) - TLA::kHeaderSize);
}

std::atomic_ref<uint64_t> TagOf(const void* p) {
  return std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t*>(static_cast<char*>(const_cast<void*>(p)) - 8));
}

uint64_t MarkerOf(uint64_t tag) { return (tag >> TLA::kTagMarkerShift) & TLA::kTagMarkerMask; }
size_t DistanceOf(uint64_t tag) { return size_t((tag >> TLA::kTagDistanceShift) & TLA::kTagDistanceMask); }

size_t EffectiveAlignment(int alignment) {
  assert(alignment > 0 && (alignment & (alignment - 1)) == 0 && "alignment must be a power of two");
  assert(size_t(alignment) <= kMaxAlignment);
  return size_t(alignment) < kMinAlignment ? kMinAlignment : size_t(alignment);
}

void ReportInvalidPointer() {
  ReportThroughSink("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", __FILE__, __LINE__,
                    kLogModeError);
}

}  // namespace

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlockCount, const char* name)
    : BaseAllocator(name), m_BlockSize(blockSize), m_MaxBlockCount(maxBlockCount) {
  assert(blockSize > 0 && blockSize <= kMaxBlockSize);
  assert(maxBlockCount > 0 && maxBlockCount <= kMaxBlockCount);
  m_Blocks = static_cast<Block*>(LowLevelAllocator::Malloc(size_t(maxBlockCount) * sizeof(Block)));
  // Without a table every request is served under TempOverflow.
  if (m_Blocks == nullptr) m_MaxBlockCount = 0;
  for (int i = 0; i < m_MaxBlockCount; ++i) new (&m_Blocks[i]) Block{nullptr, {0}, {0}};
  Mutex::AutoLock lock(m_Mutex);
  SelectFreeBlock();
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator() {
  Mutex::AutoLock lock(m_Mutex);
  const int count = m_BlockCount.load();
  for (int i = 0; i < count; ++i) LowLevelAllocator::Free(m_Blocks[i].memory, size_t(m_BlockSize));
  LowLevelAllocator::Free(m_Blocks, size_t(m_MaxBlockCount) * sizeof(Block));
  m_Blocks = nullptr;
  m_BlockCount.store(0);
}

void ThreadsafeLinearAllocator::SetCurrentBlock(int index) {
  int expected = m_CurrentBlock.load();
  while (!m_CurrentBlock.compare_exchange_weak(expected, index)) {
  }
}

bool ThreadsafeLinearAllocator::SelectFreeBlock() {
  const int current = m_CurrentBlock.load();
  const int count = m_BlockCount.load();
  for (int i = 0; i < count; ++i) {
    if (i == current || m_Blocks[i].live.load() != 0) continue;
    // A thread that takes a reference after this test sees the block current only after the reset
    // (its check of the current index follows its increment), and otherwise lets go of it.
    m_Blocks[i].used.store(0);
    SetCurrentBlock(i);
    return true;
  }
  if (count >= m_MaxBlockCount) return false;
  char* memory = static_cast<char*>(LowLevelAllocator::Malloc(size_t(m_BlockSize)));
  if (memory == nullptr) return false;
  m_Blocks[count].memory = memory;
  m_Blocks[count].used.store(0);
  m_Blocks[count].live.store(0);
  // Publishes the record to the unlocked readers in Contains and GetAllocatedMemorySize.
  m_BlockCount.fetch_add(1);
  SetCurrentBlock(count);
  return true;
}

void ThreadsafeLinearAllocator::ReleaseBlockReference(int index) {
  Block& block = m_Blocks[index];
  if (block.live.fetch_sub(1) != 1 || m_CurrentBlock.load() != -1) return;
  // Every block was full and this one has just emptied: it becomes current at once.
  Mutex::AutoLock lock(m_Mutex);
  if (m_CurrentBlock.load() != -1 || block.live.load() != 0) return;
  block.used.store(0);
  int expected = -1;
  m_CurrentBlock.compare_exchange_strong(expected, index);
}

void ThreadsafeLinearAllocator::SwitchFromFullBlock(int index) {
  Mutex::AutoLock lock(m_Mutex);
  if (m_CurrentBlock.load() != index) return;  // another thread has switched already
  // A full block is the use at its height: later frees only lower it.
  NotePeak(SumAllocated());
  if (SelectFreeBlock()) return;
  int expected = index;
  m_CurrentBlock.compare_exchange_strong(expected, -1);
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, int alignment) {
  const size_t align = EffectiveAlignment(alignment);
  if (size > SIZE_MAX - align - 15) return nullptr;  // the request could not be described
  const size_t need = size + align + 15;
  if (need < size_t(m_BlockSize)) {
    const int32_t need32 = int32_t(need);
    for (;;) {
      const int index = m_CurrentBlock.load();
      if (index < 0) break;
      Block& block = m_Blocks[index];
      block.live.fetch_add(1);
      // The block may have stopped being current between the read and the reference; adding to its
      // offset then could cut into a block that is being reset.
      if (m_CurrentBlock.load() != index) {
        ReleaseBlockReference(index);
        continue;
      }
      const int32_t offset = block.used.fetch_add(need32);
      if (offset >= 0 && offset <= m_BlockSize - need32)
        return WriteHeader(block.memory + offset, size, align, index, false);
      // Still holding the reference: should the block empty meanwhile, the last reference let go is
      // then this one, and it sees the switch to -1 and brings the block back.
      SwitchFromFullBlock(index);
      ReleaseBlockReference(index);
    }
  }
  return AllocateOverflow(size, align, need);
}

void* ThreadsafeLinearAllocator::AllocateOverflow(size_t size, size_t alignment, size_t need) {
  m_OverflowCount.fetch_add(1);
  char* raw = static_cast<char*>(AllocateWithLabel(need, 16, kMemTempOverflow, 0, __FILE__, __LINE__));
  if (raw == nullptr) {
    m_OverflowCount.fetch_sub(1);
    return nullptr;
  }
  return WriteHeader(raw, size, alignment, 0, true);
}

void* ThreadsafeLinearAllocator::WriteHeader(char* raw, size_t size, size_t alignment, int blockIndex,
                                             bool overflow) {
  // The first multiple of the alignment at least 16 bytes after the raw start.
  const uintptr_t userAddress = (reinterpret_cast<uintptr_t>(raw) + alignment + 15) & ~(uintptr_t(alignment) - 1);
  char* user = reinterpret_cast<char*>(userAddress);
  const uint64_t distance = uint64_t(user - raw);
  if (overflow) {
    uint32_t known = m_MaxOverflowDistance.load();
    while (known < distance && !m_MaxOverflowDistance.compare_exchange_weak(known, uint32_t(distance))) {
    }
  }
  const int slot = m_FrameSlot.load(std::memory_order_relaxed);
  const uint64_t tag = uint64_t(blockIndex) | (overflow ? kTagOverflowBit : 0) | (distance << kTagDistanceShift) |
                       (kLiveMarker << kTagMarkerShift) | (uint64_t(slot) << kTagFrameShift);
  if (!overflow) {
    // Where a smaller alignment would have put the header, the padding may still hold a tag of the
    // block's earlier use from this very raw start: clear it, so that the integrity walk, which tries the
    // alignments from the smallest, meets this one first and seldom has to go back.
    for (size_t smaller = kMinAlignment; smaller < alignment; smaller *= 2) {
      const uintptr_t place = (reinterpret_cast<uintptr_t>(raw) + smaller + 15) & ~(uintptr_t(smaller) - 1);
      if (place != userAddress) TagOf(reinterpret_cast<void*>(place)).store(0, std::memory_order_relaxed);
    }
  }
  *SizeWordOf(user) = size;
  TagOf(user).store(tag, std::memory_order_relaxed);
  m_FrameLive[slot].fetch_add(1);
  return user;
}

void ThreadsafeLinearAllocator::Deallocate(void* p) {
  if (p == nullptr) return;
  std::atomic_ref<uint64_t> tagRef = TagOf(p);
  uint64_t tag = tagRef.load();
  // The marker turns from live to freed in one exchange, so two threads freeing the same allocation
  // cannot both get past this point.
  do {
    if (MarkerOf(tag) != kLiveMarker) {
      ReportInvalidPointer();
      return;
    }
  } while (!tagRef.compare_exchange_weak(tag, (tag & ~(kTagMarkerMask << kTagMarkerShift)) |
                                                  (kFreedMarker << kTagMarkerShift)));
  m_FrameLive[(tag >> kTagFrameShift) % kFrameSlots].fetch_sub(1);
  if ((tag & kTagOverflowBit) != 0) {
    FreeWithLabel(static_cast<char*>(p) - DistanceOf(tag), kMemTempOverflow);
    m_OverflowCount.fetch_sub(1);
    return;
  }
  const int index = int(tag & kTagBlockIndexMask);
  assert(index < m_BlockCount.load());
  ReleaseBlockReference(index);
}

bool ThreadsafeLinearAllocator::TryDeallocate(void* p) {
  Deallocate(p);
  return true;
}

void* ThreadsafeLinearAllocator::Reallocate(void* p, size_t size, int alignment) {
  if (p == nullptr) return Allocate(size, alignment);
  const size_t align = EffectiveAlignment(alignment);
  const size_t stored = GetPtrSize(p);
  if (stored >= size && reinterpret_cast<uintptr_t>(p) % align == 0) return p;
  void* q = Allocate(size, alignment);
  if (q == nullptr) return nullptr;
  std::memcpy(q, p, stored < size ? stored : size);
  Deallocate(p);
  return q;
}

bool ThreadsafeLinearAllocator::Contains(const void* p) const {
  if (p == nullptr) return false;
  const uintptr_t address = reinterpret_cast<uintptr_t>(p);
  const int count = m_BlockCount.load();
  for (int i = 0; i < count; ++i)
    if (address - reinterpret_cast<uintptr_t>(m_Blocks[i].memory) < uintptr_t(m_BlockSize)) return true;
  return m_OverflowCount.load() != 0 && OverflowOwns(p);
}

bool ThreadsafeLinearAllocator::OverflowOwns(const void* p) const {
  // An overflow allocation's user pointer lies inside the TempOverflow block, which that allocator
  // knows only by its start. Its start is a multiple of 16 below p, at most the largest distance ever
  // used; the first block start found there is the only one that can hold p.
  const uintptr_t address = reinterpret_cast<uintptr_t>(p);
  if ((address & (kMinAlignment - 1)) != 0) return false;
  BaseAllocator* overflow = GetMemoryManager().GetAllocator(kMemTempOverflow);
  if (overflow == nullptr) return false;
  const uintptr_t maxDistance = m_MaxOverflowDistance.load();
  for (uintptr_t distance = kHeaderSize; distance <= maxDistance && distance <= address; distance += 16) {
    const void* raw = reinterpret_cast<const void*>(address - distance);
    // The block found may be another thread's, freed at any moment: its size is read with the answer.
    size_t size = 0;
    if (!overflow->GetPtrSizeIfContains(raw, &size)) continue;
    if (size < distance) return false;
    const uint64_t tag = TagOf(p).load(std::memory_order_relaxed);
    return (tag & kTagOverflowBit) != 0 && MarkerOf(tag) == kLiveMarker && DistanceOf(tag) == distance;
  }
  return false;
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* p) const { return size_t(*SizeWordOf(p)); }

bool ThreadsafeLinearAllocator::CheckIntegrity() {
  Mutex::AutoLock lock(m_Mutex);
  const int count = m_BlockCount.load();
  for (int index = 0; index < count; ++index) {
    const Block& block = m_Blocks[index];
    const int32_t used = block.used.load();
    const bool full = used > m_BlockSize;
    const uintptr_t start = reinterpret_cast<uintptr_t>(block.memory);
    const uintptr_t end = start + uintptr_t(full ? m_BlockSize : used);
    if (!WalkBlock(index, start, end, full, block.live.load())) return false;
  }
  return true;
}

bool ThreadsafeLinearAllocator::WalkBlock(int index, uintptr_t start, uintptr_t end, bool full, int32_t live) const {
  // A header tells the size but not the alignment of its request, and a block is reused from its start,
  // so the padding and slack of today's allocations may still hold headers of earlier ones. Several
  // readings of a block can therefore look plausible for a while: search them, depth first, for one that
  // cuts the block into allocations up to the used end (or, in a full block, up to where no request
  // fitted any more) with as many live ones as the block counts. A reading that failed from a position
  // with a given live count fails again, so each is tried once.
  struct Position {
    uintptr_t raw;
    int32_t live;         // live allocations before raw on this reading
    size_t nextAlignment; // the next alignment to try for the allocation at raw
  };
  std::vector<Position> path{{start, 0, kMinAlignment}};
  std::unordered_set<uint64_t> failed;
  const auto key = [start](uintptr_t raw, int32_t liveBefore) {
    return (uint64_t(raw - start) << 32) | uint32_t(liveBefore);
  };
  while (!path.empty()) {
    Position& at = path.back();
    bool advanced = false;
    for (; at.live <= live && at.nextAlignment <= kMaxAlignment; at.nextAlignment *= 2) {
      const size_t alignment = at.nextAlignment;
      const uintptr_t user = (at.raw + alignment + 15) & ~(uintptr_t(alignment) - 1);
      if (user > end) break;
      const uint64_t tag = TagOf(reinterpret_cast<void*>(user)).load(std::memory_order_relaxed);
      const uint64_t marker = MarkerOf(tag);
      if (DistanceOf(tag) != user - at.raw || (tag & kTagOverflowBit) != 0 || int(tag & kTagBlockIndexMask) != index ||
          (marker != kLiveMarker && marker != kFreedMarker))
        continue;
      const uint64_t size = *SizeWordOf(reinterpret_cast<void*>(user));
      if (size > end - user || size + alignment + 15 > end - at.raw) continue;
      const uintptr_t next = at.raw + size + alignment + 15;
      const int32_t liveAfter = at.live + (marker == kLiveMarker ? 1 : 0);
      if (failed.count(key(next, liveAfter)) != 0) continue;
      at.nextAlignment *= 2;
      path.push_back({next, liveAfter, kMinAlignment});
      advanced = true;
      break;
    }
    if (advanced) continue;
    // No allocation continues this reading from here: it is the right one when it reached the used end,
    // or, in a full block, stopped where only space no request could use is left; the live count agrees.
    if ((at.raw == end || full) && at.live == live) return true;
    failed.insert(key(at.raw, at.live));
    path.pop_back();
  }
  return false;
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const {
  // Noted as a peak too: a use once printed is never above the peak printed after it.
  const size_t allocated = SumAllocated();
  NotePeak(allocated);
  return allocated;
}

size_t ThreadsafeLinearAllocator::SumAllocated() const {
  size_t sum = 0;
  const int count = m_BlockCount.load();
  for (int i = 0; i < count; ++i) {
    if (m_Blocks[i].live.load() == 0) continue;
    // A full block's offset has run past its end by the requests that did not fit.
    const int32_t used = m_Blocks[i].used.load();
    sum += size_t(used < m_BlockSize ? used : m_BlockSize);
  }
  return sum;
}

size_t ThreadsafeLinearAllocator::NotePeak(size_t allocated) const {
  uint64_t known = m_ObservedPeak.load(std::memory_order_relaxed);
  while (known < allocated && !m_ObservedPeak.compare_exchange_weak(known, allocated, std::memory_order_relaxed)) {
  }
  return known > allocated ? size_t(known) : allocated;
}

size_t ThreadsafeLinearAllocator::GetPeakAllocatedMemorySize() const { return NotePeak(SumAllocated()); }

size_t ThreadsafeLinearAllocator::GetReservedMemorySize() const {
  return size_t(m_BlockSize) * size_t(m_BlockCount.load());
}

bool ThreadsafeLinearAllocator::HasLiveAllocations() const {
  if (m_OverflowCount.load() != 0) return true;
  const int count = m_BlockCount.load();
  for (int i = 0; i < count; ++i)
    if (m_Blocks[i].live.load() != 0) return true;
  return false;
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup) {
  // Only the frame's owner turns the slot and allocating threads read it relaxed: ordered plain stores
  // are enough, where sequentially consistent ones would cost a full fence each, every frame.
  const int slot = m_FrameSlot.load(std::memory_order_acquire);
  m_FrameLive[(slot + kFrameSlots - 1) % kFrameSlots].store(0, std::memory_order_relaxed);
  m_FrameSlot.store((slot + 1) % kFrameSlots, std::memory_order_release);
  if (cleanup && HasLiveAllocations())
    ReportThroughSink("There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance",
                      __FILE__, __LINE__, kLogModeError);
}
