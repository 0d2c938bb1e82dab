#include "Runtime/Foundation/Memory/StackAllocator.h"

#include <cassert>
#include <cstring>

#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Mutex.h"

namespace {

// The header in front of every allocation, ending at the user pointer.
struct StackHeader {
  char* previousTop;
  // Requested size << 1, bit 0 set once freed. Another thread may set the freed bit at any time, so
  // every access goes through std::atomic_ref.
  uint32_t sizeWord;
  uint32_t unused;
};
static_assert(sizeof(StackHeader) == StackAllocator::kHeaderSize);

constexpr uint32_t kFreedBit = 1;
// The size word keeps the requested size in 31 bits; larger requests always overflow.
constexpr size_t kMaxStackAllocationSize = 0x7FFFFFFF;
// Headers hold a pointer and an atomic word, so no allocation is placed at less than this alignment.
constexpr size_t kMinAlignment = 16;
// Growth doubles up to 1 MiB, then proceeds in steps of 1 MiB.
constexpr size_t kGrowDoublingLimit = 1048576;
constexpr size_t kGrowStep = 1048576;

StackHeader* HeaderOf(const void* p) {
  return reinterpret_cast<StackHeader*>(static_cast<char*>(const_cast<void*>(p)) - StackAllocator::kHeaderSize);
}

std::atomic_ref<uint32_t> SizeWord(const void* p) { return std::atomic_ref<uint32_t>(HeaderOf(p)->sizeWord); }

size_t SizeOf(const void* p) { return SizeWord(p).load(std::memory_order_relaxed) >> 1; }

// Acquire: a freed bit set by another thread publishes that thread's last use of the memory, which the
// owner is about to hand out again.
bool IsFreed(const void* p) { return (SizeWord(p).load(std::memory_order_acquire) & kFreedBit) != 0; }

uintptr_t AlignUp(uintptr_t value, size_t alignment) { return (value + alignment - 1) & ~(uintptr_t(alignment) - 1); }

size_t EffectiveAlignment(int alignment) {
  assert(alignment > 0 && (alignment & (alignment - 1)) == 0 && "alignment must be a power of two");
  return size_t(alignment) < kMinAlignment ? kMinAlignment : size_t(alignment);
}

}  // namespace

StackAllocator::StackAllocator(size_t blockSize, MemLabel overflowLabel, const char* name)
    : BaseAllocator(name), m_OverflowLabel(overflowLabel) {
  // The TempAlloc allocator overflowing into itself would recurse.
  assert(overflowLabel != kMemTempAlloc);
  m_Block = static_cast<char*>(LowLevelAllocator::Malloc(blockSize));
  // Without a block every request is served by the overflow label.
  m_BlockSize = m_Block != nullptr ? blockSize : 0;
  m_ReservedBytes.store(m_BlockSize, std::memory_order_relaxed);
}

StackAllocator::~StackAllocator() { LowLevelAllocator::Free(m_Block, m_BlockSize); }

BaseAllocator* StackAllocator::GetOverflowAllocator() const { return GetMemoryManager().GetAllocator(m_OverflowLabel); }

bool StackAllocator::OverflowContains(const void* p) const {
  BaseAllocator* overflow = GetOverflowAllocator();
  return overflow != nullptr && overflow->Contains(p);
}

void* StackAllocator::Allocate(size_t size, int alignment) {
  CollectRemoteFreesIfAny();
  const size_t align = EffectiveAlignment(alignment);
  if (size <= kMaxStackAllocationSize && m_Block != nullptr) {
    const uintptr_t blockEnd = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
    const uintptr_t freeStart =
        m_Top != nullptr ? reinterpret_cast<uintptr_t>(m_Top) + SizeOf(m_Top) : reinterpret_cast<uintptr_t>(m_Block);
    const uintptr_t start = AlignUp(freeStart, align);
    // 16 bytes up to alignment 16, the alignment itself above: the user pointer stays aligned.
    const size_t headerSpace = (align - 1 + kHeaderSize) & ~(align - 1);
    const size_t needed = (size + align - 1 + headerSpace) & ~(align - 1);
    if (start < blockEnd && blockEnd - start >= needed) {
      char* user = reinterpret_cast<char*>(start + headerSpace);
      StackHeader* header = HeaderOf(user);
      header->previousTop = m_Top;
      SizeWord(user).store(uint32_t(size) << 1, std::memory_order_relaxed);
      m_Top = user;
      AddAllocated(size);
      AddAllocationCount(1);
      return user;
    }
  }
  return AllocateOverflow(size, align);
}

