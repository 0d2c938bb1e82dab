#pragma once
// The lock of the heap allocators: not recursive, one compare-and-swap to take when it is free and a
// plain release store to give back.
//
// Allocator sections are a few dozen instructions, and an allocation and its free take the lock twice:
// a locked instruction on the way out as well would double the cost of every uncontended pair. So the
// holder never learns whether anyone waits, and nobody sleeps on the word: a waiter spins on a plain
// load (not pulling the line from the holder with locked instructions), then yields its core, which
// lets a descheduled holder run, and only when the holder stays away for long (paging) naps briefly
// between looks. Nothing in a locked section may allocate from the same allocator or report: the lock
// would be taken again.
#include <sched.h>
#include <time.h>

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
  void Unlock() { m_State.store(kFree, std::memory_order_release); }

  class AutoLock : public NonCopyable {
   public:
    explicit AutoLock(AllocatorLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
    ~AutoLock() { m_Lock.Unlock(); }

   private:
    AllocatorLock& m_Lock;
  };

 private:
  enum : uint32_t { kFree = 0, kHeld = 1 };
  static constexpr int kSpins = 256;
  static constexpr int kYields = 64;

  __attribute__((noinline)) void LockContended() {
    for (int round = 0;; ++round) {
      uint32_t expected = kFree;
      if (m_State.load(std::memory_order_relaxed) == kFree &&
          m_State.compare_exchange_weak(expected, kHeld, std::memory_order_acquire))
        return;
      if (round < kSpins) {
        SpinWaitHint();
      } else if (round < kSpins + kYields) {
        sched_yield();
      } else {
        timespec nap = {0, 50000};
        nanosleep(&nap, nullptr);
      }
    }
  }

  std::atomic<uint32_t> m_State{kFree};
};
