#include "Runtime/Foundation/Memory/BaseAllocator.h"

bool BaseAllocator::TryDeallocate(void* p) {
  if (!Contains(p)) return false;
  Deallocate(p);
  return true;
}
