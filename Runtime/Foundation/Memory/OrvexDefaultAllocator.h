#pragma once
// The allocator behind almost every label: blocks come from the system heap with a small header, and
// an address table records every live block so that Contains answers in four table steps without
// touching the block. That answer is what lets the manager find a block's owner when it is freed
// under the wrong label.
#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/AllocatorLock.h"
#include "Runtime/Foundation/Memory/AllocatorBiasSlot.h"
#include "Runtime/Foundation/Memory/AllocatorGate.h"

struct LowLevelAllocator;

template <class LLAlloc>
class OrvexDefaultAllocator : public BaseAllocator {
 public:
  explicit OrvexDefaultAllocator(const char* name);
  ~OrvexDefaultAllocator() override;

  void* Allocate(size_t size, int alignment) override;
  void* Reallocate(void* p, size_t size, int alignment) override;
  void Deallocate(void* p) override;
  // The ownership test and the unregistering under one hold of the lock.
  bool TryDeallocate(void* p) override;
  // Allocate (size, 16) and TryDeallocate as plain calls, for the memory manager, which knows the
  // type of its default heaps: no virtual call, and the common case without the general path's
  // register saves. size is not 0; null comes without any report.
  void* Allocate16(size_t size);
  bool TryDeallocateDirect(void* p);
  // Their halves without the system heap's call, for callers that make it themselves (the manager's
  // inline entry points, whose registers are saved already): with no call on their short ways, the
  // halves save none. Register16 takes raw, a block of SystemBlockHeader::RawSize(size, 16) bytes from
  // LLAlloc, and answers as Allocate16, having given raw back when it answers null; TakeOutDirect
  // answers the raw block to give back to LLAlloc once p is no longer registered, or null when p is
  // not a block of this allocator.
  void* Register16(void* raw, size_t size);
  void* TakeOutDirect(void* p);
  size_t TryDeallocateBatch(void** blocks, size_t count) override;
  bool Contains(const void* p) const override;
  size_t GetPtrSize(const void* p) const override;
  bool GetPtrSizeIfContains(const void* p, size_t* size) const override;
  // Walks the address tables: every count must be what its tables beneath hold, and the registered
  // blocks' headers must add up to the statistics.
  bool CheckIntegrity() override;
  // Summed over the shards: each block's bookkeeping and reserved bytes follow from its size.
  size_t GetReservedMemorySize() const override;
  size_t GetBookKeepingMemorySize() const override;
  int GetNumberOfAllocations() const override;
  // While the shards' way lasts the total is spread over the shards (see Shard::heldBytes): summed
  // under every shard's lock, so that it is a total the allocator held at one moment.
  size_t GetAllocatedMemorySize() const override;
  // The highest total of either way: the shards' way keeps its peak apart (see m_ShardedPeak).
  size_t GetPeakAllocatedMemorySize() const override;

  // Whether threads have met on the allocator, so that each takes the lock of the shard it uses
  // (for diagnostics and tests; the answer may be stale as soon as it is given).
  bool UsesShardLocks() const { return m_Sharded.load(std::memory_order_relaxed); }
  // Allocations by one thread, with the shards' locks in use and none by any other thread meanwhile,
  // before the allocator goes back to its one lock: long enough that a thread alone again does not
  // turn back for a short pause of the others. Counted by each thread for itself, and the others'
  // seen from the shards' registration counts: a count shared by the threads would be one more line
  // they all write.
  static constexpr uint32_t kRunBackToOneLock = 1u << 16;
  // Takes of the one lock in a row by one thread before it is biased to that thread: taking the bias
  // away costs a barrier on every core the process runs on, a few microseconds.
  static constexpr uint32_t kRunToBias = 1u << 12;
  // The run of takes of a shard's lock by one thread that first earns it the shard's bias, and the
  // longest, reached after enough biases were taken away: a shard shared by busy threads then costs
  // one barrier on every core per that many takes of its owner.
  static constexpr uint8_t kFirstShardRunToBiasShift = 8;
  static constexpr uint8_t kLastShardRunToBiasShift = 12;
  // The most blocks of the system heap a thread sets aside rather than register them on a shard
  // biased to another thread, and the largest (see tSetAside).
  static constexpr int kMaxSetAside = 16;
  static constexpr size_t kMaxSetAsideSize = 1024;
  // Leaves emptied and left linked where they hang, retired, per shard, oldest given up first. On a
  // system heap full of holes a batch of blocks lands in leaves that hold nothing else, and the next
  // batch lands in the same few dozen again: freed with the tables above it that it emptied, each such
  // leaf was made anew a moment later through the system heap, and a pair there took 1.3 times as long
  // as with its leaves retired. A retired table counts for nothing: not in its parent's count, not in
  // the bookkeeping. A walk down that meets one, or a block landing in a retired leaf still
  // remembered, takes it back in place. A retired table above the leaves stays linked while a retired
  // table hangs beneath it, and goes with the last of them.
  static constexpr int kRetiredLeavesPerShard = 64;
  // Whether the one lock is biased to a thread now (for diagnostics and tests, as UsesShardLocks).
  bool IsBiased() const { return m_Bias.owner.load(std::memory_order_relaxed) != nullptr; }
  // Whether the shard of p's range is biased to a thread now (as IsBiased).
  bool IsShardBiased(const void* p) const {
    const Shard* shard = FindShard(p);
    return shard != nullptr && shard->gate.load(std::memory_order_relaxed) != 0;
  }

