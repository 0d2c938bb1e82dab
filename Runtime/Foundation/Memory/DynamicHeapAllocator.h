#pragma once
// The heap that serves everything before the engine's allocators exist ("ALLOC_FALLBACK"): requests
// are carved out of large pools managed with TLSF, and requests large compared to a pool go to the
// system heap as blocks of their own.
//
// It is built in static storage by the memory manager on the very first allocation of the process,
// so it never allocates through the memory manager: pools and the records that describe pools and
// large blocks all come from LLAlloc.
//
// Threads that use it at once each work in an arena of their own (pools, recycled blocks, a lock and a
// part of the statistics); a block freed on another thread finds its pool, and so its arena, through
// a table read without a lock. The allocated total and its peak stay exact through headroom below the
// peak that each arena holds (HeadroomBelowPeak.h).
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/TlsfAllocator.h"
#include "Runtime/Foundation/Memory/AllocatorLock.h"
#include "Runtime/Foundation/Memory/AllocatorBiasSlot.h"
#include "Runtime/Foundation/Memory/AllocatorGate.h"
#include "Runtime/Foundation/Memory/HeadroomBelowPeak.h"

struct LowLevelAllocator;

template <class LLAlloc>
class DynamicHeapAllocator : public BaseAllocator {
 public:
  // Pools are poolSize bytes (at most 4 GiB) or, when the system cannot give that much, halves of it.
  // Without locking the caller guarantees that one thread at a time uses the allocator.
  DynamicHeapAllocator(size_t poolSize, bool useLocking, const char* name);
  // Releases the pools. Large blocks are left to the system.
  ~DynamicHeapAllocator() override;

  void* Allocate(size_t size, int alignment) override;
  void* Reallocate(void* p, size_t size, int alignment) override;
  void Deallocate(void* p) override;
  bool TryDeallocate(void* p) override;
  size_t TryDeallocateBatch(void** blocks, size_t count) override;
  bool Contains(const void* p) const override;
  size_t GetPtrSize(const void* p) const override;
  // Walks every arena's pools, the pool slots and the large blocks, and checks the statistics and the
  // headroom below the peak against them.
  bool CheckIntegrity() override;
  // Summed over the arenas under every arena's lock, so that it is a total the heap held at one moment.
  size_t GetAllocatedMemorySize() const override;
  int GetNumberOfAllocations() const override;

  // The size a request is rounded to before the pool search: a multiple of the alignment and, above
  // 32 bytes, of 2^(f - 5) for the highest set bit f, so that requests fall into few size classes and
  // freed blocks fit later requests. False when the rounding overflows.
  static bool RoundRequestSize(size_t size, size_t alignment, size_t* requestSize);

  size_t GetPoolSize() const { return m_PoolSize; }
  int GetPoolCount() const;
  int GetLargeBlockCount() const;

 private:
  // Block sizes up to 16 * kRecycleBins bytes are recycled: that covers the small requests that make
  // up most of the traffic, at a bounded cost per pool record.
  static constexpr size_t kRecycleBins = 64;
  static constexpr uint8_t kRecycleDepth = 32;
  struct PoolElement {
    PoolElement* prev;
    PoolElement* next;
    tlsf_t tlsf;
    void* memory;
    uint32_t size;
    // Live blocks in this pool; the pool is released when it reaches 0.
    uint32_t allocationCount;
    // Every payload of the pool is 16-byte aligned: see PoolAllocate.
    bool evenGrid;
    // The arena whose lock guards the pool, and the pool's slot (kPoolSlots: none).
    uint8_t arena;
    uint32_t slot;
  };
  struct LargeAllocation {
    LargeAllocation* next;
    void* allocation;
    void* userPtr;
    size_t rawSize;
    size_t size;
  };

  // Takes the lock when the condition holds, for the scope.
  class ScopedLock : public NonCopyable {
   public:
    ScopedLock(AllocatorLock& lock, bool take) : m_Lock(take ? &lock : nullptr) {
      if (m_Lock) m_Lock->Lock();
    }
    ~ScopedLock() {
      if (m_Lock) m_Lock->Unlock();
    }

   private:
    AllocatorLock* m_Lock;
  };