void* StackAllocator::AllocateOverflow(size_t size, size_t alignment) {
  BaseAllocator* overflow = GetOverflowAllocator();
  if (overflow == nullptr) return nullptr;
  void* p = overflow->Allocate(size, int(alignment));
  if (p == nullptr) return nullptr;
  m_OverflowAllocated += overflow->GetPtrSize(p);
  if (m_OverflowAllocated > m_OverflowPeak) m_OverflowPeak = m_OverflowAllocated;
  return p;
}

void StackAllocator::Deallocate(void* p) { TryDeallocate(p); }

bool StackAllocator::TryDeallocate(void* p) {
  if (p == nullptr) return true;
  CollectRemoteFreesIfAny();
  if (IsInBlock(p)) {
    FreeInBlock(p);
    return true;
  }
  BaseAllocator* overflow = GetOverflowAllocator();
  if (overflow == nullptr || !overflow->Contains(p)) return false;
  // Another stack with the same overflow label may have served the block; never let the sum wrap.
  const uint64_t size = overflow->GetPtrSize(p);
  m_OverflowAllocated -= size < m_OverflowAllocated ? size : m_OverflowAllocated;
  overflow->Deallocate(p);
  return true;
}

bool StackAllocator::HasUserPointerShape(const void* p) const {
  // Every user pointer is 16-byte aligned and has its header inside the block; anything else is not an
  // allocation of this stack, and an atomic access to its header would be misaligned.
  const uintptr_t address = reinterpret_cast<uintptr_t>(p);
  return (address & (kMinAlignment - 1)) == 0 && address - reinterpret_cast<uintptr_t>(m_Block) >= kHeaderSize;
}

void StackAllocator::FreeInBlock(void* p) {
  // Above the top lies only popped space: a pointer there is no live allocation.
  if (m_Top == nullptr || p > m_Top || !HasUserPointerShape(p)) return;
  // A plain load and store, not a locked read-modify-write: only this thread and a thread freeing this
  // very block touch its size word, and two frees of one block are a double free either way.
  const uint32_t word = SizeWord(p).load(std::memory_order_relaxed);
  if ((word & kFreedBit) != 0) return;  // freed twice; counting it again would corrupt the statistics
  SizeWord(p).store(word | kFreedBit, std::memory_order_relaxed);
  Sub(m_AllocatedBytes, word >> 1);
  AddAllocationCount(-1);
  if (p == m_Top) PopFreedRun();
}

void StackAllocator::PopFreedRun() {
  while (m_Top != nullptr && IsFreed(m_Top)) m_Top = HeaderOf(m_Top)->previousTop;
}

void StackAllocator::DeallocateFromOtherThread(void* p) {
  assert(IsInBlock(p));
  if (!HasUserPointerShape(p)) return;
  const uint32_t word = SizeWord(p).fetch_or(kFreedBit, std::memory_order_release);
  if ((word & kFreedBit) != 0) return;
  m_RemoteFreedBytes.fetch_add(word >> 1, std::memory_order_relaxed);
  // Release: the owner that sees the count also sees the bytes and the freed bit.
  m_RemoteFreedCount.fetch_add(1, std::memory_order_release);
}

void StackAllocator::CollectRemoteFrees() {
  const int32_t count = m_RemoteFreedCount.exchange(0, std::memory_order_acquire);
  // Bytes of a free whose count is not added yet may come along early; its count follows next time.
  const uint64_t bytes = m_RemoteFreedBytes.exchange(0, std::memory_order_acquire);
  Sub(m_AllocatedBytes, bytes);
  AddAllocationCount(-count);
  PopFreedRun();
}

bool StackAllocator::CheckIntegrity() {
  CollectRemoteFreesIfAny();
  // Freed allocations at the top are popped at once.
  if (m_Top != nullptr && IsFreed(m_Top)) return false;
  uintptr_t limit = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
  uint64_t liveBytes = 0;
  int64_t live = 0;
  for (char* p = m_Top; p != nullptr; p = HeaderOf(p)->previousTop) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    // Below the allocation above (or the block end), with the header inside the block: a header
    // overwritten with anything else sends the walk out of that range. Only then is it read.
    if (address >= limit || !IsInBlock(p) || !HasUserPointerShape(p)) return false;
    const size_t size = SizeOf(p);
    if (size > limit - address) return false;
    if (!IsFreed(p)) {
      liveBytes += size;
      ++live;
    }
    limit = address - kHeaderSize;
  }
  return liveBytes == Read(m_AllocatedBytes) && live == m_NumAllocations.load(std::memory_order_relaxed) &&
         GetBookKeepingMemorySize() == uint64_t(live) * kHeaderSize;
}

bool StackAllocator::Contains(const void* p) const {
  if (p == nullptr) return false;
  if (m_Top != nullptr && (p == m_Top || IsInBlock(p))) return true;
  return OverflowContains(p);
}

