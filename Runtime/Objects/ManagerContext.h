#pragma once
// The table of global manager slots. The player subsystem owns its contents (which manager goes in
// which slot, and when); the object layer keeps the table because destroyed managers must leave it.
// Main thread only.
#include "Runtime/Objects/Object.h"

class DelayedCallManager;
class TagManager;

constexpr int kManagerSlotCount = 27;
constexpr int kManagerSlotTagManager = 2;
constexpr int kManagerSlotDelayedCallManager = 8;

struct ManagerContext {
  Object* managers[kManagerSlotCount];
};

ManagerContext& GetManagerContext();
void SetManagerInContext(int index, Object* manager);  // null empties the slot
Object* ManagerPtrByIndex(int index);
bool IsManagerLoaded(int index);

// Null while the slot is empty (before the global managers are loaded, after the manager is destroyed).
TagManager* GetTagManager();
DelayedCallManager* GetDelayedCallManager();
