#pragma once
// The memory manager: maps every label to the allocator that serves it.
//
// It builds itself in a static area on the first allocation of the process, serves everything from the
// fallback heap "ALLOC_FALLBACK" until the main thread calls InitializeMainThreadMemory, and returns to
// the fallback once the main thread's memory is cleaned up at shutdown.
#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/OrvexDefaultAllocator.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/SystemBlockHeader.h"
#include "Runtime/Foundation/Memory/TLSAllocator.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class BaseAllocator;
struct LowLevelAllocator;
template <class LLAlloc>
class DynamicHeapAllocator;

class MemoryManager : public NonCopyable {
 public:
  static constexpr int kMaxAllocators = 16;
  // Room for the overview's heading and one line per allocator.
  static constexpr size_t kOverviewCapacity = 4096;

  MemoryManager();

  void* Allocate(size_t size, size_t alignment, MemLabel label, int options, const char* file, int line);
  void Deallocate(void* p, MemLabel label);
  // Frees blocks that were all allocated under label, taking the label's allocator lock once for the
  // lot; blocks that allocator does not own go to their owners one by one. Null entries are skipped.
  // The array's contents are left unspecified.
  void DeallocateBatch(void** blocks, size_t count, MemLabel label);
  void* Reallocate(void* p, size_t size, size_t alignment, MemLabel label, int options, const char* file, int line);

  void ThreadInitialize(size_t tempSize);
  void ThreadCleanup();
  void FrameMaintenance(bool cleanup);

  BaseAllocator* GetAllocator(MemLabel label);
  BaseAllocator* GetAllocatorContainingPtr(const void* p);
  void DeallocateFromOwner(void* p);

  void ReportOutOfMemory(size_t size, size_t alignment, MemLabel label, int line, const char* file);
  // Writes "Memory overview" and one line per listed allocator into the buffer, cut to fit and always
  // terminated; returns the length written. Nothing is allocated, so the overview can be had when the
  // memory has run out.
  size_t FormatMemoryOverview(char* buffer, size_t capacity);
  // Appends the overview to any text that takes a C string with +=, such as the engine strings.
  template <class Text>
  void PrintMemoryOverview(Text& text) {
    char overview[kOverviewCapacity];
    FormatMemoryOverview(overview, sizeof(overview));
    text += overview;
  }

  // Allocators in creation order; the fallback is never listed.
  int GetAllocatorCount() const { return m_AllocatorCount; }
  BaseAllocator* GetAllocatorAt(int index) const { return m_Allocators[index]; }
  BaseAllocator* GetFallbackAllocator() const;
  TLSAllocator<StackAllocator>* GetTempAllocator() const { return m_TempAllocator; }
  bool AreAllocatorsCreated() const { return m_AllocatorsCreated; }
  bool IsRouting() const { return m_Routing; }

  // The common case of Allocate and Deallocate, for the inline entry points: a label served by one of
  // the default heaps, an alignment up to 16 and a size that is neither 0 nor near overflowing. Null
  // (false) when that case does not apply or the heap has no memory (does not own the block); the full
  // operation then gives the answer, the report included. No manager is needed to ask: without one,
  // or while it does not route, no label has a heap here.
  static void* TryAllocateFromLabelHeap(size_t size, size_t alignment, MemLabel label) {
    if (uint32_t(label) >= uint32_t(kMemLabelCount) || ((size - 1) >> 62) != 0 || alignment - 1 >= 16)
      return nullptr;
    OrvexDefaultAllocator<LowLevelAllocator>* heap = s_LabelHeaps[label];
    if (heap == nullptr) return nullptr;
    void* raw = LowLevelAllocator::Malloc(SystemBlockHeader::RawSize(size, 16));
    return raw != nullptr ? heap->Register16(raw, size) : nullptr;
  }
  static bool TryDeallocateToLabelHeap(void* p, MemLabel label) {
    // Labels up to 3 are freed without an ownership test, which the full operation does.
    if (uint32_t(label) - uint32_t(kMemTempOverflow + 1) >= uint32_t(kMemLabelCount - kMemTempOverflow - 1))
      return false;
    OrvexDefaultAllocator<LowLevelAllocator>* heap = s_LabelHeaps[label];
    void* raw = heap != nullptr ? heap->TakeOutDirect(p) : nullptr;
    if (raw == nullptr) return false;
    // The system heap does not ask for the size.
    LowLevelAllocator::Free(raw, 0);
    return true;
  }

  // Resizes the calling thread's stack-allocator block; nothing when the thread has none.
  void SetCurrentThreadTempAllocatorSize(size_t size);
  void ThreadTempAllocatorFrameMaintenance();

 private:
  void* AllocateSlow(size_t size, size_t alignment, MemLabel label, int options, const char* file, int line);
  void DeallocateSlow(void* p, MemLabel label);
  // Fills s_LabelHeaps from the label table while the manager routes; empties it otherwise.
  void UpdateLabelHeaps();
  void InitializeMainThreadAllocators();
  void InitializeDefaultAllocators();
  void AddAllocator(BaseAllocator* allocator);
  static size_t AdjustAlignment(size_t alignment) { return ((alignment - 1) | 15) + 1; }
  // True, after reporting it, when size and alignment would overflow the allocators' arithmetic.
  bool CheckSizeOverflow(size_t size, size_t alignment, int options) {
    if (__builtin_expect(alignment + 65536 <= SIZE_MAX - size, 1)) return false;
    ReportSizeOverflow(options);
    return true;
  }
  void ReportSizeOverflow(int options);
  // Reallocates a block of another allocator by moving its bytes into a new block under label.
  void* MoveToNewBlock(void* p, BaseAllocator* owner, size_t size, size_t alignment, MemLabel label, int options,
                       const char* file, int line);

