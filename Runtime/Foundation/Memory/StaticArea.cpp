#include "Runtime/Foundation/Memory/StaticArea.h"

#include <cstdint>

namespace {
// Holds the manager (its custom slot table is 4 KiB) and the eight start-up allocators with room to spare;
// each default allocator keeps about 27 KiB of per-shard state and range-to-shard entries.
constexpr size_t kStaticAreaSize = 163840;

// Zero-initialised storage: usable from the first allocation of the process, before any constructor.
alignas(64) constinit unsigned char gStaticArea[kStaticAreaSize] = {};
constinit size_t gStaticAreaTop = 0;
}  // namespace

void* StaticArea::Place(size_t size, size_t alignment) {
  // Only the main thread places objects: at the first allocation of the process and at start-up.
  size_t start = (gStaticAreaTop + alignment - 1) & ~(alignment - 1);
  if (start + size > kStaticAreaSize) __builtin_trap();
  gStaticAreaTop = start + size;
  return gStaticArea + start;
}

size_t StaticArea::BytesUsed() { return gStaticAreaTop; }
