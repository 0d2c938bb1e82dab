#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "Runtime/Foundation/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/OrvexDefaultAllocatorImpl.h"
#include "Runtime/Foundation/Memory/SystemBlockHeader.h"

namespace {

using SystemDefaultAllocator = OrvexDefaultAllocator<LowLevelAllocator>;

// A system heap that hands out blocks from arenas mapped at addresses the test chooses, so that the
// address table can be driven across many 4 GiB regions.
struct ArenaHeap {
  static inline char* arena = nullptr;
  static inline size_t used = 0;
  static constexpr size_t kArenaSize = 1 << 20;

  static void* Malloc(size_t size) {
    size = (size + 15) & ~size_t{15};
    if (arena == nullptr || used + size > kArenaSize) return nullptr;
    void* p = arena + used;
    used += size;
    return p;
  }
  static void* Realloc(void* p, size_t newSize, size_t oldSize) {
    void* q = Malloc(newSize);
    if (q && p) std::memcpy(q, p, oldSize < newSize ? oldSize : newSize);
    return q;
  }
  static void Free(void*, size_t) {}
  static void* CallocChecked(size_t count, size_t size) { return std::calloc(count, size); }
};

// Maps one arena at the given address; null when the address range is taken.
char* MapArenaAt(uintptr_t address) {
  void* p = mmap(reinterpret_cast<void*>(address), ArenaHeap::kArenaSize, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  if (p != reinterpret_cast<void*>(address)) {
    munmap(p, ArenaHeap::kArenaSize);
    return nullptr;
  }
  return static_cast<char*>(p);
}

// The bookkeeping worked out from the live blocks alone: the first table while anything lives, then a
// table for each 32 MiB region, 256 KiB range and 8 KiB leaf holding a live block, and 23 bytes a block.
size_t ExpectedBookkeeping(const std::vector<const void*>& live) {
  auto distinct = [&](int shift) {
    std::vector<uintptr_t> ranges;
    for (const void* p : live) ranges.push_back(reinterpret_cast<uintptr_t>(p) >> shift);
    std::sort(ranges.begin(), ranges.end());
    return size_t(std::unique(ranges.begin(), ranges.end()) - ranges.begin());
  };
  if (live.empty()) return size_t{0};
  return 1032 + 1032 * distinct(25) + 264 * distinct(18) + 136 * distinct(13) + 23 * live.size();
}

TEST(OrvexDefaultAllocator, HeaderPadsTheBlockToItsAlignment) {
  SystemDefaultAllocator allocator("test");
  for (int alignment : {16, 32, 64}) {
    void* p = allocator.Allocate(100, alignment);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
    EXPECT_EQ(allocator.GetPtrSize(p), 100u);
    const size_t pad = SystemBlockHeader::Pad(p);
    EXPECT_GE(pad, 8u);  // glibc blocks are 16-aligned: the header alone never aligns the user pointer
    EXPECT_EQ(SystemBlockHeader::HeaderWord(p), (uint64_t{100} << 1) | 1);
    allocator.Deallocate(p);
  }
}

TEST(OrvexDefaultAllocator, SixteenByteAlignedRawBlockGetsAnEightBytePad) {
  alignas(16) unsigned char raw[256];
  void* user = SystemBlockHeader::Write(raw, 40, 16);
  EXPECT_EQ(user, raw + 16);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(raw[i], 0xAA);
  uint32_t padLength;
  std::memcpy(&padLength, raw + 4, 4);
  EXPECT_EQ(padLength, 8u);
  EXPECT_EQ(SystemBlockHeader::HeaderWord(user) & 1, 1u);
  EXPECT_EQ(SystemBlockHeader::RequestedSize(user), 40u);
  EXPECT_EQ(SystemBlockHeader::RawStart(user), static_cast<void*>(raw));
}

TEST(OrvexDefaultAllocator, StatisticsCountBlocksAndTablesAndReturnToZero) {
  SystemDefaultAllocator allocator("test");
  std::vector<void*> blocks;
  size_t bytes = 0;
  for (int i = 0; i < 200; ++i) {
    size_t size = 16 + (i * 37) % 3000;
    blocks.push_back(allocator.Allocate(size, 16));
    bytes += size;
  }
  EXPECT_EQ(allocator.GetNumberOfAllocations(), 200);
  EXPECT_EQ(allocator.GetAllocatedMemorySize(), bytes);
  EXPECT_EQ(allocator.GetReservedMemorySize(), bytes + 23 * 200);
  // The tables: at least one of each level, and whole tables only (1032, 1032, 264 and 136 bytes).
  const size_t tables = allocator.GetBookKeepingMemorySize() - 23 * 200;
  EXPECT_GE(tables, 1032u + 1032u + 264u + 136u);
  EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), bytes);
  for (void* p : blocks) allocator.Deallocate(p);
  EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
  EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
  EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
  EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);
  EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), bytes);
}

TEST(OrvexDefaultAllocator, EmptiedTablesServeAgainWithoutStaleEntries) {
  // Tables emptied by one round of blocks are kept and serve the next round, which lies partly at
  // other addresses: nothing of the first round may show through them.
  SystemDefaultAllocator allocator("test");
  std::vector<void*> first, second;
  for (int i = 0; i < 300; ++i) first.push_back(allocator.Allocate(16 + (i * 53) % 4000, 16));
  for (void* p : first) allocator.Deallocate(p);
  EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
  std::vector<void*> holes;  // keeps the system from handing the same addresses out again
  for (int i = 0; i < 50; ++i) holes.push_back(std::malloc(64 + i * 200));
  size_t bytes = 0;
  for (int i = 0; i < 300; ++i) {
    const size_t size = 16 + (i * 29) % 6000;
    second.push_back(allocator.Allocate(size, 16));
    bytes += size;
  }
  EXPECT_TRUE(allocator.CheckIntegrity());
  EXPECT_EQ(allocator.GetAllocatedMemorySize(), bytes);
  const size_t tables = allocator.GetBookKeepingMemorySize() - 23 * 300;
  EXPECT_EQ(tables % 8, 0u);
  for (void* p : first) {
    if (std::find(second.begin(), second.end(), p) == second.end()) {
      EXPECT_FALSE(allocator.Contains(p));
    }
  }
  for (void* p : second) EXPECT_TRUE(allocator.Contains(p));
  for (void* p : second) allocator.Deallocate(p);
  EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
  EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);
  EXPECT_TRUE(allocator.CheckIntegrity());
  for (void* p : holes) std::free(p);
}

// A system heap that hands out the raw block the test names next, so that blocks can be made alone in
// their leaves, and again at the same address. The blocks lie in the test's span; the tables come
// from the real heap and go back to it, counted while they are out, and fail while tablesFail is set.
struct NamedRawHeap {
  static inline char* next = nullptr;
  static inline char* span = nullptr;
  static inline size_t spanSize = 0;
  static inline int tablesOut = 0;
  static inline bool tablesFail = false;
  static void* Malloc(size_t) { return next; }
  static void* Realloc(void*, size_t, size_t) { return nullptr; }
  static void Free(void* p, size_t) {
    if (p >= span && p < span + spanSize) return;
    tablesOut -= 1;
    std::free(p);
  }
  static void* CallocChecked(size_t count, size_t size) {
    if (tablesFail) return nullptr;
    tablesOut += 1;
    return std::calloc(count, size);
  }
};

TEST(OrvexDefaultAllocator, BlocksMadeAndFreedAloneInTheirLeavesKeepTheBookkeepingExact) {
  // Two MiB aligned to their size: one level-1 table's range, eight level-2 ranges of 256 KiB and
  // 256 leaves of 8 KiB. The bookkeeping is worked out from the live blocks alone: a region's first
  // table while anything lives, then one table per range holding a live block, and 23 bytes a block.
  constexpr size_t kSpan = size_t(2) << 20;
  char* base = static_cast<char*>(std::aligned_alloc(kSpan, kSpan));
  ASSERT_NE(base, nullptr);
  NamedRawHeap::span = base;
  NamedRawHeap::spanSize = kSpan;
  std::vector<const void*> live;
  auto expectedBookkeeping = [&] { return ExpectedBookkeeping(live); };
  enum Way { kVirtual, kDirect };
  struct Step {
    bool allocate;
    size_t offset;  // of the raw block in the span
    Way way;
  };
  constexpr size_t kLeaf = 8192, kLevel2 = 256 * 1024;
  // An anchor keeps the level-1 table; the rest come and go alone in their leaves, some alone in
  // their level-2 ranges too, made again at the same address, next to a parked leaf, in another leaf
  // while one is parked; then the anchor goes, and blocks come and go alone in the whole span.
  const Step steps[] = {
      {true, 0, kVirtual},
      {true, 5 * kLeaf, kDirect},          {false, 5 * kLeaf, kDirect},          {true, 5 * kLeaf, kDirect},
      {false, 5 * kLeaf, kDirect},         {true, 5 * kLeaf, kVirtual},          {false, 5 * kLeaf, kVirtual},
      {true, kLevel2 + kLeaf, kDirect},    {false, kLevel2 + kLeaf, kDirect},    {true, kLevel2 + kLeaf, kDirect},
      {false, kLevel2 + kLeaf, kVirtual},  {true, kLevel2 + 2 * kLeaf, kDirect}, {true, kLevel2 + kLeaf, kVirtual},
      {false, kLevel2 + 2 * kLeaf, kDirect}, {false, kLevel2 + kLeaf, kDirect},  {true, 5 * kLeaf, kDirect},
      {false, 5 * kLeaf, kDirect},         {true, 3 * kLevel2, kDirect},         {false, 3 * kLevel2, kDirect},
      {true, 5 * kLeaf + 64, kDirect},     {false, 5 * kLeaf + 64, kDirect},     {true, 3 * kLevel2, kVirtual},
      {false, 3 * kLevel2, kVirtual},      {false, 0, kVirtual},
      // Alone in its level-1 table, which it empties too, and so the region's first table.
      {true, 0, kDirect},                  {false, 0, kDirect},                  {true, 0, kDirect},
      {false, 0, kDirect},                 {true, 0, kVirtual},                  {false, 0, kVirtual},
      {true, 7 * kLevel2, kVirtual},       {false, 7 * kLevel2, kDirect},
  };
  OrvexDefaultAllocator<NamedRawHeap> allocator("placed");
  std::vector<const void*> freed;
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    const void* user = base + step.offset + 16;  // a 16-aligned raw block gets an 8-byte pad and the header
    if (step.allocate) {
      NamedRawHeap::next = base + step.offset;
      void* p = step.way == kDirect ? allocator.Allocate16(40) : allocator.Allocate(40, 16);
      ASSERT_EQ(p, user) << "step " << i;
      live.push_back(user);
    } else {
      const bool released = step.way == kDirect ? allocator.TryDeallocateDirect(const_cast<void*>(user))
                                                : allocator.TryDeallocate(const_cast<void*>(user));
      ASSERT_TRUE(released) << "step " << i;
      live.erase(std::find(live.begin(), live.end(), user));
      freed.push_back(user);
    }
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), expectedBookkeeping()) << "step " << i;
    EXPECT_EQ(allocator.GetNumberOfAllocations(), int(live.size())) << "step " << i;
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 40 * live.size()) << "step " << i;
    for (const void* p : live) EXPECT_TRUE(allocator.Contains(p)) << "step " << i;
    for (const void* p : freed) {
      if (std::find(live.begin(), live.end(), p) == live.end()) {
        EXPECT_FALSE(allocator.Contains(p)) << "step " << i;
      }
    }
    // A block freed twice is not the allocator's, parked leaf or not. Both this and the check below
    // walk the tables, which takes a parked leaf out: only some steps do them, so that most frees
    // are followed by the next step straight away.
    if (!step.allocate && i % 4 == 3) {
      EXPECT_FALSE(allocator.TryDeallocate(const_cast<void*>(user))) << "step " << i;
    }
    // The check walks the tables as they are linked, and leaves the figures as they were.
    if (i % 4 == 1) {
      EXPECT_TRUE(allocator.CheckIntegrity()) << "step " << i;
      EXPECT_EQ(allocator.GetBookKeepingMemorySize(), expectedBookkeeping()) << "step " << i;
    }
  }
  EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
  EXPECT_TRUE(allocator.CheckIntegrity());
  std::free(base);
}

// A span of 2 MiB aligned to its size, in the named heap, for as long as the test lasts.
struct CountedSpan {
  static constexpr size_t kSize = size_t(2) << 20, kLeaf = 8192, kLevel2 = 256 * 1024;
  char* base = static_cast<char*>(std::aligned_alloc(kSize, kSize));
  CountedSpan() {
    NamedRawHeap::span = base;
    NamedRawHeap::spanSize = kSize;
    NamedRawHeap::tablesOut = 0;
    NamedRawHeap::tablesFail = false;
  }
  ~CountedSpan() { std::free(base); }
  // The block whose raw block starts at offset (a 16-aligned raw block gets an 8-byte pad and the header).
  void* Place(size_t offset) const {
    NamedRawHeap::next = base + offset;
    return base + offset + 16;
  }
};

