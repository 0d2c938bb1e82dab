#include "Runtime/Foundation/Memory/AllocatorBiasSlot.h"

#include "Runtime/Foundation/Memory/AllocatorLock.h"

AllocatorBiasSlot gNoAllocatorBiasSlot;
constinit thread_local AllocatorBiasSlot* tAllocatorBiasSlot = &gNoAllocatorBiasSlot;

namespace {

// Enough for every thread an engine runs; a thread past them is never given a bias.
constexpr int kBiasSlots = 256;
AllocatorBiasSlot gBiasSlots[kBiasSlots];
AllocatorLock gBiasSlotLock;
AllocatorBiasSlot* gFreeBiasSlots = nullptr;
int gBiasSlotsUsed = 0;

// Gives the thread's slot back when the thread ends. A bias still held by the slot passes to the
// next thread given it, which is as good an owner as any: the ended thread never enters again.
struct BiasSlotReturn {
  AllocatorBiasSlot* slot = nullptr;
  ~BiasSlotReturn() {
    // Set up with the file's other thread-locals on a thread that never took a slot.
    if (slot == nullptr) return;
    tAllocatorBiasSlot = &gNoAllocatorBiasSlot;
    AllocatorLock::AutoLock lock(gBiasSlotLock);
    slot->nextFree = gFreeBiasSlots;
    gFreeBiasSlots = slot;
  }
};
thread_local BiasSlotReturn tBiasSlotReturn;
constinit thread_local bool tBiasSlotTaken = false;

}  // namespace

AllocatorBiasSlot* AcquireAllocatorBiasSlot() {
  if (tAllocatorBiasSlot != &gNoAllocatorBiasSlot) return tAllocatorBiasSlot;
  // Once given back, at the thread's end, a slot is not taken again by that thread.
  if (tBiasSlotTaken) return nullptr;
  AllocatorBiasSlot* slot = nullptr;
  {
    AllocatorLock::AutoLock lock(gBiasSlotLock);
    if (gFreeBiasSlots != nullptr) {
      slot = gFreeBiasSlots;
      gFreeBiasSlots = slot->nextFree;
    } else if (gBiasSlotsUsed < kBiasSlots) {
      slot = &gBiasSlots[gBiasSlotsUsed];
      slot->number = uint32_t(gBiasSlotsUsed++);
    }
  }
  if (slot == nullptr) return nullptr;
  tBiasSlotTaken = true;
  tBiasSlotReturn.slot = slot;
  tAllocatorBiasSlot = slot;
  return slot;
}
