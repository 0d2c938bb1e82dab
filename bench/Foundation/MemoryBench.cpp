// Allocate+free of mixed small sizes through the engine's allocators, measured in the same run beside
// glibc malloc, jemalloc and mimalloc on 1 and kParallelThreads threads. Each iteration takes a batch of blocks and
// frees them in reverse order, the pattern engine code follows for temporary work. At the end the
// program prints each allocator's time per pair as a ratio of the peers'; on one thread the default
// allocator and glibc also run in turn, in short slices, for a ratio the machine's swings of speed leave
// alone (see RunAlternated). Run it on an idle machine: the peers and ours share the run, but not the
// noise of other work.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/AllocatorLock.h"
#include "bench/Common/RatioReporter.h"
#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/TLSAllocator.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/SystemBlockHeader.h"
#include "Runtime/Foundation/Threads/ProcessBarrier.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"
#include "Runtime/Foundation/Threads/Thread.h"

extern "C" void* __libc_malloc(size_t);
extern "C" void __libc_free(void*);
#if ORVEX_BENCH_JEMALLOC
extern "C" void* bench_jemalloc_malloc(size_t);
extern "C" void bench_jemalloc_free(void*);
#endif

namespace {

constexpr int kBatch = 16;
// The parallel case runs one thread per core of the six the benchmarks are pinned to (taskset -c 2-7):
// more threads than cores would measure the scheduler, not the allocators.
constexpr int kParallelThreads = 6;
constexpr int kWorkingSet = 64;
constexpr int kSizeCount = 4096;

struct Sizes {
  size_t values[kSizeCount];
  Sizes() {
    std::mt19937 rng(42);
    for (size_t& v : values) v = 8 + rng() % 505;  // 8 to 512 bytes
  }
};
const Sizes gSizes;

using MallocFn = void* (*)(size_t);
using FreeFn = void (*)(void*);

struct Mimalloc {
  MallocFn malloc = nullptr;
  FreeFn free = nullptr;
  Mimalloc() {
    // Loaded privately: linked normally it would replace malloc for the whole process.
    void* lib = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (lib == nullptr) return;
    malloc = reinterpret_cast<MallocFn>(dlsym(lib, "mi_malloc"));
    free = reinterpret_cast<FreeFn>(dlsym(lib, "mi_free"));
  }
};
Mimalloc& GetMimalloc() {
  static Mimalloc m;
  return m;
}

DynamicHeapAllocator<LowLevelAllocator>& BenchDynamicHeap() {
  static DynamicHeapAllocator<LowLevelAllocator> heap(1048576, true, "BENCH_DYNAMIC_HEAP");
  return heap;
}

// Benchmark threads are plain threads: give each a temporary allocator as engine threads have.
struct EngineThreadScope {
  bool attached = false;
  EngineThreadScope() {
    if (!GetMemoryManager().GetTempAllocator()->IsUsable()) {
      GetMemoryManager().ThreadInitialize(0);
      attached = true;
    }
  }
  ~EngineThreadScope() {
    if (attached && !Thread::CurrentThreadIsMainThread()) GetMemoryManager().ThreadCleanup();
  }
};

template <class Alloc, class Free>
void RunPairs(benchmark::State& state, Alloc alloc, Free release) {
  EngineThreadScope scope;
  // A heap in use holds live data: each thread keeps a working set alive underneath the measured
  // pairs, the same for every allocator, so that no allocator is measured creating and dropping its
  // first page or pool on every batch.
  void* workingSet[kWorkingSet];
  for (int i = 0; i < kWorkingSet; ++i) workingSet[i] = alloc(gSizes.values[(i * 131) & (kSizeCount - 1)]);
  void* blocks[kBatch];
  size_t next = size_t(state.thread_index()) * 977;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      blocks[i] = alloc(gSizes.values[(next + i) & (kSizeCount - 1)]);
      // The block escapes through memory: GCC has dropped the store to the array when the allocation
      // was inlined and the value was only passed to a read-write asm operand.
      asm volatile("" : : "r"(blocks[i]) : "memory");
    }
    for (int i = kBatch - 1; i >= 0; --i) release(blocks[i]);
    next += kBatch;
  }
  for (int i = kWorkingSet - 1; i >= 0; --i) release(workingSet[i]);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void Glibc(benchmark::State& state) {
  RunPairs(state, [](size_t n) { return __libc_malloc(n); }, [](void* p) { __libc_free(p); });
}

// What exact statistics cost by themselves: glibc plus one allocated-bytes total shared by every
// thread, with the peak kept exact (raised whenever the total passes it). No allocator that changes
// such a total with a locked instruction per operation can beat this line; one that a single thread
// has to itself can keep the total with plain stores, as ours does once its lock is biased to that thread.
struct alignas(64) SharedTotals {
  std::atomic<uint64_t> allocated{0};
  alignas(64) std::atomic<uint64_t> peak{0};
};
SharedTotals gSharedTotals;

void* MallocCounted(size_t n) {
  void* p = __libc_malloc(n + 16);
  if (p == nullptr) return nullptr;
  *static_cast<size_t*>(p) = n;
  const uint64_t total = gSharedTotals.allocated.fetch_add(n, std::memory_order_relaxed) + n;
  uint64_t peak = gSharedTotals.peak.load(std::memory_order_relaxed);
  while (total > peak && !gSharedTotals.peak.compare_exchange_weak(peak, total, std::memory_order_relaxed)) {
  }
  return static_cast<char*>(p) + 16;
}
void FreeCounted(void* p) {
  char* raw = static_cast<char*>(p) - 16;
  gSharedTotals.allocated.fetch_sub(*reinterpret_cast<size_t*>(raw), std::memory_order_relaxed);
  __libc_free(raw);
}
void GlibcExactStats(benchmark::State& state) { RunPairs(state, MallocCounted, FreeCounted); }

