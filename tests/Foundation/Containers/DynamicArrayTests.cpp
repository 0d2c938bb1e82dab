/*
 * Checks where the containers get their memory and that they give it back. Several tests read the
 * allocation count of one labelled heap, let the containers live in an inner scope, and read the
 * count again once their destructors have run. The rest compare contents, capacity and addresses
 * after growth, assignment, erasing and copying.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "Runtime/Foundation/Containers/AlignedByteBuffer.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

// The heap is shared, so its count is only meaningful as a difference between two readings.
BaseAllocator* GameObjectHeap() { return GetMemoryManager().GetAllocator(kMemBaseObject); }

TEST(DynamicArray, EmptyArrayFreesNothing) {
  const int before = GameObjectHeap()->GetNumberOfAllocations();
  { dynamic_array<int> empty(kMemBaseObject); }
  EXPECT_EQ(GameObjectHeap()->GetNumberOfAllocations(), before);
}

TEST(DynamicArray, GrowsByDoublingUnderItsLabel) {
  const int before = GameObjectHeap()->GetNumberOfAllocations();
  {
    dynamic_array<int> a(kMemBaseObject);
    std::vector<size_t> capacities;
    for (int i = 0; i < 9; ++i) {
      a.emplace_back() = i;
      capacities.push_back(a.capacity());
    }
    // Growth happens only when the array is full: at i = 0, 1, 2, 4 and 8 the capacity goes to 1,
    // 2, 4, 8 and 16, and in between it stays.
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    EXPECT_TRUE(GameObjectHeap()->Contains(a.data()));
    // Five growth steps leave a single block, so each step must have released the one before it.
    EXPECT_EQ(GameObjectHeap()->GetNumberOfAllocations(), before + 1);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(a[i], i);
  }
  EXPECT_EQ(GameObjectHeap()->GetNumberOfAllocations(), before);
}

TEST(DynamicArray, BorrowedStorageMovesToOwnedStorageOnFirstGrowth) {
  int borrowed[4] = {1, 2, 3, 4};
  const int before = GameObjectHeap()->GetNumberOfAllocations();
  {
    dynamic_array<int> a(kMemBaseObject);
    // The array starts with four elements and a capacity of 4 in the caller's buffer, so it counts
    // as full from the beginning.
    a.assign_external(borrowed, 4);
    EXPECT_FALSE(a.owns_data());
    a.reserve(4);  // not above the capacity: nothing changes, the storage stays borrowed
    EXPECT_EQ(a.data(), borrowed);
    EXPECT_FALSE(a.owns_data());
    // The fifth element does not fit, so the capacity doubles from 4 to 8 and the values move to a
    // block the array owns.
    a.emplace_back() = 5;
    EXPECT_TRUE(a.owns_data());
    EXPECT_EQ(a.capacity(), 8u);
    EXPECT_NE(a.data(), borrowed);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], i + 1);
    // This write comes after the move, so it must not reach borrowed[0], which is checked at the
    // end.
    a[0] = 100;
  }
  EXPECT_EQ(GameObjectHeap()->GetNumberOfAllocations(), before);
  EXPECT_EQ(borrowed[0], 1);  // the borrowed buffer is never written or freed
}

TEST(DynamicArray, AssignCopiesTheRangeAndReservesWhenShort) {
  const int values[] = {9, 8, 7, 6, 5, 4};
  dynamic_array<int> a;
  a.assign(values, values + 6);
  ASSERT_EQ(a.size(), 6u);
  EXPECT_GE(a.capacity(), 6u);
  EXPECT_EQ(std::memcmp(a.data(), values, sizeof(values)), 0);
  // Assigning a shorter range lowers the size to 2 but keeps the room for six.
  a.assign(values, values + 2);
  EXPECT_EQ(a.size(), 2u);
  EXPECT_GE(a.capacity(), 6u);
}

TEST(DynamicArray, HoldsNonTrivialElements) {
  dynamic_array<EngineString> names;
  // Thirty characters are more than an EngineString stores inside itself, so each element owns a
  // heap buffer that growth and erasing must handle correctly.
  for (int i = 0; i < 20; ++i) names.emplace_back(std::string(30, char('a' + i)));
  EXPECT_EQ(names[19], std::string(30, 't'));
  names.erase(names.begin() + 2);
  EXPECT_EQ(names.size(), 19u);
  // Index 2 held the "c" string, and after erasing it the "d" string has moved down into its
  // place.
  EXPECT_EQ(names[2], std::string(30, 'd'));
  dynamic_array<EngineString> copy = names;
  EXPECT_EQ(copy[5], names[5]);
  names.push_back(names[0]);  // the element comes from the storage that growth may move
  EXPECT_EQ(names.back(), names[0]);
}

TEST(LabelledStlAllocator, ContainerNodesUseTheLabel) {
  const int before = GameObjectHeap()->GetNumberOfAllocations();
  {
    // The label is part of the allocator's type, so it still applies when the map rebinds the
    // allocator to its own node type.
    std::map<int, int, std::less<int>, LabelledStlAllocator<std::pair<const int, int>, kMemBaseObject>> m;
    for (int i = 0; i < 10; ++i) m[i] = i;
    // Ten keys must give exactly ten blocks, one per node.
    EXPECT_EQ(GameObjectHeap()->GetNumberOfAllocations(), before + 10);
  }
  EXPECT_EQ(GameObjectHeap()->GetNumberOfAllocations(), before);
}

TEST(AlignedByteBuffer, CopyTakesTheWholeCapacityAlignedAndTheUsedBytes) {
  AlignedByteBuffer source;
  source.data = static_cast<uint8_t*>(AllocateWithLabel(256, 64, kMemUtility, 0, "", __LINE__));
  source.capacity = 256;
  source.size = 10;
  source.reserved = 0x1234;
  for (int i = 0; i < 10; ++i) source.data[i] = uint8_t(i + 1);
  AlignedByteBuffer copy(source);
  ASSERT_NE(copy.data, nullptr);
  EXPECT_NE(copy.data, source.data);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(copy.data) % 64, 0u);
  // The owning allocator reports the block's real size, which shows that the copy has room for all
  // 256 bytes and not only for the 10 in use.
  EXPECT_EQ(GetMemoryManager().GetAllocatorContainingPtr(copy.data)->GetPtrSize(copy.data), 256u);
  // Only the first 10 bytes were ever written in the source, so only they can be compared.
  EXPECT_EQ(std::memcmp(copy.data, source.data, 10), 0);
  EXPECT_EQ(copy.capacity, 256u);
  EXPECT_EQ(copy.size, 10u);
  EXPECT_EQ(copy.reserved, 0x1234u);
}

TEST(AlignedByteBuffer, EmptyBuffersCopyAndDestroySafely) {
  AlignedByteBuffer empty;
  AlignedByteBuffer copy(empty);
  EXPECT_NE(copy.data, nullptr);  // a size of 0 still yields a block
  EXPECT_EQ(copy.size, 0u);
}

}  // namespace