TEST(OrvexDefaultAllocator, LeavesEmptiedAgainAndAgainKeepTheBookkeepingExactAndTheirTablesBounded) {
  // Batches of blocks alone in their leaves, over several level-2 ranges, freed in several orders and
  // made again in the same leaves and in others: more leaves than a shard keeps retired, more than it
  // remembers. The bookkeeping follows the live blocks alone at every step, and the tables kept for
  // emptied leaves stay within what a shard may keep, whatever came and went before.
  using Allocator = OrvexDefaultAllocator<NamedRawHeap>;
  CountedSpan span;
  ASSERT_NE(span.base, nullptr);
  constexpr int kLeaves = 2 * Allocator::kRetiredLeavesPerShard;
  {
    Allocator allocator("counted");
    std::vector<const void*> live;
    // The anchor keeps the level-1 table in use throughout.
    void* anchor = span.Place(0);
    ASSERT_EQ(allocator.Allocate(40, 16), anchor);
    live.push_back(anchor);
    for (int round = 0; round < 6; ++round) {
      // Leaf i of the batch: one of 224 leaves past the first level-2 range, moved on by a few
      // leaves each round, so that later rounds meet retired leaves and new ones.
      std::vector<void*> batch;
      for (int i = 0; i < kLeaves; ++i) {
        const size_t leaf = size_t(32 + (i * 37 + round * 5) % 224);
        void* expected = span.Place(leaf * CountedSpan::kLeaf + size_t(i % 4) * 512);
        void* p = i % 2 == 0 ? allocator.Allocate16(40) : allocator.Allocate(40, 16);
        ASSERT_EQ(p, expected) << "round " << round << " block " << i;
        batch.push_back(p);
        live.push_back(p);
      }
      EXPECT_EQ(allocator.GetBookKeepingMemorySize(), ExpectedBookkeeping(live)) << "round " << round;
      EXPECT_TRUE(allocator.CheckIntegrity()) << "round " << round;
      // Freed forwards, backwards, or every other one first.
      std::vector<size_t> order(batch.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = i;
      if (round % 3 == 1) std::reverse(order.begin(), order.end());
      if (round % 3 == 2)
        std::stable_partition(order.begin(), order.end(), [](size_t i) { return i % 2 == 0; });
      for (size_t k = 0; k < order.size(); ++k) {
        void* p = batch[order[k]];
        ASSERT_TRUE(k % 2 == 0 ? allocator.TryDeallocateDirect(p) : allocator.TryDeallocate(p)) << "round " << round;
        live.erase(std::find(live.begin(), live.end(), p));
        if (k % 16 == 5) {
          EXPECT_EQ(allocator.GetBookKeepingMemorySize(), ExpectedBookkeeping(live)) << "round " << round << " free " << k;
          EXPECT_FALSE(allocator.Contains(p));
        }
      }
      for (void* p : batch) EXPECT_FALSE(allocator.Contains(p)) << "round " << round;
      EXPECT_EQ(allocator.GetBookKeepingMemorySize(), ExpectedBookkeeping(live)) << "round " << round;
      EXPECT_TRUE(allocator.CheckIntegrity()) << "round " << round;
      // What is left: the anchor's path, the retired leaves and the range tables above them, the
      // spares and the reserve; not the batch's leaves, twice as many as a shard keeps retired.
      EXPECT_LE(NamedRawHeap::tablesOut, Allocator::kRetiredLeavesPerShard + 32) << "round " << round;
    }
    ASSERT_TRUE(allocator.TryDeallocate(const_cast<void*>(live[0])));
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_TRUE(allocator.CheckIntegrity());
  }
  // Retired tables included, every table went back with the allocator.
  EXPECT_EQ(NamedRawHeap::tablesOut, 0);
}

TEST(OrvexDefaultAllocator, ABlockWhoseLeafCannotBeHadLeavesRetiredTablesForTheirLeaves) {
  // A leaf emptied alone in its level-2 range retires with that range's table. A block in another
  // leaf of the range takes the range's table back on the way down, and when its own leaf cannot be
  // had, the range's table goes out again but stays linked for the retired leaf beneath it.
  using Allocator = OrvexDefaultAllocator<NamedRawHeap>;
  CountedSpan span;
  ASSERT_NE(span.base, nullptr);
  constexpr size_t kRange = 3 * CountedSpan::kLevel2;
  {
    Allocator allocator("counted");
    std::vector<const void*> live;
    void* anchor = span.Place(0);
    ASSERT_EQ(allocator.Allocate(40, 16), anchor);
    live.push_back(anchor);
    void* first = span.Place(kRange);
    ASSERT_EQ(allocator.Allocate(40, 16), first);
    ASSERT_TRUE(allocator.TryDeallocate(first));
    // The first block's leaf is parked; a block elsewhere retires it with its range's table.
    void* elsewhere = span.Place(CountedSpan::kLeaf);
    ASSERT_EQ(allocator.Allocate(40, 16), elsewhere);
    live.push_back(elsewhere);
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), ExpectedBookkeeping(live));
    EXPECT_TRUE(allocator.CheckIntegrity());
    NamedRawHeap::tablesFail = true;
    void* second = span.Place(kRange + 5 * CountedSpan::kLeaf);
    EXPECT_EQ(allocator.Allocate(40, 16), nullptr);
    NamedRawHeap::tablesFail = false;
    EXPECT_FALSE(allocator.Contains(second));
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 2);
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), ExpectedBookkeeping(live));
    EXPECT_TRUE(allocator.CheckIntegrity());
    // Both leaves of the range serve again, the retired one taken back.
    span.Place(kRange + 5 * CountedSpan::kLeaf);
    ASSERT_EQ(allocator.Allocate(40, 16), second);
    live.push_back(second);
    span.Place(kRange);
    ASSERT_EQ(allocator.Allocate(40, 16), first);
    live.push_back(first);
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), ExpectedBookkeeping(live));
    EXPECT_TRUE(allocator.CheckIntegrity());
    for (const void* p : live) ASSERT_TRUE(allocator.TryDeallocate(const_cast<void*>(p)));
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
    EXPECT_TRUE(allocator.CheckIntegrity());
  }
  EXPECT_EQ(NamedRawHeap::tablesOut, 0);
}

TEST(OrvexDefaultAllocator, FreesInAnyOrderKeepRememberedLeavesTrue) {
  // Frees that walk the table remember the leaf they leave behind; a leaf emptied later, and its table
  // handed to other addresses, must not be reached through such a memory. Blocks span far more leaves
  // than are remembered, so every order mixes remembered and walked frees.
  struct Order {
    const char* name;
    size_t stride;  // free index i * stride mod count: 1 is allocation order
    bool reverse;
  };
  const Order orders[] = {{"allocation order", 1, false}, {"reverse", 1, true}, {"stride 7", 7, false}};
  constexpr size_t kCount = 400;
  for (const Order& order : orders) {
    SCOPED_TRACE(order.name);
    SystemDefaultAllocator allocator("test");
    std::vector<void*> blocks;
    for (size_t i = 0; i < kCount; ++i) blocks.push_back(allocator.Allocate(200 + (i * 37) % 1000, 16));
    std::vector<bool> freed(kCount, false);
    for (size_t n = 0; n < kCount; ++n) {
      size_t i = (n * order.stride) % kCount;
      if (order.reverse) i = kCount - 1 - i;
      allocator.Deallocate(blocks[i]);
      freed[i] = true;
      if (n == kCount / 2) {
        ASSERT_TRUE(allocator.CheckIntegrity());
        for (size_t k = 0; k < kCount; ++k) EXPECT_EQ(allocator.Contains(blocks[k]), !freed[k]) << k;
        // New blocks take freed addresses and recycled tables while remembered leaves are about.
        std::vector<void*> more;
        for (size_t k = 0; k < 100; ++k) more.push_back(allocator.Allocate(64 + (k * 91) % 2000, 16));
        ASSERT_TRUE(allocator.CheckIntegrity());
        for (void* p : more) EXPECT_TRUE(allocator.Contains(p));
        for (void* p : more) allocator.Deallocate(p);
        ASSERT_TRUE(allocator.CheckIntegrity());
      }
    }
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_TRUE(allocator.CheckIntegrity());
  }
}

TEST(OrvexDefaultAllocator, DirectPathsAnswerAndCountAsTheVirtualOnes) {
  // The manager's direct calls take a short way for blocks in remembered leaves and the general one
  // otherwise; mixed with the virtual calls in any order, the table, the statistics and the answers
  // must be the ones the virtual calls alone give.
  struct Way {
    const char* name;
    bool directAllocate;
    bool directFree;
  };
  const Way ways[] = {{"direct both", true, true}, {"direct allocate", true, false}, {"direct free", false, true}};
  constexpr size_t kCount = 300;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    SystemDefaultAllocator allocator("test");
    SystemDefaultAllocator other("other");
    std::vector<void*> blocks;
    size_t bytes = 0;
    for (size_t i = 0; i < kCount; ++i) {
      const size_t size = 8 + (i * 53) % 700;
      void* p = way.directAllocate ? allocator.Allocate16(size) : allocator.Allocate(size, 16);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
      EXPECT_EQ(allocator.GetPtrSize(p), size);
      blocks.push_back(p);
      bytes += size;
    }
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), bytes);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), int(kCount));
    ASSERT_TRUE(allocator.CheckIntegrity());
    // What is not a live block of this allocator is refused and changes nothing.
    void* foreign = other.Allocate16(64);
    char* inside = static_cast<char*>(blocks[0]);
    for (void* refused : {foreign, static_cast<void*>(inside + 16), static_cast<void*>(inside + 8),
                          static_cast<void*>(nullptr)})
      EXPECT_FALSE(allocator.TryDeallocateDirect(refused));
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), bytes);
    EXPECT_TRUE(other.TryDeallocateDirect(foreign));
    EXPECT_FALSE(other.TryDeallocateDirect(foreign));
    // Freed with a stride, so that leaves are emptied on both ways, and checked halfway.
    for (size_t n = 0; n < kCount; ++n) {
      const size_t i = (n * 7) % kCount;
      const bool freed = way.directFree ? allocator.TryDeallocateDirect(blocks[i]) : allocator.TryDeallocate(blocks[i]);
      EXPECT_TRUE(freed);
      EXPECT_FALSE(allocator.Contains(blocks[i]));
      if (n == kCount / 2) {
        ASSERT_TRUE(allocator.CheckIntegrity());
      }
    }
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), bytes);
    EXPECT_TRUE(allocator.CheckIntegrity());
  }
}

// A system heap that places each block where the test says, inside one mapped arena; the tables come
// from the real heap.
struct PlacedHeap {
  static inline char* arena = nullptr;
  static inline size_t next = 0;
  static constexpr size_t kArenaSize = 1 << 20;
  static void* Malloc(size_t) { return arena + next; }
  static void* Realloc(void*, size_t, size_t) { return nullptr; }
  static void Free(void* p, size_t) {
    if (p < arena || p >= arena + kArenaSize) std::free(p);
  }
  static void* CallocChecked(size_t count, size_t size) { return std::calloc(count, size); }
};

