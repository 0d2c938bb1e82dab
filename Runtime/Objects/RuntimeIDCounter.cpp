#include "Runtime/Objects/RuntimeIDCounter.h"

#include <sched.h>

#include "Runtime/Foundation/Threads/ProcessBarrier.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"

namespace {

// Backs off longer after each look, and past the spin budget gives the core away between looks, which
// lets a descheduled thread that holds things up run.
class Backoff {
 public:
  void Wait() {
    if (m_Pause < 4096) {
      for (int i = 0; i < m_Pause; ++i) SpinWaitHint();
      m_Pause *= 2;
    } else {
      sched_yield();
    }
  }

 private:
  int m_Pause = 1;
};

}  // namespace

// Each thread's last take without the bias: the counter and the state the next take finds if no other
// thread takes in between. A fresh counter's first take finds state 0, which no take leaves behind.
struct TakerRun {
  const RuntimeIDCounter* counter = nullptr;
  uint32_t nextState = 0;
  uint32_t run = 0;
};
thread_local TakerRun tTakerRun;

__attribute__((noinline)) int32_t RuntimeIDCounter::NextShared() {
  for (;;) {
    const uint64_t word = m_Word.fetch_add(kSharedTake, std::memory_order_relaxed);
    if (IsUnbiased(StateOf(word))) [[likely]] {
      CountRun(StateOf(word));
      return IDOf(word) - 2;
    }
    // The add found the word biased, or its bias being taken away: no ID was handed out.
    Unbias();
  }
}

void RuntimeIDCounter::LowerTo(int32_t floor) {
  for (uint64_t word = m_Word.load(std::memory_order_relaxed);;) {
    // Rare (once at start-up): the owner too takes its bias away here rather than keep a second way.
    if (!IsUnbiased(StateOf(word))) {
      Unbias();
      word = m_Word.load(std::memory_order_relaxed);
      continue;
    }
    if (IDOf(word) <= floor ||
        m_Word.compare_exchange_weak(word, Pack(floor, StateOf(word)), std::memory_order_relaxed))
      return;
  }
}

__attribute__((noinline)) void RuntimeIDCounter::Unbias() {
  Backoff backoff;
  for (uint64_t word = m_Word.load(std::memory_order_relaxed);; word = m_Word.load(std::memory_order_relaxed)) {
    const uint32_t state = StateOf(word);
    if (IsUnbiased(state)) return;
    if (state == kBiased) {
      // Nothing of what other takers added stands: an add of this thread's own (as a take's, and
      // undone with them) turns the owner away from its next look on.
      m_Word.compare_exchange_weak(word, word + kSharedTake, std::memory_order_relaxed);
      continue;
    }
    if (m_Unbiasing.exchange(true, std::memory_order_acquire)) {
      // Another thread is taking the bias away: its barrier is not this one's to repeat.
      backoff.Wait();
      continue;
    }
    // The owner's mark of being inside is then seen here, or the owner's next look finds the word as
    // read above or later, and turns away.
    IssueProcessBarrier();
    Backoff inside;
    while (m_OwnerInside.load(std::memory_order_acquire) != 0) inside.Wait();
    // No step of the owner's that read the word before it was read above is left in flight. The
    // owner's store from such a step, landed since, shows as a different last ID: then its next step
    // may be in flight, and the barrier is issued again.
    bool unbiased = false;
    for (uint64_t seen = word;;) {
      if (m_Word.compare_exchange_weak(seen, Pack(LastHandedOut(word), StateOf(seen) + 1), std::memory_order_acq_rel)) {
        unbiased = true;
        break;
      }
      if (StateOf(seen) == kBiased || IsUnbiased(StateOf(seen)) || LastHandedOut(seen) != LastHandedOut(word)) break;
    }
    if (unbiased) {
      const uint8_t shift = m_RunToBiasShift.load(std::memory_order_relaxed);
      if (shift < kLastRunToBiasShift) m_RunToBiasShift.store(uint8_t(shift + 1), std::memory_order_relaxed);
    }
    m_Unbiasing.store(false, std::memory_order_release);
  }
}

void RuntimeIDCounter::CountRun(uint32_t state) {
  TakerRun& taker = tTakerRun;
  const bool unbroken = taker.counter == this && taker.nextState == state;
  taker.counter = this;
  taker.nextState = state + 2;
  if (!unbroken) {
    taker.run = 0;
    return;
  }
  if (++taker.run < (1u << m_RunToBiasShift.load(std::memory_order_relaxed))) return;
  taker.run = 0;
  if (!CanIssueProcessBarrier()) return;
  const uintptr_t token = ThreadToken();
  uintptr_t owner = 0;
  if (!m_Owner.compare_exchange_strong(owner, token, std::memory_order_relaxed) && owner != token) return;
  uint64_t word = m_Word.load(std::memory_order_relaxed);
  while (IsUnbiased(StateOf(word)) &&
         !m_Word.compare_exchange_weak(word, Pack(IDOf(word), kBiased), std::memory_order_acquire)) {
  }
}
