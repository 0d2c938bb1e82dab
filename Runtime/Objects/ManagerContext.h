#pragma once
// The table of global manager slots. The player subsystem owns its contents (which manager goes in
// which slot, and when); the object layer keeps the table because destroyed managers must leave it.
// Main thread only.
#include <cassert>

#include "Runtime/Objects/Object.h"

class TagManager;

constexpr int kManagerSlotCount = 27;
constexpr int kManagerSlotTagManager = 2;
constexpr int kManagerSlotDelayedCallManager = 8;

struct ManagerContext {
  Object* managers[kManagerSlotCount];
};

// Read by every frame several times over: the look-ups below are inline reads of this record.
extern constinit ManagerContext gManagerContext;

inline ManagerContext& GetManagerContext() { return gManagerContext; }
void SetManagerInContext(int index, Object* manager);  // null empties the slot
inline Object* ManagerPtrByIndex(int index) {
  assert(index >= 0 && index < kManagerSlotCount);
  return gManagerContext.managers[index];
}
inline bool IsManagerLoaded(int index) { return ManagerPtrByIndex(index) != nullptr; }

// Null while the slot is empty (before the global managers are loaded, after the manager is destroyed).
TagManager* GetTagManager();