size_t StackAllocator::GetPtrSize(const void* p) const {
  if (IsInBlock(p)) return HasUserPointerShape(p) ? SizeOf(p) : 0;
  BaseAllocator* overflow = GetOverflowAllocator();
  if (overflow != nullptr && overflow->Contains(p)) return overflow->GetPtrSize(p);
  return 0;
}

void* StackAllocator::Reallocate(void* p, size_t size, int alignment) {
  if (p == nullptr) return Allocate(size, alignment);
  CollectRemoteFreesIfAny();
  const size_t align = EffectiveAlignment(alignment);

  if (!IsInBlock(p)) {
    BaseAllocator* overflow = GetOverflowAllocator();
    // Handing a block the overflow allocator does not own to its Reallocate would corrupt its heap.
    if (overflow == nullptr || !overflow->Contains(p)) return nullptr;
    const uint64_t oldSize = overflow->GetPtrSize(p);
    void* q = overflow->Reallocate(p, size, int(align));
    if (q == nullptr) return nullptr;
    m_OverflowAllocated -= oldSize < m_OverflowAllocated ? oldSize : m_OverflowAllocated;
    m_OverflowAllocated += overflow->GetPtrSize(q);
    if (m_OverflowAllocated > m_OverflowPeak) m_OverflowPeak = m_OverflowAllocated;
    return q;
  }

  if (m_Top == nullptr || p > m_Top || !HasUserPointerShape(p)) return nullptr;  // no live allocation
  const size_t oldSize = SizeOf(p);
  if (size <= kMaxStackAllocationSize && (oldSize >= size || p == m_Top) &&
      reinterpret_cast<uintptr_t>(p) % align == 0) {
    const uintptr_t blockEnd = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
    const uintptr_t topEndAligned = AlignUp(reinterpret_cast<uintptr_t>(m_Top) + SizeOf(m_Top), align);
    const size_t freeAfterTop = topEndAligned < blockEnd ? blockEnd - topEndAligned : 0;
    if (freeAfterTop + oldSize > size) {
      // Adding the difference keeps the freed bit and any concurrent change to it.
      SizeWord(p).fetch_add((uint32_t(size) << 1) - (uint32_t(oldSize) << 1), std::memory_order_relaxed);
      if (size > oldSize)
        AddAllocated(size - oldSize);
      else
        Sub(m_AllocatedBytes, oldSize - size);
      return p;
    }
  }

  void* q = Allocate(size, alignment);
  if (q == nullptr) return nullptr;
  std::memcpy(q, p, oldSize < size ? oldSize : size);
  FreeInBlock(p);
  return q;
}

void StackAllocator::GrowAfterOverflow() {
  if (m_Top != nullptr || m_OverflowAllocated != 0 || m_OverflowPeak == 0) return;
  const size_t target = m_BlockSize + m_OverflowPeak;
  size_t newSize = 1;
  while (newSize < target) newSize = newSize <= kGrowDoublingLimit ? newSize * 2 : newSize + kGrowStep;
  m_OverflowPeak = 0;
  // The new block first: when the system has none, the old block keeps serving.
  char* block = static_cast<char*>(LowLevelAllocator::Malloc(newSize));
  if (block == nullptr) return;
  ReplaceBlock(block, newSize);
}

bool StackAllocator::ResizeBlock(size_t size) {
  CollectRemoteFreesIfAny();
  if (m_Top != nullptr) return false;
  if (size == 0) {
    // The system realloc would free the block and answer null, which must not be kept as "no change".
    ReplaceBlock(nullptr, 0);
    return true;
  }
  // Realloc may free the old block before the new one is recorded; no other thread may test a pointer
  // against the block in between.
  if (m_BlockChangeLock != nullptr) m_BlockChangeLock->Lock();
  char* block = static_cast<char*>(LowLevelAllocator::Realloc(m_Block, size, m_BlockSize));
  if (block != nullptr) {
    m_Block = block;
    m_BlockSize = size;
  }
  if (m_BlockChangeLock != nullptr) m_BlockChangeLock->Unlock();
  if (block == nullptr) return false;
  m_ReservedBytes.store(size, std::memory_order_relaxed);
  return true;
}

void StackAllocator::ReplaceBlock(char* block, size_t size) {
  char* oldBlock = m_Block;
  const size_t oldSize = m_BlockSize;
  if (m_BlockChangeLock != nullptr) m_BlockChangeLock->Lock();
  m_Block = block;
  m_BlockSize = block != nullptr ? size : 0;
  if (m_BlockChangeLock != nullptr) m_BlockChangeLock->Unlock();
  LowLevelAllocator::Free(oldBlock, oldSize);
  m_ReservedBytes.store(m_BlockSize, std::memory_order_relaxed);
}
