#include "Runtime/Foundation/Memory/MemoryManager.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Base/ReportSink.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/MemoryReport.h"
#include "Runtime/Foundation/Memory/OrvexDefaultAllocator.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/StaticArea.h"
#include "Runtime/Foundation/Memory/TLSAllocator.h"
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace {
constexpr size_t kFallbackPoolSize = 1048576;
constexpr size_t kMainThreadTempSize = 1048576;
constexpr size_t kThreadTempSize = 65536;
constexpr int kTempJobBlockSize = 262144;
constexpr int kTempJobMaxBlocks = 64;
// The out-of-memory report: three lines of at most a few hundred characters, then the overview.
constexpr size_t kOutOfMemoryReportCapacity = 1024 + MemoryManager::kOverviewCapacity;

using DefaultAllocator = OrvexDefaultAllocator<LowLevelAllocator>;
using FallbackAllocator = DynamicHeapAllocator<LowLevelAllocator>;

inline bool IsCustomSlotAllocator(uintptr_t slot) { return slot > uintptr_t(kMemCustomAllocatorSlots); }

// snprintf at buffer + used, keeping used within the buffer when the text is cut.
size_t Append(char* buffer, size_t capacity, size_t used, const char* format, ...) __attribute__((format(printf, 4, 5)));
size_t Append(char* buffer, size_t capacity, size_t used, const char* format, ...) {
  if (used + 1 >= capacity) return used;
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(buffer + used, capacity - used, format, args);
  va_end(args);
  if (written < 0) return used;
  return used + size_t(written) < capacity ? used + size_t(written) : capacity - 1;
}
}  // namespace

constinit MemoryManager* gMemoryManager = nullptr;

MemoryManager& CreateMemoryManager() {
  if (gMemoryManager == nullptr) {
    // The first allocation of the process lands here, typically from a static constructor while the
    // program loads on one thread; nothing can race this construction.
    gMemoryManager = StaticArea::New<MemoryManager>();
  }
  return *gMemoryManager;
}

MemoryManager::MemoryManager() {
  m_FallbackAllocator = StaticArea::New<FallbackAllocator>(kFallbackPoolSize, true, "ALLOC_FALLBACK");
  for (int i = 0; i < kMemCustomAllocatorSlots; ++i) m_CustomSlots[i] = uintptr_t(i + 1);
  m_FirstEmptyCustomSlot = 0;
  for (BaseAllocator*& entry : m_LabelAllocators) entry = m_FallbackAllocator;
}

BaseAllocator* MemoryManager::GetFallbackAllocator() const { return m_FallbackAllocator; }

BaseAllocator* MemoryManager::GetAllocator(MemLabel label) {
  if (label >= 0 && label < kMemLabelCount) return m_LabelAllocators[label];
  if (label >= kMemFirstCustomLabel && label - kMemFirstCustomLabel < kMemCustomAllocatorSlots) {
    uintptr_t slot = m_CustomSlots[label - kMemFirstCustomLabel];
    if (IsCustomSlotAllocator(slot)) return reinterpret_cast<BaseAllocator*>(slot);
  }
  return nullptr;
}

void MemoryManager::ReportSizeOverflow(int options) {
  const bool acceptsFailure = (options & kAllocateOptionReturnNullIfOutOfMemory) != 0;
  ReportThroughSink("Overflow in memory allocator.", __FILE__, __LINE__,
                    acceptsFailure ? kLogModeWarning : kLogModeSizeOverflow);
}

