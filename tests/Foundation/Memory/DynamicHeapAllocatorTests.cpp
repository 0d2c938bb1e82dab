#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/DynamicHeapAllocatorImpl.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"

namespace {

constexpr size_t kKiB = 1024;
constexpr size_t kMiB = 1024 * 1024;
constexpr size_t kPoolSize = kMiB;
// A large block's raw system block beyond its requested size at alignment 16: 15 bytes of alignment
// slack and the 8-byte header.
constexpr size_t kLargeBookkeeping = 15 + 8;

// A system heap the test controls: it records every request and can be told to refuse some.
struct FakeLowLevelAllocator {
  static inline std::vector<size_t> requests;
  static inline std::map<void*, size_t> live;
  static inline size_t failAtOrAbove = SIZE_MAX;
  static inline bool failAll = false;

  static void Reset() {
    requests.clear();
    live.clear();
    failAtOrAbove = SIZE_MAX;
    failAll = false;
  }
  static void* Malloc(size_t size) {
    requests.push_back(size);
    if (failAll || size >= failAtOrAbove) return nullptr;
    void* p = std::malloc(size);
    live[p] = size;
    return p;
  }
  static void* Realloc(void* p, size_t newSize, size_t oldSize) {
    void* q = Malloc(newSize);
    if (q == nullptr) return nullptr;
    if (p != nullptr) {
      std::memcpy(q, p, std::min(newSize, oldSize));
      Free(p, oldSize);
    }
    return q;
  }
  static void Free(void* p, size_t size) {
    if (p == nullptr) return;
    auto it = live.find(p);
    ASSERT_NE(it, live.end()) << "freed a block the system never gave";
    EXPECT_EQ(it->second, size) << "a block is freed with the size it was taken with";
    live.erase(it);
    std::free(p);
  }
  static void* CallocChecked(size_t count, size_t size) {
    void* p = Malloc(count * size);
    if (p != nullptr) std::memset(p, 0, count * size);
    return p;
  }
};

using Heap = DynamicHeapAllocator<FakeLowLevelAllocator>;

// Console output (ConsolePrintf and log reports) taken over for the scope.
class ConsoleCapture {
 public:
  ConsoleCapture() {
    s_Lines.clear();
    s_Levels.clear();
    SetConsoleHook(&Hook);
  }
  ~ConsoleCapture() { SetConsoleHook(nullptr); }
  const std::vector<std::string>& lines() const { return s_Lines; }
  const std::vector<int>& levels() const { return s_Levels; }

 private:
  static int Hook(int level, const char* format, va_list args) {
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    s_Lines.push_back(buffer);
    s_Levels.push_back(level);
    return 0;
  }
  static inline std::vector<std::string> s_Lines;
  static inline std::vector<int> s_Levels;
};

void Fill(void* p, size_t size, uint8_t seed) {
  for (size_t i = 0; i < size; ++i) static_cast<unsigned char*>(p)[i] = static_cast<unsigned char>(seed + i * 7);
}
bool Intact(const void* p, size_t size, uint8_t seed) {
  for (size_t i = 0; i < size; ++i)
    if (static_cast<const unsigned char*>(p)[i] != static_cast<unsigned char>(seed + i * 7)) return false;
  return true;
}
bool Near(const void* a, const void* b, size_t distance) {
  const uintptr_t x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  return (x > y ? x - y : y - x) < distance;
}
size_t Rounded(size_t size, size_t alignment) {
  size_t request = 0;
  EXPECT_TRUE(Heap::RoundRequestSize(size, alignment, &request));
  return request;
}

class DynamicHeapAllocatorTest : public testing::Test {
 protected:
  void SetUp() override {
    FakeLowLevelAllocator::Reset();
    m_Heap = std::make_unique<Heap>(kPoolSize, true, "TEST_DYNAMIC_HEAP");
  }
  void TearDown() override {
    m_Heap.reset();
    // Large blocks outlive the allocator; every test frees what it took, so nothing is left.
    EXPECT_TRUE(FakeLowLevelAllocator::live.empty()) << FakeLowLevelAllocator::live.size() << " system blocks left";
    for (auto& [p, size] : FakeLowLevelAllocator::live) std::free(p);
    FakeLowLevelAllocator::Reset();
  }

