/*
 * Checks a pool that carves fixed-size blocks out of larger chunks. A new pool has no chunk; one
 * is added by AllocateChunk or when a block is wanted and none is free, and freed blocks are
 * handed out again, the latest first. The chunk count is what lets the tests see whether a call
 * grew the pool. The last test hands pools over to a global list, which then destroys them.
 */
#include "Runtime/Foundation/Containers/MemoryPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>

#include "LogCapture.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Containers/MemoryPoolList.h"

namespace {

// The first two fields are what the constructor is asked for, the other three what the pool must
// report after rounding.
struct GeometryCase {
  int blockSize;
  int chunkSize;
  int expectedBlockSize;
  int expectedChunkSize;
  int expectedBlocksPerChunk;
};

TEST(MemoryPool, BlockAndChunkSizesAreRoundedUp) {
  // The last column is the rounded chunk size divided by the rounded block size, with the
  // remainder dropped: 7200 becomes 8192, and 8192 / 264 gives 31 blocks that fill 8184 bytes.
  const GeometryCase cases[] = {
      {4, 4096, 8, 4096, 512},        // a free block must hold its link
      {264, 7200, 264, 8192, 31},     // chunk raised to the next multiple of 4096
      {24, 4096, 24, 4096, 170},      // 16 bytes at the chunk's end stay unused
      {1904, 38080, 1904, 40960, 21},
      {312, 65536, 312, 65536, 210},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.blockSize << " / " << c.chunkSize);
    MemoryPool pool(false, "test", c.blockSize, c.chunkSize, kMemPoolAlloc);
    EXPECT_EQ(pool.GetBlockSize(), c.expectedBlockSize);
    EXPECT_EQ(pool.GetChunkSize(), c.expectedChunkSize);
    EXPECT_EQ(pool.GetBlocksPerChunk(), c.expectedBlocksPerChunk);
    // Constructing a pool reserves no chunk; the first one comes with the first block.
    EXPECT_EQ(pool.GetChunkCount(), 0u);
    EXPECT_TRUE(pool.IsGrowthAllowed());
  }
}

TEST(MemoryPool, FreshChunkHandsOutBlocksInAddressOrderAndGrowsWhenDry) {
  MemoryPool pool(false, "EventManager", 24, 4096, kMemPoolAlloc);
  char* previous = nullptr;
  std::set<char*> blocks;
  // A chunk of 4096 bytes holds 170 blocks of 24, so this loop uses up the first chunk exactly.
  for (int i = 0; i < 170; ++i) {
    char* block = static_cast<char*>(pool.AllocateBlock());
    ASSERT_NE(block, nullptr);
    if (previous != nullptr) {
      EXPECT_EQ(block, previous + 24);
    }
    // Blocks follow each other every 24 bytes, so the second one is at offset 24, which is a
    // multiple of 8 but not of 16.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
    // The block is overwritten before the next one is requested. If it still held a link the pool
    // needed, the next address would come out wrong.
    std::memset(block, 0xab, 24);  // whole block is usable, links of other blocks are not in it
    blocks.insert(block);
    previous = block;
  }
  EXPECT_EQ(pool.GetChunkCount(), 1u);
  char* overflow = static_cast<char*>(pool.Allocate(24));
  ASSERT_NE(overflow, nullptr);
  EXPECT_EQ(pool.GetChunkCount(), 2u);
  EXPECT_EQ(blocks.count(overflow), 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(overflow) % 16, 0u);  // a new chunk's first block
}

TEST(MemoryPool, FreedBlocksComeBackLastFreedFirst) {
  MemoryPool pool(false, "test", 32, 4096, kMemPoolAlloc);
  void* a = pool.AllocateBlock();
  void* b = pool.AllocateBlock();
  void* c = pool.AllocateBlock();
  // The blocks are freed in the order b, a, c, so they must come back as c, a, b.
  pool.Deallocate(b);
  pool.Deallocate(a);
  pool.Deallocate(c);
  // Freeing null must leave the free list alone, so the next block is still c.
  pool.Deallocate(nullptr);
  EXPECT_EQ(pool.AllocateBlock(), c);
  EXPECT_EQ(pool.AllocateBlock(), a);
  EXPECT_EQ(pool.AllocateBlock(), b);
  EXPECT_EQ(pool.GetChunkCount(), 1u);
}