TEST(OrvexDefaultAllocator, LeafHandedToAnotherRangeAnswersOnlyForIt) {
  // Leaves cover 8 KiB each and the last ones used are remembered. A leaf emptied by its only block is
  // kept and serves the next range that needs one: a block coming back to the first range must find no
  // remembered leaf there, whatever the order, and ranges 128 KiB apart share a remembered slot.
  void* memory = mmap(nullptr, PlacedHeap::kArenaSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  // Start on a 256 KiB boundary, so that every offset below lies in the tables the test expects.
  const uintptr_t start = (reinterpret_cast<uintptr_t>(memory) + 0x3FFFF) & ~uintptr_t{0x3FFFF};
  PlacedHeap::arena = reinterpret_cast<char*>(start);
  ASSERT_LE(start + 0x60000, reinterpret_cast<uintptr_t>(memory) + PlacedHeap::kArenaSize);
  // The manager's direct calls remember leaves of their own: a leaf kept and handed on must leave
  // those behind as well, whichever way the block that emptied it was freed.
  struct Way {
    const char* name;
    bool directAllocate;
    bool directFree;
  };
  const Way ways[] = {
      {"virtual", false, false}, {"direct", true, true}, {"direct allocate", true, false}, {"direct free", false, true}};
  const std::vector<std::vector<size_t>> orders = {
      {0x0, 0x2000, 0x8000},    // freed range, a neighbour, then a new range taking the kept leaf
      {0x0, 0x20000, 0x40000},  // the ranges share one remembered slot
      {0x1FF0, 0x0, 0x3FF0},    // the last and first 16 bytes of neighbouring ranges
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    OrvexDefaultAllocator<PlacedHeap> allocator("placed");
    auto at = [&](size_t offset) {
      PlacedHeap::next = offset;
      return way.directAllocate ? allocator.Allocate16(48) : allocator.Allocate(48, 16);
    };
    auto release = [&](void* p) {
      if (way.directFree)
        EXPECT_TRUE(allocator.TryDeallocateDirect(p));
      else
        allocator.Deallocate(p);
    };
    for (const std::vector<size_t>& order : orders) {
      void* first = at(order[0]);
      void* neighbour = at(order[1]);
      release(first);
      EXPECT_FALSE(allocator.Contains(first));
      void* taker = at(order[2]);
      void* back = at(order[0]);
      EXPECT_EQ(back, first);
      EXPECT_TRUE(allocator.Contains(back));
      EXPECT_TRUE(allocator.Contains(neighbour));
      EXPECT_TRUE(allocator.Contains(taker));
      EXPECT_TRUE(allocator.CheckIntegrity());
      EXPECT_EQ(allocator.GetNumberOfAllocations(), 3);
      release(taker);
      EXPECT_TRUE(allocator.Contains(back));
      EXPECT_FALSE(allocator.Contains(taker));
      release(back);
      release(neighbour);
      EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
      EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
      EXPECT_TRUE(allocator.CheckIntegrity());
    }
  }
  munmap(memory, PlacedHeap::kArenaSize);
}

TEST(OrvexDefaultAllocator, BlockHandedOutTwiceIsReportedByTheIntegrityCheck) {
  // Registering does not test the block's bit first. A raw block freed behind the allocator's back
  // and handed out again while still registered must still be caught: by the check of the counts.
  void* memory = mmap(nullptr, PlacedHeap::kArenaSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  PlacedHeap::arena = static_cast<char*>(memory);
  struct Way {
    const char* name;
    bool direct;
  };
  for (const Way& way : {Way{"direct", true}, Way{"virtual", false}}) {
    SCOPED_TRACE(way.name);
    OrvexDefaultAllocator<PlacedHeap> allocator("placed");
    // A neighbour in the same leaf first, so that the block comes by the short way of a remembered leaf.
    PlacedHeap::next = 0x2100;
    auto allocate = [&] { return way.direct ? allocator.Allocate16(48) : allocator.Allocate(48, 16); };
    void* neighbour = allocate();
    PlacedHeap::next = 0x2000;
    void* first = allocate();
    ASSERT_TRUE(allocator.CheckIntegrity());
    void* again = allocate();
    ASSERT_EQ(again, first);
    EXPECT_FALSE(allocator.CheckIntegrity());
    allocator.Deallocate(neighbour);
    allocator.Deallocate(first);
  }
  munmap(memory, PlacedHeap::kArenaSize);
}

// Threads on their way into an allocator whose lock a gate may hold. Once announced a thread has
// nothing left to do but find the lock held and wait for it, which takes microseconds of its own time;
// the gate holds the lock until another announced thread has spent far more CPU time than that, so it
// has surely found the lock held, however loaded the machine (a wait measured on the wall clock is
// not: under load the thread may not have run at all by then).
struct Arrival {
  struct Entry {
    std::atomic<bool> announced{false};
    pid_t thread = 0;
    clockid_t clock{};
    int64_t startNanoseconds = 0;
  };
  Entry entries[2];
  std::atomic<int> count{0};

  void Reset() {
    count = 0;
    for (Entry& entry : entries) entry.announced = false;
  }
  void Announce() {
    const int index = count.fetch_add(1);
    if (index >= 2) return;
    Entry& entry = entries[index];
    entry.thread = gettid();
    if (pthread_getcpuclockid(pthread_self(), &entry.clock) != 0) entry.clock = CLOCK_THREAD_CPUTIME_ID;
    entry.startNanoseconds = SpentNanoseconds(entry.clock);
    entry.announced.store(true);
  }
  static int64_t SpentNanoseconds(clockid_t clock) {
    timespec now{};
    // A clock that cannot be read (its thread gone) counts as time spent: nothing is left to wait for.
    if (clock_gettime(clock, &now) != 0) return INT64_MAX / 2;
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
  }
};

// The gate of the heaps below, called under the allocator's lock: holds it until another thread is on
// its way in and has spent long enough in its wait to have found the lock held. Whichever of the
// threads asks for a table first holds the gate; the other meets it.
void HoldTheLockUntilAnotherComes(const Arrival& arrival) {
  const pid_t self = gettid();
  const Arrival::Entry* other = nullptr;
  while (other == nullptr) {
    for (const Arrival::Entry& entry : arrival.entries)
      if (entry.announced.load() && entry.thread != self) other = &entry;
    if (other == nullptr) std::this_thread::yield();
  }
  constexpr int64_t kWaitedNanoseconds = 20000000;
  while (Arrival::SpentNanoseconds(other->clock) - other->startNanoseconds < kWaitedNanoseconds)
    std::this_thread::yield();
}

// Like PlacedHeap, with a place per thread, and a gate: armed, the next table asked for (under the
// allocator's lock) waits until another thread is on its way in and has had time to find the lock held.
struct GatedHeap {
  static inline char* arena = nullptr;
  static inline thread_local size_t next = 0;
  static inline std::atomic<bool> armed{false};
  static inline Arrival otherComing;
  static constexpr size_t kArenaSize = 1 << 20;
  static void* Malloc(size_t) { return arena + next; }
  static void* Realloc(void*, size_t, size_t) { return nullptr; }
  static void Free(void* p, size_t) {
    if (p < arena || p >= arena + kArenaSize) std::free(p);
  }
  static void* CallocChecked(size_t count, size_t size) {
    if (armed.exchange(false)) HoldTheLockUntilAnotherComes(otherComing);
    return std::calloc(count, size);
  }
};

TEST(OrvexDefaultAllocator, LeavesRememberedAloneAreForgottenAcrossTheShardedWay) {
  // The manager's direct calls remember leaves of their own while one thread has the allocator. A leaf
  // freed while threads use the shards is not looked for there: after the way back to the one lock a
  // block in its range must be registered in a live leaf, not in the freed one.
  // Room for the arena to start in the next 64 MiB range when the mapping crosses into it.
  constexpr size_t kMapped = GatedHeap::kArenaSize + 0x40000 + 0x60000;
  void* memory = mmap(nullptr, kMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  // Inside one 64 MiB range: every block below belongs to one shard. Where the system put the mapping
  // is chance, so a start that would cross a range's end moves to that end.
  uintptr_t start = (reinterpret_cast<uintptr_t>(memory) + 0x3FFFF) & ~uintptr_t{0x3FFFF};
  if (start >> 26 != (start + 0x60000) >> 26) start = (start + 0x60000) & ~((uintptr_t{1} << 26) - 1);
  ASSERT_LE(start + GatedHeap::kArenaSize, reinterpret_cast<uintptr_t>(memory) + kMapped);
  ASSERT_EQ(start >> 26, (start + 0x60000) >> 26);
  GatedHeap::arena = reinterpret_cast<char*>(start);
  {
    OrvexDefaultAllocator<GatedHeap> allocator("gated");
    auto at = [](size_t offset) { GatedHeap::next = offset; };
    at(0x0);
    void* first = allocator.Allocate16(48);
    at(0x10);
    void* second = allocator.Allocate16(48);
    ASSERT_FALSE(allocator.UsesShardLocks());

    // Two threads come in at once: whichever asks for the new table first holds the lock until the
    // other has found it held, and threads have met.
    GatedHeap::otherComing.Reset();
    GatedHeap::armed = true;
    std::thread other([&] {
      at(0x12000);
      GatedHeap::otherComing.Announce();
      void* p = allocator.Allocate(48, 16);
      allocator.Deallocate(p);
    });
    at(0x10000);
    GatedHeap::otherComing.Announce();
    void* held = allocator.Allocate(48, 16);
    other.join();
    ASSERT_TRUE(allocator.UsesShardLocks());

    // A block that keeps its leaf through the run below, so that the run frees no leaf; then the leaf
    // of the first two goes while the shards' locks are in use.
    at(0x4000);
    void* anchor = allocator.Allocate(48, 16);
    allocator.Deallocate(first);
    allocator.Deallocate(second);
    EXPECT_FALSE(allocator.Contains(first));
    // A long run alone brings the one lock back. Two runs at most: when the other thread held the gate,
    // this thread's first run began with its block above, before the other thread's block.
    at(0x4010);
    for (uint32_t i = 0; i <= 2 * OrvexDefaultAllocator<GatedHeap>::kRunBackToOneLock && allocator.UsesShardLocks();
         ++i)
      allocator.Deallocate(allocator.Allocate(48, 16));
    ASSERT_FALSE(allocator.UsesShardLocks());

    at(0x0);
    void* back = allocator.Allocate16(48);
    EXPECT_EQ(back, first);
    EXPECT_TRUE(allocator.Contains(back));
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 3);
    EXPECT_TRUE(allocator.CheckIntegrity());
    EXPECT_TRUE(allocator.TryDeallocateDirect(back));
    EXPECT_TRUE(allocator.TryDeallocateDirect(held));
    EXPECT_TRUE(allocator.TryDeallocateDirect(anchor));
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
    EXPECT_TRUE(allocator.CheckIntegrity());
  }
  munmap(memory, kMapped);
}

TEST(OrvexDefaultAllocator, ContainsOnlyItsOwnLiveUserPointers) {
  SystemDefaultAllocator allocator("test");
  SystemDefaultAllocator other("other");
  char* p = static_cast<char*>(allocator.Allocate(256, 16));
  void* foreign = other.Allocate(256, 16);
  EXPECT_TRUE(allocator.Contains(p));
  EXPECT_FALSE(allocator.Contains(p + 16));
  EXPECT_FALSE(allocator.Contains(p + 1));
  EXPECT_FALSE(allocator.Contains(foreign));
  EXPECT_FALSE(allocator.Contains(nullptr));
  allocator.Deallocate(p);
  EXPECT_FALSE(allocator.Contains(p));
  other.Deallocate(foreign);
}

TEST(OrvexDefaultAllocator, ReallocateKeepsBytesAndRegistration) {
  // Alignments change between steps: a block that was aligned to 64 and shrinks under alignment 16
  // keeps its bytes although they sit behind a large pad while the block is resized.
  SystemDefaultAllocator allocator("test");
  std::mt19937 rng(7);
  auto pattern = [](size_t i) { return char(i * 13 + 5); };
  size_t size = 64;
  char* p = static_cast<char*>(allocator.Allocate(size, 64));
  for (size_t i = 0; i < size; ++i) p[i] = pattern(i);
  for (int step = 0; step < 200; ++step) {
    size_t next = 1 + rng() % (step % 2 ? 600 : 20000);
    int alignment = 16 << (rng() % 3);
    char* q = static_cast<char*>(allocator.Reallocate(p, next, alignment));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % alignment, 0u);
    const size_t kept = next < size ? next : size;
    for (size_t i = 0; i < kept; ++i) ASSERT_EQ(q[i], pattern(i)) << "step " << step << " byte " << i;
    for (size_t i = kept; i < next; ++i) q[i] = pattern(i);
    if (q != p) {
      EXPECT_FALSE(allocator.Contains(p));
    }
    EXPECT_TRUE(allocator.Contains(q));
    EXPECT_EQ(allocator.GetPtrSize(q), next);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), next);
    p = q;
    size = next;
  }
  allocator.Deallocate(p);
  EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
}

TEST(OrvexDefaultAllocator, ConcurrentUseKeepsTheTableConsistent) {
  SystemDefaultAllocator allocator("test");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&allocator, t] {
      std::mt19937 rng(t);
      std::vector<void*> live;
      for (int i = 0; i < 4000; ++i) {
        if (live.empty() || rng() % 3 != 0) {
          live.push_back(allocator.Allocate(16 + rng() % 512, 16));
        } else {
          size_t k = rng() % live.size();
          EXPECT_TRUE(allocator.Contains(live[k]));
          allocator.Deallocate(live[k]);
          live[k] = live.back();
          live.pop_back();
        }
      }
      for (void* p : live) allocator.Deallocate(p);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
  EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
}

TEST(OrvexDefaultAllocator, PeakIsExactWhileThreadsAllocateAtOnce) {
  // Every round, all threads hold all their blocks at one moment and never more: the peak is exactly
  // their sum, however the threads' updates of the shared total interleave.
  SystemDefaultAllocator allocator("test");
  constexpr int kThreads = 6, kBlocks = 200, kRounds = 20;
  std::atomic<int> arrived{0};
  auto sizeOf = [](int t, int i) { return size_t(16 + (t * 7919 + i * 104729) % 700); };
  uint64_t expected = 0;
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kBlocks; ++i) expected += sizeOf(t, i);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      void* blocks[kBlocks];
      for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kBlocks; ++i) blocks[i] = allocator.Allocate(sizeOf(t, i), 16);
        // Everyone holds everything before anyone frees.
        arrived.fetch_add(1);
        while (arrived.load() < kThreads * (2 * round + 1)) std::this_thread::yield();
        for (int i = 0; i < kBlocks; ++i) allocator.Deallocate(blocks[i]);
        arrived.fetch_add(1);
        while (arrived.load() < kThreads * (2 * round + 2)) std::this_thread::yield();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), expected);
  EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
  EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
}

