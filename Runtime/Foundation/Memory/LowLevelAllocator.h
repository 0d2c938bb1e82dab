#pragma once
// The system heap as the heap allocators see it: a class of static operations, used as the template
// argument of OrvexDefaultAllocator and DynamicHeapAllocator so that tests can put a controlled heap
// underneath them.
#include <cstddef>
#include <cstdlib>

struct LowLevelAllocator {
  // Inline: the default heaps' inline entry points call them on every block.
  static void* Malloc(size_t size) { return std::malloc(size); }
  static void* Realloc(void* p, size_t newSize, size_t oldSize);
  static void Free(void* p, size_t /*size*/) {
    if (p) std::free(p);
  }
  // Zero-filled count * size bytes; logs "Overflow in memory allocator." and returns null when the
  // product does not fit in 64 bits.
  static void* CallocChecked(size_t count, size_t size);
};
