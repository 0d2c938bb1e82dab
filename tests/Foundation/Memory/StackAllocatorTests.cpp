/*
 * Drives a StackAllocator through allocation, in-place and moving reallocation, frees from its own
 * and other threads, overflow and block resizing, and checks both returned addresses and counters.
 * The fixture gives each test a small private stack, so exact offsets and byte counts can be
 * asserted. Most tests unwind what they allocated and end on an empty stack, since space comes
 * back from the top down and the block can be replaced only when nothing lives in it. Growth is
 * seen in two steps: an overflow leaves a peak behind, and a later FrameMaintenance on the empty
 * stack acts on it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"

namespace {

constexpr size_t kBlock = 4096;

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }
// The mask works only when a is a power of two: AlignUp(116, 16) is 131 with its low four bits
// cleared, so 128. An aligned value stays as it is.
uintptr_t AlignUp(uintptr_t v, size_t a) { return (v + a - 1) & ~(uintptr_t(a) - 1); }
char* Bytes(void* p) { return static_cast<char*>(p); }

BaseAllocator* OverflowAllocator() { return GetMemoryManager().GetAllocator(kMemTempOverflow); }

// A stack of its own over a small block, overflowing to TempOverflow as other threads' stacks do.
class StackAllocatorTest : public ::testing::Test {
 protected:
  // The counters are checked besides IsEmpty because they are kept apart from the top: a free
  // below the top changes the byte count while the stack stays non-empty.
  void ExpectEmpty() {
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(stack.GetBookKeepingMemorySize(), 0u);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 0);
  }
  // The block start, found through the first allocation of an empty stack (a 16-byte header).
  uintptr_t BlockStart() {
    // Must be called while nothing is live, or the address found is that of a later header. The
    // result is used as a number and stays valid until the block is resized.
    void* p = stack.Allocate(1, 16);
    stack.Deallocate(p);
    return Address(p) - StackAllocator::kHeaderSize;
  }

  // gtest builds a new fixture for each test, so peaks and counts start at zero and no test
  // depends on another.
  StackAllocator stack{kBlock, kMemTempOverflow, "TEST_STACK"};
};

TEST_F(StackAllocatorTest, FreeingInAllocationOrderPopsBothWithTheSecond) {
  char* a = Bytes(stack.Allocate(100, 16));
  char* b = Bytes(stack.Allocate(200, 16));
  ASSERT_TRUE(stack.IsInBlock(a) && stack.IsInBlock(b));
  // With a at offset 16, it ends at 116; b's header starts at 128 and its bytes at 144.
  EXPECT_EQ(Address(b), AlignUp(Address(a) + 100, 16) + 16);
  EXPECT_EQ(stack.GetAllocatedMemorySize(), 300u);
  EXPECT_EQ(stack.GetBookKeepingMemorySize(), 32u);
  EXPECT_EQ(stack.GetPtrSize(a), 100u);

  stack.Deallocate(a);  // below the top: only marked
  EXPECT_FALSE(stack.IsEmpty());
  // A marked block leaves the statistics at once, although its space cannot be reused until b is
  // popped.
  EXPECT_EQ(stack.GetAllocatedMemorySize(), 200u);
  EXPECT_EQ(stack.GetNumberOfAllocations(), 1);

  stack.Deallocate(b);
  ExpectEmpty();
  EXPECT_EQ(stack.Allocate(50, 16), a) << "the next allocation starts again at the block start";
  // The peak is the earlier 100 + 200; neither the frees nor the new 50 bytes change it.
  EXPECT_EQ(stack.GetPeakAllocatedMemorySize(), 300u);
}

TEST_F(StackAllocatorTest, HeaderSpaceFollowsTheAlignment) {
  const uintptr_t block = BlockStart();
  struct Case {
    int alignment;
    size_t headerSpace;
  };
  for (const Case& c : {Case{1, 16}, Case{8, 16}, Case{16, 16}, Case{32, 32}, Case{64, 64}, Case{256, 256}}) {
    SCOPED_TRACE(c.alignment);
    void* p = stack.Allocate(10, c.alignment);
    // The header space is the larger of 16 and the alignment, which keeps the user pointer
    // aligned. For alignment 64 and a block at 0x1010, the start is raised to 0x1040 and the
    // pointer is 0x1080.
    EXPECT_EQ(Address(p), AlignUp(block, c.alignment) + c.headerSpace);
    stack.Deallocate(p);
  }
  // Above an allocation that ends off any boundary, the start is raised to the alignment first.
  char* a = Bytes(stack.Allocate(1, 16));
  char* b = Bytes(stack.Allocate(8, 64));
  EXPECT_EQ(Address(b), AlignUp(Address(a) + 1, 64) + 64);
  EXPECT_EQ(Address(b) % 64, 0u);
  stack.Deallocate(b);
  stack.Deallocate(a);
  ExpectEmpty();
}

TEST_F(StackAllocatorTest, ContainsItsLiveBlocksAndItsOverflowBlocks) {
  char* a = Bytes(stack.Allocate(64, 16));
  char* b = Bytes(stack.Allocate(64, 16));
  // Twice the block size cannot fit, so this one comes from the overflow allocator and Contains
  // has to answer for both places.
  void* big = stack.Allocate(2 * kBlock, 16);
  EXPECT_TRUE(stack.Contains(a));
  EXPECT_TRUE(stack.Contains(b));
  EXPECT_TRUE(stack.Contains(big));
  int onTheStack = 0;
  EXPECT_FALSE(stack.Contains(&onTheStack));
  stack.Deallocate(big);
  stack.Deallocate(b);
  stack.Deallocate(a);
  EXPECT_FALSE(stack.Contains(a)) << "an empty stack owns nothing in its block";
}

// A request that does not fit is served by the overflow label; the block grows to fit it at the next
// frame maintenance once the stack is empty: doubling up to 1 MiB, then steps of 1 MiB.
TEST_F(StackAllocatorTest, OverflowThenGrowthAtFrameMaintenance) {
  // Each grownSize is the first step that holds the old block plus the overflow. For 65536 and
  // 100000 the sum is 165536, so 131072 is too small and 262144 is expected. The last case sums to
  // 2097153, one byte past 2 MiB, and therefore takes 3 MiB.
  struct Case {
    size_t blockSize;
    size_t overflowSize;
    size_t grownSize;
  };
  for (const Case& c : {Case{4096, 10000, 16384}, Case{65536, 100000, 262144}, Case{524288, 600000, 2097152},
                        Case{1048576, 1048577, 3145728}}) {
    SCOPED_TRACE(c.overflowSize);
    StackAllocator s(c.blockSize, kMemTempOverflow, "TEST_STACK");
    void* p = s.Allocate(c.overflowSize, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(s.IsInBlock(p));
    EXPECT_TRUE(OverflowAllocator()->Contains(p));
    EXPECT_EQ(s.GetOverflowAllocatedSize(), c.overflowSize);
    EXPECT_EQ(s.GetAllocatedMemorySize(), 0u) << "overflow blocks are not the stack's own bytes";

    s.FrameMaintenance(false);
    EXPECT_EQ(s.GetReservedMemorySize(), c.blockSize) << "no growth while an overflow block is live";

    EXPECT_TRUE(s.TryDeallocate(p));
    EXPECT_EQ(s.GetOverflowAllocatedSize(), 0u);
    // The peak outlives the free, because it is what tells the next maintenance that growth is
    // due; that maintenance then resets it to zero.
    EXPECT_EQ(s.GetOverflowPeak(), c.overflowSize);
    s.FrameMaintenance(false);
    EXPECT_EQ(s.GetReservedMemorySize(), c.grownSize);
    EXPECT_EQ(s.GetBlockSize(), c.grownSize);
    EXPECT_EQ(s.GetOverflowPeak(), 0u);

    void* again = s.Allocate(c.overflowSize, 16);
    EXPECT_TRUE(s.IsInBlock(again)) << "the grown block holds the request";
    s.Deallocate(again);
    s.FrameMaintenance(false);
    EXPECT_EQ(s.GetReservedMemorySize(), c.grownSize) << "growth happens only after an overflow";
  }
}

TEST_F(StackAllocatorTest, NoGrowthWhileTheStackHoldsAllocations) {
  void* low = stack.Allocate(16, 16);
  void* big = stack.Allocate(10000, 16);
  stack.Deallocate(big);
  stack.FrameMaintenance(false);
  EXPECT_EQ(stack.GetReservedMemorySize(), kBlock);
  stack.Deallocate(low);
  // The growth put off above is not lost: the peak is still there once low is gone, and 4096 +
  // 10000 leads to 16384.
  stack.FrameMaintenance(false);
  EXPECT_EQ(stack.GetReservedMemorySize(), 16384u);
}

// The main thread's stack overflows to TempJobAlloc, which passes a request larger than its blocks on
// to TempOverflow; the stack must still recognise and free that block, and then grow.
TEST(StackAllocatorOverflowChain, MainThreadSizedStackOverflowsThroughTempJobAlloc) {
  BaseAllocator* tempJob = GetMemoryManager().GetAllocator(kMemTempJobAlloc);
  auto* linear = dynamic_cast<ThreadsafeLinearAllocator*>(tempJob);
  ASSERT_NE(linear, nullptr);
  // This allocator belongs to the whole process, so the test compares against the count it found
  // instead of assuming zero.
  const int overflowBefore = linear->GetOverflowAllocationCount();

  StackAllocator mainSized(1048576, kMemTempJobAlloc, "TEST_MAIN_STACK");
  void* p = mainSized.Allocate(2000000, 16);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(linear->GetOverflowAllocationCount(), overflowBefore + 1);
  EXPECT_TRUE(tempJob->Contains(p));
  EXPECT_TRUE(mainSized.Contains(p));
  EXPECT_EQ(mainSized.GetOverflowAllocatedSize(), 2000000u);
  // Writing the full length shows that the block passed down two allocators really has the
  // requested size.
  std::memset(p, 0x5A, 2000000);

  EXPECT_TRUE(mainSized.TryDeallocate(p));
  EXPECT_EQ(linear->GetOverflowAllocationCount(), overflowBefore);
  EXPECT_EQ(mainSized.GetOverflowAllocatedSize(), 0u);
  mainSized.FrameMaintenance(false);
  // 1048576 + 2000000 is 3048576, which 2 MiB does not hold, so the block becomes 3 MiB.
  EXPECT_EQ(mainSized.GetReservedMemorySize(), 3145728u);
}

TEST_F(StackAllocatorTest, TopGrowsInPlaceAndALowerAllocationMoves) {
  char* a = Bytes(stack.Allocate(64, 16));
  std::memset(a, 'a', 64);
  char* b = Bytes(stack.Allocate(64, 16));
  std::memset(b, 'b', 64);

  EXPECT_EQ(stack.Reallocate(b, 1000, 16), b);
  EXPECT_EQ(stack.GetPtrSize(b), 1000u);
  EXPECT_EQ(stack.GetAllocatedMemorySize(), 1064u);

  // a cannot extend because b lies directly above it, so its 64 bytes are copied to a new
  // allocation and the old place is marked free.
  char* moved = Bytes(stack.Reallocate(a, 500, 16));
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, a);
  EXPECT_GT(moved, b) << "the moved block lands above the top";
  for (int i = 0; i < 64; ++i) ASSERT_EQ(moved[i], 'a');
  // 1000 for b plus 500 for the moved block; the old place of a counts neither as bytes nor as an
  // allocation.
  EXPECT_EQ(stack.GetAllocatedMemorySize(), 1500u);
  EXPECT_EQ(stack.GetNumberOfAllocations(), 2);

  stack.Deallocate(moved);
  stack.Deallocate(b);  // pops the freed old place of a with it
  ExpectEmpty();
}

TEST_F(StackAllocatorTest, ReallocateShrinksALowerAllocationInPlace) {
  char* a = Bytes(stack.Allocate(256, 16));
  char* b = Bytes(stack.Allocate(16, 16));
  // Shrinking needs no room above, so it works below the top too, and the count falls to 100 + 16.
  EXPECT_EQ(stack.Reallocate(a, 100, 16), a);
  EXPECT_EQ(stack.GetAllocatedMemorySize(), 116u);
  stack.Deallocate(b);
  stack.Deallocate(a);
  ExpectEmpty();
}

TEST_F(StackAllocatorTest, TopThatCannotGrowInPlaceMovesToOverflowWithItsBytes) {
  char* top = Bytes(stack.Allocate(100, 16));
  std::memset(top, 't', 100);
  char* grown = Bytes(stack.Reallocate(top, 3 * kBlock, 16));
  ASSERT_NE(grown, nullptr);
  EXPECT_FALSE(stack.IsInBlock(grown));
  // Only the first 100 bytes were written; the rest of the grown block has no defined content.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(grown[i], 't');
  ExpectEmpty();
  EXPECT_EQ(stack.GetOverflowAllocatedSize(), 3 * kBlock);

  // 20480 bytes still exceed the block, so the result stays in overflow. The counter must replace
  // 12288 with 20480, not add them up to 32768.
  char* back = Bytes(stack.Reallocate(grown, 5 * kBlock, 16));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(stack.GetOverflowAllocatedSize(), 5 * kBlock) << "overflow bytes follow the resize";
  EXPECT_EQ(back[99], 't');
  EXPECT_TRUE(stack.TryDeallocate(back));
  EXPECT_EQ(stack.GetOverflowAllocatedSize(), 0u);
}

// A block of another stack must never be treated as an overflow block: handing it to the overflow
// allocator, which frees without an ownership test, would corrupt that heap.
TEST_F(StackAllocatorTest, RefusesBlocksItDoesNotOwn) {
  // Uses the same overflow label as the fixture's stack, so sharing a label must not be taken for
  // ownership.
  StackAllocator other(kBlock, kMemTempOverflow, "OTHER_STACK");
  void* foreign = other.Allocate(64, 16);
  void* mine = stack.Allocate(32, 16);
  void* system = std::malloc(64);

  for (void* p : {foreign, system}) {
    EXPECT_FALSE(stack.TryDeallocate(p));
    EXPECT_FALSE(stack.Contains(p));
    // A null result here means refusal: the block is neither moved nor freed, and its real owner
    // still has to release it below.
    EXPECT_EQ(stack.Reallocate(p, 128, 16), nullptr);
    EXPECT_EQ(stack.GetPtrSize(p), 0u);
  }
  EXPECT_EQ(other.GetAllocatedMemorySize(), 64u) << "the owner's block is untouched";
  EXPECT_EQ(stack.GetAllocatedMemorySize(), 32u);
  EXPECT_EQ(stack.GetOverflowAllocatedSize(), 0u);

  std::free(system);
  other.Deallocate(foreign);
  stack.Deallocate(mine);
}

TEST_F(StackAllocatorTest, RemotelyFreedBlocksArePoppedAtTheOwnersNextOperation) {
  char* a = Bytes(stack.Allocate(100, 16));
  char* b = Bytes(stack.Allocate(200, 16));
  std::thread remote([&] {
    stack.DeallocateFromOtherThread(b);
    stack.DeallocateFromOtherThread(b);  // a second free of the same block is not counted again
  });
  // Joining first ensures that the remote frees have happened before the owner looks for them;
  // otherwise the counts below would depend on timing.
  remote.join();
  stack.FrameMaintenance(false);
  // 300 - 200. Had the repeated free been counted, the bytes and the number of allocations would
  // both be too low.
  EXPECT_EQ(stack.GetAllocatedMemorySize(), 100u);
  EXPECT_EQ(stack.GetNumberOfAllocations(), 1);
  EXPECT_EQ(stack.Allocate(8, 16), b) << "the freed top was popped";
  stack.Deallocate(b);

  // With b gone, a is the top, so this remote free can empty the stack.
  std::thread remoteLower([&] { stack.DeallocateFromOtherThread(a); });
  remoteLower.join();
  stack.FrameMaintenance(false);
  ExpectEmpty();
  EXPECT_EQ(stack.Allocate(8, 16), a);
  stack.Deallocate(a);
  ExpectEmpty();
}

TEST_F(StackAllocatorTest, RemoteFreeBelowALiveTopWaitsForTheTop) {
  char* a = Bytes(stack.Allocate(100, 16));
  char* b = Bytes(stack.Allocate(200, 16));
  std::thread remote([&] { stack.DeallocateFromOtherThread(a); });
  remote.join();
  stack.FrameMaintenance(false);
  // The remote free of a is already in the statistics, but its space stays held under b until b is
  // popped.
  EXPECT_EQ(stack.GetAllocatedMemorySize(), 200u);
  EXPECT_FALSE(stack.IsEmpty());
  stack.Deallocate(b);
  ExpectEmpty();
  EXPECT_EQ(stack.Allocate(8, 16), a);
  stack.Deallocate(a);
}

TEST_F(StackAllocatorTest, ResizeBlockOnlyOnAnEmptyStack) {
  void* p = stack.Allocate(16, 16);
  // Replacing the block would leave p pointing into released memory, so the call is refused and
  // the size stays unchanged.
  EXPECT_FALSE(stack.ResizeBlock(65536));
  EXPECT_EQ(stack.GetReservedMemorySize(), kBlock);
  stack.Deallocate(p);

  EXPECT_TRUE(stack.ResizeBlock(65536));
  EXPECT_EQ(stack.GetReservedMemorySize(), 65536u);
  // Fits in 65536 but not in the former 4096, so it proves that the new block is in use.
  void* big = stack.Allocate(60000, 16);
  EXPECT_TRUE(stack.IsInBlock(big));
  stack.Deallocate(big);

  // Zero is a valid size: the stack gives up its block and still serves requests, through the
  // overflow allocator.
  EXPECT_TRUE(stack.ResizeBlock(0));
  EXPECT_EQ(stack.GetReservedMemorySize(), 0u);
  void* overflowed = stack.Allocate(16, 16);
  EXPECT_TRUE(OverflowAllocator()->Contains(overflowed)) << "without a block everything overflows";
  EXPECT_TRUE(stack.TryDeallocate(overflowed));
}

}  // namespace
