#include "Runtime/Foundation/Utilities/HandleAllocator.h"

#include <cassert>
#include <utility>

HandleAllocator::HandleAllocator(MemLabel label) : m_Slots(label) { ReserveSlotZero(); }

// Slot 0 never leaves the reserved state, so the handle 0 can never be valid.
void HandleAllocator::ReserveSlotZero() {
  assert(m_Slots.empty());
  m_Slots.push_back(kEndOfList);
  m_FreeHead = 1;
}

void HandleAllocator::Clear() {
  dynamic_array<uint32_t> released(m_Slots.label());
  m_Slots = std::move(released);
  // "No free slot" is free head == slot count; any other marker would be read as a slot index by
  // Allocate. Slot 0 is reserved again on the next allocation.
  m_FreeHead = 0;
}

uint32_t HandleAllocator::Allocate() {
  if (m_Slots.empty()) ReserveSlotZero();

  const uint32_t index = m_FreeHead;
  const uint32_t count = static_cast<uint32_t>(m_Slots.size());
  assert(index <= count);
  if (index == count) {
    assert(count < kMaxSlots && "handle index space exhausted");
    m_Slots.push_back(index + 1);
  }

  const uint32_t value = m_Slots[index];
  m_FreeHead = value & kIndexMask;
  const uint32_t generation = ((value >> kGenerationShift) + 1) & 0xFFu;
  const uint32_t handle = index | generation << kGenerationShift;
  m_Slots[index] = handle;
  return handle;
}

void HandleAllocator::PushFree(uint32_t index) {
  m_Slots[index] = (m_Slots[index] & ~kIndexMask) | m_FreeHead;
  m_FreeHead = index;
}

void HandleAllocator::Free(uint32_t handle) {
  assert(IsValid(handle) && "freeing a handle that is not allocated");
  PushFree(handle & kIndexMask);
}

void HandleAllocator::FreeIndex(uint32_t index) {
  assert(index != 0 && index < m_Slots.size() && (m_Slots[index] & kIndexMask) == index &&
         "freeing an index that is not allocated");
  PushFree(index);
}

void HandleAllocator::FreeAll() {
  const uint32_t count = static_cast<uint32_t>(m_Slots.size());
  for (uint32_t i = 1; i < count; ++i)
    if ((m_Slots[i] & kIndexMask) == i) PushFree(i);
}