  // Bookkeeping bytes charged for every live block, beside the address tables.
  static constexpr uint64_t kBlockBookkeeping = 23;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers' heaps give every size class an address range of its own, spread far apart: the
  // budget of a normal heap would report on almost every new size.
  static constexpr int kFixedRegions = 64;
#else
  static constexpr int kFixedRegions = 5;
#endif

 private:
  // A region covers the 4 GiB of addresses that share the upper 32 bits. Table words: word 0 counts
  // what hangs beneath (a leaf: its set bits; any other table: its children), the rest point to the
  // next level (levels 1-3) or hold 32-bit masks of 16-byte slots (level 4). A table other than a
  // region's first holds something only while its count is above 0; at 0 it is retired (see
  // kRetiredLeavesPerShard): out of its parent's count and the bookkeeping as if freed, but still linked.
  struct Region {
    // Set once, when the region is claimed, and kept until the allocator goes: threads look regions
    // up without the structure lock. The upper half changes only while the region is empty and every
    // lock is held, when nobody can be looking.
    std::atomic<uint64_t*> table{nullptr};
    uint32_t upper = 0;
  };
  // Regions past the fixed ones, for processes that spread over more address space than expected;
  // chunks are linked and never move, for the same lock-free readers.
  static constexpr int kChunkRegions = 8;
  struct RegionChunk {
    std::atomic<RegionChunk*> next{nullptr};
    Region regions[kChunkRegions];
  };
  enum : size_t { kLevel1Words = 129, kLevel2Words = 129, kLevel3Words = 33, kLevel4Words = 17, kLevels = 4 };

  // The leaves used last, by the leaf's 8 KiB of addresses (direct-mapped): blocks come and go mostly
  // near each other, and a hit sets or clears a bit without the walk. An entry holds the key, the
  // address >> 13, or kNoKey, which no address gives, while empty; a leaf freed takes its entry along.
  // Only leaves are kept: a table above one is freed only once everything beneath it is, so a
  // remembered leaf's tables are all alive.
  static constexpr uintptr_t kNoKey = ~uintptr_t(0);
  static uintptr_t PathKey(const void* p) { return reinterpret_cast<uintptr_t>(p) >> 13; }
  struct PathCacheEntry {
    uintptr_t key = kNoKey;
    uint64_t* leaf = nullptr;
  };
  static constexpr size_t kPathCacheSize = 16;
  // Tables emptied and kept for the next one a level needs, linked through their first word: a block
  // freed alone in its 8 KiB (or 256 KiB) of addresses would otherwise cost a table freed to the
  // system and taken again at the next block there. They are out of the bookkeeping bytes like any
  // freed table.
  static constexpr int kSpareTablesPerLevel = 4;
  // A leaf's words past its masks: while it is linked, the tables above it (level 3, 2 and 1, from
  // kLeafAbove on), so that its last block leaves without a walk down; while it is retired, its
  // neighbours in the shard's list of retired leaves and an address it covers. The rest stay 0.
  enum : size_t { kRetiredOlder = 9, kRetiredNewer = 10, kLeafAbove = 11, kRetiredAt = 14 };