// Four threads allocate and free small blocks until they have met on the allocator's lock and it
// uses its shards' locks.
template <class Allocator>
void MeetOnTheLock(Allocator& allocator) {
  std::atomic<bool> met{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      while (!met.load()) {
        allocator.Deallocate(allocator.Allocate(16, 16));
        if (allocator.UsesShardLocks()) met.store(true);
      }
    });
  for (auto& t : threads) t.join();
}

TEST(OrvexDefaultAllocator, ThreadsHoldingABlockEachNearThePeakTheySetKeepItExact) {
  // Each thread holds one block at a time. Once all have held theirs at one moment, the peak is their
  // sum and the room below it is never more than that: long runs of blocks made and freed alone must
  // not pass it, however the little room is shared out among the shards; larger blocks all held at
  // once raise it to exactly their sum.
  SystemDefaultAllocator allocator("test");
  constexpr int kThreads = 6, kPairs = 40000;
  auto sizeOf = [](int t, int phase) { return size_t(48 + 16 * t + phase * (32 + 8 * t)); };
  std::atomic<int> arrived{0};
  auto meet = [&](int generation) {
    arrived.fetch_add(1);
    while (arrived.load() < kThreads * generation) std::this_thread::yield();
  };
  for (int phase = 0; phase < 2; ++phase) {
    uint64_t expected = 0;
    for (int t = 0; t < kThreads; ++t) expected += sizeOf(t, phase);
    arrived.store(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        const size_t size = sizeOf(t, phase);
        void* held = allocator.Allocate(size, 16);
        meet(1);
        allocator.Deallocate(held);
        for (int i = 0; i < kPairs; ++i) {
          void* p = allocator.Allocate(size, 16);
          ASSERT_NE(p, nullptr);
          allocator.Deallocate(p);
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), expected) << "phase " << phase;
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u) << "phase " << phase;
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0) << "phase " << phase;
    EXPECT_TRUE(allocator.CheckIntegrity()) << "phase " << phase;
  }
}

TEST(OrvexDefaultAllocator, TotalsReadWhileBlocksMoveBetweenThreadsAreTotalsTheAllocatorHeld) {
  // Two threads take turns: in its turn a thread frees, one by one, the blocks the other made, in the
  // other's arena, each followed at once by a block of the same size of its own. The allocator holds
  // the sum of the sizes, less at most one block between a free and its allocation, while the bytes
  // change shards at every step, with the shards' locks in use and the peak, set by one larger block
  // before, far enough above for the shards to keep the total in their own counts: a total summed
  // while they change, or a peak raised past what was held, shows what the allocator never held.
  SystemDefaultAllocator allocator("test");
  // Threads meet on the lock first, with blocks far smaller than the moved ones.
  MeetOnTheLock(allocator);
  ASSERT_TRUE(allocator.UsesShardLocks());
  ASSERT_EQ(allocator.GetAllocatedMemorySize(), 0u);
  ASSERT_LE(allocator.GetPeakAllocatedMemorySize(), 64u);
  constexpr size_t kSizes[] = {1000, 3000, 16, 4000, 2500, 48, 3999};
  constexpr size_t kLargest = 4000;
  constexpr int kBlocks = 2000, kTurns = 20;
  size_t sum = 0;
  for (int i = 0; i < kBlocks; ++i) sum += kSizes[i % 7];
  const size_t lift = 2 * sum;
  allocator.Deallocate(allocator.Allocate(lift, 16));
  ASSERT_EQ(allocator.GetPeakAllocatedMemorySize(), lift);
  std::vector<void*> blocks(kBlocks, nullptr);
  std::atomic<int> turn{0};
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r)
    readers.emplace_back([&] {
      while (!done.load() || reads.load() == 0) {
        // Once every block is made (the first turn), the total stays within one block of the sum.
        const bool made = turn.load() > 0;
        const size_t total = allocator.GetAllocatedMemorySize();
        const size_t peak = allocator.GetPeakAllocatedMemorySize();
        EXPECT_LE(total, sum);
        if (made) {
          EXPECT_GE(total, sum - kLargest);
        }
        EXPECT_EQ(peak, lift);
        reads.fetch_add(1);
      }
    });
  std::thread sides[2];
  for (int side = 0; side < 2; ++side)
    sides[side] = std::thread([&, side] {
      for (int mine = side; mine < kTurns; mine += 2) {
        while (turn.load() != mine) std::this_thread::yield();
        for (int i = 0; i < kBlocks; ++i) {
          if (blocks[size_t(i)] != nullptr) allocator.Deallocate(blocks[size_t(i)]);
          blocks[size_t(i)] = allocator.Allocate(kSizes[i % 7], 16);
        }
        turn.store(mine + 1);
      }
    });
  for (std::thread& t : sides) t.join();
  done.store(true);
  for (std::thread& t : readers) t.join();
  EXPECT_TRUE(allocator.UsesShardLocks());
  EXPECT_EQ(allocator.GetAllocatedMemorySize(), sum);
  EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), lift);
  EXPECT_TRUE(allocator.CheckIntegrity());
  EXPECT_EQ(allocator.TryDeallocateBatch(blocks.data(), blocks.size()), 0u);
  EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
  EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
}

// The system heap, except that a thread given a place gets its blocks there, and a gate: armed, the
// next table that thread asks for (under the allocator's lock) waits until another thread is on its
// way in and has had time to find the lock held. Placed blocks are not the system heap's to free.
struct MeetingHeap {
  static inline char* arena = nullptr;
  static constexpr size_t kArenaSize = 1 << 20;
  static inline thread_local char* place = nullptr;
  static inline std::atomic<bool> armed{false};
  static inline std::atomic<bool> holding{false};
  static inline Arrival otherComing;
  static void* Malloc(size_t size) { return place != nullptr ? place : LowLevelAllocator::Malloc(size); }
  static void* Realloc(void* p, size_t newSize, size_t oldSize) {
    return LowLevelAllocator::Realloc(p, newSize, oldSize);
  }
  static void Free(void* p, size_t size) {
    if (p < arena || p >= arena + kArenaSize) LowLevelAllocator::Free(p, size);
  }
  static void* CallocChecked(size_t count, size_t size) {
    if (place != nullptr && armed.exchange(false)) {
      holding = true;
      HoldTheLockUntilAnotherComes(otherComing);
    }
    return LowLevelAllocator::CallocChecked(count, size);
  }
};

TEST(OrvexDefaultAllocator, StatisticsStayExactAcrossTheMoveBetweenOneAndManyThreads) {
  // One thread alone uses one lock; threads meeting move the allocator to its shards' locks, and a
  // long run by one thread moves it back. Blocks made under one way are freed under the other, and
  // the totals, the exact peak and the tables must not notice. The lone thread takes the manager's
  // direct calls for every other block: they remember leaves of their own while the allocator is
  // alone, which the shards' frees in between must not leave stale.
  using MeetingAllocator = OrvexDefaultAllocator<MeetingHeap>;
  void* memory = mmap(nullptr, MeetingHeap::kArenaSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  MeetingHeap::arena = static_cast<char*>(memory);
  // Gone after the allocator, which frees its tables on the way out.
  struct Unmap {
    void* memory;
    ~Unmap() { munmap(memory, MeetingHeap::kArenaSize); }
  } unmap{memory};
  // Leaves of their own for the placed blocks, in one shard: more of them than a shard keeps spare, so
  // that one needs a table from the heap whatever the shard kept from the blocks before. New leaves in
  // each cycle: the last cycle's are kept retired, and would serve again without a table.
  constexpr int kPlaced = 8, kCycles = 2;
  char* const placedAt =
      reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(memory) + 0x3FFFF) & ~uintptr_t{0x3FFFF});
  ASSERT_LE(placedAt + kCycles * kPlaced * 0x2000, MeetingHeap::arena + MeetingHeap::kArenaSize);
  MeetingAllocator allocator("test");
  constexpr int kThreads = 6, kBlocks = 200, kRounds = 20, kKept = 300;
  std::vector<void*> kept;
  uint64_t keptBytes = 0;
  for (int i = 0; i < kKept; ++i) {
    kept.push_back(i % 2 == 0 ? allocator.Allocate16(32 + i) : allocator.Allocate(32 + i, 16));
    keptBytes += 32 + i;
  }
  EXPECT_FALSE(allocator.UsesShardLocks());
  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    auto sizeOf = [cycle](int t, int i) { return size_t(cycle * (16 + (t * 7919 + i * 104729) % 700)); };
    uint64_t held = 0;
    for (int t = 0; t < kThreads; ++t)
      for (int i = 0; i < kBlocks; ++i) held += sizeOf(t, i);
    std::vector<void*> left(kThreads * kBlocks);
    // Threads meet on the lock only when two of them run at once: the first one's placed blocks hold
    // it inside the one lock until another is on its way in, however few cores the threads share.
    MeetingHeap::holding = false;
    MeetingHeap::otherComing.Reset();
    MeetingHeap::armed = true;
    std::atomic<int> arrived{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        if (t == 0) {
          void* placed[kPlaced];
          for (int i = 0; i < kPlaced; ++i) {
            MeetingHeap::place = placedAt + ((cycle - 1) * kPlaced + i) * 0x2000;
            placed[i] = allocator.Allocate(16, 16);
          }
          MeetingHeap::place = nullptr;
          // Let the others go should the gate never have opened; the mode below tells.
          MeetingHeap::holding = true;
          for (void* p : placed) allocator.Deallocate(p);
        } else {
          while (!MeetingHeap::holding.load()) std::this_thread::yield();
          MeetingHeap::otherComing.Announce();
        }
        void** blocks = &left[size_t(t) * kBlocks];
        for (int round = 0; round < kRounds; ++round) {
          for (int i = 0; i < kBlocks; ++i) blocks[i] = allocator.Allocate(sizeOf(t, i), 16);
          arrived.fetch_add(1);
          while (arrived.load() < kThreads * (2 * round + 1)) std::this_thread::yield();
          // The last round's blocks stay for the lone thread to free.
          if (round + 1 < kRounds)
            for (int i = 0; i < kBlocks; ++i) allocator.Deallocate(blocks[i]);
          arrived.fetch_add(1);
          while (arrived.load() < kThreads * (2 * round + 2)) std::this_thread::yield();
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_TRUE(allocator.UsesShardLocks()) << "cycle " << cycle;
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), keptBytes + held) << "cycle " << cycle;
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), keptBytes + held);
    EXPECT_TRUE(allocator.CheckIntegrity());

    // Alone again: a run of pairs long enough to go back to the one lock.
    for (uint32_t i = 0; i <= MeetingAllocator::kRunBackToOneLock; ++i)
      allocator.Deallocate(allocator.Allocate(16 + i % 64, 16));
    EXPECT_FALSE(allocator.UsesShardLocks()) << "cycle " << cycle;
    for (size_t i = 0; i < left.size(); ++i) {
      EXPECT_TRUE(allocator.Contains(left[i]));
      if (i % 2 == 0)
        EXPECT_TRUE(allocator.TryDeallocateDirect(left[i]));
      else
        allocator.Deallocate(left[i]);
    }
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), keptBytes);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), kKept);
    // The largest pair (79 bytes) came while the threads' blocks were still held.
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), keptBytes + held + 79);
    EXPECT_TRUE(allocator.CheckIntegrity());
  }
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i % 2 == 0)
      EXPECT_TRUE(allocator.TryDeallocateDirect(kept[i]));
    else
      allocator.Deallocate(kept[i]);
  }
  EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
  EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
  EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
  EXPECT_TRUE(allocator.CheckIntegrity());
}

