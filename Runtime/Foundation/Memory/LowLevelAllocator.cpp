/*
 * Resizes system heap blocks and allocates zeroed ones.
 */
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"

#include <cstdlib>

#include "Runtime/Foundation/Base/ReportSink.h"

// When memory runs out, returns null and p stays allocated.
void* LowLevelAllocator::Realloc(void* p, size_t newSize, size_t /*oldSize*/) { return std::realloc(p, newSize); }

void* LowLevelAllocator::CallocChecked(size_t count, size_t size) {
  size_t bytes;
  // Unchecked, 2^33 * 2^31 would wrap to 0 and yield an undersized block.
  if (__builtin_mul_overflow(count, size, &bytes)) {
    ReportThroughSink("Overflow in memory allocator.", __FILE__, __LINE__, kLogModeSizeOverflow);
    return nullptr;
  }
  return std::calloc(1, bytes);
}