  // The address space is split into shards by 64 MiB ranges, the unit in which the system heap maps
  // its arenas, so that threads allocating from their own arenas take locks of their own. A shard
  // owns, below each region's first table, the subtrees of the slots that map to it, and counts the
  // blocks its holders register and free, and its part of the allocated-bytes total within headroom
  // below the peak that it holds, so that the peak stays exact without a line the shards share. The
  // one-lock way's short paths count in the base's live allocations instead, which lie on the total's
  // line: the number of allocations is the sum.
  static constexpr int kShardBits = 5;
  static constexpr int kShards = 1 << kShardBits;
  struct alignas(64) Shard {
    // Guards the shard's tables, its slots of the regions' first tables, and the fields below, while
    // the allocator is sharded; otherwise the one lock guards them.
    AllocatorTicketLock lock;
    // The gate (AllocatorGate.h): the slot of the thread the shard is biased to, or 0, and a call to
    // it. Taken many times in a row by one thread, the shard lets that thread in with plain stores and
    // loads, as the one lock does (see m_Bias), its slot marked with the shard. Any other taker of the
    // lock takes the bias away first, and a stop of every shard (StopShards) keeps it but holds its
    // owner out; a thread short of headroom holds the lock and asks the owner for the headroom it
    // keeps (GatherHeadroom), which the owner gives on its next entry and goes on. Given and called
    // only under the lock, while the allocator is sharded; cleared when it goes back to the one lock.
    // A line of its own, which the owner reads on every entry: a call written beside the counts the
    // owner writes would take them from its cache each time, as would the caller's looks for the answer.
    alignas(64) std::atomic<uintptr_t> gate{0};
    // With a call to give (kGive) open: the bytes its caller still lacks, written before the call.
    std::atomic<int64_t> asked{0};
    // Set once the shard has taken headroom from the pool, and kept: a gather passes over the shards
    // that never did, without looking at their locks.
    std::atomic<bool> tookHeadroom{false};
    // Under the lock: the thread that took it last (its thread pointer), how many times in a row, and
    // the run that earns the bias, as a power of two, doubled each time a bias is taken away.
    alignas(64) uintptr_t lastTaker = 0;
    uint32_t takerRun = 0;
    uint8_t runToBiasShift = kFirstShardRunToBiasShift;
    std::atomic<int64_t> liveBlocks{0};
    // Blocks registered under the shard's lock, ever: a thread's run alone shows in the sum.
    std::atomic<uint64_t> registered{0};
    // While the shards' way lasts: the bytes the shard's blocks added to the allocated total since it
    // turned to that way (below 0 when more were freed here than allocated), and the headroom, the
    // bytes its blocks may add before the shard asks for more. The headrooms and the pool
    // (m_HeadroomPool) add up to the peak less the total, so no shard's blocks can pass the peak
    // unseen, and none writes a line another shard uses. Both 0 under the one lock.
    int64_t heldBytes = 0;
    int64_t headroom = 0;
    // Bytes of the shard's tables below the regions' first tables.
    std::atomic<uint64_t> tableBytes{0};
    // Set when a block needed a region beyond the fixed ones; printed once the shard is unlocked.
    bool extraRegionClaimed = false;
    uint64_t* spareTables[kLevels] = {};
    int spareTableCount[kLevels] = {};
    // The shard's retired leaves, linked through their own words (kRetiredOlder, kRetiredNewer).
    uint64_t* retiredOldest = nullptr;
    uint64_t* retiredNewest = nullptr;
    int retiredCount = 0;
    PathCacheEntry pathCache[kPathCacheSize];
    // The leaf that the last block in it emptied, left linked and remembered, with the tables above
    // it that it emptied too: a block made and freed alone in its addresses, again and again, would
    // otherwise cost tables freed and taken anew on every pair. Their bytes are out of the bookkeeping
    // as if freed, but unlike a retired leaf's tables they stay in their parents' counts and the leaf
    // stays remembered. Only the short way into a remembered leaf takes it back; any walk down the
    // shard's tables, a check and a region's hand-over retire it first, so that no walk meets an empty
    // table that its parent counts.
    uint64_t* parkedLeaf = nullptr;
    const void* parkedAt = nullptr;
    uint64_t parkedBytes = 0;
    // The region's first table, when the parked path emptied its level-1 table, or null. That table
    // stays in the region's count, which every shard writes: a thread making and freeing one block
    // alone in its range would otherwise move that shared line twice a pair. Whoever asks whether a
    // region has anything beneath it (ParkedBeneath) takes such tables out; read by them without the
    // shard's lock.
    std::atomic<uint64_t*> parkedRoot{nullptr};
    // The leaf parked last, while it stays linked, with the region's first table, its level-1 and
    // its level-2 table: freed alone once more, it is parked again without the walk down.
    uint64_t* reparkLeaf = nullptr;
    uint64_t* reparkAbove[3] = {};
  };

