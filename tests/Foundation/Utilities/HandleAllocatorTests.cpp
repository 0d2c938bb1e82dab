#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Runtime/Foundation/Utilities/HandleAllocator.h"

namespace {

constexpr uint32_t Handle(uint32_t index, uint32_t generation) { return index | generation << 24; }

TEST(HandleAllocatorTest, FreshAllocatorHandsOutIndicesFromOneWithGenerationOne) {
  HandleAllocator handles(kMemUtility);
  EXPECT_EQ(handles.Allocate(), 0x1000001u);
  EXPECT_EQ(handles.Allocate(), 0x1000002u);
  EXPECT_EQ(handles.AllocateIndex(), 3u);
  EXPECT_TRUE(handles.IsValid(0x1000001u));
  EXPECT_TRUE(handles.IsValid(0x1000003u));
  EXPECT_FALSE(handles.IsValid(0));  // slot 0 is reserved
}

TEST(HandleAllocatorTest, FreedSlotIsReusedWithNextGenerationAndOldHandleGoesStale) {
  HandleAllocator handles(kMemUtility);
  const uint32_t first = handles.Allocate();
  const uint32_t second = handles.Allocate();
  handles.Free(first);
  EXPECT_FALSE(handles.IsValid(first));
  EXPECT_TRUE(handles.IsValid(second));
  const uint32_t reused = handles.Allocate();
  EXPECT_EQ(reused, 0x2000001u);
  EXPECT_FALSE(handles.IsValid(first));
  EXPECT_TRUE(handles.IsValid(reused));
}

TEST(HandleAllocatorTest, FreeListIsLastInFirstOut) {
  HandleAllocator handles(kMemUtility);
  uint32_t h[4];
  for (uint32_t& x : h) x = handles.Allocate();
  handles.Free(h[1]);
  handles.FreeIndex(h[3] & HandleAllocator::kIndexMask);
  handles.Free(h[0]);
  EXPECT_EQ(handles.Allocate(), Handle(1, 2));
  EXPECT_EQ(handles.Allocate(), Handle(4, 2));
  EXPECT_EQ(handles.Allocate(), Handle(2, 2));
  EXPECT_EQ(handles.Allocate(), Handle(5, 1));  // free list empty again: a new slot
}

TEST(HandleAllocatorTest, GenerationWrapsToZeroAfter256Allocations) {
  HandleAllocator handles(kMemUtility);
  uint32_t handle = 0;
  for (int i = 1; i <= 256; ++i) {
    handle = handles.Allocate();
    ASSERT_EQ(handle, Handle(1, static_cast<uint32_t>(i) & 0xFF)) << "allocation " << i;
    if (i < 256) handles.Free(handle);
  }
  // Index 1 with generation 0 is the non-zero handle 1, still valid and distinct from 0.
  EXPECT_EQ(handle, 1u);
  EXPECT_TRUE(handles.IsValid(1));
  handles.Free(handle);
  EXPECT_EQ(handles.Allocate(), Handle(1, 1));
}

TEST(HandleAllocatorTest, FreeAllReturnsEverySlotHighestIndexFirst) {
  HandleAllocator handles(kMemUtility);
  std::vector<uint32_t> h;
  for (int i = 0; i < 5; ++i) h.push_back(handles.Allocate());
  handles.Free(h[2]);  // already free: must not be pushed twice
  handles.FreeAll();
  for (uint32_t x : h) EXPECT_FALSE(handles.IsValid(x));
  // Pushed in ascending order, so the highest index comes back first; index 3 stays on the list
  // behind the others once, so five allocations give five distinct indices without a new slot.
  EXPECT_EQ(handles.Allocate(), Handle(5, 2));
  std::set<uint32_t> indices = {5};
  for (int i = 0; i < 4; ++i) indices.insert(handles.Allocate() & HandleAllocator::kIndexMask);
  EXPECT_EQ(indices, (std::set<uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(handles.Allocate(), Handle(6, 1));
}

// Clear used to leave a free head the allocation path read as a slot index.
TEST(HandleAllocatorTest, AllocationAfterClearStartsOverInRange) {
  HandleAllocator handles(kMemUtility);
  std::vector<uint32_t> before;
  for (int i = 0; i < 10; ++i) before.push_back(handles.Allocate());
  handles.Free(before[4]);
  handles.Clear();
  for (uint32_t x : before) EXPECT_FALSE(handles.IsValid(x));
  EXPECT_FALSE(handles.IsValid(0x00FFFFFFu));

  EXPECT_EQ(handles.Allocate(), 0x1000001u);
  EXPECT_EQ(handles.Allocate(), 0x1000002u);
  EXPECT_FALSE(handles.IsValid(0));
  handles.Free(0x1000001u);
  EXPECT_EQ(handles.Allocate(), 0x2000001u);

  handles.Clear();
  handles.Clear();  // clearing an empty allocator is harmless
  handles.FreeAll();
  EXPECT_EQ(handles.Allocate(), 0x1000001u);
}

TEST(HandleAllocatorTest, HandlesFarOutOfRangeAreInvalid) {
  HandleAllocator handles(kMemUtility);
  handles.Allocate();
  for (uint32_t h : {0x00000002u, 0x01000002u, 0x00FFFFFFu, 0xFFFFFFFFu, 0xFF000001u})
    EXPECT_FALSE(handles.IsValid(h)) << std::hex << h;
}

TEST(HandleAllocatorDeathTest, DoubleFreeStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  HandleAllocator handles(kMemUtility);
  const uint32_t h = handles.Allocate();
  handles.Free(h);
  EXPECT_DEATH(handles.Free(h), "not allocated");
}

}  // namespace
