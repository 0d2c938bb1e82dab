#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"

namespace {

using TLA = ThreadsafeLinearAllocator;

const char* const kInvalidPointer = "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!";
const char* const kLeak =
    "There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance";

uint64_t SizeWord(const void* p) {
  uint64_t v;
  std::memcpy(&v, static_cast<const char*>(p) - 16, 8);
  return v;
}
uint64_t Tag(const void* p) {
  uint64_t v;
  std::memcpy(&v, static_cast<const char*>(p) - 8, 8);
  return v;
}
int BlockIndex(const void* p) { return int(Tag(p) & 0xFF); }
bool IsOverflow(const void* p) { return (Tag(p) & 0x100) != 0; }
uintptr_t Distance(const void* p) { return uintptr_t((Tag(p) >> 9) & 0x7FFFFF); }
uint64_t Marker(const void* p) { return (Tag(p) >> 32) & 0xFFFFFFF; }
int FrameSlot(const void* p) { return int(Tag(p) >> 60); }
const char* RawStart(const void* p) { return static_cast<const char*>(p) - Distance(p); }
size_t Need(size_t size, size_t alignment) { return size + (alignment < 16 ? 16 : alignment) + 15; }

BaseAllocator* TempOverflowAllocator() { return GetMemoryManager().GetAllocator(kMemTempOverflow); }

TEST(ThreadsafeLinearAllocator, HeaderCarriesSizeAndTag) {
  TLA linear(4096, 4, "TEST_LINEAR");
  struct Case {
    size_t size;
    int alignment;
  };
  const char* expectedRaw = nullptr;
  std::vector<void*> live;
  for (const Case& c : {Case{40, 16}, Case{3, 1}, Case{17, 32}, Case{100, 64}, Case{1, 256}, Case{0, 16}}) {
    SCOPED_TRACE(c.alignment);
    void* p = linear.Allocate(c.size, c.alignment);
    ASSERT_NE(p, nullptr);
    const size_t alignment = c.alignment < 16 ? 16 : size_t(c.alignment);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
    EXPECT_EQ(SizeWord(p), c.size);
    EXPECT_EQ(BlockIndex(p), 0);
    EXPECT_FALSE(IsOverflow(p));
    EXPECT_EQ(Marker(p), 0xD06F00Du);
    EXPECT_EQ(FrameSlot(p), 0);
    // The user pointer is the first multiple of the alignment at least 16 bytes after the raw start,
    // and raw starts follow one another by the full need of each request.
    EXPECT_GE(Distance(p), 16u);
    EXPECT_LT(Distance(p), 16 + alignment);
    if (expectedRaw != nullptr) {
      EXPECT_EQ(RawStart(p), expectedRaw);
    }
    expectedRaw = RawStart(p) + Need(c.size, alignment);
    EXPECT_EQ(linear.GetPtrSize(p), c.size);
    EXPECT_TRUE(linear.Contains(p));
    live.push_back(p);
  }
  const uint64_t tagBefore = Tag(live[0]);
  for (void* p : live) linear.Deallocate(p);
  EXPECT_EQ(Marker(live[0]), 0xDCDCDCDu);
  EXPECT_EQ(Tag(live[0]) & ~(uint64_t(0xFFFFFFF) << 32), tagBefore & ~(uint64_t(0xFFFFFFF) << 32))
      << "freeing changes only the marker";
  EXPECT_EQ(linear.GetAllocatedMemorySize(), 0u);
}

TEST(ThreadsafeLinearAllocator, FrameSlotAdvancesModuloFour) {
  TLA linear(4096, 1, "TEST_LINEAR");
  for (int frame = 0; frame < 6; ++frame) {
    void* p = linear.Allocate(8, 16);
    EXPECT_EQ(FrameSlot(p), frame % 4);
    linear.Deallocate(p);
    linear.FrameMaintenance(false);
  }
  EXPECT_EQ(linear.GetFrameSlot(), 6 % 4);
}

// need = size + alignment + 15; a need of at least the block size never goes into a block.
TEST(ThreadsafeLinearAllocator, RequestsThatCannotFitABlockOverflow) {
  TLA linear(262144, 2, "TEST_LINEAR");
  struct Case {
    size_t size;
    int alignment;
    bool overflows;
  };
  for (const Case& c : {Case{262112, 16, false}, Case{262113, 16, true}, Case{300000, 16, true},
                        Case{262064, 64, false}, Case{262065, 64, true}, Case{300000, 64, true}}) {
    SCOPED_TRACE(c.size);
    void* p = linear.Allocate(c.size, c.alignment);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(IsOverflow(p), c.overflows);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
    EXPECT_TRUE(linear.Contains(p));
    std::memset(p, 0x33, c.size);
    if (c.overflows) {
      EXPECT_EQ(BlockIndex(p), 0);
      EXPECT_EQ(linear.GetOverflowAllocationCount(), 1);
      EXPECT_TRUE(TempOverflowAllocator()->Contains(RawStart(p))) << "the raw block comes from TempOverflow";
      EXPECT_EQ(linear.GetAllocatedMemorySize(), 0u) << "overflow blocks are not the linear blocks' bytes";
    }
    linear.Deallocate(p);
    EXPECT_EQ(linear.GetOverflowAllocationCount(), 0);
    if (c.overflows) {
      EXPECT_FALSE(linear.Contains(p));
    }
  }
}

// A stack allocator overflowing into this allocator frees only blocks this allocator says it owns; a
// TempOverflow block of someone else must not be claimed even while overflow allocations are live.
TEST(ThreadsafeLinearAllocator, ContainsClaimsOnlyItsOwnOverflowBlocks) {
  TLA linear(1024, 1, "TEST_LINEAR");
  void* mine = linear.Allocate(5000, 64);
  ASSERT_TRUE(IsOverflow(mine));
  auto* foreign = static_cast<char*>(AllocateWithLabel(256, 16, kMemTempOverflow, 0, "", __LINE__));
  std::memset(foreign, 0, 256);
  EXPECT_TRUE(linear.Contains(mine));
  EXPECT_FALSE(linear.Contains(foreign));
  EXPECT_FALSE(linear.Contains(foreign + 16));
  EXPECT_FALSE(linear.Contains(foreign + 64));
  FreeWithLabel(foreign, kMemTempOverflow);
  linear.Deallocate(mine);
}

TEST(ThreadsafeLinearAllocator, DoubleFreeIsReportedAndIgnored) {
  TLA linear(1024, 1, "TEST_LINEAR");
  void* p = linear.Allocate(64, 16);
  void* q = linear.Allocate(64, 16);
  linear.Deallocate(p);
  {
    LogCapture capture;
    linear.Deallocate(p);
    EXPECT_TRUE(capture.Contains(kInvalidPointer));
  }
  // The second free took nothing away: the block still counts q as live.
  EXPECT_EQ(linear.GetAllocatedMemorySize(), 2 * Need(64, 16));
  linear.Deallocate(q);
  EXPECT_EQ(linear.GetAllocatedMemorySize(), 0u);
}

TEST(ThreadsafeLinearAllocator, AllocatedSizeClampsAFullBlockToTheBlockSize) {
  TLA linear(1024, 4, "TEST_LINEAR");
  void* a = linear.Allocate(900, 16);  // need 931
  void* b = linear.Allocate(200, 16);  // need 231: runs block 0 past its end, lands in block 1
  EXPECT_EQ(BlockIndex(a), 0);
  EXPECT_EQ(BlockIndex(b), 1);
  EXPECT_EQ(linear.GetAllocatedMemorySize(), 1024u + 231u);
  EXPECT_EQ(linear.GetReservedMemorySize(), 2 * 1024u);
  linear.Deallocate(a);
  EXPECT_EQ(linear.GetAllocatedMemorySize(), 231u) << "blocks without live allocations are not counted";
  linear.Deallocate(b);
  EXPECT_EQ(linear.GetReservedMemorySize(), 2 * 1024u) << "blocks are kept for reuse";
}

// With every block full, requests go to TempOverflow until a block empties; the first block whose last
// allocation is freed becomes current at once.
TEST(ThreadsafeLinearAllocator, AllBlocksFullThenTheFirstEmptiedBlockIsCurrentAgain) {
  constexpr int kBlocks = 4;
  TLA linear(1024, kBlocks, "TEST_LINEAR");
  std::vector<std::vector<void*>> perBlock(kBlocks);
  std::vector<void*> overflowed;
  while (overflowed.empty()) {
    void* p = linear.Allocate(200, 16);
    ASSERT_NE(p, nullptr);
    if (IsOverflow(p))
      overflowed.push_back(p);
    else
      perBlock[BlockIndex(p)].push_back(p);
  }
  EXPECT_EQ(linear.GetBlockCount(), kBlocks);
  EXPECT_EQ(linear.GetCurrentBlockIndex(), -1);
  void* stillOverflowing = linear.Allocate(200, 16);
  EXPECT_TRUE(IsOverflow(stillOverflowing));
  overflowed.push_back(stillOverflowing);

  const char* blockTwoStart = RawStart(perBlock[2].front());
  for (void* p : perBlock[2]) linear.Deallocate(p);
  EXPECT_EQ(linear.GetCurrentBlockIndex(), 2);
  void* reused = linear.Allocate(200, 16);
  EXPECT_EQ(BlockIndex(reused), 2);
  EXPECT_EQ(RawStart(reused), blockTwoStart) << "the revived block starts over";
  perBlock[2] = {reused};

  for (auto& list : perBlock)
    for (void* p : list) linear.Deallocate(p);
  for (void* p : overflowed) linear.Deallocate(p);
  EXPECT_EQ(linear.GetAllocatedMemorySize(), 0u);
  EXPECT_EQ(linear.GetOverflowAllocationCount(), 0);
  EXPECT_EQ(linear.GetBlockCount(), kBlocks);
}

TEST(ThreadsafeLinearAllocator, LeaksAreReportedOnlyByTheCleanupMaintenance) {
  TLA linear(1024, 2, "TEST_LINEAR");
  struct Case {
    bool inBlock;
  };
  for (const Case& c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.inBlock);
    void* p = linear.Allocate(c.inBlock ? 64 : 4096, 16);
    {
      LogCapture capture;
      linear.FrameMaintenance(false);
      EXPECT_FALSE(capture.Contains(kLeak));
      linear.FrameMaintenance(true);
      EXPECT_TRUE(capture.Contains(kLeak));
    }
    linear.Deallocate(p);
    LogCapture capture;
    linear.FrameMaintenance(true);
    EXPECT_FALSE(capture.Contains(kLeak));
  }
}

