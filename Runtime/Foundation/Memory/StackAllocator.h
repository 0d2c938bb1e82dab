#pragma once
// A thread's temporary allocator (label TempAlloc): a bump allocator over one contiguous block that
// frees in last-in first-out order. A request that does not fit is served by the overflow label's
// allocator, and once the stack is empty again the next frame maintenance grows the block to fit it.
//
// The owning thread allocates, frees and resizes without a lock. Another thread may hand back a block
// of this stack only through DeallocateFromOtherThread, which touches nothing but the block's freed bit
// and two atomic counters; the owner folds those into its statistics at its next operation.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"

class Mutex;

class StackAllocator final : public BaseAllocator {
 public:
  // Every allocation is preceded by this many bytes of header ending at its user pointer.
  static constexpr size_t kHeaderSize = 16;

  StackAllocator(size_t blockSize, MemLabel overflowLabel, const char* name);
  ~StackAllocator() override;

  void* Allocate(size_t size, int alignment) override;
  // Null leaves the block allocated and unchanged; also null for a block this stack does not own.
  void* Reallocate(void* p, size_t size, int alignment) override;
  void Deallocate(void* p) override;
  // True for blocks inside the stack's block and for its overflow blocks; false, touching nothing, for
  // any other pointer (a block of another thread's stack must not reach the overflow allocator).
  bool TryDeallocate(void* p) override;
  bool Contains(const void* p) const override;
  size_t GetPtrSize(const void* p) const override;
  // A header per live allocation, and nothing else: counted from the live allocations, so that no
  // allocation or free pays a second counter.
  size_t GetBookKeepingMemorySize() const override {
    const int32_t live = m_NumAllocations.load(std::memory_order_relaxed);
    return live > 0 ? size_t(live) * kHeaderSize : 0;
  }
  // Inline: the main thread's stack is maintained every frame, mostly with nothing to do.
  void FrameMaintenance(bool /*cleanup*/) override {
    CollectRemoteFreesIfAny();
    // Without an overflow since the last growth there is nothing to grow.
    if (m_OverflowPeak != 0) GrowAfterOverflow();
  }
  bool HasFrameMaintenance() const override { return true; }
  // Walks the headers from the top down: every allocation lies inside the block, below the one above
  // it, with its header in front; the live ones add up to the statistics. The owning thread asks, while
  // no other thread frees into the stack.
  bool CheckIntegrity() override;

  // Gives an empty stack a block of the new size. False, block unchanged, when the stack holds live
  // allocations (they would move with it) or the system has no memory.
  bool ResizeBlock(size_t size);
  // Replaces the block by one that also fits the overflow peak, once the stack is empty and no overflow
  // block is live. When the larger block cannot be had the old one stays and the peak is forgotten, so
  // that the attempt repeats only after another overflow.
  void GrowAfterOverflow();
  bool OverflowContains(const void* p) const;

  // Whether p lies inside the block: a range test that reads nothing at p. Another thread may ask only
  // while it holds the block-change lock.
  bool IsInBlock(const void* p) const {
    return reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(m_Block) < m_BlockSize;
  }
  // Frees a live allocation of this stack on a thread that is not its owner. The caller holds the
  // block-change lock and has seen IsInBlock (p) answer true.
  void DeallocateFromOtherThread(void* p);
  // The lock other threads hold while they look into this stack; replacing the block takes it too.
  // Set by the owner before the stack becomes visible to them.
  void SetBlockChangeLock(Mutex* lock) { m_BlockChangeLock = lock; }

  // The owner thread's common cases, inlined into the memory manager's callers. Each answers null (or
  // false) without touching anything when the request needs the full path: an allocation that does not
  // fit the block, a free that is not of the top, or frees from other threads still to be folded in.
  // Alignments up to 16 only.
  void* TryAllocateInline(size_t size) {
    if (m_RemoteFreedCount.load(std::memory_order_relaxed) != 0 || size - 1 >= kMaxInlineSize) return nullptr;
    const uintptr_t top = reinterpret_cast<uintptr_t>(m_Top);
    const uintptr_t freeStart = top != 0 ? top + (SizeWordOf(m_Top).load(std::memory_order_relaxed) >> 1)
                                         : reinterpret_cast<uintptr_t>(m_Block);
    const uintptr_t start = (freeStart + 15) & ~uintptr_t(15);
    const uintptr_t blockEnd = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
    const size_t needed = (size + 15 + kHeaderSize) & ~size_t(15);
    if (start >= blockEnd || blockEnd - start < needed) return nullptr;
    char* user = reinterpret_cast<char*>(start + kHeaderSize);
    PreviousTopOf(user) = m_Top;
    SizeWordOf(user).store(uint32_t(size) << 1, std::memory_order_relaxed);
    m_Top = user;
    AddAllocated(size);
    AddAllocationCount(1);
    return user;
  }
  bool TryDeallocateTopInline(void* p) {
    if (p != m_Top || p == nullptr || m_RemoteFreedCount.load(std::memory_order_relaxed) != 0) return false;
    const uint32_t word = SizeWordOf(p).load(std::memory_order_relaxed);
    if ((word & 1) != 0) return false;
    SizeWordOf(p).store(word | 1, std::memory_order_relaxed);
    Sub(m_AllocatedBytes, word >> 1);
    AddAllocationCount(-1);
    m_Top = PreviousTopOf(p);
    if (m_Top != nullptr && (SizeWordOf(m_Top).load(std::memory_order_acquire) & 1) != 0) PopFreedRun();
    return true;
  }

  size_t GetBlockSize() const { return m_BlockSize; }
  MemLabel GetOverflowLabel() const { return m_OverflowLabel; }
  uint64_t GetOverflowAllocatedSize() const { return m_OverflowAllocated; }
  uint64_t GetOverflowPeak() const { return m_OverflowPeak; }
  bool IsEmpty() const { return m_Top == nullptr; }

 private:
  // Below the size word's 31-bit limit, and small enough that no sum above can wrap.
  static constexpr size_t kMaxInlineSize = 0x7FFFFFFF;
  // The header's fields: the previous top, then the size word (requested size << 1, bit 0 once freed).
  static char*& PreviousTopOf(void* p) { return *reinterpret_cast<char**>(static_cast<char*>(p) - kHeaderSize); }
  static std::atomic_ref<uint32_t> SizeWordOf(const void* p) {
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(static_cast<char*>(const_cast<void*>(p)) - 8));
  }
  BaseAllocator* GetOverflowAllocator() const;
  void* AllocateOverflow(size_t size, size_t alignment);
  bool HasUserPointerShape(const void* p) const;
  void FreeInBlock(void* p);
  void PopFreedRun();
  void CollectRemoteFrees();
  void CollectRemoteFreesIfAny() {
    // One relaxed load on the fast path; the exchange in CollectRemoteFrees synchronises.
    if (m_RemoteFreedCount.load(std::memory_order_relaxed) != 0) CollectRemoteFrees();
  }
  void ReplaceBlock(char* block, size_t size);

  char* m_Block = nullptr;
  size_t m_BlockSize = 0;
  MemLabel m_OverflowLabel;
  // User pointer of the most recent allocation not yet popped; null when the stack is empty.
  char* m_Top = nullptr;
  uint64_t m_OverflowAllocated = 0;
  uint64_t m_OverflowPeak = 0;
  Mutex* m_BlockChangeLock = nullptr;
  // Allocations freed by other threads and not yet taken out of the statistics.
  std::atomic<uint64_t> m_RemoteFreedBytes{0};
  std::atomic<int32_t> m_RemoteFreedCount{0};
};