TEST(OrvexDefaultAllocator, BlocksFreedOnOtherThreadsLeaveNothingBehind) {
  // Threads free each other's blocks through a shared pool while one more thread checks the whole
  // table over and over: the check must pass at any moment, and once all is freed every statistic and
  // every table is back to zero.
  SystemDefaultAllocator allocator("test");
  std::mutex poolMutex;
  std::vector<void*> pool;
  std::atomic<bool> done{false};
  std::atomic<int> failedChecks{0}, checks{0};
  std::thread checker([&] {
    while (!done.load()) {
      if (!allocator.CheckIntegrity()) failedChecks.fetch_add(1);
      checks.fetch_add(1);
      // A check holds every shard: leave the others room to run between checks.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(100 + t);
      for (int i = 0; i < 6000; ++i) {
        void* p = nullptr;
        if (rng() % 2 == 0) {
          p = allocator.Allocate(16 + rng() % 2000, 16 << (rng() % 3));
          std::lock_guard<std::mutex> lock(poolMutex);
          pool.push_back(p);
          continue;
        }
        {
          std::lock_guard<std::mutex> lock(poolMutex);
          if (pool.empty()) continue;
          const size_t k = rng() % pool.size();
          p = pool[k];
          pool[k] = pool.back();
          pool.pop_back();
        }
        EXPECT_TRUE(allocator.Contains(p));
        if (rng() % 4 == 0) {
          EXPECT_TRUE(allocator.TryDeallocate(p));
        } else {
          allocator.Deallocate(p);
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  while (checks.load() == 0) std::this_thread::yield();
  done.store(true);
  checker.join();
  EXPECT_EQ(failedChecks.load(), 0);
  EXPECT_TRUE(allocator.CheckIntegrity());
  EXPECT_EQ(allocator.GetNumberOfAllocations(), int(pool.size()));
  size_t batch = allocator.TryDeallocateBatch(pool.data(), pool.size());
  EXPECT_EQ(batch, 0u);
  EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
  EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
  EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);
  EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
  EXPECT_TRUE(allocator.CheckIntegrity());
}

class OrvexDefaultAllocatorRegions : public ::testing::Test {
 protected:
  void SetUp() override {
    // Upper halves 0 and 2 on: distinct 4 GiB regions, three more than the fixed ones.
    std::vector<uintptr_t> uppers = {0};
    for (uintptr_t u = 2; uppers.size() < size_t(SystemDefaultAllocator::kFixedRegions) + 3; ++u) uppers.push_back(u);
    for (uintptr_t upper : uppers) {
      char* arena = MapArenaAt((upper << 32) + 0x40000000u);
      if (arena == nullptr) GTEST_SKIP() << "address range " << upper << " is in use";
      m_Arenas.push_back(arena);
    }
  }
  void TearDown() override {
    for (char* a : m_Arenas) munmap(a, ArenaHeap::kArenaSize);
    ArenaHeap::arena = nullptr;
  }
  void* AllocateIn(OrvexDefaultAllocator<ArenaHeap>& allocator, size_t arena, size_t size) {
    ArenaHeap::arena = m_Arenas[arena];
    ArenaHeap::used = 0;
    return allocator.Allocate(size, 16);
  }
  std::vector<char*> m_Arenas;
};

TEST_F(OrvexDefaultAllocatorRegions, BlocksBeyondFiveRegionsAreReportedAndStillFreedCorrectly) {
  OrvexDefaultAllocator<ArenaHeap> allocator("regions");
  LogCapture capture;
  std::vector<void*> blocks;
  for (size_t i = 0; i < m_Arenas.size(); ++i) {
    blocks.push_back(AllocateIn(allocator, i, 64));
    ASSERT_NE(blocks.back(), nullptr);
  }
  // The same low 32 bits in every region: no region may answer for another's block.
  for (size_t i = 1; i < blocks.size(); ++i)
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) & 0xFFFFFFFFu, reinterpret_cast<uintptr_t>(blocks[0]) & 0xFFFFFFFFu);
  EXPECT_TRUE(capture.Contains("Using memoryadresses from more that 16GB of memory"));
  EXPECT_EQ(capture.LevelOf("Using memoryadresses"), 0);
  for (void* p : blocks) EXPECT_TRUE(allocator.Contains(p));

  // Free every other block: exactly the freed ones disappear.
  for (size_t i = 0; i < blocks.size(); i += 2) allocator.Deallocate(blocks[i]);
  for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(allocator.Contains(blocks[i]), i % 2 == 1) << i;
  for (size_t i = 1; i < blocks.size(); i += 2) allocator.Deallocate(blocks[i]);
  EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
  EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
  // Regions emptied by their last block serve their upper half again.
  void* again = AllocateIn(allocator, m_Arenas.size() - 1, 32);
  EXPECT_TRUE(allocator.Contains(again));
  allocator.Deallocate(again);
}

TEST_F(OrvexDefaultAllocatorRegions, EmptiedRegionsServeNewUpperHalvesWithoutReport) {
  OrvexDefaultAllocator<ArenaHeap> allocator("regions");
  LogCapture capture;
  const size_t fixed = size_t(SystemDefaultAllocator::kFixedRegions);
  std::vector<void*> first;
  for (size_t i = 0; i < fixed; ++i) first.push_back(AllocateIn(allocator, i, 64));
  for (void* p : first) allocator.Deallocate(p);
  // The remaining upper halves are new, but every fixed region is empty again: no report.
  std::vector<void*> second;
  for (size_t i = fixed; i < m_Arenas.size(); ++i) {
    second.push_back(AllocateIn(allocator, i, 48));
    ASSERT_NE(second.back(), nullptr);
  }
  EXPECT_FALSE(capture.Contains("Using memoryadresses from more that 16GB of memory"));
  // A region handed over answers only for its new upper half, although the low bits are the same.
  for (void* p : first) EXPECT_FALSE(allocator.Contains(p));
  for (void* p : second) EXPECT_TRUE(allocator.Contains(p));
  EXPECT_TRUE(allocator.CheckIntegrity());
  for (void* p : second) allocator.Deallocate(p);
  EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
}

TEST_F(OrvexDefaultAllocatorRegions, RegionsWhoseLeavesAreParkedInSeveralShardsServeNewUpperHalves) {
  // Each fixed region holds a block in two 64 MiB ranges, which go to two shards; once they are
  // freed, every region has only parked tables beneath it, in two shards each, and counts as empty.
  const size_t fixed = size_t(SystemDefaultAllocator::kFixedRegions);
  const size_t mapped = m_Arenas.size();
  for (size_t i = 0; i < fixed; ++i) {
    const uintptr_t first = reinterpret_cast<uintptr_t>(m_Arenas[i]);
    char* arena = MapArenaAt(first + (uintptr_t{1} << 26));
    if (arena == nullptr) GTEST_SKIP() << "the second range of region " << i << " is in use";
    m_Arenas.push_back(arena);
  }
  OrvexDefaultAllocator<ArenaHeap> allocator("regions");
  LogCapture capture;
  std::vector<void*> first;
  for (size_t i = 0; i < fixed; ++i) {
    first.push_back(AllocateIn(allocator, i, 64));
    first.push_back(AllocateIn(allocator, mapped + i, 64));
  }
  for (void* p : first) ASSERT_NE(p, nullptr);
  for (void* p : first) allocator.Deallocate(p);
  EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
  std::vector<void*> second;
  for (size_t i = fixed; i < mapped; ++i) {
    second.push_back(AllocateIn(allocator, i, 48));
    ASSERT_NE(second.back(), nullptr);
  }
  EXPECT_FALSE(capture.Contains("Using memoryadresses from more that 16GB of memory"));
  for (void* p : first) EXPECT_FALSE(allocator.Contains(p));
  for (void* p : second) EXPECT_TRUE(allocator.Contains(p));
  EXPECT_TRUE(allocator.CheckIntegrity());
  for (void* p : second) allocator.Deallocate(p);
  EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
  EXPECT_TRUE(allocator.CheckIntegrity());
}

// A system heap that hands out the block the test points it at, inside the test's reserved span; the
// allocator's tables come from the real heap and go back to it.
struct PointedHeap {
  static inline char* next = nullptr;
  static inline char* spanStart = nullptr;
  static inline char* spanEnd = nullptr;
  static void* Malloc(size_t) { return next; }
  static void* Realloc(void*, size_t, size_t) { return nullptr; }
  static void Free(void* p, size_t) {
    if (p < spanStart || p >= spanEnd) std::free(p);
  }
  static void* CallocChecked(size_t count, size_t size) { return std::calloc(count, size); }
};

TEST(OrvexDefaultAllocator, BlocksInMoreArenaRangesThanItTracksAreEachFoundAndFreed) {
  // Each 64 MiB range of addresses is given to a shard of the allocator by a table of a fixed size:
  // more ranges in use than it holds must still find every block, in its shard and nowhere else, and
  // ranges that never held a block answer for nothing.
  constexpr size_t kRange = size_t{1} << 26;
  constexpr size_t kRanges = 1300;
  const size_t span = (kRanges + 1) * kRange;
  void* reserved = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(reserved, MAP_FAILED);
  char* const base = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(reserved) + kRange - 1) & ~(kRange - 1));
  PointedHeap::spanStart = static_cast<char*>(reserved);
  PointedHeap::spanEnd = PointedHeap::spanStart + span;
  auto rangeStart = [&](size_t i) { return base + i * kRange; };
  for (size_t i = 0; i < kRanges; ++i) ASSERT_EQ(mprotect(rangeStart(i), 4096, PROT_READ | PROT_WRITE), 0);
  {
    LogCapture capture;  // past the fixed regions the allocator reports once
    OrvexDefaultAllocator<PointedHeap> allocator("ranges");
    // Two blocks in every range but each third, which stays empty; the ranges are taken in an order
    // that is not the addresses'.
    std::vector<void*> blocks;
    size_t expectedBytes = 0;
    for (size_t k = 0; k < kRanges; ++k) {
      const size_t i = (k * 7) % kRanges;
      if (i % 3 == 2) continue;
      for (size_t offset : {size_t{0}, size_t{256}}) {
        PointedHeap::next = rangeStart(i) + offset;
        const size_t size = 16 + (i + offset) % 64;
        void* p = allocator.Allocate(size, 16);
        ASSERT_NE(p, nullptr);
        blocks.push_back(p);
        expectedBytes += size;
      }
    }
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), expectedBytes);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), int(blocks.size()));
    for (void* p : blocks) ASSERT_TRUE(allocator.Contains(p));
    for (size_t i = 2; i < kRanges; i += 3) {
      EXPECT_FALSE(allocator.Contains(rangeStart(i) + 16)) << i;
      EXPECT_FALSE(allocator.TryDeallocate(rangeStart(i) + 16)) << i;
    }
    EXPECT_TRUE(allocator.CheckIntegrity());
    // Half of them through the batch free, with a block of no range in use among them.
    std::vector<void*> batch(blocks.begin(), blocks.begin() + blocks.size() / 2);
    void* const foreign = rangeStart(2) + 32;
    batch.push_back(foreign);
    ASSERT_EQ(allocator.TryDeallocateBatch(batch.data(), batch.size()), 1u);
    EXPECT_EQ(batch[0], foreign);
    for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(allocator.Contains(blocks[i]), i >= blocks.size() / 2) << i;
    EXPECT_TRUE(allocator.CheckIntegrity());
    for (size_t i = blocks.size() / 2; i < blocks.size(); ++i) EXPECT_TRUE(allocator.TryDeallocate(blocks[i]));
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
    EXPECT_TRUE(allocator.CheckIntegrity());
  }
  munmap(reserved, span);
}

