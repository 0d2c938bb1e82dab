#pragma once
// The heap that serves everything before the engine's allocators exist ("ALLOC_FALLBACK"): requests
// are carved out of large pools managed with TLSF, and requests large compared to a pool go to the
// system heap as blocks of their own.
//
// It is built in static storage by the memory manager on the very first allocation of the process,
// so it never allocates through the memory manager: pools and the records that describe pools and
// large blocks all come from LLAlloc.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/TlsfAllocator.h"
#include "Runtime/Foundation/Memory/AllocatorLock.h"

struct LowLevelAllocator;

template <class LLAlloc>
class DynamicHeapAllocator : public BaseAllocator {
 public:
  // Pools are poolSize bytes (at most 4 GiB) or, when the system cannot give that much, halves of it.
  // Without locking the caller guarantees that one thread at a time uses the allocator.
  DynamicHeapAllocator(size_t poolSize, bool useLocking, const char* name);
  // Releases the pools. Large blocks are left to the system.
  ~DynamicHeapAllocator() override;

  void* Allocate(size_t size, int alignment) override;
  void* Reallocate(void* p, size_t size, int alignment) override;
  void Deallocate(void* p) override;
  bool TryDeallocate(void* p) override;
  size_t TryDeallocateBatch(void** blocks, size_t count) override;
  bool Contains(const void* p) const override;
  size_t GetPtrSize(const void* p) const override;
  bool CheckIntegrity() override;

  // The size a request is rounded to before the pool search: a multiple of the alignment and, above
  // 32 bytes, of 2^(f - 5) for the highest set bit f, so that requests fall into few size classes and
  // freed blocks fit later requests. False when the rounding overflows.
  static bool RoundRequestSize(size_t size, size_t alignment, size_t* requestSize);

  size_t GetPoolSize() const { return m_PoolSize; }
  int GetPoolCount() const;
  int GetLargeBlockCount() const;

 private:
  // Block sizes up to 16 * kRecycleBins bytes are recycled: that covers the small requests that make
  // up most of the traffic, at a bounded cost per pool record.
  static constexpr size_t kRecycleBins = 64;
  static constexpr uint8_t kRecycleDepth = 32;
  struct PoolElement {
    PoolElement* prev;
    PoolElement* next;
    tlsf_t tlsf;
    void* memory;
    uint32_t size;
    // Live blocks in this pool; the pool is released when it reaches 0.
    uint32_t allocationCount;
    // Every payload of the pool is 16-byte aligned: see PoolAllocate.
    bool evenGrid;
  };
  struct LargeAllocation {
    LargeAllocation* next;
    void* allocation;
    void* userPtr;
    size_t rawSize;
    size_t size;
  };

  // Takes the lock when the condition holds, for the scope.
  class ScopedLock : public NonCopyable {
   public:
    ScopedLock(AllocatorLock& lock, bool take) : m_Lock(take ? &lock : nullptr) {
      if (m_Lock) m_Lock->Lock();
    }
    ~ScopedLock() {
      if (m_Lock) m_Lock->Unlock();
    }

   private:
    AllocatorLock* m_Lock;
  };

  bool TryDeallocateLocked(void* p);
  void* AllocateFromPools(size_t size, size_t alignment, size_t requestSize);
  void* PoolAllocate(PoolElement* pool, size_t alignment, size_t requestSize);
  static void* PoolReallocate(PoolElement* pool, void* p, size_t alignment, size_t size);
  // A pool block's size as the statistics and GetPtrSize count it.
  static size_t PoolBlockSize(const PoolElement* pool, const void* p);
  PoolElement* CreatePool(size_t size);
  void* AllocateLarge(size_t size, size_t alignment);
  PoolElement* FindPool(const void* p) const;
  LargeAllocation* FindLarge(const void* p) const;
  void PushFront(PoolElement* pool);
  void Unlink(PoolElement* pool);
  void ReleasePool(PoolElement* pool);
  // Recycles a freed block of the pool, or answers false when it must go back to TLSF.
  bool Recycle(PoolElement* pool, void* p);
  // Hands every recycled block back to TLSF; false when there were none.
  bool ReturnRecycled();
  void DropRecycled();

  // Doubly linked; the pool that served last stands first.
  PoolElement* m_FirstPool = nullptr;
  PoolElement* m_LastPool = nullptr;
  // Newest first.
  LargeAllocation* m_LargeAllocations = nullptr;
  // Guards the pools and the large-block list. Not recursive: nothing under it allocates from this heap
  // or reports, so that a console hook may allocate here while a report is printed.
  mutable AllocatorLock m_Lock;
  bool m_UseLocking;
  size_t m_PoolSize;
  // Blocks of the first pool freed by their owners and kept, still taken in the TLSF area, for the
  // next request of their exact block size: a list per size (block size / 16, singly linked through
  // the payloads), each at most kRecycleDepth long. They count as free in every statistic; they go
  // back to TLSF as soon as the first pool cannot serve a request, so that no other pool, new pool or
  // large block is ever taken for want of the space they hold, and they vanish with their pool when
  // its last live block is freed. Only even-grid pools recycle.
  PoolElement* m_RecyclePool = nullptr;
  uint32_t m_RecycledCount = 0;
  uint8_t m_RecycledDepth[kRecycleBins] = {};
  void* m_Recycled[kRecycleBins] = {};
};

extern template class DynamicHeapAllocator<LowLevelAllocator>;
