#pragma once
// Template definitions of DynamicHeapAllocator. The engine compiles them once, for the system heap;
// tests include this file to run the allocator over a heap they control.
#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"

#include <cassert>
#include <cstring>

#include "Runtime/Foundation/Base/ReportSink.h"
#include "Runtime/Foundation/Memory/MemoryReport.h"
#include "Runtime/Foundation/Memory/SystemBlockHeader.h"
#include "Runtime/Foundation/Threads/Thread.h"

template <class LLAlloc>
DynamicHeapAllocator<LLAlloc>::DynamicHeapAllocator(size_t poolSize, bool useLocking, const char* name)
    : BaseAllocator(name), m_UseLocking(useLocking), m_PoolSize(poolSize) {
  // A pool record holds its size in 32 bits.
  assert(poolSize <= UINT32_MAX);
}

template <class LLAlloc>
DynamicHeapAllocator<LLAlloc>::~DynamicHeapAllocator() {
  AllocatorLock::AutoLock lock(m_Lock);
  DropRecycled();
  while (m_FirstPool != nullptr) ReleasePool(m_FirstPool);
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::RoundRequestSize(size_t size, size_t alignment, size_t* requestSize) {
  size_t rounded;
  if (__builtin_add_overflow(size, alignment - 1, &rounded)) return false;
  rounded &= ~(alignment - 1);
  if (rounded > 32) {
    const int f = 63 - __builtin_clzll(rounded);
    const size_t step = size_t(1) << (f - 5);
    if (__builtin_add_overflow(rounded, step - 1, &rounded)) return false;
    rounded &= ~(step - 1);
  }
  *requestSize = rounded;
  return true;
}

template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Allocate(size_t size, int alignment) {
  const size_t align = alignment > 0 ? size_t(alignment) : 1;
  assert((align & (align - 1)) == 0);
  // The memory manager never asks for 0 bytes; a direct caller still gets a distinct block.
  if (size == 0) size = 1;

  size_t requestSize;
  if (!RoundRequestSize(size, align, &requestSize)) {
    ReportThroughSink("Size overflow in allocator.", __FILE__, __LINE__, kLogModeSizeOverflow);
    return nullptr;
  }

  {
    ScopedLock lock(m_Lock, m_UseLocking);
    if (void* p = AllocateFromPools(size, align, requestSize)) {
      m_FirstPool->allocationCount += 1;
      AddAllocated(PoolBlockSize(m_FirstPool, p));
      AddAllocationCount(1);
      return p;
    }
  }
  // Outside the lock: the system may take its time, with probes, pauses and messages between them.
  return AllocateLarge(size, align);
}

// On success the pool that served stands first.
template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateFromPools(size_t size, size_t alignment, size_t requestSize) {
  if (size < m_PoolSize && m_FirstPool != nullptr) {
    if (void* p = PoolAllocate(m_FirstPool, alignment, requestSize)) return p;
    // Recycled blocks are free space TLSF cannot see: it gets them back before the search goes on, so
    // that what is tried next, and any new pool or large block, is as if they had never been kept.
    if (ReturnRecycled())
      if (void* p = PoolAllocate(m_FirstPool, alignment, requestSize)) return p;
  }
  // Requests above a quarter of a pool would waste pools: they have had their one try.
  if (size >= m_PoolSize / 4) return nullptr;

  // The first pool has just failed; the others are tried from the oldest.
  for (PoolElement* pool = m_LastPool; pool != nullptr && pool != m_FirstPool; pool = pool->prev) {
    if (void* p = PoolAllocate(pool, alignment, requestSize)) {
      Unlink(pool);
      PushFront(pool);
      return p;
    }
  }

  if (PoolElement* pool = CreatePool(size)) return PoolAllocate(pool, alignment, requestSize);
  return nullptr;
}

// TLSF keeps payloads on an 8-byte grid: a block's payload lies its size plus an 8-byte size word past
// the one before. Asked for 16-byte alignment it searches for size + alignment + 32 and cuts a gap off
// the front of every other block. But when the first payload is 16-byte aligned and every block size
// is 8 more than a multiple of 16, every payload stays 16-byte aligned through all splits and merges:
// so in such a pool each request is taken 8 bytes larger, at TLSF's own alignment, and those 8 bytes
// are left out of the size the heap reports.
constexpr size_t kEvenGridPad = 8;

template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::PoolAllocate(PoolElement* pool, size_t alignment, size_t requestSize) {
  if (!pool->evenGrid) return tlsf_memalign(pool->tlsf, alignment, requestSize);
  const size_t size = ((requestSize + 15) & ~size_t(15)) + kEvenGridPad;
  if (size < requestSize) return nullptr;
  // Every payload of the pool is 16-byte aligned, so a recycled block of this very size serves any
  // request up to that alignment.
  const size_t bin = size >> 4;
  if (pool == m_RecyclePool && alignment <= 16 && bin < kRecycleBins && m_Recycled[bin] != nullptr) {
    void* p = m_Recycled[bin];
    m_Recycled[bin] = *static_cast<void**>(p);
    m_RecycledDepth[bin] -= 1;
    m_RecycledCount -= 1;
    return p;
  }
  return tlsf_memalign(pool->tlsf, alignment <= 16 ? kTlsfAlignment : alignment, size);
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::Recycle(PoolElement* pool, void* p) {
  if (pool != m_FirstPool || !pool->evenGrid) return false;
  const size_t bin = tlsf_block_size(p) >> 4;
  if (bin >= kRecycleBins || m_RecycledDepth[bin] >= kRecycleDepth) return false;
  if (m_RecyclePool != pool) {
    ReturnRecycled();
    m_RecyclePool = pool;
  }
  *static_cast<void**>(p) = m_Recycled[bin];
  m_Recycled[bin] = p;
  m_RecycledDepth[bin] += 1;
  m_RecycledCount += 1;
  return true;
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::ReturnRecycled() {
  if (m_RecycledCount == 0) {
    m_RecyclePool = nullptr;
    return false;
  }
  for (size_t bin = 0; bin < kRecycleBins; ++bin) {
    for (void* p = m_Recycled[bin]; p != nullptr;) {
      void* next = *static_cast<void**>(p);
      tlsf_free(m_RecyclePool->tlsf, p);
      p = next;
    }
    m_Recycled[bin] = nullptr;
    m_RecycledDepth[bin] = 0;
  }
  m_RecycledCount = 0;
  m_RecyclePool = nullptr;
  return true;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::DropRecycled() {
  // Their pool is going away, and its memory with them.
  std::memset(m_Recycled, 0, sizeof(m_Recycled));
  std::memset(m_RecycledDepth, 0, sizeof(m_RecycledDepth));
  m_RecycledCount = 0;
  m_RecyclePool = nullptr;
}

template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::PoolReallocate(PoolElement* pool, void* p, size_t alignment, size_t size) {
  if (!pool->evenGrid) return tlsf_realloc(pool->tlsf, p, alignment, size);
  const size_t padded = ((size + 15) & ~size_t(15)) + kEvenGridPad;
  if (padded < size) return nullptr;
  return tlsf_realloc(pool->tlsf, p, alignment <= 16 ? kTlsfAlignment : alignment, padded);
}

template <class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::PoolBlockSize(const PoolElement* pool, const void* p) {
  return tlsf_block_size(const_cast<void*>(p)) - (pool->evenGrid ? kEvenGridPad : 0);
}

template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolElement* DynamicHeapAllocator<LLAlloc>::CreatePool(size_t size) {
  // Halving stops at twice the request, and at the smallest area TLSF can manage: below that no
  // pool can exist, so the request goes to the system as a large block.
  for (size_t n = m_PoolSize; n > 2 * size && n >= kTlsfMinAreaSize; n /= 2) {
    void* memory = LLAlloc::Malloc(n);
    if (memory == nullptr) continue;
    PoolElement* pool = static_cast<PoolElement*>(LLAlloc::Malloc(sizeof(PoolElement)));
    if (pool == nullptr) {
      LLAlloc::Free(memory, n);
      return nullptr;
    }
    pool->tlsf = tlsf_create(memory, n);
    assert(pool->tlsf != nullptr && "n lies between the smallest area and 4 GiB");
    pool->memory = memory;
    pool->size = uint32_t(n);
    pool->allocationCount = 0;
    // The first payload lies kTlsfFirstPayloadOffset into the area, the one block spans the rest.
    const size_t firstBlock = (n - kTlsfAreaOverhead) & ~(kTlsfAlignment - 1);
    pool->evenGrid = (reinterpret_cast<uintptr_t>(memory) + kTlsfFirstPayloadOffset) % 16 == 0 &&
                     firstBlock % 16 == kEvenGridPad;
    Add(m_ReservedBytes, n);
    PushFront(pool);
    return pool;
  }
  return nullptr;
}

template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateLarge(size_t size, size_t alignment) {
  size_t rawSize;
  if (__builtin_add_overflow(size, alignment - 1 + SystemBlockHeader::kHeaderSize, &rawSize)) {
    ReportThroughSink("Size overflow in allocator.", __FILE__, __LINE__, kLogModeSizeOverflow);
    return nullptr;
  }

  // Memory may come back as other threads free theirs: probe a few times with growing pauses.
  constexpr int kProbes = 5;
  void* raw = nullptr;
  for (int attempt = 1; raw == nullptr; ++attempt) {
    raw = LLAlloc::Malloc(rawSize);
    if (raw != nullptr) break;
    if (attempt == kProbes) {
      MemoryReport::Print("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n",
                    static_cast<unsigned long long>(size));
      return nullptr;
    }
    MemoryReport::Print("DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n",
                  attempt, static_cast<unsigned long long>(size));
    Thread::Sleep(attempt * 0.05);
  }

  LargeAllocation* record = static_cast<LargeAllocation*>(LLAlloc::Malloc(sizeof(LargeAllocation)));
  if (record == nullptr) {
    LLAlloc::Free(raw, rawSize);
    return nullptr;
  }
  record->allocation = raw;
  record->userPtr = SystemBlockHeader::Write(raw, size, alignment);
  record->rawSize = rawSize;
  record->size = size;
  ScopedLock lock(m_Lock, m_UseLocking);
  record->next = m_LargeAllocations;
  m_LargeAllocations = record;

  Add(m_ReservedBytes, size);
  AddAllocated(size);
  Add(m_BookKeepingBytes, rawSize - size);
  AddAllocationCount(1);
  return record->userPtr;
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::TryDeallocate(void* p) {
  if (p == nullptr) return true;
  ScopedLock lock(m_Lock, m_UseLocking);
  return TryDeallocateLocked(p);
}

template <class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::TryDeallocateBatch(void** blocks, size_t count) {
  ScopedLock lock(m_Lock, m_UseLocking);
  size_t others = 0;
  for (size_t i = 0; i < count; ++i)
    if (blocks[i] != nullptr && !TryDeallocateLocked(blocks[i])) blocks[others++] = blocks[i];
  return others;
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::TryDeallocateLocked(void* p) {

  if (PoolElement* pool = FindPool(p)) {
    Sub(m_AllocatedBytes, PoolBlockSize(pool, p));
    AddAllocationCount(-1);
    assert(pool->allocationCount > 0);
    pool->allocationCount -= 1;
    // The last live block releases the pool, recycled blocks and all.
    if (pool->allocationCount == 0) {
      if (pool == m_RecyclePool) DropRecycled();
      ReleasePool(pool);
    } else if (!Recycle(pool, p)) {
      tlsf_free(pool->tlsf, p);
    }
    return true;
  }

  for (LargeAllocation** link = &m_LargeAllocations; *link != nullptr; link = &(*link)->next) {
    LargeAllocation* record = *link;
    if (record->userPtr != p) continue;
    Sub(m_AllocatedBytes, record->size);
    Sub(m_BookKeepingBytes, record->rawSize - record->size);
    AddAllocationCount(-1);
    *link = record->next;
    Sub(m_ReservedBytes, record->size);
    LLAlloc::Free(record->allocation, record->rawSize);
    LLAlloc::Free(record, sizeof(LargeAllocation));
    return true;
  }
  return false;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Deallocate(void* p) {
  TryDeallocate(p);
}

template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Reallocate(void* p, size_t size, int alignment) {
  if (p == nullptr) return Allocate(size, alignment);
  if (size == 0) {
    Deallocate(p);
    return nullptr;
  }
  const size_t align = alignment > 0 ? size_t(alignment) : 1;
  size_t oldSize;
  {
    ScopedLock lock(m_Lock, m_UseLocking);
    PoolElement* pool = FindPool(p);
    oldSize = pool != nullptr ? PoolBlockSize(pool, p) : SystemBlockHeader::RequestedSize(p);
    size_t alignedSize;
    if (pool != nullptr && !__builtin_add_overflow(size, align - 1, &alignedSize)) {
      alignedSize &= ~(align - 1);
      void* resized = PoolReallocate(pool, p, align, alignedSize);
      // A move inside the pool may need the space recycled blocks hold.
      if (resized == nullptr && pool == m_RecyclePool && ReturnRecycled())
        resized = PoolReallocate(pool, p, align, alignedSize);
      if (resized != nullptr) {
        AddAllocated(PoolBlockSize(pool, resized));
        Sub(m_AllocatedBytes, oldSize);
        return resized;
      }
    }
  }

  // The pool cannot hold the new size (or the block is large): move it, keeping the old block when
  // no new one can be had.
  void* moved = Allocate(size, alignment);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, p, size < oldSize ? size : oldSize);
  Deallocate(p);
  return moved;
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::Contains(const void* p) const {
  ScopedLock lock(m_Lock, m_UseLocking || !Thread::CurrentThreadIsMainThread());
  return FindPool(p) != nullptr || FindLarge(p) != nullptr;
}

template <class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::GetPtrSize(const void* p) const {
  if (p == nullptr) return 0;
  ScopedLock lock(m_Lock, m_UseLocking || !Thread::CurrentThreadIsMainThread());
  if (const PoolElement* pool = FindPool(p)) return PoolBlockSize(pool, p);
  return SystemBlockHeader::RequestedSize(p);
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::CheckIntegrity() {
  AllocatorLock::AutoLock lock(m_Lock);
  bool intact = true;
  uint64_t allocated = 0;
  uint64_t reserved = 0;
  int64_t count = 0;
  for (PoolElement* pool = m_FirstPool; pool != nullptr; pool = pool->next) {
    size_t usedBlocks, usedBytes;
    if (tlsf_check_area(pool->tlsf, pool->size, &usedBlocks, &usedBytes) != 0) intact = false;
    // Recycled blocks are used to TLSF and free to everyone else.
    size_t recycled = 0;
    for (size_t bin = 0; bin < kRecycleBins && intact && pool == m_RecyclePool; ++bin) {
      size_t depth = 0;
      for (void* p = m_Recycled[bin]; p != nullptr && intact; p = *static_cast<void**>(p)) {
        const char* start = static_cast<const char*>(pool->memory);
        if (static_cast<const char*>(p) < start || static_cast<const char*>(p) >= start + pool->size ||
            (tlsf_block_size(p) >> 4) != bin || ++depth > kRecycleDepth) {
          intact = false;
          break;
        }
        usedBytes -= tlsf_block_size(p);
        ++recycled;
      }
      if (depth != m_RecycledDepth[bin]) intact = false;
    }
    if (!intact || (pool == m_RecyclePool && recycled != m_RecycledCount) || recycled > usedBlocks) {
      intact = false;
      continue;
    }
    usedBlocks -= recycled;
    if (usedBlocks != pool->allocationCount) intact = false;
    allocated += usedBytes - (pool->evenGrid ? usedBlocks * kEvenGridPad : 0);
    count += int64_t(usedBlocks);
    reserved += pool->size;
  }
  for (LargeAllocation* record = m_LargeAllocations; record != nullptr; record = record->next) {
    // The header in front of the block is all that its owner's writes can reach of ours.
    if (!SystemBlockHeader::Describes(record->userPtr, record->allocation, record->size)) intact = false;
    allocated += record->size;
    reserved += record->size;
    ++count;
  }
  // The statistics the overview prints must be what the pools and large blocks hold.
  return intact && allocated == Read(m_AllocatedBytes) && reserved == Read(m_ReservedBytes) &&
         count == m_NumAllocations.load(std::memory_order_relaxed);
}

template <class LLAlloc>
int DynamicHeapAllocator<LLAlloc>::GetPoolCount() const {
  AllocatorLock::AutoLock lock(m_Lock);
  int count = 0;
  for (PoolElement* pool = m_FirstPool; pool != nullptr; pool = pool->next) ++count;
  return count;
}

template <class LLAlloc>
int DynamicHeapAllocator<LLAlloc>::GetLargeBlockCount() const {
  AllocatorLock::AutoLock lock(m_Lock);
  int count = 0;
  for (LargeAllocation* record = m_LargeAllocations; record != nullptr; record = record->next) ++count;
  return count;
}

template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolElement* DynamicHeapAllocator<LLAlloc>::FindPool(const void* p) const {
  const char* c = static_cast<const char*>(p);
  for (PoolElement* pool = m_FirstPool; pool != nullptr; pool = pool->next) {
    const char* start = static_cast<const char*>(pool->memory);
    if (c >= start && c < start + pool->size) return pool;
  }
  return nullptr;
}

template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::LargeAllocation* DynamicHeapAllocator<LLAlloc>::FindLarge(
    const void* p) const {
  for (LargeAllocation* record = m_LargeAllocations; record != nullptr; record = record->next)
    if (record->userPtr == p) return record;
  return nullptr;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::PushFront(PoolElement* pool) {
  pool->prev = nullptr;
  pool->next = m_FirstPool;
  if (m_FirstPool != nullptr)
    m_FirstPool->prev = pool;
  else
    m_LastPool = pool;
  m_FirstPool = pool;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Unlink(PoolElement* pool) {
  if (pool->prev != nullptr)
    pool->prev->next = pool->next;
  else
    m_FirstPool = pool->next;
  if (pool->next != nullptr)
    pool->next->prev = pool->prev;
  else
    m_LastPool = pool->prev;
  pool->prev = pool->next = nullptr;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::ReleasePool(PoolElement* pool) {
  Unlink(pool);
  tlsf_destroy(pool->tlsf);
  LLAlloc::Free(pool->memory, pool->size);
  Sub(m_ReservedBytes, pool->size);
  LLAlloc::Free(pool, sizeof(PoolElement));
}
