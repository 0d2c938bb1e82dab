#include "Runtime/Objects/GameObjects/BehaviourManager.h"

#include <cassert>

#include "Runtime/Objects/GameObjects/Behaviour.h"

BehaviourManager* gBehaviourManager = nullptr;
FixedBehaviourManager* gFixedBehaviourManager = nullptr;
LateBehaviourManager* gLateBehaviourManager = nullptr;
UpdateManager* gUpdateManager = nullptr;

namespace {

template <class T>
void DeleteManager(T*& manager) {
  delete manager;
  // Cleared so that a use after shutdown trips the accessors' check instead of reading freed memory.
  manager = nullptr;
}

}  // namespace

BaseBehaviourManager::~BaseBehaviourManager() {
  // Each list's destructor unlinks its remaining members, so their behaviours see themselves unlisted.
  for (auto& entry : m_Lists) delete entry.second;
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int32_t executionOrder) {
  Lists*& lists = m_Lists[executionOrder];
  if (lists == nullptr) lists = new Lists;
  node.RemoveFromList();
  lists->pending.push_back(node);
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node) { node.RemoveFromList(); }

void BaseBehaviourManager::IntegrateLists() {
  for (auto& entry : m_Lists) entry.second->active.append(entry.second->pending);
}

template <void (Behaviour::*Hook)()>
void BaseBehaviourManager::CommonUpdate() {
  IntegrateLists();
  // Map iterators survive insertion: a key a hook creates is met later in this walk with an empty
  // active list, its behaviours waiting in the pending list.
  for (auto& entry : m_Lists) {
    SafeListIterator walk(entry.second->active);
    while (BehaviourListNode* node = walk.Next()) {
      // Members lie apart in memory: asking for the next one's object now lets its first load overlap
      // this member's call (a hint; a hook may still remove that member).
      if (BehaviourListNode* following = walk.Peek()) __builtin_prefetch(following->owner);
      (node->owner->*Hook)();
    }
  }
}

void BehaviourManager::Update() { CommonUpdate<&Behaviour::Update>(); }
void FixedBehaviourManager::Update() { CommonUpdate<&Behaviour::FixedUpdate>(); }
void LateBehaviourManager::Update() { CommonUpdate<&Behaviour::LateUpdate>(); }
void UpdateManager::Update() { CommonUpdate<&Behaviour::Update>(); }

void CreateBehaviourManagers() {
  gBehaviourManager = new BehaviourManager;
  gFixedBehaviourManager = new FixedBehaviourManager;
  gLateBehaviourManager = new LateBehaviourManager;
  gUpdateManager = new UpdateManager;
}

void DestroyBehaviourManagers() {
  DeleteManager(gBehaviourManager);
  DeleteManager(gFixedBehaviourManager);
  DeleteManager(gLateBehaviourManager);
  DeleteManager(gUpdateManager);
}