  Heap& heap() { return *m_Heap; }
  std::unique_ptr<Heap> m_Heap;
};

TEST(DynamicHeapAllocatorRounding, RequestsAreRoundedToSixSignificantBits) {
  struct Case {
    size_t size, alignment, expected;
  };
  const Case cases[] = {
      {1, 16, 16},          {16, 16, 16},        {17, 16, 32},         {32, 16, 32},
      {33, 16, 48},         {100, 16, 112},      {1000, 16, 1008},     {100000, 16, 100352},
      {300000, 16, 303104}, {262144, 16, 262144}, {1, 64, 64},          {65, 64, 128},
      {1000, 8, 1008},      {63, 1, 63},          {65, 1, 66},          {(size_t(1) << 40) + 1, 16, (size_t(1) << 40) + (size_t(1) << 35)},
  };
  for (const Case& c : cases) {
    size_t request = 0;
    ASSERT_TRUE(Heap::RoundRequestSize(c.size, c.alignment, &request)) << c.size;
    EXPECT_EQ(request, c.expected) << c.size << " at alignment " << c.alignment;
  }
}

TEST(DynamicHeapAllocatorRounding, RoundingThatOverflowsIsRefused) {
  size_t request = 0;
  EXPECT_FALSE(Heap::RoundRequestSize(SIZE_MAX - 4, 16, &request));
  EXPECT_FALSE(Heap::RoundRequestSize(SIZE_MAX - (size_t(1) << 57), 16, &request));
  EXPECT_TRUE(Heap::RoundRequestSize(size_t(1) << 63, 16, &request));
  EXPECT_EQ(request, size_t(1) << 63);
}

TEST_F(DynamicHeapAllocatorTest, PoolBlocksCarryTheRoundedSize) {
  void* a = heap().Allocate(1000, 16);
  void* b = heap().Allocate(100000, 16);
  EXPECT_EQ(heap().GetPtrSize(a), 1008u);
  EXPECT_EQ(heap().GetPtrSize(b), 100352u);
  EXPECT_EQ(heap().GetAllocatedMemorySize(), 1008u + 100352u);
  EXPECT_EQ(heap().GetPoolCount(), 1);
  heap().Deallocate(a);
  heap().Deallocate(b);
}

TEST_F(DynamicHeapAllocatorTest, SmallRequestIsServedFromAPool) {
  void* p = heap().Allocate(100, 16);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  EXPECT_EQ(heap().GetPoolCount(), 1);
  EXPECT_EQ(heap().GetLargeBlockCount(), 0);
  // The pool and its record both come from the system heap underneath.
  ASSERT_EQ(FakeLowLevelAllocator::requests.size(), 2u);
  EXPECT_EQ(FakeLowLevelAllocator::requests[0], kPoolSize);
  EXPECT_LT(FakeLowLevelAllocator::requests[1], 64u);
  EXPECT_EQ(heap().GetReservedMemorySize(), kPoolSize);
  EXPECT_EQ(heap().GetAllocatedMemorySize(), 112u);
  EXPECT_EQ(heap().GetPeakAllocatedMemorySize(), 112u);
  EXPECT_EQ(heap().GetBookKeepingMemorySize(), 0u);
  EXPECT_EQ(heap().GetNumberOfAllocations(), 1);
  EXPECT_EQ(heap().GetPtrSize(p), 112u);

  // Later requests come out of the same pool.
  void* q = heap().Allocate(200, 16);
  EXPECT_EQ(FakeLowLevelAllocator::requests.size(), 2u);
  EXPECT_TRUE(Near(p, q, kPoolSize));
  heap().Deallocate(q);
  heap().Deallocate(p);
}

TEST_F(DynamicHeapAllocatorTest, FreeingTheLastBlockOfAPoolReleasesThePool) {
  // Five 200000-byte blocks fill a 1 MiB pool; the sixth opens a second pool.
  std::vector<void*> blocks;
  for (int i = 0; i < 6; ++i) blocks.push_back(heap().Allocate(200000, 16));
  ASSERT_EQ(heap().GetPoolCount(), 2);
  EXPECT_EQ(heap().GetReservedMemorySize(), 2 * kPoolSize);
  EXPECT_FALSE(Near(blocks[5], blocks[0], kPoolSize));

  heap().Deallocate(blocks[5]);
  EXPECT_EQ(heap().GetPoolCount(), 1);
  EXPECT_EQ(heap().GetReservedMemorySize(), kPoolSize);
  EXPECT_EQ(FakeLowLevelAllocator::live.size(), 2u);  // one pool and its record

  for (int i = 0; i < 4; ++i) heap().Deallocate(blocks[i]);
  EXPECT_EQ(heap().GetPoolCount(), 1);
  heap().Deallocate(blocks[4]);
  EXPECT_EQ(heap().GetPoolCount(), 0);
  EXPECT_EQ(heap().GetReservedMemorySize(), 0u);
  EXPECT_TRUE(FakeLowLevelAllocator::live.empty());
}

TEST_F(DynamicHeapAllocatorTest, RequestAboveAQuarterPoolTriesOnlyTheFirstPool) {
  // Pool A gets a 303104-byte hole; pool B, opened later, stands first and is nearly full.
  void* keepA = heap().Allocate(100, 16);
  void* holeA = heap().Allocate(300000, 16);
  void* fillA[2] = {heap().Allocate(300000, 16), heap().Allocate(300000, 16)};
  void* openB = heap().Allocate(200000, 16);
  ASSERT_EQ(heap().GetPoolCount(), 2);
  ASSERT_FALSE(Near(openB, keepA, kPoolSize));
  heap().Deallocate(holeA);
  void* fillB[2] = {heap().Allocate(300000, 16), heap().Allocate(300000, 16)};
  ASSERT_TRUE(Near(fillB[0], openB, kPoolSize));
  ASSERT_TRUE(Near(fillB[1], openB, kPoolSize));
  ASSERT_EQ(heap().GetLargeBlockCount(), 0);

  FakeLowLevelAllocator::requests.clear();
  void* large = heap().Allocate(300000, 16);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(heap().GetLargeBlockCount(), 1);
  EXPECT_EQ(heap().GetPoolCount(), 2);
  ASSERT_GE(FakeLowLevelAllocator::requests.size(), 1u);
  EXPECT_EQ(FakeLowLevelAllocator::requests[0], 300000 + kLargeBookkeeping);
  EXPECT_EQ(heap().GetPtrSize(large), 300000u);
  EXPECT_EQ(heap().GetReservedMemorySize(), 2 * kPoolSize + 300000);

  // Below a quarter every pool is tried: the hole in A serves, and A then stands first.
  void* quarter = heap().Allocate(250000, 16);
  EXPECT_TRUE(Near(quarter, keepA, kPoolSize));
  EXPECT_EQ(heap().GetLargeBlockCount(), 1);
  void* next = heap().Allocate(64, 16);
  EXPECT_TRUE(Near(next, keepA, kPoolSize));
  EXPECT_EQ(heap().GetPoolCount(), 2);

  for (void* p : {keepA, fillA[0], fillA[1], openB, fillB[0], fillB[1], large, quarter, next}) heap().Deallocate(p);
  EXPECT_EQ(heap().GetPoolCount(), 0);
  EXPECT_EQ(heap().GetReservedMemorySize(), 0u);
}

TEST_F(DynamicHeapAllocatorTest, RequestOfAPoolSizeOrMoreIsAlwaysALargeBlock) {
  void* small = heap().Allocate(100, 16);
  for (size_t size : {kPoolSize, 2 * kMiB}) {
    FakeLowLevelAllocator::requests.clear();
    void* p = heap().Allocate(size, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    ASSERT_EQ(FakeLowLevelAllocator::requests.size(), 2u);
    EXPECT_EQ(FakeLowLevelAllocator::requests[0], size + kLargeBookkeeping);
    EXPECT_EQ(heap().GetPtrSize(p), size);
    EXPECT_EQ(heap().GetPoolCount(), 1);
    EXPECT_EQ(heap().GetReservedMemorySize(), kPoolSize + size);
    EXPECT_EQ(heap().GetAllocatedMemorySize(), 112 + size);
    EXPECT_EQ(heap().GetBookKeepingMemorySize(), kLargeBookkeeping);
    EXPECT_EQ(heap().GetNumberOfAllocations(), 2);
    Fill(p, size, 3);
    heap().Deallocate(p);
    EXPECT_EQ(heap().GetReservedMemorySize(), kPoolSize);
    EXPECT_EQ(heap().GetBookKeepingMemorySize(), 0u);
    EXPECT_EQ(heap().GetLargeBlockCount(), 0);
  }
  heap().Deallocate(small);

  // With no pool at all no pool is made for it either.
  void* p = heap().Allocate(2 * kMiB, 16);
  EXPECT_EQ(heap().GetPoolCount(), 0);
  EXPECT_EQ(heap().GetReservedMemorySize(), 2 * kMiB);
  heap().Deallocate(p);
}

TEST_F(DynamicHeapAllocatorTest, LargeBlocksHonourLargeAlignments) {
  for (int alignment : {16, 64, 256, 4096}) {
    void* p = heap().Allocate(3 * kMiB, alignment);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
    EXPECT_EQ(heap().GetBookKeepingMemorySize(), size_t(alignment) - 1 + 8);
    heap().Deallocate(p);
  }
}

TEST_F(DynamicHeapAllocatorTest, PoolSizeHalvesWhenTheSystemRefusesFullPools) {
  FakeLowLevelAllocator::failAtOrAbove = 300000;
  void* p = heap().Allocate(100, 16);
  ASSERT_NE(p, nullptr);
  ASSERT_GE(FakeLowLevelAllocator::requests.size(), 3u);
  EXPECT_EQ(FakeLowLevelAllocator::requests[0], kPoolSize);
  EXPECT_EQ(FakeLowLevelAllocator::requests[1], kPoolSize / 2);
  EXPECT_EQ(FakeLowLevelAllocator::requests[2], kPoolSize / 4);
  EXPECT_EQ(heap().GetPoolCount(), 1);
  EXPECT_EQ(heap().GetReservedMemorySize(), kPoolSize / 4);
  heap().Deallocate(p);
  EXPECT_EQ(heap().GetReservedMemorySize(), 0u);
}

TEST_F(DynamicHeapAllocatorTest, PoolHalvingStopsAtTwiceTheRequest) {
  FakeLowLevelAllocator::failAtOrAbove = 65536;
  void* p = heap().Allocate(40000, 16);
  ASSERT_NE(p, nullptr);
  const std::vector<size_t> expected = {kPoolSize, kPoolSize / 2, kPoolSize / 4, kPoolSize / 8,
                                        40000 + kLargeBookkeeping};
  ASSERT_GE(FakeLowLevelAllocator::requests.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), FakeLowLevelAllocator::requests.begin()));
  EXPECT_EQ(heap().GetPoolCount(), 0);
  EXPECT_EQ(heap().GetLargeBlockCount(), 1);
  heap().Deallocate(p);
}

