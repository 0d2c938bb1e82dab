#pragma once
// Hands out 32-bit handles that carry a generation, so a handle kept after its slot was freed and
// reused is recognisably stale. Not thread-safe: an owner that shares one locks it.
#include <cstdint>

#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class HandleAllocator {
 public:
  // A handle is index | generation << 24. The low 24 bits of a slot hold its own index while it is
  // allocated and the next free index while it is free; the top 8 bits count its allocations.
  static constexpr uint32_t kIndexMask = 0x00FFFFFFu;
  static constexpr uint32_t kGenerationShift = 24;
  static constexpr uint32_t kEndOfList = kIndexMask;
  static constexpr uint32_t kMaxSlots = kIndexMask;  // index 0xFFFFFF is the list terminator

  explicit HandleAllocator(MemLabel label);

  // Frees the slot storage; the next allocation starts over as on a fresh allocator.
  void Clear();

  uint32_t Allocate();
  uint32_t AllocateIndex() { return Allocate() & kIndexMask; }
  // Freeing a handle that is not currently allocated would put its slot on the free list twice and
  // later hand one index to two owners, so it stops the process instead.
  void Free(uint32_t handle);
  void FreeIndex(uint32_t index);
  void FreeAll();

  bool IsValid(uint32_t handle) const {
    const uint32_t index = handle & kIndexMask;
    return index < m_Slots.size() && m_Slots[index] == handle;
  }

 private:
  void ReserveSlotZero();
  void PushFree(uint32_t index);

  dynamic_array<uint32_t> m_Slots;
  // Equal to the slot count when no slot is free.
  uint32_t m_FreeHead = 0;
};
