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

  size_t GetBlockSize() const { return m_BlockSize; }
  MemLabel GetOverflowLabel() const { return m_OverflowLabel; }
  uint64_t GetOverflowAllocatedSize() const { return m_OverflowAllocated; }
  uint64_t GetOverflowPeak() const { return m_OverflowPeak; }
  bool IsEmpty() const { return m_Top == nullptr; }

 private:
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
