#pragma once
// The one counter runtime instance IDs come from, stepping down by 2: one sequence whatever thread
// asks. An atomic decrement is a locked instruction, which waits for every store before it to drain
// (the allocation before it, the map's erasure of the last object): on one thread about a fifth of a
// steady object's creation and destruction. Most objects are made by one thread, so the counter is
// biased to the first thread that takes a long run of IDs alone: that thread takes them with a plain
// load and store, and any other thread takes the bias away first, with a barrier on every core the
// process runs on (a few microseconds). Each bias taken away makes the next one wait twice as long, up
// to a bound, as the instance-ID map's shards do. Unbiased, every thread takes its ID with one
// fetch-and-add, which never fails and so never retries while other threads take theirs.
//
// The last ID and the counter's state share one word, the state in the high half: even while nobody
// holds the bias, 1 while the owner holds it, and odd above 1 while it is being taken away. A take
// without the bias adds 2 to the state as it steps the ID down by 2, so that an even state moves on
// with every take (a thread sees from it whether its run of takes was unbroken) and an odd one stays
// odd: an add that finds the word biased hands out no ID; it stands (the owner's next look finds the
// state above 1 and turns away) or the owner's store in flight overwrites it, and either way the
// thread that made it takes the bias away before taking again, which undoes what stood (the last ID is
// then the word's plus the state less 1). Only the first thread to earn the bias is ever given it, so
// that no thread but one ever writes the owner's mark of being inside.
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
  static constexpr uint32_t kUnbiased = 0;
  static constexpr uint32_t kBiased = 1;
  // What a take without the bias adds to the word: 2 to the state, -2 to the ID (the IDs, -12 and
  // below, never borrow from the state).
  static constexpr uint64_t kSharedTake = (uint64_t{2} << 32) - 2;

  static constexpr uint64_t Pack(int32_t id, uint32_t state) { return (uint64_t{state} << 32) | uint32_t(id); }
  static int32_t IDOf(uint64_t word) { return int32_t(uint32_t(word)); }
  static uint32_t StateOf(uint64_t word) { return uint32_t(word >> 32); }
  static bool IsUnbiased(uint32_t state) { return state % 2 == 0; }
  // The last ID handed out, of a word whose bias is being taken away: the adds that stood, undone.
  static int32_t LastHandedOut(uint64_t word) { return int32_t(uint32_t(word) + (StateOf(word) - 1)); }
  static uintptr_t ThreadToken() { return reinterpret_cast<uintptr_t>(__builtin_thread_pointer()); }

  int32_t NextShared();
  // Returns once the word's state is even, taking the bias away if nobody else is doing it.
  void Unbias();
  // After a take without the bias, which found the state given: counts the taker's run, and biases the
  // counter at its end.
  void CountRun(uint32_t state);

  // One line: the owner reads and writes only it and the owner's mark below; every other taker adds to
  // it.
  alignas(64) std::atomic<uint64_t> m_Word;
  // Set by the owner while it is inside through the bias; read by whoever takes the bias away.
  std::atomic<uint8_t> m_OwnerInside{0};
  // A line every take reads and hardly anything writes, so that takers find it in their caches while
  // the word's line moves between them.
  // The one thread the bias may go to (its thread pointer), or 0 until one earned it.
  alignas(64) std::atomic<uintptr_t> m_Owner{0};
  // The run of takes that earns the bias, as a power of two: longer after each bias taken away.
  std::atomic<uint8_t> m_RunToBiasShift{kFirstRunToBiasShift};
  // Held by the one thread taking the bias away, so that the others wait instead of each issuing a
  // barrier of its own.
  std::atomic<bool> m_Unbiasing{false};
};
