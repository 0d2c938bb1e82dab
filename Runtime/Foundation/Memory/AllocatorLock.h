#pragma once
// The lock of the heap allocators: not recursive, one compare-and-swap to take when it is free and a
// plain release store to give back.
//
// Allocator sections are a few dozen instructions, and an allocation and its free take the lock twice:
// a locked instruction on the way out as well would double the cost of every uncontended pair. So the
// holder never learns whether anyone waits, and nobody sleeps on the word: a waiter looks at it with
// plain loads (not pulling the line from the holder with locked instructions), backing off longer
// after each look, and once past its spin budget yields its core between looks, which lets a
// descheduled holder run. Nothing in a locked section may allocate from the same allocator or report:
// the lock would be taken again.
#include <sched.h>

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Threads/SpinWaitHint.h"
#include "Runtime/Foundation/Base/NonCopyable.h"

// A cache line of its own: waiters read the word while the holder writes the allocator's fields, and
// sharing a line with any of those would make every such write a miss.
class alignas(64) AllocatorLock : public NonCopyable {
 public:
  void Lock() {
    uint32_t expected = kFree;
    if (__builtin_expect(m_State.compare_exchange_strong(expected, kHeld, std::memory_order_acquire), 1)) return;
    LockContended();
  }
  // Takes the lock only when it is free at once: false tells the caller someone else holds it.
  bool TryLock() {
    uint32_t expected = kFree;
    return m_State.compare_exchange_strong(expected, kHeld, std::memory_order_acquire);
  }
  void Unlock() { m_State.store(kFree, std::memory_order_release); }
  // Whether the lock is free as far as a plain load can tell: a caller that would rather go elsewhere
  // than wait asks first, so that it does not pull the line from the holder with a failing exchange.
  bool LooksFree() const { return m_State.load(std::memory_order_relaxed) == kFree; }
  // Waits for the lock as Lock does, unless giveUp() answers true while it is held: then false, and
  // the lock was not taken.
  template <class GiveUp>
  bool LockUnless(GiveUp giveUp) {
    // Waiters back off between looks, longer each time, so that a released lock is not stormed by all
    // of them at once; past the spin budget they give their core away between looks.
    int pause = 1;
    for (int spent = 0;;) {
      uint32_t expected = kFree;
      if (m_State.load(std::memory_order_relaxed) == kFree &&
          m_State.compare_exchange_weak(expected, kHeld, std::memory_order_acquire))
        return true;
      if (giveUp()) return false;
      if (spent < kSpinBudget) {
        for (int i = 0; i < pause; ++i) SpinWaitHint();
        spent += pause;
        if (pause < kMaxPause) pause *= 2;
      } else {
        sched_yield();
      }
    }
  }

  class AutoLock : public NonCopyable {
   public:
    explicit AutoLock(AllocatorLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
    ~AutoLock() { m_Lock.Unlock(); }

   private:
    AllocatorLock& m_Lock;
  };

 private:
  enum : uint32_t { kFree = 0, kHeld = 1 };
  static constexpr int kSpinBudget = 4096;
  // Long enough that, with several waiters, most of them are backing off rather than looking while
  // the holder works: each look pulls the lock's line away from it, and a crowd of lookers slowed six
  // threads on one lock to a fraction of what the same lock gives with fewer looks.
  static constexpr int kMaxPause = 512;

  __attribute__((noinline)) void LockContended() {
    LockUnless([] { return false; });
  }

  std::atomic<uint32_t> m_State{kFree};
  char m_Padding[64 - sizeof(std::atomic<uint32_t>)];
};

// A lock handed out in the order it is asked for: one locked add to take when it is free, a plain
// store to give back, as above. For a lock one thread takes all the time and another now and then
// (a block that the system heap hands a thread from another thread's arena): that thread would
// otherwise take it again before the other's next look, and the other could wait for thousands of
// its operations. Waiting cannot be given up once a turn is drawn: TryLock draws one only when it is
// served at once.
class alignas(64) AllocatorTicketLock : public NonCopyable {
 public:
  void Lock() {
    const uint32_t ticket = m_Next.fetch_add(1, std::memory_order_acquire);
    if (__builtin_expect(m_Serving.load(std::memory_order_acquire) == ticket, 1)) return;
    WaitForTurn(ticket);
  }
  // Takes the lock only when nobody holds it or waits for it: false, nothing drawn, otherwise.
  bool TryLock() {
    uint32_t serving = m_Serving.load(std::memory_order_acquire);
    return m_Next.compare_exchange_strong(serving, serving + 1, std::memory_order_acquire, std::memory_order_relaxed);
  }
  void Unlock() {
    // Only the holder writes the turn.
    m_Serving.store(m_Serving.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }

 private:
  static constexpr int kSpinBudget = 4096;
  __attribute__((noinline)) void WaitForTurn(uint32_t ticket) {
    // Each turn ahead is one holder's section: the look waits about that long per turn, and past the
    // budget the core goes to whoever holds a turn ahead and may have lost its own.
    for (int spent = 0;;) {
      const uint32_t serving = m_Serving.load(std::memory_order_acquire);
      if (serving == ticket) return;
      if (spent < kSpinBudget) {
        const int pause = 8 * int(ticket - serving);
        for (int i = 0; i < pause; ++i) SpinWaitHint();
        spent += pause;
      } else {
        sched_yield();
      }
    }
  }

  std::atomic<uint32_t> m_Next{0};
  std::atomic<uint32_t> m_Serving{0};
  char m_Padding[64 - 2 * sizeof(std::atomic<uint32_t>)];
};