// The floor of an allocator whose records are guarded by locks of their own beside the shared total:
// the line above plus one uncontended take (a compare-and-swap) and give-back (a plain store) of a lock
// per operation, and nothing done under it. Each thread has its lock, as each thread mostly has a shard.
struct alignas(64) BenchLock {
  std::atomic<uint32_t> state{0};
  void Lock() {
    uint32_t expected = 0;
    while (!state.compare_exchange_weak(expected, 1, std::memory_order_acquire)) expected = 0;
  }
  void Unlock() { state.store(0, std::memory_order_release); }
};
BenchLock gBenchLocks[kParallelThreads];
thread_local BenchLock* tBenchLock = nullptr;
void* MallocCountedLocked(size_t n) {
  tBenchLock->Lock();
  void* p = MallocCounted(n);
  tBenchLock->Unlock();
  return p;
}
void FreeCountedLocked(void* p) {
  tBenchLock->Lock();
  FreeCounted(p);
  tBenchLock->Unlock();
}
void GlibcExactStatsLocked(benchmark::State& state) {
  tBenchLock = &gBenchLocks[state.thread_index() % kParallelThreads];
  RunPairs(state, MallocCountedLocked, FreeCountedLocked);
}

// What the rules force of an allocation and a free under a label served by the default allocator,
// and nothing more, done as fast as it can be: the label table looked up for the allocator; the
// system block of size + 23 bytes with its pad and header; and, under one allocator-wide lock per
// operation (one compare-and-swap to take, a plain store to give back), the block's bit in the
// four-level address table with the tables' counts (the tables used last remembered, emptied tables
// given up and their bytes taken back from the bookkeeping), and the statistics as plain fields with
// an exact peak. A free tests the bit before it clears it: the block is freed by the label's allocator
// only when that one owns it. One shard, one thread's worth: what ours adds beyond this is the price
// of its mechanism. The take of the lock is a locked instruction on every operation, which a lock
// biased to the one thread using it does without: that is why ours goes below this line on one thread.
struct OneLockHeap {
  static constexpr size_t kWords[4] = {129, 129, 33, 17};
  // The rules' five, and room beyond them for the threads' arenas: this line reports nothing.
  static constexpr int kRegions = 16;
  static constexpr size_t kRemembered = 16;
  struct Region {
    uint32_t upper = 0;
    uint64_t* root = nullptr;
  };
  struct Remembered {
    uintptr_t key = 0;  // the address >> 13, plus 1 (0: empty)
    uint64_t* leaf = nullptr;
  };
  AllocatorLock lock;
  uint64_t allocated = 0;
  uint64_t peak = 0;
  uint64_t live = 0;
  uint64_t tableBytes = 0;
  Region regions[kRegions];
  Remembered remembered[kRemembered];
  uint64_t* spare[4] = {};

  static size_t Index(uint32_t a, int level) {
    static constexpr int kShift[4] = {25, 18, 13, 9};
    static constexpr uint32_t kMask[4] = {127, 127, 31, 15};
    return 1 + ((a >> kShift[level]) & kMask[level]);
  }
  static uint32_t& Mask(uint64_t* leaf, uint32_t a) { return reinterpret_cast<uint32_t*>(leaf + 1)[(a >> 9) & 15]; }
  static uint32_t Bit(uint32_t a) { return uint32_t{1} << ((a >> 4) & 31); }
  Remembered& Slot(const void* p) { return remembered[(reinterpret_cast<uintptr_t>(p) >> 13) & (kRemembered - 1)]; }
  static uintptr_t Key(const void* p) { return (reinterpret_cast<uintptr_t>(p) >> 13) + 1; }

