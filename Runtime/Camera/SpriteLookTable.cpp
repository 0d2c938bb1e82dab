/*
 * Hands out record indices under one lock, adding a page when an index first falls in it, and
 * frees all pages and the index allocator once the live count returns to zero.
 */
#include "Runtime/Camera/SpriteLookTable.h"

#include <cassert>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/HandleAllocator.h"

namespace {

SpriteLook gZeroLooks[SpriteLookTable::kPageRecords];

Mutex gLock;
// Made with the first record and freed with the last, as the pages are: nothing of the table outlives
// its renderers (the memory manager's leak reports at exit included).
HandleAllocator* gSlots = nullptr;
int32_t gLive = 0;

}  // namespace

std::atomic<SpriteLook*> SpriteLookTable::s_Directory[SpriteLookTable::kMaxPages + 1] = {gZeroLooks};

int32_t SpriteLookTable::Acquire() {
  Mutex::AutoLock lock(gLock);
  if (gSlots == nullptr) gSlots = NewObjectWithLabel<HandleAllocator>(kMemRenderer, __FILE__, __LINE__, kMemRenderer);
  const uint32_t index = gSlots->AllocateIndex();
  // An index of 4194304 (1024 * 4096) or more has no directory entry; it goes back uncounted, so
  // gLive matches the indices callers hold.
  if (index >= kPageRecords * kMaxPages) {
    gSlots->FreeIndex(index);
    return -1;
  }
  // Index 2050 is record 2 of page 2, held in entry 3.
  std::atomic<SpriteLook*>& page = s_Directory[(index >> kPageShift) + 1];
  if (page.load(std::memory_order_relaxed) == nullptr) {
    auto* records = static_cast<SpriteLook*>(
        NewWithLabel(sizeof(SpriteLook) * kPageRecords, kMemRenderer, alignof(SpriteLook), __FILE__, __LINE__));
    // The records are still uninitialised here; the renderer's constructor writes its own after
    // Acquire returns.
    page.store(records, std::memory_order_release);
  }
  ++gLive;
  return static_cast<int32_t>(index);
}

void SpriteLookTable::Release(int32_t index) {
  if (index < 0) return;
  Mutex::AutoLock lock(gLock);
  assert(gSlots != nullptr && gLive > 0 && "a look released twice or never acquired");
  gSlots->FreeIndex(static_cast<uint32_t>(index));
  if (--gLive != 0) return;
  // Starts at 1 because entry 0 points at the static zero page, which must not be freed.
  for (uint32_t p = 1; p <= kMaxPages; ++p) {
    if (SpriteLook* records = s_Directory[p].exchange(nullptr, std::memory_order_relaxed)) FreeWithLabel(records, kMemRenderer);
  }
  DeleteObjectWithLabel(gSlots, kMemRenderer);
  gSlots = nullptr;
}