TEST_F(DynamicHeapAllocatorTest, PoolHalvingStopsAtTheSmallestTlsfArea) {
  // 8192 bytes is the last size that can hold a TLSF area; 4096 would still be above twice the
  // request but is never asked for.
  FakeLowLevelAllocator::failAtOrAbove = 4096;
  void* p = heap().Allocate(100, 16);
  ASSERT_NE(p, nullptr);
  std::vector<size_t> expected;
  for (size_t n = kPoolSize; n >= 8192; n /= 2) expected.push_back(n);
  expected.push_back(100 + kLargeBookkeeping);
  ASSERT_EQ(FakeLowLevelAllocator::requests.size(), expected.size() + 1);  // and the large-block record
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), FakeLowLevelAllocator::requests.begin()));
  EXPECT_EQ(heap().GetPoolCount(), 0);
  EXPECT_EQ(heap().GetLargeBlockCount(), 1);
  EXPECT_EQ(heap().GetPtrSize(p), 100u);
  EXPECT_EQ(heap().GetBookKeepingMemorySize(), kLargeBookkeeping);
  heap().Deallocate(p);
}

TEST_F(DynamicHeapAllocatorTest, ProbesFourTimesThenReportsOutOfMemory) {
  FakeLowLevelAllocator::failAll = true;
  ConsoleCapture console;
  const auto start = std::chrono::steady_clock::now();
  void* p = heap().Allocate(2 * kMiB, 16);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(p, nullptr);

  const std::vector<std::string> expected = {
      "DynamicHeapAllocator allocation probe 1 failed - Could not get memory for large allocation 2097152.\n",
      "DynamicHeapAllocator allocation probe 2 failed - Could not get memory for large allocation 2097152.\n",
      "DynamicHeapAllocator allocation probe 3 failed - Could not get memory for large allocation 2097152.\n",
      "DynamicHeapAllocator allocation probe 4 failed - Could not get memory for large allocation 2097152.\n",
      "DynamicHeapAllocator out of memory - Could not get memory for large allocation 2097152!\n",
  };
  EXPECT_EQ(console.lines(), expected);
  EXPECT_EQ(FakeLowLevelAllocator::requests, std::vector<size_t>(5, 2 * kMiB + kLargeBookkeeping));
  // The pauses grow: 0.05 + 0.1 + 0.15 + 0.2 seconds.
  EXPECT_GE(seconds, 0.45);
  EXPECT_EQ(heap().GetAllocatedMemorySize(), 0u);
  EXPECT_EQ(heap().GetReservedMemorySize(), 0u);
  EXPECT_EQ(heap().GetNumberOfAllocations(), 0);
  EXPECT_EQ(heap().GetLargeBlockCount(), 0);
}

TEST_F(DynamicHeapAllocatorTest, SizeOverflowIsReportedAsAnErrorAndReturnsNull) {
  ConsoleCapture console;
  EXPECT_EQ(heap().Allocate(SIZE_MAX - 4, 16), nullptr);
  ASSERT_EQ(console.lines().size(), 1u);
  EXPECT_EQ(console.lines()[0].rfind("Size overflow in allocator.", 0), 0u) << console.lines()[0];
  EXPECT_EQ(console.levels()[0], 0);  // the console level of an error report
  EXPECT_TRUE(FakeLowLevelAllocator::requests.empty());
  EXPECT_EQ(heap().GetNumberOfAllocations(), 0);
}

