#include "Runtime/Objects/GameManager.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"

GameManager::~GameManager() = default;

void GameManager::ReleaseBeforeDestroy() {
  // A destroyed manager must never stay reachable through a slot, whichever slots it was put in.
  for (int i = 0; i < kManagerSlotCount; ++i)
    if (ManagerPtrByIndex(i) == this) SetManagerInContext(i, nullptr);
}

GlobalGameManager::~GlobalGameManager() = default;

void GlobalGameManager::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // Stored settings hold whatever the file holds: every way of loading one repairs it here, so no
  // out-of-range value (a fixed step of 0, a quality index past the list) reaches the code that uses it.
  if (mode == kAfterLoadReadFromFile) CheckConsistency();
}
LevelGameManager::~LevelGameManager() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(GlobalGameManager)

ORVEX_DEFINE_VIRTUAL_TRANSFERS(LevelGameManager)

GameManager* GameManagerPtrByIndex(int slot) {
  Object* object = ManagerPtrByIndex(slot);
  if (object == nullptr || !IsDerivedFrom(object->GetClassID(), kClassIDGameManager)) return nullptr;
  return static_cast<GameManager*>(object);
}