TEST(ThreadsafeLinearAllocator, ReallocateKeepsABlockThatFitsAndMovesOneThatDoesNot) {
  TLA linear(4096, 2, "TEST_LINEAR");
  auto* p = static_cast<char*>(linear.Allocate(100, 16));
  std::memset(p, 'p', 100);
  EXPECT_EQ(linear.Reallocate(p, 60, 16), p);
  EXPECT_EQ(linear.GetPtrSize(p), 100u) << "the stored size is unchanged";
  auto* q = static_cast<char*>(linear.Reallocate(p, 300, 16));
  ASSERT_NE(q, p);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(q[i], 'p');
  EXPECT_EQ(Marker(p), 0xDCDCDCDu) << "the old allocation was freed";
  auto* r = static_cast<char*>(linear.Reallocate(q, 300, 256));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % 256, 0u) << "a stricter alignment moves the block";
  EXPECT_EQ(r[99], 'p');
  linear.Deallocate(r);
  EXPECT_EQ(linear.GetAllocatedMemorySize(), 0u);
}

// Eight threads allocate and free concurrently, a part of the frees on another thread than the one that
// allocated. Every allocation carries a pattern that must survive until its free: two allocations
// sharing bytes, or a block reset under a live allocation, would break it.
TEST(ThreadsafeLinearAllocator, ConcurrentAllocationAndCrossThreadFrees) {
  constexpr int kThreads = 8;
  constexpr int kOperations = 4000;
  TLA linear(4096, 8, "TEST_LINEAR");
  std::mutex exchangeMutex;
  std::vector<void*> exchange;
  std::atomic<int> corrupt{0};

  auto fill = [](void* p) {
    const size_t size = SizeWord(p);
    std::memset(p, int(reinterpret_cast<uintptr_t>(p) >> 4) & 0xFF, size);
  };
  auto release = [&](void* p) {
    const size_t size = SizeWord(p);
    const auto* bytes = static_cast<const uint8_t*>(p);
    const uint8_t expected = uint8_t(reinterpret_cast<uintptr_t>(p) >> 4);
    for (size_t i = 0; i < size; ++i) {
      if (bytes[i] != expected) {
        corrupt.fetch_add(1);
        break;
      }
    }
    linear.Deallocate(p);
  };

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(1234 + t);
      std::vector<void*> mine;
      for (int i = 0; i < kOperations; ++i) {
        const unsigned r = rng() % 100;
        if (r < 55 || mine.empty()) {
          const size_t size = rng() % 100 == 0 ? 5000 : 1 + rng() % 600;
          void* p = linear.Allocate(size, rng() % 4 == 0 ? 64 : 16);
          if (p == nullptr) {
            corrupt.fetch_add(1);
            continue;
          }
          fill(p);
          mine.push_back(p);
        } else if (r < 85) {
          const size_t k = rng() % mine.size();
          release(mine[k]);
          mine[k] = mine.back();
          mine.pop_back();
        } else {
          // Hand one over and free one that another thread handed over.
          void* theirs = nullptr;
          {
            std::lock_guard<std::mutex> lock(exchangeMutex);
            exchange.push_back(mine.back());
            if (exchange.size() > 1) {
              theirs = exchange.front();
              exchange.erase(exchange.begin());
            }
          }
          mine.pop_back();
          if (theirs != nullptr) release(theirs);
        }
      }
      for (void* p : mine) release(p);
    });
  }
  for (std::thread& t : threads) t.join();
  for (void* p : exchange) release(p);

  EXPECT_EQ(corrupt.load(), 0);
  EXPECT_EQ(linear.GetAllocatedMemorySize(), 0u);
  EXPECT_EQ(linear.GetOverflowAllocationCount(), 0);
  LogCapture capture;
  linear.FrameMaintenance(true);
  EXPECT_FALSE(capture.Contains(kLeak));
  EXPECT_FALSE(capture.Contains(kInvalidPointer));
}

}  // namespace

namespace {

// Blocks are reused from their start, so the padding and slack of new allocations still hold the
// headers of earlier ones. The integrity walk must not take such a stale header for a live one, whatever
// mix of sizes and alignments put it there.
TEST(ThreadsafeLinearAllocator, IntegrityWalkIsNotMisledByHeadersOfABlocksEarlierUse) {
  TLA linear(4096, 2, "TEST_LINEAR");
  std::mt19937 rng(20261216);
  std::vector<void*> live;
  int lastBlock = 0;
  for (int step = 0; step < 20000; ++step) {
    const int alignment = 16 << (rng() % 3);
    void* p = linear.Allocate(rng() % 97, alignment);
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(IsOverflow(p));
    if (BlockIndex(p) != lastBlock) {
      // The other block is current now: let the previous one empty, so that it starts over next time.
      for (void* q : live) linear.Deallocate(q);
      live.clear();
      lastBlock = BlockIndex(p);
    }
    live.push_back(p);
    ASSERT_TRUE(linear.CheckIntegrity()) << "step " << step;
  }
  for (void* q : live) linear.Deallocate(q);
}

}  // namespace
