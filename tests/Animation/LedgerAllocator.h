#pragma once
// An allocator for tests of create and destroy operations: it hands out heap blocks and keeps those not
// given back yet, and fails the test when a block comes back twice or was never handed out.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>

#include "Runtime/Animation/Kinemo/KinemoAllocator.h"

namespace kinemo_test {

class LedgerAllocator final : public kinemo::memory::Allocator {
 public:
  void* Allocate(size_t size, size_t alignment) override {
    void* block = m_Heap.Allocate(size, alignment);
    if (block != nullptr) m_Live.insert(block);
    return block;
  }
  void Deallocate(void* pointer) override {
    if (pointer == nullptr) return;
    EXPECT_EQ(m_Live.erase(pointer), 1u) << "given back twice or never handed out";
    m_Heap.Deallocate(pointer);
  }
  size_t Live() const { return m_Live.size(); }

 private:
  kinemo::memory::KinemoAllocator m_Heap{kMemAnimation};
  std::set<void*> m_Live;
};

}  // namespace kinemo_test