  // Each thread works in the arena of its slot's number (AllocatorBiasSlot.h): up to kArenas threads
  // at once each have one to themselves, its pools, recycled blocks and part of the statistics under a
  // lock no other thread takes but to free a block of its pools there. The pools of one arena are
  // doubly linked, the one that served last first.
  static constexpr int kArenas = 16;
  // The run of takes of an arena's lock by its own thread that first earns the thread the arena's
  // bias, and the longest, reached after enough biases were taken away, as powers of two: an arena
  // that threads share then costs a bias's hand-over at most every few thousand takes.
  static constexpr uint8_t kFirstRunToBiasShift = 8;
  static constexpr uint8_t kLastRunToBiasShift = 12;
  // What another thread asks of the thread an arena is biased to, in the arena's gate (AllocatorGate.h).
  static constexpr uintptr_t kGive = AllocatorGate::kGive, kHold = AllocatorGate::kHold,
                             kHeld = AllocatorGate::kHeld, kCalls = AllocatorGate::kCalls;
  struct alignas(64) Arena {
    AllocatorLock lock;
    // The slot of the thread the arena is biased to, or 0, and a call to it (kCalls). Biased, the
    // arena lets its thread in with plain stores and loads (EnterBiased), its slot marked with the
    // arena, and the lock stays free; anyone else takes the lock and then calls the owner, who answers
    // on its next entry, so that no barrier is paid while the owner is busy. Only an owner that does
    // not answer in time (idle, or held up) costs the barrier on every core, and loses the bias. Read on
    // every entry, written by callers and answers only: a line of its own.
    alignas(64) std::atomic<uintptr_t> gate{0};
    // The thread that took the lock last and how many times in a row, and the run that earns the bias
    // as a power of two, doubled each time a bias is taken away (all under the lock).
    alignas(64) uintptr_t lastTaker = 0;
    uint32_t takerRun = 0;
    uint8_t runToBiasShift = kFirstRunToBiasShift;
    PoolElement* firstPool = nullptr;
    PoolElement* lastPool = nullptr;
    // The arena's part of the allocated total and its headroom below the peak (HeadroomBelowPeak).
    int64_t heldBytes = 0;
    int64_t headroom = 0;
    // Live blocks of the arena's pools: read without the lock, summed.
    std::atomic<int64_t> liveBlocks{0};
    // Set before a thread first works here, and kept.
    std::atomic<bool> active{false};
    // Blocks of the first pool freed by their owners and kept, still taken in the TLSF area, for the
    // next request of their exact block size: a list per size (block size / 16, singly linked through
    // the payloads), each at most kRecycleDepth long. They count as free in every statistic; they go
    // back to TLSF as soon as the first pool cannot serve a request, so that no other pool, new pool or
    // large block is ever taken for want of the space they hold, and they vanish with their pool when
    // its last live block is freed. Only even-grid pools recycle.
    PoolElement* recyclePool = nullptr;
    uint32_t recycledCount = 0;
    uint8_t recycledDepth[kRecycleBins] = {};
    void* recycled[kRecycleBins] = {};
  };

  // Where frees find a block's pool without a lock: the address range of every pool, with the pool and
  // its arena, each slot written under m_Lock and its arena's lock and read as a sequence lock (an odd
  // version while it is written). A block's own pool cannot go while the block lives, so a reader only
  // ever waits on a slot that is not its block's. Pools that find no free slot are found by walking
  // the arenas under their locks.
  static constexpr uint32_t kPoolSlots = 128;
  struct PoolSlot {
    std::atomic<uint32_t> version{0};
    std::atomic<uint32_t> arena{0};
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<PoolElement*> pool{nullptr};
  };
  struct Found {
    PoolElement* pool;
    int arena;
  };

