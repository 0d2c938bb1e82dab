/*
 * Emits the heap's one explicit instantiation, which the header declares extern.
 */
#include "Runtime/Foundation/Memory/DynamicHeapAllocatorImpl.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"

template class DynamicHeapAllocator<LowLevelAllocator>;
