#pragma once
// A small record of each thread's own, from a fixed pool, for the heap allocators: a thread shows
// through it that it is inside an allocator lock biased to it (see OrvexDefaultAllocator::m_Bias), and
// its number tells threads apart that use an allocator at once (DynamicHeapAllocator's arenas). The
// thread's own, so that no other thread ever writes it, however long the thread is held up between its
// steps. Slots come from a fixed pool, one per thread that asked for one, and go back to it when the
// thread ends, so the threads alive at once hold the lowest numbers.
#include <sched.h>

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Threads/SpinWaitHint.h"

struct alignas(64) AllocatorBiasSlot {
  // The allocator whose biased lock the thread is in, or null.
  std::atomic<const void*> inside{nullptr};
  AllocatorBiasSlot* nextFree = nullptr;
  // The slot's place in the pool: set before the slot is first handed out, kept after.
  uint32_t number = 0;
};
// What a thread without a slot points to: no bias is ever given to it.
extern AllocatorBiasSlot gNoAllocatorBiasSlot;
extern constinit thread_local AllocatorBiasSlot* tAllocatorBiasSlot;
// The calling thread's slot, taken from the pool on its first call; null when the pool is used up or
// the thread is ending.
AllocatorBiasSlot* AcquireAllocatorBiasSlot();
// Returns once the slot's thread is out of what it marked itself inside (a biased lock, a shard or an
// arena), which a bias taken away or a stop waits for after its barrier: backing off, then giving the
// core away, which lets a thread held up inside run.
inline void WaitUntilOut(const AllocatorBiasSlot* slot, const void* inside) {
  for (int pause = 1; slot->inside.load(std::memory_order_acquire) == inside;) {
    if (pause < 4096) {
      for (int i = 0; i < pause; ++i) SpinWaitHint();
      pause *= 2;
    } else {
      sched_yield();
    }
  }
}
// Counts one take of a lock (a shard's, an arena's) by the calling thread: true when the thread has
// taken it the run of times in a row that earns it the lock's bias (1 << runToBiasShift).
inline __attribute__((always_inline)) bool CountTakeTowardsBias(uintptr_t& lastTaker, uint32_t& takerRun,
                                                                 uint8_t runToBiasShift) {
  const uintptr_t self = reinterpret_cast<uintptr_t>(__builtin_thread_pointer());
  if (lastTaker != self) {
    lastTaker = self;
    takerRun = 0;
    return false;
  }
  return __builtin_expect(++takerRun >= (uint32_t{1} << runToBiasShift), 0);
}
