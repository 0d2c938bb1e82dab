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

// The serialization change fills these with Transfer inside a "Base" node whose type is the class
// name; until its back ends exist they transfer nothing.
void GlobalGameManager::VirtualTransfer(StreamedWriter&) {}
void GlobalGameManager::VirtualTransfer(StreamedReader&) {}
void GlobalGameManager::VirtualTransfer(ReferenceRemapper&) {}
void GlobalGameManager::VirtualTransfer(TypeTreeGenerator&) {}
void GlobalGameManager::VirtualTransfer(SwappedStreamedReader&) {}
void GlobalGameManager::VirtualTransfer(TypeTreeMatchingReader&) {}

void LevelGameManager::VirtualTransfer(StreamedWriter&) {}
void LevelGameManager::VirtualTransfer(StreamedReader&) {}
void LevelGameManager::VirtualTransfer(ReferenceRemapper&) {}
void LevelGameManager::VirtualTransfer(TypeTreeGenerator&) {}
void LevelGameManager::VirtualTransfer(SwappedStreamedReader&) {}
void LevelGameManager::VirtualTransfer(TypeTreeMatchingReader&) {}