  uint64_t* Root(uint32_t upper, bool claim) {
    for (Region& r : regions)
      if (r.root != nullptr && r.upper == upper) return r.root;
    if (!claim) return nullptr;
    for (Region& r : regions)
      if (r.root == nullptr) {
        r.upper = upper;
        r.root = static_cast<uint64_t*>(std::calloc(kWords[0], 8));
        return r.root;
      }
    return nullptr;
  }
  uint64_t* NewTable(int level) {
    uint64_t* t = spare[level];
    if (t != nullptr) {
      spare[level] = nullptr;
      std::memset(t, 0, kWords[level] * 8);
    } else {
      t = static_cast<uint64_t*>(std::calloc(kWords[level], 8));
    }
    tableBytes += kWords[level] * 8;
    return t;
  }
  void FreeTable(uint64_t* t, int level) {
    tableBytes -= kWords[level] * 8;
    if (level == 3)
      for (Remembered& r : remembered)
        if (r.leaf == t) r.key = 0;
    if (spare[level] == nullptr)
      spare[level] = t;
    else
      std::free(t);
  }
  void SetBit(const void* p) {
    const uint32_t a = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
    Remembered& slot = Slot(p);
    uint64_t* leaf = slot.key == Key(p) ? slot.leaf : nullptr;
    if (leaf == nullptr) {
      uint64_t* t = Root(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) >> 32), true);
      for (int level = 1; level < 4; ++level) {
        uint64_t& child = t[Index(a, level - 1)];
        if (child == 0) {
          child = reinterpret_cast<uintptr_t>(NewTable(level));
          ++t[0];
        }
        t = reinterpret_cast<uint64_t*>(child);
      }
      leaf = t;
      slot = {Key(p), leaf};
    }
    Mask(leaf, a) |= Bit(a);
    ++leaf[0];
  }
  bool TryClearBit(const void* p) {
    const uint32_t a = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
    Remembered& slot = Slot(p);
    if (slot.key == Key(p) && slot.leaf[0] > 1) {
      uint32_t& mask = Mask(slot.leaf, a);
      if ((mask & Bit(a)) == 0) return false;
      mask &= ~Bit(a);
      --slot.leaf[0];
      return true;
    }
    uint64_t* path[4];
    path[0] = Root(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) >> 32), false);
    if (path[0] == nullptr) return false;
    for (int level = 1; level < 4; ++level) {
      path[level] = reinterpret_cast<uint64_t*>(path[level - 1][Index(a, level - 1)]);
      if (path[level] == nullptr) return false;
    }
    uint32_t& mask = Mask(path[3], a);
    if ((mask & Bit(a)) == 0) return false;
    mask &= ~Bit(a);
    if (--path[3][0] != 0) {
      slot = {Key(p), path[3]};
      return true;
    }
    for (int level = 3; level >= 1 && path[level][0] == 0; --level) {
      FreeTable(path[level], level);
      path[level - 1][Index(a, level - 1)] = 0;
      --path[level - 1][0];
    }
    return true;
  }
};
OneLockHeap gOneLock;
// The manager's label table: every built-in label names its allocator.
OneLockHeap* gOneLockLabels[kMemLabelCount];
void* MallocOneLock(size_t n) {
  if (n == 0) n = 1;
  if (16 + 65536 > SIZE_MAX - n) return nullptr;
  OneLockHeap& heap = *gOneLockLabels[kMemDefault];
  char* raw = static_cast<char*>(__libc_malloc(n + 23));
  if (raw == nullptr) return nullptr;
  void* user = SystemBlockHeader::Write(raw, n, 16);
  heap.lock.Lock();
  heap.SetBit(user);
  heap.allocated += n;
  if (heap.allocated > heap.peak) heap.peak = heap.allocated;
  heap.live += 1;
  heap.lock.Unlock();
  return user;
}
void FreeOneLock(void* p) {
  OneLockHeap& heap = *gOneLockLabels[kMemDefault];
  heap.lock.Lock();
  if (!heap.TryClearBit(p)) {
    heap.lock.Unlock();
    std::abort();  // not this allocator's: the owner search is not part of this line
  }
  const size_t n = SystemBlockHeader::RequestedSize(p);
  heap.allocated -= n;
  heap.live -= 1;
  heap.lock.Unlock();
  __libc_free(SystemBlockHeader::RawStart(p));
}
void GlibcOneLock(benchmark::State& state) { RunPairs(state, MallocOneLock, FreeOneLock); }

// The reference on several threads: what the rules force of an allocation and a free under a label
// served by the default allocator, each step in the fastest form that keeps it exact, and no lock.
// - The allocated-bytes total and its peak: the peak is the highest the sum of every thread's changes
//   ever reached. Each thread counts its own changes with plain stores, within headroom below the
//   peak that it holds; the threads' headroom and a pool of the rest add up to the peak less the
//   total, so no thread's change can pass the peak unseen. A thread short of headroom takes a chunk
//   from the pool (one compare-and-swap on the pool's line) and gives back what it holds beyond a few
//   chunks (one locked add); when the pool is dry it stops every thread, takes all their headroom
//   back and, should the pool still lack its change, raises the peak to the total plus that change,
//   which only a stop can know. A thread marks its counts in use with a plain store and looks at the
//   stop flag; the stopper makes every such mark visible with the expedited memory barrier instead of
//   the threads paying a locked instruction. A thread that finds the pool dry first waits a little for
//   the others to give room back (they do as their blocks go), since a stop holds every thread up. A
//   total shared by the threads would take one line to every core on every operation; counts without
//   the stop could pass the peak between two looks. Nothing less keeps both exact. The chunk, the
//   headroom kept and the wait before a stop are the default allocator's.
// - The live-allocation count has no peak: one count per thread, each on its own line, summed when
//   read, exact all the same.
// - The block's bit in the address table: a locked or (and a locked and that tests it when freed),
//   on the leaf's line, which stays with the thread whose arena it covers; a lock-free bit cannot be a
//   plain store, since a block handed to another thread shares its mask word with the owner's blocks.
//   The leaves used last are remembered per thread, with no count: emptied tables are kept rather
//   than given up, so a remembered leaf never goes. In that it does a little less than the rules force,
//   so an allocator that gives its emptied tables back cannot beat it by that.
// - The label table looked up for the allocator, and the system block of size + 23 bytes with its pad
//   and header.
struct AtomicTableHeap {
  static constexpr size_t kWords[4] = {129, 129, 33, 17};
  static constexpr int kRegions = 16;
  static constexpr int64_t kHeadroomChunk = 1024;
  static constexpr int64_t kHeadroomKept = 4 * kHeadroomChunk;
  static constexpr int kPoolWaitBudget = 512;
  static constexpr int kPoolWaitMaxPause = 16;
  struct Region {
    std::atomic<uint64_t> upper{0};  // the upper half plus 1 (0: free)
    std::atomic<uint64_t*> root{nullptr};
  };
  // The headroom no thread holds, the peak, and the stop: each on a line of its own.
  alignas(64) std::atomic<int64_t> pool{0};
  alignas(64) std::atomic<uint64_t> peak{0};
  alignas(64) std::atomic<bool> stopping{false};
  BenchLock stopLock;
  alignas(64) std::atomic<uint64_t> tableBytes{0};
  Region regions[kRegions];

