#pragma once
// The allocator behind almost every label: blocks come from the system heap with a small header, and
// an address table records every live block so that Contains answers in four table steps without
// touching the block. That answer is what lets the manager find a block's owner when it is freed
// under the wrong label.
#include <cstdint>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/AllocatorLock.h"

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
  size_t TryDeallocateBatch(void** blocks, size_t count) override;
  bool Contains(const void* p) const override;
  size_t GetPtrSize(const void* p) const override;
  // Walks the address tables: every count must be what its tables beneath hold, and the registered
  // blocks' headers must add up to the statistics.
  bool CheckIntegrity() override;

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
  // the registered addresses beneath, the rest point to the next level (levels 1-3) or hold 32-bit
  // masks of 16-byte slots (level 4).
  struct Region {
    uint32_t upper;
    uint64_t* table;
  };
  enum : size_t { kLevel1Words = 129, kLevel2Words = 129, kLevel3Words = 33, kLevel4Words = 17, kLevels = 4 };

  bool RegisterAllocation(const void* p, size_t size);
  bool ContainsLocked(const void* p) const;
  void UnregisterAllocation(const void* p, size_t size);
  void UnregisterLocked(const void* p, size_t size);
  bool SetBit(const void* p);
  void ClearBit(const void* p);
  // Clears p's bit when it is set; false, nothing changed, when p is not a registered block.
  bool TryClearBit(const void* p);
  void SubtractBlock(size_t size);
  Region* FindRegion(uint32_t upper) const;
  Region* ClaimRegion(uint32_t upper);
  uint64_t* NewTable(int level);
  void FreeTable(uint64_t* table, int level);
  bool EnsureReserve();
  bool GrowExtraRegions();
  bool HasFreeRegion() const;
  // Adds the blocks beneath one table to the sums; false when a count disagrees with what it counts.
  bool CheckTable(const uint64_t* table, int level, uintptr_t address, uint64_t* bytes, uint64_t* tableBytes) const;

  Region m_Regions[kFixedRegions] = {};
  // Regions past the fixed five, for processes that spread over more address space than expected.
  Region* m_ExtraRegions = nullptr;
  int m_ExtraRegionCount = 0;
  int m_ExtraRegionCapacity = 0;
  // One spare table per level: a reallocation that has moved its block must be able to register the
  // new address even when the system has no memory left for tables.
  uint64_t* m_ReserveTables[kLevels] = {};
  // Tables emptied and kept for the next one a level needs, linked through their first word: a block
  // freed alone in its 8 KiB (or 256 KiB) of addresses would otherwise cost a table freed to the
  // system and taken again at the next block there. They are out of the bookkeeping bytes like any
  // freed table; at most kSpareTablesPerLevel per level.
  static constexpr int kSpareTablesPerLevel = 8;
  // The table paths down to the leaves used last, by the leaf's 8 KiB of addresses (direct-mapped):
  // blocks come and go mostly near each other, and a hit sets or clears a bit without the walk. An
  // entry holds the key + 1 (0: empty); a table freed takes the entries through it along.
  struct PathCacheEntry {
    uintptr_t key;
    uint64_t* path[4];
  };
  static constexpr size_t kPathCacheSize = 8;
  PathCacheEntry m_PathCache[kPathCacheSize] = {};
  PathCacheEntry& PathCacheSlot(uintptr_t key) { return m_PathCache[key & (kPathCacheSize - 1)]; }
  void ForgetPaths(const uint64_t* table, int level);
  uint64_t* m_SpareTables[kLevels] = {};
  int m_SpareTableCount[kLevels] = {};
  // Guards the tables, the regions and the statistics. Not recursive: nothing under it allocates from
  // this allocator or reports (the message about regions beyond the fixed ones is printed after it).
  mutable AllocatorLock m_Lock;
  // Set under the lock when a block needed a region beyond the fixed ones; printed once unlocked.
  bool m_ExtraRegionClaimed = false;
};

extern template class OrvexDefaultAllocator<LowLevelAllocator>;