  // Which shard each range belongs to, given when the range's first block is registered, to the shard
  // that holds the fewest tables then, and kept for good: the arenas' ranges lie at addresses no fixed
  // function of the address tells apart (the main heap's lies anywhere, a thread's stack may sit
  // between two arenas), and two busy threads on one shard fight over its lock. Entries are found by a
  // hash of the range and hold the range + 1 above the low 8 bits and the shard in them; a range
  // whose entry another range holds goes to the shard its hash names. A range without an entry has no
  // block registered: lookups that find none answer at once.
  static constexpr int kRangeShift = 26;
  static constexpr int kRangeEntryBits = 10;
  static constexpr uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ull;
  static uint64_t RangeHash(const void* p) { return (uint64_t(reinterpret_cast<uintptr_t>(p)) >> kRangeShift) * kHashMultiplier; }
  // The shard of p's range, given to the range now if it has none.
  inline __attribute__((always_inline)) Shard& ShardOf(const void* p);
  // The shard of p's range; null when no block of this allocator lies in the range.
  inline __attribute__((always_inline)) Shard* FindShard(const void* p) const;
  int RangeShardSlow(const void* p, bool give) const;
  int FewestTablesShard() const;

  // Takes the lock that guards p's shard: the allocator-wide lock while one thread at a time uses the
  // allocator, the shard's own once threads have met on it. Returns the lock taken, for Leave.
  // What Enter took: a shard's lock, or its bias (biased), or the one lock (null).
  struct Held {
    Shard* shard;
    bool biased = false;
  };
  inline __attribute__((always_inline)) Held Enter(Shard& shard) const;
  inline __attribute__((always_inline)) void Leave(Held held) const;
  // The one lock for the thread it is biased to: a flag raised and the bias read again, no locked
  // instruction. False for any other thread, or when the bias is being taken away.
  inline __attribute__((always_inline)) bool EnterBiased() const;
  // The same for self, the calling thread's slot (tAllocatorBiasSlot), which the caller has read.
  inline __attribute__((always_inline)) bool EnterBiased(AllocatorBiasSlot* self) const;
  // Gives the one lock back, however it was taken; to a thread that has taken it alone for a long run,
  // it is handed on as a bias instead.
  inline __attribute__((always_inline)) void LeaveOne() const;
  // Takes the bias away once its thread is out of the one lock; true: the caller holds the lock now.
  bool RevokeBias() const;
  // A shard's lock for the thread it is biased to, as EnterBiased; false for any other thread, or
  // while a bias is being taken away or every shard is stopped.
  inline __attribute__((always_inline)) bool EnterShardBiased(Shard& shard) const;
  // The shard of p's range when it is biased to self with no call open, self marked inside it as
  // EnterShardBiased marks it; null, nothing marked, otherwise (and for a range without its entry).
  // For the short ways of Register16 and TakeOutDirect, which leave anything else to the general path.
  inline __attribute__((always_inline)) Shard* EnterOwnShard(const void* p, AllocatorBiasSlot* self) const;
  // The owner's way on from EnterShardBiased when the gate or the stop flag (seen, the gate) was not
  // its bias alone: a call answered, biased still (true), or out again (false).
  bool EnterShardCalled(Shard& shard, uintptr_t seen) const;
  // With the shard's lock taken: a bias to another thread is taken away once its owner is out.
  void RevokeShardBias(Shard& shard, const AllocatorBiasSlot* owner) const;
  // Before the shard's lock is given back: counts the taker's run, and biases the shard at its end.
  inline __attribute__((always_inline)) void CountShardRun(Shard& shard) const;
  void GiveShardBias(Shard& shard) const;
  // Every shard's lock, in order, with the biased shards' owners held out as well (a flag and one
  // barrier on every core, their biases kept); and back.
  void StopShards() const;
  void ResumeShards() const;
  // Whether the process can take a bias away (the expedited memory barrier): false under the thread
  // sanitizer, which cannot see that barrier.
  static bool CanBias();
  // Every lock, for work that needs the whole allocator still (shards in order, then the one lock).
  // Whether the one lock was taken here: while the allocator is sharded it is taken already.
  bool EnterAll() const;
  void LeaveAll(bool oneLockTaken) const;
  // The one-lock way back, for an allocator that a single thread has used alone for a long run.
  void ReturnToOneLock();
  static bool HeldAlone(Held held) { return held.shard == nullptr; }
  // The allocated-bytes total and its peak: plain under the one lock, shared among the shards' holders.
  // True, while the shards' locks are in use, when the calling thread has made kRunBackToOneLock
  // allocations in a row that no other thread's allocation came between: it is likely alone again.
  // Threads still busy meet again at once and turn back to the shards.
  // Under the shards' way the shard's own counts change, within its headroom (see TakeHeadroom).
  inline __attribute__((always_inline)) bool AddAllocatedBytes(Held held, Shard& shard, size_t size);
  inline __attribute__((always_inline)) void SubAllocatedBytes(Held held, Shard& shard, size_t size);
  // Under a shard's own lock: whether the shard's headroom covers size, taking more from the pool
  // when it does not; false when the pool has too little as well.
  inline __attribute__((always_inline)) bool TakeHeadroom(Shard& shard, size_t size);
  // Without any hold: waits, backing off, until the pool holds size, while *spent (the pauses spent
  // so far, kept across calls) stays within the budget; false once it is spent.
  bool WaitForPool(size_t size, int* spent) const;
  // Without any hold, for an allocation on mine that found no headroom: the headroom the other shards
  // keep above a chunk (all of it, with all) back in the pool, one shard at a time under its lock (a
  // biased one's owner asked to give it, and left alone when it does not answer in time), until the
  // pool holds size; false when it does not then. Far cheaper than a stop, which holds every thread up.
  bool GatherHeadroom(Shard& mine, size_t size, bool all);
  // While a gather waits for an owner's answer: a call to the calling thread on mine answered, so that
  // threads gathering from each other do not each wait out the other's patience.
  void AnswerOwnCall(Shard& mine) const;
  // For an allocation that found no headroom: every shard's lock, in order, after which no count
  // changes. False, nothing held, when the allocator is back in its one-lock way.
  bool EnterEveryShard() const;
  void LeaveEveryShard() const;
  // Under every shard's lock: every shard's headroom back in the pool, and size of it given to shard;
  // when the pool holds less, the total plus size is a new peak, raised now, with every count still.
  void GrantHeadroomStopped(Shard& shard, size_t size);
  // The allocated total: the base's plus every shard's, with each shard's lock held (or every lock).
  uint64_t SumAllocatedLocked() const;