TEST_F(DynamicHeapAllocatorTest, StatisticsFollowMixedOperations) {
  struct Live {
    void* p;
    size_t size;
    bool large;
  };
  std::vector<Live> live;
  size_t observedPeak = 0;
  auto allocate = [&](size_t size) {
    const int largeBefore = heap().GetLargeBlockCount();
    void* p = heap().Allocate(size, 16);
    ASSERT_NE(p, nullptr);
    live.push_back({p, size, heap().GetLargeBlockCount() > largeBefore});
    observedPeak = std::max<size_t>(observedPeak, heap().GetAllocatedMemorySize());
  };
  auto release = [&](size_t size) {
    auto it = std::find_if(live.begin(), live.end(), [size](const Live& l) { return l.size == size; });
    ASSERT_NE(it, live.end());
    heap().Deallocate(it->p);
    live.erase(it);
  };
  auto check = [&]() {
    size_t allocated = 0, reserved = 0, bookkeeping = 0;
    for (const Live& l : live) {
      if (l.large) {
        EXPECT_EQ(heap().GetPtrSize(l.p), l.size);
        allocated += l.size;
        reserved += l.size;
        bookkeeping += kLargeBookkeeping;
      } else {
        // A pool block is the rounded request, or a free block less than one split larger.
        const size_t blockSize = heap().GetPtrSize(l.p);
        EXPECT_GE(blockSize, Rounded(l.size, 16));
        EXPECT_LT(blockSize, Rounded(l.size, 16) + 32);
        allocated += blockSize;
      }
      EXPECT_TRUE(heap().Contains(l.p));
    }
    reserved += heap().GetPoolCount() * kPoolSize;
    EXPECT_EQ(heap().GetAllocatedMemorySize(), allocated);
    EXPECT_EQ(heap().GetReservedMemorySize(), reserved);
    EXPECT_EQ(heap().GetBookKeepingMemorySize(), bookkeeping);
    EXPECT_EQ(heap().GetNumberOfAllocations(), int(live.size()));
    EXPECT_EQ(heap().GetPeakAllocatedMemorySize(), observedPeak);
  };

  for (size_t size : {size_t(100), size_t(5000), size_t(300000), 2 * kMiB, size_t(64), size_t(262144),
                      size_t(1000), 3 * kMiB, size_t(70000)})
    allocate(size);
  check();
  EXPECT_EQ(heap().GetPoolCount(), 1);
  EXPECT_EQ(heap().GetLargeBlockCount(), 2);

  release(5000);
  release(2 * kMiB);
  release(64);
  check();

  allocate(128);
  allocate(4 * kMiB);
  // Above a quarter of a pool and too big for what is left in the only pool: a large block, not a
  // second pool.
  allocate(400000);
  EXPECT_TRUE(live.back().large);
  EXPECT_EQ(heap().GetPoolCount(), 1);
  // Below a quarter: a second pool opens.
  allocate(200000);
  allocate(200000);
  EXPECT_EQ(heap().GetPoolCount(), 2);
  check();

  while (!live.empty()) {
    heap().Deallocate(live.back().p);
    live.pop_back();
    check();
  }
  EXPECT_EQ(heap().GetPoolCount(), 0);
  EXPECT_EQ(heap().GetReservedMemorySize(), 0u);
  EXPECT_EQ(heap().GetPeakAllocatedMemorySize(), observedPeak);
}

TEST_F(DynamicHeapAllocatorTest, ReallocateShrinksAndGrowsInPlace) {
  void* p = heap().Allocate(1000, 16);
  Fill(p, 1000, 9);
  EXPECT_EQ(heap().Reallocate(p, 500, 16), p);
  EXPECT_EQ(heap().GetPtrSize(p), 512u);
  EXPECT_EQ(heap().GetAllocatedMemorySize(), 512u);
  EXPECT_TRUE(Intact(p, 500, 9));

  // The new size is counted before the old one is taken back, so the peak holds both.
  EXPECT_EQ(heap().Reallocate(p, 2000, 16), p);
  EXPECT_EQ(heap().GetPtrSize(p), 2000u);
  EXPECT_EQ(heap().GetAllocatedMemorySize(), 2000u);
  EXPECT_EQ(heap().GetPeakAllocatedMemorySize(), 512u + 2000u);
  EXPECT_EQ(heap().GetNumberOfAllocations(), 1);
  EXPECT_TRUE(Intact(p, 500, 9));
  heap().Deallocate(p);
  EXPECT_EQ(heap().GetAllocatedMemorySize(), 0u);
}

TEST_F(DynamicHeapAllocatorTest, ReallocateMovesWithinThePoolWhenTheNeighbourIsUsed) {
  void* p = heap().Allocate(1000, 16);
  void* neighbour = heap().Allocate(100, 16);
  Fill(p, 1000, 21);
  void* q = heap().Reallocate(p, 5000, 16);
  ASSERT_NE(q, nullptr);
  EXPECT_NE(q, p);
  EXPECT_TRUE(Near(q, neighbour, kPoolSize));
  EXPECT_TRUE(Intact(q, 1000, 21));
  EXPECT_EQ(heap().GetPtrSize(q), 5008u);
  EXPECT_EQ(heap().GetAllocatedMemorySize(), 5008u + 112u);
  EXPECT_EQ(heap().GetNumberOfAllocations(), 2);
  EXPECT_EQ(heap().GetPoolCount(), 1);
  heap().Deallocate(q);
  heap().Deallocate(neighbour);
}

TEST_F(DynamicHeapAllocatorTest, ReallocateMovesBetweenPoolAndLargeBlocks) {
  void* p = heap().Allocate(1000, 16);
  Fill(p, 1000, 33);
  void* large = heap().Reallocate(p, 2 * kMiB, 16);
  ASSERT_NE(large, nullptr);
  EXPECT_TRUE(Intact(large, 1000, 33));
  EXPECT_EQ(heap().GetPtrSize(large), 2 * kMiB);
  EXPECT_EQ(heap().GetLargeBlockCount(), 1);
  // The pool lost its last block on the way.
  EXPECT_EQ(heap().GetPoolCount(), 0);
  EXPECT_EQ(heap().GetReservedMemorySize(), 2 * kMiB);
  EXPECT_EQ(heap().GetNumberOfAllocations(), 1);

  Fill(large, 2 * kMiB, 44);
  void* larger = heap().Reallocate(large, 3 * kMiB, 16);
  ASSERT_NE(larger, nullptr);
  EXPECT_TRUE(Intact(larger, 2 * kMiB, 44));
  EXPECT_EQ(heap().GetLargeBlockCount(), 1);
  EXPECT_EQ(heap().GetReservedMemorySize(), 3 * kMiB);

  void* back = heap().Reallocate(larger, 100, 16);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(Intact(back, 100, 44));
  EXPECT_EQ(heap().GetLargeBlockCount(), 0);
  EXPECT_EQ(heap().GetPoolCount(), 1);
  EXPECT_EQ(heap().GetReservedMemorySize(), kPoolSize);
  EXPECT_EQ(heap().GetAllocatedMemorySize(), 112u);
  EXPECT_EQ(heap().GetBookKeepingMemorySize(), 0u);
  heap().Deallocate(back);
}

TEST_F(DynamicHeapAllocatorTest, ReallocateOfNullAllocatesAndToZeroFrees) {
  void* p = heap().Reallocate(nullptr, 100, 16);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(heap().GetNumberOfAllocations(), 1);
  EXPECT_EQ(heap().Reallocate(p, 0, 16), nullptr);
  EXPECT_EQ(heap().GetNumberOfAllocations(), 0);
  EXPECT_EQ(heap().GetPoolCount(), 0);
}

TEST_F(DynamicHeapAllocatorTest, FailedReallocateKeepsTheOldBlock) {
  void* p = heap().Allocate(1000, 16);
  Fill(p, 1000, 55);
  {
    ConsoleCapture console;
    EXPECT_EQ(heap().Reallocate(p, SIZE_MAX - 4, 16), nullptr);
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_EQ(console.lines()[0].rfind("Size overflow in allocator.", 0), 0u);
  }
  EXPECT_TRUE(heap().Contains(p));
  EXPECT_TRUE(Intact(p, 1000, 55));
  EXPECT_EQ(heap().GetAllocatedMemorySize(), 1008u);
  EXPECT_EQ(heap().GetNumberOfAllocations(), 1);

  heap().Deallocate(p);
}

