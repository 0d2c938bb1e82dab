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
  // The remaining members are told they are in no list, so their behaviours see themselves unlisted.
  for (auto& entry : m_Lists) {
    for (BehaviourSlots* list : {&entry.second->active, &entry.second->pending})
      for (BehaviourSlot& slot : list->slots)
        if (slot.node != nullptr) slot.node->m_List = nullptr;
    delete entry.second;
  }
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int32_t executionOrder) {
  Lists*& lists = m_Lists[executionOrder];
  if (lists == nullptr) lists = new Lists;
  node.RemoveFromList();
  BehaviourSlots& pending = lists->pending;
  node.m_List = &pending;
  node.m_Index = static_cast<uint32_t>(pending.slots.size());
  pending.slots.push_back(BehaviourSlot{node.owner, &node, {}});
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node) { node.RemoveFromList(); }

void BaseBehaviourManager::CloseHoles(BehaviourSlots& list) {
  size_t kept = 0;
  for (BehaviourSlot& slot : list.slots) {
    if (slot.node == nullptr) continue;
    slot.node->m_Index = static_cast<uint32_t>(kept);
    list.slots[kept++] = slot;
  }
  list.slots.resize(kept);
  list.holes = 0;
}

void BaseBehaviourManager::IntegrateLists() {
  for (auto& entry : m_Lists) {
    BehaviourSlots& active = entry.second->active;
    BehaviourSlots& pending = entry.second->pending;
    if (active.holes != 0 && m_Walking == 0) CloseHoles(active);
    for (const BehaviourSlot& slot : pending.slots) {
      if (slot.node == nullptr) continue;
      slot.node->m_List = &active;
      slot.node->m_Index = static_cast<uint32_t>(active.slots.size());
      active.slots.push_back(slot);
    }
    pending.slots.clear();
    pending.holes = 0;
  }
}

template <void (Behaviour::*Hook)()>
void BaseBehaviourManager::CommonUpdate() {
  IntegrateLists();
  struct WalkScope {
    int& walking;
    explicit WalkScope(int& w) : walking(w) { ++walking; }
    ~WalkScope() { --walking; }
  } scope(m_Walking);
  // How many members ahead the walk asks for a member's memory: enough for the loads of several
  // members to be under way at once while each is called.
  constexpr size_t kAhead = 8;
  // Map iterators survive insertion: a key a hook creates is met later in this walk with an empty
  // active list, its behaviours waiting in the pending list. The walk goes by index, re-reading the
  // array, and stops at the members there were when it began.
  for (auto& entry : m_Lists) {
    BehaviourSlots& active = entry.second->active;
    const size_t count = active.slots.size();
    for (size_t i = 0; i < count;) {
      const BehaviourSlot& slot = active.slots[i];
      if (const BehaviourDirectFunction run = slot.direct.function) [[likely]] {
        const size_t next = run(active, i, count);
        assert(next > i);
        i = next;
        continue;
      }
      Behaviour* owner = slot.owner;
      // A hint (a hook may still empty that slot): the first line of a member kAhead places on, where
      // behaviours keep what their per-frame calls read.
      if (i + kAhead < count) __builtin_prefetch(active.slots[i + kAhead].owner);
      ++i;
      if (owner != nullptr) (owner->*Hook)();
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
