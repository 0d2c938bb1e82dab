// Every allocator's integrity check must see what a caller writing out of its block does to the
// allocator's own records: each case plants an overwrite where such a write lands, and the check has
// to fail on it and pass again once the bytes are put back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/OrvexDefaultAllocator.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/TLSAllocator.h"
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Foundation/Memory/TlsfAllocator.h"

namespace {

char* Bytes(void* p) { return static_cast<char*>(p); }

// An allocator holding live blocks, and the 8 bytes a stray write reaches of its records.
struct Subject {
  BaseAllocator* allocator = nullptr;
  char* target = nullptr;
  std::function<void()> release;
  ~Subject() {
    if (release) release();
  }
};

struct IntegrityCase {
  const char* name;
  std::function<void(Subject&)> make;
};

void MakeDynamicHeapPoolBlock(Subject& s) {
  auto heap = std::make_shared<DynamicHeapAllocator<LowLevelAllocator>>(65536, true, "TEST_HEAP");
  void* a = heap->Allocate(64, 16);
  void* b = heap->Allocate(64, 16);
  // Writing past the usable end of a reaches the size word of the block behind it.
  s.allocator = heap.get();
  s.target = Bytes(a) + tlsf_block_size(a);
  s.release = [heap, a, b] {
    heap->Deallocate(b);
    heap->Deallocate(a);
  };
}

void MakeDynamicHeapLargeBlock(Subject& s) {
  auto heap = std::make_shared<DynamicHeapAllocator<LowLevelAllocator>>(65536, true, "TEST_HEAP");
  void* large = heap->Allocate(200000, 16);
  // Writing in front of a block reaches its header.
  s.allocator = heap.get();
  s.target = Bytes(large) - 8;
  s.release = [heap, large] { heap->Deallocate(large); };
}

void MakeDefaultAllocatorBlock(Subject& s) {
  auto heap = std::make_shared<OrvexDefaultAllocator<LowLevelAllocator>>("TEST_DEFAULT");
  void* a = heap->Allocate(100, 16);
  void* b = heap->Allocate(300, 16);
  s.allocator = heap.get();
  s.target = Bytes(b) - 8;
  s.release = [heap, a, b] {
    heap->Deallocate(b);
    heap->Deallocate(a);
  };
}

void MakeStackBlock(Subject& s) {
  auto stack = std::make_shared<StackAllocator>(4096, kMemTempOverflow, "TEST_STACK");
  void* a = stack->Allocate(40, 16);
  void* b = stack->Allocate(40, 16);
  void* c = stack->Allocate(40, 16);
  // Past the end of b lies the header of c, starting with the link to b.
  s.allocator = stack.get();
  s.target = Bytes(c) - StackAllocator::kHeaderSize;
  s.release = [stack, a, b, c] {
    stack->Deallocate(c);
    stack->Deallocate(b);
    stack->Deallocate(a);
  };
}

void MakeLinearBlock(Subject& s) {
  auto linear = std::make_shared<ThreadsafeLinearAllocator>(4096, 2, "TEST_LINEAR");
  void* a = linear->Allocate(40, 16);
  void* b = linear->Allocate(40, 16);
  void* c = linear->Allocate(24, 16);
  // The tag word right in front of b.
  s.allocator = linear.get();
  s.target = Bytes(b) - 8;
  s.release = [linear, a, b, c] {
    linear->Deallocate(c);
    linear->Deallocate(b);
    linear->Deallocate(a);
  };
}

void MakeThreadTempBlock(Subject& s) {
  void* a = AllocateWithLabel(40, 16, kMemTempAlloc, 0, "", __LINE__);
  void* b = AllocateWithLabel(40, 16, kMemTempAlloc, 0, "", __LINE__);
  // The calling thread's stack, as the memory manager's temporary allocator checks it: b's size word.
  s.allocator = GetMemoryManager().GetTempAllocator();
  s.target = Bytes(b) - 8;
  s.release = [a, b] {
    FreeWithLabel(b, kMemTempAlloc);
    FreeWithLabel(a, kMemTempAlloc);
  };
}

class AllocatorIntegrity : public ::testing::TestWithParam<IntegrityCase> {};

TEST_P(AllocatorIntegrity, PlantedOverwriteIsCaughtAndRepairedBytesPass) {
  Subject subject;
  GetParam().make(subject);
  ASSERT_TRUE(subject.allocator->CheckIntegrity());

  uint64_t saved;
  std::memcpy(&saved, subject.target, 8);
  // Zeros, a fill pattern, and a word only a little off: the last is what an off-by-16 size or link
  // write leaves behind.
  for (uint64_t planted : {uint64_t{0}, uint64_t{0x4141414141414141}, saved + 16}) {
    std::memcpy(subject.target, &planted, 8);
    EXPECT_FALSE(subject.allocator->CheckIntegrity()) << std::hex << planted;
    std::memcpy(subject.target, &saved, 8);
    EXPECT_TRUE(subject.allocator->CheckIntegrity());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Allocators, AllocatorIntegrity,
    ::testing::Values(IntegrityCase{"DynamicHeapPoolBlock", MakeDynamicHeapPoolBlock},
                      IntegrityCase{"DynamicHeapLargeBlock", MakeDynamicHeapLargeBlock},
                      IntegrityCase{"DefaultAllocatorHeader", MakeDefaultAllocatorBlock},
                      IntegrityCase{"StackHeader", MakeStackBlock},
                      IntegrityCase{"LinearAllocatorTag", MakeLinearBlock},
                      IntegrityCase{"ThreadTempAllocator", MakeThreadTempBlock}),
    [](const ::testing::TestParamInfo<IntegrityCase>& info) { return std::string(info.param.name); });

// Statistics that disagree with the blocks are damage too: a live count taken down by a stray write
// into the allocator's own fields would otherwise pass every structural test.
TEST(AllocatorIntegrity, DynamicHeapPoolWithAFreedBlockInTheMiddleStillPasses) {
  DynamicHeapAllocator<LowLevelAllocator> heap(65536, true, "TEST_HEAP");
  void* blocks[8];
  for (void*& p : blocks) p = heap.Allocate(48, 16);
  heap.Deallocate(blocks[3]);
  heap.Deallocate(blocks[5]);
  EXPECT_TRUE(heap.CheckIntegrity());
  for (int i : {0, 1, 2, 4, 6, 7}) heap.Deallocate(blocks[i]);
  EXPECT_TRUE(heap.CheckIntegrity());
}

}  // namespace