TEST_F(DynamicHeapAllocatorTest, ContainsKnowsPoolAndLargeBlocksButNotForeignMemory) {
  void* pooled = heap().Allocate(100, 16);
  void* large = heap().Allocate(2 * kMiB, 16);
  void* foreign = std::malloc(64);
  int local = 0;

  EXPECT_TRUE(heap().Contains(pooled));
  // Pool ownership is by address range: any address inside the pool belongs to it.
  EXPECT_TRUE(heap().Contains(static_cast<char*>(pooled) + 8));
  EXPECT_TRUE(heap().Contains(large));
  EXPECT_FALSE(heap().Contains(static_cast<char*>(large) + 16));
  EXPECT_FALSE(heap().Contains(foreign));
  EXPECT_FALSE(heap().Contains(&local));
  EXPECT_FALSE(heap().Contains(nullptr));

  EXPECT_FALSE(heap().TryDeallocate(foreign));
  EXPECT_TRUE(heap().TryDeallocate(nullptr));
  EXPECT_EQ(heap().GetNumberOfAllocations(), 2);

  EXPECT_TRUE(heap().TryDeallocate(large));
  EXPECT_FALSE(heap().Contains(large));
  EXPECT_TRUE(heap().TryDeallocate(pooled));
  EXPECT_FALSE(heap().Contains(pooled));
  EXPECT_EQ(heap().GetNumberOfAllocations(), 0);
  std::free(foreign);
}

TEST_F(DynamicHeapAllocatorTest, CheckIntegrityWalksEveryPool) {
  std::vector<void*> blocks;
  for (int i = 0; i < 40; ++i) blocks.push_back(heap().Allocate(size_t(37) * (i + 1) * (i + 1), 16));
  for (size_t i = 0; i < blocks.size(); i += 3) heap().Deallocate(blocks[i]);
  EXPECT_TRUE(heap().CheckIntegrity());
  for (size_t i = 0; i < blocks.size(); ++i)
    if (i % 3 != 0) heap().Deallocate(blocks[i]);
  EXPECT_TRUE(heap().CheckIntegrity());
}

TEST_F(DynamicHeapAllocatorTest, FreedSmallBlocksNeverCostANewPool) {
  // Fill the first pool with small blocks: the one that opens a second pool is freed again, which
  // releases that pool and leaves the first nearly full.
  std::vector<void*> blocks;
  while (heap().GetPoolCount() < 2) blocks.push_back(heap().Allocate(250, 16));
  heap().Deallocate(blocks.back());
  blocks.pop_back();
  ASSERT_EQ(heap().GetPoolCount(), 1);
  const size_t blockSize = heap().GetPtrSize(blocks[0]);

  // A run of neighbours freed: they would merge into room for a larger block, even while kept for
  // later small requests.
  for (size_t i = 100; i < 140; ++i) heap().Deallocate(blocks[i]);
  const size_t live = blocks.size() - 40;
  EXPECT_EQ(heap().GetNumberOfAllocations(), int(live));
  EXPECT_EQ(heap().GetAllocatedMemorySize(), live * blockSize);
  EXPECT_TRUE(heap().CheckIntegrity());

  // One small request is served from the freed space; a larger one needs all of it merged.
  void* small = heap().Allocate(250, 16);
  EXPECT_TRUE(Near(small, blocks[120], 40 * blockSize));
  void* larger = heap().Allocate(4 * kKiB, 16);
  ASSERT_NE(larger, nullptr);
  EXPECT_EQ(heap().GetPoolCount(), 1);
  EXPECT_EQ(heap().GetLargeBlockCount(), 0);
  EXPECT_EQ(heap().GetReservedMemorySize(), kPoolSize);
  EXPECT_TRUE(heap().CheckIntegrity());

  heap().Deallocate(small);
  heap().Deallocate(larger);
  for (size_t i = 0; i < blocks.size(); ++i)
    if (i < 100 || i >= 140) heap().Deallocate(blocks[i]);
  EXPECT_EQ(heap().GetPoolCount(), 0);
  EXPECT_EQ(heap().GetReservedMemorySize(), 0u);
  EXPECT_EQ(heap().GetAllocatedMemorySize(), 0u);
}

TEST_F(DynamicHeapAllocatorTest, DestructorReleasesPoolsButLeavesLargeBlocks) {
  heap().Allocate(100, 16);
  heap().Allocate(200000, 16);
  void* large = heap().Allocate(2 * kMiB, 16);
  m_Heap.reset();
  // Only the large block and its record are still taken from the system.
  ASSERT_EQ(FakeLowLevelAllocator::live.size(), 2u);
  EXPECT_EQ(FakeLowLevelAllocator::live.count(SystemBlockHeader::RawStart(large)), 1u);
  for (auto& [p, size] : FakeLowLevelAllocator::live) std::free(p);
  FakeLowLevelAllocator::live.clear();
}

TEST(DynamicHeapAllocatorUnlocked, WorksWithoutTheLock) {
  FakeLowLevelAllocator::Reset();
  {
    Heap heap(64 * kKiB, false, "TEST_UNLOCKED_HEAP");
    std::vector<void*> blocks;
    for (int i = 0; i < 300; ++i) blocks.push_back(heap.Allocate(size_t(100) * (i % 9 + 1), 16));
    EXPECT_GT(heap.GetPoolCount(), 1);
    for (void* p : blocks) EXPECT_TRUE(heap.Contains(p));
    for (void* p : blocks) heap.Deallocate(p);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
  }
  EXPECT_TRUE(FakeLowLevelAllocator::live.empty());
  FakeLowLevelAllocator::Reset();
}