  // The calling thread's arena, locked (when the heap locks).
  Arena& EnterOwnArena();
  // The calling thread's arena in every heap, picked at its first allocation.
  static uint32_t FirstArena();
  // Entered biased (the calling thread's slot marks the arena) or locked.
  void LeaveArena(Arena& arena) const {
    if (!m_UseLocking) return;
    AllocatorBiasSlot* const self = tAllocatorBiasSlot;
    if (self->inside.load(std::memory_order_relaxed) == &arena) {
      self->inside.store(nullptr, std::memory_order_release);
      return;
    }
    CountRun(arena);
    arena.lock.Unlock();
  }
  // The arena for the calling thread: biased to it, without a locked instruction; else its lock, with
  // another thread's bias taken away.
  void EnterArena(Arena& arena) const {
    if (!m_UseLocking || EnterBiased(arena)) return;
    LockArena(arena);
    TakeOver(arena, false);
  }
  // The arena biased to the calling thread, entered with its slot marked; false, nothing held or
  // marked, for any other thread or when a call asks the owner to stay out.
  inline __attribute__((always_inline)) bool EnterBiased(Arena& arena) const;
  // The owner's side of a call it found on entering, marked inside: true when it goes on biased.
  bool AnswerCall(Arena& arena, uintptr_t gate) const;
  // With the arena's lock held: the thread it is biased to, when another, kept out from now on (and
  // the bias taken away unless keepBias). Returns whether the owner had to be waited out with the
  // barrier (it did not answer in time), in which case the bias is gone as well.
  bool TakeOver(Arena& arena, bool keepBias) const {
    const uintptr_t gate = arena.gate.load(std::memory_order_relaxed);
    if (__builtin_expect(gate == 0 || gate == reinterpret_cast<uintptr_t>(tAllocatorBiasSlot), 1)) return false;
    return HoldOwnerOut(arena, gate, keepBias);
  }
  bool HoldOwnerOut(Arena& arena, uintptr_t gate, bool keepBias) const;
  // Waits for the owner's answer (answered() true) for a few microseconds: false when it did not come.
  template <class Answered>
  bool AwaitAnswer(Answered answered) const;
  // While the calling thread waits, out of its own arena: the calls to that arena answered, so that
  // threads waiting on each other do not each wait out the other's patience.
  void AnswerOwnCalls() const {
    if (__builtin_expect(tArena >= uint32_t(kArenas), 0)) return;
    Arena& own = m_Arenas[tArena];
    const uintptr_t gate = own.gate.load(std::memory_order_relaxed);
    AllocatorBiasSlot* const self = tAllocatorBiasSlot;
    if (__builtin_expect((gate & kCalls) == 0, 1) || (gate & ~kCalls) != reinterpret_cast<uintptr_t>(self) ||
        self->inside.load(std::memory_order_relaxed) == &own)
      return;
    if (EnterBiased(own)) LeaveArena(own);
  }
  // The bias of an arena that did not answer in time taken away: the next call should not wait again.
  static void DropBias(Arena& arena);
  // Before the arena's lock is given back: counts the taker's run, and biases the arena to its own
  // thread at the run's end.
  void CountRun(Arena& arena) const {
    if (CountTakeTowardsBias(arena.lastTaker, arena.takerRun, arena.runToBiasShift)) GiveBias(arena);
  }
  void GiveBias(Arena& arena) const;
  void LockArena(Arena& arena) const {
    if (__builtin_expect(!arena.lock.TryLock(), 0)) LockContended(arena.lock);
  }
  // An arena's lock or the stop lock, held for short sections by few: see the definition.
  void LockContended(AllocatorLock& lock) const;
  // Marks the arena as one that stops take (m_ActiveArenas), before the thread's first use of it.
  void Activate(Arena& arena);
  // Every active arena's lock, in order: no count changes meanwhile. The caller holds no arena lock.
  void EnterEveryArena() const;
  void LeaveEveryArena() const;
  // Waits while a stop is under way (m_Stopping); false when none was.
  bool WaitForStop() const;
  // With no arena held: the headroom other arenas hold above a chunk back in the pool, one arena at a
  // time (a biased one's owner asked to give it), until the pool holds size; false when it does not then.
  bool GatherHeadroom(const Arena& mine, size_t size);
  // With the other arena's lock held: its owner's headroom above a chunk back in the pool.
  void AskForHeadroom(Arena& other, uintptr_t gate);
  // With the called arenas' locks held: every called owner out (kHeld) or waited out.
  void HoldCalledOwnersOut(uint32_t called) const;
  // The pool whose range holds p, without a lock; null when none does.
  Found LookUpPool(const void* p) const;
  // The pool of p, with its arena locked; null, nothing held, when p lies in no pool.
  Found EnterPoolOf(const void* p) const;
  // Whether the slot's pool holds address, read as one moment's slot.
  static bool ReadSlot(const PoolSlot& slot, uintptr_t address, Found* found);
  // The arena's pool holding p, from its list (its lock held).
  static PoolElement* FindPoolInList(const Arena& arena, const void* p);
  void Publish(PoolElement* pool);
  void Unpublish(PoolElement* pool);
  // An arena's thread frees about what it allocates in a batch, and a stop, which takes every arena's
  // lock, costs far more than a trip to the pool: each arena keeps up to 16 KiB of the room below the
  // peak, enough for a batch of small blocks, rather than giving it back after every few frees.
  static constexpr HeadroomBelowPeak::Sizing kHeadroom{1024, 16 * 1024};
  // Under the arena's lock: whether size may be counted in, taking more headroom when it must.
  bool TakeHeadroom(Arena& arena, size_t size);
  void CountIn(Arena& arena, size_t size);
  void CountOut(Arena& arena, size_t size);
  // With every arena stopped: size counted in for arena, the peak raised when the room is short.
  void CountInStopped(Arena& arena, size_t size);
  // The most a pool block's counted size can be for a TLSF request of tlsfSize bytes.
  static size_t CountBound(size_t tlsfSize);

