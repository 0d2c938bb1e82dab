#pragma once
// The one counter runtime instance IDs come from, stepping down by 2: one sequence whatever thread
// asks. An atomic decrement is a locked instruction, which waits for every store before it to drain
// (the allocation before it, the map's erasure of the last object): on one thread about a fifth of a
// steady object's creation and destruction. Most objects are made by one thread, so the counter is
// biased to the first thread that takes a long run of IDs alone: that thread takes them with a plain
// load and store, and any other thread takes the bias away first, with a barrier on every core the
// process runs on (a few microseconds). Each bias taken away makes the next one wait twice as long, up
// to a bound, as the instance-ID map's shards do. Unbiased, every thread takes its ID with one
// compare-and-swap and no lock, as a plain atomic counter would.
//
// The last ID and the counter's state share one word, so that a compare-and-swap takes an ID only
// while nobody holds the bias. Only the first thread to earn the bias is ever given it, so that no
// thread but one ever writes the owner's mark of being inside.
#include <atomic>
#include <cstdint>

class RuntimeIDCounter {
 public:
  explicit constexpr RuntimeIDCounter(int32_t last) : m_Word(Pack(last, kUnbiased)) {}
  RuntimeIDCounter(const RuntimeIDCounter&) = delete;
  RuntimeIDCounter& operator=(const RuntimeIDCounter&) = delete;

  // The next ID: 2 below the last one handed out.
  __attribute__((always_inline)) int32_t Next() {
    if (m_Owner.load(std::memory_order_relaxed) == ThreadToken()) [[likely]] {
      m_OwnerInside.store(1, std::memory_order_relaxed);
      // Only the compiler is held back here: whoever takes the bias away makes every core order this
      // store before the load below.
      std::atomic_signal_fence(std::memory_order_seq_cst);
      const uint64_t word = m_Word.load(std::memory_order_relaxed);
      if (StateOf(word) == kBiased) [[likely]] {
        const int32_t id = IDOf(word) - 2;
        m_Word.store(Pack(id, kBiased), std::memory_order_relaxed);
        m_OwnerInside.store(0, std::memory_order_release);
        return id;
      }
      m_OwnerInside.store(0, std::memory_order_release);
    }
    return NextShared();
  }
  // Moves the counter down to floor unless it is there already, so that no ID above it is handed out
  // from then on.
  void LowerTo(int32_t floor);

  // Whether the calling thread holds the bias (for tests; another thread may take it away at once).
  bool IsBiasedToCaller() const {
    return StateOf(m_Word.load(std::memory_order_acquire)) == kBiased &&
           m_Owner.load(std::memory_order_relaxed) == ThreadToken();
  }

  // The run of takes by one thread that first earns the bias, and the longest, reached after enough
  // biases were taken away (as powers of two).
  static constexpr uint8_t kFirstRunToBiasShift = 8;
  static constexpr uint8_t kLastRunToBiasShift = 12;

 private:
  // The state in the word's high half: nobody holds the bias, the owner holds it, or (any higher value)
  // one taker is taking it away, each taking with a value of its own.
  static constexpr uint32_t kUnbiased = 0;
  static constexpr uint32_t kBiased = 1;
  static constexpr uint32_t kFirstRevoking = 2;

  static constexpr uint64_t Pack(int32_t id, uint32_t state) { return (uint64_t{state} << 32) | uint32_t(id); }
  static int32_t IDOf(uint64_t word) { return int32_t(uint32_t(word)); }
  static uint32_t StateOf(uint64_t word) { return uint32_t(word >> 32); }
  static uintptr_t ThreadToken() { return reinterpret_cast<uintptr_t>(__builtin_thread_pointer()); }

  int32_t NextShared();
  // Takes the bias the word shows away, or returns once the word changed; the caller reads it again.
  void Revoke(uint64_t word);
  // After a take without the bias: counts the taker's run, and biases the counter at its end.
  void CountRun();

  // One line: the owner reads and writes only it; every other taker writes it anyway.
  alignas(64) std::atomic<uint64_t> m_Word;
  // The one thread the bias may go to (its thread pointer), or 0 until one earned it.
  std::atomic<uintptr_t> m_Owner{0};
  // Set by the owner while it is inside through the bias; read by whoever takes the bias away.
  std::atomic<uint8_t> m_OwnerInside{0};
  // The run of takes by one thread (the low half of its thread pointer: a mix-up between threads only
  // miscounts a run) and the run that earns the bias. Written by the takers without the bias, as they
  // go: a lost count only delays the bias.
  std::atomic<uint8_t> m_RunToBiasShift{kFirstRunToBiasShift};
  std::atomic<uint16_t> m_TakerRun{0};
  std::atomic<uint32_t> m_LastTaker{0};
  // Gives each taking-away a state of its own.
  std::atomic<uint32_t> m_Revocations{0};
};