  int m_AllocatorCount = 0;
  BaseAllocator* m_Allocators[kMaxAllocators] = {};
  // The allocators with per-frame upkeep, in creation order: a frame skips the others' empty calls.
  int m_MaintainedCount = 0;
  BaseAllocator* m_Maintained[kMaxAllocators] = {};
  bool m_AllocatorsCreated = false;
  bool m_Routing = false;
  TLSAllocator<StackAllocator>* m_TempAllocator = nullptr;
  DynamicHeapAllocator<LowLevelAllocator>* m_FallbackAllocator = nullptr;
  Mutex m_CustomSlotsMutex;
  // A slot holds an allocator, or while empty the index of the next empty slot: any value up to
  // kMemCustomAllocatorSlots is an empty slot.
  uintptr_t m_CustomSlots[kMemCustomAllocatorSlots];
  int m_FirstEmptyCustomSlot = 0;
  BaseAllocator* m_LabelAllocators[kMemLabelCount] = {};
  // Beside the label table: the entry when it is one of the default heaps the manager made, whose
  // operations are then called directly rather than through the table entry's virtual ones (the
  // same code, without a virtual call and its register saves on every block). Null otherwise, and
  // null throughout while the manager does not route, so that the inline paths need not ask. There
  // is one manager per process: the table is a class member, which those paths read at a fixed
  // address without looking the manager up first.
  static inline constinit OrvexDefaultAllocator<LowLevelAllocator>* s_LabelHeaps[kMemLabelCount] = {};
  OrvexDefaultAllocator<LowLevelAllocator>* m_DefaultHeaps[4] = {};
};

// The manager, built on the first call of the process.
MemoryManager& CreateMemoryManager();
extern constinit MemoryManager* gMemoryManager;
inline MemoryManager& GetMemoryManager() {
  return __builtin_expect(gMemoryManager != nullptr, 1) ? *gMemoryManager : CreateMemoryManager();
}

// Temporary work allocates and frees in pairs on hot paths: the common case of label TempAlloc, a block
// that fits the calling thread's stack and a free of its top, is served here without a call. Anything
// else takes the manager's full path, which gives the same result.
namespace MemoryManagerInline {
inline StackAllocator* CurrentTempStack() {
  return gMemoryManager != nullptr && gMemoryManager->IsRouting() ? TLSAllocator<StackAllocator>::TLSAllocatorKey
                                                                  : nullptr;
}
inline void* TryTempAllocate(size_t size, size_t alignment) {
  if (alignment > 16) return nullptr;
  StackAllocator* stack = CurrentTempStack();
  return stack != nullptr ? stack->TryAllocateInline(size) : nullptr;
}
inline bool TryTempDeallocate(void* p) {
  StackAllocator* stack = CurrentTempStack();
  return stack != nullptr && stack->TryDeallocateTopInline(p);
}
}  // namespace MemoryManagerInline

inline void* AllocateWithLabel(size_t size, size_t alignment, MemLabel label, int options, const char* file,
                               int line) {
  if (label == kMemTempAlloc) {
    if (void* p = MemoryManagerInline::TryTempAllocate(size, alignment)) return p;
  } else if (void* p = MemoryManager::TryAllocateFromLabelHeap(size, alignment, label);
             __builtin_expect(p != nullptr, 1)) {
    return p;
  }
  return GetMemoryManager().Allocate(size, alignment, label, options, file, line);
}
inline void* NewWithLabel(size_t size, MemLabel label, size_t alignment, const char* file, int line) {
  return AllocateWithLabel(size, alignment, label, 0, file, line);
}
inline void FreeWithLabel(void* p, MemLabel label) {
  if (label == kMemTempAlloc) {
    if (MemoryManagerInline::TryTempDeallocate(p)) return;
  } else if (MemoryManager::TryDeallocateToLabelHeap(p, label)) {
    return;
  }
  GetMemoryManager().Deallocate(p, label);
}
inline void DeleteWithLabel(void* p, MemLabel label) noexcept { FreeWithLabel(p, label); }
inline void* ReallocateWithLabel(void* p, size_t size, size_t alignment, MemLabel label, int options,
                                 const char* file, int line) {
  return GetMemoryManager().Reallocate(p, size, alignment, label, options, file, line);
}

void InitializeMainThreadMemory();
void CleanupThreadMemory();
void SetCurrentThreadTempAllocatorSize(size_t size);
void ThreadTempAllocatorFrameMaintenance();

// Engine objects are built in labelled memory and destroyed the same way. file and line name the call
// site, which the out-of-memory report shows.
template <class T, class... Args>
T* NewObjectWithLabel(MemLabel label, const char* file, int line, Args&&... args) {
  void* p = NewWithLabel(sizeof(T), label, alignof(T), file, line);
  if (p == nullptr) return nullptr;
  return new (p) T(static_cast<Args&&>(args)...);
}

template <class T>
void DeleteObjectWithLabel(T* object, MemLabel label) {
  if (object == nullptr) return;
  object->~T();
  FreeWithLabel(object, label);
}
