/*
 * Emits the allocator template's one instantiation, which the header's extern declaration relies
 * on.
 */
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/OrvexDefaultAllocatorImpl.h"

template class OrvexDefaultAllocator<LowLevelAllocator>;
