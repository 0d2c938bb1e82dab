#pragma once
// Memory labels: every native allocation names one, and every free names it again.
#include <cstdint>

using MemLabel = int32_t;

enum : MemLabel {
#define ORVEX_MEMORY_LABEL(name) kMem##name,
#include "Runtime/Foundation/Base/MemoryLabels.inc"
#undef ORVEX_MEMORY_LABEL
  kMemLabelCount
};

// Labels from this number up address custom allocator slots (label - kMemFirstCustomLabel).
constexpr MemLabel kMemFirstCustomLabel = kMemLabelCount;
constexpr int kMemCustomAllocatorSlots = 512;

// Label numbers are named across the engine and fixed.
static_assert(kMemLabelCount == 122);
static_assert(kMemTempAlloc == 1 && kMemTempJobAlloc == 2 && kMemTempOverflow == 3);
static_assert(kMemDefault == 5 && kMemLog == 7 && kMemNewDelete == 8 && kMemThread == 10);
static_assert(kMemManager == 12 && kMemSerialization == 37 && kMemBaseObject == 50);
static_assert(kMemString == 66 && kMemDynamicArray == 68 && kMemUtility == 70);
static_assert(kMemPoolAlloc == 72 && kMemMessageLoop == 89);

// The label's name as the out-of-memory report shows it; "Custom" for custom labels.
const char* GetMemLabelName(MemLabel label);

// Options word of the allocation calls.
enum : int {
  // The caller accepts failure: out-of-memory returns null silently, size overflow logs a warning.
  kAllocateOptionReturnNullIfOutOfMemory = 1,
};
