#include "Runtime/Objects/ManagerContext.h"

#include <cassert>

#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/GameObjects/TagManager.h"

namespace {
ManagerContext gManagerContext = {};
}  // namespace

ManagerContext& GetManagerContext() { return gManagerContext; }

void SetManagerInContext(int index, Object* manager) {
  assert(index >= 0 && index < kManagerSlotCount);
  gManagerContext.managers[index] = manager;
}

Object* ManagerPtrByIndex(int index) {
  assert(index >= 0 && index < kManagerSlotCount);
  return gManagerContext.managers[index];
}

bool IsManagerLoaded(int index) { return ManagerPtrByIndex(index) != nullptr; }

TagManager* GetTagManager() { return static_cast<TagManager*>(ManagerPtrByIndex(kManagerSlotTagManager)); }

DelayedCallManager* GetDelayedCallManager() {
  return static_cast<DelayedCallManager*>(ManagerPtrByIndex(kManagerSlotDelayedCallManager));
}
