#pragma once
// Template definitions of OrvexDefaultAllocator. The engine compiles them once, for the system heap;
// tests include this file to run the allocator over a heap they control.
#include "Runtime/Foundation/Memory/OrvexDefaultAllocator.h"

#include <cassert>
#include <cstring>

#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/MemoryReport.h"
#include "Runtime/Foundation/Memory/SystemBlockHeader.h"

namespace OrvexDefaultAllocatorDetail {
constexpr size_t kTableWords[4] = {129, 129, 33, 17};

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
inline uint64_t BitOf(uint32_t a) { return uint64_t{1} << ((a >> 4) & 31); }
}  // namespace OrvexDefaultAllocatorDetail

using namespace OrvexDefaultAllocatorDetail;

template <class LLAlloc>
OrvexDefaultAllocator<LLAlloc>::OrvexDefaultAllocator(const char* name) : BaseAllocator(name) {}

template <class LLAlloc>
OrvexDefaultAllocator<LLAlloc>::~OrvexDefaultAllocator() {
  for (int level = 0; level < int(kLevels); ++level)
    if (m_ReserveTables[level]) LLAlloc::Free(m_ReserveTables[level], kTableWords[level] * 8);
  for (int level = 0; level < int(kLevels); ++level)
    while (uint64_t* table = m_SpareTables[level]) {
      m_SpareTables[level] = reinterpret_cast<uint64_t*>(table[0]);
      LLAlloc::Free(table, kTableWords[level] * 8);
    }
  if (m_ExtraRegions) LLAlloc::Free(m_ExtraRegions, m_ExtraRegionCapacity * sizeof(Region));
}

