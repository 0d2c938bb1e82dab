#pragma once
// Template definitions of DynamicHeapAllocator. The engine compiles them once, for the system heap;
// tests include this file to run the allocator over a heap they control.
#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"

#include <sched.h>

#include <cassert>
#include <cstring>

#include "Runtime/Foundation/Base/ReportSink.h"
#include "Runtime/Foundation/Memory/AllocatorBiasSlot.h"
#include "Runtime/Foundation/Memory/MemoryReport.h"
#include "Runtime/Foundation/Memory/SystemBlockHeader.h"
#include "Runtime/Foundation/Threads/ProcessBarrier.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"
#include "Runtime/Foundation/Threads/Thread.h"

template <class LLAlloc>
DynamicHeapAllocator<LLAlloc>::DynamicHeapAllocator(size_t poolSize, bool useLocking, const char* name)
    : BaseAllocator(name), m_UseLocking(useLocking), m_PoolSize(poolSize) {
  // A pool record holds its size in 32 bits.
  assert(poolSize <= UINT32_MAX);
}

template <class LLAlloc>
DynamicHeapAllocator<LLAlloc>::~DynamicHeapAllocator() {
  for (Arena& arena : m_Arenas) {
    AllocatorLock::AutoLock lock(arena.lock);
    DropRecycled(arena);
    while (arena.firstPool != nullptr) ReleasePool(arena, arena.firstPool);
  }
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
inline typename DynamicHeapAllocator<LLAlloc>::Arena& DynamicHeapAllocator<LLAlloc>::EnterOwnArena() {
  if (!m_UseLocking) return m_Arenas[0];
  uint32_t index = tArena;
  if (__builtin_expect(index >= uint32_t(kArenas), 0)) index = tArena = FirstArena();
  Arena& arena = m_Arenas[index];
  if (__builtin_expect(!arena.active.load(std::memory_order_acquire), 0)) Activate(arena);
  if (__builtin_expect(EnterBiased(arena), 1)) return arena;
  // A stop takes every arena's lock in turn: an arena's thread taking its own back at once, again and
  // again, can keep the stop waiting for each lock far longer than the stop lasts.
  if (__builtin_expect(m_Stopping.load(std::memory_order_relaxed), 0)) WaitForStop();
  LockArena(arena);
  TakeOver(arena, false);
  return arena;
}

template <class LLAlloc>
inline __attribute__((always_inline)) bool DynamicHeapAllocator<LLAlloc>::EnterBiased(Arena& arena) const {
  AllocatorBiasSlot* const self = tAllocatorBiasSlot;
  const uintptr_t mine = reinterpret_cast<uintptr_t>(self);
  if (__builtin_expect((arena.gate.load(std::memory_order_relaxed) & ~kCalls) != mine, 0)) return false;
  self->inside.store(&arena, std::memory_order_relaxed);
  // Only the compiler is held back here: a caller that waits for no answer makes every core order this
  // store before the load below with its barrier.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // Acquire: a caller that held the owner out wrote what it changed before it put the gate back.
  const uintptr_t gate = arena.gate.load(std::memory_order_acquire);
  if (__builtin_expect(gate == mine, 1)) return true;
  return AnswerCall(arena, gate);
}

template <class LLAlloc>
__attribute__((noinline)) bool DynamicHeapAllocator<LLAlloc>::AnswerCall(Arena& arena, uintptr_t gate) const {
  // A chunk stays, for the arena's next few blocks.
  return AllocatorGate::Answer(arena.gate, gate, tAllocatorBiasSlot, arena.headroom, m_HeadroomPool,
                               kHeadroom.chunk);
}

template <class LLAlloc>
template <class Answered>
bool DynamicHeapAllocator<LLAlloc>::AwaitAnswer(Answered answered) const {
  // Past the patience the owner is most likely idle or off its core, and the barrier (about 10 us) is
  // the quicker way.
  return AllocatorGate::AwaitAnswer(answered, [this] { AnswerOwnCalls(); });
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::DropBias(Arena& arena) {
  arena.gate.store(0, std::memory_order_relaxed);
  if (arena.runToBiasShift < kLastRunToBiasShift) arena.runToBiasShift += 1;
  arena.lastTaker = 0;
}

template <class LLAlloc>
__attribute__((noinline)) bool DynamicHeapAllocator<LLAlloc>::HoldOwnerOut(Arena& arena, uintptr_t gate,
                                                                           bool keepBias) const {
  // Calls are made and ended under the lock: none is open now.
  assert((gate & kCalls) == 0);
  arena.gate.store(gate | kHold, std::memory_order_relaxed);
  const bool late =
      !AwaitAnswer([&] { return arena.gate.load(std::memory_order_acquire) == (gate | kHeld); });
  if (late) {
    // The owner's mark of being inside is then seen here, or the owner sees the call.
    IssueProcessBarrier();
    WaitUntilOut(reinterpret_cast<const AllocatorBiasSlot*>(gate), &arena);
  }
  if (late || !keepBias) DropBias(arena);
  return late;
}

template <class LLAlloc>
__attribute__((noinline)) void DynamicHeapAllocator<LLAlloc>::GiveBias(Arena& arena) const {
  arena.takerRun = 0;
  // Only to the thread whose own arena it is: another taking it often would take the bias from that
  // thread on its next entry.
  AllocatorBiasSlot* const self = tAllocatorBiasSlot;
  if (arena.gate.load(std::memory_order_relaxed) != 0 || self == &gNoAllocatorBiasSlot ||
      tArena != uint32_t(ArenaIndex(arena)) || !CanRelyOnProcessBarrierAlone())
    return;
  arena.gate.store(reinterpret_cast<uintptr_t>(self), std::memory_order_release);
}

template <class LLAlloc>
__attribute__((noinline)) void DynamicHeapAllocator<LLAlloc>::Activate(Arena& arena) {
  // Not during a stop: one that began before would not hold the arena's lock.
  AllocatorLock::AutoLock lock(m_StopLock);
  arena.active.store(true, std::memory_order_release);
  m_ActiveArenas.store(m_ActiveArenas.load(std::memory_order_relaxed) | (1u << ArenaIndex(arena)),
                       std::memory_order_relaxed);
}

template <class LLAlloc>
__attribute__((noinline)) void DynamicHeapAllocator<LLAlloc>::LockContended(AllocatorLock& lock) const {
  // An arena's lock is held for a short section by its own thread, a thread freeing a block of its
  // pools there, or a stop, and waited for by few; the stop lock for a stop, by the threads that ran
  // out of room at the same time. A waiter looks often, so that it goes on as soon as a stop is over
  // (the backoff of a lock many threads fight over would keep it waiting far longer than the stop
  // lasts, and every arena waits for the last stop of a queue), and gives its core away once the
  // holder seems held up. The holder may be waiting for this thread's answer.
  constexpr int kSpinLooks = 1 << 12;
  for (int looks = 0;; ++looks) {
    if (lock.LooksFree() && lock.TryLock()) return;
    AnswerOwnCalls();
    if (looks < kSpinLooks)
      SpinWaitHint();
    else
      sched_yield();
  }
}

template <class LLAlloc>
__attribute__((noinline)) uint32_t DynamicHeapAllocator<LLAlloc>::FirstArena() {
  // The threads alive at once hold the lowest slot numbers: up to kArenas of them each have an arena
  // of their own. A thread without a slot (the pool used up, or the thread ending) goes by its address.
  if (const AllocatorBiasSlot* slot = AcquireAllocatorBiasSlot()) return slot->number & uint32_t(kArenas - 1);
  return uint32_t((uint64_t(reinterpret_cast<uintptr_t>(__builtin_thread_pointer())) * 0x9E3779B97F4A7C15ull) >>
                  (64 - __builtin_ctz(kArenas)));
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::EnterEveryArena() const {
  if (!m_UseLocking) return;
  // Only arenas a thread has used can hold anything, and none turns active until the stop is over.
  if (__builtin_expect(!m_StopLock.TryLock(), 0)) LockContended(m_StopLock);
  m_Stopping.store(true, std::memory_order_relaxed);
  // Each arena's owner is asked to stay out as soon as its lock is held, so that they answer together.
  const uintptr_t mine = reinterpret_cast<uintptr_t>(tAllocatorBiasSlot);
  uint32_t called = 0;
  for (uint32_t rest = m_ActiveArenas.load(std::memory_order_relaxed); rest != 0; rest &= rest - 1) {
    Arena& arena = m_Arenas[__builtin_ctz(rest)];
    LockArena(arena);
    const uintptr_t gate = arena.gate.load(std::memory_order_relaxed);
    if (gate == 0 || gate == mine) continue;
    arena.gate.store(gate | kHold, std::memory_order_relaxed);
    called |= rest & -rest;
  }
  if (called != 0) HoldCalledOwnersOut(called);
}

template <class LLAlloc>
__attribute__((noinline)) void DynamicHeapAllocator<LLAlloc>::HoldCalledOwnersOut(uint32_t called) const {
  const auto unanswered = [&] {
    for (uint32_t rest = called; rest != 0; rest &= rest - 1) {
      const uintptr_t gate = m_Arenas[__builtin_ctz(rest)].gate.load(std::memory_order_acquire);
      if ((gate & kCalls) != kHeld) return rest;
    }
    return 0u;
  };
  if (AwaitAnswer([&] { return unanswered() == 0; })) return;
  // The owners' marks of being inside are then seen here, or the owners see the calls.
  IssueProcessBarrier();
  for (uint32_t rest = unanswered(); rest != 0; rest &= rest - 1) {
    Arena& arena = m_Arenas[__builtin_ctz(rest)];
    const uintptr_t gate = arena.gate.load(std::memory_order_acquire);
    if ((gate & kCalls) == kHeld) continue;
    WaitUntilOut(reinterpret_cast<const AllocatorBiasSlot*>(gate & ~kCalls), &arena);
    DropBias(arena);
  }
}

template <class LLAlloc>
__attribute__((noinline)) bool DynamicHeapAllocator<LLAlloc>::WaitForStop() const {
  if (!m_Stopping.load(std::memory_order_relaxed)) return false;
  constexpr int kSpinLooks = 1 << 12;
  for (int looks = 0; m_Stopping.load(std::memory_order_relaxed); ++looks) {
    // The stop may be waiting for this thread's answer.
    AnswerOwnCalls();
    if (looks < kSpinLooks)
      SpinWaitHint();
    else
      sched_yield();
  }
  return true;
}

template <class LLAlloc>
__attribute__((noinline)) bool DynamicHeapAllocator<LLAlloc>::GatherHeadroom(const Arena& mine, size_t size) {
  if (!m_UseLocking) return false;
  // From the arena after the caller's on, so that the arenas gathering at once start apart.
  const uint32_t active = m_ActiveArenas.load(std::memory_order_relaxed) & ~(1u << ArenaIndex(mine));
  const int start = ArenaIndex(mine) + 1;
  const uint32_t rotated = start >= kArenas ? active : (active >> start) | (active << (kArenas - start));
  for (uint32_t rest = rotated & ((1u << kArenas) - 1); rest != 0; rest &= rest - 1) {
    Arena& other = m_Arenas[(start + __builtin_ctz(rest)) % kArenas];
    LockArena(other);
    // A biased arena's headroom is its owner's to give, while the owner goes on; the run of the
    // arena's own takes is left as it was.
    const uintptr_t gate = other.gate.load(std::memory_order_relaxed);
    if (gate != 0 && gate != reinterpret_cast<uintptr_t>(tAllocatorBiasSlot))
      AskForHeadroom(other, gate);
    else
      HeadroomBelowPeak::GiveBack(other.headroom, m_HeadroomPool, kHeadroom.chunk);
    other.lock.Unlock();
    if (m_HeadroomPool.load(std::memory_order_relaxed) >= int64_t(size)) return true;
  }
  return false;
}

template <class LLAlloc>
__attribute__((noinline)) void DynamicHeapAllocator<LLAlloc>::AskForHeadroom(Arena& other, uintptr_t gate) {
  assert((gate & kCalls) == 0);
  if (AllocatorGate::AskToGive(other.gate, gate, [this] { AnswerOwnCalls(); })) return;
  // No answer in time: the owner is held out instead, unless it answers just now.
  uintptr_t expected = gate | kGive;
  if (!other.gate.compare_exchange_strong(expected, gate | kHold, std::memory_order_acq_rel,
                                          std::memory_order_acquire))
    return;
  IssueProcessBarrier();
  WaitUntilOut(reinterpret_cast<const AllocatorBiasSlot*>(gate), &other);
  DropBias(other);
  // A chunk stays, for the arena's next few blocks.
  HeadroomBelowPeak::GiveBack(other.headroom, m_HeadroomPool, kHeadroom.chunk);
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::LeaveEveryArena() const {
  if (!m_UseLocking) return;
  for (uint32_t rest = m_ActiveArenas.load(std::memory_order_relaxed); rest != 0; rest &= rest - 1) {
    Arena& arena = m_Arenas[__builtin_ctz(rest)];
    // Release: the owner, back in, sees what the stop changed in its arena.
    if (const uintptr_t gate = arena.gate.load(std::memory_order_relaxed); (gate & kCalls) != 0)
      arena.gate.store(gate & ~kCalls, std::memory_order_release);
    arena.lock.Unlock();
  }
  m_Stopping.store(false, std::memory_order_relaxed);
  m_StopLock.Unlock();
}

template <class LLAlloc>
inline bool DynamicHeapAllocator<LLAlloc>::TakeHeadroom(Arena& arena, size_t size) {
  return HeadroomBelowPeak::Take(arena.headroom, size, m_HeadroomPool, m_PeakAllocatedBytes, m_AllocatedBytes,
                                 kHeadroom);
}

template <class LLAlloc>
inline void DynamicHeapAllocator<LLAlloc>::CountIn(Arena& arena, size_t size) {
  HeadroomBelowPeak::Add(arena.headroom, arena.heldBytes, size, m_AllocatedBytes, m_PeakAllocatedBytes);
}

template <class LLAlloc>
inline void DynamicHeapAllocator<LLAlloc>::CountOut(Arena& arena, size_t size) {
  HeadroomBelowPeak::Sub(arena.headroom, arena.heldBytes, size, m_AllocatedBytes, m_HeadroomPool, kHeadroom);
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::CountInStopped(Arena& arena, size_t size) {
  // Every count stands still: the block's own size decides whether it raises the peak.
  if (!TakeHeadroom(arena, size))
    HeadroomBelowPeak::GrantStopped(m_Arenas, arena.headroom, size, m_HeadroomPool, m_AllocatedBytes,
                                    m_PeakAllocatedBytes, kHeadroom);
  CountIn(arena, size);
}

template <class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::CountBound(size_t tlsfSize) {
  // TLSF rounds a request to 8 bytes and its minimum block and leaves a tail too small to split off on
  // the block; an even-grid pool asks for the request rounded to 16 plus 8 and counts 8 less.
  return ((tlsfSize + 15) & ~size_t(15)) + kTlsfBlockSizeMin + kTlsfMaxUnsplitTail;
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

  if (size < m_PoolSize) {
    Arena* own;
    void* p;
    PoolElement* pool;
    for (bool retried = false;; retried = true) {
      Arena& arena = EnterOwnArena();
      own = &arena;
      p = AllocateFromPools(arena, size, align, requestSize);
      if (p == nullptr) {
        LeaveArena(arena);
        return AllocateLarge(size, align);
      }
      pool = arena.firstPool;
      const size_t blockSize = PoolBlockSize(pool, p);
      if (__builtin_expect(HeadroomBelowPeak::AddWithin(arena.headroom, arena.heldBytes, blockSize), 1) ||
          (TakeHeadroom(arena, blockSize) && (CountIn(arena, blockSize), true))) {
        pool->allocationCount += 1;
        arena.liveBlocks.store(arena.liveBlocks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        LeaveArena(arena);
        return p;
      }
      // No room below the peak: the block, which nobody else knows yet, goes back, and the allocation
      // is tried once more when room may be found without a stop; else it is made again with every
      // arena stopped, where its exact size decides whether it raises the peak. (A pool made for it
      // stays, empty and first, for the next try.)
      tlsf_free(pool->tlsf, p);
      const bool sharedTotal = arena.headroom == HeadroomBelowPeak::kSharedTotal;
      LeaveArena(arena);
      if (retried) break;
      // Threads near the peak run out of room together: a stop under way is most likely another's for
      // the same want, and it leaves the room below the peak in the pool. Queued behind it, each would
      // stop every arena in turn for room that is there by then. Without one, the room is most often
      // held by arenas that do not need it now: they give it back one at a time, each held for a
      // moment, where a stop would hold every arena at once.
      if (!WaitForStop() && (sharedTotal || !GatherHeadroom(arena, blockSize))) break;
    }
    Arena& arena = *own;
    EnterEveryArena();
    p = AllocateFromPools(arena, size, align, requestSize);
    if (p != nullptr) {
      pool = arena.firstPool;
      pool->allocationCount += 1;
      arena.liveBlocks.store(arena.liveBlocks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      CountInStopped(arena, PoolBlockSize(pool, p));
      LeaveEveryArena();
      return p;
    }
    LeaveEveryArena();
  }
  // Outside the locks: the system may take its time, with probes, pauses and messages between them.
  return AllocateLarge(size, align);
}

// On success the pool that served stands first.
template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateFromPools(Arena& arena, size_t size, size_t alignment,
                                                       size_t requestSize) {
  if (size < m_PoolSize && arena.firstPool != nullptr) {
    if (void* p = PoolAllocate(arena, arena.firstPool, alignment, requestSize)) return p;
    // Recycled blocks are free space TLSF cannot see: it gets them back before the search goes on, so
    // that what is tried next, and any new pool or large block, is as if they had never been kept.
    if (ReturnRecycled(arena))
      if (void* p = PoolAllocate(arena, arena.firstPool, alignment, requestSize)) return p;
  }
  // Requests above a quarter of a pool would waste pools: they have had their one try.
  if (size >= m_PoolSize / 4) return nullptr;

  // The first pool has just failed; the others are tried from the oldest.
  for (PoolElement* pool = arena.lastPool; pool != nullptr && pool != arena.firstPool; pool = pool->prev) {
    if (void* p = PoolAllocate(arena, pool, alignment, requestSize)) {
      Unlink(arena, pool);
      PushFront(arena, pool);
      return p;
    }
  }

  if (PoolElement* pool = CreatePool(arena, size)) return PoolAllocate(arena, pool, alignment, requestSize);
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
void* DynamicHeapAllocator<LLAlloc>::PoolAllocate(Arena& arena, PoolElement* pool, size_t alignment,
                                                  size_t requestSize) {
  if (!pool->evenGrid) return tlsf_memalign(pool->tlsf, alignment, requestSize);
  const size_t size = ((requestSize + 15) & ~size_t(15)) + kEvenGridPad;
  if (size < requestSize) return nullptr;
  // Every payload of the pool is 16-byte aligned, so a recycled block of this very size serves any
  // request up to that alignment.
  const size_t bin = size >> 4;
  if (pool == arena.recyclePool && alignment <= 16 && bin < kRecycleBins && arena.recycled[bin] != nullptr) {
    void* p = arena.recycled[bin];
    arena.recycled[bin] = *static_cast<void**>(p);
    arena.recycledDepth[bin] -= 1;
    arena.recycledCount -= 1;
    return p;
  }
  return tlsf_memalign(pool->tlsf, alignment <= 16 ? kTlsfAlignment : alignment, size);
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::Recycle(Arena& arena, PoolElement* pool, void* p, size_t tlsfSize) {
  if (pool != arena.firstPool || !pool->evenGrid) return false;
  const size_t bin = tlsfSize >> 4;
  if (bin >= kRecycleBins || arena.recycledDepth[bin] >= kRecycleDepth) return false;
  if (arena.recyclePool != pool) {
    ReturnRecycled(arena);
    arena.recyclePool = pool;
  }
  *static_cast<void**>(p) = arena.recycled[bin];
  arena.recycled[bin] = p;
  arena.recycledDepth[bin] += 1;
  arena.recycledCount += 1;
  return true;
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::ReturnRecycled(Arena& arena) {
  if (arena.recycledCount == 0) {
    arena.recyclePool = nullptr;
    return false;
  }
  for (size_t bin = 0; bin < kRecycleBins; ++bin) {
    for (void* p = arena.recycled[bin]; p != nullptr;) {
      void* next = *static_cast<void**>(p);
      tlsf_free(arena.recyclePool->tlsf, p);
      p = next;
    }
    arena.recycled[bin] = nullptr;
    arena.recycledDepth[bin] = 0;
  }
  arena.recycledCount = 0;
  arena.recyclePool = nullptr;
  return true;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::DropRecycled(Arena& arena) {
  // Their pool is going away, and its memory with them.
  std::memset(arena.recycled, 0, sizeof(arena.recycled));
  std::memset(arena.recycledDepth, 0, sizeof(arena.recycledDepth));
  arena.recycledCount = 0;
  arena.recyclePool = nullptr;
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
typename DynamicHeapAllocator<LLAlloc>::PoolElement* DynamicHeapAllocator<LLAlloc>::CreatePool(Arena& arena,
                                                                                               size_t size) {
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
    pool->arena = uint8_t(ArenaIndex(arena));
    m_ReservedBytes.fetch_add(n, std::memory_order_relaxed);
    PushFront(arena, pool);
    Publish(pool);
    return pool;
  }
  return nullptr;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Publish(PoolElement* pool) {
  ScopedLock lock(m_Lock, m_UseLocking);
  const uint32_t used = m_PoolSlotsUsed.load(std::memory_order_relaxed);
  uint32_t slot = 0;
  while (slot < used && m_PoolSlots[slot].pool.load(std::memory_order_relaxed) != nullptr) ++slot;
  if (slot == kPoolSlots) {
    pool->slot = kPoolSlots;
    m_UnslottedPools.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  pool->slot = slot;
  PoolSlot& s = m_PoolSlots[slot];
  const uint32_t version = s.version.load(std::memory_order_relaxed);
  // Released, each field carries the odd version with it: a reader that sees a field's new value sees
  // the version moved when it looks again. (Plain stores and loads on x86-64, as are the reader's.)
  s.version.store(version + 1, std::memory_order_relaxed);
  s.arena.store(pool->arena, std::memory_order_release);
  s.begin.store(reinterpret_cast<uintptr_t>(pool->memory), std::memory_order_release);
  s.end.store(reinterpret_cast<uintptr_t>(pool->memory) + pool->size, std::memory_order_release);
  s.pool.store(pool, std::memory_order_release);
  s.version.store(version + 2, std::memory_order_release);
  if (slot == used) m_PoolSlotsUsed.store(used + 1, std::memory_order_release);
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Unpublish(PoolElement* pool) {
  ScopedLock lock(m_Lock, m_UseLocking);
  if (pool->slot == kPoolSlots) {
    m_UnslottedPools.fetch_sub(1, std::memory_order_relaxed);
    return;
  }
  PoolSlot& s = m_PoolSlots[pool->slot];
  const uint32_t version = s.version.load(std::memory_order_relaxed);
  s.version.store(version + 1, std::memory_order_relaxed);
  s.begin.store(0, std::memory_order_release);
  s.end.store(0, std::memory_order_release);
  s.pool.store(nullptr, std::memory_order_release);
  s.version.store(version + 2, std::memory_order_release);
}

template <class LLAlloc>
inline bool DynamicHeapAllocator<LLAlloc>::ReadSlot(const PoolSlot& s, uintptr_t address, Found* found) {
  for (;;) {
    // Acquired, the fields keep the second look at the version after them.
    const uint32_t version = s.version.load(std::memory_order_acquire);
    const uintptr_t begin = s.begin.load(std::memory_order_acquire);
    const uintptr_t end = s.end.load(std::memory_order_acquire);
    PoolElement* pool = s.pool.load(std::memory_order_acquire);
    const uint32_t arena = s.arena.load(std::memory_order_acquire);
    if (__builtin_expect((version & 1) == 0 && s.version.load(std::memory_order_relaxed) == version, 1)) {
      // An empty slot's range is empty.
      if (address - begin >= end - begin) return false;
      *found = {pool, int(arena)};
      return true;
    }
    SpinWaitHint();
  }
}

template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::Found DynamicHeapAllocator<LLAlloc>::LookUpPool(const void* p) const {
  const uintptr_t address = reinterpret_cast<uintptr_t>(p);
  const uint32_t used = m_PoolSlotsUsed.load(std::memory_order_acquire);
  Found found{nullptr, 0};
  // Threads mostly free blocks of the pool they freed into last.
  const uint32_t hint = tSlot;
  if (hint < used && ReadSlot(m_PoolSlots[hint], address, &found)) return found;
  for (uint32_t slot = 0; slot < used; ++slot)
    if (ReadSlot(m_PoolSlots[slot], address, &found)) {
      tSlot = slot;
      return found;
    }
  return {nullptr, 0};
}

template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolElement* DynamicHeapAllocator<LLAlloc>::FindPoolInList(
    const Arena& arena, const void* p) {
  const char* c = static_cast<const char*>(p);
  for (PoolElement* pool = arena.firstPool; pool != nullptr; pool = pool->next) {
    const char* start = static_cast<const char*>(pool->memory);
    if (c >= start && c < start + pool->size) return pool;
  }
  return nullptr;
}

template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::Found DynamicHeapAllocator<LLAlloc>::EnterPoolOf(const void* p) const {
  for (;;) {
    const Found found = LookUpPool(p);
    if (found.pool == nullptr) break;
    Arena& arena = m_Arenas[found.arena];
    EnterArena(arena);
    // The arena's slots change only under its lock: found again now, the pool stays while it is held.
    const Found held = LookUpPool(p);
    if (held.pool == found.pool && held.arena == found.arena) return found;
    LeaveArena(arena);
  }
  if (m_UnslottedPools.load(std::memory_order_acquire) != 0) {
    for (Arena& arena : m_Arenas) {
      EnterArena(arena);
      if (PoolElement* pool = FindPoolInList(arena, p); pool != nullptr && pool->slot == kPoolSlots)
        return {pool, ArenaIndex(arena)};
      LeaveArena(arena);
    }
  }
  return {nullptr, 0};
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

  Arena& arena = EnterOwnArena();
  const bool stopped = !TakeHeadroom(arena, size);
  if (stopped) {
    LeaveArena(arena);
    EnterEveryArena();
  }
  {
    ScopedLock lock(m_Lock, m_UseLocking);
    record->next = m_LargeAllocations;
    m_LargeAllocations = record;
    m_ReservedBytes.fetch_add(size, std::memory_order_relaxed);
    if (stopped)
      CountInStopped(arena, size);
    else
      CountIn(arena, size);
    Add(m_BookKeepingBytes, rawSize - size);
    AddAllocationCount(1);
  }
  if (stopped)
    LeaveEveryArena();
  else
    LeaveArena(arena);
  return record->userPtr;
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::TryDeallocate(void* p) {
  if (p == nullptr) return true;
  // Most blocks are freed by the thread that made them, soon after: in its arena's first pool, which
  // stays while the arena's lock is held.
  {
    Arena& own = EnterOwnArena();
    PoolElement* first = own.firstPool;
    if (__builtin_expect(first != nullptr && reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(first->memory) <
                                                 first->size,
                         1)) {
      FreePoolBlock(own, first, p);
      LeaveArena(own);
      return true;
    }
    LeaveArena(own);
  }
  const Found found = EnterPoolOf(p);
  if (found.pool != nullptr) {
    Arena& arena = m_Arenas[found.arena];
    FreePoolBlock(arena, found.pool, p);
    LeaveArena(arena);
    return true;
  }
  return TryDeallocateLarge(p);
}

template <class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::TryDeallocateBatch(void** blocks, size_t count) {
  // A run of blocks of one arena is freed under one hold of its lock.
  Arena* held = nullptr;
  size_t others = 0;
  for (size_t i = 0; i < count; ++i) {
    void* p = blocks[i];
    if (p == nullptr) continue;
    Found found = LookUpPool(p);
    if (found.pool != nullptr && (held == nullptr || found.arena != ArenaIndex(*held))) {
      if (held != nullptr) LeaveArena(*held);
      held = &m_Arenas[found.arena];
      EnterArena(*held);
      found = LookUpPool(p);
    }
    if (found.pool != nullptr && held != nullptr && found.arena == ArenaIndex(*held)) {
      FreePoolBlock(*held, found.pool, p);
      continue;
    }
    // A large block, a pool without a slot, a pool that moved meanwhile or not this heap's.
    if (held != nullptr) {
      LeaveArena(*held);
      held = nullptr;
    }
    if (!TryDeallocate(p)) blocks[others++] = p;
  }
  if (held != nullptr) LeaveArena(*held);
  return others;
}

template <class LLAlloc>
inline __attribute__((always_inline)) void DynamicHeapAllocator<LLAlloc>::FreePoolBlock(Arena& arena,
                                                                                      PoolElement* pool, void* p) {
  const size_t tlsfSize = tlsf_block_size(p);
  CountOut(arena, tlsfSize - (pool->evenGrid ? kEvenGridPad : 0));
  arena.liveBlocks.store(arena.liveBlocks.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
  assert(pool->allocationCount > 0);
  pool->allocationCount -= 1;
  // The last live block releases the pool, recycled blocks and all.
  if (pool->allocationCount == 0) {
    if (pool == arena.recyclePool) DropRecycled(arena);
    ReleasePool(arena, pool);
  } else if (!Recycle(arena, pool, p, tlsfSize)) {
    tlsf_free(pool->tlsf, p);
  }
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::TryDeallocateLarge(void* p) {
  LargeAllocation* found = nullptr;
  {
    Arena& arena = EnterOwnArena();
    if (m_UseLocking) m_Lock.Lock();
    for (LargeAllocation** link = &m_LargeAllocations; *link != nullptr; link = &(*link)->next) {
      LargeAllocation* record = *link;
      if (record->userPtr != p) continue;
      CountOut(arena, record->size);
      Sub(m_BookKeepingBytes, record->rawSize - record->size);
      AddAllocationCount(-1);
      *link = record->next;
      m_ReservedBytes.fetch_sub(record->size, std::memory_order_relaxed);
      found = record;
      break;
    }
    if (m_UseLocking) m_Lock.Unlock();
    LeaveArena(arena);
  }
  if (found == nullptr) return false;
  LLAlloc::Free(found->allocation, found->rawSize);
  LLAlloc::Free(found, sizeof(LargeAllocation));
  return true;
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
  const Found found = EnterPoolOf(p);
  if (found.pool == nullptr) {
    oldSize = SystemBlockHeader::RequestedSize(p);
  } else {
    Arena& arena = m_Arenas[found.arena];
    PoolElement* pool = found.pool;
    oldSize = PoolBlockSize(pool, p);
    size_t alignedSize;
    bool stopped = false;
    if (!__builtin_add_overflow(size, align - 1, &alignedSize) && (alignedSize &= ~(align - 1)) < m_PoolSize) {
      // The new size is counted before the old one goes, so the room must hold the larger block the
      // resize can leave: the new one, or the old one kept whole when the rest cannot be split off.
      const size_t bound = CountBound(alignedSize) > oldSize ? CountBound(alignedSize) : oldSize;
      if (!TakeHeadroom(arena, bound)) {
        // The block lives, so its pool stays while no lock is held.
        LeaveArena(arena);
        EnterEveryArena();
        stopped = true;
      }
      void* resized = PoolReallocate(pool, p, align, alignedSize);
      // A move inside the pool may need the space recycled blocks hold.
      if (resized == nullptr && pool == arena.recyclePool && ReturnRecycled(arena))
        resized = PoolReallocate(pool, p, align, alignedSize);
      if (resized != nullptr) {
        const size_t newSize = PoolBlockSize(pool, resized);
        // The room taken covers the bound (counting in the shared total, any size): asked again for
        // the smaller block, the shared total's test could answer otherwise.
        if (!stopped && __builtin_expect(newSize > bound, 0) && !TakeHeadroom(arena, newSize)) {
          // Only should the bound fall short: the resized block lives, so its pool stays.
          LeaveArena(arena);
          EnterEveryArena();
          stopped = true;
        }
        if (stopped)
          CountInStopped(arena, newSize);
        else
          CountIn(arena, newSize);
        CountOut(arena, oldSize);
        if (stopped)
          LeaveEveryArena();
        else
          LeaveArena(arena);
        return resized;
      }
    }
    if (stopped)
      LeaveEveryArena();
    else
      LeaveArena(arena);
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
  if (p == nullptr) return false;
  if (LookUpPool(p).pool != nullptr) return true;
  const Found found = EnterPoolOf(p);
  if (found.pool != nullptr) {
    LeaveArena(m_Arenas[found.arena]);
    return true;
  }
  ScopedLock lock(m_Lock, m_UseLocking);
  return FindLarge(p) != nullptr;
}

template <class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::GetPtrSize(const void* p) const {
  if (p == nullptr) return 0;
  const Found found = EnterPoolOf(p);
  if (found.pool == nullptr) return SystemBlockHeader::RequestedSize(p);
  const size_t size = PoolBlockSize(found.pool, p);
  LeaveArena(m_Arenas[found.arena]);
  return size;
}

template <class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::GetAllocatedMemorySize() const {
  // The arenas' parts change only under their locks: with all of them held the sum is one moment's.
  EnterEveryArena();
  const uint64_t total = HeadroomBelowPeak::Sum(m_Arenas, m_AllocatedBytes);
  LeaveEveryArena();
  return size_t(total);
}

template <class LLAlloc>
int DynamicHeapAllocator<LLAlloc>::GetNumberOfAllocations() const {
  int64_t live = m_NumAllocations.load(std::memory_order_relaxed);
  for (const Arena& arena : m_Arenas) live += arena.liveBlocks.load(std::memory_order_relaxed);
  return int(live);
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::CheckIntegrity() {
  EnterEveryArena();
  m_Lock.Lock();
  bool intact = true;
  uint64_t allocated = 0;
  uint64_t reserved = 0;
  int64_t count = 0;
  uint32_t slotted = 0, unslotted = 0;
  for (Arena& arena : m_Arenas) {
    int64_t arenaCount = 0;
    bool recyclePoolListed = arena.recyclePool == nullptr;
    for (PoolElement* pool = arena.firstPool; pool != nullptr; pool = pool->next) {
      if (pool->arena != ArenaIndex(arena)) intact = false;
      // Every pool is found where frees look for it.
      if (pool->slot == kPoolSlots) {
        ++unslotted;
      } else {
        const PoolSlot& s = m_PoolSlots[pool->slot];
        ++slotted;
        if (pool->slot >= m_PoolSlotsUsed.load(std::memory_order_relaxed) ||
            s.pool.load(std::memory_order_relaxed) != pool ||
            s.arena.load(std::memory_order_relaxed) != uint32_t(pool->arena) ||
            s.begin.load(std::memory_order_relaxed) != reinterpret_cast<uintptr_t>(pool->memory) ||
            s.end.load(std::memory_order_relaxed) != reinterpret_cast<uintptr_t>(pool->memory) + pool->size)
          intact = false;
      }
      if (pool == arena.recyclePool) recyclePoolListed = true;
      size_t usedBlocks, usedBytes;
      if (tlsf_check_area(pool->tlsf, pool->size, &usedBlocks, &usedBytes) != 0) intact = false;
      // Recycled blocks are used to TLSF and free to everyone else.
      size_t recycled = 0;
      for (size_t bin = 0; bin < kRecycleBins && intact && pool == arena.recyclePool; ++bin) {
        size_t depth = 0;
        for (void* p = arena.recycled[bin]; p != nullptr && intact; p = *static_cast<void**>(p)) {
          const char* start = static_cast<const char*>(pool->memory);
          if (static_cast<const char*>(p) < start || static_cast<const char*>(p) >= start + pool->size ||
              (tlsf_block_size(p) >> 4) != bin || ++depth > kRecycleDepth) {
            intact = false;
            break;
          }
          usedBytes -= tlsf_block_size(p);
          ++recycled;
        }
        if (depth != arena.recycledDepth[bin]) intact = false;
      }
      if (!intact || (pool == arena.recyclePool && recycled != arena.recycledCount) || recycled > usedBlocks) {
        intact = false;
        continue;
      }
      usedBlocks -= recycled;
      if (usedBlocks != pool->allocationCount) intact = false;
      allocated += usedBytes - (pool->evenGrid ? usedBlocks * kEvenGridPad : 0);
      arenaCount += int64_t(usedBlocks);
      reserved += pool->size;
    }
    if (!recyclePoolListed || arenaCount != arena.liveBlocks.load(std::memory_order_relaxed)) intact = false;
    count += arenaCount;
  }
  uint32_t filled = 0;
  for (uint32_t slot = 0; slot < m_PoolSlotsUsed.load(std::memory_order_relaxed); ++slot)
    if (m_PoolSlots[slot].pool.load(std::memory_order_relaxed) != nullptr) ++filled;
  if (filled != slotted || unslotted != m_UnslottedPools.load(std::memory_order_relaxed)) intact = false;
  int64_t largeCount = 0;
  for (LargeAllocation* record = m_LargeAllocations; record != nullptr; record = record->next) {
    // The header in front of the block is all that its owner's writes can reach of ours.
    if (!SystemBlockHeader::Describes(record->userPtr, record->allocation, record->size)) intact = false;
    allocated += record->size;
    reserved += record->size;
    ++largeCount;
  }
  // The statistics the overview prints must be what the pools and large blocks hold, and the headroom
  // below the peak exactly the room the total leaves.
  intact = intact && allocated == HeadroomBelowPeak::Sum(m_Arenas, m_AllocatedBytes) &&
           reserved == Read(m_ReservedBytes) && largeCount == m_NumAllocations.load(std::memory_order_relaxed) &&
           count + largeCount == GetNumberOfAllocations() &&
           HeadroomBelowPeak::Balanced(m_Arenas, m_HeadroomPool, m_AllocatedBytes, m_PeakAllocatedBytes, true);
  m_Lock.Unlock();
  LeaveEveryArena();
  return intact;
}

template <class LLAlloc>
int DynamicHeapAllocator<LLAlloc>::GetPoolCount() const {
  int count = 0;
  for (const Arena& arena : m_Arenas) {
    EnterArena(const_cast<Arena&>(arena));
    for (PoolElement* pool = arena.firstPool; pool != nullptr; pool = pool->next) ++count;
    LeaveArena(const_cast<Arena&>(arena));
  }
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
typename DynamicHeapAllocator<LLAlloc>::LargeAllocation* DynamicHeapAllocator<LLAlloc>::FindLarge(
    const void* p) const {
  for (LargeAllocation* record = m_LargeAllocations; record != nullptr; record = record->next)
    if (record->userPtr == p) return record;
  return nullptr;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::PushFront(Arena& arena, PoolElement* pool) {
  pool->prev = nullptr;
  pool->next = arena.firstPool;
  if (arena.firstPool != nullptr)
    arena.firstPool->prev = pool;
  else
    arena.lastPool = pool;
  arena.firstPool = pool;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Unlink(Arena& arena, PoolElement* pool) {
  if (pool->prev != nullptr)
    pool->prev->next = pool->next;
  else
    arena.firstPool = pool->next;
  if (pool->next != nullptr)
    pool->next->prev = pool->prev;
  else
    arena.lastPool = pool->prev;
  pool->prev = pool->next = nullptr;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::ReleasePool(Arena& arena, PoolElement* pool) {
  Unlink(arena, pool);
  // Out of the slots before its memory goes, so that no look-up finds the range afterwards.
  Unpublish(pool);
  tlsf_destroy(pool->tlsf);
  LLAlloc::Free(pool->memory, pool->size);
  m_ReservedBytes.fetch_sub(pool->size, std::memory_order_relaxed);
  LLAlloc::Free(pool, sizeof(PoolElement));
}
