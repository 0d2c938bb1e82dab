// A batch free releases exactly the allocator's own blocks and hands every other block back, in order,
// so that the caller can free those through their owners.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/OrvexDefaultAllocator.h"

namespace {

struct BatchCase {
  const char* name;
  std::function<std::unique_ptr<BaseAllocator>()> make;
};

class AllocatorBatchFree : public ::testing::TestWithParam<BatchCase> {};

TEST_P(AllocatorBatchFree, FreesItsOwnBlocksAndReturnsTheOthersInOrder) {
  std::unique_ptr<BaseAllocator> allocator = GetParam().make();
  // Blocks of another heap of the same kind, mixed in: the case of a batch freed under the wrong label.
  std::unique_ptr<BaseAllocator> other = GetParam().make();
  std::vector<void*> batch, foreign;
  for (int i = 0; i < 150; ++i) {
    if (i % 7 == 3) {
      foreign.push_back(other->Allocate(48, 16));
      batch.push_back(foreign.back());
    } else {
      // Sizes across the dynamic heap's pools and its large blocks.
      batch.push_back(allocator->Allocate(i % 50 == 0 ? 300000 : 16 + 8 * i, 16));
    }
    if (i == 70) batch.push_back(nullptr);
  }
  const size_t returned = allocator->TryDeallocateBatch(batch.data(), batch.size());
  ASSERT_EQ(returned, foreign.size());
  for (size_t i = 0; i < returned; ++i) EXPECT_EQ(batch[i], foreign[i]) << i;
  EXPECT_EQ(allocator->GetNumberOfAllocations(), 0);
  EXPECT_EQ(allocator->GetAllocatedMemorySize(), 0u);
  EXPECT_TRUE(allocator->CheckIntegrity());
  for (void* p : foreign) {
    EXPECT_TRUE(other->Contains(p));
    other->Deallocate(p);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Allocators, AllocatorBatchFree,
    ::testing::Values(
        BatchCase{"DefaultAllocator",
                  [] { return std::make_unique<OrvexDefaultAllocator<LowLevelAllocator>>("TEST_DEFAULT"); }},
        BatchCase{"DynamicHeap",
                  [] { return std::make_unique<DynamicHeapAllocator<LowLevelAllocator>>(65536, true, "TEST_HEAP"); }},
        // Without a batch of its own: the allocator-wide default, one TryDeallocate per block.
        BatchCase{"NewDeleteAllocator", [] { return std::make_unique<IphoneNewLabelAllocator>("TEST_NEW_DELETE"); }}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

}  // namespace