TEST(OrvexDefaultAllocator, BlocksAloneInRangesOfSeveralShardsUnderOneRegionKeepTheBookkeepingExact) {
  // Four 64 MiB ranges of one 4 GiB region, each given to a shard of its own: blocks made and freed
  // alone in them park each shard's leaf with its level-1 table beneath the one region's first table,
  // several at once. The bookkeeping is worked out from the live blocks alone, as for one range.
  constexpr size_t kRange = size_t{1} << 26, kRanges = 4, kUsed = 512 * 1024;
  constexpr size_t kReserved = (kRanges + 6) * kRange;
  void* reserved = mmap(nullptr, kReserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(reserved, MAP_FAILED);
  uintptr_t start = (reinterpret_cast<uintptr_t>(reserved) + kRange - 1) & ~(kRange - 1);
  // Within one upper half: past a 4 GiB boundary the window crosses, which keeps it in the reservation.
  if ((start >> 32) != ((start + kRanges * kRange - 1) >> 32)) start = ((start >> 32) + 1) << 32;
  ASSERT_LE(start + kRanges * kRange, reinterpret_cast<uintptr_t>(reserved) + kReserved);
  char* const base = reinterpret_cast<char*>(start);
  PointedHeap::spanStart = static_cast<char*>(reserved);
  PointedHeap::spanEnd = PointedHeap::spanStart + kReserved;
  for (size_t r = 0; r < kRanges; ++r) ASSERT_EQ(mprotect(base + r * kRange, kUsed, PROT_READ | PROT_WRITE), 0);
  std::vector<const void*> live;
  auto expectedBookkeeping = [&] { return ExpectedBookkeeping(live); };
  enum Way { kVirtual, kDirect };
  struct Step {
    bool allocate;
    size_t range;
    size_t offset;  // of the raw block in its range
    Way way;
  };
  constexpr size_t kLeaf = 8192, kLevel2 = 256 * 1024;
  const Step steps[] = {
      // One block in each range, then all four freed: four shards parked beneath one table.
      {true, 0, 0, kVirtual},           {true, 1, 0, kDirect},           {true, 2, 0, kVirtual},
      {true, 3, 0, kDirect},            {false, 0, 0, kVirtual},         {false, 1, 0, kDirect},
      {false, 2, 0, kDirect},           {false, 3, 0, kVirtual},
      // Taken back and parked again by one shard while the others stay parked.
      {true, 2, 0, kDirect},            {false, 2, 0, kDirect},          {true, 2, 0, kVirtual},
      {false, 2, 0, kVirtual},
      // Another leaf in a parked shard's range: the parked path goes for good, beside the others.
      {true, 1, kLeaf, kVirtual},       {true, 3, 0, kDirect},           {false, 1, kLeaf, kDirect},
      {false, 3, 0, kDirect},           {true, 0, kLevel2, kDirect},     {false, 0, kLevel2, kDirect},
      // Blocks overlapping in time across shards.
      {true, 0, 0, kVirtual},           {true, 1, 0, kVirtual},          {false, 0, 0, kVirtual},
      {true, 0, kLevel2, kDirect},      {false, 1, 0, kDirect},          {true, 3, kLeaf, kVirtual},
      {false, 0, kLevel2, kVirtual},    {false, 3, kLeaf, kDirect},
  };
  {
    OrvexDefaultAllocator<PointedHeap> allocator("ranges");
    for (size_t i = 0; i < std::size(steps); ++i) {
      const Step& step = steps[i];
      char* const raw = base + step.range * kRange + step.offset;
      void* const user = raw + 16;  // a 16-aligned raw block gets an 8-byte pad and the header
      if (step.allocate) {
        PointedHeap::next = raw;
        void* p = step.way == kDirect ? allocator.Allocate16(40) : allocator.Allocate(40, 16);
        ASSERT_EQ(p, user) << "step " << i;
        live.push_back(user);
      } else {
        const bool released =
            step.way == kDirect ? allocator.TryDeallocateDirect(user) : allocator.TryDeallocate(user);
        ASSERT_TRUE(released) << "step " << i;
        live.erase(std::find(live.begin(), live.end(), user));
      }
      EXPECT_EQ(allocator.GetBookKeepingMemorySize(), expectedBookkeeping()) << "step " << i;
      EXPECT_EQ(allocator.GetNumberOfAllocations(), int(live.size())) << "step " << i;
      for (const void* p : live) EXPECT_TRUE(allocator.Contains(p)) << "step " << i;
      // The check frees the parked tables: only at some steps, so that the others meet them parked.
      if (i % 5 == 4) {
        EXPECT_TRUE(allocator.CheckIntegrity()) << "step " << i;
        EXPECT_EQ(allocator.GetBookKeepingMemorySize(), expectedBookkeeping()) << "step " << i;
      }
    }
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_TRUE(allocator.CheckIntegrity());
  }
  munmap(reserved, kReserved);
}

TEST(AllocatorTicketLock, HoldersExcludeEachOtherAndEveryWaiterGetsItsTurn) {
  // Threads more than the cores they may get, so that holders are also descheduled while others wait:
  // each turn must still go to one thread at a time, and every thread must get all of its turns.
  AllocatorTicketLock lock;
  constexpr int kThreads = 8;
  // Enough turns for every thread to meet the others on the lock many times; on a machine loaded far
  // beyond its cores each turn handed to a descheduled waiter costs a time slice, and more turns only
  // made the run outlast its time limit.
  constexpr int kTurns = 20000;
  uint64_t count = 0;  // plain: only holders touch it
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kTurns; ++i) {
        lock.Lock();
        if (inside.fetch_add(1, std::memory_order_relaxed) != 0) overlaps.fetch_add(1);
        count += 1;
        inside.fetch_sub(1, std::memory_order_relaxed);
        lock.Unlock();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(count, uint64_t{kThreads} * kTurns);
}

TEST(AllocatorTicketLock, TryLockTakesOnlyALockNobodyHoldsOrWaitsFor) {
  AllocatorTicketLock lock;
  ASSERT_TRUE(lock.TryLock());
  EXPECT_FALSE(lock.TryLock()) << "taken while held";
  // A waiter queued behind the holder is served next: a try meanwhile neither takes the lock nor
  // draws a turn, which would leave every later taker waiting for a turn nobody gives back.
  std::atomic<bool> waiterIn{false};
  std::thread waiter([&] {
    lock.Lock();
    waiterIn.store(true);
    lock.Unlock();
  });
  lock.Unlock();
  while (!waiterIn.load()) std::this_thread::yield();
  waiter.join();
  ASSERT_TRUE(lock.TryLock()) << "free again once every turn was served";
  lock.Unlock();
  lock.Lock();
  lock.Unlock();
}

TEST(IphoneNewLabelAllocator, ContainsOnlyItsOwnBlocks) {
  IphoneNewLabelAllocator allocator;
  SystemDefaultAllocator defaults("defaults");
  for (int alignment : {16, 32, 64, 128}) {
    char* p = static_cast<char*>(allocator.Allocate(1000, alignment));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
    EXPECT_TRUE(allocator.Contains(p));
    EXPECT_FALSE(allocator.Contains(p + 16));
    EXPECT_FALSE(allocator.Contains(p + 512));
    EXPECT_FALSE(allocator.Contains(p + 3));
    EXPECT_EQ(allocator.GetPtrSize(p), 1000u);
    allocator.Deallocate(p);
  }
  void* other = defaults.Allocate(64, 16);
  EXPECT_FALSE(allocator.Contains(other));
  defaults.Deallocate(other);
  void* plain = std::malloc(64);
  std::memset(plain, 0, 64);
  EXPECT_FALSE(allocator.Contains(static_cast<char*>(plain) + 16));
  std::free(plain);
  EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
  EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
}

TEST(IphoneNewLabelAllocator, ReallocateKeepsBytesAndAlignment) {
  IphoneNewLabelAllocator allocator;
  for (int alignment : {16, 64}) {
    char* p = static_cast<char*>(allocator.Allocate(32, alignment));
    for (int i = 0; i < 32; ++i) p[i] = char(i);
    for (size_t size : {size_t(64), size_t(100000), size_t(8)}) {
      char* q = static_cast<char*>(allocator.Reallocate(p, size, alignment));
      ASSERT_NE(q, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % alignment, 0u);
      for (size_t i = 0; i < 8; ++i) ASSERT_EQ(q[i], char(i));
      EXPECT_TRUE(allocator.Contains(q));
      EXPECT_EQ(allocator.GetPtrSize(q), size);
      p = q;
    }
    allocator.Deallocate(p);
  }
  // A refused resize leaves the old block allocated and intact.
  char* small = static_cast<char*>(allocator.Allocate(8, 16));
  std::memcpy(small, "abcdefg", 8);
  EXPECT_EQ(allocator.Reallocate(small, size_t{1} << 60, 16), nullptr);
  EXPECT_STREQ(small, "abcdefg");
  EXPECT_TRUE(allocator.Contains(small));
  allocator.Deallocate(small);
}

// The thread sanitizer cannot see the barrier that takes a bias away: its builds never bias the lock.
#if defined(__SANITIZE_THREAD__)
constexpr bool kBiasing = false;
#else
constexpr bool kBiasing = true;
#endif

// The ways another thread comes to an allocator whose one lock is biased to a thread: the manager's
// direct calls, the general calls, and the check that takes every lock.
enum class Taker { kDirect, kGeneral, kCheck };

void TakeOnce(SystemDefaultAllocator& allocator, Taker taker, size_t size) {
  switch (taker) {
    case Taker::kDirect: {
      void* p = allocator.Allocate16(size);
      ASSERT_NE(p, nullptr);
      ASSERT_TRUE(allocator.TryDeallocateDirect(p));
      break;
    }
    case Taker::kGeneral: {
      void* p = allocator.Allocate(size, 16);
      ASSERT_NE(p, nullptr);
      allocator.Deallocate(p);
      break;
    }
    case Taker::kCheck:
      ASSERT_TRUE(allocator.CheckIntegrity());
      break;
  }
}

TEST(OrvexDefaultAllocator, OneBlockMadeAndFreedInALoopByTheBiasedThreadKeepsEveryFigureExact) {
  // The biased thread's short ways park the loop's leaf and take it back themselves: whatever comes
  // between (a second block in the leaf or beside it, a check, a free on another thread), the
  // bookkeeping, the totals and the peak are what the live blocks make them after every step.
  constexpr size_t kSpan = size_t(2) << 20;
  char* base = static_cast<char*>(std::aligned_alloc(kSpan, kSpan));
  ASSERT_NE(base, nullptr);
  NamedRawHeap::span = base;
  NamedRawHeap::spanSize = kSpan;
  constexpr size_t kLeaf = 8192, kLevel2 = 256 * 1024, kSize = 40;
  OrvexDefaultAllocator<NamedRawHeap> allocator("loop");
  std::vector<const void*> live;
  size_t peak = 0;
  auto expectedBookkeeping = [&] { return ExpectedBookkeeping(live); };
  auto expectFigures = [&](const std::string& where) {
    ASSERT_EQ(allocator.GetBookKeepingMemorySize(), expectedBookkeeping()) << where;
    ASSERT_EQ(allocator.GetNumberOfAllocations(), int(live.size())) << where;
    ASSERT_EQ(allocator.GetAllocatedMemorySize(), kSize * live.size()) << where;
    ASSERT_EQ(allocator.GetPeakAllocatedMemorySize(), peak) << where;
  };
  auto make = [&](size_t offset) {
    NamedRawHeap::next = base + offset;
    void* p = allocator.Allocate16(kSize);
    ASSERT_EQ(p, base + offset + 16);
    live.push_back(p);
    peak = std::max(peak, kSize * live.size());
  };
  auto release = [&](size_t offset) {
    void* user = base + offset + 16;
    ASSERT_TRUE(allocator.TryDeallocateDirect(user));
    live.erase(std::find(live.begin(), live.end(), user));
  };
  enum Kind { kLoop, kMake, kFree, kFreeOnAnotherThread, kCheck };
  struct Step {
    Kind kind;
    size_t offset;
  };
  // Each loop is long enough to have the one lock biased to this thread again after a check or
  // another thread took it away.
  const Step steps[] = {
      {kLoop, 5 * kLeaf},
      {kMake, 5 * kLeaf + 64},  {kLoop, 5 * kLeaf},  {kFree, 5 * kLeaf + 64},  {kLoop, 5 * kLeaf},
      {kMake, 6 * kLeaf},       {kLoop, 5 * kLeaf},  {kFree, 6 * kLeaf},       {kLoop, 5 * kLeaf},
      {kCheck, 0},              {kLoop, 5 * kLeaf},  {kMake, 3 * kLevel2},     {kLoop, 5 * kLeaf},
      {kFree, 3 * kLevel2},     {kLoop, 3 * kLevel2}, {kLoop, 5 * kLeaf},      {kMake, 7 * kLevel2},
      {kFreeOnAnotherThread, 7 * kLevel2}, {kLoop, 5 * kLeaf}, {kMake, 5 * kLeaf},
      {kFreeOnAnotherThread, 5 * kLeaf}, {kLoop, 5 * kLeaf}, {kCheck, 0},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    const std::string where = "step " + std::to_string(i);
    switch (step.kind) {
      case kLoop:
        for (uint32_t pair = 0; pair < OrvexDefaultAllocator<NamedRawHeap>::kRunToBias + 64; ++pair) {
          make(step.offset);
          if (pair % 512 == 0) expectFigures(where + " made, pair " + std::to_string(pair));
          release(step.offset);
          if (pair % 512 == 0) expectFigures(where + " freed, pair " + std::to_string(pair));
        }
        EXPECT_EQ(allocator.IsBiased(), kBiasing) << where;
        break;
      case kMake:
        make(step.offset);
        break;
      case kFree:
        release(step.offset);
        break;
      case kFreeOnAnotherThread:
        std::thread([&] { release(step.offset); }).join();
        break;
      case kCheck:
        EXPECT_TRUE(allocator.CheckIntegrity()) << where;
        break;
    }
    expectFigures(where);
  }
  EXPECT_TRUE(allocator.CheckIntegrity());
  EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
  std::free(base);
}

class OrvexDefaultAllocatorBias : public ::testing::TestWithParam<Taker> {};

TEST_P(OrvexDefaultAllocatorBias, TheLockPassesFromItsBiasedThreadWithTheStatisticsExact) {
  SystemDefaultAllocator allocator("test");
  constexpr int kKept = 40;
  constexpr uint32_t kRun = SystemDefaultAllocator::kRunToBias + 16;
  size_t keptBytes = 0;
  std::vector<void*> kept;
  // A thread alone takes the lock long enough to have it biased to itself, then ends with blocks live.
  std::thread alone([&] {
    for (int i = 0; i < kKept; ++i) {
      kept.push_back(allocator.Allocate16(size_t(32 + i)));
      keptBytes += size_t(32 + i);
    }
    for (uint32_t i = 0; i < kRun; ++i) ASSERT_TRUE(allocator.TryDeallocateDirect(allocator.Allocate16(100)));
  });
  alone.join();
  EXPECT_EQ(allocator.IsBiased(), kBiasing);
  // Another thread takes the lock: the bias goes, and every figure is what the blocks make it.
  TakeOnce(allocator, GetParam(), 1000);
  EXPECT_FALSE(allocator.IsBiased());
  EXPECT_FALSE(allocator.UsesShardLocks());
  void* big = allocator.Allocate16(1000);
  EXPECT_EQ(allocator.GetAllocatedMemorySize(), keptBytes + 1000);
  EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), keptBytes + 1000);
  EXPECT_EQ(allocator.GetNumberOfAllocations(), kKept + 1);
  EXPECT_TRUE(allocator.CheckIntegrity());
  EXPECT_TRUE(allocator.TryDeallocateDirect(big));

  // Now while the biased thread keeps working: each round waits for the bias to come back (the two
  // meet, go to the shards' locks, and the lone thread's long run brings the one lock and then the
  // bias back), and takes it away again.
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    std::vector<void*> mine;
    std::mt19937 rng(7);
    while (!stop.load(std::memory_order_relaxed)) {
      if (mine.size() < 64 && rng() % 2 == 0) {
        mine.push_back(allocator.Allocate16(16 + rng() % 500));
      } else if (!mine.empty()) {
        ASSERT_TRUE(allocator.TryDeallocateDirect(mine.back()));
        mine.pop_back();
      }
    }
    for (void* p : mine) ASSERT_TRUE(allocator.TryDeallocateDirect(p));
  });
  for (int round = 0; round < 8; ++round) {
    while (kBiasing && !allocator.IsBiased()) std::this_thread::yield();
    TakeOnce(allocator, GetParam(), 64);
  }
  stop.store(true);
  worker.join();
  EXPECT_TRUE(allocator.CheckIntegrity());
  EXPECT_EQ(allocator.GetAllocatedMemorySize(), keptBytes);
  EXPECT_EQ(allocator.GetNumberOfAllocations(), kKept);
  EXPECT_EQ(allocator.TryDeallocateBatch(kept.data(), kept.size()), 0u);
  EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
  EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
}

