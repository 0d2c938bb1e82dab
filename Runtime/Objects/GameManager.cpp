#include "Runtime/Objects/GameManager.h"

#include "Runtime/Objects/ManagerContext.h"

GameManager::~GameManager() = default;

void GameManager::ReleaseBeforeDestroy() {
  // A destroyed manager must never stay reachable through a slot, whichever slots it was put in.
  for (int i = 0; i < kManagerSlotCount; ++i)
    if (ManagerPtrByIndex(i) == this) SetManagerInContext(i, nullptr);
}

GlobalGameManager::~GlobalGameManager() = default;
LevelGameManager::~LevelGameManager() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(GlobalGameManager)

ORVEX_DEFINE_VIRTUAL_TRANSFERS(LevelGameManager)