TEST(DynamicHeapAllocatorThreads, ThreadsShareOneLockedHeap) {
  // Small pools, so that threads keep opening, switching and releasing pools under each other.
  DynamicHeapAllocator<LowLevelAllocator> heap(256 * kKiB, true, "TEST_SHARED_HEAP");
  constexpr int kThreads = 4;
  constexpr int kOperations = 6000;
  std::atomic<int> failures{0};

  auto worker = [&](uint32_t seed) {
    std::mt19937 random(seed);
    auto pick = [&random](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    struct Block {
      void* p;
      size_t size;
      uint8_t seed;
    };
    std::vector<Block> blocks;
    for (int op = 0; op < kOperations; ++op) {
      const size_t choice = pick(10);
      if (blocks.empty() || (choice < 5 && blocks.size() < 200)) {
        size_t size = 1 + pick(4096);
        if (pick(64) == 0) size = 40000 + pick(60000);
        if (pick(512) == 0) size = 300000;
        void* p = heap.Allocate(size, 16);
        if (p == nullptr || reinterpret_cast<uintptr_t>(p) % 16 != 0) {
          ++failures;
          continue;
        }
        Block block{p, size, static_cast<uint8_t>(random())};
        Fill(p, size, block.seed);
        blocks.push_back(block);
      } else if (choice < 8) {
        const size_t index = pick(blocks.size());
        Block block = blocks[index];
        if (!heap.Contains(block.p) || heap.GetPtrSize(block.p) < block.size || !Intact(block.p, block.size, block.seed))
          ++failures;
        heap.Deallocate(block.p);
        blocks[index] = blocks.back();
        blocks.pop_back();
      } else {
        Block& block = blocks[pick(blocks.size())];
        const size_t size = 1 + pick(8192);
        void* p = heap.Reallocate(block.p, size, 16);
        if (p == nullptr || !Intact(p, std::min(size, block.size), block.seed)) {
          ++failures;
          continue;
        }
        block.p = p;
        block.size = size;
        Fill(p, size, block.seed);
      }
      if (op % 1000 == 0) heap.CheckIntegrity();
    }
    for (const Block& block : blocks) {
      if (!Intact(block.p, block.size, block.seed)) ++failures;
      heap.Deallocate(block.p);
    }
  };

  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back(worker, 100u + i);
  for (std::thread& t : threads) t.join();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_TRUE(heap.CheckIntegrity());
  EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
  EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
  EXPECT_EQ(heap.GetBookKeepingMemorySize(), 0u);
  EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
  EXPECT_EQ(heap.GetPoolCount(), 0);
  EXPECT_EQ(heap.GetLargeBlockCount(), 0);
  EXPECT_GT(heap.GetPeakAllocatedMemorySize(), 0u);
}

// A barrier the test's threads pass together, waiting on the count rather than on time.
class Barrier {
 public:
  explicit Barrier(int threads) : m_Threads(threads) {}
  void Pass() {
    const int generation = m_Generation.load();
    if (m_Arrived.fetch_add(1) + 1 == m_Threads) {
      m_Arrived.store(0);
      m_Generation.fetch_add(1);
      return;
    }
    while (m_Generation.load() == generation) std::this_thread::yield();
  }

 private:
  const int m_Threads;
  std::atomic<int> m_Arrived{0};
  std::atomic<int> m_Generation{0};
};

TEST(DynamicHeapAllocatorThreads, PeakIsExactlyTheMostTheThreadsHeldAtOnce) {
  // Every round all threads hold all their blocks at one moment and never more, so the peak is the
  // largest round's sum however the threads' counts interleave: a count that passed the peak unseen
  // leaves it short, one raised past what was held leaves it high. The rounds grow and shrink, so the
  // threads work both at a new peak and with room below it.
  DynamicHeapAllocator<LowLevelAllocator> heap(kPoolSize, true, "TEST_PEAK_HEAP");
  constexpr int kThreads = 6, kBlocks = 150, kRounds = 24;
  auto sizeOf = [](int t, int i, int round) {
    return size_t(16 + (t * 7919 + i * 104729 + round * 31) % (round % 3 == 0 ? 1500 : 600));
  };
  std::atomic<uint64_t> roundSums[kRounds] = {};
  std::atomic<uint64_t> seenWhileHeld[kRounds] = {};
  std::atomic<int> failures{0};
  Barrier barrier(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      void* blocks[kBlocks];
      for (int round = 0; round < kRounds; ++round) {
        uint64_t mine = 0;
        for (int i = 0; i < kBlocks; ++i) {
          blocks[i] = heap.Allocate(sizeOf(t, i, round), 16);
          if (blocks[i] == nullptr) {
            ++failures;
            return;
          }
          mine += heap.GetPtrSize(blocks[i]);
        }
        roundSums[round].fetch_add(mine);
        barrier.Pass();
        // Everyone holds everything: the total now is the round's sum.
        if (t == 0) seenWhileHeld[round].store(heap.GetAllocatedMemorySize());
        barrier.Pass();
        for (int i = 0; i < kBlocks; ++i) heap.Deallocate(blocks[i]);
        barrier.Pass();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_EQ(failures.load(), 0);
  uint64_t expectedPeak = 0;
  for (int round = 0; round < kRounds; ++round) {
    EXPECT_EQ(seenWhileHeld[round].load(), roundSums[round].load()) << "round " << round;
    expectedPeak = std::max<uint64_t>(expectedPeak, roundSums[round].load());
  }
  EXPECT_EQ(heap.GetPeakAllocatedMemorySize(), expectedPeak);
  EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
  EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
  EXPECT_TRUE(heap.CheckIntegrity());
}

TEST(DynamicHeapAllocatorThreads, RoomBelowThePeakKeptByAnIdleThreadServesAnotherExactly) {
  // A thread that worked near the peak keeps the room below it after freeing its blocks. Another
  // thread then allocates up to that peak and past it: the room must pass from the one to the other
  // whole, so that the peak stays where it was until the new blocks pass it, and then is their sum.
  DynamicHeapAllocator<LowLevelAllocator> heap(kPoolSize, true, "TEST_IDLE_ROOM_HEAP");
  // This thread's arena is its own before the other thread takes one.
  void* first = heap.Allocate(16, 16);
  const size_t firstSize = heap.GetPtrSize(first);
  heap.Deallocate(first);
  ASSERT_EQ(heap.GetPeakAllocatedMemorySize(), firstSize);

  constexpr int kBlocks = 40;
  size_t otherPeak = 0;
  std::thread([&] {
    void* blocks[kBlocks];
    // Twice: the first round raises the peak block by block, the second works below it and takes
    // the room into its arena.
    for (int round = 0; round < 2; ++round) {
      size_t held = 0;
      for (int i = 0; i < kBlocks; ++i) {
        blocks[i] = heap.Allocate(size_t(100 + i * 37 % 300), 16);
        held += heap.GetPtrSize(blocks[i]);
      }
      otherPeak = std::max(otherPeak, held);
      for (int i = kBlocks - 1; i >= 0; --i) heap.Deallocate(blocks[i]);
    }
  }).join();
  ASSERT_EQ(heap.GetPeakAllocatedMemorySize(), std::max(otherPeak, firstSize));
  ASSERT_EQ(heap.GetAllocatedMemorySize(), 0u);
  ASSERT_TRUE(heap.CheckIntegrity());

  std::vector<void*> mine;
  size_t held = 0;
  const size_t peak = heap.GetPeakAllocatedMemorySize();
  while (true) {
    void* p = heap.Allocate(200, 16);
    ASSERT_NE(p, nullptr);
    mine.push_back(p);
    held += heap.GetPtrSize(p);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), held);
    EXPECT_EQ(heap.GetPeakAllocatedMemorySize(), std::max(peak, held));
    // Below the peak, the room handed out and the pool's add up to exactly what the total leaves.
    if (held <= peak) {
      EXPECT_TRUE(heap.CheckIntegrity());
    }
    if (held > peak + 2 * kKiB) break;
  }
  EXPECT_TRUE(heap.CheckIntegrity());
  for (void* p : mine) heap.Deallocate(p);
  EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
  EXPECT_EQ(heap.GetPeakAllocatedMemorySize(), held);
  EXPECT_TRUE(heap.CheckIntegrity());
}

TEST(DynamicHeapAllocatorThreads, RoomHeldByThreadsBusyInTheirArenasServesAThreadRunningShortExactly) {
  // Threads allocating and freeing short batches, over and over, work in arenas of their own and keep
  // room below the peak there. Another thread allocates up to the peak again and again: it must get
  // that room from them while they go on, and every stop must find them out of their arenas. A count
  // changed by both at once leaves the room handed out, the pool's and the total off the peak, which
  // the integrity check reports; a pool walked while its owner works in it fails the check too.
  DynamicHeapAllocator<LowLevelAllocator> heap(kPoolSize, true, "TEST_BUSY_ROOM_HEAP");
  constexpr int kBusy = 3, kBatch = 8, kBlocks = 200, kRounds = 40;
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::atomic<int> started{0};
  // The most each busy thread held at once.
  std::atomic<size_t> mostHeld[kBusy] = {};
  std::vector<std::thread> busy;
  for (int t = 0; t < kBusy; ++t) {
    busy.emplace_back([&, t] {
      const size_t size = size_t(700 + 100 * t);
      void* blocks[kBatch];
      size_t most = 0;
      for (int run = 0; run == 0 || !done.load(std::memory_order_relaxed); ++run) {
        const int count = run % kBatch + 1;
        size_t held = 0;
        for (int i = 0; i < count; ++i) {
          blocks[i] = heap.Allocate(size, 16);
          if (blocks[i] == nullptr) {
            ++failures;
            return;
          }
          held += heap.GetPtrSize(blocks[i]);
          Fill(blocks[i], size, uint8_t(t + i));
        }
        most = std::max(most, held);
        for (int i = count - 1; i >= 0; --i) {
          if (!Intact(blocks[i], size, uint8_t(t + i))) ++failures;
          heap.Deallocate(blocks[i]);
        }
        // Enough runs first that the arena is the thread's alone when the other thread starts.
        if (run == 1000) started.fetch_add(1);
      }
      mostHeld[t].store(most);
    });
  }
  while (started.load() != kBusy) std::this_thread::yield();

  size_t most = 0;
  void* blocks[kBlocks];
  for (int round = 0; round < kRounds; ++round) {
    size_t held = 0;
    for (int i = 0; i < kBlocks; ++i) {
      blocks[i] = heap.Allocate(size_t(64 + (i * 97 + round * 13) % 400), 16);
      ASSERT_NE(blocks[i], nullptr);
      held += heap.GetPtrSize(blocks[i]);
      if (i % 16 == 0) {
        EXPECT_TRUE(heap.CheckIntegrity()) << "round " << round << ", block " << i;
      }
    }
    most = std::max(most, held);
    EXPECT_GE(heap.GetPeakAllocatedMemorySize(), held);
    for (int i = kBlocks - 1; i >= 0; --i) heap.Deallocate(blocks[i]);
  }
  done.store(true);
  for (std::thread& thread : busy) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
  EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
  EXPECT_TRUE(heap.CheckIntegrity());
  // Never more than this thread's most and every busy thread's most at once.
  size_t bound = most;
  for (const std::atomic<size_t>& held : mostHeld) bound += held.load();
  EXPECT_GE(heap.GetPeakAllocatedMemorySize(), most);
  EXPECT_LE(heap.GetPeakAllocatedMemorySize(), bound);
}

TEST(DynamicHeapAllocatorThreads, BlocksFreedOnAnotherThreadGoBackToTheirOwnersPool) {
  DynamicHeapAllocator<LowLevelAllocator> heap(kPoolSize, true, "TEST_OWNER_HEAP");
  constexpr int kBlocks = 300;
  void* keeper = heap.Allocate(64, 16);
  std::vector<void*> blocks;
  for (int i = 0; i < kBlocks; ++i) blocks.push_back(heap.Allocate(size_t(16 + i * 13 % 900), 16));
  blocks.push_back(heap.Allocate(2 * kMiB, 16));
  ASSERT_EQ(heap.GetPoolCount(), 1);
  ASSERT_EQ(heap.GetLargeBlockCount(), 1);
  const size_t allocatedBefore = heap.GetAllocatedMemorySize();

  // Another thread frees them, half one by one and half as a batch: they leave the owner's pool,
  // and the freeing thread's own work takes a pool of its own beside it.
  int poolsWhileOtherWorks = 0;
  std::thread other([&] {
    void* own = heap.Allocate(100, 16);
    poolsWhileOtherWorks = heap.GetPoolCount();
    for (size_t i = 0; i < blocks.size(); i += 2) heap.Deallocate(blocks[i]);
    std::vector<void*> rest;
    for (size_t i = 1; i < blocks.size(); i += 2) rest.push_back(blocks[i]);
    EXPECT_EQ(heap.TryDeallocateBatch(rest.data(), rest.size()), 0u);
    heap.Deallocate(own);
  });
  other.join();
  EXPECT_EQ(poolsWhileOtherWorks, 2);
  EXPECT_EQ(heap.GetPoolCount(), 1);
  EXPECT_EQ(heap.GetLargeBlockCount(), 0);
  EXPECT_EQ(heap.GetNumberOfAllocations(), 1);
  EXPECT_EQ(heap.GetAllocatedMemorySize(), heap.GetPtrSize(keeper));
  EXPECT_GT(allocatedBefore, heap.GetAllocatedMemorySize());
  EXPECT_TRUE(heap.CheckIntegrity());

  // The space they held serves the owner again: no pool is added.
  for (int i = 0; i < kBlocks; ++i) {
    void* p = heap.Allocate(size_t(16 + i * 13 % 900), 16);
    ASSERT_TRUE(Near(p, keeper, kPoolSize));
    blocks[size_t(i)] = p;
  }
  EXPECT_EQ(heap.GetPoolCount(), 1);
  // Freed on the other thread again, the owner's last block takes its pool along.
  std::thread([&] {
    for (int i = 0; i < kBlocks; ++i) heap.Deallocate(blocks[size_t(i)]);
    heap.Deallocate(keeper);
  }).join();
  EXPECT_EQ(heap.GetPoolCount(), 0);
  EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
  EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
  EXPECT_TRUE(heap.CheckIntegrity());
}

TEST(DynamicHeapAllocatorThreads, BlocksHandedBetweenThreadsStayIntactAndTheStatisticsExactThroughout) {
  // Threads allocate, reallocate and free blocks of pools and large blocks, and hand some to each other
  // to free: the integrity check, taken at any moment, finds the pools, the slots the frees look pools
  // up in and the statistics agreeing, and the totals read between never pass the peak.
  DynamicHeapAllocator<LowLevelAllocator> heap(128 * kKiB, true, "TEST_HANDED_HEAP");
  constexpr int kThreads = 5, kOperations = 8000;
  struct Block {
    void* p;
    size_t size;
    uint8_t seed;
  };
  std::mutex exchangeLock;
  std::vector<Block> exchange;
  std::atomic<int> failures{0}, checks{0};
  auto worker = [&](uint32_t seed) {
    std::mt19937 random(seed);
    auto pick = [&random](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    std::vector<Block> blocks;
    auto release = [&](const Block& block) {
      if (!heap.Contains(block.p) || heap.GetPtrSize(block.p) < block.size || !Intact(block.p, block.size, block.seed))
        ++failures;
      heap.Deallocate(block.p);
    };
    for (int op = 0; op < kOperations; ++op) {
      const size_t choice = pick(16);
      if (blocks.empty() || (choice < 7 && blocks.size() < 150)) {
        size_t size = 1 + pick(2000);
        if (pick(100) == 0) size = 20000 + pick(20000);
        if (pick(400) == 0) size = 200000;
        void* p = heap.Allocate(size, pick(8) == 0 ? 64 : 16);
        if (p == nullptr) {
          ++failures;
          continue;
        }
        Block block{p, size, static_cast<uint8_t>(random())};
        Fill(p, size, block.seed);
        blocks.push_back(block);
      } else if (choice < 10) {
        const size_t index = pick(blocks.size());
        release(blocks[index]);
        blocks[index] = blocks.back();
        blocks.pop_back();
      } else if (choice < 12) {
        Block& block = blocks[pick(blocks.size())];
        const size_t size = 1 + pick(4000);
        void* p = heap.Reallocate(block.p, size, 16);
        if (p == nullptr || !Intact(p, std::min(size, block.size), block.seed)) {
          ++failures;
          continue;
        }
        block.p = p;
        block.size = size;
        Fill(p, size, block.seed);
      } else if (choice < 14) {
        // Handed to whichever thread takes it next.
        const size_t index = pick(blocks.size());
        {
          std::lock_guard<std::mutex> guard(exchangeLock);
          exchange.push_back(blocks[index]);
        }
        blocks[index] = blocks.back();
        blocks.pop_back();
      } else if (choice < 15) {
        Block block{};
        {
          std::lock_guard<std::mutex> guard(exchangeLock);
          if (exchange.empty()) continue;
          block = exchange.back();
          exchange.pop_back();
        }
        release(block);
      } else {
        if (!heap.CheckIntegrity()) ++failures;
        if (heap.GetAllocatedMemorySize() > heap.GetPeakAllocatedMemorySize()) ++failures;
        ++checks;
      }
    }
    for (const Block& block : blocks) release(block);
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back(worker, 700u + i);
  for (std::thread& t : threads) t.join();
  for (const Block& block : exchange) {
    EXPECT_TRUE(Intact(block.p, block.size, block.seed));
    heap.Deallocate(block.p);
  }

  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(checks.load(), 0);
  EXPECT_TRUE(heap.CheckIntegrity());
  EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
  EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
  EXPECT_EQ(heap.GetBookKeepingMemorySize(), 0u);
  EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
  EXPECT_EQ(heap.GetPoolCount(), 0);
  EXPECT_EQ(heap.GetLargeBlockCount(), 0);
}

TEST(DynamicHeapAllocatorThreads, PoolsBeyondTheLookUpTableAreStillFoundAndFreedFromAnyThread) {
  // Pools of 8 KiB hold one block of 1,500 bytes each: hundreds of pools, more than the table that
  // frees look pools up in without a lock has room for.
  DynamicHeapAllocator<LowLevelAllocator> heap(8 * kKiB, true, "TEST_MANY_POOLS_HEAP");
  constexpr int kBlocks = 300;
  std::vector<void*> blocks;
  for (int i = 0; i < kBlocks; ++i) {
    blocks.push_back(heap.Allocate(1500, 16));
    Fill(blocks.back(), 1500, uint8_t(i));
  }
  ASSERT_EQ(heap.GetPoolCount(), kBlocks);
  ASSERT_EQ(heap.GetLargeBlockCount(), 0);
  EXPECT_TRUE(heap.CheckIntegrity());
  for (void* p : blocks) {
    EXPECT_TRUE(heap.Contains(p));
    EXPECT_EQ(heap.GetPtrSize(p), Rounded(1500, 16));
  }
  // Freed from another thread in a shuffled order; new pools made meanwhile take the slots freed.
  std::vector<size_t> order(kBlocks);
  for (int i = 0; i < kBlocks; ++i) order[size_t(i)] = size_t(i);
  std::shuffle(order.begin(), order.end(), std::mt19937(5));
  std::thread([&] {
    for (int n = 0; n < kBlocks; ++n) {
      const size_t i = order[size_t(n)];
      EXPECT_TRUE(Intact(blocks[i], 1500, uint8_t(i)));
      EXPECT_TRUE(heap.TryDeallocate(blocks[i]));
      EXPECT_FALSE(heap.Contains(blocks[i]));
      if (n % 3 == 0) {
        blocks[i] = heap.Allocate(1500, 16);
        EXPECT_TRUE(heap.Contains(blocks[i]));
        EXPECT_TRUE(heap.TryDeallocate(blocks[i]));
      }
      if (n % 50 == 0) {
        EXPECT_TRUE(heap.CheckIntegrity());
      }
    }
  }).join();
  EXPECT_EQ(heap.GetPoolCount(), 0);
  EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
  EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
  EXPECT_TRUE(heap.CheckIntegrity());
}

// The memory manager places its fallback heap in static storage on the first allocation of the
// process, before main: construction and first use must not depend on anything built later.
DynamicHeapAllocator<LowLevelAllocator> gStaticHeap(64 * kKiB, true, "TEST_STATIC_HEAP");
void* const gStaticBlock = gStaticHeap.Allocate(100, 16);

TEST(DynamicHeapAllocatorStatic, ServesAllocationsMadeBeforeMain) {
  ASSERT_NE(gStaticBlock, nullptr);
  EXPECT_TRUE(gStaticHeap.Contains(gStaticBlock));
  EXPECT_EQ(gStaticHeap.GetNumberOfAllocations(), 1);
  EXPECT_EQ(gStaticHeap.GetReservedMemorySize(), 64 * kKiB);
}

}  // namespace
