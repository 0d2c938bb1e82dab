#pragma once
// The word through which other threads call on the thread a part of a heap allocator is biased to (an
// arena, a shard), instead of taking the bias away: the owner's slot (AllocatorBiasSlot.h), and in its
// low bits what a caller asks of it. A caller holds the part's lock, leaves its request in the word and
// waits; the owner answers on its next entry, so that no barrier on every core is paid while the owner
// is busy. Requests are made and ended under the part's lock, so at most one is open at a time, and the
// owner answers only from inside (its slot marked with the part).
#include <atomic>
#include <chrono>
#include <cstdint>

#include "Runtime/Foundation/Memory/AllocatorBiasSlot.h"
#include "Runtime/Foundation/Memory/HeadroomBelowPeak.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"

namespace AllocatorGate {

// Give back the headroom below the peak held above what the owner keeps (the part says how much) and go
// on (kGive), or all of it (kGiveAll), or stay out until the caller is done (kHold); kHeld is the
// owner's answer to kHold. Slots are aligned to their line: the calls fit in the low bits of the
// owner's slot.
constexpr uintptr_t kGive = 1, kHold = 2, kHeld = 3, kGiveAll = 4, kCalls = 7;
static_assert(alignof(AllocatorBiasSlot) > kCalls);

inline uintptr_t Word(const AllocatorBiasSlot* slot) { return reinterpret_cast<uintptr_t>(slot); }
inline const AllocatorBiasSlot* Owner(uintptr_t gate) { return reinterpret_cast<const AllocatorBiasSlot*>(gate & ~kCalls); }

// The owner's side of the call it found in the gate (seen) on entering, its slot marked inside: true
// when it goes on biased, the headroom given back; false when it has marked itself out again (and
// answered a hold). headroom and pool are the part's and the allocator's (HeadroomBelowPeak.h).
inline bool Answer(std::atomic<uintptr_t>& gate, uintptr_t seen, AllocatorBiasSlot* self, int64_t& headroom,
                   std::atomic<int64_t>& pool, int64_t keep) {
  const uintptr_t mine = Word(self);
  if (seen == (mine | kGive) || seen == (mine | kGiveAll)) {
    HeadroomBelowPeak::GiveBack(headroom, pool, seen == (mine | kGive) ? keep : 0);
    if (gate.compare_exchange_strong(seen, mine, std::memory_order_acq_rel, std::memory_order_acquire)) return true;
    // The caller gave up waiting meanwhile: the owner goes the locked way, which the caller may now hold.
  }
  self->inside.store(nullptr, std::memory_order_release);
  // Ordered after everything the owner wrote in the part before, which the caller then sees.
  if (seen == (mine | kHold))
    gate.compare_exchange_strong(seen, mine | kHeld, std::memory_order_acq_rel, std::memory_order_relaxed);
  return false;
}

// Waits for the owner's answer (answered() true) for a few microseconds, calling meanwhile() between
// looks (the caller answers calls made to itself, so that threads waiting on each other do not each
// wait out the other's patience): false when it did not come.
template <class Answered, class Meanwhile>
bool AwaitAnswer(Answered answered, Meanwhile meanwhile) {
  // A busy owner answers within its next operation, well under a microsecond; past this the owner is
  // most likely idle or off its core.
  constexpr auto kPatience = std::chrono::microseconds(10);
  const auto start = std::chrono::steady_clock::now();
  for (int looks = 1;; ++looks) {
    if (answered()) return true;
    meanwhile();
    SpinWaitHint();
    if (looks % 64 == 0 && std::chrono::steady_clock::now() - start > kPatience) return answered();
  }
}

// With the part's lock held and no call open (gate, the owner's slot alone): asks the owner for its
// headroom above what it keeps (call kGive) or for all of it (kGiveAll) and waits for the answer. False
// when it did not come in time, the request still open: the caller ends it (Withdraw with the same
// call, or a hold of its own).
template <class Meanwhile>
bool AskToGive(std::atomic<uintptr_t>& word, uintptr_t gate, Meanwhile meanwhile, uintptr_t call = kGive) {
  // Released: what the caller wrote beside the call (how much it lacks) is there when the owner sees it.
  word.store(gate | call, std::memory_order_release);
  return AwaitAnswer([&] { return word.load(std::memory_order_acquire) != (gate | call); }, meanwhile);
}

// Ends a request for headroom the owner has not answered; false when it answered just now.
inline bool Withdraw(std::atomic<uintptr_t>& word, uintptr_t gate, uintptr_t call = kGive) {
  uintptr_t expected = gate | call;
  return word.compare_exchange_strong(expected, gate, std::memory_order_acq_rel, std::memory_order_acquire);
}

}  // namespace AllocatorGate
