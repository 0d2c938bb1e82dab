#pragma once
// The engine's kit allocator with a count of the calls and bytes it was asked for, so that a physics
// benchmark can tell what its measured loop allocated.
#include <atomic>
#include <cstdint>

#include "Runtime/Physics/PhysicsKitServices.h"

class CountingKitAllocator final : public kit3d::AllocatorCallback {
 public:
  void* allocate(size_t size, const char* typeName, const char* fileName, int line) override {
    allocations.fetch_add(1, std::memory_order_relaxed);
    bytes.fetch_add(size, std::memory_order_relaxed);
    return GetPhysicsKitServices().allocator.allocate(size, typeName, fileName, line);
  }
  void deallocate(void* memory) override { GetPhysicsKitServices().allocator.deallocate(memory); }
  std::atomic<uint64_t> allocations{0};
  std::atomic<uint64_t> bytes{0};
};