template <class LLAlloc>
uint64_t* OrvexDefaultAllocator<LLAlloc>::NewTable(int level) {
  const size_t bytes = kTableWords[level] * 8;
  uint64_t* table = m_SpareTables[level];
  if (table != nullptr) {
    m_SpareTables[level] = reinterpret_cast<uint64_t*>(table[0]);
    m_SpareTableCount[level] -= 1;
    // Emptied tables hold only zeros past the link: every bit and child was cleared on the way out.
    table[0] = 0;
  } else {
    table = static_cast<uint64_t*>(LLAlloc::CallocChecked(kTableWords[level], 8));
  }
  if (table == nullptr) {
    table = m_ReserveTables[level];
    m_ReserveTables[level] = nullptr;
    if (table == nullptr) return nullptr;
    std::memset(table, 0, bytes);
  }
  Add(m_BookKeepingBytes, bytes);
  return table;
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::ForgetPaths(const uint64_t* table, int level) {
  for (PathCacheEntry& entry : m_PathCache)
    if (entry.path[level] == table) entry.key = 0;
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::FreeTable(uint64_t* table, int level) {
  // Remembered paths through this table go with it.
  ForgetPaths(table, level);
  Sub(m_BookKeepingBytes, kTableWords[level] * 8);
  if (m_ReserveTables[level] == nullptr) {
    m_ReserveTables[level] = table;
  } else if (m_SpareTableCount[level] < kSpareTablesPerLevel) {
    table[0] = reinterpret_cast<uintptr_t>(m_SpareTables[level]);
    m_SpareTables[level] = table;
    m_SpareTableCount[level] += 1;
  } else {
    LLAlloc::Free(table, kTableWords[level] * 8);
  }
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::EnsureReserve() {
  for (int level = 0; level < int(kLevels); ++level) {
    if (m_ReserveTables[level] == nullptr) {
      m_ReserveTables[level] = static_cast<uint64_t*>(LLAlloc::CallocChecked(kTableWords[level], 8));
      if (m_ReserveTables[level] == nullptr) return false;
    }
  }
  return true;
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::GrowExtraRegions() {
  int capacity = m_ExtraRegionCapacity ? m_ExtraRegionCapacity * 2 : 8;
  void* grown = LLAlloc::Realloc(m_ExtraRegions, capacity * sizeof(Region), m_ExtraRegionCapacity * sizeof(Region));
  if (grown == nullptr) return false;
  m_ExtraRegions = static_cast<Region*>(grown);
  std::memset(m_ExtraRegions + m_ExtraRegionCapacity, 0, (capacity - m_ExtraRegionCapacity) * sizeof(Region));
  m_ExtraRegionCapacity = capacity;
  return true;
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::HasFreeRegion() const {
  for (const Region& r : m_Regions)
    if (r.table == nullptr) return true;
  for (int i = 0; i < m_ExtraRegionCount; ++i)
    if (m_ExtraRegions[i].table == nullptr) return true;
  return m_ExtraRegionCount < m_ExtraRegionCapacity;
}

template <class LLAlloc>
typename OrvexDefaultAllocator<LLAlloc>::Region* OrvexDefaultAllocator<LLAlloc>::FindRegion(uint32_t upper) const {
  for (const Region& r : m_Regions)
    if (r.table && r.upper == upper) return const_cast<Region*>(&r);
  for (int i = 0; i < m_ExtraRegionCount; ++i)
    if (m_ExtraRegions[i].table && m_ExtraRegions[i].upper == upper) return &m_ExtraRegions[i];
  return nullptr;
}

template <class LLAlloc>
typename OrvexDefaultAllocator<LLAlloc>::Region* OrvexDefaultAllocator<LLAlloc>::ClaimRegion(uint32_t upper) {
  // Every upper half, 0 included, owns a region of its own: sharing one would alias addresses 4 GiB
  // apart onto the same bit.
  for (Region& r : m_Regions)
    if (r.table == nullptr) {
      r.upper = upper;
      return &r;
    }
  for (int i = 0; i < m_ExtraRegionCount; ++i)
    if (m_ExtraRegions[i].table == nullptr) {
      m_ExtraRegions[i].upper = upper;
      return &m_ExtraRegions[i];
    }
  m_ExtraRegionClaimed = true;
  if (m_ExtraRegionCount == m_ExtraRegionCapacity && !GrowExtraRegions()) return nullptr;
  Region& r = m_ExtraRegions[m_ExtraRegionCount++];
  r.upper = upper;
  r.table = nullptr;
  return &r;
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::SetBit(const void* p) {
  const uint32_t a = Lower(p);
  const uintptr_t key = reinterpret_cast<uintptr_t>(p) >> 13;
  PathCacheEntry& cached = PathCacheSlot(key);
  if (cached.key == key + 1) {
    uint64_t& word = cached.path[kLevels - 1][Index(a, kLevels - 1)];
    assert((word & BitOf(a)) == 0 && "block registered twice");
    word |= BitOf(a);
    for (uint64_t* table : cached.path) ++table[0];
    return true;
  }
  Region* region = FindRegion(Upper(p));
  if (region == nullptr) {
    region = ClaimRegion(Upper(p));
    if (region == nullptr) return false;
  }
  // Create the missing tables before counting, so that a failure leaves the counts untouched.
  uint64_t* path[kLevels];
  for (int level = 0; level < int(kLevels); ++level) {
    uint64_t* table = level == 0 ? region->table : Child(path[level - 1], Index(a, level - 1));
    if (table == nullptr) {
      table = NewTable(level);
      if (table == nullptr) {
        // Tables made on the way down still count 0: take them back so none is left without an entry.
        for (int up = level - 1; up >= 0 && path[up][0] == 0; --up) {
          FreeTable(path[up], up);
          if (up == 0)
            region->table = nullptr;
          else
            path[up - 1][Index(a, up - 1)] = 0;
        }
        return false;
      }
      if (level == 0)
        region->table = table;
      else
        path[level - 1][Index(a, level - 1)] = reinterpret_cast<uintptr_t>(table);
    }
    path[level] = table;
  }
  uint64_t& word = path[kLevels - 1][Index(a, kLevels - 1)];
  assert((word & BitOf(a)) == 0 && "block registered twice");
  word |= BitOf(a);
  for (uint64_t* table : path) ++table[0];
  cached.key = key + 1;
  for (int level = 0; level < int(kLevels); ++level) cached.path[level] = path[level];
  return true;
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::ClearBit(const void* p) {
  bool cleared = TryClearBit(p);
  assert(cleared && "block not registered");
  (void)cleared;
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::TryClearBit(const void* p) {
  // User pointers are 16-byte aligned, and the table ignores the low four bits: anything else would
  // be taken for the block it points into.
  if (p == nullptr || (reinterpret_cast<uintptr_t>(p) & 15) != 0) return false;
  const uint32_t a = Lower(p);
  const uintptr_t key = reinterpret_cast<uintptr_t>(p) >> 13;
  PathCacheEntry& cached = PathCacheSlot(key);
  // A leaf that keeps other blocks frees no table: the remembered path serves.
  if (cached.key == key + 1 && cached.path[kLevels - 1][0] > 1) {
    uint64_t& word = cached.path[kLevels - 1][Index(a, kLevels - 1)];
    if ((word & BitOf(a)) == 0) return false;
    word &= ~BitOf(a);
    for (uint64_t* table : cached.path) --table[0];
    return true;
  }
  Region* region = FindRegion(Upper(p));
  if (region == nullptr) return false;
  uint64_t* path[kLevels];
  uint64_t* table = region->table;
  for (int level = 0; level < int(kLevels); ++level) {
    if (table == nullptr) return false;
    path[level] = table;
    if (level + 1 < int(kLevels)) table = Child(table, Index(a, level));
  }
  uint64_t& word = path[kLevels - 1][Index(a, kLevels - 1)];
  if ((word & BitOf(a)) == 0) return false;
  word &= ~BitOf(a);
  for (int level = int(kLevels) - 1; level >= 0; --level) {
    if (--path[level][0] != 0) continue;
    uint64_t* parentSlot = level == 0 ? nullptr : &path[level - 1][Index(a, level - 1)];
    FreeTable(path[level], level);
    if (parentSlot)
      *parentSlot = 0;
    else
      region->table = nullptr;
  }
  return true;
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::RegisterAllocation(const void* p, size_t size) {
  bool registered, extraRegion;
  {
    AllocatorLock::AutoLock lock(m_Lock);
    registered = SetBit(p);
    if (registered) {
      AddAllocated(size);
      Add(m_BookKeepingBytes, kBlockBookkeeping);
      AddAllocationCount(1);
      Add(m_ReservedBytes, size + kBlockBookkeeping);
    }
    extraRegion = m_ExtraRegionClaimed;
    m_ExtraRegionClaimed = false;
  }
  if (extraRegion)
    MemoryReport::Message(MemoryReport::kLevelError, "Using memoryadresses from more that 16GB of memory", __FILE__, __LINE__);
  return registered;
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::UnregisterAllocation(const void* p, size_t size) {
  AllocatorLock::AutoLock lock(m_Lock);
  UnregisterLocked(p, size);
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::UnregisterLocked(const void* p, size_t size) {
  SubtractBlock(size);
  ClearBit(p);
}

template <class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::SubtractBlock(size_t size) {
  Sub(m_AllocatedBytes, size);
  Sub(m_BookKeepingBytes, kBlockBookkeeping);
  AddAllocationCount(-1);
  Sub(m_ReservedBytes, size + kBlockBookkeeping);
}

template <class LLAlloc>
void* OrvexDefaultAllocator<LLAlloc>::Allocate(size_t size, int alignment) {
  assert(alignment >= 16 && (alignment & (alignment - 1)) == 0);
  void* raw = LLAlloc::Malloc(SystemBlockHeader::RawSize(size, alignment));
  if (raw == nullptr) return nullptr;
  void* user = SystemBlockHeader::Write(raw, size, alignment);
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
  UnregisterAllocation(p, size);
  LLAlloc::Free(SystemBlockHeader::RawStart(p), size);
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
    AllocatorLock::AutoLock lock(m_Lock);
    if (!EnsureReserve()) return nullptr;
    if (!HasFreeRegion() && !GrowExtraRegions()) return nullptr;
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
  AllocatorLock::AutoLock lock(m_Lock);
  return ContainsLocked(p);
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::ContainsLocked(const void* p) const {
  // User pointers are 16-byte aligned, and the table ignores the low four bits: anything else would
  // be taken for the block it points into.
  if (p == nullptr || (reinterpret_cast<uintptr_t>(p) & 15) != 0) return false;
  const uint32_t a = Lower(p);
  Region* region = FindRegion(Upper(p));
  if (region == nullptr) return false;
  const uint64_t* table = region->table;
  for (int level = 0; level + 1 < int(kLevels); ++level) {
    table = Child(table, Index(a, level));
    if (table == nullptr) return false;
  }
  return (table[Index(a, kLevels - 1)] & BitOf(a)) != 0;
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::TryDeallocate(void* p) {
  size_t size;
  {
    AllocatorLock::AutoLock lock(m_Lock);
    // One walk down the table both finds the block and takes it out, under the hold that found it.
    if (!TryClearBit(p)) return false;
    size = SystemBlockHeader::RequestedSize(p);
    SubtractBlock(size);
  }
  LLAlloc::Free(SystemBlockHeader::RawStart(p), size);
  return true;
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::CheckTable(const uint64_t* table, int level, uintptr_t address, uint64_t* bytes,
                                                uint64_t* tableBytes) const {
  // Address bits below each level's index: 25, 18, 13 and 9; a leaf word's bits are 16-byte slots.
  static constexpr int kShift[kLevels] = {25, 18, 13, 9};
  *tableBytes += kTableWords[level] * 8;
  uint64_t counted = 0;
  for (size_t word = 1; word < kTableWords[level]; ++word) {
    const uintptr_t base = address | (uintptr_t(word - 1) << kShift[level]);
    if (level + 1 < int(kLevels)) {
      const uint64_t* child = Child(table, word);
      if (child == nullptr) continue;
      if (child[0] == 0 || !CheckTable(child, level + 1, base, bytes, tableBytes)) return false;
      counted += child[0];
      continue;
    }
    const uint64_t mask = table[word];
    if ((mask >> 32) != 0) return false;
    counted += uint64_t(__builtin_popcountll(mask));
    for (uint64_t rest = mask; rest != 0; rest &= rest - 1) {
      const void* user = reinterpret_cast<const void*>(base | (uintptr_t(__builtin_ctzll(rest)) << 4));
      *bytes += SystemBlockHeader::RequestedSize(user);
    }
  }
  return counted == table[0];
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::CheckIntegrity() {
  AllocatorLock::AutoLock lock(m_Lock);
  uint64_t bytes = 0, blocks = 0, tableBytes = 0;
  auto check = [&](const Region& region) {
    return region.table == nullptr ||
           (region.table[0] != 0 &&
            CheckTable(region.table, 0, uintptr_t(region.upper) << 32, &bytes, &tableBytes));
  };
  for (const Region& region : m_Regions)
    if (!check(region)) return false;
  for (int i = 0; i < m_ExtraRegionCount; ++i)
    if (!check(m_ExtraRegions[i])) return false;
  for (const Region& region : m_Regions) blocks += region.table ? region.table[0] : 0;
  for (int i = 0; i < m_ExtraRegionCount; ++i) blocks += m_ExtraRegions[i].table ? m_ExtraRegions[i].table[0] : 0;
  return bytes == Read(m_AllocatedBytes) && blocks == uint64_t(m_NumAllocations.load(std::memory_order_relaxed)) &&
         Read(m_ReservedBytes) == bytes + blocks * kBlockBookkeeping &&
         Read(m_BookKeepingBytes) == tableBytes + blocks * kBlockBookkeeping;
}

template <class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::TryDeallocateBatch(void** blocks, size_t count) {
  // The blocks go back to the system outside the lock, a chunk at a time.
  constexpr size_t kChunk = 64;
  void* raw[kChunk];
  size_t rawSize[kChunk];
  size_t others = 0;
  for (size_t start = 0; start < count; start += kChunk) {
    const size_t end = count - start < kChunk ? count : start + kChunk;
    size_t freed = 0;
    {
      AllocatorLock::AutoLock lock(m_Lock);
      for (size_t i = start; i < end; ++i) {
        void* p = blocks[i];
        if (p == nullptr) continue;
        if (!TryClearBit(p)) {
          blocks[others++] = p;
          continue;
        }
        rawSize[freed] = SystemBlockHeader::RequestedSize(p);
        raw[freed++] = SystemBlockHeader::RawStart(p);
        SubtractBlock(rawSize[freed - 1]);
      }
    }
    for (size_t i = 0; i < freed; ++i) LLAlloc::Free(raw[i], rawSize[i]);
  }
  return others;
}

template <class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetPtrSize(const void* p) const {
  return SystemBlockHeader::RequestedSize(p);
}
