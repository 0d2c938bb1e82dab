/*
 * Forwards each allocation call through one process-wide table of function pointers, which starts
 * out with the C library's functions and two aligned helpers. Replacing the table redirects later
 * calls only, so a block allocated before the swap is released by the new table's functions.
 */
#include "utils/Memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace travik {
namespace utils {

namespace {

void* DefaultAlignedMalloc(size_t size, size_t alignment) {
  void* memory = nullptr;
  if (posix_memalign(&memory, alignment, size) != 0) return nullptr;
  return memory;
}

// realloc keeps the malloc alignment only; when that is not enough, move the block to aligned storage.
void* DefaultAlignedRealloc(void* memory, size_t newSize, size_t alignment) {
  void* moved = realloc(memory, newSize);
  if (moved == nullptr) return nullptr;
  // With alignment 64, an address ending in 0x40 is returned as it is, while one ending in 0x50
  // goes on to the copy.
  if (reinterpret_cast<uintptr_t>(moved) % alignment == 0) return moved;
  void* aligned = DefaultAlignedMalloc(newSize, alignment);
  if (aligned == nullptr) {
    free(moved);
    return nullptr;
  }
  // The block already has its new size here, so reading newSize bytes stays inside it even when it
  // grew.
  memcpy(aligned, moved, newSize);
  free(moved);
  return aligned;
}

// Plain free serves both release slots because posix_memalign memory is released with free.
MemoryCallbacks g_Callbacks = {malloc, DefaultAlignedMalloc, free, free, calloc, realloc, DefaultAlignedRealloc};

}  // namespace

void Memory::SetMemoryCallbacks(const MemoryCallbacks& callbacks) { g_Callbacks = callbacks; }
MemoryCallbacks Memory::GetMemoryCallbacks() { return g_Callbacks; }

void* Memory::Malloc(size_t size) { return g_Callbacks.malloc(size); }
void* Memory::AlignedMalloc(size_t size, size_t alignment) { return g_Callbacks.alignedMalloc(size, alignment); }
void Memory::Free(void* memory) { g_Callbacks.free(memory); }
void Memory::AlignedFree(void* memory) { g_Callbacks.alignedFree(memory); }
void* Memory::Calloc(size_t count, size_t size) { return g_Callbacks.calloc(count, size); }
void* Memory::Realloc(void* memory, size_t newSize) { return g_Callbacks.realloc(memory, newSize); }
void* Memory::AlignedRealloc(void* memory, size_t newSize, size_t alignment) {
  return g_Callbacks.alignedRealloc(memory, newSize, alignment);
}

}  // namespace utils
}  // namespace travik