  void FreePoolBlock(Arena& arena, PoolElement* pool, void* p);
  bool TryDeallocateLarge(void* p);
  // Under the arena's lock (or every lock); on success the pool that served stands first.
  void* AllocateFromPools(Arena& arena, size_t size, size_t alignment, size_t requestSize);
  void* PoolAllocate(Arena& arena, PoolElement* pool, size_t alignment, size_t requestSize);
  static void* PoolReallocate(PoolElement* pool, void* p, size_t alignment, size_t size);
  // A pool block's size as the statistics and GetPtrSize count it.
  static size_t PoolBlockSize(const PoolElement* pool, const void* p);
  // The TLSF request for requestSize in the pool, or 0 when it overflows.
  static size_t TlsfRequest(const PoolElement* pool, size_t requestSize, size_t alignment);
  PoolElement* CreatePool(Arena& arena, size_t size);
  void* AllocateLarge(size_t size, size_t alignment);
  LargeAllocation* FindLarge(const void* p) const;
  static void PushFront(Arena& arena, PoolElement* pool);
  static void Unlink(Arena& arena, PoolElement* pool);
  void ReleasePool(Arena& arena, PoolElement* pool);
  // Recycles a freed block of the pool, or answers false when it must go back to TLSF.
  static bool Recycle(Arena& arena, PoolElement* pool, void* p, size_t tlsfSize);
  // Hands every recycled block back to TLSF; false when there were none.
  static bool ReturnRecycled(Arena& arena);
  static void DropRecycled(Arena& arena);
  int ArenaIndex(const Arena& arena) const { return int(&arena - m_Arenas); }
  // The calling thread's arena (kArenas before its first allocation), and the slot it found its last
  // freed block's pool in.
  static inline constinit thread_local uint32_t tArena = kArenas;
  static inline constinit thread_local uint32_t tSlot = 0;

  // Newest first.
  LargeAllocation* m_LargeAllocations = nullptr;
  // Guards the large-block list and the large blocks' statistics, and the writes of the pool slots.
  // Taken inside an arena's lock, never the other way round. Not recursive: nothing under any lock
  // allocates from this heap or reports, so that a console hook may allocate here while a report is
  // printed.
  mutable AllocatorLock m_Lock;
  bool m_UseLocking;
  size_t m_PoolSize;
  // Slots below this have been used; pools without a slot.
  std::atomic<uint32_t> m_PoolSlotsUsed{0};
  std::atomic<uint32_t> m_UnslottedPools{0};
  // The headroom below the peak that no arena holds (HeadroomBelowPeak); with every arena stopped it
  // stands still. A line of its own: arenas meet here only when their own headroom runs short.
  // Mutable: an owner entering its arena for a reader answers a call for headroom on the way.
  alignas(64) mutable std::atomic<int64_t> m_HeadroomPool{0};
  // Held through a stop, and to turn an arena active: the arenas a stop takes, one bit each.
  mutable AllocatorLock m_StopLock;
  std::atomic<uint32_t> m_ActiveArenas{0};
  // Set while a stop holds or is taking the arenas' locks, read by every thread entering its own arena:
  // a line written by stops only.
  mutable std::atomic<bool> m_Stopping{false};
  mutable Arena m_Arenas[kArenas];
  // Read on every free, written only when pools come and go.
  PoolSlot m_PoolSlots[kPoolSlots];
};

extern template class DynamicHeapAllocator<LowLevelAllocator>;
