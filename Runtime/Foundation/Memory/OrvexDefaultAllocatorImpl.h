#pragma once
// Template definitions of OrvexDefaultAllocator. The engine compiles them once, for the system heap;
// tests include this file to run the allocator over a heap they control.
#include "Runtime/Foundation/Memory/OrvexDefaultAllocator.h"

#include <sched.h>

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/HeadroomBelowPeak.h"
#include "Runtime/Foundation/Base/ReportSink.h"
#include "Runtime/Foundation/Memory/SystemBlockHeader.h"
#include "Runtime/Foundation/Threads/ProcessBarrier.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"

namespace OrvexDefaultAllocatorDetail {
// Headroom below the peak (HeadroomBelowPeak.h): a shard takes 1 KiB beyond what it lacks and keeps
// up to 16 KiB, so that the room a thread's frees give back serves its own next batch without the
// pool's line. Kept to 4 KiB, six threads working near the peak spent about a third of their time on
// that line; kept larger, the room the others held ran the pool dry and every shard was stopped, until
// a shard short of room gathered it from the others instead (GatherHeadroom).
constexpr HeadroomBelowPeak::Sizing kHeadroom{1024, 16 * 1024};
// While the shards count in the shared total, each of them tries every this many blocks to share the
// room below the peak out again with a stop, however little room there is: threads that each hold a
// few blocks at a time stand always close to the peak they set, and would count in the shared lines
// for good. A stop that finds too little room for the block stays in the shared total; while the peak
// keeps rising (threads all growing at once) each try costs a stop or two and a wait for the pool,
// spread over this many blocks.
constexpr uint64_t kSharedTotalRetry = uint64_t(1) << 14;
// How long an allocation that finds the pool dry waits for room to come back before it stops every
// shard, in pauses: the busy shards give room back as their blocks go, several times in that while,
// and a stop holds every thread up (with a barrier on every core when shards are biased) where
// waiting costs this thread alone. Waiting longer only delays a stop when nobody gives room back.
constexpr int kPoolWaitBudget = 512;
constexpr int kPoolWaitMaxPause = 16;
constexpr size_t kTableWords[4] = {129, 129, 33, 17};
// What a shard asked to give keeps: all but what its caller lacks, and a chunk at least, for its next
// few blocks. Giving more would send it asking in turn as soon as its next batch outgrows the rest.
inline int64_t KeepOnGiving(int64_t headroom, int64_t asked) {
  return headroom - asked > kHeadroom.chunk ? headroom - asked : kHeadroom.chunk;
}

inline uint32_t Upper(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) >> 32); }
inline uint32_t Lower(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
inline uint64_t* Child(const uint64_t* table, size_t index) { return reinterpret_cast<uint64_t*>(table[index]); }
// Word index of the next step at each level (word 0 is the count).
inline size_t Index(uint32_t a, int level) {
  switch (level) {
    case 0: return 1 + ((a >> 25) & 127);
    case 1: return 1 + ((a >> 18) & 127);
    case 2: return 1 + ((a >> 13) & 31);
    default: return 1 + ((a >> 9) & 15);
  }
}
// A leaf holds its count in word 0 and then sixteen 32-bit masks, one per 512 bytes of addresses, in
// which bit number (bits 4 to 8) belongs to the address. Packed, the count and the masks lie within 72
// bytes, mostly on one cache line.
inline uint32_t& LeafMask(uint64_t* leaf, uint32_t a) { return reinterpret_cast<uint32_t*>(leaf + 1)[(a >> 9) & 15]; }
inline uint32_t LeafMask(const uint64_t* leaf, size_t index) { return reinterpret_cast<const uint32_t*>(leaf + 1)[index]; }
inline uint32_t BitOf(uint32_t a) { return uint32_t{1} << ((a >> 4) & 31); }
// Registers p in its leaf: its bit and the leaf's count. The bit is not tested first, which would
// cost every allocation a load and a branch: a block registered twice (its raw block freed behind the
// allocator's back and handed out again) leaves the count above the bits, which CheckIntegrity reports.
inline void SetLeafBit(uint64_t* leaf, const void* p) {
  const uint32_t a = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
  LeafMask(leaf, a) |= BitOf(a);
  ++leaf[0];
}
}  // namespace OrvexDefaultAllocatorDetail

using namespace OrvexDefaultAllocatorDetail;

// The count of a region's first table is shared by the shards (each owns some of its slots); every
// other table is touched by one shard only, under its lock.
inline uint64_t RootCount(const uint64_t* table) { return __atomic_load_n(&table[0], __ATOMIC_RELAXED); }

template <class LLAlloc>
OrvexDefaultAllocator<LLAlloc>::OrvexDefaultAllocator(const char* name) : BaseAllocator(name) {}

template <class LLAlloc>
inline __attribute__((always_inline)) typename OrvexDefaultAllocator<LLAlloc>::Shard&
OrvexDefaultAllocator<LLAlloc>::ShardOf(const void* p) {
  const uint64_t hash = RangeHash(p);
  const uint64_t entry = m_RangeShards[hash >> (64 - kRangeEntryBits)].load(std::memory_order_acquire);
  if (__builtin_expect((entry >> 8) == (uint64_t(reinterpret_cast<uintptr_t>(p)) >> kRangeShift) + 1, 1))
    return m_Shards[entry & 0xff];
  return m_Shards[RangeShardSlow(p, true)];
}

template <class LLAlloc>
inline __attribute__((always_inline)) typename OrvexDefaultAllocator<LLAlloc>::Shard*
OrvexDefaultAllocator<LLAlloc>::FindShard(const void* p) const {
  const uint64_t hash = RangeHash(p);
  const uint64_t entry = m_RangeShards[hash >> (64 - kRangeEntryBits)].load(std::memory_order_acquire);
  if (__builtin_expect((entry >> 8) == (uint64_t(reinterpret_cast<uintptr_t>(p)) >> kRangeShift) + 1, 1))
    return const_cast<Shard*>(&m_Shards[entry & 0xff]);
  const int index = RangeShardSlow(p, false);
  return index < 0 ? nullptr : const_cast<Shard*>(&m_Shards[index]);
}

template <class LLAlloc>
__attribute__((noinline)) int OrvexDefaultAllocator<LLAlloc>::RangeShardSlow(const void* p, bool give) const {
  const uint64_t hash = RangeHash(p);
  const uint64_t range = uint64_t(reinterpret_cast<uintptr_t>(p)) >> kRangeShift;
  std::atomic<uint64_t>& slot = m_RangeShards[hash >> (64 - kRangeEntryBits)];
  uint64_t entry = slot.load(std::memory_order_acquire);
  for (;;) {
    if ((entry >> 8) == range + 1) return int(entry & 0xff);
    // Held by another range: this one goes to its hash's shard, as every caller finds.
    if (entry != 0) return int(hash >> (64 - kShardBits));
    if (!give) return -1;
    const uint64_t mine = ((range + 1) << 8) | uint64_t(FewestTablesShard());
    if (slot.compare_exchange_strong(entry, mine, std::memory_order_acq_rel, std::memory_order_acquire))
      return int(mine & 0xff);
  }
}

