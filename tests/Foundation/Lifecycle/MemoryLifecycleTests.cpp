// The memory manager over a whole process: blocks taken by static constructors before start-up, the
// start-up allocators, the shutdown clean-up and the fallback heap after it. The steps depend on each
// other, so they run as one test in this executable of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LogCapture.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/TLSAllocator.h"
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"

namespace {

// gEarly is constructed before main runs, so these three blocks are taken before
// InitializeMainThreadMemory is called. The flag stores what IsRouting answered at that moment,
// because the test body can only ask later.
struct EarlyBlocks {
  bool routingAtLoad;
  void* newDelete;
  void* defaults;
  void* temp;
  EarlyBlocks() {
    routingAtLoad = GetMemoryManager().IsRouting();
    newDelete = AllocateWithLabel(100, 16, kMemNewDelete, 0, "", __LINE__);
    defaults = AllocateWithLabel(5000, 16, kMemDefault, 0, "", __LINE__);
    temp = AllocateWithLabel(64, 16, kMemTempAlloc, 0, "", __LINE__);
  }
} gEarly;

TEST(MemoryLifecycle, FromProgramLoadToShutdown) {
  MemoryManager& mm = GetMemoryManager();
  BaseAllocator* fallback = mm.GetFallbackAllocator();

  SCOPED_TRACE("before start-up every label is served by the fallback heap");
  EXPECT_FALSE(gEarly.routingAtLoad);
  EXPECT_EQ(mm.GetAllocatorCount(), 0);
  EXPECT_STREQ(fallback->GetName(), "ALLOC_FALLBACK");
  for (void* p : {gEarly.newDelete, gEarly.defaults, gEarly.temp}) {
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(fallback->Contains(p));
    EXPECT_EQ(mm.GetAllocatorContainingPtr(p), fallback);
  }

  InitializeMainThreadMemory();
  ASSERT_TRUE(mm.IsRouting());
  ASSERT_EQ(mm.GetAllocatorCount(), 7);

  SCOPED_TRACE("blocks from before start-up are freed under their labels by the fallback heap");
  // The check compares a difference, so other blocks living in the fallback heap do not disturb
  // it.
  const int fallbackLive = fallback->GetNumberOfAllocations();
  // Routing is on by now and kMemDefault leads to another allocator, as the next step shows, so
  // the label alone cannot tell where an early block belongs.
  FreeWithLabel(gEarly.newDelete, kMemNewDelete);
  FreeWithLabel(gEarly.defaults, kMemDefault);
  FreeWithLabel(gEarly.temp, kMemTempAlloc);
  EXPECT_EQ(fallback->GetNumberOfAllocations(), fallbackLive - 3);

  SCOPED_TRACE("new blocks go to the start-up allocators");
  // This block is kept past CleanupThreadMemory on purpose; the last step of the test frees it
  // once its allocator is gone.
  void* routed = AllocateWithLabel(64, 16, kMemDefault, 0, "", __LINE__);
  EXPECT_STREQ(mm.GetAllocatorContainingPtr(routed)->GetName(), "ALLOC_DEFAULT");
  EXPECT_FALSE(fallback->Contains(routed));

  SCOPED_TRACE("a frame's upkeep reaches the allocators that have any: the job slot turns, the stack grows");
  {
    // The cast below is unchecked, so the name comparison is what makes it valid. A renamed
    // allocator leaves job null and stops the test at the assertion.
    ThreadsafeLinearAllocator* job = nullptr;
    for (int i = 0; i < mm.GetAllocatorCount(); ++i)
      if (std::strcmp(mm.GetAllocatorAt(i)->GetName(), "ALLOC_TEMP_JOB") == 0)
        job = static_cast<ThreadsafeLinearAllocator*>(mm.GetAllocatorAt(i));
    ASSERT_NE(job, nullptr);
    StackAllocator* stack = mm.GetTempAllocator()->GetCurrentAllocator();
    ASSERT_NE(stack, nullptr);
    const size_t blockSize = stack->GetBlockSize();
    // A request 4096 bytes larger than the whole block cannot fit inside it, so it has to be
    // served from elsewhere. This overflow is what the maintenance call below is expected to
    // answer with a larger block.
    void* big = AllocateWithLabel(blockSize + 4096, 16, kMemTempAlloc, 0, "", __LINE__);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(stack->IsInBlock(big));
    FreeWithLabel(big, kMemTempAlloc);
    const int slot = job->GetFrameSlot();
    mm.FrameMaintenance(false);
    // The slot wraps around: from kFrameSlots - 1 the next one is 0.
    EXPECT_EQ(job->GetFrameSlot(), (slot + 1) % ThreadsafeLinearAllocator::kFrameSlots);
    EXPECT_GT(stack->GetBlockSize(), blockSize);
  }

  SCOPED_TRACE("shutdown reports temporary job blocks still alive");
  // The block stays alive across both maintenance calls below, so only their argument differs:
  // false must stay silent about it and true must report it.
  void* leaked = AllocateWithLabel(64, 16, kMemTempJobAlloc, 0, "", __LINE__);
  {
    // The inner scope removes the console hook before the block is freed and the memory system is
    // taken down.
    LogCapture capture;
    mm.FrameMaintenance(false);
    EXPECT_FALSE(capture.Contains("remaining Allocations"));
    mm.FrameMaintenance(true);
    EXPECT_TRUE(capture.Contains("There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact "
                                 "performance"));
  }
  FreeWithLabel(leaked, kMemTempJobAlloc);

  // The allocator pointers found earlier, other than fallback, must not be used from here on,
  // since the manager no longer lists any allocator.
  CleanupThreadMemory();
  SCOPED_TRACE("after the main thread's clean-up requests go to the fallback heap again");
  EXPECT_FALSE(mm.IsRouting());
  EXPECT_EQ(mm.GetAllocatorCount(), 0);
  EXPECT_EQ(mm.GetTempAllocator(), nullptr);
  for (MemLabel label : {kMemDefault, kMemTempAlloc, kMemNewDelete, kMemBaseObject}) {
    const int before = fallback->GetNumberOfAllocations();
    void* late = AllocateWithLabel(32, 16, label, 0, "", __LINE__);
    EXPECT_TRUE(fallback->Contains(late)) << label;
    EXPECT_EQ(fallback->GetNumberOfAllocations(), before + 1) << label;
    FreeWithLabel(late, label);
    EXPECT_EQ(fallback->GetNumberOfAllocations(), before) << label;
  }
  // A block of a destroyed allocator is left alone: no allocator owns it and nothing touches it.
  const int live = fallback->GetNumberOfAllocations();
  // Both the count and the bytes are compared, so a free wrongly booked on the fallback heap would
  // show in either.
  const size_t used = fallback->GetAllocatedMemorySize();
  FreeWithLabel(routed, kMemDefault);
  EXPECT_EQ(fallback->GetNumberOfAllocations(), live);
  EXPECT_EQ(fallback->GetAllocatedMemorySize(), used);
}

}  // namespace

// This main does not start the memory system itself, because the first step of the test needs the
// state from before start-up.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