TEST(OrvexDefaultAllocator, ThreadsThatEndGiveTheirBiasBackForTheNextThreads) {
  // More threads one after the other than there are slots for threads' biases: each has the lock
  // biased to it in turn, which needs the slots of the threads that ended, and takes the bias from
  // the thread before, which ended inside none of its calls.
  SystemDefaultAllocator allocator("test");
  constexpr int kThreads = 300;
  void* kept = allocator.Allocate16(24);
  for (int t = 0; t < kThreads; ++t) {
    bool biased = false;
    std::thread([&] {
      for (uint32_t i = 0; i < SystemDefaultAllocator::kRunToBias + 2; ++i)
        ASSERT_TRUE(allocator.TryDeallocateDirect(allocator.Allocate16(48 + i % 16)));
      biased = allocator.IsBiased();
    }).join();
    ASSERT_EQ(biased, kBiasing) << "thread " << t;
  }
  EXPECT_EQ(allocator.GetAllocatedMemorySize(), 24u);
  EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), 24u + 63u);
  EXPECT_EQ(allocator.GetNumberOfAllocations(), 1);
  EXPECT_TRUE(allocator.CheckIntegrity());
  EXPECT_TRUE(allocator.TryDeallocateDirect(kept));
}

TEST(OrvexDefaultAllocator, ShardsBiasedToTheirThreadsPassToOthersWithEveryCountExact) {
  // Once threads meet, a thread working alone in its arena has the arena's shard biased to it and
  // enters it without the shard's lock. Here another thread frees half of that thread's blocks the
  // whole time, taking the bias away again and again while its owner is inside, and a third reads
  // the total, which holds every shard's owner out. Should the owner and another thread ever be in
  // the shard at once, a count or a bit changed by both loses one change.
  SystemDefaultAllocator allocator("test");
  MeetOnTheLock(allocator);
  ASSERT_TRUE(allocator.UsesShardLocks());
  // The owner hands its blocks over in batches, after runs long enough to earn the bias back even
  // at the longest run asked for.
  constexpr int kRounds = 6000, kBlocks = 32, kRoundsPerHandOver = 128;
  constexpr size_t kMaxSize = 16 + 31 * 13;
  std::mutex handedMutex;
  std::vector<void*> handed;
  std::atomic<bool> ownerDone{false};
  std::atomic<int> biasedRounds{0};
  std::thread owner([&] {
    void* blocks[kBlocks];
    std::vector<void*> toHand;
    for (int round = 0; round < kRounds; ++round) {
      for (int i = 0; i < kBlocks; ++i) blocks[i] = allocator.Allocate(size_t(16 + ((round + i) % 32) * 13), 16);
      if (allocator.IsShardBiased(blocks[0])) biasedRounds.fetch_add(1, std::memory_order_relaxed);
      for (int i = 0; i < kBlocks; i += 2) toHand.push_back(blocks[i]);
      for (int i = 1; i < kBlocks; i += 2) allocator.Deallocate(blocks[i]);
      if (round % kRoundsPerHandOver == kRoundsPerHandOver - 1 || round == kRounds - 1) {
        std::lock_guard<std::mutex> lock(handedMutex);
        handed.insert(handed.end(), toHand.begin(), toHand.end());
        toHand.clear();
      }
    }
    ownerDone.store(true);
  });
  std::thread taker([&] {
    std::vector<void*> mine;
    for (;;) {
      const bool last = ownerDone.load();
      {
        std::lock_guard<std::mutex> lock(handedMutex);
        mine.swap(handed);
      }
      for (void* p : mine) allocator.Deallocate(p);
      mine.clear();
      if (last) break;
    }
  });
  std::atomic<bool> readerStop{false};
  std::thread reader([&] {
    // At most what the owner holds at once and what waits for the taker.
    while (!readerStop.load()) EXPECT_LE(allocator.GetAllocatedMemorySize(), size_t(kRounds) * kBlocks * kMaxSize);
  });
  owner.join();
  taker.join();
  readerStop.store(true);
  reader.join();
  if (kBiasing) {
    EXPECT_GT(biasedRounds.load(), 0);
  }
  EXPECT_TRUE(allocator.CheckIntegrity());
  EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
  EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
  EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
}

// The system heap, with a gate for the thread that arms it: its next table asked for (inside the
// allocator, through its shard's bias once it has one) waits until another thread is on its way in,
// and then until that thread is through or a fifth of a second has passed. A thread through meanwhile
// was in the shard beside it. A missed meeting (a machine too slow to come through in that time)
// proves nothing but fails nothing. The block being registered then is the armed thread's last.
struct InsideGateHeap {
  static inline thread_local bool armed = false;
  static inline std::atomic<void*> lastUser{nullptr};
  static inline std::atomic<bool> gateReached{false};
  static inline std::atomic<bool> otherComing{false};
  static inline std::atomic<bool> otherThrough{false};
  static inline std::atomic<bool> metInside{false};
  static void* Malloc(size_t size) {
    char* raw = static_cast<char*>(LowLevelAllocator::Malloc(size));
    if (armed && raw != nullptr)
      lastUser.store(raw + SystemBlockHeader::ComputePad(raw, 16) + SystemBlockHeader::kHeaderSize);
    return raw;
  }
  static void* Realloc(void* p, size_t newSize, size_t oldSize) {
    return LowLevelAllocator::Realloc(p, newSize, oldSize);
  }
  static void Free(void* p, size_t size) { LowLevelAllocator::Free(p, size); }
  static void* CallocChecked(size_t count, size_t size) {
    if (armed) {
      armed = false;
      gateReached.store(true);
      while (!otherComing.load()) std::this_thread::yield();
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
      while (!otherThrough.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      metInside.store(otherThrough.load());
    }
    return LowLevelAllocator::CallocChecked(count, size);
  }
};

// How another thread comes to a shard biased to its owner: looking up the block the owner is
// registering, which takes the bias away, or reading the total, which stops every shard and keeps
// the bias.
enum class ShardTaker { kLookUp, kReadTotal };

class OrvexDefaultAllocatorShardBias : public ::testing::TestWithParam<ShardTaker> {};

TEST_P(OrvexDefaultAllocatorShardBias, NoThreadComesThroughWhileTheOwnerIsInside) {
  using GatedAllocator = OrvexDefaultAllocator<InsideGateHeap>;
  InsideGateHeap::gateReached = false;
  InsideGateHeap::otherComing = false;
  InsideGateHeap::otherThrough = false;
  InsideGateHeap::metInside = false;
  InsideGateHeap::lastUser = nullptr;
  GatedAllocator allocator("gated");
  MeetOnTheLock(allocator);
  ASSERT_TRUE(allocator.UsesShardLocks());
  bool biased = false;
  bool gated = false;
  std::thread owner([&] {
    void* kept = allocator.Allocate(64, 16);
    // A run long enough to earn its arena's shard the bias, with blocks of the size gated below (the
    // sanitizers' heaps give each size its own addresses).
    for (int i = 0; i < (1 << GatedAllocator::kFirstShardRunToBiasShift); ++i)
      allocator.Deallocate(allocator.Allocate(2048, 16));
    // Blocks of 2 KiB reach new 8 KiB of addresses, and with them a new table, every few blocks.
    std::vector<void*> blocks;
    blocks.push_back(allocator.Allocate(2048, 16));
    biased = allocator.IsShardBiased(blocks[0]);
    InsideGateHeap::armed = true;
    for (int i = 0; i < 4096 && InsideGateHeap::armed; ++i) blocks.push_back(allocator.Allocate(2048, 16));
    gated = !InsideGateHeap::armed;
    InsideGateHeap::armed = false;
    // The other thread looks at these blocks: on a loaded machine it may come through only after the
    // gate gave up waiting, and must still find them.
    while (gated && !InsideGateHeap::otherThrough.load()) std::this_thread::yield();
    for (void* p : blocks) allocator.Deallocate(p);
    allocator.Deallocate(kept);
  });
  std::thread other([&] {
    while (!InsideGateHeap::gateReached.load()) std::this_thread::yield();
    InsideGateHeap::otherComing.store(true);
    // Either way the owner's registration is complete by the time the other is let in.
    if (GetParam() == ShardTaker::kLookUp)
      EXPECT_TRUE(allocator.Contains(InsideGateHeap::lastUser.load()));
    else
      EXPECT_GE(allocator.GetAllocatedMemorySize(), 64u + 2 * 2048u);
    InsideGateHeap::otherThrough.store(true);
  });
  owner.join();
  other.join();
  ASSERT_TRUE(gated);
  EXPECT_EQ(biased, kBiasing);
  EXPECT_FALSE(InsideGateHeap::metInside.load());
  EXPECT_TRUE(allocator.CheckIntegrity());
  EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
  EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
}

INSTANTIATE_TEST_SUITE_P(Takers, OrvexDefaultAllocatorShardBias,
                         ::testing::Values(ShardTaker::kLookUp, ShardTaker::kReadTotal),
                         [](const ::testing::TestParamInfo<ShardTaker>& info) {
                           return std::string(info.param == ShardTaker::kLookUp ? "LookingUpTheOwnersBlock"
                                                                                : "ReadingTheTotal");
                         });

INSTANTIATE_TEST_SUITE_P(Takers, OrvexDefaultAllocatorBias,
                         ::testing::Values(Taker::kDirect, Taker::kGeneral, Taker::kCheck),
                         [](const ::testing::TestParamInfo<Taker>& info) {
                           switch (info.param) {
                             case Taker::kDirect: return std::string("DirectCalls");
                             case Taker::kGeneral: return std::string("GeneralCalls");
                             case Taker::kCheck: return std::string("IntegrityCheck");
                           }
                           return std::string("Unknown");
                         });

}  // namespace

namespace {

// A system heap with an arena of 64 MiB of addresses for each of two threads and one for any other
// thread, each in a range of its own, as the system heap gives threads arenas. A thread can be handed
// blocks from another thread's arena first, as the system heap's per-thread cache hands out blocks
// freed into it that another thread's arena gave. Blocks are never reused; those given back are
// recorded.
struct ThreadArenasHeap {
  static constexpr size_t kRange = size_t(1) << 26;
  static constexpr int kShared = 2;
  static inline char* span = nullptr;
  static inline std::atomic<size_t> used[3];
  static inline thread_local int tArena = kShared;
  static inline thread_local int tForeignArena = kShared;
  static inline thread_local int tForeignLeft = 0;
  static inline std::mutex freedMutex;
  static inline std::vector<const void*> freed;

