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

__attribute__((noinline)) int32_t RuntimeIDCounter::NextShared() {
  Backoff backoff;
  for (uint64_t word = m_Word.load(std::memory_order_relaxed);;) {
    switch (StateOf(word)) {
      case kUnbiased: {
        const int32_t id = IDOf(word) - 2;
        if (m_Word.compare_exchange_weak(word, Pack(id, kUnbiased), std::memory_order_relaxed)) {
          CountRun();
          return id;
        }
        continue;  // word holds what the counter held
      }
      case kBiased:
        // The owner's own take through its bias, had the bias come between its two looks.
        if (m_Owner.load(std::memory_order_relaxed) == ThreadToken()) return Next();
        Revoke(word);
        break;
      default:
        // Another taker is taking the bias away: its barrier is not this one's to repeat.
        backoff.Wait();
        break;
    }
    word = m_Word.load(std::memory_order_relaxed);
  }
}

void RuntimeIDCounter::LowerTo(int32_t floor) {
  Backoff backoff;
  for (uint64_t word = m_Word.load(std::memory_order_relaxed);;) {
    const uint32_t state = StateOf(word);
    if (state == kUnbiased) {
      if (IDOf(word) <= floor ||
          m_Word.compare_exchange_weak(word, Pack(floor, kUnbiased), std::memory_order_relaxed))
        return;
      continue;
    }
    // Rare (once at start-up): the owner too takes its bias away here rather than keep a second way.
    if (state == kBiased)
      Revoke(word);
    else
      backoff.Wait();
    word = m_Word.load(std::memory_order_relaxed);
  }
}

__attribute__((noinline)) void RuntimeIDCounter::Revoke(uint64_t word) {
  const uint32_t mine = kFirstRevoking + (m_Revocations.fetch_add(1, std::memory_order_relaxed) & 0x7fffffffu);
  const uint64_t revoking = Pack(IDOf(word), mine);
  if (!m_Word.compare_exchange_strong(word, revoking, std::memory_order_relaxed)) return;
  // The owner's mark of being inside is then seen here, or the owner sees the bias gone.
  IssueProcessBarrier();
  Backoff backoff;
  while (m_OwnerInside.load(std::memory_order_acquire) != 0) backoff.Wait();
  // An owner that read the word before this taking-away has written its ID and the bias back over it:
  // then the word no longer shows this taking-away's state, and the caller takes the bias away again.
  // Otherwise no step of the owner's is left in flight and its next ones see no bias.
  uint64_t expected = revoking;
  if (!m_Word.compare_exchange_strong(expected, Pack(IDOf(word), kUnbiased), std::memory_order_acq_rel)) return;
  const uint8_t shift = m_RunToBiasShift.load(std::memory_order_relaxed);
  if (shift < kLastRunToBiasShift) m_RunToBiasShift.store(uint8_t(shift + 1), std::memory_order_relaxed);
  m_TakerRun.store(0, std::memory_order_relaxed);
}

void RuntimeIDCounter::CountRun() {
  const uint32_t self = static_cast<uint32_t>(ThreadToken());
  if (m_LastTaker.load(std::memory_order_relaxed) != self) {
    m_LastTaker.store(self, std::memory_order_relaxed);
    m_TakerRun.store(0, std::memory_order_relaxed);
    return;
  }
  const uint32_t run = m_TakerRun.load(std::memory_order_relaxed) + 1u;
  if (run < (1u << m_RunToBiasShift.load(std::memory_order_relaxed))) {
    m_TakerRun.store(uint16_t(run), std::memory_order_relaxed);
    return;
  }
  m_TakerRun.store(0, std::memory_order_relaxed);
  if (!CanIssueProcessBarrier()) return;
  const uintptr_t token = ThreadToken();
  uintptr_t owner = 0;
  if (!m_Owner.compare_exchange_strong(owner, token, std::memory_order_relaxed) && owner != token) return;
  uint64_t word = m_Word.load(std::memory_order_relaxed);
  while (StateOf(word) == kUnbiased &&
         !m_Word.compare_exchange_weak(word, Pack(IDOf(word), kBiased), std::memory_order_acquire)) {
  }
}
