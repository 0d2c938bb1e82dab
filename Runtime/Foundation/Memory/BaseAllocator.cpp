/*
 * Defaults that test ownership through the virtual Contains first, so a foreign pointer never
 * reaches Deallocate or GetPtrSize.
 */
#include "Runtime/Foundation/Memory/BaseAllocator.h"

bool BaseAllocator::GetPtrSizeIfContains(const void* p, size_t* size) const {
  if (!Contains(p)) return false;
  if (size != nullptr) *size = GetPtrSize(p);
  return true;
}

bool BaseAllocator::TryDeallocate(void* p) {
  if (!Contains(p)) return false;
  Deallocate(p);
  return true;
}

size_t BaseAllocator::TryDeallocateBatch(void** blocks, size_t count) {
  size_t others = 0;
  // others never passes i, so only entries already handled are overwritten.
  for (size_t i = 0; i < count; ++i)
    if (blocks[i] != nullptr && !TryDeallocate(blocks[i])) blocks[others++] = blocks[i];
  return others;
}
