/*
 * Checks how the memory pool carves requests out of larger regions, and how aligned blocks are
 * allocated and resized. The pool tests swap the global allocation table for recorders during each
 * test, so region sizes and frees can be counted from outside the pool. The recorders are static
 * and reach the running test through a shared pointer that SetUp sets. Pools are locals of the
 * test bodies, so they are destroyed before TearDown puts the saved table back. The aligned tests
 * use the table as it stands.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "utils/Memory.h"
#include "utils/MemoryPool.h"

using travik::utils::Memory;
using travik::utils::MemoryCallbacks;
using travik::utils::MemoryPool;

namespace {

// Routes the allocation table through recorders, so the pool's regions can be seen from outside.
class RecordingMemory : public ::testing::Test {
 protected:
  // Static because the table holds plain function pointers, which cannot carry a fixture object.
  static std::vector<size_t>* s_Sizes;
  static size_t s_Frees;

  static void* RecordMalloc(size_t size) {
    s_Sizes->push_back(size);
    void* memory = malloc(size);
    // Garbage, so that zero-filling has something to do.
    if (memory != nullptr) memset(memory, 0xAB, size);
    return memory;
  }
  static void RecordFree(void* memory) {
    // Null frees are not counted, so the total can be compared directly with the number of
    // allocations.
    if (memory != nullptr) ++s_Frees;
    free(memory);
  }

  void SetUp() override {
    m_Saved = Memory::GetMemoryCallbacks();
    s_Sizes = &m_Sizes;
    s_Frees = 0;
    // Starts from a copy of the current table, so entries other than malloc and free keep working
    // as before.
    MemoryCallbacks recording = m_Saved;
    recording.malloc = RecordMalloc;
    recording.free = RecordFree;
    Memory::SetMemoryCallbacks(recording);
  }
  void TearDown() override { Memory::SetMemoryCallbacks(m_Saved); }

  // Region blocks only: the region records are the small allocations.
  std::vector<size_t> BlockSizes() const {
    std::vector<size_t> blocks;
    for (size_t size : m_Sizes)
      if (size != sizeof(MemoryPool::Region)) blocks.push_back(size);
    return blocks;
  }

  MemoryCallbacks m_Saved;
  std::vector<size_t> m_Sizes;
};

std::vector<size_t>* RecordingMemory::s_Sizes = nullptr;
size_t RecordingMemory::s_Frees = 0;

TEST_F(RecordingMemory, PoolGrowsByRoundedRegions) {
  {
    // The inner scope destroys the pool before the frees are counted.
    MemoryPool pool;
    ASSERT_NE(nullptr, pool.Malloc(16));
    ASSERT_NE(nullptr, pool.Malloc(20000));  // does not fit what is left: a new region of 20,480
    EXPECT_EQ((std::vector<size_t>{16384, 20480}), BlockSizes());
  }
  // Every block and every region record goes back through the table.
  EXPECT_EQ(m_Sizes.size(), s_Frees);
}

TEST_F(RecordingMemory, PoolSizesItsFirstRegion) {
  struct Case {
    size_t requested;
    size_t region;
  };
  // Requests below 16,384 get that minimum; larger ones round up to a multiple of 4,096. 20,480 is
  // already 5 × 4,096, while 20,481 goes up to 6 × 4,096 = 24,576.
  const Case cases[] = {{0, 16384}, {100, 16384}, {20480, 20480}, {20481, 24576}, {65536, 65536}};
  for (const Case& c : cases) {
    m_Sizes.clear();
    MemoryPool pool(c.requested);
    EXPECT_EQ(std::vector<size_t>{c.region}, BlockSizes()) << c.requested;
  }
}

TEST_F(RecordingMemory, PoolHandsOutEightByteStepsFromOneRegion) {
  MemoryPool pool;
  char* first = static_cast<char*>(pool.Malloc(1));
  char* second = static_cast<char*>(pool.Malloc(9));
  char* third = static_cast<char*>(pool.Malloc(0));
  char* fourth = static_cast<char*>(pool.Malloc(8));
  EXPECT_EQ(8, second - first);
  EXPECT_EQ(16, third - second);
  // A request for 0 bytes returns a valid pointer without advancing, so the next request gets the
  // same address.
  EXPECT_EQ(third, fourth);
  // Filling the region exactly still fits; one byte more needs a new region.
  ASSERT_NE(nullptr, pool.Malloc(16384 - 32));
  // The first four requests used 8 + 16 + 0 + 8 = 32 bytes, which is why 16384 - 32 ends exactly
  // at the region's end.
  EXPECT_EQ(1u, BlockSizes().size());
  ASSERT_NE(nullptr, pool.Malloc(1));
  EXPECT_EQ(2u, BlockSizes().size());
}

TEST_F(RecordingMemory, PoolCallocZeroFills) {
  MemoryPool pool;
  const unsigned char* memory = static_cast<const unsigned char*>(pool.Calloc(10, 100));
  ASSERT_NE(nullptr, memory);
  for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(0, memory[i]) << i;
}

TEST_F(RecordingMemory, PoolRefusesSizesThatOverflow) {
  MemoryPool pool;
  // Rounding either of these sizes up to a multiple of 8 would wrap to 0 and look like a
  // successful empty request.
  EXPECT_EQ(nullptr, pool.Malloc(SIZE_MAX));
  EXPECT_EQ(nullptr, pool.Malloc(SIZE_MAX - 3));
  EXPECT_EQ(nullptr, pool.Calloc(SIZE_MAX / 2, 4));
  EXPECT_NE(nullptr, pool.Malloc(8));
}

TEST(MemoryTest, AlignedReallocKeepsContentsAndAlignment) {
  for (size_t alignment : {16u, 64u, 256u, 4096u}) {
    unsigned char* memory = static_cast<unsigned char*>(Memory::AlignedMalloc(100, alignment));
    ASSERT_NE(nullptr, memory);
    for (int i = 0; i < 100; ++i) memory[i] = static_cast<unsigned char>(i);
    for (size_t size : {200u, 5000u, 70000u}) {
      memory = static_cast<unsigned char*>(Memory::AlignedRealloc(memory, size, alignment));
      ASSERT_NE(nullptr, memory);
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(memory) % alignment) << alignment << " " << size;
      // Only the first 100 bytes were ever written, so only they can be compared after each
      // growth.
      for (int i = 0; i < 100; ++i) ASSERT_EQ(i, memory[i]);
    }
    Memory::AlignedFree(memory);
  }
}

TEST(MemoryTest, AlignedMallocFailsWithNull) {
  EXPECT_EQ(nullptr, Memory::AlignedMalloc(64, 3));  // not a power of two
}

}  // namespace