  static void* Malloc(size_t size) {
    int arena = tArena;
    if (tForeignLeft > 0) {
      tForeignLeft -= 1;
      arena = tForeignArena;
    }
    size = (size + 15) & ~size_t{15};
    const size_t at = used[arena].fetch_add(size);
    return at + size <= kRange ? span + size_t(arena) * kRange + at : nullptr;
  }
  static void* Realloc(void*, size_t, size_t) { return nullptr; }
  static void Free(void* p, size_t) {
    if (p < span || p >= span + 3 * kRange) {
      std::free(p);
      return;
    }
    std::lock_guard<std::mutex> lock(freedMutex);
    freed.push_back(p);
  }
  static void* CallocChecked(size_t count, size_t size) { return std::calloc(count, size); }
  static int ArenaOf(const void* p) { return int((static_cast<const char*>(p) - span) / kRange); }
  static size_t FreedIn(int arena) {
    std::lock_guard<std::mutex> lock(freedMutex);
    return size_t(std::count_if(freed.begin(), freed.end(), [&](const void* p) { return ArenaOf(p) == arena; }));
  }
};

class OrvexDefaultAllocatorThreadArenas : public ::testing::Test {
 protected:
  void SetUp() override {
    // Aligned to the ranges: four ranges' worth mapped, without backing until touched.
    m_Mapping = mmap(nullptr, 4 * ThreadArenasHeap::kRange, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(m_Mapping, MAP_FAILED);
    const uintptr_t start = reinterpret_cast<uintptr_t>(m_Mapping);
    ThreadArenasHeap::span =
        reinterpret_cast<char*>((start + ThreadArenasHeap::kRange - 1) & ~(ThreadArenasHeap::kRange - 1));
    for (auto& used : ThreadArenasHeap::used) used.store(0);
    ThreadArenasHeap::freed.clear();
  }
  void TearDown() override {
    if (m_Mapping != MAP_FAILED) munmap(m_Mapping, 4 * ThreadArenasHeap::kRange);
  }
  void* m_Mapping = MAP_FAILED;
};

}  // namespace

TEST_F(OrvexDefaultAllocatorThreadArenas, BlocksOfAnotherThreadsArenaAreSetAsideWhileItsShardIsBiasedToIt) {
  // A thread working alone in its arena has the arena's shard biased to it. Another thread handed
  // blocks of that arena by the system heap takes others for its allocations, up to a bound, so that
  // the bias stays with its owner; the blocks it set aside go back to the system heap when it ends,
  // and none of them shows in any count. Past the bound it registers the block where it lies.
  if (!kBiasing) GTEST_SKIP() << "no shard is biased in this build";
  using Allocator = OrvexDefaultAllocator<ThreadArenasHeap>;
  Allocator allocator("test");
  MeetOnTheLock(allocator);
  ASSERT_TRUE(allocator.UsesShardLocks());
  std::atomic<int> step{0};
  void* ownerBlock = nullptr;
  std::thread owner([&] {
    ThreadArenasHeap::tArena = 0;
    void* kept = allocator.Allocate(64, 16);
    for (int i = 0; i < 1 << 16 && !allocator.IsShardBiased(kept); ++i) allocator.Deallocate(allocator.Allocate(64, 16));
    ownerBlock = kept;
    step.store(1);
    while (step.load() != 2) std::this_thread::yield();
    allocator.Deallocate(kept);
  });
  while (step.load() != 1) std::this_thread::yield();
  ASSERT_TRUE(allocator.IsShardBiased(ownerBlock));

  struct Case {
    const char* name;
    int foreign;
    bool direct;
    int arena;       // where the block registered lies
    bool biasKept;   // whether the owner keeps its bias
  };
  const int kMax = Allocator::kMaxSetAside;
  // The last case takes the bias away: it goes last.
  const Case cases[] = {
      {"one foreign block, general call", 1, false, 1, true},
      {"one foreign block, direct call", 1, true, 1, true},
      {"as many as are set aside", kMax, false, 1, true},
      {"one more than are set aside", kMax + 1, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t freedBefore = ThreadArenasHeap::FreedIn(0);
    std::thread other([&] {
      ThreadArenasHeap::tArena = 1;
      ThreadArenasHeap::tForeignArena = 0;
      ThreadArenasHeap::tForeignLeft = c.foreign;
      void* p = c.direct ? allocator.Allocate16(100) : allocator.Allocate(100, 16);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(ThreadArenasHeap::ArenaOf(p), c.arena);
      EXPECT_EQ(allocator.IsShardBiased(ownerBlock), c.biasKept);
      EXPECT_TRUE(allocator.Contains(p));
      EXPECT_EQ(allocator.GetNumberOfAllocations(), 2);
      EXPECT_EQ(allocator.GetAllocatedMemorySize(), 164u);
      EXPECT_TRUE(allocator.CheckIntegrity());
      allocator.Deallocate(p);
    });
    other.join();
    // Every block of the owner's arena the thread was handed is back: set aside, or freed as a block.
    EXPECT_EQ(ThreadArenasHeap::FreedIn(0) - freedBefore, size_t(c.foreign));
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 1);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 64u);
  }
  step.store(2);
  owner.join();
  EXPECT_TRUE(allocator.CheckIntegrity());
  EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
  EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
  EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
}

TEST_F(OrvexDefaultAllocatorThreadArenas, RoomBelowThePeakKeptByAnotherThreadsShardServesWithoutRaisingIt) {
  // A thread that has freed a batch keeps the room below the peak it gave back, for its next batch.
  // Another thread allocating nearly as much on a shard of its own meanwhile needs that room: it must
  // have it without the peak rising, whether the keeper is busy in the allocator (and can hand the
  // room over) or idle outside it, and the room handed out and the pool must still add up exactly.
  using Allocator = OrvexDefaultAllocator<ThreadArenasHeap>;
  constexpr int kBlocks = 16;
  auto sizeOf = [](int i) { return size_t(160 + 16 * i); };
  for (const bool keeperBusy : {true, false}) {
    SCOPED_TRACE(keeperBusy ? "keeper busy" : "keeper idle");
    Allocator allocator("test");
    MeetOnTheLock(allocator);
    ASSERT_TRUE(allocator.UsesShardLocks());
    std::atomic<int> step{0};
    size_t peakBefore = 0;
    std::thread keeper([&] {
      ThreadArenasHeap::tArena = 0;
      void* kept = allocator.Allocate(16, 16);
      for (int i = 0; i < 1 << 16 && !allocator.IsShardBiased(kept); ++i)
        allocator.Deallocate(allocator.Allocate(16, 16));
      // The first batch raises the peak, the shards counting in the shared total meanwhile; the next
      // ones have the room below it shared out, and the keeper's shard keeps what they give back.
      void* blocks[kBlocks];
      for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kBlocks; ++i) blocks[i] = allocator.Allocate(sizeOf(i), 16);
        for (int i = kBlocks - 1; i >= 0; --i) allocator.Deallocate(blocks[i]);
      }
      peakBefore = allocator.GetPeakAllocatedMemorySize();
      step.store(1);
      // Busy, the keeper holds a second small block at times: the other thread's batch leaves room
      // for both below the peak.
      while (step.load() != 2) {
        if (keeperBusy)
          allocator.Deallocate(allocator.Allocate(16, 16));
        else
          std::this_thread::yield();
      }
      allocator.Deallocate(kept);
    });
    while (step.load() != 1) std::this_thread::yield();
    std::thread other([&] {
      ThreadArenasHeap::tArena = 1;
      void* blocks[kBlocks - 1];
      for (int i = 0; i < kBlocks - 1; ++i) {
        blocks[i] = allocator.Allocate(sizeOf(i), 16);
        ASSERT_NE(blocks[i], nullptr);
      }
      EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), peakBefore);
      EXPECT_TRUE(allocator.CheckIntegrity());
      for (int i = kBlocks - 2; i >= 0; --i) allocator.Deallocate(blocks[i]);
    });
    other.join();
    step.store(2);
    keeper.join();
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), peakBefore);
    EXPECT_TRUE(allocator.CheckIntegrity());
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
  }
}

TEST_F(OrvexDefaultAllocatorThreadArenas, BatchesMadeByTheManagersCallsOnShardsBiasedToTheirThreadsKeepEveryFigureExact) {
  // Two threads, each in an arena of its own with its shard biased to it, make and free batches of
  // blocks through the manager's direct calls, one batch size after another, so that the room below
  // the peak moves between their shards. Whenever both hold their whole batch the totals read are
  // exactly what they hold, and the bookkeeping too; the peak is the largest such sum; a block freed
  // twice, or a pointer into a block, is refused without a figure moving.
  using Allocator = OrvexDefaultAllocator<ThreadArenasHeap>;
  constexpr int kThreads = 2, kMaxBlocks = 16, kRounds = 60;
  struct Case {
    const char* name;
    int blocks;
    size_t sizes;       // block sizes from 16 to 16 + sizes - 1
    size_t raisedPeak;  // a block this large made and freed first, or 0
  };
  const Case cases[] = {
      // Batches across leaves: the room moves between the shards on most rounds.
      {"large batches", kMaxBlocks, 500, 0},
      // Batches that fit several times in a leaf: each starts in the leaf the last one emptied and
      // parked, and holds it until the figures are read. The peak is raised first: so close to it,
      // the shards would count in the shared total throughout.
      {"small batches in the parked leaf", 3, 100, 16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sizeOf = [&](int t, int round, int i) {
      return size_t(16 + size_t(t * 7919 + round * 104729 + i * 1543) % c.sizes);
    };
    Allocator allocator("test");
    MeetOnTheLock(allocator);
    ASSERT_TRUE(allocator.UsesShardLocks());
    if (c.raisedPeak != 0) allocator.Deallocate(allocator.Allocate(c.raisedPeak, 16));
    // Three parties meet: the two threads, holding their batch or none, and this thread, which checks
    // while both wait, so that nothing moves meanwhile.
    std::atomic<int> arrived{0};
    auto meet = [&](int generation) {
      arrived.fetch_add(1);
      while (arrived.load() < 3 * generation) std::this_thread::yield();
    };
    auto bothWaiting = [&](int generation) {
      while (arrived.load() < 3 * generation - 1) std::this_thread::yield();
    };
    std::atomic<bool> biased[kThreads] = {false, false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        ThreadArenasHeap::tArena = t;
        void* kept = allocator.Allocate16(32);
        for (int i = 0; i < 1 << 16 && !allocator.IsShardBiased(kept); ++i)
          EXPECT_TRUE(allocator.TryDeallocateDirect(allocator.Allocate16(32)));
        biased[t].store(allocator.IsShardBiased(kept));
        meet(1);
        void* blocks[kMaxBlocks];
        for (int round = 0; round < kRounds; ++round) {
          for (int i = 0; i < c.blocks; ++i) {
            blocks[i] = allocator.Allocate16(sizeOf(t, round, i));
            ASSERT_NE(blocks[i], nullptr);
          }
          meet(2 + 2 * round);
          for (int i = c.blocks - 1; i >= 0; --i) {
            EXPECT_FALSE(allocator.TryDeallocateDirect(static_cast<char*>(blocks[i]) + 8));
            EXPECT_TRUE(allocator.TryDeallocateDirect(blocks[i]));
            EXPECT_FALSE(allocator.TryDeallocateDirect(blocks[i]));
          }
          meet(3 + 2 * round);
        }
        EXPECT_TRUE(allocator.TryDeallocateDirect(kept));
      });
    }
    meet(1);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(biased[t].load(), kBiasing) << "thread " << t;
    const size_t keptBytes = 32 * kThreads;
    size_t peak = allocator.GetPeakAllocatedMemorySize();
    for (int round = 0; round < kRounds; ++round) {
      bothWaiting(2 + 2 * round);
      size_t held = keptBytes;
      for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < c.blocks; ++i) held += sizeOf(t, round, i);
      peak = std::max(peak, held);
      EXPECT_EQ(allocator.GetAllocatedMemorySize(), held) << "round " << round;
      EXPECT_EQ(allocator.GetNumberOfAllocations(), kThreads * (c.blocks + 1)) << "round " << round;
      EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), peak) << "round " << round;
      // The check frees a parked leaf for good, which the bookkeeping already left out: a leaf in use
      // still counted as parked would come back in.
      const size_t bookkeeping = allocator.GetBookKeepingMemorySize();
      EXPECT_TRUE(allocator.CheckIntegrity()) << "round " << round;
      EXPECT_EQ(allocator.GetBookKeepingMemorySize(), bookkeeping) << "round " << round;
      meet(2 + 2 * round);
      bothWaiting(3 + 2 * round);
      EXPECT_EQ(allocator.GetAllocatedMemorySize(), keptBytes) << "round " << round;
      EXPECT_EQ(allocator.GetNumberOfAllocations(), kThreads) << "round " << round;
      meet(3 + 2 * round);
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), peak);
    EXPECT_TRUE(allocator.CheckIntegrity());
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
  }
}
