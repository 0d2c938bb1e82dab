#pragma once
#include <cstddef>

namespace travik {
namespace utils {

// Every runtime allocation goes through this table so an embedder can route it elsewhere. The table is
// written only before the runtime starts.
struct MemoryCallbacks {
  void* (*malloc)(size_t size);
  void* (*alignedMalloc)(size_t size, size_t alignment);
  void (*free)(void* memory);
  void (*alignedFree)(void* memory);
  void* (*calloc)(size_t count, size_t size);
  void* (*realloc)(void* memory, size_t newSize);
  void* (*alignedRealloc)(void* memory, size_t newSize, size_t alignment);
};

class Memory {
 public:
  static void SetMemoryCallbacks(const MemoryCallbacks& callbacks);
  static MemoryCallbacks GetMemoryCallbacks();

  static void* Malloc(size_t size);
  static void* AlignedMalloc(size_t size, size_t alignment);
  static void Free(void* memory);
  static void AlignedFree(void* memory);
  static void* Calloc(size_t count, size_t size);
  static void* Realloc(void* memory, size_t newSize);
  static void* AlignedRealloc(void* memory, size_t newSize, size_t alignment);
};

}  // namespace utils
}  // namespace travik
