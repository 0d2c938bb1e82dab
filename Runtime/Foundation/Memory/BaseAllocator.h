#pragma once
// The interface every allocator of the memory manager implements, with the statistics it keeps.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Base/NonCopyable.h"

class BaseAllocator : public NonCopyable {
 public:
  explicit BaseAllocator(const char* name) : m_Name(name) {}
  virtual ~BaseAllocator() = default;

  virtual void* Allocate(size_t size, int alignment) = 0;
  // Null when the block cannot be resized; the old block then stays allocated and unchanged.
  virtual void* Reallocate(void* p, size_t size, int alignment) = 0;
  virtual void Deallocate(void* p) = 0;
  // Frees the block when this allocator owns it; false leaves it alone.
  virtual bool TryDeallocate(void* p);
  // Frees the blocks of the array that this allocator owns. The others move to the front of the array,
  // in their order, and their number is returned, for the caller to free through their owners.
  // Null entries are dropped. Allocators with a lock take it once per batch rather than once per block.
  virtual size_t TryDeallocateBatch(void** blocks, size_t count);
  virtual bool Contains(const void* p) const = 0;
  virtual size_t GetPtrSize(const void* p) const = 0;
  // Contains and GetPtrSize in one step, for a caller asking about a block that may be another
  // thread's: the size is read only while the block cannot be freed. False when p is not this
  // allocator's; a null size asks only whether it is.
  virtual bool GetPtrSizeIfContains(const void* p, size_t* size) const;

  virtual bool IsUsable() const { return true; }
  // Walks what the allocator owns and compares it with its statistics; false when anything disagrees.
  // Allocators that keep nothing they could walk answer true. Meant for quiet moments: an allocator
  // without a lock of its own may answer false while another thread is using it.
  virtual bool CheckIntegrity() { return true; }

  virtual size_t GetAllocatedMemorySize() const { return Read(m_AllocatedBytes); }
  virtual size_t GetReservedMemorySize() const { return Read(m_ReservedBytes); }
  virtual size_t GetPeakAllocatedMemorySize() const { return Read(m_PeakAllocatedBytes); }
  virtual size_t GetBookKeepingMemorySize() const { return Read(m_BookKeepingBytes); }
  virtual int GetNumberOfAllocations() const { return m_NumAllocations.load(std::memory_order_relaxed); }

  // Per-thread and per-frame upkeep, called by the memory manager.
  virtual void ThreadInitialize(BaseAllocator* /*allocator*/) {}
  virtual void ThreadCleanup() {}
  virtual void FrameMaintenance(bool /*cleanup*/) {}
  // True for allocators whose FrameMaintenance does anything: the memory manager calls only those.
  virtual bool HasFrameMaintenance() const { return false; }

  const char* GetName() const { return m_Name; }

 protected:
  // Statistics are written by one writer at a time (under the allocator's lock, or by the owning thread)
  // and read from anywhere; relaxed atomics make those unlocked reads well-defined at no cost on x86-64.
  using Stat = std::atomic<uint64_t>;
  static uint64_t Read(const Stat& s) { return s.load(std::memory_order_relaxed); }
  static void Add(Stat& s, uint64_t v) { s.store(s.load(std::memory_order_relaxed) + v, std::memory_order_relaxed); }
  static void Sub(Stat& s, uint64_t v) { s.store(s.load(std::memory_order_relaxed) - v, std::memory_order_relaxed); }
  void AddAllocated(uint64_t bytes) {
    // The new total from a register: an atomic read back is not merged with the store before it.
    const uint64_t total = Read(m_AllocatedBytes) + bytes;
    m_AllocatedBytes.store(total, std::memory_order_relaxed);
    if (total > Read(m_PeakAllocatedBytes)) m_PeakAllocatedBytes.store(total, std::memory_order_relaxed);
  }
  void AddAllocationCount(int n) {
    m_NumAllocations.store(m_NumAllocations.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
  }

  const char* m_Name;
  // The statistics start 64 bytes in, on a cache line other than the virtual table pointer's
  // whatever the object's alignment: every call reads that pointer, and the writes of a busy
  // allocator's totals must not evict it from the other threads' caches. (Padding rather than an
  // alignment: allocators are placed in blocks of 16-byte alignment.)
  char m_StatisticsPadding[64 - sizeof(void*) - sizeof(const char*)] = {};
  std::atomic<int32_t> m_NumAllocations{0};
  Stat m_AllocatedBytes{0};
  Stat m_ReservedBytes{0};
  Stat m_PeakAllocatedBytes{0};
  Stat m_BookKeepingBytes{0};
};