template <class LLAlloc>
int OrvexDefaultAllocator<LLAlloc>::FewestTablesShard() const {
  // A shard without tables has no block: the first such from the turning start is taken.
  const uint32_t start = m_NextShard.fetch_add(1, std::memory_order_relaxed);
  int best = int(start & (kShards - 1));
  uint64_t bestBytes = m_Shards[best].tableBytes.load(std::memory_order_relaxed);
  for (int i = 1; i < kShards && bestBytes != 0; ++i) {
    const int index = int((start + uint32_t(i)) & (kShards - 1));
    const uint64_t bytes = m_Shards[index].tableBytes.load(std::memory_order_relaxed);
    if (bytes < bestBytes) {
      best = index;
      bestBytes = bytes;
    }
  }
  return best;
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::FreeTree(uint64_t* table, int level) {
  if (level + 1 < int(kLevels))
    for (size_t word = 1; word < kTableWords[level]; ++word)
      if (uint64_t* child = Child(table, word)) FreeTree(child, level + 1);
  LLAlloc::Free(table, kTableWords[level] * 8);
}

template <class LLAlloc>
OrvexDefaultAllocator<LLAlloc>::~OrvexDefaultAllocator() {
  // An allocator made later at the same address starts its turns from the same number: the run this
  // thread counted here must not pass for a run there.
  if (tRun.allocator == this) tRun = {};
  for (int level = 0; level < int(kLevels); ++level)
    if (uint64_t* table = m_ReserveTables[level].load(std::memory_order_relaxed))
      LLAlloc::Free(table, kTableWords[level] * 8);
  for (Shard& shard : m_Shards)
    for (int level = 1; level < int(kLevels); ++level)
      while (uint64_t* table = shard.spareTables[level]) {
        shard.spareTables[level] = reinterpret_cast<uint64_t*>(table[0]);
        LLAlloc::Free(table, kTableWords[level] * 8);
      }
  for (Region& region : m_Regions)
    if (uint64_t* root = region.table.load(std::memory_order_relaxed)) FreeTree(root, 0);
  RegionChunk* chunk = m_ExtraChunks.load(std::memory_order_relaxed);
  while (chunk != nullptr) {
    for (Region& region : chunk->regions)
      if (uint64_t* root = region.table.load(std::memory_order_relaxed)) FreeTree(root, 0);
    RegionChunk* next = chunk->next.load(std::memory_order_relaxed);
    chunk->~RegionChunk();
    LLAlloc::Free(chunk, sizeof(RegionChunk));
    chunk = next;
  }
}

template <class LLAlloc>
uint64_t* OrvexDefaultAllocator<LLAlloc>::TakeReserve(int level) {
  uint64_t* table;
  {
    AllocatorLock::AutoLock lock(m_StructureLock);
    table = m_ReserveTables[level].exchange(nullptr, std::memory_order_relaxed);
  }
  if (table != nullptr) std::memset(table, 0, kTableWords[level] * 8);
  return table;
}

template <class LLAlloc>
uint64_t* OrvexDefaultAllocator<LLAlloc>::NewTable(Shard& shard, int level) {
  const size_t bytes = kTableWords[level] * 8;
  ForgetLoopLeaf();
  uint64_t* table = shard.spareTables[level];
  if (table != nullptr) {
    shard.spareTables[level] = reinterpret_cast<uint64_t*>(table[0]);
    shard.spareTableCount[level] -= 1;
    // Emptied tables hold only zeros past the link: every bit and child was cleared on the way out.
    table[0] = 0;
  } else {
    table = static_cast<uint64_t*>(LLAlloc::CallocChecked(kTableWords[level], 8));
    if (table == nullptr) table = TakeReserve(level);
    if (table == nullptr) return nullptr;
  }
  shard.tableBytes.store(shard.tableBytes.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
  return table;
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::ForgetPaths(Shard& shard, const uint64_t* table, int level, const void* p) {
  // A table above the leaves is freed only without leaves beneath it, which took their entries along.
  if (level + 1 != int(kLevels)) return;
  // A leaf is remembered only under the key of its own addresses, p's, so in the one entry that key
  // maps to.
  PathCacheEntry& cached = shard.pathCache[PathKey(p) & (kPathCacheSize - 1)];
  if (cached.leaf == table) cached.key = kNoKey;
  // Under the one lock the holder has the whole allocator, the one-lock way's leaves too; a shard's
  // holder leaves them, and they are emptied on the way back to the one lock.
  if (!m_Sharded.load(std::memory_order_relaxed)) {
    PathCacheEntry& alone = AlonePathOf(p);
    if (alone.leaf == table) alone.key = kNoKey;
  }
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::RememberAlonePath(Shard& shard, const void* p) {
  if (uint64_t* leaf = CachedLeaf(shard, p)) AlonePathOf(p) = {PathKey(p), leaf};
}

template <class LLAlloc>
inline __attribute__((always_inline)) uint64_t* OrvexDefaultAllocator<LLAlloc>::CachedLeaf(Shard& shard, const void* p) {
  const uintptr_t key = PathKey(p);
  const PathCacheEntry& entry = shard.pathCache[key & (kPathCacheSize - 1)];
  return entry.key == key ? entry.leaf : nullptr;
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::FreeTable(Shard& shard, uint64_t* table, int level, const void* p) {
  TakeTableOut(shard, table, level, p);
  ReleaseTable(shard, table, level);
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::TakeTableOut(Shard& shard, const uint64_t* table, int level, const void* p,
                                                  bool forgetPaths) {
  // Remembered paths through this table go with it.
  if (forgetPaths) ForgetPaths(shard, table, level, p);
  if (table == shard.reparkLeaf) shard.reparkLeaf = nullptr;
  ForgetLoopLeaf();
  shard.tableBytes.store(shard.tableBytes.load(std::memory_order_relaxed) - kTableWords[level] * 8,
                         std::memory_order_relaxed);
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::ReleaseTable(Shard& shard, uint64_t* table, int level) {
  if (m_ReserveTables[level].load(std::memory_order_relaxed) == nullptr) {
    AllocatorLock::AutoLock lock(m_StructureLock);
    uint64_t* expected = nullptr;
    if (m_ReserveTables[level].compare_exchange_strong(expected, table, std::memory_order_relaxed)) return;
  }
  if (shard.spareTableCount[level] < kSpareTablesPerLevel) {
    table[0] = reinterpret_cast<uintptr_t>(shard.spareTables[level]);
    shard.spareTables[level] = table;
    shard.spareTableCount[level] += 1;
  } else {
    LLAlloc::Free(table, kTableWords[level] * 8);
  }
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::AddChild(uint64_t* parent, int level) {
  if (level != 0) {
    ++parent[0];
    return;
  }
  // A region's first table is in use while anything hangs beneath it.
  if (__atomic_fetch_add(&parent[0], 1, __ATOMIC_RELAXED) == 0)
    m_RootTableBytes.fetch_add(kLevel1Words * 8, std::memory_order_relaxed);
}

template <class LLAlloc>
uint64_t OrvexDefaultAllocator<LLAlloc>::RemoveChild(uint64_t* parent, int level) {
  if (level != 0) return --parent[0];
  const uint64_t left = __atomic_sub_fetch(&parent[0], 1, __ATOMIC_RELAXED);
  if (left == 0) m_RootTableBytes.fetch_sub(kLevel1Words * 8, std::memory_order_relaxed);
  return left;
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::EnsureReserve() {
  for (int level = 0; level < int(kLevels); ++level) {
    if (m_ReserveTables[level].load(std::memory_order_relaxed) == nullptr) {
      uint64_t* table = static_cast<uint64_t*>(LLAlloc::CallocChecked(kTableWords[level], 8));
      if (table == nullptr) return false;
      m_ReserveTables[level].store(table, std::memory_order_relaxed);
    }
  }
  return true;
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::EnsureFreeRegion() {
  // Regions are claimed in order and kept, so the last one tells whether any is left.
  if (m_Regions[kFixedRegions - 1].table.load(std::memory_order_relaxed) == nullptr) return true;
  for (RegionChunk* chunk = m_ExtraChunks.load(std::memory_order_relaxed); chunk != nullptr;
       chunk = chunk->next.load(std::memory_order_relaxed))
    if (chunk->regions[kChunkRegions - 1].table.load(std::memory_order_relaxed) == nullptr) return true;
  void* memory = LLAlloc::CallocChecked(1, sizeof(RegionChunk));
  if (memory == nullptr) return false;
  RegionChunk* chunk = new (memory) RegionChunk();
  // Chunks are searched from the first: a new one goes at the end, behind every chunk in use.
  std::atomic<RegionChunk*>* link = &m_ExtraChunks;
  while (RegionChunk* next = link->load(std::memory_order_relaxed)) link = &next->next;
  link->store(chunk, std::memory_order_release);
  return true;
}

template <class LLAlloc>
uint64_t* OrvexDefaultAllocator<LLAlloc>::FindRootTable(uint32_t upper) const {
  // Claimed regions come first, in the fixed array and then in the chunks: the first unclaimed one
  // ends the search.
  for (const Region& r : m_Regions) {
    uint64_t* table = r.table.load(std::memory_order_acquire);
    if (table == nullptr) return nullptr;
    if (r.upper == upper) return table;
  }
  for (const RegionChunk* chunk = m_ExtraChunks.load(std::memory_order_acquire); chunk != nullptr;
       chunk = chunk->next.load(std::memory_order_acquire))
    for (const Region& r : chunk->regions) {
      uint64_t* table = r.table.load(std::memory_order_acquire);
      if (table == nullptr) return nullptr;
      if (r.upper == upper) return table;
    }
  return nullptr;
}

template <class LLAlloc>
template <class Visit>
bool OrvexDefaultAllocator<LLAlloc>::ForEachClaimedRegion(Visit visit) {
  for (Region& r : m_Regions) {
    if (r.table.load(std::memory_order_relaxed) == nullptr) return false;
    if (visit(r)) return true;
  }
  for (RegionChunk* chunk = m_ExtraChunks.load(std::memory_order_relaxed); chunk != nullptr;
       chunk = chunk->next.load(std::memory_order_relaxed))
    for (Region& r : chunk->regions) {
      if (r.table.load(std::memory_order_relaxed) == nullptr) return false;
      if (visit(r)) return true;
    }
  return false;
}

template <class LLAlloc>
uint64_t* OrvexDefaultAllocator<LLAlloc>::ClaimRegion(uint32_t upper, bool allowEmptied, bool* extra, bool* emptied) {
  // Every upper half, 0 included, owns a region of its own: sharing one would alias addresses 4 GiB
  // apart onto the same bit.
  AllocatorLock::AutoLock lock(m_StructureLock);
  if (uint64_t* table = FindRootTable(upper)) return table;
  Region* region = nullptr;
  for (Region& r : m_Regions)
    if (r.table.load(std::memory_order_relaxed) == nullptr) {
      region = &r;
      break;
    }
  // A region whose blocks are all gone serves a new upper half before any region beyond the fixed ones
  // is taken; handing it over needs every shard held (see TakeOverEmptiedRegion).
  if (region == nullptr && allowEmptied && ForEachClaimedRegion([this](Region& r) {
        const uint64_t* root = r.table.load(std::memory_order_relaxed);
        return RootCount(root) == uint64_t(ParkedBeneath(root));
      })) {
    *emptied = true;
    return nullptr;
  }
  if (region == nullptr) {
    if (!EnsureFreeRegion()) return nullptr;
    for (RegionChunk* chunk = m_ExtraChunks.load(std::memory_order_relaxed); region == nullptr && chunk != nullptr;
         chunk = chunk->next.load(std::memory_order_relaxed))
      for (Region& r : chunk->regions)
        if (r.table.load(std::memory_order_relaxed) == nullptr) {
          region = &r;
          break;
        }
    *extra = true;
  }
  uint64_t* table = static_cast<uint64_t*>(LLAlloc::CallocChecked(kLevel1Words, 8));
  if (table == nullptr) {
    table = m_ReserveTables[0].exchange(nullptr, std::memory_order_relaxed);
    if (table == nullptr) return nullptr;
    std::memset(table, 0, kLevel1Words * 8);
  }
  region->upper = upper;
  region->table.store(table, std::memory_order_release);
  return table;
}

template <class LLAlloc>
inline __attribute__((always_inline)) typename OrvexDefaultAllocator<LLAlloc>::Held
OrvexDefaultAllocator<LLAlloc>::Enter(Shard& shard) const {
  // A shard biased to this thread exists only in the shards' way, which cannot end while the thread
  // is inside (going back stops every shard first).
  if (EnterShardBiased(shard)) return Held{&shard, true};
  // Taken, the one lock means the one-lock way: the shards' way keeps it taken for as long as it
  // lasts. A shard's lock taken, the mode read then is right: it goes back to the one-lock way only
  // under every lock.
  for (;;) {
    if (!m_Sharded.load(std::memory_order_acquire)) {
      if (EnterBiased()) return Held{nullptr};
      if (__builtin_expect(m_OneLock.TryLock(), 1)) return Held{nullptr};
      // Held for a bias: the lock passes to this thread once the bias's thread is out of it.
      if (RevokeBias()) return Held{nullptr};
      // Another thread holds it: from now on threads take the locks of the shards they use. Whoever
      // gets the one lock next turns to the shards' way and keeps it; the others stop waiting once
      // they see the mode changed, or a bias that holds the lock for good.
      if (m_OneLock.LockUnless([this] {
            return m_Sharded.load(std::memory_order_acquire) || m_Bias.owner.load(std::memory_order_relaxed) != nullptr;
          })) {
        auto& turns = const_cast<std::atomic<uint32_t>&>(m_ShardedTurns);
        turns.store(turns.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        const uint64_t peak = Read(m_PeakAllocatedBytes);
        const_cast<std::atomic<uint64_t>&>(m_ShardedPeak).store(peak, std::memory_order_relaxed);
        // No shard holds headroom yet: all of it below the peak is in the pool.
        const_cast<std::atomic<int64_t>&>(m_HeadroomPool)
            .store(int64_t(peak - Read(m_AllocatedBytes)), std::memory_order_relaxed);
        // The shards' holders make and free tables beside each other: none may write this then.
        m_LoopLeaf = nullptr;
        const_cast<std::atomic<bool>&>(m_Sharded).store(true, std::memory_order_release);
      }
      continue;
    }
    shard.lock.Lock();
    if (m_Sharded.load(std::memory_order_acquire)) {
      // Calls are made and ended under the lock: none is open now.
      const uintptr_t gate = shard.gate.load(std::memory_order_relaxed);
      if (__builtin_expect(gate != 0 && gate != AllocatorGate::Word(tAllocatorBiasSlot), 0))
        RevokeShardBias(shard, AllocatorGate::Owner(gate));
      return Held{&shard};
    }
    shard.lock.Unlock();
  }
}

template <class LLAlloc>
inline __attribute__((always_inline)) void OrvexDefaultAllocator<LLAlloc>::Leave(Held held) const {
  if (HeldAlone(held)) {
    LeaveOne();
  } else if (held.biased) {
    tAllocatorBiasSlot->inside.store(nullptr, std::memory_order_release);
  } else {
    CountShardRun(*held.shard);
    held.shard->lock.Unlock();
  }
}

template <class LLAlloc>
inline __attribute__((always_inline)) bool OrvexDefaultAllocator<LLAlloc>::EnterShardBiased(Shard& shard) const {
#if defined(__SANITIZE_THREAD__)
  (void)shard;
  return false;
#else
  AllocatorBiasSlot* const self = tAllocatorBiasSlot;
  const uintptr_t mine = AllocatorGate::Word(self);
  if (__builtin_expect((shard.gate.load(std::memory_order_relaxed) & ~AllocatorGate::kCalls) != mine, 0))
    return false;
  self->inside.store(&shard, std::memory_order_relaxed);
  // Only the compiler is held back here: whoever takes the bias away, or stops every shard, makes
  // every core order this store before the loads below with its barrier.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // Acquire: a stop that ended before wrote the shard's counts (its headroom) and cleared the flag.
  const uintptr_t gate = shard.gate.load(std::memory_order_relaxed);
  if (__builtin_expect(gate == mine && !m_ShardsStopped.load(std::memory_order_acquire), 1)) return true;
  return EnterShardCalled(shard, gate);
#endif
}

template <class LLAlloc>
inline __attribute__((always_inline)) typename OrvexDefaultAllocator<LLAlloc>::Shard*
OrvexDefaultAllocator<LLAlloc>::EnterOwnShard(const void* p, AllocatorBiasSlot* self) const {
#if defined(__SANITIZE_THREAD__)
  (void)p;
  (void)self;
  return nullptr;
#else
  const uint64_t entry = m_RangeShards[RangeHash(p) >> (64 - kRangeEntryBits)].load(std::memory_order_acquire);
  if (__builtin_expect((entry >> 8) != (uint64_t(reinterpret_cast<uintptr_t>(p)) >> kRangeShift) + 1, 0))
    return nullptr;
  Shard& shard = const_cast<Shard&>(m_Shards[entry & 0xff]);
  // No slot of a thread is 0, the gate of a shard biased to nobody: under the one lock every gate is.
  const uintptr_t mine = AllocatorGate::Word(self);
  if (shard.gate.load(std::memory_order_relaxed) != mine) return nullptr;
  self->inside.store(&shard, std::memory_order_relaxed);
  // As in EnterShardBiased: a taker's or a stop's barrier orders this store before the loads below.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (__builtin_expect(shard.gate.load(std::memory_order_relaxed) == mine &&
                           !m_ShardsStopped.load(std::memory_order_acquire),
                       1))
    return &shard;
  self->inside.store(nullptr, std::memory_order_release);
  return nullptr;
#endif
}

template <class LLAlloc>
__attribute__((noinline)) bool OrvexDefaultAllocator<LLAlloc>::EnterShardCalled(Shard& shard, uintptr_t seen) const {
  AllocatorBiasSlot* const self = tAllocatorBiasSlot;
  // A call is open only while its caller holds the shard's lock, which no stop then holds: with the
  // flag raised the owner stays out, and a caller waiting meanwhile gives up.
  if ((seen & AllocatorGate::kCalls) != 0 && (seen & ~AllocatorGate::kCalls) == AllocatorGate::Word(self) &&
      !m_ShardsStopped.load(std::memory_order_acquire)) {
    Shard& mutableShard = const_cast<Shard&>(shard);
    // The call was seen with a plain load: what its caller wrote before it is read after this.
    std::atomic_thread_fence(std::memory_order_acquire);
    const int64_t keep = KeepOnGiving(mutableShard.headroom, shard.asked.load(std::memory_order_relaxed));
    return AllocatorGate::Answer(mutableShard.gate, seen, self, mutableShard.headroom,
                                 const_cast<std::atomic<int64_t>&>(m_HeadroomPool), keep);
  }
  self->inside.store(nullptr, std::memory_order_release);
  return false;
}

template <class LLAlloc>
__attribute__((noinline)) void OrvexDefaultAllocator<LLAlloc>::RevokeShardBias(Shard& shard,
                                                                              const AllocatorBiasSlot* owner) const {
  shard.gate.store(0, std::memory_order_relaxed);
  if (shard.runToBiasShift < kLastShardRunToBiasShift) shard.runToBiasShift += 1;
  shard.lastTaker = 0;
  // The owner's mark of being inside is then seen here, or the owner sees its bias gone.
  IssueProcessBarrier();
  WaitUntilOut(owner, &shard);
}

template <class LLAlloc>
inline __attribute__((always_inline)) void OrvexDefaultAllocator<LLAlloc>::CountShardRun(Shard& shard) const {
  if (CountTakeTowardsBias(shard.lastTaker, shard.takerRun, shard.runToBiasShift)) GiveShardBias(shard);
}

template <class LLAlloc>
__attribute__((noinline)) void OrvexDefaultAllocator<LLAlloc>::GiveShardBias(Shard& shard) const {
  shard.takerRun = 0;
  // The taker may own the bias already: a stop of every shard sent it to the lock.
  if (shard.gate.load(std::memory_order_relaxed) != 0 || !CanBias()) return;
  if (AllocatorBiasSlot* slot = AcquireAllocatorBiasSlot())
    shard.gate.store(AllocatorGate::Word(slot), std::memory_order_release);
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::StopShards() const {
  for (const Shard& shard : m_Shards) const_cast<Shard&>(shard).lock.Lock();
  // A bias is given only under its shard's lock: with every lock held none comes or goes.
  bool anyBiased = false;
  for (const Shard& shard : m_Shards) anyBiased |= shard.gate.load(std::memory_order_relaxed) != 0;
  if (!anyBiased) return;
  const_cast<std::atomic<bool>&>(m_ShardsStopped).store(true, std::memory_order_relaxed);
  // Each owner's mark of being inside is then seen here, or the owner sees the flag.
  IssueProcessBarrier();
  for (const Shard& shard : m_Shards) {
    if (const uintptr_t gate = shard.gate.load(std::memory_order_relaxed)) WaitUntilOut(AllocatorGate::Owner(gate), &shard);
  }
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::ResumeShards() const {
  // Release: an owner that finds the flag cleared sees what the stop changed in its shard.
  const_cast<std::atomic<bool>&>(m_ShardsStopped).store(false, std::memory_order_release);
  for (int i = kShards - 1; i >= 0; --i) const_cast<Shard&>(m_Shards[i]).lock.Unlock();
}

template <class LLAlloc>
inline __attribute__((always_inline)) bool OrvexDefaultAllocator<LLAlloc>::EnterBiased() const {
  return EnterBiased(tAllocatorBiasSlot);
}

template <class LLAlloc>
inline __attribute__((always_inline)) bool OrvexDefaultAllocator<LLAlloc>::EnterBiased(AllocatorBiasSlot* self) const {
#if defined(__SANITIZE_THREAD__)
  (void)self;
  return false;
#else
  if (m_Bias.owner.load(std::memory_order_relaxed) != self) return false;
  self->inside.store(this, std::memory_order_relaxed);
  // Only the compiler is held back here: the taker's barrier orders this store before the load for
  // every core.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (__builtin_expect(m_Bias.owner.load(std::memory_order_relaxed) == self, 1)) return true;
  self->inside.store(nullptr, std::memory_order_release);
  return false;
#endif
}

template <class LLAlloc>
inline __attribute__((always_inline)) void OrvexDefaultAllocator<LLAlloc>::LeaveOne() const {
  // Only the thread marks its slot, and only while inside this allocator's biased lock.
  AllocatorBiasSlot* const self = tAllocatorBiasSlot;
  if (self->inside.load(std::memory_order_relaxed) == this) {
    self->inside.store(nullptr, std::memory_order_release);
    return;
  }
  const uintptr_t thread = reinterpret_cast<uintptr_t>(__builtin_thread_pointer());
  if (m_AloneThread != thread) {
    m_AloneThread = thread;
    m_AloneRun = 0;
  } else if (__builtin_expect(++m_AloneRun >= kRunToBias, 0)) {
    m_AloneRun = 0;
    if (AllocatorBiasSlot* slot = CanBias() ? AcquireAllocatorBiasSlot() : nullptr) {
      // The lock stays taken, now on the bias's behalf.
      m_Bias.owner.store(slot, std::memory_order_release);
      return;
    }
  }
  m_OneLock.Unlock();
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::CanBias() {
  return CanRelyOnProcessBarrierAlone();
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::RevokeBias() const {
  AllocatorBiasSlot* owner = m_Bias.owner.load(std::memory_order_acquire);
  // One taker wins the bias; the others find the lock held by it.
  if (owner == nullptr || !m_Bias.owner.compare_exchange_strong(owner, nullptr, std::memory_order_acq_rel))
    return false;
  // The owner itself is not inside: it gives the bias up without asking the other cores.
  if (owner != tAllocatorBiasSlot) IssueProcessBarrier();
  WaitUntilOut(owner, this);
  return true;
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::EnterAll() const {
  StopShards();
  // Sharded, the one lock is taken already, and stays so: going back needs the shards' locks. A bias
  // holds it for good, and is taken away.
  for (;;) {
    if (RevokeBias()) return true;
    if (m_OneLock.LockUnless([this] {
          return m_Sharded.load(std::memory_order_acquire) || m_Bias.owner.load(std::memory_order_relaxed) != nullptr;
        }))
      return true;
    if (m_Sharded.load(std::memory_order_acquire)) return false;
  }
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::LeaveAll(bool oneLockTaken) const {
  if (oneLockTaken) m_OneLock.Unlock();
  ResumeShards();
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::ReturnToOneLock() {
  EnterAll();
  m_Sharded.store(false, std::memory_order_release);
  // The shards' parts of the total go back into the base's, and their headroom with the pool.
  m_AllocatedBytes.store(SumAllocatedLocked(), std::memory_order_relaxed);
  for (Shard& shard : m_Shards) {
    shard.heldBytes = shard.headroom = 0;
    // The one-lock way takes no shard's lock: a bias kept would let its owner in beside the holder.
    shard.gate.store(0, std::memory_order_relaxed);
    shard.lastTaker = 0;
    shard.takerRun = 0;
  }
  m_HeadroomPool.store(0, std::memory_order_relaxed);
  m_PeakAllocatedBytes.store(GetPeakAllocatedMemorySize(), std::memory_order_relaxed);
  tRun.count = 0;
  for (PathCacheEntry& entry : m_AlonePaths) entry.key = kNoKey;
  // Kept by the shards' way or taken just now (another thread went back first), the one lock is
  // given back either way, after the mode it now stands for.
  LeaveAll(true);
}

template <class LLAlloc>
inline __attribute__((always_inline)) bool OrvexDefaultAllocator<LLAlloc>::AddAllocatedBytes(Held held, Shard& shard,
                                                                                             size_t size) {
  if (HeldAlone(held)) {
    AddAllocated(size);
    return false;
  }
  // The caller has made sure of the headroom (TakeHeadroom, or every shard held).
  HeadroomBelowPeak::Add(shard.headroom, shard.heldBytes, size, m_AllocatedBytes, m_ShardedPeak);
  shard.registered.store(shard.registered.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  const uint32_t turn = m_ShardedTurns.load(std::memory_order_relaxed);
  ThreadRun& run = tRun;
  if (__builtin_expect(run.allocator != this || run.turn != turn, 0)) {
    run = {this, turn, 0, RegisteredInShards()};
    return false;
  }
  if (__builtin_expect(++run.count < kRunBackToOneLock, 1)) return false;
  // Alone when every block registered since the run began was this thread's; otherwise a new run.
  const uint64_t registered = RegisteredInShards();
  const bool alone = registered - run.registeredBefore == run.count;
  run.count = 0;
  run.registeredBefore = registered;
  return alone;
}

template <class LLAlloc>
uint64_t OrvexDefaultAllocator<LLAlloc>::RegisteredInShards() const {
  uint64_t sum = 0;
  for (const Shard& shard : m_Shards) sum += shard.registered.load(std::memory_order_relaxed);
  return sum;
}

template <class LLAlloc>
inline __attribute__((always_inline)) void OrvexDefaultAllocator<LLAlloc>::SubAllocatedBytes(Held held, Shard& shard,
                                                                                             size_t size) {
  if (HeldAlone(held)) {
    Sub(m_AllocatedBytes, size);
    return;
  }
  HeadroomBelowPeak::Sub(shard.headroom, shard.heldBytes, size, m_AllocatedBytes, m_HeadroomPool, kHeadroom);
}

template <class LLAlloc>
inline __attribute__((always_inline)) bool OrvexDefaultAllocator<LLAlloc>::TakeHeadroom(Shard& shard, size_t size) {
  if (__builtin_expect(shard.headroom == HeadroomBelowPeak::kSharedTotal, 0) &&
      shard.registered.load(std::memory_order_relaxed) % kSharedTotalRetry == kSharedTotalRetry - 1)
    return false;
  if (__builtin_expect(int64_t(size) <= shard.headroom, 1)) return true;
  if (__builtin_expect(!shard.tookHeadroom.load(std::memory_order_relaxed), 0))
    shard.tookHeadroom.store(true, std::memory_order_relaxed);
  return HeadroomBelowPeak::Take(shard.headroom, size, m_HeadroomPool, m_ShardedPeak, m_AllocatedBytes, kHeadroom);
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::WaitForPool(size_t size, int* spent) const {
  for (int pause = 1; *spent < kPoolWaitBudget;) {
    for (int i = 0; i < pause; ++i) SpinWaitHint();
    *spent += pause;
    if (pause < kPoolWaitMaxPause) pause *= 2;
    // A plain look: the line stays with the shards that change it until it has changed.
    if (m_HeadroomPool.load(std::memory_order_relaxed) >= int64_t(size)) return true;
  }
  return false;
}

template <class LLAlloc>
__attribute__((noinline)) bool OrvexDefaultAllocator<LLAlloc>::GatherHeadroom(Shard& mine, size_t size, bool all) {
  const uintptr_t self = AllocatorGate::Word(tAllocatorBiasSlot);
  // From the shard after the caller's on, so that the shards gathering at once start apart.
  const int start = int(&mine - m_Shards) + 1;
  for (int i = 0; i < kShards - 1; ++i) {
    Shard& other = m_Shards[(start + i) & (kShards - 1)];
    if (!other.tookHeadroom.load(std::memory_order_relaxed)) continue;
    // Held, the shard is most likely being gathered from or stopped already: its room is on the way.
    if (!other.lock.TryLock()) continue;
    // The way changes back to the one lock only under every shard's lock: held, it stays as read.
    if (!m_Sharded.load(std::memory_order_acquire)) {
      other.lock.Unlock();
      return false;
    }
    // A biased shard's headroom is its owner's to give, while the owner goes on; the run of the
    // shard's takes is left as it was. Counting in the shared total, no shard holds any.
    const uintptr_t gate = other.gate.load(std::memory_order_relaxed);
    const uintptr_t call = all ? AllocatorGate::kGiveAll : AllocatorGate::kGive;
    const int64_t asked = int64_t(size) + kHeadroom.chunk - m_HeadroomPool.load(std::memory_order_relaxed);
    if (gate == 0 || gate == self) {
      HeadroomBelowPeak::GiveBack(other.headroom, m_HeadroomPool, all ? 0 : KeepOnGiving(other.headroom, asked));
    } else {
      other.asked.store(asked, std::memory_order_relaxed);
      // Idle or off its core: its headroom stays where it is rather than cost a barrier on every core.
      if (!AllocatorGate::AskToGive(other.gate, gate, [&] { AnswerOwnCall(mine); }, call))
        AllocatorGate::Withdraw(other.gate, gate, call);
    }
    other.lock.Unlock();
    if (m_HeadroomPool.load(std::memory_order_relaxed) >= int64_t(size)) return true;
  }
  return false;
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::AnswerOwnCall(Shard& mine) const {
  const uintptr_t gate = mine.gate.load(std::memory_order_relaxed);
  if (__builtin_expect((gate & AllocatorGate::kCalls) == 0, 1) ||
      (gate & ~AllocatorGate::kCalls) != AllocatorGate::Word(tAllocatorBiasSlot))
    return;
  if (EnterShardBiased(mine)) tAllocatorBiasSlot->inside.store(nullptr, std::memory_order_release);
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::EnterEveryShard() const {
  StopShards();
  // The way changes back to the one lock only under every shard's lock: held, it stays as read.
  if (m_Sharded.load(std::memory_order_acquire)) return true;
  LeaveEveryShard();
  return false;
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::LeaveEveryShard() const {
  ResumeShards();
}

template <class LLAlloc>
uint64_t OrvexDefaultAllocator<LLAlloc>::SumAllocatedLocked() const {
  return HeadroomBelowPeak::Sum(m_Shards, m_AllocatedBytes);
}

template <class LLAlloc>
__attribute__((noinline)) void OrvexDefaultAllocator<LLAlloc>::GrantHeadroomStopped(Shard& shard, size_t size) {
  shard.tookHeadroom.store(true, std::memory_order_relaxed);
  HeadroomBelowPeak::GrantStopped(m_Shards, shard.headroom, size, m_HeadroomPool, m_AllocatedBytes, m_ShardedPeak,
                                  kHeadroom);
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::TakeOverEmptiedRegion(uint32_t upper) {
  // Every lookup of a region runs under a shard's hold or the one lock: with all of them held nobody
  // walks a region while its upper half changes. An emptied region has nothing beneath its first
  // table and no path remembered through it (its tables took their paths along when they went).
  const bool oneLockTaken = EnterAll();
  // A parked level-1 table is still linked and in its region's count: it goes for good first. Retired
  // tables go too, to leave the region's first table with nothing linked: they would otherwise be
  // taken back for addresses of the new upper half, whose ranges other shards may own.
  for (Shard& shard : m_Shards) {
    FreeParked(shard);
    GiveUpRetiredLeaves(shard);
  }
  m_StructureLock.Lock();
  if (FindRootTable(upper) == nullptr)
    ForEachClaimedRegion([upper](Region& r) {
      if (RootCount(r.table.load(std::memory_order_relaxed)) != 0) return false;
      r.upper = upper;
      return true;
    });
  m_StructureLock.Unlock();
  LeaveAll(oneLockTaken);
}

template <class LLAlloc>
int OrvexDefaultAllocator<LLAlloc>::SetBit(Shard& shard, const void* p, bool allowEmptied) {
  const uint32_t a = Lower(p);
  if (uint64_t* leaf = CachedLeaf(shard, p)) {
    if (__builtin_expect(leaf[0] == 0, 0)) {
      if (leaf == shard.parkedLeaf)
        Unpark(shard);
      else
        ReviveRetiredLeaf(shard, leaf);
    }
    SetLeafBit(leaf, p);
    return kBitSet;
  }
  FreeParked(shard);
  uint64_t* root = FindRootTable(Upper(p));
  if (root == nullptr) {
    bool emptied = false;
    root = ClaimRegion(Upper(p), allowEmptied, &shard.extraRegionClaimed, &emptied);
    if (root == nullptr) return emptied ? kRegionEmptied : kBitFailed;
  }
  uint64_t* path[kLevels];
  path[0] = root;
  for (int level = 1; level < int(kLevels); ++level) {
    uint64_t& slot = path[level - 1][Index(a, level - 1)];
    uint64_t* table = reinterpret_cast<uint64_t*>(slot);
    if (table == nullptr) {
      table = NewTable(shard, level);
      if (table == nullptr) {
        // Tables made or taken back on the way down hold nothing yet: out again, so that none is
        // counted empty. One with retired tables beneath stays linked, retired, for them.
        for (int up = level - 1; up >= 1 && path[up][0] == 0; --up) {
          TakeTableOut(shard, path[up], up, p);
          RemoveChild(path[up - 1], up - 1);
          if (HasLinkedChild(path[up], up)) continue;
          path[up - 1][Index(a, up - 1)] = 0;
          ReleaseTable(shard, path[up], up);
        }
        return kBitFailed;
      }
      slot = reinterpret_cast<uintptr_t>(table);
      AddChild(path[level - 1], level - 1);
    } else if (table[0] == 0) {
      // Retired: back where it hangs. (No walk meets the parked leaf, freed above.)
      ReviveTable(shard, table, level);
      AddChild(path[level - 1], level - 1);
    }
    path[level] = table;
  }
  uint64_t* leaf = path[kLevels - 1];
  for (int level = 0; level < 3; ++level) leaf[kLeafAbove + level] = reinterpret_cast<uintptr_t>(path[2 - level]);
  SetLeafBit(leaf, p);
  const uintptr_t key = PathKey(p);
  PathCacheEntry& cached = shard.pathCache[key & (kPathCacheSize - 1)];
  cached.key = key;
  cached.leaf = leaf;
  return kBitSet;
}

template <class LLAlloc>
inline __attribute__((always_inline)) bool OrvexDefaultAllocator<LLAlloc>::TryClearBit(Shard& shard, const void* p) {
  // User pointers are 16-byte aligned, and the table ignores the low four bits: anything else would
  // be taken for the block it points into.
  if (p == nullptr || (reinterpret_cast<uintptr_t>(p) & 15) != 0) return false;
  const uint32_t a = Lower(p);
  // A leaf that keeps other blocks frees no table: the remembered leaf serves.
  uint64_t* cachedLeaf = CachedLeaf(shard, p);
  if (cachedLeaf != nullptr && cachedLeaf[0] > 1) {
    uint32_t& mask = LeafMask(cachedLeaf, a);
    if ((mask & BitOf(a)) == 0) return false;
    mask &= ~BitOf(a);
    --cachedLeaf[0];
    return true;
  }
  // The last block of the leaf parked last, freed again: parked again, without the walk.
  if (cachedLeaf != nullptr && cachedLeaf == shard.reparkLeaf && cachedLeaf[0] == 1 &&
      (LeafMask(cachedLeaf, a) & BitOf(a)) != 0) {
    // No other leaf is parked: a leaf is taken back only as this one was.
    LeafMask(cachedLeaf, a) &= ~BitOf(a);
    cachedLeaf[0] = 0;
    Park(shard, cachedLeaf, shard.reparkAbove, p);
    return true;
  }
  // The last block of another remembered leaf: the leaf knows the tables above it.
  if (cachedLeaf != nullptr && cachedLeaf[0] == 1 && (LeafMask(cachedLeaf, a) & BitOf(a)) != 0) {
    FreeParked(shard);
    LeafMask(cachedLeaf, a) &= ~BitOf(a);
    cachedLeaf[0] = 0;
    uint64_t* above[3];
    for (int level = 0; level < 3; ++level) above[2 - level] = reinterpret_cast<uint64_t*>(cachedLeaf[kLeafAbove + level]);
    Park(shard, cachedLeaf, above, p);
    return true;
  }
  return TryClearBitSlow(shard, p);
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::TryClearBitSlow(Shard& shard, const void* p) {
  FreeParked(shard);
  const uint32_t a = Lower(p);
  uint64_t* path[kLevels];
  path[0] = FindRootTable(Upper(p));
  if (path[0] == nullptr) return false;
  for (int level = 1; level < int(kLevels); ++level) {
    path[level] = Child(path[level - 1], Index(a, level - 1));
    if (path[level] == nullptr) return false;
  }
  uint64_t* leaf = path[kLevels - 1];
  uint32_t& mask = LeafMask(leaf, a);
  if ((mask & BitOf(a)) == 0) return false;
  mask &= ~BitOf(a);
  if (--leaf[0] != 0) {
    // The leaf stays: remember it, so that the next frees nearby (a batch freed on a thread that did
    // not allocate it, in allocation order) take the short path instead of walking down again.
    const uintptr_t key = PathKey(p);
    PathCacheEntry& cached = shard.pathCache[key & (kPathCacheSize - 1)];
    cached.key = key;
    cached.leaf = leaf;
    return true;
  }
  Park(shard, leaf, path, p);
  return true;
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::Park(Shard& shard, uint64_t* leaf, uint64_t* const* above, const void* p) {
  // The leaf would go, and with it each table above that holds nothing else, up to the region's first
  // table: they stay linked, out of the bookkeeping, for the next block here.
  const bool level2Emptied = above[2][0] == 1;
  const bool level1Emptied = level2Emptied && above[1][0] == 1;
  const uint64_t bytes =
      kTableWords[3] * 8 + (level2Emptied ? kTableWords[2] * 8 : 0) + (level1Emptied ? kTableWords[1] * 8 : 0);
  shard.tableBytes.store(shard.tableBytes.load(std::memory_order_relaxed) - bytes, std::memory_order_relaxed);
  shard.parkedRoot.store(level1Emptied ? above[0] : nullptr, std::memory_order_relaxed);
  shard.parkedLeaf = leaf;
  shard.parkedAt = p;
  shard.parkedBytes = bytes;
  shard.reparkLeaf = leaf;
  for (int level = 0; level < 3; ++level) shard.reparkAbove[level] = above[level];
  const uintptr_t key = PathKey(p);
  PathCacheEntry& cached = shard.pathCache[key & (kPathCacheSize - 1)];
  cached.key = key;
  cached.leaf = leaf;
  // Under the one lock the holder has the whole allocator; the shards' holders leave it alone.
  if (!m_Sharded.load(std::memory_order_relaxed)) {
    m_LoopLeaf = leaf;
    m_LoopShard = &shard;
    m_LoopRoot = level1Emptied ? above[0] : nullptr;
  } else {
    ForgetLoopLeaf();
  }
}

template <class LLAlloc>
inline __attribute__((always_inline)) void OrvexDefaultAllocator<LLAlloc>::ForgetLoopLeaf() const {
  // Null throughout the shards' way: its holders only read it.
  if (m_LoopLeaf != nullptr) m_LoopLeaf = nullptr;
}

template <class LLAlloc>
inline __attribute__((always_inline)) void OrvexDefaultAllocator<LLAlloc>::ParkLoopLeaf() {
  // The tables above are as the loop leaf's last park left them: the same bytes go out, and the same
  // region table is marked as holding only parked tables.
  Shard& shard = *m_LoopShard;
  assert(shard.parkedLeaf == nullptr && shard.reparkLeaf == m_LoopLeaf);
  shard.tableBytes.store(shard.tableBytes.load(std::memory_order_relaxed) - shard.parkedBytes,
                         std::memory_order_relaxed);
  shard.parkedRoot.store(m_LoopRoot, std::memory_order_relaxed);
  shard.parkedLeaf = m_LoopLeaf;
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::FreeEmptiedPath(Shard& shard, uint64_t* const* path, const void* p) {
  // Emptied tables go out, up to the region's first table, which stays with its region; they stay
  // linked, retired, with the leaf.
  if (path[kLevels - 1][0] != 0) return;
  for (int level = int(kLevels) - 1; level >= 1 && path[level][0] == 0; --level) {
    // The leaf stays remembered: a block landing in it again takes it back without the walk.
    TakeTableOut(shard, path[level], level, p, level + 1 != int(kLevels));
    RemoveChild(path[level - 1], level - 1);
  }
  RetireLeaf(shard, path, p);
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::RetireLeaf(Shard& shard, uint64_t* const* path, const void* p) {
  uint64_t* leaf = path[kLevels - 1];
  leaf[kRetiredAt] = reinterpret_cast<uintptr_t>(p);
  leaf[kRetiredOlder] = reinterpret_cast<uintptr_t>(shard.retiredNewest);
  leaf[kRetiredNewer] = 0;
  if (shard.retiredNewest != nullptr)
    shard.retiredNewest[kRetiredNewer] = reinterpret_cast<uintptr_t>(leaf);
  else
    shard.retiredOldest = leaf;
  shard.retiredNewest = leaf;
  if (++shard.retiredCount > kRetiredLeavesPerShard) GiveUpRetiredLeaf(shard, shard.retiredOldest);
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::UnlinkRetiredLeaf(Shard& shard, uint64_t* leaf) {
  uint64_t* older = reinterpret_cast<uint64_t*>(leaf[kRetiredOlder]);
  uint64_t* newer = reinterpret_cast<uint64_t*>(leaf[kRetiredNewer]);
  if (older != nullptr)
    older[kRetiredNewer] = reinterpret_cast<uintptr_t>(newer);
  else
    shard.retiredOldest = newer;
  if (newer != nullptr)
    newer[kRetiredOlder] = reinterpret_cast<uintptr_t>(older);
  else
    shard.retiredNewest = older;
  shard.retiredCount -= 1;
  // In use again or freed: only the tables above stay.
  leaf[kRetiredOlder] = leaf[kRetiredNewer] = leaf[kRetiredAt] = 0;
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::ReviveTable(Shard& shard, uint64_t* table, int level) {
  ForgetLoopLeaf();
  if (level + 1 == int(kLevels)) UnlinkRetiredLeaf(shard, table);
  shard.tableBytes.store(shard.tableBytes.load(std::memory_order_relaxed) + kTableWords[level] * 8,
                         std::memory_order_relaxed);
}

template <class LLAlloc>
__attribute__((noinline)) void OrvexDefaultAllocator<LLAlloc>::ReviveRetiredLeaf(Shard& shard, uint64_t* leaf) {
  // Off the list first: retiring the parked leaf may give the oldest up.
  UnlinkRetiredLeaf(shard, leaf);
  // The parked path may share tables with this one, whose bytes it took out on the parked leaf's
  // account: it retires first, as before any walk.
  FreeParked(shard);
  ForgetLoopLeaf();
  shard.tableBytes.store(shard.tableBytes.load(std::memory_order_relaxed) + kTableWords[kLevels - 1] * 8,
                         std::memory_order_relaxed);
  // Each table above counts the one beneath; a retired one is taken back with it, up to one in use.
  for (int level = 2;; --level) {
    uint64_t* table = reinterpret_cast<uint64_t*>(leaf[kLeafAbove + (2 - level)]);
    const bool retired = level > 0 && table[0] == 0;
    AddChild(table, level);
    if (!retired) break;
    shard.tableBytes.store(shard.tableBytes.load(std::memory_order_relaxed) + kTableWords[level] * 8,
                           std::memory_order_relaxed);
  }
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::HasLinkedChild(const uint64_t* table, int level) {
  if (level + 1 == int(kLevels)) return false;
  for (size_t word = 1; word < kTableWords[level]; ++word)
    if (table[word] != 0) return true;
  return false;
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::GiveUpRetiredLeaf(Shard& shard, uint64_t* leaf) {
  uint64_t* path[kLevels];
  for (int level = 0; level < 3; ++level) path[2 - level] = reinterpret_cast<uint64_t*>(leaf[kLeafAbove + level]);
  path[kLevels - 1] = leaf;
  const void* at = reinterpret_cast<const void*>(leaf[kRetiredAt]);
  const uint32_t a = Lower(at);
  UnlinkRetiredLeaf(shard, leaf);
  for (int level = 0; level < 3; ++level) leaf[kLeafAbove + level] = 0;
  ForgetPaths(shard, leaf, int(kLevels) - 1, at);
  // Out of every count and path already: unlinked and freed, and each retired table above that has
  // nothing else hanging from it. A table in use, or holding other retired ones, stays.
  for (int level = int(kLevels) - 1; level >= 1; --level) {
    if (path[level][0] != 0 || HasLinkedChild(path[level], level)) break;
    path[level - 1][Index(a, level - 1)] = 0;
    ReleaseTable(shard, path[level], level);
  }
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::GiveUpRetiredLeaves(Shard& shard) {
  while (shard.retiredOldest != nullptr) GiveUpRetiredLeaf(shard, shard.retiredOldest);
}

template <class LLAlloc>
inline __attribute__((always_inline)) void OrvexDefaultAllocator<LLAlloc>::Unpark(Shard& shard) {
  shard.tableBytes.store(shard.tableBytes.load(std::memory_order_relaxed) + shard.parkedBytes,
                         std::memory_order_relaxed);
  shard.parkedRoot.store(nullptr, std::memory_order_relaxed);
  shard.parkedLeaf = nullptr;
}

template <class LLAlloc>
int OrvexDefaultAllocator<LLAlloc>::ParkedBeneath(const uint64_t* root) const {
  int parked = 0;
  for (const Shard& shard : m_Shards) parked += shard.parkedRoot.load(std::memory_order_relaxed) == root;
  return parked;
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::FreeParked(Shard& shard) {
  if (shard.parkedLeaf == nullptr) return;
  const void* p = shard.parkedAt;
  // The parked leaf is the one parked last, whose path is kept: its tables are still counted where
  // they hang, the region's first table included.
  uint64_t* path[kLevels] = {shard.reparkAbove[0], shard.reparkAbove[1], shard.reparkAbove[2], shard.parkedLeaf};
  Unpark(shard);
  FreeEmptiedPath(shard, path, p);
}

template <class LLAlloc>
inline __attribute__((always_inline)) bool OrvexDefaultAllocator<LLAlloc>::RegisterAllocation(const void* p,
                                                                                              size_t size) {
  // Most blocks land in a leaf remembered from the blocks before: the bit, the counts and the total
  // under one short hold. Anything else goes the whole way.
  Shard& shard = ShardOf(p);
  const Held held = Enter(shard);
  uint64_t* const leaf = CachedLeaf(shard, p);
  if (leaf != nullptr && (HeldAlone(held) || TakeHeadroom(shard, size))) {
    if (__builtin_expect(leaf[0] == 0, 0)) {
      if (leaf == shard.parkedLeaf)
        Unpark(shard);
      else
        ReviveRetiredLeaf(shard, leaf);
    }
    SetLeafBit(leaf, p);
    const bool alone = AddAllocatedBytes(held, shard, size);
    shard.liveBlocks.store(shard.liveBlocks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    Leave(held);
    if (__builtin_expect(alone, 0)) ReturnToOneLock();
    return true;
  }
  Leave(held);
  return RegisterAllocationSlow(p, size);
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::RegisterAllocationSlow(const void* p, size_t size) {
  Shard& shard = ShardOf(p);
  bool registered, extraRegion, alone = false;
  for (bool allowEmptied = true;; allowEmptied = false) {
    int result;
    {
      // Without headroom anywhere the block may raise the peak: it is registered with every count
      // still, so that the peak it sets is the total the allocator then holds.
      Held held{};
      bool stopped = false;
      int waited = 0;
      bool gathered = false, gatheredAll = false;
      for (;;) {
        held = Enter(shard);
        if (HeldAlone(held) || TakeHeadroom(shard, size)) break;
        // Counted in the shared total the pool stays empty: only a stop shares the room out.
        const bool shared = shard.headroom == HeadroomBelowPeak::kSharedTotal;
        Leave(held);
        // The room is most often kept by shards that do not need it now: they give it back one at a
        // time, each held for a moment, where a stop would hold every shard at once.
        if (!shared && !gathered) {
          gathered = true;
          if (GatherHeadroom(shard, size, false)) continue;
        }
        if (!shared && WaitForPool(size, &waited)) continue;
        // The chunks the other shards keep are often the room that is missing: all of it is asked
        // for once before a stop, which would take it and hold every thread up meanwhile.
        if (!shared && !gatheredAll) {
          gatheredAll = true;
          if (GatherHeadroom(shard, size, true)) continue;
        }
        // Back in the one-lock way meanwhile: enter again.
        if (EnterEveryShard()) {
          held = Held{&shard};
          stopped = true;
          break;
        }
      }
      result = SetBit(shard, p, allowEmptied);
      registered = result == kBitSet;
      if (registered) {
        if (stopped && !TakeHeadroom(shard, size)) GrantHeadroomStopped(shard, size);
        // Inside the hold, so that a check holding every lock finds the total matching.
        alone = AddAllocatedBytes(held, shard, size);
        shard.liveBlocks.store(shard.liveBlocks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      }
      extraRegion = shard.extraRegionClaimed;
      shard.extraRegionClaimed = false;
      if (stopped)
        LeaveEveryShard();
      else
        Leave(held);
    }
    if (alone) ReturnToOneLock();
    if (result != kRegionEmptied) break;
    // Once: should the emptied region be taken meanwhile, the block goes to a region of its own.
    TakeOverEmptiedRegion(Upper(p));
  }
  if (extraRegion)
    ReportThroughSink("Using memoryadresses from more that 16GB of memory", __FILE__, __LINE__, kLogModeError);
  return registered;
}

template <class LLAlloc>
inline __attribute__((always_inline)) void OrvexDefaultAllocator<LLAlloc>::UnregisterAllocation(const void* p,
                                                                                               size_t size) {
  // A registered block's range has its shard.
  Shard& shard = *FindShard(p);
  const Held held = Enter(shard);
  bool cleared = TryClearBit(shard, p);
  assert(cleared && "block not registered");
  (void)cleared;
  SubtractBlock(held, shard, size);
  Leave(held);
}

template <class LLAlloc>
inline __attribute__((always_inline)) void OrvexDefaultAllocator<LLAlloc>::SubtractBlock(Held held,
                                                                                         Shard& shard, size_t size) {
  SubAllocatedBytes(held, shard, size);
  shard.liveBlocks.store(shard.liveBlocks.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
}

template <class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetReservedMemorySize() const {
  return size_t(GetAllocatedMemorySize() + uint64_t(GetNumberOfAllocations()) * kBlockBookkeeping);
}

template <class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetAllocatedMemorySize() const {
  // Under the one lock the shards hold nothing and the base's total is the whole: read as it is. The
  // shards' parts change only under their locks, so with all of them held the sum is one moment's.
  StopShards();
  const uint64_t total = SumAllocatedLocked();
  LeaveEveryShard();
  return size_t(total);
}

template <class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetBookKeepingMemorySize() const {
  uint64_t tables = m_RootTableBytes.load(std::memory_order_relaxed);
  // A region whose children are all parked holds nothing: its first table is out, as if freed. Each
  // such region once, at the first shard that parks beneath it; read while the shards go on, a count
  // moving meanwhile never takes out more than the root bytes hold.
  for (int i = 0; i < kShards; ++i) {
    const uint64_t* root = m_Shards[i].parkedRoot.load(std::memory_order_relaxed);
    if (root == nullptr) continue;
    bool seen = false;
    for (int j = 0; j < i && !seen; ++j) seen = m_Shards[j].parkedRoot.load(std::memory_order_relaxed) == root;
    const uint64_t children = RootCount(root);
    if (!seen && children != 0 && children <= uint64_t(ParkedBeneath(root)) && tables >= kLevel1Words * 8)
      tables -= kLevel1Words * 8;
  }
  for (const Shard& shard : m_Shards) tables += shard.tableBytes.load(std::memory_order_relaxed);
  return size_t(tables + uint64_t(GetNumberOfAllocations()) * kBlockBookkeeping);
}

template <class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetPeakAllocatedMemorySize() const {
  // Each peak is the highest total of the times its way held: the higher of the two is the highest of all.
  const uint64_t base = Read(m_PeakAllocatedBytes), sharded = m_ShardedPeak.load(std::memory_order_relaxed);
  return size_t(base > sharded ? base : sharded);
}

template <class LLAlloc>
int OrvexDefaultAllocator<LLAlloc>::GetNumberOfAllocations() const {
  int64_t live = m_NumAllocations.load(std::memory_order_relaxed);
  for (const Shard& shard : m_Shards) live += shard.liveBlocks.load(std::memory_order_relaxed);
  return int(live);
}

template <class LLAlloc>
void* OrvexDefaultAllocator<LLAlloc>::Allocate(size_t size, int alignment) {
  return AllocateInline(size, alignment);
}

// The two below serve the common case, one thread on the allocator and a block in a remembered leaf,
// with few values live across the system heap's call, and hand everything else to the general path
// in a call of its own: the registers the general path needs are then saved only when it runs.
template <class LLAlloc>
void* OrvexDefaultAllocator<LLAlloc>::Allocate16(size_t size) {
  void* raw = LLAlloc::Malloc(SystemBlockHeader::RawSize(size, 16));
  if (__builtin_expect(raw == nullptr, 0)) return nullptr;
  return Register16(raw, size);
}

template <class LLAlloc>
void* OrvexDefaultAllocator<LLAlloc>::Register16(void* raw, size_t size) {
  void* user = SystemBlockHeader::Write(raw, size, 16);
  // The steady case of one thread: the bias its own, and the block in a remembered leaf that holds
  // blocks. Nothing here calls, so no register is saved for the other ways, which start afresh.
  AllocatorBiasSlot* const self = tAllocatorBiasSlot;
  if (__builtin_expect(EnterBiased(self), 1)) {
    const PathCacheEntry& alone = AlonePathOf(user);
    if (__builtin_expect(alone.key == PathKey(user), 1)) {
      // At 0, the leaf is parked or retired: taken back here only when it is the loop leaf.
      if (__builtin_expect(alone.leaf[0] == 0, 0)) {
        if (alone.leaf != m_LoopLeaf) goto notShort;
        Unpark(*m_LoopShard);
      }
      SetLeafBit(alone.leaf, user);
      AddAllocated(size);
      AddAllocationCount(1);
      self->inside.store(nullptr, std::memory_order_release);
      return user;
    }
  notShort:
    self->inside.store(nullptr, std::memory_order_release);
  }
  return RegisterOnOwnShard(user, size);
}

template <class LLAlloc>
__attribute__((noinline)) void* OrvexDefaultAllocator<LLAlloc>::RegisterOnOwnShard(void* user, size_t size) {
  AllocatorBiasSlot* const self = tAllocatorBiasSlot;
  // The steady case of a thread among others: the shard of its own arena's range biased to it, the
  // block in a leaf the shard remembers, within the shard's headroom, and the thread's run towards
  // the one lock not at its end. What RegisterAllocation would do then, without its calls.
  if (Shard* const shard = EnterOwnShard(user, self)) {
    uint64_t* const leaf = CachedLeaf(*shard, user);
    ThreadRun& run = tRun;
    // An empty leaf, parked or retired, goes the general way.
    if (__builtin_expect(leaf != nullptr && leaf[0] != 0 && int64_t(size) <= shard->headroom &&
                             run.allocator == this && run.turn == m_ShardedTurns.load(std::memory_order_relaxed) &&
                             run.count + 1 < kRunBackToOneLock,
                         1)) {
      SetLeafBit(leaf, user);
      // Within the headroom, as checked: HeadroomBelowPeak::Add's own way.
      shard->headroom -= int64_t(size);
      shard->registered.store(shard->registered.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      shard->heldBytes += int64_t(size);
      run.count += 1;
      shard->liveBlocks.store(shard->liveBlocks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      self->inside.store(nullptr, std::memory_order_release);
      return user;
    }
    self->inside.store(nullptr, std::memory_order_release);
  }
  return RegisterAlone(user, size);
}

template <class LLAlloc>
__attribute__((noinline)) void* OrvexDefaultAllocator<LLAlloc>::RegisterAlone(void* user, size_t size) {
  // Taken, the one lock tells that the allocator is in the one-lock way; looked at first, it is left
  // alone while the shards' way keeps it.
  if (__builtin_expect(EnterBiased() || (m_OneLock.LooksFree() && m_OneLock.TryLock()), 1)) {
    const PathCacheEntry& alone = AlonePathOf(user);
    // A remembered leaf without blocks is a shard's parked one, which the shard takes back, or retired.
    if (alone.key == PathKey(user)) {
      if (__builtin_expect(alone.leaf[0] == 0, 0)) {
        // The last shard's parked leaf is taken back here; anything else goes through the shard.
        Shard* const shard = m_AloneShard;
        if (shard == nullptr || alone.leaf != shard->parkedLeaf) goto throughShard;
        Unpark(*shard);
      }
      SetLeafBit(alone.leaf, user);
      AddAllocated(size);
      AddAllocationCount(1);
      LeaveOne();
      return user;
    }
  throughShard:
    if (__builtin_expect(RegisterAloneThroughShard(user, size), 1)) return user;
  }
  return RegisterOrRelease(user, size);
}

template <class LLAlloc>
__attribute__((noinline)) bool OrvexDefaultAllocator<LLAlloc>::RegisterAloneThroughShard(void* user, size_t size) {
  Shard& shard = ShardOf(user);
  if (SetBit(shard, user, true) != kBitSet) {
    LeaveOne();
    return false;
  }
  RememberAlonePath(shard, user);
  m_AloneShard = &shard;
  AddAllocated(size);
  AddAllocationCount(1);
  const bool extraRegion = shard.extraRegionClaimed;
  shard.extraRegionClaimed = false;
  LeaveOne();
  if (extraRegion)
    ReportThroughSink("Using memoryadresses from more that 16GB of memory", __FILE__, __LINE__, kLogModeError);
  return true;
}

template <class LLAlloc>
OrvexDefaultAllocator<LLAlloc>::SetAsideRelease::~SetAsideRelease() {
  SetAside& aside = tSetAside;
  for (int i = 0; i < aside.count; ++i) LLAlloc::Free(aside.raw[i], aside.rawSize[i]);
  aside.count = 0;
}

template <class LLAlloc>
inline __attribute__((always_inline)) bool OrvexDefaultAllocator<LLAlloc>::OnShardOfAnotherThread(
    const void* user) const {
  // Only a shard biased to another thread tells that thread's blocks apart: a shard merely taken by
  // another thread last may be this thread's own, visited by a free from elsewhere. Biases are given
  // only while the allocator is sharded.
  const Shard* shard = FindShard(user);
  if (shard == nullptr) return false;
  const uintptr_t gate = shard->gate.load(std::memory_order_relaxed);
  return __builtin_expect(gate != 0 && AllocatorGate::Owner(gate) != tAllocatorBiasSlot, 0);
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::SetsAside(const void* user, void* raw, size_t rawSize) {
  SetAside& aside = tSetAside;
  if (aside.count == kMaxSetAside || rawSize > kMaxSetAsideSize || !OnShardOfAnotherThread(user)) return false;
  // Touched once, so that the blocks go back when the thread ends.
  if (aside.count == 0) tSetAsideRelease.armed = true;
  aside.raw[aside.count] = raw;
  aside.rawSize[aside.count] = rawSize;
  aside.count += 1;
  return true;
}

template <class LLAlloc>
__attribute__((noinline)) void* OrvexDefaultAllocator<LLAlloc>::InsteadOfOtherThreads(void* user, size_t size,
                                                                                    int alignment) {
  const size_t rawSize = SystemBlockHeader::RawSize(size, alignment);
  while (SetsAside(user, SystemBlockHeader::RawStart(user), rawSize)) {
    void* raw = LLAlloc::Malloc(rawSize);
    if (raw == nullptr) {
      // Out of memory: the block just set aside serves after all.
      tSetAside.count -= 1;
      break;
    }
    user = SystemBlockHeader::Write(raw, size, alignment);
  }
  return user;
}

template <class LLAlloc>
__attribute__((noinline)) void* OrvexDefaultAllocator<LLAlloc>::RegisterOrRelease(void* user, size_t size) {
  if (__builtin_expect(OnShardOfAnotherThread(user), 0)) user = InsteadOfOtherThreads(user, size, 16);
  if (RegisterAllocation(user, size)) return user;
  LLAlloc::Free(SystemBlockHeader::RawStart(user), SystemBlockHeader::RawSize(size, 16));
  return nullptr;
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::TryDeallocateDirect(void* p) {
  void* raw = TakeOutDirect(p);
  if (raw == nullptr) return false;
  LLAlloc::Free(raw, SystemBlockHeader::RequestedSize(p));
  return true;
}

template <class LLAlloc>
void* OrvexDefaultAllocator<LLAlloc>::TakeOutDirect(void* p) {
  // The steady case of one thread, as in Register16: the bias its own, and the block registered in a
  // remembered leaf that keeps other blocks.
  AllocatorBiasSlot* const self = tAllocatorBiasSlot;
  if (__builtin_expect(EnterBiased(self), 1)) {
    const PathCacheEntry& alone = AlonePathOf(p);
    uint64_t* const leaf = alone.leaf;
    const uint32_t a = Lower(p);
    if (__builtin_expect(alone.key == PathKey(p) && (reinterpret_cast<uintptr_t>(p) & 15) == 0 &&
                             (LeafMask(leaf, a) & BitOf(a)) != 0 && (leaf[0] > 1 || leaf == m_LoopLeaf),
                         1)) {
      LeafMask(leaf, a) &= ~BitOf(a);
      // The loop leaf's last block: the leaf is parked where it is, as its last park left it.
      if (--leaf[0] == 0) ParkLoopLeaf();
      Sub(m_AllocatedBytes, SystemBlockHeader::RequestedSize(p));
      AddAllocationCount(-1);
      self->inside.store(nullptr, std::memory_order_release);
      return SystemBlockHeader::RawStart(p);
    }
    self->inside.store(nullptr, std::memory_order_release);
  }
  return TakeOutOnOwnShard(p);
}

template <class LLAlloc>
__attribute__((noinline)) void* OrvexDefaultAllocator<LLAlloc>::TakeOutOnOwnShard(void* p) {
  // A thread among others freeing a block of its own shard, in a leaf that keeps other blocks: what
  // TakeOutGeneral would do then, without its calls.
  AllocatorBiasSlot* const self = tAllocatorBiasSlot;
  if (Shard* const shard = EnterOwnShard(p, self)) {
    uint64_t* const leaf = CachedLeaf(*shard, p);
    const uint32_t a = Lower(p);
    if (__builtin_expect(leaf != nullptr && (reinterpret_cast<uintptr_t>(p) & 15) == 0 && leaf[0] > 1 &&
                             (LeafMask(leaf, a) & BitOf(a)) != 0,
                         1)) {
      LeafMask(leaf, a) &= ~BitOf(a);
      --leaf[0];
      HeadroomBelowPeak::Sub(shard->headroom, shard->heldBytes, SystemBlockHeader::RequestedSize(p), m_AllocatedBytes,
                             m_HeadroomPool, kHeadroom);
      shard->liveBlocks.store(shard->liveBlocks.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
      self->inside.store(nullptr, std::memory_order_release);
      return SystemBlockHeader::RawStart(p);
    }
    self->inside.store(nullptr, std::memory_order_release);
  }
  return TakeOutAlone(p);
}

template <class LLAlloc>
__attribute__((noinline)) void* OrvexDefaultAllocator<LLAlloc>::TakeOutAlone(void* p) {
  if (__builtin_expect(!EnterBiased() && (!m_OneLock.LooksFree() || !m_OneLock.TryLock()), 0))
    return TakeOutGeneral(p);
  const PathCacheEntry& alone = AlonePathOf(p);
  uint64_t* const leaf = alone.leaf;
  const uint32_t a = Lower(p);
  // Aligned, in a remembered leaf that keeps other blocks, and registered: the short way. Anything
  // else goes through the shard under the same hold, with the same answer. (Null has no entry: no
  // block lies in the first 8 KiB of addresses, and an empty entry's key is no address's.)
  if (__builtin_expect(alone.key == PathKey(p) && (reinterpret_cast<uintptr_t>(p) & 15) == 0 && leaf[0] > 1 &&
                           (LeafMask(leaf, a) & BitOf(a)) != 0,
                       1)) {
    LeafMask(leaf, a) &= ~BitOf(a);
    --leaf[0];
  } else if (Shard* const shard = m_AloneShard;
             shard != nullptr && alone.key == PathKey(p) && leaf == shard->reparkLeaf &&
             (reinterpret_cast<uintptr_t>(p) & 15) == 0 && leaf[0] == 1 && (LeafMask(leaf, a) & BitOf(a)) != 0) {
    // The last block of the leaf the shard parked last: parked again, as the shard would.
    LeafMask(leaf, a) &= ~BitOf(a);
    leaf[0] = 0;
    Park(*shard, leaf, shard->reparkAbove, p);
  } else if (!ClearAloneThroughShard(p)) {
    LeaveOne();
    return nullptr;
  }
  Sub(m_AllocatedBytes, SystemBlockHeader::RequestedSize(p));
  AddAllocationCount(-1);
  LeaveOne();
  return SystemBlockHeader::RawStart(p);
}

template <class LLAlloc>
__attribute__((noinline)) bool OrvexDefaultAllocator<LLAlloc>::ClearAloneThroughShard(void* p) {
  Shard* owner = FindShard(p);
  if (owner == nullptr || !TryClearBit(*owner, p)) return false;
  RememberAlonePath(*owner, p);
  m_AloneShard = owner;
  return true;
}

template <class LLAlloc>
__attribute__((noinline)) void* OrvexDefaultAllocator<LLAlloc>::TakeOutGeneral(void* p) {
  Shard* const found = FindShard(p);
  if (found == nullptr) return nullptr;
  Shard& shard = *found;
  const Held held = Enter(shard);
  if (!TryClearBit(shard, p)) {
    Leave(held);
    return nullptr;
  }
  SubtractBlock(held, shard, SystemBlockHeader::RequestedSize(p));
  Leave(held);
  return SystemBlockHeader::RawStart(p);
}

template <class LLAlloc>
inline __attribute__((always_inline)) void* OrvexDefaultAllocator<LLAlloc>::AllocateInline(size_t size,
                                                                                         int alignment) {
  assert(alignment >= 16 && (alignment & (alignment - 1)) == 0);
  void* raw = LLAlloc::Malloc(SystemBlockHeader::RawSize(size, alignment));
  if (raw == nullptr) return nullptr;
  void* user = SystemBlockHeader::Write(raw, size, alignment);
  if (__builtin_expect(m_Sharded.load(std::memory_order_relaxed), 0) && OnShardOfAnotherThread(user)) {
    user = InsteadOfOtherThreads(user, size, alignment);
    raw = SystemBlockHeader::RawStart(user);
  }
  if (!RegisterAllocation(user, size)) {
    LLAlloc::Free(raw, SystemBlockHeader::RawSize(size, alignment));
    return nullptr;
  }
  return user;
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::Deallocate(void* p) {
  if (p == nullptr) return;
  const size_t size = SystemBlockHeader::RequestedSize(p);
  void* raw = SystemBlockHeader::RawStart(p);
  UnregisterAllocation(p, size);
  LLAlloc::Free(raw, size);
}

template <class LLAlloc>
void* OrvexDefaultAllocator<LLAlloc>::Reallocate(void* p, size_t size, int alignment) {
  if (p == nullptr) return Allocate(size, alignment);
  assert(alignment >= 16 && (alignment & (alignment - 1)) == 0);
  const size_t oldSize = SystemBlockHeader::RequestedSize(p);
  const size_t oldPad = SystemBlockHeader::Pad(p);
  char* oldRaw = static_cast<char*>(SystemBlockHeader::RawStart(p));
  {
    // After the resize the block may sit at an address that needs new tables or a new region, and the
    // old block is gone by then: secure both now, while failing still leaves the old block intact.
    AllocatorLock::AutoLock lock(m_StructureLock);
    if (!EnsureReserve()) return nullptr;
    if (!EnsureFreeRegion()) return nullptr;
  }
  UnregisterAllocation(p, oldSize);
  // The bytes are moved to the new pad only after the resize, so the resized block must still hold them
  // at the old pad: that is more than the new raw size when the old alignment was larger.
  const size_t kept = size < oldSize ? size : oldSize;
  size_t rawSize = SystemBlockHeader::RawSize(size, alignment);
  if (oldPad + SystemBlockHeader::kHeaderSize + kept > rawSize) rawSize = oldPad + SystemBlockHeader::kHeaderSize + kept;
  char* raw = static_cast<char*>(LLAlloc::Realloc(oldRaw, rawSize, oldPad + SystemBlockHeader::kHeaderSize + oldSize));
  if (raw == nullptr) {
    bool registered = RegisterAllocation(p, oldSize);
    assert(registered && "the address tables were just released and are held in reserve");
    (void)registered;
    return nullptr;
  }
  const size_t newPad = SystemBlockHeader::ComputePad(raw, alignment);
  if (newPad != oldPad)
    std::memmove(raw + newPad + SystemBlockHeader::kHeaderSize, raw + oldPad + SystemBlockHeader::kHeaderSize, kept);
  void* user = SystemBlockHeader::Write(raw, size, alignment);
  bool registered = RegisterAllocation(user, size);
  assert(registered && "one spare table per level covers any single registration");
  (void)registered;
  return user;
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::Contains(const void* p) const {
  return GetPtrSizeIfContains(p, nullptr);
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::GetPtrSizeIfContains(const void* p, size_t* size) const {
  // User pointers are 16-byte aligned, and the table ignores the low four bits: anything else would
  // be taken for the block it points into.
  if (p == nullptr || (reinterpret_cast<uintptr_t>(p) & 15) != 0) return false;
  Shard* shard = FindShard(p);
  if (shard == nullptr) return false;
  // Under the shard's hold the block's bit cannot be cleared, and its owner frees it to the system
  // heap only after clearing it: the header is read while the block stands.
  const Held held = Enter(*shard);
  const bool contains = ContainsLocked(p);
  if (contains && size != nullptr) *size = SystemBlockHeader::RequestedSize(p);
  Leave(held);
  return contains;
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::ContainsLocked(const void* p) const {
  const uint32_t a = Lower(p);
  const uint64_t* table = FindRootTable(Upper(p));
  if (table == nullptr) return false;
  for (int level = 0; level + 1 < int(kLevels); ++level) {
    table = Child(table, Index(a, level));
    if (table == nullptr) return false;
  }
  return (LeafMask(table, size_t((a >> 9) & 15)) & BitOf(a)) != 0;
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::TryDeallocate(void* p) {
  return TryDeallocateInline(p);
}

template <class LLAlloc>
inline __attribute__((always_inline)) bool OrvexDefaultAllocator<LLAlloc>::TryDeallocateInline(void* p) {
  Shard* const found = FindShard(p);
  if (found == nullptr) return false;
  Shard& shard = *found;
  size_t size;
  {
    const Held held = Enter(shard);
    // One walk down the table both finds the block and takes it out, under the hold that found it.
    if (!TryClearBit(shard, p)) {
      Leave(held);
      return false;
    }
    size = SystemBlockHeader::RequestedSize(p);
    SubtractBlock(held, shard, size);
    Leave(held);
  }
  LLAlloc::Free(SystemBlockHeader::RawStart(p), size);
  return true;
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::CheckTable(const uint64_t* table, int level, uintptr_t address, uint64_t* bytes,
                                                uint64_t* blocks, uint64_t* tableBytes, uint64_t* retired,
                                                const uint64_t** path) const {
  // Address bits below each level's index: 25, 18, 13 and 9; a leaf word's bits are 16-byte slots.
  static constexpr int kShift[kLevels] = {25, 18, 13, 9};
  path[level] = table;
  *tableBytes += kTableWords[level] * 8;
  uint64_t counted = 0;
  if (level + 1 == int(kLevels)) {
    for (size_t index = 0; index < 16; ++index) {
      const uintptr_t base = address | (uintptr_t(index) << kShift[level]);
      const uint32_t mask = LeafMask(table, index);
      counted += uint64_t(__builtin_popcount(mask));
      for (uint32_t rest = mask; rest != 0; rest &= rest - 1) {
        const void* user = reinterpret_cast<const void*>(base | (uintptr_t(__builtin_ctz(rest)) << 4));
        *bytes += SystemBlockHeader::RequestedSize(user);
      }
    }
    if (!LeafWordsMatch(table, path, address, false)) return false;
    *blocks += counted;
    return counted == table[0];
  }
  for (size_t word = 1; word < kTableWords[level]; ++word) {
    const uintptr_t base = address | (uintptr_t(word - 1) << kShift[level]);
    const uint64_t* child = Child(table, word);
    if (child == nullptr) continue;
    if (child[0] == 0) {
      if (!CheckRetired(child, level + 1, base, retired, path)) return false;
      continue;
    }
    if (!CheckTable(child, level + 1, base, bytes, blocks, tableBytes, retired, path)) return false;
    counted += 1;
  }
  return counted == table[0];
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::CheckRetired(const uint64_t* table, int level, uintptr_t address,
                                                  uint64_t* retired, const uint64_t** path) const {
  static constexpr int kShift[kLevels] = {25, 18, 13, 9};
  path[level] = table;
  if (table[0] != 0) return false;
  if (level + 1 == int(kLevels)) {
    for (size_t index = 0; index < 16; ++index)
      if (LeafMask(table, index) != 0) return false;
    if (!LeafWordsMatch(table, path, address, true)) return false;
    *retired += 1;
    return true;
  }
  bool any = false;
  for (size_t word = 1; word < kTableWords[level]; ++word) {
    const uint64_t* child = Child(table, word);
    if (child == nullptr) continue;
    if (!CheckRetired(child, level + 1, address | (uintptr_t(word - 1) << kShift[level]), retired, path)) return false;
    any = true;
  }
  return any;
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::LeafWordsMatch(const uint64_t* leaf, const uint64_t* const* path,
                                                    uintptr_t address, bool retired) {
  for (int level = 0; level < 3; ++level)
    if (leaf[kLeafAbove + level] != reinterpret_cast<uintptr_t>(path[2 - level])) return false;
  // A retired leaf's address is one of its own 8 KiB; its neighbours are checked by the list's walk.
  if (retired ? (leaf[kRetiredAt] >> 13) != (address >> 13)
              : leaf[kRetiredOlder] != 0 || leaf[kRetiredNewer] != 0 || leaf[kRetiredAt] != 0)
    return false;
  for (size_t word = kRetiredAt + 1; word < kTableWords[kLevels - 1]; ++word)
    if (leaf[word] != 0) return false;
  return true;
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::CheckIntegrity() {
  // Every lock, then the structure, in the order the allocator nests them.
  const bool oneLockTaken = EnterAll();
  // The check counts the tables in use: parked ones retire first, as their bookkeeping already has.
  for (Shard& shard : m_Shards) FreeParked(shard);
  m_StructureLock.Lock();
  uint64_t bytes = 0, rootBytes = 0;
  uint64_t blocks[kShards] = {}, tableBytes[kShards] = {}, retired[kShards] = {};
  bool ok = true;
  auto check = [&](const Region& region) {
    const uint64_t* root = region.table.load(std::memory_order_relaxed);
    if (root == nullptr) return;
    uint64_t children = 0;
    for (size_t word = 1; ok && word < kLevel1Words; ++word) {
      const uint64_t* child = Child(root, word);
      if (child == nullptr) continue;
      const uintptr_t base = (uintptr_t(region.upper) << 32) | (uintptr_t(word - 1) << 25);
      // The subtree belongs to the shard its addresses map to, and only that shard's counts hold it.
      const Shard* owner = FindShard(reinterpret_cast<const void*>(base));
      if (owner == nullptr) {
        ok = false;
        break;
      }
      const int shard = int(owner - m_Shards);
      const uint64_t* path[kLevels] = {root};
      if (child[0] == 0) {
        ok = CheckRetired(child, 1, base, &retired[shard], path);
        continue;
      }
      ok = CheckTable(child, 1, base, &bytes, &blocks[shard], &tableBytes[shard], &retired[shard], path);
      children += 1;
    }
    ok = ok && children == RootCount(root);
    if (children != 0) rootBytes += kLevel1Words * 8;
  };
  for (const Region& region : m_Regions) check(region);
  for (const RegionChunk* chunk = m_ExtraChunks.load(std::memory_order_relaxed); chunk != nullptr;
       chunk = chunk->next.load(std::memory_order_relaxed))
    for (const Region& region : chunk->regions) check(region);
  ok = ok && bytes == SumAllocatedLocked() && rootBytes == m_RootTableBytes.load(std::memory_order_relaxed);
  // A block is counted by its shard or, registered or freed by the one-lock way's short paths, by the
  // base: only the sum answers for the blocks.
  uint64_t blockSum = 0;
  for (int i = 0; i < kShards; ++i) {
    blockSum += blocks[i];
    ok = ok && tableBytes[i] == m_Shards[i].tableBytes.load(std::memory_order_relaxed);
    // Every retired leaf is on its shard's list, and nothing else is.
    uint64_t listed = 0;
    for (const uint64_t* leaf = m_Shards[i].retiredOldest; leaf != nullptr && listed <= retired[i];
         leaf = reinterpret_cast<const uint64_t*>(leaf[kRetiredNewer]))
      listed += 1;
    ok = ok && retired[i] == uint64_t(m_Shards[i].retiredCount) && listed == retired[i];
  }
  ok = ok && blockSum == uint64_t(GetNumberOfAllocations());
  // The headroom handed out and the pool's are exactly the room below the peak (none under the one
  // lock).
  ok = ok && HeadroomBelowPeak::Balanced(m_Shards, m_HeadroomPool, m_AllocatedBytes, m_ShardedPeak,
                                         m_Sharded.load(std::memory_order_relaxed));
  m_StructureLock.Unlock();
  LeaveAll(oneLockTaken);
  return ok;
}

template <class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::TryDeallocateBatch(void** blocks, size_t count) {
  // The blocks go back to the system outside the locks, a chunk at a time; a run of blocks in one
  // shard is taken out under one hold.
  constexpr size_t kChunk = 64;
  void* raw[kChunk];
  size_t rawSize[kChunk];
  size_t others = 0;
  for (size_t start = 0; start < count; start += kChunk) {
    const size_t end = count - start < kChunk ? count : start + kChunk;
    size_t freed = 0;
    // The one lock covers every shard; a shard's lock covers its own blocks only.
    Held held{};
    bool holding = false;
    for (size_t i = start; i < end; ++i) {
      void* p = blocks[i];
      if (p == nullptr) continue;
      Shard* const found = FindShard(p);
      if (found == nullptr) {
        blocks[others++] = p;
        continue;
      }
      Shard& shard = *found;
      if (!holding || (!HeldAlone(held) && held.shard != &shard)) {
        if (holding) Leave(held);
        held = Enter(shard);
        holding = true;
      }
      if (!TryClearBit(shard, p)) {
        blocks[others++] = p;
        continue;
      }
      rawSize[freed] = SystemBlockHeader::RequestedSize(p);
      raw[freed++] = SystemBlockHeader::RawStart(p);
      SubtractBlock(held, shard, rawSize[freed - 1]);
    }
    if (holding) Leave(held);
    for (size_t i = 0; i < freed; ++i) LLAlloc::Free(raw[i], rawSize[i]);
  }
  return others;
}

template <class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetPtrSize(const void* p) const {
  return SystemBlockHeader::RequestedSize(p);
}