TEST(MemoryPool, OversizedRequestLogsAndAddsNoChunk) {
  LogCapture log;
  MemoryPool pool(false, "test", 24, 4096, kMemPoolAlloc);
  EXPECT_EQ(pool.Allocate(25), nullptr);
  EXPECT_TRUE(log.Contains("requested larger amount than block size! requested: 25, blocksize: 24"));
  // The request is turned down before the pool grows, so no chunk is spent on it.
  EXPECT_EQ(pool.GetChunkCount(), 0u);
  EXPECT_NE(pool.Allocate(1), nullptr);  // smaller requests take a whole block
}

TEST(MemoryPool, NoGrowthMeansNullOnceTheFreeListRunsDry) {
  MemoryPool pool(false, "test", 2048, 4096, kMemPoolAlloc);
  // The chunk has to be added before growth is switched off, otherwise there would be no block to
  // hand out. It holds 4096 / 2048 = 2 blocks, so the third request fails.
  pool.AllocateChunk();
  pool.SetGrowthAllowed(false);
  void* a = pool.AllocateBlock();
  EXPECT_NE(a, nullptr);
  EXPECT_NE(pool.AllocateBlock(), nullptr);
  EXPECT_EQ(pool.AllocateBlock(), nullptr);
  EXPECT_EQ(pool.GetChunkCount(), 1u);
  // Reusing a freed block is not growth, so it works even though growth is off.
  pool.Deallocate(a);
  EXPECT_EQ(pool.AllocateBlock(), a);
}

TEST(MemoryPool, DeallocateAllFreesChunksAndThePoolStartsOver) {
  MemoryPool pool(false, "test", 1024, 4096, kMemPoolAlloc);
  // Each chunk holds four blocks of 1024 bytes, so nine blocks need three chunks: 4 + 4 + 1.
  for (int i = 0; i < 9; ++i) ASSERT_NE(pool.AllocateBlock(), nullptr);
  EXPECT_EQ(pool.GetChunkCount(), 3u);
  // The blocks need not be returned one by one first; the pointers handed out earlier are invalid
  // from here on.
  pool.DeallocateAll();
  EXPECT_EQ(pool.GetChunkCount(), 0u);
  EXPECT_NE(pool.AllocateBlock(), nullptr);
  EXPECT_EQ(pool.GetChunkCount(), 1u);
}

TEST(MemoryPoolList, RegisteredPoolsAreDestroyedWithTheList) {
  // Other code in the same process may have left pools in the list, so it is emptied first to make
  // the counts below start at 0.
  DestroyMemoryPoolList();
  CreateMemoryPoolList();
  EXPECT_EQ(GetRegisteredMemoryPoolCount(), 0);
  for (int blockSize : {16, 64}) {
    // The pool is created on the heap because the list destroys it later. A local pool would be
    // destroyed a second time at the end of its scope.
    auto* pool = NewObjectWithLabel<MemoryPool>(kMemPoolAlloc, __FILE__, __LINE__, false, "mempoolalloc", blockSize,
                                                32768, kMemPoolAlloc, 16);
    ASSERT_NE(pool->AllocateBlock(), nullptr);  // its chunk is freed with it (leak checker in ASan builds)
    RegisterMemoryPool(pool);
  }
  EXPECT_EQ(GetRegisteredMemoryPoolCount(), 2);
  DestroyMemoryPoolList();
  EXPECT_EQ(GetRegisteredMemoryPoolCount(), 0);
  DestroyMemoryPoolList();  // a second clean-up finds nothing
}

}  // namespace