  inline __attribute__((always_inline)) bool RegisterAllocation(const void* p, size_t size);
  inline __attribute__((always_inline)) void* AllocateInline(size_t size, int alignment);
  inline __attribute__((always_inline)) bool TryDeallocateInline(void* p);
  bool RegisterAllocationSlow(const void* p, size_t size);
  // The general paths of Register16 and TakeOutDirect. The raw block is found from the header,
  // so that Register16 keeps one value fewer across its calls.
  void* RegisterOrRelease(void* user, size_t size);
  void* TakeOutGeneral(void* p);
  // Register16 and TakeOutDirect past their biased short ways: the one lock taken or biased, a
  // shard's parked leaf, the walk through the shard, and the general path.
  void* RegisterAlone(void* user, size_t size);
  void* TakeOutAlone(void* p);
  // Register16 and TakeOutDirect past the one-lock way's short ways: a block of a shard biased to the
  // calling thread registered or freed as by the general path, in calls of their own, so that the
  // one-lock way saves no registers for them; anything else goes on to RegisterAlone and TakeOutAlone.
  void* RegisterOnOwnShard(void* user, size_t size);
  void* TakeOutOnOwnShard(void* p);
  // Their ways through the shard under the one lock, for a block whose leaf the one-lock way does not
  // remember (or would empty): calls of their own, so that the short ways save no registers for them.
  // Registering gives the lock back, and false only when the general path must try; clearing keeps
  // it, and false means p is not registered.
  bool RegisterAloneThroughShard(void* user, size_t size);
  bool ClearAloneThroughShard(void* p);
  // The remembered leaf that holds p's bit, or null.
  static inline __attribute__((always_inline)) uint64_t* CachedLeaf(Shard& shard, const void* p);
  PathCacheEntry& AlonePathOf(const void* p) { return m_AlonePaths[PathKey(p) & (kPathCacheSize - 1)]; }
  // After the one-lock way went through the shard: p's leaf, when the shard remembers it, for the
  // one-lock way's next blocks nearby.
  void RememberAlonePath(Shard& shard, const void* p);
  bool ContainsLocked(const void* p) const;
  inline __attribute__((always_inline)) void UnregisterAllocation(const void* p, size_t size);
  enum : int { kBitSet, kBitFailed, kRegionEmptied };
  // kRegionEmptied: p's upper half has no region, and one emptied by its blocks could take it over.
  int SetBit(Shard& shard, const void* p, bool allowEmptied);
  // Clears p's bit when it is set; false, nothing changed, when p is not a registered block.
  inline __attribute__((always_inline)) bool TryClearBit(Shard& shard, const void* p);
  // The walk down the tables, for blocks whose leaf is not remembered or would be emptied.
  bool TryClearBitSlow(Shard& shard, const void* p);
  // The parked leaf taken back into use, or freed with its emptied table for good.
  inline __attribute__((always_inline)) void Unpark(Shard& shard);
  // Parks p's leaf, which p's bit, now cleared, emptied; above: the region's first table and the
  // leaf's level-1 and level-2 tables.
  void Park(Shard& shard, uint64_t* leaf, uint64_t* const* above, const void* p);
  void FreeParked(Shard& shard);
  // The loop leaf (m_LoopLeaf) forgotten, when there is one; and parked in place by the short way
  // that freed its last block.
  inline __attribute__((always_inline)) void ForgetLoopLeaf() const;
  inline __attribute__((always_inline)) void ParkLoopLeaf();
  // How many of root's children are level-1 tables parked by the shards, which hold nothing.
  int ParkedBeneath(const uint64_t* root) const;
  // Retires the tables on p's path that hold nothing, up to the region's first table.
  void FreeEmptiedPath(Shard& shard, uint64_t* const* path, const void* p);
  // The emptied leaf at the end of path joins the shard's retired leaves, the oldest given up when
  // there are too many.
  void RetireLeaf(Shard& shard, uint64_t* const* path, const void* p);
  // A retired table taken back in place by a walk down, which counts it in its parent.
  void ReviveTable(Shard& shard, uint64_t* table, int level);
  // A retired leaf still remembered taken back, with the retired tables above it, counted up to the
  // first table in use.
  void ReviveRetiredLeaf(Shard& shard, uint64_t* leaf);
  void UnlinkRetiredLeaf(Shard& shard, uint64_t* leaf);
  // A retired leaf unlinked and freed, with each retired table above it that holds no other table.
  void GiveUpRetiredLeaf(Shard& shard, uint64_t* leaf);
  void GiveUpRetiredLeaves(Shard& shard);
  static bool HasLinkedChild(const uint64_t* table, int level);
  inline __attribute__((always_inline)) void SubtractBlock(Held held, Shard& shard, size_t size);
  uint64_t* FindRootTable(uint32_t upper) const;
  // Under the structure lock: the region of this upper half, claimed with its first table when it
  // has none yet; null when no table can be had, or (emptied set) when an emptied region should take
  // it over first.
  uint64_t* ClaimRegion(uint32_t upper, bool allowEmptied, bool* extra, bool* emptied);
  void TakeOverEmptiedRegion(uint32_t upper);
  // Calls visit on the claimed regions in order until it answers true; whether one did.
  template <class Visit>
  bool ForEachClaimedRegion(Visit visit);
  uint64_t* NewTable(Shard& shard, int level);
  // p: an address the table covers (the block whose going emptied it). TakeTableOut does what the
  // table's going means to its shard (its bytes, the paths through it); ReleaseTable gives the memory
  // up, to the reserve, the shard's spares or the system heap.
  void FreeTable(Shard& shard, uint64_t* table, int level, const void* p);
  void TakeTableOut(Shard& shard, const uint64_t* table, int level, const void* p, bool forgetPaths = true);
  void ReleaseTable(Shard& shard, uint64_t* table, int level);
  void AddChild(uint64_t* parent, int level);
  // The parent's count after the child is taken away.
  uint64_t RemoveChild(uint64_t* parent, int level);
  void ForgetPaths(Shard& shard, const uint64_t* table, int level, const void* p);
  uint64_t* TakeReserve(int level);
  bool EnsureReserve();
  bool EnsureFreeRegion();
  void FreeTree(uint64_t* table, int level);
  // Adds the blocks beneath one table to the sums; false when a count disagrees with what it counts.
  // path: the tables above, filled in on the way down.
  bool CheckTable(const uint64_t* table, int level, uintptr_t address, uint64_t* bytes, uint64_t* blocks,
                  uint64_t* tableBytes, uint64_t* retired, const uint64_t** path) const;
  // A retired table: nothing registered beneath it, only retired tables hanging from it, at least one
  // of them unless it is a leaf; its leaves added to retired.
  bool CheckRetired(const uint64_t* table, int level, uintptr_t address, uint64_t* retired,
                    const uint64_t** path) const;
  // A leaf's words past its masks, as kLeafAbove tells.
  static bool LeafWordsMatch(const uint64_t* leaf, const uint64_t* const* path, uintptr_t address, bool retired);