void* MemoryManager::Allocate(size_t size, size_t alignment, MemLabel label, int options, const char* file,
                              int line) {
  // Most blocks: a label served by a default heap, an alignment of at most 16 (which becomes 16) and a
  // size that is neither 0 nor near overflowing. Everything else takes the whole procedure below.
  if (__builtin_expect(uint32_t(label) < uint32_t(kMemLabelCount) && size - 1 < (size_t(1) << 62) && alignment - 1 < 16,
                       1)) {
    if (DefaultAllocator* heap = s_LabelHeaps[label]) {
      void* p = heap->Allocate16(size);
      if (__builtin_expect(p == nullptr, 0) && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        ReportOutOfMemory(size, 16, label, line, file);
      return p;
    }
  }
  return AllocateSlow(size, alignment, label, options, file, line);
}

void* MemoryManager::AllocateSlow(size_t size, size_t alignment, MemLabel label, int options, const char* file,
                                  int line) {
  if (size == 0) size = 1;
  alignment = AdjustAlignment(alignment ? alignment : 1);
  if (CheckSizeOverflow(size, alignment, options)) return nullptr;
  if (!m_Routing) return m_FallbackAllocator->Allocate(size, int(alignment));

  void* p = nullptr;
  if (label == kMemTempAlloc) {
    p = m_TempAllocator->Allocate(size, int(alignment));
    if (p != nullptr) return p;
    return Allocate(size, alignment, kMemTempOverflow, options, file, line);
  }

  BaseAllocator* allocator = GetAllocator(label);
  // A custom label whose slot is empty names no allocator; the default heap serves it, and frees find
  // the block through the owner search.
  if (allocator == nullptr) allocator = m_LabelAllocators[kMemDefault];
  p = allocator->Allocate(size, int(alignment));
  if (p == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
    ReportOutOfMemory(size, alignment, label, line, file);
  return p;
}

void MemoryManager::Deallocate(void* p, MemLabel label) {
  // Labels above 3 ask the label's allocator first: a default heap directly, with the same test and
  // free as its virtual TryDeallocate.
  if (__builtin_expect(uint32_t(label) - uint32_t(kMemTempOverflow + 1) < uint32_t(kMemLabelCount - kMemTempOverflow - 1),
                       1)) {
    if (DefaultAllocator* heap = s_LabelHeaps[label]) {
      if (__builtin_expect(heap->TryDeallocateDirect(p), 1)) return;
      DeallocateFromOwner(p);
      return;
    }
  }
  DeallocateSlow(p, label);
}

void MemoryManager::DeallocateSlow(void* p, MemLabel label) {
  if (p == nullptr) return;
  if (!m_Routing) {
    DeallocateFromOwner(p);
    return;
  }
  if (label > kMemTempOverflow || label < 0) {
    BaseAllocator* allocator = GetAllocator(label);
    if (allocator == nullptr || !allocator->TryDeallocate(p)) DeallocateFromOwner(p);
    return;
  }
  if (label == kMemTempAlloc) {
    if (m_TempAllocator->TryDeallocate(p)) return;
    // Not in this thread's stack: a block of another thread's stack or of an overflow allocator. Only
    // its real owner may free it; a temporary block that nobody owns is never handed to the system.
    if (m_TempAllocator->TryDeallocateFromAnyThread(p)) return;
    if (BaseAllocator* owner = GetAllocatorContainingPtr(p)) owner->Deallocate(p);
    return;
  }
  m_LabelAllocators[label]->Deallocate(p);
}

void MemoryManager::DeallocateBatch(void** blocks, size_t count, MemLabel label) {
  // Temporary blocks belong to a thread's stack, which frees in its own order: one at a time.
  BaseAllocator* allocator = m_Routing && label != kMemTempAlloc ? GetAllocator(label) : nullptr;
  if (allocator == nullptr) {
    for (size_t i = 0; i < count; ++i) Deallocate(blocks[i], label);
    return;
  }
  const size_t others = allocator->TryDeallocateBatch(blocks, count);
  for (size_t i = 0; i < others; ++i) DeallocateFromOwner(blocks[i]);
}

void MemoryManager::DeallocateFromOwner(void* p) {
  if (p == nullptr) return;
  if (BaseAllocator* owner = GetAllocatorContainingPtr(p)) {
    owner->Deallocate(p);
    return;
  }
  // After the shutdown clean-up, blocks of the destroyed allocators are left alone.
  if (m_Routing) std::free(p);
}

BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* p) {
  for (int i = 0; i < m_AllocatorCount; ++i) {
    BaseAllocator* allocator = m_Allocators[i];
    if (allocator->IsUsable() && allocator->Contains(p)) return allocator;
  }
  if (m_FallbackAllocator->Contains(p)) return m_FallbackAllocator;
  {
    Mutex::AutoLock lock(m_CustomSlotsMutex);
    for (uintptr_t slot : m_CustomSlots) {
      if (!IsCustomSlotAllocator(slot)) continue;
      BaseAllocator* allocator = reinterpret_cast<BaseAllocator*>(slot);
      if (allocator->Contains(p)) return allocator;
    }
  }
  // Any thread's stack, not only the caller's: a temporary block freed or moved on another thread must
  // still find its owner, which then frees it without racing the thread that took it.
  if (m_TempAllocator != nullptr && (m_TempAllocator->Contains(p) || m_TempAllocator->ContainsInAnyThread(p)))
    return m_TempAllocator;
  return nullptr;
}

void* MemoryManager::Reallocate(void* p, size_t size, size_t alignment, MemLabel label, int options,
                                const char* file, int line) {
  if (p == nullptr) return Allocate(size, alignment, label, options, file, line);
  if (size == 0) {
    Deallocate(p, label);
    return nullptr;
  }
  alignment = AdjustAlignment(alignment ? alignment : 1);
  if (CheckSizeOverflow(size, alignment, options)) return nullptr;
  const bool reportFailure = (options & kAllocateOptionReturnNullIfOutOfMemory) == 0;
  if (!m_Routing) {
    void* q = m_FallbackAllocator->Reallocate(p, size, int(alignment));
    if (q == nullptr && reportFailure) ReportOutOfMemory(size, alignment, label, line, file);
    return q;
  }

  if (label == kMemTempAlloc) {
    if (void* q = m_TempAllocator->Reallocate(p, size, int(alignment))) return q;
    // The stack could not serve it. Asking the TempOverflow allocator to resize a block it does not
    // own would corrupt it, so such a block moves into a new TempOverflow block instead.
    label = kMemTempOverflow;
    if (!m_LabelAllocators[label]->Contains(p)) {
      BaseAllocator* owner = GetAllocatorContainingPtr(p);
      return owner ? MoveToNewBlock(p, owner, size, alignment, label, options, file, line) : nullptr;
    }
  }

  if (label >= 0 && label <= kMemTempOverflow) {
    void* q = m_LabelAllocators[label]->Reallocate(p, size, int(alignment));
    if (q == nullptr && reportFailure) ReportOutOfMemory(size, alignment, label, line, file);
    return q;
  }

  BaseAllocator* allocator = GetAllocator(label);
  if (allocator == nullptr) allocator = m_LabelAllocators[kMemDefault];
  if (allocator->Contains(p)) {
    void* q = allocator->Reallocate(p, size, int(alignment));
    if (q == nullptr && reportFailure) ReportOutOfMemory(size, alignment, label, line, file);
    return q;
  }

  // The block belongs to another allocator: move it into a new block of this label.
  BaseAllocator* owner = GetAllocatorContainingPtr(p);
  if (owner == nullptr) {
    // Its size is unknown, so nothing can be copied: fail rather than hand back a block without the data.
    ReportThroughSink("Could not reallocate a block that no allocator owns.", file, line, kLogModeError);
    return nullptr;
  }
  return MoveToNewBlock(p, owner, size, alignment, label, options, file, line);
}

void* MemoryManager::MoveToNewBlock(void* p, BaseAllocator* owner, size_t size, size_t alignment, MemLabel label,
                                    int options, const char* file, int line) {
  void* q = Allocate(size, alignment, label, options, file, line);
  if (q == nullptr) return nullptr;
  size_t oldSize = owner->GetPtrSize(p);
  std::memcpy(q, p, oldSize < size ? oldSize : size);
  owner->Deallocate(p);
  return q;
}

void MemoryManager::ReportOutOfMemory(size_t size, size_t alignment, MemLabel label, int line, const char* file) {
  // Reading the statistics for the overview may itself fail somewhere below; that nested failure must
  // not report again.
  static thread_local bool reporting = false;
  if (reporting) return;
  reporting = true;
  if (file == nullptr) file = "";
  char text[kOutOfMemoryReportCapacity];
  size_t used = Append(text, sizeof(text), 0,
                       "Could not allocate memory: System out of memory!\n"
                       "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n"
                       "Allocation happend at: Line:%d in %s\n",
                       size, int(alignment), GetMemLabelName(label), line, file);
  FormatMemoryOverview(text + used, sizeof(text) - used);
  MemoryReport::Print("%s", text);
  ReportThroughSink(text, file, line, kLogModeFatal);
  reporting = false;
}

size_t MemoryManager::FormatMemoryOverview(char* buffer, size_t capacity) {
  if (capacity == 0) return 0;
  buffer[0] = '\0';
  size_t used = Append(buffer, capacity, 0, "Memory overview\n\n");
  for (int i = 0; i < m_AllocatorCount; ++i) {
    BaseAllocator* allocator = m_Allocators[i];
    if (allocator == nullptr) continue;
    used = Append(buffer, capacity, used, "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
                  allocator->GetAllocatedMemorySize(), allocator->GetPeakAllocatedMemorySize(),
                  allocator->GetReservedMemorySize());
  }
  return used;
}

void MemoryManager::AddAllocator(BaseAllocator* allocator) {
  assert(m_AllocatorCount < kMaxAllocators);
  m_Allocators[m_AllocatorCount++] = allocator;
  if (allocator->HasFrameMaintenance()) m_Maintained[m_MaintainedCount++] = allocator;
}

void MemoryManager::InitializeDefaultAllocators() {
  DefaultAllocator* defaultAllocator = StaticArea::New<DefaultAllocator>("ALLOC_DEFAULT");
  m_DefaultHeaps[0] = defaultAllocator;
  AddAllocator(defaultAllocator);
  for (BaseAllocator*& entry : m_LabelAllocators) entry = defaultAllocator;

  BaseAllocator* tempJob = StaticArea::New<ThreadsafeLinearAllocator>(kTempJobBlockSize, kTempJobMaxBlocks,
                                                                        "ALLOC_TEMP_JOB");
  AddAllocator(tempJob);
  m_LabelAllocators[kMemTempJobAlloc] = tempJob;

  BaseAllocator* newDelete = StaticArea::New<IphoneNewLabelAllocator>("IOS new_delete");
  AddAllocator(newDelete);
  m_LabelAllocators[kMemNewDelete] = newDelete;

  DefaultAllocator* gameObject = StaticArea::New<DefaultAllocator>("ALLOC_GAMEOBJECT");
  AddAllocator(gameObject);
  DefaultAllocator* gfx = StaticArea::New<DefaultAllocator>("ALLOC_GFX");
  AddAllocator(gfx);
  DefaultAllocator* profiler = StaticArea::New<DefaultAllocator>("ALLOC_PROFILER");
  AddAllocator(profiler);
  m_DefaultHeaps[1] = gameObject;
  m_DefaultHeaps[2] = gfx;
  m_DefaultHeaps[3] = profiler;
  for (MemLabel label : {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry,
                         kMemBatchedGeometry, kMemTexture})
    m_LabelAllocators[label] = gfx;
  m_LabelAllocators[kMemBaseObject] = gameObject;
  for (MemLabel label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
    m_LabelAllocators[label] = profiler;
}

void MemoryManager::InitializeMainThreadAllocators() {
  InitializeDefaultAllocators();
  m_TempAllocator = StaticArea::New<TLSAllocator<StackAllocator>>("ALLOC_TEMP_THREAD");
  m_LabelAllocators[kMemTempAlloc] = m_TempAllocator;
  AddAllocator(m_TempAllocator);
  m_AllocatorsCreated = true;
  m_Routing = true;
  UpdateLabelHeaps();
}

void MemoryManager::UpdateLabelHeaps() {
  for (int label = 0; label < kMemLabelCount; ++label) {
    s_LabelHeaps[label] = nullptr;
    if (!m_Routing) continue;
    // Only heaps this manager placed: those are exactly default heaps, never a class derived from one.
    for (DefaultAllocator* heap : m_DefaultHeaps)
      if (heap != nullptr && m_LabelAllocators[label] == heap) s_LabelHeaps[label] = heap;
  }
}

void MemoryManager::ThreadInitialize(size_t tempSize) {
  const bool mainThread = Thread::CurrentThreadIsMainThread();
  size_t blockSize = kThreadTempSize;
  if (mainThread && !m_AllocatorsCreated) {
    InitializeMainThreadAllocators();
    blockSize = kMainThreadTempSize;
  }
  if (tempSize != 0) blockSize = tempSize;
  // Threads that start before the allocators exist, or after shutdown, have no temporary allocator to
  // attach to; their temporary requests are served under TempOverflow.
  if (m_TempAllocator == nullptr) return;
  void* memory = AllocateWithLabel(sizeof(StackAllocator), 16, kMemManager, 0, __FILE__, __LINE__);
  if (memory == nullptr) return;
  StackAllocator* stack = new (memory) StackAllocator(blockSize, mainThread ? kMemTempJobAlloc : kMemTempOverflow,
                                                      "ALLOC_TEMP_THREAD");
  m_TempAllocator->ThreadInitialize(stack);
}

void MemoryManager::ThreadCleanup() {
  for (int i = 0; i < m_AllocatorCount; ++i) m_Allocators[i]->ThreadCleanup();
  if (!Thread::CurrentThreadIsMainThread()) return;

  m_TempAllocator = nullptr;
  m_Routing = false;
  // The inline paths reach the default heaps without asking whether the manager routes: they lose
  // them before the heaps go.
  UpdateLabelHeaps();
  for (int i = m_AllocatorCount - 1; i >= 0; --i) {
    m_Allocators[i]->~BaseAllocator();
    m_Allocators[i] = nullptr;
  }
  m_AllocatorCount = 0;
  m_MaintainedCount = 0;
  for (BaseAllocator*& entry : m_LabelAllocators) entry = m_FallbackAllocator;
  for (DefaultAllocator*& heap : m_DefaultHeaps) heap = nullptr;
}

void MemoryManager::FrameMaintenance(bool cleanup) {
  for (int i = 0; i < m_MaintainedCount; ++i) m_Maintained[i]->FrameMaintenance(cleanup);
}

void MemoryManager::SetCurrentThreadTempAllocatorSize(size_t size) {
  if (m_TempAllocator == nullptr) return;
  if (StackAllocator* stack = m_TempAllocator->GetCurrentAllocator()) stack->ResizeBlock(size);
}

void MemoryManager::ThreadTempAllocatorFrameMaintenance() {
  if (m_TempAllocator == nullptr) return;
  if (StackAllocator* stack = m_TempAllocator->GetCurrentAllocator()) stack->FrameMaintenance(false);
}

void InitializeMainThreadMemory() { GetMemoryManager().ThreadInitialize(0); }

void CleanupThreadMemory() { GetMemoryManager().ThreadCleanup(); }

void SetCurrentThreadTempAllocatorSize(size_t size) { GetMemoryManager().SetCurrentThreadTempAllocatorSize(size); }

void ThreadTempAllocatorFrameMaintenance() { GetMemoryManager().ThreadTempAllocatorFrameMaintenance(); }