  static size_t Index(uint32_t a, int level) { return OneLockHeap::Index(a, level); }
  static std::atomic<uint64_t>& Word(uint64_t* table, size_t i) { return reinterpret_cast<std::atomic<uint64_t>*>(table)[i]; }
  uint64_t* Root(uint32_t upper, bool claim) {
    for (Region& r : regions) {
      uint64_t seen = r.upper.load(std::memory_order_acquire);
      if (seen == uint64_t{upper} + 1) {
        uint64_t* root;
        while ((root = r.root.load(std::memory_order_acquire)) == nullptr) {
        }
        return root;
      }
      if (seen != 0) continue;
      if (!claim) return nullptr;
      if (r.upper.compare_exchange_strong(seen, uint64_t{upper} + 1, std::memory_order_acq_rel)) {
        r.root.store(static_cast<uint64_t*>(std::calloc(kWords[0], 8)), std::memory_order_release);
        return r.root.load(std::memory_order_relaxed);
      }
      if (seen == uint64_t{upper} + 1) return Root(upper, claim);
    }
    return nullptr;
  }
  uint64_t* Leaf(const void* p, bool claim) {
    const uint32_t a = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
    uint64_t* t = Root(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) >> 32), claim);
    for (int level = 1; t != nullptr && level < 4; ++level) {
      std::atomic<uint64_t>& child = Word(t, Index(a, level - 1));
      uint64_t next = child.load(std::memory_order_acquire);
      if (next == 0 && claim) {
        uint64_t* fresh = static_cast<uint64_t*>(std::calloc(kWords[level], 8));
        if (child.compare_exchange_strong(next, reinterpret_cast<uintptr_t>(fresh), std::memory_order_acq_rel)) {
          next = reinterpret_cast<uintptr_t>(fresh);
          tableBytes.fetch_add(kWords[level] * 8, std::memory_order_relaxed);
        } else {
          std::free(fresh);
        }
      }
      t = reinterpret_cast<uint64_t*>(next);
    }
    return t;
  }
  static std::atomic<uint32_t>& Mask(uint64_t* leaf, uint32_t a) {
    return reinterpret_cast<std::atomic<uint32_t>*>(leaf + 1)[(a >> 9) & 15];
  }
};
AtomicTableHeap gAtomicTable;
AtomicTableHeap* gAtomicTableLabels[kMemLabelCount];
// Each thread's count of live blocks, its part of the allocated total and the headroom it holds, the
// mark that its counts are in use, and its remembered leaves.
struct alignas(64) AtomicTableThread {
  std::atomic<int64_t> live{0};
  std::atomic<int64_t> held{0};
  std::atomic<int64_t> headroom{0};
  std::atomic<bool> inside{false};
  OneLockHeap::Remembered remembered[OneLockHeap::kRemembered];
};
AtomicTableThread gAtomicTableThreads[kParallelThreads];
thread_local AtomicTableThread* tAtomicTableThread = nullptr;
// Marks the thread's counts in use; false, unmarked, while a stop lasts.
bool EnterCounts(AtomicTableHeap& heap, AtomicTableThread& self) {
  self.inside.store(true, std::memory_order_relaxed);
  // The stopper's barrier orders the mark before the look on every core.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (!heap.stopping.load(std::memory_order_relaxed)) return true;
  self.inside.store(false, std::memory_order_release);
  while (heap.stopping.load(std::memory_order_acquire)) SpinWaitHint();
  return false;
}
// Every thread stopped: their headroom back in the pool, and n counted for self, raising the peak when
// the pool lacks it.
void StopAndCount(AtomicTableHeap& heap, AtomicTableThread& self, int64_t n) {
  heap.stopLock.Lock();
  heap.stopping.store(true, std::memory_order_relaxed);
  IssueProcessBarrier();
  for (AtomicTableThread& thread : gAtomicTableThreads)
    while (thread.inside.load(std::memory_order_acquire)) SpinWaitHint();
  int64_t pool = heap.pool.load(std::memory_order_relaxed), total = 0;
  for (AtomicTableThread& thread : gAtomicTableThreads) {
    pool += thread.headroom.load(std::memory_order_relaxed);
    thread.headroom.store(0, std::memory_order_relaxed);
    total += thread.held.load(std::memory_order_relaxed);
  }
  if (pool < n) {
    heap.peak.store(uint64_t(total + n), std::memory_order_relaxed);
    pool = n;
  }
  const int64_t take = pool < n + AtomicTableHeap::kHeadroomChunk ? n : n + AtomicTableHeap::kHeadroomChunk;
  self.headroom.store(take - n, std::memory_order_relaxed);
  self.held.store(self.held.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
  heap.pool.store(pool - take, std::memory_order_relaxed);
  heap.stopping.store(false, std::memory_order_release);
  heap.stopLock.Unlock();
}
// Waits, backing off, until the pool holds n, within what is left of the budget (*spent pauses so far).
bool WaitForPool(AtomicTableHeap& heap, int64_t n, int* spent) {
  for (int pause = 1; *spent < AtomicTableHeap::kPoolWaitBudget;) {
    for (int i = 0; i < pause; ++i) SpinWaitHint();
    *spent += pause;
    if (pause < AtomicTableHeap::kPoolWaitMaxPause) pause *= 2;
    if (heap.pool.load(std::memory_order_relaxed) >= n) return true;
  }
  return false;
}
void CountAllocation(AtomicTableHeap& heap, AtomicTableThread& self, int64_t n) {
  for (int waited = 0;;) {
    while (!EnterCounts(heap, self)) {
    }
    int64_t headroom = self.headroom.load(std::memory_order_relaxed);
    bool covered = headroom >= n;
    if (!covered) {
      const int64_t missing = n - headroom;
      int64_t pool = heap.pool.load(std::memory_order_relaxed);
      while (pool >= missing) {
        const int64_t take =
            pool < missing + AtomicTableHeap::kHeadroomChunk ? missing : missing + AtomicTableHeap::kHeadroomChunk;
        if (heap.pool.compare_exchange_weak(pool, pool - take, std::memory_order_relaxed)) {
          headroom += take;
          covered = true;
          break;
        }
      }
    }
    if (covered) {
      self.headroom.store(headroom - n, std::memory_order_relaxed);
      self.held.store(self.held.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
      self.inside.store(false, std::memory_order_release);
      return;
    }
    self.inside.store(false, std::memory_order_release);
    if (WaitForPool(heap, n, &waited)) continue;
    StopAndCount(heap, self, n);
    return;
  }
}
void CountFree(AtomicTableHeap& heap, AtomicTableThread& self, int64_t n) {
  while (!EnterCounts(heap, self)) {
  }
  int64_t headroom = self.headroom.load(std::memory_order_relaxed) + n;
  self.held.store(self.held.load(std::memory_order_relaxed) - n, std::memory_order_relaxed);
  if (headroom > AtomicTableHeap::kHeadroomKept) {
    heap.pool.fetch_add(headroom - AtomicTableHeap::kHeadroomChunk, std::memory_order_relaxed);
    headroom = AtomicTableHeap::kHeadroomChunk;
  }
  self.headroom.store(headroom, std::memory_order_relaxed);
  self.inside.store(false, std::memory_order_release);
}
uint64_t* AtomicTableLeaf(AtomicTableHeap& heap, const void* p, bool claim) {
  OneLockHeap::Remembered& slot =
      tAtomicTableThread->remembered[(reinterpret_cast<uintptr_t>(p) >> 13) & (OneLockHeap::kRemembered - 1)];
  if (slot.key == OneLockHeap::Key(p)) return slot.leaf;
  uint64_t* leaf = heap.Leaf(p, claim);
  if (leaf != nullptr) slot = {OneLockHeap::Key(p), leaf};
  return leaf;
}
void* MallocAtomicTable(size_t n) {
  if (n == 0) n = 1;
  if (16 + 65536 > SIZE_MAX - n) return nullptr;
  AtomicTableHeap& heap = *gAtomicTableLabels[kMemDefault];
  char* raw = static_cast<char*>(__libc_malloc(n + 23));
  if (raw == nullptr) return nullptr;
  void* user = SystemBlockHeader::Write(raw, n, 16);
  const uint32_t a = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(user));
  AtomicTableHeap::Mask(AtomicTableLeaf(heap, user, true), a).fetch_or(OneLockHeap::Bit(a), std::memory_order_relaxed);
  CountAllocation(heap, *tAtomicTableThread, int64_t(n));
  std::atomic<int64_t>& live = tAtomicTableThread->live;
  live.store(live.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  return user;
}
void FreeAtomicTable(void* p) {
  AtomicTableHeap& heap = *gAtomicTableLabels[kMemDefault];
  const uint32_t a = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
  uint64_t* leaf = AtomicTableLeaf(heap, p, false);
  // The bit is tested and cleared in one step: the block is freed by the label's allocator only when
  // that one owns it.
  if (leaf == nullptr || (AtomicTableHeap::Mask(leaf, a).fetch_and(~OneLockHeap::Bit(a), std::memory_order_relaxed) &
                          OneLockHeap::Bit(a)) == 0)
    std::abort();  // not this allocator's: the owner search is not part of this line
  CountFree(heap, *tAtomicTableThread, int64_t(SystemBlockHeader::RequestedSize(p)));
  std::atomic<int64_t>& live = tAtomicTableThread->live;
  live.store(live.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
  __libc_free(SystemBlockHeader::RawStart(p));
}
void GlibcAtomicTable(benchmark::State& state) {
  tAtomicTableThread = &gAtomicTableThreads[state.thread_index() % kParallelThreads];
  RunPairs(state, MallocAtomicTable, FreeAtomicTable);
}
#if ORVEX_BENCH_JEMALLOC
void Jemalloc(benchmark::State& state) {
  RunPairs(state, [](size_t n) { return bench_jemalloc_malloc(n); }, [](void* p) { bench_jemalloc_free(p); });
}
#endif
void MimallocPeer(benchmark::State& state) {
  Mimalloc& mi = GetMimalloc();
  RunPairs(state, [&](size_t n) { return mi.malloc(n); }, [&](void* p) { mi.free(p); });
}
void DefaultAllocator(benchmark::State& state) {
  RunPairs(
      state, [](size_t n) { return AllocateWithLabel(n, 16, kMemDefault, 0, "", __LINE__); },
      [](void* p) { FreeWithLabel(p, kMemDefault); });
}
void DynamicHeap(benchmark::State& state) {
  BaseAllocator& heap = BenchDynamicHeap();
  RunPairs(state, [&](size_t n) { return heap.Allocate(n, 16); }, [&](void* p) { heap.Deallocate(p); });
}
void TempAllocator(benchmark::State& state) {
  RunPairs(
      state, [](size_t n) { return AllocateWithLabel(n, 16, kMemTempAlloc, 0, "", __LINE__); },
      [](void* p) { FreeWithLabel(p, kMemTempAlloc); });
}

// Ours and glibc in turn on one thread, in slices of kSliceBatches batches each (a millisecond or two),
// the order turned every round. This machine's speed swings by up to twice over seconds, on every core
// at once; repetitions seconds apart, as the rows above pair them, then meet two speeds, and single
// ratios of one binary run from about 0.9 to 3.3. Slices this short see one speed on both sides. Each
// side keeps its own working set and its own walk through the sizes, the same walk as the rows above.
// Shorter slices cost ours its caches at every turn (at 512 batches the ratio read about 0.15 higher);
// at this length each side's time per pair reads within a few per cent of its own row. On several
// threads the slices would have to start together, and in step glibc's six threads took 23 and 24 ns a
// pair against 17 and 20 in their own row in the same processes, so the rows of several threads keep
// their own runs.
constexpr int kSliceBatches = 4096;

template <class PeerAlloc, class PeerFree, class OursAlloc, class OursFree>
void RunAlternated(benchmark::State& state, PeerAlloc peerAlloc, PeerFree peerFree, OursAlloc oursAlloc,
                   OursFree oursFree) {
  using Clock = std::chrono::steady_clock;
  EngineThreadScope scope;
  void* peerSet[kWorkingSet];
  void* oursSet[kWorkingSet];
  for (int i = 0; i < kWorkingSet; ++i) {
    peerSet[i] = peerAlloc(gSizes.values[(i * 131) & (kSizeCount - 1)]);
    oursSet[i] = oursAlloc(gSizes.values[(i * 131) & (kSizeCount - 1)]);
  }
  void* blocks[kBatch];
  size_t peerNext = 0, oursNext = 0;
  // Times one slice of one side.
  auto slice = [&blocks](size_t& next, auto& alloc, auto& release) {
    const Clock::time_point start = Clock::now();
    for (int b = 0; b < kSliceBatches; ++b) {
      for (int i = 0; i < kBatch; ++i) {
        blocks[i] = alloc(gSizes.values[(next + i) & (kSizeCount - 1)]);
        asm volatile("" : : "r"(blocks[i]) : "memory");
      }
      for (int i = kBatch - 1; i >= 0; --i) release(blocks[i]);
      next += kBatch;
    }
    return Clock::now() - start;
  };
  Clock::duration peerTime{}, oursTime{};
  bool peerFirst = true;
  for (auto _ : state) {
    if (peerFirst) {
      peerTime += slice(peerNext, peerAlloc, peerFree);
      oursTime += slice(oursNext, oursAlloc, oursFree);
    } else {
      oursTime += slice(oursNext, oursAlloc, oursFree);
      peerTime += slice(peerNext, peerAlloc, peerFree);
    }
    peerFirst = !peerFirst;
  }
  for (int i = kWorkingSet - 1; i >= 0; --i) {
    oursFree(oursSet[i]);
    peerFree(peerSet[i]);
  }
  state.SetItemsProcessed(state.iterations() * 2 * kSliceBatches * kBatch);
  const double pairs = double(state.iterations()) * kSliceBatches * kBatch;
  if (peerTime.count() > 0) state.counters["ratio"] = double(oursTime.count()) / double(peerTime.count());
  state.counters["ours_ns"] = std::chrono::duration<double, std::nano>(oursTime).count() / pairs;
  state.counters["glibc_ns"] = std::chrono::duration<double, std::nano>(peerTime).count() / pairs;
}

void DefaultAlternated(benchmark::State& state) {
  RunAlternated(
      state, [](size_t n) { return __libc_malloc(n); }, [](void* p) { __libc_free(p); },
      [](size_t n) { return AllocateWithLabel(n, 16, kMemDefault, 0, "", __LINE__); },
      [](void* p) { FreeWithLabel(p, kMemDefault); });
}

void PrintRatios(const RatioReporter& reporter) {
  const char* ours[] = {"alloc_free/temp", "alloc_free/dynamic_heap", "alloc_free/default"};
  const char* peers[] = {"alloc_free/glibc", "alloc_free/jemalloc", "alloc_free/mimalloc",
                         "alloc_free/glibc_exact_stats", "alloc_free/glibc_exact_stats_locked",
                         "alloc_free/glibc_one_lock", "alloc_free/glibc_atomic"};
  std::printf("\nTime per allocate+free pair, as a ratio of the peer's (below 1: ours is faster)\n");
  for (int threads : {1, kParallelThreads}) {
    // The floor the exact statistics set: glibc with the shared total and peak, beside glibc alone.
    const double floor = reporter.NsPerItem("alloc_free/glibc_exact_stats", "", threads);
    const double glibc = reporter.NsPerItem("alloc_free/glibc", "", threads);
    if (floor > 0 && glibc > 0)
      std::printf("  %-26s %d thread%s: %6.2f ns | vs glibc %.2f\n", "alloc_free/glibc_exact_stats", threads,
                  threads == 1 ? " " : "s", floor, floor / glibc);
    // With a lock taken per operation as well: the floor of an allocator that guards its records so.
    const double locked = reporter.NsPerItem("alloc_free/glibc_exact_stats_locked", "", threads);
    if (locked > 0 && glibc > 0)
      std::printf("  %-26s %d thread%s: %6.2f ns | vs glibc %.2f\n", "alloc_free/glibc_exact_stats_locked",
                  threads, threads == 1 ? " " : "s", locked, locked / glibc);
    // What the rules force of the default allocator, under one allocator-wide lock, and nothing more.
    const double oneLock = reporter.NsPerItem("alloc_free/glibc_one_lock", "", threads);
    if (oneLock > 0 && glibc > 0)
      std::printf("  %-26s %d thread%s: %6.2f ns | vs glibc %.2f\n", "alloc_free/glibc_one_lock", threads,
                  threads == 1 ? " " : "s", oneLock, oneLock / glibc);
    // The same without a lock, each step in its fastest exact form: the reference on several threads.
    const double atomic = reporter.NsPerItem("alloc_free/glibc_atomic", "", threads);
    if (atomic > 0 && glibc > 0)
      std::printf("  %-26s %d thread%s: %6.2f ns | vs glibc %.2f\n", "alloc_free/glibc_atomic", threads,
                  threads == 1 ? " " : "s", atomic, atomic / glibc);
    for (const char* mine : ours) {
      const double m = reporter.NsPerItem(mine, "", threads);
      if (m < 0) continue;
      std::printf("  %-26s %d thread%s: %6.2f ns", mine, threads, threads == 1 ? " " : "s", m);
      for (const char* peer : peers) {
        const double p = reporter.NsPerItem(peer, "", threads);
        if (p > 0) std::printf(" | vs %s %.2f", peer + 11, m / p);
      }
      std::printf("\n");
    }
  }
  // Repetitions (--benchmark_repetitions) give each ratio to glibc a spread as well.
  std::printf("\nPer repetition, as a ratio of glibc's\n");
  for (int threads : {1, kParallelThreads}) {
    PrintRatioSpreadLine(reporter, "alloc_free/glibc_exact_stats, " + std::to_string(threads) + " thread(s)",
                         "alloc_free/glibc_exact_stats", "alloc_free/glibc", "", threads);
    PrintRatioSpreadLine(reporter, "alloc_free/glibc_exact_stats_locked, " + std::to_string(threads) + " thread(s)",
                         "alloc_free/glibc_exact_stats_locked", "alloc_free/glibc", "", threads);
    PrintRatioSpreadLine(reporter, "alloc_free/glibc_one_lock, " + std::to_string(threads) + " thread(s)",
                         "alloc_free/glibc_one_lock", "alloc_free/glibc", "", threads);
    PrintRatioSpreadLine(reporter, "alloc_free/glibc_atomic, " + std::to_string(threads) + " thread(s)",
                         "alloc_free/glibc_atomic", "alloc_free/glibc", "", threads);
    for (const char* mine : ours)
      PrintRatioSpreadLine(reporter, std::string(mine) + ", " + std::to_string(threads) + " thread(s)", mine,
                           "alloc_free/glibc", "", threads);
  }
  std::printf("\nPer repetition, as a ratio of glibc with the exact shared statistics\n");
  for (int threads : {1, kParallelThreads})
    for (const char* mine : ours)
      PrintRatioSpreadLine(reporter, std::string(mine) + ", " + std::to_string(threads) + " thread(s)", mine,
                           "alloc_free/glibc_exact_stats", "", threads);
  std::printf("\nPer repetition, as a ratio of glibc with the exact shared statistics and a lock per operation\n");
  for (int threads : {1, kParallelThreads})
    PrintRatioSpreadLine(reporter, "alloc_free/default, " + std::to_string(threads) + " thread(s)",
                         "alloc_free/default", "alloc_free/glibc_exact_stats_locked", "", threads);
  std::printf("\nPer repetition, as a ratio of what the rules force, under one allocator-wide lock\n");
  for (int threads : {1, kParallelThreads})
    PrintRatioSpreadLine(reporter, "alloc_free/default, " + std::to_string(threads) + " thread(s)",
                         "alloc_free/default", "alloc_free/glibc_one_lock", "", threads);
  std::printf("\nPer repetition, as a ratio of what the rules force, without a lock\n");
  for (int threads : {1, kParallelThreads})
    for (const char* mine : {"alloc_free/default", "alloc_free/dynamic_heap"})
      PrintRatioSpreadLine(reporter, std::string(mine) + ", " + std::to_string(threads) + " thread(s)", mine,
                           "alloc_free/glibc_atomic", "", threads);
  std::printf("\nOurs and glibc in turn on one thread, slices of %d batches, as a ratio of glibc's\n", kSliceBatches);
  PrintAlternatedRatioLine(reporter, "alloc_free_alternated/default, 1 thread(s)", "alloc_free_alternated/default");
  // On one thread the aim is read from ours and glibc in turn, which see one speed of the machine.
  RecordAlternatedAim(reporter, "default allocator, allocate+free, 1 thread", "<= 2", "alloc_free_alternated/default",
                      "glibc malloc/free, in turn");
  RecordAim(reporter, "  the same, ours and glibc in repetitions of their own", "-", "alloc_free/default",
            "alloc_free/glibc", "glibc malloc/free");
  // A floor, not a reference: it keeps the statistics but takes no lock, writes no header and sets no
  // table bit, all of which the rules ask of the default allocator, so no allocator keeping them with
  // locked instructions meets it.
  RecordAim(reporter, "  floor: glibc with the exact shared statistics only", "(less than the rules force)",
            "alloc_free/glibc_exact_stats", "alloc_free/glibc", "glibc malloc/free");
  RecordAim(reporter, "  default allocator against that floor", "-", "alloc_free/default",
            "alloc_free/glibc_exact_stats", "glibc with the exact shared statistics");
  // The allocator guards its statistics and table with one lock of its own, so every operation takes
  // it once; under it the statistics need no locked instruction of their own. The reference does the
  // rest the rules force as well: the label lookup, the block header and the address table's bit.
  RecordAim(reporter,
            "  reference: glibc with the label lookup, the header, the address table bit and the statistics "
            "under one lock",
            "(what the rule forces)", "alloc_free/glibc_one_lock", "alloc_free/glibc", "glibc malloc/free");
  RecordAim(reporter, "  default allocator against that reference", "<= 1.2", "alloc_free/default",
            "alloc_free/glibc_one_lock", "what the rules force under one lock");
  // Without a lock, each step in its fastest exact form: one locked instruction on the block's own leaf
  // per operation, the counts in plain stores within headroom below the peak. On one thread the
  // one-lock form is cheaper still.
  RecordAim(reporter, "  glibc with what the rules force, without a lock (fastest exact form)", "(the lock-free form)",
            "alloc_free/glibc_atomic", "alloc_free/glibc", "glibc malloc/free");
  RecordAim(reporter, "  default allocator against the lock-free form", "-", "alloc_free/default",
            "alloc_free/glibc_atomic", "what the rules force without a lock");
  // On six threads the exact total and peak need headroom below the peak moved between the threads as
  // they allocate and free near it (see the lock-free reference): the rows aim at 4 of glibc, and at
  // 1.5 of that reference.
  RecordAim(reporter, "default allocator, allocate+free, 6 threads", "<= 4", "alloc_free/default",
            "alloc_free/glibc", "glibc malloc/free", AimKind::kTime, "", kParallelThreads);
  RecordAim(reporter, "  reference: what the rules force, without a lock, 6 threads", "(what the rule forces)",
            "alloc_free/glibc_atomic", "alloc_free/glibc", "glibc malloc/free", AimKind::kTime, "", kParallelThreads);
  RecordAim(reporter, "  default allocator against that reference, 6 threads", "<= 1.5", "alloc_free/default",
            "alloc_free/glibc_atomic", "what the rules force without a lock", AimKind::kTime, "", kParallelThreads);
  RecordAim(reporter, "dynamic heap, allocate+free, 6 threads", "<= 4", "alloc_free/dynamic_heap",
            "alloc_free/glibc", "glibc malloc/free", AimKind::kTime, "", kParallelThreads);
  RecordAim(reporter, "  dynamic heap against that reference, 6 threads", "<= 1.5", "alloc_free/dynamic_heap",
            "alloc_free/glibc_atomic", "what the rules force without a lock", AimKind::kTime, "", kParallelThreads);
  // The statistics alone, without the table, the header or the label: less than the rules force.
  RecordAim(reporter, "  floor: glibc with the exact shared statistics only, 6 threads", "(less than the rules force)",
            "alloc_free/glibc_exact_stats", "alloc_free/glibc", "glibc malloc/free", AimKind::kTime, "",
            kParallelThreads);
  RecordAim(reporter, "  default allocator against that floor, 6 threads", "-", "alloc_free/default",
            "alloc_free/glibc_exact_stats", "glibc with the exact shared statistics", AimKind::kTime, "",
            kParallelThreads);
}

void Register(const char* name, void (*fn)(benchmark::State&)) {
  benchmark::RegisterBenchmark(name, fn)->Threads(1)->Threads(kParallelThreads)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  for (OneLockHeap*& entry : gOneLockLabels) entry = &gOneLock;
  for (AtomicTableHeap*& entry : gAtomicTableLabels) entry = &gAtomicTable;
  // A missing peer is a broken set-up: without it the ratios mean nothing.
#if !ORVEX_BENCH_JEMALLOC
  std::fprintf(stderr, "memory_bench: built without the jemalloc peer\n");
  return 1;
#endif
  // The lock-free reference stops its threads with the expedited memory barrier.
  if (!CanIssueProcessBarrier()) {
    std::fprintf(stderr, "memory_bench: the expedited memory barrier is not available\n");
    return 1;
  }
  if (GetMimalloc().malloc == nullptr) {
    std::fprintf(stderr, "memory_bench: libmimalloc.so.2 could not be loaded\n");
    return 1;
  }
  Register("alloc_free/glibc", Glibc);
#if ORVEX_BENCH_JEMALLOC
  Register("alloc_free/jemalloc", Jemalloc);
#endif
  Register("alloc_free/mimalloc", MimallocPeer);
  Register("alloc_free/glibc_exact_stats", GlibcExactStats);
  Register("alloc_free/glibc_exact_stats_locked", GlibcExactStatsLocked);
  Register("alloc_free/glibc_one_lock", GlibcOneLock);
  Register("alloc_free/glibc_atomic", GlibcAtomicTable);
  Register("alloc_free/default", DefaultAllocator);
  Register("alloc_free/dynamic_heap", DynamicHeap);
  Register("alloc_free/temp", TempAllocator);
  benchmark::RegisterBenchmark("alloc_free_alternated/default", DefaultAlternated)->Threads(1)->UseRealTime();

  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
