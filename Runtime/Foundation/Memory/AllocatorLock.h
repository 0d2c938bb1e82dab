#pragma once
// The lock of the heap allocators: not recursive, and one compare-and-swap to take when it is free.
//
// Allocator sections are a few dozen instructions. A waiter first spins on a plain load, so that the
// waiters do not pull the lock's cache line from the holder with a locked instruction on every turn,
// and sleeps on the word only when the holder is slow (descheduled, or paging). Nothing in a locked
// section may allocate from the same allocator or report: the lock would be taken again.
#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Threads/SpinWaitHint.h"
#include "Runtime/Foundation/Base/NonCopyable.h"

class AllocatorLock : public NonCopyable {
 public:
  void Lock() {
    uint32_t expected = kFree;
    if (__builtin_expect(m_State.compare_exchange_strong(expected, kHeld, std::memory_order_acquire), 1)) return;
    LockContended();
  }
  void Unlock() {
    if (__builtin_expect(m_State.exchange(kFree, std::memory_order_release) == kHeldWithSleepers, 0))
      m_State.notify_one();
  }

  class AutoLock : public NonCopyable {
   public:
    explicit AutoLock(AllocatorLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
    ~AutoLock() { m_Lock.Unlock(); }

   private:
    AllocatorLock& m_Lock;
  };

 private:
  enum : uint32_t { kFree = 0, kHeld = 1, kHeldWithSleepers = 2 };

  void LockContended() {
    for (int spin = 0; spin < 256; ++spin) {
      SpinWaitHint();
      uint32_t expected = kFree;
      if (m_State.load(std::memory_order_relaxed) == kFree &&
          m_State.compare_exchange_weak(expected, kHeld, std::memory_order_acquire))
        return;
    }
    // Marked as slept on before sleeping, so that the holder's unlock wakes someone; whoever takes the
    // lock from here keeps the mark, since other sleepers may remain.
    while (m_State.exchange(kHeldWithSleepers, std::memory_order_acquire) != kFree)
      m_State.wait(kHeldWithSleepers, std::memory_order_relaxed);
  }

  std::atomic<uint32_t> m_State{kFree};
};
