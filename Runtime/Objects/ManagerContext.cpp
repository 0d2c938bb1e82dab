#include "Runtime/Objects/ManagerContext.h"

#include <cassert>

#include "Runtime/Objects/GameObjects/TagManager.h"

constinit ManagerContext gManagerContext = {};

void SetManagerInContext(int index, Object* manager) {
  assert(index >= 0 && index < kManagerSlotCount);
  gManagerContext.managers[index] = manager;
}

TagManager* GetTagManager() { return static_cast<TagManager*>(ManagerPtrByIndex(kManagerSlotTagManager)); }
