// The runtime's allocators: where the chained allocator starts new blocks, and that the forwarding one
// serves and frees under its own label.
#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Animation/Kinemo/KinemoAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

using kinemo::memory::ChainedAllocator;
using kinemo::memory::KinemoAllocator;

// Walks the chain through next. An allocator that has served nothing has a null first block, so it
// counts 0.
int BlockCount(const ChainedAllocator& allocator) {
  int count = 0;
  for (const ChainedAllocator::Block* block = allocator.FirstBlock(); block != nullptr; block = block->next) ++count;
  return count;
}

// Checks both ends against the block. The end is compared with <=, so an allocation that fills the
// block to its last byte still counts as inside.
bool LiesIn(const ChainedAllocator::Block* block, const void* pointer, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(pointer);
  return bytes >= block->dataStart && bytes + size <= block->dataStart + block->capacity;
}

TEST(ChainedAllocator, FirstAllocationCreatesTheFirstBlockEvenForZeroBytes) {
  ChainedAllocator allocator;
  EXPECT_EQ(allocator.FirstBlock(), nullptr);
  void* p = allocator.Allocate(0, 1);
  ASSERT_NE(allocator.FirstBlock(), nullptr);
  EXPECT_EQ(allocator.FirstBlock()->capacity, 4096u);
  EXPECT_EQ(p, allocator.FirstBlock()->dataStart);
  // The data must start at the first multiple of 16 at or past header + 24. With a header at
  // 0x1000 that is 0x1020, and with one at 0x1008 it is 0x1020 again, 24 bytes on.
  const auto header = reinterpret_cast<uintptr_t>(allocator.FirstBlock());
  const auto data = reinterpret_cast<uintptr_t>(allocator.FirstBlock()->dataStart);
  EXPECT_EQ(data % 16, 0u);
  EXPECT_GE(data, header + 24);
  EXPECT_LT(data, header + 24 + 16);
}

TEST(ChainedAllocator, ReserveOnAFreshChainMakesABlockOfExactlyThatSize) {
  ChainedAllocator allocator;
  // Reserving nothing leaves the chain empty, whereas a zero-byte Allocate does create a block.
  allocator.Reserve(0);
  EXPECT_EQ(allocator.FirstBlock(), nullptr);
  allocator.Reserve(10000);
  ASSERT_EQ(BlockCount(allocator), 1);
  EXPECT_EQ(allocator.FirstBlock()->capacity, 10000u);
  // Alignment 1 adds no slack, so the request fits the reserved block to the last byte and no
  // second block appears.
  void* p = allocator.Allocate(10000, 1);
  EXPECT_EQ(BlockCount(allocator), 1);
  EXPECT_TRUE(LiesIn(allocator.FirstBlock(), p, 10000));
}

TEST(ChainedAllocator, ReserveBehindABlockTakesTheLargerOfBlockSizeAndSize) {
  struct Case {
    size_t size;
    uint64_t capacity;
  };
  for (const Case& c : {Case{100, 4096}, Case{9000, 9000}}) {
    ChainedAllocator allocator;
    // Leaves 4088 bytes free in the first block. The later Reserve(100) would fit there, yet a
    // second block is expected.
    allocator.Allocate(8, 8);
    allocator.Reserve(c.size);
    ASSERT_EQ(BlockCount(allocator), 2) << c.size;
    EXPECT_EQ(allocator.CurrentBlock()->capacity, c.capacity) << c.size;
    // The cursor has moved on, so the next allocation comes from the new block and not from the
    // rest of the first.
    EXPECT_EQ(allocator.Cursor(), allocator.CurrentBlock()->dataStart) << c.size;
  }
}

TEST(ChainedAllocator, TheAlignmentSlackCountsAgainstTheFit) {
  ChainedAllocator allocator;
  allocator.Allocate(4090, 1);
  ASSERT_EQ(allocator.Cursor(), allocator.FirstBlock()->dataStart + 4090);
  // 6 bytes remain, but a 4-byte request at alignment 4 needs 7.
  void* p = allocator.Allocate(4, 4);
  // Rounding the cursor from 4090 up to 4092 would leave exactly 4 bytes, so the request could
  // just fit. The second block shows that the fit test counts the worst case, 4 + 4 - 1 = 7, and
  // not the padding really needed.
  EXPECT_EQ(BlockCount(allocator), 2);
  EXPECT_TRUE(LiesIn(allocator.CurrentBlock(), p, 4));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4, 0u);
}

TEST(ChainedAllocator, ALargeRequestGetsABlockOfItsNeedAndTheRemainderIsUsedWhileItFits) {
  ChainedAllocator allocator;
  allocator.Allocate(16, 16);
  void* large = allocator.Allocate(5000, 8);
  ASSERT_EQ(BlockCount(allocator), 2);
  // 5000 + 8 - 1 = 5007 exceeds the ordinary 4096, so the need itself becomes the capacity.
  EXPECT_EQ(allocator.CurrentBlock()->capacity, 5007u);
  EXPECT_TRUE(LiesIn(allocator.CurrentBlock(), large, 5000));
  // At most 7 bytes are left: a 1-byte request fits, a 16-byte one starts an ordinary block.
  allocator.Allocate(1, 1);
  EXPECT_EQ(BlockCount(allocator), 2);
  allocator.Allocate(16, 1);
  EXPECT_EQ(BlockCount(allocator), 3);
  EXPECT_EQ(allocator.CurrentBlock()->capacity, 4096u);
}

TEST(ChainedAllocator, ResultsAreAlignedAndDoNotOverlap) {
  ChainedAllocator allocator;
  uint8_t* previousEnd = nullptr;
  // Three-byte sizes leave the cursor off most alignments, so padding is needed along the way. The
  // total stays far below one block, which is what makes comparing addresses in order valid.
  for (size_t alignment : {1u, 2u, 4u, 8u, 16u, 4u, 1u, 16u}) {
    auto* p = static_cast<uint8_t*>(allocator.Allocate(3, alignment));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
    if (previousEnd != nullptr) {
      EXPECT_GE(p, previousEnd);
    }
    previousEnd = p + 3;
  }
}

TEST(ChainedAllocator, DeallocateChangesNothingAndMayRepeat) {
  ChainedAllocator allocator;
  void* p = allocator.Allocate(32, 8);
  const uint8_t* cursor = allocator.Cursor();
  allocator.Deallocate(p);
  allocator.Deallocate(p);
  allocator.Deallocate(nullptr);
  EXPECT_EQ(allocator.Cursor(), cursor);
  // An equal request gets another address, so memory given back is not handed out again.
  EXPECT_NE(allocator.Allocate(32, 8), p);
}

TEST(KinemoAllocator, ServesAndFreesUnderItsLabel) {
  for (MemLabel label : {kMemAnimation, kMemTempAlloc}) {
    KinemoAllocator allocator(label);
    EXPECT_EQ(allocator.GetLabel(), label);
    void* p = allocator.Allocate(48, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    allocator.Deallocate(p);
    allocator.Deallocate(nullptr);
  }
  // Pins the numeric label values at compile time, so renumbering the labels breaks the build
  // here.
  static_assert(kMemAnimation == 25 && kMemTempAlloc == 1);
}

}  // namespace