  // Whether the shards' locks guard the shards (threads have met on the allocator) or the one lock
  // guards everything. The thread that turns it to the shards' way does so holding the one lock, and
  // keeps it held until the allocator goes back, which takes every lock: whoever takes the one lock
  // knows the mode without reading it, and a shard's holder reads it right. The shards' way reads it
  // on every operation: a line of its own keeps it away from the totals, which they write all the time.
  alignas(64) std::atomic<bool> m_Sharded{false};
  // Set while StopShards holds every shard: the owners of the shards' biases, which read it on
  // every entry, stay out and take the shards' locks instead. Written only by a stop.
  std::atomic<bool> m_ShardsStopped{false};
  // Counts the turns to the shards' way, on the mode's line, which is written only then: a thread's run
  // counted during an earlier turn does not carry over.
  std::atomic<uint32_t> m_ShardedTurns{0};
  // The calling thread's allocations in the shards' current turn since the run began, and the sum of
  // the shards' registration counts then.
  struct ThreadRun {
    const void* allocator = nullptr;
    uint32_t turn = 0;
    uint32_t count = 0;
    uint64_t registeredBefore = 0;
  };
  uint64_t RegisteredInShards() const;
  static inline thread_local ThreadRun tRun;
  // System blocks the calling thread set aside instead of registering them on a shard biased to
  // another thread. The system heap's per-thread cache can hand one thread, again and again, a block
  // of another thread's arena (freed into its cache earlier): registering it would take the bias
  // away from the thread whose arena it is, with a barrier on every core, and the two would meet on
  // that shard's lock from then on. Held until the thread ends, at most kMaxSetAside of them and none
  // above kMaxSetAsideSize bytes (the cache holds only small blocks); past that the thread registers
  // its blocks wherever they lie, as before.
  struct SetAside {
    void* raw[kMaxSetAside];
    size_t rawSize[kMaxSetAside];
    int count = 0;
  };
  // Gives the set-aside blocks back to the system heap when the thread ends; made by the first.
  struct SetAsideRelease {
    bool armed = false;
    ~SetAsideRelease();
  };
  static inline thread_local SetAside tSetAside;
  static inline thread_local SetAsideRelease tSetAsideRelease;
  // Whether user lies on a shard biased to another thread than the caller.
  bool OnShardOfAnotherThread(const void* user) const;
  // Whether the calling thread sets raw (rawSize bytes, user the block in it) aside, to take another.
  bool SetsAside(const void* user, void* raw, size_t rawSize);
  // user, or the first block from the system heap after it that lies on no shard biased to another
  // thread, the ones before set aside.
  void* InsteadOfOtherThreads(void* user, size_t size, int alignment);
  // The leaves used last by the one-lock way, by the same key as a shard's: while one thread has the
  // allocator, Allocate16 and TryDeallocateDirect find the block's leaf without working out the shard
  // first, which the lookup would wait for. Used only under the one lock while the allocator is not
  // sharded; emptied when it goes back to the one lock, since the shards free leaves meanwhile without
  // looking here. Beside the mode: the shards' holders only read that line, and the one-lock holder
  // writes it alone.
  PathCacheEntry m_AlonePaths[kPathCacheSize];
  // The shard the one-lock way went through last: a block alone in the leaf that shard parks is made
  // and freed again by the short ways, which check the leaf against the shard's before they use it.
  Shard* m_AloneShard = nullptr;
  // The leaf parked last by the one-lock way's shard, with that park's region table (or null), while
  // no table of that shard has come or gone since: a block made and freed alone there, again and
  // again, is parked and taken back by the short ways themselves, with the bytes that park took out.
  // Any table made or freed (or another leaf parked) forgets it, and the turn to the shards' way
  // too, so it is null while the shards' holders read it.
  mutable uint64_t* m_LoopLeaf = nullptr;
  Shard* m_LoopShard = nullptr;
  uint64_t* m_LoopRoot = nullptr;
  // The thread that took the one lock last, and how many times in a row: written by the lock's holder.
  mutable uintptr_t m_AloneThread = 0;
  mutable uint32_t m_AloneRun = 0;
  // A thread that has the allocator to itself pays a locked instruction on every take of the one lock.
  // Biased to it, the lock is held on its behalf, and it enters by marking its slot and reading the
  // owner again, with plain instructions: a thread taking the bias away clears the owner and runs the
  // expedited memory barrier, after which the owner either has seen the cleared owner or shows its
  // slot marked, and waits for the mark to go. Then the lock is the taker's. A line of its own, which
  // the owner only reads.
  struct alignas(64) Bias {
    std::atomic<AllocatorBiasSlot*> owner{nullptr};
  };
  mutable Bias m_Bias;
  // The peak while the shards' way lasts, set from the base's when the allocator turns to it and given
  // back to the base when it returns. Written only with every shard's lock held, by an allocation that
  // found no headroom left and passes it.
  alignas(64) std::atomic<uint64_t> m_ShardedPeak{0};
  // The headroom below the peak that no shard holds: the peak, less the total and every shard's
  // headroom. A shard takes from it and gives back to it in one atomic step under its own lock, in
  // chunks, so threads meet on this line seldom; with every shard lock held it stands
  // still. Set when the allocator turns to the shards' way, and 0 under the one lock.
  alignas(64) std::atomic<int64_t> m_HeadroomPool{0};
  // Uncontended, one lock per operation is the cheapest guard, and with it the total needs no locked
  // instruction of its own; biased to its one thread (m_Bias), the lock needs none either. Held
  // throughout while the allocator is sharded (see m_Sharded), and on the bias's behalf while it lasts.
  mutable AllocatorLock m_OneLock;
  Shard m_Shards[kShards];
  // Read on every operation of the shards' way and written only when a range gets its shard.
  alignas(64) mutable std::atomic<uint64_t> m_RangeShards[size_t(1) << kRangeEntryBits] = {};
  // Where the search for the shard with the fewest tables starts, turned at each search: ties go round.
  alignas(64) mutable std::atomic<uint32_t> m_NextShard{0};
  Region m_Regions[kFixedRegions];
  std::atomic<RegionChunk*> m_ExtraChunks{nullptr};
  // Bytes of the regions' first tables that have any child linked: counted by the children, which
  // shards add and take away at once. A region whose children are all parked is in it, and out of the
  // bookkeeping (see Shard::parkedRoot).
  std::atomic<uint64_t> m_RootTableBytes{0};
  // One spare table per level: a reallocation that has moved its block must be able to register the
  // new address even when the system has no memory left for tables.
  std::atomic<uint64_t*> m_ReserveTables[kLevels] = {};
  // Guards claiming regions, their chunks and the reserve tables. Taken inside a shard's lock, never
  // the other way round. Not recursive: nothing under the locks allocates from this allocator or
  // reports.
  mutable AllocatorLock m_StructureLock;
};

extern template class OrvexDefaultAllocator<LowLevelAllocator>;
